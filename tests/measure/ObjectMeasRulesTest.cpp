// Object point measurement without widgets: the rays of the current point, the computing methods,
// the store rule, the output body, polygons, and the floating-mark buttons and timeout.
#include "BodyFixtures.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "ObjectPointCompute.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace {

// Each test starts from a reset program state and a fresh project. It has two close-range images,
// and the truth point is number 0 at (1.2, 0.9, 0.3). The rays in the tests are projections of
// this point, so an exact intersection must return it.
class ObjectMeasRules : public ::testing::Test {
protected:
    // The project is created before the image pair is added, and the truth is set last. Ray()
    // needs both the images and the truth.
    void SetUp() override
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        AddCloseRangePair(images);
        SetObjectPoint(0, truth, 1.2, 0.9, 0.3);
    }
    // The state is reset again here, so projects, bodies and settings changed by a test do not
    // reach the next test.
    void TearDown() override { ResetProgramState(); }

    // The ideal image point of the truth in image k (as the image window hands it on, free of distortion).
    ImagePointRecord Ray(int k, double shiftX = 0.0) const
    {
        // ObjectToImage fills q from the truth and image k's orientation. EXPECT_TRUE is used
        // rather than ASSERT because the helper returns a value. shiftX moves only x'; the tests
        // use it in mm (0.05 later) to make a ray miss.
        ImagePointRecord q;
        EXPECT_TRUE(ObjectToImage(truth, images[k]->Orientation, q));
        q.X += shiftX;
        return q;
    }
    // For each image, the row is added first and then its ray, under image number k + 1, so index
    // 0 is image 1. With both rays exact, an intersection should give the truth to within 1e-6.
    void MeasureBoth(TObjectMeasSession& s) const
    {
        for (int k = 0; k < 2; ++k) {
            s.AddRow(k + 1, Ray(k).X, Ray(k).Y);
            s.AddRay(Ray(k), k + 1);
        }
    }

    // AddCloseRangePair fills both entries. The orientations of these images are the ones Ray()
    // projects through.
    TImageRecord* images[2] = {};
    ObjectPointRecord truth;
};

// Image 1 is measured first with a ray shifted by 0.5, then image 2, then image 1 again. The
// expected rows are then [image 2, image 1 with X 2.0], and image 1 keeps only its second,
// unshifted ray.
TEST_F(ObjectMeasRules, MeasuringAnImageAgainReplacesItsRayAndMovesItsRowLast)
{
    TObjectMeasSession s;
    s.AddRow(1, 0.5, 0.5);
    s.AddRay(Ray(0, 0.5), 1);
    s.AddRow(2, 1.0, 1.0);
    s.AddRay(Ray(1), 2);
    s.AddRow(1, 2.0, 3.0);
    s.AddRay(Ray(0), 1);

    ASSERT_EQ(s.Rows.size(), 2u);
    EXPECT_EQ(s.Rows[0].ImageNumber, 2);
    EXPECT_EQ(s.Rows[1].ImageNumber, 1);
    EXPECT_DOUBLE_EQ(s.Rows[1].X, 2.0);
    ASSERT_EQ(s.ImageRays.Count, 2);
    ImagePointRecord ray;
    ASSERT_GE(FindPointXY(s.ImageRays, 1, ray), 0);
    EXPECT_DOUBLE_EQ(ray.X, Ray(0).X);  // the second measurement, not the shifted first

    // Deleting the row of image 1 also removes that image's ray, which leaves a count of 1.
    s.DeleteRows({1});
    EXPECT_EQ(s.ImageRays.Count, 1);
    EXPECT_LT(FindPointXY(s.ImageRays, 1, ray), 0);
}

