// The mouse dispatch of an image window driven with synthetic events through a fake window.
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "ImageMouse.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "Settings.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "PointImages.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

namespace {

// SetUp turns on the half-pixel centre shift and image point display, selects Algorithm 0
// (measuring by hand) and makes a 200 by 150 image.
class ImageMouseTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        LayoutSettings.PixelCenterShift = 1;
        LayoutSettings.ImagePoint.Show = 1;
        AlgorithmSettings.Algorithm = 0;
        image = MakeImage(1, 200, 150);
    }
    void TearDown() override
    {
        // The operator and the receivers are global registrations whose lambdas capture this
        // fixture, so they must be cleared before the fixture is destroyed.
        SetPointOperator({});
        for (int m = 0; m < MeasureModeCount; ++m)
            RegisterMeasureReceiver(TMeasureMode(m), {});
        ResetProgramState();
    }
    // Collects what the mode hands on.
    std::vector<TMeasureClick>& Receive(TMeasureMode mode)
    {
        // The receiver stamps number 77 into the click before copying it. The mouse then numbers
        // LastMeasuredPoint with it, so the receiver decides the point number.
        RegisterMeasureReceiver(mode, [this](TMeasureClick& click) {
            click.Number = 77;
            received.push_back(click);
        });
        return received;
    }
    // An operator that records the position it was given and moves it by (0.25, 0.25).
    void InstallRecordingOperator()
    {
        // The position is recorded before it is moved, so operatorInput shows what the mouse
        // passed in and received shows what came out of the operator.
        SetPointOperator([this](const TmcmImage&, AlgorithmParameters&, ImagePointRecord& p) {
            operatorInput.push_back(p);
            p.X += 0.25;
            p.Y += 0.25;
            return 0;
        });
    }

    std::unique_ptr<TImageRecord> image;
    std::vector<TMeasureClick> received;
    std::vector<ImagePointRecord> operatorInput;
};

TEST_F(ImageMouseTest, HandMeasurementIsShiftedByHalfAPixelAndTheResultCentreTruncated)
{
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    Receive(TMeasureMode::MeasureImagePoints);
    // At scale 1, display (10, 10) less the half-pixel shift is (9.5, 9.5). RoundedPosition
    // truncates this to (9, 9).
    Click(mouse, QPoint(10, 10));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].Position.X, 9.5);
    EXPECT_DOUBLE_EQ(received[0].Position.Y, 9.5);
    EXPECT_EQ(received[0].RoundedPosition, QPoint(9, 9));
    // The image point is the pixel through the inverse transformation (identity here), numbered by the frame.
    EXPECT_DOUBLE_EQ(mouse.LastMeasuredPoint.X, 9.5);
    EXPECT_EQ(mouse.LastMeasuredPoint.PointNumber, 77);
    EXPECT_EQ(CurrentImage, image.get());

    // At scale 2 the display position is halved first.
    view.scale = 2.0;
    received.clear();
    // At scale 2, (41, 21) halves to (20.5, 10.5), and less half a pixel this is (20, 10).
    Click(mouse, QPoint(41, 21));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].Position.X, 20.0);
    EXPECT_DOUBLE_EQ(received[0].Position.Y, 10.0);
}

TEST_F(ImageMouseTest, AnOperatorGetsTheUnshiftedPosition)
{
    InstallRecordingOperator();
    AlgorithmSettings.Algorithm = 2;  // centroid
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    Receive(TMeasureMode::MeasureImagePoints);
    Click(mouse, QPoint(10, 10));
    ASSERT_EQ(operatorInput.size(), 1u);
    // The operator gets the display position without the half-pixel shift, 10.0. Its +0.25 gives
    // 10.25, which truncates to 10.
    EXPECT_DOUBLE_EQ(operatorInput[0].X, 10.0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].Position.X, 10.25);
    EXPECT_EQ(received[0].RoundedPosition, QPoint(10, 10));
}

