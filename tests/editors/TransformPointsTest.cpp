// The hand-made transformation of an object's points, cloud, triangles and of the images'
// orientations, without widgets.

#include "AbortingBar.h"
#include "Bodies.h"
#include "BodyFixtures.h"
#include "EditorTestSupport.h"
#include "ImageRecord.h"
#include "Random.h"
#include "Rotations.h"
#include "StringUnit.h"
#include "TransformPoints.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

// Texts for the identity transform: every field 0 except the three scale factors, which are 1.
std::array<QString, TransformFieldCount> transformDefaults()
{
    std::array<QString, TransformFieldCount> t;
    for (QString& s : t)
        s = QStringLiteral("0");
    t[tfFactorX] = t[tfFactorY] = t[tfFactorZ] = QStringLiteral("1");
    return t;
}

// Reads with the settings 1, 0, 0 and expects -1, meaning every field read. The transform is
// returned even when that check fails.
PointTransform transformRead(const std::array<QString, TransformFieldCount>& texts)
{
    PointTransform t;
    EXPECT_EQ(ReadPointTransform(texts, 1, 0, 0, t), -1);
    return t;
}

// Distinct deviations of 0.1, 0.2 and 0.3 make it visible when an axis swap moves them.
ObjectPointRecord transformPoint(int number, double x, double y, double z)
{
    ObjectPointRecord p;
    SetObjectPoint(number, p, x, y, z);
    p.SX = 0.1;
    p.SY = 0.2;
    p.SZ = 0.3;
    return p;
}

}  // namespace

using TransformPointsTest = EditorTest;

TEST_F(TransformPointsTest, WorkPointSteps)
{
    struct Case {
        const char* what;
        std::function<void(PointTransform&)> set;
        double x, y, z;
    } cases[] = {
        {"defaults", [](PointTransform&) {}, 1, 2, 3},
        {"axes Y, X, Z", [](PointTransform& t) { t.Axes = {2, 1, 3}; }, 2, 1, 3},
        {"factor 2 on X only", [](PointTransform& t) {
             t.Factor = {2, 2, 2};
             // Factor 2 reaches X only, because Y and Z are switched off.
             t.AxisOn = {true, false, false};
         }, 2, 2, 3},
        {"offset after factor", [](PointTransform& t) {
             t.Factor = {2, 2, 2};
             // Offsets come after scaling: (1, 2, 3) × 2 + (10, 20, 30) gives (12, 24, 36).
             t.Offset = {10, 20, 30};
         }, 12, 24, 36},
        {"kappa 90 degrees about (1, 1, 0)", [](PointTransform& t) {
             RotationMatrix(t.Rotation, 0, 0, 0, std::numbers::pi / 2);
             // The centre is taken off before turning and added back after, so (-1, 0) ends at (0,
             // 1), with Z unchanged.
             t.Centre = Vector3{1, 1, 0};
         }, 0, 1, 3},  // (1,2) - (1,1) = (0,1), turned to (-1,0): kappa's rows (c, -s), (s, c)
        {"swap before rotation", [](PointTransform& t) {
             // Axes {3, 2, 1} exchange X and Z before the offset, so X takes Z's 3 and then 100,
             // giving 103. Offsetting first would have given 101, landing in Z.
             t.Axes = {3, 2, 1};
             t.Offset = {100, 0, 0};
         }, 103, 2, 1},
    };
    for (const Case& c : cases) {
        PointTransform t;
        c.set(t);
        ObjectPointRecord p = transformPoint(5, 1, 2, 3);
        // Each case starts from a fresh transform and point 5 at (1, 2, 3).
        TransformWorkPoint(t, p, true);
        EXPECT_NEAR(p.X, c.x, 1e-12) << c.what;
        EXPECT_NEAR(p.Y, c.y, 1e-12) << c.what;
        EXPECT_NEAR(p.Z, c.z, 1e-12) << c.what;
        // The point number is never changed by the transform.
        EXPECT_EQ(p.PointNumber, 5);
    }
    // Deviations follow their axes; the code only when asked.
    PointTransform swap;
    swap.Axes = {2, 1, 3};
    // With axes {2, 1, 3}, SX and SY trade places along with X and Y. The code 42 is written only
    // because SetCode is set.
    swap.SetCode = true;
    swap.Code = 42;
    ObjectPointRecord p = transformPoint(1, 1, 2, 3);
    TransformWorkPoint(swap, p, true);
    EXPECT_EQ(p.SX, 0.2);
    EXPECT_EQ(p.SY, 0.1);
    EXPECT_EQ(p.PointCode, 42);
}

