/*
 * Translates the program's chart, axis and series records to and from QCustomPlot objects. Arrow,
 * bubble, label and point series become one TChartItems plottable, which draws the whole series in
 * one pass and batches its strokes. Line and bar series become QCPGraph, QCPCurve or QCPBars
 * subclasses that keep their record for the properties dialog. Axis settings QCPAxis has no field
 * for (format text, automatic flag, increment, label separation, position percent) ride as dynamic
 * properties on the axis, where ReadChartAxis finds them again. PrepareChart runs once per chart
 * before the rest: it adds the title row, the stored background and the axis placement after each
 * layout.
 */
#include "ChartAdapter.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QPointer>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

#include <qcustomplot.h>

namespace {
// Dynamic property names: the first five sit on each axis, the last two on the chart itself.
const char* const kChartFormatProperty = "tevoValueFormat";
const char* const kChartAutoProperty = "tevoAutomatic";
const char* const kChartIncrementProperty = "tevoIncrement";
const char* const kChartPercentProperty = "tevoPositionPercent";
const char* const kChartSeparationProperty = "tevoLabelSeparation";
const char* const kChartPreparedProperty = "tevoPrepared";
const char* const kChartBackgroundProperty = "tevoBackground";
// Above this many points, chartFinishSeries turns off antialiasing for the series.
constexpr std::size_t kChartSmoothLimit = 10000;

QColor chartQColor(TColor color)
{
    // TColor keeps red in its lowest byte, green in the next and blue in the third; e.g. 0x0000FF
    // gives pure red, and bits above the third byte are dropped.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor chartTColor(const QColor& color)
{
    // The inverse of chartQColor; alpha is lost.
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

Qt::PenStyle chartPenStyle(std::uint8_t index)
{
    static const Qt::PenStyle styles[7] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                           Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    // Indexes above 6 clamp to 6, which is solid again; chartPenIndex reads it back as 0, so index
    // 6 does not round-trip.
    return styles[std::min<int>(index, 6)];
}

std::uint8_t chartPenIndex(Qt::PenStyle style)
{
    // Any style outside the table, e.g. a custom dash, reads back as 0 (solid).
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
    // Index 1 is no brush, which is what a hollow symbol's pattern means elsewhere in this file;
    // indexes above 7 clamp to the diagonal cross.
    return styles[std::min<int>(index, 7)];
}

std::uint8_t chartBrushIndex(Qt::BrushStyle style)
{
    static const Qt::BrushStyle styles[8] = {Qt::SolidPattern, Qt::NoBrush,     Qt::HorPattern,   Qt::VerPattern,
                                             Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Styles outside the table, such as gradients or dense patterns, read back as 1 (no brush).
    for (std::uint8_t i = 0; i < 8; ++i)
        if (styles[i] == style)
            return i;
    return 1;
}

QCPScatterStyle::ScatterShape chartShape(std::uint8_t index)
{
    static const QCPScatterStyle::ScatterShape shapes[9] = {
        QCPScatterStyle::ssSquare, QCPScatterStyle::ssCircle, QCPScatterStyle::ssTriangle,
        QCPScatterStyle::ssTriangleInverted, QCPScatterStyle::ssPlus, QCPScatterStyle::ssCross,
        QCPScatterStyle::ssStar, QCPScatterStyle::ssDiamond, QCPScatterStyle::ssDot};
    // Indexes of 8 and above all give the dot.
    return shapes[std::min<int>(index, 8)];
}

std::uint8_t chartShapeIndex(QCPScatterStyle::ScatterShape shape)
{
    for (std::uint8_t i = 0; i < 9; ++i)
        if (chartShape(i) == shape)
            return i;
    // A disc is not in the table and reads back as the circle; any other unknown shape as the
    // square.
    return shape == QCPScatterStyle::ssDisc ? 1 : 0;
}

QCPScatterStyle chartSymbol(const ChartSeriesRecord& s, TColor outline, TColor fill)
{
    // A hidden symbol becomes ssNone, which QCustomPlot draws as nothing.
    if (!s.SymbolVisible)
        return QCPScatterStyle(QCPScatterStyle::ssNone);
    // The symbol is at least 1 pixel in size whatever the record holds.
    return QCPScatterStyle(chartShape(s.SymbolStyle), QPen(chartQColor(outline)),
                           QBrush(chartQColor(fill), chartBrushStyle(s.Pattern)), std::max(1, s.SymbolSize));
}

// "0.00" shows two decimals, "0" or "###,#" none, "" the chart's general format.
void chartApplyFormat(QCPAxis& axis, const QString& format)
{
    // An empty format gives QCustomPlot's general format with six significant digits.
    if (format.isEmpty()) {
        axis.setNumberFormat(QStringLiteral("gb"));
        axis.setNumberPrecision(6);
        return;
    }
    const int point = int(format.indexOf(QLatin1Char('.')));
    axis.setNumberFormat(QStringLiteral("f"));
    // Decimals count the characters after the point: "0.00" has the point at 1 of 4 characters, so
    // 4 - 1 - 1 = 2; "###,#" has no point and gets 0.
    axis.setNumberPrecision(point < 0 ? 0 : int(format.size()) - point - 1);
}

// The plot keeps no readable background brush: the colour rides along as a property.
void chartSetBackground(QCustomPlot& chart, const QColor& color)
{
    // The property is written first so chartBackground reads the same colour the brush shows.
    chart.setProperty(kChartBackgroundProperty, color);
    chart.setBackground(QBrush(color));
}

QColor chartBackground(const QCustomPlot& chart)
{
    const QVariant color = chart.property(kChartBackgroundProperty);
    // A chart never given a background reads as white.
    return color.isValid() ? color.value<QColor>() : QColor(Qt::white);
}

QCPTextElement* chartTitleElement(const QCustomPlot& chart)
{
    QCPLayoutGrid* layout = chart.plotLayout();
    // The title sits in row 0 only once PrepareChart has inserted it; with fewer than two rows
    // there is none, and a non-text element in row 0 also gives null.
    if (layout->rowCount() < 2)
        return nullptr;
    return qobject_cast<QCPTextElement*>(layout->element(0, 0));
}

// The axis increment as the label step; it gives way to the smallest whole multiple (2, 5, 10, 20 …)
// at which neighbouring labels stay the label separation (percent of a label's size) apart.
class TChartIncrementTicker : public QCPAxisTickerFixed {
public:
    TChartIncrementTicker(QCPAxis* axis, double increment, int separation) : axis_(axis), separation_(separation)
    {
        // With no scale strategy QCustomPlot uses the step getTickStep returns as it is.
        setTickStep(increment);
        setScaleStrategy(ssNone);
    }

protected:
    double getTickStep(const QCPRange& range) override
    {
        // mTickStep is the increment given at construction; it is the step returned whenever no
        // multiple can be found.
        const double increment = mTickStep;
        const double length = axisLength();
        if (!axis_ || length <= 0 || range.size() <= 0)
            return increment;
        // E.g. labels 40 pixels wide with a separation of 50 need 60 pixels; a negative separation
        // counts as 0.
        const double need = labelSize(range) * (1 + std::max(0, separation_) / 100.0);
        const double pixelsPerUnit = length / range.size();
        // Steps are tried as increment × 1, 2, 5, 10, 20, 50 …; with increment 0.5 at 40 pixels
        // per unit, 0.5 gives 20 and 1 gives 40 pixels, so 2.5 (100 pixels) is the first to reach
        // the 60 needed.
        for (double decade = 1; decade < 1e15; decade *= 10)
            for (const double factor : {1.0, 2.0, 5.0})
                if (increment * factor * decade * pixelsPerUnit >= need)
                    return increment * factor * decade;
        return increment;
    }

private:
    // The axis rect's length for the chart's current size: its margins from the last layout taken
    // off the current viewport, so a resize is seen before the layout follows it.
    double axisLength() const
    {
        const bool horizontal = axis_->orientation() == Qt::Horizontal;
        const QRect viewport = axis_->parentPlot()->viewport();
        const QRect outer = axis_->parentPlot()->plotLayout()->outerRect();
        const QRect rect = axis_->axisRect()->rect();
        const int span = horizontal ? viewport.width() : viewport.height();
        // Before the first layout the rects are empty and the whole viewport width or height
        // stands for the axis.
        if (rect.isEmpty() || outer.isEmpty())
            return span;
        // E.g. a 600-pixel viewport whose last layout put 80 pixels of margins around the axis
        // rect gives 520.
        return span - ((horizontal ? outer.width() - rect.width() : outer.height() - rect.height()));
    }

    // Widest (bottom, top) or highest (left, right) label of the range, in the axis's label font and
    // number format: no label between the ends has more digits or a sign they lack.
    double labelSize(const QCPRange& range)
    {
        const QFontMetrics metrics(axis_->tickLabelFont());
        if (axis_->orientation() == Qt::Vertical)
            return metrics.height();
        const QString format = axis_->numberFormat();
        // The first letter of the axis's number format picks the notation, 'g' when it has none.
        const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
        const QLocale locale = axis_->parentPlot()->locale();
        double width = 0;
        // Only the two range ends are measured, formatted as the ticker itself would label them.
        for (const double value : {range.lower, range.upper})
            width = std::max<double>(
                width, metrics.horizontalAdvance(getTickLabel(value, locale, formatChar, axis_->numberPrecision())));
        return width;
    }

    // A QPointer, so a deleted axis becomes null and getTickStep falls back to the plain
    // increment.
    QPointer<QCPAxis> axis_;
    int separation_;
};

// Moves the axes with a position in percent into the plot area after every layout.
void chartPlaceAxes(QCustomPlot& chart)
{
    const QRect rect = chart.axisRect()->rect();
    for (int i = 0; i < ChartAxisCount; ++i) {
        QCPAxis* axis = ChartAxis(chart, i);
        // An axis with no percent property reads 0 and gets offset 0, at the rect's edge.
        const double percent = axis->property(kChartPercentProperty).toDouble();
        // Indexes 0 and 1 are moved by a share of the rect's height, the others by a share of its
        // width.
        const int span = i < 2 ? rect.height() : rect.width();
        // A negative offset moves the axis into the plot area; e.g. 50 percent of a 300-pixel rect
        // gives an offset of -150.
        axis->setOffset(-int(std::lround(percent * span / 100.0)));
    }
}

// Arrow strokes go to the painter in batches from one buffer kept for the run: no allocation per
// repaint, and a batch is still in cache when it is drawn.
constexpr int kChartLineBatch = 3 * 4096;

QLineF* chartLineBuffer()
{
    // One buffer of 12,288 entries serves every series of every chart; each draw fills and flushes
    // it before it returns.
    static std::vector<QLineF> buffer(kChartLineBatch);
    return buffer.data();
}

QLine* chartWholeLineBuffer()
{
    // Whole-pixel lines for drawSymbolBatches, converted from the fractional buffer at each flush.
    static std::vector<QLine> buffer(kChartLineBatch);
    return buffer.data();
}

QRectF* chartRectBuffer()
{
    static std::vector<QRectF> buffer(kChartLineBatch);
    return buffer.data();
}

// Whether a symbol or stroke around p (reach pixels on every side) can touch the clip rectangle;
// what cannot is left out, the painter would clip it anyway.
bool chartNear(const QRectF& clip, const QPointF& p, double reach)
{
    // A point counts as near when it lies within reach pixels outside the clip rectangle on every
    // side.
    return p.x() >= clip.left() - reach && p.x() <= clip.right() + reach && p.y() >= clip.top() - reach &&
           p.y() <= clip.bottom() + reach;
}
}  // namespace

// Points, arrows, bubbles and labels: one plottable for a whole series, so that 100,000 arrows cost
// one item of the chart.
class TChartItems : public QCPAbstractPlottable {
public:
    // data is taken over by the plottable; each vector named in source is read from there at every
    // draw instead of from Data.
    TChartItems(QCPAxis* keyAxis, QCPAxis* valueAxis, ChartSeriesData&& data, ChartSeriesSource source = {})
        : QCPAbstractPlottable(keyAxis, valueAxis), Data(std::move(data)), source_(std::move(source))
    {
    }
    // Only the style changes after construction: the ranges are found once.
    ChartSeriesData Data;

    // Each accessor prefers the vector source_ points to and falls back to the copy held in Data.
    const std::vector<double>& x() const { return source_.X ? *source_.X : Data.X; }
    const std::vector<double>& y() const { return source_.Y ? *source_.Y : Data.Y; }
    const std::vector<double>& x2() const { return source_.X2 ? *source_.X2 : Data.X2; }
    const std::vector<double>& y2() const { return source_.Y2 ? *source_.Y2 : Data.Y2; }
    const std::vector<double>& radius() const { return source_.Radius ? *source_.Radius : Data.Radius; }
    const std::vector<QString>& labels() const { return source_.Labels ? *source_.Labels : Data.Labels; }

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const override
    {
        Q_UNUSED(details);
        // Returning -1 tells QCustomPlot the click missed this series.
        if ((onlySelectable && mSelectable == QCP::stNone) || !mKeyAxis || !mValueAxis)
            return -1;
        double best = -1;
        // Only indexes present in both x and y take part, here as in draw.
        const std::size_t n = std::min(x().size(), y().size());
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF a = coordsToPixels(x()[i], y()[i]);
            double d = QLineF(a, pos).length();
            if (Data.Style.Kind == ChartSeriesKind::Arrow && i < x2().size() && i < y2().size()) {
                const QPointF b = coordsToPixels(x2()[i], y2()[i]);
                // For an arrow the distance is to its shaft, from the start to the end point, not
                // to the start alone.
                d = std::sqrt(QCPVector2D(pos).distanceSquaredToLine(a, b));
            } else if (Data.Style.Kind == ChartSeriesKind::Bubble && i < radius().size()) {
                // For a bubble the distance is to its rim, so any click inside the circle scores
                // 0.
                d = std::max(0.0, d - pixelRadius(i));
            }
            if (best < 0 || d < best)
                best = d;
        }
        // The nearest distance counts only when it is under the plot's selection tolerance; an
        // empty series always gives -1.
        return best >= 0 && best < mParentPlot->selectionTolerance() ? best : -1;
    }

    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain) const override
    {
        // Both ranges are found on the first request and kept; later calls return the cached
        // values.
        findRanges();
        foundRange = keysFound_;
        return keys_;
    }
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const override
    {
        findRanges();
        foundRange = valuesFound_;
        return values_;
    }

protected:
    void draw(QCPPainter* painter) override
    {
        const std::size_t n = std::min(x().size(), y().size());
        // An empty series draws nothing, which also keeps the Colors[0] reads below in range.
        if (n == 0)
            return;
        const ChartSeriesRecord& s = Data.Style;
        // Per-point colours are used only when there is one for each drawn point; a shorter list
        // is ignored.
        const bool colours = Data.Colors.size() >= n;
        const QRectF clip = clipRect();
        applyDefaultAntialiasingHint(painter);
        switch (s.Kind) {
        case ChartSeriesKind::Arrow: drawArrows(painter, n, colours, clip); break;
        case ChartSeriesKind::Bubble: {
            QBrush brush(chartQColor(s.FillColor), chartBrushStyle(s.Pattern));
            for (std::size_t i = 0; i < n && i < radius().size(); ++i) {
                const QPointF c = coordsToPixels(x()[i], y()[i]);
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
        // A label series draws no mark; its labels are drawn below.
        case ChartSeriesKind::Label: break;
        default: {
            QCPScatterStyle symbol = chartSymbol(s, s.OutlineColor, s.FillColor);
            if (symbol.isNone())
                break;
            applyScattersAntialiasingHint(painter);
            // Two pixels beyond the symbol's size, so a symbol centred just outside the clip can
            // still show its edge.
            const double reach = symbol.size() + 2;
            // Batching is tried only for single-coloured series; when it refuses, the loop below
            // draws symbol by symbol.
            if (!colours && drawSymbolBatches(painter, symbol, n, clip, reach))
                break;
            // Starting from the complement of the first colour makes the first point always
            // differ, so its pen and brush are set before it is drawn.
            TColor last = colours ? ~Data.Colors[0] : s.OutlineColor;
            symbol.applyTo(painter, QPen(chartQColor(s.OutlineColor)));
            for (std::size_t i = 0; i < n; ++i) {
                const QPointF p = coordsToPixels(x()[i], y()[i]);
                if (!chartNear(clip, p, reach))
                    continue;
                if (colours && Data.Colors[i] != last) {
                    last = Data.Colors[i];
                    symbol.setPen(QPen(chartQColor(last)));
                    symbol.setBrush(QBrush(chartQColor(last), chartBrushStyle(s.Pattern)));
                    symbol.applyTo(painter, symbol.pen());
                }
                symbol.drawShape(painter, p);
            }
            break;
        }
        }
        // Labels and marks beside the points.
        if (!labels().empty()) {
            painter->setPen(QPen(chartQColor(s.Color)));
            for (std::size_t i = 0; i < n && i < labels().size(); ++i) {
                if (labels()[i].isEmpty())
                    continue;
                const QPointF p = coordsToPixels(x()[i], y()[i]);
                painter->drawText(p + QPointF(3, -3), labels()[i]);
            }
        }
    }

    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override
    {
        const ChartSeriesRecord& s = Data.Style;
        // A point series shows its symbol alone in the legend; every other kind a short horizontal
        // line in the series colour.
        if (s.Kind == ChartSeriesKind::Point) {
            // As a point graph shows it: the symbol alone.
            const QCPScatterStyle symbol = chartSymbol(s, s.OutlineColor, s.FillColor);
            if (!symbol.isNone()) {
                applyScattersAntialiasingHint(painter);
                symbol.applyTo(painter, QPen(chartQColor(s.OutlineColor)));
                symbol.drawShape(painter, rect.center());
            }
            return;
        }
        painter->setPen(QPen(chartQColor(s.Color)));
        painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
    }

private:
    double pixelRadius(std::size_t i) const
    {
        const double centre = y()[i];
        // The radius is in value-axis units and turned into pixels on that axis alone; e.g. y 10
        // and radius 2 at 20 pixels per unit give 40 pixels.
        return std::abs(mValueAxis->coordToPixel(centre + radius()[i]) - mValueAxis->coordToPixel(centre));
    }

    // Without smoothing, symbols of one colour made of strokes alone, or filled in their outline
    // colour, look the same in whatever order their parts are drawn: those go to the painter in
    // batches, as the symbol itself would draw them (lines on whole pixels). False for others.
    bool drawSymbolBatches(QCPPainter* painter, const QCPScatterStyle& symbol, std::size_t n, const QRectF& clip,
                           double reach) const
    {
        // Antialiased or vector output (printing, PDF) keeps per-symbol drawing, where the order
        // and fractional positions of the parts show.
        if (painter->antialiasing() || painter->modes().testFlag(QCPPainter::pmVectorized))
            return false;
        const QCPScatterStyle::ScatterShape shape = symbol.shape();
        const bool strokes = shape == QCPScatterStyle::ssPlus || shape == QCPScatterStyle::ssCross;
        const bool oneColour = symbol.brush().style() == Qt::NoBrush || symbol.brush().color() == symbol.pen().color();
        // Only plus and cross (strokes alone) or a square whose fill matches or lacks a brush
        // qualify.
        if (!strokes && !(shape == QCPScatterStyle::ssSquare && oneColour))
            return false;
        symbol.applyTo(painter, symbol.pen());
        const double size = symbol.size();
        const double w = size / 2.0;
        QLineF* const lines = chartLineBuffer();
        QRectF* const rects = chartRectBuffer();
        QLine* const wholeLines = chartWholeLineBuffer();
        int count = 0;
        auto flush = [&] {
            if (count == 0)
                return;
            if (!strokes) {
                painter->drawRects(rects, count);
            } else {
                for (int k = 0; k < count; ++k)
                    wholeLines[k] = lines[k].toLine();
                // Lines are rounded to whole pixels, as the symbol itself would draw them.
                painter->drawLines(wholeLines, count);
            }
            count = 0;
        };
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF p = coordsToPixels(x()[i], y()[i]);
            if (!chartNear(clip, p, reach))
                continue;
            // Flushes while room for two more lines remains, the most one symbol adds.
            if (count > kChartLineBatch - 2)
                flush();
            const double x = p.x(), y = p.y();
            if (!strokes) {
                rects[count++] = QRectF(x - w, y - w, size, size);
            } else if (shape == QCPScatterStyle::ssPlus) {
                lines[count++] = QLineF(x - w, y, x + w, y);
                lines[count++] = QLineF(x, y + w, x, y - w);
            } else {
                lines[count++] = QLineF(x - w, y - w, x + w, y + w);
                lines[count++] = QLineF(x - w, y + w, x + w, y - w);
            }
        }
        // Draws whatever is left of the last batch.
        flush();
        return true;
    }

    void drawArrows(QCPPainter* painter, std::size_t n, bool colours, const QRectF& clip) const
    {
        const ChartSeriesRecord& s = Data.Style;
        // Arrows need both ends, so only indexes present in all four vectors are drawn.
        const std::size_t m = std::min({n, x2().size(), y2().size()});
        // The head is at least 2 pixels long and at least 1 pixel wide, whatever the record holds.
        const double head = std::max(2, s.ArrowHeight);
        const double half = std::max(1, s.ArrowWidth) / 2.0;
        // An arrow is skipped only when both ends lie beyond the head's size outside one side of
        // the clip.
        const double reach = head + half;
        QLineF* const lines = chartLineBuffer();
        int count = 0;
        auto flush = [&] {
            if (count > 0)
                painter->drawLines(lines, count);
            count = 0;
        };
        // One pen for a whole run of arrows of the same colour.
        TColor pen = colours ? Data.Colors[0] : s.Color;
        // colours being true here means at least one colour exists, since draw returned early for
        // an empty series.
        painter->setPen(QPen(chartQColor(pen), 1));
        for (std::size_t i = 0; i < m; ++i) {
            const QPointF a = coordsToPixels(x()[i], y()[i]);
            const QPointF b = coordsToPixels(x2()[i], y2()[i]);
            // Both ends off the same side of the plot: nothing of this arrow shows.
            if ((a.x() < clip.left() - reach && b.x() < clip.left() - reach) ||
                (a.x() > clip.right() + reach && b.x() > clip.right() + reach) ||
                (a.y() < clip.top() - reach && b.y() < clip.top() - reach) ||
                (a.y() > clip.bottom() + reach && b.y() > clip.bottom() + reach))
                continue;
            if (colours && Data.Colors[i] != pen) {
                // Lines already batched keep the old pen: the batch is drawn before the pen
                // changes.
                flush();
                pen = Data.Colors[i];
                painter->setPen(QPen(chartQColor(pen), 1));
            }
            // Each arrow adds up to three lines, so the batch is flushed before it could run out
            // of room.
            if (count > kChartLineBatch - 3)
                flush();
            lines[count++] = QLineF(a, b);
            const double len = QLineF(b, a).length();
            // A zero-length arrow keeps its shaft but gets no head, since it has no direction.
            if (len < 1e-9)
                continue;
            // u points from the tip back along the shaft, v across it; e.g. from (0,0) to (100,0)
            // with head 8 and half 3 the head lines run from (100,0) to (92,-3) and (92,3).
            const QPointF u = (a - b) / len;
            const QPointF v(-u.y(), u.x());
            // The head is never longer than the arrow itself.
            const double h = std::min(head, len);
            lines[count++] = QLineF(b, b + u * h + v * half);
            lines[count++] = QLineF(b, b + u * h - v * half);
        }
        flush();
    }

    void findRanges() const
    {
        if (rangesFound_)
            return;
        keys_ = range(true, keysFound_);
        values_ = range(false, valuesFound_);
        rangesFound_ = true;
    }

    QCPRange range(bool keys, bool& found) const
    {
        // found stays false when the series holds no finite value, so QCustomPlot leaves the axis
        // to other series.
        found = false;
        QCPRange r;
        auto take = [&](double v) {
            // NaN and infinite values are skipped, so a gap in the numbers does not spoil the
            // range.
            if (!std::isfinite(v))
                return;
            if (!found) {
                r = QCPRange(v, v);
                found = true;
            } else {
                r.expand(v);
            }
        };
        const std::vector<double>& a = keys ? x() : y();
        const std::vector<double>& b = keys ? x2() : y2();
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Only value ranges widen by a bubble's radius; e.g. y 5 with radius 2 covers 3 to 7.
            const double extent = !keys && i < radius().size() ? radius()[i] : 0;
            take(a[i] - extent);
            take(a[i] + extent);
        }
        // Arrow ends, where given, widen the range like start points.
        for (double v : b)
            take(v);
        return r;
    }

    ChartSeriesSource source_;
    // Mutable because QCustomPlot asks for ranges through const methods.
    mutable bool rangesFound_ = false, keysFound_ = false, valuesFound_ = false;
    mutable QCPRange keys_, values_;
};

// A line or point series on QCPGraph or QCPCurve keeps its record for the properties dialog.
class TChartGraph : public QCPGraph {
public:
    // A QCPGraph that carries its series record.
    TChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}
    ChartSeriesRecord Style;
};

