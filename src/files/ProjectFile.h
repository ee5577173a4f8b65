#pragma once
// The project file (".tvj"): header, the three settings blocks, the camera files, one block per
// image, the stereo-model and object file names and the access lines. Cameras, models, objects and
// the images' points and contours live in side files beside the project file.
//
// A save is all or nothing: every file of it (project file, side files, camera files, the archive's
// copies) is written to a temporary file first, and the whole set is committed at once
// (TSaveTransaction). A save that fails or is interrupted leaves the previous project whole; one
// interrupted after its commit is completed when the project is next opened. A save writes only
// regular files inside the project folder: a name there that is a symbolic link, a folder, a device
// or a pipe where a file belongs is refused with status 5 and nothing is written through it.

#include <QString>

#include <functional>

class QLocale;
class TProjectParameters;

// Writes the project to fileName with the extension ".tvj". Returns -1 when nothing was written
// (the target is the write-protected file the project was read from, or no project), the open or
// write error of the project file, a side file's error, else the object export's status (0).
//
// A camera without a file of its own gets one in the project folder under its safe name.
// A camera marked modified is written too (its mark then goes): into its own file when that lies
// in the project folder, else into one of the project folder under its base name, which it then
// names; a failed save puts back its file name and its mark.
//
// With archive the file names are written without folders (and the layout setting IgnorePathNames
// is set), and the image, camera, template and weight files and the log are copied beside the
// project file. A copy never replaces a file it did not write: a name taken in the folder, or by
// another file of the save, gives "name_2.ext", "name_3.ext" ... and the project lists those names;
// a file already there is not copied onto itself.
//
// A name ProjectNameRefusal refuses is not written: 2004, and ProjectSaveMessage says why.
//
// The access lines name the file the project is saved as (Save, Save as); with exportCopy (Export >
// Project, a copy the project does not move to) they name the project's own file, so the copy opens
// in student mode only under the project's name.
int WriteProjectFile(TProjectParameters* project, const QString& fileName, bool archive, bool exportCopy = false);
// Why the file name cannot name a project, for the message where it is typed or chosen: a line
// break or another control character, or a blank at the start of the file's name, which the lines
// of the project file ("ObjectFile=" and the others naming its files) do not keep. Empty when it can.
QString ProjectNameRefusal(const QString& fileName);
// Why the last WriteProjectFile failed, for the message the user sees; empty when it did not fail
// or no reason is known.
QString ProjectSaveMessage();
// A save keeps a file of the project folder that the open did not read whole before it writes over
// it: a file a note named at the open (or that could not be read), and, in a save of the project file
// that was opened when that did not read whole, a file the open did not read because the project
// file no longer names it. The file is kept byte for byte beside it under a name no file has
// ("demo.pho.unread", else "demo.pho.2.unread" ...), chosen and checked within the save, and the
// project is written in place under its own names. What the last successful WriteProjectFile kept,
// for the user (one line per file, with the reason); empty otherwise.
QString ProjectSaveNotice();
// What finishing a save of the project (folder, base name) that was cut short after its commit kept,
// for the user at the open or save that finished it: one line per file; empty when nothing. The
// save's notice and message hold it already; told once.
QString RecoveredKeptNotice(const QString& folder, const QString& name);
// The autosave: the project as WriteProjectFile writes it, to fileName ("$Backup_" + ...), but every
// file it writes is its own: its camera and side files are named "$Backup_" + their names too, it
// writes no file of the project (a target of another name fails it) and keeps none. It leaves the
// bodies' side-file names as they are; the caller puts back what else a save changes in memory.
int WriteProjectBackup(TProjectParameters* project, const QString& fileName);

// A key of the project file or of the parameter file (upper case, as KeyOfLine gives it).
bool IsProjectFileKey(const QString& upperKey);

// Reads a project file into the global settings and lists. status: 0; 4004 refused by the access
// check (nothing read) or by the final identity check; the open error; 9005 for an unreadable
// access date; 1004 for a value that was not taken (the rest is read); else the status of the last
// side-file reader that failed. importMode looks files up in the layout settings' folders. The notes
// of every reader it runs go to ProjectReadMessage (and to any TReadNotes of the caller).
//
// The project is read as one save: a save of another running copy does not commit while it is read
// (the folder's lock is waited for a bounded time, then status 5 and ProjectOpenMessage names who
// holds it). A save of the project that was interrupted is completed or cleared first; one that was
// decided but cannot be completed (another user's, a folder that cannot be written) is read where it
// left its files, and ProjectOpenMessage says so. Callers that read more files of the project after
// it hold a TProjectReadScope around all of them.
void ReadProjectFile(TProjectParameters* project, const QString& fileName, int& status, bool importMode);
// What the last ReadProjectFile did not take, in any of the project's files (a settings value, a
// value of an image block, a camera, a value of the object or model file, a side file that did not
// read): one line each naming the file, the line and the text (ReadNoteLine), for the message the
// user sees; empty when it took everything. The project is read on past every such place.
QString ProjectReadMessage();
// Why the last ReadProjectFile read nothing because the project file itself could not be read as a
// whole (open or read error, memory), naming the file; empty otherwise.
QString ProjectFileFailure();
// Why the last ReadProjectFile read nothing, or what the user is to know about what it read (a save
// that was cut short, read where it left its files); empty otherwise.
QString ProjectOpenMessage();

// "$Backup_" + the project file's name + ".tvj", in the project's folder.
QString AutoSaveFileName(const TProjectParameters& project);

// The identifier of the "Country" line (the numeric locale identifiers of project files made on
// other systems, e.g. 1031 German) and back; unknown identifiers give the system locale.
int LocaleIdentifier(const QLocale& locale);
QLocale LocaleOfIdentifier(int identifier);

// For tests: called at each stage of a save ("header", "settings", "cameras", "images", "objects",
// "access", "side files"); returning false abandons the save there, as a crash would.
void SetProjectWriteProbe(std::function<bool(const char* stage)> probe);
