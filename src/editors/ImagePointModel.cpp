/*
 * Presents an image's point list as a table without reordering the points. Rows hold indices into
 * the image's point vector, and ticked_ holds one active flag per point index, so sorting by a
 * header, filtering or choosing rows only reorders or replaces rows_. Fill rebuilds everything
 * from the image. The display switches from MakePointDisplay decide how many columns there are,
 * and PointCellText and PointCellValue supply each cell's text and sort key. sort remaps the
 * view's persistent indexes through the point indices, so selections and the current row follow
 * their points to new rows.
 */
#include "ImagePointModel.h"

#include "ImageRecord.h"

#include <algorithm>
#include <numeric>

TImagePointModel::TImagePointModel(QObject* parent) : TPointRowsModel(parent) {}

void TImagePointModel::Fill(TImageRecord* image, bool pixel, bool distortion)
{
    // The reset brackets the whole rebuild, so views never see rows_ and ticked_ out of step with
    // each other or with the image.
    beginResetModel();
    image_ = image;
    rows_.clear();
    ticked_.clear();
    // With an image, the display copies the image's pixel size, principal point and interior
    // orientation. Without one, only the two switches are kept and Interior stays null, so the
    // distortion columns compute nothing.
    if (image)
        display_ = MakePointDisplay(*image, pixel, distortion);
    else {
        // A default display keeps Px and Py at 1 and Interior null, so a later data call on an
        // empty model has nothing to scale or correct.
        display_ = TPointDisplay{};
        display_.Pixel = pixel;
        display_.Distortion = distortion;
    }
    // An image without a point list leaves both vectors empty, which gives zero rows.
    if (image && image->ImagePoints) {
        const XYcoordinates& points = image->ImagePoints->Points;
        rows_.resize(points.size());
        // Row r shows point r: three points give rows {0, 1, 2}.
        std::iota(rows_.begin(), rows_.end(), 0);
        // Ticks are sized by point count and indexed by point index, not by row, so a tick stays
        // with its point through every later sort or row replacement.
        ticked_.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            ticked_[i] = points[i].PointOff == 0;
    }
    // A refill always returns to list order, and the caller resets the header indicator to match.
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    endResetModel();
}

int TImagePointModel::RowOfPoint(int index) const
{
    // A linear search through the rows, so the cost grows with the row count. A point that a row
    // filter left out gives -1.
    const auto it = std::find(rows_.begin(), rows_.end(), index);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

bool TImagePointModel::IsTicked(int row) const
{
    const int index = PointIndex(row);
    // A row with no point, where PointIndex gives a negative index, reads as unticked instead of
    // indexing ticked_.
    return index >= 0 && ticked_[size_t(index)];
}

void TImagePointModel::SetTicked(int row, bool ticked)
{
    const int index = PointIndex(row);
    if (index < 0)
        return;
    // Only the tick array changes here. The point's PointOff is set when the dialog reads its
    // pages.
    ticked_[size_t(index)] = ticked;
    tickChanged(row);
}

void TImagePointModel::ReplaceRows(const std::vector<std::pair<int, bool>>& rows)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    // Indices outside the point range are dropped, so the new row list can be shorter than the
    // given one. Points that are not listed keep their current ticks.
    for (const auto& [index, ticked] : rows)
        if (index >= 0 && size_t(index) < ticked_.size()) {
            rows_.push_back(index);
            ticked_[size_t(index)] = ticked;
        }
    // The given order replaces any header sort. SortColumn then reports -1 until the next header
    // click.
    sortColumn_ = -1;
    endResetModel();
}

int TImagePointModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // 6 columns normally and 12 with the distortion columns. Sections beyond this count get no
    // data or caption.
    return display_.Distortion ? PointColumnCountWithDistortion : PointColumnCount;
}

QVariant TImagePointModel::data(const QModelIndex& index, int role) const
{
    const int point = PointIndex(index.row());
    // Besides rows with no point, this also covers a point list that shrank after Fill, so data
    // never reads past the vector.
    if (point < 0 || !image_ || !image_->ImagePoints || size_t(point) >= image_->ImagePoints->Points.size())
        return {};
    // PointCellText formats through PointCellValue, so the cell shows the same pixel-scaled or
    // corrected value that sorting compares.
    if (role == Qt::DisplayRole)
        return PointCellText(image_->ImagePoints->Points[size_t(point)], index.column(), display_);
    // Only the number column carries the checkbox.
    if (role == Qt::CheckStateRole && index.column() == 0)
        return ticked_[size_t(point)] ? Qt::Checked : Qt::Unchecked;
    // All columns except the number column are right-aligned, so decimals line up.
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TImagePointModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return PointColumnCaption(section, display_);
}

void TImagePointModel::sort(int column, Qt::SortOrder order)
{
    // Columns past the current count are ignored. A column of -1 passes this check and sorts back
    // to list order in sortRows.
    if (column >= columnCount())
        return;
    sortColumn_ = column;  // -1: the list's own order
    sortOrder_ = order;
    // The layout signals bracket the reorder, and the vertical hint tells views that only the row
    // order changes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Point indices are captured before sortRows, so each persistent index can be moved to the new
    // row of the same point.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldPoints;
    oldPoints.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        oldPoints.push_back(PointIndex(i.row()));
    // sortRows reorders only rows_. Cell contents per point do not change.
    sortRows();
    if (!before.isEmpty()) {
        // Maps each point index to its new row. Points that no row shows stay at -1.
        std::vector<int> rowOf(ticked_.size(), -1);
        for (size_t r = 0; r < rows_.size(); ++r)
            rowOf[size_t(rows_[r])] = int(r);
        // For each old index, its point's new row is looked up and the column is kept. A
        // persistent index whose row had no point becomes invalid.
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            after.push_back(oldPoints[size_t(k)] >= 0 ? this->index(rowOf[size_t(oldPoints[size_t(k)])], before[k].column())
                                                       : QModelIndex());
        // Selection and current index now follow their points. Without this they would keep their
        // row numbers and point at other points.
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TImagePointModel::sortRows()
{
    if (!image_ || !image_->ImagePoints)
        return;
    if (sortColumn_ < 0) {
        // List order means row r shows point r again.
        std::iota(rows_.begin(), rows_.end(), 0);
        return;
    }
    const XYcoordinates& points = image_->ImagePoints->Points;
    // One typed key per point, then a stable sort of the row indices by it.
    std::vector<double> key(points.size());
    // One key per point is computed up front. With the distortion columns, each key runs
    // CorrectDistortion once instead of once per comparison.
    for (size_t i = 0; i < points.size(); ++i)
        key[i] = PointCellValue(points[i], sortColumn_, display_);
    // stable_sort keeps the list order among equal keys. For example, points sharing a code stay
    // in list order within that code in both directions.
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) { return key[size_t(a)] < key[size_t(b)]; });
    else
        std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) { return key[size_t(a)] > key[size_t(b)]; });
}
