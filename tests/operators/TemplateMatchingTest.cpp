/*
 * Tests the least-squares template matcher, the plot and mosaic it draws, and the template lists.
 * Each picture warps a smooth synthetic texture with known affine and grey-value parameters, so
 * TemplateMatch or MeasureImagePoint must give those parameters back within set tolerances. SetUp
 * and TearDown reset the global program state and point ReportFolder at a temporary folder, where
 * the saved iteration patches are written. settings.CurrentTemplate points at the fixture's
 * record, so a test that swaps the record's image or the current template changes every later call
 * in that test.
 */
#include <gtest/gtest.h>

#include "AlgorithmBlock.h"
#include "AlgorithmParameters.h"
#include "MeasureOperators.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "SyntheticTexture.h"
#include "TemplateList.h"
#include "TemplateMatching.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRect>

#include <random>

namespace {

// An odd side gives the template an exact centre pixel: 41 / 2 = 20, so pixel (20, 20) is the
// texture origin.
constexpr int kSize = 41;  // template side; centre 20
constexpr int kHalf = kSize / 2;

// The template: the texture around its origin.
std::unique_ptr<TmcmImage> TemplateOf(const std::function<double(double, double)>& f, int size = kSize)
{
    const int half = size / 2;
    // MakePicture passes column and row; shifting both by half makes pixel (20, 20) sample f(0,
    // 0), so the template's centre is the texture origin.
    return MakePicture(size, size, [&](double j, double i) { return f(j - half, i - half); });
}

// A picture in which the template appears under the parameters: template pixel (e, f) lies at
// (a0 + a1 e + a2 f, b0 + b1 e + b2 f) with grey value (T - r0) / r1.
std::unique_ptr<TmcmImage> WarpedPicture(const std::function<double(double, double)>& f,
                                         const TTemplateMatchParameters& p, int width = 120, int height = 120)
{
    // Determinant of the linear part, used to invert the map from template to picture; the
    // parameters must give a nonzero value. For the identity (a1 = b2 = 1, a2 = b1 = 0) it is 1,
    // and the mapping reduces to a shift.
    const double det = p.a1 * p.b2 - p.a2 * p.b1;
    return MakePicture(width, height, [&](double x, double y) {
        const double dx = x - p.a0, dy = y - p.b0;
        // Applies the inverse 2x2 matrix to the offset from (a0, b0). With identity coefficients
        // and a0 = 60.43, picture column 61.43 samples template column e = 1.
        const double e = (p.b2 * dx - p.a2 * dy) / det, fy = (-p.b1 * dx + p.a1 * dy) / det;
        // Inverts the grey-value model T = r0 + r1 g. With r0 = 8 and r1 = 0.9, a texture value of
        // 98 becomes a picture value of 100.
        return (f(e, fy) - p.r0) / p.r1;
    });
}

class TemplateMatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // A trailing slash is added because the matcher appends file names such as TM_0.bmp. Those
        // patches then land in the temporary folder.
        ReportFolder = folder.path() + QLatin1Char('/');
        InitAlgorithmParameters(settings);
        record.TemplateImage = TemplateOf(texture);
        // settings keeps a raw pointer to the fixture's record, so the record must outlive every
        // match in the test.
        settings.CurrentTemplate = &record;
    }
    void TearDown() override { ResetProgramState(); }

    QRect RectAround(int cx, int cy, int size = kSize) const
    {
        // QRect built from two corner points includes both corners, so the width is 2 * 20 + 1 =
        // 41. For example, RectAround(60, 59) spans columns 40..80 and rows 39..79.
        return QRect(QPoint(cx - size / 2, cy - size / 2), QPoint(cx + size / 2, cy + size / 2));
    }
    // Number of iteration patches saved.
    int SavedPatches() const
    {
        // Counts TM_0, TM_1, ... up to the first missing file. Sub-cases therefore delete the
        // earlier patches first, or old files would inflate the count.
        int n = 0;
        while (QFile::exists(folder.file(QStringLiteral("TM_%1.bmp").arg(n))))
            ++n;
        return n;
    }

    TempFolder folder;
    SmoothTexture texture{7};
    AlgorithmParameters settings;
    TTemplateRecord record;
    // Sentinel starting values: sx = -1 lets a test see whether a failed call left the accuracy
    // unwritten.
    double x = 0, y = 0, sx = -1, sy = -1;
    TTemplateMatchParameters found;
};

