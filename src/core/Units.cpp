/*
 * Converts values between a base unit per family (the table entry with factor 1: mm, rad, W, s and
 * so on) and text in a chosen unit. Each family code maps through units() to a table whose index
 * is the unit number used by every public function. GetUnitFactor multiplies into the base unit
 * and FormatValueUnit divides out of it. Parsing takes a number followed by a unit name, or the
 * default unit when no name is found. Angles and feet take special paths: degrees-minutes-seconds
 * text, slopes through the tangent, and feet with inches.
 */
#include "Units.h"

#include "StringUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace {

struct Unit {
    const char16_t* name;
    double factor;  // base units per unit
};

// Radians per degree; angles are held in radians, the angle entry with factor 1.
constexpr double degree = std::numbers::pi / 180.0;

// The order is the unit number and must stay in step with LengthUnitNames and LengthUnitDecimals.
// GetUnitFactor answers px from the pixel size, not from this entry.
constexpr Unit lengthUnits[] = {{u"\u00b5m", 0.001}, {u"mm", 1},      {u"m", 1000}, {u"km", 1000000}, {u"\"", 25.4},
                                {u"ft", 304.8},      {u"", 1},        {u"%", 1},    {u"px", 1}};
// Factors are the squares of the length factors of the same index.
constexpr Unit areaUnits[] = {{u"\u00b5m\u00b2", 0.001 * 0.001}, {u"mm\u00b2", 1},
                              {u"m\u00b2", 1000.0 * 1000.0},     {u"km\u00b2", 1e12},
                              {u"inch\u00b2", 25.4 * 25.4},      {u"ft\u00b2", 304.8 * 304.8},
                              {u"", 1},                          {u"", 1},
                              {u"px\u00b2", 1}};
constexpr Unit powerUnits[] = {{u"W", 1}, {u"kW", 1000}, {u"MW", 1000000}};
constexpr Unit peakPowerUnits[] = {{u"Wp", 1}, {u"kWp", 1000}, {u"MWp", 1000000}};
constexpr Unit energyUnits[] = {{u"Wh", 1}, {u"kWh", 1000}, {u"MWh", 1000000}, {u"kJ", 1 / 3.6}};
constexpr Unit massUnits[] = {{u"g", 1}, {u"kg", 1000}, {u"t", 1000000}, {u"lb", 453.592292}};
// "mm/m" is a slope read and written through the tangent; its factor is the small-slope value.
constexpr Unit angleUnits[] = {
    {u"rad", 1}, {u"\u00b0", degree}, {u"gon", std::numbers::pi / 200.0}, {u"dms", degree}, {u"mm/m", 0.001}};
// Ratios are plain numbers: "50 %" reads as 0.5.
constexpr Unit ratioUnits[] = {{u"", 1}, {u"%", 0.01}, {u"px", 1}, {u"kWh/m\u00b2", 1}, {u"kWh/kWp", 1}};
constexpr Unit timeUnits[] = {{u"s", 1}, {u"min", 60}, {u"h", 3600}, {u"d", 86400}, {u"a", 365.0 * 86400}};
constexpr Unit dataSizeUnits[] = {
    {u"B", 1}, {u"KB", 1024.0}, {u"MB", 1024.0 * 1024}, {u"GB", 1024.0 * 1024 * 1024}, {u"TB", 1024.0 * 1024 * 1024 * 1024}};
constexpr Unit resolutionUnits[] = {{u"Lp/mm", 1}, {u"dpi", 1 / 25.4}};
constexpr Unit frequencyUnits[] = {{u"Hz", 1}, {u"KHz", 1000}, {u"MHz", 1000000}, {u"GHz", 1000000000}};
constexpr Unit speedUnits[] = {{u"m/s", 1}, {u"km/h", 1 / 3.6}, {u"mph", 0.44704}};

// Indices into angleUnits and lengthUnits that get their own formatting and parsing.
constexpr int angleDms = 3;
constexpr int angleSlope = 4;
constexpr int lengthFeet = 5;
constexpr int lengthPixel = PixelLengthUnit;

