#pragma once
// What the polygon, point cloud and triangle pages of the object dialog and the polygon editor do
// to an object, free of widgets: the polygon point text, polygon copy, paste and delete, thinning
// a cloud, reversing and deleting triangles, and object points made from a mesh's vertices.

#include "PointConversions.h"  // PointNumberArray

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TBodyRecord;
class TPointCloud;
class TPolygonList;
class TPolygonRecord;
struct TriangleData;

// Copied polygons; nil until the first copy, kept for the run.
extern std::unique_ptr<TPolygonList> PolygonClipboard;

// The body's point numbers as decimal texts in list order.
QStringList BodyPointNumberTexts(const TBodyRecord& body);
// The pieces of the text between commas, empty pieces skipped, that read as integers and are
// written exactly as one of the numbers (so "01" or " 2" do not match).
PointNumberArray ParsePolygonPointText(const QString& text, const QStringList& numbers);
// The numbers each followed by "," with no blanks.
QString PolygonPointText(const TPolygonRecord& polygon);
// Numbers of the polygon := the parsed text; the count follows.
void SetPolygonPoints(TPolygonRecord& polygon, const PointNumberArray& numbers);

// The clipboard is made when nil and emptied; a copy of each polygon, last to first, is added
// (replacing one of the same name) without owner and with the layout's polygon line style.
void CopyPolygonsToClipboard(const std::vector<const TPolygonRecord*>& polygons);
// Copies of the clipboard's polygons, last to first, into the body's list (made when missing),
// each replacing one of the same name; the body's modified time and the project's flag are set.
// The number pasted (0, nothing marked, without a clipboard).
int PastePolygons(TBodyRecord& body);
// Frees the polygons of the body's list; the current polygon is cleared when it goes. The number
// deleted; the modified time and the project's flag are set when it is above 0.
int DeletePolygons(TBodyRecord& body, const std::vector<const TPolygonRecord*>& polygons);

// Thinning: the step a = round-half-even(N / factor) (1 when that gives 0); the points at 0, a,
// 2a, ... below N, at most N div a of them, are kept in order. Refused (-1, cloud untouched) unless
// the factor is a finite number above 0 that keeps at least one point. Else the number kept; the
// cloud is marked changed.
int ReducePointCloud(TPointCloud& cloud, double factor);
// "Reduce" of the cloud page: the factor text through ReducePointCloud; when it thinned, the
// project's flag is set (the body's modified time is not). -1 when refused (no cloud, no number, a
// factor that keeps no point).
int ReduceObjectCloud(TBodyRecord& body, const QString& factorText);

// Triangles by number from 1: first and third vertex swapped, normal negated. Numbers outside the
// list are skipped; the number reversed.
int ReverseTriangles(TriangleData& mesh, const std::vector<int>& numbers);
// Removes the triangles of the numbers (from 1, any order, repeats and strays ignored) in one pass;
// the later triangles move down and the count follows. The number removed.
int DeleteTriangles(TriangleData& mesh, const std::vector<int>& numbers);

// Object points from the source's triangle vertices (a vertex closer than minDistance to a point
// already taken is dropped). Without append the target's points are replaced by points numbered
// from 1; with append they are kept and the new points are numbered on from their highest number.
// The target gets a point list when it has none. The number of points made; -1, with the target's
// points unchanged, when appended numbers would pass 2147483647.
int PointsFromTriangles(const TBodyRecord& source, TBodyRecord& target, double minDistance, bool append);
