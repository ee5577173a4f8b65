// The standard deviations of the space resection against an adjustment written here in the
// parameters themselves (X0, Y0, Z0, omega, phi, kappa) and against the spread of Monte Carlo runs.

#include "Resection.h"
#include "ResectionAdjust.h"
#include "ResectionFixture.h"

#include "Matrix.h"
#include "Rotations.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ostream>
#include <string>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Checks the standard deviations that ComputeResection reports for a collinearity resection with
// translation and rotation unknown, over six parameterised scenes. One test rebuilds the same
// adjustment independently and demands the same sigma0, the same deviations and the same end
// point. It uses Project as the model, central differences for the design matrix, InvertSmall for
// the normal equations and GaussNewton to iterate to convergence. The other test repeats the
// resection 2000 times on fresh noise and compares the predicted deviations, rescaled to the known
// noise, with the spread of the results.
constexpr std::uint8_t DeviationsTraRot = UnknownTranslation | UnknownRotation;
using Params = std::array<double, 6>;  // X0, Y0, Z0, omega, phi, kappa (rotation order 0)

// The collinearity equations in the parameters themselves.
void Project(const Params& p, double ck, const ObjectPointRecord& P, double& x, double& y)
{
    // R is built for rotation order 0, the order the scene's truth is made with, so the stored
    // angles can be fed in unchanged.
    Matrix3x3 R;
    RotationMatrix(R, 0, p[3], p[4], p[5]);
    const double d[3] = {P.X - p[0], P.Y - p[1], P.Z - p[2]};
    double c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = R(1, i + 1) * d[0] + R(2, i + 1) * d[1] + R(3, i + 1) * d[2];
    // The sign of ck is dropped, so the image point comes out the same whichever sign the
    // principal distance is stored with.
    x = -std::fabs(ck) * c[0] / c[2];
    y = -std::fabs(ck) * c[1] / c[2];
}

// Inverts a small dense matrix in place by Gauss-Jordan elimination with partial pivoting.
void InvertSmall(std::vector<std::vector<double>>& M)
{
    const std::size_t n = M.size();
    std::vector<std::vector<double>> I(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        I[i][i] = 1.0;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(M[r][c]) > std::fabs(M[pivot][c]))
                pivot = r;
        // Partial pivoting: the row with the largest value in column c becomes the pivot row, so
        // the division below is by the largest value available.
        std::swap(M[c], M[pivot]);
        std::swap(I[c], I[pivot]);
        const double f = M[c][c];
        for (std::size_t k = 0; k < n; ++k) {
            M[c][k] /= f;
            I[c][k] /= f;
        }
        // Column c is cleared from every other row, above and below the pivot, so no back
        // substitution is needed afterwards.
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double g = M[r][c];
            for (std::size_t k = 0; k < n; ++k) {
                M[r][k] -= g * M[c][k];
                I[r][k] -= g * I[c][k];
            }
        }
    }
    M = I;
}

// Result of GaussNewton: the parameters after the last pass, their standard deviations and the a
// posteriori sigma0.
struct DeviationsReference {
    Params p{};
    Params deviations{};
    double sigma0 = 0.0;
};

