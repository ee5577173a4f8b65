/*
 * Tests the cursor read-outs of the measuring window: the scale number and pixel and length texts,
 * when a read-out is shown, the cycling cursor option, the grid of pixel values around the cursor,
 * the colour profile from the last click towards the cursor, and the distances, angles and scale
 * computed from a cursor and its image's orientation. The tests on free functions build their
 * inputs by hand. The last test opens a copy of the facade project, sets each image's exterior
 * orientation to the true one and compares the computed field angle and scale with values derived
 * directly from the target's known coordinates.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

#include "Bodies.h"
#include "FacadeTruth.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "Settings.h"
#include "ReadOut.h"
#include "TmcmImage.h"

TEST(ReadOutFormats, ScaleNumbersAndPixelTexts)
{
    struct Case { double m; const char* text; };
    // A scale number below 1 keeps six decimals, even 0.999999 and 0; from 1 upwards it is rounded
    // to a whole number, so 1234.6 reads "1 : 1235".
    const Case cases[] = {{0.5, "1 : 0.500000"}, {250.0, "1 : 250"}, {1.0, "1 : 1"}, {0.999999, "1 : 0.999999"},
                          {1234.6, "1 : 1235"}, {0.0, "1 : 0.000000"}};
    for (const Case& c : cases)
        EXPECT_EQ(ScaleNumberText(c.m), QLatin1String(c.text)) << c.m;
    // A first argument of 0 or below gives 1 instead of a division; otherwise the second is
    // divided by the first, so 12 / 2 gives 6.
    EXPECT_EQ(DistanceScaleNumber(0.0, 12.0), 1.0);
    EXPECT_EQ(DistanceScaleNumber(-1.0, 12.0), 1.0);
    EXPECT_EQ(DistanceScaleNumber(2.0, 12.0), 6.0);
    EXPECT_EQ(ScaleNumberText(DistanceScaleNumber(0.0, 5.0)), QStringLiteral("1 : 1"));
    // The second argument is the number of decimals: 2 gives "50.50 px", 0 gives "7 px".
    EXPECT_EQ(PixelText(50.5, 2), QStringLiteral("50.50 px"));
    EXPECT_EQ(PixelText(7.0, 0), QStringLiteral("7 px"));
    // Only the three decimals and the unit at the end are checked, not what lies between them.
    EXPECT_TRUE(LengthText(1.5, 1, 3).startsWith(QStringLiteral("1.500")));
    EXPECT_TRUE(LengthText(1.5, 1, 3).endsWith(QStringLiteral("mm")));
}

TEST(ReadOutFormats, ReadOutsShowOnlyWhenForcedOrContinuous)
{
    // A read-out is shown when either flag is set, and hidden only when both are clear.
    EXPECT_FALSE(ReadoutShown(false, false));
    EXPECT_TRUE(ReadoutShown(true, false));
    EXPECT_TRUE(ReadoutShown(false, true));
}

TEST(ReadOutFormats, CursorOptionCyclesBackToTheDefault)
{
    // Starting from 0, the option runs through 1, 2, 3 and wraps back to 0.
    int option = 0;
    const int expected[] = {1, 2, 3, 0, 1};
    for (int e : expected) {
        option = NextCursorOption(option);
        EXPECT_EQ(option, e);
    }
}

TEST(ReadOutPixels, GridOfSevenForGreyAndFiveForColourClippedAtTheEdges)
{
    // Each grey value 10 * y + x encodes its pixel's row and column, so a cell's value shows where
    // it was read.
    TmcmImage grey(20, 20, IF_GREY8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            grey.ScanLine(y)[x] = std::uint8_t(10 * y + x);
    // Around (10, 10) the grid covers rows and columns 7 to 13: the first cell holds 77, the last
    // 133, and cell 24 of 49 (row 3, column 3 in row order) is the centre.
    std::vector<TPixelCell> cells = PixelValueCells(grey, 10, 10);
    ASSERT_EQ(cells.size(), 49u);
    EXPECT_EQ(cells.front().Values[0], 10 * 7 + 7);
    EXPECT_EQ(cells.back().Values[0], 10 * 13 + 13);
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const TPixelCell& c) { return c.Centre; }), 1);
    EXPECT_TRUE(cells[24].Centre);
    EXPECT_EQ(cells[24].Column, 3);
    // At the corner only the inside 4 x 4 remain.
    cells = PixelValueCells(grey, 0, 0);
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(cells.front().Column, 3);
    EXPECT_EQ(cells.front().Row, 3);

    // The colour grid is 5 x 5, centred on (4, 3); the centre's Values list the lowest byte of
    // 0x00332211 first.
    TmcmImage colour(6, 6, IF_RGB24);
    colour.SetPixel(4, 3, 0x00332211);
    cells = PixelValueCells(colour, 4, 3);
    ASSERT_EQ(cells.size(), 5u * 4u);  // rows 1..5, columns 2..6 of which 6 lies outside
    const auto centre = std::find_if(cells.begin(), cells.end(), [](const TPixelCell& c) { return c.Centre; });
    ASSERT_NE(centre, cells.end());
    EXPECT_FALSE(centre->Grey);
    EXPECT_EQ(centre->Values, (std::array<int, 3>{0x11, 0x22, 0x33}));
    // Values are padded on the left to three characters.
    EXPECT_EQ(CellValueText(7), QStringLiteral("  7"));
    EXPECT_EQ(CellValueText(255), QStringLiteral("255"));
}

TEST(ReadOutProfiles, SamplesFromTheClickTowardsTheCursor)
{
    // The low byte of each pixel holds x and the next byte holds y, so every sample shows where it
    // was taken.
    TmcmImage image(40, 40, IF_RGB24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.SetPixel(x, y, std::uint32_t(x) | (std::uint32_t(y) << 8));
    struct Case {
        QPoint from, to;
        std::vector<QPoint> expected;
    };
    // Builds the expected points by calling f for 0 to n - 1.
    auto run = [](int n, auto f) {
        std::vector<QPoint> v;
        for (int i = 0; i < n; ++i)
            v.push_back(f(i));
        return v;
    };
    // As many samples are taken as the larger of |dx| and |dy|, beginning at the click and
    // stopping before the cursor; the other coordinate advances by integer division, e.g. at i = 5
    // in the second case x = 10 + 15 / 10 = 11. Equal points give no samples.
    const Case cases[] = {
        {{10, 10}, {20, 10}, run(10, [](int i) { return QPoint(10 + i, 10); })},
        {{10, 10}, {13, 20}, run(10, [](int i) { return QPoint(10 + 3 * i / 10, 10 + i); })},
        {{20, 10}, {10, 14}, run(10, [](int i) { return QPoint(20 - i, 10 + (4 * i) / 10); })},
        {{10, 10}, {10, 10}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<TProfileSample> s = SampleColorProfile(image, c.from, c.to);
        ASSERT_EQ(s.size(), c.expected.size());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i][2], c.expected[i].x()) << i;  // red holds x
            EXPECT_EQ(s[i][1], c.expected[i].y()) << i;  // green holds y
        }
    }
    // Off the picture: black samples, no crash.
    const std::vector<TProfileSample> off = SampleColorProfile(image, {38, 0}, {45, 0});
    ASSERT_EQ(off.size(), 7u);
    EXPECT_EQ(off[1][2], 39);
    EXPECT_EQ(off[2][2], 0);

    // Channel 0 follows element 2 of each sample: value 0 maps to the bottom at 100, 128 to 50 and
    // 255 to 1. Channel 2 reads element 0, which is 0 throughout, so that line stays at 100.
    const std::vector<TProfileSample> values = {{0, 0, 0}, {0, 0, 128}, {0, 0, 255}};
    EXPECT_EQ(ProfilePolyline(values, 0, 100), QPolygon({QPoint(0, 100), QPoint(1, 50), QPoint(2, 1)}));
    EXPECT_EQ(ProfilePolyline(values, 2, 100), QPolygon({QPoint(0, 100), QPoint(1, 100), QPoint(2, 100)}));
}

TEST(ReadOutValues, DistancesAnglesAndScaleFromTheCursor)
{
    // The camera stands 100 above the origin with principal distance -10, looking at the object
    // point (30, 40, 0); the image point (3, 4) lies 5 from both the principal point and the last
    // click.
    TImageRecord image;
    image.Orientation.Interior.Ck = -10.0;
    image.Orientation.Interior.Xh = 0.0;
    image.Orientation.Interior.Yh = 0.0;
    image.Orientation.Exterior.X0 = 0.0;
    image.Orientation.Exterior.Y0 = 0.0;
    image.Orientation.Exterior.Z0 = 100.0;
    TCursorReadout c;
    c.Image = &image;
    c.U = 13.4;
    c.V = 4.0;
    c.Pixel = QPoint(13, 4);
    c.ImagePoint.X = 3.0;
    c.ImagePoint.Y = 4.0;
    c.LastClickPixel = QPoint(10, 0);
    c.LastClickImagePoint.X = 0.0;
    c.LastClickImagePoint.Y = 0.0;
    c.ObjectPoint.X = 30.0;
    c.ObjectPoint.Y = 40.0;
    c.ObjectPoint.Z = 0.0;
    c.LastClickObjectPoint = c.ObjectPoint;
    c.Color = 0x00030201;
    TReadoutValues v = ComputeReadoutValues(c, 0);
    // Both the pixel distance from (10, 0) to (13, 4) and the image distance from (0, 0) to (3, 4)
    // are 5. The object distance is 0 because the last click's object point is the cursor's own.
    EXPECT_DOUBLE_EQ(v.S, 5.0);
    EXPECT_DOUBLE_EQ(v.SImage, 5.0);
    EXPECT_DOUBLE_EQ(v.SObject, 0.0);
    // The colour's lowest byte is red and the third byte blue.
    EXPECT_EQ(v.R, 1);
    EXPECT_EQ(v.B, 3);
    // Without distortion terms the corrected point is the measured one.
    EXPECT_NEAR(v.DX, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(v.X0, 0.0);
    // The ray angle is atan(radial distance / |Ck|) = atan(5 / 10); m is the object ray length
    // over the image ray length, sqrt(12500) / sqrt(125) = 10.
    EXPECT_NEAR(v.T, std::atan(5.0 / 10.0), 1e-12);
    EXPECT_NEAR(v.A, v.T, 1e-12);
    const double ray = std::sqrt(9.0 + 16.0 + 100.0);
    EXPECT_NEAR(v.M, std::sqrt(900.0 + 1600.0 + 10000.0) / ray, 1e-9);
    // Bit 1 hands the principal point on; without it the offsets stay 0.
    image.Orientation.Interior.Xh = 0.5;
    EXPECT_DOUBLE_EQ(ComputeReadoutValues(c, 1u << 1).X0, 0.5);
    EXPECT_DOUBLE_EQ(ComputeReadoutValues(c, 0).X0, 0.0);
    // No principal distance: no angles and no scale number, and no division by zero.
    image.Orientation.Interior.Ck = 0.0;
    image.Orientation.Interior.Xh = 0.0;
    c.ImagePoint.X = 0.0;
    c.ImagePoint.Y = 0.0;
    v = ComputeReadoutValues(c, 0);
    EXPECT_EQ(v.M, 0.0);
    EXPECT_EQ(v.T, 0.0);
    c.ImagePoint.X = 3.0;
    c.ImagePoint.Y = 4.0;
    // A click at the cursor pixel: no distance.
    c.LastClickPixel = QPoint(13, 4);
    c.LastClickImagePoint = c.ImagePoint;
    EXPECT_DOUBLE_EQ(ComputeReadoutValues(c, 0).S, 0.0);
}

// An image without interior orientation has principal distance 0: every ray off the principal point lies
// in the image plane (90 degrees); at the principal point itself the angle is 0 / 0.
TEST(ReadOutValues, RayAnglesWithPrincipalDistanceZero)
{
    // With Ck 0, every point off the principal point has |T| and |A| of pi / 2, whatever its
    // direction; at the principal point both stay finite.
    TImageRecord image;
    image.Orientation.Interior.Ck = 0.0;
    TCursorReadout c;
    c.Image = &image;
    const double right = std::numbers::pi / 2;
    const struct {
        double x, y;
    } offCentre[] = {{1.0, 1.0}, {-3.0, 4.0}, {0.0, -0.5}};
    for (const auto& p : offCentre) {
        c.ImagePoint.X = p.x;
        c.ImagePoint.Y = p.y;
        const TReadoutValues v = ComputeReadoutValues(c, 0);
        EXPECT_NEAR(std::abs(v.T), right, 1e-12) << p.x << " " << p.y;
        EXPECT_NEAR(std::abs(v.A), right, 1e-12) << p.x << " " << p.y;
    }
    c.ImagePoint.X = 0.0;
    c.ImagePoint.Y = 0.0;
    const TReadoutValues v = ComputeReadoutValues(c, 0);
    EXPECT_TRUE(std::isfinite(v.T));
    EXPECT_TRUE(std::isfinite(v.A));
}

// The facade, its images oriented as their pictures were rendered: with the cursor on a target's
// measured image point, the angle a is the field angle of the target's ray (measured from the optical
// axis, through the principal point) and m the target's depth over c. On the principal point a is 0.
TEST(ReadOutValues, RayAngleAndScaleOfTheFacadeTargetsAgainstTheTruth)
{
    // OpenFacadeCopy returns 0 when the copy opened; CloseFacadeCopy at the end releases it.
    TempFolder folder;
    ASSERT_EQ(OpenFacadeCopy(folder), 0);
    for (const int number : {1, 7}) {
        SCOPED_TRACE(number);
        TImageRecord* image = GetImageRecord(ProjectImages, number);
        ASSERT_TRUE(image && image->ImagePoints);
        image->Orientation.Exterior = FacadeTrueOrientation(folder, number);
        const ExteriorOrientation& E = image->Orientation.Exterior;
        const double c = image->Orientation.Interior.Ck;
        // Because the principal point lies off the origin, a zero angle at (Xh, Yh) shows that the
        // angle is measured from the principal point.
        ASSERT_NE(image->Orientation.Interior.Xh, 0.0);  // the principal point lies off the origin
        int targets = 0;
        for (const ImagePointRecord& measured : image->ImagePoints->Points) {
            ObjectPointRecord truth;
            bool known = false;
            // The point is searched in both objects; FindPointXYZ returns an index of 0 or more
            // when it finds the number, and the || stops searching after the first hit.
            for (const char* name : {"Control points", "Check points"})
                known = known || FindPointXYZ(*ProjectObjects.Find(QString::fromLatin1(name))->Points,
                                              measured.PointNumber, truth) >= 0;
            ASSERT_TRUE(known) << measured.PointNumber;
            // The ray in the camera's axes: the third column of R is the optical axis.
            const Matrix3x3& R = E.RotationMatrix;
            const double d[3] = {truth.X - E.X0, truth.Y - E.Y0, truth.Z - E.Z0};
            // kx, ky and N multiply d by the transpose of R, giving the ray in the camera's axes;
            // N is the depth along the optical axis.
            const double kx = R(1, 1) * d[0] + R(2, 1) * d[1] + R(3, 1) * d[2];
            const double ky = R(1, 2) * d[0] + R(2, 2) * d[1] + R(3, 2) * d[2];
            const double N = R(1, 3) * d[0] + R(2, 3) * d[1] + R(3, 3) * d[2];
            TCursorReadout cursor;
            cursor.Image = image;
            cursor.ImagePoint = measured;
            cursor.ObjectPoint = truth;
            const TReadoutValues v = ComputeReadoutValues(cursor, LayoutSettings.ImageCorrections);
            // Image points are rounded to 0.0001 mm: 1.3e-5 radians at c = 8 mm.
            EXPECT_NEAR(v.A, std::atan(std::hypot(kx, ky) / std::abs(N)), 5e-5) << measured.PointNumber;
            // The tolerance is relative: 1e-4 of the expected m.
            EXPECT_NEAR(v.M, std::abs(N / c), std::abs(N / c) * 1e-4) << measured.PointNumber;
            ++targets;
        }
        // At least 12 targets must have been compared for each image.
        EXPECT_GE(targets, 12);
        TCursorReadout centre;
        centre.Image = image;
        centre.ImagePoint.X = image->Orientation.Interior.Xh;
        centre.ImagePoint.Y = image->Orientation.Interior.Yh;
        EXPECT_NEAR(ComputeReadoutValues(centre, LayoutSettings.ImageCorrections).A, 0.0, 1e-9);
    }
    CloseFacadeCopy();
}
