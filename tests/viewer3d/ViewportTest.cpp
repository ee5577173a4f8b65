// The viewer's rules without GL: reset table, status line, matrices, mouse table, fit, thinning,
// camera sizes and the colour-scale layout.
#include "Viewport.h"

#include "BodyFixtures.h"
#include "CameraRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One row of the reset table: the three axis values and the omega, phi and kappa angles in degrees
// that Reset must give a kind.
struct ViewportResetCase {
    int Kind;
    const char* Name;
    double Axes[3];
    double Angles[3];
};

TEST(ViewportReset, KindsGiveTheirNameAxesAndAngles)
{
    const ViewportResetCase cases[] = {
        {0, "XYZ", {1, 1, 1}, {240, 0, 60}},
        {1, "XY", {0, 0, 1}, {0, 0, 0}},
        {2, "XZ", {-1, 0, 0}, {90, 0, 0}},
        {3, "YZ", {0, -1, 0}, {0, -90, 0}},
    };
    for (const ViewportResetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // 3 - Kind differs from Kind for each of 0..3, since 3 is odd.
        TViewport v(3 - c.Kind);  // start from another kind so that every value must change
        v.Zoom = 7;
        v.TransX = v.PanY = 5;
        v.Visible = false;
        v.Reset(c.Kind);
        EXPECT_EQ(v.Name, QString::fromLatin1(c.Name));
        EXPECT_EQ(v.OmegaAxis, c.Axes[0]);
        EXPECT_EQ(v.PhiAxis, c.Axes[1]);
        EXPECT_EQ(v.KappaAxis, c.Axes[2]);
        EXPECT_EQ(v.Omega, c.Angles[0]);
        EXPECT_EQ(v.Phi, c.Angles[1]);
        EXPECT_EQ(v.Kappa, c.Angles[2]);
        EXPECT_EQ(v.Zoom, 1.0);
        EXPECT_EQ(v.TransX, 0.0);
        EXPECT_EQ(v.PanY, 0.0);
        EXPECT_TRUE(v.Visible);
        // Every kind resets the box to -1..1 in X and Y and to zero depth in Z.
        EXPECT_EQ(v.MinCorner.X, -1.0);
        EXPECT_EQ(v.MinCorner.Y, -1.0);
        EXPECT_EQ(v.MinCorner.Z, 0.0);
        EXPECT_EQ(v.MaxCorner.X, 1.0);
        EXPECT_EQ(v.MaxCorner.Y, 1.0);
        EXPECT_EQ(v.MaxCorner.Z, 0.0);
    }
}

TEST(ViewportReset, FreshViewShowsItsValuesInTheStatusLine)
{
    TViewport v(0);
    // Translations are shown rounded to whole units (-12.4 gives -12), the zoom with ten decimals.
    EXPECT_EQ(ViewportStatusText(v), QStringLiteral(" X=0  Y=0  Z=0  o=240  p=0  k=60  m=1.0000000000"));
    v.TransX = -12.4;
    v.Zoom = 2.5;
    EXPECT_EQ(ViewportStatusText(v), QStringLiteral(" X=-12  Y=0  Z=0  o=240  p=0  k=60  m=2.5000000000"));
}

TEST(ViewportReset, KindAboveThreeZeroesValuesButKeepsNameAndAxes)
{
    TViewport v(2);
    v.Omega = 33;
    v.TransZ = 4;
    v.PanX = 1;
    // A kind above 3 is stored and zeroes angles, translations and pans, while the name and axes
    // stay those of the previous kind 2.
    v.Reset(7);
    EXPECT_EQ(v.Kind, 7);
    EXPECT_EQ(v.Name, QStringLiteral("XZ"));
    EXPECT_EQ(v.OmegaAxis, -1.0);
    EXPECT_EQ(v.Omega, 0.0);
    EXPECT_EQ(v.TransZ, 0.0);
    EXPECT_EQ(v.PanX, 0.0);
}

