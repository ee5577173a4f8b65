/*
 * Checks rectification against the synthetic board scene. BoardImages renders the three
 * photographs once, fits a projective and a second-order polynomial mapping to each, and caches
 * them. BoardRun turns an image list, a target and a method code into parameters for the 550 x 400
 * target at 2 mm per pixel. The tests check corner accuracy and that the lens distortion matters.
 * They also check that the engine equals rectref's per-pixel reference across methods,
 * resamplings, windows, mirroring, mosaics, colour formats and thread counts. The fixture resets
 * the global settings and thread count around each test because several tests change them.
 */
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "RectificationReference.h"
#include "RectificationScene.h"
#include "Settings.h"
#include "Trans2D.h"
#include "Transform2D.h"

#include <QRect>

#include <cstring>
#include <memory>

namespace {

// The rectified area: the board less 5 cm on each side, 2 mm per pixel.
constexpr double kSceneU0 = 0.05, kSceneV0 = 0.05, kSceneStep = 0.002;
// 550 x 0.002 = 1.1 m and 400 x 0.002 = 0.8 m, so the area runs from 0.05 to 1.15 by 0.05 to 0.85.
constexpr int kTargetWidth = 550, kTargetHeight = 400;

// A colour picture of a grey one with three different channels: blue the grey value, green its
// complement, red a mix with the column.
std::unique_ptr<TmcmImage> Tinted(const TmcmImage& grey) {
    auto colour = std::make_unique<TmcmImage>(grey.Width(), grey.Height(), IF_RGB24);
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) {
            const int g = grey.ScanLine(y)[x];
            std::uint8_t* p = colour->ScanLine(y) + 3 * x;
            p[0] = std::uint8_t(g);
            p[1] = std::uint8_t(255 - g);
            // The red channel wraps at 256 through the mask; the three channels differ so that
            // mixed-up channels show.
            p[2] = std::uint8_t((3 * g + x) & 0xFF);
        }
    return colour;
}

// The three photographs with their plane projective and second-order polynomial fits; colour: the
// same with tinted pictures.
const std::vector<TImageRecord*>& BoardImages(bool colour = false) {
    // Index 0 holds grey pictures and index 1 tinted ones. Each set is built on the first call and
    // kept for the process, so the returned pointers stay valid across tests.
    static std::vector<std::unique_ptr<TImageRecord>> owned[2];
    static std::vector<TImageRecord*> lists[2];
    std::vector<TImageRecord*>& images = lists[colour ? 1 : 0];
    if (images.empty()) {
        for (int station = 0; station < 3; ++station) {
            auto image = scene::PhotographBoard(station);
            if (colour) image->Picture = Tinted(*image->Picture);
            XYcoordinates imagePoints, planePoints;
            // Control points are ideal image coordinates paired with board positions in metres, so
            // the fits map distortion-free image coordinates to the plane.
            scene::BoardControlPoints(*image, imagePoints, planePoints);
            int n = int(imagePoints.size());
            double sigma = 0;
            int status = -1;
            PolynomialCoefficients y{};
            // The projective fit is written into the exterior orientation's ProjectivePar; y only
            // receives the fit's second output here and is reused below.
            ComputeTransformation2D(imagePoints, planePoints, 8, 0, sigma, status, n, y,
                                    image->Orientation.Exterior.ProjectivePar, 1);
            EXPECT_EQ(status, 0);
            // Degree 2 fit: X coefficients go straight into PolynomialParX, Y coefficients come
            // back in y and are copied into PolynomialParY.
            PolynomialTransformation2D(imagePoints, planePoints, nullptr, 2, n, image->Orientation.PolynomialParX.edit(), y,
                                       sigma, nullptr, false, status);
            EXPECT_EQ(status, 0);
            std::copy(y.begin(), y.end(), image->Orientation.PolynomialParY.edit().begin());
            images.push_back(image.get());
            owned[colour ? 1 : 0].push_back(std::move(image));
        }
    }
    return images;
}

