#pragma once
// Regular rasters made in an object: object points on an X/Y/Z grid numbered from a start number,
// or the points of a gridded point cloud on an X/Y grid in one of the four raster orders.

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

class TBodyRecord;
class TCoordinateListXYZ;
class TevoServices;

struct PointRasterSettings {
    std::array<double, 3> Min{};   // X, Y, Z (mm)
    std::array<double, 3> Max{};
    std::array<double, 3> Step{};  // 0 or less: one value on that axis
    int StartNumber = 1;
};

// Values along a cloud axis: trunc((max - min) / step) + 1 with a step above 0, else 1; 0 for a
// maximum below the minimum. A double, so that a count past every integer type is still the count
// (infinite when the quotient is).
double RasterAxisCount(double min, double max, double step);
// Values along an object point axis: min, then each value plus the step while it stays at or below
// max (rounding of the sum can add or drop the last value); 1 with a step of 0 or less. A count too
// large for the memory budget may be RasterAxisCount's instead.
double ObjectRasterAxisCount(double min, double max, double step);
// nx ny nz of object points (ObjectRasterAxisCount), or nx ny of a cloud (RasterAxisCount, Z ignored).
double RasterPointCount(const PointRasterSettings& settings, bool cloud);
// A count as the dialog shows it: every digit of a whole number below 10^16.
QString RasterCountText(double n);
// Whether n points of the kind fit: an int count above 0 and at most RasterMemoryBudget bytes.
inline constexpr double RasterMemoryBudget = 4.0 * 1024 * 1024 * 1024;
bool RasterFitsInMemory(double n, bool cloud);

// The nine edit texts in reading order Xmin, Xmax, dX, Ymin, Ymax, dY, Zmin, Zmax, dZ (lengths in
// the unit; a maximum from its minimum up to 1e30; a step from 0 up to max - min, unlimited when
// max = min) and the start number (a point number the files keep: 1 and up). Returns the index of the first invalid text (9: the start
// number) or -1. Values read before a failure are written into settings.
int ReadRasterTexts(const std::array<QString, 9>& texts, const QString& startText, int lengthUnit,
                    PointRasterSettings& settings);

// Appends nx ny nz object points (X outermost, Z innermost), each axis growing by its step from its
// minimum while it stays at or below its maximum (the values ObjectRasterAxisCount counts), numbered on
// from the start number; time stamp now. The number appended.
// Both raster makers report to the bar (may be nil) and poll abort (may be nil) between rows of the
// outer axis; an abort returns 0 with the list or body as it was.
int CreateObjectPointRaster(TCoordinateListXYZ& list, const PointRasterSettings& settings,
                            TevoServices* bar = nullptr, const std::atomic<bool>* abort = nullptr);
// The body's cloud (made when missing) is replaced by nx ny points at Z = Zmin in the order 0..3 of
// RasterOrderNames; spacing, columns, rows, format 0, order, name "Point raster" and the changed
// mark are set. The number made.
int CreatePointRaster(TBodyRecord& body, const PointRasterSettings& settings, int order,
                      TevoServices* bar = nullptr, const std::atomic<bool>* abort = nullptr);
