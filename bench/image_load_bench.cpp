// Loading a 100-megapixel JPEG and TIFF into a TmcmImage: time and peak memory, beside
// GraphicsMagick's own load of the same files.
//
// Every load runs in a child process of a small parent, so its peak resident size is its own.
// Counters: peak_MB (the child's peak above an idle child), pixels_MB (the loaded picture's rows),
// extra_copies ((peak - pixels) / pixels: 1.0 means one more copy of the pixels was held at once).
// Each load is checked in its child after the timed load: size 11548 x 8660 and a grid of pixels
// against the pattern that was written (blue, green and red each against its own channel), exact for
// TIFF, within 24 grey values for JPEG (quality 90; counter max_diff); a load that fails the check
// fails the run and the program's exit code.
//
//   build/bench/image_load_bench [--benchmark_filter=...]   (files go to a temporary folder, ~400 MB)

#include "BenchStatus.h"
#include "TmcmImage.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#ifdef TEVO_BENCH_WITH_GRAPHICSMAGICK
#include <Magick++.h>
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kWidth = 11548;  // 11548 x 8660 = 100.0 megapixels
constexpr int kHeight = 8660;

struct ChildResult {
    double seconds = 0;
    long peakKB = 0;
    long pixelBytes = 0;
    int status = -1;
    int maxDiff = -1;  // largest difference of the sampled pixels from the written pattern
};

// The pattern written into the files, in the picture's byte order (blue, green, red): gradients with a
// fine texture, neither trivially compressible nor noise.
void Pattern(int x, int y, std::uint8_t bgr[3]) {
    bgr[0] = std::uint8_t(x * 255 / kWidth);
    bgr[1] = std::uint8_t(y * 255 / kHeight);
    bgr[2] = std::uint8_t(((x ^ y) & 0x3F) + 96);
}

constexpr int kJpegTolerance = 24;

// Largest difference of a grid of pixels (read by pixel(x, y, bgr) in blue, green, red) from the pattern.
int PatternDifference(const std::function<void(int, int, std::uint8_t*)>& pixel) {
    int worst = 0;
    for (int y = 3; y < kHeight; y += 97)
        for (int x = 5; x < kWidth; x += 101) {
            std::uint8_t want[3], got[3];
            Pattern(x, y, want);
            pixel(x, y, got);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(want[c]) - int(got[c])));
        }
    return worst;
}

// Runs load in a child process and times it; check then looks at what was loaded, untimed. load
// returns the bytes of the loaded pixels (negative: failed), check the largest difference from the
// pattern (negative: the picture is not what was written).
ChildResult RunInChild(const std::function<long()>& load, const std::function<int()>& check = [] { return 0; }) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ChildResult r;
        const auto t0 = std::chrono::steady_clock::now();
        r.pixelBytes = load();
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.maxDiff = r.pixelBytes >= 0 ? check() : -1;
        r.status = r.pixelBytes >= 0 && r.maxDiff >= 0 ? 0 : 1;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        r.peakKB = usage.ru_maxrss;
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    if (read(fds[0], &r, sizeof r) != sizeof r) r.status = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

struct Files {
    QTemporaryDir dir;
    QString jpeg, tiff;
    long idleKB = 0;
    bool ok = false;
};

Files& TestFiles() {
    static Files files = [] {
        Files f;
        f.jpeg = f.dir.filePath("big.jpg");
        f.tiff = f.dir.filePath("big.tif");
        const QString jpeg = f.jpeg, tiff = f.tiff;
        const ChildResult made = RunInChild([&]() -> long {
            TmcmImage image(kWidth, kHeight, IF_RGB24);
            if (image.IsEmpty()) return -1;
            // Gradients with a fine texture: neither trivially compressible nor noise.
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t* row = image.ScanLine(y);
                for (int x = 0; x < kWidth; ++x, row += 3)
                    Pattern(x, y, row);
            }
            image.SetQuality(90);
            if (image.SaveToFile(jpeg) != 0 || image.SaveToFile(tiff) != 0) return -1;
            return 0;
        });
        f.ok = made.status == 0;
        f.idleKB = RunInChild([] { return 0L; }).peakKB;
        return f;
    }();
    return files;
}

