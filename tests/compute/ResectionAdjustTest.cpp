#include "ResectionAdjust.h"
#include "Resection.h"
#include "ResectionApprox.h"
#include "ResectionDLT.h"
#include "ResectionFixture.h"
#include "ResectionState.h"

#include "Matrix.h"
#include "MatrixChecks.h"
#include "OutlierStatistic.h"
#include "Rotations.h"
#include "Settings.h"
#include "TextFiles.h"

#include <QBuffer>
#include <QTextStream>

#include <boost/math/distributions/chi_squared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {

constexpr std::uint8_t TraRot = UnknownTranslation | UnknownRotation;
constexpr std::uint8_t Calibration = TraRot | UnknownPrincipal | UnknownRadial;
constexpr std::uint8_t EveryGroup = Calibration | UnknownTangential | UnknownAffinity;

AdjustmentParameters& ResectionSettings()
{
    return FunctionSettings.AdjustmentPar[ResectionAdjustment];
}

class ResectionAdjustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        ResetResectionModule();
        ResetMatrixModule();
    }
    void TearDown() override
    {
        FreeResectionMatrices();
        ResetResectionModule();
    }

    int Run(ResectionScene& scene, ImageParameterSet& par, int method, std::uint8_t flags)
    {
        int status = -1;
        AdjustResection(scene.image, scene.object, par, status, 0, scene.Count(), method, flags);
        return status;
    }
};

double CentreError(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    return std::max({std::fabs(a.X0 - b.X0), std::fabs(a.Y0 - b.Y0), std::fabs(a.Z0 - b.Z0)});
}

struct RecoveryCase {
    const char* name;
    bool aerial;
    std::uint8_t flags;
};

} // namespace

// Image points made by the camera model (distortion of the ideal point, relative to the principal
// point) give back the camera: orientation and every estimated calibration value.
TEST_F(ResectionAdjustTest, RecoversTheOrientationFromErrorFreePoints)
{
    const RecoveryCase cases[] = {
        {"convergent", false, TraRot},
        {"convergent with calibration", false, Calibration},
        {"convergent with every group", false, EveryGroup},
        {"aerial", true, TraRot},
        {"aerial with calibration", true, Calibration},
        {"aerial with every group", true, EveryGroup},
    };
    for (const RecoveryCase& c : cases) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
            SceneOptions opt;
            opt.aerial = c.aerial;
            opt.distortion = (c.flags & UnknownRadial) != 0;
            opt.decentring = (c.flags & UnknownTangential) != 0;
            opt.points = 30;
            opt.seed = seed;
            ResectionScene scene(opt);
            ImageParameterSet par = scene.Start(0.02, 0.03, opt.distortion, seed + 100);
            ASSERT_EQ(Run(scene, par, ResectionMethodCollinearity, c.flags), 0);
            // The result is the orientation of the last linearisation: off by that pass's corrections,
            // whose sum is below 1e-7.
            const ExteriorOrientation& e = par.Exterior;
            EXPECT_LE(CentreError(e, scene.truth.Exterior), 1e-7);
            EXPECT_LE(MaxElementDifference(e.RotationMatrix, scene.truth.Exterior.RotationMatrix), 2e-7);
            const InteriorOrientation& io = par.Interior;
            const InteriorOrientation& t = scene.truth.Interior;
            // Calibration compared by its effect at the edge of the picture, to a thousandth of a micrometre.
            const double rho = c.aerial ? 115.0 : 18.0, tolerance = 1e-6;
            EXPECT_LE(std::fabs(io.Ck - t.Ck), tolerance);
            EXPECT_LE(std::fabs(io.Xh - t.Xh), tolerance);
            EXPECT_LE(std::fabs(io.Yh - t.Yh), tolerance);
            EXPECT_LE(std::fabs(io.A1 - t.A1) * std::pow(rho, 3), tolerance);
            EXPECT_LE(std::fabs(io.A2 - t.A2) * std::pow(rho, 5), 5 * tolerance);
            EXPECT_LE(std::fabs(io.B1 - t.B1) * rho * rho, tolerance);
            EXPECT_LE(std::fabs(io.B2 - t.B2) * rho * rho, tolerance);
            EXPECT_LE(std::fabs(io.C1 - t.C1) * rho, tolerance);
            EXPECT_LE(std::fabs(io.C2 - t.C2) * rho, tolerance);
            for (const ImagePointRecord& p : scene.image.Points) {
                EXPECT_LE(std::fabs(p.SX), 1e-9);
                EXPECT_LE(std::fabs(p.SY), 1e-9);
            }
        }
    }
}


