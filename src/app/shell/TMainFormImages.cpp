// The Images menu and the clipboard items of the Edit menu: loading, browsing, saving, thumbnails,
// deleting image coordinates, the image dialogs of other libraries, and copying and pasting
// pictures through the system clipboard.

#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

#include "AssignmentForm.h"
#include "BrowserForm.h"
#include "ChildForm.h"
#include "CommandContracts.h"
#include "ImageCommandRules.h"
#include "ImageRecord.h"
#include "ImageWindows.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "SaveFileDialog.h"
#include "SelectForms.h"
#include "UiHelpers.h"
#include "Settings.h"
#include "TextFiles.h"
#include "TreeCommandRules.h"

// ---- Loading ---------------------------------------------------------------------------------------

void TMainForm::Bildladen1Click()
{
    if (!CurrentProject)
        return;
    // Every path after this point reaches EndMenuCommand at the end, whether the file dialog is
    // accepted or cancelled.
    BeginMenuCommand(Command(QStringLiteral("Bildladen1")), 0);
    QFileDialog dialog(this);
    SetUpImageOpenDialog(dialog, CurrentFolder);
    // ExistingFiles lets several files be picked at once; they are added in the order the dialog
    // returns them.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (RunModal(dialog) == QDialog::Accepted) {
        const QStringList files = dialog.selectedFiles();
        ShowProgressBar();
        // Past the memory limit the setting becomes "None": the rest are added without bitmaps and
        // windows, until the user sets Options > Window back.
        const int firstWithout = FirstFileWithoutBitmap(
            SumFileSizes(files), int(files.size()), [&files](int i) { return GetImageFileMemory(files.at(i)); },
            ApplicationSettings.LoadWindows == 2);
        // Holds only the records this run created, so an Esc removes exactly these and leaves
        // images loaded by earlier commands in place.
        std::vector<TImageRecord*> added;
        // Cleared before the loop so a flag left set by an earlier command does not abort the
        // first file; only the processEvents call inside the loop lets a new Esc set it.
        MeasureAbortFlag = false;
        for (int i = 0; i < files.size(); ++i) {
            // From index firstWithout on, each file is added under setting value 2, and the
            // setting stays at that value after the loop. With five files and firstWithout 3,
            // files 0 to 2 load under the user's setting and files 3 and 4 under value 2.
            if (i >= firstWithout)
                ApplicationSettings.LoadWindows = 2;
            // A null return means the file was not added; it is neither kept in `added` nor
            // removed on abort.
            if (TImageRecord* image = AddImageToProject(nullptr, files.at(i), 0))
                added.push_back(image);
            // Percent of files done, rounded: after 3 of 7 files, lround(42.86) gives 43; after
            // the last file it is 100.
            SetProgressPosition(static_cast<int>(std::lround(100.0 * (i + 1) / files.size())));
            // Events are only pumped when more than one file was picked, so a single file cannot
            // be aborted.
            if (files.size() > 1)
                QCoreApplication::processEvents();
            if (MeasureAbortFlag) {
                // Esc: the images of this run go again.
                for (TImageRecord* image : added)
                    if (const int index = ProjectImages.IndexOfObject(image); index >= 0)
                        DeleteImageRecord(ProjectImages, index);
                // Image memory is recomputed once, after all records of the run are gone.
                UpdateImageMemory(ProjectImages);
                break;
            }
        }
        // Reset so the Esc that ended this run does not abort the next command that polls the
        // flag.
        MeasureAbortFlag = false;
    }
    // Runs on cancel too: whenever the project has images, the last one in the list becomes
    // current, even if this run added none.
    if (ProjectImages.Count() > 0)
        CurrentImage = ProjectImages.Object(ProjectImages.Count() - 1);
    // The project is marked modified even when the dialog was cancelled.
    CurrentProject->Modified = true;
    HideProgressBar();
    RefreshViews();
    UpdateImageTree();
    EndMenuCommand();
}

