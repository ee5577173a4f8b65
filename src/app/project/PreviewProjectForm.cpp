/*
 * A dialog that browses folders for projects and previews the selected one. A click in the folder
 * tree lists that folder's projects into ListView1 through a background scan. While it waits, a
 * local event loop keeps the window live, and a shared abort flag lets a new click or the Abort
 * button end the running scan. Selecting a project shows its details, its raw text or thumbnail
 * tiles of its images. generation_ rises on each selection and on close, so a tile loop already
 * running stops. Load keeps the chosen path and ends with mrOK; the file filter lives in a static
 * for the run.
 */
#include "PreviewProjectForm.h"
#include "FrameParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "FolderForms.h"
#include "FrameRegistry.h"
#include "MainServices.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "ProjectPreview.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "UiHelpers.h"

namespace {

// The file filter lives for the run: a later preview filters as the last one was set.
FileFilterRecord& previewFilter()
{
    // A function-local static: made on the first call and shared by every preview form.
    static FileFilterRecord filter;
    return filter;
}

}  // namespace

// Builds the widgets and wires the signals only; the first listing waits for the first show.
TPreviewProjectForm::TPreviewProjectForm(TMainServices& host, QWidget* parent)
    : QDialog(parent), host_(host), preview_(std::make_unique<TProjectParameters>())
{
    setWindowTitle(QStringLiteral("Project preview"));
    resize(900, 600);
    auto* outer = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    outer->addWidget(splitter, 1);

    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    folders_ = new QFileSystemModel(this);
    // The folder model lists directories and drives only, rooted at the top of the file system.
    folders_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    folders_->setRootPath(QString());
    ShellTreeView1 = new QTreeView(left);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(folders_);
    // Only the name column is kept; the model's other columns are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c)
        ShellTreeView1->hideColumn(c);
    ShellTreeView1->setHeaderHidden(true);
    leftLayout->addWidget(ShellTreeView1, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Scan sub-directories"), left);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Filter"), left);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    BitBtn1 = new QPushButton(QStringLiteral("Filter"), left);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    leftLayout->addWidget(CheckBox1);
    leftLayout->addWidget(CheckBox2);
    leftLayout->addWidget(BitBtn1);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    ListView1 = new QTreeWidget(right);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Project"), QStringLiteral("Date"), QStringLiteral("Images")});
    ListView1->setColumnWidth(0, 300);
    ListView1->setColumnWidth(1, 120);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShowGridLines(ListView1);
    SetColumnTag(ListView1, 0, 4);
    SetColumnTag(ListView1, 1, 3);
    SetColumnTag(ListView1, 2, 1);
    ListViewSorter().Bind(ListView1);
    rightLayout->addWidget(ListView1, 1);

    auto* row = new QHBoxLayout;
    auto* kind = new QGroupBox(QStringLiteral("Preview"), right);
    kind->setObjectName(QStringLiteral("RadioGroup1"));
    auto* kindLayout = new QHBoxLayout(kind);
    RadioDetails = new QRadioButton(QStringLiteral("Details"), kind);
    RadioText = new QRadioButton(QStringLiteral("Text"), kind);
    RadioImages = new QRadioButton(QStringLiteral("Images"), kind);
    RadioDetails->setChecked(true);
    auto* kinds = new QButtonGroup(kind);
    // The group keeps the three buttons exclusive and gives one signal for a click on any of them.
    for (QRadioButton* button : {RadioDetails, RadioText, RadioImages}) {
        kindLayout->addWidget(button);
        kinds->addButton(button);
    }
    row->addWidget(kind, 1);
    BitBtn2 = new QPushButton(QStringLiteral("Load"), right);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setDefault(true);  // Return loads the selected project
    BitBtn3 = new QPushButton(QStringLiteral("Abort"), right);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4 = new QPushButton(QStringLiteral("Help"), right);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    row->addWidget(BitBtn2);
    row->addWidget(BitBtn3);
    row->addWidget(BitBtn4);
    rightLayout->addLayout(row);

    Panel4 = new QWidget(right);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* panelLayout = new QVBoxLayout(Panel4);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(Panel4);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Hidden at first; ListView1Click shows the memo for Details and Text.
    Memo1->hide();
    panelLayout->addWidget(Memo1, 1);
    // The bar is driven only by showImages, which sets it back to 0 when done.
    ProgressBar1 = new QProgressBar(Panel4);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    panelLayout->addWidget(ProgressBar1);
    rightLayout->addWidget(Panel4, 1);
    splitter->setStretchFactor(1, 1);

    auto* status = new QHBoxLayout;
    StatusPanel0 = new QLabel(this);
    StatusPanel0->setMinimumWidth(200);
    StatusPanel1 = new QLabel(this);
    // Shown only while listFolderOnce waits for a scan.
    AbortListing = new QPushButton(QStringLiteral("Abort"), this);
    AbortListing->hide();
    status->addWidget(AbortListing);
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1, 1);
    outer->addLayout(status);

    // Filtering is off at the start of each form. listFolderOnce takes Active from CheckBox2 again
    // on every listing.
    previewFilter().Active = false;
    // A click in the tree ends the follow of the start folder and lists the folder clicked.
    connect(ShellTreeView1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        followStartNode_ = false;
        ListFolder(folders_->filePath(index));
    });
    // The folders load in the background: the start folder's node only gets its place once its
    // parents have and are sorted, so it is brought into view again until the user works in the tree.
    const auto follow = [this] {
        if (followStartNode_ && ShellTreeView1->currentIndex().isValid())
            ShellTreeView1->scrollTo(ShellTreeView1->currentIndex(), QAbstractItemView::PositionAtCenter);
    };
    connect(folders_, &QFileSystemModel::directoryLoaded, this, follow);
    connect(folders_, &QAbstractItemModel::layoutChanged, this, follow);
    // Pressing in the tree or scrolling it also ends the follow.
    const auto stopFollowing = [this] { followStartNode_ = false; };
    connect(ShellTreeView1, &QTreeView::pressed, this, stopFollowing);
    connect(ShellTreeView1->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, stopFollowing);
    // A selection change and a change of preview kind both redraw the preview.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { ListView1Click(); });
    // A double click loads the project, like the Load button.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { BitBtn2Click(); });
    connect(kinds, &QButtonGroup::buttonClicked, this, [this] { ListView1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
}

TPreviewProjectForm::~TPreviewProjectForm() = default;

// Only the first real show lists a folder; later shows and minimize or restore do nothing. The
// start folder is derived from the current project's file name, or from an empty name when there
// is no project.
void TPreviewProjectForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce_ || IsMinimizeOrRestore(event))
        return;
    shownOnce_ = true;
    host_.ShowStatusText(2, QStringLiteral("Reading directory tree, please wait ..."));
    // The follow is set before listing, so the tree keeps bringing the start node into view while
    // folders load.
    followStartNode_ = true;
    ListFolder(PreviewStartFolder(CurrentProject ? CurrentProject->FileName : QString()));
    host_.ShowStatusText(2, QString());
}

