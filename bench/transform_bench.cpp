// Best-fit plane of 10,000 and 1,000,000 points with the outlier test, and the 3D similarity
// transformation of 100,000 point pairs by adjustment and by the closed form.
// Prints the time per computation and the process's peak resident memory after the runs; a run whose
// computation returns a non-zero status is reported as failed.

#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <cmath>
#include <random>

#include "BestFitPlane.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "PlaneViews.h"
#include "Random.h"
#include "Rotations.h"
#include "Settings.h"
#include "Transform3D.h"

namespace {

// Each benchmark resets the global settings, builds its points from a fixed-seed generator so
// every run gets the same data, and then calls the computation once per iteration. Any non-zero
// status seen in the loop is passed to benchstatus::Check afterwards, so one failing iteration
// marks the whole run as failed. Peak resident memory is read before and after the loop, and the
// difference is reported as the memory the computation added.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a high-water mark that never falls. A run that stays below the peak of an
    // earlier benchmark therefore reports a rise of 0.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

XYZcoordinates planePoints(int count)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-500, 500);
    std::normal_distribution<double> noise(0.0, 0.02);
    XYZcoordinates points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ObjectPointRecord& p = points[static_cast<std::size_t>(i)];
        p.PointNumber = i + 1;
        p.X = u(rng);
        p.Y = u(rng);
        // The points lie on the tilted plane z = 0.05x − 0.02y + 100 with noise of sigma 0.02. For
        // example, x = 100 and y = 50 give z = 104.
        p.Z = 0.05 * p.X - 0.02 * p.Y + 100 + noise(rng);
        // This marks points 8, 1008, 2008 and so on: 10 of 10,000 points, or 1,000 of 1,000,000.
        // Each is lifted by 5, about 250 noise sigmas.
        if (i % 1000 == 7)
            p.Z += 5.0;  // gross errors for the outlier test
    }
    return points;
}

void BM_BestFitPlaneOutlierTest(benchmark::State& state)
{
    ResetSettings();
    FunctionSettings.AdjustmentPar[BestFitPlaneAdjustment].OutlierDetection = 1;
    SeedProgramRandom(3);
    const XYZcoordinates points = planePoints(static_cast<int>(state.range(0)));
    const double before = peakMegabytes();
    int status = 0, failed = 0;
    for (auto _ : state) {
        ElementAdjustedPar element;
        double sigma0 = 0;
        BestFitPlane(points, 0, status, element, sigma0);
        // Only a non-zero status is stored, so a failure is not wiped out by later iterations that
        // succeed.
        if (status != 0)
            failed = status;
        benchmark::DoNotOptimize(element.PlaneD);
    }
    benchstatus::Check(state, failed, "BestFitPlane");
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["input_MB"] = static_cast<double>(points.size() * sizeof(ObjectPointRecord)) / 1048576.0;
    state.counters["peak_rise_MB"] = peakMegabytes() - before;
}
BENCHMARK(BM_BestFitPlaneOutlierTest)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void similarityPairs(int count, XYZcoordinates& source, XYZcoordinates& target)
{
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-1000, 1000);
    Matrix3x3 R;
    RotationMatrix(R, 0, 0.3, -1.1, 2.5);
    source.resize(static_cast<std::size_t>(count));
    target.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ObjectPointRecord& p = source[static_cast<std::size_t>(i)];
        p.PointNumber = i + 1;
        p.X = u(rng), p.Y = u(rng), p.Z = u(rng);
        ObjectPointRecord& q = target[static_cast<std::size_t>(i)];
        q = p;
        // Each target is the source rotated by R (indexed from 1), scaled by 1.7 and shifted by
        // (10, 20, 30), with no noise. Both solvers should find exactly this transformation.
        q.X = 10 + 1.7 * (R(1, 1) * p.X + R(1, 2) * p.Y + R(1, 3) * p.Z);
        q.Y = 20 + 1.7 * (R(2, 1) * p.X + R(2, 2) * p.Y + R(2, 3) * p.Z);
        q.Z = 30 + 1.7 * (R(3, 1) * p.X + R(3, 2) * p.Y + R(3, 3) * p.Z);
    }
}

void BM_SimilarityAdjustment(benchmark::State& state)
{
    ResetSettings();
    ResetSimilarityModule();
    XYZcoordinates source, target;
    similarityPairs(static_cast<int>(state.range(0)), source, target);
    const double before = peakMegabytes();
    int status = 0, failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The copies are made while timing is paused, so only the adjustment itself is measured,
        // and every iteration starts from unreduced points.
        XYZcoordinates s = source, t = target;  // the adjustment reduces them in place
        state.ResumeTiming();
        ExteriorOrientation result;
        double sigma0 = 0;
        SimilarityTransformation3D(s, t, result, true, static_cast<int>(s.size()), status, QString(), 0, 0, sigma0);
        if (status != 0)
            failed = status;
        benchmark::DoNotOptimize(result.MeanScale);
    }
    benchstatus::Check(state, failed, "SimilarityTransformation3D");
    state.counters["pairs"] = static_cast<double>(source.size());
    state.counters["peak_rise_MB"] = peakMegabytes() - before;
}
BENCHMARK(BM_SimilarityAdjustment)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_SimilarityEigenvector(benchmark::State& state)
{
    ResetSettings();
    XYZcoordinates source, target;
    similarityPairs(static_cast<int>(state.range(0)), source, target);
    int status = 0, failed = 0;
    for (auto _ : state) {
        ExteriorOrientation result;
        double sigma0 = 0;
        // This closed-form solver gets the same source and target vectors on every iteration, with
        // no fresh copies.
        SimilarityTransformation3DEigen(source, target, result, static_cast<int>(source.size()), status, QString(), 0,
                                        0, sigma0);
        if (status != 0)
            failed = status;
        benchmark::DoNotOptimize(result.MeanScale);
    }
    benchstatus::Check(state, failed, "SimilarityTransformation3DEigen");
    state.counters["pairs"] = static_cast<double>(source.size());
}
BENCHMARK(BM_SimilarityEigenvector)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the settings' defaults look up the program folder
    return benchstatus::RunAll(argc, argv);
}
