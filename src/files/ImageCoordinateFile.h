#pragma once
// Image coordinate files: one point per line, the columns chosen by a format code (the project's
// ".pho" files use code 0). Codes and their columns (I image, P point, X Y coordinates, x y the
// deviations SX SY, C code, "-" a skipped column):
//   0 "IPXYxyC", 1 "IPXYC", 2 "PXYC", 3 "PXY", 4 "XY", 5 "PXYxyC", 6 Ax.Ima "-IPXYxyC" (read only),
//   7 Ax.Ori "PIXYxy" inside a bundle protocol (read only), 8 AICON "IPXY--xy-C" (written as
//   I P X Y x y and a fixed tail), 9 "IPXYxyC", 10 the first point of each panorama block of a
//   bundle protocol (read only), 11 the import options' own layout (read only), others "IPXYC".

#include "StatusCodes.h"

#include <QString>

class TCoordinateListXY;
class TImageRecord;

inline constexpr int ImageCoordNoImage = Status::NoTargetRecord;  // no target image for a given number
inline constexpr int ImageCoordSectionMissing = Status::FieldUnreadable;  // the protocol section of code 7 is missing

// Writes the list's points in the code's layout (codes 6, 7, 10 and above write nothing); append adds
// to an existing file. imageNumber 0 writes each point's own ImageNumber. skipOff leaves out points
// that are switched off. status: 0 or the file status; nothing happens for a nil list.
void ExportImageCoordinates(const QString& fileName, bool append, bool skipOff, int formatCode, int imageNumber,
                            const TCoordinateListXY* list, int& status);

// Reads points into the image (imageNumber != 0: only lines of that image are taken) or, with
// imageNumber 0, into the project images the lines name. replace overwrites points of the same
// number instead of appending. Returns 0; 1001 image nil for a non-zero number; 1004 the protocol
// section of code 7 missing; -1 a line that does not parse: it is left out, named in the read notes
// (ReadNotes.h), and the lines after it are read (with code 7 the section's table ends there); -99 a
// "---" line, which ends the reading; or the file status. Lines holding "**" are placeholders of other
// programs: they store no point, but in a layout without point numbers each uses up its number.
int ImportImageCoordinates(const QString& fileName, TImageRecord* image, int imageNumber, int formatCode,
                           bool replace);

// Whether a status of ImportImageCoordinates means the file was read through: 0, or -1, where only the
// lines that do not read were left out and the read notes name them.
inline bool ImageCoordinatesReadThrough(int status)
{
    return status == 0 || status == Status::NothingRead;
}

// Reads every panorama image point block ("Panoramabild-Punkte von Img_" + number, two lines, then
// point lines "PXYxy" up to "---") of a bundle protocol, into the image or (imageNumber 0) into the
// project images the blocks name. Statuses as above.
int ImportPanoramaImagePoints(const QString& fileName, TImageRecord* image, int imageNumber);
