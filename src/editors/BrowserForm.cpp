/*
 * Backs the image browser dialog: a folder tree picks the folder, a thumbnail model lists its
 * images, and a click shows one file's size, date, time and colour kind. The colour kind comes
 * from Qt's reader, refined by reading the file's own header where Qt gives one format for several
 * stored depths. Load and Window both stop the thumbnail model and end the dialog with different
 * results. AddBrowserImages then adds the chosen files to the project, optionally opening each in
 * a window.
 */
#include "BrowserForm.h"
#include "FrameParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "EditorFileDialogs.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "ThumbnailModel.h"
#include "TmcmImage.h"

QString ImageColorText(QImage::Format format)
{
    // RGB32 counts as 24 bit: it carries no alpha, only padding.
    switch (format) {
    case QImage::Format_Grayscale8:
        return QStringLiteral("Greyvalues 8 bit");
    case QImage::Format_Indexed8:
        return QStringLiteral("Color values 8 bit");
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
        return QStringLiteral("RGB 24 bit");
    default:
        return QStringLiteral("Unknown image format");
    }
}

namespace {
// Bits per pixel as the file stores them where Qt's reader gives several depths one format: 16- and
// 32-bit BMPs and 16-bit-per-sample PPMs read as RGB32, 4-bit BMPs as 8-bit palette. 0: not known.
int StoredColorBits(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(512);
    // The 30-byte minimum covers the two bytes read at offset 28 or 29.
    if (head.startsWith("BM") && head.size() >= 30) {
        const auto byte = [&head](int i) { return static_cast<int>(static_cast<unsigned char>(head[i])); };
        // Stored little-endian: the header size sits at offset 14 and the bit count right after
        // the 14-byte file header's fields, at 28 (or 24 for the 12-byte header).
        const int headerSize = byte(14) | byte(15) << 8;
        const int at = headerSize == 12 ? 24 : 28;  // the old OS/2 header is shorter
        return byte(at) | byte(at + 1) << 8;
    }
    if (head.startsWith("P3") || head.startsWith("P6")) {
        // Width, height and the largest sample value, each after blanks and "#" comments.
        QList<QByteArray> fields;
        int i = 2;
        // Only the first 512 bytes are scanned. When the three fields do not fit there, the result
        // falls back to 24 bits.
        while (fields.size() < 3 && i < head.size()) {
            const char c = head[i];
            if (c == '#') {
                while (i < head.size() && head[i] != '\n' && head[i] != '\r')
                    ++i;
            } else if (QChar::isSpace(static_cast<unsigned char>(c))) {
                ++i;
            } else {
                const int start = i;
                while (i < head.size() && !QChar::isSpace(static_cast<unsigned char>(head[i])) && head[i] != '#')
                    ++i;
                fields << head.mid(start, i - start);
            }
        }
        // A largest sample value above 255 means two bytes per sample, 3 × 16 = 48 bits; otherwise
        // 3 × 8 = 24.
        return fields.size() == 3 && fields[2].toInt() > 255 ? 48 : 24;
    }
    return 0;
}
}  // namespace

QString ImageFileColorText(const QString& file)
{
    QImageReader reader(file);
    // imageFormat() reads only the header, so no pixels are loaded unless the palette must be
    // inspected.
    QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Indexed8) {
        // Qt reports every 8-bit BMP as palette, also a grey one the program loads as grey values.
        QImageReader picture(file);
        // The allocation limit keeps a huge file from being decoded beyond the program's read
        // limit.
        picture.setAllocationLimit(kImageReadLimitMB);
        if (IsGreyPalettePicture(picture.read()))
            format = QImage::Format_Grayscale8;
    }
    // Only the formats that StoredColorBits can tell apart are checked against the file; all
    // others keep Qt's format without opening the file again.
    const int shown = format == QImage::Format_RGB32 ? 24
                      : format == QImage::Format_Indexed8 || format == QImage::Format_Grayscale8 ? 8
                                                                                                 : 0;
    // A known stored depth that differs from the shown one turns the text into "Unknown image
    // format". Examples: a 16-bit BMP reads as RGB32 (24 ≠ 16), a 4-bit BMP as Indexed8 (8 ≠ 4). A
    // grey 8-bit BMP stores 8 bits and stays "Greyvalues 8 bit".
    if (const int bits = shown ? StoredColorBits(file) : 0; bits != 0 && bits != shown)
        format = QImage::Format_Invalid;
    return ImageColorText(format);
}