TEST_F(TemplateMatchTest, RecoversAffineAndRadiometricTransformation)
{
    // Values are read as a0, a1, a2, b0, b1, b2, r0, r1, which is the order the expectations below
    // compare them in. So this case has a small shear and scale, an offset of 8 and a gain of 0.9.
    TTemplateMatchParameters truth{60.37, 1.04, 0.03, 58.71, 0.03, 0.97, 8, 0.9};
    auto image = WarpedPicture(texture, truth);
    settings.TM_LSMstatistics = 1;
    // The search rectangle is centred on the rounded true position. x and y receive the matched
    // template centre, not the rectangle's corner.
    ASSERT_EQ(TemplateMatch(image.get(), nullptr, RectAround(60, 59), settings, x, y, sx, sy, &found), 0);
    EXPECT_NEAR(x, truth.a0, 0.02);
    EXPECT_NEAR(y, truth.b0, 0.02);
    EXPECT_NEAR(found.a1, truth.a1, 0.005);
    EXPECT_NEAR(found.a2, truth.a2, 0.005);
    EXPECT_NEAR(found.b1, truth.b1, 0.005);
    EXPECT_NEAR(found.b2, truth.b2, 0.005);
    EXPECT_NEAR(found.r1, truth.r1, 0.1);
    EXPECT_GT(sx, 0.0);
    EXPECT_LT(std::hypot(sx, sy), 0.1);
    // The result and its accuracy are also copied into settings, where other code reads them.
    EXPECT_DOUBLE_EQ(settings.TM_ResultX, x);
    EXPECT_DOUBLE_EQ(settings.TM_SX, sx);
}

TEST_F(TemplateMatchTest, ShiftsAloneStayATranslation)
{
    TTemplateMatchParameters truth{60.43, 1, 0, 58.28, 0, 1, 0, 1};
    auto image = WarpedPicture(texture, truth);
    // Only the first two flags are set, so the match solves for the shift alone. The linear and
    // grey-value coefficients keep their identity values exactly, which is why the checks below
    // use EXPECT_EQ rather than EXPECT_NEAR.
    settings.TM_Coefficients = {true, true, false, false, false, false, false};
    ASSERT_EQ(TemplateMatch(image.get(), nullptr, RectAround(60, 58), settings, x, y, sx, sy, &found), 0);
    EXPECT_NEAR(x, truth.a0, 0.01);
    EXPECT_NEAR(y, truth.b0, 0.01);
    EXPECT_EQ(found.a1, 1.0);
    EXPECT_EQ(found.b2, 1.0);
    EXPECT_EQ(found.a2, 0.0);
    EXPECT_EQ(found.r1, 1.0);
}

TEST_F(TemplateMatchTest, HeavyNoiseIsAPrecisionWarning)
{
    // A faint template in a noisy picture: the match is not precise to a tenth of a pixel.
    SmoothTexture faint(11, 128, 8);
    record.TemplateImage = TemplateOf(faint);
    // A fixed seed makes the noise, and so the returned status, the same on every run.
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 50);
    auto image = MakePicture(120, 120, [&](double px, double py) { return faint(px - 60, py - 60) + noise(random); });
    settings.TM_Coefficients = {true, true, false, false, false, false, false};
    settings.TM_LSMstatistics = 1;
    // -3005 leaves x and sx at their starting values, yet the settings still receive the poor
    // accuracy that caused the warning.
    EXPECT_EQ(TemplateMatch(image.get(), nullptr, RectAround(60, 60), settings, x, y, sx, sy), -3005);
    EXPECT_EQ(x, 60.0);  // the start, not the match
    EXPECT_EQ(sx, -1.0); // not written
    EXPECT_GT(std::hypot(settings.TM_SX, settings.TM_SY), 0.1);
}

