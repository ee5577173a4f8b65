#include "ProjectLifecycle.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "ContourFile.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "OutputFile.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ProjectFile.h"
#include "ProjectInfo.h"
#include "ProjectScan.h"
#include "ReadNotes.h"
#include "SelectionForm.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TemplateList.h"
#include "TextFiles.h"

TProjectHost::~TProjectHost() = default;

namespace {

const QString openHelp = QStringLiteral("Projekt_Öffnen");
const QString saveHelp = QStringLiteral("Projekt_Speichern");
const QString addHelp = QStringLiteral("Projekt_Importieren_Projekt");
const QString importedFrom = QStringLiteral("Project imported from: ");

bool isAbort(int answer)
{
    // "Abort" of these questions, or the title bar's close.
    return answer == mrCancel || answer == mrAbort;
}

QString withExtension(const QString& file, const char* extension)
{
    QString result;
    ForceExtension(file, QLatin1String(extension), true, result);
    return result;
}

QString loadingText(const QString& file, const QString& phase)
{
    return QStringLiteral("Loading project: ") + QLatin1Char('\n') + file + QLatin1Char('\n') + phase;
}

void showError(const QString& text, const QString& help)
{
    ShowMessageBoxHelp(text, MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), help);
}

// The side-file names of one body (mesh, point images, cloud) as they were before a save.
struct TSideFileNames {
    TBodyRecord* Body = nullptr;
    QString Mesh;
    QString Chips;
    QString Cloud;
};

// A sample saved under another name keeps the names of the sample's mesh, point-image and cloud
// files, so the save wrote them under those names (beside the sample: over its files). The copy's
// side files go with the copy, under its name. Returns what to put back if the save fails.
std::vector<TSideFileNames> detachSampleSideFiles()
{
    std::vector<TSideFileNames> names;
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        TBodyRecord* body = ProjectObjects.Object(i);
        if (!body)
            continue;
        TSideFileNames kept{body, body->Triangles.MeshName, body->PointImages ? body->PointImages->FileName : QString(),
                            body->PointCloud ? body->PointCloud->PointCloud : QString()};
        body->Triangles.MeshName.clear();
        if (body->PointImages)
            body->PointImages->FileName.clear();
        if (body->PointCloud)
            body->PointCloud->PointCloud.clear();
        names.push_back(std::move(kept));
    }
    return names;
}

void restoreSideFiles(const std::vector<TSideFileNames>& names)
{
    for (const TSideFileNames& kept : names) {
        if (ProjectObjects.IndexOfObject(kept.Body) < 0)
            continue;
        kept.Body->Triangles.MeshName = kept.Mesh;
        if (kept.Body->PointImages)
            kept.Body->PointImages->FileName = kept.Chips;
        if (kept.Body->PointCloud)
            kept.Body->PointCloud->PointCloud = kept.Cloud;
    }
}

}  // namespace

bool SaveAsksBeforeReplacing(const QString& chosen, const QString& own)
{
    const QFileInfo target(chosen);
    if (!target.exists() || target.isDir())
        return false;
    if (own.isEmpty())
        return true;
    const QFileInfo ownFile(withExtension(own, ".tvj"));
    if (ownFile.exists())
        return ownFile.canonicalFilePath() != target.canonicalFilePath();
    return QDir::cleanPath(ownFile.absoluteFilePath()) != QDir::cleanPath(target.absoluteFilePath());
}

QStringList LoadStatusMessages(int loadStatus, const QStringList& missingImages)
{
    static const std::pair<int, const char*> texts[] = {
        {ProjectImageCoordinatesUnread, "Image coordinate file could not be loaded"},
        {ProjectImageFileMissing, "Image file could not be loaded"},
        {ProjectImageCameraUnread, "Camera file could not be loaded"},
        {ProjectImageSizeDiffers, "Bitmap size is not equal to sensor size"},
    };
    QStringList messages;
    for (const auto& [bit, text] : texts) {
        if (!(loadStatus & bit))
            continue;
        QString message = QLatin1String(text);
        // The user learns which file was looked for and where, not only that one is missing.
        if (bit == ProjectImageFileMissing) {
            for (qsizetype i = 0; i < std::min<qsizetype>(missingImages.size(), MissingImagesNamed); ++i)
                message += QLatin1Char('\n') + QDir::toNativeSeparators(missingImages.at(i));
            if (missingImages.size() > MissingImagesNamed)
                message += QStringLiteral("\n... and %1 more").arg(missingImages.size() - MissingImagesNamed);
        }
        messages << message;
    }
    return messages;
}

