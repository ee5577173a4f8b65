// "Start" of the image-processing dialog over 20 colour pictures of 2000 x 1500 held only as files
// (the records without pictures): peak memory and time of the run with the overwrite button down,
// and of the run that keeps the results in the records.
//
// Each run is made in a child process of a small parent, so its peak resident size is its own.
// Counters: peak_MB (the child's peak during the run above an idle child that made the same
// records), picture_MB (one picture's pixels), pictures_held (peak / picture: how many pictures'
// worth were held at once). Each run is checked in its child after the run: every pixel of every
// file (overwrite) or every record's picture (kept) is the negative of the pattern written; a run
// that fails the check fails the benchmark and the program's exit code.
//
//   build/bench/image_correction_start_bench   (the files go to a temporary folder, ~180 MB)

#include "BenchStatus.h"
#include "ImageCorrRun.h"
#include "ImageRecord.h"
#include "ImageSteps.h"
#include "TmcmImage.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1500;
constexpr int kImages = 20;

std::uint8_t Pattern(int k, int x, int y, int c)
{
    return std::uint8_t((x * (c + 1) + y * 3 + k * 17 + ((x ^ y) & 0x1F)) & 0xFF);
}

struct ChildResult {
    double seconds = 0;
    long peakKB = 0;
    int status = -1;  // 0 when the run and its check passed
};

// Runs work in a child process; peakKB is the child's peak resident size when work returns, before
// check looks at the result.
ChildResult RunInChild(const std::function<int()>& work, const std::function<bool()>& check)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ChildResult r;
        const auto t0 = std::chrono::steady_clock::now();
        r.status = work();
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        r.peakKB = usage.ru_maxrss;
        if (r.status == 0 && !check())
            r.status = 1;
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    if (read(fds[0], &r, sizeof r) != sizeof r)
        r.status = -1;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

struct Files {
    QTemporaryDir dir;
    std::vector<QString> names;
    bool ok = false;
};

// The files are written in a child too: the parent stays without the pools of worker threads that
// picture work starts, which a forked child could not use.
Files& TestFiles()
{
    static Files files = [] {
        Files f;
        for (int k = 0; k < kImages; ++k)
            f.names.push_back(f.dir.filePath(QStringLiteral("picture%1.bmp").arg(k)));
        const std::vector<QString> names = f.names;
        const ChildResult made = RunInChild(
            [&names] {
                for (int k = 0; k < kImages; ++k) {
                    TmcmImage image(kWidth, kHeight, IF_RGB24);
                    for (int y = 0; y < kHeight; ++y) {
                        std::uint8_t* row = image.ScanLine(y);
                        for (int x = 0; x < kWidth; ++x)
                            for (int c = 0; c < 3; ++c)
                                row[3 * x + c] = Pattern(k, x, y, c);
                    }
                    if (image.SaveToFile(names[size_t(k)]) != 0)
                        return 1;
                }
                return 0;
            },
            [] { return true; });
        f.ok = made.status == 0;
        return f;
    }();
    return files;
}

bool IsNegative(const TmcmImage& picture, int k)
{
    if (picture.Width() != kWidth || picture.Height() != kHeight || picture.ImageFormat() != IF_RGB24)
        return false;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                if (row[3 * x + c] != 255 - Pattern(k, x, y, c))
                    return false;
    }
    return true;
}

struct Records {
    std::vector<std::unique_ptr<TImageRecord>> owned;
    std::vector<TImageRecord*> list;
    explicit Records(const std::vector<QString>& names)
    {
        for (int k = 0; k < kImages; ++k) {
            auto record = std::make_unique<TImageRecord>();
            record->ImageNumber = k + 1;
            record->ImageFile = names[size_t(k)];
            list.push_back(record.get());
            owned.push_back(std::move(record));
        }
    }
};

TImageStepList NegativeStep()
{
    TFuncLookupTable s;
    BuildLookupTable(s, lcIntensity, 1);
    s.Name = QStringLiteral("Negative");
    return {{StepCaption(s), s}};
}

void Start(benchmark::State& state, bool overwrite)
{
    Files& files = TestFiles();
    if (!benchstatus::Expect(state, files.ok, "could not write the test files"))
        return;
    // The baseline: a child that made the records and the step list, and ran nothing.
    const ChildResult idle = RunInChild(
        [&] {
            Records records(files.names);
            TImageStepList steps = NegativeStep();
            return records.list.size() == size_t(kImages) && !steps.empty() ? 0 : 1;
        },
        [] { return true; });
    for (auto _ : state) {
        // Every run on copies of the files: an overwriting run replaces them.
        QTemporaryDir run;
        std::vector<QString> names;
        for (const QString& name : files.names) {
            names.push_back(run.filePath(QFileInfo(name).fileName()));
            if (!benchstatus::Expect(state, QFile::copy(name, names.back()), "could not copy the test files"))
                return;
        }
        std::unique_ptr<Records> records;
        const ChildResult r = RunInChild(
            [&] {
                records = std::make_unique<Records>(names);
                TImageStepList steps = NegativeStep();
                TImageCorrRunOptions options;
                options.Overwrite = overwrite;
                const TImageCorrRunResult result = RunImageCorrection(records->list, steps, options);
                return result.Status == 0 && result.Changed == kImages ? 0 : 1;
            },
            [&] {
                for (int k = 0; k < kImages; ++k) {
                    const TImageRecord& image = *records->list[size_t(k)];
                    if (overwrite) {
                        TmcmImage saved;
                        if (image.Picture || saved.LoadFromFile(image.ImageFile) != 0 || !IsNegative(saved, k))
                            return false;
                    } else if (!image.Picture || !IsNegative(*image.Picture, k)) {
                        return false;
                    }
                }
                return true;
            });
        if (!benchstatus::Expect(state, r.status == 0 && idle.status == 0,
                                 "the run failed or a picture is not the negative of the one written"))
            return;
        state.SetIterationTime(r.seconds);
        const double pictureMB = double(kWidth) * kHeight * 3 / (1024.0 * 1024.0);
        const double peakMB = double(r.peakKB - idle.peakKB) / 1024.0;
        state.counters["peak_MB"] = peakMB;
        state.counters["picture_MB"] = pictureMB;
        state.counters["pictures_held"] = peakMB / pictureMB;
    }
}

void BM_StartOverwrite(benchmark::State& state) { Start(state, true); }
void BM_StartKeep(benchmark::State& state) { Start(state, false); }
BENCHMARK(BM_StartOverwrite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartKeep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchstatus::RunAll(argc, argv);
}
