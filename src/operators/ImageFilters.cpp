#include "ImageFilters.h"

#include "FilterRows.h"
#include "FlatExtremes.h"
#include "Histograms.h"
#include "Noise.h"
#include "PixelAccess.h"
#include "StatusCodes.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

bool Usable(const TmcmImage* image)
{
    return image && !image->IsEmpty();
}

// The work copy the filter writes into: the destination's pixels when it matches the source, else
// the source's. It replaces the destination only when the run ends well.
TmcmImage WorkCopy(const TmcmImage& source, const TmcmImage& destination)
{
    TmcmImage work;
    const bool matches = destination.Width() == source.Width() && destination.Height() == source.Height() &&
                         destination.ImageFormat() == source.ImageFormat() && !destination.IsEmpty();
    work.Assign(matches ? destination : source);
    return work;
}

int Finish(int status, TmcmImage& work, TmcmImage* destination)
{
    if (status != 0)
        return status;
    destination->Assign(std::move(work));
    return 0;
}

// A new picture of the source's size and format with base's palette, its bytes not yet set.
bool BlankLike(const TmcmImage& base, TmcmImage& work)
{
    if (!work.FromQImage(QImage(base.Width(), base.Height(), QImage::Format_Grayscale8)))
        return false;
    work.SetPalette(base.Palette());
    return work.Width() == base.Width() && work.Height() == base.Height();
}

// The pixels a flat run's result last replaced, kept for the next run's result: fresh memory costs
// a page fault at its first touch every 4 KiB, about as much as the filter itself.
struct SparePixels {
    std::mutex lock;
    QImage image;
};

SparePixels& TheSparePixels()
{
    static SparePixels spare;
    return spare;
}

// A picture like BlankLike's, on the kept pixels when they have the size.
bool TakeSpare(const TmcmImage& base, TmcmImage& work)
{
    QImage image;
    {
        const std::lock_guard<std::mutex> lock(TheSparePixels().lock);
        image.swap(TheSparePixels().image);
    }
    if (image.width() != base.Width() || image.height() != base.Height() || image.depth() != 8 ||
        !image.reinterpretAsFormat(QImage::Format_Grayscale8) || !work.FromQImage(std::move(image)))
        return BlankLike(base, work);
    work.SetPalette(base.Palette());
    return work.Width() == base.Width() && work.Height() == base.Height();
}

// Finish for the flat runs: the destination takes work's pixels when the run ended well, and the
// pixels left over (the destination's former ones, else work's) are kept for the next run.
int FinishKeepingSpare(int status, TmcmImage& work, TmcmImage* destination)
{
    QImage left = status == 0 ? destination->Image() : work.Image();  // shares, does not copy
    if (status == 0)
        destination->Assign(std::move(work));
    work.Clear();
    if (left.depth() == 8) {
        const std::lock_guard<std::mutex> lock(TheSparePixels().lock);
        left.swap(TheSparePixels().image);
    }
    return status;
}

// work's row y becomes base's; padding is zero.
void CopyRow(const TmcmImage& base, TmcmImage& work, int y)
{
    const std::uint8_t* from = base.ScanLine(y);
    std::uint8_t* to = work.ScanLine(y);
    std::copy(from, from + base.Width(), to);
    std::fill(to + base.Width(), to + work.LineBytes(), std::uint8_t(0));
}

// The row runner reports the share of rows done, the blocks in any order; at least ceil(p rows / 100)
// rows are done at p percent. The rows first .. first + that count - 1 are passed to step in order,
// each once, so the bar shows the values of a run row by row.
TProgressCallback RowsInOrder(int first, int rows, std::function<void(int row)> step)
{
    auto next = std::make_shared<int>(first);
    return [=](int percent) {
        const int done = int((std::int64_t(percent) * rows + 99) / 100);
        for (; *next < first + done; ++*next)
            step(*next);
    };
}

// Every 50th image row of the run y0 .. y1 sets the bar to the row's share of the image height.
TProgressCallback EveryFiftyRows(int y0, int y1, int imageHeight, const TProgressCallback& progress)
{
    if (!progress)
        return {};
    return RowsInOrder(y0, y1 - y0 + 1, [=](int y) {
        if (y % 50 == 0)
            progress(RoundPixel(100.0 * y / imageHeight));
    });
}

}  // namespace

