// Charts, the table window and the distortion map, offscreen. Targets: a replot of 100,000 points
// < 50 ms; 100,000 points with their vectors (one plottable for all arrows) < 100 ms; the colour map
// of 1,000 x 700 pixels with all terms < 150 ms, and no recomputation by a repaint; the table
// window filled with 100,000 rows x 6 columns and shown < 100 ms; its export and copy < 0.5 s.

#include "BenchMain.h"
#include "CameraRecord.h"
#include "ChartAdapter.h"
#include "DistortionCurves.h"
#include "DistortionMapView.h"
#include "TableDiagForm.h"
#include "Transform2D.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int kChartPoints = 100000;
constexpr int kTableRows = 100000;

// Builds n points spread uniformly over ±1000 in x and ±700 in y from a fixed seed of 5, so every
// run and every call draws the same values; for the Arrow kind it also fills X2/Y2 with end
// points.
ChartSeriesData chartBenchSeries(ChartSeriesKind kind, int n)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    ChartSeriesData data;
    data.Style.Kind = kind;
    data.Style.SymbolVisible = true;
    data.Style.SymbolSize = 4;
    data.Style.SymbolStyle = 0;
    data.Style.OutlineColor = 0xFF0000;
    data.Style.Color = 0xFF;
    // The vectors are sized first because the loop below writes them by index.
    data.X.resize(std::size_t(n));
    data.Y.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        data.X[std::size_t(i)] = 1000 * unit(random);
        data.Y[std::size_t(i)] = 700 * unit(random);
    }
    // The end points are drawn only after all the start points, so an Arrow series starts at
    // exactly the points a Point series of the same n gets; the vectors benchmark therefore puts
    // its arrows on its points.
    if (kind == ChartSeriesKind::Arrow) {
        // Each end point starts as a copy of its start point and then moves by at most 5 in x and
        // in y.
        data.X2 = data.X;
        data.Y2 = data.Y;
        for (int i = 0; i < n; ++i) {
            data.X2[std::size_t(i)] += 5 * unit(random);
            data.Y2[std::size_t(i)] += 5 * unit(random);
        }
    }
    return data;
}

// Prepares, sizes and shows the chart, then processes events so the first layout and paint happen
// before any timing starts.
struct ChartFixture {
    QCustomPlot chart;
    ChartFixture()
    {
        PrepareChart(chart);
        chart.resize(1000, 700);
        chart.show();
        QApplication::processEvents();
    }
};

// The axes are rescaled once before the loop, so the timed loop holds only replots;
// rpImmediateRefresh repaints at once instead of queuing a later update.
void BM_ReplotPoints(benchmark::State& state)
{
    ChartFixture f;
    AddChartSeries(f.chart, chartBenchSeries(ChartSeriesKind::Point, kChartPoints));
    f.chart.rescaleAxes();
    for (auto _ : state)
        f.chart.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = kChartPoints;
}
BENCHMARK(BM_ReplotPoints)->Unit(benchmark::kMillisecond);

// Adds one Point series and one Arrow series of 100,000 each; the counters report how many
// plottables and items the chart ends up holding, which shows how the arrows were added.
void BM_ReplotPointsWithVectors(benchmark::State& state)
{
    ChartFixture f;
    AddChartSeries(f.chart, chartBenchSeries(ChartSeriesKind::Point, kChartPoints));
    AddChartSeries(f.chart, chartBenchSeries(ChartSeriesKind::Arrow, kChartPoints));
    f.chart.rescaleAxes();
    for (auto _ : state)
        f.chart.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["plottables"] = f.chart.plottableCount();
    state.counters["items"] = f.chart.itemCount();
}
BENCHMARK(BM_ReplotPointsWithVectors)->Unit(benchmark::kMillisecond);

// All terms of a camera with radial, decentring and affinity parameters, inverted by iteration.
InteriorOrientation chartBenchLens()
{
    // Starts from the initialised defaults and then sets a 36 x 24 format centred on zero and the
    // distortion terms.
    InteriorOrientation io;
    InitInteriorOrientation(io);
    io.FormatXmin = -18;
    io.FormatXmax = 18;
    io.FormatYmin = -12;
    io.FormatYmax = 12;
    io.Ck = -24.3;
    io.Px = io.Py = 0.036;
    io.A1 = -2.5e-4;
    io.A2 = 3e-7;
    io.B1 = 1e-5;
    io.B2 = -8e-6;
    io.C1 = 1e-4;
    io.C2 = 5e-5;
    return io;
}

