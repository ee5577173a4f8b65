/*
 * Tests image-to-image rectification: pairing points checked in both lists, fitting a
 * transformation and its status codes, choosing the output area and its size in pixels, building
 * the rectified record, and checking that the row-based resampler matches a per-pixel reference
 * loop. The fixture builds two synthetic 320 x 240 grey pictures. Image 2 shows a bright spot at
 * each listed mark, and Image 1 shows the same spots moved through kImageToImageH, so a projective
 * fit from the pairs should give H back. SetUp resets settings and program state and points
 * ReportFolder at a temporary directory, where the fit writes transformation.txt. TearDown clears
 * that folder and resets the rectification threads.
 */
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageToImage.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Rectification.h"
#include "ResampleReferences.h"
#include "Settings.h"
#include "TextFiles.h"
#include "Transform2D.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Image 2 coordinates (mm, y up) -> Image 1 coordinates.
const TransParameterSet kImageToImageH{0.3, 0.95, 0.12, -0.2, -0.1, 1.02, 0.004, -0.006, 0, 0, 0, 0, 0, 0};

// One test mark: its point number and where it lies in Image 2, in mm.
struct imageToImageMark {
    int number;
    double x, y;  // Image 2 coordinates
};
// Six marks, numbered 11 to 16, spread inside the ±3.2 x ±2.4 mm format, so each projective fit
// has two more pairs than the four it needs.
const imageToImageMark kImageToImageMarks[] = {{11, -2.5, 1.5}, {12, 2.0, 1.8}, {13, 2.4, -1.6},
                                               {14, -2.2, -1.4}, {15, 0.4, 0.3}, {16, -0.8, 1.0}};

// The brightness-weighted centre of the spot in the new picture within `half` pixels of (column, row);
// false when nothing there is brighter than the background.
bool spotCentre(const TImageRecord& record, const ImageToImageArea& area, double column, double row, int half,
                double& spotColumn, double& spotRow)
{
    // Running sums of weighted column, weighted row and total weight; the centre is the weighted
    // mean. The window is (2*half+1) pixels square, so half 8 gives 17 x 17.
    double sx = 0, sy = 0, sw = 0;
    for (int y = int(row) - half; y <= int(row) + half; ++y)
        for (int x = int(column) - half; x <= int(column) + half; ++x) {
            // Pixels outside the area's Width x Height are skipped, so the window can sit at the
            // picture's edge; this assumes the picture is the size of the area.
            if (x < 0 || y < 0 || x >= area.Width || y >= area.Height)
                continue;
            // Grey values up to 40 carry no weight, so the synthetic background of 20 adds nothing
            // and only the spot pulls the centre.
            const double w = std::max(0, record.Picture->ScanLine(y)[x] - 40);
            sx += w * x;
            sy += w * y;
            sw += w;
        }
    // An empty window, or one with only dark pixels, has no centre to report.
    if (sw <= 0)
        return false;
    spotColumn = sx / sw;
    spotRow = sy / sw;
    return true;
}

// A picture of 320 x 240 pixels of 0.02 mm whose content is a bright spot at each mark, seen through
// kImageToImageH (Image 1) or directly (Image 2); each image lists the marks as points.
std::unique_ptr<TImageRecord> imageToImagePicture(int number, bool throughH)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    InteriorOrientation& io = image->Orientation.Interior;
    // Pixels of 0.02 mm over a 6.4 x 4.8 mm format give exactly 320 x 240 pixels.
    io.Px = io.Py = 0.02;
    io.FormatXmin = -3.2;
    io.FormatXmax = 3.2;
    io.FormatYmin = -2.4;
    io.FormatYmax = 2.4;
    SetImageToPixelTransform(320, 240, image->Orientation.ImageToPixel, 0.02, 0.02);
    image->Picture = std::make_unique<TmcmImage>(320, 240, IF_GREY8);
    image->Picture->SetGreyPalette();
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    for (const imageToImageMark& m : kImageToImageMarks) {
        ImagePointRecord p;
        p.PointNumber = m.number;
        p.X = m.x;
        p.Y = m.y;
        if (throughH)
            ProjectiveTransformXY(p.X, p.Y, kImageToImageH, m.x, m.y);
        AddPointXY(*image->ImagePoints, p);
    }
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            ImagePointRecord pixel, point;
            pixel.X = x;
            pixel.Y = y;
            // Each pixel goes back to image mm through the inverse of ImageToPixel.
            TransformPointAffineInverse(pixel, point, image->Orientation.ImageToPixel);
            double u = point.X, v = point.Y;
            if (throughH)
                ProjectiveInverseXY(u, v, kImageToImageH, point.X, point.Y);
            double value = 20;
            for (const imageToImageMark& m : kImageToImageMarks)
                value += 220 * std::exp(-(std::pow(u - m.x, 2) + std::pow(v - m.y, 2)) / (2 * 0.06 * 0.06));
            SetGreyPixel(*image->Picture, x, y, std::uint8_t(std::min(255.0, value)));
        }
    return image;
}

class ImageToImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from default settings and state, so a value changed in one test does
        // not leak into another.
        ResetSettings();
        ResetProgramState();
        // ASSERT in SetUp stops the test if the temporary folder could not be made.
        ASSERT_TRUE(folder_.isValid());
        // The fit's protocol is written here; FitStatusByMethodAndPairs checks for it.
        ReportFolder = folder_.path();
        FunctionSettings.ResamplingType = 1;
        image1_ = imageToImagePicture(1, true);
        image2_ = imageToImagePicture(2, false);
    }
    void TearDown() override
    {
        // The clear and reset undo what the tests set: the report folder and the thread count
        // changed by SetRectificationThreads.
        ReportFolder.clear();
        ResetRectificationThreads();
    }
    QTemporaryDir folder_;
    std::unique_ptr<TImageRecord> image1_, image2_;
};

TEST_F(ImageToImageTest, OnlyNumbersCheckedInBothListsArePaired)
{
    // indices1 are positions in Image 1's point list. numbers2 are point numbers in Image 2. pairs
    // is how many should match.
    struct Case {
        std::vector<int> indices1, numbers2;
        int pairs;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {11, 12, 13, 14}, 4},
        {{0, 1, 2, 3}, {11, 12, 13}, 3},  // 14 checked only in list 1
        {{0, 1}, {11, 12, 13, 14}, 2},    // 13, 14 checked only in list 2
        {{0, 9, -1}, {11, 99}, 1},        // indices and numbers that exist nowhere
    };
    for (const Case& c : cases) {
        // A new ImageToImagePairs for each case, so a count cannot include pairs left over from an
        // earlier case.
        ImageToImagePairs pairs;
        EXPECT_EQ(CollectImageToImagePairs(*image1_, *image2_, c.indices1, c.numbers2, pairs), c.pairs);
        ASSERT_EQ(pairs.Image2.size(), size_t(c.pairs));
        // Pairs are stored in step: the k-th point of each list has the same number.
        for (size_t k = 0; k < pairs.Image1.size(); ++k)
            EXPECT_EQ(pairs.Image1[k].PointNumber, pairs.Image2[k].PointNumber);
    }
}