// Family codes 1 to 14 choose a table. Code 10 and any other code give an empty span, which the
// lookups below answer with no name, factor 1 or a refusal.
std::span<const Unit> units(UnitFamily family)
{
    switch (family) {
    case 1: return lengthUnits;
    case 2: return areaUnits;
    case 3: return powerUnits;
    case 4: return peakPowerUnits;
    case 5: return energyUnits;
    case 6: return massUnits;
    case 7: return angleUnits;
    case 8: return ratioUnits;
    case 9: return timeUnits;
    case 11: return dataSizeUnits;
    case 12: return resolutionUnits;
    case 13: return frequencyUnits;
    case 14: return speedUnits;
    default: return {};
    }
}

QString nameOf(const Unit& u)
{
    return QString::fromUtf16(u.name);
}

// The inches part of a feet-and-inches text ("6.00\"" after "ft"), in mm; 0 for any other rest.
double feetInches(const QString& rest)
{
    // Example: " 6\"" trims to 6", loses the quote and gives 6 inches = 152.4 mm. A rest without a
    // closing quote counts as 0.
    const QString t = rest.trimmed();
    double inches = 0;
    if (!t.endsWith(QLatin1Char('"')) || !TextToFloat(t.chopped(1), inches))
        return 0;
    return inches * 25.4;
}

// Reads "number [unit name ...]": the longest name found decides; it and all after it are dropped.
bool parseWithNames(const QString& text, UnitFamily family, int defaultUnit, double& value)
{
    const std::span<const Unit> table = units(family);
    int found = -1;
    int foundAt = 0;
    qsizetype foundLength = 0;
    // PosIgnoreCase is 1-based and 0 for no match, so empty names never match. Longer names win,
    // so "5 km" takes km over m and "5 MB" takes MB over B. Among names of equal length the first
    // in the table stays.
    for (size_t i = 0; i < table.size(); ++i) {
        const QString name = nameOf(table[i]);
        const int p = PosIgnoreCase(name, text);
        if (p > 0 && name.size() > foundLength) {
            found = int(i);
            foundAt = p;
            foundLength = name.size();
        }
    }
    double number = 0;
    // The number is the text before the chosen name. For example "5ft 6\"" gives 5 ft = 1524 mm,
    // and the inches added below make it 1676.4 mm. The pixel size 0 makes px count as factor 1.
    if (!TextToFloat(found >= 0 ? text.left(foundAt - 1) : text, number))
        return false;
    // A finite number can still overflow with its unit ("1e303 km"); such a value is refused.
    double product = number * GetUnitFactor(family, found >= 0 ? found : defaultUnit, 0.0);
    // The inches written after "ft" count too: dropping them cut a shown 5ft 6" to 5 ft on OK.
    if (family == LengthFamily && found == lengthFeet)
        product += feetInches(text.mid(foundAt - 1 + foundLength));
    if (!std::isfinite(product))
        return false;
    value = product;
    return true;
}

// Whole degrees, minutes and seconds, written with one sign for the whole angle.
// A minus on each part would not read back: minutes and seconds must lie in 0..59.
QString formatDms(double value)
{
    // Infinity and NaN go to FloatToText unchanged, without degree signs.
    if (!std::isfinite(value))
        return FloatToText(0, 0, value);
    // A hair's breadth below a whole second is float noise (30° must not show 29° 59' 59").
    const double seconds = std::floor(std::fabs(value) / degree * 3600.0 + 1e-6);
    const double d = std::floor(seconds / 3600.0);
    const double m = std::floor(std::fmod(seconds, 3600.0) / 60.0);
    const double s = std::fmod(seconds, 60.0);
    QString text;
    // No minus for a value that floors to zero seconds, so tiny negatives do not show as -0° 0'
    // 0". Example: 12.5° gives 45000 seconds, that is 12° 30' 0".
    if (value < 0 && seconds > 0)
        text = QStringLiteral("-");
    text += FloatToText(0, 0, d) + QStringLiteral("\u00b0 ") + FloatToText(0, 0, m) + QStringLiteral("' ") +
            FloatToText(0, 0, s) + QLatin1Char('"');
    return text;
}

// Whole feet and the rest in inches; both parts keep the sign.
QString formatFeet(double value, int decimals)
{
    const double feet = value / 304.8;
    // Adding 0.0 turns the -0 that trunc gives for small negative values into 0. Example 1676.4
    // mm: 5.5 ft prints as 5ft and 6 inches; -1676.4 mm gives -5ft and -6 inches.
    const double whole = std::trunc(feet);
    return FloatToText(0, 0, whole + 0.0) + QStringLiteral("ft ") + FloatToText(0, decimals, (feet - whole) * 12.0) +
           QLatin1Char('"');
}

