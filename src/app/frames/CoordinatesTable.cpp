/*
 * Builds and edits the point table of image or object coordinates. TakePointRows gathers one
 * TPointRow per point from the current or all images or objects, with pixel coordinates from the
 * image's affine transform and a palette colour from the length of the point's standard
 * deviations. PointTableText writes the same points as tab-separated text straight into a byte
 * buffer. TPointTableModel shows rows_ through the order_ permutation, so sorting never moves
 * rows, keeps a number-to-display-row index, and writes check-box changes back to the project. The
 * selection helpers snapshot rows for a selection list and write its ticks back through
 * SetPointSwitchedOn.
 */
#include "CoordinatesTable.h"

#include "ImagePoints.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "SelectionRows.h"
#include "Settings.h"
#include "StringUnit.h"
#include "Transform2D.h"
#include "UiHelperRules.h"
#include "Units.h"
#include "Utilities.h"

#include <QColor>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>

namespace {

QString unitCaption(const QString& name, int unit)
{
    // The name followed by the unit's name in square brackets.
    return name + QStringLiteral(" [") + UnitName(LengthFamily, unit) + QLatin1Char(']');
}

// The images or objects the table lists; false when the current one is not in its list.
template <class List, class Record>
bool recordRange(const List& list, Record* current, bool all, std::vector<Record*>& records)
{
    // With all set, every non-null record of the list is taken and the result is true even for an
    // empty list; otherwise only the current record, if the list holds it.
    records.clear();
    if (all) {
        for (int i = 0; i < list.Count(); ++i)
            if (Record* record = list.Object(i))
                records.push_back(record);
        return true;
    }
    if (!current || list.IndexOfObject(current) < 0)
        return false;
    records.push_back(current);
    return true;
}

void imageRows(const TImageRecord& image, std::vector<TPointRow>& rows)
{
    if (!image.ImagePoints)
        return;
    const LayoutParameters& L = LayoutSettings;
    for (const ImagePointRecord& p : image.ImagePoints->Points) {
        TPointRow row;
        row.Number = p.PointNumber;
        row.Code = p.PointCode;
        row.On = p.PointOff == 0;
        row.ImageNumber = image.ImageNumber;
        ImagePointRecord pixel;
        TransformPointAffine(p, pixel, image.Orientation.ImageToPixel);
        // Values[column - 2] feeds the display: pixel u, v, then image x', y', sx', sy'. The order
        // must match the captions.
        row.Values = {pixel.X, pixel.Y, p.X, p.Y, p.SX, p.SY};
        // Colour from the length of the deviations: sx 3 and sy 4 give 5.
        row.Color = ValueToPaletteColor(L.ColorMap, L.ColorRight, L.ColorLeft, std::sqrt(p.SX * p.SX + p.SY * p.SY),
                                        L.ImageMinError, L.ImageMaxError, L.ResidualLimit);
        rows.push_back(std::move(row));
    }
}

void objectRows(const TBodyRecord& body, std::vector<TPointRow>& rows)
{
    if (!body.Points)
        return;
    const LayoutParameters& L = LayoutSettings;
    for (const ObjectPointRecord& p : body.Points->Points) {
        TPointRow row;
        row.Number = p.PointNumber;
        row.Code = p.PointCode;
        row.On = p.PointOff == 0;
        row.ObjectName = body.Body;
        // Keeping the record's address lets BodyOfPointRow tell apart two objects with one name.
        row.Body = &body;
        row.Values = {p.X, p.Y, p.Z, p.SX, p.SY, p.SZ};
        row.Color = ValueToPaletteColor(L.ColorMap, L.ColorRight, L.ColorLeft,
                                        std::sqrt(p.SX * p.SX + p.SY * p.SY + p.SZ * p.SZ), L.ObjectMinError,
                                        L.ObjectMaxError, L.ObjectResidualLimit);
        rows.push_back(std::move(row));
    }
}

// The general format with up to 15 significant digits, appended as UTF-8 (no QString per number:
// the copy of a large table formats hundreds of thousands of them).
void appendGeneral(std::string& text, double value, char decimal)
{
    // to_chars writes '.' whatever the locale; it is swapped for the wanted separator. Example:
    // 1234.5 with ',' gives "1234,5". 32 bytes hold the longest 15-digit general form with sign
    // and exponent.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    for (char* c = buffer; c != result.ptr; ++c)
        if (*c == '.')
            *c = decimal;
    text.append(buffer, result.ptr);
}

void appendInt(std::string& text, int value)
{
    // 16 bytes hold any 32-bit int with its sign.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

}  // namespace

// Any kind other than ptImagePoints is treated as object points. Returns false, with rows left
// empty, when the current record is not in its list.
bool TakePointRows(int kind, bool all, std::vector<TPointRow>& rows)
{
    rows.clear();
    if (kind == ptImagePoints) {
        std::vector<TImageRecord*> images;
        if (!recordRange(ProjectImages, CurrentImage, all, images))
            return false;
        // Counting first lets one reserve cover all rows, with no reallocation while they are
        // appended.
        size_t total = 0;
        for (const TImageRecord* image : images)
            total += image->ImagePoints ? image->ImagePoints->Points.size() : 0;
        rows.reserve(total);
        for (const TImageRecord* image : images)
            imageRows(*image, rows);
        return true;
    }
    std::vector<TBodyRecord*> bodies;
    if (!recordRange(ProjectObjects, CurrentObject, all, bodies))
        return false;
    size_t total = 0;
    for (const TBodyRecord* body : bodies)
        total += body->Points ? body->Points->Points.size() : 0;
    rows.reserve(total);
    for (const TBodyRecord* body : bodies)
        objectRows(*body, rows);
    return true;
}

QStringList PointTableCaptions(int kind)
{
    // Nine captions; caption i heads column i, with columns 2..7 drawn from Values[i - 2].
    if (kind == ptImagePoints) {
        const int u = LayoutSettings.MetricUnitsImage;
        return {QStringLiteral("Point"), QStringLiteral("Image"), QStringLiteral("u [px]"), QStringLiteral("v [px]"),
                unitCaption(QStringLiteral("x'"), u), unitCaption(QStringLiteral("y'"), u),
                unitCaption(QStringLiteral("sx'"), u), unitCaption(QStringLiteral("sy'"), u), QStringLiteral("Code")};
    }
    const int u = LayoutSettings.MetricUnitsObject;
    return {QStringLiteral("Point"),           QStringLiteral("Object"),          unitCaption(QStringLiteral("X"), u),
            unitCaption(QStringLiteral("Y"), u), unitCaption(QStringLiteral("Z"), u), unitCaption(QStringLiteral("sX"), u),
            unitCaption(QStringLiteral("sY"), u), unitCaption(QStringLiteral("sZ"), u), QStringLiteral("Code")};
}

// 1 compares integers (number, code, image number), 4 compares object names ignoring case, 2
// compares doubles from Values.
int PointColumnSortKind(int kind, int column)
{
    if (column == 0 || column == 8)
        return 1;
    if (column == 1)
        return kind == ptImagePoints ? 1 : 4;
    return 2;
}

QString PointTableTitle(int kind, int rows)
{
    // Example: 42 rows of image points give "Image coordinates: 42 Points".
    return (kind == ptImagePoints ? QStringLiteral("Image coordinates: ") : QStringLiteral("Object coordinates: ")) +
           QString::number(rows) + QStringLiteral(" Points");
}

QString PointTableText(int kind, bool all, QChar decimalSeparator)
{
    // A separator outside ASCII is written as its UTF-8 bytes in a second pass.
    const bool ascii = decimalSeparator.unicode() < 0x80;
    // A non-ASCII separator is first written as byte 0x01, which the numbers themselves never
    // contain, then replaced at the end.
    const char decimal = ascii ? char(decimalSeparator.unicode()) : '\x01';
    std::string text;
    if (kind == ptImagePoints) {
        std::vector<TImageRecord*> images;
        if (!recordRange(ProjectImages, CurrentImage, all, images))
            return {};
        // The header carries no units, and the numbers are the stored values with 15 digits, not
        // the unit-formatted display texts.
        text = "Point\tImage\tu\tv\tx'\ty'\tsx'\tsy'\tCode\r";
        size_t points = 0;
        for (const TImageRecord* image : images)
            points += image->ImagePoints ? image->ImagePoints->Points.size() : 0;
        // About 120 bytes per point is only an estimate for the reserve; the string grows further
        // if needed.
        text.reserve(text.size() + points * 120);
        for (const TImageRecord* image : images) {
            if (!image->ImagePoints)
                continue;
            for (const ImagePointRecord& p : image->ImagePoints->Points) {
                ImagePointRecord pixel;
                TransformPointAffine(p, pixel, image->Orientation.ImageToPixel);
                appendInt(text, p.PointNumber);
                text += '\t';
                appendInt(text, image->ImageNumber);
                for (double v : {pixel.X, pixel.Y, p.X, p.Y, p.SX, p.SY}) {
                    text += '\t';
                    appendGeneral(text, v, decimal);
                }
                text += '\t';
                appendInt(text, p.PointCode);
                text += '\r';
            }
        }
    } else {
        std::vector<TBodyRecord*> bodies;
        if (!recordRange(ProjectObjects, CurrentObject, all, bodies))
            return {};
        text = "Point\tObject\tX\tY\tZ\tsX\tsY\tsZ\tCode\r";
        size_t bytes = 0;
        for (const TBodyRecord* body : bodies)
            bytes += body->Points ? body->Points->Points.size() * (120 + size_t(body->Body.size())) : 0;
        text.reserve(text.size() + bytes);
        for (const TBodyRecord* body : bodies) {
            if (!body->Points)
                continue;
            // Converted once per object rather than once per point.
            const std::string name = body->Body.toStdString();
            for (const ObjectPointRecord& p : body->Points->Points) {
                appendInt(text, p.PointNumber);
                text += '\t';
                text += name;
                for (double v : {p.X, p.Y, p.Z, p.SX, p.SY, p.SZ}) {
                    text += '\t';
                    appendGeneral(text, v, decimal);
                }
                text += '\t';
                appendInt(text, p.PointCode);
                text += '\r';
            }
        }
    }
    // Mostly ASCII: the Latin-1 widening is far quicker than decoding UTF-8.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    QString result = plain ? QString::fromLatin1(text.data(), qsizetype(text.size()))
                           : QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (!ascii)
        result.replace(QChar(0x01), decimalSeparator);
    return result;
}

TBodyRecord* BodyOfPointRow(const TPointRow& row)
{
    // By the row's own object: by its name the first of two objects of one name came.
    const int index = row.Body ? ProjectObjects.IndexOfObject(row.Body) : -1;
    // Both the address and the name must still match; a deleted or renamed object gives null.
    return index >= 0 && ProjectObjects.Key(index) == row.ObjectName ? ProjectObjects.Object(index) : nullptr;
}

bool SetPointSwitchedOn(int kind, const TPointRow& row, bool on)
{
    if (kind == ptImagePoints) {
        TImageRecord* image = GetImageRecord(ProjectImages, row.ImageNumber);
        if (!image || !image->ImagePoints)
            return false;
        // Finds the point by number in the image given by the row's image number; false when
        // either is gone.
        const int index = IndexOfPointXY(*image->ImagePoints, row.Number);
        if (index < 0)
            return false;
        image->ImagePoints->Points[static_cast<size_t>(index)].PointOff = on ? 0 : 1;
        return true;
    }
    TBodyRecord* body = BodyOfPointRow(row);
    if (!body || !body->Points)
        return false;
    ObjectPointRecord point;
    // Only the index is used; the copied point is not.
    const int index = FindPointXYZ(*body->Points, row.Number, point);
    if (index < 0)
        return false;
    body->Points->Points[static_cast<size_t>(index)].PointOff = on ? 0 : 1;
    return true;
}

int DeletePointRows(int kind, const std::vector<TPointRow>& rows)
{
    // Rows whose record or point is gone count nothing; the result is how many points were
    // deleted.
    int deleted = 0;
    for (const TPointRow& row : rows) {
        if (kind == ptImagePoints) {
            TImageRecord* image = GetImageRecord(ProjectImages, row.ImageNumber);
            if (image && image->ImagePoints && DeletePointXY(*image->ImagePoints, row.Number))
                ++deleted;
        } else {
            TBodyRecord* body = BodyOfPointRow(row);
            if (body && body->Points && DeletePointXYZ(*body->Points, row.Number))
                ++deleted;
        }
    }
    return deleted;
}

std::vector<SelectionRow> PointSelectionRows(const TPointTableModel& model, std::vector<TPointRow>& snapshot)
{
    // The snapshot follows the display order, so the list shows the rows as the table does.
    const int count = model.Count();
    snapshot.clear();
    snapshot.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        snapshot.push_back(model.Row(r));
    std::vector<SelectionRow> rows;
    rows.reserve(snapshot.size());
    QStringList cells;
    for (int r = 0; r < count; ++r) {
        cells.clear();
        for (int c = 1; c < PointTableColumns; ++c)
            cells << model.CellText(r, c);
        // Each entry points into snapshot, which is fully filled before any pointer is taken; the
        // caller must keep snapshot unchanged while the entries are used.
        rows.push_back(MakeSelectionRow(model.CellText(r, 0), cells, &snapshot[static_cast<size_t>(r)],
                                        snapshot[static_cast<size_t>(r)].On));
    }
    return rows;
}

std::vector<TPointRow> PointRowsFromSelection(int kind, const std::vector<SelectionRow>& rows,
                                              std::vector<int>& selected, int& switched)
{
    std::vector<TPointRow> result;
    result.reserve(rows.size());
    selected.clear();
    switched = 0;
    for (const SelectionRow& s : rows) {
        const auto* source = static_cast<const TPointRow*>(s.Reference);
        // Entries without a reference are skipped, so selected holds positions in the result, not
        // in rows.
        if (!source)
            continue;
        TPointRow row = *source;
        // A point that is gone keeps its old mark: the box must show what the list holds.
        if (s.Checked != row.On && SetPointSwitchedOn(kind, row, s.Checked)) {
            row.On = s.Checked;
            ++switched;
        }
        if (s.Selected)
            selected.push_back(static_cast<int>(result.size()));
        result.push_back(std::move(row));
    }
    return result;
}

// ---- model ---------------------------------------------------------------------------------------

TPointTableModel::TPointTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // An empty table starts with the image captions until Fill names a kind.
    captions_ = PointTableCaptions(ptImagePoints);
}

