#pragma once
// The camera manager's rules without widgets: the file-type table of its open and save dialogs,
// the names it gives to new, loaded and library cameras, loading, saving and copying to the library,
// removing a camera, and which buttons are enabled.

#include "StatusCodes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TCameraRecord;

// The open and save dialogs' file types, entries 1 to 11.
inline constexpr int CameraFilterCount = 11;
QStringList CameraNameFilters();
// The reader's format code of an entry (an entry outside 1..11 gives 0).
int CameraImportFormatCode(int filterIndex);
// Entries whose format the manager cannot read: 6 (no reader) and 7 (a project file holds no camera).
bool CameraFilterReadable(int filterIndex);
// A camera read through the entry needs saving as a native file before it can be used.
bool CameraFilterMarksModified(int filterIndex);
// Entries whose cameras come in pixels: the user has to enter the pixel size and scale them.
bool CameraFilterNeedsPixelSizeNote(int filterIndex);
// The writer's format code of a save entry, -1 when the entry cannot be saved; and its extension.
int CameraSaveFormatCode(int filterIndex);
QString CameraSaveExtension(int filterIndex);

inline constexpr int StatusFormatNotSupported = Status::MethodNotAvailable;
inline constexpr int StatusOutsideLibrary = 5;

// "New camera n" with the first n above counter that no project camera carries as name or key;
// counter := n.
QString NextNewCameraName(int& counter);
// A loaded camera's name while it clashes (any letter case) with a project camera's name or key: each
// round the counter goes up and the name becomes file name (without folder), blank, name, blank,
// counter.
QString ClashFreeCameraName(const QString& fileName, QString name, int& counter);

// "<name> c<|Ck| rounded> [<Sx>x<Sy>]" with the name reduced to safe file-name characters.
QString LibraryBaseName(const TCameraRecord& camera);
// The first free library file of the camera: the base name, then "+" added until no file has the
// name. Empty when the path would leave the folder.
QString LibraryFileName(const QString& folder, const TCameraRecord& camera);

// Reads a camera file through the entry's reader, renames it while its name clashes and adds it to
// the project; returns the added camera (nil on failure). status: 0; -1 for a missing file or a
// file without a camera; StatusFormatNotSupported for entries 6 and 7; the reader's status.
TCameraRecord* LoadCameraFile(const QString& fileName, int filterIndex, int& counter, int& status);
// Saves the camera through a save entry with the entry's extension forced. The native file makes
// it the camera's file, brings its list key up to date and clears its modified flag; the numeric
// file changes neither. Returns the status (StatusFormatNotSupported for other entries); file
// gets the name written.
int SaveCameraAs(TCameraRecord* camera, const QString& chosenFile, int filterIndex, QString& file);
// Writes the camera into the library folder (created when missing) under LibraryFileName; file
// gets the name. The modified flag is cleared only when the file was written and the camera has no
// file of its own (which the copy leaves as it was).
int CopyCameraToLibrary(TCameraRecord* camera, const QString& folder, QString& file);
// Takes the camera out of the project: its images lose the link, the current camera is cleared
// when it was this one, and the record is freed. Returns its former index, -1 when not listed.
int RemoveProjectCamera(TCameraRecord* camera);

struct TCameraManagerState {
    bool Selected = false;
    bool SelectedModified = false;
    bool HasCurrentImage = false;
    bool HasImages = false;
    bool AnyModified = false;
};
struct TCameraManagerButtons {
    bool Save = false;
    bool Edit = false;
    bool Remove = false;
    bool Image = false;
    bool All = false;
    bool OK = false;
};
TCameraManagerButtons CameraManagerButtons(const TCameraManagerState& state);

// The list row of a camera: its name, with "*" while modified.
QString CameraRowText(const TCameraRecord& camera);
// Focal length, format and sensor texts of the information panel in the image unit.
QString CameraLengthText(double value);
