/*
 * Implements the helpers declared in Utilities.h. Colours are packed as 0x00BBGGRR: the small red,
 * green and blue extractors and ComposeColor underlie every colour function, and the palette
 * functions pick a generator by ColorMapKind. The three rainbow tables are built once, when the
 * program's globals are initialised, by rounded linear interpolation between fixed knots. Point
 * and rectangle scaling go through RoundToInt, so results that are huge or NaN saturate or become
 * 0 instead of overflowing. No function keeps state between calls.
 */
#include "Utilities.h"

#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

int RoundToInt(double x)
{
    // NaN is tested first because comparisons with NaN are false and the cast below would be
    // undefined.
    if (std::isnan(x))
        return 0;
    // nearbyint follows the current rounding mode, which is round-half-to-even by default, so 2.5
    // gives 2.
    const double r = std::nearbyint(x);
    // The limits are checked on the double before the cast, because casting an out-of-range double
    // to int is undefined; 3e9 gives INT_MAX.
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

QPoint RoundToPoint(const QPointF& p)
{
    return {RoundToInt(p.x()), RoundToInt(p.y())};
}

namespace {

// Truncation towards zero into the Integer range; NaN gives 0.
int truncInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    // The cast truncates towards zero: -2.7 gives -2 and 2.7 gives 2.
    return static_cast<int>(x);
}

// Byte extraction for the 0x00BBGGRR layout: 0x00123456 gives red 0x56, green 0x34 and blue 0x12.
int red(TColor c) { return static_cast<int>(c & 0xFFu); }
int green(TColor c) { return static_cast<int>((c >> 8) & 0xFFu); }
int blue(TColor c) { return static_cast<int>((c >> 16) & 0xFFu); }

// The rainbow run through its telling rows, linear in between (rounded to the nearest byte).
struct RainbowKnot {
    // index is the table row in 0..255 at which the knot's r, g and b bytes hold exactly.
    int index, r, g, b;
};
// Knot indices rise from 0 to 255 with no gaps between neighbours, so every one of the 256 rows is
// written. A shared knot row is written twice with the same value.
constexpr RainbowKnot rainbowKnots[] = {
    {0, 167, 0, 176},  {32, 93, 49, 249},  {64, 53, 98, 196},   {96, 20, 164, 97},  {128, 4, 243, 36},
    {160, 76, 212, 10}, {192, 207, 146, 1}, {224, 234, 72, 17}, {255, 255, 2, 42},
};

// Rounds (b - a) * offset / span to the nearest integer with halves away from zero, mirrored for
// negative differences. For example a = 167, b = 93, offset 1, span 32: num = -74, step = -(180 /
// 64) = -2, result 165. At offset = span the result is exactly b.
constexpr int interpolateByte(int a, int b, int offset, int span)
{
    const int num = (b - a) * offset;
    const int step = num >= 0 ? (2 * num + span) / (2 * span) : -((-2 * num + span) / (2 * span));
    return a + step;
}

template <int Channel>
constexpr std::array<uint8_t, 256> makeRainbow()
{
    std::array<uint8_t, 256> table{};
    for (size_t k = 0; k + 1 < std::size(rainbowKnots); ++k) {
        const RainbowKnot& lo = rainbowKnots[k];
        const RainbowKnot& hi = rainbowKnots[k + 1];
        // Channel 0 reads red, 1 reads green and any other value reads blue, so one template
        // builds all three tables.
        const int a = Channel == 0 ? lo.r : Channel == 1 ? lo.g : lo.b;
        const int b = Channel == 0 ? hi.r : Channel == 1 ? hi.g : hi.b;
        for (int i = lo.index; i <= hi.index; ++i)
            table[static_cast<size_t>(i)] =
                static_cast<uint8_t>(interpolateByte(a, b, i - lo.index, hi.index - lo.index));
    }
    return table;
}

}  // namespace