void TPointTableModel::Fill(int kind, std::vector<TPointRow> rows)
{
    beginResetModel();
    kind_ = kind;
    captions_ = PointTableCaptions(kind);
    rows_ = std::move(rows);
    order_.resize(rows_.size());
    // The identity order drops any earlier sort; ReplaceRows goes through here too.
    std::iota(order_.begin(), order_.end(), 0);
    rebuildNumberRows();
    endResetModel();
    // The captions change with the kind, so the header is told separately from the reset.
    emit headerDataChanged(Qt::Horizontal, 0, PointTableColumns - 1);
}

void TPointTableModel::ReplaceRows(std::vector<TPointRow> rows)
{
    Fill(kind_, std::move(rows));
}

int TPointTableModel::RowOfNumber(int number) const
{
    // -1 when no row has that number.
    return numberRows_.value(number, -1);
}

void TPointTableModel::rebuildNumberRows()
{
    numberRows_.clear();
    numberRows_.reserve(static_cast<qsizetype>(order_.size()));
    // From the last row up, so that the first row of a number stays.
    for (int r = Count() - 1; r >= 0; --r)
        numberRows_.insert(Row(r).Number, r);
}

void TPointTableModel::SetColorMap(bool on)
{
    if (colorMap_ == on)
        return;
    colorMap_ = on;
    // Only the background role changes; an empty table emits nothing.
    if (!order_.empty())
        emit dataChanged(index(0, 0), index(Count() - 1, PointTableColumns - 1), {Qt::BackgroundRole});
}

int TPointTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: valid parents have no children.
    return parent.isValid() ? 0 : Count();
}

int TPointTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : PointTableColumns;
}

QString TPointTableModel::CellText(int row, int column) const
{
    const TPointRow& r = Row(row);
    const LayoutParameters& L = LayoutSettings;
    switch (column) {
    case 0:
        return QString::number(r.Number);
    case 1:
        return kind_ == ptImagePoints ? QString::number(r.ImageNumber) : r.ObjectName;
    case 8:
        return QString::number(r.Code);
    default:
        break;
    }
    // Columns 2..7 read Values[column - 2]; columns 0, 1 and 8 returned above.
    const double v = r.Values[static_cast<size_t>(column - 2)];
    if (kind_ == ptImagePoints) {
        // Pixel coordinates get two decimals and no unit.
        if (column < 4)
            return FloatToText(16, 2, v).trimmed();
        // In the image unit the caption names: the stored millimetres stood under a "[µm]" caption.
        return FormatValueUnit(v, LengthFamily, L.MetricUnitsImage, 16, L.DecimalsImage, false).trimmed();
    }
    return FormatValueUnit(v, LengthFamily, L.MetricUnitsObject, 16, L.DecimalsObject, false).trimmed();
}

QVariant TPointTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return Row(index.row()).On ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == 1 && kind_ == ptObjectPoints)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (colorMap_) {
            const TColor c = Row(index.row()).Color;
            // The colour is 0x00BBGGRR with red in the low byte.
            return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        }
        return {};
    default:
        return {};
    }
}

