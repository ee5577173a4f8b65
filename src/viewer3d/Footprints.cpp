/*
 * Plots image footprints in plan view on a horizontal plane. FootprintAreaRefused checks the area
 * before FootprintScale divides by its extents, and FootprintPixel then maps object X, Y to pixels
 * with Y growing downward. FootprintCorners casts the format window's corners through
 * FootprintPointAtHeight. FootprintImagePoints fits a projective mapping to those corners' pixels
 * to place the image points. The remaining functions give the grid spacing, the ticks and their
 * decimals, and the sizes of the confidence ellipses.
 */
#include "Footprints.h"

#include "CameraModel.h"
#include "CameraRecord.h"
#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "Trans2D.h"
#include "Transform2D.h"
#include "Units.h"
#include "Utilities.h"

#include <boost/math/distributions/fisher_f.hpp>

#include <algorithm>
#include <cmath>

double FootprintScale(const TFootprintArea& a, int width, int height)
{
    // The smaller ratio fits both extents: a 4000 by 4000 area in a 440 by 240 box gives min(400 /
    // 4000, 200 / 4000) = 0.05.
    return std::min((width - 2.0 * FootprintMargin) / (a.Xmax - a.Xmin),
                    (height - 2.0 * FootprintMargin) / (a.Ymax - a.Ymin));
}

int FootprintAreaRefused(const TFootprintArea& a, int width, int height)
{
    // Refuses extents that are zero, negative or not finite, and extents so small that the
    // division overflows: 400 usable pixels over an extent of 1e-310 give infinity.
    const auto usable = [](double min, double max, int pixels) {
        const double extent = max - min;
        return extent > 0.0 && std::isfinite(extent) && std::isfinite((pixels - 2.0 * FootprintMargin) / extent);
    };
    if (!usable(a.Xmin, a.Xmax, width))
        return 1;
    return usable(a.Ymin, a.Ymax, height) ? 0 : 2;
}

QPoint FootprintPixel(const TFootprintArea& a, double scale, double x, double y)
{
    // Converted to int unchecked, a scale of -inf or 1e11 made positions of NaN and past the integers.
    return {RoundToInt((x - a.Xmin) * scale + FootprintMargin), RoundToInt((a.Ymax - y) * scale + FootprintMargin)};
}

double FootprintGridSpacing(const TFootprintArea& a, bool grid, double entered)
{
    return grid && entered > 0.0 ? entered : (a.Xmax - a.Xmin) / 10.0;
}

std::vector<double> FootprintTicks(double min, double max, double g)
{
    std::vector<double> ticks;
    if (!(g > 0.0) || !std::isfinite(min) || !std::isfinite(max))
        return ticks;
    // trunc rounds toward zero, so min -250, max 250, g 100 give -200, -100, 0, 100, 200, while
    // min 150 starts below itself at 100.
    const double start = std::trunc(min / g) * g;
    for (long long i = 0;; ++i) {
        // Each tick is computed from i rather than summed, so rounding does not accumulate; the
        // 1e-9 g slack keeps a tick that rounds just past max.
        const double x = start + static_cast<double>(i) * g;
        // A bound: a spacing far below the extent would otherwise fill the memory with ticks.
        if (x > max + 1e-9 * g || i > 100000)
            break;
        ticks.push_back(x);
    }
    return ticks;
}

int FootprintTickDecimals(double min, double max, double g, double unitSize)
{
    if (!(unitSize > 0.0))
        return 0;
    const int byRange =
        std::max(std::abs(min), std::abs(max)) >= 10.0 * unitSize ? 0 : SignificantDecimals(0, min / unitSize);
    if (!(g > 0.0) || !std::isfinite(g))
        return byRange;
    // Up to three more decimals when the spacing needs them (1.625 shows as 1.625, not 2).
    const double spacing = g / unitSize;
    const int first = SignificantDecimals(0, spacing);
    int n = first;
    // Tries first, first + 1 and first + 2 decimals and keeps the first that makes the spacing
    // whole within 1e-6 relative; with first 0, a spacing of 1.625 fails all three and the loop
    // ends at 3.
    while (n < first + 3) {
        const double scaled = spacing * std::pow(10.0, n);
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled)
            break;
        ++n;
    }
    return std::max(byRange, n);
}

