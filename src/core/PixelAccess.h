#pragma once
// Pixel access on TmcmImage: creation under the memory limit, copies, crops and pastes, single
// pixels of the 8-bit grey and 24-bit colour formats, interpolation at sub-pixel positions (nearest,
// bilinear, cubic convolution) and resampling. Positions: column x, row y, row 0 at the top.
// The per-pixel functions are inline and check nothing beyond what is stated: callers keep positions
// inside the picture (InterpolatePixel checks the range of its method).

#include "TmcmImage.h"
#include "Utilities.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

class QRect;

// Pictures whose data size exceeds this many bytes are not created.
inline constexpr double kMaxImageDataSize = 3e8;

// width x height for 8-bit pictures (grey or palette), 4 x width x height for 24-bit colour (4 bytes
// counted per pixel), 0 for IF_NONE.
std::int64_t ImageDataSize(TmcmImageFormat format, int width, int height);
// Nil for IF_NONE, a size below 1, a data size above the limit or missing memory; else a new picture
// (8-bit with the grey palette) filled with the colour.
std::unique_ptr<TmcmImage> CreateImage(TmcmImageFormat format, int width, int height, TColor fill);
// The message for a picture of that size that could not be made for want of memory.
QString NoImageMemoryText(int width, int height);
// For tests: while set, CreateImage makes no picture (nil, as when memory is short) of a size for which
// refuse(width, height) is true. Set and cleared only while no other thread creates pictures.
void SetImageCreationRefusal(std::function<bool(int width, int height)> refuse);
// Same width, height and palette, in the format (IF_NONE: the image's own; 8-bit grey gets the grey
// palette); pixels not copied. Nil for a nil or empty image.
std::unique_ptr<TmcmImage> CreateImageLike(const TmcmImage* image, TmcmImageFormat format);
// A new picture of that size in the format of `like`, an 8-bit one with its palette, filled with the
// colour (a palette picture with the nearest entry). Nil as CreateImage.
std::unique_ptr<TmcmImage> CreateImageAs(const TmcmImage& like, int width, int height, TColor fill);
// The target takes the source's format, size, pixels and palette; nothing when either is nil.
void CopyImage(const TmcmImage* source, TmcmImage* target);
// A copy marked modified; nil for nil.
std::unique_ptr<TmcmImage> CloneImage(const TmcmImage* image);
// The rectangle (corners inclusive) clipped to the source becomes the target. Nothing when either is
// nil or nothing of the rectangle lies inside.
void CropImage(const TmcmImage* source, TmcmImage* target, const QRect& rect);
// The target first takes the source's format; the source lands with its top-left corner at
// (max(left, 0), max(top, 0)), clipped to the target. Only the rectangle's top-left corner is used.
void PasteImage(const TmcmImage* source, TmcmImage* target, const QRect& rect);
// Each source pixel (j, i) as a colour into target pixel (x0 + j, y0 + i) where that lies inside.
void CopyPixelsAt(const TmcmImage* source, TmcmImage* target, int x0, int y0);
// A new picture of the rectangle's size (right - left + 1) x (bottom - top + 1) resampled from the
// whole image with the mode (0 nearest, 1 bilinear, 2 cubic). Nil for nil, an empty rectangle or a
// failed resampling. Reductions below a tenth go through a picture of a twentieth first.
std::unique_ptr<TmcmImage> ResampleImage(const TmcmImage* image, const QRect& rect, int mode);
std::unique_ptr<TmcmImage> ResizeImage(const TmcmImage* image, int width, int height);
// Saves with the image's file format, compression and quality; the image itself (and its modified
// mark) stays as it is. The status of TmcmImage::SaveToFile; -1 for nil.
int SaveImageFile(const TmcmImage* image, const QString& fileName);

inline int ClampToByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Halves to the even neighbour, as all rounding of pixel values. Adding 1.5 * 2^52 rounds v in the
// default mode (to nearest, ties to even) and leaves the whole number in the low bits of the sum:
// cheaper than std::lrint in the per-pixel loops. Valid for |v| < 2^31.
inline int RoundPixel(double v) {
    const double shifted = v + 6755399441055744.0;
    std::int64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return int(std::int32_t(bits));
}