namespace {

// A protocol in memory.
class CapturedProtocol {
public:
    CapturedProtocol()
        : buffer_(&bytes_)
    {
        buffer_.open(QIODevice::WriteOnly);
        stream_.setDevice(&buffer_);
        SetResectionProtocol(&stream_);
    }
    ~CapturedProtocol() { SetResectionProtocol(nullptr); }
    QStringList Lines()
    {
        stream_.flush();
        return QString::fromUtf8(bytes_).split(QStringLiteral("\r\n"));
    }
    // The text after the first line that starts with the key; empty when none.
    QString Value(const QString& key)
    {
        for (const QString& line : Lines())
            if (line.startsWith(key))
                return line.mid(key.size());
        return QString();
    }

private:
    QByteArray bytes_;
    QBuffer buffer_;
    QTextStream stream_;
};

} // namespace

TEST_F(ResectionAdjustTest, SwitchedOffPointsAddNoObservations)
{
    SceneOptions opt;
    opt.points = 6;
    opt.seed = 7;
    ResectionScene scene(opt);
    std::mt19937 rng(3);
    scene.AddNoise(0.002, rng);
    scene.image.Points[2].PointOff = 1;
    const ImageParameterSet start = scene.Start(0.01, 0.01, false, 5);

    ImageParameterSet par = start;
    CapturedProtocol protocol;
    int status = -1;
    AdjustResection(scene.image, scene.object, par, status, 1, scene.Count(), ResectionMethodCollinearity, TraRot);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ResectionObservationCount(), 10);
    EXPECT_EQ(protocol.Value(QStringLiteral("Number of observations: ")), QStringLiteral("10"));
    const double sigma0 = ResectionSigma0();
    const std::vector<double> deviations = ResectionStdDev();

    // The same adjustment with the point removed from both lists.
    SceneOptions opt5 = opt;
    ResectionScene reduced(opt5);
    reduced.image.Points = scene.image.Points;
    reduced.image.Points.erase(reduced.image.Points.begin() + 2);
    reduced.image.Count = 5;
    reduced.object.Points.erase(reduced.object.Points.begin() + 2);
    reduced.object.Count = 5;
    ImageParameterSet par5 = start;
    ASSERT_EQ(Run(reduced, par5, ResectionMethodCollinearity, TraRot), 0);
    EXPECT_NEAR(sigma0, ResectionSigma0(), 1e-12);
    ASSERT_EQ(deviations.size(), ResectionStdDev().size());
    for (std::size_t i = 0; i < deviations.size(); ++i)
        EXPECT_NEAR(deviations[i], ResectionStdDev()[i], 1e-12);
    // The switched-off point gets no residuals.
    EXPECT_EQ(scene.image.Points[2].SX, 0.0);
}

TEST_F(ResectionAdjustTest, SingularNormalMatrixStaysAnErrorWithTheOutlierTest)
{
    // A plane object has no DLT solution.
    for (const int detection : {0, 1}) {
        SCOPED_TRACE(detection);
        ResectionSettings().OutlierDetection = static_cast<std::uint8_t>(detection);
        SceneOptions opt;
        opt.points = 12;
        ResectionScene scene(opt);
        for (ObjectPointRecord& p : scene.object.Points)
            p.Z = 0.0;
        ImageParameterSet par = scene.truth;
        EXPECT_EQ(Run(scene, par, ResectionMethodDLT, 0), 2001);
    }
}

TEST_F(ResectionAdjustTest, PointAtDepthZeroEndsWithAStatus)
{
    SceneOptions opt;
    opt.points = 8;
    ResectionScene scene(opt);
    ImageParameterSet start = scene.truth;
    Matrix33Identity(start.Exterior.RotationMatrix);
    start.Exterior.Omega = start.Exterior.Phi = start.Exterior.Kappa = 0.0;
    ObjectPointRecord& p = scene.object.Points[5];
    p.X = start.Exterior.X0;
    p.Y = start.Exterior.Y0;
    p.Z = start.Exterior.Z0;
    ImageParameterSet par = start;
    EXPECT_EQ(Run(scene, par, ResectionMethodCollinearity, TraRot), 2010);
    EXPECT_EQ(par.Exterior.X0, start.Exterior.X0);
    EXPECT_EQ(MaxElementDifference(par.Exterior.RotationMatrix, start.Exterior.RotationMatrix), 0.0);
}

// The corrections of the last pass are reported, not applied: one pass from a start a few
// nanometres beside the solution, which converges at once, hands back the start itself.
TEST_F(ResectionAdjustTest, TheLastCorrectionsAreReportedNotApplied)
{
    ResectionSettings().MaxIterations = 1;
    SceneOptions opt;
    opt.points = 12;
    opt.seed = 5;
    ResectionScene scene(opt);
    ImageParameterSet par = scene.truth;
    par.Exterior.X0 += 5e-9;
    const ImageParameterSet start = par;
    EXPECT_EQ(Run(scene, par, ResectionMethodCollinearity, TraRot), -2002);
    EXPECT_NEAR(par.Exterior.X0, start.Exterior.X0, 1e-11);
    EXPECT_NEAR(par.Exterior.Y0, start.Exterior.Y0, 1e-11);
    EXPECT_LE(MaxElementDifference(par.Exterior.RotationMatrix, start.Exterior.RotationMatrix), 1e-13);
    // The residuals are those after the corrections: near 0, while the returned orientation is off.
    for (const ImagePointRecord& p : scene.image.Points)
        EXPECT_LE(std::hypot(p.SX, p.SY), 1e-12);
}

