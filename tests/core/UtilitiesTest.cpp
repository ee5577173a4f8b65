/*
 * Checks the free helpers of Utilities against hand-worked values: range and zero tests, swaps,
 * point-in-rectangle, half-to-even rounding and saturation of screen positions, scaling and
 * offsetting of point records, extent zooming, cyclic and modular arithmetic, colour packing,
 * palettes and the search for free numbers. Every test calls the helpers directly with literal
 * inputs, so nothing is shared between tests and they can run in any order. The RGB struct, split
 * and PrintTo in the anonymous namespace let colour results be compared channel by channel and
 * printed as (r, g, b) when an expectation fails.
 */
#include <gtest/gtest.h>

#include "ImagePoints.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Utilities.h"

#include <climits>
#include <cmath>

namespace {
// Channel triple filled by SplitColorRGB; the defaulted comparison lets one EXPECT_EQ check all
// three channels at once.
struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};
// Unpacks a TColor so expectations can be written as channel values instead of a packed
// hexadecimal number.
RGB split(TColor c)
{
    RGB v{};
    SplitColorRGB(c, v.r, v.g, v.b);
    return v;
}
// Found by gtest through argument-dependent lookup, so a failing colour comparison prints its
// channels instead of raw bytes.
void PrintTo(const RGB& v, std::ostream* os)
{
    *os << "(" << v.r << ", " << v.g << ", " << v.b << ")";
}
}  // namespace

TEST(ValueHelpers, RangeTests)
{
    // With both limits zero the range check is switched off, so 5 passes.
    EXPECT_TRUE(IsInRange(5, 0, 0));  // no limit
    EXPECT_FALSE(IsInRange(5, 0, 4));
    // Both limits are inclusive: 0 and 4 pass, while 5 above fails.
    EXPECT_TRUE(IsInRange(0, 0, 4));
    EXPECT_TRUE(IsInRange(4, 0, 4));
    // The double version compares the fraction itself: -0.5 lies below 0 and fails.
    EXPECT_FALSE(IsInRange(-0.5, 0, 4));
    // The integer version has the same switch: limits 0 and 0 accept even -9.
    EXPECT_TRUE(IsInRangeInt(-9, 0, 0));
    EXPECT_FALSE(IsInRangeInt(5, 1, 4));
    EXPECT_TRUE(IsInRangeInt(1, 1, 4));
}

TEST(ValueHelpers, NonZeroThreshold)
{
    // The zero threshold lies in magnitude between 1e-30 and 2e-30 and applies to both signs: plus
    // or minus 1e-30 count as zero, -2e-30 does not.
    EXPECT_FALSE(IsNonZero(1e-30));
    EXPECT_FALSE(IsNonZero(-1e-30));
    EXPECT_FALSE(IsNonZero(0.0));
    EXPECT_TRUE(IsNonZero(-2e-30));
    EXPECT_TRUE(IsNonZero(1.0));
}

TEST(ValueHelpers, Swaps)
{
    // Each typed swap exchanges its two arguments in place; the negative integer and the
    // fractional doubles show the values come through unchanged.
    uint8_t a = 1, b = 2;
    SwapBytes(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    int i = 3, j = -4;
    SwapIntegers(i, j);
    EXPECT_EQ(i, -4);
    EXPECT_EQ(j, 3);
    double x = 0.5, y = 1.5;
    SwapDoubles(x, y);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 0.5);
}

TEST(ValueHelpers, PointInRectAcceptsCornersInAnyOrder)
{
    // setCoords(10, 10, 0, 0) leaves left greater than right; IsPointInRect still takes the box
    // between the two corners with both edges included, so the corners and the edge point (0, 10)
    // are inside.
    QRect reversed;
    reversed.setCoords(10, 10, 0, 0);
    for (const QPoint& p : {QPoint(0, 0), QPoint(10, 10), QPoint(5, 7), QPoint(0, 10)})
        EXPECT_TRUE(IsPointInRect(p, reversed)) << p.x() << "," << p.y();
    // One pixel past each side is outside.
    for (const QPoint& p : {QPoint(-1, 5), QPoint(11, 5), QPoint(5, 11), QPoint(5, -1)})
        EXPECT_FALSE(IsPointInRect(p, reversed)) << p.x() << "," << p.y();
    QRect normal;
    normal.setCoords(0, 0, 10, 10);
    // In normal order the right edge x = 10 counts as inside too.
    EXPECT_TRUE(IsPointInRect(QPoint(10, 0), normal));
}

