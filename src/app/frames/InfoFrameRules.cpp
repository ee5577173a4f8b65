/*
 * Rules that the info frames share and that need no widgets. They cover texts for picture formats
 * and histogram statistics, histogram polyline points, cycling and naming the residual
 * colour-scale mode, and where each residual kind keeps its layout settings. They also convert
 * between a log-scale factor and its slider position, find the range of residual lengths, and copy
 * display styles between body records or layout defaults and a TObjectStyleControls. Values are
 * clamped when they are written, not when they are read.
 */
#include "InfoFrameRules.h"

#include "Bodies.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "StringUnit.h"

#include <algorithm>
#include <cmath>

QString PictureKindText(TmcmImageFormat format)
{
    switch (format) {
    case IF_GREY8:
        return QStringLiteral("Greyvalues 8 bit");
    case IF_PAL8:
        return QStringLiteral("Color values 8 bit");
    case IF_RGB24:
        return QStringLiteral("RGB 24 bit");
    default:
        return QStringLiteral("unknown");
    }
}

THistogramLabels HistogramLabels(const HistogramRecord& histogram, TmcmImageFormat format)
{
    THistogramLabels labels;
    for (size_t c = 0; c < 3; ++c) {
        // HistogramBlock decides which histogram block feeds column c for the format. Means get
        // one decimal and deviations two.
        const HistogramChannel& block = histogram[HistogramBlock(format, c)];
        labels.Mean[c] = QStringLiteral("m=") + FloatToText(0, 1, block.HistMean).trimmed();
        labels.StdDev[c] = QStringLiteral("s=") + FloatToText(0, 2, block.HistStdDev).trimmed();
    }
    return labels;
}

// x = round(i*width/255) runs from 0 to width. y = height - round(height*count/peak), so the peak
// count reaches y = 0, and a peak of 0 or less puts every point on the baseline. With width 255,
// height 100, count 250 and peak 1000, point i is (i, 75).
std::array<std::array<int, 2>, 256> HistogramCurve(const HistogramChannel& channel, int peak, int width, int height)
{
    std::array<std::array<int, 2>, 256> points{};
    for (int i = 0; i < 256; ++i) {
        const int y = peak > 0 ? RoundPixel(double(height) * channel.Counts[i] / peak) : 0;
        points[size_t(i)] = {RoundPixel(double(i) * width / 255.0), height - y};
    }
    return points;
}

std::uint8_t NextColorScaleMode(std::uint8_t mode)
{
    // 0 goes to 1, 1 to 2 and 2 to 0; a value of 3 or more also lands in 0..2, for example 5 gives
    // 0.
    return std::uint8_t((mode + 1) % 3);
}

QString ColorScaleCaption(std::uint8_t mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Object");
    case 2:
        return QStringLiteral("Deformations");
    default:
        return QStringLiteral("Image");
    }
}

// Returns pointers into L for the four settings a caller can change (show flag, factor, minimum
// and maximum), with the unit and decimals to show them in. Kinds 1 and 2 use object units; any
// other kind uses image units.
TResidualSettings ResidualSettings(int kind, LayoutParameters& L)
{
    switch (kind) {
    case 1:
        return {&L.ShowObjectResiduals, &L.ObjectResidualFactor, &L.ObjectMinError, &L.ObjectMaxError,
                L.MetricUnitsObject, L.DecimalsObject};
    case 2:
        return {&L.ShowDeformations, &L.DeformationFactor, &L.DeformationMinError, &L.DeformationMaxError,
                L.MetricUnitsObject, L.DecimalsObject};
    default:
        return {&L.ShowResiduals, &L.ResidualFactor, &L.ImageMinError, &L.ImageMaxError, L.MetricUnitsImage,
                L.DecimalsImage};
    }
}

double FactorOfSliderPosition(int position)
{
    // The position is clamped to the slider range and then used as a power of ten, so position 2
    // gives a factor of 100.
    return std::pow(10.0, std::clamp(position, FactorSliderMin, FactorSliderMax));
}

std::optional<int> SliderPositionOfFactor(double factor)
{
    // Rejects zero, negative, NaN (which fails the > test) and infinite factors.
    if (!(factor > 0.0) || !std::isfinite(factor))
        return std::nullopt;
    // The nearest power of ten, then clamped: a factor of 250 has log10 of about 2.4 and gives
    // position 2.
    const double position = std::round(std::log10(factor));
    return int(std::clamp(position, double(FactorSliderMin), double(FactorSliderMax)));
}

// Factors of 10 or more get 0 decimals, 1 up to 10 get 2, and anything smaller gets 5; for example
// 0.5 gets 5.
int FactorDecimals(double factor)
{
    if (factor >= 10.0)
        return 0;
    if (factor >= 1.0)
        return 2;
    return 5;
}