class TChartCurve : public QCPCurve {
public:
    // A QCPCurve that carries its series record; curves keep point order even when x goes back.
    TChartCurve(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPCurve(keyAxis, valueAxis) {}
    ChartSeriesRecord Style;
};

class TChartBars : public QCPBars {
public:
    // A QCPBars that carries its series record.
    TChartBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPBars(keyAxis, valueAxis) {}
    ChartSeriesRecord Style;
};

namespace {
// The record kept by a plottable of this file; null for any plottable made elsewhere.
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

void chartApplyLinePens(QCPAbstractPlottable& series, const ChartSeriesRecord& s, QCPScatterStyle* scatter)
{
    QPen pen(chartQColor(s.Color), std::max(1, s.LineWidth), chartPenStyle(s.LineStyle));
    series.setPen(pen);
    series.setBrush(Qt::NoBrush);
    const bool line = s.Kind == ChartSeriesKind::Line;
    // A line series fills its symbols with the symbol colour, a point series with its fill colour;
    // hollow symbols of a line series (clear pattern) are outlined in their own colour.
    const bool hollow = line && s.Pattern == 1;
    const TColor outline = line && !hollow ? s.Color : s.OutlineColor;
    // A symbol colour of 0 counts as unset on a line series and falls back to the line colour.
    const TColor fill = line ? (s.SymbolColor == 0 ? s.Color : s.SymbolColor) : s.FillColor;
    ChartSeriesRecord symbol = s;
    // A filled line symbol is always drawn solid, whatever pattern the record holds.
    if (line && !hollow)
        symbol.Pattern = 0;
    *scatter = chartSymbol(symbol, outline, fill);
}
}  // namespace

void PrepareChart(QCustomPlot& chart)
{
    // The flag makes every later call return at once, so the title row is inserted and afterLayout
    // connected just once per chart.
    if (chart.property(kChartPreparedProperty).toBool())
        return;
    chart.setProperty(kChartPreparedProperty, true);
    if (!chartTitleElement(chart)) {
        // The new row 0 pushes the axis rect to row 1, which chartTitleElement relies on.
        chart.plotLayout()->insertRow(0);
        chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, QString()));
    }
    chartSetBackground(chart, Qt::white);
    chart.axisRect()->setMinimumMargins(QMargins(12, 12, 12, 12));
    // Axes with a position percent are moved again after each layout, since the rect size changes
    // with it.
    QObject::connect(&chart, &QCustomPlot::afterLayout, &chart, [&chart] { chartPlaceAxes(chart); });
}

