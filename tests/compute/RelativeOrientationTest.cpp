// Relative orientation of synthetic stereo pairs: the normal case, dependent and independent pairs,
// outliers, what counts as an observation, acceptance of a working copy, the protocol, and the
// orientation derived from two exterior orientations.
#include <gtest/gtest.h>

#include "Bodies.h"
#include "CofactorPrintout.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Matrix.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "OutlierStatistic.h"
#include "PinholeProjection.h"
#include "ProgramState.h"
#include "RelativeOrientation.h"
#include "Rotations.h"
#include "Settings.h"
#include "StereoModels.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

AdjustmentParameters& RelativeSettings()
{
    return FunctionSettings.AdjustmentPar[RelativeAdjustment];
}

QString F(double value, int width, int decimals)
{
    return QString::number(value, 'f', decimals).rightJustified(width);
}

// The true relative orientation of a synthetic pair (model system, bx = 1).
struct PairTruth {
    ExteriorOrientation Left, Right;
};

PairTruth DependentTruth()
{
    PairTruth t;
    SetModelExterior(t.Left, 1, 0, 0, 0, 0, 0, 0, 0);
    SetModelExterior(t.Right, 1, 0, 1.0, 0.07, -0.04, 0.03, -0.05, 0.06);
    return t;
}

PairTruth IndependentTruth()
{
    PairTruth t;
    SetModelExterior(t.Left, 1, 0, 0, 0, 0, 0, 0.04, -0.03);
    SetModelExterior(t.Right, 1, 0, 1.0, 0, 0, 0.02, -0.05, 0.035);
    return t;
}

// A stereo model of two images of the close-range camera with the homologous points of a grid of
// model points in front of both, numbered from 101.
struct StereoPair {
    TImageRecord LeftImage, RightImage;
    TCoordinateListXY Left, Right;
    std::vector<Vector3> ModelPoints;
    TModelRecord Model;

    StereoPair(const PairTruth& truth, int method, int columns = 6, int rows = 5)
    {
        const double c = SyntheticInterior(SyntheticCameraKind::CloseRange).Ck;
        LeftImage.ImageNumber = 1;
        LeftImage.ImageFile = QStringLiteral("left.jpg");
        RightImage.ImageNumber = 2;
        RightImage.ImageFile = QStringLiteral("right.jpg");
        LeftImage.Orientation.Interior.Ck = c;
        RightImage.Orientation.Interior.Ck = c;
        int number = 100;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                // Heights vary so that the points are not in one plane.
                const Vector3 P{-0.5 + 2.0 * i / (columns - 1), -0.9 + 1.8 * j / (rows - 1),
                                -3.5 + 0.4 * std::sin(1.7 * i + 0.9 * j)};
                ImagePointRecord p1, p2;
                p1.PointNumber = p2.PointNumber = ++number;
                if (!ProjectPinhole(truth.Left, c, P, p1.X, p1.Y) || !ProjectPinhole(truth.Right, c, P, p2.X, p2.Y))
                    continue;
                AddPointXY(Left, p1);
                AddPointXY(Right, p2);
                ModelPoints.push_back(P);
            }
        Model.ModelName = QStringLiteral("Model1");
        Model.Method = uint8_t(method);
        Model.LeftImage = &LeftImage;
        Model.RightImage = &RightImage;
        Model.LeftPoints = &Left;
        Model.RightPoints = &Right;
    }

    // Normal noise of that standard deviation on every coordinate, drawn from the seed.
    void AddGaussianNoise(double sigma, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::normal_distribution<double> normal(0.0, sigma);
        for (size_t k = 0; k < Left.Points.size(); ++k) {
            Left.Points[k].X += normal(rng);
            Left.Points[k].Y += normal(rng);
            Right.Points[k].X += normal(rng);
            Right.Points[k].Y += normal(rng);
        }
    }

    // Deterministic noise of about the given size on every coordinate.
    void AddNoise(double size)
    {
        for (size_t k = 0; k < Left.Points.size(); ++k) {
            const double t = double(k);
            Left.Points[k].X += size * std::sin(3.1 * t + 0.3);
            Left.Points[k].Y += size * std::cos(2.3 * t + 1.1);
            Right.Points[k].X += size * std::sin(1.7 * t + 2.0);
            Right.Points[k].Y += size * std::cos(4.3 * t + 0.7);
        }
    }
};

class RelativeOrientationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetStereoModels();
        ReportFolder = folder.path() + QLatin1Char('/');
        RelativeSettings().MaxIterations = 20;
        RelativeSettings().OutlierDetection = 0;
    }
    void TearDown() override
    {
        ResetStereoModels();
        ResetProgramState();
    }

    QStringList ProtocolLines() const
    {
        QFile file(folder.file(QStringLiteral("relative.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    bool ProtocolExists() const { return QFile::exists(folder.file(QStringLiteral("relative.txt"))); }

    TempFolder folder;
};

void ExpectRotationNear(const Matrix3x3& A, const Matrix3x3& B, double tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(A.e[i], B.e[i], tolerance) << "element " << i;
}

void ExpectExteriorNear(const ExteriorOrientation& a, const ExteriorOrientation& b, double tolerance)
{
    EXPECT_NEAR(a.X0, b.X0, tolerance);
    EXPECT_NEAR(a.Y0, b.Y0, tolerance);
    EXPECT_NEAR(a.Z0, b.Z0, tolerance);
    EXPECT_NEAR(a.Omega, b.Omega, tolerance);
    EXPECT_NEAR(a.Phi, b.Phi, tolerance);
    EXPECT_NEAR(a.Kappa, b.Kappa, tolerance);
    ExpectRotationNear(a.RotationMatrix, b.RotationMatrix, tolerance);
}

// The stereo normal case is set up directly: base 1 along x, no rotations, nothing adjusted.
TEST_F(RelativeOrientationTest, NormalCaseIsSetUpWithoutAdjustment)
{
    StereoPair pair(DependentTruth(), 2);
    pair.Model.iv_by = 0.3;
    pair.Model.iv_phi2 = 0.2;
    pair.Model.NumModelPoints = 17;
    int status = -5;
    double sigma0 = 123.0;
    ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sigma0, 123.0);
    const TModelRecord& m = pair.Model;
    EXPECT_EQ(m.iv_bx, 1.0);
    for (double v : {m.iv_by, m.iv_bz, m.iv_omega1, m.iv_phi1, m.iv_kappa1, m.iv_omega2, m.iv_phi2, m.iv_kappa2})
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(m.NumModelPoints, 0);
    EXPECT_EQ(m.MeanYparallax, 0.0);
    EXPECT_EQ(m.StartPoint.X, 0.5);
    EXPECT_EQ(m.StartPoint.Y, 0.0);
    EXPECT_EQ(m.StartPoint.Z, -0.5);
    ExteriorOrientation left, right;
    SetModelExterior(left, 1, 0, 0, 0, 0, 0, 0, 0);
    SetModelExterior(right, 1, 0, 1, 0, 0, 0, 0, 0);
    ExpectExteriorNear(m.LeftExterior, left, 0.0);
    ExpectExteriorNear(m.RightExterior, right, 0.0);
    EXPECT_EQ(m.LeftExterior.CoordSystem, 1);
    EXPECT_EQ(m.RightExterior.CoordSystem, 1);
    EXPECT_EQ(m.RightExterior.RotationOrder, 0);
    // The images change only when the result is accepted.
    EXPECT_EQ(pair.LeftImage.Orientation.Exterior.CoordSystem, 2);
    EXPECT_EQ(pair.RightImage.Orientation.Exterior.CoordSystem, 2);
    // The protocol holds its head only.
    const QStringList lines = ProtocolLines();
    ASSERT_EQ(lines.size(), 6 + 2 + 10);
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Tevo 2.5   ")));
    EXPECT_EQ(lines[14], QStringLiteral("Method: Stereo normal case"));
    EXPECT_EQ(lines[17], QString());
}

// Points of a true normal case fit the zero initial values: one pass, no y-parallaxes.
TEST_F(RelativeOrientationTest, TrueNormalCaseStopsAfterOnePass)
{
    PairTruth normal;
    SetModelExterior(normal.Left, 1, 0, 0, 0, 0, 0, 0, 0);
    SetModelExterior(normal.Right, 1, 0, 1, 0, 0, 0, 0, 0);
    StereoPair pair(normal, 0);
    pair.Model.iv_bx = 1.0;
    int status = -5;
    double sigma0 = -1;
    ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
    ASSERT_EQ(status, 0);
    EXPECT_LT(sigma0, 1e-12);
    EXPECT_LT(pair.Model.MeanYparallax, 1e-12);
    const QStringList lines = ProtocolLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Iteration: 1")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Iteration: 2")));
    EXPECT_EQ(lines.filter(QStringLiteral("Number of iterations:          1")).size(), 1);
}

