#include "AreaCheck.h"

#include "StringUnit.h"
#include "Units.h"

namespace {

bool readAreaLength(const QString& text, int unit, double min, double max, bool limited, double& value)
{
    double v = 0;
    if (!ParseLengthUnit(CommaToPoint(text), unit, v))
        return false;
    if (limited && (v < min || v > max))
        return false;
    value = v;
    return true;
}

}  // namespace

int CheckAreaValues(const std::array<QString, 6>& texts, bool showZ, bool checkOrder, int unit, TAreaBlock& area)
{
    struct Axis {
        int minEdit;
        double* minValue;
        double* maxValue;
    };
    const Axis axes[3] = {{AreaEditMinX, &area.AreaMinX, &area.AreaMaxX},
                          {AreaEditMinY, &area.AreaMinY, &area.AreaMaxY},
                          {AreaEditMinZ, &area.AreaMinZ, &area.AreaMaxZ}};
    for (int a = 0; a < (showZ ? 3 : 2); ++a) {
        const Axis& axis = axes[a];
        if (!readAreaLength(texts[std::size_t(axis.minEdit)], unit, 0, 0, false, *axis.minValue))
            return axis.minEdit;
        if (!readAreaLength(texts[std::size_t(axis.minEdit + 1)], unit, *axis.minValue, 1e30, true, *axis.maxValue))
            return axis.minEdit + 1;
        if (checkOrder && !(*axis.maxValue > *axis.minValue))
            return axis.minEdit + 1;
    }
    return -1;
}