// One part of a degree text: an integer in [lo, hi].
bool readDmsPart(const QString& text, int lo, int hi, double& part)
{
    int v = 0;
    if (!TextToInt(text, v) || v < lo || v > hi)
        return false;
    part = v;
    return true;
}

}  // namespace

const std::array<QString, 9> LengthUnitNames = {
    QStringLiteral("\u00b5m"), QStringLiteral("mm"), QStringLiteral("m"), QStringLiteral("km"), QStringLiteral("\""),
    QStringLiteral("ft"),      QString(),            QStringLiteral("%"), QStringLiteral("px")};
const std::array<int, 9> LengthUnitDecimals = {1, 4, 3, 0, 1, 0, 0, 0, 2};

int UnitCount(UnitFamily family)
{
    return int(units(family).size());
}

QString UnitName(UnitFamily family, int unit)
{
    const std::span<const Unit> table = units(family);
    return unit >= 0 && size_t(unit) < table.size() ? nameOf(table[size_t(unit)]) : QString();
}

double GetUnitFactor(UnitFamily family, int unit, double pixelSize)
{
    // Pixel lengths use the pixel size when it is positive, else 1. Parsing and formatting here
    // pass 0, so for them px counts as mm.
    if (family == LengthFamily && unit == lengthPixel)
        return pixelSize > 0 ? pixelSize : 1.0;
    // Areas square the length factor of the same index: m² is 1000 * 1000, and px² is the pixel
    // size squared.
    if (family == AreaFamily) {
        const double f = GetUnitFactor(LengthFamily, unit, pixelSize);
        return f * f;
    }
    const std::span<const Unit> table = units(family);
    return unit >= 0 && size_t(unit) < table.size() ? table[size_t(unit)].factor : 1.0;
}

int FindUnitIndex(const QString& name, UnitFamily family)
{
    if (family != LengthFamily && family != AreaFamily && family != AngleFamily && family != RatioFamily)
        return -1;
    const std::span<const Unit> table = units(family);
    // Searching from the end makes the last of equal names win, so an empty name in the area
    // family returns 7, not 6. Case is ignored, so MM finds mm.
    for (int i = int(table.size()) - 1; i >= 0; --i)
        if (nameOf(table[size_t(i)]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int PosIgnoreCase(const QString& part, const QString& text)
{
    if (part.isEmpty())
        return 0;
    // indexOf gives -1 for a miss, which becomes 0, so the result is a 1-based position or 0.
    return int(text.indexOf(part, 0, Qt::CaseInsensitive)) + 1;
}

QString FormatValueUnit(double value, UnitFamily family, int unit, int width, int decimals, bool showUnit)
{
    if (family == NumberFamily)
        return FloatToText(width, decimals, value);
    if (family == 10 || family > 14)
        return QString();
    // DMS text ignores width, decimals and showUnit.
    if (family == AngleFamily && unit == angleDms)
        return formatDms(value);
    if (family == AngleFamily && unit == angleSlope) {
        // A slope in radians prints as its tangent per thousand: 45° shows as 1000 mm/m.
        QString text = FloatToText(0, decimals, std::tan(value) * 1000.0);
        if (showUnit)
            text += QStringLiteral(" mm/m");
        return text;
    }
    // Without the unit shown, a feet value falls through to a plain number of feet.
    if (family == LengthFamily && unit == lengthFeet && showUnit)
        return formatFeet(value, decimals);
    // Data size, resolution, frequency and speed are shown without decimals.
    if (family >= 11)
        decimals = 0;
    // Example: 1500 in length unit 2 is 1500 / 1000 = 1.5, followed by " m" when showUnit is set.
    QString text = FloatToText(width, decimals, value / GetUnitFactor(family, unit, 0.0));
    if (showUnit)
        text += QLatin1Char(' ') + UnitName(family, unit);
    return text;
}

bool ParseValueUnit(const QString& text, UnitFamily family, int defaultUnit, double& value)
{
    if (family == NumberFamily)
        return TextToFloat(text, value);
    if (family == AngleFamily)
        return ParseAngleUnit(text, defaultUnit, value);
    if (units(family).empty())
        return false;
    return parseWithNames(text, family, defaultUnit, value);
}

bool ParseLengthUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, LengthFamily, defaultUnit, value);
}

bool ParsePowerUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, 3, defaultUnit, value);
}