// Kind 0 measures the current image's image points in the plane, kind 1 the current object's
// points in space, and any other kind every active object's points. With no point found it returns
// false and leaves smallest and largest unchanged.
bool ResidualLengthRange(int kind, double& smallest, double& largest)
{
    double lo = 1e30;
    double hi = -1e30;
    bool any = false;
    auto take = [&](double length) {
        lo = std::min(lo, length);
        hi = std::max(hi, length);
        any = true;
    };
    auto objectPoints = [&](const TBodyRecord* body) {
        if (!body || !body->Points)
            return;
        for (const ObjectPointRecord& p : body->Points->Points)
            take(std::sqrt(p.SX * p.SX + p.SY * p.SY + p.SZ * p.SZ));
    };
    if (kind == 0) {
        if (CurrentImage && CurrentImage->ImagePoints)
            for (const ImagePointRecord& p : CurrentImage->ImagePoints->Points)
                take(std::sqrt(p.SX * p.SX + p.SY * p.SY));
    } else if (kind == 1) {
        objectPoints(CurrentObject);
    } else {
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            if (const TBodyRecord* body = ProjectObjects.Object(i); body && body->BodyActive)
                objectPoints(body);
    }
    if (!any)
        return false;
    smallest = lo;
    largest = hi;
    return true;
}

namespace {

void readPoints(const PointStyleRecord& style, TObjectStyleControls& c)
{
    c.Display = style.Show != 0;
    c.ShowNumber = style.ShowLabels != 0;
    c.Color = style.Color;
    c.Symbol = style.Type;
    c.Size = style.Size;
}

// Symbol is clamped to 0..12 and size to 1..99 before storing; the flags are stored as 1 or 0.
void writePoints(const TObjectStyleControls& c, PointStyleRecord& style)
{
    style.Show = c.Display ? 1 : 0;
    style.ShowLabels = c.ShowNumber ? 1 : 0;
    style.Color = c.Color;
    style.Type = std::uint8_t(std::clamp(c.Symbol, 0, 12));
    style.Size = std::clamp(c.Size, 1, 99);
}

// The brush is read into Pattern together with the line fields.
void readLines(const GraphStyle& style, TObjectStyleControls& c)
{
    c.LineShow = style.Line.Show != 0;
    c.LineColor = style.Line.Color;
    c.LineType = style.Line.LineType;
    c.Pattern = style.Brush;
    c.LineWidth = style.Line.LineWidth;
}

// Writes only the line: type 0..6 and width 1..99. The callers set the brush themselves.
void writeLines(const TObjectStyleControls& c, LineStyleRecord& line)
{
    line.Show = c.LineShow ? 1 : 0;
    line.Color = c.LineColor;
    line.LineType = std::uint8_t(std::clamp(c.LineType, 0, 6));
    line.LineWidth = std::clamp(c.LineWidth, 1, 99);
}

}  // namespace

void ReadObjectStyle(const TBodyRecord* body, int kind, TObjectStyleControls& c)
{
    // Count is zeroed first, so a null body or an unknown kind reports zero.
    c.Count = 0;
    if (!body)
        return;
    switch (kind) {
    case ekPoints:
        c.Count = body->Points ? int(body->Points->Points.size()) : 0;
        readPoints(body->PointStyle.Point, c);
        break;
    case ekPolygons:
        if (body->Polygons) {
            c.Count = body->Polygons->Count();
            // Each polygon is read into the same controls, so the last non-null polygon's style is
            // the one that remains.
            for (int i = 0; i < body->Polygons->Count(); ++i)
                if (const TPolygonRecord* polygon = body->Polygons->Object(i))
                    readLines(polygon->PolygonStyle, c);
        }
        break;
    case ekPointCloud:
        if (body->PointCloud) {
            c.Count = CloudPointsInUse(*body->PointCloud);
            readPoints(body->PointCloud->CloudStyle.Point, c);
        }
        break;
    case ekTriangles:
        c.Count = int(body->Triangles.Triangles.size());
        readLines(body->Triangles.MeshStyle, c);
        break;
    default:
        break;
    }
}

// Returns false for a null body, a missing polygon list or point cloud, or an unknown kind. For
// polygons the same style goes to every polygon, and the pattern is clamped to 0..7.
bool StoreObjectStyle(TBodyRecord* body, int kind, const TObjectStyleControls& c)
{
    if (!body)
        return false;
    switch (kind) {
    case ekPoints:
        writePoints(c, body->PointStyle.Point);
        return true;
    case ekPolygons:
        if (!body->Polygons)
            return false;
        for (int i = 0; i < body->Polygons->Count(); ++i)
            if (TPolygonRecord* polygon = body->Polygons->Object(i)) {
                writeLines(c, polygon->PolygonStyle.Line);
                polygon->PolygonStyle.Brush = std::uint8_t(std::clamp(c.Pattern, 0, 7));
            }
        return true;
    case ekPointCloud:
        if (!body->PointCloud)
            return false;
        writePoints(c, body->PointCloud->CloudStyle.Point);
        return true;
    case ekTriangles:
        writeLines(c, body->Triangles.MeshStyle.Line);
        body->Triangles.MeshStyle.Brush = std::uint8_t(std::clamp(c.Pattern, 0, 7));
        return true;
    default:
        return false;
    }
}

// Writes the controls into the layout defaults. The triangle case writes only the triangulation
// line record, and no pattern.
void AcceptObjectStyle(int kind, const TObjectStyleControls& c, LayoutParameters& L)
{
    switch (kind) {
    case ekPoints:
        writePoints(c, L.ObjectPoint);
        break;
    case ekPolygons:
        writeLines(c, L.Polygon.Line);
        L.Polygon.Brush = std::uint8_t(std::clamp(c.Pattern, 0, 7));
        break;
    case ekPointCloud:
        writePoints(c, L.PointCloud.Point);
        break;
    case ekTriangles:
        writeLines(c, L.TriangulationLine);  // a line layer: no pattern
        break;
    default:
        break;
    }
}
