#include "ImageWindows.h"

#include "ModalRun.h"

#include "StatusCodes.h"
#include "StringUnit.h"

#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageIO.h"
#include "ImageRecord.h"
#include "ImageWindowHost.h"
#include "MessageForms.h"
#include "SaveFileDialog.h"
#include "NumericEdit.h"
#include "ProgramCursors.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "StereoModels.h"
#include "Thumbnail.h"
#include "Transform2D.h"
#include "Units.h"
#include "ViewRules.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QStandardPaths>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {
TImageWindowManager* current = nullptr;

// "Image: number: file name", and the image's scale when it has one.
QString imageCaptionText(const TImageRecord& record)
{
    QString caption = QStringLiteral("Image: %1: %2").arg(record.ImageNumber).arg(FileNameOnly(record.ImageFile));
    const double scale = record.Orientation.Exterior.MeanScale;
    if (scale > 0.0 && scale != 1.0)
        caption += QStringLiteral(" [") + FormatValueUnit(scale, NumberFamily, 0, 0, 1, false) + QLatin1Char(']');
    return caption;
}
}  // namespace

TThumbNail::~TThumbNail()
{
    delete PageNo;  // the picture control goes with its group box
}

TImageWindowManager* ImageWindowManager()
{
    return current;
}

TImageWindowManager::TImageWindowManager(QMdiArea* area, QWidget* thumbnailPage)
    : area_(area), thumbnailPage_(thumbnailPage)
{
    current = this;
    if (thumbnailPage_ && !thumbnailPage_->layout()) {
        auto* layout = new QVBoxLayout(thumbnailPage_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
    }
    if (thumbnailPage_)
        thumbnailPage_->installEventFilter(this);
    if (area_)
        connect(area_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
            if (auto* window = sub ? qobject_cast<TChildForm1*>(sub->widget()) : nullptr)
                window->FormActivate();
        });
}

TImageWindowManager::~TImageWindowManager()
{
    CloseAllImageWindows();
    if (current == this)
        current = nullptr;
}

void TImageWindowManager::SelectCurrentImage(TImageRecord* record)
{
    TImageWindowHost& host = ImageWindowHost();
    if (host.IsClearingProject() || !record)
        return;
    // Mends the frames turning to the debug picture: its window shows beside, the measured image stays current.
    if (IsDebugImageRecord(record))
        return;
    TImageRecord* previous = CurrentImage;
    CurrentImage = record;
    QString text = QString::number(record->ImageNumber) + QLatin1Char(':') + FileNameOnly(record->ImageFile);
    if (record->Picture && !record->Picture->IsEmpty())
        text += QStringLiteral(" (%1 x %2 x %3)")
                    .arg(record->Picture->Width())
                    .arg(record->Picture->Height())
                    .arg(record->Picture->BitCount() / 8);
    host.ShowStatusText(1, text);
    auto* window = dynamic_cast<TChildForm1*>(record->Window);
    HighlightThumbnail(window ? window->Thumbnail.get() : nullptr);
    host.CurrentImageSelected(record, previous != record);
}

TImageRecord* TImageWindowManager::AddImageToProject(TImageRecord* record, const QString& fileName, int number)
{
    // No number left for it (the wanted one taken, none free above it): nothing is added.
    const std::optional<int> chosen = ChooseImageNumber(ProjectImages, number);
    if (!chosen)
        return nullptr;
    std::unique_ptr<TImageRecord> created;
    if (!record) {
        created = std::make_unique<TImageRecord>();
        record = created.get();
    }
    record->ImageNumber = *chosen;
    record->ImageFile = fileName;
    // A picture the program made joins with its real size: the project stores it and compares it
    // with the file when it is opened again.
    if (record->Picture && !record->Picture->IsEmpty())
        TakePictureSize(*record, record->Picture->Width(), record->Picture->Height());
    if (ApplicationSettings.LoadWindows < 2) {
        if (!record->Picture)
            LoadImagePicture(*record);
        if (record->Picture)
            ShowImageWindow(record);
    }
    // The list takes the record; one already listed under its number stays where it is.
    if (created)
        AddImageRecord(ProjectImages, std::move(created), false);
    else if (!(ProjectImages.IndexOfObject(record) >= 0))
        AddImageRecord(ProjectImages, std::unique_ptr<TImageRecord>(record), false);
    if (UpdateImageMemory(ProjectImages) > ImageMemoryWarningLimit && !ApplicationSettings.LargeImageWarningShown) {
        ShowMessageBox(QStringLiteral("Total data size of images is too large!\rImage windows will not be created."),
                       MessageKind::Warning, ButtonSet({MessageButton::OK, MessageButton::Help}),
                       Status::VeryLargeImageData);
        ApplicationSettings.LargeImageWarningShown = 1;
    }
    ++NewImageCounter;
    return record;
}

