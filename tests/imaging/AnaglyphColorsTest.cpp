/*
 * Tests for TAnaglyphColors: each preset or the user matrix fills Matrix, whose three rows (red,
 * green, blue out) weigh the six input channels of the left and right pixel. MixAnaglyphPixel
 * rounds each weighted sum half to even, clamps it to 0..255 and records the result in LastColor;
 * with AutoScale, SetAnaglyphMatrix divides each row by its sum unless that sum is 0.
 * ReadUserMatrix parses cell texts into the matrix, and MixAnaglyphRow must give the same bytes as
 * mixing one pixel at a time.
 */
#include <gtest/gtest.h>

#include "AnaglyphColors.h"

#include <QString>

#include <array>
#include <cstdint>

namespace {

using AnaglyphBytes = std::array<std::uint8_t, 3>;  // blue, green, red

AnaglyphBytes anaglyphMix(TAnaglyphColors& colors, AnaglyphBytes left, AnaglyphBytes right)
{
    AnaglyphBytes out{};
    colors.MixAnaglyphPixel(left.data(), right.data(), out.data());
    return out;
}

// Pixels are stored blue, green, red, so this takes the familiar order and reverses it.
AnaglyphBytes anaglyphBgr(int red, int green, int blue)
{
    return {std::uint8_t(blue), std::uint8_t(green), std::uint8_t(red)};
}

// Left and right differ in every channel, so each expected byte shows which side and channel it
// came from.
TEST(AnaglyphColors, PresetsMixTheChannelsTheirTableGives)
{
    const AnaglyphBytes left = anaglyphBgr(30, 20, 10);
    const AnaglyphBytes right = anaglyphBgr(60, 50, 40);
    const AnaglyphBytes white = anaglyphBgr(255, 255, 255);
    struct Case {
        int preset;
        AnaglyphBytes left, right, expected;
    } cases[] = {
        {3, left, right, anaglyphBgr(30, 50, 40)},                       // Color: LR, RG, RB
        {1, left, right, anaglyphBgr(30, 50, 0)},                        // Red Green
        {1, white, white, anaglyphBgr(255, 255, 0)},                     //   blue stays 0
        {0, left, right, anaglyphBgr(22, 52, 52)},                       // Red Cyan: 21.85, 51.85
        {2, left, right, anaglyphBgr(22, 0, 52)},                        // Red Blue
        {4, left, right, anaglyphBgr(22, 50, 40)},                       // Half color
        {5, left, right, anaglyphBgr(36, 50, 40)},                       // Optimized: 13.5 + 21 + 1.14
        {5, white, white, anaglyphBgr(255, 255, 255)},                   //   411.57 clamped
        {6, white, white, anaglyphBgr(255, 255, 255)},                   // Dubois keeps white
        {6, anaglyphBgr(0, 0, 0), anaglyphBgr(0, 255, 0), anaglyphBgr(0, 187, 0)},      // negative sums clamp to 0
    };
    for (const Case& c : cases) {
        TAnaglyphColors colors;
        colors.Preset = std::uint8_t(c.preset);
        colors.SetAnaglyphMatrix();
        EXPECT_EQ(anaglyphMix(colors, c.left, c.right), c.expected) << "preset " << c.preset;
        const AnaglyphBytes& e = c.expected;
        // LastColor packs the mixed pixel with red in the low byte, then green, then blue: red +
        // 256 green + 65536 blue.
        EXPECT_EQ(colors.LastColor, std::uint32_t(e[2]) + 256u * e[1] + 65536u * e[0]);
    }
}

TEST(AnaglyphColors, HalvesRoundToEvenAndValuesClamp)
{
    TAnaglyphColors colors;
    colors.Preset = kAnaglyphUserPreset;
    // Red row: 0.5 of left red; green row: -1 of right green; blue row: 1e12 of right blue.
    colors.UserMatrix.Rows[0].Coefficients = {0.5, 0, 0, 0, 0, 0};
    colors.UserMatrix.Rows[1].Coefficients = {0, 0, 0, 0, -1, 0};
    colors.UserMatrix.Rows[2].Coefficients = {0, 0, 0, 0, 0, 1e12};
    colors.SetAnaglyphMatrix();
    struct Case {
        int leftRed, rightGreen, rightBlue;
        AnaglyphBytes expected;
    } cases[] = {
        {5, 0, 0, anaglyphBgr(2, 0, 0)},       // 2.5 -> 2
        {7, 0, 0, anaglyphBgr(4, 0, 0)},       // 3.5 -> 4
        {9, 10, 1, anaglyphBgr(4, 0, 255)},    // 4.5 -> 4; -10 -> 0; 1e12 -> 255
        {255, 255, 0, anaglyphBgr(128, 0, 0)}, // 127.5 -> 128
    };
    for (const Case& c : cases)
        EXPECT_EQ(anaglyphMix(colors, anaglyphBgr(c.leftRed, 0, 0), anaglyphBgr(0, c.rightGreen, c.rightBlue)), c.expected)
            << c.leftRed;
}

TEST(AnaglyphColors, AutoScaleDividesEachRowByItsSum)
{
    TAnaglyphColors colors;
    colors.AutoScale = true;
    colors.Preset = 0;
    colors.SetAnaglyphMatrix();
    for (const AnaglyphRow& row : colors.Matrix.Rows) {
        // Red Cyan's rows already sum to 1, so auto scale leaves them with factor 1.
        EXPECT_NEAR(row.Sum, 1.0, 1e-12);
        EXPECT_NEAR(row.Factor, 1.0, 1e-12);
    }
    colors.Preset = 5;
    colors.SetAnaglyphMatrix();
    const AnaglyphRow& red = colors.Matrix.Rows[0];
    // Optimized's red row sums to 1.614, so each weight is divided by that factor and the scaled
    // row sums to 1.
    EXPECT_NEAR(red.Factor, 1.614, 1e-12);
    EXPECT_NEAR(red.Coefficients[aiLeftRed], 0.45 / 1.614, 1e-12);
    EXPECT_NEAR(red.Coefficients[aiLeftGreen], 1.05 / 1.614, 1e-12);
    EXPECT_NEAR(red.Sum, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(colors.Matrix.Rows[1].Factor, 1.0);

    // Switched off, the next matrix is unscaled again.
    colors.AutoScale = false;
    colors.SetAnaglyphMatrix();
    EXPECT_DOUBLE_EQ(colors.Matrix.Rows[0].Factor, 1.0);
    EXPECT_DOUBLE_EQ(colors.Matrix.Rows[0].Coefficients[aiLeftGreen], 1.05);
    EXPECT_NEAR(colors.Matrix.Rows[0].Sum, 1.614, 1e-12);
}

// With auto scale a row whose weights add up to 0 stays as it is (factor 1): Red Green's blue row,
// Red Blue's green row, and a user row of weights that cancel.
TEST(AnaglyphColors, AutoScaleLeavesARowOfZeroSumUnscaled)
{
    // The user red row sums to 0.5 - 0.5 + 1 - 1 = 0, like the two preset rows of zeros, so none
    // may be divided.
    const struct {
        const char* what;
        std::uint8_t preset;
        int row;
        std::array<double, 6> weights;
    } cases[] = {{"Red Green, blue", 1, 2, {0, 0, 0, 0, 0, 0}},
                 {"Red Blue, green", 2, 1, {0, 0, 0, 0, 0, 0}},
                 {"User, red", 7, 0, {0.5, -0.5, 0, 1, 0, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TAnaglyphColors colors;
        colors.UserMatrix.Rows[0].Coefficients = {0.5, -0.5, 0, 1, 0, -1};
        colors.AutoScale = true;
        colors.Preset = c.preset;
        colors.SetAnaglyphMatrix();
        const AnaglyphRow& row = colors.Matrix.Rows[size_t(c.row)];
        EXPECT_EQ(row.Coefficients, c.weights);
        EXPECT_EQ(row.Factor, 1.0);
        EXPECT_EQ(row.Sum, 0.0);
    }
    // The user row mixes with its weights as typed: 0.5 * 100 - 0.5 * 20 + 50 - 10.
    TAnaglyphColors colors;
    colors.UserMatrix.Rows[0].Coefficients = {0.5, -0.5, 0, 1, 0, -1};
    colors.AutoScale = true;
    colors.Preset = 7;
    colors.SetAnaglyphMatrix();
    // Index 2 is the red byte: 0.5 x 100 - 0.5 x 20 + 1 x 50 - 1 x 10 = 80.
    EXPECT_EQ(anaglyphMix(colors, anaglyphBgr(100, 20, 0), anaglyphBgr(50, 0, 10))[2], 80);
}

TEST(AnaglyphColors, DuboisRowsSumAsDesigned)
{
    TAnaglyphColors colors;
    colors.Preset = 6;
    colors.SetAnaglyphMatrix();
    // Dubois's red row sums to 0.999 rather than 1, and the other two to 1.
    EXPECT_NEAR(colors.Matrix.Rows[0].Sum, 0.999, 1e-12);
    EXPECT_NEAR(colors.Matrix.Rows[1].Sum, 1.0, 1e-12);
    EXPECT_NEAR(colors.Matrix.Rows[2].Sum, 1.0, 1e-12);
}

TEST(AnaglyphColors, UserBeforeAnyEditIsRedGreenAndBadIndexKeepsTheMatrix)
{
    TAnaglyphColors colors;
    // The default preset is 1, Red Green.
    EXPECT_EQ(colors.Preset, 1);
    colors.Preset = 3;
    colors.SetAnaglyphMatrix();
    colors.Preset = kAnaglyphUserPreset;
    // The user preset before any edit gives Red Green's weights even when another preset was
    // applied just before.
    colors.SetAnaglyphMatrix();
    const auto redGreen = AnaglyphPresetWeights(1);
    for (size_t row = 0; row < 3; ++row)
        EXPECT_EQ(colors.Matrix.Rows[row].Coefficients, redGreen[row]) << row;

    // 8 is treated as a bad index and leaves the previous matrix in place.
    colors.Preset = 8;
    colors.SetAnaglyphMatrix();
    for (size_t row = 0; row < 3; ++row)
        EXPECT_EQ(colors.Matrix.Rows[row].Coefficients, redGreen[row]) << row;
}

TEST(AnaglyphColors, UserMatrixReadStopsAtTheFirstBadCell)
{
    TAnaglyphColors colors;
    colors.Preset = kAnaglyphUserPreset;
    colors.SetAnaglyphMatrix();
    const AnaglyphMatrix before = colors.Matrix;
    std::array<std::array<QString, 6>, 3> texts;
    for (auto& row : texts)
        row.fill(QStringLiteral("0,25"));
    texts[1][2] = QStringLiteral("x1");
    // Reading stops at row 1, cell 2: the cells before it (all of row 0, row 1's first two) reach
    // Matrix, the rest keep their old values, and UserMatrix is untouched.
    EXPECT_FALSE(colors.ReadUserMatrix(texts));
    EXPECT_DOUBLE_EQ(colors.Matrix.Rows[0].Coefficients[5], 0.25);
    EXPECT_DOUBLE_EQ(colors.Matrix.Rows[1].Coefficients[1], 0.25);
    EXPECT_EQ(colors.Matrix.Rows[1].Coefficients[2], before.Rows[1].Coefficients[2]);
    EXPECT_EQ(colors.Matrix.Rows[1].Coefficients[4], before.Rows[1].Coefficients[4]);
    EXPECT_EQ(colors.Matrix.Rows[2].Coefficients, before.Rows[2].Coefficients);
    EXPECT_EQ(colors.UserMatrix.Rows[0].Coefficients, before.Rows[0].Coefficients);

    texts[1][2] = QStringLiteral("1.5");
    EXPECT_TRUE(colors.ReadUserMatrix(texts));
    EXPECT_DOUBLE_EQ(colors.UserMatrix.Rows[1].Coefficients[2], 1.5);
    // With every cell valid, row 1 holds five 0.25 and one 1.5, summing to 2.75, and UserMatrix
    // takes the new values.
    EXPECT_DOUBLE_EQ(colors.Matrix.Rows[1].Sum, 2.75);
    // The edited matrix is what "User" gives from now on.
    colors.Preset = 1;
    colors.SetAnaglyphMatrix();
    colors.Preset = kAnaglyphUserPreset;
    colors.SetAnaglyphMatrix();
    EXPECT_DOUBLE_EQ(colors.Matrix.Rows[1].Coefficients[2], 1.5);
}

}  // namespace

namespace {

// The row mixing (two pixels at a time where the processor allows) against single pixels, with
// weights that give halves, negative sums and sums far above 255.
TEST(AnaglyphColors, RowsMixLikeSinglePixelsAtHalvesAndLimits)
{
    // Weights chosen so the red row gives halves, the green row negative sums and the blue row
    // sums of plus or minus 1e12.
    TAnaglyphColors colors;
    colors.Preset = kAnaglyphUserPreset;
    colors.UserMatrix.Rows[0].Coefficients = {0.5, 0.5, 0, 0, 0, -0.5};
    colors.UserMatrix.Rows[1].Coefficients = {0, 0, 0, -1, 1.5, 0};
    colors.UserMatrix.Rows[2].Coefficients = {1e12, 0, 0, 0, 0, -1e12};
    colors.SetAnaglyphMatrix();
    constexpr int n = 9;  // odd: the last pixel takes the single path
    std::array<std::uint8_t, 3 * n> left{}, right{}, row{};
    for (int i = 0; i < 3 * n; ++i) {
        // Channel values that vary with each byte so neighbouring pixels and both sides differ.
        left[size_t(i)] = std::uint8_t(37 * i + 11);
        right[size_t(i)] = std::uint8_t(53 * i + 5);
    }
    MixAnaglyphRow(colors.Matrix, left.data(), right.data(), row.data(), n);
    int halves = 0;
    for (int i = 0; i < n; ++i) {
        AnaglyphBytes single{};
        colors.MixAnaglyphPixel(left.data() + 3 * i, right.data() + 3 * i, single.data());
        EXPECT_EQ(AnaglyphBytes({row[size_t(3 * i)], row[size_t(3 * i + 1)], row[size_t(3 * i + 2)]}), single) << i;
        // The red sum is 0.5 x (left red + left green - right blue), which ends in a half exactly
        // when that sum is odd; counting these shows the rounding case was exercised.
        halves += (left[size_t(3 * i + 2)] + left[size_t(3 * i + 1)] - right[size_t(3 * i)]) % 2 != 0;
    }
    EXPECT_GT(halves, 0) << "no red sum ends in a half";
}

}  // namespace
