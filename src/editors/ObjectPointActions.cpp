/*
 * Widget-free actions of the object coordinates page on a body's point array: copying, pasting
 * with an answer per taken number, deleting, reordering, clearing deviations, and turning chosen
 * points into a polygon, two-point polygons or cloud points, plus a tab-separated table text. Row
 * indices are positions in the point array, and every function skips indices outside it. Paste and
 * the repeated-number search share one open-addressing number table whose slot storage is
 * thread-local and reused. The functions that add, remove or move points invalidate the list's
 * point index.
 */
#include "ObjectPointActions.h"

#include "Bodies.h"
#include "Settings.h"
#include "StringUnit.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Whole days since 1899-12-30 plus the fraction of the day from the local time's milliseconds
// since midnight. Noon on 1899-12-31 gives 1 + 43200000/86400000 = 1.5.
double objectActionsNow()
{
    const QDateTime t = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// The sign is checked before the cast to size_t, so a negative index cannot wrap to a huge
// valid-looking one.
bool validObjectIndex(const XYZcoordinates& points, int index)
{
    return index >= 0 && size_t(index) < points.size();
}

// Point numbers -> the first position holding them, in flat arrays (open addressing): a million
// numbers without a node allocation each.
class ObjectNumberTable {
public:
    // The capacity is the smallest power of two from 16 up that reaches 1.5 × expected, so the
    // mask works and the table never fills. For 100 expected: 150 → 256 slots, mask 255.
    explicit ObjectNumberTable(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected + expected / 2)
            capacity *= 2;
        mask_ = capacity - 1;
        // The storage stays between calls (one table at a time): fresh pages for a million numbers cost
        // more than the counting.
        thread_local std::vector<Slot> storage;
        // assign resets every slot to Count 0, so a new table starts empty even though the vector
        // is reused.
        storage.assign(capacity, Slot{});
        slots_ = &storage;
    }
    // Counts the number; the first value given stays.
    void Add(int number, int value)
    {
        Slot& s = (*slots_)[slot(number)];
        if (s.Count++ == 0) {
            s.Key = number;
            s.Value = value;
        }
    }
    // -1 when the number was never added.
    int Find(int number) const
    {
        const Slot& s = (*slots_)[slot(number)];
        return s.Count ? s.Value : -1;
    }
    // 0 for an absent number, otherwise how many times it was added.
    int Count(int number) const { return (*slots_)[slot(number)].Count; }

private:
    // One cache line holds key, value and count together.
    struct Slot {
        int Key = 0;
        int Value = -1;
        int Count = 0;
    };
    // Linear probing: the slot holding the number, or the first empty one on its path. Emptiness
    // is judged by Count, so number 0 can be stored. The loop ends because the table always has
    // empty slots.
    size_t slot(int number) const
    {
        size_t h = (static_cast<uint32_t>(number) * 0x9E3779B1u) & mask_;
        const std::vector<Slot>& table = *slots_;
        while (table[h].Count != 0 && table[h].Key != number)
            h = (h + 1) & mask_;
        return h;
    }
    size_t mask_ = 0;
    std::vector<Slot>* slots_ = nullptr;
};

// The polygon is owned by the body, takes its points in the given order and the layout's polygon
// style. The result is whatever AddPolygon returns.
TPolygonRecord* addObjectPolygon(TBodyRecord& body, const std::vector<int>& numbers)
{
    if (!body.Polygons)
        body.Polygons = std::make_unique<TPolygonList>();
    auto polygon = std::make_unique<TPolygonRecord>(0, &body, LayoutSettings.Polygon);
    for (int number : numbers)
        AddPolygonPoint(*polygon, number);
    return AddPolygon(*body.Polygons, std::move(polygon), false);
}

}  // namespace

// Indices {2, 0, 9} on three points give points 0 then 2; 9 is skipped.
XYZcoordinates CopyObjectPointsReversed(const XYZcoordinates& points, const std::vector<int>& indices)
{
    XYZcoordinates result;
    result.reserve(indices.size());
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        if (validObjectIndex(points, *it))
            result.push_back(points[size_t(*it)]);
    return result;
}