// 8-bit grey: the pixel's byte. The row is clamped (a row outside reads foreign memory); the column is not.
inline std::uint8_t GetGreyPixel(const TmcmImage& image, int x, int y) {
    return image.ScanLine(std::clamp(y, 0, image.Height() - 1))[x];
}
inline void SetGreyPixel(TmcmImage& image, int x, int y, std::uint8_t value) { image.ScanLine(y)[x] = value; }
// 24-bit: bytes[0] blue, bytes[1] green, bytes[2] red.
inline void GetRgbPixel(const TmcmImage& image, int x, int y, std::uint8_t* bytes) {
    const std::uint8_t* p = image.ScanLine(y) + 3 * x;
    bytes[0] = p[0];
    bytes[1] = p[1];
    bytes[2] = p[2];
}
// v holds blue in bits 0-7, green in 8-15, red in 16-23 (not a colour value: blue is low).
inline void SetRgbPixel(TmcmImage& image, int x, int y, int v) {
    std::uint8_t* p = image.ScanLine(y) + 3 * x;
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
}
// Any format: (red + green + blue) div 3 of the pixel's colour; 0 outside the picture.
int GetGreyValue(const TmcmImage& image, int x, int y);
// The picture the measuring operators read: for a palette picture an 8-bit grey copy held in grey,
// each pixel the channel mean of its colour (the rule of colour pictures); else the picture itself.
// Nil for nil.
const TmcmImage* OperatorPicture(const TmcmImage* image, std::unique_ptr<TmcmImage>& grey);

inline TColor GreyColor(int g) { return TColor(g) * 65793u; }
inline TColor BgrToColor(const std::uint8_t* p) {
    return TColor(p[2]) | (TColor(p[1]) << 8) | (TColor(p[0]) << 16);
}

// Pixel (truncate(x), truncate(y)).
inline TColor NearestGreyPixel(const TmcmImage& image, double x, double y) {
    return GreyColor(image.ScanLine(int(y))[int(x)]);
}
inline TColor NearestColorPixel(const TmcmImage& image, double x, double y) {
    return BgrToColor(image.ScanLine(int(y)) + 3 * int(x));
}

namespace pixel_detail {
// Bytes as Doubles by table: a load is cheaper than a conversion instruction in the pixel loops.
struct ByteTable {
    double v[256];
    constexpr ByteTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = i;
    }
};
inline constexpr ByteTable kByte{};
inline double Byte(std::uint8_t b) { return kByte.v[b]; }
// A bilinear value is a weighted mean (weights >= 0, sum 1) of bytes: rounded, it lies in 0..255
// already, so the clamping the callers rely on needs no instructions of its own.
inline int RoundByteMean(double v) { return RoundPixel(v); }
// round(s / 3) for a whole s >= 0: s / 3 never ends in .5.
inline int RoundThird(int s) { return (s + 1) / 3; }

// Bilinear weights (1 - fx)(1 - fy), fx(1 - fy), (1 - fx)fy, fx fy of pixels (c, r), (c + 1, r),
// (c, r + 1), (c + 1, r + 1) with c = truncate(x), r = truncate(y).
struct Bilinear {
    const std::uint8_t* p0;
    const std::uint8_t* p1;
    double w00, w10, w01, w11;
    Bilinear(const TmcmImage& image, double x, double y, int bytesPerPixel) {
        const int c = int(x), r = int(y);
        const double fx = x - c, fy = y - r;
        w00 = (1 - fx) * (1 - fy);
        w10 = fx * (1 - fy);
        w01 = (1 - fx) * fy;
        w11 = fx * fy;
        p0 = image.ScanLine(r) + bytesPerPixel * c;
        p1 = p0 + image.LineBytes();
    }
    // Channel k of pixels n bytes apart.
    double Value(int k, int n) const {
        return w00 * Byte(p0[k]) + w10 * Byte(p0[k + n]) + w01 * Byte(p1[k]) + w11 * Byte(p1[k + n]);
    }
};
}  // namespace pixel_detail

// Bilinear from the four pixels around (x, y): (truncate(x), truncate(y)) to one more in each
// direction, which must lie inside the picture. Rounded and clamped into g.
inline TColor InterpolateGreyBilinear(const TmcmImage& image, double x, double y, std::uint8_t& g) {
    const pixel_detail::Bilinear b(image, x, y, 1);
    g = std::uint8_t(pixel_detail::RoundByteMean(b.Value(0, 1)));
    return GreyColor(g);
}

