// Batch steps without windows: the processing tables and statuses, the image-coordinate, measurement,
// orientation, 3D and rectification executors, and runs of step lists with failures, progress, abort
// and the report.
#include "BatchSteps.h"

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageSteps.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "Utilities.h"
#include "PictureChecks.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "StandardFilters.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "Transform2D.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

// A project of synthetic 64 x 64 grey images numbered 1..count; the image numbered `unreadable`
// has a file that is no picture. Every image has the points 1 and 2 at (10, 12) and (40, 30).
struct BatchFixtureProject {
    // Holds the pictures and, because the constructor points ReportFolder at it, the batch report
    // file as well.
    TempFolder folder;
    explicit BatchFixtureProject(int count, int unreadable = 0)
    {
        // The program state is global, so it is cleared before building and again in the
        // destructor; images, bodies and settings from one test never reach the next.
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
        for (int n = 1; n <= count; ++n) {
            const QString file = folder.file(QString::number(n) + QStringLiteral(".png"));
            if (n == unreadable) {
                // Text bytes under a .png name: the record and its two points exist as for every
                // other image, but loading its picture fails, so only this image can fail a step.
                folder.write(QString::number(n) + QStringLiteral(".png"), "no picture here");
            } else {
                QImage picture(64, 64, QImage::Format_Grayscale8);
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x)
                        picture.scanLine(y)[x] = uchar((x * 3 + y + n) % 256);
                picture.save(file);
            }
            // Each record gets its own point list with points 1 and 2, so the measurement and
            // rollback tests can count on a list of exactly two points per image.
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = n;
            image->ImageFile = file;
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            ImagePointRecord p;
            SetImagePoint(1, 0, p, 10, 12);
            AddPointXY(*image->ImagePoints, p);
            SetImagePoint(2, 0, p, 40, 30);
            AddPointXY(*image->ImagePoints, p);
            AddImageRecord(ProjectImages, std::move(image), false);
        }
    }
    ~BatchFixtureProject()
    {
        ResetProgramState();
    }
    // Looks the image up by its number in the global ProjectImages, not by its position in the
    // list.
    static TImageRecord* image(int n) { return GetImageRecord(ProjectImages, n); }
    // Gives the image numbers in list order, ready to use as a step's image list.
    static std::vector<int> all()
    {
        std::vector<int> numbers;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            numbers.push_back(ProjectImages.Object(i)->ImageNumber);
        return numbers;
    }
};

// A processing step of kind 0 with method 1, the table method that the lookup-table test shows to
// map k to 255 - k; replace is passed on into the step.
TFuncImageProcessing batchNegative(const std::vector<int>& images, bool replace = false)
{
    TFuncImageProcessing step;
    step.Name = QStringLiteral("Image processing (Contrast/Negative)");
    step.Kind = 0;
    step.Method = 1;
    step.Replace = replace;
    step.Images = images;
    return step;
}

// A manual measurement step (method 0). The tests use storing 0 to append points, 1 to take
// existing points and 2 to write a file.
TFuncImageMeasurement batchMeasure(const std::vector<int>& images, int storing, int reference = 0)
{
    TFuncImageMeasurement step;
    step.Name = QStringLiteral("Image measurement (Manually)");
    step.Method = 0;
    step.Storing = storing;
    step.ReferenceMode = reference;
    step.Images = images;
    return step;
}

// Each failure a step reports goes to AskAbort, which records its status when asked and answers
// false, so the run always goes on to the next step.
TBatchRunResult batchRun(TBatchStepList& steps, bool test = false, std::vector<int>* statuses = nullptr)
{
    TBatchRunOptions options;
    options.Test = test;
    options.AskAbort = [statuses](const QString&, int status) {
        if (statuses)
            statuses->push_back(status);
        return false;
    };
    return RunBatch(steps, options);
}

// Reads one byte per pixel, so it is only meaningful on 8-bit grey pictures such as those the
// tests create with IF_GREY8.
int batchGrey(const TmcmImage* picture, int x, int y)
{
    return picture->ScanLine(y)[x];
}

}  // namespace

// ---- Processing tables and statuses --------------------------------------------------------------

TEST(BatchProcessing, LookupTablesFollowTheMethod)
{
    // One table method with its parameters and sampled entries; gain, offset and gamma default to
    // values under which those terms leave k unchanged.
    struct Case {
        const char* name;
        int method, gmin, gmax, nsteps;
        std::vector<std::pair<int, int>> entries;  // k, t[k]
        double gain = 1.0, offset = 0.0, gamma = 1.0;
    };
    // Worked values: four steps give bands 64 wide at 0, 85, 170 and 255; gain 2 with offset -50
    // maps 100 to 150, 152 to 254 and 153 to 256, held at 255, and 25 to 0; gamma 2 maps 64 to
    // 255·(64/255)^½ ≈ 127.7, rounded to 128. Positive leaves every k as it is, whatever Gmin,
    // Gmax and Nsteps hold.
    const std::vector<Case> cases = {
        {"Steps 4 in bands of 64", 4, 0, 255, 4, {{0, 0}, {63, 0}, {64, 85}, {127, 85}, {128, 170}, {191, 170}, {192, 255}, {255, 255}}},
        {"Steps 256 is the identity", 4, 0, 255, 256, {{0, 0}, {77, 77}, {255, 255}}},
        {"Linear 255/0 stretches 254..255", 5, 255, 0, 256, {{0, 0}, {253, 0}, {254, 0}, {255, 255}}},
        {"Negative", 1, 0, 255, 256, {{0, 255}, {100, 155}, {255, 0}}},
        {"Threshold", 2, 100, 255, 256, {{99, 0}, {100, 255}}},
        {"Positive", 0, 100, 150, 4, {{0, 0}, {99, 99}, {200, 200}, {255, 255}}},
        {"2 thresholds", 3, 100, 150, 256, {{0, 0}, {99, 0}, {100, 255}, {150, 255}, {151, 0}, {255, 0}}},
        {"Gain/Offset clamps at 0 and 255", 6, 0, 255, 256, {{0, 0}, {10, 0}, {25, 0}, {100, 150}, {152, 254}, {153, 255}, {200, 255}}, 2.0, -50.0},
        {"Gamma 1 is the identity", 7, 0, 255, 256, {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}, 1.0, 0.0, 1.0},
        {"Gamma 2 lifts the middle", 7, 0, 255, 256, {{0, 0}, {64, 128}, {255, 255}}, 1.0, 0.0, 2.0},
    };
    // Each case starts from a fresh step, so no table or clamped value carries over from the case
    // before.
    for (const Case& c : cases) {
        TFuncImageProcessing step;
        step.Method = c.method;
        step.Gmin = c.gmin;
        step.Gmax = c.gmax;
        step.Nsteps = c.nsteps;
        step.Gain = c.gain;
        step.Offset = c.offset;
        step.Gamma = c.gamma;
        // These methods need no picture, so the source is null; each sampled entry must match in
        // all three channel tables.
        ASSERT_EQ(BuildBatchLookupTable(step, nullptr), 0) << c.name;
        for (const auto& [k, value] : c.entries)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(step.Tables[size_t(channel)][size_t(k)], value) << c.name << " k=" << k;
    }
    // Colour maps, free-hand and background colour are not offered by the batch.
    for (int method = 10; method <= 14; ++method) {
        // Methods 10 to 14 are refused with kBatchMethodNotAvailable rather than producing a
        // table.
        TFuncImageProcessing step;
        step.Method = method;
        EXPECT_EQ(BuildBatchLookupTable(step, nullptr), kBatchMethodNotAvailable) << method;
    }
    // A step count out of range is held to the identity table.
    TFuncImageProcessing many;
    // Method 4 is the steps table. A count of 1000 is written back into the step as 256, which
    // gives the identity table, so entry 200 stays 200.
    many.Method = 4;
    many.Nsteps = 1000;
    ASSERT_EQ(BuildBatchLookupTable(many, nullptr), 0);
    EXPECT_EQ(many.Nsteps, 256);
    EXPECT_EQ(many.Tables[0][200], 200);
}