TEST_F(ResectionAdjustTest, RedundancyAndPassLimit)
{
    struct Case {
        int points;
        int maxIterations;
        int status;
        bool sigmaZero;
    };
    const Case cases[] = {
        {3, 20, 0, true},      // r = 0: sigma 0 is 0 and no outlier test runs
        {4, 20, 0, false},     // r = 2
        {8, 1, -2002, false},  // the only pass reaches the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        ResetSettings();
        ResectionSettings().MaxIterations = c.maxIterations;
        ResectionSettings().OutlierDetection = 1;
        SceneOptions opt;
        opt.points = c.points;
        opt.seed = 11;
        ResectionScene scene(opt);
        std::mt19937 rng(4);
        scene.AddNoise(0.003, rng);
        ImageParameterSet par = scene.Start(0.01, 0.01, false, 9);
        EXPECT_EQ(Run(scene, par, ResectionMethodCollinearity, TraRot), c.status);
        EXPECT_EQ(ResectionSigma0() == 0.0, c.sigmaZero);
        EXPECT_EQ(ResectionOutlierCount(), 0);
    }
}

TEST_F(ResectionAdjustTest, NoOutlierTestWhereNoPointCanBeSingledOut)
{
    // The test takes a point's two coordinates together. Four points and six unknowns leave r = 2: every
    // point's statistic is then 1, so even a low limit cannot single out a point; six points and eleven
    // unknowns leave 1, three points and six none. The protocol says so once; nothing is eliminated and the
    // residuals are written.
    struct Case {
        int points;
        std::uint8_t flags;
        int redundancy;
    };
    for (const Case& c : {Case{4, TraRot, 2}, Case{6, Calibration, 1}, Case{3, TraRot, 0}}) {
        SCOPED_TRACE(c.points);
        ResetSettings();
        ResectionSettings().OutlierDetection = 1;
        ResectionSettings().kTest = 0.5;
        SceneOptions opt;
        opt.points = c.points;
        opt.distortion = c.flags == Calibration;
        opt.seed = 5;
        ResectionScene scene(opt);
        std::mt19937 rng(8);
        scene.AddNoise(0.002, rng);
        for (ImagePointRecord& p : scene.image.Points)
            p.SX = p.SY = 7.0;
        ImageParameterSet par = scene.Start(0.005, 0.005, false, 3);
        CapturedProtocol protocol;
        int status = -1;
        AdjustResection(scene.image, scene.object, par, status, 1, scene.Count(), ResectionMethodCollinearity, c.flags);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(protocol.Lines().count(PointOutlierTestRedundancyLine(c.redundancy)), 1);
        EXPECT_EQ(protocol.Value(QStringLiteral("Number of outliers: ")), QStringLiteral("0"));
        EXPECT_EQ(ResectionObservationCount(), 2 * c.points);
        for (const ImagePointRecord& p : scene.image.Points) {
            EXPECT_EQ(p.PointOff, 0);
            EXPECT_NE(p.SX, 7.0);
        }
    }
}

TEST_F(ResectionAdjustTest, EliminatesTheGrossErrorsAndSigma0FollowsTheNoise)
{
    // Three gross errors of different size (equal ones mask each other in a test with the
    // estimated sigma 0), two points switched off before the call. A clean point passes the limit of
    // kTest 4 with the probability of 4 sigma (6e-5 per observation): in 200 runs of 34 clean
    // observations that happens about 0.4 times.
    ResectionSettings().OutlierDetection = 1;
    ResectionSettings().kTest = 4.0;
    ResectionSettings().Weighting = 0;
    const double sigma = 0.001;
    const int runs = 200;
    const int redundancy = 2 * (20 - 3) - 6;
    double sumRatio = 0.0;
    int exact = 0;
    const boost::math::chi_squared chi2(redundancy);
    const double low = std::sqrt(boost::math::quantile(chi2, 1e-5) / redundancy);
    const double high = std::sqrt(boost::math::quantile(chi2, 1 - 1e-5) / redundancy);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        SceneOptions opt;
        opt.points = 22;
        opt.seed = 1000u + static_cast<unsigned>(run);
        ResectionScene scene(opt);
        // Noise from a stream of its own: the scene's seed would repeat the numbers that placed the points.
        std::mt19937 rng(opt.seed * 7919u + 1u);
        scene.AddNoise(sigma, rng);
        scene.image.Points[20].PointOff = 1;
        scene.image.Points[21].PointOff = 1;
        const int gross[3] = {3, 11, 17};
        const double sizes[3] = {400 * sigma, 120 * sigma, 40 * sigma};
        for (int g = 0; g < 3; ++g)
            scene.AddGrossError(gross[g], sizes[g], rng);
        ImageParameterSet par = scene.Start(2e-4, 2e-4, false, opt.seed);
        ASSERT_EQ(Run(scene, par, ResectionMethodCollinearity, TraRot), 0);
        int cleanOff = 0;
        for (int i = 0; i < 20; ++i) {
            const bool isGross = i == 3 || i == 11 || i == 17;
            const int off = scene.image.Points[static_cast<std::size_t>(i)].PointOff;
            if (isGross)
                EXPECT_EQ(off, 1) << "point " << i;
            else
                cleanOff += off;
        }
        EXPECT_LE(cleanOff, 1);
        EXPECT_EQ(ResectionOutlierCount(), 3 + cleanOff);
        EXPECT_EQ(ResectionObservationCount(), 34 - 2 * cleanOff);
        if (cleanOff != 0)
            continue;
        ++exact;
        const double ratio = ResectionSigma0() / sigma;
        EXPECT_GT(ratio, low);
        EXPECT_LT(ratio, high);
        sumRatio += ratio * ratio;
    }
    EXPECT_GE(exact, runs - 2);
    // The mean of sigma0^2 / sigma^2 over the runs: 1 with a standard error of sqrt(2 / r / runs).
    EXPECT_NEAR(sumRatio / exact, 1.0, 4.0 * std::sqrt(2.0 / redundancy / exact));
}

