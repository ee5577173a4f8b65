// Monte Carlo of the 7-parameter similarity: 10,000 runs over 100 point pairs with noise on both
// sides, the protocol "SimuTrans.txt" written into a temporary report folder. Target: < 2 s.
// A simulation that does not return 0 or leaves runs out of its statistics is reported as failed, as
// is one whose spread or mean lies beyond what its noise gives (bounds at each benchmark); the program
// then exits with 1.

#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "Bodies.h"
#include "ImageConfiguration.h"
#include "ImageRecord.h"
#include "IntersectionSimulation.h"
#include "ResectionSimulation.h"
#include "CoordTransformationSimulation.h"
#include "ProgramState.h"
#include "Random.h"
#include "Rotations.h"
#include "Settings.h"
#include "TextFiles.h"

namespace {

struct MonteCarloPairs {
    std::unique_ptr<TBodyRecord> source = std::make_unique<TBodyRecord>();
    std::unique_ptr<TBodyRecord> target = std::make_unique<TBodyRecord>();
    TTransformationPointList sourceList, targetList;

    explicit MonteCarloPairs(int count)
    {
        ExteriorOrientation t;
        t.MeanScale = 1.25;
        t.Omega = 0.05;
        t.Phi = -0.1;
        t.Kappa = 0.7;
        RotationMatrix(t.RotationMatrix, 0, t.Omega, t.Phi, t.Kappa);
        t.X0 = 5000;
        t.Y0 = -2000;
        t.Z0 = 300;
        source->Points = std::make_unique<TCoordinateListXYZ>(source.get());
        target->Points = std::make_unique<TCoordinateListXYZ>(target.get());
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(-1000, 1000);
        for (int i = 0; i < count; ++i) {
            ObjectPointRecord p, q;
            SetObjectPoint(i + 1, p, u(rng), u(rng), 0.3 * u(rng));
            TransformPoint3D(t, p, q);
            AddPointXYZ(*source->Points, p);
            AddPointXYZ(*target->Points, q);
        }
        sourceList.Fill(source.get());
        targetList.Fill(target.get());
    }
};

void BM_MonteCarloSimilarity7(benchmark::State& state)
{
    ResetProgramState();
    QTemporaryDir folder;
    ReportFolder = folder.path() + QLatin1Char('/');
    const MonteCarloPairs pairs(static_cast<int>(state.range(1)));
    TSimulationInput input;
    input.Count = static_cast<int>(state.range(0));
    input.SourceSigma = 0.05;
    input.TargetSigma = 0.1;
    input.ReportFile = ProtocolFileName(QStringLiteral("SimuTrans.txt"));
    int failed = 0;
    TSimulationOutcome outcome;
    for (auto _ : state) {
        SeedProgramRandom(7);
        TTransformationState s;
        s.Method = tmHelmert7;
        const int status = SimulateTransformation(s, pairs.sourceList, pairs.targetList, input, outcome);
        if (status != 0)
            failed = status;
        else if (outcome.Failed != 0)
            failed = 2012;
        benchmark::DoNotOptimize(s.TransformParameters.MeanScale);
    }
    state.counters["runs"] = static_cast<double>(input.Count);
    state.counters["pairs"] = static_cast<double>(state.range(1));
    state.counters["sd_X0"] = outcome.StdDev.empty() ? 0.0 : outcome.StdDev[0];
    if (!benchstatus::Check(state, failed, "SimulateTransformation"))
        return;
    // The translation of points centred on the origin scatters by the pairs' noise over sqrt(pairs):
    // sqrt(target sigma^2 + (scale source sigma)^2) / sqrt(n), within 10 %; its mean stays at the
    // true 5000 within a hundredth.
    const double expected = std::hypot(input.TargetSigma, 1.25 * input.SourceSigma) / std::sqrt(double(state.range(1)));
    const double sd = outcome.StdDev.empty() ? 0.0 : outcome.StdDev[0];
    const double mean = outcome.Mean.empty() ? 0.0 : outcome.Mean[0];
    benchstatus::Expect(state, outcome.Runs == input.Count && std::abs(sd / expected - 1.0) <= 0.1 &&
                                   std::abs(mean - 5000.0) <= 0.01,
                        std::to_string(outcome.Runs) + " runs, X0 " + std::to_string(mean) + " +- " +
                            std::to_string(sd) + " (expected 5000 +- " + std::to_string(expected) + ")");
}
BENCHMARK(BM_MonteCarloSimilarity7)->Args({10'000, 100})->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Monte Carlo of forward intersection ----------------------------------------------------------
// 10,000 runs of 100 points seen in 4 convergent images, image noise on, no protocol; runs/s reported.

struct IntersectionBenchScene {
    std::unique_ptr<TBodyRecord> body = std::make_unique<TBodyRecord>();

    IntersectionBenchScene()
    {
        ResetProgramState();
        // 36 x 24 mm, c = 50 mm, four stations 6 m from the origin on a ring, 45 degrees up.
        for (int k = 0; k < 4; ++k) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = k + 1;
            InteriorOrientation& io = image->Orientation.Interior;
            io.Ck = -50.0;
            io.FormatXmin = -18.0;
            io.FormatXmax = 18.0;
            io.FormatYmin = -12.0;
            io.FormatYmax = 12.0;
            const double a = k * 3.14159265358979 / 2.0 + 0.3;
            const TImageStation s = LookingAtOrigin(4243.0 * std::cos(a), 4243.0 * std::sin(a), 4243.0);
            ExteriorOrientation& e = image->Orientation.Exterior;
            e.X0 = s.X0;
            e.Y0 = s.Y0;
            e.Z0 = s.Z0;
            e.Omega = s.Omega;
            e.Phi = s.Phi;
            e.Kappa = s.Kappa;
            RotationMatrix(e.RotationMatrix, 0, e.Omega, e.Phi, e.Kappa);
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-1000, 1000);
        for (int i = 0; i < 100; ++i) {
            ObjectPointRecord p;
            SetObjectPoint(i + 1, p, u(rng), u(rng), 0.2 * u(rng));
            AddPointXYZ(*body->Points, p);
        }
    }
    ~IntersectionBenchScene() { ResetProgramState(); }
};

void BM_MonteCarloIntersection(benchmark::State& state)
{
    const IntersectionBenchScene scene;
    FunctionParameters noise;
    noise.UseImageNoise = 1;
    noise.SigmaXpic.Value = noise.SigmaYpic.Value = 0.001;
    TIntersectionSimulationInput input;
    input.Runs = static_cast<int>(state.range(0));
    input.Images = {1, 2, 3, 4};
    input.Object = scene.body.get();
    int failed = 0;
    TIntersectionSimulationResult result;
    for (auto _ : state) {
        SeedProgramRandom(7);
        const int status = RunIntersectionSimulation(input, noise, result);
        if (status != 0)
            failed = status;
        else if (result.Points.size() != 100 || !result.PointsWithFailures.empty())
            failed = 2011;
        benchmark::DoNotOptimize(result.Points.data());
    }
    state.counters["runs"] = static_cast<double>(input.Runs);
    state.counters["points"] = 100;
    state.counters["image_points"] = static_cast<double>(result.ImagePoints);
    state.counters["runs_per_s"] =
        benchmark::Counter(static_cast<double>(input.Runs), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["sX_mm"] = result.SX;
    if (!benchstatus::Check(state, failed, "RunIntersectionSimulation"))
        return;
    // Image noise of 1 um at 6 m with c = 50 mm is 0.12 mm in the object per ray; four rays give a
    // spread of a quarter to the whole of that per coordinate, and no run strays beyond ten times it.
    const double ray = 0.001 * 6000.0 / 50.0;
    benchstatus::Expect(state, result.RunsDone == input.Runs && result.SX >= 0.25 * ray && result.SX <= ray &&
                                   result.SY >= 0.25 * ray && result.SY <= ray && result.MaxError <= 10 * ray,
                        std::to_string(result.RunsDone) + " runs, sX " + std::to_string(result.SX) + " mm, sY " +
                            std::to_string(result.SY) + " mm, worst " + std::to_string(result.MaxError) +
                            " mm (expected " + std::to_string(0.25 * ray) + " .. " + std::to_string(ray) + ")");
}
BENCHMARK(BM_MonteCarloIntersection)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Monte Carlo of a space resection: 10,000 runs over 20 reference points with image and object
// noise, no protocol per run; once without and once with the four-line log. Targets: < 2 s, < 3 s.
struct ResectionBenchScene {
    std::unique_ptr<TImageRecord> image = std::make_unique<TImageRecord>();
    TCoordinateListXYZ reference;

    explicit ResectionBenchScene(int count)
    {
        ImageParameterSet& S = image->Orientation;
        S.Interior.Ck = -24.3;
        S.Interior.FormatXmin = -18.0;
        S.Interior.FormatXmax = 18.0;
        S.Interior.FormatYmin = -12.0;
        S.Interior.FormatYmax = 12.0;
        ExteriorOrientation& E = S.Exterior;
        E.X0 = 0.3;
        E.Y0 = -0.2;
        E.Z0 = 5.0;
        E.Omega = 0.05;
        E.Phi = -0.03;
        E.Kappa = 0.4;
        RotationMatrix(E.RotationMatrix, 0, E.Omega, E.Phi, E.Kappa);
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (int i = 0; i < count; ++i) {
            ObjectPointRecord p;
            SetObjectPoint(i + 1, p, 1.8 * u(rng), 1.2 * u(rng), 0.5 * u(rng));
            AddPointXYZ(reference, p);
        }
    }
};

void BM_MonteCarloResection(benchmark::State& state)
{
    ResetProgramState();
    QTemporaryDir folder;
    ReportFolder = folder.path() + QLatin1Char('/');
    const ResectionBenchScene scene(static_cast<int>(state.range(1)));
    TResectionSimulationInput input;
    input.Image = scene.image.get();
    input.Reference = &scene.reference;
    for (const ObjectPointRecord& p : scene.reference.Points)
        input.Numbers.push_back(p.PointNumber);
    input.Count = static_cast<int>(state.range(0));
    input.ImageX = input.ImageY = SetNoiseValue(true, 0.001);
    input.ObjectX = input.ObjectY = input.ObjectZ = SetNoiseValue(true, 0.0005);
    if (state.range(2) != 0)
        input.LogFile = QStringLiteral("simuresect.txt");
    int failed = 0;
    std::vector<TResectionRunValues> runs;
    for (auto _ : state) {
        SeedProgramRandom(7);
        const int status = RunResectionSimulation(input, runs);
        if (status != 0)
            failed = status;
        benchmark::DoNotOptimize(runs.data());
    }
    const TResectionStatistics s = ComputeResectionStatistics(runs, scene.image->Orientation.Exterior, true);
    state.counters["runs"] = static_cast<double>(runs.size());
    state.counters["points"] = static_cast<double>(state.range(1));
    state.counters["log"] = static_cast<double>(state.range(2));
    state.counters["sd_X0_mm"] = s.Sigma[0] * 1000.0;
    if (!benchstatus::Check(state, failed, "RunResectionSimulation"))
        return;
    // Every run made; the centre unbiased (its mean within a quarter of its scatter of the nominal)
    // and scattered within a factor 4 of the 2 mm that object noise of 0.5 mm on 20 points at 5 m gives.
    const double sd = s.Sigma[0] * 1000.0, bias = std::abs(s.Mean[0] - scene.image->Orientation.Exterior.X0) * 1000.0;
    benchstatus::Expect(state, int(runs.size()) == input.Count && sd >= 0.5 && sd <= 8.0 && bias <= 0.25 * sd,
                        std::to_string(runs.size()) + " runs, X0 " + std::to_string(bias) + " mm off the nominal, +- " +
                            std::to_string(sd) + " mm (expected 0.5 .. 8)");
}
BENCHMARK(BM_MonteCarloResection)
    ->Args({10'000, 20, 0})
    ->Args({10'000, 20, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchstatus::RunAll(argc, argv);
}
