/*
 * Shared widget helpers built around Qt widgets and the program's shared forms and settings. A
 * group box can carry a corner shape whose Window colour records whether the box is open or
 * collapsed, while dynamic properties on the box keep its open height. Check lists and list views
 * are matched against each other, or marked through the shared number dialog, whose last entry
 * dialogMarks reads back. One function-static sorter orders list views by a clicked column,
 * reading each column's sort kind from the header item and negating it after each sort. External
 * programs are started through a replaceable starter or QProcess, and the remaining helpers cover
 * points, a matrix grid and the residual colour scale.
 */
#include "UiHelpers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>

#include "Bodies.h"
#include "ChildForm.h"
#include "CommandFramework.h"
#include "ImagePoints.h"
#include "ImageWindows.h"
#include "ManualPages.h"
#include "Matrix33.h"
#include "MessageForms.h"
#include "ModalRun.h"
#include "ObjectPoints.h"
#include "PointAttributeForm.h"
#include "ProgramCommands.h"
#include "ProgramState.h"
#include "ScreenFit.h"
#include "SelectForms.h"
#include "MainServices.h"
#include "Services.h"
#include "Settings.h"
#include "StartScreen.h"
#include "StringUnit.h"
#include "Units.h"

#include <algorithm>
#include <cmath>
#include <memory>

// ---- Collapsible group boxes -------------------------------------------------------------------

namespace {

// Names of dynamic properties on the group box: the height and maximum height it had before
// collapsing, which open restores. Whether the height property is valid also tells whether the box
// has ever been collapsed.
const char* openHeightProperty = "tevoOpenHeight";
const char* openMaximumProperty = "tevoOpenMaximum";

// The shape's state is nothing but this Window palette colour, compared against the box's Window
// colour (open) and Highlight colour (collapsed).
QColor shapeColor(const QWidget* shape)
{
    return shape->palette().color(QPalette::Window);
}

// A widget's palette is set as a whole, so a copy is changed in its Window role and set back.
void setShapeColor(QWidget* shape, const QColor& color)
{
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, color);
    shape->setPalette(palette);
}

QColor boxColor(const QGroupBox* box)
{
    return box->palette().color(QPalette::Window);
}

QColor highlightColor(const QGroupBox* box)
{
    return box->palette().color(QPalette::Highlight);
}

void collapse(QGroupBox* box, QWidget* shape)
{
    // The open height is kept from an open box only: collapsing twice would keep 16, and it could never open.
    if (!box->property(openHeightProperty).isValid() || shapeColor(shape) == boxColor(box)) {
        box->setProperty(openHeightProperty, box->height());
        box->setProperty(openMaximumProperty, box->maximumHeight());
    }
    // Lowering the maximum before resizing keeps a layout from stretching the box past 16 pixels
    // again.
    box->setMaximumHeight(CollapsedGroupBoxHeight);
    box->resize(box->width(), CollapsedGroupBoxHeight);
    // From here on IsGroupBoxCollapsed, ToggleGroupBox and SetGroupBoxState read the shape as
    // collapsed.
    setShapeColor(shape, highlightColor(box));
}

void open(QGroupBox* box, QWidget* shape)
{
    const QVariant height = box->property(openHeightProperty);
    // Without a kept height the box stays as it is, rather than taking a height of 0.
    if (height.isValid()) {
        // The maximum is restored before the resize, because resize is bounded by the maximum
        // size; in the other order the box would stay 16 pixels high.
        box->setMaximumHeight(box->property(openMaximumProperty).toInt());
        box->resize(box->width(), height.toInt());
    }
    setShapeColor(shape, boxColor(box));
}

