#pragma once
// Helpers that forms and frames all over the program share: collapsible group boxes, check lists
// and list views matched or selected by point number, sorting list views by a clicked column,
// point arrays put into a sorted list's order, starting the PDF reader, the manual and the web
// browser, storing an object point with an overwrite question, a 3 x 3 matrix in a grid and the
// colour scale of the residual displays. The rules live in UiHelperRules.h.

#include "UiHelperRules.h"

#include <QObject>

#include <QColor>
#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QGroupBox;
class QImage;
class QListWidget;
class QMenu;
class QPushButton;
class QTableWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TBodyRecord;
class TCoordinateListXYZ;
class TMainServices;
struct ImagePointRecord;
struct LayoutParameters;
struct Matrix3x3;
struct ObjectPointRecord;

// ---- Forms kept for the whole run ---------------------------------------------------------------

// The form in the slot, made on first use. The reset function (which empties the slots) is
// registered to run before the application object goes, since widgets must go first.
template <class Form>
Form& KeptForm(std::unique_ptr<Form>& slot, void (*reset)())
{
    if (!slot) {
        static const bool registered = [reset] {
            qAddPostRoutine(reset);
            return true;
        }();
        (void)registered;
        slot = std::make_unique<Form>();
    }
    return *slot;
}

// ---- Collapsible group boxes -------------------------------------------------------------------
// A group box carries a small round-square corner shape; its colour tells the state: the box's own
// colour while open (or a colour of its own until first collapsed), the highlight colour while
// collapsed (16 pixels high).

inline constexpr int CollapsedGroupBoxHeight = 16;

// Makes the corner shape of the box, side x side pixels, its top at `top` and its right edge `right`
// pixels inside the box's, filled in `color` (the box's colour when none is given); a click on it
// (mouse up) toggles the box.
QWidget* AddGroupBoxCorner(QGroupBox* box, int side = 9, int top = 3, int right = 3, const QColor& color = {});
// Toggles the box of the shape; nothing unless the shape's parent is a group box.
void ToggleGroupBox(QWidget* shape);
// 0 collapse, 1 open (whatever the state), 2 toggle (nothing when the shape has neither colour).
void SetGroupBoxState(QWidget* shape, int mode);
bool IsGroupBoxCollapsed(const QWidget* shape);

// ---- Check lists, list views and list boxes ----------------------------------------------------
// A check list is a QListWidget with checkable items, a list box a QListWidget, a list view a
// QTreeWidget whose captions (column 0) are point numbers where numbers are meant.

// Unchecks target, then checks for each checked source item the first target item of the same text
// (letter case counting); a source item without a partner is unchecked.
void MatchCheckedItems(QListWidget* source, QListWidget* target);
// Mode 0 unchecks, 1 checks, any other value inverts every item.
void SetAllChecked(QListWidget* box, int mode);
// A pop-up of three entries on the list box, made as its child: select all (mode 1), none (0) and
// toggle (2), each handed to select.
QMenu* AttachSelectionPopup(QListWidget* box, const QString& all, const QString& none, const QString& toggle,
                            const std::function<void(int mode)>& select);
// MatchCheckedItems on two list views' captions; the number of source items that found a partner.
int MatchCheckedListItems(QTreeWidget* source, QTreeWidget* target);

// Ask for point numbers (TDecodeNumbersForm below the control) and mark the entries whose text is
// one of them. The dialog's modal result; 0 for a missing control. List view modes: 0 check,
// 1 select, 2 check and select; a higher mode changes nothing.
int SelectCheckListNumbers(QListWidget* box);
// The number dialog alone, placed below the control's position; its modal result.
int RunNumberDialogAt(QWidget* control);
int SelectListViewNumbers(QTreeWidget* view, int mode);
int SelectListBoxNumbers(QListWidget* box);
// Installs SelectListBoxNumbers as the list-box number selector of the shared select forms.
void InstallNumberSelectors();

// Lines between the rows and the columns of a report list view, in the style's table grid colour.
void ShowGridLines(QTreeView* view);

// ---- Sorting list views by a clicked column ----------------------------------------------------

// A column's Tag: the sort kind (UiHelperRules.h), positive ascending on the next click.
void SetColumnTag(QTreeWidget* view, int column, int tag);
int ColumnTag(const QTreeWidget* view, int column);

class TListViewSorter : public QObject {
    Q_OBJECT
public:
    int SortKind = 0;    // the Tag of the last clicked column before the click
    int SortSign = 0;    // its sign
    int SortColumn = 0;  // the clicked column

    // Sorts the view by the column (stable, so equal rows keep their order; checks, selection and
    // the current row go along), then negates the column's Tag. A kind-5 column holding a text that
    // is no number reports the conversion error and leaves the order and the Tag as they are.
    void ColumnClick(QTreeWidget* view, int column);
    // -1, 0, +1 of two rows by the last click.
    int Compare(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2) const;
    // Header clicks of the view sort it.
    void Bind(QTreeWidget* view);
};

// The sorter every sortable list view shares (made on first use).
TListViewSorter& ListViewSorter();

// ---- Point arrays in the order of a list view --------------------------------------------------