int AddBrowserImages(const QStringList& files, bool openWindows)
{
    int added = 0;
    for (const QString& file : files) {
        // A file the project does not take returns null; it is not counted and opens no window.
        TImageRecord* image = Services().AddImageToProject(nullptr, file, 0);
        if (!image)
            continue;
        ++added;
        if (openWindows) {
            // The image becomes current before its window is shown, so the window opens for that
            // image.
            CurrentImage = image;
            Services().ShowImageWindow(image);
        }
    }
    return added;
}

TBrowserForm::TBrowserForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BrowserForm"));
    setWindowTitle(QStringLiteral("Image browser"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top, 1);

    ShellTreeView1 = CreateFolderTree(this, folders_);
    top->addWidget(ShellTreeView1, 1);

    thumbnails_ = new TThumbnailModel(this);
    mcmThumbView1 = new QListView(this);
    mcmThumbView1->setModel(thumbnails_);
    mcmThumbView1->setViewMode(QListView::IconMode);
    mcmThumbView1->setIconSize(QSize(100, 100));
    mcmThumbView1->setGridSize(QSize(120, 130));
    mcmThumbView1->setSpacing(10);
    mcmThumbView1->setResizeMode(QListView::Adjust);
    mcmThumbView1->setMovement(QListView::Static);
    mcmThumbView1->setUniformItemSizes(true);
    mcmThumbView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mcmThumbView1->setFrameShape(QFrame::Box);
    top->addWidget(mcmThumbView1, 3);

    auto* info = new QGroupBox(QStringLiteral("Image information"), this);
    auto* il = new QGridLayout(info);
    // Five caption/value pairs in one row: pair i takes columns 2i and 2i+1.
    QLabel** values[] = {&LabelWidth, &LabelHeight, &LabelDate, &LabelTime, &LabelColor};
    const char* captions[] = {"Width", "Height", "Date", "Time", "Color"};
    for (int i = 0; i < 5; ++i) {
        *values[i] = new QLabel(info);
        il->addWidget(new QLabel(QString::fromLatin1(captions[i]), info), 0, i * 2);
        il->addWidget(*values[i], 0, i * 2 + 1);
    }
    main->addWidget(info);

    auto* bottom = new QHBoxLayout;
    StatusFiles = new QLabel(this);
    StatusFile = new QLabel(this);
    bottom->addWidget(StatusFiles);
    bottom->addWidget(StatusFile, 1);
    ButtonLoad = new QPushButton(QStringLiteral("Load"), this);
    ButtonLoadWindow = new QPushButton(QStringLiteral("Window"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn5 = new QPushButton(QStringLiteral("Help"), this);
    for (QPushButton* b : {ButtonLoad, ButtonLoadWindow, BitBtn2, BitBtn5})
        bottom->addWidget(b);
    main->addLayout(bottom);

    // The thumbnails follow every change of the tree's folder, by mouse or by keys.
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        const QString folder = QDir(folders_->filePath(index)).absolutePath();
        // Comparing with Folder ends the loop with SetFolder: SetFolder stores Folder before it
        // moves the tree, so the signal it causes finds the same folder and reloads nothing.
        if (index.isValid() && folder != Folder)
            SetFolder(folder);
    });
    connect(thumbnails_, &TThumbnailModel::Progress, this, [this](int, int total) {
        // Only the total is shown; the running count is ignored.
        StatusFiles->setText(QString::number(total) + QStringLiteral(" Files"));
    });
    connect(mcmThumbView1, &QListView::clicked, this, &TBrowserForm::ThumbClick);
    connect(mcmThumbView1, &QListView::doubleClicked, this, &TBrowserForm::ButtonLoadClick);
    connect(ButtonLoad, &QPushButton::clicked, this, &TBrowserForm::ButtonLoadClick);
    connect(ButtonLoadWindow, &QPushButton::clicked, this, &TBrowserForm::ButtonLoadWindowClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn5, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Bilder_Browser")); });
    resize(900, 560);
}

TBrowserForm::~TBrowserForm() = default;

void TBrowserForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore from minimized keeps the folder and thumbnails; only a real show returns to the
    // process's current folder, overwriting any Folder set before.
    if (IsMinimizeOrRestore(event))
        return;
    SetFolder(QDir::currentPath());
}