// The corner shape: a small round square, filled in its colour and framed, that toggles its box on
// mouse up.
class GroupBoxCorner : public QWidget {
public:
    // Parented to the box, so it is drawn on it and deleted with it. An invalid colour (the
    // default QColor) starts the shape in the box's colour, which reads as open. The event filter
    // on the box lets place() follow the box's resizes.
    GroupBoxCorner(QGroupBox* box, int side, int top, int right, const QColor& color)
        : QWidget(box), top_(top), right_(right)
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setShapeColor(this, color.isValid() ? color : boxColor(box));
        place();
        box->installEventFilter(this);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a left-button release toggles; presses and other buttons do nothing.
        if (event->button() == Qt::LeftButton)
            ToggleGroupBox(this);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setBrush(shapeColor(this));
        // The corner radius is a quarter of the side, e.g. 2.25 pixels for the default 9-pixel
        // side. The rectangle is shrunk by one pixel so the right and bottom frame lines fall
        // inside the widget.
        const qreal corner = width() / 4.0;
        painter.drawRoundedRect(QRectF(rect().adjusted(0, 0, -1, -1)), corner, corner);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Keeps the shape in the box's upper right corner.
        if (event->type() == QEvent::Resize && watched == parentWidget())
            place();
        // The base filter returns false, so the box still handles its own resize after the shape
        // has moved.
        return QWidget::eventFilter(watched, event);
    }

private:
    // Right-aligned inside the box: for a 200-pixel-wide box, side 9 and right 3, x = 200 − 9 − 3
    // = 188, y = top.
    void place() { move(parentWidget()->width() - width() - right_, top_); }

    int top_;
    int right_;
};

}  // namespace

QWidget* AddGroupBoxCorner(QGroupBox* box, int side, int top, int right, const QColor& color)
{
    // A null box yields a null shape; otherwise the box owns the returned widget.
    return box ? new GroupBoxCorner(box, side, top, right, color) : nullptr;
}

bool IsGroupBoxCollapsed(const QWidget* shape)
{
    // A null shape, or a parent that is not a group box, counts as not collapsed. A shape in a
    // colour of its own counts as open.
    const auto* box = shape ? qobject_cast<const QGroupBox*>(shape->parentWidget()) : nullptr;
    return box && shapeColor(shape) == highlightColor(box);
}

void ToggleGroupBox(QWidget* shape)
{
    // The box is found only as the shape's direct parent widget.
    auto* box = shape ? qobject_cast<QGroupBox*>(shape->parentWidget()) : nullptr;
    if (!box)
        return;
    // A shape in a colour of its own stands for an open box: opening a box never collapsed gave it a height of 0.
    if (shapeColor(shape) == boxColor(box) || !box->property(openHeightProperty).isValid())
        collapse(box, shape);
    else
        open(box, shape);
}

void SetGroupBoxState(QWidget* shape, int mode)
{
    auto* box = shape ? qobject_cast<QGroupBox*>(shape->parentWidget()) : nullptr;
    if (!box)
        return;
    // Modes 0 and 1 act whatever the colour: opening a box never collapsed only repaints its shape
    // in the box colour. Mode 2, unlike ToggleGroupBox, leaves a shape in a colour of its own as
    // it is. Other mode values do nothing.
    if (mode == 0) {
        collapse(box, shape);
    } else if (mode == 1) {
        open(box, shape);
    } else if (mode == 2) {
        if (shapeColor(shape) == boxColor(box))
            collapse(box, shape);
        else if (shapeColor(shape) == highlightColor(box))
            open(box, shape);
    }
}

// ---- Check lists, list views and list boxes ----------------------------------------------------

