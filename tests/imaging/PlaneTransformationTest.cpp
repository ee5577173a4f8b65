/*
 * Tests the plane-transformation helpers one stage at a time: how many object rows are shown, how
 * checked points are paired in a chosen plane, the fits and their parameter rows, the camera
 * recovered from a projective fit, how an orientation is assigned, and the principal distance
 * shown in pixels. Each test starts from reset settings and program state. The report folder
 * points at a temporary directory, so the fit's transformation.txt lands there and is checked.
 */
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PlaneTransformation.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

class PlaneTransformationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and program state are global, so each test resets them and no case sees what an
        // earlier one changed.
        ResetSettings();
        ResetProgramState();
        ASSERT_TRUE(folder_.isValid());
        // ComputePlaneTransformation writes its report here; FitStatusAndParameterRowsByType looks
        // for transformation.txt in this folder.
        ReportFolder = folder_.path();
    }
    void TearDown() override { ReportFolder.clear(); }
    QTemporaryDir folder_;
};

// A camera 40 units above a grid of points on the ground plane, looking down with a tilt, c = -0.15.
struct planeTransScene {
    ImageParameterSet camera;
    TCoordinateListXYZ objects;
    XYcoordinates image;
    std::vector<int> numbers;
    // Builds a 5 by 4 grid, giving 20 points numbered 101 to 120 with X from 2 to 22 and Y from
    // -15 to 0. Each image point comes from ObjectToImage with the same camera, so the projective
    // fit on them is exact.
    planeTransScene()
    {
        camera.Interior.Ck = -0.15;
        camera.Exterior.X0 = 12.0;
        camera.Exterior.Y0 = -7.0;
        camera.Exterior.Z0 = 40.0;
        camera.Exterior.Omega = 0.12;
        camera.Exterior.Phi = -0.08;
        camera.Exterior.Kappa = 0.5;
        // The matrix is built from the same three angles stored above, so the angles and the
        // matrix of the exterior orientation agree.
        RotationMatrix(camera.Exterior.RotationMatrix, 0, 0.12, -0.08, 0.5);
        int number = 100;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 4; ++j) {
                ObjectPointRecord p;
                p.PointNumber = ++number;
                p.X = 2.0 + 5.0 * i;
                p.Y = -15.0 + 5.0 * j;
                AddPointXYZ(objects, p);
                ImagePointRecord q;
                EXPECT_TRUE(ObjectToImage(p, camera, q));
                q.PointNumber = number;
                image.push_back(q);
                numbers.push_back(number);
            }
        }
    }
};

TEST_F(PlaneTransformationTest, ObjectRowsAboveTheLimitAsk)
{
    struct Case {
        int count;
        bool askedBefore, answer;
        int rows, asks;
        bool askedAfter;
    };
    // Around a limit of 1000: 1000 rows are never asked about. At 1001 the callback runs once;
    // "no" caps the rows at 1000 and "yes" keeps all 1001 and sets the asked flag. Once asked,
    // 5000 rows come back without asking again.
    const Case cases[] = {
        {1000, false, false, 1000, 0, false}, {1001, false, false, 1000, 1, false},
        {1001, false, true, 1001, 1, true},   {5000, true, false, 5000, 0, true},
    };
    for (const Case& c : cases) {
        bool asked = c.askedBefore;
        int asks = 0;
        const int rows = PlaneObjectRowCount(c.count, asked, [&] {
            ++asks;
            return c.answer;
        });
        EXPECT_EQ(rows, c.rows) << c.count;
        EXPECT_EQ(asks, c.asks) << c.count;
        EXPECT_EQ(asked, c.askedAfter) << c.count;
    }
}

