/*
 * Translates between editable chart records and a QCustomPlot widget in both directions. Some
 * settings have no readable form in the widget: an axis value format string, the automatic flag,
 * the tick increment, the position percent and the background colour. They are stored as dynamic
 * Qt properties so ReadChartAxis and ReadChartRecord can return them. Series made by
 * AddChartSeries are subclasses that carry their ChartSeriesRecord, which chartStoredStyle finds
 * again; other plottables are read back from their pens and brushes. PrepareChart adds the title
 * row and places the axes after every layout, and SetChartTitle calls it when no title exists yet.
 */
#include "ChartAdapter.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

namespace {
// Dynamic property names; each one is written by a setter in this file and read back by the
// matching reader.
const char* const kChartFormatProperty = "tevoValueFormat";
const char* const kChartAutoProperty = "tevoAutomatic";
const char* const kChartIncrementProperty = "tevoIncrement";
const char* const kChartPercentProperty = "tevoPositionPercent";
const char* const kChartPreparedProperty = "tevoPrepared";
const char* const kChartBackgroundProperty = "tevoBackground";

// Red in the low byte, green next, blue in the third. chartTColor packs the colour the same way,
// so the low 24 bits survive a round trip.
QColor chartQColor(TColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor chartTColor(const QColor& color)
{
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

// Indices 0..4 follow the solid and dashed styles in table order, 5 is no pen, and anything from 6
// up draws solid.
Qt::PenStyle chartPenStyle(std::uint8_t index)
{
    static const Qt::PenStyle styles[7] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    return styles[std::min<int>(index, 6)];
}

// Inverse of chartPenStyle; solid and any unlisted style give 0.
std::uint8_t chartPenIndex(Qt::PenStyle style)
{
    switch (style) {
    case Qt::DashLine: return 1;
    case Qt::DotLine: return 2;
    case Qt::DashDotLine: return 3;
    case Qt::DashDotDotLine: return 4;
    case Qt::NoPen: return 5;
    default: return 0;
    }
}

Qt::BrushStyle chartBrushStyle(std::uint8_t index)
{
    static const Qt::BrushStyle styles[8] = {Qt::SolidPattern, Qt::NoBrush,     Qt::HorPattern,   Qt::VerPattern,
                                             Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return styles[std::min<int>(index, 7)];
}

// The table order is the index order. A style not in the table reads back as 1, no brush.
std::uint8_t chartBrushIndex(Qt::BrushStyle style)
{
    static const Qt::BrushStyle styles[8] = {Qt::SolidPattern, Qt::NoBrush,     Qt::HorPattern,   Qt::VerPattern,
                                             Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    for (std::uint8_t i = 0; i < 8; ++i)
        if (styles[i] == style)
            return i;
    return 1;
}

// Index into the shape table, clamped to 8.
QCPScatterStyle::ScatterShape chartShape(std::uint8_t index)
{
    static const QCPScatterStyle::ScatterShape shapes[9] = {
        QCPScatterStyle::ssSquare, QCPScatterStyle::ssCircle, QCPScatterStyle::ssTriangle,
        QCPScatterStyle::ssTriangleInverted, QCPScatterStyle::ssPlus, QCPScatterStyle::ssCross,
        QCPScatterStyle::ssStar, QCPScatterStyle::ssDiamond, QCPScatterStyle::ssDot};
    return shapes[std::min<int>(index, 8)];
}

// Searches the same table. A filled disc counts as the circle at index 1, and any other unlisted
// shape as the square at 0.
std::uint8_t chartShapeIndex(QCPScatterStyle::ScatterShape shape)
{
    for (std::uint8_t i = 0; i < 9; ++i)
        if (chartShape(i) == shape)
            return i;
    return shape == QCPScatterStyle::ssDisc ? 1 : 0;
}

// The symbol size is at least 1, and the fill uses the record's pattern as its brush style.
QCPScatterStyle chartSymbol(const ChartSeriesRecord& s, TColor outline, TColor fill)
{
    if (!s.SymbolVisible)
        return QCPScatterStyle(QCPScatterStyle::ssNone);
    return QCPScatterStyle(chartShape(s.SymbolStyle), QPen(chartQColor(outline)),
                           QBrush(chartQColor(fill), chartBrushStyle(s.Pattern)), std::max(1, s.SymbolSize));
}

// "0.00" shows two decimals, "0" or "###,#" none, "" the chart's general format.
void chartApplyFormat(QCPAxis& axis, const QString& format)
{
    // An empty format uses the widget's general number format with six significant digits.
    if (format.isEmpty()) {
        axis.setNumberFormat(QStringLiteral("gb"));
        axis.setNumberPrecision(6);
        return;
    }
    // The decimals are the characters after the first point. For "0.00" the point is at 1 and the
    // length is 4, so 4 − 1 − 1 = 2.
    const int point = int(format.indexOf(QLatin1Char('.')));
    axis.setNumberFormat(QStringLiteral("f"));
    axis.setNumberPrecision(point < 0 ? 0 : int(format.size()) - point - 1);
}

// The plot keeps no readable background brush: the colour rides along as a property.
void chartSetBackground(QCustomPlot& chart, const QColor& color)
{
    // The property is written as well so chartBackground can return this colour; with no property
    // it returns white.
    chart.setProperty(kChartBackgroundProperty, color);
    chart.setBackground(QBrush(color));
}

QColor chartBackground(const QCustomPlot& chart)
{
    const QVariant color = chart.property(kChartBackgroundProperty);
    return color.isValid() ? color.value<QColor>() : QColor(Qt::white);
}

// The title row sits above the axis rect, so a layout with fewer than two rows has no title and
// its element (0,0) is the axis rect.
QCPTextElement* chartTitleElement(const QCustomPlot& chart)
{
    QCPLayoutGrid* layout = chart.plotLayout();
    if (layout->rowCount() < 2)
        return nullptr;
    return qobject_cast<QCPTextElement*>(layout->element(0, 0));
}

// Moves the axes with a position in percent into the plot area after every layout.
void chartPlaceAxes(QCustomPlot& chart)
{
    // A negative offset moves the axis inside the axis rect by a percentage of its span. The first
    // two indices use the rect height and the others its width, so 25 % of a 400-pixel height
    // moves the axis 100 pixels in. Axes without the property get offset 0.
    const QRect rect = chart.axisRect()->rect();
    for (int i = 0; i < ChartAxisCount; ++i) {
        QCPAxis* axis = ChartAxis(chart, i);
        const double percent = axis->property(kChartPercentProperty).toDouble();
        const int span = i < 2 ? rect.height() : rect.width();
        axis->setOffset(-int(std::lround(percent * span / 100.0)));
    }
}
}  // namespace

// Arrows, bubbles, labels and points with a colour each: one plottable for a whole series, so that
// 100,000 arrows cost one item of the chart.
class TChartItems : public QCPAbstractPlottable {
public:
    TChartItems(QCPAxis* keyAxis, QCPAxis* valueAxis, ChartSeriesData data)
        : QCPAbstractPlottable(keyAxis, valueAxis), Data(std::move(data))
    {
    }
    ChartSeriesData Data;

    // Returns the pixel distance to the nearest element: the point itself, the whole shaft for
    // arrows, or the circle's edge for bubbles, which is 0 inside the circle. Only a distance
    // below the plot's selection tolerance counts; otherwise the result is -1.
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const override
    {
        Q_UNUSED(details);
        if ((onlySelectable && mSelectable == QCP::stNone) || !mKeyAxis || !mValueAxis)
            return -1;
        double best = -1;
        const std::size_t n = std::min(Data.X.size(), Data.Y.size());
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF a = coordsToPixels(Data.X[i], Data.Y[i]);
            double d = QLineF(a, pos).length();
            if (Data.Style.Kind == ChartSeriesKind::Arrow && i < Data.X2.size() && i < Data.Y2.size()) {
                const QPointF b = coordsToPixels(Data.X2[i], Data.Y2[i]);
                d = std::sqrt(QCPVector2D(pos).distanceSquaredToLine(a, b));
            } else if (Data.Style.Kind == ChartSeriesKind::Bubble && i < Data.Radius.size()) {
                d = std::max(0.0, d - pixelRadius(i));
            }
            if (best < 0 || d < best)
                best = d;
        }
        return best >= 0 && best < mParentPlot->selectionTolerance() ? best : -1;
    }

    // Both ranges come from range(): keys from X and X2, values from Y and Y2.
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain) const override { return range(true, foundRange); }
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const override
    {
        return range(false, foundRange);
    }

protected:
    // Per-point colours apply only when Colors covers every drawn point; a shorter list falls back
    // to the record's colours.
    void draw(QCPPainter* painter) override
    {
        const std::size_t n = std::min(Data.X.size(), Data.Y.size());
        if (n == 0)
            return;
        const ChartSeriesRecord& s = Data.Style;
        const bool colours = Data.Colors.size() >= n;
        applyDefaultAntialiasingHint(painter);
        switch (s.Kind) {
        case ChartSeriesKind::Arrow: drawArrows(painter, n, colours); break;
        case ChartSeriesKind::Bubble: {
            QBrush brush(chartQColor(s.FillColor), chartBrushStyle(s.Pattern));
            for (std::size_t i = 0; i < n && i < Data.Radius.size(); ++i) {
                const QPointF c = coordsToPixels(Data.X[i], Data.Y[i]);
                const double r = pixelRadius(i);
                const QColor color = chartQColor(colours ? Data.Colors[i] : s.OutlineColor);
                painter->setPen(QPen(color));
                if (colours)
                    brush.setColor(color);
                painter->setBrush(brush);
                painter->drawEllipse(c, r, r);
            }
            break;
        }
        // Label series draw only the texts further down.
        case ChartSeriesKind::Label: break;
        default: {
            QCPScatterStyle symbol = chartSymbol(s, s.OutlineColor, s.FillColor);
            if (symbol.isNone())
                break;
            // last starts as the bitwise complement of the first colour, so the first point always
            // sets the pen. After that the symbol's pen and brush are rebuilt only when the colour
            // changes between neighbours, which keeps long runs of one colour cheap.
            TColor last = colours ? ~Data.Colors[0] : s.OutlineColor;
            symbol.applyTo(painter, QPen(chartQColor(s.OutlineColor)));
            for (std::size_t i = 0; i < n; ++i) {
                if (colours && Data.Colors[i] != last) {
                    last = Data.Colors[i];
                    symbol.setPen(QPen(chartQColor(last)));
                    symbol.setBrush(QBrush(chartQColor(last), chartBrushStyle(s.Pattern)));
                    symbol.applyTo(painter, symbol.pen());
                }
                const QPointF p = coordsToPixels(Data.X[i], Data.Y[i]);
                symbol.drawShape(painter, p);
            }
            break;
        }
        }
        // Labels and marks beside the points.
        if (!Data.Labels.empty()) {
            // Labels use the series colour and sit 3 pixels right of and above their point.
            painter->setPen(QPen(chartQColor(s.Color)));
            for (std::size_t i = 0; i < n && i < Data.Labels.size(); ++i) {
                if (Data.Labels[i].isEmpty())
                    continue;
                const QPointF p = coordsToPixels(Data.X[i], Data.Y[i]);
                painter->drawText(p + QPointF(3, -3), Data.Labels[i]);
            }
        }
    }

    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override
    {
        painter->setPen(QPen(chartQColor(Data.Style.Color)));
        painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
    }

private:
    // The radius is in value-axis units and becomes pixels as the distance between y and y +
    // radius. An axis with 10 pixels per unit turns radius 2 into 20 pixels.
    double pixelRadius(std::size_t i) const
    {
        const double y = Data.Y[i];
        return std::abs(mValueAxis->coordToPixel(y + Data.Radius[i]) - mValueAxis->coordToPixel(y));
    }

    // m drops arrows that have no end point. Without per-point colours every arrow goes into one
    // line list under one pen. With colours each arrow is drawn on its own in its colour, so the
    // list holds only three lines at a time.
    void drawArrows(QCPPainter* painter, std::size_t n, bool colours) const
    {
        const ChartSeriesRecord& s = Data.Style;
        const std::size_t m = std::min({n, Data.X2.size(), Data.Y2.size()});
        // The head is at least 2 pixels long and at least 0.5 pixels to each side.
        const double head = std::max(2, s.ArrowHeight);
        const double half = std::max(1, s.ArrowWidth) / 2.0;
        QVector<QLineF> lines;
        lines.reserve(int(colours ? 3 : 3 * m));
        auto addArrow = [&](std::size_t i) {
            const QPointF a = coordsToPixels(Data.X[i], Data.Y[i]);
            const QPointF b = coordsToPixels(Data.X2[i], Data.Y2[i]);
            lines.append(QLineF(a, b));
            const QLineF back(b, a);
            const double len = back.length();
            // A zero-length arrow keeps its degenerate shaft but gets no head.
            if (len < 1e-9)
                return;
            // u points from the tip back toward the start and v is perpendicular to it. The wings
            // end h back and half aside, so ArrowHeight 8 and ArrowWidth 6 give wing ends 8 pixels
            // back and 3 to each side. The head never runs past the start of the shaft.
            const QPointF u = (a - b) / len;
            const QPointF v(-u.y(), u.x());
            const double h = std::min(head, len);
            lines.append(QLineF(b, b + u * h + v * half));
            lines.append(QLineF(b, b + u * h - v * half));
        };
        if (!colours) {
            painter->setPen(QPen(chartQColor(s.Color), 1));
            for (std::size_t i = 0; i < m; ++i)
                addArrow(i);
            painter->drawLines(lines);
            return;
        }
        for (std::size_t i = 0; i < m; ++i) {
            painter->setPen(QPen(chartQColor(Data.Colors[i]), 1));
            lines.clear();
            addArrow(i);
            painter->drawLines(lines);
        }
    }

    // Gives the extent of the finite values. For values, each y is widened by its bubble radius
    // where one exists, and the arrow ends X2 or Y2 are included. found stays false when there is
    // no finite value.
    QCPRange range(bool keys, bool& found) const
    {
        found = false;
        QCPRange r;
        auto take = [&](double v) {
            if (!std::isfinite(v))
                return;
            if (!found) {
                r = QCPRange(v, v);
                found = true;
            } else {
                r.expand(v);
            }
        };
        const std::vector<double>& a = keys ? Data.X : Data.Y;
        const std::vector<double>& b = keys ? Data.X2 : Data.Y2;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double radius = !keys && i < Data.Radius.size() ? Data.Radius[i] : 0;
            take(a[i] - radius);
            take(a[i] + radius);
        }
        for (double v : b)
            take(v);
        return r;
    }
};

// A line or point series on QCPGraph or QCPCurve keeps its record for the properties dialog.
class TChartGraph : public QCPGraph {
public:
    TChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}
    ChartSeriesRecord Style;
};

