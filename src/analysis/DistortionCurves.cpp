/*
 * Evaluates an interior orientation's distortion model for curves, tables, export texts and a
 * colour map. The flag builders turn the chosen DistortionTerms into the bit set that
 * ComputeDistortionShift reads, so flags must come from them before any evaluator is called.
 * Curves and tables sample the model along the single direction given by CurveDirection; field
 * exports, map nodes and the colour map sample it on grids or pixels. The range helpers give
 * diagrams nonzero spans, and ComputeColorMap shares its rows among several threads.
 */
#include "DistortionCurves.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "CameraModel.h"
#include "CameraRecord.h"
#include "StringUnit.h"

namespace {
// A lens map counts only with at least two table entries; otherwise the LensMap term is left out
// of the flags.
bool distortionHasLensMap(const InteriorOrientation& io)
{
    return io.LensMapTable.size() >= 2;
}

std::uint16_t distortionTermFlags(const DistortionTerms& terms, const InteriorOrientation& io)
{
    std::uint16_t flags = 0;
    if (terms.Radial)
        flags |= DistortionRadial;
    if (terms.Decentring)
        flags |= DistortionDecentring;
    if (terms.Affinity)
        flags |= DistortionAffinity;
    if (terms.LensMap && distortionHasLensMap(io))
        flags |= DistortionLensMap;
    // All adds a fixed mask, and a larger one only when the lens map table qualifies.
    if (terms.All)
        flags |= distortionHasLensMap(io) ? 0x81C : 0x1C;
    return flags;
}

void distortionShift(const InteriorOrientation& io, std::uint16_t flags, double x, double y, double& dx, double& dy)
{
    // The call also fills a third component, which is dropped here.
    double d3 = 0;
    ComputeDistortionShift(x, y, dx, dy, d3, io, flags);
}
}  // namespace

// Curves use only the radial and lens map terms. When neither applies, radial is used, so a curve
// always has a term. Effect is added only when withEffect is set.
std::uint16_t CurveFlags(const DistortionTerms& terms, const InteriorOrientation& io, bool withEffect)
{
    std::uint16_t flags = 0;
    if (terms.Radial)
        flags |= DistortionRadial;
    if (terms.LensMap && distortionHasLensMap(io))
        flags |= DistortionLensMap;
    if (flags == 0)
        flags = DistortionRadial;
    if (withEffect && terms.Effect)
        flags |= DistortionCorrect;
    return flags;
}

// Map flags always include the principal point bit, and Effect is added without a further
// condition.
std::uint16_t MapFlags(const DistortionTerms& terms, const InteriorOrientation& io, bool angular)
{
    std::uint16_t flags = DistortionPrincipalPoint | distortionTermFlags(terms, io);
    if (terms.Effect)
        flags |= DistortionCorrect;
    if (angular)
        flags |= DistortionAngular;
    return flags;
}

// Field exports add neither the principal point nor the Effect bit.
std::uint16_t FieldExportFlags(const DistortionTerms& terms, const InteriorOrientation& io, bool angular)
{
    std::uint16_t flags = distortionTermFlags(terms, io);
    if (angular)
        flags |= DistortionAngular;
    return flags;
}

// Gives an empty text when no single term is chosen; All has no name of its own.
QString DistortionTermNames(const DistortionTerms& terms)
{
    QStringList names;
    if (terms.Radial)
        names << QStringLiteral("Rad.sym. distortion");
    if (terms.Decentring)
        names << QStringLiteral("Decentring distortion");
    if (terms.Affinity)
        names << QStringLiteral("Affinity and shear");
    if (terms.LensMap)
        names << QStringLiteral("Distortion map (lens map function)");
    return names.join(QStringLiteral(" + "));
}

// Takes the largest distance from the principal point to the four format corners. Example: a
// format of ±18 by ±12 with the principal point at 0 gives hypot(18, 12) ≈ 21.63.
double CurveMaxRadius(const InteriorOrientation& io)
{
    double rmax = 0;
    for (double x : {io.FormatXmin, io.FormatXmax})
        for (double y : {io.FormatYmin, io.FormatYmax})
            rmax = std::max(rmax, std::hypot(x - io.Xh, y - io.Yh));
    return rmax;
}

