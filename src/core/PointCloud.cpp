/*
 * Treats a body's point cloud as a gridded height surface. CloudPointsInUse bounds every access to
 * the points. BuildRasterIndex derives a grid lookup from the points' X and Y and stores it in the
 * cloud's mutable Raster cache. InterpolateRasterZ checks that cache with isCurrent, builds or
 * rebuilds it, and asks interpolate for a bilinear height. The lookup maps column and row to a
 * point either arithmetically (four plain storage orders) or through a table of point indexes.
 * Copying, storage-order access, extent and centroid likewise use only the points in use.
 */
#include "PointCloud.h"

#include <algorithm>
#include <cmath>

TPointCloud::TPointCloud()
{
    InitTransform3D(PointCloudTrans);
    InitGraphStyle(CloudStyle);
    CloudStyle = LayoutSettings.PointCloud;
}

int CloudPointsInUse(const TPointCloud& cloud)
{
    // CloudCount is bounded by both the array length and the int range, so callers can index
    // CloudPoints with the result: CloudCount 10 with 6 points gives 6, and a negative count gives
    // 0.
    return std::clamp(cloud.CloudCount, 0, static_cast<int>(std::min<size_t>(cloud.CloudPoints.size(), INT32_MAX)));
}

bool CopyPointCloud(const TPointCloud& source, TPointCloud* target)
{
    if (!target)
        return false;
    // Copying onto itself would change nothing; returning early also keeps its lookup.
    if (target == &source)
        return true;
    target->CloudCount = source.CloudCount;
    target->PointCloud = source.PointCloud;
    target->CloudStyle = source.CloudStyle;
    target->PointCloudRasterX = source.PointCloudRasterX;
    target->PointCloudRasterY = source.PointCloudRasterY;
    target->PointCloudWidth = source.PointCloudWidth;
    target->PointCloudHeight = source.PointCloudHeight;
    target->PointCloudFormat = source.PointCloudFormat;
    target->CloudModified = source.CloudModified;
    target->PointCloudOrder = source.PointCloudOrder;
    target->CloudPoints = source.CloudPoints;
    // Vector assignment may reuse the target's buffer, leaving the same data pointer and count
    // that isCurrent compares, so the old lookup is dropped explicitly.
    target->InvalidateRasterIndex();
    return true;
}

void GetRasterPoint(const TPointCloud& cloud, int column, int row, ObjectPointRecord& point)
{
    const int width = cloud.PointCloudWidth;
    const int height = cloud.PointCloudHeight;
    if (column < 0 || column >= width || row < 0 || row >= height) {
        point.PointNumber = -1;
        return;
    }
    int64_t index = 0;
    switch (cloud.PointCloudOrder) {
    case 0:
    case 1:
    case 3:
        // Column by column: with 4 columns and 3 rows, column 2, row 1 is point 2 * 3 + 1 = 7.
        index = static_cast<int64_t>(column) * height + row;
        break;
    case 2:
        // Row by row: the same column 2, row 1 is point 1 * 4 + 2 = 6.
        index = static_cast<int64_t>(row) * width + column;
        break;
    default:
        point.PointNumber = 0;
        return;
    }
    // A grid larger than the cloud must not reach past its points.
    if (index >= CloudPointsInUse(cloud)) {
        point.PointNumber = -1;
        return;
    }
    const PointCloudPoint& p = cloud.CloudPoints[static_cast<size_t>(index)];
    point.X = p.X;
    point.Y = p.Y;
    point.Z = p.Z;
    point.PointNumber = 0;
}

