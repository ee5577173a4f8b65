/*
 * Lists the current object's points on the object properties dialog's coordinates page and runs
 * the point actions on them. A TObjectPointModel holds the rows. fillPointList rebuilds it from
 * CurrentObject and, when ObjectPointsNeedQuestion says so, first asks whether to load all points.
 * Most actions call KeepPointTicks before changing points, so the ticks set in the list survive
 * the refill; when points are deleted, reordered or overwritten, the held ticks are moved or
 * dropped by point index. The ticks become the points' active flags only when the dialog is
 * accepted. Clicking a row draws its point in the image windows chosen by ObjectImageDisplayMode,
 * and those marks are removed when the dialog finishes or the page is destroyed.
 */
#include "ObjectCoordinatesPage.h"

#include "Bodies.h"
#include "CanvasDrawing.h"
#include "CloudTrianglePages.h"
#include "ChildForm.h"
#include "EditorFileDialogs.h"
#include "FilterPointsForm.h"
#include "ImageRecord.h"
#include "ImportCommandSteps.h"
#include "ImportSettingsForm.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectFile.h"
#include "ObjectPointActions.h"
#include "ObjectPointModel.h"
#include "ObjectPropertiesForm.h"
#include "PointAttributeForm.h"
#include "PointEditForm.h"
#include "PointRasterForm.h"
#include "PolygonPage.h"
#include "ProgramState.h"
#include "RenumberPointsForm.h"
#include "SelectionForm.h"
#include "SelectionRows.h"
#include "Services.h"
#include "Settings.h"
#include "StereoModelProperties.h"
#include "StringUnit.h"
#include "StyleForm.h"
#include "StyleLists.h"
#include "TransformPointsForm.h"
#include "Units.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// 0 none, 1 current image, 2 all images, as set by the radio buttons; it is read when a row is
// clicked and when image windows are redrawn after a style change.
int ObjectImageDisplayMode = 0;

// A single function-local instance, created on first use and shared by every page; its callbacks
// may be empty, which objectPageDialogAvailable checks.
TObjectPageDialogs& ObjectPageDialogs()
{
    static TObjectPageDialogs dialogs;
    return dialogs;
}

namespace {

const QString kObjectPageHelp = QStringLiteral("Objekte_Objekteigenschaften");

// The clicked object point drawn in an image window over its picture.
struct ObjectPointMark {
    ImagePointRecord Point;
    TransParameterSet ImageToPixel;
    PointStyleRecord Style;
    QString Text;
    // The point, transformation and style are copies taken at the click, so the mark is drawn at
    // paint time with the window's current scale but does not follow later edits.
    void operator()(QPainter& painter, double scale) const
    {
        TCanvas canvas(painter);
        DrawImagePointSymbol(Point, ImageToPixel, canvas, Style, Text, scale, false);
    }
};

bool objectPageDialogAvailable(const QString& name)
{
    const TObjectPageDialogs& d = ObjectPageDialogs();
    // Both callbacks must be set and must accept the dialog name; otherwise the raster and
    // transform buttons are hidden and the transform action is disabled.
    return d.Available && d.Run && d.Available(name);
}

// The point editor stores in place or appended, and its rename, which ends it, may delete the point
// of the new number: the points it stored take the editor's flag, the other held ticks follow.
void followEditedTicks(TObjectPointModel& model, const TEdit3DPointForm& editor, size_t countBefore)
{
    // Nothing to adjust without held ticks, or when the editor worked without a list because the
    // object had no points yet.
    if (!model.HasHeldTicks() || !editor.PointList)
        return;
    // A point stored with "Next" before the last one kept its old tick over the flag the editor stored.
    model.DropHeldTicks(editor.StoredAt);
    // Matched by number, the removed point's tick went to the renamed point and the renamed one's was lost.
    if (editor.RenameDeletedAt >= 0)
        model.MoveHeldTicks(IndicesAfterDeleting(countBefore, {editor.RenameDeletedAt}));
}

}  // namespace