TEST_F(ResectionAdjustTest, WeightFactorFlagsEveryGrossErrorAndSigma0DescribesTheKeptPoints)
{
    // 5 % gross errors of 20 to 200 sigma among 200 points. The down-weighted points keep their
    // residuals; were they counted in sigma 0 it would stay near the size of the gross errors and
    // hide the smaller ones from the test.
    ResectionSettings().OutlierDetection = 1;
    ResectionSettings().kTest = 4.0;
    ResectionSettings().Weighting = 1;
    ResectionSettings().OutlierFactor = 0.01;
    const double sigma = 0.001;
    const int points = 200, grossCount = 10;
    ResectionSettings().MaxIterations = grossCount + 20;  // one pass per flag; a point may be flagged again
    double sumRatio = 0.0;
    int runs = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        SceneOptions opt;
        opt.points = points;
        opt.seed = seed;
        ResectionScene scene(opt);
        std::mt19937 rng(seed);
        scene.AddNoise(sigma, rng);
        std::set<int> gross;
        std::uniform_int_distribution<int> pick(0, points - 1);
        std::uniform_real_distribution<double> size(20.0, 200.0);
        while (static_cast<int>(gross.size()) < grossCount) {
            const int i = pick(rng);
            if (gross.insert(i).second)
                scene.AddGrossError(i, size(rng) * sigma, rng);
        }
        ImageParameterSet par = scene.Start(2e-4, 2e-4, false, seed);
        CapturedProtocol protocol;
        int status = -1;
        AdjustResection(scene.image, scene.object, par, status, 1, scene.Count(), ResectionMethodCollinearity, TraRot);
        ASSERT_EQ(status, 0);
        std::set<int> flagged;
        int flags = 0;
        for (const QString& line : protocol.Lines())
            if (line.startsWith(QStringLiteral("*** Outlier at observation "))) {
                flagged.insert(line.section(QStringLiteral("Point No. "), 1).toInt());
                ++flags;
            }
        std::set<int> grossNumbers;
        for (const int i : gross)
            grossNumbers.insert(scene.image.Points[static_cast<std::size_t>(i)].PointNumber);
        // Every gross error; a clean point beyond 4 sigma is possible but rare. A down-weighted point stays
        // in the test and counts each time it is found again.
        EXPECT_TRUE(std::includes(flagged.begin(), flagged.end(), grossNumbers.begin(), grossNumbers.end()));
        EXPECT_LE(flagged.size(), grossNumbers.size() + 1);
        EXPECT_EQ(ResectionOutlierCount(), flags);
        // Sigma 0 of the kept points: the noise, not the gross errors.
        const double ratio = ResectionSigma0() / sigma;
        EXPECT_GT(ratio, 0.8);
        EXPECT_LT(ratio, 1.2);
        EXPECT_LT(CentreError(par.Exterior, scene.truth.Exterior), 1e-4 * scene.distance);
        sumRatio += ratio;
        ++runs;
    }
    EXPECT_NEAR(sumRatio / runs, 1.0, 0.05);
}

