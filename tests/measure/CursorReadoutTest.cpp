// What an image window derives from the cursor: pixel and image position, the object point under
// it by the image's orientation type, the status bar read-out and the click's copy of it.
#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "CursorReadout.h"
#include "ImageMouse.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "MeasureTestSupport.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class ReadoutHost : public TImageWindowHost {
public:
    void ShowStatusText(int panel, const QString& text) override { status[panel] = text; }
    void UpdateReadouts(const TImageMouse& mouse, TImageRecord*, const TmcmImage*, bool onClick, TColor colour) override
    {
        calls.push_back({onClick, colour, mouse.CursorPixelX, mouse.CursorPixelY});
    }
    struct Call {
        bool onClick;
        TColor colour;
        double u, v;
    };
    void ShowZoomImagesPoint(TImageRecord* record, double x, double y, bool) override
    {
        zoomed.push_back({record, x, y});
    }
    struct Zoomed {
        TImageRecord* record;
        double x, y;
    };
    std::map<int, QString> status;
    std::vector<Call> calls;
    std::vector<Zoomed> zoomed;
};

class CursorReadoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        InstallImageWindowHost(&host);
        image = MakeImage(1, 200, 150);
        image->Picture = MakeColourPicture(200, 150);
    }
    void TearDown() override
    {
        SetPointOperator({});
        for (int m = 0; m < MeasureModeCount; ++m)
            RegisterMeasureReceiver(TMeasureMode(m), {});
        InstallImageWindowHost(nullptr);
        ResetProgramState();
    }
    ReadoutHost host;
    std::unique_ptr<TImageRecord> image;
};

// The position read is the display position at the scale; with the pixel-centre rule (on by default)
// a mode whose clicks are shifted by half a pixel reads the position shifted as its click stores it.
TEST_F(CursorReadoutTest, TrackCursorTakesTheDisplayPositionAtTheScale)
{
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    struct Case {
        bool centres;
        TMeasureMode mode;
        double scale;
        QPoint display;
        double u, v;
        QPoint pixel;
    };
    // The pixel is the one under the cursor: display position / scale rounded down.
    const Case cases[] = {
        {true, TMeasureMode::Nothing, 2.0, {101, 51}, 50.5, 25.5, {50, 25}},
        {true, TMeasureMode::MeasureImageContour, 2.0, {101, 51}, 50.5, 25.5, {50, 25}},
        {true, TMeasureMode::MeasureGCP, 2.0, {101, 51}, 50.0, 25.0, {50, 25}},
        {true, TMeasureMode::MeasureGCP, 2.0, {103, 53}, 51.0, 26.0, {51, 26}},
        {true, TMeasureMode::Nothing, 1.0, {40, 30}, 40.0, 30.0, {40, 30}},
        {true, TMeasureMode::InteriorOrientation, 1.0, {40, 30}, 39.5, 29.5, {40, 30}},
        {true, TMeasureMode::RelativeOrientation, 0.5, {7, 3}, 13.5, 5.5, {14, 6}},
        {true, TMeasureMode::Nothing, 0.5, {7, 3}, 14.0, 6.0, {14, 6}},
        {false, TMeasureMode::MeasureGCP, 2.0, {101, 51}, 50.5, 25.5, {50, 25}},
        {false, TMeasureMode::MeasureGCP, 0.5, {7, 3}, 14.0, 6.0, {14, 6}},
        {true, TMeasureMode::MeasureGCP, 8.0, {87, 39}, 10.375, 4.375, {10, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ModeIndex(c.mode));
        LayoutSettings.PixelCenterShift = c.centres ? 1 : 0;
        view.scale = c.scale;
        mouse.SetMeasuringMode(c.mode);
        host.calls.clear();
        mouse.TrackCursor(c.display);
        EXPECT_DOUBLE_EQ(mouse.CursorPixelX, c.u);
        EXPECT_DOUBLE_EQ(mouse.CursorPixelY, c.v);
        EXPECT_EQ(mouse.CursorPixel, c.pixel);
        EXPECT_EQ(mouse.CursorDisplay, c.display);
        // ImageToPixel is the identity here.
        EXPECT_DOUBLE_EQ(mouse.CursorImagePoint.X, c.u);
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_FALSE(host.calls[0].onClick);
        EXPECT_EQ(host.calls[0].colour, image->Picture->Pixel(c.pixel.x(), c.pixel.y()));
    }
    // The zoom window hands a fractional display position, already picked by its own rule, and its
    // own colour.
    LayoutSettings.PixelCenterShift = 1;
    view.scale = 2.0;
    host.calls.clear();
    mouse.TrackCursor(41.3, 20.9, 0x00112233);
    EXPECT_DOUBLE_EQ(mouse.CursorPixelX, 20.65);
    EXPECT_EQ(mouse.CursorDisplay, QPoint(41, 21));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].colour, 0x00112233u);
}

