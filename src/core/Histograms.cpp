/*
 * Three groups of image routines on TmcmImage. The first counts per-channel histograms over a
 * rectangle, derives min, max, peak, mean and standard deviation, and can trim a percentage of
 * pixels from each end; BuildStretchLut separately turns a low/high pair into a 256-entry ramp.
 * The second draws synthetic target patterns. Ellipses use exact area coverage per pixel and cones
 * are shaded by normalised radius. Crosses, chessboards, triangles and rectangles are first drawn
 * upright into a temporary image, then resampled into place at an angle. The third group passes
 * images through a TmcmImageColor kernel, either one the caller supplies or a local one, and
 * writes the result to a target or back into the source.
 */
#include "Histograms.h"

#include "PixelAccess.h"

#include <QRect>

#include <algorithm>
#include <cmath>

// ---- histograms ------------------------------------------------------------------------------------

namespace {

bool Inside(const TmcmImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.Width() && y < image.Height();
}

// Only occupied bins move HistMin, HistMax and HistPeak, so min and max end up as the first and
// last grey values present.
void Count(HistogramChannel& block, const std::int64_t (&counts)[256]) {
    for (int v = 0; v < 256; ++v) {
        if (counts[v] == 0) continue;
        block.Counts[v] = std::int32_t(counts[v]);
        block.HistMin = std::min(block.HistMin, v);
        block.HistMax = std::max(block.HistMax, v);
        block.HistPeak = std::max(block.HistPeak, block.Counts[v]);
    }
}

}  // namespace

bool ComputeHistograms(const TmcmImage* image, const QRect& rect, double cutPercent, HistogramRecord& hist) {
    if (!image) return false;
    int left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    // If either corner lies outside the image, the whole image is counted instead.
    if (!Inside(*image, left, top) || !Inside(*image, right, bottom)) {
        left = top = 0;
        right = image->Width() - 1;
        bottom = image->Height() - 1;
    }
    // Corners given the wrong way round still mean the same region.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);

    for (HistogramChannel& block : hist) {
        block = HistogramChannel();
        // Every block, including the two a grey image leaves without counts, gets the region's
        // pixel count; the max with 0 keeps an empty image at 0.
        block.HistCount = std::int32_t(std::max(0, right - left + 1) * std::max(0, bottom - top + 1));
    }
    // An empty image still succeeds, with zeroed blocks.
    if (image->IsEmpty()) return true;

    // Palette images count as three channels because they are read through their colours.
    const int channels = image->ImageFormat() == IF_GREY8 ? 1 : 3;
    std::int64_t counts[3][256] = {};
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* p = image->ScanLine(y);
        if (image->ImageFormat() == IF_GREY8) {
            for (int x = left; x <= right; ++x) ++counts[0][p[x]];
        } else if (image->ImageFormat() == IF_RGB24) {
            for (int x = left; x <= right; ++x) {
                const std::uint8_t* q = p + 3 * x;
                // Channel 0 takes byte 2 of each 24-bit pixel, which is the low byte of a TColor
                // as read in the palette branch below, so both paths fill the channels alike.
                ++counts[0][q[2]];
                ++counts[1][q[1]];
                ++counts[2][q[0]];
            }
        } else {
            // Palette pictures through their colours: their one-byte rows read as 24-bit would run past the row.
            for (int x = left; x <= right; ++x) {
                const TColor c = image->Pixel(x, y);
                ++counts[0][c & 0xFF];
                ++counts[1][(c >> 8) & 0xFF];
                ++counts[2][(c >> 16) & 0xFF];
            }
        }
    }
    for (int k = 0; k < channels; ++k) {
        Count(hist[size_t(k)], counts[k]);
        ComputeHistogramStatistics(hist[size_t(k)]);
        // The statistics are taken before the cut, so mean and deviation describe the full
        // histogram. Example: 10000 pixels with cutPercent 0.5 trims 50 pixels from each end.
        if (cutPercent > 0) CutHistogram(RoundPixel(cutPercent * hist[size_t(k)].HistCount / 100.0), k, hist);
    }
    return true;
}

