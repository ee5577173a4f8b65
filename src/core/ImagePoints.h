#pragma once
// Image points: marks, control and tie points measured in an image, fiducials of a camera, residuals.
// A point list keeps its records in a plain vector (`Points`) in insertion order; computations read
// and write it directly. Lookups by point number find the first point with the number; they go
// through an index, see KeyedList.h for what direct writers must do (InvalidatePointIndex()).
// The index instead of a scan from the first point: a scan made every lookup linear and whole-list work
// (intersection, matching, import) quadratic, minutes on large point lists.

#include "KeyedList.h"

#include <cstdint>
#include <optional>
#include <vector>

// One image point, copied by value.
struct ImagePointRecord {
    int PointNumber = 0;  // key of all lookups; not required to be unique
    int PointCode = 0;
    int ImageNumber = 0;    // image the point belongs to, where one list holds several images
    uint8_t PointOff = 0;   // non-zero: switched off (eliminated)
    double X = 0.0;
    double Y = 0.0;
    double SX = 0.0;        // standard deviations when read, residuals after a computation
    double SY = 0.0;
};

using XYcoordinates = std::vector<ImagePointRecord>;

class TCoordinateListXY {
public:
    TCoordinateListXY() = default;
    virtual ~TCoordinateListXY() = default;
    TCoordinateListXY(const TCoordinateListXY&) = default;
    TCoordinateListXY& operator=(const TCoordinateListXY&) = default;

    int Count = 0;          // the length of Points whenever a list function returns
    XYcoordinates Points;
    int Selected = -1;      // index of the selected point, -1 none

    // To be called after writing point numbers in place or reordering Points directly.
    void InvalidatePointIndex() { Index.Invalidate(); }

    // Used by the list functions; lookups go through FindPointXY / IndexOfPointXY.
    TPointNumberIndex<ImagePointRecord> Index;
};

// Index of the first point with the number and a copy of it; -1 (point untouched) when absent.
int FindPointXY(const TCoordinateListXY& list, int number, ImagePointRecord& point);
int IndexOfPointXY(const TCoordinateListXY& list, int number);
// Appends without checking for an existing number; always true.
bool AddPointXY(TCoordinateListXY& list, const ImagePointRecord& point);
// Overwrites the first point with the same number in place, or appends; the index written.
int AddOrReplacePointXY(TCoordinateListXY& list, const ImagePointRecord& point);
// Removes the first point with the number; later points move up. False when absent.
bool DeletePointXY(TCoordinateListXY& list, int number);
// False when the index is outside 0..length-1.
bool DeletePointXYByIndex(TCoordinateListXY& list, int index);
void ClearPointsXY(TCoordinateListXY& list);
// First number above start that no point has; 1 when that number is 0 or below; none past
// 2147483647 (FirstFreeNumberAbove).
std::optional<int> NextFreePointNumberXY(const TCoordinateListXY& list, int start);
// Nil target: 0. Otherwise the target gets a copy of the points (its Selected stays): 1.
int CopyPointListXY(const TCoordinateListXY& source, TCoordinateListXY* target);

// Zeroes the record, then sets number, code and coordinates.
void SetImagePoint(int number, int code, ImagePointRecord& point, double x, double y);
void SetImagePointXY(ImagePointRecord& point, double x, double y);
void ClearImagePoint(ImagePointRecord& point);

// Moves the points present in both lists (same number, codes not negative) to the front, pair by pair
// in the order of a; count := the number of pairs.
void GatherCommonPoints(XYcoordinates& a, XYcoordinates& b, int& count);
