#pragma once
// Recent project files, files dropped onto the main window, and the backup copy of the open project.

#include <QString>
#include <QStringList>

#include <functional>

#include "UserSettings.h"

class TProjectLifecycle;
class TProjectParameters;
class TevoServices;

// At most eight project files, most recent first.
class TProjectHistory {
public:
    static constexpr int MaxEntries = MaxHistoryCount;

    // By the rule of AddToHistoryList.
    void Add(const QString& fileName, bool append);
    void Clear() { entries_.clear(); }
    const QStringList& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }

    // The menu caption of entry index (0-based): "k: path".
    QString Caption(int index) const;

private:
    QStringList entries_;
};

// The file name of a history entry's caption: everything after the first ":", trimmed.
QString HistoryFileName(const QString& caption);

// The source type a recent or previewed project file opens with: a name ending in ".prj" (in lower
// case; the test minds the case) is the stereo program's project.
int ProjectTypeOfFile(const QString& fileName);

enum class DroppedFileKind { Project, StereoProject, Camera, Image };
// By the lower-case extension; anything not a project or camera file is taken for an image.
DroppedFileKind ClassifyDroppedFile(const QString& fileName);

// Bytes of pictures above which the user is warned.
inline constexpr double LargeImageMemory = 300000000.0;
QString LargeImageMemoryText();
// Before another picture opens in a window: while the pictures in windows take more than
// LargeImageMemory and the large-image warning has not been given, warns (OK, Abort, Help); false when
// the user did not go on.
bool LargeImageMemoryAccepted();

// Handles files dropped onto the main window in order: a project file opens (replacing the open
// project) and ends the handling; camera files and images join the open project. Each file's folder
// becomes the current folder (setFolder) before it is handled. Returns whether the project changed.
bool HandleDroppedFiles(const QStringList& files, TProjectLifecycle& lifecycle, TevoServices& services,
                        const std::function<void(const QString&)>& setFolder = {});

// The backup copy of the project: "$Backup_" + the project file's name, beside the project; for a
// project without a file or a sample project, in the user's data folder.
QString BackupFileName(const TProjectParameters& project);
// Writes the backup. The project keeps its file names, date and modified flag. Returns the write
// status (0 success).
int WriteBackupCopy(TProjectParameters& project);
// A backup is due on a tick with tag 0 while a project is open and modified.
bool BackupDue(bool projectOpen, bool modified, int tag);