// folder_ takes PreviewFolder's form of the cleaned path, while the tree is searched with the
// cleaned path itself. A path the model does not know leaves the tree's selection as it was, but
// the folder is still listed.
void TPreviewProjectForm::ListFolder(const QString& folder)
{
    folder_ = PreviewFolder(QDir::cleanPath(folder));
    const QModelIndex node = folders_->index(QDir::cleanPath(folder));
    if (node.isValid()) {
        ShellTreeView1->setCurrentIndex(node);
        ShellTreeView1->scrollTo(node);
    }
    fillList();
}

// Only one listing runs at a time: listing_ stays true for the loop, and the rollback resets it on
// exit. A call arriving from events handled in the scan's wait loop only sets relist_ and the
// abort flag. The running loop then lists again, using folder_ as the last call left it.
void TPreviewProjectForm::fillList()
{
    // Mends a folder clicked during a listing never being listed: that listing stops, then this one runs.
    if (listing_) {
        relist_ = true;
        if (runningAbort_)
            *runningAbort_ = true;
        return;
    }
    const QScopedValueRollback<bool> busy(listing_, true);
    do {
        relist_ = false;
        listFolderOnce();
    } while (relist_);
}

// Clears both views, scans folder_ on a pool thread and fills ListView1 from the result, unless a
// new listing was asked for meanwhile.
void TPreviewProjectForm::listFolderOnce()
{
    Memo1->clear();
    ListView1->clear();
    previewFilter().Active = CheckBox2->isChecked();
    // Large trees are read beside the window, which shows a wait note with an abort button meanwhile.
    std::atomic_bool abort{false};
    // The folder, the sub-folder flag and the filter are copied before the thread starts. Only
    // abort is shared by reference, and waitForFinished below keeps it alive until the thread is
    // done.
    const QString folder = folder_;
    const bool subFolders = CheckBox1->isChecked();
    const FileFilterRecord filter = previewFilter();
    QFutureWatcher<TPreviewListing> watcher;
    QEventLoop wait;
    connect(&watcher, &QFutureWatcherBase::finished, &wait, &QEventLoop::quit);
    // runningAbort_ points at this scan's flag for fillList, and is restored on every return.
    const QScopedValueRollback<std::atomic_bool*> running(runningAbort_, &abort);
    watcher.setFuture(QtConcurrent::run([&abort, folder, subFolders, filter] {
        return ListPreviewProjects(folder, subFolders, filter, &abort);
    }));
    // The local loop runs only if the scan is still going when checked; a scan already done goes
    // straight on.
    if (!watcher.isFinished()) {
        StatusPanel0->setText(QStringLiteral("Reading directory tree, please wait ..."));
        AbortListing->show();
        const QMetaObject::Connection stop =
            connect(AbortListing, &QPushButton::clicked, this, [&abort] { abort = true; });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The nested loop handles events, so tree clicks can reach fillList while the scan runs.
        wait.exec();
        QApplication::restoreOverrideCursor();
        disconnect(stop);
        AbortListing->hide();
    }
    watcher.waitForFinished();
    if (relist_)
        return;  // another folder was clicked meanwhile: its listing follows
    const TPreviewListing listing = watcher.result();
    StatusPanel0->setText(PreviewCountText(listing));
    StatusPanel1->setText(folder);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(listing.Rows.size()));
    for (const TPreviewRow& found : listing.Rows) {
        QString date;
        DateTimeToText(false, SystemFormatSettings(), date, found.Time);
        auto* item = new QTreeWidgetItem({found.Name, date, QString::number(found.Images)});
        // The full path is kept as user data of the first column; ListView1Click and BitBtn2Click
        // read it from there.
        item->setData(0, Qt::UserRole, found.FullPath);
        items.push_back(item);
    }
    // All items are added in one call, after they are made.
    ListView1->addTopLevelItems(items);
}