// One gross error of 150 times the noise, weighted down by factor, on each point in turn, 6 to 30 points,
// aerial and close range: the test goes on over every point, down-weighted ones included. Left out of it,
// the erroneous point still pulls the orientation with the reduced weight and a clean point takes the
// blame. Found again, the point's weight is multiplied once more, each time with its two protocol lines.
// The test's denominator must hold what is left of the gross error's weighted square: without it, at 6
// points, a clean point passed the limit once the gross error was weighted down a few times. A clean point
// may be flagged beside it only at the level of kTest.
TEST_F(ResectionAdjustTest, WeightFactorKeepsTheDownWeightedPointInTheTest)
{
    struct Case {
        int points;
        bool aerial;
        unsigned seed;
        int bad;
        double direction;  // degrees from the x axis
    };
    std::vector<Case> cases;
    for (const int points : {6, 7, 8, 9, 12, 16, 20, 30})
        for (const bool aerial : {true, false})
            for (unsigned seed = 1; seed <= 3; ++seed)
                for (const double direction : {0.0, 45.0, 120.0, 250.0})
                    for (int bad = 0; bad < points; ++bad)
                        cases.push_back({points, aerial, seed, bad, direction});
    const double sigma = 0.002;
    const double alpha = std::erfc(ResectionSettings().kTest / std::sqrt(2.0));
    double promised = 0.0;
    int wrong = 0, wrongAtSix = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points " << (c.aerial ? "aerial" : "close range") << " seed "
                                          << c.seed << " point " << c.bad << " at " << c.direction << " degrees");
        ResetSettings();
        ResetResectionModule();
        ResectionSettings().OutlierDetection = 1;
        ResectionSettings().Weighting = 1;
        const double factor = ResectionSettings().OutlierFactor;
        SceneOptions opt;
        opt.points = c.points;
        opt.aerial = c.aerial;
        opt.seed = 100u * unsigned(c.points) + c.seed;
        ResectionScene scene(opt);
        std::mt19937 rng(opt.seed * 53u + unsigned(c.direction) * 100u + unsigned(c.bad));
        scene.AddNoise(sigma, rng);
        scene.MovePoint(c.bad, 150 * sigma, c.direction * M_PI / 180.0);
        const int badNumber = scene.image.Points[std::size_t(c.bad)].PointNumber;
        ImageParameterSet par = scene.Start(2e-4, 2e-4, false, opt.seed);
        CapturedProtocol protocol;
        int status = -1;
        AdjustResection(scene.image, scene.object, par, status, 1, scene.Count(), ResectionMethodCollinearity, TraRot);
        EXPECT_EQ(status, 0);
        const QStringList lines = protocol.Lines();
        int found = 0, cleanFlags = 0;
        std::set<int> clean;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].startsWith(QStringLiteral("*** Outlier at observation ")))
                continue;
            const int number = lines[i].section(QStringLiteral("Point No. "), 1).toInt();
            if (number != badNumber) {
                clean.insert(number);
                ++cleanFlags;
                continue;
            }
            ++found;
            // The point's x and y rows, each weighted by the factor once more.
            const int x = 2 * c.bad + 1;
            const QString weight = ResectionFixed(std::pow(factor, found), 0, 12);
            ASSERT_LT(i + 2, lines.size());
            QStringList rows = {lines[i + 1], lines[i + 2]};
            rows.sort();
            EXPECT_EQ(rows, QStringList({QStringLiteral("*** New weight             ") + ResectionInt(x, 5) + " " + weight,
                                         QStringLiteral("*** New weight             ") + ResectionInt(x + 1, 5) + " " + weight}));
        }
        EXPECT_GE(found, 1);
        EXPECT_EQ(ResectionOutlierCount(), found + cleanFlags);
        promised += (c.points - 1) * alpha;
        if (!clean.empty()) {
            ++wrong;
            wrongAtSix += c.points == 6;
            continue;
        }
        // The orientation is that of the clean points alone: what is left of the point's weight moves it
        // by a small part of its standard deviation (a larger part where few points check it).
        const double sX0 = ResectionStdDev()[0];
        ResetResectionModule();
        ResectionSettings().OutlierDetection = 0;
        scene.image.Points[std::size_t(c.bad)].PointOff = 1;
        ImageParameterSet cleanPar = scene.Start(2e-4, 2e-4, false, opt.seed);
        ASSERT_EQ(Run(scene, cleanPar, ResectionMethodCollinearity, TraRot), 0);
        EXPECT_LT(CentreError(par.Exterior, cleanPar.Exterior), (c.points < 9 ? 0.25 : 0.1) * sX0);
    }
    EXPECT_EQ(wrongAtSix, 0);
    EXPECT_LE(wrong, promised + 3.0 * std::sqrt(promised) + 1.0) << promised << " promised, " << cases.size() << " runs";
}

namespace {

// One resection as the callers run it: reduced to the centroid, the DLT without start values.
int ComputeScene(ResectionScene& scene, int method, int verbosity)
{
    ImageParameterSet par = scene.Start(2e-3, 2e-3, false, scene.options.seed);
    int status = -1;
    double sigma0 = 0.0;
    ObjectPointRecord deviations;
    ComputeResection(nullptr, scene.image, scene.object, par, method, scene.Count(),
                     method == ResectionMethodDLT ? std::uint8_t(0) : TraRot, status, verbosity, sigma0, deviations);
    return status;
}

int PointsOff(const ResectionScene& scene)
{
    int off = 0;
    for (const ImagePointRecord& p : scene.image.Points)
        off += p.PointOff;
    return off;
}

} // namespace