class TChartCurve : public QCPCurve {
public:
    TChartCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPCurve(keyAxis, valueAxis) {}
    ChartSeriesRecord Style;
};

class TChartBars : public QCPBars {
public:
    TChartBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {}
    ChartSeriesRecord Style;
};

namespace {
// Finds the record carried by one of this file's plottable types. Any other plottable gives null,
// and callers then read it from its pens.
ChartSeriesRecord* chartStoredStyle(QCPAbstractPlottable& series)
{
    if (auto* g = dynamic_cast<TChartGraph*>(&series))
        return &g->Style;
    if (auto* c = dynamic_cast<TChartCurve*>(&series))
        return &c->Style;
    if (auto* b = dynamic_cast<TChartBars*>(&series))
        return &b->Style;
    if (auto* items = dynamic_cast<TChartItems*>(&series))
        return &items->Data.Style;
    return nullptr;
}

// The line pen takes the colour, a width of at least 1 and the style, and the brush is cleared;
// the symbol style is written to *scatter.
void chartApplyLinePens(QCPAbstractPlottable& series, const ChartSeriesRecord& s, QCPScatterStyle* scatter)
{
    QPen pen(chartQColor(s.Color), std::max(1, s.LineWidth), chartPenStyle(s.LineStyle));
    series.setPen(pen);
    series.setBrush(Qt::NoBrush);
    const bool line = s.Kind == ChartSeriesKind::Line;
    // A line series fills its symbols with the symbol colour, a point series with its fill colour.
    const TColor outline = line ? s.Color : s.OutlineColor;
    // A SymbolColor of 0 means none is set, and the line colour is used instead.
    const TColor fill = line ? (s.SymbolColor == 0 ? s.Color : s.SymbolColor) : s.FillColor;
    ChartSeriesRecord symbol = s;
    // Symbols of a line series are always solid-filled, pattern index 0.
    if (line)
        symbol.Pattern = 0;
    *scatter = chartSymbol(symbol, outline, fill);
}
}  // namespace