// Each clipboard point can add at most one new number, so existing plus clipboard count bounds the
// table.
PasteOutcome PasteObjectPoints(TBodyRecord& body, const XYZcoordinates& clipboard,
                               const std::function<PasteAnswer(int number)>& ask)
{
    PasteOutcome outcome;
    if (!body.Points)
        body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    TCoordinateListXYZ& list = *body.Points;
    // The clock is read once: reading it per point costs more than the paste itself.
    const double stamp = objectActionsNow();
    ObjectNumberTable numbers(list.Points.size() + clipboard.size());
    // When the list already repeats a number, its first position is the one a paste replaces.
    for (size_t i = 0; i < list.Points.size(); ++i)
        numbers.Add(list.Points[i].PointNumber, int(i));
    // The number is registered at the index the point is about to take, so later clipboard points
    // with the same number conflict with it.
    auto append = [&](const ObjectPointRecord& point, double timeStamp) {
        numbers.Add(point.PointNumber, int(list.Points.size()));
        list.Points.push_back(point);
        list.Points.back().TimeStamp = timeStamp;
    };
    // Once YesToAll is given, later conflicts are replaced silently. Once NewNumber is given,
    // later conflicts are renumbered silently. Otherwise each conflict asks; without a callback,
    // the first conflict aborts.
    enum { Asking, ReplaceAll, Renumber } mode = Asking;
    int lastFree = 0;  // numbers only get taken, so the search for a free one goes on from here
    for (const ObjectPointRecord& point : clipboard) {
        const int at = numbers.Find(point.PointNumber);
        // A free number keeps the clipboard time stamp; only a stamp of 0 gets the paste time.
        if (at < 0) {
            append(point, point.TimeStamp == 0.0 ? stamp : point.TimeStamp);
            ++outcome.Added;
            continue;
        }
        PasteAnswer answer = PasteAnswer::Yes;
        if (mode == Asking) {
            answer = ask ? ask(point.PointNumber) : PasteAnswer::Abort;
            if (answer == PasteAnswer::YesToAll)
                mode = ReplaceAll;
            else if (answer == PasteAnswer::NewNumber)
                mode = Renumber;
        } else if (mode == Renumber) {
            answer = PasteAnswer::NewNumber;
        }
        // The points added or replaced before the abort stay. The break still reaches the count,
        // index and bounds update below.
        if (answer == PasteAnswer::Abort) {
            outcome.Aborted = true;
            break;
        }
        if (answer == PasteAnswer::No) {
            ++outcome.Skipped;
        } else if (answer == PasteAnswer::NewNumber) {
            // The search starts above the last number it gave and stops at the first free one.
            // With 1, 2 and 5 taken, renumbered points get 3, 4, then 6. Stepping through unsigned
            // wraps instead of overflowing a signed int.
            do
                lastFree = int(unsigned(lastFree) + 1u);
            while (numbers.Find(lastFree) >= 0);
            ObjectPointRecord renumbered = point;
            renumbered.PointNumber = lastFree;
            append(renumbered, stamp);
            ++outcome.Added;
        } else {
            // Replacing in place keeps the number, so the table needs no update. A renumbered
            // point gets the paste time, while a replaced point keeps its own non-zero stamp.
            list.Points[size_t(at)] = point;
            if (point.TimeStamp == 0.0)
                list.Points[size_t(at)].TimeStamp = stamp;
            ++outcome.Replaced;
            outcome.ReplacedAt.push_back(at);
        }
    }
    list.Count = int(list.Points.size());
    list.InvalidatePointIndex();
    // A paste that only skipped leaves the bounds and the body's modified time alone.
    if (outcome.Added + outcome.Replaced > 0) {
        UpdateBoundsXYZ(list);
        body.BodyModified = stamp;
    }
    return outcome;
}

int DeleteObjectPointsAt(TCoordinateListXYZ& list, const std::vector<int>& indices)
{
    XYZcoordinates& points = list.Points;
    // One flag per point, so an index given twice is counted and removed once. Indices {3, 1, 3,
    // 7} on five points remove two and keep points 0, 2, 4 in order.
    std::vector<uint8_t> gone(points.size(), 0);
    int count = 0;
    for (int index : indices)
        if (validObjectIndex(points, index) && !gone[size_t(index)]) {
            gone[size_t(index)] = 1;
            ++count;
        }
    // Nothing valid to remove: the list, its selection and the modified time stay as they were.
    if (count == 0)
        return 0;
    size_t kept = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (!gone[i]) {
            if (kept != i)
                points[kept] = points[i];
            ++kept;
        }
    points.resize(kept);
    list.Count = int(kept);
    list.Selected = -1;
    list.InvalidatePointIndex();
    if (list.Owner)
        list.Owner->BodyModified = objectActionsNow();
    return count;
}

// The result holds positions in rows, not point indices. For rows {4, 2, 4}, the same point listed
// twice makes positions 0 and 2 repeated.
std::vector<int> RowsWithRepeatedObjectNumbers(const XYZcoordinates& points, const std::vector<int>& rows)
{
    ObjectNumberTable table(rows.size());
    for (int index : rows)
        if (validObjectIndex(points, index))
            table.Add(points[size_t(index)].PointNumber, index);
    std::vector<int> result;
    for (size_t r = 0; r < rows.size(); ++r)
        if (validObjectIndex(points, rows[r]) && table.Count(points[size_t(rows[r])].PointNumber) > 1)
            result.push_back(int(r));
    return result;
}

