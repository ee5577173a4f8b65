/*
 * Shows the image points or object points of the project in a table view over a TPointTableModel,
 * beside a panel with the "All elements" box, the colour-map box and a combo box choosing which
 * image windows follow a clicked point. FillTable is the one place that sets TableKind and takes a
 * fresh snapshot through TakePointRows; the box clicks, RefreshView, edits and deletions all come
 * back through it. Editing, deleting and the point selection dialog write into the point lists
 * first, then refill or replace the model's rows and mark the project modified. The context menu's
 * actions also live on the view as shortcuts, and the event filter lets them win over the main
 * window's keys.
 */
#include "CoordinatesTableFrame.h"

#include "ChildForm.h"
#include "CoordinatesTable.h"
#include "FrameImageMeas.h"
#include "ImagePointEditForm.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "MainServices.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "PointEditForm.h"
#include "ProgramState.h"
#include "SelectionForm.h"
#include "TFrameObjectMeas.h"
#include "Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// nullptr both for no image and for an image whose window is not a TChildForm1, so callers need
// only one check.
TChildForm1* coordinatesWindowOf(const TImageRecord* image)
{
    return image ? dynamic_cast<TChildForm1*>(image->Window) : nullptr;
}

// Puts the number into the point-number edit of a measuring frame that is shown: a spin box, or
// the object frame's line edit.
void putPointNumber(TMainServices& host, const char* frameName, int number)
{
    // Only a visible frame is written to. The child types are tried in order: the image measuring
    // frame's spin box, then the object frame's line edit, then any spin box named EditPoint.
    TFrame* frame = host.Frame(QLatin1String(frameName));
    if (!frame || !frame->isVisible())
        return;
    if (auto* meas = frame->findChild<TFrameImageMeas*>())
        meas->EditPoint->setValue(number);
    else if (auto* objects = frame->findChild<TFrameObjectMeas*>())
        objects->EditPoint->setText(QString::number(number));
    else if (auto* edit = frame->findChild<QSpinBox*>(QStringLiteral("EditPoint")))
        edit->setValue(number);
}

// Does nothing when the image has no coordinates window or the projection fails. The pixel
// position is rounded in the default mode, so 103.5 gives 104 and 102.5 gives 102.
void zoomWindowAt(TImageRecord* image, const ObjectPointRecord& point)
{
    TChildForm1* window = coordinatesWindowOf(image);
    if (!window)
        return;
    ImagePointRecord projected;
    ImagePointRecord pixel;
    if (!ProjectObjectPoint(*image, point, projected, true, pixel))
        return;
    // Only centred at the window's scale: a zoom to the same scale left the window unmoved.
    window->CenterOnPoint(std::nearbyint(pixel.X), std::nearbyint(pixel.Y));
}

}  // namespace

