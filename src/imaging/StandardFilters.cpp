/*
 * Applies window filters to pairs of equal-sized 8-bit grey or 24-bit colour pictures: mean,
 * Gaussian, median, minimum, maximum, general kernels, sharpening and edge detectors. Each public
 * function checks the pair and reads from a copy when source and destination are one picture. It
 * then picks a row routine by window size and passes it to RunFilterRows, which calls it with
 * ranges of rows. Rows outside the picture repeat the edge row through ClampRow, and columns
 * repeat the edge pixel through PadRow or RowPieces. Small sizes take register-wide routines
 * cloned for AVX2, while the enhanced edge detectors work on one float plane per channel.
 */
#include "StandardFilters.h"

#include "FlatExtremes.h"
#include "StatusCodes.h"
#include "TmcmImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

// Helpers of this file live in their own namespace: the folder is built in unity batches.
namespace sfilt {

using Byte = std::uint8_t;

bool Fits(const TmcmImage* s, const TmcmImage* d)
{
    // Width, height and format must all match, so both pictures have the same bytes per pixel and
    // the row routines can index both with one byte count.
    return s->Width() == d->Width() && s->Height() == d->Height() && s->ImageFormat() == d->ImageFormat();
}

// The filters read the source's windows while they write the destination: when both are the same
// picture, the source is read from a copy (null when there is no memory for it).
const TmcmImage* Apart(const TmcmImage* source, const TmcmImage* destination, TmcmImage& copy)
{
    // A distinct source is read directly. Otherwise copy receives the picture and is returned, or
    // null comes back when Assign fails, which the callers report as NoPicture.
    if (source != destination)
        return source;
    return copy.Assign(*source) ? &copy : nullptr;
}

// 0 when the pair can be filtered, else the status.
int Check(const TmcmImage* source, const TmcmImage* destination)
{
    // Missing or empty pictures are tested first, then the source format, then whether the
    // destination matches it, so a grey source with a colour destination is refused as a pixel
    // format.
    if (!source || !destination || source->IsEmpty() || destination->IsEmpty())
        return Status::NoPicture;
    if (source->ImageFormat() != IF_GREY8 && source->ImageFormat() != IF_RGB24)
        return Status::PixelFormatRefused;
    if (!Fits(source, destination))
        return Status::PixelFormatRefused;
    return 0;
}

// The same for the window filters, whose size must lie in 1..255.
int CheckSized(const TmcmImage* source, const TmcmImage* destination, int size)
{
    if (const int status = Check(source, destination))
        return status;
    // Sizes 0 or 256 give BadParameter. Even sizes pass here and become the next odd window
    // through HalfOf.
    return size < 1 || size > 255 ? Status::BadParameter : 0;
}

int HalfOf(int size)
{
    // Half the window, rounded down: callers use 2 * HalfOf(size) + 1, so sizes 4 and 5 both give
    // a 5-wide window and size 1 gives 1.
    return std::max(size, 1) / 2;
}

// The row with h pixels repeated at each end: pad[(x + h) * bpp + c] = row[clamp(x) * bpp + c].
void PadRow(const Byte* row, int width, int bpp, int h, Byte* pad)
{
    // Width 4, bpp 1 and h 2 turn a b c d into a a a b c d d d. pad must hold (width + 2 h) * bpp
    // bytes.
    std::memcpy(pad + h * bpp, row, size_t(width) * bpp);
    for (int k = 0; k < h; ++k)
        for (int c = 0; c < bpp; ++c) {
            pad[k * bpp + c] = row[c];
            pad[(h + width + k) * bpp + c] = row[(width - 1) * bpp + c];
        }
}

int ClampRow(int y, int height)
{
    // -3 becomes 0 and height becomes height - 1, so windows near the top and bottom repeat the
    // edge row.
    return y < 0 ? 0 : (y >= height ? height - 1 : y);
}

}  // namespace sfilt