struct MethodCase {
    int method;
    PairTruth (*truth)();
};

// A pair with known base and rotations comes back from zero initial values with vanishing
// y-parallaxes, for dependent and independent pairs; the model points are the true ones. (The last
// pass's corrections, below 1e-7, are not applied: that is the accuracy to expect.)
TEST_F(RelativeOrientationTest, SyntheticPairIsRecovered)
{
    for (const MethodCase& mc : {MethodCase{0, DependentTruth}, MethodCase{1, IndependentTruth}}) {
        SCOPED_TRACE(mc.method);
        const PairTruth truth = mc.truth();
        StereoPair pair(truth, mc.method);
        ASSERT_GE(pair.Left.Points.size(), 25u);
        int status = -5;
        double sigma0 = -1;
        ComputeRelativeOrientation(&pair.Model, status, 0, sigma0);
        ASSERT_EQ(status, 0);
        const TModelRecord& m = pair.Model;
        ExpectExteriorNear(m.LeftExterior, truth.Left, 1e-7);
        ExpectExteriorNear(m.RightExterior, truth.Right, 1e-7);
        EXPECT_EQ(m.RightExterior.CoordSystem, 1);
        EXPECT_LT(m.MeanYparallax, 1e-7);
        EXPECT_LT(sigma0, 1e-7);
        EXPECT_EQ(m.NumModelPoints, int(pair.Left.Points.size()));
        // The result becomes the next computation's initial values.
        EXPECT_NEAR(m.iv_by, truth.Right.Y0, 1e-7);
        EXPECT_NEAR(m.iv_kappa2, truth.Right.Kappa, 1e-7);
        // Model points and their mean.
        ASSERT_TRUE(m.ModelPoints && m.ModelPoints->Points);
        EXPECT_EQ(m.ModelPoints->Body, QStringLiteral("Model1"));
        const TCoordinateListXYZ& points = *m.ModelPoints->Points;
        ASSERT_EQ(points.Points.size(), pair.ModelPoints.size());
        Vector3 mean;
        for (size_t k = 0; k < pair.ModelPoints.size(); ++k) {
            const ObjectPointRecord& p = points.Points[k];
            EXPECT_EQ(p.PointNumber, pair.Left.Points[k].PointNumber);
            EXPECT_NEAR(p.X, pair.ModelPoints[k].X, 1e-7);
            EXPECT_NEAR(p.Y, pair.ModelPoints[k].Y, 1e-7);
            EXPECT_NEAR(p.Z, pair.ModelPoints[k].Z, 1e-7);
            mean.X += p.X / double(pair.ModelPoints.size());
            mean.Y += p.Y / double(pair.ModelPoints.size());
            mean.Z += p.Z / double(pair.ModelPoints.size());
        }
        EXPECT_NEAR(m.StartPoint.X, mean.X, 1e-12);
        EXPECT_NEAR(m.StartPoint.Y, mean.Y, 1e-12);
        EXPECT_NEAR(m.StartPoint.Z, mean.Z, 1e-12);
    }
}

// Placed anywhere in object space (scale, rotation, shift), the two exterior orientations convert back
// to the relative orientation they came from, also when the outputs are the inputs.
TEST_F(RelativeOrientationTest, ExteriorToRelativeInvertsThePlacementOfTheModel)
{
    Matrix3x3 Rt;
    RotationMatrix(Rt, 0, 0.4, -0.7, 2.1);
    const double scale = 37.5;
    const Vector3 shift{1200.0, -300.0, 85.0};
    auto place = [&](const ExteriorOrientation& model) {
        ExteriorOrientation e = model;
        e.CoordSystem = 2;
        Vector3 C{model.X0, model.Y0, model.Z0}, RC;
        Matrix33Ax(Rt, C, RC);
        e.X0 = scale * RC.X + shift.X;
        e.Y0 = scale * RC.Y + shift.Y;
        e.Z0 = scale * RC.Z + shift.Z;
        Matrix33Multiply(Rt, model.RotationMatrix, e.RotationMatrix);
        bool ok = false;
        RotationAngles(e.RotationMatrix, e.Omega, e.Phi, e.Kappa, 0, ok);
        return e;
    };
    for (const MethodCase& mc : {MethodCase{0, DependentTruth}, MethodCase{1, IndependentTruth}}) {
        SCOPED_TRACE(mc.method);
        const PairTruth truth = mc.truth();
        const ExteriorOrientation left = place(truth.Left), right = place(truth.Right);
        ExteriorOrientation leftOut, rightOut;
        ExteriorToRelativeOrientation(left, right, leftOut, rightOut, uint8_t(mc.method));
        ExpectExteriorNear(leftOut, truth.Left, 1e-10);
        ExpectExteriorNear(rightOut, truth.Right, 1e-10);
        EXPECT_EQ(leftOut.CoordSystem, 2);  // the rest of each record stays as it came
        EXPECT_EQ(leftOut.MeanScale, left.MeanScale);

        ExteriorOrientation a = left, b = right;
        ExteriorToRelativeOrientation(a, b, a, b, uint8_t(mc.method));
        ExpectExteriorNear(a, truth.Left, 1e-10);
        ExpectExteriorNear(b, truth.Right, 1e-10);
    }
}

