#include <gtest/gtest.h>

#include "CameraModel.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "Rectification.h"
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
constexpr int kTargetWidth = 550, kTargetHeight = 400;

// The three photographs with their plane projective and second-order polynomial fits.
const std::vector<TImageRecord*>& BoardImages() {
    static std::vector<std::unique_ptr<TImageRecord>> owned;
    static std::vector<TImageRecord*> images;
    if (images.empty()) {
        for (int station = 0; station < 3; ++station) {
            auto image = scene::PhotographBoard(station);
            XYcoordinates imagePoints, planePoints;
            scene::BoardControlPoints(*image, imagePoints, planePoints);
            int n = int(imagePoints.size());
            double sigma = 0;
            int status = -1;
            PolynomialCoefficients y{};
            ComputeTransformation2D(imagePoints, planePoints, 8, 0, sigma, status, n, y,
                                    image->Orientation.Exterior.ProjectivePar, 1);
            EXPECT_EQ(status, 0);
            PolynomialTransformation2D(imagePoints, planePoints, nullptr, 2, n, image->Orientation.PolynomialParX.edit(), y,
                                       sigma, nullptr, false, status);
            EXPECT_EQ(status, 0);
            std::copy(y.begin(), y.end(), image->Orientation.PolynomialParY.edit().begin());
            images.push_back(image.get());
            owned.push_back(std::move(image));
        }
    }
    return images;
}

std::unique_ptr<TImageRecord> BoardTarget() {
    auto target = std::make_unique<TImageRecord>();
    target->Picture = std::make_unique<TmcmImage>(kTargetWidth, kTargetHeight, IF_GREY8);
    return target;
}