TEST(PointRecordHelpers, RoundingTakesHalvesToEven)
{
    ImagePointRecord p;
    // The first two arguments become PointNumber and PointCode, as the next test reads back.
    SetImagePoint(1, 0, p, 2.5, 3.5);
    QPoint pixel;
    // XYToPoint rounds halves to even: 2.5 becomes 2 and 3.5 becomes 4.
    XYToPoint(p, pixel);
    EXPECT_EQ(pixel, QPoint(2, 4));
    // -2.5 rounds to the even -2, and -0.4 to 0.
    SetImagePointXY(p, -2.5, -0.4);
    XYToPoint(p, pixel);
    EXPECT_EQ(pixel, QPoint(-2, 0));

    SetImagePointXY(p, 1.25, 1.75);
    // XYToPointScaled multiplies by the zoom first and rounds the product, not the coordinates.
    XYToPointScaled(p, pixel, 2.0);
    EXPECT_EQ(pixel, QPoint(2, 4));  // 2.5 -> 2, 3.5 -> 4

    // ScalePoint treats an integer point the same way: (5, 7) times 0.5 is (2.5, 3.5), rounded to
    // (2, 4).
    ScalePoint(QPoint(5, 7), pixel, 0.5);
    EXPECT_EQ(pixel, QPoint(2, 4));

    // Far off any screen the position stops at the Integer range's edge.
    SetImagePointXY(p, 1e13, -5.6e12);
    // 1e13 times 2 and -5.6e12 times 2 lie outside int, so each clamps to INT_MAX or INT_MIN
    // instead of overflowing.
    XYToPointScaled(p, pixel, 2.0);
    EXPECT_EQ(pixel, QPoint(INT_MAX, INT_MIN));
    // RoundToPoint saturates the same way, while the 2.5 beside it still rounds to even.
    EXPECT_EQ(RoundToPoint(QPointF(-2.8e13, 2.5)), QPoint(INT_MIN, 2));
    // A NaN coordinate comes out as 0 and 1e300 as INT_MAX.
    EXPECT_EQ(RoundToPoint(QPointF(std::nan(""), 1e300)), QPoint(0, INT_MAX));

    QRect r;
    // A reversed rectangle keeps its order after scaling: each coordinate is halved and rounded on
    // its own (5 -> 2.5 -> 2, 7 -> 3.5 -> 4).
    r.setCoords(5, 7, 1, 3);
    QRect scaled;
    ScaleRect(r, scaled, 0.5);
    EXPECT_EQ(scaled.left(), 2);
    EXPECT_EQ(scaled.top(), 4);
    EXPECT_EQ(scaled.right(), 0);  // 0.5 -> 0
    EXPECT_EQ(scaled.bottom(), 2);  // 1.5 -> 2
}

TEST(PointRecordHelpers, PixelToRecordAndScalingAndOffset)
{
    ImagePointRecord p;
    // SetXYFromPoint replaces only X and Y, so the point number 4 given here survives.
    SetImagePoint(4, 2, p, 9.0, 9.0);
    SetXYFromPoint(QPoint(-3, 8), p);
    EXPECT_EQ(p.X, -3.0);
    EXPECT_EQ(p.Y, 8.0);
    EXPECT_EQ(p.PointNumber, 4);

    p.SX = 0.1;
    p.SY = 0.2;
    ImagePointRecord scaled;
    // Scaling multiplies X and Y (-3 -> -6, 8 -> 16) but copies the standard deviations SX, SY and
    // the code unchanged.
    ScaleImagePoint(p, scaled, 2.0);
    EXPECT_EQ(scaled.X, -6.0);
    EXPECT_EQ(scaled.Y, 16.0);
    EXPECT_EQ(scaled.SX, 0.1);
    EXPECT_EQ(scaled.SY, 0.2);
    EXPECT_EQ(scaled.PointCode, 2);

    ImagePointRecord offset;
    SetImagePoint(0, 0, offset, 1.0, -1.0);
    ImagePointRecord moved;
    // The offset's X and Y are added to p's (-3 + 1, 8 - 1); number and code come from the first
    // argument.
    OffsetImagePoint(p, offset, moved);
    EXPECT_EQ(moved.X, -2.0);
    EXPECT_EQ(moved.Y, 7.0);
    EXPECT_EQ(moved.PointNumber, 4);
    OffsetImagePoint(p, p, p);  // result may be one of the inputs
    // Adding p to itself doubles it: (-3, 8) becomes (-6, 16).
    EXPECT_EQ(p.X, -6.0);
    EXPECT_EQ(p.Y, 16.0);
}