TEST_F(TransformPointsTest, FieldsReadInOrderAndNothingIsWrittenOnFailure)
{
    auto texts = transformDefaults();
    texts[tfOffsetX] = QStringLiteral("2 m");
    texts[tfAngle3] = QStringLiteral("100");  // gon
    texts[tfCode] = QStringLiteral("7");
    PointTransform t;
    // With the third argument 2, the angle text 100 reads as gon, a right angle. The offset
    // accepts a unit and is stored in mm, so 2 m becomes 2000.
    ASSERT_EQ(ReadPointTransform(texts, 1, 2, 0, t), -1);
    EXPECT_EQ(t.Offset[0], 2000.0);
    EXPECT_EQ(t.Code, 7);
    EXPECT_NEAR(t.Angles[2], std::numbers::pi / 2, 1e-12);
    // The right angle on the third angle puts -1 at element (1, 2) of the rotation matrix.
    EXPECT_NEAR(t.Rotation(1, 2), -1.0, 1e-12);

    // Each bad field is tried alone in a copy of the defaults, and the read must return that
    // field's index. For the code field, 1.5 counts as bad.
    for (int bad : {int(tfFactorY), int(tfSigma), int(tfCode), int(tfAngle2), int(tfCentreZ)}) {
        auto broken = transformDefaults();
        broken[size_t(bad)] = bad == tfCode ? QStringLiteral("1.5") : QStringLiteral("abc");
        broken[tfOffsetX] = QStringLiteral("5");
        PointTransform untouched;
        EXPECT_EQ(ReadPointTransform(broken, 1, 0, 0, untouched), bad);
        // The valid offset of 5 must not reach the transform, which shows nothing is written when
        // any field fails.
        EXPECT_EQ(untouched.Offset[0], 0.0) << bad;
    }
}

TEST_F(TransformPointsTest, DefaultsRewriteEveryPointUnchanged)
{
    auto body = MakeFixtureBody();
    for (ObjectPointRecord& p : body->Points->Points)
        p.TimeStamp = 43832.13 + 0.01 * p.PointNumber;  // measured in 2020
    const XYZcoordinates before = body->Points->Points;
    const TriangleList mesh = body->Triangles.Triangles;
    TransformScope scope;
    scope.Cloud = scope.Triangles = true;
    // The body is both source and target. Its 5 points, 12 cloud points and 2 triangles are all
    // counted even though nothing moves.
    const TransformCounts n = TransformObjectData(transformRead(transformDefaults()), *body, *body, scope, nullptr, nullptr);
    EXPECT_EQ(n.Points, 5);
    EXPECT_EQ(n.CloudPoints, 12);
    EXPECT_EQ(n.Triangles, 2);
    ASSERT_EQ(body->Points->Points.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(body->Points->Points[i].PointNumber, before[i].PointNumber);
        EXPECT_EQ(body->Points->Points[i].X, before[i].X);
        EXPECT_EQ(body->Points->Points[i].Z, before[i].Z);
        EXPECT_EQ(body->Points->Points[i].TimeStamp, before[i].TimeStamp);  // the measuring time stays
    }
    // Triangle normals also come through the identity transform unchanged.
    for (size_t i = 0; i < mesh.size(); ++i)
        EXPECT_EQ(body->Triangles.Triangles[i].Normal.Z, mesh[i].Normal.Z);
}

