// A gridded point cloud of 10 million points (4000 columns x 2500 rows, column by column as a
// terrain model is stored): bytes per point held in memory (points and raster lookup), the time to
// build the raster lookup, and the time of 1 million height look-ups at random positions. One thread.
// The figures are printed twice: for the grid in its plain order, and with every 1000th point
// swapped with its neighbour, so that the lookup needs its table of grid positions.
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "PointCloud.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Columns = 4000;
constexpr int Rows = 2500;
constexpr int LookupCount = 1000000;
constexpr double Spacing = 0.5;

double height(double x, double y)
{
    // A bilinear surface in x and y, so interpolating between the four grid points around a
    // position reproduces it up to rounding. printFigures uses this as its error check.
    return 100.0 + 0.01 * x - 0.02 * y + 0.0001 * x * y;
}

// Resident memory of the process in bytes.
long residentBytes()
{
    // Linux only. The second number in statm is the count of resident pages, multiplied here by a
    // fixed 4096-byte page. If the file cannot be read, both numbers stay 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096L;
}

std::unique_ptr<TPointCloud> makeCloud(bool disordered = false)
{
    auto cloud = std::make_unique<TPointCloud>();
    cloud->PointCloudWidth = Columns;
    cloud->PointCloudHeight = Rows;
    cloud->PointCloudRasterX = Spacing;
    cloud->PointCloudRasterY = Spacing;
    // The exact reserve also makes capacity equal the point count, which printFigures uses to work
    // out the bytes held.
    cloud->CloudPoints.reserve(static_cast<size_t>(Columns) * Rows);  // a reader knows its line count
    // Columns outside, rows inside: point (c, r) sits at index c * 2500 + r. For example, index
    // 2500 is column 1, row 0, at X 1000.5, Y 2000.
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r) {
            PointCloudPoint p;
            p.X = 1000.0 + c * Spacing;
            p.Y = 2000.0 + r * Spacing;
            p.Z = height(p.X, p.Y);
            p.Color = static_cast<TColor>((c * 7 + r) & 0xFFFFFF);
            cloud->CloudPoints.push_back(p);
        }
    // Swaps indices 0 and 1, 1000 and 1001, and so on: 10,000 pairs. A multiple of 1000 never
    // falls on row 2499, so each pair is two neighbours in one column.
    if (disordered)
        for (size_t i = 0; i + 1 < cloud->CloudPoints.size(); i += 1000)
            std::swap(cloud->CloudPoints[i], cloud->CloudPoints[i + 1]);
    // CloudCount is kept apart from the vector and must match its size.
    cloud->CloudCount = static_cast<int>(cloud->CloudPoints.size());
    return cloud;
}

std::vector<ObjectPointRecord> positions()
{
    std::mt19937 random(5);
    // The ranges end at the last grid line, 2999.5 and 3249.5, so every position lies inside the
    // grid. Only X and Y are set.
    std::uniform_real_distribution<double> x(1000.0, 1000.0 + (Columns - 1) * Spacing);
    std::uniform_real_distribution<double> y(2000.0, 2000.0 + (Rows - 1) * Spacing);
    std::vector<ObjectPointRecord> wanted(LookupCount);
    for (ObjectPointRecord& p : wanted) {
        p.X = x(random);
        p.Y = y(random);
    }
    return wanted;
}

TPointCloud& sharedCloud()
{
    // Built once in plain order and shared by the three timed benchmarks; printFigures builds
    // clouds of its own.
    static std::unique_ptr<TPointCloud> cloud = makeCloud();
    return *cloud;
}

void BM_BuildRasterIndex(benchmark::State& state)
{
    TPointCloud& cloud = sharedCloud();
    for (auto _ : state) {
        // The index is marked stale before each build, so every iteration builds it over the same
        // cloud.
        cloud.InvalidateRasterIndex();
        benchmark::DoNotOptimize(BuildRasterIndex(cloud));
    }
    state.counters["points"] = static_cast<double>(cloud.CloudCount);
}
BENCHMARK(BM_BuildRasterIndex)->Unit(benchmark::kMillisecond);