// With "PlotResult" the operator draws into the debug image's picture; the plot is handed over for the
// one measurement only.
TEST_F(ImageMouseTest, TheOperatorGetsTheDebugPictureAsResultPlotOnlyWithPlotResult)
{
    std::vector<TmcmImage*> plots;
    // The operator captures the ResultImage pointer it was handed on each call.
    SetPointOperator([&](const TmcmImage&, AlgorithmParameters& s, ImagePointRecord&) {
        plots.push_back(s.ResultImage);
        return 0;
    });
    AlgorithmSettings.Algorithm = 4;  // template matching
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    const struct {
        TMeasureMode mode;
        std::uint8_t plotResult;
    } cases[] = {{TMeasureMode::MeasureImagePoints, 1},
                 {TMeasureMode::MeasureImagePoints, 0},
                 {TMeasureMode::MeasureObjectPoints, 1},
                 {TMeasureMode::MeasureObjectPoints, 0}};
    for (const auto& c : cases) {
        // The trace value, mode times 10 plus the flag, tells the four cases apart in a failure
        // message.
        SCOPED_TRACE(int(c.mode) * 10 + c.plotResult);
        AlgorithmSettings.PlotResult = c.plotResult;
        mouse.SetMeasuringMode(c.mode);
        Receive(c.mode);
        plots.clear();
        Click(mouse, QPoint(10, 10));
        ASSERT_EQ(plots.size(), 1u);
        // With PlotResult set, the operator sees the debug image record's picture in both point
        // modes; otherwise it sees null.
        EXPECT_EQ(plots[0], c.plotResult ? GetDebugImageRecord()->Picture.get() : nullptr);
        // After the click the global ResultImage is null again, so a plot never carries into a
        // later measurement.
        EXPECT_EQ(AlgorithmSettings.ResultImage, nullptr);
    }
}

TEST_F(ImageMouseTest, WithoutAnOperatorImplementationEveryChoiceMeasuresByHand)
{
    // No operator is installed here, since TearDown clears it, so choosing Algorithm 2 still gives
    // the hand result with its half-pixel shift.
    AlgorithmSettings.Algorithm = 2;
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    Receive(TMeasureMode::MeasureImagePoints);
    Click(mouse, QPoint(10, 10));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].Position.X, 9.5);
}

TEST_F(ImageMouseTest, FiducialsAreAlwaysShiftedEdgesAndContoursNever)
{
    InstallRecordingOperator();
    AlgorithmSettings.Algorithm = 2;
    const struct {
        TMeasureMode mode;
        double x;
    } cases[] = {
        {TMeasureMode::InteriorOrientation, 9.5}, {TMeasureMode::MeasureGCP, 9.5},
        {TMeasureMode::RelativeOrientation, 9.5}, {TMeasureMode::MeasureEdgeAny, 10.25},
        {TMeasureMode::MeasureEdgeHor, 10.25},    {TMeasureMode::MeasureEdgeVer, 10.25},
        {TMeasureMode::MeasureImageContour, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ModeIndex(c.mode));
        // A new view and mouse per case keep state from the previous mode out.
        FakeMouseView view(image.get());
        TImageMouse mouse(view);
        mouse.SetMeasuringMode(c.mode);
        // Receive returns this same vector, so it is cleared before each case.
        received.clear();
        Receive(c.mode);
        Click(mouse, QPoint(10, 10));
        ASSERT_EQ(received.size(), 1u);
        EXPECT_DOUBLE_EQ(received[0].Position.X, c.x);
    }
}

// A fiducial clicked is stored at the position the read-outs gave for the same mouse position (the
// status bar's u, v and x', y'), with the pixel-centre rule on or off and at any scale.
TEST_F(ImageMouseTest, AFiducialIsStoredWhereTheReadOutReadsTheMouse)
{
    const struct {
        bool centres;
        double scale;
        QPoint display;
    } cases[] = {
        {true, 1.0, {10, 10}}, {true, 2.0, {41, 21}}, {true, 0.5, {7, 3}}, {false, 2.0, {41, 21}}, {false, 1.0, {10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.centres ? " centres" : " corners"));
        LayoutSettings.PixelCenterShift = c.centres ? 1 : 0;
        FakeMouseView view(image.get());
        view.scale = c.scale;
        TImageMouse mouse(view);
        mouse.SetMeasuringMode(TMeasureMode::InteriorOrientation);
        received.clear();
        Receive(TMeasureMode::InteriorOrientation);
        // A move with no button only updates the read-outs, which are captured before the click so
        // both come from the same display position.
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, c.display);
        const double u = mouse.CursorPixelX;
        const double v = mouse.CursorPixelY;
        const ImagePointRecord read = mouse.CursorImagePoint;
        Click(mouse, c.display);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_DOUBLE_EQ(received[0].Position.X, u);
        EXPECT_DOUBLE_EQ(received[0].Position.Y, v);
        EXPECT_DOUBLE_EQ(received[0].ImagePoint.X, read.X);
        EXPECT_DOUBLE_EQ(received[0].ImagePoint.Y, read.Y);
    }
}

