// Project > Import and Project > Export: thin commands over the file steps of the files library.
// Every reader or writer status the user does not see otherwise becomes "Error <n> reading file"
// or "Error <n> writing file".

#include "TMainForm.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QHashFunctions>

#include <memory>
#include <utility>

#include "Bodies.h"
#include "SaveFileDialog.h"
#include "ExportAiconProject.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "ImportCommandSteps.h"
#include "ImageCoordinateFile.h"
#include "ImportFileFilters.h"
#include "ImportSettingsForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectExportSelection.h"
#include "ObjectFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "ReadNotes.h"
#include "ScreenFit.h"
#include "SelectForms.h"
#include "Settings.h"
#include "SideFiles.h"
#include "StatusCodes.h"
#include "StlFile.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"


namespace {

// Help topic keys given to ShowMessageBoxHelp, so each message's Help button opens the topic of
// its own command.
const QString coordinateImportHelp = QStringLiteral("Projekt_Importieren_Bildkoordinaten");
const QString orientationImportHelp = QStringLiteral("Projekt_Importieren_Orientierungen");
const QString projectExportHelp = QStringLiteral("Projekt_Exportieren_Projekt");
const QString coordinateExportHelp = QStringLiteral("Projekt_Exportieren_Bildkoordinaten");
const QString orientationExportHelp = QStringLiteral("Projekt_Exportieren_Orientierungen");
const QString objectExportHelp = QStringLiteral("Projekt_Exportieren_Objektelemente");
const QString imagesFromProjectHelp = QStringLiteral("Projekt_Importieren_BilderAusProjekt");

// A reader error of the cloud and mesh imports, under the help topic already in place.
// The triangles of a mesh as a size and a hash of their coordinates: a reader that changed them
// changes the stamp.
std::pair<size_t, size_t> meshStamp(const TriangleData& mesh)
{
    // The triangle count plus a hash of the raw bytes of all triangle records; comparing the
    // stamps from before and after a read finds a changed mesh without keeping a copy of it.
    return {mesh.Triangles.size(),
            qHashBits(mesh.Triangles.data(), mesh.Triangles.size() * sizeof(TriangleRecord))};
}

// Unlike showStatus, no help topic is passed.
void showReadStatus(int status)
{
    ShowMessageBox(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading file"),
                   MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}));
}

// `writing` picks the verb: status 5 with writing true shows "Error 5 writing file".
void showStatus(int status, bool writing, const QString& help)
{
    ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(status) + QLatin1Char(' ') +
                           (writing ? QStringLiteral("writing file") : QStringLiteral("reading file")),
                       MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), help);
}

// Imports into this many images, or from a file this large, show the wait window with its abort
// button and the progress bar.
constexpr size_t importLongRunImages = 100;
// 1 << 20 is 1,048,576 bytes, so a file of 1 MiB or more counts as long.
constexpr qint64 importLongRunBytes = 1 << 20;

// The wait window of a long import; Progress is the callback handed to the import step.
class ImportWait {
public:
    // A run under both limits shows nothing: 40 images from a 200 KB file stay silent, while 40
    // images from a 2 MB file, or 100 images from any file, show the window.
    ImportWait(TevoServices& host, const QString& file, size_t images) : host_(host)
    {
        if (images < importLongRunImages && QFileInfo(file).size() < importLongRunBytes)
            return;
        // wait_ stays null when the constructor returned early; the destructor and Progress both
        // test it.
        wait_ = &MessageWindow();
        host_.ShowProgressBar();
        wait_->ShowWaitMessage(QStringLiteral("Import into ") + QString::number(images) + QStringLiteral(" images"));
    }
    // Hides only what the constructor showed; callers scope the object so the window is gone
    // before any message box.
    ~ImportWait()
    {
        if (!wait_)
            return;
        wait_->hide();
        host_.HideProgressBar();
    }
    // Copying is deleted because a copy would hide the window twice and the callback captures
    // `this`.
    ImportWait(const ImportWait&) = delete;
    ImportWait& operator=(const ImportWait&) = delete;

    // With no wait window the caller gets an empty ImportProgress, so short imports run without a
    // callback.
    ImportProgress Progress()
    {
        if (!wait_)
            return {};
        // The callback sets the progress bar and returns true while the user has not aborted; it
        // captures `this` and must not outlive the ImportWait.
        return [this](int percent) {
            host_.SetProgressPosition(percent);
            return !wait_->Aborted();
        };
    }

private:
    TevoServices& host_;
    TMessageWindow* wait_ = nullptr;
};

