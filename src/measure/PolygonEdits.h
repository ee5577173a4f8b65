#pragma once
// Edits of an object's polygons as the polygons frame makes them: new, delete, closed flag, style,
// and the point list (insert, remove, move, reverse, a clicked point appended). Every change marks
// the open project modified, clicked points included, so that closing asks to save them.

#include <memory>
#include <vector>

class TBodyRecord;
class TPolygonRecord;
struct GraphStyle;

// The current polygon of the body; nil without a polygon list or a valid current index.
TPolygonRecord* CurrentPolygonOf(const TBodyRecord& body);
// Adds the polygon (creating the list when the body has none), replacing one of the same name, and
// makes it current. Returns it, nil for nil.
TPolygonRecord* AddNewPolygon(TBodyRecord& body, std::unique_ptr<TPolygonRecord> polygon);
// Deletes the current polygon; the last remaining one becomes current (-1 when none). False when
// there is no current polygon.
bool DeleteCurrentPolygon(TBodyRecord& body);
// Selects the polygon at the index (-1 none); false for an index outside the list.
bool SelectPolygon(TBodyRecord& body, int index);
// The current polygon's closed flag; false (and nothing marked) when unchanged or no polygon.
bool SetCurrentPolygonClosed(TBodyRecord& body, bool closed);
bool SetCurrentPolygonStyle(TBodyRecord& body, const GraphStyle& style);

// Inserts each number in turn before the same row (so in reverse order); a row outside the list
// appends them in their order.
bool InsertPolygonPoints(TPolygonRecord& polygon, int row, const std::vector<int>& numbers);
// Removes the rows (any order, repeats and invalid rows ignored); later numbers move up.
bool RemovePolygonPoints(TPolygonRecord& polygon, const std::vector<int>& rows);
// Swaps the row with its neighbour (step -1 up, +1 down); returns the row it moved to, -1 when it
// cannot move.
int MovePolygonPoint(TPolygonRecord& polygon, int row, int step);
// Reverses the order of the numbers; false for fewer than two.
bool ReversePolygonPoints(TPolygonRecord& polygon);
// A point clicked in an image window: appended to the body's current polygon. False when none.
bool AppendClickedPolygonPoint(TBodyRecord& body, int number);