// Gives the angle whose tangent is width over height; a 36 by 24 format gives atan(1.5) ≈ 0.983. A
// height of 0 or below gives 0.
double CurveDirection(const InteriorOrientation& io)
{
    const double h = io.FormatYmax - io.FormatYmin;
    return h > 0 ? std::atan((io.FormatXmax - io.FormatXmin) / h) : 0.0;
}

namespace {
// sqrt(x'² + y'²) of the point at radius r along the direction after the model.
double modelledRadius(const InteriorOrientation& io, std::uint16_t flags, double r, double phi)
{
    double x = r * std::cos(phi);
    double y = r * std::sin(phi);
    double dx = 0, dy = 0, d3 = 0;
    ComputeDistortionShift(x, y, dx, dy, d3, io, flags);
    return std::hypot(x, y);
}
}  // namespace

// Sign convention for the sampled curve: r minus the modelled radius. RadialShiftAt is its
// negative and is used by the table and the export.
double RadialDistortionAt(const InteriorOrientation& io, std::uint16_t flags, double r, double phi)
{
    return r - modelledRadius(io, flags, r, phi);
}

double RadialShiftAt(const InteriorOrientation& io, std::uint16_t flags, double r, double phi)
{
    return modelledRadius(io, flags, r, phi) - r;
}

// Gives 0 at r = 0 instead of dividing by zero.
double PercentDistortion(double dr, double r)
{
    return r > 0 ? dr / r * 100.0 : 0.0;
}

CurveSamples SampleCurve(const InteriorOrientation& io, std::uint16_t flags, double rmax, double step, bool percent)
{
    CurveSamples s;
    // A radius typed as a huge or non-finite value must not size the sample arrays.
    constexpr double maxSamples = 1e6;
    // Without a finite positive radius and step, the samples are empty.
    if (!std::isfinite(rmax) || !std::isfinite(step) || rmax <= 1e-30 || !(step > 0))
        return s;
    // The small factor lets a last radius that equals rmax be counted despite rounding. Example:
    // rmax 20 and step 0.1 give n = 200 and 201 reserved samples.
    const double n = std::floor(rmax / step * (1 + 1e-12));
    if (!(n < maxSamples))
        return s;
    const double phi = CurveDirection(io);
    const auto count = static_cast<std::size_t>(n) + 1;
    s.R.reserve(count);
    s.Value.reserve(count);
    for (double r = 0; r <= rmax; r += step) {
        const double dr = RadialDistortionAt(io, flags, r, phi);
        const double v = percent ? PercentDistortion(dr, r) : dr;
        s.Lo = std::min(s.Lo, v);
        s.Hi = std::max(s.Hi, v);
        // Largest follows dr by absolute value, even when the curve shows percent.
        if (std::abs(dr) > std::abs(s.Largest)) {
            s.Largest = dr;
            s.LargestRadius = r;
        }
        s.R.push_back(r);
        s.Value.push_back(v);
    }
    return s;
}

void SetDistortionRange(CurveRanges& ranges, double lo, double hi)
{
    // Equal ends become a fixed ±0.1, whatever the value.
    if (lo == hi) {
        lo = -0.1;
        hi = 0.1;
    }
    ranges.DistortionMin = std::min(lo, hi);
    ranges.DistortionMax = std::max(lo, hi);
}

void SetPercentRange(CurveRanges& ranges, double lo, double hi)
{
    // Equal ends (also two values that round alike in the edits) would stop the percent diagram.
    if (lo == hi) {
        // Equal ends become a span of ±1 around the value.
        lo -= 1;
        hi += 1;
    }
    ranges.PercentMin = std::min(lo, hi);
    ranges.PercentMax = std::max(lo, hi);
}

