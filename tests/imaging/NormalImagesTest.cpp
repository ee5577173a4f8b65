#include <gtest/gtest.h>

#include "CameraModel.h"
#include "ImageRecord.h"
#include "NormalImages.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Services.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "Transform2D.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The close-range synthetic camera at a twelfth of its pixels (720 x 480 of 0.05 mm), so that a
// rendered pair stays small.
constexpr int kNormalTestColumns = 720;
constexpr int kNormalTestRows = 480;
constexpr double kNormalTestPixel = 0.05;

void normalTestScale(ImageParameterSet& set)
{
    InteriorOrientation& io = set.Interior;
    io.Sx = kNormalTestColumns;
    io.Sy = kNormalTestRows;
    io.Px = io.Py = kNormalTestPixel;
    SetImageToPixelTransform(io.Sx, io.Sy, set.ImageToPixel, io.Px, io.Py);
}

// A black picture with a bright blob (Gaussian, sigma 1.2 px) on every object point the image sees.
std::unique_ptr<TImageRecord> normalTestPhotograph(const ImageParameterSet& set, const XYZcoordinates& points)
{
    auto image = std::make_unique<TImageRecord>();
    image->Orientation = set;
    image->Picture = std::make_unique<TmcmImage>(kNormalTestColumns, kNormalTestRows, IF_GREY8);
    image->Picture->SetGreyPalette();
    image->Picture->Fill(0);
    for (const ImagePointRecord& m : SyntheticPhotograph(set, points, LayoutSettings.ImageCorrections)) {
        ImagePointRecord pixel;
        TransformPointAffine(m, pixel, set.ImageToPixel);
        for (int y = int(pixel.Y) - 5; y <= int(pixel.Y) + 5; ++y)
            for (int x = int(pixel.X) - 5; x <= int(pixel.X) + 5; ++x) {
                if (x < 0 || y < 0 || x >= kNormalTestColumns || y >= kNormalTestRows)
                    continue;
                const double r2 = (x - pixel.X) * (x - pixel.X) + (y - pixel.Y) * (y - pixel.Y);
                const int value = GetGreyPixel(*image->Picture, x, y) + int(250.0 * std::exp(-r2 / (2 * 1.44)));
                SetGreyPixel(*image->Picture, x, y, std::uint8_t(std::min(255, value)));
            }
    }
    return image;
}

// The weighted centre of the bright pixels within 4 pixels of (x, y); false when there are none.
bool normalTestBlob(const TmcmImage& picture, double x, double y, double& cx, double& cy)
{
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (int r = int(std::lround(y)) - 4; r <= int(std::lround(y)) + 4; ++r)
        for (int c = int(std::lround(x)) - 4; c <= int(std::lround(x)) + 4; ++c) {
            if (c < 0 || r < 0 || c >= picture.Width() || r >= picture.Height())
                return false;  // cut by the border: no clean centre
            const double w = std::max(0, int(GetGreyPixel(picture, c, r)) - 20);
            sum += w;
            sx += w * c;
            sy += w * r;
        }
    if (sum < 500.0)
        return false;
    cx = sx / sum;
    cy = sy / sum;
    return true;
}

class NormalAbortingBar : public TevoServices {
public:
    void SetProgressPosition(int position) override
    {
        if (position > 0)
            Abort = true;
    }
    std::atomic<bool> Abort{false};
};

class NormalImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        ResetProgramState();
        LayoutSettings.ImageCorrections = DistortionAll;
        LayoutSettings.BackgroundColor = 0;
        FunctionSettings.ResamplingType = 1;
        settings.Switch();
    }
    void TearDown() override { settings.Restore(); }

    // Station 0 of the close-range field and a second image 1 m along its x axis, turned a little.
    void makePair()
    {
        points = SyntheticObjectPoints(SyntheticCameraKind::CloseRange);
        ImageParameterSet l = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, 0);
        normalTestScale(l);
        ImageParameterSet r = l;
        ExteriorOrientation& E = r.Exterior;
        E.X0 += E.RotationMatrix(1, 1);
        E.Y0 += E.RotationMatrix(2, 1);
        E.Z0 += E.RotationMatrix(3, 1);
        E.Omega += 0.02;
        E.Phi -= 0.04;
        E.Kappa += 0.03;
        RotationMatrix(E.RotationMatrix, 0, E.Omega, E.Phi, E.Kappa);
        left = normalTestPhotograph(l, points);
        right = normalTestPhotograph(r, points);
        left->ImageNumber = 1;
        right->ImageNumber = 2;
    }

    NormalSettingsBackup settings;
    XYZcoordinates points;
    std::unique_ptr<TImageRecord> left, right;
};

