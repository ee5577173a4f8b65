/*
 * Builds the object properties dialog's point-cloud and triangle pages, installs them with the
 * polygon page, and provides the two list models they show. Both pages read and change
 * CurrentObject directly. They refill on the owner's PagesRefreshed signal and drop their text
 * lines when the dialog finishes. Changes to data go through a helper that stamps the object's
 * body time and marks the project modified. A transformation runs TTransCoordForm, then
 * RefillTransformedPages refills the pages whose kind was ticked. Lists longer than 1000 rows are
 * cut to the first 1000 unless the user asks for all of them.
 */
#include "CloudTrianglePages.h"

#include "Bodies.h"
#include "ConvertTrianglesForm.h"
#include "Geometry.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "NumericEdit.h"
#include "ObjectActions.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectDataActions.h"
#include "ObjectPointModel.h"
#include "ObjectPropertiesForm.h"
#include "PointRasterForm.h"
#include "PolygonPage.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"
#include "StyleForm.h"
#include "StyleLists.h"
#include "TransformPointsForm.h"
#include "Units.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The row count above which the user is asked whether to list everything.
constexpr int kDataPagesRowLimit = 1000;

// Stamps the object's body with the current date and time through EncodeDateTime and marks the
// project modified. Either step is skipped when there is no object or no project.
void dataPagesTouch()
{
    if (CurrentObject)
        CurrentObject->BodyModified = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    if (CurrentProject)
        CurrentProject->Modified = true;
}

bool dataPagesConfirm(const QString& text)
{
    // Only Yes counts as confirmation; No, Help and any other result give false.
    return ShowMessageBoxHelp(text, MessageKind::Confirmation,
                              ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                              ReturnAnswer(QuestionYes::ReplacesOtherData),
                              QStringLiteral("Objekte_Objekteigenschaften")) == mrYes;
}

// All rows, or the first 1000 of more when the user does not want them all.
int dataPagesRowsToShow(int count, const char* what)
{
    // Example: 800 triangles are all shown without a question; with 2500, No gives 1000 and Yes
    // gives 2500.
    if (count <= kDataPagesRowLimit)
        return count;
    const int answer = ShowMessageBox(QStringLiteral("Object has more than ") + QString::number(kDataPagesRowLimit)
                                          + QLatin1Char(' ') + QLatin1String(what) + QStringLiteral("\nLoad all points?"),
                                      MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}));
    return answer == mrYes ? count : kDataPagesRowLimit;
}

// The image windows that "Image display" chooses.
void dataPagesRedrawStyle()
{
    TObjectPropertiesForm::RedrawImageWindows(ObjectImageDisplayMode);
}

QString dataPagesLength(double value, int width)
{
    // In the object length unit and with the object decimals from the layout settings; width pads
    // the text.
    return FormatValueUnit(value, LengthFamily, LayoutSettings.MetricUnitsObject, width, LayoutSettings.DecimalsObject,
                           true);
}

QString dataPagesXYZ(double x, double y, double z)
{
    // Three values, ten characters wide, separated by two blanks.
    return dataPagesLength(x, 10) + QStringLiteral("  ") + dataPagesLength(y, 10) + QStringLiteral("  ")
           + dataPagesLength(z, 10);
}

// Runs a transformation dialog with only the given kind ticked and the coordinates page's rows
// handed over (used when object points are ticked in the dialog); after OK the pages of the kinds
// ticked then are filled again. True after OK.
bool dataPagesTransform(TObjectPropertiesForm& owner, QWidget* parent, bool cloud)
{
    // The form is local, so each call starts with fresh ticks. Cancel returns false and the caller
    // leaves the object unmarked.
    TTransCoordForm form(parent);
    const auto* points = owner.findChild<TObjectCoordinatesPage*>();
    form.SetSources(points ? points->ListView3DCoords : nullptr, false, cloud, !cloud);
    if (RunModal(form) != mrOK)
        return false;
    // The ticks are read after OK because the user may have changed them in the dialog.
    RefillTransformedPages(owner, form.cbObjectPoints->isChecked(), form.cbPointCloud->isChecked(),
                           form.cbTriangles->isChecked());
    return true;
}

}  // namespace

