/*
 * Runs the "Import Orientations" dialog as a view over one TImportOrientState: TImportGridModel
 * shows the state's token grid, with each horizontal header naming the kind assigned to that
 * column. FormShow takes the hand-over (properties first, then fields), loads the shared import
 * options into the controls, fills the image list from the project and reads the file. A row click
 * first pushes the unit controls into the state with readSettings, then parses that row;
 * ShowValues writes the current image's orientation and the parsed row into the two-row comparison
 * grid. With Synchronize on, the image list becomes multi-select, matching image-number cells turn
 * red, and Accept applies to every selected image found in the file.
 */
#include "ImportOrientForm.h"
#include "FrameParts.h"

#include "ImageRecord.h"
#include "KeyChoiceList.h"
#include "MainServices.h"
#include "OptionsModel.h"
#include "ProgramState.h"
#include "Settings.h"
#include "UiHelpers.h"
#include "Units.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kImportOrientHelpKeyword = QStringLiteral("Projekt_Importieren_Orientierungen");

}  // namespace

// ---- the grid model ----

TImportGridModel::TImportGridModel(TImportOrientState& state, QObject* parent) : QAbstractTableModel(parent), state_(state)
{
}

// A valid parent would be a child level, which this flat table never has, so only the top level
// reports the grid's rows.
int TImportGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : state_.Grid.RowCount();
}

int TImportGridModel::columnCount(const QModelIndex& parent) const
{
    // Columns are counted from the assignment list state_.Columns, not from the grid, so every
    // shown column has a kind that headerData can name.
    return parent.isValid() ? 0 : static_cast<int>(state_.Columns.size());
}

// Only two roles are answered: the cell text, and a red foreground for cells the state reports as
// matching, only while synchronized; every other role falls back to the view's default.
QVariant TImportGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return state_.Grid.Cell(index.row(), index.column()).toString();
    if (role == Qt::ForegroundRole && synchronized_ && state_.IsMatchingCell(index.row(), index.column()))
        return QBrush(Qt::red);
    return {};
}

// The vertical header shows one-based row numbers (section 0 is shown as 1); the horizontal header
// shows the assigned kind's name, or nothing for a section outside the assignment list.
QVariant TImportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= static_cast<int>(state_.Columns.size()))
        return {};
    return ImportColumnName(state_.Columns[size_t(section)]);
}

// An empty reset pair is enough because the model keeps no copies: after the reset the view asks
// the state again for counts and cells.
void TImportGridModel::Reload()
{
    beginResetModel();
    endResetModel();
}