void ComputeHistogramStatistics(HistogramChannel& block) {
    block.HistMean = 0;
    if (block.HistCount == 0) return;
    double sum = 0;
    for (int i = 0; i < 256; ++i) sum += double(i) * block.Counts[i];
    block.HistMean = sum / block.HistCount;
    double squares = 0;
    // This is the population deviation, dividing by the count: two pixels at 0 and two at 10 give
    // mean 5 and deviation 5.
    for (int i = 0; i < 256; ++i) squares += (i - block.HistMean) * (i - block.HistMean) * block.Counts[i];
    block.HistStdDev = std::sqrt(squares / block.HistCount);
}

void CutHistogram(int n, int channel, HistogramRecord& hist) {
    if (channel < 0 || channel > 2) return;
    HistogramChannel& block = hist[size_t(channel)];
    // The walks stop at the ends: a cut above the pixel count would read past the counts.
    std::int64_t sum = 0;
    int i = -1;
    while (sum < n && i < 255) sum += block.Counts[++i];
    // HistMin becomes the bin where the running sum first reaches n. For counts 30 at 0 and 30 at
    // 1 with n = 50, the sum reaches 60 at bin 1. With n ≤ 0 neither walk runs, leaving HistMin at
    // -1 and HistMax at 256.
    block.HistMin = i;
    sum = 0;
    i = 256;
    while (sum < n && i > 0) sum += block.Counts[--i];
    block.HistMax = i;
}

void BuildStretchLut(int low, int high, std::array<std::uint8_t, 256>& table) {
    for (int i = 0; i < 256; ++i) {
        if (low == high) {
            // The ramp would divide by zero: a step at low instead.
            table[size_t(i)] = i < low ? 0 : 255;
            continue;
        }
        // low maps to 0 and high to 255, and values outside are clamped. For low 50 and high 150,
        // i = 100 gives 127.5 before rounding; high below low gives a falling ramp.
        const double v = double(i - low) * 255.0 / double(high - low);
        table[size_t(i)] = std::uint8_t(RoundPixel(std::clamp(v, 0.0, 255.0)));
    }
}

// ---- target patterns -----------------------------------------------------------------------------

