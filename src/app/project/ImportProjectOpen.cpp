// Open project for the foreign project types: the importer of the files library fills the empty
// project, then the camera and image-coordinate step and, for each step that failed, the question
// whether to search for the file now.
#include "ProjectLifecycle.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Bodies.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ImportFileFilters.h"
#include "InteriorOrientation.h"
#include "MessageForms.h"
#include "ObjectFile.h"
#include "OrientationFile.h"
#include "OrientationImports.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectImports.h"
#include "ProjectScan.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"

namespace {

const QString openHelp = QStringLiteral("Projekt_Öffnen");

void showError(const QString& text)
{
    ShowMessageBoxHelp(text, MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), openHelp);
}

// What the import renumbered or did not take, one box; a long list is cut after its first lines. The
// values the readers noted from the `from`-th note on come first; an import note of the same line is
// not said twice.
void showImportNotes(const TReadNotes* read = nullptr, int from = 0)
{
    QStringList notes;
    QStringList sameLines;
    if (read) {
        const std::vector<TReadNote>& kept = read->Notes();
        for (size_t i = size_t(from); i < kept.size(); ++i) {
            notes << ReadNoteLine(kept[i]);
            sameLines << QFileInfo(kept[i].File).fileName() + QStringLiteral(", line ") +
                             QString::number(kept[i].Line) + QLatin1Char(':');
        }
        if (read->Count() > std::max(from, int(kept.size())))
            notes << QStringLiteral("... and ") + QString::number(read->Count() - std::max(from, int(kept.size()))) +
                         QStringLiteral(" more");
    }
    for (const QString& line : TakeImportNotes())
        if (std::none_of(sameLines.cbegin(), sameLines.cend(),
                         [&](const QString& same) { return line.startsWith(same); }))
            notes << line;
    if (notes.isEmpty())
        return;
    constexpr int shown = 20;
    QString text = notes.mid(0, shown).join(QLatin1Char('\n'));
    if (notes.size() > shown)
        text += QStringLiteral("\n... and ") + QString::number(notes.size() - shown) + QStringLiteral(" more");
    ShowMessageBoxHelp(text, MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}), openHelp);
}

bool askSearch(const QString& text)
{
    return ShowMessageBoxHelp(text + QLatin1Char('\n') + QStringLiteral("Search for it now?"), MessageKind::Error,
                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                              openHelp) == mrYes;
}

// The orientation file found by the user, by the entry of the orientation import command; every
// image of the project is looked for in it (new ones are added). 0 or the reader's status.
int readSearchedOrientations(const QString& file, int filterIndex)
{
    int status = 0;
    if (filterIndex == 1) {
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            ReadOrientationFile(file, ProjectImages.Object(i), status);
            if (status != 0)
                return status;
        }
        return 0;
    }
    // Mends the entries past LPS reading one reader off (an AgiSoft XML file read as iWitness).
    switch (filterIndex) {
    case 2: ImportAiconOrientations(file, nullptr, status, AiconGon, true, true); break;
    case 3: ImportAiconOrientations(file, nullptr, status, AiconRadians, true, true); break;
    case 4: ImportAxOriOrientations(file, nullptr, status, true); break;
    case 5: ImportBundleOrientations(file, nullptr, status); break;
    case 6: ImportLpsOrientations(file, nullptr, status, LpsGon); break;
    case 7: ImportIWitnessOrientations(file, nullptr, status, true, true); break;
    case 8: ImportAgisoftXmlOrientations(file, nullptr, status, true, true); break;
    default: return -1;  // AgiSoft Export, Pix4D Export and the free format read nothing here
    }
    return status;
}

int readCoordinates(const QString& file, int layout)
{
    if (layout == 10)
        return ImportPanoramaImagePoints(file, nullptr, 0);
    return ImportImageCoordinates(file, nullptr, 0, layout, false);
}

}  // namespace