int NewObjectPointNumber(const TBodyRecord& body)
{
    // Derived from the array size, not its numbers: points numbered 1 and 5 give 3.
    return body.Points ? int(body.Points->Points.size()) + 1 : 1;
}

// An index listed twice is counted twice.
int ResetObjectDeviations(TCoordinateListXYZ& list, const std::vector<int>& indices)
{
    int count = 0;
    for (int index : indices)
        if (validObjectIndex(list.Points, index)) {
            ObjectPointRecord& p = list.Points[size_t(index)];
            p.SX = p.SY = p.SZ = 0.0;
            ++count;
        }
    return count;
}

// Rows {2, 0, 2} on four points give points 2, 0, 1, 3; a repeated row is taken once.
void ReorderObjectPointsByRows(TCoordinateListXYZ& list, const std::vector<int>& rows)
{
    XYZcoordinates& points = list.Points;
    std::vector<uint8_t> taken(points.size(), 0);
    XYZcoordinates ordered;
    ordered.reserve(points.size());
    for (int index : rows)
        if (validObjectIndex(points, index) && !taken[size_t(index)]) {
            taken[size_t(index)] = 1;
            ordered.push_back(points[size_t(index)]);
        }
    for (size_t i = 0; i < points.size(); ++i)
        if (!taken[i])
            ordered.push_back(points[i]);
    points.swap(ordered);
    list.Selected = -1;
    list.InvalidatePointIndex();
}

// Both the indices and the valid ones among them must number at least two.
TPolygonRecord* ObjectPointsToPolygon(TBodyRecord& body, const std::vector<int>& indices)
{
    if (!body.Points || indices.size() < 2)
        return nullptr;
    std::vector<int> numbers;
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        if (validObjectIndex(body.Points->Points, *it))
            numbers.push_back(body.Points->Points[size_t(*it)].PointNumber);
    return numbers.size() < 2 ? nullptr : addObjectPolygon(body, numbers);
}

// n valid numbers give n(n−1)/2 pairs, so 4 points give 6 polygons. Only pairs for which
// AddPolygon returns a polygon are counted.
int ObjectPointsToDistances(TBodyRecord& body, const std::vector<int>& indices)
{
    if (!body.Points)
        return 0;
    std::vector<int> numbers;
    for (int index : indices)
        if (validObjectIndex(body.Points->Points, index))
            numbers.push_back(body.Points->Points[size_t(index)].PointNumber);
    int made = 0;
    for (size_t i = 0; i < numbers.size(); ++i)
        for (size_t j = i + 1; j < numbers.size(); ++j)
            if (addObjectPolygon(body, {numbers[i], numbers[j]}))
                ++made;
    return made;
}

int ObjectPointsToCloud(TBodyRecord& body, const std::vector<int>& indices)
{
    if (!body.Points)
        return 0;
    if (!body.PointCloud)
        body.PointCloud = std::make_unique<TPointCloud>();
    TPointCloud& cloud = *body.PointCloud;
    // The cloud is first cut to the count CloudPointsInUse gives, so the new points follow the
    // points in use. CloudCount follows even when nothing is appended.
    cloud.CloudPoints.resize(size_t(CloudPointsInUse(cloud)));
    int added = 0;
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        if (validObjectIndex(body.Points->Points, *it)) {
            const ObjectPointRecord& p = body.Points->Points[size_t(*it)];
            cloud.CloudPoints.push_back(PointCloudPoint{0, p.X, p.Y, p.Z});
            ++added;
        }
    cloud.CloudCount = int(cloud.CloudPoints.size());
    if (added > 0) {
        cloud.CloudModified = 1;
        cloud.InvalidateRasterIndex();
        UpdatePointCloudExtent(cloud);
    }
    return added;
}

// The name line and two CRs are written even when the body has no points. Invalid indices leave no
// line.
QString ObjectPointTableText(const TBodyRecord& body, const std::vector<int>& indices, bool deviations,
                             const QString& decimal)
{
    const QChar cr(u'\r');
    const QChar tab(u'\t');
    QString text = body.Body + cr + cr;
    if (!body.Points)
        return text;
    auto number = [&decimal](double v) { return TableNumberText(v, decimal); };
    for (int index : indices) {
        if (!validObjectIndex(body.Points->Points, index))
            continue;
        const ObjectPointRecord& p = body.Points->Points[size_t(index)];
        text += QString::number(p.PointNumber) + tab + number(p.X) + tab + number(p.Y) + tab + number(p.Z) + tab +
                QString::number(p.PointCode);
        if (deviations)
            text += tab + number(p.SX) + tab + number(p.SY) + tab + number(p.SZ);
        text += cr;
    }
    return text;
}