namespace {

// Integral of sqrt(1 - u^2).
double HalfDiscPrimitive(double u) {
    // The clamp keeps the square root and asin defined. F(1) - F(-1) = π/2, half the disc's area.
    u = std::clamp(u, -1.0, 1.0);
    return 0.5 * (u * std::sqrt(1 - u * u) + std::asin(u));
}

// Area of the box [x1, x2] x [y1, y2] inside the unit disc: the integral over u of the part of
// [y1, y2] between -sqrt(1 - u^2) and sqrt(1 - u^2), split where a box edge meets the circle so that
// every piece is a plain line or circle integral.
double BoxInUnitDisc(double x1, double x2, double y1, double y2) {
    // Cuts at the box's x edges and at the x where its y edges meet the circle split the interval
    // into strips. In each strip the upper bound is y2 or the circle throughout, judged at the
    // midpoint, and likewise for the lower bound. Example: the box [-1,1] × [-1,1] gives a single
    // strip with area π.
    x1 = std::max(x1, -1.0);
    x2 = std::min(x2, 1.0);
    if (x2 <= x1 || y2 <= y1) return 0;
    double cuts[6];
    int n = 0;
    cuts[n++] = x1;
    cuts[n++] = x2;
    for (double y : {y1, y2}) {
        if (std::fabs(y) >= 1) continue;
        const double u = std::sqrt(1 - y * y);
        if (-u > x1 && -u < x2) cuts[n++] = -u;
        if (u > x1 && u < x2) cuts[n++] = u;
    }
    // An insertion sort over the two to six cuts.
    for (int i = 1; i < n; ++i)  // at most six values
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    double area = 0;
    for (int k = 0; k + 1 < n; ++k) {
        const double a = cuts[k], b = cuts[k + 1];
        if (b <= a) continue;
        const double m = 0.5 * (a + b);
        const double s = std::sqrt(std::max(0.0, 1 - m * m));
        const bool topIsEdge = y2 < s, bottomIsEdge = y1 > -s;
        if ((topIsEdge ? y2 : s) <= (bottomIsEdge ? y1 : -s)) continue;
        const double arc = HalfDiscPrimitive(b) - HalfDiscPrimitive(a);
        const double top = topIsEdge ? y2 * (b - a) : arc;
        const double bottom = bottomIsEdge ? y1 * (b - a) : -arc;
        area += top - bottom;
    }
    return area;
}

// Inclusive pixel bounds.
struct Window {
    int x0, x1, y0, y1;
};

// Truncates the centre and clips the square of half-size m to the image.
Window Around(const TmcmImage& image, double cx, double cy, int m) {
    return {std::max(int(cx) - m, 0), std::min(int(cx) + m, image.Width() - 1), std::max(int(cy) - m, 0),
            std::min(int(cy) + m, image.Height() - 1)};
}

// Pixels equal to the reference colour count as count0, all others as count1.
void CountPixel(TColor colour, TColor background, int& count0, int& count1) {
    if (colour == background)
        ++count0;
    else
        ++count1;
}

void DrawEllipse(TmcmImage& image, double cx, double cy, double a, double b, double angle, TColor colour0,
                 TColor target, int& count0, int& count1) {
    const double cs = std::cos(angle), sn = std::sin(angle);
    // Into the frame in which the ellipse is the unit disc.
    const auto map = [&](double px, double py, double& u, double& v) {
        const double dx = px - cx, dy = py - cy;
        const double s = (dx * cs + dy * sn) / a, t = (-dx * sn + dy * cs) / b;
        u = s * cs - t * sn;
        v = s * sn + t * cs;
    };
    const Window w = Around(image, cx, cy, RoundPixel(std::max(a, b)) + 5);
    for (int y = w.y0; y <= w.y1; ++y) {
        for (int x = w.x0; x <= w.x1; ++x) {
            double u1, v1, u2, v2;
            // The pixel is taken as the square from (x, y) to (x + 1, y + 1). Its two mapped
            // corners span the box whose covered fraction in the unit disc becomes the blend
            // factor.
            map(x, y, u1, v1);
            map(x + 1, y + 1, u2, v2);
            const double ul = std::min(u1, u2), ur = std::max(u1, u2);
            const double vl = std::min(v1, v2), vr = std::max(v1, v2);
            const double boxArea = (ur - ul) * (vr - vl);
            const double covered = boxArea > 0 ? BoxInUnitDisc(ul, ur, vl, vr) / boxArea : 0;
            const TColor colour = BlendColors(image.Pixel(x, y), target, covered);
            image.SetPixel(x, y, colour);
            // Every pixel in the window is counted, whether or not the ellipse touched it.
            CountPixel(image.Pixel(x, y), colour0, count0, count1);
        }
    }
}

void DrawCone(TmcmImage& image, double cx, double cy, double a, double b, TColor colour1, TColor target,
              int& count0, int& count1, bool softEdge) {
    // a and b are full axes here, halved to semi-axes; pixels are centred on whole coordinates.
    const double ha = a / 2, hb = b / 2;
    const Window w = Around(image, cx, cy, RoundPixel(std::max(ha, hb)) + 5);
    for (int y = w.y0; y <= w.y1; ++y) {
        for (int x = w.x0; x <= w.x1; ++x) {
            if (softEdge) {
                // Pixels the rim crosses take their mean over a grid of their points: the rim cut pixel
                // by pixel moved a cone between pixels by up to half a pixel. Pixels wholly inside keep
                // the value at their centre; pixels wholly outside stay.
                const auto q = [&](double px, double py) {
                    return ((cx - px) / ha) * ((cx - px) / ha) + ((cy - py) / hb) * ((cy - py) / hb);
                };
                // q adds an x term and a y term, so clamping each coordinate to the pixel gives
                // the pixel's smallest q and the far corner its largest. This makes both tests
                // exact.
                const double nearX = std::clamp(cx, x - 0.5, x + 0.5), nearY = std::clamp(cy, y - 0.5, y + 0.5);
                if (q(nearX, nearY) > 1) continue;
                const double farX = std::abs(x - 0.5 - cx) > std::abs(x + 0.5 - cx) ? x - 0.5 : x + 0.5;
                const double farY = std::abs(y - 0.5 - cy) > std::abs(y + 0.5 - cy) ? y - 0.5 : y + 0.5;
                if (q(farX, farY) <= 1) {
                    image.SetPixel(x, y, BlendColors(target, colour1, std::sqrt(q(x, y))));
                    CountPixel(image.Pixel(x, y), colour1, count0, count1);
                    continue;
                }
                // 16 × 16 samples; those outside the rim take the pixel's existing colour, so the
                // rim blends into what lies under it.
                constexpr int n = 16;
                const TColor under = image.Pixel(x, y);
                double sum[3] = {0, 0, 0};
                int inside = 0;
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        const double r2 = q(x + (i + 0.5) / n - 0.5, y + (j + 0.5) / n - 0.5);
                        const TColor c = r2 <= 1 ? BlendColors(target, colour1, std::sqrt(r2)) : under;
                        inside += r2 <= 1;
                        sum[0] += double(c & 0xFF);
                        sum[1] += double((c >> 8) & 0xFF);
                        sum[2] += double((c >> 16) & 0xFF);
                    }
                // Happens when the rim only grazes the pixel between samples; the pixel is left as
                // it was.
                if (inside == 0) continue;
                const auto mean = [](double v) { return ClampToByte(RoundPixel(v / (n * n))); };
                image.SetPixel(x, y, ComposeColor(mean(sum[0]), mean(sum[1]), mean(sum[2])));
                CountPixel(image.Pixel(x, y), colour1, count0, count1);
                continue;
            }
            // The shade runs with the normalised radius, 0 at the centre and 1 on the rim; the
            // negated test also skips NaN.
            const double r2 = ((cx - x) / ha) * ((cx - x) / ha) + ((cy - y) / hb) * ((cy - y) / hb);
            if (!(r2 <= 1)) continue;
            image.SetPixel(x, y, BlendColors(target, colour1, std::sqrt(r2)));
            CountPixel(image.Pixel(x, y), colour1, count0, count1);
        }
    }
}