// A moved point keeps its time stamp; only one without a stamp gets the time of its storing.
TEST_F(TransformPointsTest, TransformedPointsKeepTheirTimeStamps)
{
    auto source = MakeFixtureBody();
    source->Points->Points[0].TimeStamp = 43832.13;
    // Point 1 carries a stamp and point 2 has none (0).
    source->Points->Points[1].TimeStamp = 0.0;
    // The current time, taken before the call, is a lower bound for the stamp that point 2
    // receives.
    const double before = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    auto texts = transformDefaults();
    texts[tfOffsetX] = QStringLiteral("5");
    // The transform runs once in place and once into a fresh object, and point 1 keeps its stamp
    // both times.
    for (const bool sameObject : {true, false}) {
        SCOPED_TRACE(sameObject ? "into the object itself" : "into another object");
        TBodyRecord other;
        TBodyRecord& target = sameObject ? *source : other;
        TransformObjectData(transformRead(texts), *source, target, TransformScope{}, nullptr, nullptr);
        ASSERT_TRUE(target.Points);
        ObjectPointRecord p;
        ASSERT_GE(FindPointXYZ(*target.Points, 1, p), 0);
        EXPECT_EQ(p.TimeStamp, 43832.13);
        ASSERT_GE(FindPointXYZ(*target.Points, 2, p), 0);
        EXPECT_GE(p.TimeStamp, before);
    }
}

TEST_F(TransformPointsTest, NewTargetGetsTheSelectedPointsAndTheSourceStays)
{
    auto source = MakeFixtureBody();
    TBodyRecord target;
    auto texts = transformDefaults();
    texts[tfFactorX] = texts[tfFactorY] = texts[tfFactorZ] = QStringLiteral("2");
    // Only the listed numbers are transformed. 99 is skipped, so two points are counted and
    // copied.
    const std::vector<int> rows{3, 99, 1};  // 99 is no point of the source
    TransformScope scope;
    scope.Numbers = &rows;
    EXPECT_EQ(TransformObjectData(transformRead(texts), *source, target, scope, nullptr, nullptr).Points, 2);
    ASSERT_TRUE(target.Points);
    ASSERT_EQ(target.Points->Points.size(), 2u);
    ObjectPointRecord p;
    ASSERT_GE(FindPointXYZ(*target.Points, 3, p), 0);
    // The target's point 3 has twice the source's coordinates, while the source keeps X = 3.
    EXPECT_EQ(p.X, 6.0);
    EXPECT_EQ(p.Y, 8.0);
    ASSERT_GE(FindPointXYZ(*source->Points, 3, p), 0);
    EXPECT_EQ(p.X, 3.0);
    // The cloud is created only when the scope asks for it.
    EXPECT_FALSE(target.PointCloud);  // not asked for

    // Missing source parts transform nothing and read nothing.
    TBodyRecord empty;
    TransformScope all;
    all.Cloud = all.Triangles = true;
    // An empty source has nothing to transform: all counts stay 0 and the target keeps its two
    // points.
    const TransformCounts none = TransformObjectData(transformRead(texts), empty, target, all, nullptr, nullptr);
    EXPECT_EQ(none.Points + none.CloudPoints + none.Triangles, 0);
    EXPECT_EQ(target.Points->Points.size(), 2u);
}

