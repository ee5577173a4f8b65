#pragma once
// A body's object points in a checkable list view (number, X, Y, Z and, with a fifth column, the
// code), and the points or point pairs of the checked rows.

#include "ObjectPoints.h"

#include <cstdint>

class QTreeWidget;
class TBodyRecord;

// Axes kept by the collectors; the others are set to 0.
enum : uint8_t { KeepX = 1, KeepY = 2, KeepZ = 4 };

// Column captions "X [unit]", "Y [unit]", "Z [unit]" (and "Code"), then one checked row per
// switched-on point, at most the first 1000 points unless all are asked for. Coordinates in the
// length unit with the given decimals.
void FillPointListView(const TBodyRecord* body, QTreeWidget* view, int decimals, bool all, int lengthUnit);
// The body's points of the checked rows, in row order, masked by the axis flags. Rows whose caption
// is not a point of the body are passed over. Returns the count (0 for a nil view or body).
int CollectCheckedPoints(const QTreeWidget* view, const TBodyRecord* body, uint8_t axes, XYZcoordinates& points);
// One pair per checked row of view 1 and checked row of view 2 with the same caption: the point of
// body 1 (masked) and of body 2 (unmasked; a zero record when body 2 lacks it). Rows whose caption
// is not a point of body 1 are passed over. Returns the number of pairs (0 for a nil view or body).
int CollectPointPairs(const QTreeWidget* view1, const QTreeWidget* view2, const TBodyRecord* body1,
                      const TBodyRecord* body2, uint8_t axes, XYZcoordinates& points1, XYZcoordinates& points2);
