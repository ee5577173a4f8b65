// Image scale arithmetic: m and its decimals, GSD and h, refusals that leave the values alone, the
// clicks-only take-over, and the table's means and sample deviations.
#include "ImageScaleRules.h"

#include <gtest/gtest.h>

namespace {

// Each case follows m = S / s', GSD = m × pixel size and h = m × |c|: for the reduction case, 1000
// / 2 = 500, then 500 × 0.01 = 5 and 500 × 50 = 25000.
TEST(ImageScaleRules, ScaleDecimalsGsdAndImagingDistance)
{
    struct Case {
        const char* name;
        double imageDistance, objectDistance, pixelSize, principal;
        double scale;
        const char* shown;
        double gsd, imaging;
    };
    const Case cases[] = {
        {"reduction", 2.0, 1000.0, 0.01, 50.0, 500.0, "500.00", 5.0, 25000.0},
        {"s' of 0 gives m 1 with two decimals", 0.0, 1000.0, 0.01, 50.0, 1.0, "1.00", 0.01, 50.0},
        {"enlargement below 1 with six decimals", 4.0, 1.0, 0.005, 100.0, 0.25, "0.250000", 0.00125, 25.0},
        {"a negative c counts by its size", 1.0, 10.0, 0.01, -20.0, 10.0, "10.00", 0.1, 200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageScaleState state;
        state.ImageDistance = c.imageDistance;
        state.ObjectDistance = c.objectDistance;
        state.PrincipalDistance = c.principal;
        RecomputeImageScale(state, true, c.pixelSize);
        EXPECT_DOUBLE_EQ(state.Scale, c.scale);
        // The text has two decimals when m is at least 1 and six below it: 0.25 is shown as
        // "0.250000".
        EXPECT_EQ(ImageScaleText(state, state.Scale), QString::fromUtf8(c.shown));
        EXPECT_DOUBLE_EQ(state.Gsd, c.gsd);
        EXPECT_DOUBLE_EQ(state.ImagingDistance, c.imaging);
        // The negative-c case expects c to be left non-negative after the recompute, since h comes
        // out as 10 × 20 = 200.
        EXPECT_GE(state.PrincipalDistance, 0.0);
    }
    // Passing false for the current image leaves no GSD: HasGsd stays false and Gsd stays 0, while
    // m is still computed.
    TImageScaleState none;
    none.ImageDistance = 2.0;
    none.ObjectDistance = 10.0;
    RecomputeImageScale(none, false, 0.01);
    EXPECT_FALSE(none.HasGsd);
    EXPECT_EQ(none.Gsd, 0.0);
}

TEST(ImageScaleRules, RefusedInputsChangeNothing)
{
    TImageScaleState state;
    state.PixelDistance = 100.0;
    // This sets the baseline that every refused call below must leave untouched: m = 1000 / 2 =
    // 500.
    ASSERT_TRUE(CalculateImageScale(state, 2.0, 1000.0, true, 0.01));
    const double scale = state.Scale;

    EXPECT_FALSE(MetricDistanceFromPixels(state, 0.0));  // a pixel size of 0
    EXPECT_FALSE(CalculateMetricDistance(state, 300.0, true, 0.0));
    EXPECT_FALSE(CalculateMetricDistance(state, 300.0, true, -0.01));
    EXPECT_FALSE(CalculateMetricDistance(state, 300.0, false, 0.01));  // no current image
    EXPECT_FALSE(TakePickedImageDistance(state, 3.0, 0.0));
    EXPECT_FALSE(CalculateImageScale(state, 0.0, 1000.0, true, 0.01));
    EXPECT_FALSE(CalculateImageScale(state, 2.0, 2e30, true, 0.01));
    EXPECT_FALSE(CalculateImageScale(state, 2.0, 500.0, false, 0.01));  // no current image
    EXPECT_FALSE(CalculateImagingDistance(state, 0.0, true, 0.01));
    // None of the refused calls above changed Scale, ImageDistance or PixelDistance.
    EXPECT_DOUBLE_EQ(state.Scale, scale);
    EXPECT_DOUBLE_EQ(state.ImageDistance, 2.0);
    EXPECT_DOUBLE_EQ(state.PixelDistance, 100.0);

    // With a valid pixel size, 100 px × 0.01 gives s' = 1. m is then rebuilt from the object
    // distance kept from the baseline: 1000 / 1 = 1000.
    ASSERT_TRUE(MetricDistanceFromPixels(state, 0.01));
    EXPECT_DOUBLE_EQ(state.ImageDistance, 1.0);
    EXPECT_DOUBLE_EQ(state.Scale, 1000.0);
    ASSERT_TRUE(CalculateMetricDistance(state, 300.0, true, 0.01));
    EXPECT_DOUBLE_EQ(state.PixelDistance, 300.0);
    EXPECT_DOUBLE_EQ(state.ImageDistance, 3.0);
    // A picked s' of 4 at a pixel size of 0.02 gives 4 / 0.02 = 200 px, and m = 1000 / 4 = 250.
    ASSERT_TRUE(TakePickedImageDistance(state, 4.0, 0.02));
    EXPECT_DOUBLE_EQ(state.PixelDistance, 200.0);
    EXPECT_DOUBLE_EQ(state.Scale, 250.0);
}

TEST(ImageScaleRules, OnlyClicksHandOverDistances)
{
    TImageScaleState state;
    state.ObjectDistance = 100.0;
    // The second argument tells a click from a mouse move. A move is refused, so the pixel
    // distance stays 0 and m keeps its default of 1.
    EXPECT_FALSE(TakeImageScaleDistance(state, false, 50.0, 0.5, true, 0.01));  // mouse movement
    EXPECT_EQ(state.PixelDistance, 0.0);
    EXPECT_DOUBLE_EQ(state.Scale, 1.0);
    // The click hands over 50 px and s' = 0.5, so m = 100 / 0.5 = 200.
    ASSERT_TRUE(TakeImageScaleDistance(state, true, 50.0, 0.5, true, 0.01));
    EXPECT_DOUBLE_EQ(state.PixelDistance, 50.0);
    EXPECT_DOUBLE_EQ(state.Scale, 200.0);
}

TEST(ImageScaleRules, TableMeansAndDeviations)
{
    struct Case {
        const char* name;
        std::vector<TImageScaleEntry> table;
        TImageScaleSummary expected;
    };
    // The deviations divide by n − 1. For 100, 200 and 300 that is sqrt((100² + 0 + 100²) / 2) =
    // 100. An empty table gives zeros, and one entry gives a deviation of 0.
    const Case cases[] = {
        {"empty table", {}, {0.0, 0.0, 0.0, 0.0}},
        {"one entry has no deviation", {{250.0, 2.5}}, {250.0, 2.5, 0.0, 0.0}},
        {"sample deviation over n - 1", {{100.0, 1.0}, {200.0, 2.0}, {300.0, 3.0}}, {200.0, 2.0, 100.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TImageScaleSummary s = SummarizeImageScaleTable(c.table);
        EXPECT_DOUBLE_EQ(s.MeanScale, c.expected.MeanScale);
        EXPECT_DOUBLE_EQ(s.MeanGsd, c.expected.MeanGsd);
        EXPECT_DOUBLE_EQ(s.DeviationScale, c.expected.DeviationScale);
        EXPECT_DOUBLE_EQ(s.DeviationGsd, c.expected.DeviationGsd);
    }
}

TEST(ImageScaleRules, TableTextsFollowTheLatestDecimals)
{
    struct Case {
        const char* name;
        std::vector<TImageScaleEntry> table;
        double latestScale;  // decides the decimals
        int rows;
        std::vector<const char*> scales, gsds;
        const char *meanScale, *meanGsd, *deviationScale, *deviationGsd;
    };
    // Object lengths in m (unit 2) with 3 decimals; GSDs are held in mm.
    const Case cases[] = {
        {"empty table keeps two rows and means of 0", {}, 250.0, 2, {}, {}, "0.00", "0.000 m", "±0.000", "±0.0000 m"},
        {"one entry has deviations of 0", {{250.0, 2500.0}}, 250.0, 2, {"250.00"}, {"2.500 m"}, "250.00", "2.500 m",
         "±0.000", "±0.0000 m"},
        {"three entries", {{100.0, 1000.0}, {200.0, 2000.0}, {300.0, 3000.0}}, 300.0, 4,
         {"100.00", "200.00", "300.00"}, {"1.000 m", "2.000 m", "3.000 m"}, "200.00", "2.000 m", "±100.000",
         "±1.0000 m"},
        {"an enlargement last switches every scale to six decimals", {{2.0, 20.0}, {0.5, 6.0}}, 0.5, 3,
         {"2.000000", "0.500000"}, {"0.020 m", "0.006 m"}, "1.250000", "0.013 m", "±1.0606602", "±0.0099 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageScaleState state;
        // With s' = 1, m equals latestScale, and that value alone picks the decimals for every
        // row.
        state.ImageDistance = 1.0;
        state.ObjectDistance = c.latestScale;
        RecomputeImageScale(state, true, 0.01);
        state.Table = c.table;
        const TImageScaleTableText t = ImageScaleTableTexts(state, 2, 3);
        // The expected row counts are entries + 1, but never fewer than 2: 0 → 2, 1 → 2, 2 → 3, 3
        // → 4.
        EXPECT_EQ(t.RowCount, c.rows);
        ASSERT_EQ(t.Scales.size(), c.scales.size());
        for (size_t i = 0; i < c.scales.size(); ++i) {
            EXPECT_EQ(t.Scales[i], QString::fromUtf8(c.scales[i]));
            EXPECT_EQ(t.Gsds[i], QString::fromUtf8(c.gsds[i]));
        }
        EXPECT_EQ(t.MeanScale, QString::fromUtf8(c.meanScale));
        EXPECT_EQ(t.MeanGsd, QString::fromUtf8(c.meanGsd));
        // Deviation texts carry one decimal more than their column. In the enlargement case,
        // sqrt(0.75² + 0.75²) ≈ 1.0606602 is shown with seven decimals. The GSD deviation, sqrt(7²
        // + 7²) ≈ 9.9 mm, is shown as 0.0099 m with four decimals.
        EXPECT_EQ(t.DeviationScale, QString::fromUtf8(c.deviationScale));
        EXPECT_EQ(t.DeviationGsd, QString::fromUtf8(c.deviationGsd));
    }
}

}  // namespace
