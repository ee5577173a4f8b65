// The fiducial and control point frames' overview pictures: the marks are painted where the points
// lie on the reduced picture, the current one in the selection colour, and follow the picture when
// the whole bitmap is shown; the overview goes with the frame, and the wheel over it scrolls the frame
// when the frame does not fit. The buttons of the three measuring
// frames that reach the main window: help, options (also by the precision labels), image
// properties, and the attribute of the object frame's code.
#include "Bodies.h"
#include "CameraRecord.h"
#include "CanvasDrawing.h"
#include "ChildForm.h"
#include "FrameImageMeas.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "MeasureTestSupport.h"
#include "Orientation.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TFrameGCPMeas.h"
#include "TFrameInterior.h"
#include "TFrameObjectMeas.h"
#include "TmcmImage.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

namespace {

constexpr TColor kOverviewPointColour = 0x0000FF;   // red
constexpr TColor kOverviewSelectedColour = 0x00FF00;  // green

// The colour of the overview in the middle of the right side of the mark about a bitmap pixel
// position.
QColor OverviewMarkCorner(TmcmImageCtrl& view, double pixelX, double pixelY, int bitmapWidth)
{
    const double toDisplay = double(view.ContentSize().width()) / bitmapWidth;
    const QPoint display(int(std::nearbyint(pixelX * toDisplay)) + 3, int(std::nearbyint(pixelY * toDisplay)));
    const QImage shot = view.viewport()->grab().toImage();
    return shot.pixelColor(view.ToViewport(display));
}

class MeasureFrameOverview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = 3;
        record->Picture = std::make_unique<TmcmImage>(800, 600, IF_GREY8);
        // Image coordinates in pixels: x' to the right, y' up from the bottom row.
        InitTransform2D(record->Orientation.ImageToPixel, 1.0, -1.0);
        record->Orientation.ImageToPixel[3] = 600.0;
        image = record.get();
        AddImageRecord(ProjectImages, std::move(record), false);
        CurrentImage = image;
        LayoutSettings.ImagePoint.Color = kOverviewPointColour;
        LayoutSettings.SelectColor = kOverviewSelectedColour;
    }
    void TearDown() override { ResetProgramState(); }

    TImageRecord* image = nullptr;
};

