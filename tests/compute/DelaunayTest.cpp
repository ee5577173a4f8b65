#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Bodies.h"
#include "Delaunay.h"
#include "FakeServices.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "MonoPlotting.h"
#include "Triangulation.h"

namespace {

struct Pt {
    int number;
    double x, y;
};
using Cloud = std::vector<Pt>;

void append(Cloud& c, double x, double y)
{
    c.push_back({static_cast<int>(c.size()) + 1, x, y});
}

Cloud uniform(unsigned seed, int count, double x0, double y0, double w, double h)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Cloud c;
    for (int i = 0; i < count; ++i)
        append(c, x0 + w * u(rng), y0 + h * u(rng));
    return c;
}

// count points evenly on a circle, in double precision (not exactly on it).
Cloud ring(int count, double cx, double cy, double r, double phase = 0.0)
{
    Cloud c;
    for (int k = 0; k < count; ++k) {
        const double a = phase + 2 * M_PI * k / count;
        append(c, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return c;
}

Cloud concat(Cloud a, const Cloud& b)
{
    for (const Pt& p : b)
        append(a, p.x, p.y);
    return a;
}

Cloud grid(int rows, int cols, double s, double x0 = 0, double y0 = 0)
{
    Cloud c;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k)
            append(c, x0 + k * s, y0 + r * s);
    return c;
}

Cloud shuffled(Cloud c, unsigned seed)
{
    std::shuffle(c.begin(), c.end(), std::mt19937(seed));
    return c;
}

// Points on the line from (x0, y0) in the direction (dx, dy), spaced by one step.
Cloud line(int count, double x0, double y0, double dx, double dy)
{
    Cloud c;
    for (int k = 0; k < count; ++k)
        append(c, x0 + k * dx, y0 + k * dy);
    return c;
}

// A cloud under a hull edge of nearly collinear points: a row whose Y bulge by at most 1e-9 over a
// width of 100, and a few points further away on both sides.
Cloud nearCollinearHull(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Cloud c;
    for (int k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / (count - 1);
        append(c, 100 * t, 1e-9 * t * (1 - t) + 1e-12 * u(rng));
    }
    for (int k = 0; k < count / 4; ++k)
        append(c, 100 * u(rng), -30 * u(rng) - 1e-3);
    return c;
}

// Every point again, once exactly and once moved by less than the tolerance.
Cloud withDuplicates(const Cloud& base)
{
    Cloud c = base;
    for (const Pt& p : base) {
        append(c, p.x, p.y);
        append(c, p.x + 4e-7, p.y - 6e-7);
    }
    return shuffled(c, 7);
}

Cloud offset(Cloud c, double dx, double dy)
{
    for (Pt& p : c) {
        p.x += dx;
        p.y += dy;
    }
    return c;
}

void addAll(TDelaunay& d, const Cloud& c)
{
    for (const Pt& p : c)
        d.AddPoint(p.number, p.x, p.y);
}

// ---- Exact geometry for the checks, independent of the triangulator's own arithmetic --------

using Int = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<
    1024, 1024, boost::multiprecision::signed_magnitude, boost::multiprecision::checked, void>>;

struct IPt {
    Int x, y;
};

// All coordinates as integers in one common unit (the smallest ulp among them): exact.
std::vector<IPt> exactPoints(const std::vector<DelaunayVertex>& v, int n)
{
    int low = 10000, high = -10000;
    for (int i = 1; i <= n; ++i)
        for (const double c : {v[i].X, v[i].Y})
            if (c != 0) {
                int e = 0;
                std::frexp(c, &e);
                low = std::min(low, e - 53);
                high = std::max(high, e);
            }
    EXPECT_LT(high - low, 240) << "coordinates too far apart for the exact check";
    const auto toInt = [low](double c) {
        if (c == 0)
            return Int(0);
        int e = 0;
        const double m = std::frexp(c, &e);
        const auto mant = static_cast<long long>(std::ldexp(std::fabs(m), 53));  // exact: 53 bits
        const Int magnitude = Int(mant) << (e - 53 - low);
        return c < 0 ? Int(-magnitude) : magnitude;
    };
    std::vector<IPt> p(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i)
        p[i] = {toInt(v[i].X), toInt(v[i].Y)};
    return p;
}

Int orient(const IPt& a, const IPt& b, const IPt& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// > 0 when d lies strictly inside the circle through a, b, c (counter-clockwise).
Int inCircle(const IPt& a, const IPt& b, const IPt& c, const IPt& d)
{
    const Int adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x,
              cdy = c.y - d.y;
    return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy)
           + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}

// The points on the boundary of the convex hull (corners and points on its edges), in order.
std::vector<int> hullBoundary(const std::vector<IPt>& p, int n)
{
    std::vector<int> idx(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        idx[i] = i + 1;
    std::sort(idx.begin(), idx.end(), [&](int a, int b) { return p[a].x < p[b].x || (p[a].x == p[b].x && p[a].y < p[b].y); });
    std::vector<int> hull;
    // Monotone chains that drop only right turns keep the points on the hull's edges.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t base = hull.size();
        for (const int i : idx) {
            while (hull.size() >= base + 2 && orient(p[hull[hull.size() - 2]], p[hull.back()], p[i]) < 0)
                hull.pop_back();
            hull.push_back(i);
        }
        hull.pop_back();  // the chain's last point starts the other chain
        std::reverse(idx.begin(), idx.end());
    }
    return hull;
}

// The result is the Delaunay triangulation of the distinct points: 2n - 2 - h clockwise triangles
// that tile the convex hull exactly, with no point strictly inside any circumcircle.
void expectDelaunay(const TDelaunay& d)
{
    const int n = d.NextVertex - 1;
    const std::vector<IPt> p = exactPoints(d.Vertices, n);
    const std::vector<int> hull = hullBoundary(p, n);
    const int h = static_cast<int>(hull.size());
    ASSERT_EQ(d.TriangleCount, 2 * n - 2 - h) << n << " points, " << h << " on the hull";

    std::map<std::pair<int, int>, int> directed;  // edge -> its triangle
    Int area2 = 0;
    std::vector<std::array<int, 3>> tris;
    for (int k = 1; k <= d.TriangleCount; ++k) {
        const DelaunayTriangle& t = d.DelaunayTriangles[k];
        const std::array<int, 3> v{t.V1, t.V2, t.V3};
        for (const int i : v)
            ASSERT_TRUE(i >= 1 && i <= n) << "triangle " << k;
        const Int o = orient(p[v[0]], p[v[1]], p[v[2]]);
        ASSERT_LT(o, 0) << "triangle " << k << " is flat or not clockwise";
        area2 -= o;
        for (int e = 0; e < 3; ++e)
            ASSERT_TRUE(directed.emplace(std::pair{v[e], v[(e + 1) % 3]}, k).second)
                << "edge " << v[e] << "-" << v[(e + 1) % 3] << " used twice the same way";
        tris.push_back({v[0], v[2], v[1]});  // counter-clockwise
    }
    // Edges without a partner are exactly the hull's boundary: with all triangles turning the
    // same way, the triangles then cover the hull once.
    std::set<std::pair<int, int>> open;
    for (const auto& [e, k] : directed)
        if (!directed.count({e.second, e.first}))
            open.insert({std::min(e.first, e.second), std::max(e.first, e.second)});
    std::set<std::pair<int, int>> hullEdges;
    Int hullArea2 = 0;
    for (int k = 0; k < h; ++k) {
        const int a = hull[k], b = hull[(k + 1) % h];
        hullEdges.insert({std::min(a, b), std::max(a, b)});
        hullArea2 += p[a].x * p[b].y - p[b].x * p[a].y;
    }
    ASSERT_EQ(open, hullEdges);
    EXPECT_EQ(area2, hullArea2);

    // Locally Delaunay across every inner edge (with the above, empty circles for all points).
    for (const auto& [e, k] : directed) {
        const auto other = directed.find({e.second, e.first});
        if (other == directed.end())
            continue;
        const std::array<int, 3>& t = tris[k - 1];
        const DelaunayTriangle& u = d.DelaunayTriangles[other->second];
        const int apex = u.V1 + u.V2 + u.V3 - e.first - e.second;
        ASSERT_LE(inCircle(p[t[0]], p[t[1]], p[t[2]], p[apex]), 0)
            << "point " << apex << " inside the circle of triangle " << k;
    }
    // And literally, point by point, where that takes no more than a moment.
    if (static_cast<double>(n) * d.TriangleCount > 1.2e6)
        return;
    for (std::size_t k = 0; k < tris.size(); ++k)
        for (int i = 1; i <= n; ++i)
            ASSERT_LE(inCircle(p[tris[k][0]], p[tris[k][1]], p[tris[k][2]], p[i]), 0)
                << "point " << i << " inside the circle of triangle " << k + 1;
}

std::set<int> numbersOf(const TDelaunay& d, int k)
{
    int a = -1, b = -1, c = -1;
    d.GetTriangle(k, a, b, c);
    return {a, b, c};
}

double areaOf(const TDelaunay& d)
{
    double area = 0;
    for (int k = 1; k <= d.TriangleCount; ++k) {
        const DelaunayTriangle& t = d.DelaunayTriangles[k];
        const DelaunayVertex &a = d.Vertices[t.V1], &b = d.Vertices[t.V2], &c = d.Vertices[t.V3];
        area += std::fabs((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X)) / 2;
    }
    return area;
}

}  // namespace

