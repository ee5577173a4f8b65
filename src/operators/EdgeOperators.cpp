/*
 * Measures edge and line positions on grey profiles sampled bilinearly from an image. A profile
 * runs from a start point toward an end point in one-pixel steps; an edge or line search on it
 * gives a position along the profile, which is mapped back to image coordinates, together with a
 * signed contrast. Built on this are a search over four directions through a point, a horizontal
 * or vertical measurement driven by the AlgorithmParameters record, and a step that fits a line
 * through the edges found around a point to predict the next point along the edge.
 */
#include "EdgeOperators.h"

#include "AlgorithmParameters.h"
#include "CentroidOperators.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "PixelAccess.h"
#include "StatusCodes.h"
#include "Trans2D.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Directions come from an angle: a coordinate a hair off a whole pixel is that pixel, or a profile
// along the picture's first row or column would leave the picture at once.
double SnapToPixel(double v)
{
    const double r = std::nearbyint(v);
    return std::fabs(v - r) < 1e-7 ? r : v;
}

}  // namespace

// The negated test also rejects NaN; the integer part must leave a pixel to the right and below
// for interpolation. Red sits in the low byte, then green, then blue; the mean is integer, e.g.
// 100, 101, 103 gives 101.
bool SampleChannelBilinear(const TmcmImage& image, int channels, double x, double y, int& value)
{
    if (!(x >= 0 && y >= 0) || int(x) > image.Width() - 2 || int(y) > image.Height() - 2)
        return false;
    std::uint8_t g;
    if (image.BytesPerPixel() == 1) {
        InterpolateGreyBilinear(image, x, y, g);
        value = g;
        return true;
    }
    if (image.BytesPerPixel() != 3)
        return false;
    const TColor c = InterpolateColorBilinear(image, x, y, g);
    const int r = int(c & 0xFF), gr = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
    switch (channels) {
    case 1: value = r; break;
    case 2: value = gr; break;
    case 3: value = b; break;
    default: value = (r + gr + b) / 3; break;
    }
    return true;
}

namespace {

struct TEdgeResult {
    int Contrast = 0;
    double X = 0.0;
    double Y = 0.0;
};

}  // namespace

// The two extremes of the difference-filtered profile bound the line; i1 is negative when either
// index is. The zero crossing is interpolated linearly: i1 10 with -30 and i2 14 with 50 give
// contrast 80 and position 10 + 4 * 30 / 80 = 11.5.
int FindLineOnProfile(const std::vector<int>& profile, std::vector<int>& filtered, int n, double& position)
{
    const TProfileExtremes e = FilterProfileExtremes(profile, filtered, n, {2, 1, 0, -1, -2}, INT_MAX,
                                                     {.Max = 0, .Min = 0, .MaxIndex = -1, .MinIndex = -1});
    const int i1 = std::min(e.MaxIndex, e.MinIndex), i2 = std::max(e.MaxIndex, e.MinIndex);
    // A line needs both flanks: without one of the extremes there is nothing to interpolate.
    if (i1 >= 0 && i2 - i1 <= 6) {
        const int f1 = filtered[std::size_t(i1)], f2 = filtered[std::size_t(i2)];
        if (f2 != f1) {
            const int contrast = f2 - f1;
            position = i1 + double(i2 - i1) * -f1 / contrast;
            return contrast;
        }
    }
    position = (i1 + i2) / 2.0;
    return 0;
}

// Samples lie at distances 0 .. n - 1, so the end point itself is not sampled: (0, 0) to (3, 4)
// gives 5 samples.
int SampleGreyProfile(const TmcmImage* image, double x1, double y1, double x2, double y2, int channels,
                      std::vector<int>& profile)
{
    profile.clear();
    if (!image || image->IsEmpty())
        return 0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double a = FullCircleArcTan(dx, dy);
    const int n = RoundPixel(std::sqrt(dx * dx + dy * dy));
    if (n < 1)
        return 0;
    const double ca = std::cos(a), sa = std::sin(a);
    profile.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        int v;
        // A sample beyond the picture would read outside the bitmap: the profile ends there.
        if (!SampleChannelBilinear(*image, channels, SnapToPixel(x1 + i * ca), SnapToPixel(y1 + i * sa), v))
            break;
        profile.push_back(v);
    }
    return int(profile.size());
}

// The position s counts samples one pixel apart, so it is mapped along the unit vector from (x1,
// y1). Without samples x and y stay as they were and 0 is returned.
int MeasureEdgeOnLine(const TmcmImage* image, int channels, int edgeType, int x1, int y1, int x2, int y2,
                      double& x, double& y)
{
    std::vector<int> profile, filtered;
    const int n = SampleGreyProfile(image, x1, y1, x2, y2, channels, profile);
    if (n < 1)
        return 0;
    double s = 0.0;
    int contrast = 0;
    if (edgeType == 0) {
        if (!FindEdgeOnProfile(profile, filtered, INT_MAX, n, true, s, contrast))
            contrast = 0;
    } else {
        contrast = FindLineOnProfile(profile, filtered, n, s);
    }
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    x = x1 + s * dx / length;
    y = y1 + s * dy / length;
    return contrast;
}