// Returns the name as ForceExtension writes it into its output parameter, with the given
// extension.
QString forced(const QString& file, const char* extension)
{
    QString result;
    ForceExtension(file, QLatin1String(extension), true, result);
    return result;
}

// ".txt" only when the name has none.
QString withDefault(const QString& file, const char* extension)
{
    // Looks only at the file-name part: "scan" becomes "scan.txt", while "scan.dat" is returned
    // unchanged.
    return QFileInfo(file).suffix().isEmpty() ? file + QLatin1String(extension) : file;
}

// The single-choice object chooser of the point-cloud and mesh exports; nil when cancelled.
TBodyRecord* chooseObject()
{
    const QStringList names = ProjectObjectKeys();
    TListSelectUse use;
    TListSelectForm& chooser = *use;
    chooser.setWindowTitle(QStringLiteral("Objects"));
    chooser.SourceItems = &names;
    chooser.SetMultiSelect(false);
    // The current object's list index preselects its row; -1 preselects nothing.
    chooser.SelectedIndex = CurrentObject ? ProjectObjects.IndexOfObject(CurrentObject) : -1;
    // A cancel or an empty selection returns null and leaves CurrentObject unchanged.
    if (RunModal(chooser) != QDialog::Accepted || chooser.SelectedItems.isEmpty())
        return nullptr;
    // By the row's place in the list: by its name the first of two objects of one name came.
    const int chosen = chooser.SelectedSource;
    // An out-of-range SelectedSource also gives null.
    TBodyRecord* body = ProjectObjects.IsValidIndex(chosen) ? ProjectObjects.Object(chosen) : nullptr;
    if (body)
        CurrentObject = body;
    return body;
}

}  // namespace

bool TMainForm::ChooseDataFile(bool save, const QString& title, const QStringList& filters, int preselected,
                               const QString& proposed, QString& file, int& filterIndex,
                               const QString& defaultSuffix, const QList<EntryExtension>& entryExtensions)
{
    // `made` owns either dialog; `saving` is a non-owning pointer, set only for a save, so the
    // save dialog's extra calls can be made.
    std::unique_ptr<QFileDialog> made;
    TSaveFileDialog* saving = nullptr;
    if (save) {
        auto owned = std::make_unique<TSaveFileDialog>(this, title, entryExtensions);
        saving = owned.get();
        made = std::move(owned);
    } else {
        made = std::make_unique<QFileDialog>(this, title);
        made->setObjectName(QStringLiteral("OpenDialog1"));
        made->setOption(QFileDialog::DontUseNativeDialog);
        made->setAcceptMode(QFileDialog::AcceptOpen);
        // Opening uses a non-native dialog that accepts exactly one existing file.
        made->setFileMode(QFileDialog::ExistingFile);
    }
    QFileDialog& dialog = *made;
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    dialog.setNameFilters(filters);
    // `preselected` is 1-based; 0 or a number past the list leaves the dialog's default filter.
    if (preselected >= 1 && preselected <= filters.size())
        dialog.selectNameFilter(filters.at(preselected - 1));
    if (!CurrentFolder.isEmpty())
        dialog.setDirectory(CurrentFolder);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    const bool followEntry = saving && !entryExtensions.isEmpty();
    // followEntry is called before the dialog runs and again after it is accepted, only for a save
    // dialog with entry extensions.
    if (followEntry)
        saving->followEntry();
    // On cancel, `file` and `filterIndex` keep the values they came in with.
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    if (followEntry)
        saving->followEntry();
    file = dialog.selectedFiles().first();
    // The chosen filter becomes a 1-based index; a filter not found in the list (indexOf -1) gives
    // 0, which is raised to 1.
    filterIndex = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return true;
}

bool TMainForm::ChooseImportFile(const QStringList& filters, int preselected, const QString& proposed,
                                 QString& chosen, int& filterIndex)
{
    // An open dialog titled "Open file" with no default suffix and no entry extensions.
    return ChooseDataFile(false, QStringLiteral("Open file"), filters, preselected, proposed, chosen, filterIndex);
}

// `activeOnly` is in and out: it seeds the check box, takes its state back on accept, and is
// unchanged on cancel.
bool TMainForm::ChooseImagesForData(std::vector<TImageRecord*>& chosen, bool& activeOnly, bool offerActiveOnly)
{
    const QStringList numbers = ProjectImageKeys();
    TListSelectUse use;
    TListSelectForm& chooser = *use;
    chooser.setWindowTitle(QStringLiteral("Images"));
    chooser.SourceItems = &numbers;
    chooser.SetMultiSelect(true);
    chooser.ActiveOnly = activeOnly;
    // Only the exports leave inactive images out; elsewhere the box would change nothing.
    chooser.OfferActiveOnly = offerActiveOnly;
    chooser.SelectedIndex = CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1;
    if (RunModal(chooser) != QDialog::Accepted)
        return false;
    activeOnly = chooser.ActiveOnly;
    chosen.clear();
    // Selected texts are trimmed and looked up by key; texts that match no image are dropped.
    for (const QString& text : std::as_const(chooser.SelectedItems))
        if (TImageRecord* image = ProjectImages.Find(text.trimmed()))
            chosen.push_back(image);
    return true;
}