const std::array<uint8_t, 256> RainbowRed = makeRainbow<0>();
const std::array<uint8_t, 256> RainbowGreen = makeRainbow<1>();
const std::array<uint8_t, 256> RainbowBlue = makeRainbow<2>();

void SwapBytes(uint8_t& a, uint8_t& b) { std::swap(a, b); }
void SwapIntegers(int& a, int& b) { std::swap(a, b); }
void SwapDoubles(double& a, double& b) { std::swap(a, b); }

bool IsInRange(double value, double min, double max)
{
    // Because 0, 0 means no limit, the exact range [0, 0] cannot be asked for. A NaN value fails
    // any other range.
    if (min == 0.0 && max == 0.0)
        return true;
    return min <= value && value <= max;
}

bool IsInRangeInt(int value, int min, int max)
{
    if (min == 0 && max == 0)
        return true;
    return min <= value && value <= max;
}

bool IsNonZero(double x)
{
    // NaN fails the comparison, so NaN counts as zero here.
    return std::fabs(x) > 1e-30;
}

bool IsPointInRect(const QPoint& point, const QRect& rect)
{
    // Taking the min and max of each coordinate pair accepts rectangles whose right edge lies left
    // of their left edge, or whose bottom lies above their top.
    const int left = std::min(rect.left(), rect.right());
    const int right = std::max(rect.left(), rect.right());
    const int top = std::min(rect.top(), rect.bottom());
    const int bottom = std::max(rect.top(), rect.bottom());
    return point.x() >= left && point.x() <= right && point.y() >= top && point.y() <= bottom;
}

void SetXYFromPoint(const QPoint& pixel, ImagePointRecord& point)
{
    point.X = pixel.x();
    point.Y = pixel.y();
}

void XYToPoint(const ImagePointRecord& point, QPoint& pixel)
{
    pixel = QPoint(RoundToInt(point.X), RoundToInt(point.Y));
}

void XYToPointScaled(const ImagePointRecord& point, QPoint& pixel, double factor)
{
    // The factor is applied before rounding, so fractions are kept: X = 10.4 with factor 2 gives
    // 20.8 and then 21, whereas rounding first would give 20.
    pixel = QPoint(RoundToInt(point.X * factor), RoundToInt(point.Y * factor));
}

void ScalePoint(const QPoint& pixel, QPoint& result, double factor)
{
    result = QPoint(RoundToInt(pixel.x() * factor), RoundToInt(pixel.y() * factor));
}

void ScaleRect(const QRect& rect, QRect& result, double factor)
{
    // Coordinates, not QRect's width arithmetic: the corners may be in any order.
    const int left = RoundToInt(rect.left() * factor);
    const int top = RoundToInt(rect.top() * factor);
    const int right = RoundToInt(rect.right() * factor);
    const int bottom = RoundToInt(rect.bottom() * factor);
    result.setCoords(left, top, right, bottom);
}

void ScaleImagePoint(const ImagePointRecord& point, ImagePointRecord& result, double factor)
{
    // Copying the whole record first carries every field other than the coordinates over
    // unchanged.
    result = point;
    result.X = point.X * factor;
    result.Y = point.Y * factor;
}

void ScaleObjectPoint(const ObjectPointRecord& point, ObjectPointRecord& result, double factor)
{
    result = point;
    result.X = point.X * factor;
    result.Y = point.Y * factor;
    result.Z = point.Z * factor;
}

void OffsetImagePoint(const ImagePointRecord& point, const ImagePointRecord& offset,
                      ImagePointRecord& result)
{
    const double dx = offset.X;  // offset may be result itself
    const double dy = offset.Y;
    result = point;
    result.X += dx;
    result.Y += dy;
}