void TImageWindowManager::ShowImageWindow(TImageRecord* record)
{
    if (!record)
        return;
    if (auto* window = dynamic_cast<TChildForm1*>(record->Window)) {
        if (QMdiSubWindow* sub = window->SubWindow())
            area_->setActiveSubWindow(sub);
        window->raise();
        return;
    }
    if (!record->Picture) {
        TWaitCursor wait;
        int status = 0;
        if (!LoadImagePicture(*record, &status)) {
            ImageWindowHost().ShowStatusText(
                1, QStringLiteral("Error %1 reading file %2").arg(status).arg(FileNameOnly(record->ImageFile)));
            return;
        }
    }
    OpenImageWindow(record);
}

TChildForm1* TImageWindowManager::OpenImageWindow(TImageRecord* record)
{
    if (!record || !record->Picture || record->Picture->Width() < 1 || record->Picture->Height() < 1)
        return nullptr;
    TWaitCursor wait;
    Services().ShowProgressBar();
    TChildForm1* window = nullptr;
    try {
        window = new TChildForm1;
        window->SetImage(record);
        QMdiSubWindow* sub = nullptr;
        if (area_) {
            sub = area_->addSubWindow(window);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setWindowFlags(Qt::SubWindow | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                Qt::WindowTitleHint);
            // Maximising lifts the picture's size limit; restoring sets it again.
            connect(sub, &QMdiSubWindow::windowStateChanged, window, [window] { window->LimitFrameSize(); });
            sub->show();
        }
        // A new window shows the whole picture, at most at 1:1, inside the free area.
        SetDefaultImageWindowArea(QSize(ImageWindowWidth, ImageWindowHeight));
        window->FitIntoArea(QSize(ImageWindowWidth, ImageWindowHeight), false);
        const TWindowBounds& stored = record->WindowPos;
        if (stored.Left < stored.Right && stored.Top < stored.Bottom) {
            if (sub)
                sub->setGeometry(stored.Left, stored.Top, stored.Right - stored.Left, stored.Bottom - stored.Top);
            else
                window->setGeometry(stored.Left, stored.Top, stored.Right - stored.Left, stored.Bottom - stored.Top);
            window->KeepInsideArea();
        } else if (sub && area_) {
            // A window without a place of its own steps down from the ones open before it, its title
            // bar below theirs.
            const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) + 4;
            sub->move(CascadePosition(static_cast<int>(windows_.size()), sub->size(), area_->viewport()->size(), step));
        }
        window->SetTag(record->ImageNumber);
        window->SetWindowCaption(QString::number(record->ImageNumber), imageCaptionText(*record));
        windows_.push_back(window);
        ActiveImageWindow = window;
        CreateThumbnail(window);
        StackThumbnails();
        ImageWindowHost().WindowOpened(window);
        if (sub)
            sub->show();
        else
            window->show();
        window->Repaint();
    } catch (...) {
        // A half-made window is not kept.
        if (window) {
            record->Window = nullptr;
            QWidget* frame = window->SubWindow() ? static_cast<QWidget*>(window->SubWindow()) : window;
            delete frame;
        }
        window = nullptr;
    }
    Services().HideProgressBar();
    return window;
}

bool TImageWindowManager::ShowModelImageWindows(TModelRecord* model)
{
    if (!model)
        return false;
    QRect left, right;
    StereoPairRects(ImageWindowWidth, ImageWindowHeight, ImageWindowHost().RelativeOrientationFrameWidth(), left, right);
    auto place = [&](TImageRecord* record, const QRect& rect) {
        if (!record->Picture)
            LoadImagePicture(*record);
        ShowImageWindow(record);
        if (auto* window = dynamic_cast<TChildForm1*>(record->Window)) {
            if (QMdiSubWindow* sub = window->SubWindow())
                sub->setGeometry(rect);
            else
                window->setGeometry(rect);
        }
    };
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* record = ProjectImages.Object(i);
        if (!record)
            continue;
        if (record == model->LeftImage) {
            place(record, left);
        } else if (record == model->RightImage) {
            place(record, right);
        } else if (auto* window = dynamic_cast<TChildForm1*>(record->Window)) {
            // Mends a drawing lost unasked: it lives only in the window's copy; Cancel keeps the window.
            if (!window->KeepDrawingBeforeClosing())
                continue;
            record->Window = nullptr;
            window->CloseImageWindow();
        }
    }
    return model->LeftImage && model->LeftImage->Window && model->RightImage && model->RightImage->Window;
}

