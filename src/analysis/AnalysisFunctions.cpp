/*
 * Turns the selected images, objects and models into chart data for the analysis window.
 * RunAnalysis picks one of fifteen routines by analysis number. Each routine adds series (points,
 * lines, arrows, bars or bubbles) and table columns to a TAnalysisResult and sets axis ranges on
 * the TChartState. Plotted values are divided by a unit factor into the axis display unit, an axis
 * the record fixes overrides the computed extent, and WidenRange keeps ranges non-empty. A routine
 * with nothing to draw returns early and leaves Drawn unset, sometimes after adding series and
 * columns.
 */
#include "AnalysisFunctions.h"

#include <algorithm>
#include <cmath>

#include "Bodies.h"
#include "CameraModel.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "PointConversions.h"
#include "RelativeOrientation.h"
#include "StereoModels.h"
#include "Units.h"
#include "Utilities.h"

namespace {

double analysisLengthFactor(int unit)
{
    // Uses the same table as the axes, so a unit index outside it gives 1.
    return AxisUnitFactor(unit);
}

double analysisSafeFactor(double f)
{
    // A zero factor counts as 1, so the divisions that follow never divide by zero.
    return f == 0.0 ? 1.0 : f;
}

QString analysisLabel(int pointNumber, int imageNumber, bool numbers, bool images)
{
    // Example: point 12 in image 3 gives "12 (3)" with both switches on, " (3)" with only image
    // numbers, and an empty text with neither.
    QString text;
    if (numbers)
        text = QString::number(pointNumber);
    if (images)
        text += QStringLiteral(" (") + QString::number(imageNumber) + QLatin1Char(')');
    return text;
}

// The chart's series colours in the order it hands them out.
TColor analysisSeriesColor(int index)
{
    static constexpr std::array<TColor, 9> colors = {0xFF,     0x8000,   0xFF0000, 0x80,  0xC0DCC0,
                                                     0xF0CAA6, 0x808000, 0x800080, 0x8080};
    // Any index wraps around the table, so a tenth series reuses the first colour.
    return colors[std::size_t(index) % colors.size()];
}

TAnalysisSeries& analysisAddSeries(TAnalysisResult& result, AnalysisSeriesKind kind, const QString& identifier,
                           const QString& title, TColor color)
{
    TAnalysisSeries s;
    s.Kind = kind;
    s.Identifier = identifier;
    s.Title = title;
    s.Color = color;
    s.LineColor = color;
    result.Series.push_back(std::move(s));
    // The returned reference stays valid only until the next series is added, because the vector
    // may move its elements. Callers that add more series keep an index instead.
    return result.Series.back();
}

void ApplyPointStyle(TAnalysisSeries& s, const PointStyleRecord& style)
{
    s.Symbol = style;
    s.Color = style.Color;
    s.ShowSymbols = style.Show != 0;
    s.ShowLabels = style.ShowLabels != 0;
}

TAnalysisColumn& analysisAddColumn(TAnalysisResult& result, const QString& title, std::uint8_t kind, std::uint8_t role,
                           TColor color, std::size_t length)
{
    // Starts with length zeros. Most callers pass 0 and move their own filled vector in
    // afterwards.
    result.Columns.push_back({title, kind, role, color, std::vector<double>(length, 0.0)});
    return result.Columns.back();
}

int analysisActivePointCount(const TImageRecord& image)
{
    // An image without a point list counts 0. The result is the list's Count, which sizes row
    // arrays before switched-off points are skipped.
    return image.ImagePoints ? image.ImagePoints->Count : 0;
}

// Residual by the coordinate choice "xy", "x", "y" (and "d" for the vectors).
double analysisResidualValue(const ImagePointRecord& p, int item)
{
    // Items 0 and 3 both give the length of the residual vector, while 1 and 2 keep the sign of
    // one component. Any other value gives 0.
    switch (item) {
    case 0: return std::hypot(p.SX, p.SY);
    case 1: return p.SX;
    case 2: return p.SY;
    case 3: return std::hypot(p.SX, p.SY);
    default: return 0.0;
    }
}

double analysisObjectResidual(const ObjectPointRecord& p, int item)
{
    switch (item) {
    // Unlike the image residuals, every item here is non-negative: 0 is the 3D length, and 1 to 3
    // are the absolute components.
    case 0: return std::sqrt(p.SX * p.SX + p.SY * p.SY + p.SZ * p.SZ);
    case 1: return std::fabs(p.SX);
    case 2: return std::fabs(p.SY);
    case 3: return std::fabs(p.SZ);
    default: return 0.0;
    }
}

// A partner point by number; a switched-off one counts as missing.
bool analysisFindActivePoint(const TCoordinateListXYZ& points, int number, ObjectPointRecord& point)
{
    return FindPointXYZ(points, number, point) >= 0 && !point.PointOff;
}

bool analysisFindActivePoint(const TCoordinateListXY& points, int number, ImagePointRecord& point)
{
    return FindPointXY(points, number, point) >= 0 && !point.PointOff;
}

// Rows of the object columns: one per object point of the objects, switched-off ones included.
std::size_t analysisObjectPointTotal(const std::vector<TBodyRecord*>& objects)
{
    std::size_t total = 0;
    for (const TBodyRecord* body : objects)
        total += std::size_t(body && body->Points ? body->Points->Count : 0);
    return total;
}

bool analysisBodyHasPoints(const TBodyRecord* body)
{
    return body && body->Points && body->Points->Count > 0;
}

// Range of one axis: the computed one, or the stored one of a fixed axis.
void analysisAxisRange(const TAxisParameters& axis, double& lo, double& hi)
{
    // An automatic axis leaves the computed lo and hi unchanged.
    if (!axis.Automatic) {
        lo = axis.Minimum;
        hi = axis.Maximum;
    }
}

// A scatter diagram's axes over the given ranges, or as the diagram fixes them.
void analysisScatterAxes(const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r, double x0, double x1,
                         double y0, double y1)
{
    // The bottom range carries x and the left range y. With both axes automatic, the given ranges
    // are only widened.
    analysisAxisRange(rec.Bottom(), x0, x1);
    analysisAxisRange(rec.Left(), y0, y1);
    WidenRanges(x0, x1, y0, y1);
    SetAxisRange(chart.Axes[AxisBottom], rec.Bottom().Automatic, x0, x1, 1);
    SetAxisRange(chart.Axes[AxisLeft], rec.Left().Automatic, y0, y1, 1);
    // Drawn is set even when every value was zero, because widening still gives the axes a range.
    r.Drawn = true;
}

// The measured points of the images that are not switched off, with each image's interior orientation.
template <class Visit>
void analysisEachImagePoint(const std::vector<TImageRecord*>& images, Visit visit)
{
    // Image pointers must not be null. Only an image without a point list is skipped.
    for (const TImageRecord* image : images) {
        if (!image->ImagePoints)
            continue;
        const InteriorOrientation& io = image->Orientation.Interior;
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            if (!p.PointOff)
                visit(*image, io, p);
    }
}

// The object's points that are not switched off, each with its place in the plan view.
template <class Visit>
void analysisEachViewPoint(const TBodyRecord& body, std::uint8_t view, Visit visit)
{
    if (!body.Points)
        return;
    for (const ObjectPointRecord& p : body.Points->Points) {
        if (p.PointOff)
            continue;
        ImagePointRecord w;
        ObjectToViewPoint(p, view, false, w);
        visit(p, w);
    }
}

// A polygon's outline in its line style; `place` puts an object point into the diagram (false: the
// point is left out), a switched-off point is left out, and a point the object lacks ends the outline.
template <class Place>
TAnalysisSeries analysisPolygonLine(const TBodyRecord& body, const TPolygonRecord& poly, const QString& title,
                                    Place place)
{
    TAnalysisSeries line;
    line.Kind = AnalysisSeriesKind::Line;
    line.Identifier = line.Title = title;
    line.Color = line.LineColor = poly.PolygonStyle.Line.Color;
    line.LineWidth = std::max(poly.PolygonStyle.Line.LineWidth, 1);
    line.ShowSymbols = false;
    line.ShowLine = true;
    // Example: with numbers 1, 2, 3, 4 and point 3 missing from the object, the outline is 1, 2
    // only. If point 3 were switched off instead, the outline would run 1, 2, 4.
    for (int number : poly.PointNumbers) {
        ObjectPointRecord p;
        if (!body.Points || FindPointXYZ(*body.Points, number, p) < 0)
            break;
        if (p.PointOff)
            continue;
        double x = 0.0, y = 0.0;
        if (place(p, x, y))
            line.AddPoint(x, y);
    }
    // A closing polygon repeats its first placed point, which need not be the point of its first
    // number.
    if (poly.Closing && line.Count() > 0)
        line.AddPoint(line.X.front(), line.Y.front());
    return line;
}

// The columns of the active series, one a series, after their values were gathered.
void analysisAddSeriesColumns(TAnalysisResult& r, const QString* items, const std::vector<int>& active,
                              std::vector<std::vector<double>>& cols)
{
    // Column a takes series a's colour, so the active series must be the first ones in r.Series,
    // in the same order.
    for (std::size_t a = 0; a < active.size(); ++a)
        analysisAddColumn(r, items[std::size_t(active[a])], 1, 2, r.Series[a].Color, 0).Values = std::move(cols[a]);
}

void analysisSetPlanRanges(TChartState& chart, const DiagramRecord& record, TExtent2D e, bool allFixed)
{
    // The extent arrives by value, so the fixed ranges replace values in this copy only.
    analysisAxisRange(record.Bottom(), e.MinX, e.MaxX);
    analysisAxisRange(record.Left(), e.MinY, e.MaxY);
    WidenRanges(e.MinX, e.MaxX, e.MinY, e.MaxY);
    // With allFixed, every axis is set fixed, so the chart keeps the computed plan range instead
    // of choosing its own.
    const bool bottomAuto = allFixed ? false : record.Bottom().Automatic;
    const bool leftAuto = allFixed ? false : record.Left().Automatic;
    const bool topAuto = allFixed ? false : record.Axes[AxisTop].Automatic;
    const bool rightAuto = allFixed ? false : record.Axes[AxisRight].Automatic;
    SetAxisRange(chart.Axes[AxisBottom], bottomAuto, e.MinX, e.MaxX, 1);
    SetAxisRange(chart.Axes[AxisTop], topAuto, e.MinX, e.MaxX, 1);
    SetAxisRange(chart.Axes[AxisLeft], leftAuto, e.MinY, e.MaxY, 1);
    SetAxisRange(chart.Axes[AxisRight], rightAuto, e.MinY, e.MaxY, 1);
}

// Bottom axis along y = 0 when the left range spans zero.
double analysisZeroLinePercent(double ymin, double ymax)
{
    // Gives the height of y = 0 as a percentage from the bottom. For example, -2..6 gives 2 * 100
    // / 8 = 25, and a range that does not span zero gives 0.
    if (ymin < 0 && 0 <= ymax && ymax > ymin)
        return -ymin * 100.0 / (ymax - ymin);
    return 0.0;
}

// ---- analyses ------------------------------------------------------------------------------------

void analysisImagePoints(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = false;
    r.ShowPoints = rec.PointStyle.Show != 0;
    r.Proportional = 1;
    if (in.Images.empty())
        return;
    // Every vector mode lists the arrow series; only modes 1 and 2 draw arrows and fill columns.
    const bool vectors = rec.VectorMode == 1 || rec.VectorMode == 2;
    // Series are held by index until all are added: adding one may move the others.
    const std::size_t pointsIndex = r.Series.size();
    // The points series is added first into an empty result, so r.Series.front() below is this
    // series.
    ApplyPointStyle(analysisAddSeries(r, AnalysisSeriesKind::Points, QStringLiteral("Image coordinates"),
                                          QStringLiteral("Image coordinates"), rec.PointStyle.Color),
                        rec.PointStyle);
    std::size_t arrowsIndex = 0, bubblesIndex = 0;
    if (rec.VectorMode != 0) {
        arrowsIndex = r.Series.size();
        analysisAddSeries(r, AnalysisSeriesKind::Arrows, QStringLiteral("Vectors"), QStringLiteral("Vectors"),
                  rec.PointStyle.Color);
    }
    // Mode 2 adds a bubble series whose X2 holds each bubble's size instead of an end point.
    if (rec.VectorMode == 2) {
        bubblesIndex = r.Series.size();
        TAnalysisSeries& b = analysisAddSeries(r, AnalysisSeriesKind::Bubbles, QStringLiteral("Ellipse"),
                                       QStringLiteral("Ellipse"), 0x800080);
        b.ShowSymbols = true;
    }
    TAnalysisSeries& points = r.Series[pointsIndex];
    std::size_t total = 0;
    // Row arrays are sized from the lists' counts before switched-off points are skipped, so their
    // trailing entries stay 0.
    for (const TImageRecord* image : in.Images)
        total += std::size_t(analysisActivePointCount(*image));
    std::vector<double> imageNo(total), pointNo(total), xs(total), ys(total), sx, sy;
    if (vectors) {
        sx.assign(total, 0.0);
        sy.assign(total, 0.0);
        // Mode 2 draws four arrows per point, so four times as many slots are reserved.
        const std::size_t arrows = rec.VectorMode == 2 ? 4 * total : total;
        TAnalysisSeries& a = r.Series[arrowsIndex];
        for (auto* v : {&a.X, &a.Y, &a.X2, &a.Y2})
            v->reserve(arrows);
    }
    const double f = rec.VectorFactor;
    // Coordinates are divided by the image unit, but the residuals scaled by the vector factor are
    // not. The factor alone therefore sets the arrow length in display units.
    const double unit = analysisSafeFactor(analysisLengthFactor(in.ImageUnit));
    const bool labels = rec.PointStyle.ShowLabels || rec.ShowImageNumbers;
    TExtent2D extent;
    std::size_t row = 0;
    points.X.reserve(total);
    points.Y.reserve(total);
    for (const TImageRecord* image : in.Images) {
        if (!image->ImagePoints)
            continue;
        for (const ImagePointRecord& p : image->ImagePoints->Points) {
            if (p.PointOff)
                continue;
            imageNo[row] = image->ImageNumber;
            pointNo[row] = p.PointNumber;
            xs[row] = p.X;
            ys[row] = p.Y;
            const double x = p.X / unit;
            const double y = p.Y / unit;
            extent.UpdateExtent(x, y);
            double c = 0, d = 0;
            // Item 0 splits the residual into an x and a y part, while items 1 to 3 put one value
            // on the vertical only. For example, with SX 0.003 and SY -0.004, item 0 gives c 0.003
            // and d -0.004, and item 3 gives c 0 and d 0.005.
            switch (in.CoordinateItem) {
            case 0: c = p.SX; d = p.SY; break;
            case 1: d = p.SX; break;
            case 2: d = p.SY; break;
            case 3: d = std::hypot(p.SX, p.SY); break;
            default: break;
            }
            // Mode 1 draws one arrow to (x + f c, y + f d). With f 500, c 0.003 and d -0.004 it
            // ends 1.5 to the right and 2 down.
            if (rec.VectorMode == 1) {
                r.Series[arrowsIndex].AddArrow(x, y, x + f * c, y + f * d);
            } else if (rec.VectorMode == 2) {
                // Mode 2 draws a cross of four arrows with half-lengths f c and f d around the
                // point, plus a bubble of size f times the residual length.
                TAnalysisSeries& a = r.Series[arrowsIndex];
                a.AddArrow(x, y, x + f * c, y);
                a.AddArrow(x, y, x - f * c, y);
                a.AddArrow(x, y, x, y + f * d);
                a.AddArrow(x, y, x, y - f * d);
                TAnalysisSeries& b = r.Series[bubblesIndex];
                b.X.push_back(x);
                b.Y.push_back(y);
                b.X2.push_back(f * std::hypot(c, d));
            }
            if (vectors) {
                sx[row] = p.SX;
                sy[row] = p.SY;
            }
            // Labels are pushed only when some label is shown, so Labels is either empty or
            // parallel to X and Y.
            TAnalysisSeries& pts = r.Series.front();
            pts.X.push_back(x);
            pts.Y.push_back(y);
            if (labels)
                pts.Labels.push_back(
                    analysisLabel(p.PointNumber, image->ImageNumber, rec.PointStyle.ShowLabels, rec.ShowImageNumbers));
            ++row;
        }
    }
    // Without an active point, no columns or ranges are set and Drawn stays unset.
    if (row == 0)
        return;
    const TColor pc = rec.PointStyle.Color;
    // The columns hold the coordinates as measured, while the series hold them divided by the
    // image unit.
    analysisAddColumn(r, QStringLiteral("Image.No."), 0, 0, pc, 0).Values = std::move(imageNo);
    analysisAddColumn(r, QStringLiteral("Pt.No."), 0, 0, pc, 0).Values = std::move(pointNo);
    analysisAddColumn(r, QStringLiteral("x'"), 1, 1, pc, 0).Values = std::move(xs);
    analysisAddColumn(r, QStringLiteral("y'"), 1, 2, pc, 0).Values = std::move(ys);
    if (vectors) {
        analysisAddColumn(r, QStringLiteral("sx'"), 1, 1, pc, 0).Values = std::move(sx);
        analysisAddColumn(r, QStringLiteral("sy'"), 1, 2, pc, 0).Values = std::move(sy);
    }
    // The axes stay automatic or fixed as the record says, taking the extent where they are
    // automatic.
    analysisSetPlanRanges(chart, rec, extent, false);
    r.Drawn = true;
    r.VectorScale = rec.VectorMode != 0;
}

void analysisResidualsRadius(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = rec.LineStyle.Show != 0;
    r.ShowPoints = rec.PointStyle.Show != 0;
    if (in.Images.empty())
        return;
    TAnalysisSeries& s = analysisAddSeries(r, AnalysisSeriesKind::Points, QStringLiteral("Residuals"),
                                   QStringLiteral("Residuals"), rec.PointStyle.Color);
    ApplyPointStyle(s, rec.PointStyle);
    s.ShowLabels = rec.PointStyle.ShowLabels || in.ImageNumbers;
    // The radius goes on the bottom axis and the residual on the left, each divided by its own
    // axis unit.
    const double bf = analysisSafeFactor(rec.Bottom().UnitFactor);
    const double lf = analysisSafeFactor(rec.Left().UnitFactor);
    std::size_t total = 0;
    for (const TImageRecord* image : in.Images)
        total += std::size_t(analysisActivePointCount(*image));
    std::vector<double> rs, ss;
    rs.reserve(total);
    ss.reserve(total);
    // largestS starts very low, so signed x or y residuals that are all negative still set it. The
    // radius cannot be negative, so it starts at 0.
    double largestS = -1e30, largestR = 0;
    analysisEachImagePoint(in.Images, [&](const TImageRecord& image, const InteriorOrientation& io,
                                          const ImagePointRecord& p) {
        // Radius of the point from the principal point Xh, Yh of its own image.
        const double rr = Distance2D(p.X, p.Y, io.Xh, io.Yh);
        // Item 3 and any item outside 0..2 plot a residual of 0.
        const double sv = in.CoordinateItem >= 0 && in.CoordinateItem <= 2 ? analysisResidualValue(p, in.CoordinateItem) : 0;
        largestS = std::max(largestS, sv);
        largestR = std::max(largestR, rr);
        // A label is pushed with every point, empty when labels are off. In that case the whole
        // list is cleared afterwards.
        s.AddPoint(rr / bf, sv / lf,
                   s.ShowLabels ? analysisLabel(p.PointNumber, image.ImageNumber, in.PointNumbers, in.ImageNumbers)
                                : QString());
        rs.push_back(rr);
        ss.push_back(sv);
    });
    if (!s.ShowLabels)
        s.Labels.clear();
    // One row per image point: the rows of switched-off points stay 0 at the end.
    rs.resize(total, 0.0);
    ss.resize(total, 0.0);
    analysisAddColumn(r, QStringLiteral("r'"), 1, 1, s.Color, 0).Values = std::move(rs);
    analysisAddColumn(r, QStringLiteral("s'"), 1, 2, s.Color, 0).Values = std::move(ss);
    // When every point sits at the principal point, or there are none, the columns stay but no
    // axis range is set and Drawn stays unset.
    if (std::fabs(largestR) <= 1e-30)
        return;
    // Both scatter axes start at 0 and end at the largest value in their display unit.
    analysisScatterAxes(rec, chart, r, 0, largestR / bf, 0, largestS / lf);
}

// Shared by the image and the object histograms: values in mm, x0 the class start.
void analysisHistogram(const std::vector<double>& values, double x0, double x1, const TAnalysisInput& in,
               const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    // The values and x0, x1 are in mm. They are divided by the bottom unit factor only for
    // display.
    const THistogram h = CountClasses(values, x0, x1, rec.Bottom().Classes);
    const int n = int(h.Counts.size());
    const double bf = analysisSafeFactor(rec.Bottom().UnitFactor);
    TAnalysisSeries& bars = analysisAddSeries(r, AnalysisSeriesKind::Bars, QStringLiteral("Histogram"),
                                      QStringLiteral("Histogram"), rec.PointStyle.Color);
    bars.ShowSymbols = false;
    std::vector<double> ds(static_cast<std::size_t>(n)), ns(static_cast<std::size_t>(n));
    // A fixed left axis keeps at least its stored maximum, while an automatic one starts at 0. In
    // either mode, ymax grows with the absolute counts.
    double ymax = rec.Left().Automatic ? 0.0 : rec.Left().Maximum;
    double sum = 0;
    for (int j = 0; j < n; ++j) {
        // Each bar stands at the lower bound of its class. For example, x0 0, x1 10 and 5 classes
        // put bars at 0, 2, 4, 6 and 8.
        const double lower = h.X0 + h.Width * j;
        const int count = h.Counts[std::size_t(j)];
        ymax = std::max(ymax, double(count));
        // Relative heights divide by the values counted, not by values that fell outside the
        // range.
        const double height = in.RelativeFrequency ? (h.Total > 0 ? double(count) / h.Total : 0.0) : double(count);
        bars.AddPoint(lower / bf, height);
        ds[std::size_t(j)] = lower / bf;
        ns[std::size_t(j)] = height;
        // The mean is built from each class's lower bound, not from the values themselves. For
        // example, counts 1, 2, 1 at bounds 0, 1, 2 give (0 + 2 + 2) / 4 = 1.
        sum += lower * count;
    }
    analysisAddColumn(r, QStringLiteral("d"), 1, 1, bars.Color, 0).Values = std::move(ds);
    analysisAddColumn(r, QStringLiteral("n"), 1, 2, bars.Color, 0).Values = std::move(ns);
    r.Histogram = true;
    r.Total = h.Total;
    // With no value in range the mean, sigma and relative heights would be 0 / 0: they read 0.
    r.Mean = h.Total > 0 ? sum / h.Total : 0.0;
    double var = 0;
    for (int j = 0; j < n; ++j) {
        // Sigma is the spread of the same class bounds around that mean. The example gives sqrt((1
        // + 0 + 1) / 4), about 0.71.
        const double d = h.X0 + h.Width * j - r.Mean;
        var += d * d * h.Counts[std::size_t(j)];
    }
    r.Sigma = h.Total > 0 ? std::sqrt(var / h.Total) : 0.0;
    // The reported maximum is the upper end of the range in mm, not the largest value counted.
    r.Maximum = x1;
    TChartAxis& left = chart.Axes[AxisLeft];
    if (in.RelativeFrequency) {
        // Scaled like the heights so that the axis fits relative values. With nothing counted it
        // stays in counts.
        if (h.Total > 0)
            ymax /= h.Total;
        left.ValueFormat = QStringLiteral("#0.00");
        // An increment already set on the chart is kept, and only a zero increment gets the
        // default.
        if (left.Increment == 0)
            left.Increment = 0.1;
        left.Title = QStringLiteral("Relative frequency");
    } else {
        if (left.Increment == 0)
            left.Increment = 5;
        left.Title = QStringLiteral("Absolute frequency");
    }
    // The left axis always starts at 0, and both ranges are widened so that an empty histogram
    // still gets axes.
    double lo = x0 / bf, hi = x1 / bf, y0 = 0;
    WidenRanges(lo, hi, y0, ymax);
    SetAxisRange(left, rec.Left().Automatic, y0, ymax, 1);
    SetAxisRange(chart.Axes[AxisBottom], rec.Bottom().Automatic, lo, hi, 1);
    r.Drawn = true;
}

void analysisImageHistogram(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = true;
    r.ShowPoints = true;
    if (in.Images.empty())
        return;
    std::vector<double> values;
    double largest = 0;
    analysisEachImagePoint(in.Images, [&](const TImageRecord&, const InteriorOrientation& io, const ImagePointRecord& p) {
        // With the radius switch on, points farther than Radius from their image's principal point
        // are left out of the count.
        if (rec.RadiusActive && Distance2D(p.X, p.Y, io.Xh, io.Yh) > rec.Radius)
            return;
        // Item 3, or any item outside 0..2, counts every residual as 0.
        const double v = analysisResidualValue(p, in.CoordinateItem >= 0 && in.CoordinateItem <= 2 ? in.CoordinateItem : -1);
        values.push_back(v);
        largest = std::max(largest, std::fabs(v));
    });
    // A fixed bottom axis sets the range from its maximum, converted back to mm. For example, 5 in
    // a unit of 0.001 mm gives 0.005.
    if (!rec.Bottom().Automatic)
        largest = rec.Bottom().Maximum * analysisSafeFactor(rec.Bottom().UnitFactor);
    // Item 0 (lengths) starts the range at 0, while signed x or y residuals get a range symmetric
    // about 0.
    const double x0 = in.CoordinateItem == 0 ? 0.0 : -largest;
    analysisHistogram(values, x0, largest, in, rec, chart, r);
}

void analysisImageStatistics(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.TableRole = 1;
    r.ShowLines = rec.LineStyle.Show != 0;
    r.ShowPoints = rec.PointStyle.Show != 0;
    // At least two images are needed before a line over the images is drawn.
    if (in.Images.size() < 2)
        return;
    const std::array<QString, 4> names = {QStringLiteral("vx' rms"), QStringLiteral("vy' rms"),
                                          QStringLiteral("vx' max"), QStringLiteral("vy' max")};
    const std::array<TColor, 4> colors = {0xFF, 0xFF0000, 0xFF, 0xFF0000};
    const double lf = analysisSafeFactor(rec.Left().UnitFactor);
    TExtent2D extent;
    // Series and columns are added first and in step, so index s addresses both in the loop below.
    for (int s = 0; s < 4; ++s) {
        TAnalysisSeries& series = analysisAddSeries(r, AnalysisSeriesKind::Line, names[std::size_t(s)],
                                            names[std::size_t(s)], colors[std::size_t(s)]);
        series.ShowSymbols = rec.PointStyle.Show != 0;
        series.ShowLine = true;
        series.ShowLabels = in.ImageNumbers;
        series.Symbol = rec.PointStyle;
        // The two maxima get pen style 1 and the two RMS values pen style 0, each pair in its own
        // colour.
        series.PenStyle = s >= 2 ? 1 : 0;
        analysisAddColumn(r, names[std::size_t(s)], 1, 2, colors[std::size_t(s)], in.Images.size());
    }
    for (std::size_t k = 0; k < in.Images.size(); ++k) {
        TImageRecord& image = *in.Images[k];
        // Recomputes the image's residual RMS values and maxima, so the selected image records
        // change here.
        ComputeResidualRMS(image);
        const std::array<double, 4> v = {image.ResidualRMSX, image.ResidualRMSY, image.ResidualMaxX, image.ResidualMaxY};
        const QString label = in.ImageNumbers ? QStringLiteral(" ") + QString::number(image.ImageNumber) : QString();
        for (int s = 0; s < 4; ++s) {
            const double y = v[std::size_t(s)] / lf;
            // Images are plotted at 1, 2, 3 and so on in selection order, not at their image
            // numbers.
            r.Series[std::size_t(s)].AddPoint(double(k + 1), y, in.ImageNumbers ? label : QString());
            r.Columns[std::size_t(s)].Values[k] = y;
            extent.UpdateExtent(double(k + 1), y);
        }
    }
    double y0 = extent.MinY, y1 = extent.MaxY;
    analysisAxisRange(rec.Left(), y0, y1);
    // A fixed left range that is empty or inverted draws nothing.
    if (!rec.Left().Automatic && y1 <= y0)
        return;
    // x0 and x1 are only widened alongside the y range. The bottom axis is then fixed to 0..image
    // count directly.
    double x0 = 0, x1 = double(in.Images.size());
    WidenRanges(x0, x1, y0, y1);
    SetAxisRange(chart.Axes[AxisLeft], rec.Left().Automatic, y0, y1, 1);
    chart.Axes[AxisBottom].Automatic = false;
    SetAxisLimits(chart.Axes[AxisBottom], 0, double(in.Images.size()));
    chart.Axes[AxisBottom].PositionPercent = analysisZeroLinePercent(y0, y1);
    r.Drawn = true;
}

void analysisCameraPositions(const TAnalysisInput& in, DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = false;
    r.ShowPoints = rec.PointStyle.Show != 0;
    r.Proportional = 2;
    if (in.Images.empty())
        return;
    // Coordinate items 0 to 2 choose views 1 to 3, and anything else is clamped into that range.
    const auto view = std::uint8_t(std::clamp(in.CoordinateItem, 0, 2) + 1);
    const double of = analysisSafeFactor(analysisLengthFactor(in.ObjectUnit));
    // The record itself is changed here: its points are switched on and its labels follow the
    // image-number switch, and the record keeps both after this call.
    rec.PointStyle.Show = 1;
    rec.PointStyle.ShowLabels = in.ImageNumbers;
    const PointStyleRecord& style = rec.PointStyle;
    TAnalysisSeries& cams = analysisAddSeries(r, AnalysisSeriesKind::Points, QStringLiteral("Camera positions"),
                                      QStringLiteral("Camera positions"), style.Color);
    ApplyPointStyle(cams, style);
    cams.ShowLine = rec.LineStyle.Show != 0;
    cams.LineColor = rec.LineStyle.Color;
    cams.LineWidth = std::max(rec.LineStyle.LineWidth, 1);
    cams.PenStyle = rec.LineStyle.LineType;
    const std::size_t n = in.Images.size();
    std::array<std::vector<double>, 6> cols;
    for (auto& c : cols)
        c.assign(n, 0.0);
    TExtent2D extent;
    std::vector<TAnalysisSeries> axes, prints;
    for (std::size_t k = 0; k < n; ++k) {
        const TImageRecord& image = *in.Images[k];
        const ExteriorOrientation& e = image.Orientation.Exterior;
        ObjectPointRecord centre;
        // The projection centre is built as an object point numbered by its image, so it is placed
        // in the same view as the objects.
        SetObjectPoint(image.ImageNumber, centre, e.X0, e.Y0, e.Z0);
        ImagePointRecord v;
        ObjectToViewPoint(centre, view, false, v);
        const double x = v.X / of, y = v.Y / of;
        extent.UpdateExtent(x, y);
        // The projection centre carries no deviations, so no vectors are drawn here.
        r.Series.front().AddPoint(x, y, QString::number(image.ImageNumber));
        cols[0][k] = e.X0;
        cols[1][k] = e.Y0;
        cols[2][k] = e.Z0;
        // Projects an image point through the image's orientation down to the footprint height,
        // then into the view, and widens the extent by it. q starts as the centre and ends as that
        // ground point.
        auto atHeight = [&](double ix, double iy, double& px, double& py, ObjectPointRecord& q) {
            ImagePointRecord ip;
            SetImagePoint(0, 0, ip, ix, iy);
            ImageToObjectAtHeight(ip, image.Orientation, e.CoordSystem, in.FootprintHeight, q);
            ImagePointRecord w;
            ObjectToViewPoint(q, view, false, w);
            px = w.X / of;
            py = w.Y / of;
            extent.UpdateExtent(px, py);
        };
        if (in.ShowOpticalAxis) {
            TAnalysisSeries s;
            s.Kind = AnalysisSeriesKind::Line;
            s.Identifier = s.Title = QStringLiteral("Optical axis ") + QString::number(image.ImageNumber);
            s.Color = s.LineColor = rec.LineStyle.Color;
            s.ShowSymbols = false;
            s.ShowLine = true;
            s.AddPoint(x, y);
            ObjectPointRecord q = centre;
            double px = 0, py = 0;
            // The optical axis runs from the centre to the point where image point (0, 0) meets
            // the footprint height. That ground point also fills the Xopt, Yopt, Zopt columns,
            // which stay 0 without optical axes.
            atHeight(0, 0, px, py, q);
            s.AddPoint(px, py);
            cols[3][k] = q.X;
            cols[4][k] = q.Y;
            cols[5][k] = q.Z;
            axes.push_back(std::move(s));
        }
        if (in.ShowFootprints) {
            const InteriorOrientation& io = image.Orientation.Interior;
            TAnalysisSeries s;
            s.Kind = AnalysisSeriesKind::Line;
            s.Identifier = s.Title = QStringLiteral("Image ") + QString::number(image.ImageNumber);
            s.Color = s.LineColor = rec.PointStyle.Color;
            s.ShowSymbols = false;
            s.ShowLine = true;
            // Five corners, with the first repeated, close the outline of the image format on the
            // ground.
            const double corners[5][2] = {{io.FormatXmin, io.FormatYmin},
                                          {io.FormatXmin, io.FormatYmax},
                                          {io.FormatXmax, io.FormatYmax},
                                          {io.FormatXmax, io.FormatYmin},
                                          {io.FormatXmin, io.FormatYmin}};
            for (const auto& c : corners) {
                ObjectPointRecord q = centre;
                double px = 0, py = 0;
                atHeight(c[0], c[1], px, py, q);
                s.AddPoint(px, py);
            }
            prints.push_back(std::move(s));
        }
    }
    // Optical axes are appended after the loop, all before any footprint, so the camera series
    // stays first.
    for (auto& s : axes)
        r.Series.push_back(std::move(s));
    for (auto& s : prints)
        r.Series.push_back(std::move(s));
    // Objects are drawn in the layout's object point style, with the object's own colour unless
    // that is clNone.
    if (in.PointsBox) {
        for (const TBodyRecord* body : in.Objects) {
            if (!body)
                continue;
            TAnalysisSeries s;
            ApplyPointStyle(s, LayoutSettings.ObjectPoint);
            s.ShowLabels = in.PointNumbers;
            s.Title = body->Body;
            s.Identifier = QStringLiteral("Object ") + body->Body;
            const TColor brush = body->PointStyle.Point.Color == clNone ? LayoutSettings.ObjectPoint.Color
                                                                         : body->PointStyle.Point.Color;
            s.Symbol.BrushColor = brush;
            s.Color = brush;
            // Object points only widen the plan and add their own series. They fill no column.
            analysisEachViewPoint(*body, view, [&](const ObjectPointRecord& p, const ImagePointRecord& w) {
                extent.UpdateExtent(w.X / of, w.Y / of);
                s.AddPoint(w.X / of, w.Y / of, in.PointNumbers ? QString::number(p.PointNumber) : QString());
            });
            if (!in.PointNumbers)
                s.Labels.clear();
            r.Series.push_back(std::move(s));
        }
    }
    if (extent.Empty())
        return;
    const TColor camColor = r.Series.front().Color;
    const TColor axisColor = rec.LineStyle.Color;
    const std::array<QString, 6> titles = {QStringLiteral("X0"),   QStringLiteral("Y0"),   QStringLiteral("Z0"),
                                           QStringLiteral("Xopt"), QStringLiteral("Yopt"), QStringLiteral("Zopt")};
    // The three centre columns take the camera colour, and the three optical-axis columns take the
    // line colour.
    for (int c = 0; c < 6; ++c)
        analysisAddColumn(r, titles[std::size_t(c)], 1, 2, c < 3 ? camColor : axisColor, 0).Values =
            std::move(cols[std::size_t(c)]);
    // All four axes are set fixed to the computed extent even where the record says automatic. A
    // range the record fixes still replaces the extent.
    analysisSetPlanRanges(chart, rec, extent, true);
    r.Drawn = true;
    r.VectorScale = rec.VectorMode != 0;
}

void analysisOrientationValues(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.TableRole = 1;
    r.ShowLines = true;
    r.ShowPoints = false;
    // The interior items ride along: without a checked exterior item nothing is drawn.
    const bool any = std::any_of(in.Exterior.begin(), in.Exterior.end(), [](bool b) { return b; });
    if (in.Images.size() < 2 || !any)
        return;
    const std::array<QString, 9> items = {QStringLiteral("X0"),    QStringLiteral("Y0"),  QStringLiteral("Z0"),
                                          QStringLiteral("Omega"), QStringLiteral("Phi"), QStringLiteral("Kappa"),
                                          QStringLiteral("c"),     QStringLiteral("x'o"), QStringLiteral("y'o")};
    // The series titles of the interior items differ from their item texts.
    const std::array<QString, 9> titles = {items[0], items[1], items[2], items[3], items[4], items[5],
                                           QStringLiteral("c"), QStringLiteral("xh"), QStringLiteral("yh")};
    auto valuesOf = [](const TImageRecord& im) {
        const ExteriorOrientation& e = im.Orientation.Exterior;
        const InteriorOrientation& io = im.Orientation.Interior;
        // The six exterior values come first, then the principal distance and the principal point,
        // in the order of the Exterior and Interior switches.
        return std::array<double, 9>{e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa, io.Ck, io.Xh, io.Yh};
    };
    std::array<double, 9> reference{};
    // Without a reference, each value is plotted as it is. With one, each image's values become
    // differences to the reference image's values.
    if (in.RelativeToImage && in.ReferenceImage)
        reference = valuesOf(*in.ReferenceImage);
    const double of = analysisSafeFactor(analysisLengthFactor(in.ObjectUnit));
    const double af = analysisSafeFactor(GetUnitFactor(AngleFamily, in.AngleUnit, 0));
    const double imf = analysisSafeFactor(analysisLengthFactor(in.ImageUnit));
    std::vector<int> active;
    for (int s = 0; s < 9; ++s)
        if (s < 6 ? in.Exterior[std::size_t(s)] : in.Interior[std::size_t(s - 6)])
            active.push_back(s);
    std::vector<std::vector<double>> cols(active.size(), std::vector<double>(in.Images.size(), 0.0));
    TExtent2D extent;
    for (std::size_t a = 0; a < active.size(); ++a) {
        const int s = active[a];
        TAnalysisSeries& series = analysisAddSeries(r, AnalysisSeriesKind::Line, items[std::size_t(s)],
                                                    titles[std::size_t(s)], analysisSeriesColor(int(a)));
        series.Symbol = rec.PointStyle;
        series.HollowSymbols = true;
        series.ShowSymbols = true;
        series.ShowLine = rec.LineStyle.Show != 0;
        series.LineWidth = std::max(rec.LineStyle.LineWidth, 1);
        series.PenStyle = rec.LineStyle.LineType;
        series.ShowLabels = in.ImageNumbers;
    }
    for (std::size_t k = 0; k < in.Images.size(); ++k) {
        const std::array<double, 9> v = valuesOf(*in.Images[k]);
        for (std::size_t a = 0; a < active.size(); ++a) {
            const int s = active[a];
            // Positions are divided by the object unit, angles by the angle unit, and interior
            // values by the image unit. For example, Z0 100.5 against a reference of 100.0, with
            // an object factor of 1000, plots 0.0005.
            const double factor = s < 3 ? of : s < 6 ? af : imf;
            const double y = (v[std::size_t(s)] - reference[std::size_t(s)]) / factor;
            r.Series[a].AddPoint(double(k + 1), y,
                                 in.ImageNumbers ? QString::number(in.Images[k]->ImageNumber) : QString());
            cols[a][k] = y;
            extent.UpdateExtent(double(k + 1), y);
        }
    }
    analysisAddSeriesColumns(r, items.data(), active, cols);
    double y0 = extent.MinY, y1 = extent.MaxY;
    analysisAxisRange(rec.Left(), y0, y1);
    // A fixed left range must be increasing to draw. The bottom axis is left as the chart has it.
    if (!rec.Left().Automatic && !(y1 > y0))
        return;
    WidenRange(y0, y1);
    SetAxisRange(chart.Axes[AxisLeft], rec.Left().Automatic, y0, y1, 1);
    r.Drawn = true;
}

void analysisImageToImage(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = rec.LineStyle.Show != 0;
    r.ShowPoints = rec.PointStyle.Show != 0;
    r.Proportional = 2;
    if (in.Images.size() < 2)
        return;
    // Only the first and last selected images are compared. Images in between only take part in
    // the row count.
    const TImageRecord& first = *in.Images.front();
    const TImageRecord& last = *in.Images.back();
    TAnalysisSeries& pts = analysisAddSeries(r, AnalysisSeriesKind::Points, QStringLiteral("Symbol"),
                                     QStringLiteral("Image coordinates"), rec.PointStyle.Color);
    ApplyPointStyle(pts, rec.PointStyle);
    analysisAddSeries(r, AnalysisSeriesKind::Arrows, QStringLiteral("Vector"), QStringLiteral("Vectors"), rec.PointStyle.Color)
        .ShowSymbols = rec.PointStyle.Show != 0;
    // Rows: the smallest point count among the selected images that have points.
    std::size_t rows = 0;
    for (const TImageRecord* image : in.Images) {
        const auto count = std::size_t(analysisActivePointCount(*image));
        if (count > 0 && (rows == 0 || count < rows))
            rows = count;
    }
    if (rows == 0)
        return;
    const double unit = analysisSafeFactor(analysisLengthFactor(in.ImageUnit));
    const double f = rec.VectorFactor;
    std::array<std::vector<double>, 5> cols;
    TExtent2D extent;
    static const XYcoordinates noPoints;
    // A first image without a point list iterates over an empty list.
    for (const ImagePointRecord& p : first.ImagePoints ? first.ImagePoints->Points : noPoints) {
        if (p.PointOff)
            continue;
        const double x1 = p.X / unit, y1 = p.Y / unit;
        // Every active point of the first image widens the plan, whether it is matched or not.
        extent.UpdateExtent(x1, y1);
        ImagePointRecord q;
        // Points that are missing or switched off in the last image get neither a symbol nor an
        // arrow.
        if (!last.ImagePoints || !analysisFindActivePoint(*last.ImagePoints, p.PointNumber, q))
            continue;
        const double x2 = q.X / unit, y2 = q.Y / unit;
        // The arrow points away from the last image's position, scaled by the factor. For example,
        // first 10, last 9.8 and factor 5 give an arrow from 10 to 11.
        r.Series[1].AddArrow(x1, y1, x1 + (x1 - x2) * f, y1 + (y1 - y2) * f);
        r.Series[0].AddPoint(x1, y1,
                             analysisLabel(p.PointNumber, first.ImageNumber, rec.PointStyle.ShowLabels,
                                           rec.ShowImageNumbers));
        // The columns keep the first image's coordinates in display units, then the differences
        // first minus last under the titles x2' and y2'.
        cols[0].push_back(p.PointNumber);
        cols[1].push_back(x1);
        cols[2].push_back(y1);
        cols[3].push_back(x1 - x2);
        cols[4].push_back(y1 - y2);
    }
    if (!(rec.PointStyle.ShowLabels || rec.ShowImageNumbers))
        r.Series[0].Labels.clear();
    // Without an active point in the first image the extent is empty and would put the axes near 1e30.
    if (extent.Empty())
        return;
    const std::array<QString, 5> titles = {QStringLiteral("Pt.No."), QStringLiteral("x1'"), QStringLiteral("y1'"),
                                           QStringLiteral("x2'"), QStringLiteral("y2'")};
    const std::array<std::uint8_t, 5> roles = {0, 1, 2, 1, 2};
    // With three or more images more pairs than the smallest count may match: the rows grow to hold them all.
    rows = std::max(rows, cols[0].size());
    for (int c = 0; c < 5; ++c) {
        // Shorter columns are padded with zeros up to the row count.
        cols[std::size_t(c)].resize(rows, 0.0);
        analysisAddColumn(r, titles[std::size_t(c)], c == 0 ? 0 : 1, roles[std::size_t(c)], r.Series[0].Color, 0)
            .Values = std::move(cols[std::size_t(c)]);
    }
    analysisSetPlanRanges(chart, rec, extent, false);
    r.Drawn = true;
    r.VectorScale = true;
}

void analysisImageScales(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.TableRole = 1;
    r.ShowLines = rec.LineStyle.Show != 0;
    r.ShowPoints = rec.PointStyle.Show != 0;
    if (in.Images.empty() || in.Objects.empty())
        return;
    TAnalysisSeries& s = analysisAddSeries(r, AnalysisSeriesKind::Line, QStringLiteral("Image scales"),
                                   QStringLiteral("Image scales"), rec.LineStyle.Color);
    s.Symbol = rec.PointStyle;
    s.Symbol.Type = 0;  // rectangles, whatever the point style's symbol
    s.ShowSymbols = rec.PointStyle.Show != 0;
    s.ShowLine = rec.LineStyle.Show != 0;
    s.ShowLabels = in.ImageNumbers;
    std::vector<double> means(in.Images.size(), 0.0);
    TExtent2D extent;
    for (std::size_t k = 0; k < in.Images.size(); ++k) {
        const TImageRecord& image = *in.Images[k];
        const ExteriorOrientation& e = image.Orientation.Exterior;
        // The principal distance c completes the image ray from the projection centre to the image
        // point.
        const double c = image.Orientation.Interior.Ck;
        // One mean per image over every selected object.
        double sum = 0;
        int count = 0;
        for (const TBodyRecord* body : in.Objects) {
            if (!analysisBodyHasPoints(body))
                continue;
            for (const ObjectPointRecord& p : body->Points->Points) {
                if (p.PointOff)
                    continue;
                ImagePointRecord q;
                // Points that do not project into this image are left out of its mean.
                if (!ObjectToImage(p, image.Orientation, q))
                    continue;
                // Length of the image ray to the projected point; the scale number is the object
                // distance divided by it. For example, an object point 50000 from the centre,
                // imaged at (0, 0) with c 50, gives 1000.
                const double d = std::sqrt(q.X * q.X + q.Y * q.Y + c * c);
                if (d <= 1e-30)
                    continue;
                sum += Distance3DCoords(p.X, p.Y, p.Z, e.X0, e.Y0, e.Z0) / d;
                ++count;
            }
        }
        // An image that sees no point plots a scale of 0.
        const double mean = count > 0 ? sum / count : 0.0;
        s.AddPoint(double(k + 1), mean, in.ImageNumbers ? QString::number(image.ImageNumber) : QString());
        means[k] = mean;
        extent.UpdateExtent(double(k + 1), mean);
    }
    analysisAddColumn(r, QStringLiteral("Image scales"), 1, 2, s.Color, 0).Values = std::move(means);
    double y0 = extent.MinY, y1 = extent.MaxY;
    analysisAxisRange(rec.Left(), y0, y1);
    if (!rec.Left().Automatic && y1 <= y0)
        return;
    WidenRange(y0, y1);
    // The left axis is always set fixed here, whatever the record says.
    SetAxisRange(chart.Axes[AxisLeft], false, y0, y1, 1);
    chart.Axes[AxisBottom].Automatic = false;
    SetAxisLimits(chart.Axes[AxisBottom], 0, double(in.Images.size()));
    chart.Axes[AxisBottom].PositionPercent = analysisZeroLinePercent(y0, y1);
    r.Drawn = true;
}

void analysisObjectToImage(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = false;
    r.ShowPoints = rec.PointStyle.Show != 0;
    r.Proportional = 2;
    // Needs the focused image, which supplies the projection for the first polygon outlines.
    if (!in.Focused || in.Images.empty() || in.Objects.empty())
        return;
    const double unit = analysisSafeFactor(analysisLengthFactor(in.ImageUnit));
    std::size_t rows = 0;
    for (const TBodyRecord* body : in.Objects)
        rows += std::size_t(body && body->Points ? body->Points->Count : 0) * in.Images.size();
    std::array<std::vector<double>, 3> cols;
    for (auto& c : cols)
        c.assign(rows, 0.0);
    std::size_t row = 0;
    TExtent2D extent;
    const TImageRecord* polygonImage = in.Focused;
    bool projectedBefore = false;
    std::vector<TAnalysisSeries> polygons;
    for (const TBodyRecord* body : in.Objects) {
        if (!body)
            continue;
        // One point series per object, in the record's style and labelled with point numbers. It
        // stays the last series while its object is processed, which r.Series.back() below relies
        // on.
        TAnalysisSeries& s = analysisAddSeries(r, AnalysisSeriesKind::Points, body->Body, body->Body, rec.PointStyle.Color);
        ApplyPointStyle(s, rec.PointStyle);
        bool projected = false;
        if (body->Points)
            for (const ObjectPointRecord& p : body->Points->Points) {
                if (p.PointOff)
                    continue;
                for (const TImageRecord* image : in.Images) {
                    ImagePointRecord q;
                    if (ObjectToImage(p, image->Orientation, q)) {
                        const double x = q.X / unit, y = q.Y / unit;
                        extent.UpdateExtent(x, y);
                        r.Series.back().AddPoint(x, y, QString::number(p.PointNumber));
                        cols[0][row] = p.PointNumber;
                        cols[1][row] = x;
                        cols[2][row] = y;
                        projected = true;
                    }
                    // The row advances for every point and image whether or not the point
                    // projects, so rows stay aligned with the count above.
                    ++row;
                }
            }
        if (!r.Series.back().ShowLabels)
            r.Series.back().Labels.clear();
        // Outlines use the focused image up to and including the first object whose points
        // projected. After an earlier object has projected, later objects use the last selected
        // image.
        if (projectedBefore)
            polygonImage = in.Images.back();
        // Outlines are drawn only when the record's line switch is on.
        if (body->Polygons && rec.LineStyle.Show) {
            for (int i = 0; i < body->Polygons->Count(); ++i) {
                const TPolygonRecord* poly = body->Polygons->Object(i);
                TAnalysisSeries line = analysisPolygonLine(*body, *poly, poly->Polygon,
                                                           [&](const ObjectPointRecord& p, double& x, double& y) {
                                                               ImagePointRecord q;
                                                               if (!ObjectToImage(p, polygonImage->Orientation, q))
                                                                   return false;
                                                               x = q.X / unit;
                                                               y = q.Y / unit;
                                                               return true;
                                                           });
                line.Labels.clear();
                polygons.push_back(std::move(line));
            }
        }
        projectedBefore = projectedBefore || projected;
    }
    // Outlines are appended after all point series, so r.Series.back() stayed on the current
    // object's series throughout the loop.
    for (auto& p : polygons)
        r.Series.push_back(std::move(p));
    if (extent.Empty())
        return;
    const TColor color = r.Series.front().Color;
    analysisAddColumn(r, QStringLiteral("Pt.No."), 0, 0, color, 0).Values = std::move(cols[0]);
    analysisAddColumn(r, QStringLiteral("x'"), 1, 1, color, 0).Values = std::move(cols[1]);
    analysisAddColumn(r, QStringLiteral("y'"), 1, 2, color, 0).Values = std::move(cols[2]);
    analysisSetPlanRanges(chart, rec, extent, true);
    r.Drawn = true;
}

void analysisObjectPoints(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = rec.LineStyle.Show != 0;
    r.ShowPoints = rec.PointStyle.Show != 0;
    r.Proportional = 2;
    if (in.Objects.empty())
        return;
    // The item titles are XY, XZ and YZ. The clamped item picks the view and names the x and y
    // columns from its two letters.
    const QStringList items = AnalysisCoordinateItems(9);
    const int item = std::clamp(in.CoordinateItem, 0, 2);
    r.ExtraTitles.append(QStringLiteral("(") + items[item] + QLatin1Char(')'));
    const auto view = std::uint8_t(item + 1);
    const double of = analysisSafeFactor(analysisLengthFactor(in.ObjectUnit));
    const double f = rec.VectorFactor;
    std::size_t arrowsIndex = 0;
    // The arrow series, if any, comes first. Each object's series is built locally and pushed
    // after its points, so arrowsIndex stays valid.
    if (rec.VectorMode != 0) {
        arrowsIndex = r.Series.size();
        analysisAddSeries(r, AnalysisSeriesKind::Arrows, QStringLiteral("Vectors"), QStringLiteral("Vectors"),
                  rec.PointStyle.Color);
    }
    std::array<std::vector<double>, 5> cols;
    TExtent2D extent;
    std::vector<TAnalysisSeries> polygons;
    TColor firstColor = rec.PointStyle.Color;
    bool first = true;
    for (const TBodyRecord* body : in.Objects) {
        if (!body)
            continue;
        TAnalysisSeries s;
        ApplyPointStyle(s, rec.PointStyle);
        // Each object's own point style overrides the record's, except that labels follow the
        // record. Symbols follow the points switch.
        PointStyleRecord own = body->PointStyle.Point;
        own.ShowLabels = rec.PointStyle.ShowLabels;
        ApplyPointStyle(s, own);
        s.ShowSymbols = in.PointsBox;
        s.Identifier = s.Title = body->Body;
        // The first object's colour is used for all three columns.
        if (first)
            firstColor = s.Color;
        first = false;
        // The arrow series takes each object's colour in turn, so it ends in the last object's
        // colour.
        if (rec.VectorMode != 0)
            r.Series[arrowsIndex].Color = own.Color;
        analysisEachViewPoint(*body, view, [&](const ObjectPointRecord& p, const ImagePointRecord& w) {
            const double x = w.X / of, y = w.Y / of;
            extent.UpdateExtent(x, y);
            s.AddPoint(x, y, QString::number(p.PointNumber));
            cols[0].push_back(p.PointNumber);
            cols[1].push_back(x);
            cols[2].push_back(y);
            cols[3].push_back(w.SX);
            cols[4].push_back(w.SY);
            if (rec.VectorMode == 1) {
                // Arrows start at the plotted point and add the view's deviations scaled by f, not
                // divided by the object unit.
                r.Series[arrowsIndex].AddArrow(x, y, x + f * w.SX, y + f * w.SY);
            } else if (rec.VectorMode == 2) {
                TAnalysisSeries& a = r.Series[arrowsIndex];
                a.AddArrow(x, y, x + f * w.SX, y);
                a.AddArrow(x, y, x - f * w.SX, y);
                a.AddArrow(x, y, x, y + f * w.SY);
                a.AddArrow(x, y, x, y - f * w.SY);
            } else if (rec.VectorMode == 3) {
                // Mode 3 draws the deviation of the third, permuted coordinate upward from the
                // point.
                ObjectPointRecord permuted;
                PermuteObjectPoint(p, view, permuted);
                r.Series[arrowsIndex].AddArrow(x, y, x, y + f * permuted.SZ);
            }
        });
        if (!s.ShowLabels)
            s.Labels.clear();
        if (rec.LineStyle.Show && body->Polygons) {
            for (int i = 0; i < body->Polygons->Count(); ++i) {
                TPolygonRecord* poly = body->Polygons->Object(i);
                const QString title = QStringLiteral("Polygon ") + QString::number(i + 1) + QLatin1Char(' ') + body->Body;
                polygons.push_back(
                    analysisPolygonLine(*body, *poly, title, [&](const ObjectPointRecord& p, double& x, double& y) {
                        ImagePointRecord w;
                        ObjectToViewPoint(p, view, false, w);
                        x = w.X / of;
                        y = w.Y / of;
                        return true;
                    }));
                // The outline keeps a pointer to the polygon's own line style, which is valid only
                // while that object lives.
                polygons.back().LineStyleRef = &poly->PolygonStyle.Line;
            }
        }
        r.Series.push_back(std::move(s));
    }
    for (auto& p : polygons)
        r.Series.push_back(std::move(p));
    if (extent.Empty())
        return;
    // Columns are padded with zeros to the total object point count, switched-off points included.
    for (auto& c : cols)
        c.resize(analysisObjectPointTotal(in.Objects), 0.0);
    analysisAddColumn(r, QStringLiteral("Pt.No."), 0, 0, firstColor, 0).Values = std::move(cols[0]);
    // For example, item "XZ" gives columns titled X and Z.
    analysisAddColumn(r, items[item].left(1), 1, 1, firstColor, 0).Values = std::move(cols[1]);
    analysisAddColumn(r, items[item].mid(1, 1), 1, 2, firstColor, 0).Values = std::move(cols[2]);
    analysisSetPlanRanges(chart, rec, extent, true);
    r.Drawn = true;
    r.VectorScale = rec.VectorMode != 0;
}

void analysisObjectResidualsDistance(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart,
                             TAnalysisResult& r)
{
    r.ShowLines = false;
    r.ShowPoints = rec.PointStyle.Show != 0;
    if (in.Objects.empty())
        return;
    const QStringList items = AnalysisCoordinateItems(10);
    // Items 0 to 3 give the 3D length or one absolute component, and other values are clamped.
    const int item = std::clamp(in.CoordinateItem, 0, 3);
    r.ExtraTitles.append(QStringLiteral("(") + items[item] + QLatin1Char(')'));
    const double bf = analysisSafeFactor(rec.Bottom().UnitFactor);
    const double lf = analysisSafeFactor(rec.Left().UnitFactor);
    std::vector<double> rs, ss;
    double largestR = 0, largestS = 0;
    for (const TBodyRecord* body : in.Objects) {
        if (!body)
            continue;
        // Each object's series is titled with its name, but all share the identifier "Residuals",
        // so Find returns the first one.
        TAnalysisSeries& s = analysisAddSeries(r, AnalysisSeriesKind::Points, QStringLiteral("Residuals"), body->Body,
                                       rec.PointStyle.Color);
        ApplyPointStyle(s, rec.PointStyle);
        if (body->Points)
            for (const ObjectPointRecord& p : body->Points->Points) {
                if (p.PointOff)
                    continue;
                // Distance from the given reference point, plotted against the residual.
                const double R = DistancePointsXYZ(p, in.ReferencePoint);
                const double sv = analysisObjectResidual(p, item);
                largestR = std::max(largestR, R);
                largestS = std::max(largestS, sv);
                s.AddPoint(R / bf, sv / lf, QString::number(p.PointNumber));
                rs.push_back(R);
                ss.push_back(sv);
            }
        if (!s.ShowLabels)
            s.Labels.clear();
    }
    // The columns take the first series' colour, or the record's colour when no series was added.
    const TColor color = r.Series.empty() ? rec.PointStyle.Color : r.Series.front().Color;
    rs.resize(analysisObjectPointTotal(in.Objects), 0.0);
    ss.resize(rs.size(), 0.0);
    analysisAddColumn(r, QStringLiteral("R"), 1, 1, color, 0).Values = std::move(rs);
    analysisAddColumn(r, QStringLiteral("s"), 1, 2, color, 0).Values = std::move(ss);
    // Called even without points: 0..0 widens to -10..10 on automatic axes, and Drawn is set.
    analysisScatterAxes(rec, chart, r, 0, largestR / bf, 0, largestS / lf);
}

void analysisObjectHistogram(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = true;
    r.ShowPoints = true;
    if (in.Objects.empty())
        return;
    const QStringList items = AnalysisCoordinateItems(11);
    const int item = std::clamp(in.CoordinateItem, 0, 3);
    r.ExtraTitles.append(QStringLiteral("(") + items[item] + QLatin1Char(')'));
    std::vector<double> values;
    double largest = 0;
    for (const TBodyRecord* body : in.Objects)
        if (body && body->Points)
            for (const ObjectPointRecord& p : body->Points->Points)
                if (!p.PointOff) {
                    values.push_back(analysisObjectResidual(p, item));
                    // All residuals here are non-negative, so the range starts at 0.
                    largest = std::max(largest, values.back());
                }
    // A fixed bottom axis sets the range from its maximum, converted back to mm.
    if (!rec.Bottom().Automatic)
        largest = rec.Bottom().Maximum * analysisSafeFactor(rec.Bottom().UnitFactor);
    analysisHistogram(values, 0.0, largest, in, rec, chart, r);
}

void analysisObjectToObject(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = false;
    r.ShowPoints = rec.PointStyle.Show != 0;
    r.Proportional = 2;
    const auto view = std::uint8_t(std::clamp(in.CoordinateItem, 0, 2) + 1);
    // The first object is the reference and must not be null. Later null objects are skipped.
    if (in.Objects.size() < 2 || !in.Objects.front())
        return;
    const double of = analysisSafeFactor(analysisLengthFactor(in.ObjectUnit));
    const TBodyRecord& reference = *in.Objects.front();
    TAnalysisSeries& pts = analysisAddSeries(r, AnalysisSeriesKind::Points, reference.Body,
                                     QStringLiteral("Object coordinates"), rec.PointStyle.Color);
    ApplyPointStyle(pts, rec.PointStyle);
    pts.ShowSymbols = in.PointsBox;
    TExtent2D extent;
    analysisEachViewPoint(reference, view, [&](const ObjectPointRecord& p, const ImagePointRecord& w) {
        extent.UpdateExtent(w.X / of, w.Y / of);
        r.Series.front().AddPoint(w.X / of, w.Y / of, QString::number(p.PointNumber));
    });
    if (!r.Series.front().ShowLabels)
        r.Series.front().Labels.clear();
    bool arrows = false;
    for (std::size_t o = 1; o < in.Objects.size(); ++o) {
        const TBodyRecord* body = in.Objects[o];
        // Every other object with points draws arrows from the reference's points to its own
        // points of the same number.
        if (!analysisBodyHasPoints(body) || !reference.Points)
            continue;
        // One arrow series per object so that each keeps its own colour.
        TAnalysisSeries a;
        a.Kind = AnalysisSeriesKind::Arrows;
        a.Identifier = a.Title = QStringLiteral("Vectors");
        a.Color = a.LineColor = body->PointStyle.Point.Color;
        a.Symbol = body->PointStyle.Point;
        for (const ObjectPointRecord& p : reference.Points->Points) {
            if (p.PointOff)
                continue;
            ObjectPointRecord q;
            if (!analysisFindActivePoint(*body->Points, p.PointNumber, q))
                continue;
            ImagePointRecord w0, w1;
            ObjectToViewPoint(p, view, false, w0);
            ObjectToViewPoint(q, view, false, w1);
            double x0 = w0.X / of, y0 = w0.Y / of, x1 = w1.X / of, y1 = w1.Y / of;
            // The extent takes each partner's actual place, before any scaling of the arrow.
            extent.UpdateExtent(x1, y1);
            // Only mode 1 scales the displacement; for example, a point moved 0.2 with factor 10
            // gets an arrow 2 long. Other modes draw the arrow to the partner itself.
            if (rec.VectorMode == 1) {
                x1 = x0 + (x1 - x0) * rec.VectorFactor;
                y1 = y0 + (y1 - y0) * rec.VectorFactor;
            }
            a.AddArrow(x0, y0, x1, y1);
            arrows = true;
        }
        r.Series.push_back(std::move(a));
    }
    TExtent2D e = extent;
    // Fixed axis ranges apply only when arrows were drawn. A reference alone keeps its computed
    // extent.
    if (arrows) {
        analysisAxisRange(rec.Bottom(), e.MinX, e.MaxX);
        analysisAxisRange(rec.Left(), e.MinY, e.MaxY);
    }
    // Without a placed point the extent is empty and would put the axes near 1e30.
    if (e.Empty())
        return;
    WidenRanges(e.MinX, e.MaxX, e.MinY, e.MaxY);
    SetAxisRange(chart.Axes[AxisLeft], rec.Left().Automatic, e.MinY, e.MaxY, 1);
    // The top and right axes always get fixed copies of the ranges.
    SetAxisRange(chart.Axes[AxisRight], false, e.MinY, e.MaxY, 1);
    SetAxisRange(chart.Axes[AxisBottom], rec.Bottom().Automatic, e.MinX, e.MaxX, 1);
    SetAxisRange(chart.Axes[AxisTop], false, e.MinX, e.MaxX, 1);
    r.Drawn = true;
    r.VectorScale = true;
}

void analysisLengthErrors(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.ShowLines = rec.LineStyle.Show != 0;
    r.ShowPoints = rec.PointStyle.Show != 0;
    if (in.Objects.size() < 2 || !in.Objects[0] || !in.Objects[1])
        return;
    // The first object holds nominal lengths as polygons, and the second holds the measured
    // points.
    const TBodyRecord& nominal = *in.Objects[0];
    const TBodyRecord& measured = *in.Objects[1];
    TAnalysisSeries& s = analysisAddSeries(r, AnalysisSeriesKind::Points, QStringLiteral("Length measurement error"),
                                   QStringLiteral("Length measurement error"), rec.PointStyle.Color);
    ApplyPointStyle(s, rec.PointStyle);
    const TColor brush = nominal.PointStyle.Point.Color == clNone ? rec.PointStyle.Color : nominal.PointStyle.Point.Color;
    s.Symbol.BrushColor = brush;
    s.Color = brush;
    const double bf = analysisSafeFactor(rec.Bottom().UnitFactor);
    const double lf = analysisSafeFactor(rec.Left().UnitFactor);
    std::vector<double> ls, es;
    double largestE = 0, smallestE = 1e30, largestL = 0;
    if (nominal.Polygons && measured.Points) {
        for (int i = 0; i < nominal.Polygons->Count(); ++i) {
            TPolygonRecord* poly = nominal.Polygons->Object(i);
            // The nominal length is recomputed from the polygon before it is used.
            const double L = UpdatePolygonLength(nominal, poly);
            // A length of no extent has no relative error.
            if (poly->PointNumbers.size() < 2 || !(std::fabs(L) > 1e-30))
                continue;
            ObjectPointRecord a, b;
            // Each length runs between the polygon's first two point numbers, looked up among the
            // measured object's active points.
            const bool both = analysisFindActivePoint(*measured.Points, poly->PointNumbers[0], a)
                && analysisFindActivePoint(*measured.Points, poly->PointNumbers[1], b);
            // A missing or switched-off end gives an error of 0. For example, L 1000 measured as
            // 999.98 gives e 0.02, which is plotted, while the LME column gets 0.00002.
            const double e = L - (both ? DistancePointsXYZ(a, b) : L);
            largestE = std::max(largestE, e);
            smallestE = std::min(smallestE, e);
            largestL = std::max(largestL, L);
            s.AddPoint(L / bf, e / lf);
            ls.push_back(L);
            es.push_back(e / L);
        }
    }
    // This chart shows no labels.
    s.Labels.clear();
    analysisAddColumn(r, QStringLiteral("Distance"), 1, 1, s.Color, 0).Values = std::move(ls);
    analysisAddColumn(r, QStringLiteral("LME"), 1, 2, s.Color, 0).Values = std::move(es);
    // Without a plotted length the smallest error stays 1e30 and would put the left axis near 1e30.
    if (s.Count() == 0)
        return;
    double x0 = 0, x1 = largestL / bf, y0 = smallestE / lf, y1 = largestE / lf;
    analysisAxisRange(rec.Bottom(), x0, x1);
    analysisAxisRange(rec.Left(), y0, y1);
    // The zero line is placed from the range before widening and rounded to a whole percent.
    if (y0 < 0 && 0 <= y1)
        chart.Axes[AxisBottom].PositionPercent = std::round(analysisZeroLinePercent(y0, y1));
    WidenRanges(x0, x1, y0, y1);
    SetAxisRange(chart.Axes[AxisBottom], rec.Bottom().Automatic, x0, x1, 1);
    SetAxisRange(chart.Axes[AxisLeft], rec.Left().Automatic, y0, y1, 1);
    r.Drawn = true;
}

void analysisRelativeOrientation(const TAnalysisInput& in, const DiagramRecord& rec, TChartState& chart, TAnalysisResult& r)
{
    r.TableRole = 1;
    r.ShowLines = rec.LineStyle.Show != 0;
    r.ShowPoints = rec.PointStyle.Show != 0;
    if (in.Models.empty())
        return;
    const std::array<QString, 6> items = {QStringLiteral("X0"),    QStringLiteral("Y0"),  QStringLiteral("Z0"),
                                          QStringLiteral("Omega"), QStringLiteral("Phi"), QStringLiteral("Kappa")};
    // The right image's parameters relative to the left, derived from the model's two stored
    // blocks.
    auto relative = [](const TModelRecord& m) {
        ExteriorOrientation left, right;
        ExteriorToRelativeOrientation(m.LeftExterior, m.RightExterior, left, right, 0);
        return std::array<double, 6>{right.X0, right.Y0, right.Z0, right.Omega, right.Phi, right.Kappa};
    };
    std::array<double, 6> reference{};
    // Converted like the values: an independent-pairs model's stored block would not plot itself at 0.
    if (in.RelativeToImage && in.ReferenceModel)
        reference = relative(*in.ReferenceModel);
    const double of = analysisSafeFactor(analysisLengthFactor(in.ObjectUnit));
    const double af = analysisSafeFactor(GetUnitFactor(AngleFamily, in.AngleUnit, 0));
    std::vector<int> active;
    for (int s = 0; s < 6; ++s)
        if (in.Exterior[std::size_t(s)])
            active.push_back(s);
    std::vector<std::vector<double>> cols(active.size(), std::vector<double>(in.Models.size(), 0.0));
    for (std::size_t a = 0; a < active.size(); ++a) {
        const int s = active[a];
        TAnalysisSeries& series = analysisAddSeries(r, AnalysisSeriesKind::Line, items[std::size_t(s)],
                                                    items[std::size_t(s)], analysisSeriesColor(int(a)));
        series.Symbol = rec.PointStyle;
        series.HollowSymbols = true;
        series.ShowSymbols = rec.PointStyle.Show != 0;
        series.ShowLine = rec.LineStyle.Show != 0;
        series.LineWidth = std::max(rec.LineStyle.LineWidth, 1);
        series.PenStyle = rec.LineStyle.LineType;
        series.ShowLabels = in.ImageNumbers;
    }
    TExtent2D extent;
    for (std::size_t k = 0; k < in.Models.size(); ++k) {
        const std::array<double, 6> v = relative(*in.Models[k]);
        for (std::size_t a = 0; a < active.size(); ++a) {
            const int s = active[a];
            const double y = (v[std::size_t(s)] - reference[std::size_t(s)]) / (s < 3 ? of : af);
            // Labels carry the model name, shown under the image-number switch.
            r.Series[a].AddPoint(double(k + 1), y, in.ImageNumbers ? in.Models[k]->ModelName : QString());
            cols[a][k] = y;
            extent.UpdateExtent(double(k + 1), y);
        }
    }
    analysisAddSeriesColumns(r, items.data(), active, cols);
    // With no item checked the extent is empty and would put the left axis near 1e30.
    if (active.empty())
        return;
    double y0 = extent.MinY, y1 = extent.MaxY;
    if (!rec.Left().Automatic) {
        y0 = rec.Left().Minimum;
        y1 = rec.Left().Maximum;
        // A fixed range with equal limits is opened by 1, so 5..5 becomes 5..6. An inverted fixed
        // range draws nothing.
        if (y1 == y0)
            y1 = y0 + 1;
        if (!(y1 > y0))
            return;
    }
    WidenRange(y0, y1);
    SetAxisRange(chart.Axes[AxisLeft], rec.Left().Automatic, y0, y1, 1);
    r.Drawn = true;
}

}  // namespace