// Previews the first selected project in the chosen kind; an empty selection leaves the preview
// untouched.
void TPreviewProjectForm::ListView1Click()
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    // The new generation makes a tile loop of an earlier selection stop at its next check.
    ++generation_;
    const QString file = selected.first()->data(0, Qt::UserRole).toString();
    // The old thumbnails are only hidden here; the Images branch deletes them and makes new ones.
    if (thumbs_)
        thumbs_->hide();
    // The memo is shown for Details and Text; Images shows the tiles alone.
    Memo1->setVisible(!RadioImages->isChecked());
    // Mends Details after Images showing the description twice: a read appends to the list.
    const auto readSummary = [this, &file] {
        if (preview_->Description)
            preview_->Description->clear();
        return ReadProjectSummary(file, *preview_);
    };
    if (RadioDetails->isChecked()) {
        // Details are written only when the summary read returns 0.
        if (readSummary() == 0) {
            Memo1->setPlainText(PreviewDetailsLines(*preview_).join(QLatin1Char('\n')));
            if (preview_->Description)
                preview_->Description->clear();
        }
    } else if (RadioText->isChecked()) {
        QStringList lines;
        TTextFile text;
        bool opened = false;
        int status = 0;
        // A file that does not open leaves lines empty, so the memo is cleared.
        OpenTextFile(text, file, tmRead, opened, status);
        QString line;
        while (opened && text.ReadLine(line))
            lines << line;
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    } else {
        // A new scroll area each time, put into Panel4's layout above the memo and the progress
        // bar.
        delete thumbs_;
        thumbs_ = new QScrollArea(Panel4);
        thumbs_->setObjectName(QStringLiteral("Thumbnails"));
        thumbs_->setWidgetResizable(true);
        static_cast<QVBoxLayout*>(Panel4->layout())->insertWidget(0, thumbs_, 1);
        // The new box takes its place at once, so that the tiles can fill its height.
        thumbs_->show();
        Panel4->layout()->activate();
        // Tiles are made only when the summary reads and lists images; the project file's folder
        // is passed for the image paths.
        if (readSummary() == 0 && preview_->ImageFiles && !preview_->ImageFiles->isEmpty())
            showImages(QFileInfo(file).absolutePath());
    }
}