namespace {

bool isChecked(const QListWidgetItem* item)
{
    return item->checkState() == Qt::Checked;
}

void setChecked(QListWidgetItem* item, bool checked)
{
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Tree items keep a check state per column; only column 0 is used, matching the captions read by
// viewCaptions.
void setChecked(QTreeWidgetItem* item, bool checked)
{
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QStringList listTexts(const QListWidget* box)
{
    // Texts come in row order, so index i of the result pairs with item(i).
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->item(i)->text();
    return texts;
}

QStringList viewCaptions(const QTreeWidget* view)
{
    QStringList texts;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        texts << view->topLevelItem(i)->text(0);
    return texts;
}

std::vector<bool> dialogMarks(const QStringList& entries)
{
    // Reads the text and numbers that the shared number form kept from its last run, so it is only
    // meaningful right after RunNumberDialogAt returned OK; one mark per entry in entry order.
    const TDecodeNumbersForm& form = DecodeNumbersForm();
    return NumberSelectionMarks(form.NumberText, form.Numbers, entries);
}

}  // namespace

int RunNumberDialogAt(QWidget* control)
{
    TDecodeNumbersForm& form = DecodeNumbersForm();
    // The control's place within its parent, taken as a point of its own area.
    const QPoint at = control->mapToGlobal(control->pos());
    // Centres the form on the point horizontally, e.g. a 300-pixel form at x 500 gets its left
    // edge at 350.
    form.move(at.x() - form.width() / 2, at.y());
    // At a list near the screen's edge the dialog opened partly off the screen.
    KeepOnScreenWhenShown(form);
    return RunModal(form);
}

void MatchCheckedItems(QListWidget* source, QListWidget* target)
{
    if (!source || !target)
        return;
    // All target items are unchecked first, so afterwards only partners of checked source items
    // remain checked.
    for (int i = 0; i < target->count(); ++i)
        setChecked(target->item(i), false);
    // The target's texts are taken once; with duplicate texts, indexOf finds only the first, so
    // later rows of the same text stay unchecked.
    const QStringList targetTexts = listTexts(target);
    for (int i = 0; i < source->count(); ++i) {
        QListWidgetItem* item = source->item(i);
        if (!isChecked(item))
            continue;
        const qsizetype at = targetTexts.indexOf(item->text());
        if (at >= 0)
            setChecked(target->item(static_cast<int>(at)), true);
        else
            setChecked(item, false);
    }
}

void SetAllChecked(QListWidget* box, int mode)
{
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i) {
        QListWidgetItem* item = box->item(i);
        // Mode 0 unchecks every item, mode 1 checks every item, and any other mode flips each item
        // on its own, so a mixed list stays mixed but inverted.
        setChecked(item, mode == 0 ? false : mode == 1 ? true : !isChecked(item));
    }
}

int MatchCheckedListItems(QTreeWidget* source, QTreeWidget* target)
{
    if (!source || !target)
        return 0;
    for (int i = 0; i < target->topLevelItemCount(); ++i)
        setChecked(target->topLevelItem(i), false);
    const QStringList targetTexts = viewCaptions(target);
    int matched = 0;
    for (int i = 0; i < source->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = source->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        const qsizetype at = targetTexts.indexOf(item->text(0));
        if (at >= 0) {
            setChecked(target->topLevelItem(static_cast<int>(at)), true);
            // Each checked source row with a partner counts, so two checked source rows of the
            // same caption give 2 even though only one target row is checked.
            ++matched;
        } else {
            setChecked(item, false);
        }
    }
    return matched;
}

namespace {
// Asks for numbers and marks the list's items by them.
template <class Mark>
int selectListNumbers(QListWidget* box, Mark mark)
{
    // A null box returns 0 without opening the dialog. A result other than mrOK returns at once
    // and leaves every item as it was.
    if (!box)
        return 0;
    const int result = RunNumberDialogAt(box);
    if (result != mrOK)
        return result;
    const std::vector<bool> marks = dialogMarks(listTexts(box));
    for (int i = 0; i < box->count(); ++i)
        mark(box->item(i), marks[static_cast<size_t>(i)]);
    return result;
}
}  // namespace

int SelectCheckListNumbers(QListWidget* box)
{
    // Marks set the check state; a marked item is checked and an unmarked one unchecked.
    return selectListNumbers(box, [](QListWidgetItem* item, bool on) { setChecked(item, on); });
}

int SelectListBoxNumbers(QListWidget* box)
{
    // Marks set only the selection; the check states stay as they are.
    return selectListNumbers(box, [](QListWidgetItem* item, bool on) { item->setSelected(on); });
}

int SelectListViewNumbers(QTreeWidget* view, int mode)
{
    if (!view)
        return 0;
    // The view is not repainted row by row while its marks change, also after a cancel.
    view->setUpdatesEnabled(false);
    const int result = RunNumberDialogAt(view);
    // A mode outside 0..2 still runs the dialog and returns its result, but marks nothing.
    if (result == mrOK && mode >= 0 && mode <= 2) {
        const std::vector<bool> marks = dialogMarks(viewCaptions(view));
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            if (mode == 0 || mode == 2)
                setChecked(item, marks[static_cast<size_t>(i)]);
            if (mode == 1 || mode == 2)
                item->setSelected(marks[static_cast<size_t>(i)]);
        }
    }
    // There is no return between disabling and here, so updates come back on every path through
    // the function.
    view->setUpdatesEnabled(true);
    return result;
}

