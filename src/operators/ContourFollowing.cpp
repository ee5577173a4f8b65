#include "ContourFollowing.h"

#include "Contour.h"
#include "EdgeOperators.h"
#include "ImagePoints.h"
#include "PixelAccess.h"
#include "StatusCodes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace {

TContourSearchObserver& ContourSearchObserver()
{
    static TContourSearchObserver observer;
    return observer;
}

void ContourReport(TContourSearchMark::Kind what, double x1, double y1, double x2 = 0.0, double y2 = 0.0)
{
    if (ContourSearchObserver())
        ContourSearchObserver()({what, x1, y1, x2, y2});
}

double ContourDistance(const ImagePointRecord& a, const ImagePointRecord& b)
{
    return std::hypot(b.X - a.X, b.Y - a.Y);
}

// The edge on the profile of the contour's length across previous -> current, through current.
bool ContourEdgeAcross(const TContour& contour, const ImagePointRecord& previous, const ImagePointRecord& current,
                       ImagePointRecord& edge)
{
    const double d = ContourDistance(previous, current);
    if (d <= 0)
        return false;
    const double f = contour.ProfileLength / 2.0 / d;
    const double vx = -(current.Y - previous.Y) * f, vy = (current.X - previous.X) * f;
    double x = current.X, y = current.Y;
    ContourReport(TContourSearchMark::Profile, current.X - vx, current.Y - vy, current.X + vx, current.Y + vy);
    const int contrast =
        MeasureEdgeOnLine(contour.Image, contour.Channels, contour.ContourType, RoundPixel(current.X - vx),
                          RoundPixel(current.Y - vy), RoundPixel(current.X + vx), RoundPixel(current.Y + vy), x, y);
    if (contrast == 0)
        return false;
    edge = current;
    edge.X = x;
    edge.Y = y;
    return true;
}

// Turn of more than 90 degrees between the segments a -> b and b -> c.
bool ContourTurnsBack(const ImagePointRecord& a, const ImagePointRecord& b, const ImagePointRecord& c)
{
    return (b.X - a.X) * (c.X - b.X) + (b.Y - a.Y) * (c.Y - b.Y) < 0;
}

// Marks the path a -> b in the visit mask three pixels wide, so that a later point of the run that
// lands on it is caught even when it misses the earlier points themselves.
void ContourMarkPath(TmcmImage& mask, const ImagePointRecord& a, const ImagePointRecord& b)
{
    const int n = std::max(1, int(std::ceil(2 * ContourDistance(a, b))));
    for (int k = 0; k <= n; ++k) {
        const int cx = RoundPixel(a.X + (b.X - a.X) * k / n), cy = RoundPixel(a.Y + (b.Y - a.Y) * k / n);
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                if (x >= 0 && y >= 0 && x < mask.Width() && y < mask.Height())
                    SetGreyPixel(mask, x, y, 1);
    }
}

// Path length behind the newest point that stays unmarked: the last steps run close to each other.
constexpr double kContourUnmarkedPath = 4.0;

}  // namespace

void SetContourSearchObserver(TContourSearchObserver observer)
{
    ContourSearchObserver() = std::move(observer);
}

bool ContourStepPoint(const ImagePointRecord& p1, const ImagePointRecord& p2, double s, ImagePointRecord& point)
{
    const double d = ContourDistance(p1, p2);
    if (d < 1)
        return false;
    point = p1;
    point.X = p1.X + s * (p2.X - p1.X) / d;
    point.Y = p1.Y + s * (p2.Y - p1.Y) / d;
    return true;
}