// Lays out one tile per entry of PreviewTiles in a row inside thumbs_ and decodes each picture.
// After each tile it handles events, so the window stays live and a new selection or a close can
// end the loop.
void TPreviewProjectForm::showImages(const QString& projectFolder)
{
    auto* content = new QWidget;
    auto* tiles = new QHBoxLayout(content);
    tiles->setAlignment(Qt::AlignLeft);
    thumbs_->setWidget(content);
    // The generation at the start; a change means another preview or a close has begun.
    const int generation = generation_;
    // A copy, because events handled below can start another summary read into preview_.
    const QStringList files = *preview_->ImageFiles;
    // Square tiles as high as the box leaves room for beside the margins and a horizontal scroll bar.
    const QMargins margins = tiles->contentsMargins();
    // Example: box height 200, frame 1, margins 9 and 9, scroll bar 16 gives 200 - 2 - 18 - 16 =
    // 164. The side is never less than 60.
    const int side = std::max(60, thumbs_->height() - 2 * thumbs_->frameWidth() - margins.top() - margins.bottom() -
                                      thumbs_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, thumbs_));
    const std::vector<TPreviewTile> made = PreviewTiles(files, projectFolder);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const TPreviewTile& tile : made) {
        const int count = static_cast<int>(files.size());
        // Progress from the caption: with 10 files, caption 10 gives 10% and caption 1 gives 100%,
        // so the bar fills as the captions fall.
        ProgressBar1->setValue(static_cast<int>(std::lround(100.0 * (count - (tile.Caption - 1)) / count)));
        auto* box = new QGroupBox(QString::number(tile.Caption), content);
        box->setObjectName(QStringLiteral("Tile"));
        box->setFixedSize(side, side);
        // Each new tile goes before those made already, so the row reads 1 .. n from the left.
        tiles->insertWidget(0, box);
        QSize pictureSize;
        // The picture is fitted within the tile less a 2-pixel border and the caption strip; the
        // size the decoder fills in goes to the hint.
        const QImage picture = DecodePreviewPicture(tile.File, QSize(side - 4, side - 20), &pictureSize);
        if (!picture.isNull()) {
            auto* label = new QLabel(box);
            label->setObjectName(QStringLiteral("TilePicture"));
            // Placed by hand at 2,16 below the group box's title, not through a layout.
            label->setGeometry(2, 16, picture.width(), picture.height());
            label->setPixmap(QPixmap::fromImage(picture));
            label->setToolTip(PreviewTileHint(tile.File, pictureSize));
        }
        // A click elsewhere meanwhile starts a new preview; this one stops.
        QCoreApplication::processEvents();
        // Stops when another preview has started or the scroll area is gone.
        if (generation != generation_ || !thumbs_)
            break;
    }
    // The cursor and the bar are reset also after a break.
    QApplication::restoreOverrideCursor();
    ProgressBar1->setValue(0);
}

// Load with nothing selected does nothing; otherwise the full path is kept in chosen_ and the
// dialog ends with mrOK.
void TPreviewProjectForm::BitBtn2Click()
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    chosen_ = selected.first()->data(0, Qt::UserRole).toString();
    done(mrOK);
}

void TPreviewProjectForm::BitBtn4Click()
{
    host_.OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Projekt_Vorschau"));
}

// The box is unticked while the filter dialog runs, so a cancel leaves filtering off. OK stores
// the dialog's text, date range and extension in the run-wide filter, ticks the box and lists
// again.
void TPreviewProjectForm::BitBtn1Click()
{
    CheckBox2->setChecked(false);
    TFilterFileForm form(this);
    if (RunModal(form) != mrOK)
        return;
    CheckBox2->setChecked(true);
    previewFilter().Text = form.FilterText;
    previewFilter().DateFrom = EncodeDateTime(form.CreatedAfter.date(), form.CreatedAfter.time());
    previewFilter().DateTo = EncodeDateTime(form.CreatedBefore.date(), form.CreatedBefore.time());
    previewFilter().Extension = form.Extension;
    fillList();
}

// The raised generation makes a tile loop still running stop at its next check.
void TPreviewProjectForm::closeEvent(QCloseEvent* event)
{
    ++generation_;
    QDialog::closeEvent(event);
}

// Each call makes a new preview form bound to the host that is passed in.
void RegisterPreviewProjectForm()
{
    RegisterDialog(QStringLiteral("TPreviewProjectForm"),
                   [](TMainServices& host, QWidget* parent) -> QDialog* { return new TPreviewProjectForm(host, parent); });
}