TEST_F(ImageToImageTest, FitStatusByMethodAndPairs)
{
    ImageToImagePairs pairs;
    CollectImageToImagePairs(*image1_, *image2_, {0, 1, 2, 3, 4, 5}, {11, 12, 13, 14, 15, 16}, pairs);
    // Only the first three pairs, one short of the four a projective fit needs; this case expects
    // status 2003.
    ImageToImagePairs three = pairs;
    three.Image1.resize(3);
    three.Image2.resize(3);
    struct Case {
        std::uint8_t method;
        bool few;
        int status;
    };
    // Projective, affine, similarity and polynomial fit with status 0. Projective with three pairs
    // gives 2003. Bilinear, exterior orientation and orthophoto TIN give 2016, which is also the
    // one status for which ImageToImageMethodAvailable is false.
    const Case cases[] = {{rmProjective, false, 0}, {rmAffine, false, 0},          {rmSimilarity, false, 0},
                          {rmPolynomial, false, 0}, {rmProjective, true, 2003},    {rmBilinear, false, 2016},
                          {rmExteriorOrientation, false, 2016}, {rmOrthophotoTIN, false, 2016}};
    for (const Case& c : cases) {
        // Each fit gets its own copy of the pairs.
        ImageToImagePairs used = c.few ? three : pairs;
        const ImageToImageFit fit = FitImageToImage(c.method, 1, used);
        EXPECT_EQ(fit.Status, c.status) << int(c.method);
        EXPECT_EQ(ImageToImageMethodAvailable(c.method), c.status != 2016);
    }
    // The six pairs are exact images under H, so the eight projective parameters come back to
    // 1e-9.
    const ImageToImageFit projective = FitImageToImage(rmProjective, 1, pairs);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(projective.A[size_t(k)], kImageToImageH[size_t(k)], 1e-9) << k;
    // The polynomial keeps A the identity: that is what Assign stores.
    const ImageToImageFit polynomial = FitImageToImage(rmPolynomial, 1, pairs);
    const TransParameterSet identity{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(polynomial.A, identity);
    EXPECT_NE(polynomial.B[1], 0.0);
    // A successful fit leaves its protocol in ReportFolder.
    EXPECT_TRUE(QFile::exists(QDir(folder_.path()).filePath("transformation.txt")));

    // A protocol that cannot even be opened (a folder in its place) is the fit's file error, as one
    // that cannot be committed: nothing is created from a fit whose protocol is missing.
    QDir folder(folder_.path());
    ASSERT_TRUE(folder.remove("transformation.txt"));
    // A directory named like the protocol keeps the file from being written, and the fit reports
    // status 5.
    ASSERT_TRUE(folder.mkdir("transformation.txt"));
    ImageToImagePairs blocked = pairs;
    EXPECT_EQ(FitImageToImage(rmProjective, 1, blocked).Status, 5);
}

// Each Output choice takes its area and both pixel sizes; the height comes from the pixel size in Y,
// the width from the one in X, so pixels that are not square give the rows the image has.
TEST_F(ImageToImageTest, OutputChoices)
{
    ImageToImagePairs pairs;
    CollectImageToImagePairs(*image1_, *image2_, {0, 1, 2, 3}, {11, 12, 13, 14}, pairs);
    // The pixel sizes are changed so that X and Y differ and each image has its own: Image 1 0.02
    // x 0.04 mm, Image 2 0.01 x 0.03 mm over -3.2..3.0 mm.
    image1_->Orientation.Interior.Py = 0.04;
    image2_->Orientation.Interior.FormatXmax = 3.0;
    image2_->Orientation.Interior.Px = 0.01;
    image2_->Orientation.Interior.Py = 0.03;
    // "Control points" is the box of the points in Image 2, whose coordinates the area is in.
    double pairsMinY = 1e30, pairsMaxY = -1e30;
    for (const ImagePointRecord& p : pairs.Image2) {
        pairsMinY = std::min(pairsMinY, p.Y);
        pairsMaxY = std::max(pairsMaxY, p.Y);
    }
    struct Case {
        std::uint8_t output;
        bool withPairs, done;
        double maxX, pixel, pixelY;
        int width, height;
    };
    // Image 1: 6.4/0.02 = 320 wide, 4.8/0.04 = 120 high. Image 2: 6.2/0.01 = 620, 4.8/0.03 = 160.
    // Control points take Image 1's pixel sizes and the height of the points' Y span over 0.04;
    // the width is not checked (-1). Without pairs, the control-point choice fails and leaves the
    // 18 x 18 mm area of 0.5 mm pixels, 36 x 36. "Individually" keeps that area and succeeds.
    const Case cases[] = {{ioSizeImage1, false, true, 3.2, 0.02, 0.04, 320, 120},
                          {ioSizeImage2, false, true, 3.0, 0.01, 0.03, 620, 160},
                          {ioControlPoints, true, true, 0.0, 0.02, 0.04, -1, int(std::round((pairsMaxY - pairsMinY) / 0.04))},
                          {ioControlPoints, false, false, 9.0, 0.5, 0.5, 36, 36},
                          {ioIndividually, false, true, 9.0, 0.5, 0.5, 36, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.output));
        // The starting area, reused by every case.
        ImageToImageArea area{-9, -9, 9, 9, 0.5, 0.5, 1, 1};
        EXPECT_EQ(SetImageToImageArea(c.output, *image1_, *image2_, c.withPairs ? &pairs : nullptr, area), c.done);
        double maxX = c.maxX;
        // The control-point box must hold every pair. Its MaxX must equal the largest pair X,
        // which is 2.4 here and beats the 0.0 start value.
        if (c.output == ioControlPoints && c.withPairs)
            for (const ImagePointRecord& p : pairs.Image2) {
                maxX = std::max(maxX, p.X);
                EXPECT_TRUE(p.X >= area.MinX && p.X <= area.MaxX && p.Y >= area.MinY && p.Y <= area.MaxY)
                    << "control point " << p.PointNumber << " outside the area";
            }
        EXPECT_DOUBLE_EQ(area.MaxX, maxX);
        EXPECT_DOUBLE_EQ(area.PixelX, c.pixel);
        UpdateImageToImageSize(area);
        EXPECT_DOUBLE_EQ(area.PixelY, c.pixelY);
        if (c.width >= 0)
            EXPECT_EQ(area.Width, c.width);
        EXPECT_EQ(area.Height, c.height);
    }
    // An explicit area: 2 mm / 0.01 = 200 columns and 1.5 mm / 0.03 = 50 rows; PixelY is left as
    // given.
    ImageToImageArea area{-1, -1, 1, 0.5, 0.01, 0.03, 0, 0};
    UpdateImageToImageSize(area);
    EXPECT_EQ(area.Width, 200);
    EXPECT_EQ(area.Height, 50);
    EXPECT_EQ(area.PixelY, 0.03);
}

