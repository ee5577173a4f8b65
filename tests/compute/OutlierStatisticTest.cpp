// The limit of the outlier test: the normalised residual at redundancy r against the value whose tail
// probability is that of the threshold k in the normal distribution.
#include <gtest/gtest.h>

#include "Matrix.h"
#include "OutlierStatistic.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

double UpperTail(double k)
{
    return 0.5 * std::erfc(k / std::numbers::sqrt2);
}

// Closed forms of the Student-t quantile for one and two degrees of freedom, turned into the limit of w.
double LimitOneDegree(double k)
{
    return std::numbers::sqrt2 * std::cos(std::numbers::pi * UpperTail(k));
}

double LimitTwoDegrees(double k)
{
    const double p = UpperTail(k);
    const double t = (1 - 2 * p) / std::sqrt(2 * p * (1 - p));
    return t * std::sqrt(3.0) / std::sqrt(2 + t * t);
}

TEST(OutlierLimitTest, MatchesTheClosedFormsAndTendsToK)
{
    for (const double k : {1.0, 2.56, 4.0}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(OutlierLimit(k, 2), LimitOneDegree(k), 1e-12);
        EXPECT_NEAR(OutlierLimit(k, 3), LimitTwoDegrees(k), 1e-9);
        EXPECT_NEAR(OutlierLimit(k, 1000000), k, 1e-4);
        // Below the bound sqrt(r) of w at every redundancy, so that it can be passed.
        for (int r = 2; r <= 400; ++r)
            EXPECT_LT(OutlierLimit(k, r), std::sqrt(double(r))) << r;
    }
    // Where no observation can be singled out there is no limit to reach.
    EXPECT_EQ(OutlierLimit(4.0, 1), std::numeric_limits<double>::infinity());
    EXPECT_EQ(OutlierLimit(4.0, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(OutlierLimit(0.0, 10), 0.0);
    // A threshold whose tail probability underflows is never passed.
    EXPECT_EQ(OutlierLimit(100.0, 10), std::sqrt(10.0));
}

// Least squares with noise only: the share of normalised residuals above the limit is the two-sided
// tail probability of k, for few and for many redundant observations alike.
TEST(OutlierLimitTest, CleanResidualsPassTheLimitAtTheLevelOfK)
{
    struct Case {
        int n, u;
        double k;
    };
    const Case cases[] = {{7, 5, 2.0}, {9, 5, 2.0}, {12, 4, 2.56}, {40, 6, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << " u " << c.u << " k " << c.k);
        const int r = c.n - c.u;
        std::mt19937 rng(unsigned(c.n * 31 + c.u));
        std::normal_distribution<double> normal(0.0, 1.0);
        MatrixPointer A(c.n, c.u), N(c.u, c.u);
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j <= c.u; ++j)
                A[i][j] = normal(rng);
        MatrixAtA(A, N, c.n, c.u);
        int err = 0;
        MatrixInvert(N, c.u, err);
        ASSERT_EQ(err, 0);
        std::vector<double> qvv(std::size_t(c.n) + 1);
        for (int i = 1; i <= c.n; ++i) {
            double aqa = 0;
            for (int j = 1; j <= c.u; ++j)
                for (int m = 1; m <= c.u; ++m)
                    aqa += A[i][j] * N[j][m] * A[i][m];
            qvv[std::size_t(i)] = 1 - aqa;
        }
        const double limit = OutlierLimit(c.k, r);
        const int repetitions = 6000;
        long long above = 0;
        std::vector<double> e(std::size_t(c.n) + 1), v(std::size_t(c.n) + 1), h(std::size_t(c.u) + 1);
        for (int rep = 0; rep < repetitions; ++rep) {
            for (int i = 1; i <= c.n; ++i)
                e[std::size_t(i)] = normal(rng);
            for (int j = 1; j <= c.u; ++j) {
                h[std::size_t(j)] = 0;
                for (int i = 1; i <= c.n; ++i)
                    h[std::size_t(j)] += A[i][j] * e[std::size_t(i)];
            }
            double vv = 0;
            for (int i = 1; i <= c.n; ++i) {
                double ax = 0;
                for (int j = 1; j <= c.u; ++j)
                    for (int m = 1; m <= c.u; ++m)
                        ax += A[i][j] * N[j][m] * h[std::size_t(m)];
                v[std::size_t(i)] = ax - e[std::size_t(i)];
                vv += v[std::size_t(i)] * v[std::size_t(i)];
            }
            const double sigma0 = std::sqrt(vv / r);
            for (int i = 1; i <= c.n; ++i)
                if (std::fabs(v[std::size_t(i)]) / (sigma0 * std::sqrt(qvv[std::size_t(i)])) > limit)
                    ++above;
        }
        const double tests = double(repetitions) * c.n;
        const double level = 2 * UpperTail(c.k);
        const double spread = std::sqrt(tests * level * (1 - level));
        EXPECT_NEAR(double(above), tests * level, 5 * spread);
    }
}

// The test of a point with two coordinates: u = vt Qvv^-1 v / vt v over the point's 2 x 2 block.
TEST(PointOutlierLimitTest, ClosedFormsAndBounds)
{
    for (const double k : {1.0, 2.56, 4.0}) {
        SCOPED_TRACE(k);
        const double alpha = 2 * UpperTail(k);
        // Beta(1, 1/2) and Beta(1, 1): the tails (1 - c)^(1/2) and 1 - c.
        EXPECT_NEAR(PointOutlierLimit(k, 3), 1 - alpha * alpha, 1e-15);
        EXPECT_NEAR(PointOutlierLimit(k, 4), 1 - alpha, 1e-15);
        // Below 1, which u reaches when a single point holds all the residual energy; rising with r
        // towards 1 and falling in r u towards the chi-square limit of two degrees of freedom.
        for (int r = 3; r <= 400; ++r) {
            EXPECT_LT(PointOutlierLimit(k, r), 1.0) << r;
            EXPECT_GT(PointOutlierLimit(k, r), 0.0) << r;
        }
        EXPECT_NEAR(1000000 * PointOutlierLimit(k, 1000000), -2 * std::log(alpha), 1e-3);
    }
    // At r = 2 every point's u is 1: no limit to reach.
    EXPECT_EQ(PointOutlierLimit(4.0, 2), std::numeric_limits<double>::infinity());
    EXPECT_EQ(PointOutlierLimit(4.0, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(PointOutlierLimit(0.0, 10), 0.0);
    EXPECT_EQ(PointOutlierLimit(100.0, 10), 1.0);
}

// Least squares with noise only and two rows per point: the share of points whose u passes the limit is
// the two-sided tail probability of k, for few and for many redundant observations alike. The per-row
// limit, applied to the rows, flags points twice as often.
TEST(PointOutlierLimitTest, CleanPointsPassTheLimitAtTheLevelOfK)
{
    struct Case {
        int points, u;
        double k;
    };
    const Case cases[] = {{4, 5, 2.0}, {5, 6, 2.0}, {9, 6, 2.56}, {20, 6, 2.0}};
    for (const Case& c : cases) {
        const int n = 2 * c.points;
        const int r = n - c.u;
        SCOPED_TRACE(::testing::Message() << "points " << c.points << " u " << c.u << " k " << c.k);
        std::mt19937 rng(unsigned(c.points * 31 + c.u));
        std::normal_distribution<double> normal(0.0, 1.0);
        MatrixPointer A(n, c.u), N(c.u, c.u);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= c.u; ++j)
                A[i][j] = normal(rng);
        MatrixAtA(A, N, n, c.u);
        int err = 0;
        MatrixInvert(N, c.u, err);
        ASSERT_EQ(err, 0);
        // Qvv = I - A Q At.
        std::vector<std::vector<double>> qvv(std::size_t(n) + 1, std::vector<double>(std::size_t(n) + 1));
        for (int i = 1; i <= n; ++i)
            for (int m = 1; m <= n; ++m) {
                double aqa = 0;
                for (int j = 1; j <= c.u; ++j)
                    for (int l = 1; l <= c.u; ++l)
                        aqa += A[i][j] * N[j][l] * A[m][l];
                qvv[std::size_t(i)][std::size_t(m)] = (i == m ? 1.0 : 0.0) - aqa;
            }
        const double limit = PointOutlierLimit(c.k, r);
        const double rowLimit = OutlierLimit(c.k, r);
        const int repetitions = 6000;
        long long above = 0, rowsAbove = 0;
        std::vector<double> e(std::size_t(n) + 1), v(std::size_t(n) + 1), h(std::size_t(c.u) + 1);
        for (int rep = 0; rep < repetitions; ++rep) {
            for (int i = 1; i <= n; ++i)
                e[std::size_t(i)] = normal(rng);
            double vv = 0;
            for (int i = 1; i <= n; ++i) {
                double vi = 0;
                for (int m = 1; m <= n; ++m)
                    vi -= qvv[std::size_t(i)][std::size_t(m)] * e[std::size_t(m)];
                v[std::size_t(i)] = vi;
                vv += vi * vi;
            }
            for (int i = 1; i < n; i += 2) {
                const double qxx = qvv[std::size_t(i)][std::size_t(i)], qyy = qvv[std::size_t(i + 1)][std::size_t(i + 1)];
                const double qxy = qvv[std::size_t(i)][std::size_t(i + 1)];
                const double vx = v[std::size_t(i)], vy = v[std::size_t(i + 1)];
                const double u = (qyy * vx * vx - 2 * qxy * vx * vy + qxx * vy * vy) / (qxx * qyy - qxy * qxy) / vv;
                above += u > limit;
                const double sigma0 = std::sqrt(vv / r);
                rowsAbove += std::fabs(vx) / (sigma0 * std::sqrt(qxx)) > rowLimit
                             || std::fabs(vy) / (sigma0 * std::sqrt(qyy)) > rowLimit;
            }
        }
        const double tests = double(repetitions) * c.points;
        const double level = 2 * UpperTail(c.k);
        const double spread = std::sqrt(tests * level * (1 - level));
        EXPECT_NEAR(double(above), tests * level, 5 * spread);
        EXPECT_GT(double(rowsAbove), 1.6 * tests * level);
    }
}

}  // namespace
