/*
 * Checks the 3D similarity transformation between two point sets through its iterative adjustment
 * (SimilarityTransformation3D), its closed form (SimilarityTransformation3DEigen) and the
 * three-point start solution (ThreePointTransformation). The test data are built by mapped(),
 * which sets target = t + m·R·source, so the expected scale, rotation and shift are known exactly.
 * The fixture resets the global settings and the similarity module before and after each test,
 * because tests change FunctionSettings, ReportFolder and MatrixDebug. Each test checks the status
 * code along with the results. Protocol files are written to a temporary folder and read back line
 * by line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "Matrix33.h"
#include "MatrixChecks.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PointMakers.h"
#include "Rotations.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "Transform3D.h"

namespace {

constexpr double pi = std::numbers::pi;

// A spread block of points, not coplanar.
XYZcoordinates block()
{
    // Seven numbered points spread in X, Y and Z. Several tests below depend on this count of 7,
    // passing it as n or expecting it as "7 points" or as the diagonal value of N.
    return NumberedObjectPoints({{0, 0, 0}, {10, 0, 1}, {10, 8, 2}, {0, 8, -1}, {5, 4, 6}, {3, 1, -4}, {7, 6, 3}});
}

// Returns a copy of source in which each point p becomes t + m·R·p, keeping the point numbers. For
// example, with R the identity, m = 2 and t = (10, 20, 30), the point (10, 0, 1) becomes (30, 20,
// 32).
XYZcoordinates mapped(const XYZcoordinates& source, double m, const Matrix3x3& R, const Vector3& t)
{
    XYZcoordinates target = source;
    for (auto& p : target) {
        Vector3 r;
        // The point is rotated first and only then scaled and shifted, so m and t are exactly the
        // MeanScale and X0/Y0/Z0 that the transformation must return.
        Matrix33Ax(R, Vector3{p.X, p.Y, p.Z}, r);
        p.X = t.X + m * r.X;
        p.Y = t.Y + m * r.Y;
        p.Z = t.Z + m * r.Z;
    }
    return target;
}

// Builds a rotation from the last angle only. The quarter-turn test expects this angle back as
// Kappa, with Omega and Phi at zero.
Matrix3x3 rotationZ(double angle)
{
    Matrix3x3 R;
    RotationMatrix(R, 0, 0, 0, angle);
    return R;
}

// Fixture shared by all tests in this file. It undoes the global state that the transformation
// reads or writes, so each test starts from defaults.
class Transform3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are reset before the module, so the module starts from default adjustment
        // parameters.
        ResetSettings();
        ResetSimilarityModule();
    }
    void TearDown() override
    {
        // Teardown also clears the text files, because the protocol tests write files through that
        // module.
        ResetSimilarityModule();
        ResetSettings();
        ResetTextFiles();
    }

    // Runs the adjustment on copies, so the caller's sets stay unreduced.
    int adjust(XYZcoordinates source, XYZcoordinates target, bool withScale, ExteriorOrientation& result,
               double& sigma0)
    {
        // The status starts at 99, so a call that never sets it cannot pass as success (0).
        int status = 99;
        InitExteriorOrientation(result);
        // An empty file name and protocol modes 0 write no protocol. Because source and target are
        // passed by value, the centroid reduction only changes these copies.
        SimilarityTransformation3D(source, target, result, withScale, static_cast<int>(source.size()), status,
                                   QString(), 0, 0, sigma0);
        return status;
    }
    int eigen(const XYZcoordinates& source, const XYZcoordinates& target, ExteriorOrientation& result)
    {
        // The eigen variant takes the sets as they are, since the tests pass const sets to it. The
        // sigma0 it writes is thrown away here.
        int status = 99;
        double sigma0 = -1;
        InitExteriorOrientation(result);
        SimilarityTransformation3DEigen(source, target, result, static_cast<int>(source.size()), status, QString(), 0,
                                        0, sigma0);
        return status;
    }
};

TEST_F(Transform3DTest, IdenticalSetsGiveTheIdentity)
{
    const XYZcoordinates source = block();
    ExteriorOrientation result;
    double sigma0 = -1;
    // Mapping the block onto itself must give scale 1, the identity rotation, zero shift and zero
    // sigma0.
    ASSERT_EQ(adjust(source, source, true, result, sigma0), 0);
    EXPECT_NEAR(result.MeanScale, 1.0, 1e-12);
    Matrix3x3 I;
    Matrix33Identity(I);
    EXPECT_LT(MaxElementDifference(result.RotationMatrix, I), 1e-12);
    EXPECT_NEAR(result.X0, 0, 1e-10);
    EXPECT_NEAR(result.Y0, 0, 1e-10);
    EXPECT_NEAR(result.Z0, 0, 1e-10);
    EXPECT_NEAR(sigma0, 0, 1e-10);
}

TEST_F(Transform3DTest, ScaledQuarterTurnIsFoundByAdjustmentAndEigenvectors)
{
    const XYZcoordinates source = block();
    const Matrix3x3 Rz = rotationZ(pi / 2);
    // Scale 2, a quarter turn about Z and shift (10, 20, 30). Both methods must recover these
    // values to rounding error.
    const XYZcoordinates target = mapped(source, 2.0, Rz, Vector3{10, 20, 30});

    ExteriorOrientation adjusted, closed;
    double sigma0 = -1;
    ASSERT_EQ(adjust(source, target, true, adjusted, sigma0), 0);
    ASSERT_EQ(eigen(source, target, closed), 0);
    // The same checks run on the adjusted result and on the closed-form result.
    for (const ExteriorOrientation* r : {&adjusted, &closed}) {
        EXPECT_NEAR(r->MeanScale, 2.0, 1e-12);
        EXPECT_LT(MaxElementDifference(r->RotationMatrix, Rz), 1e-12);
        EXPECT_NEAR(r->X0, 10, 1e-10);
        EXPECT_NEAR(r->Y0, 20, 1e-10);
        EXPECT_NEAR(r->Z0, 30, 1e-10);
        EXPECT_NEAR(r->Kappa, pi / 2, 1e-12);
        EXPECT_NEAR(r->Omega, 0, 1e-12);
        EXPECT_NEAR(r->Phi, 0, 1e-12);
    }
    // Only the adjustment returns a sigma0. It is near zero because the mapping is exact.
    EXPECT_NEAR(sigma0, 0, 1e-9);
}

// Both minimise the target-space residuals with the scale on the source side, so on noisy data
// (where the three-point start values are off) they must meet in the same optimum. A scale below 0.5
// also shows that the scale correction is applied as the relative change that it is.
TEST_F(Transform3DTest, NoisyDataGiveTheSameOptimumByAdjustmentAndEigenvectors)
{
    // The generator is reseeded for each scale, so all three scales use the same 25 points and the
    // same noise draws.
    for (const double scale : {0.3, 0.8, 4.0}) {
        std::mt19937 rng(8);
        std::uniform_real_distribution<double> coordinate(-50, 50);
        std::normal_distribution<double> noise(0.0, 0.5);
        XYZcoordinates source;
        for (int i = 0; i < 25; ++i)
            source.push_back(NumberedObjectPoints({{coordinate(rng), coordinate(rng), coordinate(rng)}})[0]);
        Matrix3x3 R;
        RotationMatrix(R, 0, 0.4, -0.7, 2.9);
        XYZcoordinates target = mapped(source, scale, R, Vector3{300, -20, 45});
        for (auto& p : target)
            p.X += noise(rng), p.Y += noise(rng), p.Z += noise(rng);

        ExteriorOrientation adjusted, closed;
        double sigma0 = -1;
        ASSERT_EQ(adjust(source, target, true, adjusted, sigma0), 0) << scale;
        ASSERT_EQ(eigen(source, target, closed), 0) << scale;
        // The noise has a standard deviation of 0.5, so a sigma0 above 0.1 shows that the
        // residuals really carry it.
        EXPECT_GT(sigma0, 0.1);
        // The adjustment stops with a last, unapplied correction below 1e-7.
        EXPECT_NEAR(adjusted.MeanScale, closed.MeanScale, 1e-9 * scale) << scale;
        EXPECT_LT(MaxElementDifference(adjusted.RotationMatrix, closed.RotationMatrix), 1e-7) << scale;
        EXPECT_NEAR(adjusted.X0, closed.X0, 1e-6) << scale;
        EXPECT_NEAR(adjusted.Y0, closed.Y0, 1e-6) << scale;
        EXPECT_NEAR(adjusted.Z0, closed.Z0, 1e-6) << scale;
    }
}

TEST_F(Transform3DTest, WithoutScaleTheResidualsTakeTheScaleDifference)
{
    const XYZcoordinates source = block();
    const XYZcoordinates target = mapped(source, 2.0, rotationZ(pi / 2), Vector3{10, 20, 30});
    ExteriorOrientation result;
    double sigma0 = -1;
    // Without a scale the adjustment may stop at the pass limit (-2002), so both statuses are
    // accepted.
    const int status = adjust(source, target, false, result, sigma0);
    EXPECT_TRUE(status == 0 || status == -2002) << status;
    // MeanScale must be exactly 1 when no scale is estimated.
    EXPECT_EQ(result.MeanScale, 1.0);
    // The factor 2 between the sets, on a block about 10 units wide, ends up in the residuals and
    // pushes sigma0 above 1.
    EXPECT_GT(sigma0, 1.0);
}

TEST_F(Transform3DTest, SourceAndTargetAreLeftReducedToTheirCentroids)
{
    XYZcoordinates source = block();
    XYZcoordinates target = mapped(source, 1.5, rotationZ(0.3), Vector3{100, -50, 7});
    ExteriorOrientation result;
    int status = 99;
    double sigma0 = 0;
    // Called directly instead of through adjust(), so the sets passed in can be inspected
    // afterwards.
    SimilarityTransformation3D(source, target, result, true, static_cast<int>(source.size()), status, QString(), 0, 0,
                               sigma0);
    ASSERT_EQ(status, 0);
    double sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        sx += source[i].X, sy += source[i].Y, sz += source[i].Z;
        tx += target[i].X, ty += target[i].Y, tz += target[i].Z;
    }
    // All six coordinate sums are zero, so both sets were left reduced to their own centroids.
    for (double s : {sx, sy, sz, tx, ty, tz})
        EXPECT_NEAR(s, 0, 1e-9);
}

TEST_F(Transform3DTest, PassLimitGivesWarningAfterThreePasses)
{
    // TearDown resets this limit. With a limit of 2, identical sets end with -2002 instead of 0.
    FunctionSettings.AdjustmentPar[AbsoluteAdjustment].MaxIterations = 2;
    const XYZcoordinates source = block();
    ExteriorOrientation result;
    double sigma0 = -1;
    EXPECT_EQ(adjust(source, source, true, result, sigma0), -2002);
    EXPECT_NEAR(result.MeanScale, 1.0, 1e-12);
}

TEST_F(Transform3DTest, BadlyDistributedStartPointsGive2010)
{
    struct Case {
        const char* name;
        XYZcoordinates source, target;
    };
    // The collinear points all lie on the line x = y = z. The pair has only two points, which
    // fixes no rotation about the line through them.
    const XYZcoordinates collinear = NumberedObjectPoints({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}});
    const XYZcoordinates pair = NumberedObjectPoints({{0, 0, 0}, {5, 1, 0}});
    const std::vector<Case> cases = {
        {"collinear", collinear, collinear},
        {"two pairs", pair, pair},
        // Source point 2 lies far from the line, but point 3 beats the target's best and replaces both.
        {"last best is near the line", NumberedObjectPoints({{0, 0, 0}, {5, 5, 0}, {5, 0.1, 0}, {10, 0, 0}}),
         NumberedObjectPoints({{0, 0, 0}, {5, 1, 0}, {5, 2, 0}, {10, 0, 0}})},
    };
    for (const Case& c : cases) {
        ExteriorOrientation result;
        double sigma0 = -1;
        // Each case must be refused at the start-point stage with 2010, whatever the source and
        // target look like.
        EXPECT_EQ(adjust(c.source, c.target, true, result, sigma0), 2010) << c.name;
    }
}

TEST_F(Transform3DTest, ThreePointSolutionRefusesCollinearPoints)
{
    const XYZcoordinates p = NumberedObjectPoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const XYZcoordinates q = NumberedObjectPoints({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    Vector3 t{7, 8, 9};
    Matrix3x3 R;
    // Filling R with 5, together with t = (7, 8, 9), shows whether the refused call writes to its
    // outputs.
    Matrix33Fill(R, 5);
    int status = 0;
    // The first pair is followed by three source points and then three target points. The source
    // points lie on the X axis, so they give 1001.
    ThreePointTransformation(p[0], q[0], p[0], p[1], p[2], q[0], q[1], q[2], t, R, status);
    EXPECT_EQ(status, 1001);
    EXPECT_EQ(t.X, 7);
    EXPECT_EQ(t.Z, 9);
    EXPECT_EQ(R(2, 3), 5);
}

TEST_F(Transform3DTest, ClosedFormHandlesShiftOnlyAndHalfTurns)
{
    const XYZcoordinates source = block();
    Matrix3x3 I, Rx180, Ry180, Rz180;
    Matrix33Identity(I);
    RotationMatrix(Rx180, 0, pi, 0, 0);
    RotationMatrix(Ry180, 0, 0, pi, 0);
    RotationMatrix(Rz180, 0, 0, 0, pi);
    // The identity and half turns about each axis, each with scale 3 and shift (-4, 5, 6). Each
    // must be recovered to 1e-12.
    for (const Matrix3x3* R : {&I, &Rx180, &Ry180, &Rz180}) {
        const XYZcoordinates target = mapped(source, 3.0, *R, Vector3{-4, 5, 6});
        ExteriorOrientation result;
        ASSERT_EQ(eigen(source, target, result), 0);
        EXPECT_NEAR(result.MeanScale, 3.0, 1e-12);
        EXPECT_LT(MaxElementDifference(result.RotationMatrix, *R), 1e-12);
        EXPECT_NEAR(result.X0, -4, 1e-10);
        EXPECT_NEAR(result.Y0, 5, 1e-10);
        EXPECT_NEAR(result.Z0, 6, 1e-10);
    }
}

TEST_F(Transform3DTest, ClosedFormOnCoincidentOrCollinearPointsReportsDegenerateGeometry)
{
    const XYZcoordinates source = NumberedObjectPoints({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    ExteriorOrientation result;
    // Three copies of one point give no direction at all.
    EXPECT_EQ(eigen(source, source, result), 2010);
    // On one line the rotation about the line is open.
    const XYZcoordinates line = NumberedObjectPoints({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {5, 10, 15}});
    EXPECT_EQ(eigen(line, mapped(line, 2.0, rotationZ(0.5), Vector3{1, 1, 1}), result), 2010);
    int status = 0;
    // With empty sets and n = 0, the status is -1.
    EigenvalueTransformation3D(XYZcoordinates{}, XYZcoordinates{}, result, 0, 0, status);
    EXPECT_EQ(status, -1);
}

TEST_F(Transform3DTest, RandomSimilaritiesAreRecoveredByEveryMethod)
{
    // A fixed seed keeps the 45 cases (40 random rotations, the identity and 4 half turns)
    // repeatable.
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> coordinate(-100, 100), angle(-pi, pi), scale(0.2, 5), shift(-1e3, 1e3);
    std::vector<Matrix3x3> rotations;
    for (int k = 0; k < 40; ++k) {
        Matrix3x3 R;
        // The middle angle is halved, which keeps it within (-pi/2, pi/2).
        RotationMatrix(R, 0, angle(rng), angle(rng) / 2, angle(rng));
        rotations.push_back(R);
    }
    // Identity and half-turns about the axes and about a diagonal.
    Matrix3x3 R;
    Matrix33Identity(R);
    rotations.push_back(R);
    for (const auto& axis : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, Vector3{1, 1, 0}}) {
        const double n = Vector3Length(axis);
        // A unit axis with zero scalar part is a half turn about that axis. The axis is normalised
        // first, so (1, 1, 0) becomes about (0.7071, 0.7071, 0).
        QuaternionToRotation(R, axis.X / n, axis.Y / n, axis.Z / n, 0.0);
        rotations.push_back(R);
    }

    for (std::size_t k = 0; k < rotations.size(); ++k) {
        XYZcoordinates source;
        for (int i = 0; i < 12; ++i) {
            ObjectPointRecord p;
            p.PointNumber = i + 1;
            p.X = coordinate(rng), p.Y = coordinate(rng), p.Z = coordinate(rng);
            source.push_back(p);
        }
        const double m = scale(rng);
        const Vector3 t{shift(rng), shift(rng), shift(rng)};
        const XYZcoordinates target = mapped(source, m, rotations[k], t);

        ExteriorOrientation adjusted, closed;
        double sigma0 = 0;
        ASSERT_EQ(adjust(source, target, true, adjusted, sigma0), 0) << k;
        ASSERT_EQ(eigen(source, target, closed), 0) << k;
        for (const ExteriorOrientation* r : {&adjusted, &closed}) {
            // The tolerances grow with the data: relative for the scale, and 1e-10 times the shift
            // range of 1e3 for the translation.
            EXPECT_NEAR(r->MeanScale, m, 1e-10 * m) << k;
            EXPECT_LT(MaxElementDifference(r->RotationMatrix, rotations[k]), 1e-10) << k;
            EXPECT_NEAR(r->X0, t.X, 1e-10 * 1e3) << k;
            EXPECT_NEAR(r->Y0, t.Y, 1e-10 * 1e3) << k;
            EXPECT_NEAR(r->Z0, t.Z, 1e-10 * 1e3) << k;
        }

        Vector3 t3;
        Matrix3x3 R3;
        // The status starts at -5, so success must set it to 0 explicitly.
        int status = -5;
        // The three-point solution uses points 1 to 4 of each set and returns only a shift and a
        // rotation. Its translation is checked more loosely, to 1e-7.
        ThreePointTransformation(source[0], target[0], source[1], source[2], source[3], target[1], target[2],
                                 target[3], t3, R3, status);
        ASSERT_EQ(status, 0);
        EXPECT_LT(MaxElementDifference(R3, rotations[k]), 1e-10) << k;
        EXPECT_NEAR(t3.X, t.X, 1e-7) << k;
        EXPECT_NEAR(t3.Y, t.Y, 1e-7) << k;
        EXPECT_NEAR(t3.Z, t.Z, 1e-7) << k;
    }
}

TEST_F(Transform3DTest, ProtocolGoesToTheProtocolFolderUnderTheNameGiven)
{
    TempFolder folder;
    // ReportFolder is where the protocol is written.
    ReportFolder = folder.path();
    XYZcoordinates source = block();
    XYZcoordinates target = source;
    ExteriorOrientation result;
    int status = 99;
    double sigma0 = -1;
    SimilarityTransformation3D(source, target, result, true, static_cast<int>(source.size()), status,
                               QStringLiteral("3Dtrans.txt"), 1, 1, sigma0);
    ASSERT_EQ(status, 0);
    const QString text = QString::fromUtf8(folder.read(QStringLiteral("3Dtrans.txt")));
    // The protocol uses CRLF line ends, so the text is split on "\r\n".
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Result of 3D transformation")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Calculation with scale factor")));
    EXPECT_TRUE(lines.contains(QStringLiteral("7 points")));
    // Source mode 1: plain numbers with four decimals.
    EXPECT_TRUE(text.contains(QStringLiteral("         2       10.0000        0.0000        1.0000 | ")));
    // With identical sets the adjustment takes 3 passes, and each pass writes one "Iteration: "
    // line.
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of iterations: 3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error 0")));
    EXPECT_EQ(lines.filter(QStringLiteral("Iteration: ")).size(), 3);
}

// The worst pair is the one with the largest absolute residual, also when that residual is negative.
TEST_F(Transform3DTest, LargestResidualIsTakenByAbsoluteValue)
{
    TempFolder folder;
    ReportFolder = folder.path();
    const XYZcoordinates base = block();
    XYZcoordinates target = base;
    // The fourth point is moved by -5 in X and the sixth by +1 in Y. Only the absolute value makes
    // point 4 the largest, since its residual is negative.
    target[3].X -= 5.0;
    target[5].Y += 1.0;
    // Both methods must name the same worst point.
    for (const bool eigenvectors : {false, true}) {
        XYZcoordinates s = base, t = target;
        ExteriorOrientation result;
        int status = 99;
        double sigma0 = -1;
        if (eigenvectors)
            SimilarityTransformation3DEigen(s, t, result, 7, status, QStringLiteral("e.txt"), 1, 0, sigma0);
        else
            SimilarityTransformation3D(s, t, result, true, 7, status, QStringLiteral("e.txt"), 1, 0, sigma0);
        ASSERT_EQ(status, 0);
        const QString text = QString::fromUtf8(folder.read(QStringLiteral("e.txt")));
        EXPECT_TRUE(text.contains(QStringLiteral("Largest residual at point 4\r\n"))) << qPrintable(text);
        EXPECT_GT(sigma0, 0.5);
    }
}

TEST_F(Transform3DTest, ClosedFormSetsSigmaOnlyWithAProtocol)
{
    TempFolder folder;
    ReportFolder = folder.path();
    const XYZcoordinates source = block();
    XYZcoordinates target = mapped(source, 2.0, rotationZ(1.0), Vector3{1, 2, 3});
    target[0].Z += 0.5;
    ExteriorOrientation result;
    int status = 99;
    double sigma0 = -1;
    // Protocol mode 0 writes nothing and leaves sigma0 at -1. Mode 1 sets it to a positive value,
    // because the Z of point 1 was changed by 0.5.
    SimilarityTransformation3DEigen(source, target, result, 7, status, QStringLiteral("x.txt"), 0, 0, sigma0);
    EXPECT_EQ(sigma0, -1);
    SimilarityTransformation3DEigen(source, target, result, 7, status, QStringLiteral("x.txt"), 1, 0, sigma0);
    EXPECT_GT(sigma0, 0);
    const QString text = QString::fromUtf8(folder.read(QStringLiteral("x.txt")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n Calculation with eigenvalues\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Maßstabsfaktor = ")));
}

}  // namespace

TEST_F(Transform3DTest, NonFiniteInputOrResultIsRefusedWith2010)
{
    // A huge first or last point fails the start-point test (whose 2010 still recomputes the
    // translation); elsewhere it overflows the adjustment, whose result is then refused. Input that
    // is not finite is refused before anything changes.
    struct Case {
        const char* name;
        bool inTarget;
        int index;
        double value;
        bool unchanged;
    };
    const Case cases[] = {
        {"target coordinate 1e308, a middle point", true, 4, 1e308, true},
        {"target coordinate 1e308, the first point", true, 0, 1e308, false},
        {"target coordinate -1e308, the last point", true, 6, -1e308, false},
        {"source coordinate 1e308", false, 2, 1e308, true},
        {"target NaN", true, 3, std::nan(""), true},
        {"source infinity", false, 5, HUGE_VAL, true},
    };
    ExteriorOrientation given;
    given.MeanScale = 3.0;
    given.X0 = 1.0;
    given.Y0 = 2.0;
    given.Z0 = 3.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XYZcoordinates source = block();
        XYZcoordinates target = mapped(source, 2.0, rotationZ(0.4), Vector3{10, 20, 30});
        (c.inTarget ? target : source)[static_cast<std::size_t>(c.index)].Y = c.value;
        const int n = static_cast<int>(source.size());
        // Both the scaled and the unscaled adjustment must refuse each case.
        for (const bool withScale : {true, false}) {
            SCOPED_TRACE(withScale);
            XYZcoordinates s = source, t = target;
            ExteriorOrientation result = given;
            int status = 99;
            double sigma0 = -1;
            SimilarityTransformation3D(s, t, result, withScale, n, status, QString(), 0, 0, sigma0);
            EXPECT_EQ(status, 2010);
            // Even when refused, the result may not hold an overflowed or NaN value.
            EXPECT_TRUE(std::isfinite(result.MeanScale) && std::isfinite(result.X0) && std::isfinite(result.Y0)
                        && std::isfinite(result.Z0) && std::isfinite(result.Kappa));
            // The first and last point cases leave the result changed, because their 2010 still
            // recomputes the translation. The other cases must leave the given values as they
            // were.
            if (c.unchanged) {
                EXPECT_EQ(result.MeanScale, 3.0);
                EXPECT_EQ(result.X0, 1.0);
                EXPECT_EQ(result.Y0, 2.0);
                EXPECT_EQ(result.Z0, 3.0);
            }
            EXPECT_TRUE(std::isfinite(sigma0));
        }
        ExteriorOrientation result = given;
        int status = 99;
        double sigma0 = -1;
        // The closed form must always leave the given scale and shift untouched.
        SimilarityTransformation3DEigen(source, target, result, n, status, QString(), 0, 0, sigma0);
        EXPECT_EQ(status, 2010);
        EXPECT_EQ(result.MeanScale, 3.0);
        EXPECT_EQ(result.X0, 1.0);
        EXPECT_EQ(result.Y0, 2.0);
    }
}

// The long protocol prints the normal matrix before its inversion and Q after it: on centroid-reduced
// points the translation part of N is n times the identity and that of Q its inverse.
TEST_F(Transform3DTest, LongProtocolPrintsNBeforeTheInversionAndQAfterIt)
{
    TempFolder folder;
    ReportFolder = folder.path();
    // The flag is saved and restored, since it is global and the fixture does not reset it.
    const bool debugBefore = MatrixDebug;
    MatrixDebug = true;
    const XYZcoordinates base = block();
    XYZcoordinates source = base;
    XYZcoordinates target = mapped(base, 2.0, rotationZ(0.3), Vector3{10, 20, 30});
    ExteriorOrientation result;
    int status = 99;
    double sigma0 = -1;
    // Protocol mode 2 writes the long protocol that includes the matrices.
    SimilarityTransformation3D(source, target, result, true, 7, status, QStringLiteral("long.txt"), 2, 0, sigma0);
    MatrixDebug = debugBefore;
    ASSERT_EQ(status, 0);
    const QStringList lines =
        QString::fromUtf8(folder.read(QStringLiteral("long.txt"))).split(QStringLiteral("\r\n"));
    // Finds the header of the 7×7 matrix, takes the line that lies row lines below it, and reads
    // the (column-1)th bar-separated field. It returns NaN if the header is missing.
    auto cell = [&](const QString& title, int row, int column) {
        const qsizetype at = lines.indexOf(QStringLiteral("Matrix: ") + title + QStringLiteral(" : 7 rows x 7 columns"));
        EXPECT_GE(at, 0) << qPrintable(title);
        if (at < 0)
            return std::nan("");
        return lines[at + row].split(QLatin1Char('|'))[column - 1].trimmed().toDouble();
    };
    // Rows and columns 4 to 6 are the translation part. Their diagonal is n = 7 in N and 1/7 in Q,
    // where Q is checked only to printed precision.
    for (int k = 4; k <= 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(cell(QStringLiteral("N"), k, k), 7.0, 1e-9);
        EXPECT_NEAR(cell(QStringLiteral("Q"), k, k), 1.0 / 7.0, 1e-4);
        // k % 3 + 4 maps 4→5, 5→6 and 6→4, so each row's next translation column must be zero.
        EXPECT_NEAR(cell(QStringLiteral("N"), k, k % 3 + 4), 0.0, 1e-9);
    }
}
