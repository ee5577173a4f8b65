// The stereo window's model on a synthetic aerial pair (vertical images 900 m apart, 1750 m above
// ground of 180..320 m): small views, parallax, mark steps and moves, view positions, clicks,
// navigation and saving.

#include <gtest/gtest.h>

#include "Bodies.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoWindowModel.h"
#include "SyntheticCameras.h"

#include <cmath>
#include <memory>

namespace {

// Two images of the aerial strip and the ground points both of them see.
struct StereoModelPair {
    // The state below keeps raw pointers to these two images, so the pair must outlive any use of
    // its state.
    std::unique_ptr<TImageRecord> left = std::make_unique<TImageRecord>();
    std::unique_ptr<TImageRecord> right = std::make_unique<TImageRecord>();
    TCoordinateListXYZ points;
    TStereoState state;

    StereoModelPair()
    {
        // Reset comes first because the projections below read the program's global state.
        ResetProgramState();
        left->ImageNumber = 1;
        right->ImageNumber = 2;
        left->Orientation = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 0);
        right->Orientation = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 1);
        // Only points that project inside both images are kept; the state needs both images set
        // before ProjectMarkInside can run.
        for (const ObjectPointRecord& p : SyntheticObjectPoints(SyntheticCameraKind::Aerial)) {
            state.Left = left.get();
            state.Right = right.get();
            QPointF l, r;
            if (ProjectMarkInside(state, p, l, r))
                AddPointXYZ(points, p);
        }
        // The 15333-pixel square picture is what the scroll limits in the centring test are
        // checked against.
        state.View = QSize(800, 600);
        state.Picture = QSize(15333, 15333);
    }
    // Returns a copy; the index is not checked against Count here.
    ObjectPointRecord point(int index) const { return points.Points[size_t(index)]; }
};

}  // namespace

TEST(StereoSmallViews, PicturesAboveTenMillionPixelsAreShownAsCopies)
{
    EXPECT_TRUE(StereoViewShowsAsIs(3162, 3162));    // 9,998,244
    EXPECT_TRUE(StereoViewShowsAsIs(4000, 2500));    // exactly 10,000,000
    EXPECT_FALSE(StereoViewShowsAsIs(4000, 3000));   // 12,000,000
    // 100000 x 100000 is 1e10, beyond a 32-bit int, so the product must not wrap into a small
    // value that passes.
    EXPECT_FALSE(StereoViewShowsAsIs(100000, 100000));  // no overflow
}

TEST(StereoParallax, ExpectedParallaxFromBaseDistanceAndPixelSize)
{
    ImageParameterSet left, right;
    left.Interior.Ck = right.Interior.Ck = -100.0;
    left.Interior.Px = 0.01;
    left.Exterior.Z0 = right.Exterior.Z0 = 1000.0;
    right.Exterior.X0 = 100.0;
    // Both points lie at Z 0, so their centroid (50, 0, 0) lies 1000 below the base's midpoint
    // (50, 0, 1000).
    TCoordinateListXYZ ground;
    for (double x : {0.0, 100.0}) {
        ObjectPointRecord p;
        p.X = x;
        AddPointXYZ(ground, p);
    }
    // 100 base x 100 mm / 1000 distance / 0.01 mm.
    EXPECT_NEAR(ComputeExpectedParallax(left, right, &ground), 1000.0, 1e-9);
    // Without points the distance is taken from the origin.
    EXPECT_NEAR(ComputeExpectedParallax(left, right, nullptr), 100.0 * 100.0 / std::hypot(50.0, 1000.0) / 0.01, 1e-9);
    // A midpoint on the centroid counts as 1000 away.
    left.Exterior.Z0 = right.Exterior.Z0 = 0.0;
    EXPECT_NEAR(ComputeExpectedParallax(left, right, &ground), 1000.0, 1e-9);
}