// The pair turned into the base system, the optimal format shared by both sides, both pictures
// resampled: every point seen in both normal-case pictures lies on one row in both, and the new
// images' orientations (back in object coordinates) put each point where its blob is.
TEST_F(NormalImagesTest, CorrespondingPointsShareARowAndTheOrientationsMeetThePictures)
{
    makePair();
    const ExteriorOrientation EL = left->Orientation.Exterior, ER = right->Orientation.Exterior;
    ExteriorOrientation ML, MR;
    ASSERT_EQ(NormalCasePair(EL, ER, ML, MR), 0);
    EXPECT_NEAR(MR.X0, 1.0, 1e-12);
    EXPECT_NEAR(MR.Y0, 0.0, 1e-12);
    EXPECT_NEAR(MR.Z0, 0.0, 1e-12);
    ML.X0 = ML.Y0 = ML.Z0 = MR.X0 = MR.Y0 = MR.Z0 = 0.0;
    left->Orientation.Exterior = ML;
    right->Orientation.Exterior = MR;

    NormalCaseArea leftArea, rightArea;
    ASSERT_TRUE(ComputeNormalFormat(nfOptimalSize, *left, *right, leftArea, rightArea));
    EXPECT_DOUBLE_EQ(leftArea.Z, left->Orientation.Interior.Ck);
    EXPECT_DOUBLE_EQ(leftArea.ResX, kNormalTestPixel);
    EXPECT_GT(leftArea.Width, 500);
    EXPECT_LT(leftArea.Width, 2000);
    rightArea = leftArea;  // the right area follows the left

    int status = -7;
    auto normalLeft = CreateNormalImage(left.get(), leftArea, 1.0, EL, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    auto normalRight = CreateNormalImage(right.get(), rightArea, 1.0, ER, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(normalLeft && normalRight);
    EXPECT_EQ(normalLeft->Picture->Width(), leftArea.Width);
    EXPECT_EQ(normalLeft->Picture->Height(), leftArea.Height);
    EXPECT_EQ(normalLeft->Orientation.Exterior.CoordSystem, 2);

    // Where each point should be in both normal-case pictures; points whose blobs run into another
    // point's (a post in front of a ground point) have no clean centre and are left out.
    std::vector<std::array<ImagePointRecord, 2>> places;
    std::vector<bool> projected;
    for (const ObjectPointRecord& P : points) {
        std::array<ImagePointRecord, 2> pixel;
        ImagePointRecord imagePoint;
        projected.push_back(ProjectObjectPoint(*normalLeft, P, imagePoint, true, pixel[0]) &&
                            ProjectObjectPoint(*normalRight, P, imagePoint, true, pixel[1]));
        places.push_back(pixel);
    }
    int pairs = 0;
    double worstRow = 0.0, worstPlace = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!projected[i])
            continue;
        bool crowded = false;
        for (size_t j = 0; j < points.size(); ++j)
            for (int k = 0; k < 2 && j != i && projected[j]; ++k)
                crowded = crowded || std::hypot(places[i][size_t(k)].X - places[j][size_t(k)].X,
                                                places[i][size_t(k)].Y - places[j][size_t(k)].Y) < 12.0;
        ImagePointRecord blob[2];
        bool found = !crowded;
        for (int k = 0; k < 2 && found; ++k)
            found = normalTestBlob(*(k == 0 ? normalLeft : normalRight)->Picture, places[i][size_t(k)].X,
                                   places[i][size_t(k)].Y, blob[k].X, blob[k].Y);
        if (!found)
            continue;
        ++pairs;
        worstRow = std::max(worstRow, std::abs(blob[0].Y - blob[1].Y));
        for (int k = 0; k < 2; ++k)
            worstPlace = std::max({worstPlace, std::abs(blob[k].X - places[i][size_t(k)].X),
                                   std::abs(blob[k].Y - places[i][size_t(k)].Y)});
    }
    EXPECT_GE(pairs, 20);
    EXPECT_LT(worstRow, 0.5);
    EXPECT_LT(worstPlace, 0.5);
}

