#include "PointRaster.h"

#include "Bodies.h"
#include "EditorRunProgress.h"
#include "NumericEdit.h"
#include "StringUnit.h"
#include "Units.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

double RasterAxisCount(double min, double max, double step)
{
    if (!(step > 0.0))
        return 1;
    const double steps = std::trunc((max - min) / step);
    // Bounded by no integer type: the dialog shows and refuses the real count, never 0.
    if (!(steps >= 0.0))
        return 0;
    return steps + 1.0;
}

namespace {

// Most values one axis of object points can have and still fit the memory budget.
constexpr long long kObjectAxisLimit = static_cast<long long>(RasterMemoryBudget / sizeof(ObjectPointRecord));

// Runs min, min + step, (min + step) + step, ... while the value stays at or below max, handing each
// to visit; at most limit values. The number of values, limit + 1 when more would follow.
template <class Visit>
long long RunObjectRasterAxis(double min, double max, double step, long long limit, Visit visit)
{
    if (!(step > 0.0)) {
        visit(min);
        return 1;
    }
    long long n = 0;
    for (double value = min; value <= max; ++n) {
        if (n == limit)
            return limit + 1;
        visit(value);
        const double next = value + step;
        // A step lost in the rounding of a large value would repeat that value without end.
        if (next == value)
            return n + 1;
        value = next;
    }
    return n;
}

}  // namespace

double ObjectRasterAxisCount(double min, double max, double step)
{
    // The sum never grows faster than twice the step: past twice the budget the loop is not run,
    // the raster is refused all the same.
    const double estimate = RasterAxisCount(min, max, step);
    if (!(estimate <= 2.0 * double(kObjectAxisLimit) + 2.0))
        return estimate;
    const long long n = RunObjectRasterAxis(min, max, step, kObjectAxisLimit, [](double) {});
    return n > kObjectAxisLimit ? std::max(estimate, double(n)) : double(n);
}

double RasterPointCount(const PointRasterSettings& settings, bool cloud)
{
    double n = 1;
    for (int axis = 0; axis < (cloud ? 2 : 3); ++axis)
        n *= (cloud ? RasterAxisCount : ObjectRasterAxisCount)(settings.Min[size_t(axis)], settings.Max[size_t(axis)],
                                                                 settings.Step[size_t(axis)]);
    return n;
}

QString RasterCountText(double n)
{
    return QString::number(n, 'g', 16);
}

bool RasterFitsInMemory(double n, bool cloud)
{
    if (!(n > 0) || n > std::numeric_limits<int>::max())
        return false;
    const double bytes = n * (cloud ? sizeof(PointCloudPoint) : sizeof(ObjectPointRecord));
    return bytes <= RasterMemoryBudget;
}

int ReadRasterTexts(const std::array<QString, 9>& texts, const QString& startText, int lengthUnit,
                    PointRasterSettings& settings)
{
    for (int axis = 0; axis < 3; ++axis) {
        const size_t a = size_t(axis);
        double min = 0.0, max = 0.0, step = 0.0;
        if (!ParseValueUnit(CommaToPoint(texts[size_t(3 * axis)]), LengthFamily, lengthUnit, min))
            return 3 * axis;
        settings.Min[a] = min;
        if (!ParseValueUnit(CommaToPoint(texts[size_t(3 * axis + 1)]), LengthFamily, lengthUnit, max) || max < min || max > 1e30)
            return 3 * axis + 1;
        settings.Max[a] = max;
        if (!ParseValueUnit(CommaToPoint(texts[size_t(3 * axis + 2)]), LengthFamily, lengthUnit, step)
            || (max != min && (step < 0.0 || step > max - min)))
            return 3 * axis + 2;
        settings.Step[a] = step;
    }
    int start = 0;
    if (!ReadStorableNumber(startText, start))
        return 9;
    settings.StartNumber = start;
    return -1;
}