TEST_F(ResectionAdjustTest, OneGrossErrorIsFoundOnFewPoints)
{
    // One gross error of 150 times the noise on each point in turn, along the image axes and at angles to
    // them, at the default test settings, by both methods, aerial and close range: that point is
    // eliminated. A mis-measured point is off in x and y at once; tested coordinate by coordinate the
    // error shared itself between the two, and at 45 degrees neither reached the limit below 16 points.
    // With few points a point that the others barely check (its residual takes up little of its error)
    // can escape: the collinearity at 6 points (r = 6) and the DLT at 9 (11 unknowns, r = 7) find nearly
    // every one, more points every one. The DLT at 6 points has r = 1: no point can be singled out, and
    // the protocol says so. At 7 points (r = 3) the limit would take an error of 16000 times the noise:
    // the protocol says so as well, where the test found nothing without a word. A clean point goes
    // beside the gross error only at the level of kTest.
    ASSERT_EQ(ResectionSettings().kTest, 4.0);
    ASSERT_EQ(ResectionSettings().Weighting, 0);
    TempFolder folder;
    ReportFolder = folder.path() + QLatin1Char('/');
    const double sigma = 0.002;
    const double alpha = std::erfc(4.0 / std::sqrt(2.0));
    const double directions[] = {0.0, 90.0, 45.0, 135.0, 30.0, 200.0, 300.0};  // degrees from the x axis
    const unsigned seeds = 4;
    int wrong = 0;
    double promised = 0.0;
    for (const int method : {ResectionMethodCollinearity, ResectionMethodDLT}) {
        for (const bool aerial : {true, false}) {
            for (const int n : {6, 7, 9, 12, 16, 20, 30}) {
                SCOPED_TRACE(::testing::Message() << "method " << method << (aerial ? " aerial " : " close range ")
                                                  << n << " points");
                const bool tested = method == ResectionMethodCollinearity || n > 7;
                const bool few = n == (method == ResectionMethodCollinearity ? 6 : 9);
                int runs = 0, found = 0;
                for (unsigned seed = 1; seed <= seeds; ++seed) {
                    for (const double direction : directions) {
                        for (int bad = 0; bad < n; ++bad) {
                            ResetResectionModule();
                            ResectionSettings().OutlierDetection = 1;
                            SceneOptions opt;
                            opt.points = n;
                            opt.aerial = aerial;
                            opt.seed = seed * 1000u + unsigned(n);
                            ResectionScene scene(opt);
                            std::mt19937 rng(opt.seed * 31u + unsigned(direction) * 100u + unsigned(bad));
                            scene.AddNoise(sigma, rng);
                            scene.MovePoint(bad, 150 * sigma, direction * M_PI / 180.0);
                            ASSERT_EQ(ComputeScene(scene, method, tested ? 0 : 1), 0);
                            const int hit = scene.image.Points[std::size_t(bad)].PointOff;
                            ++runs;
                            found += hit;
                            wrong += PointsOff(scene) - hit;
                            promised += (n - 1) * alpha;
                            if (!tested) {
                                const QString text = QString::fromUtf8(folder.read(QStringLiteral("resection.txt")));
                                EXPECT_TRUE(text.contains(PointOutlierTestRedundancyLine(2 * n - 11)));
                                EXPECT_EQ(PointsOff(scene), 0);
                            }
                        }
                    }
                }
                if (!tested)
                    EXPECT_EQ(found, 0);
                else if (few)
                    EXPECT_GE(found, 0.95 * runs) << runs << " runs";
                else
                    EXPECT_EQ(found, runs);
            }
        }
    }
    EXPECT_LE(wrong, promised + 3.0 * std::sqrt(promised) + 2.0) << promised << " promised";
}

TEST_F(ResectionAdjustTest, CleanPointsAreLostAtTheLevelOfKTest)
{
    // Clean data: a point is lost when its statistic passes the limit, which happens with the two-sided
    // tail probability alpha of kTest in the normal distribution, per point and test. At most n alpha of
    // the runs on n points lose one (less when two pass in one run). At kTest 4 (alpha 6.3e-5) that is
    // next to none; at kTest 2.56 (alpha 1.05 %) the share is large enough to be measured and lies between
    // 1 - (1 - alpha)^n and n alpha.
    TempFolder folder;
    ReportFolder = folder.path() + QLatin1Char('/');
    const int seeds = 200;
    for (const double k : {4.0, 2.56}) {
        const double alpha = std::erfc(k / std::sqrt(2.0));
        for (const int method : {ResectionMethodCollinearity, ResectionMethodDLT}) {
            double promised = 0.0, least = 0.0;
            int lost = 0, runs = 0;
            for (const bool aerial : {true, false}) {
                for (const int n : {6, 9, 12, 16, 20, 30}) {
                    if (method == ResectionMethodDLT && n == 6)
                        continue;
                    int lostHere = 0;
                    for (int seed = 1; seed <= seeds; ++seed) {
                        ResetResectionModule();
                        ResetSettings();
                        ResectionSettings().OutlierDetection = 1;
                        ResectionSettings().kTest = k;
                        SceneOptions opt;
                        opt.points = n;
                        opt.aerial = aerial;
                        opt.seed = unsigned(seed) * 7u + unsigned(n);
                        ResectionScene scene(opt);
                        std::mt19937 rng(opt.seed * 131u + 5u);
                        scene.AddNoise(0.002, rng);
                        ASSERT_EQ(ComputeScene(scene, method, 0), 0);
                        lostHere += PointsOff(scene) > 0;
                    }
                    lost += lostHere;
                    runs += seeds;
                    promised += seeds * n * alpha;
                    least += seeds * (1.0 - std::pow(1.0 - alpha, n));
                }
            }
            SCOPED_TRACE(::testing::Message() << "k " << k << " method " << method << " runs " << runs);
            EXPECT_LE(lost, promised + 4.0 * std::sqrt(promised) + 2.0);
            if (k < 3.0)
                EXPECT_GE(lost, least - 4.0 * std::sqrt(least));
        }
    }
}

