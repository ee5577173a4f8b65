// Look-ups by point number in a large image point list: 100,000 points (numbers in shuffled order,
// some duplicated), 100,000 look-ups. Prints the time for all look-ups and for the first look-up,
// which builds the index.
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "ImagePoints.h"
#include "ObjectPoints.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

constexpr int PointCount = 100000;
constexpr int LookupCount = 100000;

std::vector<int> shuffledNumbers()
{
    std::vector<int> numbers(PointCount);
    std::iota(numbers.begin(), numbers.end(), 1);
    std::mt19937 random(7);
    std::shuffle(numbers.begin(), numbers.end(), random);
    for (int i = 0; i < PointCount; i += 100)
        numbers[static_cast<size_t>(i)] = numbers[static_cast<size_t>(i + 1)];  // a few duplicates
    return numbers;
}

std::vector<int> probes()
{
    std::vector<int> wanted(LookupCount);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> number(1, PointCount + PointCount / 10);  // about 10 % misses
    for (int& n : wanted)
        n = number(random);
    return wanted;
}

TCoordinateListXY imageList()
{
    TCoordinateListXY list;
    ImagePointRecord p;
    for (int n : shuffledNumbers()) {
        SetImagePoint(n, 0, p, n * 0.5, n * 0.25);
        AddPointXY(list, p);
    }
    return list;
}

void BM_ImagePointLookups(benchmark::State& state)
{
    const TCoordinateListXY list = imageList();
    const std::vector<int> wanted = probes();
    ImagePointRecord found;
    for (auto _ : state) {
        long hits = 0;
        for (int n : wanted)
            hits += FindPointXY(list, n, found) >= 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["lookups"] = LookupCount;
}
BENCHMARK(BM_ImagePointLookups)->Unit(benchmark::kMillisecond);

// After a computation rewrote the vector directly: the first look-up rebuilds the index.
void BM_ImagePointLookupsAfterRebuild(benchmark::State& state)
{
    TCoordinateListXY list = imageList();
    const std::vector<int> wanted = probes();
    ImagePointRecord found;
    for (auto _ : state) {
        list.InvalidatePointIndex();
        long hits = 0;
        for (int n : wanted)
            hits += FindPointXY(list, n, found) >= 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ImagePointLookupsAfterRebuild)->Unit(benchmark::kMillisecond);

// Deleting 1,000 points by number from the 100,000, as an outlier removal does.
void BM_ImagePointDeletes(benchmark::State& state)
{
    const TCoordinateListXY full = imageList();
    std::vector<int> doomed = probes();
    doomed.resize(1000);
    for (auto _ : state) {
        state.PauseTiming();
        TCoordinateListXY list = full;
        IndexOfPointXY(list, 1);
        state.ResumeTiming();
        for (int n : doomed)
            DeletePointXY(list, n);
        benchmark::DoNotOptimize(list.Count);
    }
}
BENCHMARK(BM_ImagePointDeletes)->Unit(benchmark::kMillisecond);

void BM_ObjectPointLookups(benchmark::State& state)
{
    TCoordinateListXYZ list;
    ObjectPointRecord p;
    for (int n : shuffledNumbers()) {
        SetObjectPoint(n, p, n, n, n);
        AddPointXYZStamped(list, p, 1.0);
    }
    const std::vector<int> wanted = probes();
    for (auto _ : state) {
        long hits = 0;
        for (int n : wanted)
            hits += ObjectPointExists(list, n);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ObjectPointLookups)->Unit(benchmark::kMillisecond);

// The figure asked for, measured once outside the benchmark loop: list built, then 100,000
// look-ups including the first one that builds the index.
void printFigure()
{
    const TCoordinateListXY list = imageList();
    const std::vector<int> wanted = probes();
    ImagePointRecord found;
    const auto start = std::chrono::steady_clock::now();
    long hits = 0;
    for (int n : wanted)
        hits += FindPointXY(list, n, found) >= 0;
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    std::printf("%d points, %d look-ups by number (%ld hits), index build included: %.2f ms\n", PointCount,
                LookupCount, hits, ms);
}

}  // namespace

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, printFigure);
}