void TMainForm::Browser1Click()
{
    RunDialogCommand({.Item = "Browser1", .Dialog = "TBrowserForm",
                      .Before = [this](QDialog& dialog) {
                          // The browser starts in the program's current folder.
                          if (auto* browser = qobject_cast<TBrowserForm*>(&dialog))
                              browser->Folder = CurrentFolder;
                      },
                      .After = [this](QDialog& dialog, int result) {
                          // Only OK and All go on; any other result leaves folder, project and
                          // views as they were.
                          if (result != mrOK && result != mrAll)
                              return;
                          // An empty folder from the browser leaves the current folder unchanged.
                          if (auto* browser = qobject_cast<TBrowserForm*>(&dialog); browser && !browser->Folder.isEmpty())
                              SetCurrentFolder(browser->Folder);
                          if (CurrentProject)
                              CurrentProject->Modified = true;
                          RefreshViews();
                          UpdateImageTree();
                      }});
}

// ---- Saving ----------------------------------------------------------------------------------------

void TMainForm::Bildspeichern1Click()
{
    // Only the current image is saved, through the window manager; without a current image or a
    // manager the command does nothing.
    if (CurrentImage)
        if (TImageWindowManager* windows = ImageWindows())
            windows->SaveImageAs(CurrentImage, true, false);
}

void TMainForm::AlleBilderspeichern1Click()
{
    // The shared message form is reused, with its two edit fields relabelled as prefix and suffix;
    // only a Yes answer saves anything.
    TMessageForm& form = MessageForm();
    form.ButtonMode = 4;
    form.LabelMessage->setText(QStringLiteral("Save all modified images?"));
    form.LabelValue1->setText(QStringLiteral("Prefix character before filename"));
    form.LabelValue2->setText(QStringLiteral("Character to add after filename"));
    if (RunModal(form) == mrYes) {
        const QString prefix = form.EditValue1->text();
        const QString suffix = form.EditValue2->text();
        // The modified pictures are collected first so the progress bar has a fixed total; an
        // image without a loaded picture is never saved here.
        std::vector<TImageRecord*> modified;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            if (TImageRecord* image = ProjectImages.Object(i); image && image->Picture && image->Picture->Modified())
                modified.push_back(image);
        // The progress bar and event pumping are used only for more than one image.
        const bool many = modified.size() > 1;
        if (many)
            ShowProgressBar();
        MeasureAbortFlag = false;
        QString movedTo;  // where pictures of a sample's folder went
        int kept = 0;     // files the user kept: their pictures were not saved
        // An Esc seen during processEvents stops before the next image; images already written
        // stay saved under their new names.
        for (size_t i = 0; i < modified.size() && !MeasureAbortFlag; ++i) {
            TImageRecord* image = modified[i];
            QString file = PrefixedImageFileName(image->ImageFile, prefix, suffix);
            // Mends a changed picture written into a sample's folder: it goes beside the project or
            // into the documents folder, under a name no file there has.
            const QString folder = QFileInfo(file).absolutePath();
            const QString outside = PictureFolderOutsideSamples(folder, CurrentProject ? CurrentProject->Directory : QString());
            // Mends a new picture written over a file of its folder that the project never wrote: it
            // takes a free name there, as the save dialog proposes.
            if (outside != folder || PictureNeverWritten(*image, folder)) {
                // Only the last folder that differed is kept, and the status message names that
                // one.
                if (outside != folder)
                    movedTo = outside;
                const QFileInfo name(file);
                // The base name is replaced by a free one computed against the project's images,
                // and the original extension is appended again; only the file-name part of
                // FreeImageName's result is used, so the folder is always `outside`.
                file = QDir(outside).filePath(
                    QFileInfo(FreeImageName(name.completeBaseName(), outside, ProjectImages, image)).fileName() +
                    QLatin1Char('.') + name.suffix());
            }
            // Mends a file replaced unasked: the prefix or suffix typed made the name of another file.
            const bool ownFile = QFileInfo(file).absoluteFilePath() == QFileInfo(image->ImageFile).absoluteFilePath();
            // Writing over the image's own file needs no question; any other target goes through
            // ConfirmFileReplace, and a refusal is counted in `kept`.
            const bool agreed = ownFile || ConfirmFileReplace(file);
            if (!agreed)
                ++kept;
            // A failed save keeps the old name.
            if (agreed && image->Picture->SaveToFile(file) == 0) {
                // The project names the new file: it has to be saved to keep it.
                if (QFileInfo(file).absoluteFilePath() != QFileInfo(image->ImageFile).absoluteFilePath())
                    MarkProjectModifiedFlag();
                // The record takes the new name only after SaveToFile returned 0, with both
                // modified flags cleared and the window captions refreshed.
                image->ImageFile = file;
                image->Picture->SetModified(false);
                image->Modified = false;
                if (TImageWindowManager* windows = ImageWindows())
                    windows->RefreshImageCaptions(image);
            }
            if (many) {
                // Integer percent: after 2 of 3 images, 200 / 3 gives 66.
                SetProgressPosition(int((i + 1) * 100 / modified.size()));
                QCoreApplication::processEvents();
            }
        }
        // Reset so an Esc that stopped the loop does not abort the next command.
        MeasureAbortFlag = false;
        if (many)
            HideProgressBar();
        if (!movedTo.isEmpty())
            ShowStatusText(0, QStringLiteral("Pictures saved in %1: the sample's folder keeps its own")
                                  .arg(QDir::toNativeSeparators(movedTo)));
        if (kept > 0)
            ShowStatusText(2, QStringLiteral("%1 images not saved: their files were kept").arg(kept));
    }
    // The tree is refreshed after a No answer as well.
    UpdateImageTree();
}