std::unique_ptr<TImageRecord> BoardTarget(TmcmImageFormat format = IF_GREY8) {
    auto target = std::make_unique<TImageRecord>();
    target->Picture = std::make_unique<TmcmImage>(kTargetWidth, kTargetHeight, format);
    return target;
}

RectificationParameters BoardRun(const std::vector<TImageRecord*>& images, TImageRecord* target, int code) {
    RectificationParameters p;
    p.Images = images;
    p.Target = target;
    p.Area.SpacingX = p.Area.SpacingY = kSceneStep;
    p.Area.MinX = kSceneU0;
    p.Area.MinY = kSceneV0;
    // Max lies half a step past the last pixel centre: 0.05 + 549.5 x 0.002 = 1.149.
    p.Area.MaxX = kSceneU0 + (kTargetWidth - 0.5) * kSceneStep;
    p.Area.MaxY = kSceneV0 + (kTargetHeight - 0.5) * kSceneStep;
    p.Area.MinZ = 0.0;
    p.Area.PixelWidth = kTargetWidth;
    p.Area.PixelHeight = kTargetHeight;
    // Resampling 1 is the bilinear case in the case names below (0 nearest, 2 bicubic).
    p.Resampling = 1;
    // A pure red fill stands out from every board grey in a failed run.
    p.FillColor = ComposeColor(255, 0, 0);
    p.Window = QRect(0, 0, kTargetWidth, kTargetHeight);
    p.Options.RectificationMethod = std::uint8_t(code);
    p.DistortionFlags = scene::kFlags;
    return p;
}

// Largest distance of a measured board corner from where the rectified picture should show it;
// every inner corner must be found.
double WorstSceneCornerError(const TmcmImage& picture, int& found) {
    double worst = 0.0;
    found = 0;
    for (int l = 1; l < scene::kSquaresY; ++l)
        for (int k = 1; k < scene::kSquaresX; ++k) {
            const double X = k * scene::kSquare, Y = l * scene::kSquare;
            double column = 0, row = 0;
            if (!scene::MeasureCorner(picture, kSceneU0, kSceneV0, kSceneStep, X, Y, column, row)) continue;
            ++found;
            // Expected position of corner (X, Y): for (0.1, 0.1) that is column 25, row 25.
            // Corners not found leave worst unchanged, so callers must also check found.
            worst = std::max(worst, std::hypot(column - (X - kSceneU0) / kSceneStep, row - (Y - kSceneV0) / kSceneStep));
        }
    return worst;
}

class RectificationScene : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        ResetRectificationThreads();
    }
    void TearDown() override {
        ResetSettings();
        ResetRectificationThreads();
    }
};

}  // namespace

TEST_F(RectificationScene, ObliquePhotographOfACheckerboardRectifiesBackToIt) {
    // 11 x 8 = 88 inner corners.
    const int corners = (scene::kSquaresX - 1) * (scene::kSquaresY - 1);
    for (int station : {0, 2}) {
        TImageRecord* image = BoardImages()[size_t(station)];
        for (int code : {int(rmProjective), int(rmExteriorOrientation)}) {
            SCOPED_TRACE(testing::Message() << "station " << station << ", code " << code);
            const auto target = BoardTarget();
            // Each of the two plane methods, with the distortion terms, must place every corner
            // within half a pixel (1 mm).
            ASSERT_EQ(RectifyImages(BoardRun({image}, target.get(), code), nullptr), 0);
            int found = 0;
            const double worst = WorstSceneCornerError(*target->Picture, found);
            EXPECT_EQ(found, corners);
            EXPECT_LT(worst, 0.5);
        }
        // The same through the single-image entry with the global settings.
        SCOPED_TRACE(testing::Message() << "station " << station << ", single image");
        // RectifySingleImage reads its method, resampling and distortion flags from the global
        // settings rather than from parameters.
        FunctionSettings.RectificationOptions.RectificationMethod = rmExteriorOrientation;
        FunctionSettings.ResamplingType = 1;
        LayoutSettings.ImageCorrections = scene::kFlags;
        PointListSettings area;
        area.MinX = kSceneU0;
        area.MinY = kSceneV0;
        // Unlike BoardRun, the maximum here is a whole pixel count past the minimum.
        area.MaxX = kSceneU0 + kTargetWidth * kSceneStep;
        area.MaxY = kSceneV0 + kTargetHeight * kSceneStep;
        area.MinZ = 0.0;
        const auto target = BoardTarget();
        ASSERT_EQ(RectifySingleImage(image, target.get(), area, nullptr, nullptr, nullptr, nullptr), 0);
        int found = 0;
        const double worst = WorstSceneCornerError(*target->Picture, found);
        EXPECT_EQ(found, corners);
        EXPECT_LT(worst, 0.5);
    }
}

