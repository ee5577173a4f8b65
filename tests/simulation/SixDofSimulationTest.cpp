/*
 * Tests the six-degrees-of-freedom simulation. A fixture builds a nine-point probe, a scene image
 * with its reference points, and a nominal pose. Each test runs CalculateSixDof over many
 * simulated runs and summarises them with ComputeSixDofStatistics. Program state is reset before
 * and after every test, and the random generator gets a fixed seed, so noisy runs repeat exactly.
 * The tests cover how ComputeSixDof builds a pose from two orientations, noise-free runs, point
 * replacement, the failure code and its log line, the log layout, distortion noise and abort.
 */
#include <gtest/gtest.h>

#include "Geometry.h"
#include "ProgramState.h"
#include "Random.h"
#include "ResectionSimulation.h"
#include "Rotations.h"
#include "Settings.h"
#include "SimulationSceneFixture.h"
#include "SixDofSimulation.h"
#include "TestSupport.h"

#include <QFile>

#include <cmath>

namespace {

// A probe of eight targets (code 0) about 0.6 x 0.4 x 0.2 m and its tip (code 1) below.
void sixDofProbe(TCoordinateListXYZ& probe)
{
    // Targets are numbered 2001 to 2008 and the tip is 2100, so tests can look up a target and the
    // tip separately.
    int number = 2001;
    for (int i = 0; i < 8; ++i) {
        ObjectPointRecord p;
        // Bit 0 of i picks X = ±0.3, bit 1 picks Y = ±0.2, and bit 2 lifts the upper four to Z =
        // 0.2. The lower four get Z = 0.05·i, which is 0, 0.05, 0.1 and 0.15 for i = 0 to 3.
        SetObjectPoint(number++, p, (i & 1) ? 0.3 : -0.3, (i & 2) ? 0.2 : -0.2, (i & 4) ? 0.2 : 0.05 * i);
        AddPointXYZ(probe, p);
    }
    ObjectPointRecord tip;
    SetObjectPoint(2100, tip, 0.0, 0.0, -0.3);
    // Code 1 marks the tip. The pairing test checks that only code-0 points reach the resections.
    tip.PointCode = 1;
    AddPointXYZ(probe, tip);
}

class SixDofSimulationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The trailing slash makes report files such as resection.txt and the run logs land in the
        // temporary folder.
        ReportFolder = folder.path() + QLatin1Char('/');
        // A fixed seed makes the noisy runs repeat from test to test.
        SeedProgramRandom(5);
        sixDofProbe(probe);
        input.Image = scene.image.get();
        input.ReferenceImage = &scene.reference;
        input.LocatorImage = &probe;
        // The arguments are X0, Y0, Z0, Omega, Phi and Kappa, in that order, as the expected
        // arrays below read them.
        input.Nominal = SixDofNominalPose(0.2, -0.1, 0.3, 0.1, -0.05, 0.3);
        input.HasTip = true;
        // These are the same local coordinates as probe point 2100.
        input.Tip = Vector3{0.0, 0.0, -0.3};
        input.Count = 20;
    }
    void TearDown() override { ResetProgramState(); }
    TempFolder folder;
    SimulationScene scene;
    TCoordinateListXYZ probe;
    TSixDofInput input;
};

TEST_F(SixDofSimulationTest, ThePoseFollowsFromTheTwoOrientations)
{
    // The reference orientation is built as the pose applied to the locator: its rotation is
    // pose·locator, and its centre is the locator centre moved by the pose. ComputeSixDof must
    // recover the pose exactly and move the local tip by it.
    const ExteriorOrientation pose = SixDofNominalPose(1.0, 2.0, -0.5, 0.2, -0.4, 1.1);
    ExteriorOrientation locator = SixDofNominalPose(3.0, -1.0, 4.0, 0.3, 0.1, -0.7);
    ExteriorOrientation reference = locator;
    Matrix33Multiply(pose.RotationMatrix, locator.RotationMatrix, reference.RotationMatrix);
    ObjectPointRecord centre, moved;
    SetObjectPoint(1, centre, locator.X0, locator.Y0, locator.Z0);
    TransformObjectPoint(centre, pose, moved);
    reference.X0 = moved.X;
    reference.Y0 = moved.Y;
    reference.Z0 = moved.Z;

    ExteriorOrientation result;
    Vector3 tip;
    ComputeSixDof(reference, locator, Vector3{0.1, 0.2, 0.3}, result, tip);
    const double expected[6] = {1.0, 2.0, -0.5, 0.2, -0.4, 1.1};
    const double got[6] = {result.X0, result.Y0, result.Z0, result.Omega, result.Phi, result.Kappa};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(got[k], expected[k], 1e-12) << k;
    ObjectPointRecord local, global;
    SetObjectPoint(1, local, 0.1, 0.2, 0.3);
    TransformObjectPoint(local, pose, global);
    EXPECT_NEAR(tip.X, global.X, 1e-12);
    EXPECT_NEAR(tip.Y, global.Y, 1e-12);
    EXPECT_NEAR(tip.Z, global.Z, 1e-12);
}

