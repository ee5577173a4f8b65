// Saving and opening a large project: 1,000 images with 100 image points each, one camera and a
// body of 100,000 object points. Target: each under 2 seconds.
//
// Opening a project of many images: 40,000 and 200,000 image blocks (no points, no pictures), the
// project file alone. Target: 200,000 blocks well under 2 seconds (each new image number is looked
// up through the image list's index, not by a scan of every image read before).
//
// Opening is what the main window does: the project file with its settings blocks, cameras, image
// blocks and object file, then every image completed without pictures, and the image coordinate
// file read once.
//
// Every run checks what it timed: a save or open that returns a non-zero status, or an opened project
// that lacks an image, an image point or an object point of the saved one, fails the run, and the
// program exits with 1.

#include "BenchMain.h"
#include "BenchProject.h"
#include "BenchStatus.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace benchproject;

// The project in memory is the benchmark project: every image with its points, every object point.
// The counts become counters; false (run failed) when one is short.
bool expectBenchProject(benchmark::State& state)
{
    int points = 0;
    bool numbered = ProjectImages.Count() == imageCount;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        numbered = numbered && image->ImageNumber == i + 1;
        if (image->ImagePoints)
            points += image->ImagePoints->Count;
    }
    const int objectPoints =
        ProjectObjects.Count() && ProjectObjects.Object(0)->Points ? ProjectObjects.Object(0)->Points->Count : 0;
    state.counters["images"] = ProjectImages.Count();
    state.counters["image_points"] = points;
    state.counters["object_points"] = objectPoints;
    return benchstatus::Expect(state,
                               numbered && points == imageCount * pointsPerImage && objectPoints == objectPointCount,
                               "the opened project holds " + std::to_string(ProjectImages.Count()) + " images, " +
                                   std::to_string(points) + " image points and " + std::to_string(objectPoints) +
                                   " object points instead of " + std::to_string(imageCount) + ", " +
                                   std::to_string(imageCount * pointsPerImage) + " and " +
                                   std::to_string(objectPointCount));
}

void BM_SaveProject(benchmark::State& state)
{
    QTemporaryDir dir;
    buildProject();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.tvj"));
    for (auto _ : state)
        if (!benchstatus::Check(state, WriteProjectFile(CurrentProject.get(), path, false), "WriteProjectFile"))
            return;
    // What was saved reads back whole.
    if (!benchstatus::Check(state, openWithReader(path), "opening the saved project") ||
        !expectBenchProject(state))
        return;
    state.counters["bytes"] = double(QFileInfo(path).size() + QFileInfo(QDir(dir.path()).filePath(QStringLiteral("bench.pho"))).size() +
                                     QFileInfo(QDir(dir.path()).filePath(QStringLiteral("bench.xyz"))).size());
}

void BM_OpenProject(benchmark::State& state)
{
    QTemporaryDir dir;
    buildProject();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.tvj"));
    if (!benchstatus::Check(state, WriteProjectFile(CurrentProject.get(), path, false), "WriteProjectFile"))
        return;
    for (auto _ : state)
        if (!benchstatus::Check(state, openWithReader(path), "opening the project"))
            return;
    expectBenchProject(state);
}

// A saved project without images, then the given number of short image blocks (number, state,
// file, camera, time stamp) put where the writer puts its image blocks.
bool writeManyImageBlocks(const QString& path, int count)
{
    startWithBenchCamera();
    CurrentProject = std::make_unique<TProjectParameters>();
    if (WriteProjectFile(CurrentProject.get(), path, false) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    file.close();
    const QByteArray section = "# Images\r\n";
    const qsizetype at = text.indexOf(section);
    if (at < 0)
        return false;
    QByteArray blocks;
    blocks.reserve(qsizetype(count) * 120);
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        blocks += "#\r\nImageNumber=" + n + "\r\nImageActive=1\r\nImageFile=photo" + n +
                  ".jpg\r\nCameraName=Bench camera\r\nTimeStampDays=45000\r\n";
    }
    text.insert(at + section.size(), blocks);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size() && file.flush();
}

void BM_OpenManyImageBlocks(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("many.tvj"));
    if (!benchstatus::Expect(state, writeManyImageBlocks(path, count), "the project of many image blocks not written"))
        return;
    for (auto _ : state)
        if (!benchstatus::Check(state, readProjectFile(path), "ReadProjectFile"))
            return;
    const TImageRecord* last = ProjectImages.Count() ? ProjectImages.Object(ProjectImages.Count() - 1) : nullptr;
    if (!benchstatus::Expect(state, ProjectImages.Count() == count && last && last->ImageNumber == count &&
                                        last->ImageFile.endsWith(QStringLiteral("photo%1.jpg").arg(count)),
                             std::to_string(ProjectImages.Count()) + " images read instead of " + std::to_string(count)))
        return;
    state.counters["images"] = ProjectImages.Count();
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenManyImageBlocks)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QGuiApplication app(argc, argv);
    return benchmain::Run(argc, argv, [] {
        std::printf("Project of %d images x %d image points and %d object points; target: save and open each under "
                    "2 s\n",
                    imageCount, pointsPerImage, objectPointCount);
        std::printf("Projects of 40,000 and 200,000 image blocks; target: 200,000 open well under 2 s\n");
    });
}