TEST_F(TemplateMatchTest, StatusesAndIterationCounts)
{
    TTemplateMatchParameters truth{60.3, 1, 0, 60.2, 0, 1, 0, 1};
    auto image = WarpedPicture(texture, truth);
    settings.TM_StoreImages = 1;
    // Patches go into the protocol folder, not the current folder; at least three iterations run.
    settings.TM_MaxIter = 1;
    // Passing a mosaic together with TM_StoreImages makes the matcher both draw and save each
    // iteration's patch.
    TmcmImage mosaic(500, 300, IF_RGB24);
    ASSERT_EQ(TemplateMatch(image.get(), &mosaic, RectAround(60, 60), settings, x, y, sx, sy), 0);
    EXPECT_EQ(SavedPatches(), 3);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("TM_0.bmp"))));

    // Partly outside: 3003 once three iterations have run.
    for (int n = 0; n < 3; ++n)
        QFile::remove(folder.file(QStringLiteral("TM_%1.bmp").arg(n)));
    settings.TM_MaxIter = 50;
    // A rectangle centred at column 8 spans columns -12..28 and so leaves the picture. The match
    // fails with 3003 after three iterations, and x and y keep the start values.
    EXPECT_EQ(TemplateMatch(image.get(), &mosaic, RectAround(8, 60), settings, x, y, sx, sy), 3003);
    EXPECT_EQ(SavedPatches(), 3);
    EXPECT_EQ(x, 8.0);
    EXPECT_EQ(y, 60.0);

    // All coefficient flags off: -1 before any iteration.
    for (int n = 0; n < 3; ++n)
        QFile::remove(folder.file(QStringLiteral("TM_%1.bmp").arg(n)));
    settings.TM_Coefficients.fill(false);
    // With no coefficient to solve for, the call stops before iterating. It saves no patch and
    // writes the sentinels -1 and 1e30 into settings.
    EXPECT_EQ(TemplateMatch(image.get(), &mosaic, RectAround(60, 60), settings, x, y, sx, sy), -1);
    EXPECT_EQ(SavedPatches(), 0);
    EXPECT_EQ(settings.TM_ResultX, -1.0);
    EXPECT_EQ(settings.TM_SX, 1e30);
    settings.TM_Coefficients.fill(true);

    // A flat template, or a weight image of zeros: singular normal matrix.
    TTemplateRecord flat;
    // A flat grey image has no gradient, so every derivative is zero and the normal matrix is
    // singular (status 2001).
    flat.TemplateImage = CreateImage(IF_GREY8, kSize, kSize, GreyColor(90));
    settings.CurrentTemplate = &flat;
    EXPECT_EQ(TemplateMatch(image.get(), nullptr, RectAround(60, 60), settings, x, y, sx, sy), 2001);
    settings.CurrentTemplate = &record;
    TTemplateRecord zeros;
    zeros.TemplateImage = CreateImage(IF_GREY8, kSize, kSize, 0);
    // A weight image of zeros also empties the normal matrix, giving the same 2001 status with x
    // left at the start.
    settings.CurrentWeight = &zeros;
    settings.TM_UseWeightImage = 1;
    EXPECT_EQ(TemplateMatch(image.get(), nullptr, RectAround(60, 60), settings, x, y, sx, sy), 2001);
    EXPECT_EQ(x, 60.0);

    // Missing pictures.
    EXPECT_EQ(TemplateMatch(nullptr, nullptr, RectAround(60, 60), settings, x, y, sx, sy), 5003);
    TTemplateRecord none;
    // A record without an image gives 3004, unlike the missing picture, which gives 5003.
    settings.CurrentTemplate = &none;
    EXPECT_EQ(TemplateMatch(image.get(), nullptr, RectAround(60, 60), settings, x, y, sx, sy), 3004);
}

