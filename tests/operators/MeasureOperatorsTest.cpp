#include <gtest/gtest.h>

#include "AlgorithmParameters.h"
#include "Correlation.h"
#include "MeasureOperators.h"
#include "PixelAccess.h"
#include "SyntheticTargets.h"
#include "SyntheticTexture.h"

#include <cmath>

namespace {

// A dark picture with one bright 5 x 5 square centred on pixel (20, 30).
std::unique_ptr<TmcmImage> SquareTarget()
{
    auto image = CreateImage(IF_GREY8, 64, 64, 0);
    for (int y = 28; y <= 32; ++y)
        for (int x = 18; x <= 22; ++x)
            SetGreyPixel(*image, x, y, 200);
    return image;
}

class RecipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitAlgorithmParameters(settings);
        settings.PointThreshold = 100;
        RegisterRecipeOperator('E', [this](const TmcmImage&, AlgorithmParameters& s, int cx, int cy,
                                           ImagePointRecord& p) {
            starts.push_back({cx, cy});
            blobMaskSeen = s.WorkImage.Image != nullptr;
            p.X = cx + 0.25;
            p.Y = cy - 0.25;
            p.SX = 0.01;
            p.SY = 0.02;
            return ellipseStatus;
        });
    }
    void TearDown() override { RegisterRecipeOperator('E', {}); }

    AlgorithmParameters settings;
    std::vector<std::pair<int, int>> starts;
    bool blobMaskSeen = false;
    int ellipseStatus = 7;
};

TEST_F(RecipeTest, EllipseStartsAtTheCentroidAndGivesTheResult)
{
    auto image = SquareTarget();
    settings.Algorithm = 1;
    for (const char* recipe : {"SE", "s2e", "s12E7"}) {
        SCOPED_TRACE(recipe);
        starts.clear();
        settings.Process = QString::fromLatin1(recipe);
        ImagePointRecord p;
        p.X = 18.6;
        p.Y = 31.4;
        EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 7);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0], std::make_pair(20, 30));  // the square's centroid, not the click
        EXPECT_TRUE(blobMaskSeen);                    // the centroid's mask lives through the recipe
        EXPECT_DOUBLE_EQ(p.X, 20.25);
        EXPECT_DOUBLE_EQ(p.Y, 29.75);
        EXPECT_DOUBLE_EQ(p.SX, 0.01);
        EXPECT_EQ(p.PointCode, settings.Ell_Pointcode);
        EXPECT_EQ(settings.LastStatus, 7);
        EXPECT_EQ(settings.WorkImage.Image, nullptr);  // freed at the end
    }
}

TEST_F(RecipeTest, FailedCentroidDoesNotStopTheRecipe)
{
    auto image = CreateImage(IF_GREY8, 64, 64, 0);  // nothing bright: the centroid fails with 3010
    settings.Algorithm = 1;
    settings.Process = QStringLiteral("SE");
    ellipseStatus = 0;
    ImagePointRecord p;
    p.X = 10.4;
    p.Y = 11.6;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 0);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], std::make_pair(10, 12));
    // And the other way round: the last letter's status is the result.
    settings.Process = QStringLiteral("ES");
    p.X = 10;
    p.Y = 12;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 3010);
    EXPECT_EQ(p.PointCode, settings.CoG_Pointcode);
    EXPECT_EQ(p.SX, 0.0);  // "S" clears the ellipse's accuracy values
    EXPECT_DOUBLE_EQ(p.X, 10.25);
}

TEST_F(RecipeTest, RecipesWithoutOperatorLeaveThePoint)
{
    auto image = SquareTarget();
    settings.Algorithm = 1;
    for (const char* recipe : {"", "xyz", "42"}) {
        SCOPED_TRACE(recipe);
        settings.Process = QString::fromLatin1(recipe);
        settings.LastStatus = 99;
        ImagePointRecord p;
        p.X = 19.3;
        p.Y = 31.7;
        p.SX = 0.5;
        p.PointCode = 3;
        EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 0);
        EXPECT_EQ(p.X, 19.3);
        EXPECT_EQ(p.Y, 31.7);
        EXPECT_EQ(p.SX, 0.5);
        EXPECT_EQ(p.PointCode, 3);
        EXPECT_EQ(settings.LastStatus, 0);
    }
}

