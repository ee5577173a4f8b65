// Space resection with calibration (translation, rotation, principal distance and point, radial
// distortion) from 100, 1,000 and 100,000 synthetic points of a convergent close-range image with
// image noise and 5 % gross errors, outlier test on. Prints the time of one resection and the peak
// heap memory it needs beyond its input: without outlier test, and with the test handling outliers by
// elimination and by weight factor. The weight factor takes one pass per gross error, so its pass limit
// is the number of gross errors plus 20; a run whose resection returns a non-zero status (pass limit,
// singular normal equations) is reported as failed, not timed, as is one whose result the scene's
// errors do not explain (ResultWrong: all eleven unknowns within the spread the image noise gives
// them about where the gross errors put them; sigma0 as the noise put in gives it; the standard
// deviations of centre and angles; every point's residuals; the gross errors found), and the
// program exits 1. The checks run after the timed loop, on the last run's results.
//
// Run: build/bench/resection_bench

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchChecks.h"
#include "BenchHeap.h"
#include "BenchStatus.h"
#include "CameraModel.h"
#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Resection.h"
#include "ResectionAdjust.h"
#include "Rotations.h"
#include "Settings.h"

namespace {

constexpr double Sigma = 0.001;  // image noise, mm
constexpr std::uint8_t Flags = UnknownTranslation | UnknownRotation | UnknownPrincipal | UnknownRadial;

struct Scene {
    ImageParameterSet truth;
    ImageParameterSet start;
    TCoordinateListXY image;
    TCoordinateListXYZ object;
    int gross = 0;
    double omega = 0, phi = 0, kappa = 0;  // the truth's rotation
    std::vector<double> grossX;            // the gross error put on each point's x (0 for none)
    std::vector<double> noiseX, noiseY;    // the noise put on each point
};

// Through the camera model: collinearity, principal point and radial distortion.
void Project(const ImageParameterSet& s, const ObjectPointRecord& P, ImagePointRecord& q)
{
    ImagePointRecord ideal;
    ObjectToImage(P, s, ideal);
    InteriorOrientation io = s.Interior;
    ApplyDistortion(ideal, q, io, DistortionAll);
}

const Scene& MakeScene(int points)
{
    static std::map<int, std::unique_ptr<Scene>> cache;
    std::unique_ptr<Scene>& slot = cache[points];
    if (slot)
        return *slot;
    slot = std::make_unique<Scene>();
    Scene& s = *slot;
    std::mt19937 rng(static_cast<unsigned>(points));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::normal_distribution<double> noise(0.0, Sigma);
    InteriorOrientation& io = s.truth.Interior;
    io.Ck = -24.0;
    io.Xh = 0.12;
    io.Yh = -0.08;
    io.A1 = -5e-5;
    io.A2 = 1e-8;
    ExteriorOrientation& e = s.truth.Exterior;
    const Vector3 centre{120.0, -40.0, 15.0}, P0{124.0, -44.0, 18.5};
    double omega = 0, phi = 0, kappa = 0;
    LookAtOrientation(P0, centre, omega, phi, kappa, e.RotationMatrix);
    RotationMatrix(e.RotationMatrix, 0, omega, phi, 0.7);
    s.omega = omega;
    s.phi = phi;
    s.kappa = 0.7;
    e.X0 = P0.X;
    e.Y0 = P0.Y;
    e.Z0 = P0.Z;
    while (s.image.Count < points) {
        ObjectPointRecord p;
        SetObjectPoint(s.image.Count + 1, p, centre.X + 1.2 * u(rng), centre.Y + 1.2 * u(rng), centre.Z + 0.8 * u(rng));
        ImagePointRecord q;
        Project(s.truth, p, q);
        if (std::fabs(q.X) > 18 || std::fabs(q.Y) > 12)
            continue;
        q.PointNumber = p.PointNumber;
        s.noiseX.push_back(noise(rng));
        s.noiseY.push_back(noise(rng));
        q.X += s.noiseX.back();
        q.Y += s.noiseY.back();
        AddPointXY(s.image, q);
        AddPointXYZStamped(s.object, p, 0.0);
    }
    // 5 % gross errors of 20 to 200 sigma.
    std::uniform_int_distribution<int> pick(0, points - 1);
    s.gross = points / 20;
    s.grossX.assign(static_cast<std::size_t>(points), 0.0);
    for (int k = 0; k < s.gross;) {
        const std::size_t i = static_cast<std::size_t>(pick(rng));
        ImagePointRecord& q = s.image.Points[i];
        if (q.PointCode != 0)
            continue;
        q.PointCode = 1;
        s.grossX[i] = (u(rng) < 0 ? -1 : 1) * Sigma * (20 + 90 * (u(rng) + 1));
        q.X += s.grossX[i];
        ++k;
    }
    s.start = s.truth;
    s.start.Exterior.X0 += 0.02;
    s.start.Exterior.Z0 -= 0.03;
    RotationMatrix(s.start.Exterior.RotationMatrix, 0, omega + 0.01, phi - 0.01, 0.71);
    s.start.Interior.Xh = s.start.Interior.Yh = 0.0;
    s.start.Interior.A1 = s.start.Interior.A2 = 0.0;
    return s;
}

// The eleven unknowns in the order of the design (and of the resection's own list): centre,
// rotation (order 0), principal distance and point, A1, A2.
constexpr int Unknowns = 11;
const char* const UnknownNames[Unknowns] = {"X0", "Y0", "Z0", "omega", "phi", "kappa", "c", "xh", "yh", "A1", "A2"};

// A parameter set's unknowns; the angles from its rotation matrix, so that the stored angles' order
// does not matter.
std::array<double, Unknowns> UnknownsOf(const ImageParameterSet& p)
{
    double omega = 0, phi = 0, kappa = 0;
    bool ok = false;
    RotationAngles(p.Exterior.RotationMatrix, omega, phi, kappa, 0, ok);
    return {p.Exterior.X0, p.Exterior.Y0, p.Exterior.Z0, omega, phi, kappa, p.Interior.Ck, p.Interior.Xh,
            p.Interior.Yh, p.Interior.A1, p.Interior.A2};
}

// A parameter set with the unknowns x, the rest the truth's.
ImageParameterSet WithUnknowns(const Scene& s, const std::vector<double>& x)
{
    ImageParameterSet p = s.truth;
    p.Exterior.X0 = x[0];
    p.Exterior.Y0 = x[1];
    p.Exterior.Z0 = x[2];
    p.Exterior.Omega = x[3];
    p.Exterior.Phi = x[4];
    p.Exterior.Kappa = x[5];
    p.Exterior.RotationOrder = 0;
    RotationMatrix(p.Exterior.RotationMatrix, 0, x[3], x[4], x[5]);
    p.Interior.Ck = x[6];
    p.Interior.Xh = x[7];
    p.Interior.Yh = x[8];
    p.Interior.A1 = x[9];
    p.Interior.A2 = x[10];
    return p;
}

// The projection of every point at the unknowns x and its derivatives by them (rows of Unknowns),
// by central differences.
struct Design {
    std::vector<double> fx, fy, dx, dy;
    const double* X(int i) const { return &dx[size_t(i) * Unknowns]; }
    const double* Y(int i) const { return &dy[size_t(i) * Unknowns]; }
};

Design DesignAt(const Scene& s, const std::vector<double>& x)
{
    const double steps[Unknowns] = {1e-4, 1e-4, 1e-4, 1e-6, 1e-6, 1e-6, 1e-4, 1e-4, 1e-4, 1e-8, 1e-11};
    const ImageParameterSet at = WithUnknowns(s, x);
    std::vector<ImageParameterSet> plus, minus;
    for (int k = 0; k < Unknowns; ++k) {
        std::vector<double> moved = x;
        moved[size_t(k)] += steps[k];
        plus.push_back(WithUnknowns(s, moved));
        moved[size_t(k)] -= 2 * steps[k];
        minus.push_back(WithUnknowns(s, moved));
    }
    const std::size_t n = static_cast<std::size_t>(s.image.Count);
    Design d;
    d.fx.resize(n);
    d.fy.resize(n);
    d.dx.resize(n * Unknowns);
    d.dy.resize(n * Unknowns);
    for (std::size_t i = 0; i < n; ++i) {
        ImagePointRecord q;
        Project(at, s.object.Points[i], q);
        d.fx[i] = q.X;
        d.fy[i] = q.Y;
        for (int k = 0; k < Unknowns; ++k) {
            ImagePointRecord a, b;
            Project(plus[size_t(k)], s.object.Points[i], a);
            Project(minus[size_t(k)], s.object.Points[i], b);
            d.dx[i * Unknowns + size_t(k)] = (a.X - b.X) / (2 * steps[k]);
            d.dy[i * Unknowns + size_t(k)] = (a.Y - b.Y) / (2 * steps[k]);
        }
    }
    return d;
}

// What the scene's errors make of the resection, given the estimator's weight of each point (0:
// left out) and the points whose residuals make sigma0 (the weight factor keeps its down-weighted
// points out of it). The gross errors are known (the scene put them in): the centre of the
// estimate's spread is the least-squares solution of the observations with the gross errors and
// without the noise (Gauss-Newton from the truth, as they move it far beyond the reach of a first
// order), and the spread about it the covariance N^-1 M N^-1 the image noise gives there. And
// sigma0 from the errors the scene really put in: the least-squares solution leaves of the noise
// e - A N^-1 A' W e (to first order) beside the gross errors' residuals; their squares over the
// points kept, divided by the redundancy, give sigma0 closely for any number of points, far
// tighter than its spread over noise draws (5 % for 100 points), so that a sigma0 a few per cent
// off fails.
struct Expected {
    std::vector<double> centre;      // Unknowns: where the estimate's spread centres
    std::vector<double> covariance;  // Unknowns x Unknowns
    std::vector<double> residualX, residualY;  // what the scene's errors leave at each point
    std::vector<double> weight;                // the estimator's of each point
    double sigma0 = 0;
    bool known = false;  // false when the design leaves the unknowns undetermined
};

Expected ExpectedResult(const Scene& s, const std::vector<double>& weight, const std::vector<char>& kept)
{
    Expected e;
    e.weight = weight;
    const std::array<double, Unknowns> truth = UnknownsOf(s.truth);
    std::vector<double> x(truth.begin(), truth.end());
    const std::size_t n = static_cast<std::size_t>(s.image.Count);
    // The observations without noise: the projection at the truth and the gross errors.
    const auto observedX = [&](std::size_t i) { return s.image.Points[i].X - s.noiseX[i]; };
    const auto observedY = [&](std::size_t i) { return s.image.Points[i].Y - s.noiseY[i]; };
    Design d;
    for (int pass = 0;; ++pass) {
        d = DesignAt(s, x);
        benchchecks::Normals normals(Unknowns);
        for (std::size_t i = 0; i < n; ++i)
            if (weight[i] > 0) {
                normals.Add(d.X(int(i)), Sigma * Sigma, weight[i], observedX(i) - d.fx[i]);
                normals.Add(d.Y(int(i)), Sigma * Sigma, weight[i], observedY(i) - d.fy[i]);
            }
        const std::vector<double> step = normals.Shift();
        e.covariance = normals.Covariance();
        if (step.empty() || e.covariance.empty() || pass == 10)
            return e;
        // Converged when the step is a thousandth of the noise's spread.
        bool small = true;
        for (int k = 0; k < Unknowns; ++k) {
            x[size_t(k)] += step[size_t(k)];
            small = small && std::fabs(step[size_t(k)]) <= 1e-3 * std::sqrt(e.covariance[size_t(k * (Unknowns + 1))]);
        }
        if (small)
            break;
    }
    d = DesignAt(s, x);
    benchchecks::Normals noise(Unknowns);
    for (std::size_t i = 0; i < n; ++i)
        if (weight[i] > 0) {
            noise.Add(d.X(int(i)), Sigma * Sigma, weight[i], s.noiseX[i]);
            noise.Add(d.Y(int(i)), Sigma * Sigma, weight[i], s.noiseY[i]);
        }
    e.covariance = noise.Covariance();
    const std::vector<double> moved = noise.Shift();
    if (e.covariance.empty() || moved.empty())
        return e;
    e.centre = x;
    e.known = true;
    e.residualX.assign(n, 0.0);
    e.residualY.assign(n, 0.0);
    double vv = 0;
    int observations = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double ax = 0, ay = 0;
        for (int k = 0; k < Unknowns; ++k) {
            ax += d.X(int(i))[k] * moved[size_t(k)];
            ay += d.Y(int(i))[k] * moved[size_t(k)];
        }
        e.residualX[i] = d.fx[i] + ax - s.image.Points[i].X;
        e.residualY[i] = d.fy[i] + ay - s.image.Points[i].Y;
        if (weight[i] > 0 && kept[i]) {
            vv += e.residualX[i] * e.residualX[i] + e.residualY[i] * e.residualY[i];
            observations += 2;
        }
    }
    e.sigma0 = observations > Unknowns ? std::sqrt(vv / (observations - Unknowns)) : 0.0;
    return e;
}

