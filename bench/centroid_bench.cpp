// The centroid operator on a 20-megapixel grey picture holding 1,000 bright discs (radius 3..8):
// one iteration measures all 1,000 targets through MeasureImagePoint from clicks up to a pixel off.
// Variants: the defaults (blob centroid, automatic threshold), the window centroid and the gradient
// centroid. Time is per 1,000 targets; the counter counts failures (statuses other than 0), and a
// run with any fails (exit code 1).
//
//   build/bench/centroid_bench

#include "BenchStatus.h"
#include "AlgorithmParameters.h"
#include "BenchTargets.h"
#include "MeasureOperators.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using benchtargets::TargetField;
using benchtargets::Field;

void MeasureAll(benchmark::State& state, int greyValues, int blob)
{
    const Field& f = TargetField();
    AlgorithmParameters settings;
    InitAlgorithmParameters(settings);
    settings.Algorithm = 2;
    settings.CoG_Greyvalues = std::uint8_t(greyValues);
    settings.CoG_Blob = std::uint8_t(blob);
    settings.CoG_WindowSize = 25;  // about three radii of the largest disc
    int failures = 0;
    for (auto _ : state) {
        failures = 0;
        for (ImagePointRecord p : f.clicks) {
            if (MeasureImagePoint(f.image.get(), settings, p) != 0)
                ++failures;
            benchmark::DoNotOptimize(p);
        }
    }
    state.counters["failures"] = failures;
    benchstatus::Expect(state, failures == 0,
                        std::to_string(failures) + " of " + std::to_string(f.clicks.size()) + " targets not measured");
}

void BM_CentroidDefaults(benchmark::State& state) { MeasureAll(state, 1, 1); }
void BM_CentroidWindow(benchmark::State& state) { MeasureAll(state, 1, 0); }
void BM_CentroidGradient(benchmark::State& state) { MeasureAll(state, 0, 1); }

}  // namespace

BENCHMARK(BM_CentroidDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentroidWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentroidGradient)->Unit(benchmark::kMillisecond);

TEVO_BENCH_MAIN()