TEST_F(TemplateMatchTest, MosaicShowsTemplateThenPatchesAndTheLastOneTwiceFramed)
{
    TTemplateMatchParameters truth{60.4, 1, 0, 60.3, 0, 1, 0, 1};
    auto image = WarpedPicture(texture, truth);
    settings.TM_StoreImages = 1;
    // Tiles are 41 pixels plus a 1-pixel gap, i.e. 42. The mosaic is 4 * 42 + 20 = 188 by 126
    // pixels.
    TmcmImage mosaic(4 * (kSize + 1) + 20, 3 * (kSize + 1), IF_RGB24);
    mosaic.Fill(0);
    ASSERT_EQ(TemplateMatch(image.get(), &mosaic, RectAround(60, 60), settings, x, y, sx, sy), 0);
    const int iterations = SavedPatches();
    ASSERT_GE(iterations, 3);
    // The +1 allows the last tile in a row to have no trailing gap: (188 + 1) / 42 = 4 tiles per
    // row.
    const int perRow = (mosaic.Width() + 1) / (kSize + 1);
    // Tile k sits at column k % perRow and row k / perRow of the tile grid. For example, k = 5
    // gives the origin (42, 42).
    auto tileOrigin = [&](int k) { return QPoint((k % perRow) * (kSize + 1), (k / perRow) * (kSize + 1)); };
    auto tileEquals = [&](int k, const TmcmImage& patch) {
        const QPoint o = tileOrigin(k);
        for (int i = 0; i < kSize; ++i)
            for (int j = 0; j < kSize; ++j)
                if (mosaic.Pixel(o.x() + j, o.y() + i) != patch.Pixel(j, i))
                    return false;
        return true;
    };
    EXPECT_TRUE(tileEquals(0, *record.TemplateImage));
    // Tiles 1 .. k - 1 are the saved patches of iterations 2 .. k; tile k repeats the last.
    for (int k = 1; k < iterations; ++k) {
        TmcmImage patch;
        ASSERT_EQ(patch.LoadFromFile(folder.file(QStringLiteral("TM_%1.bmp").arg(k))), 0);
        EXPECT_TRUE(tileEquals(k, patch)) << k;
    }
    TmcmImage last;
    ASSERT_EQ(last.LoadFromFile(folder.file(QStringLiteral("TM_%1.bmp").arg(iterations - 1))), 0);
    // The repeated last tile has index `iterations`, so it must still fall within the three rows.
    ASSERT_LT(iterations, perRow * 3);
    EXPECT_TRUE(tileEquals(iterations, last));
    const QPoint o = tileOrigin(iterations);
    // The green frame is drawn in the gap just right of and below the last tile, at offset kSize
    // from its origin.
    EXPECT_EQ(mosaic.Pixel(o.x() + kSize, o.y() + 3), TColor(0x00FF00));
    EXPECT_EQ(mosaic.Pixel(o.x() + 3, o.y() + kSize), TColor(0x00FF00));
    const QPoint before = tileOrigin(iterations - 1);
    EXPECT_NE(mosaic.Pixel(before.x() + 3, before.y() + kSize), TColor(0x00FF00));  // only the last is framed
}

// A colour template is matched and painted by its grey values (the mean of its channels).
TEST_F(TemplateMatchTest, MosaicShowsAColourTemplateInGrey)
{
    const TmcmImage& grey = *record.TemplateImage;
    auto colour = CreateImage(IF_RGB24, kSize, kSize, 0);
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            const int g = GetGreyPixel(grey, j, i);
            // Blue, green and red around the grey value, so that their mean is it.
            SetRgbPixel(*colour, j, i, std::max(g - 6, 0) | g << 8 | std::min(g + 7, 255) << 16);
        }
    record.TemplateImage = std::move(colour);
    auto image = WarpedPicture(texture, {60.4, 1, 0, 60.3, 0, 1, 0, 1});
    TmcmImage mosaic(4 * (kSize + 1), 3 * (kSize + 1), IF_RGB24);
    mosaic.Fill(0);
    TemplateMatch(image.get(), &mosaic, RectAround(60, 60), settings, x, y, sx, sy);
    for (const QPoint at : {QPoint(20, 20), QPoint(3, 30), QPoint(33, 7)}) {
        std::uint8_t p[3];
        GetRgbPixel(*record.TemplateImage, at.x(), at.y(), p);
        // The expected grey value is the rounded mean of the colour pixel actually stored, not g
        // itself.
        const double mean = (p[0] + p[1] + p[2]) / 3.0;
        EXPECT_EQ(mosaic.Pixel(at.x(), at.y()), GreyColor(RoundPixel(mean))) << at.x() << "," << at.y();
    }
}