TEST_F(NormalImagesTest, InputImageFormatNeedsPixelSizes)
{
    makePair();
    NormalCaseArea leftArea, rightArea;
    ASSERT_TRUE(ComputeNormalFormat(nfInputImage, *left, *right, leftArea, rightArea));
    EXPECT_DOUBLE_EQ(leftArea.MinX, -18.0);
    EXPECT_DOUBLE_EQ(leftArea.MaxY, 12.0);
    EXPECT_EQ(leftArea.Width, kNormalTestColumns);
    EXPECT_EQ(rightArea.Height, kNormalTestRows);
    right->Orientation.Interior.Py = 0.0;
    EXPECT_FALSE(ComputeNormalFormat(nfInputImage, *left, *right, leftArea, rightArea));
    // A corner whose ray runs away from the plane: the optimal size has no extent.
    right->Orientation.Interior.Py = kNormalTestPixel;
    left->Orientation.Exterior.RotationMatrix = Matrix3x3{{1, 0, 0, 0, -1, 0, 0, 0, -1}};
    EXPECT_FALSE(ComputeNormalFormat(nfOptimalSize, *left, *right, leftArea, rightArea));
}

TEST(NormalImagesGeometry, ReductionFactor)
{
    struct Case {
        TmcmImageFormat format;
        int width, height;
        bool reduce;
        double factor;
    };
    const Case cases[] = {
        {IF_RGB24, 12000, 10000, true, 3.0},   // 4.8e8 bytes: 1.6 rounds to 2, plus 1
        {IF_GREY8, 12000, 10000, false, 1.0},  // 1.2e8 bytes
        {IF_GREY8, 20000, 20000, true, 2.0},   // 4e8 bytes: 1.33 rounds to 1, plus 1
        {IF_PAL8, 20000, 20000, true, 2.0},    // a palette picture counts its bytes as grey does
        {IF_PAL8, 20000, 15000, false, 1.0},
        {IF_RGB24, 10000, 7500, false, 1.0},   // exactly 3e8 is not above
        {IF_RGB24, 10000, 7501, true, 2.0},
        {IF_RGB24, 15000, 12500, true, 3.0},   // 2.5 rounds to the even 2
        {IF_RGB24, 17500, 15000, true, 5.0},   // 3.5 rounds to the even 4
        {IF_NONE, 50000, 50000, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << int(c.format));
        const NormalReduction reduction = NormalReductionFor(c.format, c.width, c.height);
        EXPECT_EQ(reduction.NeedsReduction, c.reduce);
        EXPECT_EQ(reduction.Factor, c.factor);
    }
}

TEST(NormalImagesGeometry, CoincidentCentresAreRefused)
{
    ExteriorOrientation left, right, ML, MR;
    left.X0 = 500000.0;
    left.Y0 = 5400000.0;
    left.Z0 = 300.0;
    right = left;
    ML.X0 = MR.X0 = 77.0;
    EXPECT_EQ(NormalCasePair(left, right, ML, MR), kNormalCentresCoincide);
    right.X0 += 1e-4;  // far below the coordinates' own precision
    EXPECT_EQ(NormalCasePair(left, right, ML, MR), kNormalCentresCoincide);
    EXPECT_EQ(ML.X0, 77.0);
    EXPECT_EQ(MR.X0, 77.0);
    right.X0 = left.X0;
    right.Y0 += 0.5;
    ASSERT_EQ(NormalCasePair(left, right, ML, MR), 0);
    EXPECT_DOUBLE_EQ(MR.X0, 1.0);
}

// The new image takes the orientation type of its input image as it is now (the model system once a
// pair is loaded), not that of the orientation it is placed by.
TEST(NormalImagesGeometry, NewImageTakesTheInputsOrientationType)
{
    struct Case {
        std::uint8_t input, placedBy;
    };
    const Case cases[] = {{1, 2}, {2, 0}, {0, 2}, {3, 3}};
    NormalCaseArea area;
    area.MinX = -10.0;
    area.MaxX = 10.0;
    area.MinY = -5.0;
    area.MaxY = 5.0;
    area.Z = 50.0;
    area.Width = 200;
    area.Height = 100;
    for (const Case& c : cases) {
        TImageRecord input, made;
        input.Orientation.Exterior.CoordSystem = c.input;
        ExteriorOrientation E;
        E.CoordSystem = c.placedBy;
        SetNormalImageOrientation(input, made, E, area);
        EXPECT_EQ(made.Orientation.Exterior.CoordSystem, c.input) << int(c.input) << " " << int(c.placedBy);
        EXPECT_EQ(made.Orientation.SavedExterior->CoordSystem, c.input) << int(c.input) << " " << int(c.placedBy);
    }
}

