/*
 * Paints the measurement overlay of one image window onto a canvas in display coordinates.
 * DrawOverlay prepares the canvas and then draws a fixed sequence of layers, so later layers paint
 * over earlier ones: the image and object coordinate systems, the raster, image points and their
 * residuals, contours, interest points, model points, the object points of active bodies, meshes,
 * point clouds, polygons, the epipolar line and the symbols of the measuring mode. Object-space
 * items are projected into the image with its orientation and then mapped through the
 * orientation's image-to-pixel transformation and the display scale. Styles and switches come from
 * the shared LayoutSettings, AlgorithmSettings and FunctionSettings. The window's own state (mode,
 * mark, last measured point, epipolar line) arrives in TOverlayState.
 */
#include "ImageOverlay.h"

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "FloatingMark.h"
#include "Geometry.h"
#include "CanvasDrawing.h"
#include "ImageRecord.h"
#include "PointCloud.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StereoModels.h"
#include "Transform2D.h"
#include "Units.h"
#include "Utilities.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A selected point always takes the select colour. Any other point gets a palette colour for its
// magnitude r, taken between minError and maxError, with the limit passed on to
// ValueToPaletteColor.
TColor ResidualColor(double r, double minError, double maxError, double limit, bool selected)
{
    const LayoutParameters& L = LayoutSettings;
    if (selected)
        return L.SelectColor;
    return ValueToPaletteColor(L.ColorMap, L.ColorRight, L.ColorLeft, r, minError, maxError, limit);
}

// The part of the canvas a paint can change, widened so that a symbol whose label or symbol reaches
// into it is still drawn. Points beyond it are skipped: large lists and clouds cost only their
// projection outside the view.
class TVisibleArea {
public:
    // Worked example: for Size 5 the reach is 7 pixels on each side. With labels shown, the left
    // and top margins also grow by the width of the widest 32-bit number and by one text height. A
    // symbol left of or above the clip rectangle can still reach into it with its label, which
    // runs right and down.
    TVisibleArea(TCanvas& canvas, const PointStyleRecord& style)
    {
        area_ = canvas.ClipRect();
        // An empty clip rectangle is taken as no limit: every point counts as visible.
        if (area_.isEmpty()) {
            all_ = true;
            return;
        }
        const int reach = std::max(1, style.Size) + 2;
        int left = reach, top = reach;
        if (style.ShowLabels) {
            // A label starts beside the symbol and runs to the right and down.
            left += canvas.TextWidth(QStringLiteral("-2147483648"));
            top += canvas.TextHeight(QStringLiteral("8"));
        }
        area_.adjust(-left, -top, reach, reach);
    }
    bool Contains(QPoint p) const { return all_ || area_.contains(p); }
    // The segment's bounding box is normalized, so the order of a and b does not matter. It is
    // widened by one pixel, so a purely horizontal or vertical segment still has an area to
    // intersect.
    bool Touches(QPoint a, QPoint b) const { return all_ || area_.intersects(QRect(a, b).normalized().adjusted(-1, -1, 1, 1)); }

private:
    QRect area_;
    bool all_ = false;
};

// The image position of an object point, with distortion; wherever the projection leaves it when
// it fails.
ImagePointRecord Project(const ImageParameterSet& set, const ObjectPointRecord& point)
{
    // The success flag of ProjectObjectPoint is ignored, so the caller receives whatever the
    // projection left in `projected`.
    ImagePointRecord projected, pixel;
    ProjectObjectPoint(set, point, projected, true, pixel);
    return projected;
}

// The floating mark where the image sees it.
void DrawFloatingMark(TCanvas& canvas, const TImageRecord& image, double scale)
{
    ImagePointRecord projected, pixel;
    // Mends the mark drawn at the origin of a window whose image has no orientation: it shows none.
    if (!ProjectObjectPoint(image.Orientation, FloatingMarkPoint, projected, true, pixel))
        return;
    // Drawn with the cursor symbol's style, unlabelled, at the distorted image position of
    // FloatingMarkPoint.
    DrawImagePointSymbol(projected, image.Orientation.ImageToPixel, canvas, LayoutSettings.CursorSymbol, QString(),
                         scale, false);
}

