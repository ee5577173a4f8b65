// Analysis 0 (image point distribution) of 100,000 image points with error vectors: the analysis
// itself, and the whole update of the analysis window (analysis, table columns, the chart with all
// arrows in one plottable, replot) on an offscreen window of 1100 x 720. Target: the update < 100 ms.
// The third figure is the painting of the arrows alone, the floor under the chart's share.

#include "BenchMain.h"
#include "BenchHost.h"
#include "AnalysisForm.h"
#include "AnalysisFunctions.h"
#include "ChartAdapter.h"
#include "FrameRegistry.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "TableDiagForm.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

// Ten images of 10,000 points each give the 100,000 points that every benchmark in this file works
// on.
constexpr int kImages = 10;
constexpr int kPointsPerImage = 10000;

void fillAnalysisImages()
{
    // The images go into the shared ProjectImages, so only the first benchmark to run fills them
    // and the others reuse the same points.
    if (ProjectImages.Count() > 0)
        return;
    // The fixed seed gives the same coordinates (uniform in -12..12) and residuals (standard
    // deviation 0.002) on every run, so timings compare.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-12.0, 12.0);
    std::normal_distribution<double> residual(0.0, 0.002);
    for (int i = 1; i <= kImages; ++i) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = i;
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        image->ImagePoints->Points.resize(kPointsPerImage);
        for (int p = 0; p < kPointsPerImage; ++p) {
            ImagePointRecord& q = image->ImagePoints->Points[std::size_t(p)];
            SetImagePoint(p + 1, 0, q, coordinate(random), coordinate(random));
            q.SX = residual(random);
            q.SY = residual(random);
        }
        // The points were written straight into the vector, so Count and the point index are
        // brought up to date only after the loop.
        image->ImagePoints->Count = kPointsPerImage;
        image->ImagePoints->InvalidatePointIndex();
        AddImageRecord(ProjectImages, std::move(image), false);
    }
}

void BM_ImagePointAnalysis(benchmark::State& state)
{
    fillAnalysisImages();
    DiagramRecords records;
    InitDiagrams(records, {.VectorChoice = 1}, LayoutSettings);
    records[0].VectorFactor = 1000;
    TAnalysisInput input;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        input.Images.push_back(ProjectImages.Object(i));
    for (auto _ : state) {
        // A fresh chart state each iteration, so every analysis starts from the same state rather
        // than from the previous run's result.
        TChartState chart;
        ApplyDiagram(records[0], chart, false);
        TAnalysisResult result = RunAnalysis(0, input, records[0], chart);
        benchmark::DoNotOptimize(result.Series.data());
    }
}
BENCHMARK(BM_ImagePointAnalysis)->Unit(benchmark::kMillisecond);

void BM_AnalysisWindowUpdate(benchmark::State& state)
{
    fillAnalysisImages();
    TBenchHost host;
    TAnalysisNewForm form(host);
    form.resize(1100, 720);
    form.show();
    QApplication::processEvents();
    form.FunctionClicked(0);
    form.VectorChoice->setCurrentIndex(1);
    // The factor sets the arrows' length on the chart: 100 gives about 8 pixels, 1000 about 80.
    form.FactorEdit->setText(QString::number(state.range(0)));
    {
        // With the list's signals blocked, selecting every image starts nothing on its own, and
        // the first update of all images happens in the timed loop.
        const QSignalBlocker block(form.ImageList);
        form.ImageList->selectAll();
    }
    for (auto _ : state)
        form.UpdateAnalysis();
    // These counters are read after the last timed update, from its result and the chart it drew.
    const TAnalysisSeries* arrows = form.LastResult().Find(QStringLiteral("Vectors"));
    const int arrowCount = arrows ? arrows->Count() : 0;
    int arrowPlottables = 0;
    QCustomPlot* plot = form.CurrentChart();
    // Arrow plottables are counted, so the counter shows whether all arrows went into one
    // plottable.
    for (int i = 0; plot && i < plot->plottableCount(); ++i)
        if (ReadSeriesRecord(*plot->plottable(i)).Kind == ChartSeriesKind::Arrow)
            ++arrowPlottables;
    state.counters["points"] = double(form.LastResult().Find(QStringLiteral("Image coordinates"))->Count());
    state.counters["arrows"] = double(arrowCount);
    state.counters["arrowPlottables"] = double(arrowPlottables);
    state.counters["tableRows"] = TableDiagWindow() ? double(TableDiagWindow()->Model().LongestColumn()) : 0.0;
}
BENCHMARK(BM_AnalysisWindowUpdate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor under the window update: 100,000 arrows (shaft and two head strokes) painted into a
// bitmap of the chart's size in batches from one reused line buffer, without the chart around them.
void BM_ArrowStrokesOnly(benchmark::State& state)
{
    fillAnalysisImages();
    const double factor = double(state.range(0));
    std::vector<QPointF> from, to;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        for (const ImagePointRecord& p : ProjectImages.Object(i)->ImagePoints->Points) {
            // Chart-like mapping: centre (550, 360), 40 pixels per unit in x and 25 in y, y
            // upward. X = 12 gives 1030; a residual of 0.002 with factor 1000 moves the tip 2
            // units, 80 pixels in x.
            from.emplace_back(550 + p.X * 40, 360 - p.Y * 25);
            to.emplace_back(550 + (p.X + factor * p.SX) * 40, 360 - (p.Y + factor * p.SY) * 25);
        }
    QImage image(1100, 720, QImage::Format_ARGB32_Premultiplied);
    // Each arrow adds up to three lines, so the buffer is flushed once fewer than three slots
    // remain, and no arrow is split across two batches.
    constexpr int batch = 3 * 4096;
    std::vector<QLineF> lines(batch);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 1));
        int count = 0;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (count > batch - 3) {
                painter.drawLines(lines.data(), count);
                count = 0;
            }
            const QPointF a = from[i], b = to[i];
            lines[std::size_t(count++)] = QLineF(a, b);
            const double dx = a.x() - b.x(), dy = a.y() - b.y();
            const double len = std::sqrt(dx * dx + dy * dy);
            // An arrow of zero length keeps its shaft but gets no head, since its direction is
            // undefined.
            if (len < 1e-9)
                continue;
            // u runs 5 pixels from the tip back toward the start, and v is perpendicular at half
            // that length; the head strokes end at tip + u ± v.
            const QPointF u(dx / len * 5, dy / len * 5), v(-u.y() / 2, u.x() / 2);
            lines[std::size_t(count++)] = QLineF(b, b + u + v);
            lines[std::size_t(count++)] = QLineF(b, b + u - v);
        }
        // This paints the last, partly filled batch.
        painter.drawLines(lines.data(), count);
    }
}
BENCHMARK(BM_ArrowStrokesOnly)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The platform is set before QApplication exists, since Qt chooses its platform when the
    // application is constructed.
    benchmain::OffscreenPlatform();
    QApplication app(argc, argv);
    RegisterTableDiagDialog();
    return benchmain::Run(argc, argv);
}