int MakeOdd(int v) { return v % 2 == 0 ? v + 1 : v; }
int MakeEven(int v) { return v % 2 != 0 ? v + 1 : v; }

// Bilinear as InterpolateGreyBilinear / InterpolateColorBilinear, but the last row and column may be
// sampled exactly (their right and lower neighbours have weight 0 there and are not read).
TColor SampleUpright(const TmcmImage& image, double x, double y, std::uint8_t& grey) {
    const int c = int(x), r = int(y);
    // The neighbour index is clamped, which is safe because its weight is zero whenever it is
    // clamped.
    const int c1 = std::min(c + 1, image.Width() - 1), r1 = std::min(r + 1, image.Height() - 1);
    const double fx = x - c, fy = y - r;
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const int n = image.BytesPerPixel();
    const std::uint8_t* p0 = image.ScanLine(r);
    const std::uint8_t* p1 = image.ScanLine(r1);
    int v[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k)
        v[k] = ClampToByte(RoundPixel(w00 * p0[n * c + k] + w10 * p0[n * c1 + k] + w01 * p1[n * c + k] +
                                      w11 * p1[n * c1 + k]));
    if (n == 1) {
        grey = std::uint8_t(v[0]);
        return GreyColor(v[0]);
    }
    grey = std::uint8_t(ClampToByte(RoundPixel((v[0] + v[1] + v[2]) / 3.0)));
    // Byte 0 goes into bits 16 to 23 and byte 2 into the low byte, matching the channel order used
    // in ComputeHistograms.
    return TColor(v[2]) | (TColor(v[1]) << 8) | (TColor(v[0]) << 16);
}

// Bilinear over the pattern laid on the image: a neighbour outside the pattern is the image's own pixel
// under the sample (raw bytes, as the pattern's).
void SampleOver(const TmcmImage& pattern, double x, double y, const std::uint8_t* under, std::uint8_t* out) {
    // floor, not truncation, so samples between -1 and 0 reach column or row -1, where the image's
    // own bytes stand in.
    const int c = int(std::floor(x)), r = int(std::floor(y));
    const double fx = x - c, fy = y - r;
    const int n = pattern.BytesPerPixel();
    const auto at = [&](int i, int j) -> const std::uint8_t* {
        return i >= 0 && j >= 0 && i < pattern.Width() && j < pattern.Height() ? pattern.ScanLine(j) + n * i : under;
    };
    const std::uint8_t* p[4] = {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)};
    const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int k = 0; k < n; ++k)
        out[k] = std::uint8_t(ClampToByte(RoundPixel(w[0] * p[0][k] + w[1] * p[1][k] + w[2] * p[2][k] + w[3] * p[3][k])));
}