// A span of at least 1e-10 of the larger magnitude is kept. A lo above 1e29 (still at a start
// value) is widened anyway.
void WidenEmptyRange(double& lo, double& hi, double margin)
{
    // A model without distortion still leaves rounding noise of about 1e-14.
    if (std::abs(hi - lo) > 1e-10 * std::max({1.0, std::abs(lo), std::abs(hi)}) && lo < 1e29)
        return;
    // Ends still at their start values centre the range on 0. Example with lo = hi = 2 and margin
    // 0.05: half = max(0.05, 0.2), giving 1.8..2.2.
    const double middle = lo > 1e29 || hi < -1e29 ? 0.0 : 0.5 * (lo + hi);
    const double half = std::max(margin, std::abs(middle) * 0.1);
    lo = middle - half;
    hi = middle + half;
}

void CurveAxisRange(double lo, double hi, double& axisMin, double& axisMax)
{
    // Adds 5% of the span on each side: 0..10 becomes -0.5..10.5.
    axisMin = lo - (hi - lo) / 20;
    axisMax = hi + (hi - lo) / 20;
}

double CurveAxisPositionPercent(double axisMin, double axisMax)
{
    // Gives where zero lies as a percent from axisMin; -0.5..10.5 gives 0.5·100/11 ≈ 4.55. When
    // zero is outside the axis, the result is the middle, 50.
    if (axisMin < 0 && axisMax >= 0 && axisMax > axisMin)
        return -axisMin * 100.0 / (axisMax - axisMin);
    return 50.0;
}

// Gives 100 radii from 0 to 0.99 of maxRadius; maxRadius itself is not included. CurveTableValues
// uses the same radii.
std::vector<double> CurveTableRadii(double maxRadius)
{
    std::vector<double> r(100);
    for (int i = 0; i < 100; ++i)
        r[std::size_t(i)] = i * maxRadius / 100;
    return r;
}

std::vector<double> CurveTableValues(const InteriorOrientation& io, std::uint16_t flags, double maxRadius, bool absolute)
{
    const double phi = CurveDirection(io);
    std::vector<double> values(100);
    for (int i = 0; i < 100; ++i) {
        const double r = i * maxRadius / 100;
        const double dr = RadialShiftAt(io, flags, r, phi);
        // absolute chooses the shift in length units; otherwise it is given in percent of r.
        values[std::size_t(i)] = absolute ? dr : PercentDistortion(dr, r);
    }
    return values;
}

QString CurveNumberText(double value)
{
    // Uses 15 significant digits, with the point replaced by DecimalSign().
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), DecimalSign());
}

namespace {

// False when adding the step leaves the value where it is (a zero step, or a value too large for it).
bool StepMoves(double value, double step)
{
    return value + step > value;
}

}  // namespace

QStringList CurveExportLines(const InteriorOrientation& io, std::uint16_t flags, double maxRadius, int imageNumber,
                             const QString& cameraName)
{
    QStringList lines;
    lines << QStringLiteral("Rad.sym. distortion Image ") + QString::number(imageNumber);
    if (!cameraName.isEmpty())
        lines << QStringLiteral("Camera: ") + cameraName;
    lines << QStringLiteral("r [mm];dr [mm];dr [%]");
    const double phi = CurveDirection(io);
    const double step = maxRadius / 100;
    // Unlike the table, this includes maxRadius itself, about 101 rows. A negative maxRadius
    // writes only the header lines.
    for (double r = 0; r <= maxRadius; r += step) {
        const double dr = RadialShiftAt(io, flags, r, phi);
        lines << CurveNumberText(r) + QLatin1Char(';') + CurveNumberText(dr) + QLatin1Char(';') +
                     CurveNumberText(PercentDistortion(dr, r));
        // A radius of 0 (or an infinite one) gives a step that never moves r: the loop would not end.
        if (!StepMoves(r, step))
            break;
    }
    return lines;
}

