#pragma once
// Triangle meshes of bodies: a Delaunay triangulation of one kind of a body's data (object points,
// point cloud or polygon vertices) in X and Y, and a grid index over the mesh in a view plane that
// lists, per cell, the triangles touching it, so that looking up the triangle under a position tests
// only the few triangles of one cell.

#include <cstdint>

class TBodyRecord;
class TevoServices;
struct TriangleData;

// Kinds of source data of TriangulateObject (bits; the lowest set bit decides).
enum : uint8_t {
    TriangulateObjectPoints = 1,
    TriangulatePointCloud = 2,
    TriangulatePolygons = 4,
};

// Rebuilds the body's mesh from the chosen kind of data: triangles with the full X, Y, Z of their
// vertices, unit normals, the mesh's extent over its vertices and the mesh line style switched on.
// count := the number of triangles. The mesh's grid index is dropped (it described the old mesh).
// A cloud point's number in the triangulation is its 1-based position; a polygon vertex whose point
// does not exist is skipped. bar (nil for none) shows the progress and is hidden at the end.
// Returns 0; the triangulator's out-of-memory error (DelaunayOutOfMemory, no triangles); -1 with
// count 0 for a nil body, no kind chosen or a missing list of the chosen kind (the mesh is then empty).
int TriangulateObject(TBodyRecord* body, uint8_t sources, int& count, TevoServices* bar);

// Rebuilds the grid index of the body's mesh in the view plane (0 XY, 1 XZ, 2 YZ, 3 element plane,
// which uses X and Y) with the mesh's GridCellWidth and GridCellHeight: columns and rows from the
// mesh's MinPoint, as many as its extent needs. A triangle is listed in every cell it touches, with a
// margin for the tolerance of PointInTriangle2D: every triangle that PointInTriangle2D finds at a
// position is listed in that position's cell. cellCount := rows x columns; 0, with the old grid kept,
// for a nil body, an empty mesh, cell sizes that are not positive, an unknown plane, an extent of
// less than one cell or a grid too large to hold.
void BuildTriangleGrid(uint8_t plane, TBodyRecord* body, int& cellCount);

// The grid cell (column, row) that holds the position (x, y), given in the plane's two axes (the
// plane the grid was built in). False when a cell size is not positive or the position lies outside
// the mesh's extent in the plane (limits included); else column and row are written, and true when
// they lie inside the grid.
bool TriangleGridCell(const TriangleData& mesh, int& column, int& row, double x, double y, uint8_t plane = 0);