int GreyMorphology(const TmcmImage* source, TmcmImage* destination, const TmcmImage* structuring, const QRect& rect,
                   int threshold, int mode, const TProgressCallback& progress)
{
    MeasureAbortFlag = false;
    if (!Usable(source) || !destination)
        return Status::NoPicture;
    if (!Usable(structuring))
        return Status::NoTemplate;
    const int sw = structuring->Width(), sh = structuring->Height();
    if (sw < 1 || sh < 1)
        return Status::BadParameter;
    if (source->Width() < sw || source->Height() < sh)
        return Status::ImageTooSmall;
    if (source->ImageFormat() != IF_GREY8)
        return Status::PixelFormatRefused;
    const QRect r = rect.intersected(QRect(0, 0, source->Width(), source->Height()));
    const int hw = sw / 2, hh = sh / 2;
    const int x0 = r.left() + hw, x1 = r.right() - hw, y0 = r.top() + hh, y1 = r.bottom() - hh;
    // Structuring values over offsets (i, j), i = -hw .. hw, j = -hh .. hh.
    std::vector<int> s(size_t((2 * hw + 1) * (2 * hh + 1)));
    bool flat = true;
    for (int j = -hh; j <= hh; ++j)
        for (int i = -hw; i <= hw; ++i) {
            s[size_t((j + hh) * (2 * hw + 1) + i + hw)] = GetGreyValue(*structuring, hw + i, hh + j);
            flat = flat && s[size_t((j + hh) * (2 * hw + 1) + i + hw)] == s[0];
        }
    const bool dilate = mode == 0;
    if (flat) {
        // Pixels outside the result rectangle keep the destination's values when it matches the source.
        const bool matches = destination->Width() == source->Width() && destination->Height() == source->Height() &&
                             destination->ImageFormat() == source->ImageFormat() && !destination->IsEmpty();
        const TmcmImage& base = matches ? *destination : *source;
        if (x1 < x0 || y1 < y0) {
            if (!matches)
                destination->Assign(*source);
            return 0;
        }
        // Written into a picture of its own that replaces the destination at the end, so an abort
        // leaves the destination as it was.
        TmcmImage work;
        if (!TakeSpare(base, work))
            return Status::NoPicture;
        // Dilation writes g where g + s reaches the threshold, erosion where g - s stays at or below it.
        const int lo = dilate ? threshold - s[0] : 0, hi = dilate ? 255 : threshold + s[0];
        const bool never = lo > 255 || hi < 0;
        // The rows the result does not reach here; the result's rows are written whole, the pixels
        // beside the rectangle with them.
        for (int y = 0; y < base.Height(); ++y)
            if (never || y < y0 || y > y1)
                CopyRow(base, work, y);
        if (never)
            return FinishKeepingSpare(0, work, destination);
        const int status = FlatGreyExtremeRows(*source, base, work, dilate, 2 * hw + 1, 2 * hh + 1, x0, x1 + 1, y0,
                                               y1 + 1, std::max(lo, 0), std::min(hi, 255),
                                               EveryFiftyRows(y0, y1, source->Height(), progress));
        return FinishKeepingSpare(status, work, destination);
    }
    TmcmImage work = WorkCopy(*source, *destination);
    if (x1 < x0 || y1 < y0)
        return Finish(0, work, destination);
    const int status = RunRowBlocks(y0, y1 + 1, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* dst = work.ScanLine(y);
            for (int x = x0; x <= x1; ++x) {
                int best = dilate ? INT32_MIN : INT32_MAX, value = 0;
                for (int j = -hh; j <= hh; ++j) {
                    const std::uint8_t* row = source->ScanLine(y + j);
                    const int* sr = &s[size_t((j + hh) * (2 * hw + 1))];
                    for (int i = -hw; i <= hw; ++i) {
                        const int g = row[x + i];
                        const int v = dilate ? g + sr[i + hw] : g - sr[i + hw];
                        if (dilate ? v > best : v < best) {
                            best = v;
                            value = g;
                        }
                    }
                }
                if (dilate ? best >= threshold : threshold >= best)
                    dst[x] = std::uint8_t(value);
            }
        }
    }, EveryFiftyRows(y0, y1, source->Height(), progress));
    return Finish(status, work, destination);
}