TEST_F(TransformPointsTest, NormalsFollowRotationSwapAndMirror)
{
    struct Case {
        const char* what;
        std::function<void(std::array<QString, TransformFieldCount>&, PointTransform&)> set;
        double nz;  // the fixture's triangles lie in Z = 0 with normal +Z
        bool turns;
    } cases[] = {
        {"shift and uniform scale", [](auto& t, PointTransform&) {
             t[tfFactorX] = t[tfFactorY] = t[tfFactorZ] = QStringLiteral("3");
             t[tfOffsetZ] = QStringLiteral("5");
         }, 1.0, false},
        {"omega 180 degrees", [](auto& t, PointTransform&) { t[tfAngle1] = QStringLiteral("200"); }, -1.0, true},
        {"swap X and Y", [](auto&, PointTransform& p) { p.Axes = {2, 1, 3}; }, -1.0, true},
        {"mirror in X", [](auto& t, PointTransform&) { t[tfFactorX] = QStringLiteral("-1"); }, -1.0, true},
        {"X into Z: upright", [](auto&, PointTransform& p) { p.Axes = {3, 2, 1}; }, 0.0, true},
    };
    for (const Case& c : cases) {
        auto body = MakeFixtureBody();
        ASSERT_NEAR(body->Triangles.Triangles[0].Normal.Z, 1.0, 1e-12);
        auto texts = transformDefaults();
        PointTransform t;
        c.set(texts, t);
        const std::array<int, 3> axes = t.Axes;
        // The texts are read in gon. The axes a case set on t are saved before the read and put
        // back after it.
        ASSERT_EQ(ReadPointTransform(texts, 1, 2, 0, t), -1) << c.what;  // gon
        t.Axes = axes;
        // Expected to be true for every case except the shift with uniform scaling. For axes {3,
        // 2, 1} the normal ends up along X, so its Z is 0.
        EXPECT_EQ(TransformTurnsNormals(t), c.turns) << c.what;
        TransformScope scope;
        // With points off and triangles on, only the mesh goes into the fresh target, which gets
        // both triangles and their count.
        scope.Points = false;
        scope.Triangles = true;
        TBodyRecord target;
        EXPECT_EQ(TransformObjectData(t, *body, target, scope, nullptr, nullptr).Triangles, 2);
        for (const TriangleRecord& tr : target.Triangles.Triangles)
            EXPECT_NEAR(tr.Normal.Z, c.nz, 1e-12) << c.what;
        EXPECT_EQ(target.Triangles.TriangleCount, 2);
    }
}

TEST_F(TransformPointsTest, CloudIntoASmallerTargetKeepsItsColours)
{
    auto source = MakeFixtureBody();
    TBodyRecord target;
    // The target already holds one coloured cloud point, fewer than the source's 12.
    target.PointCloud = std::make_unique<TPointCloud>();
    target.PointCloud->CloudPoints.resize(1);
    target.PointCloud->CloudPoints[0].Color = 0xABCDEF;
    target.PointCloud->CloudCount = 1;
    auto texts = transformDefaults();
    texts[tfOffsetX] = QStringLiteral("100");
    TransformScope scope;
    scope.Points = false;
    scope.Cloud = true;
    EXPECT_EQ(TransformObjectData(transformRead(texts), *source, target, scope, nullptr, nullptr).CloudPoints, 12);
    const TPointCloud& cloud = *target.PointCloud;
    EXPECT_EQ(cloud.CloudCount, 12);
    // The existing point keeps its colour, the 12 positions carry the offset of 100, and the cloud
    // is marked modified.
    EXPECT_EQ(cloud.CloudPoints[0].Color, 0xABCDEFu);
    EXPECT_EQ(cloud.CloudPoints[5].X, source->PointCloud->CloudPoints[5].X + 100.0);
    EXPECT_EQ(cloud.CloudModified, 1);
}