// The histogram methods take each channel's own range or distribution from the picture processed.
TEST(BatchProcessing, HistogramTablesComeFromTheSourcesChannels)
{
    // Left quarter (red 50, green 10, blue 0), the rest (red 150, green 20, blue 255).
    auto colour = CreateImage(IF_RGB24, 8, 4, 0);
    // In IF_RGB24 memory the bytes of a pixel run blue, green, red. Channel table 0 is red, so the
    // writes to p[2] are what the red cases check.
    ASSERT_TRUE(colour);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = colour->ScanLine(y) + 3 * x;
            const bool left = x < 2;
            // Columns 0 and 1 form the left quarter: 2 of 8 columns, which gives the equalization
            // cases their 25 % share.
            p[0] = left ? 0 : 255;
            p[1] = left ? 10 : 20;
            p[2] = left ? 50 : 150;
        }
    auto grey = CreateImage(IF_GREY8, 8, 4, 0);
    ASSERT_TRUE(grey);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            grey->ScanLine(y)[x] = x < 2 ? 0 : 200;
    // A palette picture with red 100..150, green 0..255 and blue 20..220.
    auto palette = CreateImage(IF_GREY8, 4, 1, 0);
    // The grey picture is turned into a palette picture before its palette is set. Pixel x indexes
    // entry x, so each of the four entries is used once.
    ASSERT_TRUE(palette && palette->ConvertTo(IF_PAL8));
    palette->SetPalette({ComposeColor(100, 0, 20), ComposeColor(120, 100, 120), ComposeColor(140, 200, 180),
                         ComposeColor(150, 255, 220)});
    for (int x = 0; x < 4; ++x)
        palette->ScanLine(0)[x] = std::uint8_t(x);
    // Here the channel index is part of each entry, because the histogram tables differ per
    // channel.
    struct Case {
        const char* name;
        int method;
        const TmcmImage* source;
        std::vector<std::tuple<int, int, int>> entries;  // channel table, k, t[k]
    };
    // Worked values: red stretches 50..150 to 0..255, so 70 gives (70 − 50)·255/100 = 51. Green
    // 10..20 gives (12 − 10)·255/10 = 51 for 12. Blue already spans 0..255 and stays the identity.
    // Equalization gives a quarter of the pixels, 64, to every k from the low value up to just
    // below the high one, and 255 from the high value on. The palette case stretches each channel
    // over its palette entries' range.
    const std::vector<Case> cases = {
        {"stretching, red 50..150", 8, colour.get(), {{0, 49, 0}, {0, 50, 0}, {0, 70, 51}, {0, 150, 255}}},
        {"stretching, palette", 8, palette.get(),
         {{0, 100, 0}, {0, 150, 255}, {1, 0, 0}, {1, 100, 100}, {1, 200, 200}, {2, 20, 0}, {2, 220, 255}}},
        {"stretching, green 10..20", 8, colour.get(), {{1, 9, 0}, {1, 12, 51}, {1, 20, 255}, {1, 21, 255}}},
        {"stretching, blue 0..255", 8, colour.get(), {{2, 0, 0}, {2, 70, 70}, {2, 255, 255}}},
        {"equalization, red", 9, colour.get(), {{0, 49, 0}, {0, 50, 64}, {0, 149, 64}, {0, 150, 255}}},
        {"equalization, blue", 9, colour.get(), {{2, 0, 64}, {2, 254, 64}, {2, 255, 255}}},
        {"equalization, grey", 9, grey.get(), {{0, 0, 64}, {0, 199, 64}, {0, 200, 255}}},
    };
    for (const Case& c : cases) {
        TFuncImageProcessing step;
        step.Method = c.method;
        // With a source picture the table is built from that picture's own histogram, channel by
        // channel.
        ASSERT_EQ(BuildBatchLookupTable(step, c.source), 0) << c.name;
        for (const auto& [channel, k, value] : c.entries)
            EXPECT_EQ(step.Tables[size_t(channel)][size_t(k)], value) << c.name << " k=" << k;
    }
}

// Median, minimum, maximum and their two orders: the same for every effect, over the step's size.
TEST(BatchProcessing, RankFiltersFollowTheMethodInEveryEffect)
{
    // A mixed pattern with no uniform patch, so median, minimum and maximum give clearly different
    // results.
    auto texture = CreateImage(IF_GREY8, 24, 24, 0);
    ASSERT_TRUE(texture);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            texture->ScanLine(y)[x] = std::uint8_t((x * 53 + y * 29 + (x * y) % 7 * 31) % 256);
    using Filter = int (*)(const TmcmImage*, TmcmImage*, int, const TProgressCallback&);
    // Builds the reference by calling the library filters directly: the first filter at the given
    // size, then, for the two-pass methods, the second filter on its output.
    const auto expected = [&](Filter first, Filter second, int size) {
        auto between = CreateImageLike(texture.get(), IF_NONE);
        auto out = CreateImageLike(texture.get(), IF_NONE);
        EXPECT_EQ(first(texture.get(), between.get(), size, {}), 0);
        if (!second)
            return between;
        EXPECT_EQ(second(between.get(), out.get(), size, {}), 0);
        return out;
    };
    struct Case {
        int method;
        Filter first, second;
    };
    // Method numbers of the rank filters: 3 median, 13 minimum, 14 maximum, 15 minimum then
    // maximum, 16 maximum then minimum.
    const std::vector<Case> cases = {
        {3, MedianFilter, nullptr},
        {13, MinimumFilter, nullptr},
        {14, MaximumFilter, nullptr},
        {15, MinimumFilter, MaximumFilter},
        {16, MaximumFilter, MinimumFilter},
    };
    for (const Case& c : cases)
        for (int size : {3, 5})
            for (int effect = 0; effect <= 2; ++effect) {
                TFuncImageProcessing step;
                step.Kind = 1;
                step.Method = c.method;
                step.FilterEffect = effect;
                step.FilterSize = size;
                auto result = CreateImageLike(texture.get(), IF_NONE);
                ASSERT_EQ(ApplyBatchFilter(step, texture.get(), result.get()), 0) << c.method;
                EXPECT_TRUE(SamePictureBytes(*result, *expected(c.first, c.second, size)))
                    << "method " << c.method << " size " << size << " effect " << effect;
            }
    // "No filter" hands the picture on unchanged.
    TFuncImageProcessing none;
    // Only the kind is set. Under the step's default method the filter copies the source byte for
    // byte and reports success.
    none.Kind = 1;
    auto copy = CreateImageLike(texture.get(), IF_NONE);
    ASSERT_EQ(ApplyBatchFilter(none, texture.get(), copy.get()), 0);
    EXPECT_TRUE(SamePictureBytes(*copy, *texture));
}

