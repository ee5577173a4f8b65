#include "Delaunay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "Services.h"

// The sweep gives triangles whose numbering depends on the order in which the plain algorithm
// meets them: every open triangle is tested against the new point in slot order, a triangle whose
// circumcircle holds the point is replaced by the last one, and the new triangles are appended in
// the order of the cavity edges left over. The code below keeps that outcome exactly but finds the
// triangles to test through an index of their circumcircles instead of scanning them all: the
// index yields every triangle whose circle may hold the point (with margins well above rounding),
// and each candidate is decided by the very same floating-point test as in the scan. The slot
// order is then replayed from the set of triangles hit, so triangles and numbering stay the same.

namespace {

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

double cross(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Triangulation state of one Triangulate run. Triangles live in a pool under stable ids; idOf
// maps the plain algorithm's slots to ids.
class Sweep {
public:
    Sweep(const std::vector<DelaunayVertex>& vertices, int n, TevoServices* progress)
        : V(vertices), n_(n), progress_(progress)
    {
    }

    // Returns the slot list (slot 0 unused) of the final triangles.
    std::vector<std::array<std::int32_t, 3>> run();
    std::int64_t coincident = 0;

private:
    enum : std::uint32_t { kAlive = 1, kNoCircle = 2, kLoose = 4, kHit = 8 };
    struct Tri {  // what the in-circle test reads comes first, in one cache line mostly
        double xc, yc, r;
        std::int32_t created;  // the point whose insertion made it (0: the super-triangle)
        std::uint32_t state;
        std::int32_t v[3];
        std::int32_t slot;
    };

    void create(int a, int b, int c, int point);
    void beginStrip(int first);
    void enlist(std::int32_t id, double xa);
    // Level-0 bucket of a Y: the number of bounds at or below it. Any monotone function would do,
    // as long as registration and lookup use the same; a table over Y narrows the search.
    int tableCell(double y) const
    {
        const double c = (y - stripYlo_) * tableScale_;
        return c <= 0 ? 0 : c >= tableLast_ ? tableLast_ : static_cast<int>(c);
    }
    int bucketOf(double y) const
    {
        const int c = tableCell(y);
        int b = tableStart_[c];
        const int end = tableStart_[c + 1];
        while (b < end && bounds_[b] <= y)
            ++b;
        return b;
    }
    int test(Tri& t, int i, double xp, double yp) const;
    void collectHits(std::int32_t* link, int i, double xp, double yp);
    void collectLooseHits(int i, double xp, double yp);
    void removeHits();
    void cancelSharedEdges();

    const std::vector<DelaunayVertex>& V;
    const int n_;
    TevoServices* progress_;

    std::vector<Tri> tris_{1};
    std::vector<std::int32_t> idOf_{0};  // slot -> id; size is ntri + 1
    std::vector<std::int32_t> free_, pendingFree_;
    std::vector<std::int32_t> active_;  // triangles with a circle that may still hold points
    std::vector<std::int32_t> loose_;   // circles too large to index: tested for every point

    // Index of the current strip of points: the triangles whose circle may hold a point of the
    // strip, by the Y range that the circle covers there. Level 0 cuts the strip's points into
    // buckets of a few points by Y; each level above joins two cells of the one below. A range
    // goes to the lowest level where it touches at most four cells, so a large circle costs no
    // more than a small one.
    int stripLast_ = 0;
    double stripXb_ = 0, stripYlo_ = 0, stripYhi_ = 0;
    int stripSize_ = 0;
    std::vector<double> bounds_;  // lower Y of the level-0 buckets 1, 2, ...
    double tableScale_ = 0;
    int tableLast_ = 0;
    std::vector<std::int32_t> tableStart_;  // first bound in each table cell or after it
    std::vector<std::size_t> levelStart_;
    struct Node {
        std::int32_t id, next;
    };
    std::vector<std::int32_t> heads_;  // first node of each cell's list, -1 for none
    std::vector<Node> nodes_;
    std::vector<double> ys_;

    std::vector<std::int32_t> hits_;
    std::vector<std::pair<std::int32_t, std::int32_t>> edges_;
    std::vector<char> cleared_;
    // Edges waiting for their reverse, by vertex pair: a small hash table reset after each point.
    struct EdgeSlot {
        std::uint64_t key = 0;
        std::uint32_t round = 0;  // the entry is empty unless it equals round_
        std::int32_t first = -1, last = -1;
    };
    std::vector<EdgeSlot> edgeTable_;
    std::uint32_t round_ = 0;
    std::vector<std::int32_t> waitNext_;
};

void Sweep::create(int a, int b, int c, int point)
{
    std::int32_t id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<std::int32_t>(tris_.size());
        tris_.emplace_back();
    }
    Tri& t = tris_[id];
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.created = point;
    t.slot = static_cast<std::int32_t>(idOf_.size());
    idOf_.push_back(id);
    double rsqr = 0;
    if (!circumCircle(V[a].X, V[a].Y, V[b].X, V[b].Y, V[c].X, V[c].Y, t.xc, t.yc, rsqr)) {
        // Tested, and reported, for every later point; never holds one.
        t.xc = t.yc = t.r = 0;
        t.state = kAlive | kNoCircle;
        coincident += n_ - point;
        return;
    }
    t.r = std::sqrt(rsqr);
    constexpr double big = 1e150;
    if (!(std::fabs(t.xc) < big && std::fabs(t.yc) < big && t.r < big)) {
        t.state = kAlive | kLoose;
        loose_.push_back(id);
        return;
    }
    t.state = kAlive;
    active_.push_back(id);
    if (point >= 1 && point < stripLast_)
        enlist(id, V[point + 1].X);
}

// Registers the triangle in the buckets whose points (with X >= xa) its circle may hold. The
// margins are far above the rounding error of the in-circle test, so no hit is ever missed.
void Sweep::enlist(std::int32_t id, double xa)
{
    const Tri& t = tris_[id];
    // r * r differs from the squared radius of the first test by a few units in the last place,
    // far within the margin.
    const double rsqr = t.r * t.r;
    double d = 0;
    if (t.xc < xa)
        d = xa - t.xc;
    else if (t.xc > stripXb_)
        d = t.xc - stripXb_;
    const double h2 = rsqr * (1 + 1e-9) - d * d * (1 - 1e-9);
    if (!(h2 >= 0))
        return;
    const double h = (d == 0 ? t.r * (1 + 1e-9) : std::sqrt(h2)) * (1 + 1e-9);
    const double tol = 1e-9 * (std::fabs(t.yc) + h) + std::numeric_limits<double>::min();
    const double lo = t.yc - h - tol;
    const double hi = t.yc + h + tol;
    if (lo > stripYhi_ || hi < stripYlo_)
        return;
    int b0 = bucketOf(lo);
    int b1 = bucketOf(hi);
    std::size_t level = 0;
    while (b1 - b0 > 3) {
        b0 >>= 1;
        b1 >>= 1;
        ++level;
    }
    for (int b = b0; b <= b1; ++b) {
        std::int32_t& head = heads_[levelStart_[level] + b];
        nodes_.push_back({id, head});
        head = static_cast<std::int32_t>(nodes_.size()) - 1;
    }
}

void Sweep::beginStrip(int first)
{
    stripLast_ = std::min(n_, first + stripSize_ - 1);
    const double xa = V[first].X;
    stripXb_ = V[stripLast_].X;
    ys_.clear();
    for (int i = first; i <= stripLast_; ++i)
        ys_.push_back(V[i].Y);
    std::sort(ys_.begin(), ys_.end());
    stripYlo_ = ys_.front();
    stripYhi_ = ys_.back();
    constexpr std::size_t perBucket = 4;
    bounds_.clear();
    for (std::size_t k = perBucket; k < ys_.size(); k += perBucket)
        bounds_.push_back(ys_[k]);
    const int nb = static_cast<int>(bounds_.size());
    tableLast_ = nb;
    tableScale_ = stripYhi_ > stripYlo_ ? (nb + 1) / (stripYhi_ - stripYlo_) : 0.0;
    if (!std::isfinite(tableScale_))
        tableScale_ = 0.0;
    tableStart_.assign(static_cast<std::size_t>(nb) + 2, nb);
    for (int c = 0, k = 0; c <= nb; ++c) {
        while (k < nb && tableCell(bounds_[k]) < c)
            ++k;
        tableStart_[c] = k;
    }
    levelStart_.clear();
    std::size_t cells = 0;
    for (std::size_t count = bounds_.size() + 1;; count = (count + 1) / 2) {
        levelStart_.push_back(cells);
        cells += count;
        if (count == 1)
            break;
    }
    heads_.assign(cells, -1);
    nodes_.clear();

    // A triangle whose circle lies wholly left of the strip is done for good: the points come
    // in X order.
    std::size_t keep = 0;
    for (const std::int32_t id : active_) {
        const Tri& t = tris_[id];
        if (!(t.state & kAlive) || t.xc + t.r < xa)
            continue;
        active_[keep++] = id;
        enlist(id, xa);
    }
    active_.resize(keep);
    keep = 0;
    for (const std::int32_t id : loose_) {
        const Tri& t = tris_[id];
        if ((t.state & kAlive) && !(t.xc + t.r < xa))
            loose_[keep++] = id;
    }
    loose_.resize(keep);
    // No list refers to these any more: they may be reused.
    free_.insert(free_.end(), pendingFree_.begin(), pendingFree_.end());
    pendingFree_.clear();
}

// The plain algorithm's test of an open triangle: closed once its circle lies left of the point,
// otherwise hit when the point lies inside or on the circle. The first test after a triangle's
// creation compares with the squared radius as computed, later ones with the cached radius squared.
// -1: closed or gone, to be dropped from the list; 1: hit; 0: neither.
inline int Sweep::test(Tri& t, int i, double xp, double yp) const
{
    if (!(t.state & kAlive) || t.xc + t.r < xp)
        return -1;
    if (t.state & kHit)
        return 0;
    const double dx = xp - t.xc;
    const double dy = yp - t.yc;
    double rsqr;
    if (t.created == i - 1) {
        const double ex = V[t.v[1]].X - t.xc;
        const double ey = V[t.v[1]].Y - t.yc;
        rsqr = ex * ex + ey * ey;
    } else {
        rsqr = t.r * t.r;
    }
    return dx * dx + dy * dy <= rsqr ? 1 : 0;
}

void Sweep::collectHits(std::int32_t* link, int i, double xp, double yp)
{
    while (*link >= 0) {
        Node& node = nodes_[*link];
        Tri& t = tris_[node.id];
        const int r = test(t, i, xp, yp);
        if (r < 0) {
            *link = node.next;
            continue;
        }
        if (r > 0) {
            t.state |= kHit;
            hits_.push_back(node.id);
        }
        link = &node.next;
    }
}

void Sweep::collectLooseHits(int i, double xp, double yp)
{
    std::size_t k = 0;
    while (k < loose_.size()) {
        Tri& t = tris_[loose_[k]];
        const int r = test(t, i, xp, yp);
        if (r < 0) {
            loose_[k] = loose_.back();
            loose_.pop_back();
            continue;
        }
        if (r > 0) {
            t.state |= kHit;
            hits_.push_back(loose_[k]);
        }
        ++k;
    }
}

// Replays the plain scan over the slots: a hit triangle is replaced by the last one, which is
// examined next in the same slot.
void Sweep::removeHits()
{
    std::sort(hits_.begin(), hits_.end(),
              [this](std::int32_t a, std::int32_t b) { return tris_[a].slot < tris_[b].slot; });
    edges_.clear();
    for (const std::int32_t first : hits_) {
        if (!(tris_[first].state & kHit))
            continue;  // already removed after moving into a lower slot
        const std::int32_t slot = tris_[first].slot;
        std::int32_t cur = first;
        for (;;) {
            Tri& t = tris_[cur];
            edges_.emplace_back(t.v[0], t.v[1]);
            edges_.emplace_back(t.v[1], t.v[2]);
            edges_.emplace_back(t.v[2], t.v[0]);
            t.state = 0;
            pendingFree_.push_back(cur);
            const std::int32_t last = idOf_.back();
            idOf_.pop_back();
            if (last == cur)
                break;
            idOf_[slot] = last;
            tris_[last].slot = slot;
            if (!(tris_[last].state & kHit))
                break;
            cur = last;
        }
    }
}

// Each edge cancels against the first later edge that runs the other way between the same two
// vertices and is still there; edges in the same direction never cancel. Taking the edges in
// order and pairing each with the earliest edge still waiting for its reverse gives exactly these
// pairs.
void Sweep::cancelSharedEdges()
{
    const std::size_t m = edges_.size();
    cleared_.assign(m, 0);
    waitNext_.resize(m);
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * m)
        ++bits;
    if (edgeTable_.size() < (std::size_t{1} << bits))
        edgeTable_.resize(std::size_t{1} << bits);
    if (++round_ == 0) {
        edgeTable_.assign(edgeTable_.size(), EdgeSlot{});
        round_ = 1;
    }
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    const std::uint32_t round = round_;
    const auto slotOf = [&](std::uint64_t key) {
        std::size_t e = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (edgeTable_[e].round == round && edgeTable_[e].key != key)
            e = (e + 1) & mask;
        return e;
    };
    for (std::size_t k = 0; k < m; ++k) {
        const auto [a, b] = edges_[k];
        const std::uint64_t key = std::uint64_t{static_cast<std::uint32_t>(std::min(a, b))} << 32
                                  | static_cast<std::uint32_t>(std::max(a, b));
        const std::size_t e = slotOf(key);
        EdgeSlot& w = edgeTable_[e];
        if (w.round != round) {
            w.round = round;
            w.key = key;
            w.first = -1;
        } else if (w.first >= 0 && edges_[w.first].first != a) {
            // The waiting edges of a pair all run one way: any edge the other way would have
            // paired with them.
            const std::int32_t p = w.first;
            w.first = waitNext_[p];
            cleared_[p] = cleared_[k] = 1;
            continue;
        }
        waitNext_[k] = -1;
        if (w.first < 0)
            w.first = static_cast<std::int32_t>(k);
        else
            waitNext_[w.last] = static_cast<std::int32_t>(k);
        w.last = static_cast<std::int32_t>(k);
    }
}

