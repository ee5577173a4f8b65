/*
 * Keeps a point list's Points, lookup Index, Count, bounding box and the owner's BodyModified
 * stamp in step. New points go through append, which notes the record in the index, widens the
 * box, re-centres and stamps the owner; replacing, deleting and clearing keep Count and the index
 * current but leave the box to UpdateBoundsXYZ. Every lookup by number passes Points along to
 * Index.Find. A whole-list copy invalidates the target's index instead of noting each point.
 */
#include "ObjectPoints.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Local date and time as days since 1899-12-30, the form time stamps are stored in.
double now()
{
    const QDateTime t = QDateTime::currentDateTime();
    static const QDate epoch(1899, 12, 30);
    // Whole days plus the fraction of the day: at noon on 1900-01-01, daysTo gives 2 and 43200000
    // / 86400000 gives 0.5, so the stamp is 2.5.
    return static_cast<double>(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

void syncCount(TCoordinateListXYZ& list)
{
    // Run after every change so that code reading Count sees the vector's length.
    list.Count = static_cast<int>(list.Points.size());
}

void touchOwner(TCoordinateListXYZ& list)
{
    // A list without an owner body has a null Owner and stamps nothing.
    if (list.Owner)
        list.Owner->BodyModified = now();
}

void centreFromBox(TCoordinateListXYZ& list)
{
    list.CentreX = (list.MinX + list.MaxX) / 2.0;
    list.CentreY = (list.MinY + list.MaxY) / 2.0;
    list.CentreZ = (list.MinZ + list.MaxZ) / 2.0;
}

// Two separate tests per axis, so the first point of an empty box sets both ends.
void widen(double value, double& min, double& max)
{
    if (value < min)
        min = value;
    if (value > max)
        max = value;
}

int append(TCoordinateListXYZ& list, const ObjectPointRecord& point, double timeStamp)
{
    list.Points.push_back(point);
    // The stamp is set on the stored copy, so the caller's record keeps its own value.
    list.Points.back().TimeStamp = timeStamp;
    // Called after push_back, so the new record is already the last element of the vector the
    // index is given.
    list.Index.NoteAppended(list.Points);
    widen(point.X, list.MinX, list.MaxX);
    widen(point.Y, list.MinY, list.MaxY);
    widen(point.Z, list.MinZ, list.MaxZ);
    // The centre is the middle of the box, not the mean: X values 0, 10, 11 give 5.5 where the
    // mean is 7.
    centreFromBox(list);
    list.Objectborders = list.Points.empty() ? 0 : 1;
    syncCount(list);
    touchOwner(list);
    // The count, one more than the index of the new point.
    return list.Count;
}

}  // namespace

TCoordinateListXYZ::TCoordinateListXYZ(TPointListOwner* owner) : Owner(owner)
{
    if (Owner)
        Owner->BodyModified = now();
}

bool ObjectPointExists(const TCoordinateListXYZ& list, int number)
{
    return list.Index.Find(list.Points, number) >= 0;
}

int FindPointXYZ(const TCoordinateListXYZ& list, int number, ObjectPointRecord& point)
{
    const int index = list.Index.Find(list.Points, number);
    if (index >= 0)
        point = list.Points[static_cast<size_t>(index)];
    return index;
}

int FindPointXYZText(const TCoordinateListXYZ& list, const QString& text, ObjectPointRecord& point)
{
    bool ok = false;
    // Surrounding blanks are trimmed, so " 12 " finds point 12; "12a" fails to parse and returns
    // -1 without a lookup.
    const int number = text.trimmed().toInt(&ok, 10);
    return ok ? FindPointXYZ(list, number, point) : -1;
}

int AddPointXYZ(TCoordinateListXYZ& list, const ObjectPointRecord& point)
{
    return append(list, point, now());
}

int AddPointXYZStamped(TCoordinateListXYZ& list, const ObjectPointRecord& point, double timeStamp)
{
    return append(list, point, timeStamp);
}

int AddOrReplacePointXYZ(TCoordinateListXYZ& list, const ObjectPointRecord& point)
{
    ObjectPointRecord stored = point;
    // A zero stamp counts as unset.
    if (stored.TimeStamp == 0.0)
        stored.TimeStamp = now();
    int index = list.Index.Find(list.Points, point.PointNumber);
    if (index >= 0) {
        // The record is found by this same number, so the index stays right after the overwrite.
        list.Points[static_cast<size_t>(index)] = stored;
    } else {
        list.Points.push_back(stored);
        list.Index.NoteAppended(list.Points);
        index = static_cast<int>(list.Points.size()) - 1;
    }
    syncCount(list);
    touchOwner(list);
    return index;
}

bool DeletePointXYZ(TCoordinateListXYZ& list, int number)
{
    return DeletePointXYZAt(list, list.Index.Find(list.Points, number));
}

bool DeletePointXYZAt(TCoordinateListXYZ& list, int index)
{
    const bool erased = list.Index.EraseAt(list.Points, index);
    // Count is re-synced whether or not anything was erased; only a real erase stamps the owner.
    syncCount(list);
    if (erased)
        touchOwner(list);
    return erased;
}

void ClearPointsXYZ(TCoordinateListXYZ& list)
{
    list.Points.clear();
    // Invalidated together with the vector, so no index entry refers to a removed record.
    list.Index.Invalidate();
    syncCount(list);
}

bool UpdateBoundsXYZ(TCoordinateListXYZ& list)
{
    // Count may lag behind a vector that a computation shortened: never read past its end.
    const size_t n = std::min(static_cast<size_t>(std::max(list.Count, 0)), list.Points.size());
    if (n == 0) {
        list.MinX = list.MinY = list.MinZ = 0.0;
        list.MaxX = list.MaxY = list.MaxZ = 0.0;
        list.CentreX = list.CentreY = list.CentreZ = 0.0;
        return false;
    }
    // Opposite extremes, so widen sets both ends from the first point.
    list.MinX = list.MinY = list.MinZ = 1e30;
    list.MaxX = list.MaxY = list.MaxZ = -1e30;
    for (size_t i = 0; i < n; ++i) {
        const ObjectPointRecord& p = list.Points[i];
        widen(p.X, list.MinX, list.MaxX);
        widen(p.Y, list.MinY, list.MaxY);
        widen(p.Z, list.MinZ, list.MaxZ);
    }
    centreFromBox(list);
    list.Objectborders = 1;
    return true;
}

void ComputeCentroidXYZ(const TCoordinateListXYZ& list, ObjectPointRecord& point)
{
    // Number, code, PointOff and deviations are cleared first, so an empty list yields a point at
    // the origin; the mean runs over all of Points, not Count.
    SetObjectPoint(0, point, 0.0, 0.0, 0.0);
    if (list.Points.empty())
        return;
    double x = 0.0, y = 0.0, z = 0.0;
    for (const ObjectPointRecord& p : list.Points) {
        x += p.X;
        y += p.Y;
        z += p.Z;
    }
    const double n = static_cast<double>(list.Points.size());
    SetObjectPointXYZ(point, x / n, y / n, z / n);
}

std::optional<int> NextFreeNumberXYZ(const TCoordinateListXYZ& list, int start)
{
    // A number counts as taken when the index finds a point with it.
    return FirstFreeNumberAbove(start, [&](int n) { return list.Index.Find(list.Points, n) >= 0; });
}

bool CopyPointListXYZ(const TCoordinateListXYZ& source, TCoordinateListXYZ* target)
{
    if (!target)
        return false;
    // Copying a list onto itself changes nothing and counts as success.
    if (target == &source)
        return true;
    target->Points = source.Points;
    target->Index.Invalidate();
    target->Count = static_cast<int>(target->Points.size());
    // Assigning through the base copies only the settings block, so the target's Owner, Selected
    // and Index stay.
    static_cast<PointListSettings&>(*target) = source;
    return true;
}

ObjectPointRecord MakeObjectPoint(int number, double x, double y, double z)
{
    ObjectPointRecord point;
    point.PointNumber = number;
    point.X = x;
    point.Y = y;
    point.Z = z;
    return point;
}

void SetObjectPoint(int number, ObjectPointRecord& point, double x, double y, double z)
{
    point.PointNumber = number;
    point.PointCode = 0;
    point.PointOff = 0;
    point.X = x;
    point.Y = y;
    point.Z = z;
    point.SX = point.SY = point.SZ = 0.0;
}

void SetObjectPointXYZ(ObjectPointRecord& point, double x, double y, double z)
{
    point.X = x;
    point.Y = y;
    point.Z = z;
}

void ClearObjectPoint(ObjectPointRecord& point)
{
    // Every member returns to its initialiser, the covariance included.
    point = ObjectPointRecord{};
}
