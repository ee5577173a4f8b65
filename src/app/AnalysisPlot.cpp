/*
 * Draws an analysis result into a QCustomPlot. ShowAnalysisChart clears the plot's plottables and
 * items, sets the title, background, legend and the four axes from the chart state, and then turns
 * each series into a graph, a curve or bars, or into one of three custom plottables that draw all
 * arrows, bubbles or labels of a series in a single pass. The custom plottables report their data
 * extent through analysisRangeOf, so the rescaling after the series loop covers them too, and they
 * never accept selection. ShowAnalysisChart removes every item, so DrawVectorScale and DrawStamp
 * have to be called after it. ReadAnalysisChart reads back what the widget finally shows.
 */
#include "AnalysisPlot.h"

#include <algorithm>
#include <cmath>

namespace {

// Property set to true on each stamp text item, which marks the stamps among the plot's items.
const char* const kAnalysisStampTag = "analysisStamp";

// Gives the smallest and largest finite value over both vectors and skips NaN and infinities.
// found is false when there is no finite value, because hi then stays below lo: two empty vectors
// leave lo at 1e300 and hi at -1e300, and a default QCPRange is returned.
QCPRange analysisRangeOf(const std::vector<double>& a, const std::vector<double>& b, bool& found)
{
    double lo = 1e300, hi = -1e300;
    for (const auto* v : {&a, &b})
        for (double x : *v)
            if (std::isfinite(x)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    found = hi >= lo;
    return found ? QCPRange(lo, hi) : QCPRange();
}

// Maps the stored symbol type to a scatter shape. Type 0 and any value without a case fall through
// to a square.
QCPScatterStyle::ScatterShape analysisShape(std::uint8_t type)
{
    switch (type) {
    case 1: return QCPScatterStyle::ssCircle;
    case 2: return QCPScatterStyle::ssTriangle;
    case 3: return QCPScatterStyle::ssTriangleInverted;
    case 4: return QCPScatterStyle::ssCross;
    case 5: return QCPScatterStyle::ssPlus;
    case 6: return QCPScatterStyle::ssStar;
    case 7: return QCPScatterStyle::ssDiamond;
    case 8: return QCPScatterStyle::ssDot;
    default: return QCPScatterStyle::ssSquare;
    }
}

// Hidden symbols give ssNone. Otherwise a size of 0 or less becomes 4, brush type 1 gives a hollow
// symbol, a fill colour of clNone takes the series colour, and types 9 and above are drawn as type
// 0, a square.
QCPScatterStyle analysisScatter(const TAnalysisSeries& s)
{
    if (!s.ShowSymbols)
        return QCPScatterStyle(QCPScatterStyle::ssNone);
    const double size = s.Symbol.Size > 0 ? s.Symbol.Size : 4;
    QBrush brush(s.Symbol.BrushType == 1 ? Qt::NoBrush : Qt::SolidPattern);
    brush.setColor(AnalysisColor(s.Symbol.BrushColor == clNone ? s.Color : s.Symbol.BrushColor));
    return QCPScatterStyle(analysisShape(s.Symbol.Type < 9 ? s.Symbol.Type : 0), QPen(AnalysisColor(s.Color)), brush,
                           size);
}

// Bottom, left and top map to their own axes; every other index maps to the right axis.
QCPAxis* analysisAxis(QCustomPlot& plot, int index)
{
    switch (index) {
    case AxisBottom: return plot.xAxis;
    case AxisLeft: return plot.yAxis;
    case AxisTop: return plot.xAxis2;
    default: return plot.yAxis2;
    }
}

// Reuses a text element at the top left of the layout as the title. Otherwise it inserts a new row
// above everything and puts a blue text element in it, so repeated calls add no further rows once
// a title exists.
QCPTextElement* analysisTitle(QCustomPlot& plot)
{
    if (plot.plotLayout()->rowCount() > 0)
        if (auto* t = qobject_cast<QCPTextElement*>(plot.plotLayout()->element(0, 0)))
            return t;
    plot.plotLayout()->insertRow(0);
    auto* title = new QCPTextElement(&plot, QString());
    title->setTextColor(Qt::blue);
    plot.plotLayout()->addElement(0, 0, title);
    return title;
}

}  // namespace

// TColor keeps red in the low byte, green in the next and blue in the third; for example
// 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
QColor AnalysisColor(TColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// ---- arrows ----------------------------------------------------------------------------------------

TAnalysisArrows::TAnalysisArrows(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

// Always -1, so clicks never select the arrows.
double TAnalysisArrows::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1;
}

// The key range spans both the start and the end x of every arrow, so rescaling keeps the arrow
// tips inside the axes.
QCPRange TAnalysisArrows::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    return analysisRangeOf(X0, X1, foundRange);
}

QCPRange TAnalysisArrows::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const
{
    return analysisRangeOf(Y0, Y1, foundRange);
}

// Builds one line list of shafts and heads for all arrows and draws it with a single pen, which
// keeps a large vector field to one draw call. Coordinates are converted to pixels first, so head
// size and angle are in screen space.
void TAnalysisArrows::draw(QCPPainter* painter)
{
    QCPAxis* kx = mKeyAxis.data();
    QCPAxis* vy = mValueAxis.data();
    if (!kx || !vy)
        return;
    QVector<QLineF> lines;
    lines.reserve(int(X0.size()) * 3);
    const double head = HeadLength;
    const double wing = 0.5;  // radians either side of the shaft
    for (std::size_t i = 0; i < X0.size(); ++i) {
        const QPointF a(kx->coordToPixel(X0[i]), vy->coordToPixel(Y0[i]));
        const QPointF b(kx->coordToPixel(X1[i]), vy->coordToPixel(Y1[i]));
        lines.append(QLineF(a, b));
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::hypot(dx, dy);
        // Arrows shorter than one pixel get only the shaft, because their direction on screen is
        // not defined well enough for a head.
        if (length < 1.0)
            continue;
        const double angle = std::atan2(dy, dx);
        // The head is at most half the shaft; a 10-pixel arrow with HeadLength 6 gets 5-pixel
        // wings.
        const double h = std::min(head, length / 2);
        // Subtracting the rotated vector from the tip points each wing back along the shaft, 0.5
        // radians to one side of it.
        lines.append(QLineF(b, b - QPointF(h * std::cos(angle - wing), h * std::sin(angle - wing))));
        lines.append(QLineF(b, b - QPointF(h * std::cos(angle + wing), h * std::sin(angle + wing))));
    }
    painter->setPen(mPen);
    painter->drawLines(lines);
}

void TAnalysisArrows::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    painter->setPen(mPen);
    const double y = rect.center().y();
    painter->drawLine(QLineF(rect.left(), y, rect.right(), y));
    painter->drawLine(QLineF(rect.right(), y, rect.right() - 4, y - 3));
    painter->drawLine(QLineF(rect.right(), y, rect.right() - 4, y + 3));
}