TEST(BatchProcessing, FilterStatusesOfTheBatch)
{
    // A uniform mid-grey picture suffices, since only the returned status is checked.
    auto source = CreateImage(IF_GREY8, 32, 32, 0x808080);
    ASSERT_TRUE(source);
    struct Case {
        int method, effect, status;
    };
    // Method 1 is accepted with effects 0 and 1 but not 2; method 8 is refused with effect 3.
    // Methods 9 to 12 fail with 3004, the status a run reports as a missing structuring picture.
    // Methods 18, 19 and 25 are not offered.
    const std::vector<Case> cases = {
        {0, 0, 0},  {1, 0, 0},  {1, 1, 0},  {1, 2, kBatchMethodNotAvailable},
        {3, 0, 0},  {8, 3, kBatchMethodNotAvailable},
        {9, 0, 3004}, {10, 0, 3004}, {11, 1, 3004}, {12, 2, 3004},
        {18, 0, kBatchMethodNotAvailable}, {19, 0, kBatchMethodNotAvailable}, {25, 0, kBatchMethodNotAvailable},
    };
    for (const Case& c : cases) {
        TFuncImageProcessing step;
        step.Kind = 1;
        step.Method = c.method;
        step.FilterEffect = c.effect;
        step.FilterSize = 3;
        auto result = CreateImageLike(source.get(), IF_NONE);
        EXPECT_EQ(ApplyBatchFilter(step, source.get(), result.get()), c.status)
            << "method " << c.method << " effect " << c.effect;
    }
}

// The user-defined kernel takes its size from the step, the Wallis window (effect "normal") from the
// measuring settings' filter size.
TEST(BatchProcessing, FilterSizesComeFromTheStepAndTheMeasuringSettings)
{
    // Mask, factor and filter size are global settings, so they are reset before use and again at
    // the end.
    ResetProgramState();
    // One bright pixel; the kernel's centre keeps it, the element three columns away echoes it.
    auto dot = CreateImage(IF_GREY8, 32, 32, 0);
    ASSERT_TRUE(dot);
    // A single bright pixel on black shows which kernel elements the filter actually applies.
    dot->ScanLine(16)[16] = 200;
    // The mask is cleared, then only elements (0, 0) and (0, 3) are set, with factor 1, so the
    // kernel copies rather than scales.
    AlgorithmSettings.FilterMask = {};
    AlgorithmSettings.Mask(0, 0) = 1;
    AlgorithmSettings.Mask(0, 3) = 1;
    AlgorithmSettings.FilterFactor = 1;
    struct KernelCase {
        int stepSize, settingsSize;
        bool echo;
    };
    // With step size 3 and settings size 7 no echo appears; with step size 7 and settings size 3
    // it does. So the step's size bounds the kernel, and the settings' size does not.
    for (const KernelCase& c : {KernelCase{3, 7, false}, KernelCase{7, 3, true}}) {
        TFuncImageProcessing step;
        step.Kind = 1;
        step.Method = 7;
        step.FilterSize = c.stepSize;
        AlgorithmSettings.FilterSize = c.settingsSize;
        auto result = CreateImageLike(dot.get(), IF_NONE);
        ASSERT_EQ(ApplyBatchFilter(step, dot.get(), result.get()), 0);
        EXPECT_EQ(batchGrey(result.get(), 16, 16), 200) << c.stepSize;
        // Columns 13 and 19 both lie three away from the dot. Summing them keeps the check
        // independent of the side the element lands on.
        EXPECT_EQ(batchGrey(result.get(), 13, 16) + batchGrey(result.get(), 19, 16) > 0, c.echo)
            << "step " << c.stepSize << ", settings " << c.settingsSize;
    }

    auto texture = CreateImage(IF_GREY8, 64, 64, 0);
    ASSERT_TRUE(texture);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            texture->ScanLine(y)[x] = std::uint8_t((x * 37 + y * 91 + (x / 8) * 60) % 256);
    const auto wallis = [&](int stepSize, int settingsSize) {
        TFuncImageProcessing step;
        step.Kind = 1;
        step.Method = 8;
        step.FilterSize = stepSize;
        AlgorithmSettings.FilterSize = settingsSize;
        auto result = CreateImageLike(texture.get(), IF_NONE);
        EXPECT_EQ(ApplyBatchFilter(step, texture.get(), result.get()), 0);
        return result;
    };
    // Step sizes 3 and 25 give identical bytes under settings size 25, while settings size 5
    // changes the result.
    const auto window25 = wallis(3, 25);
    EXPECT_TRUE(SamePictureBytes(*window25, *wallis(25, 25))) << "the step's size plays no part";
    EXPECT_FALSE(SamePictureBytes(*window25, *wallis(3, 5))) << "the settings' size is the window";
    ResetProgramState();
}

TEST(BatchProcessing, LightFallOffKeepsThePrincipalPointAndBrightensTheCorners)
{
    TImageRecord image;
    // A non-zero principal distance is needed for the fall-off, which grows with the ray's angle
    // from the principal point.
    image.Orientation.Interior.Ck = -20.0;
    // Pixel (16, 16) is the principal point: image coordinates are pixels less 16.
    SetTransform2D(image.Orientation.ImageToPixel, 16, 1, 0, 16, 0, 1, 0, 0);
    // A 33 × 33 picture puts pixel 16 exactly at its centre, and every pixel holds 100.
    auto source = CreateImage(IF_GREY8, 33, 33, 0x646464);
    auto result = CreateImageLike(source.get(), IF_NONE);
    ASSERT_EQ(ApplyBatchLightFallOff(image, source.get(), result.get()), 0);
    // The principal point keeps 100. The corner (0, 0), farther out than (8, 8), is lifted at
    // least as much as (8, 8).
    EXPECT_EQ(batchGrey(result.get(), 16, 16), 100);
    EXPECT_GT(batchGrey(result.get(), 0, 0), 100);
    EXPECT_GE(batchGrey(result.get(), 0, 0), batchGrey(result.get(), 8, 8));
}

// ---- Image coordinates ---------------------------------------------------------------------------

TEST(BatchImageCoordinates, APointNearANegativeFormatMinimumIsKept)
{
    // One image viewed straight down from Z0 = 100, with a format of ±18 in x and ±12 in y.
    BatchFixtureProject project(1);
    TImageRecord* image = project.image(1);
    InteriorOrientation& interior = image->Orientation.Interior;
    interior.Ck = -20.0;
    interior.FormatXmin = -18.0;
    interior.FormatXmax = 18.0;
    interior.FormatYmin = -12.0;
    interior.FormatYmax = 12.0;
    image->Orientation.Exterior.Z0 = 100.0;
    // Scale of the vertical view, found by projecting a unit offset.
    ObjectPointRecord unit;
    SetObjectPoint(1, unit, 1.0, 0.0, 0.0);
    ImagePointRecord ip, pp;
    ASSERT_TRUE(ProjectObjectPoint(*image, unit, ip, false, pp));
    ASSERT_NE(ip.X, 0.0);
    const double scale = ip.X;

    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Simulated"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    ObjectPointRecord p;
    // −17 lies inside the format minimum of −18, so this point must be kept.
    SetObjectPoint(11, p, -17.0 / scale, 0.0, 0.0);  // x = -17: inside, below the old pre-test's -16.2
    AddPointXYZ(*body->Points, p);
    SetObjectPoint(12, p, -19.0 / scale, 0.0, 0.0);  // outside the format
    AddPointXYZ(*body->Points, p);
    SetObjectPoint(13, p, 5.0 / scale, 3.0 / scale, 0.0);
    AddPointXYZ(*body->Points, p);

    TFuncImageCoordinates step;
    step.Name = QStringLiteral("Image coordinates (Simulation)");
    step.Images = {1};
    TBatchContext context;
    // The step checks in order: without a source object it fails with kBatchNoObject, and with the
    // object but no images it fails with kBatchNoImages.
    EXPECT_EQ(RunImageCoordinatesStep(step, context), kBatchNoObject);
    step.SourceObject = QStringLiteral("Simulated");
    step.Images.clear();
    EXPECT_EQ(RunImageCoordinatesStep(step, context), kBatchNoImages);
    step.Images = {1};

    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    // With Store false the report counts 2 points, 11 and 13, while the image keeps its own two
    // points.
    context.Store = false;
    ASSERT_EQ(RunImageCoordinatesStep(step, context), 0);
    EXPECT_EQ(image->ImagePoints->Count, 2) << "a test run stores nothing";
    EXPECT_TRUE(lines.contains(QStringLiteral("  Image 1  2 Points")));

    context.Store = true;
    // Storing replaces the image's list: it still holds 2 points, but they are now 11 and 13.
    // Point 12, outside the format, is not among them.
    ASSERT_EQ(RunImageCoordinatesStep(step, context), 0);
    ASSERT_EQ(image->ImagePoints->Count, 2);
    ImagePointRecord kept;
    ASSERT_GE(FindPointXY(*image->ImagePoints, 11, kept), 0);
    // The kept point sits at the projected −17 itself, not moved onto the format border.
    EXPECT_NEAR(kept.X, -17.0, 1e-9);
    EXPECT_GE(FindPointXY(*image->ImagePoints, 13, kept), 0);
    EXPECT_LT(FindPointXY(*image->ImagePoints, 12, kept), 0);
}