int MeasureEdgeAnyDirection(const TmcmImage* image, int channels, int edgeType, int px, int py, int h, double& x,
                            double& y)
{
    const std::array<std::array<int, 4>, 4> lines{{
        {px - h, py, px + h, py},
        {px, py - h, px, py + h},
        {px - h, py - h, px + h, py + h},
        {px + h, py - h, px - h, py + h},
    }};
    // Only a contrast magnitude above 20 counts; a tie keeps the earlier direction.
    int best = 20;
    bool found = false;
    for (const auto& l : lines) {
        double ex = 0.0, ey = 0.0;
        const int c = MeasureEdgeOnLine(image, channels, edgeType, l[0], l[1], l[2], l[3], ex, ey);
        if (std::abs(c) > best) {
            best = std::abs(c);
            x = ex;
            y = ey;
            found = true;
        }
    }
    if (found)
        return 0;
    x = 0.0;
    y = 0.0;
    return Status::NoEdge;
}

// The centre is ProfileEnd; for directions other than 0 the profile written back into s moves
// ProfileEnd h pixels right or down, so a second call with the same s measures around that new
// point.
int MeasureEdgePoint(const TmcmImage& image, AlgorithmParameters& s, double& x, double& y)
{
    const int h = s.Edge_WindowSize;
    const TPixelPoint p2 = s.ProfileEnd;
    if (s.Edge_Direction == 0)
        return MeasureEdgeAnyDirection(&image, s.Channels, s.Edge_Type, p2.X, p2.Y, h, x, y);
    if (s.Edge_Direction == 1) {
        s.ProfileStart = {p2.X - h, p2.Y};
        s.ProfileEnd = {p2.X + h, p2.Y};
    } else {
        s.ProfileStart = {p2.X, p2.Y - h};
        s.ProfileEnd = {p2.X, p2.Y + h};
    }
    const int contrast = MeasureEdgeOnLine(&image, s.Channels, s.Edge_Type, s.ProfileStart.X, s.ProfileStart.Y,
                                           s.ProfileEnd.X, s.ProfileEnd.Y, x, y);
    return contrast < 5 ? Status::NoEdge : 0;
}

int StepAlongEdge(const TmcmImage* image, int channels, int edgeType, ImagePointRecord& point,
                  ImagePointRecord& previous, ImagePointRecord& next, int windowSize)
{
    const int cx = RoundPixel(point.X), cy = RoundPixel(point.Y), h = windowSize / 2;
    const int x0 = cx - h, y0 = cy - h, x1 = cx + h, y1 = cy + h;
    const std::array<std::array<int, 4>, 8> lines{{
        {x0, y0, x1, y0},  // top
        {x0, y1, x1, y1},  // bottom
        {x0, y0, x0, y1},  // left
        {x1, y0, x1, y1},  // right
        {x0, cy, x1, cy},  // middle horizontal
        {cx, y0, cx, y1},  // middle vertical
        {x0, y0, x1, y1},  // diagonal
        {x1, y0, x0, y1},  // anti-diagonal
    }};
    std::array<TEdgeResult, 8> results;
    int count = 0;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& l = lines[k];
        TEdgeResult& r = results[k];
        // The centre stays as the result when the profile has no samples.
        r.X = cx;
        r.Y = cy;
        r.Contrast = MeasureEdgeOnLine(image, channels, edgeType, l[0], l[1], l[2], l[3], r.X, r.Y);
        // The extents count the edges found: a profile without one (a side parallel to the edge)
        // gives a position near its start, which would make every edge look both flat and steep.
        if (r.Contrast == 0)
            continue;
        minX = count == 0 ? r.X : std::min(minX, r.X);
        maxX = count == 0 ? r.X : std::max(maxX, r.X);
        minY = count == 0 ? r.Y : std::min(minY, r.Y);
        maxY = count == 0 ? r.Y : std::max(maxY, r.Y);
        ++count;
    }
    // Zero contrasts sort last, so the first count entries are exactly the edges found.
    std::stable_sort(results.begin(), results.end(),
                     [](const TEdgeResult& a, const TEdgeResult& b) { return std::abs(a.Contrast) > std::abs(b.Contrast); });
    // A steep edge is fitted as x over y, so that its slope stays finite.
    const bool steep = maxY - minY > maxX - minX;
    XYcoordinates fitted;
    for (int k = 0; k < count; ++k) {
        ImagePointRecord p;
        p.X = steep ? results[std::size_t(k)].Y : results[std::size_t(k)].X;
        p.Y = steep ? results[std::size_t(k)].X : results[std::size_t(k)].Y;
        fitted.push_back(p);
    }
    double a = steep ? point.X : point.Y, b = 0.0, rms = 0.0;
    if (FitStraightLine(fitted, count, a, b, rms) != 0) {
        // Too few edge positions for a line: straight on along the chosen axis.
        a = steep ? point.X : point.Y;
        b = 0.0;
    }
    previous = point;
    next = point;
    // The step is windowSize along +x, or +y when steep: not steep, point (100, 50), windowSize
    // 20, a 10, b 0.4 give next (120, 58).
    if (steep) {
        next.Y = point.Y + windowSize;
        next.X = a + b * next.Y;
    } else {
        next.X = point.X + windowSize;
        next.Y = a + b * next.X;
    }
    return 0;
}
