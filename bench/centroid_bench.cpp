// The centroid operator on a 20-megapixel grey picture holding 1,000 bright discs (radius 3..8):
// one iteration measures all 1,000 targets through MeasureImagePoint from clicks up to a pixel off.
// Variants: the defaults (blob centroid, automatic threshold), the window centroid and the gradient
// centroid. Time is per 1,000 targets; the counter counts failures (statuses other than 0).
//
//   build/bench/centroid_bench

#include "AlgorithmParameters.h"
#include "Histograms.h"
#include "MeasureOperators.h"
#include "PixelAccess.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 5472;  // 20.0 megapixels
constexpr int kHeight = 3648;
constexpr int kTargets = 1000;

struct Field {
    std::unique_ptr<TmcmImage> image;
    std::vector<ImagePointRecord> clicks;
};

const Field& TargetField()
{
    static const Field field = [] {
        Field f;
        f.image = CreateImage(IF_GREY8, kWidth, kHeight, GreyColor(30));
        std::mt19937 random(17);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // A 40 x 25 grid of cells, one disc per cell.
        const int cellW = kWidth / 40, cellH = kHeight / 25;
        for (int k = 0; k < kTargets; ++k) {
            const double cx = (k % 40 + 0.5) * cellW + unit(random), cy = (k / 40 + 0.5) * cellH + unit(random);
            const double r = 3 + 5 * unit(random);
            int c0 = 0, c1 = 0;
            DrawTargetPattern(f.image.get(), tpEllipse, cx, cy, r, r, 0.0, GreyColor(30), GreyColor(30),
                              GreyColor(230), c0, c1);
            ImagePointRecord click;
            click.X = cx - 0.5 + 2 * unit(random) - 1;
            click.Y = cy - 0.5 + 2 * unit(random) - 1;
            f.clicks.push_back(click);
        }
        return f;
    }();
    return field;
}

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
}

void BM_CentroidDefaults(benchmark::State& state) { MeasureAll(state, 1, 1); }
void BM_CentroidWindow(benchmark::State& state) { MeasureAll(state, 1, 0); }
void BM_CentroidGradient(benchmark::State& state) { MeasureAll(state, 0, 1); }

}  // namespace

BENCHMARK(BM_CentroidDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentroidWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentroidGradient)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