// ---- Measurement ---------------------------------------------------------------------------------

TEST(BatchMeasurement, AppendTwiceDuplicatesAndExistingPointsAreMeasuredOnce)
{
    // Two images, but only image 1 is measured here; image 2 stays fresh for the "existing points"
    // case below.
    BatchFixtureProject project(2);
    TBatchContext context;
    TFuncImageMeasurement append = batchMeasure({1}, 0, 1);
    ASSERT_EQ(RunImageMeasurementStep(append, context), 0);
    ASSERT_EQ(RunImageMeasurementStep(append, context), 0);
    const TCoordinateListXY& one = *project.image(1)->ImagePoints;
    // Appending measures every point already in the list. The first run adds copies of points 1
    // and 2 (2 + 2 = 4); the second measures all four and adds 4 more, giving 8, four of them
    // numbered 1.
    EXPECT_EQ(one.Count, 2 + 2 + 4);
    EXPECT_EQ(std::count_if(one.Points.begin(), one.Points.end(), [](const auto& p) { return p.PointNumber == 1; }), 4);
    EXPECT_EQ(project.image(1)->Picture, nullptr) << "the picture loaded for the step is freed";

    // "Existing points" with "Overwrite": the measured points carry 1 and are not taken again.
    TFuncImageMeasurement existing = batchMeasure({2}, 1, 0);
    existing.NewCode = 7;
    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    ASSERT_EQ(RunImageMeasurementStep(existing, context), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("  4 points processed")) == false);
    EXPECT_TRUE(lines.contains(QStringLiteral("  2 points processed")));
    const TCoordinateListXY& two = *project.image(2)->ImagePoints;
    ASSERT_EQ(two.Count, 2);
    EXPECT_EQ(two.Points[0].ImageNumber, 1);
    EXPECT_EQ(two.Points[0].PointCode, 7);
    lines.clear();
    // The points now carry image number 1, so a second run takes none of them: 0 processed, and
    // the stored number is unchanged.
    ASSERT_EQ(RunImageMeasurementStep(existing, context), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("  0 points processed")));
    EXPECT_EQ(two.Points[0].ImageNumber, 1);
}

TEST(BatchMeasurement, FileStoringWritesPhoAndPhcWithTheImageNumbers)
{
    BatchFixtureProject project(2);
    // Layouts 9 and 8 write the .pho and .phc files, with storing 2 sending the points to a file.
    for (const auto& [extension, layout] : {std::pair{".pho", 9}, std::pair{".phc", 8}}) {
        TFuncImageMeasurement step = batchMeasure({1, 2}, 2, 1);
        step.OutputFile = project.folder.file(QStringLiteral("measured") + QLatin1String(extension));
        step.ExportLayout = layout;
        TBatchContext context;
        context.Store = false;  // the file is written in a test run as well
        ASSERT_EQ(RunImageMeasurementStep(step, context), 0) << extension;
        // The file is read back and split at CRLF. Two images with two points each give four
        // lines.
        const QStringList lines =
            QString::fromUtf8(project.folder.read(QFileInfo(step.OutputFile).fileName())).split(QStringLiteral("\r\n"),
                                                                                                   Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << extension;
        const QStringList first = lines[0].simplified().split(QLatin1Char(' '));
        const QStringList last = lines[3].simplified().split(QLatin1Char(' '));
        // The first two fields hold the image and point numbers. They coincide as 1 1 on the first
        // line (image 1, point 1) and 2 2 on the last (image 2, point 2).
        EXPECT_EQ(first.value(0), QStringLiteral("1")) << extension;
        EXPECT_EQ(first.value(1), QStringLiteral("1")) << extension;
        EXPECT_EQ(last.value(0), QStringLiteral("2")) << extension;
        EXPECT_EQ(last.value(1), QStringLiteral("2")) << extension;
        if (layout == 8)
            EXPECT_TRUE(lines[0].contains(QStringLiteral("1 1 1"))) << "the AICON tail";
        // File storing leaves the project's point lists untouched.
        EXPECT_EQ(project.image(1)->ImagePoints->Count, 2) << "points stay in the project as they were";
    }
}

// ---- Runs over many images -----------------------------------------------------------------------

TEST(BatchRun, AnUnreadableImageAmongAHundredFailsAloneAndIsNamed)
{
    // A hundred images with image 57 unreadable. The negative step and the appending measurement
    // both go through all of them.
    BatchFixtureProject project(100, 57);
    TBatchStepList steps;
    steps.push_back({batchNegative(project.all())});
    steps.push_back({batchMeasure(project.all(), 0)});
    std::vector<int> statuses;
    std::vector<int> progress;
    TBatchRunOptions options;
    // Statuses are collected and the run always goes on, so both steps run to their end.
    options.AskAbort = [&](const QString&, int status) {
        statuses.push_back(status);
        return false;
    };
    options.Progress = [&](int percent) { progress.push_back(percent); };
    const TBatchRunResult result = RunBatch(steps, options);

    // Both steps report their first failure: the unreadable picture.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_NE(statuses[0], 0);
    EXPECT_EQ(statuses[1], statuses[0]);
    EXPECT_EQ(result.LastStatus, statuses[0]);
    const QString named = QStringLiteral("  Image 57   Error ") + QString::number(statuses[0]);
    // Each step names image 57 once and counts 99 processed and 1 failed, so every line appears
    // twice.
    EXPECT_EQ(result.Report.count(named), 2);
    EXPECT_EQ(result.Report.count(QStringLiteral("  99 images processed")), 2);
    EXPECT_EQ(result.Report.count(QStringLiteral("  1 image failed")), 2);
    // Batch marks hold the 99 images that went through, and never 57.
    EXPECT_EQ(result.BatchMarks.size(), 99u);
    EXPECT_FALSE(result.BatchMarks.count(57));
    // Every image after the bad one was processed: the points were appended.
    EXPECT_EQ(project.image(58)->ImagePoints->Count, 4);
    EXPECT_EQ(project.image(100)->ImagePoints->Count, 4);
    EXPECT_EQ(project.image(57)->ImagePoints->Count, 2);
    for (int n : project.all())
        EXPECT_EQ(project.image(n)->Picture, nullptr) << "picture of image " << n << " still loaded";
    // The progress runs through each step's images: two runs from 0 up to 100.
    ASSERT_FALSE(progress.empty());
    // The values rise through the first step and fall back to 0 where the second starts.
    // is_sorted_until finds that restart, and both halves must run from 0 to 100.
    const auto restart = std::is_sorted_until(progress.begin(), progress.end());
    ASSERT_NE(restart, progress.end());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(*std::prev(restart), 100);
    EXPECT_EQ(*restart, 0);
    EXPECT_TRUE(std::is_sorted(restart, progress.end()));
    EXPECT_NE(std::find(progress.begin(), progress.end(), 50), progress.end());
    EXPECT_EQ(progress.back(), 100);
    // At least 200 values: at least one per image of each step.
    EXPECT_GE(progress.size(), 200u);
    // The report goes to the project folder.
    EXPECT_EQ(result.ReportStatus, 0);
    // The file on disk holds exactly the report lines the run returned.
    const QStringList file = QString::fromUtf8(project.folder.read(QStringLiteral("BatchReport.txt")))
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(file, result.Report);
}

// The bar starts again for every step and shows the share of its images done, rounded to even.
TEST(BatchRun, TheProgressRunsThroughTheImagesOfEachStep)
{
    // Eight images in the first step and four in the second.
    BatchFixtureProject project(8);
    TBatchStepList steps;
    steps.push_back({batchNegative(BatchFixtureProject::all())});
    steps.push_back({batchNegative({1, 2, 3, 4})});
    std::vector<int> progress;
    TBatchRunOptions options;
    options.Test = true;
    // Repeated values are dropped, so the vector holds only the changes.
    options.Progress = [&](int percent) {
        if (progress.empty() || progress.back() != percent)
            progress.push_back(percent);
    };
    ASSERT_EQ(RunBatch(steps, options).LastStatus, 0);
    // Eighths round half to even: 1/8 = 12.5 gives 12, 3/8 = 37.5 gives 38, 5/8 = 62.5 gives 62,
    // 7/8 = 87.5 gives 88. Quarters need no rounding.
    EXPECT_EQ(progress, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 0, 25, 50, 75, 100}));
}

