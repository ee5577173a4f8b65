// The image window as a widget: fitting and zooming, sharing the record's picture, colour channels,
// copying colour values, closing and the link to its record.
#include "EventLoopChecks.h"
#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageWindowHost.h"
#include "MeasureTestSupport.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoMouse.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

class ChildFormTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // A window of the client size showing the record, fitted like a new window.
    std::unique_ptr<TChildForm1> OpenFitted(TImageRecord* record, QSize client)
    {
        auto window = std::make_unique<TChildForm1>();
        window->resize(client);
        window->SetImage(record);
        window->SizeImageWindow(false, client.width(), client.height(), 1.0);
        return window;
    }
};

TEST_F(ChildFormTest, FitsAReductionWholeAndRoundsAnEnlargementUp)
{
    auto image = MakeImage(1, 1000, 800);
    auto small = OpenFitted(image.get(), QSize(500, 400));
    EXPECT_EQ(small->Ratio(), (ZoomRatio{1, 2}));
    EXPECT_DOUBLE_EQ(small->Scale(), 0.5);
    EXPECT_EQ(small->ControlSize(), QSize(500, 400));
    small.reset();

    // An enlargement rounds up and the window keeps its size with scroll bars: 2.5 times gives 3:1,
    // 1.5 times 2:1.
    auto large = OpenFitted(image.get(), QSize(2500, 2000));
    EXPECT_EQ(large->Ratio(), (ZoomRatio{3, 1}));
    EXPECT_DOUBLE_EQ(large->Scale(), 3.0);
    EXPECT_EQ(large->ControlSize(), QSize(3000, 2400));
    EXPECT_EQ(large->ClientSize(), QSize(2500, 2000));
    EXPECT_TRUE(large->windowTitle().endsWith(" (3:1)"));
    large.reset();

    auto between = OpenFitted(image.get(), QSize(1500, 1200));
    EXPECT_EQ(between->Ratio(), (ZoomRatio{2, 1}));
    EXPECT_EQ(between->ControlSize(), QSize(2000, 1600));
    EXPECT_EQ(between->ClientSize(), QSize(1500, 1200));

    // Exactly its size: 1:1.
    auto exact = OpenFitted(image.get(), QSize(1000, 800));
    EXPECT_EQ(exact->Ratio(), (ZoomRatio{1, 1}));
}

TEST_F(ChildFormTest, ZoomStepsInAndOutAndNeverReachEight)
{
    auto image = MakeImage(1, 1000, 800);
    auto window = OpenFitted(image.get(), QSize(500, 400));
    window->ZoomStep(+1, 10, 10);
    EXPECT_EQ(window->Ratio(), (ZoomRatio{1, 1}));
    EXPECT_DOUBLE_EQ(window->Scale(), 1.0);
    window->ZoomStep(+1, 10, 10);
    EXPECT_EQ(window->Ratio(), (ZoomRatio{2, 1}));
    EXPECT_DOUBLE_EQ(window->Scale(), 2.0);
    window->ZoomStep(-1, 10, 10);
    window->ZoomStep(-1, 10, 10);
    EXPECT_EQ(window->Ratio(), (ZoomRatio{1, 2}));
    EXPECT_DOUBLE_EQ(window->Scale(), 0.5);
    window->ZoomAtPoint(true, 7.0, 500, 400);
    EXPECT_DOUBLE_EQ(window->Scale(), 7.0);
    window->ZoomStep(+1, 500, 400);  // 8/1 is asked for and refused
    EXPECT_DOUBLE_EQ(window->Scale(), 7.0);
    EXPECT_EQ(window->Ratio(), (ZoomRatio{7, 1}));
    // Zooming centres the point.
    window->ZoomAtPoint(true, 2.0, 600, 500);
    const QSize client = window->ImageCtrl1->viewport()->size();
    EXPECT_EQ(window->ScrollPosition(), QPoint(1200 - client.width() / 2, 1000 - client.height() / 2));
}

