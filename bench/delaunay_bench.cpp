// Delaunay triangulation of uniform random points and of a regular grid, 100,000 and 1,000,000
// points, side by side with CGAL's Delaunay_triangulation_2 when it is available. Prints time, peak
// heap memory of one run and the ratios to CGAL; with --benchmark_repetitions the closing table holds
// the medians of the repetitions (never the variation rows).
//
// Every run (repetitions too) checks the triangulation it timed, untimed: the count 2 (s - 1)^2 for
// the s x s grid and 2n - 2 - h for the random points (h on the convex hull); every triangle turning
// the same way with positive area, no edge used twice in one direction, the areas adding up to the
// hull's; and every interior edge locally Delaunay (the point across it not strictly inside the
// circumcircle, by the exact in-circle sign), which with the rest holds only for a Delaunay
// triangulation and takes time linear in the triangles. The random points, in general position, have
// one Delaunay triangulation: there Tevo's triangles must be CGAL's (computed once, untimed). A failed
// check fails the run and makes the program exit with 1.
//
// Run: build/bench/delaunay_bench [--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchHeap.h"
#include "BenchMedians.h"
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

// A triangle as the indices of its points, turning as the triangulation gave it.
using Tri = std::array<std::int32_t, 3>;

// The same triangle whichever vertex comes first, for comparing triangulations.
Tri canonical(Tri t)
{
    std::sort(t.begin(), t.end());
    return t;
}