// The changed header is repainted. While synchronized, a new assignment can change which cells
// match (for example, another image-number column), so the foreground of every cell is refreshed.
void TImportGridModel::AssignmentChanged(int column)
{
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (synchronized_ && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

// All foregrounds are refreshed whether marks are switched on or off. On an empty grid this is
// skipped, because there is no valid bottom-right index.
void TImportGridModel::SetSynchronized(bool on)
{
    synchronized_ = on;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

// ---- the dialog ----

TImportOrientForm::TImportOrientForm(TMainServices& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setWindowTitle(QStringLiteral("Import Orientations"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("Images"), this);
    auto* imagesLayout = new QVBoxLayout(GroupBox1);
    // An image chosen with the keys is taken as a click on it.
    ListBox1 = NewKeyChoiceList([this](int) { ListBox1Click(); }, GroupBox1);
    imagesLayout->addWidget(ListBox1);
    top->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Exterior orientation"), this);
    auto* eoLayout = new QVBoxLayout(GroupBox2);
    // Row 0 holds the current image's orientation and row 1 the parsed file row; ShowValues fills
    // both.
    StringGrid2 = new QTableWidget(2, 7, GroupBox2);
    // Column 0 takes the image text and columns 1 to 6 take three positions and three angles, with
    // headers taken from the first seven import column names.
    QStringList firstSeven = ImportColumnNames().mid(0, 7);
    StringGrid2->setHorizontalHeaderLabels(firstSeven);
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    eoLayout->addWidget(StringGrid2);
    auto* eoButtons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Accept"), GroupBox2);
    SpeedButton1 = new QToolButton(GroupBox2);
    SpeedButton1->setText(QStringLiteral("Synchronize"));
    SpeedButton1->setCheckable(true);
    eoButtons->addWidget(BitBtn1);
    eoButtons->addWidget(SpeedButton1);
    eoButtons->addStretch(1);
    eoLayout->addLayout(eoButtons);
    top->addWidget(GroupBox2, 1);
    layout->addLayout(top);

    GroupBox3 = new QGroupBox(QStringLiteral("Input"), this);
    auto* inputLayout = new QVBoxLayout(GroupBox3);
    auto* options = new QGridLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("Unit Position"), GroupBox3);
    ComboBox36 = new QComboBox(GroupBox3);
    // Each unit combo lists its family's units in index order; readSettings stores the current
    // index as the unit number.
    for (int i = 0; i < UnitCount(LengthFamily); ++i)
        ComboBox36->addItem(UnitName(LengthFamily, i));
    CheckBox3 = new QCheckBox(QStringLiteral("Unit Angle"), GroupBox3);
    ComboBox1 = new QComboBox(GroupBox3);
    for (int i = 0; i < UnitCount(AngleFamily); ++i)
        ComboBox1->addItem(UnitName(AngleFamily, i));
    ComboBox1->setCurrentIndex(0);
    Label2 = new QLabel(QStringLiteral("Delimiter"), GroupBox3);
    CheckBox5 = new QCheckBox(QStringLiteral("Tab"), GroupBox3);
    CheckBox2 = new QCheckBox(QStringLiteral("Blank"), GroupBox3);
    Edit2 = new QLineEdit(GroupBox3);
    Edit2->setMaxLength(10);
    Label5 = new QLabel(QStringLiteral("Decimal point"), GroupBox3);
    ComboBox2 = new QComboBox(GroupBox3);
    ComboBox2->addItems({QStringLiteral("."), QStringLiteral(",")});
    Label6 = new QLabel(QStringLiteral("Comment char"), GroupBox3);
    // The default comment characters are overwritten by the layout settings in FormShow.
    Edit10 = new QLineEdit(QStringLiteral("#/;"), GroupBox3);
    options->addWidget(CheckBox1, 0, 0);
    options->addWidget(ComboBox36, 0, 1);
    options->addWidget(CheckBox3, 0, 2);
    options->addWidget(ComboBox1, 0, 3);
    options->addWidget(Label2, 1, 0);
    options->addWidget(CheckBox5, 1, 1);
    options->addWidget(CheckBox2, 1, 2);
    options->addWidget(Edit2, 1, 3);
    options->addWidget(Label5, 2, 0);
    options->addWidget(ComboBox2, 2, 1);
    options->addWidget(Label6, 2, 2);
    options->addWidget(Edit10, 2, 3);
    inputLayout->addLayout(options);

    StringGrid1 = new QTableView(GroupBox3);
    model_ = new TImportGridModel(state_, this);
    StringGrid1->setModel(model_);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->horizontalHeader()->setSectionsClickable(true);
    // Rows of one height, so that a long file is laid out without measuring each row.
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    inputLayout->addWidget(StringGrid1, 1);
    // The chooser is a child of the header's viewport, so the move() in StringGrid1HeaderClick
    // places it in viewport coordinates over the clicked section. It stays hidden until a header
    // is clicked.
    ComboBox3 = new QComboBox(StringGrid1->horizontalHeader()->viewport());
    ComboBox3->addItems(ImportColumnNames());
    ComboBox3->hide();
    layout->addWidget(GroupBox3, 1);

    auto* bottom = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Help"), this);
    bottom->addStretch(1);
    bottom->addWidget(OkButton);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    connect(StringGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) { StringGrid1RowClick(index.row()); });
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TImportOrientForm::StringGrid1HeaderClick);
    connect(ComboBox3, &QComboBox::activated, this, &TImportOrientForm::ComboBox3Select);
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TImportOrientForm::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TImportOrientForm::BitBtn1Click);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { host_.OpenManualAt(ApplicationSettings.ManualFile, kImportOrientHelpKeyword); });
}

TImportOrientForm::~TImportOrientForm() = default;

// The list and state_.Images are cleared together so that list rows keep mapping to images by
// index. Current is nulled because its image belonged to the closed project.
void TImportOrientForm::DropProject()
{
    state_.Images.clear();
    state_.Current = nullptr;
    ListBox1->clear();
}

// Walks backwards so that erasing a row never shifts rows still to be checked. Each erase is
// mirrored in ListBox1, keeping the row-to-image mapping that ListBox1Click and selectedImages
// rely on.
void TImportOrientForm::ForgetRecord(const TFreedRecord& freed)
{
    if (!freed.Image)
        return;
    freed.Drop(state_.Current);
    for (int row = int(state_.Images.size()) - 1; row >= 0; --row) {
        if (!freed.Is(state_.Images[size_t(row)]))
            continue;
        state_.Images.erase(state_.Images.begin() + row);
        delete ListBox1->takeItem(row);
    }
}

