/*
 * Reads exterior orientations from a text file of free layout and gives them to images.
 * TOrientationTokenGrid keeps each line with the start and length of its blank-separated tokens.
 * TImportOrientState holds the column assignments and units: ReadInputFile loads the grid and
 * assigns default columns, and SetColumn changes one and marks the image-number index stale.
 * ParseRow and AcceptCurrent move one row into the current image. SynchronizedImages,
 * IsMatchingCell and AcceptSynchronized match rows to images through the lazily rebuilt index.
 * IsMatchingCell reads the number texts collected by the last SynchronizedImages call, so that
 * call comes first.
 */
#include "OrientationImport.h"

#include "ImageRecord.h"
#include "Orientation.h"
#include "Rotations.h"
#include "StringUnit.h"
#include "TextFiles.h"
#include "Units.h"

#include <cmath>
#include <numbers>

namespace {

// The angle unit index that PackedDmsToRadians reads instead of ParseAngleUnit.
constexpr int kImportAngleDms = 3;

}  // namespace

const QStringList& ImportColumnNames()
{
    // Same order as ImportColumnKind, so a kind is its own index; icNone has no entry.
    static const QStringList names = {QStringLiteral("Image number"), QStringLiteral("X0"),    QStringLiteral("Y0"),
                                      QStringLiteral("Z0"),           QStringLiteral("Omega"), QStringLiteral("Phi"),
                                      QStringLiteral("Kappa"),        QStringLiteral("<empty>")};
    return names;
}

QString ImportColumnName(ImportColumnKind kind)
{
    // kind < icNone covers icImageNumber through icEmpty, the eight listed names.
    return kind < icNone ? ImportColumnNames().at(kind) : QString();
}

ImportColumnKind ImportColumnOfName(const QString& name)
{
    const qsizetype i = ImportColumnNames().indexOf(name);
    return i < 0 ? icNone : static_cast<ImportColumnKind>(i);
}

// ---- token grid ----

void TOrientationTokenGrid::Clear()
{
    lines_.clear();
    // One leading 0 keeps the invariant that row r's tokens are first_[r] up to first_[r + 1].
    first_.assign(1, 0);
    tokens_.clear();
    columns_ = 0;
}

void TOrientationTokenGrid::AddLine(const QString& line)
{
    // Only spaces split tokens after trimming: "  12 3.5  7 " becomes "12 3.5  7" with tokens
    // (0,2), (3,3) and (8,1).
    const QString trimmed = line.trimmed();
    const auto length = static_cast<std::uint32_t>(trimmed.size());
    std::uint32_t i = 0;
    int count = 0;
    while (i < length) {
        while (i < length && trimmed[i] == QLatin1Char(' '))
            ++i;
        if (i >= length)
            break;
        const std::uint32_t start = i;
        while (i < length && trimmed[i] != QLatin1Char(' '))
            ++i;
        tokens_.emplace_back(start, i - start);
        ++count;
    }
    lines_.push_back(trimmed);
    // The end of this row's tokens is the start of the next row's.
    first_.push_back(static_cast<std::uint32_t>(tokens_.size()));
    columns_ = std::max(columns_, count);
}

int TOrientationTokenGrid::ReadFile(const QString& name)
{
    Clear();
    TTextFile file;
    bool opened = false;
    int status = 0;
    OpenTextFile(file, name, tmRead, opened, status);
    if (!opened)
        return status != 0 ? status : 2;
    QString line;
    while (file.ReadLine(line))
        AddLine(line);
    // The close status is the result for a file that opened.
    return file.Close();
}

int TOrientationTokenGrid::TokenCount(int row) const
{
    if (row < 0 || row >= RowCount())
        return 0;
    // Row r has first_[r + 1] - first_[r] tokens; an out-of-range row has none.
    return static_cast<int>(first_[size_t(row) + 1] - first_[size_t(row)]);
}

QStringView TOrientationTokenGrid::Cell(int row, int column) const
{
    if (column < 0 || column >= TokenCount(row))
        return {};
    const auto& [start, length] = tokens_[first_[size_t(row)] + size_t(column)];
    // The view is a slice of the stored trimmed line, not a copy.
    return QStringView(lines_[size_t(row)]).mid(start, length);
}

// ---- units ----

double ImportPositionFactor(const ImportUnits& units)
{
    // 1 while unticked: a factor kept from an earlier tick would multiply values shown as plain mm.
    if (!units.PositionOn || units.PositionUnit < 0 || units.PositionUnit >= UnitCount(LengthFamily))
        return 1.0;
    return GetUnitFactor(LengthFamily, units.PositionUnit, 0.0);
}