bool FootprintPointAtHeight(const ImageParameterSet& image, const ImagePointRecord& p, double z, ObjectPointRecord& q)
{
    // NaN is set first, so a call that leaves X or Y unset fails the finite test below.
    q.X = q.Y = std::nan("");
    ImageToObjectAtHeight(p, image, image.Exterior.CoordSystem, z, q);
    if (!std::isfinite(q.X) || !std::isfinite(q.Y))
        return false;
    const ExteriorOrientation& e = image.Exterior;
    if (e.CoordSystem != 1 && e.CoordSystem != 2)
        return true;
    // A ray that meets the plane only behind the camera drew a footprint on the far side of the camera.
    const Matrix3x3& R = e.RotationMatrix;
    // The third column of the rotation matrix is dotted with the offset from the projection
    // centre; only a negative value counts as in front.
    const double depth = R(1, 3) * (q.X - e.X0) + R(2, 3) * (q.Y - e.Y0) + R(3, 3) * (q.Z - e.Z0);
    return depth < 0.0;
}

bool FootprintCorners(const ImageParameterSet& image, double z, std::array<ObjectPointRecord, 4>& corners)
{
    const InteriorOrientation& io = image.Interior;
    const double xs[4] = {io.FormatXmin, io.FormatXmin, io.FormatXmax, io.FormatXmax};
    const double ys[4] = {io.FormatYmin, io.FormatYmax, io.FormatYmax, io.FormatYmin};
    for (int k = 0; k < 4; ++k) {
        ImagePointRecord p;
        p.X = xs[k];
        p.Y = ys[k];
        if (!FootprintPointAtHeight(image, p, z, corners[static_cast<size_t>(k)]))
            return false;
    }
    return true;
}

std::vector<std::pair<int, QPointF>> FootprintImagePoints(const ImageParameterSet& image,
                                                          const std::array<QPoint, 4>& cornerPixels,
                                                          const std::vector<ImagePointRecord>& points)
{
    std::vector<std::pair<int, QPointF>> mapped;
    const InteriorOrientation& io = image.Interior;
    const double xs[4] = {io.FormatXmin, io.FormatXmin, io.FormatXmax, io.FormatXmax};
    const double ys[4] = {io.FormatYmin, io.FormatYmax, io.FormatYmax, io.FormatYmin};
    XYcoordinates target(4), source(4);
    for (size_t k = 0; k < 4; ++k) {
        // Matching numbers pair each format corner with its pixel, and four pairs fix the eight
        // projective parameters exactly.
        source[k].PointNumber = target[k].PointNumber = int(k) + 1;
        source[k].X = xs[k];
        source[k].Y = ys[k];
        target[k].X = cornerPixels[k].x();
        target[k].Y = cornerPixels[k].y();
    }
    TransParameterSet block{};
    double sigma = 0.0;
    int status = 0;
    ProjectiveTransformation2D(target, source, nullptr, 4, block, sigma, nullptr, false, status);
    if (status != 0)
        return mapped;
    mapped.reserve(points.size());
    for (const ImagePointRecord& p : points) {
        double x = 0.0, y = 0.0;
        // Dropped points shorten the list, so results are matched by PointNumber, not by index.
        if (ProjectiveTransformXY(x, y, block, p.X, p.Y) && std::isfinite(x) && std::isfinite(y))
            mapped.emplace_back(p.PointNumber, QPointF(x, y));
    }
    return mapped;
}

double FootprintFactor(int position)
{
    // Position -2 gives 0.01, 0 gives 1 and 3 gives 1000.
    return std::pow(10.0, position);
}

double FootprintFQuantile(int level)
{
    static const double probabilities[3] = {0.68, 0.95, 0.99};
    const boost::math::fisher_f distribution(3.0, 5.0);
    // Out-of-range levels are clamped: level 5 uses 0.99.
    return boost::math::quantile(distribution, probabilities[std::clamp(level, 0, 2)]);
}

TFootprintEllipse FootprintConfidenceEllipse(const Matrix3x3& m, double q, double factor, double scale)
{
    const double m11 = m(1, 1), m22 = m(2, 2), m12 = m(1, 2);
    // Closed-form eigenvalues of the symmetric 2 x 2; the max with 0 keeps rounding from handing
    // sqrt a negative. m11 4, m22 1, m12 0 give l1 4 and l2 1, so with q, factor and scale 1 the
    // semi-axes are 2 and 1 at Theta 0.
    const double t = std::sqrt((m11 - m22) * (m11 - m22) + 4.0 * m12 * m12);
    const double l1 = std::max(0.0, (m11 + m22 + t) / 2.0);
    const double l2 = std::max(0.0, (m11 + m22 - t) / 2.0);
    // The eigenvalues are variances: the semi-axes are their roots.
    return {std::sqrt(l1 * q) * factor * scale, std::sqrt(l2 * q) * factor * scale,
            std::atan2(2.0 * m12, m11 - m22) / 2.0};
}