// Only X, Y and Z are set; every other field of the object point keeps its default before the
// projection.
ImagePointRecord ProjectXYZ(const TImageRecord& image, double x, double y, double z)
{
    ObjectPointRecord point;
    point.X = x;
    point.Y = y;
    point.Z = z;
    return Project(image.Orientation, point);
}

void DrawObjectSegment(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state, double x1, double y1,
                       double z1, double x2, double y2, double z2, const LineStyleRecord& style)
{
    // Both ends are projected separately, with distortion, and joined by a straight image line
    // between them.
    DrawImageLine(ProjectXYZ(image, x1, y1, z1), ProjectXYZ(image, x2, y2, z2), image.Orientation.ImageToPixel, canvas, style, state.Scale, LineKindSegment);
}

void DrawObjectSystem(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LineStyleRecord& style = LayoutSettings.XYZSystemLine;
    if (!style.Show)
        return;
    // Each axis runs from the object origin to length style.Value along its own direction and is
    // labelled with its name at its projected end.
    const double L = style.Value;
    const double ends[3][3] = {{L, 0, 0}, {0, L, 0}, {0, 0, L}};
    const char* names[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
        DrawObjectSegment(canvas, image, state, 0, 0, 0, ends[k][0], ends[k][1], ends[k][2], style);
        DrawImagePointText(ProjectXYZ(image, ends[k][0], ends[k][1], ends[k][2]), image.Orientation.ImageToPixel, canvas, names[k], style.Color, state.Scale,
                           false);
    }
    // The floating mark is drawn with the axes whenever the system is shown and the mark projects,
    // independently of the mode symbols drawn later.
    DrawFloatingMark(canvas, image, state.Scale);
}

void DrawImageSystem(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    const LineStyleRecord& style = L.ImageSystemLine;
    if (!style.Show)
        return;
    const InteriorOrientation& io = image.Orientation.Interior;
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    const double s = state.Scale;
    // The two infinite lines are the image axes. The first keeps X at 0 and spans the format's Y
    // extent; the second keeps Y at 0 and spans its X extent.
    ImagePointRecord a, b;
    a.Y = io.FormatYmin;
    b.Y = io.FormatYmax;
    DrawImageLine(a, b, toPixel, canvas, style, s, LineKindInfinite);
    a = b = ImagePointRecord{};
    a.X = io.FormatXmin;
    b.X = io.FormatXmax;
    DrawImageLine(a, b, toPixel, canvas, style, s, LineKindInfinite);
    ImagePointRecord principal;
    principal.X = io.Xh;
    principal.Y = io.Yh;
    // The principal point is drawn as symbol type 0 in the line's colour, and its "H'" label is
    // always forced on.
    PointStyleRecord symbol = L.ImagePoint;
    symbol.Color = style.Color;
    symbol.Type = 0;
    symbol.Show = 1;
    symbol.ShowLabels = 1;
    DrawImagePointSymbol(principal, toPixel, canvas, symbol, QStringLiteral("H'"), s, false);
    // A non-zero Count on the style also draws the image circle around the principal point, with
    // radius half of OpticImageCircle and line type 1.
    if (style.Count != 0) {
        LineStyleRecord circle = style;
        circle.LineType = 1;
        const double r = image.OpticImageCircle / 2.0;
        DrawImageEllipse(principal, toPixel, canvas, circle, r, r, s, false);
    }
}

void DrawObjectRaster(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LineStyleRecord& style = LayoutSettings.RasterLine;
    // A spacing of zero or less means no raster.
    if (!style.Show || style.Value <= 0)
        return;
    // The raster lies in the object plane Z = 0, and its extent follows the length of the object
    // system's axes.
    for (const TRasterSegment& r : RasterSegments(style.Count, style.Value, LayoutSettings.XYZSystemLine.Value))
        DrawObjectSegment(canvas, image, state, r.X1, r.Y1, 0, r.X2, r.Y2, 0, style);
}

