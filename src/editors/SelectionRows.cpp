/*
 * Turns point-list rows into SelectionRow values, parses the number text of the selection dialog,
 * sets the Selected and Checked marks by rules, and shows the rows in a check-box table model.
 * Rows come from MakeSelectionRow or SelectionRowsOfList and are handed to
 * TSelectionRowModel::SetRows. SelectAllRows, ToggleRowSelection or ExecuteSelection then change
 * them in place through MutableRows. These functions do not notify any view, so MarksChanged must
 * follow them. SelectionTargets decides per call whether Selected, Checked or both change, and
 * TakeRows hands the rows back with their marks and their Reference pointers.
 */
#include "SelectionRows.h"

#include "StringUnit.h"
#include "Units.h"

#include <QTreeWidget>

#include <algorithm>

// Number and HasNumber are fixed here from the trimmed caption, so a caption changed later keeps
// its old number. Rows whose caption TextToInt rejects are passed over by the number items of
// ExecuteSelection and sort after all numbered rows.
SelectionRow MakeSelectionRow(const QString& caption, const QStringList& cells, const void* reference, bool checked)
{
    SelectionRow row;
    row.Caption = caption;
    row.Cells = cells;
    row.Reference = reference;
    row.Checked = checked;
    row.HasNumber = TextToInt(caption.trimmed(), row.Number);
    return row;
}

SelectionRows SelectionRowsOfList(const QTreeWidget& list, QStringList& captions)
{
    // captions receives every header, column 0 included, while each row's Cells start at column 1.
    // The items stored as Reference stay owned by the list.
    captions.clear();
    for (int c = 0; c < list.columnCount(); ++c)
        captions << list.headerItem()->text(c);
    SelectionRows rows;
    rows.reserve(size_t(list.topLevelItemCount()));
    for (int r = 0; r < list.topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list.topLevelItem(r);
        QStringList cells;
        // Cells[i] is list column i + 1, so the cells 0 to 3 that ExecuteSelection reads are list
        // columns 1 to 4.
        for (int c = 1; c < list.columnCount(); ++c)
            cells << item->text(c);
        rows.push_back(MakeSelectionRow(item->text(0), cells, item, item->checkState(0) == Qt::Checked));
    }
    return rows;
}

// All blanks are removed, the text is split at every comma, and an item with a dash is cut at its
// first dash. Example: "1, 3,5-7" gives (1,1), (3,3), (5,7). A failed item gives (0,0) rather than
// being skipped, so there is one pair per comma piece. "7-5" stays (7,5), and ExecuteSelection
// drops it.
std::vector<std::pair<int, int>> ParseSelectionItems(const QString& text)
{
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    std::vector<std::pair<int, int>> items;
    // Without this return an empty text would split into one empty piece and yield a (0,0) pair.
    if (compact.isEmpty())
        return items;
    for (const QString& piece : compact.split(QLatin1Char(','))) {
        const QString item = piece.trimmed();
        int from = 0;
        int to = 0;
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        bool ok = false;
        if (dash >= 0) {
            ok = TextToInt(item.left(dash), from) && TextToInt(item.mid(dash + 1), to);
        } else {
            ok = TextToInt(item, from);
            to = from;
        }
        items.emplace_back(ok ? from : 0, ok ? to : 0);
    }
    return items;
}

void SelectAllRows(SelectionRows& rows, const SelectionTargets& targets)
{
    for (SelectionRow& row : rows) {
        if (targets.Select)
            row.Selected = true;
        if (targets.Activate)
            row.Checked = true;
    }
}

void ToggleRowSelection(SelectionRows& rows, const SelectionTargets& targets)
{
    for (SelectionRow& row : rows) {
        if (targets.Select)
            row.Selected = !row.Selected;
        if (targets.Activate)
            row.Checked = !row.Checked;
    }
}

namespace {

// A cell outside its range; a cell that does not read passes.
bool lengthOutside(const QString& cell, double min, double max, int unit)
{
    double value = 0.0;
    return ParseValueUnit(CommaToPoint(cell), LengthFamily, unit, value) && (value < min || value > max);
}

}  // namespace

