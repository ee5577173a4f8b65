#include "AlgorithmParameters.h"
#include "EllipseOperator.h"
#include "Histograms.h"
#include "MeasureOperators.h"
#include "OutlierStatistic.h"
#include "PixelAccess.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Points of the ellipse (centre, semi-axes, rotation phi as the adjustment models it) at n angles.
XYcoordinates EllipsePoints(double xm, double ym, double a, double b, double phi, int n)
{
    XYcoordinates points;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * M_PI * k / n, u = a * std::cos(t), v = b * std::sin(t);
        ImagePointRecord p;
        p.X = xm + u * std::cos(phi) - v * std::sin(phi);
        p.Y = ym + u * std::sin(phi) + v * std::cos(phi);
        points.push_back(p);
    }
    return points;
}

// A bright ellipse (DrawTargetPattern: pixel x covers x .. x + 1) whose centre in pixel-centre
// coordinates is (cx, cy).
std::unique_ptr<TmcmImage> Target(int size, double cx, double cy, double a, double b, double angle)
{
    auto image = CreateImage(IF_GREY8, size, size, GreyColor(30));
    int c0 = 0, c1 = 0;
    DrawTargetPattern(image.get(), tpEllipse, cx + 0.5, cy + 0.5, a, b, angle, GreyColor(30), GreyColor(30),
                      GreyColor(230), c0, c1);
    return image;
}

// One iteration of an adjustment protocol: its mean increase and the parameters it started from.
struct ProtocolIteration {
    double m = 0;
    std::array<double, 5> values{};  // xm, ym, a, b, phi
};

std::vector<ProtocolIteration> ProtocolIterations(const QString& text)
{
    std::vector<ProtocolIteration> iterations;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i + 5 < lines.size(); ++i) {
        const qsizetype at = lines[i].indexOf(QStringLiteral(". iteration, mean unknown increase = "));
        if (at < 0)
            continue;
        ProtocolIteration it;
        it.m = lines[i].mid(at + 37).trimmed().toDouble();
        for (int k = 0; k < 5; ++k)
            it.values[std::size_t(k)] = lines[i + 1 + k].mid(5).trimmed().toDouble();
        iterations.push_back(it);
    }
    return iterations;
}

class EllipseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitAlgorithmParameters(s);
        s.PointThreshold = -1;
        savedFolder = ReportFolder;
        ReportFolder = folder.path() + QLatin1Char('/');
    }
    void TearDown() override { ReportFolder = savedFolder; }

    QString Protocol() const
    {
        QFile f(folder.file("ellipse.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    AlgorithmParameters s;
    TempFolder folder;
    QString savedFolder;
};

TEST(EllipseAdjustment, DampingAndCriticalValues)
{
    const double damping[] = {0.3, 0.3 + 0.7 / 9, 0.3 + 2.8 / 9, 1.0, 1.0};
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(EllipseDampingFactor(k), damping[k - 1], 1e-12) << k;
    const std::pair<int, double> limits[] = {{5, 2.9},    {24, 2.9},   {25, 3.16},  {49, 3.16}, {50, 3.35},
                                             {79, 3.35},  {80, 3.52},  {149, 3.52}, {150, 3.64}, {219, 3.64},
                                             {220, 3.72}, {299, 3.72}, {300, 3.75}, {5000, 3.75}};
    for (const auto& [n, k] : limits)
        EXPECT_EQ(EllipseBlunderLimit(n), k) << n;
}

TEST(EllipseAdjustment, RecoversTheEllipseFromOffStartValues)
{
    const XYcoordinates points = EllipsePoints(50.3, 40.7, 9.0, 6.5, 0.6, 24);
    int n = 24;
    double xm = 49.5, ym = 41.5, a = 10, b = 6, phi = 0, sx = 1, sy = 1, s0sq = 1;
    EXPECT_EQ(AdjustEllipse(points, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), 0);
    EXPECT_NEAR(xm, 50.3, 1e-6);
    EXPECT_NEAR(ym, 40.7, 1e-6);
    EXPECT_NEAR(a, 9.0, 1e-6);
    EXPECT_NEAR(b, 6.5, 1e-6);
    EXPECT_NEAR(phi, 0.6, 1e-6);
    EXPECT_LT(s0sq, 1e-12);
    EXPECT_LT(sx, 1e-5);
}

// The mean increase is that of the correction as taken, sqrt(sum d^2 / 5) with the rotation counted by the rim
// shift (a - b) d_phi, the damping left out and a halved step counted at its halved length: read back from
// the parameters the protocol shows at each iteration, as their change over the damping factor.
TEST(EllipseAdjustment, IterationsReportTheMeanIncreaseOfTheCorrectionTaken)
{
    struct Case {
        XYcoordinates points;
        double xm, ym, a, b, phi;  // start values
    };
    const XYcoordinates tilted = EllipsePoints(50.3, 40.7, 9.0, 6.5, 0.6, 24);
    // A long thin ellipse started across it: the first steps are halved several times.
    const XYcoordinates thin = EllipsePoints(0, 0, 101.34, 14.56, 1.845, 16);
    const Case cases[] = {
        {tilted, 49.5, 41.5, 10, 6, 0}, {tilted, 51, 40, 9.5, 5.5, 0.3}, {thin, 0, 0, 100, 22.6, 1.26}};
    for (const Case& c : cases) {
        TempFolder folder;
        TTextFile protocol;
        ASSERT_EQ(protocol.Open(folder.file("adjust.txt"), tmRewrite), 0);
        int n = int(c.points.size());
        double xm = c.xm, ym = c.ym, a = c.a, b = c.b, phi = c.phi, sx, sy, s0sq;
        ASSERT_EQ(AdjustEllipse(c.points, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 2, &protocol), 0);
        ASSERT_EQ(protocol.Commit(), 0);
        QFile f(folder.file("adjust.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<ProtocolIteration> its = ProtocolIterations(QString::fromUtf8(f.readAll()));
        ASSERT_GE(its.size(), 4u);
        EXPECT_EQ(its[0].values, (std::array<double, 5>{c.xm, c.ym, c.a, c.b, c.phi}));
        ProtocolIteration last;
        last.values = {xm, ym, a, b, phi};
        its.push_back(last);
        for (std::size_t k = 0; k + 1 < its.size(); ++k) {
            const double damping = EllipseDampingFactor(int(k) + 1);
            const double rim = its[k].values[2] - its[k].values[3];
            double sum = 0;
            for (std::size_t j = 0; j < 5; ++j) {
                const double d = (its[k + 1].values[j] - its[k].values[j]) / damping * (j == 4 ? rim : 1.0);
                sum += d * d;
            }
            // The shown parameters carry 4 decimals.
            EXPECT_NEAR(its[k].m, std::sqrt(sum / 5), 2e-4 * (2 + std::fabs(rim)) / damping) << "iteration " << k + 1;
        }
    }
}

// Ordinary targets from the start values their callers give: an ellipse started across its axes, a
// long thin one (the tilted circle of the eccentricity simulation, at a tenth and at the size that runs
// its fit) started off its axis, and near-circles standing upright, started unrotated from the ray
// lengths. Each fit settles on the ellipse of the points.
TEST(EllipseAdjustment, OrdinaryFitsSettleFromTheirStartValues)
{
    struct Case {
        const char* name;
        XYcoordinates points;
        double xm, ym, a, b, phi;  // start values; a = 0: the longest and shortest distance from the start
        double cx, cy;             // centre of the points
    };
    const Case cases[] = {
        {"across its axes", EllipsePoints(40.5, 40.1, 9.05, 7.96, -1.2584, 16), 40, 40, 9.2, 7.4, 0, 40.5, 40.1},
        {"thin", EllipsePoints(0, 0, 10.134, 1.456, 1.845, 16), 0, 0, 10, 2.26, 1.26, 0, 0},
        {"thin, large", EllipsePoints(0, 0, 101.34, 14.56, 1.845, 16), 0, 0, 100, 22.6, 1.26, 0, 0},
        {"upright near-circle", EllipsePoints(40.2697, 40.5466, 5.1481, 4.6371, 1.9216, 16), 40, 40, 0, 0, 0,
         40.2697, 40.5466},
        {"upright near-circle, small", EllipsePoints(40.8281, 40.2481, 4.2155, 3.966, 1.9813, 16), 41, 40, 0, 0, 0,
         40.8281, 40.2481},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int n = int(c.points.size());
        double xm = c.xm, ym = c.ym, a = c.a, b = c.b, phi = c.phi, sx = -1, sy = -1, s0sq;
        if (a == 0) {
            b = 1e30;
            for (const ImagePointRecord& p : c.points) {
                a = std::max(a, std::hypot(p.X - xm, p.Y - ym));
                b = std::min(b, std::hypot(p.X - xm, p.Y - ym));
            }
        }
        const int status = AdjustEllipse(c.points, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr);
        EXPECT_EQ(status, 0);
        if (status != 0)
            continue;
        EXPECT_GE(sx, 0.0);  // settled: the deviations are set
        EXPECT_GE(sy, 0.0);
        EXPECT_NEAR(xm, c.cx, 1e-6);
        EXPECT_NEAR(ym, c.cy, 1e-6);
        for (const ImagePointRecord& p : c.points) {
            const double dx = p.X - xm, dy = p.Y - ym;
            const double u = dx * std::cos(phi) + dy * std::sin(phi), v = -dx * std::sin(phi) + dy * std::cos(phi);
            EXPECT_NEAR(u * u / (a * a) + v * v / (b * b), 1.0, 1e-6);
        }
    }
}

TEST(EllipseAdjustment, FivePointsCirclesAndTooFew)
{
    // Exactly five points: redundancy 0, s0^2 = 0, and the blunder test is not run.
    TTextFile protocol;
    TempFolder folder;
    ASSERT_EQ(protocol.Open(folder.file("five.txt"), tmRewrite), 0);
    XYcoordinates five = EllipsePoints(20, 20, 6, 4, 0.3, 5);
    five[2].X += 0.5;
    int n = 5;
    double xm = 20.5, ym = 19.5, a = 6.5, b = 4, phi = 0.2, sx, sy, s0sq = 7;
    EXPECT_EQ(AdjustEllipse(five, n, xm, ym, a, b, phi, sx, sy, s0sq, true, 1, &protocol), 0);
    EXPECT_EQ(s0sq, 0.0);
    ASSERT_EQ(protocol.Commit(), 0);
    QFile f(folder.file("five.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Observations         5"));
    EXPECT_FALSE(text.contains("blunder", Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains("Sigma =     0.0000"));

    // A circle started with equal semi-axes keeps phi at 0 throughout.
    const XYcoordinates circle = EllipsePoints(30, 31, 7, 7, 0, 16);
    n = 16;
    xm = 29.2, ym = 31.6, a = b = 7.5, phi = 0;
    EXPECT_EQ(AdjustEllipse(circle, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), 0);
    EXPECT_EQ(phi, 0.0);
    EXPECT_NEAR(xm, 30, 1e-6);
    EXPECT_NEAR(a, 7, 1e-6);
    EXPECT_NEAR(b, 7, 1e-6);

    n = 4;
    EXPECT_EQ(AdjustEllipse(circle, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), 2003);
    n = 16;
    a = 0;
    EXPECT_EQ(AdjustEllipse(circle, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), 2001);
}

// With one point more than the unknowns no point can be told from the others: the protocol says the test
// was not made rather than that the points are clean.
TEST(EllipseAdjustment, BlunderTestWithoutRedundancyIsReportedAsNotMade)
{
    // Radial offsets alternating in sign: a wave no ellipse follows.
    XYcoordinates six = EllipsePoints(20, 20, 6, 4, 0.3, 6);
    for (int k = 0; k < 6; ++k) {
        const double f = k % 2 ? 0.92 : 1.08;
        six[std::size_t(k)].X = 20 + f * (six[std::size_t(k)].X - 20);
        six[std::size_t(k)].Y = 20 + f * (six[std::size_t(k)].Y - 20);
    }
    TempFolder folder;
    TTextFile protocol;
    ASSERT_EQ(protocol.Open(folder.file("six.txt"), tmRewrite), 0);
    int n = 6;
    double xm = 20.5, ym = 19.5, a = 6.5, b = 4, phi = 0.2, sx, sy, s0sq = 0;
    std::vector<double> weights;
    ASSERT_EQ(AdjustEllipse(six, n, xm, ym, a, b, phi, sx, sy, s0sq, true, 1, &protocol, &weights), 0);
    ASSERT_GT(s0sq, 0.01);  // the test would run
    ASSERT_EQ(protocol.Commit(), 0);
    QFile f(folder.file("six.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(OutlierTestRedundancyLine(1) + QStringLiteral("\r\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains("no blunders detected"));
    for (double w : weights)
        EXPECT_EQ(w, 1.0);
}

TEST(EllipseAdjustment, PlantedBlunderIsFlaggedAndTheFitRecovers)
{
    for (int bad : {0, 5, 11}) {
        SCOPED_TRACE(bad);
        XYcoordinates points = EllipsePoints(40.2, 38.9, 8, 6, 0.4, 16);
        points[std::size_t(bad)].X += 2.0;
        points[std::size_t(bad)].Y -= 1.0;
        int n = 16;
        double xm = 40, ym = 39, a = 8.5, b = 5.5, phi = 0, sx, sy, s0sq;
        std::vector<double> weights;
        ASSERT_EQ(AdjustEllipse(points, n, xm, ym, a, b, phi, sx, sy, s0sq, true, 0, nullptr, &weights), 0);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(weights[std::size_t(i)], i == bad ? 0.01 : 1.0) << i;
        EXPECT_NEAR(xm, 40.2, 0.01);
        EXPECT_NEAR(ym, 38.9, 0.01);
        EXPECT_NEAR(a, 8, 0.01);
        // Without the test the blunder pulls the centre away.
        xm = 40, ym = 39, a = 8.5, b = 5.5, phi = 0;
        ASSERT_EQ(AdjustEllipse(points, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), 0);
        EXPECT_GT(std::hypot(xm - 40.2, ym - 38.9), 0.05);
    }
}

// The test of the normalised residual against its limit at the redundancy: one gross edge point among
// the usual numbers of rays is found and only that one, on targets of the usual sizes with edge noise
// of a tenth or a twentieth of a pixel; clean points flag none.
TEST(EllipseAdjustment, OneGrossErrorIsFoundAtUsualRayCounts)
{
    // Points of the ellipse moved along their radius by noise of sigma pixels (fixed seed, the same on
    // every platform) and the point bad by delta more.
    auto noisy = [](double a, double b, int n, double sigma, unsigned seed, int bad, double delta) {
        XYcoordinates points = EllipsePoints(40.2, 38.9, a, b, 0.4, n);
        std::mt19937 rng(seed);
        auto uniform = [&rng] { return (double(rng()) + 0.5) / 4294967296.0; };
        for (int k = 0; k < n; ++k) {
            const double e = sigma * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform())
                + (k == bad ? delta : 0.0);
            ImagePointRecord& p = points[std::size_t(k)];
            const double dx = p.X - 40.2, dy = p.Y - 38.9, r = std::hypot(dx, dy);
            p.X += e * dx / r;
            p.Y += e * dy / r;
        }
        return points;
    };
    struct Case {
        int n;
        double a, b, sigma;
        int bad;  // -1: clean
        double delta;
    };
    const Case cases[] = {
        {10, 8, 6, 0.1, 3, 3.0},  {12, 8, 6, 0.1, 7, 3.0},   {12, 8, 6, 0.1, 2, -2.0}, {16, 8, 6, 0.1, 5, 2.0},
        {24, 8, 6, 0.1, 20, 3.0}, {32, 8, 6, 0.1, 11, -3.0}, {12, 5, 4, 0.5, -1, 0.0}, {16, 5, 4, 0.5, -1, 0.0},
        {24, 5, 4, 0.5, -1, 0.0}, {32, 5, 4, 0.5, -1, 0.0},
        // A gross error of twenty times the noise on the radii of ordinary targets; eight rays leave a
        // redundancy of 3, where an error stands out only at some fifty times the noise.
        {8, 10, 10, 0.05, 2, 3.0},  {16, 10, 10, 0.05, 9, 1.0},  {24, 10, 10, 0.05, 15, -1.0}, {32, 10, 10, 0.05, 4, 1.0},
        {8, 5, 5, 0.05, 6, 2.5},    {16, 5, 5, 0.05, 1, -1.0},   {24, 5, 5, 0.05, 17, 1.0},    {32, 5, 5, 0.05, 30, 1.0},
        {16, 10, 10, 0.05, -1, 0.0}, {32, 10, 10, 0.05, -1, 0.0}, {16, 5, 5, 0.05, -1, 0.0},   {32, 5, 5, 0.05, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " points, a " << c.a << ", bad " << c.bad);
        const XYcoordinates points = noisy(c.a, c.b, c.n, c.sigma, unsigned(100 + c.n), c.bad, c.delta);
        int n = c.n;
        double xm = 40, ym = 39, a = c.a + 0.5, b = c.b - 0.5, phi = 0, sx, sy, s0sq;
        std::vector<double> weights;
        ASSERT_EQ(AdjustEllipse(points, n, xm, ym, a, b, phi, sx, sy, s0sq, true, 0, nullptr, &weights), 0);
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ(weights[std::size_t(i)], i == c.bad ? 0.01 : 1.0) << i;
        if (c.bad >= 0) {
            EXPECT_NEAR(xm, 40.2, 0.1);
            EXPECT_NEAR(ym, 38.9, 0.1);
        }
    }
}

// A fit that runs away is an error, and so is one that stays near the points but has not settled after
// sixteen iterations: no success without deviations.
TEST(EllipseAdjustment, DivergenceIsReportedAsAnError)
{
    // Started far from the points, the fit runs away.
    XYcoordinates points;
    const double phi0 = -1.2584, a0 = 9.05, b0 = 7.96;
    for (int k = 0; k < 16; ++k) {
        const double t = 2 * M_PI * k / 16, c = std::cos(t - phi0), s = std::sin(t - phi0);
        const double r = a0 * b0 / std::sqrt(b0 * b0 * c * c + a0 * a0 * s * s);
        ImagePointRecord p;
        p.X = 40.5 + r * std::cos(t);
        p.Y = 40.1 + r * std::sin(t);
        points.push_back(p);
    }
    int n = 16;
    double xm = 52, ym = 30, a = 60, b = 0.5, phi = 0, sx, sy, s0sq;
    EXPECT_EQ(AdjustEllipse(points, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), kEllipseDiverged);
    // Points alternately half and one and a half times out from their centre leave large residuals, and
    // the fit closes in on them too slowly to settle within sixteen iterations.
    XYcoordinates star = EllipsePoints(40, 40, 8, 5, 0.4, 16);
    for (std::size_t k = 0; k < star.size(); ++k) {
        const double f = k % 2 ? 1.5 : 0.5;
        star[k].X = 40 + f * (star[k].X - 40);
        star[k].Y = 40 + f * (star[k].Y - 40);
    }
    xm = 40.5, ym = 39.5, a = 8.5, b = 4.5, phi = 0.3;
    EXPECT_EQ(AdjustEllipse(star, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), kEllipseDiverged);
    EXPECT_NEAR(xm, 40, 1e-2);  // near the centre, still closing in
    EXPECT_NEAR(ym, 40, 1e-2);
    EXPECT_GT(std::hypot(xm - 40, ym - 40), 1e-4);
    // Started along them it converges.
    xm = 40, ym = 40, a = 9.2, b = 7.4, phi = phi0 + 0.2;
    EXPECT_EQ(AdjustEllipse(points, n, xm, ym, a, b, phi, sx, sy, s0sq, false, 0, nullptr), 0);
    EXPECT_NEAR(xm, 40.5, 1e-6);
}

// Ellipses drawn by area at random sizes, shapes, rotations and sub-pixel positions, measured from a
// start about a pixel off. The fit starts unrotated, so for half of them across their axes.
TEST_F(EllipseTest, MeasuresDrawnEllipsesToAFifthOfAPixel)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    s.Ell_WindowSize = 20;
    double sum = 0.0, worst = 0.0;
    const int trials = 150;
    for (int t = 0; t < trials; ++t) {
        const double b = 4 + 7 * unit(random), a = std::min(11.0, b * (1 + 0.5 * unit(random)));
        const double angle = M_PI * unit(random);
        const double cx = 40 + unit(random), cy = 40 + unit(random), start = 2 * M_PI * unit(random);
        auto image = Target(81, cx, cy, a, b, angle);
        double x = 0, y = 0, sx = 0, sy = 0;
        const int status = MeasureEllipse(image.get(), s, cx + std::cos(start), cy + std::sin(start), x, y, sx, sy);
        ASSERT_EQ(status, 0) << "a " << a << " b " << b;
        const double error = std::hypot(x - cx, y - cy);
        EXPECT_LT(error, 0.2) << "a " << a << " b " << b << " angle " << angle;
        EXPECT_GT(sx, 0.0) << "a " << a << " b " << b << " angle " << angle;  // settled
        EXPECT_DOUBLE_EQ(s.Ellipse[0], x);
        EXPECT_NEAR(std::max(s.Ellipse[2], s.Ellipse[3]), a, 0.3) << "angle " << angle;
        EXPECT_NEAR(std::min(s.Ellipse[2], s.Ellipse[3]), b, 0.3) << "angle " << angle;
        sum += error;
        worst = std::max(worst, error);
    }
    EXPECT_LT(sum / trials, 0.05);
    std::printf("[ ellipse ] centre: worst %.3f px, mean %.4f px over %d targets\n", worst, sum / trials, trials);
}

TEST_F(EllipseTest, StatusesResultsAndEdgePoints)
{
    // A target larger than the rays: no edge points.
    auto big = Target(101, 50, 50, 30, 30, 0);
    s.Ell_WindowSize = 15;
    double x = 0, y = 0, sx = 9, sy = 9;
    s.Ellipse = {1, 2, 3, 4, 5};
    EXPECT_EQ(MeasureEllipse(big.get(), s, 50.7, 50.2, x, y, sx, sy), 2003);
    EXPECT_EQ(s.Ellipse[0], 1.0);  // nothing stored
    EXPECT_EQ(s.Ell_Status, 2003);  // but the adjustment's status is
    s.Ell_Adjustment = 0;
    EXPECT_EQ(MeasureEllipse(big.get(), s, 50.7, 50.2, x, y, sx, sy), 0);
    EXPECT_EQ(s.Ell_Status, 2003);  // no adjustment made
    EXPECT_EQ(x, 50.0);
    EXPECT_EQ(y, 50.0);
    EXPECT_EQ(sx, 0.0);
    EXPECT_EQ(MeasureEllipse(nullptr, s, 5, 5, x, y, sx, sy), -1);

    // Edge points are kept only for the drawing; the grey values inside and outside are stored.
    s.Ell_Adjustment = 1;
    auto small = Target(61, 30.2, 29.6, 6, 5, 0.3);
    EXPECT_EQ(MeasureEllipse(small.get(), s, 30, 30, x, y, sx, sy), 0);
    EXPECT_EQ(s.Ell_Status, 0);
    EXPECT_TRUE(s.Ell_EdgePoints.empty());
    EXPECT_EQ(s.CenterGreyValue, 230);
    EXPECT_EQ(s.OutsideGreyValue, 30);
    s.PlotResult = 1;
    EXPECT_EQ(MeasureEllipse(small.get(), s, 30, 30, x, y, sx, sy), 0);
    ASSERT_EQ(s.Ell_EdgePoints.size(), std::size_t(s.Ell_Rays));
    for (const ImagePointRecord& p : s.Ell_EdgePoints) {
        const double dx = p.X - 30.2, dy = p.Y - 29.6;
        const double u = dx * std::cos(0.3) + dy * std::sin(0.3), v = -dx * std::sin(0.3) + dy * std::cos(0.3);
        EXPECT_NEAR(std::sqrt(u * u / 36 + v * v / 25), 1.0, 0.06);
    }

    // Near the picture's border the patch repeats the border: the target is still found.
    auto corner = Target(40, 7.3, 6.8, 5, 5, 0);
    EXPECT_EQ(MeasureEllipse(corner.get(), s, 7, 7, x, y, sx, sy), 0);
    EXPECT_NEAR(x, 7.3, 0.2);
    EXPECT_NEAR(y, 6.8, 0.2);
    EXPECT_EQ(MeasureEllipse(corner.get(), s, 500, 500, x, y, sx, sy), 3001);
}

TEST_F(EllipseTest, ColourChannelAndRecipe)
{
    // A blue disc at (20, 20) and a red one at (45, 45).
    auto colour = CreateImage(IF_RGB24, 64, 64, 0);
    auto blue = Target(64, 20.4, 19.7, 6, 6, 0);
    auto red = Target(64, 45, 45, 6, 6, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            SetRgbPixel(*colour, x, y, GetGreyPixel(*blue, x, y) | (GetGreyPixel(*red, x, y) << 16));
    s.Channels = 3;
    s.Algorithm = 3;
    ImagePointRecord p;
    p.X = 21;
    p.Y = 19;
    EXPECT_EQ(MeasureImagePoint(colour.get(), s, p), 0);
    EXPECT_NEAR(p.X, 20.4, 0.2);
    EXPECT_NEAR(p.Y, 19.7, 0.2);
    EXPECT_GT(p.SX, 0.0);
    EXPECT_EQ(p.PointCode, s.Ell_Pointcode);
    // The red channel shows nothing there.
    s.Channels = 1;
    p.X = 21;
    p.Y = 19;
    EXPECT_NE(MeasureImagePoint(colour.get(), s, p), 0);
}

TEST_F(EllipseTest, ProtocolGoesToTheProtocolFolder)
{
    auto image = Target(61, 30.2, 29.6, 6, 5, 0.3);
    double x, y, sx, sy;
    s.Protocol = 1;
    ASSERT_EQ(MeasureEllipse(image.get(), s, 30, 30, x, y, sx, sy), 0);
    QString text = Protocol();
    for (const char* line : {"Iteration 1", "Iteration 2", "Start values 30.000  30.000", "Observations",
                             "1. iteration, mean unknown increase = ", "Residuals", "Mean =", "Sigma = ",
                             "Adjusted ellipse parameters", "A = ", "  +/-"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    // Each pass starts the fit unrotated, the target being turned by 0.3.
    const std::vector<ProtocolIteration> its = ProtocolIterations(text);
    ASSERT_FALSE(its.empty());
    EXPECT_EQ(its[0].values[4], 0.0);
    // Level 2: iterations, sigma and parameters, but no residual list.
    s.Protocol = 2;
    ASSERT_EQ(MeasureEllipse(image.get(), s, 30, 30, x, y, sx, sy), 0);
    text = Protocol();
    EXPECT_TRUE(text.contains("iteration, mean unknown increase"));
    EXPECT_TRUE(text.contains("Adjusted ellipse parameters"));
    EXPECT_FALSE(text.contains("Residuals"));
}

}  // namespace