// Runs once per chart, guarded by a property. The afterLayout connection recomputes axis offsets
// whenever the layout runs. The chart is its context, so the connection ends with the chart.
void PrepareChart(QCustomPlot& chart)
{
    if (chart.property(kChartPreparedProperty).toBool())
        return;
    chart.setProperty(kChartPreparedProperty, true);
    if (!chartTitleElement(chart)) {
        chart.plotLayout()->insertRow(0);
        chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, QString()));
    }
    chartSetBackground(chart, Qt::white);
    chart.axisRect()->setMinimumMargins(QMargins(12, 12, 12, 12));
    QObject::connect(&chart, &QCustomPlot::afterLayout, &chart, [&chart] { chartPlaceAxes(chart); });
}

// Unknown indices give null, which SetChartAxis, ReadChartAxis and SetAxisPositionPercent check
// for.
QCPAxis* ChartAxis(const QCustomPlot& chart, int index)
{
    switch (index) {
    case ChartAxisBottom: return chart.xAxis;
    case ChartAxisTop: return chart.xAxis2;
    case ChartAxisLeft: return chart.yAxis;
    case ChartAxisRight: return chart.yAxis2;
    default: return nullptr;
    }
}

// A null axis, or an axis that is not one of the four, gives -1.
int ChartAxisIndex(const QCustomPlot& chart, const QCPAxis* axis)
{
    for (int i = 0; i < ChartAxisCount; ++i)
        if (axis && ChartAxis(chart, i) == axis)
            return i;
    return -1;
}

