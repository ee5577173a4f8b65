#pragma once
// The marks of the small overview pictures of the fiducial and control point frames: squares about
// the measured positions scaled from the bitmap to the overview (factor = overview width x overview
// scale / bitmap width), rounded to whole overview pixels.

#include "ImagePoints.h"

#include <QRect>

#include <vector>

class TImageRecord;

enum class TOverviewMarkKind { Point, Selected, Interest };

struct TOverviewMark {
    QRect Box;  // inclusive corners, as an outline is drawn
    TOverviewMarkKind Kind = TOverviewMarkKind::Point;
};

// The factor from bitmap pixels to overview pixels; 0 without a bitmap width.
double OverviewFactor(int overviewWidth, double overviewScale, int bitmapWidth);

// Measured fiducials (pixel positions, one per camera mark; unmeasured ones are zero and so sit at the
// overview's origin): 3 px about each, the mark at selected as Selected.
std::vector<TOverviewMark> FiducialOverviewMarks(const XYcoordinates& measured, double factor, int selected);

// The image's points (3 px about each, its list's selection as Selected) through its pixel
// transformation, then its interest points (1 px about each).
std::vector<TOverviewMark> ImagePointOverviewMarks(const TImageRecord& image, double factor);

class QPainter;
// Outlines the marks without fill: Selected in SelectColor, Point in the ImagePoint colour,
// Interest in the InterestPoint colour.
void PaintOverviewMarks(QPainter& painter, const std::vector<TOverviewMark>& marks);
