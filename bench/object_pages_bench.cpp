// The object coordinates page of the object properties dialog with 1,000,000 points (numbers
// shuffled, one in a hundred repeated), driven through the real dialog on the offscreen platform:
// "Load all points", a header sort, "Multiple point numbers", deleting 500,000 selected rows and
// pasting 100,000 existing points answered "Yes to all". Prints one timed run of each first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "BenchMain.h"
#include "Bodies.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectPointActions.h"
#include "ObjectPointModel.h"
#include "ObjectPropertiesForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModelProperties.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>

namespace {

// Sets both the size of the number array and the length of every loop in makeObjectPoints, so the
// page always starts with exactly this many points.
constexpr int kObjectPagePoints = 1000000;

XYZcoordinates makeObjectPoints()
{
    // The numbers 1 to N are shuffled with the fixed seed 7, so every run builds the same order
    // and the same coordinates.
    std::vector<int> numbers(kObjectPagePoints);
    std::iota(numbers.begin(), numbers.end(), 1);
    std::mt19937 random(7);
    std::shuffle(numbers.begin(), numbers.end(), random);
    // Every hundredth entry (index 0, 100, 200, …) takes the number of the entry after it. With
    // 1,000,000 points that makes 10,000 numbers appear twice and leaves 10,000 numbers unused;
    // the last copy reads index 999,901, which is still inside the array.
    for (int i = 0; i < kObjectPagePoints; i += 100)
        numbers[size_t(i)] = numbers[size_t(i + 1)];
    // Coordinates come from the same generator after the shuffle, so they are fixed by the seed as
    // well.
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    XYZcoordinates points(kObjectPagePoints);
    for (int i = 0; i < kObjectPagePoints; ++i) {
        ObjectPointRecord& p = points[size_t(i)];
        SetObjectPoint(numbers[size_t(i)], p, coordinate(random), coordinate(random), coordinate(random));
        p.TimeStamp = 46000.5;
    }
    return points;
}

// Holds one dialog on a single body named "Million". Reset replaces the body's points and refills
// the page, and the benchmarks and the printed figures all work through this one shared instance.
struct ObjectPage {
    ObjectPage()
    {
        // The form member is built before this body runs, but the program state, project, units
        // and current object are all set before form.show() below.
        ResetProgramState();
        CurrentProject = std::make_unique<TProjectParameters>();
        LayoutSettings.MetricUnitsObject = 1;
        LayoutSettings.DecimalsObject = 3;
        body = ProjectObjects.NewBody(QStringLiteral("Million"));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        CurrentObject = body;
        // Questions: "Yes to all" where offered, else "No" (the row limit stays until asked for).
        SetModalHook([](QDialog& dialog) {
            // Only TMessageForm1 boxes are answered; any other modal dialog is left alone.
            auto* box = dynamic_cast<TMessageForm1*>(&dialog);
            if (!box)
                return;
            int chosen = -1;
            // Yes to all wins wherever it appears, and otherwise the first No is kept. For the
            // buttons Yes, No, Yes to all the choice is Yes to all; for Yes, No it is No.
            for (int i = 0; i < box->ButtonCount(); ++i)
                if (box->ButtonResult(i) == mrYesToAll || (chosen < 0 && box->ButtonResult(i) == mrNo))
                    chosen = i;
            // A question whose text starts with "Delete" is answered Yes, overriding the first
            // pass, so the deletes timed below go through.
            for (int i = 0; i < box->ButtonCount(); ++i)
                if (box->ButtonResult(i) == mrYes && box->MessageLines().join(QString()).startsWith(QStringLiteral("Delete")))
                    chosen = i;
            // If no button matched, nothing is clicked.
            if (chosen >= 0)
                box->Button(chosen)->click();
        });
        form.setProperty("Tag", 2);
        form.show();
        // The coordinates page is taken as the tab widget's page at index 2.
        page = qobject_cast<TObjectCoordinatesPage*>(form.PageControl1->widget(2));
    }
    // Clears the hook so it cannot outlive this object.
    ~ObjectPage() { SetModalHook({}); }

