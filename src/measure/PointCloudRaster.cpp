#include "PointCloudRaster.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "MonoPlotting.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "Triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

// Positions of one axis: from min while below max, a step apart (0 when the step is not positive).
std::int64_t rasterSteps(std::int64_t lo, std::int64_t hi, std::int64_t step)
{
    if (step <= 0 || hi <= lo)
        return 0;
    return (hi - lo + step - 1) / step;
}

std::int64_t rasterSteps(double lo, double hi, double step)
{
    if (!(step > 0.0) || !(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return 0;
    const double n = std::ceil((hi - lo) / step);
    if (!(n < 1e18))
        return std::numeric_limits<std::int64_t>::max();
    // Positions are min + i x step; rounding may put the last one on the bound, which is excluded.
    auto count = static_cast<std::int64_t>(n);
    while (count > 0 && !(lo + double(count - 1) * step < hi))
        --count;
    return count;
}

// The points one axis of the image raster sizes the array for: (max - min + 1) div step + 1.
std::int64_t imageAxisSize(int lo, int hi, int step)
{
    const std::int64_t n = (std::int64_t(hi) - lo + 1) / step + 1;
    return std::max<std::int64_t>(n, 0);
}

// What a run takes from the target so that an abort can give it back.
// Mends a cancelled run clearing the target's earlier cloud: it was lost though the user aborted.
struct CloudBackup {
    bool HadCloud = false;
    PointCloudArray Points;
    int Count = 0;
    std::uint8_t Format = 0;
    std::uint8_t Modified = 0;
    double RasterX = 0.0, RasterY = 0.0;
    int Width = 0, Height = 0;
    std::uint8_t Order = 0;
    ObjectPointRecord Min, Max;
};

// Gives the target a cloud (when it has none) with a fresh array of n points, keeping what was there
// in the backup; false (target unchanged) when memory runs out.
bool startCloud(TBodyRecord& target, std::int64_t n, CloudBackup& backup)
{
    PointCloudArray points;
    try {
        points.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    backup.HadCloud = target.PointCloud != nullptr;
    if (!target.PointCloud)
        target.PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& c = *target.PointCloud;
    if (backup.HadCloud) {
        backup.Points = std::move(c.CloudPoints);
        backup.Count = c.CloudCount;
        backup.Format = c.PointCloudFormat;
        backup.Modified = c.CloudModified;
        backup.RasterX = c.PointCloudRasterX;
        backup.RasterY = c.PointCloudRasterY;
        backup.Width = c.PointCloudWidth;
        backup.Height = c.PointCloudHeight;
        backup.Order = c.PointCloudOrder;
        backup.Min = c.MinPoint;
        backup.Max = c.MaxPoint;
    }
    c.CloudPoints = std::move(points);
    c.CloudCount = 0;
    c.PointCloudFormat = 2;
    c.InvalidateRasterIndex();
    return true;
}

void restoreCloud(TBodyRecord& target, CloudBackup& backup)
{
    if (!backup.HadCloud) {
        target.PointCloud.reset();
        return;
    }
    TPointCloud& c = *target.PointCloud;
    c.CloudPoints = std::move(backup.Points);
    c.CloudCount = backup.Count;
    c.PointCloudFormat = backup.Format;
    c.CloudModified = backup.Modified;
    c.PointCloudRasterX = backup.RasterX;
    c.PointCloudRasterY = backup.RasterY;
    c.PointCloudWidth = backup.Width;
    c.PointCloudHeight = backup.Height;
    c.PointCloudOrder = backup.Order;
    c.MinPoint = backup.Min;
    c.MaxPoint = backup.Max;
    c.InvalidateRasterIndex();
}

// The new points are no grid of the old kind, and they must be written with the object.
void finishCloud(TBodyRecord& target, std::int64_t visited)
{
    TPointCloud& c = *target.PointCloud;
    c.CloudCount = static_cast<int>(std::min<std::int64_t>(visited, std::int64_t(c.CloudPoints.size())));
    c.PointCloudRasterX = c.PointCloudRasterY = 0.0;
    c.PointCloudWidth = c.PointCloudHeight = 0;
    c.PointCloudOrder = 0;
    c.CloudModified = 1;
    c.InvalidateRasterIndex();
    UpdatePointCloudExtent(c);
}

void storePoint(PointCloudArray& points, std::int64_t at, double x, double y, double z, TColor colour)
{
    if (at >= std::int64_t(points.size()))
        points.emplace_back();
    PointCloudPoint& p = points[static_cast<size_t>(at)];
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.Color = colour;
}

int rowPercent(std::int64_t done, std::int64_t rows)
{
    // Mends y x 100 / ymax: 100 % after the first row at Y 5 400 000, division by zero at 0, negative below.
    return rows > 0 ? static_cast<int>(done * 100 / rows) : 100;
}

// After a row: progress, then the abort question; true ends the run.
bool afterRow(const TRasterRunHooks& hooks, std::int64_t done, std::int64_t rows)
{
    if (hooks.Progress)
        hooks.Progress(rowPercent(done, rows));
    return hooks.Abort && hooks.Abort();
}

// The raster's cells row by row into the started cloud, one point a cell (`cell` stores it at the
// index given); the hooks see each finished row and may abort, which restores the cloud as it was.
template <class Cell>
int fillRasterCloud(TBodyRecord& target, CloudBackup& backup, std::int64_t rows, std::int64_t columns,
                    const TRasterRunHooks& hooks, Cell cell)
{
    PointCloudArray& points = target.PointCloud->CloudPoints;
    std::int64_t count = 0;
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t column = 0; column < columns; ++column) {
            cell(row, column, points, count);
            ++count;
        }
        if (afterRow(hooks, row + 1, rows)) {
            restoreCloud(target, backup);
            return RasterAborted;
        }
    }
    finishCloud(target, count);
    return RasterDone;
}

bool finiteVertex(const Vector3& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

// A grid index over a copy of the mesh in the XY plane: about two triangles per cell, over the mesh's
// extent widened by the reach of the hit test's 1 % tolerance (1.5 % of a triangle beyond its sides),
// so every triangle that can hold a vertical line's crossing is listed in the line's cell.
struct VerticalGrid {
    TBodyRecord Body;
    bool Valid = false;
};

void buildVerticalGrid(const TriangleData& mesh, VerticalGrid& grid)
{
    Vector3 lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 0.0};
    Vector3 hi{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 0.0};
    bool any = false;
    for (const TriangleRecord& t : mesh.Triangles)
        for (const Vector3& v : t.Vertices)
            if (finiteVertex(v)) {
                lo.X = std::min(lo.X, v.X);
                lo.Y = std::min(lo.Y, v.Y);
                hi.X = std::max(hi.X, v.X);
                hi.Y = std::max(hi.Y, v.Y);
                any = true;
            }
    if (!any)
        return;
    const double w = hi.X - lo.X, h = hi.Y - lo.Y;
    const double size = std::max(w, h);
    const double margin = 0.02 * size + 1e-9 * std::max({std::abs(lo.X), std::abs(lo.Y), std::abs(hi.X), std::abs(hi.Y), 1.0});
    TriangleData& copy = grid.Body.Triangles;
    try {
        copy.Triangles = mesh.Triangles;
    } catch (const std::bad_alloc&) {
        return;
    }
    copy.TriangleCount = static_cast<int>(copy.Triangles.size());
    SetObjectPointXYZ(copy.MinPoint, lo.X - margin, lo.Y - margin, 0.0);
    SetObjectPointXYZ(copy.MaxPoint, hi.X + margin, hi.Y + margin, 0.0);
    const double W = w + 2 * margin, H = h + 2 * margin;
    const double triangles = std::max<double>(1.0, double(copy.Triangles.size()));
    // Square cells, two triangles each on average, and never more than a few million cells.
    double cell = std::sqrt(W * H * 2.0 / triangles);
    const double minimum = std::sqrt(W * H / 4e6);
    cell = std::max({cell, minimum, size * 1e-9, 1e-12});
    copy.GridCellWidth = cell;
    copy.GridCellHeight = cell;
    int cells = 0;
    BuildTriangleGrid(0, &grid.Body, cells);
    grid.Valid = cells > 0;
}

// The first triangle in the list order (of the indexes given) whose plane the vertical line through
// (x, y) meets inside the triangle.
template <class Indexes>
bool firstVerticalHit(const TriangleList& triangles, const Indexes& indexes, double x, double y, Vector3& hit)
{
    const Vector3 bottom{x, y, 0.0}, top{x, y, 100.0};
    for (const auto index : indexes) {
        const TriangleRecord& t = triangles[static_cast<size_t>(index)];
        Vector3 X;
        if (IntersectLinePlane3Points(t.Vertices[0], t.Vertices[1], t.Vertices[2], bottom, top, X) &&
            PointInTriangle3D(X, t.Vertices[0], t.Vertices[1], t.Vertices[2])) {
            hit = X;
            return true;
        }
    }
    return false;
}

struct AllIndexes {
    size_t N;
    struct It {
        size_t I;
        size_t operator*() const { return I; }
        It& operator++()
        {
            ++I;
            return *this;
        }
        bool operator!=(const It& o) const { return I != o.I; }
    };
    It begin() const { return {0}; }
    It end() const { return {N}; }
};

}  // namespace