QString ProjectSourceName(int type)
{
    switch (type) {
    case ProjectSourceTevo:
    case ProjectSourceTevoImport: return QStringLiteral("Tevo");
    case ProjectSourceStereo: return QStringLiteral("Duplora");
    case ProjectSourceAiconStudio:
    case ProjectSourceAiconDpa: return QStringLiteral("AICON DPA");
    case ProjectSourceAxOri: return QStringLiteral("Ax.Ori");
    case ProjectSourceBundle: return QStringLiteral("Bundle (Dresden)");
    case ProjectSourceIWitness: return QStringLiteral("iWitness");
    case ProjectSourceAgisoft: return QStringLiteral("Agisoft");
    default: return {};
    }
}

void InsertDescriptionHead(QStringList& description, const QString& line)
{
    description.prepend(line);
}

const char* const ProjectOpenedWithNotes = "The project is opened, but this was not taken:";
const char* const ProjectAddedWithNotes = "The project is added, but this was not taken:";

const char* const ProjectOpenElsewhereWarning =
    "This project is also open in another running copy of Tevo. Saves from the two copies replace each "
    "other: save it in one copy only.";

TProjectLifecycle::TProjectLifecycle(TProjectHost& host) : host_(host) {}

void TProjectLifecycle::NewProject()
{
    inUse_.Release();
    CurrentProject = std::make_unique<TProjectParameters>();
    // A new project has no folder until it is saved: protocols go to the per-user data folder.
    ReportFolder.clear();
    host_.ProjectChanged();
    host_.RebuildProjectTree();
    InitAlgorithmParameters(AlgorithmSettings);
}

// After an open: the first shown (or listed) image and the first object become current, bodies get
// their extents, and the project has a description to add to.
void TProjectLifecycle::selectOpenedData()
{
    if (ProjectImages.Count() > 0) {
        // Every image's residual statistics, not only those of the last one its coordinates were read for.
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (TImageRecord* image = ProjectImages.Object(i))
                ComputeResidualRMS(*image);
        TImageRecord* shown = host_.FirstWindowImage();
        CurrentImage = shown ? shown : ProjectImages.Object(0);
        host_.SelectCurrentImage();
    }
    if (!CurrentObject && ProjectObjects.Count() > 0)
        CurrentObject = ProjectObjects.Object(0);
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        if (TBodyRecord* body = ProjectObjects.Object(i))
            RefreshBodyExtents(*body);
    if (!CurrentProject->Description)
        CurrentProject->Description = std::make_unique<QStringList>();
}