    // Fresh points, the first 1000 rows shown.
    void Reset(const XYZcoordinates& points)
    {
        // Copies the shared points, so the master set stays as built. Count is kept equal to the
        // vector size.
        body->Points->Points = points;
        body->Points->Count = int(points.size());
        // Invalidates the body's point index because the array behind it has just been replaced.
        body->Points->InvalidatePointIndex();
        form.LoadAllPoints = false;
        page->FillPointList();
        // Repaint and then processEvents, so pending events are handled within the same step,
        // including inside timed regions.
        Paint();
    }
    void LoadAll()
    {
        page->AllePunkteladen1Click();
        Paint();
    }
    void Paint()
    {
        page->ListView3DCoords->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // The first half of the rows sorted by X: 500,000 points scattered over the array.
    void SelectHalf()
    {
        page->ColumnClick(1);
        // Half of the current rows, counted from the top: with 1,000,000 rows these are rows 0 to
        // 499,999.
        std::vector<int> rows(size_t(page->Model().rowCount() / 2));
        std::iota(rows.begin(), rows.end(), 0);
        page->SelectRows(rows);
    }

    TBodyRecord* body = nullptr;
    TObjectPropertiesForm form;
    TObjectCoordinatesPage* page = nullptr;
};

// Kept to the end of the run: the dialog must not outlive the application object.
ObjectPage& objectPage()
{
    // A heap object behind a static pointer is never destroyed, unlike a plain static, whose
    // destructor would run after main has returned.
    static ObjectPage* p = new ObjectPage;
    return *p;
}

const XYZcoordinates& objectPoints()
{
    // Built once on first use and shared by all runs. Reset copies it, so no run can change it.
    static const XYZcoordinates p = makeObjectPoints();
    return p;
}

// 100,000 points whose numbers the object holds.
XYZcoordinates clipboardOfExisting()
{
    const XYZcoordinates& all = objectPoints();
    // Copies the records at indices 1000 to 100,999: 100,000 points.
    return XYZcoordinates(all.begin() + 1000, all.begin() + 101000);
}

void BM_LoadAllPoints(benchmark::State& state)
{
    ObjectPage& p = objectPage();
    for (auto _ : state) {
        // Only LoadAll is timed; the refill back to the first rows is not.
        state.PauseTiming();
        p.Reset(objectPoints());
        state.ResumeTiming();
        p.LoadAll();
    }
}
BENCHMARK(BM_LoadAllPoints)->Unit(benchmark::kMillisecond);

void BM_HeaderSort(benchmark::State& state)
{
    ObjectPage& p = objectPage();
    p.Reset(objectPoints());
    p.LoadAll();
    for (auto _ : state) {
        // Every iteration clicks the same header, so each click starts from the order the previous
        // click left.
        p.page->ColumnClick(1);
        p.Paint();
    }
}
BENCHMARK(BM_HeaderSort)->Unit(benchmark::kMillisecond);

void BM_MultiplePointNumbers(benchmark::State& state)
{
    ObjectPage& p = objectPage();
    p.Reset(objectPoints());
    p.LoadAll();
    // The page is not reset between iterations, so each call sees the state the previous one left.
    for (auto _ : state)
        p.page->MehrfachePunktnummern1Click();
}
BENCHMARK(BM_MultiplePointNumbers)->Unit(benchmark::kMillisecond);

void BM_DeleteHalf(benchmark::State& state)
{
    ObjectPage& p = objectPage();
    for (auto _ : state) {
        // Refill, load and select are untimed; only the delete, confirmed Yes by the hook, is
        // measured.
        state.PauseTiming();
        p.Reset(objectPoints());
        p.LoadAll();
        p.SelectHalf();
        state.ResumeTiming();
        p.page->Loeschen1Click();
    }
}
BENCHMARK(BM_DeleteHalf)->Unit(benchmark::kMillisecond);

void BM_PasteYesToAll(benchmark::State& state)
{
    ObjectPage& p = objectPage();
    const XYZcoordinates clipboard = clipboardOfExisting();
    for (auto _ : state) {
        state.PauseTiming();
        p.Reset(objectPoints());
        // The global clipboard is set on every iteration, outside the timing.
        PointClipboard = clipboard;
        state.ResumeTiming();
        p.page->Einfuegen1Click();
    }
}
BENCHMARK(BM_PasteYesToAll)->Unit(benchmark::kMillisecond);

void printObjectPageFigures()
{
    // Runs every step once, in order, on the same page: each step sees what the previous one left.
    ObjectPage& p = objectPage();
    std::printf("%d points on the object coordinates page (targets in brackets)\n", kObjectPagePoints);
    p.Reset(objectPoints());
    double t = benchmain::Seconds([&] { p.LoadAll(); });
    std::printf("  load all points:           %.3f s (< 0.2), %d rows\n", t, p.page->Model().rowCount());
    t = benchmain::Seconds([&] {
        p.page->ColumnClick(1);
        p.Paint();
    });
    std::printf("  header sort by X:          %.3f s (< 0.5)\n", t);
    std::vector<int> repeated;
    // Times the repeated-number search directly on the point array and the model's rows, without
    // the dialog, next to the same work done through the menu below.
    t = benchmain::Seconds([&] { repeated = RowsWithRepeatedObjectNumbers(p.body->Points->Points, p.page->Model().Rows()); });
    std::printf("  repeated numbers (hashing): %.3f s, %zu rows\n", t, repeated.size());
    t = benchmain::Seconds([&] { p.page->MehrfachePunktnummern1Click(); });
    std::printf("  multiple point numbers:    %.3f s (< 0.3), %zu rows selected\n", t, p.page->SelectedRows().size());
    p.SelectHalf();
    t = benchmain::Seconds([&] { p.page->Loeschen1Click(); });
    std::printf("  delete 500,000 selected:   %.3f s (< 0.3), %zu points left\n", t, p.body->Points->Points.size());
    // The delete left 500,000 points, so the page is refilled before pasting.
    p.Reset(objectPoints());
    PointClipboard = clipboardOfExisting();
    t = benchmain::Seconds([&] { p.page->Einfuegen1Click(); });
    std::printf("  paste 100,000, Yes to all: %.3f s (< 0.3), %zu points after\n", t, p.body->Points->Points.size());
}

}  // namespace

int main(int argc, char** argv)
{
    // Turns off buffering on stdout so each line is printed as soon as it is written.
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // figures show as they come
    // The platform must be chosen before QApplication is constructed.
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    return benchmain::Run(argc, argv, printObjectPageFigures);
}