int WallisFilter(const TmcmImage* source, TmcmImage* destination, const QRect& rect, int window, double mf,
                 double sf, double b, double c, const TProgressCallback& progress)
{
    MeasureAbortFlag = false;
    if (c == 0)
        c = 1.6;
    if (b == 0)
        b = 0.6;
    if (!Usable(source) || !destination)
        return Status::NoPicture;
    if (window < 3)
        return Status::BadParameter;
    if (source->Width() < window || source->Height() < window)
        return Status::ImageTooSmall;
    if (source->ImageFormat() != IF_GREY8)
        return Status::PixelFormatRefused;
    const QRect r = rect.intersected(QRect(0, 0, source->Width(), source->Height()));
    TmcmImage work = WorkCopy(*source, *destination);
    const int h = window / 2, n = (2 * h + 1) * (2 * h + 1);
    const int x0 = r.left() + h, x1 = r.right() - h, y0 = r.top() + h, y1 = r.bottom() - h;
    if (x1 < x0 || y1 < y0)
        return Finish(0, work, destination);
    const int span = x1 - x0 + 1 + 2 * h;
    const int status = RunRowBlocks(y0, y1 + 1, [&](int begin, int end) {
        // Column sums of the window's rows, moved down one row at a time; window sums along the row.
        std::vector<std::int64_t> sum(size_t(span), 0), squares(size_t(span), 0);
        auto addRow = [&](int y, int sign) {
            const std::uint8_t* row = source->ScanLine(y) + x0 - h;
            for (int k = 0; k < span; ++k) {
                sum[size_t(k)] += sign * row[k];
                squares[size_t(k)] += sign * row[k] * row[k];
            }
        };
        for (int y = begin - h; y <= begin + h; ++y)
            addRow(y, 1);
        for (int y = begin; y < end; ++y) {
            if (y > begin) {
                addRow(y + h, 1);
                addRow(y - h - 1, -1);
            }
            std::int64_t s1 = 0, s2 = 0;
            for (int k = 0; k < 2 * h + 1; ++k) {
                s1 += sum[size_t(k)];
                s2 += squares[size_t(k)];
            }
            const std::uint8_t* in = source->ScanLine(y);
            std::uint8_t* out = work.ScanLine(y);
            for (int x = x0; x <= x1; ++x) {
                const int k = x - x0;
                if (k > 0) {
                    s1 += sum[size_t(k + 2 * h)] - sum[size_t(k - 1)];
                    s2 += squares[size_t(k + 2 * h)] - squares[size_t(k - 1)];
                }
                const double mg = double(s1) / n;
                const double sg = std::sqrt(std::max(0.0, (double(s2) - double(s1) * double(s1) / n) / n));
                const double denominator = c * sg + sf / c;
                // A flat window with a target deviation of 0 would give 0 / 0.
                const double r1 = denominator > 0 ? c * sf / denominator : 0.0;
                const double r0 = b * mf + (1 - b - r1) * mg;
                const double v = r1 * in[x] + r0;
                out[x] = std::uint8_t(ClampToByte(RoundPixel(std::clamp(v, -1e6, 1e6))));
            }
        }
    }, EveryFiftyRows(y0, y1, source->Height(), progress));
    return Finish(status, work, destination);
}