namespace {

bool hasUsableGrid(const TPointCloud& cloud)
{
    // The product is formed in 64 bits so large column and row counts cannot overflow before the
    // comparison; the grid must fit within the points in use because BuildRasterIndex reads the
    // first columns * rows points.
    const int64_t cells = static_cast<int64_t>(cloud.PointCloudWidth) * cloud.PointCloudHeight;
    return cloud.PointCloudRasterX > 0.0 && cloud.PointCloudRasterY > 0.0 && cloud.PointCloudWidth > 0
        && cloud.PointCloudHeight > 0 && cells <= CloudPointsInUse(cloud);
}

bool isCurrent(const TPointCloud& cloud)
{
    const TCloudRasterIndex& g = cloud.Raster;
    // A reallocated buffer, a changed count, changed columns or rows, or changed spacings make the
    // lookup out of date; spacings are compared exactly.
    return g.Valid && g.Data == cloud.CloudPoints.data() && g.Count == static_cast<size_t>(CloudPointsInUse(cloud))
        && g.Width == cloud.PointCloudWidth && g.Height == cloud.PointCloudHeight
        && g.SpacingX == cloud.PointCloudRasterX && g.SpacingY == cloud.PointCloudRasterY;
}

// Outside means no height at the position; Stale means the lookup no longer matches the points and
// must be rebuilt.
enum class Lookup { Found, Outside, Stale };

// Index in CloudPoints of the grid point at the column and row (both inside the grid), -1 for none.
int32_t rasterCell(const TCloudRasterIndex& g, int column, int row)
{
    // Layouts 1 and 3 count back from the last grid point: with 4 columns and 3 rows (last 11),
    // layout 1 puts column 0, row 0 at 11 and column 3, row 2 at 0.
    const int64_t last = static_cast<int64_t>(g.Width) * g.Height - 1;
    switch (g.Layout) {
    case 0:
        return static_cast<int32_t>(static_cast<int64_t>(column) * g.Height + row);
    case 1:
        return static_cast<int32_t>(last - (static_cast<int64_t>(column) * g.Height + row));
    case 2:
        return static_cast<int32_t>(static_cast<int64_t>(row) * g.Width + column);
    case 3:
        return static_cast<int32_t>(last - (static_cast<int64_t>(row) * g.Width + column));
    default:
        // Only the table can hold -1 for a hole; the arithmetic layouts were chosen only for a
        // complete grid.
        return g.Cells[static_cast<size_t>(row) * g.Width + column];
    }
}

Lookup interpolate(const TPointCloud& cloud, double X, double Y, double& z)
{
    const TCloudRasterIndex& g = cloud.Raster;
    // The test is negated so that a NaN coordinate counts as outside.
    if (!(X >= g.MinX && X <= g.MaxX && Y >= g.MinY && Y <= g.MaxY))
        return Lookup::Outside;
    const double dx = g.SpacingX;
    const double dy = g.SpacingY;
    // The last column and row use the cell before them, so the upper edge needs no neighbour
    // beyond the grid.
    int c = std::min(static_cast<int>((X - g.MinX) / dx), g.Width - 1);
    // X and Y are at least the minimum here, so the cast truncates like floor: with MinY 100 and
    // spacing 2, Y 105 gives row 2.
    int d = std::min(static_cast<int>((Y - g.MinY) / dy), g.Height - 1);
    // Clamping to Width - 2 keeps c + 1 inside the grid: with 5 columns, MinX 100 and spacing 2, X
    // 108 gives column 4, clamped to 3, so cell 3..4 is used with fraction 1. For a single column
    // Width - 2 is -1 and c stays 0.
    c = std::max(0, std::min(c, g.Width - 2));
    d = std::max(0, std::min(d, g.Height - 2));
    // In a one-column or one-row grid, c1 and d1 fall back to c and d.
    const int c1 = std::min(c + 1, g.Width - 1);
    const int d1 = std::min(d + 1, g.Height - 1);
    auto cell = [&](int column, int row) { return rasterCell(g, column, row); };

    // The corners, columns, rows and weights below all share one order: (c, d), (c, d1), (c1, d1),
    // (c1, d).
    const int32_t corners[4] = {cell(c, d), cell(c, d1), cell(c1, d1), cell(c1, d)};
    const int columns[4] = {c, c, c1, c1};
    const int rows[4] = {d, d1, d1, d};
    // A point that no longer lies at its grid position means the points were changed in place.
    for (int k = 0; k < 4; ++k) {
        // Only the first corner that exists is checked, since the loop ends after it; when all
        // four are holes, no check is made.
        if (corners[k] < 0)
            continue;
        const PointCloudPoint& p = cloud.CloudPoints[static_cast<size_t>(corners[k])];
        // A point more than half a spacing from its grid position, or with a NaN coordinate, fails
        // the negated test.
        if (!(std::abs(p.X - (g.MinX + columns[k] * dx)) <= 0.5 * dx)
            || !(std::abs(p.Y - (g.MinY + rows[k] * dy)) <= 0.5 * dy))
            return Lookup::Stale;
        break;
    }
    // The fractions are measured from the cell's first point, or from its grid position when that
    // point is missing.
    const double x0 = corners[0] >= 0 ? cloud.CloudPoints[static_cast<size_t>(corners[0])].X : g.MinX + c * dx;
    const double y0 = corners[0] >= 0 ? cloud.CloudPoints[static_cast<size_t>(corners[0])].Y : g.MinY + d * dy;
    const double a = (X - x0) / dx;
    const double b = (Y - y0) / dy;
    // Bilinear weights: a 0.25 and b 0.5 give 0.375, 0.375, 0.125, 0.125, which sum to 1.
    const double weights[4] = {(1 - a) * (1 - b), (1 - a) * b, a * b, a * (1 - b)};
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) {
        // A corner without a share may be a hole without spoiling the result, e.g. when the
        // position lies exactly on the cell's first column (a 0).
        if (weights[k] == 0.0)
            continue;
        if (corners[k] < 0)
            return Lookup::Outside;  // a hole with a share in the result
        sum += weights[k] * cloud.CloudPoints[static_cast<size_t>(corners[k])].Z;
    }
    z = sum;
    return Lookup::Found;
}

}  // namespace

