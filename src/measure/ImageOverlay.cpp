#include "ImageOverlay.h"

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "CanvasDrawing.h"
#include "ImageRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "Transform2D.h"
#include "Utilities.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

TColor ResidualColor(double r, double minError, double maxError, double limit, bool selected)
{
    const LayoutParameters& L = LayoutSettings;
    if (selected)
        return L.SelectColor;
    return ValueToPaletteColor(L.ColorMap, L.ColorRight, L.ColorLeft, r, minError, maxError, limit);
}

// The image position of an object position, with distortion.
ImagePointRecord ProjectXYZ(const TImageRecord& image, double x, double y, double z)
{
    ObjectPointRecord point;
    point.X = x;
    point.Y = y;
    point.Z = z;
    ImagePointRecord projected, pixel;
    ProjectObjectPoint(image, point, projected, true, pixel);
    return projected;
}

void DrawObjectSegment(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state, double x1, double y1,
                       double z1, double x2, double y2, double z2, const LineStyleRecord& style)
{
    DrawImageLine(ProjectXYZ(image, x1, y1, z1), ProjectXYZ(image, x2, y2, z2), image.Orientation.ImageToPixel, canvas, style, state.Scale, LineKindSegment);
}

void DrawObjectSystem(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LineStyleRecord& style = LayoutSettings.XYZSystemLine;
    if (!style.Show)
        return;
    const double L = style.Value;
    const double ends[3][3] = {{L, 0, 0}, {0, L, 0}, {0, 0, L}};
    const char* names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        DrawObjectSegment(canvas, image, state, 0, 0, 0, ends[k][0], ends[k][1], ends[k][2], style);
        DrawImagePointText(ProjectXYZ(image, ends[k][0], ends[k][1], ends[k][2]), image.Orientation.ImageToPixel, canvas, names[k], style.Color, state.Scale,
                           false);
    }
}

void DrawObjectRaster(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LineStyleRecord& style = LayoutSettings.RasterLine;
    if (!style.Show || style.Value <= 0)
        return;
    for (const TRasterSegment& r : RasterSegments(style.Count, style.Value, LayoutSettings.XYZSystemLine.Value))
        DrawObjectSegment(canvas, image, state, r.X1, r.Y1, 0, r.X2, r.Y2, 0, style);
}

void DrawImagePoints(TCanvas& canvas, TImageRecord& image, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    if (!L.ImagePoint.Show || !image.ImagePoints)
        return;
    const double s = state.Scale;
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    const TCoordinateListXY& list = *image.ImagePoints;
    for (size_t i = 0; i < list.Points.size(); ++i) {
        const ImagePointRecord& p = list.Points[i];
        if (p.PointOff != 0)
            continue;
        const bool selected = int(i) == list.Selected;
        DrawImagePointSymbol(p, toPixel, canvas, L.ImagePoint, QString::number(p.PointNumber), s, selected);
        if (!L.ResidualsVisible)
            continue;
        ImagePointRecord end = p;
        end.X += p.SX * L.ResidualFactor;
        end.Y += p.SY * L.ResidualFactor;
        const TColor color =
            ResidualColor(std::hypot(p.SX, p.SY), L.ImageMinError, L.ImageMaxError, L.ResidualLimit, selected);
        if (L.ShowResiduals == 1) {
            LineStyleRecord style = L.EpipolarLine;
            style.Color = color;
            style.EndMark = 0;
            DrawImageLine(p, end, toPixel, canvas, style, s, LineKindSegment);
        } else if (L.ShowResiduals == 2) {
            ImagePointRecord a, b;
            TransformPointAffine(p, a, toPixel);
            TransformPointAffine(end, b, toPixel);
            const QPoint c = ImageToScreen(p, toPixel, s);
            DrawErrorEllipse(canvas, c.x(), c.y(), int(std::lround(std::fabs(b.X - a.X) * s)),
                             int(std::lround(std::fabs(b.Y - a.Y) * s)), 0.0, color, false);
        }
    }
    if (image.SelectedPoints)
        for (const ImagePointRecord& p : image.SelectedPoints->Points)
            if (p.PointOff == 0)
                DrawImagePointSymbol(p, toPixel, canvas, L.ImagePoint, QString::number(p.PointNumber), s, true);
    if (state.LastMeasuredPoint)
        DrawImagePointSymbol(*state.LastMeasuredPoint, toPixel, canvas, L.ImagePoint,
                             QString::number(state.LastMeasuredPoint->PointNumber), s, true);
}

