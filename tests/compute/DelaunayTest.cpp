#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "Delaunay.h"
#include "DelaunayReference.h"
#include "FakeServices.h"

namespace {

struct Pt {
    int number;
    double x, y;
};
using Cloud = std::vector<Pt>;

Cloud uniform(unsigned seed, int count, double x0, double y0, double w, double h)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Cloud c;
    for (int i = 0; i < count; ++i)
        c.push_back({i + 1, x0 + w * u(rng), y0 + h * u(rng)});
    return c;
}

// A rows x cols lattice, added row by row (or column by column), spacing s, rotated by angle.
Cloud grid(int rows, int cols, double s, bool byColumn = false, double angle = 0.0)
{
    Cloud c;
    const double ca = std::cos(angle), sa = std::sin(angle);
    const int outer = byColumn ? cols : rows, inner = byColumn ? rows : cols;
    for (int a = 0; a < outer; ++a)
        for (int b = 0; b < inner; ++b) {
            const double x = (byColumn ? a : b) * s;
            const double y = (byColumn ? b : a) * s;
            c.push_back({static_cast<int>(c.size()) + 1, x * ca - y * sa, x * sa + y * ca});
        }
    return c;
}

Cloud shuffled(Cloud c, unsigned seed)
{
    std::shuffle(c.begin(), c.end(), std::mt19937(seed));
    return c;
}

// Every point again, once exactly and once moved by less than the tolerance.
Cloud withDuplicates(const Cloud& base)
{
    Cloud c = base;
    int number = static_cast<int>(base.size());
    for (const Pt& p : base) {
        c.push_back({++number, p.x, p.y});
        c.push_back({++number, p.x + 4e-7, p.y - 6e-7});
    }
    return shuffled(c, 7);
}

// Cocircular points: rings of points around one centre, plus the centre.
Cloud rings(int count, int perRing)
{
    Cloud c{{1, 0.0, 0.0}};
    for (int r = 1; static_cast<int>(c.size()) < count; ++r)
        for (int k = 0; k < perRing && static_cast<int>(c.size()) < count; ++k) {
            const double a = 2 * M_PI * k / perRing;
            c.push_back({static_cast<int>(c.size()) + 1, r * std::cos(a), r * std::sin(a)});
        }
    return c;
}

// Rows of points 1e-5 apart whose Y differ by less than 1e-6, with a few points off the rows:
// triangles along a row get three Y within 1e-6 and no circumcircle.
Cloud flatRows(int rows, int cols, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(0.0, 9e-7), u(0.0, 1.0);
    const double s = 1e-5;
    Cloud c;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k)
            c.push_back({static_cast<int>(c.size()) + 1, k * s, r * cols * s + jitter(rng)});
    for (int k = 0; k < 3 * rows; ++k)
        c.push_back({static_cast<int>(c.size()) + 1, u(rng) * cols * s, (u(rng) * rows - 0.5) * cols * s});
    return c;
}

Cloud clusters(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    std::uniform_int_distribution<int> which(0, 4);
    const double cx[5] = {0, 50, -30, 10, 80}, cy[5] = {0, 20, 40, -60, -10}, sd[5] = {1, 5, 0.2, 10, 2};
    Cloud c;
    for (int i = 0; i < count; ++i) {
        const int k = which(rng);
        c.push_back({i + 1, cx[k] + sd[k] * g(rng), cy[k] + sd[k] * g(rng)});
    }
    return c;
}

template <class D>
void addAll(D& d, const Cloud& c)
{
    for (const Pt& p : c)
        d.AddPoint(p.number, p.x, p.y);
}

// Triangles as vertex indexes, in slot order.
template <class D>
std::vector<std::array<int, 3>> slotTriangles(const D& d)
{
    std::vector<std::array<int, 3>> t;
    for (int k = 1; k <= d.TriangleCount; ++k) {
        const DelaunayTriangle& r = d.DelaunayTriangles[k];
        t.push_back({r.V1, r.V2, r.V3});
    }
    return t;
}