TEST(DelaunayTest, FewerThanThreePointsGiveNoTriangles)
{
    TDelaunay d;
    d.AddPoint(1, 0, 0);
    d.AddPoint(2, 1, 0);
    EXPECT_EQ(d.Mesh(), 0);
    EXPECT_EQ(d.TriangleCount, 0);
    int a = -1, b = -1, c = -1;
    d.GetTriangle(1, a, b, c);
    EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{0, 0, 0}));
}

TEST(DelaunayTest, ThreePointsGiveOneTriangleAndIndexesOutsideGiveZeros)
{
    TDelaunay d;
    d.AddPoint(7, 0, 0);
    d.AddPoint(8, 4, 1);
    d.AddPoint(9, 1, 3);
    d.Mesh();
    ASSERT_EQ(d.TriangleCount, 1);
    EXPECT_EQ(numbersOf(d, 1), (std::set<int>{7, 8, 9}));
    for (const int index : {0, 2, -5}) {
        int a = -1, b = -1, c = -1;
        d.GetTriangle(index, a, b, c);
        EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{0, 0, 0})) << index;
    }
}

TEST(DelaunayTest, PointsWithinTheToleranceOfAnEarlierOneAreDropped)
{
    struct Case {
        double x1, y1, x2, y2;
        int kept;
    };
    const Case cases[] = {
        {0, 0, 0.0000005, 0.0000005, 1},
        {0, 0, 0.0000005, 0.5, 2},
        {0, 0, 0.000001, 0, 2},                  // the bounds are strict
        {-1e-7, 0, 4e-7, -9e-7, 1},              // across a cell border
        {512345.1234567, 5512345.7654321, 512345.1234572, 5512345.7654316, 1},
        {512345.1234567, 5512345.7654321, 512345.1234587, 5512345.7654321, 2},
        {1e13, -1e13, 1e13, -1e13, 1},
        {0, 0, std::nan(""), 0, 1},              // not finite: dropped
        {0, 0, 1, INFINITY, 1},
    };
    for (const Case& c : cases) {
        TDelaunay d;
        d.AddPoint(1, c.x1, c.y1);
        d.AddPoint(2, c.x2, c.y2);
        EXPECT_EQ(d.NextVertex - 1, c.kept) << c.x2 << " " << c.y2;
        EXPECT_EQ(d.Vertices[1].PointNumber, 1);
    }
}