// The pencil draws on the picture the window shows: the record's own picture, shared, or the window's
// copy of a colour channel, which leaves the record's picture as it was.
TEST_F(ChildFormTest, ThePencilDrawsOnThePictureTheWindowShows)
{
    const struct {
        const char* name;
        int channel;  // 0: none
        bool recordDrawn;
    } cases[] = {{"the record's picture", 0, true}, {"the red channel", 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeImage(1, 300, 200);
        image->Picture = MakeColourPicture(300, 200);
        auto window = OpenFitted(image.get(), QSize(300, 200));
        EXPECT_EQ(window->DisplayedBitmap(), image->Picture.get());
        EXPECT_EQ(image->Window, window.get());
        if (c.channel)
            window->ShowColorChannel(c.channel);
        EXPECT_EQ(window->OwnsBitmap(), c.channel != 0);
        const std::uint32_t before = image->Picture->Pixel(5, 5);
        LayoutSettings.PencilWidth = 1;
        SetPaintColor(0xFFFFFF);
        window->SetMeasuringMode(TMeasureMode::ImagePencil);
        Click(window->Mouse(), QPoint(5, 5));
        EXPECT_EQ(window->DisplayedBitmap()->Pixel(5, 5) & 0xFF, 0xFFu);
        EXPECT_EQ(window->DisplayedBitmap() == image->Picture.get(), c.recordDrawn);
        EXPECT_EQ(image->Picture->Pixel(5, 5) == before, !c.recordDrawn);
        EXPECT_EQ(image->Picture->Modified(), c.recordDrawn);
        EXPECT_TRUE(window->windowTitle().endsWith(" *")) << window->windowTitle().toStdString();
        MessageAnswerer answer(mrNo);  // a drawing on the channel's copy is asked about
        window->Original1Click();
        EXPECT_EQ(answer.texts.size(), c.recordDrawn ? 0 : 1);
        EXPECT_EQ(window->DisplayedBitmap(), image->Picture.get());
    }
}

TEST_F(ChildFormTest, ColourChannelsLeaveTheRecordAndAreRefusedForGreyPictures)
{
    auto image = MakeImage(1, 64, 48);
    image->Picture = MakeColourPicture(64, 48);
    auto window = OpenFitted(image.get(), QSize(64, 48));
    window->PopupMenuChildPopup();
    window->ShowColorChannel(4);  // red: x
    ASSERT_TRUE(window->OwnsBitmap());
    EXPECT_EQ(window->DisplayedBitmap()->ImageFormat(), IF_GREY8);
    EXPECT_EQ(window->DisplayedBitmap()->ScanLine(3)[7], 7);
    EXPECT_EQ(image->Picture->ImageFormat(), IF_RGB24);
    QTest::keyClick(window.get(), Qt::Key_O);
    EXPECT_FALSE(window->OwnsBitmap());

    auto grey = MakeImage(2, 64, 48);
    auto greyWindow = OpenFitted(grey.get(), QSize(64, 48));
    greyWindow->ShowColorChannel(6);
    EXPECT_FALSE(greyWindow->OwnsBitmap());
    greyWindow->PopupMenuChildPopup();
    const QList<QAction*> actions = greyWindow->PopupMenuChild()->findChildren<QAction*>(QStringLiteral("Rot1"));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_FALSE(actions[0]->isEnabled());
}

// A host that counts the image switches the arrow keys ask for.
class SwitchCountingHost : public TImageWindowHost {
public:
    void PreviousImage() override { ++previous; }
    void NextImage() override { ++next; }
    int previous = 0, next = 0;
};

// With a running floating mark the arrows move the mark in the 3D-mark mode and Esc stops it; else
// Left and Right switch images and Up and Down do nothing.
TEST_F(ChildFormTest, ArrowKeysMoveARunningFloatingMarkAndEscStopsIt)
{
    SwitchCountingHost host;
    InstallImageWindowHost(&host);
    LayoutSettings.MouseResolution = 0.1;
    auto image = MakeImage(1, 64, 48);
    auto window = OpenFitted(image.get(), QSize(64, 48));
    window->SetMeasuringMode(TMeasureMode::Measure3Dmark);
    ObjectPointRecord start;
    SetObjectPoint(0, start, 1.0, 2.0, 3.0);
    ASSERT_TRUE(StartFloatingMark(start, nullptr));
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Up);
    QTest::keyClick(window.get(), Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_TRUE(StereoMouse);
    EXPECT_NEAR(StereoMouse->MarkPoint.X, 1.1, 1e-12);
    EXPECT_NEAR(StereoMouse->MarkPoint.Y, 2.1, 1e-12);
    EXPECT_NEAR(StereoMouse->MarkPoint.Z, 3.1, 1e-12);
    EXPECT_EQ(host.next + host.previous, 0);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(StereoMouse, nullptr);

    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Left);
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(host.next, 1);
    EXPECT_EQ(host.previous, 1);
    // In another mode a running mark leaves the arrows to the image switch.
    window->SetMeasuringMode(TMeasureMode::Nothing);
    ASSERT_TRUE(StartFloatingMark(start, nullptr));
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(host.next, 2);
    EXPECT_DOUBLE_EQ(StereoMouse->MarkPoint.X, 1.0);
    StopFloatingMark();
    InstallImageWindowHost(nullptr);
}