QCPAbstractPlottable* AddChartSeries(QCustomPlot& chart, const ChartSeriesData& data)
{
    // Only an explicit request for top or right moves a series off the default bottom and left
    // axes.
    QCPAxis* key = ChartAxis(chart, data.KeyAxis == ChartAxisTop ? ChartAxisTop : ChartAxisBottom);
    QCPAxis* value = ChartAxis(chart, data.ValueAxis == ChartAxisRight ? ChartAxisRight : ChartAxisLeft);
    const ChartSeriesRecord& s = data.Style;
    // Points beyond the shorter of X and Y are dropped.
    const std::size_t n = std::min(data.X.size(), data.Y.size());
    QCPAbstractPlottable* made = nullptr;
    // Arrows, bubbles and labels need TChartItems, and so do points with per-point colours or
    // labels. Plain points and lines go to QCPGraph unless a line's x values go back.
    const bool itemKind = s.Kind == ChartSeriesKind::Arrow || s.Kind == ChartSeriesKind::Bubble ||
                          s.Kind == ChartSeriesKind::Label ||
                          (s.Kind == ChartSeriesKind::Point && (!data.Colors.empty() || !data.Labels.empty()));
    if (itemKind) {
        made = new TChartItems(key, value, data);
    } else if (s.Kind == ChartSeriesKind::Bar) {
        auto* bars = new TChartBars(key, value);
        bars->Style = s;
        bars->setData(QVector<double>(data.X.begin(), data.X.begin() + qsizetype(n)),
                      QVector<double>(data.Y.begin(), data.Y.begin() + qsizetype(n)), true);
        made = bars;
    } else if (s.Kind == ChartSeriesKind::Line && !std::is_sorted(data.X.begin(), data.X.begin() + qsizetype(n))) {
        // x values that go back (polygons, footprints) keep their order.
        auto* curve = new TChartCurve(key, value);
        curve->Style = s;
        curve->setData(QVector<double>(data.X.begin(), data.X.begin() + qsizetype(n)),
                       QVector<double>(data.Y.begin(), data.Y.begin() + qsizetype(n)));
        made = curve;
    } else {
        auto* graph = new TChartGraph(key, value);
        graph->Style = s;
        QVector<QCPGraphData> points(static_cast<qsizetype>(n));
        for (std::size_t i = 0; i < n; ++i)
            points[qsizetype(i)] = QCPGraphData(data.X[i], data.Y[i]);
        // The already-sorted flag is true only for lines, whose x values were found sorted above.
        // Point data gets sorted by the container.
        graph->data()->set(points, s.Kind == ChartSeriesKind::Line);
        made = graph;
    }
    // Pens, symbols, name and visibility all come from the record here, for the items plottable as
    // well.
    ApplySeriesRecord(*made, s);
    return made;
}

