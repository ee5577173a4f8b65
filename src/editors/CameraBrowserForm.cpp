/*
 * Backs the camera browser dialog: a folder tree picks a folder, FindCameraFiles lists its camera
 * files (optionally with sub-folders and a name/date filter), and a click on a row imports that
 * file to show its camera data. Each row keeps the full path and sortable values in custom item
 * roles, apart from the text shown. Load returns the selected paths in SelectedFiles. Remove
 * deletes the selected files from the disk. A search can be stopped with Escape because its
 * progress callback processes events.
 */
#include "CameraBrowserForm.h"
#include "FrameParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "CameraFile.h"
#include "CameraManagerRules.h"
#include "FolderForms.h"
#include "MessageForms.h"
#include "EditorFileDialogs.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"

namespace {
// Sort keys: lower-case name, date/time and camera count, so columns do not sort by display text.
constexpr int SortRole = Qt::UserRole + 1;
// The file's full path, which the name text only shows when sub-folders are scanned.
constexpr int FileRole = Qt::UserRole + 2;
}  // namespace

TCameraBrowserForm::TCameraBrowserForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CameraBrowserForm"));
    setWindowTitle(QStringLiteral("Camera browser"));
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top, 1);

    auto* left = new QVBoxLayout;
    ShellTreeView1 = CreateFolderTree(this, folders_);
    left->addWidget(ShellTreeView1, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Scan sub-directories"), this);
    left->addWidget(CheckBox1);
    auto* filterRow = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Filter"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Apply"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Library"), this);
    filterRow->addWidget(BitBtn1);
    filterRow->addWidget(CheckBox2);
    filterRow->addWidget(BitBtn4);
    left->addLayout(filterRow);
    top->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    files_ = new QStandardItemModel(0, 3, this);
    files_->setHorizontalHeaderLabels({QStringLiteral("File name"), QStringLiteral("Date"), QStringLiteral("Cameras")});
    files_->setSortRole(SortRole);
    ListView1 = new QTreeView(this);
    ListView1->setModel(files_);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(true);
    // Column -1: no sort at first, so rows stay in the order found until a header is clicked.
    ListView1->sortByColumn(-1, Qt::AscendingOrder);
    middle->addWidget(ListView1, 1);
    auto* data = new QGroupBox(QStringLiteral("Camera data"), this);
    auto* dl = new QGridLayout(data);
    QLabel** values[] = {&LabelName, &LabelType, &LabelFormatX, &LabelFormatY,
                         &LabelWidth, &LabelHeight, &LabelPixelSize, &LabelFocal};
    const char* captions[] = {"Name", "Camera type", "Format x", "Format y", "Width", "Height", "Pixel size", "Focal length"};
    for (int i = 0; i < 8; ++i) {
        *values[i] = new QLabel(data);
        // Eight pairs in four rows and two column pairs. Example: i = 5 (Height) goes to row 1,
        // columns 2 and 3.
        dl->addWidget(new QLabel(QString::fromLatin1(captions[i]), data), i % 4, (i / 4) * 2);
        dl->addWidget(*values[i], i % 4, (i / 4) * 2 + 1);
    }
    middle->addWidget(data);
    top->addLayout(middle, 2);

    auto* buttons = new QHBoxLayout;
    StatusFiles = new QLabel(this);
    StatusFolder = new QLabel(this);
    buttons->addWidget(StatusFiles);
    buttons->addWidget(StatusFolder, 1);
    ButtonLoad = new QPushButton(QStringLiteral("Load"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Remove"), this);
    BitBtn5 = new QPushButton(QStringLiteral("Help"), this);
    for (QPushButton* b : {ButtonLoad, BitBtn3, BitBtn2, BitBtn5})
        buttons->addWidget(b);
    main->addLayout(buttons);

    connect(ShellTreeView1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // Folder always ends in "/", as in SetFolder.
        Folder = QDir(folders_->filePath(index)).absolutePath() + QLatin1Char('/');
        SearchCameraFiles();
    });
    connect(ListView1, &QTreeView::clicked, this, &TCameraBrowserForm::ListView1Click);
    connect(ListView1, &QTreeView::doubleClicked, this, &TCameraBrowserForm::ButtonLoadClick);
    connect(ButtonLoad, &QPushButton::clicked, this, &TCameraBrowserForm::ButtonLoadClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TCameraBrowserForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TCameraBrowserForm::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TCameraBrowserForm::BitBtn1Click);
    // Toggling sub-folders searches again at once; the Apply box has no such link and takes effect
    // at the next search.
    connect(CheckBox1, &QCheckBox::toggled, this, &TCameraBrowserForm::SearchCameraFiles);
    connect(BitBtn5, &QPushButton::clicked, this, [] {
        Services().OpenManualAt(ApplicationSettings.ManualFile, QStringLiteral("Kameras_KameraBrowser"));
    });
    resize(900, 520);
}

TCameraBrowserForm::~TCameraBrowserForm() = default;

void TCameraBrowserForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    // A new showing starts without the files of an earlier Load.
    SelectedFiles.clear();
    SetFolder(Folder.isEmpty() ? QDir::currentPath() : Folder);
}