QCPAxis* ChartAxis(const QCustomPlot& chart, int index)
{
    switch (index) {
    case ChartAxisBottom: return chart.xAxis;
    case ChartAxisTop: return chart.xAxis2;
    case ChartAxisLeft: return chart.yAxis;
    case ChartAxisRight: return chart.yAxis2;
    // Any other index gives null; callers check for it.
    default: return nullptr;
    }
}

int ChartAxisIndex(const QCustomPlot& chart, const QCPAxis* axis)
{
    for (int i = 0; i < ChartAxisCount; ++i)
        if (axis && ChartAxis(chart, i) == axis)
            return i;
    // -1 for a null axis or one that belongs to no index here.
    return -1;
}

namespace {
QCPAxis* chartKeyAxis(const QCustomPlot& chart, const ChartSeriesData& data)
{
    // Any key axis but the top one means the bottom axis.
    return ChartAxis(chart, data.KeyAxis == ChartAxisTop ? ChartAxisTop : ChartAxisBottom);
}

QCPAxis* chartValueAxis(const QCustomPlot& chart, const ChartSeriesData& data)
{
    // Any value axis but the right one means the left axis.
    return ChartAxis(chart, data.ValueAxis == ChartAxisRight ? ChartAxisRight : ChartAxisLeft);
}

// Points need no key order on their own plottable: no sorting of tens of thousands of keys.
bool chartItemKind(ChartSeriesKind kind)
{
    // These four kinds go to TChartItems; lines and bars go to QCustomPlot's own plottables.
    return kind == ChartSeriesKind::Arrow || kind == ChartSeriesKind::Bubble || kind == ChartSeriesKind::Label ||
           kind == ChartSeriesKind::Point;
}

QCPAbstractPlottable* chartFinishSeries(QCPAbstractPlottable* made, const ChartSeriesRecord& s, std::size_t n)
{
    // The record is applied before the antialiasing switch, so a large series stays unsmoothed
    // whatever the record does.
    ApplySeriesRecord(*made, s);
    // Smoothing tens of thousands of symbols and arrows costs more than it shows.
    if (n > kChartSmoothLimit) {
        made->setAntialiased(false);
        made->setAntialiasedScatters(false);
        made->setAntialiasedFill(false);
    }
    return made;
}
}  // namespace

