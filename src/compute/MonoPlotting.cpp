#include "MonoPlotting.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The projection centre and the unit direction of the image point's ray; false when there is none.
bool imageRay(const ImagePointRecord& P, const TImageRecord& image, Vector3& C, Vector3& u)
{
    const ImageParameterSet& S = image.Orientation;
    C = Vector3{S.Exterior.X0, S.Exterior.Y0, S.Exterior.Z0};
    ObjectPointRecord onRay;
    if (!ImageRayToObject(S, P, onRay, 1000.0, 0))
        return false;
    return UnitDirection(C, Vector3{onRay.X, onRay.Y, onRay.Z}, u);
}

// Whether X lies in front of the projection centre C, at a positive distance along u.
bool aheadOf(const Vector3& C, const Vector3& u, const Vector3& X)
{
    Vector3 d;
    Vector3Subtract(X, C, d);
    return Vector3Dot(d, u) > 0.0;
}

// The hit test of a triangle: where the line meets the triangle's plane, inside the triangle; with
// aheadOnly only in front of C.
bool hitTriangle(const Vector3& C, const Vector3& u, const Vector3& V1, const Vector3& V2, const Vector3& V3,
                 const Vector3& n, bool aheadOnly, Vector3& X)
{
    return IntersectLinePlane(C, V1, u, n, X) && (!aheadOnly || aheadOf(C, u, X)) && PointInTriangle3D(X, V1, V2, V3);
}

// The best hit so far, by the rule of the plain search through the list: without nearest the lowest
// triangle index; with nearest the smallest distance below 1e30, then the lowest index.
struct Hit {
    bool Found = false;
    int Index = std::numeric_limits<int>::max();
    double Distance = 1e30;
    Vector3 X;

    void offer(bool nearest, int index, const Vector3& C, const Vector3& at)
    {
        if (!nearest) {
            if (index < Index) {
                Found = true;
                Index = index;
                X = at;
            }
            return;
        }
        const double d = Distance3D(at, C);
        if (d < Distance || (Found && d == Distance && index < Index)) {
            Found = true;
            Index = index;
            Distance = d;
            X = at;
        }
    }
};

}  // namespace

// ---- the mesh index ----
//
// A bounding-volume hierarchy over the triangles. A triangle's box is widened so that it holds every
// point the hit test accepts: PointInTriangle3D allows 1 % of the area, which reaches 1.5 % of the
// triangle's size beyond its sides. Triangles where that bound cannot be relied on (a stored normal
// that is not the normal of the vertices, extreme slivers, coordinates that are not numbers) are kept
// in a short list that every ray tests; triangles the test can never accept are left out. Every
// candidate goes through the same hit test as the plain search, so the results are the same.

struct TMonoplotMeshIndex::Data {
    struct Triangle {
        Vector3 V1, V2, V3, Normal;
        double Lo[3], Hi[3];  // widened box
        int Index;            // position in the mesh's list
    };
    struct Node {
        double Lo[3], Hi[3];
        int32_t First = 0;     // inner node: left child (right = First + 1); leaf: first triangle
        int32_t Count = 0;     // triangles of a leaf, 0 for an inner node
        int32_t MinIndex = 0;  // lowest triangle index below the node
        int32_t Unused = 0;
    };
    static constexpr int LeafSize = 4;
    static constexpr int MaxDepth = 96;

    std::vector<Node> Nodes;
    std::vector<Triangle> Triangles;  // in leaf order
    std::vector<Triangle> Loose;      // tested by every ray
    int Total = 0;
    double Scale = 0.0;               // largest coordinate, for rounding allowances
};