bool TMainForm::ChooseImagesAndDataFile(bool save, const QStringList& filters, std::vector<TImageRecord*>& images,
                                        bool& activeOnly, QString& file, int& filterIndex,
                                        const QList<EntryExtension>& entryExtensions)
{
    // The file dialog appears only after the images are accepted; `save` also decides whether the
    // active-only box is offered, so only exports show it. Filter 1 is preselected and nothing is
    // proposed.
    return ChooseImagesForData(images, activeOnly, save) &&
           ChooseDataFile(save, save ? QStringLiteral("Save file") : QStringLiteral("Open file"), filters, 1,
                          QString(), file, filterIndex, QString(), entryExtensions);
}

// ---- Import -------------------------------------------------------------------------------------

void TMainForm::ImportBildkoordinaten1Click()
{
    // Needs at least one image, since the coordinates are imported into chosen images.
    if (!CurrentProject || ProjectImages.Count() == 0)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportBildkoordinaten1")), 0);
    std::vector<TImageRecord*> images;
    bool activeOnly = false;
    QString file;
    // 1-based filter index, overwritten by the dialog and turned into a layout by
    // ImportCoordinateLayout.
    int index = 1;
    if (ChooseImagesAndDataFile(false, ImageCoordinateImportFilters(), images, activeOnly, file, index)) {
        // The callback makes each asked image current before the question and maps All to All, Yes
        // to Yes, and every other answer to No.
        const auto replace = DecideOverwrite(images, [](TImageRecord& image) {
            CurrentImage = &image;
            const int answer = ShowMessageBoxHelp(
                QStringLiteral("Overwrite existing coordinates?"), MessageKind::Confirmation,
                ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::All, MessageButton::Help}),
                ReturnAnswer(QuestionYes::ReplacesOtherData), coordinateImportHelp);
            return answer == mrAll ? OverwriteAnswer::All : answer == mrYes ? OverwriteAnswer::Yes : OverwriteAnswer::No;
        });
        int status = 0;
        const TReadNotes notes;
        {
            // The block ends the wait window before any message box below appears.
            ImportWait wait(*this, file, images.size());
            status = ImportImageCoordinatesInto(file, images, replace, ImportCoordinateLayout(index), wait.Progress());
        }
        // The last chosen image becomes current even after an abort.
        if (!images.empty())
            CurrentImage = images.back();
        // Every outcome except an abort marks the project modified, errors included.
        if (status != ImportStepAborted)
            MarkProjectModifiedFlag();
        // Lines left out of a file read through were reported as a bare "-1": name them instead.
        if (ImageCoordinatesReadThrough(status)) {
            if (!notes.Empty())
                ShowMessageBoxHelp(QStringLiteral("The image coordinates were imported; not taken:\n") + notes.Text(),
                                   MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                   coordinateImportHelp);
        } else if (status != ImportStepAborted) {
            // Any other status that is not an abort is shown with its number under the coordinate
            // import topic.
            ShowMessageBoxHelp(QStringLiteral("Error reading file: ") + QString::number(status), MessageKind::Error,
                               ButtonSet({MessageButton::OK, MessageButton::Help}), coordinateImportHelp);
        }
        RefreshViews();
    }
    UpdateImageTree();
    EndMenuCommand();
}