void TBrowserForm::hideEvent(QHideEvent* event)
{
    if (IsMinimizeOrRestore(event)) {
        QDialog::hideEvent(event);
        return;
    }
    // Thumbnail work stops when the dialog is hidden, except when it is only minimized.
    thumbnails_->Stop();
    QDialog::hideEvent(event);
}

void TBrowserForm::SetFolder(const QString& folder)
{
    Folder = QDir(folder).absolutePath();
    const QModelIndex index = folders_->index(Folder);
    // The tree is only moved when its current folder differs, and an unknown path leaves it as it
    // is.
    if (index.isValid() && ShellTreeView1->currentIndex() != index) {
        ShellTreeView1->setCurrentIndex(index);
        ShellTreeView1->scrollTo(index);
    }
    // The thumbnails are reloaded on every call, also for the folder already shown.
    thumbnails_->SetFolder(Folder);
}

QStringList TBrowserForm::SelectedFiles() const
{
    QList<int> rows;
    for (const QModelIndex& index : mcmThumbView1->selectionModel()->selectedIndexes())
        rows << index.row();
    // selectedIndexes() follows the order of selection; sorting the rows gives the files in view
    // order.
    std::sort(rows.begin(), rows.end());
    QStringList files;
    for (int row : rows)
        files << thumbnails_->File(row);
    return files;
}

void TBrowserForm::SelectThumbnails(const QList<int>& rows)
{
    mcmThumbView1->clearSelection();
    for (int row : rows)
        mcmThumbView1->selectionModel()->select(thumbnails_->index(row), QItemSelectionModel::Select);
    if (!rows.isEmpty())
        mcmThumbView1->selectionModel()->setCurrentIndex(thumbnails_->index(rows.first()), QItemSelectionModel::NoUpdate);
}

void TBrowserForm::ThumbClick()
{
    // Works on the current item, which a click sets; reader.size() reads only the header, and an
    // unreadable file leaves width and height blank.
    const QString file = thumbnails_->File(mcmThumbView1->currentIndex().row());
    StatusFile->setText(QDir::toNativeSeparators(file));
    QImageReader reader(file);
    const QSize size = reader.size();
    const QDateTime time = QFileInfo(file).lastModified();
    LabelWidth->setText(size.isValid() ? QString::number(size.width()) : QString());
    LabelHeight->setText(size.isValid() ? QString::number(size.height()) : QString());
    LabelDate->setText(time.toString(QStringLiteral("dd.MM.yyyy")));
    LabelTime->setText(time.toString(QStringLiteral("hh:mm:ss")));
    LabelColor->setText(ImageFileColorText(file));
}

void TBrowserForm::ButtonLoadClick()
{
    // Stopping first keeps the model from loading thumbnails after the dialog has ended. mrOK and
    // mrAll let the caller tell Load from Window.
    thumbnails_->Stop();
    done(mrOK);
}

void TBrowserForm::ButtonLoadWindowClick()
{
    thumbnails_->Stop();
    done(mrAll);
}

void TBrowserForm::keyPressEvent(QKeyEvent* event)
{
    // Escape during loading only stops the thumbnails; when nothing is loading it reaches QDialog
    // and closes the dialog.
    if (event->key() == Qt::Key_Escape && thumbnails_->Running()) {
        thumbnails_->Stop();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Shift+Enter acts as Window, plain Enter as Load.
        if (event->modifiers() & Qt::ShiftModifier)
            ButtonLoadWindowClick();
        else
            ButtonLoadClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
