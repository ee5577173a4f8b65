// Object point calculations: the five calculations on small point sets with their statuses, the
// enabling rule, reading the result edits, storing a point and saving a plane object.

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <numbers>

#include "Bodies.h"
#include "ObjectCalculation.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

namespace {

// Checks the centroid, distance, foot point, angle and plane calculations through
// RunObjectCalculation, which takes a calculation kind, the selected points, an object's point
// list and a TObjectCalcState that keeps the result point and the fitted plane between calls. The
// fixture resets the global program state around each test and sends ReportFolder to a temporary
// folder, so the plane fit's protocol file can be read back from there. Helper functions build
// coded points and register a body with its point list in ProjectObjects. Saving a plane needs a
// state from a plane run that succeeded, which SavingPointsAndPlanes sets up before it calls
// ResolvePlaneDestination and SavePlaneToObject.
struct ObjectCalcFixture {
    ObjectCalcFixture()
    {
        // The reset comes before ReportFolder is set, so the new path is the last word; the
        // trailing slash lets the calculation join a bare file name such as bestfit.txt to it.
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
    }
    // Resetting again keeps the bodies added to ProjectObjects and the changed FunctionSettings
    // out of later tests.
    ~ObjectCalcFixture() { ResetProgramState(); }
    // Lives as long as the fixture, so the protocol file is still there when the test reads it.
    TempFolder folder;
};

// Codes mark the roles in the foot point and angle cases (8, 9, 10, 11); the default 0 is a point
// with no role.
ObjectPointRecord objectCalcPoint(int number, double x, double y, double z, int code = 0)
{
    ObjectPointRecord p;
    SetObjectPoint(number, p, x, y, z);
    p.PointCode = code;
    return p;
}

// The body is created inside the global ProjectObjects, and AddPointXYZ keeps Count and the
// extents up to date, as the MaxX check in the saving test relies on.
TBodyRecord* objectCalcBody(const QString& name, const XYZcoordinates& points)
{
    TBodyRecord* body = ProjectObjects.NewBody(name);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    for (const ObjectPointRecord& p : points)
        AddPointXYZ(*body->Points, p);
    return body;
}

// A right angle in radians, the unit RunObjectCalculation returns angles in.
constexpr double objectCalcRightAngle = std::numbers::pi / 2;

}  // namespace

// Each kind needs a fixed count of selected rows: centroid at least one, distance exactly two,
// foot point exactly three, angle exactly four, plane at least three; 20000 rows still enable the
// plane, and the unknown kind 7 is never enabled.
TEST(ObjectCalculation, EnablingFollowsTheSelectionCount)
{
    struct Case {
        int kind;
        int rows;
        bool enabled;
    };
    const Case cases[] = {
        {ocCentroid, 0, false}, {ocCentroid, 1, true},  {ocCentroid, 500, true}, {ocDistance, 1, false},
        {ocDistance, 2, true},  {ocDistance, 3, false}, {ocFootPoint, 3, true},  {ocFootPoint, 4, false},
        {ocAngle, 3, false},    {ocAngle, 4, true},     {ocPlane, 2, false},     {ocPlane, 3, true},
        {ocPlane, 20000, true}, {7, 3, false},
    };
    // The streamed kind and row count name the failing case in the message.
    for (const Case& c : cases)
        EXPECT_EQ(ObjectCalculationEnabled(c.kind, c.rows), c.enabled) << c.kind << " with " << c.rows;

    // The controls drive the dialog's labels: the centroid has no value label, the angle labels
    // its third further value YZ and hides D, and the plane shows D with a as its first
    // coefficient.
    EXPECT_TRUE(ObjectCalculationControls(ocCentroid).ValueLabel.isEmpty());
    EXPECT_EQ(ObjectCalculationControls(ocFootPoint).ValueLabel, QStringLiteral("Distance"));
    EXPECT_EQ(ObjectCalculationControls(ocAngle).FurtherLabels[2], QStringLiteral("YZ"));
    EXPECT_FALSE(ObjectCalculationControls(ocAngle).ShowD);
    EXPECT_TRUE(ObjectCalculationControls(ocPlane).ShowD);
    EXPECT_EQ(ObjectCalculationControls(ocPlane).FurtherLabels[0], QStringLiteral("a"));
}