int AddGaussianNoise(const TmcmImage* source, TmcmImage* destination, const QRect& rect, double sigma, int noiseKind,
                     const TProgressCallback&)
{
    if (!Usable(source) || !destination)
        return Status::NoPicture;
    const QRect r = rect.intersected(QRect(0, 0, source->Width(), source->Height()));
    TmcmImage work = WorkCopy(*source, *destination);
    const int channels = source->ImageFormat() == IF_GREY8 ? 1 : (source->ImageFormat() == IF_RGB24 ? 3 : 0);
    // The draws come from the program's one generator, in the order of the pixels.
    for (int y = r.top(); channels && y <= r.bottom(); ++y) {
        const std::uint8_t* in = source->ScanLine(y);
        std::uint8_t* out = work.ScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            for (int k = channels - 1; k >= 0; --k) {  // red, green, blue in colour
                const double e = RandomError(true, noiseKind == 0, sigma, 0);
                out[x * channels + k] = std::uint8_t(ClampToByte(in[x * channels + k] + RoundPixel(e)));
            }
    }
    return Finish(0, work, destination);
}

int AdaptiveContrast(const TmcmImage* source, TmcmImage* destination, const QRect& rect, int window, int step,
                     const TProgressCallback& progress)
{
    MeasureAbortFlag = false;
    if (!Usable(source) || !destination)
        return Status::NoPicture;
    if (window < 3)
        return Status::BadParameter;
    const QRect r = rect.intersected(QRect(0, 0, source->Width(), source->Height()));
    if (r.width() < window || r.height() < window)
        return Status::ImageTooSmall;
    step = std::clamp(step, 1, window);
    const int channels = source->ImageFormat() == IF_GREY8 ? 1 : (source->ImageFormat() == IF_RGB24 ? 3 : 0);
    if (!channels)
        return Status::PixelFormatRefused;
    TmcmImage work = WorkCopy(*source, *destination);
    const int h = window / 2;
    const int k = std::max(step - 1, 1) | 1;
    const int offset = -((step - 1) / 2);
    const int top = r.top() + h, bottom = r.bottom() - h;
    const int rowsOfCentres = bottom > top ? (bottom - top + step - 1) / step : 0;
    // The bar is set where a centre row's share of the rectangle is a multiple of 10 percent.
    TProgressCallback tenths;
    if (progress)
        tenths = RowsInOrder(0, rowsOfCentres, [=, shown = std::make_shared<int>(-1)](int row) {
            const int share = RoundPixel(100.0 * (top + row * step - r.top()) / r.height());
            if (share % 10 == 0 && share != *shown) {
                *shown = share;
                progress(share);
            }
        });
    const int status = RunRowBlocks(0, rowsOfCentres, [&](int begin, int end) {
        for (int row = begin; row < end; ++row) {
            const int cy = top + row * step;
            for (int cx = r.left() + h; cx < r.right() - h; cx += step)
                for (int ch = 0; ch < channels; ++ch) {
                    int lo = 255, hi = 0;
                    for (int y = cy - h; y <= cy + h; ++y) {
                        const std::uint8_t* line = source->ScanLine(y);
                        for (int x = cx - h; x <= cx + h; ++x) {
                            lo = std::min<int>(lo, line[x * channels + ch]);
                            hi = std::max<int>(hi, line[x * channels + ch]);
                        }
                    }
                    if (hi == lo)
                        continue;
                    for (int y = cy + offset; y < cy + offset + k; ++y) {
                        if (y < 0 || y >= source->Height())
                            continue;
                        const std::uint8_t* in = source->ScanLine(y);
                        std::uint8_t* out = work.ScanLine(y);
                        for (int x = cx + offset; x < cx + offset + k; ++x)
                            if (x >= 0 && x < source->Width())
                                out[x * channels + ch] = std::uint8_t(
                                    ClampToByte(RoundPixel((in[x * channels + ch] - lo) * 255.0 / (hi - lo))));
                    }
                }
        }
    }, tenths);
    return Finish(status, work, destination);
}