// Among real points a coordinate that is not finite must neither reach the mesh nor stall the adding.
TEST(DelaunayTest, PointsWithACoordinateNotFiniteStayOutOfTheMesh)
{
    const Cloud c = uniform(11, 100, 0, 0, 10, 10);
    TDelaunay reference;
    addAll(reference, c);
    ASSERT_EQ(reference.Mesh(), 0);
    ASSERT_GT(reference.TriangleCount, 0);
    const double nan = std::nan(""), inf = INFINITY;
    const std::array<std::array<double, 2>, 5> bad{{{nan, 3}, {3, nan}, {inf, 3}, {-inf, 3}, {3, inf}}};
    for (const auto& [x, y] : bad) {
        SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
        TDelaunay d;
        for (const Pt& p : c) {
            d.AddPoint(p.number, p.x, p.y);
            if (p.number == 50)
                d.AddPoint(999, x, y);
        }
        EXPECT_EQ(d.NextVertex - 1, 100);
        EXPECT_EQ(d.Mesh(), 0);
        EXPECT_EQ(d.TriangleCount, reference.TriangleCount);
        for (int t = 1; t <= d.TriangleCount; ++t) {
            int a = 0, b = 0, e = 0;
            d.GetTriangle(t, a, b, e);
            EXPECT_TRUE(a != 999 && b != 999 && e != 999) << "triangle " << t;
        }
    }
}

