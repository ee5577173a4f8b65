/*
 * Turns fiducials, image points and interest points into small squares in overview pixels, then
 * outlines them in layout colours. Both builders scale by the factor from OverviewFactor and round
 * through OverviewSquare, and PaintOverviewMarks draws whichever list they return.
 */
#include "OverviewMarks.h"

#include "CanvasDrawing.h"
#include "ImageRecord.h"
#include "Settings.h"
#include "Transform2D.h"

#include <QPainter>

#include <cmath>

namespace {
TOverviewMark OverviewSquare(double x, double y, double factor, int half, TOverviewMarkKind kind)
{
    // The centre is rounded to a whole overview pixel and the box reaches half pixels on each
    // side, inclusive: x 100, factor 0.25 and half 3 give cx 25 and a box from 22 to 28.
    const int cx = int(std::nearbyint(factor * x)), cy = int(std::nearbyint(factor * y));
    return {QRect(QPoint(cx - half, cy - half), QPoint(cx + half, cy + half)), kind};
}
}  // namespace

double OverviewFactor(int overviewWidth, double overviewScale, int bitmapWidth)
{
    // A bitmap width of zero or less gives factor 0, which puts every mark at the overview origin.
    return bitmapWidth > 0 ? overviewWidth * overviewScale / bitmapWidth : 0.0;
}

std::vector<TOverviewMark> FiducialOverviewMarks(const XYcoordinates& measured, double factor, int selected)
{
    std::vector<TOverviewMark> marks;
    marks.reserve(measured.size());
    for (size_t i = 0; i < measured.size(); ++i)
        marks.push_back(OverviewSquare(measured[i].X, measured[i].Y, factor, 3,
                                       int(i) == selected ? TOverviewMarkKind::Selected : TOverviewMarkKind::Point));
    return marks;
}

std::vector<TOverviewMark> ImagePointOverviewMarks(const TImageRecord& image, double factor)
{
    std::vector<TOverviewMark> marks;
    if (image.ImagePoints) {
        const XYcoordinates& points = image.ImagePoints->Points;
        for (size_t i = 0; i < points.size(); ++i) {
            ImagePointRecord pixel;
            // Image points are held in image coordinates, so each goes through ImageToPixel before
            // scaling; without an ImagePoints list only the interest points are marked.
            TransformPointAffine(points[i], pixel, image.Orientation.ImageToPixel);
            marks.push_back(OverviewSquare(pixel.X, pixel.Y, factor, 3,
                                           int(i) == image.ImagePoints->Selected ? TOverviewMarkKind::Selected
                                                                                 : TOverviewMarkKind::Point));
        }
    }
    for (const InterestPointRecord& p : image.InterestPoints) {
        ImagePointRecord point, pixel;
        SetImagePointXY(point, p.X, p.Y);
        TransformPointAffine(point, pixel, image.Orientation.ImageToPixel);
        marks.push_back(OverviewSquare(pixel.X, pixel.Y, factor, 1, TOverviewMarkKind::Interest));
    }
    return marks;
}

void PaintOverviewMarks(QPainter& painter, const std::vector<TOverviewMark>& marks)
{
    // The brush is cleared once so that no rectangle is filled; only the pen changes from mark to
    // mark.
    painter.setBrush(Qt::NoBrush);
    for (const TOverviewMark& mark : marks) {
        const TColor colour = mark.Kind == TOverviewMarkKind::Selected   ? LayoutSettings.SelectColor
                              : mark.Kind == TOverviewMarkKind::Interest ? LayoutSettings.InterestPoint.Color
                                                                         : LayoutSettings.ImagePoint.Color;
        painter.setPen(ColorToQColor(colour));
        painter.drawRect(mark.Box.adjusted(0, 0, -1, -1));  // a stroked rect grows by the pen
    }
}
