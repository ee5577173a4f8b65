#include "ProjectFile.h"

#include "AlgorithmBlock.h"
#include "CameraFile.h"
#include "FolderListings.h"
#include "ImageRecord.h"
#include "LayoutBlock.h"
#include "ModelFile.h"
#include "ObjectFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ProjectImageBlocks.h"
#include "ReadNotes.h"
#include "SaveTransaction.h"
#include "ReaderGuards.h"
#include "Services.h"
#include "Settings.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TextFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QTime>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

std::function<bool(const char*)>& writeProbe()
{
    static std::function<bool(const char*)> probe;
    return probe;
}

// False when a test asked the save to stop at this stage.
bool reached(const char* stage)
{
    return !writeProbe() || writeProbe()(stage);
}

// A save stopped before its end: the new text is dropped, the previous file stays.
int abandoned(TTextFile& file)
{
    const int status = file.Status();
    file.Cancel();
    return status != tsOk ? status : tsWriteError;
}

// A file name made of the text, with characters that have no place in a file name replaced.
QString safeFileName(const QString& text, const QString& fallback)
{
    QString safe = text.trimmed();
    for (QChar& c : safe)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' ') ||
              c == QLatin1Char('.')))
            c = QLatin1Char('_');
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.isEmpty() ? fallback : safe;
}

// The files a save keeps byte for byte before it writes over them (TSaveTransaction): a file the open
// did not read whole (a note named it), and, in a save of the project file the open read, a file the
// open did not read at all (its line was damaged, names a file that is missing or another file). A file
// of another project, which Save as replaces, is no such file.
class TSaveGuard {
public:
    TSaveGuard() = default;  // keeps nothing
    TSaveGuard(const TProjectParameters& project, const QString& projectFile)
        : record_(project.FilesRead), projectFile_(FilesReadKey(projectFile))
    {
    }

    // The rule for the save's transaction.
    void watch(TSaveTransaction& save) const
    {
        if (record_)
            save.KeepBeforeReplacing([this](const QString& file) { return !why(file).isEmpty(); });
    }
    // The open named the file as not read whole.
    bool damaged(const QString& file) const
    {
        return record_ && !file.isEmpty() && QFileInfo(file).isFile() && record_->NotWhole.contains(FilesReadKey(file));
    }
    // Why the file is to be kept; empty when it is not.
    QString why(const QString& file) const
    {
        if (!record_)
            return {};
        const QString key = FilesReadKey(file);
        if (record_->NotWhole.contains(key))
            return record_->Read.contains(key) ? QStringLiteral("was not read whole when the project was opened")
                                               : QStringLiteral("could not be read when the project was opened");
        // Mends a file the project file does not name (a moved object file's place taken by the user's,
        // a line naming another file) being emptied by a save of a project read whole.
        if (projectFile_ == record_->ProjectFile && !record_->Read.contains(key))
            return record_->ProjectNotWhole || record_->NotWhole.contains(record_->ProjectFile)
                       ? QStringLiteral("was not read when the project was opened: the project file, which was not "
                                        "read whole, does not name it")
                       : QStringLiteral("was not read when the project was opened: the project file does not name it");
        return {};
    }
    // What the save kept and put in place, for the user: one line per file. What a save cut short
    // after its commit did not put in place, the next open or save that finishes it tells.
    QString told(const TSaveTransaction& save) const
    {
        QStringList lines;
        for (const TSaveTransaction::TKept& kept : save.Kept())
            if (kept.Placed)
                lines << QStringLiteral("\"%1\" %2; it is kept as it was in \"%3\".")
                             .arg(QDir::toNativeSeparators(kept.File), why(kept.File), FileNameOnly(kept.KeptAs));
        return lines.join(QLatin1Char('\n'));
    }
    // The save committed: what it wrote holds the project's data, read whole by the next open.
    void committed(const QStringList& targets) const
    {
        if (!record_)
            return;
        if (record_->NotWhole.contains(record_->ProjectFile))
            record_->ProjectNotWhole = true;
        for (const QString& target : targets) {
            record_->Read.insert(FilesReadKey(target));
            record_->NotWhole.remove(FilesReadKey(target));
        }
    }

private:
    std::shared_ptr<TFilesRead> record_;
    QString projectFile_;
};

// The camera file for the camera name in the folder: the name with ".cam", replacing a file left
// there by an earlier save; numbered only when that file belongs to another camera of the project or
// this save already writes it.
QString cameraFilePath(const TSaveTransaction& save, const QString& folder, const QString& name,
                       const TCameraRecord* camera)
{
    const auto taken = [&](const QString& path) {
        if (save.Writes(path))
            return true;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        for (int i = 0; i < ProjectCameras.Count(); ++i) {
            const TCameraRecord* other = ProjectCameras.Object(i);
            if (other && other != camera && !other->CameraFile.isEmpty() &&
                QFileInfo(other->CameraFile).absoluteFilePath() == absolute)
                return true;
        }
        return false;
    };
    const QDir dir(folder);
    QString path = dir.filePath(name + QStringLiteral(".cam"));
    for (int n = 2; taken(path); ++n)
        path = dir.filePath(name + QLatin1Char('_') + QString::number(n) + QStringLiteral(".cam"));
    return path;
}

QString absolutePath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString withExtension(const QString& file, const char* extension)
{
    QString result;
    ForceExtension(file, QLatin1String(extension), true, result);
    return result;
}

// Numeric locale identifiers of the languages the program meets; the rest default.
struct LocaleId {
    int id;
    QLocale::Language language;
    QLocale::Territory territory;
};
const LocaleId localeIds[] = {
    {1031, QLocale::German, QLocale::Germany},       {3079, QLocale::German, QLocale::Austria},
    {2055, QLocale::German, QLocale::Switzerland},   {1033, QLocale::English, QLocale::UnitedStates},
    {2057, QLocale::English, QLocale::UnitedKingdom}, {1036, QLocale::French, QLocale::France},
    {1040, QLocale::Italian, QLocale::Italy},        {3082, QLocale::Spanish, QLocale::Spain},
    {1043, QLocale::Dutch, QLocale::Netherlands},    {1045, QLocale::Polish, QLocale::Poland},
    {1029, QLocale::Czech, QLocale::CzechRepublic},  {1049, QLocale::Russian, QLocale::Russia},
    {1053, QLocale::Swedish, QLocale::Sweden},       {1044, QLocale::NorwegianBokmal, QLocale::Norway},
    {1030, QLocale::Danish, QLocale::Denmark},       {1035, QLocale::Finnish, QLocale::Finland},
    {1046, QLocale::Portuguese, QLocale::Brazil},    {2070, QLocale::Portuguese, QLocale::Portugal},
    {1041, QLocale::Japanese, QLocale::Japan},       {2052, QLocale::Chinese, QLocale::China},
};

// ---- Archive ---------------------------------------------------------------------------------

// The files an archive save copies beside the project file, each under a name of its own.
class TArchive {
public:
    TArchive(const QString& folder, TSaveTransaction& save) : folder_(QDir(folder).absolutePath()), save_(save) {}

    // Registers a file to copy (missing files and what is not a regular file are left out).
    void add(const QString& source)
    {
        const QString full = absolutePath(source);
        if (full.isEmpty() || !QFileInfo(full).isFile() || names_.contains(full))
            return;
        sources_ << full;
        names_.insert(full, QString());
    }