TEST(DelaunayTest, DuplicateTestStillHoldsAfterMesh)
{
    TDelaunay d;
    const Cloud c = uniform(3, 200, 0, 0, 10, 10);
    addAll(d, c);
    d.Mesh();
    for (const Pt& p : c)
        d.AddPoint(p.number + 1000, p.x + 3e-7, p.y);
    EXPECT_EQ(d.NextVertex - 1, 200);
    d.AddPoint(5000, 20, 20);
    EXPECT_EQ(d.NextVertex - 1, 201);
}

TEST(DelaunayTest, SquareCornersGiveTwoTrianglesCoveringIt)
{
    for (const double size : {1.0, 10.0}) {
        TDelaunay d;
        d.AddPoint(11, 0, 0);
        d.AddPoint(12, size, 0);
        d.AddPoint(13, size, size);
        d.AddPoint(14, 0, size);
        d.Mesh();
        ASSERT_EQ(d.TriangleCount, 2) << size;
        std::set<int> all = numbersOf(d, 1);
        const std::set<int> second = numbersOf(d, 2);
        all.insert(second.begin(), second.end());
        EXPECT_EQ(all, (std::set<int>{11, 12, 13, 14}));
        EXPECT_EQ(areaOf(d), size * size);
    }
}

// The six corners of a regular hexagon of radius 3 around (1, 1), computed in double precision:
// four triangles covering the hexagon once (not six covering it twice).
TEST(DelaunayTest, HexagonCornersGiveFourTrianglesCoveringItOnce)
{
    TDelaunay d;
    addAll(d, ring(6, 1, 1, 3));
    ASSERT_EQ(d.Mesh(), 0);
    EXPECT_EQ(d.TriangleCount, 4);
    EXPECT_NEAR(areaOf(d), 1.5 * std::sqrt(3.0) * 9, 1e-12);
    expectDelaunay(d);
}

// Every property, decided exactly, on sets built to catch floating-point decisions and a finite
// start triangle out: cocircular points, collinear and nearly collinear hull points, grids,
// duplicates and far-off coordinates.
TEST(DelaunayTest, AdversarialSetsGiveTheDelaunayTriangulationOfTheirHull)
{
    const std::vector<std::pair<std::string, Cloud>> sets = {
        {"ring of 4", ring(4, 0, 0, 1)},
        {"ring of 5", ring(5, 1, 1, 3, 0.1)},
        {"ring of 12", ring(12, 1, 1, 3)},
        {"ring of 64", ring(64, -7.5, 3.25, 0.01)},
        {"ring of 360", ring(360, 1, 1, 3)},
        {"ring of 1000", ring(1000, 0.3, -0.7, 25)},
        {"ring and centre", concat(ring(100, 0, 0, 2), Cloud{{0, 0, 0}})},
        {"rings in a cloud", concat(concat(uniform(11, 400, -10, -10, 20, 20), ring(200, 0, 0, 5)), ring(50, 3, 2, 1))},
        {"concentric rings", concat(concat(ring(96, 0, 0, 1), ring(96, 0, 0, 2)), ring(96, 0, 0, 3, 0.01))},
        {"uniform", uniform(12, 3000, 0, 0, 1, 1)},
        {"uniform narrow", uniform(13, 2000, 0, 0, 1000, 0.01)},
        {"grid", grid(40, 50, 1.0)},
        {"grid shuffled", shuffled(grid(45, 45, 1.0), 14)},
        {"grid tenths", grid(30, 40, 0.1, 0.05, -0.35)},
        {"grid with duplicates", withDuplicates(grid(25, 25, 1.0))},
        {"uniform with duplicates", withDuplicates(uniform(15, 500, 0, 0, 10, 10))},
        {"line and one point", concat(line(300, 0, 0, 0.1, 0.3), Cloud{{0, 5, -1}})},
        {"lines crossing", concat(line(200, -10, -10, 0.1, 0.1), line(200, -10, 10, 0.1, -0.1))},
        {"near-collinear hull", nearCollinearHull(16, 400)},
        {"long grid", grid(3, 1000, 1.0)},
        {"grid at 1e6", grid(30, 30, 0.5, 1e6, -1e6)},
        {"rings in a cloud at 1e6", offset(concat(uniform(17, 500, -10, -10, 20, 20), ring(300, 0, 0, 5)), 1e6, 1e6)},
        {"uniform at 1e9", uniform(18, 1500, 1e9, 1e9, 100, 100)},
        {"ring at 1e9", offset(ring(200, 0, 0, 1), 1e9, -1e9)},
        {"grid at 1e9", grid(20, 30, 1.0 / 8, -1e9, 1e9)},
        {"large uniform", uniform(21, 30000, 0, 0, 1000, 1000)},
        {"large rings in a cloud", concat(uniform(22, 20000, 0, 0, 100, 100), concat(ring(1000, 50, 50, 20), ring(500, 20, 70, 3)))},
        {"large grid", grid(150, 200, 1.0)},
    };
    for (const auto& [name, cloud] : sets) {
        SCOPED_TRACE(name);
        TDelaunay d;
        addAll(d, cloud);
        ASSERT_EQ(d.Mesh(), 0);
        expectDelaunay(d);
    }
}

