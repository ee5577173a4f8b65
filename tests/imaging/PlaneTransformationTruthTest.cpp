// The transformation dialog (Rectification > Transformations) against the truth: on copies of the
// facade example, whose pictures were rendered from known orientations onto exact targets, and on
// small synthetic scenes. Each case runs the functions the dialog runs with its options: the pairs of
// the checked rows in the chosen plane, the fit of the chosen type, then either "Assign" (the block
// the rectification uses, checked at target points left out of the fit) or the orientation group's
// "Calculate" (with or without "Calibration") and "Assign" (the pose stored in the image).

#include "Bodies.h"
#include "CameraModel.h"
#include "FacadeTruth.h"
#include "ObjectPoints.h"
#include "PlaneTransformation.h"
#include "PointConversions.h"
#include "Rotations.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Transform2D.h"
#include "TruthRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The scene a case looks at.
enum PlaneScene : int {
    psFacade,    // the facade as it was made: the wall is Y = 0, the ground Z = 0
    psTurnedYZ,  // the facade turned about Z: the wall is the plane X = 0
    psMovedYZ,   // turned so and moved: the wall is X = 3000, far from the plane's origin
    psTurnedXY,  // the facade laid back: the wall is Z = -2000, the origin 30 m beside the pictures
    psMovedXZ,   // moved along all three axes: the wall is Y = 5000
    psUpward,    // synthetic: a camera close below a wall of targets, looking up at 46 degrees
    psUpwardM,   // the same in metres
};

// Object -> scene coordinates: T p + shift.
struct SceneFrame {
    double T[3][3];
    double shift[3];
};
const SceneFrame kFrames[] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}},
    {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 0}},
    {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {3000, -20000, 500}},
    {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {30000, 0, -2000}},
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-2000, 5000, 300}},
};

void frameObjectPoint(const SceneFrame& f, ObjectPointRecord& p)
{
    const double in[3] = {p.X, p.Y, p.Z};
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = f.T[i][0] * in[0] + f.T[i][1] * in[1] + f.T[i][2] * in[2] + f.shift[i];
    p.X = out[0], p.Y = out[1], p.Z = out[2];
}

void frameOrientation(const SceneFrame& f, ExteriorOrientation& E)
{
    ObjectPointRecord C;
    C.X = E.X0, C.Y = E.Y0, C.Z = E.Z0;
    frameObjectPoint(f, C);
    E.X0 = C.X, E.Y0 = C.Y, E.Z0 = C.Z;
    Matrix3x3 R;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            R(i, j) = f.T[i - 1][0] * E.RotationMatrix(1, j) + f.T[i - 1][1] * E.RotationMatrix(2, j)
                      + f.T[i - 1][2] * E.RotationMatrix(3, j);
    E.RotationMatrix = R;
}

// What a case works on: the image's orientation record (its interior corrects the points), its
// image points, the object's points and the truth.
struct PlaneSubject {
    ImageParameterSet Image;
    XYcoordinates ImagePoints;
    TCoordinateListXYZ Objects;
    ExteriorOrientation TruePose;
    double TrueC = 0.0;
};

// A wall of targets on Y = 0 seen by a camera with c = -8 mm and no distortion, the image points
// rounded to 0.0001 mm as the facade's are; scale 1 mm or 0.001 (metres).
void upwardScene(double scale, PlaneSubject& s)
{
    s.TrueC = -8.0;
    s.Image.Interior.Ck = -8.0;
    ExteriorOrientation& E = s.TruePose;
    E.X0 = 6000 * scale, E.Y0 = -4000 * scale, E.Z0 = 1500 * scale;
    E.Omega = 1.5708 + 0.8, E.Phi = 0.05, E.Kappa = 0.02;
    RotationMatrix(E.RotationMatrix, 0, E.Omega, E.Phi, E.Kappa);
    E.CoordSystem = 2;
    ImageParameterSet pose = s.Image;
    pose.Exterior = E;
    int number = 500;
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            ObjectPointRecord p;
            p.PointNumber = ++number;
            p.X = (2000 + 1000 * i) * scale;
            p.Z = (1000 + 1000 * j) * scale;
            ImagePointRecord q;
            if (!ObjectToImage(p, pose, q) || std::abs(q.X) > 4.0 || std::abs(q.Y) > 3.0)
                continue;
            q.X = std::round(q.X * 1e4) / 1e4;
            q.Y = std::round(q.Y * 1e4) / 1e4;
            q.PointNumber = number;
            AddPointXYZ(s.Objects, p);
            s.ImagePoints.push_back(q);
        }
}