void TImageWindowManager::DetachImageFromModels(TImageRecord* record)
{
    for (int i = 0; i < ProjectModels.Count(); ++i) {
        TModelRecord* model = ProjectModels.Object(i);
        if (!model)
            continue;
        if (model->LeftImage == record)
            model->LeftImage = nullptr;
        if (model->RightImage == record)
            model->RightImage = nullptr;
    }
}

void TImageWindowManager::ComputeImageWindowSize(int clientWidth, int clientHeight, int projectPanelWidth,
                                                 int toolBar2Width, int rightFramesWidth, int toolBar1Height,
                                                 int statusBarHeight)
{
    ImageWindowWidth = clientWidth - projectPanelWidth - toolBar2Width - 20 - rightFramesWidth;
    ImageWindowHeight = clientHeight - toolBar1Height - statusBarHeight - 20;
    SetDefaultImageWindowArea(QSize(ImageWindowWidth, ImageWindowHeight));
}

void TImageWindowManager::ResetImageWindows(int index)
{
    const std::vector<TChildForm1*> windows = Windows();
    for (int i = 0; i < int(windows.size()); ++i)
        if (index < 0 || i == index)
            windows[size_t(i)]->Reset1Click();
    ImageWindowHost().UpdateMenuState();
}

namespace {
struct TImageSaveFormat {
    const char* Filter;
    TmcmFileFormat Format;
};
constexpr TImageSaveFormat ImageSaveFormats[] = {
    {"BMP (*.bmp)", FF_BMP},        {"JPEG (*.jpg *.jpeg)", FF_JPEG}, {"PNG (*.png)", FF_PNG},
    {"TIFF (*.tif *.tiff)", FF_TIFF}, {"PNM (*.pgm *.ppm)", FF_PNM},  {"PCX (*.pcx)", FF_PCX},
    {"SGI (*.sgi *.rgb)", FF_SGI},  {"TGA (*.tga)", FF_TGA},          {"GIF (*.gif)", FF_GIF},
};
}  // namespace

QStringList ImageOpenFileFilters()
{
    return {QStringLiteral("Images (*.bmp *.jpg *.jpeg *.png *.tif *.tiff *.pgm *.ppm *.gif *.pcx *.sgi *.rgb *.tga)"),
            QStringLiteral("All files (*)")};
}

void SetUpImageOpenDialog(QFileDialog& dialog, const QString& folder)
{
    dialog.setObjectName(QStringLiteral("OpenImageDialog1"));
    dialog.setWindowTitle(QStringLiteral("Open image file"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(ImageOpenFileFilters());
    // Without a folder the dialog would open wherever some other dialog of the run last went.
    dialog.setDirectory(QFileInfo(folder).isDir() ? folder : QDir::currentPath());
}

QString SaveImageStartFolder(const QString& imageFile, const QString& lastFolder, const QString& projectFolder)
{
    if (!imageFile.isEmpty()) {
        const QString own = QFileInfo(imageFile).path();
        if (QDir::isAbsolutePath(own))
            return own;
        // A name relative to the project is found in the project's folder.
        if (own != QLatin1String(".") && !projectFolder.isEmpty())
            return QDir(projectFolder).filePath(own);
    }
    // A new picture goes beside the project it belongs to: the last folder of the run may be another
    // project's, which then named a picture that its own folder never held.
    if (!projectFolder.isEmpty())
        return projectFolder;
    return lastFolder;
}

bool IsSampleFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    // A sample is marked by its header, in the first lines of its project file.
    for (const QString& name : dir.entryList({QStringLiteral("*.tvj")}, QDir::Files | QDir::Readable)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (int line = 0; line < 5 && !file.atEnd(); ++line)
            if (QString::fromUtf8(file.readLine(256)).trimmed().startsWith(QLatin1String("## TEVO"), Qt::CaseInsensitive))
                return true;
    }
    return false;
}

QString PictureFolderOutsideSamples(const QString& folder, const QString& projectFolder)
{
    if (!IsSampleFolder(folder))
        return folder;
    if (!projectFolder.isEmpty() && !IsSampleFolder(projectFolder))
        return QDir::cleanPath(projectFolder);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && QFileInfo(documents).isWritable())
        return documents;
    return QDir::homePath();
}

