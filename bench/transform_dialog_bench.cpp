// The coordinate transformation dialog on two bodies of 1,000,000 points each (the target holds the
// source's numbers in reverse order). Targets: both lists filled and painted < 0.5 s, a transfer of
// checks < 0.2 s, Apply of all points into a new object < 0.5 s.

#include "BenchMain.h"
#include "BenchHost.h"
#include "3DtransForm.h"
#include "Bodies.h"
#include "CoordTransformation.h"
#include "CoordTransformationListModel.h"
#include "ProgramState.h"
#include "Rotations.h"

#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// Shared by both bodies and the baseline, so source and target carry the same point numbers, 1 to
// kPoints.
constexpr int kPoints = 1000000;


// Builds a body of kPoints points in the global project and returns it; the project owns it. The
// fixed seed makes every call draw the same coordinate sequence, so source and target start from
// identical raw coordinates and differ only by t and by order. With reversed set, point i goes to
// slot kPoints-1-i, so number 1 lands in the last slot and number 1000000 in slot 0.
TBodyRecord* makeBody(const QString& name, bool reversed, const ExteriorOrientation* t)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    TBodyRecord* body = ProjectObjects.NewBody(name);
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    // Sized before the loop because the reversed case writes slots out of order and cannot append.
    body->Points->Points.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        ObjectPointRecord p;
        SetObjectPoint(i + 1, p, coordinate(random), coordinate(random), coordinate(random));
        // The input is a temporary copy of p, so the transform reads the untransformed coordinates
        // while it writes into p.
        if (t)
            TransformPoint3D(*t, ObjectPointRecord(p), p);
        body->Points->Points[static_cast<size_t>(reversed ? kPoints - 1 - i : i)] = p;
    }
    // Count is kept apart from the vector's size and is set only once every slot is filled.
    body->Points->Count = kPoints;
    // The points were written straight into the vector, so the point index is invalidated once,
    // after the fill.
    body->Points->InvalidatePointIndex();
    // Bounds are computed once, over the finished list.
    UpdateBoundsXYZ(*body->Points);
    return body;
}

// Order matters: the program state is reset before the bodies go into the global project, and the
// source is made first so that it is Object(0) and the target is Object(1).
struct Fixture {
    TBenchHost host;
    std::unique_ptr<TPhoto3DtransForm1> form;
    Fixture()
    {
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        ExteriorOrientation t;
        // Scale, rotation and an X shift make the target a genuinely transformed copy of the
        // source and not a bare renumbering.
        t.MeanScale = 1.001;
        RotationMatrix(t.RotationMatrix, 0, 0.01, 0.02, 0.3);
        t.X0 = 100.0;
        makeBody(QStringLiteral("Source"), false, nullptr);
        makeBody(QStringLiteral("Target"), true, &t);
        form = std::make_unique<TPhoto3DtransForm1>(&host);
        form->SourceObject = ProjectObjects.Object(0);
        form->TargetObject = ProjectObjects.Object(1);
        form->show();
        // Handles the events queued by show before any timing starts.
        QApplication::processEvents();
    }
};

benchmain::LazyFixture<Fixture> theFixture;  // widgets go before the application object

Fixture& fixture()
{
    return theFixture.get();
}

// Each iteration refills both lists and repaints both views synchronously, so painting is part of
// the measured time. The rows counter should read 2,000,000.
void BM_FillBothLists(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.form->FillPointLists(true, true);
        f.form->ListView3->viewport()->repaint();
        f.form->ListView1->viewport()->repaint();
    }
    state.counters["rows"] = f.form->SourceModel().rowCount() + f.form->TargetModel().rowCount();
}
BENCHMARK(BM_FillBothLists)->Unit(benchmark::kMillisecond);

