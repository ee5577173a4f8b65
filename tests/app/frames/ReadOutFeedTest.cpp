// The main window hands an image window's read-outs to the image scale frame: the distances of
// every move and click while the frame is shown, marked as taken over only at clicks.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ChildForm.h"
#include "CursorReadout.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "PanelFrames.h"
#include "ReadOut.h"
#include "Settings.h"
#include "TableDiagForm.h"
#include "TFrameMouseCoordinates.h"
#include "TZoomForm1.h"
#include "UiHelpers.h"
#include "TMainForm.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QtTest/QTest>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Registered under the image scale frame's name and recording every distance the form hands over,
// in call order, so the test can read them back.
class ScaleFeedFrame : public TFrame, public TImageScaleDistanceView {
public:
    using TFrame::TFrame;
    // One record per TakeDistance call, holding its arguments.
    struct Taken {
        bool takeOver;
        int decimals;
        double s, sImage, sObject;
    };
    void TakeDistance(bool takeOver, int decimals, double s, double sImage, double sObject) override
    {
        taken.push_back({takeOver, decimals, s, sImage, sObject});
    }
    std::vector<Taken> taken;
};

TEST(ReadOutFeeds, TheImageScaleFrameTakesDistancesWhileShownAndKeepsThoseOfClicks)
{
    AppEnvironment environment;
    ScaleFeedFrame* scale = nullptr;
    // Registered before the form is built, so the form creates this frame; the pointer is captured
    // so the test can reach it.
    RegisterFrame(QStringLiteral("FrameImageScale"), [&scale](TMainServices& host, QWidget* parent) -> TFrame* {
        return scale = new ScaleFeedFrame(host, parent);
    });
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.show();
    ASSERT_TRUE(scale);

    TImageRecord image;
    image.ImageNumber = 1;
    image.Picture = std::make_unique<TmcmImage>(60, 40, IF_GREY8);
    SetTransform2D(image.Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    TChildForm1 window;
    window.resize(60, 40);
    window.SetImage(&image);
    TImageMouse& mouse = window.Mouse();

    // Hidden: nothing handed over.
    form.ShowFrame(scale, false);
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(scale->taken.empty());

    form.ShowFrame(scale, true);
    // The move hands over a distance not marked for taking over; the click hands over one that is.
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(13, 14));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(13, 14));
    ASSERT_EQ(scale->taken.size(), 2u);
    EXPECT_FALSE(scale->taken[0].takeOver);
    EXPECT_TRUE(scale->taken[1].takeOver);
    for (const ScaleFeedFrame::Taken& t : scale->taken) {
        EXPECT_EQ(t.decimals, 2);
        // From (10, 10) to (13, 14): sqrt(3 * 3 + 4 * 4) = 5.
        EXPECT_DOUBLE_EQ(t.s, 5.0);       // from the click at (10, 10)
        EXPECT_DOUBLE_EQ(t.sImage, 5.0);  // image coordinates are pixels here
    }
    // The same pixel again: no distance.
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(13, 14));
    ASSERT_EQ(scale->taken.size(), 3u);
    EXPECT_DOUBLE_EQ(scale->taken[2].s, 0.0);
    EXPECT_DOUBLE_EQ(scale->taken[2].sObject, 0.0);
    dialogs.Press(mrNo);
    form.close();
}

// Each group of the mouse coordinates frame carries its caption; the settings group has none.
TEST(ReadOutFeeds, TheMouseCoordinateGroupsCarryTheirCaptions)
{
    // The frame is built on TDetachedMainServices rather than on a TMainForm.
    TDetachedMainServices host;
    TFrameCoord1 frame(host, nullptr);
    frame.InitFrame();
    // Each group box's object name with its expected title; GroupBox6 has an empty one.
    const std::pair<const char*, const char*> groups[] = {
        {"GroupBox1", "Pixel coordinates"}, {"GroupBox2", "Image coordinates"}, {"GroupBox4", "Object coordinates"},
        {"GroupBox5", "Distance"},          {"GroupBox3", "Color values"},      {"GroupBox7", "Color profiles"},
        {"GroupBox6", ""}};
    // Looked up by object name, so a missing box fails with its name in the message.
    for (const auto& [name, caption] : groups) {
        const auto* box = frame.findChild<QGroupBox*>(QLatin1String(name));
        ASSERT_TRUE(box) << name;
        EXPECT_EQ(box->title(), QLatin1String(caption)) << name;
    }
}