namespace sfilt {

template <class Body>
int Rows(const TmcmImage* source, const Body& body, const TProgressCallback& progress)
{
    // The body gets half-open row ranges [b, e) within the picture's height, and RunFilterRows'
    // result is returned as the status.
    return RunFilterRows(source->Height(), body, progress);
}

// ---- Mean ----------------------------------------------------------------------------------

// Horizontal sums of size n of one padded row (n * 255 fits 16 bits for n <= 255).
void HorizontalSums(const Byte* __restrict pad, int count, int bpp, int n, std::uint16_t* __restrict out)
{
    // out[i] is the sum of pad bytes i, i + bpp, ..., i + (n - 1) bpp, the same channel of n
    // neighbouring pixels. Up to nine taps, each tap is added across the whole row. Wider windows
    // sum the first pixel's window and then slide it.
    if (n <= 9) {
        for (int i = 0; i < count; ++i)
            out[i] = pad[i];
        for (int k = 1; k < n; ++k) {
            const Byte* p = pad + k * bpp;
            for (int i = 0; i < count; ++i)
                out[i] = std::uint16_t(out[i] + p[i]);
        }
        return;
    }
    for (int c = 0; c < bpp; ++c) {
        int s = 0;
        for (int k = 0; k < n; ++k)
            s += pad[k * bpp + c];
        out[c] = std::uint16_t(s);
    }
    for (int i = bpp; i < count; ++i)
        out[i] = std::uint16_t(out[i - bpp] + pad[i + (n - 1) * bpp] - pad[i - bpp]);
}

void MeanRows(const TmcmImage& src, TmcmImage& dst, int n, int begin, int end)
{
    // A ring of n rows of horizontal sums, with their column totals in vsum, gives each output
    // row's window sum. The 32-bit totals hold 255 * 255 * 255.
    const int w = src.Width(), H = src.Height(), bpp = src.BytesPerPixel(), h = n / 2;
    const int count = w * bpp;
    std::vector<Byte> pad(size_t(w + 2 * h) * bpp);
    std::vector<std::uint16_t> ring(size_t(n) * count);
    std::vector<std::uint32_t> vsum(size_t(count), 0);
    auto hrow = [&](int y, std::uint16_t* out) {
        PadRow(src.ScanLine(ClampRow(y, H)), w, bpp, h, pad.data());
        HorizontalSums(pad.data(), count, bpp, n, out);
    };
    // Slot k gets row begin - h + k, clamped, so slot 0 holds the window's top row, the first to
    // leave.
    for (int k = 0; k < n; ++k) {
        std::uint16_t* r = ring.data() + size_t(k) * count;
        hrow(begin - h + k, r);
        for (int i = 0; i < count; ++i)
            vsum[size_t(i)] += r[i];
    }
    const float inv = 1.0f / float(n * n);
    int oldest = 0;  // ring slot of row y - h
    for (int y = begin; y < end; ++y) {
        Byte* __restrict out = dst.ScanLine(y);
        const std::uint32_t* __restrict v = vsum.data();
        for (int i = 0; i < count; ++i)
            out[i] = Byte(int(float(v[i]) * inv + 0.5f));
        // The range's last row stops here, so no row below end - 1 + h is summed.
        if (y + 1 >= end)
            break;
        // The oldest slot holds row y - h, which leaves the window. It is subtracted, refilled
        // with row y + h + 1 and added back, and oldest moves on cyclically.
        std::uint16_t* r = ring.data() + size_t(oldest) * count;
        std::uint32_t* __restrict vs = vsum.data();
        for (int i = 0; i < count; ++i)
            vs[i] -= r[i];
        hrow(y + h + 1, r);
        for (int i = 0; i < count; ++i)
            vs[i] += r[i];
        oldest = (oldest + 1) % n;
    }
}

// ---- Gaussian ------------------------------------------------------------------------------

// Integer weights summing to 256.
std::vector<int> GaussWeights(int n)
{
    // Sigma grows with the size: 0.8 for n 3 and 1.1 for n 5. For n 3 the samples 0.458, 1 and
    // 0.458 give weights 61, 134 and 61, which already sum to 256.
    const double sigma = 0.3 * ((n - 1) * 0.5 - 1) + 0.8;
    const int h = n / 2;
    std::vector<double> g(static_cast<size_t>(n));
    double sum = 0;
    for (int k = -h; k <= h; ++k) {
        g[size_t(k + h)] = std::exp(-(k * k) / (2 * sigma * sigma));
        sum += g[size_t(k + h)];
    }
    std::vector<int> w(static_cast<size_t>(n));
    int total = 0;
    for (int k = 0; k < n; ++k) {
        w[size_t(k)] = int(std::lround(256.0 * g[size_t(k)] / sum));
        total += w[size_t(k)];
    }
    // Whatever the rounding lost or gained goes to the middle weight, so the weights total 256 and
    // a flat area keeps its value.
    w[size_t(h)] += 256 - total;
    return w;
}

// Fixed point as in the usual 8-bit implementations: the row pass is rounded back to bytes, so the
// column pass runs on 16-bit lanes (weights sum to 256, so 256 * 255 fits).
void GaussRows(const TmcmImage& src, TmcmImage& dst, const std::vector<int>& w, int begin, int end)
{
    // A row pass weighs each padded source row into a byte row of the ring, and a column pass
    // weighs the n ring rows around y. Both round by (a + 128) >> 8, so 300 gives 428 >> 8 = 1.
    const int n = int(w.size()), h = n / 2;
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    const int count = width * bpp;
    std::vector<Byte> pad(size_t(width + 2 * h) * bpp);
    std::vector<Byte> ring(size_t(n) * count);
    std::vector<std::uint16_t> acc(static_cast<size_t>(count));
    auto hrow = [&](int y, Byte* __restrict out) {
        PadRow(src.ScanLine(ClampRow(y, H)), width, bpp, h, pad.data());
        const Byte* __restrict p = pad.data();
        std::uint16_t* __restrict a = acc.data();
        const std::uint16_t w0 = std::uint16_t(w[0]);
        for (int i = 0; i < count; ++i)
            a[i] = std::uint16_t(w0 * p[i]);
        for (int k = 1; k < n; ++k) {
            const std::uint16_t wk = std::uint16_t(w[size_t(k)]);
            const Byte* __restrict q = p + k * bpp;
            for (int i = 0; i < count; ++i)
                a[i] = std::uint16_t(a[i] + wk * q[i]);
        }
        for (int i = 0; i < count; ++i)
            out[i] = Byte((a[i] + 128) >> 8);
    };
    // Slot of row r is r mod n.
    auto slot = [&](int y) { return ((y % n) + n) % n; };
    // Rows begin - h to begin + h fill all n slots. A negative row such as -2 with n 5 lands in
    // slot 3 through the double modulo.
    for (int k = 0; k < n; ++k)
        hrow(begin - h + k, ring.data() + size_t(slot(begin - h + k)) * count);
    for (int y = begin; y < end; ++y) {
        // Row begin + h came in with the first fill. Every later output row brings in row y + h,
        // which takes the slot of row y - h - 1, no longer in the window.
        if (y > begin)
            hrow(y + h, ring.data() + size_t(slot(y + h)) * count);
        std::uint16_t* __restrict a = acc.data();
        const Byte* __restrict r0 = ring.data() + size_t(slot(y - h)) * count;
        const std::uint16_t w0 = std::uint16_t(w[0]);
        for (int i = 0; i < count; ++i)
            a[i] = std::uint16_t(w0 * r0[i]);
        for (int k = 1; k < n; ++k) {
            const std::uint16_t wk = std::uint16_t(w[size_t(k)]);
            const Byte* __restrict r = ring.data() + size_t(slot(y - h + k)) * count;
            for (int i = 0; i < count; ++i)
                a[i] = std::uint16_t(a[i] + wk * r[i]);
        }
        Byte* __restrict out = dst.ScanLine(y);
        for (int i = 0; i < count; ++i)
            out[i] = Byte((a[i] + 128) >> 8);
    }
}

// ---- Row pieces ----------------------------------------------------------------------------

// The row loops below are compiled for AVX2 as well and the processor's best is chosen at run time.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define SFILT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SFILT_CLONES
#endif
// Helpers of the cloned loops: inlined into each clone, so they run with its instructions (and
// registers never pass between differently compiled code).
#define SFILT_INLINE inline __attribute__((always_inline))

// Runs line(rows, out, count) over one result row: rows[r] + i + k * bpp (k = 0 .. 2 h) is window
// column k of window row r for result byte out[i]. The inner part reads the picture's rows in place;
// the h pixels at either end (a narrow row as a whole) read short copies with the edge repeated.
// scratch holds R * (width + 3 h) * bpp bytes.
template <int R, class Out, class Line>
void RowPieces(const Byte* const (&lines)[R], int width, int bpp, int h, Out* out, Byte* scratch, const Line& line)
{
    // For each of the R rows, a piece copies source pixels first .. first + pixels - 1 into
    // scratch, each index clamped to the row, then runs line over outPixels outputs from outX.
    const auto piece = [&](int first, int pixels, int outX, int outPixels) {
        const Byte* rows[R];
        for (int r = 0; r < R; ++r) {
            Byte* p = scratch + size_t(r) * size_t(pixels) * size_t(bpp);
            for (int j = 0; j < pixels; ++j)
                std::memcpy(p + j * bpp, lines[r] + std::clamp(first + j, 0, width - 1) * bpp, size_t(bpp));
            rows[r] = p;
        }
        line(rows, out + outX * bpp, outPixels * bpp);
    };
    // With width 10 and h 2, outputs 2 to 7 read pixels 0 to 9 in place. The left piece copies
    // pixels -2 to 3 for outputs 0 and 1, and the right piece copies pixels 6 to 11 for outputs 8
    // and 9. A row no wider than 2 h is copied whole, with h pixels on each side.
    if (width > 2 * h) {
        line(lines, out + h * bpp, (width - 2 * h) * bpp);
        if (h > 0) {
            piece(-h, 3 * h, 0, h);
            piece(width - 2 * h, 3 * h, width - h, h);
        }
    } else {
        piece(-h, width + 2 * h, 0, width);
    }
}

size_t PieceBytes(int rows, int width, int bpp, int h)
{
    // A narrow row needs width + 2 h pixels per row and an edge piece needs 3 h, both at most
    // width + 3 h. For example, 3 rows, width 100, bpp 3 and h 1 take 927 bytes.
    return size_t(rows) * size_t(width + 3 * h) * size_t(bpp);
}

// ---- Mean, small sizes ---------------------------------------------------------------------

template <int N>
SFILT_INLINE void BoxSumLine(const Byte* p, int bpp, std::uint16_t* __restrict out, int count)
{
    // out[i] adds byte i of N pixels in a row, q0 .. q4 each one pixel further on. RowPieces
    // passes p at the window's first column, so the sum is centred on the output pixel.
    static_assert(N == 3 || N == 5);
    const Byte* __restrict q0 = p;
    const Byte* __restrict q1 = p + bpp;
    const Byte* __restrict q2 = p + 2 * bpp;
    if constexpr (N == 3) {
#pragma GCC ivdep
        for (int i = 0; i < count; ++i)
            out[i] = std::uint16_t(q0[i] + q1[i] + q2[i]);
    } else {
        const Byte* __restrict q3 = p + 3 * bpp;
        const Byte* __restrict q4 = p + 4 * bpp;
#pragma GCC ivdep
        for (int i = 0; i < count; ++i)
            out[i] = std::uint16_t(q0[i] + q1[i] + q2[i] + q3[i] + q4[i]);
    }
}

SFILT_CLONES void BoxSumLine3(const Byte* p, int bpp, std::uint16_t* out, int count)
{
    // Plain entry points for target_clones: each clone inlines BoxSumLine, so the AVX2 clone
    // vectorises the whole loop.
    BoxSumLine<3>(p, bpp, out, count);
}
SFILT_CLONES void BoxSumLine5(const Byte* p, int bpp, std::uint16_t* out, int count)
{
    BoxSumLine<5>(p, bpp, out, count);
}

// Writes the row the column sums v give (rounded as MeanRows does; AVX2 without FMA keeps the
// single-precision steps) and moves the sums one row down.
SFILT_CLONES void MeanStepLine(std::uint16_t* __restrict v, const std::uint16_t* __restrict leaving,
                               const std::uint16_t* __restrict entering, Byte* __restrict out, int count, float inv)
{
    // The sum is read before it changes, so out is the average of rows y - h .. y + h and v
    // becomes the sums of rows y - h + 1 .. y + h + 1. The difference is formed in int and fits 16
    // bits again.
    for (int i = 0; i < count; ++i) {
        const std::uint16_t s = v[i];
        out[i] = Byte(int(float(s) * inv + 0.5f));
        v[i] = std::uint16_t(s - leaving[i] + entering[i]);
    }
}

// Sizes 3 and 5: each source row summed along once into a ring of n + 1 rows, the column sums
// (16 bits: 25 * 255 fits) moved down and written in one pass.
void MeanRowsFast(const TmcmImage& src, TmcmImage& dst, int n, int begin, int end)
{
    // Only sizes 3 and 5 come here, and 5 * 5 * 255 = 6375 keeps the column sums in 16 bits.
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel(), h = n / 2;
    // There are n + 1 slots because row y + h + 1 is summed along before row y - h leaves the
    // totals. Rows y - h .. y + h + 1 therefore all need distinct slots.
    const int count = width * bpp, ringRows = n + 1;
    const auto sum = n == 3 ? BoxSumLine3 : BoxSumLine5;
    std::vector<std::uint16_t> ring(size_t(ringRows) * size_t(count)), vsum(size_t(count), 0);
    std::vector<Byte> scratch(PieceBytes(1, width, bpp, h));
    const auto slot = [&](int y) {
        return ring.data() + size_t(((y % ringRows) + ringRows) % ringRows) * size_t(count);
    };
    const auto along = [&](int y) {
        const Byte* const lines[1] = {src.ScanLine(ClampRow(y, H))};
        RowPieces<1>(lines, width, bpp, h, slot(y), scratch.data(),
                     [&](const Byte* const* rows, std::uint16_t* out, int c) { sum(rows[0], bpp, out, c); });
    };
    // Rows begin - h .. begin + h are summed along and added, giving the totals for begin's
    // window.
    for (int y = begin - h; y <= begin + h; ++y) {
        along(y);
        const std::uint16_t* r = slot(y);
        for (int i = 0; i < count; ++i)
            vsum[size_t(i)] = std::uint16_t(vsum[size_t(i)] + r[i]);
    }
    const float inv = 1.0f / float(n * n);
    for (int y = begin; y < end; ++y) {
        // Row y + h + 1 overwrites the slot of row y - h - 1, which left the totals on the step
        // before.
        along(y + h + 1);
        MeanStepLine(vsum.data(), slot(y - h), slot(y + h + 1), dst.ScanLine(y), count, inv);
    }
}

// ---- Gaussian, fast sizes ------------------------------------------------------------------

// out[i] = (sum of w[k] q[k][i] + 128) >> 8 with symmetric weights summing to 256: every sum fits
// 16 bits, so the vectoriser keeps 16-bit lanes. Gives the bytes of GaussRows' passes.
template <int N>
SFILT_INLINE void WeighLine(const Byte* const* q, Byte* __restrict out, int count, const int* w)
{
    // Mirror taps are added before weighing, as in w0 (q0 + q6), which needs the symmetry
    // GaussFast checks. A pair sum is at most 510 and the whole sum with 128 at most 65408, so the
    // 16-bit lanes never wrap.
    static_assert(N == 3 || N == 5 || N == 7);
    const Byte* __restrict q0 = q[0];
    const Byte* __restrict q1 = q[1];
    const Byte* __restrict q2 = q[2];
    const std::uint16_t w0 = std::uint16_t(w[0]), w1 = std::uint16_t(w[1]);
    if constexpr (N == 3) {
#pragma GCC ivdep
        for (int i = 0; i < count; ++i) {
            const std::uint16_t a = std::uint16_t(w0 * std::uint16_t(q0[i] + q2[i]) + w1 * q1[i] + 128);
            out[i] = Byte(a >> 8);
        }
    } else if constexpr (N == 5) {
        const Byte* __restrict q3 = q[3];
        const Byte* __restrict q4 = q[4];
        const std::uint16_t w2 = std::uint16_t(w[2]);
#pragma GCC ivdep
        for (int i = 0; i < count; ++i) {
            const std::uint16_t a = std::uint16_t(w0 * std::uint16_t(q0[i] + q4[i]) +
                                                  w1 * std::uint16_t(q1[i] + q3[i]) + w2 * q2[i] + 128);
            out[i] = Byte(a >> 8);
        }
    } else {
        const Byte* __restrict q3 = q[3];
        const Byte* __restrict q4 = q[4];
        const Byte* __restrict q5 = q[5];
        const Byte* __restrict q6 = q[6];
        const std::uint16_t w2 = std::uint16_t(w[2]), w3 = std::uint16_t(w[3]);
#pragma GCC ivdep
        for (int i = 0; i < count; ++i) {
            const std::uint16_t a =
                std::uint16_t(w0 * std::uint16_t(q0[i] + q6[i]) + w1 * std::uint16_t(q1[i] + q5[i]) +
                              w2 * std::uint16_t(q2[i] + q4[i]) + w3 * q3[i] + 128);
            out[i] = Byte(a >> 8);
        }
    }
}

SFILT_CLONES void WeighLine3(const Byte* const* q, Byte* out, int count, const int* w)
{
    WeighLine<3>(q, out, count, w);
}
SFILT_CLONES void WeighLine5(const Byte* const* q, Byte* out, int count, const int* w)
{
    WeighLine<5>(q, out, count, w);
}
SFILT_CLONES void WeighLine7(const Byte* const* q, Byte* out, int count, const int* w)
{
    WeighLine<7>(q, out, count, w);
}

bool GaussFast(const std::vector<int>& w)
{
    // Only 3, 5 or 7 taps with mirrored non-negative weights qualify, because the fast lines fold
    // w[k] and w[n - 1 - k] into one product and weigh in unsigned lanes. All other weights take
    // GaussRows.
    const int n = int(w.size());
    if (n != 3 && n != 5 && n != 7)
        return false;
    for (int k = 0; k < n; ++k)
        if (w[size_t(k)] != w[size_t(n - 1 - k)] || w[size_t(k)] < 0)
            return false;
    return true;
}

// Sizes 3, 5 and 7: each source row is weighed along once into a ring of n rows, and every result
// row weighs the ring's rows down in one pass, both in registers.
void GaussRowsFast(const TmcmImage& src, TmcmImage& dst, const std::vector<int>& w, int begin, int end)
{
    // The row pass writes into a ring of n slots, with row r in slot r mod n. Each output row
    // weighs slots y - h .. y + h with the same rounding as GaussRows.
    const int n = int(w.size()), h = n / 2;
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    const int count = width * bpp;
    const auto weigh = n == 3 ? WeighLine3 : (n == 5 ? WeighLine5 : WeighLine7);
    std::vector<Byte> ring(size_t(n) * size_t(count)), scratch(PieceBytes(1, width, bpp, h));
    const auto slot = [&](int y) { return ring.data() + size_t(((y % n) + n) % n) * size_t(count); };
    const auto along = [&](int y) {
        const Byte* const lines[1] = {src.ScanLine(ClampRow(y, H))};
        RowPieces<1>(lines, width, bpp, h, slot(y), scratch.data(), [&](const Byte* const* rows, Byte* out, int c) {
            const Byte* q[7];
            for (int k = 0; k < n; ++k)
                q[k] = rows[0] + k * bpp;
            weigh(q, out, c, w.data());
        });
    };
    // Rows begin - h .. begin + h - 1 come first. The loop adds row y + h just before row y needs
    // it, reusing the slot of row y - h - 1.
    for (int y = begin - h; y < begin + h; ++y)
        along(y);
    for (int y = begin; y < end; ++y) {
        along(y + h);
        const Byte* q[7];
        for (int k = 0; k < n; ++k)
            q[k] = slot(y - h + k);
        weigh(q, dst.ScanLine(y), count, w.data());
    }
}

// ---- Minimum and maximum -------------------------------------------------------------------

int ExtremeFilter(const TmcmImage& src, TmcmImage& dst, bool maximum, int n, const TProgressCallback& progress)
{
    // An n by n window over the whole picture, with the region 0 .. width by 0 .. height.
    // FlatExtremeRows gives the status.
    return FlatExtremeRows(src, dst, maximum, n, n, 0, src.Width(), 0, src.Height(), progress);
}

// ---- Median --------------------------------------------------------------------------------

// Batcher's odd-even merge sort for n inputs (comparators with an index beyond n dropped), kept to
// the comparators the middle output depends on. Built at compile time, so the network below unrolls.
struct MedianNet {
    // Comparators in execution order, of which count are used; each pair (a, b) leaves the smaller
    // value at a.
    std::array<std::array<int, 2>, 400> pairs{};
    int count = 0;
};

constexpr MedianNet MakeMedianNet(int n)
{
    // size is the next power of two, so 25 gives 32 and 49 gives 64. The loops generate Batcher's
    // network for size inputs.
    int size = 1;
    while (size < n)
        size *= 2;
    std::array<std::array<int, 2>, 700> all{};
    int total = 0;
    for (int p = 1; p < size; p *= 2)
        for (int k = p; k >= 1; k /= 2)
            for (int j = k % p; j + k < size; j += 2 * k)
                for (int i = 0; i < std::min(k, size - j - k); ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < n)
                        all[size_t(total++)] = {i + j, i + j + k};
    std::array<bool, 64> needed{};
    needed[size_t(n / 2)] = true;
    MedianNet kept;
    // Walking backwards, a comparator is kept when either of its positions is read by a kept later
    // comparator or is the middle output, and then both positions become needed. The reversal
    // below restores execution order.
    for (int t = total - 1; t >= 0; --t) {
        const auto [a, b] = all[size_t(t)];
        if (needed[size_t(a)] || needed[size_t(b)]) {
            needed[size_t(a)] = needed[size_t(b)] = true;
            kept.pairs[size_t(kept.count++)] = {a, b};
        }
    }
    for (int t = 0; t < kept.count / 2; ++t)
        std::swap(kept.pairs[size_t(t)], kept.pairs[size_t(kept.count - 1 - t)]);
    return kept;
}

template <int N>
inline constexpr MedianNet kMedianNet = MakeMedianNet(N * N);

// Sorts five values (nine comparators).
constexpr std::array<std::array<int, 2>, 9> kSortFive = {
    {{0, 1}, {3, 4}, {2, 4}, {2, 3}, {0, 3}, {0, 2}, {1, 4}, {1, 3}, {1, 2}}};

// The 5 x 5 network for windows whose columns (v[r * 5 + c], r = 0 .. 4) are sorted already: by the
// 0-1 principle a comparator that swaps none of the 6^5 sorted-column inputs of zeros and ones swaps
// no input at all, so it is dropped; then what the middle output does not depend on.
constexpr MedianNet MakeSortedColumnsNet()
{
    const MedianNet& net = kMedianNet<5>;
    // Bit k of value[p] is position p's value in input k (the inputs side by side in words, so the
    // evaluation stays within the compiler's step limit).
    constexpr int inputs = 6 * 6 * 6 * 6 * 6, words = (inputs + 63) / 64;
    std::array<std::array<std::uint64_t, words>, 25> value{};
    // Each base-6 digit of code is the count of ones at the bottom of column c, so digit 2 sets
    // rows 3 and 4. Code 7 has digits 1 and 1, so columns 0 and 1 each hold a single one at row 4.
    for (int code = 0; code < inputs; ++code)
        for (int c = 0, rest = code; c < 5; ++c, rest /= 6)
            for (int r = 5 - rest % 6; r < 5; ++r)
                value[size_t(r * 5 + c)][size_t(code / 64)] |= std::uint64_t(1) << (code % 64);
    std::array<bool, 400> swaps{};
    for (int t = 0; t < net.count; ++t) {
        auto& a = value[size_t(net.pairs[size_t(t)][0])];
        auto& b = value[size_t(net.pairs[size_t(t)][1])];
        for (int w = 0; w < words; ++w) {
            // Comparator (a, b) changes an input exactly where a holds 1 and b holds 0. After
            // that, a takes the minimum (a AND b) and b the maximum (a OR b), across all inputs at
            // once.
            swaps[size_t(t)] = swaps[size_t(t)] || (a[size_t(w)] & ~b[size_t(w)]) != 0;
            const std::uint64_t low = a[size_t(w)] & b[size_t(w)];
            b[size_t(w)] |= a[size_t(w)];
            a[size_t(w)] = low;
        }
    }
    std::array<bool, 64> needed{};
    // After the network, position 12 holds the median of the 25 values.
    needed[12] = true;
    MedianNet kept;
    for (int t = net.count - 1; t >= 0; --t) {
        const int a = net.pairs[size_t(t)][0], b = net.pairs[size_t(t)][1];
        // A comparator is dropped when it never swaps or when nothing needed reads its outputs.
        // The rest are reversed into execution order below.
        if (swaps[size_t(t)] && (needed[size_t(a)] || needed[size_t(b)])) {
            needed[size_t(a)] = needed[size_t(b)] = true;
            kept.pairs[size_t(kept.count++)] = {a, b};
        }
    }
    for (int t = 0; t < kept.count / 2; ++t)
        std::swap(kept.pairs[size_t(t)], kept.pairs[size_t(kept.count - 1 - t)]);
    return kept;
}

inline constexpr MedianNet kSortedColumnsNet = MakeSortedColumnsNet();

// Thirty-two neighbouring bytes in one register (two in plain SSE2); the scalar type runs the same
// code on the last few bytes of short rows.
// The helpers pass registers by value only inside the inlined code, so the ABI note does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef std::uint8_t MedianLanes __attribute__((vector_size(32)));
// Bytes per register step. InRegisters uses it both as the step width and as the count below which
// bytes go one at a time.
constexpr int kMedianLanes = 32;

template <class T>
SFILT_INLINE T LoadLanes(const Byte* p)
{
    // The scalar form reads one byte, and the vector form copies 32 bytes from any address with
    // memcpy.
    if constexpr (sizeof(T) == 1) {
        return *p;
    } else {
        T v;
        std::memcpy(&v, p, sizeof(T));
        return v;
    }
}

template <class T>
SFILT_INLINE void StoreLanes(Byte* p, const T& v)
{
    std::memcpy(p, &v, sizeof(T));
}

template <class T>
SFILT_INLINE T LanesMin(const T& a, const T& b)
{
    // For vectors the comparison gives a lane mask and ?: picks lane by lane, so one expression
    // serves single bytes and registers alike.
    return a < b ? a : b;
}

template <class T>
SFILT_INLINE T LanesMax(const T& a, const T& b)
{
    return a < b ? b : a;
}

template <class T>
SFILT_INLINE void Exchange(T& a, T& b)
{
    // A comparator: a ends with the smaller value and b with the larger. lo is held so that a is
    // still unchanged when b takes the maximum.
    const T lo = LanesMin(a, b);
    b = LanesMax(a, b);
    a = lo;
}

// The median of 3 x 3: each column sorted, then the median of (largest low, median of the middles,
// smallest high).
template <class T>
SFILT_INLINE T Median9(const Byte* const* rows, int i, int bpp)
{
    // Three comparators sort each column into lo, mid and hi. With columns 1 5 9, 2 6 7 and 3 4 8,
    // the largest low is 3, the smallest high is 7 and the middle of 5, 6, 4 is 5. The median of
    // 3, 5, 7 is 5, the median of all nine.
    T lo[3], mid[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        T a = LoadLanes<T>(rows[0] + i + c * bpp), b = LoadLanes<T>(rows[1] + i + c * bpp),
          d = LoadLanes<T>(rows[2] + i + c * bpp);
        Exchange(a, b);
        Exchange(b, d);
        Exchange(a, b);
        lo[c] = a;
        mid[c] = b;
        hi[c] = d;
    }
    const T maxLow = LanesMax(LanesMax(lo[0], lo[1]), lo[2]);
    const T minHigh = LanesMin(LanesMin(hi[0], hi[1]), hi[2]);
    // max(min(a, b), min(max(a, b), c)) is the median of three: 5, 6, 4 gives max(5, min(6, 4)) =
    // 5.
    const T midMid = LanesMax(LanesMin(mid[0], mid[1]), LanesMin(LanesMax(mid[0], mid[1]), mid[2]));
    return LanesMax(LanesMin(maxLow, midMid), LanesMin(LanesMax(maxLow, midMid), minHigh));
}

// The fold expands to one Exchange per comparator with constant positions, so the network becomes
// straight-line code on registers.
template <int N, class T, size_t... I>
SFILT_INLINE void RunMedianNet(T* v, std::index_sequence<I...>)
{
    (Exchange(v[kMedianNet<N>.pairs[I][0]], v[kMedianNet<N>.pairs[I][1]]), ...);
}

template <class T, size_t... I>
SFILT_INLINE void RunSortedColumnsNet(T* v, std::index_sequence<I...>)
{
    (Exchange(v[kSortedColumnsNet.pairs[I][0]], v[kSortedColumnsNet.pairs[I][1]]), ...);
}

template <class T>
SFILT_INLINE void SortFive(T* v)
{
    for (const auto& [a, b] : kSortFive)
        Exchange(v[a], v[b]);
}

// 5 x 5 in two steps: every column of five is sorted once into cols (five rows of sorted values;
// each serves the five windows it belongs to), then the network above picks each window's median.
template <class T>
SFILT_INLINE void SortColumnsAt(const Byte* const* rows, Byte* const* cols, int i)
{
    // Byte i of the five window rows is sorted and stored at i in cols[0..4]. Each column of five
    // is thus sorted once and read by all five windows that include it.
    T v[5];
    for (int r = 0; r < 5; ++r)
        v[r] = LoadLanes<T>(rows[r] + i);
    SortFive(v);
    for (int r = 0; r < 5; ++r)
        StoreLanes(cols[r] + i, v[r]);
}

template <class T>
SFILT_INLINE void MedianOfSortedColumnsAt(Byte* const* cols, int i, int bpp, Byte* out)
{
    T v[25];
    // v[r * 5 + c] is row r of sorted column c for output byte i, the layout kSortedColumnsNet was
    // reduced for, and v[12] ends as the median.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            v[r * 5 + c] = LoadLanes<T>(cols[r] + i + c * bpp);
    RunSortedColumnsNet(v, std::make_index_sequence<size_t(kSortedColumnsNet.count)>());
    StoreLanes(out + i, v[12]);
}

// step(tag, i) for whole registers of bytes from i (std::type_identity of the lane type), the last one
// ending at count (overlapping the one before); fewer bytes one by one. The steps are lambdas marked
// SFILT_STEP, so they are inlined into the clone that calls them.
#define SFILT_STEP __attribute__((always_inline))
template <class Step>
SFILT_INLINE void InRegisters(int count, const Step& step)
{
    // Shorter counts go byte by byte through the scalar type. Otherwise steps start at 0, 32, 64,
    // ... and the last starts at count - 32. Count 70 steps at 0, 32 and 38, and bytes 38 to 63
    // are written twice with the same values, since no step writes what it reads.
    if (count < kMedianLanes) {
        for (int i = 0; i < count; ++i)
            step(std::type_identity<std::uint8_t>{}, i);
        return;
    }
    for (int i = 0;; i += kMedianLanes) {
        const int at = std::min(i, count - kMedianLanes);
        step(std::type_identity<MedianLanes>{}, at);
        if (at == count - kMedianLanes)
            return;
    }
}

// cols: five rows of count + 4 bpp bytes.
SFILT_CLONES void MedianLine5Sorted(const Byte* const* rows, int bpp, Byte* out, int count, Byte* const* cols)
{
    // Output byte i needs columns i .. i + 4 bpp, so the sort pass covers count + 4 bpp bytes
    // before the median pass reads them.
    InRegisters(count + 4 * bpp, [&](auto lanes, int i) SFILT_STEP {
        SortColumnsAt<typename decltype(lanes)::type>(rows, cols, i);
    });
    InRegisters(count, [&](auto lanes, int i) SFILT_STEP {
        MedianOfSortedColumnsAt<typename decltype(lanes)::type>(cols, i, bpp, out);
    });
}

template <int N, class T>
SFILT_INLINE T MedianOfWindow(const Byte* const* rows, int i, int bpp)
{
    if constexpr (N == 3) {
        return Median9<T>(rows, i, bpp);
    } else {
        // Other sizes load the whole window and run the reduced network, and the median ends at
        // position N * N / 2.
        T v[N * N];
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                v[r * N + c] = LoadLanes<T>(rows[r] + i + c * bpp);
        RunMedianNet<N>(v, std::make_index_sequence<size_t(kMedianNet<N>.count)>());
        return v[N * N / 2];
    }
}

template <int N>
SFILT_INLINE void MedianLine(const Byte* const* rows, int bpp, Byte* out, int count)
{
    InRegisters(count, [&](auto lanes, int i) SFILT_STEP {
        StoreLanes(out + i, MedianOfWindow<N, typename decltype(lanes)::type>(rows, i, bpp));
    });
}

SFILT_CLONES void MedianLine3(const Byte* const* rows, int bpp, Byte* out, int count)
{
    MedianLine<3>(rows, bpp, out, count);
}
SFILT_CLONES void MedianLine7(const Byte* const* rows, int bpp, Byte* out, int count)
{
    MedianLine<7>(rows, bpp, out, count);
}

void Median5Rows(const TmcmImage& src, TmcmImage& dst, int begin, int end)
{
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    std::vector<Byte> scratch(PieceBytes(5, width, bpp, 2));
    // colBytes covers width + 4 pixels, the widest sort pass: a narrow row arrives as one piece of
    // width * bpp bytes and needs 4 bpp more.
    const size_t colBytes = size_t(width + 4) * size_t(bpp);
    std::vector<Byte> sorted(5 * colBytes);
    Byte* const cols[5] = {sorted.data(), sorted.data() + colBytes, sorted.data() + 2 * colBytes,
                           sorted.data() + 3 * colBytes, sorted.data() + 4 * colBytes};
    for (int y = begin; y < end; ++y) {
        const Byte* lines[5];
        for (int r = 0; r < 5; ++r)
            lines[r] = src.ScanLine(ClampRow(y - 2 + r, H));
        RowPieces<5>(lines, width, bpp, 2, dst.ScanLine(y), scratch.data(),
                     [&](const Byte* const* rows, Byte* out, int count) {
                         MedianLine5Sorted(rows, bpp, out, count, cols);
                     });
    }
}

// 3 x 3 and 7 x 7: straight from the picture's rows, a whole register of bytes at a time.
template <int N>
void MedianNetworkRows(const TmcmImage& src, TmcmImage& dst, int begin, int end)
{
    static_assert(N == 3 || N == 7);
    constexpr int h = N / 2;
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    const auto line = N == 3 ? MedianLine3 : MedianLine7;
    std::vector<Byte> scratch(PieceBytes(N, width, bpp, h));
    for (int y = begin; y < end; ++y) {
        const Byte* lines[N];
        for (int r = 0; r < N; ++r)
            lines[r] = src.ScanLine(ClampRow(y - h + r, H));
        RowPieces<N>(lines, width, bpp, h, dst.ScanLine(y), scratch.data(),
                     [&](const Byte* const* rows, Byte* out, int count) { line(rows, bpp, out, count); });
    }
}

// Larger windows: a running histogram per channel along the row.
void MedianRows(const TmcmImage& src, TmcmImage& dst, int n, int begin, int end)
{
    const int h = n / 2;
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    const int half = n * n / 2;  // the median is the value where the count below passes half
    // One padded copy per window row, refilled for every output row.
    std::vector<std::vector<Byte>> pads(size_t(n), std::vector<Byte>(size_t(width + 2 * h) * bpp));
    for (int y = begin; y < end; ++y) {
        for (int k = 0; k < n; ++k)
            PadRow(src.ScanLine(ClampRow(y - h + k, H)), width, bpp, h, pads[size_t(k)].data());
        Byte* out = dst.ScanLine(y);
        for (int c = 0; c < bpp; ++c) {
            // Channel by channel, the first window's histogram gives m, the median, and below, the
            // count of values under m. With n 3 and the values 1 to 9, m stops at 5 with below 4.
            int hist[256] = {};
            for (int k = 0; k < n; ++k)
                for (int j = 0; j < n; ++j)
                    ++hist[pads[size_t(k)][size_t(j * bpp + c)]];
            int m = 0, below = 0;
            while (below + hist[m] <= half)
                below += hist[m++];
            out[c] = Byte(m);
            for (int x = 1; x < width; ++x) {
                // Moving right one pixel drops padded column x - 1 and adds column x - 1 + n.
                // below changes only for values under m, so it stays the count under the current
                // m.
                for (int k = 0; k < n; ++k) {
                    const Byte* p = pads[size_t(k)].data();
                    const int gone = p[(x - 1) * bpp + c];
                    const int come = p[(x - 1 + n) * bpp + c];
                    --hist[gone];
                    if (gone < m)
                        --below;
                    ++hist[come];
                    if (come < m)
                        ++below;
                }
                // m moves down while too many values lie under it, then up while the values at or
                // under m still number at most half. It lands where below <= half < below +
                // hist[m], the median a full count would give.
                while (below > half)
                    below -= hist[--m];
                while (below + hist[m] <= half)
                    below += hist[m++];
                out[x * bpp + c] = Byte(m);
            }
        }
    }
}

// ---- Kernels -------------------------------------------------------------------------------

// Accumulates in 16 bits when the kernel cannot overflow them, else in 32.
template <class Acc>
void KernelRowsOf(const TmcmImage& src, TmcmImage& dst, const std::vector<int>& kernel, int n, int divisor, int bias,
                  bool absolute, int begin, int end)
{
    const int h = n / 2;
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    const int count = width * bpp;
    const size_t padded = size_t(width + 2 * h) * bpp;
    // The ring holds n padded source rows in slot r mod n. n - 1 rows are read before the loop,
    // and each output row adds row y + h.
    std::vector<Byte> ring(size_t(n) * padded);
    std::vector<Acc> acc(static_cast<size_t>(count));
    const float inv = 1.0f / float(divisor);
    const float shift = float(bias) + 0.5f;
    // A divisor 2^b with b in 0 .. 14 sets shiftBits to b, so 8 gives 3 and 1 gives 0. Any other
    // divisor, such as 6, leaves -1 and the float path.
    int shiftBits = -1;
    for (int b = 0; b < 15; ++b)
        if (divisor == (1 << b))
            shiftBits = b;
    auto slot = [&](int y) { return ((y % n) + n) % n; };
    for (int k = 0; k < n - 1; ++k)
        PadRow(src.ScanLine(ClampRow(begin - h + k, H)), width, bpp, h, ring.data() + slot(begin - h + k) * padded);
    for (int y = begin; y < end; ++y) {
        PadRow(src.ScanLine(ClampRow(y + h, H)), width, bpp, h, ring.data() + slot(y + h) * padded);
        Acc* __restrict a = acc.data();
        std::fill(acc.begin(), acc.end(), Acc(0));
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                const Acc wk = Acc(kernel[size_t(r * n + c)]);
                // Zero weights are skipped, so sparse kernels such as the sharpening ones cost
                // only their non-zero taps.
                if (wk == 0)
                    continue;
                // Tap (r, c) for output byte i reads padded byte i + c * bpp of row y - h + r,
                // which is source pixel x - h + c.
                const Byte* __restrict p = ring.data() + slot(y - h + r) * padded + c * bpp;
                for (int i = 0; i < count; ++i)
                    a[i] = Acc(a[i] + wk * p[i]);
            }
        Byte* __restrict out = dst.ScanLine(y);
        // Other divisors round through float: a 10 with divisor 3 and bias 0 gives 3.33 + 0.5,
        // truncated to 3, while a -10 gives -2.83 and is clamped to 0.
        if (shiftBits >= 0) {
            // A divisor 2^s: round(a / d) is (a + d / 2) >> s, all in the accumulator's lanes.
            const Acc half = Acc((1 << shiftBits) >> 1);
            for (int i = 0; i < count; ++i) {
                // The absolute value comes before the division and the bias after. a -13 with
                // divisor 4 becomes 13, then (13 + 2) >> 2 = 3. Without the absolute value, (-11)
                // >> 2 floors to -3 and is clamped to 0.
                Acc v = a[i];
                if (absolute)
                    v = v < 0 ? Acc(-v) : v;
                const int g = ((v + half) >> shiftBits) + bias;
                out[i] = Byte(g < 0 ? 0 : (g > 255 ? 255 : g));
            }
        } else if (absolute)
            for (int i = 0; i < count; ++i)
                out[i] = Byte(std::min(std::max(std::fabs(float(a[i]) * inv) + shift, 0.0f), 255.0f));
        else
            for (int i = 0; i < count; ++i)
                out[i] = Byte(std::min(std::max(float(a[i]) * inv + shift, 0.0f), 255.0f));
    }
}

