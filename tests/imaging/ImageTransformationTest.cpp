#include <gtest/gtest.h>

#include "ImageRecord.h"
#include "ImageRows.h"
#include "ImageTransformation.h"
#include "PictureMakers.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Rectification.h"
#include "ResampleReferences.h"
#include "ResampleRows.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Transform2D.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace {

// A grey picture whose pixel (x, y) holds (7 x + 13 y) mod 251, with image coordinates equal to
// pixel positions and no distortion.
std::unique_ptr<TImageRecord> imageTransSource(int width, int height, int number = 1)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->Picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    image->Picture->SetGreyPalette();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetGreyPixel(*image->Picture, x, y, std::uint8_t((7 * x + 13 * y) % 251));
    InitTransform2D(image->Orientation.ImageToPixel, 1, 1);
    image->Orientation.Interior.Sx = width;
    image->Orientation.Interior.Sy = height;
    return image;
}

int imageTransGrey(const TmcmImage& picture, int x, int y)
{
    return picture.ScanLine(y)[x];
}

class ImageTransformationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        ResetProgramState();
        FunctionSettings.ResamplingType = 0;
        LayoutSettings.BackgroundColor = 0;
        LayoutSettings.ImageCorrections = 0;
    }
    void TearDown() override { ResetRectificationThreads(); }
};

TEST_F(ImageTransformationTest, OutputSizeFollowsTheBlock)
{
    struct Case {
        const char* name;
        std::function<void(ImageTransState&)> set;
        int width, height;
    };
    const Case cases[] = {
        // The identity gives one more than the picture: the extent's ends are rounded border coordinates.
        {"identity", [](ImageTransState&) {}, 41, 31},
        {"plus 90", [](ImageTransState& s) { SetImageTransQuarterTurn(s, true); }, 31, 41},
        {"minus 90", [](ImageTransState& s) { SetImageTransQuarterTurn(s, false); }, 31, 41},
        {"mirror rows", [](ImageTransState& s) { SetImageTransMirror(s, true); }, 41, 31},
        {"scale 2", [](ImageTransState& s) { ASSERT_TRUE(SetImageTransRotation(s, 0.0, 2.0)); }, 81, 61},
        // Beyond the limit the size is still the computed one (refused by the size check, not zeroed).
        {"scale 1000", [](ImageTransState& s) { ASSERT_TRUE(SetImageTransRotation(s, 0.0, 1000.0)); }, 40001, 30001},
        {"polynomial halves and thirds",
         [](ImageTransState& s) {
             s.Kind = itPolynomial;
             s.B[1] = 0.5;
             s.C[2] = 1.0 / 3.0;
         },
         81, 91},
    };
    auto source = imageTransSource(40, 30);
    for (const Case& c : cases) {
        ImageTransState state;
        PrepareImageTrans(state, *source);
        c.set(state);
        ImageTransArea area;
        ASSERT_TRUE(ComputeImageTransArea(*source, state, area)) << c.name;
        EXPECT_EQ(area.Width, c.width) << c.name;
        EXPECT_EQ(area.Height, c.height) << c.name;
    }
}

// A coefficient typed digit by digit ("1e9", "1e99") spans more than an int: the size must be refused,
// never wrap into a small or negative one.
TEST_F(ImageTransformationTest, HugeCoefficientsGiveARefusedSizeNotAWrappedOne)
{
    auto source = imageTransSource(40, 30);
    for (const double b1 : {1e5, 1e9, 1e99, 1e300, -1e99}) {
        SCOPED_TRACE(b1);
        ImageTransState state;
        PrepareImageTrans(state, *source);
        state.Kind = itAffine;
        SetTransform2D(state.A, 0.0, 1.0, 0.0, 0.0, b1, 1.0, 0.0, 0.0);
        ImageTransArea area;
        ASSERT_TRUE(ComputeImageTransArea(*source, state, area));
        EXPECT_GE(area.Width, 0);
        EXPECT_GE(area.Height, 0);
        EXPECT_FALSE(ImageTransSizeAllowed(area, source->Picture->ImageFormat(), true));
    }
    // An extent over the whole int range shows the largest int, not a wrapped or zero size.
    ImageTransState state;
    PrepareImageTrans(state, *source);
    state.Kind = itAffine;
    SetTransform2D(state.A, 0.0, 1e-12, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0);
    ImageTransArea area;
    ASSERT_TRUE(ComputeImageTransArea(*source, state, area));
    EXPECT_EQ(area.Width, INT_MAX);
    EXPECT_EQ(area.Height, 31);
    EXPECT_FALSE(ImageTransSizeAllowed(area, source->Picture->ImageFormat(), false));
}

