/*
 * Table model over a body's object points, with columns for number, X, Y, Z, code, three
 * deviations and time, plus free functions for each column's sort kind, caption, width and cell
 * text. The model maps display rows to point indices in rows_ and keeps a tick per row in ticked_.
 * Sorting permutes both together and remaps persistent indexes. Ticks changed in the view survive
 * a refill through held_, keyed by point index: KeepTicks stores them, MoveHeldTicks and
 * DropHeldTicks follow moved or removed points, and Fill lays them back over the ticks read from
 * PointOff. Fill caps the rows at ObjectPointRowLimit unless all are to be loaded.
 */
#include "ObjectPointModel.h"

#include "Bodies.h"
#include "StringUnit.h"
#include "Units.h"

#include <algorithm>
#include <numeric>

// Number and code sort as integers and time as a date-time; the other columns up to
// ObjectPointColumnCount sort as numbers. Any other column gives 0, which sort treats as not
// sortable.
int ObjectPointColumnKind(int column)
{
    switch (column) {
    case 0:
    case 4:
        return SortInteger;
    case 8:
        return SortDateTime;
    default:
        return column > 0 && column < ObjectPointColumnCount ? SortNumber : 0;
    }
}

// Length captions carry the display unit in brackets. The deviation and time captions are empty
// while those columns are hidden.
QString ObjectPointColumnCaption(int column, const TObjectPointDisplay& display)
{
    const QString unit = UnitName(LengthFamily, display.Unit);
    auto withUnit = [&](const char* name) { return QString::fromLatin1(name) + QStringLiteral(" [") + unit + QLatin1Char(']'); };
    switch (column) {
    case 0: return QStringLiteral("Point");
    case 1: return withUnit("X");
    case 2: return withUnit("Y");
    case 3: return withUnit("Z");
    case 4: return QStringLiteral("Code");
    case 5: return display.Deviations ? withUnit("sX") : QString();
    case 6: return display.Deviations ? withUnit("sY") : QString();
    case 7: return display.Deviations ? withUnit("sZ") : QString();
    case 8: return display.Time ? QStringLiteral("Time") : QString();
    default: return {};
    }
}

// Hidden deviation and time columns shrink to width 2 rather than vanish.
int ObjectPointColumnWidth(int column, const TObjectPointDisplay& display)
{
    if (column >= 5 && column <= 7)
        return display.Deviations ? 80 : 2;
    if (column == 8)
        return display.Time ? 120 : 2;
    return column == 4 ? 0 : 80;
}

namespace {

// Every column's value is read as a double so one comparison sorts them all; out-of-range columns
// give 0.
double objectPointKey(const ObjectPointRecord& p, int column)
{
    switch (column) {
    case 0: return p.PointNumber;
    case 1: return p.X;
    case 2: return p.Y;
    case 3: return p.Z;
    case 4: return p.PointCode;
    case 5: return p.SX;
    case 6: return p.SY;
    case 7: return p.SZ;
    case 8: return p.TimeStamp;
    default: return 0.0;
    }
}

}  // namespace

QString ObjectPointCellText(const ObjectPointRecord& point, int column, const TObjectPointDisplay& display)
{
    // Values are divided by the unit's factor; a factor of 0 falls back to scale 1, which shows
    // the stored values. With factor 1000, X 2500 shows as 2.5.
    const double factor = GetUnitFactor(LengthFamily, display.Unit, 0.0);
    const double scale = factor != 0.0 ? 1.0 / factor : 1.0;
    switch (column) {
    case 0: return QString::number(point.PointNumber);
    case 4: return QString::number(point.PointCode);
    case 1:
    case 2:
    case 3:
        return FloatToText(12, display.Decimals, objectPointKey(point, column) * scale).trimmed();
    case 5:
    case 6:
    case 7:
        // Deviations get two more decimals than coordinates, so Decimals 3 shows 5.
        return display.Deviations ? FloatToText(12, display.Decimals + 2, objectPointKey(point, column) * scale).trimmed()
                                  : QString();
    case 8: {
        if (!display.Time)
            return {};
        QString text;
        DateTimeToText(false, SystemFormatSettings(), text, point.TimeStamp);
        return text;
    }
    default: return {};
    }
}

int ObjectPointShownRows(int count, bool loadAll)
{
    // Without loadAll the count is clamped to 0 … ObjectPointRowLimit; with it, only negatives are
    // raised to 0.
    return loadAll ? std::max(0, count) : std::clamp(count, 0, ObjectPointRowLimit);
}

bool ObjectPointsNeedQuestion(int count, bool loadAll)
{
    // The question is only due when the cap would actually hide points.
    return !loadAll && count > ObjectPointRowLimit;
}

QString ObjectPointCountText(const TBodyRecord* body)
{
    const int count = body && body->Points ? int(body->Points->Points.size()) : 0;
    return QString::number(count) + QStringLiteral(" Points");
}

TObjectPointModel::TObjectPointModel(QObject* parent) : TPointRowsModel(parent) {}

const XYZcoordinates* TObjectPointModel::points() const
{
    return body_ && body_->Points ? &body_->Points->Points : nullptr;
}