// 3 x 3 with 16-bit sums: the nine products and the rounding in one pass, in registers.
template <bool Shift, bool Absolute>
SFILT_INLINE void KernelLine3(const Byte* const* rows, int bpp, const std::int16_t* w, Byte* __restrict out, int count,
                        int shiftBits, int bias, float inv, float shift)
{
    // a, b and c are the three window rows and 0, 1, 2 its columns, matching w[0..8] in row order.
    // The rows come from RowPieces with h 1.
    const Byte* __restrict a0 = rows[0];
    const Byte* __restrict a1 = rows[0] + bpp;
    const Byte* __restrict a2 = rows[0] + 2 * bpp;
    const Byte* __restrict b0 = rows[1];
    const Byte* __restrict b1 = rows[1] + bpp;
    const Byte* __restrict b2 = rows[1] + 2 * bpp;
    const Byte* __restrict c0 = rows[2];
    const Byte* __restrict c1 = rows[2] + bpp;
    const Byte* __restrict c2 = rows[2] + 2 * bpp;
    const std::int16_t half = std::int16_t((1 << shiftBits) >> 1);
#pragma GCC ivdep
    for (int i = 0; i < count; ++i) {
        // KernelRows sends a kernel here only when its reach plus divisor is at most 32767. The
        // int sum and v + half therefore fit int16, and the bytes match KernelRowsOf<int16_t>.
        std::int16_t v = std::int16_t(w[0] * a0[i] + w[1] * a1[i] + w[2] * a2[i] + w[3] * b0[i] + w[4] * b1[i] +
                                      w[5] * b2[i] + w[6] * c0[i] + w[7] * c1[i] + w[8] * c2[i]);
        if constexpr (Shift) {
            if constexpr (Absolute)
                v = v < 0 ? std::int16_t(-v) : v;
            const int g = (std::int16_t(v + half) >> shiftBits) + bias;
            out[i] = Byte(g < 0 ? 0 : (g > 255 ? 255 : g));
        } else if constexpr (Absolute) {
            // A negative bias can take it below 0 as well.
            out[i] = Byte(std::min(std::max(std::fabs(float(v) * inv) + shift, 0.0f), 255.0f));
        } else {
            out[i] = Byte(std::min(std::max(float(v) * inv + shift, 0.0f), 255.0f));
        }
    }
}