bool BuildRasterIndex(const TPointCloud& cloud)
{
    // Raster is mutable, so the lookup can be built on a const cloud; it is marked invalid and its
    // table freed first, so a failed build leaves no usable lookup.
    TCloudRasterIndex& g = cloud.Raster;
    g.Valid = false;
    g.Cells.clear();
    g.Cells.shrink_to_fit();
    if (!hasUsableGrid(cloud))
        return false;
    const int width = cloud.PointCloudWidth;
    const int height = cloud.PointCloudHeight;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    const PointCloudPoint* points = cloud.CloudPoints.data();

    // The raster points are the first columns * rows; their smallest X and Y are the grid's origin.
    double minX = 1.7e308, minY = 1.7e308;
    // Starting near the largest double, any finite coordinate lowers the minimum.
    for (size_t i = 0; i < cells; ++i) {
        minX = std::min(minX, points[i].X);
        minY = std::min(minY, points[i].Y);
    }
    const double fx = 1.0 / cloud.PointCloudRasterX;
    const double fy = 1.0 / cloud.PointCloudRasterY;
    // Grid position of a point; false when it lies outside the grid (or is not a number).
    auto position = [&](size_t i, size_t& column, size_t& row) {
        // Rounds to the nearest grid position: with minimum X 100 and spacing 2, X 103.1 gives
        // floor(1.55 + 0.5), column 2, so points up to half a spacing off still find their cell.
        const double u = std::floor((points[i].X - minX) * fx + 0.5);
        const double v = std::floor((points[i].Y - minY) * fy + 0.5);
        if (!(u >= 0.0 && u < width && v >= 0.0 && v < height))
            return false;
        column = static_cast<size_t>(u);
        row = static_cast<size_t>(v);
        return true;
    };

    // Which of the plain orders, if any, the points follow.
    bool plain[4] = {true, true, true, true};
    // The maxima are gathered in the same pass; if a plain order survives, the loop has run over
    // all raster points, so the extent is complete.
    double maxX = -1.7e308, maxY = -1.7e308;
    for (size_t i = 0; i < cells; ++i) {
        size_t column = 0, row = 0;
        if (!position(i, column, row)) {
            // A point off the grid rules out every plain order, since a complete grid needs each
            // point at its own position.
            plain[0] = plain[1] = plain[2] = plain[3] = false;
            break;
        }
        const size_t byColumns = column * static_cast<size_t>(height) + row;
        const size_t byRows = row * static_cast<size_t>(width) + column;
        plain[0] = plain[0] && byColumns == i;
        // Layout 1 checks the reversed column index: with 2 columns and 2 rows, point 0 at column
        // 1, row 1 has byColumns 3, and 4 - 1 - 3 = 0 matches.
        plain[1] = plain[1] && cells - 1 - byColumns == i;
        plain[2] = plain[2] && byRows == i;
        plain[3] = plain[3] && cells - 1 - byRows == i;
        if (!(plain[0] || plain[1] || plain[2] || plain[3]))
            break;
        maxX = std::max(maxX, points[i].X);
        maxY = std::max(maxY, points[i].Y);
    }
    g.Layout = -1;
    // The lowest matching layout is chosen, so a 1 by 1 grid, which fits all four, gets 0.
    for (int layout = 0; layout < 4; ++layout)
        if (plain[layout]) {
            g.Layout = layout;
            break;
        }

    if (g.Layout < 0) {
        // Every position starts as a hole and gets the index of the first point rounding to it;
        // points off the grid are left out.
        g.Cells.assign(cells, -1);
        // The maxima are reset because the plain pass may have stopped early; here only points
        // placed in the table widen them.
        maxX = -1.7e308;
        maxY = -1.7e308;
        for (size_t i = 0; i < cells; ++i) {
            size_t column = 0, row = 0;
            if (!position(i, column, row))
                continue;
            int32_t& slot = g.Cells[row * static_cast<size_t>(width) + column];
            if (slot >= 0)
                continue;  // the first point of a position wins
            slot = static_cast<int32_t>(i);
            maxX = std::max(maxX, points[i].X);
            maxY = std::max(maxY, points[i].Y);
        }
    }
    // Records what the lookup was built from, for isCurrent to compare on later calls.
    g.Data = points;
    g.Count = static_cast<size_t>(CloudPointsInUse(cloud));
    g.Width = width;
    g.Height = height;
    g.SpacingX = cloud.PointCloudRasterX;
    g.SpacingY = cloud.PointCloudRasterY;
    g.MinX = minX;
    g.MinY = minY;
    g.MaxX = maxX;
    g.MaxY = maxY;
    g.Valid = true;
    return true;
}