bool SaveImageAsksBeforeReplacing(const QString& chosen, const QString& imageFile, const QString& projectFolder)
{
    const QFileInfo target(chosen);
    if (!target.exists())
        return false;
    if (imageFile.isEmpty())
        return true;
    // The picture's own file, found as the start folder finds it: saving onto it replaces nothing else.
    const QString own = QFileInfo(imageFile).isAbsolute() || projectFolder.isEmpty()
                            ? imageFile
                            : QDir(projectFolder).filePath(imageFile);
    const QFileInfo ownFile(own);
    if (ownFile.exists())
        return ownFile.canonicalFilePath() != target.canonicalFilePath();
    return QDir::cleanPath(ownFile.absoluteFilePath()) != QDir::cleanPath(target.absoluteFilePath());
}

bool PictureEditedInWindow(const TImageRecord& image)
{
    const auto* window = dynamic_cast<const TChildForm1*>(image.Window);
    return window && window->OwnsBitmap() && window->DisplayedBitmap() && window->DisplayedBitmap()->Modified();
}

bool HasUnsavedPicture(const TImageRecord& image)
{
    return (image.Picture && image.Picture->Modified()) || PictureEditedInWindow(image);
}

bool WindowShowsChannelCopy(const TImageRecord& image)
{
    const auto* window = dynamic_cast<const TChildForm1*>(image.Window);
    return window && window->ShowsChannelCopy();
}

void TImageWindowManager::SaveUnsavedPicture(TImageRecord* record)
{
    if (!record)
        return;
    const bool drawing = PictureEditedInWindow(*record);
    // Mends a changed colour picture freed unsaved: a channel view's drawing is a grey copy, not that picture.
    if (record->Picture && record->Picture->Modified() && (!drawing || WindowShowsChannelCopy(*record)))
        SaveImageAs(record, true, false);
    if (drawing)
        SaveImageAs(record, true, true);
}

