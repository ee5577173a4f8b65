#include "Triangulation.h"

#include "Bodies.h"
#include "Delaunay.h"
#include "Geometry.h"
#include "PlaneViews.h"
#include "Services.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr double Huge = 1.7e308;

// The triangulation numbers its points 1, 2, ... by their position in `sources`, so that a vertex
// leads straight back to its record (also when a body holds a point number twice).
struct SourcePoint {
    double X, Y, Z;
};

void reportProgress(TevoServices* bar, size_t i, size_t length)
{
    if (bar && i % 1000 == 0)
        bar->SetProgressPosition(static_cast<int>(std::nearbyint(static_cast<double>(i) * 100.0 / length)));
}

// The chosen kind's points; false when its list is missing.
bool collectSources(const TBodyRecord& body, uint8_t kind, TevoServices* bar, std::vector<SourcePoint>& sources)
{
    switch (kind) {
    case TriangulateObjectPoints: {
        if (!body.Points)
            return false;
        const XYZcoordinates& points = body.Points->Points;
        sources.reserve(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            sources.push_back({points[i].X, points[i].Y, points[i].Z});
            reportProgress(bar, i, points.size());
        }
        return true;
    }
    case TriangulatePointCloud: {
        if (!body.PointCloud)
            return false;
        const size_t n = static_cast<size_t>(CloudPointsInUse(*body.PointCloud));
        const PointCloudArray& cloud = body.PointCloud->CloudPoints;
        sources.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            sources.push_back({cloud[i].X, cloud[i].Y, cloud[i].Z});
            reportProgress(bar, i, n);
        }
        return true;
    }
    case TriangulatePolygons: {
        if (!body.Polygons)
            return false;
        if (!body.Points)
            return true;  // no vertex can be found
        const TCoordinateListXYZ& points = *body.Points;
        // A point shared by several polygons goes in once.
        std::vector<char> taken(points.Points.size(), 0);
        for (int p = 0; p < body.Polygons->Count(); ++p) {
            const TPolygonRecord* polygon = body.Polygons->Object(p);
            if (!polygon || polygon->PointCount <= 2)
                continue;
            const size_t used = std::min(static_cast<size_t>(polygon->PointCount), polygon->PointNumbers.size());
            for (size_t v = 0; v < used; ++v) {
                ObjectPointRecord point;
                const int index = FindPointXYZ(points, polygon->PointNumbers[v], point);
                if (index < 0 || taken[static_cast<size_t>(index)])
                    continue;
                taken[static_cast<size_t>(index)] = 1;
                sources.push_back({point.X, point.Y, point.Z});
            }
        }
        return true;
    }
    default:
        return false;
    }
}

uint8_t chosenKind(uint8_t sources)
{
    for (uint8_t kind : {TriangulateObjectPoints, TriangulatePointCloud, TriangulatePolygons})
        if (sources & kind)
            return kind;
    return 0;
}

void dropGrid(TriangleData& mesh)
{
    FreeQuadGrid(mesh.TriangleGrid, mesh.GridRows, mesh.GridColumns);
    mesh.GridAllocated = false;
    mesh.GridRows = 0;
    mesh.GridColumns = 0;
}

// ---- grid index ----

// The plane's two axes of an object-space point, as ObjectPointToPlanePoint takes them.
Vector2 toPlane(const Vector3& v, uint8_t plane)
{
    switch (plane) {
    case vpXZ:
        return {v.X, v.Z};
    case vpYZ:
        return {v.Y, v.Z};
    default:
        return {v.X, v.Y};
    }
}

Vector2 toPlane(const ObjectPointRecord& p, uint8_t plane)
{
    return toPlane(Vector3{p.X, p.Y, p.Z}, plane);
}

