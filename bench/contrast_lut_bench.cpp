// The contrast bar's display of a 100-megapixel colour picture through three look-up tables: one
// pass over the rows into the displayed picture, no per-pixel accessor calls, no extra copy.
// Targets: on one thread within 1.5x of OpenCV's cv::LUT on the same pixels and 5x faster than a
// plain GetRgbPixel/SetRgbPixel loop; then rows on 2 and 8 threads. Every run checks the whole display
// it made (every pixel of the rectangle against the tables byte by byte, none written beside it); a
// wrong one fails and the program exits 1.

#include "BenchStatus.h"
#include "ContrastTables.h"
#include "PixelAccess.h"
#include "TmcmImage.h"

#include <QPoint>
#include <QRect>

#include <benchmark/benchmark.h>

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <memory>

namespace {

constexpr int kWidth = 10000;
constexpr int kHeight = 10000;

struct Pictures {
    TmcmImage source{kWidth, kHeight, IF_RGB24};
    TmcmImage shown{kWidth, kHeight, IF_RGB24};
    TLookupTables tables;
    Pictures()
    {
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = source.ScanLine(y);
            for (int x = 0; x < 3 * kWidth; ++x)
                row[x] = std::uint8_t((x * 31 + y * 17) >> 3);
        }
        BuildLookupAction(caBrightnessContrast, {70, 40, 10, 50}, ccAll, nullptr, false, 0, 0, 0, tables);
        BuildLookupAction(caNegative, {}, ccBlue, nullptr, false, 0, 0, 0, tables);
    }
};

Pictures& pictures()
{
    static Pictures p;
    return p;
}

// The whole displayed picture (source and display at the same place): inside rect the tables
// applied byte by byte, outside it untouched since clearShown (zero). A wrong display, or a byte
// written beside the rectangle, fails the run.
bool shownChecked(benchmark::State& state, const QRect& rect)
{
    Pictures& p = pictures();
    long long outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* in = p.source.ScanLine(y);
        const std::uint8_t* out = p.shown.ScanLine(y);
        const bool rowInside = y >= rect.top() && y <= rect.bottom();
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* a = in + 3 * x;
            const std::uint8_t* b = out + 3 * x;
            if (!rowInside || x < rect.left() || x > rect.right()) {
                outside += (b[0] | b[1] | b[2]) != 0;
                continue;
            }
            if (b[0] != p.tables.B[a[0]] || b[1] != p.tables.G[a[1]] || b[2] != p.tables.R[a[2]])
                return benchstatus::Expect(state, false,
                                           "pixel " + std::to_string(x) + "," + std::to_string(y) +
                                               " is not the tables' value");
        }
    }
    return benchstatus::Expect(state, outside == 0,
                               std::to_string(outside) + " pixels beside the mapped rectangle were written");
}

void clearShown()
{
    Pictures& p = pictures();
    for (int y = 0; y < kHeight; ++y)
        std::memset(p.shown.ScanLine(y), 0, size_t(3) * kWidth);
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * 3LL * kWidth * kHeight);
    state.counters["Mpixel"] = kWidth * double(kHeight) / 1e6;
}

void BM_ApplyLookupTables(benchmark::State& state)
{
    Pictures& p = pictures();
    const int threads = int(state.range(0));
    clearShown();
    for (auto _ : state)
        ApplyLookupTables(p.source, QRect(0, 0, kWidth, kHeight), p.shown, QPoint(0, 0), p.tables, threads);
    if (shownChecked(state, QRect(0, 0, kWidth, kHeight)))
        setBytes(state);
}
BENCHMARK(BM_ApplyLookupTables)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A band of a quarter of the picture: only that part is mapped.
void BM_ApplyLookupTablesBand(benchmark::State& state)
{
    Pictures& p = pictures();
    const QRect band(kWidth / 4, kHeight / 4, kWidth / 2, kHeight / 2);
    clearShown();
    for (auto _ : state)
        ApplyLookupTables(p.source, band, p.shown, band.topLeft(), p.tables, 1);
    shownChecked(state, band);
}
BENCHMARK(BM_ApplyLookupTablesBand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loop the display must beat: a pixel accessor call per pixel.
void BM_PixelAccessorLoop(benchmark::State& state)
{
    Pictures& p = pictures();
    clearShown();
    for (auto _ : state) {
        std::uint8_t bytes[3];
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                GetRgbPixel(p.source, x, y, bytes);
                SetRgbPixel(p.shown, x, y,
                            p.tables.B[bytes[0]] | (p.tables.G[bytes[1]] << 8) | (p.tables.R[bytes[2]] << 16));
            }
        benchmark::ClobberMemory();
    }
    if (shownChecked(state, QRect(0, 0, kWidth, kHeight)))
        setBytes(state);
}
BENCHMARK(BM_PixelAccessorLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TEVO_BENCH_WITH_OPENCV
// cv::LUT with a three-channel table on the same rows (wrapped, not copied), on one thread.
void BM_OpenCvLut(benchmark::State& state)
{
    Pictures& p = pictures();
    cv::setNumThreads(int(state.range(0)));
    const cv::Mat source(kHeight, kWidth, CV_8UC3, p.source.ScanLine(0), size_t(p.source.LineBytes()));
    cv::Mat shown(kHeight, kWidth, CV_8UC3, p.shown.ScanLine(0), size_t(p.shown.LineBytes()));
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i)
        lut.at<cv::Vec3b>(0, i) = cv::Vec3b(p.tables.B[size_t(i)], p.tables.G[size_t(i)], p.tables.R[size_t(i)]);
    clearShown();
    for (auto _ : state)
        cv::LUT(source, lut, shown);
    cv::setNumThreads(-1);
    if (shownChecked(state, QRect(0, 0, kWidth, kHeight)))
        setBytes(state);
}
BENCHMARK(BM_OpenCvLut)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv)
{
    std::printf("%d x %d colour picture (%.0f megapixels)%s\n", kWidth, kHeight, kWidth * double(kHeight) / 1e6,
#ifdef TEVO_BENCH_WITH_OPENCV
                ", compared with cv::LUT"
#else
                ", OpenCV not found: compared with the accessor loop only"
#endif
    );
    return benchstatus::RunAll(argc, argv);
}