// The weights the run used. No test: all points alike. Elimination: the points it switched off
// are out. Weight factor: the gross errors and as many more as it counted outliers beyond them
// carry the factor and stay out of sigma0; those more are the points whose residuals the errors
// make largest.
Expected ExpectedOfRun(const Scene& s, int weighting, const TCoordinateListXY& image, int outliers, double factor)
{
    const std::size_t n = static_cast<std::size_t>(s.image.Count);
    std::vector<double> weight(n, 1.0);
    std::vector<char> kept(n, 1);
    if (weighting == 0)
        for (std::size_t i = 0; i < n; ++i)
            weight[i] = image.Points[i].PointOff != 0 ? 0.0 : 1.0;
    if (weighting != 1)
        return ExpectedResult(s, weight, kept);
    for (std::size_t i = 0; i < n; ++i)
        if (s.grossX[i] != 0) {
            weight[i] = factor;
            kept[i] = 0;
        }
    const int more = outliers - s.gross;
    if (more > 0) {
        const Expected first = ExpectedResult(s, weight, kept);
        if (!first.known)
            return first;
        std::vector<std::pair<double, std::size_t>> largest;
        for (std::size_t i = 0; i < n; ++i)
            if (kept[i])
                largest.emplace_back(std::max(std::fabs(first.residualX[i]), std::fabs(first.residualY[i])), i);
        const std::size_t take = std::min(largest.size(), std::size_t(more));
        std::partial_sort(largest.begin(), largest.begin() + std::ptrdiff_t(take), largest.end(), std::greater<>());
        for (std::size_t k = 0; k < take; ++k) {
            weight[largest[k].second] = factor;
            kept[largest[k].second] = 0;
        }
    }
    return ExpectedResult(s, weight, kept);
}