QCPAbstractPlottable* AddChartSeries(QCustomPlot& chart, ChartSeriesData&& data)
{
    if (!chartItemKind(data.Style.Kind))
        return AddChartSeries(chart, std::as_const(data));
    // The style is copied, and the axes looked up, before data is moved into the plottable.
    const ChartSeriesRecord style = data.Style;
    const std::size_t n = std::min(data.X.size(), data.Y.size());
    QCPAxis* key = chartKeyAxis(chart, data);
    QCPAxis* value = chartValueAxis(chart, data);
    return chartFinishSeries(new TChartItems(key, value, std::move(data)), style, n);
}

QCPAbstractPlottable* AddChartSeries(QCustomPlot& chart, ChartSeriesData&& data, const ChartSeriesSource& source)
{
    if (!chartItemKind(data.Style.Kind)) {
        // Lines and bars take copies of every vector the source names, then go the copying route;
        // the source is not kept.
        for (auto [from, to] : {std::pair{source.X, &data.X}, std::pair{source.Y, &data.Y}, std::pair{source.X2, &data.X2},
                                std::pair{source.Y2, &data.Y2}, std::pair{source.Radius, &data.Radius}})
            if (from)
                *to = *from;
        if (source.Labels)
            data.Labels = *source.Labels;
        return AddChartSeries(chart, std::as_const(data));
    }
    const ChartSeriesRecord style = data.Style;
    // The point count comes from the source vectors when given, as TChartItems will read those.
    const std::size_t n = std::min(source.X ? source.X->size() : data.X.size(), source.Y ? source.Y->size() : data.Y.size());
    QCPAxis* key = chartKeyAxis(chart, data);
    QCPAxis* value = chartValueAxis(chart, data);
    return chartFinishSeries(new TChartItems(key, value, std::move(data), source), style, n);
}

