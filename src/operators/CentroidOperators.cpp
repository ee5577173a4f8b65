/*
 * Locates the centre of a target around an approximate pixel in 8-bit grey or 24-bit colour
 * pictures, using three weightings: thresholded grey values in a square window, channel values of
 * a 4-connected blob grown into a mask, or squared neighbour differences. TargetTest reads each
 * pixel's value and target membership from its bytes, and CentroidSums turns row sums into the
 * weighted mean. A missing threshold is estimated from edges on eight rays, found by the profile
 * filter and the edge search further down.
 */
#include "CentroidOperators.h"

#include "AlgorithmParameters.h"
#include "PixelAccess.h"
#include "StatusCodes.h"
#include "Trans2D.h"
#include "Transform2D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Samples needed past the window: a response at index i reads samples up to i + 2, and
// FilterProfileExtremes responds up to n - 3, so n + 3 samples give responses up to index n.
constexpr int kEdgeFilterReach = 3;

// Weighted sums of a grey-value centroid, collected row by row.
struct CentroidSums {
    // Callers add to sx per pixel themselves. AddRow adds only the row's total to s and its
    // row-weighted share to sy, so it must be called for every row.
    std::int64_t s = 0, sx = 0, sy = 0;
    void AddRow(int row, std::int64_t rowSum)
    {
        s += rowSum;
        sy += std::int64_t(row) * rowSum;
    }
    int Finish(double& x, double& y) const
    {
        // Without positive weight there is no centre, and x and y are left as they were.
        if (s <= 0)
            return Status::NoTarget;
        x = double(sx) / double(s);
        y = double(sy) / double(s);
        return 0;
    }
};

bool UsableForCentroid(const TmcmImage* image)
{
    return image && !image->IsEmpty() && (image->BytesPerPixel() == 1 || image->BytesPerPixel() == 3);
}

// Reads the value and the target test of one pixel from its bytes (grey: one byte; colour: blue,
// green, red).
class TargetTest {
public:
    TargetTest(const TmcmImage& image, const AlgorithmParameters& s, int threshold)
        : grey_(image.BytesPerPixel() == 1), pattern_(s.PatternType), channels_(s.Channels), t_(threshold)
    {
    }
    int BytesPerPixel() const { return grey_ ? 1 : 3; }

    int Value(const std::uint8_t* p) const
    {
        if (grey_)
            return p[0];
        switch (channels_) {
        // Colour bytes are blue, green, red: channel 1 takes byte 2, 2 takes byte 1, 3 takes byte
        // 0. Any other value takes the truncated mean, so 10, 11, 13 give 11.
        case 1: return p[2];
        case 2: return p[1];
        case 3: return p[0];
        default: return (p[0] + p[1] + p[2]) / 3;
        }
    }

    // The pixel's weight when it belongs to the target, else -1. Comparisons are strict.
    int Weight(const std::uint8_t* p) const
    {
        // In a grey picture r, g and b are the same byte, so the colour patterns 2 .. 4 never
        // match there. Pattern 1 gives a black pixel weight 0: it passes the test but adds no
        // weight.
        const int r = grey_ ? p[0] : p[2], g = grey_ ? p[0] : p[1], b = p[0];
        switch (pattern_) {
        case 0: {
            const int v = Value(p);
            return v > t_ ? v : -1;
        }
        case 1: {
            const int v = Value(p);
            return v < t_ ? v : -1;
        }
        case 2: return r > t_ && g < t_ && b < t_ ? r : -1;
        case 3: return g > t_ && r < t_ && b < t_ ? g : -1;
        case 4: return b > t_ && g < t_ && r < t_ ? b : -1;
        default: return -1;
        }
    }

private:
    bool grey_;
    int pattern_;
    int channels_;
    int t_;
};

int Threshold(const TmcmImage& image, const AlgorithmParameters& s, int cx, int cy)
{
    return s.PointThreshold < 0 ? EstimateTargetThreshold(image, cx, cy, s.CoG_WindowSize / 2) : s.PointThreshold;
}

// Bilinear grey value (mean of the channels in colour) at (x, y); false where the four pixels are not
// all inside the picture.
bool BilinearGrey(const TmcmImage& image, double x, double y, int& value)
{
    // The upper bounds are strict so that the pixels at x + 1 and y + 1 used by the interpolation
    // lie inside the picture.
    if (!(x >= 0 && y >= 0 && x < image.Width() - 1 && y < image.Height() - 1))
        return false;
    std::uint8_t g;
    if (image.BytesPerPixel() == 1)
        InterpolateGreyBilinear(image, x, y, g);
    else
        InterpolateColorBilinear(image, x, y, g);
    value = g;
    return true;
}

}  // namespace