void ZoomExtent(double& xmin, double& ymin, double& xmax, double& ymax, double factor)
{
    // Factor 0 would turn the extent into infinities.
    if (factor == 0.0)
        return;
    // Example: x 0..100 with factor 4 gives dx = 25 and a new extent of -25..125. Factor -4 gives
    // 25..75.
    double width = xmax - xmin;
    double height = ymax - ymin;
    // A degenerate or inverted extent still grows from a nominal size of 100.
    if (width <= 0.0)
        width = 100.0;
    if (height <= 0.0)
        height = 100.0;
    const double dx = width / factor;
    const double dy = height / factor;
    xmin -= dx;
    xmax += dx;
    ymin -= dy;
    ymax += dy;
}

int NextIndexCyclic(int index, int count)
{
    // The last index, or any index >= count - 1, returns 0; a count of 0 also returns 0.
    return index + 1 < count ? index + 1 : 0;
}

int PreviousIndexCyclic(int index, int count)
{
    // Index 0 goes to count - 1.
    return index - 1 < 0 ? count - 1 : index - 1;
}

int AddModulo(int a, int b, int n)
{
    // The sum is taken in long long, so a + b cannot overflow int. The remainder keeps the sign of
    // the sum: a = -7, b = 2, n = 3 gives -5 % 3 = -2.
    const long long sum = static_cast<long long>(a) + b;
    // n = 0 would divide by zero and end the program.
    return static_cast<int>(n == 0 ? sum : sum % n);
}

int SubtractModulo(int a, int b, int n)
{
    long long first = a;
    // n is added only once. For example a = 1, b = 3, n = 5 gives 6 - 3 = 3. With a = 0, b = 12, n
    // = 5 the result is 5 - 12 = -7, and -7 % 5 = -2.
    if (first - b < 0)
        first += n;
    const long long diff = first - b;
    // n = 0 would divide by zero and end the program.
    return static_cast<int>(n == 0 ? diff : diff % n);
}

int WrapInteger(int value, int n)
{
    if (n <= 0)
        return value;  // the stepping below would never end
    // long long keeps the (v % n) + n step from overflowing when n is near INT_MAX. With n = 5: -1
    // gives 4, 6 gives 1, 10 gives 5, and 0 and 5 stay as they are.
    long long v = value;
    if (v < 0)
        v = ((v % n) + n) % n;  // adding n while negative
    if (v > n)
        v = (v - 1) % n + 1;  // subtracting n while above n
    return static_cast<int>(v);
}

void SplitColorRGB(TColor color, int& r, int& g, int& b)
{
    r = red(color);
    g = green(color);
    b = blue(color);
}

int ColorToGrey(TColor color)
{
    // This is an unweighted mean with integer division: (255 + 0 + 1) / 3 = 85.
    return (red(color) + green(color) + blue(color)) / 3;
}

void ColorToBGRBytes(TColor color, uint8_t* bytes)
{
    // bytes must point to at least three writable bytes.
    bytes[0] = static_cast<uint8_t>(blue(color));
    bytes[1] = static_cast<uint8_t>(green(color));
    bytes[2] = static_cast<uint8_t>(red(color));
}

void ColorToRGBFloat(TColor color, double& r, double& g, double& b)
{
    // Each component ends up in 0..1.
    r = red(color) / 255.0;
    g = green(color) / 255.0;
    b = blue(color) / 255.0;
}

void ColorToVector(TColor color, Vector3& v)
{
    ColorToRGBFloat(color, v.X, v.Y, v.Z);
}

TColor RGBFloatToColor(TColor& color, double r, double g, double b)
{
    color = ComposeColor(truncInt(r), truncInt(g), truncInt(b));
    return color;
}