TFramePoints::TFramePoints(TMainServices& host, QWidget* parent) : TFrame(host, parent)
{
    setWindowTitle(QStringLiteral("Coordinates"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The title row provides the caption panel and the help and close buttons; the string is the
    // help keyword.
    const TTitleRow title = AddTitleRow(*layout, QStringLiteral("Fenster_Punktkoordinaten"));
    Panel2 = title.Panel;
    spFrameHelp = title.Help;
    spCloseFrame = title.Close;
    spCloseFrame->setAutoRaise(true);
    spFrameHelp->setAutoRaise(true);

    auto* body = new QHBoxLayout;
    ListView1 = new QTableView(this);
    Model = new TPointTableModel(this);
    ListView1->setModel(Model);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are not edited in place; the only change made from the table itself is the column 0
    // check box, through the model's setData.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(true);
    ListView1->verticalHeader()->hide();
    // Row height is the font height plus 4, e.g. 16 gives 20.
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->horizontalHeader()->setSectionsClickable(true);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every row has the same height: the view never measures all rows.
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    body->addWidget(ListView1, 1);

    auto* display = new QGroupBox(QStringLiteral("Display"), this);
    display->setMinimumWidth(120);
    auto* side = new QVBoxLayout(display);
    CheckBox1 = new QCheckBox(display);
    ComboBox1 = new QComboBox(display);
    CheckBox2 = new QCheckBox(display);
    side->addWidget(CheckBox1);
    side->addWidget(ComboBox1);
    side->addWidget(CheckBox2);
    side->addStretch(1);
    body->addWidget(display);
    layout->addLayout(body, 1);

    PopupMenu1 = new QMenu(this);
    // Each action sits both in the popup and on the view. WidgetWithChildrenShortcut limits its
    // keys to the table having focus.
    auto add = [this](const QString& text, QKeySequence key, void (TFramePoints::*slot)()) {
        QAction* action = PopupMenu1->addAction(text);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ListView1->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    Bearbeiten1 = add(QStringLiteral("&Edit"), QKeySequence(Qt::Key_Return), &TFramePoints::Bearbeiten1Click);
    // Replaces the single shortcut set by add, so both Return and the keypad Enter open the
    // editor.
    Bearbeiten1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    add(QStringLiteral("&Delete"), QKeySequence::Delete, &TFramePoints::Loeschen1Click);
    PopupMenu1->addSeparator();
    add(QStringLiteral("Select &all"), QKeySequence(Qt::CTRL | Qt::Key_A), &TFramePoints::AlleAuswaehlen1Click);
    add(QStringLiteral("&Toggle selection"), QKeySequence(Qt::CTRL | Qt::Key_T), &TFramePoints::Auswahlumkehren1Click);
    Punkteauswaehlen1 =
        add(QStringLiteral("&Select points"), QKeySequence(Qt::CTRL | Qt::Key_P), &TFramePoints::Punkteauswaehlen1Click);
    PopupMenu1->addSeparator();
    add(QStringLiteral("Copy &table"), QKeySequence(Qt::CTRL | Qt::Key_C), &TFramePoints::TabelleKopieren1Click);
    // Needed so the view's own shortcuts can be given precedence in eventFilter.
    ListView1->installEventFilter(this);

    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });
    connect(ListView1, &QAbstractItemView::clicked, this, [this](const QModelIndex&) { ListView1Click(); });
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { Bearbeiten1Click(); });
    // Refreshed just before showing, so Edit's visibility and enabled state match the registered
    // dialogs and the current kind.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TFramePoints::updateCommands);
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFramePoints::ColumnClick);
    // Either box refills the table of the current kind; the colour map is applied inside
    // FillTable.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { FillTable(TableKind); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { FillTable(TableKind); });
    connect(spCloseFrame, &QToolButton::clicked, this, &TFramePoints::spCloseFrameClick);
}

// Only enabled, visible actions whose shortcut list contains the pressed combination are matched.
// Accepting ShortcutOverride makes Qt deliver the key to the view as a KeyPress instead of firing
// a competing shortcut; that KeyPress then triggers the action. Every other event goes to the base
// filter.
bool TFramePoints::eventFilter(QObject* watched, QEvent* event)
{
    // The table's own keys come before the main window's items of the same keys: Ctrl+C copies the
    // table, not the picture (both at once would be ambiguous and do nothing).
    if (watched == ListView1 && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action : ListView1->actions())
            if (action->isEnabled() && action->isVisible() && action->shortcuts().contains(pressed)) {
                if (event->type() == QEvent::ShortcutOverride)
                    event->accept();
                else
                    action->trigger();
                return true;
            }
    }
    return TFrame::eventFilter(watched, event);
}

// Resets the follow mode to "No image", the kind to image points and every column's sort direction
// to ascending. The first two columns are 80 wide, the rest 100.
void TFramePoints::InitFrame()
{
    Panel2->setText(QStringLiteral("Coordinates"));
    CheckBox1->setText(QStringLiteral("All elements"));
    CheckBox2->setText(QStringLiteral("Color map"));
    ComboBox1->clear();
    ComboBox1->addItems({QStringLiteral("No image"), QStringLiteral("Current image"), QStringLiteral("All images")});
    ComboBox1->setCurrentIndex(0);
    TableKind = 0;
    columnSign_.fill(1);
    QHeaderView* header = ListView1->horizontalHeader();
    for (int c = 0; c < PointTableColumns; ++c)
        header->resizeSection(c, c < 2 ? 80 : 100);
    updateCommands();
}