TEST_F(RectificationScene, IgnoringTheLensDistortionMissesTheCorners) {
    // The check above has teeth: the same run without the distortion terms is off by pixels.
    const auto target = BoardTarget();
    auto p = BoardRun({BoardImages()[0]}, target.get(), rmExteriorOrientation);
    // Distortion flags 0 sample the photograph where a distortion-free camera would image each
    // point. found is not checked, only that the worst corner moves more than a pixel.
    p.DistortionFlags = 0;
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    int found = 0;
    EXPECT_GT(WorstSceneCornerError(*target->Picture, found), 1.0);
}

namespace {

// The views cover parts of a larger area: several images share the work, some pixels none.
void WideArea(RectificationParameters& p, const QRect& window, bool mirrorColumns, bool mirrorRows) {
    p.Window = window;
    p.MirrorColumns = mirrorColumns;
    p.MirrorRows = mirrorRows;
    // The area spans -1.6 to 2.8 by -0.7 to 2.5 at 8 mm (550 x 0.008 = 4.4, 400 x 0.008 = 3.2),
    // well beyond the 1.2 x 0.9 board.
    p.Area.MinX = -1.6;
    p.Area.MinY = -0.7;
    p.Area.SpacingX = p.Area.SpacingY = 0.008;
    p.Area.MaxX = p.Area.MinX + kTargetWidth * 0.008;
    p.Area.MaxY = p.Area.MinY + kTargetHeight * 0.008;
}

bool SamePixels(const TmcmImage& a, const TmcmImage& b) {
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * size_t(a.BytesPerPixel())) != 0) return false;
    return true;
}

// The run's picture against the per-pixel reference's.
void ExpectTheReferencePicture(const RectificationParameters& p) {
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    // The reference picture has the target's size and format; rectref::ReferenceRectify fills it
    // from the same parameters.
    TmcmImage expected(kTargetWidth, kTargetHeight, p.Target->Picture->ImageFormat());
    rectref::ReferenceRectify(p, expected);
    EXPECT_TRUE(SamePixels(*p.Target->Picture, expected));
}

}  // namespace