TEST_F(TransformPointsTest, ImagesMoveWithoutRotationAndTakeTheirOwnOrder)
{
    TImageListStructure images;
    for (int number = 1; number <= 2; ++number) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        ExteriorOrientation& e = image->Orientation.Exterior;
        e.X0 = 10;
        e.Y0 = 20;
        e.Z0 = 30;
        e.Omega = 0.1;
        e.Phi = 0.2;
        e.Kappa = 0.3;
        // Image 1 uses rotation order 0 and image 2 order 4, both different from the dialog's
        // order 1.
        e.RotationOrder = number == 1 ? 0 : 4;
        AddImageRecord(images, std::move(image), false);
    }
    auto texts = transformDefaults();
    texts[tfAngle1] = QStringLiteral("0.01");
    texts[tfAngle2] = QStringLiteral("0.02");
    texts[tfAngle3] = QStringLiteral("0.03");
    // The centre at X 1000 and the factor 2 show that positions are scaled but not turned about
    // the centre.
    texts[tfCentreX] = QStringLiteral("1000");
    texts[tfFactorX] = QStringLiteral("2");
    PointTransform t;
    ASSERT_EQ(ReadPointTransform(texts, 1, 0, 1, t), -1);  // radians; the dialog's order 1
    TBodyRecord body;
    TransformScope scope;
    scope.Points = false;
    scope.Images = true;
    scope.CurrentImageOnly = true;
    // Only the image passed as current, image 2, is transformed in this first run.
    EXPECT_EQ(TransformObjectData(t, body, body, scope, &images, images.Object(1)).Images, 1);
    EXPECT_EQ(images.Object(0)->Orientation.Exterior.X0, 10.0);  // only the current image
    scope.CurrentImageOnly = false;
    // This run covers both images, so image 2 is transformed a second time. Its X0 goes 10 → 20 →
    // 40 and its omega 0.1 + 0.01 + 0.01 = 0.12, against 20 and 0.11 for image 1.
    EXPECT_EQ(TransformObjectData(t, body, body, scope, &images, nullptr).Images, 2);
    for (int i = 0; i < 2; ++i) {
        const ExteriorOrientation& e = images.Object(i)->Orientation.Exterior;
        EXPECT_EQ(e.X0, i == 0 ? 20.0 : 40.0);  // factor, no turn about the centre
        EXPECT_EQ(e.Y0, 20.0);
        EXPECT_NEAR(e.Omega, i == 0 ? 0.11 : 0.12, 1e-12);
        Matrix3x3 R;
        // The stored matrix must equal one rebuilt from the new angles in the image's own order,
        // and differ clearly from one built in the dialog's order.
        RotationMatrix(R, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(e.RotationMatrix.e[k], R.e[k], 1e-12) << i;
        Matrix3x3 dialogOrder;
        RotationMatrix(dialogOrder, 1, e.Omega, e.Phi, e.Kappa);
        EXPECT_GT(std::abs(e.RotationMatrix(1, 3) - dialogOrder(1, 3)) + std::abs(e.RotationMatrix(3, 1) - dialogOrder(3, 1)), 1e-6);
    }
}

TEST_F(TransformPointsTest, NoiseIsGaussianWithTheSigma)
{
    // A fixed seed makes the noise repeatable from run to run.
    SeedProgramRandom(4711);
    TBodyRecord body;
    body.PointCloud = MakeGridCloud(100, 100, 1.0, 1.0, 0.0, 0.0, 0);
    const PointCloudArray before = body.PointCloud->CloudPoints;
    auto texts = transformDefaults();
    texts[tfSigma] = QStringLiteral("2");
    PointTransform t = transformRead(texts);
    // Noise is switched on after the read. The sigma text of 2 sets its spread.
    t.Noise = true;
    TransformScope scope;
    scope.Points = false;
    scope.Cloud = true;
    TransformObjectData(t, body, body, scope, nullptr, nullptr);
    double sum = 0, squares = 0;
    // Only Z is compared. The mean change must lie near 0 and the root mean square near the sigma
    // of 2.
    for (size_t i = 0; i < before.size(); ++i) {
        const double d = body.PointCloud->CloudPoints[i].Z - before[i].Z;
        sum += d;
        squares += d * d;
    }
    const double n = double(before.size());
    EXPECT_NEAR(sum / n, 0.0, 0.1);
    EXPECT_NEAR(std::sqrt(squares / n), 2.0, 0.1);
}