TEST(NormalImagesGeometry, WindowRectangleOntoTheReferenceArea)
{
    NormalCaseArea reference;
    reference.MinX = -4.0;
    reference.MaxX = 4.0;
    reference.MinY = -3.0;
    reference.MaxY = 3.0;
    reference.ResX = reference.ResY = 0.01;
    reference.Z = -8.0;
    struct Case {
        QRect rect;
        double minX, maxX, minY, maxY;
        int width, height;
    };
    const Case cases[] = {
        {QRect(0, 0, 400, 300), -4.0, 4.0, -3.0, 3.0, 800, 600},
        {QRect(100, 75, 200, 150), -2.0, 2.0, -1.5, 1.5, 400, 300},
        {QRect(0, 0, 100, 30), -4.0, -2.0, 2.4, 3.0, 200, 60},  // the top of the view is MaxY
        {QRect(200, 150, 0, 0), 0.0, 1.0, 0.0, 1.0, 100, 100},  // empty: each maximum minimum + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x() << "," << c.rect.y() << " " << c.rect.width());
        NormalCaseArea area;
        WindowRectToArea(reference, c.rect, 400, 300, area);
        EXPECT_NEAR(area.MinX, c.minX, 1e-12);
        EXPECT_NEAR(area.MaxX, c.maxX, 1e-12);
        EXPECT_NEAR(area.MinY, c.minY, 1e-12);
        EXPECT_NEAR(area.MaxY, c.maxY, 1e-12);
        EXPECT_EQ(area.Width, c.width);
        EXPECT_EQ(area.Height, c.height);
        EXPECT_EQ(area.Z, -8.0);
    }
    double X = 0, Y = 0;
    NormalPlanePosition(reference, 400, 0, 800, 600, X, Y);
    EXPECT_DOUBLE_EQ(X, 0.0);
    EXPECT_DOUBLE_EQ(Y, 3.0);
}