// ---- bubbles ---------------------------------------------------------------------------------------

TAnalysisBubbles::TAnalysisBubbles(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

double TAnalysisBubbles::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1;
}

QCPRange TAnalysisBubbles::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    // Only the centres count; the radii do not widen the key range.
    return analysisRangeOf(X, X, foundRange);
}

QCPRange TAnalysisBubbles::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const
{
    return analysisRangeOf(Y, Y, foundRange);
}

void TAnalysisBubbles::draw(QCPPainter* painter)
{
    QCPAxis* kx = mKeyAxis.data();
    QCPAxis* vy = mValueAxis.data();
    if (!kx || !vy)
        return;
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    // The radius is measured on the key axis as the pixel distance between 0 and R, and it is used
    // in both directions, so circles stay round when the axes differ in scale. A key axis showing
    // 0..100 over 500 pixels turns R = 10 into 50 pixels.
    const double zero = kx->coordToPixel(0);
    for (std::size_t i = 0; i < X.size(); ++i) {
        const double r = std::fabs(kx->coordToPixel(R[i]) - zero);
        painter->drawEllipse(QPointF(kx->coordToPixel(X[i]), vy->coordToPixel(Y[i])), r, r);
    }
}

void TAnalysisBubbles::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    painter->setPen(mPen);
    painter->drawEllipse(rect.center(), rect.height() / 3, rect.height() / 3);
}