// Each captioned group collapses and opens again by a click on its corner; the first four say so.
TEST(ReadOutFeeds, TheMouseCoordinateGroupsCollapseByTheirCorners)
{
    TDetachedMainServices host;
    TFrameCoord1 frame(host, nullptr);
    frame.InitFrame();
    // Sized and shown so that group box heights are real when collapsed and expanded.
    frame.resize(260, 900);
    frame.show();
    // Each corner widget, the group box it must be a child of, and its tooltip; only the first
    // four corners carry "Show/hide".
    const struct {
        QWidget* shape;
        QGroupBox* box;
        const char* hint;
    } cases[] = {{frame.Shape1, frame.GroupBox1, "Show/hide"}, {frame.Shape2, frame.GroupBox2, "Show/hide"},
                 {frame.Shape3, frame.GroupBox4, "Show/hide"}, {frame.Shape4, frame.GroupBox5, "Show/hide"},
                 {frame.Shape5, frame.GroupBox3, ""},          {frame.Shape6, frame.GroupBox7, ""}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.shape);
        SCOPED_TRACE(c.box->title().toStdString());
        EXPECT_EQ(c.shape->parentWidget(), c.box);
        EXPECT_EQ(c.shape->toolTip(), QLatin1String(c.hint));
        // The first click collapses the box to CollapsedGroupBoxHeight; the second opens it to a
        // larger height again.
        QTest::mouseClick(c.shape, Qt::LeftButton);
        EXPECT_TRUE(IsGroupBoxCollapsed(c.shape));
        EXPECT_EQ(c.box->height(), CollapsedGroupBoxHeight);
        QTest::mouseClick(c.shape, Qt::LeftButton);
        EXPECT_FALSE(IsGroupBoxCollapsed(c.shape));
        EXPECT_GT(c.box->height(), CollapsedGroupBoxHeight);
    }
}