// Gauss-Newton with a numerical design matrix, to full convergence; deviations sigma0 sqrt(Q_ii).
DeviationsReference GaussNewton(const ResectionScene& scene, Params p)
{
    const double ck = scene.truth.Interior.Ck;
    const int n = scene.Count();
    // Difference steps for the numerical derivatives. Positions scale with the object distance,
    // e.g. 0.15 for the aerial distance 1500 and 0.0006 for the close-range distance 6, while
    // angles take 1e-4 radians.
    const double steps[6] = {1e-4 * scene.distance, 1e-4 * scene.distance, 1e-4 * scene.distance, 1e-4, 1e-4, 1e-4};
    DeviationsReference ref;
    for (int pass = 0; pass < 30; ++pass) {
        std::vector<std::vector<double>> N(6, std::vector<double>(6, 0.0));
        std::vector<double> h(6, 0.0);
        double vv = 0.0;
        for (int i = 0; i < n; ++i) {
            const ObjectPointRecord& P = scene.object.Points[static_cast<std::size_t>(i)];
            const ImagePointRecord& q = scene.image.Points[static_cast<std::size_t>(i)];
            double x = 0, y = 0;
            Project(p, ck, P, x, y);
            double ax[6], ay[6];
            for (int j = 0; j < 6; ++j) {
                Params plus = p, minus = p;
                plus[static_cast<std::size_t>(j)] += steps[j];
                minus[static_cast<std::size_t>(j)] -= steps[j];
                double x1, y1, x2, y2;
                Project(plus, ck, P, x1, y1);
                Project(minus, ck, P, x2, y2);
                // Central differences give the derivative of x and y with respect to parameter j,
                // with an error of the order of the step squared.
                ax[j] = (x1 - x2) / (2 * steps[j]);
                ay[j] = (y1 - y2) / (2 * steps[j]);
            }
            // Observed minus computed; vv sums their squares at the parameters this pass started
            // from.
            const double lx = q.X - x, ly = q.Y - y;
            vv += lx * lx + ly * ly;
            for (int j = 0; j < 6; ++j) {
                h[static_cast<std::size_t>(j)] += ax[j] * lx + ay[j] * ly;
                for (int k = 0; k < 6; ++k)
                    N[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] += ax[j] * ax[k] + ay[j] * ay[k];
            }
        }
        // After inversion N is the cofactor matrix Q, which serves both for the step and for the
        // deviations.
        InvertSmall(N);
        double size = 0.0;
        for (std::size_t j = 0; j < 6; ++j) {
            double dx = 0.0;
            for (std::size_t k = 0; k < 6; ++k)
                dx += N[j][k] * h[k];
            p[j] += dx;
            // Position steps are divided by the distance, so positions and angles add up to one
            // dimensionless measure of the step.
            size += std::fabs(dx) / (j < 3 ? scene.distance : 1.0);
        }
        ref.p = p;
        // The redundancy is two equations per point less six unknowns, 34 for 20 points.
        ref.sigma0 = std::sqrt(vv / (2 * n - 6));
        for (std::size_t j = 0; j < 6; ++j)
            ref.deviations[j] = ref.sigma0 * std::sqrt(N[j][j]);
        // Iteration stops once the step is negligible, or after 30 passes at most; ref always
        // holds the last pass.
        if (size < 1e-14)
            break;
    }
    return ref;
}

Params ParamsOf(const ExteriorOrientation& e)
{
    return {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa};
}

// One parameterised scene: its gtest name, aerial or close-range convergent geometry, and the
// fixed kappa in degrees.
struct DeviationCase {
    const char* name;
    bool aerial;
    double kappaDegrees;
};

// Lets gtest print a case by its name in messages instead of as raw bytes.
void PrintTo(const DeviationCase& c, std::ostream* os)
{
    *os << c.name;
}

const DeviationCase Cases[] = {
    {"aerial, kappa 0", true, 0.0},       {"aerial, kappa 30", true, 30.0},
    {"aerial, kappa 90", true, 90.0},     {"convergent, kappa 0", false, 0.0},
    {"convergent, kappa 30", false, 30.0}, {"convergent, kappa 90", false, 90.0},
};

class ResectionDeviationsTest : public ::testing::TestWithParam<DeviationCase> {
protected:

    // Every case uses 20 points and seed 3, so a case always gets the same scene and only the
    // noise differs between tests.
    static SceneOptions Options(const DeviationCase& c)
    {
        SceneOptions opt;
        opt.aerial = c.aerial;
        opt.points = 20;
        opt.kappa = c.kappaDegrees * M_PI / 180.0;
        opt.seed = 3;
        return opt;
    }
    // Noise sigma in image coordinate units, larger for the aerial camera.
    static double Noise(const DeviationCase& c) { return c.aerial ? 0.005 : 0.001; }

    // Outcome of one ComputeResection call; status starts at -1 and the tests require 0.
    struct Run {
        int status = -1;
        double sigma0 = 0.0;
        ObjectPointRecord deviations;
        ExteriorOrientation result;
    };
    static Run Resect(ResectionScene& scene)
    {
        Run r;
        // The adjustment starts from the true orientation, and par is overwritten with the result.
        ImageParameterSet par = scene.truth;
        ComputeResection(nullptr, scene.image, scene.object, par, ResectionMethodCollinearity, scene.Count(), DeviationsTraRot,
                         r.status, 0, r.sigma0, r.deviations);
        r.result = par.Exterior;
        return r;
    }
    // The deviations come back in an object point record: X, Y and Z for the position, and SX, SY
    // and SZ for omega, phi and kappa.
    static Params DeviationsOf(const ObjectPointRecord& d) { return {d.X, d.Y, d.Z, d.SX, d.SY, d.SZ}; }

