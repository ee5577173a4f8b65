// The VRML file of one body with 1,000,000 object points (shape 0: a sphere node per point, shape 1:
// one point set) and a 1,000,000-point cloud, written to a file in a temporary folder: MB/s and the
// heap that writing takes above the data (it must not grow with the file).
#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include "BenchHeap.h"

#include "Bodies.h"
#include "PointCloud.h"
#include "Settings.h"
#include "VrmlExport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// One count serves both the object points and the cloud, and the written total is checked against
// it.
constexpr int vrmlBenchPoints = 1000000;

// The coordinates follow a fixed formula instead of random numbers. X rises by 0.001 per point, Y
// falls by 0.0007, and Z cycles through 997 steps. For example, i=1000 gives X=1001, Y=1999.3 and
// Z=15.0009, and its cloud point is (1001.5, 1999.05, 22.50135).
std::unique_ptr<TBodyStructure> vrmlBenchObjects()
{
    auto objects = std::make_unique<TBodyStructure>();
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    body->Points->Points.resize(vrmlBenchPoints);
    body->PointCloud = std::make_unique<TPointCloud>();
    body->PointCloud->CloudPoints.resize(vrmlBenchPoints);
    for (int i = 0; i < vrmlBenchPoints; ++i) {
        ObjectPointRecord& p = body->Points->Points[static_cast<size_t>(i)];
        p.PointNumber = i + 1;
        p.X = 1000.0 + 0.001 * i;
        p.Y = 2000.0 - 0.0007 * i;
        p.Z = 15.0 + 0.0003 * (i % 997);
        PointCloudPoint& c = body->PointCloud->CloudPoints[static_cast<size_t>(i)];
        c.X = p.X + 0.5;
        c.Y = p.Y - 0.25;
        c.Z = p.Z * 1.5;
    }
    body->Points->Count = vrmlBenchPoints;
    body->PointCloud->CloudCount = vrmlBenchPoints;
    objects->AddBody(body, QStringLiteral("Bench"), true);
    return objects;
}

void vrmlBenchWrite(benchmark::State& state)
{
    // Static, so the two-million-point structure is built once and shared by both point-shape
    // runs.
    static const std::unique_ptr<TBodyStructure> objects = vrmlBenchObjects();
    // The layout is reset and then limited to points and cloud, so that labels, rays, errors and
    // cameras add nothing to the file. Arg 0 or 1 picks the point shape.
    InitLayoutParameters(LayoutSettings);
    LayoutSettings.ShowCameras = 0;
    LayoutSettings.ShowPoints = 1;
    LayoutSettings.ShowPointClouds = 1;
    LayoutSettings.ShowErrors = 0;
    LayoutSettings.ShowImageRays = 0;
    LayoutSettings.ObjectPoint.ShowLabels = 0;
    LayoutSettings.PointShape = static_cast<int>(state.range(0));
    // The folder and its file are removed when dir leaves scope; each iteration overwrites the
    // same file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.wrl"));
    double bytes = 0.0, seconds = 0.0, heap = 0.0;
    for (auto _ : state) {
        // Peak heap is measured from this baseline, so it shows only what writing allocates, not
        // the data already held.
        const std::size_t base = benchheap::StartPeak();
        const auto start = std::chrono::steady_clock::now();
        TVrmlCounts counts;
        const int status = WriteVrmlFile(file, objects.get(), counts);
        // A separate clock times only the write, so the file-size query below stays out of the
        // MB/s figure.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        heap = std::max(heap, benchheap::PeakSince(base));
        if (status != 0 || counts.Points != vrmlBenchPoints)
            benchstatus::Fail(state, "writing failed");
        // Summed over the iterations; dividing by state.iterations() gives the size of one file.
        bytes += static_cast<double>(QFileInfo(file).size());
    }
    state.counters["MB/s"] = bytes / 1e6 / seconds;
    state.counters["file MB"] = bytes / 1e6 / static_cast<double>(state.iterations());
    state.counters["heap MB"] = heap / 1e6;
    std::printf("point shape %d: %.1f MB file, %.1f MB/s, %.2f MB heap while writing\n",
                static_cast<int>(state.range(0)), bytes / 1e6 / static_cast<double>(state.iterations()),
                bytes / 1e6 / seconds, heap / 1e6);
}

}  // namespace

// Three iterations per shape, since each writes a file for two million points.
BENCHMARK(vrmlBenchWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

TEVO_BENCH_MAIN()