// The colour profile runs from the last click to the cursor: none before the first click, even
// while a band press has set tracking.
TEST(ReadOutFeeds, TheColourProfileStartsAtTheFirstClick)
{
    AppEnvironment environment;
    // Registered before the form is built, so the form creates the mouse coordinates frame.
    RegisterPanelFrames();
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.show();
    auto* coords = dynamic_cast<TFrameCoord1*>(form.Frame(QStringLiteral("FrameCoord1")));
    ASSERT_TRUE(coords);
    form.ShowFrame(coords, true);
    coords->CheckBox1->setChecked(true);  // "continously"
    LayoutSettings.ShowCursorLine = 1;

    TImageRecord image;
    image.ImageNumber = 1;
    image.Picture = std::make_unique<TmcmImage>(60, 40, IF_RGB24);
    // Each column x holds 4 * x in its colour value, so a profile entry tells which column it came
    // from: x = 10 gives 40.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.Picture->SetPixel(x, y, std::uint32_t(4 * x));
    SetTransform2D(image.Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    TChildForm1 window;
    window.resize(60, 40);
    window.SetImage(&image);
    TImageMouse& mouse = window.Mouse();

    // A press in rectangle selection sets Tracking, yet with no click made yet, moving the mouse
    // must not produce a profile.
    window.SetMeasuringMode(TMeasureMode::SelectRectangle);
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(mouse.Tracking);
    mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_TRUE(coords->Profile.empty());

    // Without a measuring mode, the click at (10, 10) starts the profile. The move to (20, 10)
    // then gives 10 entries, x = 10 to 19: the cursor's own column is not included.
    window.SetMeasuringMode(TMeasureMode::Nothing);
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(20, 10));
    ASSERT_EQ(coords->Profile.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(coords->Profile[i][2], 4 * (10 + i)) << i;  // red of x = 10 .. 19
    dialogs.Press(mrNo);
    form.close();
}

// While a window shows a colour channel, the pixel grid shows the image's own red, green and blue, and
// a click's profile goes to the table in the image's colour columns.
TEST(ReadOutFeeds, TheGridAndTheProfileTableFollowTheImageWhileAChannelIsShown)
{
    AppEnvironment environment;
    RegisterPanelFrames();
    // Registered so that the "FensterDiagramm1" command can open the table window that receives
    // the profile.
    RegisterTableDiagDialog();
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.show();
    auto* coords = dynamic_cast<TFrameCoord1*>(form.Frame(QStringLiteral("FrameCoord1")));
    ASSERT_TRUE(coords);
    form.ShowFrame(coords, true);
    form.Command(QStringLiteral("FensterDiagramm1"))->trigger();
    TTableDiagForm* table = TableDiagWindow();
    ASSERT_TRUE(table && table->isVisible());
    LayoutSettings.ShowCursorLine = 1;

    TImageRecord image;
    image.ImageNumber = 1;
    image.Picture = std::make_unique<TmcmImage>(60, 40, IF_RGB24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.Picture->SetPixel(x, y, std::uint32_t(4 * x | 100 << 8 | 200 << 16));
    SetTransform2D(image.Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    TChildForm1 window;
    window.resize(60, 40);
    window.SetImage(&image);
    window.ShowColorChannel(4);  // red
    // The window now shows a grey picture, yet the grid and the table below must report the
    // image's three colour values.
    ASSERT_EQ(window.DisplayedBitmap()->ImageFormat(), IF_GREY8);
    TImageMouse& mouse = window.Mouse();

    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(10, 10));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The centre cell of the pixel grid; the last cell flagged Centre is kept.
    const TPixelCell* centre = nullptr;
    for (const TPixelCell& cell : coords->Cells)
        if (cell.Centre)
            centre = &cell;
    ASSERT_TRUE(centre);
    EXPECT_FALSE(centre->Grey);
    EXPECT_EQ(centre->Values, (std::array<int, 3>{40, 100, 200}));

    // The second click, ten pixels to the right of the first, sends the profile to the table. The
    // table has five columns: the three colour columns are 2 to 4, with 10 values each, and the
    // first red value is the 40 of x = 10.
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(20, 10));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    ASSERT_EQ(table->Model().ColumnCount(), 5);
    EXPECT_EQ(table->Model().Column(2).Title, "Red");
    EXPECT_EQ(table->Model().Column(3).Title, "Green");
    EXPECT_EQ(table->Model().Column(4).Title, "Blue");
    ASSERT_EQ(table->Model().Column(2).Values.size(), 10u);
    EXPECT_EQ(table->Model().Column(2).Values[0], 40);  // the red shown from x = 10
    table->close();
    dialogs.Press(mrNo);
    form.close();
}

// The main window's zoom window serves the image windows: the popup's "Zoom window" measures the
// pixel picked under the cross.
TEST(ReadOutFeeds, TheMainWindowsZoomWindowPicksForTheImageWindows)
{
    AppEnvironment environment;
    DialogScript dialogs;
    dialogs.SignIn();
    TMainForm form(QStringList{QStringLiteral("tevo")});
    form.show();

    TImageRecord image;
    image.ImageNumber = 1;
    image.Picture = std::make_unique<TmcmImage>(120, 90, IF_GREY8);
    SetTransform2D(image.Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    TChildForm1 window;
    window.resize(120, 90);
    window.SetImage(&image);
    std::vector<ImagePointRecord> received;
    // Records the position of every image point click. It is unregistered after the zoom click so
    // the receiver no longer reaches this test's local vector.
    RegisterMeasureReceiver(TMeasureMode::MeasureImagePoints,
                            [&received](TMeasureClick& click) { received.push_back(click.Position); });
    window.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    LayoutSettings.ZoomFactor = 4;
    LayoutSettings.PixelCenterShift = 1;
    FunctionSettings.PixelCorrection = 1;
    // The cursor at (60, 40) is where the zoom window centres: its view starts 25 pixels left of
    // and above it, at (35, 15).
    window.Mouse().MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(60, 40));

    int left = -1, top = -1;
    // Runs inside the zoom dialog: it records the view's origin and clicks the zoomed image at
    // (100, 100).
    dialogs.Then([&left, &top](QDialog& dialog) {
        auto& zoom = dynamic_cast<TZoomForm1&>(dialog);
        left = zoom.View.L;
        top = zoom.View.T;
        QTest::mouseClick(zoom.ZoomImage, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    });
    window.Zoom1Click();
    RegisterMeasureReceiver(TMeasureMode::MeasureImagePoints, {});
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(left, 60 - 25);
    EXPECT_EQ(top, 40 - 25);
    // Exactly one point is measured, at (35 + 24.5, 15 + 24.5) = (59.5, 39.5).
    ASSERT_EQ(received.size(), 1u);
    // Shifted once, by the pixel correction: 100.5 / 4.02 - 0.5 = 24.5.
    EXPECT_DOUBLE_EQ(received[0].X, left + 24.5);
    EXPECT_DOUBLE_EQ(received[0].Y, top + 24.5);
    dialogs.Press(mrNo);
    form.close();
}

}  // namespace