// The whole road: image points of two images oriented in object space give the same relative
// orientation as the conversion of their exterior orientations.
TEST_F(RelativeOrientationTest, ComputedOrientationAgreesWithTheConvertedExteriors)
{
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        ExteriorOrientation left, right;
        SetModelExterior(left, 2, 0, 100.0, 200.0, 50.0, 0.02, -0.03, 0.4);
        SetModelExterior(right, 2, 0, 103.0, 200.5, 49.8, -0.01, 0.04, 0.43);
        PairTruth object{left, right};
        // Points seen by both images, 15 m below them.
        StereoPair pair(PairTruth{}, method, 0, 0);
        const double c = pair.LeftImage.Orientation.Interior.Ck;
        int number = 0;
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 6; ++j) {
                const Vector3 P{99.0 + 0.9 * i, 197.0 + 1.2 * j, 35.0 + std::cos(1.3 * i * j)};
                ImagePointRecord p1, p2;
                p1.PointNumber = p2.PointNumber = ++number;
                if (ProjectPinhole(object.Left, c, P, p1.X, p1.Y) && ProjectPinhole(object.Right, c, P, p2.X, p2.Y)) {
                    AddPointXY(pair.Left, p1);
                    AddPointXY(pair.Right, p2);
                }
            }
        ASSERT_GE(pair.Left.Points.size(), 20u);
        int status = -5;
        double sigma0 = -1;
        ComputeRelativeOrientation(&pair.Model, status, 0, sigma0);
        ASSERT_EQ(status, 0);
        ExteriorOrientation leftOut, rightOut;
        ExteriorToRelativeOrientation(left, right, leftOut, rightOut, uint8_t(method));
        ExpectRotationNear(pair.Model.LeftExterior.RotationMatrix, leftOut.RotationMatrix, 1e-8);
        ExpectRotationNear(pair.Model.RightExterior.RotationMatrix, rightOut.RotationMatrix, 1e-8);
        EXPECT_NEAR(pair.Model.RightExterior.X0, rightOut.X0, 1e-8);
        EXPECT_NEAR(pair.Model.RightExterior.Y0, rightOut.Y0, 1e-8);
        EXPECT_NEAR(pair.Model.RightExterior.Z0, rightOut.Z0, 1e-8);
    }
}

TEST_F(RelativeOrientationTest, ExteriorToRelativeEdgeCases)
{
    ExteriorOrientation left, right;
    SetModelExterior(left, 2, 0, 10, 20, 30, 0.1, 0.2, 0.3);
    SetModelExterior(right, 2, 0, 10, 25, 31, -0.1, 0.05, 0.2);
    left.MeanScale = 500;
    {
        SCOPED_TRACE("dependent pairs, base without x component");
        ExteriorOrientation unrotated = left;
        SetModelExterior(unrotated, 2, 0, 10, 20, 30, 0, 0, 0);
        ExteriorOrientation l, r;
        ExteriorToRelativeOrientation(unrotated, right, l, r, 0);
        EXPECT_EQ(r.X0, 0.0);
        EXPECT_EQ(r.Y0, 5.0);
        EXPECT_EQ(r.Z0, 1.0);
    }
    {
        SCOPED_TRACE("independent pairs, one projection centre");
        ExteriorOrientation same = right;
        same.X0 = left.X0;
        same.Y0 = left.Y0;
        same.Z0 = left.Z0;
        ExteriorOrientation l, r;
        ExteriorToRelativeOrientation(left, same, l, r, 1);
        EXPECT_EQ(l.X0, 0.0);
        EXPECT_EQ(l.Y0, 0.0);
        EXPECT_EQ(r.X0, 1.0);
        EXPECT_EQ(r.Z0, 0.0);
        ExpectRotationNear(l.RotationMatrix, left.RotationMatrix, 0.0);
        ExpectRotationNear(r.RotationMatrix, same.RotationMatrix, 0.0);
        EXPECT_EQ(l.Omega, left.Omega);
        EXPECT_EQ(l.MeanScale, 500);
    }
    {
        SCOPED_TRACE("other methods copy");
        ExteriorOrientation l, r;
        ExteriorToRelativeOrientation(left, right, l, r, 2);
        ExpectExteriorNear(l, left, 0.0);
        ExpectExteriorNear(r, right, 0.0);
        EXPECT_EQ(l.MeanScale, 500);
    }
}

// Points switched off before the computation give no observation: the result equals that of the lists
// without them (sigma 0 included, which depends on the count).
TEST_F(RelativeOrientationTest, SwitchedOffPointsDoNotCount)
{
    StereoPair withOff(DependentTruth(), 0);
    withOff.AddNoise(0.003);
    StereoPair without(DependentTruth(), 0);
    without.AddNoise(0.003);
    for (int k : {4, 11}) {
        withOff.Left.Points[size_t(k)].PointOff = 1;
        withOff.Right.Points[size_t(k)].Y += 1.0;  // would spoil the result if it were used
    }
    for (int k : {11, 4}) {
        DeletePointXYByIndex(without.Left, k);
        DeletePointXYByIndex(without.Right, k);
    }
    int s1 = -5, s2 = -5;
    double sigmaOff = -1, sigmaWithout = -1;
    ComputeRelativeOrientation(&withOff.Model, s1, 0, sigmaOff);
    ComputeRelativeOrientation(&without.Model, s2, 0, sigmaWithout);
    ASSERT_EQ(s1, 0);
    ASSERT_EQ(s2, 0);
    EXPECT_GT(sigmaWithout, 1e-4);
    EXPECT_DOUBLE_EQ(sigmaOff, sigmaWithout);
    EXPECT_DOUBLE_EQ(withOff.Model.MeanYparallax, without.Model.MeanYparallax);
    EXPECT_DOUBLE_EQ(withOff.Model.StartPoint.X, without.Model.StartPoint.X);
    EXPECT_DOUBLE_EQ(withOff.Model.RightExterior.Kappa, without.Model.RightExterior.Kappa);
    EXPECT_EQ(withOff.Model.NumModelPoints, int(without.Left.Points.size()));
    EXPECT_EQ(withOff.Model.ModelPoints->Points->Points.size(), without.Left.Points.size());
}