namespace {

using Data = TMonoplotMeshIndex::Data;

double axisOf(const Vector3& v, int axis)
{
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

bool finiteVector(const Vector3& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

enum class Kind { Never, Loose, Boxed };

Kind classify(const TriangleRecord& t)
{
    const Vector3& n = t.Normal;
    // A zero normal makes every line parallel; a zero (or not finite) area is never inside.
    if (n.X == 0.0 && n.Y == 0.0 && n.Z == 0.0)
        return Kind::Never;
    const double F = TriangleArea3D(t.Vertices[0], t.Vertices[1], t.Vertices[2]);
    if (!(F > 0.0) || !std::isfinite(F))
        return Kind::Never;
    if (!finiteVector(n) || !finiteVector(t.Vertices[0]) || !finiteVector(t.Vertices[1]) ||
        !finiteVector(t.Vertices[2]))
        return Kind::Loose;
    Vector3 e1, e2, m;
    Vector3Subtract(t.Vertices[1], t.Vertices[0], e1);
    Vector3Subtract(t.Vertices[2], t.Vertices[0], e2);
    Vector3Cross(e1, e2, m);
    const double longest =
        std::max({Vector3Dot(e1, e1), Vector3Dot(e2, e2),
                  Distance3D(t.Vertices[1], t.Vertices[2]) * Distance3D(t.Vertices[1], t.Vertices[2])});
    // Slivers: the areas carry rounding errors comparable to the 1 % tolerance.
    if (F < 1e-10 * longest)
        return Kind::Loose;
    // The plane of the hit test is the one through V1 with the stored normal: it must be the
    // triangle's own plane.
    Vector3 c;
    Vector3Cross(n, m, c);
    if (Vector3Length(c) > 1e-9 * Vector3Length(n) * Vector3Length(m))
        return Kind::Loose;
    return Kind::Boxed;
}

Data::Triangle makeTriangle(const TriangleRecord& t, int index)
{
    Data::Triangle r{t.Vertices[0], t.Vertices[1], t.Vertices[2], t.Normal, {}, {}, index};
    double extent = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double p = axisOf(r.V1, a), q = axisOf(r.V2, a), s = axisOf(r.V3, a);
        r.Lo[a] = std::min({p, q, s});
        r.Hi[a] = std::max({p, q, s});
        extent = std::max(extent, r.Hi[a] - r.Lo[a]);
    }
    const double margin = 0.02 * extent;
    for (int a = 0; a < 3; ++a) {
        r.Lo[a] -= margin;
        r.Hi[a] += margin;
    }
    return r;
}

double centreOf(const Data::Triangle& t, int axis)
{
    return t.Lo[axis] + t.Hi[axis];
}

void boxOf(const std::vector<Data::Triangle>& tris, int first, int count, Data::Node& node)
{
    for (int a = 0; a < 3; ++a) {
        node.Lo[a] = Infinity;
        node.Hi[a] = -Infinity;
    }
    int minIndex = std::numeric_limits<int>::max();
    for (int i = first; i < first + count; ++i) {
        const Data::Triangle& t = tris[static_cast<size_t>(i)];
        for (int a = 0; a < 3; ++a) {
            node.Lo[a] = std::min(node.Lo[a], t.Lo[a]);
            node.Hi[a] = std::max(node.Hi[a], t.Hi[a]);
        }
        minIndex = std::min(minIndex, t.Index);
    }
    node.MinIndex = minIndex;
}

double halfArea(const double lo[3], const double hi[3])
{
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return dx * dy + dy * dz + dz * dx;
}

// Splits tris[first, first + count) by the surface area heuristic over binned centres; returns the
// size of the first part (0 when no split is worth it).
int splitRange(std::vector<Data::Triangle>& tris, int first, int count)
{
    constexpr int Bins = 16;
    double cLo[3] = {Infinity, Infinity, Infinity}, cHi[3] = {-Infinity, -Infinity, -Infinity};
    for (int i = first; i < first + count; ++i)
        for (int a = 0; a < 3; ++a) {
            const double c = centreOf(tris[static_cast<size_t>(i)], a);
            cLo[a] = std::min(cLo[a], c);
            cHi[a] = std::max(cHi[a], c);
        }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (cHi[a] - cLo[a] > cHi[axis] - cLo[axis])
            axis = a;
    const double span = cHi[axis] - cLo[axis];
    if (!(span > 0.0))
        return 0;

    struct Bin {
        double Lo[3] = {Infinity, Infinity, Infinity};
        double Hi[3] = {-Infinity, -Infinity, -Infinity};
        int Count = 0;
    };
    std::array<Bin, Bins> bins;
    const double scale = Bins / span;
    auto binOf = [&](const Data::Triangle& t) {
        return std::clamp(static_cast<int>((centreOf(t, axis) - cLo[axis]) * scale), 0, Bins - 1);
    };
    for (int i = first; i < first + count; ++i) {
        const Data::Triangle& t = tris[static_cast<size_t>(i)];
        Bin& b = bins[static_cast<size_t>(binOf(t))];
        ++b.Count;
        for (int a = 0; a < 3; ++a) {
            b.Lo[a] = std::min(b.Lo[a], t.Lo[a]);
            b.Hi[a] = std::max(b.Hi[a], t.Hi[a]);
        }
    }
    // Cost of splitting after bin k: left and right areas times counts.
    std::array<double, Bins> leftCost{};
    Bin acc;
    for (int k = 0; k < Bins - 1; ++k) {
        const Bin& b = bins[static_cast<size_t>(k)];
        acc.Count += b.Count;
        for (int a = 0; a < 3; ++a) {
            acc.Lo[a] = std::min(acc.Lo[a], b.Lo[a]);
            acc.Hi[a] = std::max(acc.Hi[a], b.Hi[a]);
        }
        leftCost[static_cast<size_t>(k)] = acc.Count ? acc.Count * halfArea(acc.Lo, acc.Hi) : 0.0;
    }
    Bin right;
    double best = Infinity;
    int bestBin = -1;
    for (int k = Bins - 1; k > 0; --k) {
        const Bin& b = bins[static_cast<size_t>(k)];
        right.Count += b.Count;
        for (int a = 0; a < 3; ++a) {
            right.Lo[a] = std::min(right.Lo[a], b.Lo[a]);
            right.Hi[a] = std::max(right.Hi[a], b.Hi[a]);
        }
        const int leftCount = count - right.Count;
        if (leftCount == 0 || right.Count == 0)
            continue;
        const double cost = leftCost[static_cast<size_t>(k - 1)] + right.Count * halfArea(right.Lo, right.Hi);
        if (cost < best) {
            best = cost;
            bestBin = k;
        }
    }
    if (bestBin < 0)
        return 0;
    const auto middle = std::partition(tris.begin() + first, tris.begin() + first + count,
                                       [&](const Data::Triangle& t) { return binOf(t) < bestBin; });
    return static_cast<int>(middle - (tris.begin() + first));
}

void buildHierarchy(Data& d)
{
    d.Nodes.clear();
    if (d.Triangles.empty())
        return;
    d.Nodes.reserve(2 * d.Triangles.size() / Data::LeafSize + 2);
    d.Nodes.emplace_back();
    struct Task {
        int Node, First, Count, Depth;
    };
    std::vector<Task> tasks{{0, 0, static_cast<int>(d.Triangles.size()), 0}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        boxOf(d.Triangles, task.First, task.Count, d.Nodes[static_cast<size_t>(task.Node)]);
        int left = 0;
        if (task.Count > Data::LeafSize && task.Depth < Data::MaxDepth)
            left = splitRange(d.Triangles, task.First, task.Count);
        if (left == 0) {
            // Within a leaf the triangles stay in list order.
            std::sort(d.Triangles.begin() + task.First, d.Triangles.begin() + task.First + task.Count,
                      [](const Data::Triangle& a, const Data::Triangle& b) { return a.Index < b.Index; });
            Data::Node& node = d.Nodes[static_cast<size_t>(task.Node)];
            node.First = task.First;
            node.Count = task.Count;
            continue;
        }
        const int child = static_cast<int>(d.Nodes.size());
        d.Nodes.emplace_back();
        d.Nodes.emplace_back();
        d.Nodes[static_cast<size_t>(task.Node)].First = child;
        d.Nodes[static_cast<size_t>(task.Node)].Count = 0;
        tasks.push_back({child, task.First, left, task.Depth + 1});
        tasks.push_back({child + 1, task.First + left, task.Count - left, task.Depth + 1});
    }
}

// A line C + t u prepared for box tests; Slack widens every box for the rounding of the hit point
// (which is computed from C and grows with the distances involved).
struct Line {
    Vector3 C, u;
    double Origin[3];
    double Inverse[3];
    bool Flat[3];  // no component along the axis
    double Slack;
    bool AheadOnly;  // only the half line in front of C
};

Line prepareLine(const Vector3& C, const Vector3& u, double scale, bool aheadOnly)
{
    Line line{C, u, {C.X, C.Y, C.Z}, {}, {}, 0.0, aheadOnly};
    for (int a = 0; a < 3; ++a) {
        const double d = axisOf(u, a);
        line.Flat[a] = d == 0.0;
        line.Inverse[a] = line.Flat[a] ? 0.0 : 1.0 / d;
    }
    line.Slack = 1e-11 * (scale + std::max({std::abs(C.X), std::abs(C.Y), std::abs(C.Z)}));
    return line;
}

// The parameter range [t0, t1] in which the line runs through the box; false when it misses it.
bool throughBox(const Line& line, const double lo[3], const double hi[3], double& t0, double& t1)
{
    t0 = -Infinity;
    t1 = Infinity;
    for (int a = 0; a < 3; ++a) {
        const double l = lo[a] - line.Slack, h = hi[a] + line.Slack;
        if (line.Flat[a]) {
            if (line.Origin[a] < l || line.Origin[a] > h)
                return false;
            continue;
        }
        double p = (l - line.Origin[a]) * line.Inverse[a];
        double q = (h - line.Origin[a]) * line.Inverse[a];
        if (p > q)
            std::swap(p, q);
        t0 = std::max(t0, p);
        t1 = std::min(t1, q);
    }
    // A box wholly behind the projection centre holds no hit in front of it (the slack allows for
    // the rounding of hits right at the centre, which the hit test itself decides).
    if (line.AheadOnly && t1 < -line.Slack)
        return false;
    return t0 <= t1;
}

// Smallest distance from the line's origin within [t0, t1].
double nearestDistance(double t0, double t1)
{
    if (t0 <= 0.0 && t1 >= 0.0)
        return 0.0;
    return std::min(std::abs(t0), std::abs(t1));
}

bool insideBox(const Vector3& X, const Data::Triangle& t, double slack)
{
    return X.X >= t.Lo[0] - slack && X.X <= t.Hi[0] + slack && X.Y >= t.Lo[1] - slack && X.Y <= t.Hi[1] + slack &&
           X.Z >= t.Lo[2] - slack && X.Z <= t.Hi[2] + slack;
}

void testTriangle(const Line& line, const Data::Triangle& t, bool nearest, Hit& hit, bool boxed)
{
    Vector3 X;
    if (!IntersectLinePlane(line.C, t.V1, line.u, t.Normal, X))
        return;
    if (line.AheadOnly && !aheadOf(line.C, line.u, X))
        return;
    if (boxed && !insideBox(X, t, line.Slack))
        return;
    if (PointInTriangle3D(X, t.V1, t.V2, t.V3))
        hit.offer(nearest, t.Index, line.C, X);
}

void searchIndex(const Data& d, const Line& line, bool nearest, Hit& hit)
{
    for (const Data::Triangle& t : d.Loose)
        testTriangle(line, t, nearest, hit, false);
    if (d.Nodes.empty())
        return;
    struct Entry {
        int32_t Node;
        double Near;  // lower bound of the distance (nearest) of the node's box
    };
    std::array<Entry, Data::MaxDepth + 8> stack;
    int top = 0;
    double t0 = 0.0, t1 = 0.0;
    if (!throughBox(line, d.Nodes[0].Lo, d.Nodes[0].Hi, t0, t1))
        return;
    stack[static_cast<size_t>(top++)] = {0, nearestDistance(t0, t1)};
    while (top > 0) {
        const Entry entry = stack[static_cast<size_t>(--top)];
        const Data::Node& node = d.Nodes[static_cast<size_t>(entry.Node)];
        if (nearest) {
            if (hit.Found && entry.Near > hit.Distance + line.Slack + 1e-12 * hit.Distance)
                continue;
        } else if (node.MinIndex > hit.Index) {
            continue;
        }
        if (node.Count > 0) {
            for (int i = node.First; i < node.First + node.Count; ++i)
                testTriangle(line, d.Triangles[static_cast<size_t>(i)], nearest, hit, true);
            continue;
        }
        Entry children[2];
        int found = 0;
        for (int c = 0; c < 2; ++c) {
            const int32_t index = node.First + c;
            const Data::Node& child = d.Nodes[static_cast<size_t>(index)];
            if (throughBox(line, child.Lo, child.Hi, t0, t1))
                children[found++] = {index, nearestDistance(t0, t1)};
        }
        // The more promising child goes on top.
        if (found == 2) {
            const bool swap = nearest ? children[0].Near < children[1].Near
                                      : d.Nodes[static_cast<size_t>(children[0].Node)].MinIndex <
                                            d.Nodes[static_cast<size_t>(children[1].Node)].MinIndex;
            if (swap)
                std::swap(children[0], children[1]);
        }
        for (int c = 0; c < found; ++c)
            stack[static_cast<size_t>(top++)] = children[c];
    }
}

}  // namespace

TMonoplotMeshIndex::TMonoplotMeshIndex() : data_(std::make_unique<Data>()) {}

TMonoplotMeshIndex::TMonoplotMeshIndex(const TriangleData& mesh) : TMonoplotMeshIndex()
{
    Build(mesh);
}

TMonoplotMeshIndex::~TMonoplotMeshIndex() = default;
TMonoplotMeshIndex::TMonoplotMeshIndex(TMonoplotMeshIndex&&) noexcept = default;
TMonoplotMeshIndex& TMonoplotMeshIndex::operator=(TMonoplotMeshIndex&&) noexcept = default;

int TMonoplotMeshIndex::Build(const TriangleData& mesh)
{
    if (!data_)
        data_ = std::make_unique<Data>();
    Data& d = *data_;
    d = Data{};
    if (mesh.Triangles.empty())
        return MonoplotNoSurface;
    try {
        const size_t n = std::min(mesh.Triangles.size(), static_cast<size_t>(std::numeric_limits<int>::max()));
        d.Triangles.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const TriangleRecord& t = mesh.Triangles[i];
            switch (classify(t)) {
            case Kind::Never:
                break;
            case Kind::Loose:
                d.Loose.push_back(makeTriangle(t, static_cast<int>(i)));
                break;
            case Kind::Boxed:
                d.Triangles.push_back(makeTriangle(t, static_cast<int>(i)));
                for (const Vector3& v : t.Vertices)
                    d.Scale = std::max({d.Scale, std::abs(v.X), std::abs(v.Y), std::abs(v.Z)});
                break;
            }
        }
        buildHierarchy(d);
        d.Total = static_cast<int>(n);
    } catch (const std::bad_alloc&) {
        d = Data{};
        return MonoplotNoSurface;
    }
    return 0;
}