// ---- Models --------------------------------------------------------------------------------------

TTextLinesModel::TTextLinesModel(QObject* parent) : QAbstractListModel(parent) {}

void TTextLinesModel::SetLines(int count, std::function<QString(int)> line)
{
    // A null function gives zero rows, so Line never calls an empty std::function. Text is made on
    // demand for the rows the view asks for, and the function may point into the object's data.
    // This is why the pages clear the model before that data changes and when the dialog finishes.
    beginResetModel();
    count_ = line ? count : 0;
    line_ = std::move(line);
    endResetModel();
}

QString TTextLinesModel::Line(int row) const
{
    // Rows outside the range give an empty string and the function is not called.
    return row >= 0 && row < count_ ? line_(row) : QString();
}

int TTextLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

QVariant TTextLinesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return Line(index.row());
}

TTriangleListModel::TTriangleListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The count is limited to the mesh size. Number is the 1-based position in the mesh at the time of
// filling. Each area is computed once here, and the unit is kept for the header and the
// formatting. Without a current object the model stays empty.
void TTriangleListModel::Fill(int count, int areaUnit)
{
    beginResetModel();
    areaUnit_ = areaUnit;
    rows_.clear();
    if (CurrentObject) {
        const TriangleList& mesh = CurrentObject->Triangles.Triangles;
        count = std::min(count, int(mesh.size()));
        rows_.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const TriangleRecord& t = mesh[size_t(i)];
            rows_.push_back(Row{i + 1, TriangleArea3D(t.Vertices[0], t.Vertices[1], t.Vertices[2])});
        }
    }
    endResetModel();
}

void TTriangleListModel::Clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int TTriangleListModel::NumberAt(int row) const
{
    // 0 for a row outside the range; it can never be a real number because numbers start at 1.
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)].Number : 0;
}

// The deleted numbers are sorted and made unique, so their order and any duplicates do not matter.
// lower_bound counts the deleted numbers below each row's number, and the row moves down by that
// count. Example: rows 1 to 6 with {5, 2, 2} deleted gives 1→1, 3→2, 4→3 and 6→4; rows 2 and 5 are
// dropped.
void TTriangleListModel::Renumber(const std::vector<int>& deleted)
{
    std::vector<int> gone = deleted;
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    beginResetModel();
    std::vector<Row> kept;
    kept.reserve(rows_.size());
    for (Row row : rows_) {
        const auto below = std::lower_bound(gone.begin(), gone.end(), row.Number);
        if (below != gone.end() && *below == row.Number)
            continue;
        row.Number -= int(below - gone.begin());
        kept.push_back(row);
    }
    rows_ = std::move(kept);
    endResetModel();
}

int TTriangleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TTriangleListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TTriangleListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[size_t(index.row())];
    // Column 0 gives the number as an int; column 1 formats the area in the unit stored by Fill.
    if (index.column() == 0)
        return row.Number;
    return FormatValueUnit(row.Area, AreaFamily, areaUnit_, 0, LayoutSettings.DecimalsObject, false);
}

QVariant TTriangleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("No.");
    return QStringLiteral("Area [") + UnitName(AreaFamily, areaUnit_) + QLatin1Char(']');
}

void TTriangleListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column > 1)
        return;
    // Only the rows' order changes; Number still names the mesh triangle, so NumberAt keeps
    // working after a sort.
    beginResetModel();
    // stable_sort keeps equal keys in their previous order. Descending swaps the operands instead
    // of negating the test, so equal rows are never ordered before each other.
    std::stable_sort(rows_.begin(), rows_.end(), [column, order](const Row& a, const Row& b) {
        const bool less = column == 0 ? a.Number < b.Number : a.Area < b.Area;
        const bool greater = column == 0 ? b.Number < a.Number : b.Area < a.Area;
        return order == Qt::AscendingOrder ? less : greater;
    });
    endResetModel();
}