// A band released in the rectangle mode stays on screen, the rectangle "Copy color values" and the
// contrast bar work on, until the next press, Esc or a zoom takes it off.
TEST_F(ChildFormTest, AReleasedBandStaysOnScreenUntilAPressEscOrAZoom)
{
    LayoutSettings.ShowCursorLine = 0;
    auto image = MakeImage(1, 200, 150);  // grey x + y: no white around the band
    auto window = OpenFitted(image.get(), QSize(200, 150));
    window->SetMeasuringMode(TMeasureMode::SelectRectangle);
    const auto whitePixels = [&] {
        const QImage shot = window->ImageCtrl1->viewport()->grab().toImage();
        int n = 0;
        for (int y = 35; y <= 105; ++y)
            for (int x = 25; x <= 135; ++x)
                n += shot.pixel(x, y) == qRgb(255, 255, 255);
        return n;
    };
    const struct {
        const char* end;
        std::function<void()> take;
    } ends[] = {
        {"press", [&] { Click(window->Mouse(), QPoint(5, 5)); }},
        {"Esc", [&] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
        {"zoom", [&] { window->ZoomStep(+1, 100, 75); }},
    };
    for (const auto& c : ends) {
        SCOPED_TRACE(c.end);
        window->ZoomAtPoint(true, 1.0, 0, 0);
        Drag(window->Mouse(), QPoint(30, 40), QPoint(130, 100));
        EXPECT_FALSE(window->Mouse().BandDrawn);
        EXPECT_GT(whitePixels(), 100);  // dashed, all four edges
        c.take();
        EXPECT_EQ(whitePixels(), 0);
    }
}

TEST_F(ChildFormTest, CopyColorValuesOfATwoByTwoBand)
{
    auto image = MakeImage(1, 20, 20);
    auto window = OpenFitted(image.get(), QSize(20, 20));
    window->SetMeasuringMode(TMeasureMode::SelectRectangle);
    window->Mouse().Band.setCoords(2, 3, 3, 4);
    EXPECT_EQ(window->Grauwertekopieren1Click(), QStringLiteral("5\t6\t\r6\t7\t\r"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("5\t6\t\r6\t7\t\r"));
}

TEST_F(ChildFormTest, RefusesToCloseWhileMeasuringAndForgetsItsRecordWhenDestroyed)
{
    auto image = MakeImage(1, 100, 80);
    auto window = OpenFitted(image.get(), QSize(100, 80));
    window->show();
    window->SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    EXPECT_FALSE(window->close());
    window->Reset1Click();
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    EXPECT_TRUE(window->close());
    ActiveImageWindow = window.get();
    LayoutSettings.RemoveBitmaps = 1;
    window.reset();
    EXPECT_EQ(image->Window, nullptr);
    EXPECT_EQ(image->Picture, nullptr);
    EXPECT_EQ(ActiveImageWindow, nullptr);
    EXPECT_EQ(image->StateCode, ImageStateFileMissing);
}

// Closing a window that holds a pencil drawing asks whether it goes into the record's picture:
// Yes keeps it there (also where windows give their pictures back), No drops it, Cancel keeps the
// window open. A window without a drawing of its own closes without a question: a drawing on the
// record's shared picture is already in the picture, which stays while it is modified.
TEST_F(ChildFormTest, ClosingAWindowWithADrawingAsksBeforeTheDrawingIsLost)
{
    struct Case {
        const char* name;
        bool draw;
        bool ownCopy;  // a contrast view: the window draws on its own copy
        int answer;
        bool closes;
        int asked;
        int recordPixel;  // -1: the picture was given back
    };
    const Case cases[] = {
        {"Yes transfers", true, true, mrYes, true, 1, 255},
        {"No drops", true, true, mrNo, true, 1, -1},
        {"Cancel stays open", true, true, mrCancel, false, 1, 10},
        {"no drawing, no question", false, false, mrYes, true, 0, -1},
        {"drawn on the shared picture, no question", true, false, mrYes, true, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSettings.RemoveBitmaps = 1;
        LayoutSettings.PencilWidth = 1;
        SetPaintColor(0xFFFFFF);
        auto image = MakeImage(1, 40, 30);
        auto window = OpenFitted(image.get(), QSize(40, 30));
        window->show();
        if (c.ownCopy)
            ASSERT_TRUE(window->BitmapForDrawing());
        window->SetMeasuringMode(TMeasureMode::ImagePencil);
        if (c.draw)
            Click(window->Mouse(), QPoint(5, 5));
        MessageAnswerer answer(c.answer);
        EXPECT_EQ(window->close(), c.closes);
        ASSERT_EQ(answer.texts.size(), c.asked);
        if (c.asked)
            EXPECT_EQ(answer.texts[0], QStringLiteral("Transfer window image to bitmap?"));
        if (!c.closes) {
            EXPECT_EQ(window->DisplayedBitmap()->ScanLine(5)[5], 255);  // the drawing is still shown
            EXPECT_EQ(image->Picture->ScanLine(5)[5], c.recordPixel);
            continue;
        }
        window.reset();
        if (c.recordPixel < 0) {
            EXPECT_EQ(image->Picture, nullptr);
            continue;
        }
        ASSERT_NE(image->Picture, nullptr);
        EXPECT_EQ(image->Picture->ScanLine(5)[5], c.recordPixel);
        EXPECT_TRUE(image->Picture->Modified());
        EXPECT_EQ(image->Modified, c.ownCopy) << "a transfer marks the record too";
    }
}

// "Original" and a channel choice replace the window's own copy: a drawing on it is asked about first,
// as on closing, and the keys ask once.
TEST_F(ChildFormTest, OriginalAndChannelChoicesAskBeforeDroppingADrawing)
{
    enum class Choice { Original, Red, KeyO, KeyR };
    struct Case {
        const char* name;
        bool colour;
        Choice choice;
        bool draw;
        int answer;
        int asked;
        bool showsRecord;  // afterwards the window shows the record's picture
        bool recordDrawn;
    };
    const Case cases[] = {
        {"Original, No drops", true, Choice::Original, true, mrNo, 1, true, false},
        {"Original, Yes transfers", true, Choice::Original, true, mrYes, 1, true, true},
        {"Red, Cancel keeps the view", true, Choice::Red, true, mrCancel, 1, false, false},
        {"key O", true, Choice::KeyO, true, mrNo, 1, true, false},
        {"key R on a grey copy, Cancel", false, Choice::KeyR, true, mrCancel, 1, false, false},
        {"Original without a drawing", true, Choice::Original, false, mrYes, 0, true, false},
        {"Red without a drawing", true, Choice::Red, false, mrYes, 0, false, false},
    };
    auto at55 = [](const TmcmImage* bitmap) {
        return bitmap->ImageFormat() == IF_GREY8 ? int(bitmap->ScanLine(5)[5]) : int(bitmap->Pixel(5, 5) & 0xFF);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSettings.PencilWidth = 1;
        SetPaintColor(0xFFFFFF);
        auto image = MakeImage(1, 40, 30);
        if (c.colour)
            image->Picture = MakeColourPicture(40, 30);
        const int before = at55(image->Picture.get());
        auto window = OpenFitted(image.get(), QSize(40, 30));
        window->show();
        ASSERT_TRUE(window->BitmapForDrawing());  // a contrast view's own copy
        window->SetMeasuringMode(TMeasureMode::ImagePencil);
        if (c.draw)
            Click(window->Mouse(), QPoint(5, 5));
        MessageAnswerer answer(c.answer);
        switch (c.choice) {
        case Choice::Original: window->Original1Click(); break;
        case Choice::Red: window->ShowColorChannel(4); break;
        case Choice::KeyO: QTest::keyClick(window.get(), Qt::Key_O); break;
        case Choice::KeyR: QTest::keyClick(window.get(), Qt::Key_R); break;
        }
        ASSERT_EQ(answer.texts.size(), c.asked);
        if (c.asked)
            EXPECT_EQ(answer.texts[0], QStringLiteral("Transfer window image to bitmap?"));
        EXPECT_EQ(window->DisplayedBitmap() == image->Picture.get(), c.showsRecord);
        EXPECT_EQ(at55(image->Picture.get()), c.recordDrawn ? 0xFF : before);
        if (c.draw && !c.showsRecord)
            EXPECT_EQ(at55(window->DisplayedBitmap()), 0xFF) << "the drawing is still shown";
    }
}

// Return at the transfer question: on the window's copy of the picture it transfers the drawing, on a
// grey channel view of a colour picture it keeps the colour picture as it is (a transfer would turn it
// grey) and the chosen view or the close goes on.
TEST_F(ChildFormTest, ReturnAtTheTransferQuestionKeepsAColourPictureUnderAChannelView)
{
    enum class Choice { Original, Green, Close };
    const struct {
        const char* name;
        int channel;  // 0: the window's copy of the colour picture
        Choice choice;
        bool recordDrawn;
    } cases[] = {
        {"red view, Green", 4, Choice::Green, false},
        {"red view, Original", 4, Choice::Original, false},
        {"red view, closing", 4, Choice::Close, false},
        {"copy of the picture, Original", 0, Choice::Original, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSettings.PencilWidth = 1;
        SetPaintColor(0xFFFFFF);
        auto image = MakeImage(1, 40, 30);
        image->Picture = MakeColourPicture(40, 30);
        const std::uint32_t before = image->Picture->Pixel(5, 5);
        auto window = OpenFitted(image.get(), QSize(40, 30));
        window->show();
        if (c.channel)
            window->ShowColorChannel(c.channel);
        else
            ASSERT_TRUE(window->BitmapForDrawing());
        window->SetMeasuringMode(TMeasureMode::ImagePencil);
        Click(window->Mouse(), QPoint(5, 5));
        MessageAnswerer returnKey(MessageAnswerer::Return);
        const QStringList& asked = returnKey.texts;
        bool closed = false;
        switch (c.choice) {
        case Choice::Original: window->Original1Click(); break;
        case Choice::Green: window->ShowColorChannel(5); break;
        case Choice::Close: closed = window->close(); break;
        }
        returnKey.Stop();
        EXPECT_EQ(asked, QStringList{QStringLiteral("Transfer window image to bitmap?")});
        ASSERT_EQ(image->Picture->ImageFormat(), IF_RGB24);
        EXPECT_EQ(image->Picture->Modified(), c.recordDrawn);
        EXPECT_EQ(image->Picture->Pixel(5, 5) == before, !c.recordDrawn);
        switch (c.choice) {
        case Choice::Original: EXPECT_EQ(window->DisplayedBitmap(), image->Picture.get()); break;
        case Choice::Green:
            ASSERT_TRUE(window->OwnsBitmap());
            EXPECT_EQ(window->DisplayedBitmap()->Pixel(5, 5) & 0xFF, (before >> 8) & 0xFF) << "the green channel";
            break;
        case Choice::Close: EXPECT_TRUE(closed); break;
        }
    }
}

// No at the transfer question keeps nothing of the drawing: the status bar says so, whichever road
// asked; Yes and Cancel keep it and say nothing.
TEST_F(ChildFormTest, DroppingAWindowDrawingAtTheTransferQuestionIsShownInTheStatusBar)
{
    class StatusHost : public TImageWindowHost {
    public:
        void ShowStatusText(int panel, const QString& text) override { status[panel] = text; }
        std::map<int, QString> status;
    };
    enum class Road { Close, Original };
    const struct {
        const char* name;
        Road road;
        int channel;  // 0: the window's copy of the picture
        int answer;
        bool said;
    } cases[] = {
        {"closing, No", Road::Close, 0, mrNo, true},
        {"closing, Yes", Road::Close, 0, mrYes, false},
        {"closing, Cancel", Road::Close, 0, mrCancel, false},
        {"Original, No", Road::Original, 0, mrNo, true},
        {"red view, Return", Road::Original, 4, MessageAnswerer::Return, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusHost host;
        InstallImageWindowHost(&host);
        LayoutSettings.PencilWidth = 1;
        SetPaintColor(0xFFFFFF);
        auto image = MakeImage(1, 40, 30);
        image->Picture = MakeColourPicture(40, 30);
        auto window = OpenFitted(image.get(), QSize(40, 30));
        window->show();
        if (c.channel)
            window->ShowColorChannel(c.channel);
        else
            ASSERT_TRUE(window->BitmapForDrawing());
        window->SetMeasuringMode(TMeasureMode::ImagePencil);
        Click(window->Mouse(), QPoint(5, 5));
        host.status.clear();  // the click's read-out
        MessageAnswerer answer(c.answer);
        if (c.road == Road::Close)
            window->close();
        else
            window->Original1Click();
        answer.Stop();
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral("Transfer window image to bitmap?")});
        EXPECT_EQ(host.status[2], c.said ? QStringLiteral("Window drawing discarded") : QString());
        window.reset();
        InstallImageWindowHost(nullptr);
    }
}

TEST_F(ChildFormTest, ResetStopsARunningFloatingMarkAndReturnsToNormalMode)
{
    auto image = MakeImage(1, 64, 48);
    auto window = OpenFitted(image.get(), QSize(64, 48));
    window->SetMeasuringMode(TMeasureMode::Measure3Dmark);
    ObjectPointRecord start;
    SetObjectPoint(0, start, 1.0, 2.0, 3.0);
    ASSERT_TRUE(StartFloatingMark(start, nullptr));
    window->Reset1Click();
    EXPECT_EQ(StereoMouse, nullptr);
    EXPECT_EQ(window->Mode(), TMeasureMode::Nothing);
    StopFloatingMark();  // a mark left running would reach the next test
}

TEST_F(ChildFormTest, UnloadingThePictureClosesTheWindowWithoutTouchingTheFreedPicture)
{
    auto image = MakeImage(1, 100, 80);
    QPointer<TChildForm1> window = OpenFitted(image.get(), QSize(100, 80)).release();
    EXPECT_TRUE(UnloadImage(*image));
    EXPECT_EQ(window->Image(), nullptr);
    EXPECT_EQ(window->DisplayedBitmap(), nullptr);
    EXPECT_SOON(window.isNull());
}

TEST_F(ChildFormTest, WheelZoomsOverThePictureAndBesideItOnlyWithCtrl)
{
    auto image = MakeImage(1, 400, 300);
    auto window = OpenFitted(image.get(), QSize(400, 300));
    window->show();
    auto wheel = [&](QPointF at, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, window->ImageCtrl1->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->ImageCtrl1->viewport(), &event);
    };
    wheel(QPointF(10, 10), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window->Scale(), 2.0);
    wheel(QPointF(10, 10), -120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(window->Scale(), 1.0);
    // Beside the picture (the window larger than it) a plain turn changes nothing, Ctrl zooms.
    window->resize(600, 500);
    wheel(QPointF(550, 450), 120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(window->Scale(), 1.0);
    wheel(QPointF(550, 450), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window->Scale(), 2.0);
}

// A wheel turn zooms one step about the pixel under the mouse, which comes to the window's centre.
TEST_F(ChildFormTest, WheelStepCentresThePixelUnderTheMouse)
{
    auto image = MakeImage(1, 400, 300);
    auto window = OpenFitted(image.get(), QSize(400, 300));
    window->show();
    QWidget* viewport = window->ImageCtrl1->viewport();
    const QPointF at(300, 200);  // off the centre, at 1:1 the pixel (300, 200)
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
    ASSERT_DOUBLE_EQ(window->Scale(), 2.0);
    const QPoint shown = window->ImageCtrl1->ToViewport(QPoint(600, 400));
    EXPECT_NEAR(shown.x(), viewport->width() / 2, 1);
    EXPECT_NEAR(shown.y(), viewport->height() / 2, 1);
    EXPECT_EQ(window->Mouse().ZoomCentre, QPoint(300, 200));

    // A Ctrl turn from outside the view (as the main window passes it on) keeps the pixel last tracked,
    // also where the scrolled picture lies under that point.
    for (const QPointF beside : {QPointF(-129, 384), QPointF(-129, 100)}) {
        const double scale = window->Scale();
        QWheelEvent passed(beside, viewport->mapToGlobal(beside), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &passed);
        ASSERT_GT(window->Scale(), scale);
        EXPECT_EQ(window->Mouse().ZoomCentre, QPoint(300, 200)) << beside.x() << "," << beside.y();
        EXPECT_EQ(window->Mouse().CursorPixel, QPoint(300, 200)) << beside.x() << "," << beside.y();
    }
}

// The popup items show their keys; the keys, pressed in the window, act once.
TEST_F(ChildFormTest, PopupItemsShowTheirKeysWhichActOnceInTheWindow)
{
    auto image = MakeImage(1, 100, 80);
    auto window = OpenFitted(image.get(), QSize(100, 80));
    window->show();
    ASSERT_DOUBLE_EQ(window->Scale(), 1.0);
    const struct {
        QMenu* menu;
        const char* name;
        QString keys;
    } cases[] = {
        {window->PopupMenuChild(), "Vergroessern1", QStringLiteral("+")},
        {window->PopupMenuChild(), "Verkleinern1", QKeySequence(Qt::KeypadModifier | Qt::Key_Slash).toString()},
        {window->PopupMenuChild(), "Kopieren1", QStringLiteral("Ctrl+C")},
        {window->PopupMenu1(), "Kopieren2", QStringLiteral("Ctrl+C")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* item = nullptr;
        for (QAction* action : c.menu->actions())
            if (action->objectName() == QLatin1String(c.name))
                item = action;
        ASSERT_TRUE(item);
        EXPECT_EQ(item->shortcut().toString(), c.keys);
    }
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(window->Scale(), 2.0);
    // In the window the numeric-pad divide shows the original picture and leaves the scale.
    QTest::keyClick(window.get(), Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(window->Scale(), 2.0);
}

// A new window shows the drag cursor until its first release gives it its mode's; the measuring
// modes show the measuring mark chosen in the options, the others the program's cursor of the mode.
TEST_F(ChildFormTest, ANewWindowShowsTheDragCursorAndEachModeItsOwn)
{
    LoadProgramCursors();
    auto image = MakeImage(1, 100, 80);
    auto window = OpenFitted(image.get(), QSize(100, 80));
    QWidget* viewport = window->ImageCtrl1->viewport();
    EXPECT_EQ(viewport->cursor().shape(), Qt::DragMoveCursor);
    EXPECT_EQ(window->cursor().shape(), Qt::DragMoveCursor);
    window->Mouse().MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);

    auto shows = [&](int slot) {
        return viewport->cursor().shape() == Qt::BitmapCursor &&
               viewport->cursor().pixmap().toImage() == ScreenCursor(slot).pixmap().toImage();
    };
    const struct {
        TMeasureMode mode;
        int choice;  // MeasurementCursor
        int slot;
    } cases[] = {
        {TMeasureMode::MeasureImagePoints, 1, MessCursor1}, {TMeasureMode::MeasureImagePoints, 2, MessCursor2},
        {TMeasureMode::InteriorOrientation, 3, MessCursor3}, {TMeasureMode::MeasureGCP, 2, MessCursor2},
        {TMeasureMode::ImageMagnifying, 1, ZoomCursor},     {TMeasureMode::ImagePipette, 1, PipetteCursor},
        {TMeasureMode::ImagePencil, 1, PencilCursor},       {TMeasureMode::SelectObjectPoint, 1, CatchCursor},
        {TMeasureMode::SelectImagePoint, 1, CatchCursor},   {TMeasureMode::MeasureEdgeHor, 1, EdgeCursorHor},
        {TMeasureMode::MeasureEdgeVer, 1, EdgeCursorVer},   {TMeasureMode::MeasureEdgeAny, 1, EdgeCursorAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ModeIndex(c.mode) << " " << c.choice);
        LayoutSettings.MeasurementCursor = c.choice;
        window->SetMeasuringMode(c.mode);
        EXPECT_TRUE(shows(c.slot));
    }
    window->SetMeasuringMode(TMeasureMode::SelectRectangle);
    EXPECT_EQ(viewport->cursor().shape(), Qt::CrossCursor);
}

TEST_F(ChildFormTest, AClickOnTheWidgetReachesTheDispatcherInPixelCoordinates)
{
    auto image = MakeImage(1, 400, 300);
    auto window = OpenFitted(image.get(), QSize(200, 150));
    window->show();
    ASSERT_DOUBLE_EQ(window->Scale(), 0.5);
    LayoutSettings.PixelCenterShift = 1;
    std::vector<TMeasureClick> clicks;
    RegisterMeasureReceiver(TMeasureMode::MeasureImagePoints, [&](TMeasureClick& c) { clicks.push_back(c); });
    window->SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    QTest::mouseMove(window->ImageCtrl1->viewport(), QPoint(50, 40));
    QTest::mouseClick(window->ImageCtrl1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    RegisterMeasureReceiver(TMeasureMode::MeasureImagePoints, {});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(clicks[0].Position.X, 99.5);
    EXPECT_DOUBLE_EQ(clicks[0].Position.Y, 79.5);
}

}  // namespace
