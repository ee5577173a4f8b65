/*
 * Checks the point conversion helpers with table-driven cases: projecting an object point onto a
 * view plane, permuting and reordering its axes, building box corners, grabbing a window image,
 * parsing number lists with ranges, sorting integers and picking entries from a "|"-separated
 * filter. Each row runs under SCOPED_TRACE so a failure names its case, and the window grab is
 * skipped where the platform cannot grab.
 */
#include <gtest/gtest.h>

#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "PointConversions.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <limits>

namespace {

// The fixed number 17, code 4 and time stamp let each test check that these fields pass through a
// conversion unchanged; the deviations default to zero.
ObjectPointRecord objectPoint(double x, double y, double z, double sx = 0, double sy = 0, double sz = 0)
{
    ObjectPointRecord p;
    p.PointNumber = 17;
    p.PointCode = 4;
    p.TimeStamp = 45000.5;
    p.X = x, p.Y = y, p.Z = z;
    p.SX = sx, p.SY = sy, p.SZ = sz;
    return p;
}

TEST(PointConversions, ObjectToViewPointProjectsOntoTheViewPlane)
{
    struct Case {
        int view;
        bool singleAxis;
        double x, y, sx, sy;
    };
    // Coordinates 1, 2, 3 and deviations 0.1, 0.2, 0.3.
    const Case cases[] = {
        {1, false, 1, 2, 0.1, 0.2}, {2, false, 1, 3, 0.1, 0.3}, {3, false, 2, 3, 0.2, 0.3},
        {0, false, 1, 2, 0.1, 0.2}, {7, false, 1, 2, 0.1, 0.2},
        {1, true, 1, 0, 0.1, 0},    {2, true, 2, 0, 0.2, 0},    {3, true, 3, 0, 0.3, 0},
        {0, true, 1, 2, 0.1, 0.2},  {9, true, 1, 2, 0.1, 0.2},
    };
    const ObjectPointRecord p = objectPoint(1, 2, 3, 0.1, 0.2, 0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << (c.singleAxis ? " single" : ""));
        ImagePointRecord q;
        // ImageNumber and PointOff are preset so the checks below show that the conversion leaves
        // them as they are.
        q.ImageNumber = 33;
        q.PointOff = 1;
        // Views 1, 2 and 3 take XY, XZ and YZ. With singleAxis they take X, Y or Z alone and set Y
        // and SY to zero. Views 0, 7 and 9 fall back to XY, so view 7 gives X=1, Y=2.
        ObjectToViewPoint(p, uint8_t(c.view), c.singleAxis, q);
        EXPECT_EQ(q.PointNumber, 17);
        EXPECT_EQ(q.PointCode, 4);
        EXPECT_EQ(q.ImageNumber, 33);  // not touched
        EXPECT_EQ(q.PointOff, 1);
        EXPECT_EQ(q.X, c.x);
        EXPECT_EQ(q.Y, c.y);
        EXPECT_EQ(q.SX, c.sx);
        EXPECT_EQ(q.SY, c.sy);
    }
}

TEST(PointConversions, PermuteAndReorderMoveCoordinatesWithTheirDeviations)
{
    struct Case {
        int view;
        double x, y, z, sx, sy, sz;
    };
    const Case cases[] = {
        {1, 1, 2, 3, 0.1, 0.2, 0.3},
        {2, 1, 3, 2, 0.1, 0.3, 0.2},
        {3, 2, 3, 1, 0.2, 0.3, 0.1},
        {0, 1, 2, 3, 0.1, 0.2, 0.3},
    };
    const ObjectPointRecord p = objectPoint(1, 2, 3, 0.1, 0.2, 0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        ObjectPointRecord r;
        // View 2 swaps Y and Z, view 3 gives Y, Z, X, and views 0 and 1 keep the order; each
        // deviation follows its coordinate.
        PermuteObjectPoint(p, uint8_t(c.view), r);
        EXPECT_EQ(r.X, c.x);
        EXPECT_EQ(r.Y, c.y);
        EXPECT_EQ(r.Z, c.z);
        EXPECT_EQ(r.SX, c.sx);
        EXPECT_EQ(r.SY, c.sy);
        EXPECT_EQ(r.SZ, c.sz);
        EXPECT_EQ(r.PointNumber, 17);
        EXPECT_EQ(r.PointCode, 4);
        EXPECT_EQ(r.TimeStamp, 45000.5);
    }

    ObjectPointRecord r = p;
    // Source and destination are one record, so all old axes must be read before any is written.
    // Axes 3, 3, 1 give X=3, Y=3, Z=1; writing each axis as soon as it is read would leave Z at 3.
    ReorderObjectPointAxes(r, 3, 3, 1, r);  // in place, an axis twice
    EXPECT_EQ(r.X, 3);
    EXPECT_EQ(r.Y, 3);
    EXPECT_EQ(r.Z, 1);
    EXPECT_EQ(r.SX, 0.3);
    EXPECT_EQ(r.SY, 0.3);
    EXPECT_EQ(r.SZ, 0.1);
    EXPECT_EQ(r.TimeStamp, 45000.5);
}