// Method 0 intersects the rays. With only one ray, Status is nonzero but ReportError stays false.
TEST_F(ObjectMeasRules, IntersectionNeedsTwoRaysAndFindsThePoint)
{
    TObjectMeasSession s;
    s.AddRay(Ray(0), 1);
    TObjectMeasInput in;
    in.Method = 0;
    in.Image = images[0];
    TObjectMeasResult one = ComputeObjectPoint(s, in);
    EXPECT_NE(one.Status, 0);
    EXPECT_FALSE(one.ReportError);  // one ray: silently nothing

    s.AddRay(Ray(1), 2);
    TObjectMeasResult two = ComputeObjectPoint(s, in);
    ASSERT_EQ(two.Status, 0);
    EXPECT_NEAR(two.Point.X, truth.X, 1e-6);
    EXPECT_NEAR(two.Point.Y, truth.Y, 1e-6);
    EXPECT_NEAR(two.Point.Z, truth.Z, 1e-6);
    EXPECT_FALSE(two.ErrorExceeded);

    // A ray off by 0.05 mm: still a point, with py' (a ratio) above a permitted error of 0.001.
    s.AddRay(Ray(1, 0.05), 2);
    // The permitted error is set only at this point. The replacing ray for image 2 is shifted 0.05
    // mm, so the rays are skew. A point is still returned, with ErrorExceeded set because
    // IntersectionError is above 0.001.
    in.PermittedError = 0.001;
    TObjectMeasResult off = ComputeObjectPoint(s, in);
    EXPECT_EQ(off.Status, 0);
    EXPECT_GT(off.IntersectionError, 0.001);
    EXPECT_TRUE(off.ErrorExceeded);
}

// Each method other than intersection reads its own input. Method 1 returns -1 when FloatingMark
// is null, and otherwise returns the mark's coordinates. Method 5 returns 2014 when the image
// names no model and also when it names a body that does not exist.
TEST_F(ObjectMeasRules, OtherMethodsTakeTheirOwnSources)
{
    TObjectMeasSession s;
    TObjectMeasInput in;
    in.Image = images[0];

    in.Method = 1;  // floating mark: nothing without a running mark
    EXPECT_EQ(ComputeObjectPoint(s, in).Status, -1);
    ObjectPointRecord mark;
    // The mark at (4, 5, 6) shares no coordinate with the truth, so Z = 6.0 can only come from the
    // mark.
    SetObjectPoint(0, mark, 4.0, 5.0, 6.0);
    in.FloatingMark = &mark;
    TObjectMeasResult r = ComputeObjectPoint(s, in);
    EXPECT_EQ(r.Status, 0);
    EXPECT_DOUBLE_EQ(r.Point.Z, 6.0);

    in.Method = 5;  // object model
    EXPECT_EQ(ComputeObjectPoint(s, in).Status, 2014);
    images[0]->ObjectModelName = QStringLiteral("missing");
    EXPECT_EQ(ComputeObjectPoint(s, in).Status, 2014);

    TCoordinateListXY match;
    // MatchSecondRay gives 0 for mode 0 and -1 for mode 2, even with null images.
    EXPECT_EQ(MatchSecondRay(match, 0, nullptr, nullptr), 0);
    EXPECT_EQ(MatchSecondRay(match, 2, nullptr, nullptr), -1);  // "Stereo LSM" is not available
}