void DrawInterestPoints(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!LayoutSettings.InterestPoint.Show)
        return;
    for (const InterestPointRecord& ip : image.InterestPoints) {
        ImagePointRecord p;
        p.PointNumber = ip.PointNumber;
        p.X = ip.X;
        p.Y = ip.Y;
        DrawImagePointSymbol(p, image.Orientation.ImageToPixel, canvas, LayoutSettings.InterestPoint, QString(),
                             state.Scale, false);
    }
}

void DrawObjectResidual(TCanvas& canvas, const TImageRecord& image, const ObjectPointRecord& point,
                        const ImagePointRecord& projected, const GraphStyle& style, double s, bool selected)
{
    const LayoutParameters& L = LayoutSettings;
    const double f = L.ObjectResidualFactor;
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    const QPoint c = ImageToScreen(projected, toPixel, s);
    const double r3 = std::sqrt(point.SX * point.SX + point.SY * point.SY + point.SZ * point.SZ);
    if (L.ShowObjectResiduals == 1) {
        ObjectPointRecord moved = point;
        moved.X += point.SX * f;
        moved.Y += point.SY * f;
        moved.Z += point.SZ * f;
        ImagePointRecord endImage, endPixel;
        ProjectObjectPoint(image, moved, endImage, true, endPixel);
        LineStyleRecord line = style.Line;
        line.Color = ResidualColor(r3, L.ObjectMinError, L.ObjectMaxError, L.ObjectResidualLimit, selected);
        DrawImageLine(projected, endImage, toPixel, canvas, line, s, LineKindSegment);
    } else if (L.ShowObjectResiduals == 2) {
        DrawErrorEllipse(canvas, c.x(), c.y(), int(std::lround(s * point.SX * f)), int(std::lround(s * point.SY * f)),
                         0.0, ResidualColor(r3, L.ObjectMinError, L.ObjectMaxError, L.ObjectResidualLimit, selected),
                         false);
    } else if (L.ShowObjectResiduals == 3) {
        double a1, a2, angle;
        CovarianceEllipse(point.Covariance(1, 1), point.Covariance(2, 2), point.Covariance(1, 2), a1, a2, angle);
        DrawErrorEllipse(canvas, c.x(), c.y(), int(std::lround(s * a1 * f)), int(std::lround(s * a2 * f)), angle,
                         ResidualColor(std::hypot(point.SX, point.SY), L.ObjectMinError, L.ObjectMaxError,
                                       L.ObjectResidualLimit, selected),
                         false);
    }
}

void DrawObjectPoints(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    if (!L.ObjectPoint.Show)
        return;
    for (int b = 0; b < ProjectObjects.Count(); ++b) {
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(b, body) != 0 || !body || !body->BodyActive || !body->Points)
            continue;
        const TCoordinateListXYZ& list = *body->Points;
        for (size_t i = 0; i < list.Points.size(); ++i) {
            const ObjectPointRecord& p = list.Points[i];
            if (p.PointOff != 0)
                continue;
            ImagePointRecord projected, pixel;
            ProjectObjectPoint(image, p, projected, true, pixel);
            const bool selected = int(i) == list.Selected;
            DrawImagePointSymbol(projected, image.Orientation.ImageToPixel, canvas, body->PointStyle.Point,
                                 QString::number(p.PointNumber), state.Scale, selected);
            if (L.ObjectResidualsVisible)
                DrawObjectResidual(canvas, image, p, projected, body->PointStyle, state.Scale, false);
        }
    }
}

void DrawPointClouds(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!LayoutSettings.PointCloud.Show)
        return;
    for (int b = 0; b < ProjectObjects.Count(); ++b) {
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(b, body) != 0 || !body || !body->BodyActive || !body->PointCloud)
            continue;
        const TPointCloud& cloud = *body->PointCloud;
        const int count = CloudPointsInUse(cloud);
        const int step = CloudStep(count, LayoutSettings.LimitPointcloud);
        for (int i = 0; i < count; i += step) {
            const PointCloudPoint& cp = cloud.CloudPoints[size_t(i)];
            DrawImagePointSymbol(ProjectXYZ(image, cp.X, cp.Y, cp.Z), image.Orientation.ImageToPixel, canvas, cloud.CloudStyle.Point, QString(),
                                 state.Scale, false);
        }
    }
}

void DrawEpipolarLine(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!LayoutSettings.EpipolarLine.Show || !state.HasEpipolarLine)
        return;
    LineStyleRecord style = LayoutSettings.EpipolarLine;
    style.EndMark = 1;
    DrawImageLine(state.EpipolarStart, state.EpipolarEnd, image.Orientation.ImageToPixel, canvas, style, state.Scale,
                  LineKindInfinite);
}

