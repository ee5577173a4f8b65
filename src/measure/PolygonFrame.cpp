/*
 * Shows and edits the polygons of one body, FrameObject, through the PolygonEdits functions, then
 * rebuilds its lists from the record with ShowPolygon, which also redraws every image window.
 * PrepareFrame must run when the frame is shown: it picks the object, fills the lists, turns on
 * drawing of object points, labels and polygons, and puts the current image's window into
 * SelectObjectPoint mode, which CleanUp undoes. Clicks in that window reach TakeNearestPoint
 * through the receiver registered in the constructor. Dialogs and help are reached only through
 * the std::function members, so an unset one makes its button do nothing or fall back.
 */
#include "PolygonFrame.h"

#include "Bodies.h"
#include "ChildForm.h"
#include "ImageMouse.h"
#include "ImageWindowHost.h"
#include "ImageWindows.h"
#include "KeyChoiceList.h"
#include "MeasureFrameParts.h"
#include "MessageForms.h"
#include "ObjectPointCompute.h"
#include "PolygonEdits.h"
#include "ProgramState.h"
#include "Settings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The manual keyword shared by the help button and the help of the confirmation boxes.
const QString kPolygonHelpKeyword = QStringLiteral("Messen_Polygone");

// Rows come back ascending whatever order the user selected them in, so included numbers follow
// the object-point list's order.
std::vector<int> polygonSelectedRows(const QListWidget& list)
{
    std::vector<int> rows;
    for (const QListWidgetItem* item : list.selectedItems())
        rows.push_back(list.row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}
}  // namespace

