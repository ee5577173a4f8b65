#pragma once
// The camera browser's work without widgets: finding camera files, counting their cameras, and
// adding the cameras of the chosen files to the project.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// What the browser's filter asks of a file: a text somewhere in it (letter case ignored) and a
// modification time between two limits (invalid limits are open).
struct TCameraFileFilter {
    bool Active = false;
    QString Text;
    QDateTime After;
    QDateTime Before;
};
bool CameraFilePasses(const QString& file, const TCameraFileFilter& filter);

struct TCameraFileRow {
    QString File;  // full path
    QDateTime Date;
    int Cameras = 0;
};

// The ".cam" files, then the ".ior" files of the folder (and its sub-folders when recurse is set),
// each with its date and camera count. progress is called with the number found so far and may be
// empty; abort ends the search early (the rows found so far are returned).
std::vector<TCameraFileRow> FindCameraFiles(const QString& folder, bool recurse, const TCameraFileFilter& filter,
                                            const std::atomic<bool>* abort = nullptr,
                                            const std::function<void(int)>& progress = {});
// 1 for a readable ".cam" file, the number of cameras of a ".ior" file, 0 otherwise.
int CountCamerasInFile(const QString& file);
// Adds the cameras of the files to the project (".cam" and ".ior" by extension, others skipped);
// each camera is added once. Returns the number added.
int AddCameraFilesToProject(const QStringList& files);