// A caption that is no number stops the reorder at its row and reports the conversion error.
void ReorderImagePoints(const QTreeWidget* view, std::vector<ImagePointRecord>* points);
void ReorderObjectPoints(const QTreeWidget* view, std::vector<ObjectPointRecord>* points);

// ---- Image windows -------------------------------------------------------------------------------

// The measuring mode, with its cursor, of the image window with that index in the main window's
// order (index < 0: of every window in that order). The tools' WindowsMeasureMode is left alone.
void SetImageWindowsMode(int index, std::uint8_t mode);

// ---- Programs, documents, manual and web site --------------------------------------------------

// A program setting (a program's path or a command, ProgramCommands.h) is known when its program is
// an executable file that can be started safely.
bool ProgramExists(const QString& program);
// Starts a program with its arguments (never through a command line); false when it did not start.
bool ShellOpen(const QString& program, const QStringList& arguments);
// Starts the program of a setting with the document: a program named alone gets the arguments
// given, a command gets the last of them as its document. False when the setting names no program
// that can be started or it did not start.
bool StartProgramCommand(const QString& setting, const QStringList& documentArguments);
// Replaces how programs are started (tests record the calls); an empty starter restores the real one.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetProgramStarter(ProgramStarter starter);

// The document (as a ".pdf") in the PDF reader of the user settings; error boxes for a missing
// document or reader and for a document that is not a PDF (IsPdfDocument), which is not opened.
void OpenPdfDocument(const QString& file);
// The running command's teaching document (TeachingDocument) for E-Learning and Ctrl+F1: a document
// with a place opens at it through the main window's services, as the manual's Help buttons do;
// without a place it opens as OpenPdfDocument does.
void OpenTeachingDocument(const QString& document);
// The manual at the named destination of the keyword (see ManualDestination); the manual is looked
// up in the resource folders (a path is taken as it is).
void OpenManualAt(const QString& file, const QString& keyword);
void OpenManualAtIn(const QString& file, const QString& keyword, const QStringList& folders);
// The product web site in the browser program of the user settings; without one nothing starts and
// an error box says so. False when no browser took it.
bool OpenWebSite();
// The same for any http or https address.
bool OpenWebPageOrSay(const QString& address);
// An http or https address in the browser of the user settings; false for another address or
// without a browser.
bool OpenWebPage(const QString& address);

// ---- Dialog buttons ----------------------------------------------------------------------------

// The "Close" and "Help" buttons of a dialog, made on it and added at the end of the row.
void AddCloseHelpButtons(QWidget* dialog, QBoxLayout* row, QPushButton*& close, QPushButton*& help);

// ---- List choosers -----------------------------------------------------------------------------

// The project's image numbers and object names in list order: what the list choosers offer.
QStringList ProjectImageKeys();
QStringList ProjectObjectKeys();

// ---- Asking for a name -------------------------------------------------------------------------

// The shared message form asking for one value (a file or model name): the message, the value's
// label and its proposal in value; the second value hidden; button mode 3 (OK, Abort) or 4 (Yes,
// No). The modal result; value holds the text as entered.
int AskSingleValue(const QString& message, const QString& label, QString& value, int buttonMode);

// ---- Answers that keep nothing ------------------------------------------------------------------

// After a question whose Yes keeps the work the user asked for: the status bar says what No left
// undone (notKept), and a later Yes takes that word back.
void ShowWhetherKept(TMainServices& host, bool kept, const QString& notKept);

// ---- Points, grids and colour scales -----------------------------------------------------------

// Adds the point to the body's object points or replaces the point of its number (the list is made
// when missing). An existing point is overwritten only with force or after the question
// "Overwrite point<n>?"; No keeps it. The point's index; -1 for a missing body.
int StoreObjectPoint(TBodyRecord* body, const ObjectPointRecord& point, bool force);

// The point attribute form over the listed point numbers of the points, opening with the code;
// true after OK, with the project marked modified.
bool EditPointAttributes(const QStringList& numbers, int code, TCoordinateListXYZ* points);

// Cell (row i, column j) := element (i, j) formatted with width and decimals.
void ShowMatrixInGrid(const Matrix3x3& matrix, QTableWidget* grid, int width, int decimals);

// One residual display's scale: its range and limit in base units, with the unit and decimals of
// its labels.
enum class ResidualKind { Image, Object, Deformation };
struct TResidualScaleStyle {
    double MinError = 0;
    double MaxError = 0;
    double Limit = 0;
    int Decimals = 0;
    int Unit = 0;  // length unit index
};
// Image residuals in the image unit and decimals, object residuals and deformations in the object
// ones, each with its own range and limit.
TResidualScaleStyle ResidualScaleStyle(ResidualKind kind, const LayoutParameters& layout);
// The colour ramp (threshold at the limit) into ramp and the labelled scale with the red limit
// marker into labels, whose box is first filled with its own colour (labelColor); either may be
// missing. An empty range draws no labels, no marker and the ramp without a threshold.
void DrawColorScale(QImage* ramp, QImage* labels, const TResidualScaleStyle& style, const QColor& labelColor);
