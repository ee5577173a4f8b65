// Opening the 1,000-image benchmark project through the main window against the reader alone.
// Target: the main window's OpenProject (access check, project scan, questions, progress, wait
// window, history, tree and caption) adds less than 10% to the reader's time.

#include "BenchMain.h"
#include "BenchProject.h"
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

void BM_ReaderOpen(benchmark::State& state)
{
    if (!files().ok) {
        state.SkipWithError("project not written");
        return;
    }
    ApplicationSettings.LoadWindows = 2;
    for (auto _ : state)
        if (openWithReader(files().project) != 0)
            state.SkipWithError("open failed");
    state.counters["images"] = ProjectImages.Count();
}

// The life cycle's steps without a window (access check, scan, history, description).
void BM_LifecycleOpen(benchmark::State& state)
{
    if (!files().ok) {
        state.SkipWithError("project not written");
        return;
    }
    ResetProgramState();
    signIn();
    ApplicationSettings.LoadWindows = 2;
    TProjectHost host;
    TProjectLifecycle lifecycle(host);
    for (auto _ : state)
        if (lifecycle.OpenProject(files().project, true, 1) != 0)
            state.SkipWithError("open failed");
    state.counters["images"] = ProjectImages.Count();
}

void BM_MainWindowOpen(benchmark::State& state)
{
    if (!files().ok) {
        state.SkipWithError("project not written");
        return;
    }
    ResetProgramState();
    TMainForm form({QStringLiteral("tevo")});
    signIn();
    ApplicationSettings.LoadWindows = 2;
    int dialogs = 0;
    SetModalHook([&](QDialog&) { ++dialogs; });
    for (auto _ : state)
        if (form.OpenProject(files().project, true, 1) != 0)
            state.SkipWithError("open failed");
    SetModalHook({});
    state.counters["images"] = ProjectImages.Count();
    state.counters["dialogs"] = dialogs;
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