// Panel 2 follows the mouse; a click copies its read-out into panel 3, where it stays while the mouse
// moves on, until the next click. A rectangle being drawn shows its size there instead.
TEST_F(CursorReadoutTest, AClicksReadoutStaysInPanel3WhileTheMouseMovesOn)
{
    LayoutSettings.MetricUnitsImage = 1;  // mm
    LayoutSettings.DecimalsImage = 3;
    FakeMouseView view(image.get());
    view.scale = 2.0;
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    auto readout = [&](double u, double v, QPoint pixel) {
        int r = 0, g = 0, b = 0;
        SplitColorRGB(image->Picture->Pixel(pixel.x(), pixel.y()), r, g, b);
        return QStringLiteral("u=%1 v=%2  x'=%3 mm  y'=%4 mm  R=%5 G=%6 B=%7")
            .arg(u, 0, 'f', 2)
            .arg(v, 0, 'f', 2)
            .arg(u, 0, 'f', 3)
            .arg(v, 0, 'f', 3)
            .arg(r)
            .arg(g)
            .arg(b);
    };
    const QString clicked = readout(50.0, 25.0, QPoint(50, 25));
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(101, 51));
    EXPECT_EQ(host.status[2], clicked);
    EXPECT_TRUE(host.status[3].isEmpty());
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(101, 51));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(101, 51));
    EXPECT_EQ(host.status[3], clicked);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_TRUE(host.calls.back().onClick);
    EXPECT_EQ(mouse.LastClickPixel, QPoint(50, 25));

    // The mouse moves on: panel 2 follows it, panel 3 keeps the click.
    const QPoint onward[] = {{20, 10}, {150, 120}, {7, 3}};
    for (const QPoint& at : onward) {
        mouse.MouseMove(Qt::NoButton, Qt::NoModifier, at);
        EXPECT_EQ(host.status[2], readout(at.x() / 2.0 - 0.5, at.y() / 2.0 - 0.5, mouse.CursorPixel));
        EXPECT_EQ(host.status[3], clicked) << at.x() << "," << at.y();
    }
    // The next click replaces it.
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(7, 3));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(7, 3));
    EXPECT_EQ(host.status[3], readout(3.0, 1.0, QPoint(3, 1)));

    // A rectangle drawn: its size in panel 3 while the button is down; the release is a click and
    // leaves its read-out there.
    view.scale = 1.0;
    mouse.SetMeasuringMode(TMeasureMode::SelectRectangle);
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    mouse.MouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    EXPECT_EQ(host.status[3], QStringLiteral("20/20 [21x11]"));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    EXPECT_EQ(host.status[3], readout(40.0, 30.0, QPoint(40, 30)));
    EXPECT_EQ(host.status[3], host.status[2]);
}

// The zoom boxes follow a moving cursor only while Shift is held (the user chooses what they keep
// showing); every click hands them its position.
TEST_F(CursorReadoutTest, TheZoomBoxesFollowTheCursorWithShiftAndEveryClick)
{
    FakeMouseView view(image.get());
    view.scale = 2.0;
    TImageMouse mouse(view);
    mouse.SetMeasuringMode(TMeasureMode::MeasureImagePoints);
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool handed;
    } moves[] = {{Qt::NoModifier, false},
                 {Qt::ShiftModifier, true},
                 {Qt::ControlModifier, false},
                 {Qt::ShiftModifier | Qt::ControlModifier, true}};
    for (const auto& m : moves) {
        host.zoomed.clear();
        mouse.MouseMove(Qt::NoButton, m.modifiers, QPoint(101, 51));
        ASSERT_EQ(host.zoomed.size(), m.handed ? 1u : 0u) << int(m.modifiers);
        if (m.handed) {
            EXPECT_EQ(host.zoomed[0].record, image.get());
            EXPECT_DOUBLE_EQ(host.zoomed[0].x, mouse.CursorPixelX);
            EXPECT_DOUBLE_EQ(host.zoomed[0].y, mouse.CursorPixelY);
        }
    }
    host.zoomed.clear();
    mouse.MouseMove(Qt::NoButton, Qt::NoModifier, QPoint(41, 21));
    mouse.MouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(41, 21));
    mouse.MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint(41, 21));
    ASSERT_EQ(host.zoomed.size(), 1u);
    EXPECT_EQ(host.zoomed[0].record, image.get());
    EXPECT_DOUBLE_EQ(host.zoomed[0].x, mouse.CursorPixelX);
}