// One clone for the four roundings; the choice is made once per row piece.
SFILT_CLONES void KernelLine3Of(const Byte* const* rows, int bpp, const std::int16_t* w, Byte* out, int count,
                                int shiftBits, int bias, float inv, float shift, bool byShift, bool absolute)
{
    // All four instantiations sit in each clone and the branch picks one per call, so the inner
    // loop carries no test.
    if (byShift && absolute)
        KernelLine3<true, true>(rows, bpp, w, out, count, shiftBits, bias, inv, shift);
    else if (byShift)
        KernelLine3<true, false>(rows, bpp, w, out, count, shiftBits, bias, inv, shift);
    else if (absolute)
        KernelLine3<false, true>(rows, bpp, w, out, count, shiftBits, bias, inv, shift);
    else
        KernelLine3<false, false>(rows, bpp, w, out, count, shiftBits, bias, inv, shift);
}

// The 3 x 3 kernels whose sums fit 16 bits (every usual one): the bytes of KernelRowsOf<int16_t>.
void Kernel3Rows(const TmcmImage& src, TmcmImage& dst, const std::vector<int>& kernel, int divisor, int bias,
                 bool absolute, int begin, int end)
{
    const int width = src.Width(), H = src.Height(), bpp = src.BytesPerPixel();
    std::int16_t w[9];
    for (int k = 0; k < 9; ++k)
        w[k] = std::int16_t(kernel[size_t(k)]);
    int shiftBits = -1;
    for (int b = 0; b < 15; ++b)
        if (divisor == (1 << b))
            shiftBits = b;
    const float inv = 1.0f / float(divisor), shift = float(bias) + 0.5f;
    std::vector<Byte> scratch(PieceBytes(3, width, bpp, 1));
    for (int y = begin; y < end; ++y) {
        const Byte* const lines[3] = {src.ScanLine(ClampRow(y - 1, H)), src.ScanLine(y),
                                      src.ScanLine(ClampRow(y + 1, H))};
        RowPieces<3>(lines, width, bpp, 1, dst.ScanLine(y), scratch.data(),
                     [&](const Byte* const* rows, Byte* out, int count) {
                         // std::max keeps the shift count non-negative where KernelLine3 forms
                         // half. The float path then ignores it.
                         KernelLine3Of(rows, bpp, w, out, count, std::max(shiftBits, 0), bias, inv, shift,
                                       shiftBits >= 0, absolute);
                     });
    }
}