TEST(PointConversions, BoxCornersRunBottomThenTop)
{
    const ObjectPointRecord p1 = objectPoint(0, 0, 0);
    ObjectPointRecord p2 = objectPoint(1, 2, 3);
    p2.PointNumber = 99;
    std::array<ObjectPointRecord, 8> c;
    // Corners run (x1,y1), (x2,y1), (x2,y2), (x1,y2) at p1's Z, then the same four at p2's Z.
    BoxCorners(p1, p2, c);
    const double expected[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0},
                                   {0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}};
    for (size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c[k].X, expected[k][0]);
        EXPECT_EQ(c[k].Y, expected[k][1]);
        EXPECT_EQ(c[k].Z, expected[k][2]);
        EXPECT_EQ(c[k].PointNumber, 17);  // everything else from the first corner
    }
}

TEST(PointConversions, CaptureWindowBitmapGrabsTheWindow)
{
    EXPECT_FALSE(CaptureWindowBitmap(true, 0, nullptr));

    QWidget window;
    // A filled background in a known colour gives the centre pixel a value to compare; show,
    // repaint and processEvents get it drawn before the grab.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 10, 20));
    window.setPalette(palette);
    window.resize(40, 30);
    window.show();
    window.repaint();
    QApplication::processEvents();

    QImage image;
    if (!CaptureWindowBitmap(true, window.winId(), &image))
        GTEST_SKIP() << "this platform cannot grab windows";
    // The window with its frame (title bar and borders where the platform draws them).
    const QRect outer = window.frameGeometry();
    EXPECT_EQ(image.size(), outer.size());
    // The client-area centre, moved into frame coordinates, lies in the filled background rather
    // than on a title bar or border.
    const QPoint centre = window.geometry().center() - outer.topLeft();
    EXPECT_EQ(image.pixelColor(centre), QColor(200, 10, 20));
}

std::vector<int> range(int lo, int hi)
{
    std::vector<int> v;
    for (int i = lo; i <= hi; ++i)
        v.push_back(i);
    return v;
}

TEST(PointConversions, ParseNumberListReadsNumbersAndRanges)
{
    struct Case {
        const char* text;
        std::vector<int> numbers;
    };
    // A non-number reads as 0, a second dash yields nothing, and a range ending at the int maximum
    // still stops after its last value.
    const Case cases[] = {
        {"1-5,7", {1, 2, 3, 4, 5, 7}},
        {" 3 , 4", {3, 4}},
        {"x", {0}},
        {"", {}},
        {"7,1-3,2", {7, 1, 2, 3, 2}},  // unsorted, duplicates kept
        {"-5", {0, 1, 2, 3, 4, 5}},    // an empty start reads as 0
        {"1,9-2,3", {1, 3}},           // a backward range adds nothing and keeps the rest
        {"4-4", {4}},
        {"1-2-3", {}},
        {"2147483646-2147483647", {2147483646, 2147483647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The stale 99 shows that the parser clears its output first.
        PointNumberArray numbers{99};
        EXPECT_EQ(ParseNumberList(QString::fromUtf8(c.text), numbers), 0);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(PointConversions, ParseNumberListRefusesRangesBeyondTheLimit)
{
    PointNumberArray numbers;
    // A range longer than MaxNumberListCount returns 2004 and adds none of its numbers, while
    // single numbers beside it are kept.
    EXPECT_EQ(ParseNumberList(QStringLiteral("1-2000000000"), numbers), 2004);
    EXPECT_TRUE(numbers.empty());

    EXPECT_EQ(ParseNumberList(QStringLiteral("5,1-2147483647,6"), numbers), 2004);
    EXPECT_EQ(numbers, (std::vector<int>{5, 6}));

    // Exactly MaxNumberListCount numbers are accepted; one more, even a single item, returns 2004
    // and leaves the list at the limit.
    const QString full = QStringLiteral("1-%1").arg(MaxNumberListCount);
    EXPECT_EQ(ParseNumberList(full, numbers), 0);
    EXPECT_EQ(int64_t(numbers.size()), MaxNumberListCount);
    EXPECT_EQ(ParseNumberList(full + QStringLiteral(",7"), numbers), 2004);
    EXPECT_EQ(int64_t(numbers.size()), MaxNumberListCount);
}

TEST(PointConversions, SortIntegerArrayAscends)
{
    struct Case {
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{}, {}},
        {{5}, {5}},
        {{2, -7, 2, 0, std::numeric_limits<int>::min()}, {std::numeric_limits<int>::min(), -7, 0, 2, 2}},
    };
    // Cases are copied because the sort works on c.in in place.
    for (Case c : cases) {
        SortIntegerArray(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(PointConversions, GetFilterEntryFindsCompleteEntriesOnly)
{
    const QString filter = QStringLiteral("A (*.a)|*.a|B (*.b)|*.b|");
    const QString open = QStringLiteral("A (*.a)|*.a|B (*.b)|*.b");
    struct Case {
        QString filter;
        int n;
        QString text;
    };
    // Entries count from 1 and are found only when followed by "|". An out-of-range n or a missing
    // entry copies the whole filter, so an empty filter gives an empty text.
    const Case cases[] = {
        {filter, 1, QStringLiteral("A (*.a)|*.a")},
        {filter, 2, QStringLiteral("B (*.b)|*.b")},
        {filter, 3, filter},
        {filter, 0, filter},
        {filter, -1, filter},
        {open, 1, QStringLiteral("A (*.a)|*.a")},
        {open, 2, open},  // without the closing "|" the last entry is not found
        {QString(), 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        QString text = QStringLiteral("old");
        GetFilterEntry(c.filter, c.n, text);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