// False (run failed) when the child's load or its check failed.
bool Checked(benchmark::State& state, const ChildResult& r, bool tiff) {
    if (!benchstatus::Expect(state, r.status == 0, "load failed or the picture is not 11548 x 8660 colour"))
        return false;
    const int tolerance = tiff ? 0 : kJpegTolerance;
    return benchstatus::Expect(state, r.maxDiff >= 0 && r.maxDiff <= tolerance,
                               "pixels differ from the written pattern by " + std::to_string(r.maxDiff) +
                                   " (tolerance " + std::to_string(tolerance) + ")");
}

void Report(benchmark::State& state, const ChildResult& r, long idleKB) {
    state.SetIterationTime(r.seconds);
    const double peakMB = double(r.peakKB - idleKB) / 1024.0;
    const double pixelsMB = double(r.pixelBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMB;
    state.counters["pixels_MB"] = pixelsMB;
    state.counters["extra_copies"] = pixelsMB > 0 ? (peakMB - pixelsMB) / pixelsMB : 0;
    state.counters["MPix_per_s"] = double(kWidth) * kHeight / 1e6 / r.seconds;
    state.counters["max_diff"] = r.maxDiff;
}

void LoadTmcm(benchmark::State& state, bool tiff) {
    Files& files = TestFiles();
    if (!benchstatus::Expect(state, files.ok, "could not write the test files"))
        return;
    const QString name = tiff ? files.tiff : files.jpeg;
    for (auto _ : state) {
        TmcmImage image;
        const ChildResult r = RunInChild(
            [&]() -> long {
                if (image.LoadFromFile(name) != 0) return -1;
                return long(image.LineBytes()) * image.Height();
            },
            [&] {
                if (image.Width() != kWidth || image.Height() != kHeight || image.ImageFormat() != IF_RGB24) return -1;
                // Rows hold blue, green, red, as they were written.
                return PatternDifference([&](int x, int y, std::uint8_t* bgr) {
                    const std::uint8_t* p = image.ScanLine(y) + 3 * x;
                    std::copy(p, p + 3, bgr);
                });
            });
        if (!Checked(state, r, tiff))
            return;
        Report(state, r, files.idleKB);
    }
}

void BM_TmcmLoadJpeg(benchmark::State& state) { LoadTmcm(state, false); }
void BM_TmcmLoadTiff(benchmark::State& state) { LoadTmcm(state, true); }
BENCHMARK(BM_TmcmLoadJpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TmcmLoadTiff)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

#ifdef TEVO_BENCH_WITH_GRAPHICSMAGICK
void LoadMagick(benchmark::State& state, bool tiff) {
    Files& files = TestFiles();
    if (!benchstatus::Expect(state, files.ok, "could not write the test files"))
        return;
    const std::string name = (tiff ? files.tiff : files.jpeg).toStdString();
    for (auto _ : state) {
        std::unique_ptr<Magick::Image> loaded;  // made in the child, after the library's start
        const ChildResult r = RunInChild(
            [&]() -> long {
                try {
                    Magick::InitializeMagick(nullptr);
                    loaded = std::make_unique<Magick::Image>();
                    loaded->read(name);
                    // GraphicsMagick's own pixel cache (Q16: 8 bytes per pixel) counts as its pixels.
                    return long(loaded->columns()) * long(loaded->rows()) * long(sizeof(Magick::PixelPacket));
                } catch (const std::exception&) {
                    return -1;
                }
            },
            [&] {
                const Magick::Image& image = *loaded;
                if (long(image.columns()) != kWidth || long(image.rows()) != kHeight) return -1;
                return PatternDifference([&](int x, int y, std::uint8_t* bgr) {
                    const Magick::Color c = image.pixelColor(x, y);
                    const double scale = 255.0 / MaxRGB;
                    bgr[0] = std::uint8_t(std::lround(c.blueQuantum() * scale));
                    bgr[1] = std::uint8_t(std::lround(c.greenQuantum() * scale));
                    bgr[2] = std::uint8_t(std::lround(c.redQuantum() * scale));
                });
            });
        if (!Checked(state, r, tiff))
            return;
        Report(state, r, files.idleKB);
    }
}

void BM_GraphicsMagickLoadJpeg(benchmark::State& state) { LoadMagick(state, false); }
void BM_GraphicsMagickLoadTiff(benchmark::State& state) { LoadMagick(state, true); }
BENCHMARK(BM_GraphicsMagickLoadJpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphicsMagickLoadTiff)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchstatus::RunAll(argc, argv);
}