// An abort between bands stops the run, and no image is made.
TEST_F(NormalImagesTest, AbortStopsTheResampling)
{
    makePair();
    ExteriorOrientation ML, MR;
    const ExteriorOrientation EL = left->Orientation.Exterior;
    ASSERT_EQ(NormalCasePair(EL, right->Orientation.Exterior, ML, MR), 0);
    left->Orientation.Exterior = ML;
    NormalCaseArea leftArea, rightArea;
    ASSERT_TRUE(ComputeNormalFormat(nfInputImage, *left, *right, leftArea, rightArea));
    NormalAbortingBar bar;
    int status = 0;
    EXPECT_EQ(CreateNormalImage(left.get(), leftArea, 1.0, EL, &bar, &bar.Abort, status), nullptr);
    EXPECT_EQ(status, 1000);
    bar.Abort = false;
    auto made = CreateNormalImage(left.get(), leftArea, 2.0, EL, nullptr, &bar.Abort, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(made->Picture->Width(), kNormalTestColumns / 2);
    EXPECT_DOUBLE_EQ(made->Orientation.Interior.Px, 2 * kNormalTestPixel);
}

// An indexed-colour pair: the normal-case picture and the bands it is resampled in keep the input's
// palette (not the grey one), so its background and pixels are the input's colours.
TEST_F(NormalImagesTest, APalettePictureKeepsItsPalette)
{
    makePair();
    std::vector<std::uint32_t> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = std::uint32_t(i) | (std::uint32_t(255 - i) << 8) | (std::uint32_t(i / 2) << 16);
    ASSERT_TRUE(left->Picture->ConvertTo(IF_PAL8));
    left->Picture->SetPalette(palette);
    LayoutSettings.BackgroundColor = palette[200];  // a colour far from every grey
    ExteriorOrientation ML, MR;
    const ExteriorOrientation EL = left->Orientation.Exterior;
    ASSERT_EQ(NormalCasePair(EL, right->Orientation.Exterior, ML, MR), 0);
    ML.X0 = ML.Y0 = ML.Z0 = 0.0;
    left->Orientation.Exterior = ML;
    NormalCaseArea leftArea, rightArea;
    ASSERT_TRUE(ComputeNormalFormat(nfOptimalSize, *left, *right, leftArea, rightArea));
    // Wider than the footprint, so that the corners show the background.
    const double wide = leftArea.MaxX - leftArea.MinX;
    leftArea.MinX -= wide;
    leftArea.MaxX += wide;
    ComputeNormalAreaSize(leftArea);
    int status = -7;
    auto made = CreateNormalImage(left.get(), leftArea, 2.0, EL, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(made && made->Picture);
    EXPECT_EQ(made->Picture->ImageFormat(), IF_PAL8);
    EXPECT_EQ(made->Picture->Palette(), palette);
    EXPECT_EQ(made->Picture->Pixel(0, 0), palette[200]);
    EXPECT_EQ(made->Picture->Pixel(made->Picture->Width() - 1, made->Picture->Height() - 1), palette[200]);
    EXPECT_EQ(*made->Picture->ScanLine(made->Picture->Height() / 2), 200);

    auto like = CreateImageAs(*left->Picture, 7, 5, palette[30]);
    ASSERT_TRUE(like);
    EXPECT_EQ(like->Palette(), palette);
    EXPECT_EQ(like->Pixel(6, 4), palette[30]);
}

// An area far wider and higher than the image's footprint: beyond it the picture shows nothing, not
// the picture again where the distortion polynomial of this camera turns back (about 60 mm off the
// centre of a 36 x 24 mm format).
TEST_F(NormalImagesTest, NothingOfThePictureBeyondItsFootprint)
{
    makePair();
    LayoutSettings.BackgroundColor = ComposeColor(77, 77, 77);  // unlike the picture's black and its blobs
    const ExteriorOrientation EL = left->Orientation.Exterior;
    ExteriorOrientation ML, MR;
    ASSERT_EQ(NormalCasePair(EL, right->Orientation.Exterior, ML, MR), 0);
    ML.X0 = ML.Y0 = ML.Z0 = 0.0;
    left->Orientation.Exterior = ML;
    NormalCaseArea footprint, rightArea;
    ASSERT_TRUE(ComputeNormalFormat(nfOptimalSize, *left, *right, footprint, rightArea));
    const double w = footprint.MaxX - footprint.MinX, h = footprint.MaxY - footprint.MinY;
    NormalCaseArea area = footprint;
    area.MinX -= 1.5 * w;
    area.MaxX += 1.5 * w;
    area.MinY -= 1.5 * h;
    area.MaxY += 1.5 * h;
    area.ResX = area.ResY = 4 * kNormalTestPixel;
    ComputeNormalAreaSize(area);
    int status = -7;
    const auto made = CreateNormalImage(left.get(), area, 1.0, EL, nullptr, nullptr, status);
    ASSERT_EQ(status, 0);
    const TmcmImage& picture = *made->Picture;
    int beyond = 0, ghosts = 0;
    for (int r = 0; r < picture.Height(); ++r)
        for (int c = 0; c < picture.Width(); ++c) {
            double X = 0, Y = 0;
            NormalPlanePosition(area, c, r, picture.Width(), picture.Height(), X, Y);
            // A quarter of the footprint round it holds the format widened by a tenth.
            if (X > footprint.MinX - 0.25 * w && X < footprint.MaxX + 0.25 * w && Y > footprint.MinY - 0.25 * h &&
                Y < footprint.MaxY + 0.25 * h)
                continue;
            ++beyond;
            ghosts += GetGreyPixel(picture, c, r) != 77;
        }
    EXPECT_GT(beyond, picture.Width() * picture.Height() / 2);
    EXPECT_EQ(ghosts, 0);
}

TEST(NormalImagesGeometry, BackupRestoresTheImagesItKept)
{
    ResetProgramState();
    auto first = std::make_unique<TImageRecord>();
    first->ImageNumber = 1;
    first->Orientation.Exterior.X0 = 5.0;
    first->Orientation.Interior.Ck = -12.0;
    TImageRecord* kept = first.get();
    AddImageRecord(ProjectImages, std::move(first), false);
    TNormalOrientationBackup backup;
    backup.Take(ProjectImages);
    kept->Orientation.Exterior.X0 = 0.0;
    kept->Orientation.Interior.Ck = -30.0;
    auto second = std::make_unique<TImageRecord>();
    second->ImageNumber = 2;
    second->Orientation.Exterior.X0 = 9.0;
    TImageRecord* made = second.get();
    AddImageRecord(ProjectImages, std::move(second), false);
    ASSERT_TRUE(backup.SavedExterior(kept));
    EXPECT_EQ(backup.SavedExterior(kept)->X0, 5.0);
    EXPECT_EQ(backup.SavedExterior(made), nullptr);
    backup.Restore(ProjectImages);
    EXPECT_EQ(kept->Orientation.Exterior.X0, 5.0);
    EXPECT_EQ(kept->Orientation.Interior.Ck, -12.0);
    EXPECT_EQ(made->Orientation.Exterior.X0, 9.0);
    ResetProgramState();
}

}  // namespace