TFramePolygons::TFramePolygons(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    Panel2 = new QLabel;
    Panel1 = NewFrameCloseButton();
    spCloseFrame = NewFrameCloseCross();
    spFrameHelp = NewFrameToolButton(QStringLiteral("?"), QStringLiteral("Help"));
    AddFrameTitle(layout, Panel2, {spFrameHelp, Panel1, spCloseFrame});

    const auto tool = NewFrameToolButton;
    auto* selection = GroupBox3 = new QGroupBox(QStringLiteral("Selection"));
    auto* selectionLayout = new QVBoxLayout(selection);
    selectionLayout->addWidget(new QLabel(QStringLiteral("Polygons")));
    // A row reached with the keys in any of the three lists is taken as a click on it.
    const auto polygonChosen = [this](int row) {
        if (FrameObject && SelectPolygon(*FrameObject, row))
            ShowPolygon(FrameObject->Polygons->Current);
    };
    PolygonListBox = NewKeyChoiceList(polygonChosen);
    selectionLayout->addWidget(PolygonListBox);
    auto* polygonButtons = new QHBoxLayout;
    spNewPolygon = tool(QStringLiteral("+"), QStringLiteral("Create new polygon"));
    spDeletePolygon = tool(QStringLiteral("-"), QStringLiteral("Delete polygon"));
    spClosePolygon = tool(QStringLiteral("o"), QStringLiteral("Close polygon"));
    spClosePolygon->setCheckable(true);
    SpeedButton4 = tool(QStringLiteral("..."), QStringLiteral("Properties"));
    for (QToolButton* b : {spNewPolygon, spDeletePolygon, spClosePolygon, SpeedButton4})
        polygonButtons->addWidget(b);
    polygonButtons->addStretch(1);
    selectionLayout->addLayout(polygonButtons);
    layout->addWidget(selection);

    auto* object = GroupBox2 = new QGroupBox(QStringLiteral("Object"));
    auto* objectLayout = new QGridLayout(object);
    objectLayout->addWidget(new QLabel(QStringLiteral("Polygon points")), 0, 0);
    objectLayout->addWidget(new QLabel(QStringLiteral("Object points")), 0, 2);
    const auto polygonPointChosen = [this](int row) {
        // The row holds a point number, not an index into Points, so FindPointXYZ looks up the
        // index by number before it becomes the selection.
        if (FrameObject && FrameObject->Points && PolyPointList->item(row)) {
            ObjectPointRecord found;
            const int number = PolyPointList->item(row)->text().toInt();
            FrameObject->Points->Selected = FindPointXYZ(*FrameObject->Points, number, found);
            redraw();
        }
    };
    // ShowObjectPointList fills this list from Points in order, so its row is used directly as the
    // selected index.
    const auto objectPointChosen = [this](int row) {
        if (FrameObject && FrameObject->Points) {
            FrameObject->Points->Selected = row;
            redraw();
        }
    };
    PolyPointList = NewKeyChoiceList(polygonPointChosen);
    ObjectPointListBox = NewKeyChoiceList(objectPointChosen);
    // Several rows can be selected in both point lists; Include and Exclude act on all of them, Up
    // and Down only on the current row.
    PolyPointList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ObjectPointListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    objectLayout->addWidget(PolyPointList, 1, 0);
    objectLayout->addWidget(ObjectPointListBox, 1, 2);
    auto* pointButtons = new QVBoxLayout;
    IncludeButton = tool(QStringLiteral("<"), QStringLiteral("Add point"));
    ExcludeButton = tool(QStringLiteral(">"), QStringLiteral("Delete point"));
    SpeedButton1 = tool(QStringLiteral("Up"), QStringLiteral("Move up selected objects"));
    SpeedButton2 = tool(QStringLiteral("Down"), QStringLiteral("Move down selected objects"));
    SpeedButton3 = tool(QStringLiteral("Rev"), QStringLiteral("Reverse order"));
    for (QToolButton* b : {IncludeButton, ExcludeButton, SpeedButton1, SpeedButton2, SpeedButton3})
        pointButtons->addWidget(b);
    pointButtons->addStretch(1);
    objectLayout->addLayout(pointButtons, 1, 1);
    layout->addWidget(object, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1 = new QPushButton(QStringLiteral("Close")));
    layout->addLayout(bottom);

    // Returns true only when the box answers mrYes; any other answer leaves the data unchanged in
    // both callers.
    Ask = [](const QString& text) {
        // The delete question keeps the polygon unless the user says Yes.
        const QuestionYes yes = text.startsWith(QLatin1String("Delete")) ? QuestionYes::ReplacesOtherData
                                                                         : QuestionYes::KeepsRequestedWork;
        return ShowMessageBoxHelp(text, MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                                  ReturnAnswer(yes), kPolygonHelpKeyword) == mrYes;
    };

    // All three close controls share one handler, which does nothing while Closed is unset.
    for (QAbstractButton* close : std::initializer_list<QAbstractButton*>{spCloseFrame, Panel1, BitBtn1})
        connect(close, &QAbstractButton::clicked, this, [this] {
            if (Closed)
                Closed();
        });
    connect(spFrameHelp, &QToolButton::clicked, this, &TFramePolygons::HelpClick);
    // The filter goes on the viewport because a list view's mouse events arrive there, not at the
    // list widget itself.
    PolygonListBox->viewport()->installEventFilter(this);
    connect(spNewPolygon, &QToolButton::clicked, this, &TFramePolygons::NewPolygonClick);
    connect(spDeletePolygon, &QToolButton::clicked, this, &TFramePolygons::DeletePolygonClick);
    connect(spClosePolygon, &QToolButton::clicked, this, &TFramePolygons::ClosePolygonClick);
    connect(IncludeButton, &QToolButton::clicked, this, &TFramePolygons::IncludeClick);
    connect(ExcludeButton, &QToolButton::clicked, this, &TFramePolygons::ExcludeClick);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { MoveClick(-1); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { MoveClick(1); });
    connect(SpeedButton3, &QToolButton::clicked, this, &TFramePolygons::ReverseClick);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFramePolygons::StyleClick);
    connect(PolygonListBox, &QListWidget::itemClicked, this,
            [this, polygonChosen](QListWidgetItem* item) { polygonChosen(PolygonListBox->row(item)); });
    connect(ObjectPointListBox, &QListWidget::itemClicked, this,
            [this, objectPointChosen](QListWidgetItem* item) { objectPointChosen(ObjectPointListBox->row(item)); });
    connect(PolyPointList, &QListWidget::itemClicked, this,
            [this, polygonPointChosen](QListWidgetItem* item) { polygonPointChosen(PolyPointList->row(item)); });
    // Clicks arrive whether or not the frame is shown; only a visible frame turns them into a
    // polygon point.
    RegisterMeasureReceiver(TMeasureMode::SelectObjectPoint, [this](TMeasureClick& click) {
        if (isVisible())
            TakeNearestPoint(click.ObjectPoint.PointNumber);
    });
}

TFramePolygons::~TFramePolygons()
{
    // Registers an empty function for the mode, replacing the lambda that captures this frame.
    RegisterMeasureReceiver(TMeasureMode::SelectObjectPoint, {});
}

void TFramePolygons::InitFrame()
{
    Panel2->setText(QStringLiteral("Polygons"));
}

void TFramePolygons::redraw()
{
    if (TImageWindowManager* windows = ImageWindowManager())
        windows->RedrawAllImageWindows();
}