TEST_F(ImageMouseTest, RightClickShowsThePopupInNothingAndTheZoomWindowWhereNoPopupIs)
{
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    Receive(TMeasureMode::MeasureImagePoints);
    // A fresh mouse, before any measuring mode is set, shows the Child popup on a right click and
    // opens no zoom window.
    Click(mouse, QPoint(30, 40), Qt::RightButton);
    EXPECT_EQ(view.popups, std::vector<TModePopup>{TModePopup::Child});
    EXPECT_EQ(view.zoomWindows, 0);

    // Cancelled zoom window: nothing measured.
    mouse.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    // With a measuring mode set, a right click opens the zoom window instead. The fake's pick is
    // still null, which acts as a cancel, so nothing reaches the receiver.
    Click(mouse, QPoint(30, 40), Qt::RightButton);
    EXPECT_EQ(view.zoomWindows, 1);
    EXPECT_TRUE(received.empty());

    // A pick there is measured as a left click at the picked pixel.
    ImagePointRecord pick;
    pick.X = 20.0;
    pick.Y = 30.0;
    view.pick = &pick;
    Click(mouse, QPoint(30, 40), Qt::RightButton);
    EXPECT_EQ(view.zoomWindows, 2);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Button, int(Qt::LeftButton));
    // The picked pixel (20, 30) gets the half-pixel shift like a left click, giving (19.5, 29.5).
    // The popup count stays at the one from before.
    EXPECT_DOUBLE_EQ(received[0].Position.X, 19.5);
    EXPECT_DOUBLE_EQ(received[0].Position.Y, 29.5);
    EXPECT_EQ(view.popups.size(), 1u);
}

TEST_F(ImageMouseTest, BandsSelectPointsWithTheLeftButtonOnly)
{
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (int i = 0; i < 3; ++i) {
        ImagePointRecord p;
        // Points 1 to 3 lie at x 50, 90 and 130, all at y 50.
        SetImagePoint(i + 1, 0, p, 50 + 40 * i, 50);
        AddPointXY(*image->ImagePoints, p);
    }
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::SelectRectangle);

    // A right-button drag selects nothing.
    Drag(mouse, QPoint(40, 40), QPoint(60, 60), Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(!image->SelectedPoints || image->SelectedPoints->Points.empty());

    // A left band from (40, 40) to (60, 60) covers only point 1. After release the mouse is no
    // longer tracking and no band is drawn.
    Drag(mouse, QPoint(40, 40), QPoint(60, 60));
    ASSERT_TRUE(image->SelectedPoints);
    ASSERT_EQ(image->SelectedPoints->Points.size(), 1u);
    EXPECT_EQ(image->SelectedPoints->Points[0].PointNumber, 1);
    EXPECT_FALSE(mouse.Tracking);
    EXPECT_FALSE(mouse.BandDrawn);

    // Shift adds, a plain band replaces; a band dragged up and to the left is ordered.
    Drag(mouse, QPoint(140, 60), QPoint(120, 40), Qt::ShiftModifier);
    EXPECT_EQ(image->SelectedPoints->Points.size(), 2u);
    Drag(mouse, QPoint(140, 60), QPoint(120, 40));
    ASSERT_EQ(image->SelectedPoints->Points.size(), 1u);
    EXPECT_EQ(image->SelectedPoints->Points[0].PointNumber, 3);
}

