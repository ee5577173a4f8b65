/*
 * Shows one TTransformationPointList as a five-column Qt table: the point number with its check
 * box, then X, Y and Z divided by the length unit factor, then the code. Fill refills the list and
 * stores the display settings inside a model reset. When checks or rows change outside setData,
 * ChecksChanged repaints the check boxes and RowsChanged repaints every cell. Only column 0's
 * check state can be edited.
 */
#include "CoordTransformationListModel.h"

#include "StringUnit.h"
#include "Units.h"

TTransformationListModel::TTransformationListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TTransformationListModel::Fill(TBodyRecord* body, int lengthUnit, int decimals, bool withUnit)
{
    beginResetModel();
    list_.Fill(body);
    unit_ = lengthUnit;
    decimals_ = decimals;
    withUnit_ = withUnit;
    // Without units the coordinates show as stored; with a factor of 1000, for example, X = 2500
    // shows as 2.5.
    factor_ = withUnit ? GetUnitFactor(LengthFamily, lengthUnit, 0.0) : 1.0;
    // The negated comparison catches zero, negative and NaN factors alike, so the divisions in
    // data always use a positive factor.
    if (!(factor_ > 0.0))
        factor_ = 1.0;
    endResetModel();
}

void TTransformationListModel::ChecksChanged()
{
    // An empty list has no valid index range, so nothing is emitted.
    if (list_.RowCount() > 0)
        emit dataChanged(index(0, 0), index(list_.RowCount() - 1, 0), {Qt::CheckStateRole});
}

void TTransformationListModel::RowsChanged()
{
    if (list_.RowCount() > 0)
        emit dataChanged(index(0, 0), index(list_.RowCount() - 1, columnCount() - 1));
}

int TTransformationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : list_.RowCount();
}

int TTransformationListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant TTransformationListModel::data(const QModelIndex& index, int role) const
{
    // An index past the list's rows, such as one held from before a refill, yields no data instead
    // of reading past the point order.
    if (!index.isValid() || index.row() >= list_.RowCount())
        return {};
    const ObjectPointRecord& p = list_.Point(index.row());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return list_.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::number(p.PointNumber);
    case 1:
        return FloatToText(0, decimals_, p.X / factor_);
    case 2:
        return FloatToText(0, decimals_, p.Y / factor_);
    case 3:
        return FloatToText(0, decimals_, p.Z / factor_);
    default:
        return QString::number(p.PointCode);
    }
}

bool TTransformationListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Anything but the check box of column 0 is refused; a value other than Qt::Checked unchecks
    // the row.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= list_.RowCount())
        return false;
    list_.SetChecked(index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TTransformationListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TTransformationListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Without units the coordinate headers read "X []", "Y []" and "Z []".
    const QString unit = withUnit_ ? UnitName(LengthFamily, unit_) : QString();
    switch (section) {
    case 0:
        return QStringLiteral("Pt.No.");
    case 1:
        return QStringLiteral("X [") + unit + QLatin1Char(']');
    case 2:
        return QStringLiteral("Y [") + unit + QLatin1Char(']');
    case 3:
        return QStringLiteral("Z [") + unit + QLatin1Char(']');
    default:
        return QStringLiteral("Code");
    }
}