TEST_F(ImageToImageTest, PointInTheNewImageMapsBackToImage2WithAndWithoutFlip)
{
    ImageToImagePairs pairs;
    CollectImageToImagePairs(*image1_, *image2_, {0, 1, 2, 3, 4, 5}, {11, 12, 13, 14, 15, 16}, pairs);
    const ImageToImageFit fit = FitImageToImage(rmProjective, 1, pairs);
    ASSERT_EQ(fit.Status, 0);
    ImageToImageArea area;
    ASSERT_TRUE(SetImageToImageArea(ioSizeImage2, *image1_, *image2_, nullptr, area));
    double rowWithout = 0, rowWith = 0;
    for (const bool flip : {false, true}) {
        int status = -5;
        // Built with the distortion-free option, once unflipped and once with flipped rows.
        auto record = CreateImageToImageRecord(*image1_, *image2_, fit, area, rmProjective, 1, true, flip, nullptr,
                                               nullptr, status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Orientation.Exterior.CoordSystem, 3);
        for (const imageToImageMark& m : {kImageToImageMarks[0], kImageToImageMarks[2]}) {
            // Where the spot lies in the new picture, near where the block expects it.
            double column = 0, row = 0;
            // The record's projective parameters send Image-2 mm to the pixel where the spot
            // should appear, which is the search start.
            ProjectiveTransformXY(column, row, record->Orientation.Exterior.ProjectivePar, m.x, m.y);
            double spotColumn = 0, spotRow = 0;
            // Searching 8 pixels round that place allows for how far the drawn spot lies from the
            // expected pixel.
            ASSERT_TRUE(spotCentre(*record, area, column, row, 8, spotColumn, spotRow)) << flip;
            double X = 0, Y = 0;
            // Mapping the found centre back must land within 0.02 mm, one Image-2 pixel, of the
            // mark.
            ASSERT_TRUE(ProjectiveInverseXY(X, Y, record->Orientation.Exterior.ProjectivePar, spotColumn, spotRow));
            EXPECT_NEAR(X, m.x, 0.02) << "flip " << flip << " point " << m.number;
            EXPECT_NEAR(Y, m.y, 0.02) << "flip " << flip << " point " << m.number;
            if (m.number == 11)
                (flip ? rowWith : rowWithout) = spotRow;
        }
    }
    // Mark 11's rows in the two pictures add up to about Height - 1 (239 here), as they would if
    // one picture were the other upside down.
    EXPECT_NEAR(rowWith + rowWithout, area.Height - 1, 1.0);  // the two pictures are mirrored
    // Mark 11 sits 0.9 mm below the top edge, about 45 rows from one edge and 194 from the other,
    // so the gap is near 150 rows. This rules out both runs giving the same picture.
    EXPECT_GT(std::abs(rowWith - rowWithout), 50.0);
}