void DrawImagePoints(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    if (!L.ImagePoint.Show || !image.ImagePoints)
        return;
    const double s = state.Scale;
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    const TCoordinateListXY& list = *image.ImagePoints;
    const TVisibleArea visible(canvas, L.ImagePoint);
    // Points with PointOff set are skipped. Selection is matched by index against the list's
    // Selected field.
    for (size_t i = 0; i < list.Points.size(); ++i) {
        const ImagePointRecord& p = list.Points[i];
        if (p.PointOff != 0)
            continue;
        const bool selected = int(i) == list.Selected;
        const QPoint at = ImageToScreen(p, toPixel, s);
        // A point outside the visible area only loses its symbol. Its residual is tested
        // separately, because the residual of an off-view point can still reach into view.
        if (visible.Contains(at))
            DrawLabelledSymbol(canvas, at, L.ImagePoint, QString::number(p.PointNumber), selected);
        if (!L.ResidualsVisible)
            continue;
        // Worked example: SX 0.01, SY 0.02 and ResidualFactor 1000 move the vector's end by 10 and
        // 20 image units.
        ImagePointRecord end = p;
        end.X += p.SX * L.ResidualFactor;
        end.Y += p.SY * L.ResidualFactor;
        const QPoint endAt = ImageToScreen(end, toPixel, s);
        const TColor color =
            ResidualColor(std::hypot(p.SX, p.SY), L.ImageMinError, L.ImageMaxError, L.ResidualLimit, selected);
        if (L.ShowResiduals == 1) {
            if (!visible.Touches(at, endAt))
                continue;
            LineStyleRecord style = L.EpipolarLine;
            style.Color = color;
            DrawImageLine(p, end, toPixel, canvas, style, s, LineKindSegment);
        } else if (L.ShowResiduals == 2) {
            ImagePointRecord a, b;
            TransformPointAffine(p, a, toPixel);
            TransformPointAffine(end, b, toPixel);
            const int rx = int(std::lround(std::fabs(b.X - a.X) * s)), ry = int(std::lround(std::fabs(b.Y - a.Y) * s));
            if (!visible.Touches(at - QPoint(rx, ry), at + QPoint(rx, ry)))
                continue;
            DrawErrorEllipse(canvas, at.x(), at.y(), rx, ry, 0.0, color, false);
        }
    }
    // Points from the selection list, then the last measured point, are drawn again on top of the
    // list. The final flag is set, as DrawModelPoints sets it for its selected point.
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
    // Each interest point is copied into an image point record with its number and position, and
    // drawn without a label.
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
    // The 3D residual magnitude colours the vector and the axis-aligned ellipse. The covariance
    // ellipse is coloured by the planimetric magnitude of SX and SY alone.
    const double r3 = std::sqrt(point.SX * point.SX + point.SY * point.SY + point.SZ * point.SZ);
    // Mode 1 moves the object point by its residual times ObjectResidualFactor and projects the
    // moved point. The line then runs from the projected point to where the moved point lands.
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
        // Mode 2 takes the half-axes directly in display pixels, with no image-to-pixel
        // transformation. Worked example: SX 0.002, factor 1000 and scale 2 give 4 pixels.
        DrawErrorEllipse(canvas, c.x(), c.y(), int(std::lround(s * point.SX * f)), int(std::lround(s * point.SY * f)),
                         0.0, ResidualColor(r3, L.ObjectMinError, L.ObjectMaxError, L.ObjectResidualLimit, selected),
                         false);
    } else if (L.ShowObjectResiduals == 3) {
        double a1, a2, angle;
        // Mode 3 builds the ellipse from the elements (1,1), (2,2) and (1,2) of the point's
        // covariance, so it is rotated by the computed angle.
        CovarianceEllipse(point.Covariance(1, 1), point.Covariance(2, 2), point.Covariance(1, 2), a1, a2, angle);
        DrawErrorEllipse(canvas, c.x(), c.y(), int(std::lround(s * a1 * f)), int(std::lround(s * a2 * f)), angle,
                         ResidualColor(std::hypot(point.SX, point.SY), L.ObjectMinError, L.ObjectMaxError,
                                       L.ObjectResidualLimit, selected),
                         false);
    }
}