void KernelRows(const TmcmImage& src, TmcmImage& dst, const std::vector<int>& kernel, int n, int divisor,
                int bias, bool absolute, int begin, int end)
{
    // reach is the largest magnitude a sum can take, 255 times the sum of absolute weights.
    // Sharpening strength 0 gives 3060, plus divisor 4, well inside 16 bits, while a 15 x 15 box
    // of ones gives 57375 and takes 32-bit sums.
    long long reach = 0;
    for (const int k : kernel)
        reach += std::llabs(k) * 255LL;
    if (reach + divisor <= 32767 && n == 3)
        Kernel3Rows(src, dst, kernel, divisor, bias, absolute, begin, end);
    else if (reach + divisor <= 32767)
        KernelRowsOf<std::int16_t>(src, dst, kernel, n, divisor, bias, absolute, begin, end);
    else
        KernelRowsOf<std::int32_t>(src, dst, kernel, n, divisor, bias, absolute, begin, end);
}

// Plane helpers for the edge detectors (one channel at a time).
struct Plane {
    int W = 0, H = 0;
    std::vector<float> v;
    float& at(int x, int y) { return v[size_t(y) * W + x]; }
    // get clamps both coordinates, so reads past an edge repeat the edge value. at serves the
    // writes, which stay inside.
    float get(int x, int y) const
    {
        x = std::clamp(x, 0, W - 1);
        y = std::clamp(y, 0, H - 1);
        return v[size_t(y) * W + x];
    }
};

