#include "AnalysisPlot.h"

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "Utilities.h"

namespace {

// Adapter axis index of each chart-state axis (bottom, left, top, right).
constexpr int kAnalysisAdapterAxis[4] = {ChartAxisBottom, ChartAxisLeft, ChartAxisTop, ChartAxisRight};

ChartSeriesKind analysisSeriesKind(AnalysisSeriesKind kind)
{
    switch (kind) {
    case AnalysisSeriesKind::Line: return ChartSeriesKind::Line;
    case AnalysisSeriesKind::Bars: return ChartSeriesKind::Bar;
    case AnalysisSeriesKind::Arrows: return ChartSeriesKind::Arrow;
    case AnalysisSeriesKind::Bubbles: return ChartSeriesKind::Bubble;
    default: return ChartSeriesKind::Point;
    }
}

// The axis fields the chart state and the chart record share, either way.
template <class From, class To>
void copySharedAxisFields(const From& from, To& to)
{
    to.Visible = from.Visible;
    to.Title = from.Title;
    to.ValueFormat = from.ValueFormat;
    to.Automatic = from.Automatic;
    to.Minimum = from.Minimum;
    to.Maximum = from.Maximum;
    to.Increment = from.Increment;
    to.PositionPercent = from.PositionPercent;
}

}  // namespace

ChartRecord AnalysisChartRecord(const TChartState& state)
{
    ChartRecord record;
    record.TitleLines = state.TitleLines;
    record.Background = state.Color;
    record.LegendVisible = state.LegendVisible;
    record.LegendAlignment = std::uint8_t(std::clamp(state.LegendAlignment, 0, 3));
    record.Axes.resize(ChartAxisCount);
    for (int a = 0; a < 4; ++a) {
        const TChartAxis& from = state.Axes[std::size_t(a)];
        ChartAxisRecord& to = record.Axes[std::size_t(kAnalysisAdapterAxis[a])];
        copySharedAxisFields(from, to);
        to.LabelSeparation = from.LabelsSeparation;
    }
    return record;
}

void AnalysisChartState(const ChartRecord& record, TChartState& state)
{
    state.TitleLines = record.TitleLines;
    state.Color = record.Background;
    state.LegendVisible = record.LegendVisible;
    state.LegendAlignment = record.LegendAlignment;
    for (int a = 0; a < 4 && std::size_t(kAnalysisAdapterAxis[a]) < record.Axes.size(); ++a) {
        const ChartAxisRecord& from = record.Axes[std::size_t(kAnalysisAdapterAxis[a])];
        TChartAxis& to = state.Axes[std::size_t(a)];
        copySharedAxisFields(from, to);
        to.LabelsSeparation = from.LabelSeparation;
    }
}