std::vector<std::array<std::int32_t, 3>> Sweep::run()
{
    const int n = n_;
    // Strips of about 2 sqrt(n) points: a few points wide on evenly spread clouds.
    stripSize_ = std::min(n, std::max(64, static_cast<int>(2 * std::sqrt(static_cast<double>(n)))));
    tris_.reserve(static_cast<std::size_t>(2) * n + 16 + static_cast<std::size_t>(16) * stripSize_);
    idOf_.reserve(static_cast<std::size_t>(2) * n + 16);
    create(n + 1, n + 2, n + 3, 0);

    for (int i = 1; i <= n; ++i) {
        if (progress_ && i % 1000 == 0)
            progress_->SetProgressPosition(static_cast<int>(std::nearbyint(i * 100.0 / n)));
        if (i > stripLast_)
            beginStrip(i);
        const double xp = V[i].X;
        const double yp = V[i].Y;
        hits_.clear();
        const int b = bucketOf(yp);
        for (std::size_t level = 0; level < levelStart_.size(); ++level)
            collectHits(&heads_[levelStart_[level] + (b >> level)], i, xp, yp);
        collectLooseHits(i, xp, yp);
        removeHits();
        cancelSharedEdges();
        for (std::size_t e = 0; e < edges_.size(); ++e)
            if (!cleared_[e])
                create(edges_[e].first, edges_[e].second, i, i);
    }

    // Triangles with a super-triangle vertex go, each replaced by the last one.
    int ntri = static_cast<int>(idOf_.size()) - 1;
    if (ntri >= 1) {
        int j = 0;
        do {
            ++j;
            const Tri& t = tris_[idOf_[j]];
            if (t.v[0] > n || t.v[1] > n || t.v[2] > n) {
                idOf_[j] = idOf_[ntri];
                --ntri;
                --j;
            }
        } while (j < ntri);
    }
    std::vector<std::array<std::int32_t, 3>> result(static_cast<std::size_t>(ntri) + 1);
    for (int s = 1; s <= ntri; ++s) {
        const Tri& t = tris_[idOf_[s]];
        result[s] = {t.v[0], t.v[1], t.v[2]};
    }
    return result;
}

}  // namespace

