#pragma once
// Delaunay triangulation of numbered 2D points: incremental Bowyer-Watson over a triangulation with
// neighbour links, closed by a vertex at infinity, with exact orientation and in-circle decisions.

#include "StatusCodes.h"

#include <cstdint>
#include <memory>
#include <vector>

class TevoServices;

struct DelaunayVertex {
    std::int32_t PointNumber = 0;  // the caller's number of the point
    double X = 0.0;
    double Y = 0.0;
};

struct DelaunayTriangle {
    std::int32_t V1 = 0, V2 = 0, V3 = 0;  // indexes into TDelaunay::Vertices
    std::int32_t CircleKnown = 0;         // 1 when Xc, Yc, R hold the circumcircle
    double Xc = 0.0, Yc = 0.0, R = 0.0;
};

// Returned by Mesh when memory ran out while points were added or triangulated (no triangles).
inline constexpr int DelaunayOutOfMemory = Status::NoTrianglesOrMemory;
// A coordinate beyond DelaunayCoordinateLimit: no triangles.
inline constexpr int DelaunayDegenerate = Status::DegenerateGeometry;
inline constexpr double DelaunayCoordinateLimit = 1e60;

class TDelaunay {
public:
    TDelaunay();
    ~TDelaunay();
    TDelaunay(const TDelaunay&) = delete;
    TDelaunay& operator=(const TDelaunay&) = delete;

    // Slot 0 stays empty; points at 1 .. NextVertex - 1, in the order they were added.
    std::vector<DelaunayVertex> Vertices;
    // Slot 0 stays empty; triangles at 1 .. TriangleCount, clockwise seen from +Z, without cached
    // circles.
    std::vector<DelaunayTriangle> DelaunayTriangles;
    int TriangleCount = 0;
    int NextVertex = 1;
    TevoServices* ProgressBar = nullptr;  // progress display; not owned, nil for none
    // InCircum calls on triangles without circumcircle (three Y within 1e-6).
    std::int64_t CoincidentTests = 0;

    // Drops the point when one already present lies within 1e-6 of it in X and in Y, and
    // points with a coordinate that is not finite.
    void AddPoint(int number, double x, double y);
    // Triangulates all points; 0, DelaunayOutOfMemory or DelaunayDegenerate. Points all on one line give no triangles.
    int Mesh();
    // Point numbers of the triangle's vertices; all 0 for an index outside 1 .. TriangleCount.
    void GetTriangle(int index, int& first, int& second, int& third) const;
    // Delaunay triangulation of vertices 1 .. n, in any order, covering their convex hull; returns
    // the number of triangles, 2n - 2 - (points on the hull) for n distinct points not all on one
    // line, else 0.
    int Triangulate(int n);
    // Circumcircle of the triangle (cached in DelaunayTriangles[index] when that slot exists) and
    // whether (xp, yp) lies inside it or on it. False, with Xc, Yc, R untouched, when the three
    // Y coincide.
    bool InCircum(double xp, double yp, double x1, double y1, double x2, double y2, double x3,
                  double y3, double& Xc, double& Yc, double& R, int index);
    // Quicksort of the vertex records first .. last by ascending X, middle record as pivot.
    void SortVerticesByX(int first, int last);

private:
    struct DuplicateIndex;
    std::unique_ptr<DuplicateIndex> duplicates_;  // built on demand by AddPoint
    bool outOfMemory_ = false;                    // reported by the next Mesh
};

// Exact signs of the two geometric decisions, for doubles whose products neither overflow nor
// underflow. Orientation: > 0 when a, b, c turn counter-clockwise. In-circle: > 0 when d lies
// strictly inside the circle through a, b, c given counter-clockwise.
int DelaunayOrientation(double ax, double ay, double bx, double by, double cx, double cy);
int DelaunayInCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                     double dy);