TEST_F(PlaneTransformationTest, PairsNeedBothChecksAndTakeThePlane)
{
    planeTransScene scene;
    ObjectPointRecord p;
    p.PointNumber = 500;
    p.X = 1;
    p.Y = 2;
    p.Z = 3;
    AddPointXYZ(scene.objects, p);
    ImagePointRecord q;
    q.PointNumber = 500;
    q.X = 0.01;
    q.Y = 0.02;
    struct Case {
        std::uint8_t plane;
        double u, v;
    };
    // Point 500 at (1, 2, 3) gives the plane coordinates (1, 2) in plane 1, (1, 3) in plane 2 and
    // (2, 3) in plane 3.
    for (const Case& c : {Case{1, 1, 2}, Case{2, 1, 3}, Case{3, 2, 3}}) {
        PlanePointPairs pairs;
        // 500 and 101 checked in both; 102 only in the image list; 103 only in the object list.
        const XYcoordinates checkedImage = {q, scene.image[0], scene.image[1]};
        // Point 103 has no checked image point, so it is skipped and the count is 2. The pairs
        // follow the order of the number list, so 500 comes first and 101 second.
        EXPECT_EQ(CollectPlanePointPairs(scene.camera, checkedImage, scene.objects, {103, 500, 101}, c.plane, true,
                                         pairs),
                  2);
        ASSERT_EQ(pairs.Plane.size(), 2u);
        EXPECT_EQ(pairs.Plane[0].PointNumber, 500);
        EXPECT_DOUBLE_EQ(pairs.Plane[0].X, c.u) << int(c.plane);
        EXPECT_DOUBLE_EQ(pairs.Plane[0].Y, c.v) << int(c.plane);
        EXPECT_EQ(pairs.Image[1].PointNumber, 101);
    }
}

TEST_F(PlaneTransformationTest, DistortionSwitchDecidesTheCorrection)
{
    planeTransScene scene;
    scene.camera.Interior.A1 = 2.0;
    // With a nonzero A1 and this corrections setting, the flag passed to CollectPlanePointPairs
    // decides whether image coordinates are corrected or copied unchanged.
    LayoutSettings.ImageCorrections = 0x20;
    PlanePointPairs corrected, raw;
    CollectPlanePointPairs(scene.camera, scene.image, scene.objects, scene.numbers, 1, true, corrected);
    CollectPlanePointPairs(scene.camera, scene.image, scene.objects, scene.numbers, 1, false, raw);
    ASSERT_EQ(raw.Image.size(), scene.image.size());
    EXPECT_DOUBLE_EQ(raw.Image[3].X, scene.image[3].X);
    EXPECT_NE(corrected.Image[3].X, scene.image[3].X);
}

TEST_F(PlaneTransformationTest, FitStatusAndParameterRowsByType)
{
    planeTransScene scene;
    PlanePointPairs pairs;
    CollectPlanePointPairs(scene.camera, scene.image, scene.objects, scene.numbers, 1, false, pairs);
    struct Case {
        std::uint8_t type;
        int degree, status;
        size_t rows, secondRows;
    };
    // Each case gives its expected status and row counts. Projective gives 8 rows, affine and
    // Helmert 6 each, polynomial of degree 2 gives 6 rows for x and another 6 for y, and only the
    // polynomial fills the second list. Bilinear returns status 2016 but still yields 8 rows, with
    // Sigma 0.
    const Case cases[] = {
        {ptProjective, 1, 0, 8, 0}, {ptAffine, 1, 0, 6, 0},  {ptHelmert, 1, 0, 6, 0},
        {ptPolynomial, 2, 0, 6, 6}, {ptBilinear, 1, 2016, 8, 0},
    };
    for (const Case& c : cases) {
        const PlaneTransResult result = ComputePlaneTransformation(c.type, c.degree, pairs);
        EXPECT_EQ(result.Status, c.status) << int(c.type);
        EXPECT_EQ(PlaneParameterRows(c.type, c.degree, result, false).size(), c.rows) << int(c.type);
        EXPECT_EQ(PlaneParameterRows(c.type, c.degree, result, true).size(), c.secondRows) << int(c.type);
        if (c.type == ptProjective)
            EXPECT_LT(result.Sigma, 1e-9);  // exact data
        if (c.type == ptBilinear)
            EXPECT_EQ(result.Sigma, 0.0);
    }
    EXPECT_TRUE(QFile::exists(QDir(folder_.path()).filePath("transformation.txt")));

    // Three pairs give six equations against the projective's eight parameters, and the fit
    // reports 2003.
    PlanePointPairs three = pairs;
    three.Image.resize(3);
    three.Plane.resize(3);
    EXPECT_EQ(ComputePlaneTransformation(ptProjective, 1, three).Status, 2003);

    // A value as small as 5e-5 is formatted in exponent form 16 characters wide, while 1.25 is
    // shown with ten decimals.
    PlaneTransResult small;
    small.A[0] = 5e-5;
    small.A[1] = 1.25;
    const auto rows = PlaneParameterRows(ptAffine, 1, small, false);
    EXPECT_EQ(rows[0].first, "a0");
    EXPECT_EQ(rows[0].second.size(), 16);
    EXPECT_TRUE(rows[0].second.contains('e'));
    EXPECT_EQ(rows[1].second, "1.2500000000");
}