void expectSameAsReference(const Cloud& c)
{
    TDelaunay fast;
    TDelaunayReference plain;
    addAll(fast, c);
    addAll(plain, c);
    ASSERT_EQ(fast.NextVertex, plain.NextVertex);
    const int status = fast.Mesh();
    plain.Mesh();
    for (int i = 1; i < plain.NextVertex; ++i) {
        ASSERT_EQ(fast.Vertices[i].PointNumber, plain.Vertices[i].PointNumber) << "vertex " << i;
    }
    ASSERT_EQ(fast.TriangleCount, plain.TriangleCount);
    const auto a = slotTriangles(fast), b = slotTriangles(plain);
    for (std::size_t k = 0; k < a.size(); ++k)
        ASSERT_EQ(a[k], b[k]) << "triangle " << k + 1;
    EXPECT_EQ(fast.CoincidentTests, plain.CoincidentTests);
    EXPECT_EQ(status, plain.CoincidentTests > 0 ? DelaunayCoincidentWarning : 0);
}

long double orient(const DelaunayVertex& a, const DelaunayVertex& b, const DelaunayVertex& c)
{
    return (static_cast<long double>(b.X) - a.X) * (static_cast<long double>(c.Y) - a.Y)
           - (static_cast<long double>(b.Y) - a.Y) * (static_cast<long double>(c.X) - a.X);
}

// Strictly inside the triangle (either orientation).
bool strictlyInside(const DelaunayVertex& p, const DelaunayVertex& a, const DelaunayVertex& b,
                    const DelaunayVertex& c)
{
    const long double o1 = orient(a, b, p), o2 = orient(b, c, p), o3 = orient(c, a, p);
    return (o1 > 0 && o2 > 0 && o3 > 0) || (o1 < 0 && o2 < 0 && o3 < 0);
}

bool segmentsCross(const DelaunayVertex& a, const DelaunayVertex& b, const DelaunayVertex& c,
                   const DelaunayVertex& d)
{
    const long double o1 = orient(a, b, c), o2 = orient(a, b, d);
    const long double o3 = orient(c, d, a), o4 = orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// Empty circumcircles and no overlapping triangles.
void expectValidDelaunay(const TDelaunay& d)
{
    const int n = d.NextVertex - 1;
    const auto& V = d.Vertices;
    ASSERT_GT(d.TriangleCount, 0);
    std::set<std::pair<int, int>> edgeSet;
    for (int k = 1; k <= d.TriangleCount; ++k) {
        const DelaunayTriangle& t = d.DelaunayTriangles[k];
        const DelaunayVertex &a = V[t.V1], &b = V[t.V2], &c = V[t.V3];
        ASSERT_TRUE(t.V1 >= 1 && t.V1 <= n && t.V2 >= 1 && t.V2 <= n && t.V3 >= 1 && t.V3 <= n);
        const long double area2 = orient(a, b, c);
        ASSERT_NE(area2, 0.0L) << "flat triangle " << k;
        // Circumcentre in long double.
        const long double bx = b.X - static_cast<long double>(a.X), by = b.Y - static_cast<long double>(a.Y);
        const long double cx = c.X - static_cast<long double>(a.X), cy = c.Y - static_cast<long double>(a.Y);
        const long double dd = 2 * (bx * cy - by * cx);
        const long double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / dd;
        const long double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / dd;
        const long double r2 = ux * ux + uy * uy;
        for (int i = 1; i <= n; ++i) {
            const long double px = V[i].X - static_cast<long double>(a.X) - ux;
            const long double py = V[i].Y - static_cast<long double>(a.Y) - uy;
            ASSERT_FALSE(px * px + py * py < r2 * (1 - 1e-9L))
                << "point " << i << " inside the circle of triangle " << k;
        }
        const int v[3] = {t.V1, t.V2, t.V3};
        for (int e = 0; e < 3; ++e)
            edgeSet.insert({std::min(v[e], v[(e + 1) % 3]), std::max(v[e], v[(e + 1) % 3])});
    }
    const std::vector<std::pair<int, int>> edges(edgeSet.begin(), edgeSet.end());
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j)
            ASSERT_FALSE(segmentsCross(V[edges[i].first], V[edges[i].second], V[edges[j].first],
                                       V[edges[j].second]))
                << "edges " << edges[i].first << "-" << edges[i].second << " and "
                << edges[j].first << "-" << edges[j].second << " cross";
    for (int k = 1; k <= d.TriangleCount; ++k) {
        const DelaunayTriangle& t = d.DelaunayTriangles[k];
        DelaunayVertex g;
        g.X = (V[t.V1].X + V[t.V2].X + V[t.V3].X) / 3;
        g.Y = (V[t.V1].Y + V[t.V2].Y + V[t.V3].Y) / 3;
        int holders = 0;
        for (int m = 1; m <= d.TriangleCount; ++m) {
            const DelaunayTriangle& o = d.DelaunayTriangles[m];
            holders += strictlyInside(g, V[o.V1], V[o.V2], V[o.V3]) ? 1 : 0;
        }
        ASSERT_EQ(holders, 1) << "centroid of triangle " << k;
    }
}