TEST_F(TransformPointsTest, AbortLeavesTargetSourceAndImagesAsTheyWere)
{
    // Big enough a cloud for several progress steps; abort at the start, part-way, at the very
    // end, or never; into the source itself or into a new object.
    struct Case {
        int abortAt;
        bool intoSource;
    } cases[] = {{0, true}, {40, true}, {100, true}, {-1, true}, {0, false}, {40, false}, {100, false}, {-1, false}};
    for (const Case& c : cases) {
        const std::string what = "abort at " + std::to_string(c.abortAt) + (c.intoSource ? ", in place" : ", new target");
        auto source = MakeFixtureBody();
        TPointCloud& cloud = *source->PointCloud;
        // 300000 cloud points whose X equals their index make the last point's X a known value,
        // 299999.
        cloud.CloudPoints.resize(300000);
        for (size_t i = 0; i < cloud.CloudPoints.size(); ++i)
            cloud.CloudPoints[i].X = double(i);
        cloud.CloudCount = 300000;
        const XYZcoordinates points = source->Points->Points;
        const TriangleList mesh = source->Triangles.Triangles;
        TImageListStructure images;
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = 1;
        record->Orientation.Exterior.X0 = 5.0;
        AddImageRecord(images, std::move(record), false);
        TImageRecord* image = images.Object(0);
        TBodyRecord other;
        TBodyRecord& target = c.intoSource ? *source : other;
        auto texts = transformDefaults();
        texts[tfOffsetX] = QStringLiteral("1000");
        TransformScope scope;
        scope.Cloud = scope.Triangles = scope.Images = true;
        // The bar is given abortAt and lends its Abort flag to the transform.
        TAbortingBar bar(c.abortAt);
        const TransformCounts counts =
            TransformObjectData(transformRead(texts), *source, target, scope, &images, nullptr, &bar, &bar.Abort);
        // The bar is shown once and hidden once, whether or not the run aborts.
        EXPECT_EQ(bar.Shown, 1) << what;
        EXPECT_EQ(bar.Hidden, 1) << what;
        const bool ran = c.abortAt < 0;
        ASSERT_FALSE(bar.Positions.empty()) << what;
        // A full run ends at position 100. An aborted one stops at or after the abort position.
        if (ran)
            EXPECT_EQ(bar.Positions.back(), 100) << what;
        else
            EXPECT_GE(bar.Positions.back(), c.abortAt) << what;
        // An abort reports zero for every count and leaves the image's X0 at 5. A full run moves
        // it to 1005 by the offset of 1000.
        EXPECT_EQ(counts.Points, ran ? int(points.size()) : 0) << what;
        EXPECT_EQ(counts.CloudPoints, ran ? 300000 : 0) << what;
        EXPECT_EQ(counts.Triangles, ran ? 2 : 0) << what;
        EXPECT_EQ(counts.Images, ran ? 1 : 0) << what;
        EXPECT_EQ(image->Orientation.Exterior.X0, ran ? 1005.0 : 5.0) << what;
        // The source keeps its data unless it is the target of a run that went through.
        const double shift = ran && c.intoSource ? 1000.0 : 0.0;
        ASSERT_EQ(source->Points->Points.size(), points.size()) << what;
        EXPECT_EQ(source->Points->Points[2].X, points[2].X + shift) << what;
        EXPECT_EQ(source->PointCloud->CloudPoints[299999].X, 299999.0 + shift) << what;
        EXPECT_EQ(source->Triangles.Triangles[1].Vertices[0].X, mesh[1].Vertices[0].X + shift) << what;
        // A new target receives points and a cloud only from a completed run, whose last cloud X
        // is 299999 + 1000.
        if (!c.intoSource) {
            EXPECT_EQ(bool(other.Points), ran) << what;
            EXPECT_EQ(bool(other.PointCloud), ran) << what;
            EXPECT_EQ(other.Triangles.Triangles.size(), ran ? 2u : 0u) << what;
            if (ran)
                EXPECT_EQ(other.PointCloud->CloudPoints[299999].X, 300999.0) << what;
        }
    }
}