namespace {
// Kind, style and axes of a series, without its numbers.
ChartSeriesData analysisSeriesStyle(const TAnalysisSeries& series, PointStyleRecord* pointStyle)
{
    ChartSeriesData data;
    ChartSeriesRecord& s = data.Style;
    s.Kind = analysisSeriesKind(series.Kind);
    s.Identifier = series.Identifier;
    s.Title = series.Title;
    s.Color = series.Kind == AnalysisSeriesKind::Line && series.ShowLine ? series.LineColor : series.Color;
    s.LineVisible = series.Kind == AnalysisSeriesKind::Line && series.ShowLine;
    s.LineWidth = std::max(series.LineWidth, 1);
    s.LineStyle = std::uint8_t(series.PenStyle);
    s.SymbolVisible = series.ShowSymbols && series.Kind != AnalysisSeriesKind::Arrows;
    s.SymbolSize = series.Symbol.Size > 0 ? series.Symbol.Size : 5;
    s.SymbolStyle = series.Symbol.Type < 9 ? series.Symbol.Type : 0;
    s.OutlineColor = series.Kind == AnalysisSeriesKind::Bars ? 0 : series.Color;
    s.SymbolColor = series.Symbol.BrushColor == clNone ? series.Color : series.Symbol.BrushColor;
    s.FillColor = s.SymbolColor;
    s.Pattern = series.Symbol.BrushType;
    s.PointStyleRef = pointStyle;
    s.LineStyleRef = series.LineStyleRef;
    if (series.Kind == AnalysisSeriesKind::Line) {
        s.Pattern = series.HollowSymbols ? 1 : 0;
        if (series.HollowSymbols)
            s.OutlineColor = series.Symbol.Color;
    }
    // Arrows styled by an object (object to object) have heads of its symbol size; other vectors
    // keep the chart's.
    if (series.Kind == AnalysisSeriesKind::Arrows && series.Symbol.Size > 0)
        s.ArrowHeight = s.ArrowWidth = series.Symbol.Size;
    if (series.Kind == AnalysisSeriesKind::Bubbles) {
        // Outlined circles.
        s.OutlineColor = series.Color;
        s.Pattern = 1;
    }
    return data;
}

// Where the numbers of a series are: arrow ends and bubble radii share X2.
ChartSeriesSource analysisSeriesSource(const TAnalysisSeries& series)
{
    ChartSeriesSource source;
    source.X = &series.X;
    source.Y = &series.Y;
    if (series.Kind == AnalysisSeriesKind::Arrows) {
        source.X2 = &series.X2;
        source.Y2 = &series.Y2;
    } else if (series.Kind == AnalysisSeriesKind::Bubbles) {
        source.Radius = &series.X2;
    }
    if (series.ShowLabels && !series.Labels.empty())
        source.Labels = &series.Labels;
    return source;
}
}  // namespace

ChartSeriesData AnalysisSeriesData(const TAnalysisSeries& series, PointStyleRecord* pointStyle)
{
    ChartSeriesData data = analysisSeriesStyle(series, pointStyle);
    const ChartSeriesSource source = analysisSeriesSource(series);
    data.X = *source.X;
    data.Y = *source.Y;
    if (source.X2)
        data.X2 = *source.X2;
    if (source.Y2)
        data.Y2 = *source.Y2;
    if (source.Radius)
        data.Radius = *source.Radius;
    if (source.Labels)
        data.Labels = *source.Labels;
    return data;
}

void ShowAnalysisChart(QCustomPlot& plot, const TChartState& state, std::shared_ptr<const TAnalysisResult> result,
                       PointStyleRecord* pointStyle, bool proportional)
{
    PrepareChart(plot);
    ClearChartSeries(plot);
    plot.clearItems();
    const ChartRecord record = AnalysisChartRecord(state);
    // Title, colour, legend and axes first, while the chart is still empty: the caller draws once.
    ApplyChartRecord(plot, record, false, false);
    SetChartTitleFont(plot, state.TitleFont, state.TitleColor);
    for (int a = 0; a < 4; ++a)
        SetChartAxisFonts(plot, kAnalysisAdapterAxis[a], state.Axes[std::size_t(a)].LabelFont,
                          state.Axes[std::size_t(a)].TitleFont);
    if (result)
        for (const TAnalysisSeries& series : result->Series) {
            ChartSeriesSource source = analysisSeriesSource(series);
            source.Keep = result;
            QCPAbstractPlottable* made = AddChartSeries(
                plot, analysisSeriesStyle(series, series.Kind == AnalysisSeriesKind::Points ? pointStyle : nullptr),
                source);
            if (series.Kind == AnalysisSeriesKind::Bars)
                if (auto* bars = qobject_cast<QCPBars*>(made))
                    bars->setWidth(series.X.size() > 1 ? series.X[1] - series.X[0] : 1.0);
        }
    // Large series are drawn without antialiasing: smoothing 100,000 symbols and vectors costs
    // more than it shows.
    std::size_t items = 0;
    if (result)
        for (const TAnalysisSeries& series : result->Series)
            items += series.X.size();
    if (items > 20000)
        plot.setNotAntialiasedElements(QCP::aePlottables | QCP::aeScatters);
    else
        plot.setNotAntialiasedElements(QCP::aeNone);
    // Automatic axes fit the series now that they are there.
    for (int a = 0; a < ChartAxisCount; ++a)
        if (record.Axes[std::size_t(a)].Automatic)
            SetChartAxis(plot, a, record.Axes[std::size_t(a)]);
    // Top and right follow bottom and left unless they are fixed themselves.
    if (record.Axes[ChartAxisTop].Automatic)
        plot.xAxis2->setRange(plot.xAxis->range());
    if (record.Axes[ChartAxisRight].Automatic)
        plot.yAxis2->setRange(plot.yAxis->range());
    if (proportional) {
        const QCPRange wantedY = plot.yAxis->range();
        plot.yAxis->setScaleRatio(plot.xAxis, 1.0);
        // Mends points cut off by equal scales: where they would take from the left range what it
        // shows, the bottom axis gives way instead.
        if (plot.yAxis->range().lower > wantedY.lower || plot.yAxis->range().upper < wantedY.upper) {
            plot.yAxis->setRange(wantedY);
            plot.xAxis->setScaleRatio(plot.yAxis, 1.0);  // about its middle: wider than wanted
            plot.xAxis2->setRange(plot.xAxis->range());
        }
        plot.yAxis2->setRange(plot.yAxis->range());
    }
}