TEST(ObjectCalculation, PointsDistancesAndStatuses)
{
    ObjectCalcFixture fixture;
    const auto P = [](int n, double x, double y, double z, int code = 0) { return objectCalcPoint(n, x, y, z, code); };
    // The object uses 1, 2 and 4: a result takes 3.
    TBodyRecord* body = objectCalcBody(QStringLiteral("Points"), {P(1, 0, 0, 0), P(2, 3, 4, 0), P(4, 9, 9, 9)});
    struct Case {
        const char* name;
        int kind;
        XYZcoordinates selected;
        int status;
        double x, y, z;  // the result point (status 0)
        double value;
    };
    // Worked examples: the centroid of (0,0,0), (3,6,0), (0,0,9) is (1,2,3); the distance returns
    // P2 - P1 = (3,4,0) with length 5; the code 8 point is dropped onto the line through the code
    // 9 and 10 points, so (1,3,4) falls to (1,0,0) on the x axis at distance sqrt(9 + 16) = 5; a
    // duplicate role or an unknown code gives 2010, coincident line points give -1 and a wrong
    // count gives 2003.
    const Case cases[] = {
        {"centroid of one point", ocCentroid, {P(7, 1.5, -2, 3)}, 0, 1.5, -2, 3, 0},
        {"centroid of three", ocCentroid, {P(1, 0, 0, 0), P(2, 3, 6, 0), P(3, 0, 0, 9)}, 0, 1, 2, 3, 0},
        {"centroid of none", ocCentroid, {}, 2003, 0, 0, 0, 0},
        {"distance is the difference P2 - P1", ocDistance, {P(1, 0, 0, 0), P(2, 3, 4, 0)}, 0, 3, 4, 0, 5},
        {"distance of three points", ocDistance, {P(1, 0, 0, 0), P(2, 3, 4, 0), P(3, 1, 1, 1)}, 2003, 0, 0, 0, 0},
        {"foot point", ocFootPoint, {P(5, 0, 1, 0, 8), P(6, 0, 0, 0, 9), P(7, 2, 0, 0, 10)}, 0, 0, 0, 0, 1},
        {"foot point, roles in any order", ocFootPoint, {P(7, 2, 0, 0, 10), P(5, 1, 3, 4, 8), P(6, 0, 0, 0, 9)}, 0,
         1, 0, 0, 5},
        {"foot point with a role twice", ocFootPoint, {P(5, 0, 1, 0, 8), P(6, 0, 0, 0, 8), P(7, 2, 0, 0, 10)}, 2010,
         0, 0, 0, 0},
        {"foot point with code 11", ocFootPoint, {P(5, 0, 1, 0, 8), P(6, 0, 0, 0, 9), P(7, 2, 0, 0, 11)}, 2010, 0,
         0, 0, 0},
        {"foot point on a line of one point", ocFootPoint, {P(5, 0, 1, 0, 8), P(6, 2, 0, 0, 9), P(7, 2, 0, 0, 10)},
         -1, 0, 0, 0, 0},
        {"foot point of two points", ocFootPoint, {P(5, 0, 1, 0, 8), P(6, 0, 0, 0, 9)}, 2003, 0, 0, 0, 0},
        {"angle with codes 8, 9, 10, 12", ocAngle, {P(1, 0, 0, 0, 8), P(2, 1, 0, 0, 9), P(3, 0, 0, 0, 10),
                                                    P(4, 0, 1, 0, 12)}, 2010, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, so no result point carries over from the previous case.
        TObjectCalcState state;
        const TObjectCalcResult r = RunObjectCalculation(c.kind, c.selected, body->Points.get(), state);
        EXPECT_EQ(r.Status, c.status);
        // A failing case compares only its status; the result fields are not checked.
        if (c.status != 0)
            continue;
        ASSERT_TRUE(r.PointSet);
        // In every successful case the result takes the free number 3 and code 0, whatever the
        // numbers and codes of the selected points.
        EXPECT_EQ(r.Point.PointNumber, 3);
        EXPECT_EQ(r.Point.PointCode, 0);
        EXPECT_NEAR(r.Point.X, c.x, 1e-12);
        EXPECT_NEAR(r.Point.Y, c.y, 1e-12);
        EXPECT_NEAR(r.Point.Z, c.z, 1e-12);
        EXPECT_NEAR(r.Value, c.value, 1e-12);
        EXPECT_EQ(state.ResultPoint.PointNumber, 3);
    }
    // Non-zero statuses are turned into a message that carries the number; status 0 has no
    // message.
    EXPECT_EQ(ObjectCalculationMessage(2010), QStringLiteral("Calculation error 2010"));
    EXPECT_TRUE(ObjectCalculationMessage(0).isEmpty());
}

// The angle is taken between d1, from the code 8 point to the code 9 point, and d2, from code 10
// to code 11, once in space and once in each coordinate plane after one component is dropped. For
// the diagonal (1,1,1) against (1,0,0): space acos(1/sqrt 3), XY (1,1) against (1,0) is pi/4, XZ
// likewise, and in YZ d2 becomes (0,0), so that angle is undefined.
TEST(ObjectCalculation, AngleAndItsProjectionsWithUndefinedPlanes)
{
    struct Case {
        const char* name;
        Vector3 d1, d2;
        double angle, xy, xz, yz;   // radians; NAN where undefined
    };
    const double n = NAN;
    const Case cases[] = {
        // In the XZ plane d2 vanishes, in the YZ plane d1.
        {"x against y", {1, 0, 0}, {0, 1, 0}, objectCalcRightAngle, objectCalcRightAngle, n, n},
        {"diagonal against x", {1, 1, 1}, {1, 0, 0}, std::acos(1 / std::sqrt(3.0)), std::numbers::pi / 4,
         std::numbers::pi / 4, n},
        {"opposite directions", {0, 0, 2}, {0, 0, -1}, std::numbers::pi, n, std::numbers::pi, std::numbers::pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The roles by code, listed out of order: 10, 8, 11, 9.
        const XYZcoordinates selected = {objectCalcPoint(3, 5, 5, 5, 10), objectCalcPoint(1, 1, 2, 3, 8),
                                         objectCalcPoint(4, 5 + c.d2.X, 5 + c.d2.Y, 5 + c.d2.Z, 11),
                                         objectCalcPoint(2, 1 + c.d1.X, 2 + c.d1.Y, 3 + c.d1.Z, 9)};
        TObjectCalcState state;
        // A preset number 42 shows whether the angle overwrites the stored result point.
        state.ResultPoint = objectCalcPoint(42, 7, 8, 9);
        // No object list is passed; the angle needs only the selected points.
        const TObjectCalcResult r = RunObjectCalculation(ocAngle, selected, nullptr, state);
        ASSERT_EQ(r.Status, 0);
        EXPECT_FALSE(r.PointSet);
        EXPECT_EQ(state.ResultPoint.PointNumber, 42);  // the angle leaves the result point
        EXPECT_NEAR(r.Value, c.angle, 1e-12);
        // The expected angles map to Further[0..2] but to AngleDefined[1..3], an offset of one.
        const double expected[3] = {c.xy, c.xz, c.yz};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r.AngleDefined[size_t(k + 1)], !std::isnan(expected[k])) << k;
            if (!std::isnan(expected[k]))
                EXPECT_NEAR(r.Further[size_t(k)], expected[k], 1e-12) << k;
        }
    }
}