void InstallNumberSelectors()
{
    // The shared select forms reach this file's list-box selection only through the selector
    // registered here.
    SetListBoxNumbersSelector([](QListWidget* box) { return SelectListBoxNumbers(box); });
}

// ---- Sorting list views ------------------------------------------------------------------------

namespace {
// A custom role on the header item holds each column's tag; roles from Qt::UserRole up stay clear
// of Qt's own roles.
constexpr int columnTagRole = Qt::UserRole + 77;

// The conversion error of a sort or a reorder, reported with its message.
void reportConversionError(const QString& error)
{
    // An empty error means the conversion succeeded, and no box is shown.
    if (!error.isEmpty())
        ShowMessageBox(error, MessageKind::Error, ButtonSet({MessageButton::OK}));
}
}  // namespace

namespace {
class TGridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base item is painted first. Then only the bottom and right edges of each cell are
        // drawn, so neighbouring cells together form a full grid. The style hint returns the grid
        // colour as an int holding a QRgb. Falls back to the application style when the option has
        // no widget. save/restore keep the pen from leaking into later painting.
        QStyledItemDelegate::paint(painter, option, index);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int hint = style->styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget);
        painter->save();
        painter->setPen(QColor::fromRgba(static_cast<QRgb>(hint)));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};
}  // namespace

void ShowGridLines(QTreeView* view)
{
    // The delegate is parented to the view, so it is deleted with it; any earlier item delegate is
    // replaced.
    if (view)
        view->setItemDelegate(new TGridLineDelegate(view));
}

void SetColumnTag(QTreeWidget* view, int column, int tag)
{
    if (view)
        view->headerItem()->setData(column, columnTagRole, tag);
}

int ColumnTag(const QTreeWidget* view, int column)
{
    // A column never tagged reads 0 because an invalid QVariant converts to 0; a null view also
    // gives 0.
    return view ? view->headerItem()->data(column, columnTagRole).toInt() : 0;
}

int TListViewSorter::Compare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const
{
    // Uses the kind, sign and column left by the last ColumnClick, so calling it before any click
    // compares column 0 with kind 0.
    return CompareSortTexts(SortKind, SortSign, item1->text(SortColumn), item2->text(SortColumn));
}

void TListViewSorter::ColumnClick(QTreeWidget* view, int column)
{
    if (!view || column < 0 || column >= view->columnCount())
        return;
    const int tag = ColumnTag(view, column);
    SortKind = tag;
    // Sign of the tag: e.g. tag −3 gives −1, tag 0 gives 0. These three fields change even when
    // the conversion below is refused.
    SortSign = (tag > 0) - (tag < 0);
    SortColumn = column;
    QStringList texts;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        texts << view->topLevelItem(i)->text(column);
    // A refused conversion ends the click: the order and the column's direction stay.
    if (const QString error = SortConversionError(tag, texts); !error.isEmpty()) {
        reportConversionError(error);
        return;
    }

    // takeChildren removes the rows from the view and with them the selection and the current row,
    // so both are remembered first and applied again after the rows return.
    QTreeWidgetItem* current = view->currentItem();
    std::vector<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* item : view->selectedItems())
        selected.push_back(item);
    // The item objects themselves are moved, so each row keeps its texts, checks and data.
    QList<QTreeWidgetItem*> items = view->invisibleRootItem()->takeChildren();
    // stable_sort keeps rows that compare equal in their former order.
    std::stable_sort(items.begin(), items.end(),
                     [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return Compare(a, b) < 0; });
    view->addTopLevelItems(items);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    if (current)
        view->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);

    // The negated tag makes the next click sort the other way, e.g. 5, then −5, then 5; a tag of 0
    // stays 0.
    SetColumnTag(view, column, -tag);
}

void TListViewSorter::Bind(QTreeWidget* view)
{
    if (!view)
        return;
    // Qt's own sorting is switched off so only this sorter orders the rows.
    view->setSortingEnabled(false);
    view->header()->setSectionsClickable(true);
    // The view is the connection's context, so the connection ends with the view; the sorter
    // captured as this must live at least as long.
    connect(view->header(), &QHeaderView::sectionClicked, view, [this, view](int column) { ColumnClick(view, column); });
}