// ---- Dialogs of other libraries --------------------------------------------------------------------

void TMainForm::BilderFiltern1Click()
{
    RunDialogCommand({.Dialog = "TFilterPointsForm", .Modifies = true,
                      .Before = [](QDialog& dialog) {
                          // The filter dialog opens on page 3; the trees are refreshed only when
                          // it is accepted.
                          SetDialogPage(dialog, 3);
                      },
                      .After = [this](QDialog&, int result) {
                          if (result != QDialog::Accepted)
                              return;
                          UpdateImageTree();
                          UpdateObjectTree();
                      }});
}

void TMainForm::Bilderanlegen1Click()
{
    RunDialogCommand({.Item = "Bilderanlegen1", .Dialog = "TNewImagesForm", .Kept = true, .Modifies = true,
                      .After = [this](QDialog&, int result) {
                          if (result != QDialog::Accepted)
                              return;
                          RefreshViews();
                          UpdateImageTree();
                      }});
}

void TMainForm::Bildzuordnungen1Click()
{
    if (!CurrentProject)
        return;
    RunDialogCommand({.Dialog = "TImageListForm", .Kept = true,
                      .Before = [](QDialog& dialog) {
                          // The list form gets the same file filters as the image open dialog.
                          if (auto* form = qobject_cast<TImageListForm*>(&dialog))
                              form->ImageFileFilters = ImageOpenFileFilters();
                      },
                      .After = [this](QDialog&, int) { UpdateProjectTree(); }});
}

void TMainForm::BildEigenschaften1Click()
{
    if (!CurrentImage)
        return;
    // The properties dialog runs inside a Begin/End menu command pair; the tree refresh and
    // tbClearGraphicsClick after it run whatever the dialog returned.
    BeginMenuCommand(Command(QStringLiteral("BildEigenschaften1")), 0);
    RunDialogCommand({.Dialog = "TImagePropertiesForm", .Kept = true, .Modifies = true,
                      .Before = [](QDialog& dialog) {
                          SetDialogPage(dialog, 0);
                      }});
    UpdateImageTree();
    tbClearGraphicsClick();
    EndMenuCommand();
}

void TMainForm::Bildverarbeitung1Click()
{
    RunDialogCommand({.Item = "Bildverarbeitung1", .Dialog = "TImageCorrForm", .Modifies = true});
}

void TMainForm::Bilderzeugung1Click()
{
    // The menu state is updated whatever the dialog returned.
    RunDialogCommand({.Item = "Bilderzeugung1", .Dialog = "TCreateImagesForm",
                      .After = [this](QDialog&, int) { UpdateMenuState(); }});
}

// ---- Thumbnails and coordinates --------------------------------------------------------------------