void TFramePolygons::ShowPolygon(int index)
{
    if (!FrameObject || !FrameObject->Polygons)
        return;
    TPolygonList& list = *FrameObject->Polygons;
    // Both lists are rebuilt from the record, so the widgets hold no state of their own; an index
    // outside the list leaves the polygon list empty and sets Current to -1.
    PolygonListBox->clear();
    // Mends the point numbers of a deleted only polygon staying listed: cleared for any index.
    PolyPointList->clear();
    spClosePolygon->setChecked(false);
    if (index >= 0 && index < list.Count()) {
        list.Current = index;
        // Items are added in list order, so a row of PolygonListBox equals the polygon's index in
        // the list.
        for (int i = 0; i < list.Count(); ++i)
            PolygonListBox->addItem(list.Key(i));
        PolygonListBox->setCurrentRow(index);
        if (const TPolygonRecord* polygon = CurrentPolygonOf(*FrameObject)) {
            spClosePolygon->setChecked(polygon->Closing);
            for (int n : polygon->PointNumbers)
                PolyPointList->addItem(QString::number(n));
        }
    } else {
        list.Current = -1;
    }
    // Redrawing after every rebuild keeps all image windows in step with the edit just made.
    redraw();
}

void TFramePolygons::ShowObjectPointList()
{
    ObjectPointListBox->clear();
    if (!FrameObject || !FrameObject->Points)
        return;
    for (const ObjectPointRecord& p : FrameObject->Points->Points)
        ObjectPointListBox->addItem(QString::number(p.PointNumber));
}

void TFramePolygons::PrepareFrame()
{
    // The command chose the object; a new current image keeps it. Only an object that is no longer
    // the project's (deleted meanwhile) gives way to the current one, which it may not outlive.
    if (!FrameObject || ProjectObjects.IndexOfObject(FrameObject) < 0)
        FrameObject = CurrentObject;
    ImageWindowHost().UpdateQuickHelp(10);
    PolygonListBox->clear();
    // Mends an object without polygons still listing the previous object's polygon points.
    PolyPointList->clear();
    if (FrameObject && FrameObject->Polygons)
        ShowPolygon(FrameObject->Polygons->Current);
    ShowObjectPointList();
    // Drawing is switched on for object points, their labels and polygons, so the points that can
    // be clicked are visible; CleanUp does not switch it off again.
    LayoutSettings.ObjectPoint.Show = true;
    LayoutSettings.ObjectPoint.ShowLabels = true;
    LayoutSettings.Polygon.Show = true;
    // measuringWindow_ is a QPointer, so it reads as null once the window is destroyed, and
    // PrepareFrame and CleanUp then skip it.
    measuringWindow_ = ImageWindowOf(CurrentImage);
    if (measuringWindow_) {
        // The window fits the area the frame leaves (the main window recomputes it as the dock shows).
        measuringWindow_->SizeImageWindow(true, 0, 0, measuringWindow_->Scale());
        measuringWindow_->SetMeasuringMode(TMeasureMode::SelectObjectPoint);
        measuringWindow_->SetModeCursor(TMeasureMode::SelectObjectPoint);
    }
}

void TFramePolygons::CleanUp()
{
    // The mode is reset only while it is still this frame's, so a mode another tool set meanwhile
    // is left alone.
    if (measuringWindow_ && measuringWindow_->Mode() == TMeasureMode::SelectObjectPoint) {
        measuringWindow_->SetMeasuringMode(TMeasureMode::Nothing);
        measuringWindow_->SetModeCursor(TMeasureMode::Nothing);
    }
    measuringWindow_ = nullptr;
}

void TFramePolygons::DropProject()
{
    CleanUp();
    // With no object, every click handler returns at its first check until PrepareFrame picks one
    // again.
    FrameObject = nullptr;
    PolygonListBox->clear();
    PolyPointList->clear();
    ObjectPointListBox->clear();
}

void TFramePolygons::ForgetRecord(const TFreedRecord& freed)
{
    if (freed.Is(FrameObject))
        DropProject();
}

void TFramePolygons::TakeNearestPoint(int number)
{
    // Without a current polygon no question is asked and the click is dropped.
    if (!FrameObject || !CurrentPolygonOf(*FrameObject))
        return;
    // The question reads, for example, "Add point 17 to polygon?"; only Yes appends the number.
    if (!Ask(QStringLiteral("Add point ") + QString::number(number) + QStringLiteral(" to polygon?")))
        return;
    AppendClickedPolygonPoint(*FrameObject, number);
    ShowPolygon(FrameObject->Polygons->Current);
}

void TFramePolygons::NewPolygonClick()
{
    if (!FrameObject || !EditNewPolygon)
        return;
    // A cancelled dialog returns nil and nothing is added; the lists are still rebuilt below when
    // the body has a polygon list.
    if (std::unique_ptr<TPolygonRecord> polygon = EditNewPolygon(*FrameObject))
        AddNewPolygon(*FrameObject, std::move(polygon));
    // The list shows the polygons again, the last (a new one) current.
    if (FrameObject->Polygons)
        ShowPolygon(FrameObject->Polygons->Count() - 1);
}