// ---- Point cloud page ----------------------------------------------------------------------------

TPointCloudPage::TPointCloudPage(TObjectPropertiesForm& owner) : QWidget(&owner), owner_(owner)
{
    auto* layout = new QHBoxLayout(this);
    auto* properties = new QGroupBox(QStringLiteral("Properties"), this);
    auto* g = new QGridLayout(properties);
    int row = 0;
    // row is captured by reference and advances with each line, so captions and values stack in
    // the order of the calls below.
    auto line = [&](const char* caption, QWidget* value) {
        g->addWidget(new QLabel(QLatin1String(caption), properties), row, 0);
        g->addWidget(value, row++, 1, 1, 2);
    };
    Label39 = new QLabel(properties);
    // The indexes of both combos are the values that StoreCloudValues passes on as format and
    // order.
    ComboBox5 = new QComboBox(properties);
    for (const QString& name : PointCloudFormatNames)
        ComboBox5->addItem(name);
    ComboBox6 = new QComboBox(properties);
    for (const QString& name : RasterOrderNames)
        ComboBox6->addItem(name);
    Label29 = new QLabel(QStringLiteral("0"), properties);
    Edit3 = new QLineEdit(properties);
    Edit4 = new QLineEdit(properties);
    Edit5 = new QLineEdit(properties);
    Edit6 = new QLineEdit(properties);
    line("File name", Label39);
    line("Format", ComboBox5);
    line("Data structure", ComboBox6);
    line("Number of points", Label29);
    line("Count in X", Edit3);
    line("Count in Y", Edit4);
    line("Raster width (X)", Edit5);
    line("Raster width (Y)", Edit6);
    SpeedButton4 = new QToolButton(properties);
    SpeedButton4->setText(QStringLiteral("..."));
    Panel9 = new TColorPanel(properties);
    CheckBox6 = new QCheckBox(QStringLiteral("Display"), properties);
    g->addWidget(SpeedButton4, row, 0);
    g->addWidget(Panel9, row, 1);
    g->addWidget(CheckBox6, row++, 2);
    BitBtn10 = new QPushButton(QStringLiteral("Point raster"), properties);
    g->addWidget(BitBtn10, row++, 0, 1, 3);
    layout->addWidget(properties);

    auto* data = new QGroupBox(QStringLiteral("Data"), this);
    auto* d = new QVBoxLayout(data);
    Button6 = new QPushButton(QStringLiteral("Display"), data);
    Lines = new TTextLinesModel(this);
    Memo1 = new QListView(data);
    Memo1->setModel(Lines);
    Memo1->setUniformItemSizes(true);
    Memo1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Memo1->setFont(QFont(QStringLiteral("monospace")));
    BitBtn6 = new QPushButton(QStringLiteral("Remove"), data);
    BitBtn14 = new QPushButton(QStringLiteral("Transform"), data);
    BitBtn17 = new QPushButton(QStringLiteral("Reduce"), data);
    d->addWidget(Button6);
    d->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn6, BitBtn14, BitBtn17})
        buttons->addWidget(b);
    d->addLayout(buttons);
    layout->addWidget(data, 1);

    connect(Button6, &QPushButton::clicked, this, &TPointCloudPage::DisplayPoints);
    connect(BitBtn6, &QPushButton::clicked, this, &TPointCloudPage::RemoveCloud);
    connect(BitBtn14, &QPushButton::clicked, this, &TPointCloudPage::TransformCloud);
    connect(BitBtn10, &QPushButton::clicked, this, &TPointCloudPage::PointRaster);
    connect(BitBtn17, &QPushButton::clicked, this, &TPointCloudPage::ReduceCloud);
    connect(SpeedButton4, &QToolButton::clicked, this, &TPointCloudPage::StyleButtonClick);
    connect(CheckBox6, &QCheckBox::clicked, this, [](bool on) {
        if (CurrentObject && CurrentObject->PointCloud) {
            CurrentObject->PointCloud->CloudStyle.Point.Show = on ? 1 : 0;
            dataPagesRedrawStyle();
        }
    });
    // The color always becomes the layout's point-cloud color, even without a cloud; the object's
    // cloud takes it only when it exists.
    connect(Panel9, &TColorPanel::ColorChosen, this, [](TColor color) {
        LayoutSettings.PointCloud.Point.Color = color;
        if (CurrentObject && CurrentObject->PointCloud)
            CurrentObject->PointCloud->CloudStyle.Point.Color = color;
        dataPagesRedrawStyle();
    });
    connect(&owner_, &TObjectPropertiesForm::PagesRefreshed, this, &TPointCloudPage::FillPointCloudPage);
    // Dropping the lines when the dialog closes stops the line function, which points into the
    // cloud, from being called afterwards.
    connect(&owner_, &QDialog::finished, this, [this] { Lines->Clear(); });
}