void TMainForm::MiniaturbilderErzeugen1Click()
{
    if (!CurrentProject)
        return;
    BeginMenuCommand(Command(QStringLiteral("MiniaturbilderErzeugen1")), 0);
    ShowProgressBar();
    // Counts only the thumbnails this run wrote; thumbnails that already existed and were adopted
    // are not included.
    int count = 0;
    const int images = ProjectImages.Count();
    MeasureAbortFlag = false;
    for (int a = 0; a < images && !MeasureAbortFlag; ++a) {
        TImageRecord* image = ProjectImages.Object(a);
        // Percent is taken before image a is handled, so it runs 0, 25, 50, 75 for four images and
        // never shows 100 inside the loop.
        SetProgressPosition(static_cast<int>(std::lround(100.0 * a / images)));
        QCoreApplication::processEvents();
        // Inactive images are skipped after the progress step, so they still advance the bar.
        if (!image->ImageActive)
            continue;
        const QFileInfo file(image->ImageFile);
        // A file named "$$_" plus the image's file name in the image's own folder is only ever
        // read here, never written.
        const QString beside = QDir(file.absolutePath()).filePath(QStringLiteral("$$_") + file.fileName());
        // Mends thumbnails written into folders a project file names: new ones go into the project's folder.
        const QString thumb = QDir(ReportFolder.isEmpty() ? UserDataFolder() : ReportFolder)
                                  .filePath(OwnSideFileName(*image, file.suffix().isEmpty() ? QString()
                                                                                            : QLatin1Char('.') + file.suffix()));
        // An existing thumbnail in either place becomes the TextureFile, preferring the one beside
        // the image; it is not counted and nothing is written.
        if (QFileInfo::exists(beside) || QFileInfo::exists(thumb)) {
            image->TextureFile = QFileInfo::exists(beside) ? beside : thumb;
            continue;
        }
        // A picture loaded only for this pass is unloaded again at the end of the iteration; one
        // that fails to load skips the image.
        const bool loadedHere = !image->Picture;
        if (loadedHere && !LoadImagePicture(*image))
            continue;
        // An image that already has a Thumbnail gets nothing written, and its TextureFile is left
        // as it was.
        if (!image->Thumbnail) {
            // Mends a thumbnail that could not be written being named and counted as created.
            if (TmcmImage* made = CreateThumbnailImage(*image, 160); made && made->SaveToFile(thumb) == 0) {
                image->TextureFile = thumb;
                ++count;
            }
        }
        if (loadedHere)
            UnloadImage(*image);
    }
    MeasureAbortFlag = false;
    HideProgressBar();
    EndMenuCommand();
    // Reports the count of thumbnails written in this run, with a Help button for the command's
    // topic.
    ShowMessageBoxHelp(QString::number(count) + QStringLiteral(" images created"), MessageKind::Information,
                       ButtonSet({MessageButton::OK, MessageButton::Help}), QStringLiteral("Bilder_MiniaturbilderErzeugen"));
}

// On cancel it returns false and leaves `chosen` untouched; on accept the vector is replaced even
// if nothing matches, so true can come with an empty vector.
bool TMainForm::ChooseImages(std::vector<TImageRecord*>& chosen)
{
    const QStringList numbers = ProjectImageKeys();
    TListSelectUse use;
    TListSelectForm& chooser = *use;
    chooser.setWindowTitle(QStringLiteral("Images"));
    chooser.SourceItems = &numbers;
    chooser.SetMultiSelect(true);
    // The current image's list index preselects its row; -1 preselects nothing.
    chooser.SelectedIndex = CurrentImage ? ProjectImages.IndexOfObject(CurrentImage) : -1;
    if (RunModal(chooser) != QDialog::Accepted)
        return false;
    chosen.clear();
    // Selected texts are trimmed and looked up by key; a text that matches no image is dropped.
    for (const QString& text : std::as_const(chooser.SelectedItems))
        if (TImageRecord* image = ProjectImages.Find(text.trimmed()))
            chosen.push_back(image);
    return true;
}

void TMainForm::BilderBildkoordinatenLoeschen1Click()
{
    // The Begin/End pair brackets the command even when the image choice is cancelled.
    BeginMenuCommand(Command(QStringLiteral("BilderBildkoordinatenLoeschen1")), 0);
    std::vector<TImageRecord*> chosen;
    if (ChooseImages(chosen)) {
        // The first callback asks about each image and returns the message box answer (Yes, No,
        // Abort or All); the second makes an image current. How the answers are applied is up to
        // DeleteImageCoordinatesAsked.
        DeleteImageCoordinatesAsked(
            chosen,
            [](const TImageRecord& image) {
                return ShowMessageBoxHelp(DeleteCoordinatesQuestion(image.ImageNumber), MessageKind::Confirmation,
                                          ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Abort,
                                                     MessageButton::All, MessageButton::Help}),
                                          ReturnAnswer(QuestionYes::ReplacesOtherData),
                                          QStringLiteral("Bilder_BildkoordinatenLöschen"));
            },
            [](TImageRecord* image) { CurrentImage = image; });
    }
    // The project is marked modified even when the choice was cancelled.
    if (CurrentProject)
        CurrentProject->Modified = true;
    UpdateImageTree();
    EndMenuCommand();
}