enum PlaneRoad { roadBlock, roadOrientation };

struct PlaneCase {
    const char* name;
    PlaneScene scene;
    int image;                // facade scenes: the image
    const char* body;         // facade scenes: "Control points", "Check points" or "Wall" (both on the wall)
    std::uint8_t plane;       // 1 XY, 2 XZ, 3 YZ
    std::vector<int> fitted;  // the object rows checked; empty: every point of the synthetic scene
    std::uint8_t type;
    int degree;
    PlaneRoad road;
    bool calibrate;
    double c0;                // the principal distance in the orientation group when Calculate is pressed
    int status;
    double tolerance;         // image mm at the points left out (block), object mm of the position
    double angleTolerance = 5e-4;  // of the rotation matrix's elements
};

class PlaneTransformationTruth : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OpenFacadeCopy(folder), 0); }
    void TearDown() override { CloseFacadeCopy(); }

    // The facade image's record, its points, the body's points in the scene's frame and the truth.
    void facadeSubject(const PlaneCase& k, PlaneSubject& s)
    {
        const TImageRecord* image = GetImageRecord(ProjectImages, k.image);
        ASSERT_TRUE(image && image->ImagePoints);
        s.Image = image->Orientation;
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            if (!p.PointOff)
                s.ImagePoints.push_back(p);
        const bool wall = QString::fromLatin1(k.body) == QLatin1String("Wall");
        for (const char* name : {"Control points", "Check points"}) {
            const TBodyRecord* body = ProjectObjects.Find(QString::fromLatin1(name));
            ASSERT_TRUE(body && body->Points);
            if (!wall && QString::fromLatin1(name) != QLatin1String(k.body))
                continue;
            for (ObjectPointRecord p : body->Points->Points) {
                if (wall && p.Y != 0.0)
                    continue;
                frameObjectPoint(kFrames[k.scene], p);
                AddPointXYZ(s.Objects, p);
            }
        }
        s.TruePose = FacadeTrueOrientation(folder, k.image);
        ASSERT_EQ(s.TruePose.CoordSystem, 2);
        frameOrientation(kFrames[k.scene], s.TruePose);
        s.TrueC = -8.0;
        ASSERT_DOUBLE_EQ(s.Image.Interior.Ck, s.TrueC);
    }

    TempFolder folder;
};

