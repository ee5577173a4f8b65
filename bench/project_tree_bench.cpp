// The project tree on the 1,000-image benchmark project with 100 objects of 100,000 points in all,
// shown in a visible tree view. Targets: UpdateImageTree < 20 ms, UpdateObjectTree < 5 ms, selecting
// the current image < 1 ms.

#include "BenchMain.h"
#include "BenchProject.h"
#include "ModalRun.h"
#include "ProjectTree.h"
#include "TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace benchproject;

constexpr int objectCount = 100;

struct BenchTree {
    std::unique_ptr<TMainForm> form;
    QTreeView view;
    QComboBox combo;
    std::unique_ptr<TProjectTree> tree;
    int dialogs = 0;

    BenchTree()
    {
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("tevo")});
        buildProject();
        // The one large body becomes 100 objects sharing its points.
        ProjectObjects.Clear();
        for (int b = 0; b < objectCount; ++b) {
            TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Object %1").arg(b + 1));
            body->Points = std::make_unique<TCoordinateListXYZ>(body);
            const int count = objectPointCount / objectCount;
            body->Points->Points.reserve(count);
            for (int n = 0; n < count; ++n) {
                ObjectPointRecord p;
                SetObjectPoint(n + 1, p, 0.01 * n, 2.0 * b, 0.5 * (n % 100));
                body->Points->Points.push_back(p);
            }
            body->Points->Count = count;
        }
        CurrentImage = ProjectImages.Object(0);
        SetModalHook([this](QDialog&) { ++dialogs; });
        tree = std::make_unique<TProjectTree>(*form, view, &combo);
        view.resize(320, 800);
        view.show();
        tree->RebuildProjectTree(QStringLiteral("Project: bench.tvj"));
        tree->UpdateProjectTree();
        QCoreApplication::processEvents();
    }
    ~BenchTree() { SetModalHook({}); }
};

// Made in main, inside the application's life.
BenchTree* theBench = nullptr;

BenchTree& bench()
{
    return *theBench;
}

// Nothing changed since the last update: every row is compared, none is touched.
void BM_UpdateImageTree(benchmark::State& state)
{
    BenchTree& b = bench();
    for (auto _ : state)
        b.tree->UpdateImageTree();
    state.counters["rows"] = b.tree->Model().rowCount(b.tree->Model().GroupIndex(TreeNodeKind::Images));
    state.counters["dialogs"] = b.dialogs;
}

// One image gains and loses a description child, and one image is renamed: a few rows change.
void BM_UpdateImageTreeChanged(benchmark::State& state)
{
    BenchTree& b = bench();
    bool flip = false;
    TImageRecord* image = ProjectImages.Object(500);
    for (auto _ : state) {
        flip = !flip;
        image->ImageDescription = flip ? QStringLiteral("described") : QString();
        ProjectImages.Object(10)->ImageFile = flip ? QStringLiteral("/images/other.jpg") : QStringLiteral("/images/photo11.jpg");
        b.tree->UpdateImageTree();
    }
    image->ImageDescription.clear();
}

// From an empty images branch to 1,000 images with their children (opening a project).
void BM_UpdateImageTreeFromEmpty(benchmark::State& state)
{
    BenchTree& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.tree->RebuildProjectTree(QStringLiteral("Project: bench.tvj"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        b.tree->UpdateImageTree();
    }
    b.tree->UpdateProjectTree();
}

// The update and the view's layout and painting that follow it.
void BM_UpdateImageTreeAndPaint(benchmark::State& state)
{
    BenchTree& b = bench();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        ProjectImages.Object(500)->ImageDescription = flip ? QStringLiteral("described") : QString();
        b.tree->UpdateImageTree();
        b.view.viewport()->repaint();
    }
    ProjectImages.Object(500)->ImageDescription.clear();
}

void BM_UpdateObjectTree(benchmark::State& state)
{
    BenchTree& b = bench();
    for (auto _ : state)
        b.tree->UpdateObjectTree();
    state.counters["objects"] = b.tree->Model().rowCount(b.tree->Model().GroupIndex(TreeNodeKind::Objects));
}

// The current image's node and combo entry, stepping through the images.
void BM_SelectCurrentImage(benchmark::State& state)
{
    BenchTree& b = bench();
    int i = 0;
    for (auto _ : state) {
        i = (i + 137) % imageCount;
        b.tree->SelectImage(ProjectImages.Object(i));
    }
}

BENCHMARK(BM_UpdateImageTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateImageTreeChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateImageTreeFromEmpty)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UpdateImageTreeAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateObjectTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectCurrentImage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    benchmain::KeepUserSettingsAway();
    std::unique_ptr<BenchTree> tree;
    const int status = benchmain::Run(argc, argv, [&] {
        std::printf("Project tree: %d images x %d image points, %d objects of %d object points in all; targets: "
                    "UpdateImageTree < 20 ms, UpdateObjectTree < 5 ms, selecting the current image < 1 ms\n",
                    imageCount, pointsPerImage, objectCount, objectPointCount);
        tree = std::make_unique<BenchTree>();
        theBench = tree.get();
    });
    theBench = nullptr;
    tree.reset();
    return status;
}
