#pragma once
// What the image and the object coordinates tables have in common: each row refers to one point of
// a list by its index, so sorting reorders rows and never points, and the first column carries the
// tick that stands for the point being active. Where a tick is kept is the table's own matter.

#include <QAbstractTableModel>

#include <cstddef>
#include <utility>
#include <vector>

class TPointRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The point index of a row; -1 for an invalid row.
    int PointIndex(int row) const;
    const std::vector<int>& Rows() const { return rows_; }
    // The point indices of the rows, in the order of the rows given.
    std::vector<int> PointIndices(const std::vector<int>& rows) const;
    // Every point of a list of count points: the rows' indices in row order, then the indices no row
    // shows (a list cut at its first rows) in list order.
    std::vector<int> AllPointIndices(std::size_t count) const;
    virtual bool IsTicked(int row) const = 0;
    virtual void SetTicked(int row, bool ticked) = 0;
    // The rows become the given (point index, tick) pairs in their order, as the point selection
    // dialog hands them back; pairs naming no point are left out. Any header sort is given up.
    virtual void ReplaceRows(const std::vector<std::pair<int, bool>>& rows) = 0;
    // (point index, tick) of every row, for reading the table back into its points.
    std::vector<std::pair<int, bool>> RowTicks() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    // Tells the views that the row's tick changed.
    void tickChanged(int row);

    std::vector<int> rows_;  // point index per row
};
