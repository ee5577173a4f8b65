/*
 * Renumbers an object's points, and optionally the polygon vertices that refer to them, and
 * converts the object import settings between the stored layout and the plain values a dialog
 * shows and reads back. The renumbering checks every requested number before it changes anything,
 * so a refusal leaves the body as it was. The import helpers form a round trip:
 * ImportSettingsFromLayout fills the dialog state, ReadImportFields takes the edited texts into
 * it, and StoreImportSettings writes it back. Separators are split into a text and two ticks for
 * display, then joined back into one stored string.
 */
#include "ObjectPointTools.h"

#include "Bodies.h"
#include "Settings.h"
#include "TextFiles.h"
#include "StringUnit.h"
#include "Units.h"

#include <limits>
#include <unordered_map>

RenumberOutcome RenumberObjectPoints(TBodyRecord& body, const std::vector<int>& numbers, int offset, bool polygons)
{
    if (!body.Points)
        return RenumberOutcome::Nothing;
    TCoordinateListXYZ& list = *body.Points;
    // Matched before anything changes: old number -> index of its first point.
    std::unordered_map<int, int> first;
    first.reserve(list.Points.size());
    for (size_t i = 0; i < list.Points.size(); ++i)
        first.try_emplace(list.Points[i].PointNumber, int(i));
    std::unordered_map<int, int> moves;  // old number -> point index
    // A number listed twice or not present is skipped, so each point is moved at most once.
    for (int number : numbers) {
        const auto it = first.find(number);
        if (it == first.end())
            continue;
        // New numbers must be ones the files keep: from 1 up to the largest int, never wrapped.
        const long long renumbered = static_cast<long long>(number) + offset;
        if (renumbered <= 0 || renumbered > std::numeric_limits<int>::max())
            return RenumberOutcome::Refused;
        moves.try_emplace(number, it->second);
    }
    if (moves.empty())
        return RenumberOutcome::Nothing;
    // Only the first point of each matched number changes; for example, offset 100 and numbers {5,
    // 7} with 5 at index 2 set point 2 to 105.
    for (const auto& [number, index] : moves)
        list.Points[size_t(index)].PointNumber = number + offset;
    list.InvalidatePointIndex();
    // Vertices are matched against the old numbers in moves, and each vertex is visited once, so a
    // vertex that was 5 becomes 105 and is not shifted again.
    if (polygons && body.Polygons)
        for (int p = 0; p < body.Polygons->Count(); ++p) {
            TPolygonRecord* polygon = nullptr;
            if (GetPolygonByIndex(*body.Polygons, p, polygon) < 0 || !polygon)
                continue;
            for (int& vertex : polygon->PointNumbers)
                if (moves.count(vertex))
                    vertex += offset;
        }
    return RenumberOutcome::Done;
}

QStringList ImportPreview(const QString& fileName, int max)
{
    QStringList lines;
    TTextFile file;
    if (file.Open(fileName, tmRead) != tsOk)
        return lines;
    // Only the head of the file is read, also when it is large.
    QString line;
    // Stops at max lines or at the first failed read, whichever comes first.
    while (lines.size() < max && file.ReadLine(line))
        lines.push_back(line);
    return lines;
}

double ImportUnitScale(int unit)
{
    // Indexed by the unit box position; an index outside 0 to 8 gives 1.0, for example, unit 4
    // gives 25.4 and unit 12 gives 1.0.
    static constexpr std::array<double, 9> kImportUnitScales = {0.001, 1, 1000, 1000000, 25.4, 304.8, 1, 1, 1};
    return unit >= 0 && size_t(unit) < kImportUnitScales.size() ? kImportUnitScales[size_t(unit)] : 1.0;
}

ImportSeparatorView ShowImportSeparators(const QString& stored)
{
    ImportSeparatorView view;
    // The Tab flag is taken before the Tabs are cut from the text, and a blank stays in the text
    // while also setting the Space tick; for example, "\t;" gives Tab on, text ";" and Space off.
    view.Tab = stored.contains(QLatin1Char('\t'));
    view.Text = stored;
    view.Text.remove(QLatin1Char('\t'));
    view.Space = view.Text.contains(QLatin1Char(' '));
    return view;
}

QString StoredImportSeparators(const QString& text, bool tab, bool space)
{
    if (space)
        return QStringLiteral(" ");
    if (tab)
        return QStringLiteral("\t");
    return text.left(10);
}

ImportSettingsState ImportSettingsFromLayout(const LayoutParameters& layout)
{
    ImportSettingsState state;
    const FileFormatOptions& options = layout.ImportOptions;
    // A stored unit beyond the name list falls back to 1.
    state.Unit = options.ImportUnit < LengthUnitNames.size() ? options.ImportUnit : 1;
    state.ApplyUnit = options.TransformUnits != 0;
    // With the unit switch on, the scale comes from the unit and not from the stored value.
    state.Scale = state.ApplyUnit ? ImportUnitScale(state.Unit) : options.Transformation.Scale;
    state.X0 = options.Transformation.ShiftX;
    state.Y0 = options.Transformation.ShiftY;
    state.Z0 = options.Transformation.ShiftZ;
    state.Separators = ShowImportSeparators(layout.SeparatorChars);
    state.Comment = layout.CommentChars;
    state.DecimalChar = layout.DecimalChar;
    return state;
}

int ReadImportFields(const std::array<QString, 4>& texts, int shownUnit, ImportSettingsState& state)
{
    // Each parsed value is only written into the state after all four texts read, so a refused
    // field leaves the state unchanged.
    std::array<double, 3> offsets{};
    // A bare number in the unit the field shows: read as millimetres it would change the offset unseen.
    for (int i = 0; i < 3; ++i)
        if (!ParseLengthUnit(CommaToPoint(texts[size_t(i)].trimmed()), shownUnit, offsets[size_t(i)]))
            return i;
    double scale = 0.0;
    if (!ParseValueUnit(CommaToPoint(texts[3].trimmed()), NumberFamily, 0, scale))
        return 3;
    state.X0 = offsets[0];
    state.Y0 = offsets[1];
    state.Z0 = offsets[2];
    state.Scale = scale == 0.0 ? ImportUnitScale(state.Unit) : scale;
    return -1;
}

void StoreImportSettings(const ImportSettingsState& state, LayoutParameters& layout)
{
    FileFormatOptions& options = layout.ImportOptions;
    options.ImportUnit = std::uint8_t(state.Unit);
    options.TransformUnits = state.ApplyUnit ? 1 : 0;
    options.Transformation.Scale = state.Scale;
    options.Transformation.ShiftX = state.X0;
    options.Transformation.ShiftY = state.Y0;
    options.Transformation.ShiftZ = state.Z0;
    layout.SeparatorChars = StoredImportSeparators(state.Separators.Text, state.Separators.Tab, state.Separators.Space);
}