TEST_F(ImageMouseTest, ShiftAndCtrlDragsDrawSquareBands)
{
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::SelectRectangle);
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    mouse.MouseMove(Qt::LeftButton, Qt::ShiftModifier, QPoint(130, 110));
    // With Shift, the band grows from the press point with a side of the larger extent: max(30,
    // 10) = 30, giving (100, 100) to (130, 130).
    EXPECT_EQ(mouse.Band, QRect(QPoint(100, 100), QPoint(130, 130)));
    EXPECT_TRUE(mouse.BandDrawn);
    // A second press without a release starts a new band. With Ctrl it is centred on the press
    // point with a half-side of max(10, 5) = 10.
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    mouse.MouseMove(Qt::LeftButton, Qt::ControlModifier, QPoint(110, 105));
    EXPECT_EQ(mouse.Band, QRect(QPoint(90, 90), QPoint(110, 110)));
}

TEST_F(ImageMouseTest, MagnifierZoomsToTheBandOrStepsWithoutOne)
{
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::ImageMagnifying);
    // The zoom record holds 2 as its second value and the band centre, (200, 150), as its third
    // and fourth values.
    Drag(mouse, QPoint(100, 75), QPoint(300, 225));
    ASSERT_EQ(view.zooms.size(), 1u);
    EXPECT_DOUBLE_EQ(view.zooms[0][1], 2.0);
    EXPECT_DOUBLE_EQ(view.zooms[0][2], 200.0);
    EXPECT_DOUBLE_EQ(view.zooms[0][3], 150.0);
    // A band that needs 8 or more does nothing.
    Drag(mouse, QPoint(100, 100), QPoint(140, 130));
    EXPECT_EQ(view.zooms.size(), 1u);
    // Clicks without a band step the zoom: +1 for the left button and -1 for the right.
    Click(mouse, QPoint(50, 50));
    Click(mouse, QPoint(50, 50), Qt::RightButton);
    EXPECT_EQ(view.zoomSteps, (std::vector<int>{+1, -1}));
}

TEST_F(ImageMouseTest, PencilSetsOnePixelOrPaintsADiscOfHalfItsWidth)
{
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::ImagePencil);
    SetPaintColor(0xFFFFFF);
    TmcmImage& bitmap = *image->Picture;
    auto white = [&](int x, int y) { return bitmap.ScanLine(y)[x] == 255; };

    LayoutSettings.PencilWidth = 1;
    // At width 1 only the clicked pixel is set, and the bitmap reports itself modified.
    Click(mouse, QPoint(20, 20));
    EXPECT_TRUE(white(20, 20));
    EXPECT_FALSE(white(21, 20));
    EXPECT_FALSE(white(20, 21));
    EXPECT_TRUE(bitmap.Modified());

    LayoutSettings.PencilWidth = 5;
    // Width 5 gives radius 2 (integer half). The pixels with dx² + dy² ≤ 4 are 5 + 3 + 3 + 1 + 1 =
    // 13, so (62, 62) at 8 and (63, 60) at 9 stay unpainted.
    Click(mouse, QPoint(60, 60));
    int painted = 0;
    for (int y = 55; y <= 65; ++y)
        for (int x = 55; x <= 65; ++x)
            painted += white(x, y);
    EXPECT_EQ(painted, 13);  // the disc of radius 2
    EXPECT_TRUE(white(62, 60));
    EXPECT_TRUE(white(60, 58));
    EXPECT_FALSE(white(62, 62));
    EXPECT_FALSE(white(63, 60));
    // The reported change covers the 5 by 5 square from (58, 58) around the disc.
    EXPECT_TRUE(view.changed.contains(QRect(58, 58, 5, 5)));

    // The right button takes the colour under the cursor.
    Click(mouse, QPoint(100, 10), Qt::RightButton);
    EXPECT_EQ(PaintColor, GreyColor(110));
}