void BM_ColorMapAllTerms(benchmark::State& state)
{
    const InteriorOrientation io = chartBenchLens();
    // range(0) picks the Effect setting: the Arg(0) run has it off and the Arg(1) run has it on.
    const DistortionTerms all{.All = true, .Effect = state.range(0) != 0};
    const std::uint16_t flags = MapFlags(all, io, false);
    const std::vector<TColor> palette = DistortionPalette(0, 0, 0);
    const int w = 1000, h = 700;
    // Maps a pixel to image coordinates with y flipped: pixel (0, 0) gives (-18, 12), (1000, 700)
    // gives (18, -12), and (500, 350) gives the centre (0, 0).
    const MapPixelToImage toImage = [](double px, double py, double& x, double& y) {
        x = -18 + px * 36.0 / 1000;
        y = 12 - py * 24.0 / 700;
    };
    for (auto _ : state) {
        // A new image is computed on each iteration, and DoNotOptimize on its bits keeps the work
        // from being dropped.
        QImage image = ComputeColorMap(io, flags, w, h, toImage, -0.05, 0.05, 1.0, palette, 2);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pixels"] = double(w) * h;
}
BENCHMARK(BM_ColorMapAllTerms)->Arg(0)->Arg(1)->ArgName("effect")->Unit(benchmark::kMillisecond);

// A repaint of the map with the colour map ticked: the picture is only copied.
void BM_MapRepaint(benchmark::State& state)
{
    TDistortionMapView view;
    // The window is 1032 x 824 pixels.
    view.resize(1032, 700 + 16 + 4 * 17 + 40);
    view.show();
    QApplication::processEvents();
    DistortionMapScene scene;
    scene.Interior = chartBenchLens();
    SetTransform2D(scene.ImageToPixel, 500, 1 / 0.036, 0, 333.3333, 0, -1 / 0.036, 0, 0);
    scene.Flags = MapFlags({.All = true, .Effect = true}, scene.Interior, false);
    scene.Options = 0x40 | 0x3;
    double spacing = 0.5;
    // spacing is passed by reference, so the value that reaches ComputeMapNodes is whatever
    // MapSpacing leaves in it, not necessarily 0.5.
    MapSpacing(36, 24, spacing);
    scene.Nodes = ComputeMapNodes(scene.Interior, scene.Flags, spacing);
    scene.Valid = true;
    view.SetScene(scene);
    // The count is read after SetScene, so "recomputed" counts only colour-map computations done
    // by the timed repaints.
    const int before = view.ColorMapComputations();
    for (auto _ : state)
        view.repaint();
    state.counters["map_w"] = view.MapRect().width();
    state.counters["map_h"] = view.MapRect().height();
    state.counters["recomputed"] = view.ColorMapComputations() - before;
}
BENCHMARK(BM_MapRepaint)->Unit(benchmark::kMillisecond);

// Builds five columns of 100,000 values: column 0 is i * 0.01 (0 to 999.99), and columns 1 to 4
// are uniform in ±100 from seed 11.
std::vector<DataVector> chartBenchColumns()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-100.0, 100.0);
    std::vector<DataVector> columns(5, DataVector(std::size_t(kTableRows)));
    for (int i = 0; i < kTableRows; ++i) {
        columns[0][std::size_t(i)] = i * 0.01;
        for (std::size_t c = 1; c < 5; ++c)
            columns[c][std::size_t(i)] = unit(random);
    }
    return columns;
}

// Clears the table, then adds the x column and the columns y1 to y4 in that order before showing
// the table, so each call rebuilds the whole window from the same data.
void chartBenchFill(TTableDiagForm& form, const std::vector<DataVector>& columns)
{
    form.ClearTable(0, 0);
    form.AddColumn(-1, 1, 1, 0xFF, QStringLiteral("x")).SetData(1, columns[0]);
    for (std::size_t c = 1; c < 5; ++c)
        form.AddColumn(-1, 1, 2, 0x808080 * c, QStringLiteral("y%1").arg(c)).SetData(1, columns[c]);
    form.SetChartTitles(QStringLiteral("Bench"), QStringLiteral("x"), QStringLiteral("y"));
    form.ShowTable();
}

// Five calls and the first paint: 100,000 rows, "No." and five value columns.
void BM_TableWindowShow(benchmark::State& state)
{
    // One fill and an event pass happen before the loop, so the first show is untimed; each
    // iteration then refills, repaints the grid and replots the chart synchronously.
    const std::vector<DataVector> columns = chartBenchColumns();
    TTableDiagForm form;
    form.resize(1200, 700);
    chartBenchFill(form, columns);
    QApplication::processEvents();
    for (auto _ : state) {
        chartBenchFill(form, columns);
        form.Grid()->viewport()->repaint();
        form.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.counters["rows"] = form.Model().LongestColumn();
    state.counters["columns"] = form.Model().ColumnCount();
}
BENCHMARK(BM_TableWindowShow)->Unit(benchmark::kMillisecond);

void BM_TableExport(benchmark::State& state)
{
    const std::vector<DataVector> columns = chartBenchColumns();
    TTableDiagForm form;
    chartBenchFill(form, columns);
    // Every iteration writes the same file in a temporary folder; its size is read after the loop,
    // and the folder is removed when it goes out of scope.
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("table.txt"));
    for (auto _ : state)
        benchmark::DoNotOptimize(form.ExportTable(file));
    state.counters["bytes"] = double(QFileInfo(file).size());
}
BENCHMARK(BM_TableExport)->Unit(benchmark::kMillisecond);

void BM_TableCopyText(benchmark::State& state)
{
    const std::vector<DataVector> columns = chartBenchColumns();
    TTableDiagForm form;
    chartBenchFill(form, columns);
    for (auto _ : state) {
        const QString text = form.Model().CopyText();
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_TableCopyText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // This runs before the QApplication is constructed, and the lambda only prints the targets.
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    return benchmain::Run(argc, argv, [] {
        std::printf("targets: replot 100,000 points < 50 ms; with 100,000 vectors < 100 ms; colour map 1,000 x 700 "
                    "all terms < 150 ms; table window 100,000 x 6 < 100 ms; export and copy < 500 ms\n");
    });
}
