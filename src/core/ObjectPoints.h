#pragma once
// Object points: control points, intersected points, points of bodies and models. A point list keeps
// its records in a plain vector (`Points`) in insertion order, with a bounding box and centre that
// follow appends. Lookups by point number find the first point with the number through an index;
// see KeyedList.h for what code that writes `Points` directly must do (InvalidatePointIndex()).
// The index instead of a scan from the first point: a scan made every lookup linear and whole-list work
// (intersection, matching, import) quadratic, minutes on large point lists.

#include "KeyedList.h"
#include "Matrix33.h"
#include "Utilities.h"

#include <QString>

#include <cstdint>
#include <vector>

// One object point, copied by value.
struct ObjectPointRecord {
    int PointNumber = 0;     // key of all lookups
    int PointCode = 0;
    uint8_t PointFlag = 0;   // carried along: copied and cleared with the record
    uint8_t PointOff = 0;    // non-zero: switched off (eliminated)
    TColor Color = 0;
    double TimeStamp = 0.0;  // date-time (days since 1899-12-30) of the last change
    Matrix3x3 Covariance;    // of X, Y, Z
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double SX = 0.0;         // standard deviations
    double SY = 0.0;
    double SZ = 0.0;
};

using XYZcoordinates = std::vector<ObjectPointRecord>;

// What a point list keeps up to date on the body that owns it: the body record derives from this.
struct TPointListOwner {
    double BodyModified = 0.0;  // date-time of the last change of the body's points
};

// The settings block of an object point list, from CentreX to MaxZ: a value of its own so that views
// and dialogs can keep reordered copies of it, and copied with the points by CopyPointListXYZ.
struct PointListSettings {
    double CentreX = 0.0;
    double CentreY = 0.0;
    double CentreZ = 0.0;
    uint8_t Objectborders = 0;  // the bounding box is valid (the list is not empty)
    double SpacingX = 10.0;     // display spacings stored with the points
    double SpacingY = 10.0;
    uint8_t ReferencePlane = 0;
    int PixelWidth = 0;  // output size of the rectification area in pixels
    int PixelHeight = 0;
    // The extent of the owning body's point cloud, kept with the block when the body has both.
    ObjectPointRecord CloudMinPoint;
    ObjectPointRecord CloudMaxPoint;
    double MinX = 1e30;
    double MinY = 1e30;
    double MinZ = 1e30;
    double MaxX = -1e30;
    double MaxY = -1e30;
    double MaxZ = -1e30;
};

class TCoordinateListXYZ : public PointListSettings {
public:
    // Stamps the owner's BodyModified when there is an owner.
    explicit TCoordinateListXYZ(TPointListOwner* owner = nullptr);
    virtual ~TCoordinateListXYZ() = default;
    // Copies go through CopyPointListXYZ, which keeps the target's owner.
    TCoordinateListXYZ(const TCoordinateListXYZ&) = delete;
    TCoordinateListXYZ& operator=(const TCoordinateListXYZ&) = delete;

    TPointListOwner* Owner = nullptr;  // not owned
    int Count = 0;                     // the length of Points after every changing operation
    XYZcoordinates Points;
    int Selected = -1;  // index of the selected point, -1 none

    // To be called after writing point numbers in place or reordering Points directly.
    void InvalidatePointIndex() { Index.Invalidate(); }

    // Used by the list functions; lookups go through FindPointXYZ.
    TPointNumberIndex<ObjectPointRecord> Index;
};

bool ObjectPointExists(const TCoordinateListXYZ& list, int number);
// Index of the first point with the number and a copy of it; -1 (point untouched) when absent.
int FindPointXYZ(const TCoordinateListXYZ& list, int number, ObjectPointRecord& point);
// -1 when the text is not a whole number, else FindPointXYZ.
int FindPointXYZText(const TCoordinateListXYZ& list, const QString& text, ObjectPointRecord& point);
// Appends with TimeStamp := now and widens the box; the new count.
int AddPointXYZ(TCoordinateListXYZ& list, const ObjectPointRecord& point);
// Appends keeping the given time stamp (file reading) and widens the box; the new count.
int AddPointXYZStamped(TCoordinateListXYZ& list, const ObjectPointRecord& point, double timeStamp);
// Replaces the first point of the same number in place, or appends; a zero time stamp becomes now.
// The box is not touched (UpdateBoundsXYZ afterwards). The index written.
int AddOrReplacePointXYZ(TCoordinateListXYZ& list, const ObjectPointRecord& point);
// Removes the first point with the number; later points move up. False when absent.
bool DeletePointXYZ(TCoordinateListXYZ& list, int number);
// False when the index is outside 0..length-1.
bool DeletePointXYZAt(TCoordinateListXYZ& list, int index);
// Empties the points; the box keeps its values until UpdateBoundsXYZ.
void ClearPointsXYZ(TCoordinateListXYZ& list);
// Recomputes box, centre and Objectborders; an empty list gets a box of zeros. True when not empty.
bool UpdateBoundsXYZ(TCoordinateListXYZ& list);
// point := number 0 at the mean of the points (0, 0, 0 for an empty list).
void ComputeCentroidXYZ(const TCoordinateListXYZ& list, ObjectPointRecord& point);
// First number above start that no point has; none past 2147483647 (FirstFreeNumberAbove).
std::optional<int> NextFreeNumberXYZ(const TCoordinateListXYZ& list, int start);
// False for a nil target; else points, box, centre, spacings and reference plane are copied,
// the target's Owner and Selected stay.
bool CopyPointListXYZ(const TCoordinateListXYZ& source, TCoordinateListXYZ* target);

// A new point of the number at x, y, z; everything else as a new record has it.
ObjectPointRecord MakeObjectPoint(int number, double x, double y, double z);
// Sets number and coordinates; code, PointOff and standard deviations := 0; all else kept.
void SetObjectPoint(int number, ObjectPointRecord& point, double x, double y, double z);
void SetObjectPointXYZ(ObjectPointRecord& point, double x, double y, double z);
void ClearObjectPoint(ObjectPointRecord& point);