// A show caused by minimize or restore does not reload the file or reset the controls.
void TImportOrientForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (IsMinimizeOrRestore(event))
        return;
    FormShow();
}

void TImportOrientForm::FormShow()
{
    // Set properties override the FileName and ImageTexts fields.
    if (property("FileName").isValid())
        FileName = property("FileName").toString();
    if (property("Images").isValid())
        ImageTexts = property("Images").toStringList();
    // Without a readable file the dialog closes by reject. The call is queued, so it runs after
    // the show has finished.
    if (!QFileInfo(FileName).isFile()) {
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    filling_ = true;
    const FileFormatOptions& in = LayoutSettings.ImportOptions;
    // A stored unit index beyond the combo's items falls back to index 1.
    ComboBox36->setCurrentIndex(in.ImportUnit < ComboBox36->count() ? in.ImportUnit : 1);
    CheckBox1->setChecked(in.TransformUnits != 0);
    // Tab has its own check box and is stripped from the edit text, while a blank stays in the
    // text and also ticks CheckBox2. For example, "\t; " gives Tab on, edit text "; " and Blank
    // on.
    QString separators = LayoutSettings.SeparatorChars;
    CheckBox5->setChecked(separators.contains(QLatin1Char('\t')));
    separators.remove(QLatin1Char('\t'));
    Edit2->setText(separators);
    CheckBox2->setChecked(separators.contains(QLatin1Char(' ')));
    Edit10->setText(LayoutSettings.CommentChars);
    // DecimalChar 1 selects ","; any other value selects ".".
    ComboBox2->setCurrentIndex(LayoutSettings.DecimalChar == 1 ? 1 : 0);
    filling_ = false;

    state_.Images.clear();
    ListBox1->clear();
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    SpeedButton1->setChecked(false);
    // Image texts not found in the project are skipped, so the list rows and state_.Images stay
    // one to one in the same order.
    for (const QString& text : ImageTexts) {
        const int i = ProjectImages.IndexOf(text);
        if (i < 0)
            continue;
        state_.Images.push_back(ProjectImages.Object(i));
        ListBox1->addItem(text);
    }
    state_.Current = nullptr;
    // The file is read only after the images are set. The model is then reset with synchronization
    // off, so no red marks from an earlier file remain.
    state_.ReadInputFile(FileName);
    model_->SetSynchronized(false);
    model_->Reload();
    ShowValues();
}

// Copies the unit switches and indices into the state so the next parse uses them. Only the
// position unit, its switch and the separators are written back to the layout settings.
void TImportOrientForm::readSettings()
{
    state_.Units.PositionOn = CheckBox1->isChecked();
    state_.Units.PositionUnit = ComboBox36->currentIndex();
    state_.Units.AngleOn = CheckBox3->isChecked();
    state_.Units.AngleUnit = ComboBox1->currentIndex();
    // The import options shared with the other coordinate imports follow every read.
    LayoutSettings.ImportOptions.ImportUnit = static_cast<std::uint8_t>(std::max(0, ComboBox36->currentIndex()));
    LayoutSettings.ImportOptions.TransformUnits = CheckBox1->isChecked() ? 1 : 0;
    // The separator string is rebuilt from the edit text plus the Tab and Blank checks, the
    // reverse of the split done in FormShow.
    LayoutSettings.SeparatorChars = JoinSeparators(Edit2->text(), CheckBox5->isChecked(), CheckBox2->isChecked());
}

// The chooser is hidden on any row click. Settings are read first so the row is parsed under the
// current units, and the comparison changes only when the parse succeeds.
void TImportOrientForm::StringGrid1RowClick(int row)
{
    ComboBox3->hide();
    readSettings();
    if (state_.ParseRow(row))
        ShowValues();
}

void TImportOrientForm::StringGrid1HeaderClick(int column)
{
    // Header clicks outside the assignment list are ignored.
    if (column < 0 || column >= static_cast<int>(state_.Columns.size()))
        return;
    chooserColumn_ = column;
    QHeaderView* header = StringGrid1->horizontalHeader();
    // The chooser sits 4 px into the section and is at least 90 px wide, so a 60 px section still
    // gets a 90 px chooser.
    ComboBox3->move(header->sectionViewportPosition(column) + 4, 2);
    ComboBox3->resize(std::max(header->sectionSize(column) - 4, 90), ComboBox3->sizeHint().height());
    const ImportColumnKind kind = state_.Columns[size_t(column)];
    // A kind below icNone shows its own combo index; icNone or beyond shows no selection.
    // ComboBox3Select relies on the same index-to-kind order.
    ComboBox3->setCurrentIndex(kind < icNone ? int(kind) : -1);
    ComboBox3->show();
    ComboBox3->raise();
}

void TImportOrientForm::ComboBox3Select(int index)
{
    ComboBox3->hide();
    // An index of -1 means nothing was chosen; a chooser never opened has no column.
    if (chooserColumn_ < 0 || index < 0)
        return;
    state_.SetColumn(chooserColumn_, static_cast<ImportColumnKind>(index));
    // While synchronized, matching is rerun so the red marks follow the new assignment before the
    // repaint.
    if (SpeedButton1->isChecked())
        state_.SynchronizedImages();
    model_->AssignmentChanged(chooserColumn_);
}

// An empty selection is ignored. While synchronized, a click re-matches the file instead of
// switching the current image.
void TImportOrientForm::ListBox1Click()
{
    if (ListBox1->selectedItems().isEmpty())
        return;
    if (SpeedButton1->isChecked()) {
        Synchronize();
        return;
    }
    const int row = ListBox1->currentRow();
    if (row >= 0 && row < static_cast<int>(state_.Images.size()))
        state_.Current = state_.Images[size_t(row)];
    ShowValues();
}

void TImportOrientForm::SpeedButton1Click()
{
    if (SpeedButton1->isChecked()) {
        ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
        Synchronize();
    } else {
        ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
        model_->SetSynchronized(false);
    }
}

// Without an image-number column no row can match, so the selection and marks stay as they are.
// The found values are list rows, which are also indices into state_.Images.
void TImportOrientForm::Synchronize()
{
    if (state_.ImageNumberColumn() < 0)
        return;
    const std::vector<int> found = state_.SynchronizedImages();
    ListBox1->clearSelection();
    for (const int i : found)
        if (QListWidgetItem* item = ListBox1->item(i))
            item->setSelected(true);
    model_->SetSynchronized(true);
}

// Selected list rows map to state_.Images by index; the bound check skips rows the state does not
// hold.
std::vector<TImageRecord*> TImportOrientForm::selectedImages() const
{
    std::vector<TImageRecord*> images;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected() && i < static_cast<int>(state_.Images.size()))
            images.push_back(state_.Images[size_t(i)]);
    return images;
}