// The grid points lie at x = 100 i and y = 100 j, with z = 50 i + 10; number 5 is i = 1, j = 1, so
// it sits at (100, 100, 60.2).
TEST(ObjectCalculation, PlaneFitsAndRefusesTooManyPoints)
{
    ObjectCalcFixture fixture;
    // A tilted plane z = 0.5 x + 10 through a 4 x 3 grid, one point lifted by 0.2.
    XYZcoordinates points;
    int number = 1;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j, ++number) {
            const double lift = number == 5 ? 0.2 : 0.0;
            points.push_back(objectCalcPoint(number, 100.0 * i, 100.0 * j, 50.0 * i + 10 + lift));
        }
    TObjectCalcState state;
    // The dialog writes the plain protocol, also where the settings ask the adjustment for more.
    FunctionSettings.AdjustmentPar[BestFitPlaneAdjustment].PrintLevel = 2;
    const TObjectCalcResult r = RunObjectCalculation(ocPlane, points, nullptr, state);
    ASSERT_EQ(r.Status, 0);
    EXPECT_TRUE(state.PlaneValid);
    EXPECT_EQ(state.PlanePoints.size(), points.size());
    // The fit writes its protocol as bestfit.txt into ReportFolder, the fixture's temporary
    // folder.
    QFile protocol(fixture.folder.file(QStringLiteral("bestfit.txt")));
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    const QByteArray text = protocol.readAll();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(text.count("a = "), 1) << text.constData();  // the result, no pass of its own
    // The normal is along (-0.5, 0, 1) up to its sign; d places the plane through (0, 0, 10).
    const double norm = std::sqrt(1.25);
    // The normal's sign is taken from c, so the checks hold for either orientation; c * 10 + d = 0
    // puts (0, 0, 10) on the plane.
    const double sign = r.Further[2] > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(r.Further[0], -0.5 / norm * sign, 1e-3);
    EXPECT_NEAR(r.Further[1], 0.0, 1e-3);
    EXPECT_NEAR(r.Further[2] * 10 + r.D, 0.0, 0.05);
    // The single lifted point makes the fit imperfect, so the value is above zero, yet it stays
    // under the 0.2 lift.
    EXPECT_GT(r.Value, 0.0);
    EXPECT_LT(r.Value, 0.2);
    // The centre lies on the plane near the middle of the grid.
    EXPECT_NEAR(r.Point.X, 150.0, 1.0);
    EXPECT_NEAR(r.Point.Y, 100.0, 1.0);

    // The 10001 points form 100 columns by 101 rows in z = 0; although the enabling rule allows
    // them, the run refuses them with 2020.
    XYZcoordinates many(10001);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = objectCalcPoint(int(i + 1), double(i % 100), double(i / 100), 0);
    // A plane that fails after a good one leaves nothing valid to save.
    EXPECT_EQ(RunObjectCalculation(ocPlane, many, nullptr, state).Status, 2020);
    EXPECT_FALSE(state.PlaneValid);
    // A good fit makes the plane valid again, so the following two-point run (status 2003) shows
    // that this failure also clears it.
    ASSERT_EQ(RunObjectCalculation(ocPlane, points, nullptr, state).Status, 0);
    EXPECT_EQ(RunObjectCalculation(ocPlane, XYZcoordinates(points.begin(), points.begin() + 2), nullptr, state).Status,
              2003);
    EXPECT_FALSE(state.PlaneValid);
}