int TMonoplotMeshIndex::TriangleCount() const
{
    return data_ ? data_->Total : 0;
}

int MonoplotOnTriangles(const ImagePointRecord& P, const TImageRecord* image, const TriangleData& mesh, bool nearest,
                        ObjectPointRecord& Q, bool aheadOnly)
{
    SetObjectPoint(P.PointNumber, Q, 0.0, 0.0, 0.0);
    if (!image)
        return MonoplotNoImage;
    if (mesh.Triangles.empty())
        return MonoplotNoSurface;
    Vector3 C, u;
    if (!imageRay(P, *image, C, u))
        return MonoplotNoSurface;
    Hit hit;
    const TriangleList& triangles = mesh.Triangles;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const TriangleRecord& t = triangles[i];
        Vector3 X;
        if (!hitTriangle(C, u, t.Vertices[0], t.Vertices[1], t.Vertices[2], t.Normal, aheadOnly, X))
            continue;
        hit.offer(nearest, static_cast<int>(i), C, X);
        if (!nearest)
            break;  // the first in the list
    }
    if (!hit.Found)
        return MonoplotNoIntersection;
    SetObjectPointXYZ(Q, hit.X.X, hit.X.Y, hit.X.Z);
    return 0;
}

int MonoplotOnTriangles(const ImagePointRecord& P, const TImageRecord* image, const TMonoplotMeshIndex& index,
                        bool nearest, ObjectPointRecord& Q, bool aheadOnly)
{
    SetObjectPoint(P.PointNumber, Q, 0.0, 0.0, 0.0);
    if (!image)
        return MonoplotNoImage;
    if (index.TriangleCount() == 0)
        return MonoplotNoSurface;
    Vector3 C, u;
    if (!imageRay(P, *image, C, u))
        return MonoplotNoSurface;
    const Data& d = *index.data_;
    Hit hit;
    searchIndex(d, prepareLine(C, u, d.Scale, aheadOnly), nearest, hit);
    if (!hit.Found)
        return MonoplotNoIntersection;
    SetObjectPointXYZ(Q, hit.X.X, hit.X.Y, hit.X.Z);
    return 0;
}