TEST_F(RectificationScene, EveryPixelAsTheStepByStepEvaluationGivesIt) {
    struct Case {
        const char* name;
        int code;
        int resampling;
        QRect window;
        bool mirrorColumns, mirrorRows;
    };
    const QRect whole(0, 0, kTargetWidth, kTargetHeight);
    // Inclusive corners: 444 x 313 pixels, starting at column 37, row 21.
    const QRect part(QPoint(37, 21), QPoint(480, 333));
    const Case cases[] = {
        {"projective, bilinear", rmProjective, 1, whole, false, false},
        {"projective, nearest, part, mirrored", rmProjective, 0, part, true, true},
        {"polynomial, bicubic", rmPolynomial, 2, whole, false, false},
        {"exterior orientation, bicubic, mirrored columns", rmExteriorOrientation, 2, whole, true, false},
        {"exterior orientation, nearest, part", rmExteriorOrientation, 0, part, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = BoardTarget();
        // All three board images, so pixels of the wide area are shared among them or covered by
        // none.
        auto p = BoardRun(BoardImages(), target.get(), c.code);
        p.Resampling = std::uint8_t(c.resampling);
        // Degree 2 matches the polynomial fitted in BoardImages.
        p.PolynomialDegree = 2;
        WideArea(p, c.window, c.mirrorColumns, c.mirrorRows);
        ExpectTheReferencePicture(p);
    }
}

// Without distortion terms the plane methods sample whole chunks of a row at once: every resampling,
// grey and colour sources into grey and colour targets, one image or the first of three that covers
// a pixel, whole and part windows (one reaching left of the target), mirrored or not.
TEST_F(RectificationScene, RowSamplingGivesWhatThePerPixelEvaluationGives) {
    struct Case {
        const char* name;
        bool allImages;
        QRect window;
        bool mirrorColumns, mirrorRows;
    };
    const QRect whole(0, 0, kTargetWidth, kTargetHeight);
    const Case cases[] = {
        {"one image", false, whole, false, false},
        {"three images", true, whole, false, false},
        {"three images, part, mirrored", true, QRect(QPoint(37, 21), QPoint(480, 333)), true, true},
        {"one image, window from left of the target", false, QRect(QPoint(-9, 0), QPoint(300, 50)), false, false},
    };
    // 4 cases x 3 resamplings x 2 sources x 2 target formats make 48 runs.
    for (const Case& c : cases)
        for (int resampling = 0; resampling <= 2; ++resampling)
            for (const bool colourSource : {false, true})
                for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", resampling " << resampling
                                                    << (colourSource ? ", colour source" : ", grey source")
                                                    << (format == IF_RGB24 ? ", colour target" : ", grey target"));
                    const auto target = BoardTarget(format);
                    const std::vector<TImageRecord*>& all = BoardImages(colourSource);
                    // all[1] is the photograph from station 1.
                    auto p = BoardRun(c.allImages ? all : std::vector<TImageRecord*>{all[1]}, target.get(), rmProjective);
                    // Without distortion terms the row-chunk sampling applies, which is the path
                    // this test compares.
                    p.DistortionFlags = 0;
                    p.Resampling = std::uint8_t(resampling);
                    WideArea(p, c.window, c.mirrorColumns, c.mirrorRows);
                    p.FillColor = ComposeColor(200, 30, 90);
                    ExpectTheReferencePicture(p);
                }
}

TEST_F(RectificationScene, ThreadsGiveTheSamePicture) {
    // The mosaics, and the first covering image sampled by rows (colour, no distortion terms).
    for (int combination : {int(ccMean), int(ccMedian), int(ccBestAngle), -1}) {
        SCOPED_TRACE(combination);
        std::unique_ptr<TImageRecord> first;
        for (int threads : {1, 2, 8}) {
            SetRectificationThreads(threads);
            const bool rows = combination < 0;
            auto target = BoardTarget(rows ? IF_RGB24 : IF_GREY8);
            auto p = BoardRun(BoardImages(rows), target.get(), rows ? rmProjective : rmExteriorOrientation);
            if (rows) {
                p.DistortionFlags = 0;
                p.Resampling = 2;
            } else {
                p.Options.RectificationMode = 1;
                p.Combination = std::uint8_t(combination);
            }
            ASSERT_EQ(RectifyImages(p, nullptr), 0);
            // The 1-thread picture is kept and each later thread count must match it byte for
            // byte.
            if (!first)
                first = std::move(target);
            else
                EXPECT_TRUE(SamePixels(*first->Picture, *target->Picture)) << threads << " threads";
        }
    }
}

namespace {

// Board photograph 2 with its picture short of 40 columns and rows: positions there pass the
// resampling area but not the picture, where the sampler gives the fill colour.
TImageRecord* CroppedBoardImage() {
    static const std::unique_ptr<TImageRecord> image = [] {
        const TImageRecord& board = *BoardImages()[2];
        auto copy = std::make_unique<TImageRecord>();
        copy->Orientation = board.Orientation;
        copy->Picture = std::make_unique<TmcmImage>(1, 1, IF_GREY8);
        // Inclusive corner (W - 41, H - 41) keeps W - 40 columns and H - 40 rows, 860 x 560 of the
        // 900 x 600 photograph.
        CropImage(board.Picture.get(), copy->Picture.get(),
                  QRect(QPoint(0, 0), QPoint(board.Picture->Width() - 41, board.Picture->Height() - 41)));
        return copy;
    }();
    return image.get();
}

}  // namespace

