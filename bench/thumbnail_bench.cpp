// Thumbnails of a folder of 20-megapixel JPEGs as the image browser makes them: decoded on worker
// threads at thumbnail size (the JPEG reader scales while decoding), against decoding each picture
// whole and scaling it down. Both run on two threads, as on a two-core machine.
//
// Counters: first_s (the first thumbnail in the model), all_s (every thumbnail), files, cpu_s (processor
// time of the whole process meanwhile: near 2 x all_s when the two cores were ours, less on a busy machine).
//
//   build/bench/thumbnail_bench             1,000 files (several GB in a temporary folder)
//   TEVO_THUMB_FILES=200 build/bench/thumbnail_bench   fewer files when disk or time is short

#include "BenchMain.h"
#include "ThumbnailModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kWidth = 5472;  // 5472 x 3648 = 20.0 megapixels
constexpr int kHeight = 3648;
constexpr int kThumb = 100;
constexpr int kThreads = 2;

int FileCount()
{
    const int n = qEnvironmentVariableIntValue("TEVO_THUMB_FILES");
    return n > 0 ? n : 1000;
}

// A few distinct pictures with smooth areas, edges and fine texture, so that the files have the size
// of camera JPEGs (several MB), copied to the count.
struct Folder {
    QTemporaryDir dir;
    QStringList files;
    Folder()
    {
        const int distinct = 4;
        for (int k = 0; k < distinct; ++k) {
            QImage image(kWidth, kHeight, QImage::Format_RGB32);
            for (int y = 0; y < kHeight; ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < kWidth; ++x) {
                    const unsigned texture = ((x * 2654435761u) ^ (y * 40503u)) >> 29;  // 0..7
                    const int band = ((x / 97 + y / 61 + k) % 3) * 40;
                    row[x] = qRgb((x / 24 + band + texture) & 0xFF, (y / 16 + texture) & 0xFF,
                                  ((x + y) / 40 + 30 * k + texture) & 0xFF);
                }
            }
            const QString name = dir.filePath(QStringLiteral("img%1.jpg").arg(k, 5, 10, QLatin1Char('0')));
            image.save(name, "JPEG", 90);
            files << name;
        }
        for (int i = distinct; i < FileCount(); ++i) {
            const QString name = dir.filePath(QStringLiteral("img%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            QFile::copy(files.at(i % distinct), name);
            files << name;
        }
        std::printf("%d files of %d x %d pixels, %.1f MB each\n", int(files.size()), kWidth, kHeight,
                    QFileInfo(files.first()).size() / 1048576.0);
    }
};

Folder& TestFolder()
{
    static Folder folder;
    return folder;
}

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void Report(benchmark::State& state, double first, double all, double cpu)
{
    state.counters["cpu_s"] = cpu;
    state.counters["first_s"] = first;
    state.counters["all_s"] = all;
    state.counters["files"] = TestFolder().files.size();
}

// The browser's way: the model decodes at thumbnail size in the background.
void BM_ThumbnailModel(benchmark::State& state)
{
    Folder& folder = TestFolder();
    QThreadPool::globalInstance()->setMaxThreadCount(kThreads);
    for (auto _ : state) {
        TThumbnailModel model;
        model.ThumbnailSize = kThumb;
        double first = -1;
        QElapsedTimer timer;
        const double cpu = ProcessSeconds();
        QEventLoop loop;
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &loop, [&] {
            if (first < 0)
                first = timer.nsecsElapsed() / 1e9;
        });
        QObject::connect(&model, &TThumbnailModel::Finished, &loop, &QEventLoop::quit);
        timer.start();
        model.SetFiles(folder.files);
        loop.exec();
        const double all = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(all);
        Report(state, first, all, ProcessSeconds() - cpu);
        if (model.Decoded() != folder.files.size())
            benchstatus::Fail(state, "not every thumbnail was decoded");
    }
}

// The plain way: every picture decoded whole, then scaled down.
void BM_FullDecodeAndScale(benchmark::State& state)
{
    Folder& folder = TestFolder();
    QThreadPool::globalInstance()->setMaxThreadCount(kThreads);
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpu = ProcessSeconds();
        timer.start();
        std::atomic<qint64> first{-1};
        const QList<QImage> thumbs = QtConcurrent::blockingMapped(folder.files, [&](const QString& file) {
            QImage full(file);
            QImage small = full.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            qint64 expected = -1;
            first.compare_exchange_strong(expected, timer.nsecsElapsed());
            return small;
        });
        const double all = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(all);
        Report(state, first.load() / 1e9, all, ProcessSeconds() - cpu);
        if (thumbs.size() != folder.files.size() || thumbs.first().isNull())
            benchstatus::Fail(state, "decoding failed");
    }
}

BENCHMARK(BM_ThumbnailModel)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FullDecodeAndScale)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchmain::Run(argc, argv);
}
