// The coordinates table with 100,000 object points in 100 objects and "All elements", in a visible
// table view. Targets: FillTable < 150 ms, a column sort < 300 ms, SelectPoint < 1 ms, Copy table
// < 0.5 s; the view formats only the rows it shows.

#include "BenchMain.h"
#include "BenchHost.h"
#include "CoordinatesTable.h"
#include "CoordinatesTableFrame.h"
#include "ObjectPoints.h"
#include "ProgramState.h"

#include <QApplication>
#include <QCheckBox>
#include <QIdentityProxyModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// This gives 100 x 1000 = 100,000 object points, numbered 1 to 100,000.
constexpr int kObjects = 100;
constexpr int kPointsPerObject = 1000;


// Counts the cells the view asks to format.
class CountingProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Counts only DisplayRole requests, which are the cells the view formats; the counter is
    // mutable because data() is const.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            ++cells;
        return QIdentityProxyModel::data(index, role);
    }
    mutable long long cells = 0;
};

// Resets the program state, then creates 100 objects; point number b * 1000 + n + 1 puts points 1
// to 1000 in object 1 and 99,001 to 100,000 in object 100.
void buildObjects()
{
    ResetProgramState();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    std::uniform_real_distribution<double> sigma(0.0, 2.0);
    for (int b = 0; b < kObjects; ++b) {
        TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Object %1").arg(b + 1));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        body->Points->Points.reserve(kPointsPerObject);
        for (int n = 0; n < kPointsPerObject; ++n) {
            ObjectPointRecord p;
            SetObjectPoint(b * kPointsPerObject + n + 1, p, coordinate(random), coordinate(random), coordinate(random));
            p.SX = sigma(random);
            p.SY = sigma(random);
            p.SZ = sigma(random);
            body->Points->Points.push_back(p);
        }
        // Count is set apart from the push_backs and has to match the number of points pushed.
        body->Points->Count = kPointsPerObject;
    }
    CurrentObject = ProjectObjects.Object(0);
    CurrentProject = std::make_unique<TProjectParameters>();
}

// host is declared before frame because frame is constructed from it, and members are initialised
// in declaration order.
struct Fixture {
    TBenchHost host;
    TFramePoints frame{host, nullptr};
    Fixture()
    {
        buildObjects();
        frame.InitFrame();
        frame.CheckBox1->setChecked(true);
        frame.resize(1200, 400);
        frame.show();
        QApplication::processEvents();
    }
};

benchmain::LazyFixture<Fixture> theFixture;  // widgets go before the application object

Fixture& fixture()
{
    return theFixture.get();
}

// Each iteration refills every row and repaints the viewport synchronously, so the view's
// formatting is timed with the fill.
void BM_FillTableAllObjects(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.frame.FillTable(ptObjectPoints);
        f.frame.ListView1->viewport()->repaint();
    }
    state.counters["rows"] = f.frame.Model->Count();
}
BENCHMARK(BM_FillTableAllObjects)->Unit(benchmark::kMillisecond);

// The same column is clicked on every iteration; the runs cover columns 0, 1, 2 and 7.
void BM_SortColumn(benchmark::State& state)
{
    Fixture& f = fixture();
    f.frame.FillTable(ptObjectPoints);
    const int column = int(state.range(0));
    for (auto _ : state) {
        f.frame.ColumnClick(column);
        f.frame.ListView1->viewport()->repaint();
    }
}
BENCHMARK(BM_SortColumn)->Arg(0)->Arg(1)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_SelectPoint(benchmark::State& state)
{
    Fixture& f = fixture();
    f.frame.FillTable(ptObjectPoints);
    f.frame.ColumnClick(4);  // a shuffled order
    std::mt19937 random(3);
    // Every number drawn names an existing point, because the points are numbered 1 to 100,000.
    std::uniform_int_distribution<int> number(1, kObjects * kPointsPerObject);
    for (auto _ : state)
        f.frame.SelectPoint(number(random));
}
BENCHMARK(BM_SelectPoint)->Unit(benchmark::kMicrosecond);

void BM_CopyTable(benchmark::State& state)
{
    // This call only builds the objects; the text comes from PointTableText, not from the view,
    // and the counter keeps the length from the last iteration.
    fixture();
    long long bytes = 0;
    for (auto _ : state) {
        const QString text = PointTableText(ptObjectPoints, true, QLatin1Char(','));
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["chars"] = double(bytes);
}
BENCHMARK(BM_CopyTable)->Unit(benchmark::kMillisecond);

// Cells formatted by one fill and paint: only the visible rows.
void BM_CellsFormattedPerPaint(benchmark::State& state)
{
    // The proxy sits between the view and the model while this runs, and the model is put back
    // before the local proxy is destroyed; cells is reset on each iteration, so the counter holds
    // one fill and paint.
    Fixture& f = fixture();
    CountingProxy proxy;
    proxy.setSourceModel(f.frame.Model);
    f.frame.ListView1->setModel(&proxy);
    long long cells = 0;
    for (auto _ : state) {
        proxy.cells = 0;
        f.frame.FillTable(ptObjectPoints);
        f.frame.ListView1->viewport()->repaint();
        cells = proxy.cells;
    }
    f.frame.ListView1->setModel(f.frame.Model);
    state.counters["cells_formatted"] = double(cells);
    // This is the whole table's cell count (rows times columns), given so it can be compared with
    // the cells actually formatted.
    state.counters["cells_in_table"] = double(f.frame.Model->Count()) * PointTableColumns;
}
BENCHMARK(BM_CellsFormattedPerPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    const int status = benchmain::Run(argc, argv, [] {
        std::printf("%d objects x %d object points, \"All elements\"; targets: fill < 150 ms, sort < 300 ms, "
                    "SelectPoint < 1 ms, copy < 500 ms\n",
                    kObjects, kPointsPerObject);
    });
    // The fixture's widgets are destroyed here, while the QApplication still exists.
    theFixture.reset();
    return status;
}
