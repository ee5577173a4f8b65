// The image coordinates page of the image properties dialog with 100,000 points (numbers shuffled,
// one in a hundred repeated, a tenth of the points outside the sensor window), driven through the
// real dialog on the offscreen platform: filling the page, sorting by x', "Multiple point numbers",
// "Check image format", deleting a selection of 50,000 rows and copying and pasting one.
// Prints one timed run of each first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>

#include "BenchMain.h"
#include "ImagePointModel.h"
#include "ImagePropertiesForm.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <numeric>
#include <random>

namespace {

// Point numbers run from 1 to this count, so selecting every second row marks 50,000 of them.
constexpr int PointCount = 100000;

// The fixed seed 5 gives every run the same shuffle and coordinates. x' is drawn from [-4.4, 4.4]
// and y' from [-3.3, 3.3] after the 0.75 factor. Each lies inside the [-4, 4] by [-3, 3] window
// with probability 8/8.8, about 0.91.
XYcoordinates makePoints()
{
    std::vector<int> numbers(PointCount);
    std::iota(numbers.begin(), numbers.end(), 1);
    std::mt19937 random(5);
    std::shuffle(numbers.begin(), numbers.end(), random);
    // At i = 0, 100, … the entry takes its neighbour's number, so 1,000 numbers appear twice and
    // their displaced originals vanish. i + 1 reaches at most 99,901, which stays in range.
    for (int i = 0; i < PointCount; i += 100)
        numbers[size_t(i)] = numbers[size_t(i + 1)];
    std::uniform_real_distribution<double> coordinate(-4.4, 4.4);
    XYcoordinates points(PointCount);
    for (int i = 0; i < PointCount; ++i)
        SetImagePoint(numbers[size_t(i)], i % 7, points[size_t(i)], coordinate(random), coordinate(random) * 0.75);
    return points;
}

// One image record with its format window, made the current image and shown on the points page of
// a single form that every benchmark reuses.
struct Page {
    Page()
    {
        // Runs before the record goes into ProjectImages and becomes CurrentImage, so the page
        // sees only this image.
        ResetProgramState();
        auto record = std::make_unique<TImageRecord>();
        record->ImageNumber = 1;
        InteriorOrientation& io = record->Orientation.Interior;
        io.FormatXmin = -4;
        io.FormatXmax = 4;
        io.FormatYmin = -3;
        io.FormatYmax = 3;
        record->ImagePoints = std::make_unique<TCoordinateListXY>();
        // The raw pointer is taken before the move on the next line; ProjectImages owns the record
        // from then on.
        image = record.get();
        AddImageRecord(ProjectImages, std::move(record), false);
        CurrentImage = image;
        form.show();
        form.PageControl1->setCurrentIndex(TImagePropertiesForm::PagePoints);
        // Questions are answered Yes without a user.
        SetModalHook([](QDialog& dialog) {
            // Only TMessageForm1 dialogs are answered. If one has no button returning mrYes,
            // nothing is clicked and the modal run is left to the hook's caller.
            if (auto* box = dynamic_cast<TMessageForm1*>(&dialog))
                for (int i = 0; i < box->ButtonCount(); ++i)
                    if (box->ButtonResult(i) == mrYes)
                        box->Button(i)->click();
        });
    }
    // An empty hook stops later dialogs from being answered automatically.
    ~Page() { SetModalHook({}); }