TEST(BatchRun, AnAbortAfterImageTenLeavesEveryImageAsBefore)
{
    BatchFixtureProject project(100, 57);
    // Half of the pictures are loaded before the run; the others are loaded by the steps.
    std::map<int, QByteArray> pixels;
    // The even images get their pictures loaded now, and the first 64 bytes of each picture's row
    // 0 are kept for comparison after the rollback.
    for (int n = 2; n <= 100; n += 2) {
        if (n == 57)
            continue;
        ASSERT_TRUE(LoadImagePicture(*project.image(n)));
        const TmcmImage* picture = project.image(n)->Picture.get();
        pixels[n] = QByteArray(reinterpret_cast<const char*>(picture->ScanLine(0)), 64);
    }
    // A control body with one point, to check that the aborted run leaves other objects untouched.
    TBodyRecord* control = ProjectObjects.NewBody(QStringLiteral("Control"));
    control->Points = std::make_unique<TCoordinateListXYZ>(control);
    ObjectPointRecord p;
    SetObjectPoint(1, p, 1, 2, 3);
    AddPointXYZ(*control->Points, p);
    // Image 3's orientation is copied beforehand, so its exterior can be compared after the run.
    const ImageParameterSet orientation = project.image(3)->Orientation;

    TBatchStepList steps;
    // The processing step replaces pictures, and the measurement overwrites existing points with
    // image number 1. Both changes must be undone.
    steps.push_back({batchNegative(project.all(), true)});
    steps.push_back({batchMeasure(project.all(), 1, 1)});
    int asked = 0;
    TBatchRunOptions options;
    // The processing step asks before each of its 100 images; the measurement stops before its 11th.
    options.Aborted = [&] { return ++asked > 110; };
    const TBatchRunResult result = RunBatch(steps, options);

    // An abort reports kBatchAborted and names the step and image it stopped before, both in
    // StoppedAt and in the report.
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.LastStatus, kBatchAborted);
    EXPECT_EQ(result.StoppedAt, QStringLiteral("Image measurement (Manually), before image 11"));
    EXPECT_TRUE(result.Report.contains(QStringLiteral("Batch processing aborted: Image measurement (Manually), before image 11")));
    EXPECT_TRUE(result.BatchMarks.empty());
    // After the abort every image has its two points with image number 0 and the original x of 40,
    // no stack, and no Modified flag. Preloaded pictures keep their old bytes; the others stay
    // unloaded.
    for (int n : project.all()) {
        const TImageRecord* image = project.image(n);
        ASSERT_EQ(image->ImagePoints->Count, 2) << n;
        EXPECT_EQ(image->ImagePoints->Points[0].ImageNumber, 0) << n;
        EXPECT_EQ(image->ImagePoints->Points[1].X, 40.0) << n;
        EXPECT_TRUE(image->ImageStack.empty()) << n;
        EXPECT_FALSE(image->Modified) << n;
        if (pixels.count(n)) {
            ASSERT_NE(image->Picture, nullptr) << n;
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image->Picture->ScanLine(0)), 64), pixels[n]) << n;
        } else {
            EXPECT_EQ(image->Picture, nullptr) << n;
        }
    }
    EXPECT_EQ(ProjectImages.Count(), 100);
    EXPECT_EQ(control->Points->Count, 1);
    EXPECT_EQ(project.image(3)->Orientation.Exterior.X0, orientation.Exterior.X0);
}

// ---- Stacks --------------------------------------------------------------------------------------

TEST(BatchRun, StacksAcrossStepsTestRunsAndTheSequenceState)
{
    // Two images. A stale 8 × 8 picture on image 1's stack must be gone after the first processing
    // step.
    BatchFixtureProject project(2);
    const std::vector<int> images = {1, 2};
    // A stack left from before: the first processing step starts without it.
    auto stale = CreateImage(IF_GREY8, 8, 8, 0);
    AddToImageStack(*project.image(1), stale.get());

    TBatchStepList steps;
    steps.push_back({batchNegative(images)});
    steps.push_back({batchNegative(images)});
    // Under sequence state 0 each processing step pushes its result onto the stack: the stale
    // picture is gone, and two negative steps leave two pictures.
    LayoutSettings.ImageSequenceState = 0;
    TBatchRunResult result = batchRun(steps);
    ASSERT_EQ(result.LastStatus, 0);
    ASSERT_EQ(project.image(1)->ImageStack.size(), 2u);
    // The second step worked on the first one's result: the negative of the negative.
    ASSERT_TRUE(LoadImagePicture(*project.image(1)));
    const TmcmImage* original = project.image(1)->Picture.get();
    // Stack[0] is the negative of the original. Stack[1] is the negative of stack[0], so it equals
    // the original: with 23 at (5, 7), 232 and then 23 again.
    EXPECT_EQ(batchGrey(project.image(1)->ImageStack[0].get(), 5, 7), 255 - batchGrey(original, 5, 7));
    EXPECT_EQ(batchGrey(project.image(1)->ImageStack[1].get(), 5, 7), batchGrey(original, 5, 7));
    ASSERT_NE(result.Preview, nullptr);

    // A test run leaves no stack picture and changes no picture.
    result = batchRun(steps, true);
    EXPECT_EQ(result.LastStatus, 0);
    EXPECT_TRUE(project.image(1)->ImageStack.empty());
    EXPECT_TRUE(project.image(2)->ImageStack.empty());

    // Sequence state 1 keeps no stack pictures, even in a storing run.
    LayoutSettings.ImageSequenceState = 1;
    batchRun(steps);
    EXPECT_TRUE(project.image(1)->ImageStack.empty());
    EXPECT_TRUE(project.image(2)->ImageStack.empty());

    // State 2: the marked images take their last stack picture.
    LayoutSettings.ImageSequenceState = 2;
    TBatchStepList once;
    once.push_back({batchNegative(images)});
    const int before = batchGrey(project.image(1)->Picture.get(), 5, 7);
    // The pointer is kept to check that the picture object itself is reused and only its contents
    // are replaced.
    const TmcmImage* pictureBefore = project.image(1)->Picture.get();
    batchRun(once);
    ASSERT_NE(project.image(1)->Picture, nullptr);
    EXPECT_EQ(batchGrey(project.image(1)->Picture.get(), 5, 7), 255 - before);
    // Replaced in place: a window showing the picture keeps a valid pointer.
    EXPECT_EQ(project.image(1)->Picture.get(), pictureBefore);
    EXPECT_TRUE(project.image(1)->Modified);
    // Image 2 had no picture loaded; under state 2 it gets one, and it is marked modified.
    ASSERT_NE(project.image(2)->Picture, nullptr);
    EXPECT_TRUE(project.image(2)->Modified);
}