// Twice the signed area of the triangle.
double twiceArea(const std::vector<P>& pts, const Tri& t)
{
    const P &a = pts[size_t(t[0])], &b = pts[size_t(t[1])], &c = pts[size_t(t[2])];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Twice the area of the convex hull (the hull of eulerTriangles, in counter-clockwise order).
double twiceHullArea(const std::vector<P>& pts)
{
    std::vector<P> sorted = pts;
    std::sort(sorted.begin(), sorted.end(), [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<P> hull(2 * sorted.size());
    std::size_t k = 0;
    for (const P& p : sorted) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (std::size_t i = sorted.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0)
            --k;
        hull[k++] = sorted[i];
    }
    double area = 0;
    for (std::size_t i = 0; i + 1 < k; ++i)
        area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    return area;
}

// What a triangulation of the points must be, for Tevo's and CGAL's alike; "" when it checks out.
std::string validate(const std::string& kind, const std::vector<P>& pts, const std::vector<Tri>& tris)
{
    const long expected = expectedTriangles(kind, pts);
    if (long(tris.size()) != expected)
        return std::to_string(tris.size()) + " triangles, expected " + std::to_string(expected);
    const auto name = [&](size_t k) {
        const Tri& t = tris[k];
        return "triangle " + std::to_string(k) + " (" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," +
               std::to_string(t[2]) + ")";
    };
    for (size_t k = 0; k < tris.size(); ++k)
        for (const std::int32_t v : tris[k])
            if (v < 0 || size_t(v) >= pts.size())
                return name(k) + " names a point that does not exist";
    // One turning sense, no degenerate triangle, the hull's area covered once.
    const double sense = twiceArea(pts, tris[0]) > 0 ? 1.0 : -1.0;
    double area = 0;
    for (size_t k = 0; k < tris.size(); ++k) {
        const double a = sense * twiceArea(pts, tris[k]);
        if (!(a > 0))
            return name(k) + " turns the other way or has no area";
        area += a;
    }
    const double hull = twiceHullArea(pts);
    if (std::abs(area - hull) > 1e-9 * hull)
        return "the triangles cover " + std::to_string(area / 2) + " instead of the hull's " + std::to_string(hull / 2);
    // The directed edges (3 k + e: edge e of triangle k runs from vertex e to vertex e + 1) by the
    // point they start at, so that the edge back is found among a few: linear in the triangles.
    std::vector<std::int32_t> first(pts.size() + 1, 0);
    for (const Tri& t : tris)
        for (const std::int32_t v : t)
            ++first[size_t(v) + 1];
    for (size_t v = 1; v < first.size(); ++v)
        first[v] += first[v - 1];
    std::vector<std::int32_t> from(3 * tris.size());
    {
        std::vector<std::int32_t> fill(first.begin(), first.end() - 1);
        for (size_t k = 0; k < tris.size(); ++k)
            for (size_t e = 0; e < 3; ++e)
                from[size_t(fill[size_t(tris[k][e])]++)] = std::int32_t(3 * k + e);
    }
    const auto endOf = [&](std::int32_t edge) { return tris[size_t(edge / 3)][size_t((edge % 3 + 1) % 3)]; };
    // No directed edge twice (triangles would overlap), and every interior edge locally Delaunay: the
    // vertex across it lies not strictly inside the circumcircle, by the exact in-circle sign (on the
    // grid four points share a circle everywhere, and either diagonal is then Delaunay). With the
    // checks above (one turning sense, the hull covered once) this holds for every edge only when the
    // whole triangulation is Delaunay.
    for (size_t k = 0; k < tris.size(); ++k)
        for (size_t e = 0; e < 3; ++e) {
            const std::int32_t a = tris[k][e], b = tris[k][(e + 1) % 3];
            std::int32_t across = -1;
            for (std::int32_t i = first[size_t(a)]; i < first[size_t(a) + 1]; ++i)
                if (from[size_t(i)] != std::int32_t(3 * k + e) && endOf(from[size_t(i)]) == b)
                    return "edge " + std::to_string(a) + "-" + std::to_string(b) + " is used twice in the same "
                                                                                     "direction (triangles overlap)";
            for (std::int32_t i = first[size_t(b)]; i < first[size_t(b) + 1]; ++i)
                if (endOf(from[size_t(i)]) == a)
                    across = from[size_t(i)];
            if (across < 0 || size_t(across / 3) < k)
                continue;  // a hull edge, or the pair was seen from the other side
            Tri t = tris[k];
            if (sense < 0)
                std::swap(t[1], t[2]);  // counter-clockwise for the in-circle sign
            const P& q = pts[size_t(tris[size_t(across / 3)][size_t((across % 3 + 2) % 3)])];
            const P &p0 = pts[size_t(t[0])], &p1 = pts[size_t(t[1])], &p2 = pts[size_t(t[2])];
            if (DelaunayInCircle(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, q.x, q.y) > 0)
                return "edge " + std::to_string(a) + "-" + std::to_string(b) + " is not Delaunay: the point across it " +
                       "lies inside the circumcircle of " + name(k);
        }
    return {};
}

// Sorted canonical triangles, for comparing two triangulations of the same points.
std::vector<Tri> canonicalSet(const std::vector<Tri>& tris)
{
    std::vector<Tri> set;
    set.reserve(tris.size());
    for (const Tri& t : tris)
        set.push_back(canonical(t));
    std::sort(set.begin(), set.end());
    return set;
}

#ifdef TEVO_BENCH_WITH_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cgal = CGAL::Delaunay_triangulation_2<Kernel>;

// The finite faces of a CGAL triangulation as indices of the points (found by their coordinates).
std::vector<Tri> cgalTriangles(const Cgal& dt, const std::vector<P>& pts)
{
    std::unordered_map<double, std::vector<std::int32_t>> byX;
    for (size_t i = 0; i < pts.size(); ++i)
        byX[pts[i].x].push_back(std::int32_t(i));
    const auto indexOf = [&](const Kernel::Point_2& q) {
        for (const std::int32_t i : byX[q.x()])
            if (pts[size_t(i)].y == q.y())
                return i;
        return std::int32_t(-1);
    };
    std::vector<Tri> tris;
    tris.reserve(dt.number_of_faces());
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f)
        tris.push_back({indexOf(f->vertex(0)->point()), indexOf(f->vertex(1)->point()),
                        indexOf(f->vertex(2)->point())});
    return tris;
}

// CGAL's triangles of the random points, made once and untimed: the one Delaunay triangulation of
// points in general position, which Tevo's must equal.
const std::vector<Tri>& cgalReference(const std::string& kind, const std::vector<P>& pts)
{
    static std::map<std::pair<std::string, std::size_t>, std::vector<Tri>> cache;
    std::vector<Tri>& set = cache[{kind, pts.size()}];
    if (set.empty()) {
        std::vector<Kernel::Point_2> cp;
        cp.reserve(pts.size());
        for (const P& p : pts)
            cp.emplace_back(p.x, p.y);
        Cgal dt;
        dt.insert(cp.begin(), cp.end());
        set = canonicalSet(cgalTriangles(dt, pts));
    }
    return set;
}
#endif

void runTevo(benchmark::State& state, const std::string& kind, const std::vector<P>& pts)
{
    double peak = 0;
    int triangles = 0;
    // Room for the last run's triangles, taken before the heap is measured.
    std::vector<Tri> tris;
    tris.reserve(size_t(expectedTriangles(kind, pts)) + 16);
    const benchmark::IterationCount runs = state.max_iterations;
    benchmark::IterationCount done = 0;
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
            if (++done == runs) {
                // The last run's triangles, copied out untimed into the room made before.
                state.PauseTiming();
                tris.clear();
                for (int t = 1; t <= d.TriangleCount && tris.size() < tris.capacity(); ++t) {
                    int a = 0, b = 0, c = 0;
                    d.GetTriangle(t, a, b, c);
                    tris.push_back({a - 1, b - 1, c - 1});
                }
                state.ResumeTiming();
            }
        }
        peak = benchheap::PeakSince(base);
    }
    state.counters["points"] = static_cast<double>(pts.size());
    state.counters["triangles"] = triangles;
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    if (state.error_occurred())
        return;
    if (!benchstatus::Expect(state, long(tris.size()) == triangles,
                             std::to_string(triangles) + " triangles but " + std::to_string(tris.size()) + " read"))
        return;
    const std::string wrong = validate(kind, pts, tris);
    if (!benchstatus::Expect(state, wrong.empty(), "Tevo: " + wrong))
        return;