    // Constructed before each test, so every test starts with reset modules and its own report
    // folder.
    ResectionTestEnvironment env;
};

} // namespace

TEST_P(ResectionDeviationsTest, EqualThoseOfAnAdjustmentInTheAnglesThemselves)
{
    const DeviationCase& c = GetParam();
    ResectionScene scene(Options(c));
    std::mt19937 rng(17);
    scene.AddNoise(Noise(c), rng);
    const Run run = Resect(scene);
    ASSERT_EQ(run.status, 0);
    // The reference also starts from the truth and sees the same noisy points, so both adjustments
    // solve the same problem.
    const DeviationsReference ref = GaussNewton(scene, ParamsOf(scene.truth.Exterior));
    EXPECT_NEAR(run.sigma0, ref.sigma0, 1e-9 * ref.sigma0);
    const Params got = DeviationsOf(run.deviations);
    const Params result = ParamsOf(run.result);
    const char* names[6] = {"X0", "Y0", "Z0", "omega", "phi", "kappa"};
    for (std::size_t j = 0; j < 6; ++j) {
        // Deviations must agree to one part in a million. The end points must agree within a
        // thousandth of a deviation, after remainder with 2 pi has mapped each difference into
        // [-pi, pi], so angles a full turn apart count as equal.
        EXPECT_NEAR(got[j], ref.deviations[j], 1e-6 * ref.deviations[j]) << names[j];
        // Both adjustments end at the same point.
        EXPECT_NEAR(std::remainder(result[j] - ref.p[j], 2 * M_PI), 0.0, 1e-3 * ref.deviations[j]) << names[j];
    }
}

TEST_P(ResectionDeviationsTest, AgreeWithTheSpreadOfMonteCarloRuns)
{
    const DeviationCase& c = GetParam();
    const double sigma = Noise(c);
    ResectionScene scene(Options(c));
    // The noise-free image points; each run starts again from them, so noise never accumulates.
    const XYcoordinates ideal = scene.image.Points;

    // The deviations the adjustment predicts for the noise itself (sigma0 replaced by sigma).
    std::mt19937 rng(29);
    // The first noisy sample gives the predicted deviations. The same rng then keeps running, so
    // every later run draws fresh noise.
    scene.AddNoise(sigma, rng);
    const Run first = Resect(scene);
    ASSERT_EQ(first.status, 0);
    // The reported deviations are scaled with a sigma0 estimated from the residuals. Dividing by
    // it and multiplying by the true sigma gives what the noise alone predicts, e.g. a reported
    // 0.02 with sigma0 0.0055 and sigma 0.005 becomes about 0.018.
    Params predicted = DeviationsOf(first.deviations);
    for (double& d : predicted)
        d *= sigma / first.sigma0;

    constexpr int Runs = 2000;
    Params sum{}, sum2{};
    const Params truth = ParamsOf(scene.truth.Exterior);
    for (int k = 0; k < Runs; ++k) {
        scene.image.Points = ideal;
        scene.AddNoise(sigma, rng);
        const Run run = Resect(scene);
        ASSERT_EQ(run.status, 0) << "run " << k;
        const Params p = ParamsOf(run.result);
        for (std::size_t j = 0; j < 6; ++j) {
            // Differences from the truth, with angles wrapped into [-pi, pi] as in the first test.
            const double d = std::remainder(p[j] - truth[j], 2 * M_PI);
            sum[j] += d;
            sum2[j] += d * d;
        }
    }
    const char* names[6] = {"X0", "Y0", "Z0", "omega", "phi", "kappa"};
    for (std::size_t j = 0; j < 6; ++j) {
        const double mean = sum[j] / Runs;
        // Sample standard deviation about the mean of the runs, so any bias of the estimate does
        // not enter; sum2 - Runs*mean*mean is the sum of squared deviations from that mean.
        const double spread = std::sqrt((sum2[j] - Runs * mean * mean) / (Runs - 1));
        // With 2000 runs a sample standard deviation is itself uncertain by about 1/sqrt(2*1999),
        // roughly 1.6 %, so 5 % leaves about three times that.
        EXPECT_NEAR(predicted[j], spread, 0.05 * spread) << names[j];
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ResectionDeviationsTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<DeviationCase>& info) {
                             // gtest names allow only letters, digits and underscores, so every
                             // other character becomes '_'; "aerial, kappa 30" turns into
                             // "aerial__kappa_30".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });
