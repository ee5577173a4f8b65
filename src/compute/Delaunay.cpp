#include "Delaunay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>

#include "Services.h"

// Every decision of the triangulation is one of two signs, the orientation of three points and
// whether a point lies inside the circle through three others. Both are first evaluated in
// floating point with a bound on its rounding error; only when the value lies within that bound
// is the sign computed exactly, on expansions (sums of non-overlapping doubles that represent a
// number without rounding). Decisions that contradict each other near ties are what overlapping
// and duplicate triangles come from; exact signs cannot contradict.

namespace {

// ---- Exact arithmetic on expansions --------------------------------------------------------

constexpr double kEpsilon = 0x1p-53;  // half an ulp of 1
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// x + y == a + b exactly, x the rounded sum.
inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

// As twoSum, for |a| >= |b| (or a == 0).
inline void fastTwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    y = b - (x - a);
}

inline void twoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    y = (a - av) + (bv - b);
}

// x + y == a * b exactly.
inline void twoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
#ifdef __FMA__
    // With FMA available the compiler may fuse the splitting below, which would break it.
    y = std::fma(a, b, -x);
#else
    constexpr double splitter = 0x1p27 + 1.0;
    const auto split = [](double v, double& hi, double& lo) {
        const double c = splitter * v;
        const double big = c - v;
        hi = c - big;
        lo = v - hi;
    };
    double ahi, alo, bhi, blo;
    split(a, ahi, alo);
    split(b, bhi, blo);
    const double err1 = x - ahi * bhi;
    const double err2 = err1 - alo * bhi;
    const double err3 = err2 - ahi * blo;
    y = alo * blo - err3;
#endif
}

// A number held as components of increasing magnitude, zeros left out (a single 0 for zero).
template <int N>
struct Expansion {
    std::array<double, N> c;
    int n = 0;
    int sign() const { return c[n - 1] > 0 ? 1 : c[n - 1] < 0 ? -1 : 0; }
};

template <int N>
Expansion<N> fromTwo(double hi, double lo)
{
    Expansion<N> e;
    if (lo != 0)
        e.c[e.n++] = lo;
    if (hi != 0 || e.n == 0)
        e.c[e.n++] = hi;
    return e;
}

Expansion<2> exactProduct(double u, double v)
{
    double hi, lo;
    twoProduct(u, v, hi, lo);
    return fromTwo<2>(hi, lo);
}

Expansion<2> exactDifference(double u, double v)
{
    double hi, lo;
    twoDiff(u, v, hi, lo);
    return fromTwo<2>(hi, lo);
}

// h := e * b; h has room for 2 * elen components.
int scaleExpansion(int elen, const double* e, double b, double* h)
{
    double q, hh;
    twoProduct(e[0], b, q, hh);
    int k = 0;
    if (hh != 0)
        h[k++] = hh;
    for (int i = 1; i < elen; ++i) {
        double p1, p0, sum;
        twoProduct(e[i], b, p1, p0);
        twoSum(q, p0, sum, hh);
        if (hh != 0)
            h[k++] = hh;
        fastTwoSum(p1, sum, q, hh);
        if (hh != 0)
            h[k++] = hh;
    }
    if (q != 0 || k == 0)
        h[k++] = q;
    return k;
}

// h := e + f by merging the components by magnitude; h has room for elen + flen components.
int sumExpansion(int elen, const double* e, int flen, const double* f, double* h)
{
    int ei = 0, fi = 0, k = 0;
    double enow = e[0], fnow = f[0];
    const auto smallerIsE = [&] { return (fnow > enow) == (fnow > -enow); };
    const auto takeE = [&] {
        const double v = enow;
        if (++ei < elen)
            enow = e[ei];
        return v;
    };
    const auto takeF = [&] {
        const double v = fnow;
        if (++fi < flen)
            fnow = f[fi];
        return v;
    };
    double q = smallerIsE() ? takeE() : takeF();
    double qn, hh;
    if (ei < elen && fi < flen) {
        fastTwoSum(smallerIsE() ? takeE() : takeF(), q, qn, hh);
        q = qn;
        if (hh != 0)
            h[k++] = hh;
        while (ei < elen && fi < flen) {
            twoSum(q, smallerIsE() ? takeE() : takeF(), qn, hh);
            q = qn;
            if (hh != 0)
                h[k++] = hh;
        }
    }
    while (ei < elen) {
        twoSum(q, takeE(), qn, hh);
        q = qn;
        if (hh != 0)
            h[k++] = hh;
    }
    while (fi < flen) {
        twoSum(q, takeF(), qn, hh);
        q = qn;
        if (hh != 0)
            h[k++] = hh;
    }
    if (q != 0 || k == 0)
        h[k++] = q;
    return k;
}

template <int R, int A, int B>
Expansion<R> sum(const Expansion<A>& a, const Expansion<B>& b)
{
    static_assert(R >= A + B);
    Expansion<R> r;
    r.n = sumExpansion(a.n, a.c.data(), b.n, b.c.data(), r.c.data());
    return r;
}

template <int N>
Expansion<N> negated(Expansion<N> e)
{
    for (int i = 0; i < e.n; ++i)
        e.c[i] = -e.c[i];
    return e;
}

template <int R, int A, int B>
Expansion<R> product(const Expansion<A>& a, const Expansion<B>& b)
{
    static_assert(R >= 2 * A * B);
    Expansion<R> r, t;
    Expansion<2 * A> part;
    r.n = scaleExpansion(a.n, a.c.data(), b.c[0], r.c.data());
    for (int j = 1; j < b.n; ++j) {
        part.n = scaleExpansion(a.n, a.c.data(), b.c[j], part.c.data());
        t.n = sumExpansion(r.n, r.c.data(), part.n, part.c.data(), t.c.data());
        std::swap(r, t);
    }
    return r;
}

// Sign of u + v + w, exactly.
int signOfSum(double u, double v, double w)
{
    double x, xe;
    twoSum(u, v, x, xe);
    const Expansion<2> uv = fromTwo<2>(x, xe);
    Expansion<1> last;
    last.c[0] = w;
    last.n = 1;
    return sum<3>(uv, last).sign();
}

// When the coordinate differences and the products below come out exact, which is the rule for
// grids and other points on round values, the sign follows from a few doubles; otherwise the
// sign is taken from the full expansions. 2 means undecided.
int orientationFromExactParts(double ax, double ay, double bx, double by, double cx, double cy)
{
    double acx, acy, bcx, bcy, e1, e2, e3, e4;
    twoDiff(ax, cx, acx, e1);
    twoDiff(ay, cy, acy, e2);
    twoDiff(bx, cx, bcx, e3);
    twoDiff(by, cy, bcy, e4);
    if (e1 != 0 || e2 != 0 || e3 != 0 || e4 != 0)
        return 2;
    double left, right, le, re;
    twoProduct(acx, bcy, left, le);
    twoProduct(acy, bcx, right, re);
    if (le != 0 || re != 0)
        return 2;
    return left > right ? 1 : left < right ? -1 : 0;
}

int inCircleFromExactParts(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                           double dy)
{
    double d[6], e[6];
    twoDiff(ax, dx, d[0], e[0]);
    twoDiff(ay, dy, d[1], e[1]);
    twoDiff(bx, dx, d[2], e[2]);
    twoDiff(by, dy, d[3], e[3]);
    twoDiff(cx, dx, d[4], e[4]);
    twoDiff(cy, dy, d[5], e[5]);
    for (const double t : e)
        if (t != 0)
            return 2;
    bool exact = true;
    const auto mul = [&](double u, double v) {
        double p, pe;
        twoProduct(u, v, p, pe);
        exact = exact && pe == 0;
        return p;
    };
    const auto add = [&](double u, double v) {
        double s, se;
        twoSum(u, v, s, se);
        exact = exact && se == 0;
        return s;
    };
    const double adx = d[0], ady = d[1], bdx = d[2], bdy = d[3], cdx = d[4], cdy = d[5];
    const double bc = add(mul(bdx, cdy), -mul(bdy, cdx));
    const double ca = add(mul(cdx, ady), -mul(cdy, adx));
    const double ab = add(mul(adx, bdy), -mul(ady, bdx));
    const double alift = add(mul(adx, adx), mul(ady, ady));
    const double blift = add(mul(bdx, bdx), mul(bdy, bdy));
    const double clift = add(mul(cdx, cdx), mul(cdy, cdy));
    const double u = mul(alift, bc), v = mul(blift, ca), w = mul(clift, ab);
    return exact ? signOfSum(u, v, w) : 2;
}

int orientationExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    const int quick = orientationFromExactParts(ax, ay, bx, by, cx, cy);
    if (quick != 2)
        return quick;
    // (ax - cx)(by - cy) - (ay - cy)(bx - cx), multiplied out into six exact products.
    const auto term = exactProduct;
    const Expansion<4> s1 = sum<4>(term(ax, by), term(-ax, cy));
    const Expansion<4> s2 = sum<4>(term(-cx, by), term(-ay, bx));
    const Expansion<4> s3 = sum<4>(term(ay, cx), term(cy, bx));
    return sum<12>(sum<8>(s1, s2), s3).sign();
}

int inCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy)
{
    const int quick = inCircleFromExactParts(ax, ay, bx, by, cx, cy, dx, dy);
    if (quick != 2)
        return quick;
    const auto diff = exactDifference;
    const Expansion<2> adx = diff(ax, dx), ady = diff(ay, dy);
    const Expansion<2> bdx = diff(bx, dx), bdy = diff(by, dy);
    const Expansion<2> cdx = diff(cx, dx), cdy = diff(cy, dy);
    const auto cross = [](const Expansion<2>& p, const Expansion<2>& q, const Expansion<2>& r,
                          const Expansion<2>& s) {  // p q - r s
        return sum<16>(product<8>(p, q), negated(product<8>(r, s)));
    };
    const auto lift = [](const Expansion<2>& p, const Expansion<2>& q) {
        return sum<16>(product<8>(p, p), product<8>(q, q));
    };
    const Expansion<512> a = product<512>(lift(adx, ady), cross(bdx, cdy, bdy, cdx));
    const Expansion<512> b = product<512>(lift(bdx, bdy), cross(cdx, ady, cdy, adx));
    const Expansion<512> c = product<512>(lift(cdx, cdy), cross(adx, bdy, ady, bdx));
    return sum<1536>(sum<1024>(a, b), c).sign();
}

inline int orientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    const double bound = kOrientBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return orientationExact(ax, ay, bx, by, cx, cy);
}

inline int inCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                    double dy)
{
    const double adx = ax - dx, ady = ay - dy;
    const double bdx = bx - dx, bdy = by - dy;
    const double cdx = cx - dx, cdy = cy - dy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift
                             + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift
                             + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = kInCircleBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return inCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

// ---- The circumcircle of InCircum ---------------------------------------------------------------

constexpr double kSame = 1e-6;  // coordinates closer than this are one point / one Y level

// Circumcircle through the perpendicular bisectors of the edges 1-2 and 2-3. False when the three
// Y values coincide; rsqr is measured to vertex 2.
bool circumCircle(double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                  double& yc, double& rsqr)
{
    if (std::fabs(y1 - y2) < kSame && std::fabs(y2 - y3) < kSame)
        return false;
    const double mx1 = (x1 + x2) / 2;
    const double my1 = (y1 + y2) / 2;
    const double mx2 = (x2 + x3) / 2;
    const double my2 = (y2 + y3) / 2;
    if (std::fabs(y2 - y1) < kSame) {
        const double m2 = -(x3 - x2) / (y3 - y2);
        xc = mx1;
        yc = my2 + m2 * (xc - mx2);
    } else if (std::fabs(y3 - y2) < kSame) {
        const double m1 = -(x2 - x1) / (y2 - y1);
        xc = mx2;
        yc = my1 + m1 * (xc - mx1);
    } else {
        const double m1 = -(x2 - x1) / (y2 - y1);
        const double m2 = -(x3 - x2) / (y3 - y2);
        if (m1 != m2) {
            xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
            yc = my1 + m1 * (xc - mx1);
        } else {
            xc = (x1 + x2 + x3) / 3;
            yc = (y1 + y2 + y3) / 3;
        }
    }
    const double ex = x2 - xc;
    const double ey = y2 - yc;
    rsqr = ex * ex + ey * ey;
    return true;
}

// ---- Insertion order --------------------------------------------------------------------------

// Position of the cell (x, y) along a Hilbert curve over a 2^16 x 2^16 grid, four bits of each
// coordinate at a time. The curve's orientation in a quadrant is one of four (swapped or not,
// mirrored or not); a table gives, for an orientation and four bits of x and y, the eight bits
// of the position and the orientation that follows.
std::uint32_t hilbertIndex(std::uint32_t x, std::uint32_t y)
{
    struct Table {
        std::array<std::uint16_t, 4 * 256> entry;  // position bits << 2 | next orientation
        Table()
        {
            for (std::uint32_t start = 0; start < 4; ++start)
                for (std::uint32_t xy = 0; xy < 256; ++xy) {
                    std::uint32_t state = start, digits = 0;
                    for (int bit = 3; bit >= 0; --bit) {
                        std::uint32_t rx = (xy >> (4 + bit)) & 1, ry = (xy >> bit) & 1;
                        if (state & 2) {
                            rx ^= 1;
                            ry ^= 1;
                        }
                        if (state & 1)
                            std::swap(rx, ry);
                        digits = digits << 2 | ((3 * rx) ^ ry);
                        if (ry == 0)
                            state ^= rx == 1 ? 3 : 1;
                    }
                    entry[start * 256 + xy] = static_cast<std::uint16_t>(digits << 2 | state);
                }
        }
    };
    static const Table table;
    std::uint32_t d = 0, state = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const std::uint32_t e = table.entry[state * 256 + (((x >> shift) & 15) << 4 | ((y >> shift) & 15))];
        d = d << 8 | e >> 2;
        state = e & 3;
    }
    return d;
}

std::uint64_t mix(std::uint64_t v)
{
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// Biased randomized insertion order of the vertices 1 .. n (all finite): the points fall into
// rounds of growing size (each round about eight times the one before, by a fixed hash so that
// the result does not change from run to run), and each round follows a Hilbert curve. Within a
// round consecutive points lie close together, so the walk to the next point is short; the rounds
// keep the early triangulation from degenerating on sorted input.
std::vector<std::int32_t> insertionOrder(const std::vector<DelaunayVertex>& v, int n)
{
    double xmin = v[1].X, xmax = xmin, ymin = v[1].Y, ymax = ymin;
    for (int i = 2; i <= n; ++i) {
        xmin = std::min(xmin, v[i].X);
        xmax = std::max(xmax, v[i].X);
        ymin = std::min(ymin, v[i].Y);
        ymax = std::max(ymax, v[i].Y);
    }
    const double extent = std::max(xmax - xmin, ymax - ymin);
    double scale = extent > 0 ? 65535.0 / extent : 0.0;
    if (!std::isfinite(scale))
        scale = 0.0;
    std::vector<std::uint64_t> keys(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const auto cx = static_cast<std::uint32_t>(std::clamp((v[i].X - xmin) * scale, 0.0, 65535.0));
        const auto cy = static_cast<std::uint32_t>(std::clamp((v[i].Y - ymin) * scale, 0.0, 65535.0));
        // Round 7 is the last and largest; each 3 bits of the hash below 1/8 move a point a
        // round earlier.
        std::uint64_t h = mix(static_cast<std::uint64_t>(i));
        std::uint64_t round = 7;
        while (round > 0 && (h & 7) == 0) {
            --round;
            h >>= 3;
        }
        // Round, curve position and vertex in one key: sorting the keys sorts the vertices.
        keys[i - 1] = (round << 32 | hilbertIndex(cx, cy)) << 29 | static_cast<std::uint64_t>(i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::int32_t> order(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
        order[k] = static_cast<std::int32_t>(keys[k] & ((std::uint64_t{1} << 29) - 1));
    return order;
}

// ---- Triangulation ----------------------------------------------------------------------------

struct XY {
    double x, y;
};

constexpr std::int32_t kInfinite = -1;  // the vertex at infinity that closes the hull

inline int next3(int i) { return i == 2 ? 0 : i + 1; }
inline int prev3(int i) { return i == 0 ? 2 : i - 1; }

// Triangles t = 1, 2, ... live in the output's own records (their vertices V1, V2, V3 counter-
// clockwise, numbered in insertion order until the end), so that no second copy is made. Edge i
// of a triangle runs from vertex i+1 to vertex i+2 (opposite vertex i), and adj_[3t+i] is the edge
// 3u+j of the neighbour u that shares it. Every hull edge has a neighbour with the vertex at
// infinity, whose "circumcircle" is the open half-plane beyond the edge together with the open
// edge itself. With it, points outside the hull are inserted like points inside, and no start
// triangle exists whose removal could take hull triangles with it.
class Builder {
public:
    Builder(const std::vector<XY>& p, std::vector<DelaunayTriangle>& tris) : p_(p), tris_(tris) {}

    void reserve(std::size_t points)
    {
        tris_.reserve(2 * points + 1);
        adj_.reserve(6 * points + 3);
    }
    void start(std::int32_t a, std::int32_t b, std::int32_t c);
    // False when the point was not inserted (it coincides with a vertex).
    bool insert(std::int32_t p);
    void releaseLinks()
    {
        adj_.clear();
        adj_.shrink_to_fit();
    }

private:
    using Corners = std::array<std::int32_t, 3>;
    Corners corners(std::int32_t t) const
    {
        const DelaunayTriangle& r = tris_[static_cast<std::size_t>(t)];
        return {r.V1, r.V2, r.V3};
    }
    void set(std::int32_t t, std::int32_t a, std::int32_t b, std::int32_t c)
    {
        DelaunayTriangle& r = tris_[static_cast<std::size_t>(t)];
        r.V1 = a;
        r.V2 = b;
        r.V3 = c;
    }
    std::int32_t append()
    {
        tris_.emplace_back();
        adj_.resize(adj_.size() + 3);
        return static_cast<std::int32_t>(tris_.size() - 1);
    }
    int orient(std::int32_t a, std::int32_t b, std::int32_t c) const
    {
        return orientation(p_[a].x, p_[a].y, p_[b].x, p_[b].y, p_[c].x, p_[c].y);
    }
    bool conflict(std::int32_t t, std::int32_t p) const;
    bool beyondHullEdge(std::int32_t a, std::int32_t b, std::int32_t p) const;
    std::int32_t locate(std::int32_t p);
    std::uint32_t random()
    {
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        return rng_;
    }

    const std::vector<XY>& p_;
    std::vector<DelaunayTriangle>& tris_;
    std::vector<std::int32_t> adj_;
    std::int32_t last_ = 1;  // a finite triangle at the last inserted point
    std::uint32_t rng_ = 2463534242u;

    struct Frame {
        std::int32_t t;
        int edge;
        int left;
    };
    struct Boundary {
        std::int32_t a, b, outside;
    };
    std::vector<Frame> stack_;
    std::vector<std::int32_t> cavity_;
    std::vector<Boundary> boundary_;
};

void Builder::start(std::int32_t a, std::int32_t b, std::int32_t c)
{
    const std::int32_t g = kInfinite;
    tris_.resize(1);
    adj_.assign(3, -1);
    const Corners first[4] = {{a, b, c}, {b, a, g}, {c, b, g}, {a, c, g}};
    for (const Corners& v : first)
        set(append(), v[0], v[1], v[2]);
    // Pair every edge with the one running the other way.
    for (int e = 3; e < 15; ++e)
        for (int f = 3; f < 15; ++f) {
            const Corners u = corners(e / 3), w = corners(f / 3);
            if (u[next3(e % 3)] == w[prev3(f % 3)] && u[prev3(e % 3)] == w[next3(f % 3)])
                adj_[e] = f;
        }
    last_ = 1;
}

// p lies beyond the hull edge running from a to b (the hull on its right), or on the open edge.
bool Builder::beyondHullEdge(std::int32_t a, std::int32_t b, std::int32_t p) const
{
    const int o = orient(a, b, p);
    if (o != 0)
        return o > 0;
    const XY &pa = p_[a], &pb = p_[b], &pp = p_[p];
    if (pa.x != pb.x)
        return (pa.x < pp.x && pp.x < pb.x) || (pb.x < pp.x && pp.x < pa.x);
    return (pa.y < pp.y && pp.y < pb.y) || (pb.y < pp.y && pp.y < pa.y);
}

bool Builder::conflict(std::int32_t t, std::int32_t p) const
{
    const Corners v = corners(t);
    if (v[0] < 0)
        return beyondHullEdge(v[1], v[2], p);
    if (v[1] < 0)
        return beyondHullEdge(v[2], v[0], p);
    if (v[2] < 0)
        return beyondHullEdge(v[0], v[1], p);
    const XY &a = p_[v[0]], &b = p_[v[1]], &c = p_[v[2]], &d = p_[p];
    return inCircle(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y) > 0;
}

// A triangle whose circle holds p: the finite triangle that contains it, or the infinite one
// beyond the hull edge it lies outside of. Walks from the last triangle across any edge that has
// p on its far side, starting with a random edge so that the walk cannot cycle. 0 when p is a
// vertex already.
std::int32_t Builder::locate(std::int32_t p)
{
    std::int32_t t = last_;
    int entered = -1;
    // A walk longer than there are triangles means the decisions were inconsistent (coordinates
    // too large for exact products); the point is skipped rather than looping.
    for (std::size_t steps = 0; steps <= tris_.size(); ++steps) {
        const Corners v = corners(t);
        const int first = static_cast<int>(random() % 3);
        int crossed = -1;
        for (int k = 0; k < 3; ++k) {
            const int i = (first + k) % 3;
            if (i != entered && orient(v[next3(i)], v[prev3(i)], p) < 0) {
                crossed = i;
                break;
            }
        }
        if (crossed < 0) {
            const XY& q = p_[p];
            for (int k = 0; k < 3; ++k)
                if (p_[v[k]].x == q.x && p_[v[k]].y == q.y)
                    return 0;
            return t;
        }
        const std::int32_t e = adj_[3 * static_cast<std::size_t>(t) + crossed];
        t = e / 3;
        entered = e % 3;
        const Corners u = corners(t);
        if (u[0] < 0 || u[1] < 0 || u[2] < 0)
            return t;
    }
    return 0;
}

bool Builder::insert(std::int32_t p)
{
    const std::int32_t seed = locate(p);
    if (seed == 0)
        return false;
    // The triangles whose circles hold p form a star-shaped region around p with every vertex on
    // its border (a tree of triangles). Visiting it depth-first, each triangle's edges in
    // counter-clockwise order from the one it was entered by, lists the border edges in
    // counter-clockwise order.
    cavity_.clear();
    boundary_.clear();
    stack_.clear();
    cavity_.push_back(seed);
    stack_.push_back({seed, 0, 3});
    const std::size_t limit = tris_.size();
    while (!stack_.empty()) {
        Frame& f = stack_.back();
        if (f.left == 0) {
            stack_.pop_back();
            continue;
        }
        const int i = f.edge;
        const std::int32_t t = f.t;
        f.edge = next3(i);
        --f.left;
        const std::int32_t e = adj_[3 * static_cast<std::size_t>(t) + i];
        const std::int32_t u = e / 3;
        if (conflict(u, p)) {
            if (cavity_.size() >= limit)
                return false;  // inconsistent decisions, as in locate
            cavity_.push_back(u);
            stack_.push_back({u, next3(e % 3), 2});
        } else {
            const Corners v = corners(t);
            boundary_.push_back({v[next3(i)], v[prev3(i)], e});
        }
    }
    const std::size_t m = boundary_.size();
    if (m != cavity_.size() + 2)
        return false;  // not a disk: inconsistent decisions; nothing was changed yet
    // New triangles (a, b, p) on the border edges; the cavity's slots are reused, two are added.
    cavity_.push_back(append());
    cavity_.push_back(append());
    bool lastSet = false;
    for (std::size_t k = 0; k < m; ++k) {
        const std::int32_t t = cavity_[k];
        const Boundary& b = boundary_[k];
        set(t, b.a, b.b, p);
        const std::int32_t following = cavity_[k + 1 == m ? 0 : k + 1];
        const std::int32_t preceding = cavity_[k == 0 ? m - 1 : k - 1];
        std::int32_t* link = &adj_[3 * static_cast<std::size_t>(t)];
        link[0] = 3 * following + 1;
        link[1] = 3 * preceding;
        link[2] = b.outside;
        adj_[static_cast<std::size_t>(b.outside)] = 3 * t + 2;
        if (!lastSet && b.a >= 0 && b.b >= 0) {
            last_ = t;
            lastSet = true;
        }
    }
    return true;
}

}  // namespace

int DelaunayOrientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    return orientation(ax, ay, bx, by, cx, cy);
}

int DelaunayInCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                     double dy)
{
    return inCircle(ax, ay, bx, by, cx, cy, dx, dy);
}

// The duplicate test looks only at the points in the cells that the tolerance box around the new
// point touches. Cells are hashed into chains; chains may mix cells, the coordinate test decides.
struct TDelaunay::DuplicateIndex {
    // Cells several times the tolerance: the box around a point mostly stays in one cell, so a
    // look-up mostly reads one chain.
    static constexpr double kCell = 1.6e-5;
    std::vector<std::int32_t> head;  // first vertex of a chain, 0 for none
    std::vector<std::int32_t> next;  // next vertex of the same chain
    int indexed = 0;                 // vertices 1 .. indexed are in the index

    static std::int64_t cellOf(double v)
    {
        // Truncation is monotone like floor; cell 0 is twice as wide, which does no harm.
        constexpr double limit = 2251799813685248.0;  // 2^51: cell numbers stay exact
        return static_cast<std::int64_t>(std::clamp(v / kCell, -limit, limit));
    }
    std::size_t chainOf(std::int64_t cx, std::int64_t cy) const
    {
        std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull
                          ^ static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & (head.size() - 1);
    }
    void link(const std::vector<DelaunayVertex>& v, int index)
    {
        const std::size_t c = chainOf(cellOf(v[index].X), cellOf(v[index].Y));
        next[index] = head[c];
        head[c] = index;
    }
    void insert(const std::vector<DelaunayVertex>& v, int index)
    {
        if (next.size() <= static_cast<std::size_t>(index))
            next.resize(std::max<std::size_t>(index + 1, next.size() * 2));
        if (head.size() <= static_cast<std::size_t>(index)) {
            head.assign(std::max<std::size_t>(64, head.size() * 2), 0);
            for (int i = 1; i < index; ++i)
                link(v, i);
        }
        link(v, index);
        indexed = index;
    }
    bool holds(const std::vector<DelaunayVertex>& v, double x, double y) const
    {
        if (head.empty())
            return false;
        // The margin beyond 1e-6 covers the rounding of x - mx and x + mx.
        const double mx = std::max(1.5e-6, std::fabs(x) * 0x1p-50);
        const double my = std::max(1.5e-6, std::fabs(y) * 0x1p-50);
        const std::int64_t cx1 = cellOf(x + mx), cy0 = cellOf(y - my), cy1 = cellOf(y + my);
        for (std::int64_t cx = cellOf(x - mx); cx <= cx1; ++cx)
            for (std::int64_t cy = cy0; cy <= cy1; ++cy)
                for (std::int32_t k = head[chainOf(cx, cy)]; k != 0; k = next[k])
                    if (std::fabs(x - v[k].X) < kSame && std::fabs(y - v[k].Y) < kSame)
                        return true;
        return false;
    }
};


TDelaunay::TDelaunay() : Vertices(1), DelaunayTriangles(1) {}

TDelaunay::~TDelaunay() = default;

void TDelaunay::AddPoint(int number, double x, double y)
{
    // A NaN coordinate put the point into many triangles of a corrupt mesh; an infinite one hung the duplicate search.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    try {
        if (!duplicates_ || duplicates_->indexed != NextVertex - 1) {
            duplicates_ = std::make_unique<DuplicateIndex>();
            for (int i = 1; i < NextVertex; ++i)
                duplicates_->insert(Vertices, i);
        }
        if (duplicates_->holds(Vertices, x, y))
            return;
        if (static_cast<int>(Vertices.size()) <= NextVertex)
            Vertices.resize(static_cast<std::size_t>(NextVertex) + 1);
        Vertices[NextVertex] = {number, x, y};
        ++NextVertex;
        duplicates_->insert(Vertices, NextVertex - 1);
    } catch (const std::bad_alloc&) {
        duplicates_.reset();  // rebuilt on the next call
        outOfMemory_ = true;
    }
}