// Relative bounds: sigma0 against the one the scene's errors give (first order in the noise: a
// thousandth of this bound in these scenes), the standard deviations of centre and angles against
// sigma0 times the covariance's at the result (the weight factor's points, counted by the
// resection with their weight and here with their variance, move them by a tenth of it).
constexpr double Sigma0Tolerance = 0.005;
constexpr double DeviationTolerance = 0.005;
// The residuals the resection reports against computed - observed at its result (mm).
constexpr double ResidualTolerance = 1e-3 * Sigma;
// Everything the resection gave, against what the scene's errors explain; "" when all holds.
std::string ResultWrong(const Scene& scene, int weighting, const ImageParameterSet& par, double sigma0,
                        const ObjectPointRecord& deviations, const TCoordinateListXY& image, int outliers, int found, double factor,
                        benchmark::State& state)
{
    const Expected expected = ExpectedOfRun(scene, weighting, image, outliers, factor);
    if (!expected.known)
        return "the design leaves the unknowns undetermined";
    std::string wrong;
    const auto add = [&](const std::string& what) { wrong += (wrong.empty() ? "" : "; ") + what; };

    // The unknowns' distance from where the gross errors put them, in standard deviations of the covariance
    // the image noise gives: the square chi-square with eleven degrees of freedom, beyond the bound
    // once in 3.5 million runs; and each unknown within five of its own standard deviations.
    const std::array<double, Unknowns> estimate = UnknownsOf(par);
    std::vector<double> error(Unknowns);
    double worstSd = 0;
    int worst = 0;
    for (int k = 0; k < Unknowns; ++k) {
        error[size_t(k)] = estimate[size_t(k)] - expected.centre[size_t(k)];
        const double sd = std::sqrt(expected.covariance[size_t(k * Unknowns + k)]);
        if (std::fabs(error[size_t(k)]) / sd > worstSd) {
            worstSd = std::fabs(error[size_t(k)]) / sd;
            worst = k;
        }
    }
    const double chi2 = benchchecks::Mahalanobis(error, expected.covariance);
    const double chi2Bound = benchchecks::ChiSquareQuantile(Unknowns, 5.0);
    state.counters["unknowns_chi2"] = chi2;
    state.counters["worst_sd"] = worstSd;
    if (!(chi2 >= 0 && chi2 <= chi2Bound && worstSd <= 5.0))
        add("the unknowns lie " + std::to_string(chi2) + " (chi-square, bound " + std::to_string(chi2Bound) +
            ") from where the scene's errors put them; " + UnknownNames[worst] + " " +
            std::to_string(estimate[size_t(worst)]) + " instead of " +
            std::to_string(expected.centre[size_t(worst)]) + ", " + std::to_string(worstSd) +
            " of its standard deviations " + std::to_string(std::sqrt(expected.covariance[size_t(worst * (Unknowns + 1))])) +
            " (bound 5)");

    // The stored angles are those of the stored matrix.
    Matrix3x3 rebuilt;
    RotationMatrix(rebuilt, par.Exterior.RotationOrder, par.Exterior.Omega, par.Exterior.Phi, par.Exterior.Kappa);
    double matrixDifference = 0;
    for (int k = 0; k < 9; ++k)
        matrixDifference = std::max(matrixDifference, std::fabs(rebuilt.e[size_t(k)] - par.Exterior.RotationMatrix.e[size_t(k)]));
    if (!(matrixDifference <= 1e-12))
        add("the stored angles give a matrix " + std::to_string(matrixDifference) + " from the stored one");

    state.counters["sigma0_expected_um"] = expected.sigma0 * 1000.0;
    if (!(std::fabs(sigma0 / expected.sigma0 - 1.0) <= Sigma0Tolerance))
        add("sigma0 " + std::to_string(sigma0 * 1000.0) + " um, the scene's errors give " +
            std::to_string(expected.sigma0 * 1000.0) + " um (+- " + std::to_string(100 * Sigma0Tolerance) + " %)");

    // The standard deviations of centre and angles: sigma0 times those of the covariance at the
    // result over the noise's (the resection's own design is that at its result).
    const Design atResult = DesignAt(scene, std::vector<double>(estimate.begin(), estimate.end()));
    benchchecks::Normals normals(Unknowns);
    for (int i = 0; i < scene.image.Count; ++i)
        if (expected.weight[size_t(i)] > 0) {
            normals.Add(atResult.X(i), Sigma * Sigma, expected.weight[size_t(i)]);
            normals.Add(atResult.Y(i), Sigma * Sigma, expected.weight[size_t(i)]);
        }
    const std::vector<double> covariance = normals.Covariance();
    const double scale = sigma0 / Sigma;
    const double reported[6] = {deviations.X, deviations.Y, deviations.Z, deviations.SX, deviations.SY, deviations.SZ};
    double worstRatio = covariance.empty() ? 1.0 : 0.0;
    int worstDeviation = 0;
    for (int k = 0; k < 6 && !covariance.empty(); ++k) {
        const double off = std::fabs(reported[k] / (scale * std::sqrt(covariance[size_t(k * (Unknowns + 1))])) - 1.0);
        if (!(off <= worstRatio)) {
            worstRatio = off;
            worstDeviation = k;
        }
    }
    state.counters["sd_off_%"] = 100 * worstRatio;
    if (!(worstRatio <= DeviationTolerance))
        add(std::string("the standard deviation of ") + UnknownNames[worstDeviation] + " " +
            std::to_string(reported[worstDeviation]) + " lies " + std::to_string(100 * worstRatio) +
            " % from sigma0 times the covariance's (bound " + std::to_string(100 * DeviationTolerance) + " %)");

    // Every point's residuals: computed at the result minus observed; and the gross errors found.
    double worstResidual = 0;
    int worstPoint = 0;
    for (int i = 0; i < scene.image.Count; ++i) {
        const ImagePointRecord& q = image.Points[size_t(i)];
        if (q.PointOff != 0)
            continue;
        ImagePointRecord computed;
        Project(par, scene.object.Points[size_t(i)], computed);
        const double d = std::max(std::fabs(q.SX - (computed.X - q.X)), std::fabs(q.SY - (computed.Y - q.Y)));
        if (!(d <= worstResidual)) {
            worstResidual = d;
            worstPoint = q.PointNumber;
        }
    }
    state.counters["worst_residual_um"] = worstResidual * 1000.0;
    if (!(worstResidual <= ResidualTolerance))
        add("point " + std::to_string(worstPoint) + "'s residual lies " + std::to_string(worstResidual * 1000.0) +
            " um from computed - observed at the result");
    const bool grossOk = weighting < 0 || (outliers >= scene.gross && outliers <= scene.gross + scene.gross / 10 + 3 &&
                                           (weighting != 0 || found == scene.gross));
    if (!grossOk)
        add(std::to_string(outliers) + " outliers and " + std::to_string(found) + " gross errors switched off of " +
            std::to_string(scene.gross));
    return wrong;
}