// Only a processing step that heads the list starts from empty stacks; one further down works on the
// stack that was there before it.
TEST(BatchRun, OnlyAProcessingStepHeadingTheListClearsTheStacks)
{
    struct Case {
        const char* what;
        bool measureFirst;
        size_t stack;      // pictures on image 1's stack after the run
        int lastWidth;     // of its last picture
    };
    // As the head, the processing step removes the stale stack and leaves its own 64-wide result.
    // Behind a measurement it works on the stale 8 × 8 picture of grey 0x28, so a second 8-wide
    // picture of 255 − 40 = 215 joins it.
    for (const Case& c : {Case{"heads the list", false, 1, 64}, Case{"after a measurement", true, 2, 8}}) {
        BatchFixtureProject project(1);
        LayoutSettings.ImageSequenceState = 0;
        auto stale = CreateImage(IF_GREY8, 8, 8, 0x282828);
        AddToImageStack(*project.image(1), stale.get());
        TBatchStepList steps;
        if (c.measureFirst)
            steps.push_back({batchMeasure({1}, 0, 1)});
        steps.push_back({batchNegative({1})});
        ASSERT_EQ(batchRun(steps).LastStatus, 0) << c.what;
        const auto& stack = project.image(1)->ImageStack;
        ASSERT_EQ(stack.size(), c.stack) << c.what;
        EXPECT_EQ(stack.back()->Width(), c.lastWidth) << c.what;
        if (c.measureFirst)
            EXPECT_EQ(batchGrey(stack.back().get(), 3, 3), 255 - 0x28) << c.what;
    }
}

// Control points are corrected with every term of the camera, whatever terms the layout settings
// hold; raw coordinates only when the setting asks for them.
TEST(BatchOrientation, ControlPointsAreCorrectedWithEveryCameraTerm)
{
    // A camera with a principal-point offset and an A1 term; the correction is meant to move the
    // measured point.
    BatchFixtureProject project(1);
    TImageRecord* image = project.image(1);
    image->Orientation.Interior.Ck = -50;
    image->Orientation.Interior.Xh = 0.2;
    image->Orientation.Interior.Yh = -0.1;
    image->Orientation.Interior.A1 = 1e-4;
    // The control body holds points 2 and 9. The image has points 1 and 2, so only point 2 pairs
    // up.
    TBodyRecord* control = ProjectObjects.NewBody(QStringLiteral("Control"));
    control->Points = std::make_unique<TCoordinateListXYZ>(control);
    ObjectPointRecord q;
    SetObjectPoint(2, q, 4, 5, 6);
    AddPointXYZ(*control->Points, q);
    SetObjectPoint(9, q, 1, 1, 1);
    AddPointXYZ(*control->Points, q);
    // Points[1] is the fixture's point 2 at (40, 30). It is corrected here with every distortion
    // term as the reference.
    const ImagePointRecord measured = image->ImagePoints->Points[1];
    InteriorOrientation interior = image->Orientation.Interior;
    ImagePointRecord corrected = measured;
    CorrectDistortion(measured, corrected, interior, DistortionAll);
    // The correction must move x by more than 1e-3, or the corrected and raw cases could not be
    // told apart.
    ASSERT_GT(std::abs(corrected.X - measured.X), 1e-3);

    struct Case {
        const char* what;
        std::uint16_t layout;
        bool raw;
        double x, y;
    };
    // Layout terms of none or radial only still give the fully corrected point. Only the raw
    // setting passes the measured coordinates through.
    const Case cases[] = {{"no terms in the layout", 0, false, corrected.X, corrected.Y},
                          {"radial terms only", DistortionRadial, false, corrected.X, corrected.Y},
                          {"raw coordinates", DistortionAll, true, measured.X, measured.Y}};
    for (const Case& c : cases) {
        LayoutSettings.ImageCorrections = c.layout;
        FunctionSettings.ResectionRawImageCoords = c.raw ? 1 : 0;
        TCoordinateListXY imagePoints;
        TCoordinateListXYZ objectPoints;
        // Returns the number of pairs found, 1. The pair holds image point 2 and its object point
        // with Z = 6.
        ASSERT_EQ(CollectControlPoints(*image, *control, imagePoints, objectPoints), 1) << c.what;
        EXPECT_EQ(imagePoints.Points[0].PointNumber, 2) << c.what;
        EXPECT_DOUBLE_EQ(imagePoints.Points[0].X, c.x) << c.what;
        EXPECT_DOUBLE_EQ(imagePoints.Points[0].Y, c.y) << c.what;
        EXPECT_EQ(objectPoints.Points[0].Z, 6.0) << c.what;
    }
}

// After each step that the run goes on from, the dialog learns its status and the last result
// picture; a step whose failure the user answers with "abort" ends the run without that.
TEST(BatchRun, EachStepThatTheRunGoesOnFromIsReported)
{
    struct Case {
        const char* what;
        bool abort;
        std::vector<int> reported;
    };
    // When the run goes on, StepDone comes for all three steps, the dilation with its 3004. When
    // the user aborts at the dilation's failure, only the first step is reported and the
    // measurement never runs.
    for (const Case& c : {Case{"go on", false, {0, 3004, 0}}, Case{"abort", true, {0}}}) {
        BatchFixtureProject project(1);
        TFuncImageProcessing dilation = batchNegative({1});
        dilation.Name = QStringLiteral("Image processing (Filter/Dilation)");
        dilation.Kind = 1;
        // Method 9 of the filter kind fails with 3004, so this step fails on its one image.
        dilation.Method = 9;
        TBatchStepList steps;
        steps.push_back({batchNegative({1})});
        steps.push_back({dilation});
        steps.push_back({batchMeasure({1}, 0)});
        std::vector<int> reported;
        std::vector<bool> previews;
        TBatchRunOptions options;
        options.AskAbort = [&](const QString&, int) { return c.abort; };
        options.StepDone = [&](int status, const TmcmImage* preview) {
            reported.push_back(status);
            previews.push_back(preview != nullptr);
        };
        RunBatch(steps, options);
        EXPECT_EQ(reported, c.reported) << c.what;
        // Every report comes with a picture, even from the failed dilation and the measurement,
        // which produce none of their own: the last result picture is handed on.
        EXPECT_EQ(previews, std::vector<bool>(c.reported.size(), true)) << c.what;
    }
}

TEST(BatchRun, AFailedFilterNeverReplacesThePicture)
{
    BatchFixtureProject project(1);
    // The picture is loaded beforehand, so the failed replacing step would have had something to
    // overwrite.
    ASSERT_TRUE(LoadImagePicture(*project.image(1)));
    const int before = batchGrey(project.image(1)->Picture.get(), 3, 3);
    TFuncImageProcessing step;
    step.Name = QStringLiteral("Image processing (Filter/Dilation)");
    step.Kind = 1;
    step.Method = 9;
    step.Replace = true;
    step.Images = {1};
    TBatchStepList steps;
    steps.push_back({step});
    const TBatchRunResult result = batchRun(steps);
    // The run ends with the filter's 3004. The report carries the status text, the picture keeps
    // its byte at (3, 3) and its unmodified flag, and no stack picture is added.
    EXPECT_EQ(result.LastStatus, 3004);
    EXPECT_TRUE(result.Report.contains(QStringLiteral("  ****  Missing structuring picture")));
    ASSERT_NE(project.image(1)->Picture, nullptr);
    EXPECT_EQ(batchGrey(project.image(1)->Picture.get(), 3, 3), before);
    EXPECT_FALSE(project.image(1)->Modified);
    EXPECT_TRUE(project.image(1)->ImageStack.empty());
}