// Magnified, every display position over a pixel takes that pixel, its right and lower half too:
// the pipette takes its colour and the pencil paints it, not its neighbour.
TEST_F(ImageMouseTest, PipetteAndPencilTakeThePixelUnderTheCursorWhenMagnified)
{
    LayoutSettings.PencilWidth = 1;
    struct Case {
        double scale;
        QPoint display;  // each over pixel (10, 4)
    };
    const Case cases[] = {{8.0, {80, 32}}, {8.0, {84, 36}}, {8.0, {87, 39}}, {2.0, {21, 9}}, {2.0, {20, 8}}, {1.0, {10, 4}}};
    // At scale 8, pixel 10 spans display x 80 to 87 and pixel 4 spans y 32 to 39. Dividing by the
    // scale and dropping the fraction, with no half-pixel shift, gives (10, 4) across the whole
    // span.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.display.x() << "," << c.display.y());
        // A fresh picture per case, since the pencil paints into it.
        auto picture = MakeImage(1, 40, 30);
        FakeMouseView view(picture.get());
        view.scale = c.scale;
        TImageMouse mouse(view);
        mouse.SetMeasuringMode(TMeasureMode::ImagePipette);
        SetPaintColor(0);
        Click(mouse, c.display);
        EXPECT_EQ(PaintColor, GreyColor(14));
        EXPECT_EQ(mouse.CursorPixel, QPoint(10, 4));

        mouse.SetMeasuringMode(TMeasureMode::ImagePencil);
        SetPaintColor(0xFFFFFF);
        Click(mouse, c.display);
        const TmcmImage& bitmap = *picture->Picture;
        // Only pixel (10, 4) is painted; its right and lower neighbours stay unpainted.
        EXPECT_EQ(bitmap.ScanLine(4)[10], 255);
        EXPECT_NE(bitmap.ScanLine(4)[11], 255);
        EXPECT_NE(bitmap.ScanLine(5)[10], 255);
    }
}

TEST_F(ImageMouseTest, NearestImagePointUsesTheCatchRadiusInImageUnits)
{
    // 100 pixels per image unit: a catch radius of 15 pixels is 0.15 units.
    SetTransform2D(image->Orientation.ImageToPixel, 0, 100, 0, 0, 0, 100, 0, 0);
    LayoutSettings.CatchRadiusImage = 15;
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord p;
    SetImagePoint(5, 0, p, 0.5, 0.5);
    AddPointXY(*image->ImagePoints, p);
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::SelectImagePoint);
    Click(mouse, QPoint(64, 50));  // 0.14 units away
    EXPECT_EQ(image->ImagePoints->Selected, 0);
    // Clearing the selection makes it visible that the farther click selects nothing.
    image->ImagePoints->Selected = -1;
    Click(mouse, QPoint(66, 50));  // 0.16 units away
    EXPECT_EQ(image->ImagePoints->Selected, -1);
}

TEST_F(ImageMouseTest, PanFollowsTheMouseAndTheGraphicCursorBoxFollowsTheCursor)
{
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    view.scroll = QPoint(50, 50);
    // With no measuring mode set, a left drag pans. Moving by (+10, -5) scrolls the view from (50,
    // 50) to (40, 55).
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(view.cursor, TModeCursor::SizeAll);
    mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(110, 95));
    EXPECT_EQ(view.scroll, QPoint(40, 55));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(110, 95));
    EXPECT_EQ(view.cursor, TModeCursor::Default);

    LayoutSettings.GraphicCursor = true;
    mouse.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(40, 30));
    // With the graphic cursor on for hand measuring, a box of ±10 is drawn around the cursor and
    // the system cursor is hidden.
    EXPECT_EQ(mouse.CursorBox, QRect(QPoint(30, 20), QPoint(50, 40)));
    EXPECT_TRUE(view.cursorHidden);

    // Template and correlation matching: the current template's extent at the scale; without a
    // template the smallest box.
    InstallRecordingOperator();
    TTemplateRecord templ;
    templ.TemplateWidth = 12;
    templ.TemplateHeight = 22;
    view.scale = 2.0;
    for (int op : {4, 5}) {
        SCOPED_TRACE(op);
        AlgorithmSettings.Algorithm = op;
        AlgorithmSettings.CurrentTemplate = &templ;
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(100, 100));
        // The 12 by 22 template at scale 2 spans 24 by 44, so the box reaches ±12 across and ±22
        // down around (100, 100).
        EXPECT_EQ(mouse.CursorBox, QRect(QPoint(88, 78), QPoint(112, 122)));
        AlgorithmSettings.CurrentTemplate = nullptr;
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(100, 100));
        // Without a template the box shrinks to ±1.
        EXPECT_EQ(mouse.CursorBox, QRect(QPoint(99, 99), QPoint(101, 101)));
    }
}

