#pragma once
// One row of a resampled picture through the row form of the interpolation (InterpolatePixelsAt),
// byte for byte what the per-point interpolation written pixel by pixel gives. The callers keep their
// own geometry and share the rows over threads as before.

#include "PixelAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

// Columns whose positions are gathered before they are sampled together.
inline constexpr int kResampleRowChunk = 256;

// Whether the row form writes the target's rows directly: both pictures 8-bit grey or both 24-bit
// colour (it writes the source's layout).
inline bool ResampleRowsFit(const TmcmImage& from, const TmcmImage& to)
{
    const TmcmImageFormat format = from.ImageFormat();
    return format == to.ImageFormat() && (format == IF_GREY8 || format == IF_RGB24);
}

// Row `row` of `to` sampled from `from` by the method: position(i, x, y) sets column i's pixel
// position in `from` and returns false where the pixel keeps what it holds; it is called for the
// columns in order. A mapped pixel outside the method's range takes the background as the per-point
// writer sets it (grey: the colour's low byte, colour: its three bytes); formats the row form does not
// write go pixel by pixel.
template <class Position>
void ResamplePictureRow(const TmcmImage& from, TmcmImage& to, int row, int method, TColor background,
                        Position&& position)
{
    const int w = to.Width();
    const bool grey = to.ImageFormat() == IF_GREY8;
    if (!ResampleRowsFit(from, to)) {
        for (int i = 0; i < w; ++i) {
            double x, y;
            if (!position(i, x, y))
                continue;
            const TColor value = InterpolatePixelAt(from, x, y, method, background);
            if (grey)
                SetGreyPixel(to, i, row, std::uint8_t(value & 0xFF));
            else
                to.SetPixel(i, row, value);
        }
        return;
    }
    const int bytes = to.BytesPerPixel();
    const std::uint8_t outside[3] = {grey ? std::uint8_t(background) : std::uint8_t(background >> 16),
                                     std::uint8_t(background >> 8), std::uint8_t(background)};
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double xs[kResampleRowChunk], ys[kResampleRowChunk];
    std::uint8_t* line = to.ScanLine(row);
    for (int c0 = 0; c0 < w; c0 += kResampleRowChunk) {
        const int n = std::min(kResampleRowChunk, w - c0);
        std::uint8_t* out = line + size_t(bytes) * size_t(c0);
        for (int k = 0; k < n; ++k) {
            double x, y;
            if (position(c0 + k, x, y)) {
                // Outside the range the row form leaves the bytes: they hold the background already.
                std::memcpy(out + bytes * k, outside, size_t(bytes));
                xs[k] = x;
                ys[k] = y;
            } else {
                xs[k] = none;
                ys[k] = none;
            }
        }
        InterpolatePixelsAt(from, xs, ys, n, method, out);
    }
}
