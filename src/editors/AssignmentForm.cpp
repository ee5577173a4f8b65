/*
 * Edits the open project's image assignments: each row of ListView1 stands for one image in
 * ProjectImages and shows its number, station, file, camera and active tick. The fields below act
 * on the current image or on the selected rows. A row is tied to its image only by the number text
 * in column 0, which RowImage looks up. So every change of numbers rewrites those texts and
 * re-keys ProjectImages before RefreshRows reads the records again. rebuild refills the list at
 * each real showing, the accept buttons hand changes to the assignment routines, and done writes
 * the ticks back on any close.
 */
#include "AssignmentForm.h"

#include "FrameParts.h"

#include "AssignmentRules.h"
#include "CameraRecord.h"
#include "EditorFileDialogs.h"
#include "ImageRecord.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ProgramState.h"
#include "Services.h"
#include "Settings.h"
#include "StringUnit.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The manual topic used by the Help button and by the error boxes.
const QString HelpKeyword = QStringLiteral("Bilder_Bildzuordnungen");

// Numbers sort as integers, texts without regard to case.
class TImageRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Columns 0 and 1 compare as numbers, so "9" sorts before "10"; text that is not a number
    // reads as 0. The file and camera columns compare as text, ignoring case.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column <= 1)
            return text(column).toLongLong() < other.text(column).toLongLong();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

}  // namespace

TImageListForm::TImageListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImageListForm"));
    setWindowTitle(QStringLiteral("Image assignments"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels({QStringLiteral("Image number"), QStringLiteral("Station number"),
                                QStringLiteral("File name"), QStringLiteral("Camera")});
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With no sort column, turning sorting on does not reorder the rows.
    ListView1->header()->setSortIndicator(-1, Qt::AscendingOrder);  // project order until a header click
    ListView1->setSortingEnabled(true);
    // A right-click shows the list's actions, here only the sort entry.
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* sort = new QAction(QStringLiteral("Sortieren"), ListView1);
    ListView1->addAction(sort);
    top->addWidget(ListView1, 1);
    auto* right = new QVBoxLayout;
    auto* group = new QGroupBox(QStringLiteral("Image"), this);
    auto* gl = new QVBoxLayout(group);
    ImageCtrl1 = new QLabel(group);
    ImageCtrl1->setFixedSize(160, 120);
    LabelSize = new QLabel(QStringLiteral("0 x 0 px"), group);
    gl->addWidget(ImageCtrl1);
    gl->addWidget(LabelSize);
    right->addWidget(group);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    ButtonClose = new QPushButton(QStringLiteral("Close"), this);
    right->addStretch();
    right->addWidget(help);
    right->addWidget(ButtonClose);
    top->addLayout(right);
    layout->addLayout(top);

    auto* bottom = new QGridLayout;
    Edit1 = new QLineEdit(this);
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2->setToolTip(QStringLiteral("Accept"));
    Edit2 = new QLineEdit(this);
    BitBtn3 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn3->setToolTip(QStringLiteral("Accept"));
    ComboBox1 = new QComboBox(this);
    BitBtn4 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn4->setToolTip(QStringLiteral("Accept"));
    BitBtn7 = new QPushButton(QStringLiteral("X"), this);
    BitBtn7->setToolTip(QStringLiteral("Remove"));
    Button1 = new QPushButton(QStringLiteral("Reassign"), this);
    Edit3 = new QLineEdit(this);
    Button2 = new QPushButton(QStringLiteral("..."), this);
    Button2->setToolTip(QStringLiteral("File"));
    BitBtn6 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn6->setToolTip(QStringLiteral("Accept"));
    bottom->addWidget(new QLabel(QStringLiteral("Image number"), this), 0, 0);
    bottom->addWidget(Edit1, 0, 1);
    bottom->addWidget(BitBtn2, 0, 2);
    bottom->addWidget(new QLabel(QStringLiteral("Station number"), this), 1, 0);
    bottom->addWidget(Edit2, 1, 1);
    bottom->addWidget(BitBtn3, 1, 2);
    bottom->addWidget(new QLabel(QStringLiteral("Camera"), this), 2, 0);
    bottom->addWidget(ComboBox1, 2, 1);
    bottom->addWidget(BitBtn4, 2, 2);
    bottom->addWidget(BitBtn7, 2, 3);
    bottom->addWidget(Button1, 2, 4);
    bottom->addWidget(new QLabel(QStringLiteral("File"), this), 3, 0);
    bottom->addWidget(Edit3, 3, 1);
    bottom->addWidget(Button2, 3, 2);
    bottom->addWidget(BitBtn6, 3, 3);
    layout->addLayout(bottom);

    // Only a current row that is also selected changes CurrentImage; clearing the selection keeps
    // the last image and its fields.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem* item = ListView1->currentItem();
        if (item && item->isSelected())
            if (TImageRecord* image = RowImage(item)) {
                CurrentImage = image;
                ShowCurrentImage();
            }
    });
    connect(sort, &QAction::triggered, this, &TImageListForm::Sortieren1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TImageListForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TImageListForm::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TImageListForm::BitBtn4Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TImageListForm::BitBtn7Click);
    connect(Button1, &QPushButton::clicked, this, &TImageListForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TImageListForm::Button2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TImageListForm::BitBtn6Click);
    connect(ButtonClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(help, &QPushButton::clicked, this,
            [] { Services().OpenManualAt(ApplicationSettings.ManualFile, HelpKeyword); });
}

