#pragma once
// The image blocks of the project file: one block of keyword lines per project image (number, file,
// camera, reference marks, interior orientation with the pixel transformation, exterior
// orientation, plane transformations, optics values, window state), and the image side files that
// all images of a project share: image coordinates (".pho") and contours (".con") beside the
// project file.

#include "StatusCodes.h"

#include <QString>
#include <QtContainerFwd>

class TFolderListings;
class TImageRecord;
class TParameterReader;
class TTextFile;

inline constexpr int ImageBlockFieldUnreadable = Status::FieldUnreadable;

// Writes the block of ProjectImages[index]. ImageCoords becomes base with ".pho"; the block names it
// (without folder when namesOnly) when the image has points. NumTransPar becomes 6 unless it is 8
// (projective), and as many lines follow, each "0", two blanks and the image-to-pixel coefficient
// (the pixel-to-image block reads back as zeros). ImageMode is set from the picture and window.
// With names only, an image file listed in archiveNames (by its absolute path) is written under
// that name.
void WriteImageRecord(TTextFile& file, int index, const QString& base, bool namesOnly,
                      const QHash<QString, QString>* archiveNames = nullptr);

// Writes the image coordinate file (base with ".pho") with the points of every project image and the
// contour file (base with ".con") with their contours, each anew and whole, so that nothing of an
// earlier save remains. A file is written when some image has points (contours) or when an earlier
// file is there to be replaced; within a save, a point file that no image's points are left for is
// removed by it instead. Returns 0 or the status of the first file that failed.
int WriteImageSideFiles(const QString& base);

// Applies one project-file line (and the value lines that follow it) to the image block being read.
// An accepted "ImageNumber" line starts a new image in ProjectImages (numbered newNumber when that
// is not 0); with filter != 0 only the block of that number is taken. Other keys act only while
// there is a current image. Relative file names are looked up in baseFolder (empty: the current
// folder); in import mode the layout settings' folders are used. A count out of range sets status
// 1004 and leaves the key's value lines unread. A number key whose value does not read (out of
// range, infinite, NaN, mistyped), and value lines whose numbers do not read, set status 1004 and
// leave their fields as they were; an unreadable "ImageNumber" ends the current image, so that its
// block is not applied to the image before. Files are looked for through listings when given (one
// object for the whole pass), else one by one. Always true.
bool ReadImageKeyword(TParameterReader& reader, const QString& line, int filter, int& status, TImageRecord*& image,
                      bool importMode, int newNumber, const QString& baseFolder = QString(),
                      TFolderListings* listings = nullptr);

// The image-block key of a trimmed line, -1 when it holds none: a reader that sorts every line of a
// large file looks the key up once and hands it to ReadImageBlockLine.
int ImageBlockKeyOf(const QString& trimmedLine);
// ReadImageKeyword for a trimmed line and the key ImageBlockKeyOf gave for it.
bool ReadImageBlockLine(TParameterReader& reader, const QString& trimmedLine, int key, int filter, int& status,
                        TImageRecord*& image, bool importMode, int newNumber, const QString& baseFolder = QString(),
                        TFolderListings* listings = nullptr);

// The image-block key (ImageBlockKeyOf) is followed by value lines: numbers after a count.
bool ImageBlockKeyHasValueLines(int key);

// The line's key is one of the image block's.
bool IsImageBlockKey(const QString& line);
// The same for a key already taken from its line in capitals (KeyOfLine).
bool IsImageBlockUpperKey(const QString& upperKey);
