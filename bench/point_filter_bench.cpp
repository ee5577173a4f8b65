// The point filter on large data: 1,000,000 object points with half of them matching (count, then
// Deactivate, Replace or Delete), against a plain loop doing the same tests and changes; identical
// points over 100 images of 10,000 points; the selection dialog's Execute on 1,000,000 rows with a
// range far wider than the list.
#include <benchmark/benchmark.h>

#include "BenchStatus.h"

#include "Bodies.h"
#include "FilterEngine.h"
#include "ImageRecord.h"
#include "SelectionRows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

constexpr int PointCount = 1000000;
constexpr int ImageCount = 100;
// ImageCount x ImagePoints gives the 1,000,000 image points of BM_IdenticalPoints, half of which,
// 500,000, are the expected count.
constexpr int ImagePoints = 10000;

const TBodyRecord& sourceBody()
{
    // Built once, on the first call, and kept until exit; seed 3 gives the same coordinates on
    // every run. The benchmarks never change it and work on copies made by freshBody.
    static const std::unique_ptr<TBodyRecord> body = [] {
        auto b = std::make_unique<TBodyRecord>();
        b->Points = std::make_unique<TCoordinateListXYZ>(b.get());
        b->Points->Points.reserve(PointCount);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
        ObjectPointRecord p;
        for (int n = 1; n <= PointCount; ++n) {
            SetObjectPoint(n, p, coordinate(random), coordinate(random), coordinate(random));
            // Codes cycle through 0..9 and every sigma is 0.1, so the code test always passes and
            // NOT sigma X 5..6 never excludes a point. Only the number range decides: 1..500,000
            // gives exactly 500,000 matches.
            p.PointCode = n % 10;
            p.SX = p.SY = p.SZ = 0.1;
            b->Points->Points.push_back(p);
        }
        // The vector was filled directly, so Count is set to match it and the point index is
        // marked stale.
        b->Points->Count = PointCount;
        b->Points->InvalidatePointIndex();
        return b;
    }();
    return *body;
}

// Number 1..500000 AND Z -1e6..1e6 AND code 0..9 NOT sigma X 5..6: half the points pass.
FilterCriteria halfCriteria()
{
    FilterCriteria c(ObjectPointCriterionCount);
    // Fills one criterion slot, indexed by its op constant, with an inclusive range and the
    // combinator that links it to the others.
    auto set = [&c](int i, double from, double to, std::uint8_t combinator) {
        c[size_t(i)].Active = true;
        c[size_t(i)].FromValue = from;
        c[size_t(i)].ToValue = to;
        c[size_t(i)].Combinator = combinator;
    };
    set(opNumber, 1, PointCount / 2, FilterAnd);
    set(opZ, -1e6, 1e6, FilterAnd);
    set(opCode, 0, 9, FilterAnd);
    set(opSigmaX, 5, 6, FilterNot);
    // Replace writes 0.2 into sigma X, as the plain loop does. 0.2 still lies outside 5..6, so the
    // replaced points still pass the NOT test.
    c[opSigmaX].HasNewValue = true;
    c[opSigmaX].NewValue = 0.2;
    ApplyFirstOrRule(c);
    return c;
}

std::unique_ptr<TBodyRecord> freshBody()
{
    auto body = std::make_unique<TBodyRecord>();
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    // Every iteration needs its own copy because Deactivate, Replace and Delete all change the
    // points, and Delete also shortens the list.
    CopyPointListXYZ(*sourceBody().Points, body->Points.get());
    return body;
}

void BM_FilterObjectPoints(benchmark::State& state)
{
    const FilterAction action = FilterAction(state.range(0));
    const FilterCriteria criteria = halfCriteria();
    for (auto _ : state) {
        // Copying and freeing the million points are kept out of the timing, so only the count and
        // the change are measured.
        state.PauseTiming();
        auto body = freshBody();
        state.ResumeTiming();
        const long long counted = FilterObjectPoints(*body, criteria, action, false);
        const long long applied = FilterObjectPoints(*body, criteria, action, true);
        benchmark::DoNotOptimize(counted + applied);
        // The applying call must report 500,000 for every action, the same number as the count
        // call before it.
        if (counted != PointCount / 2 || applied != counted)
            benchstatus::Fail(state, "unexpected count");
        state.PauseTiming();
        body.reset();
        state.ResumeTiming();
    }
}
// The action travels as an int and is read back with FilterAction(state.range(0)); each action
// gets five iterations.
BENCHMARK(BM_FilterObjectPoints)->Arg(int(FilterAction::Deactivate))->Arg(int(FilterAction::Replace))
    ->Arg(int(FilterAction::Delete))->Unit(benchmark::kMillisecond)->Iterations(5);