std::int64_t ImageRasterShownCount(const TImageRaster& r)
{
    if (r.XStep <= 0 || r.YStep <= 0)
        return 0;
    return imageAxisSize(r.XMin, r.XMax, r.XStep) * imageAxisSize(r.YMin, r.YMax, r.YStep);
}

double ObjectRasterShownCount(const TObjectRaster& r)
{
    if (!(r.DX > 0.0) || !(r.DY > 0.0))
        return 0.0;
    const double n = std::round((r.XMax - r.XMin) / r.DX * (r.YMax - r.YMin) / r.DY);
    return std::isfinite(n) ? n : 0.0;
}

// Mends a step <= 0 dividing by zero or never ending, and more than 2^26 points running out of memory.
TRasterCheck CheckImageRaster(const TImageRaster& r, std::int64_t& arraySize)
{
    arraySize = 0;
    if (r.XStep <= 0 || r.YStep <= 0)
        return TRasterCheck::BadStep;
    const std::int64_t a = imageAxisSize(r.XMin, r.XMax, r.XStep), b = imageAxisSize(r.YMin, r.YMax, r.YStep);
    // Each factor is checked first, so the product cannot overflow.
    if (a > MaxRasterPoints || b > MaxRasterPoints || a * b > MaxRasterPoints)
        return TRasterCheck::TooLarge;
    arraySize = a * b;
    return TRasterCheck::Ok;
}