// ---- labels ----------------------------------------------------------------------------------------

TAnalysisLabels::TAnalysisLabels(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

double TAnalysisLabels::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1;
}

QCPRange TAnalysisLabels::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    return analysisRangeOf(X, X, foundRange);
}

QCPRange TAnalysisLabels::getValueRange(bool& foundRange, QCP::SignDomain, const QCPRange&) const
{
    return analysisRangeOf(Y, Y, foundRange);
}

void TAnalysisLabels::draw(QCPPainter* painter)
{
    QCPAxis* kx = mKeyAxis.data();
    QCPAxis* vy = mValueAxis.data();
    if (!kx || !vy)
        return;
    painter->setPen(mPen);
    // Stops at the shorter of X and Texts and skips empty texts. Each text is placed 4 pixels
    // right of and 4 pixels above its point, because pixel y grows downward.
    for (std::size_t i = 0; i < X.size() && i < Texts.size(); ++i)
        if (!Texts[i].isEmpty())
            painter->drawText(QPointF(kx->coordToPixel(X[i]) + 4, vy->coordToPixel(Y[i]) - 4), Texts[i]);
}

// ---- the chart -------------------------------------------------------------------------------------

void ShowAnalysisChart(QCustomPlot& plot, const TChartState& state, const TAnalysisResult* result, bool proportional)
{
    // Clearing first makes each call rebuild the whole chart. clearItems also removes the axis
    // line, the vector scale and the stamps left from earlier calls.
    plot.clearPlottables();
    plot.clearItems();
    analysisTitle(plot)->setText(state.TitleLines.join(QLatin1Char('\n')));
    plot.setBackground(QBrush(AnalysisColor(state.Color)));
    plot.legend->setVisible(state.LegendVisible);
    // Legend alignment indices 0..3 mean left, right, top and bottom; out-of-range values are
    // clamped into that range.
    const Qt::Alignment align[4] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                    Qt::AlignTop | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignHCenter};
    plot.axisRect()->insetLayout()->setInsetAlignment(0, align[std::clamp(state.LegendAlignment, 0, 3)]);

    if (result) {
        for (const TAnalysisSeries& s : result->Series) {
            QCPAbstractPlottable* made = nullptr;
            switch (s.Kind) {
            case AnalysisSeriesKind::Points: {
                auto* graph = plot.addGraph(plot.xAxis, plot.yAxis);
                graph->setLineStyle(QCPGraph::lsNone);
                graph->setScatterStyle(analysisScatter(s));
                // A graph with no line shows only the symbols.
                graph->setData(QVector<double>(s.X.begin(), s.X.end()), QVector<double>(s.Y.begin(), s.Y.end()));
                graph->setPen(QPen(AnalysisColor(s.Color)));
                made = graph;
                break;
            }
            case AnalysisSeriesKind::Line: {
                auto* curve = new QCPCurve(plot.xAxis, plot.yAxis);
                curve->setData(QVector<double>(s.X.begin(), s.X.end()), QVector<double>(s.Y.begin(), s.Y.end()));
                // With the line hidden the pen still colours the symbols, so it takes the series
                // colour instead of the line colour. PenStyle 1 means dashed.
                QPen pen(AnalysisColor(s.ShowLine ? s.LineColor : s.Color), s.LineWidth);
                pen.setStyle(s.PenStyle == 1 ? Qt::DashLine : Qt::SolidLine);
                if (!s.ShowLine)
                    curve->setLineStyle(QCPCurve::lsNone);
                curve->setPen(pen);
                curve->setScatterStyle(analysisScatter(s));
                made = curve;
                break;
            }
            case AnalysisSeriesKind::Bars: {
                auto* bars = new QCPBars(plot.xAxis, plot.yAxis);
                bars->setData(QVector<double>(s.X.begin(), s.X.end()), QVector<double>(s.Y.begin(), s.Y.end()));
                // The bar width is the spacing of the first two x values, so x = 0, 2, 4 gives
                // width 2; a single bar gets width 1.
                bars->setWidth(s.X.size() > 1 ? s.X[1] - s.X[0] : 1.0);
                bars->setPen(QPen(Qt::black));
                bars->setBrush(AnalysisColor(s.Color));
                made = bars;
                break;
            }
            case AnalysisSeriesKind::Arrows: {
                auto* arrows = new TAnalysisArrows(plot.xAxis, plot.yAxis);
                arrows->X0 = s.X;
                arrows->Y0 = s.Y;
                arrows->X1 = s.X2;
                arrows->Y1 = s.Y2;
                arrows->setPen(QPen(AnalysisColor(s.Color)));
                made = arrows;
                break;
            }
            case AnalysisSeriesKind::Bubbles: {
                auto* bubbles = new TAnalysisBubbles(plot.xAxis, plot.yAxis);
                bubbles->X = s.X;
                bubbles->Y = s.Y;
                // The series' X2 holds the bubble radii.
                bubbles->R = s.X2;
                bubbles->setPen(QPen(AnalysisColor(s.Color)));
                made = bubbles;
                break;
            }
            }
            made->setName(s.Title);
            // The identifier is kept as a dynamic property so the plottable can be matched to its
            // series.
            made->setProperty("identifier", s.Identifier);
            // Labels are a separate plottable, drawn over the series and kept out of the legend.
            // It is still counted in the rescale loop below.
            if (s.ShowLabels && !s.Labels.empty()) {
                auto* labels = new TAnalysisLabels(plot.xAxis, plot.yAxis);
                labels->X = s.X;
                labels->Y = s.Y;
                labels->Texts = s.Labels;
                labels->setPen(QPen(Qt::black));
                labels->setName(s.Title + QStringLiteral(" labels"));
                labels->removeFromLegend();
            }
        }
    }

    for (int a = 0; a < 4; ++a) {
        const TChartAxis& axis = state.Axes[std::size_t(a)];
        QCPAxis* target = analysisAxis(plot, a);
        target->setVisible(axis.Visible);
        target->setLabel(axis.Title);
        target->setNumberFormat(QStringLiteral("f"));
        target->setNumberPrecision(DecimalsOfFormat(axis.ValueFormat));
        // A fixed ticker with ssMultiples keeps ticks on the Increment but lets the widget step in
        // multiples of it when ticks would crowd. An Increment of 0 or less restores the default
        // ticker.
        if (axis.Increment > 0) {
            QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
            ticker->setTickStep(axis.Increment);
            ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
            target->setTicker(ticker);
        } else {
            target->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        }
        // Manual axes get their stored range here; automatic ones are set further down, after all
        // plottables exist.
        if (!axis.Automatic)
            target->setRange(axis.Minimum, axis.Maximum);
    }
    if (result) {
        const bool autoX = state.Axes[AxisBottom].Automatic;
        const bool autoY = state.Axes[AxisLeft].Automatic;
        bool any = false;
        // The first plottable sets the range and later ones only enlarge it, because any becomes
        // true after the first pass.
        for (int i = 0; i < plot.plottableCount(); ++i) {
            QCPAbstractPlottable* p = plot.plottable(i);
            if (autoX)
                p->rescaleKeyAxis(any);
            if (autoY)
                p->rescaleValueAxis(any);
            any = true;
        }
        // Symbols on the edge stay whole.
        if (autoX && any)
            plot.xAxis->scaleRange(1.05, plot.xAxis->range().center());
        // scaleRange by 1.05 around the centre widens a range by 5 %, so 0..100 becomes
        // -2.5..102.5.
        if (autoY && any)
            plot.yAxis->scaleRange(1.05, plot.yAxis->range().center());
    }
    // Automatic top and right axes mirror the bottom and left ranges.
    if (state.Axes[AxisTop].Automatic)
        plot.xAxis2->setRange(plot.xAxis->range());
    if (state.Axes[AxisRight].Automatic)
        plot.yAxis2->setRange(plot.yAxis->range());
    // setScaleRatio changes the left range so that one unit spans as many pixels as on the bottom
    // axis. The right axis then copies that range, overriding the mirroring above.
    if (proportional) {
        plot.yAxis->setScaleRatio(plot.xAxis, 1.0);
        plot.yAxis2->setRange(plot.yAxis->range());
    }
    // A bottom axis placed inside the plot runs along its line.
    const double percent = state.Axes[AxisBottom].PositionPercent;
    // The line is drawn only for 0 < percent < 100. A left range of 0..200 at 25 % puts it at y =
    // 50. The line spans the bottom axis's current range.
    if (percent > 0 && percent < 100) {
        auto* line = new QCPItemStraightLine(&plot);
        const QCPRange y = plot.yAxis->range();
        const double at = y.lower + (y.upper - y.lower) * percent / 100.0;
        line->point1->setCoords(plot.xAxis->range().lower, at);
        line->point2->setCoords(plot.xAxis->range().upper, at);
        line->setPen(QPen(Qt::black));
        line->setObjectName(QStringLiteral("axisLine"));
    }
}

