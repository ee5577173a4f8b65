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

}  // namespace