// Mends an added project's object under a name the open project already uses: two objects of one
// name left every lookup by name, the tree and the object file with the first one only.
static void renameAddedBodies(const QSet<const TBodyRecord*>& bodiesBefore,
                              const QSet<const TImageRecord*>& imagesBefore, const QString& file)
{
    const auto takenBefore = [&](const QString& name) {
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            if (bodiesBefore.contains(ProjectObjects.Object(i)) &&
                ProjectObjects.Key(i).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    std::vector<std::pair<QString, QString>> renamed;
    for (int i = 0; i < ProjectObjects.Count(); ++i) {
        const TBodyRecord* body = ProjectObjects.Object(i);
        const QString name = ProjectObjects.Key(i);
        if (bodiesBefore.contains(body) || !takenBefore(name))
            continue;
        const QString newName = ProjectObjects.RenameBodyToNewName(i);
        renamed.emplace_back(name, newName);
        NoteNotTaken(file, 0, QString(),
                     QStringLiteral("the open project already has an object \"%1\"; the added one is \"%2\"")
                         .arg(name, newName));
    }
    // The added images keep working on their own object.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        if (!image || imagesBefore.contains(image))
            continue;
        for (const auto& [from, to] : renamed)
            if (image->ObjectModelName.compare(from, Qt::CaseInsensitive) == 0) {
                image->ObjectModelName = to;
                break;
            }
    }
}

int TProjectLifecycle::failOpen(int status, bool replace)
{
    // What was read so far is dropped: the file stays as it is and the new project stays empty.
    // Read into an open project, it stays as far as it came: clearing would take the project too.
    if (replace) {
        ClearProjectData();
        NewProject();
    }
    host_.HideProgressBar();
    host_.SetBusy(false);
    host_.HideWaitMessage();
    host_.RebuildProjectTree();
    host_.UpdateMenuState();
    tellRecovered();
    return status;
}

void TProjectLifecycle::collectRecovered(const QString& file)
{
    const QFileInfo info(file);
    const QString notice = RecoveredKeptNotice(info.absolutePath(), info.completeBaseName());
    if (!notice.isEmpty())
        recovered_ += (recovered_.isEmpty() ? QString() : QStringLiteral("\n")) + notice;
}

void TProjectLifecycle::tellRecovered()
{
    if (!recovered_.isEmpty())
        ShowMessageBox(std::exchange(recovered_, QString()), MessageKind::Warning, ButtonBit(MessageButton::OK));
}

int TProjectLifecycle::stoppedOpen(const QString& file, bool replace)
{
    if (!replace) {
        failOpen(OpenCancelled, replace);
        host_.ShowStatusText(2, QStringLiteral("Loading stopped, project not added: ") + file);
        return OpenCancelled;
    }
    // One rule for every Abort of an open, at a question as in the wait window: the program is as
    // before the open, with the project that was open then (as its file holds it, which the user chose
    // to save or not), or none; an empty nameless project in its place would be a change nobody asked for.
    // The project before is opened again once this open has let go of what it holds.
    reopen_ = std::exchange(previous_, TPreviousProject());
    closeProject();
    host_.HideProgressBar();
    host_.SetBusy(false);
    host_.HideWaitMessage();
    host_.UpdateMenuState();
    tellRecovered();
    host_.ShowStatusText(2, QStringLiteral("Loading stopped, project not opened: ") + file);
    return OpenCancelled;
}

int TProjectLifecycle::OpenProject(const QString& fileName, bool replace, int type)
{
    const int status = openProject(fileName, replace, type);
    const TPreviousProject previous = std::exchange(reopen_, TPreviousProject());
    if (previous.Open) {
        const int readerStatus = lastReaderStatus_;
        if (previous.Type != 0 && QFileInfo(previous.File).isFile()) {
            openProject(previous.File, true, previous.Type);
        } else {
            NewProject();
            host_.UpdateMenuState();
        }
        host_.ShowStatusText(2, QStringLiteral("Loading stopped, project not opened: ") +
                                    QFileInfo(fileName).absoluteFilePath());
        lastReaderStatus_ = readerStatus;
    }
    return status;
}

bool TProjectLifecycle::closeForOpen()
{
    if (!SaveOrCloseProject(true, CurrentProject->Modified, true, false))
        return false;
    // Opened again when the user stops this open (under the name the question saved it as): a file of
    // the program's own kinds.
    previous_.Open = true;
    previous_.File = closedFile_;
    const QString suffix = QFileInfo(closedFile_).suffix().toLower();
    previous_.Type = suffix == QLatin1String("tvj") ? ProjectSourceTevo
                     : suffix == QLatin1String("prj") ? ProjectSourceStereo
                                                      : 0;
    return true;
}

void TProjectLifecycle::closeProject()
{
    closedFile_ = CurrentProject ? CurrentProject->FileName : QString();
    ClearProjectData();
    CurrentProject.reset();
    inUse_.Release();
    ReportFolder.clear();  // no protocol of the next calculation goes into a closed project's folder
    CurrentImage = nullptr;
    CurrentModel = nullptr;
    CurrentCamera = nullptr;
    CurrentObject = nullptr;
    host_.ProjectChanged();
    host_.RebuildProjectTree();
}

int TProjectLifecycle::openProject(const QString& fileName, bool replace, int type)
{
    lastReaderStatus_ = 0;
    previous_ = TPreviousProject();
    // Nothing opens silently: the user learns why nothing happened.
    if (!IsUserIdentityComplete(CurrentUser)) {
        showError(QStringLiteral("The project is not opened: no student is signed in (Help > Registration)"),
                  openHelp);
        return OpenCancelled;
    }
    if (!QFileInfo(fileName).isFile()) {
        showError(QStringLiteral("Project file not found: ") + fileName, openHelp);
        return OpenCancelled;
    }
    if (type >= ProjectSourceAiconStudio && type <= ProjectSourceAgisoft && replace)
        return openForeignProject(fileName, type);
    if (type < ProjectSourceTevo || type > ProjectSourceStereo) {
        showError(QStringLiteral("This format is currently not supported"), openHelp);
        return OpenCancelled;
    }
    host_.CloseSplash();
    const QFileInfo info(fileName);
    const QString file = info.absoluteFilePath();

    bool access = false;
    if (type != ProjectSourceStereo) {
        WriteLogLine(QStringLiteral("Validate: ") + file);
        int accessStatus = 0;
        {
            // Mends the access check, memory question and image count reading what a save cut short replaced.
            const TProjectReadScope checking(file);
            if (checking.Status() != 0) {
                showError(checking.Message(), openHelp);
                host_.HideWaitMessage();
                return OpenCancelled;
            }
            accessStatus = CheckProjectAccess(file, false);
        }
        collectRecovered(file);
        access = accessStatus == 0;
        WriteLogLine(QStringLiteral("Validate: ") + QLatin1String(access ? "1" : "0"));
        if (!access) {
            // Another user's project is refused; a damaged or unreadable file says what it is, and which.
            QString text = ProjectAccessMessage(accessStatus);
            if (accessStatus != AccessRefused)
                text += QLatin1Char('\n') + QDir::toNativeSeparators(file);
            ShowMessageBox(text, MessageKind::Error, ButtonBit(MessageButton::OK));
            host_.HideWaitMessage();
            tellRecovered();
            return OpenCancelled;
        }
    }

    if (replace) {
        if (CurrentProject && !closeForOpen())
            return OpenCancelled;
        NewProject();
        CurrentProject->AccessValidated = access;
        host_.RebuildProjectTree();
    } else if (!CurrentProject) {
        NewProject();
    }

    host_.ShowStatusText(1, QStringLiteral("Loading project: ") + file);
    host_.SetBusy(true);
    // The user may stop the open with the wait window's abort button; an added project goes on to its
    // end, since stopping it would leave part of it in the open project.
    if (replace)
        host_.AllowWaitAbort();
    host_.ShowWaitMessage(loadingText(file, QStringLiteral("Start")));
    host_.SetCurrentFolder(info.absolutePath());
    host_.ShowProgressBar();
    // Mends an open that only the pictures could stop: every read of the project's files asks the
    // wait window, and its abort ends the open (the answer is kept: the next note clears the window's).
    TReadAbortCheck aborted([this] { return host_.WaitAborted(); });

    int status = 0;
    int loadStatus = 0;
    bool noBitmaps = false;
    bool coordinateFile = false;
    QString namedPoints;  // the first existing coordinate file an image names
    QStringList missingImages;
    // Added to an open project, the file's images may take other numbers: its side files, which name
    // them by the file's numbers, are read into them by these.
    QStringList fileNumbers;
    QSet<const TImageRecord*> before;
    QSet<const TBodyRecord*> bodiesBefore;
    if (!replace) {
        for (int i = 0; i < ProjectImages.Count(); ++i)
            before.insert(ProjectImages.Object(i));
        for (int i = 0; i < ProjectObjects.Count(); ++i)
            bodiesBefore.insert(ProjectObjects.Object(i));
    }

    if (type != ProjectSourceStereo) {
        WriteLogLine(QStringLiteral("Check: ") + file);
        int declared = 0;
        int scanStatus = 0;
        std::int64_t memory = 0;
        std::unique_ptr<QStringList> entries;
        {
            const TProjectReadScope scanning(file);
            entries = ScanProject(file, QString(), declared, scanStatus, memory);
        }
        if (aborted.Aborted())
            return stoppedOpen(file, replace);
        const int listed = entries ? static_cast<int>(entries->size()) : -1;
        if (entries)
            fileNumbers = *entries;
        WriteLogLine(QStringLiteral("Images: ") + QString::number(listed));
        if (memory > HighProjectMemory) {
            const int answer = ShowMessageBoxHelp(
                QStringLiteral("High memory request for images: ") + QString::number(memory / 1048576) +
                    QStringLiteral(" MB") + QLatin1Char('\n') + QStringLiteral("Load project without bitmaps?"),
                MessageKind::Warning,
                ButtonSet({MessageButton::Yes, MessageButton::Cancel, MessageButton::Ignore, MessageButton::Help}),
                openHelp);
            if (isAbort(answer))
                return stoppedOpen(file, replace);
            noBitmaps = answer == mrYes;
        }
        if (listed != declared) {
            const int answer = ShowMessageBoxHelp(
                listed < 0 ? QStringLiteral("No permission to read the project file")
                           : QStringLiteral("Inconsistent number of images in project file"),
                MessageKind::Warning,
                ButtonSet({MessageButton::OK, MessageButton::Cancel, MessageButton::Ignore, MessageButton::Help}),
                openHelp);
            if (isAbort(answer))
                return stoppedOpen(file, replace);
        }
        host_.ShowWaitMessage(loadingText(file, QStringLiteral("Objects")));
        WriteLogLine(QStringLiteral("Opening project: ") + file);
    }
    // The project file and its side files are read as one save: no other copy commits meanwhile.
    std::optional<TProjectReadScope> reading(std::in_place, file);
    // What any reader of the project's files leaves out is told in one message at the end.
    const TReadNotes notes;
    ReadProjectFile(CurrentProject.get(), file, status, type == ProjectSourceTevoImport);
    // A stopped read reads no further line: what the reader made of the rest (no access lines) is no
    // status of the file.
    if (aborted.Aborted())
        status = OpenCancelled;
    if (type != ProjectSourceStereo)
        WriteLogLine(QStringLiteral("Reading project: ") + QString::number(status));
    lastReaderStatus_ = status;
    if (aborted.Aborted())
        return stoppedOpen(file, replace);
    if (status == AccessRefused) {
        showError(QStringLiteral("No permission to read the project file"), openHelp);
        return failOpen(OpenCancelled, replace);
    }
    // Why nothing was read, when the reader knows (a folder locked by another program).
    const QString readerMessage = ProjectOpenMessage();
    if (status != 0 && !readerMessage.isEmpty() && notes.Empty()) {
        showError(readerMessage, openHelp);
        return failOpen(OpenCancelled, replace);
    }
    // Only a project file that cannot be read as a whole is not opened, and the message names it.
    if (const QString failure = ProjectFileFailure(); !failure.isEmpty()) {
        showError(QLatin1String(replace ? "The project is not opened:" : "The project is not added:") +
                      QLatin1Char('\n') + failure,
                  replace ? openHelp : addHelp);
        return failOpen(OpenCancelled, replace);
    }
    // A damaged value in one of the project's files refused the whole project: now the project opens
    // with everything else, and the message at the end names what was not taken (a reader that ended
    // with a status but named nothing, at least by the file's name).
    if (status != 0 && notes.Empty()) {
        const QString text = StatusText(status);
        NoteNotTaken(file, 0, QString(),
                     QStringLiteral("reading ended with error ") + QString::number(status) +
                         (text.isEmpty() ? QString() : QStringLiteral(" (") + text + QLatin1Char(')')));
    }

    CurrentProject->FileName = file;
    std::map<int, TImageRecord*> added;
    if (!replace) {
        std::vector<TImageRecord*> fresh;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (TImageRecord* image = ProjectImages.Object(i); image && !before.contains(image))
                fresh.push_back(image);
        bool numbers = fresh.size() == static_cast<size_t>(fileNumbers.size());
        for (size_t k = 0; numbers && k < fresh.size(); ++k) {
            int number = 0;
            numbers = TextToInt(fileNumbers[static_cast<qsizetype>(k)], number) &&
                      added.emplace(number, fresh[k]).second;
        }
        if (!numbers)
            added.clear();
        renameAddedBodies(bodiesBefore, before, file);
    }
    host_.ShowWaitMessage(loadingText(file, QStringLiteral("Images")));
    const bool withoutBitmaps = noBitmaps || ApplicationSettings.LoadWindows == 2;
    const bool projectFile = type != ProjectSourceStereo;
    const int images = ProjectImages.Count();
    // The pictures are no part of any save: other saves of the folder go on while they load.
    QStringList laterReads;
    for (int i = 0; i < images; ++i)
        laterReads << ProjectImageSideFiles(i, false);
    laterReads << withExtension(file, ".con") << withExtension(file, ".pho");
    laterReads.removeDuplicates();
    reading->Release(laterReads);
    const QString ownPoints = withExtension(file, ".pho");
    for (int i = 0; i < images; ++i) {
        // Mends a project kept without ".con" and ".pho" after an abort, which a later save wrote without its image points.
        if (aborted.Aborted())
            return stoppedOpen(file, replace);
        int imageStatus = 0;
        LoadProjectImage(i, false, withoutBitmaps, imageStatus, projectFile);
        loadStatus |= imageStatus;
        host_.SetProgressPosition(static_cast<int>(std::lround(100.0 * (i + 1) / images)));
        const TImageRecord* image = ProjectImages.Object(i);
        if (image && (imageStatus & ProjectImageFileMissing))
            missingImages << QFileInfo(image->ImageFile).absoluteFilePath();
        // Only the file's own images name its points: an added project must not take the open one's.
        if (image && (replace || !before.contains(image)) && !image->ImageCoords.isEmpty()
            && QFileInfo(ReadPathOf(image->ImageCoords)).isFile()) {
            if (namedPoints.isEmpty())
                namedPoints = image->ImageCoords;
            coordinateFile = true;
        }
    }
    if (aborted.Aborted())
        return stoppedOpen(file, replace);
    const int notesBeforeSideFiles = notes.Count();
    if (projectFile) {
        const QString contours = withExtension(file, ".con");
        if (QFileInfo(ReadPathOf(contours)).isFile()) {
            // Mends a contour file that stopped reading part way being taken as read and written over by the next save.
            const int contourStatus = ReadContourFile(contours, added.empty() ? nullptr : &added);
            if (contourStatus != tsOk)
                NoteFileNotRead(contours, contourStatus);
        }
    }
    QString points = ownPoints;
    // Mends a renamed project losing its points: without its own ".pho" the file its images name is read.
    if (projectFile && !namedPoints.isEmpty() && !QFileInfo(ReadPathOf(points)).isFile())
        points = namedPoints;
    // A stereo-measurement project always has its image coordinates beside it: a missing file is told.
    if (!projectFile && !QFileInfo(ReadPathOf(points)).isFile())
        loadStatus |= ProjectImageCoordinatesUnread;
    else if ((projectFile && coordinateFile) || !projectFile) {
        // A file read past named damaged lines was read: flag 8 would call it unreadable and offer a search.
        if (!added.empty()) {
            // An added project's points went into the open project's images of the same numbers.
            for (const auto& [number, image] : added)
                if (!ImageCoordinatesReadThrough(ImportImageCoordinates(points, image, number, 0, false)))
                    loadStatus |= ProjectImageCoordinatesUnread;
        } else {
            // A stereo project's images have read the files they name: its own file replaces points of the
            // same number instead of adding them a second time.
            if (!ImageCoordinatesReadThrough(ImportImageCoordinates(points, nullptr, 0, 0, !projectFile)))
                loadStatus |= ProjectImageCoordinatesUnread;
        }
    }
    if (aborted.Aborted())
        return stoppedOpen(file, replace);
    // A contour or point line left out counts as a value not taken, as in the project's other files.
    if (status == 0 && notes.Count() > notesBeforeSideFiles)
        status = Status::FieldUnreadable;
    reading.reset();
    if (ProjectObjects.Count() > 0)
        CurrentObject = ProjectObjects.Object(0);

    // Common end of every source that read.
    CurrentProject->Directory = info.absolutePath() + QLatin1Char('/');
    ReportFolder = ProjectReportFolder(*CurrentProject);
    host_.HideWaitMessage();
    // One message, the same whichever way the project came in (menu, command line, recent list,
    // preview, dropped file): each file, line and value that was not taken.
    if (!notes.Empty())
        ShowMessageBoxHelp(QLatin1String(replace ? ProjectOpenedWithNotes : ProjectAddedWithNotes) +
                               QLatin1Char('\n') + notes.Text(),
                           MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                           replace ? openHelp : addHelp);
    for (const QString& message : LoadStatusMessages(loadStatus, missingImages))
        showError(message, openHelp);
    // A save that was cut short and is read where it left its files.
    if (!readerMessage.isEmpty())
        ShowMessageBox(readerMessage, MessageKind::Warning, ButtonBit(MessageButton::OK));
    // Mends a save completed by this open keeping a file as ".unread" without a word.
    collectRecovered(file);
    tellRecovered();
    if (status == 0 && loadStatus == 0)
        host_.AddToHistory(file);

    if (replace)
        host_.RestoreWindowLayout();
    selectOpenedData();
    InsertDescriptionHead(*CurrentProject->Description, importedFrom + ProjectSourceName(type));
    if (type != ProjectSourceTevo)
        CurrentProject->Modified = true;

    finishOpen();
    if (replace)
        CurrentProject->Modified = false;
    // Two copies may work on one project, but their saves replace each other. A sample is never
    // saved in place, and its folder gets no mark of use.
    if (replace && !CurrentProject->WriteProtected && inUse_.Hold(file))
        ShowMessageBox(QLatin1String(ProjectOpenElsewhereWarning), MessageKind::Warning, ButtonBit(MessageButton::OK));
    else if (replace && !inUse_.Message().isEmpty())
        ShowMessageBox(inUse_.Message(), MessageKind::Warning, ButtonBit(MessageButton::OK));
    return status != 0 ? status : loadStatus;
}

void TProjectLifecycle::finishOpen()
{
    host_.HideProgressBar();
    host_.ShowFramesByLayout();
    host_.UpdateMenuState();
    host_.UpdateProjectTree();
    host_.SetProjectCaption();
    host_.SelectProjectNode();
    host_.SetBusy(false);
    host_.HideWaitMessage();
}

bool TProjectLifecycle::SaveOrCloseProject(bool ask, bool save, bool close, bool writeAlways)
{
    if (!CurrentProject) {
        host_.HideRightFrames();
        return true;
    }
    bool result = true;
    bool modifiedPictures = false;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (const TImageRecord* image = ProjectImages.Object(i))
            // Mends a drawing lost unasked: closing frees the windows, so a picture changed only in one counts.
            modifiedPictures = modifiedPictures ||
                               (close ? HasUnsavedPicture(*image) : image->Picture && image->Picture->Modified());

    bool declined = false;  // the user answered No to saving the project
    if (save && ask) {
        const int answer = ShowMessageBoxHelp(
            QStringLiteral("Save modified project?"), MessageKind::Confirmation,
            ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Cancel, MessageButton::Help}), saveHelp);
        if (answer != mrYes && answer != mrNo)
            return false;
        save = answer == mrYes;
        declined = !save;
    }
    bool archive = false;
    QString target = CurrentProject->FileName;
    const auto chooseTarget = [&]() -> bool {
        // Saving on the question (closing, quitting) and Save as meet the same refusals as Project >
        // Save: the dialog says why it asks for another name there too.
        const QString reason = SaveAsReason(*CurrentProject);
        // A file that cannot be saved where it is is proposed where it can, under a free name: the
        // old name's place could only be refused again, and Return would never leave the project.
        const QString proposal = reason.isEmpty() ? CurrentProject->FileName : SaveCopyProposal(CurrentProject->FileName);
        if (!host_.ChooseProjectFile(proposal, target, archive, reason))
            return false;
        // A name the project file cannot keep is refused wherever it came from; nothing is written.
        if (const QString refusal = ProjectNameRefusal(target); !refusal.isEmpty()) {
            ShowMessageBoxHelp(refusal, MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                               saveHelp);
            return false;
        }
        if (archive)
            LayoutSettings.IgnorePathNames = 1;
        return true;
    };
    if (save && !chooseTarget())
        return false;
    if (modifiedPictures) {
        const int answer = ShowMessageBoxHelp(QStringLiteral("Save new or modified images?"), MessageKind::Confirmation,
                                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                              saveHelp);
        if (answer == mrYes) {
            // Mends a saved picture that no project names: the project is written with the pictures'
            // new names, a sample as a copy chosen first, so that its pictures go beside the copy.
            const bool projectUnsaved = !save && !writeAlways && !declined;
            if (projectUnsaved && CurrentProject->WriteProtected) {
                if (!chooseTarget())
                    return false;
                save = true;
            }
            QStringList names;
            for (int i = 0; i < ProjectImages.Count(); ++i)
                names << (ProjectImages.Object(i) ? ProjectImages.Object(i)->ImageFile : QString());
            // A new picture goes beside the project it is saved with, not into the folder it was read from.
            const QString readFrom = CurrentProject->Directory;
            if (save && !target.isEmpty())
                CurrentProject->Directory = QFileInfo(target).absolutePath() + QLatin1Char('/');
            host_.SaveModifiedImages(close);
            CurrentProject->Directory = readFrom;
            bool renamed = false;
            for (int i = 0; i < ProjectImages.Count() && i < names.size(); ++i)
                renamed = renamed || (ProjectImages.Object(i) && ProjectImages.Object(i)->ImageFile != names[i]);
            if (projectUnsaved && !save && renamed) {
                if ((CurrentProject->FileName.isEmpty() || !SaveAsReason(*CurrentProject).isEmpty()) && !chooseTarget())
                    return false;
                save = true;
            }
        }
    }
    if ((writeAlways || save) && !target.isEmpty()) {
        // The project keeps the name it was read under until the write succeeded: a sample file is
        // refused as target by that name.
        const bool sampleCopy = CurrentProject->WriteProtected &&
                                QFileInfo(withExtension(target, ".tvj")).absoluteFilePath() !=
                                    QFileInfo(withExtension(CurrentProject->FileName, ".tvj")).absoluteFilePath();
        std::vector<TSideFileNames> sampleSideFiles;
        if (sampleCopy)
            sampleSideFiles = detachSampleSideFiles();
        const int status = WriteProjectFile(CurrentProject.get(), target, archive);
        if (status != 0)
            restoreSideFiles(sampleSideFiles);
        if (status == 0) {
            target = withExtension(target, ".tvj");
            if (QFileInfo(target).absoluteFilePath() != QFileInfo(CurrentProject->FileName).absoluteFilePath())
                CurrentProject->WriteProtected = false;
            CurrentProject->FileName = target;
            if (!inUse_.Hold(target) && !inUse_.Message().isEmpty())
                ShowMessageBox(inUse_.Message(), MessageKind::Warning, ButtonBit(MessageButton::OK));
            // The project's folder and its protocols go where the project now lies.
            CurrentProject->Directory = QFileInfo(target).absolutePath() + QLatin1Char('/');
            ReportFolder = ProjectReportFolder(*CurrentProject);
            CurrentProject->Modified = false;
            for (int i = 0; i < ProjectImages.Count(); ++i)
                if (TImageRecord* image = ProjectImages.Object(i))
                    image->Modified = false;
            host_.AddToHistory(CurrentProject->FileName);
            // Which file that the open did not read whole the save kept, and where, said once.
            if (const QString notice = ProjectSaveNotice(); !notice.isEmpty())
                ShowMessageBox(notice, MessageKind::Warning, ButtonBit(MessageButton::OK));
        } else {
            // Nothing was saved: the project stays open and modified, and is not listed as recent.
            showError(SaveFailureText(*CurrentProject, target, ProjectSaveMessage()), saveHelp);
            CurrentProject->Modified = true;
            result = false;
            close = false;
        }
        QDir::setCurrent(QFileInfo(target).absolutePath());
        host_.SetProjectCaption();
        host_.UpdateProjectTree();
        LayoutSettings.IgnorePathNames = 0;
    }
    if (close) {
        closeProject();
        result = true;
    }
    host_.HideRightFrames();
    return result;
}