TEST(DelaunayTest, PointsOnOneLineGiveNoTriangles)
{
    for (const Cloud& c : {line(100, 0, 0, 1, 0), line(50, 3, 4, 0, 0.5), line(257, -1, 2, 0.25, 0.75),
                           line(3, 1e9, 1e9, 1, 1)}) {
        TDelaunay d;
        addAll(d, shuffled(c, 3));
        EXPECT_EQ(d.Mesh(), 0);
        EXPECT_EQ(d.TriangleCount, 0);
    }
}

// Beyond the range where the exact decisions hold, the mesh is refused instead of silently
// leaving points out.
TEST(DelaunayTest, CoordinatesBeyondTheExactRangeAreRefused)
{
    TDelaunay d;
    d.AddPoint(1, 0, 0);
    d.AddPoint(2, 1e80, 0);
    d.AddPoint(3, 0, 1e80);
    d.AddPoint(4, 3e79, 3e79);
    EXPECT_EQ(d.Mesh(), DelaunayDegenerate);
    EXPECT_EQ(d.TriangleCount, 0);
}

TEST(DelaunayTest, PointOnACircleKeepsEitherDiagonal)
{
    // Four cocircular points: either diagonal is Delaunay, but one of them, once.
    TDelaunay d;
    d.AddPoint(1, 0, 1);
    d.AddPoint(2, 1, 0);
    d.AddPoint(3, 1, 2);
    d.AddPoint(4, 2, 1);
    d.Mesh();
    ASSERT_EQ(d.TriangleCount, 2);
    expectDelaunay(d);
}

TEST(DelaunayTest, MeshAgainWithMorePointsTriangulatesThemAll)
{
    TDelaunay d;
    addAll(d, grid(20, 20, 1.0));
    ASSERT_EQ(d.Mesh(), 0);
    EXPECT_EQ(d.TriangleCount, 2 * 19 * 19);
    const Cloud more = uniform(31, 500, -3, -3, 25, 25);
    for (const Pt& p : more)
        d.AddPoint(p.number + 400, p.x, p.y);
    ASSERT_EQ(d.Mesh(), 0);
    expectDelaunay(d);
}