void TMainForm::ImportOrientierungen1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportOrientierungen1")), 0);
    std::vector<TImageRecord*> images;
    bool activeOnly = false;
    QString file;
    int index = 1;
    if (ChooseImagesAndDataFile(false, OrientationImportFilters(), images, activeOnly, file, index)) {
        // Filter 11 goes through a dialog looked up by name at run time; every other filter goes
        // through ImportOrientationsInto.
        if (index == 11) {
            // The free format's dialog, once it is there; made for this import and freed after it.
            const DialogFactory* factory = FindDialogFactory(QStringLiteral("TImportOrientForm"));
            // The form is owned by a unique_ptr scoped to the if, so it is destroyed when the
            // branch ends; no factory, or a factory that returns null, gives the "not supported"
            // message.
            if (const std::unique_ptr<QDialog> form(factory ? (*factory)(*this, this) : nullptr); form) {
                form->setObjectName(QStringLiteral("TImportOrientForm"));
                KeepOnScreenWhenShown(*form);
                QStringList texts;
                // The file name and the chosen image numbers reach the form through the properties
                // "FileName" and "Images"; the loop leaves the last image current.
                for (TImageRecord* image : images) {
                    CurrentImage = image;
                    texts << QString::number(image->ImageNumber);
                }
                form->setProperty("FileName", file);
                form->setProperty("Images", texts);
                RunModal(*form);
                // Marked modified whatever the form returned.
                MarkProjectModifiedFlag();
            } else {
                ShowMessageBoxHelp(QStringLiteral("This format is currently not supported"), MessageKind::Error,
                                   ButtonSet({MessageButton::OK, MessageButton::Help}), orientationImportHelp);
            }
            UpdateImageTree();
        } else {
            int status = 0;
            // What the reader left out of the file is said once the import is done.
            const TReadNotes notes;
            {
                // Scoped so the wait window is closed before the result is shown.
                ImportWait wait(*this, file, images.size());
                status = ImportOrientationsInto(file, index, images, wait.Progress());
            }
            if (!images.empty())
                CurrentImage = images.back();
            UpdateImageTree();
            // An abort neither marks the project nor shows a message.
            if (status == ImportStepAborted) {
                // The images are as they were; nothing to report.
            } else if (status != 0) {
                // Mends the images read before a failing one being lost on Close without a question.
                MarkProjectModifiedFlag();
                ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading file") +
                                       (notes.Empty() ? QString() : QStringLiteral("\nnot taken:\n") + notes.Text()),
                                   MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                   orientationImportHelp);
            } else {
                MarkProjectModifiedFlag();
                if (!notes.Empty())
                    ShowMessageBoxHelp(QStringLiteral("The orientations were imported; not taken:\n") + notes.Text(),
                                       MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                       orientationImportHelp);
            }
            RefreshViews();
        }
    }
    EndMenuCommand();
}

void TMainForm::ImportObjektelemente1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportObjektelemente1")), 0);
    // Object elements use their own dialog because several files can be picked; ChooseDataFile
    // accepts only one.
    const QStringList& filters = ObjectImportFilters();
    QFileDialog dialog(this, QStringLiteral("Open file"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    if (!CurrentFolder.isEmpty())
        dialog.setDirectory(CurrentFolder);
    // The current object's body file, if it has one, is proposed in the dialog.
    if (CurrentObject && !CurrentObject->BodyFile.isEmpty())
        dialog.selectFile(CurrentObject->BodyFile);
    if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QStringList files = dialog.selectedFiles();
        // The same 1-based mapping as ChooseDataFile: a filter not found gives 1.
        const int index = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
        TImportForm options(this);
        options.FormatName = filters.value(index - 1);
        options.FileName = files.first();
        // The options form sees only the first file's name, but its result applies to every file
        // picked.
        if (RunModal(options) == QDialog::Accepted) {
            const bool transform = options.SaveTransformation;
            ShowWaitMessage(QStringLiteral("Process running: \rImporting data"));
            // A file read in part keeps its body; what the readers did not take is named.
            const TReadNotes notes;
            const ObjectImportResult result = ImportObjectFiles(files, index, transform, this);
            HideWaitMessage();
            // FieldUnreadable counts as a partial read only when notes were written; without notes
            // it is reported as an error.
            const bool readInPart = result.Status == Status::FieldUnreadable && !notes.Empty();
            // No last body is an error even when the status is 0; in that case CurrentObject is
            // not changed.
            if (!result.Last || (result.Status != 0 && !readInPart)) {
                ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(result.Status) +
                                       QStringLiteral(" reading file"),
                                   MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                   QStringLiteral("Projekt_Importieren_Objektelemente"));
            } else {
                CurrentObject = result.Last;
                if (!notes.Empty())
                    ShowMessageBoxHelp(QStringLiteral("The object elements were imported; not taken:\n") +
                                           notes.Text(),
                                       MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                                       QStringLiteral("Projekt_Importieren_Objektelemente"));
            }
            // Marked modified after any accepted options dialog, whether the import failed or not.
            MarkProjectModifiedFlag();
        }
    }
    UpdateObjectTree();
    EndMenuCommand();
}

