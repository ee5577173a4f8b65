/*
 * Tests the best-fit plane adjustment (BestFitPlane, PlaneFromThreePoints) against exact planes,
 * status codes for empty, short, unnumbered and collinear input, a slow full-matrix form of the
 * same adjustment, the orthogonal regression plane, and the outlier down-weighting with the
 * protocol it writes to bestfit.txt. The fixture resets settings and seeds the program's random
 * generator before each test, so the randomly drawn start triangle is repeatable. Tests change
 * options through settings(), which refers to the shared FunctionSettings entry. Protocol tests
 * point ReportFolder at a temporary folder and read the file back line by line, split on CRLF.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <random>
#include <algorithm>
#include <set>
#include <vector>

#include "BestFitPlane.h"
#include "CofactorPrintout.h"
#include "Matrix.h"
#include "OutlierStatistic.h"
#include "PlaneViews.h"
#include "PointMakers.h"
#include "Random.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

namespace {

// Points near the plane z = 0.1 x - 0.2 y + 3 with small noise and a few gross errors.
XYZcoordinates noisyPlane(int count, unsigned seed, int outliers)
{
    // The fixed mt19937 seed makes every call with the same arguments return the same points.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-50, 50);
    std::normal_distribution<double> noise(0.0, 0.01);
    XYZcoordinates list;
    for (int i = 0; i < count; ++i) {
        ObjectPointRecord p;
        p.PointNumber = i + 1;
        p.X = u(rng);
        p.Y = u(rng);
        p.Z = 0.1 * p.X - 0.2 * p.Y + 3 + noise(rng);
        // Gross errors fall every count / outliers points, at offset 5: count 40 with 2 outliers
        // gives spacing 20, so i = 5 and 25 (points 6 and 26). With 40 and 3 the spacing is 13, so
        // i = 5, 18 and 31.
        if (i % (count / std::max(outliers, 1)) == 5 && outliers > 0)
            p.Z += 2.0;
        list.push_back(p);
    }
    return list;
}

// The adjustment written with full (n+1) x (n+1) weight and cofactor matrices, as the slow form.
struct Reference {
    double a = 0, b = 0, c = 0, d = 0, sigma0 = 0;
    std::vector<double> corrections;
    int status = 0;
};

// Start plane: normal of the largest-area triangle over all triples, moved through the centroid.
// Each pass then solves normal equations over n point rows (X, Y, Z, 1) plus one heavily weighted
// row for the linearised unit-normal condition.
Reference fullMatrixPlane(const XYZcoordinates& pts, bool outlierTest, int maxIterations)
{
    const int n = static_cast<int>(pts.size());
    const int rows = n + 1;
    Reference ref;
    double best = 0;
    // Strict > keeps the first triple found when areas tie.
    int i1 = 0, i2 = 0, i3 = 0;
    for (int i = 0; i < n - 2; ++i)
        for (int j = i + 1; j < n - 1; ++j)
            for (int k = j + 1; k < n; ++k) {
                const Vector3 p{pts[i].X, pts[i].Y, pts[i].Z}, q{pts[j].X, pts[j].Y, pts[j].Z},
                    r{pts[k].X, pts[k].Y, pts[k].Z};
                Vector3 u, v, w;
                Vector3Subtract(q, p, u);
                Vector3Subtract(r, p, v);
                Vector3Cross(u, v, w);
                // Half the cross product's length is the triangle's area.
                if (Vector3Length(w) / 2 > best) {
                    best = Vector3Length(w) / 2;
                    i1 = i, i2 = j, i3 = k;
                }
            }
    Vector3 normal;
    PlaneNormalFromPoints(Vector3{pts[i1].X, pts[i1].Y, pts[i1].Z}, Vector3{pts[i2].X, pts[i2].Y, pts[i2].Z},
                          Vector3{pts[i3].X, pts[i3].Y, pts[i3].Z}, normal, true);
    double sx = 0, sy = 0, sz = 0;
    for (const auto& p : pts)
        sx += p.X, sy += p.Y, sz += p.Z;
    ref.a = normal.X, ref.b = normal.Y, ref.c = normal.Z;
    // d = -(a x̄ + b ȳ + c z̄), so the start plane passes through the centroid.
    ref.d = -(ref.a * sx + ref.b * sy + ref.c * sz) / n;

    // Indexing is 1-based; row n+1 of A, L, V and P is the condition row.
    MatrixPointer A(rows, 4), L(rows, 1), V(rows, 1), VV(1, 1), X(4, 1), Atl(4, 1), N(4, 4), P(rows, rows);
    for (int i = 1; i <= n; ++i) {
        A[i][1] = pts[i - 1].X, A[i][2] = pts[i - 1].Y, A[i][3] = pts[i - 1].Z, A[i][4] = 1;
        P[i][i] = 1;
    }
    // Weight 1e7 makes the condition row act as a constraint rather than a measurement.
    P[rows][rows] = 1e7;
    double previous = 0;
    for (int pass = 1;; ++pass) {
        // The correction from the previous pass is applied at the top of the loop. A pass that
        // stops the loop therefore never has its own correction applied, as
        // PassLimitStopsWithoutApplyingTheLastCorrection expects.
        ref.a += X[1][1], ref.b += X[2][1], ref.c += X[3][1], ref.d += X[4][1];
        const double len = std::sqrt(ref.a * ref.a + ref.b * ref.b + ref.c * ref.c);
        ref.a /= len, ref.b /= len, ref.c /= len, ref.d /= len;
        for (int i = 1; i <= n; ++i)
            L[i][1] = -(ref.a * A[i][1] + ref.b * A[i][2] + ref.c * A[i][3] + ref.d);
        L[rows][1] = 0;
        // Derivatives of a² + b² + c² with respect to a, b and c. The misclosure is 0 because the
        // normal was renormalised just above.
        A[rows][1] = 2 * ref.a, A[rows][2] = 2 * ref.b, A[rows][3] = 2 * ref.c, A[rows][4] = 0;
        MatrixAtPA(A, P, N, rows, 4);
        MatrixAtPlDiagonal(A, P, L, Atl, rows, 4);
        // N is inverted in place, and a failed inversion sets status, which stops the loop below.
        MatrixInvert(N, 4, ref.status);
        MatrixAx(N, Atl, X, 4, 4);
        MatrixAx(A, X, V, rows, 4);
        // Residuals V = A X - L.
        MatrixSubtract(V, L, V, rows, 1);
        MatrixAtA(V, VV, rows, 1);
        // With the test, sigma 0 uses the weighted square sum over all rows, the condition row
        // included.
        if (outlierTest) {  // sigma 0 of the weighted adjustment
            VV[1][1] = 0;
            for (int i = 1; i <= rows; ++i)
                VV[1][1] += P[i][i] * V[i][1] * V[i][1];
        }
        // The sum of absolute corrections per pass is the value compared with DataVector.
        const double s = std::fabs(X[1][1]) + std::fabs(X[2][1]) + std::fabs(X[3][1]) + std::fabs(X[4][1]);
        ref.corrections.push_back(s);
        // n observations, 4 unknowns and 1 condition leave r = n - 3. For example, 4 points give r
        // = 1, so sigma0 = sqrt(VV).
        const int r = n - 3;
        ref.sigma0 = r >= 1 ? std::sqrt(VV[1][1] / r) : 0;
        // With r = 1 (four points) no outlier test is made.
        if (outlierTest && r >= 2) {
            // N already holds the inverse here, so AQAt = A N⁻¹ Aᵀ and Qvv = Qll - AQAt.
            MatrixPointer Qll(rows, rows), AQAt(rows, rows), Qvv(rows, rows);
            for (int i = 1; i <= rows; ++i)
                Qll[i][i] = 1.0 / P[i][i];
            MatrixAPAt(A, N, AQAt, rows, 4);
            MatrixSubtract(Qll, AQAt, Qvv, rows, rows);
            int candidate = 0;
            // The search starts at the limit, so only a point beyond it becomes the candidate. The
            // loop stops at n, so the condition row is never a candidate.
            double largest = OutlierLimit(2.56, r);
            for (int i = 1; i <= n; ++i) {
                const double w = std::fabs(V[i][1]) / (ref.sigma0 * std::sqrt(Qvv[i][i]));
                if (w > largest)
                    largest = w, candidate = i;
            }
            if (candidate > 0)
                P[candidate][candidate] *= 0.5;
        }
        // The loop stops on a failed inversion, the pass limit, corrections below 1e-7, or
        // corrections that changed by less than 1e-7 from the previous pass.
        const bool stop = ref.status != 0 || pass >= maxIterations || s < 1e-7
            || (pass >= 2 && std::fabs(s - previous) < 1e-7);
        previous = s;
        if (stop)
            break;
    }
    const double len = std::sqrt(ref.a * ref.a + ref.b * ref.b + ref.c * ref.c);
    ref.a /= len, ref.b /= len, ref.c /= len, ref.d /= len;
    return ref;
}

// Seed 12345 fixes the random start-triangle draw for every test.
class BestFitPlaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        SeedProgramRandom(12345);
    }
    void TearDown() override
    {
        ResetSettings();
        ResetTextFiles();
    }

    AdjustmentParameters& settings() { return FunctionSettings.AdjustmentPar[BestFitPlaneAdjustment]; }

    int fit(const XYZcoordinates& pts, ElementAdjustedPar& element, double& sigma0)
    {
        // Status is preset to 99, a value none of the expected codes takes.
        int status = 99;
        BestFitPlane(pts, 0, status, element, sigma0);
        return status;
    }
};

// A unit square at z = 5 fits exactly. Points 1, 2 and 3 form the start triangle, and one pass
// with zero corrections leaves all 20 DataVector entries at 0.
TEST_F(BestFitPlaneTest, FourPointsOnAHorizontalPlane)
{
    ElementAdjustedPar e;
    double sigma0 = -1;
    ASSERT_EQ(fit(NumberedObjectPoints({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}), e, sigma0), 0);
    EXPECT_DOUBLE_EQ(e.PlaneA, 0);
    EXPECT_DOUBLE_EQ(e.PlaneB, 0);
    EXPECT_DOUBLE_EQ(e.PlaneC, 1);
    EXPECT_DOUBLE_EQ(e.PlaneD, -5);
    EXPECT_DOUBLE_EQ(e.Centre.X, 0.5);
    EXPECT_DOUBLE_EQ(e.Centre.Y, 0.5);
    EXPECT_DOUBLE_EQ(e.Centre.Z, 5);
    EXPECT_EQ(e.StartPoints[0].PointNumber, 1);
    EXPECT_EQ(e.StartPoints[1].PointNumber, 2);
    EXPECT_EQ(e.StartPoints[2].PointNumber, 3);
    // One pass with zero corrections.
    ASSERT_EQ(e.DataVector.size(), 20u);
    for (double s : e.DataVector)
        EXPECT_EQ(s, 0.0);
    EXPECT_EQ(sigma0, 0.0);
}

// Swapping points 2 and 3 reverses the start triangle's winding, so the normal points down: c = -1
// and d = +5.
TEST_F(BestFitPlaneTest, NormalKeepsTheOrientationOfTheStartTriangle)
{
    ElementAdjustedPar e;
    double sigma0 = -1;
    ASSERT_EQ(fit(NumberedObjectPoints({{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {1, 1, 5}}), e, sigma0), 0);
    EXPECT_DOUBLE_EQ(e.PlaneC, -1);
    EXPECT_DOUBLE_EQ(e.PlaneD, 5);
    EXPECT_DOUBLE_EQ(e.AxisZ.Z, -1);
}

// Three points give an exact plane with sigma 0 = 0. A point numbered 0 gives 2003 and leaves the
// element unchanged.
TEST_F(BestFitPlaneTest, ThreePointPlanePassesThroughThePoints)
{
    const XYZcoordinates p = NumberedObjectPoints({{1, 2, 3}, {4, -1, 2}, {0, 5, 7}});
    ElementAdjustedPar e;
    ASSERT_EQ(PlaneFromThreePoints(p[0], p[1], p[2], e), 0);
    for (const auto& q : p)
        EXPECT_NEAR(e.PlaneA * q.X + e.PlaneB * q.Y + e.PlaneC * q.Z + e.PlaneD, 0, 1e-12);
    EXPECT_NEAR(e.PlaneA * e.PlaneA + e.PlaneB * e.PlaneB + e.PlaneC * e.PlaneC, 1, 1e-12);
    EXPECT_EQ(e.Sigma0, 0);

    ObjectPointRecord unnumbered = p[2];
    unnumbered.PointNumber = 0;
    ElementAdjustedPar untouched;
    untouched.PlaneD = 42;
    EXPECT_EQ(PlaneFromThreePoints(p[0], p[1], unnumbered, untouched), 2003);
    EXPECT_EQ(untouched.PlaneD, 42);
}

// An empty list gives -1 and two points give 2003; neither changes the element or sigma0.
TEST_F(BestFitPlaneTest, TooFewPointsLeaveTheElementAlone)
{
    ElementAdjustedPar e;
    e.PlaneD = 42;
    double sigma0 = 7;
    EXPECT_EQ(fit(XYZcoordinates{}, e, sigma0), -1);
    EXPECT_EQ(fit(NumberedObjectPoints({{0, 0, 0}, {1, 1, 1}}), e, sigma0), 2003);
    EXPECT_EQ(e.PlaneD, 42);
    EXPECT_EQ(sigma0, 7);
}

TEST_F(BestFitPlaneTest, CollinearPointsGive2010WithOnlyTheCentroid)
{
    // Going by the note on the next test, 5 points are below the random-draw size and 150 are
    // above it, so both start-triangle paths meet the collinear case.
    for (int count : {5, 150}) {
        XYZcoordinates line;
        for (int i = 0; i < count; ++i)
            line.push_back(NumberedObjectPoints({{double(i), 2.0 * i, 1.0}})[0]);
        ElementAdjustedPar e;
        e.PlaneD = 42;
        double sigma0 = 7;
        EXPECT_EQ(fit(line, e, sigma0), 2010) << count;
        EXPECT_EQ(e.PlaneD, 0) << count;
        EXPECT_DOUBLE_EQ(e.Centroid.X, (count - 1) / 2.0) << count;
        EXPECT_EQ(sigma0, 0) << count;
        EXPECT_EQ(e.DataVector, std::vector<double>(20, 0.0)) << count;
    }
}

// From 100 points on the start triangle is drawn at random. Here every point that can be drawn lies
// on one line; only the last point leaves it.
TEST_F(BestFitPlaneTest, DegenerateRandomDrawsFallBackToASearch)
{
    // The first 199 points lie on the line y = 0, z = 4 (x from 0 to 6). Only the last point
    // leaves it, so every random triangle is degenerate and the fallback search must find the
    // plane z = 4.
    XYZcoordinates pts;
    for (int i = 0; i < 199; ++i)
        pts.push_back(NumberedObjectPoints({{double(i % 7), 0.0, 4.0}})[0]);
    pts.push_back(NumberedObjectPoints({{3.0, 10.0, 4.0}})[0]);
    ElementAdjustedPar e;
    double sigma0 = -1;
    ASSERT_EQ(fit(pts, e, sigma0), 0);
    EXPECT_NEAR(std::fabs(e.PlaneC), 1.0, 1e-12);
    // The ratio d / c is -4 whichever way the normal points.
    EXPECT_NEAR(e.PlaneD / e.PlaneC, -4.0, 1e-10);
    EXPECT_TRUE(std::isfinite(e.Centre.Z));
    EXPECT_NEAR(e.Centre.Z, 4.0, 1e-10);
}

TEST_F(BestFitPlaneTest, DiagonalFormMatchesTheFullMatrices)
{
    struct Case {
        bool outliers;
        int count;
    };
    // The cases are no test, the test with 3 gross errors among 40 points, and 4 points
    // (noisyPlane adds no errors below 10, and r = 1 skips the test).
    for (const Case c : {Case{false, 40}, Case{true, 40}, Case{true, 4}}) {
        settings().OutlierDetection = c.outliers ? 1 : 0;
        const XYZcoordinates pts = noisyPlane(c.count, 99, c.count >= 10 ? 3 : 0);
        const Reference ref = fullMatrixPlane(pts, c.outliers, settings().MaxIterations);
        ElementAdjustedPar e;
        double sigma0 = -1;
        ASSERT_EQ(fit(pts, e, sigma0), ref.status);
        EXPECT_NEAR(e.PlaneA, ref.a, 1e-12);
        EXPECT_NEAR(e.PlaneB, ref.b, 1e-12);
        EXPECT_NEAR(e.PlaneC, ref.c, 1e-12);
        EXPECT_NEAR(e.PlaneD, ref.d, 1e-10);
        EXPECT_NEAR(sigma0, ref.sigma0, 1e-12);
        for (std::size_t k = 0; k < ref.corrections.size(); ++k)
            EXPECT_NEAR(e.DataVector[k], ref.corrections[k], 1e-10) << k;
        // After the last pass, the next DataVector entry must still be 0.
        if (ref.corrections.size() < e.DataVector.size())  // the down-weighting may run to the pass limit
            EXPECT_EQ(e.DataVector[ref.corrections.size()], 0.0);
    }
}

// Without down-weighting the adjustment ends in the orthogonal regression plane: through the centroid,
// normal along the eigenvector of the smallest eigenvalue of the scatter matrix.
TEST_F(BestFitPlaneTest, NoisyPointsGiveTheOrthogonalRegressionPlane)
{
    const XYZcoordinates pts = noisyPlane(500, 21, 0);
    ElementAdjustedPar e;
    double sigma0 = -1;
    ASSERT_EQ(fit(pts, e, sigma0), 0);

    double cx = 0, cy = 0, cz = 0;
    for (const auto& p : pts)
        cx += p.X, cy += p.Y, cz += p.Z;
    const double n = static_cast<double>(pts.size());
    cx /= n, cy /= n, cz /= n;
    // S is the scatter matrix about the centroid; kmin names the eigenvector column of the
    // smallest eigenvalue.
    MatrixPointer S(3, 3), D(3, 3), E(3, 3);
    for (const auto& p : pts) {
        const double d[3] = {p.X - cx, p.Y - cy, p.Z - cz};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                S[i + 1][j + 1] += d[i] * d[j];
    }
    int kmin = 0, kmax = 0;
    ASSERT_EQ(MatrixEigenJacobi(S, D, E, 3, kmin, kmax), 0);
    // An eigenvector's sign is arbitrary, so it is matched to the sign of the fitted c.
    const double sign = E[3][kmin] * e.PlaneC > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(e.PlaneA, sign * E[1][kmin], 1e-10);
    EXPECT_NEAR(e.PlaneB, sign * E[2][kmin], 1e-10);
    EXPECT_NEAR(e.PlaneC, sign * E[3][kmin], 1e-10);
    EXPECT_NEAR(e.PlaneA * cx + e.PlaneB * cy + e.PlaneC * cz + e.PlaneD, 0, 1e-9);
    EXPECT_NEAR(e.Centre.X, cx, 1e-6);
    // The sum of squared orthogonal distances equals the smallest eigenvalue, so sigma 0 =
    // sqrt(λmin / (n - 3)).
    EXPECT_NEAR(sigma0, std::sqrt(D[kmin][kmin] / (n - 3)), 1e-8);
}

TEST_F(BestFitPlaneTest, OutlierDownWeightingPullsThePlaneBack)
{
    // 200 points with 4 gross errors at spacing 50: i = 5, 55, 105 and 155.
    const XYZcoordinates pts = noisyPlane(200, 7, 4);
    ElementAdjustedPar plain, robust;
    double s1 = 0, s2 = 0;
    ASSERT_EQ(fit(pts, plain, s1), 0);
    settings().OutlierDetection = 1;
    ASSERT_EQ(fit(pts, robust, s2), 0);
    // The height at corner (50, 50) of the sampled square shows the tilt that gross errors cause;
    // the robust error must be under half the plain one.
    auto zAtCorner = [](const ElementAdjustedPar& e) { return -(e.PlaneA * 50 + e.PlaneB * 50 + e.PlaneD) / e.PlaneC; };
    const double truth = 0.1 * 50 - 0.2 * 50 + 3;
    EXPECT_LT(std::fabs(zAtCorner(robust) - truth), 0.5 * std::fabs(zAtCorner(plain) - truth));
}

// Points near z = 0.1 x - 0.2 y + 3 with normal noise of sigma in z, drawn from the seed.
XYZcoordinates gaussianPlane(int count, unsigned seed, double sigma)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-50, 50);
    std::normal_distribution<double> noise(0.0, sigma);
    XYZcoordinates list;
    for (int i = 0; i < count; ++i) {
        ObjectPointRecord p;
        p.PointNumber = i + 1;
        p.X = u(rng);
        p.Y = u(rng);
        p.Z = 0.1 * p.X - 0.2 * p.Y + 3 + noise(rng);
        list.push_back(p);
    }
    return list;
}

// The points whose weight the protocol halves, and whether it says that no test was made.
struct PlaneFlags {
    std::set<int> points;
    std::vector<int> halvings;  // in the protocol's order
    bool noTest = false;
};

// Runs the adjustment at print level 1 into a temporary folder. A protocol line starting "***
// Ausre" names the halved point in its last space-separated field; noTest records whether the line
// for redundancy n - 3 appears.
PlaneFlags flaggedPoints(const XYZcoordinates& pts)
{
    TempFolder folder;
    ReportFolder = folder.path();
    ElementAdjustedPar e;
    int status = 99;
    double sigma0 = -1;
    BestFitPlane(pts, 1, status, e, sigma0);
    EXPECT_EQ(status, 0);
    PlaneFlags flags;
    for (const QString& line : QString::fromLatin1(folder.read(QStringLiteral("bestfit.txt"))).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("*** Ausre")))
        {
            flags.points.insert(line.section(QLatin1Char(' '), -1).toInt());
            flags.halvings.push_back(line.section(QLatin1Char(' '), -1).toInt());
        }
        // Once true, noTest stays true for the remaining lines.
        flags.noTest = flags.noTest || line == OutlierTestRedundancyLine(int(pts.size()) - 3);
    }
    return flags;
}

// One gross error of 150 times the noise on each point in turn: its weight is halved first and pass by
// pass until it stands out no more (sigma 0 of the weighted residuals); a clean point is halved at most
// once after it. Divided by the cofactor itself and compared with 2.56 the statistic passed the limit with 6 points
// for clean points more often than for the gross error. Clean points are halved at the level of 2.56
// (about 1 in 100), far less often than then. With 4 points (r = 1) no point can be singled out.
TEST_F(BestFitPlaneTest, OneGrossErrorIsFoundOnFewPoints)
{
    settings().OutlierDetection = 1;
    const double sigma = 0.01;
    for (const int n : {6, 9, 12, 16, 20, 30}) {
        SCOPED_TRACE(n);
        for (int bad = 0; bad < n; ++bad) {
            // The seed 500 + 40 n + bad differs for every pair of point count and bad point.
            XYZcoordinates pts = gaussianPlane(n, 500u + unsigned(n * 40 + bad), sigma);
            // The error alternates sign with the point's index.
            pts[std::size_t(bad)].Z += bad % 2 ? 150 * sigma : -150 * sigma;
            const PlaneFlags flags = flaggedPoints(pts);
            ASSERT_FALSE(flags.halvings.empty()) << "error at point " << bad + 1;
            // The gross error must be the first point halved, and halved more than once.
            EXPECT_EQ(flags.halvings.front(), bad + 1);
            const auto halved = [&](int point) { return std::count(flags.halvings.begin(), flags.halvings.end(), point); };
            EXPECT_GT(halved(bad + 1), 1) << "error at point " << bad + 1;
            for (int point : flags.points)
                if (point != bad + 1)
                    EXPECT_EQ(halved(point), 1) << "error at point " << bad + 1 << ", clean point " << point;
            EXPECT_FALSE(flags.noTest);
        }
        // False alarms on clean data: over 200 runs, at most 2 % of all points may be halved.
        int halved = 0;
        const int runs = 200;
        for (int run = 0; run < runs; ++run)
            halved += int(flaggedPoints(gaussianPlane(n, unsigned(run * 977 + n), sigma)).points.size());
        EXPECT_LE(halved, 0.02 * runs * n);
    }
    // Four points give r = 1, so nothing is halved and the protocol says no test was made.
    XYZcoordinates four = gaussianPlane(4, 3, sigma);
    four[2].Z += 150 * sigma;
    const PlaneFlags flags = flaggedPoints(four);
    EXPECT_TRUE(flags.points.empty());
    EXPECT_TRUE(flags.noTest);
}

// The unit-normal condition is no measurement: the outlier test halves the weights of points only. Taken
// as a candidate with weight 1 from the start, the condition would win the first passes (its normalised
// residual is by far the largest) and the stop rule would end the run with both gross errors at full
// weight, the plane where the fit without the test puts it.
TEST_F(BestFitPlaneTest, OutlierTestDownWeightsPointsNotTheNormalCondition)
{
    TempFolder folder;
    ReportFolder = folder.path();
    // Spacing 20 puts the gross errors at i = 5 and 25.
    const XYZcoordinates pts = noisyPlane(40, 1, 2);  // gross errors at points 6 and 26
    ElementAdjustedPar plain, robust;
    double s1 = 0, s2 = 0;
    ASSERT_EQ(fit(pts, plain, s1), 0);
    settings().OutlierDetection = 1;
    int status = 99;
    BestFitPlane(pts, 1, status, robust, s2);
    ASSERT_EQ(status, 0);
    auto zError = [](const ElementAdjustedPar& e) {
        return std::fabs(-(e.PlaneA * 50 + e.PlaneB * 50 + e.PlaneD) / e.PlaneC - (0.1 * 50 - 0.2 * 50 + 3));
    };
    EXPECT_LT(zError(robust), 0.6 * zError(plain));

    const QStringList lines =
        QString::fromLatin1(folder.read(QStringLiteral("bestfit.txt"))).split(QStringLiteral("\r\n"));
    QStringList named;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("*** Ausre")))
            named << line.section(QLatin1Char(' '), -1);
    EXPECT_FALSE(named.isEmpty());
    // Every named point must be one of the two with gross errors.
    for (const QString& row : named)
        EXPECT_TRUE(row == QStringLiteral("6") || row == QStringLiteral("26")) << row.toStdString();
}

// With the outlier test and a protocol (print level 1, as the object calculation passes it) every pass
// prints A Q At and Qvv while the matrix printouts are on: whole (n+1) x (n+1) matrices, or for very many
// points their diagonals after one line saying why. "W" belongs to the long report only.
TEST_F(BestFitPlaneTest, OutlierTestPrintsTheResidualCofactors)
{
    struct Case {
        int count;
        bool matrixDebug;
        int columns;  // of the printouts; 0: none
    };
    // The cases are 41 full columns for 40 points, no printout with debugging off, and one
    // diagonal column for 10000 points after the limit line.
    for (const Case c : {Case{40, true, 41}, Case{40, false, 0}, Case{10000, true, 1}}) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.matrixDebug);
        TempFolder folder;
        ReportFolder = folder.path();
        settings().OutlierDetection = 1;
        MatrixDebug = c.matrixDebug;
        ElementAdjustedPar e;
        int status = 99;
        double sigma0 = -1;
        BestFitPlane(noisyPlane(c.count, 5, 2), 1, status, e, sigma0);
        // MatrixDebug is restored before the assertion, so a failure cannot leave it off for later
        // tests.
        MatrixDebug = true;
        ASSERT_EQ(status, 0);
        const QStringList lines =
            QString::fromUtf8(folder.read(QStringLiteral("bestfit.txt"))).split(QStringLiteral("\r\n"));
        const int rows = c.count + 1;
        const QString shape = QStringLiteral(" : ") + QString::number(rows) + QStringLiteral(" rows x ")
            + QString::number(c.columns) + QStringLiteral(" columns");
        const QString aqaTitle = QStringLiteral("Matrix: Qll_a = A * Q * At");
        const QString qvvTitle = QStringLiteral("Matrix: Qvv");
        // Each pass prints one "Iteration: " line, and each printout title must appear once per
        // pass.
        const qsizetype passes = lines.filter(QRegularExpression(QStringLiteral("^Iteration: "))).size();
        ASSERT_GE(passes, 2);
        if (c.columns == 0) {
            EXPECT_TRUE(lines.filter(QStringLiteral("Matrix: ")).isEmpty());
            continue;
        }
        EXPECT_EQ(lines.count(aqaTitle + shape), passes);
        EXPECT_EQ(lines.count(qvvTitle + shape), passes);
        EXPECT_TRUE(lines.filter(QStringLiteral("Matrix: W")).isEmpty());
        EXPECT_EQ(lines.count(CofactorLimitLine(rows)), c.columns == 1 ? 1 : 0);

        // The first printouts, with every point at weight 1: Qvv = Qll - A Q At, 1 on the points' diagonal.
        const qsizetype aqaAt = lines.indexOf(aqaTitle + shape);
        const qsizetype qvvAt = lines.indexOf(qvvTitle + shape);
        ASSERT_GT(qvvAt, aqaAt);
        // Row i of a printout is the i-th line after its title; cells are the non-empty parts
        // between '|'.
        auto cells = [&](qsizetype at, int row) {
            QList<double> values;
            for (const QString& cell : lines[at + row].split(QLatin1Char('|'), Qt::SkipEmptyParts))
                if (!cell.trimmed().isEmpty())
                    values << cell.trimmed().toDouble();
            return values;
        };
        // Samples every 13th point row.
        for (int i = 1; i <= c.count; i += 13) {
            const QList<double> aqa = cells(aqaAt, i), qvv = cells(qvvAt, i);
            ASSERT_EQ(aqa.size(), c.columns);
            ASSERT_EQ(qvv.size(), c.columns);
            // Full printouts hold the diagonal at column i - 1; the diagonal-only printout holds
            // it in column 0.
            const int diagonal = c.columns == 1 ? 0 : i - 1;
            // In the first pass Qll is 1 on the point rows, so qvv + aqa = 1 on the diagonal and
            // qvv = -aqa off it; 2e-4 allows for printed rounding.
            EXPECT_NEAR(qvv[diagonal] + aqa[diagonal], 1.0, 2e-4) << i;
            if (c.columns > 1)
                EXPECT_NEAR(qvv[(i + 5) % c.columns], -aqa[(i + 5) % c.columns], 2e-4) << i;
        }
    }
}

TEST_F(BestFitPlaneTest, PassLimitStopsWithoutApplyingTheLastCorrection)
{
    // With one pass allowed, the correction is computed and recorded in DataVector but never
    // applied.
    settings().MaxIterations = 1;
    const XYZcoordinates pts = noisyPlane(30, 3, 0);
    ElementAdjustedPar e;
    double sigma0 = -1;
    ASSERT_EQ(fit(pts, e, sigma0), 0);
    ASSERT_EQ(e.DataVector.size(), 1u);
    EXPECT_GT(e.DataVector[0], 1e-7);
    // Still the start plane: the normal of the start triangle through the centroid.
    EXPECT_NEAR(e.PlaneA, e.AxisZ.X, 1e-12);
    EXPECT_NEAR(e.PlaneB, e.AxisZ.Y, 1e-12);
    EXPECT_NEAR(e.PlaneC, e.AxisZ.Z, 1e-12);
    EXPECT_NEAR(e.PlaneA * e.Centroid.X + e.PlaneB * e.Centroid.Y + e.PlaneC * e.Centroid.Z + e.PlaneD, 0, 1e-9);
}

// Checks the fixed-width protocol for the exact square: the heading with 37 '=', a single
// iteration, c and d to 8 places, and a point row with zero distance.
TEST_F(BestFitPlaneTest, ProtocolListsPassesCoefficientsAndDistances)
{
    TempFolder folder;
    ReportFolder = folder.path();
    ElementAdjustedPar e;
    int status = 99;
    double sigma0 = -1;
    BestFitPlane(NumberedObjectPoints({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}), 1, status, e, sigma0);
    ASSERT_EQ(status, 0);
    const QStringList lines = QString::fromUtf8(folder.read(QStringLiteral("bestfit.txt"))).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 30);
    EXPECT_EQ(lines[0], QStringLiteral("Result of best-fit plane adjustment"));
    EXPECT_EQ(lines[1], QString(37, QLatin1Char('=')));
    EXPECT_TRUE(lines.contains(QStringLiteral("Iteration: 1")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Iteration: 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of iterations:          1        Sigma 0:     0.0000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of points:          4")));
    EXPECT_TRUE(lines.contains(QStringLiteral("c =   1.00000000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("d =  -5.00000000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("     4|    1.0000     1.0000     5.0000 |    0.0000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RMS = 0.0000000000")));
}

}  // namespace