TEST_F(ImageToImageTest, PointMeasuredInTheNewImageGivesImage2sCorrectedCoordinates)
{
    // Image 2 with a principal point and radial distortion in mm: its points 11..16 lie at their
    // listed (distorted) places; the ideal place is their distortion-corrected coordinates.
    InteriorOrientation& io2 = image2_->Orientation.Interior;
    // A principal point offset and one radial term (A1) on Image 2, so listed and ideal places
    // differ.
    io2.Xh = 0.1;
    io2.Yh = -0.06;
    io2.A1 = 5e-4;
    ImageToImagePairs pairs;
    CollectImageToImagePairs(*image1_, *image2_, {0, 1, 2, 3, 4, 5}, {11, 12, 13, 14, 15, 16}, pairs);
    const ImageToImageFit fit = FitImageToImage(rmProjective, 1, pairs);
    ASSERT_EQ(fit.Status, 0);
    ImageToImageArea area;
    ASSERT_TRUE(SetImageToImageArea(ioSizeImage2, *image1_, *image2_, nullptr, area));
    const struct {
        bool distortionFree, flip;
    } cases[] = {{false, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "distortion-free " << c.distortionFree << " flip " << c.flip);
        int status = -5;
        auto record = CreateImageToImageRecord(*image1_, *image2_, fit, area, rmProjective, 1, c.distortionFree,
                                               c.flip, nullptr, nullptr, status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(record);
        // The plane-to-pixel block for this area and flip, used only to find where to start
        // searching.
        const TransParameterSet rows = ImageToImagePlaneBlock(area, c.flip);
        for (const imageToImageMark& m : kImageToImageMarks) {
            ImagePointRecord listed, ideal;
            listed.X = m.x;
            listed.Y = m.y;
            InteriorOrientation own = io2;
            // The ideal place is the mark's listed place after correction with Image 2's own
            // interior orientation.
            CorrectDistortion(listed, ideal, own, LayoutSettings.ImageCorrections);
            // The spot's centre in the new picture, searched round the pixel its listed place has.
            double column = 0, row = 0;
            ProjectiveTransformXY(column, row, rows, m.x, m.y);
            ImagePointRecord pixel, measured, corrected;
            ASSERT_TRUE(spotCentre(*record, area, column, row, 9, pixel.X, pixel.Y)) << m.number;
            // Measured there: pixel -> image coordinates -> corrected -> the plane (Image 2's ideal frame).
            TransformPointAffineInverse(pixel, measured, record->Orientation.ImageToPixel);
            InteriorOrientation interior = record->Orientation.Interior;
            CorrectDistortion(measured, corrected, interior, LayoutSettings.ImageCorrections);
            double X = 0, Y = 0;
            ASSERT_TRUE(ProjectiveInverseXY(X, Y, record->Orientation.Exterior.ProjectivePar, corrected.X,
                                            corrected.Y));
            EXPECT_NEAR(X, ideal.X, 0.02) << m.number;
            EXPECT_NEAR(Y, ideal.Y, 0.02) << m.number;
        }
    }
}

TEST_F(ImageToImageTest, MissingPicturesAndUnavailableMethods)
{
    ImageToImageFit fit;
    ImageToImageArea area{-1, -1, 1, 1, 0.1, 0.1, 20, 20};
    TImageRecord target;
    target.Picture = CreateImage(IF_GREY8, 20, 20, 0);
    // A missing source or target picture gives -1. An unsupported method gives 2016 even though
    // the fit is default-constructed.
    EXPECT_EQ(ResampleImageToImage(nullptr, &target, area, fit, rmProjective, 1, true, false, nullptr), -1);
    EXPECT_EQ(ResampleImageToImage(image1_.get(), nullptr, area, fit, rmProjective, 1, true, false, nullptr), -1);
    EXPECT_EQ(ResampleImageToImage(image1_.get(), &target, area, fit, rmBilinear, 1, true, false, nullptr), 2016);
    EXPECT_EQ(ImageToImageName(3, 8), "Rectification from image 3 to 8");
}

TEST_F(ImageToImageTest, RowSamplingEqualsThePerPixelLoop)
{
    // Byte for byte the plain per-pixel loop: grey and colour pictures of odd sizes (and one of a
    // single pixel), a colour source into a grey target (the per-point path), the three fits, with and
    // without distortion terms on both sides, flipped rows, every resampling and an unknown one, an
    // area reaching beyond the source, 1 and 3 threads. The background is not grey, so mapped pixels
    // outside the source (its red byte in grey) differ from the cleared ones (the mean).
    struct Source {
        const char* name;
        int width, height;
        TmcmImageFormat format, target;
    };
    const Source sources[] = {{"grey", 161, 119, IF_GREY8, IF_GREY8},
                              {"colour", 161, 119, IF_RGB24, IF_RGB24},
                              {"grey 1x1", 1, 1, IF_GREY8, IF_GREY8},
                              {"colour into grey", 53, 41, IF_RGB24, IF_GREY8}};
    ImageToImagePairs pairs;
    CollectImageToImagePairs(*image1_, *image2_, {0, 1, 2, 3, 4, 5}, {11, 12, 13, 14, 15, 16}, pairs);
    struct Fit {
        std::uint8_t method;
        int order;
    };
    const Fit fits[] = {{rmProjective, 1}, {rmAffine, 1}, {rmPolynomial, 2}};
    // The area reaches past the source's ±3.2 x ±2.4 mm, so some mapped pixels fall outside it.
    // Its size, 67 x 49, is given directly rather than computed.
    const ImageToImageArea area{-3.5, -2.7, 3.3, 2.5, 0.1, 0.1, 67, 49};
    // A non-grey background tells cleared pixels apart from mapped-but-outside ones in the
    // comparison.
    LayoutSettings.BackgroundColor = ComposeColor(200, 30, 90);
    for (const Source& s : sources) {
        TImageRecord source;
        source.Orientation = image1_->Orientation;
        // Seeding with width + height gives each source the same random content on every run.
        source.Picture = resampleref::RandomPicture(s.width, s.height, s.format, unsigned(s.width + s.height));
        // Pixel sizes chosen so every source spans 6.4 x 4.8 mm whatever its pixel count.
        SetImageToPixelTransform(s.width, s.height, source.Orientation.ImageToPixel, 6.4 / s.width, 4.8 / s.height);
        TImageRecord target;
        target.Orientation = image2_->Orientation;
        for (const Fit& f : fits) {
            // Each fit gets a fresh copy of the pairs.
            ImageToImagePairs copy = pairs;
            const ImageToImageFit fit = FitImageToImage(f.method, f.order, copy);
            ASSERT_EQ(fit.Status, 0);
            for (const bool distorted : {false, true}) {
                LayoutSettings.ImageCorrections = distorted ? DistortionAll : 0;
                source.Orientation.Interior.A1 = distorted ? 2e-3 : 0.0;
                target.Orientation.Interior.A1 = distorted ? -1e-3 : 0.0;
                for (const bool distortionFree : {false, true})
                    for (const bool flip : {false, true})
                        for (const int method : {0, 1, 2, 5}) {
                            FunctionSettings.ResamplingType = method;
                            TImageRecord expected;
                            expected.Orientation = target.Orientation;
                            expected.Picture = std::make_unique<TmcmImage>(area.Width, area.Height, s.target);
                            // The reference picture from the per-pixel loop in resampleref, made
                            // once per setting and compared against both thread counts.
                            resampleref::ImageToImage(source, expected, area, fit, f.method, f.order, distortionFree,
                                                      flip);
                            for (const int threads : {1, 3}) {
                                SetRectificationThreads(threads);
                                // A new cleared target for each thread count, so the 3-thread run
                                // cannot pass on bytes left by the 1-thread run.
                                target.Picture = CreateImage(s.target, area.Width, area.Height, 0);
                                ASSERT_EQ(ResampleImageToImage(&source, &target, area, fit, f.method, f.order,
                                                               distortionFree, flip, nullptr),
                                          0);
                                // Byte-for-byte equality. The message names every loop variable so
                                // a failing combination can be found.
                                ASSERT_TRUE(resampleref::SameBytes(*target.Picture, *expected.Picture))
                                    << s.name << ", fit " << int(f.method) << (distorted ? ", distorted" : "")
                                    << (distortionFree ? ", distortion-free" : "") << (flip ? ", flipped" : "")
                                    << ", method " << method << ", " << threads << " threads";
                            }
                        }
            }
        }
    }
}

}  // namespace