    // Gives every file its name: files already in the archive folder keep theirs, the others take
    // their own name unless something in the folder or in this save has it, else "name_2.ext",
    // "name_3.ext" ...: a copy never replaces a file that this save did not write.
    void assignNames()
    {
        QSet<QString> taken;
        const QDir dir(folder_);
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            taken.insert(entry.toCaseFolded());
        for (const QString& target : save_.Targets())
            if (QFileInfo(target).path() == folder_)
                taken.insert(QFileInfo(target).fileName().toCaseFolded());
        for (const QString& source : sources_)
            if (inFolder(source))
                names_[source] = QFileInfo(source).fileName();
        for (const QString& source : sources_) {
            if (inFolder(source))
                continue;
            const QFileInfo info(source);
            QString name = info.fileName();
            for (int n = 2; taken.contains(name.toCaseFolded()); ++n) {
                const QString suffix = info.completeSuffix();
                name = info.baseName() + QLatin1Char('_') + QString::number(n) +
                       (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
            }
            names_[source] = name;
            taken.insert(name.toCaseFolded());
        }
    }

    const QHash<QString, QString>& names() const { return names_; }
    QString nameOf(const QString& source) const
    {
        const QString full = absolutePath(source);
        return names_.contains(full) ? names_.value(full) : FileNameOnly(source);
    }

    // Copies the files whose name is in the list (the images) with the progress bar, then the rest,
    // into the save. 0, or the status of the first copy that failed (which fails the save).
    int copy(const QStringList& withProgress)
    {
        int status = tsOk;
        TevoServices& services = Services();
        services.ShowProgressBar();
        int done = 0;
        for (const QString& source : withProgress) {
            const int st = copyOne(absolutePath(source));
            if (status == tsOk)
                status = st;
            ++done;
            services.SetProgressPosition(static_cast<int>(std::lround(done * 100.0 / withProgress.size())));
        }
        QSet<QString> copied;
        for (const QString& source : withProgress)
            copied.insert(absolutePath(source));
        for (const QString& source : sources_)
            if (!copied.contains(source))
                if (const int st = copyOne(source); status == tsOk)
                    status = st;
        services.HideProgressBar();
        return status;
    }

private:
    bool inFolder(const QString& source) const { return QFileInfo(source).absolutePath() == folder_; }

    int copyOne(const QString& source)
    {
        if (!names_.contains(source) || inFolder(source))
            return tsOk;
        const QString target = QDir(folder_).filePath(names_.value(source));
        if (save_.Writes(target))
            return tsOk;  // the same file listed twice
        const int st = save_.Copy(source, target);
        if (st != tsOk)
            save_.Fail(st, QLatin1Char('"') + source + QStringLiteral("\" could not be copied into the archive: nothing was saved."));
        return st;
    }

    QString folder_;
    TSaveTransaction& save_;
    QStringList sources_;
    QHash<QString, QString> names_;
};

QString imageSource(const TImageRecord& image)
{
    if (image.ImageFile.isEmpty() || QFileInfo::exists(image.ImageFile) || image.ImageFolder.isEmpty())
        return image.ImageFile;
    return QDir(image.ImageFolder).filePath(FileNameOnly(image.ImageFile));
}

// ---- Objects and models ----------------------------------------------------------------------

// Writes the model file (when there are models) and exports every object with all its parts; the
// export's status, or the model file's when only that failed.
int writeModelAndObjectFiles(const QString& modelFile, const QString& objectFile, bool archive, bool namesOnly)
{
    int modelStatus = tsOk;
    if (ProjectModels.Count() > 0)
        modelStatus = WriteModelFile(modelFile, false);
    const int objectStatus = ExportObjects(objectFile, false, false, archive, 0, &ProjectObjects, -1,
                                           esPoints | esPointCloud | esPolygons | esTriangles | esPointImages, nullptr,
                                           namesOnly);
    return objectStatus != tsOk ? objectStatus : modelStatus;
}

}  // namespace

void SetProjectWriteProbe(std::function<bool(const char*)> probe)
{
    writeProbe() = std::move(probe);
}

int LocaleIdentifier(const QLocale& locale)
{
    for (const LocaleId& l : localeIds)
        if (l.language == locale.language() && l.territory == locale.territory())
            return l.id;
    for (const LocaleId& l : localeIds)
        if (l.language == locale.language())
            return l.id;
    return 1033;
}

QLocale LocaleOfIdentifier(int identifier)
{
    for (const LocaleId& l : localeIds)
        if (l.id == identifier)
            return QLocale(l.language, l.territory);
    return QLocale::system();
}

QString AutoSaveFileName(const TProjectParameters& project)
{
    // The project's folder, not the current directory: a dropped file moves that, and the backup then went
    // into a picture folder or failed there unseen.
    const QFileInfo info(project.FileName);
    return QDir(info.absolutePath()).filePath(QStringLiteral("$Backup_") + info.completeBaseName() + QStringLiteral(".tvj"));
}