void BM_InterpolateRasterZ1M(benchmark::State& state)
{
    TPointCloud& cloud = sharedCloud();
    // Built before the loop, so only the look-ups are timed.
    BuildRasterIndex(cloud);
    const std::vector<ObjectPointRecord> wanted = positions();
    for (auto _ : state) {
        double sum = 0.0;
        // One status is overwritten by every look-up and never checked here; printFigures counts
        // the failures instead.
        int status = 0;
        for (const ObjectPointRecord& p : wanted)
            sum += InterpolateRasterZ(cloud, p, status);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lookups"] = LookupCount;
}
BENCHMARK(BM_InterpolateRasterZ1M)->Unit(benchmark::kMillisecond);

void BM_GetRasterPoint1M(benchmark::State& state)
{
    TPointCloud& cloud = sharedCloud();
    std::mt19937 random(9);
    std::uniform_int_distribution<int> column(0, Columns - 1);
    std::uniform_int_distribution<int> row(0, Rows - 1);
    std::vector<std::pair<int, int>> cells(LookupCount);
    for (auto& cell : cells)
        cell = {column(random), row(random)};
    for (auto _ : state) {
        double sum = 0.0;
        ObjectPointRecord p;
        for (const auto& [c, r] : cells) {
            GetRasterPoint(cloud, c, r, p);
            sum += p.Z;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GetRasterPoint1M)->Unit(benchmark::kMillisecond);

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The figures asked for, measured once: memory per point, build time, 1 million look-ups, and a
// check that the look-ups reproduce the (bilinear) surface.
void printFigures(const char* title, bool disordered)
{
    // Resident memory is read before the cloud, after the points and after the index. The
    // differences split the growth between points and lookup.
    const long before = residentBytes();
    std::unique_ptr<TPointCloud> cloud = makeCloud(disordered);
    const long afterPoints = residentBytes();

    auto start = std::chrono::steady_clock::now();
    BuildRasterIndex(*cloud);
    const double buildMs = msSince(start);
    const long afterIndex = residentBytes();

    const std::vector<ObjectPointRecord> wanted = positions();
    start = std::chrono::steady_clock::now();
    double worst = 0.0;
    int failed = 0;
    for (const ObjectPointRecord& p : wanted) {
        int status = 0;
        const double z = InterpolateRasterZ(*cloud, p, status);
        // A non-zero status counts the position as outside. The error is measured against the
        // exact surface.
        failed += status != 0;
        worst = std::max(worst, std::abs(z - height(p.X, p.Y)));
    }
    const double lookupMs = msSince(start);

    const double n = cloud->CloudCount;
    // Counted from capacity, not size, so the figure is what the vectors hold. The table counts 0
    // bytes when Cells holds nothing.
    const double points = static_cast<double>(cloud->CloudPoints.capacity() * sizeof(PointCloudPoint));
    const double table = static_cast<double>(cloud->Raster.Cells.capacity() * sizeof(int32_t));
    std::printf("%s: %.0f points (%d x %d grid), one thread\n", title, n, Columns, Rows);
    std::printf("  bytes per point held: %.2f = %.2f points (%zu-byte records) + %.2f raster lookup\n",
                (points + table) / n, points / n, sizeof(PointCloudPoint), table / n);
    std::printf("  resident memory per point: %.2f points + %.2f lookup = %.2f\n",
                static_cast<double>(afterPoints - before) / n, static_cast<double>(afterIndex - afterPoints) / n,
                static_cast<double>(afterIndex - before) / n);
    std::printf("  raster lookup built in %.1f ms\n", buildMs);
    std::printf("  %d height look-ups at random positions: %.1f ms (%d outside, largest error %.2e)\n", LookupCount,
                lookupMs, failed, worst);
}

}  // namespace

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, [] {
        printFigures("grid in raster order", false);
        printFigures("grid with swapped points", true);
    });
}