// The largest normalised residual v / (sigma0 * sqrt(qvv)) of the final adjustment, computed here from
// the coplanarity rows at the given orientation.
double LargestNormalisedResidual(const StereoPair& pair, const RelOriUnknowns& u, int method)
{
    const int n = int(pair.Left.Points.size());
    const double c = pair.LeftImage.Orientation.Interior.Ck;
    MatrixPointer A(n, 5), l(n, 1), N(5, 5), h(5, 1), x(5, 1), v(n, 1);
    for (int i = 1; i <= n; ++i) {
        const ImagePointRecord& p1 = pair.Left.Points[size_t(i - 1)];
        const ImagePointRecord& p2 = pair.Right.Points[size_t(i - 1)];
        RelOriRow row;
        RelOriEquationRow(method, u, p1.X, p1.Y, c, p2.X, p2.Y, c, row);
        for (int j = 1; j <= 5; ++j)
            A[i][j] = row.a[j - 1];
        l[i][1] = -row.F;
    }
    MatrixAtA(A, N, n, 5);
    MatrixAtl(A, l, h, n, 5);
    int err = 0;
    MatrixInvert(N, 5, err);
    EXPECT_EQ(err, 0);
    MatrixMultiply(N, h, x, 5, 5, 5, 1);
    MatrixAx(A, x, v, n, 5);
    MatrixSubtract(v, l, v, n, 1);
    double vv = 0;
    for (int i = 1; i <= n; ++i)
        vv += v[i][1] * v[i][1];
    const double sigma0 = std::sqrt(vv / (n - 5));
    double largest = 0;
    for (int i = 1; i <= n; ++i) {
        double q = 0;
        for (int j = 1; j <= 5; ++j)
            for (int k = 1; k <= 5; ++k)
                q += A[i][j] * N[j][k] * A[i][k];
        largest = std::max(largest, std::fabs(v[i][1]) / (sigma0 * std::sqrt(1.0 - q)));
    }
    return largest;
}

// The threshold k whose limit at redundancy r is the given value (the limit grows with k).
double ThresholdOfLimit(double limit, int r)
{
    double low = 0.0, high = 40.0;
    for (int step = 0; step < 200; ++step) {
        const double k = 0.5 * (low + high);
        (OutlierLimit(k, r) < limit ? low : high) = k;
    }
    return 0.5 * (low + high);
}

// The outlier test compares v / (sigma0 * sqrt(qvv)) with its limit at the redundancy: a threshold whose
// limit lies just above the largest such value finds nothing, one just below finds exactly one point.
TEST_F(RelativeOrientationTest, OutlierTestUsesTheNormalisedResidual)
{
    StereoPair reference(DependentTruth(), 0, 4, 3);  // few points: qvv well below 1
    reference.AddNoise(0.004);
    int status = -5;
    double sigma0 = 0;
    ComputeRelativeOrientation(&reference.Model, status, 0, sigma0);
    ASSERT_EQ(status, 0);
    const TModelRecord& r = reference.Model;
    RelOriUnknowns u;
    u.By = r.iv_by;
    u.Bz = r.iv_bz;
    u.Omega2 = r.iv_omega2;
    u.Phi2 = r.iv_phi2;
    u.Kappa2 = r.iv_kappa2;
    const double largest = LargestNormalisedResidual(reference, u, 0);
    ASSERT_GT(largest, 0.5);

    RelativeSettings().OutlierDetection = 1;
    RelativeSettings().Weighting = 2;  // report only
    for (double factor : {1.02, 0.98}) {
        SCOPED_TRACE(factor);
        StereoPair pair(DependentTruth(), 0, 4, 3);
        pair.AddNoise(0.004);
        // Start next to the result: the second pass, the first with the test, works at the result.
        pair.Model.iv_bx = 1.0;
        pair.Model.iv_by = r.iv_by + 1e-5;
        pair.Model.iv_bz = r.iv_bz;
        pair.Model.iv_omega2 = r.iv_omega2;
        pair.Model.iv_phi2 = r.iv_phi2;
        pair.Model.iv_kappa2 = r.iv_kappa2;
        RelativeSettings().kTest = ThresholdOfLimit(factor * largest, int(pair.Left.Points.size()) - 5);
        ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
        ASSERT_EQ(status, 0);
        const QStringList lines = ProtocolLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("Iteration: 2")));
        EXPECT_EQ(lines.filter(QStringLiteral("*** Outlier at observation")).size(), factor > 1 ? 0 : 1);
    }
}

// A gross error is found and eliminated: the point is switched off in the left list, missing from the
// result and the model points, and the orientation is that of the good points.
TEST_F(RelativeOrientationTest, GrossErrorIsEliminated)
{
    RelativeSettings().OutlierDetection = 1;
    RelativeSettings().Weighting = 0;
    RelativeSettings().kTest = 4.0;
    const PairTruth truth = DependentTruth();
    StereoPair pair(truth, 0);
    pair.AddNoise(0.002);
    const size_t bad = 7;
    pair.Right.Points[bad].Y += 0.3;
    const int badNumber = pair.Left.Points[bad].PointNumber;
    int status = -5;
    double sigma0 = 0;
    ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
    ASSERT_EQ(status, 0);
    const QStringList lines = ProtocolLines();
    for (size_t k = 0; k < pair.Left.Points.size(); ++k)
        EXPECT_EQ(pair.Left.Points[k].PointOff, k == bad ? 1 : 0) << k;
    EXPECT_EQ(pair.Model.NumModelPoints, int(pair.Left.Points.size()) - 1);
    EXPECT_FALSE(ObjectPointExists(*pair.Model.ModelPoints->Points, badNumber));
    // Sigma 0 as without the gross error (it is in units of the coplanarity determinant, not mm).
    StereoPair clean(truth, 0);
    clean.AddNoise(0.002);
    RelativeSettings().OutlierDetection = 0;
    double cleanSigma0 = 0;
    ComputeRelativeOrientation(&clean.Model, status, 0, cleanSigma0);
    EXPECT_LT(sigma0, 1.5 * cleanSigma0);
    EXPECT_NEAR(pair.Model.RightExterior.Y0, truth.Right.Y0, 2e-3);
    EXPECT_NEAR(pair.Model.RightExterior.Kappa, truth.Right.Kappa, 2e-3);
    const int at = int(lines.indexOf(QStringLiteral("*** Outlier at observation %1    Point %2").arg(bad + 1).arg(badNumber)));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], QStringLiteral("*** eliminated"));
    // The final listing starts over without the point.
    const int final = int(lines.indexOf(QStringLiteral("Final result:")));
    ASSERT_GT(final, at);
    EXPECT_TRUE(lines.mid(final).filter(QRegularExpression(QStringLiteral("^ *%1\\|").arg(badNumber))).isEmpty());
}