TPointCloudPage::~TPointCloudPage() = default;

void TPointCloudPage::FillPointCloudPage()
{
    // Lines are cleared first because their function may point into a cloud that has since been
    // replaced or removed.
    Panel9->SetColor(LayoutSettings.PointCloud.Point.Color);
    Lines->Clear();
    const TPointCloud* cloud = CurrentObject ? CurrentObject->PointCloud.get() : nullptr;
    if (!cloud) {
        Label39->clear();
        Label29->setText(QStringLiteral("0"));
        for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6})
            e->setText(QStringLiteral("0"));
        return;
    }
    Label39->setText(FileNameOnly(cloud->PointCloud));
    Label29->setText(QString::number(cloud->CloudCount));
    Edit3->setText(QString::number(cloud->PointCloudWidth));
    Edit4->setText(QString::number(cloud->PointCloudHeight));
    const int unit = LayoutSettings.MetricUnitsObject;
    ShowValueInEdit(Edit5, cloud->PointCloudRasterX, 0, 1e30, LengthFamily, unit, 0, LayoutSettings.DecimalsObject, true);
    ShowValueInEdit(Edit6, cloud->PointCloudRasterY, 0, 1e30, LengthFamily, unit, 0, LayoutSettings.DecimalsObject, true);
    // A format or order code outside the combo's range leaves no item selected.
    ComboBox5->setCurrentIndex(cloud->PointCloudFormat < 3 ? cloud->PointCloudFormat : -1);
    ComboBox6->setCurrentIndex(cloud->PointCloudOrder < 4 ? cloud->PointCloudOrder : -1);
    CheckBox6->setChecked(cloud->CloudStyle.Point.Show != 0);
}

QLineEdit* TPointCloudPage::StoreCloudValues()
{
    TPointCloud* cloud = CurrentObject ? CurrentObject->PointCloud.get() : nullptr;
    if (!cloud)
        return nullptr;
    // The edits are listed in the same order as the texts, so the index that ApplyPointCloudValues
    // reports as rejected maps straight to its edit. A negative result gives null, and so does a
    // missing cloud.
    QLineEdit* const edits[4] = {Edit5, Edit6, Edit3, Edit4};
    const std::array<QString, 4> texts{Edit5->text(), Edit6->text(), Edit3->text(), Edit4->text()};
    const int bad = ApplyPointCloudValues(texts, LayoutSettings.MetricUnitsObject, ComboBox5->currentIndex(),
                                          ComboBox6->currentIndex(), *cloud);
    return bad >= 0 ? edits[bad] : nullptr;
}

void TPointCloudPage::DisplayPoints()
{
    const TPointCloud* cloud = CurrentObject ? CurrentObject->PointCloud.get() : nullptr;
    if (!cloud)
        return;
    // The count comes from CloudPointsInUse, not from CloudCount.
    const int shown = dataPagesRowsToShow(CloudPointsInUse(*cloud), "Points");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each line gives the point's coordinates and its color split into red, green and blue.
    Lines->SetLines(shown, [cloud](int i) {
        const PointCloudPoint& p = cloud->CloudPoints[size_t(i)];
        int r = 0, g = 0, b = 0;
        SplitColorRGB(p.Color, r, g, b);
        return dataPagesXYZ(p.X, p.Y, p.Z) + QStringLiteral("  R=") + QString::number(r) + QStringLiteral("  G=")
               + QString::number(g) + QStringLiteral("  B=") + QString::number(b);
    });
    QApplication::restoreOverrideCursor();
}