#ifdef TEVO_BENCH_WITH_CGAL
    if (kind == "uniform")
        benchstatus::Expect(state, canonicalSet(tris) == cgalReference(kind, pts),
                            "Tevo's triangles differ from CGAL's (one Delaunay triangulation exists)");
#endif
}

#ifdef TEVO_BENCH_WITH_CGAL
void runCgal(benchmark::State& state, const std::string& kind, const std::vector<P>& pts)
{
    std::vector<Kernel::Point_2> cp;
    cp.reserve(pts.size());
    for (const P& p : pts)
        cp.emplace_back(p.x, p.y);
    double peak = 0;
    std::size_t triangles = 0;
    std::vector<Tri> tris;
    const benchmark::IterationCount runs = state.max_iterations;
    benchmark::IterationCount done = 0;
    for (auto _ : state) {
        const std::size_t base = benchheap::StartPeak();
        {
            Cgal dt;
            dt.insert(cp.begin(), cp.end());
            triangles = dt.number_of_faces();
            peak = benchheap::PeakSince(base);
            if (++done == runs) {
                state.PauseTiming();
                tris = cgalTriangles(dt, pts);
                state.ResumeTiming();
            }
        }
    }
    state.counters["points"] = static_cast<double>(pts.size());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    const std::string wrong = validate(kind, pts, tris);
    benchstatus::Expect(state, wrong.empty(), "CGAL: " + wrong);
}
#endif

int runsOf(int n)
{
    return n >= 1000000 ? 3 : 10;
}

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
            const int runs = runsOf(n);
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
    benchmedians::MedianReporter reporter;
    if (!benchstatus::RunBenchmarks(argc, argv, &reporter))
        return 1;
    benchmark::Shutdown();
    // The median (or single) run of each side; a failed side shows no figures.
    const auto figures = [&](const std::string& name, int runs) {
        return reporter.Find(name + "/iterations:" + std::to_string(runs));
    };
    const auto counter = [](const benchmedians::Figures* f, const char* key) {
        const auto it = f->counters.find(key);
        return it == f->counters.end() ? 0.0 : it->second;
    };

    std::printf("\n%-16s %10s %10s %12s %10s %10s %12s %8s %8s\n", "data", "Tevo ms", "Tevo MB",
                "Tevo tris", "CGAL ms", "CGAL MB", "CGAL tris", "time x", "mem x");
    for (const char* kind : kinds)
        for (const int n : sizes) {
            const std::string tag = std::string(kind) + "/" + std::to_string(n);
            const benchmedians::Figures* t = figures("Tevo/" + tag, runsOf(n));
            const benchmedians::Figures* c = figures("CGAL/" + tag, runsOf(n));
            if (!t && !c)
                continue;
            char tevo[64] = "         -          -            -", cgal[64] = "         -          -            -";
            if (t)
                std::snprintf(tevo, sizeof tevo, "%10.1f %10.1f %12.0f", t->time, counter(t, "peak_MB"),
                              counter(t, "triangles"));
            if (c)
                std::snprintf(cgal, sizeof cgal, "%10.1f %10.1f %12.0f", c->time, counter(c, "peak_MB"),
                              counter(c, "triangles"));
            if (t && c)
                std::printf("%-16s %s %s %8.2f %8.2f\n", tag.c_str(), tevo, cgal, t->time / c->time,
                            counter(t, "peak_MB") / counter(c, "peak_MB"));
            else
                std::printf("%-16s %s %s %8s %8s\n", tag.c_str(), tevo, cgal, "-", "-");
        }
    return benchstatus::Verdict();
}