Plane ChannelPlane(const TmcmImage& src, int c)
{
    // One channel as floats, so the detectors can hold negative and fractional values.
    Plane p;
    p.W = src.Width();
    p.H = src.Height();
    p.v.resize(size_t(p.W) * p.H);
    const int bpp = src.BytesPerPixel();
    for (int y = 0; y < p.H; ++y) {
        const Byte* row = src.ScanLine(y);
        for (int x = 0; x < p.W; ++x)
            p.at(x, y) = row[x * bpp + c];
    }
    return p;
}

Plane Convolve1D(const Plane& in, const std::vector<float>& w, bool vertical)
{
    // out starts as a copy of in, which gives its size. Every value is then replaced by the
    // weighted sum along the chosen direction.
    Plane out = in;
    const int h = int(w.size()) / 2;
    for (int y = 0; y < in.H; ++y)
        for (int x = 0; x < in.W; ++x) {
            float s = 0;
            for (int k = -h; k <= h; ++k)
                s += w[size_t(k + h)] * (vertical ? in.get(x, y + k) : in.get(x + k, y));
            out.at(x, y) = s;
        }
    return out;
}

// Smoothing with the sigma of size n, the kernel reaching 3 sigma: a cut-off kernel leaves kinks
// whose second differences would look like edges.
Plane GaussPlane(const Plane& in, int n)
{
    const double sigma = 0.3 * ((n - 1) * 0.5 - 1) + 0.8;
    // n 5 gives sigma 1.1 and h = ceil(3.3) = 4, a 9-tap kernel normalised to sum 1. Rows are
    // smoothed first, then columns.
    const int h = int(std::ceil(3 * sigma));
    std::vector<float> w(static_cast<size_t>(2 * h + 1));
    double sum = 0;
    for (int k = -h; k <= h; ++k)
        sum += w[size_t(k + h)] = float(std::exp(-(k * k) / (2 * sigma * sigma)));
    for (float& v : w)
        v = float(v / sum);
    return Convolve1D(Convolve1D(in, w, false), w, true);
}

