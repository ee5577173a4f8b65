#pragma once
// Orientation files: one image's exterior orientation exported as a keyword block, an ".eor" line or
// an "EO + R" line, and the keyword block read back (also out of a project file).

#include <QString>

class TImageRecord;
struct ExteriorOrientation;

enum OrientationFileLayout : int {
    ofKeywordBlock = 1,  // "ImageNumber=", "RotationOrder=", "ExteriorOrient=", "RotationMatrix=", "CoordSystem="
    ofEorLine = 2,       // number, camera -999, X0 Y0 Z0 omega phi kappa, " 0  0  0"
    ofEoRLine = 3,       // number, X0 Y0 Z0 omega phi kappa and the nine matrix elements
};

// Writes one image's exterior orientation in the layout. With append set and the file present the
// text is added at the end, otherwise the file is rewritten; another layout only rewrites (or
// keeps) the file. status := 0, or the file's open or write status.
void WriteOrientationFile(const QString& fileName, bool append, int layout, int imageNumber,
                          const ExteriorOrientation& exterior, int& status);

// Applies the keyword block of the image to its exterior orientation: the block begins at the
// "ImageNumber=" line of the image's number (an image numbered 0 takes the file from its start) and
// ends at the next "ImageNumber=" line. Returns 1 for a nil image or a file that does not open,
// otherwise the number of "ImageNumber=" lines that matched. status := 0, the open or read status,
// or -1 for a nil image. A rotation order or coordinate system out of range is not applied and is
// named as not taken (ReadNotes.h); the rest of the block is read.
int ReadOrientationFile(const QString& fileName, TImageRecord* image, int& status);