int TDelaunay::Mesh()
{
    duplicates_.reset();  // its memory is better spent on the triangles; rebuilt on demand
    if (ProgressBar)
        ProgressBar->ShowProgressBar();
    const int n = NextVertex - 1;
    // The exact decisions need degree-4 products that stay inside a double's range.
    for (int i = 1; i <= n && i < static_cast<int>(Vertices.size()); ++i)
        if (std::abs(Vertices[i].X) > DelaunayCoordinateLimit || std::abs(Vertices[i].Y) > DelaunayCoordinateLimit) {
            TriangleCount = 0;
            DelaunayTriangles.assign(1, DelaunayTriangle{});
            if (ProgressBar)
                ProgressBar->HideProgressBar();
            return DelaunayDegenerate;
        }
    if (n >= 3)
        TriangleCount = Triangulate(n);
    if (ProgressBar)
        ProgressBar->HideProgressBar();
    if (outOfMemory_) {
        outOfMemory_ = false;
        return DelaunayOutOfMemory;
    }
    return 0;
}

void TDelaunay::GetTriangle(int index, int& first, int& second, int& third) const
{
    if (index < 1 || index > TriangleCount) {
        first = second = third = 0;
        return;
    }
    const DelaunayTriangle& t = DelaunayTriangles[index];
    first = Vertices[t.V1].PointNumber;
    second = Vertices[t.V2].PointNumber;
    third = Vertices[t.V3].PointNumber;
}

