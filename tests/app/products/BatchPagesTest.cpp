// The batch dialog's page rules without widgets: the checks, the coefficient grid of the
// rectification page and its output area.
#include <gtest/gtest.h>

#include "BatchPages.h"

#include <cmath>

// Each row gives a page, the number of selected images, whether an object is selected, and the
// expected message; an empty message means the page passes. The rows show that the image count is
// checked before the object, so 0 images with an object still reads "Not enough images selected".
// The 3D coordinates page fails with 1 image and passes with 2.
TEST(BatchPages, ChecksNameTheFirstFailingCondition)
{
    struct Row {
        int page;
        int images;
        bool object;
        const char* message;
    };
    const Row rows[] = {
        {BatchPageImageCoordinates, 0, true, "Not enough images selected"},
        {BatchPageImageCoordinates, 1, false, "No object selected"},
        {BatchPageImageCoordinates, 1, true, ""},
        {BatchPageImageProcessing, 0, true, "Not enough images selected"},
        {BatchPageImageProcessing, 1, false, ""},
        {BatchPageImageMeasurement, 1, false, ""},
        {BatchPageOrientation, 1, false, "No object selected"},
        {BatchPage3DCoordinates, 1, true, "Not enough images selected"},
        {BatchPage3DCoordinates, 2, false, "No object selected"},
        {BatchPage3DCoordinates, 2, true, ""},
        {BatchPageRectification, 0, true, "Not enough images selected"},
        {BatchPageRectification, 1, false, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BatchPageCheck(r.page, r.images, r.object), QString::fromLatin1(r.message))
            << r.page << " " << r.images << " " << r.object;
}

// The projective parameters are 0.5 to 4.0 and the polynomial X and Y sets are i + 0.25 and -i -
// 0.75, so each value in the grid can be traced to its source.
TEST(BatchPages, CoefficientGridShowsAndReadsThePlaneFunctionsRows)
{
    ImageParameterSet set;
    for (int i = 0; i < 8; ++i)
        set.Exterior.ProjectivePar[size_t(i)] = 0.5 * (i + 1);
    TransParameterSet x{}, y{};
    for (int i = 0; i < 6; ++i) {
        x[size_t(i)] = i + 0.25;
        y[size_t(i)] = -i - 0.75;
    }
    set.PolynomialParX = x;
    set.PolynomialParY = y;

    struct Row {
        int function;
        int degree;
        int rows;
        const char* last;
    };
    // Each entry is function, degree, expected row count and the name of the last row; function 2
    // has 12 rows at degree 2 and 6 at degree 1.
    const Row rows[] = {{0, 2, 8, "c2"}, {1, 2, 6, "b2"}, {2, 2, 12, "b5"}, {2, 1, 6, "b2"}, {3, 2, 8, "c2"}, {4, 2, 6, "b2"}};
    for (const Row& r : rows) {
        const std::vector<TBatchCoefficientRow> shown = BatchCoefficientRows(set, r.function, r.degree);
        ASSERT_EQ(int(shown.size()), r.rows) << r.function;
        EXPECT_EQ(shown.back().Name, QString::fromLatin1(r.last)) << r.function;
        // The texts read back give the values shown (bilinear reads nothing back).
        QStringList texts;
        for (const TBatchCoefficientRow& row : shown)
            texts << BatchCoefficientText(row.Value);
        ImageParameterSet back;
        ASSERT_TRUE(ReadBatchCoefficients(texts, r.function, r.degree, back)) << r.function;
        const std::vector<TBatchCoefficientRow> again = BatchCoefficientRows(back, r.function, r.degree);
        // For function 3 the rows read back hold the default-constructed projective parameters,
        // not the values that were shown.
        for (size_t i = 0; i < shown.size(); ++i)
            if (r.function == 3)
                EXPECT_EQ(again[i].Value, ImageParameterSet().Exterior.ProjectivePar[i]) << i;
            else
                EXPECT_DOUBLE_EQ(again[i].Value, shown[i].Value) << r.function << " row " << i;
    }
    // Row 6 of function 2 at degree 2 holds Y coefficient 0 (0 - 0.75 = -0.75), so rows 6 to 11
    // carry the Y set after the six X rows.
    EXPECT_EQ(BatchCoefficientRows(set, 2, 2)[6].Name, QStringLiteral("b0"));
    EXPECT_DOUBLE_EQ(BatchCoefficientRows(set, 2, 2)[6].Value, -0.75);

    // A cell that does not parse stops the reading: the cells after it stay as they were.
    ImageParameterSet partial;
    const double kept = partial.Exterior.ProjectivePar[3];
    // Function 1 writes text i into ProjectivePar[i]: "3" lands in slot 2, "x" fails at slot 3,
    // and slots 3 and 4 keep their earlier values.
    EXPECT_FALSE(ReadBatchCoefficients({"1", "2", "3", "x", "5", "6"}, 1, 2, partial));
    EXPECT_EQ(partial.Exterior.ProjectivePar[2], 3.0);
    EXPECT_EQ(partial.Exterior.ProjectivePar[3], kept);
    EXPECT_NE(partial.Exterior.ProjectivePar[4], 5.0);
    // Function 0 at degree 2 needs 8 texts, so two texts are rejected.
    EXPECT_FALSE(ReadBatchCoefficients({"1", "2"}, 0, 2, partial)) << "too few rows";
    // Small values in exponent form still read back.
    double tiny = 0.0;
    ImageParameterSet small;
    small.Exterior.ProjectivePar[6] = 1.5e-7;
    const std::vector<TBatchCoefficientRow> smallRows = BatchCoefficientRows(small, 0, 2);
    QStringList smallTexts;
    for (const TBatchCoefficientRow& row : smallRows)
        smallTexts << BatchCoefficientText(row.Value);
    // The 1.5e-7 coefficient is written in exponent form as 16 characters and parses back to
    // within 1e-15.
    EXPECT_EQ(smallTexts[6].size(), 16);
    ImageParameterSet smallBack;
    ASSERT_TRUE(ReadBatchCoefficients(smallTexts, 0, 2, smallBack));
    tiny = smallBack.Exterior.ProjectivePar[6];
    EXPECT_NEAR(tiny, 1.5e-7, 1e-15);
}

TEST(BatchPages, AreaSizeFollowsThePixelSize)
{
    TRectificationArea area;
    // 1000 units at pixel size 10 give 100 pixels on each side; the pixel size and the plane
    // height 2.5 are stored as ResV and PlaneHeight.
    ASSERT_TRUE(BatchAreaFromValues(0, 1000, 0, 1000, 10, 2.5, area));
    EXPECT_EQ(BatchAreaSizeText(area, true), QStringLiteral("100 x 100 px"));
    EXPECT_EQ(area.ResV, 10.0);
    EXPECT_EQ(area.PlaneHeight, 2.5);
    // A span from -50 to 50 is 100 units, which at pixel size 4 gives a width of 25; a span from 0
    // to 20 gives a height of 5.
    ASSERT_TRUE(BatchAreaFromValues(-50, 50, 0, 20, 4, 0, area));
    EXPECT_EQ(area.Width, 25);
    EXPECT_EQ(area.Height, 5);
    EXPECT_FALSE(BatchAreaFromValues(0, 1000, 0, 1000, 0, 0, area)) << "no pixel size";
    EXPECT_FALSE(BatchAreaFromValues(0, 1000, 0, 0, 10, 0, area)) << "no height";
    // With false as the second argument the size text is "Invalid input", whatever the area holds.
    EXPECT_EQ(BatchAreaSizeText(area, false), QStringLiteral("Invalid input"));
}

TEST(BatchPages, ContrastSpinStopsBelowTheInfiniteGain)
{
    // For method 6 the contrast spin ends at 254. A FirstSpin of 255, set past that end, must
    // still build a step whose Gain is finite.
    const TBatchSpinSetup gainOffset = BatchLookupSpinSetup(6);
    EXPECT_EQ(gainOffset.FirstLabel, QStringLiteral("Contrast"));
    EXPECT_EQ(gainOffset.FirstMax, 254);
    TBatchPageValues page;
    page.Page = BatchPageImageProcessing;
    page.ProcessMethod = 6;
    page.FirstSpin = 255;  // a value from outside the spin
    const TBatchStep step = BatchStepFromPage(page, {1}, 0);
    EXPECT_TRUE(std::isfinite(std::get<TFuncImageProcessing>(step).Gain));
    // Method 4 spins from 2 to 256, method 7 uses gamma, and method 0 shows no first label.
    EXPECT_EQ(BatchLookupSpinSetup(4).FirstMin, 2);
    EXPECT_EQ(BatchLookupSpinSetup(4).FirstMax, 256);
    EXPECT_TRUE(BatchLookupSpinSetup(7).Gamma);
    EXPECT_TRUE(BatchLookupSpinSetup(0).FirstLabel.isEmpty());
    EXPECT_EQ(BatchEffectText(5, 2), QStringLiteral("High pass"));
    EXPECT_EQ(BatchEffectText(6, 1), QStringLiteral("Canny"));
    EXPECT_EQ(BatchEffectText(1, 0), QStringLiteral("normal"));
}

// A Gain/Offset step read from a preset with values far beyond the spins' ranges shows back at the
// ends of those ranges, on the side its values lie.
TEST(BatchPages, GainAndOffsetBeyondTheSpinsShowBackAtTheirEnds)
{
    const struct {
        double gain, offset;
        int first, second;
    } cases[] = {{-1e300, 1e300, -255, 255}, {-1.0, -1e300, -255, -255}, {2.0, 300.0, 128, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        TFuncImageProcessing s;
        s.Kind = 0;
        s.Method = 6;
        s.Gain = c.gain;
        s.Offset = c.offset;
        TBatchPageValues page;
        BatchPageFromStep(s, page);
        EXPECT_EQ(page.FirstSpin, c.first);
        EXPECT_EQ(page.SecondSpin, c.second);
    }
}
