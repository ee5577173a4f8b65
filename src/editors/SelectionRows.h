#pragma once
// The rows a point list exchanges with the point selection dialog, and the marking rules of that
// dialog: numbers and ranges ("1,3,5-7"), coordinate and code ranges, select all and toggle.
// The cost of marking is rows x items, never the width of a range.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QTreeWidget;

struct SelectionRow {
    QString Caption;           // the point number as the caller shows it
    QStringList Cells;         // the caller's further cells, in its order
    const void* Reference = nullptr;  // the caller's record; not owned
    bool Checked = false;      // the callers read it as "active"
    bool Selected = false;
    int Number = 0;            // the caption as a whole number
    bool HasNumber = false;
};
using SelectionRows = std::vector<SelectionRow>;

// A row with Number and HasNumber taken from the caption.
SelectionRow MakeSelectionRow(const QString& caption, const QStringList& cells, const void* reference, bool checked);

// The rows of a checked point list (number in column 0, its item as the reference) and its column
// captions, for the selection dialog.
SelectionRows SelectionRowsOfList(const QTreeWidget& list, QStringList& captions);

// Which marks an action sets.
struct SelectionTargets {
    bool Select = true;
    bool Activate = true;
};

// The criteria of the range panel; lengths in base units (mm).
struct SelectionRanges {
    bool Code = false;
    int CodeMin = 0;
    int CodeMax = 0;
    bool X = false;
    double XMin = 0.0;
    double XMax = 0.0;
    bool Y = false;
    double YMin = 0.0;
    double YMax = 0.0;
    bool Z = false;
    double ZMin = 0.0;
    double ZMax = 0.0;
};

struct SelectionCounts {
    int Selected = 0;
    int Activated = 0;
};

// The text without blanks cut at "," into ranges; items that are not whole numbers give (0, 0).
std::vector<std::pair<int, int>> ParseSelectionItems(const QString& text);

void SelectAllRows(SelectionRows& rows, const SelectionTargets& targets);
void ToggleRowSelection(SelectionRows& rows, const SelectionTargets& targets);

// "Execute": an empty text marks every row (counts 0); otherwise the rows whose number lies in an
// item (from and to not 0, from <= to) are marked and counted once each. With ranges, the rows that
// stay checked must also meet every ticked range (cells 0, 1, 2 as lengths in the unit, cell 3 as
// a code; a cell that does not read is passed over); the counts then count the rows kept.
SelectionCounts ExecuteSelection(SelectionRows& rows, const QString& text, const SelectionTargets& targets,
                                 const SelectionRanges* ranges, int lengthUnit);

// The rows as a table: the caption with a check box in column 0, the cells after it.
class TSelectionRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSelectionRowModel(QObject* parent = nullptr);

    void SetRows(SelectionRows rows);
    const SelectionRows& Rows() const { return rows_; }
    SelectionRows& MutableRows() { return rows_; }
    SelectionRows TakeRows();
    // Column captions (column 0 the number); shorter lists leave the other captions empty.
    void SetHeaders(const QStringList& headers);
    // Tells the views that marks changed on every row.
    void MarksChanged();
    // Sorts by the number of the rows (rows without one last); a second call reverses.
    void SortByNumber(bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    SelectionRows rows_;
    QStringList headers_;
    int columns_ = 1;
};