TEST(StereoParallax, SpinsAddToHalfTheExpectedParallax)
{
    struct Case {
        double expected;
        int px, py;
        TStereoParallax want;
    };
    const Case cases[] = {
        {1000.0, 0, 0, {500, 0, -500, 0}},
        {1000.0, 5, 0, {505, 0, -505, 0}},
        {1001.0, 0, 3, {500, 3, -500, -3}},  // 500.5 goes to the even 500
        {1003.0, -2, -1, {500, -1, -500, 1}},  // 501.5 to 502, then -2
        {0.0, 0, 0, {0, 0, 0, 0}},
    };
    // Half the expected parallax is rounded half to even, the spin is added, and the right side is
    // the negation of the left: 1003 gives 501.5, then 502, then 502 - 2 = 500 for the left and
    // -500 for the right.
    for (const Case& c : cases) {
        const TStereoParallax p = StereoParallaxFromSpins(c.expected, c.px, c.py);
        EXPECT_EQ(p.LeftX, c.want.LeftX) << c.expected << " " << c.px;
        EXPECT_EQ(p.LeftY, c.want.LeftY) << c.expected << " " << c.py;
        EXPECT_EQ(p.RightX, c.want.RightX) << c.expected << " " << c.px;
        EXPECT_EQ(p.RightY, c.want.RightY) << c.expected << " " << c.py;
    }
}

TEST(StereoMarkStep, GroundPixelSizeOfTheLeftImage)
{
    StereoModelPair pair;
    // Two points of one height: the step is the ground size of a pixel, (Z0 - Z) px / c.
    TCoordinateListXYZ two;
    // Same height, 100 apart in X, so the two points differ in position but not in distance below
    // the camera.
    ObjectPointRecord a = pair.point(0), b = pair.point(0);
    b.X += 100.0;
    AddPointXYZ(two, a);
    AddPointXYZ(two, b);
    double scale = 0.0;
    const double step = ComputeMarkStep(pair.left.get(), &two, scale);
    const double height = pair.left->Orientation.Exterior.Z0 - a.Z;
    EXPECT_NEAR(step, height * 0.015 / 153.12, 0.01 * step);
    EXPECT_NEAR(scale, height / 153.12, 0.01 * scale);

    // A single point, like a missing image, gives step and scale 1.
    TCoordinateListXYZ one;
    AddPointXYZ(one, a);
    scale = 0.0;
    EXPECT_EQ(ComputeMarkStep(pair.left.get(), &one, scale), 1.0);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(ComputeMarkStep(nullptr, &two, scale), 1.0);
}

