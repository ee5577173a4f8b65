#pragma once
// Following a contour along an edge of its image: predict a point one step ahead, find the edge on a
// profile across the direction of travel, store it and go on until a stop condition holds.

#include <functional>

class TContour;
struct ImagePointRecord;

// What a run searches, for drawing while it follows (pixel coordinates): a predicted step point
// (X1, Y1), a cross profile from (X1, Y1) to (X2, Y2), or a new point (X1, Y1).
struct TContourSearchMark {
    enum Kind : int { StepPoint, Profile, NewPoint };
    Kind What = StepPoint;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
};
using TContourSearchObserver = std::function<void(const TContourSearchMark&)>;
// Receives the marks of the following runs; an empty observer ends it.
void SetContourSearchObserver(TContourSearchObserver observer);

// The point at signed distance s from p1 towards p2; false (point untouched) when they lie less than
// one pixel apart.
bool ContourStepPoint(const ImagePointRecord& p1, const ImagePointRecord& p2, double s, ImagePointRecord& point);

// Appends the followed points to contour.Points, numbered from contour.PointCounter. In mode 0 second
// is the end node, in modes 1 and 2 it gives the first direction. Status: 0 (closed in modes 1 and
// 2), 3042 maximum number of points reached, 3043 no edge even with a step of 1 or no direction,
// 3044 end node or start reached, a turn above 90 degrees, no progress or an earlier point of the
// run met again.
int FollowContour(TContour& contour, const ImagePointRecord& start, const ImagePointRecord& second);