// The duplicate test looks only at the points in the cells that the tolerance box around the new
// point touches. Cells are hashed into chains; chains may mix cells, the coordinate test decides.
struct TDelaunay::DuplicateIndex {
    static constexpr double kCell = 4e-6;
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
    duplicates_.reset();  // the sort moves the points; rebuilt when points are added again
    if (ProgressBar)
        ProgressBar->ShowProgressBar();
    const int n = NextVertex - 1;
    SortVerticesByX(1, n);
    if (n >= 3)
        TriangleCount = Triangulate(n);
    if (ProgressBar)
        ProgressBar->HideProgressBar();
    if (outOfMemory_) {
        outOfMemory_ = false;
        return DelaunayOutOfMemory;
    }
    return n >= 3 && CoincidentTests > 0 ? DelaunayCoincidentWarning : 0;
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

int TDelaunay::Triangulate(int n)
{
    CoincidentTests = 0;
    if (n < 3 || n > NextVertex - 1 || static_cast<int>(Vertices.size()) <= n)
        return 0;
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(Vertices[i].X) || !std::isfinite(Vertices[i].Y))
            return 0;
        if (i > 1 && Vertices[i].X < Vertices[i - 1].X)
            return 0;  // the sweep needs the X order
    }
    double xmin = Vertices[1].X, xmax = xmin, ymin = Vertices[1].Y, ymax = ymin;
    for (int i = 2; i <= n; ++i) {
        const DelaunayVertex& v = Vertices[i];
        if (v.X < xmin) xmin = v.X;
        if (v.X > xmax) xmax = v.X;
        if (v.Y < ymin) ymin = v.Y;
        if (v.Y > ymax) ymax = v.Y;
    }
    const double dx = xmax - xmin;
    const double dy = ymax - ymin;
    const double dmax = dx > dy ? dx : dy;
    double xmid = std::trunc((xmax + xmin) / 2);
    double ymid = std::trunc((ymax + ymin) / 2);
    // The whole-number centre can leave a cloud of small extent outside the super-triangle,
    // which loses triangles: then the exact centre is taken.
    const std::array<double, 4> cx{xmin, xmax, xmax, xmin};
    const std::array<double, 4> cy{ymin, ymin, ymax, ymax};
    for (int c = 0; c < 4; ++c) {
        const double ax = xmid - 2 * dmax, ay = ymid - dmax;
        const double bx = xmid + 2 * dmax, by = ymid - dmax;
        const double tx = xmid, ty = ymid + 2 * dmax;
        if (!(cross(ax, ay, bx, by, cx[c], cy[c]) > 0 && cross(bx, by, tx, ty, cx[c], cy[c]) > 0
              && cross(tx, ty, ax, ay, cx[c], cy[c]) > 0)) {
            xmid = (xmax + xmin) / 2;
            ymid = (ymax + ymin) / 2;
            break;
        }
    }
    try {
        if (static_cast<int>(Vertices.size()) < n + 4)
            Vertices.resize(static_cast<std::size_t>(n) + 4);
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return 0;
    }
    Vertices[n + 1].X = xmid - 2 * dmax;
    Vertices[n + 1].Y = ymid - dmax;
    Vertices[n + 2].X = xmid;
    Vertices[n + 2].Y = ymid + 2 * dmax;
    Vertices[n + 3].X = xmid + 2 * dmax;
    Vertices[n + 3].Y = ymid - dmax;

    if (ProgressBar)
        ProgressBar->SetProgressPosition(10);
    DelaunayTriangles.clear();
    DelaunayTriangles.shrink_to_fit();
    try {
        std::vector<std::array<std::int32_t, 3>> result;
        {
            Sweep sweep(Vertices, n, ProgressBar);
            result = sweep.run();
            CoincidentTests = sweep.coincident;
        }
        DelaunayTriangles.resize(result.size());
        for (std::size_t s = 1; s < result.size(); ++s) {
            DelaunayTriangle& t = DelaunayTriangles[s];
            t.V1 = result[s][0];
            t.V2 = result[s][1];
            t.V3 = result[s][2];
        }
        return static_cast<int>(result.size()) - 1;
    } catch (const std::bad_alloc&) {
        DelaunayTriangles.clear();
        DelaunayTriangles.resize(1);
        outOfMemory_ = true;
        return 0;
    }
}