void TMainForm::ImportPunktwolke1Click()
{
    if (!CurrentProject || !CurrentObject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportPunktwolke1")), 0);
    QString file;
    int index = 1;
    // The 1-based index from the file dialog picks the format in this order; ImportPointCloudEntry
    // receives it unchanged.
    const QStringList filters = {QStringLiteral("XYZ (*.*)"), QStringLiteral("XYZ RGB (*.*)"),
                                 QStringLiteral("AICON (*.obc)"), QStringLiteral("STL (*.stl)"),
                                 QStringLiteral("Individual format (*.*)")};
    if (ChooseImportFile(filters, 1, CurrentObject->BodyFile, file, index)) {
        // The import settings first: preview, separators, unit, scale, offsets, whether to keep them.
        TImportForm options(this);
        options.FormatName = filters.value(index - 1);
        options.FileName = file;
        if (RunModal(options) == QDialog::Accepted) {
            TBodyRecord* body = CurrentObject;
            // The transformation is taken into the current object before the import, only when the
            // options ask for it.
            if (options.SaveTransformation)
                TakeImportTransformation(*body);
            ShowWaitMessage(QStringLiteral("Process running: \rImporting data"));
            // The cloud keeps the points before a line not taken; that line is named.
            const TReadNotes notes;
            bool replaced = false;
            // `replaced` reports whether the cloud was changed, even by a read that then failed.
            const int status = ImportPointCloudEntry(file, index, body, this, &replaced);
            HideWaitMessage();
            // Mends a cloud replaced by a read that then failed being lost on Close without a question.
            if (replaced)
                MarkProjectModifiedFlag();
            // A partial read reports the points the cloud now holds, 0 if it has none; any other
            // non-zero status is a plain read error.
            if (status == Status::FieldUnreadable && !notes.Empty())
                ShowMessageBox(QString::number(body->PointCloud ? body->PointCloud->CloudCount : 0) +
                                   QStringLiteral(" points read; not taken:\n") + notes.Text(),
                               MessageKind::Warning, ButtonSet({MessageButton::OK}));
            else if (status != 0)
                showReadStatus(status);
        }
    }
    UpdateObjectTree();
    EndMenuCommand();
}

void TMainForm::ImportVermaschung1Click()
{
    if (!CurrentProject || !CurrentObject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportVermaschung1")), 0);
    QString file;
    int index = 1;
    if (ChooseImportFile({QStringLiteral("Tevo Mesh (*.tin)"), QStringLiteral("STL (*.stl)")}, 1,
                         CurrentObject->BodyFile, file, index)) {
        ShowWaitMessage(QStringLiteral("Process running: \rImporting data"));
        int count = 0;
        // The mesh keeps what did read; what did not is named.
        const TReadNotes notes;
        TBodyRecord* body = CurrentObject;
        // The mesh stamp and the object count taken before the import show afterwards whether a
        // failed read still changed the project.
        const std::pair<size_t, size_t> meshBefore = meshStamp(body->Triangles);
        const int objectsBefore = ProjectObjects.Count();
        const int status = ImportTriangleMeshEntry(file, index, body, this, count);
        HideWaitMessage();
        // A partial read keeps what was read, so it is marked modified and reports the triangle
        // count.
        if (status == Status::FieldUnreadable && !notes.Empty()) {
            MarkProjectModifiedFlag();
            ShowMessageBox(QString::number(count) + QStringLiteral(" triangles created; not taken:\n") + notes.Text(),
                           MessageKind::Warning, ButtonSet({MessageButton::OK}));
        } else if (status != 0) {
            // A read error after the mesh was emptied left the project changed but not marked so.
            if (meshStamp(body->Triangles) != meshBefore || ProjectObjects.Count() != objectsBefore)
                MarkProjectModifiedFlag();
            showReadStatus(status);
        } else {
            MarkProjectModifiedFlag();
            ShowMessageBox(QString::number(count) + QStringLiteral(" triangles created"), MessageKind::Information,
                           ButtonSet({MessageButton::OK}));
        }
    }
    UpdateObjectTree();
    EndMenuCommand();
}

void TMainForm::ImportProjektHinzufuegen1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportProjektHinzufuegen1")), 0);
    QString file;
    int index = 1;
    if (ChooseDataFile(false, QStringLiteral("Open project"),
                       {QStringLiteral("Tevo Project (*.tvj)"), QStringLiteral("Tevo Import (*.tvj)")}, 1,
                       QStringLiteral("*.tvj"), file, index, QStringLiteral("tvj"))) {
        // The added file's content joins the open project, which keeps its own file and folder.
        const QString ownFile = CurrentProject->FileName;
        const QString ownFolder = CurrentProject->Directory;
        const QString ownReports = ReportFolder;
        // Adds ".tvj" only when the chosen name has no extension.
        const QString added = withDefault(file, ".tvj");
        const int status = OpenProject(added, false, index);
        // Tested again after the open, since the open can change CurrentProject.
        if (CurrentProject) {
            CurrentProject->FileName = ownFile;
            CurrentProject->Directory = ownFolder;
            ReportFolder = ownReports;
            SetProjectCaption();
        }
        // Mends a second, false "Error 1004 reading file" naming the project file: the open has said
        // itself what it did not take, and from which file.
        // Unmarked after an error, what was already added was lost on Close without a question.
        if (status != OpenCancelled)
            MarkProjectModifiedFlag();
    }
    EndMenuCommand();
}

void TMainForm::ImportBilderausProjekt1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportBilderausProjekt1")), 0);
    QString file;
    int index = 1;
    if (ChooseDataFile(false, QStringLiteral("Open project"), OpenProjectFilters(), 1, QStringLiteral("*.tvj"), file,
                       index, QStringLiteral("tvj"))) {
        int blocks = 0;
        int scanStatus = 0;
        std::int64_t memory = 0;
        // A scan that returns nothing, or an empty list, gives the "No images in project" message
        // and no chooser.
        const auto entries = ScanProject(file, QString(), blocks, scanStatus, memory);
        if (!entries || entries->isEmpty()) {
            ShowMessageBoxHelp(QStringLiteral("No images in project"), MessageKind::Error,
                               ButtonSet({MessageButton::OK, MessageButton::Help}), imagesFromProjectHelp);
        } else {
            TListSelectUse use;
            TListSelectForm& chooser = *use;
            chooser.setWindowTitle(QStringLiteral("Images"));
            chooser.SourceItems = entries.get();
            chooser.SetMultiSelect(true);
            // The first image of the scanned project is preselected.
            chooser.SelectedIndex = 0;
            if (RunModal(chooser) == QDialog::Accepted) {
                // The renumber callback maps Yes, All and No; every other answer, Abort and a
                // closed box included, becomes Abort.
                const auto result = ImportImagesFromProject(file, chooser.SelectedItems, [](int number, int proposed) {
                    const int answer = ShowMessageBoxHelp(
                        QStringLiteral("Image number already exists. Create new image number?\r") +
                            QString::number(number) + QStringLiteral(" -> ") + QString::number(proposed),
                        MessageKind::Confirmation,
                        ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Abort, MessageButton::All,
                                   MessageButton::Help}),
                        imagesFromProjectHelp);
                    return answer == mrYes   ? RenumberAnswer::Yes
                           : answer == mrAll ? RenumberAnswer::All
                           : answer == mrNo  ? RenumberAnswer::No
                                             : RenumberAnswer::Abort;
                }, this);
                UpdateImageTree();
                // Marked modified only when something was read, so a run that imported nothing
                // leaves the project unmarked.
                if (result.Read)
                    MarkProjectModifiedFlag();
                RefreshViews();
            }
        }
    }
    EndMenuCommand();
}