// One gross error of 150 times the noise (0.3 mm in y) on each point in turn, at the default test
// settings: from 12 points on the test eliminates that point and no other; clean data lose none.
// At 9 points (r = 4) the limit answers to Student's t above 32 with 3 degrees of freedom, which an
// error on a point with a small redundancy number does not reach: there it is found or nothing is
// eliminated, never a good point. At 6 points (r = 1) every |w| is 1: no point can be singled out, and
// the protocol says so.
TEST_F(RelativeOrientationTest, OneGrossErrorIsFoundOnFewPoints)
{
    struct Case {
        int columns, rows;
        int leastFound;  // of the points, each in turn holding the error
    };
    const Case cases[] = {{3, 2, 0}, {3, 3, 5}, {4, 3, 12}, {4, 4, 16}, {5, 4, 20}, {6, 5, 30}};
    const AdjustmentParameters defaults = RelativeSettings();
    ASSERT_EQ(defaults.kTest, 4.0);
    ASSERT_EQ(defaults.Weighting, 0);
    const double noise = 0.002;
    for (const Case& c : cases) {
        const int n = c.columns * c.rows;
        SCOPED_TRACE(n);
        const QString noTest = OutlierTestRedundancyLine(1);
        // Clean data, several noise draws: nothing is eliminated.
        for (unsigned seed = 1; seed <= 5; ++seed) {
            RelativeSettings().OutlierDetection = 1;
            StereoPair pair(DependentTruth(), 0, c.columns, c.rows);
            ASSERT_EQ(int(pair.Left.Points.size()), n);
            pair.AddGaussianNoise(noise, seed);
            int status = -5;
            double sigma0 = 0;
            ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
            ASSERT_EQ(status, 0);
            for (const ImagePointRecord& p : pair.Left.Points)
                EXPECT_EQ(p.PointOff, 0) << "seed " << seed << " point " << p.PointNumber;
            EXPECT_EQ(ProtocolLines().count(noTest), n == 6 ? 1 : 0);
        }
        int found = 0;
        for (int bad = 0; bad < n; ++bad) {
            RelativeSettings().OutlierDetection = 1;
            StereoPair pair(DependentTruth(), 0, c.columns, c.rows);
            pair.AddGaussianNoise(noise, 100u + unsigned(bad));
            pair.Right.Points[size_t(bad)].Y += bad % 2 ? 150 * noise : -150 * noise;
            int status = -5;
            double sigma0 = 0;
            ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
            ASSERT_EQ(status, 0);
            int off = 0;
            for (size_t k = 0; k < pair.Left.Points.size(); ++k) {
                off += pair.Left.Points[k].PointOff;
                if (k != size_t(bad))
                    EXPECT_EQ(pair.Left.Points[k].PointOff, 0) << "error at " << bad << ", point " << k;
            }
            found += pair.Left.Points[size_t(bad)].PointOff;
            EXPECT_LE(off, 1);
            EXPECT_EQ(ProtocolLines().count(noTest), n == 6 ? 1 : 0);
        }
        EXPECT_GE(found, c.leastFound);
    }
}

// A pass linearised away from the result holds that error in its residuals: tested there, clean points of
// pairs far from the start values (bases up to 0.6 across, angles up to 0.6 rad and kappa up to 2 rad)
// were eliminated in 1 run of 20. Tested once the corrections move no parallax beyond sigma 0, they go at
// the level of kTest 4 (6.3e-5 per point and test).
TEST_F(RelativeOrientationTest, CleanPointsAreNotEliminatedForTheErrorOfTheStartValues)
{
    ASSERT_EQ(RelativeSettings().kTest, 4.0);
    ASSERT_EQ(RelativeSettings().Weighting, 0);
    const double alpha = std::erfc(4.0 / std::sqrt(2.0));
    const int runs = 500;
    int flagged = 0, points = 0;
    for (int seed = 1; seed <= runs; ++seed) {
        ResetProgramState();
        ResetStereoModels();
        ReportFolder = folder.path() + QLatin1Char('/');
        RelativeSettings().MaxIterations = 20;
        RelativeSettings().OutlierDetection = 1;
        std::mt19937 rng(unsigned(seed) * 7u);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        PairTruth truth;
        SetModelExterior(truth.Left, 1, 0, 0, 0, 0, 0, 0, 0);
        const double by = 0.6 * u(rng), bz = -0.6 * u(rng), omega = 0.6 * u(rng), phi = -0.6 * u(rng), kappa = 2.0 * u(rng);
        SetModelExterior(truth.Right, 1, 0, 1.0, by, bz, omega, phi, kappa);
        StereoPair pair(truth, 0, 10, 9);
        pair.AddGaussianNoise(0.002, unsigned(seed));
        points = int(pair.Left.Points.size());
        int status = -5;
        double sigma0 = 0;
        ComputeRelativeOrientation(&pair.Model, status, 0, sigma0);
        int off = 0;
        for (const ImagePointRecord& p : pair.Left.Points)
            off += p.PointOff;
        flagged += off > 0;
    }
    ASSERT_EQ(points, 90);
    const double promised = runs * points * alpha;
    EXPECT_LE(flagged, promised + 4.0 * std::sqrt(promised) + 2.0) << runs << " runs";
}

// With reweighting the outlier stays in the lists with a smaller weight, and the result comes close to
// that of the good points.
TEST_F(RelativeOrientationTest, GrossErrorIsDownWeighted)
{
    RelativeSettings().OutlierDetection = 1;
    RelativeSettings().Weighting = 1;
    RelativeSettings().OutlierFactor = 0.01;
    RelativeSettings().kTest = 4.0;
    const PairTruth truth = DependentTruth();
    StereoPair pair(truth, 0);
    pair.AddNoise(0.002);
    pair.Right.Points[7].Y += 0.3;
    int status = -5;
    double sigma0 = 0;
    ComputeRelativeOrientation(&pair.Model, status, 2, sigma0);
    ASSERT_EQ(status, 0);
    for (const ImagePointRecord& p : pair.Left.Points)
        EXPECT_EQ(p.PointOff, 0);
    EXPECT_EQ(pair.Model.NumModelPoints, int(pair.Left.Points.size()));
    EXPECT_NEAR(pair.Model.RightExterior.Y0, truth.Right.Y0, 2e-3);
    EXPECT_NEAR(pair.Model.RightExterior.Kappa, truth.Right.Kappa, 2e-3);
    EXPECT_FALSE(ProtocolLines().filter(QStringLiteral("*** New weight")).isEmpty());
}

// The tool works on a copy: computing changes neither the current model nor the images; accepting
// copies the result back and marks both images as oriented in model coordinates.
TEST_F(RelativeOrientationTest, ImagesChangeOnlyWhenTheResultIsAccepted)
{
    const PairTruth truth = DependentTruth();
    StereoPair pair(truth, 0);
    auto current = std::make_unique<TModelRecord>();
    current->ModelName = QStringLiteral("Model1");
    current->LeftImage = &pair.LeftImage;
    current->RightImage = &pair.RightImage;
    TModelRecord* model = current.get();
    ProjectModels.Add(model->ModelName, std::move(current));
    CurrentModel = model;

    TModelRecord working;
    ASSERT_TRUE(CopyModel(*CurrentModel, &working));
    working.LeftPoints = &pair.Left;
    working.RightPoints = &pair.Right;
    int status = -5;
    double sigma0 = 0;
    ComputeRelativeOrientation(&working, status, 0, sigma0);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pair.LeftImage.Orientation.Exterior.CoordSystem, 2);
    EXPECT_EQ(pair.RightImage.Orientation.Exterior.CoordSystem, 2);
    EXPECT_EQ(CurrentModel->ModelOriented, 0);
    EXPECT_EQ(CurrentModel->ModelPoints, nullptr);

    AcceptRelativeOrientation(working, CurrentModel);
    EXPECT_EQ(pair.LeftImage.Orientation.Exterior.CoordSystem, 1);
    EXPECT_EQ(pair.RightImage.Orientation.Exterior.CoordSystem, 1);
    EXPECT_EQ(CurrentModel->ModelOriented, 1);
    ExpectExteriorNear(CurrentModel->RightExterior, truth.Right, 1e-7);
    EXPECT_EQ(CurrentModel->LeftPoints, nullptr);
    ASSERT_NE(CurrentModel->ModelPoints, nullptr);
    EXPECT_NE(CurrentModel->ModelPoints.get(), working.ModelPoints.get());
    EXPECT_EQ(CurrentModel->ModelPoints->Points->Points.size(), pair.Left.Points.size());
}

