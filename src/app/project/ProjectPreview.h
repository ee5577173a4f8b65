#pragma once
// What the project preview shows, without its window: the project files of a folder with their
// dates and image counts, the summary lines of a project, and its pictures decoded reduced.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

#include "UiHelperRules.h"

class TProjectParameters;

struct TPreviewRow {
    QString Name;      // as found: relative to the folder when sub-folders were searched
    QString FullPath;  // the folder followed by the name
    TDateTime Time = 0;
    int Images = 0;
};

struct TPreviewListing {
    std::vector<TPreviewRow> Rows;
    int Examined = 0;  // project files looked at, accepted by the filter or not
    bool Aborted = false;
};

// The folder as listed: with a trailing separator.
QString PreviewFolder(const QString& folder);
// The file of a list row: the folder followed by the name unless the name holds a folder itself
// and is absolute.
QString PreviewFullPath(const QString& folder, const QString& name);
// The ".tvj" then the ".prj" files of the folder (and its sub-folders), each with the image count
// read from the file. abort, when given, is polled between files.
TPreviewListing ListPreviewProjects(const QString& folder, bool subFolders, const FileFilterRecord& filter,
                                    const std::atomic_bool* abort = nullptr);
// For tests: called by ListPreviewProjects with the folder before it reads, on the thread that
// lists, so that a test can hold a listing while it acts on the window. nullptr removes the hook.
void SetPreviewListingHook(std::function<void(const QString& folder)> hook);
// Status panel 0: "<rows> of <examined> Files".
QString PreviewCountText(const TPreviewListing& listing);
// The Details view of a summary read by ReadProjectSummary.
QStringList PreviewDetailsLines(const TProjectParameters& project);

struct TPreviewTile {
    int Caption = 0;  // the image's place in the project, from 1
    QString File;
};
// The Images view's tiles in the order they are made: from the last image file to the first, only
// files that exist; relative names are taken in the project's folder.
std::vector<TPreviewTile> PreviewTiles(const QStringList& imageFiles, const QString& projectFolder);
// The picture decoded at most box large (proportions kept), reduced while decoding; null when the
// file gives none. fullSize, when given, gets the picture's own size.
QImage DecodePreviewPicture(const QString& file, QSize box, QSize* fullSize = nullptr);
// A tile's hint: the file name and the picture's own size, "name (width x height)".
QString PreviewTileHint(const QString& file, QSize pictureSize);
// Where the folder tree starts: the open project's folder, else (no project, or its folder gone)
// the process's current folder.
QString PreviewStartFolder(const QString& projectFile);