void DrawUpright(TmcmImage& image, int type, double cx, double cy, double a, double b, double angle,
                 TColor colour0, TColor colour1, TColor target, int& count0, int& count1, bool oddSize,
                 bool softEdge) {
    // A side is twice the size. With oddSize, a chessboard is made even so width / 2 splits it
    // into equal quadrants, and the other patterns are made odd.
    const auto side = [oddSize, type](double size) {
        const int v = RoundPixel(2 * size);
        if (!oddSize) return v;
        return type == tpChessboard ? MakeEven(v) : MakeOdd(v);
    };
    const int width = side(a);
    const int height = type == tpCross ? width : side(b);
    if (width < 1 || height < 1) return;
    TmcmImage pattern;
    if (!pattern.Create(width, height, image.ImageFormat())) return;
    // Copying the palette lets the pattern's indices mean the same colours as the image's.
    if (image.ImageFormat() == IF_PAL8) pattern.SetPalette(image.Palette());
    // The count reference: colour0 for rectangles, colour1 for the rest.
    const TColor background = type == tpRectangle ? colour0 : colour1;
    const auto put = [&](int i, int j, TColor colour) {
        pattern.SetPixel(i, j, colour);
        CountPixel(colour, background, count0, count1);
    };
    for (int j = 0; j < height; ++j) {
        switch (type) {
        case tpCross: {
            const int c = width / 2;
            // Arms are 2b + 1 pixels thick around the centre row and column: width 11 with b = 1
            // fills columns and rows 4 to 6.
            for (int i = 0; i < width; ++i) put(i, j, (std::abs(i - c) <= b || std::abs(j - c) <= b) ? target : colour1);
            break;
        }
        case tpChessboard:
            for (int i = 0; i < width; ++i) {
                // The top-left and bottom-right quadrants take the target colour.
                const bool first = i < width / 2 && j < height / 2, last = i >= width / 2 && j >= height / 2;
                put(i, j, first || last ? target : colour1);
            }
            break;
        case tpTriangles:
            // The middle column of an odd width once; an even width splits into two mirrored halves.
            for (int i = 0; i <= (width - 1) / 2; ++i) {
                // Column i is target while i ≤ min(j, height - 1 - j), a wedge from the left edge
                // to the middle row, which is mirrored on the right.
                const TColor colour = (i <= j && i < height - j) ? target : colour1;
                put(i, j, colour);
                if (width - 1 - i != i) put(width - 1 - i, j, colour);
            }
            break;
        default: {
            const int ci = width / 2, cj = height / 2;
            for (int i = 0; i < width; ++i)
                put(i, j, (ci - a / 2 <= i && i <= ci + a / 2 && cj - b / 2 <= j && j <= cj + b / 2) ? target : colour0);
            break;
        }
        }
    }
    // Turned into the image by sampling the upright pattern.
    const double cs = std::cos(angle), sn = std::sin(angle);
    // A window twice each side around the centre encloses the pattern at any angle.
    for (int y = int(cy - 2 * height); y <= int(cy + 2 * height); ++y) {
        if (y < 0 || y >= image.Height()) continue;
        for (int x = int(cx - 2 * width); x <= int(cx + 2 * width); ++x) {
            if (x < 0 || x >= image.Width()) continue;
            // The image offset is turned back by the angle, so the pattern appears turned by
            // +angle, with its middle on (cx, cy).
            const double sx = cs * (x - cx) + sn * (y - cy) + width / 2.0;
            const double sy = -sn * (x - cx) + cs * (y - cy) + height / 2.0;
            if (softEdge) {
                // The partly covered edge rows and columns too: without them a target between pixels
                // lost one side's edge and moved by up to half a pixel.
                if (!(sx > -1 && sx < width && sy > -1 && sy < height)) continue;
                // The pixel's bytes are copied before they are overwritten so they can stand in
                // for every neighbour outside the pattern; four bytes cover any pixel size used.
                std::uint8_t* pixel = image.ScanLine(y) + image.BytesPerPixel() * x;
                std::uint8_t under[4] = {0, 0, 0, 0};
                std::copy(pixel, pixel + image.BytesPerPixel(), under);
                SampleOver(pattern, sx, sy, under, pixel);
                continue;
            }
            // The hard edge samples only inside the pattern, including its last row and column.
            if (!(sx >= 0 && sx <= width - 1 && sy >= 0 && sy <= height - 1)) continue;
            std::uint8_t grey;
            const TColor colour = SampleUpright(pattern, sx, sy, grey);
            // Grey and palette images take the sampled byte as written.
            if (image.ImageFormat() == IF_RGB24)
                image.SetPixel(x, y, colour);
            else
                image.ScanLine(y)[x] = grey;
        }
    }
}

}  // namespace