// Unusable input changes nothing and writes no protocol; a method without equations is refused.
TEST_F(RelativeOrientationTest, UnusableInputChangesNothing)
{
    StereoPair four(DependentTruth(), 0, 2, 2);
    ASSERT_EQ(four.Left.Points.size(), 4u);
    StereoPair unequal(DependentTruth(), 0);
    DeletePointXYByIndex(unequal.Right, 0);
    StereoPair noImage(DependentTruth(), 0);
    noImage.Model.RightImage = nullptr;
    StereoPair noList(DependentTruth(), 0);
    noList.Model.LeftPoints = nullptr;
    StereoPair direct(DependentTruth(), 3);
    StereoPair exterior(DependentTruth(), 4);
    const struct {
        const char* name;
        TModelRecord* model;
        int status;
    } cases[] = {
        {"nil model", nullptr, -1},
        {"four points", &four.Model, -1},
        {"lists of different length", &unequal.Model, -1},
        {"no right image", &noImage.Model, -1},
        {"no left points", &noList.Model, -1},
        {"direct parameter input", &direct.Model, 2016},
        {"exterior orientation", &exterior.Model, 2016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        double sigma0 = 77.0;
        ComputeRelativeOrientation(c.model, status, 1, sigma0);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(sigma0, 77.0);
        EXPECT_FALSE(ProtocolExists());
        if (c.model) {
            EXPECT_EQ(c.model->ModelPoints, nullptr);
            EXPECT_EQ(c.model->ApproxBaseLength, 0.0);
            EXPECT_EQ(c.model->StartPoint.X, 0.0);
        }
    }
}

// Five points leave no redundancy: sigma 0 and every standard deviation are 0.
TEST_F(RelativeOrientationTest, FivePointsGiveNoRedundancy)
{
    StereoPair pair(DependentTruth(), 0, 3, 2);
    DeletePointXYByIndex(pair.Left, 5);
    DeletePointXYByIndex(pair.Right, 5);
    ASSERT_EQ(pair.Left.Points.size(), 5u);
    pair.AddNoise(0.003);
    RelativeSettings().OutlierDetection = 1;
    int status = -5;
    double sigma0 = -1;
    ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sigma0, 0.0);
    const QStringList lines = ProtocolLines();
    const QStringList sds = lines.filter(QRegularExpression(QStringLiteral("^  \\[[1-5]\\] : ")));
    ASSERT_FALSE(sds.isEmpty());
    for (const QString& line : sds)
        EXPECT_TRUE(line.endsWith(QStringLiteral("  +/-    0.00000"))) << line.toStdString();
}

// Fewer points in use than unknowns: status 2003, and the model keeps its orientation.
TEST_F(RelativeOrientationTest, FewerPointsInUseThanUnknownsGive2003)
{
    StereoPair pair(DependentTruth(), 0, 3, 2);
    ASSERT_EQ(pair.Left.Points.size(), 6u);
    pair.Left.Points[1].PointOff = 1;
    pair.Left.Points[4].PointOff = 1;
    pair.Model.RightExterior.X0 = 5.0;
    int status = -5;
    double sigma0 = -1;
    ComputeRelativeOrientation(&pair.Model, status, 0, sigma0);
    EXPECT_EQ(status, 2003);
    EXPECT_EQ(pair.Model.RightExterior.X0, 5.0);
    EXPECT_EQ(pair.Model.ModelPoints->Points->Count, 0);
    EXPECT_EQ(pair.Model.NumModelPoints, 4);
}