void ClearChartSeries(QCustomPlot& chart)
{
    chart.clearPlottables();
}

void SetChartAxis(QCustomPlot& chart, int index, const ChartAxisRecord& a)
{
    QCPAxis* axis = ChartAxis(chart, index);
    if (!axis)
        return;
    axis->setVisible(a.Visible);
    axis->setLabel(a.Title);
    axis->setProperty(kChartFormatProperty, a.ValueFormat);
    chartApplyFormat(*axis, a.ValueFormat);
    axis->setProperty(kChartAutoProperty, a.Automatic);
    axis->setProperty(kChartIncrementProperty, a.Increment);
    // A positive increment installs a fixed ticker. Otherwise a fixed ticker is swapped back to
    // the default, and any other ticker stays in place.
    if (a.Increment > 0) {
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(a.Increment);
        axis->setTicker(ticker);
    } else if (axis->ticker().dynamicCast<QCPAxisTickerFixed>()) {
        axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
    axis->setTickLabelPadding(std::max(0, a.LabelSeparation));
    SetAxisPositionPercent(chart, index, a.PositionPercent);
    axis->grid()->setVisible(a.GridVisible);
    axis->grid()->setPen(QPen(chartQColor(a.GridColor), std::max(1, a.GridWidth), chartPenStyle(a.GridStyle)));
    // Automatic axes are fitted to the plottables that are visible. A manual range is applied only
    // when Minimum < Maximum; otherwise the current range stays.
    if (a.Automatic) {
        axis->rescale(true);
    } else if (a.Minimum < a.Maximum) {
        axis->setRange(a.Minimum, a.Maximum);
    }
}

ChartAxisRecord ReadChartAxis(const QCustomPlot& chart, int index)
{
    ChartAxisRecord a;
    const QCPAxis* axis = ChartAxis(chart, index);
    if (!axis)
        return a;
    a.Visible = axis->visible();
    a.Title = axis->label();
    // The stored format wins. Without it an 'f' format rebuilds a pattern from the precision, so
    // precision 3 gives "0.000"; any other format leaves the default.
    const QVariant format = axis->property(kChartFormatProperty);
    if (format.isValid())
        a.ValueFormat = format.toString();
    else if (axis->numberFormat().startsWith(QLatin1Char('f')))
        a.ValueFormat = axis->numberPrecision() > 0 ? QStringLiteral("0.") + QString(axis->numberPrecision(), QLatin1Char('0'))
                                                    : QStringLiteral("0");
    const QVariant automatic = axis->property(kChartAutoProperty);
    // Axes never set through SetChartAxis count as automatic.
    a.Automatic = automatic.isValid() ? automatic.toBool() : true;
    a.Minimum = axis->range().lower;
    a.Maximum = axis->range().upper;
    a.Increment = axis->property(kChartIncrementProperty).toDouble();
    a.LabelSeparation = axis->tickLabelPadding();
    a.PositionPercent = axis->property(kChartPercentProperty).toDouble();
    a.GridVisible = axis->grid()->visible();
    a.GridStyle = chartPenIndex(axis->grid()->pen().style());
    a.GridWidth = std::max(1, axis->grid()->pen().width());
    a.GridColor = chartTColor(axis->grid()->pen().color());
    return a;
}

void SetAxisPositionPercent(QCustomPlot& chart, int index, double percent)
{
    // Recomputes the offsets at once, not only after the next layout.
    if (QCPAxis* axis = ChartAxis(chart, index)) {
        axis->setProperty(kChartPercentProperty, percent);
        chartPlaceAxes(chart);
    }
}

// Creates the title row through PrepareChart when it is missing; an empty list hides the title.
void SetChartTitle(QCustomPlot& chart, const QStringList& lines)
{
    QCPTextElement* title = chartTitleElement(chart);
    if (!title) {
        PrepareChart(chart);
        title = chartTitleElement(chart);
    }
    if (title) {
        title->setText(lines.join(QLatin1Char('\n')));
        title->setVisible(!lines.isEmpty());
    }
}

QStringList ChartTitle(const QCustomPlot& chart)
{
    const QCPTextElement* title = chartTitleElement(chart);
    // Empty text gives an empty list, not the single empty line that split would return.
    if (!title || title->text().isEmpty())
        return {};
    return title->text().split(QLatin1Char('\n'));
}

ChartSeriesRecord ReadSeriesRecord(const QCPAbstractPlottable& series)
{
    // Title and visibility are taken from the widget, because they can change there after the
    // record was stored.
    if (const ChartSeriesRecord* stored = chartStoredStyle(const_cast<QCPAbstractPlottable&>(series))) {
        ChartSeriesRecord s = *stored;
        s.Title = series.name();
        s.Active = series.visible();
        return s;
    }
    // A plottable made elsewhere: read from its pens.
    ChartSeriesRecord s;
    s.Title = series.name();
    s.Identifier = series.name();
    s.Active = series.visible();
    s.Color = chartTColor(series.pen().color());
    s.LineWidth = std::max(1, series.pen().width());
    s.LineStyle = chartPenIndex(series.pen().style());
    QCPScatterStyle scatter;
    if (const auto* graph = dynamic_cast<const QCPGraph*>(&series)) {
        s.Kind = graph->lineStyle() == QCPGraph::lsNone ? ChartSeriesKind::Point : ChartSeriesKind::Line;
        s.LineVisible = graph->lineStyle() != QCPGraph::lsNone;
        scatter = graph->scatterStyle();
    } else if (const auto* curve = dynamic_cast<const QCPCurve*>(&series)) {
        // A curve leaves Kind at the record's default.
        s.LineVisible = curve->lineStyle() != QCPCurve::lsNone;
        scatter = curve->scatterStyle();
    } else if (dynamic_cast<const QCPBars*>(&series)) {
        s.Kind = ChartSeriesKind::Bar;
    }
    s.SymbolVisible = !scatter.isNone();
    s.SymbolStyle = chartShapeIndex(scatter.shape());
    s.SymbolSize = int(std::lround(scatter.size()));
    s.OutlineColor = chartTColor(scatter.pen().color());
    // A SymbolColor of 0 marks a symbol with no brush; ApplySeriesRecord reads 0 as "use the line
    // colour".
    s.SymbolColor = scatter.brush().style() == Qt::NoBrush ? 0 : chartTColor(scatter.brush().color());
    s.FillColor = chartTColor(series.brush().color());
    s.Pattern = chartBrushIndex(series.brush().style());
    return s;
}

void ApplySeriesRecord(QCPAbstractPlottable& series, const ChartSeriesRecord& record)
{
    // The record is copied into the series, but the series keeps its own style pointers when the
    // record brings none.
    if (ChartSeriesRecord* stored = chartStoredStyle(series)) {
        PointStyleRecord* point = stored->PointStyleRef;
        LineStyleRecord* line = stored->LineStyleRef;
        *stored = record;
        // The attached records belong to the series, not to the edited copy.
        stored->PointStyleRef = record.PointStyleRef ? record.PointStyleRef : point;
        stored->LineStyleRef = record.LineStyleRef ? record.LineStyleRef : line;
    }
    series.setName(record.Title);
    series.setVisible(record.Active);
    QCPScatterStyle scatter;
    if (auto* graph = dynamic_cast<QCPGraph*>(&series)) {
        chartApplyLinePens(series, record, &scatter);
        const bool line = record.Kind == ChartSeriesKind::Line && record.LineVisible;
        graph->setLineStyle(line ? QCPGraph::lsLine : QCPGraph::lsNone);
        graph->setScatterStyle(scatter);
    } else if (auto* curve = dynamic_cast<QCPCurve*>(&series)) {
        chartApplyLinePens(series, record, &scatter);
        curve->setLineStyle(record.LineVisible ? QCPCurve::lsLine : QCPCurve::lsNone);
        curve->setScatterStyle(scatter);
    } else if (dynamic_cast<QCPBars*>(&series)) {
        // Bars take the outline colour for the pen, and the series colour with its pattern for the
        // fill. TChartItems gets only a pen here; its symbol colours are read from its record when
        // it draws.
        series.setPen(QPen(chartQColor(record.OutlineColor)));
        series.setBrush(QBrush(chartQColor(record.Color), chartBrushStyle(record.Pattern)));
    } else {
        series.setPen(QPen(chartQColor(record.Color)));
    }
}

ChartRecord ReadChartRecord(const QCustomPlot& chart)
{
    ChartRecord r;
    r.TitleLines = ChartTitle(chart);
    r.Background = chartTColor(chartBackground(chart));
    r.LegendVisible = chart.legend->visible();
    const Qt::Alignment align = const_cast<QCustomPlot&>(chart).axisRect()->insetLayout()->insetAlignment(0);
    // Inverse of the alignment table in ApplyChartRecord. A horizontally centred legend is top (2)
    // or bottom (3); otherwise it is left (0) or right (1).
    if (align & Qt::AlignHCenter)
        r.LegendAlignment = align & Qt::AlignBottom ? 3 : 2;
    else
        r.LegendAlignment = align & Qt::AlignLeft ? 0 : 1;
    for (int i = 0; i < ChartAxisCount; ++i)
        r.Axes.push_back(ReadChartAxis(chart, i));
    for (int i = 0; i < chart.plottableCount(); ++i)
        r.Series.push_back(ReadSeriesRecord(*const_cast<QCustomPlot&>(chart).plottable(i)));
    return r;
}

void ApplyChartRecord(QCustomPlot& chart, const ChartRecord& record, bool withSeries)
{
    SetChartTitle(chart, record.TitleLines);
    chartSetBackground(chart, chartQColor(record.Background));
    chart.legend->setVisible(record.LegendVisible);
    static const Qt::Alignment legendAlign[4] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                                 Qt::AlignTop | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignHCenter};
    // Alignment indices above 3 are clamped to 3.
    chart.axisRect()->insetLayout()->setInsetAlignment(0, legendAlign[std::min<int>(record.LegendAlignment, 3)]);
    for (int i = 0; i < ChartAxisCount && i < int(record.Axes.size()); ++i)
        SetChartAxis(chart, i, record.Axes[std::size_t(i)]);
    // Series records apply by position; extra records or extra plottables are left alone.
    if (withSeries)
        for (int i = 0; i < chart.plottableCount() && i < int(record.Series.size()); ++i)
            ApplySeriesRecord(*chart.plottable(i), record.Series[std::size_t(i)]);
    chart.replot();
}