void DrawContours(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!image.Contours)
        return;
    const LayoutParameters& L = LayoutSettings;
    const double s = state.Scale;
    auto at = [s](const ImagePointRecord& p) { return QPoint(int(std::lround(p.X * s)), int(std::lround(p.Y * s))); };
    for (int c = 0; c < image.Contours->Count(); ++c) {
        const TContour* contour = image.Contours->Object(c);
        if (!contour)
            continue;
        const bool current = contour == image.CurrentContour;
        for (const ImagePointRecord& node : contour->Nodes)
            DrawLabelledSymbol(canvas, at(node), L.ContourPoint,
                               contour->Name + "." + QString::number(node.PointNumber), current);
        if (L.ContourPoint.Show) {
            PointStyleRecord unlabelled = L.ContourPoint;
            unlabelled.ShowLabels = 0;
            for (const ImagePointRecord& p : contour->Points)
                DrawLabelledSymbol(canvas, at(p), unlabelled, QString(), false);
        }
        if (L.ContourLine.Show)
            DrawPixelPolyline(contour->Points, int(contour->Points.size()), canvas, L.ContourLine, s, false);
    }
}

void DrawModeSymbols(TCanvas& canvas, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    const AlgorithmParameters& A = AlgorithmSettings;
    const double s = state.Scale;
    const double half = L.PixelCenterShift ? 0.5 : 0.0;
    auto at = [&](double x, double y) {
        return QPoint(int(std::lround((x + half) * s)), int(std::lround((y + half) * s)));
    };
    if (state.Mode == TMeasureMode::MeasureImagePoints && A.Algorithm == 3 && A.PlotResult) {
        for (const ImagePointRecord& p : A.Ell_EdgePoints) {
            const QPoint q = at(p.X, p.Y);
            DrawPointSymbol(canvas, q.x(), q.y(), 0x00FF00, 7, SymbolPlus);
        }
        const QPoint centre = at(A.Ellipse[0], A.Ellipse[1]);
        DrawLabelledSymbol(canvas, centre, L.ImagePoint, QString(), false);
        if (A.Ell_Adjustment) {
            const double a = A.Ellipse[2] * s;
            const double b = A.Ellipse[3] * s;
            const double rings[] = {1.0, 2.5, 2.4, 2.6};
            for (int i = 0; i < (A.DetectCode ? 4 : 1); ++i)
                DrawErrorEllipse(canvas, centre.x(), centre.y(), int(std::lround(a * rings[i])),
                                 int(std::lround(b * rings[i])), A.Ellipse[4], L.ImagePoint.Color, false);
        }
    }
}

}  // namespace

std::vector<TRasterSegment> RasterSegments(int count, double value, double axisLength)
{
    const int n = count;
    const double step = n >= 1 ? axisLength / n : axisLength;
    std::vector<TRasterSegment> segments;
    for (int i = -n; i <= n; ++i)
        segments.push_back({i * step, -value, i * step, value});
    for (int i = -n; i <= n; ++i)
        segments.push_back({-value, i * step, value, i * step});
    return segments;
}

int CloudStep(int count, int limit)
{
    if (limit == 0)
        return 1;
    return std::max(1, count / std::abs(limit));
}

void CovarianceEllipse(double a, double b, double c, double& semiAxis1, double& semiAxis2, double& angle)
{
    const double w = std::sqrt((a - b) * (a - b) + 4.0 * c * c);
    // The eigenvalues are variances; the ellipse's semi-axes are standard deviations.
    semiAxis1 = std::sqrt(std::max(0.0, (a + b + w) / 2.0));
    semiAxis2 = std::sqrt(std::max(0.0, (a + b - w) / 2.0));
    angle = 0.5 * std::atan2(2.0 * c, a - b);
}

void DrawOverlay(TCanvas& canvas, TImageRecord& image, const TOverlayState& state)
{
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 1;
    canvas.Font.Font = LayoutSettings.Font;
    DrawObjectSystem(canvas, image, state);
    DrawObjectRaster(canvas, image, state);
    DrawImagePoints(canvas, image, state);
    DrawContours(canvas, image, state);
    DrawInterestPoints(canvas, image, state);
    DrawObjectPoints(canvas, image, state);
    DrawPointClouds(canvas, image, state);
    DrawEpipolarLine(canvas, image, state);
    DrawModeSymbols(canvas, state);
}