TEST_F(RecipeTest, TemplateOperatorsWithoutTemplate)
{
    auto image = SquareTarget();
    ImagePointRecord p;
    p.X = 19.3;
    p.Y = 31.7;
    // Operator index 5 (correlation): -1 at once, point unchanged.
    settings.Algorithm = 5;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), -1);
    EXPECT_EQ(p.X, 19.3);
    EXPECT_EQ(p.PointCode, 0);
    // "C" ends even a recipe whose centroid already moved the point.
    settings.Algorithm = 1;
    settings.Process = QStringLiteral("SCE");
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), -1);
    EXPECT_EQ(p.X, 19.3);
    EXPECT_TRUE(starts.empty());
    // "T" gives -1 but the recipe goes on.
    settings.Process = QStringLiteral("ST");
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), -1);
    EXPECT_DOUBLE_EQ(p.X, 20.0);
    EXPECT_EQ(p.PointCode, settings.TM_Pointcode);
    // A template record without a picture counts as none.
    TTemplateRecord empty;
    settings.CurrentTemplate = &empty;
    settings.Algorithm = 5;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), -1);
}

TEST_F(RecipeTest, OperatorIndexAndLetterTable)
{
    auto image = SquareTarget();
    ImagePointRecord p;
    p.X = 21;
    p.Y = 29;
    settings.Algorithm = 2;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 0);
    EXPECT_DOUBLE_EQ(p.X, 20.0);
    EXPECT_DOUBLE_EQ(p.Y, 30.0);
    EXPECT_EQ(p.PointCode, 10);
    // Index 6 is the edge operator: no edge around the profile end point (0, 0).
    settings.Algorithm = 6;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 3030);
    EXPECT_EQ(p.PointCode, settings.Edge_PointCode);
    EXPECT_FALSE(RegisterRecipeOperator('Q', {}));
    EXPECT_EQ(MeasureImagePoint(nullptr, settings, p), -1);
    // Index 0 is the hand measurement: nothing is run.
    settings.Algorithm = 0;
    p.X = 3.5;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 0);
    EXPECT_EQ(p.X, 3.5);
}