QCPAbstractPlottable* AddChartSeries(QCustomPlot& chart, const ChartSeriesData& data)
{
    const ChartSeriesRecord& s = data.Style;
    if (chartItemKind(s.Kind))
        return AddChartSeries(chart, ChartSeriesData(data));
    QCPAxis* key = chartKeyAxis(chart, data);
    QCPAxis* value = chartValueAxis(chart, data);
    // Only the first n points are used when x and y differ in length.
    const std::size_t n = std::min(data.X.size(), data.Y.size());
    const auto end = qsizetype(n);
    QCPAbstractPlottable* made = nullptr;
    if (s.Kind == ChartSeriesKind::Bar) {
        auto* bars = new TChartBars(key, value);
        bars->Style = s;
        if (data.BarWidth > 0)
            bars->setWidth(data.BarWidth);
        bars->setData(QVector<double>(data.X.begin(), data.X.begin() + end),
                      QVector<double>(data.Y.begin(), data.Y.begin() + end), true);
        made = bars;
    } else if (!std::is_sorted(data.X.begin(), data.X.begin() + end)) {
        // x values that go back (polygons, footprints) keep their order.
        auto* curve = new TChartCurve(key, value);
        curve->Style = s;
        curve->setData(QVector<double>(data.X.begin(), data.X.begin() + end),
                       QVector<double>(data.Y.begin(), data.Y.begin() + end));
        made = curve;
    } else {
        auto* graph = new TChartGraph(key, value);
        graph->Style = s;
        QVector<QCPGraphData> points(end);
        for (qsizetype i = 0; i < end; ++i)
            points[i] = QCPGraphData(data.X[std::size_t(i)], data.Y[std::size_t(i)]);
        // The keys were found in order just above.
        graph->data()->set(points, true);
        made = graph;
    }
    return chartFinishSeries(made, s, n);
}

