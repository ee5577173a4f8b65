#pragma once
// What the object coordinates page does to a body's points, free of widgets. Rows are given as
// indices into the body's point array (a row refers to its own point, whatever the view's order).

#include <QString>

#include <functional>
#include <vector>

#include "ImagePointRules.h"
#include "ObjectPoints.h"

class TBodyRecord;
class TPolygonRecord;

// The points at the indices, from the last to the first.
XYZcoordinates CopyObjectPointsReversed(const XYZcoordinates& points, const std::vector<int>& indices);

// The answers to "Overwrite point n ?".
enum class PasteAnswer { Yes, YesToAll, No, NewNumber, Abort };
struct PasteOutcome {
    int Added = 0;
    int Replaced = 0;
    int Skipped = 0;
    bool Aborted = false;
    std::vector<int> ReplacedAt;  // indices of the listed points the clipboard replaced in place
};
// Pastes the clipboard in its order; a number the body holds is put to ask (until an answer stops
// asking). The body gets a point list when it has none.
PasteOutcome PasteObjectPoints(TBodyRecord& body, const XYZcoordinates& clipboard,
                               const std::function<PasteAnswer(int number)>& ask);

// Removes the points at the indices (any order, repeats and invalid ones ignored) in one pass; the
// others keep their order. The number removed.
int DeleteObjectPointsAt(TCoordinateListXYZ& list, const std::vector<int>& indices);
// Positions in rows whose point number occurs in more than one row.
std::vector<int> RowsWithRepeatedObjectNumbers(const XYZcoordinates& points, const std::vector<int>& rows);
// The number "&New" proposes: count + 1, 1 without points.
int NewObjectPointNumber(const TBodyRecord& body);
// sX, sY, sZ of the points := 0; the number changed.
int ResetObjectDeviations(TCoordinateListXYZ& list, const std::vector<int>& indices);
// The array in the order of the rows, then the points without a row in their order.
void ReorderObjectPointsByRows(TCoordinateListXYZ& list, const std::vector<int>& rows);

// A polygon of the points' numbers, the last index first, named "Polygon" + counter; nil for fewer
// than two points.
TPolygonRecord* ObjectPointsToPolygon(TBodyRecord& body, const std::vector<int>& indices);
// One two-point polygon per pair of rows i < j; the number made.
int ObjectPointsToDistances(TBodyRecord& body, const std::vector<int>& indices);
// The points' X, Y, Z appended to the body's cloud (made when missing), last index first; the
// cloud is marked changed. The number appended.
int ObjectPointsToCloud(TBodyRecord& body, const std::vector<int>& indices);

// "Copy table": the body's name, two CRs, then per point number, X, Y, Z, code (and the deviations)
// tab-separated in base units with 4 decimals and the given decimal separator, each line ended by a CR.
QString ObjectPointTableText(const TBodyRecord& body, const std::vector<int>& indices, bool deviations,
                             const QString& decimal = SystemDecimalSeparator());