bool TImageWindowManager::SaveImageAs(TImageRecord* record, bool askAlways, bool fromWindow)
{
    if (!record)
        return false;
    auto* window = dynamic_cast<TChildForm1*>(record->Window);
    if (fromWindow && !window)
        return false;
    if (!askAlways && !record->ImageFile.isEmpty())
        return false;
    const TmcmImage* source = fromWindow ? window->DisplayedBitmap() : record->Picture.get();
    if (!source || source->IsEmpty())
        return false;
    const QFileInfo info(record->ImageFile);
    const QString projectFolder = CurrentProject ? CurrentProject->Directory : QString();
    const QString folder =
        PictureFolderOutsideSamples(SaveImageStartFolder(record->ImageFile, LastImageFolder, projectFolder), projectFolder);
    // Mends the endless replace question: a picture no file holds yet is proposed under a name that no
    // file of the folder has, so that Return saves it instead of asking again.
    // Mends a drawing lost at Return: its name in another folder (a sample's picture going beside the
    // copy) was an earlier copy's picture there, whose replace question No answered.
    const bool nameTaken = !info.fileName().isEmpty() &&
                           SaveImageAsksBeforeReplacing(QDir(folder).filePath(info.fileName()), record->ImageFile,
                                                        projectFolder);
    // Mends a colour picture's file overwritten by a channel view's grey copy: such a copy gets a free name.
    const bool channelCopy = fromWindow && WindowShowsChannelCopy(*record);
    const QString base = PictureNeverWritten(*record, folder) || nameTaken || channelCopy
                             ? QFileInfo(FreeImageName(info.fileName(), folder, ProjectImages, record)).completeBaseName()
                             : info.completeBaseName();
    const QString proposal = QDir(folder).filePath(base);
    QString chosen;
    bool accepted = false;
    TmcmFileFormat format = source->FileFormat();
    TmcmCompress compression = source->Compression();
    int quality = source->Quality();
    if (SaveDialog)
        accepted = SaveDialog(*record, proposal, chosen);
    else {
        // As the program's other file dialogs: Qt's own, run through the modal runner.
        QFileDialog dialog(window ? static_cast<QWidget*>(window) : QApplication::activeWindow(),
                           QStringLiteral("Save image"));
        dialog.setObjectName(QStringLiteral("SaveDialog1"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The program's own box asks below: the dialog's question defaulted to No, and Return at it
        // went back into the dialog, which proposed the same name again.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // One entry per format, the picture's own (a new picture: PNG) chosen; a name typed without
        // extension gets the chosen format's, so that the proposal itself can be saved.
        QStringList filters;
        for (const TImageSaveFormat& entry : ImageSaveFormats)
            filters << QLatin1String(entry.Filter);
        dialog.setNameFilters(filters);
        const auto formatOf = [&filters](const QString& filter) {
            const qsizetype i = filters.indexOf(filter);
            return i >= 0 ? ImageSaveFormats[size_t(i)].Format : FF_PNG;
        };
        const TmcmFileFormat own = format == FF_DETECT ? FF_PNG : format;
        for (const TImageSaveFormat& entry : ImageSaveFormats)
            if (entry.Format == own)
                dialog.selectNameFilter(QLatin1String(entry.Filter));
        dialog.setDefaultSuffix(FileExtensionOfFormat(own, *source));
        connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, source, formatOf](const QString& filter) {
            dialog.setDefaultSuffix(FileExtensionOfFormat(formatOf(filter), *source));
        });
        // The picture's compression and quality, chosen under the file fields.
        auto* compressionBox = new QComboBox(&dialog);
        compressionBox->setObjectName(QStringLiteral("Compression"));
        for (const auto& [kind, caption] : {std::pair{CP_NOCOMP, "None"}, std::pair{CP_RLE, "RLE"},
                                            std::pair{CP_LZW, "LZW"}, std::pair{CP_JPEG, "JPEG"},
                                            std::pair{CP_ZIP, "ZIP"}})
            compressionBox->addItem(QLatin1String(caption), int(kind));
        compressionBox->setCurrentIndex(std::max(0, compressionBox->findData(int(compression))));
        auto* qualityBox = new QSpinBox(&dialog);
        qualityBox->setObjectName(QStringLiteral("Quality"));
        qualityBox->setRange(1, 100);
        qualityBox->setValue(std::clamp(quality, 1, 100));
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            const int row = grid->rowCount();
            grid->addWidget(new QLabel(QStringLiteral("Compression:"), &dialog), row, 0);
            grid->addWidget(compressionBox, row, 1);
            grid->addWidget(new QLabel(QStringLiteral("Quality:"), &dialog), row + 1, 0);
            grid->addWidget(qualityBox, row + 1, 1);
        }
        dialog.selectFile(proposal);
        accepted = RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (accepted) {
            chosen = dialog.selectedFiles().constFirst();
            // A typed extension names the format; without one the chosen entry does.
            format = FileFormatFromName(chosen);
            if (format == FF_DETECT)
                format = formatOf(dialog.selectedNameFilter());
            compression = TmcmCompress(compressionBox->currentData().toInt());
            quality = qualityBox->value();
        }
    }
    // Mends a changed picture written into a sample's folder, where the sample's project never names it.
    if (accepted && IsSampleFolder(QFileInfo(chosen).absolutePath())) {
        ShowMessageBox(QStringLiteral("The folder of a sample project keeps its own pictures: save the picture in "
                                      "another folder."),
                       MessageKind::Warning, ButtonBit(MessageButton::OK));
        ImageWindowHost().ShowStatusText(2, QStringLiteral("Image not saved"));
        accepted = false;
    }
    // Mends a colour picture's file replaced unasked by its channel's grey copy: its own file is asked about too.
    if (accepted && (channelCopy ? QFileInfo::exists(chosen)
                                 : SaveImageAsksBeforeReplacing(chosen, record->ImageFile, projectFolder))) {
        // Another picture's file is replaced only on Yes; No ends the save, so Return never loops.
        accepted = ConfirmFileReplace(chosen);
        if (!accepted)
            ImageWindowHost().ShowStatusText(2, QStringLiteral("Image not saved"));
    }
    bool result = false;
    if (accepted) {
        const int status = WriteImageFile(chosen, *source, format, compression, quality);
        if (status != 0) {
            // Mends a failed write shown as saved: the name and the unsaved marks stay.
            ShowMessageBox(QStringLiteral("Error %1 writing file\r%2").arg(status).arg(chosen), MessageKind::Error,
                           ButtonBit(MessageButton::OK));
        } else {
            // The project names the picture's new file: it has to be saved to keep it.
            if (!channelCopy && QFileInfo(chosen).absoluteFilePath() != QFileInfo(record->ImageFile).absoluteFilePath())
                MarkProjectModifiedFlag();
            if (!channelCopy) {
                record->ImageFile = chosen;
                record->Modified = false;
                if (record->Picture)
                    record->Picture->SetModified(false);
            }
            // Mends a drawing lost unasked: the window's copy counts as saved only when it was written.
            if (fromWindow)
                const_cast<TmcmImage*>(source)->SetModified(false);
            LastImageFolder = QFileInfo(chosen).absolutePath();
            result = true;
        }
    }
    RefreshImageCaptions(record);
    return result;
}