void BM_Resection(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const int weighting = static_cast<int>(state.range(1));
    const Scene& scene = MakeScene(points);
    ResetSettings();
    AdjustmentParameters& adj = FunctionSettings.AdjustmentPar[ResectionAdjustment];
    adj.OutlierDetection = weighting >= 0 ? 1 : 0;
    adj.Weighting = static_cast<std::uint8_t>(std::max(weighting, 0));
    adj.kTest = 4.0;
    adj.OutlierFactor = 0.01;
    // Each pass of the weight factor down-weights one point.
    adj.MaxIterations = weighting == 1 ? scene.gross + 20 : 20;

    double peak = 0, sigma0 = 0;
    int status = 0, failed = 0, outliers = 0, found = 0;
    // The last run's results, checked after the timed loop.
    TCoordinateListXY image;
    ImageParameterSet par;
    ObjectPointRecord deviations;
    for (auto _ : state) {
        state.PauseTiming();
        image = scene.image;
        TCoordinateListXYZ object;
        CopyPointListXYZ(scene.object, &object);
        par = scene.start;
        deviations = ObjectPointRecord();
        const std::size_t base = benchheap::StartPeak();
        state.ResumeTiming();
        ComputeResection(nullptr, image, object, par, ResectionMethodCollinearity, image.Count, Flags, status, 0,
                         sigma0, deviations);
        state.PauseTiming();
        if (status != 0)
            failed = status;
        peak = benchheap::PeakSince(base);
        outliers = ResectionOutlierCount();
        state.ResumeTiming();
    }
    found = 0;
    for (const ImagePointRecord& q : image.Points)
        found += q.PointOff != 0 && q.PointCode != 0;
    const double centreError = std::hypot(par.Exterior.X0 - scene.truth.Exterior.X0,
                                          par.Exterior.Y0 - scene.truth.Exterior.Y0,
                                          par.Exterior.Z0 - scene.truth.Exterior.Z0);
    state.SetLabel(weighting < 0 ? "no outlier test" : weighting == 0 ? "elimination" : "weight factor");
    state.counters["points"] = points;
    state.counters["gross"] = scene.gross;
    state.counters["status"] = status;
    state.counters["outliers"] = outliers;
    state.counters["eliminated_gross"] = found;
    state.counters["sigma0_um"] = sigma0 * 1000.0;
    state.counters["centre_err_mm"] = centreError * 1000.0;
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["passes_max"] = adj.MaxIterations;
    if (!benchstatus::Check(state, failed, "ComputeResection"))
        return;
    const std::string wrong =
        ResultWrong(scene, weighting, par, sigma0, deviations, image, outliers, found, adj.OutlierFactor, state);
    benchstatus::Expect(state, wrong.empty(), wrong);
}

}  // namespace

// Second argument: -1 no outlier test, 0 elimination, 1 weight factor.
BENCHMARK(BM_Resection)
    ->ArgsProduct({{100, 1000}, {-1, 1}})
    ->Args({100000, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Five thousand gross errors, one pass each.
BENCHMARK(BM_Resection)->Args({100000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Resection)->Args({100, 0})->Args({1000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
// One point per restart: thousands of restarts, minutes.
BENCHMARK(BM_Resection)->Args({100000, 0})->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchstatus::RunAll(argc, argv);
}