int BlockStretching(const TmcmImage* source, TmcmImage* destination, const QRect& rect, int tiles, double cut,
                    const TProgressCallback& progress)
{
    MeasureAbortFlag = false;
    if (!Usable(source) || !destination)
        return Status::NoPicture;
    const QRect r = rect.intersected(QRect(0, 0, source->Width(), source->Height()));
    const int W = r.width(), H = r.height();
    if (tiles < 1 || W < 1 || H < 1)
        return Status::BadParameter;
    int tw = W / tiles, th = H / tiles;
    if (W < H)
        th = tw;
    else
        tw = th;
    if (tw <= 0 || th <= 0)
        return Status::BadParameter;
    const int channels = source->ImageFormat() == IF_GREY8 ? 1 : (source->ImageFormat() == IF_RGB24 ? 3 : 0);
    if (!channels)
        return Status::PixelFormatRefused;
    TmcmImage work = WorkCopy(*source, *destination);
    const int nx = RoundPixel(double(W) / tw) + 1, ny = RoundPixel(double(H) / th) + 1;
    const int sx = nx + 1, sy = ny + 1;
    // Mends an inverted stretch: a tile whose cut takes no pixel gives -1 and 256, which bytes would wrap to 255 and 0.
    std::vector<double> lower(size_t(sx) * size_t(sy) * size_t(channels), 0.0), upper(lower.size(), 0.0);
    auto at = [&](std::vector<double>& m, int u, int v, int ch) -> double& {
        return m[(size_t(v) * size_t(sx) + size_t(u)) * size_t(channels) + size_t(ch)];
    };
    int usedX = 0, usedY = 0;
    int tilesDone = 0, shown = -1;  // the bar moves in steps of 5 percent of the tiles
    for (int v = 0; v < sy && r.top() + v * th <= r.bottom(); ++v)
        for (int u = 0; u < sx && r.left() + u * tw <= r.right(); ++u) {
            const QRect tile(r.left() + u * tw, r.top() + v * th, std::min(tw, r.right() - (r.left() + u * tw) + 1),
                             std::min(th, r.bottom() - (r.top() + v * th) + 1));
            HistogramRecord hist;
            ComputeHistograms(source, tile, cut, hist);
            for (int ch = 0; ch < channels; ++ch) {
                // Histogram blocks are red, green, blue; pixel bytes blue, green, red.
                const HistogramChannel& block = hist[size_t(channels == 1 ? 0 : 2 - ch)];
                at(lower, u, v, ch) = block.HistMin;
                at(upper, u, v, ch) = block.HistMax;
            }
            usedX = std::max(usedX, u + 1);
            usedY = std::max(usedY, v + 1);
            const int percent = RoundPixel(100.0 * ++tilesDone / (nx * ny));
            if (progress && percent % 5 == 0 && percent != shown) {
                shown = percent;
                progress(percent);
            }
        }
    // The statistics beyond the last tiles repeat the last tiles', so the pixels near the right and
    // lower edges are stretched by their own tiles, not towards 0.
    for (int v = 0; v < sy; ++v)
        for (int u = 0; u < sx; ++u)
            if (u >= usedX || v >= usedY)
                for (int ch = 0; ch < channels; ++ch) {
                    const int su = std::min(u, usedX - 1), sv = std::min(v, usedY - 1);
                    at(lower, u, v, ch) = at(lower, su, sv, ch);
                    at(upper, u, v, ch) = at(upper, su, sv, ch);
                }
    const int status = RunRowBlocks(r.top(), r.bottom() + 1, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const double fy = double(y - r.top()) * ny / H;
            const int v = std::min(int(fy), sy - 2);
            const double wy = fy - v;
            const std::uint8_t* in = source->ScanLine(y);
            std::uint8_t* out = work.ScanLine(y);
            for (int x = r.left(); x <= r.right(); ++x) {
                const double fx = double(x - r.left()) * nx / W;
                const int u = std::min(int(fx), sx - 2);
                const double wx = fx - u;
                for (int ch = 0; ch < channels; ++ch) {
                    auto interpolate = [&](std::vector<double>& m) {
                        return (1 - wx) * (1 - wy) * at(m, u, v, ch) + wx * (1 - wy) * at(m, u + 1, v, ch) +
                               (1 - wx) * wy * at(m, u, v + 1, ch) + wx * wy * at(m, u + 1, v + 1, ch);
                    };
                    const double lo = interpolate(lower), hi = interpolate(upper);
                    if (hi == lo)
                        continue;
                    const int value = in[x * channels + ch];
                    out[x * channels + ch] = std::uint8_t(ClampToByte(RoundPixel((value - lo) * 255.0 / (hi - lo))));
                }
            }
        }
    }, {});
    return Finish(status, work, destination);
}