void ClearChartSeries(QCustomPlot& chart)
{
    // Removes every plottable, those of TChartItems too; items such as texts and lines stay on the
    // chart.
    chart.clearPlottables();
}

void SetChartAxis(QCustomPlot& chart, int index, const ChartAxisRecord& a)
{
    QCPAxis* axis = ChartAxis(chart, index);
    if (!axis)
        return;
    axis->setVisible(a.Visible);
    axis->setLabel(a.Title);
    // The property is stored before the format is applied so ReadChartAxis reads back the text as
    // given.
    axis->setProperty(kChartFormatProperty, a.ValueFormat);
    chartApplyFormat(*axis, a.ValueFormat);
    axis->setProperty(kChartAutoProperty, a.Automatic);
    axis->setProperty(kChartIncrementProperty, a.Increment);
    axis->setProperty(kChartSeparationProperty, a.LabelSeparation);
    // A positive increment installs the spacing ticker; otherwise a fixed-step ticker, this file's
    // included, is swapped for QCustomPlot's default and any other ticker is left as it is.
    if (a.Increment > 0)
        axis->setTicker(QSharedPointer<TChartIncrementTicker>::create(axis, a.Increment, a.LabelSeparation));
    else if (axis->ticker().dynamicCast<QCPAxisTickerFixed>())
        axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    SetAxisPositionPercent(chart, index, a.PositionPercent);
    axis->grid()->setVisible(a.GridVisible);
    axis->grid()->setPen(QPen(chartQColor(a.GridColor), std::max(1, a.GridWidth), chartPenStyle(a.GridStyle)));
    if (a.Automatic) {
        // Rescaling here fits only visible plottables.
        axis->rescale(true);
        // An automatic axis with no series on it follows its partner, as the drawn charts' top and right
        // axes do: after Test it had kept its old range beside the partner's new one.
        if (axis->plottables().isEmpty())
            if (const QCPAxis* partner = ChartAxis(chart, ChartPartnerAxis(index)); partner && partner != axis)
                axis->setRange(partner->range());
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
    const QVariant format = axis->property(kChartFormatProperty);
    // The stored text wins; without it a fixed format reads back as "0." plus one zero per
    // decimal, e.g. precision 2 gives "0.00".
    if (format.isValid())
        a.ValueFormat = format.toString();
    else if (axis->numberFormat().startsWith(QLatin1Char('f')))
        a.ValueFormat = axis->numberPrecision() > 0 ? QStringLiteral("0.") + QString(axis->numberPrecision(), QLatin1Char('0'))
                                                    : QStringLiteral("0");
    const QVariant automatic = axis->property(kChartAutoProperty);
    // An axis never set through SetChartAxis counts as automatic.
    a.Automatic = automatic.isValid() ? automatic.toBool() : true;
    // Minimum and maximum are the range shown now, even on an automatic axis.
    a.Minimum = axis->range().lower;
    a.Maximum = axis->range().upper;
    a.Increment = axis->property(kChartIncrementProperty).toDouble();
    const QVariant separation = axis->property(kChartSeparationProperty);
    // Without a stored separation the record keeps its own default.
    if (separation.isValid())
        a.LabelSeparation = separation.toInt();
    a.PositionPercent = axis->property(kChartPercentProperty).toDouble();
    a.GridVisible = axis->grid()->visible();
    a.GridStyle = chartPenIndex(axis->grid()->pen().style());
    a.GridWidth = std::max(1, axis->grid()->pen().width());
    a.GridColor = chartTColor(axis->grid()->pen().color());
    return a;
}

void SetAxisPositionPercent(QCustomPlot& chart, int index, double percent)
{
    if (QCPAxis* axis = ChartAxis(chart, index)) {
        axis->setProperty(kChartPercentProperty, percent);
        // Places the axes at once; later layouts place them again through the connection
        // PrepareChart makes.
        chartPlaceAxes(chart);
    }
}

void SetChartTitle(QCustomPlot& chart, const QStringList& lines)
{
    QCPTextElement* title = chartTitleElement(chart);
    // A chart not yet prepared gets its title row here.
    if (!title) {
        PrepareChart(chart);
        title = chartTitleElement(chart);
    }
    if (title) {
        // Lines are joined by newlines, which ChartTitle splits again; an empty list hides the
        // title.
        title->setText(lines.join(QLatin1Char('\n')));
        title->setVisible(!lines.isEmpty());
    }
}

void SetChartTitleFont(QCustomPlot& chart, const QFont& font, TColor color)
{
    // PrepareChart returns at once after its first call, so this only makes sure the title element
    // exists.
    PrepareChart(chart);
    if (QCPTextElement* title = chartTitleElement(chart)) {
        title->setFont(font);
        title->setTextColor(chartQColor(color));
    }
}

void SetChartAxisFonts(QCustomPlot& chart, int index, const QFont& labelFont, const QFont& titleFont)
{
    if (QCPAxis* axis = ChartAxis(chart, index)) {
        axis->setTickLabelFont(labelFont);
        axis->setLabelFont(titleFont);
    }
}

QStringList ChartTitle(const QCustomPlot& chart)
{
    const QCPTextElement* title = chartTitleElement(chart);
    // An empty title reads as no lines rather than one empty line.
    if (!title || title->text().isEmpty())
        return {};
    return title->text().split(QLatin1Char('\n'));
}

ChartSeriesRecord ReadSeriesRecord(const QCPAbstractPlottable& series)
{
    // chartStoredStyle changes nothing; the cast only fits its signature.
    if (const ChartSeriesRecord* stored = chartStoredStyle(const_cast<QCPAbstractPlottable&>(series))) {
        ChartSeriesRecord s = *stored;
        // Name and visibility are taken from the plottable, where the legend or dialog may have
        // changed them since the record was stored.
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
        // A curve's kind stays the record's default; only its line and symbol are read.
        s.LineVisible = curve->lineStyle() != QCPCurve::lsNone;
        scatter = curve->scatterStyle();
    } else if (dynamic_cast<const QCPBars*>(&series)) {
        s.Kind = ChartSeriesKind::Bar;
    }
    s.SymbolVisible = !scatter.isNone();
    s.SymbolStyle = chartShapeIndex(scatter.shape());
    s.SymbolSize = int(std::lround(scatter.size()));
    s.OutlineColor = chartTColor(scatter.pen().color());
    // A symbol without a brush reads as symbol colour 0, which chartApplyLinePens treats as unset.
    s.SymbolColor = scatter.brush().style() == Qt::NoBrush ? 0 : chartTColor(scatter.brush().color());
    s.FillColor = chartTColor(series.brush().color());
    s.Pattern = chartBrushIndex(series.brush().style());
    // The area brush of a line is no symbol brush: its symbols stay filled.
    if (s.Kind == ChartSeriesKind::Line)
        s.Pattern = 0;
    return s;
}

void ApplySeriesRecord(QCPAbstractPlottable& series, const ChartSeriesRecord& record)
{
    if (ChartSeriesRecord* stored = chartStoredStyle(series)) {
        // The attached style records are remembered before the stored record is overwritten.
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
        // A graph draws its line only for a line series with the line switched on; point series
        // stay symbols.
        graph->setLineStyle(line ? QCPGraph::lsLine : QCPGraph::lsNone);
        graph->setScatterStyle(scatter);
    } else if (auto* curve = dynamic_cast<QCPCurve*>(&series)) {
        chartApplyLinePens(series, record, &scatter);
        // A curve follows LineVisible alone, whatever its kind.
        curve->setLineStyle(record.LineVisible ? QCPCurve::lsLine : QCPCurve::lsNone);
        curve->setScatterStyle(scatter);
    } else if (dynamic_cast<QCPBars*>(&series)) {
        // Bars take their outline from OutlineColor and their fill from Color and pattern.
        series.setPen(QPen(chartQColor(record.OutlineColor)));
        series.setBrush(QBrush(chartQColor(record.Color), chartBrushStyle(record.Pattern)));
    } else {
        // TChartItems reads its colours from its stored style at each draw; the pen here serves
        // QCustomPlot's own uses.
        series.setPen(QPen(chartQColor(record.Color)));
    }
}

ChartRecord ReadChartRecord(const QCustomPlot& chart)
{
    ChartRecord r;
    r.TitleLines = ChartTitle(chart);
    r.Background = chartTColor(chartBackground(chart));
    r.LegendVisible = chart.legend->visible();
    // Inset 0 of the axis rect is where QCustomPlot puts its legend.
    const Qt::Alignment align = const_cast<QCustomPlot&>(chart).axisRect()->insetLayout()->insetAlignment(0);
    // The decoding matches ApplyChartRecord's table: horizontally centred gives 3 at the bottom or
    // 2 at the top, else 0 on the left and 1 otherwise.
    if (align & Qt::AlignHCenter)
        r.LegendAlignment = align & Qt::AlignBottom ? 3 : 2;
    else
        r.LegendAlignment = align & Qt::AlignLeft ? 0 : 1;
    // Axes are read in index order, as ApplyChartRecord writes them back.
    for (int i = 0; i < ChartAxisCount; ++i)
        r.Axes.push_back(ReadChartAxis(chart, i));
    for (int i = 0; i < chart.plottableCount(); ++i)
        r.Series.push_back(ReadSeriesRecord(*const_cast<QCustomPlot&>(chart).plottable(i)));
    return r;
}

void ApplyChartRecord(QCustomPlot& chart, const ChartRecord& record, bool withSeries, bool replot)
{
    SetChartTitle(chart, record.TitleLines);
    chartSetBackground(chart, chartQColor(record.Background));
    chart.legend->setVisible(record.LegendVisible);
    static const Qt::Alignment legendAlign[4] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                                 Qt::AlignTop | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignHCenter};
    // Alignments above 3 clamp to 3, bottom centre.
    chart.axisRect()->insetLayout()->setInsetAlignment(0, legendAlign[std::min<int>(record.LegendAlignment, 3)]);
    for (int i = 0; i < ChartAxisCount && i < int(record.Axes.size()); ++i)
        SetChartAxis(chart, i, record.Axes[std::size_t(i)]);
    // Series records are matched to plottables by position; extra records or plottables are left
    // alone.
    if (withSeries)
        for (int i = 0; i < chart.plottableCount() && i < int(record.Series.size()); ++i)
            ApplySeriesRecord(*chart.plottable(i), record.Series[std::size_t(i)]);
    // Without replot the caller can change more and draw once.
    if (replot)
        chart.replot();
}