TEST_F(ImageMouseTest, EpipolarSnapPutsTheCursorBackBeyondTheCatchRadius)
{
    LayoutSettings.EpipolarSnap = 1;
    LayoutSettings.CatchRadiusEpipolar = 5;
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::MeasureObjectPoints);
    mouse.HasEpipolarLine = true;
    mouse.EpipolarStartPixel = QPoint(0, 50);
    mouse.EpipolarEndPixel = QPoint(199, 50);
    // The epipolar line runs along y 50. At 3 pixels off, inside the catch radius of 5, the screen
    // cursor is expected at (-1, -1) rather than on the line.
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(100, 53));
    EXPECT_EQ(view.screenCursor, QPoint(-1, -1));
    // At 10 pixels off, beyond the radius, the cursor is put back on the line at (100, 50).
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(100, 60));
    EXPECT_EQ(view.screenCursor, QPoint(100, 50));
}

TEST_F(ImageMouseTest, PointImageBandCutsTheRectangleUnderTheCurrentPointNumber)
{
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord p;
    SetImagePoint(12, 0, p, 0, 0);
    AddPointXY(*image->ImagePoints, p);
    image->ImagePoints->Selected = 0;
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::ImagePointImage);
    // The band is ordered to (10, 5) to (30, 25) and both ends are included, so the chip is 21 by
    // 21. It is keyed by the selected point's number, 12.
    Drag(mouse, QPoint(30, 25), QPoint(10, 5));  // up and to the left
    ASSERT_TRUE(image->PointImages);
    ASSERT_EQ(image->PointImages->Count(), 1);
    EXPECT_EQ(image->PointImages->Key(0), "12");
    const TmcmImage* chip = image->PointImages->Object(0);
    EXPECT_EQ(chip->Width(), 21);
    EXPECT_EQ(chip->Height(), 21);
    EXPECT_EQ(chip->ScanLine(0)[0], 15);  // pixel (10, 5)
}

// A cut chip is project data like an imported one: Close must ask before it goes.
TEST_F(ImageMouseTest, ACutPointImageMarksTheProjectModified)
{
    TBodyRecord object;
    object.Body = QStringLiteral("Wall");
    object.Points = std::make_unique<TCoordinateListXYZ>();
    ObjectPointRecord objectPoint;
    SetObjectPoint(3, objectPoint, 0, 0, 0);
    AddPointXYZ(*object.Points, objectPoint);
    object.Points->Selected = 0;
    // The selected object point, number 3, is on the current object, which is the one
    // ObjectPointImage cuts for.
    CurrentObject = &object;
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    ImagePointRecord imagePoint;
    SetImagePoint(12, 0, imagePoint, 0, 0);
    AddPointXY(*image->ImagePoints, imagePoint);
    image->ImagePoints->Selected = 0;
    struct Case {
        TMeasureMode mode;
        std::unique_ptr<TPointImageList>* list;
        const char* key;
        bool modified;  // a save keeps an object's chips; an image's are kept in no file
    };
    const Case cases[] = {
        {TMeasureMode::ObjectPointImage, &object.PointImages, "3", true},
        {TMeasureMode::ImagePointImage, &image->PointImages, "12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // A fresh project per case, so Modified reflects only this case's cut.
        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->Modified = false;
        FakeMouseView view(image.get());
        TImageMouse mouse(view);
        mouse.SetMeasuringMode(c.mode);
        Drag(mouse, QPoint(10, 5), QPoint(30, 25));
        ASSERT_TRUE(*c.list);
        ASSERT_EQ((*c.list)->Count(), 1);
        EXPECT_EQ((*c.list)->Key(0), c.key);
        EXPECT_EQ(CurrentProject->Modified, c.modified);
    }
    // The object is local to this test, so the global must not keep pointing at it afterwards.
    CurrentObject = nullptr;
}

}  // namespace