void TDelaunay::SortVerticesByX(int first, int last)
{
    duplicates_.reset();
    if (first < 1 || last >= static_cast<int>(Vertices.size()))
        return;
    // Recursing into the smaller part and looping on the larger one sorts exactly like the plain
    // recursion (the two parts are disjoint) without a deep stack.
    std::int64_t lo = first;
    std::int64_t hi = last;
    while (lo < hi) {
        const double pivot = Vertices[(lo + hi) / 2].X;
        std::int64_t i = lo;
        std::int64_t j = hi;
        do {
            while (Vertices[i].X < pivot)
                ++i;
            while (Vertices[j].X > pivot)
                --j;
            if (i <= j) {
                std::swap(Vertices[i], Vertices[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j)
                SortVerticesByX(static_cast<int>(lo), static_cast<int>(j));
            lo = i;
        } else {
            if (i < hi)
                SortVerticesByX(static_cast<int>(i), static_cast<int>(hi));
            hi = j;
        }
    }
}

bool TDelaunay::InCircum(double xp, double yp, double x1, double y1, double x2, double y2,
                         double x3, double y3, double& Xc, double& Yc, double& R, int index)
{
    DelaunayTriangle scratch;
    const bool cached = index >= 1 && static_cast<std::size_t>(index) < DelaunayTriangles.size();
    DelaunayTriangle& t = cached ? DelaunayTriangles[index] : scratch;
    if (t.CircleKnown == 1) {
        Xc = t.Xc;
        Yc = t.Yc;
        R = t.R;
        const double dx = xp - Xc;
        const double dy = yp - Yc;
        return dx * dx + dy * dy <= R * R;
    }
    double xc = 0, yc = 0, rsqr = 0;
    if (!circumCircle(x1, y1, x2, y2, x3, y3, xc, yc, rsqr)) {
        ++CoincidentTests;
        Services().ShowMessage(QStringLiteral("INCIRCUM - F - Points are coincident !!"));
        return false;
    }
    Xc = t.Xc = xc;
    Yc = t.Yc = yc;
    R = t.R = std::sqrt(rsqr);
    t.CircleKnown = 1;
    const double dx = xp - Xc;
    const double dy = yp - Yc;
    return dx * dx + dy * dy <= rsqr;
}

// Exact signs over a vertex at infinity, not the super-triangle sweep with 1e-6 tests: that overlaps or drops triangles.
int TDelaunay::Triangulate(int n)
{
    if (n < 3 || n > NextVertex - 1 || static_cast<int>(Vertices.size()) <= n)
        return 0;
    // Vertices filled directly bypass AddPoint; a NaN vertex ends up in many triangles of a corrupt mesh.
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(Vertices[i].X) || !std::isfinite(Vertices[i].Y))
            return 0;
    if (ProgressBar)
        ProgressBar->SetProgressPosition(10);
    DelaunayTriangles.clear();
    DelaunayTriangles.shrink_to_fit();
    try {
        // The sort keys hold a vertex index in 29 bits; more points would not fit in memory anyway.
        if (n >= (1 << 29))
            throw std::bad_alloc();
        const std::vector<std::int32_t> order = insertionOrder(Vertices, n);
        std::vector<XY> points(order.size());
        for (int k = 0; k < n; ++k)
            points[k] = {Vertices[order[k]].X, Vertices[order[k]].Y};

        // The first triangle: the first point, the next one apart from it and the next one off
        // their line. None: all points lie on one line, which has no triangles.
        const std::int32_t a = 0;
        std::int32_t b = 1;
        while (b < n && points[b].x == points[a].x && points[b].y == points[a].y)
            ++b;
        std::int32_t c = b + 1;
        const auto turn = [&](std::int32_t u, std::int32_t v, std::int32_t w) {
            return orientation(points[u].x, points[u].y, points[v].x, points[v].y, points[w].x, points[w].y);
        };
        while (c < n && turn(a, b, c) == 0)
            ++c;
        if (c >= n) {
            DelaunayTriangles.resize(1);
            return 0;
        }

        Builder builder(points, DelaunayTriangles);
        builder.reserve(order.size());
        if (turn(a, b, c) > 0)
            builder.start(a, b, c);
        else
            builder.start(a, c, b);
        for (std::int32_t k = 0; k < n; ++k) {
            if (ProgressBar && (k + 1) % 1000 == 0)
                ProgressBar->SetProgressPosition(static_cast<int>(std::nearbyint((k + 1) * 100.0 / n)));
            if (k != a && k != b && k != c)
                builder.insert(k);
        }
        builder.releaseLinks();

        // Triangles at infinity go; the rest get their vertices' own indexes and turn clockwise,
        // the winding the meshes have always had (their normals point down).
        std::size_t count = 0;
        for (std::size_t t = 1; t < DelaunayTriangles.size(); ++t) {
            const DelaunayTriangle r = DelaunayTriangles[t];
            if (r.V1 < 0 || r.V2 < 0 || r.V3 < 0)
                continue;
            DelaunayTriangle& out = DelaunayTriangles[++count];
            out = DelaunayTriangle{};
            out.V1 = order[r.V1];
            out.V2 = order[r.V3];
            out.V3 = order[r.V2];
        }
        DelaunayTriangles.resize(count + 1);
        return static_cast<int>(count);
    } catch (const std::bad_alloc&) {
        DelaunayTriangles.clear();
        DelaunayTriangles.shrink_to_fit();
        try {
            DelaunayTriangles.resize(1);
        } catch (const std::bad_alloc&) {
        }
        outOfMemory_ = true;
        return 0;
    }
}