TListViewSorter& ListViewSorter()
{
    // A function-local static made on first call and shared by every view, so its fields describe
    // the last click on whichever view.
    static TListViewSorter sorter;
    return sorter;
}

// ---- Point arrays in the order of a list view --------------------------------------------------

void ReorderImagePoints(const QTreeWidget* view, std::vector<ImagePointRecord>* points)
{
    if (view && points)
        reportConversionError(ReorderPointsByRows(viewCaptions(view), *points));
}

void ReorderObjectPoints(const QTreeWidget* view, std::vector<ObjectPointRecord>* points)
{
    if (view && points)
        reportConversionError(ReorderPointsByRows(viewCaptions(view), *points));
}

// ---- Image windows -------------------------------------------------------------------------------

void SetImageWindowsMode(int index, std::uint8_t mode)
{
    const TImageWindowManager* manager = ImageWindowManager();
    // Without a window manager nothing changes. A non-negative index matching no window changes
    // nothing, and a negative one applies the mode to every window. The mode byte is passed on as
    // a TMeasureMode as it stands.
    if (!manager)
        return;
    const std::vector<TChildForm1*> windows = manager->Windows();
    for (int i = 0; i < static_cast<int>(windows.size()); ++i)
        if (index < 0 || i == index)
            windows[static_cast<size_t>(i)]->SetMeasuringMode(static_cast<TMeasureMode>(mode));
}

// ---- Programs, documents, manual and web site --------------------------------------------------

namespace {

ProgramStarter& programStarter()
{
    // Function-local static, empty until SetProgramStarter fills it; while empty, ShellOpen uses
    // QProcess.
    static ProgramStarter starter;
    return starter;
}

}  // namespace

bool ProgramExists(const QString& program)
{
    // A setting counts as existing when CommandProgram derives a non-empty program from it.
    return !CommandProgram(program).isEmpty();
}

void SetProgramStarter(ProgramStarter starter)
{
    // An empty function restores the QProcess path, because ShellOpen tests the starter before
    // each call.
    programStarter() = std::move(starter);
}

bool ShellOpen(const QString& program, const QStringList& arguments)
{
    // An empty program returns false before the starter or QProcess is called.
    if (program.isEmpty())
        return false;
    if (programStarter())
        return programStarter()(program, arguments);
    // startDetached runs the program without a shell and without waiting; the result only says
    // whether it started.
    return QProcess::startDetached(program, arguments);
}

bool StartProgramCommand(const QString& setting, const QStringList& documentArguments)
{
    TProgramCommand command;
    // A setting that does not parse into a command starts nothing and returns false.
    if (!ParseProgramCommand(setting, command))
        return false;
    return ShellOpen(command.Program, CommandArguments(command, documentArguments));
}

namespace {

void sayNotPdf(const QString& document)
{
    // The message and the document's path are separated by "\r".
    ShowMessageBox(QStringLiteral("The file is not a PDF document:\r") + document, MessageKind::Error,
                   ButtonBit(MessageButton::OK));
}

}  // namespace