// The protocol of an adjustment: head, pass blocks and the final part with its tables.
TEST_F(RelativeOrientationTest, ProtocolFollowsItsLayout)
{
    CurrentUser.Name = QStringLiteral("Doe");
    CurrentUser.FirstName = QStringLiteral("Jane");
    for (const MethodCase& mc : {MethodCase{0, DependentTruth}, MethodCase{1, IndependentTruth}}) {
        SCOPED_TRACE(mc.method);
        StereoPair pair(mc.truth(), mc.method, 3, 3);
        pair.AddNoise(0.002);
        int status = -5;
        double sigma0 = -1;
        ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
        ASSERT_EQ(status, 0);
        const TModelRecord& m = pair.Model;
        const QStringList lines = ProtocolLines();
        ASSERT_GT(lines.size(), 40);
        EXPECT_EQ(lines[0], QStringLiteral("Name: Doe Jane"));
        EXPECT_EQ(lines[7], QString());
        const QStringList head = {QStringLiteral("Relative orientation"),
                                  QString(30, QLatin1Char('=')),
                                  QStringLiteral("Left image: 1"),
                                  QStringLiteral("left.jpg"),
                                  QStringLiteral("Right image: 2"),
                                  QStringLiteral("right.jpg"),
                                  mc.method == 0 ? QStringLiteral("Method: Dependent pairs")
                                                 : QStringLiteral("Method: Independent pairs"),
                                  QStringLiteral("Outlier test: 0"),
                                  QStringLiteral("Number of points: 9"),
                                  QString()};
        EXPECT_EQ(lines.mid(8, 10), head);

        // First pass block.
        EXPECT_EQ(lines[18], QString());
        EXPECT_EQ(lines[19], QStringLiteral("Iteration: 1"));
        EXPECT_TRUE(lines[20].startsWith(QStringLiteral("Correction: ")));
        EXPECT_TRUE(lines[21].startsWith(QStringLiteral("Sigma 0: ")));
        EXPECT_TRUE(lines[22].startsWith(QStringLiteral("py[101] : ")));
        EXPECT_EQ(lines[22].size(), 20);
        EXPECT_EQ(lines[31], QString());
        EXPECT_TRUE(lines[32].startsWith(QStringLiteral("  [1] : ")));
        EXPECT_TRUE(lines[38].startsWith(mc.method == 0 ? QStringLiteral("by=") : QStringLiteral("om2=")));

        const int final = int(lines.indexOf(QStringLiteral("Final result:")));
        ASSERT_GT(final, 38);
        EXPECT_EQ(lines[final + 1], QString(73, QLatin1Char('=')));
        EXPECT_EQ(lines[final + 2], QStringLiteral("Error code: 0"));
        EXPECT_EQ(lines[final + 4].left(22), QStringLiteral("Number of iterations: "));
        bool isNumber = false;
        EXPECT_GE(lines[final + 4].mid(22, 10).trimmed().toInt(&isNumber), 2);
        EXPECT_TRUE(isNumber);
        EXPECT_EQ(lines[final + 4].mid(32), QStringLiteral("        Sigma 0: ") + F(sigma0, 10, 4));
        EXPECT_EQ(lines[final + 5], QStringLiteral("Number of points:          9"));
        EXPECT_EQ(lines[final + 6], QStringLiteral("Approx. base length:      1.000"));
        EXPECT_EQ(lines[final + 8], QStringLiteral("   No.       x'       y'        x\"         y\"       py"));
        const ImagePointRecord& p1 = pair.Left.Points[0];
        const ImagePointRecord& p2 = pair.Right.Points[0];
        EXPECT_EQ(lines[final + 9].left(51), QStringLiteral("   101|") + F(p1.X, 10, 4) + F(p1.Y, 10, 4)
                                                  + QStringLiteral(" |") + F(p2.X, 10, 4) + F(p2.Y, 10, 4)
                                                  + QStringLiteral(" |"));
        EXPECT_EQ(lines[final + 18], QStringLiteral("Mean y-parallax:") + F(m.MeanYparallax, 10, 4));
        EXPECT_EQ(lines[final + 20], QStringLiteral("   No.      Xm           Ym           Zm"));
        const ObjectPointRecord& q = m.ModelPoints->Points->Points[0];
        EXPECT_EQ(lines[final + 21], QStringLiteral("   101|") + F(q.X, 10, 4) + QStringLiteral("   ") + F(q.Y, 10, 4)
                                         + QStringLiteral("   ") + F(q.Z, 10, 4));
        EXPECT_EQ(lines[final + 30], QStringLiteral("------|") + QString(36, QLatin1Char('-')));
        EXPECT_EQ(lines[final + 31], QStringLiteral("Mean|") + F(m.StartPoint.X, 10, 4) + QStringLiteral("   ")
                                         + F(m.StartPoint.Y, 10, 4) + QStringLiteral("   ") + F(m.StartPoint.Z, 10, 4));

        // The orientation table: texts inserted into 128 blanks, angles in degrees.
        const double deg = 180.0 / std::numbers::pi;
        const QString heading = lines[final + 33];
        const QString units = lines[final + 34];
        const QString values = lines[final + 35];
        const QString degree = QStringLiteral("[\u00B0]");
        if (mc.method == 0) {
            EXPECT_EQ(heading.indexOf(QStringLiteral("bx")), 6);
            EXPECT_EQ(heading.indexOf(QStringLiteral("Omega")), 37);
            EXPECT_EQ(heading.indexOf(QStringLiteral("Phi")), 50);
            EXPECT_EQ(heading.indexOf(QStringLiteral("Kappa")), 62);
            EXPECT_EQ(heading.size(), 128 + 34 + 5 + 3 + 5);
            EXPECT_EQ(units.indexOf(degree), 37);
            EXPECT_EQ(values, F(1, 10, 5) + F(m.RightExterior.Y0, 10, 5) + F(m.RightExterior.Z0, 10, 5) + QStringLiteral("   ")
                                  + F(m.RightExterior.Omega * deg, 10, 5) + QStringLiteral("   ")
                                  + F(m.RightExterior.Phi * deg, 10, 5) + QStringLiteral("   ")
                                  + F(m.RightExterior.Kappa * deg, 10, 5));
            EXPECT_TRUE(lines[final + 36].startsWith(QStringLiteral("   St.dev.")));
            EXPECT_EQ(lines[final + 39], QStringLiteral("Rotation matrix Right"));
            const Matrix3x3& R = m.RightExterior.RotationMatrix;
            EXPECT_EQ(lines[final + 40], F(R(1, 1), 12, 8) + QLatin1Char(' ') + F(R(1, 2), 12, 8) + QLatin1Char(' ')
                                             + F(R(1, 3), 12, 8));
            EXPECT_EQ(lines.size(), final + 43);
        } else {
            EXPECT_EQ(heading.indexOf(QStringLiteral("bx")), 6);
            EXPECT_EQ(heading.indexOf(QStringLiteral("Phi1")), 17);
            EXPECT_EQ(heading.indexOf(QStringLiteral("Kappa2")), 69);
            EXPECT_EQ(heading.size(), 128 + 2 + 4 + 6 + 6 + 4 + 6);
            EXPECT_EQ(units.indexOf(degree), 17);
            EXPECT_EQ(values, F(1, 10, 5) + QStringLiteral("   ") + F(m.LeftExterior.Phi * deg, 10, 5)
                                  + QStringLiteral("   ") + F(m.LeftExterior.Kappa * deg, 10, 5)
                                  + QStringLiteral("   ") + F(m.RightExterior.Omega * deg, 10, 5)
                                  + QStringLiteral("   ") + F(m.RightExterior.Phi * deg, 10, 5)
                                  + QStringLiteral("   ") + F(m.RightExterior.Kappa * deg, 10, 5));
            EXPECT_EQ(lines[final + 36].size(), 10 + 5 * 13);
            EXPECT_EQ(lines[final + 39], QStringLiteral("Rotation matrix Left"));
            EXPECT_EQ(lines[final + 43], QString());
            EXPECT_EQ(lines[final + 44], QStringLiteral("Rotation matrix Right"));
            EXPECT_EQ(lines.size(), final + 48);
        }
    }
}

// The elements of the first printout of the named matrix ("Matrix: name : ..." and its rows).
std::vector<std::vector<double>> PrintedMatrix(const QStringList& lines, const QString& name)
{
    std::vector<std::vector<double>> rows;
    const QString title = QStringLiteral("Matrix: ") + name + QStringLiteral(" : ");
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].startsWith(title))
        ++i;
    for (++i; i < lines.size() && !lines[i].isEmpty(); ++i) {
        std::vector<double> row;
        for (const QString& cell : lines[i].split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (!cell.trimmed().isEmpty())
                row.push_back(cell.trimmed().toDouble());
        rows.push_back(row);
    }
    return rows;
}