TRasterCheck CheckObjectRaster(const TObjectRaster& r, std::int64_t& arraySize)
{
    arraySize = 0;
    if (!(r.DX > 0.0) || !(r.DY > 0.0))
        return TRasterCheck::BadStep;
    const double a = std::max(0.0, (r.XMax - r.XMin) / r.DX + 1.0), b = std::max(0.0, (r.YMax - r.YMin) / r.DY + 1.0);
    const double n = std::round(a * b);
    if (!std::isfinite(n) || n > double(MaxRasterPoints))
        return TRasterCheck::TooLarge;
    // The visit never exceeds the array, but a rounded size may fall one row short.
    const double visits = double(ObjectRasterColumns(r)) * double(ObjectRasterRows(r));
    if (visits > double(MaxRasterPoints))
        return TRasterCheck::TooLarge;
    arraySize = static_cast<std::int64_t>(std::max(n, visits));
    return TRasterCheck::Ok;
}

QString RasterCheckMessage(TRasterCheck check)
{
    switch (check) {
    case TRasterCheck::BadStep: return QStringLiteral("The raster steps must be greater than 0.");
    case TRasterCheck::TooLarge:
        return QStringLiteral("The raster has too many points (more than %1). Please choose larger steps.")
            .arg(MaxRasterPoints);
    case TRasterCheck::Ok: break;
    }
    return {};
}

std::int64_t ImageRasterColumns(const TImageRaster& r)
{
    return rasterSteps(std::int64_t(r.XMin), std::int64_t(r.XMax), std::int64_t(r.XStep));
}

std::int64_t ImageRasterRows(const TImageRaster& r)
{
    return rasterSteps(std::int64_t(r.YMin), std::int64_t(r.YMax), std::int64_t(r.YStep));
}

std::int64_t ObjectRasterColumns(const TObjectRaster& r)
{
    return rasterSteps(r.XMin, r.XMax, r.DX);
}

std::int64_t ObjectRasterRows(const TObjectRaster& r)
{
    return rasterSteps(r.YMin, r.YMax, r.DY);
}

int MonoplotImageRaster(const TImageRecord* image, const TImageRaster& raster, TBodyRecord* target,
                        const TBodyRecord* surface, const TRasterRunHooks& hooks)
{
    if (!image || !target || !surface || surface->Triangles.Triangles.empty())
        return RasterMissing;
    std::int64_t size = 0;
    if (CheckImageRaster(raster, size) != TRasterCheck::Ok)
        return RasterRefused;
    TMonoplotMeshIndex index;
    if (index.Build(surface->Triangles) != 0)
        return RasterNoMemory;
    CloudBackup backup;
    if (!startCloud(*target, size, backup))
        return RasterNoMemory;
    if (hooks.Progress)
        hooks.Progress(0);

    const TmcmImage* picture = image->Picture && !image->Picture->IsEmpty() ? image->Picture.get() : nullptr;
    InteriorOrientation interior = image->Orientation.Interior;  // CorrectDistortion may note a value in it
    return fillRasterCloud(*target, backup, ImageRasterRows(raster), ImageRasterColumns(raster), hooks,
                           [&](std::int64_t row, std::int64_t column, PointCloudArray& points, std::int64_t at) {
                               const std::int64_t y = raster.YMin + row * raster.YStep;
                               const std::int64_t x = raster.XMin + column * raster.XStep;
                               ImagePointRecord pixel, measured, P;
                               SetImagePointXY(pixel, double(x), double(y));
                               TransformPointAffineInverse(pixel, measured, image->Orientation.ImageToPixel);
                               // Mends the pixel's ray cast without principal point and distortion, beside where it sees.
                               CorrectDistortion(measured, P, interior, LayoutSettings.ImageCorrections);
                               ObjectPointRecord Q;
                               if (MonoplotOnTriangles(P, image, index, false, Q) == 0) {
                                   const bool inside = picture && x >= 0 && y >= 0 && x < picture->Width() &&
                                                       y < picture->Height();
                                   storePoint(points, at, Q.X, Q.Y, Q.Z, inside ? picture->Pixel(int(x), int(y)) : 0);
                               } else {
                                   storePoint(points, at, 0.0, 0.0, 0.0, 0);
                               }
                           });
}