// Copies visibility, label and current range of each axis. The title is read only when the first
// layout element is a text element.
void ReadAnalysisChart(const QCustomPlot& plot, TChartState& state)
{
    for (int a = 0; a < 4; ++a) {
        QCPAxis* axis = analysisAxis(const_cast<QCustomPlot&>(plot), a);
        TChartAxis& s = state.Axes[std::size_t(a)];
        s.Visible = axis->visible();
        s.Title = axis->label();
        s.Minimum = axis->range().lower;
        s.Maximum = axis->range().upper;
    }
    if (auto* t = qobject_cast<QCPTextElement*>(const_cast<QCustomPlot&>(plot).plotLayout()->element(0, 0)))
        state.TitleLines = t->text().split(QLatin1Char('\n'));
    state.LegendVisible = plot.legend->visible();
}

void DrawVectorScale(QCustomPlot& plot, double length, double factor)
{
    // The bar and its text sit at absolute pixel heights measured from the widget's bottom, with
    // axis-rect clipping turned off.
    const double y = plot.height() - 10;
    auto* bar = new QCPItemLine(&plot);
    bar->setClipToAxisRect(false);
    // The start x is ratio 0 of the axis rect, which is its left edge, while the end x is in plot
    // coordinates at the bottom axis's lower bound plus factor × length. The bar therefore covers
    // factor × length axis units when the axis is not reversed.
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
    // The number of decimals follows the size of length: 0.05 gives round(log10 20) + 1 = 2, 0.5
    // gives 1, and 5 or more gives 0. A length near zero gets 0 decimals.
    const int decimals = std::fabs(length) > 1e-30 ? std::max(0, int(std::lround(std::log10(1 / length))) + 1) : 0;
    text->setText(QString::number(length, 'f', decimals));
    text->setColor(Qt::red);
    text->setObjectName(QStringLiteral("vectorScaleText"));
}

// The stamps use absolute pixel positions 4 pixels in from the corners; an empty string draws
// nothing.
void DrawStamp(QCustomPlot& plot, const QString& project, const QString& date)
{
    auto stamp = [&plot](const QString& text, double x, double y, Qt::Alignment alignment) {
        auto* item = new QCPItemText(&plot);
        item->setClipToAxisRect(false);
        item->position->setType(QCPItemPosition::ptAbsolute);
        item->position->setCoords(x, y);
        item->setPositionAlignment(alignment);
        item->setColor(QColor(0x80, 0x80, 0x80));
        item->setText(text);
        item->setProperty(kAnalysisStampTag, true);
    };
    if (!project.isEmpty())
        stamp(project, 4, 4, Qt::AlignLeft | Qt::AlignTop);
    if (!date.isEmpty())
        stamp(date, plot.width() - 4, plot.height() - 4, Qt::AlignRight | Qt::AlignBottom);
}
