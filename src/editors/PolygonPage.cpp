/*
 * Shows the current object's polygons as a table whose rows hold polygon pointers, so sorting
 * moves rows and keeps each row's polygon. The page refills from CurrentObject whenever the owner
 * form emits PagesRefreshed. Selecting rows sets the list's Current to the topmost selected
 * polygon, and ShowPolygonStyle and the style button both read that Current. The style widgets
 * write to every selected polygon through styleSelected. The filling_ flag stops the width spin
 * box from writing while ShowPolygonStyle loads values. New, Edit, Paste and Delete refill this
 * list and then the owner's object page.
 */
#include "PolygonPage.h"

#include "Bodies.h"
#include "EditPolyForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "NameTables.h"
#include "ObjectCoordinatesPage.h"
#include "ObjectDataActions.h"
#include "ObjectPropertiesForm.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StyleForm.h"
#include "StyleLists.h"
#include "Units.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum PolygonColumn { pcName, pcPoints, pcCount, pcClosed, pcLength, PolygonColumnCount };

// Stamps the body's modification time when a body is given, and marks the project as modified.
void polygonPageTouch(TBodyRecord* body)
{
    if (body)
        body->BodyModified = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// Integers by value; names that are not whole numbers after them, by text without regard to case.
bool polygonNameLess(const QString& a, const QString& b)
{
    // Numbers sort before text because a mismatch returns okA. For example, "9" < "10" < "abc".
    bool okA = false, okB = false;
    const long long na = a.toLongLong(&okA);
    const long long nb = b.toLongLong(&okB);
    if (okA != okB)
        return okA;
    if (okA)
        return na < nb;
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// The image windows that "Image display" chooses.
void polygonPageRedrawStyle()
{
    TObjectPropertiesForm::RedrawImageWindows(ObjectImageDisplayMode);
}

}  // namespace

TPolygonListModel::TPolygonListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TPolygonListModel::SetBody(TBodyRecord* body)
{
    beginResetModel();
    rows_.clear();
    if (body && body->Polygons)
        for (int i = 0; i < body->Polygons->Count(); ++i)
            if (TPolygonRecord* p = body->Polygons->Object(i)) {
                // The length is stored before the row is added, so the Length column and its sort
                // read a fresh value. Null entries are skipped, so a row number need not equal the
                // polygon's list index; the page therefore uses IndexOfObject.
                UpdatePolygonLength(*body, p);
                rows_.push_back(p);
            }
    endResetModel();
}

TPolygonRecord* TPolygonListModel::PolygonAt(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

int TPolygonListModel::RowOf(const TPolygonRecord* polygon) const
{
    const auto it = std::find(rows_.begin(), rows_.end(), polygon);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

int TPolygonListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TPolygonListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : PolygonColumnCount;
}

QVariant TPolygonListModel::data(const QModelIndex& index, int role) const
{
    const TPolygonRecord* p = PolygonAt(index.row());
    // Only DisplayRole gives text; every other role, and any row past the end, gives an empty
    // value.
    if (!p || role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case pcName: return p->Polygon;
    case pcPoints: return PolygonPointText(*p);
    case pcCount: return p->PointCount;
    case pcClosed: return NoYesNames[p->Closing ? 1 : 0];
    case pcLength:
        return FormatValueUnit(p->PolygonLength, LengthFamily, LayoutSettings.MetricUnitsObject, 0,
                               LayoutSettings.DecimalsObject, true);
    default: return {};
    }
}

QVariant TPolygonListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[] = {"Name", "Points", "Count", "Closed", "Length"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < PolygonColumnCount)
        return QLatin1String(captions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TPolygonListModel::sort(int column, Qt::SortOrder order)
{
    // A section of -1, as set by the page's constructor, also ends up here, so the list order
    // stays.
    if (column == pcClosed || column < 0 || column >= PolygonColumnCount)
        return;
    emit layoutAboutToBeChanged();
    // Persistent indices are saved against the old row order. After sorting, each one is sent to
    // the row that now holds the same polygon, so the selection and current cell stay on their
    // polygons.
    const QModelIndexList before = persistentIndexList();
    std::vector<TPolygonRecord*> old = rows_;
    auto less = [column](const TPolygonRecord* a, const TPolygonRecord* b) {
        switch (column) {
        case pcName: return polygonNameLess(a->Polygon, b->Polygon);
        case pcPoints: return PolygonPointText(*a).compare(PolygonPointText(*b), Qt::CaseInsensitive) < 0;
        case pcCount: return a->PointCount < b->PointCount;
        default: return a->PolygonLength < b->PolygonLength;
        }
    };
    // The stable sort keeps the previous order among equal keys. Descending order swaps the
    // arguments rather than reversing the result, so ties also keep their order then.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const TPolygonRecord* a, const TPolygonRecord* b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after << index(RowOf(old[size_t(i.row())]), i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

TPolygonPage::TPolygonPage(TObjectPropertiesForm& owner) : QWidget(&owner), owner_(owner)
{
    auto* layout = new QVBoxLayout(this);
    Model = new TPolygonListModel(this);
    ListViewPolygons = new QTableView(this);
    ListViewPolygons->setModel(Model);
    ListViewPolygons->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewPolygons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewPolygons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows start in list order: no column is sorted until the user clicks one.
    ListViewPolygons->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ListViewPolygons->setSortingEnabled(true);
    ListViewPolygons->horizontalHeader()->setSortIndicatorShown(false);
    ListViewPolygons->verticalHeader()->setVisible(false);
    ListViewPolygons->setColumnWidth(pcName, 120);
    ListViewPolygons->setColumnWidth(pcPoints, 200);
    ListViewPolygons->setColumnWidth(pcLength, 100);
    ListViewPolygons->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListViewPolygons, 1);
    Label18 = new QLabel(QStringLiteral("0 Polygons"), this);
    layout->addWidget(Label18);

    auto* style = new QGroupBox(QStringLiteral("Style"), this);
    auto* g = new QGridLayout(style);
    SpeedButton2 = new QToolButton(style);
    SpeedButton2->setText(QStringLiteral("..."));
    SpeedButton2->setToolTip(QStringLiteral("Edit graphic parameters"));
    mcmIntSpin1 = new QSpinBox(style);
    mcmIntSpin1->setRange(1, 99);
    Panel4 = new TColorPanel(style);
    Panel4->setToolTip(QStringLiteral("Line color"));
    ComboBox21 = new TPatternCombo(PatternKind::Brush, 8, style);
    CheckBox5 = new QCheckBox(QStringLiteral("Display"), style);
    g->addWidget(SpeedButton2, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Width"), style), 0, 1);
    g->addWidget(mcmIntSpin1, 0, 2);
    g->addWidget(Panel4, 0, 3);
    g->addWidget(ComboBox21, 0, 4);
    g->addWidget(CheckBox5, 0, 5);
    layout->addWidget(style);

    PopupMenuPolygons = new QMenu(this);
    PolyNeu1 = PopupMenuPolygons->addAction(QStringLiteral("&New"), this, &TPolygonPage::NewPolygon);
    PolyBearbeiten1 = PopupMenuPolygons->addAction(QStringLiteral("&Edit"), this, &TPolygonPage::EditPolygon);
    Kopieren2 = PopupMenuPolygons->addAction(QStringLiteral("&Copy"), this, &TPolygonPage::CopyPolygons);
    Einfuegen2 = PopupMenuPolygons->addAction(QStringLiteral("&Paste"), this, &TPolygonPage::PastePolygons);
    PolyLoeschen1 = PopupMenuPolygons->addAction(QStringLiteral("&Delete"), this, &TPolygonPage::DeletePolygons);
    PopupMenuPolygons->addSeparator();
    PolyAlleAuswaehlen1 = PopupMenuPolygons->addAction(QStringLiteral("Select &all"), this, &TPolygonPage::SelectAll);
    PolyAuswahlWechseln1 =
        PopupMenuPolygons->addAction(QStringLiteral("&Toggle selection"), this, &TPolygonPage::ToggleSelection);

    connect(ListViewPolygons, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        updateActions();
        PopupMenuPolygons->popup(ListViewPolygons->viewport()->mapToGlobal(at));
    });
    connect(ListViewPolygons, &QAbstractItemView::doubleClicked, this, &TPolygonPage::EditPolygon);
    connect(ListViewPolygons->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TPolygonPage::SelectionChanged);
    connect(SpeedButton2, &QToolButton::clicked, this, &TPolygonPage::StyleButtonClick);
    connect(CheckBox5, &QCheckBox::clicked, this,
            [this](bool on) { styleSelected([on](TPolygonRecord& p) { p.PolygonStyle.Line.Show = on ? 1 : 0; }); });
    connect(Panel4, &TColorPanel::ColorChosen, this,
            [this](TColor color) { styleSelected([color](TPolygonRecord& p) { p.PolygonStyle.Line.Color = color; }); });
    // The activated signal is user-only, so setCurrentIndex in ShowPolygonStyle does not restyle
    // the polygons.
    connect(ComboBox21, &QComboBox::activated, this, [this](int brush) {
        styleSelected([brush](TPolygonRecord& p) { p.PolygonStyle.Brush = static_cast<uint8_t>(brush); });
    });
    // valueChanged also fires for setValue, so filling_ keeps ShowPolygonStyle from writing the
    // shown width into every selected polygon.
    connect(mcmIntSpin1, &QSpinBox::valueChanged, this, [this](int width) {
        if (!filling_)
            styleSelected([width](TPolygonRecord& p) { p.PolygonStyle.Line.LineWidth = width; });
    });
    connect(&owner_, &TObjectPropertiesForm::PagesRefreshed, this, &TPolygonPage::FillPolygonList);
    updateActions();
}

TPolygonPage::~TPolygonPage() = default;

void TPolygonPage::FillPolygonList()
{
    Model->SetBody(CurrentObject);
    const int count = CurrentObject ? Model->rowCount() : 0;
    Label18->setText(QString::number(count) + QStringLiteral(" Polygons"));
    ShowPolygonStyle();
    updateActions();
}

void TPolygonPage::ShowPolygonStyle()
{
    TBodyRecord* body = CurrentObject;
    // With no valid current polygon, the style widgets keep whatever they showed last.
    if (!body || !body->Polygons || !body->Polygons->IsValidIndex(body->Polygons->Current))
        return;
    const TPolygonRecord* p = body->Polygons->Object(body->Polygons->Current);
    filling_ = true;
    Panel4->SetColor(p->PolygonStyle.Line.Color);
    // A brush value of 8 or more, beyond the combo's entries, shows no selection.
    ComboBox21->setCurrentIndex(p->PolygonStyle.Brush < 8 ? p->PolygonStyle.Brush : -1);
    // The width is clamped to the spin box's 1 to 99 range. The stored value is only replaced if
    // the user changes it.
    mcmIntSpin1->setValue(std::clamp(int(p->PolygonStyle.Line.LineWidth), 1, 99));
    CheckBox5->setChecked(p->PolygonStyle.Line.Show != 0);
    filling_ = false;
}

std::vector<TPolygonRecord*> TPolygonPage::SelectedPolygons() const
{
    std::vector<TPolygonRecord*> polygons;
    QModelIndexList rows = ListViewPolygons->selectionModel()->selectedRows();
    // Sorted by view row, so front() is the topmost selected row in the table's current sort
    // order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows)
        if (TPolygonRecord* p = Model->PolygonAt(i.row()))
            polygons.push_back(p);
    return polygons;
}

void TPolygonPage::SelectionChanged()
{
    TBodyRecord* body = CurrentObject;
    if (body && body->Polygons) {
        const std::vector<TPolygonRecord*> selected = SelectedPolygons();
        // An empty selection sets Current to -1, so ShowPolygonStyle and StyleButtonClick do
        // nothing until a row is selected.
        body->Polygons->Current = selected.empty() ? -1 : body->Polygons->IndexOfObject(selected.front());
    }
    owner_.UpdateControlStates();
    ShowPolygonStyle();
    updateActions();
}

void TPolygonPage::updateActions()
{
    const bool selected = ListViewPolygons->selectionModel()->hasSelection();
    PolyLoeschen1->setEnabled(selected);
    Kopieren2->setEnabled(selected);
    // Paste depends only on the clipboard holding polygons; a selection is not needed.
    Einfuegen2->setEnabled(PolygonClipboard && PolygonClipboard->Count() > 0);
}

void TPolygonPage::NewPolygon()
{
    TBodyRecord* body = CurrentObject;
    if (!body)
        return;
    TEditPolyForm editor(this);
    editor.Body = body;
    if (RunModal(editor) == mrOK) {
        // The polygon list is created only for an accepted new polygon, so a cancelled dialog
        // leaves a body without a list unchanged.
        if (!body->Polygons)
            body->Polygons = std::make_unique<TPolygonList>();
        if (auto made = editor.TakeNewPolygon())
            AddPolygon(*body->Polygons, std::move(made), true);
        // Marked so that Close asks before the new polygon is lost unsaved.
        polygonPageTouch(body);
    }
    // The list is refilled even after Cancel.
    FillPolygonList();
    owner_.FillObjectPage();
}

void TPolygonPage::EditPolygon()
{
    TBodyRecord* body = CurrentObject;
    const std::vector<TPolygonRecord*> selected = SelectedPolygons();
    if (!body || !body->Polygons || selected.empty())
        return;
    TEditPolyForm editor(this);
    editor.Body = body;
    // Only the topmost selected polygon is edited, however many rows are selected.
    editor.Polygon = selected.front();
    if (RunModal(editor) != mrOK)
        return;
    // A renamed polygon is found under its new name.
    const int index = body->Polygons->IndexOfObject(selected.front());
    if (index >= 0)
        body->Polygons->SetKey(index, selected.front()->Polygon);
    FillPolygonList();
    owner_.FillObjectPage();
    polygonPageTouch(body);
}

void TPolygonPage::CopyPolygons()
{
    const std::vector<TPolygonRecord*> selected = SelectedPolygons();
    CopyPolygonsToClipboard(std::vector<const TPolygonRecord*>(selected.begin(), selected.end()));
    // Refreshed so that Paste is enabled right after the first copy.
    updateActions();
}

void TPolygonPage::PastePolygons()
{
    if (!CurrentObject || !PolygonClipboard)
        return;
    ::PastePolygons(*CurrentObject);
    FillPolygonList();
    owner_.FillObjectPage();
}

void TPolygonPage::DeletePolygons()
{
    TBodyRecord* body = CurrentObject;
    const std::vector<TPolygonRecord*> selected = SelectedPolygons();
    if (!body || selected.empty())
        return;
    // Nothing is deleted unless the answer is Yes.
    if (ShowMessageBoxHelp(QStringLiteral("Delete all selected objects?"), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData),
                           QStringLiteral("Objekte_Objekteigenschaften")) != mrYes)
        return;
    ::DeletePolygons(*body, std::vector<const TPolygonRecord*>(selected.begin(), selected.end()));
    FillPolygonList();
    owner_.FillObjectPage();
}

void TPolygonPage::SelectAll()
{
    ListViewPolygons->selectAll();
}

void TPolygonPage::ToggleSelection()
{
    if (Model->rowCount() == 0)
        return;
    // The range covers every cell, so toggling flips each row and keeps row selection whole.
    const QItemSelection all(Model->index(0, 0), Model->index(Model->rowCount() - 1, PolygonColumnCount - 1));
    ListViewPolygons->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

template <typename Change>
void TPolygonPage::styleSelected(Change change)
{
    if (!CurrentObject || !CurrentObject->Polygons)
        return;
    // Applied to every selected polygon, then the image windows are redrawn.
    for (TPolygonRecord* p : SelectedPolygons())
        change(*p);
    polygonPageRedrawStyle();
}

void TPolygonPage::StyleButtonClick()
{
    TBodyRecord* body = CurrentObject;
    if (!body || !body->Polygons || !body->Polygons->IsValidIndex(body->Polygons->Current))
        return;
    // The dialog edits only the current polygon (the topmost selected one), not every selected
    // polygon.
    TPolygonRecord* p = body->Polygons->Object(body->Polygons->Current);
    TGraphStyleForm& form = GraphStyleForm();
    form.Mode = 3;
    form.Style = p->PolygonStyle;
    if (RunModal(form) == mrOK) {
        p->PolygonStyle = form.Style;
        // Only the Display box is updated here; the other style widgets keep their values.
        CheckBox5->setChecked(p->PolygonStyle.Line.Show != 0);
        if (CurrentProject)
            CurrentProject->Modified = true;
    }
    // Redrawn even when the dialog was cancelled.
    polygonPageRedrawStyle();
}