TEST(BatchRun, TheReportGoesToTheUserFolderWithoutAProject)
{
    BatchFixtureProject project(1);
    // With no report folder the file goes to the user data folder. With one, it goes into that
    // folder under the same name.
    ReportFolder.clear();
    EXPECT_EQ(BatchReportFileName(), UserDataFolder() + QStringLiteral("BatchReport.txt"));
    ReportFolder = project.folder.path() + QLatin1Char('/');
    EXPECT_EQ(BatchReportFileName(), project.folder.file(QStringLiteral("BatchReport.txt")));
    // Every status has a text of its own.
    for (int status : {2003, 2011, 2016, 2018, 2019, 3004, 5001, 1000, -1, 2014, 3001, 3010, 5006, 5007})
        EXPECT_FALSE(BatchStatusText(status).startsWith(QStringLiteral("Error "))) << status;
    EXPECT_EQ(BatchStatusText(4711), QStringLiteral("Error 4711"));
}

// ---- Rectification -------------------------------------------------------------------------------

TEST(BatchRectification, AddsAPlaneImageWithTheDialogsOrientation)
{
    // Rectifying onto coordinate plane 0 over an area 32 units by 16 at resolution 1 gives a 32 ×
    // 16 picture.
    BatchFixtureProject project(1);
    FunctionSettings.RectificationOptions.CoordinatePlane = 0;
    TFuncRectification step;
    step.Name = QStringLiteral("Rectification (Projective)");
    step.PlaneFunction = 0;
    step.Images = {1};
    step.Area.MinU = 0;
    step.Area.MaxU = 32;
    step.Area.MinV = 0;
    step.Area.MaxV = 16;
    step.Area.ResU = step.Area.ResV = 1;
    step.Area.Width = 32;
    step.Area.Height = 16;

    // A test run makes the preview but adds no image to the project.
    TBatchContext context;
    context.Store = false;
    ASSERT_EQ(RunRectificationStep(step, context), 0);
    EXPECT_EQ(ProjectImages.Count(), 1) << "a test run adds no image";
    ASSERT_NE(context.Preview, nullptr);
    EXPECT_EQ(context.Preview->Width(), 32);

    // A storing run appends a new record named after its source. It uses coordinate system 3 and
    // the pixel transform SetRectifiedImageOrientation gives for the area and the mirror settings.
    context.Store = true;
    ASSERT_EQ(RunRectificationStep(step, context), 0);
    ASSERT_EQ(ProjectImages.Count(), 2);
    const TImageRecord* made = ProjectImages.Object(1);
    EXPECT_EQ(made->ImageFile, QStringLiteral("Rectification from image 1"));
    EXPECT_EQ(made->Orientation.Exterior.CoordSystem, 3);
    ImageParameterSet expected;
    SetRectifiedImageOrientation(expected, step.Area, FunctionSettings.MirrorColumns != 0,
                                 FunctionSettings.MirrorRows != 0, 0);
    EXPECT_EQ(made->Orientation.ImageToPixel, expected.ImageToPixel);
    EXPECT_EQ(made->Orientation.Interior.Sx, 32);
    // The source picture the step loaded is freed again once it has been rectified.
    EXPECT_EQ(project.image(1)->Picture, nullptr) << "the source picture loaded for the step is freed";

    // A picture that does not load fails the image, named.
    project.image(1)->ImageFile = project.folder.file(QStringLiteral("missing.png"));
    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    EXPECT_NE(RunRectificationStep(step, context), 0);
    EXPECT_EQ(lines.filter(QStringLiteral("  Image 1   Error ")).size(), 1);
    EXPECT_EQ(ProjectImages.Count(), 2);
}

// The plane functions rectify whatever the current object keeps: the run takes the fitted plane the
// object keeps (not a plane fitted afresh to its points), and none without one; the main window's
// progress moves with the rows of each image.
TEST(BatchRectification, TheRunTakesTheObjectsFittedPlaneAndShowsTheRowsProgress)
{
    // Plane 3 rectifies on the current object's plane. The 256 rows give the progress room for
    // values between 0 and 100 with one image.
    BatchFixtureProject project(1);
    FunctionSettings.RectificationOptions.CoordinatePlane = 3;
    TFuncRectification step;
    step.Name = QStringLiteral("Rectification (Projective)");
    step.Images = {1};
    step.Area.MaxU = 32;
    step.Area.MaxV = 256;
    step.Area.Width = 32;
    step.Area.Height = 256;
    // A wall kept as the plane z = 5; its two points fit no plane of their own.
    TBodyRecord* wall = ProjectObjects.NewBody(QStringLiteral("Wall"));
    wall->BodyType = 2;
    // Plane parameters 0, 0, 1, −5 describe z − 5 = 0, the plane z = 5 that the three reference
    // points also lie on.
    wall->BodyTypeParameters = {0, 0, 1, -5, 0, 0, 0, 0};
    SetObjectPoint(0, wall->ReferencePoints[1], 0, 0, 5);
    SetObjectPoint(0, wall->ReferencePoints[2], 1, 0, 5);
    SetObjectPoint(0, wall->ReferencePoints[3], 0, 1, 5);
    wall->Points = std::make_unique<TCoordinateListXYZ>(wall);
    ObjectPointRecord p;
    // The points (0, 0, 0) and (3, 0, 3) do not lie on z = 5, so the planes that may come out are
    // told apart by PlaneC and PlaneD.
    SetObjectPoint(1, p, 0, 0, 0);
    AddPointXYZ(*wall->Points, p);
    SetObjectPoint(2, p, 3, 0, 3);
    AddPointXYZ(*wall->Points, p);
    struct Case {
        const char* what;
        TBodyRecord* current;
        double planeD;
    };
    // With no current object the element's C and D stay 0. With the wall they are 1 and −5, taken
    // from its kept parameters.
    for (const Case& c : {Case{"no current object", nullptr, 0.0}, Case{"a kept plane", wall, -5.0}}) {
        CurrentObject = c.current;
        const TRectificationRun run = BatchRectificationRun(step, *project.image(1), step.Area);
        EXPECT_EQ(run.Element.PlaneC, c.current ? 1.0 : 0.0) << c.what;
        EXPECT_EQ(run.Element.PlaneD, c.planeD) << c.what;
        std::vector<int> progress;
        TBatchRunOptions options;
        // All progress values of a single run must rise monotonically, with at least one strictly
        // between 0 and 100.
        options.Progress = [&](int percent) { progress.push_back(percent); };
        TBatchStepList steps;
        steps.push_back({step});
        EXPECT_EQ(RunBatch(steps, options).LastStatus, 0) << c.what;
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int v) { return v > 0 && v < 100; }))
            << c.what;
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << c.what;
    }
}