// In every measuring mode the status bar and the mouse coordinates frame read the mouse where a
// click there stores it: half a pixel off by the pixel-centre rule only in the modes whose clicks
// take the shift (6, 19, 38; 4, 7, 9 by hand), at the mouse's own position in the others.
TEST_F(CursorReadoutTest, TheReadOutIsWhereAClickStoresInEveryMeasuringMode)
{
    LayoutSettings.PixelCenterShift = 1;
    LayoutSettings.MetricUnitsImage = 1;  // mm
    LayoutSettings.DecimalsImage = 4;
    SetTransform2D(image->Orientation.ImageToPixel, 100, 50, 0, 75, 0, -50, 0, 0);  // 50 pixels a mm
    // An operator that measures where it is handed the position (the edge modes run one as well).
    SetPointOperator([](const TmcmImage&, AlgorithmParameters&, ImagePointRecord&) { return 0; });
    struct Case {
        TMeasureMode mode;
        int op;  // 0 by hand, 2 centroid
        bool shifted;
    };
    const Case cases[] = {
        {TMeasureMode::MeasureImagePoints, 0, true},   {TMeasureMode::MeasureImagePoints, 2, false},
        {TMeasureMode::InteriorOrientation, 0, true},  {TMeasureMode::InteriorOrientation, 2, true},
        {TMeasureMode::MeasureObjectPoints, 0, true},  {TMeasureMode::MeasureObjectPoints, 2, false},
        {TMeasureMode::MeasureMonoPlotting, 0, true},  {TMeasureMode::MeasureMonoPlotting, 2, false},
        {TMeasureMode::RelativeOrientation, 0, true},  {TMeasureMode::RelativeOrientation, 2, true},
        {TMeasureMode::MeasureEdgeAny, 0, false},      {TMeasureMode::MeasureEdgeAny, 6, false},
        {TMeasureMode::MeasureEdgeHor, 6, false},      {TMeasureMode::MeasureEdgeVer, 6, false},
        {TMeasureMode::MeasureImageContour, 0, false}, {TMeasureMode::MeasureImageContour, 2, false},
        {TMeasureMode::MeasureGCP, 0, true},           {TMeasureMode::MeasureGCP, 2, true},
    };
    const struct {
        double scale;
        QPoint display;
    } places[] = {{1.0, {10, 10}}, {2.0, {101, 51}}, {0.5, {7, 3}}};
    for (const Case& c : cases)
        for (const auto& at : places) {
            SCOPED_TRACE(QStringLiteral("mode %1, operator %2, scale %3")
                             .arg(ModeIndex(c.mode))
                             .arg(c.op)
                             .arg(at.scale)
                             .toStdString());
            AlgorithmSettings.Algorithm = std::uint8_t(c.op);
            FakeMouseView view(image.get());
            view.scale = at.scale;
            TImageMouse mouse(view);
            mouse.SetMeasuringMode(c.mode);
            std::vector<TMeasureClick> stored;
            RegisterMeasureReceiver(c.mode, [&stored](TMeasureClick& click) { stored.push_back(click); });
            host.status.clear();
            host.calls.clear();
            Click(mouse, at.display);
            ASSERT_EQ(stored.size(), 1u);
            const ImagePointRecord& pixel = stored[0].Position;
            const double u = at.display.x() / at.scale + (c.shifted ? -0.5 : 0.0);
            const double v = at.display.y() / at.scale + (c.shifted ? -0.5 : 0.0);
            EXPECT_DOUBLE_EQ(pixel.X, u);
            EXPECT_DOUBLE_EQ(pixel.Y, v);
            const QString read = CursorStatusText(pixel.X, pixel.Y, stored[0].ImagePoint,
                                                  image->Picture->Pixel(mouse.CursorPixel.x(), mouse.CursorPixel.y()),
                                                  1, 4);
            EXPECT_EQ(host.status[2], read);  // as the mouse came there
            EXPECT_EQ(host.status[3], read);  // the click's copy
            // The mouse coordinates frame, moving and at the click.
            ASSERT_EQ(host.calls.size(), 2u);
            for (const ReadoutHost::Call& call : host.calls) {
                EXPECT_DOUBLE_EQ(call.u, pixel.X);
                EXPECT_DOUBLE_EQ(call.v, pixel.Y);
            }
            EXPECT_DOUBLE_EQ(mouse.CursorImagePoint.X, stored[0].ImagePoint.X);
            EXPECT_DOUBLE_EQ(mouse.CursorImagePoint.Y, stored[0].ImagePoint.Y);
        }
}