double cross2(const Vector2& o, const Vector2& a, const Vector2& b)
{
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

// A grid over a plane: origin, cell sizes and counts.
struct GridFrame {
    double U0, V0, W, H;
    int Columns, Rows;
};

// Calls visit(row, column) for every cell that the closed triangle A, B, C touches (cells shrink
// nothing, touching edges count). The triangle is first enlarged about its centroid so that every
// position PointInTriangle2D accepts (its 1 % area tolerance reaches 1.5 % beyond the sides) lies
// inside it.
template <class Visit>
void forEachTouchedCell(Vector2 A, Vector2 B, Vector2 C, const GridFrame& g, Visit visit)
{
    constexpr double Enlarge = 1.02;
    const Vector2 centre{(A.X + B.X + C.X) / 3.0, (A.Y + B.Y + C.Y) / 3.0};
    for (Vector2* p : {&A, &B, &C}) {
        p->X = centre.X + Enlarge * (p->X - centre.X);
        p->Y = centre.Y + Enlarge * (p->Y - centre.Y);
    }
    const double minU = std::min({A.X, B.X, C.X}), maxU = std::max({A.X, B.X, C.X});
    const double minV = std::min({A.Y, B.Y, C.Y}), maxV = std::max({A.Y, B.Y, C.Y});
    // Cells a hair larger than they are, so that rounding at cell borders never loses a cell.
    const double padU = g.W * 1e-9, padV = g.H * 1e-9;
    const auto firstCell = [](double d, int count) {
        return static_cast<int>(std::clamp(std::floor(d), 0.0, static_cast<double>(count - 1)));
    };
    const int c0 = firstCell((minU - padU - g.U0) / g.W, g.Columns);
    const int c1 = firstCell((maxU + padU - g.U0) / g.W, g.Columns);
    const int r0 = firstCell((minV - padV - g.V0) / g.H, g.Rows);
    const int r1 = firstCell((maxV + padV - g.V0) / g.H, g.Rows);

    // Separating axes: the box axes are covered by the cell range; the triangle's sides remain.
    // A side separates when all four cell corners lie strictly on the outer side of it.
    double area = cross2(A, B, C);
    const Vector2* P[3] = {&A, &B, &C};
    if (area < 0.0)
        std::swap(P[1], P[2]);
    const bool degenerate = area == 0.0;

    for (int row = r0; row <= r1; ++row) {
        const double v0 = g.V0 + row * g.H - padV, v1 = g.V0 + (row + 1) * g.H + padV;
        for (int column = c0; column <= c1; ++column) {
            const double u0 = g.U0 + column * g.W - padU, u1 = g.U0 + (column + 1) * g.W + padU;
            if (u1 < minU || u0 > maxU || v1 < minV || v0 > maxV)
                continue;
            bool separated = false;
            for (int e = 0; e < 3 && !separated && !degenerate; ++e) {
                const Vector2& a = *P[e];
                const Vector2& b = *P[(e + 1) % 3];
                // Counter-clockwise: inside is to the left (cross >= 0).
                separated = cross2(a, b, {u0, v0}) < 0.0 && cross2(a, b, {u1, v0}) < 0.0 &&
                            cross2(a, b, {u1, v1}) < 0.0 && cross2(a, b, {u0, v1}) < 0.0;
            }
            if (!separated)
                visit(row, column);
        }
    }
}

bool finite(const Vector2& p)
{
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

}  // namespace

int TriangulateObject(TBodyRecord* body, uint8_t sources, int& count, TevoServices* bar)
{
    count = 0;
    if (!body)
        return -1;
    TriangleData& mesh = body->Triangles;
    try {
        TDelaunay delaunay;
        delaunay.ProgressBar = bar;
        mesh.Triangles.clear();
        mesh.TriangleCount = 0;
        // A grid kept from the old mesh would hand out triangle indexes past the new list's end.
        dropGrid(mesh);
        if (bar)
            bar->ShowProgressBar();

        std::vector<SourcePoint> points;
        const uint8_t kind = chosenKind(sources);
        if (!collectSources(*body, kind, bar, points)) {
            if (bar)
                bar->HideProgressBar();
            return -1;
        }
        for (size_t i = 0; i < points.size(); ++i)
            delaunay.AddPoint(static_cast<int>(i + 1), points[i].X, points[i].Y);

        const int status = delaunay.Mesh();  // hides the bar
        count = delaunay.TriangleCount;
        if (count > 0) {
            mesh.MeshStyle.Line = LayoutSettings.TriangulationLine;
            mesh.MeshStyle.Line.Show = 1;
            mesh.Triangles.resize(static_cast<size_t>(count));
            // Points and polygons: the new mesh's own extent, not widened from an earlier one; a cloud's
            // mesh spans the cloud's extent.
            Vector3 lo{Huge, Huge, Huge}, hi{-Huge, -Huge, -Huge};
            for (int k = 1; k <= count; ++k) {
                int v[3] = {0, 0, 0};
                delaunay.GetTriangle(k, v[0], v[1], v[2]);
                TriangleRecord& triangle = mesh.Triangles[static_cast<size_t>(k - 1)];
                for (int j = 0; j < 3; ++j) {
                    const SourcePoint& p = points[static_cast<size_t>(v[j] - 1)];
                    triangle.Vertices[static_cast<size_t>(j)] = Vector3{p.X, p.Y, p.Z};
                    UpdateMinMax3D(triangle.Vertices[static_cast<size_t>(j)], lo, hi);
                }
            }
            if (kind == TriangulatePointCloud) {
                mesh.MinPoint = body->PointCloud->MinPoint;
                mesh.MaxPoint = body->PointCloud->MaxPoint;
            } else {
                mesh.MinPoint.X = lo.X;
                mesh.MinPoint.Y = lo.Y;
                mesh.MinPoint.Z = lo.Z;
                mesh.MaxPoint.X = hi.X;
                mesh.MaxPoint.Y = hi.Y;
                mesh.MaxPoint.Z = hi.Z;
            }
            UpdateTriangleNormals(mesh);
        }
        mesh.TriangleCount = static_cast<int>(mesh.Triangles.size());
        return status;
    } catch (const std::bad_alloc&) {
        mesh.Triangles.clear();
        mesh.TriangleCount = 0;
        count = 0;
        if (bar)
            bar->HideProgressBar();
        return DelaunayOutOfMemory;
    }
}

void BuildTriangleGrid(uint8_t plane, TBodyRecord* body, int& cellCount)
{
    cellCount = 0;
    if (!body || body->Triangles.Triangles.empty() || plane > vpElement)
        return;
    TriangleData& mesh = body->Triangles;
    const double w = mesh.GridCellWidth, h = mesh.GridCellHeight;
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return;
    const Vector2 lo = toPlane(mesh.MinPoint, plane), hi = toPlane(mesh.MaxPoint, plane);
    if (!finite(lo) || !finite(hi))
        return;
    const double columns = std::trunc((hi.X - lo.X) / w) + 1.0;
    const double rows = std::trunc((hi.Y - lo.Y) / h) + 1.0;
    if (!(rows >= 1.0) || !(columns >= 1.0))
        return;
    // Beyond this the cells alone would take gigabytes; such a cell size is a mistake.
    constexpr double MaxCells = 1 << 26;
    if (rows * columns > MaxCells)
        return;

    GridFrame frame{lo.X, lo.Y, w, h, static_cast<int>(columns), static_cast<int>(rows)};
    try {
        TQuadGrid grid;
        CreateQuadGrid(grid, frame.Rows, frame.Columns);
        const TriangleList& triangles = mesh.Triangles;
        for (size_t t = 0; t < triangles.size(); ++t) {
            const auto& v = triangles[t].Vertices;
            const Vector2 a = toPlane(v[0], plane), b = toPlane(v[1], plane), c = toPlane(v[2], plane);
            if (!finite(a) || !finite(b) || !finite(c))
                continue;
            // Every touched cell: corner tests behind a never reset hit flag left holes under the first triangles.
            // Each cell is visited once per triangle, and triangles come in order: no duplicates.
            forEachTouchedCell(a, b, c, frame, [&](int row, int column) {
                AddQuadIndex(grid[static_cast<size_t>(row)][static_cast<size_t>(column)], static_cast<int>(t));
            });
        }
        if (mesh.GridAllocated)
            FreeQuadGrid(mesh.TriangleGrid, mesh.GridRows, mesh.GridColumns);
        mesh.TriangleGrid = std::move(grid);
    } catch (const std::bad_alloc&) {
        return;  // the old grid stays
    }
    mesh.GridAllocated = true;
    mesh.GridColumns = frame.Columns;
    mesh.GridRows = frame.Rows;
    cellCount = frame.Rows * frame.Columns;
}

bool TriangleGridCell(const TriangleData& mesh, int& column, int& row, double x, double y, uint8_t plane)
{
    if (!(mesh.GridCellWidth > 0.0) || !(mesh.GridCellHeight > 0.0))
        return false;
    const Vector2 lo = toPlane(mesh.MinPoint, plane), hi = toPlane(mesh.MaxPoint, plane);
    if (!(lo.X <= x && x <= hi.X && lo.Y <= y && y <= hi.Y))
        return false;
    const double u = std::trunc((x - lo.X) / mesh.GridCellWidth);
    const double v = std::trunc((y - lo.Y) / mesh.GridCellHeight);
    // The position lies inside the extent, so both are small and not negative unless the extent
    // itself is absurd; clamp before converting.
    constexpr double Limit = std::numeric_limits<int>::max();
    column = static_cast<int>(std::min(u, Limit));
    row = static_cast<int>(std::min(v, Limit));
    return mesh.GridAllocated && column >= 0 && column < mesh.GridColumns && row >= 0 && row < mesh.GridRows;
}