void TPointCloudPage::RemoveCloud()
{
    TPointCloud* cloud = CurrentObject ? CurrentObject->PointCloud.get() : nullptr;
    if (!cloud || !dataPagesConfirm(QStringLiteral("Delete point cloud?")))
        return;
    // The cloud object stays; only its points and count are emptied, and its raster index is
    // invalidated.
    cloud->CloudPoints.clear();
    cloud->CloudCount = 0;
    // Unmarked, the save kept the cloud's old side file and the whole cloud came back on the next open.
    cloud->CloudModified = 1;
    cloud->InvalidateRasterIndex();
    FillPointCloudPage();
    dataPagesTouch();
}

void TPointCloudPage::TransformCloud()
{
    if (!CurrentObject || !dataPagesTransform(owner_, this, true))
        return;
    dataPagesTouch();
}

void TPointCloudPage::PointRaster()
{
    if (!CurrentObject)
        return;
    TPointRasterForm form(this);
    form.SetPointCloudMode(true);
    if (RunModal(form) != mrOK)
        return;
    // Both the object page and this page are refilled because the raster form may change the
    // cloud's counts and raster values.
    owner_.FillObjectPage();
    FillPointCloudPage();
    dataPagesTouch();
}

void TPointCloudPage::ReduceCloud()
{
    if (!CurrentObject || !CurrentObject->PointCloud)
        return;
    // MessageForm is shared, so the hidden second value row is shown again right after the run for
    // its other users.
    TMessageForm& form = MessageForm();
    form.setWindowTitle(QStringLiteral("Confirmation"));
    form.ButtonMode = 3;
    form.LabelMessage->clear();
    form.LabelValue1->setText(QStringLiteral("Factor"));
    form.EditValue1->setText(QStringLiteral("1"));
    form.LabelValue2->setVisible(false);
    form.EditValue2->setVisible(false);
    const int result = RunModal(form);
    form.LabelValue2->setVisible(true);
    form.EditValue2->setVisible(true);
    // Both OK and Yes run the reduction.
    if (result != mrOK && result != mrYes)
        return;
    // A factor that is no number or keeps no point is ignored.
    if (ReduceObjectCloud(*CurrentObject, form.EditValue1->text()) >= 0)
        FillPointCloudPage();
}