TObjectCoordinatesPage::TObjectCoordinatesPage(TObjectPropertiesForm& form, QWidget* parent)
    : QWidget(parent), form_(form)
{
    // Each new page starts with display mode "None", matching the radio button checked below.
    ObjectImageDisplayMode = 0;
    // Every column starts at +1, so the first click on a column sorts it ascending.
    columnSign_.fill(1);
    model_ = new TObjectPointModel(this);
    ListView3DCoords = new QTableView(this);
    ListView3DCoords->setModel(model_);
    ListView3DCoords->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView3DCoords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView3DCoords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView3DCoords->setShowGrid(true);
    ListView3DCoords->verticalHeader()->hide();
    // Rows of one height: the view need not measure a million rows.
    ListView3DCoords->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView3DCoords->horizontalHeader()->setSectionsClickable(true);
    ListView3DCoords->setContextMenuPolicy(Qt::CustomContextMenu);
    Label47 = new QLabel(QStringLiteral("0 Points"), this);

    auto* table = new QGroupBox(QStringLiteral("Table"), this);
    auto* tableLayout = new QVBoxLayout(table);
    ComboBox1 = new QComboBox(table);
    for (const QString& name : LengthUnitNames)
        ComboBox1->addItem(name);
    CheckBox1 = new QCheckBox(QStringLiteral("Standard deviations"), table);
    CheckBox3 = new QCheckBox(QStringLiteral("Time stamp"), table);
    // The time stamp column follows the program-wide layout setting when the page is built.
    CheckBox3->setChecked(LayoutSettings.ShowTimeStamp != 0);
    tableLayout->addWidget(new QLabel(QStringLiteral("Unit"), table));
    tableLayout->addWidget(ComboBox1);
    tableLayout->addWidget(CheckBox1);
    tableLayout->addWidget(CheckBox3);

    auto* style = new QGroupBox(QStringLiteral("Style"), this);
    auto* styleLayout = new QGridLayout(style);
    SpeedButton1 = new QToolButton(style);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Edit graphic parameters"));
    Panel7 = new TColorPanel(style);
    Panel7->setToolTip(QStringLiteral("Symbol color"));
    ComboBox7 = new TPatternCombo(PatternKind::Symbol, 13, style);
    mcmIntSpin2 = new QSpinBox(style);
    // Matches the clamp in ShowPointStyle, so any stored size can be shown.
    mcmIntSpin2->setRange(1, 99);
    CheckBox8 = new QCheckBox(QStringLiteral("123"), style);
    CheckBox4 = new QCheckBox(QStringLiteral("Display"), style);
    styleLayout->addWidget(SpeedButton1, 0, 0);
    styleLayout->addWidget(Panel7, 0, 1);
    styleLayout->addWidget(ComboBox7, 1, 0, 1, 2);
    styleLayout->addWidget(mcmIntSpin2, 2, 0);
    styleLayout->addWidget(CheckBox8, 2, 1);
    styleLayout->addWidget(CheckBox4, 3, 0, 1, 2);

    auto* display = new QGroupBox(QStringLiteral("Image display"), this);
    auto* displayLayout = new QVBoxLayout(display);
    const char* modes[] = {"None", "Current image", "All images"};
    for (int i = 0; i < 3; ++i) {
        RadioGroup1[size_t(i)] = new QRadioButton(QLatin1String(modes[i]), display);
        displayLayout->addWidget(RadioGroup1[size_t(i)]);
        // toggled fires for the button turning off as well as the one turning on; only the one
        // turning on stores its mode.
        connect(RadioGroup1[size_t(i)], &QRadioButton::toggled, this, [i](bool on) {
            if (on)
                ObjectImageDisplayMode = i;
        });
    }
    RadioGroup1[0]->setChecked(true);

    auto* side = new QVBoxLayout;
    side->addWidget(table);
    side->addWidget(style);
    side->addWidget(display);
    side->addStretch();

    BitBtn7 = new QPushButton(QStringLiteral("Import"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Point raster"), this);
    BitBtn9 = new QPushButton(QStringLiteral("Filter"), this);
    BitBtn4 = new QPushButton(QStringLiteral("Transform"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label47);
    buttons->addStretch();
    for (QPushButton* b : {BitBtn7, BitBtn3, BitBtn9, BitBtn4})
        buttons->addWidget(b);

    auto* left = new QVBoxLayout;
    left->addWidget(ListView3DCoords, 1);
    left->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);

    PopupMenuObjectPoints = new QMenu(this);
    auto add = [this](const char* caption, void (TObjectCoordinatesPage::*slot)()) {
        QAction* a = PopupMenuObjectPoints->addAction(QString::fromUtf8(caption));
        connect(a, &QAction::triggered, this, slot);
    };
    add("&New", &TObjectCoordinatesPage::Neu1Click);
    add("&Edit", &TObjectCoordinatesPage::Bearbeiten1Click);
    add("&Delete", &TObjectCoordinatesPage::Loeschen1Click);
    add("&Copy", &TObjectCoordinatesPage::Kopieren1Click);
    add("&Paste", &TObjectCoordinatesPage::Einfuegen1Click);
    add("Load all points", &TObjectCoordinatesPage::AllePunkteladen1Click);
    // Actions are found by their exact caption, including the & markers, so the captions here must
    // match those used in updateActions.
    Action(QStringLiteral("Load all points"))->setCheckable(true);
    PopupMenuObjectPoints->addSeparator();
    add("Select &all", &TObjectCoordinatesPage::Alleauswaehlen1Click);
    add("&Toggle selection", &TObjectCoordinatesPage::Auswahlwechseln1Click);
    add("&Select points", &TObjectCoordinatesPage::Punkteauswaehlen1Click);
    add("&Sort", &TObjectCoordinatesPage::Sortieren1Click);
    add("&New points numbers", &TObjectCoordinatesPage::Neunummerieren1Click);
    add("Multiple point numbers", &TObjectCoordinatesPage::MehrfachePunktnummern1Click);
    PopupMenuObjectPoints->addSeparator();
    add("Points to pol&ygon", &TObjectCoordinatesPage::PunktezuPolygon1Click);
    add("Points to point&cloud", &TObjectCoordinatesPage::PunktezuPunktwolke1Click);
    add("Points to &distances", &TObjectCoordinatesPage::PunktezuStrecken1Click);
    add("Trans&form points", &TObjectCoordinatesPage::BitBtn4Click);
    PopupMenuObjectPoints->addSeparator();
    add("&Attributes", &TObjectCoordinatesPage::Attribute1Click);
    add("Copy &table", &TObjectCoordinatesPage::Tabellekopieren1Click);
    add("Reset standard dev.", &TObjectCoordinatesPage::ResetStandardabw1Click);

    connect(ListView3DCoords, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The enabling is refreshed just before the menu opens, so it reflects the current
        // selection and clipboard.
        updateActions();
        PopupMenuObjectPoints->popup(ListView3DCoords->viewport()->mapToGlobal(at));
    });
    connect(ListView3DCoords, &QTableView::clicked, this, &TObjectCoordinatesPage::ListView3DCoordsClick);
    connect(ListView3DCoords, &QTableView::doubleClicked, this, &TObjectCoordinatesPage::Bearbeiten1Click);
    connect(ListView3DCoords->horizontalHeader(), &QHeaderView::sectionClicked, this, &TObjectCoordinatesPage::ColumnClick);
    connect(ComboBox1, &QComboBox::activated, this, [this](int unit) {
        // The unit of every display of the program.
        LayoutSettings.MetricUnitsObject = std::uint8_t(unit);
        // RefreshPages refills every page; this page refills through PagesRefreshed, which is
        // connected to FillPointList below.
        form_.RefreshPages();
    });
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        form_.ShowDeviations = on;
        FillPointList();
    });
    connect(CheckBox3, &QCheckBox::clicked, this, [this](bool on) {
        LayoutSettings.ShowTimeStamp = on ? 1 : 0;
        FillPointList();
    });
    // Applies one style change to the current object's point style and redraws the image windows
    // in the current display mode; without an object nothing changes.
    auto styleChanged = [this](auto change) {
        if (!CurrentObject)
            return;
        change(CurrentObject->PointStyle);
        TObjectPropertiesForm::RedrawImageWindows(ObjectImageDisplayMode);
    };
    connect(Panel7, &TColorPanel::ColorChosen, this, [styleChanged](TColor c) { styleChanged([c](GraphStyle& s) { s.Point.Color = c; }); });
    connect(ComboBox7, &QComboBox::activated, this,
            [styleChanged](int i) { styleChanged([i](GraphStyle& s) { s.Point.Type = std::uint8_t(std::max(0, i)); }); });
    connect(mcmIntSpin2, &QSpinBox::valueChanged, this, [this, styleChanged](int v) {
        if (!mcmIntSpin2->signalsBlocked())
            styleChanged([v](GraphStyle& s) { s.Point.Size = v; });
    });
    connect(CheckBox8, &QCheckBox::clicked, this, [styleChanged](bool on) { styleChanged([on](GraphStyle& s) { s.Point.ShowLabels = on; }); });
    connect(CheckBox4, &QCheckBox::clicked, this, [styleChanged](bool on) { styleChanged([on](GraphStyle& s) { s.Point.Show = on; }); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TObjectCoordinatesPage::SpeedButton1Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TObjectCoordinatesPage::BitBtn7Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TObjectCoordinatesPage::BitBtn3Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TObjectCoordinatesPage::BitBtn9Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TObjectCoordinatesPage::BitBtn4Click);
    // Any refresh of the form's pages rebuilds this list, asking about large objects again.
    connect(&form_, &TObjectPropertiesForm::PagesRefreshed, this, &TObjectCoordinatesPage::FillPointList);
    connect(ListView3DCoords->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TObjectCoordinatesPage::updateActions);
    // The ticks of the listed rows become the points' active flags when the dialog ends with OK.
    connect(&form_, &QDialog::accepted, this, [this] { model_->ApplyTicks(); });
    // The marks of clicked points go with the dialog.
    connect(&form_, &QDialog::finished, this, &TObjectCoordinatesPage::clearMarks);
}