// The polynomial's linear scale terms become A's a1 and b2 (a zero one taken as 1), so the affine
// kinds show them after a change of kind.
TEST_F(ImageTransformationTest, PolynomialScaleTermsCarryIntoA)
{
    struct Case {
        double b1, c2;  // B[1], C[2]
        double a1, b2;  // A's after the extent
    };
    const Case cases[] = {{2.0, 3.0, 2.0, 3.0}, {0.0, 0.0, 1.0, 1.0}, {0.0, -0.5, 1.0, -0.5}};
    auto source = imageTransSource(40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b1 << " " << c.c2);
        ImageTransState state;
        PrepareImageTrans(state, *source);
        state.Kind = itPolynomial;
        state.B[1] = c.b1;
        state.C[2] = c.c2;
        ImageTransArea area;
        ASSERT_TRUE(ComputeImageTransArea(*source, state, area));
        EXPECT_EQ(state.A[1], c.a1);
        EXPECT_EQ(state.A[5], c.b2);
    }
}

TEST_F(ImageTransformationTest, TypedAngleAndButtonTurnOppositeWays)
{
    ImageTransState typed, button;
    ASSERT_TRUE(SetImageTransRotation(typed, std::numbers::pi / 2, 1.0));
    SetImageTransQuarterTurn(button, true);
    double tc = 0, tr = 0, bc = 0, br = 0;
    ASSERT_TRUE(ImageTransSourcePosition(typed, EffectiveImageTransBlock(typed), 10.0, 0.0, tc, tr));
    ASSERT_TRUE(ImageTransSourcePosition(button, EffectiveImageTransBlock(button), 10.0, 0.0, bc, br));
    EXPECT_NEAR(tc, 0.0, 1e-12);
    EXPECT_NEAR(bc, 0.0, 1e-12);
    EXPECT_NEAR(tr, 10.0, 1e-12);
    EXPECT_NEAR(br, -10.0, 1e-12);
    EXPECT_NEAR(typed.Rotation, -std::numbers::pi / 2, 1e-15);
    EXPECT_NEAR(button.Rotation, std::numbers::pi / 2, 1e-15);
    // The button's block holds the plain cosine and sine of the quarter turn, as Create stores it.
    const double c = std::cos(std::numbers::pi / 2), s = std::sin(std::numbers::pi / 2);
    EXPECT_EQ(button.A, (TransParameterSet{0, c, s, 0, -s, c, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ImageTransformationTest, RotationWithScaleIsASimilarity)
{
    ImageTransState state;
    ASSERT_TRUE(SetImageTransRotation(state, 30.0 * std::numbers::pi / 180.0, 2.0));
    const TransParameterSet& A = state.A;
    EXPECT_NEAR(A[1], A[5], 1e-15);
    EXPECT_NEAR(A[2], -A[4], 1e-15);
    EXPECT_NEAR(A[1] * A[1] + A[2] * A[2], 0.25, 1e-15);
    EXPECT_NEAR(A[1] * A[5] - A[2] * A[4], 0.25, 1e-15);  // no shear: the determinant is 1 / s²

    // Values outside the ranges change nothing.
    const TransParameterSet before = state.A;
    for (const auto& [alpha, s] : {std::pair{7.0, 1.0}, {-7.0, 1.0}, {0.1, 0.0}, {0.1, 1001.0}, {0.1, std::nan("")}}) {
        EXPECT_FALSE(SetImageTransRotation(state, alpha, s)) << alpha << " " << s;
        EXPECT_EQ(state.A, before);
    }
}

TEST_F(ImageTransformationTest, KindDecidesWhichTermsAct)
{
    struct Case {
        std::uint8_t kind;
        double column, row;  // position of plane (10, 20)
    };
    // A: a0 = 1, a1 = 1, b0 = 2, b2 = 1, c1 = 0.01; the polynomial: B, C all zero but B[0] = 3. The
    // affine kinds hide c1 but still count it.
    const Case cases[] = {
        {itProjective, 11.0 / 1.1, 22.0 / 1.1},
        {itAffine, 11.0 / 1.1, 22.0 / 1.1},
        {itHelmert, 11.0 / 1.1, 22.0 / 1.1},
        {itPolynomial, 13.0, 20.0},  // B[1] = 0 and C[2] = 0 are used as 1
    };
    for (const Case& c : cases) {
        ImageTransState state;
        state.Kind = c.kind;
        SetTransform2D(state.A, 1, 1, 0, 2, 0, 1, 0.01, 0);
        state.B = {3, 0, 0, 0, 0, 0};
        state.C = {0, 0, 0, 0, 0, 0};
        const TransParameterSet block = EffectiveImageTransBlock(state);
        double column = 0, row = 0;
        ASSERT_TRUE(ImageTransSourcePosition(state, block, 10.0, 20.0, column, row)) << int(c.kind);
        EXPECT_NEAR(column, c.column, 1e-12) << int(c.kind);
        EXPECT_NEAR(row, c.row, 1e-12) << int(c.kind);
    }
    ImageTransState bilinear;
    bilinear.Kind = itBilinear;
    double column = 0, row = 0;
    EXPECT_FALSE(ImageTransSourcePosition(bilinear, bilinear.A, 1, 1, column, row));
    EXPECT_FALSE(ImageTransAvailable(itBilinear));
}

TEST_F(ImageTransformationTest, CreatedImageMapsBackToItsSource)
{
    struct Case {
        const char* name;
        std::function<void(ImageTransState&)> set;
    };
    const Case cases[] = {
        {"identity", [](ImageTransState&) {}},
        {"plus 90", [](ImageTransState& s) { SetImageTransQuarterTurn(s, true); }},
        {"minus 90", [](ImageTransState& s) { SetImageTransQuarterTurn(s, false); }},
        {"mirror rows", [](ImageTransState& s) { SetImageTransMirror(s, true); }},
        {"mirror columns", [](ImageTransState& s) { SetImageTransMirror(s, false); }},
    };
    auto source = imageTransSource(24, 16, 5);
    for (const Case& c : cases) {
        ImageTransState state;
        PrepareImageTrans(state, *source);
        c.set(state);
        ImageTransArea area;
        ASSERT_TRUE(ComputeImageTransArea(*source, state, area));
        int status = -5;
        auto record = CreateTransformedRecord(*source, *source, area, state, nullptr, nullptr, status);
        ASSERT_EQ(status, 0) << c.name;
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->Orientation.Exterior.CoordSystem, 3);
        EXPECT_TRUE(record->Picture->Modified());
        // A pixel of the new picture goes through the stored plane block back to the plane and
        // through A to the source pixel whose value it holds.
        const TransParameterSet& plane = record->Orientation.Exterior.ProjectivePar;
        for (const auto& [i, j] : {std::pair{3, 2}, {10, 7}, {area.Width - 3, area.Height - 4}, {1, area.Height - 2}}) {
            double X = 0, Y = 0;
            ASSERT_TRUE(ProjectiveInverseXY(X, Y, plane, i, j));
            double column = 0, row = 0;
            ASSERT_TRUE(ImageTransSourcePosition(state, state.A, X, Y, column, row));
            // Nearest neighbour takes the pixel whose centre (a whole position) is nearest; positions
            // halfway between two centres are left out, as rounding may put them on either side.
            const auto halfway = [](double v) { return std::abs(v - std::floor(v) - 0.5) < 1e-6; };
            if (halfway(column) || halfway(row))
                continue;
            const int sc = int(std::lround(column)), sr = int(std::lround(row));
            if (column < 0 || row < 0 || column > 23 || row > 15)
                continue;
            EXPECT_EQ(imageTransGrey(*record->Picture, i, j), imageTransGrey(*source->Picture, sc, sr))
                << c.name << " pixel " << i << "," << j;
        }
    }
}

TEST_F(ImageTransformationTest, BilinearLeavesTheBackground)
{
    LayoutSettings.BackgroundColor = ComposeColor(40, 40, 40);
    auto source = imageTransSource(10, 8);
    ImageTransState state;
    state.Kind = itBilinear;
    ImageTransArea area{0, 0, 10, 8, 11, 9};
    TImageRecord target;
    target.Picture = CreateImage(IF_GREY8, 11, 9, 0);
    EXPECT_EQ(ResampleTransformedImage(source.get(), &target, area, state, nullptr), kRectificationMethodNotAvailable);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(imageTransGrey(*target.Picture, x, y), 40);
    EXPECT_EQ(ResampleTransformedImage(nullptr, &target, area, state, nullptr), -1);
    EXPECT_EQ(ResampleTransformedImage(source.get(), nullptr, area, state, nullptr), -1);
}

TEST_F(ImageTransformationTest, ThreadsGiveTheSameResultAndAbortDropsTheRecord)
{
    FunctionSettings.ResamplingType = 1;
    auto source = imageTransSource(300, 200);
    ImageTransState state;
    PrepareImageTrans(state, *source);
    ASSERT_TRUE(SetImageTransRotation(state, 0.3, 1.3));
    ImageTransArea area;
    ASSERT_TRUE(ComputeImageTransArea(*source, state, area));
    int status = 0;
    SetRectificationThreads(1);
    auto one = CreateTransformedRecord(*source, *source, area, state, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    SetRectificationThreads(4);
    auto four = CreateTransformedRecord(*source, *source, area, state, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(one->Picture->Width(), four->Picture->Width());
    for (int y = 0; y < one->Picture->Height(); ++y)
        ASSERT_EQ(0, std::memcmp(one->Picture->ScanLine(y), four->Picture->ScanLine(y), size_t(one->Picture->Width())))
            << "row " << y;

    const std::atomic<bool> abort{true};
    auto aborted = CreateTransformedRecord(*source, *source, area, state, nullptr, &abort, status);
    EXPECT_EQ(status, kImageRowsAborted);
    EXPECT_FALSE(aborted);
}

TEST_F(ImageTransformationTest, StackNamesEachImageAndSharesTheArea)
{
    auto frameSource = imageTransSource(20, 10, 4);
    std::vector<std::unique_ptr<TImageRecord>> images;
    std::vector<ImageTransStackItem> items;
    for (int number : {4, 7, 9}) {
        images.push_back(imageTransSource(20, 10, number));
        items.push_back({images.back().get(), nullptr, {}});
    }
    ImageTransState state;
    PrepareImageTrans(state, *frameSource);
    SetImageTransQuarterTurn(state, true);
    ImageTransArea area;
    ASSERT_TRUE(ComputeImageTransArea(*frameSource, state, area));
    // Each image is announced before its own run, after the run of the one before.
    std::vector<int> announced;
    const auto announce = [&](const TImageRecord& image) {
        const size_t k = announced.size();
        ASSERT_LT(k, items.size());
        EXPECT_EQ(items[k].Image, &image);
        EXPECT_FALSE(items[k].Record) << image.ImageNumber;
        if (k > 0)
            EXPECT_TRUE(items[k - 1].Record) << image.ImageNumber;
        announced.push_back(image.ImageNumber);
    };
    ASSERT_EQ(CreateTransformedStack(*frameSource, items, area, state, nullptr, nullptr, announce), 0);
    EXPECT_EQ(announced, (std::vector<int>{4, 7, 9}));
    // Before any single creation the name is empty: each image falls back to its own default name.
    const QString names[] = {"Transformation from image 4", "Transformation from image 7",
                             "Transformation from image 9"};
    for (size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(items[k].Name, names[k]);
        ASSERT_TRUE(items[k].Record);
        EXPECT_EQ(items[k].Record->Picture->Width(), area.Width);
        EXPECT_EQ(items[k].Record->Picture->Height(), area.Height);
    }
    // After one, every image takes the name last given (the caller makes the names unique).
    state.NewImageName = QStringLiteral("Fa\u00e7ade");
    ASSERT_EQ(CreateTransformedStack(*frameSource, items, area, state, nullptr, nullptr), 0);
    for (const ImageTransStackItem& item : items) {
        EXPECT_EQ(item.Name, state.NewImageName);
        EXPECT_TRUE(item.Record);
    }
    // An image whose picture cannot be loaded is skipped.
    TImageRecord missing;
    missing.ImageNumber = 12;
    missing.ImageFile = QStringLiteral("/nonexistent/picture.png");
    std::vector<ImageTransStackItem> one;
    one.push_back({&missing, nullptr, {}});
    announced.clear();
    ASSERT_EQ(CreateTransformedStack(*frameSource, one, area, state, nullptr, nullptr,
                                     [&](const TImageRecord& image) { announced.push_back(image.ImageNumber); }),
              0);
    EXPECT_FALSE(one[0].Record);
    EXPECT_TRUE(announced.empty());
}

// An image whose picture cannot be made is marked for the caller to name; the others are still made.
TEST_F(ImageTransformationTest, StackGoesOnPastAPictureThatCannotBeMade)
{
    auto frameSource = imageTransSource(20, 10, 4);
    std::vector<std::unique_ptr<TImageRecord>> images;
    std::vector<ImageTransStackItem> items;
    for (int number : {4, 7, 9}) {
        images.push_back(imageTransSource(20, 10, number));
        items.push_back({images.back().get(), nullptr, {}});
    }
    ImageTransState state;
    PrepareImageTrans(state, *frameSource);
    ImageTransArea area;
    ASSERT_TRUE(ComputeImageTransArea(*frameSource, state, area));
    RefusedPictureSize shortMemory(area.Width, area.Height, 2);
    ASSERT_EQ(CreateTransformedStack(*frameSource, items, area, state, nullptr, nullptr), 0);
    EXPECT_EQ(shortMemory.Refused(), 1);
    const bool made[] = {true, false, true};
    for (size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(bool(items[k].Record), made[k]) << k;
        EXPECT_EQ(items[k].Status, made[k] ? 0 : Status::NoPicture) << k;
    }
}

TEST_F(ImageTransformationTest, SizeLimits)
{
    struct Case {
        int width, height;
        bool checkData, allowed;
    };
    const Case cases[] = {{1, 1, true, true},          {0, 5, false, false},        {20000, 20000, false, true},
                          {20001, 5, false, false},    {20000, 20000, true, false}, {10000, 7000, true, true}};
    for (const Case& c : cases) {
        ImageTransArea area{0, 0, 1, 1, c.width, c.height};
        EXPECT_EQ(ImageTransSizeAllowed(area, IF_RGB24, c.checkData), c.allowed) << c.width << "x" << c.height;
    }
}

}  // namespace

TEST_F(ImageTransformationTest, RowSamplingEqualsThePerPixelLoop)
{
    // Byte for byte the plain per-pixel loop: grey and colour (and a colour source into a grey target,
    // which keeps the per-point path), odd sizes and one-pixel rows and columns, every resampling and
    // an unknown one, mappings that leave much of the target outside the source, a denominator that
    // vanishes on a column (the pixel keeps the cleared background), distortion, 1 and 3 threads. The
    // background is not grey, so the mapped pixels outside the source (its red byte in grey) differ
    // from the cleared ones (the mean).
    struct Source {
        const char* name;
        int width, height;
        TmcmImageFormat format, target;
    };
    const Source sources[] = {{"grey", 37, 23, IF_GREY8, IF_GREY8},     {"colour", 37, 23, IF_RGB24, IF_RGB24},
                              {"grey 1x1", 1, 1, IF_GREY8, IF_GREY8},   {"colour row", 29, 1, IF_RGB24, IF_RGB24},
                              {"grey column", 1, 17, IF_GREY8, IF_GREY8}, {"colour into grey", 19, 13, IF_RGB24, IF_GREY8}};
    struct Mapping {
        const char* name;
        std::function<void(ImageTransState&)> set;
    };
    const Mapping mappings[] = {
        {"rotation", [](ImageTransState& s) { SetImageTransRotation(s, 0.3, 1.3); }},
        {"projective, zero denominator at X = 10",
         [](ImageTransState& s) { SetTransform2D(s.A, 1.5, 0.9, 0.05, -2.0, -0.03, 1.1, -0.1, 0.004); }},
        {"polynomial",
         [](ImageTransState& s) {
             s.Kind = itPolynomial;
             s.B = {0.5, 0.8, 0.1, 0.004, -0.002, 0.001};
             s.C = {-1.0, 0.05, 0.9, -0.001, 0.003, 0.002};
         }},
        {"mirror columns", [](ImageTransState& s) { SetImageTransMirror(s, false); }},
    };
    // The first has whole steps, so X = 10 is met exactly; the second odd sizes and fractional steps;
    // the third is wider than a chunk of columns (the rows then go in bands, tile by tile: the last
    // tile short, and a short band at the foot).
    const ImageTransArea areas[] = {
        {-5, -4, 45, 30, 50, 34}, {-6.5, -3.25, 40.75, 27.5, 47, 31}, {-5, -4, 45, 30, 2 * kResampleRowChunk + 88, 37}};
    LayoutSettings.BackgroundColor = ComposeColor(200, 30, 90);
    for (const Source& s : sources) {
        auto source = imageTransSource(1, 1);
        source->Picture = resampleref::RandomPicture(s.width, s.height, s.format, unsigned(s.width * 7 + s.height));
        for (const bool distorted : {false, true}) {
            LayoutSettings.ImageCorrections = distorted ? DistortionAll : 0;
            for (const Mapping& m : mappings)
                for (const ImageTransArea& area : areas)
                    for (const int method : {0, 1, 2, 5}) {
                        FunctionSettings.ResamplingType = method;
                        ImageTransState state;
                        PrepareImageTrans(state, *source);
                        state.Distortion.A1 = distorted ? 2e-4 : 0.0;
                        m.set(state);
                        ImageTransState refState = state;
                        TmcmImage expected(area.Width, area.Height, s.target);
                        resampleref::TransformedImage(*source, expected, area, refState);
                        for (const int threads : {1, 3}) {
                            SetRectificationThreads(threads);
                            TImageRecord target;
                            target.Picture = CreateImage(s.target, area.Width, area.Height, 0);
                            ImageTransState run = state;
                            ASSERT_EQ(ResampleTransformedImage(source.get(), &target, area, run, nullptr), 0);
                            ASSERT_TRUE(resampleref::SameBytes(*target.Picture, expected))
                                << s.name << ", " << m.name << ", area " << area.Width << "x" << area.Height
                                << ", method " << method << (distorted ? ", distorted" : "") << ", " << threads
                                << " threads";
                        }
                    }
        }
    }
}