// Labels are kept parallel to the points, even when a label is empty.
void TAnalysisSeries::AddPoint(double x, double y, const QString& label)
{
    X.push_back(x);
    Y.push_back(y);
    Labels.push_back(label);
}

// Arrows keep their start in X, Y and their end in X2, Y2, and no label is added.
void TAnalysisSeries::AddArrow(double x0, double y0, double x1, double y1)
{
    X.push_back(x0);
    Y.push_back(y0);
    X2.push_back(x1);
    Y2.push_back(y1);
}

// Returns the first series with that identifier, or null when none has it.
const TAnalysisSeries* TAnalysisResult::Find(const QString& identifier) const
{
    for (const TAnalysisSeries& s : Series)
        if (s.Identifier == identifier)
            return &s;
    return nullptr;
}

// Returns the first column with that title, or null when none has it.
const TAnalysisColumn* TAnalysisResult::Column(const QString& title) const
{
    for (const TAnalysisColumn& c : Columns)
        if (c.Title == title)
            return &c;
    return nullptr;
}

QStringList AnalysisCoordinateItems(int analysis)
{
    // Empty for analyses without a coordinate choice. Routines that index these lists clamp their
    // item to the list's size.
    switch (analysis) {
    case 0: case 8:
        return {QStringLiteral("xy"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("d")};
    case 1: case 2:
        return {QStringLiteral("xy"), QStringLiteral("x"), QStringLiteral("y")};
    case 4: case 9: case 12:
        return {QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ")};
    case 10: case 11:
        return {QStringLiteral("dXYZ"), QStringLiteral("dX"), QStringLiteral("dY"), QStringLiteral("dZ")};
    default:
        return {};
    }
}

THistogram CountClasses(const std::vector<double>& values, double x0, double x1, int classes)
{
    THistogram h;
    // A count below 1 would divide the range by zero or size the counts negative: one class stands in.
    classes = std::max(classes, 1);
    h.Counts.assign(std::size_t(classes), 0);
    h.X0 = x0;
    // Example: 0..10 in 5 classes gives width 2. Then 3.9 falls in class 1, 10 in class 4 by the
    // clamp, and 10.1 is skipped.
    h.Width = (x1 - x0) / classes;
    for (double v : values) {
        int k = 0;
        if (h.Width > 0) {
            // Mends a value less than one class width below x0, which truncation counted in the first class.
            if (v < x0 || v > x1)
                continue;
            // Clamped: the largest value sets x1 and would never be counted; a zero width would divide by 0.
            k = std::min(int((v - x0) / h.Width), classes - 1);
        } else if (v != x0) {
            // A zero or negative width counts only values equal to x0, all in the first class.
            continue;
        }
        ++h.Counts[std::size_t(k)];
        ++h.Total;
    }
    return h;
}

TAnalysisResult RunAnalysis(int analysis, const TAnalysisInput& input, DiagramRecord& record, TChartState& chart)
{
    TAnalysisResult result;
    // Keeps only the diagram title line. The routine's extra titles, such as "(XY)", are appended
    // after it.
    while (chart.TitleLines.size() > 1)
        chart.TitleLines.removeLast();
    // An unknown analysis number returns an empty result and leaves the chart's axes untouched.
    switch (analysis) {
    case 0: analysisImagePoints(input, record, chart, result); break;
    case 1: analysisResidualsRadius(input, record, chart, result); break;
    case 2: analysisImageHistogram(input, record, chart, result); break;
    case 3: analysisImageStatistics(input, record, chart, result); break;
    case 4: analysisCameraPositions(input, record, chart, result); break;
    case 5: analysisOrientationValues(input, record, chart, result); break;
    case 6: analysisImageToImage(input, record, chart, result); break;
    case 7: analysisImageScales(input, record, chart, result); break;
    case 8: analysisObjectToImage(input, record, chart, result); break;
    case 9: analysisObjectPoints(input, record, chart, result); break;
    case 10: analysisObjectResidualsDistance(input, record, chart, result); break;
    case 11: analysisObjectHistogram(input, record, chart, result); break;
    case 12: analysisObjectToObject(input, record, chart, result); break;
    case 13: analysisLengthErrors(input, record, chart, result); break;
    case 14: analysisRelativeOrientation(input, record, chart, result); break;
    default: break;
    }
    chart.TitleLines.append(result.ExtraTitles);
    return result;
}