TEST_F(PlaneTransformationTest, ProjectiveFitGivesTheCameraBack)
{
    planeTransScene scene;
    PlanePointPairs pairs;
    CollectPlanePointPairs(scene.camera, scene.image, scene.objects, scene.numbers, 1, false, pairs);
    const PlaneTransResult fit = ComputePlaneTransformation(ptProjective, 1, pairs);
    ASSERT_EQ(fit.Status, 0);
    // c is passed by reference; without calibration it must come back unchanged.
    double c = -0.15;
    ExteriorOrientation camera;
    ASSERT_EQ(CameraFromPlaneProjective(fit, pairs, c, false, camera), 0);
    EXPECT_EQ(c, -0.15);
    EXPECT_NEAR(camera.X0, 12.0, 1e-4);
    EXPECT_NEAR(camera.Y0, -7.0, 1e-4);
    EXPECT_NEAR(camera.Z0, 40.0, 1e-4);
    EXPECT_NEAR(camera.Omega, 0.12, 1e-6);
    EXPECT_NEAR(camera.Phi, -0.08, 1e-6);
    EXPECT_NEAR(camera.Kappa, 0.5, 1e-6);
    // A zero principal distance gives nothing.
    c = 0.0;
    // With a principal distance of zero the result is status 2004.
    EXPECT_EQ(CameraFromPlaneProjective(fit, pairs, c, false, camera), 2004);
}

TEST_F(PlaneTransformationTest, AssignRebuildsTheMatrixOnlyForEditedAngles)
{
    ExteriorOrientation working;
    working.Omega = 0.1234567891;
    working.Phi = 0.2;
    working.Kappa = 0.3;
    RotationMatrix(working.RotationMatrix, 0, working.Omega, 0.2, 0.3);
    // Nudging one element makes it possible to tell whether the stored matrix was copied from the
    // working orientation or rebuilt from the angles.
    working.RotationMatrix(1, 1) += 1e-9;  // the calculated matrix, not quite the angles' one

    // Unedited, the angles come back rounded as they were shown; the calculated matrix is kept.
    ImageParameterSet kept;
    // With edited set to false, the working orientation's matrix is copied element for element
    // even though the angle passed is rounded. Z0 and Ck come straight from the arguments.
    AssignPlaneOrientation(kept, working, 1, 2, 3, 0.123457, 0.2, 0.3, -0.05, false);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(kept.Exterior.RotationMatrix(i, j), working.RotationMatrix(i, j)) << i << j;
    EXPECT_EQ(kept.Exterior.Z0, 3);
    EXPECT_EQ(kept.Interior.Ck, -0.05);
    EXPECT_EQ(kept.Exterior.CoordSystem, 2);

    ImageParameterSet edited;
    // With edited set to true, the matrix is rebuilt from the angles passed, here a kappa of 0.9.
    AssignPlaneOrientation(edited, working, 1, 2, 3, 0.1, 0.2, 0.9, -0.05, true);
    Matrix3x3 expected;
    RotationMatrix(expected, 0, 0.1, 0.2, 0.9);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(edited.Exterior.RotationMatrix(i, j), expected(i, j), 1e-15);
    EXPECT_EQ(edited.Exterior.Kappa, 0.9);
}

TEST_F(PlaneTransformationTest, PrincipalDistanceInPixels)
{
    struct Case {
        double px, ck;
        bool pixels;
        double shown, pxAfter;
    };
    // With px 0.005 and ck -20, pixels shows -20 / 0.005 = -4000. A px of 0 or -1 is replaced by
    // 1.0, so ck is shown unchanged.
    const Case cases[] = {{0.005, -20, true, -4000, 0.005}, {0.005, -20, false, -20, 0.005},
                          {0.0, -20, true, -20, 1.0},       {-1.0, -20, false, -20, 1.0}};
    for (const Case& c : cases) {
        InteriorOrientation io;
        io.Px = c.px;
        io.Ck = c.ck;
        EXPECT_DOUBLE_EQ(PlanePrincipalDistanceShown(io, c.pixels), c.shown) << c.px;
        EXPECT_EQ(io.Px, c.pxAfter);
    }
}

}  // namespace