TEST_F(ResectionAdjustTest, CleanPointsAreNotEliminatedForTheErrorOfTheStartValues)
{
    // A pass linearised away from the result holds that error in its residuals, not only the first one.
    // Tested in the first pass, clean points started 2 % of the distance and 0.03 rad off went in about 1
    // run of 50; tested from the second, aerial images turned by up to 1 rad and started from the aerial
    // start values still lost one in 1 run of 7 to 20, in the second to fourth pass. Tested once the
    // corrections move no image point beyond sigma 0, they go at the level of kTest 4 (6.3e-5 per point).
    ResectionSettings().OutlierDetection = 1;
    ASSERT_EQ(ResectionSettings().kTest, 4.0);
    const double alpha = std::erfc(4.0 / std::sqrt(2.0));
    struct Case {
        const char* name;
        int points;
        bool aerialStart;  // the aerial start values, else the truth moved 2 % and 0.03 rad
        unsigned runs;
    };
    const Case cases[] = {
        {"20 points, 2 % off", 20, false, 1000}, {"30 points, 2 % off", 30, false, 1000},
        {"aerial start, 16 points", 16, true, 200}, {"aerial start, 30 points", 30, true, 200},
        {"aerial start, 60 points", 60, true, 200},
    };
    for (const Case& c : cases) {
        int flagged = 0;
        for (unsigned seed = 1; seed <= c.runs; ++seed) {
            ResetResectionModule();
            SceneOptions opt;
            opt.points = c.points;
            opt.aerial = c.aerialStart || seed % 2 == 1;
            opt.maxKappa = c.aerialStart ? 1.0 : M_PI;
            opt.seed = seed;
            ResectionScene scene(opt);
            std::mt19937 rng(seed * 17u);
            scene.AddNoise(0.002, rng);
            ImageParameterSet par = scene.Start(0.02, 0.03, false, seed);
            if (c.aerialStart) {
                par.Exterior = ExteriorOrientation();
                int status = -1;
                ApproximateResectionAerial(scene.image, scene.object, par, status);
                ASSERT_EQ(status, 0) << c.name;
            }
            ASSERT_EQ(Run(scene, par, ResectionMethodCollinearity, TraRot), 0) << c.name << " seed " << seed;
            flagged += PointsOff(scene) > 0;
        }
        const double promised = c.runs * c.points * alpha;
        EXPECT_LE(flagged, promised + 4.0 * std::sqrt(promised) + 2.0) << c.name << ", " << c.runs << " runs";
    }
}

TEST_F(ResectionAdjustTest, ResidualCofactorsEqualThoseOfTheFullMatrices)
{
    ResectionSettings().OutlierDetection = 1;
    ResectionSettings().Weighting = 1;
    ResectionSettings().OutlierFactor = 0.1;
    SceneOptions opt;
    opt.points = 15;
    opt.distortion = true;
    opt.seed = 21;
    ResectionScene scene(opt);
    std::mt19937 rng(2);
    scene.AddNoise(0.001, rng);
    scene.AddGrossError(6, 0.1, rng);
    ImageParameterSet par = scene.Start(1e-3, 1e-3, true, 4);
    CapturedProtocol protocol;
    int status = -1;
    AdjustResection(scene.image, scene.object, par, status, 1, scene.Count(), ResectionMethodCollinearity,
                    Calibration);
    EXPECT_EQ(status, 0);
    EXPECT_GE(ResectionOutlierCount(), 1);
    EXPECT_TRUE(protocol.Lines().contains(QStringLiteral("*** Outlier at observation 13   Point No. 7"))
                || protocol.Lines().contains(QStringLiteral("*** Outlier at observation 14   Point No. 7")));

    // The last pass's Qvv from the full products.
    TResectionState& st = ResectionState();
    const int n = st.n, u = st.u;
    MatrixPointer Qa(n, n), Qll(n, n), Qvv(n, n);
    MatrixAPAt(st.A, st.N, Qa, n, u);
    for (int i = 1; i <= n; ++i)
        Qll[i][i] = st.p[i][1];
    int err = 0;
    MatrixInvertDiagonal(Qll, n, err);
    ASSERT_EQ(err, 0);
    MatrixSubtract(Qll, Qa, Qvv, n, n);
    for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(st.qvv[i][1], Qvv[i][i], 1e-10 * Qll[i][i]) << i;
    // The element between a point's x and y rows, which the test of the point takes in.
    for (int i = 1; i < n; i += 2)
        EXPECT_NEAR(st.qvvxy[i][1], Qvv[i][i + 1], 1e-10 * Qll[i][i]) << i;
    // Both observations of the point carry the weight reduced once for each time the point was found.
    double weight = 1.0;
    for (const QString& line : protocol.Lines())
        if (line.startsWith(QStringLiteral("*** Outlier at observation ")) && line.endsWith(QStringLiteral("Point No. 7")))
            weight *= 0.1;
    EXPECT_LT(weight, 1.0);
    EXPECT_DOUBLE_EQ(st.p[13][1], weight);
    EXPECT_DOUBLE_EQ(st.p[14][1], weight);
}

