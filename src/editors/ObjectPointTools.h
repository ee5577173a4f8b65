#pragma once
// The renumbering of an object's points and the object import settings, free of widgets.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class TBodyRecord;
struct LayoutParameters;

// ---- Renumbering ----------------------------------------------------------------------------------

enum class RenumberOutcome { Done, Refused, Nothing };
// The first point of each number (the rows' captions) gets number + offset, and with polygons every
// vertex that referred to it follows; every point and vertex moves once, whatever the order.
// Refused (nothing changed) when a new number would be 0 or less or beyond the largest int; Nothing
// when no number is found.
RenumberOutcome RenumberObjectPoints(TBodyRecord& body, const std::vector<int>& numbers, int offset, bool polygons);

// ---- Import settings ------------------------------------------------------------------------------

inline constexpr int ImportPreviewLines = 1000;
// The first lines of the file (at most max); empty when it cannot be read.
QStringList ImportPreview(const QString& fileName, int max = ImportPreviewLines);
// Millimetres per unit of the unit box (µm, mm, m, km, inch, ft, none, %, px).
double ImportUnitScale(int unit);

// The separator controls: the stored characters without a Tab, and the two ticks.
struct ImportSeparatorView {
    QString Text;
    bool Tab = false;
    bool Space = false;
};
ImportSeparatorView ShowImportSeparators(const QString& stored);
// The characters stored: the text cut to 10, replaced by a Tab when ticked, by a blank when ticked
// (the blank wins).
QString StoredImportSeparators(const QString& text, bool tab, bool space);

// What the dialog shows and reads back.
struct ImportSettingsState {
    int Unit = 1;
    bool ApplyUnit = false;
    double Scale = 1.0;
    double X0 = 0.0, Y0 = 0.0, Z0 = 0.0;  // millimetres
    ImportSeparatorView Separators;
    QString Comment;
    int DecimalChar = 0;
};
ImportSettingsState ImportSettingsFromLayout(const LayoutParameters& layout);
// Offsets X, Y, Z (lengths; a number without unit in the shown unit), then the scale (a plain
// number). Returns the index (0..3) of the first text that does not read, or -1 after taking the
// values into the state; a scale of 0 becomes the unit's.
int ReadImportFields(const std::array<QString, 4>& texts, int shownUnit, ImportSettingsState& state);
// Unit, unit switch, scale, offsets and separators into the layout; comment and decimal character
// are shown only and stay.
void StoreImportSettings(const ImportSettingsState& state, LayoutParameters& layout);
