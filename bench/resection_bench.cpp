// Space resection with calibration (translation, rotation, principal distance and point, radial
// distortion) from 100, 1,000 and 100,000 synthetic points of a convergent close-range image with
// image noise and 5 % gross errors, outlier test on. Prints the time of one resection and the peak
// heap memory it needs beyond its input: without outlier test, and with the test handling outliers by
// elimination and by weight factor. The weight factor takes one pass per gross error, so its pass limit
// is the number of gross errors plus 20; a run whose resection returns a non-zero status (pass limit,
// singular normal equations) is reported as failed, not timed, as is one beyond the bounds on its
// errors (centre position within five standard deviations of the error the image noise gives, the
// gross errors' shift aside; sigma0, gross errors found; see BM_Resection), and the program exits 1.
//
// Run: build/bench/resection_bench

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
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
        q.X += noise(rng);
        q.Y += noise(rng);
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

// What the scene's errors make of the projection centre: the covariance (m^2) the image noise gives
// it, and the shift (m) the gross errors cause where they stay in. From the design of the eleven
// unknowns (centre, rotation, principal distance and point, A1, A2) at the truth, by central
// differences of the projection, each image coordinate of variance Sigma^2. With the outlier test
// the estimate rests on the points without gross error, and no shift is expected; without it every
// point counts alike, and the gross errors (known: the scene put them in) shift the centre by what
// the least-squares solution makes of them.
struct CentreError {
    std::array<double, 9> covariance{};
    double shift[3] = {0, 0, 0};
    bool known = false;  // false when the design leaves the unknowns undetermined
};