TEST_F(CursorReadoutTest, StatusTextFormatsPixelsImageUnitsAndColour)
{
    ImagePointRecord p;
    SetImagePoint(0, 0, p, 1.23456, -2.0);
    EXPECT_EQ(CursorStatusText(3.0, 4.126, p, 0x00FF0201, 1, 2),
              QStringLiteral("u=3.00 v=4.13  x'=1.23 mm  y'=-2.00 mm  R=1 G=2 B=255"));
    EXPECT_EQ(CursorStatusText(0.0, 0.0, p, 0, 1, 0), QStringLiteral("u=0.00 v=0.00  x'=1 mm  y'=-2 mm  R=0 G=0 B=0"));
}

// An image whose plane block maps a reference plane (a rectified image, or one given its plane
// transformation): the object point under the cursor lies on that plane's object axes.
TEST_F(CursorReadoutTest, ThePlanesObjectPointLiesOnItsReferencePlanesAxes)
{
    image->Orientation.Exterior.CoordSystem = 3;
    image->Orientation.Exterior.ProjectivePar = {0.3, 0.004, -0.001, -0.2, 0.0005, 0.005, 0.0002, -0.0001};
    struct Case {
        int plane;  // 0 XY, 1 XZ, 2 YZ, 3 the default (as XY)
        double X, Y, Z;
    };
    const Case cases[] = {{0, 120.0, -40.0, 0.0}, {1, 120.0, 0.0, -40.0}, {2, 0.0, 120.0, -40.0},
                          {3, 120.0, -40.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        image->Orientation.Exterior.ReferencePlane = std::uint8_t(c.plane);
        ObjectPointRecord onPlane;
        SetObjectPoint(0, onPlane, c.X, c.Y, c.Z);
        ImagePointRecord projected, pixel;
        ASSERT_TRUE(ProjectObjectPoint(*image, onPlane, projected, false, pixel));
        ObjectPointRecord point;
        SetObjectPointXYZ(point, 7.0, 8.0, 9.0);
        CursorObjectPointAt(*image, projected, QPoint(1, 2), point);
        EXPECT_NEAR(point.X, c.X, 1e-9);
        EXPECT_NEAR(point.Y, c.Y, 1e-9);
        EXPECT_NEAR(point.Z, c.Z, 1e-9);
    }
}

TEST_F(CursorReadoutTest, ObjectPointByTheImagesOrientationType)
{
    ImagePointRecord at;
    SetImagePoint(0, 0, at, 3.0, 4.0);
    const QPoint pixel(1, 2);
    auto start = [] {
        ObjectPointRecord p;
        SetObjectPointXYZ(p, 7.0, 8.0, 9.0);
        return p;
    };

    // Plane projective (identity by default): X, Y of the image point, Z 0.
    ObjectPointRecord point = start();
    CursorObjectPointAt(*image, at, pixel, point);
    EXPECT_DOUBLE_EQ(point.X, 3.0);
    EXPECT_DOUBLE_EQ(point.Y, 4.0);
    EXPECT_DOUBLE_EQ(point.Z, 0.0);

    // Object model images: the raster point of the body's cloud at the pixel.
    image->Orientation.Exterior.CoordSystem = 4;
    image->ObjectModelName = QStringLiteral("Model");
    point = start();
    CursorObjectPointAt(*image, at, pixel, point);  // no such body: unchanged
    EXPECT_DOUBLE_EQ(point.X, 7.0);
    EXPECT_DOUBLE_EQ(point.Z, 9.0);

    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Model"));
    point = start();
    CursorObjectPointAt(*image, at, pixel, point);  // a body without a cloud: zero
    EXPECT_DOUBLE_EQ(point.X, 0.0);
    EXPECT_DOUBLE_EQ(point.Y, 0.0);
    EXPECT_DOUBLE_EQ(point.Z, 0.0);

    body->PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body->PointCloud;
    cloud.PointCloudWidth = 3;
    cloud.PointCloudHeight = 4;
    cloud.PointCloudOrder = 2;  // row by row
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            cloud.CloudPoints.push_back({0, 100.0 + column, 200.0 + row, 10.0 * row + column});
    cloud.CloudCount = 12;
    point = start();
    CursorObjectPointAt(*image, at, pixel, point);
    EXPECT_DOUBLE_EQ(point.X, 101.0);
    EXPECT_DOUBLE_EQ(point.Y, 202.0);
    EXPECT_DOUBLE_EQ(point.Z, 21.0);

    // Through TrackCursor at scale 1: the cloud point of the pixel under the cursor.
    FakeMouseView view(image.get());
    TImageMouse mouse(view);
    mouse.TrackCursor(QPoint(2, 3));
    EXPECT_DOUBLE_EQ(mouse.CursorObjectPoint.Z, 32.0);
}

}  // namespace
