#pragma once
// Object points seen in the 2D views and diagrams, box corners, window captures, point-number
// lists such as "1-5,7" and the entries of a file dialog's filter string.

#include <QString>
#include <QtGui/qwindowdefs.h>

#include <array>
#include <cstdint>
#include <vector>

struct ImagePointRecord;
struct ObjectPointRecord;
class QImage;

using PointNumberArray = std::vector<int>;

// View kinds: 1 XY, 2 XZ, 3 YZ (0 is the 3D view). Axis numbers: 1 X, 2 Y, 3 Z.

// Number and code of the object point with the view's two coordinates and deviations into
// X, Y, SX, SY; with singleAxis the coordinate of axis `view` alone on the first axis.
// The image point's ImageNumber and PointOff are left as they are.
void ObjectToViewPoint(const ObjectPointRecord& point, uint8_t view, bool singleAxis, ImagePointRecord& result);
// Copy with the axes of view 2 (X, Z, Y) or 3 (Y, Z, X); other views copy plainly.
void PermuteObjectPoint(const ObjectPointRecord& point, uint8_t view, ObjectPointRecord& result);
// Copy with X, Y, Z (and SX, SY, SZ) taken from the source axes a1, a2, a3 (each 1..3).
void ReorderObjectPointAxes(const ObjectPointRecord& point, int a1, int a2, int a3, ObjectPointRecord& result);
// The bottom four corners (Z of p1) counter-clockwise from p1, then the top four (Z of p2);
// every other field from p1.
void BoxCorners(const ObjectPointRecord& p1, const ObjectPointRecord& p2, std::array<ObjectPointRecord, 8>& corners);

// The window (wholeWindow and a window id; a top-level window of this program with its frame) or
// else the whole screen into the bitmap. False when there is no bitmap or nothing could be grabbed.
bool CaptureWindowBitmap(bool wholeWindow, WId window, QImage* bitmap);

// Longest list a number text may produce; a range beyond it is refused.
inline constexpr int64_t MaxNumberListCount = 1000000;
// Reads "1-5,7" into 1, 2, 3, 4, 5, 7 (unsorted, duplicates kept; a part that is no number adds
// 0). Returns 0, or 2004 when a range was refused because the list would grow beyond
// MaxNumberListCount; the other parts are read all the same.
int ParseNumberList(const QString& text, PointNumberArray& numbers);
void SortIntegerArray(std::vector<int>& values);
// Entry n (1-based: description "|" pattern) of a filter string whose entries each end in "|";
// the whole filter string when there is no such entry.
void GetFilterEntry(const QString& filter, int n, QString& text);