void DrawModelPoints(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    const TModelRecord* model = CurrentModel;
    // Nothing is drawn without a current model or with an empty model point list.
    if (!L.ModelPoint.Show || !model || !model->ModelPoints || !model->ModelPoints->Points ||
        model->ModelPoints->Points->Points.empty())
        return;
    // The image keeps its own orientation: the model points are projected with a copy that holds the
    // model's.
    ImageParameterSet set = image.Orientation;
    // An image that is neither of the model's two images keeps its own exterior orientation.
    if (&image == model->LeftImage)
        set.Exterior = model->LeftExterior;
    else if (&image == model->RightImage)
        set.Exterior = model->RightExterior;
    const TCoordinateListXYZ& list = *model->ModelPoints->Points;
    for (size_t i = 0; i < list.Points.size(); ++i) {
        const ObjectPointRecord& p = list.Points[i];
        if (p.PointOff != 0)
            continue;
        DrawImagePointSymbol(Project(set, p), set.ImageToPixel, canvas, L.ModelPoint, QString::number(p.PointNumber),
                             state.Scale, int(i) == list.Selected);
    }
}

// The chain of a point through the other active bodies that hold its number: each link the image
// displacement between the current and the next body's point, enlarged.
void DrawDeformationChain(TCanvas& canvas, const TImageRecord& image, const TBodyRecord* body,
                          const ObjectPointRecord& point, const ImagePointRecord& projected, double s, bool selected)
{
    const LayoutParameters& L = LayoutSettings;
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    // The links are laid end to end: each one starts where the previous one ended, so the
    // displacements accumulate along the bodies in their index order.
    ObjectPointRecord current = point;
    ImagePointRecord currentImage = projected;
    ImagePointRecord start = projected;
    for (int b = 0; b < ProjectObjects.Count(); ++b) {
        TBodyRecord* other = nullptr;
        if (ProjectObjects.GetBodyByIndex(b, other) < 0 || !other || other == body || !other->BodyActive ||
            !other->Points)
            continue;
        ObjectPointRecord next;
        // A body that lacks the point's number, or holds it switched off, is skipped, and the
        // chain goes on from the last body that had it.
        if (FindPointXYZ(*other->Points, point.PointNumber, next) < 0 || next.PointOff != 0)
            continue;
        const ImagePointRecord nextImage = Project(image.Orientation, next);
        ImagePointRecord end = start;
        // Worked example: with DeformationFactor 10, an image displacement of (0.3, -0.1) between
        // the two bodies' points gives a link of (3, -1).
        end.X += (nextImage.X - currentImage.X) * L.DeformationFactor;
        end.Y += (nextImage.Y - currentImage.Y) * L.DeformationFactor;
        LineStyleRecord line = body->PointStyle.Line;
        // Each link is coloured by the 3D distance between the point's positions in the two
        // consecutive bodies.
        line.Color = ResidualColor(Distance3DCoords(current.X, current.Y, current.Z, next.X, next.Y, next.Z),
                                   L.DeformationMinError, L.DeformationMaxError, L.DeformationLimit, selected);
        DrawImageLine(start, end, toPixel, canvas, line, s, LineKindSegment);
        start = end;
        current = next;
        currentImage = nextImage;
    }
}

void DrawObjectPoints(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    if (!L.ObjectPoint.Show)
        return;
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    for (int b = 0; b < ProjectObjects.Count(); ++b) {
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(b, body) < 0 || !body || !body->BodyActive || !body->Points)
            continue;
        const TCoordinateListXYZ& list = *body->Points;
        const TVisibleArea visible(canvas, body->PointStyle.Point);
        for (size_t i = 0; i < list.Points.size(); ++i) {
            const ObjectPointRecord& p = list.Points[i];
            if (p.PointOff != 0)
                continue;
            ImagePointRecord projected, pixel;
            // The pixel output of the projection, times the scale, places the banner. The image
            // position places the symbol, residual and deformation chain.
            ProjectObjectPoint(image, p, projected, true, pixel);
            const bool selected = int(i) == list.Selected;
            const QPoint at = ImageToScreen(projected, toPixel, state.Scale);
            if (visible.Contains(at))
                DrawLabelledSymbol(canvas, at, body->PointStyle.Point, QString::number(p.PointNumber), selected);
            // Banners are drawn whether or not the symbol falls into the visible area.
            if (L.PointBanner.Show) {
                ImagePointRecord at;
                at.X = pixel.X * state.Scale;
                at.Y = pixel.Y * state.Scale;
                DrawNoteBox(canvas, at, L.PointBanner, BannerText(image, p, L.BannerContent), selected);
            }
            if (L.ObjectResidualsVisible)
                DrawObjectResidual(canvas, image, p, projected, body->PointStyle, state.Scale, selected);
            // The deformation chain is drawn only when deformations are visible and
            // ShowDeformations is 1.
            if (L.DeformationsVisible && L.ShowDeformations == 1)
                DrawDeformationChain(canvas, image, body, p, projected, state.Scale, selected);
        }
    }
}