// The five texts are the point number, the code, X, Y and Z. The call returns -1 when all of them
// read, else the index of the first edit that fails: the number must be positive, the code an
// integer, and a decimal comma reads as a point (2,5 gives 2.5).
TEST(ObjectCalculation, ResultEditsReadUntilTheFirstFailure)
{
    struct Case {
        std::array<QString, 5> texts;
        int failed;
    };
    const Case cases[] = {
        {{"12", "3", "1.5", "2,5", "-3"}, -1},
        {{"0", "3", "1", "2", "3"}, 0},
        {{"-4", "3", "1", "2", "3"}, 0},
        {{"x", "3", "1", "2", "3"}, 0},
        {{"5", "1.5", "1", "2", "3"}, 1},
        {{"5", "2", "1", "two", "3"}, 3},
        {{"5", "2", "1", "2", ""}, 4},
    };
    for (const Case& c : cases) {
        ObjectPointRecord p;
        EXPECT_EQ(ReadObjectCalcResultPoint(c.texts, 1, p), c.failed) << c.texts[0].toStdString();
        if (c.failed < 0) {
            EXPECT_EQ(p.PointNumber, 12);
            EXPECT_EQ(p.PointCode, 3);
            EXPECT_DOUBLE_EQ(p.Y, 2.5);
        }
    }
    // Metres in, millimetres stored.
    ObjectPointRecord p;
    // Unit 2 scales positions by 1000 (1.5 becomes 1500), while unit 1 keeps them as typed.
    ASSERT_EQ(ReadObjectCalcResultPoint({"1", "0", "1.5", "0", "0"}, 2, p), -1);
    EXPECT_DOUBLE_EQ(p.X, 1500.0);
}

