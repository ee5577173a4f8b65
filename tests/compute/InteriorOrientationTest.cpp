/*
 * Tests for interior orientation, checked through a small fixture. One part is assigning a camera
 * to an image, which sets the sensor format, default corner fiducials and pixel/image parameter
 * sets. The other is computing the orientation from marks measured in pixels. Each test picks a
 * camera type, transformation mode, pixel convention and mark set, then checks the fitted sets,
 * residuals, reordered marks and protocol file. Settings and text files are global, so the fixture
 * resets them around every test and sends protocols to a temporary folder.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <random>

#include "CameraRecord.h"
#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "Transform2D.h"

namespace {

// Builds an image point through SetImagePoint; the code defaults to 0, and a test passes -1 to
// switch a measured mark off.
ImagePointRecord mark(int number, double x, double y, int code = 0)
{
    ImagePointRecord p;
    SetImagePoint(number, code, p, x, y);
    return p;
}

// Maps (x, y) through the affine set T. The point number is 0 because callers only read X and Y.
ImagePointRecord through(const TransParameterSet& T, double x, double y)
{
    ImagePointRecord q;
    AffineTransformPoint(mark(0, x, y), T, q);
    return q;
}

const ImagePointRecord* findMark(const XYcoordinates& list, int number)
{
    for (const auto& p : list)
        if (p.PointNumber == number)
            return &p;
    return nullptr;
}

class InteriorOrientationTest : public ::testing::Test {
protected:
    // Settings and text files are shared global state, so they are reset before each test. Image
    // number 7 gives the protocol name "interior 7.txt" read later.
    void SetUp() override
    {
        ResetSettings();
        ResetTextFiles();
        ReportFolder = folder.path();
        image.ImageNumber = 7;
    }
    // Resetting again keeps this test's settings out of later tests.
    void TearDown() override
    {
        ResetSettings();
        ResetTextFiles();
    }

    // A camera of the type with a zero format window and the given pixel grid.
    void makeCamera(uint8_t type, int sx, int sy, double pixel, uint8_t transMode)
    {
        InitCameraRecord(camera, type);
        camera.Interior.Sx = sx;
        camera.Interior.Sy = sy;
        camera.Interior.Px = camera.Interior.Py = pixel;
        // With an empty window, the assignment derives the format from the grid: 4000 × 0.01 gives
        // −20..20.
        camera.Interior.FormatXmin = camera.Interior.FormatXmax = 0;
        camera.Interior.FormatYmin = camera.Interior.FormatYmax = 0;
        camera.Interior.TransMode = transMode;
    }

    TempFolder folder;
    TCameraRecord camera;
    TImageRecord image;
};

TEST_F(InteriorOrientationTest, DefaultTransformationOfCameraTypes)
{
    // Entry k is the default mode for camera type k, from 0 to 8; type 131 lies past the table and
    // must give 5.
    const uint8_t expected[9] = {1, 3, 3, 5, 3, 3, 1, 8, 1};
    for (uint8_t type = 0; type < 9; ++type)
        EXPECT_EQ(GetDefaultInteriorTransformation(type), expected[type]) << int(type);
    EXPECT_EQ(GetDefaultInteriorTransformation(131), 5);
}

TEST_F(InteriorOrientationTest, CornersOfTheSensorFormat)
{
    // Half-widths are 4000 × 0.01 / 2 = 20 and 3000 × 0.01 / 2 = 15. Pixel (0, 0) lands at (−20,
    // 15) because rows run down and image y runs up. The default marks start at 1001 on the
    // corners, and RefPoints[3] is the pixel corner (4000, 3000).
    makeCamera(0, 4000, 3000, 0.01, 0);
    ASSERT_EQ(AssignCameraToImage(&camera, &image), 0);
    EXPECT_EQ(image.Camera, &camera);
    const InteriorOrientation& io = image.Orientation.Interior;
    EXPECT_DOUBLE_EQ(io.FormatXmin, -20);
    EXPECT_DOUBLE_EQ(io.FormatXmax, 20);
    EXPECT_DOUBLE_EQ(io.FormatYmin, -15);
    EXPECT_DOUBLE_EQ(io.FormatYmax, 15);
    EXPECT_EQ(io.NumTransPar, 6);
    EXPECT_EQ(io.NumRefPoints, 4);
    const ImagePointRecord corner = through(io.PixelToImagePar, 0, 0);
    EXPECT_NEAR(corner.X, -20, 1e-12);
    EXPECT_NEAR(corner.Y, 15, 1e-12);
    const ImagePointRecord centre = through(image.Orientation.ImageToPixel, 0, 0);
    EXPECT_NEAR(centre.X, 2000, 1e-9);
    EXPECT_NEAR(centre.Y, 1500, 1e-9);
    EXPECT_DOUBLE_EQ(io.PixelScaleX, 0.01);
    EXPECT_DOUBLE_EQ(io.PixelScaleY, 0.01);
    ASSERT_EQ(camera.Fiducials.size(), 4u);
    EXPECT_EQ(camera.Fiducials[0].PointNumber, 1001);
    EXPECT_DOUBLE_EQ(camera.Fiducials[0].X, -20);
    EXPECT_DOUBLE_EQ(camera.Fiducials[0].Y, 15);
    EXPECT_DOUBLE_EQ(io.RefPoints[3].X, 4000);
    EXPECT_DOUBLE_EQ(io.RefPoints[3].Y, 3000);
}

TEST_F(InteriorOrientationTest, PixelCorrectionShiftsTheCornerMarksByHalfAPixel)
{
    // The corner marks 1001 (upper left) and 1004 (lower right) and the pixel-to-image scale that the
    // fit through them gives. "+0.5" and "-0.5" move the marks half a pixel of the camera in or out, in
    // the image unit: on a metric camera half a pixel is a few micrometres, not half a millimetre.
    struct Case {
        const char* name;
        int sx, sy;
        double px, py;
        uint8_t system, correction;
        double x1001, y1001, x1004, y1004;
    };
    // Standard +0.5 moves each mark 0.005 inward, so −20 becomes −19.995. With pixel system 1 and
    // no correction, both marks shift 0.005 toward −x and +y; +0.5 adds another 0.005 the same
    // way, and −0.5 restores the nominal corners. With Py = 0.02, half a pixel in y is 0.01, so 15
    // becomes 14.99.
    const Case cases[] = {
        {"metric, standard, none", 4000, 3000, 0.01, 0.01, 0, 0, -20, 15, 20, -15},
        {"metric, standard, +0.5", 4000, 3000, 0.01, 0.01, 0, 1, -19.995, 14.995, 19.995, -14.995},
        {"metric, standard, -0.5", 4000, 3000, 0.01, 0.01, 0, 2, -20.005, 15.005, 20.005, -15.005},
        {"metric, other pixel height, +0.5", 4000, 1500, 0.01, 0.02, 0, 1, -19.995, 14.99, 19.995, -14.99},
        {"metric, centred pixels, none", 4000, 3000, 0.01, 0.01, 1, 0, -20.005, 15.005, 19.995, -14.995},
        {"metric, centred pixels, +0.5", 4000, 3000, 0.01, 0.01, 1, 1, -20.01, 15.01, 19.99, -14.99},
        {"metric, centred pixels, -0.5", 4000, 3000, 0.01, 0.01, 1, 2, -20, 15, 20, -15},
        {"pixel camera, standard, +0.5", 2000, 1000, 1.0, 1.0, 0, 1, -999.5, 499.5, 999.5, -499.5},
        {"pixel camera, centred pixels, -0.5", 2000, 1000, 1.0, 1.0, 1, 2, -1000, 500, 1000, -500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from default settings and a fresh image, so no earlier assignment leaks
        // in; makeCamera reinitialises the shared camera.
        ResetSettings();
        FunctionSettings.PixelSystem = c.system;
        FunctionSettings.PixelCorrection = c.correction;
        TImageRecord shot;
        shot.ImageNumber = 7;
        makeCamera(0, c.sx, c.sy, c.px, 0);
        // makeCamera sets both pixel sides equal, so the taller pixel is set afterwards.
        camera.Interior.Py = c.py;
        ASSERT_EQ(AssignCameraToImage(&camera, &shot), 0);
        ASSERT_EQ(camera.Fiducials.size(), 4u);
        EXPECT_EQ(camera.Fiducials[0].PointNumber, 1001);
        EXPECT_NEAR(camera.Fiducials[0].X, c.x1001, 1e-12);
        EXPECT_NEAR(camera.Fiducials[0].Y, c.y1001, 1e-12);
        EXPECT_EQ(camera.Fiducials[3].PointNumber, 1004);
        EXPECT_NEAR(camera.Fiducials[3].X, c.x1004, 1e-12);
        EXPECT_NEAR(camera.Fiducials[3].Y, c.y1004, 1e-12);
        const InteriorOrientation& io = shot.Orientation.Interior;
        // The scale is the mark spacing over the pixel count. For the standard +0.5 case this is
        // 39.99 / 4000 = 0.0099975.
        EXPECT_NEAR(io.PixelScaleX, (c.x1004 - c.x1001) / c.sx, 1e-15);
        EXPECT_NEAR(io.PixelScaleY, (c.y1001 - c.y1004) / c.sy, 1e-15);
    }
}

TEST_F(InteriorOrientationTest, PixelSystemOneCentresThePixels)
{
    // The other convention: the picture centre maps to (0, 0) directly from the format, y upwards.
    FunctionSettings.PixelSystem = 1;
    // Centre pixel (2000, 1500) must map to (0, 0). The top-middle pixel (2000, 0) maps to y =
    // 1500 × 0.01 = 15.
    makeCamera(0, 4000, 3000, 0.01, 1);
    ASSERT_EQ(AssignCameraToImage(&camera, &image), 0);
    const InteriorOrientation& io = image.Orientation.Interior;
    EXPECT_EQ(io.NumTransPar, 6);
    const ImagePointRecord centre = through(io.PixelToImagePar, 2000, 1500);
    EXPECT_NEAR(centre.X, 0, 1e-12);
    EXPECT_NEAR(centre.Y, 0, 1e-12);
    const ImagePointRecord up = through(io.PixelToImagePar, 2000, 0);
    EXPECT_NEAR(up.Y, 15, 1e-12);
    const ImagePointRecord back = through(image.Orientation.ImageToPixel, 0, 15);
    EXPECT_NEAR(back.X, 2000, 1e-9);
    EXPECT_NEAR(back.Y, 0, 1e-9);
}

TEST_F(InteriorOrientationTest, PixelCoordinatesUseTheIdentity)
{
    makeCamera(3, 2000, 1000, 1.0, 2);
    // Prefilled with 3, so the identity checks prove the assignment overwrote this set.
    image.Orientation.ImageToPixel.fill(3.0);
    ASSERT_EQ(AssignCameraToImage(&camera, &image), 0);
    const InteriorOrientation& io = image.Orientation.Interior;
    EXPECT_EQ(io.NumTransPar, 0);
    // Each set reads x' = p0 + p1·x + p2·y and y' = p3 + p4·x + p5·y, so {0, 1, 0, 0, 0, 1} passes
    // points unchanged.
    const double identity[6] = {0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(io.PixelToImagePar[k], identity[k]);
        EXPECT_EQ(io.ImageToPixelPar[k], identity[k]);
        EXPECT_EQ(image.Orientation.ImageToPixel[k], identity[k]);
    }
    EXPECT_EQ(io.PixelScaleX, 1);
    EXPECT_EQ(io.PixelScaleY, 1);
}

TEST_F(InteriorOrientationTest, PanoramaPictureOfAnotherSizeIsRefused)
{
    image.Picture = std::make_unique<TmcmImage>(2000, 1000, IF_GREY8);
    // −99 is a marker: a refused assignment must leave Ck and the previous camera untouched.
    image.Orientation.Interior.Ck = -99;
    TCameraRecord previous;
    image.Camera = &previous;
    // The camera has 1001 rows against the picture's 1000, so type 3 with mode 5 is refused with
    // 9. Type 1 with mode 3 below accepts the same mismatch, and a null camera also returns 0.
    makeCamera(3, 2000, 1001, 1.0, 5);
    EXPECT_EQ(AssignCameraToImage(&camera, &image), 9);
    EXPECT_EQ(image.Camera, &previous);
    EXPECT_EQ(image.Orientation.Interior.Ck, -99);

    makeCamera(1, 2000, 1001, 1.0, 3);
    EXPECT_EQ(AssignCameraToImage(&camera, &image), 0);
    EXPECT_EQ(image.Camera, &camera);
    EXPECT_EQ(AssignCameraToImage(nullptr, &image), 0);
}

// A film camera whose nominal marks are measured in a scan: pixel = offset + R (mark / pixel size),
// with image y upwards and pixel rows downwards.
TEST_F(InteriorOrientationTest, FiducialCamerasWithFourAndEightMarks)
{
    // A pixel is 0.02 image units and the scan is rotated by 0.01; the scan origin sits at column
    // 5000, row 5100.
    const double pixel = 0.02, angle = 0.01;
    auto toPixel = [&](double x, double y, double& col, double& row) {
        col = 5000 + (std::cos(angle) * x - std::sin(angle) * y) / pixel;
        row = 5100 - (std::sin(angle) * x + std::cos(angle) * y) / pixel;
    };
    for (const int markCount : {4, 8}) {
        SCOPED_TRACE(markCount);
        makeCamera(1, 10000, 10000, pixel, 3);
        XYcoordinates nominal = {mark(1, -100, 100), mark(2, 100, 100), mark(3, -100, -100), mark(4, 100, -100)};
        // The eight-mark case adds four marks on the axes at distance 110.
        if (markCount == 8)
            for (const auto& m : {mark(5, 0, 110), mark(6, 0, -110), mark(7, -110, 0), mark(8, 110, 0)})
                nominal.push_back(m);
        camera.Fiducials = nominal;
        camera.FiducialCount = markCount;
        // Nothing measured yet: the assignment still succeeds, the orientation waits for the marks.
        ASSERT_EQ(AssignCameraToImage(&camera, &image), 0);
        // The status is preset so the test shows the call wrote it. Mode 3 with no marks measured
        // gives 2003; the projective test gets the same code with three marks.
        int status = 99;
        ComputeInteriorOrientation(&image, 0, status);
        EXPECT_EQ(status, 2003);

        // Measured in another order, with a foreign mark in front and a switched-off one.
        std::mt19937 rng(markCount);
        std::normal_distribution<double> noise(0.0, 0.3);
        // A foreign mark 99 goes first, the real marks follow in reverse, and a switched-off copy
        // of mark 1 goes last. The computation must still pair the marks by number.
        XYcoordinates measured = {mark(99, 10, 10)};
        for (int i = markCount - 1; i >= 0; --i) {
            double col = 0, row = 0;
            toPixel(nominal[i].X, nominal[i].Y, col, row);
            measured.push_back(mark(nominal[i].PointNumber, col + noise(rng), row + noise(rng)));
        }
        measured.push_back(mark(1, 0, 0, -1));
        InteriorOrientation& io = image.Orientation.Interior;
        io.RefPoints = measured;
        // Passing 1 here writes the protocol read at the end; the projective test shows a failing
        // run writes none.
        ComputeInteriorOrientation(&image, 1, status);
        ASSERT_EQ(status, 0);

        EXPECT_EQ(io.NumRefPoints, markCount);
        for (int i = 0; i < markCount; ++i)
            EXPECT_EQ(camera.Fiducials[i].PointNumber, io.RefPoints[i].PointNumber);
        // The slot after the matched marks holds one of the two unused points.
        EXPECT_TRUE(io.RefPoints[markCount].PointNumber == 99 || io.RefPoints[markCount].PointCode == -1);

        // The fit maps the measured marks near their nominal places (noise 0.3 px = 6 um).
        for (int i = 0; i < markCount; ++i) {
            const ImagePointRecord q = through(io.PixelToImagePar, io.RefPoints[i].X, io.RefPoints[i].Y);
            // Noise of 0.3 px × 0.02 is about 0.006 per coordinate, so 0.03 leaves a margin.
            EXPECT_NEAR(q.X, camera.Fiducials[i].X, 0.03);
            EXPECT_NEAR(q.Y, camera.Fiducials[i].Y, 0.03);
        }
        EXPECT_EQ(image.Orientation.ImageToPixel, io.ImageToPixelPar);
        // Rotation by 0.01 changes the scale only by a factor of about 0.99995.
        EXPECT_NEAR(io.PixelScaleX, pixel, 1e-4);

        // The residuals left by the second (image -> pixel) fit: on the measured marks in pixels,
        // computed minus observed; on the nominal marks in image units, back through the fit.
        double sum = 0;
        for (int i = 0; i < markCount; ++i) {
            const ImagePointRecord t = through(io.ImageToPixelPar, camera.Fiducials[i].X, camera.Fiducials[i].Y);
            // Residuals on measured marks are computed pixel minus observed pixel.
            EXPECT_NEAR(io.RefPoints[i].SX, t.X - io.RefPoints[i].X, 1e-9);
            EXPECT_NEAR(io.RefPoints[i].SY, t.Y - io.RefPoints[i].Y, 1e-9);
            ImagePointRecord u;
            ASSERT_TRUE(AffineInversePoint(io.RefPoints[i], io.ImageToPixelPar, u));
            // Residuals on nominal marks come from the measured mark through the inverse fit,
            // minus the nominal value.
            EXPECT_NEAR(camera.Fiducials[i].SX, u.X - camera.Fiducials[i].X, 1e-9);
            sum += io.RefPoints[i].SX * io.RefPoints[i].SX + io.RefPoints[i].SY * io.RefPoints[i].SY;
        }
        // The noise must leave residuals, or the checks above could pass with all zeros.
        EXPECT_GT(sum, 0);

        // The file name comes from image number 7, and the header uses CRLF endings. The protocol
        // holds two affine sections, one per fit direction.
        const QString text = QString::fromUtf8(folder.read(QStringLiteral("interior 7.txt")));
        EXPECT_TRUE(text.startsWith(QStringLiteral("Calculation of interior orientation\r\n"
                                                   "===================================\r\nImage.No.: 7\r\n\r\n")));
        EXPECT_EQ(text.count(QStringLiteral("Calculation of Affine Transformation")), 2);
    }
}

TEST_F(InteriorOrientationTest, HelmertWithTwoMarksKeepsTheMeasuredRows)
{
    // Mode 4 with two marks. (−100, 100) is measured at pixel (0, 0) and (100, −100) at (10000,
    // 10000), giving a scale of 200 / 10000 = 0.02.
    makeCamera(1, 10000, 10000, 0.02, 4);
    camera.Fiducials = {mark(1, -100, 100), mark(2, 100, -100)};
    ASSERT_EQ(AssignCameraToImage(&camera, &image), 0);
    image.Orientation.Interior.RefPoints = {mark(1, 0, 0), mark(2, 10000, 10000)};
    int status = 99;
    ComputeInteriorOrientation(&image, 0, status);
    ASSERT_EQ(status, 0);
    const InteriorOrientation& io = image.Orientation.Interior;
    // The measured rows must still be stored as given, not negated.
    EXPECT_EQ(io.RefPoints[0].Y, 0);
    EXPECT_EQ(io.RefPoints[1].Y, 10000);
    // Rows downwards, image y upwards: the centre pixel is the origin, the top left the first mark.
    const ImagePointRecord centre = through(io.PixelToImagePar, 5000, 5000);
    EXPECT_NEAR(centre.X, 0, 1e-9);
    EXPECT_NEAR(centre.Y, 0, 1e-9);
    const ImagePointRecord topLeft = through(io.PixelToImagePar, 0, 0);
    EXPECT_NEAR(topLeft.X, -100, 1e-9);
    EXPECT_NEAR(topLeft.Y, 100, 1e-9);
    // Going back, (100, −100) must reach pixel (10000, 10000).
    const ImagePointRecord back = through(io.ImageToPixelPar, 100, -100);
    EXPECT_NEAR(back.X, 10000, 1e-6);
    EXPECT_NEAR(back.Y, 10000, 1e-6);
    EXPECT_NEAR(io.RefPoints[0].SY, 0, 1e-9);

    // A third mark, measured 3 pixels too low: the row residuals refer to true rows, not negated ones.
    camera.Fiducials.push_back(mark(3, -100, -100));
    image.Orientation.Interior.RefPoints.push_back(mark(3, 0, 10003));
    ComputeInteriorOrientation(&image, 0, status);
    ASSERT_EQ(status, 0);
    for (int i = 0; i < 3; ++i) {
        const ImagePointRecord& m = camera.Fiducials[i];
        const ImagePointRecord& p = io.RefPoints[i];
        const ImagePointRecord t = through(io.ImageToPixelPar, m.X, m.Y);
        EXPECT_NEAR(p.SX, t.X - p.X, 1e-9) << i;
        EXPECT_NEAR(p.SY, t.Y - p.Y, 1e-9) << i;
    }
    EXPECT_LT(io.RefPoints[2].SY, -0.5);
}

TEST_F(InteriorOrientationTest, ProjectiveNeedsFourMarksBeforeAnyProtocol)
{
    // Mode 8 on camera type 7. The image is wired to the camera directly, without
    // AssignCameraToImage.
    makeCamera(7, 1000, 1000, 1.0, 8);
    camera.Fiducials = {mark(1, -1, 1), mark(2, 1, 1), mark(3, -1, -1), mark(4, 1, -1)};
    image.Camera = &camera;
    image.Orientation.Interior = camera.Interior;
    image.Orientation.Interior.RefPoints = {mark(1, 100, 100), mark(2, 900, 120), mark(3, 90, 880)};
    int status = 0;
    ComputeInteriorOrientation(&image, 1, status);
    // Three marks are too few, and even with 1 as the second argument no protocol file may appear.
    EXPECT_EQ(status, 2003);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("interior 7.txt"))));

    image.Orientation.Interior.RefPoints.push_back(mark(4, 880, 910));
    ComputeInteriorOrientation(&image, 0, status);
    // Four marks fix the eight parameters exactly, so mark 4 maps to (1, −1) and the inverse sends
    // (−1, −1) back to mark 3's pixel (90, 880).
    ASSERT_EQ(status, 0);
    const InteriorOrientation& io = image.Orientation.Interior;
    EXPECT_EQ(io.NumTransPar, 8);
    double x = 0, y = 0;
    ASSERT_TRUE(ProjectiveTransformXY(x, y, io.PixelToImagePar, 880, 910));
    EXPECT_NEAR(x, 1, 1e-9);
    EXPECT_NEAR(y, -1, 1e-9);
    ASSERT_TRUE(ProjectiveTransformXY(x, y, io.ImageToPixelPar, -1, -1));
    EXPECT_NEAR(x, 90, 1e-6);
    EXPECT_NEAR(y, 880, 1e-6);
}

TEST_F(InteriorOrientationTest, ComputationNeedsAnImageWithCamera)
{
    int status = 0;
    // A null image and an image with no camera assigned both report −1.
    ComputeInteriorOrientation(nullptr, 0, status);
    EXPECT_EQ(status, -1);
    ComputeInteriorOrientation(&image, 0, status);
    EXPECT_EQ(status, -1);
}

TEST_F(InteriorOrientationTest, CentreOriginPixelTransformation)
{
    InteriorOrientation io;
    TransParameterSet block;
    // Filled with 9, so all fourteen entries are checked as overwritten.
    block.fill(9);
    const TmcmImage picture(1023, 800, IF_GREY8);
    SetPixelTransformationFromImage(&picture, io, block);
    EXPECT_EQ(io.Sx, 1023);
    EXPECT_EQ(io.Sy, 800);
    // The centre-origin set gives column = 1023/2 + x and row = 800/2 − y. The remaining eight
    // entries are zero.
    const TransParameterSet expected{511.5, 1, 0, 400, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block, expected);
}

}  // namespace