// "Object model": the raster point at the measured pixel's column and row, rounded with halves to
// the even neighbour (a hand click at scale 1 lands on a half pixel).
TEST_F(ObjectMeasRules, TheObjectModelTakesTheRasterPointAtTheRoundedPixel)
{
    // The grid is 20 by 20 with spacing 1, so the point of column c and row r lies at X = c, Y =
    // r.
    TBodyRecord* model = ProjectObjects.NewBody(QStringLiteral("Model"));
    model->PointCloud = MakeGridCloud(20, 20, 1.0, 1.0, 0.0, 0.0, 0);  // the point of column c, row r at (c, r)
    images[0]->ObjectModelName = model->Body;
    TObjectMeasSession s;
    TObjectMeasInput in;
    in.Method = 5;
    in.Image = images[0];
    struct Case {
        double x, y;
        double column, row;
    };
    // Worked cases of rounding halves to even: 10.5 gives 10 and 7.5 gives 8; 11.5 gives 12 and
    // 6.5 gives 6; 0.5 gives 0 and 18.5 gives 18. 3.4 and 4.6 are not halves and round normally,
    // to 3 and 5.
    const Case cases[] = {{10.5, 7.5, 10, 8}, {11.5, 6.5, 12, 6}, {3.4, 4.6, 3, 5}, {0.5, 18.5, 0, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        SetImagePointXY(in.Pixel, c.x, c.y);
        const TObjectMeasResult r = ComputeObjectPoint(s, in);
        ASSERT_EQ(r.Status, 0);
        EXPECT_DOUBLE_EQ(r.Point.X, c.column);
        EXPECT_DOUBLE_EQ(r.Point.Y, c.row);
    }
}

// "Projective transformation": the inverse of the image's plane block gives the point in the image's
// reference plane, whose two coordinates are put on the plane's object axes (the third is 0). Each
// point on the plane, projected by the image's own plane orientation, comes back as itself.
TEST_F(ObjectMeasRules, TheProjectiveMethodPutsThePlanePointOnTheReferencePlanesAxes)
{
    TImageRecord& image = *images[0];
    // CoordSystem 3 selects the plane transformation, and the eight values form the image's
    // projective block.
    image.Orientation.Exterior.CoordSystem = 3;
    image.Orientation.Exterior.ProjectivePar = {0.3, 0.004, -0.001, -0.2, 0.0005, 0.005, 0.0002, -0.0001};
    struct Case {
        int plane;  // 0 XY, 1 XZ, 2 YZ, 3 the default (as XY)
        double X, Y, Z;
    };
    // For plane 1 (XZ), the pair (120, -40) must come back as X = 120, Z = -40. Plane 3 is handled
    // as XY. The last two cases repeat planes 1 and 2 with negative and fractional values.
    const Case cases[] = {{0, 120.0, -40.0, 0.0}, {1, 120.0, 0.0, -40.0}, {2, 0.0, 120.0, -40.0},
                          {3, 120.0, -40.0, 0.0}, {1, -75.5, 0.0, 310.25}, {2, 0.0, -75.5, 310.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "plane " << c.plane << ": " << c.X << ", " << c.Y << ", " << c.Z);
        image.Orientation.Exterior.ReferencePlane = std::uint8_t(c.plane);
        ObjectPointRecord onPlane;
        SetObjectPoint(0, onPlane, c.X, c.Y, c.Z);
        ImagePointRecord projected, pixel;
        // ProjectObjectPoint is called with false, and the returned projected point is what the
        // method inverts. The test expects a round trip within 1e-9.
        ASSERT_TRUE(ProjectObjectPoint(image, onPlane, projected, false, pixel));
        TObjectMeasSession s;
        TObjectMeasInput in;
        in.Method = 4;
        in.Image = &image;
        in.Measured = projected;
        const TObjectMeasResult r = ComputeObjectPoint(s, in);
        ASSERT_EQ(r.Status, 0);
        EXPECT_NEAR(r.Point.X, c.X, 1e-9);
        EXPECT_NEAR(r.Point.Y, c.Y, 1e-9);
        EXPECT_NEAR(r.Point.Z, c.Z, 1e-9);
    }
}

TEST_F(ObjectMeasRules, StoringAdvancesTheNumberAndEmptiesTheRays)
{
    // With a null argument, EnsureMeasuringBody returns the project's "New object" body, as the
    // polygon test below shows.
    TBodyRecord* output = EnsureMeasuringBody(nullptr);
    ASSERT_NE(output, nullptr);
    TObjectMeasSession s;
    MeasureBoth(s);
    s.CurrentPoint.PointNumber = 7;
    // Modified is cleared first, so the assertion on it below shows that the store set it.
    CurrentProject->Modified = false;

    // The point is stored under the number parsed from the text "7". A successful store advances
    // the session's number to 8 and empties both the rays and the rows.
    TObjectStoreOutcome out = StoreComputedPoint(*output, s, 0, QStringLiteral("7"), false, nullptr);
    ASSERT_TRUE(out.Stored);
    ObjectPointRecord stored;
    ASSERT_GE(FindPointXYZ(*output->Points, 7, stored), 0);
    EXPECT_NEAR(stored.X, truth.X, 1e-6);
    EXPECT_NE(stored.TimeStamp, 0.0);
    EXPECT_EQ(s.CurrentPoint.PointNumber, 8);
    EXPECT_EQ(s.ImageRays.Count, 0);
    EXPECT_TRUE(s.Rows.empty());
    EXPECT_TRUE(CurrentProject->Modified);
}

// After a store the number advances by the browsed list; past 2147483647 there is none (the number
// stays and the outcome says so), never a wrapped negative one.
TEST_F(ObjectMeasRules, TheNumberAfterAStoreEndsAtTheLargestInteger)
{
    // The browsed list holds only INT_MAX, so a store with browsing on can check the next number
    // against that list.
    TBodyRecord* output = EnsureMeasuringBody(nullptr);
    TCoordinateListXYZ browsed;
    ObjectPointRecord top;
    SetObjectPoint(INT_MAX, top, 0, 0, 0);
    AddPointXYZ(browsed, top);
    struct Case {
        const char* number;
        bool browse;
        std::optional<int> next;
        int current;
    } cases[] = {
        {"7", false, 8, 8},
        {"2147483646", false, INT_MAX, INT_MAX},
        {"2147483647", false, std::nullopt, INT_MAX},
        {"2147483646", true, std::nullopt, INT_MAX - 1},  // the browsed list holds 2147483647
    };
    // Worked cases: after 2147483646 the next number is INT_MAX. After INT_MAX there is none, and
    // the number stays INT_MAX. With browsing on, 2147483646 finds INT_MAX already present, so
    // there is no next number and the current one stays INT_MAX - 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The output is cleared before each case, so every case stores into an empty body.
        ClearPointsXYZ(*output->Points);
        TObjectMeasSession s;
        MeasureBoth(s);
        const TObjectStoreOutcome out =
            StoreComputedPoint(*output, s, 0, QString::fromLatin1(c.number), false, nullptr, c.browse ? &browsed : nullptr);
        ASSERT_TRUE(out.Stored);
        EXPECT_EQ(out.NextNumber, c.next);
        EXPECT_EQ(s.CurrentPoint.PointNumber, c.current);
    }
}