// When synchronized, the rows of all selected images are parsed again under the current settings
// and counted. Otherwise the last parsed row goes into the current image and the comparison is
// refreshed. The project is marked modified only if something was taken.
void TImportOrientForm::BitBtn1Click()
{
    bool changed = false;
    if (SpeedButton1->isChecked()) {
        readSettings();  // the matching rows are parsed afresh
        changed = state_.AcceptSynchronized(selectedImages()) > 0;
    } else {
        changed = state_.AcceptCurrent();  // the row parsed last
        ShowValues();
    }
    if (changed && CurrentProject)
        CurrentProject->Modified = true;
}

// Both rows are blanked first, so a missing current image or parsed row leaves empty cells instead
// of old values. Cells are created on first use.
void TImportOrientForm::ShowValues()
{
    auto cell = [this](int row, int column, const QString& text) {
        QTableWidgetItem* item = StringGrid2->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            StringGrid2->setItem(row, column, item);
        }
        item->setText(text);
    };
    // values[0] is never shown, because column 0 takes the image text; for the current image it
    // carries MeanScale. Entries 1 to 3 are formatted as lengths and entries 4 to 6 as angles.
    auto showRow = [&](int row, const QString& image, const std::array<double, 7>& values) {
        cell(row, 0, image);
        for (int k = 1; k <= 3; ++k)
            cell(row, k, FormatValueUnit(values[size_t(k)], LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                                         LayoutSettings.DecimalsObject, true));
        for (int k = 4; k <= 6; ++k)
            cell(row, k, FormatValueUnit(values[size_t(k)], AngleFamily, LayoutSettings.AngleUnits, 0,
                                         LayoutSettings.DecimalsAngle, true));
    };
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < 7; ++k)
            cell(row, k, QString());
    if (const TImageRecord* image = state_.Current) {
        const ExteriorOrientation& e = image->Orientation.Exterior;
        showRow(0, QString::number(image->ImageNumber), {e.MeanScale, e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa});
    }
    if (state_.HasImported)
        showRow(1, state_.Imported.ImageText, state_.Imported.Values);
}