TEST(DelaunayTest, ExactSignsAgreeWithIntegerArithmetic)
{
    // Near-degenerate configurations: points rounded onto a line or a circle, at small and large
    // offsets, where the floating-point evaluation alone often gets the sign wrong.
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto sign = [](const Int& x) { return x > 0 ? 1 : x < 0 ? -1 : 0; };
    for (const double base : {0.0, 1.0, 1e6, 1e9}) {
        for (int k = 0; k < 2000; ++k) {
            const double t = u(rng), s = u(rng);
            std::vector<DelaunayVertex> v(5);
            v[1] = {0, base + u(rng), base + u(rng)};
            v[2] = {0, base + u(rng), base + u(rng)};
            v[3] = {0, v[1].X + t * (v[2].X - v[1].X), v[1].Y + t * (v[2].Y - v[1].Y)};  // near the line
            const double a = M_PI * s, cx = base + 0.5, cy = base - 0.25, r = 0.75;
            v[4] = {0, cx + r * std::cos(a), cy + r * std::sin(a)};  // near the circle
            if (k % 3 == 0)
                v[4] = v[3];
            // The circle through three more points of the same circle.
            std::vector<DelaunayVertex> w(4);
            for (int j = 1; j <= 3; ++j) {
                const double b = M_PI * (2.0 * j / 3 + 0.1 * u(rng));
                w[j] = {0, cx + r * std::cos(b), cy + r * std::sin(b)};
            }
            std::vector<DelaunayVertex> all = v;
            all.insert(all.end(), w.begin() + 1, w.end());
            const std::vector<IPt> p = exactPoints(all, 7);
            ASSERT_EQ(DelaunayOrientation(v[1].X, v[1].Y, v[2].X, v[2].Y, v[3].X, v[3].Y), sign(orient(p[1], p[2], p[3])));
            const int o = sign(orient(p[5], p[6], p[7]));
            ASSERT_EQ(DelaunayOrientation(w[1].X, w[1].Y, w[2].X, w[2].Y, w[3].X, w[3].Y), o);
            ASSERT_EQ(DelaunayInCircle(w[1].X, w[1].Y, w[2].X, w[2].Y, w[3].X, w[3].Y, v[4].X, v[4].Y),
                      sign(inCircle(p[5], p[6], p[7], p[4])))
                << base << " " << k;
        }
    }
    // Lattice points far apart: exact differences whose products no longer fit a double, and
    // exactly cocircular ones (3-4-5 triangles) among them.
    std::uniform_int_distribution<long long> lattice(-(1LL << 40), 1LL << 40);
    for (int k = 0; k < 3000; ++k) {
        std::vector<DelaunayVertex> v(5);
        const double cx = static_cast<double>(lattice(rng)), cy = static_cast<double>(lattice(rng));
        const double r = static_cast<double>(lattice(rng) >> 3);
        const int pick = k % 4;
        v[1] = {0, cx + 3 * r, cy + 4 * r};
        v[2] = {0, cx - 5 * r, cy};
        v[3] = {0, cx + 4 * r, cy - 3 * r};
        v[4] = pick == 0 ? DelaunayVertex{0, cx - 3 * r, cy - 4 * r}
                         : DelaunayVertex{0, cx + static_cast<double>(lattice(rng) >> pick * 8), cy + 5 * r - pick};
        const std::vector<IPt> p = exactPoints(v, 4);
        const Int o = orient(p[1], p[2], p[3]);
        ASSERT_EQ(DelaunayOrientation(v[1].X, v[1].Y, v[2].X, v[2].Y, v[3].X, v[3].Y), sign(o)) << k;
        const Int ic = o > 0 ? inCircle(p[1], p[2], p[3], p[4]) : inCircle(p[1], p[3], p[2], p[4]);
        const int got = o > 0 ? DelaunayInCircle(v[1].X, v[1].Y, v[2].X, v[2].Y, v[3].X, v[3].Y, v[4].X, v[4].Y)
                              : DelaunayInCircle(v[1].X, v[1].Y, v[3].X, v[3].Y, v[2].X, v[2].Y, v[4].X, v[4].Y);
        ASSERT_EQ(got, sign(ic)) << k;
    }
    // Exactly cocircular and nearly so.
    EXPECT_EQ(DelaunayInCircle(0, 0, 4, 0, 4, 3, 0, 3), 0);
    EXPECT_EQ(DelaunayInCircle(1e9, 1e9, 1e9 + 4, 1e9, 1e9 + 4, 1e9 + 3, 1e9, 1e9 + 3), 0);
    EXPECT_EQ(DelaunayInCircle(0, 0, 4, 0, 4, 3, 0.5, 3), 1);
    EXPECT_EQ(DelaunayOrientation(0, 0, 1, 0, 0.5, 1e-300), 1);
}