// Per channel, each rounded and clamped; g := round((r + g + b) / 3) clamped.
inline TColor InterpolateColorBilinear(const TmcmImage& image, double x, double y, std::uint8_t& g) {
    const pixel_detail::Bilinear s(image, x, y, 3);
    const int b = pixel_detail::RoundByteMean(s.Value(0, 3)), gr = pixel_detail::RoundByteMean(s.Value(1, 3)),
              r = pixel_detail::RoundByteMean(s.Value(2, 3));
    g = std::uint8_t(pixel_detail::RoundThird(r + gr + b));
    return TColor(r) | (TColor(gr) << 8) | (TColor(b) << 16);
}
// Per channel, rounded, in blue, green, red order.
inline void InterpolateBgrBilinear(const TmcmImage& image, double x, double y, std::uint8_t* bytes) {
    const pixel_detail::Bilinear s(image, x, y, 3);
    for (int k = 0; k < 3; ++k) bytes[k] = std::uint8_t(RoundPixel(s.Value(k, 3)));
}

// Cubic convolution weight with parameter -1.
inline double CubicKernel(double t) {
    const double a = std::fabs(t);
    if (a < 1) return a * a * a - 2 * a * a + 1;
    if (a < 2) return -a * a * a + 5 * a * a - 8 * a + 4;
    return 0;
}

namespace pixel_detail {
// The four kernel weights of taps -1, 0, 1, 2 at a fraction f in [0, 1): the arguments 1 + f and
// 2 - f lie in the outer piece of the kernel, f and 1 - f in the inner one (at f = 0 both pieces give
// the same 0 at 1 and 2), so the weights need no branches.
inline void CubicWeights(double f, double* w) {
    const auto inner = [](double a) { return a * a * a - 2 * a * a + 1; };
    const auto outer = [](double a) { return -a * a * a + 5 * a * a - 8 * a + 4; };
    w[0] = outer(1 + f);
    w[1] = inner(f);
    w[2] = inner(1 - f);
    w[3] = outer(2 - f);
}

// Sum over rows r-1..r+2 and columns c-1..c+2 of kernel weights times pixels, per channel; each row
// is weighted along x first.
template <int Channels>
inline void Cubic(const TmcmImage& image, double x, double y, double* sums) {
    const int c = int(x), r = int(y);
    double wx[4], wy[4];
    CubicWeights(x - c, wx);
    CubicWeights(y - r, wy);
    for (int k = 0; k < Channels; ++k) sums[k] = 0;
    const std::uint8_t* p = image.ScanLine(r - 1) + Channels * (c - 1);
    for (int i = 0; i < 4; ++i, p += image.LineBytes()) {
        for (int k = 0; k < Channels; ++k) {
            const double row = wx[0] * Byte(p[k]) + wx[1] * Byte(p[Channels + k]) + wx[2] * Byte(p[2 * Channels + k]) +
                               wx[3] * Byte(p[3 * Channels + k]);
            sums[k] += wy[i] * row;
        }
    }
}
// The sixteen weights sum to 1 only up to rounding errors: a value a hair below a whole number is that
// number, so that a constant picture gives its constant.
inline int ClampTruncate(double v) {
    v += 1e-9;
    return v <= 0 ? 0 : (v >= 255 ? 255 : int(v));
}
}  // namespace pixel_detail

// Cubic convolution over the 4 x 4 pixels around (truncate(x), truncate(y)): clamped to 0..255 and
// truncated.
inline TColor InterpolateGreyCubic(const TmcmImage& image, double x, double y, std::uint8_t& g) {
    double sum;
    pixel_detail::Cubic<1>(image, x, y, &sum);
    g = std::uint8_t(pixel_detail::ClampTruncate(sum));
    return GreyColor(g);
}
// Per channel as the grey one; g := round((r + g + b) / 3) of the clamped channels.
inline TColor InterpolateColorCubic(const TmcmImage& image, double x, double y, std::uint8_t& g) {
    double bgr[3];
    pixel_detail::Cubic<3>(image, x, y, bgr);
    const int b = pixel_detail::ClampTruncate(bgr[0]), gr = pixel_detail::ClampTruncate(bgr[1]),
              r = pixel_detail::ClampTruncate(bgr[2]);
    g = std::uint8_t(pixel_detail::RoundThird(r + gr + b));
    return TColor(r) | (TColor(gr) << 8) | (TColor(b) << 16);
}

// A palette picture's value at (x, y), inside the range of method 0 nearest, 1 bilinear or 2 cubic:
// the colours of its pixels' palette entries, interpolated channel by channel as a colour picture's.
TColor InterpolatePalettePixel(const TmcmImage& image, double x, double y, int method);