TColor ComposeColor(int r, int g, int b)
{
    // The components are not masked, so callers must keep each one in 0..255. A red of 256 would
    // read back as green 1.
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

TColor InvertColor(TColor color)
{
    return ComposeColor(255 - red(color), 255 - green(color), 255 - blue(color));
}

TColor BlendColors(TColor c1, TColor c2, double f)
{
    // f = 0 gives c1 and f = 1 gives c2. Red 100 towards 200 with f = 0.25 gives 125. The clamp
    // covers values of f outside 0..1.
    const auto mix = [f](int a, int b) { return std::clamp(truncInt(a + (b - a) * f), 0, 255); };
    return ComposeColor(mix(red(c1), red(c2)), mix(green(c1), green(c2)), mix(blue(c1), blue(c2)));
}

TColor ColorCircleColor(int index)
{
    index = std::clamp(index, 0, 255);
    // The step 1.40625 is 360 / 256, so h runs from 1.40625 at index 0 to 360 at index 255. Index
    // 0 gives green truncInt(255 × 1.40625 / 60) = 5, that is (0, 5, 255).
    const double h = (index + 1) * 1.40625;
    // Linear interpolation across a 60-degree interval starting at lo.
    const auto ramp = [h](double lo, int from, int to) { return truncInt(from + (to - from) * (h - lo) / 60.0); };
    // Six 60-degree sectors, each ramping one component. Index 42 gives h = 60.46875, which falls
    // in the second sector: blue 255 - 1.99, truncated to 253.
    if (h <= 60.0)
        return ComposeColor(0, ramp(0.0, 0, 255), 255);
    if (h <= 120.0)
        return ComposeColor(0, 255, ramp(60.0, 255, 0));
    if (h <= 180.0)
        return ComposeColor(ramp(120.0, 0, 255), 255, 0);
    if (h <= 240.0)
        return ComposeColor(255, ramp(180.0, 255, 0), 0);
    if (h <= 300.0)
        return ComposeColor(255, 0, ramp(240.0, 0, 255));
    return ComposeColor(ramp(300.0, 255, 0), 0, 255);
}

TColor BlueGreenRedColor(int index)
{
    // Index 0 is pure blue and 127 gives (0, 254, 1). Index 128 gives (0, 255, 0) and 255 gives
    // (254, 1, 0). Any index outside 0..255 gives black.
    if (index >= 0 && index <= 127)
        return ComposeColor(0, 2 * index, 255 - 2 * index);
    if (index >= 128 && index <= 255)
        return ComposeColor(2 * index - 256, 511 - 2 * index, 0);
    return 0;
}

TColor GetPaletteColor(int index, int kind, int threshold, TColor color1, TColor color2)
{
    // The range check comes first, because the rainbow tables are indexed directly below.
    if (index < 0 || index > 255)
        return 0;
    const auto i = static_cast<size_t>(index);
    switch (kind) {
    case cmColorCircle:
        return ColorCircleColor(index);
    case cmBlueGreenRed:
        return BlueGreenRedColor(index);
    case cmRainbow:
        return ComposeColor(RainbowRed[i], RainbowGreen[i], RainbowBlue[i]);
    case cmTwoColours:
        // threshold is used only by this kind; an index equal to the threshold still takes color1.
        return index <= threshold ? color1 : color2;
    case cmColorInterpolation:
        return BlendColors(color1, color2, index / 255.0);
    case cmColor:
        return color1;
    // An unknown kind gives black (0).
    default:
        return 0;
    }
}

TColor ValueToPaletteColor(int kind, TColor color2, TColor color1, double value, double min, double max,
                           double thresholdValue)
{
    // index = round(255 × (value - min) / range), clamped to 0..255. For min 0, max 10 and value
    // 2.5 that is 63.75, giving 64. Note that color1 and color2 arrive here in swapped parameter
    // order and are passed on as color1, color2.
    const double range = max - min;
    int index = 0;
    int threshold = 0;
    if (range != 0.0) {
        if (value - min != 0.0)
            index = std::clamp(RoundToInt(255.0 * (value - min) / range), 0, 255);
        // The threshold is not clamped. A thresholdValue at or below min leaves it at 0, so for
        // two colours only entry 0 takes color1.
        if (thresholdValue - min > 0.0)
            threshold = RoundToInt(255.0 * (thresholdValue - min) / range);
    }
    return GetPaletteColor(index, kind, threshold, color1, color2);
}