int ChannelValue(const TmcmImage& image, int channels, int x, int y)
{
    AlgorithmParameters s;
    s.Channels = std::uint8_t(channels);
    const TargetTest test(image, s, 0);
    return test.Value(image.ScanLine(y) + test.BytesPerPixel() * x);
}

int CentroidInWindow(const TmcmImage* image, const AlgorithmParameters& settings, int cx, int cy, double& x,
                     double& y)
{
    if (!UsableForCentroid(image))
        return Status::WindowOutsidePicture;
    const int ws = settings.CoG_WindowSize, h = ws / 2;
    const int t = Threshold(*image, settings, cx, cy);
    // The window runs from x0 to x1 inclusive, ws + 1 pixels: ws 10 at cx 50 covers 45 .. 55. x1
    // must stay below the width.
    const int x0 = cx - h, y0 = cy - h, x1 = x0 + ws, y1 = y0 + ws;
    // A negative ws skips this test; y1 then lies before y0, no row is summed and the result is
    // NoTarget.
    if (ws >= 0 && (x0 < 0 || y0 < 0 || x1 >= image->Width() || y1 >= image->Height()))
        return Status::WindowOutsidePicture;
    const TargetTest test(*image, settings, t);
    const int bpp = test.BytesPerPixel();
    CentroidSums sums;
    for (int row = y0; row <= y1; ++row) {
        const std::uint8_t* p = image->ScanLine(row) + bpp * x0;
        std::int64_t rowSum = 0;
        for (int col = x0; col <= x1; ++col, p += bpp) {
            const int w = test.Weight(p);
            if (w > 0) {
                rowSum += w;
                sums.sx += std::int64_t(col) * w;
            }
        }
        sums.AddRow(row, rowSum);
    }
    return sums.Finish(x, y);
}

TmcmImage* ExtractBlob(const TmcmImage& image, std::unique_ptr<TmcmImage>& mask, const AlgorithmParameters& settings,
                       int cx, int cy, int width, int height, int threshold, int& count)
{
    count = 0;
    // A given mask is used as it is: its size bounds the search, and its marked pixels count as
    // already visited.
    if (!mask) {
        mask = CreateImage(IF_GREY8, width, height, 0);
        if (!mask)
            return nullptr;
        if (image.BytesPerPixel() == 1)
            mask->SetPalette(image.Palette());
    }
    const int ox = cx - width / 2, oy = cy - height / 2;
    const int mw = std::min(width, mask->Width()), mh = std::min(height, mask->Height());
    const TargetTest test(image, settings, threshold);
    const int bpp = test.BytesPerPixel();

    // Depth-first like a recursive fill: the right neighbour is visited first, then left, lower, upper.
    struct Cell {
        int x, y;
    };
    std::vector<Cell> stack;
    // Each marked pixel pushes four cells and at most mw x mh are marked, so this reserve, plus
    // the start cell, bounds the stack.
    stack.reserve(std::size_t(4 * mw * mh + 1));
    stack.push_back({cx, cy});
    while (!stack.empty()) {
        const Cell c = stack.back();
        stack.pop_back();
        // Cells are checked when popped, not when pushed; those outside the mask or the picture
        // are dropped. A pixel is marked before its neighbours are pushed, so it is counted once.
        const int mx = c.x - ox, my = c.y - oy;
        if (mx < 0 || my < 0 || mx >= mw || my >= mh || c.x < 0 || c.y < 0 || c.x >= image.Width() ||
            c.y >= image.Height())
            continue;
        std::uint8_t& marked = mask->ScanLine(my)[mx];
        // A weight below 0 is a miss; a pixel of weight 0 still joins the blob.
        if (marked != 0 || test.Weight(image.ScanLine(c.y) + bpp * c.x) < 0)
            continue;
        marked = 255;
        ++count;
        stack.push_back({c.x, c.y - 1});
        stack.push_back({c.x, c.y + 1});
        stack.push_back({c.x - 1, c.y});
        stack.push_back({c.x + 1, c.y});
    }
    return mask.get();
}