void TImageWindowManager::CreateThumbnail(TChildForm1* window)
{
    if (!window || !window->Image() || !thumbnailPage_)
        return;
    window->Thumbnail.reset();
    auto thumb = std::make_unique<TThumbNail>();
    thumb->PageLabel = window;
    thumb->PageNo = new QGroupBox(QStringLiteral("Image %1").arg(window->Image()->ImageNumber), thumbnailPage_);
    thumb->PageNo->setFixedHeight(140);
    thumb->PageView = new TmcmImageCtrl(thumb->PageNo);
    thumb->PageView->SetScaleToFit(true);
    thumb->PageView->viewport()->setCursor(Qt::CrossCursor);
    fitThumbnail(*window, *thumb);
    const int tag = window->Image()->ImageNumber;
    TmcmImageCtrl* view = thumb->PageView;
    connect(view, &TmcmImageCtrl::MouseReleased, this,
            [this, tag, view](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint p) {
                ThumbnailMouseUp(tag, b, view->ToViewport(p), view->viewport()->size());
            });
    connect(view, &TmcmImageCtrl::MouseMoved, this,
            [this, tag, view](Qt::MouseButtons bs, Qt::KeyboardModifiers, QPoint p) {
                ThumbnailMouseMove(tag, bs, view->ToViewport(p), view->viewport()->size());
            });
    if (auto* layout = qobject_cast<QVBoxLayout*>(thumbnailPage_->layout()))
        layout->insertWidget(layout->count() - 1, thumb->PageNo);
    thumb->PageNo->show();
    window->Thumbnail = std::move(thumb);
}

void TImageWindowManager::fitThumbnail(TChildForm1& window, TThumbNail& thumb)
{
    const int boxWidth = std::max(60, thumbnailPage_->width());
    thumb.PageNo->resize(boxWidth, 140);
    const TmcmImage* bitmap = window.DisplayedBitmap();
    QRect rect;
    FitRectToAspect(QPoint(2, 16), boxWidth - 4, 140 - 20, bitmap->Width(), bitmap->Height(), rect);
    thumb.Picture = ReducedPicture(*bitmap, &window.Pyramid(), std::max(1, rect.width()), std::max(1, rect.height()));
    thumb.PageView->setGeometry(rect);
    thumb.PageView->SetPicture(thumb.Picture.get());
    // A hidden page is not laid out (never shown, it is 100 pixels wide): fitted again when it shows.
    thumb.FitWhenShown = !thumbnailPage_->isVisible();
}

bool TImageWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == thumbnailPage_ && event->type() == QEvent::Show)
        for (TChildForm1* window : Windows())
            if (window->Thumbnail && window->Thumbnail->FitWhenShown && window->Image())
                fitThumbnail(*window, *window->Thumbnail);
    return QObject::eventFilter(watched, event);
}

void TImageWindowManager::StackThumbnails()
{
    auto* layout = thumbnailPage_ ? qobject_cast<QVBoxLayout*>(thumbnailPage_->layout()) : nullptr;
    if (!layout)
        return;
    // Tiles in image order, the stretch last.
    std::vector<TChildForm1*> windows = Windows();
    std::stable_sort(windows.begin(), windows.end(), [](TChildForm1* a, TChildForm1* b) {
        return ProjectImages.IndexOfObject(a->Image()) < ProjectImages.IndexOfObject(b->Image());
    });
    int position = 0;
    for (TChildForm1* window : windows)
        if (window->Thumbnail && window->Thumbnail->PageNo) {
            layout->removeWidget(window->Thumbnail->PageNo);
            layout->insertWidget(position++, window->Thumbnail->PageNo);
        }
}