void TPointCloudPage::StyleButtonClick()
{
    TPointCloud* cloud = CurrentObject ? CurrentObject->PointCloud.get() : nullptr;
    if (!cloud)
        return;
    TGraphStyleForm& form = GraphStyleForm();
    form.Mode = 0;
    form.Style = cloud->CloudStyle;
    // The shared style form edits a copy; the cloud takes it only on OK. The image windows are
    // redrawn either way.
    if (RunModal(form) == mrOK) {
        cloud->CloudStyle = form.Style;
        CheckBox6->setChecked(cloud->CloudStyle.Point.Show != 0);
        // The panel shows the layout's point-cloud color, not the cloud style's color.
        Panel9->SetColor(LayoutSettings.PointCloud.Point.Color);
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    dataPagesRedrawStyle();
}

// ---- Triangle page -------------------------------------------------------------------------------

TTrianglePage::TTrianglePage(TObjectPropertiesForm& owner) : QWidget(&owner), owner_(owner)
{
    auto* layout = new QHBoxLayout(this);
    auto* properties = new QGroupBox(QStringLiteral("Properties"), this);
    auto* g = new QGridLayout(properties);
    Label43 = new QLabel(QStringLiteral("0"), properties);
    g->addWidget(new QLabel(QStringLiteral("Triangles"), properties), 0, 0);
    g->addWidget(Label43, 0, 1);
    // The labels are created in the order Xmin to Zmax, matching the values array in
    // FillTrianglePage.
    const char* const names[] = {"Xmin", "Ymin", "Zmin", "Xmax", "Ymax", "Zmax"};
    for (int i = 0; i < 6; ++i) {
        auto* value = new QLabel(properties);
        Extent.push_back(value);
        g->addWidget(new QLabel(QLatin1String(names[i]), properties), i + 1, 0);
        g->addWidget(value, i + 1, 1);
    }
    SpeedButton5 = new QToolButton(properties);
    SpeedButton5->setText(QStringLiteral("..."));
    Panel8 = new TColorPanel(properties);
    Panel8->setToolTip(QStringLiteral("Line color"));
    CheckBox7 = new QCheckBox(QStringLiteral("Display"), properties);
    g->addWidget(SpeedButton5, 7, 0);
    g->addWidget(Panel8, 7, 1);
    g->addWidget(CheckBox7, 8, 1);
    layout->addWidget(properties);

    auto* data = new QGroupBox(QStringLiteral("Data"), this);
    auto* d = new QVBoxLayout(data);
    auto* top = new QHBoxLayout;
    Button7 = new QPushButton(QStringLiteral("Display"), data);
    Button9 = new QPushButton(QStringLiteral("Edit"), data);
    top->addWidget(Button7);
    top->addWidget(Button9);
    d->addLayout(top);
    // Memo2 shows the text lines and ListView1 the editable table; Display and Edit switch between
    // them.
    Views = new QStackedWidget(data);
    Lines = new TTextLinesModel(this);
    Memo2 = new QListView(Views);
    Memo2->setModel(Lines);
    Memo2->setUniformItemSizes(true);
    Memo2->setFont(QFont(QStringLiteral("monospace")));
    Rows = new TTriangleListModel(this);
    ListView1 = new QTableView(Views);
    ListView1->setModel(Rows);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The sort indicator starts at column -1, which TTriangleListModel::sort ignores. Enabling
    // sorting therefore leaves the rows in mesh order until a header is clicked.
    ListView1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ListView1->setSortingEnabled(true);
    ListView1->verticalHeader()->setVisible(false);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    Views->addWidget(Memo2);
    Views->addWidget(ListView1);
    d->addWidget(Views, 1);
    PopupMenu1 = new QMenu(this);
    // Both actions work on the mesh numbers of the rows selected in the table.
    DreieckeLoeschen1 = PopupMenu1->addAction(QStringLiteral("&Delete"), this, &TTrianglePage::DeleteSelected);
    DreieckeUmkehren1 = PopupMenu1->addAction(QStringLiteral("Reverse"), this, &TTrianglePage::ReverseSelected);
    auto* buttons = new QHBoxLayout;
    BitBtn13 = new QPushButton(QStringLiteral("Remove"), data);
    BitBtn15 = new QPushButton(QStringLiteral("Transform"), data);
    BitBtn11 = new QPushButton(QStringLiteral("Convert"), data);
    for (QPushButton* b : {BitBtn13, BitBtn15, BitBtn11})
        buttons->addWidget(b);
    d->addLayout(buttons);
    layout->addWidget(data, 1);

    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });
    connect(Button7, &QPushButton::clicked, this, &TTrianglePage::DisplayTriangles);
    connect(Button9, &QPushButton::clicked, this, &TTrianglePage::EditTriangles);
    connect(BitBtn13, &QPushButton::clicked, this, &TTrianglePage::RemoveTriangles);
    connect(BitBtn15, &QPushButton::clicked, this, &TTrianglePage::TransformTriangles);
    connect(BitBtn11, &QPushButton::clicked, this, &TTrianglePage::ConvertTriangles);
    connect(SpeedButton5, &QToolButton::clicked, this, &TTrianglePage::StyleButtonClick);
    connect(CheckBox7, &QCheckBox::clicked, this, [](bool on) {
        if (CurrentObject)
            CurrentObject->Triangles.MeshStyle.Line.Show = on ? 1 : 0;
        dataPagesRedrawStyle();
    });
    connect(Panel8, &TColorPanel::ColorChosen, this, [](TColor color) {
        LayoutSettings.TriangulationLine.Color = color;
        if (CurrentObject)
            CurrentObject->Triangles.MeshStyle.Line.Color = color;
        dataPagesRedrawStyle();
    });
    connect(&owner_, &TObjectPropertiesForm::PagesRefreshed, this, &TTrianglePage::FillTrianglePage);
    // Dropping the lines when the dialog closes stops the line function, which points into the
    // mesh, from being called afterwards.
    connect(&owner_, &QDialog::finished, this, [this] { Lines->Clear(); });
}