// The mappings (projective block, polynomial, collinearity), with and without distortion terms, single
// image and every mosaic, into a larger area than the photographs cover: the engine's picture equals
// the per-pixel reference for each resampling, grey and colour sources and targets, 1 and 3 threads.
// "mixed": a grey, a colour and a cropped grey photograph together.
TEST_F(RectificationScene, EveryMethodAndMosaicEqualsThePerPixelReference) {
    constexpr int kSingle = rectref::kSingleImage;
    struct Case {
        const char* name;
        int code;
        int combination;  // kSingle: single-image mode
        bool distorts;
        bool mixed;
        QRect window;
        bool mirrorColumns, mirrorRows;
        int threads;
    };
    const QRect whole(0, 0, kTargetWidth, kTargetHeight);
    const QRect part(QPoint(37, 21), QPoint(480, 333));
    const QRect fromLeft(QPoint(-9, 3), QPoint(300, 90));
    const Case cases[] = {
        {"projective, mean, distorting", rmProjective, ccMean, true, false, whole, false, false, 1},
        {"projective, median, mirrored", rmProjective, ccMedian, false, false, whole, true, true, 3},
        {"projective, first image, distorting, part", rmProjective, ccFirstImage, true, false, part, false, false,
         3},
        {"projective, single image, distorting, from left", rmProjective, kSingle, true, false, fromLeft, false,
         false, 1},
        {"affine code, maximum", rmAffine, ccMaximum, false, false, whole, false, false, 1},
        {"similarity code, median, distorting, from left", rmSimilarity, ccMedian, true, false, fromLeft, true,
         false, 3},
        {"polynomial, minimum, distorting", rmPolynomial, ccMinimum, true, false, whole, false, false, 3},
        {"polynomial, single image, part, mirrored", rmPolynomial, kSingle, true, false, part, true, false, 1},
        {"exterior orientation, best angle, mirrored rows", rmExteriorOrientation, ccBestAngle, true, false, whole,
         false, true, 3},
        {"exterior orientation, single image", rmExteriorOrientation, kSingle, false, false, whole, false, false, 3},
        {"exterior orientation, mean, mixed", rmExteriorOrientation, ccMean, true, true, whole, false, false, 3},
        {"projective, first image, mixed, part", rmProjective, ccFirstImage, false, true, part, false, false, 1},
        {"projective, single image, mixed", rmProjective, kSingle, true, true, whole, true, true, 3},
    };
    for (const Case& c : cases)
        for (int resampling = 0; resampling <= 2; ++resampling)
            for (const bool colourSource : {false, true})
                for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24}) {
                    // A mixed case uses its own fixed sources, so the colour-source loop would
                    // repeat it: 10 cases x 12 + 3 x 6 = 138 runs.
                    if (c.mixed && colourSource) continue;
                    SCOPED_TRACE(testing::Message() << c.name << ", resampling " << resampling
                                                    << (colourSource ? ", colour source" : ", grey source")
                                                    << (format == IF_RGB24 ? ", colour target" : ", grey target"));
                    SetRectificationThreads(c.threads);
                    const auto target = BoardTarget(format);
                    std::vector<TImageRecord*> images = BoardImages(colourSource);
                    // A grey, a colour and a cropped grey photograph, so one run mixes formats and
                    // sizes.
                    if (c.mixed) images = {BoardImages(false)[0], BoardImages(true)[1], CroppedBoardImage()};
                    auto p = BoardRun(images, target.get(), c.code);
                    p.DistortionFlags = c.distorts ? scene::kFlags : 0;
                    p.Resampling = std::uint8_t(resampling);
                    p.PolynomialDegree = 2;
                    // rectref::SetCombination sets the mosaic mode from c.combination, with
                    // kSingle for single-image mode.
                    rectref::SetCombination(p, c.combination);
                    WideArea(p, c.window, c.mirrorColumns, c.mirrorRows);
                    p.FillColor = ComposeColor(200, 30, 90);
                    ExpectTheReferencePicture(p);
                }
}