// 255 where the value changes sign towards the right or lower neighbour with a step above limit.
void ZeroCrossings(const Plane& l, float limit, TmcmImage& dst, int c)
{
    const int bpp = dst.BytesPerPixel();
    for (int y = 0; y < l.H; ++y) {
        Byte* row = dst.ScanLine(y);
        for (int x = 0; x < l.W; ++x) {
            const float v = l.get(x, y);
            // The right and lower neighbours are clamped, so the last column's right comparison is
            // with itself and never marks, and likewise the lower one on the last row. A sign
            // change marks only with a step above limit.
            bool edge = false;
            for (const float u : {l.get(x + 1, y), l.get(x, y + 1)})
                if (((v < 0) != (u < 0)) && std::fabs(v - u) > limit)
                    edge = true;
            row[x * bpp + c] = edge ? 255 : 0;
        }
    }
}

void MarrHildreth(const Plane& p, int n, TmcmImage& dst, int c)
{
    // Smoothing is at least as wide as for size 5. The 4-neighbour Laplacian follows, and a
    // crossing needs a step above 2.
    const Plane g = GaussPlane(p, std::max(n, 5));
    Plane l = g;
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x)
            l.at(x, y) = g.get(x - 1, y) + g.get(x + 1, y) + g.get(x, y - 1) + g.get(x, y + 1) - 4 * g.get(x, y);
    ZeroCrossings(l, 2.0f, dst, c);
}

void Canny(const Plane& p, int n, TmcmImage& dst, int c)
{
    const Plane g = GaussPlane(p, std::max(n, 5));
    Plane mag = g;
    std::vector<Byte> dir(g.v.size());
    for (int y = 0; y < g.H; ++y)
        for (int x = 0; x < g.W; ++x) {
            const float gx = g.get(x + 1, y - 1) + 2 * g.get(x + 1, y) + g.get(x + 1, y + 1) - g.get(x - 1, y - 1) -
                             2 * g.get(x - 1, y) - g.get(x - 1, y + 1);
            const float gy = g.get(x - 1, y + 1) + 2 * g.get(x, y + 1) + g.get(x + 1, y + 1) - g.get(x - 1, y - 1) -
                             2 * g.get(x, y - 1) - g.get(x + 1, y - 1);
            mag.at(x, y) = std::hypot(gx, gy);
            // atan2 over pi/4 gives the angle in octants, -4 .. 4, and adding 4 to negatives folds
            // opposite directions together. Rounding mod 4 gives 0 horizontal, 1 down-right, 2
            // vertical and 3 down-left, matching dx and dy. A gradient (1, 1) gives 1.
            double a = std::atan2(gy, gx) * 4 / M_PI;  // octants
            if (a < 0)
                a += 4;
            dir[size_t(y) * g.W + x] = Byte(int(std::lround(a)) % 4);
        }
    static const int dx[4] = {1, 1, 0, -1};
    static const int dy[4] = {0, 1, 1, 1};
    const float low = 20, high = 50;
    std::vector<Byte> state(g.v.size(), 0);  // 0 none, 1 weak, 2 strong
    std::vector<int> stack;
    for (int y = 0; y < g.H; ++y)
        for (int x = 0; x < g.W; ++x) {
            const size_t i = size_t(y) * g.W + x;
            const float m = mag.v[i];
            const int d = dir[i];
            // A pixel is kept only when its magnitude is at least 20 and not below either
            // neighbour along its gradient, so equal neighbours are both kept.
            if (m < low || m < mag.get(x + dx[d], y + dy[d]) || m < mag.get(x - dx[d], y - dy[d]))
                continue;
            // Magnitudes of 50 or more are strong and seed the stack, while 20 up to 50 are weak.
            state[i] = m >= high ? 2 : 1;
            if (state[i] == 2)
                stack.push_back(int(i));
        }
    // Each strong pixel promotes its 8-connected weak neighbours, which are pushed in turn. A weak
    // pixel therefore survives only when a chain of weak pixels reaches a strong one.
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % g.W, y = i / g.W;
        for (int v = -1; v <= 1; ++v)
            for (int u = -1; u <= 1; ++u) {
                const int xx = x + u, yy = y + v;
                if (xx < 0 || yy < 0 || xx >= g.W || yy >= g.H)
                    continue;
                const size_t j = size_t(yy) * g.W + xx;
                if (state[j] == 1) {
                    state[j] = 2;
                    stack.push_back(int(j));
                }
            }
    }
    const int bpp = dst.BytesPerPixel();
    // Only strong pixels, original or promoted, become 255.
    for (int y = 0; y < g.H; ++y) {
        Byte* row = dst.ScanLine(y);
        for (int x = 0; x < g.W; ++x)
            row[x * bpp + c] = state[size_t(y) * g.W + x] == 2 ? 255 : 0;
    }
}

void ShenCastan(const Plane& p, TmcmImage& dst, int c)
{
    // Infinite symmetric exponential filter run forwards and backwards along rows, then columns.
    const float b = 0.5f;
    // Each row is run forward, f[x] = 0.5 s + 0.5 f[x - 1], and backward the same way, and their
    // mean replaces the row. The columns of that result are then treated alike.
    Plane s = p;
    std::vector<float> f, r;
    for (int y = 0; y < s.H; ++y) {
        f.assign(size_t(s.W), 0);
        r.assign(size_t(s.W), 0);
        f[0] = s.at(0, y);
        for (int x = 1; x < s.W; ++x)
            f[size_t(x)] = (1 - b) * s.at(x, y) + b * f[size_t(x - 1)];
        r[size_t(s.W - 1)] = s.at(s.W - 1, y);
        for (int x = s.W - 2; x >= 0; --x)
            r[size_t(x)] = (1 - b) * s.at(x, y) + b * r[size_t(x + 1)];
        for (int x = 0; x < s.W; ++x)
            s.at(x, y) = (f[size_t(x)] + r[size_t(x)]) * 0.5f;
    }
    for (int x = 0; x < s.W; ++x) {
        f.assign(size_t(s.H), 0);
        r.assign(size_t(s.H), 0);
        f[0] = s.at(x, 0);
        for (int y = 1; y < s.H; ++y)
            f[size_t(y)] = (1 - b) * s.at(x, y) + b * f[size_t(y - 1)];
        r[size_t(s.H - 1)] = s.at(x, s.H - 1);
        for (int y = s.H - 2; y >= 0; --y)
            r[size_t(y)] = (1 - b) * s.at(x, y) + b * r[size_t(y + 1)];
        for (int y = 0; y < s.H; ++y)
            s.at(x, y) = (f[size_t(y)] + r[size_t(y)]) * 0.5f;
    }
    // Smoothed minus original gives the Laplacian, and a crossing needs a step above 4.
    Plane l = s;
    for (size_t i = 0; i < l.v.size(); ++i)
        l.v[i] = s.v[i] - p.v[i];  // the band-limited Laplacian
    ZeroCrossings(l, 4.0f, dst, c);
}

}  // namespace sfilt

int MeanFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress)
{
    if (const int status = sfilt::CheckSized(source, destination, size))
        return status;
    TmcmImage copy;
    if (!(source = sfilt::Apart(source, destination, copy)))
        return Status::NoPicture;
    // n is odd, so size 4 runs a 5 x 5 mean.
    const int n = 2 * sfilt::HalfOf(size) + 1;
    // 3 and 5 take the 16-bit ring routine, and every other size takes MeanRows with 32-bit
    // totals.
    if (n == 3 || n == 5)
        return sfilt::Rows(source, [&](int b, int e) { sfilt::MeanRowsFast(*source, *destination, n, b, e); },
                           progress);
    return sfilt::Rows(source, [&](int b, int e) { sfilt::MeanRows(*source, *destination, n, b, e); }, progress);
}

int GaussFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress)
{
    if (const int status = sfilt::CheckSized(source, destination, size))
        return status;
    TmcmImage copy;
    if (!(source = sfilt::Apart(source, destination, copy)))
        return Status::NoPicture;
    const std::vector<int> w = sfilt::GaussWeights(2 * sfilt::HalfOf(size) + 1);
    // GaussFast decides from the weights, not just the size: 3, 5 and 7 with mirrored weights take
    // the register routine.
    if (sfilt::GaussFast(w))
        return sfilt::Rows(source, [&](int b, int e) { sfilt::GaussRowsFast(*source, *destination, w, b, e); },
                           progress);
    return sfilt::Rows(source, [&](int b, int e) { sfilt::GaussRows(*source, *destination, w, b, e); }, progress);
}

int MedianFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress)
{
    if (const int status = sfilt::CheckSized(source, destination, size))
        return status;
    TmcmImage copy;
    if (!(source = sfilt::Apart(source, destination, copy)))
        return Status::NoPicture;
    const int n = 2 * sfilt::HalfOf(size) + 1;
    // 3 and 7 run sorting networks on the rows in place, and 5 sorts columns first, then runs a
    // reduced network. Size 1 and sizes from 9 up use the running histogram.
    if (n == 3)
        return sfilt::Rows(source, [&](int b, int e) { sfilt::MedianNetworkRows<3>(*source, *destination, b, e); },
                           progress);
    if (n == 5)
        return sfilt::Rows(source, [&](int b, int e) { sfilt::Median5Rows(*source, *destination, b, e); },
                           progress);
    if (n == 7)
        return sfilt::Rows(source, [&](int b, int e) { sfilt::MedianNetworkRows<7>(*source, *destination, b, e); },
                           progress);
    return sfilt::Rows(source, [&](int b, int e) { sfilt::MedianRows(*source, *destination, n, b, e); }, progress);
}

int MinimumFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress)
{
    if (const int status = sfilt::CheckSized(source, destination, size))
        return status;
    TmcmImage copy;
    if (!(source = sfilt::Apart(source, destination, copy)))
        return Status::NoPicture;
    return sfilt::ExtremeFilter(*source, *destination, false, 2 * sfilt::HalfOf(size) + 1, progress);
}

int MaximumFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress)
{
    if (const int status = sfilt::CheckSized(source, destination, size))
        return status;
    TmcmImage copy;
    if (!(source = sfilt::Apart(source, destination, copy)))
        return Status::NoPicture;
    return sfilt::ExtremeFilter(*source, *destination, true, 2 * sfilt::HalfOf(size) + 1, progress);
}

int KernelFilter(const TmcmImage* source, TmcmImage* destination, const std::vector<int>& kernel, int size,
                 int divisor, int bias, bool absolute, const TProgressCallback& progress)
{
    if (const int status = sfilt::Check(source, destination))
        return status;
    TmcmImage copy;
    if (!(source = sfilt::Apart(source, destination, copy)))
        return Status::NoPicture;
    // The kernel's side must be odd and in 1 .. 255, with exactly size * size weights in row
    // order.
    if (size < 1 || size > 255 || size % 2 == 0 || kernel.size() != size_t(size) * size)
        return Status::BadParameter;
    // A divisor of 0 or below is taken as 1.
    const int d = divisor > 0 ? divisor : 1;
    return sfilt::Rows(
        source, [&](int b, int e) { sfilt::KernelRows(*source, *destination, kernel, size, d, bias, absolute, b, e); },
        progress);
}

int SharpenFilter(const TmcmImage* source, TmcmImage* destination, int strength, const TProgressCallback& progress)
{
    switch (strength) {
    case 0:  // g + (4 g - N - S - E - W) / 4
        return KernelFilter(source, destination, {0, -1, 0, -1, 8, -1, 0, -1, 0}, 3, 4, 0, false, progress);
    case 1:
        // g + (4 g - N - S - E - W) without division, so a flat area keeps 5 g - 4 g = g.
        return KernelFilter(source, destination, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 3, 1, 0, false, progress);
    case 2:
        // All eight neighbours: on a flat area 9 g - 8 g = g.
        return KernelFilter(source, destination, {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 3, 1, 0, false, progress);
    default:
        return Status::BadParameter;
    }
}

int EdgeFilter(const TmcmImage* source, TmcmImage* destination, int variant, int size,
               const TProgressCallback& progress)
{
    if (const int status = sfilt::Check(source, destination))
        return status;
    TmcmImage copy;
    if (!(source = sfilt::Apart(source, destination, copy)))
        return Status::NoPicture;
    switch (variant) {
    case 0:
    case 1: {
        // |gx| and |gy| into two pictures, then their sum.
        TmcmImage gy(source->Width(), source->Height(), source->ImageFormat());
        // gy receives |gy| while destination receives |gx|. An empty gy means the picture could
        // not be made.
        if (gy.IsEmpty())
            return Status::NoPicture;
        // Variant 0 takes right minus centre and below minus centre with divisor 1. Variant 1
        // takes the three-row Prewitt differences divided by 3.
        const std::vector<int> kx = variant == 0 ? std::vector<int>{0, 0, 0, 0, -1, 1, 0, 0, 0}
                                                 : std::vector<int>{-1, 0, 1, -1, 0, 1, -1, 0, 1};
        const std::vector<int> ky = variant == 0 ? std::vector<int>{0, 0, 0, 0, -1, 0, 0, 1, 0}
                                                 : std::vector<int>{-1, -1, -1, 0, 0, 0, 1, 1, 1};
        const int d = variant == 0 ? 1 : 3;
        int status = KernelFilter(source, destination, kx, 3, d, 0, true, progress);
        if (status == 0)
            status = KernelFilter(source, &gy, ky, 3, d, 0, true, progress);
        if (status != 0)
            return status;
        // The two magnitudes are added, saturating at 255.
        const int count = source->Width() * source->BytesPerPixel();
        for (int y = 0; y < source->Height(); ++y) {
            std::uint8_t* a = destination->ScanLine(y);
            const std::uint8_t* b = gy.ScanLine(y);
            for (int i = 0; i < count; ++i)
                a[i] = std::uint8_t(std::min(255, a[i] + b[i]));
        }
        return 0;
    }
    case 2: {
        if (size < 1 || size > 255)
            return Status::BadParameter;
        // Afterwards destination holds the mean while source still holds the original, because
        // Apart gave a copy when the two were one picture.
        if (const int status = MeanFilter(source, destination, size, progress))
            return status;
        // g - mean + 128 is clamped: 200 against a mean of 150 gives 178, and a flat area gives
        // 128.
        const int count = source->Width() * source->BytesPerPixel();
        for (int y = 0; y < source->Height(); ++y) {
            std::uint8_t* m = destination->ScanLine(y);
            const std::uint8_t* g = source->ScanLine(y);
            for (int i = 0; i < count; ++i)
                m[i] = std::uint8_t(std::clamp(g[i] - m[i] + 128, 0, 255));
        }
        return 0;
    }
    default:
        return Status::BadParameter;
    }
}

int EnhancedEdgeFilter(const TmcmImage* source, TmcmImage* destination, int variant, int size,
                       const TProgressCallback& progress)
{
    if (const int status = sfilt::Check(source, destination))
        return status;
    if (variant < 0 || variant > 2)
        return Status::BadParameter;
    // Out-of-range sizes are clamped instead of refused.
    const int n = 2 * sfilt::HalfOf(std::clamp(size, 1, 255)) + 1;
    const int channels = source->BytesPerPixel();
    // No copy is made: each channel is read into a plane before that channel of destination is
    // written, and a detector writes only its own channel, so source and destination may be one
    // picture.
    for (int c = 0; c < channels; ++c) {
        // Cancellation is checked before each channel, and colour progress reports 33, 66 and 100.
        if (MeasureAbortFlag)
            return Status::Cancelled;
        const sfilt::Plane p = sfilt::ChannelPlane(*source, c);
        if (variant == 0)
            sfilt::MarrHildreth(p, n, *destination, c);
        else if (variant == 1)
            sfilt::Canny(p, n, *destination, c);
        else
            sfilt::ShenCastan(p, *destination, c);
        if (progress)
            progress(100 * (c + 1) / channels);
    }
    return 0;
}