TTrianglePage::~TTrianglePage() = default;

// rowsBody_ records which object the table rows were filled for; FillTrianglePage and
// EditTriangles keep it up to date.
void TTrianglePage::FillTrianglePage()
{
    Panel8->SetColor(LayoutSettings.TriangulationLine.Color);
    Lines->Clear();
    const TBodyRecord* body = CurrentObject;
    const bool has = body && !body->Triangles.Triangles.empty();
    // Rows left from the object shown before would let "Reverse" or "&Delete" act on this one's
    // triangles; rows of a deleted mesh would list triangles that are gone.
    if (body != rowsBody_ || !has) {
        Rows->Clear();
        rowsBody_ = nullptr;
    }
    Label43->setText(QString::number(has ? body->Triangles.Triangles.size() : 0));
    if (body)
        CheckBox7->setChecked(body->Triangles.MeshStyle.Line.Show != 0);
    if (!has) {
        for (QLabel* label : Extent)
            label->clear();
        return;
    }
    // Renewed from the vertices: the stored extent is stale after triangles were deleted or moved.
    Vector3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const TriangleRecord& t : body->Triangles.Triangles)
        for (const Vector3& v : t.Vertices)
            UpdateMinMax3D(v, lo, hi);
    const double values[6] = {lo.X, lo.Y, lo.Z, hi.X, hi.Y, hi.Z};
    for (int i = 0; i < 6; ++i)
        Extent[size_t(i)]->setText(dataPagesLength(values[i], 0));
}

void TTrianglePage::DisplayTriangles()
{
    Views->setCurrentWidget(Memo2);
    const TBodyRecord* body = CurrentObject;
    if (!body || body->Triangles.Triangles.empty())
        return;
    const int shown = dataPagesRowsToShow(int(body->Triangles.Triangles.size()), "Triangles");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Five lines per triangle: its vertices, its normal and an empty line.
    Lines->SetLines(5 * shown, [body](int line) {
        const TriangleRecord& t = body->Triangles.Triangles[size_t(line / 5)];
        const int part = line % 5;
        if (part == 4)
            return QString();
        const Vector3& v = part < 3 ? t.Vertices[size_t(part)] : t.Normal;
        const QString head = part < 3 ? QString::number(part + 1) + QLatin1Char('=') : QStringLiteral("n=");
        return head + dataPagesXYZ(v.X, v.Y, v.Z);
    });
    QApplication::restoreOverrideCursor();
}

void TTrianglePage::EditTriangles()
{
    Views->setCurrentWidget(ListView1);
    const TBodyRecord* body = CurrentObject;
    if (!body || body->Triangles.Triangles.empty()) {
        // Rows left from another object would list its triangles as this one's.
        Rows->Clear();
        return;
    }
    const int shown = dataPagesRowsToShow(int(body->Triangles.Triangles.size()), "Triangles");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Rows->Fill(shown, LayoutSettings.MetricUnitsObject);
    // Marks the rows as this object's, so FillTrianglePage keeps them while the same object is
    // shown.
    rowsBody_ = body;
    QApplication::restoreOverrideCursor();
}

std::vector<int> TTrianglePage::SelectedNumbers() const
{
    std::vector<int> numbers;
    // Mesh numbers are collected, not view rows, so a sorted table still names the right
    // triangles.
    for (const QModelIndex& i : ListView1->selectionModel()->selectedRows())
        numbers.push_back(Rows->NumberAt(i.row()));
    return numbers;
}

