#pragma once
// Delaunay triangulation of numbered 2D points: incremental Bowyer-Watson with an enclosing
// super-triangle and a sweep over the points sorted by X.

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

// Returned by Mesh when triangles whose three vertices share one Y (within 1e-6) were tested:
// they have no circumcircle and never take part in an insertion. The triangles are kept.
inline constexpr int DelaunayCoincidentWarning = -2010;
inline constexpr const char* DelaunayCoincidentMessage = "INCIRCUM - F - Points are coincident !!";
// Returned by Mesh when memory ran out while points were added or triangulated (no triangles).
inline constexpr int DelaunayOutOfMemory = 2014;

class TDelaunay {
public:
    TDelaunay();
    ~TDelaunay();
    TDelaunay(const TDelaunay&) = delete;
    TDelaunay& operator=(const TDelaunay&) = delete;

    // Slot 0 stays empty; points at 1 .. NextVertex - 1. Triangulate places the super-triangle
    // after the last point; a later AddPoint overwrites it.
    std::vector<DelaunayVertex> Vertices;
    // Slot 0 stays empty; triangles at 1 .. TriangleCount (after Mesh without cached circles).
    std::vector<DelaunayTriangle> DelaunayTriangles;
    int TriangleCount = 0;
    int NextVertex = 1;
    TevoServices* ProgressBar = nullptr;  // progress display; not owned, nil for none
    // Tests of triangles without circumcircle in the last Triangulate (or InCircum calls).
    std::int64_t CoincidentTests = 0;

    // Drops the point when one already present lies within 1e-6 of it in X and in Y, and
    // points with a coordinate that is not finite.
    void AddPoint(int number, double x, double y);
    // Sorts and triangulates all points; 0, DelaunayCoincidentWarning or DelaunayOutOfMemory.
    int Mesh();
    // Point numbers of the triangle's vertices; all 0 for an index outside 1 .. TriangleCount.
    void GetTriangle(int index, int& first, int& second, int& third) const;
    // Triangulation of vertices 1 .. n, already sorted by X; returns the number of triangles
    // (0 when n is out of range or the vertices are not in X order).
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
