/*
 * Keeps the recent-project list and its menu captions, routes files dropped onto the main window
 * to project opening, camera import or image loading, and writes the open project's backup copy.
 * Dropped files are classified by extension, and a project file ends the loop because opening it
 * replaces the project that later files would join. Each image addition first passes the
 * large-memory check, which updates and reads the shared ProjectImages totals. The backup writer
 * records the image coordinate names, camera files and flags, creation date, modified flag and
 * IgnorePathNames setting, and puts them back after writing.
 */
#include "RecentProjects.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "CameraFile.h"
#include "CameraRecord.h"
#include "MessageForms.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectLifecycle.h"
#include "ReadNotes.h"
#include "Services.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "TextFiles.h"
#include "UserSettings.h"

void TProjectHistory::Add(const QString& fileName, bool append)
{
    AddToHistoryList(entries_, fileName, append);
}

QString TProjectHistory::Caption(int index) const
{
    // Captions number from 1, so index 0 with entry "C:/a.tvj" gives "1: C:/a.tvj". An index
    // outside the list gives an empty path through QStringList::value, so the caption ends after
    // ": ".
    return QString::number(index + 1) + QStringLiteral(": ") + entries_.value(index);
}

QString LargeImageMemoryText()
{
    return QStringLiteral("Total data size of images is very large!") + QLatin1Char('\n') +
           QStringLiteral("You should remove image windows or bitmaps.");
}

bool LargeImageMemoryAccepted()
{
    // The totals are refreshed first, so the comparison sees the windows open now and not the
    // figure from an earlier check.
    UpdateImageMemory(ProjectImages);
    // Once the warning has been shown, further images pass without asking. Only OK goes on; Abort,
    // Help or any other result counts as not going on.
    if (ProjectImages.WindowMemoryTotal <= LargeImageMemory || ApplicationSettings.LargeImageWarningShown)
        return true;
    return ShowMessageBox(LargeImageMemoryText(), MessageKind::Warning,
                          ButtonSet({MessageButton::OK, MessageButton::Abort, MessageButton::Help}),
                          Status::VeryLargeImageData) == mrOK;
}

QString HistoryFileName(const QString& caption)
{
    // The accelerator mark stands before the first ":"; marks in the name are doubled.
    const qsizetype colon = caption.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    // Only the first colon splits, so a drive letter's colon stays in the name: "&1: C:/P&&L.tvj"
    // gives "C:/P&&L.tvj" after trimming and "C:/P&L.tvj" after undoubling.
    QString name = caption.mid(colon + 1).trimmed();
    name.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return name;
}

int ProjectTypeOfFile(const QString& fileName)
{
    // A ".prj" opens as a stereo project: as an import of the program's own kind its missing access lines
    // would refuse every such file.
    return fileName.endsWith(QLatin1String(".prj")) ? ProjectSourceStereo : ProjectSourceTevo;
}

DroppedFileKind ClassifyDroppedFile(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // The extension is compared in lower case, so "A.TVJ" is also a project here, unlike in
    // ProjectTypeOfFile, which minds the case.
    if (extension == QLatin1String("tvj"))
        return DroppedFileKind::Project;
    if (extension == QLatin1String("prj"))
        return DroppedFileKind::StereoProject;
    if (extension == QLatin1String("cam"))
        return DroppedFileKind::Camera;
    // Any other extension, or none, falls through to Image; whether the file really is one is
    // checked later by IsValidImageFile.
    return DroppedFileKind::Image;
}