bool ParseImportPosition(QStringView cell, const ImportUnits& units, double& value)
{
    double number = 0;
    if (!TypedTextToFloat(cell.toString(), number))
        return false;
    // The number is scaled by the unit's factor; with the switch off the factor is 1 and the value
    // is taken as mm.
    value = number * ImportPositionFactor(units);
    return true;
}

bool PackedDmsToRadians(double packed, double& value)
{
    if (!std::isfinite(packed))
        return false;
    // The sign is split off and put back at the end, so -12.3030 reads as minus the whole of
    // 12.3030.
    const double a = std::fabs(packed);
    const double degrees = std::floor(a);
    // The packed digits are decimal; a hair below a whole minute or second is float noise.
    const double minutesPart = (a - degrees) * 100.0;
    // 12.30 held as 12.2999999 gives a minutesPart of 29.99999, which the small margin floors to
    // 30 instead of 29; the seconds are then clamped at 0.
    const double minutes = std::floor(minutesPart + 1e-7);
    const double seconds = std::max(0.0, (minutesPart - minutes) * 100.0);
    // 12.60 fails on minutes and 12.3060 on seconds. 12.3030 reads 12 + 30/60 + 30/3600 =
    // 12.508333 degrees, about 0.218312 rad.
    if (minutes >= 60.0 || seconds >= 60.0 - 1e-7)
        return false;
    const double result = (degrees + minutes / 60.0 + seconds / 3600.0) * std::numbers::pi / 180.0;
    value = packed < 0 ? -result : result;
    return true;
}

bool ParseImportAngle(QStringView cell, const ImportUnits& units, double& value)
{
    // Radians while unticked: a unit kept from an earlier tick would convert values shown as plain.
    const int unit = units.AngleOn ? units.AngleUnit : 0;
    // A ticked unit outside the family makes the cell unreadable rather than falling back to
    // radians.
    if (unit < 0 || unit >= UnitCount(AngleFamily))
        return false;
    const QString text = cell.toString();
    double number = 0;
    if (!TypedTextToFloat(text, number))
        return false;
    // dms as degrees, minutes, seconds and mm/m as a slope: a bare factor reads both as wrong angles.
    if (unit == kImportAngleDms)
        return PackedDmsToRadians(number, value);
    // Every other unit goes through ParseAngleUnit with commas turned to points.
    return ParseAngleUnit(CommaToPoint(text), unit, value);
}

// ---- rows ----

bool ParseImportRow(const TOrientationTokenGrid& grid, int row, const std::vector<ImportColumnKind>& columns,
                    const ImportUnits& units, ImportedOrientation& out)
{
    // Reset before the range check, so a row out of range leaves out at scale 1 and zeros.
    out = ImportedOrientation();
    if (row < 0 || row >= grid.RowCount())
        return false;
    bool valid = true;
    for (size_t c = 0; c < columns.size(); ++c) {
        const QStringView cell = grid.Cell(row, static_cast<int>(c));
        const ImportColumnKind kind = columns[c];
        double value = 0.0;
        switch (kind) {
        case icImageNumber:
            // The image number makes the row valid again: failures to its left no longer count.
            out.ImageText = cell.toString();
            valid = true;
            break;
        case icX0:
        case icY0:
        case icZ0:
            if (ParseImportPosition(cell, units, value))
                out.Values[size_t(kind)] = value;
            else
                valid = false;
            break;
        case icOmega:
        case icPhi:
        case icKappa:
            if (ParseImportAngle(cell, units, value))
                out.Values[size_t(kind)] = value;
            else
                valid = false;
            break;
        // icEmpty and icNone columns are read past.
        default:
            break;
        }
    }
    return valid;
}

void ApplyImportedOrientation(const ImportedOrientation& imported, ExteriorOrientation& exterior)
{
    // MeanScale is always 1 from ParseImportRow, since no column fills Values[0].
    exterior.MeanScale = imported.Values[0];
    exterior.X0 = imported.Values[1];
    exterior.Y0 = imported.Values[2];
    exterior.Z0 = imported.Values[3];
    exterior.Omega = imported.Values[4];
    exterior.Phi = imported.Values[5];
    exterior.Kappa = imported.Values[6];
    // Rebuilt: a matrix left as it was would disagree with the imported angles it is read in place of.
    RotationMatrix(exterior.RotationMatrix, exterior.RotationOrder, exterior.Omega, exterior.Phi, exterior.Kappa);
}

// ---- number index ----

