// The enabling rules of the main window on a large project: 1,000 images of 100 image points each
// and 100 objects. Target: UpdateMenuState (state record, rules, applying them to every action and
// control) under 1 ms, independent of the number of points.

#include "BenchMain.h"
#include "BenchProject.h"
#include "MenuState.h"
#include "TMainForm.h"

#include <QApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace benchproject;

inline constexpr int objectCount = 100;

void buildLargeProject()
{
    buildProject();
    for (int i = ProjectObjects.Count(); i < objectCount; ++i)
        ProjectObjects.NewBody(QStringLiteral("Object %1").arg(i + 1));
    CurrentImage = ProjectImages.Object(0);
    CurrentObject = ProjectObjects.Object(0);
    CurrentCamera = ProjectCameras.Object(0);
}

void BM_ComputeMenuStates(benchmark::State& state)
{
    TMenuState s;
    s.ProjectOpen = true;
    s.ImageCount = imageCount;
    s.Object = true;
    for (auto _ : state) {
        const TMenuStates states = ComputeMenuStates(s);
        benchmark::DoNotOptimize(states);
    }
}

void BM_UpdateMenuState(benchmark::State& state)
{
    TMainForm form({QStringLiteral("tevo")});
    buildLargeProject();
    for (auto _ : state)
        form.UpdateMenuState();
    state.counters["images"] = ProjectImages.Count();
    state.counters["objects"] = ProjectObjects.Count();
    ResetProgramState();
}

BENCHMARK(BM_ComputeMenuStates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateMenuState)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return benchmain::RunMainWindowBench(argc, argv, [] {
        std::printf("Project of %d images x %d image points and %d objects; target: UpdateMenuState under 1 ms\n",
                    imageCount, pointsPerImage, objectCount);
    });
}