RectificationParameters BoardRun(const std::vector<TImageRecord*>& images, TImageRecord* target, int code) {
    RectificationParameters p;
    p.Images = images;
    p.Target = target;
    p.Area.SpacingX = p.Area.SpacingY = kSceneStep;
    p.Area.MinX = kSceneU0;
    p.Area.MinY = kSceneV0;
    p.Area.MaxX = kSceneU0 + (kTargetWidth - 0.5) * kSceneStep;
    p.Area.MaxY = kSceneV0 + (kTargetHeight - 0.5) * kSceneStep;
    p.Area.MinZ = 0.0;
    p.Resampling = 1;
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
    const int corners = (scene::kSquaresX - 1) * (scene::kSquaresY - 1);
    for (int station : {0, 2}) {
        TImageRecord* image = BoardImages()[size_t(station)];
        for (int code : {int(rmProjective), int(rmExteriorOrientation)}) {
            SCOPED_TRACE(testing::Message() << "station " << station << ", code " << code);
            const auto target = BoardTarget();
            ASSERT_EQ(RectifyImages(BoardRun({image}, target.get(), code), nullptr), 0);
            int found = 0;
            const double worst = WorstSceneCornerError(*target->Picture, found);
            EXPECT_EQ(found, corners);
            EXPECT_LT(worst, 0.5);
        }
        // The same through the single-image entry with the global settings.
        SCOPED_TRACE(testing::Message() << "station " << station << ", single image");
        FunctionSettings.RectificationOptions.RectificationMethod = rmExteriorOrientation;
        FunctionSettings.ResamplingType = 1;
        LayoutSettings.ImageCorrections = scene::kFlags;
        PointListSettings area;
        area.MinX = kSceneU0;
        area.MinY = kSceneV0;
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
    p.DistortionFlags = 0;
    ASSERT_EQ(RectifyImages(p, nullptr), 0);
    int found = 0;
    EXPECT_GT(WorstSceneCornerError(*target->Picture, found), 1.0);
}

namespace {

// The run as the engine's description reads, pixel by pixel through the shared helpers, for single
// image mode: the first image that covers a pixel supplies it.
void OracleRun(const RectificationParameters& p, TmcmImage& picture) {
    picture.Fill(p.FillColor);
    const int w = picture.Width(), h = picture.Height();
    double v = p.Area.MinY;
    for (int i = p.Window.top(); i <= p.Window.bottom() && v <= p.Area.MaxY; ++i, v += p.Area.SpacingY) {
        double u = p.Area.MinX;
        for (int j = p.Window.left(); j <= p.Window.right() && u <= p.Area.MaxX; ++j, u += p.Area.SpacingX) {
            for (TImageRecord* image : p.Images) {
                ImagePointRecord x;
                ImagePointRecord plane;
                plane.X = u;
                plane.Y = v;
                const ImageParameterSet& S = image->Orientation;
                if (p.Options.RectificationMethod == rmPolynomial) {
                    PolynomialTransformPoint(plane, p.PolynomialDegree, S.PolynomialParX.get(), S.PolynomialParY.get(), x);
                } else if (p.Options.RectificationMethod == rmExteriorOrientation) {
                    ObjectPointRecord P;
                    P.X = u;
                    P.Y = v;
                    P.Z = p.Area.MinZ;
                    if (!ObjectToImage(P, S, x)) continue;
                } else if (!PlaneProjectiveForward(plane, x, S)) {
                    continue;
                }
                if (!IsInImageFormat(*image, x, 0.1)) continue;
                InteriorOrientation io = S.Interior;
                ImagePointRecord distorted, pixel;
                ApplyDistortion(x, distorted, io, p.DistortionFlags);
                if (!IsInImageFormat(*image, distorted, 0.0)) continue;
                TransformPointAffine(distorted, pixel, S.ImageToPixel);
                if (!IsInResamplingArea(*image, pixel, p.Resampling)) continue;
                const TColor value = InterpolatePixel(*image->Picture, pixel, p.Resampling, p.FillColor);
                const int column = p.MirrorColumns ? w - 1 - j : j, row = p.MirrorRows ? h - 1 - i : i;
                picture.ScanLine(row)[column] = std::uint8_t(value);
                break;
            }
        }
    }
}

bool SamePixels(const TmcmImage& a, const TmcmImage& b) {
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width())) != 0) return false;
    return true;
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
        auto p = BoardRun(BoardImages(), target.get(), c.code);
        p.Resampling = std::uint8_t(c.resampling);
        p.PolynomialDegree = 2;
        p.Window = c.window;
        p.MirrorColumns = c.mirrorColumns;
        p.MirrorRows = c.mirrorRows;
        // The views cover parts of a larger area: several images share the work, some pixels none.
        p.Area.MinX = -1.6;
        p.Area.MinY = -0.7;
        p.Area.SpacingX = p.Area.SpacingY = 0.008;
        p.Area.MaxX = p.Area.MinX + kTargetWidth * 0.008;
        p.Area.MaxY = p.Area.MinY + kTargetHeight * 0.008;
        ASSERT_EQ(RectifyImages(p, nullptr), 0);
        TmcmImage expected(kTargetWidth, kTargetHeight, IF_GREY8);
        OracleRun(p, expected);
        EXPECT_TRUE(SamePixels(*target->Picture, expected));
    }
}

TEST_F(RectificationScene, ThreadsGiveTheSamePicture) {
    for (int combination : {int(ccMean), int(ccMedian), int(ccBestAngle)}) {
        SCOPED_TRACE(combination);
        std::unique_ptr<TImageRecord> first;
        for (int threads : {1, 2, 8}) {
            SetRectificationThreads(threads);
            auto target = BoardTarget();
            auto p = BoardRun(BoardImages(), target.get(), rmExteriorOrientation);
            p.Options.RectificationMode = 1;
            p.Combination = std::uint8_t(combination);
            ASSERT_EQ(RectifyImages(p, nullptr), 0);
            if (!first)
                first = std::move(target);
            else
                EXPECT_TRUE(SamePixels(*first->Picture, *target->Picture)) << threads << " threads";
        }
    }
}
