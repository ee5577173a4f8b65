/*
 * Exercises the correlation operators on synthetic textures. It covers LeastSquaresMatching for
 * whole-pixel and sub-pixel shifts and its error statuses, window sampling and the coefficient,
 * matching along an epipolar segment, and stereo transfer between project images. It also covers
 * the protocol file, the correlation image, and the recipe letter that measures a point by
 * template. The fixture resets program state before and after each test, renders a reference
 * picture of a smooth texture, and gives each test a default AlgorithmParameters block. Shifted
 * renders the same texture moved by a known offset, so the expected match position follows from
 * that offset. Several tests change shared globals such as MeasureThreads, MeasureAbortFlag,
 * ReportFolder and TemplateList.
 */
#include <gtest/gtest.h>

#include "AlgorithmBlock.h"
#include "AlgorithmParameters.h"
#include "Correlation.h"
#include "MeasureOperators.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticTexture.h"
#include "TemplateList.h"
#include "TestSupport.h"

#include <QFile>

#include <random>

namespace {

class CorrelationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State is reset before the parameters are initialised, so globals left by an earlier test
        // cannot leak into this one.
        ResetProgramState();
        InitAlgorithmParameters(c);
        reference = MakePicture(100, 100, texture);
    }
    void TearDown() override { ResetProgramState(); }

    // The texture moved by (dx, dy): what lies at p in the reference lies at p + (dx, dy).
    std::unique_ptr<TmcmImage> Shifted(double dx, double dy, int width = 100, int height = 100) const
    {
        return MakePicture(width, height, [&](double x, double y) { return texture(x - dx, y - dy); });
    }
    // Sets the reference window centre and the search window centre that LeastSquaresMatching
    // works from.
    void Centres(int rx, int ry, int sx, int sy)
    {
        c.Corr_RefX = rx;
        c.Corr_RefY = ry;
        c.Corr_SearchX = sx;
        c.Corr_SearchY = sy;
    }

    SmoothTexture texture{5};
    AlgorithmParameters c;
    std::unique_ptr<TmcmImage> reference;
    // spare starts at 1 so that a test can see it being set to 0.
    double x = 0, y = 0, r = 0, spare = 1;
    // -99 makes it visible when a call does not write a status.
    int status = -99;
};

