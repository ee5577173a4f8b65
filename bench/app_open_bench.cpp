// Opening the 1,000-image benchmark project through the main window against the reader alone.
// Target: the main window's OpenProject (access check, project scan, questions, progress, wait
// window, history, tree and caption) adds less than 10% to the reader's time.
// Every run checks what it opened: a non-zero status, a project short of an image, image point or
// object point, or (main window) a dialog shown while opening fails the run and the exit code.

#include "BenchMain.h"
#include "BenchProject.h"
#include "BenchStatus.h"
#include "ModalRun.h"
#include "ProjectLifecycle.h"
#include "TMainForm.h"

#include <QApplication>
#include <QStandardPaths>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace benchproject;

// The project file with one small picture that every image names (a missing picture would be
// reported at each opening).
struct BenchFiles {
    QTemporaryDir dir;
    QString project;
    bool ok = false;

    BenchFiles()
    {
        const QString picture = QDir(dir.path()).filePath(QStringLiteral("photo.png"));
        QImage image(8, 8, QImage::Format_RGB888);
        image.fill(Qt::gray);
        if (!image.save(picture))
            return;
        buildProject(picture);
        project = QDir(dir.path()).filePath(QStringLiteral("bench.tvj"));
        ok = WriteProjectFile(CurrentProject.get(), project, false) == 0;
    }
};

BenchFiles& files()
{
    static BenchFiles f;
    return f;
}

// The opened project holds every image with its points and every object point; the counts become
// counters.
bool expectOpened(benchmark::State& state)
{
    int points = 0;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (ProjectImages.Object(i)->ImagePoints)
            points += ProjectImages.Object(i)->ImagePoints->Count;
    const int objectPoints =
        ProjectObjects.Count() && ProjectObjects.Object(0)->Points ? ProjectObjects.Object(0)->Points->Count : 0;
    state.counters["images"] = ProjectImages.Count();
    state.counters["image_points"] = points;
    return benchstatus::Expect(state,
                               ProjectImages.Count() == imageCount && points == imageCount * pointsPerImage &&
                                   objectPoints == objectPointCount,
                               "the opened project holds " + std::to_string(ProjectImages.Count()) + " images, " +
                                   std::to_string(points) + " image points and " + std::to_string(objectPoints) +
                                   " object points");
}

bool filesWritten(benchmark::State& state)
{
    return benchstatus::Expect(state, files().ok, "the benchmark project could not be written");
}

void BM_ReaderOpen(benchmark::State& state)
{
    if (!filesWritten(state))
        return;
    ApplicationSettings.LoadWindows = 2;
    for (auto _ : state)
        if (!benchstatus::Check(state, openWithReader(files().project), "opening with the reader"))
            return;
    expectOpened(state);
}

// The life cycle's steps without a window (access check, scan, history, description).
void BM_LifecycleOpen(benchmark::State& state)
{
    if (!filesWritten(state))
        return;
    ResetProgramState();
    signIn();
    ApplicationSettings.LoadWindows = 2;
    TProjectHost host;
    TProjectLifecycle lifecycle(host);
    for (auto _ : state)
        if (!benchstatus::Check(state, lifecycle.OpenProject(files().project, true, 1), "the life cycle's OpenProject"))
            return;
    expectOpened(state);
}

void BM_MainWindowOpen(benchmark::State& state)
{
    if (!filesWritten(state))
        return;
    ResetProgramState();
    TMainForm form({QStringLiteral("tevo")});
    signIn();
    ApplicationSettings.LoadWindows = 2;
    int dialogs = 0;
    SetModalHook([&](QDialog&) { ++dialogs; });
    for (auto _ : state)
        if (!benchstatus::Check(state, form.OpenProject(files().project, true, 1), "the main window's OpenProject"))
            break;
    SetModalHook({});
    state.counters["dialogs"] = dialogs;
    if (!state.error_occurred() && expectOpened(state))
        benchstatus::Expect(state, dialogs == 0, std::to_string(dialogs) + " dialogs shown while opening");
}

BENCHMARK(BM_ReaderOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LifecycleOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return benchmain::RunMainWindowBench(argc, argv, [] {
        std::printf("Project of %d images x %d image points and %d object points; target: the main window's opening "
                    "under 110%% of the reader's time\n",
                    imageCount, pointsPerImage, objectPointCount);
    });
}