void DrawVectorScale(QCustomPlot& plot, double length, double factor)
{
    const double y = plot.height() - 10;
    auto* bar = new QCPItemLine(&plot);
    bar->setClipToAxisRect(false);
    bar->start->setTypeX(QCPItemPosition::ptAxisRectRatio);
    bar->start->setTypeY(QCPItemPosition::ptAbsolute);
    bar->start->setCoords(0, y);
    bar->end->setTypeX(QCPItemPosition::ptPlotCoords);
    bar->end->setTypeY(QCPItemPosition::ptAbsolute);
    bar->end->setCoords(plot.xAxis->range().lower + factor * length, y);
    bar->setPen(QPen(Qt::red));
    bar->setHead(QCPLineEnding(QCPLineEnding::esLineArrow, 6, 6));
    bar->setObjectName(QStringLiteral("vectorScale"));
    auto* text = new QCPItemText(&plot);
    text->setClipToAxisRect(false);
    text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    text->position->setTypeY(QCPItemPosition::ptAbsolute);
    text->position->setCoords(0, y - 16);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Clamped at 0: a length above about 30 would give negative decimals, which no number text takes.
    const int decimals = std::fabs(length) > 1e-30 ? std::max(0, int(std::lround(std::log10(1 / length))) + 1) : 0;
    text->setText(QString::number(length, 'f', decimals));
    text->setColor(Qt::red);
    text->setObjectName(QStringLiteral("vectorScaleText"));
}

namespace {

// Before each drawing: the date (the stamp text at the bottom) to the chart's current corner.
void placeStamp(QCustomPlot& plot)
{
    const QRect viewport = plot.viewport();
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i));
            text && text->objectName() == QStringLiteral("stamp") && (text->positionAlignment() & Qt::AlignBottom))
            // Placed once at the size the chart had, the date was cut off at the right edge after a resize.
            text->position->setCoords(viewport.right() + 1 - 4, viewport.bottom() + 1 - 4);
}

}  // namespace

void DrawStamp(QCustomPlot& plot, const QString& project, const QString& date)
{
    if (!plot.property("stampPlaced").isValid()) {
        plot.setProperty("stampPlaced", true);
        QObject::connect(&plot, &QCustomPlot::beforeReplot, &plot, [&plot] { placeStamp(plot); });
    }

    auto stamp = [&plot](const QString& text, double x, double y, Qt::Alignment alignment) {
        auto* item = new QCPItemText(&plot);
        item->setClipToAxisRect(false);
        item->position->setType(QCPItemPosition::ptAbsolute);
        item->position->setCoords(x, y);
        item->setPositionAlignment(alignment);
        item->setColor(QColor(0x80, 0x80, 0x80));
        item->setText(text);
        item->setObjectName(QStringLiteral("stamp"));
    };
    if (!project.isEmpty())
        stamp(project, 4, 4, Qt::AlignLeft | Qt::AlignTop);
    if (!date.isEmpty())
        stamp(date, plot.width() - 4, plot.height() - 4, Qt::AlignRight | Qt::AlignBottom);
}