void TObjectPointModel::Fill(TBodyRecord* body, const TObjectPointDisplay& display, bool loadAll)
{
    beginResetModel();
    // Held ticks belong to one body's indices; a different body drops them so they are not laid
    // over the wrong points.
    if (body != body_)
        held_.clear();
    body_ = body;
    display_ = display;
    loadAll_ = loadAll;
    rows_.clear();
    ticked_.clear();
    ticksChanged_ = false;
    if (const XYZcoordinates* list = points()) {
        rows_.resize(size_t(ObjectPointShownRows(int(list->size()), loadAll)));
        std::iota(rows_.begin(), rows_.end(), 0);
        ticked_.resize(rows_.size());
        for (size_t r = 0; r < rows_.size(); ++r)
            ticked_[r] = (*list)[r].PointOff == 0;
        // Row r is point r here, so held point indices index ticked_ directly. Held points beyond
        // the shown rows are lost. Setting ticksChanged_ lets a later KeepTicks hold them again.
        for (const auto& [index, ticked] : held_)
            if (size_t(index) < rows_.size()) {
                ticked_[size_t(index)] = ticked;
                ticksChanged_ = true;
            }
    }
    held_.clear();
    endResetModel();
}

bool TObjectPointModel::IsTicked(int row) const
{
    return row >= 0 && size_t(row) < ticked_.size() && ticked_[size_t(row)];
}

void TObjectPointModel::SetTicked(int row, bool ticked)
{
    // Rows outside the ticks are ignored without a signal.
    if (row < 0 || size_t(row) >= ticked_.size())
        return;
    ticked_[size_t(row)] = ticked;
    ticksChanged_ = true;
    tickChanged(row);
}

// Entries whose index is not a point are skipped, including all entries when the body has no
// points. The ticks count as changed.
void TObjectPointModel::ReplaceRows(const std::vector<std::pair<int, bool>>& rows)
{
    const XYZcoordinates* list = points();
    beginResetModel();
    rows_.clear();
    ticked_.clear();
    for (const auto& [index, ticked] : rows)
        if (list && index >= 0 && size_t(index) < list->size()) {
            rows_.push_back(index);
            ticked_.push_back(ticked);
        }
    ticksChanged_ = true;
    endResetModel();
}

void TObjectPointModel::ApplyTicks() const
{
    if (body_ && body_->Points)
        CarryPointTicks(body_->Points->Points, RowTicks());
}

void TObjectPointModel::KeepTicks()
{
    // The flag is cleared so a second KeepTicks without new changes keeps the held ticks as they
    // are.
    if (!ticksChanged_ || !body_ || !body_->Points)
        return;
    ticksChanged_ = false;
    held_ = HoldPointTicks(body_->Points->Points, RowTicks());
}

void TObjectPointModel::MoveHeldTicks(const std::vector<int>& moved)
{
    held_ = MovePointTicks(held_, moved);
}

// Only the given entries are erased; the indices of later held points are not shifted.
void TObjectPointModel::DropHeldTicks(const std::vector<int>& indices)
{
    for (int index : indices)
        held_.erase(index);
}

void TObjectPointModel::DropHeldTicks()
{
    ticksChanged_ = false;
    held_.clear();
}

int TObjectPointModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ObjectPointColumnCount;
}

QVariant TObjectPointModel::data(const QModelIndex& index, int role) const
{
    const XYZcoordinates* list = points();
    const int point = PointIndex(index.row());
    // The row is mapped through PointIndex; a row pointing past the array yields no data.
    if (!list || point < 0 || size_t(point) >= list->size())
        return {};
    if (role == Qt::DisplayRole)
        return ObjectPointCellText((*list)[size_t(point)], index.column(), display_);
    // Only the number column carries the tick box.
    if (role == Qt::CheckStateRole && index.column() == 0)
        return ticked_[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TObjectPointModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return ObjectPointColumnCaption(section, display_);
}

void TObjectPointModel::sort(int column, Qt::SortOrder order)
{
    const XYZcoordinates* list = points();
    // Unsortable columns, an empty table or a missing point list leave the order untouched.
    if (!list || ObjectPointColumnKind(column) == 0 || rows_.empty())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Row positions are sorted with their own keys; the ticks go along with the rows.
    const size_t n = rows_.size();
    std::vector<double> key(n);
    for (size_t r = 0; r < n; ++r)
        key[r] = objectPointKey((*list)[size_t(rows_[r])], column);
    // Sorting a permutation of row positions is stable in both directions, so equal keys keep
    // their current order. Rows on points 0, 1, 2 with X 5, 1, 3 ascending give perm {1, 2, 0}.
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    if (order == Qt::AscendingOrder)
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return key[size_t(a)] < key[size_t(b)]; });
    else
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return key[size_t(a)] > key[size_t(b)]; });
    std::vector<int> rows(n);
    std::vector<uint8_t> ticked(n);
    // For each old row, its new row. In the example, old row 1 becomes row 0 and old row 0 becomes
    // row 2, so persistent indexes follow their point; an index with an out-of-range row becomes
    // invalid.
    std::vector<int> newRowOf(n);
    for (size_t r = 0; r < n; ++r) {
        rows[r] = rows_[size_t(perm[r])];
        ticked[r] = ticked_[size_t(perm[r])];
        newRowOf[size_t(perm[r])] = int(r);
    }
    rows_.swap(rows);
    ticked_.swap(ticked);
    if (!before.isEmpty()) {
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before)
            after.push_back(i.row() >= 0 && size_t(i.row()) < n ? index(newRowOf[size_t(i.row())], i.column()) : QModelIndex());
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