int MonoplotObjectRaster(const TImageRecord* image, const TObjectRaster& raster, const TBodyRecord* surface,
                         const TRasterRunHooks& hooks, TBodyRecord* target)
{
    if (!image || !target || !surface || surface->Triangles.Triangles.empty())
        return RasterMissing;
    std::int64_t size = 0;
    if (CheckObjectRaster(raster, size) != TRasterCheck::Ok)
        return RasterRefused;
    VerticalGrid grid;
    buildVerticalGrid(surface->Triangles, grid);
    CloudBackup backup;
    if (!startCloud(*target, size, backup))
        return RasterNoMemory;
    if (hooks.Progress)
        hooks.Progress(0);

    const TriangleList& triangles = surface->Triangles.Triangles;
    const TriangleData& gridMesh = grid.Body.Triangles;
    return fillRasterCloud(*target, backup, ObjectRasterRows(raster), ObjectRasterColumns(raster), hooks,
                           [&](std::int64_t row, std::int64_t column, PointCloudArray& points, std::int64_t at) {
                               const double Y = raster.YMin + double(row) * raster.DY;
                               const double X = raster.XMin + double(column) * raster.DX;
                               Vector3 hit;
                               bool found = false;
                               if (grid.Valid) {
                                   int c = 0, r = 0;
                                   if (TriangleGridCell(gridMesh, c, r, X, Y, 0))
                                       found = firstVerticalHit(
                                           triangles, gridMesh.TriangleGrid[size_t(r)][size_t(c)].Indexes, X, Y, hit);
                               } else {
                                   found = firstVerticalHit(triangles, AllIndexes{triangles.size()}, X, Y, hit);
                               }
                               if (found)
                                   storePoint(points, at, hit.X, hit.Y, hit.Z, 0);
                               else
                                   storePoint(points, at, 0.0, 0.0, 0.0, 0);
                           });
}

int RunPointCloudRaster(TBodyStructure& objects, const TPointCloudRun& run, const TRasterRunHooks& hooks,
                        TBodyRecord*& target, QString& message)
{
    target = nullptr;
    message.clear();
    if (!run.Picture || run.TargetName.trimmed().isEmpty())
        return RasterMissing;
    std::int64_t size = 0;
    const TRasterCheck check =
        run.ObjectRaster ? CheckObjectRaster(run.Object, size) : CheckImageRaster(run.Image, size);
    if (check != TRasterCheck::Ok) {
        message = RasterCheckMessage(check);
        return RasterRefused;
    }
    // The row's own object: by the name the first of two objects of one name got the cloud.
    TBodyRecord* body = run.Target;
    if (!body)
        objects.GetBody(run.TargetName, body);
    const bool made = body == nullptr;
    if (made) {
        auto fresh = std::make_unique<TBodyRecord>();
        const int index = objects.AddBody(fresh, run.TargetName, true);
        if (index < 0 || objects.GetBodyByIndex(index, body) < 0)
            return RasterMissing;
    }
    const int status = run.ObjectRaster ? MonoplotObjectRaster(run.Picture, run.Object, run.Surface, hooks, body)
                                        : MonoplotImageRaster(run.Picture, run.Image, body, run.Surface, hooks);
    if (status == RasterDone || made) {
        target = body;
        // Mends an object-raster cloud or a made object lost unasked when the project closes: both kinds mark it.
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    if (!run.ObjectRaster && status != RasterNoMemory && CurrentProject)
        CurrentProject->Modified = true;
    if (status == RasterNoMemory)
        message = QStringLiteral("Not enough memory for the point cloud.");
    return status;
}
