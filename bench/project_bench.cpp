// Saving and opening a large project: 1,000 images with 100 image points each, one camera and a
// body of 100,000 object points. Target: each under 2 seconds.
//
// Opening is what the main window does: the project file with its settings blocks, cameras, image
// blocks and object file, then every image completed without pictures, and the image coordinate
// file read once.

#include "BenchProject.h"

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace benchproject;

void BM_SaveProject(benchmark::State& state)
{
    QTemporaryDir dir;
    buildProject();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.tvj"));
    for (auto _ : state) {
        const int status = WriteProjectFile(CurrentProject.get(), path, false);
        if (status != 0)
            state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(QFileInfo(path).size() + QFileInfo(QDir(dir.path()).filePath(QStringLiteral("bench.pho"))).size() +
                                     QFileInfo(QDir(dir.path()).filePath(QStringLiteral("bench.xyz"))).size());
}

void BM_OpenProject(benchmark::State& state)
{
    QTemporaryDir dir;
    buildProject();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.tvj"));
    if (WriteProjectFile(CurrentProject.get(), path, false) != 0) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        const int status = openWithReader(path);
        if (status != 0)
            state.SkipWithError("open failed");
    }
    int points = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImagePoints)
            points += ProjectImages.Object(i)->ImagePoints->Count;
    state.counters["images"] = ProjectImages.Count();
    state.counters["image_points"] = points;
    state.counters["object_points"] = ProjectObjects.Count() ? ProjectObjects.Object(0)->Points->Count : 0;
}

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("Project of %d images x %d image points and %d object points; target: save and open each under 2 s\n",
                imageCount, pointsPerImage, objectPointCount);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