void TImageListForm::showEvent(QShowEvent* event)
{
    // A minimize or restore keeps the rows, their ticks and the selection.
    if (!IsMinimizeOrRestore(event))
        rebuild();
    QDialog::showEvent(event);
}

void TImageListForm::rebuild()
{
    // The combo holds the camera keys; ShowCurrentImage picks the entry by the image camera's
    // name.
    ComboBox1->clear();
    for (int i = 0; i < ProjectCameras.Count(); ++i)
        ComboBox1->addItem(ProjectCameras.Key(i));
    // Sorting is off while the rows are added, so they come in project order and the cells written
    // below do not move them.
    ListView1->setSortingEnabled(false);
    ListView1->clear();
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        TImageRecord* image = ProjectImages.Object(i);
        auto* row = new TImageRow(ListView1);
        // Only the number and file are written here; RefreshRows fills the tick, the station and
        // the camera.
        row->setText(0, QString::number(image->ImageNumber));
        row->setText(2, image->ImageFile);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // NoUpdate makes the last image the current row without selecting it.
        if (image == CurrentImage)
            ListView1->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    }
    // Each show starts in project order; a header click of an earlier show would reorder the rows.
    ListView1->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ListView1->setSortingEnabled(true);
    // false: the new rows carry no ticks of the user's yet, so they are taken from the records.
    RefreshRows(false);
    ShowCurrentImage();
}

TImageRecord* TImageListForm::RowImage(const QTreeWidgetItem* item) const
{
    int number = 0;
    // Text that is not a number gives no image and no lookup.
    return item && TextToInt(item->text(0), number) ? GetImageRecord(ProjectImages, number) : nullptr;
}

void TImageListForm::RefreshRows(bool keepTicks)
{
    // Mends the user's tick changes being undone by the refresh before Close applies them.
    if (keepTicks)
        applyActiveFlags();
    // Mends stale rows: a cell written in the sort column moves its row, so walking by index skips one.
    std::vector<QTreeWidgetItem*> rows;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r)
        rows.push_back(ListView1->topLevelItem(r));
    // A row holds the number its image had; the image list is not yet re-keyed when numbers changed.
    for (QTreeWidgetItem* row : rows) {
        // The row is found by its text among the list's keys, not by the image's number; a row
        // whose key is gone is skipped.
        const int index = ProjectImages.IndexOf(row->text(0));
        if (index < 0)
            continue;
        TImageRecord* image = ProjectImages.Object(index);
        row->setCheckState(0, image->ImageActive ? Qt::Checked : Qt::Unchecked);
        // Example: an image renumbered from 5 to 7 still has key "5"; the row is found, shows "7"
        // and the key becomes "7", so later lookups by the row text find it.
        if (QString::number(image->ImageNumber) != row->text(0)) {
            row->setText(0, QString::number(image->ImageNumber));
            ProjectImages.SetKey(index, row->text(0));
        }
        row->setText(1, QString::number(image->StationNumber));
        // An image without a camera shows an empty cell.
        row->setText(3, image->Camera ? image->Camera->Camera : QString());
    }
}