int CentroidOfBlob(const TmcmImage* image, std::unique_ptr<TmcmImage>& mask, const AlgorithmParameters& settings,
                   int cx, int cy, double& x, double& y)
{
    if (!UsableForCentroid(image))
        return Status::WindowOutsidePicture;
    const int ws = settings.CoG_WindowSize;
    const int t = Threshold(*image, settings, cx, cy);
    if (!mask) {
        int count = 0;
        // Only a missing mask is grown here, with the same threshold the sums use. A given mask is
        // read with the origin (cx - ws div 2, cy - ws div 2).
        ExtractBlob(*image, mask, settings, cx, cy, ws, ws, t, count);
    }
    if (!mask)
        return Status::NoTarget;
    const int ox = cx - ws / 2, oy = cy - ws / 2;
    const int x0 = std::max(ox, 0), y0 = std::max(oy, 0);
    // The last column is bounded by the window (ws pixels, not ws + 1 as in CentroidInWindow), by
    // the mask's width and by the picture: ws 10 at cx 3 gives ox -2, x0 0, x1 7.
    const int x1 = std::min({ox + ws, ox + mask->Width(), image->Width()}) - 1;
    const int y1 = std::min({oy + ws, oy + mask->Height(), image->Height()}) - 1;
    const TargetTest test(*image, settings, t);
    const int bpp = test.BytesPerPixel();
    CentroidSums sums;
    for (int row = y0; row <= y1; ++row) {
        const std::uint8_t* m = mask->ScanLine(row - oy);
        const std::uint8_t* p = image->ScanLine(row);
        std::int64_t rowSum = 0;
        for (int col = x0; col <= x1; ++col) {
            if (m[col - ox] == 0)
                continue;
            // Marked pixels weigh their channel value, not the test's weight, so in a dark blob
            // the darkest pixels weigh least.
            const int v = test.Value(p + bpp * col);
            rowSum += v;
            sums.sx += std::int64_t(col) * v;
        }
        sums.AddRow(row, rowSum);
    }
    return sums.Finish(x, y);
}

int GradientCentroid(const TmcmImage* image, const AlgorithmParameters& settings, int cx, int cy, double& x,
                     double& y)
{
    if (!UsableForCentroid(image))
        return Status::WindowOutsidePicture;
    // The threshold is used as it is, without an estimate; a negative value lets every pixel in
    // the window count.
    const int ws = settings.CoG_WindowSize, h = ws / 2, t = settings.PointThreshold;
    // Each pixel needs its right and lower neighbour inside the picture.
    const int x0 = std::max(cx - h, 0), y0 = std::max(cy - h, 0);
    // Rows and columns run from c - h to c - h + ws, clamped. Stopping at width - 2 and height - 2
    // keeps the right neighbour p[bpp] and the lower one p[down] inside.
    const int x1 = std::min(cx - h + ws, image->Width() - 2), y1 = std::min(cy - h + ws, image->Height() - 2);
    const int bpp = image->BytesPerPixel();
    const int channel = bpp == 3 ? 1 : 0;  // green of a colour picture
    const std::ptrdiff_t down = image->LineBytes();
    std::int64_t wx = 0, sx = 0, wy = 0, sy = 0;
    for (int row = y0; row <= y1; ++row) {
        const std::uint8_t* p = image->ScanLine(row) + bpp * x0 + channel;
        for (int col = x0; col <= x1; ++col, p += bpp) {
            const int gx = int(p[0]) - int(p[bpp]);
            const int gy = int(p[0]) - int(p[down]);
            // A pixel counts when either difference passes, and then adds both squares. x is
            // weighted by horizontal differences and y by vertical ones, each with its own total.
            if (std::abs(gx) > t || std::abs(gy) > t) {
                wx += gx * gx;
                sx += std::int64_t(col) * (gx * gx);
                wy += gy * gy;
                sy += std::int64_t(row) * (gy * gy);
            }
        }
    }
    if (wx == 0 || wy == 0)
        return Status::NoTarget;
    // A neighbour difference belongs to the point between them: without the half pixel every centre is off by it.
    x = double(sx) / double(wx) + 0.5;
    y = double(sy) / double(wy) + 0.5;
    return 0;
}