// The same tests written out by hand: the yardstick for the engine.
bool plainTest(const ObjectPointRecord& p)
{
    // Mirrors halfCriteria bound for bound, with inclusive ends, so both benchmarks test and
    // change the same points of the same copy.
    const bool number = p.PointNumber >= 1 && p.PointNumber <= PointCount / 2;
    const bool z = p.Z >= -1e6 && p.Z <= 1e6;
    const bool code = p.PointCode >= 0 && p.PointCode <= 9;
    const bool sigma = p.SX >= 5 && p.SX <= 6;
    return number && z && code && !sigma;
}

void BM_PlainLoop(benchmark::State& state)
{
    const FilterAction action = FilterAction(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto body = freshBody();
        state.ResumeTiming();
        XYZcoordinates& points = body->Points->Points;
        long long counted = 0;
        // Counting is a separate pass, like the engine's first call.
        for (const ObjectPointRecord& p : points)
            counted += plainTest(p);
        if (action == FilterAction::Delete) {
            points.erase(std::remove_if(points.begin(), points.end(), plainTest), points.end());
        } else {
            for (ObjectPointRecord& p : points)
                if (plainTest(p)) {
                    if (action == FilterAction::Deactivate)
                        p.PointOff = 1;
                    else
                        p.SX = 0.2;
                }
        }
        // DoNotOptimize on the count and on the buffer keeps the compiler from dropping loops
        // whose results are never read.
        benchmark::DoNotOptimize(counted);
        benchmark::DoNotOptimize(points.data());
        state.PauseTiming();
        body.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainLoop)->Arg(int(FilterAction::Deactivate))->Arg(int(FilterAction::Replace))
    ->Arg(int(FilterAction::Delete))->Unit(benchmark::kMillisecond)->Iterations(5);

// 100 images of 10,000 points, numbers shuffled per image; 5,000 numbers are in every image.
std::vector<std::unique_ptr<TImageRecord>> makeImages()
{
    std::vector<std::unique_ptr<TImageRecord>> images;
    std::mt19937 random(5);
    for (int k = 0; k < ImageCount; ++k) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = k + 1;
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        std::vector<int> numbers(ImagePoints);
        for (int i = 0; i < ImagePoints; ++i)
            numbers[size_t(i)] = i < ImagePoints / 2 ? i + 1 : (k + 1) * 100000 + i;
        // One generator with seed 5 shuffles all the images in turn, so each image gets a
        // different but repeatable order.
        std::shuffle(numbers.begin(), numbers.end(), random);
        ImagePointRecord p;
        for (int n : numbers) {
            SetImagePoint(n, 0, p, n * 0.001, n * 0.002);
            image->ImagePoints->Points.push_back(p);
        }
        // Count is set by hand to the 10,000 points pushed into the vector.
        image->ImagePoints->Count = ImagePoints;
        images.push_back(std::move(image));
    }
    return images;
}

void BM_IdenticalPoints(benchmark::State& state)
{
    auto images = makeImages();
    std::vector<TImageRecord*> selected;
    for (auto& image : images)
        selected.push_back(image.get());
    for (auto _ : state) {
        const long long counted = FilterIdenticalPoints(selected, FilterAction::Deactivate, false);
        const long long applied = FilterIdenticalPoints(selected, FilterAction::Deactivate, true);
        if (counted != (long long)ImageCount * ImagePoints / 2 || applied != counted)
            benchstatus::Fail(state, "unexpected count");
        state.PauseTiming();
        // Untimed reset: every point is switched back on, so the next iteration finds the same
        // 500,000 points to deactivate.
        for (auto& image : images)
            for (ImagePointRecord& p : image->ImagePoints->Points)
                p.PointOff = 0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IdenticalPoints)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectionExecute(benchmark::State& state)
{
    SelectionRows rows;
    rows.reserve(PointCount);
    for (int n = 1; n <= PointCount; ++n)
        rows.push_back(MakeSelectionRow(QString::number(n), {}, nullptr, false));
    for (auto _ : state) {
        // 1-100000000 covers every row, and 17, 20-30 and 99 fall inside it. The check expects
        // exactly 1,000,000, so a row matched by several parts counts once.
        const SelectionCounts counts = ExecuteSelection(rows, QStringLiteral("1-100000000, 17, 20-30, 99"), {}, nullptr, 1);
        if (counts.Selected != PointCount)
            benchstatus::Fail(state, "unexpected count");
    }
}
BENCHMARK(BM_SelectionExecute)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

TEVO_BENCH_MAIN()