TEST(ViewMatrices, OneObjectUnitCoversZoomPixelsAroundTheBoxCentre)
{
    struct Case {
        int Kind;
        double Point[3];
        double Expected[2];  // window x, y relative to the viewport centre, in object units
    };
    // XY looks down Z, XZ shows X right and Z up, YZ shows Z right and Y up (the reset rotations).
    const Case cases[] = {
        {1, {2, 1, 5}, {2, 1}},
        {2, {2, 7, 1}, {2, 1}},
        {3, {9, 2, 1}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        TViewport v(c.Kind);
        v.Left = 5;
        v.Bottom = 5;
        v.Width = 200;
        v.Height = 100;
        v.Zoom = 10;
        // The viewport centre is Left + Width / 2 = 105 and Bottom + Height / 2 = 55, and one
        // object unit spans Zoom = 10 pixels; the second call's flag makes SymbolScale 1 / Zoom
        // here, 0.1.
        const TViewMatrices m = ComputeViewMatrices(v, false);
        double wx = 0, wy = 0;
        ASSERT_TRUE(ProjectToWindow(m, v, c.Point[0], c.Point[1], c.Point[2], wx, wy));
        EXPECT_NEAR(wx, 105 + 10 * c.Expected[0], 1e-9);
        EXPECT_NEAR(wy, 55 + 10 * c.Expected[1], 1e-9);
        // ExtentX is the width of the reset box, from -1 to 1.
        EXPECT_EQ(v.ExtentX, 2.0);
        EXPECT_EQ(m.SymbolScale, 1.0);
        EXPECT_EQ(ComputeViewMatrices(v, true).SymbolScale, 0.1);
    }
}

// The translation is the point shown in the middle and the centre the scene turns about ("Center"
// puts it on the objects' centre): it keeps its place under any rotation; the pan shifts the picture.
TEST(ViewMatrices, PanShiftsAndTheSceneTurnsAboutTheTranslation)
{
    for (const double kappa : {0.0, 90.0, 37.0}) {
        SCOPED_TRACE(kappa);
        TViewport v(1);
        v.Width = v.Height = 100;
        v.Zoom = 4;
        // With zoom 4 the box's half width of 1 covers 50 pixels, so a pan of 0.5 moves the
        // picture 25 pixels right.
        v.PanX = 0.5;  // half of the box's half width: a quarter of the viewport
        v.TransX = 3;
        v.TransY = 2;
        v.Kappa += kappa;
        const TViewMatrices m = ComputeViewMatrices(v, false);
        double cx = 0, cy = 0, wx = 0, wy = 0;
        ASSERT_TRUE(ProjectToWindow(m, v, 3, 2, 0, cx, cy));
        EXPECT_NEAR(cx, 50 + 25, 1e-9);
        EXPECT_NEAR(cy, 50, 1e-9);
        // A point one unit from the translation lies Zoom = 4 pixels away at any kappa; at kappa 0
        // straight to the right, at 90 straight up or down.
        ASSERT_TRUE(ProjectToWindow(m, v, 4, 2, 0, wx, wy));
        EXPECT_NEAR(std::hypot(wx - cx, wy - cy), 4.0, 1e-9);
        if (kappa == 0.0)
            EXPECT_NEAR(wx - cx, 4.0, 1e-9);
        else if (kappa == 90.0)
            EXPECT_NEAR(std::fabs(wy - cy), 4.0, 1e-9);
    }
}

// A body away from the origin lies in the middle of the view when centred, with its fitted box as
// with the box of a fresh view.
TEST(ViewMatrices, CentredBodyFarFromTheOriginIsInTheMiddle)
{
    TViewport v(1);
    v.Width = 200;
    v.Height = 100;
    v.MinCorner.X = 1000;
    v.MaxCorner.X = 3000;
    v.MinCorner.Y = 500;
    v.MaxCorner.Y = 1500;
    // The box is 2000 by 1000 units, and at zoom 0.1 it spans exactly the 200 by 100 window, so
    // its minimum corner maps to the window's corner (0, 0).
    v.Zoom = 0.1;
    v.TransX = 2000;
    v.TransY = 1000;
    const TViewMatrices m = ComputeViewMatrices(v, false);
    double wx = 0, wy = 0;
    ASSERT_TRUE(ProjectToWindow(m, v, 2000, 1000, 0, wx, wy));
    EXPECT_NEAR(wx, 100, 1e-6);
    EXPECT_NEAR(wy, 50, 1e-6);
    ASSERT_TRUE(ProjectToWindow(m, v, 1000, 500, 0, wx, wy));
    EXPECT_NEAR(wx, 0, 1e-6);
    EXPECT_NEAR(wy, 0, 1e-6);

    // A fresh view keeps its -1..1 box and zoom 1, yet the translation point still lands in the
    // middle.
    TViewport fresh(1);
    fresh.Width = 200;
    fresh.Height = 100;
    fresh.TransX = 2000;
    fresh.TransY = 1000;
    const TViewMatrices f = ComputeViewMatrices(fresh, false);
    ASSERT_TRUE(ProjectToWindow(f, fresh, 2000, 1000, 0, wx, wy));
    EXPECT_NEAR(wx, 100, 1e-6);
    EXPECT_NEAR(wy, 50, 1e-6);
}

// In the rows below, for example, the first case raises phi by dx (0 to 5) and changes omega by dy
// (240 - 3 = 237); every handled move also brings the angles into 0..360, so YZ's reset phi of -90
// shows as 270.
TEST(ViewerMouse, MovesChangeTheViewByTheTable)
{
    struct Case {
        const char* What;
        int Kind;
        unsigned Shift;
        double Dx, Dy;
        bool Redraw;
        double Omega, Phi, Kappa, PanX, PanY, TransZ, Zoom;
    };
    // Start: kind defaults, zoom 2, box (-1,-1)-(1,1) (spans 2).
    const Case cases[] = {
        {"left rotates the 3D view", 0, ssLeft, 5, -3, true, 237, 5, 60, 0, 0, 0, 2},
        {"left in XY changes nothing", 1, ssLeft, 5, 3, true, 0, 0, 0, 0, 0, 0, 2},
        {"left in XZ changes nothing", 2, ssLeft, 5, 3, true, 90, 0, 0, 0, 0, 0, 2},
        {"shift pans", 1, ssShift | ssLeft, 10, 5, true, 0, 0, 0, 0.2, -0.1, 0, 2},
        {"shift alt moves in depth", 3, ssShift | ssAlt | ssLeft, 0, 6, true, 0, 270, 0, 0, 0, 3, 2},
        {"ctrl up zooms in", 2, ssCtrl | ssLeft, 0, -1, true, 90, 0, 0, 0, 0, 0, 2.2},
        {"ctrl down zooms out", 2, ssCtrl | ssLeft, 0, 1, true, 90, 0, 0, 0, 0, 0, 2 / 1.1},
        {"alt in 3D turns kappa", 0, ssAlt | ssLeft, 4, 0, true, 240, 0, 64, 0, 0, 0, 2},
        {"alt in XY turns kappa", 1, ssAlt | ssLeft, -4, 0, true, 0, 0, 356, 0, 0, 0, 2},
        {"alt in XZ turns phi", 2, ssAlt | ssLeft, 4, 0, true, 90, 4, 0, 0, 0, 0, 2},
        {"alt in YZ turns omega", 3, ssAlt | ssLeft, 4, 0, true, 4, 270, 0, 0, 0, 0, 2},
        {"wrap above 360", 0, ssLeft, 0, 130, true, 10, 0, 60, 0, 0, 0, 2},
        {"ctrl alt is no entry", 0, ssCtrl | ssAlt | ssLeft, 4, 4, true, 240, 0, 60, 0, 0, 0, 2},
        {"no button: nothing, no redraw", 0, 0, 4, 4, false, 240, 0, 60, 0, 0, 0, 2},
        {"right button: nothing", 0, ssRight, 4, 4, false, 240, 0, 60, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TViewport v(c.Kind);
        v.Zoom = 2;
        // The return value says whether the view must be redrawn.
        EXPECT_EQ(ApplyMouseMove(v, c.Shift, c.Dx, c.Dy), c.Redraw);
        EXPECT_NEAR(v.Omega, c.Omega, 1e-12);
        EXPECT_NEAR(v.Phi, c.Phi, 1e-12);
        EXPECT_NEAR(v.Kappa, c.Kappa, 1e-12);
        EXPECT_NEAR(v.PanX, c.PanX, 1e-12);
        EXPECT_NEAR(v.PanY, c.PanY, 1e-12);
        EXPECT_NEAR(v.TransZ, c.TransZ, 1e-12);
        EXPECT_NEAR(v.Zoom, c.Zoom, 1e-12);
    }
}

TEST(ViewerMouse, WheelZoomsOnlyWithCtrl)
{
    struct Case {
        unsigned Shift;
        int Delta;
        bool Changed;
        double Zoom;
    };
    // Ctrl alone with a non-zero delta zooms by 1.5, in for a negative delta and out for a
    // positive one; any other modifier, a held button or a zero delta leaves the zoom unchanged.
    const Case cases[] = {
        {ssCtrl, -120, true, 3.0}, {ssCtrl, 120, true, 2.0 / 1.5}, {0, -120, false, 2.0},
        {ssShift, -120, false, 2.0}, {ssCtrl | ssAlt, -120, false, 2.0}, {ssCtrl, 0, false, 2.0},
        {ssCtrl | ssLeft, -120, false, 2.0}, {ssCtrl | ssRight, 120, false, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Shift << " " << c.Delta);
        TViewport v(0);
        v.Zoom = 2;
        EXPECT_EQ(ApplyMouseWheel(v, c.Shift, c.Delta), c.Changed);
        EXPECT_DOUBLE_EQ(v.Zoom, c.Zoom);
    }
}

class ViewerProjectState : public ::testing::Test {
protected:
    // Program state is reset before and after each test, so ProjectImages and ProjectObjects start
    // empty and no test leaks its bodies or images.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

TEST_F(ViewerProjectState, FitWithRestartSpansExactlyABodyAtNegativeX)
{
    TBodyRecord body;
    body.MinPoint.X = -50;
    body.MinPoint.Y = 2;
    body.MinPoint.Z = -1;
    body.MaxPoint.X = -10;
    body.MaxPoint.Y = 12;
    body.MaxPoint.Z = 3;
    TViewport v(1);
    v.Width = 400;
    v.Height = 100;
    // A restart replaces the box with the body's extents, so the negative X range is kept exactly.
    FitExtentsTo(v, &body, true, false, 1.0);
    EXPECT_EQ(v.MinCorner.X, -50.0);
    EXPECT_EQ(v.MaxCorner.X, -10.0);
    EXPECT_EQ(v.MinCorner.Y, 2.0);
    EXPECT_EQ(v.MaxCorner.Y, 12.0);
    EXPECT_EQ(v.MinCorner.Z, -1.0);
    EXPECT_EQ(v.MaxCorner.Z, 3.0);
    EXPECT_DOUBLE_EQ(FitZoom(v), 10.0);  // min(400 / 40, 100 / 10)

    // Without restart the box only widens; cameras widen it by their scaled centres.
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Orientation.Exterior.X0 = -100;
    image->Orientation.Exterior.Y0 = 5;
    image->Orientation.Exterior.Z0 = 40;
    ProjectImages.Add(QStringLiteral("1"), std::move(image));
    // Without a restart the camera centre (-100, 5, 40) is scaled by 0.5 to (-50, 2.5, 20): X only
    // reaches the old minimum, Y lies inside 2..12, and Z widens the box to 20.
    FitExtentsTo(v, nullptr, false, true, 0.5);
    EXPECT_EQ(v.MinCorner.X, -50.0);
    EXPECT_EQ(v.MaxCorner.Z, 20.0);
    EXPECT_EQ(v.MinCorner.Y, 2.0);
}

TEST_F(ViewerProjectState, CenterTakesTheBoxOfTheActiveObjects)
{
    // Without an object with an extent the box stays; pan 0 and the translation at its middle.
    TViewport v(0);
    v.MinCorner.X = 2;
    v.MaxCorner.X = 6;
    v.MaxCorner.Z = 4;
    v.PanX = 1;
    v.TransY = 7;
    // With no objects CenterOnObjects returns false but still clears the pan and moves the
    // translation to the box's middle: (2 + 6) / 2 = 4 in X, 0 in Y for the reset -1..1, and 2 in
    // Z.
    EXPECT_FALSE(CenterOnObjects(v));
    auto empty = std::make_unique<TBodyRecord>();
    UpdateBodyExtents(*empty);
    ProjectObjects.AddBody(empty, QStringLiteral("Empty"), true);
    // A body with no points has no extent, so it changes nothing and the result stays false.
    EXPECT_FALSE(CenterOnObjects(v));
    EXPECT_EQ(v.MinCorner.X, 2.0);
    EXPECT_EQ(v.MaxCorner.X, 6.0);
    EXPECT_EQ(v.PanX, 0.0);
    EXPECT_EQ(v.TransX, 4.0);
    EXPECT_EQ(v.TransY, 0.0);
    EXPECT_EQ(v.TransZ, 2.0);
    auto a = std::make_unique<TBodyRecord>();
    a->MinPoint.X = 0;
    a->MaxPoint.X = 10;
    a->MaxPoint.Y = 4;
    auto b = std::make_unique<TBodyRecord>();
    b->MinPoint.X = -30;
    b->MaxPoint.Z = 8;
    b->BodyActive = false;
    ProjectObjects.AddBody(a, QStringLiteral("A"), true);
    const int bi = ProjectObjects.AddBody(b, QStringLiteral("B"), true);
    ProjectObjects.Object(bi)->BodyActive = false;
    v.PanX = 3;
    // Only the active body A counts, so B's X of -30 is ignored; A's box gives the middles 5, 2
    // and 0.
    ASSERT_TRUE(CenterOnObjects(v));
    EXPECT_EQ(v.PanX, 0.0);
    EXPECT_EQ(v.TransX, 5.0);
    EXPECT_EQ(v.TransY, 2.0);
    EXPECT_EQ(v.TransZ, 0.0);
}

TEST(CloudThinning, DrawsEveryStepAndNeverStalls)
{
    struct Case {
        int Count, Limit, Step, Drawn, Last;
    };
    const Case cases[] = {
        {1000, 0, 1, 1000, 999},   {1000, 100, 10, 100, 990}, {1005, 100, 10, 101, 1000},
        {1000, -100, 10, 100, 990}, {50, 100, 1, 50, 49},      {1, 5, 1, 1, 0},
        {0, 100, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " at " << c.Limit);
        // The step is Count / Limit rounded down, at least 1, with a negative limit taken by its
        // size: 1005 / 100 gives 10, drawing indices 0, 10, ..., 1000, 101 points; 0 means no
        // limit.
        EXPECT_EQ(ViewerCloudStep(c.Count, c.Limit), c.Step);
        TPointCloud cloud;
        cloud.CloudPoints.resize(static_cast<size_t>(c.Count));
        for (int i = 0; i < c.Count; ++i) {
            // X grows by one per index and Z falls by one, so the packed offsets from the first
            // point name the index drawn.
            cloud.CloudPoints[static_cast<size_t>(i)].X = 100 + i;
            cloud.CloudPoints[static_cast<size_t>(i)].Z = -i;
            // Colours are packed 0x00BBGGRR: red is i mod 256 and blue is 7, and the batch stores
            // them in red, green, blue order.
            cloud.CloudPoints[static_cast<size_t>(i)].Color = static_cast<TColor>(i % 256) | (7u << 16);
        }
        cloud.CloudCount = c.Count;
        TCloudBatch batch;
        PackCloudBatch(cloud, c.Limit, true, 0, batch);
        ASSERT_EQ(batch.Count(), c.Drawn);
        if (c.Drawn == 0)
            continue;
        // Positions relative to the first point: the X offset is the index drawn.
        if (c.Drawn > 1)
            EXPECT_EQ(batch.Vertices[3], static_cast<float>(c.Step));
        EXPECT_EQ(batch.Vertices[batch.Vertices.size() - 3], static_cast<float>(c.Last));
        EXPECT_EQ(batch.Vertices[batch.Vertices.size() - 1], static_cast<float>(-c.Last));
        EXPECT_EQ(batch.Colors[batch.Colors.size() - 3], c.Last % 256);
        EXPECT_EQ(batch.Colors[batch.Colors.size() - 1], 7);
    }
}

TEST(CloudThinning, StyleColourReplacesPointColours)
{
    std::unique_ptr<TPointCloud> cloud = MakeGridCloud(4, 3, 2, 3, 10, 20, 0);
    TCloudBatch batch;
    // Passing false with a style colour paints every point in that colour, 0x99, 0x66, 0x33 in
    // red, green, blue order.
    PackCloudBatch(*cloud, 0, false, 0x00336699, batch);
    ASSERT_EQ(batch.Count(), 12);
    // The batch origin is the first grid point, (10, 20).
    EXPECT_EQ(batch.OriginX, 10.0);
    EXPECT_EQ(batch.OriginY, 20.0);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(batch.Colors[static_cast<size_t>(3 * i)], 0x99);
        EXPECT_EQ(batch.Colors[static_cast<size_t>(3 * i + 1)], 0x66);
        EXPECT_EQ(batch.Colors[static_cast<size_t>(3 * i + 2)], 0x33);
    }
}

TEST(CameraSymbol, BoxFollowsTheSensorOnlyWhenAsked)
{
    LayoutParameters layout;
    layout.CameraSize = 100;
    InteriorOrientation interior;
    interior.FormatWidth = 36;
    interior.FormatHeight = 24;
    layout.UseCameraSize = 1;
    // Width 100, height 100 * 24 / 36 ≈ 66.7, and depth a quarter of the size, 25.
    std::array<double, 3> s = CameraBoxSizes(layout, interior);
    EXPECT_DOUBLE_EQ(s[0], 100.0);
    EXPECT_NEAR(s[1], 66.7, 0.05);
    EXPECT_DOUBLE_EQ(s[2], 25.0);
    layout.UseCameraSize = 0;
    s = CameraBoxSizes(layout, interior);
    EXPECT_DOUBLE_EQ(s[1], 100.0);
    layout.UseCameraSize = 1;
    interior.FormatWidth = 0;  // no format: the square box instead of a division by zero
    EXPECT_DOUBLE_EQ(CameraBoxSizes(layout, interior)[1], 100.0);
}

TEST(ColorScale, IntervalsFollowTheLabelWidths)
{
    struct Case {
        int BoxWidth;
        int Intervals;
        int LastTick;   // at (BoxWidth - 1) * (n - 1) / n
        int Threshold;  // at (BoxWidth - 1) / 2
    };
    // A label is 10 pixels wide; halves go to the even neighbour.
    const Case cases[] = {{50, 2, 24, 24},      {109, 2, 54, 54},     {110, 10, 98, 54},  {209, 10, 187, 104},
                          {210, 20, 199, 104}, {309, 20, 293, 154}, {310, 30, 299, 154}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BoxWidth);
        // The range 0..2 with limit 1 puts the threshold at the middle; the label width is 10, so
        // widths 50 to 109 get 2 intervals, 110 to 209 get 10, 210 to 309 get 20, and 310 gets 30.
        const TColorScaleLayout layout = ColorScaleLabels(0.0, 2.0, 1.0, c.BoxWidth, 10);
        EXPECT_EQ(layout.Intervals, c.Intervals);
        ASSERT_EQ(layout.Values.size(), static_cast<size_t>(c.Intervals - 1));
        EXPECT_DOUBLE_EQ(layout.Values.front(), 2.0 / c.Intervals);
        EXPECT_EQ(layout.Positions.back(), c.LastTick);
        EXPECT_EQ(layout.ThresholdX, c.Threshold);
    }
}

// Ticks and the threshold line at an exact half pixel take the even neighbour, so labels at k.5 with k
// even do not stand one pixel right.
TEST(ColorScale, HalfPixelPositionsGoToTheEvenNeighbour)
{
    const TColorScaleLayout two = ColorScaleLabels(0.0, 2.0, 1.0, 102, 60);  // 101 / 2 = 50.5
    ASSERT_EQ(two.Intervals, 2);
    EXPECT_EQ(two.Positions, std::vector<int>{50});
    EXPECT_EQ(two.ThresholdX, 50);
    // The 805 pixels are divided by 10, so the ticks fall at 80.5, 241.5, 402.5, 563.5 and 724.5,
    // which round to the even pixel; the threshold 5 of 0..10 falls at 402.5 and becomes 402.
    const TColorScaleLayout ten = ColorScaleLabels(0.0, 10.0, 5.0, 806, 60);  // k * 80.5
    ASSERT_EQ(ten.Intervals, 10);
    EXPECT_EQ(ten.Positions, (std::vector<int>{80, 161, 242, 322, 402, 483, 564, 644, 724}));
    EXPECT_EQ(ten.ThresholdX, 402);
}

TEST(ColorScale, EmptyRangeShowsOnlyTheThresholdLine)
{
    for (const double max : {1.0, 0.5}) {
        const TColorScaleLayout layout = ColorScaleLabels(1.0, max, 3.0, 200, 10);
        if (max == 1.0)
            EXPECT_EQ(layout.ThresholdX, 0);  // at a defined column, not one of a division by zero
        else
            EXPECT_EQ(layout.ThresholdX, std::lround((3.0 - 1.0) / (0.5 - 1.0) * 199));  // where the limit falls
        EXPECT_EQ(layout.Intervals, 0);
        EXPECT_TRUE(layout.Values.empty());
        EXPECT_TRUE(layout.Positions.empty());
    }
    // A limit equal to the maximum falls on the last column, 199.
    const TColorScaleLayout layout = ColorScaleLabels(0.5, 1.0, 1.0, 200, 10);
    EXPECT_EQ(layout.ThresholdX, 199);
}

TEST(ColorScale, StripSpansThePaletteAndThresholdIsTruncated)
{
    // Columns map linearly onto palette indices 0..255: 50 * 255 / 99 = 128.79, truncated to 128.
    EXPECT_EQ(ColorStripIndex(0, 100), 0);
    EXPECT_EQ(ColorStripIndex(99, 100), 255);
    EXPECT_EQ(ColorStripIndex(50, 100), 128);  // 128.79 truncated
    // The limit at the middle of 0..2 gives 255 * 0.5 = 127.5, truncated to 127; an empty range
    // gives 0.
    EXPECT_EQ(ColorStripThreshold(0.0, 2.0, 1.0), 127);
    EXPECT_EQ(ColorStripThreshold(1.0, 1.0, 1.0), 0);
}

// The symbols take their colours in the order of the colour scale beside them: the smallest error
// gets the scale's left end, the largest its right end.
TEST(AccuracySymbol, ColourMatchesTheColourScaleAtBothEnds)
{
    LayoutParameters layout;
    layout.ColorLeft = 0x0000FF;
    layout.ColorRight = 0xFF0000;
    layout.ObjectMinError = 0;
    layout.ObjectMaxError = 10;
    layout.ObjectResidualLimit = 5;
    struct Case {
        int kind;
        TColor smallest, largest;
    };
    const Case cases[] = {
        {cmTwoColours, 0x0000FF, 0xFF0000},
        {cmColorInterpolation, 0x0000FF, 0xFF0000},
        {cmColor, 0x0000FF, 0x0000FF},
    };
    constexpr int stripWidth = 200;
    // The threshold is computed once for the layout's 0..10 range with limit 5, and the same value
    // is used for every colour map.
    const int threshold = ColorStripThreshold(layout.ObjectMinError, layout.ObjectMaxError, layout.ObjectResidualLimit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        layout.ColorMap = c.kind;
        ObjectPointRecord low, high;
        high.SX = 6;
        // The error is the planar length of SX and SY, sqrt(36 + 64) = 10; the low point's zero
        // errors are the scale's minimum.
        high.SY = 8;  // 10, the largest error of the scale
        EXPECT_EQ(AccuracyColor(low, layout), c.smallest);
        EXPECT_EQ(AccuracyColor(high, layout), c.largest);
        // The strip's first and last columns give the colours at both ends of the scale; the
        // symbols' colours must equal them.
        const TColor left = GetPaletteColor(ColorStripIndex(0, stripWidth), c.kind, threshold, layout.ColorLeft,
                                            layout.ColorRight);
        const TColor right = GetPaletteColor(ColorStripIndex(stripWidth - 1, stripWidth), c.kind, threshold,
                                             layout.ColorLeft, layout.ColorRight);
        EXPECT_EQ(AccuracyColor(low, layout), left);
        EXPECT_EQ(AccuracyColor(high, layout), right);
    }
}

TEST(ParametersDialogRules, AnglesEditableByViewKind)
{
    const std::array<bool, 3> expected[] = {{true, true, true}, {false, false, true}, {false, false, false},
                                            {false, false, false}};
    // Kind 0 (3D) may edit all three angles, kind 1 (XY) only kappa, and kinds 2 and 3 none.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(EditableAngles(kind), expected[kind]) << kind;
}

}  // namespace