// The handler gets 0 for a double click anywhere, 1 with the axis index for an axis click (-1 if
// the axis is not one of the four), and 2 with the series for a plottable click. The connections
// end with context.
void ConnectChartClicks(QCustomPlot& chart, QObject* context, ChartClickHandler handler)
{
    QObject::connect(&chart, &QCustomPlot::axisClick, context,
                     [&chart, handler](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent*) {
                         handler(1, ChartAxisIndex(chart, axis), nullptr);
                     });
    QObject::connect(&chart, &QCustomPlot::plottableClick, context,
                     [handler](QCPAbstractPlottable* series, int, QMouseEvent*) { handler(2, -1, series); });
    QObject::connect(&chart, &QCustomPlot::mouseDoubleClick, context,
                     [handler](QMouseEvent*) { handler(0, -1, nullptr); });
}

// Renders with a white background, then restores the stored colour and replots so the widget shows
// it again. The stored property is the only source of the old colour.
QPixmap ChartBitmap(QCustomPlot& chart)
{
    const QColor old = chartBackground(chart);
    chart.setBackground(Qt::white);
    QPixmap pixmap = chart.toPixmap();
    chart.setBackground(old);
    chart.replot();
    return pixmap;
}

void CopyChartToClipboard(QCustomPlot& chart)
{
    QApplication::clipboard()->setPixmap(ChartBitmap(chart));
}
