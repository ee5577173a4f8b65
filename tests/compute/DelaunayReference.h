#pragma once
// The triangulation written the plain way: every new point is compared with every earlier one
// and every open triangle is tested for every point. Slow, but its result is the yardstick for
// TDelaunay, which must give the same triangles in the same order.

#include <cstdint>
#include <vector>

#include "Delaunay.h"

class TDelaunayReference {
public:
    std::vector<DelaunayVertex> Vertices{1};
    std::vector<DelaunayTriangle> DelaunayTriangles{1};
    int TriangleCount = 0;
    int NextVertex = 1;
    std::int64_t CoincidentTests = 0;

    void AddPoint(int number, double x, double y);
    void Mesh();
    int Triangulate(int n);
    bool InCircum(double xp, double yp, double x1, double y1, double x2, double y2, double x3,
                  double y3, double& Xc, double& Yc, double& R, int index);
    void SortVerticesByX(int first, int last);
};
