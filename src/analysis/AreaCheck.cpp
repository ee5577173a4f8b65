/*
 * Reads the area dialog's edits axis by axis into an area block, either through a caller's reader
 * or from six texts, where the text form wraps readAreaLength as its reader and delegates to the
 * reader form.
 */
#include "AreaCheck.h"

#include "StringUnit.h"
#include "Units.h"

namespace {

bool readAreaLength(const QString& text, int unit, double min, double max, double& value)
{
    double v = 0;
    if (!ParseLengthUnit(CommaToPoint(text), unit, v))
        return false;
    // Both bounds zero skip the range test, which is how each minimum is read.
    if (!(min == 0 && max == 0) && (v < min || v > max))
        return false;
    value = v;
    return true;
}

}  // namespace

int CheckAreaValues(const AreaValueReader& read, bool showZ, bool checkOrder, TAreaBlock& area)
{
    struct Axis {
        int minEdit;
        double* minValue;
        double* maxValue;
    };
    const Axis axes[3] = {{AreaEditMinX, &area.AreaMinX, &area.AreaMaxX},
                          {AreaEditMinY, &area.AreaMinY, &area.AreaMaxY},
                          {AreaEditMinZ, &area.AreaMinZ, &area.AreaMaxZ}};
    // Without showZ the Z fields of area keep whatever they held.
    for (int a = 0; a < (showZ ? 3 : 2); ++a) {
        const Axis& axis = axes[a];
        if (!read(axis.minEdit, 0, 0, *axis.minValue))
            return axis.minEdit;
        // The maximum's lower bound is the minimum just read: min 5, max 3 fails here.
        if (!read(axis.minEdit + 1, *axis.minValue, 1e30, *axis.maxValue))
            return axis.minEdit + 1;
        // Equal values pass the read but fail the order check: min 5, max 5 returns the max edit.
        if (checkOrder && !(*axis.maxValue > *axis.minValue))
            return axis.minEdit + 1;
    }
    return -1;
}

int CheckAreaValues(const std::array<QString, 6>& texts, bool showZ, bool checkOrder, int unit, TAreaBlock& area)
{
    return CheckAreaValues(
        [&texts, unit](int edit, double min, double max, double& value) {
            return readAreaLength(texts[std::size_t(edit)], unit, min, max, value);
        },
        showZ, checkOrder, area);
}