int TProjectLifecycle::openForeignProject(const QString& fileName, int type)
{
    host_.CloseSplash();
    const QFileInfo info(fileName);
    const QString file = info.absoluteFilePath();
    if (CurrentProject && !closeForOpen())
        return OpenCancelled;
    NewProject();
    CurrentProject->AccessValidated = false;
    host_.RebuildProjectTree();

    host_.ShowStatusText(1, QStringLiteral("Loading project: ") + file);
    host_.SetBusy(true);
    // The wait window's abort ends the importer's reads and the open, which leaves the program as before it.
    host_.AllowWaitAbort();
    host_.ShowWaitMessage(QStringLiteral("Loading project: ") + QLatin1Char('\n') + file + QLatin1Char('\n') +
                          QStringLiteral("Start"));
    host_.SetCurrentFolder(info.absolutePath());
    host_.ShowProgressBar();
    TReadAbortCheck aborted([this] { return host_.WaitAborted(); });

    std::uint16_t bits = 0;
    QString summary;
    QString title;
    TakeImportNotes();  // nothing of an earlier import is said with this one
    // What the readers of the imported files leave out is said with the import's own notes.
    const TReadNotes notes;
    switch (type) {
    case ProjectSourceAiconStudio: ImportAiconProject(file, false, bits, summary); break;
    case ProjectSourceAiconDpa: ImportAiconProject(file, true, bits, summary); break;
    case ProjectSourceAxOri: ImportAxOriProject(file, bits, summary); break;
    case ProjectSourceBundle: ImportBundleProject(file, bits, summary); break;
    case ProjectSourceIWitness: ImportIWitnessProject(file, bits, summary, title); break;
    default: ImportAgisoftProject(file, bits, summary); break;
    }
    if (aborted.Aborted())
        return stoppedOpen(file, true);
    int status = bits;
    lastReaderStatus_ = bits;
    const bool aicon = type == ProjectSourceAiconStudio || type == ProjectSourceAiconDpa;

    if (!(bits & (ImportErrorCameras | ImportErrorOrientations))) {
        QString bare = file;
        if (!info.suffix().isEmpty())
            bare.chop(info.suffix().size() + 1);
        CurrentProject->FileName = bare;
        CurrentProject->Modified = true;
        const int count = ProjectImages.Count();
        for (int i = 0; i < count; ++i) {
            TImageRecord* image = ProjectImages.Object(i);
            if (TCameraRecord* camera = ProjectCameras.Find(image->Orientation.Interior.CameraName))
                if (AssignCameraToImage(camera, image) != 0)
                    status |= ProjectImageSizeDiffers;
            host_.SetProgressPosition(static_cast<int>(std::lround(100.0 * (i + 1) / count)));
        }
        int read = -1;
        if (aicon)
            read = readCoordinates(ImportSiblingFile(file, QStringLiteral(".phc")), 8);
        else if (type == ProjectSourceAxOri)
            read = readCoordinates(file, 7);
        // The bundle import has read the panorama points already: a second read would store each twice.
        if (read == 0)
            status &= ~ImportErrorImageCoordinates;
    }
    if (aborted.Aborted())
        return stoppedOpen(file, true);
    host_.HideWaitMessage();
    // An import whose cameras did not read ends there (or, for AICON, goes on without them): the user
    // learns it, and what was read.
    if (bits & ImportErrorCameras) {
        QString read;
        for (const QString& line : summary.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
            read += QLatin1Char('\n') + line;
        showError(QLatin1String(aicon ? "The cameras could not be read."
                                      : "The import ended early: the cameras could not be read.") +
                  QStringLiteral("\nWhat was read:") + read);
    }
    // Images renumbered and records not taken are said before anything is asked.
    showImportNotes(&notes);
    const int notesSaid = notes.Count();

    // The steps that failed, one question each; a file found clears its bit.
    if (status & ImportErrorOrientations && askSearch(QStringLiteral("File with exterior orientations not found"))) {
        const int preselected = aicon                         ? 3
                                : type == ProjectSourceAxOri  ? 4
                                : type == ProjectSourceBundle ? 0
                                                              : 5;
        QString chosen;
        int index = preselected;
        if (host_.ChooseImportFile(OrientationImportFilters(), preselected, QString(), chosen, index) &&
            readSearchedOrientations(chosen, index) == 0)
            status &= ~ImportErrorOrientations;
    }
    if (status & ImportErrorImageCoordinates && askSearch(QStringLiteral("Image coordinate file not found."))) {
        const int layout = aicon ? 8 : type == ProjectSourceAxOri ? 7 : type == ProjectSourceBundle ? 10 : 11;
        const QString proposed = aicon ? ImportSiblingFile(file, QStringLiteral(".phc"))
                                 : type == ProjectSourceAxOri  ? ImportSiblingFile(file, QStringLiteral(".htm"))
                                 : type == ProjectSourceBundle ? ImportSiblingFile(file, QStringLiteral(".html"))
                                                               : QString();
        QString chosen;
        int index = 2;
        if (host_.ChooseImportFile(ImageCoordinateImportFilters(), 2, proposed, chosen, index)) {
            if (readCoordinates(chosen, layout) == 0)
                status &= ~ImportErrorImageCoordinates;
            else
                status |= ImportErrorImageCoordinates;
        }
    }
    if (status & ImportErrorObjects && askSearch(QStringLiteral("Object coordinate file not found."))) {
        const int format = aicon ? ofAicon : type == ProjectSourceAxOri ? ofAxOri
                                         : type == ProjectSourceBundle ? ofBundleDresden
                                                                       : ofFreeFormat;
        const int preselected = aicon ? 2 : type == ProjectSourceAxOri ? 4 : type == ProjectSourceBundle ? 5 : 0;
        const QString proposed = aicon ? ImportSiblingFile(file, QStringLiteral(".obc"))
                                 : type == ProjectSourceAxOri  ? ImportSiblingFile(file, QStringLiteral(".htm"))
                                 : type == ProjectSourceBundle ? ImportSiblingFile(file, QStringLiteral(".html"))
                                                               : QString();
        QString chosen;
        int index = preselected;
        if (host_.ChooseImportFile(ObjectImportFilters(), preselected, proposed, chosen, index)) {
            int objectStatus = 0;
            Transformation3D identity;
            InitTransform3D(identity);
            TBodyRecord* body = ReadObjectFile(chosen, &ProjectObjects, nullptr, format, objectStatus, identity, nullptr);
            if (objectStatus == 0) {
                status &= ~ImportErrorObjects;
                if (body && (!CurrentObject || CurrentObject->Body.compare(body->Body, Qt::CaseInsensitive) != 0)) {
                    CurrentObject = body;
                    body->BodyFile = chosen;
                }
            }
        }
    }

    // What the files found on the questions left out.
    showImportNotes(&notes, notesSaid);

    // Common end.
    CurrentProject->Directory = info.absolutePath() + QLatin1Char('/');
    ReportFolder = ProjectReportFolder(*CurrentProject);
    for (const QString& message : LoadStatusMessages(status))
        showError(message);
    if (status == 0 && !CurrentProject->FileName.isEmpty())
        host_.AddToHistory(CurrentProject->FileName);
    selectOpenedData();
    InsertDescriptionHead(*CurrentProject->Description, QStringLiteral("Project imported from: ") + ProjectSourceName(type));
    // Each summary line becomes a description line of its own: a CR inside a line would break the file.
    for (const QString& line : summary.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
        CurrentProject->Description->append(line);
    CurrentProject->Modified = true;

    finishOpen();
    CurrentProject->Modified = false;
    if (type == ProjectSourceAxOri && status == 0)
        ShowMessageBoxHelp(QStringLiteral("Sensor data of camera must be entered for this format."),
                           MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}), openHelp);
    return status;
}