SelectionCounts ExecuteSelection(SelectionRows& rows, const QString& text, const SelectionTargets& targets,
                                 const SelectionRanges* ranges, int lengthUnit)
{
    SelectionCounts counts;
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    // An empty text leaves the targeted marks all set, any other text starts from all cleared.
    for (SelectionRow& row : rows) {
        if (targets.Select)
            row.Selected = compact.isEmpty();
        if (targets.Activate)
            row.Checked = compact.isEmpty();
    }
    // Pairs with a 0 end or with from > to are dropped here, so an unreadable item and a written 0
    // both select nothing. Example: "0-4" and "9-2" match no row.
    std::vector<std::pair<int, int>> items;
    for (const auto& item : ParseSelectionItems(compact))
        if (item.first != 0 && item.second != 0 && item.first <= item.second)
            items.push_back(item);
    // An empty or wholly rejected text skips this loop, so the counts stay 0. With a non-empty but
    // rejected text, every targeted mark stays cleared.
    if (!items.empty()) {
        // Each numbered row is tested against every item with std::any_of, so the work is rows
        // times items whatever the width of a range: "1-1000000" costs one pair of comparisons per
        // row.
        for (SelectionRow& row : rows) {
            if (!row.HasNumber)
                continue;
            const int n = row.Number;
            // Counted once per row: a row named by two items is one marked point, not two.
            const bool hit = std::any_of(items.begin(), items.end(),
                                         [n](const auto& item) { return item.first <= n && n <= item.second; });
            if (!hit)
                continue;
            if (targets.Select) {
                row.Selected = true;
                ++counts.Selected;
            }
            if (targets.Activate) {
                row.Checked = true;
                ++counts.Activated;
            }
        }
    }
    if (!ranges)
        return counts;
    // The range pass replaces the counts of the number step: a targeted count restarts at 0 and
    // becomes the number of kept rows. With an empty text and ranges the count is therefore no
    // longer 0.
    if (targets.Select)
        counts.Selected = 0;
    if (targets.Activate)
        counts.Activated = 0;
    const SelectionRanges& r = *ranges;
    for (SelectionRow& row : rows) {
        // keep starts from Checked as the number step left it, so an unchecked row is never kept.
        // When Activate is off, this is the check state the caller passed in. Rows that fail a
        // ticked range are cleared in each targeted mark.
        bool keep = row.Checked;
        if (keep) {
            const auto cell = [&row](int i) { return i < row.Cells.size() ? row.Cells.at(i) : QString(); };
            // Example: X ticked with 0 to 100 in the given unit. A cell reading 150 drops the row,
            // and a cell reading 50 keeps it. A cell beyond the row's Cells is passed as an empty
            // string.
            if (r.X && lengthOutside(cell(0), r.XMin, r.XMax, lengthUnit))
                keep = false;
            if (r.Y && lengthOutside(cell(1), r.YMin, r.YMax, lengthUnit))
                keep = false;
            if (r.Z && lengthOutside(cell(2), r.ZMin, r.ZMax, lengthUnit))
                keep = false;
            int code = 0;
            // The code cell is trimmed and read as a whole number. A cell TextToInt rejects does
            // not drop the row, as with lengthOutside.
            if (r.Code && TextToInt(cell(3).trimmed(), code) && (code < r.CodeMin || code > r.CodeMax))
                keep = false;
        }
        if (targets.Select) {
            row.Selected = keep;
            counts.Selected += keep;
        }
        if (targets.Activate) {
            row.Checked = keep;
            counts.Activated += keep;
        }
    }
    return counts;
}

// ---- Model -------------------------------------------------------------------------------------

TSelectionRowModel::TSelectionRowModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSelectionRowModel::SetRows(SelectionRows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    // columns_ is at least 1, one more than the widest Cells list, and never fewer than the
    // headers. Example: 3 headers and rows of up to 4 cells give 5 columns.
    columns_ = 1;
    for (const SelectionRow& row : rows_)
        columns_ = std::max(columns_, int(row.Cells.size()) + 1);
    columns_ = std::max(columns_, int(headers_.size()));
    endResetModel();
}

SelectionRows TSelectionRowModel::TakeRows()
{
    beginResetModel();
    SelectionRows rows = std::move(rows_);
    // rows_ is left empty explicitly after the move, so the model reports zero rows once the reset
    // ends.
    rows_.clear();
    endResetModel();
    return rows;
}

void TSelectionRowModel::SetHeaders(const QStringList& headers)
{
    beginResetModel();
    headers_ = headers;
    // This only grows columns_. A longer list widens the table, and columns beyond the list get
    // empty captions in headerData.
    columns_ = std::max(columns_, int(headers_.size()));
    endResetModel();
}

void TSelectionRowModel::MarksChanged()
{
    // Only column 0 carries the check state, so the changed range is that column from the first to
    // the last row. An empty list emits nothing, since index(-1, 0) would be invalid.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0), {Qt::CheckStateRole});
}

void TSelectionRowModel::SortByNumber(bool ascending)
{
    beginResetModel();
    std::stable_sort(rows_.begin(), rows_.end(), [ascending](const SelectionRow& a, const SelectionRow& b) {
        // Numbered rows come before unnumbered ones in both directions. stable_sort keeps the
        // present order among equal numbers and among all unnumbered rows.
        if (a.HasNumber != b.HasNumber)
            return a.HasNumber;
        return ascending ? a.Number < b.Number : a.Number > b.Number;
    });
    endResetModel();
}

int TSelectionRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TSelectionRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant TSelectionRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const SelectionRow& row = rows_[size_t(index.row())];
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return row.Caption;
        const int cell = index.column() - 1;
        // columns_ can exceed a row's width, so columns past its Cells show empty text.
        return cell < row.Cells.size() ? row.Cells.at(cell) : QString();
    }
    if (role == Qt::CheckStateRole && index.column() == 0)
        return row.Checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool TSelectionRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || size_t(index.row()) >= rows_.size())
        return false;
    // Any value other than Qt::Checked, PartiallyChecked included, unchecks the row. The change is
    // reported for that one cell only.
    rows_[size_t(index.row())].Checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TSelectionRowModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TSelectionRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section < headers_.size() ? headers_.at(section) : QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}