void TCameraBrowserForm::SetFolder(const QString& folder)
{
    const QModelIndex index = folders_->index(QDir(folder).absolutePath());
    if (index.isValid()) {
        ShellTreeView1->setCurrentIndex(index);
        ShellTreeView1->scrollTo(index);
    }
    Folder = QDir(folder).absolutePath() + QLatin1Char('/');
    SearchCameraFiles();
}

void TCameraBrowserForm::SearchCameraFiles()
{
    // The progress callback processes events, so a click or toggle can call this again mid-search;
    // the flag drops such calls.
    if (searching_)
        return;
    searching_ = true;
    // Cleared here so that an Escape from an earlier search does not stop this one; keyPressEvent
    // sets it during the search.
    abort_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    files_->removeRows(0, files_->rowCount());
    // The filter's text and dates are kept; only its Active state follows the box at each search.
    CameraFileFilter.Active = CheckBox2->isChecked();
    const std::vector<TCameraFileRow> rows =
        FindCameraFiles(Folder, CheckBox1->isChecked(), CameraFileFilter, &abort_, [this](int found) {
            StatusFiles->setText(QString::number(found) + QStringLiteral(" Files"));
            // Keeps the window alive and lets Escape stop a long search.
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        });
    // Sorting is off while rows are added, so each row is built whole before any sort; re-enabling
    // sorts by the current header once.
    ListView1->setSortingEnabled(false);
    // With the sub-folders every name carries its folder; without, the bare name.
    const bool withFolder = CheckBox1->isChecked();
    for (const TCameraFileRow& row : rows) {
        auto* name = new QStandardItem(withFolder ? QDir::toNativeSeparators(row.File) : QFileInfo(row.File).fileName());
        name->setData(name->text().toLower(), SortRole);
        name->setData(row.File, FileRole);
        QString dateText;
        DateTimeToText(false, SystemFormatSettings(), dateText, EncodeDateTime(row.Date.date(), row.Date.time()));
        auto* date = new QStandardItem(dateText);
        date->setData(row.Date, SortRole);
        auto* count = new QStandardItem(QString::number(row.Cameras));
        count->setData(row.Cameras, SortRole);
        files_->appendRow({name, date, count});
    }
    ListView1->setSortingEnabled(true);
    // Names, dates and counts show whole.
    for (int c = 0; c < files_->columnCount(); ++c)
        ListView1->resizeColumnToContents(c);
    StatusFiles->setText(QString::number(rows.size()) + QStringLiteral(" Files"));
    StatusFolder->setText(QDir::toNativeSeparators(Folder));
    QApplication::restoreOverrideCursor();
    searching_ = false;
}

int TCameraBrowserForm::RowCount() const
{
    return files_->rowCount();
}

QString TCameraBrowserForm::RowFile(int row) const
{
    // Reads the stored path, not the shown text. A row with no item gives an empty string.
    return files_->item(row, 0) ? files_->item(row, 0)->data(FileRole).toString() : QString();
}

int TCameraBrowserForm::RowCameras(int row) const
{
    // -1 when the row has no count item.
    return files_->item(row, 2) ? files_->item(row, 2)->data(SortRole).toInt() : -1;
}