TEST_F(MeasureFrameOverview, ControlPointMarksSitOnTheirPointsAndFollowTheWholeBitmap)
{
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord p;
    SetImagePoint(1, 0, p, 200.0, 400.0);  // pixel (200, 200)
    AddPointXY(*image->ImagePoints, p);
    SetImagePoint(2, 0, p, 600.0, 120.0);  // pixel (600, 480)
    AddPointXY(*image->ImagePoints, p);
    image->ImagePoints->Selected = 1;

    TFrameGCPMeas frame;
    frame.InitFrame();
    frame.resize(320, 760);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.PrepareFrame();
    TmcmImageCtrl& view = *frame.OverviewImageCtrl;
    ASSERT_TRUE(view.Picture());
    EXPECT_LT(view.Picture()->Width(), 800);  // a reduced copy
    EXPECT_TRUE(frame.Originalbild1->isChecked());
    EXPECT_EQ(frame.GroupBox1->title(), QStringLiteral("Image: 3"));
    // Preparing selects the first point.
    EXPECT_EQ(OverviewMarkCorner(view, 200, 200, 800), ColorToQColor(kOverviewSelectedColour));
    EXPECT_EQ(OverviewMarkCorner(view, 600, 480, 800), ColorToQColor(kOverviewPointColour));

    // Going to point 2 selects it while an image window is active.
    TChildForm1 window;
    window.SetImage(image);
    window.BecameActive();
    frame.EditPoint->setText(QStringLiteral("2"));
    frame.GotoClick();
    EXPECT_EQ(OverviewMarkCorner(view, 200, 200, 800), ColorToQColor(kOverviewPointColour));
    EXPECT_EQ(OverviewMarkCorner(view, 600, 480, 800), ColorToQColor(kOverviewSelectedColour));

    // A click on the group box shows the whole bitmap; the marks go along.
    QTest::mouseClick(frame.GroupBox1, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    ASSERT_TRUE(view.Picture());
    EXPECT_EQ(view.Picture()->Width(), 800);
    EXPECT_FALSE(frame.Originalbild1->isChecked());
    EXPECT_EQ(OverviewMarkCorner(view, 200, 200, 800), ColorToQColor(kOverviewPointColour));
    EXPECT_EQ(OverviewMarkCorner(view, 600, 480, 800), ColorToQColor(kOverviewSelectedColour));

    frame.hide();
    EXPECT_EQ(view.Picture(), nullptr);
}

TEST_F(MeasureFrameOverview, FiducialMarksFollowTheMeasurementsAndTheCurrentMark)
{
    TCameraRecord camera;
    AddDiagonalFiducials(camera, 4);
    image->Camera = &camera;
    TFrameInterior frame;
    frame.InitFrame();
    frame.resize(320, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.PrepareFrame();
    TmcmImageCtrl& view = *frame.IntOriImageCtrl1;
    ASSERT_TRUE(view.Picture());
    // Nothing measured: the marks sit at the origin.
    EXPECT_EQ(OverviewMarkCorner(view, 0, 0, 800), ColorToQColor(kOverviewPointColour));

    ImagePointRecord pixel;
    SetImagePoint(0, 0, pixel, 100, 80);
    frame.StoreFiducial(pixel);
    SetImagePoint(0, 0, pixel, 700, 520);
    frame.StoreFiducial(pixel);
    EXPECT_EQ(OverviewMarkCorner(view, 100, 80, 800), ColorToQColor(kOverviewPointColour));
    EXPECT_EQ(OverviewMarkCorner(view, 700, 520, 800), ColorToQColor(kOverviewPointColour));
    frame.sbFirst->click();
    EXPECT_EQ(OverviewMarkCorner(view, 100, 80, 800), ColorToQColor(kOverviewSelectedColour));

    frame.BitBtn2->click();  // Abort
    EXPECT_EQ(view.Picture(), nullptr);
    image->Camera = nullptr;
}

// Whether the image window shows a colour within a few pixels of a bitmap pixel position (scale 1).
bool WindowShowsNear(TChildForm1& window, QPoint pixel, TColor colour)
{
    const QImage shot = window.ImageCtrl1->viewport()->grab().toImage();
    const QPoint centre = window.ImageCtrl1->ToViewport(pixel);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            const QPoint at = centre + QPoint(dx, dy);
            if (shot.rect().contains(at) && shot.pixelColor(at) == ColorToQColor(colour))
                return true;
        }
    return false;
}

// While the marks are measured, the image window highlights the mark measured next, wherever the
// frame's navigation puts it.
TEST_F(MeasureFrameOverview, TheImageWindowHighlightsTheMarkMeasuredNext)
{
    TCameraRecord camera;
    AddDiagonalFiducials(camera, 4);
    image->Camera = &camera;
    LayoutSettings.ImagePoint.Show = 1;
    LayoutSettings.PixelCenterShift = 0;
    TChildForm1 window;
    window.SetImage(image);
    window.resize(800, 600);
    window.SizeImageWindow(true, 0, 0, 1.0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_DOUBLE_EQ(window.Scale(), 1.0);
    TFrameInterior frame;
    frame.PrepareFrame();
    frame.ButtonMeasureClick();
    ASSERT_EQ(window.Mode(), TMeasureMode::InteriorOrientation);
    const QPoint first(100, 80), second(300, 200);
    for (QPoint p : {first, second}) {
        ImagePointRecord pixel;
        SetImagePoint(0, 0, pixel, p.x(), p.y());
        frame.StoreFiducial(pixel);
    }
    struct Step {
        const char* name;
        std::function<void()> press;
        bool firstHighlighted;
    };
    const Step steps[] = {
        {"the third mark next", [] {}, false},
        {"first point", [&] { frame.sbFirst->click(); }, true},
        {"next point", [&] { frame.sbNext->click(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.press();
        EXPECT_EQ(WindowShowsNear(window, first, kOverviewSelectedColour), step.firstHighlighted);
        EXPECT_EQ(WindowShowsNear(window, first, kOverviewPointColour), !step.firstHighlighted);
        EXPECT_EQ(WindowShowsNear(window, second, kOverviewSelectedColour), step.name == std::string("next point"));
    }
    frame.AbortClick();
    image->Camera = nullptr;
}

// A click in the window of another image than the one measured stores no mark in either image.
TEST_F(MeasureFrameOverview, AClickInAnotherImagesWindowIsNoMarkOfTheMeasuredImage)
{
    TCameraRecord camera;
    AddDiagonalFiducials(camera, 4);
    image->Camera = &camera;
    auto other = std::make_unique<TImageRecord>();
    other->ImageNumber = 4;
    other->Picture = std::make_unique<TmcmImage>(800, 600, IF_GREY8);
    other->Camera = &camera;
    TImageRecord* second = other.get();
    AddImageRecord(ProjectImages, std::move(other), false);
    TChildForm1 window;
    window.SetImage(second);
    window.resize(400, 300);
    TFrameInterior frame;
    frame.PrepareFrame();
    ASSERT_EQ(frame.Session.Image(), image);
    const XYcoordinates before = image->Orientation.Interior.RefPoints;

    window.SetMeasuringMode(TMeasureMode::InteriorOrientation);
    Click(window.Mouse(), QPoint(50, 40));
    ASSERT_EQ(image->Orientation.Interior.RefPoints.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(image->Orientation.Interior.RefPoints[i].X, before[i].X) << i;
        EXPECT_EQ(image->Orientation.Interior.RefPoints[i].PointCode, before[i].PointCode) << i;
    }
    EXPECT_TRUE(second->Orientation.Interior.RefPoints.empty());
    EXPECT_EQ(frame.Session.FiducialIndex, 0);
    frame.AbortClick();
    image->Camera = nullptr;
}

TEST_F(MeasureFrameOverview, ButtonsReachTheMainWindowWithTheirTopicsAndPages)
{
    struct Call {
        int number = -1;
        QString keyword;
    };
    Call help, options, properties;
    auto helpHook = [&help](int topic, const QString& keyword) { help = {topic, keyword}; };
    auto optionsHook = [&options](int tag) { options = {tag, {}}; };

    TFrameObjectMeas object;
    object.ShowHelp = helpHook;
    object.ShowOptions = optionsHook;
    TFrameInterior interior;
    interior.ShowHelp = helpHook;
    TFrameGCPMeas control;
    control.ShowHelp = helpHook;
    control.ShowOptions = optionsHook;
    control.ShowImageProperties = [&properties](int page) { properties = {page, {}}; };
    QAction* coordinates = nullptr;
    for (QAction* action : control.PopupMenu1->actions())
        if (action->text() == QStringLiteral("Image coordinates"))
            coordinates = action;
    ASSERT_TRUE(coordinates);

    struct Case {
        const char* name;
        std::function<void()> press;
        Call* call;
        int number;
        QString keyword;
    };
    const Case cases[] = {
        {"object help", [&] { object.spFrameHelp->click(); }, &help, 7, QStringLiteral("Messen_Objektkoordinaten")},
        {"object options", [&] { object.spOptions->click(); }, &options, 10, {}},
        {"object sY label", [&] { QTest::mouseClick(object.LabelSy, Qt::LeftButton); }, &options, 17, {}},
        {"interior help", [&] { interior.spFrameHelp->click(); }, &help, 6, QStringLiteral("Messen_InnereOrientierung")},
        {"control help", [&] { control.spFrameHelp->click(); }, &help, 38, QStringLiteral("Messen_Passpunkte")},
        {"control options", [&] { control.spOptions->click(); }, &options, 10, {}},
        {"control image coordinates", [&] { coordinates->trigger(); }, &properties, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.call = Call{};
        c.press();
        EXPECT_EQ(c.call->number, c.number);
        EXPECT_EQ(c.call->keyword, c.keyword);
    }
}

TEST_F(MeasureFrameOverview, AttributeTakesTheCodeWhenItIsANumberAndShowsTheChosenOne)
{
    TFrameObjectMeas frame;
    struct Case {
        const char* typed;
        bool ok;            // the dialog's answer
        bool handed;        // what the dialog should have been given
        int given;
        const char* shown;  // the edit afterwards
    };
    const Case cases[] = {
        {"12", true, true, 12, "40"},
        {" 7 ", false, true, 7, " 7 "},
        {"x", true, false, 0, "40"},
        {"", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool handed = false;
        int given = -1;
        frame.EditAttribute = [&](int& code, bool h) {
            handed = h;
            given = h ? code : 0;
            code = 40;
            return c.ok;
        };
        frame.EditCode->setText(QString::fromLatin1(c.typed));
        frame.SpeedButton5->click();
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(frame.EditCode->text(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(frame.SpeedButton5->toolTip(), QStringLiteral("Attribute"));
}

// "Next free point number" of the object frame: by the chosen object's points, else one up; past
// 2147483647 there is none, which it says, and the number stays.
TEST_F(MeasureFrameOverview, ObjectFramesNextFreeNumberEndsAtTheLargestInteger)
{
    TFrameObjectMeas frame;
    TBodyRecord body;
    body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    ObjectPointRecord taken;
    SetObjectPoint(INT_MAX - 1, taken, 0, 0, 0);
    AddPointXYZ(*body.Points, taken);
    struct Case {
        bool withObject;
        int current;
        const char* shown;  // nullptr: none, said
    } cases[] = {
        {false, 5, "6"},
        {false, INT_MAX - 1, "2147483647"},
        {false, INT_MAX, nullptr},
        {true, 5, "6"},
        {true, INT_MAX - 2, "2147483647"},
        {true, INT_MAX, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        MessageAnswerer answers(mrOK);
        frame.InputObject = frame.OutputObject = c.withObject ? &body : nullptr;
        frame.Session.CurrentPoint.PointNumber = c.current;
        frame.EditPoint->setText(QString::number(c.current));
        frame.NextFreeClick();
        const QString expected = c.shown ? QString::fromLatin1(c.shown) : QString::number(c.current);
        EXPECT_EQ(frame.EditPoint->text(), expected);
        EXPECT_EQ(frame.Session.CurrentPoint.PointNumber, expected.toInt());
        EXPECT_EQ(answers.texts, c.shown ? QStringList{}
                                         : QStringList{QStringLiteral("No free number: numbers end at 2147483647")});
    }
    frame.InputObject = frame.OutputObject = nullptr;
}

}  // namespace

namespace {

// One notch of the wheel down over the middle of the control's picture, as the window system gives
// it (only such a wheel goes on to the parents when the picture leaves it).
void TurnWheelOver(TmcmImageCtrl& view)
{
    QWidget* target = view.viewport();
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

}  // namespace

// The measuring frames in a dock too low for them: the wheel over their overview picture scrolls the
// frame; a picture that zooms with the wheel (an image window's) keeps it.
TEST_F(MeasureFrameOverview, TheWheelOverAnOverviewScrollsTheFrameHoldingIt)
{
    CurrentObject = nullptr;
    struct Case {
        const char* name;
        std::function<QWidget*(TmcmImageCtrl*&)> make;
    } const cases[] = {
        {"image measurement",
         [](TmcmImageCtrl*& view) -> QWidget* {
             auto* frame = new TFrameImageMeas;
             frame->InitFrame();
             frame->PrepareFrame();
             view = frame->OverviewImageCtrl;
             return frame;
         }},
        {"control points",
         [](TmcmImageCtrl*& view) -> QWidget* {
             auto* frame = new TFrameGCPMeas;
             frame->PrepareFrame();
             view = frame->OverviewImageCtrl;
             return frame;
         }},
        {"interior orientation",
         [](TmcmImageCtrl*& view) -> QWidget* {
             auto* frame = new TFrameInterior;
             frame->InitFrame();
             frame->PrepareFrame();
             view = frame->IntOriImageCtrl1;
             return frame;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QScrollArea holder;
        holder.setWidgetResizable(true);
        TmcmImageCtrl* view = nullptr;
        holder.setWidget(c.make(view));
        ASSERT_TRUE(view);
        holder.resize(360, 120);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        ASSERT_TRUE(view->isVisible());
        // The frame's own middle, or the holder, scrolls.
        QScrollBar* bar = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* w = view->parentWidget(); w && !bar; w = w->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->verticalScrollBar()->maximum() > 0)
                        bar = area->verticalScrollBar();
                return bar != nullptr;
            },
            2000))
            << "the frame fits";
        bar->setValue(0);
        TurnWheelOver(*view);
        EXPECT_GT(bar->value(), 0) << "the frame did not scroll";
        bar->setValue(0);

        // With a receiver the picture keeps the wheel.
        int turned = 0;
        const QMetaObject::Connection zoom =
            QObject::connect(view, &TmcmImageCtrl::WheelTurned, view, [&turned](int delta) { turned += delta; });
        TurnWheelOver(*view);
        EXPECT_EQ(turned, -120);
        EXPECT_EQ(bar->value(), 0);
        QObject::disconnect(zoom);
    }
}
