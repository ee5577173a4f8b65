#pragma once
// Contour files (".con"): the contours of the project's images, one "Image=" block per image and
// one "Contour=" group per contour with its settings, nodes and followed points.

#include "StatusCodes.h"

#include <QString>

#include <map>

class TContour;
class TImageRecord;
class TTextFile;

inline constexpr int ContourFileError = Status::ContourFileError;  // every failure to open, read or write

// Writes the image's contours (nothing but the opening when it has none); append adds a block to an
// existing file. Returns the open status (0 when written), or the write status when the file could
// not be completed.
int WriteContourFile(const QString& fileName, bool append, const TImageRecord* image);
// Writes the contours of every project image in one go (the file of a project save). Statuses as
// WriteContourFile.
int WriteProjectContourFile(const QString& fileName);
// Writes one "Contour=" group into an open file.
void WriteContour(const TContour& contour, TTextFile& file);
// Reads the contours into the project images the "Image=" lines name; contours of images that are
// not in the project are skipped. Returns 0, or 1007 on an input/output error. A value out of its
// range keeps the field's value, a node or point list shorter than its count keeps the lines there
// are; each is noted with its line (ReadNotes) and the rest is read.
// "CatchRadius=" is written but not read: a read contour keeps the constructor's catch radius.
// With images, an "Image=" number is looked up there (a project added to the open one, whose images
// took other numbers) instead of in the project's list.
int ReadContourFile(const QString& fileName, const std::map<int, TImageRecord*>* images = nullptr);
