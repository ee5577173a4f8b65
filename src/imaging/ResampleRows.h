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
// Columns of a band's tiles (ResamplePictureBandChunks): narrower ones cost more in the passes
// over their positions than they save.
inline constexpr int kResampleBandColumns = 64;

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

// Writes sampled chunks into the target's rows (see ResamplePictureRowChunks), set up once for a run
// of chunks.
class ResampleChunkWriter {
public:
    ResampleChunkWriter(const TmcmImage& from, TmcmImage& to, int method, TColor background,
                        const ResampleMissed& missed)
        : from_(from), to_(to), method_(method), background_(background), missed_(missed),
          grey_(to.ImageFormat() == IF_GREY8), fit_(ResampleRowsFit(from, to)), bytes_(to.BytesPerPixel()),
          outside_{grey_ ? std::uint8_t(background) : std::uint8_t(background >> 16), std::uint8_t(background >> 8),
                   std::uint8_t(background)}
    {
        if (fit_)
            for (int k = 0; k < kResampleRowChunk; ++k)
                std::memcpy(pattern_ + bytes_ * k, outside_, size_t(bytes_));
    }

    // Columns c0 .. c0 + n - 1 of row `row` from the chunk's positions (which it may overwrite).
    void Write(int row, int c0, int n, ResampleChunk& chunk)
    {
        constexpr double none = std::numeric_limits<double>::quiet_NaN();
        if (!fit_) {
            for (int k = 0; k < n; ++k) {
                if (!chunk.Mapped[k])
                    continue;
                const TColor value = InterpolatePixelAt(from_, chunk.X[k], chunk.Y[k], method_, background_);
                if (grey_)
                    SetGreyPixel(to_, c0 + k, row, std::uint8_t(value & 0xFF));
                else
                    to_.SetPixel(c0 + k, row, value);
            }
            return;
        }
        std::uint8_t* out = to_.ScanLine(row) + size_t(bytes_) * size_t(c0);
        // Outside the range the row form leaves the bytes: reached pixels hold the background first.
        std::int64_t all = -1;
        int k = 0;
        for (; k + 4 <= n; k += 4)
            all &= chunk.Mapped[k] & chunk.Mapped[k + 1] & chunk.Mapped[k + 2] & chunk.Mapped[k + 3];
        for (; k < n; ++k)
            all &= chunk.Mapped[k];
        if (all == -1) {
            std::memcpy(out, pattern_, size_t(bytes_) * size_t(n));
            InterpolatePixelsAt(from_, chunk.X, chunk.Y, n, method_, out);
            return;
        }
        for (int k = 0; k < n; ++k) {
            if (!chunk.Mapped[k]) {
                chunk.X[k] = none;
                chunk.Y[k] = none;
                if (missed_.Write)
                    std::memcpy(out + bytes_ * k, missed_.Bytes, size_t(bytes_));
            } else if (grey_) {
                out[k] = outside_[0];
            } else {
                std::memcpy(out + 3 * k, outside_, 3);
            }
        }
        InterpolatePixelsAt(from_, chunk.X, chunk.Y, n, method_, out);
    }

private:
    const TmcmImage& from_;
    TmcmImage& to_;
    int method_;
    TColor background_;
    const ResampleMissed& missed_;
    bool grey_, fit_;
    int bytes_;
    std::uint8_t outside_[3];
    std::uint8_t pattern_[3 * kResampleRowChunk];
};

// Row `row` of `to` sampled from `from` by the method: positions(c0, n, chunk) sets the chunk's
// positions in `from` for the columns c0 .. c0 + n - 1. A reached pixel outside the method's range
// takes the background as the per-point writer sets it (grey: the colour's low byte, colour: its three
// bytes); formats the row form does not write go pixel by pixel. A column the mapping missed keeps its
// pixel, or gets missed.Bytes when missed.Write (a target not cleared before).
template <class Positions>
void ResamplePictureRowChunks(const TmcmImage& from, TmcmImage& to, int row, int method, TColor background,
                              Positions&& positions, const ResampleMissed& missed = ResampleMissed{})
{
    ResampleChunkWriter writer(from, to, method, background, missed);
    ResampleChunk chunk;
    const int w = to.Width();
    for (int c0 = 0; c0 < w; c0 += kResampleRowChunk) {
        const int n = std::min(kResampleRowChunk, w - c0);
        positions(c0, n, chunk);
        writer.Write(row, c0, n, chunk);
    }
}

// Asks for the source lines of every fourth position of a chunk (and the row below it) before they are
// sampled: a mapping across the source's rows meets a new line every few columns, which the
// processor's own prefetching does not foresee, and the misses then overlap instead of coming one by one.
inline void ResamplePrefetchSources(const TmcmImage& from, const ResampleChunk& chunk, int n)
{
    const double w = from.Width(), h = from.Height();
    const std::ptrdiff_t stride = from.LineBytes();
    const int bytes = from.BytesPerPixel();
    for (int k = 0; k < n; k += 4) {
        const double x = chunk.X[k], y = chunk.Y[k];
        if (!(x >= 0 && y >= 0 && x < w - 1 && y < h - 1))
            continue;
        const std::uint8_t* p = from.ScanLine(int(y)) + bytes * int(x);
        __builtin_prefetch(p, 0);
        __builtin_prefetch(p + stride, 0);
    }
}

// Rows first .. last - 1 as ResamplePictureRowChunks, with positions(row, c0, n, chunk), in tiles of
// kResampleBandColumns columns of every row of the band: a turned mapping reads a line of the source
// per few target columns, each in a page of its own, so a whole row at a time goes through more pages
// than the processor keeps at hand, while a tile's fit. Each pixel is computed as in the row order,
// so the bytes are the same.
template <class Positions>
void ResamplePictureBandChunks(const TmcmImage& from, TmcmImage& to, int first, int last, int method,
                               TColor background, Positions&& positions, const ResampleMissed& missed = ResampleMissed{})
{
    ResampleChunkWriter writer(from, to, method, background, missed);
    // The next row's positions are made (and their lines asked for) before a row is sampled.
    ResampleChunk chunks[2];
    const int w = to.Width();
    for (int c0 = 0; c0 < w; c0 += kResampleBandColumns) {
        const int n = std::min(kResampleBandColumns, w - c0);
        positions(first, c0, n, chunks[0]);
        ResamplePrefetchSources(from, chunks[0], n);
        for (int row = first; row < last; ++row) {
            ResampleChunk& chunk = chunks[(row - first) & 1];
            if (row + 1 < last) {
                ResampleChunk& next = chunks[(row + 1 - first) & 1];
                positions(row + 1, c0, n, next);
                ResamplePrefetchSources(from, next, n);
            }
            writer.Write(row, c0, n, chunk);
        }
    }
}
