#include "FlatExtremes.h"

#include "FilterRows.h"
#include "StatusCodes.h"
#include "TmcmImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define TEVO_FLATGREY_X86 1
#include <immintrin.h>
#else
#define TEVO_FLATGREY_X86 0
#endif

// Helpers of this file live in their own namespace: the folder is built in unity batches.
namespace flatgrey {

// One result row of FlatGreyExtremeRows: top is the source row of the window's upper edge at its
// left edge, column is scratch of count + nx - 1 bytes, out and base point at the row's first
// result column.
struct RowJob {
    const std::uint8_t* top;
    std::ptrdiff_t stride;
    int nx, ny, count;
    std::uint8_t* column;
    std::uint8_t* out;
    const std::uint8_t* base;
    std::uint8_t lo, hi;
};

template <bool Max>
inline std::uint8_t Extreme(std::uint8_t a, std::uint8_t b)
{
    return Max ? std::max(a, b) : std::min(a, b);
}

// The columns' extremes over the window's rows first, then the rows' over the window's columns:
// nx + ny - 2 steps a pixel on rows that stay in the first-level cache, and the result row is
// written once, straight after its neighbours beside the rectangle.
template <bool Max, bool Kept>
void ScalarRow(const RowJob& j)
{
    const int n = j.count + j.nx - 1;
    for (int i = 0; i < n; ++i) {
        std::uint8_t v = j.top[i];
        for (int r = 1; r < j.ny; ++r)
            v = Extreme<Max>(v, j.top[i + r * j.stride]);
        j.column[i] = v;
    }
    for (int i = 0; i < j.count; ++i) {
        std::uint8_t v = j.column[i];
        for (int k = 1; k < j.nx; ++k)
            v = Extreme<Max>(v, j.column[i + k]);
        j.out[i] = !Kept || (v >= j.lo && v <= j.hi) ? v : j.base[i];
    }
}

// Rows of a vector's width or more end with one vector flush with the row's end, overlapping the one
// before: its bytes come out the same the second time.
#if TEVO_FLATGREY_X86
template <bool Max>
inline __m128i Extreme16(__m128i a, __m128i b)
{
    return Max ? _mm_max_epu8(a, b) : _mm_min_epu8(a, b);
}

template <bool Max, bool Kept>
void Sse2Row(const RowJob& job)
{
    const RowJob j = job;  // held in registers: the stores below could otherwise alias it
    const int n = j.count + j.nx - 1;
    if (j.count < 16)
        return ScalarRow<Max, Kept>(j);
    for (int i = 0;; i += 16) {
        i = std::min(i, n - 16);
        const std::uint8_t* p = j.top + i;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        for (int r = 1; r < j.ny; ++r) {
            p += j.stride;
            v = Extreme16<Max>(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(j.column + i), v);
        if (i == n - 16)
            break;
    }
    const __m128i low = _mm_set1_epi8(char(j.lo)), high = _mm_set1_epi8(char(j.hi));
    for (int o = 0;; o += 16) {
        o = std::min(o, j.count - 16);
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.column + o));
        for (int k = 1; k < j.nx; ++k)
            v = Extreme16<Max>(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.column + o + k)));
        if (Kept) {
            // lo <= g <= hi exactly when max(g, lo) == min(g, hi).
            const __m128i pass = _mm_cmpeq_epi8(_mm_max_epu8(v, low), _mm_min_epu8(v, high));
            const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(j.base + o));
            v = _mm_or_si128(_mm_and_si128(pass, v), _mm_andnot_si128(pass, kept));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(j.out + o), v);
        if (o == j.count - 16)
            break;
    }
}

template <bool Max, bool Kept>
__attribute__((target("avx2"))) void Avx2Row(const RowJob& job)
{
    const RowJob j = job;
    const int n = j.count + j.nx - 1;
    if (j.count < 32)
        return Sse2Row<Max, Kept>(j);
    for (int i = 0;; i += 32) {
        i = std::min(i, n - 32);
        const std::uint8_t* p = j.top + i;
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        for (int r = 1; r < j.ny; ++r) {
            p += j.stride;
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            v = Max ? _mm256_max_epu8(v, w) : _mm256_min_epu8(v, w);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(j.column + i), v);
        if (i == n - 32)
            break;
    }
    const __m256i low = _mm256_set1_epi8(char(j.lo)), high = _mm256_set1_epi8(char(j.hi));
    for (int o = 0;; o += 32) {
        o = std::min(o, j.count - 32);
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(j.column + o));
        for (int k = 1; k < j.nx; ++k) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(j.column + o + k));
            v = Max ? _mm256_max_epu8(v, w) : _mm256_min_epu8(v, w);
        }
        if (Kept) {
            const __m256i pass = _mm256_cmpeq_epi8(_mm256_max_epu8(v, low), _mm256_min_epu8(v, high));
            v = _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(j.base + o)), v, pass);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(j.out + o), v);
        if (o == j.count - 32)
            break;
    }
}
#endif

using RowFn = void (*)(const RowJob&);

template <bool Max, bool Kept>
RowFn ChooseRow()
{
#if TEVO_FLATGREY_X86
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? Avx2Row<Max, Kept> : Sse2Row<Max, Kept>;
#else
    return ScalarRow<Max, Kept>;
#endif
}

}  // namespace flatgrey

namespace {

cv::Mat MatOver(const TmcmImage& image)
{
    return cv::Mat(image.Height(), image.Width(), image.BytesPerPixel() == 3 ? CV_8UC3 : CV_8UC1,
                   const_cast<std::uint8_t*>(image.ScanLine(0)), size_t(image.LineBytes()));
}

}  // namespace

bool FlatExtremeBlock(const TmcmImage& source, TmcmImage& destination, bool maximum, int nx, int ny, int x0, int x1,
                      int y0, int y1)
{
    const int bpp = source.BytesPerPixel();
    if (source.IsEmpty() || (bpp != 1 && bpp != 3) || destination.Width() != source.Width() ||
        destination.Height() != source.Height() || destination.BytesPerPixel() != bpp ||
        source.ScanLine(0) == destination.ScanLine(0) || nx < 1 || ny < 1 || nx % 2 == 0 || ny % 2 == 0 ||
        x0 < 0 || y0 < 0 || x1 > source.Width() || y1 > source.Height())
        return false;
    if (x1 <= x0 || y1 <= y0)
        return true;
    try {
        // Sub-matrices of the whole pictures: without BORDER_ISOLATED OpenCV reads the pixels beyond
        // the block from the whole picture and repeats only at its real edges.
        const cv::Rect block(x0, y0, x1 - x0, y1 - y0);
        const cv::Mat in = MatOver(source)(block);
        cv::Mat out = MatOver(destination)(block);
        const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(nx, ny));
        // Run as a nested parallel region: OpenCV then keeps the work on this thread, so the thread
        // count stays the program's own.
        cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) {
            if (maximum)
                cv::dilate(in, out, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
            else
                cv::erode(in, out, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        });
        return out.data == destination.ScanLine(y0) + size_t(x0) * size_t(bpp);
    } catch (const cv::Exception&) {
        return false;
    }
}

int FlatExtremeRows(const TmcmImage& source, TmcmImage& destination, bool maximum, int nx, int ny, int x0, int x1,
                    int y0, int y1, const TProgressCallback& progress)
{
    // Units of sixteen rows: OpenCV filters the rows a block reads above and below it as well.
    constexpr int unit = 16;
    std::atomic<bool> failed{false};
    int status = 0;
    // One parallel region of OpenCV's held by the calling thread for the whole run. Its mark of a
    // running region is one flag for the process: with a region per block, one thread's region could
    // end while another thread's block is inside erode or dilate, which would then spread that block
    // over OpenCV's own threads beside ours.
    cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) {
        status = RunFilterRows((y1 - y0 + unit - 1) / unit, [&](int begin, int end) {
            const int from = y0 + begin * unit, to = std::min(y0 + end * unit, y1);
            if (!FlatExtremeBlock(source, destination, maximum, nx, ny, x0, x1, from, to))
                failed = true;
        }, progress);
    });
    return status != 0 ? status : (failed ? Status::NoPicture : 0);
}

int FlatGreyExtremeRows(const TmcmImage& source, const TmcmImage& base, TmcmImage& out, bool maximum, int nx, int ny,
                        int x0, int x1, int y0, int y1, int lo, int hi, const TProgressCallback& progress)
{
    const int width = source.Width(), hw = nx / 2, hh = ny / 2;
    if (source.IsEmpty() || source.BytesPerPixel() != 1 || base.BytesPerPixel() != 1 || out.BytesPerPixel() != 1 ||
        base.Width() != width || out.Width() != width || base.Height() != source.Height() ||
        out.Height() != source.Height() || out.ScanLine(0) == source.ScanLine(0) ||
        out.ScanLine(0) == base.ScanLine(0) || nx < 1 || ny < 1 || x0 - hw < 0 || y0 - hh < 0 ||
        x1 + hw > width || y1 + hh > source.Height() || lo < 0 || hi > 255)
        return Status::NoPicture;
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const bool kept = lo > 0 || hi < 255;
    using namespace flatgrey;
    const RowFn row = maximum ? (kept ? ChooseRow<true, true>() : ChooseRow<true, false>())
                              : (kept ? ChooseRow<false, true>() : ChooseRow<false, false>());
    const int count = x1 - x0;
    const size_t padding = size_t(out.LineBytes()) - size_t(width);
    return RunRowBlocks(y0, y1, [&](int begin, int end) {
        std::vector<std::uint8_t> column(size_t(count) + size_t(nx) + 64);
        for (int y = begin; y < end; ++y) {
            // The ends of base's rows are read nowhere else, and each row starts a new stream in out:
            // asked for two rows ahead, their misses overlap the work instead of stalling it.
            if (y + 2 < end) {
                const std::uint8_t* ahead = base.ScanLine(y + 2);
                __builtin_prefetch(ahead, 0);
                __builtin_prefetch(ahead + x1, 0);
                __builtin_prefetch(ahead + width - 1, 0);
                __builtin_prefetch(out.ScanLine(y + 2), 1);
            }
            const std::uint8_t* from = base.ScanLine(y);
            std::uint8_t* to = out.ScanLine(y);
            std::memcpy(to, from, size_t(x0));
            row(RowJob{source.ScanLine(y - hh) + (x0 - hw), source.LineBytes(), nx, ny, count, column.data(),
                       to + x0, from + x0, std::uint8_t(lo), std::uint8_t(hi)});
            std::memcpy(to + x1, from + x1, size_t(width - x1));
            std::memset(to + width, 0, padding);
        }
    }, progress);
}