bool ParsePeakPowerUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, 4, defaultUnit, value);
}

bool ParseMassUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, 6, defaultUnit, value);
}

bool ParseRatioUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, RatioFamily, defaultUnit, value);
}

bool ParseTimeUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, TimeFamily, defaultUnit, value);
}

bool ParseResolutionUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, 12, defaultUnit, value);
}

bool ParseSpeedUnit(const QString& text, int defaultUnit, double& value)
{
    return parseWithNames(text, 14, defaultUnit, value);
}

bool ParseAngleUnit(const QString& text, int defaultUnit, double& value)
{
    const QChar degreeSign(0x00b0), minuteSign(u'\''), secondSign(u'"');
    QString t = text;
    int unit = -1;
    // A minute or second sign means DMS text, so the name search is skipped. Otherwise the first
    // name in table order counts, not the longest. "30°" finds the degree sign, leaves "30" with
    // unit 1, and reads as 30 degrees through the factor path below.
    if (!t.contains(minuteSign) && !t.contains(secondSign)) {
        // The first angle name found counts; it and everything after it are dropped.
        for (int i = 0; i < int(std::size(angleUnits)); ++i) {
            const int p = PosIgnoreCase(nameOf(angleUnits[i]), t);
            if (p > 0) {
                t = t.left(p - 1);
                unit = i;
                break;
            }
        }
    }

    if (t.contains(degreeSign) || t.contains(minuteSign) || t.contains(secondSign)) {
        double parts[3] = {0, 0, 0};  // degrees, minutes, seconds
        const QChar signs[3] = {degreeSign, minuteSign, secondSign};
        const int lo[3] = {-360, 0, 0}, hi[3] = {360, 59, 59};
        bool negative = false;
        QString rest = t;
        // Each sign is looked for in what follows the previous one, so the parts must come in
        // order. A missing sign leaves its part at 0, so "30'" reads as 0.5°.
        for (int k = 0; k < 3; ++k) {
            const qsizetype p = rest.indexOf(signs[k]);
            if (p < 0)
                continue;
            const QString part = rest.left(p);
            rest = rest.mid(p + 1);
            // On a bad part the value still gets the parts read so far, with the bad one as 0, and
            // false is returned.
            if (!readDmsPart(part, lo[k], hi[k], parts[k])) {
                parts[k] = 0;
                value = (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0) * degree * (negative ? -1 : 1);
                return false;
            }
            if (k == 0) {
                // The sign covers the whole angle: on the degrees alone -12° 30' would read as -11.5°.
                negative = part.trimmed().startsWith(QLatin1Char('-'));
                parts[0] = std::fabs(parts[0]);
            }
        }
        value = (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0) * degree * (negative ? -1 : 1);
        return true;
    }

    double number = 0;
    if (!TextToFloat(t, number))
        return false;
    const int u = unit >= 0 ? unit : defaultUnit;
    // A slope goes back through the arctangent: 1000 mm/m is 45°.
    const double angle = u == angleSlope ? std::atan(number / 1000.0) : number * GetUnitFactor(AngleFamily, u, 0.0);
    if (!std::isfinite(angle))
        return false;
    value = angle;
    return true;
}

int SignificantDecimals(int n, double x)
{
    if (x == 0)
        return n;
    // Adds decimals until 10^-n is no more than |x|, stopping at 10. Example n = 0, x = 0.004: n
    // grows to 3.
    while (std::pow(10.0, -n) > std::fabs(x) && n < 10)
        ++n;
    return n;
}

int RatioDecimals(int n, double x)
{
    if (x == 0 || !std::isfinite(x))
        return n;
    // One decimal more than the first significant place: 0.004 gets 4, and any value of size 1 or
    // more gets at least 1.
    return std::max(n, SignificantDecimals(0, x) + 1);
}

QString FormatRatio(double x, int n)
{
    return FloatToText(0, RatioDecimals(n, x), x).trimmed();
}

double RoundToLeadingDigit(double x)
{
    if (x == 0 || std::fabs(x) < 1 || !std::isfinite(x))
        return x;
    double scale = 1;
    // Example 4567: the scale grows to 1000, where 4.567 is no longer above 10, giving 4000.
    // Values under 1 and non-finite values come back unchanged.
    while (x / scale > 10)
        scale *= 10;
    return std::trunc(x / scale) * scale;
}