QStringList FieldExportLines(const InteriorOrientation& io, std::uint16_t flags, double pointDistance,
                             const QString& cameraName, const QString& termNames)
{
    const double w = io.FormatXmax - io.FormatXmin;
    const double h = io.FormatYmax - io.FormatYmin;
    const double s = pointDistance;
    // A window of zero size or a spacing that is not positive gives no lines at all, not even a
    // header.
    if (std::abs(w) <= 1e-30 || std::abs(h) <= 1e-30 || !(s > 0))
        return {};
    QStringList lines;
    lines << QStringLiteral("Distortion");
    if (!cameraName.isEmpty())
        lines << QStringLiteral("Camera: ") + cameraName;
    lines << termNames << QStringLiteral("x [mm];y [mm];dx [mm];dy [mm]");
    // Grid lines sit at odd multiples of s/2 inside the window. Example: Ymin -12, Ymax 12, s 5
    // give trunc(4.8) = 4, 4·(-12)/24·5 + 2.5 = -7.5, so rows -7.5, -2.5, 2.5 and 7.5.
    const double y0 = std::trunc(h / s) * io.FormatYmin / h * s + s / 2;
    const double x0 = std::trunc(w / s) * io.FormatXmin / w * s + s / 2;
    for (double y = y0; y <= io.FormatYmax; y += s) {
        for (double x = x0; x <= io.FormatXmax; x += s) {
            double dx = 0, dy = 0;
            distortionShift(io, flags, x, y, dx, dy);
            lines << CurveNumberText(x) + QLatin1Char(';') + CurveNumberText(y) + QLatin1Char(';') +
                         CurveNumberText(dx) + QLatin1Char(';') + CurveNumberText(dy);
            // A window so far out that x + s == x would never end the row (nor stop filling memory).
            if (!StepMoves(x, s))
                break;
        }
        if (!StepMoves(y, s))
            break;
    }
    return lines;
}

bool MapSpacing(double width, double height, double& pointDistance)
{
    // Returns false on a zero width with pointDistance untouched. A zero height returns false
    // after pointDistance has already been changed.
    if (std::abs(width) <= 1e-30)
        return false;
    // Limits the map to 50 points across. Example: width 36 and distance 0.5 give 72, so 0.72,
    // which rounds to 0.7.
    if (width / pointDistance > 50)
        pointDistance = width / 50;
    // To the nearest tenth of a mm, halves to the even tenth.
    pointDistance = std::nearbyint(pointDistance * 10) / 10;
    if (std::abs(height) <= 1e-30)
        return false;
    // A distance that rounded to 0 also falls back to height / 50.
    if (pointDistance <= 0 || height / pointDistance > 50)
        pointDistance = height / 50;
    return true;
}

bool AcceptPointDistance(double value, double width, double height, int mapWidth, int mapHeight)
{
    if (!(value > 0) || mapWidth <= 0 || mapHeight <= 0)
        return false;
    // The smallest distance spans five map pixels in the coarser direction; the largest is the
    // longer side. Example: 36 mm over 720 pixels gives 0.25.
    const double least = std::max(5 * width / mapWidth, 5 * height / mapHeight);
    return value >= least && value <= std::max(width, height);
}