int FollowContour(TContour& c, const ImagePointRecord& start, const ImagePointRecord& second)
{
    // Mends a failed run leaving the step width 0, which made every later run fail at once with 3043.
    c.CurrentStepWidth = c.StepWidth;
    ImagePointRecord previous, current = start;
    if (!c.Image || c.Image->IsEmpty() || c.CurrentStepWidth < 1 ||
        !ContourStepPoint(start, second, -c.CurrentStepWidth, previous))
        return Status::NoEdgeToFollow;
    auto mask = CreateImage(IF_GREY8, c.Image->Width(), c.Image->Height(), 0);
    if (!mask)
        return Status::NoEdgeToFollow;
    c.VisitMask = mask.get();

    // The prediction of the current point, repeated with a halved step while no edge is found; the
    // first round searches at the start itself.
    ImagePointRecord base = start, towards = second;
    double stepFactor = 0.0;

    // Stored points whose incoming path is not yet marked, with the path length from the first.
    std::deque<std::pair<ImagePointRecord, double>> unmarked;
    double pathLength = 0.0;
    int done = 0;
    bool failed = false, closed = false, end = false, stalled = false, maximum = false, met = false;
    ImagePointRecord last, beforeLast;
    while (!failed && !closed && !end && !stalled && !maximum && !met) {
        ImagePointRecord found;
        for (;;) {
            if (ContourDistance(previous, current) < 1) {
                failed = true;
                break;
            }
            if (ContourEdgeAcross(c, previous, current, found))
                break;
            c.CurrentStepWidth /= 2;
            if (c.CurrentStepWidth == 0) {
                failed = true;
                break;
            }
            if (stepFactor > 0 && !ContourStepPoint(base, towards, stepFactor * c.CurrentStepWidth, current)) {
                failed = true;
                break;
            }
            if (stepFactor > 0)
                ContourReport(TContourSearchMark::StepPoint, current.X, current.Y);
        }
        if (failed)
            break;
        c.CurrentStepWidth = c.StepWidth;

        const int px = RoundPixel(found.X), py = RoundPixel(found.Y);
        if (px >= 0 && py >= 0 && px < mask->Width() && py < mask->Height() && GetGreyPixel(*mask, px, py) > 0)
            met = true;

        if (c.MaxPoints >= 1 && done >= c.MaxPoints) {
            maximum = true;
            break;
        }
        found.PointNumber = ++c.PointCounter;
        c.Points.push_back(found);
        ContourReport(TContourSearchMark::NewPoint, found.X, found.Y);
        ++done;
        if (done >= 2)
            pathLength += ContourDistance(last, found);
        unmarked.emplace_back(found, pathLength);
        while (unmarked.size() >= 2 && pathLength - unmarked[1].second > kContourUnmarkedPath) {
            ContourMarkPath(*mask, unmarked[0].first, unmarked[1].first);
            unmarked.pop_front();
        }

        const double step = c.CurrentStepWidth;
        bool predicted;
        if (c.Mode == 0) {
            base = found;
            towards = second;
            stepFactor = 1.0;
            predicted = ContourStepPoint(found, second, step, current);
            if (done >= 3)
                closed = ContourDistance(found, start) < c.CatchRadius;
            end = ContourDistance(found, second) < c.CatchRadius || closed;
        } else {
            base = done >= 2 ? last : found;
            towards = done >= 2 ? found : second;
            stepFactor = done >= 2 ? 2.0 : 1.0;
            predicted = ContourStepPoint(base, towards, stepFactor * step, current);
            if (done >= 3)
                closed = ContourDistance(found, start) < c.CatchRadius;
        }
        if (done >= 3) {
            if (!end)
                end = ContourTurnsBack(beforeLast, last, found);
            stalled = ContourDistance(found, last) < 1;
        }
        if (!predicted)
            failed = true;
        else
            ContourReport(TContourSearchMark::StepPoint, current.X, current.Y);
        beforeLast = last;
        last = found;
        previous = found;
    }
    c.VisitMask = nullptr;
    // Back at the start is the regular end of a closed contour, not a meeting.
    if (closed)
        met = false;

    int status = 0;
    if (failed)
        status = Status::NoEdgeToFollow;
    if (end || stalled || met)
        status = Status::EndOfContour;
    if (maximum)
        status = Status::ContourPointLimit;
    return status;
}