TEST(ObjectCalculation, SavingPointsAndPlanes)
{
    ObjectCalcFixture fixture;
    const auto P = [](int n, double x, double y, double z, int code = 0) { return objectCalcPoint(n, x, y, z, code); };
    TBodyRecord* body = objectCalcBody(QStringLiteral("Field"),
                                       {P(1, 0, 0, 0), P(2, 100, 0, 1), P(3, 0, 100, -1), P(4, 100, 100, 0)});
    // A point of a used number replaces it without a question; a new one widens the extents.
    SaveResultPointToObject(*body, P(2, 100, 0, 0, 5));
    SaveResultPointToObject(*body, P(9, 500, 0, 0));
    // Point 2 was replaced and point 9 added, so the four points grow to five.
    ASSERT_EQ(body->Points->Count, 5);
    ObjectPointRecord found;
    // FindPointXYZ returns an index of zero or more when it finds the number, filling found.
    ASSERT_GE(FindPointXYZ(*body->Points, 2, found), 0);
    EXPECT_EQ(found.PointCode, 5);
    EXPECT_DOUBLE_EQ(found.Z, 0.0);
    EXPECT_DOUBLE_EQ(body->Points->MaxX, 500.0);

    TObjectCalcState state;
    // Points 1 to 4 have Z 0, 0, -1 and 0 and are not coplanar, so every saved point keeps a
    // distance from the fitted plane.
    XYZcoordinates plane(body->Points->Points.begin(), body->Points->Points.begin() + 4);
    plane[2].Z = -1;
    ASSERT_EQ(RunObjectCalculation(ocPlane, plane, body->Points.get(), state).Status, 0);

    struct Case {
        const char* name;
        QString output;
        bool ownObject;
        bool created;
    };
    // The output name picks the destination: an empty name or the body's own name in any letter
    // case keeps the body, a new name creates an object, and the same name again in other letters
    // finds that object without creating it.
    const Case cases[] = {
        {"empty output", QString(), true, false},
        {"own name in other letters", QStringLiteral("FIELD"), true, false},
        {"new object", QStringLiteral("Plane"), false, true},
        {"that object again", QStringLiteral("plane"), false, false},
    };
    // Only one object may be added across all four cases.
    const int objects = ProjectObjects.Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool created = false;
        TBodyRecord* destination = ResolvePlaneDestination(ProjectObjects, body, c.output, created);
        ASSERT_TRUE(destination);
        EXPECT_EQ(destination == body, c.ownObject);
        EXPECT_EQ(created, c.created);
        // before is used only in the failure message.
        const int before = destination->Points ? destination->Points->Count : 0;
        // The save returns the four plane points it stored, gives each the code passed in (17),
        // and sets the object's type to 2 along with the plane parameters a, b, c and d.
        EXPECT_EQ(SavePlaneToObject(*destination, state, 17), 4);
        EXPECT_EQ(destination->BodyType, 2);
        // Saved into itself or saved again, the copies take the places of their numbers.
        const int expected = destination == body ? 5 : 4;
        EXPECT_EQ(destination->Points->Count, expected) << "had " << before;
        ASSERT_GE(FindPointXYZ(*destination->Points, 3, found), 0);
        EXPECT_EQ(found.PointCode, 17);
        // The offset from the plane: along the normal, as long as the point's distance.
        const double a = destination->BodyTypeParameters[0], b = destination->BodyTypeParameters[1],
                     cc = destination->BodyTypeParameters[2], d = destination->BodyTypeParameters[3];
        const double distance = a * found.X + b * found.Y + cc * found.Z + d;
        EXPECT_NEAR(found.SX, distance * a, 1e-9);
        EXPECT_NEAR(found.SZ, distance * cc, 1e-9);
        // Point 3 lies more than 0.1 off the fitted plane, so the offset checks above cannot pass
        // on zeros.
        EXPECT_GT(std::abs(distance), 0.1);
        // The frame is orthonormal with its third axis along the normal.
        const Matrix3x3& R = destination->BodyRotation;
        // The columns of BodyRotation are checked pairwise with 1-based indices: each dot product
        // is 1 on the diagonal and 0 elsewhere.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                double dot = 0.0;
                for (int k = 1; k <= 3; ++k)
                    dot += R(k, i) * R(k, j);
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
            }
        // The third column dotted with the unit normal (a, b, c) has magnitude 1; its sign is not
        // fixed.
        EXPECT_NEAR(std::abs(R(1, 3) * a + R(2, 3) * b + R(3, 3) * cc), 1.0, 1e-12);
        // The reference points lie on the plane.
        for (const ObjectPointRecord& q : destination->ReferencePoints)
            EXPECT_NEAR(a * q.X + b * q.Y + cc * q.Z + d, 0.0, 1e-9);
    }
    EXPECT_EQ(ProjectObjects.Count(), objects + 1);
    EXPECT_TRUE(ProjectObjects.Find(QStringLiteral("Plane")));
}