    // Fresh points, list order, nothing selected.
    void Reset(const XYcoordinates& points)
    {
        image->ImagePoints->Points = points;
        image->ImagePoints->Count = int(points.size());
        // Called after Points and Count are replaced, because the list has been swapped wholesale.
        image->ImagePoints->InvalidatePointIndex();
        image->SelectedPoints.reset();
        // Column -1 clears the sort indicator, so ShowImagePoints shows rows in list order.
        form.ListView1->header()->setSortIndicator(-1, Qt::AscendingOrder);
        form.ShowImagePoints();
        Paint();
    }
    void SortByX()
    {
        // Column 1 is the x' column; RowsChecked verifies the ascending X this produces.
        form.ListView1->header()->setSortIndicator(1, Qt::AscendingOrder);
        Paint();
    }
    // The page as the user sees it: laid out and its visible rows painted.
    void Paint()
    {
        // repaint paints synchronously, and processEvents then handles whatever layout and events
        // that queued, so the timing includes them.
        form.ListView1->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // Every second row of the view.
    void SelectHalf()
    {
        std::vector<int> rows;
        // Rows 0, 2, 4, … of 100,000 give 50,000 view rows, counted in the shown (sorted) order
        // rather than list order.
        for (int r = 0; r < form.PointModel->rowCount(); r += 2)
            rows.push_back(r);
        form.SelectRows(rows);
    }
    // What deleting and copying start from: fresh points sorted by x', every second row selected.
    void ResetToSortedHalf(const XYcoordinates& points)
    {
        Reset(points);
        SortByX();
        SelectHalf();
    }

    // Not owned; the record lives in ProjectImages.
    TImageRecord* image = nullptr;
    TImagePropertiesForm form;
};

// Widgets go before the application object: a page left to the static destructors crashed the
// program's end.
benchmain::LazyFixture<Page> thePage;

// The page is built on first use, after main has created the QApplication.
Page& page()
{
    return thePage.get();
}

const XYcoordinates& points()
{
    // Built once, then shared by every benchmark, check and printFigures.
    static const XYcoordinates p = makePoints();
    return p;
}

// What the page must show after each step, from the points themselves.
int RepeatedNumberCount()
{
    // Two passes: count each number, then count the points whose number occurs more than once. The
    // 1,000 doubled numbers give exactly 2,000.
    std::map<int, int> count;
    for (const ImagePointRecord& q : points())
        ++count[q.PointNumber];
    int repeated = 0;
    for (const ImagePointRecord& q : points())
        repeated += count[q.PointNumber] > 1;
    return repeated;
}

int InsideFormatCount()
{
    int inside = 0;
    // Inclusive bounds, the same window Page sets on the interior orientation.
    for (const ImagePointRecord& q : points())
        inside += q.X >= -4 && q.X <= 4 && q.Y >= -3 && q.Y <= 3;
    return inside;
}

// The page's rows: their count and, when `sorted`, ascending x' in the shown order.
bool RowsChecked(benchmark::State& state, const Page& p, int rows, bool sorted)
{
    // Rows() maps each shown row to an index in Points, so the loop compares X in display order.
    const std::vector<int>& shown = p.form.PointModel->Rows();
    const XYcoordinates& list = p.image->ImagePoints->Points;
    bool ordered = true;
    // Runs only when sorted; starting at r = 1 leaves lists of zero or one row ordered.
    for (size_t r = 1; sorted && r < shown.size(); ++r)
        ordered = ordered && list[size_t(shown[r - 1])].X <= list[size_t(shown[r])].X;
    // The row count must match both rowCount and Rows(), so the model and its row map agree.
    return benchstatus::Expect(state, p.form.PointModel->rowCount() == rows && int(shown.size()) == rows && ordered,
                               std::to_string(p.form.PointModel->rowCount()) + " rows shown instead of " +
                                   std::to_string(rows) + (ordered ? "" : ", not in ascending x'"));
}

bool SelectedChecked(benchmark::State& state, const Page& p, int selected)
{
    const size_t got = p.form.SelectedRows().size();
    return benchstatus::Expect(state, got == size_t(selected),
                               std::to_string(got) + " rows selected instead of " + std::to_string(selected));
}

void BM_FillPage(benchmark::State& state)
{
    Page& p = page();
    // Each timed pass includes ShowImagePoints and the paint.
    for (auto _ : state)
        p.Reset(points());
    RowsChecked(state, p, PointCount, false);
}
BENCHMARK(BM_FillPage)->Unit(benchmark::kMillisecond);

void BM_SortByX(benchmark::State& state)
{
    Page& p = page();
    for (auto _ : state) {
        // The reset is untimed, so only the sort is measured; each sort starts from list order.
        state.PauseTiming();
        p.Reset(points());
        state.ResumeTiming();
        p.SortByX();
    }
    RowsChecked(state, p, PointCount, true);
}
BENCHMARK(BM_SortByX)->Unit(benchmark::kMillisecond);

void BM_MultiplePointNumbers(benchmark::State& state)
{
    Page& p = page();
    // Set up once. Every iteration clicks on the same sorted page, and the selection afterwards
    // must cover all 2,000 points with a repeated number.
    p.Reset(points());
    p.SortByX();
    for (auto _ : state)
        p.form.MehrfachePunktNummern1Click();
    SelectedChecked(state, p, RepeatedNumberCount());
}
BENCHMARK(BM_MultiplePointNumbers)->Unit(benchmark::kMillisecond);

void BM_CheckImageFormat(benchmark::State& state)
{
    Page& p = page();
    p.Reset(points());
    p.SortByX();
    for (auto _ : state)
        p.form.BildformatPruefen1Click();
    // The selection is expected to equal the points inside the format window.
    SelectedChecked(state, p, InsideFormatCount());
}
BENCHMARK(BM_CheckImageFormat)->Unit(benchmark::kMillisecond);

void BM_DeleteSelection(benchmark::State& state)
{
    Page& p = page();
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting consumes rows, so every iteration needs the full sorted list and a fresh half
        // selection.
        p.ResetToSortedHalf(points());
        state.ResumeTiming();
        p.form.Loeschen1Click();
    }
    // 100,000 − 50,000 = 50,000 rows must remain.
    RowsChecked(state, p, PointCount - PointCount / 2, false);
}
BENCHMARK(BM_DeleteSelection)->Unit(benchmark::kMillisecond);

void BM_CopyPasteSelection(benchmark::State& state)
{
    Page& p = page();
    for (auto _ : state) {
        state.PauseTiming();
        p.ResetToSortedHalf(points());
        state.ResumeTiming();
        p.form.Kopieren1Click();
        // The paste adds a copy of the 50,000 selected rows, giving 150,000.
        p.form.Einfuegen1Click();
    }
    RowsChecked(state, p, PointCount + PointCount / 2, false);
}
BENCHMARK(BM_CopyPasteSelection)->Unit(benchmark::kMillisecond);

// The steps run in order, each on the page the previous one left. The multiple-numbers click acts
// on the sorted page, and SelectHalf replaces the format check's selection.
void printFigures()
{
    Page& p = page();
    std::printf("%d points on the image coordinates page (targets in brackets)\n", PointCount);
    double t = benchmain::Seconds([&] { p.Reset(points()); });
    std::printf("  page filled:               %.3f s (< 0.3), %d rows\n", t, p.form.PointModel->rowCount());
    t = benchmain::Seconds([&] { p.SortByX(); });
    std::printf("  sort by x':                %.3f s (< 0.2)\n", t);
    t = benchmain::Seconds([&] { p.form.MehrfachePunktNummern1Click(); });
    std::printf("  multiple point numbers:    %.3f s (< 0.2), %zu rows selected\n", t, p.form.SelectedRows().size());
    t = benchmain::Seconds([&] { p.form.BildformatPruefen1Click(); });
    std::printf("  check image format:        %.3f s (< 0.2), %zu rows selected\n", t, p.form.SelectedRows().size());
    t = benchmain::Seconds([&] { p.SelectHalf(); });
    std::printf("  select every second row:   %.3f s\n", t);
    t = benchmain::Seconds([&] { p.form.Loeschen1Click(); });
    std::printf("  delete 50,000 selected:    %.3f s (< 0.2), %d rows left\n", t, p.form.PointModel->rowCount());
    // The delete left 50,000 rows, so the page is rebuilt before copying.
    p.ResetToSortedHalf(points());
    t = benchmain::Seconds([&] {
        p.form.Kopieren1Click();
        p.form.Einfuegen1Click();
    });
    std::printf("  copy and paste 50,000:     %.3f s (< 0.2), %d rows after\n", t, p.form.PointModel->rowCount());
}

}  // namespace

int main(int argc, char** argv)
{
    // Chosen before QApplication exists, which then starts on the offscreen platform.
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    const int result = benchmain::Run(argc, argv, printFigures);
    // Runs while app is still alive; app itself is destroyed on return.
    thePage.reset();
    return result;
}