void OpenPdfDocument(const QString& file)
{
    // The checks run in order: the file as given, the reader setting, the ".pdf" name, then the
    // content. The first failure shows its box and returns.
    if (!QFileInfo(file).isFile()) {
        ShowMessageBox(QStringLiteral("File could not be found"), MessageKind::Error, ButtonBit(MessageButton::OK));
        return;
    }
    if (!ProgramExists(ApplicationSettings.PDFreader)) {
        ShowMessageBox(QStringLiteral("No program found for displaying help file"), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        return;
    }
    QString document;
    // The absolute path, with its extension forced to ".pdf", goes into document.
    ForceExtension(QFileInfo(file).absoluteFilePath(), QStringLiteral(".pdf"), true, document);
    if (!QFileInfo(document).isFile()) {
        ShowMessageBox(QStringLiteral("File could not be found"), MessageKind::Error, ButtonBit(MessageButton::OK));
        return;
    }
    // Only a PDF goes to the reader: a program or script named like a worksheet is never handed on.
    if (!IsPdfDocument(document)) {
        sayNotPdf(document);
        return;
    }
    StartProgramCommand(ApplicationSettings.PDFreader, {document});
}

void OpenTeachingDocument(const QString& document)
{
    QString file, destination;
    SplitTeachingDocument(document, file, destination);
    // An empty destination opens the plain file; otherwise the destination is handed on with a
    // leading '#'.
    if (destination.isEmpty())
        OpenPdfDocument(file);
    else
        Services().OpenManualAt(file, QLatin1Char('#') + destination);
}

void OpenManualAtIn(const QString& file, const QString& keyword, const QStringList& folders)
{
    TProgramCommand reader;
    // The reader setting is parsed first, so a missing reader is reported before any manual
    // lookup.
    if (!ParseProgramCommand(ApplicationSettings.PDFreader, reader)) {
        ShowMessageBox(QStringLiteral("No program found for displaying help file"), MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        return;
    }
    QString missing;
    // The first lookup uses the name as given and reports what was missing. A failing second
    // lookup of the ".pdf" name returns without any box.
    if (LocateManualFile(file, folders, &missing).isEmpty()) {
        ShowMessageBox(QStringLiteral("Help file not found\r") + missing, MessageKind::Error,
                       ButtonBit(MessageButton::OK));
        return;
    }
    QString pdfName;
    ForceExtension(file, QStringLiteral(".pdf"), true, pdfName);
    QString document = LocateManualFile(pdfName, folders);
    if (document.isEmpty())
        return;
    document = QFileInfo(document).absoluteFilePath();
    if (!IsPdfDocument(document)) {
        sayNotPdf(document);
        return;
    }
    // Each reader is told the destination in its own form, named alone or as a command line; one
    // that opens a document only at a page gets the destination's page from the file beside it.
    const int page = ManualPageOf(ManualPagesFile(document), ManualDestination(keyword));
    ShellOpen(reader.Program, ManualCommandArguments(reader, keyword, document, page));
}

void OpenManualAt(const QString& file, const QString& keyword)
{
    // Looks the manual up in ResourceFolders().
    OpenManualAtIn(file, keyword, ResourceFolders());
}

bool OpenWebPage(const QString& address)
{
    // Both conditions are checked before anything starts; the address is the only document
    // argument.
    if (!IsWebAddress(address) || !ProgramExists(ApplicationSettings.Browser))
        return false;
    return StartProgramCommand(ApplicationSettings.Browser, {address});
}

bool OpenWebPageOrSay(const QString& address)
{
    // Only a failed OpenWebPage reaches the box below.
    if (OpenWebPage(address))
        return true;
    // Only the user's browser program opens pages; without one nothing starts, but the user is told.
    ShowMessageBox(QStringLiteral("No web browser found to open ") + address, MessageKind::Error,
                   ButtonBit(MessageButton::OK));
    return false;
}

bool OpenWebSite()
{
    // The product address goes through the same checks and message as any other address.
    return OpenWebPageOrSay(ProductWebSite());
}

// ---- Points, grids and colour scales -----------------------------------------------------------

void ShowWhetherKept(TMainServices& host, bool kept, const QString& notKept)
{
    // Writes to status field 2; an empty string clears it when the work was kept.
    host.ShowStatusText(2, kept ? QString() : notKept);
}

int StoreObjectPoint(TBodyRecord* body, const ObjectPointRecord& point, bool force)
{
    // A null body returns −1 and creates nothing.
    if (!body)
        return -1;
    if (!body->Points)
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
    ObjectPointRecord existing;
    const int index = FindPointXYZ(*body->Points, point.PointNumber, existing);
    // A negative index means the number is not in the list yet, so the point is added without a
    // question.
    if (force || index < 0)
        return AddOrReplacePointXYZ(*body->Points, point);
    const int answer = ShowMessageBox(QStringLiteral("Overwrite point") + QString::number(point.PointNumber)
                                          + QLatin1Char('?'),
                                      MessageKind::Confirmation, ButtonSet({MessageButton::Yes, MessageButton::No}),
                                      ReturnAnswer(QuestionYes::ReplacesOtherData));
    // Any answer other than Yes keeps the existing point and returns its index.
    if (answer == mrYes)
        return AddOrReplacePointXYZ(*body->Points, point);
    return index;
}

void ShowMatrixInGrid(const Matrix3x3& matrix, QTableWidget* grid, int width, int decimals)
{
    if (!grid)
        return;
    // The grid is grown to at least 3 × 3 and never shrunk; any cells beyond are left as they are.
    if (grid->rowCount() < 3)
        grid->setRowCount(3);
    if (grid->columnCount() < 3)
        grid->setColumnCount(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The matrix is indexed from 1, so cell (0, 0) shows element (1, 1).
            const QString text = FloatToText(width, decimals, matrix(i + 1, j + 1));
            // Existing items are reused, so their other settings stay; only missing cells get new
            // items.
            if (QTableWidgetItem* item = grid->item(i, j))
                item->setText(text);
            else
                grid->setItem(i, j, new QTableWidgetItem(text));
        }
    }
}

TResidualScaleStyle ResidualScaleStyle(ResidualKind kind, const LayoutParameters& layout)
{
    // Mends image-residual and deformation scales labelled in object units with the object limit's marker.
    TResidualScaleStyle style;
    switch (kind) {
    case ResidualKind::Image:
        style = {layout.ImageMinError, layout.ImageMaxError, layout.ResidualLimit, layout.DecimalsImage,
                 layout.MetricUnitsImage};
        break;
    case ResidualKind::Object:
        style = {layout.ObjectMinError, layout.ObjectMaxError, layout.ObjectResidualLimit, layout.DecimalsObject,
                 layout.MetricUnitsObject};
        break;
    case ResidualKind::Deformation:
        // Deformations take their own range and limit but the object decimals and unit.
        style = {layout.DeformationMinError, layout.DeformationMaxError, layout.DeformationLimit,
                 layout.DecimalsObject, layout.MetricUnitsObject};
        break;
    }
    return style;
}

namespace {

QColor toQColor(TColor color)
{
    int r = 0;
    int g = 0;
    int b = 0;
    SplitColorRGB(color, r, g, b);
    // The colour is built from its RGB parts only, so it is always opaque.
    return QColor(r, g, b);
}

// The position of value on a scale of the given pixel length; clamped so that a value far outside
// the range stays a whole number just off the scale.
int scalePosition(double value, double minimum, double maximum, int length)
{
    // Maps minimum to pixel 0 and maximum to length − 1, e.g. length 200, range 0..10, value 5
    // gives 99.5, rounded to 100. Value 30 gives 597, clamped to 200. The caller must ensure
    // maximum differs from minimum.
    const double x = (value - minimum) * (length - 1) / (maximum - minimum);
    return static_cast<int>(std::nearbyint(std::clamp(x, -1.0, static_cast<double>(length))));
}

}  // namespace

void DrawColorScale(QImage* ramp, QImage* labels, const TResidualScaleStyle& style, const QColor& labelColor)
{
    const double range = style.MaxError - style.MinError;
    // A NaN, infinite, zero or negative range skips the labels and the marker.
    const bool hasRange = std::isfinite(range) && range > 0;
    const auto format = [&](double value) {
        return FormatValueUnit(value, LengthFamily, style.Unit, 0, style.Decimals, true);
    };
    if (labels && !labels->isNull()) {
        labels->fill(labelColor);
        if (hasRange) {
            QPainter painter(labels);
            const QFontMetrics metrics(painter.font());
            const int W = labels->width();
            // The widest expected label is taken to be the one at the maximum; at least 1 keeps
            // the next division finite.
            const int textWidth = std::max(1, metrics.horizontalAdvance(format(style.MaxError)));
            // Label count: for a 600-pixel image and 30-pixel labels, columns = 13, n = 10, so 9
            // labels at the tenths. With 10 or fewer columns n becomes 2, giving one label in the
            // middle. The ends are never labelled.
            const int columns = static_cast<int>(W / (1.5 * textWidth));
            int n = ((columns - 1) / 10) * 10;
            if (n <= 0)
                n = 2;
            const double step = range / n;
            for (int k = 1; k < n; ++k) {
                const double e = style.MinError + k * step;
                const int x = scalePosition(e, style.MinError, style.MaxError, W);
                const QString text = format(e);
                painter.setPen(Qt::black);
                // Each text is centred on its tick, with the baseline 4 pixels plus the ascent
                // below the top; the tick runs from y 0 to 2.
                painter.drawText(x - metrics.horizontalAdvance(text) / 2, 4 + metrics.ascent(), text);
                painter.drawLine(x, 0, x, 2);
            }
            painter.setPen(Qt::red);
            const int marker = scalePosition(style.Limit, style.MinError, style.MaxError, W);
            // The limit marker spans the full height; a limit outside the range lands at −1 or W,
            // just off the image.
            painter.drawLine(marker, 0, marker, labels->height() - 1);
        }
    }
    if (ramp && !ramp->isNull()) {
        const int W = ramp->width();
        int threshold = 0;
        if (hasRange)
            threshold = static_cast<int>(std::trunc(std::clamp(255.0 * (style.Limit - style.MinError) / range, -1.0, 256.0)));
        for (int x = 0; x < W; ++x) {
            // Palette index from 0 at the left edge to 255 at the right edge; a one-pixel-wide
            // image uses index 0 only.
            const int index = W > 1 ? static_cast<int>(255.0 * x / (W - 1)) : 0;
            const QColor color =
                toQColor(GetPaletteColor(index, LayoutSettings.ColorMap, threshold, LayoutSettings.ColorLeft,
                                         LayoutSettings.ColorRight));
            for (int y = 0; y < ramp->height(); ++y)
                ramp->setPixelColor(x, y, color);
        }
    }
}

QMenu* AttachSelectionPopup(QListWidget* box, const QString& all, const QString& none, const QString& toggle,
                            const std::function<void(int mode)>& select)
{
    auto* menu = new QMenu(box);
    const QString captions[3] = {all, none, toggle};
    // Captions and modes are paired by position: all 1, none 0, toggle 2.
    const int modes[3] = {1, 0, 2};
    for (int i = 0; i < 3; ++i) {
        const int mode = modes[i];
        // Each action gets its own copy of select and its mode.
        QObject::connect(menu->addAction(captions[i]), &QAction::triggered, box, [select, mode] { select(mode); });
    }
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QListWidget::customContextMenuRequested, box,
                     [box, menu](const QPoint& at) { menu->popup(box->viewport()->mapToGlobal(at)); });
    return menu;
}

