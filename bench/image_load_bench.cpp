// Loading a 100-megapixel JPEG and TIFF into a TmcmImage: time and peak memory, beside
// GraphicsMagick's own load of the same files.
//
// Every load runs in a child process of a small parent, so its peak resident size is its own.
// Counters: peak_MB (the child's peak above an idle child), pixels_MB (the loaded picture's rows),
// extra_copies ((peak - pixels) / pixels: 1.0 means one more copy of the pixels was held at once).
//
//   build/bench/image_load_bench [--benchmark_filter=...]   (files go to a temporary folder, ~400 MB)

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

#include <chrono>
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
};

// Runs the job in a child process; the job returns the bytes of the loaded pixels (negative: failed).
ChildResult RunInChild(const std::function<long()>& job) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ChildResult r;
        const auto t0 = std::chrono::steady_clock::now();
        r.pixelBytes = job();
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.status = r.pixelBytes >= 0 ? 0 : 1;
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
                for (int x = 0; x < kWidth; ++x, row += 3) {
                    row[0] = std::uint8_t(x * 255 / kWidth);
                    row[1] = std::uint8_t(y * 255 / kHeight);
                    row[2] = std::uint8_t((x ^ y) & 0x3F) + 96;
                }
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

void Report(benchmark::State& state, const ChildResult& r, long idleKB) {
    state.SetIterationTime(r.seconds);
    const double peakMB = double(r.peakKB - idleKB) / 1024.0;
    const double pixelsMB = double(r.pixelBytes) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peakMB;
    state.counters["pixels_MB"] = pixelsMB;
    state.counters["extra_copies"] = pixelsMB > 0 ? (peakMB - pixelsMB) / pixelsMB : 0;
    state.counters["MPix_per_s"] = double(kWidth) * kHeight / 1e6 / r.seconds;
}

void LoadTmcm(benchmark::State& state, bool tiff) {
    Files& files = TestFiles();
    if (!files.ok) {
        state.SkipWithError("could not write the test files");
        return;
    }
    const QString name = tiff ? files.tiff : files.jpeg;
    for (auto _ : state) {
        const ChildResult r = RunInChild([&]() -> long {
            TmcmImage image;
            if (image.LoadFromFile(name) != 0) return -1;
            return long(image.LineBytes()) * image.Height();
        });
        if (r.status != 0) {
            state.SkipWithError("load failed");
            return;
        }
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
    if (!files.ok) {
        state.SkipWithError("could not write the test files");
        return;
    }
    const std::string name = (tiff ? files.tiff : files.jpeg).toStdString();
    for (auto _ : state) {
        const ChildResult r = RunInChild([&]() -> long {
            try {
                Magick::InitializeMagick(nullptr);
                Magick::Image image;
                image.read(name);
                // GraphicsMagick's own pixel cache (Q16: 8 bytes per pixel) counts as its pixels.
                return long(image.columns()) * long(image.rows()) * long(sizeof(Magick::PixelPacket));
            } catch (const std::exception&) {
                return -1;
            }
        });
        if (r.status != 0) {
            state.SkipWithError("load failed");
            return;
        }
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