void TImportNumberIndex::Build(const TOrientationTokenGrid& grid, int column)
{
    Clear();
    column_ = column;
    if (column < 0)
        return;
    const int rows = grid.RowCount();
    rows_.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QStringView cell = grid.Cell(row, column);
        // Empty cells, including rows too short for the column, are not indexed; rows are pushed
        // in ascending order.
        if (!cell.isEmpty())
            rows_[cell.toString()].push_back(row);
    }
}

void TImportNumberIndex::Clear()
{
    column_ = -1;
    rows_.clear();
}

const std::vector<int>* TImportNumberIndex::Rows(const QString& text) const
{
    const auto it = rows_.constFind(text);
    // The pointer refers into the hash and is replaced by the next Build or Clear.
    return it == rows_.cend() ? nullptr : &it.value();
}

// ---- state ----

int TImportOrientState::ReadInputFile(const QString& name)
{
    const int status = Grid.ReadFile(name);
    // At least seven entries, so the default kinds fit even when the file has fewer columns.
    Columns.assign(size_t(std::max(Grid.ColumnCount(), 7)), icNone);
    for (int c = 0; c < 7; ++c)
        Columns[size_t(c)] = static_cast<ImportColumnKind>(c);
    // A new file invalidates the last parsed row and the number index.
    HasImported = false;
    indexValid_ = false;
    return status;
}

void TImportOrientState::SetColumn(int column, ImportColumnKind kind)
{
    if (column < 0 || column >= static_cast<int>(Columns.size()))
        return;
    Columns[size_t(column)] = kind;
    // The image-number column may have moved, so the index is rebuilt on next use.
    indexValid_ = false;
}

int TImportOrientState::ImageNumberColumn() const
{
    // Only the first column assigned "Image number" is used for matching.
    for (size_t c = 0; c < Columns.size(); ++c)
        if (Columns[c] == icImageNumber)
            return static_cast<int>(c);
    return -1;
}

bool TImportOrientState::ParseRow(int row)
{
    // An invalid row keeps the last valid one: Accept stored nothing, unsaid, beside the values the grid still showed.
    ImportedOrientation parsed;
    if (!ParseImportRow(Grid, row, Columns, Units, parsed))
        return false;
    Imported = parsed;
    HasImported = true;
    return true;
}

const TImportNumberIndex& TImportOrientState::index()
{
    // Rebuilt only after ReadInputFile or SetColumn have marked it stale.
    if (!indexValid_) {
        index_.Build(Grid, ImageNumberColumn());
        indexValid_ = true;
    }
    return index_;
}

std::vector<int> TImportOrientState::SynchronizedImages()
{
    std::vector<int> found;
    // Rebuilt on each call; IsMatchingCell reads it.
    imageTexts_.clear();
    const TImportNumberIndex& rows = index();
    if (rows.Column() < 0)
        return found;
    for (size_t i = 0; i < Images.size(); ++i) {
        if (!Images[i])
            continue;
        // The number's plain decimal text must equal the cell exactly: a cell "012" does not match
        // image 12.
        const QString text = QString::number(Images[i]->ImageNumber);
        if (rows.Rows(text)) {
            found.push_back(static_cast<int>(i));
            imageTexts_.insert(text);
        }
    }
    return found;
}

bool TImportOrientState::IsMatchingCell(int row, int column)
{
    // Only cells in the indexed image-number column can match.
    if (column != index().Column() || column < 0)
        return false;
    const QStringView cell = Grid.Cell(row, column);
    return !cell.isEmpty() && imageTexts_.contains(cell.toString());
}

int TImportOrientState::AcceptSynchronized(const std::vector<TImageRecord*>& selected)
{
    const TImportNumberIndex& rows = index();
    if (rows.Column() < 0)
        return 0;
    int changed = 0;
    for (TImageRecord* image : selected) {
        if (!image)
            continue;
        const std::vector<int>* matching = rows.Rows(QString::number(image->ImageNumber));
        if (!matching)
            continue;
        // The last valid row wins, as if every row were applied in file order.
        bool any = false;
        // Walks the matching rows from the last back and stops at the first that parses.
        for (auto it = matching->rbegin(); it != matching->rend() && !any; ++it) {
            ImportedOrientation values;
            if (ParseImportRow(Grid, *it, Columns, Units, values)) {
                ApplyImportedOrientation(values, image->Orientation.Exterior);
                any = true;
            }
        }
        changed += any ? 1 : 0;
    }
    return changed;
}

bool TImportOrientState::AcceptCurrent()
{
    // Only a valid row: an invalid one would write its unread cells as zeros into the image.
    if (!Current || !HasImported)
        return false;
    ApplyImportedOrientation(Imported, Current->Orientation.Exterior);
    Current->Modified = true;
    return true;
}