void DrawMeshes(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!LayoutSettings.TriangulationLine.Show)
        return;
    // One three-corner buffer is reused for every triangle. Each vertex is projected with
    // distortion, and the triangle is drawn in the mesh's line style.
    XYcoordinates corners(3);
    for (int b = 0; b < ProjectObjects.Count(); ++b) {
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(b, body) < 0 || !body || !body->BodyActive)
            continue;
        const TriangleData& mesh = body->Triangles;
        for (const TriangleRecord& t : mesh.Triangles) {
            for (int k = 0; k < 3; ++k)
                corners[size_t(k)] = ProjectXYZ(image, t.Vertices[size_t(k)].X, t.Vertices[size_t(k)].Y,
                                                t.Vertices[size_t(k)].Z);
            DrawImagePolyline(corners, 3, image.Orientation.ImageToPixel, canvas, mesh.MeshStyle.Line, state.Scale,
                              true);
        }
    }
}

void DrawCloudGrid(TCanvas& canvas, const TImageRecord& image, const TPointCloud& cloud, double s)
{
    // Written as negations so that a NaN spacing also skips the grid.
    if (!(cloud.PointCloudRasterX > 0) || !(cloud.PointCloudRasterY > 0))
        return;
    XYcoordinates corners(4);
    // The corners go around the cell in order, so the four-corner polyline follows the cell's
    // outline without crossing itself.
    const int cells[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Cells run from node (i, j) to node (i+1, j+1), so a grid of width W and height H has
    // (W-1)(H-1) cells.
    for (int i = 0; i + 1 < cloud.PointCloudWidth; ++i)
        for (int j = 0; j + 1 < cloud.PointCloudHeight; ++j) {
            bool complete = true;
            // The corner loop stops at the first hole, and a cell with a hole is not drawn. A
            // hole's projected corner is written into the buffer but never used.
            for (int k = 0; k < 4 && complete; ++k) {
                ObjectPointRecord corner;
                GetRasterPoint(cloud, i + cells[k][0], j + cells[k][1], corner);
                // A hole in the grid has no corner to draw to.
                complete = corner.PointNumber != -1;
                corners[size_t(k)] = Project(image.Orientation, corner);
            }
            if (complete)
                DrawImagePolyline(corners, 4, image.Orientation.ImageToPixel, canvas, cloud.CloudStyle.Line, s, true);
        }
}

void DrawPointClouds(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!LayoutSettings.PointCloud.Show)
        return;
    for (int b = 0; b < ProjectObjects.Count(); ++b) {
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(b, body) < 0 || !body || !body->BodyActive || !body->PointCloud)
            continue;
        const TPointCloud& cloud = *body->PointCloud;
        const int count = CloudPointsInUse(cloud);
        // Thins large clouds. Worked example: 100000 points with LimitPointcloud 20000 give step
        // 5, so every fifth point is drawn. The grid below is still drawn in full.
        const int step = CloudStep(count, LayoutSettings.LimitPointcloud);
        PointStyleRecord style = cloud.CloudStyle.Point;
        // Cloud points are always drawn unlabelled, so the visible area is not widened for labels.
        style.ShowLabels = 0;
        const TVisibleArea visible(canvas, style);
        for (int i = 0; i < count; i += step) {
            const PointCloudPoint& cp = cloud.CloudPoints[size_t(i)];
            const QPoint at = ImageToScreen(ProjectXYZ(image, cp.X, cp.Y, cp.Z), image.Orientation.ImageToPixel,
                                            state.Scale);
            if (visible.Contains(at))
                DrawLabelledSymbol(canvas, at, style, QString(), false);
        }
        DrawCloudGrid(canvas, image, cloud, state.Scale);
    }
}