void TTrianglePage::ReverseSelected()
{
    if (!CurrentObject)
        return;
    // The project is marked only when at least one triangle was reversed. The areas do not change,
    // so the table needs no refill.
    if (ReverseTriangles(CurrentObject->Triangles, SelectedNumbers()) > 0)
        dataPagesTouch();
}

void TTrianglePage::DeleteSelected()
{
    if (!CurrentObject)
        return;
    const std::vector<int> numbers = SelectedNumbers();
    // The mesh is changed first. Then the selection is cleared and the rows are renumbered with
    // the same numbers, so the remaining rows match the mesh without a refill. FillTrianglePage
    // then updates the count and the extent, and clears the rows once the mesh is empty.
    const int removed = DeleteTriangles(CurrentObject->Triangles, numbers);
    ListView1->clearSelection();
    Rows->Renumber(numbers);
    FillTrianglePage();
    if (removed > 0)
        dataPagesTouch();
}

void TTrianglePage::RemoveTriangles()
{
    if (!CurrentObject || !dataPagesConfirm(QStringLiteral("Delete triangles?")))
        return;
    // The stored count is zeroed along with the list, and the refill then clears the table because
    // the mesh is empty.
    CurrentObject->Triangles.Triangles.clear();
    CurrentObject->Triangles.TriangleCount = 0;
    FillTrianglePage();
    dataPagesTouch();
}

void TTrianglePage::TransformTriangles()
{
    if (!CurrentObject || !dataPagesTransform(owner_, this, false))
        return;
    dataPagesTouch();
}

void TTrianglePage::ConvertTriangles()
{
    if (!CurrentObject)
        return;
    // Points made of the triangles may replace the listed points.
    auto* points = owner_.findChild<TObjectCoordinatesPage*>();
    if (points)
        points->KeepPointTicks();
    TConvertTrianglesForm form(this);
    if (RunModal(form) != mrOK)
        return;
    // Held by position, the old points' ticks would land on the new points that replace them; points
    // made into another object leave the listed points and their ticks as they were.
    if (points && !form.CheckBox1->isChecked() && form.Target() == CurrentObject)
        points->Model().DropHeldTicks();
    // After a conversion the extent is computed again and every page of the owner is refilled.
    dataPagesTouch();
    UpdateBodyExtents(*CurrentObject);
    owner_.RefreshPages();
}

void TTrianglePage::StyleButtonClick()
{
    if (!CurrentObject)
        return;
    TGraphStyleForm& form = GraphStyleForm();
    form.Mode = 0;
    form.Style = CurrentObject->Triangles.MeshStyle;
    if (RunModal(form) == mrOK) {
        CurrentObject->Triangles.MeshStyle = form.Style;
        // The check box and panel show the style's line color and display flag as the form
        // returned them.
        CheckBox7->setChecked(form.Style.Line.Show != 0);
        Panel8->SetColor(form.Style.Line.Color);
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    dataPagesRedrawStyle();
}

void RefillTransformedPages(TObjectPropertiesForm& form, bool points, bool cloud, bool triangles)
{
    // Pages are found by type among the owner's children; a page that is absent is skipped.
    if (points) {
        if (auto* page = form.findChild<TObjectCoordinatesPage*>())
            page->FillPointList();
        // The polygons' lengths are measured between the points just moved.
        if (auto* page = form.findChild<TPolygonPage*>())
            page->FillPolygonList();
    }
    if (cloud)
        if (auto* page = form.findChild<TPointCloudPage*>())
            page->FillPointCloudPage();
    if (triangles)
        if (auto* page = form.findChild<TTrianglePage*>())
            page->FillTrianglePage();
}

void AddObjectDataPages(TObjectPropertiesForm& form)
{
    // The polygon, point-cloud and triangle pages become the owner's pages 3, 4 and 5.
    form.SetPageWidget(3, new TPolygonPage(form));
    form.SetPageWidget(4, new TPointCloudPage(form));
    form.SetPageWidget(5, new TTrianglePage(form));
}
