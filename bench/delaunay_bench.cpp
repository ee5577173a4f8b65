// Delaunay triangulation of uniform random points and of a regular grid, 100,000 and 1,000,000
// points, side by side with CGAL's Delaunay_triangulation_2 when it is available, each case run
// for both right after each other. Prints time, peak heap memory of one run and the ratios to
// CGAL. Every run (repetitions too) checks its triangle count against the expected one, computed
// untimed: 2 (s - 1)^2 for the s x s grid, and for the random points 2n - 2 - h (h points on the
// convex hull, none collinear), which CGAL's count must equal as well. A failed triangulation or a
// count off by any triangle fails the run and makes the program exit with 1.
//
// Run: build/bench/delaunay_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchHeap.h"
#include "BenchStatus.h"
#include "Delaunay.h"

#ifdef TEVO_BENCH_WITH_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

struct P {
    double x, y;
};

std::vector<P> uniformPoints(int n)
{
    std::mt19937 rng(20240601u);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<P> pts(n);
    for (P& p : pts)
        p = {u(rng), u(rng)};
    return pts;
}

// Square grid of spacing 1, added row by row: cocircular points everywhere.
std::vector<P> gridPoints(int n)
{
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
    std::vector<P> pts;
    pts.reserve(static_cast<std::size_t>(side) * side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            pts.push_back({static_cast<double>(c), static_cast<double>(r)});
    return pts;
}

const std::vector<P>& points(const std::string& kind, int n)
{
    static std::map<std::pair<std::string, int>, std::vector<P>> cache;
    auto& v = cache[{kind, n}];
    if (v.empty())
        v = kind == "uniform" ? uniformPoints(n) : gridPoints(n);
    return v;
}

// 2n - 2 - h: every triangulation of n points in general position, h of them on the hull.
long eulerTriangles(const std::vector<P>& pts)
{
    std::vector<P> sorted = pts;
    std::sort(sorted.begin(), sorted.end(), [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<P> hull(2 * sorted.size());
    std::size_t k = 0;
    for (const P& p : sorted) {  // lower hull
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (std::size_t i = sorted.size() - 1, t = k + 1; i-- > 0;) {  // upper hull
        while (k >= t && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0)
            --k;
        hull[k++] = sorted[i];
    }
    const long h = static_cast<long>(k) - 1;
    return 2 * static_cast<long>(pts.size()) - 2 - h;
}

long expectedTriangles(const std::string& kind, const std::vector<P>& pts)
{
    static std::map<std::pair<std::string, std::size_t>, long> cache;
    long& v = cache[{kind, pts.size()}];
    if (v == 0) {
        const long side = std::lround(std::sqrt(static_cast<double>(pts.size())));
        v = kind == "grid" ? 2 * (side - 1) * (side - 1) : eulerTriangles(pts);
    }
    return v;
}

bool checkTriangles(benchmark::State& state, const std::string& kind, const std::vector<P>& pts, long triangles)
{
    const long expected = expectedTriangles(kind, pts);
    return benchstatus::Expect(state, triangles == expected,
                               std::to_string(triangles) + " triangles, expected " + std::to_string(expected));
}

void runTevo(benchmark::State& state, const std::string& kind, const std::vector<P>& pts)
{
    double peak = 0;
    int triangles = 0;
    for (auto _ : state) {
        const std::size_t base = benchheap::StartPeak();
        {
            TDelaunay d;
            for (std::size_t i = 0; i < pts.size(); ++i)
                d.AddPoint(static_cast<int>(i) + 1, pts[i].x, pts[i].y);
            const int status = d.Mesh();
            if (!benchstatus::Check(state, status, "Mesh"))
                break;
            triangles = d.TriangleCount;
            benchmark::DoNotOptimize(d.DelaunayTriangles.data());
        }
        peak = benchheap::PeakSince(base);
    }
    if (!state.error_occurred())
        checkTriangles(state, kind, pts, triangles);
    state.counters["points"] = static_cast<double>(pts.size());
    state.counters["triangles"] = triangles;
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}

#ifdef TEVO_BENCH_WITH_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cgal = CGAL::Delaunay_triangulation_2<Kernel>;

void runCgal(benchmark::State& state, const std::string& kind, const std::vector<P>& pts)
{
    std::vector<Kernel::Point_2> cp;
    cp.reserve(pts.size());
    for (const P& p : pts)
        cp.emplace_back(p.x, p.y);
    double peak = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        const std::size_t base = benchheap::StartPeak();
        {
            Cgal dt;
            dt.insert(cp.begin(), cp.end());
            triangles = dt.number_of_faces();
        }
        peak = benchheap::PeakSince(base);
    }
    checkTriangles(state, kind, pts, static_cast<long>(triangles));
    state.counters["points"] = static_cast<double>(pts.size());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}
#endif

struct Result {
    double ms = 0;
    double peakMB = 0;
    double triangles = 0;
};
std::map<std::string, Result> results;

// Prints as usual and keeps the figures for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find("/iterations:"));
            if (r.error_occurred)
                continue;
            Result& x = results[name];
            x.ms = r.GetAdjustedRealTime();
            x.peakMB = r.counters.count("peak_MB") ? double(r.counters.at("peak_MB")) : 0.0;
            x.triangles = r.counters.count("triangles") ? double(r.counters.at("triangles")) : 0.0;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const char* kinds[] = {"uniform", "grid"};
    const int sizes[] = {100000, 1000000};
    for (const char* kind : kinds)
        for (const int n : sizes) {
            const std::string tag = std::string(kind) + "/" + std::to_string(n);
            // A fixed number of runs each, so that both sides see the same share of first runs
            // on a fresh heap.
            const int runs = n >= 1000000 ? 3 : 10;
            benchmark::RegisterBenchmark(("Tevo/" + tag).c_str(),
                                         [kind, n](benchmark::State& s) { runTevo(s, kind, points(kind, n)); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(runs);
#ifdef TEVO_BENCH_WITH_CGAL
            benchmark::RegisterBenchmark(("CGAL/" + tag).c_str(),
                                         [kind, n](benchmark::State& s) { runCgal(s, kind, points(kind, n)); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(runs);
#endif
        }
    // One untimed run of each side first: the process heap grows and the allocator's thresholds
    // for large blocks settle, which otherwise weighs on whichever case happens to run first.
    {
        const std::vector<P>& warm = points("uniform", 1000000);
        TDelaunay d;
        for (std::size_t i = 0; i < warm.size(); ++i)
            d.AddPoint(static_cast<int>(i) + 1, warm[i].x, warm[i].y);
        d.Mesh();
#ifdef TEVO_BENCH_WITH_CGAL
        std::vector<Kernel::Point_2> cp;
        for (const P& p : warm)
            cp.emplace_back(p.x, p.y);
        Cgal dt;
        dt.insert(cp.begin(), cp.end());
#endif
    }
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-16s %10s %10s %12s %10s %10s %12s %8s %8s\n", "data", "Tevo ms", "Tevo MB",
                "Tevo tris", "CGAL ms", "CGAL MB", "CGAL tris", "time x", "mem x");
    for (const char* kind : kinds)
        for (const int n : sizes) {
            const std::string tag = std::string(kind) + "/" + std::to_string(n);
            const auto t = results.find("Tevo/" + tag);
            if (t == results.end())
                continue;
            const auto c = results.find("CGAL/" + tag);
            if (c == results.end()) {
                std::printf("%-16s %10.1f %10.1f %12.0f %10s %10s %12s %8s\n", tag.c_str(), t->second.ms,
                            t->second.peakMB, t->second.triangles, "-", "-", "-", "-");
                continue;
            }
            std::printf("%-16s %10.1f %10.1f %12.0f %10.1f %10.1f %12.0f %8.2f %8.2f\n", tag.c_str(),
                        t->second.ms, t->second.peakMB, t->second.triangles, c->second.ms,
                        c->second.peakMB, c->second.triangles, t->second.ms / c->second.ms,
                        t->second.peakMB / c->second.peakMB);
        }
    return benchstatus::Verdict();
}