void TMainForm::ImportPunktkovarinzen1Click()
{
    if (!CurrentProject || !CurrentObject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ImportPunktkovarinzen1")), 0);
    QString file;
    int index = 1;
    if (ChooseImportFile({QStringLiteral("Covariances (*.*)"), QStringLiteral("Covariances + Sigma0 (*.*)")}, 1,
                         QString(), file, index)) {
        const TReadNotes notes;
        // A negative result is a failure code: -1 is shown as "Error -1 reading file".
        const int read = ImportPointCovariancesEntry(file, index, CurrentObject);
        // A file that does not open is an error, not "-1 points loaded".
        if (read < 0)
            showReadStatus(read);
        // Mends a file read part way, or with records left out, being reported as loaded whole.
        else if (!notes.Empty())
            ShowMessageBox(QString::number(read) + QStringLiteral(" points loaded; not taken:\n") + notes.Text(),
                           MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}));
        else
            ShowMessageBox(QString::number(read) + QStringLiteral(" points loaded"), MessageKind::Information,
                           ButtonSet({MessageButton::OK, MessageButton::Help}));
        // Mends covariances read and then lost on Close without a question.
        if (read > 0)
            MarkProjectModifiedFlag();
    }
    EndMenuCommand();
}

// ---- Export -------------------------------------------------------------------------------------