std::set<int> numbersOf(const TDelaunay& d, int k)
{
    int a = -1, b = -1, c = -1;
    d.GetTriangle(k, a, b, c);
    return {a, b, c};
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

TEST(DelaunayTest, DuplicateTestStillHoldsAfterMeshReordersThePoints)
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

TEST(DelaunayTest, SuperTriangleEnclosesThePoints)
{
    TDelaunay d;
    d.AddPoint(1, 0, 0);
    d.AddPoint(2, 10, 0);
    d.AddPoint(3, 5, 7);
    d.Mesh();
    EXPECT_EQ(d.TriangleCount, 1);
    EXPECT_EQ(d.Vertices[4].X, -15);
    EXPECT_EQ(d.Vertices[4].Y, -7);
    EXPECT_EQ(d.Vertices[5].X, 5);
    EXPECT_EQ(d.Vertices[5].Y, 23);
    EXPECT_EQ(d.Vertices[6].X, 25);
    EXPECT_EQ(d.Vertices[6].Y, -7);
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
        double area = 0;
        for (int k = 1; k <= 2; ++k) {
            const DelaunayTriangle& t = d.DelaunayTriangles[k];
            area += std::fabs(static_cast<double>(orient(d.Vertices[t.V1], d.Vertices[t.V2], d.Vertices[t.V3]))) / 2;
        }
        EXPECT_DOUBLE_EQ(area, size * size);
    }
}