// Before each case the output holds point 5 at the origin. A non-integer, 0 or a negative number
// is refused. One ray gives no store but no refusal either. With the warning flag set, the
// callback is asked with the existing number, and its answer decides whether point 5 is
// overwritten.
TEST_F(ObjectMeasRules, StoreRefusals)
{
    TBodyRecord* output = EnsureMeasuringBody(nullptr);
    struct Case {
        const char* name;
        int rays;
        QString number;
        bool warning;
        bool answer;
        bool stored;
        bool asked;
        bool refused = false;  // the number is none the files keep
    };
    const Case cases[] = {
        {"one ray does not intersect", 1, "5", false, false, false, false},
        {"number not an integer", 2, "x5", false, false, false, false, true},
        {"number 0", 2, "0", false, false, false, false, true},
        {"number below 0", 2, "-5", false, false, false, false, true},
        {"warning declined", 2, "5", true, false, false, true},
        {"warning accepted", 2, "5", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPointsXYZ(*output->Points);
        ObjectPointRecord existing;
        SetObjectPoint(5, existing, 0, 0, 0);
        AddPointXYZ(*output->Points, existing);
        TObjectMeasSession s;
        for (int k = 0; k < c.rays; ++k)
            s.AddRay(Ray(k), k + 1);
        bool asked = false;
        TObjectStoreOutcome out = StoreComputedPoint(*output, s, 0, c.number, c.warning, [&](int number) {
            asked = true;
            EXPECT_EQ(number, 5);
            return c.answer;
        });
        EXPECT_EQ(out.Stored, c.stored);
        EXPECT_EQ(out.NumberRefused, c.refused);
        EXPECT_EQ(asked, c.asked);
        ObjectPointRecord p;
        FindPointXYZ(*output->Points, 5, p);
        // The existing point has X = 0 and a stored intersection has X = 1.2, so a nonzero X means
        // point 5 was replaced. The count of 1 shows the store replaced the point rather than
        // adding one.
        EXPECT_EQ(p.X != 0.0, c.stored);
        EXPECT_EQ(output->Points->Count, 1);
    }
}

// The "New object" body is listed in the project and is created only once. The first
// AppendPolygonPoint creates P1 and later calls add to it. Appending and closing each set
// Modified. CreateOutputBody returns null for a blank name.
TEST_F(ObjectMeasRules, NewObjectJoinsTheProjectAndPolygonsMarkItModified)
{
    TBodyRecord* body = EnsureMeasuringBody(nullptr);
    TBodyRecord* listed = nullptr;
    ProjectObjects.GetBody(QStringLiteral("New object"), listed);
    EXPECT_EQ(listed, body);
    EXPECT_EQ(EnsureMeasuringBody(nullptr), body);  // no second one

    CurrentProject->Modified = false;
    AppendPolygonPoint(*body, QStringLiteral("P1"), 3);
    EXPECT_TRUE(CurrentProject->Modified);
    AppendPolygonPoint(*body, QStringLiteral("P1"), 4);
    ASSERT_NE(body->Polygons->Find(QStringLiteral("P1")), nullptr);
    EXPECT_EQ(body->Polygons->Find(QStringLiteral("P1"))->PointCount, 2);
    CurrentProject->Modified = false;
    ClosePolygon(*body, QStringLiteral("P1"));
    EXPECT_TRUE(body->Polygons->Find(QStringLiteral("P1"))->Closing);
    EXPECT_TRUE(CurrentProject->Modified);

    CurrentProject->Modified = false;
    TBodyRecord* created = CreateOutputBody(QStringLiteral("Facade"));
    ASSERT_NE(created, nullptr);
    EXPECT_GE(ProjectObjects.IndexOf(QStringLiteral("Facade")), 0);
    EXPECT_TRUE(CurrentProject->Modified);
    EXPECT_EQ(CreateOutputBody(QStringLiteral("  ")), nullptr);
}

// Worked factors: no modifier gives 1 (0.01 on X), Shift gives 100 (0.01 to 1.0), Control gives 10
// (Y: 0.02 to -0.2 with sign -1), and Alt gives 0.1 (Z: 0.03 to 0.003). Control with Shift still
// gives 10 (0.3), so Control takes precedence over Shift.
TEST_F(ObjectMeasRules, FloatingMarkButtonsStepByTheirFactors)
{
    LayoutSettings.DeltaFloatingMarkX = 0.01;
    LayoutSettings.DeltaFloatingMarkY = 0.02;
    LayoutSettings.DeltaFloatingMarkZ = 0.03;
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int axis;
        int sign;
        double dx, dy, dz;
    };
    const Case cases[] = {
        {Qt::NoModifier, 1, +1, 0.01, 0, 0},
        {Qt::ShiftModifier, 1, +1, 1.0, 0, 0},
        {Qt::ControlModifier, 2, -1, 0, -0.2, 0},
        {Qt::AltModifier, 3, +1, 0, 0, 0.003},
        {Qt::ControlModifier | Qt::ShiftModifier, 3, +1, 0, 0, 0.3},
    };
    for (const Case& c : cases) {
        ObjectPointRecord p;
        // p starts at zero, and axis 1, 2 or 3 moves only X, Y or Z by the factor times that
        // axis's delta.
        MoveWorkPoint(p, c.axis, c.sign * ButtonStepFactor(c.modifiers));
        EXPECT_NEAR(p.X, c.dx, 1e-12);
        EXPECT_NEAR(p.Y, c.dy, 1e-12);
        EXPECT_NEAR(p.Z, c.dz, 1e-12);
    }
}

// Tick returns false for ticks 1 to 20 and true on tick 21. Reset restarts the count, so 10 ticks
// followed by a reset leave 20 more ticks before a stop.
TEST_F(ObjectMeasRules, ARestingMarkStopsOnThe21stTick)
{
    TMarkTimeout timeout;
    for (int i = 1; i <= 20; ++i)
        EXPECT_FALSE(timeout.Tick()) << i;
    EXPECT_TRUE(timeout.Tick());
    timeout.Reset();
    for (int i = 1; i <= 10; ++i)
        timeout.Tick();
    timeout.Reset();  // the mark moved
    for (int i = 1; i <= 20; ++i)
        EXPECT_FALSE(timeout.Tick());
}

}  // namespace