TEST(PointRecordHelpers, ScaleObjectPointKeepsDeviations)
{
    ObjectPointRecord p;
    // Number 3 at (1, -2, 4); deviations and colour are set afterwards to show that scaling passes
    // them through.
    SetObjectPoint(3, p, 1.0, -2.0, 4.0);
    p.SX = 0.1;
    p.SZ = 0.3;
    p.Color = 0x00FF00;
    ObjectPointRecord scaled;
    // Only X, Y and Z are multiplied by 0.5; SX, SZ, number and colour are copied.
    ScaleObjectPoint(p, scaled, 0.5);
    EXPECT_EQ(scaled.X, 0.5);
    EXPECT_EQ(scaled.Y, -1.0);
    EXPECT_EQ(scaled.Z, 2.0);
    EXPECT_EQ(scaled.SX, 0.1);
    EXPECT_EQ(scaled.SZ, 0.3);
    EXPECT_EQ(scaled.PointNumber, 3);
    EXPECT_EQ(scaled.Color, 0x00FF00u);
    ScaleObjectPoint(p, p, 2.0);  // in place
    // Z goes from 4 to 8, so reading and writing the same record works.
    EXPECT_EQ(p.Z, 8.0);
}

TEST(PointRecordHelpers, ZoomExtent)
{
    // Each case gives xmin, ymin, xmax, ymax before and after. The factor is a percentage of width
    // and height added on each side: 50 wide and 20 high at 10 grow by 5 and 2. A zero or reversed
    // size on an axis is taken as 100, so a factor of 10 grows that axis by 10 at each end.
    struct Case {
        double in[4], factor, out[4];
    } cases[] = {
        {{0, 0, 50, 20}, 10, {-5, -2, 55, 22}},
        {{3, 3, 3, 3}, 10, {-7, -7, 13, 13}},    // empty extent counts as 100 wide and high
        {{0, 0, 50, 20}, -10, {5, 2, 45, 18}},   // negative factor narrows
        {{5, 0, 1, 20}, 10, {-5, -2, 11, 22}},   // reversed x counts as 100 wide
        {{0, 0, 50, 20}, 0, {0, 0, 50, 20}},     // no factor, no change
    };
    for (const Case& c : cases) {
        // A mutable copy, because ZoomExtent writes the four values back through its reference
        // parameters.
        double e[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        ZoomExtent(e[0], e[1], e[2], e[3], c.factor);
        for (int k = 0; k < 4; ++k)
            EXPECT_DOUBLE_EQ(e[k], c.out[k]) << "factor " << c.factor << " field " << k;
    }
}

TEST(CyclicIndices, StepAndWrap)
{
    // Stepping past the last index 4 of 5 wraps to 0, and stepping back from 0 wraps to 4.
    EXPECT_EQ(NextIndexCyclic(4, 5), 0);
    EXPECT_EQ(NextIndexCyclic(2, 5), 3);
    EXPECT_EQ(PreviousIndexCyclic(0, 5), 4);
    EXPECT_EQ(PreviousIndexCyclic(3, 5), 2);
    // AddModulo(11, 3, 12) is 14 mod 12 = 2.
    EXPECT_EQ(AddModulo(11, 3, 12), 2);
    EXPECT_EQ(AddModulo(-13, 0, 12), -1);  // sign of the dividend
    // SubtractModulo gives 10 for 1 - 3 in 12, a result within 0..11, where AddModulo above kept
    // -1.
    EXPECT_EQ(SubtractModulo(1, 3, 12), 10);
    EXPECT_EQ(SubtractModulo(7, 3, 12), 4);
    // A modulus of 0 turns both into plain addition and subtraction, 4 + 5 and 4 - 5.
    EXPECT_EQ(AddModulo(4, 5, 0), 9);
    EXPECT_EQ(SubtractModulo(4, 5, 0), -1);

    // WrapInteger brings a value into 0..n with both ends kept: 12 stays 12 and 0 stays 0, 13
    // becomes 1, -1 becomes 11 and -25 becomes 11 after two turns. An n of 0 or below leaves the
    // value as it is.
    struct Case {
        int value, n, expected;
    } wraps[] = {
        {-1, 12, 11}, {12, 12, 12}, {13, 12, 1}, {3, 2, 1}, {0, 12, 0}, {-12, 12, 0},
        {-25, 12, 11}, {24, 12, 12}, {25, 12, 1}, {7, 0, 7}, {-3, 0, -3}, {-3, -2, -3},
    };
    for (const Case& c : wraps)
        EXPECT_EQ(WrapInteger(c.value, c.n), c.expected) << c.value << " in " << c.n;
}

TEST(Colours, ComponentsAndConversions)
{
    // Red is the lowest byte and blue the third: 10, 20, 30 pack to 0x1E140A.
    const TColor c = ComposeColor(10, 20, 30);
    EXPECT_EQ(c, 0x001E140Au);
    EXPECT_EQ(split(c), (RGB{10, 20, 30}));
    // The grey value is the channel mean, truncated: (10 + 20 + 30) / 3 = 20, and (1 + 1 + 2) / 3
    // = 1.33 gives 1.
    EXPECT_EQ(ColorToGrey(c), 20);
    EXPECT_EQ(ColorToGrey(ComposeColor(1, 1, 2)), 1);

    uint8_t bytes[3] = {};
    // Bytes come out in blue, green, red order.
    ColorToBGRBytes(c, bytes);
    EXPECT_EQ(bytes[0], 30);
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(bytes[2], 10);

    double r, g, b;
    // Each channel is divided by 255: 51 / 255 = 0.2.
    ColorToRGBFloat(ComposeColor(255, 0, 51), r, g, b);
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(g, 0.0);
    EXPECT_DOUBLE_EQ(b, 0.2);

    Vector3 v;
    ColorToVector(ComposeColor(0, 255, 51), v);
    EXPECT_DOUBLE_EQ(v.X, 0.0);
    EXPECT_DOUBLE_EQ(v.Y, 1.0);
    EXPECT_DOUBLE_EQ(v.Z, 0.2);

    TColor stored = 0;
    // RGBFloatToColor takes 0..255 values and drops their fractions (10.9 -> 10, 30.99 -> 30); it
    // both stores the colour and returns it.
    EXPECT_EQ(RGBFloatToColor(stored, 10.9, 20.2, 30.99), c);
    EXPECT_EQ(stored, c);

    // Inversion takes each channel from 255: white becomes 0, and 10, 20, 30 become 245, 235, 225.
    EXPECT_EQ(InvertColor(ComposeColor(255, 255, 255)), 0u);
    EXPECT_EQ(split(InvertColor(c)), (RGB{245, 235, 225}));
    // Blending halfway from black to white gives 127.5, truncated to 127.
    EXPECT_EQ(split(BlendColors(0, ComposeColor(255, 255, 255), 0.5)), (RGB{127, 127, 127}));
    // Factors outside 0..1 extrapolate and then clamp: 100 + 2 * (200 - 100) = 300 becomes 255,
    // and 100 - 200 becomes 0.
    EXPECT_EQ(split(BlendColors(ComposeColor(100, 0, 0), ComposeColor(200, 0, 0), 2.0)), (RGB{255, 0, 0}));
    EXPECT_EQ(split(BlendColors(ComposeColor(100, 0, 0), ComposeColor(200, 0, 0), -2.0)), (RGB{0, 0, 0}));
}

TEST(Colours, ColourCircleAndBlueGreenRed)
{
    // Index 0 and index 255 both land at blue, and inputs outside 0..255 take the nearer end.
    EXPECT_EQ(split(ColorCircleColor(0)), (RGB{0, 5, 255}));
    EXPECT_EQ(split(ColorCircleColor(255)), (RGB{0, 0, 255}));
    EXPECT_EQ(split(ColorCircleColor(300)), (RGB{0, 0, 255}));  // clamped
    EXPECT_EQ(split(ColorCircleColor(-5)), (RGB{0, 5, 255}));
    // h = 128 * 1.40625 = 180: the boundary belongs to the lower interval (red full, green full).
    EXPECT_EQ(split(ColorCircleColor(127)), (RGB{255, 255, 0}));
    // h = 64 * 1.40625 = 90: green full, blue half way down.
    EXPECT_EQ(split(ColorCircleColor(63)), (RGB{0, 255, 127}));

    // BlueGreenRed runs from pure blue at 0 through pure green at 128 to nearly pure red at 255,
    // moving about two units per step (127 gives green 254, blue 1).
    EXPECT_EQ(split(BlueGreenRedColor(0)), (RGB{0, 0, 255}));
    EXPECT_EQ(split(BlueGreenRedColor(127)), (RGB{0, 254, 1}));
    EXPECT_EQ(split(BlueGreenRedColor(128)), (RGB{0, 255, 0}));
    EXPECT_EQ(split(BlueGreenRedColor(255)), (RGB{254, 1, 0}));
    // Outside 0..255 it returns 0 rather than clamping.
    EXPECT_EQ(BlueGreenRedColor(256), 0u);
    EXPECT_EQ(BlueGreenRedColor(-1), 0u);
}

TEST(Colours, RainbowTellingRows)
{
    // Sample rows of the rainbow table every 32 entries; the palette lookup must return the same
    // triple as the three tables.
    const struct {
        int index;
        RGB rgb;
    } rows[] = {
        {0, {167, 0, 176}},  {32, {93, 49, 249}},  {64, {53, 98, 196}},  {96, {20, 164, 97}},  {128, {4, 243, 36}},
        {160, {76, 212, 10}}, {192, {207, 146, 1}}, {224, {234, 72, 17}}, {255, {255, 2, 42}},
    };
    for (const auto& row : rows) {
        // The tables are indexed by size_t.
        const auto i = static_cast<size_t>(row.index);
        EXPECT_EQ((RGB{RainbowRed[i], RainbowGreen[i], RainbowBlue[i]}), row.rgb) << row.index;
        EXPECT_EQ(split(GetPaletteColor(row.index, cmRainbow, 0, 0, 0)), row.rgb) << row.index;
    }
    // Between the rows the run stays between its neighbours (no jumps).
    for (size_t i = 1; i < 256; ++i)
        EXPECT_LE(std::abs(RainbowGreen[i] - RainbowGreen[i - 1]), 4) << i;
}

TEST(Colours, PaletteKinds)
{
    const TColor c1 = ComposeColor(10, 20, 30);
    const TColor c2 = ComposeColor(200, 100, 0);
    // For every kind from 0 to 6, an index outside 0..255 gives 0.
    for (int kind = 0; kind <= 6; ++kind) {
        EXPECT_EQ(GetPaletteColor(256, kind, 0, c1, c2), 0u) << kind;
        EXPECT_EQ(GetPaletteColor(-1, kind, 0, c1, c2), 0u) << kind;
    }
    EXPECT_EQ(GetPaletteColor(10, cmColorCircle, 0, c1, c2), ColorCircleColor(10));
    EXPECT_EQ(GetPaletteColor(10, cmBlueGreenRed, 0, c1, c2), BlueGreenRedColor(10));
    // Two colours split at the threshold 100: index 100 still gets color1, and 101 gets color2.
    EXPECT_EQ(GetPaletteColor(100, cmTwoColours, 100, c1, c2), c1);
    EXPECT_EQ(GetPaletteColor(101, cmTwoColours, 100, c1, c2), c2);
    // Interpolation ends exactly on the two colours at 255 and 0.
    EXPECT_EQ(GetPaletteColor(255, cmColorInterpolation, 0, c1, c2), c2);
    EXPECT_EQ(GetPaletteColor(0, cmColorInterpolation, 0, c1, c2), c1);
    // cmColor gives color1 for a valid index, whatever its value.
    EXPECT_EQ(GetPaletteColor(200, cmColor, 0, c1, c2), c1);
    // Kind 6 gives 0 even for a valid index.
    EXPECT_EQ(GetPaletteColor(200, 6, 0, c1, c2), 0u);
}

TEST(Colours, ValueToPaletteColour)
{
    const TColor low = ComposeColor(0, 0, 255);
    const TColor high = ComposeColor(255, 0, 0);
    // Note the order: color2 before color1.
    EXPECT_EQ(ValueToPaletteColor(cmColorInterpolation, high, low, 0.0, 0.0, 10.0, 0.0), low);
    EXPECT_EQ(ValueToPaletteColor(cmColorInterpolation, high, low, 10.0, 0.0, 10.0, 0.0), high);
    EXPECT_EQ(ValueToPaletteColor(cmColorInterpolation, high, low, 50.0, 0.0, 10.0, 0.0), high);  // clamped
    EXPECT_EQ(ValueToPaletteColor(cmColorInterpolation, high, low, -5.0, 0.0, 10.0, 0.0), low);
    // 5 in 0..10 maps to 127.5, which comes out as index 128.
    EXPECT_EQ(ValueToPaletteColor(cmBlueGreenRed, high, low, 5.0, 0.0, 10.0, 0.0), BlueGreenRedColor(128));
    // Two colours split at the threshold value: 255 * 4 / 10 = 102.
    EXPECT_EQ(ValueToPaletteColor(cmTwoColours, high, low, 4.0, 0.0, 10.0, 4.0), low);
    // 4.1 maps to 104.55, above the threshold index 102, so it gets color2.
    EXPECT_EQ(ValueToPaletteColor(cmTwoColours, high, low, 4.1, 0.0, 10.0, 4.0), high);
    // Threshold at or below min: 0, so only the minimum itself gets color1.
    EXPECT_EQ(ValueToPaletteColor(cmTwoColours, high, low, 0.0, 0.0, 10.0, -3.0), low);
    EXPECT_EQ(ValueToPaletteColor(cmTwoColours, high, low, 0.1, 0.0, 10.0, -3.0), high);
    // An empty range must not fault: entry 0.
    EXPECT_EQ(ValueToPaletteColor(cmColorInterpolation, high, low, 3.0, 2.0, 2.0, 0.0), low);
}

// The one rule of every "next free number": counted up to 2147483647 and no further.
TEST(ValueHelpers, FreeNumbersEndAtTheLargestInteger)
{
    // Numbers 5, 6 and the two largest ints count as taken.
    const auto taken = [](int n) { return n == 5 || n == 6 || n >= INT_MAX - 1; };
    // free is the expected result of FirstFreeNumberAbove and after that of NumberAfter; nullopt
    // means no number above start is left.
    struct Case {
        int start;
        std::optional<int> free, after;
    } cases[] = {
        {4, 7, 5},
        {0, 1, 1},
        {-2, -1, -1},
        {INT_MAX - 3, INT_MAX - 2, INT_MAX - 2},
        {INT_MAX - 2, std::nullopt, INT_MAX - 1},  // the rest is taken
        {INT_MAX - 1, std::nullopt, INT_MAX},
        {INT_MAX, std::nullopt, std::nullopt},
        {INT_MIN, INT_MIN + 1, INT_MIN + 1},
    };
    // From 4 the search skips 5 and 6 and returns 7; from INT_MAX - 2 every larger number is
    // taken, so it returns nullopt, and NumberAfter(INT_MAX) is nullopt rather than overflowing.
    for (const Case& c : cases) {
        EXPECT_EQ(FirstFreeNumberAbove(c.start, taken), c.free) << c.start;
        EXPECT_EQ(NumberAfter(c.start), c.after) << c.start;
    }
}