void TFramePolygons::DeletePolygonClick()
{
    // The list's highlighted row is required as well, since that row, not only Current, decides
    // which polygon goes.
    if (!FrameObject || !CurrentPolygonOf(*FrameObject) || PolygonListBox->currentRow() < 0)
        return;
    if (!Ask(QStringLiteral("Delete polygon ")))
        return;
    // Selecting the highlighted row first makes the deleted polygon the one the user sees marked.
    SelectPolygon(*FrameObject, PolygonListBox->currentRow());
    DeleteCurrentPolygon(*FrameObject);
    // After deletion Current is the last remaining polygon or -1, which ShowPolygon turns into
    // empty lists.
    ShowPolygon(FrameObject->Polygons->Current);
}

void TFramePolygons::ClosePolygonClick()
{
    // The check box has already toggled when clicked is emitted, so its state is the requested
    // value; redraw only on a real change.
    if (FrameObject && SetCurrentPolygonClosed(*FrameObject, spClosePolygon->isChecked()))
        redraw();
}

void TFramePolygons::IncludeClick()
{
    TPolygonRecord* polygon = FrameObject ? CurrentPolygonOf(*FrameObject) : nullptr;
    if (!polygon)
        return;
    std::vector<int> numbers;
    // Example: object rows 1 and 3 holding 12 and 14, inserted at point row 1 of [5,6], give
    // [5,14,12,6]; with no current point row they give [5,6,12,14].
    for (int row : polygonSelectedRows(*ObjectPointListBox))
        numbers.push_back(ObjectPointListBox->item(row)->text().toInt());
    // With no object points selected the insert changes nothing, but the lists are still rebuilt
    // and the project marked below.
    InsertPolygonPoints(*polygon, PolyPointList->currentRow(), numbers);
    ShowPolygon(FrameObject->Polygons->Current);
    MarkProjectModifiedFlag();
}

void TFramePolygons::ExcludeClick()
{
    TPolygonRecord* polygon = FrameObject ? CurrentPolygonOf(*FrameObject) : nullptr;
    if (!polygon)
        return;
    // Only the current polygon's selected point rows are removed; the object-point list is not
    // consulted.
    RemovePolygonPoints(*polygon, polygonSelectedRows(*PolyPointList));
    ShowPolygon(FrameObject->Polygons->Current);
    MarkProjectModifiedFlag();
}

void TFramePolygons::MoveClick(int step)
{
    TPolygonRecord* polygon = FrameObject ? CurrentPolygonOf(*FrameObject) : nullptr;
    if (!polygon)
        return;
    // Example: current row 2 with step -1 swaps rows 1 and 2 and returns 1; at row 0 it returns -1
    // and the lists stay as they are.
    const int moved = MovePolygonPoint(*polygon, PolyPointList->currentRow(), step);
    if (moved < 0)
        return;
    ShowPolygon(FrameObject->Polygons->Current);
    // The rebuild lost the current row, so it is set to the moved number, letting repeated clicks
    // keep moving the same point.
    PolyPointList->setCurrentRow(moved);
}

void TFramePolygons::ReverseClick()
{
    TPolygonRecord* polygon = FrameObject ? CurrentPolygonOf(*FrameObject) : nullptr;
    if (!polygon)
        return;
    ReversePolygonPoints(*polygon);
    ShowPolygon(FrameObject->Polygons->Current);
    MarkProjectModifiedFlag();
}

void TFramePolygons::StyleClick()
{
    const TPolygonRecord* polygon = FrameObject ? CurrentPolygonOf(*FrameObject) : nullptr;
    if (!polygon || !EditStyle)
        return;
    // The dialog edits a copy; the polygon's style changes only after EditStyle returns true.
    GraphStyle style = polygon->PolygonStyle;
    if (EditStyle(style) && SetCurrentPolygonStyle(*FrameObject, style))
        ShowPolygon(FrameObject->Polygons->Current);
}

void TFramePolygons::PolygonDoubleClick()
{
    if (!FrameObject || !EditObjectProperties)
        return;
    // A cancelled dialog leaves the lists and the modified flag untouched.
    if (!EditObjectProperties(3))
        return;
    MarkProjectModifiedFlag();
    // The dialog may have deleted the object: the frame then has none.
    if (FrameObject && FrameObject->Polygons)
        ShowPolygon(FrameObject->Polygons->Current);
}

bool TFramePolygons::eventFilter(QObject* watched, QEvent* event)
{
    // Every double click on the viewport is consumed, so the view never sees it; only a left
    // double click over an item opens the dialog.
    if (watched == PolygonListBox->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && PolygonListBox->itemAt(mouse->position().toPoint()))
            PolygonDoubleClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFramePolygons::HelpClick()
{
    if (ShowHelp)
        ShowHelp(10, kPolygonHelpKeyword);
    else
        ImageWindowHost().ShowQuickHelp(10, kPolygonHelpKeyword);
}
