#pragma once
// One row of a resampled picture through the row form of the interpolation (InterpolatePixelsAt),
// byte for byte what the per-point interpolation written pixel by pixel gives. The callers keep their
// own geometry and share the rows over threads as before.

#include "CameraRecord.h"  // TransParameterSet
#include "PixelAccess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

struct TImageRecord;

// Columns whose positions are gathered before they are sampled together.
inline constexpr int kResampleRowChunk = 256;

// Whether the row form writes the target's rows directly: both pictures 8-bit grey or both 24-bit
// colour (it writes the source's layout).
inline bool ResampleRowsFit(const TmcmImage& from, const TmcmImage& to)
{
    const TmcmImageFormat format = from.ImageFormat();
    return format == to.ImageFormat() && (format == IF_GREY8 || format == IF_RGB24);
}

// The source positions of a chunk of a row's columns, and whether the mapping reached each (a column it
// missed keeps its pixel; a reached one outside the source takes the background). The arrays have room
// for the chunk rounded up to whole groups of four, which the steps below read and write.
struct ResampleChunk {
    alignas(32) double X[kResampleRowChunk];
    alignas(32) double Y[kResampleRowChunk];
    alignas(32) std::int64_t Mapped[kResampleRowChunk];  // -1: reached, 0: missed
};

// Steps of a chain of plane mappings on the first n columns of a chunk, each the same arithmetic in
// the same order as the per-point function named (so the same doubles), four columns at a time.
// X := x0 + (c0 + k) dx, Y := y, every column reached.
void ResampleChunkColumns(ResampleChunk& c, int c0, int n, double x0, double dx, double y);
// ProjectiveTransformXY; a vanishing denominator leaves the column unreached.
void ResampleChunkProjective(ResampleChunk& c, int n, const TransParameterSet& T);
// The six-term polynomial 1, x, y, x², x y, y² summed from 0 in that order.
void ResampleChunkQuadratic(ResampleChunk& c, int n, const std::array<double, 6>& B, const std::array<double, 6>& C);
// AffineInversePoint; a singular block leaves every column unreached.
void ResampleChunkAffineInverse(ResampleChunk& c, int n, const TransParameterSet& T);
// AffineTransformPoint.
void ResampleChunkAffine(ResampleChunk& c, int n, const TransParameterSet& T);

// What a missed column's pixel gets when the target was not cleared first: the bytes the clearing
// to the background writes (Write false: the target was cleared, the pixel is left).
struct ResampleMissed {
    bool Write = false;
    std::uint8_t Bytes[3] = {0, 0, 0};
};
// The target's picture ready for ResamplePictureRowChunks: when the row form writes the target's rows
// every pixel is written there (missed columns with `missed`), so the clearing pass to the layout's
// background is left out; otherwise the picture is cleared (ClearedResampleTarget). Null as that.
TmcmImage* PreparedResampleTarget(const TImageRecord* source, TImageRecord* target, ResampleMissed& missed);
// The bytes a picture of the format cleared to the colour holds.
ResampleMissed ResampleClearedBytes(TmcmImageFormat format, TColor colour);

// Row `row` of `to` sampled from `from` by the method: positions(c0, n, chunk) sets the chunk's
// positions in `from` for the columns c0 .. c0 + n - 1. A reached pixel outside the method's range
// takes the background as the per-point writer sets it (grey: the colour's low byte, colour: its three
// bytes); formats the row form does not write go pixel by pixel. A column the mapping missed keeps its
// pixel, or gets missed.Bytes when missed.Write (a target not cleared before).
template <class Positions>
void ResamplePictureRowChunks(const TmcmImage& from, TmcmImage& to, int row, int method, TColor background,
                              Positions&& positions, const ResampleMissed& missed = ResampleMissed{})
{
    const int w = to.Width();
    const bool grey = to.ImageFormat() == IF_GREY8;
    const bool fit = ResampleRowsFit(from, to);
    const int bytes = to.BytesPerPixel();
    const std::uint8_t outside[3] = {grey ? std::uint8_t(background) : std::uint8_t(background >> 16),
                                     std::uint8_t(background >> 8), std::uint8_t(background)};
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    ResampleChunk chunk;
    std::uint8_t pattern[3 * kResampleRowChunk];
    if (fit)
        for (int k = 0; k < kResampleRowChunk; ++k)
            std::memcpy(pattern + bytes * k, outside, size_t(bytes));
    std::uint8_t* line = to.ScanLine(row);
    for (int c0 = 0; c0 < w; c0 += kResampleRowChunk) {
        const int n = std::min(kResampleRowChunk, w - c0);
        positions(c0, n, chunk);
        if (!fit) {
            for (int k = 0; k < n; ++k) {
                if (!chunk.Mapped[k])
                    continue;
                const TColor value = InterpolatePixelAt(from, chunk.X[k], chunk.Y[k], method, background);
                if (grey)
                    SetGreyPixel(to, c0 + k, row, std::uint8_t(value & 0xFF));
                else
                    to.SetPixel(c0 + k, row, value);
            }
            continue;
        }
        std::uint8_t* out = line + size_t(bytes) * size_t(c0);
        // Outside the range the row form leaves the bytes: reached pixels hold the background first.
        std::int64_t all = -1;
        int k = 0;
        for (; k + 4 <= n; k += 4)
            all &= chunk.Mapped[k] & chunk.Mapped[k + 1] & chunk.Mapped[k + 2] & chunk.Mapped[k + 3];
        for (; k < n; ++k)
            all &= chunk.Mapped[k];
        if (all == -1) {
            std::memcpy(out, pattern, size_t(bytes) * size_t(n));
            InterpolatePixelsAt(from, chunk.X, chunk.Y, n, method, out);
            continue;
        }
        for (int k = 0; k < n; ++k) {
            if (!chunk.Mapped[k]) {
                chunk.X[k] = none;
                chunk.Y[k] = none;
                if (missed.Write)
                    std::memcpy(out + bytes * k, missed.Bytes, size_t(bytes));
            } else if (grey) {
                out[k] = outside[0];
            } else {
                std::memcpy(out + 3 * k, outside, 3);
            }
        }
        InterpolatePixelsAt(from, chunk.X, chunk.Y, n, method, out);
    }
}