int AskSingleValue(const QString& message, const QString& label, QString& value, int buttonMode)
{
    TMessageForm& question = MessageForm();
    // The form is shared, so every field the question uses is set again on each call.
    question.LabelMessage->setText(message);
    question.LabelValue1->setText(label);
    question.EditValue1->setText(value);
    question.LabelValue1->show();
    question.EditValue1->show();
    question.LabelValue2->hide();
    question.EditValue2->hide();
    question.ButtonMode = static_cast<std::uint8_t>(buttonMode);
    const int result = RunModal(question);
    // The edit's text is written back whatever the result, so after a cancel value holds whatever
    // the user had typed.
    value = question.EditValue1->text();
    return result;
}

QStringList ProjectImageKeys()
{
    QStringList keys;
    // Keys in the collections' own index order, which is the order the choosers show.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        keys << ProjectImages.Key(i);
    return keys;
}

QStringList ProjectObjectKeys()
{
    QStringList keys;
    for (int i = 0; i < ProjectObjects.Count(); ++i)
        keys << ProjectObjects.Key(i);
    return keys;
}

bool EditPointAttributes(const QStringList& numbers, int code, TCoordinateListXYZ* points)
{
    TPointAttributeForm& form = PointAttributeForm();
    // The form's inputs are set before it runs.
    form.PointNumbers = numbers;
    form.Code = code;
    form.PointList = points;
    form.CodeEdit = nullptr;
    const int result = RunModal(form);
    // The point list is cleared from the form after the run, so the shared form keeps no pointer
    // to it.
    form.PointList = nullptr;
    if (result != mrOK)
        return false;
    // The project is marked modified only after OK, and only when a project exists.
    if (CurrentProject)
        CurrentProject->Modified = true;
    return true;
}

void AddCloseHelpButtons(QWidget* dialog, QBoxLayout* row, QPushButton*& close, QPushButton*& help)
{
    // Both buttons are parented to the dialog, added after any widgets already in the row, and
    // handed back through the references.
    close = new QPushButton(QStringLiteral("Close"), dialog);
    help = new QPushButton(QStringLiteral("Help"), dialog);
    row->addWidget(close);
    row->addWidget(help);
}