// Edit is visible when either editor dialog is registered but enabled only for the current kind's
// editor. For example, an object table with only the 2D editor registered shows Edit disabled.
void TFramePoints::updateCommands()
{
    const bool objectEditor = IsRegistered(QStringLiteral("TEdit3DPointForm"));
    const bool imageEditor = IsRegistered(QStringLiteral("TEdit2DpointForm"));
    Bearbeiten1->setVisible(objectEditor || imageEditor);
    Bearbeiten1->setEnabled(TableKind == ptObjectPoints ? objectEditor : imageEditor);
    Punkteauswaehlen1->setVisible(IsRegistered(QStringLiteral("TSelectForm")));
}

// Prefers the current row when it is selected; otherwise the lowest selected row, or -1 when none.
// With rows 5 and 2 selected and current row 7 unselected, the result is 2.
int TFramePoints::selectedRow() const
{
    const QItemSelectionModel* selection = ListView1->selectionModel();
    const QModelIndex current = ListView1->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    int first = -1;
    for (const QModelIndex& index : selection->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

// Empties the table but keeps TableKind, so the next RefreshView fills the same kind.
void TFramePoints::DropProject()
{
    Model->Fill(TableKind, {});
    Panel2->setText(QStringLiteral("Coordinates"));
}

void TFramePoints::RefreshView()
{
    FillTable(TableKind);
}

// The colour map is set before Fill so the new rows are painted with it. Fill leaves the rows
// unsorted, so every column's next click sorts ascending again. When the current record is
// missing, the table is empty and the previous title stays. Otherwise the first row is selected
// without moving the current index.
void TFramePoints::FillTable(int kind)
{
    TableKind = kind;
    std::vector<TPointRow> rows;
    const bool found = TakePointRows(kind, CheckBox1->isChecked(), rows);
    Model->SetColorMap(CheckBox2->isChecked());
    Model->Fill(kind, std::move(rows));
    columnSign_.fill(1);
    updateCommands();
    if (!found)
        return;
    Panel2->setText(PointTableTitle(kind, Model->Count()));
    if (Model->Count() > 0)
        ListView1->selectionModel()->select(Model->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The selection is cleared first, so an unknown number leaves nothing selected. Setting the
// current index with ClearAndSelect also makes ListView1Click's current-row test hold for this
// row.
void TFramePoints::SelectPoint(int number)
{
    ListView1->clearSelection();
    const int row = Model->RowOfNumber(number);
    if (row < 0)
        return;
    ListView1->setFocus();
    const QModelIndex index = Model->index(row, 0);
    ListView1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    ListView1->scrollTo(index, QAbstractItemView::EnsureVisible);
}

// Each column keeps its own direction: the first click sorts ascending, the next descending, and
// clicking other columns leaves it unchanged.
void TFramePoints::ColumnClick(int column)
{
    if (column < 0 || column >= PointTableColumns)
        return;
    const int sign = columnSign_[size_t(column)];
    Model->sort(column, sign > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    columnSign_[size_t(column)] = -sign;
}

// Acts only when the current row is also selected, so a Ctrl-click that deselects it does nothing.
// The row is copied because the model may be refilled while the point is followed.
void TFramePoints::ListView1Click()
{
    const QModelIndex current = ListView1->currentIndex();
    if (!current.isValid() || !ListView1->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return;
    const TPointRow row = Model->Row(current.row());
    const int follow = ComboBox1->currentIndex();
    // Image points are looked up by number in the current image, not in the row's own image.
    // Selected becomes -1 when the number is not there. With follow mode 2, every image's list
    // selects the same number and each window that has it is centred.
    if (TableKind == ptImagePoints) {
        putPointNumber(Host(), "FrameImageMeas", row.Number);
        int index = -1;
        if (CurrentImage && CurrentImage->ImagePoints) {
            index = IndexOfPointXY(*CurrentImage->ImagePoints, row.Number);
            CurrentImage->ImagePoints->Selected = index;
        }
        if (follow == 1) {
            if (TChildForm1* window = coordinatesWindowOf(CurrentImage); window && index >= 0)
                window->CenterOnImagePoint(index);
        } else if (follow == 2) {
            for (int i = 0; i < ProjectImages.Count(); ++i) {
                TImageRecord* image = ProjectImages.Object(i);
                if (!image || !image->ImagePoints)
                    continue;
                const int own = IndexOfPointXY(*image->ImagePoints, row.Number);
                image->ImagePoints->Selected = own;
                if (TChildForm1* window = coordinatesWindowOf(image); window && own >= 0)
                    window->CenterOnImagePoint(own);
            }
        }
        return;
    }
    // An object row whose object has gone or been renamed is ignored; a point number that is
    // missing clears the object's selection.
    TBodyRecord* body = BodyOfPointRow(row);
    if (!body || !body->Points)
        return;
    putPointNumber(Host(), "FrameObjectMeas", row.Number);
    ObjectPointRecord point;
    const int index = FindPointXYZ(*body->Points, row.Number, point);
    body->Points->Selected = index;
    if (index < 0)
        return;
    if (follow == 1) {
        zoomWindowAt(CurrentImage, point);
    } else if (follow == 2) {
        for (int i = 0; i < ProjectImages.Count(); ++i)
            zoomWindowAt(ProjectImages.Object(i), point);
    }
}

// updateCommands runs first because double-click and shortcuts reach here without opening the
// menu, so the enabled check must match the current kind.
void TFramePoints::Bearbeiten1Click()
{
    updateCommands();
    const int r = selectedRow();
    if (r < 0 || !Bearbeiten1->isEnabled())
        return;
    const TPointRow row = Model->Row(r);
    if (TableKind == ptImagePoints) {
        editImagePoint(row);
        return;
    }
    TBodyRecord* body = BodyOfPointRow(row);
    if (!body || !body->Points)
        return;
    ObjectPointRecord point;
    if (FindPointXYZ(*body->Points, row.Number, point) < 0)
        return;
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TEdit3DPointForm"));
    if (!factory)
        return;
    // The dialog is owned here and deleted on return; the editor receives a copy of the point and
    // the object's own list.
    std::unique_ptr<QDialog> dialog((*factory)(Host(), this));
    auto* editor = qobject_cast<TEdit3DPointForm*>(dialog.get());
    if (!editor)
        return;
    // The dialog stores into the object's own list on OK; its next-number and rename buttons use it.
    editor->Point = point;
    editor->PointList = body->Points.get();
    // A cancelled dialog still refreshes when Stored reports that it wrote to the list through its
    // own buttons.
    if (RunModal(*editor) != mrOK && !editor->Stored)
        return;
    FillTable(ptObjectPoints);
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// The image is found by the row's own image number, so editing works for rows of any image when
// all are shown.
void TFramePoints::editImagePoint(const TPointRow& row)
{
    TImageRecord* image = GetImageRecord(ProjectImages, row.ImageNumber);
    if (!image || !image->ImagePoints)
        return;
    ImagePointRecord point;
    const int index = FindPointXY(*image->ImagePoints, row.Number, point);
    const DialogFactory* factory = FindDialogFactory(QStringLiteral("TEdit2DpointForm"));
    if (index < 0 || !factory)
        return;
    std::unique_ptr<QDialog> dialog((*factory)(Host(), this));
    auto* editor = qobject_cast<TEdit2DpointForm*>(dialog.get());
    if (!editor)
        return;
    editor->EditPoint = point;
    editor->PointList = image->ImagePoints.get();
    editor->Editing = true;
    if (RunModal(*editor) != mrOK)
        return;
    // Stored at the index found before the dialog opened. The index is then invalidated so later
    // lookups by number see an edited number.
    image->ImagePoints->Points[size_t(index)] = editor->EditPoint;
    image->ImagePoints->InvalidatePointIndex();
    FillTable(ptImagePoints);
    if (CurrentProject)
        CurrentProject->Modified = true;
}

// Deletion goes by point number in each row's own list, and the rows are passed in shown order.
// The table is refilled even when nothing was deleted, but only a real deletion marks the project
// modified.
void TFramePoints::Loeschen1Click()
{
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    if (ShowMessageBox(QStringLiteral("Delete all selected points?"), MessageKind::Confirmation,
                       ButtonSet({MessageButton::Yes, MessageButton::No}),
                       ReturnAnswer(QuestionYes::ReplacesOtherData)) != mrYes)
        return;
    std::vector<int> positions;
    for (const QModelIndex& index : selected)
        positions.push_back(index.row());
    std::sort(positions.begin(), positions.end());
    std::vector<TPointRow> rows;
    rows.reserve(positions.size());
    for (int r : positions)
        rows.push_back(Model->Row(r));
    const int deleted = DeletePointRows(TableKind, rows);
    FillTable(TableKind);
    if (deleted > 0 && CurrentProject)
        CurrentProject->Modified = true;
}

void TFramePoints::AlleAuswaehlen1Click()
{
    ListView1->selectAll();
}

void TFramePoints::Auswahlumkehren1Click()
{
    if (Model->Count() == 0)
        return;
    // Toggles every cell of the whole table, so selected rows become unselected and the rest
    // selected.
    const QItemSelection all(Model->index(0, 0), Model->index(Model->Count() - 1, PointTableColumns - 1));
    ListView1->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

// The dialog receives the model's own captions and the rows as currently shown, in the view's sort
// order.
void TFramePoints::Punkteauswaehlen1Click()
{
    if (!IsRegistered(QStringLiteral("TSelectForm")))
        return;
    // The one dialog of the run: its number text, ticks and ranges come as the last caller left them.
    TSelectForm& form = SelectForm();
    QStringList captions;
    for (int c = 0; c < PointTableColumns; ++c)
        captions << Model->headerData(c, Qt::Horizontal).toString();
    std::vector<TPointRow> snapshot;
    form.SetRows(PointSelectionRows(*Model, snapshot), captions);
    form.HelpKeyword = QStringLiteral("Fenster_Punktkoordinaten");
    const int result = RunModal(form);
    // Taken in every case: the dialog's rows refer into the snapshot.
    SelectionRows back = form.TakeRows();
    if (result != mrOK)
        return;
    std::vector<int> selected;
    int switched = 0;
    // The dialog's order replaces the view's, so the column sort directions restart at ascending.
    Model->ReplaceRows(PointRowsFromSelection(TableKind, back, selected, switched));
    columnSign_.fill(1);
    QItemSelection selection;
    // Runs of consecutive positions become one range each, so {2, 3, 4, 7} gives two ranges, 2 to
    // 4 and 7, instead of four.
    for (size_t i = 0; i < selected.size();) {
        size_t end = i;
        while (end + 1 < selected.size() && selected[end + 1] == selected[end] + 1)
            ++end;
        selection.select(Model->index(selected[i], 0), Model->index(selected[end], PointTableColumns - 1));
        i = end + 1;
    }
    QItemSelectionModel* model = ListView1->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selected.empty()) {
        const QModelIndex first = Model->index(selected.front(), 0);
        // NoUpdate moves the current index to the first selected row without changing the
        // selection just made.
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        ListView1->scrollTo(first, QAbstractItemView::EnsureVisible);
    }
    if (switched > 0 && CurrentProject)
        CurrentProject->Modified = true;
}

void TFramePoints::TabelleKopieren1Click()
{
    // The separator is the first character of the system locale's decimal point. The text is built
    // from the lists again, not from the shown rows; an empty text leaves the clipboard unchanged.
    const QString text = PointTableText(TableKind, CheckBox1->isChecked(), QLocale::system().decimalPoint().at(0));
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TFramePoints::spCloseFrameClick()
{
    // Hidden through the host, which then refreshes the project tree and the other views.
    Host().ShowFrame(this, false);
    Host().UpdateProjectTree();
    Host().RefreshViews();
}