int CreateObjectPointRaster(TCoordinateListXYZ& list, const PointRasterSettings& settings, TevoServices* bar,
                            const std::atomic<bool>* abort)
{
    const double n = RasterPointCount(settings, false);
    if (!RasterFitsInMemory(n, false))
        return 0;
    // Each axis holds at most n values, an int.
    std::vector<double> values[3];
    for (int axis = 0; axis < 3; ++axis) {
        const size_t a = size_t(axis);
        RunObjectRasterAxis(settings.Min[a], settings.Max[a], settings.Step[a], static_cast<long long>(n),
                            [&](double v) { values[a].push_back(v); });
    }
    const long long counts[3] = {static_cast<long long>(values[0].size()), static_cast<long long>(values[1].size()),
                                 static_cast<long long>(values[2].size())};
    TEditorRunProgress progress(bar, abort);
    // Made aside first: an abort leaves the list untouched.
    XYZcoordinates made;
    made.reserve(static_cast<size_t>(n));
    for (long long i = 0; i < counts[0]; ++i) {
        for (long long j = 0; j < counts[1]; ++j) {
            if (progress.Stop(i * counts[1] + j, counts[0] * counts[1]))
                return 0;
            for (long long k = 0; k < counts[2]; ++k) {
                ObjectPointRecord p;
                // Numbered from the count made, so that no number is formed past the last one.
                const int number = settings.StartNumber + static_cast<int>(made.size());
                SetObjectPoint(number, p, values[0][size_t(i)], values[1][size_t(j)], values[2][size_t(k)]);
                made.push_back(p);
            }
        }
    }
    list.Points.reserve(list.Points.size() + made.size());
    for (const ObjectPointRecord& p : made)
        AddPointXYZ(list, p);
    return static_cast<int>(made.size());
}

int CreatePointRaster(TBodyRecord& body, const PointRasterSettings& settings, int order, TevoServices* bar,
                      const std::atomic<bool>* abort)
{
    if (!RasterFitsInMemory(RasterPointCount(settings, true), true) || order < 0 || order > 3)
        return 0;
    const auto nx = static_cast<long long>(RasterAxisCount(settings.Min[0], settings.Max[0], settings.Step[0]));
    const auto ny = static_cast<long long>(RasterAxisCount(settings.Min[1], settings.Max[1], settings.Step[1]));
    TEditorRunProgress progress(bar, abort);
    PointCloudArray points;
    points.reserve(static_cast<size_t>(nx * ny));
    const double dx = settings.Step[0] > 0.0 ? settings.Step[0] : 0.0;
    const double dy = settings.Step[1] > 0.0 ? settings.Step[1] : 0.0;
    // The value of step i along an axis: rising from the minimum or falling from the maximum.
    auto value = [&](int axis, long long i, bool falling) {
        const double step = axis == 0 ? dx : dy;
        const size_t a = size_t(axis);
        if (i == 0)
            return falling ? settings.Max[a] : settings.Min[a];
        return falling ? std::max(settings.Max[a] - double(i) * step, settings.Min[a])
                       : std::min(settings.Min[a] + double(i) * step, settings.Max[a]);
    };
    const bool falling = order == 1 || order == 3;
    const bool xOuter = order == 0 || order == 1;
    const long long outer = xOuter ? nx : ny;
    const long long inner = xOuter ? ny : nx;
    for (long long i = 0; i < outer; ++i) {
        if (progress.Stop(i, outer))
            return 0;  // the body's cloud untouched
        for (long long j = 0; j < inner; ++j) {
            PointCloudPoint p;
            p.X = value(0, xOuter ? i : j, falling);
            p.Y = value(1, xOuter ? j : i, falling);
            p.Z = settings.Min[2];
            points.push_back(p);
        }
    }
    if (!body.PointCloud)
        body.PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body.PointCloud;
    cloud.CloudPoints = std::move(points);
    cloud.CloudCount = static_cast<int>(cloud.CloudPoints.size());
    cloud.PointCloudRasterX = settings.Step[0];
    cloud.PointCloudRasterY = settings.Step[1];
    cloud.PointCloudWidth = static_cast<int>(nx);
    cloud.PointCloudHeight = static_cast<int>(ny);
    cloud.PointCloudFormat = 0;
    cloud.CloudModified = 1;
    cloud.PointCloud = QStringLiteral("Point raster");
    cloud.PointCloudOrder = static_cast<uint8_t>(order);
    cloud.InvalidateRasterIndex();
    return cloud.CloudCount;
}