void ConnectChartClicks(QCustomPlot& chart, QObject* context, ChartClickHandler handler)
{
    // The handler gets 1 and the axis index for an axis click, 2 and the plottable for a series
    // click, 0 for a double click anywhere; the context object ends the connections when it is
    // destroyed.
    QObject::connect(&chart, &QCustomPlot::axisClick, context,
                     [&chart, handler](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent*) {
                         handler(1, ChartAxisIndex(chart, axis), nullptr);
                     });
    QObject::connect(&chart, &QCustomPlot::plottableClick, context,
                     [handler](QCPAbstractPlottable* series, int, QMouseEvent*) { handler(2, -1, series); });
    QObject::connect(&chart, &QCustomPlot::mouseDoubleClick, context,
                     [handler](QMouseEvent*) { handler(0, -1, nullptr); });
}

QPixmap ChartBitmap(QCustomPlot& chart)
{
    const QColor old = chartBackground(chart);
    // The bitmap is always taken on white; the brush is set directly so the stored background
    // property keeps the chart's own colour.
    chart.setBackground(Qt::white);
    QPixmap pixmap = chart.toPixmap();
    chart.setBackground(old);
    // The replot redraws the chart on screen with its restored background.
    chart.replot();
    return pixmap;
}

void CopyChartToClipboard(QCustomPlot& chart)
{
    // The bitmap goes to the system clipboard as a pixmap.
    QApplication::clipboard()->setPixmap(ChartBitmap(chart));
}