// The grid's layout is taken from the points: read by the stored order alone, a cloud stored from its
// far corner gave wrong heights or none.
double InterpolateRasterZ(const TPointCloud& cloud, const ObjectPointRecord& point, int& status)
{
    // Set first so every early return reports failure with result 0.
    status = -1;
    // The negated spacing tests also refuse NaN spacings.
    if (CloudPointsInUse(cloud) == 0 || !(cloud.PointCloudRasterX > 0.0) || !(cloud.PointCloudRasterY > 0.0))
        return 0.0;
    // An out-of-date lookup is rebuilt here, so the first call after a change pays for the build.
    if (!isCurrent(cloud) && !BuildRasterIndex(cloud))
        return 0.0;
    double z = 0.0;
    Lookup found = interpolate(cloud, point.X, point.Y, z);
    if (found == Lookup::Stale) {
        // Points were changed in place since the lookup was built.
        if (!BuildRasterIndex(cloud))
            return 0.0;
        // Only one rebuild is tried; any result other than Found then ends in failure below.
        found = interpolate(cloud, point.X, point.Y, z);
    }
    if (found != Lookup::Found)
        return 0.0;
    status = 0;
    return z;
}

void UpdatePointCloudExtent(TPointCloud& cloud)
{
    ObjectPointRecord& lo = cloud.MinPoint;
    ObjectPointRecord& hi = cloud.MaxPoint;
    // An empty cloud keeps these values, with the minimum above the maximum.
    lo.X = lo.Y = lo.Z = 1e30;
    hi.X = hi.Y = hi.Z = -1e30;
    const int n = CloudPointsInUse(cloud);
    for (int i = 0; i < n; ++i) {
        const PointCloudPoint& p = cloud.CloudPoints[static_cast<size_t>(i)];
        if (p.X < lo.X)
            lo.X = p.X;
        if (p.Y < lo.Y)
            lo.Y = p.Y;
        if (p.Z < lo.Z)
            lo.Z = p.Z;
        if (p.X > hi.X)
            hi.X = p.X;
        if (p.Y > hi.Y)
            hi.Y = p.Y;
        if (p.Z > hi.Z)
            hi.Z = p.Z;
    }
}

void ComputePointCloudCentroid(const TPointCloud& cloud, ObjectPointRecord& point)
{
    point.PointNumber = 0;
    point.X = point.Y = point.Z = 0.0;
    const int n = CloudPointsInUse(cloud);
    if (n == 0)
        return;
    // The sums run over the points in use only; for example, Z values 1, 2 and 6 give a mean of 3.
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (int i = 0; i < n; ++i) {
        const PointCloudPoint& p = cloud.CloudPoints[static_cast<size_t>(i)];
        sx += p.X;
        sy += p.Y;
        sz += p.Z;
    }
    point.X = sx / n;
    point.Y = sy / n;
    point.Z = sz / n;
}