TEST(StereoMarkStep, ModifiersAndLeadingDigit)
{
    struct Case {
        double step;
        Qt::KeyboardModifiers modifiers;
        double resolution;
        double want;
    };
    // Ctrl multiplies by 100, Shift by 10 and Alt divides by 10, all times the wheel resolution; a
    // result of 1 or more is cut to its leading digit (34.7 to 30, 3.47 to 3), while one below 1
    // is kept.
    const Case cases[] = {
        {0.347, Qt::NoModifier, 1.0, 0.347},  // below 1: kept
        {0.347, Qt::ControlModifier, 1.0, 30.0},  // 34.7 cut to 30
        {0.347, Qt::ShiftModifier, 1.0, 3.0},
        {0.347, Qt::AltModifier, 1.0, 0.0347},
        {0.347, Qt::ShiftModifier | Qt::ControlModifier, 1.0, 30.0},  // Ctrl wins
        {0.347, Qt::ShiftModifier | Qt::AltModifier, 1.0, 0.0347},    // Alt wins over Shift
        {0.347, Qt::ControlModifier, 0.1, 3.0},  // times the wheel resolution
        {3.47, Qt::NoModifier, 1.0, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StereoStepSize(c.step, c.modifiers, c.resolution), c.want, 1e-12)
            << c.step << " " << int(c.modifiers) << " " << c.resolution;
}

TEST(StereoMarkMoves, WheelAndDragMoveTheAxesOfTheAxisButton)
{
    struct Case {
        const char* name;
        StereoAxis axis;
        bool wheel;
        int a, b;  // wheel delta, or dx and dy
        double x, y, z;
        bool moved;
    };
    // Only the sign of a delta counts: 120 and 1 both move by +2. A wheel moves the button's own
    // axis; a drag moves the next axis by the sign of dx and the one after it by minus the sign of
    // dy, so Z drags X and Y, X drags Y and Z, Y drags Z and X.
    const Case cases[] = {
        {"wheel Z up", StereoAxis::Z, true, 120, 0, 0, 0, 2, true},
        {"wheel X down", StereoAxis::X, true, -120, 0, -2, 0, 0, true},
        {"wheel Y", StereoAxis::Y, true, 1, 0, 0, 2, 0, true},
        {"wheel without axis", StereoAxis::None, true, 120, 0, 0, 0, 0, false},
        {"drag with Z: X and Y", StereoAxis::Z, false, 5, 3, 2, -2, 0, true},
        {"drag with X: Y and Z", StereoAxis::X, false, -1, -7, 0, -2, 2, true},
        {"drag with Y: Z and X", StereoAxis::Y, false, 1, 0, 0, 0, 2, true},
        {"drag without axis", StereoAxis::None, false, 1, 1, 0, 0, 0, false},
        {"no drag", StereoAxis::Z, false, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh point is expected at the origin, so each expected coordinate is exactly the
        // move.
        ObjectPointRecord p;
        const bool moved = c.wheel ? WheelMoveMark(p, c.axis, c.a, 2.0) : DragMoveMark(p, c.axis, c.a, c.b, 2.0);
        EXPECT_EQ(moved, c.moved) << c.name;
        EXPECT_DOUBLE_EQ(p.X, c.x) << c.name;
        EXPECT_DOUBLE_EQ(p.Y, c.y) << c.name;
        EXPECT_DOUBLE_EQ(p.Z, c.z) << c.name;
    }
}

TEST(StereoPositions, ReadOutAtTheMarkShowsItsExactPixelsInBothImages)
{
    StereoModelPair pair;
    // The read-out is checked both with and without the pixel centre shift.
    for (int shift : {0, 1}) {
        LayoutSettings.PixelCenterShift = std::uint8_t(shift);
        TStereoState& s = pair.state;
        s.Parallax = StereoParallaxFromSpins(ComputeExpectedParallax(pair.left->Orientation, pair.right->Orientation,
                                                                     &pair.points), 4, -3);
        // 0.5 x 2 = 1, so a view pixel and an image pixel are the same size.
        s.Reduction = 0.5;
        s.Zoom = 2.0;
        s.Scroll = QPoint(-1000, -1200);
        const ObjectPointRecord mark = pair.point(pair.points.Count / 2);
        QPointF l, r;
        bool lOk = false, rOk = false;
        // ProjectMark also reports for each side whether the mark falls inside that image; both
        // must.
        ASSERT_TRUE(ProjectMark(s, mark, l, r, lOk, rOk) && lOk && rOk);
        const QPointF atLeft = StereoPixelToView(s, l, false);
        const QPointF atRight = StereoPixelToView(s, r, true);
        // The two marks lie apart by the parallax left over after the offsets.
        EXPECT_NEAR(atLeft.x() - atRight.x(), ((l.x() - s.Parallax.LeftX) - (r.x() - s.Parallax.RightX)), 1e-9);
        const QString text = StereoPointerText(s, atLeft.toPoint());
        // Reduction x zoom = 1: a whole view pixel is a whole image pixel.
        const QPointF back = StereoViewToPixel(s, atLeft.toPoint(), false);
        // Rounding the view point moves it at most half a view pixel, which here is half an image
        // pixel; 0.51 leaves room for floating-point error.
        EXPECT_LT(std::abs(back.x() - l.x()), 0.51);
        EXPECT_LT(std::abs(back.y() - l.y()), 0.51);
        // The text starts with two spaces and the left pixel read back at two decimals.
        EXPECT_TRUE(text.startsWith(QStringLiteral("  u1=") + QString::number(back.x(), 'f', 2) +
                                    QStringLiteral("  v1=") + QString::number(back.y(), 'f', 2)))
            << text.toStdString();
        // The unrounded view point maps back exactly, so the right image is checked to 1e-9.
        const QPointF exactRight = StereoViewToPixel(s, atRight, true);
        EXPECT_NEAR(exactRight.x(), r.x(), 1e-9);
        EXPECT_NEAR(exactRight.y(), r.y(), 1e-9);
        // A point on the right mark gives the right image's u2.
        EXPECT_TRUE(StereoPointerText(s, atRight.toPoint()).contains(QStringLiteral("  u2=")));
    }
}

TEST(StereoPositions, ZoomKeepsTheCentreAndStopsAtItsLimits)
{
    TStereoState s;
    s.Picture = QSize(3000, 2000);
    s.View = QSize(800, 600);
    s.Scroll = QPoint(-1000, -500);
    const QPointF centre(400, 300);
    // The picture point under the view centre, which the zoom must keep in place.
    const QPointF before = (centre - QPointF(s.Scroll)) / s.Zoom;
    ASSERT_TRUE(SetStereoZoom(s, 2.0));
    const QPointF after = (centre - QPointF(s.Scroll)) / s.Zoom;
    // The scroll is whole pixels, so the kept point may move by up to half a pixel.
    EXPECT_NEAR(after.x(), before.x(), 0.5);
    EXPECT_NEAR(after.y(), before.y(), 0.5);
    // The first value is the picture's reduction and the second the zoom.
    EXPECT_EQ(StereoZoomText(0.5, s.Zoom), QStringLiteral("Image=50%    Zoom=200%"));
    // Doubling stops at 4, halving at 0.1: 4 x 2 and 0.0625 are refused.
    ASSERT_TRUE(SetStereoZoom(s, 4.0));
    EXPECT_FALSE(SetStereoZoom(s, 8.0));
    EXPECT_DOUBLE_EQ(s.Zoom, 4.0);
    ASSERT_TRUE(SetStereoZoom(s, 0.125));
    EXPECT_FALSE(SetStereoZoom(s, 0.0625));
    EXPECT_DOUBLE_EQ(s.Zoom, 0.125);
    // A picture smaller than the view stays at the origin.
    EXPECT_EQ(s.Scroll, QPoint(0, 0));
}

TEST(StereoPositions, CentringPutsTheMiddleOfBothMarksInTheViewCentre)
{
    StereoModelPair pair;
    TStereoState& s = pair.state;
    // 800 is split into offsets 400 and -400, so the two marks are drawn apart and the view is
    // centred on their middle.
    s.Parallax = StereoParallaxFromSpins(800.0, 0, 0);
    const ObjectPointRecord mark = pair.point(pair.points.Count / 2);
    ASSERT_TRUE(CentreOnPoint(s, mark));
    QPointF l, r;
    bool lOk = false, rOk = false;
    ASSERT_TRUE(ProjectMark(s, mark, l, r, lOk, rOk));
    const QPointF middle = (StereoPixelToView(s, l, false) + StereoPixelToView(s, r, true)) / 2.0;
    // One pixel of slack, since the scroll is whole pixels.
    EXPECT_NEAR(middle.x(), 400.0, 1.0);
    EXPECT_NEAR(middle.y(), 300.0, 1.0);
    // Near the picture's corner the scroll stops at the origin.
    ScrollAnaglyphTo(s, 10.0, 10.0);
    EXPECT_EQ(s.Scroll, QPoint(0, 0));
    ScrollAnaglyphTo(s, 1e6, 1e6);
    // The far end stops where the picture's right and bottom edges meet the view's: 800 - 15333
    // and 600 - 15333.
    EXPECT_EQ(s.Scroll, QPoint(800 - 15333, 600 - 15333));
}

TEST(StereoClicks, MeasuringSetsTheMarkOnTheRayAndOtherwisePicksTheNearestPoint)
{
    StereoModelPair pair;
    TStereoState& s = pair.state;
    s.Parallax = StereoParallaxFromSpins(800.0, 2, 1);
    s.Zoom = 0.5;
    s.Scroll = QPoint(-2000, -1500);
    double scale = 1.0;
    // The scale from the pair's ground points is what the click uses for the distance along the
    // ray.
    ComputeMarkStep(pair.left.get(), &pair.points, scale);
    s.ScaleNumber = scale;
    const int target = pair.points.Count / 3;
    QPointF l, r;
    bool lOk = false, rOk = false;
    ASSERT_TRUE(ProjectMark(s, pair.point(target), l, r, lOk, rOk));
    // A fraction of a pixel off the left mark, so the click is not exactly on a projected point.
    const QPointF click = StereoPixelToView(s, l, false) + QPointF(0.2, -0.2);

    ObjectPointRecord mark;
    mark.PointNumber = 77;
    // true selects measuring: the mark moves onto the clicked ray and keeps its own point number.
    ASSERT_TRUE(StereoClickMark(s, click, true, &pair.points, mark));
    EXPECT_EQ(mark.PointNumber, 77);
    // On the ray: it projects back onto the clicked pixel (up to what the distortion correction's
    // passes leave), at about the ground's distance.
    QPointF back, unused;
    ASSERT_TRUE(ProjectMark(s, mark, back, unused, lOk, rOk) && lOk);
    EXPECT_NEAR(back.x(), StereoViewToPixel(s, click, false).x(), 1e-4);
    EXPECT_NEAR(back.y(), StereoViewToPixel(s, click, false).y(), 1e-4);
    // Loose bound: the aerial ground lies between 180 and 320 m.
    EXPECT_NEAR(mark.Z, pair.point(target).Z, 200.0);

    ObjectPointRecord picked;
    // Without measuring, the point nearest the click is copied into picked, number included.
    ASSERT_TRUE(StereoClickMark(s, click, false, &pair.points, picked));
    EXPECT_EQ(picked.PointNumber, pair.point(target).PointNumber);

    TCoordinateListXYZ empty;
    ObjectPointRecord kept = mark;
    // With no points to pick, the call fails and the mark is left as it was.
    EXPECT_FALSE(StereoClickMark(s, click, false, &empty, kept));
    EXPECT_DOUBLE_EQ(kept.X, mark.X);
}

TEST(StereoPoints, NavigationStoresTheSelection)
{
    TCoordinateListXYZ list;
    for (int n : {11, 12, 13}) {
        ObjectPointRecord p;
        p.PointNumber = n;
        AddPointXYZ(list, p);
    }
    struct Step {
        StereoNavigation where;
        int want;
    };
    // No point selected yet: Previous then goes to the first.
    list.Selected = -1;
    // Next stops at the last point and Previous at the first, neither wraps.
    const Step steps[] = {{StereoNavigation::Previous, 0}, {StereoNavigation::Next, 1}, {StereoNavigation::Next, 2},
                          {StereoNavigation::Next, 2},     {StereoNavigation::First, 0}, {StereoNavigation::Previous, 0},
                          {StereoNavigation::Last, 2},     {StereoNavigation::Previous, 1}};
    for (const Step& step : steps) {
        EXPECT_EQ(NavigatePoint(list, step.where), step.want);
        EXPECT_EQ(list.Selected, step.want);
    }
    TCoordinateListXYZ empty;
    // An empty list has nothing to select and gives -1.
    EXPECT_EQ(NavigatePoint(empty, StereoNavigation::First), -1);
}

TEST(StereoPoints, SavingAsksBeforeOverwritingAndReplacesOrAppends)
{
    // Two spaces before the number, then a carriage return; the overwrite question is added after
    // it only when the point already exists.
    EXPECT_EQ(SavePointQuestion(900, false), QStringLiteral("Save point  900 ?\r"));
    EXPECT_EQ(SavePointQuestion(106, true), QStringLiteral("Save point  106 ?\rOverwrite existing point?"));
    EXPECT_EQ(DeletePointQuestion(5), QStringLiteral("Delete point  5 ?"));

    TBodyRecord body;
    ObjectPointRecord mark;
    SetObjectPoint(1, mark, 1.0, 2.0, 3.0);
    // A body without a point list gets one before the point is added.
    SaveMarkPoint(body, mark, 900, 4);  // the body gets a list
    ASSERT_TRUE(body.Points);
    ASSERT_EQ(body.Points->Count, 1);
    EXPECT_EQ(body.Points->Points[0].PointNumber, 900);
    EXPECT_EQ(body.Points->Points[0].PointCode, 4);
    SetObjectPoint(1, mark, 5.0, 6.0, 7.0);
    SaveMarkPoint(body, mark, 901, 0);
    // Saving number 900 again replaces its coordinates, so the count stays 2.
    SaveMarkPoint(body, mark, 900, 0);  // replaced in place
    ASSERT_EQ(body.Points->Count, 2);
    ObjectPointRecord saved;
    // FindPointXYZ returns 0 when the number is found.
    ASSERT_EQ(FindPointXYZ(*body.Points, 900, saved), 0);
    EXPECT_DOUBLE_EQ(saved.Z, 7.0);
    EXPECT_DOUBLE_EQ(body.Points->MaxZ, 7.0);
}