void TImageWindowManager::HighlightThumbnail(TThumbNail* thumbnail)
{
    for (TChildForm1* window : Windows())
        if (window->Thumbnail && window->Thumbnail->PageNo) {
            QFont font = window->Thumbnail->PageNo->font();
            font.setBold(window->Thumbnail.get() == thumbnail);
            window->Thumbnail->PageNo->setFont(font);
        }
    if (thumbnail)
        ImageWindowHost().ThumbnailHighlighted(thumbnail->PageLabel);
}

TChildForm1* TImageWindowManager::FindImageWindowByTag(int tag) const
{
    const std::vector<TChildForm1*> windows = Windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->Tag() == tag)
            return *it;
    return nullptr;
}

void TImageWindowManager::RedrawAllImageWindows()
{
    for (TChildForm1* window : Windows())
        window->RedrawImageWindow(false);
}

void TImageWindowManager::RefreshImageCaptions(TImageRecord* record)
{
    auto* window = record ? dynamic_cast<TChildForm1*>(record->Window) : nullptr;
    if (!window)
        return;
    // The file name too: saving may have given the picture another one.
    window->SetWindowCaption(QString::number(record->ImageNumber), imageCaptionText(*record));
    if (window->Thumbnail && window->Thumbnail->PageNo)
        window->Thumbnail->PageNo->setTitle(QStringLiteral("Image %1").arg(record->ImageNumber));
}

void TImageWindowManager::GotoImagePoint(TImageRecord* record, int index)
{
    if (!record || !record->ImagePoints || index < 0 || index >= int(record->ImagePoints->Points.size()))
        return;
    ImageWindowHost().GotoImagePointNumber(record, record->ImagePoints->Points[size_t(index)].PointNumber);
}

void TImageWindowManager::UpdateZoomDisplay()
{
    if (ActiveImageWindow)
        ImageWindowHost().UpdateZoomDisplay(true, ActiveImageWindow->Scale());
    else
        ImageWindowHost().UpdateZoomDisplay(false, 0.0);
}

void TImageWindowManager::ThumbnailMouseUp(int tag, Qt::MouseButton button, QPoint position, QSize sender)
{
    if (button != Qt::LeftButton)
        return;
    QPoint p;
    TChildForm1* window = thumbnailTarget(tag, position, sender, true, p);
    if (!window)
        return;
    // The current scale again: the window only moves to the point.
    window->ZoomAtPoint(true, window->Scale(), p.x(), p.y());
    window->CenterOnPoint(p.x(), p.y());
}

void TImageWindowManager::ThumbnailMouseMove(int tag, Qt::MouseButtons buttons, QPoint position, QSize sender)
{
    if (!(buttons & Qt::LeftButton))
        return;
    QPoint p;
    if (TChildForm1* window = thumbnailTarget(tag, position, sender, false, p))
        window->CenterOnPoint(p.x(), p.y());
}

TChildForm1* TImageWindowManager::thumbnailTarget(int tag, QPoint position, QSize sender, bool raise, QPoint& point)
{
    TChildForm1* window = FindImageWindowByTag(tag);
    if (!window)
        return nullptr;
    ActiveImageWindow = window;
    if (QMdiSubWindow* sub = window->SubWindow())
        area_->setActiveSubWindow(sub);
    if (raise)
        window->raise();
    const TmcmImage* bitmap = window->DisplayedBitmap();
    if (!bitmap)
        return nullptr;
    point = ThumbnailToBitmap(position, sender, QSize(bitmap->Width(), bitmap->Height()));
    return window;
}

void TImageWindowManager::CloseAllImageWindows()
{
    for (TChildForm1* window : Windows()) {
        if (TImageRecord* record = window->Image(); record && record->Window == window)
            record->Window = nullptr;
        window->FreeImageWindow();
    }
}

std::vector<TChildForm1*> TImageWindowManager::Windows() const
{
    return windows_;
}

void TImageWindowManager::WindowDestroyed(TChildForm1* window)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    // With no window active the zoom box has no scale to show.
    if (!ActiveImageWindow)
        UpdateZoomDisplay();
}