QString SaveFailureText(const TProjectParameters& project, const QString& target, const QString& reason)
{
    QString why = reason;
    // The writer refuses a sample's own file without a word of its own.
    if (why.isEmpty() && project.WriteProtected &&
        QFileInfo(withExtension(target, ".tvj")).absoluteFilePath() ==
            QFileInfo(withExtension(project.FileName, ".tvj")).absoluteFilePath())
        why = SaveAsReason(project);
    // A full disk, a name too long, or a link, pipe, device or folder in a file's place was told as a
    // read-only file: a reason that names such a cause stands alone; any other goes under the read-only line.
    static const QLatin1String otherCauses[] = {
        QLatin1String("\" is a symbolic link, not a file"),
        QLatin1String("\" is a device or pipe, not a file"),
        QLatin1String("\" is a folder where a file belongs"),
    };
    if (why.contains(WriteFailureCause(ENOSPC)) || why.contains(WriteFailureCause(ENAMETOOLONG)) ||
        std::any_of(std::begin(otherCauses), std::end(otherCauses), [&](QLatin1String c) { return why.contains(c); }))
        return why;
    QString text = QStringLiteral("Read-only file can not be overwritten");
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    return text;
}

QString SaveCopyProposal(const QString& fileName)
{
    // A name the project file cannot keep is proposed in its own folder, cleaned, when that folder
    // can be written: Return then saves it where it was.
    QString folder = QFileInfo(fileName).absolutePath();
    const bool nameOnly = !ProjectNameRefusal(fileName).isEmpty() &&
                          ProjectNameRefusal(QDir(folder).filePath(QStringLiteral("x.tvj"))).isEmpty();
    if (!nameOnly || !QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
        folder = QDir::homePath();
    QString base;
    for (const QChar c : QFileInfo(fileName).completeBaseName())
        base += c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                    ? QChar(QLatin1Char(' '))
                    : c;
    base = base.trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Project");
    QString proposal = QDir(folder).filePath(base + QStringLiteral(".tvj"));
    for (int n = 2; QFileInfo::exists(proposal); ++n)
        proposal = QDir(folder).filePath(base + QLatin1Char(' ') + QString::number(n) + QStringLiteral(".tvj"));
    return proposal;
}

QString SaveAsReason(const TProjectParameters& project)
{
    if (project.FileName.isEmpty())
        return {};
    if (const QString refusal = ProjectNameRefusal(project.FileName); !refusal.isEmpty())
        return refusal;
    if (project.WriteProtected)
        return QStringLiteral("This is a sample project: save it under another name.");
    // The mark Project > Properties shows as "Read only".
    if (IsFileReadOnly(project.FileName))
        return QStringLiteral("The project file is write-protected: save it under another name.");
    // The save writes beside the file and renames it into place.
    if (!QFileInfo(QFileInfo(project.FileName).absolutePath()).isWritable())
        return QStringLiteral("The project folder is write-protected: save the project in another folder.");
    return {};
}

bool TProjectLifecycle::SaveProject()
{
    if (!CurrentProject)
        return false;
    // A project without a name, a sample and a name the file cannot keep go to the dialog; a
    // write-protected file or folder is written, and the failure says why.
    const bool elsewhere = CurrentProject->FileName.isEmpty() || CurrentProject->WriteProtected ||
                           !ProjectNameRefusal(CurrentProject->FileName).isEmpty();
    return SaveOrCloseProject(false, elsewhere, false, true);
}

void TProjectLifecycle::ClearProjectData()
{
    clearing_ = true;
    // The command frames end what they do while the records and windows they work on still exist.
    host_.HideRightFrames();
    // Nothing is current any more, and nothing kept may hold what goes now.
    CurrentImage = nullptr;
    CurrentObject = nullptr;
    CurrentModel = nullptr;
    CurrentCamera = nullptr;
    host_.ProjectClosing();
    host_.CloseAllImageWindows();
    if (CurrentProject)
        CurrentProject->AccessValidated = false;
    for (int i = ProjectImages.Count() - 1; i >= 0; --i)
        DeleteImageRecord(ProjectImages, i);
    UpdateImageMemory(ProjectImages);
    while (ProjectCameras.Count() > 0)
        DeleteProjectCamera(ProjectCameras.Count() - 1);
    while (ProjectObjects.Count() > 0)
        DeleteProjectObject(ProjectObjects.Count() - 1);
    while (ProjectModels.Count() > 0)
        ProjectModels.DeleteModel(ProjectModels.Count() - 1);
    // Mends the previous project's templates being listed and saved with the next one.
    ResetTemplateLists();
    ClearSelectFormEntries();
    InitAlgorithmParameters(AlgorithmSettings);
    clearing_ = false;
}
