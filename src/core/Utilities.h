#pragma once
// Small stateless helpers used all over the program: exchanges and range tests, the non-zero test,
// point records to whole pixels, cyclic indices and colour arithmetic.
// Rounding to whole numbers takes halves to the even neighbour (2.5 -> 2, 3.5 -> 4).

#include <QPoint>
#include <QPointF>
#include <QRect>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>

struct ImagePointRecord;
struct ObjectPointRecord;
struct Vector3;

// Colour as 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23.
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;  // no colour

// Palette kinds of colour-coded displays (the "Color map" display option).
enum ColorMapKind : int {
    cmColorCircle = 0,
    cmBlueGreenRed = 1,
    cmRainbow = 2,
    cmTwoColours = 3,
    cmColorInterpolation = 4,
    cmColor = 5,
};

// Purple through blue, cyan, green and yellow to red.
extern const std::array<uint8_t, 256> RainbowRed;
extern const std::array<uint8_t, 256> RainbowGreen;
extern const std::array<uint8_t, 256> RainbowBlue;

void SwapBytes(uint8_t& a, uint8_t& b);
void SwapIntegers(int& a, int& b);
void SwapDoubles(double& a, double& b);
// min = max = 0 means no limit; otherwise min <= value <= max.
bool IsInRange(double value, double min, double max);
bool IsInRangeInt(int value, int min, int max);
// The test for a value that is not zero before dividing or normalising: |x| > 1e-30.
bool IsNonZero(double x);
// Borders included; the rectangle's corners may be in any order.
bool IsPointInRect(const QPoint& point, const QRect& rect);

// Halves to the even neighbour, into the Integer range: a position far off the screen (a point
// projected from behind the camera) saturates instead of overflowing. NaN gives 0.
int RoundToInt(double x);
QPoint RoundToPoint(const QPointF& p);

void SetXYFromPoint(const QPoint& pixel, ImagePointRecord& point);
void XYToPoint(const ImagePointRecord& point, QPoint& pixel);
void XYToPointScaled(const ImagePointRecord& point, QPoint& pixel, double factor);
void ScalePoint(const QPoint& pixel, QPoint& result, double factor);
// Each corner coordinate scaled and rounded; corners are kept as they are (not normalised).
void ScaleRect(const QRect& rect, QRect& result, double factor);
// Copy with X, Y scaled; standard deviations unchanged.
void ScaleImagePoint(const ImagePointRecord& point, ImagePointRecord& result, double factor);
// Copy with X, Y, Z scaled; standard deviations unchanged.
void ScaleObjectPoint(const ObjectPointRecord& point, ObjectPointRecord& result, double factor);
void OffsetImagePoint(const ImagePointRecord& point, const ImagePointRecord& offset,
                      ImagePointRecord& result);
// Widens the extent by width / factor on the left and right and height / factor at the bottom and
// top (a width or height <= 0 counts as 100); a negative factor narrows. Factor 0 changes nothing.
void ZoomExtent(double& xmin, double& ymin, double& xmax, double& ymax, double factor);

int NextIndexCyclic(int index, int count);
int PreviousIndexCyclic(int index, int count);
// (a + b) mod n, the remainder taking the sign of the dividend; n = 0 gives a + b.
int AddModulo(int a, int b, int n);
// When a - b < 0, n is added to a first; then (a - b) mod n; n = 0 gives a - b.
int SubtractModulo(int a, int b, int n);
// Brings value into 0..n: n is added while negative and subtracted while above n (n stays n).
// Used for 1-based ring positions. A non-positive n returns value unchanged.
int WrapInteger(int value, int n);

// Image and point numbers end at the largest Integer (2147483647): the first number above start that
// taken(number) refuses, or none when every one up to 2147483647 is taken or start is that number. Never
// wraps to negative numbers. Every "next free number" of the program follows this rule. From a start of
// 0 there always is one (no list holds 2147483647 numbers).
template <class Taken>
std::optional<int> FirstFreeNumberAbove(int start, Taken&& taken)
{
    for (long long n = static_cast<long long>(start) + 1; n <= INT_MAX; ++n)
        if (!taken(static_cast<int>(n)))
            return static_cast<int>(n);
    return std::nullopt;
}
// The number after n; none past 2147483647.
inline std::optional<int> NumberAfter(int n)
{
    return FirstFreeNumberAbove(n, [](int) { return false; });
}

void SplitColorRGB(TColor color, int& r, int& g, int& b);
int ColorToGrey(TColor color);
// bytes[0] blue, bytes[1] green, bytes[2] red: the order of a 24-bit pixel.
void ColorToBGRBytes(TColor color, uint8_t* bytes);
void ColorToRGBFloat(TColor color, double& r, double& g, double& b);
// The same into a vector (X red, Y green, Z blue).
void ColorToVector(TColor color, Vector3& v);
// r, g, b given in 0..255 are truncated and composed without clamping; stored and returned.
TColor RGBFloatToColor(TColor& color, double r, double g, double b);
TColor ComposeColor(int r, int g, int b);
TColor InvertColor(TColor color);
// Per component truncate(c1 + (c2 - c1) * f), clamped to 0..255.
TColor BlendColors(TColor c1, TColor c2, double f);
TColor ColorCircleColor(int index);
TColor BlueGreenRedColor(int index);
// Colour of palette entry index (0..255, else black) of the kind.
TColor GetPaletteColor(int index, int kind, int threshold, TColor color1, TColor color2);
// Maps value in min..max to a palette entry; an empty range (max = min) gives entry 0.
TColor ValueToPaletteColor(int kind, TColor color2, TColor color1, double value, double min, double max,
                           double thresholdValue);