TEST(BatchMeasurement, TheCentroidMeasuresInPixelsAndStoresImageCoordinates)
{
    // The picture is set directly, so the step does not load it and must not free it.
    BatchFixtureProject project(1);
    TImageRecord* image = project.image(1);
    // A bright disk centred on pixel (30, 20); image coordinates are half the pixels less the shift.
    image->Picture = CreateImage(IF_GREY8, 64, 64, 0x141414);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x - 30) * (x - 30) + (y - 20) * (y - 20) <= 9)
                image->Picture->ScanLine(y)[x] = 230;
    // Pixel = (4 + 2x, 6 + 2y). The start point (13, 7.5) lies at pixel (30, 21), and the centroid
    // pixel (30, 20) gives image (13, 7).
    SetTransform2D(image->Orientation.ImageToPixel, 4, 2, 0, 6, 0, 2, 0, 0);
    ClearPointsXY(*image->ImagePoints);
    ImagePointRecord p;
    SetImagePoint(5, 0, p, 13.0, 7.5);  // pixel (30, 21)
    AddPointXY(*image->ImagePoints, p);

    TFuncImageMeasurement step = batchMeasure({1}, 1, 0);
    step.Method = 2;
    TBatchContext context;
    // At report level 2 a detail line gives the pixel position, xp = 30.0. The stored point
    // carries image coordinates near (13, 7) instead.
    context.ReportLevel = 2;
    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    ASSERT_EQ(RunImageMeasurementStep(step, context), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("  Image 1  Point 5   Error 0")));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(QStringLiteral("    xp=30.0")); }));
    ASSERT_EQ(image->ImagePoints->Count, 1);
    EXPECT_NEAR(image->ImagePoints->Points[0].X, 13.0, 0.05);
    EXPECT_NEAR(image->ImagePoints->Points[0].Y, 7.0, 0.05);
    // Running the step leaves the global algorithm set to the step's method 2.
    EXPECT_EQ(AlgorithmSettings.Algorithm, 2) << "the method stays set after the run";
    EXPECT_NE(image->Picture, nullptr) << "a picture loaded before the step stays";
}

TEST(BatchRectification, AllImagesTakeTheStepsCoefficientsAndTheRunsArea)
{
    // Resampling type 0 is set for both runs, so they differ only in their coefficients and area.
    BatchFixtureProject project(1);
    FunctionSettings.RectificationOptions.CoordinatePlane = 0;
    FunctionSettings.ResamplingType = 0;
    TFuncRectification step;
    step.Name = QStringLiteral("Rectification (Projective)");
    step.Images = {1};
    step.Area.MinU = 0;
    step.Area.MaxU = 32;
    step.Area.MinV = 0;
    step.Area.MaxV = 16;
    step.Area.Width = 32;
    step.Area.Height = 16;
    TBatchContext context;
    context.Store = false;
    // A reference run over the area 0..32 by 0..16. Its preview is kept to compare against.
    ASSERT_EQ(RunRectificationStep(step, context), 0);
    const std::unique_ptr<TmcmImage> own = std::move(context.Preview);

    // The same area from the run, and coefficients that move the plane 8 units along x.
    step.AllImages = true;
    step.ParameterSet.Exterior.ProjectivePar[0] = 8.0;
    context.BatchArea = step.Area;
    step.Area = TRectificationArea{};
    const TransParameterSet before = project.image(1)->Orientation.Exterior.ProjectivePar;
    ASSERT_EQ(RunRectificationStep(step, context), 0);
    ASSERT_NE(context.Preview, nullptr);
    ASSERT_EQ(context.Preview->Width(), 32);
    // Column j of the shifted result equals column j + 8 of the reference. Only the 24 columns
    // whose partner lies inside the 32-wide picture are compared.
    for (int j = 0; j < 24; ++j)
        EXPECT_EQ(batchGrey(context.Preview.get(), j, 5), batchGrey(own.get(), j + 8, 5)) << j;
    // The shifted coefficients do not leak into the source image's orientation.
    EXPECT_EQ(project.image(1)->Orientation.Exterior.ProjectivePar, before) << "the source keeps its orientation";
}

// Each image a storing run rectifies keeps the run's area as the layout settings' last
// rectification area; a test run and a failed image leave it.
TEST(BatchRectification, ASucceededStoringRunKeepsTheRunsAreaAsTheLastOne)
{
    BatchFixtureProject project(1);
    TFuncRectification step;
    step.Name = QStringLiteral("Rectification (Projective)");
    step.Images = {1};
    step.Area.MaxU = 32;
    step.Area.MaxV = 16;
    step.Area.Width = 32;
    step.Area.Height = 16;
    // The run's area spans −5..45 by 2..30 at resolution 0.5. The stored width must then be (45 −
    // (−5)) / 0.5 = 100.
    TRectificationArea runArea;
    runArea.MinU = -5;
    runArea.MaxU = 45;
    runArea.MinV = 2;
    runArea.MaxV = 30;
    runArea.ResU = runArea.ResV = 0.5;
    runArea.PlaneHeight = 3;
    struct Case {
        const char* what;
        bool store;
        bool loads;  // a picture that does not load fails the image
        bool kept;
    };
    const Case cases[] = {{"test run", false, true, false}, {"failed image", true, false, false}, {"stored", true, true, true}};
    const QString file = project.image(1)->ImageFile;
    for (const Case& c : cases) {
        // The layout area and the plane setting are reset before each case, so a stored area shows
        // up only through the run of that case.
        LayoutSettings.RectificationArea = PointListSettings{};
        FunctionSettings.RectificationOptions.CoordinatePlane = 0;
        project.image(1)->ImageFile = c.loads ? file : project.folder.file(QStringLiteral("missing.png"));
        TBatchContext context;
        context.Store = c.store;
        context.BatchArea = runArea;
        RunRectificationStep(step, context);
        // A non-zero Objectborders marks the area as stored. It appears only after a storing run
        // whose image succeeded.
        EXPECT_EQ(LayoutSettings.RectificationArea.Objectborders != 0, c.kept) << c.what;
        if (!c.kept)
            continue;
        const TRectificationArea last = LayoutRectificationArea();
        EXPECT_EQ(std::tie(last.MinU, last.MaxU, last.MinV, last.MaxV, last.ResU, last.ResV, last.PlaneHeight),
                  std::tie(runArea.MinU, runArea.MaxU, runArea.MinV, runArea.MaxV, runArea.ResU, runArea.ResV,
                           runArea.PlaneHeight))
            << c.what;
        EXPECT_EQ(last.Width, 100);
    }
}

TEST(BatchRun, AnAbortedRunRemovesTheImagesItAdded)
{
    // Three images, each rectified into a new record, then measured.
    BatchFixtureProject project(3);
    FunctionSettings.RectificationOptions.CoordinatePlane = 0;
    TFuncRectification rectification;
    rectification.Name = QStringLiteral("Rectification (Projective)");
    rectification.Images = {1, 2, 3};
    rectification.Area.MaxU = 16;
    rectification.Area.MaxV = 16;
    rectification.Area.Width = 16;
    rectification.Area.Height = 16;
    TBatchStepList steps;
    steps.push_back({rectification});
    steps.push_back({batchMeasure({1, 2, 3}, 0, 1)});
    int asked = 0;
    TBatchRunOptions options;
    // Calls 1 to 3 belong to the rectification and call 4 to the measurement's first image. Call 5
    // returns true before its second image.
    options.Aborted = [&] { return ++asked > 4; };  // stops before the measurement's second image
    const TBatchRunResult result = RunBatch(steps, options);
    EXPECT_TRUE(result.Aborted);
    EXPECT_EQ(result.StoppedAt, QStringLiteral("Image measurement (Manually), before image 2"));
    // The abort removes the three rectified records and undoes image 1's appended points.
    EXPECT_EQ(ProjectImages.Count(), 3);
    EXPECT_EQ(project.image(1)->ImagePoints->Count, 2);
    // Without the abort the three rectified images stay.
    steps.pop_back();
    ASSERT_EQ(RunBatch(steps, {}).LastStatus, 0);
    EXPECT_EQ(ProjectImages.Count(), 6);
}