// ---- height grid ----

namespace {

// The profile parameters (horizontal distance from below the projection centre) between which the
// profile can meet the grid's raster box; false when it never does.
bool profileRangeOnGrid(const TPointCloud& grid, double cx, double cy, double ca, double sa, double L,
                        double& tFrom, double& tTo)
{
    const TCloudRasterIndex& r = grid.Raster;
    if (!r.Valid)
        return false;
    // One spacing of margin covers the rounding of the profile positions.
    const double mx = std::abs(r.SpacingX), my = std::abs(r.SpacingY);
    const double lo[2] = {r.MinX - mx, r.MinY - my}, hi[2] = {r.MaxX + mx, r.MaxY + my};
    const double origin[2] = {cx, cy}, direction[2] = {ca, sa};
    tFrom = 0.0;
    tTo = L;
    for (int a = 0; a < 2; ++a) {
        if (direction[a] == 0.0) {
            if (origin[a] < lo[a] || origin[a] > hi[a])
                return false;
            continue;
        }
        double p = (lo[a] - origin[a]) / direction[a];
        double q = (hi[a] - origin[a]) / direction[a];
        if (p > q)
            std::swap(p, q);
        tFrom = std::max(tFrom, p);
        tTo = std::min(tTo, q);
    }
    return tFrom <= tTo;
}

}  // namespace

