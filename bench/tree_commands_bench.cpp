// The project tree's commands over the 1,000-image benchmark project (100 image points per image,
// no pictures): Delete of every image answered All, Duplicate of every image, Sort of the images in
// reverse order, Duplicate and Sort of 1,000 objects. Target: each under 0.5 s beyond picture I/O.

#include "BenchMain.h"
#include "BenchProject.h"
#include "ModalRun.h"
#include "TreeCommandRules.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using namespace benchproject;

// Takes the image pointers in list order. It must run after each rebuild, because buildProject
// replaces the records.
std::vector<TImageRecord*> allImages()
{
    std::vector<TImageRecord*> images;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        images.push_back(ProjectImages.Object(i));
    return images;
}

void BM_DeleteAllImagesAnsweredAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Rebuilt untimed each iteration, because the previous iteration's delete left the project
        // changed. The fixed count of five iterations bounds the number of rebuilds.
        buildProject();
        const std::vector<TImageRecord*> selected = allImages();
        state.ResumeTiming();
        TDeleteDecisions decisions;
        // The answer callback returns mrAll for every image, so no image is kept back. The second
        // callback does nothing, which leaves only the list work to be timed.
        const int deleted = DeleteImagesAsked(
            ProjectImages, selected, decisions, [](const TImageRecord&) { return int(mrAll); },
            [](TImageRecord*) {});
        if (deleted != imageCount)
            benchstatus::Fail(state, "not every image deleted");
    }
}
BENCHMARK(BM_DeleteAllImagesAnsweredAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DuplicateAllImages(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        buildProject();
        const std::vector<TImageRecord*> selected = allImages();
        state.ResumeTiming();
        const std::vector<TImageRecord*> made = DuplicateImages(ProjectImages, selected);
        // Duplicates are added to the same list, so its count must end at exactly twice
        // imageCount.
        if (static_cast<int>(made.size()) != imageCount || ProjectImages.Count() != 2 * imageCount)
            benchstatus::Fail(state, "not every image duplicated");
    }
}
BENCHMARK(BM_DuplicateAllImages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortReversedImages(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        buildProject();
        // Reverse the list: every entry has to move.
        for (int i = 0; i < ProjectImages.Count(); ++i)
            ProjectImages.Object(i)->ImageNumber = imageCount - i;
        // Rekeyed untimed, so the timed sort starts from a list keyed by the new numbers.
        RekeyImageList(ProjectImages);
        state.ResumeTiming();
        SortImagesByNumber(ProjectImages);
        // Only the first entry is checked; after a correct sort it holds number 1.
        if (ProjectImages.Object(0)->ImageNumber != 1)
            benchstatus::Fail(state, "not sorted");
    }
}
BENCHMARK(BM_SortReversedImages)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DuplicateAndSortObjects(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Resets the project untimed before every iteration, so the objects from the previous
        // iteration are gone.
        startWithBenchCamera();
        std::vector<TBodyRecord*> bodies;
        for (int i = 0; i < imageCount; ++i)
            bodies.push_back(ProjectObjects.NewBody(QStringLiteral("Body%1").arg(imageCount - i)));
        state.ResumeTiming();
        DuplicateObjects(ProjectObjects, bodies);
        SortObjectsByName(ProjectObjects);
        if (ProjectObjects.Count() != 2 * imageCount)
            benchstatus::Fail(state, "not every object duplicated");
    }
}
BENCHMARK(BM_DuplicateAndSortObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    // Only a QGuiApplication is made, since no widgets are created.
    QGuiApplication app(argc, argv);
    return benchmain::Run(argc, argv, [] {
        std::printf("Tree commands over %d images / objects; target: each under 500 ms\n", imageCount);
    });
}
