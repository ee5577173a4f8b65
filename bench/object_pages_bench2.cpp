// The object pages' tools on large data. Target: the transformation of an object with a
// 10,000,000-point cloud (rotation about a point, factor and offset) < 1 s, into the object itself
// and into a new object; thinning a 1,000,000-point cloud by factor 10 < 0.2 s for comparison.

#include "BenchStatus.h"
#include "Bodies.h"
#include "ObjectDataActions.h"
#include "ProgramState.h"
#include "TransformPoints.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

std::unique_ptr<TBodyRecord> pagesBenchCloudBody(int points)
{
    auto body = std::make_unique<TBodyRecord>();
    body->PointCloud = std::make_unique<TPointCloud>();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    PointCloudArray& cloud = body->PointCloud->CloudPoints;
    cloud.resize(static_cast<size_t>(points));
    for (PointCloudPoint& p : cloud) {
        p.X = coordinate(random);
        p.Y = coordinate(random);
        p.Z = coordinate(random);
    }
    body->PointCloud->CloudCount = points;
    return body;
}

PointTransform pagesBenchTransform()
{
    std::array<QString, TransformFieldCount> texts;
    for (QString& t : texts)
        t = QStringLiteral("0");
    texts[tfFactorX] = texts[tfFactorY] = texts[tfFactorZ] = QStringLiteral("2");
    texts[tfOffsetX] = QStringLiteral("100");
    texts[tfAngle1] = QStringLiteral("0.1");
    texts[tfAngle2] = QStringLiteral("0.2");
    texts[tfAngle3] = QStringLiteral("0.3");
    texts[tfCentreX] = QStringLiteral("1000");
    PointTransform t;
    ReadPointTransform(texts, 1, 0, 0, t);
    return t;
}

// As the dialog's OK does it: transform, then the target's extents.
void BM_TransformCloud10M(benchmark::State& state)
{
    const bool intoNewObject = state.range(0) != 0;
    auto source = pagesBenchCloudBody(10000000);
    const PointTransform t = pagesBenchTransform();
    TransformScope scope;
    scope.Points = false;
    scope.Cloud = true;
    for (auto _ : state) {
        std::unique_ptr<TBodyRecord> fresh;
        TBodyRecord* target = source.get();
        if (intoNewObject) {
            fresh = std::make_unique<TBodyRecord>();
            target = fresh.get();
        }
        const TransformCounts n = TransformObjectData(t, *source, *target, scope, nullptr, nullptr);
        UpdateBodyExtents(*target);
        benchmark::DoNotOptimize(n.CloudPoints);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(BM_TransformCloud10M)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"new_target"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReduceCloud1M(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto body = pagesBenchCloudBody(1000000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ReduceObjectCloud(*body, QStringLiteral("10")));
    }
}
// Each run needs a fresh cloud, made outside the timing: a fixed number of runs.
BENCHMARK(BM_ReduceCloud1M)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TEVO_BENCH_MAIN()