void TCameraBrowserForm::SelectRows(const QList<int>& rows)
{
    ListView1->clearSelection();
    for (int row : rows)
        ListView1->selectionModel()->select(files_->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.isEmpty())
        ListView1->selectionModel()->setCurrentIndex(files_->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

void TCameraBrowserForm::ListView1Click()
{
    // Cleared first, so a file that fails to import leaves all values blank.
    for (QLabel* l : {LabelName, LabelType, LabelFormatX, LabelFormatY, LabelWidth, LabelHeight, LabelPixelSize, LabelFocal})
        l->clear();
    const QModelIndex current = ListView1->currentIndex();
    if (!current.isValid())
        return;
    const QString file = RowFile(current.row());
    TCameraSlot slot;
    int status = 0;
    const bool ior = QFileInfo(file).suffix().compare(QLatin1String("ior"), Qt::CaseInsensitive) == 0;
    // The file's ".ior" suffix (any case) picks the third argument of the import.
    ImportCamera(file, slot, ior ? 2 : 0, status, false);
    const TCameraRecord* c = slot.Camera;
    if (status != 0 || !c)
        return;
    LabelName->setText(c->Camera);
    // A camera type outside the name table shows as blank.
    LabelType->setText(c->CameraType < CameraTypeNames.size() ? CameraTypeNames[c->CameraType] : QString());
    LabelFormatX->setText(CameraLengthText(c->Interior.FormatWidth));
    LabelFormatY->setText(CameraLengthText(c->Interior.FormatHeight));
    LabelPixelSize->setText(CameraLengthText(c->Interior.Px));
    LabelFocal->setText(CameraLengthText(c->Interior.Ck));
    LabelWidth->setText(QString::number(c->Interior.Sx) + QStringLiteral(" px"));
    LabelHeight->setText(QString::number(c->Interior.Sy) + QStringLiteral(" px"));
}

void TCameraBrowserForm::ButtonLoadClick()
{
    SelectedFiles.clear();
    QList<int> rows;
    for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted so the files come in view order, not in the order of selection.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        SelectedFiles << RowFile(row);
    accept();
}

void TCameraBrowserForm::BitBtn3Click()
{
    // The rows are collected before the question; an empty selection still asks and then deletes
    // nothing.
    QList<int> rows;
    for (const QModelIndex& index : ListView1->selectionModel()->selectedRows())
        rows << index.row();
    if (ShowMessageBox(QStringLiteral("Remove all selected items?"), MessageKind::Confirmation,
                       ButtonSet({MessageButton::Yes, MessageButton::No}),
                       ReturnAnswer(QuestionYes::ReplacesOtherData)) != mrYes)
        return;
    // Highest rows first, so removing a row does not shift the rows still to be removed.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    QStringList kept;
    for (int row : rows) {
        const QString file = RowFile(row);
        // A file still on the disk keeps its row: a vanished row would report a deletion that failed.
        if (QFile::remove(file))
            files_->removeRow(row);
        else
            kept << QDir::toNativeSeparators(file);
    }
    // The count follows the rows left after deletion.
    StatusFiles->setText(QString::number(files_->rowCount()) + QStringLiteral(" Files"));
    if (!kept.isEmpty())
        ShowMessageBox(QStringLiteral("Could not delete:\r") + kept.join(QLatin1Char('\r')), MessageKind::Error,
                       ButtonSet({MessageButton::OK}));
}

void TCameraBrowserForm::BitBtn4Click()
{
    SetFolder(ApplicationSettings.CameraLibrary);
}

void TCameraBrowserForm::BitBtn1Click()
{
    // The box is unchecked first, so a cancelled form or unreadable settings leave the filter off
    // for the next search; the rows listed stay as they are until then.
    CheckBox2->setChecked(false);
    TFilterFileForm form(this);
    if (RunModal(form) == QDialog::Accepted && form.ReadFilterSettings()) {
        CheckBox2->setChecked(true);
        CameraFileFilter.Text = form.FilterText;
        CameraFileFilter.After = form.CreatedAfter;
        CameraFileFilter.Before = form.CreatedBefore;
        SearchCameraFiles();
    }
}

void TCameraBrowserForm::keyPressEvent(QKeyEvent* event)
{
    // Escape only sets the flag, which FindCameraFiles sees through the events it processes;
    // without a search, Escape closes the dialog.
    if (event->key() == Qt::Key_Escape && searching_) {
        abort_ = true;
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ButtonLoadClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