MapNodeGrid ComputeMapNodes(const InteriorOrientation& io, std::uint16_t flags, double spacing)
{
    MapNodeGrid grid;
    const double w = io.FormatXmax - io.FormatXmin;
    const double h = io.FormatYmax - io.FormatYmin;
    if (!(spacing > 0) || !(w > 0) || !(h > 0))
        return grid;
    // A node on the window's edge counts even when the division falls a hair short.
    grid.Nx = 2 * int(std::trunc(0.5 * w / spacing + 1e-9)) + 1;
    grid.Ny = 2 * int(std::trunc(0.5 * h / spacing + 1e-9)) + 1;
    grid.Nodes.resize(std::size_t(grid.Nx) * std::size_t(grid.Ny));
    const double eps = spacing * 1e-9;
    for (int r = 0; r < grid.Ny; ++r) {
        const double y = (r - grid.Ny / 2) * spacing;
        for (int c = 0; c < grid.Nx; ++c) {
            // Nodes are stored row by row, Nx per row.
            MapNode& node = grid.Nodes[std::size_t(r) * std::size_t(grid.Nx) + std::size_t(c)];
            node.X = (c - grid.Nx / 2) * spacing;
            node.Y = y;
            // A node exists when it lies no further than eps beyond FormatXmax and FormatYmax.
            node.Exists = node.X <= io.FormatXmax + eps && node.Y <= io.FormatYmax + eps;
            if (!node.Exists)
                continue;
            distortionShift(io, flags, node.X, node.Y, node.Dx, node.Dy);
            const double v = std::hypot(node.Dx, node.Dy);
            // A strict comparison keeps the first of equally long shifts.
            if (v > grid.LongestShift) {
                grid.LongestShift = v;
                grid.LongestX = node.X;
                grid.LongestY = node.Y;
            }
        }
    }
    return grid;
}

int MapColorIndex(double length, double factor, double top)
{
    // A top of 0 maps any nonzero length to 255 and zero to 0.
    if (top == 0)
        return length * factor != 0 ? 255 : 0;
    // Scales linearly to 0..255. Example: length 0.01, factor 1, top 0.02 give 127.5, which
    // becomes 127. Values of 0 or below, or NaN, give 0.
    const double v = 255.0 * length * factor / top;
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : int(v);
}

int NextColorMap(int current)
{
    // One step on, brought back into 0..2 by steps of 2: from 0 the clicks give 1, 2, 1, 2, ...
    int next = current + 1;
    // Example: 2 becomes 3, then 1. A negative current such as -5 gives -4, which is raised to 0.
    while (next > 2)
        next -= 2;
    return std::max(next, 0);
}

QImage ComputeColorMap(const InteriorOrientation& io, std::uint16_t flags, int width, int height,
                       const MapPixelToImage& pixelToImage, double distortionMin, double distortionMax, double factor,
                       const std::vector<TColor>& palette, int threads)
{
    // The palette must have 256 entries because every index up to 255 is read.
    if (width <= 0 || height <= 0 || palette.size() < 256)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    // The top of the colour scale is the hypotenuse of the two distortion limits.
    const double e = std::sqrt(distortionMin * distortionMin + distortionMax * distortionMax);
    QRgb rgb[256];
    for (int i = 0; i < 256; ++i) {
        const TColor c = palette[std::size_t(i)];
        // Red is taken from the lowest byte of a palette colour, blue from the third.
        rgb[i] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    // Rows are addressed from one pointer: scanLine() would touch the image from every thread.
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Rows are taken in small bunches as each thread gets to them, not dealt out beforehand: a
    // helper that gets no processor leaves its rows to the others instead of holding up the map.
    constexpr int kMapRowBunch = 8;
    std::atomic<int> nextRow{0};
    auto rows = [&] {
        // fetch_add hands out row starts 0, 8, 16 and so on. Each bunch goes to exactly one
        // thread, so no row is written twice.
        for (int first = nextRow.fetch_add(kMapRowBunch); first < height; first = nextRow.fetch_add(kMapRowBunch))
            for (int py = first; py < std::min(first + kMapRowBunch, height); ++py) {
                auto* line = reinterpret_cast<QRgb*>(bits + py * stride);
                for (int px = 0; px < width; ++px) {
                    double x = 0, y = 0, dx = 0, dy = 0;
                    // pixelToImage is called from several threads at once.
                    pixelToImage(px, py, x, y);
                    distortionShift(io, flags, x, y, dx, dy);
                    line[px] = rgb[MapColorIndex(std::hypot(dx, dy), factor, e)];
                }
            }
    };
    // Between 1 and 8 threads; the calling thread is one of them and works too. Every helper is
    // joined before the image is returned.
    threads = std::clamp(threads, 1, 8);
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(rows);
    rows();
    for (std::thread& worker : workers)
        worker.join();
    return image;
}