void DrawPolygons(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!LayoutSettings.Polygon.Show)
        return;
    for (int b = 0; b < ProjectObjects.Count(); ++b) {
        TBodyRecord* body = nullptr;
        if (ProjectObjects.GetBodyByIndex(b, body) < 0 || !body || !body->BodyActive || !body->Points ||
            !body->Polygons)
            continue;
        // Each polygon is drawn with its body's points, and the body's current polygon is flagged.
        for (int k = 0; k < body->Polygons->Count(); ++k)
            DrawPolygonInImage(canvas, body->Polygons->Object(k), body->Points.get(), image.Orientation, state.Scale,
                               k == body->Polygons->Current);
    }
}

void DrawEpipolarLine(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    if (!LayoutSettings.EpipolarLine.Show || !state.HasEpipolarLine)
        return;
    LineStyleRecord& style = LayoutSettings.EpipolarLine;
    // With the distortion setting on and at least two curve points, the epipolar line is drawn as
    // the curve itself. Otherwise it is the straight infinite line through its start and end.
    if (FunctionSettings.EpipolarDistortion && state.EpipolarCurve && state.EpipolarCurve->size() >= 2) {
        const XYcoordinates& curve = *state.EpipolarCurve;
        DrawImagePolyline(curve, int(curve.size()), image.Orientation.ImageToPixel, canvas, style, state.Scale, false);
        return;
    }
    // Set on the style itself: from now on the residual vectors, drawn with its copy, end in circles too.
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
    // Contour nodes and points are pixel coordinates. They are only multiplied by the scale,
    // without the image-to-pixel transformation that image points go through.
    auto at = [s](const ImagePointRecord& p) { return QPoint(int(std::lround(p.X * s)), int(std::lround(p.Y * s))); };
    for (int c = 0; c < image.Contours->Count(); ++c) {
        const TContour* contour = image.Contours->Object(c);
        if (!contour)
            continue;
        const bool current = contour == image.CurrentContour;
        // Nodes carry the label "contour name.node number", and the nodes of the image's current
        // contour are flagged.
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

void DrawModeSymbols(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    const LayoutParameters& L = LayoutSettings;
    const AlgorithmParameters& A = AlgorithmSettings;
    const double s = state.Scale;
    // Worked example: with PixelCenterShift on, pixel (10, 20) at scale 2 is drawn at display (21,
    // 41); with it off, at (20, 40).
    const double half = L.PixelCenterShift ? 0.5 : 0.0;
    const TransParameterSet& toPixel = image.Orientation.ImageToPixel;
    auto at = [&](double x, double y) {
        return QPoint(int(std::lround((x + half) * s)), int(std::lround((y + half) * s)));
    };
    // The marked point is drawn in its own style in every mode, whenever both a mark and a style
    // are set.
    if (state.MarkPoint && state.MarkStyle)
        DrawImagePointSymbol(*state.MarkPoint, toPixel, canvas, *state.MarkStyle,
                             QString::number(state.MarkPoint->PointNumber), s, false);
    // Outside Measure3Dmark the floating mark is drawn here. In Measure3Dmark its own case draws
    // it, so it is never drawn twice.
    if (state.FloatingMark && FloatingMarkPlaced && state.Mode != TMeasureMode::Measure3Dmark)
        DrawFloatingMark(canvas, image, s);
    switch (state.Mode) {
    case TMeasureMode::Nothing:
        if (L.CursorSymbol.Show && state.MarkPoint)
            DrawImagePointSymbol(*state.MarkPoint, toPixel, canvas, L.CursorSymbol, QString(), s, false);
        break;
    case TMeasureMode::Measure3Dmark:
        // Mends a running mark never showing: the measuring frame hides the cursor symbol meanwhile.
        if (FloatingMarkPlaced)
            DrawFloatingMark(canvas, image, s);
        break;
    case TMeasureMode::MeasureImagePoints:
        // Only algorithm 3 with PlotResult set shows its edge points, as plus symbols of size 7,
        // and its ellipse.
        if (A.Algorithm != 3 || !A.PlotResult)
            break;
        for (const ImagePointRecord& p : A.Ell_EdgePoints) {
            const QPoint q = at(p.X, p.Y);
            DrawPointSymbol(canvas, q.x(), q.y(), 0x00FF00, 7, SymbolPlus);
        }
        {
            // Ellipse[0] and Ellipse[1] give the centre in pixels, Ellipse[2] and Ellipse[3] the
            // half-axes, and Ellipse[4] the angle passed to DrawErrorEllipse.
            const QPoint centre = at(A.Ellipse[0], A.Ellipse[1]);
            DrawLabelledSymbol(canvas, centre, L.ImagePoint, QString(), false);
            if (A.Ell_Adjustment) {
                const double a = A.Ellipse[2] * s;
                const double b = A.Ellipse[3] * s;
                const double rings[] = {1.0, 2.5, 2.4, 2.6};
                // Without DetectCode only the first ring, at factor 1.0, is drawn. With it, rings
                // at 2.5, 2.4 and 2.6 times the half-axes follow.
                for (int i = 0; i < (A.DetectCode ? 4 : 1); ++i)
                    DrawErrorEllipse(canvas, centre.x(), centre.y(), int(std::lround(a * rings[i])),
                                     int(std::lround(b * rings[i])), A.Ellipse[4], L.ImagePoint.Color, false);
            }
        }
        break;
    case TMeasureMode::InteriorOrientation: {
        const XYcoordinates& marks = image.Orientation.Interior.RefPoints;
        // Only reference points with PointCode 1 are drawn. The one at FiducialIndex is flagged.
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i].PointCode == 1)
                DrawLabelledSymbol(canvas, at(marks[i].X, marks[i].Y), L.ImagePoint,
                                   QString::number(marks[i].PointNumber), int(i) == state.FiducialIndex);
        break;
    }
    case TMeasureMode::MeasureObjectPoints:
    case TMeasureMode::MeasureMonoPlotting: {
        if (!state.LastMeasuredPoint)
            break;
        if (L.CursorSymbol.Show)
            DrawImagePointSymbol(*state.LastMeasuredPoint, toPixel, canvas, L.CursorSymbol, QString(), s, false);
        // The correlation windows are outlined only when stereo matching is on and PlotWindow is
        // set.
        if (FunctionSettings.StereoMatchingMode == 0 || !A.PlotWindow)
            break;
        const QPoint c = ImageToScreen(*state.LastMeasuredPoint, toPixel, s);
        auto outline = [&](int sizeX, int sizeY, TColor color) {
            // Worked example: a window size of 15 at scale 2 gives a half width of 30 / 2 = 15, so
            // the outline spans from c - 15 to c + 16.
            const int hx = int(std::lround(s * sizeX)) / 2, hy = int(std::lround(s * sizeY)) / 2;
            // The outline's right and bottom edges lie inside the box given.
            DrawRectangle(canvas, QPoint(c.x() - hx, c.y() - hy), QPoint(c.x() + hx + 1, c.y() + hy + 1), color, clNone);
        };
        // The reference window is outlined first and the search window after it, both centred on
        // the last measured point.
        outline(A.Corr_RefWindowSizeX, A.Corr_RefWindowSizeY, 0x00FFFF);
        outline(A.Corr_SearchWindowSizeX, A.Corr_SearchWindowSizeY, 0x008000);
        break;
    }
    default:
        break;
    }
}

}  // namespace