TEST_F(SixDofSimulationTest, WithoutNoiseEveryRunGivesTheNominalPose)
{
    struct Case {
        const char* name;
        bool resectionOnly;
        bool distortion;
        double tolerance;  // the distortion correction is an approximate inverse of the distortion
    } cases[] = {{"reference and probe", false, false, 1e-7},
                 {"resection only with pose 0: the identity", true, false, 1e-7},
                 {"distortion applied and removed", false, true, 2e-6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy, so its changes never leak into the next case.
        TSixDofInput run = input;
        run.ApplyDistortion = c.distortion;
        run.Corrections = LayoutSettings.ImageCorrections;
        if (c.resectionOnly) {
            // The reference points serve as the locator as well, so both resections solve the same
            // problem and the relative pose is the identity.
            run.LocatorImage = &scene.reference;
            run.Nominal = SixDofNominalPose(0, 0, 0, 0, 0, 0);
        }
        std::vector<TSixDofRun> runs;
        ASSERT_EQ(CalculateSixDof(run, runs), 0);
        ASSERT_EQ(runs.size(), 20u);
        const TSixDofStatistics s = ComputeSixDofStatistics(runs);
        const ExteriorOrientation& n = run.Nominal;
        const double expected[6] = {n.X0, n.Y0, n.Z0, n.Omega, n.Phi, n.Kappa};
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(s.Mean[size_t(k)], expected[k], c.tolerance) << k;
            // Without noise every run is identical, so the spread and range of each pose component
            // must be zero.
            EXPECT_NEAR(s.Sigma[size_t(k)], 0.0, 1e-7) << k;
            EXPECT_NEAR(s.Span(k), 0.0, 1e-7) << k;
        }
        ObjectPointRecord local, global;
        SetObjectPoint(1, local, 0.0, 0.0, -0.3);
        TransformObjectPoint(local, n, global);
        EXPECT_NEAR(s.TipMean[0], global.X, c.tolerance);
        EXPECT_NEAR(s.TipMean[2], global.Z, c.tolerance);
        EXPECT_NEAR(s.TipSigma[1], 0.0, 1e-7);
    }
}

TEST_F(SixDofSimulationTest, CalculateReplacesTheImagePointsAndTheTipNeverEntersTheResections)
{
    std::vector<TSixDofRun> runs;
    ASSERT_EQ(CalculateSixDof(input, runs), 0);
    const TCoordinateListXY& points = *scene.image->ImagePoints;
    ImagePointRecord q;
    EXPECT_GE(FindPointXY(points, 2100, q), 0);  // the tip is projected ...
    const TResectionPointPairs pairs = CollectSixDofPairs(*scene.image, probe);
    EXPECT_EQ(pairs.Object.size(), 8u);          // ... but not used
    for (const ObjectPointRecord& p : pairs.Object)
        EXPECT_EQ(p.PointCode, 0);
    // The image now holds every simulated point: all reference points plus all nine probe points,
    // tip included.
    EXPECT_EQ(points.Count, scene.reference.Count + probe.Count);
    // The noise-free start resections leave their protocol.
    QFile protocol(folder.file(QStringLiteral("resection.txt")));
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    // One protocol is written per start resection (reference and locator), so the marker appears
    // twice.
    EXPECT_EQ(QString::fromUtf8(protocol.readAll()).count(QStringLiteral("Final result:")), 2);
}

