#pragma once
// Contour files (".con"): the contours of the project's images, one "Image=" block per image and
// one "Contour=" group per contour with its settings, nodes and followed points.

#include "StatusCodes.h"

#include <QString>

class TContour;
class TImageRecord;
class TTextFile;

inline constexpr int ContourFileError = Status::ContourFileError;  // every failure to open, read or write
inline constexpr int ContourFieldUnreadable = Status::FieldUnreadable;  // a value outside its range, a list cut short

// Writes the image's contours (nothing but the opening when it has none); append adds a block to an
// existing file. Returns 0 or 1007.
int WriteContourFile(const QString& fileName, bool append, const TImageRecord* image);
// Writes the contours of every project image in one go (the file of a project save). 0 or 1007.
int WriteProjectContourFile(const QString& fileName);
// Writes one "Contour=" group into an open file.
void WriteContour(const TContour& contour, TTextFile& file);
// Reads the contours into the project images the "Image=" lines name; contours of images that are
// not in the project are skipped. Returns 0, 1007 on an input/output error, or 1004 when a value is
// out of range or a node or point list is shorter than its count (what was read stays).
// "CatchRadius=" is written but not read: a read contour keeps the constructor's catch radius.
int ReadContourFile(const QString& fileName);