TEST_F(PlaneTransformationTruth, EveryPlaneTypeAndOrientationAgainstTheTruth)
{
    const std::vector<int> wall7 = {1, 3, 5, 6}, wall1 = {1, 2, 4, 5, 6}, wall6 = {1, 2, 5, 6};
    const std::vector<int> all;
    // clang-format off
    const PlaneCase cases[] = {
        // "Assign": the block the rectification maps plane points with, at the targets left out.
        {"projective XZ, oblique image 1",  psFacade, 1, "Wall", 2, wall1, ptProjective, 1, roadBlock, false, -8, 0, 0.0005},
        {"affine XZ, straight image 7",     psFacade, 7, "Wall", 2, wall7, ptAffine, 1, roadBlock, false, -8, 0, 0.0005},
        {"Helmert XZ, straight image 7",    psFacade, 7, "Wall", 2, wall7, ptHelmert, 1, roadBlock, false, -8, 0, 0.0005},
        {"polynomial 1 XZ, image 7",        psFacade, 7, "Wall", 2, wall7, ptPolynomial, 1, roadBlock, false, -8, 0, 0.0005},
        {"polynomial 2 XZ, image 7",        psFacade, 7, "Wall", 2, {1, 3, 5, 6, 101, 102}, ptPolynomial, 2, roadBlock, false, -8, 0, 0.0005},
        {"projective YZ, turned, image 3",  psTurnedYZ, 3, "Wall", 3, {1, 2, 3, 5, 6}, ptProjective, 1, roadBlock, false, -8, 0, 0.0005},
        {"bilinear",                        psFacade, 7, "Wall", 2, wall7, ptBilinear, 1, roadBlock, false, -8, 2016, 0},
        {"polynomial 4 (beyond the fit's 3)", psUpward, 0, "", 2, all, ptPolynomial, 4, roadBlock, false, -8, 2004, 0},
        // The orientation group: the pose stored by "Assign" in object coordinates, c as given.
        {"wall XZ, straight image 7",       psFacade, 7, "Control points", 2, wall7, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall XZ, check points, image 7",  psFacade, 7, "Check points", 2, {101, 102, 103, 104, 105}, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall XZ, oblique image 1",        psFacade, 1, "Control points", 2, wall1, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall XZ, from above, image 4",    psFacade, 4, "Control points", 2, wall1, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall XZ, tilted image 6",         psFacade, 6, "Control points", 2, wall6, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall XZ moved, image 2",          psMovedXZ, 2, "Control points", 2, {1, 2, 3, 4, 5, 6}, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall YZ turned, image 1",         psTurnedYZ, 1, "Control points", 3, wall1, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall YZ turned and moved, image 3", psMovedYZ, 3, "Control points", 3, {1, 2, 3, 5, 6}, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        // Four targets close together on the ground, seen at a grazing angle: the image points' rounding
        // to 0.0001 mm alone moves the pose by 32 mm (exact projections give it to 0.01 mm).
        {"ground XY, image 4",              psFacade, 4, "Check points", 1, {107, 108, 109, 110}, ptProjective, 1, roadOrientation, false, -8, 0, 50, 4e-3},
        {"wall XY laid back, origin behind image 1", psTurnedXY, 1, "Control points", 1, wall1, ptProjective, 1, roadOrientation, false, -8, 0, 5},
        {"wall XZ, Helmert, straight image 7", psFacade, 7, "Control points", 2, wall7, ptHelmert, 1, roadOrientation, false, -8, 0, 5},
        {"wall XZ, affine, straight image 7",  psFacade, 7, "Control points", 2, wall7, ptAffine, 1, roadOrientation, false, -8, 0, 5},
        {"from a polynomial fit",           psFacade, 7, "Control points", 2, wall7, ptPolynomial, 1, roadOrientation, false, -8, 2016, 0},
        // "Calibration": c found where the passes reach it, else a status and nothing changed.
        {"calibration, image 1 from -8",    psFacade, 1, "Control points", 2, wall1, ptProjective, 1, roadOrientation, true, -8, 0, 5},
        // Views whose passes run away from c: started at c, they stay there.
        {"calibration, image 4 from -8",    psFacade, 4, "Control points", 2, wall1, ptProjective, 1, roadOrientation, true, -8, 0, 5},
        {"calibration, image 5 from -8",    psFacade, 5, "Control points", 2, {1, 2, 3, 5, 6}, ptProjective, 1, roadOrientation, true, -8, 0, 5},
        {"calibration, image 1 from -6",    psFacade, 1, "Control points", 2, wall1, ptProjective, 1, roadOrientation, true, -6, 2012, 0},
        {"calibration, image 1 from -10",   psFacade, 1, "Control points", 2, wall1, ptProjective, 1, roadOrientation, true, -10, 2012, 0},
        {"calibration, image 6 from -10",   psFacade, 6, "Control points", 2, wall6, ptProjective, 1, roadOrientation, true, -10, 2012, 0},
        {"calibration, straight image 7",   psFacade, 7, "Control points", 2, wall7, ptProjective, 1, roadOrientation, true, -6, 2010, 0},
        {"calibration, upward view from -6",  psUpward, 0, "", 2, all, ptProjective, 1, roadOrientation, true, -6, 0, 5},
        {"calibration, upward view from -10", psUpward, 0, "", 2, all, ptProjective, 1, roadOrientation, true, -10, 0, 5},
        {"calibration, upward view in metres from -6", psUpwardM, 0, "", 2, all, ptProjective, 1, roadOrientation, true, -6, 0, 5},
        // Passes that creep and stop short of c, though the rotation's columns come out orthonormal.
        {"calibration, image 2 from -6",    psFacade, 2, "Control points", 2, {1, 2, 3, 4, 5, 6}, ptProjective, 1, roadOrientation, true, -6, 2012, 0},
        {"calibration, image 6 from -9",    psFacade, 6, "Control points", 2, wall6, ptProjective, 1, roadOrientation, true, -9, 2012, 0},
    };
    // clang-format on
    for (const PlaneCase& k : cases) {
        SCOPED_TRACE(k.name);
        PlaneSubject s;
        if (k.scene == psUpward || k.scene == psUpwardM)
            upwardScene(k.scene == psUpward ? 1.0 : 0.001, s);
        else
            facadeSubject(k, s);
        std::vector<int> numbers = k.fitted;
        if (numbers.empty())
            for (const ObjectPointRecord& p : s.Objects.Points)
                numbers.push_back(p.PointNumber);

        PlanePointPairs pairs;
        CollectPlanePointPairs(s.Image, s.ImagePoints, s.Objects, numbers, k.plane, true, pairs);
        ASSERT_EQ(pairs.Image.size(), numbers.size());
        const PlaneTransResult fit = ComputePlaneTransformation(k.type, k.degree, pairs);

        if (k.road == roadBlock) {
            EXPECT_EQ(fit.Status, k.status);
            if (fit.Status != 0)
                continue;
            // The dialog's "Assign" and the mapping of the rectification, at the other targets.
            ImageParameterSet stored = s.Image;
            stored.Exterior.ProjectivePar = fit.A;
            int checked = 0;
            for (ImagePointRecord measured : s.ImagePoints) {
                ObjectPointRecord object;
                if (FindPointXYZ(s.Objects, measured.PointNumber, object) < 0
                    || std::find(numbers.begin(), numbers.end(), measured.PointNumber) != numbers.end())
                    continue;
                ImagePointRecord planePoint, mapped, truth;
                ObjectToViewPoint(object, k.plane, false, planePoint);
                if (k.type == ptPolynomial)
                    PolynomialTransformPoint(planePoint, k.degree, fit.A, fit.YCoefficients, mapped);
                else
                    PlaneProjectiveForward(planePoint, mapped, stored);
                InteriorOrientation interior = s.Image.Interior;
                CorrectDistortion(measured, truth, interior, LayoutSettings.ImageCorrections);
                const std::string point = "point " + std::to_string(measured.PointNumber);
                ExpectNearTruth(k.name, point + " x", truth.X, mapped.X, k.tolerance);
                ExpectNearTruth(k.name, point + " y", truth.Y, mapped.Y, k.tolerance);
                ++checked;
            }
            EXPECT_GE(checked, 3);
            continue;
        }

        // The orientation group: Calculate from the fit, then Assign into the image.
        double c = k.c0;
        ExteriorOrientation camera;
        camera.X0 = 12345.0;
        const int status = CameraFromPlaneProjective(fit, pairs, c, k.calibrate, camera);
        EXPECT_EQ(status, k.status);
        if (status != 0) {
            // Nothing to assign: c and the working orientation as they were.
            EXPECT_EQ(c, k.c0);
            EXPECT_EQ(camera.X0, 12345.0);
            continue;
        }
        ImageParameterSet& image = s.Image;
        AssignPlaneOrientation(image, camera, camera.X0, camera.Y0, camera.Z0, camera.Omega, camera.Phi,
                               camera.Kappa, c, false);
        const ExteriorOrientation& E = image.Exterior;
        const ExteriorOrientation& T = s.TruePose;
        const double scale = k.scene == psUpwardM ? 0.001 : 1.0;
        ExpectNearTruth(k.name, "X0", T.X0, E.X0, k.tolerance * scale);
        ExpectNearTruth(k.name, "Y0", T.Y0, E.Y0, k.tolerance * scale);
        ExpectNearTruth(k.name, "Z0", T.Z0, E.Z0, k.tolerance * scale);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                ExpectNearTruth(k.name, "R" + std::to_string(i) + std::to_string(j), T.RotationMatrix(i, j),
                                E.RotationMatrix(i, j), k.angleTolerance);
        // The stored angles as well.
        Matrix3x3 rebuilt;
        RotationMatrix(rebuilt, E.RotationOrder, E.Omega, E.Phi, E.Kappa);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                ExpectNearTruth(k.name, "R" + std::to_string(i) + std::to_string(j) + " from the stored angles",
                                T.RotationMatrix(i, j), rebuilt(i, j), k.angleTolerance);
        ExpectNearTruth(k.name, "c", s.TrueC, image.Interior.Ck, k.calibrate ? 0.01 : 0.0);
    }
}

}  // namespace