TEST(DelaunayTest, InCircumCountsThePointOnTheCircleAsInside)
{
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

    // Three Y values within 1e-6: no circle, never inside, outputs untouched, counted.
    xc = yc = r = -1;
    EXPECT_FALSE(d.InCircum(1, 0, 0, 0, 2, 5e-7, 4, -4e-7, xc, yc, r, 2));
    EXPECT_EQ(xc, -1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(d.DelaunayTriangles[2].CircleKnown, 0);
    EXPECT_EQ(d.CoincidentTests, 1);
}

TEST(DelaunayTest, PointOnACircumcircleRemovesTheTriangle)
{
    // (2, 1) comes last and lies on the circle of the other three (centre (1, 1), radius 1):
    // their triangle goes, so the diagonal runs from (2, 1) to (0, 1), not from (1, 0) to (1, 2).
    TDelaunay d;
    d.AddPoint(1, 0, 1);
    d.AddPoint(2, 1, 0);
    d.AddPoint(3, 1, 2);
    d.AddPoint(4, 2, 1);
    d.Mesh();
    ASSERT_EQ(d.TriangleCount, 2);
    EXPECT_EQ(numbersOf(d, 1).count(1) + numbersOf(d, 2).count(1), 2u);
    EXPECT_EQ(numbersOf(d, 1).count(4) + numbersOf(d, 2).count(4), 2u);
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

    FakeServices quiet;
    TDelaunay silent;
    addAll(silent, uniform(5, 2000, 0, 0, 100, 100));
    silent.Mesh();
    EXPECT_TRUE(quiet.progressPositions.empty());
}

TEST(DelaunayTest, RandomCloudsGiveEmptyCircumcirclesWithoutOverlaps)
{
    const std::vector<Cloud> clouds = {
        uniform(11, 1500, 0, 0, 1, 1),               // small extent around a fractional centre
        uniform(12, 1500, 512000, 5512000, 800, 300),  // large coordinates
        uniform(13, 1000, -50, -50, 100, 100),
        clusters(14, 1500),
    };
    for (std::size_t k = 0; k < clouds.size(); ++k) {
        SCOPED_TRACE(k);
        TDelaunay d;
        addAll(d, clouds[k]);
        EXPECT_EQ(d.Mesh(), 0);
        expectValidDelaunay(d);
    }
}

TEST(DelaunayTest, SameTrianglesAsThePlainAlgorithm)
{
    const std::vector<std::pair<const char*, Cloud>> clouds = {
        {"uniform", uniform(21, 3000, 0, 0, 1000, 1000)},
        {"uniform unit", uniform(22, 2500, 0, 0, 1, 1)},
        {"uniform far", uniform(23, 2000, 512000, 5512000, 800, 300)},
        {"uniform narrow", uniform(24, 2000, 0, 0, 1000, 3)},
        {"clusters", clusters(25, 3000)},
        {"grid by rows", grid(50, 60, 1.0)},
        {"grid by columns", grid(45, 40, 1.0, true)},
        {"grid shuffled", shuffled(grid(50, 50, 1.0), 26)},
        {"grid tenths", grid(40, 70, 0.1)},
        {"grid rotated", grid(40, 40, 2.5, false, 0.5)},
        {"grid with duplicates", withDuplicates(grid(30, 30, 1.0))},
        {"uniform with duplicates", withDuplicates(uniform(27, 800, 0, 0, 10, 10))},
        {"rings", rings(2000, 24)},
        {"flat row", flatRows(1, 30, 28)},
        {"flat rows", flatRows(8, 40, 29)},
        {"one line", grid(1, 200, 1.0, false, 0.3)},
        {"one row", grid(1, 100, 1.0)},
        {"long grid", grid(3, 1000, 1.0)},
    };
    for (const auto& [name, cloud] : clouds) {
        SCOPED_TRACE(name);
        expectSameAsReference(cloud);
    }
}

TEST(DelaunayTest, MeshAgainWithMorePointsMatchesThePlainAlgorithm)
{
    TDelaunay fast;
    TDelaunayReference plain;
    const Cloud first = grid(20, 20, 1.0);
    const Cloud more = uniform(31, 500, -3, -3, 25, 25);
    addAll(fast, first);
    addAll(plain, first);
    fast.Mesh();
    plain.Mesh();
    addAll(fast, more);
    addAll(plain, more);
    ASSERT_EQ(fast.NextVertex, plain.NextVertex);
    fast.Mesh();
    plain.Mesh();
    ASSERT_EQ(fast.TriangleCount, plain.TriangleCount);
    EXPECT_EQ(slotTriangles(fast), slotTriangles(plain));
}

TEST(DelaunayTest, TrianglesWithoutCircumcircleAreReportedOnceAndKept)
{
    TDelaunay d;
    addAll(d, flatRows(1, 30, 41));
    EXPECT_EQ(d.Mesh(), DelaunayCoincidentWarning);
    EXPECT_GT(d.CoincidentTests, 0);
    EXPECT_GT(d.TriangleCount, 0);

    TDelaunay plain;
    addAll(plain, uniform(42, 300, 0, 0, 10, 10));
    EXPECT_EQ(plain.Mesh(), 0);
    EXPECT_EQ(plain.CoincidentTests, 0);
}

TEST(DelaunayTest, TriangulateRefusesPointsOutOfXOrder)
{
    TDelaunay d;
    d.AddPoint(1, 5, 0);
    d.AddPoint(2, 0, 0);
    d.AddPoint(3, 2, 4);
    EXPECT_EQ(d.Triangulate(3), 0);
    EXPECT_EQ(d.Triangulate(4), 0);  // more points than there are
    d.SortVerticesByX(1, 3);
    EXPECT_EQ(d.Triangulate(3), 1);
}

TEST(DelaunayTest, CloudsBeyondHalfAMillionPointsAreComplete)
{
    // 504,000 points and 1,005,162 triangles: more than the old fixed buffers held.
    const int rows = 700, cols = 720;
    TDelaunay d;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            d.AddPoint(r * cols + c + 1, c, r);
    d.Mesh();
    ASSERT_EQ(d.TriangleCount, 2 * (rows - 1) * (cols - 1));
    double area = 0;
    for (int k = 1; k <= d.TriangleCount; ++k) {
        const DelaunayTriangle& t = d.DelaunayTriangles[k];
        area += std::fabs(static_cast<double>(orient(d.Vertices[t.V1], d.Vertices[t.V2], d.Vertices[t.V3])));
    }
    EXPECT_EQ(area / 2, static_cast<double>(rows - 1) * (cols - 1));
    int a = 0, b = 0, c = 0;
    d.GetTriangle(d.TriangleCount, a, b, c);
    EXPECT_TRUE(a >= 1 && b >= 1 && c >= 1 && a <= rows * cols && b <= rows * cols && c <= rows * cols);
}