std::vector<TRasterSegment> RasterSegments(int count, double value, double axisLength)
{
    const int n = count;
    // Worked example: count 2 with axis length 10 gives step 5 and lines at -10, -5, 0, 5 and 10
    // in each direction. Each line runs from -value to value, so there are 2·count+1 lines per
    // direction.
    const double step = n >= 1 ? axisLength / n : axisLength;
    std::vector<TRasterSegment> segments;
    for (int i = -n; i <= n; ++i)
        segments.push_back({i * step, -value, i * step, value});
    // The first loop gives lines at constant X, the second lines at constant Y. A count of 0
    // leaves one line through the origin in each direction, and a negative count gives none.
    for (int i = -n; i <= n; ++i)
        segments.push_back({-value, i * step, value, i * step});
    return segments;
}

int CloudStep(int count, int limit)
{
    // A limit of 0 draws every point. A negative limit counts by its absolute value, and the step
    // never falls below 1.
    if (limit == 0)
        return 1;
    return std::max(1, count / std::abs(limit));
}

void CovarianceEllipse(double a, double b, double c, double& semiAxis1, double& semiAxis2, double& angle)
{
    // The eigenvalues of the symmetric matrix [[a, c], [c, b]] are (a + b ± w) / 2. Negatives that
    // come from rounding are clamped to 0 before the square root.
    const double w = std::sqrt((a - b) * (a - b) + 4.0 * c * c);
    // The eigenvalues are variances; the ellipse's semi-axes are standard deviations.
    semiAxis1 = std::sqrt(std::max(0.0, (a + b + w) / 2.0));
    semiAxis2 = std::sqrt(std::max(0.0, (a + b - w) / 2.0));
    // The angle is that of the first semi-axis. Worked example: a = 4, b = 1, c = 0 give w = 3,
    // semi-axes 2 and 1, and angle 0.
    angle = 0.5 * std::atan2(2.0 * c, a - b);
}