TObjectCoordinatesPage::~TObjectCoordinatesPage()
{
    // The marks are also removed when the page goes without the dialog having finished.
    clearMarks();
}

void TObjectCoordinatesPage::clearMarks()
{
    // Every project image is checked, and only windows that carry a mark lose it and repaint.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        if (TChildForm1* window = ImageWindowOf(ProjectImages.Object(i)); window && window->ClickedPointOverlay) {
            window->ClickedPointOverlay = nullptr;
            window->Repaint();
        }
}

// The first action whose text equals the caption, or null; every caller checks for null.
QAction* TObjectCoordinatesPage::Action(const QString& caption) const
{
    for (QAction* a : PopupMenuObjectPoints->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

std::vector<int> TObjectCoordinatesPage::SelectedRows() const
{
    // Straight from the ranges: a range of half a million rows is one entry.
    const int count = model_->rowCount();
    // One flag per row, so rows covered by overlapping ranges count once and the result comes out
    // ascending. Example: ranges 2–4 and 3–6 give 2, 3, 4, 5, 6.
    std::vector<uint8_t> marked(size_t(count), 0);
    for (const QItemSelectionRange& range : ListView3DCoords->selectionModel()->selection())
        for (int r = std::max(0, range.top()); r <= std::min(range.bottom(), count - 1); ++r)
            marked[size_t(r)] = 1;
    std::vector<int> rows;
    for (int r = 0; r < count; ++r)
        if (marked[size_t(r)])
            rows.push_back(r);
    return rows;
}

void TObjectCoordinatesPage::SelectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    // Runs of neighbouring rows make one range each.
    for (size_t k = 0; k < rows.size();) {
        size_t e = k;
        while (e + 1 < rows.size() && rows[e + 1] == rows[e] + 1)
            ++e;
        selection.select(model_->index(rows[k], 0), model_->index(rows[e], last));
        k = e + 1;
    }
    // The new selection replaces the old one instead of adding to it.
    ListView3DCoords->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> TObjectCoordinatesPage::selectedPoints() const
{
    // Rows are mapped to point indices through the model, because sorting and a cut list make a
    // row differ from its point's index.
    return model_->PointIndices(SelectedRows());
}

void TObjectCoordinatesPage::markModified()
{
    if (CurrentProject)
        CurrentProject->Modified = true;
}

void TObjectCoordinatesPage::stampObject()
{
    // Records the current date and time as the object's modification stamp.
    if (CurrentObject)
        CurrentObject->BodyModified = EncodeDateTime(QDate::currentDate(), QTime::currentTime());
}

void TObjectCoordinatesPage::refill()
{
    FillPointList();
}

void TObjectCoordinatesPage::refillMadeElements(bool cloud)
{
    // The point list keeps its rows, their order and selection for the next elements made of them.
    if (cloud) {
        // The pages are looked up among the form's children; a page that is not there is skipped,
        // while the Object page is refilled either way.
        if (auto* page = form_.findChild<TPointCloudPage*>())
            page->FillPointCloudPage();
    } else if (auto* page = form_.findChild<TPolygonPage*>()) {
        page->FillPolygonList();
    }
    form_.FillObjectPage();
}

void TObjectCoordinatesPage::ColumnClick(int column)
{
    // Out-of-range columns and columns of kind 0 do not sort.
    if (column < 0 || column >= ObjectPointColumnCount || ObjectPointColumnKind(column) == 0)
        return;
    // Every click reverses the column's own direction, also across refills of the list.
    const int sign = columnSign_[size_t(column)];
    columnSign_[size_t(column)] = -sign;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Example: the first click finds +1, sorts ascending and stores -1; the next click on the same
    // column sorts descending.
    model_->sort(column, sign > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    QApplication::restoreOverrideCursor();
}

void TObjectCoordinatesPage::updateActions()
{
    const bool object = CurrentObject != nullptr;
    int selected = 0;  // enough for the enabling: ranges of a selection do not overlap
    for (const QItemSelectionRange& range : ListView3DCoords->selectionModel()->selection())
        selected += range.height();
    auto enable = [this](const char* caption, bool on) {
        if (QAction* a = Action(QString::fromUtf8(caption)))
            a->setEnabled(on);
    };
    enable("&Delete", selected > 0);
    enable("&Copy", selected > 0);
    // Paste depends only on the clipboard, not on the selection.
    enable("&Paste", !PointClipboard.empty());
    // A polygon needs at least two selected rows; a cloud needs one.
    enable("Points to pol&ygon", selected >= 2);
    enable("Points to point&cloud", selected >= 1);
    enable("Trans&form points", objectPageDialogAvailable(QStringLiteral("TTransformPointsForm")));
    if (QAction* a = Action(QStringLiteral("Load all points")))
        a->setChecked(form_.LoadAllPoints);
    // These buttons are hidden, not disabled, when their dialog cannot run.
    BitBtn3->setVisible(objectPageDialogAvailable(QStringLiteral("TPointRasterForm")));
    BitBtn4->setVisible(objectPageDialogAvailable(QStringLiteral("TTransformPointsForm")));
    BitBtn7->setEnabled(object);
    BitBtn9->setEnabled(object);
}

void TObjectCoordinatesPage::FillPointList()
{
    // The public refill always may ask about large objects; sorting and the attributes dialog call
    // fillPointList(false) to skip the question.
    fillPointList(true);
}

void TObjectCoordinatesPage::KeepPointTicks()
{
    // A refill would lose the user's unticks before OK: the rows' ticks are held by point until the next fill.
    TBodyRecord* body = model_->Body();
    // Ticks are held only while the model's object is still in ProjectObjects; for any other
    // object the held ticks are dropped.
    if (body && ProjectObjects.IndexOfObject(body) >= 0)
        model_->KeepTicks();
    else
        model_->DropHeldTicks();
}

void TObjectCoordinatesPage::fillPointList(bool ask)
{
    // The ticks must be taken before Fill replaces the rows they are read from.
    KeepPointTicks();
    Label47->setText(QStringLiteral("0 Points"));
    TBodyRecord* body = CurrentObject;
    TObjectPointDisplay display;
    display.Unit = LayoutSettings.MetricUnitsObject;
    display.Decimals = LayoutSettings.DecimalsObject;
    display.Deviations = form_.ShowDeviations;
    display.Time = CheckBox3->isChecked();
    // Without an object the model is emptied, the label stays "0 Points" and only the action
    // enabling is refreshed.
    if (!body) {
        model_->Fill(nullptr, display, form_.LoadAllPoints);
        updateActions();
        return;
    }
    ShowPointStyle();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int count = body->Points ? int(body->Points->Points.size()) : 0;
    if (ask && ObjectPointsNeedQuestion(count, form_.LoadAllPoints)) {
        // The normal cursor is shown during the question and the wait cursor is set again
        // afterwards.
        QApplication::restoreOverrideCursor();
        if (ShowMessageBox(QStringLiteral("Object has more than ") + QString::number(ObjectPointRowLimit) +
                               QStringLiteral(" Points\rLoad all points?"),
                           MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No})) == mrYes)
            form_.LoadAllPoints = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    model_->Fill(body, display, form_.LoadAllPoints);
    // Only columns with a positive width for this display are resized; the others keep their
    // width.
    for (int c = 0; c < ObjectPointColumnCount; ++c)
        if (const int width = ObjectPointColumnWidth(c, display); width > 0)
            ListView3DCoords->setColumnWidth(c, width);
    Label47->setText(ObjectPointCountText(body));
    // Showing stamped the object as changed now, and gave one without points an empty box that OK refused.
    if (count > 0) {
        // The box before recomputing, kept to tell whether RefreshBodyExtents moved it.
        const ObjectPointRecord min = body->MinPoint, max = body->MaxPoint;
        RefreshBodyExtents(*body);
        // The Object page kept showing the box from before, and OK wrote that back over this one.
        const auto moved = [](const ObjectPointRecord& a, const ObjectPointRecord& b) {
            return a.X != b.X || a.Y != b.Y || a.Z != b.Z;
        };
        // Only a changed corner re-shows the dimensions, so an unchanged box leaves the Object
        // page's edits as they are.
        if (moved(min, body->MinPoint) || moved(max, body->MaxPoint))
            form_.ShowDimensions(*body);
    }
    {
        const QSignalBlocker blocker(ComboBox1);
        // Shows the program-wide object unit, which the unit box can change from another page.
        ComboBox1->setCurrentIndex(LayoutSettings.MetricUnitsObject);
    }
    CheckBox1->setChecked(form_.ShowDeviations);
    QApplication::restoreOverrideCursor();
    updateActions();
}

void TObjectCoordinatesPage::ShowPointStyle()
{
    if (!CurrentObject)
        return;
    const PointStyleRecord& p = CurrentObject->PointStyle.Point;
    Panel7->SetColor(p.Color);
    // Out-of-range stored values are clamped for display only: the type to the combo's items and
    // the size to 1..99.
    ComboBox7->setCurrentIndex(std::clamp(int(p.Type), 0, ComboBox7->count() - 1));
    {
        // Setting the value under a blocker keeps the clamped size from being written back into
        // the style.
        const QSignalBlocker blocker(mcmIntSpin2);
        mcmIntSpin2->setValue(std::clamp(p.Size, 1, 99));
    }
    CheckBox8->setChecked(p.ShowLabels != 0);
    CheckBox4->setChecked(p.Show != 0);
}

void TObjectCoordinatesPage::SpeedButton1Click()
{
    if (!CurrentObject)
        return;
    TGraphStyleForm dialog(this);
    dialog.Style = CurrentObject->PointStyle;
    dialog.Mode = 0;
    // Only OK takes the edited style; the project is then marked modified and the windows are
    // redrawn.
    if (RunModal(dialog) != mrOK)
        return;
    CurrentObject->PointStyle = dialog.Style;
    ShowPointStyle();
    markModified();
    TObjectPropertiesForm::RedrawImageWindows(ObjectImageDisplayMode);
}

void TObjectCoordinatesPage::ListView3DCoordsClick()
{
    form_.UpdateControlStates();
    updateActions();
    TBodyRecord* body = CurrentObject;
    const QModelIndex current = ListView3DCoords->currentIndex();
    // A click that leaves its row unselected, or any click without an object or point list, draws
    // nothing.
    if (!body || !body->Points || !current.isValid()
        || !ListView3DCoords->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return;
    // The row's own point: looked up by its number, a repeated number would select and show another point.
    const int index = model_->PointIndex(current.row());
    // The selected index is stored even when it is -1, so an unmatched row clears the object's
    // selection.
    body->Points->Selected = index;
    if (index < 0)
        return;
    // Copies are taken for the lambda, which shows the same point in several windows.
    const ObjectPointRecord point = body->Points->Points[size_t(index)];
    const PointStyleRecord style = body->PointStyle.Point;
    auto show = [&point, &style](TImageRecord* image) {
        TChildForm1* window = ImageWindowOf(image);
        ImagePointRecord imagePoint;
        ImagePointRecord pixel;
        // Images without a window, and those onto which the point does not project, are skipped;
        // the projection gives both image and pixel coordinates.
        if (!window || !ProjectObjectPoint(*image, point, imagePoint, true, pixel))
            return;
        window->CenterOnPoint(pixel.X, pixel.Y);
        // Drawn beside another tool's marks in the window; a mark of ours is replaced.
        window->ClickedPointOverlay = ObjectPointMark{imagePoint, image->Orientation.ImageToPixel, style,
                                                      QString::number(point.PointNumber)};
        // The picture's own repaint: the window's update left the mark unseen until something else redrew it.
        window->Repaint();
    };
    // Mode 1 needs the current image to still be in the project; mode 2 goes through all images;
    // mode 0 shows nothing.
    if (ObjectImageDisplayMode == 1 && CurrentImage && ProjectImages.IndexOfObject(CurrentImage) >= 0)
        show(CurrentImage);
    else if (ObjectImageDisplayMode == 2)
        for (int i = 0; i < ProjectImages.Count(); ++i)
            show(ProjectImages.Object(i));
}

void TObjectCoordinatesPage::afterPointEdit()
{
    // The list and Object page are refilled before the object is stamped and the project is
    // marked.
    refill();
    form_.FillObjectPage();
    stampObject();
    markModified();
}

void TObjectCoordinatesPage::Neu1Click()
{
    TBodyRecord* body = CurrentObject;
    // Both an object and the form's shared point editor are needed.
    if (!body || !form_.PointEditor)
        return;
    KeepPointTicks();
    TEdit3DPointForm& editor = *form_.PointEditor;
    ObjectPointRecord point;
    // The new point gets the object's next free number, as given by NewObjectPointNumber, at 0, 0,
    // 0.
    SetObjectPoint(NewObjectPointNumber(*body), point, 0, 0, 0);
    editor.Point = point;
    editor.PointList = body->Points.get();
    // Cleared so that a list created in an earlier run of the editor is not taken for this object.
    editor.CreatedList.reset();
    // The count before editing lets followEditedTicks map the held ticks if the editor's rename
    // deleted a point.
    const size_t count = body->Points ? body->Points->Points.size() : 0;
    // Points stored with "Next" before an Abort stay: they are listed and kept like those of an OK.
    if (RunModal(editor) != mrOK && !editor.Stored)
        return;
    followEditedTicks(*model_, editor, count);
    // A list the editor created is adopted only when the object still has none, and is given the
    // object as owner.
    if (!body->Points && editor.CreatedList) {
        body->Points = std::move(editor.CreatedList);
        body->Points->Owner = body;
    }
    afterPointEdit();
}

void TObjectCoordinatesPage::Bearbeiten1Click()
{
    TBodyRecord* body = CurrentObject;
    const std::vector<int> points = selectedPoints();
    if (!body || !body->Points || points.empty() || !form_.PointEditor)
        return;
    KeepPointTicks();
    TEdit3DPointForm& editor = *form_.PointEditor;
    // The editor opens on the first selected point.
    editor.Point = body->Points->Points[size_t(points.front())];
    // The stored flag showed a row the user had unticked as active.
    editor.Point.PointOff = model_->IsTicked(SelectedRows().front()) ? 0 : 1;
    editor.PointList = body->Points.get();
    const size_t count = body->Points->Points.size();
    if (RunModal(editor) != mrOK && !editor.Stored)
        return;
    followEditedTicks(*model_, editor, count);
    afterPointEdit();
}

void TObjectCoordinatesPage::Loeschen1Click()
{
    TBodyRecord* body = CurrentObject;
    const std::vector<int> points = selectedPoints();
    if (!body || !body->Points || points.empty())
        return;
    // Nothing is deleted unless the answer is Yes.
    if (ShowMessageBoxHelp(QStringLiteral("Delete all selected points?"), MessageKind::Confirmation,
                           ButtonSet({MessageButton::Yes, MessageButton::No, MessageButton::Help}),
                           ReturnAnswer(QuestionYes::ReplacesOtherData), kObjectPageHelp) != mrYes)
        return;
    KeepPointTicks();
    const size_t count = body->Points->Points.size();
    // The count before deleting lets the held ticks follow their points to the indices left after
    // deletion.
    if (DeleteObjectPointsAt(*body->Points, points) > 0) {
        model_->MoveHeldTicks(IndicesAfterDeleting(count, points));
        markModified();
    }
    // The list is refilled even when nothing was deleted, bringing back the held ticks.
    refill();
}

void TObjectCoordinatesPage::Kopieren1Click()
{
    if (!CurrentObject || !CurrentObject->Points)
        return;
    const std::vector<int> points = selectedPoints();
    // The selected points are copied into PointClipboard only when some are selected.
    if (!points.empty())
        PointClipboard = CopyObjectPointsReversed(CurrentObject->Points->Points, points);
}

void TObjectCoordinatesPage::Einfuegen1Click()
{
    TBodyRecord* body = CurrentObject;
    if (!body)
        return;
    KeepPointTicks();
    // Asked for each number already in the object: Retry pastes under a new number, and every
    // answer not listed (Abort, Help, closing) aborts.
    const PasteOutcome outcome = PasteObjectPoints(*body, PointClipboard, [](int number) {
        switch (ShowMessageBoxHelp(QStringLiteral("Overwrite point ") + QString::number(number) + QStringLiteral(" ?"),
                                   MessageKind::Confirmation,
                                   ButtonSet({MessageButton::Yes, MessageButton::YesToAll, MessageButton::No,
                                              MessageButton::Retry, MessageButton::Abort, MessageButton::Help}),
                                   ReturnAnswer(QuestionYes::ReplacesOtherData), kObjectPageHelp)) {
        case mrYes: return PasteAnswer::Yes;
        case mrYesToAll: return PasteAnswer::YesToAll;
        case mrNo: return PasteAnswer::No;
        case mrRetry: return PasteAnswer::NewNumber;
        default: return PasteAnswer::Abort;
        }
    });
    // Held by position, the old point's tick would override the flag of the point pasted over it.
    model_->DropHeldTicks(outcome.ReplacedAt);
    // The project is marked whenever the clipboard holds points, even if every clash was answered
    // No.
    if (!PointClipboard.empty())
        markModified();
    refill();
}

void TObjectCoordinatesPage::ResetStandardabw1Click()
{
    if (!CurrentObject || !CurrentObject->Points)
        return;
    KeepPointTicks();
    // Only the selected points are reset; the project is marked only when some changed.
    if (ResetObjectDeviations(*CurrentObject->Points, selectedPoints()) > 0)
        markModified();
    refill();
}

void TObjectCoordinatesPage::Alleauswaehlen1Click()
{
    ListView3DCoords->selectAll();
}

void TObjectCoordinatesPage::Auswahlwechseln1Click()
{
    // SelectedRows is ascending, so one pass walks rows and selection together. Example: with 5
    // rows and 1 and 3 selected, the new selection is 0, 2 and 4.
    const std::vector<int> selected = SelectedRows();
    std::vector<int> rows;
    size_t k = 0;
    for (int r = 0; r < model_->rowCount(); ++r) {
        if (k < selected.size() && selected[k] == r)
            ++k;
        else
            rows.push_back(r);
    }
    SelectRows(rows);
}

void TObjectCoordinatesPage::Punkteauswaehlen1Click()
{
    // Nothing changes unless the selection dialog succeeds; the view's own selection is then
    // cleared.
    if (!SelectPointTableRows(*model_, kObjectPageHelp))
        return;
    ListView3DCoords->clearSelection();
    updateActions();
}

void TObjectCoordinatesPage::MehrfachePunktnummern1Click()
{
    if (!CurrentObject || !CurrentObject->Points)
        return;
    ListView3DCoords->clearSelection();
    // Selects the listed rows whose point numbers occur more than once in the object.
    SelectRows(RowsWithRepeatedObjectNumbers(CurrentObject->Points->Points, model_->Rows()));
}

void TObjectCoordinatesPage::Sortieren1Click()
{
    if (!CurrentObject || !CurrentObject->Points)
        return;
    KeepPointTicks();
    // The held ticks are moved to the new order first, while the model's rows still describe that
    // order.
    model_->MoveHeldTicks(IndicesAfterReordering(CurrentObject->Points->Points.size(), model_->Rows()));
    // By row index, not by point number: swapping by number scrambles points whose numbers repeat.
    ReorderObjectPointsByRows(*CurrentObject->Points, model_->Rows());
    fillPointList(false);
    markModified();
    stampObject();
}

void TObjectCoordinatesPage::AllePunkteladen1Click()
{
    form_.LoadAllPoints = !form_.LoadAllPoints;
    refill();
}

void TObjectCoordinatesPage::Neunummerieren1Click()
{
    if (!CurrentObject)
        return;
    // With the list cut at its first rows, "All points" renumbered only those, colliding with the rest.
    const std::vector<int> all = model_->AllPointIndices(CurrentObject->Points ? CurrentObject->Points->Points.size() : 0);
    const std::vector<int> selected = selectedPoints();
    KeepPointTicks();
    TPointNumbersForm dialog(this);
    // Without points the dialog is told there are no rows to renumber.
    dialog.HasRows = !all.empty();
    for (int index : all)
        dialog.RowNumbers.push_back(CurrentObject->Points->Points[size_t(index)].PointNumber);
    for (int index : selected)
        dialog.SelectedNumbers.push_back(CurrentObject->Points->Points[size_t(index)].PointNumber);
    // Kept to see whether the dialog made another object current.
    const TBodyRecord* listed = CurrentObject;
    const int result = RunModal(dialog);
    if (result == mrOK) {
        markModified();
        stampObject();
    }
    // Mends rows of one object acting on another: an object chosen in the dialog stays current
    // after Abort too, so the page lists it.
    if (CurrentObject != listed) {
        form_.ShowCurrentObject();
    } else if (result == mrOK) {
        // Renumbering can change the numbers the point and polygon lists show, so both are
        // refilled.
        FillPointList();
        if (auto* page = form_.findChild<TPolygonPage*>())
            page->FillPolygonList();
    }
}

void TObjectCoordinatesPage::PunktezuPolygon1Click()
{
    // A polygon needs two selected rows; the pages are refilled even when none was made.
    if (!CurrentObject || SelectedRows().size() < 2)
        return;
    if (ObjectPointsToPolygon(*CurrentObject, selectedPoints()))
        // Marked so that Close asks before new elements made from points are lost.
        markModified();
    refillMadeElements(false);
}

void TObjectCoordinatesPage::PunktezuStrecken1Click()
{
    const std::vector<int> points = selectedPoints();
    // Distances need at least two selected points.
    if (!CurrentObject || points.size() < 2)
        return;
    if (ObjectPointsToDistances(*CurrentObject, points) > 0)
        // Marked so that Close asks before new elements made from points are lost.
        markModified();
    refillMadeElements(false);
}

void TObjectCoordinatesPage::PunktezuPunktwolke1Click()
{
    if (!CurrentObject || SelectedRows().empty())
        return;
    if (ObjectPointsToCloud(*CurrentObject, selectedPoints()) > 0)
        // Marked so that Close asks before new elements made from points are lost.
        markModified();
    refillMadeElements(true);
}

void TObjectCoordinatesPage::Attribute1Click()
{
    const std::vector<int> points = selectedPoints();
    if (!CurrentObject || !CurrentObject->Points || points.empty())
        return;
    KeepPointTicks();
    // The dialog is a shared instance, so its point numbers are cleared before this selection's
    // numbers are listed.
    TPointAttributeForm& dialog = PointAttributeForm();
    dialog.PointNumbers.clear();
    for (int index : points)
        dialog.PointNumbers << QString::number(CurrentObject->Points->Points[size_t(index)].PointNumber);
    dialog.PointList = CurrentObject->Points.get();
    dialog.CodeEdit = nullptr;
    // The dialog starts with the code of the first selected point.
    dialog.Code = CurrentObject->Points->Points[size_t(points.front())].PointCode;
    if (RunModal(dialog) != mrOK)
        return;
    // A held tick put back on a row overrode the flag the dialog had just set.
    model_->DropHeldTicks(points);
    // Refilled without asking about large objects, since the list was just shown.
    fillPointList(false);
    markModified();
}

void TObjectCoordinatesPage::Tabellekopieren1Click()
{
    if (!CurrentObject)
        return;
    // The table of the selected points goes to the system clipboard, with deviations when the page
    // shows them.
    QApplication::clipboard()->setText(ObjectPointTableText(*CurrentObject, selectedPoints(), form_.ShowDeviations));
}

void TObjectCoordinatesPage::BitBtn7Click()
{
    TBodyRecord* body = CurrentObject;
    if (!body)
        return;
    // The kind passed to ImportObjects is the 1-based position of the chosen filter, so the order
    // here fixes the formats. Example: choosing "STL (*.stl)" gives kind 3.
    const QStringList filters = {QStringLiteral("Tevo (*.xyz)"),        QStringLiteral("AICON (*.obc)"),
                                 QStringLiteral("STL (*.stl)"),         QStringLiteral("Ax.Ori (*.htm)"),
                                 QStringLiteral("Bundle (*.html)"),     QStringLiteral("Points XYZ (*.*)"),
                                 QStringLiteral("Individual format (*.*)")};
    // The file dialog proposes the folder and name of the object's last file.
    const QFileInfo proposed(body->BodyFile);
    const TFileChoice choice = ChooseOpenFile(this, QStringLiteral("Open file"), filters, proposed.path(), proposed.fileName());
    if (choice.File.isEmpty() || !QFileInfo::exists(choice.File))
        return;
    const int kind = std::clamp(choice.FilterIndex, 1, 7);
    TImportForm settings(this);
    settings.FileName = choice.File;
    settings.FormatName = filters[kind - 1];
    // Abort in the settings ends the import before anything is read.
    if (RunModal(settings) != mrOK)
        return;
    KeepPointTicks();
    int status = 0;
    TBodyRecord* read = ImportObjects(choice.File, &ProjectObjects, body, kind, status, &Services());
    // The transformation is taken whenever an object was returned, even when the status reports an
    // error.
    if (settings.SaveTransformation && read)
        TakeImportTransformation(*read);
    if (!read || status != 0) {
        ShowMessageBoxHelp(QStringLiteral("Error ") + QString::number(status) + QStringLiteral(" reading file"),
                           MessageKind::Error, ButtonSet({MessageButton::OK, MessageButton::Help}), kObjectPageHelp);
    } else {
        // The object read becomes current and remembers the file it came from.
        CurrentObject = read;
        read->BodyFile = choice.File;
        // Marked so that Close asks before the imported points are lost.
        markModified();
    }
    // The pages are refreshed after a failed import too.
    form_.RefreshPages();
}

void TObjectCoordinatesPage::BitBtn3Click()
{
    if (!objectPageDialogAvailable(QStringLiteral("TPointRasterForm")))
        return;
    KeepPointTicks();
    const int result = ObjectPageDialogs().Run(QStringLiteral("TPointRasterForm"), this,
                                               [](QDialog& d) {
                                                   // The raster dialog opens in point mode, not point
                                                   // cloud mode.
                                                   if (auto* raster = qobject_cast<TPointRasterForm*>(&d))
                                                       raster->SetPointCloudMode(false);
                                               });
    if (result == mrOK) {
        form_.FillObjectPage();
        refill();
    }
}

void TObjectCoordinatesPage::BitBtn9Click()
{
    KeepPointTicks();
    TFilterPointsForm filter(this);
    filter.SetPage(TFilterPointsForm::ObjectPointsPage);
    if (RunModal(filter) != mrOK)
        return;
    // A held tick put back on a row overrode the flags the filter set, and its deletions moved points.
    model_->DropHeldTicks();
    // After OK the project is marked modified whether or not the filter changed any point.
    markModified();
    form_.RefreshPages();
}

void TObjectCoordinatesPage::BitBtn4Click()
{
    if (!objectPageDialogAvailable(QStringLiteral("TTransformPointsForm")))
        return;
    KeepPointTicks();
    // The dialog takes this page's rows: with "Selection" only the selected rows' points.
    std::array<bool, 3> ticked{};  // points, cloud, triangles as the dialog ended
    const int result = ObjectPageDialogs().Run(QStringLiteral("TTransformPointsForm"), this, [this, &ticked](QDialog& d) {
        auto* transform = qobject_cast<TTransCoordForm*>(&d);
        if (!transform)
            return;
        // The dialog gets this page's list as its source of points only, not cloud or triangles.
        transform->SetSources(ListView3DCoords, true, false, false);
        // The three check boxes, as they stood when the dialog finished, decide which pages
        // RefillTransformedPages refills after OK.
        connect(transform, &QDialog::finished, this, [transform, &ticked] {
            ticked = {transform->cbObjectPoints->isChecked(), transform->cbPointCloud->isChecked(),
                      transform->cbTriangles->isChecked()};
        });
    });
    if (result == mrOK)
        RefillTransformedPages(form_, ticked[0], ticked[1], ticked[2]);
    // The object's extents are updated after Abort as well as after OK.
    if (CurrentObject)
        UpdateBodyExtents(*CurrentObject);
    form_.FillObjectPage();
}
