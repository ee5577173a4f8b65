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

// Helpers of this file live in their own namespace: the folder is built in unity batches.
namespace flatgrey {

// The flat grey morphology of a window nx x ny in two passes over strips of a group of result rows:
// - down the columns, a group of k rows (k <= ny) shares the ny - k + 1 rows all their windows hold;
//   the rows above it are added to each result row as a running extreme upwards, those below as a
//   running extreme downwards, about 2 + (ny - 4) / k steps a pixel instead of ny - 1;
// - along the row, extremes over 4, 16, 64, ... neighbours, each level from four of the one before,
//   and the result from spans of the largest level that cover the window, the last one flush with its
//   end (narrow windows take their columns directly).
// Low windows take one result row at a time over whole rows of the source. Taller ones read a copy
// of the source rows made row after row (memory then streams one row at a time instead of many rows
// at once), in strips that keep the rows of a group in the first-level cache. The extreme of a set of
// bytes is the same in any order and grouping, so the bytes equal those of the window's direct one.
constexpr int kStrip = 1024;     // result columns of a strip
constexpr int kMaxGroup = 16;    // result rows sharing the column pass
constexpr int kInPlaceHeight = 5;  // windows up to this height take one result row at a time
constexpr int kStagedRows = 64;    // result rows whose source rows are copied at a time
constexpr int kPrefetchAhead = 1024;  // bytes ahead of the column pass in its lowest row

template <int N>
struct Lanes {
    typedef std::uint8_t Vector __attribute__((vector_size(N)));
};

// Vectors pass by reference only: one of 32 bytes passed by value outside the AVX2 functions would
// change the calling convention.
template <class V>
[[gnu::always_inline]] inline void Load(V& v, const std::uint8_t* p)
{
    std::memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void Store(std::uint8_t* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// a := the extreme of a and b, lane by lane.
template <bool Max, class V>
[[gnu::always_inline]] inline void Take(V& a, const V& b)
{
    if constexpr (Max)
        a = a > b ? a : b;
    else
        a = a < b ? a : b;
}

// a := the extreme of a and the vector at p.
template <bool Max, class V>
[[gnu::always_inline]] inline void TakeAt(V& a, const std::uint8_t* p)
{
    V b;
    Load(b, p);
    Take<Max>(a, b);
}

// Window rows of a group, at the strip's first window column: row j of the group's first result
// row's window is rows.at(j) (rows ny .. ny + k - 2 follow on below it), a stride apart in the source
// or in its copy, so that the loops step through them without a table of rows.
struct StridedRows {
    const std::uint8_t* top;
    std::ptrdiff_t stride;
    [[gnu::always_inline]] const std::uint8_t* at(int j) const { return top + j * stride; }
    [[gnu::always_inline]] StridedRows from(int column) const { return {top + column, stride}; }
};

// The column pass of a group of k rows over n columns: column[t] receives the extremes of result
// row t. N = 1 works byte by byte; wider rows end with one vector
// flush with the row's end, overlapping the one before (its bytes come out the same the second time:
// each chunk writes its running extremes before it adds the lower rows).
template <int N, bool Max>
[[gnu::always_inline]] inline void ColumnPass(const StridedRows& rows, int ny, int k, int n,
                                              std::uint8_t* const* column)
{
    using V = typename Lanes<N>::Vector;
    for (int i = 0;; i += N) {
        i = std::min(i, n - N);
        // Rows k - 1 .. ny - 1 lie in every window of the group.
        const std::uint8_t* p = rows.at(0) + i;
        // The lowest row is new to the caches when the rows are read in place: asked for ahead of
        // the loads, its misses overlap the work.
        __builtin_prefetch(p + std::ptrdiff_t(ny + k - 2) * rows.stride + kPrefetchAhead, 0);
        V common;
        Load(common, p + (k - 1) * rows.stride);
        for (int r = k; r < ny; ++r)
            TakeAt<Max>(common, p + r * rows.stride);
        // Upwards: result row t adds the rows t .. k - 2.
        V running = common;
        Store(column[k - 1] + i, running);
        for (int t = k - 2; t >= 0; --t) {
            TakeAt<Max>(running, p + t * rows.stride);
            Store(column[t] + i, running);
        }
        // Downwards: result row t adds the rows ny .. ny + t - 1.
        if (k > 1) {
            Load(running, p + std::ptrdiff_t(ny) * rows.stride);
            for (int t = 1;; ++t) {
                V v;
                Load(v, column[t] + i);
                Take<Max>(v, running);
                Store(column[t] + i, v);
                if (t == k - 1)
                    break;
                TakeAt<Max>(running, p + std::ptrdiff_t(ny + t) * rows.stride);
            }
        }
        if (i == n - N)
            break;
    }
}

// to[i] = the extreme of from[i], from[i + step], from[i + 2 step], from[i + 3 step] for i < n.
template <int N, bool Max>
[[gnu::always_inline]] inline void FourPass(const std::uint8_t* from, std::uint8_t* to, int step, int n)
{
    using V = typename Lanes<N>::Vector;
    for (int i = 0;; i += N) {
        i = std::min(i, n - N);
        V v, w;
        Load(v, from + i);
        Load(w, from + i + step);
        TakeAt<Max>(v, from + i + 2 * step);
        TakeAt<Max>(w, from + i + 3 * step);
        Take<Max>(v, w);
        Store(to + i, v);
        if (i == n - N)
            break;
    }
}

// The last step along the row: the extreme of from[i + j step] for j < terms - 1 and of
// from[i + last] for the count result columns, where it passes lo .. hi (Kept), else base's pixel.
template <int N, bool Max, bool Kept>
[[gnu::always_inline]] inline void ResultPass(const std::uint8_t* from, int step, int terms, int last, int count,
                                              std::uint8_t* out, const std::uint8_t* base, std::uint8_t lo,
                                              std::uint8_t hi)
{
    using V = typename Lanes<N>::Vector;
    V low, high;
    if constexpr (Kept) {
        for (int k = 0; k < N; ++k) {
            low[k] = lo;
            high[k] = hi;
        }
    }
    for (int o = 0;; o += N) {
        o = std::min(o, count - N);
        V v;
        Load(v, from + o + last);
        for (int j = 0; j + 1 < terms; ++j)
            TakeAt<Max>(v, from + o + j * step);
        if constexpr (Kept) {
            // lo <= g <= hi selects the result, else base's pixel.
            const V pass = V((v >= low) & (v <= high));
            V kept;
            Load(kept, base + o);
            v = (pass & v) | (~pass & kept);
        }
        Store(out + o, v);
        if (o == count - N)
            break;
    }
}

// Up to this width the row pass takes the window's columns one by one: a level's extra stores would
// cost more than the steps they save.
constexpr int kDirectWidth = 6;

// The row pass of one result row: column holds count + nx - 1 column extremes and is overwritten,
// spare has room for as many. Levels of spans 4, 16, 64, ... each take four of the level before; the
// result takes spans of the last level at 0, span, 2 span, ... and one flush with the window's end.
template <int N, bool Max, bool Kept>
[[gnu::always_inline]] inline void RowPass(std::uint8_t* column, std::uint8_t* spare, int nx, int count,
                                           std::uint8_t* out, const std::uint8_t* base, std::uint8_t lo,
                                           std::uint8_t hi)
{
    if (nx <= kDirectWidth)
        return ResultPass<N, Max, Kept>(column, 1, nx, nx - 1, count, out, base, lo, hi);
    std::uint8_t* from = column;
    std::uint8_t* to = spare;
    int span = 1;
    for (; 4 * span <= nx; span *= 4) {
        // Level 4 span from level span: count + nx - 4 span extremes.
        FourPass<N, Max>(from, to, span, count + nx - 4 * span);
        std::swap(from, to);
    }
    ResultPass<N, Max, Kept>(from, span, (nx + span - 1) / span, nx - span, count, out, base, lo, hi);
}

// Byte by byte where a strip is narrower than a vector.
template <int N, bool Max, bool Kept>
[[gnu::always_inline]] inline void Strip(const StridedRows& rows, int nx, int ny, int k, int count,
                                         std::uint8_t* const* column, std::uint8_t* spare,
                                         std::uint8_t* const* out, const std::uint8_t* const* base,
                                         std::uint8_t lo, std::uint8_t hi)
{
    const int n = count + nx - 1;
    if (n >= N)
        ColumnPass<N, Max>(rows, ny, k, n, column);
    else
        ColumnPass<1, Max>(rows, ny, k, n, column);
    for (int t = 0; t < k; ++t) {
        if (count >= N)
            RowPass<N, Max, Kept>(column[t], spare, nx, count, out[t], base[t], lo, hi);
        else
            RowPass<1, Max, Kept>(column[t], spare, nx, count, out[t], base[t], lo, hi);
    }
}

// One strip of a group: the window rows at the strip's first window column, the group's result and
// base rows at the strip's first result column.
using StripFn = void (*)(const StridedRows& rows, int nx, int ny, int k, int count,
                         std::uint8_t* const* column, std::uint8_t* spare, std::uint8_t* const* out,
                         const std::uint8_t* const* base, std::uint8_t lo, std::uint8_t hi);

template <bool Max, bool Kept>
void Strip16(const StridedRows& rows, int nx, int ny, int k, int count, std::uint8_t* const* column,
             std::uint8_t* spare, std::uint8_t* const* out, const std::uint8_t* const* base, std::uint8_t lo,
             std::uint8_t hi)
{
    Strip<16, Max, Kept>(rows, nx, ny, k, count, column, spare, out, base, lo, hi);
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
template <bool Max, bool Kept>
__attribute__((target("avx2"))) void Strip32(const StridedRows& rows, int nx, int ny, int k, int count,
                                             std::uint8_t* const* column, std::uint8_t* spare,
                                             std::uint8_t* const* out, const std::uint8_t* const* base,
                                             std::uint8_t lo, std::uint8_t hi)
{
    Strip<32, Max, Kept>(rows, nx, ny, k, count, column, spare, out, base, lo, hi);
}
#endif

template <bool Max, bool Kept>
StripFn ChooseStrip()
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return Strip32<Max, Kept>;
#endif
    return Strip16<Max, Kept>;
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
    const StripFn strip = maximum ? (kept ? ChooseStrip<true, true>() : ChooseStrip<true, false>())
                                  : (kept ? ChooseStrip<false, true>() : ChooseStrip<false, false>());
    const size_t padding = size_t(out.LineBytes()) - size_t(width);
    const int count = x1 - x0, span = count + nx - 1;
    // Rows of the staging copy a whole number of cache lines apart, an odd number, so that its rows
    // spread over the cache's sets.
    const std::ptrdiff_t staged = ((std::ptrdiff_t(span) + 63) / 64 | 1) * 64;
    return RunRowBlocks(y0, y1, [&](int begin, int end) {
        // Taller windows: parts of up to kStagedRows result rows, each over a copy of its source rows,
        // in groups of up to `most` rows (the last group of a part what is left).
        const bool grouped = ny > kInPlaceHeight;
        const int stripWidth = grouped ? kStrip : count;
        const int partRows = grouped ? std::min(end - begin, kStagedRows) : end - begin;
        const int most = grouped ? std::min({ny, kMaxGroup, partRows}) : 1;
        const size_t room = size_t(stripWidth) + size_t(nx) + 64;
        std::vector<std::uint8_t> scratch(room * size_t(most + 1) +
                                          (grouped ? size_t(staged) * size_t(partRows + ny - 1) + 64 : 0));
        std::uint8_t* column[kMaxGroup];
        for (int t = 0; t < most; ++t)
            column[t] = scratch.data() + room * size_t(t);
        std::uint8_t* const spare = scratch.data() + room * size_t(most);
        std::uint8_t* const staging = spare + room;
        for (int part = begin; part < end; part += partRows) {
            const int partEnd = std::min(part + partRows, end);
            StridedRows top{source.ScanLine(part - hh) + (x0 - hw), source.LineBytes()};
            if (grouped) {
                for (int r = part - hh; r < partEnd + hh - (ny % 2 == 0); ++r)
                    std::memcpy(staging + staged * (r - part + hh), source.ScanLine(r) + (x0 - hw), size_t(span));
                top = StridedRows{staging, staged};
            }
            for (int y = part, k = 0; y < partEnd; y += k) {
                k = std::min(most, partEnd - y);
                // The ends of base's rows are read nowhere else, and each result row starts a new
                // stream in out: asked for a group ahead, their misses overlap the work instead of
                // stalling it.
                for (int t = y + k; t < std::min(y + 2 * k, end); ++t) {
                    const std::uint8_t* ahead = base.ScanLine(t);
                    __builtin_prefetch(ahead, 0);
                    __builtin_prefetch(ahead + x1, 0);
                    __builtin_prefetch(ahead + width - 1, 0);
                    __builtin_prefetch(out.ScanLine(t), 1);
                }
                std::uint8_t* to[kMaxGroup];
                const std::uint8_t* from[kMaxGroup];
                for (int t = 0; t < k; ++t) {
                    const std::uint8_t* baseRow = base.ScanLine(y + t);
                    std::uint8_t* outRow = out.ScanLine(y + t);
                    // The pixels beside the rectangle come from base, as does the result where it
                    // fails lo .. hi.
                    std::memcpy(outRow, baseRow, size_t(x0));
                    std::memcpy(outRow + x1, baseRow + x1, size_t(width - x1));
                    std::memset(outRow + width, 0, padding);
                    to[t] = outRow + x0;
                    from[t] = baseRow + x0;
                }
                const StridedRows window{top.at(y - part), top.stride};
                for (int c0 = 0; c0 < count; c0 += stripWidth) {
                    const int n = std::min(stripWidth, count - c0);
                    strip(window.from(c0), nx, ny, k, n, column, spare, to, from, std::uint8_t(lo),
                          std::uint8_t(hi));
                    for (int t = 0; t < k; ++t) {
                        to[t] += n;
                        from[t] += n;
                    }
                }
            }
        }
    }, progress);
}