TEST_F(CorrelationTest, FindsIntegerAndFractionalShifts)
{
    // With this shift, (50, 50) of the reference appears at (53, 48).
    auto search = Shifted(3, -2);
    Centres(50, 50, 50, 50);
    LeastSquaresMatching(reference.get(), search.get(), c, x, y, r, spare, status);
    EXPECT_EQ(status, 0);
    // Without sub-pixel refinement the result is a whole pixel, so it is compared exactly.
    EXPECT_EQ(x, 53.0);
    EXPECT_EQ(y, 48.0);
    EXPECT_GT(r, 0.99);
    EXPECT_EQ(spare, 0.0);

    auto fractional = Shifted(2.4, 1.3);
    // Refinement is switched on; the expected point is (50 + 2.4, 50 + 1.3) to within half a
    // pixel.
    c.Corr_Subpixel = 1;
    LeastSquaresMatching(reference.get(), fractional.get(), c, x, y, r, spare, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(x, 52.4, 0.5);
    EXPECT_NEAR(y, 51.3, 0.5);
    EXPECT_NE(x, std::round(x));  // refined, not a whole pixel
}

TEST_F(CorrelationTest, SearchEdgeCases)
{
    auto search = Shifted(3, -2);
    // Equal windows: the one position at the search centre, not refined.
    Centres(50, 50, 53, 49);
    // When the windows are the same size, only the search centre (53, 49) is tried. The true shift
    // would put the match at (53, 48), which is why r stays below 0.99.
    c.Corr_SearchWindowSizeX = c.Corr_RefWindowSizeX;
    c.Corr_SearchWindowSizeY = c.Corr_RefWindowSizeY;
    c.Corr_Subpixel = 1;
    // This threshold lets the weak coefficient still give status 0.
    c.Corr_Threshold = -1;
    LeastSquaresMatching(reference.get(), search.get(), c, x, y, r, spare, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(x, 53.0);
    EXPECT_EQ(y, 49.0);
    EXPECT_LT(r, 0.99);

    // A search window smaller than the reference window.
    c.Corr_SearchWindowSizeX = 9;
    // A search width of 9 is smaller than the reference window. This gives 4030, and x stays at
    // the search centre.
    LeastSquaresMatching(reference.get(), search.get(), c, x, y, r, spare, status);
    EXPECT_EQ(status, 4030);
    EXPECT_EQ(x, 53.0);

    // A constant reference window correlates with nothing.
    InitAlgorithmParameters(c);
    auto flat = CreateImage(IF_GREY8, 100, 100, GreyColor(77));
    Centres(50, 50, 50, 50);
    // A flat reference gives 5007 and r = -1, and leaves x at the search centre.
    LeastSquaresMatching(flat.get(), search.get(), c, x, y, r, spare, status);
    EXPECT_EQ(status, 5007);
    EXPECT_EQ(r, -1.0);
    EXPECT_EQ(x, 50.0);
    LeastSquaresMatching(nullptr, search.get(), c, x, y, r, spare, status);
    EXPECT_EQ(status, 5006);
}

TEST_F(CorrelationTest, SamplingAndCoefficient)
{
    // Even sizes sample one more row and column; outside the picture counts 0.
    std::vector<std::uint8_t> values(11 * 11, 9);
    int count = 0, mean = 0;
    auto picture = MakeGreyPicture(30, 30);  // (x + y) mod 256
    // A 10x10 request is sampled as 11x11, covering -5..5 in each axis around (0, 0); pixels
    // outside the picture count as 0.
    SampleWindowCentered(picture.get(), 0, 0, 0, 10, 10, count, mean, values.data());
    EXPECT_EQ(count, 121);
    EXPECT_EQ(values[0], 0);              // (-5, -5) outside
    EXPECT_EQ(values[5 * 11 + 5], 0);     // the centre (0, 0)
    EXPECT_EQ(values[10 * 11 + 10], 10);  // (5, 5)
    int sum = 0;
    for (std::uint8_t v : values)
        sum += v;
    // The mean is the integer quotient over all 121 values, outside zeros included. The inside
    // values (x + y for x, y in 0..5) sum to 180, so the mean is 180 / 121 = 1.
    EXPECT_EQ(mean, sum / 121);
    // Colour: the chosen channel, or the mean of the three.
    TmcmImage colour(3, 3, IF_RGB24);
    // Channel 0 gives the mean of the three channels, (0x90 + 0x60 + 0x30) / 3 = 96 = 0x60.
    colour.Fill(0x00306090);  // red 0x90, green 0x60, blue 0x30
    std::vector<std::uint8_t> one(1);
    const std::array<std::pair<int, int>, 4> channels{{{1, 0x90}, {2, 0x60}, {3, 0x30}, {0, 0x60}}};
    for (auto [channel, expected] : channels) {
        SampleWindowCentered(&colour, channel, 1, 1, 1, 1, count, mean, one.data());
        EXPECT_EQ(one[0], expected) << channel;
    }

    const std::uint8_t p[] = {10, 20, 30, 40}, q[] = {1, 2, 3, 4}, flat[] = {5, 5, 5, 5};
    // The means are passed in. With 25 and 2, the deviations are (-15, -5, 5, 15) and (-1, 0, 1,
    // 2), so the coefficient is 50 / sqrt(500 * 6) = 0.91287. A mean of 2.5 would give exactly 1.
    EXPECT_NEAR(CorrelationCoefficient(p, q, 4, 25, 2), 0.91287, 1e-5);  // the integer mean 2, not 2.5
    // A flat window with its own mean has all deviations equal to zero, and the coefficient comes
    // out as 0.
    EXPECT_EQ(CorrelationCoefficient(p, flat, 4, 25, 5), 0.0);
}

TEST_F(CorrelationTest, AlongTheEpipolarSegment)
{
    // The pattern around (50, 50) of the reference lies at (70, 60) of the search image, on the
    // segment's line two lengths beyond its end.
    auto search = MakePicture(140, 110, [&](double px, double py) { return texture(px - 20, py - 10); });
    // The search centre is zeroed, so the match must come from the segment.
    Centres(50, 50, 0, 0);
    c.Corr_EpipolarSegment = {{40, 45}, {50, 50}};
    MatchAlongEpipolar(reference.get(), search.get(), c, x, y, r, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(x, 70, 1.0);
    EXPECT_NEAR(y, 60, 1.0);
    EXPECT_GT(r, 0.99);

    // A segment of one point is one search at that point.
    c.Corr_EpipolarSegment = {{75, 62}, {75, 62}};
    MatchAlongEpipolar(reference.get(), search.get(), c, x, y, r, status);
    // The single-point segment must agree exactly with one LeastSquaresMatching call centred on
    // that point, using the same parameters.
    AlgorithmParameters single = c;
    single.Corr_SearchX = 75;
    single.Corr_SearchY = 62;
    double sx = 0, sy = 0, sr = 0;
    int ss = 0;
    LeastSquaresMatching(reference.get(), search.get(), single, sx, sy, sr, spare, ss);
    EXPECT_EQ(status, ss);
    EXPECT_EQ(x, sx);
    EXPECT_EQ(r, sr);

    // Nothing reached on the whole scan; a segment without its second point is refused.
    c.Corr_EpipolarSegment = {{10, 100}, {12, 100}};
    // Along y = 100 nothing reaches 0.999, which gives 5007.
    c.Corr_Threshold = 0.999;
    MatchAlongEpipolar(reference.get(), search.get(), c, x, y, r, status);
    EXPECT_EQ(status, 5007);
    c.Corr_EpipolarSegment = {{40, 45}};
    MatchAlongEpipolar(reference.get(), search.get(), c, x, y, r, status);
    EXPECT_EQ(status, 5006);
}

TEST_F(CorrelationTest, StereoTransferByMode)
{
    auto first = MakeImage(1, 100, 100);
    first->Picture = MakePicture(100, 100, texture);
    auto second = MakeImage(2, 100, 100);
    // The second image holds the texture moved by (4, 1).
    second->Picture = Shifted(4, 1);
    AddImageRecord(ProjectImages, std::move(first), false);
    AddImageRecord(ProjectImages, std::move(second), false);
    auto pair = [] {
        // Point 0 lies in image 1 at (50.2, 49.8); point 1 is its partner in image 2 at (51, 52).
        XYcoordinates points(2);
        points[0] = {1, 0, 1, 0, 50.2, 49.8};
        points[1] = {1, 0, 2, 0, 51, 52};
        return points;
    };
    struct Case {
        int mode;
        int status;
        double x, y;
    };
    // Mode 0 leaves the partner at (51, 52) with status 0. Mode 1 moves it to (54, 51), which is
    // (50, 50) plus the shift (4, 1). Mode 2 gives 2016 and leaves the partner where it was.
    for (const Case& k : {Case{0, 0, 51, 52}, Case{1, 0, 54, 51}, Case{2, 2016, 51, 52}}) {
        SCOPED_TRACE(k.mode);
        FunctionSettings.StereoMatchingMode = std::uint8_t(k.mode);
        XYcoordinates points = pair();
        EXPECT_EQ(MatchStereoPoint(points, 2), k.status);
        EXPECT_EQ(points[1].X, k.x);
        EXPECT_EQ(points[1].Y, k.y);
    }
    // The global Corr_Best keeps the coefficient from the mode 1 match.
    EXPECT_GT(AlgorithmSettings.Corr_Best, 0.99);
    XYcoordinates points = pair();
    FunctionSettings.StereoMatchingMode = 1;
    // The epipolar variant in mode 1 finds the same x of 54.
    EXPECT_EQ(MatchStereoPointOnEpipolar(points, 2, {45, 50}, {50, 51}), 0);
    EXPECT_EQ(points[1].X, 54.0);
    points[1].ImageNumber = 1;  // both in one image
    // When both points are in one image, the result is -1 for either second argument.
    EXPECT_EQ(MatchStereoPoint(points, 2), -1);
    EXPECT_EQ(MatchStereoPoint(points, 1), -1);
}

TEST_F(CorrelationTest, ProtocolGoesIntoTheReportFolder)
{
    TempFolder folder;
    // The trailing separator matters: the test expects correlation.txt directly inside the
    // temporary folder.
    ReportFolder = folder.path() + QLatin1Char('/');
    auto search = Shifted(1, 1);
    Centres(50, 50, 50, 50);
    c.Protocol = 1;
    LeastSquaresMatching(reference.get(), search.get(), c, x, y, r, spare, status);
    const QByteArray text = folder.read(QStringLiteral("correlation.txt"));
    // The protocol starts with the search centre as integers and the result to three decimals,
    // with CRLF line ends.
    EXPECT_TRUE(text.startsWith("xs=50  ys=50\r\nxr=51.000  yr=51.000\r\n")) << text.toStdString();
}

// The correlation image against the coefficient of each window sampled directly.
TEST_F(CorrelationTest, CorrelationImageMatchesDirectCoefficients)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int> grey(0, 255);
    auto search = MakePicture(37, 29, [&](double, double) { return grey(random); });
    auto templ = CreateImage(IF_GREY8, 7, 5, 0);
    // The template is copied from columns 20..26 and rows 10..14, so its centre lies at (23, 12).
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j)
            SetGreyPixel(*templ, j, i, GetGreyPixel(*search, 20 + j, 10 + i));
    std::vector<std::uint8_t> p(35), q(35);
    int n = 0, mp = 0, mq = 0;
    // Sampling the template at its own centre (3, 2) with its full size yields exactly its values,
    // and mp receives their integer mean.
    SampleWindowCentered(templ.get(), 0, 3, 2, 7, 5, n, mp, p.data());
    for (double threshold : {0.0, 0.3}) {
        SCOPED_TRACE(threshold);
        TmcmImage result;
        ASSERT_EQ(ComputeCorrelationImage(search.get(), templ.get(), &result, threshold, {}), 0);
        ASSERT_EQ(result.Width(), 37);
        int negatives = 0;
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x) {
                int expected = 0;
                // Only centres where the 7x5 window fits are compared to a coefficient (x 3..33, y
                // 2..26); everything else must be 0.
                if (x >= 3 && x < 37 - 3 && y >= 2 && y < 29 - 2) {
                    SampleWindowCentered(search.get(), 0, x, y, 7, 5, n, mq, q.data());
                    const double r = CorrelationCoefficient(p.data(), q.data(), 35, mp, mq);
                    negatives += r < 0;
                    expected = threshold == 0 ? std::max(int(255 * r), 0) : (r >= threshold ? 255 : 0);
                }
                // The result may differ from the directly computed value by one grey level.
                ASSERT_NEAR(GetGreyPixel(result, x, y), expected, 1) << x << "," << y;
            }
        // Noise produces negative coefficients, so the clipping at 0 (or the threshold) is
        // actually exercised.
        EXPECT_GT(negatives, 0);
        // At the template's own place r is 1, which gives 255 in both modes.
        EXPECT_EQ(GetGreyPixel(result, 23, 12), 255);  // the template's own place
    }
}