TEST_F(TemplateMatchTest, TemplateListLoadsAndClears)
{
    const QString file = folder.file(QStringLiteral("target.bmp"));
    ASSERT_EQ(SaveImageFile(record.TemplateImage.get(), file), 0);
    // A file that does not exist yields null and does not create the list.
    EXPECT_EQ(LoadTemplate(folder.file(QStringLiteral("missing.bmp")), nullptr, 0), nullptr);
    EXPECT_EQ(TemplateList, nullptr);
    TTemplateRecord* t = LoadTemplate(file, nullptr, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TemplateName, QStringLiteral("target.bmp"));
    EXPECT_EQ(t->TemplateFile, QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(t->TemplateWidth, kSize);
    EXPECT_EQ(t->CenterX, kHalf);
    ASSERT_NE(TemplateList, nullptr);
    EXPECT_EQ(TemplateList->Find(QStringLiteral("target.bmp")), t);
    EXPECT_EQ(WeightList, nullptr);
    // A record from elsewhere is not adopted; one of the list's is loaded again in place.
    EXPECT_EQ(LoadTemplate(file, &record, 0), nullptr);
    EXPECT_EQ(LoadTemplate(file, t, 0), t);
    EXPECT_EQ(TemplateList->Count(), 1);
    // The third argument 1 loads into WeightList instead of TemplateList.
    ASSERT_NE(LoadTemplate(file, nullptr, 1), nullptr);
    EXPECT_EQ(WeightList->Count(), 1);

    // The parameter files see the lists through the installed host.
    InstallTemplateLists();
    EXPECT_TRUE(TemplateHost().ListExists(TemplateListTemplates));
    EXPECT_EQ(TemplateHost().TemplateFiles(TemplateListWeights), QStringList{QFileInfo(file).absoluteFilePath()});

    // Clearing drops the settings' reference to a freed record.
    AlgorithmSettings.CurrentTemplate = t;
    AlgorithmSettings.TM_CurrentTemplate = 0;
    TemplateList->ClearTemplates();
    EXPECT_EQ(TemplateList->Count(), 0);
    EXPECT_EQ(AlgorithmSettings.CurrentTemplate, nullptr);
    EXPECT_EQ(AlgorithmSettings.TM_CurrentTemplate, -1);
    InstallTemplateHost(nullptr);
    // The host and lists are global, so they are removed here to keep later tests independent.
    ResetTemplateLists();
}

TEST_F(TemplateMatchTest, RecipeLetterMeasuresTheTemplateCentre)
{
    TTemplateMatchParameters truth{60.35, 1, 0, 58.6, 0, 1, 0, 1};
    auto image = WarpedPicture(texture, truth);
    // Algorithm 4 routes MeasureImagePoint to the template matcher configured by the TM_ settings,
    // as the checks below rely on.
    settings.Algorithm = 4;
    settings.TM_LSMstatistics = 1;
    TmcmImage plot;
    settings.ResultImage = &plot;
    ImagePointRecord p;
    p.X = 59.8;
    p.Y = 59.1;
    ASSERT_EQ(MeasureImagePoint(image.get(), settings, p), 0);
    EXPECT_NEAR(p.X, truth.a0, 0.02);
    EXPECT_NEAR(p.Y, truth.b0, 0.02);
    EXPECT_GT(p.SX, 0.0);
    EXPECT_EQ(p.PointCode, settings.TM_Pointcode);
    // The plot is kSize * (TM_MaxIter / 4) wide and six tiles high.
    EXPECT_EQ(plot.Width(), kSize * (settings.TM_MaxIter / 4));
    EXPECT_EQ(plot.Height(), kSize * 6);
    // With fewer than four iterations the plot is resized to no width: the mosaic above is gone.
    for (const int iterations : {3, 1, 0}) {
        SCOPED_TRACE(iterations);
        ASSERT_FALSE(plot.IsEmpty());
        const int before = settings.TM_MaxIter;
        // Integer division gives 3 / 4 = 0, so the plot is resized to zero width for each of 3, 1
        // and 0 iterations.
        settings.TM_MaxIter = iterations;
        p.X = 59.8;
        p.Y = 59.1;
        MeasureImagePoint(image.get(), settings, p);
        settings.TM_MaxIter = before;
        EXPECT_TRUE(plot.IsEmpty());
        EXPECT_EQ(plot.Width(), 0);
        ASSERT_EQ(MeasureImagePoint(image.get(), settings, p), 0);  // the next full match draws again
    }
    // A failed match leaves the rounded start and no accuracy values.
    p.X = 2.2;
    p.Y = 60.4;
    EXPECT_EQ(MeasureImagePoint(image.get(), settings, p), 3003);
    // After the 3003 failure the start values are returned rounded, so 2.2 becomes 2, and SX is
    // set to 0.
    EXPECT_EQ(p.X, 2.0);
    EXPECT_EQ(p.Y, 60.0);
    EXPECT_EQ(p.SX, 0.0);
}

}  // namespace