void TMainForm::ExportierenProjekt1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("ExportierenProjekt1")), 0);
    QString file;
    int index = 1;
    // The archive was offered under the AICON entry; the AICON file set has an entry of its own.
    const QStringList filters = {QStringLiteral("Project archive (*.tvj)"),
                                 QStringLiteral("AICON 3D-Studio (*.eor *.ior *.pin)")};
    // Reads `file` and `index` after the dialog has filled them; it is only evaluated when the
    // dialog was accepted. The AICON set (index 2) is never refused; an archive name is checked by
    // ProjectNameRefusal, and a refusal is shown as a warning.
    const auto refused = [&] {
        const QString refusal = index == 2 ? QString() : ProjectNameRefusal(file);
        if (!refusal.isEmpty())
            ShowMessageBoxHelp(refusal, MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                               projectExportHelp);
        return !refusal.isEmpty();
    };
    // Mends a file replaced unasked: whatever is typed, the archive is written as ".tvj", the AICON set by ".pin".
    if (ChooseDataFile(true, QStringLiteral("Save file"), filters, 1, QString(), file, index, QString(),
                       {{QStringLiteral("tvj"), true}, {QStringLiteral("pin"), true}}) &&
        !refused()) {
        std::vector<TImageRecord*> modified;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (TImageRecord* image = ProjectImages.Object(i); image && image->Picture && image->Picture->Modified())
                modified.push_back(image);
        // The question is asked only when some loaded picture is modified; Yes saves each one
        // through the window manager before the export.
        if (!modified.empty() &&
            ShowMessageBoxHelp(QStringLiteral("Save new or modified images?"), MessageKind::Confirmation,
                               ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                               projectExportHelp) == mrYes)
            if (TImageWindowManager* windows = ImageWindows())
                for (TImageRecord* image : modified)
                    windows->SaveImageAs(image, true, false);
        int status = 0;
        if (index == 2) {
            // The AICON set is written with the file name as typed; only the archive gets a forced
            // ".tvj".
            status = ExportAiconProject(file);
        } else {
            // IgnorePathNames is 1 only while the archive is written and 0 afterwards.
            LayoutSettings.IgnorePathNames = 1;
            status = WriteProjectFile(CurrentProject.get(), forced(file, ".tvj"), true, true);
            LayoutSettings.IgnorePathNames = 0;
        }
        if (status != 0)
            showStatus(status, true, projectExportHelp);
    }
    EndMenuCommand();
}

void TMainForm::ExportBildkoordinaten1Click()
{
    if (!CurrentProject || ProjectImages.Count() == 0)
        return;
    BeginMenuCommand(Command(QStringLiteral("ExportBildkoordinaten1")), 0);
    std::vector<TImageRecord*> images;
    bool activeOnly = false;
    QString file;
    int index = 1;
    if (ChooseImagesAndDataFile(true,
                                {QStringLiteral("Image coordinates (*.pho)"), QStringLiteral("AICON (*.phc)"),
                                 QStringLiteral("Individual format (*.*)")},
                                images, activeOnly, file, index,
                                {{QStringLiteral("pho"), true}, {QStringLiteral("phc"), true}, {QStringLiteral("txt")}})) {
        // The individual format keeps the layout from the export options; filters 1 and 2 use
        // fixed layouts 9 and 8 with forced extensions.
        int layout = LayoutSettings.ExportOptions.FormatsImage;
        if (index == 1) {
            file = forced(file, ".pho");
            layout = 9;
        } else if (index == 2) {
            file = forced(file, ".phc");
            layout = 8;
        } else {
            file = withDefault(file, ".txt");
        }
        // The last chosen image becomes current before the export.
        if (!images.empty())
            CurrentImage = images.back();
        if (const int status = ExportImageCoordinatesOf(file, layout, images, activeOnly))
            showStatus(status, true, coordinateExportHelp);
    }
    EndMenuCommand();
}

void TMainForm::ExportOrientierungen1Click()
{
    if (!CurrentProject || ProjectImages.Count() == 0)
        return;
    BeginMenuCommand(Command(QStringLiteral("ExportOrientierungen1")), 0);
    std::vector<TImageRecord*> images;
    bool activeOnly = false;
    QString file;
    int index = 1;
    if (ChooseImagesAndDataFile(true,
                                {QStringLiteral("Tevo (*.tvj)"), QStringLiteral("AICON 3D-Studio (*.eor)"),
                                 QStringLiteral("EO + R (*.txt)")},
                                images, activeOnly, file, index,
                                {{QStringLiteral("tvj"), true}, {QStringLiteral("eor"), true}, {QStringLiteral("txt")}})) {
        // ".tvj" and ".eor" are forced; ".txt" is added only when the name has no extension.
        file = index == 1 ? forced(file, ".tvj") : index == 2 ? forced(file, ".eor") : withDefault(file, ".txt");
        if (!images.empty())
            CurrentImage = images.back();
        if (const int status = ExportOrientationsOf(file, index, images, activeOnly))
            showStatus(status, true, orientationExportHelp);
    }
    EndMenuCommand();
}

