/*
 * Finds a folder's camera files for the browser and adds the cameras of chosen files to the
 * project. FindCameraFiles runs collect twice, once per mask, into one shared vector, so every
 * ".cam" row comes before any ".ior" row. Each file must pass CameraFilePasses before
 * CountCamerasInFile imports it to count its cameras. The abort flag is checked before each file,
 * so a stopped search returns the rows it has so far. AddCameraFilesToProject reads the same two
 * extensions again, moving a ".cam" camera into the project itself.
 */
#include "CameraBrowserRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "CameraFile.h"
#include "ProgramState.h"

namespace {
// Only the text after the last dot is compared, so "a.b.CAM" counts as "cam" and a name without a
// dot matches nothing.
bool hasExtension(const QString& file, const char* extension)
{
    return QFileInfo(file).suffix().compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

void collect(const QString& folder, const QString& mask, bool recurse, const TCameraFileFilter& filter,
             const std::atomic<bool>* abort, const std::function<void(int)>& progress,
             std::vector<TCameraFileRow>& rows)
{
    // The mask filters file names only; with Subdirectories the iterator still walks every
    // sub-folder and returns matching files at any depth.
    QDirIterator it(folder, {mask}, QDir::Files | QDir::NoDotAndDotDot,
                    recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        // Checked before each file, including the first, so an early abort can return no rows at
        // all.
        if (abort && abort->load())
            return;
        const QString file = it.next();
        // A refused file is neither counted nor reported to progress.
        if (!CameraFilePasses(file, filter))
            continue;
        rows.push_back({file, QFileInfo(file).lastModified(), CountCamerasInFile(file)});
        // rows is shared by both masks, so after three ".cam" files the first ".ior" file reports
        // 4.
        if (progress)
            progress(static_cast<int>(rows.size()));
    }
}
}  // namespace

// An inactive filter passes every file without touching it; the date tests come before the text
// test, so a file is opened only when its time lies within the limits. A time equal to a limit
// passes.
bool CameraFilePasses(const QString& file, const TCameraFileFilter& filter)
{
    if (!filter.Active)
        return true;
    const QDateTime time = QFileInfo(file).lastModified();
    if (filter.After.isValid() && time < filter.After)
        return false;
    if (filter.Before.isValid() && time > filter.Before)
        return false;
    if (filter.Text.isEmpty())
        return true;
    QFile f(file);
    // A file that cannot be opened fails whenever a text is asked for.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Camera files are small; a huge file is not one.
    const QByteArray bytes = f.read(4 * 1024 * 1024);
    // Only the first 4 MiB is searched, decoded as UTF-8.
    return QString::fromUtf8(bytes).contains(filter.Text, Qt::CaseInsensitive);
}

std::vector<TCameraFileRow> FindCameraFiles(const QString& folder, bool recurse, const TCameraFileFilter& filter,
                                            const std::atomic<bool>* abort, const std::function<void(int)>& progress)
{
    std::vector<TCameraFileRow> rows;
    // An empty path or one that is not a directory gives no rows and no progress call.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return rows;
    collect(folder, QStringLiteral("*.cam"), recurse, filter, abort, progress, rows);
    collect(folder, QStringLiteral("*.ior"), recurse, filter, abort, progress, rows);
    return rows;
}

int CountCamerasInFile(const QString& file)
{
    TCameraSlot slot;
    int status = 0;
    if (hasExtension(file, "cam")) {
        ImportCamera(file, slot, 0, status, false);
        // A ".cam" file counts as at most one camera; a nonzero status or no camera gives 0.
        return status == 0 && slot.Camera ? 1 : 0;
    }
    if (hasExtension(file, "ior")) {
        int count = 0;
        // Counting passes false as the last argument, where AddCameraFilesToProject passes true.
        ImportIorCameras(file, slot, 2, status, count, false);
        return status == 0 ? count : 0;
    }
    return 0;
}

int AddCameraFilesToProject(const QStringList& files)
{
    // A file that fails or has another extension adds nothing and does not stop the loop.
    int added = 0;
    for (const QString& file : files) {
        int status = 0;
        TCameraSlot slot;
        if (hasExtension(file, "cam")) {
            ImportCamera(file, slot, 0, status, false);
            // The camera is counted only when the import left an owned record, which is moved into
            // the project.
            if (status == 0 && slot.Owned) {
                AddProjectCamera(std::move(slot.Owned));
                ++added;
            }
        } else if (hasExtension(file, "ior")) {
            // The reader adds every camera of the file itself.
            int count = 0;
            ImportIorCameras(file, slot, 2, status, count, true);
            if (status == 0)
                added += count;
        }
    }
    return added;
}
