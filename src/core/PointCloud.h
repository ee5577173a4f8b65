#pragma once
// A body's point cloud: points with a colour, an optional raster description (spacing, columns,
// rows, storage order), its extent, display style and its own 3D transformation.
//
// Storage: one 32-byte record per point (colour and X, Y, Z). Gridded clouds (digital terrain
// models, object models of images) get a raster lookup for height interpolation, built on first use
// (or by BuildRasterIndex) from the points' X and Y, so it serves every storage order: nothing more
// for a complete grid in a plain order, else one 4-byte cell per grid position. The lookup is a cache in the cloud: code that changes CloudPoints,
// CloudCount or the raster fields directly must call InvalidateRasterIndex() (a changed length,
// buffer or raster field is also noticed, and a lookup whose cell no longer fits is rebuilt).
// Lookups on one cloud from several threads are safe only after BuildRasterIndex.

#include "ObjectPoints.h"
#include "Orientation.h"
#include "Settings.h"

#include <QString>

#include <cstdint>
#include <vector>

struct PointCloudPoint {
    TColor Color = 0;
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};
using PointCloudArray = std::vector<PointCloudPoint>;

// The geometric grid of a gridded cloud, columns along X and rows along Y from the smallest X and Y.
// A cloud stored as a complete grid in one of the four plain orders (column by column or row by
// row, ascending or descending) needs no table: the position of a grid point follows from its
// column and row (Layout 0..3). Any other cloud gets a table of the point index per grid position
// (Layout -1, Cells row-major, -1 for a hole).
struct TCloudRasterIndex {
    bool Valid = false;
    // What the index was built from.
    const PointCloudPoint* Data = nullptr;
    size_t Count = 0;
    int Width = 0;
    int Height = 0;
    double SpacingX = 0.0;
    double SpacingY = 0.0;
    // The grid: extent of the raster points.
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    // 0 column by column ascending, 1 the same descending, 2 row by row ascending, 3 the same
    // descending; -1 the table.
    int Layout = -1;
    std::vector<int32_t> Cells;
};

class TPointCloud {
public:
    // Transformation scale 1, all else 0; style: the point cloud style of the layout settings.
    TPointCloud();
    virtual ~TPointCloud() = default;
    // Copies go through CopyPointCloud.
    TPointCloud(const TPointCloud&) = delete;
    TPointCloud& operator=(const TPointCloud&) = delete;

    PointCloudArray CloudPoints;
    int CloudCount = 0;                 // points in use (the first CloudCount of CloudPoints)
    QString PointCloud;                 // file name of the cloud (".dtm")
    double PointCloudRasterX = 0.0;     // grid spacing of a gridded cloud
    double PointCloudRasterY = 0.0;
    int PointCloudWidth = 0;            // grid columns and rows
    int PointCloudHeight = 0;
    uint8_t PointCloudFormat = 0;       // file format (PointCloudFormatNames)
    uint8_t CloudModified = 0;          // to be written with the object file
    uint8_t PointCloudOrder = 0;        // raster order 0..3 (RasterOrderNames)
    ObjectPointRecord MinPoint;         // extent
    ObjectPointRecord MaxPoint;
    GraphStyle CloudStyle;
    Transformation3D PointCloudTrans;   // applied when the cloud file is read

    void InvalidateRasterIndex() { Raster.Valid = false; }
    // The raster lookup (see above); filled by BuildRasterIndex and InterpolateRasterZ.
    mutable TCloudRasterIndex Raster;
};

// The number of points in use: CloudCount limited to the array's length.
int CloudPointsInUse(const TPointCloud& cloud);

// False for a nil target. Copies count, file name, style, spacings, columns, rows, format, modified
// mark, raster order and the points; extent and transformation stay.
bool CopyPointCloud(const TPointCloud& source, TPointCloud* target);

// The point at a storage position: index column * rows + row (orders 0, 1, 3) or row * columns +
// column (order 2). Number -1 (coordinates untouched) outside the grid or beyond the points in use;
// else X, Y, Z copied and number 0 (for an unknown order only the number 0).
void GetRasterPoint(const TPointCloud& cloud, int column, int row, ObjectPointRecord& point);

// Builds the raster lookup of a gridded cloud; false (and no lookup) unless the spacings are
// positive, columns and rows are at least 1 and the points in use fill columns * rows positions.
bool BuildRasterIndex(const TPointCloud& cloud);

// Bilinear height at the point's X, Y from the four surrounding grid points. status 0, or -1 (result
// 0) without points, without a usable grid, outside the grid's extent, or where a grid point with a
// share in the result is missing. On the last column or row the last cell is used, so the grid's
// upper edge is inside.
double InterpolateRasterZ(const TPointCloud& cloud, const ObjectPointRecord& point, int& status);

// MinPoint X, Y, Z := 1e30, MaxPoint := -1e30, then widened by the points in use.
void UpdatePointCloudExtent(TPointCloud& cloud);
// point := number 0 at the mean of the points in use (zeros for an empty cloud).
void ComputePointCloudCentroid(const TPointCloud& cloud, ObjectPointRecord& point);