QString BannerText(const TImageRecord& image, const ObjectPointRecord& point, std::uint8_t content)
{
    const LayoutParameters& L = LayoutSettings;
    auto length = [&](double v) { return FormatValueUnit(v, LengthFamily, L.MetricUnitsObject, 0, L.DecimalsObject, true); };
    const QString end = QStringLiteral("\r");
    QString text;
    // Each bit of `content` adds lines: 1 the number, 2 the coordinates, 4 their deviations, 8 the
    // distance, 16 the scale number and 32 the GSD. Every line ends in a carriage return.
    if (content & 1)
        text += "Pt.No.=" + QString::number(point.PointNumber) + end;
    if (content & 2)
        text += "X=" + length(point.X) + end + "Y=" + length(point.Y) + end + "Z=" + length(point.Z) + end;
    if (content & 4)
        text += "dX=" + length(point.SX) + end + "dY=" + length(point.SY) + end + "dZ=" + length(point.SZ) + end;
    if (content & (8 | 16 | 32)) {
        const ExteriorOrientation& e = image.Orientation.Exterior;
        const double D = Distance3DCoords(point.X, point.Y, point.Z, e.X0, e.Y0, e.Z0);
        const ImagePointRecord q = Project(image.Orientation, point);
        const double c = image.Orientation.Interior.Ck;
        // The scale number is the object distance from the projection centre divided by the
        // image-side distance sqrt(x² + y² + c²). Worked example: D = 10 and an image-side
        // distance of 0.05 give m = 200, and pixel size 0.005 then gives a GSD of 1.
        const double m = D / std::sqrt(q.X * q.X + q.Y * q.Y + c * c);
        if (content & 8)
            text += "D=" + length(D) + end;
        if (content & 16)
            text += "m=1:" + FormatValueUnit(m, NumberFamily, 0, 0, 0, false) + end;
        if (content & 32)
            text += "GSD=" + length(image.Orientation.Interior.Px * m) + end;
    }
    return text;
}

void DrawOverlay(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state)
{
    // A clear brush leaves the overlay's shapes unfilled, so the picture shows through. The pen
    // width and font are set once for every layer below.
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 1;
    canvas.Font.Font = LayoutSettings.Font;
    // The order sets the stacking. The mode symbols come last, so they stay on top of every point,
    // line and cloud.
    DrawImageSystem(canvas, image, state);
    DrawObjectSystem(canvas, image, state);
    DrawObjectRaster(canvas, image, state);
    DrawImagePoints(canvas, image, state);
    DrawContours(canvas, image, state);
    DrawInterestPoints(canvas, image, state);
    DrawModelPoints(canvas, image, state);
    DrawObjectPoints(canvas, image, state);
    DrawMeshes(canvas, image, state);
    DrawPointClouds(canvas, image, state);
    DrawPolygons(canvas, image, state);
    DrawEpipolarLine(canvas, image, state);
    DrawModeSymbols(canvas, image, state);
}