// Every other source row checked, then carried to the target (numbers in reverse order there).
void BM_TransferChecks(benchmark::State& state)
{
    Fixture& f = fixture();
    // Filled once outside the loop so that the check pattern set below applies to the list that
    // every iteration transfers.
    f.form->FillPointLists(true, true);
    TTransformationPointList& source = f.form->SourceModel().List();
    // Clears the check on rows 0, 2, 4 and so on, so the transfer has to carry a mixed pattern.
    for (int row = 0; row < source.RowCount(); row += 2)
        source.SetChecked(row, false);
    int checked = 0;
    for (auto _ : state) {
        // The source checks never change inside the loop, so every iteration repeats the same
        // work.
        f.form->TransferToTarget();
        f.form->ListView1->viewport()->repaint();
        checked = f.form->TargetModel().List().CheckedCount();
    }
    state.counters["checked"] = checked;
}
BENCHMARK(BM_TransferChecks)->Unit(benchmark::kMillisecond);

// All checked source points transformed by the 3D parameters into a fresh object.
void BM_ApplyAllPoints(benchmark::State& state)
{
    Fixture& f = fixture();
    f.form->FillPointLists(true, true);
    // Checks every source row so that Apply handles all 1,000,000 points.
    f.form->SourceModel().List().SetAll(1);
    ExteriorOrientation applied;
    RotationMatrix(applied.RotationMatrix, 0, 0.01, 0.02, 0.3);
    int written = 0;
    for (auto _ : state) {
        // Making and freeing the destination are both left out of the timing, so only
        // ApplyTransformation is measured.
        state.PauseTiming();
        TBodyRecord destination;
        state.ResumeTiming();
        const TApplyCounts counts = ApplyTransformation(applied, tmHelmert7, 1, f.form->SourceModel().List(),
                                                        &f.form->TargetModel().List(), destination, false);
        // Added counts the points newly written to the destination.
        written = counts.Added;
        state.PauseTiming();
        destination.Points.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = written;
}
BENCHMARK(BM_ApplyAllPoints)->Unit(benchmark::kMillisecond);

// The floor of writing a million new points here: the records of a fresh list written once.
void BM_BaselineFreshPointList(benchmark::State& state)
{
    for (auto _ : state) {
        XYZcoordinates points;
        points.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            ObjectPointRecord p;
            p.PointNumber = i + 1;
            points.push_back(p);
        }
        // Keeps the fill from being optimised away.
        benchmark::DoNotOptimize(points.data());
        state.PauseTiming();
        // Swapping with an empty vector releases the storage outside the timing; clear() would
        // keep the capacity.
        XYZcoordinates().swap(points);
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(sizeof(ObjectPointRecord)) * kPoints;
}
BENCHMARK(BM_BaselineFreshPointList)->Unit(benchmark::kMillisecond);

// Apply into an object that already holds every number, overwriting (the index lookups dominate).
void BM_ApplyOverwrite(benchmark::State& state)
{
    Fixture& f = fixture();
    f.form->FillPointLists(true, true);
    f.form->SourceModel().List().SetAll(1);
    ExteriorOrientation applied;
    // The destination is filled once, untimed, with every number. The loop's calls then pass true
    // as the last argument and count replacements instead of additions.
    TBodyRecord destination;
    ApplyTransformation(applied, tmHelmert7, 1, f.form->SourceModel().List(), nullptr, destination, false);
    int written = 0;
    for (auto _ : state) {
        const TApplyCounts counts = ApplyTransformation(applied, tmHelmert7, 1, f.form->SourceModel().List(),
                                                        &f.form->TargetModel().List(), destination, true);
        written = counts.Replaced;
    }
    state.counters["points"] = written;
}
BENCHMARK(BM_ApplyOverwrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The platform is chosen before the QApplication exists.
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    const int status = benchmain::Run(argc, argv, [] {
        std::printf("2 bodies x %d points; targets: fill both lists < 500 ms, transfer < 200 ms, apply < 500 ms\n",
                    kPoints);
    });
    // The fixture's widgets are freed here, while the application still exists.
    theFixture.reset();
    return status;
}