namespace {

QString& lastSaveMessage()
{
    static QString message;
    return message;
}

QString& lastSaveNotice()
{
    static QString message;
    return message;
}

// What the last ReadProjectFile did not take, and why it read nothing when it failed as a whole.
QString& lastReadMessage()
{
    static QString message;
    return message;
}

QString& lastFileFailure()
{
    static QString message;
    return message;
}

// A side file's reader ended with a status but said nothing of its own: the file is named.
void noteSideFile(const TReadNotes& notes, const QString& file, int status)
{
    if (status != tsOk && notes.Empty())
        NoteFileNotRead(file, status);
}

QString& lastOpenMessage()
{
    static QString message;
    return message;
}

// Writes every file of the save into the transaction; complete is set when the save got to its
// end (and may be committed). The status of the object export, else of a side file.
int writeProjectFiles(TSaveTransaction& save, TProjectParameters& project, const QString& name, bool archive,
                      bool backup, bool exportCopy, bool& complete, const TSaveGuard& guard)
{
    complete = false;
    const QString folder = QFileInfo(name).absolutePath();
    if (archive) {
        save.OnAbandon([old = LayoutSettings.IgnorePathNames] { LayoutSettings.IgnorePathNames = old; });
        LayoutSettings.IgnorePathNames = 1;
    }
    const bool namesOnly = archive || LayoutSettings.IgnorePathNames != 0;

    TTextFile f;
    int status = OpenTextFile(f, name, tmRewrite);
    if (status != tsOk)
        return status;

    // A camera without a file gets one in the project folder, under its safe name. An edited camera is
    // written too: into its own file when that lies in the project folder, else (a library camera, a
    // camera of another project) into a file of the project folder under its base name, which the
    // project then lists; the other file stays as it is.
    QSet<const TCameraRecord*> cameraFiles;
    for (int i = 0; i < ProjectCameras.Count(); ++i) {
        TCameraRecord* camera = ProjectCameras.Object(i);
        if (!camera)
            continue;
        const bool inFolder =
            !camera->CameraFile.isEmpty() && QFileInfo(camera->CameraFile).absolutePath() == folder;
        // A camera file of the project folder must be a file of its own: a link there is refused.
        if (inFolder)
            save.CheckTarget(camera->CameraFile);
        const bool exists = !camera->CameraFile.isEmpty() && QFileInfo::exists(camera->CameraFile);
        // Mends a project naming a camera file that did not read whole at every later open: the camera
        // is written again (the file as it was is kept by the save).
        const bool damaged = guard.damaged(camera->CameraFile);
        // Mends edits lost on reopening: an edited camera was listed with its old file, unwritten.
        if (exists && !camera->Modified && !damaged) {
            cameraFiles.insert(camera);
            continue;
        }
        save.OnAbandon([camera, old = camera->CameraFile, modified = camera->Modified] {
            camera->CameraFile = old;
            camera->Modified = modified;
        });
        if (!(exists && inFolder)) {
            const QString base = camera->CameraFile.isEmpty()
                                     ? camera->Camera
                                     : QFileInfo(FileNameOnly(camera->CameraFile)).completeBaseName();
            // The backup copy's camera files are its own.
            camera->CameraFile = cameraFilePath(save, folder,
                                                (backup ? QStringLiteral("$Backup_") : QString()) +
                                                    safeFileName(base, QStringLiteral("camera")),
                                                camera);
        }
        int cameraStatus = tsOk;
        WriteCameraFile(camera->CameraFile, camera, cameraStatus);
        if (cameraStatus == tsOk)
            cameraFiles.insert(camera);
        else
            status = cameraStatus;
    }

    // The side files, then the archive's copies: no copy takes the name of a file of the project.
    const int sideStatus = WriteImageSideFiles(name);
    const QString modelFile = withExtension(name, ".mod");
    const QString objectFile = withExtension(name, ".xyz");
    const int objectStatus = writeModelAndObjectFiles(modelFile, objectFile, archive, namesOnly);

    TArchive copies(folder, save);
    QStringList imageSources;
    if (archive) {
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (const TImageRecord* image = ProjectImages.Object(i)) {
                imageSources << imageSource(*image);
                copies.add(imageSources.back());
            }
        for (int i = 0; i < ProjectCameras.Count(); ++i)
            if (const TCameraRecord* camera = ProjectCameras.Object(i))
                copies.add(camera->CameraFile);
        for (int list : {TemplateListTemplates, TemplateListWeights})
            for (const QString& file : TemplateHost().TemplateFiles(list))
                copies.add(file);
        copies.add(LogFileName);
        for (const TUnreadObjectFile& unread : project.UnreadObjectFiles)
            copies.add(unread.File);
        copies.assignNames();
    }
    const QHash<QString, QString>* archiveNames = archive ? &copies.names() : nullptr;
    // A file as the project lists it: its copy's name in an archive, bare in the project folder when
    // names only are written, else its path.
    const auto listedName = [&](const QString& file) {
        if (archive)
            return copies.nameOf(file);
        const QString path = absolutePath(file);
        // Mends a bare name of a file outside the project folder never being found on reopening.
        return namesOnly && QFileInfo(path).absolutePath() == folder ? FileNameOnly(file) : path;
    };

    const double now = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    project.CreationDate = std::floor(now);
    project.CreationTime = now - std::floor(now);
    const QString separator = ParameterSeparatorLine();
    int major = 0, minor = 0;
    const QString version = Services().GetFileVersionText(QCoreApplication::applicationFilePath(), major, minor);
    QString created;
    DateTimeToText(false, SystemFormatSettings(), created, now);
    f.WriteLine(QStringLiteral("# Tevo ") + LayoutHost().CaptionText() + QLatin1Char(' ') + version);
    f.WriteLine(QStringLiteral("# Project of the photogrammetric program"));
    f.WriteLine(QStringLiteral("# Created on: ") + created);
    f.WriteLine(QStringLiteral("# Global layout parameters"));
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(QStringLiteral("# CAUTION: This protocol should not be edited!"));
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(separator);
    f.WriteLine(QStringLiteral("Version=Tevo %1.%2").arg(major).arg(minor));
    f.WriteLine(QStringLiteral("Country=") + QString::number(LocaleIdentifier(QLocale::system())));
    if (project.Description) {
        f.WriteLine(QStringLiteral("Description=") + QString::number(project.Description->size()));
        for (QString line : *project.Description) {
            // Mends a line break adding a line: the count then disagreed with the lines at the next open.
            line.replace(QLatin1Char('\r'), QLatin1Char(' '));
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            f.WriteLine(line);
        }
        f.WriteLine(separator);
    }
    if (!reached("header"))
        return abandoned(f);

    WriteLayoutParameters(f);
    WriteFunctionParameters(f);
    WriteAlgorithmParameters(f, archive, archiveNames);
    if (!reached("settings"))
        return abandoned(f);

    f.WriteLine(separator);
    f.WriteLine(QStringLiteral("# Cameras"));
    f.WriteLine(separator);
    f.WriteLine(QStringLiteral("Cameras=") + QString::number(ProjectCameras.Count()));
    for (int i = 0; i < ProjectCameras.Count(); ++i) {
        const TCameraRecord* camera = ProjectCameras.Object(i);
        if (!camera || !cameraFiles.contains(camera))
            continue;
        f.WriteLine(QStringLiteral("Camera=") + listedName(camera->CameraFile));
    }
    if (!reached("cameras"))
        return abandoned(f);

    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(QStringLiteral("# Images"));
    f.WriteLine(separator);
    for (int i = 0; i < ProjectImages.Count(); ++i)
        WriteImageRecord(f, i, name, namesOnly, archiveNames);
    if (!reached("images"))
        return abandoned(f);

    if (ProjectModels.Count() > 0) {
        f.WriteLine(QStringLiteral("#"));
        f.WriteLine(QStringLiteral("# Models"));
        f.WriteLine(QStringLiteral("#"));
        f.WriteLine(QStringLiteral("ModelFile=") + (namesOnly ? FileNameOnly(modelFile) : modelFile));
    }
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(QStringLiteral("# Objects"));
    f.WriteLine(QStringLiteral("#"));
    f.WriteLine(QStringLiteral("ObjectFormat=0"));
    f.WriteLine(QStringLiteral("CurrentObject=") + QString::number(CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1));
    f.WriteLine(QStringLiteral("ObjectFile=") + (namesOnly ? FileNameOnly(objectFile) : objectFile));
    for (size_t k = 0; k < project.UnreadObjectFiles.size(); ++k) {
        const TUnreadObjectFile& unread = project.UnreadObjectFiles[k];
        f.WriteLine(QStringLiteral("Object=") + QString::number(k + 1));
        f.WriteLine(QStringLiteral("ObjectFormat=") + QString::number(unread.Format));
        f.WriteLine(unread.Key + QLatin1Char('=') + listedName(unread.File));
    }
    if (!reached("objects"))
        return abandoned(f);

    WriteAccessLines(f, project, name, exportCopy);
    if (!reached("access"))
        return abandoned(f);
    if (!reached("side files"))
        return abandoned(f);
    const int projectStatus = f.Commit();
    if (projectStatus != tsOk)
        return projectStatus;
    if (archive)
        if (const int copyStatus = copies.copy(imageSources); copyStatus != tsOk)
            return copyStatus;
    complete = true;
    if (objectStatus != tsOk)
        return objectStatus;
    return sideStatus != tsOk ? sideStatus : status;
}

}  // namespace

QString ProjectSaveMessage()
{
    return lastSaveMessage();
}

QString ProjectOpenMessage()
{
    return lastOpenMessage();
}