// ---- Clipboard ----------------------------------------------------------------------------------------

void TMainForm::BearbeitenKopieren1Click()
{
    // Copying needs an active image window whose picture exists and is not empty; otherwise the
    // clipboard is left alone.
    TChildForm1* window = ActiveImageWindow;
    TImageRecord* image = window ? window->Image() : nullptr;
    const TmcmImage* picture = image ? image->Picture.get() : nullptr;
    if (!image || !picture || picture->IsEmpty())
        return;
    const TMeasureMode mode = window->Mode();
    // Only the rectangle-select mode and the idle mode copy; any other measuring mode returns
    // without copying.
    if (mode != TMeasureMode::SelectRectangle && mode != TMeasureMode::Nothing)
        return;
    // Both corners stay (0,0) unless a rubber band with some width or some height exists in
    // rectangle mode; a band with zero width but some height still counts.
    QPoint corner1, corner2;
    const QRect& band = window->Mouse().Band;
    if (mode == TMeasureMode::SelectRectangle && (band.left() < band.right() || band.top() < band.bottom())) {
        corner1 = QPoint(band.left(), band.top());
        corner2 = QPoint(band.right(), band.bottom());
    }
    // The corners are mapped to picture pixels using the window's scale and the picture size.
    const QRect part =
        CopiedPictureRect(corner1, corner2, window->Scale(), QSize(picture->Width(), picture->Height()));
    // An empty rectangle leaves the clipboard unchanged.
    if (part.isEmpty())
        return;
    // QImage::copy gives the clipboard its own pixels, so later edits of the picture do not reach
    // it.
    QGuiApplication::clipboard()->setImage(picture->Image().copy(part));
    UpdateMenuState();
}

void TMainForm::BearbeitenEinfuegen1Click()
{
    // A clipboard without an image, or no open project, makes the command a no-op.
    const QImage pasted = QGuiApplication::clipboard()->image();
    if (pasted.isNull() || !CurrentProject)
        return;
    auto record = std::make_unique<TImageRecord>();
    record->Picture = std::make_unique<TmcmImage>();
    // If conversion fails, `record` still owns the record and its picture and frees both on
    // return.
    if (!record->Picture->FromQImage(pasted))
        return;
    // Marked modified so "Save all images", which collects pictures by Modified(), includes the
    // pasted one.
    record->Picture->SetModified(true);
    TImageWindowManager* windows = ImageWindows();
    // The name counter comes from the window manager and is written back after naming, so the next
    // paste continues from it; without a manager it starts at 0 each time.
    int counter = windows ? windows->NewImageCounter : 0;
    const QString name = PastedImageName(ProjectImages, counter);
    if (windows)
        windows->NewImageCounter = counter;
    // The list takes the record when it adds it.
    TImageRecord* raw = record.release();
    AddImageToProject(raw, name, 0);
    // If the list did not take the record, `record` owns it again and deletes it when the function
    // returns.
    if (ProjectImages.IndexOfObject(raw) < 0)
        record.reset(raw);
    // The tree is refreshed and the project marked modified even if the record was not added.
    UpdateImageTree();
    CurrentProject->Modified = true;
}

void TMainForm::Bildgrafikkopieren1Click()
{
    // grab() renders the window widget as it is drawn, not the picture's own pixels.
    if (TChildForm1* window = ActiveImageWindow)
        QGuiApplication::clipboard()->setPixmap(window->grab());
}

void TMainForm::ResetImageWindows(int index)
{
    // The index is passed through unchanged; the menu state is updated even without a window
    // manager.
    if (TImageWindowManager* windows = ImageWindows())
        windows->ResetImageWindows(index);
    UpdateMenuState();
}