// Report level 2 lists the observations and the matrices and leaves the matrix printouts switched on.
TEST_F(RelativeOrientationTest, ReportLevelTwoListsObservationsAndMatrices)
{
    StereoPair pair(DependentTruth(), 0, 3, 3);
    pair.AddNoise(0.002);
    RelativeSettings().OutlierDetection = 1;
    MatrixDebug = false;
    int status = -5;
    double sigma0 = -1;
    ComputeRelativeOrientation(&pair.Model, status, 2, sigma0);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(MatrixDebug);
    const QStringList lines = ProtocolLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Observations: 9")));
    const ImagePointRecord& p1 = pair.Left.Points[0];
    const ImagePointRecord& p2 = pair.Right.Points[0];
    EXPECT_FALSE(lines.filter(QStringLiteral("       101   ") + F(p1.X, 10, 6) + QStringLiteral("  ") + F(p1.Y, 10, 6)
                              + QStringLiteral("  #  ") + F(p2.X, 10, 6) + QStringLiteral("  ") + F(p2.Y, 10, 6)
                              + QStringLiteral("        TRUE      L = "))
                     .isEmpty());
    for (const char* name : {"P", "A", "N", "n", "Q", "x", "v", "rms", "Qll_a = A * Q * At", "Qvv", "W"})
        EXPECT_FALSE(lines.filter(QStringLiteral("Matrix: ") + QLatin1String(name) + QStringLiteral(" : ")).isEmpty())
            << name;
    EXPECT_FALSE(lines.filter(QStringLiteral("Scaling factors: Lambda = ")).isEmpty());

    // P, A Q At and Qvv are printed as the whole n x n matrices, W as the column of the rows.
    struct Shape {
        const char* name;
        int columns;
    };
    for (const Shape& shape : {Shape{"P", 9}, Shape{"Qll_a = A * Q * At", 9}, Shape{"Qvv", 9}, Shape{"W", 1}})
        EXPECT_TRUE(lines.contains(QStringLiteral("Matrix: ") + QLatin1String(shape.name)
                                   + QStringLiteral(" : 9 rows x ") + QString::number(shape.columns)
                                   + QStringLiteral(" columns")))
            << shape.name;
    const std::vector<std::vector<double>> aqa = PrintedMatrix(lines, QStringLiteral("Qll_a = A * Q * At"));
    const std::vector<std::vector<double>> qvv = PrintedMatrix(lines, QStringLiteral("Qvv"));
    const std::vector<std::vector<double>> weights = PrintedMatrix(lines, QStringLiteral("P"));
    ASSERT_EQ(aqa.size(), 9u);
    ASSERT_EQ(qvv.size(), 9u);
    ASSERT_EQ(weights.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        ASSERT_EQ(aqa[i].size(), 9u);
        ASSERT_EQ(qvv[i].size(), 9u);
        ASSERT_EQ(weights[i].size(), 9u);
    }
    double offDiagonal = 0;
    for (size_t i = 0; i < 9; ++i)
        for (size_t j = 0; j < 9; ++j) {
            EXPECT_DOUBLE_EQ(weights[i][j], i == j ? 1.0 : 0.0);
            EXPECT_NEAR(aqa[i][j], aqa[j][i], 2e-8);
            EXPECT_NEAR(qvv[i][j], (i == j ? 1.0 : 0.0) - aqa[i][j], 2e-8) << i << ' ' << j;
            if (i != j)
                offDiagonal = std::max(offDiagonal, std::fabs(aqa[i][j]));
        }
    EXPECT_GT(offDiagonal, 1e-3);  // the rows are correlated: the off-diagonal part is no blank filler

    ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
    EXPECT_FALSE(MatrixDebug);
}

// Many points: P, A Q At and Qvv as whole n x n matrices would grow with the square of the points;
// the report prints their diagonals after one line that says why.
TEST_F(RelativeOrientationTest, ReportLevelTwoPrintsDiagonalsOfManyPoints)
{
    StereoPair pair(DependentTruth(), 0, 20, 16);
    const int n = int(pair.Left.Points.size());
    ASSERT_GT(n, 300);
    pair.AddNoise(0.002);
    RelativeSettings().OutlierDetection = 1;
    RelativeSettings().MaxIterations = 3;
    int status = -5;
    double sigma0 = -1;
    ComputeRelativeOrientation(&pair.Model, status, 2, sigma0);
    ASSERT_EQ(status, 0);
    const QStringList lines = ProtocolLines();
    const QString column = QStringLiteral(" : ") + QString::number(n) + QStringLiteral(" rows x 1 columns");
    for (const char* name : {"P", "Qll_a = A * Q * At", "Qvv", "W"})
        EXPECT_TRUE(lines.contains(QStringLiteral("Matrix: ") + QLatin1String(name) + column)) << name;
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral(" : %1 rows x %1 columns").arg(n))).isEmpty());
    EXPECT_EQ(lines.count(CofactorLimitLine(n)), 1);
    // The diagonals are those of the whole matrices: Qvv_ii = 1 - (A Q At)_ii at weight 1.
    const std::vector<std::vector<double>> aqa = PrintedMatrix(lines, QStringLiteral("Qll_a = A * Q * At"));
    const std::vector<std::vector<double>> qvv = PrintedMatrix(lines, QStringLiteral("Qvv"));
    ASSERT_EQ(aqa.size(), size_t(n));
    ASSERT_EQ(qvv.size(), size_t(n));
    for (size_t i = 0; i < size_t(n); ++i) {
        ASSERT_EQ(aqa[i].size(), 1u);
        EXPECT_GT(aqa[i][0], 0.0);
        EXPECT_NEAR(qvv[i][0], 1.0 - aqa[i][0], 2e-8);
    }
}

}  // namespace

// Seven points leave r = 2: the limit of k = 4 is then within 1e-8 of sqrt(2), the largest |w| there
// is, and only an error of some 10000 times the noise passes it. The test made there found nothing and
// said nothing; the protocol now says that no observation can be singled out, as at r = 1. Eight points
// (r = 3) are tested, and only the erroneous point goes.
TEST_F(RelativeOrientationTest, NoOutlierTestWhereTheLimitIsOutOfReach)
{
    ASSERT_EQ(RelativeSettings().kTest, 4.0);
    const double noise = 0.002;
    for (const int n : {7, 8}) {
        SCOPED_TRACE(n);
        for (int bad = 0; bad < n; ++bad) {
            RelativeSettings().OutlierDetection = 1;
            StereoPair pair(DependentTruth(), 0, 4, 2);
            if (n == 7)
                pair.Left.Points[7].PointOff = 1;
            pair.AddGaussianNoise(noise, 200u + unsigned(bad));
            pair.Right.Points[size_t(bad)].Y += bad % 2 ? 150 * noise : -150 * noise;
            int status = -5;
            double sigma0 = 0;
            ComputeRelativeOrientation(&pair.Model, status, 1, sigma0);
            ASSERT_EQ(status, 0);
            // At 8 points an elimination leaves r = 2, which the protocol then tells.
            const qsizetype flags = ProtocolLines().filter(QStringLiteral("*** Outlier at observation")).size();
            EXPECT_LE(flags, n == 7 ? 0 : 1) << "error at " << bad;
            EXPECT_EQ(ProtocolLines().count(OutlierTestRedundancyLine(2)), n == 7 ? 1 : flags) << "error at " << bad;
            if (flags == 1)
                EXPECT_EQ(pair.Left.Points[size_t(bad)].PointOff, 1) << "error at " << bad;
        }
    }
}