TEST_F(ResectionAdjustTest, DltProjectionCentreOfACameraTurnedByAQuarterTurn)
{
    // kappa = 90 degrees makes L1 vanish: the centre must not depend on a non-zero L1.
    SceneOptions opt;
    opt.aerial = true;
    opt.points = 12;
    ResectionScene scene(opt);
    ExteriorOrientation& e = scene.truth.Exterior;
    e.Omega = 0.0;
    e.Phi = 0.0;
    e.Kappa = M_PI / 2;
    RotationMatrix(e.RotationMatrix, 0, e.Omega, e.Phi, e.Kappa);
    for (std::size_t i = 0; i < scene.image.Points.size(); ++i)
        ProjectPoint(scene.truth, scene.object.Points[i], scene.image.Points[i]);
    ImageParameterSet par = scene.Start(0.1, 0.1, true, 1);
    ASSERT_EQ(Run(scene, par, ResectionMethodDLT, 0), 0);
    EXPECT_LE(CentreError(par.Exterior, e), 1e-6 * scene.distance);
}

TEST_F(ResectionAdjustTest, AngleDeviationsFromQuaternionDeviations)
{
    // Near the identity omega, phi, kappa are twice q1, q2, q3; q0 does not move them.
    const QuaternionRecord identity{0, 0, 0, 1};
    double so = 0, sp = 0, sk = 0;
    EXPECT_TRUE(QuaternionAngleDeviations(identity, so, sp, sk, 1e-4, 2e-4, 3e-4, 5e-2));
    EXPECT_NEAR(so, 2e-4, 1e-9);
    EXPECT_NEAR(sp, 4e-4, 1e-9);
    EXPECT_NEAR(sk, 6e-4, 1e-9);
    // A rotation by nearly pi about z: kappa lies at the seam, its derivative stays finite.
    const QuaternionRecord halfTurn{0, 0, std::sin(0.5 * (M_PI - 1e-9)), std::cos(0.5 * (M_PI - 1e-9))};
    EXPECT_TRUE(QuaternionAngleDeviations(halfTurn, so, sp, sk, 1e-4, 1e-4, 1e-4, 1e-4));
    EXPECT_LT(sk, 1e-3);
}

TEST_F(ResectionAdjustTest, MatrixPrintoutsOnlyAtTheLongReportLevel)
{
    ResectionSettings().OutlierDetection = 1;
    SceneOptions opt;
    opt.points = 5;
    ResectionScene scene(opt);
    std::mt19937 rng(1);
    scene.AddNoise(0.002, rng);
    const ImageParameterSet start = scene.Start(1e-3, 1e-3, false, 1);
    struct Case {
        int verbosity;
        bool debug;
        bool printed;
    };
    for (const Case c : {Case{1, true, false}, Case{2, false, false}, Case{2, true, true}}) {
        SCOPED_TRACE(c.verbosity);
        MatrixDebug = c.debug;
        ImageParameterSet par = start;
        CapturedProtocol protocol;
        int status = -1;
        AdjustResection(scene.image, scene.object, par, status, c.verbosity, scene.Count(),
                        ResectionMethodCollinearity, TraRot);
        EXPECT_EQ(status, 0);
        const QStringList lines = protocol.Lines();
        for (const char* name : {"l : 10 rows x 1 columns", "A : 10 rows x 6 columns", "P : 10 rows x 10 columns",
                                 "N : 6 rows x 6 columns", "Q : 6 rows x 6 columns", "rms : 1 rows x 1 columns",
                                 "Qll_a = A * Q * At : 10 rows x 10 columns", "Qvv : 10 rows x 10 columns",
                                 "W : 10 rows x 1 columns"})
            EXPECT_EQ(lines.contains(QStringLiteral("Matrix: ") + QLatin1String(name)), c.printed) << name;
    }
}