int MonoplotOnHeightGrid(const ImagePointRecord& P, const TImageRecord* image, const TPointCloud* grid,
                         ObjectPointRecord& Q)
{
    SetObjectPoint(P.PointNumber, Q, 0.0, 0.0, 0.0);
    if (!image)
        return MonoplotNoImage;
    if (!grid)
        return MonoplotNoSurface;
    const ExteriorOrientation& E = image->Orientation.Exterior;
    ObjectPointRecord G;
    if (!ImageRayAtHeight(P, image->Orientation, G, 0.0))
        return MonoplotNoSurface;
    // The ray goes into the current body: the projection centre as point 90000, its ground point as 80000.
    if (CurrentObject && CurrentObject->Points) {
        ObjectPointRecord centre, ground;
        SetObjectPoint(90000, centre, E.X0, E.Y0, E.Z0);
        SetObjectPoint(80000, ground, G.X, G.Y, G.Z);
        ground.PointCode = P.PointCode;
        AddOrReplacePointXYZ(*CurrentObject->Points, centre);
        AddOrReplacePointXYZ(*CurrentObject->Points, ground);
    }
    const double cx = E.X0, cy = E.Y0, cz = E.Z0;
    const double dx = G.X - cx, dy = G.Y - cy;
    const double c = std::sqrt(grid->PointCloudRasterX * grid->PointCloudRasterX +
                               grid->PointCloudRasterY * grid->PointCloudRasterY) /
                     2.0;
    if (c == 0.0)
        return MonoplotNoSurface;
    const double L = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(L) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz) || !std::isfinite(c))
        return MonoplotNoSurface;

    int status = -1;
    if (L == 0.0) {
        // A vertical ray: the profile shrinks to the point below the projection centre.
        Q.X = cx;
        Q.Y = cy;
        Q.Z = InterpolateRasterZ(*grid, Q, status);
        return status;
    }

    const double a = FullCircleArcTan(dx, dy);
    const double ca = std::cos(a), sa = std::sin(a);
    const double m = std::nearbyint(L / c) + 1.0;  // segments
    const double step = L / m;

    // Profile points outside the grid cannot be interpolated, so only the stretch of the profile
    // over the grid is sampled: a nearly horizontal ray may have its height-0 point very far away.
    ObjectPointRecord probe;
    probe.X = cx;
    probe.Y = cy;
    InterpolateRasterZ(*grid, probe, status);  // builds the grid's raster lookup
    double tFrom = 0.0, tTo = 0.0;
    if (!profileRangeOnGrid(*grid, cx, cy, ca, sa, L, tFrom, tTo))
        return MonoplotNoIntersection;
    // Profile points are counted exactly only while their numbers fit a double's mantissa.
    constexpr double Countable = 9007199254740992.0;  // 2^53
    const double kFrom = std::max(0.0, std::floor(tFrom / step) - 1.0);
    const double kTo = std::min(m, std::ceil(tTo / step) + 1.0);
    if (!(kTo < Countable))
        return MonoplotNoIntersection;

    auto sample = [&](int64_t k, double& z) {
        ObjectPointRecord p;
        const double t = static_cast<double>(k) * step;
        p.X = cx + ca * t;
        p.Y = cy + sa * t;
        int s = -1;
        z = InterpolateRasterZ(*grid, p, s);
        return s == 0;
    };

    ImagePointRecord ray0, ray1;
    ray0.X = 0.0;
    ray0.Y = cz;
    ray1.X = L;
    ray1.Y = 0.0;
    int result = MonoplotNoIntersection;
    const auto first = static_cast<int64_t>(kFrom), last = static_cast<int64_t>(kTo);
    double zk = 0.0;
    bool validK = sample(first, zk);
    for (int64_t k = first; k < last; ++k) {
        double zNext = 0.0;
        const bool validNext = sample(k + 1, zNext);
        if (validK && validNext) {
            ImagePointRecord s0, s1, X;
            s0.X = static_cast<double>(k) * step;
            s0.Y = zk;
            s1.X = static_cast<double>(k + 1) * step;
            s1.Y = zNext;
            double s = 0.0;
            if (IntersectLines2D(ray0, ray1, s0, s1, X, s) && s >= -0.001 && s <= 1.001) {
                const double d = X.X;
                Q.X = cx + ca * d;
                Q.Y = cy + sa * d;
                Q.Z = InterpolateRasterZ(*grid, Q, status);
                result = status;
                if (status == 0)
                    break;
            }
        }
        validK = validNext;
        zk = zNext;
    }
    return result;
}
