/*
 * Maps each table row to a point index through rows_ and routes the first column's check state to
 * the subclass's IsTicked and SetTicked. Subclasses fill rows_ and call tickChanged after changing
 * a tick, so views repaint only that cell.
 */
#include "PointRowsModel.h"

#include <cstdint>

int TPointRowsModel::PointIndex(int row) const
{
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)] : -1;
}

std::vector<int> TPointRowsModel::PointIndices(const std::vector<int>& rows) const
{
    std::vector<int> result;
    result.reserve(rows.size());
    for (int row : rows)
        if (const int index = PointIndex(row); index >= 0)
            result.push_back(index);
    return result;
}

std::vector<int> TPointRowsModel::AllPointIndices(std::size_t count) const
{
    std::vector<int> result;
    result.reserve(count);
    // One flag per list index, so duplicate or out-of-range row indices are left out. For example,
    // count 4 with rows_ {2, 0, 2} gives 2, 0, then 1, 3.
    std::vector<uint8_t> listed(count, 0);
    for (int index : rows_)
        if (index >= 0 && size_t(index) < count && !listed[size_t(index)]) {
            listed[size_t(index)] = 1;
            result.push_back(index);
        }
    for (size_t i = 0; i < count; ++i)
        if (!listed[i])
            result.push_back(int(i));
    return result;
}

std::vector<std::pair<int, bool>> TPointRowsModel::RowTicks() const
{
    std::vector<std::pair<int, bool>> result;
    result.reserve(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r)
        result.emplace_back(rows_[r], IsTicked(int(r)));
    return result;
}

int TPointRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

bool TPointRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Other roles, other columns and rows outside rows_ are refused. Any value other than
    // Qt::Checked, PartiallyChecked included, unticks the row.
    if (role != Qt::CheckStateRole || index.column() != 0 || PointIndex(index.row()) < 0)
        return false;
    SetTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TPointRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Column 0 is checkable for every index, including invalid ones; setData still refuses those.
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void TPointRowsModel::tickChanged(int row)
{
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}