const CentreError& ExpectedCentreError(const Scene& s, bool outlierTest)
{
    static std::map<std::pair<int, bool>, CentreError> cache;
    const auto key = std::make_pair(s.image.Count, outlierTest);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    constexpr int Unknowns = 11;
    const double steps[Unknowns] = {1e-4, 1e-4, 1e-4, 1e-6, 1e-6, 1e-6, 1e-4, 1e-4, 1e-4, 1e-8, 1e-11};
    const auto moved = [&](int k, double h) {
        ImageParameterSet p = s.truth;
        double angles[3] = {s.omega, s.phi, s.kappa};
        double* fields[Unknowns] = {&p.Exterior.X0, &p.Exterior.Y0, &p.Exterior.Z0, &angles[0],     &angles[1],
                                    &angles[2],     &p.Interior.Ck, &p.Interior.Xh, &p.Interior.Yh, &p.Interior.A1,
                                    &p.Interior.A2};
        *fields[k] += h;
        RotationMatrix(p.Exterior.RotationMatrix, 0, angles[0], angles[1], angles[2]);
        return p;
    };
    std::vector<ImageParameterSet> plus, minus;
    for (int k = 0; k < Unknowns; ++k) {
        plus.push_back(moved(k, steps[k]));
        minus.push_back(moved(k, -steps[k]));
    }
    benchchecks::Normals normals(Unknowns);
    for (int i = 0; i < s.image.Count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (outlierTest && s.image.Points[at].PointCode != 0)
            continue;
        double dx[Unknowns], dy[Unknowns];
        for (int k = 0; k < Unknowns; ++k) {
            ImagePointRecord a, b;
            Project(plus[size_t(k)], s.object.Points[at], a);
            Project(minus[size_t(k)], s.object.Points[at], b);
            dx[k] = (a.X - b.X) / (2 * steps[k]);
            dy[k] = (a.Y - b.Y) / (2 * steps[k]);
        }
        normals.Add(dx, Sigma * Sigma, 1.0, s.grossX[at]);
        normals.Add(dy, Sigma * Sigma, 1.0);
    }
    const std::vector<double> Q = normals.Covariance();
    const std::vector<double> shift = normals.Shift();
    CentreError centre;
    centre.known = !Q.empty() && !shift.empty();
    if (centre.known)
        for (int r = 0; r < 3; ++r) {
            centre.shift[r] = shift[size_t(r)];
            for (int c = 0; c < 3; ++c)
                centre.covariance[size_t(3 * r + c)] = Q[size_t(r * Unknowns + c)];
        }
    return cache.emplace(key, centre).first->second;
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

    double peak = 0, sigma0 = 0, centreError = 0;
    double centreOffset[3] = {0, 0, 0};
    int status = 0, failed = 0, outliers = 0, found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TCoordinateListXY image = scene.image;
        TCoordinateListXYZ object;
        CopyPointListXYZ(scene.object, &object);
        ImageParameterSet par = scene.start;
        ObjectPointRecord deviations;
        const std::size_t base = benchheap::StartPeak();
        state.ResumeTiming();
        ComputeResection(nullptr, image, object, par, ResectionMethodCollinearity, image.Count, Flags, status, 0,
                         sigma0, deviations);
        state.PauseTiming();
        if (status != 0)
            failed = status;
        peak = benchheap::PeakSince(base);
        outliers = ResectionOutlierCount();
        found = 0;
        for (const ImagePointRecord& q : image.Points)
            found += q.PointOff != 0 && q.PointCode != 0;
        centreOffset[0] = par.Exterior.X0 - scene.truth.Exterior.X0;
        centreOffset[1] = par.Exterior.Y0 - scene.truth.Exterior.Y0;
        centreOffset[2] = par.Exterior.Z0 - scene.truth.Exterior.Z0;
        centreError = std::hypot(centreOffset[0], centreOffset[1], centreOffset[2]);
        state.ResumeTiming();
    }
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
    // Bounds on what the resection found. The centre's error less the gross errors' expected shift,
    // in standard deviations of the covariance the image noise gives (ExpectedCentreError): its
    // square is chi-square with three degrees of freedom, beyond 25 (five standard deviations) once
    // in 70,000 runs, so a centre off by five of its standard deviations fails (one is about 1 mm
    // for 1,000 points). The image noise is 1 um: with the outlier test the remaining residuals give
    // about that, every gross error is found (switched off by elimination, down-weighted by the
    // weight factor, the outlier count then at least the gross errors); without it the gross errors
    // show in sigma0.
    const CentreError& expected = ExpectedCentreError(scene, weighting >= 0);
    const double unexplained[3] = {centreOffset[0] - expected.shift[0], centreOffset[1] - expected.shift[1],
                                   centreOffset[2] - expected.shift[2]};
    const std::array<double, 9>& covariance = expected.covariance;
    const double centreSd = std::sqrt(covariance[0] + covariance[4] + covariance[8]);
    const double chi2 = expected.known ? benchchecks::Mahalanobis3(unexplained, covariance.data()) : -1.0;
    state.counters["centre_sd_mm"] = centreSd * 1000.0;
    state.counters["centre_err_sd"] = chi2 >= 0 ? std::sqrt(chi2) : -1;
    state.counters["gross_shift_mm"] = std::hypot(expected.shift[0], expected.shift[1], expected.shift[2]) * 1000.0;
    const double sigma0um = sigma0 * 1000.0;
    const bool sigmaOk = weighting < 0 ? sigma0um >= 5.0 : sigma0um >= 0.8 && sigma0um <= 1.25;
    const bool grossOk = weighting < 0 || (outliers >= scene.gross && outliers <= scene.gross + scene.gross / 10 + 3 &&
                                           (weighting != 0 || found == scene.gross));
    benchstatus::Expect(state, chi2 >= 0 && chi2 <= 25.0 && sigmaOk && grossOk,
                        "centre " + std::to_string(centreError * 1000.0) + " mm from the truth (" +
                            std::to_string(std::hypot(unexplained[0], unexplained[1], unexplained[2]) * 1000.0) +
                            " mm from where the gross errors should put it), " +
                            std::to_string(chi2 >= 0 ? std::sqrt(chi2) : -1) +
                            " standard deviations (bound 5; one is about " + std::to_string(centreSd * 1000.0) +
                            " mm), sigma0 " + std::to_string(sigma0um) + " um, " + std::to_string(outliers) +
                            " outliers and " + std::to_string(found) + " gross errors switched off of " +
                            std::to_string(scene.gross));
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