TEST_F(CorrelationTest, CorrelationImageStatusesAndAbort)
{
    auto search = MakeGreyPicture(300, 200);
    auto templ = CreateImage(IF_GREY8, 9, 9, 0);
    // The result is pre-filled with 5x5 grey 7, so the test can show that an abort leaves it
    // untouched.
    TmcmImage result(5, 5, IF_GREY8);
    result.Fill(GreyColor(7));
    auto colour = MakeColourPicture(300, 200);
    auto large = CreateImage(IF_GREY8, 301, 9, 0);
    // A null search or null result gives 5003, a colour search gives 5001, and a template wider
    // than the search (301 > 300) gives 5005.
    EXPECT_EQ(ComputeCorrelationImage(nullptr, templ.get(), &result, 0, {}), 5003);
    EXPECT_EQ(ComputeCorrelationImage(search.get(), templ.get(), nullptr, 0, {}), 5003);
    EXPECT_EQ(ComputeCorrelationImage(colour.get(), templ.get(), &result, 0, {}), 5001);
    EXPECT_EQ(ComputeCorrelationImage(search.get(), large.get(), &result, 0, {}), 5005);
    // Esc during the run: 1000, the result as it was.
    MeasureThreads = 1;
    std::vector<int> seen;
    EXPECT_EQ(ComputeCorrelationImage(search.get(), templ.get(), &result, 0,
                                      [&](int percent) {
                                          seen.push_back(percent);
                                          MeasureAbortFlag = true;
                                      }),
              1000);
    MeasureThreads = 0;
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(result.Width(), 5);
    EXPECT_EQ(GetGreyPixel(result, 2, 2), 7);
    // The flag is cleared so that the next run completes.
    MeasureAbortFlag = false;
    // Progress runs up to 100 on a whole run.
    seen.clear();
    EXPECT_EQ(ComputeCorrelationImage(search.get(), templ.get(), &result, 0, [&](int p) { seen.push_back(p); }), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    // Percent values must never decrease and must end at 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(CorrelationTest, RecipeLetterSearchesTheTemplate)
{
    TTemplateRecord record;
    record.TemplateImage = CreateImage(IF_GREY8, 11, 11, 0);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j)
            SetGreyPixel(*record.TemplateImage, j, i, GetGreyPixel(*reference, 40 + j, 30 + i));
    c.CurrentTemplate = &record;
    c.Corr_Reference = record.TemplateImage.get();  // the reference chosen in the options
    c.Algorithm = 5;
    ImagePointRecord p;
    // The start point is near the template centre (45, 35); the result comes back as whole pixels.
    p.X = 47.6;  // the template's centre lies at (45, 35)
    p.Y = 33.2;
    EXPECT_EQ(MeasureImagePoint(reference.get(), c, p), 0);
    EXPECT_EQ(p.X, 45.0);
    EXPECT_EQ(p.Y, 35.0);
    EXPECT_EQ(p.SX, 0.0);
    EXPECT_EQ(p.PointCode, c.Corr_Pointcode);
    // The 11x11 template sets the reference window size, and the search centre is the start
    // rounded, so 47.6 becomes 48.
    EXPECT_EQ(c.Corr_RefWindowSizeX, 11);
    EXPECT_EQ(c.Corr_SearchX, 48);
}

// The correlation page's template is the reference of the letter "C" and the current template gives
// the window; while the page names none there is no reference: 5006, the point at the search centre.
TEST_F(CorrelationTest, RecipeLetterCorrelatesTheCorrelationPagesTemplate)
{
    // Copies the 11x11 patch whose top-left is (left, top); its centre is (left + 5, top + 5).
    auto patchAt = [&](int left, int top) {
        auto record = std::make_unique<TTemplateRecord>();
        record->TemplateImage = CreateImage(IF_GREY8, 11, 11, 0);
        for (int i = 0; i < 11; ++i)
            for (int j = 0; j < 11; ++j)
                SetGreyPixel(*record->TemplateImage, j, i, GetGreyPixel(*reference, left + j, top + i));
        return record;
    };
    std::unique_ptr<TTemplateRecord> current = patchAt(40, 30);  // centre (45, 35)
    TemplateList = std::make_unique<TTemplateList>();
    // List entry 0 holds a different patch, centred at (65, 55).
    TemplateList->Add(QStringLiteral("other.bmp"), patchAt(60, 50));  // centre (65, 55)
    const struct {
        const char* name;
        int corrTemplate;
        double x, y;
        int status;
        double foundX, foundY;
    } cases[] = {
        {"the page's template", 0, 63.4, 56.6, 0, 65.0, 55.0},
        {"none on the page", -1, 47.6, 33.2, 5006, 48.0, 33.0},
        {"an index beyond the list", 3, 47.6, 33.2, 5006, 48.0, 33.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.CurrentTemplate = current.get();
        c.Corr_Template = k.corrTemplate;
        c.Algorithm = 5;
        ImagePointRecord p;
        p.X = k.x;
        p.Y = k.y;
        EXPECT_EQ(MeasureImagePoint(reference.get(), c, p), k.status);
        EXPECT_EQ(p.X, k.foundX);
        EXPECT_EQ(p.Y, k.foundY);
    }
    // Clears the global template lists, so the entry added above does not reach later tests.
    ResetTemplateLists();
}

}  // namespace