void TMainForm::ExportPunktwolke1Click()
{
    if (!CurrentProject)
        return;
    // chooseObject has already made the chosen object current; a cancel ends the command with
    // nothing changed.
    TBodyRecord* body = chooseObject();
    if (!body)
        return;
    // The chosen object is now the current one; the menu follows it at once.
    UpdateMenuState();
    // An object without the data is said, not a file dialog that then writes nothing.
    if (!body->PointCloud || body->PointCloud->CloudCount == 0) {
        ShowMessageBoxHelp(QStringLiteral("Object ") + body->Body + QStringLiteral(" has no point cloud: nothing exported"),
                           MessageKind::Information, ButtonSet({MessageButton::OK, MessageButton::Help}),
                           objectExportHelp);
        return;
    }
    QString file;
    int index = 1;
    if (!ChooseDataFile(true, QStringLiteral("Save file"), {QStringLiteral("XYZ (*.*)"), QStringLiteral("XYZ RGB (*.*)")},
                        1, QString(), file, index))
        return;
    // The file name is used as typed, with no extension forced; filter 2 writes XYZ RGB and filter
    // 1 writes XYZ.
    const int status = ExportPointCloud(file, body, false, index == 2 ? ofXYZRGB : ofXYZ, false, this);
    if (status != 0)
        showStatus(status, true, objectExportHelp);
}

void TMainForm::ExportDreiecksvermaschung1Click()
{
    if (!CurrentProject)
        return;
    TBodyRecord* body = chooseObject();
    if (!body)
        return;
    // The chosen object is now the current one; the menu follows it at once.
    UpdateMenuState();
    // An object without the data is said, not a file dialog that then writes nothing.
    if (body->Triangles.TriangleCount == 0) {
        ShowMessageBoxHelp(QStringLiteral("Object ") + body->Body + QStringLiteral(" has no triangles: nothing exported"),
                           MessageKind::Information, ButtonSet({MessageButton::OK, MessageButton::Help}),
                           objectExportHelp);
        return;
    }
    QString file;
    int index = 1;
    if (!ChooseDataFile(true, QStringLiteral("Save file"),
                        {QStringLiteral("Tevo Mesh (*.tin)"), QStringLiteral("STL (*.stl)")}, 1, QString(), file,
                        index, QString(), {{QStringLiteral("tin"), true}, {QStringLiteral("stl"), true}}))
        return;
    // Filter 2 writes STL and every other filter writes the mesh format; each gets its extension
    // forced.
    const int status = index == 2 ? WriteStlFile(forced(file, ".stl"), *body, esTriangles, this)
                                  : ExportTriangleMesh(forced(file, ".tin"), body, false, this);
    if (status != 0)
        showStatus(status, true, objectExportHelp);
}

void TMainForm::ExportObjektelemente1Click()
{
    if (!CurrentProject || !CurrentObject)
        return;
    QString file;
    int index = 1;
    if (!ChooseDataFile(true, QStringLiteral("Save file"),
                        {QStringLiteral("Object coordinates (*.xyz)"), QStringLiteral("DXF (*.dxf)"),
                         QStringLiteral("Leica (*.mp)"), QStringLiteral("STL (*.stl)"), QStringLiteral("Aicon (*.obc)"),
                         QStringLiteral("All files (*.*)")},
                        1, QString(), file, index, QString(),
                        {{QStringLiteral("xyz"), true}, {}, {}, {QStringLiteral("stl"), true},
                         {QStringLiteral("obc"), true}, {QStringLiteral("csv")}}))
        return;
    // The 1-based filter index picks the entry that tells which kinds of elements the format can
    // carry and whether it can be written.
    const ObjectExportEntry entry = ObjectExportEntryOf(index);
    // Refused before the objects are chosen, so no choice is thrown away.
    if (!entry.Writable) {
        ShowMessageBoxHelp(QStringLiteral("This format is currently not supported"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), objectExportHelp);
        return;
    }
    bool activeOnly = false;
    // The selection dialog returns the kinds chosen; 0 means nothing chosen or cancelled, and the
    // command ends silently.
    const int kinds = SelectObjectsForExport(entry.Points, entry.Cloud, entry.Polygons, entry.Triangles,
                                             entry.MultiSelect, activeOnly);
    if (kinds == 0)
        return;
    UpdateMenuState();
    // The file name is passed as typed; a non-zero status is shown as a write error under the
    // object export topic.
    if (const int status =
            ExportObjectElements(file, index, kinds, activeOnly, &SelectedObjects, CurrentObject, this))
        showStatus(status, true, objectExportHelp);
}
