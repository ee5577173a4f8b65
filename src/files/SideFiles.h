#pragma once
// Side files of a body, named by the object file: the point cloud (".dtm"), the triangle mesh
// (".tin"), the point images (".pim" with a folder of chips) and the point covariances. The point
// cloud is written by ExportPointCloud of the object file.

#include "StringUnit.h"

#include <QString>

class TBodyRecord;
class TevoServices;
struct Transformation3D;

// Kinds of covariance files.
enum CovarianceFileKind : int {
    cfDetect = -1,          // taken from the layout of the file's first point
    cfPointsOnly = 0,
    cfCovariances = 1,      // three matrix lines per point
    cfCovariancesSigma0 = 2 // sigma 0, then three matrix lines per point
};

// Reads the body's cloud (created when missing, emptied otherwise) in the cloud format
// (PointCloudFormatNames: 0 X Y Z, 1 Z, 2 X Y Z R G B), each coordinate c stored as
// (c + shift) x scale of the transformation. Returns 0, the open or read status, -1 for a nil body,
// or 1004 for a format out of range (nothing changed) or a line that does not hold the format's
// numbers (noted, ReadNotes, and left out; the lines after it are read).
int ImportPointCloud(const QString& fileName, TBodyRecord* body, int format, TevoServices* progress,
                     const Transformation3D& transformation);

// Reads the mesh block(s) of the body ("Bodyname=" equal to its name, or any block with anyName);
// with unitFlag the coordinates are scaled by the import options' unit. Returns the number of
// triangles of the last block read. status := 1000 for a nil body, else the open or read status,
// or 1004 when something was not taken (each noted, ReadNotes). A block's triangles are its vertex
// lines up to the next key line: a count that does not read, lies below 0 or disagrees with them is
// named and the lines decide; a triangle with a vertex that does not read is left out (the triangles
// after it are read), and a block cut short by the end of the file keeps the triangles read.
// With nthOfName above 0 only the nthOfName-th block of the body's name is read: bodies of one name
// share the file, a block each in their order.
int ImportTriangleMesh(const QString& fileName, bool unitFlag, bool anyName, TBodyRecord* body, int& status,
                       TevoServices* progress, int nthOfName = 0);

// Writes the body's mesh as one "Bodyname=" block, appended when append is set and the file
// exists. 0, the open or write status, or -1 when the body has no triangles.
int ExportTriangleMesh(const QString& fileName, const TBodyRecord* body, bool append, TevoServices* progress);

// Loads the chips of the body's "Bodyname=" block into its point images (created when missing;
// a chip replaces an older one of its number); the list's FileName := the file. Relative chip
// paths are taken from the file's folder. A block's entries are its lines up to the next key or
// comment line; an entry, key or count that is not taken is named (ReadNotes). Returns the entries
// read in the last block, -1 for a nil body, or the open status. With nthOfName above 0 only the
// nthOfName-th block of the body's name is read (bodies of one name share the file, a block each).
int ImportPointImages(const QString& fileName, TBodyRecord* body, int nthOfName = 0);

// Writes the body's point images as one block, appended when append is set and the file exists;
// each chip is saved once as "PointImages/O=<body> P=<point> I=<index>.jpg" beside the file (names
// reduced to safe characters), listed by its full path, or relative to the file with relativeChips
// (so that the files may move together); a "$Backup_" list keeps its chips in "$Backup_PointImages".
// 0, the open or write status, the first failed chip's status, or -1 when the body has no point images.
// The nthOfName-th body of a name (above 1) adds " N=<n>" after its name, so its chips are its own.
int ExportPointImages(const QString& fileName, const TBodyRecord* body, bool append, bool relativeChips = false,
                      int nthOfName = 1);

// Reads point numbers with X, Y, Z and, by kind, sigma 0 and the 3x3 covariance matrices: a point of
// that number keeps its coordinates and takes the matrix and SX, SY, SZ (square roots of the
// diagonal); other numbers become new points. Returns the number of points read, -1 for a nil body
// or a file that does not open. A record that does not read is named (ReadNotes) and left out;
// reading goes on with the next point line.
int ImportPointCovariances(const QString& fileName, TBodyRecord* body, int kind);

// SafeFileNamePart: StringUnit.h (the point chips of the core build such names too).