bool HandleDroppedFiles(const QStringList& files, TProjectLifecycle& lifecycle, TevoServices& services,
                        const std::function<void(const QString&)>& setFolder)
{
    bool changed = false;
    services.SetProgressPosition(0);
    services.ShowProgressBar();
    QStringList seen;
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i) {
        const QString& file = files[i];
        // A name repeated in one drop is handled once. The test compares the text as given, so two
        // spellings of one path both pass.
        if (seen.contains(file))
            continue;
        seen << file;
        // The folder changes before the kind is tested, so a file that is skipped later still
        // leaves its folder current.
        if (setFolder)
            setFolder(QFileInfo(file).absolutePath());
        else
            QDir::setCurrent(QFileInfo(file).absolutePath());
        const DroppedFileKind kind = ClassifyDroppedFile(file);
        if (kind == DroppedFileKind::Project || kind == DroppedFileKind::StereoProject) {
            // Only the stereo import moves the bar to 50 and then 100 around the open; a native
            // project open leaves it where it was.
            if (kind == DroppedFileKind::StereoProject)
                services.SetProgressPosition(50);
            lifecycle.OpenProject(file, true, kind == DroppedFileKind::Project ? ProjectSourceTevo : ProjectSourceStereo);
            if (kind == DroppedFileKind::StereoProject)
                services.SetProgressPosition(100);
            changed = true;
            // Opening replaces the open project, so files after a project file in the drop are not
            // handled.
            break;
        }
        // Camera files and images need an open project to join. A name that is not an existing
        // regular file is passed over without a message.
        if (!CurrentProject || !QFileInfo(file).isFile())
            continue;
        if (kind == DroppedFileKind::Camera) {
            TCameraSlot slot;
            auto preset = std::make_unique<TCameraRecord>();
            InitCameraRecord(*preset, 0);
            slot.SetOwned(std::move(preset));
            int status = 0;
            const TReadNotes notes;
            const int read = ImportCamera(file, slot, 0, status, true);
            // A camera file that did not read used to vanish without a word.
            if (read == 0 || status != 0) {
                // When the read count is 0 but the status is 0, tsUnusable is reported instead, so
                // the message never says "Error 0".
                const int shown = status != 0 ? status : int(tsUnusable);
                ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(shown) + QStringLiteral(" reading file\r") +
                                       file + QLatin1Char('\r') + CameraImportMessage(shown, file) +
                                       (notes.Empty() ? QString() : QLatin1Char('\r') + notes.Text()),
                                   MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                   QStringLiteral("Kameras_Kameraliste"));
            } else if (!notes.Empty()) {
                ShowMessageBoxHelp(QStringLiteral("The camera is loaded, but this was not taken:\n") + notes.Text(),
                                   MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                   QStringLiteral("Kameras_Kameraliste"));
            }
            // The project is marked modified whether or not the import succeeded.
            CurrentProject->Modified = true;
            changed = true;
            continue;
        }
        if (!IsValidImageFile(file))
            continue;
        // The bar shows the share of the drop handled so far. For the third of four files (i = 2),
        // lround(100.0 * 2 / 4) gives 50.
        services.SetProgressPosition(static_cast<int>(std::lround(100.0 * i / count)));
        // Declining the memory warning stops the whole drop, not just this image.
        if (!LargeImageMemoryAccepted())
            break;
        // The image takes the first free number; when none is found, 0 is passed.
        services.AddImageToProject(nullptr, file, NextFreeImageNumber(ProjectImages, 0).value_or(0));
        CurrentProject->Modified = true;
        changed = true;
    }
    // The bar is hidden on every way out of the loop, including after a project opened or the
    // warning was declined.
    services.HideProgressBar();
    return changed;
}

QString BackupFileName(const TProjectParameters& project)
{
    // A project never saved always gets this one name, so each unsaved project's backup writes
    // over the previous one.
    if (project.FileName.isEmpty())
        return UserDataFolder() + QStringLiteral("$Backup_.tvj");
    // A sample's folder is not the user's: the autosave wrote its copies (and the Open dialog listed
    // them) there.
    if (project.WriteProtected)
        return UserDataFolder() + QStringLiteral("$Backup_") + QFileInfo(project.FileName).completeBaseName() +
               QStringLiteral(".tvj");
    return AutoSaveFileName(project);
}

int WriteBackupCopy(TProjectParameters& project)
{
    // Writing names the images' coordinate files after the file written and dates the project: the
    // backup must leave both as they were.
    std::vector<QString> coordinateFiles;
    // An image slot without an object keeps an empty placeholder, so the indices stay aligned with
    // ProjectImages for the restore below.
    coordinateFiles.reserve(static_cast<size_t>(ProjectImages.Count()));
    for (int i = 0; i < ProjectImages.Count(); ++i)
        coordinateFiles.push_back(ProjectImages.Object(i) ? ProjectImages.Object(i)->ImageCoords : QString());
    const double date = project.CreationDate;
    const double time = project.CreationTime;
    const bool modified = project.Modified;
    // The layout setting is recorded too and put back after the write along with the project's own
    // fields.
    const std::uint8_t ignorePaths = LayoutSettings.IgnorePathNames;
    // An edited camera's file is written by the user's save, not before it: the backup leaves it. A
    // camera the backup writes a file of its own for keeps naming none.
    std::vector<std::tuple<TCameraRecord*, QString, bool>> cameras;
    for (int i = 0; i < ProjectCameras.Count(); ++i) {
        TCameraRecord* camera = ProjectCameras.Object(i);
        if (!camera)
            continue;
        // Each camera's file name and flag are recorded before any flag is cleared, so the restore
        // gives back exactly the state the user had.
        cameras.emplace_back(camera, camera->CameraFile, camera->Modified);
        if (camera->Modified && !camera->CameraFile.isEmpty() && QFileInfo::exists(camera->CameraFile))
            camera->Modified = false;
    }

    // The backup's own files are the program's: it writes no file of the project, and keeps none.
    const int status = WriteProjectBackup(&project, BackupFileName(project));

    // The restore runs after the write whatever status it returned.
    for (const auto& [camera, file, edited] : cameras) {
        camera->Modified = edited;
        camera->CameraFile = file;
    }

    // Bounding by both counts keeps the loop inside the recorded list even if the image count
    // differs after the write.
    for (int i = 0; i < ProjectImages.Count() && i < static_cast<int>(coordinateFiles.size()); ++i)
        if (TImageRecord* image = ProjectImages.Object(i))
            image->ImageCoords = coordinateFiles[static_cast<size_t>(i)];
    project.CreationDate = date;
    project.CreationTime = time;
    project.Modified = modified;
    LayoutSettings.IgnorePathNames = ignorePaths;
    return status;
}

bool BackupDue(bool projectOpen, bool modified, int tag)
{
    // All three conditions are needed: a modified, open project on a tick with tag 1 gives false.
    return projectOpen && modified && tag == 0;
}