QString ProjectNameRefusal(const QString& fileName)
{
    const auto breaksLine = [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    const QString name = FileNameOnly(fileName);
    if (std::any_of(fileName.begin(), fileName.end(), breaksLine) || (!name.isEmpty() && name.front().isSpace()))
        return QStringLiteral("A project name cannot hold a line break, a tab or another control character, nor "
                              "begin with a blank: the project file could not keep it. Please choose another name.");
    return {};
}

QString ProjectSaveNotice()
{
    return lastSaveNotice();
}

QString RecoveredKeptNotice(const QString& folder, const QString& name)
{
    QStringList lines;
    for (const TSaveTransaction::TKept& kept : TakeKeptByRecovery(folder, name))
        lines << QStringLiteral("A save of this project that was cut short is completed now: \"%1\" as it was "
                                "before that save is kept in \"%2\".")
                     .arg(QDir::toNativeSeparators(kept.File), FileNameOnly(kept.KeptAs));
    return lines.join(QLatin1Char('\n'));
}

namespace {

int writeProject(TProjectParameters* project, const QString& fileName, bool archive, bool backup, bool exportCopy)
{
    lastSaveMessage().clear();
    lastSaveNotice().clear();
    if (!project)
        return -1;
    // Mends a name with a line break: the project reopened without its objects and the next save
    // emptied the object file.
    if (const QString refusal = ProjectNameRefusal(fileName); !refusal.isEmpty()) {
        lastSaveMessage() = refusal;
        return Status::InvalidValue;
    }
    const QString name = absolutePath(withExtension(fileName, ".tvj"));
    if (project->WriteProtected && !project->FileName.isEmpty() &&
        name.compare(absolutePath(withExtension(project->FileName, ".tvj")), Qt::CaseInsensitive) == 0)
        return -1;
    try {
        // Mends a save moving the project to a free name over the user's files: it is written in place.
        const TSaveGuard guard = backup ? TSaveGuard() : TSaveGuard(*project, name);
        // Every file of the save is committed at once, or none is.
        TSaveTransaction save(QFileInfo(name).absolutePath(), QFileInfo(name).completeBaseName());
        // A save of this name that died was finished first: what it kept is told with this one.
        const QString recovered =
            backup ? QString() : RecoveredKeptNotice(QFileInfo(name).absolutePath(), QFileInfo(name).completeBaseName());
        guard.watch(save);
        // Mends the autosave writing over the project's own files (its mesh file).
        if (backup)
            save.WriteOnlyNamesStartingWith(QStringLiteral("$Backup_"));
        bool complete = false;
        int status = tsOk;
        {
            const TSaveScope scope(&save);
            status = writeProjectFiles(save, *project, name, archive, backup, exportCopy, complete, guard);
        }
        int failure = save.Status();
        if (failure == tsOk && !complete)
            failure = status != tsOk ? status : tsWriteError;
        const QStringList targets = save.Targets();
        if (failure == tsOk)
            failure = save.Commit();
        else
            save.Abandon();
        // Told once: what this save put in place now, and what a save that died had kept.
        QString kept = save.Committed() ? guard.told(save) : QString();
        if (!recovered.isEmpty())
            kept = kept.isEmpty() ? recovered : recovered + QLatin1Char('\n') + kept;
        if (save.Committed())
            guard.committed(targets);
        if (failure != tsOk) {
            lastSaveMessage() = save.Message();
            if (!kept.isEmpty())
                lastSaveMessage() += QLatin1Char('\n') + kept;
            if (!lastSaveMessage().isEmpty())
                WriteLogLine(lastSaveMessage());
            return failure;
        }
        lastSaveNotice() = kept;
        // A camera, model or object file the open could not read is no part of the saved project: where
        // it stays is said once, by the first save that commits.
        if (!backup && !project->UnreadSideFiles.empty()) {
            QStringList stays;
            for (const TUnreadSideFile& unread : project->UnreadSideFiles) {
                const bool keptNow = std::any_of(save.Kept().begin(), save.Kept().end(), [&](const auto& k) {
                    return FilesReadKey(k.File) == unread.File;
                });
                if (keptNow)
                    continue;
                const QString file = QDir::toNativeSeparators(unread.File);
                stays << (QFileInfo(unread.File).isFile()
                              ? QStringLiteral("The %1 \"%2\" could not be read when the project was opened; it stays as "
                                               "it is, and the saved project does not name it.")
                                    .arg(unread.What, file)
                              : QStringLiteral("The %1 \"%2\" was not found when the project was opened; the saved "
                                               "project does not name it.")
                                    .arg(unread.What, file));
            }
            project->UnreadSideFiles.clear();
            if (!stays.isEmpty())
                lastSaveNotice() +=
                    (lastSaveNotice().isEmpty() ? QString() : QStringLiteral("\n")) + stays.join(QLatin1Char('\n'));
        }
        return status;
    } catch (...) {
        return tsWriteError;
    }
}

}  // namespace

int WriteProjectFile(TProjectParameters* project, const QString& fileName, bool archive, bool exportCopy)
{
    return writeProject(project, fileName, archive, false, exportCopy);
}

int WriteProjectBackup(TProjectParameters* project, const QString& fileName)
{
    return writeProject(project, fileName, false, true, false);
}

// ---- Reading ---------------------------------------------------------------------------------------

namespace {

class TProjectReader {
public:
    TProjectReader(TProjectParameters& project, const QString& fileName, bool importMode, int& status,
                   QSet<int> settingsLines)
        : project_(project), fileName_(fileName), folder_(QFileInfo(fileName).absolutePath()), import_(importMode),
          status_(status), settingsLines_(std::move(settingsLines))
    {
    }

    void run(TTextFile& file);
    // The project file's own read status (0 when it was read to its end or "EXIT").
    int FileStatus() const { return fileStatus_; }

private:
    bool firstGroup(TParameterReader& reader, const QString& line);
    bool secondGroup(TParameterReader& reader, const QString& line);
    void readCamera(const TParameterReader& reader, const QString& line, bool retryBare);
    QString resolve(const QString& value, const QString& importFolder, bool retryBare) const;
    void finalIdentityCheck();
    void adoptPendingBody(int status, const QString& key, const QString& file);
    void keepUnreadObjectFile(const QString& key, const QString& file);
    bool readDescription(TParameterReader& reader, const QString& line, const QString& value);
    void notePending(const QString& why = QString());
    void startUnnumbered(TParameterReader& reader, int lineNumber, const QString& line);
    void readImageLine(TParameterReader& reader, const QString& raw, const QString& line, int imageKey);
    void leaveOutDoubledKey(TParameterReader& reader, const QString& raw, const QString& key, int imageKey);
    void leaveOutRepeatedKey(TParameterReader& reader, const QString& key);
    void noteMissing(const QString& file, const QString& what);
    void dropSideFile(const QString& file, const QString& what);
    // The file was read by an earlier line of its key: the line is named and left out.
    bool readTwice(const TParameterReader& reader, const QString& line, const QString& file, const QString& what)
    {
        const QString key = what + QLatin1Char('\n') + FilesReadKey(file);
        if (!sideFilesRead_.contains(key)) {
            sideFilesRead_.insert(key);
            return false;
        }
        NoteNotTaken(fileName_, reader.LineNumber(), line, what + QStringLiteral(" is read already; the line is left out"));
        status_ = tsFieldUnreadable;
        return true;
    }
    // Mends a key of the project's own met again taking the second value without a word: named and
    // left out, the first stays.
    bool metAgain(const TParameterReader& reader, const QString& line, const QString& key)
    {
        const auto first = ownKeys_.constFind(key);
        if (first == ownKeys_.constEnd()) {
            ownKeys_.insert(key, reader.LineNumber());
            return false;
        }
        NoteNotTaken(fileName_, reader.LineNumber(), line,
                     QStringLiteral("the key stands in line %1 already; the line is left out").arg(*first));
        status_ = tsFieldUnreadable;
        return true;
    }
    // A value that does not read is named with its line; the field keeps its value.
    void refuseLine(const TParameterReader& reader, const QString& line)
    {
        NoteNotTaken(fileName_, reader.LineNumber(), line, QLatin1String(NoteUnreadable));
        status_ = tsFieldUnreadable;
    }

    TProjectParameters& project_;
    QString fileName_;
    QString folder_;
    bool import_;
    int& status_;
    int fileStatus_ = tsOk;
    QLocale locale_ = QLocale::system();
    QString accessTime_;
    QString name_, firstName_, regNumber_;
    bool identityInvalid_ = true;
    bool checkRequired_ = true;
    TImageRecord* image_ = nullptr;
    int fileImage_ = 0;  // the number of the image block being read, as the file has it
    std::unique_ptr<TBodyRecord> pendingBody_;  // made by an "Object" line for the next object file
    TBodyRecord* filledBody_ = nullptr;         // the body an "ObjectCoords" line filled last
    int pendingFormat_ = 0;
    Transformation3D transformation_{0, 0, 0, 0, 0, 0, 0};
    TFolderListings listings_;  // the image blocks' files, looked for folder by folder
    QSet<int> settingsLines_;   // the lines the settings blocks took
    QHash<QString, int> blockKeys_;  // the keys the current image block gave so far, with their lines
    QHash<int, bool> fileNumbers_;  // the image numbers the file's blocks gave
    QSet<QString> sideFilesRead_;   // the object and model files read
    QHash<QString, int> ownKeys_;   // the project's own keys that stand once, with their lines
    bool sawImageBlock_ = false;
    // A line holding no key, named once the next line shows what it was.
    int pendingLine_ = 0;
    QString pendingText_;
};

// Every key of a project file: its own, the settings blocks' and the image blocks'.
bool isProjectKey(const QString& upperKey)
{
    static const QSet<QString> own = {
        QStringLiteral("VERSION"),        QStringLiteral("PROJECTNAME"),     QStringLiteral("COUNTRY"),
        QStringLiteral("DESCRIPTION"),    QStringLiteral("IMAGEDIRECTORY"),  QStringLiteral("DATADIRECTORY"),
        QStringLiteral("CAMERADIRECTORY"), QStringLiteral("IGNOREPATHNAMES"), QStringLiteral("ACCESSTIME"),
        QStringLiteral("ACCESSINFO"),     QStringLiteral("DONOTDELETE"),     QStringLiteral("CAMERAS"),
        QStringLiteral("CAMERA"),         QStringLiteral("CURRENTOBJECT"),   QStringLiteral("OBJECT"),
        QStringLiteral("OBJECTFORMAT"),   QStringLiteral("OBJECTFILE"),      QStringLiteral("CURRENTBODYNAME"),
        QStringLiteral("OBJECTCOORDS"),   QStringLiteral("MODELFILE"),
        // Written, not read back: in the image blocks, and the main menu's items in the layout block.
        QStringLiteral("CALIBRATIONMODEL"), QStringLiteral("MEANSCALE"), QStringLiteral("MENU0"), QStringLiteral("MENU1"),
    };
    return own.contains(upperKey) || IsParameterKey(upperKey) || IsImageBlockUpperKey(upperKey);
}

const char* const NoKeyHere = "the line holds no key of the project file; it is left out";

void TProjectReader::notePending(const QString& why)
{
    if (pendingLine_ > 0)
        NoteNotTaken(fileName_, pendingLine_, pendingText_, why.isEmpty() ? QLatin1String(NoKeyHere) : why);
    pendingLine_ = 0;
    pendingText_.clear();
}

// A file the project names that is not there (or no name at all): said, instead of passed over.
void TProjectReader::noteMissing(const QString& file, const QString& what)
{
    status_ = tsFieldUnreadable;
    if (file.isEmpty())
        NoteNotTaken(fileName_, 0, QString(), QStringLiteral("no ") + what + QStringLiteral(" is named"));
    else
        NoteFileNotRead(file, tsFileNotFound);
}

// A camera, model or object file the line names could not be read: the project file counts as not
// read whole (a save keeps it as it is), and the save says where the file stays.
void TProjectReader::dropSideFile(const QString& file, const QString& what)
{
    if (project_.FilesRead)
        project_.FilesRead->NotWhole.insert(FilesReadKey(fileName_));
    if (!file.isEmpty())
        project_.UnreadSideFiles.push_back(TUnreadSideFile{what, FilesReadKey(file)});
}

QString TProjectReader::resolve(const QString& value, const QString& importFolder, bool retryBare) const
{
    QString path = value;
    if (import_)
        JoinPath(value, importFolder, path);
    if (!QFileInfo(path).isAbsolute())
        path = QDir(folder_).filePath(path);
    if (QFileInfo::exists(ReadPathOf(path)) || !retryBare)
        return QFileInfo(path).absoluteFilePath();
    return QDir(folder_).filePath(FileNameOnly(value));
}

void TProjectReader::readCamera(const TParameterReader& reader, const QString& line, bool retryBare)
{
    const QString value = ValueOfLine(line);
    const QString file = value.isEmpty() ? QString() : resolve(value, LayoutSettings.CameraDirectory, retryBare);
    if (file.isEmpty() || !QFileInfo(ReadPathOf(file)).isFile()) {
        noteMissing(file, QStringLiteral("camera file"));
        dropSideFile(file, QStringLiteral("camera file"));
        return;
    }
    // Mends a camera line met again reading the camera again without a word.
    if (readTwice(reader, line, file, QStringLiteral("the camera file")))
        return;
    TCameraSlot slot;
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    slot.SetOwned(std::move(camera));
    int status = tsOk;
    const TReadNotes notes;
    ImportCamera(file, slot, 0, status, true);
    // A camera taken with a value left out counts as such for the project: it is named and not listed as recent.
    if (status == tsOk && !notes.Empty())
        status_ = tsFieldUnreadable;
    if (status != tsOk) {
        status_ = status;
        dropSideFile(file, QStringLiteral("camera file"));
        if (notes.Empty())
            NoteNotTaken(file, 0, QString(),
                         QStringLiteral("the camera is not taken: ") + CameraImportMessage(status, file).section(
                                                                            QStringLiteral(" was not taken: "), 1));
    }
}

bool TProjectReader::firstGroup(TParameterReader& reader, const QString& line)
{
    const QString key = KeyOfLine(line);
    const QString value = ValueOfLine(line);
    int v = 0;
    if (key == QLatin1String("VERSION") || key == QLatin1String("PROJECTNAME"))
        return true;
    if (key == QLatin1String("DESCRIPTION") && metAgain(reader, line, key)) {
        // Its lines are read and let go with it.
        std::unique_ptr<QStringList> kept = std::move(project_.Description);
        readDescription(reader, line, value);
        project_.Description = std::move(kept);
        return true;
    }
    for (const char* once : {"COUNTRY", "IMAGEDIRECTORY", "DATADIRECTORY", "CAMERADIRECTORY", "IGNOREPATHNAMES"})
        if (key == QLatin1String(once) && metAgain(reader, line, key))
            return true;
    if (key == QLatin1String("COUNTRY")) {
        if (ParameterInt(value, v))
            locale_ = LocaleOfIdentifier(v);
        else
            refuseLine(reader, line);
        return true;
    }
    if (key == QLatin1String("DESCRIPTION"))
        return readDescription(reader, line, value);
    for (const auto& [k, field] : {std::pair{"IMAGEDIRECTORY", &LayoutSettings.ImageDirectory},
                                   std::pair{"DATADIRECTORY", &LayoutSettings.DataDirectory},
                                   std::pair{"CAMERADIRECTORY", &LayoutSettings.CameraDirectory}})
        if (key == QLatin1String(k)) {
            if (!import_)
                *field = value;
            return true;
        }
    if (key == QLatin1String("IGNOREPATHNAMES")) {
        if (ParameterInt(value, v))
            LayoutSettings.IgnorePathNames = static_cast<std::uint8_t>(v & 0xFF);
        else
            refuseLine(reader, line);
        return true;
    }
    if (key == QLatin1String("ACCESSTIME")) {
        const QString raw = DecodeAccessValue(value);
        identityInvalid_ = !ParseAccessTime(raw, locale_, accessTime_);
        if (identityInvalid_) {
            status_ = AccessDateUnreadable;
            NoteNotTaken(fileName_, reader.LineNumber(), line, QStringLiteral("the access date does not read"));
        }
        project_.AccessTimeText = accessTime_;
        project_.AccessTime = value;
        WriteLogLine(QStringLiteral("Access project=") + accessTime_);
        return true;
    }
    if (key == QLatin1String("ACCESSINFO")) {
        bool released = false;
        const bool ok = UnpackUserIdentity(DecodeAccessValue(value), accessTime_, name_, firstName_, regNumber_, released);
        checkRequired_ = !released;
        identityInvalid_ = !ok;
        project_.AccessInfo = value;
        WriteLogLine(QStringLiteral("Access info=") + name_ + QLatin1Char(' ') + firstName_ + QLatin1Char(' ') + regNumber_);
        return true;
    }
    if (key == QLatin1String("DONOTDELETE")) {
        const bool same = CheckDoNotDeleteFull(project_, DecodeAccessValue(value));
        WriteLogLine(QStringLiteral("FinalCheck=") + (same ? QLatin1Char('1') : QLatin1Char('0')));
        return true;
    }
    return false;
}

// The description's lines follow its count. Mends a damaged count losing them without a word (and a
// count too large taking the file's next lines): the lines end at the separator written after them.
bool TProjectReader::readDescription(TParameterReader& reader, const QString& line, const QString& value)
{
    const int lineNumber = reader.LineNumber();
    int count = 0;
    const bool counted = ParameterInt(value, count) && count >= 0;
    if (!project_.Description)
        project_.Description = std::make_unique<QStringList>();
    project_.Description->clear();
    const QString separator = ParameterSeparatorLine();
    QString text;
    int taken = 0;
    while ((!counted || taken < count) && reader.ReadRawLine(text)) {
        const QString trimmed = text.trimmed();
        // With a count, only the separator ends the lines early (a line may look like a key).
        const bool ends = counted ? trimmed == separator
                                  : trimmed.startsWith(QLatin1Char('#')) ||
                                        (IsKeyLine(trimmed) && isProjectKey(KeyOfLine(trimmed)));
        if (ends) {
            reader.HandBack(text);
            break;
        }
        project_.Description->append(text);
        ++taken;
    }
    // A count below its lines: plain lines up to the separator are the description's as well (a line
    // that looks like a key or a comment before any separator means there is none, and all goes back).
    if (counted && taken == count) {
        std::vector<std::pair<QString, int>> extra;
        bool separated = false;
        while (reader.ReadRawLine(text)) {
            extra.emplace_back(text, reader.LineNumber());
            const QString trimmed = text.trimmed();
            if (trimmed == separator) {
                separated = true;
                break;
            }
            if (trimmed.startsWith(QLatin1Char('#')) || (IsKeyLine(trimmed) && isProjectKey(KeyOfLine(trimmed))))
                break;
        }
        if (separated)
            for (size_t i = 0; i + 1 < extra.size(); ++i)
                project_.Description->append(extra[i].first);
        for (size_t i = extra.size(); i-- > (separated ? extra.size() - 1 : 0);)
            reader.HandBack(extra[i].first, extra[i].second);
        if (separated && extra.size() > 1) {
            taken += int(extra.size()) - 1;
            NoteNotTaken(fileName_, lineNumber, line,
                         QStringLiteral("the description has %1 lines, not %2; they are read").arg(taken).arg(count));
            status_ = tsFieldUnreadable;
        }
    }
    if (!counted)
        NoteNotTaken(fileName_, lineNumber, line,
                     QStringLiteral("the count of description lines does not read; the %1 lines up to the next "
                                    "separator are the description")
                         .arg(taken));
    else if (taken < count)
        NoteNotTaken(fileName_, lineNumber, line,
                     QStringLiteral("the description has %1 lines, not %2").arg(taken).arg(count));
    if (!counted || taken < count)
        status_ = tsFieldUnreadable;
    return true;
}

bool TProjectReader::secondGroup(TParameterReader& reader, const QString& line)
{
    const QString key = KeyOfLine(line);
    const QString value = ValueOfLine(line);
    int v = 0;
    if (key == QLatin1String("CAMERAS")) {
        const int countLine = reader.LineNumber();
        const bool counted = ParameterInt(value, v) && v >= 0;
        int read = 0;
        QString raw;
        while ((!counted || read < v) && reader.ReadRawLine(raw)) {
            const QString cameraLine = raw.trimmed();
            if (KeyOfLine(cameraLine) != QLatin1String("CAMERA")) {
                // Handed back, not taken: a damaged count would swallow the first image block's line.
                reader.HandBack(raw);
                break;
            }
            readCamera(reader, cameraLine, true);
            ++read;
        }
        if (!counted || read < v) {
            NoteNotTaken(fileName_, countLine, line,
                         counted ? QStringLiteral("the list holds %1 of %2 camera lines; those are read").arg(read).arg(v)
                                 : QLatin1String(NoteUnreadable) +
                                       QStringLiteral("; the %1 camera lines that follow are read").arg(read));
            status_ = tsFieldUnreadable;
        }
        return true;
    }
    if (key == QLatin1String("CAMERA")) {
        readCamera(reader, line, false);
        return true;
    }
    if (key == QLatin1String("CURRENTOBJECT")) {
        if (metAgain(reader, line, key))
            return true;
        if (!ParameterInt(value, v))
            refuseLine(reader, line);
        else if (v >= 0 && v < ProjectObjects.Count())
            CurrentObject = ProjectObjects.Object(v);
        return true;
    }
    if (key == QLatin1String("OBJECT")) {
        pendingBody_ = std::make_unique<TBodyRecord>();
        filledBody_ = nullptr;
        pendingFormat_ = 0;
        return true;
    }
    if (key == QLatin1String("OBJECTFORMAT")) {
        if (!ParameterInt(value, v))
            refuseLine(reader, line);
        else if (pendingBody_)
            pendingFormat_ = v;
        return true;
    }
    if (key == QLatin1String("OBJECTFILE")) {
        const QString file = value.isEmpty() ? QString() : resolve(value, LayoutSettings.DataDirectory, true);
        if (file.isEmpty() || !QFileInfo(ReadPathOf(file)).isFile()) {
            noteMissing(file, QStringLiteral("object file"));
            if (pendingBody_ && !value.isEmpty())  // the path as named, not its retry in the project folder
                keepUnreadObjectFile(QStringLiteral("ObjectFile"), resolve(value, LayoutSettings.DataDirectory, false));
            else if (!pendingBody_)
                dropSideFile(file, QStringLiteral("object file"));
            return true;
        }
        // Mends a doubled line reading the object file twice: every body stood twice.
        if (!pendingBody_ && readTwice(reader, line, file, QStringLiteral("the object file")))
            return true;
        InitTransform3D(transformation_);
        int status = tsOk;
        Transformation3D used = transformation_;
        const TReadNotes notes;
        ReadObjectFile(file, &ProjectObjects, pendingBody_.get(), pendingBody_ ? pendingFormat_ : 0, status, used,
                       nullptr);
        noteSideFile(notes, file, status);
        if (!pendingBody_ && status != tsOk && status != tsFieldUnreadable)
            dropSideFile(file, QStringLiteral("object file"));
        adoptPendingBody(status, QStringLiteral("ObjectFile"), file);
        if (status != tsOk)
            status_ = status;
        return true;
    }
    if (key == QLatin1String("CURRENTBODYNAME"))
        return true;
    if (key == QLatin1String("OBJECTCOORDS")) {
        QString file = value;
        if (!QFileInfo(file).isAbsolute())
            file = QDir(folder_).filePath(file);
        TBodyRecord* target = pendingBody_ ? pendingBody_.get() : filledBody_;
        int status = tsOk;
        Transformation3D used = transformation_;
        const TReadNotes notes;
        TBodyRecord* body = ReadObjectFile(file, &ProjectObjects, target, LayoutSettings.ImportOptions.FormatsObject,
                                           status, used, nullptr);
        noteSideFile(notes, file, status);
        adoptPendingBody(status, QStringLiteral("ObjectCoords"), value.isEmpty() ? QString() : file);
        filledBody_ = body;
        if (body && status == tsOk)
            body->BodyFile = value;
        CurrentObject = body;
        if (status != tsOk)
            status_ = status;
        return true;
    }
    if (key == QLatin1String("MODELFILE")) {
        // Mends an empty name read as the project folder: "error 5 (Access denied)" for a missing name.
        const QString file = value.isEmpty() ? QString() : resolve(value, LayoutSettings.DataDirectory, true);
        if (file.isEmpty() || !QFileInfo(ReadPathOf(file)).isFile()) {
            noteMissing(file, QStringLiteral("model file"));
            dropSideFile(file, QStringLiteral("model file"));
            return true;
        }
        // Mends a doubled line reading the model file twice: every model stood twice.
        if (readTwice(reader, line, file, QStringLiteral("the model file")))
            return true;
        int error = tsOk;
        const TReadNotes notes;
        ReadModelFile(file, nullptr, error);
        noteSideFile(notes, file, error);
        if (error == tsOk && !notes.Empty())
            status_ = tsFieldUnreadable;  // a value passed over: named, and the project not listed as recent
        if (error != tsOk)
            status_ = error;
        if (error != tsOk && error != tsFieldUnreadable)
            dropSideFile(file, QStringLiteral("model file"));
        // Mends a refused value leaving the project with no model selected: the models read stay usable.
        if ((error == tsOk || error == tsFieldUnreadable) && ProjectModels.Count() > 0)
            CurrentModel = ProjectModels.Object(0);
        return true;
    }
    return false;
}

void TProjectReader::adoptPendingBody(int status, const QString& key, const QString& file)
{
    // A body made by an "Object" line joins the project's objects once a file filled it.
    if (!pendingBody_)
        return;
    // Mends one line left out of the file costing the whole body: read with notes, it keeps what was read.
    if (status == tsOk || status == tsFieldUnreadable) {
        TBodyRecord* raw = pendingBody_.get();
        const QString name = raw->Body;
        if (ProjectObjects.AddBody(pendingBody_, name, true) >= 0)
            filledBody_ = raw;
    } else {
        keepUnreadObjectFile(key, file);
    }
    pendingBody_.reset();
}

void TProjectReader::keepUnreadObjectFile(const QString& key, const QString& file)
{
    // Mends the next save dropping a body whose file did not read (it was named): the save names the file again.
    if (!file.isEmpty())
        project_.UnreadObjectFiles.push_back(
            TUnreadObjectFile{key, pendingFormat_, QFileInfo(file).absoluteFilePath()});
}

void TProjectReader::finalIdentityCheck()
{
    UserParameters stored;
    stored.Name = name_;
    stored.FirstName = firstName_;
    stored.RegNumber = regNumber_;
    const bool same = stored.Name.trimmed().toUpper() == CurrentUser.Name.trimmed().toUpper() &&
                      stored.FirstName.trimmed().toUpper() == CurrentUser.FirstName.trimmed().toUpper() &&
                      stored.RegNumber.trimmed().toUpper() == CurrentUser.RegNumber.trimmed().toUpper();
    const bool mismatch = identityInvalid_ || !IsUserIdentityComplete(stored) || !same;
    WriteLogLine(QStringLiteral("Loading project=") + regNumber_ + QStringLiteral("<>") + CurrentUser.RegNumber);
    if (mismatch)
        status_ = AccessRefused;
}

// A block whose "ImageNumber" line is damaged or missing: its lines start an image of the next free
// number. Mends such a block overwriting the image before it, and the next image's points and a
// model's image being dropped.
void TProjectReader::startUnnumbered(TParameterReader& reader, int lineNumber, const QString& line)
{
    static const QString unnumbered = QStringLiteral("ImageNumber=0");
    int ignored = tsOk;
    ReadImageBlockLine(reader, unnumbered, ImageBlockKeyOf(unnumbered), 0, ignored, image_, import_, 0, folder_,
                       &listings_);
    fileImage_ = image_ ? image_->ImageNumber : 0;
    blockKeys_.clear();
    sawImageBlock_ = true;
    status_ = tsFieldUnreadable;
    const QString why = QStringLiteral("an image block without a readable image number; it is read as image ") +
                        QString::number(fileImage_);
    if (pendingLine_ > 0)
        notePending(why);
    else
        NoteNotTaken(fileName_, lineNumber, line, why);
}

void TProjectReader::readImageLine(TParameterReader& reader, const QString& raw, const QString& line, int imageKey)
{
    static const int imageNumberKey = ImageBlockKeyOf(QStringLiteral("ImageNumber=1"));
    const QString key = KeyOfLine(line);
    const QString value = ValueOfLine(line);
    const int lineNumber = reader.LineNumber();
    if (imageKey == imageNumberKey) {
        notePending();
        int number = 0;
        const bool readable = ParameterInt(value, number);
        // "ImageNumber=3" twice in a row: one block, not an empty image and a renumbered one.
        if (readable && image_ && blockKeys_.isEmpty() && number == fileImage_) {
            NoteNotTaken(fileName_, lineNumber, raw, QStringLiteral("the image number stands twice; it is taken once"));
            status_ = tsFieldUnreadable;
            return;
        }
        if (!readable || number < 1) {
            startUnnumbered(reader, lineNumber, raw);
            return;
        }
        fileImage_ = number;
        bool& numbered = fileNumbers_[number];
        blockKeys_.clear();
        sawImageBlock_ = true;
        int lineStatus = tsOk;
        ReadImageBlockLine(reader, line, imageKey, 0, lineStatus, image_, import_, 0, folder_, &listings_);
        // A number an earlier block of this file gave (one of a project added to may take another).
        const bool again = std::exchange(numbered, true);
        if (image_ && image_->ImageNumber != number && again) {
            NoteNotTaken(fileName_, lineNumber, raw,
                         QStringLiteral("image %1 is there already; this block is read as image %2")
                             .arg(number)
                             .arg(image_->ImageNumber));
            status_ = tsFieldUnreadable;
        }
        return;
    }
    // A key the block gave already starts a new block only when the line before it holds no key: that
    // line stands where a block's number line stands, damaged. A block key with no block open likewise.
    if (image_ && blockKeys_.contains(key)) {
        // Mends a doubled key starting an image the file does not number (the image before lost its values).
        if (pendingLine_ == 0) {
            leaveOutDoubledKey(reader, raw, key, imageKey);
            return;
        }
        startUnnumbered(reader, lineNumber, raw);
    } else if (!image_ && (sawImageBlock_ || pendingLine_ > 0)) {
        startUnnumbered(reader, lineNumber, raw);
    }
    notePending();
    blockKeys_.insert(key, lineNumber);
    leaveOutRepeatedKey(reader, key);
    const int number = fileImage_;
    int lineStatus = tsOk;
    bool namedThere = false;
    {
        const TReadNotes named;  // what the block line named itself, on its own lines
        ReadImageBlockLine(reader, line, imageKey, 0, lineStatus, image_, import_, 0, folder_, &listings_);
        namedThere = !named.Empty();
    }
    if (lineStatus != tsOk) {
        status_ = lineStatus;
    }
    if (lineStatus != tsOk && !namedThere) {
        NoteNotTaken(fileName_, lineNumber, line,
                     QStringLiteral("image ") + QString::number(number) + QStringLiteral(", ") + QLatin1String(NoteRefused));
    }
    if (!image_)
        return;
    if (key == QLatin1String("IMAGECOORDS") && !value.isEmpty() && image_->ImageCoords.isEmpty()) {
        // The image points are read from the project's own point file; a name of a file that is not
        // there must not keep them from being read.
        QString own;
        ForceExtension(fileName_, QStringLiteral(".pho"), true, own);
        const bool ownThere = QFileInfo(ReadPathOf(own)).isFile();
        if (ownThere)
            image_->ImageCoords = QFileInfo(own).absoluteFilePath();
        NoteNotTaken(fileName_, lineNumber, raw,
                     ownThere ? QStringLiteral("the file is not there; the image points are read from ") + FileNameOnly(own)
                              : QStringLiteral("the file is not there; image %1 has no image points").arg(number));
        status_ = tsFieldUnreadable;
    }
}

// A key met again in its image block: named and left out with its value lines; the first stays.
void TProjectReader::leaveOutDoubledKey(TParameterReader& reader, const QString& raw, const QString& key, int imageKey)
{
    const int lineNumber = reader.LineNumber();
    int values = 0;
    QString next;
    while (ImageBlockKeyHasValueLines(imageKey) && reader.ReadValueLine(next)) {
        const QString t = next.trimmed();
        qsizetype end = 0;
        while (end < t.size() && !t[end].isSpace())
            ++end;
        if (end == 0 || !IsNumberLike(QStringView(t).left(end))) {
            reader.HandBack(next);
            break;
        }
        ++values;
    }
    const QString what = values == 0 ? QStringLiteral("the line is left out")
                                     : QStringLiteral("the line and its %1 value line%2 are left out")
                                           .arg(values)
                                           .arg(values == 1 ? QString() : QStringLiteral("s"));
    NoteNotTaken(fileName_, lineNumber, raw,
                 QStringLiteral("image %1 has this key in line %2 already; ").arg(fileImage_).arg(blockKeys_.value(key)) +
                     what);
    status_ = tsFieldUnreadable;
}

// The key again on the very next line (a key line doubled): that line is named and left out, so that
// the value lines after it go to the first.
void TProjectReader::leaveOutRepeatedKey(TParameterReader& reader, const QString& key)
{
    QString next;
    int number = 0;
    if (!image_ || !reader.PeekRawLine(next, &number) || KeyOfLine(next.trimmed()) != key)
        return;
    reader.DropRawLine();
    NoteNotTaken(fileName_, number, next,
                 QStringLiteral("image %1: the line repeats the key of the line before it; it is left out").arg(fileImage_));
    status_ = tsFieldUnreadable;
}

void TProjectReader::run(TTextFile& file)
{
    if (import_)
        for (QString* field : {&LayoutSettings.ImageDirectory, &LayoutSettings.DataDirectory, &LayoutSettings.CameraDirectory})
            if (field->isEmpty())
                *field = folder_;
    TParameterReader reader(file);
    QString raw;
    QString previous;  // the data line before
    while (reader.ReadRawLine(raw)) {
        const QString line = raw.trimmed();
        // The character test first: the case-blind search on every line cost more than the rest of it.
        if (line.contains(QLatin1Char('#')) && line.contains(QLatin1String("## TEVO"), Qt::CaseInsensitive))
            project_.WriteProtected = true;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString before = std::exchange(previous, line);
        // Mends a line break inside a key giving its value to another key ("PointBanner" + "PointColor=0").
        if (const QString joined = SplitKeyOf(before, line, isProjectKey); !joined.isEmpty()) {
            const QString why = QStringLiteral("a line break inside the key \"") + joined +
                                QStringLiteral("\"; its value is not taken");
            notePending(why);
            NoteNotTaken(fileName_, reader.LineNumber(), line, why);
            status_ = tsFieldUnreadable;
            continue;
        }
        // Most lines of a large project are image block keys, which neither group below knows: they
        // go to the image reader straight away.
        const int imageKey = ImageBlockKeyOf(line);
        if (imageKey >= 0) {
            readImageLine(reader, raw, line, imageKey);
            continue;
        }
        notePending();
        if (line.compare(QLatin1String("EXIT"), Qt::CaseInsensitive) == 0)
            break;
        if (firstGroup(reader, line) || secondGroup(reader, line))
            continue;
        if (settingsLines_.contains(reader.LineNumber()) || (IsKeyLine(line) && isProjectKey(KeyOfLine(line))) ||
            line.contains(QLatin1String("//")))
            continue;
        // Mends a damaged key ("ObjectFileOdemo.xyz", "Exterior") passed over without a word.
        pendingLine_ = reader.LineNumber();
        pendingText_ = raw;
        status_ = tsFieldUnreadable;
    }
    notePending();
    const int closeStatus = file.Close();
    fileStatus_ = closeStatus;
    if (status_ == tsOk)
        status_ = closeStatus;
    if (checkRequired_)
        finalIdentityCheck();
}

}  // namespace

static void readProjectFile(TProjectParameters* project, const QString& fileName, int& status, bool importMode)
{
    status = -1;
    lastOpenMessage().clear();
    if (!project)
        return;
    // One save throughout; a save that was cut short is finished first, or read where it stands.
    const TProjectReadScope reading(fileName);
    // What the open reads of the project's files, and what not whole: its saves never write over those.
    if (!project->FilesRead) {
        project->FilesRead = std::make_shared<TFilesRead>();
        project->FilesRead->ProjectFile = FilesReadKey(fileName);
    }
    RecordProjectReads(project->FilesRead);
    lastOpenMessage() = reading.Message();
    status = reading.Status();
    if (status != tsOk)
        return;
    status = CheckProjectAccess(fileName, project->AccessValidated);
    if (status != tsOk)
        return;
    // Refused settings keys do not stop the project: they keep their values, the rest is read, and
    // each refusal is noted.
    int blockStatus = tsOk;
    QSet<int> settingsLines;
    ReadParameterFile(fileName, blockStatus, &settingsLines);
    if (blockStatus != tsOk && blockStatus != tsFieldUnreadable) {
        status = blockStatus;
        lastFileFailure() = FileNotReadText(fileName, status);
        return;
    }
    TTextFile file;
    bool opened = false;
    OpenTextFile(file, fileName, tmRead, opened, status);
    if (!opened) {
        lastFileFailure() = FileNotReadText(fileName, status);
        return;
    }
    status = tsOk;
    TProjectReader reader(*project, fileName, importMode, status, std::move(settingsLines));
    reader.run(file);
    if (reader.FileStatus() != tsOk)
        lastFileFailure() = FileNotReadText(fileName, reader.FileStatus());
    if (status == tsOk)
        status = blockStatus;
}

QString ProjectReadMessage()
{
    return lastReadMessage();
}

QString ProjectFileFailure()
{
    return lastFileFailure();
}

void ReadProjectFile(TProjectParameters* project, const QString& fileName, int& status, bool importMode)
{
    lastReadMessage().clear();
    lastFileFailure().clear();
    const TReadNotes notes;
    status = CatchAllocationFailure([&] {
        readProjectFile(project, fileName, status, importMode);
        return status;
    });
    // Memory that ran out on the way leaves no project to speak of.
    if (status == StatusOutOfMemory && lastFileFailure().isEmpty())
        lastFileFailure() = FileNotReadText(fileName, status);
    // A line the text reader left out (a NUL byte, an overlong line) is a value not taken.
    if (status == tsOk && !notes.Empty())
        status = tsFieldUnreadable;
    lastReadMessage() = notes.Text();
}

bool IsProjectFileKey(const QString& upperKey)
{
    return isProjectKey(upperKey);
}