TEST(DelaunayTest, InCircumCountsThePointOnTheCircleAsInside)
{
    FakeServices services;
    TDelaunay d;
    d.DelaunayTriangles.resize(3);
    double xc = -1, yc = -1, r = -1;
    EXPECT_TRUE(d.InCircum(2, 2, 0, 0, 2, 0, 0, 2, xc, yc, r, 7));  // no such slot: not cached
    // Circle through (0, 0), (2, 0), (0, 2): centre (1, 1), radius sqrt 2; (2, 2) lies on it.
    EXPECT_TRUE(d.InCircum(2, 2, 0, 0, 2, 0, 0, 2, xc, yc, r, 1));
    EXPECT_EQ(xc, 1);
    EXPECT_EQ(yc, 1);
    EXPECT_DOUBLE_EQ(r, std::sqrt(2.0));
    EXPECT_EQ(d.DelaunayTriangles[1].CircleKnown, 1);
    EXPECT_FALSE(d.InCircum(2.01, 2, 0, 0, 2, 0, 0, 2, xc, yc, r, 1));  // from the cache
    EXPECT_TRUE(d.InCircum(1, 1 + std::sqrt(2.0) * 0.999, 9, 9, 9, 9, 9, 9, xc, yc, r, 1));
    EXPECT_TRUE(services.messages.isEmpty());

    // Three Y values within 1e-6: no circle, never inside, outputs untouched, counted, and the user
    // told at every such test.
    xc = yc = r = -1;
    EXPECT_FALSE(d.InCircum(1, 0, 0, 0, 2, 5e-7, 4, -4e-7, xc, yc, r, 2));
    EXPECT_EQ(xc, -1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(d.DelaunayTriangles[2].CircleKnown, 0);
    EXPECT_EQ(d.CoincidentTests, 1);
    EXPECT_EQ(services.messages, QStringList{QStringLiteral("INCIRCUM - F - Points are coincident !!")});
    EXPECT_FALSE(d.InCircum(1, 0, 0, 0, 2, 5e-7, 4, -4e-7, xc, yc, r, 2));
    EXPECT_EQ(services.messages.size(), 2);
}

TEST(DelaunayTest, ProgressMovesByThousandsOfPoints)
{
    FakeServices services;
    TDelaunay d;
    d.ProgressBar = &services;
    addAll(d, uniform(5, 5000, 0, 0, 100, 100));
    d.Mesh();
    EXPECT_EQ(services.progressPositions, (std::vector<int>{10, 20, 40, 60, 80, 100}));
    EXPECT_FALSE(services.progressVisible);
}

TEST(DelaunayTest, SortVerticesByXOrdersTheRecords)
{
    TDelaunay d;
    const Cloud c = uniform(6, 300, 0, 0, 10, 10);
    addAll(d, c);
    d.SortVerticesByX(1, 300);
    for (int i = 2; i <= 300; ++i)
        ASSERT_LE(d.Vertices[i - 1].X, d.Vertices[i].X);
    std::set<int> numbers;
    for (int i = 1; i <= 300; ++i)
        numbers.insert(d.Vertices[i].PointNumber);
    EXPECT_EQ(numbers.size(), 300u);
    ASSERT_EQ(d.Mesh(), 0);
    expectDelaunay(d);
}

TEST(DelaunayTest, CloudsBeyondHalfAMillionPointsAreComplete)
{
    // 504,000 points and 1,005,162 triangles: more than the old fixed buffers held.
    const int rows = 700, cols = 720;
    TDelaunay d;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            d.AddPoint(r * cols + c + 1, c, r);
    ASSERT_EQ(d.Mesh(), 0);
    ASSERT_EQ(d.TriangleCount, 2 * (rows - 1) * (cols - 1));
    EXPECT_EQ(areaOf(d), static_cast<double>(rows - 1) * (cols - 1));
    int a = 0, b = 0, c = 0;
    d.GetTriangle(d.TriangleCount, a, b, c);
    EXPECT_TRUE(a >= 1 && b >= 1 && c >= 1 && a <= rows * cols && b <= rows * cols && c <= rows * cols);
}

// The meshes built on such sets serve the rest of the program: TriangulateObject gives the same
// count, every triangle turns the same way, a point inside a triangle lies in no other one, the grid
// index lists the triangle in the point's cell, and a vertical ray meets the mesh at the height of
// the plane that all the points lie on.
TEST(DelaunayTest, MeshesOfAdversarialSetsServeTheGridAndMonoplotting)
{
    const double x0 = 1e6, y0 = -1e6;
    const auto plane = [&](double x, double y) { return 5 + 0.01 * (x - x0) - 0.02 * (y - y0); };
    const std::vector<std::pair<std::string, Cloud>> sets = {
        {"hexagon", offset(ring(6, 1, 1, 3), x0, y0)},
        {"rings in a cloud", offset(concat(uniform(51, 300, -10, -10, 20, 20), ring(120, 0, 0, 5)), x0, y0)},
        {"near-collinear hull", offset(nearCollinearHull(52, 200), x0, y0)},
        {"grid with duplicates", offset(withDuplicates(grid(12, 15, 1.0)), x0, y0)},
    };
    for (const auto& [name, cloud] : sets) {
        SCOPED_TRACE(name);
        TBodyRecord body;
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
        TDelaunay d;
        for (const Pt& p : cloud) {
            ObjectPointRecord r;
            SetObjectPoint(p.number, r, p.x, p.y, plane(p.x, p.y));
            AddPointXYZ(*body.Points, r);
            d.AddPoint(p.number, p.x, p.y);
        }
        ASSERT_EQ(d.Mesh(), 0);
        int count = 0;
        ASSERT_EQ(TriangulateObject(&body, TriangulateObjectPoints, count, nullptr), 0);
        ASSERT_EQ(count, d.TriangleCount);
        TriangleData& mesh = body.Triangles;
        for (const TriangleRecord& t : mesh.Triangles)
            ASSERT_LT(t.Normal.Z, 0) << "not clockwise";

        mesh.GridCellWidth = (mesh.MaxPoint.X - mesh.MinPoint.X) / 7;
        mesh.GridCellHeight = (mesh.MaxPoint.Y - mesh.MinPoint.Y) / 5 + 1e-3;
        int cells = 0;
        BuildTriangleGrid(0, &body, cells);
        ASSERT_GT(cells, 0);
        const auto inside = [](const Vector2& p, const std::array<Vector3, 3>& v) {
            const int a = DelaunayOrientation(v[0].X, v[0].Y, v[1].X, v[1].Y, p.X, p.Y);
            const int b = DelaunayOrientation(v[1].X, v[1].Y, v[2].X, v[2].Y, p.X, p.Y);
            const int c = DelaunayOrientation(v[2].X, v[2].Y, v[0].X, v[0].Y, p.X, p.Y);
            return (a < 0 && b < 0 && c < 0) || (a > 0 && b > 0 && c > 0);
        };
        auto image = std::make_unique<TImageRecord>();
        image->Orientation.Interior.Ck = -100.0;
        image->Orientation.Exterior.RotationMatrix = Matrix3x3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        ImagePointRecord centre;
        SetImagePoint(7, 0, centre, 0, 0);
        const std::size_t step = std::max<std::size_t>(1, mesh.Triangles.size() / 150);
        std::size_t probes = 0, probed = 0;
        for (std::size_t k = 0; k < mesh.Triangles.size(); k += step, ++probes) {
            const auto& v = mesh.Triangles[k].Vertices;
            const Vector2 g{(v[0].X + v[1].X + v[2].X) / 3, (v[0].Y + v[1].Y + v[2].Y) / 3};
            if (!inside(g, v))
                continue;  // a sliver whose rounded centroid fell onto an edge
            ++probed;
            int holders = 0;
            for (const TriangleRecord& t : mesh.Triangles)
                holders += inside(g, t.Vertices) ? 1 : 0;
            EXPECT_EQ(holders, 1) << "centroid of triangle " << k;

            int column = 0, row = 0;
            ASSERT_TRUE(TriangleGridCell(mesh, column, row, g.X, g.Y));
            const auto& listed = mesh.TriangleGrid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].Indexes;
            EXPECT_NE(std::find(listed.begin(), listed.end(), static_cast<int>(k)), listed.end()) << "triangle " << k;

            image->Orientation.Exterior.X0 = g.X;
            image->Orientation.Exterior.Y0 = g.Y;
            image->Orientation.Exterior.Z0 = plane(g.X, g.Y) + 500;
            ObjectPointRecord q;
            ASSERT_EQ(MonoplotOnTriangles(centre, image.get(), mesh, true, q), 0) << "triangle " << k;
            EXPECT_NEAR(q.Z, plane(g.X, g.Y), 1e-6);
        }
        EXPECT_GT(probed, probes / 2);
    }
}