// A failing calculation has still replaced the measured points by the simulated ones.
TEST_F(SixDofSimulationTest, TooFewLocatorPointsFailAndLeaveTheSimulatedPoints)
{
    scene.Photograph(0);
    ImagePointRecord q;
    // Point 2001 is absent before the call, so finding it afterwards proves the simulated points
    // were written in.
    ASSERT_LT(FindPointXY(*scene.image->ImagePoints, 2001, q), 0);
    // Only three targets keep code 0, which is too few for the locator resection. The call returns
    // 2003 and writes that error to the log.
    for (int i = 0; i < 5; ++i)
        probe.Points[size_t(i)].PointCode = 7;
    input.LogFile = QStringLiteral("simu6dof.txt");
    std::vector<TSixDofRun> runs;
    EXPECT_EQ(CalculateSixDof(input, runs), 2003);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(scene.image->ImagePoints->Count, scene.reference.Count + probe.Count);
    EXPECT_GE(FindPointXY(*scene.image->ImagePoints, 2001, q), 0);
    QFile log(folder.file(QStringLiteral("simu6dof.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).trimmed(),
              QStringLiteral("Fehler 2003 beim Rückwärtsschnitt über Lokatorobjekt"));
}

TEST_F(SixDofSimulationTest, NoiseScattersThePoseAndTheLogHoldsThirteenLinesPerRun)
{
    // Noise is put on the image points, the reference points and the locator points, each with its
    // own amount.
    input.ImageNoise = SetNoiseValue(true, 0.001);
    input.ReferenceNoise = SetNoiseValue(true, 0.0005);
    input.LocatorNoise = SetNoiseValue(true, 0.0002);
    input.Count = 30;
    input.LogFile = QStringLiteral("simu6dof.txt");
    std::vector<TSixDofRun> runs;
    ASSERT_EQ(CalculateSixDof(input, runs), 0);
    const TSixDofStatistics s = ComputeSixDofStatistics(runs);
    for (int k = 0; k < 6; ++k) {
        EXPECT_GT(s.Sigma[size_t(k)], 0.0) << k;
        // Over 30 runs, the range of each component must exceed its standard deviation.
        EXPECT_GT(s.Span(k), s.Sigma[size_t(k)]) << k;
    }
    EXPECT_GT(s.TipSigma[0], 0.0);
    EXPECT_NEAR(s.Mean[0], 0.2, 0.01);
    QFile log(folder.file(QStringLiteral("simu6dof.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 30 * 13);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("0  Referenz   ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("0  Lokator   ")));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("0  6DOF   ")));
    EXPECT_TRUE(lines[12].startsWith(QStringLiteral("Probing tip   ")));
}

// With "Noise to camera data" and "Apply distortion", noise on a distortion term alone reaches both
// resections: the working camera's distortion is put on the points and the image's own taken off.
TEST_F(SixDofSimulationTest, NoiseOnTheDistortionTermsScattersThePose)
{
    FunctionParameters& f = FunctionSettings;
    // Every interior-orientation noise term is switched off, so A1 is the only noise source.
    for (OptionalValue* v : {&f.PrincDistNoise, &f.PrincPtXNoise, &f.PrincPtYNoise, &f.A1Noise, &f.A2Noise, &f.A3Noise,
                             &f.B1Noise, &f.B2Noise, &f.C1Noise, &f.C2Noise})
        *v = SetNoiseValue(false, 0.0);
    const double a1 = scene.image->Orientation.Interior.A1;
    ASSERT_NE(a1, 0.0);
    // The noise is 20 % of |A1|. The assertion above guarantees this amount is not zero.
    f.A1Noise = SetNoiseValue(true, 0.2 * std::abs(a1));
    input.InteriorNoise = true;
    input.ApplyDistortion = true;
    input.Corrections = LayoutSettings.ImageCorrections;
    std::vector<TSixDofRun> runs;
    ASSERT_EQ(CalculateSixDof(input, runs), 0);
    const TSixDofStatistics s = ComputeSixDofStatistics(runs);
    for (int k = 0; k < 6; ++k)
        EXPECT_GT(s.Sigma[size_t(k)], 1e-7) << k;
    EXPECT_GT(s.TipSigma[0] + s.TipSigma[1] + s.TipSigma[2], 1e-7);
}

TEST_F(SixDofSimulationTest, AnAbortPutsTheImagePointsBack)
{
    scene.Photograph(0);
    const int before = scene.image->ImagePoints->Count;
    // The callback returns false once two runs are done. This aborts the calculation, which must
    // return the abort code and restore the original point count.
    input.Progress = [](int done, int) { return done < 2; };
    std::vector<TSixDofRun> runs;
    EXPECT_EQ(CalculateSixDof(input, runs), SixDofSimulationAborted);
    EXPECT_EQ(scene.image->ImagePoints->Count, before);
}

}  // namespace
