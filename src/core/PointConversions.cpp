/*
 * Converts object points for the 2D views and diagrams (view 1 XY, 2 XZ, 3 YZ) by picking or
 * permuting their axes and deviations. Also builds the eight corners of a box from two opposite
 * points and grabs a window or the primary screen into an image with Qt's screen grabbing. Expands
 * point-number lists such as "1-5,7" with a cap on their length, and picks one entry out of a file
 * dialog's filter string.
 */
#include "PointConversions.h"

#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "StatusCodes.h"
#include "StringUnit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <algorithm>

void ObjectToViewPoint(const ObjectPointRecord& p, uint8_t view, bool singleAxis, ImagePointRecord& q)
{
    q.PointNumber = p.PointNumber;
    q.PointCode = p.PointCode;
    // Single-axis mode puts the coordinate and deviation of axis `view` on the first axis and
    // zeros the second: view 3 gives X := Z, SX := SZ.
    if (singleAxis && view >= 1 && view <= 3) {
        const double value[4] = {0, p.X, p.Y, p.Z};
        const double sigma[4] = {0, p.SX, p.SY, p.SZ};
        q.X = value[view];
        q.SX = sigma[view];
        q.Y = 0;
        q.SY = 0;
        return;
    }
    switch (view) {
    case 2:
        q.X = p.X, q.Y = p.Z, q.SX = p.SX, q.SY = p.SZ;
        break;
    case 3:
        q.X = p.Y, q.Y = p.Z, q.SX = p.SY, q.SY = p.SZ;
        break;
    // Views 0, 1 and any other value show X and Y.
    default:
        q.X = p.X, q.Y = p.Y, q.SX = p.SX, q.SY = p.SY;
    }
}

void PermuteObjectPoint(const ObjectPointRecord& point, uint8_t view, ObjectPointRecord& result)
{
    if (view == 2)
        ReorderObjectPointAxes(point, 1, 3, 2, result);
    else if (view == 3)
        ReorderObjectPointAxes(point, 2, 3, 1, result);
    else
        result = point;
}

void ReorderObjectPointAxes(const ObjectPointRecord& point, int a1, int a2, int a3, ObjectPointRecord& result)
{
    // The copy lets result and point be the same record; any axis number other than 1 or 2 reads
    // Z.
    const ObjectPointRecord source = point;  // result may be the point itself
    const auto coordinate = [&source](int axis) { return axis == 1 ? source.X : axis == 2 ? source.Y : source.Z; };
    const auto sigma = [&source](int axis) { return axis == 1 ? source.SX : axis == 2 ? source.SY : source.SZ; };
    result = source;
    result.X = coordinate(a1);
    result.Y = coordinate(a2);
    result.Z = coordinate(a3);
    result.SX = sigma(a1);
    result.SY = sigma(a2);
    result.SZ = sigma(a3);
}

void BoxCorners(const ObjectPointRecord& p1, const ObjectPointRecord& p2, std::array<ObjectPointRecord, 8>& corners)
{
    // Corner k takes X and Y from slot k % 4 and Z from k / 4: corners 0 to 3 run (x1, y1), (x2,
    // y1), (x2, y2), (x1, y2) at Z1, and corners 4 to 7 repeat them at Z2.
    const double x[4] = {p1.X, p2.X, p2.X, p1.X};
    const double y[4] = {p1.Y, p1.Y, p2.Y, p2.Y};
    const double z[2] = {p1.Z, p2.Z};
    // Coordinates and base are read before any corner is written, so p1 or p2 may be one of the
    // corners.
    const ObjectPointRecord base = p1;
    for (size_t k = 0; k < 8; ++k) {
        corners[k] = base;
        corners[k].X = x[k % 4];
        corners[k].Y = y[k % 4];
        corners[k].Z = z[k / 4];
    }
}

bool CaptureWindowBitmap(bool wholeWindow, WId window, QImage* bitmap)
{
    if (!bitmap)
        return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    QPixmap grab;
    const QWindow* top = nullptr;
    // Only this application's top-level windows are searched, and the last one with the id wins;
    // any other id gets no frame.
    if (wholeWindow && window != 0) {
        for (const QWindow* w : QGuiApplication::topLevelWindows())
            if (w->winId() == window)
                top = w;
    }
    const QMargins frame = top ? top->frameMargins() : QMargins();
    if (top && !frame.isNull()) {
        // The window with its frame: the area of the screen it covers.
        const QRect outer = top->frameGeometry();
        QScreen* on = top->screen() ? top->screen() : screen;
        const QPoint origin = on->geometry().topLeft();
        // With id 0 the rectangle is taken relative to the screen, so the frame's global position
        // is shifted by the screen's origin.
        grab = on->grabWindow(0, outer.x() - origin.x(), outer.y() - origin.y(), outer.width(), outer.height());
    } else {
        // Without a framed window of this program, the id itself is grabbed, or the whole primary
        // screen when the id is 0 or wholeWindow is false.
        grab = screen->grabWindow(wholeWindow && window != 0 ? window : 0);
    }
    if (grab.isNull())
        return false;
    *bitmap = grab.toImage();
    return true;
}

int ParseNumberList(const QString& text, PointNumberArray& numbers)
{
    numbers.clear();
    int status = 0;
    QString rest = text;
    while (!rest.isEmpty()) {
        QString part;
        CutTokenAt(rest, part, QStringLiteral(","));
        int lo = 0, hi = 0;
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            TextToInt(part, lo);
            hi = lo;
        } else {
            TextToInt(part.left(dash), lo);
            TextToInt(part.mid(dash + 1), hi);
        }
        // A reversed range such as "5-3" adds nothing and is not an error.
        if (hi < lo)
            continue;
        const int64_t count = int64_t(hi) - lo + 1;
        // The check comes before any number is added, so a refused range adds nothing while later
        // parts are still read; "1-3,9-8,4" gives 1, 2, 3, 4.
        if (int64_t(numbers.size()) + count > MaxNumberListCount) {
            status = Status::InvalidValue;  // "1-2000000000" would exhaust memory
            continue;
        }
        for (int64_t v = lo; v <= hi; ++v)
            numbers.push_back(int(v));
    }
    return status;
}

void SortIntegerArray(std::vector<int>& values)
{
    // The same order as an exchange sort, without its quadratic time on long number lists.
    std::sort(values.begin(), values.end());
}

void GetFilterEntry(const QString& filter, int n, QString& text)
{
    text = filter;
    int bars = 0;
    int entry = 0;
    qsizetype start = 0;
    for (qsizetype p = 0; p < filter.size(); ++p) {
        // Only every second bar ends an entry; the odd bars separate description from pattern.
        if (filter[p] != QLatin1Char('|') || ++bars % 2 != 0)
            continue;
        // Every second "|" ends an entry of description and pattern.
        if (start < p && ++entry == n) {
            text = filter.mid(start, p - start);
            return;
        }
        start = p + 1;
    }
}