namespace pixel_detail {
// Whether (x, y) lies in the range of method 0, 1 or 2 (other methods: 2's). Bilinear compares whole
// parts as integers (cheaper than converting the bounds); the tests against the integer limit keep NaN
// and positions beyond the integer range out. NaN fails the other methods' comparisons.
[[gnu::always_inline]] inline bool InMethodRange(const TmcmImage& image, double x, double y, int method) {
    constexpr double kIntLimit = 2147483647.0;
    const int w = image.Width(), h = image.Height();
    if (method == 0) return x >= 0 && x <= w - 1 && y >= 0 && y <= h - 1;
    if (method == 1) return x >= 0 && y >= 0 && x < kIntLimit && y < kIntLimit && int(x) <= w - 2 && int(y) <= h - 2;
    return x >= 1 && y >= 1 && x <= w - 3 && y <= h - 3;
}
}  // namespace pixel_detail

// The value at (x, y) by method 0 nearest, 1 bilinear, 2 cubic, or the default outside the method's
// range and for other methods. The ranges: nearest 0 <= x <= size-1, bilinear 0 <= x < size-1 (whole
// part up to size-2), cubic 1 <= x <= size-3. Bilinear takes (8.5, 8.5) on a 10 x 10 picture, as its
// whole-part limit gives; a limit of size-2 on x itself would refuse the last half pixel that still has
// its neighbours. A palette picture gives its palette's colours (InterpolatePalettePixel); a picture of
// no format clNone.
[[gnu::always_inline]] inline TColor InterpolatePixelAt(const TmcmImage& image, double x, double y, int method,
                                                     TColor defaultColor) {
    const TmcmImageFormat format = image.ImageFormat();
    std::uint8_t g;
    switch (method) {
    case 0:
        if (!pixel_detail::InMethodRange(image, x, y, 0)) [[unlikely]]
            return defaultColor;
        // The pixel whose centre is nearest (whole positions are centres): truncation shifted products half a pixel.
        if (format == IF_GREY8) return NearestGreyPixel(image, x + 0.5, y + 0.5);
        if (format == IF_RGB24) return NearestColorPixel(image, x + 0.5, y + 0.5);
        break;
    case 1:
        if (!pixel_detail::InMethodRange(image, x, y, 1)) [[unlikely]]
            return defaultColor;
        // Colour tested first: measurably better code layout for 24-bit loops, no loss for grey ones.
        if (format == IF_RGB24) return InterpolateColorBilinear(image, x, y, g);
        if (format == IF_GREY8) return InterpolateGreyBilinear(image, x, y, g);
        break;
    case 2:
        if (!pixel_detail::InMethodRange(image, x, y, 2)) [[unlikely]]
            return defaultColor;
        if (format == IF_GREY8) return InterpolateGreyCubic(image, x, y, g);
        if (format == IF_RGB24) return InterpolateColorCubic(image, x, y, g);
        break;
    default:
        return defaultColor;
    }
    // Read through the palette: taken as no colour, a palette picture covered nothing and every
    // rectified or transformed image of one came out empty.
    return format == IF_PAL8 ? InterpolatePalettePixel(image, x, y, method) : clNone;
}
// InterpolatePixelAt at n positions (xs[i], ys[i]) at once, for 8-bit grey and 24-bit colour
// pictures: a position inside the method's range writes its value in the picture's own layout at
// out + BytesPerPixel() * i (grey: the byte; colour: blue, green, red), byte for byte what
// InterpolatePixelAt gives; a position outside the range (or NaN) leaves its bytes as they are.
// Other formats and methods write nothing.
void InterpolatePixelsAt(const TmcmImage& image, const double* xs, const double* ys, int n, int method,
                         std::uint8_t* out);
// The same at the point's X, Y (a pixel position). Inline like InterpolatePixelAt (a template only
// so that this header needs no point record): a call per pixel costs as much as the sampling.
template <class Point>
[[gnu::always_inline]] inline TColor InterpolatePixel(const TmcmImage& image, const Point& point, int method,
                                                   TColor defaultColor) {
    return InterpolatePixelAt(image, point.X, point.Y, method, defaultColor);
}

// One template of template matching.
class TTemplateRecord {
public:
    int TemplateTag = 0;
    std::unique_ptr<TmcmImage> TemplateImage;  // owned, nil when none
    QString TemplateName;                      // file name without folder
    QString TemplateFile;                      // full path
    int TemplateWidth = 0;
    int TemplateHeight = 0;
    int CenterX = 0;  // width div 2
    int CenterY = 0;  // height div 2
    int TemplateIndex = -1;
};