TEST(ViewportFit, CentredExtentsStayInsideTheWindow)
{
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        TViewport v(kind);
        v.Width = 570;
        v.Height = 180;
        v.MinCorner.X = 2000, v.MinCorner.Y = -300, v.MinCorner.Z = 0;
        v.MaxCorner.X = 3000, v.MaxCorner.Y = 200, v.MaxCorner.Z = 100;
        v.PanX = 40;
        // Centring clears the pan and sets the translation to the box centre, (2500, -50); with a
        // factor of 0.7 all eight box corners must then project inside the window for each of the
        // four kinds.
        CentreOnExtents(v, 0.7);
        EXPECT_EQ(v.PanX, 0.0);
        EXPECT_DOUBLE_EQ(v.TransX, 2500.0);
        EXPECT_DOUBLE_EQ(v.TransY, -50.0);
        TViewport drawn = v;
        const TViewMatrices m = ComputeViewMatrices(drawn, false);
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of the index choose the minimum or maximum in X, Y and Z, giving the box's
            // eight corners.
            const double x = corner & 1 ? v.MaxCorner.X : v.MinCorner.X;
            const double y = corner & 2 ? v.MaxCorner.Y : v.MinCorner.Y;
            const double z = corner & 4 ? v.MaxCorner.Z : v.MinCorner.Z;
            double wx = -1, wy = -1;
            ASSERT_TRUE(ProjectToWindow(m, drawn, x, y, z, wx, wy)) << corner;
            EXPECT_TRUE(wx >= 0 && wx <= v.Width && wy >= 0 && wy <= v.Height) << corner << ": " << wx << ", " << wy;
        }
    }
    // A single point has no extent: it is centred, the zoom stays.
    TViewport point(0);
    point.Width = point.Height = 100;
    point.Zoom = 2.5;
    point.MinCorner.X = point.MaxCorner.X = 7;
    point.MinCorner.Y = point.MaxCorner.Y = point.MinCorner.Z = point.MaxCorner.Z = 0;
    CentreOnExtents(point, 0.7);
    EXPECT_DOUBLE_EQ(point.TransX, 7.0);
    EXPECT_DOUBLE_EQ(point.Zoom, 2.5);
}