int DrawTargetPattern(TmcmImage* image, int type, double cx, double cy, double a, double b, double angle,
                      TColor colour0, TColor colour1, TColor targetColour, int& count0, int& count1, bool oddSize,
                      bool softEdge) {
    // The counts are reset even when nothing is drawn. Every path returns -1, so the results come
    // only through the image and the counts.
    count0 = 0;
    count1 = 0;
    if (!image || image->IsEmpty()) return -1;
    switch (type) {
    case tpEllipse:
        // Zero or negative semi-axes would divide by zero in the shape's test.
        if (a > 0 && b > 0) DrawEllipse(*image, cx, cy, a, b, angle, colour0, targetColour, count0, count1);
        break;
    case tpCone:
        if (a > 0 && b > 0) DrawCone(*image, cx, cy, a, b, colour1, targetColour, count0, count1, softEdge);
        break;
    case tpCross:
    case tpChessboard:
    case tpTriangles:
    case tpRectangle:
        DrawUpright(*image, type, cx, cy, a, b, angle, colour0, colour1, targetColour, count0, count1, oddSize,
                    softEdge);
        break;
    default: break;
    }
    return -1;
}

// ---- colour operations ---------------------------------------------------------------------------

int ConvertColorChannel(TmcmImageColor* color, TmcmImage* image, TmcmImage* target, int mode) {
    if (!image) return -1;
    const TmcmImageFormat format = image->ImageFormat();
    // Grey images refuse modes 1, 2, 4, 5 and 6, RGB images refuse mode 3, and any other format is
    // refused.
    const bool refused = (format == IF_GREY8 && (mode == 1 || mode == 2 || (mode >= 4 && mode <= 6))) ||
                         (format == IF_RGB24 && mode == 3) || (format != IF_GREY8 && format != IF_RGB24);
    if (refused) return -1;
    TmcmImageColor own;
    // A local kernel stands in when no colour object is given.
    TmcmImageColor& kernel = color ? *color : own;
    kernel.SetSourceImage(image);
    int status = 0;
    switch (mode) {
    // Modes 4, 5 and 6 pick kernel channels 2, 1 and 0.
    case 2: status = kernel.GetIntensity(); break;
    case 4: status = kernel.GetChannel(2); break;
    case 5: status = kernel.GetChannel(1); break;
    case 6: status = kernel.GetChannel(0); break;
    default:
        // Nothing to convert: a target still receives the picture instead of being emptied.
        if (target && target != image) target->Assign(*image);
        // Every other mode, including 1 on RGB and 3 on grey, returns success without converting.
        return 0;
    }
    if (status != 0) return status;
    std::unique_ptr<TmcmImage> result = kernel.TakeResultImage();
    // Without a target, the converted picture replaces the source in place.
    TmcmImage& destination = target ? *target : *image;
    destination.Assign(std::move(*result));
    return 0;
}

int AdjustBrightnessContrast(TmcmImageColor* color, TmcmImage* image, TmcmImage* viewImage, int brightness,
                             int contrast) {
    if (!image) return -1;
    TmcmImageColor own;
    TmcmImageColor& kernel = color ? *color : own;
    kernel.SetSourceImage(image);
    const int status = kernel.BrightnessContrast(brightness, contrast);
    if (status != 0) return status;
    // The result lands in viewImage when given, otherwise back in the source image.
    TmcmImage& destination = viewImage ? *viewImage : *image;
    // A supplied colour object keeps its result; the picture gets a copy.
    if (color)
        destination.Assign(*kernel.ResultImage());
    else
        destination.Assign(std::move(*kernel.TakeResultImage()));
    return 0;
}