// A recipe that centres twice ("SS", "SSS") starts each centroid where the last one ended: each grows
// its blob in its own window, so the repeat lands on the disc at least as well as the first.
TEST(RecipeCentroid, ARepeatedCentroidMeasuresTheDiscAsTheFirst)
{
    struct Case {
        double cx, cy, r;   // the disc, rendered by area
        int startX, startY;  // the click, off the centre
    };
    const Case cases[] = {
        {30.3, 30.7, 3.0, 32, 29}, {30.6, 29.2, 4.5, 28, 30}, {31.4, 30.5, 6.0, 34, 33}, {29.8, 31.3, 5.0, 27, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disc r " << c.r << " at " << c.cx << ", " << c.cy);
        auto image = RenderByArea(64, 64, 230, 30, 8, [&](double x, double y) {
            return std::hypot(x - c.cx, y - c.cy) <= c.r ? 1.0 : 0.0;
        });
        AlgorithmParameters settings;
        InitAlgorithmParameters(settings);
        settings.PointThreshold = 130;
        settings.Algorithm = 1;
        double firstError = 0.0;
        for (const char* recipe : {"S", "SS", "SSS"}) {
            SCOPED_TRACE(recipe);
            settings.Process = QString::fromLatin1(recipe);
            ImagePointRecord p;
            p.X = c.startX;
            p.Y = c.startY;
            ASSERT_EQ(MeasureImagePoint(image.get(), settings, p), 0);
            const double error = std::hypot(p.X - c.cx, p.Y - c.cy);
            if (recipe[1] == 0) {
                firstError = error;  // the widest disc is cut by the window around the click
                continue;
            }
            EXPECT_LT(error, 0.1);
            EXPECT_LE(error, firstError + 0.02);
        }
    }
}

TEST(AlgorithmParametersRunTime, DefaultsAndKeptFields)
{
    AlgorithmParameters p;
    p.Algorithm = 3;
    p.PointOffset = 1000;
    p.VisiblePartOnly = 1;
    p.Blob_Contrast = 44;
    p.Ell_CentroidOption = 2;
    p.DetectCode = 1;
    p.TM_StoreImages = 1;
    p.CoG_Blob = 0;
    p.ShowErrors = 1;
    p.Ell_EdgePoints.resize(3);
    p.Corr_Option2 = 5;
    p.WallisB = 0;
    InitAlgorithmParameters(p);
    EXPECT_EQ(p.Algorithm, 3);
    EXPECT_EQ(p.PointOffset, 1000);
    EXPECT_EQ(p.VisiblePartOnly, 1);
    EXPECT_EQ(p.Blob_Contrast, 44);
    EXPECT_EQ(p.Ell_CentroidOption, 2);
    EXPECT_EQ(p.DetectCode, 1);
    EXPECT_EQ(p.TM_StoreImages, 1);
    EXPECT_EQ(p.CoG_Blob, 1);
    EXPECT_EQ(p.ShowErrors, 0);
    EXPECT_TRUE(p.Ell_EdgePoints.empty());
    EXPECT_EQ(p.TM_Flag, 1);
    EXPECT_DOUBLE_EQ(p.TM_Precision, 0.1);
    EXPECT_EQ(p.Corr_Option2, 100);
    EXPECT_DOUBLE_EQ(p.WallisB, 0.6);
    EXPECT_DOUBLE_EQ(p.WallisC, 1.6);
    EXPECT_DOUBLE_EQ(p.WallisMean, 120.0);
    EXPECT_DOUBLE_EQ(p.WallisSigma, 60.0);

    // A copy of the record (the options dialog edits one) never takes the blob mask along.
    p.WorkImage.Image = CreateImage(IF_GREY8, 4, 4, 0);
    AlgorithmParameters copy = p;
    EXPECT_EQ(copy.WorkImage.Image, nullptr);
    EXPECT_NE(p.WorkImage.Image, nullptr);
}

TEST(FillFilterKernel, CentredSquareAndSum)
{
    struct Case {
        int mode, size, value, expectedSum, half;
    };
    const Case cases[] = {
        {0, 3, 2, 18, 1}, {0, 5, 1, 25, 2}, {0, 4, 1, 25, 2},  // size 4 -> 5 x 5
        {1, 1, 9, 1, 0},  {0, 3, 0, 1, 1},                     // a zero sum counts as 1
        {0, 99, 1, 121, 5},                                    // held to the 11 x 11 mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.size << " " << c.value);
        AlgorithmParameters::TFilterMask mask{};
        mask[0][0] = 7;  // outside every square but the whole mask
        int sum = -5;
        FillFilterKernel(c.mode, c.size, c.value, mask, sum);
        EXPECT_EQ(sum, c.expectedSum);
        const int expectedValue = c.mode == 1 ? 1 : c.value;
        for (int r = 0; r < 11; ++r)
            for (int col = 0; col < 11; ++col) {
                const bool inside = std::abs(r - 5) <= c.half && std::abs(col - 5) <= c.half;
                const int expected = inside ? expectedValue : (r == 0 && col == 0 ? 7 : 0);
                EXPECT_EQ(mask[r][col], expected) << r << "," << col;
            }
    }
    // Other modes leave the mask and sum what is there.
    AlgorithmParameters::TFilterMask mask{};
    mask[5][5] = 4;
    mask[4][6] = -1;
    int sum = 0;
    FillFilterKernel(2, 3, 9, mask, sum);
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(mask[5][5], 4);
}

// A palette picture is measured by the grey values of its colours: each operator finds in it what it
// finds in the grey picture of those colours, although its indices are scrambled grey values.
TEST(PalettePicture, MeasuresByTheGreyValuesOfItsColours)
{
    // A bright ellipse on a shaded ground, its edge smoothed over about a pixel.
    auto grey = MakePicture(81, 81, [](double x, double y) {
        const double u = (x - 40.3) / 9.0, v = (y - 39.6) / 6.0;
        const double edge = 6.0 * (std::sqrt(u * u + v * v) - 1.0);
        return 40.0 + 0.5 * x + 150.0 / (1.0 + std::exp(2.0 * edge));
    });
    // Index (97 g) mod 256 holds the grey g: a permutation, so no index is its own grey value by rule.
    TmcmImage palette(81, 81, IF_PAL8);
    std::vector<std::uint32_t> colours(256);
    for (int g = 0; g < 256; ++g)
        colours[size_t(g * 97 % 256)] = GreyColor(g);
    palette.SetPalette(colours);
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 81; ++x)
            palette.ScanLine(y)[x] = std::uint8_t(GetGreyPixel(*grey, x, y) * 97 % 256);
    ASSERT_EQ(palette.ImageFormat(), IF_PAL8);

    TTemplateRecord record;
    record.TemplateImage = CreateImage(IF_GREY8, 25, 25, 0);
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j)
            SetGreyPixel(*record.TemplateImage, j, i, GetGreyPixel(*grey, 28 + j, 27 + i));
    const struct {
        int algorithm;
        const char* name;
    } operators[] = {{2, "centroid"}, {3, "ellipse"}, {4, "template matching"}, {5, "cross correlation"}};
    for (const auto& op : operators) {
        SCOPED_TRACE(op.name);
        AlgorithmParameters settings;
        InitAlgorithmParameters(settings);
        settings.Algorithm = op.algorithm;
        settings.PointThreshold = 120;
        settings.Ell_WindowSize = 16;
        settings.CurrentTemplate = &record;
        settings.Corr_Reference = record.TemplateImage.get();
        settings.Corr_SearchWindowSizeX = settings.Corr_SearchWindowSizeY = 41;
        ImagePointRecord fromGrey, fromPalette;
        fromGrey.X = fromPalette.X = 41.2;
        fromGrey.Y = fromPalette.Y = 40.4;
        const int greyStatus = MeasureImagePoint(grey.get(), settings, fromGrey);
        ASSERT_EQ(greyStatus, 0);
        EXPECT_NEAR(fromGrey.X, 40.3, 0.6);
        EXPECT_EQ(MeasureImagePoint(&palette, settings, fromPalette), greyStatus);
        EXPECT_DOUBLE_EQ(fromPalette.X, fromGrey.X);
        EXPECT_DOUBLE_EQ(fromPalette.Y, fromGrey.Y);
    }
    // The stereo transfer matches the pictures themselves, the palette one as the reference too.
    AlgorithmParameters c;
    InitAlgorithmParameters(c);
    c.Corr_RefX = c.Corr_SearchX = 40;
    c.Corr_RefY = c.Corr_SearchY = 39;
    double x = 0, y = 0, r = 0, spare = 0, xg = 0, yg = 0, rg = 0;
    int status = -1, greyStatus = -1;
    LeastSquaresMatching(grey.get(), grey.get(), c, xg, yg, rg, spare, greyStatus);
    ASSERT_EQ(greyStatus, 0);
    LeastSquaresMatching(&palette, &palette, c, x, y, r, spare, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(x, xg);
    EXPECT_EQ(y, yg);
    EXPECT_DOUBLE_EQ(r, rg);
}

}  // namespace