std::vector<TImageRecord*> TImageListForm::SelectedImages() const
{
    // The images in the rows' present order; a row whose number names no image is left out.
    std::vector<TImageRecord*> images;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (row->isSelected())
            if (TImageRecord* image = RowImage(row))
                images.push_back(image);
    }
    return images;
}

void TImageListForm::ShowCurrentImage()
{
    // Without a current image only the picture is cleared; the edits and the combo keep their last
    // text.
    ImageCtrl1->clear();
    TImageRecord* image = CurrentImage;
    if (!image)
        return;
    Edit1->setText(QString::number(image->ImageNumber));
    Edit2->setText(QString::number(image->StationNumber));
    Edit3->setText(image->ImageFile);
    // A camera missing from the combo leaves it blank (index -1).
    ComboBox1->setCurrentIndex(image->Camera ? ComboBox1->findText(image->Camera->Camera) : -1);
    LabelSize->setText(QStringLiteral("0 x 0 px"));
    // The picture is scaled down to the 160 x 120 label, keeping its proportions.
    if (image->Picture && !image->Picture->IsEmpty()) {
        ImageCtrl1->setPixmap(QPixmap::fromImage(image->Picture->Image())
                                  .scaled(ImageCtrl1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        LabelSize->setText(QString::number(image->Picture->Width()) + QStringLiteral(" x ") +
                           QString::number(image->Picture->Height()) + QStringLiteral(" px"));
    }
}

void TImageListForm::markModified()
{
    // Without an open project nothing is marked.
    if (CurrentProject)
        CurrentProject->Modified = true;
}

void TImageListForm::sizeMessage(int mismatches)
{
    // One message, whatever the number of images whose picture size differs from the sensor size.
    if (mismatches > 0)
        ShowMessageBoxHelp(QStringLiteral("Bitmap size is not equal to sensor size"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), HelpKeyword);
}

void TImageListForm::BitBtn2Click()
{
    TImageRecord* image = CurrentImage;
    if (!image)
        return;
    const TNumberText number = ParseImageNumberText(Edit1->text());
    // Mends a lost change: the files keep image numbers from 1 up, so 0 would come back as another.
    if (!number.Valid) {
        // A single number that is refused still re-keys and marks the project, as an accepted one does.
        if (!number.IsOffset) {
            RekeyImageList(ProjectImages);
            markModified();
        }
        Edit1->setFocus();
        ShowMessageBoxHelp(QStringLiteral("Invalid input"), MessageKind::Error,
                           ButtonSet({MessageButton::OK, MessageButton::Help}), HelpKeyword);
        return;
    }
    // Rows show the numbers their images had; take each row's image before any number changes.
    std::vector<std::pair<QTreeWidgetItem*, TImageRecord*>> rows;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r)
        rows.emplace_back(ListView1->topLevelItem(r), RowImage(ListView1->topLevelItem(r)));
    // AssignDone stays when the offset is declined, so the rows are still refreshed and the
    // project marked.
    int status = AssignDone;
    if (!number.IsOffset) {
        status = RenumberImage(ProjectImages, *image, number.Value);
    } else if (ShowMessageBoxHelp(QStringLiteral("Change all image numbers by ") + Edit1->text().trimmed() +
                                      QStringLiteral("?"),
                                  MessageKind::Confirmation,
                                  ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                                  HelpKeyword) == mrYes) {
        // The selected rows in row order; one naming no image stops the walk there.
        std::vector<TImageRecord*> selected;
        for (const auto& [row, rowImage] : rows)
            if (row->isSelected())
                selected.push_back(rowImage);
        status = OffsetImageNumbers(ProjectImages, selected, number.Value);
    }
    // Writes each image's new number into its row; RekeyImageList then matches the keys, so
    // RefreshRows finds every row.
    for (auto& [row, rowImage] : rows)
        if (rowImage)
            row->setText(0, QString::number(rowImage->ImageNumber));
    // A number already taken is reported, yet the list is still re-keyed, refreshed and marked.
    if (status == AssignNumberTaken)
        ShowMessageBoxHelp(NumberTakenText(), MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}),
                           HelpKeyword);
    RekeyImageList(ProjectImages);
    RefreshRows();
    markModified();
}

