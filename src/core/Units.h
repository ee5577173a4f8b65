#pragma once
// Quantities are held in base units (mm, mm², W, Wp, Wh, g, rad, s, byte, line pairs per mm, Hz,
// m/s) and shown in a unit the user picks per family. Numbers go through FloatToText and
// TextToFloat, so the program-wide decimal sign applies.

#include <QString>

#include <array>
#include <cstdint>

using UnitFamily = uint8_t;

// Families: 0 plain number, 1 length, 2 area, 3 power, 4 peak power, 5 energy, 6 mass, 7 angle,
// 8 ratio, 9 time, 10 none, 11 data size, 12 resolution, 13 frequency, 14 speed.
inline constexpr UnitFamily NumberFamily = 0;
inline constexpr UnitFamily LengthFamily = 1;
inline constexpr UnitFamily AreaFamily = 2;
inline constexpr UnitFamily AngleFamily = 7;
inline constexpr UnitFamily RatioFamily = 8;
inline constexpr UnitFamily TimeFamily = 9;

// Length units: µm, mm, m, km, inch ("), ft, none, %, px; and the decimals suggested for axes.
extern const std::array<QString, 9> LengthUnitNames;
inline constexpr int PixelLengthUnit = 8;
extern const std::array<int, 9> LengthUnitDecimals;

// Number of units of a family (0 for families without units) and the name of one (empty when
// the index is outside the family).
int UnitCount(UnitFamily family);
QString UnitName(UnitFamily family, int unit);

// The value (base units) in the unit; ft with the unit shown gives feet and inches, the angle
// unit "dms" degrees, minutes and seconds, "mm/m" the slope tan(value) × 1000.
QString FormatValueUnit(double value, UnitFamily family, int unit, int width, int decimals, bool showUnit);
// Base units per unit; length "px" is the pixel size when that is above 0.
double GetUnitFactor(UnitFamily family, int unit, double pixelSize);
// Families 1, 2, 7 and 8 only; the last unit whose name equals the name without regard to case.
int FindUnitIndex(const QString& name, UnitFamily family);
// 1-based position of part in text without regard to case; 0 when absent or part is empty.
int PosIgnoreCase(const QString& part, const QString& text);

// A typed number with an optional unit name (the default unit when none) into base units.
bool ParseValueUnit(const QString& text, UnitFamily family, int defaultUnit, double& value);
bool ParseLengthUnit(const QString& text, int defaultUnit, double& value);
bool ParsePowerUnit(const QString& text, int defaultUnit, double& value);
bool ParsePeakPowerUnit(const QString& text, int defaultUnit, double& value);
bool ParseMassUnit(const QString& text, int defaultUnit, double& value);
bool ParseRatioUnit(const QString& text, int defaultUnit, double& value);
bool ParseTimeUnit(const QString& text, int defaultUnit, double& value);
bool ParseResolutionUnit(const QString& text, int defaultUnit, double& value);
bool ParseSpeedUnit(const QString& text, int defaultUnit, double& value);
// Also degrees, minutes and seconds ("-12° 30' 36\""); a leading minus applies to the whole angle.
bool ParseAngleUnit(const QString& text, int defaultUnit, double& value);

// The decimals (from n up to 10) at which the first significant digit of x shows.
int SignificantDecimals(int n, double x);
// A dimensionless ratio, such as py' of the intersection (a standard deviation over a ray length),
// shown without a unit: at least n decimals and enough for two significant digits (up to 11).
int RatioDecimals(int n, double x);
QString FormatRatio(double x, int n);
// x cut to its leading digit (347 gives 300); |x| < 1 and non-finite values unchanged.
double RoundToLeadingDigit(double x);