QVariant TPointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= captions_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return captions_[section];
}

Qt::ItemFlags TPointTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TPointTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= Count())
        return false;
    // Any value other than Qt::Checked counts as off.
    const bool on = value.toInt() == Qt::Checked;
    TPointRow& row = rows_[static_cast<size_t>(order_[static_cast<size_t>(index.row())])];
    // The project is changed first; the row and the view follow only when the point was found.
    if (!SetPointSwitchedOn(kind_, row, on))
        return false;
    row.On = on;
    // A switched point is a change of the project: closing must not lose it.
    if (CurrentProject)
        CurrentProject->Modified = true;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // Sends the display row, not the index into rows_.
    emit PointSwitched(index.row());
    return true;
}

void TPointTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= PointTableColumns)
        return;
    // order_ is sorted, not rows_, so row indices held elsewhere stay the same.
    const int sortKind = PointColumnSortKind(kind_, column);
    const bool ascending = order == Qt::AscendingOrder;
    const auto& rows = rows_;
    // Values that do not read come after the others in both directions.
    auto less = [&](int a, int b) -> bool {
        const TPointRow& ra = rows[static_cast<size_t>(a)];
        const TPointRow& rb = rows[static_cast<size_t>(b)];
        if (sortKind == 4) {
            const int c = ra.ObjectName.compare(rb.ObjectName, Qt::CaseInsensitive);
            return ascending ? c < 0 : c > 0;
        }
        if (sortKind == 1) {
            const int va = column == 0 ? ra.Number : column == 8 ? ra.Code : ra.ImageNumber;
            const int vb = column == 0 ? rb.Number : column == 8 ? rb.Code : rb.ImageNumber;
            return ascending ? va < vb : va > vb;
        }
        const double va = ra.Values[static_cast<size_t>(column - 2)];
        const double vb = rb.Values[static_cast<size_t>(column - 2)];
        // Unreadable (NaN) values go last in both directions: a sorts first only when it is a
        // number and b is NaN, and two NaNs count as equal.
        if (std::isnan(va) || std::isnan(vb))
            return !std::isnan(va) && std::isnan(vb);
        return ascending ? va < vb : va > vb;
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldPosition(rows_.size());
    // oldPosition maps a row index to its display row before the sort; newPosition does the same
    // after it.
    for (size_t p = 0; p < order_.size(); ++p)
        oldPosition[static_cast<size_t>(order_[p])] = static_cast<int>(p);
    // A stable sort keeps equal rows in their earlier display order.
    std::stable_sort(order_.begin(), order_.end(), less);
    std::vector<int> newPosition(rows_.size());
    for (size_t p = 0; p < order_.size(); ++p)
        newPosition[static_cast<size_t>(order_[p])] = static_cast<int>(p);
    // Selection and current row go along with their rows.
    QModelIndexList after;
    after.reserve(before.size());
    std::vector<int> byOldPosition(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        byOldPosition[static_cast<size_t>(oldPosition[i])] = static_cast<int>(i);
    for (const QModelIndex& i : before)
        after.push_back(index(newPosition[static_cast<size_t>(byOldPosition[static_cast<size_t>(i.row())])], i.column()));
    changePersistentIndexList(before, after);
    // Display rows changed, so the number-to-row index is built again before views are told.
    rebuildNumberRows();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
