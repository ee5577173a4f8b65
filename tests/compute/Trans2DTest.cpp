/*
 * Checks the plane transformations (affine, Helmert and polynomial), their dispatcher, the
 * minimum-point tables, and the straight-line and one-dimensional polynomial fits. The estimators
 * share one signature: target list A and source list B go in by reference, the parameter block and
 * sigma come back by reference, and residuals are written into the SX and SY fields of the point
 * lists. The fixture resets settings, points the report folder at a temporary folder, and run can
 * open a protocol file there, close it and keep its text. Tests build exact data with mappedBy,
 * then disturb single points to check residual signs, sigma divisors and error statuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "ImagePoints.h"
#include "PointMakers.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "Trans2D.h"
#include "Transform2D.h"

namespace {

// Copies source, keeping point numbers and other fields, and replaces each X and Y by f's output,
// so the result pairs with the input point by point.
XYcoordinates mappedBy(const XYcoordinates& source, const std::function<void(double, double, double&, double&)>& f)
{
    XYcoordinates target = source;
    for (auto& p : target) {
        double x = 0, y = 0;
        f(p.X, p.Y, x, y);
        p.X = x;
        p.Y = y;
    }
    return target;
}

using Estimator = void (*)(XYcoordinates&, XYcoordinates&, XYcoordinates*, int, TransParameterSet&, double&,
                           TTextFile*, bool, int&);

class Trans2DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        ReportFolder = folder.path();
    }
    void TearDown() override
    {
        ResetSettings();
        ResetTextFiles();
    }

    // status starts at 99 so an estimator that never sets it fails every expected value. n is
    // always the full list size, and no list of transformed points is requested.
    int run(Estimator estimate, XYcoordinates& A, XYcoordinates& B, TransParameterSet& block, double& sigma,
            bool withProtocol = false)
    {
        int status = 99;
        TTextFile file;
        if (withProtocol) {
            bool opened = false;
            int openStatus = 0;
            // Rewrite mode starts the file fresh for each call; the open flags are not checked.
            OpenTextFile(file, folder.file(QStringLiteral("t.txt")), tmRewrite, opened, openStatus);
        }
        estimate(A, B, nullptr, static_cast<int>(A.size()), block, sigma, withProtocol ? &file : nullptr,
                 withProtocol, status);
        if (withProtocol) {
            // Closing first ensures the whole protocol is written before it is read back.
            file.Close();
            protocol = QString::fromUtf8(folder.read(QStringLiteral("t.txt")));
        }
        return status;
    }

    TempFolder folder;
    QString protocol;
};

TEST_F(Trans2DTest, AffineWithThreePointsIsExact)
{
    XYcoordinates B = NumberedImagePoints({{0, 0}, {10, 0}, {0, 10}});
    XYcoordinates A = mappedBy(B, [](double X, double Y, double& x, double& y) {
        // Three points fix the six affine parameters exactly: block[0..2] hold x = a0 + a1 X + a2
        // Y and block[3..5] the same for y.
        x = 1 + 2 * X - 0.5 * Y;
        y = -3 + 0.25 * X + 1.5 * Y;
    });
    TransParameterSet block{};
    double sigma = -1;
    ASSERT_EQ(run(AffineTransformation2D, A, B, block, sigma), 0);
    const double expected[6] = {1, 2, -0.5, -3, 0.25, 1.5};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(block[k], expected[k], 1e-12) << k;
    // With no redundancy, sigma is exactly zero.
    EXPECT_EQ(sigma, 0);
    for (std::size_t i = 0; i < A.size(); ++i) {
        EXPECT_NEAR(A[i].SX, 0, 1e-12);
        EXPECT_NEAR(B[i].SY, 0, 1e-12);
    }
}

TEST_F(Trans2DTest, AffineShiftAndResidualDirections)
{
    XYcoordinates B = NumberedImagePoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}});
    XYcoordinates A = mappedBy(B, [](double X, double Y, double& x, double& y) {
        x = X + 10;
        y = Y - 5;
    });
    TransParameterSet block{};
    double sigma = -1;
    ASSERT_EQ(run(AffineTransformation2D, A, B, block, sigma, true), 0);
    EXPECT_NEAR(block[0], 10, 1e-12);
    EXPECT_NEAR(block[3], -5, 1e-12);
    EXPECT_NEAR(block[1], 1, 1e-12);
    EXPECT_NEAR(block[5], 1, 1e-12);
    EXPECT_NEAR(block[2], 0, 1e-12);
    EXPECT_NEAR(block[4], 0, 1e-12);
    EXPECT_TRUE(protocol.contains(QStringLiteral("\r\nCalculation of Affine Transformation\r\n")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("\r\na0 = 10.0000000000\r\n")));
    // The row for point 5: source (5, 5) maps to target (15, 0), each field in a fixed width.
    EXPECT_TRUE(protocol.contains(QStringLiteral("   5          5.0000          5.0000         15.0000          0.0000")));

    // A gross error in one target point: forward residual computed minus observed, in the target list.
    A[4].X += 1.0;
    ASSERT_EQ(run(AffineTransformation2D, A, B, block, sigma), 0);
    // Raising A[4].X by 1 leaves the fitted value short of the observation, so the forward
    // residual, computed minus observed, falls below -0.5 in A.
    EXPECT_LT(A[4].SX, -0.5);
    EXPECT_GT(B[4].SX, 0.5);  // backward: the inverse of the observed point lies beyond the source point
    EXPECT_GT(sigma, 0.1);
}

TEST_F(Trans2DTest, SingularEstimatesReport2001)
{
    struct Case {
        const char* name;
        Estimator estimate;
        XYcoordinates B;
    };
    const std::vector<Case> cases = {
        {"affine collinear", AffineTransformation2D, NumberedImagePoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"Helmert coincident", HelmertTransformation2D, NumberedImagePoints({{4, 4}, {4, 4}, {4, 4}})},
    };
    for (const Case& c : cases) {
        XYcoordinates B = c.B;
        XYcoordinates A = NumberedImagePoints({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
        // A is cut to B's size so the two lists pair point by point.
        A.resize(B.size());
        TransParameterSet block{};
        double sigma = -1;
        EXPECT_EQ(run(c.estimate, A, B, block, sigma, true), 2001) << c.name;
        EXPECT_TRUE(protocol.contains(QStringLiteral("!!! Aborted with error 2001"))) << c.name;
        for (double b : block)
            EXPECT_TRUE(std::isfinite(b)) << c.name;
    }
}

TEST_F(Trans2DTest, HelmertQuarterTurnAndRedundancy)
{
    XYcoordinates B = NumberedImagePoints({{1, 0}, {0, 2}});
    XYcoordinates A = mappedBy(B, [](double X, double Y, double& x, double& y) {
        x = -Y;
        y = X;
    });
    TransParameterSet block{};
    double sigma = -1;
    ASSERT_EQ(run(HelmertTransformation2D, A, B, block, sigma), 0);
    // For a quarter turn block[1] vanishes, block[2] has magnitude one and block[4] is its
    // negative, whichever sign convention the angle takes.
    EXPECT_NEAR(block[1], 0, 1e-12);
    EXPECT_NEAR(std::fabs(block[2]), 1, 1e-12);
    EXPECT_NEAR(block[4], -block[2], 1e-12);
    EXPECT_EQ(sigma, 0);

    // Three points, one off by 0.3: the backward sigma uses the divisor 2n - 4 = 2.
    XYcoordinates B3 = NumberedImagePoints({{0, 0}, {10, 0}, {0, 10}});
    XYcoordinates A3 = B3;
    A3[2].X += 0.3;
    ASSERT_EQ(run(HelmertTransformation2D, A3, B3, block, sigma), 0);
    double sum = 0;
    for (const auto& p : B3)
        sum += p.SX * p.SX + p.SY * p.SY;
    EXPECT_GT(sum, 0);
    // Helmert has four unknowns, so three points give 2n = 6 observations and a redundancy of 2.
    // Sigma is the square root of the residual sum divided by 2.
    EXPECT_NEAR(sigma, std::sqrt(sum / 2), 1e-12);
}

TEST_F(Trans2DTest, PolynomialOrdersAndPointCounts)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-100, 100);
    XYcoordinates B;
    for (int i = 0; i < 12; ++i)
        B.push_back(NumberedImagePoints({{u(rng), u(rng)}}, i + 1)[0]);
    auto cubic = [](double X, double Y, double& x, double& y) {
        x = 1 + 0.5 * X - 0.2 * Y + 1e-3 * X * Y + 2e-6 * X * X * X;
        y = -2 + 0.1 * X + 0.9 * Y - 1e-3 * Y * Y + 3e-6 * X * Y * Y;
    };
    XYcoordinates A = mappedBy(B, cubic);

    struct Case {
        int order, n, status;
    };
    // Order 0 and order 4 are refused with their own statuses. Order 2 with five points and order
    // 3 with nine get 2003, while order 3 succeeds from ten points on, matching
    // GetTransformationMinPoints(9, 3) below.
    for (const Case c : {Case{0, 12, 2017}, Case{4, 12, 2004}, Case{2, 5, 2003}, Case{3, 9, 2003}, Case{3, 10, 0},
                         Case{3, 12, 0}}) {
        XYcoordinates a = A, b = B;
        TransParameterSet block{};
        PolynomialCoefficients yc{};
        double sigma = -1;
        int status = 99;
        PolynomialTransformation2D(a, b, nullptr, c.order, c.n, block, yc, sigma, nullptr, false, status);
        EXPECT_EQ(status, c.status) << c.order << " " << c.n;
        if (status == 0) {
            EXPECT_NEAR(block[0], 1, 1e-8);
            EXPECT_NEAR(block[6], 2e-6, 1e-12);  // X^3
            EXPECT_NEAR(yc[8], 3e-6, 1e-12);     // X Y^2
            EXPECT_NEAR(sigma, 0, 1e-8);
        }
    }

    // Order 1 is the affine model; the residuals go into the source list.
    XYcoordinates a = mappedBy(B, [](double X, double Y, double& x, double& y) {
        x = 3 + 2 * X + Y;
        y = 4 - X + 0.5 * Y;
    });
    a[0].X += 1.0;
    XYcoordinates b = B, ra = a, rb = B;
    TransParameterSet poly{}, affine{};
    PolynomialCoefficients yc{};
    double s1 = 0, s2 = 0;
    int status = 0;
    XYcoordinates R;
    // R receives one transformed point per pair. Its difference to the observed target equals the
    // residual stored in the source list, as the last check shows.
    PolynomialTransformation2D(a, b, &R, 1, 12, poly, yc, s1, nullptr, false, status);
    ASSERT_EQ(status, 0);
    AffineTransformation2D(ra, rb, nullptr, 12, affine, s2, nullptr, false, status);
    ASSERT_EQ(status, 0);
    // For order 1, poly[0..2] carry the x coefficients and yc[0] the constant of y, matching
    // affine[0..3].
    EXPECT_NEAR(poly[0], affine[0], 1e-10);
    EXPECT_NEAR(poly[1], affine[1], 1e-10);
    EXPECT_NEAR(poly[2], affine[2], 1e-10);
    EXPECT_NEAR(yc[0], affine[3], 1e-10);
    EXPECT_NEAR(b[0].SX, ra[0].SX, 1e-10);
    ASSERT_EQ(R.size(), 12u);
    EXPECT_NEAR(R[0].X - a[0].X, b[0].SX, 1e-12);
}

TEST_F(Trans2DTest, SingularPolynomialReports2001WithFiniteCoefficients)
{
    // Six points on one line: the second-order terms cannot be told apart.
    XYcoordinates B = NumberedImagePoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
    XYcoordinates A = B;
    TransParameterSet block{};
    PolynomialCoefficients yc{};
    double sigma = -1;
    int status = 0;
    PolynomialTransformation2D(A, B, nullptr, 2, 7, block, yc, sigma, nullptr, false, status);
    EXPECT_EQ(status, 2001);
    // All twelve entries of both arrays must stay finite after the failure.
    for (int k = 0; k < 12; ++k) {
        EXPECT_TRUE(std::isfinite(block[k]));
        EXPECT_TRUE(std::isfinite(yc[k]));
    }
}

// Far from zero the powers of x, X and Y are nearly parallel columns; the fit is still the one it is near
// zero, moved along, and only a set that cannot tell the terms apart is singular.
TEST_F(Trans2DTest, FitsFarFromZeroEqualTheFitsNearZero)
{
    struct Case {
        int degree, count;
        double at;
    };
    // y = 100 - 7 t^2 + cubic t^3 with t = x - at - 0.3, the middle point raised by 0.4.
    auto points = [](const Case& c, double cubic) {
        XYcoordinates p;
        for (int i = 0; i < c.count; ++i) {
            // x steps by one from at - count/2. Integer division makes count/2 the middle index,
            // which gets the bump; for count 5 the points lie at at-2 to at+2 and the bump sits at
            // x = at.
            const double x = c.at + i - c.count / 2;
            const double t = x - c.at - 0.3;
            const double bump = i == c.count / 2 ? 0.4 : 0.0;
            p.push_back(NumberedImagePoints({{x, 100 - 7 * t * t + cubic * t * t * t + bump}})[0]);
        }
        return p;
    };
    for (const Case c : {Case{2, 3, 150}, Case{2, 5, 300}, Case{2, 5, 1000}, Case{2, 5, 2000}, Case{2, 9, 1e5},
                         Case{3, 6, 300}, Case{4, 7, 300}}) {
        SCOPED_TRACE(testing::Message() << c.degree << " " << c.count << " " << c.at);
        const double cubic = c.degree >= 3 ? 0.5 : 0.0;
        std::array<double, 6> near{}, far{};
        double nearRms = -1, farRms = -1;
        // The same shape placed at zero is the reference, and its fit must succeed.
        ASSERT_EQ(FitPolynomial(points({c.degree, c.count, 0.0}, cubic), c.count, c.degree, nearRms, near), 0);
        const int status = FitPolynomial(points(c, cubic), c.count, c.degree, farRms, far);
        EXPECT_EQ(status, 0);
        if (status != 0)
            continue;
        // Evaluated far out, the monomials themselves round off about eps times their largest term.
        double largest = 0;
        for (int i = 0; i <= c.degree; ++i)
            largest = std::max(largest, std::fabs(far[std::size_t(i)]) * std::pow(c.at + 2, i));
        // An absolute floor of 1e-6 plus a relative part. For degree 2 at 1e5, the linear
        // coefficient is about 14 times 1e5, and multiplied by x near 1e5 it gives about 1.4e11,
        // so the tolerance grows to about 0.014.
        const double tolerance = 1e-6 + 1e-13 * largest;
        EXPECT_NEAR(farRms, nearRms, tolerance);
        if (c.degree == 2)  // the vertex, as the edge operators take it
            EXPECT_NEAR(-far[1] / (2 * far[2]) - c.at, -near[1] / (2 * near[2]), 1e-6);
        for (double t : {-0.7, 0.0, 0.45})
            EXPECT_NEAR(EvaluatePolynomial(c.degree, far, c.at + t), EvaluatePolynomial(c.degree, near, t), tolerance)
                << t;
    }

    // Where the powers of x cannot hold the fit in doubles, it is refused, not handed on as garbage.
    {
        std::array<double, 6> c{};
        // Prefilled with 9 so the check below shows that the failure clears every coefficient to
        // zero.
        c.fill(9);
        double rms = -1;
        EXPECT_EQ(FitPolynomial(points({5, 8, 1e4}, 0.5), 8, 5, rms, c), 2001);
        for (double v : c)
            EXPECT_EQ(v, 0.0);
    }

    // The plane transformation of order 1 is the affine one wherever the points lie.
    for (const double offset : {0.0, 1e4, 1e6}) {
        SCOPED_TRACE(offset);
        XYcoordinates B;
        for (int i = 0; i < 12; ++i)
            B.push_back(NumberedImagePoints({{offset + 9.1 * i, 1.2 * offset + 60 * ((i * 5) % 12) / 11.0}}, i + 1)[0]);
        XYcoordinates A = mappedBy(B, [&](double X, double Y, double& x, double& y) {
            x = 2000 + 0.05 * (X - offset) - 0.01 * (Y - 1.2 * offset);
            y = 1500 + 0.012 * (X - offset) + 0.049 * (Y - 1.2 * offset);
        });
        // A fixed wobble of up to 0.3 per coordinate gives real residuals, so sigma is clearly
        // positive and the residuals of the two fits can be compared.
        for (int i = 0; i < 12; ++i) {
            A[std::size_t(i)].X += 0.3 * std::sin(1.7 * i);
            A[std::size_t(i)].Y += 0.3 * std::cos(2.3 * i);
        }
        XYcoordinates a = A, b = B, ra = A, rb = B;
        TransParameterSet poly{}, affine{};
        PolynomialCoefficients yc{};
        double polySigma = 0, affineSigma = 0;
        int status = 99;
        PolynomialTransformation2D(a, b, nullptr, 1, 12, poly, yc, polySigma, nullptr, false, status);
        EXPECT_EQ(status, 0);
        if (status != 0)
            continue;
        AffineTransformation2D(ra, rb, nullptr, 12, affine, affineSigma, nullptr, false, status);
        ASSERT_EQ(status, 0);
        EXPECT_NEAR(poly[1], affine[1], 1e-9);
        EXPECT_NEAR(poly[2], affine[2], 1e-9);
        EXPECT_NEAR(yc[1], affine[4], 1e-9);
        EXPECT_NEAR(yc[2], affine[5], 1e-9);
        for (int i = 0; i < 12; ++i) {
            EXPECT_NEAR(b[std::size_t(i)].SX, ra[std::size_t(i)].SX, 1e-6) << i;
            EXPECT_NEAR(b[std::size_t(i)].SY, ra[std::size_t(i)].SY, 1e-6) << i;
        }
        EXPECT_GT(polySigma, 0.1);
    }
    // A cubic over ten units a million from zero: its powers cannot hold the fit.
    XYcoordinates B;
    for (int i = 0; i < 12; ++i)
        B.push_back(NumberedImagePoints({{1e6 + 0.9 * i, 1e6 + 10.0 * ((i * 5) % 12) / 11.0}}, i + 1)[0]);
    XYcoordinates A = mappedBy(B, [](double X, double Y, double& x, double& y) {
        x = 100 * (X - 1e6) + 0.5 * (Y - 1e6) * (Y - 1e6);
        y = 100 * (Y - 1e6) - 0.02 * (X - 1e6) * (X - 1e6) * (Y - 1e6);
    });
    TransParameterSet block{};
    PolynomialCoefficients yc{};
    double sigma = -1;
    int status = 0;
    PolynomialTransformation2D(A, B, nullptr, 3, 12, block, yc, sigma, nullptr, false, status);
    EXPECT_EQ(status, 2001);
    EXPECT_EQ(block, TransParameterSet{});
    EXPECT_EQ(yc, PolynomialCoefficients{});
}

TEST_F(Trans2DTest, DispatcherChecksCountsAndTypes)
{
    XYcoordinates B = NumberedImagePoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    XYcoordinates A = B;
    TransParameterSet block{};
    block.fill(5);
    PolynomialCoefficients yc{};
    double sigma = -1;
    int status = 0;
    int n = 4;
    // Type 10 with four points gives status -1. It writes the identity into the first twelve block
    // entries, leaves the last two at their prefilled 5, and writes a report holding only its
    // header line.
    ComputeTransformation2D(A, B, 10, 1, sigma, status, n, yc, block, 1);
    EXPECT_EQ(status, -1);
    const TransParameterSet identity{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5, 5};
    EXPECT_EQ(block, identity);
    const QStringList lines =
        QString::fromUtf8(folder.read(QStringLiteral("transformation.txt"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);  // first line, empty line, end of text
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Tevo 2.5   ")));
    EXPECT_TRUE(lines[1].isEmpty());

    n = 3;
    // Type 8 gives 2003 with three points and succeeds with four; block[1] is near 1 because A
    // equals B.
    ComputeTransformation2D(A, B, 8, 0, sigma, status, n, yc, block, 1);
    EXPECT_EQ(status, 2003);
    n = 4;
    ComputeTransformation2D(A, B, 8, 0, sigma, status, n, yc, block, 1);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(block[1], 1, 1e-10);
}

TEST_F(Trans2DTest, MinimumPointTables)
{
    // Each table takes a type and an order, and combinations outside the tables return 0.
    EXPECT_EQ(GetRectificationMinPoints(2, 2), 6);
    EXPECT_EQ(GetRectificationMinPoints(4, 0), 2);
    EXPECT_EQ(GetRectificationMinPoints(7, 1), 0);
    EXPECT_EQ(GetTransformationMinPoints(9, 3), 10);
    EXPECT_EQ(GetTransformationMinPoints(128 + 6, 0), 3);
    EXPECT_EQ(GetTransformationMinPoints(5, 0), 0);
}

TEST_F(Trans2DTest, StraightLineFits)
{
    double a = 0, b = 0, rms = -1;
    // The points lie on y = 2 + 3x: a is the intercept and b the slope.
    EXPECT_EQ(FitStraightLine(NumberedImagePoints({{0, 2}, {1, 5}, {2, 8}, {3, 11}}), 4, a, b, rms), 0);
    EXPECT_NEAR(a, 2, 1e-12);
    EXPECT_NEAR(b, 3, 1e-12);
    EXPECT_NEAR(rms, 0, 1e-12);
    // Equal x values make the line singular (2001); a single point is too few (2003).
    EXPECT_EQ(FitStraightLine(NumberedImagePoints({{0.1, 2}, {0.1, 5}, {0.1, 8}}), 3, a, b, rms), 2001);
    EXPECT_EQ(FitStraightLine(NumberedImagePoints({{0, 2}}), 1, a, b, rms), 2003);
}

TEST_F(Trans2DTest, PolynomialFits)
{
    std::array<double, 6> c{};
    double rms = -1;
    // The points lie on y = 1 + x^2: c[0] is the constant and c[k] the coefficient of x^k.
    ASSERT_EQ(FitPolynomial(NumberedImagePoints({{0, 1}, {1, 2}, {2, 5}, {3, 10}}), 4, 2, rms, c), 0);
    EXPECT_NEAR(c[0], 1, 1e-10);
    EXPECT_NEAR(c[1], 0, 1e-10);
    EXPECT_NEAR(c[2], 1, 1e-10);
    EXPECT_NEAR(rms, 0, 1e-10);

    // Small coordinates give tiny normal equations; they are not singular for that.
    XYcoordinates small;
    for (int i = 0; i <= 10; ++i) {
        const double x = 0.0001 * i;
        small.push_back(NumberedImagePoints({{x, 1 + 2 * x - 3 * x * x + 4 * x * x * x}})[0]);
    }
    ASSERT_EQ(FitPolynomial(small, 11, 3, rms, c), 0);
    EXPECT_NEAR(c[0], 1, 1e-9);
    // Over x from 0 to 0.001 the higher terms change y only slightly, so the linear coefficient is
    // held to 1e-4 while the fit itself must still be near exact.
    EXPECT_NEAR(c[1], 2, 1e-4);
    EXPECT_LT(rms, 1e-12);

    c.fill(9);
    // Equal x values are singular, and the coefficients prefilled with 9 come back cleared to
    // zero.
    EXPECT_EQ(FitPolynomial(NumberedImagePoints({{2, 1}, {2, 2}, {2, 3}, {2, 4}}), 4, 2, rms, c), 2001);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[2], 0);
    // Two points are too few for degree 2 (2003). Degree 6 needs seven coefficients, more than the
    // six-element array holds (2004).
    EXPECT_EQ(FitPolynomial(NumberedImagePoints({{0, 1}, {1, 2}}), 2, 2, rms, c), 2003);
    EXPECT_EQ(FitPolynomial(NumberedImagePoints({{0, 1}}), 1, 6, rms, c), 2004);
}

}  // namespace