void TImageListForm::BitBtn3Click()
{
    // The raw text goes to SetStationNumbers; any status other than AssignDone leaves the rows and
    // the modified flag as they are.
    if (SetStationNumbers(SelectedImages(), Edit2->text()) != AssignDone)
        return;
    RefreshRows();
    markModified();
}

void TImageListForm::BitBtn4Click()
{
    // No combo entry, or a name not found, gives no camera: nothing is assigned, yet the rows are
    // refreshed and the project marked.
    TCameraRecord* camera = ComboBox1->currentIndex() >= 0 ? ProjectCameras.Find(ComboBox1->currentText()) : nullptr;
    const int mismatches = camera ? AssignCamera(SelectedImages(), camera) : 0;
    RefreshRows();
    markModified();
    sizeMessage(mismatches);
}

void TImageListForm::BitBtn7Click()
{
    // The selected images lose their camera.
    RemoveCameras(SelectedImages());
    RefreshRows();
    markModified();
}

void TImageListForm::Button1Click()
{
    // The selected images' cameras are assigned anew; the count of size mismatches drives the
    // message.
    const int mismatches = ReassignCameras(SelectedImages());
    RefreshRows();
    markModified();
    sizeMessage(mismatches);
}

void TImageListForm::Button2Click()
{
    if (!CurrentImage)
        return;
    // The dialog opens in the current file's folder with its name filled in.
    const QFileInfo info(CurrentImage->ImageFile);
    const QStringList filters =
        ImageFileFilters.isEmpty() ? QStringList{QStringLiteral("All files (*)")} : ImageFileFilters;
    const TFileChoice choice = ChooseOpenFile(this, QStringLiteral("File"), filters, info.path(), info.fileName());
    // A cancelled dialog leaves Edit3 as it was; nothing reaches the image until BitBtn6 is
    // pressed.
    if (!choice.File.isEmpty())
        Edit3->setText(choice.File);
}

void TImageListForm::BitBtn6Click()
{
    // Surrounding spaces are dropped; if ReplaceImageFile refuses, nothing is refreshed or marked.
    if (!CurrentImage || !ReplaceImageFile(*CurrentImage, Edit3->text().trimmed()))
        return;
    RefreshRows();
    ShowCurrentImage();
    markModified();
}

void TImageListForm::Sortieren1Click()
{
    // The order on screen, such as after a header click, becomes the project's image order; rows
    // that name no image are left out.
    std::vector<TImageRecord*> order;
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r)
        if (TImageRecord* image = RowImage(ListView1->topLevelItem(r)))
            order.push_back(image);
    ReorderImageList(ProjectImages, order);
    RefreshRows();
    markModified();
}

void TImageListForm::applyActiveFlags()
{
    // Each row's tick is written into its image; unticked means inactive.
    for (int r = 0; r < ListView1->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = ListView1->topLevelItem(r);
        if (TImageRecord* image = RowImage(row))
            image->ImageActive = row->checkState(0) == Qt::Checked;
    }
}

void TImageListForm::done(int result)
{
    // Every close, Close, Escape or the window's button, keeps the ticks; the pixmap is dropped
    // before the dialog hides.
    applyActiveFlags();
    ImageCtrl1->clear();
    QDialog::done(result);
}