TProfileExtremes FilterProfileExtremes(const std::vector<int>& profile, std::vector<int>& filtered, int n,
                                       const std::array<int, 5>& weights, int indexLimit, TProfileExtremes start)
{
    // n is cut to the profile's length. With fewer than 5 samples there is no response, filtered
    // stays all 0 and start comes back unchanged.
    n = std::min<int>(n, int(profile.size()));
    filtered.assign(std::size_t(std::max(n, 0)), 0);
    TProfileExtremes e = start;
    for (int i = 2; i <= n - 3; ++i) {
        const std::size_t s = std::size_t(i);
        const int f = weights[0] * profile[s - 2] + weights[1] * profile[s - 1] + weights[2] * profile[s] +
                      weights[3] * profile[s + 1] + weights[4] * profile[s + 2];
        filtered[s] = f;
        // Responses past the limit are stored but not searched. Strict comparisons keep the first
        // index of a tie.
        if (i > indexLimit)
            continue;
        if (f > e.Max) {
            e.Max = f;
            e.MaxIndex = i;
        }
        if (f < e.Min) {
            e.Min = f;
            e.MinIndex = i;
        }
    }
    return e;
}

bool FindEdgeOnProfile(const std::vector<int>& profile, std::vector<int>& filtered, int indexLimit, int n,
                       bool subPixel, double& position, int& contrast)
{
    contrast = 0;
    const TProfileExtremes e = FilterProfileExtremes(profile, filtered, n, {2, -1, -2, -1, 2}, indexLimit,
                                                     {.Max = -INT_MAX, .Min = INT_MAX, .MaxIndex = 0, .MinIndex = 0});
    const int i1 = std::min(e.MaxIndex, e.MinIndex), i2 = std::max(e.MaxIndex, e.MinIndex);
    const int f1 = filtered.empty() ? 0 : filtered[std::size_t(i1)];
    const int f2 = filtered.empty() ? 0 : filtered[std::size_t(i2)];
    // i2 is the later extreme, so the contrast is positive when the maximum follows the minimum.
    // Equal indices give contrast 0, which is never accepted.
    contrast = f2 - f1;
    position = (i1 + i2) / 2.0;
    const bool accepted = i2 - i1 <= 6 && contrast != 0;
    if (!subPixel || !accepted)
        return accepted;
    bool found = false;
    // Extremes one sample apart skip the parabola and go straight to the linear estimate.
    if (i2 - i1 > 1) {
        XYcoordinates points;
        for (int i = i1; i <= i2; ++i) {
            ImagePointRecord p;
            p.X = i;
            p.Y = filtered[std::size_t(i)];
            points.push_back(p);
        }
        double rms = 0.0;
        std::array<double, 6> c{};
        double t = (i1 + i2) / 2.0;
        if (FitPolynomial(points, int(points.size()), 2, rms, c) == 0 && SolveQuadraticNearest({c[0], c[1], c[2]}, t)) {
            position = t;
            found = true;
        }
    }
    if (!found)
        position = i1 - double(i2 - i1) * f1 / contrast;
    return true;
}

int EstimateTargetThreshold(const TmcmImage& image, int cx, int cy, int n)
{
    if (image.IsEmpty())
        return 0;
    // The edge filter reaches two samples to either side: rays run that far past the window, or an
    // edge near the window's border (every edge of a small target) would give no response at all
    // and the threshold would land on the target's own grey value or above it (no target found).
    const int samples = n > 0 ? n + kEdgeFilterReach : 0;
    std::vector<int> profile, filtered;
    std::int64_t sum = 0, contrastSum = 0;
    int count = 0;
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4.0;
        const double ca = std::cos(a), sa = std::sin(a);
        profile.clear();
        // A ray ends where it leaves the picture.
        for (int i = 0; i < samples; ++i) {
            int g;
            if (!BilinearGrey(image, cx + i * ca, cy + i * sa, g))
                break;
            profile.push_back(g);
        }
        double p = 0.0;
        int contrast = 0;
        // Each ray's edge is used whether or not FindEdgeOnProfile accepts it, and its contrast
        // adds to the vote below.
        FindEdgeOnProfile(profile, filtered, INT_MAX, int(profile.size()), false, p, contrast);
        contrastSum += contrast;
        // Samples from half the edge's radius out to the edge are averaged: an edge at 8 takes
        // samples 4 .. 8. An empty ray gives e = -1 and adds nothing.
        const int e = std::min(RoundPixel(p), int(profile.size()) - 1);
        for (int i = (e + 1) / 2; i <= e; ++i) {
            sum += profile[std::size_t(i)];
            ++count;
        }
    }
    const int mean = count > 0 ? RoundPixel(double(sum) / count) : 0;
    // Bright or dark by all rays together: a single ray may meet a neighbour or the picture's border
    // and put the threshold on the wrong side of the target's grey value.
    return mean - 10 * int((contrastSum > 0) - (contrastSum < 0));
}
