/*
 * Tests the making of distortion-free copies of an image, using synthetic grey pictures whose
 * pixels are computed from the corrected (ideal) point of each pixel. ComputeDistortionFreeSize
 * fixes the area and pixel count of the copy, RenderDistortionFreeImage fills it, and
 * SetDistortionFreeOrientation gives the copy's orientation. Further tests cover the slider value
 * conversion, the displaced grid lines, saving and restoring orientations around the dialog, and
 * byte-for-byte agreement of the row-wise renderer with a per-pixel reference. SetUp resets the
 * global settings and state before each test, turning all corrections on and setting the
 * background to grey 9, which the later checks rely on.
 */
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "DistortionFree.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Rectification.h"
#include "ResampleReferences.h"
#include "Settings.h"
#include "Transform2D.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Used for both axes, as the scale of the image-to-pixel transform and as the expected output
// resolution; a 400-pixel-wide picture spans 4 mm, so a centred area runs from -2 to 2 mm.
constexpr double kDistFreePixel = 0.01;  // mm

// A grey picture of width x height pixels of 0.01 mm, principal point at the centre, whose pixel
// shows the ideal (distortion-free) image point that the camera model moved there.
std::unique_ptr<TImageRecord> distFreeImage(int width, int height, double a1,
                                            const std::function<int(double x, double y)>& ideal)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 3;
    InteriorOrientation& io = image->Orientation.Interior;
    io.Px = io.Py = kDistFreePixel;
    io.Sx = width;
    io.Sy = height;
    io.A1 = a1;
    SetImageToPixelTransform(width, height, image->Orientation.ImageToPixel, kDistFreePixel, kDistFreePixel);
    image->Picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    image->Picture->SetGreyPalette();
    InteriorOrientation copy = io;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            ImagePointRecord pixel, measured, corrected;
            pixel.X = x;
            pixel.Y = y;
            // Pixel to image millimetres through the inverse affine, then to the ideal point
            // through the distortion model; an empty callable ({} or nullptr) gives uniform grey
            // 128.
            TransformPointAffineInverse(pixel, measured, image->Orientation.ImageToPixel);
            CorrectDistortion(measured, corrected, copy, LayoutSettings.ImageCorrections);
            SetGreyPixel(*image->Picture, x, y, std::uint8_t(ideal ? ideal(corrected.X, corrected.Y) : 128));
        }
    return image;
}

class DistortionFreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and program state are global, so each test starts from defaults before the few
        // values it depends on are set.
        ResetSettings();
        ResetProgramState();
        LayoutSettings.ImageCorrections = DistortionAll;
        // The renderer writes this grey 9 where a target pixel maps outside the source;
        // UnreachedPixelsShowTheBackground checks for it.
        LayoutSettings.BackgroundColor = ComposeColor(9, 9, 9);
        FunctionSettings.ResamplingType = 1;
    }
    // RowSamplingEqualsThePerPixelLoop changes the thread count, so it is reset after every test.
    void TearDown() override { ResetRectificationThreads(); }
};

TEST_F(DistortionFreeTest, SizeModes)
{
    struct Case {
        const char* name;
        double a1;
        std::uint8_t mode;
        bool center;
    };
    // With no distortion (a1 0) the minimum and maximum modes have nothing to shrink or grow, so
    // they must give the original 400 x 300 just like dsOriginal, centred on the principal point
    // with the 0.01 mm pixel.
    const Case cases[] = {{"original centred", 0.004, dsOriginal, true}, {"original", 0.004, dsOriginal, false},
                          {"minimum", 0.004, dsMinimum, false},          {"maximum", 0.004, dsMaximum, false},
                          {"minimum plain", 0.0, dsMinimum, false},      {"maximum plain", 0.0, dsMaximum, false}};
    for (const Case& c : cases) {
        auto image = distFreeImage(400, 300, c.a1, {});
        DistFreeArea area;
        ASSERT_TRUE(ComputeDistortionFreeSize(*image, c.mode, c.center, false, area)) << c.name;
        if (c.mode == dsOriginal || c.a1 == 0.0) {
            EXPECT_EQ(area.Width, 400) << c.name;
            EXPECT_EQ(area.Height, 300) << c.name;
            EXPECT_NEAR(area.MinX, -area.MaxX, 1e-12) << c.name;
            EXPECT_NEAR(area.MinY, -area.MaxY, 1e-12) << c.name;
            EXPECT_NEAR(area.ResX, kDistFreePixel, 1e-12) << c.name;
        }
    }
    // A corrected barrel picture: the inscribed area is smaller than the circumscribed one.
    auto barrel = distFreeImage(400, 300, 0.004, {});
    DistFreeArea inner, outer;
    // a1 0.004 bends the picture's edges, so the largest rectangle inside the corrected outline is
    // smaller than the smallest one around it.
    ASSERT_TRUE(ComputeDistortionFreeSize(*barrel, dsMinimum, false, false, inner));
    ASSERT_TRUE(ComputeDistortionFreeSize(*barrel, dsMaximum, false, false, outer));
    EXPECT_LT(inner.Width, outer.Width);
    EXPECT_LT(inner.Height, outer.Height);
    EXPECT_NE(outer.Width, 400);

    // Manual extents beyond 20000 pixels are refused.
    DistFreeArea manual{-300.0, -1.0, 300.0, 1.0};
    EXPECT_FALSE(ComputeDistortionFreeSize(*barrel, dsManual, false, false, manual));
    DistFreeArea uneven{-0.5, -0.2, 1.5, 0.2};
    // With centring on, the larger half-extent wins on both sides: -0.5..1.5 becomes -1.5..1.5, 3
    // mm / 0.01 = 300 pixels.
    ASSERT_TRUE(ComputeDistortionFreeSize(*barrel, dsManual, true, false, uneven));
    EXPECT_DOUBLE_EQ(uneven.MinX, -1.5);
    EXPECT_DOUBLE_EQ(uneven.MaxX, 1.5);
    EXPECT_EQ(uneven.Width, 300);
}

TEST_F(DistortionFreeTest, CopyOfADistortedGridHasStraightLines)
{
    // Vertical lines every 0.5 mm in the ideal image, drawn as soft dark profiles.
    const auto ideal = [](double x, double) {
        // d is the signed distance to the nearest line in units of 0.5 mm, from -0.5 to 0.5; d *
        // 0.5 turns it back into mm, so the dark profile has a width of 0.015 mm (1.5 pixels), 40
        // at its centre and 240 away from it.
        const double d = x / 0.5 - std::round(x / 0.5);
        return int(std::lround(240.0 - 200.0 * std::exp(-std::pow(d * 0.5 / 0.015, 2))));
    };
    // a1 0.01 bends the source's lines by more than the 2 pixels checked at the end.
    auto image = distFreeImage(400, 300, 0.01, ideal);
    DistFreeArea area;
    ASSERT_TRUE(ComputeDistortionFreeSize(*image, dsOriginal, true, false, area));
    TImageRecord target;
    // 0 means success; the empty target gets a picture sized from the area.
    ASSERT_EQ(RenderDistortionFreeImage(image.get(), &target, area, false, nullptr), 0);
    ASSERT_TRUE(target.Picture);

    // The centre of darkness of a line near column c0 in row r.
    const auto lineAt = [](const TmcmImage& picture, int r, double c0) {
        // Weighted centroid over 17 columns around c0 with weight 240 minus grey, so the bright
        // background weighs nothing and the line's core weighs up to 200.
        double sum = 0, weight = 0;
        for (int c = int(c0) - 8; c <= int(c0) + 8; ++c) {
            const double w = 240.0 - picture.ScanLine(r)[c];
            sum += w * c;
            weight += w;
        }
        return sum / weight;
    };
    double worstCopy = 0, worstSource = 0;
    for (const double lineX : {-1.5, 1.5}) {
        // Column of the ideal x in the copy: with MinX -2 and ResX 0.01, x = -1.5 gives column 50
        // and x = 1.5 gives column 350.
        const double column = (lineX - area.MinX) / area.ResX;
        const double top = lineAt(*target.Picture, 12, column);
        // Rows 12 to 287 in steps of 23, each compared with row 12; the source is measured at the
        // same columns to show that its lines do move.
        for (int r = 12; r < 288; r += 23) {
            worstCopy = std::max(worstCopy, std::abs(lineAt(*target.Picture, r, column) - top));
            worstSource = std::max(worstSource, std::abs(lineAt(*image->Picture, r, column) - lineAt(*image->Picture, 12, column)));
        }
    }
    EXPECT_LT(worstCopy, 0.5);
    EXPECT_GT(worstSource, 2.0);  // the source's lines do bend
}

TEST_F(DistortionFreeTest, UnreachedPixelsShowTheBackground)
{
    auto image = distFreeImage(100, 80, 0.004, [](double, double) { return 200; });
    DistFreeArea area;
    ASSERT_TRUE(ComputeDistortionFreeSize(*image, dsMaximum, false, false, area));
    TImageRecord target;
    // Pre-filled with 99 so the loop below can detect any pixel the renderer left unwritten.
    target.Picture = CreateImage(IF_GREY8, area.Width, area.Height, ComposeColor(99, 99, 99));
    ASSERT_EQ(RenderDistortionFreeImage(image.get(), &target, area, false, nullptr), 0);
    EXPECT_EQ(target.Picture->Width(), area.Width);
    EXPECT_EQ(target.Picture->Height(), area.Height);
    // The corners of the circumscribed area lie outside the source picture.
    for (const auto& [x, y] : {std::pair{0, 0}, {area.Width - 1, area.Height - 1}, {0, area.Height - 1}})
        EXPECT_EQ(target.Picture->ScanLine(y)[x], 9) << x << "," << y;
    EXPECT_EQ(target.Picture->ScanLine(area.Height / 2)[area.Width / 2], 200);
    for (int y = 0; y < area.Height; ++y)
        for (int x = 0; x < area.Width; ++x)
            ASSERT_NE(target.Picture->ScanLine(y)[x], 99) << x << "," << y;

    // A null source is refused with -1.
    EXPECT_EQ(RenderDistortionFreeImage(nullptr, &target, area, false, nullptr), -1);
}

TEST_F(DistortionFreeTest, NewOrientationWithAndWithoutInverse)
{
    auto image = distFreeImage(200, 100, 0.004, {});
    // An arbitrary principal distance, only to check that it is copied unchanged.
    image->Orientation.Interior.Ck = -7.5;
    DistFreeArea area;
    ASSERT_TRUE(ComputeDistortionFreeSize(*image, dsOriginal, true, false, area));
    for (const bool inverse : {false, true}) {
        ImageParameterSet out;
        SetDistortionFreeOrientation(image->Orientation, area, inverse, out);
        // With inverse the new orientation keeps the source's A1, without it A1 is cleared.
        EXPECT_EQ(out.Interior.A1, inverse ? 0.004 : 0.0) << inverse;
        EXPECT_EQ(out.Interior.Ck, -7.5);
        EXPECT_EQ(out.Interior.FormatXmax, area.MaxX);
        // The area's corners land on the picture's corners.
        ImagePointRecord corner, pixel;
        corner.X = area.MinX;
        corner.Y = area.MaxY;
        // The top-left corner (MinX, MaxY, image y pointing up) maps to pixel (0, 0), the
        // bottom-right one to (200, 100): the pixel edges, not the corner pixels' centres.
        TransformPointAffine(corner, pixel, out.ImageToPixel);
        EXPECT_NEAR(pixel.X, 0.0, 1e-9);
        EXPECT_NEAR(pixel.Y, 0.0, 1e-9);
        corner.X = area.MaxX;
        corner.Y = area.MinY;
        TransformPointAffine(corner, pixel, out.ImageToPixel);
        EXPECT_NEAR(pixel.X, 200.0, 1e-9);
        EXPECT_NEAR(pixel.Y, 100.0, 1e-9);
    }
    EXPECT_EQ(DistortionFreeImageName(3), "Image 3 Distortion-free");
}

TEST_F(DistortionFreeTest, TrackBarValues)
{
    struct Case {
        int position, exponent;
        double value;
        const char* text;
    };
    // The cases fit value = position x 10^(exponent - 1), e.g. 25 x 10^-6 = 2.5e-5, and text with
    // 3 - exponent decimals: 8 for -5, 11 for -8, 3 for 0.
    const Case cases[] = {{25, -5, 2.5e-5, "0.00002500"}, {-100, -8, -1e-7, "-0.00000010000"}, {0, 0, 0, "0.000"}};
    for (const Case& c : cases) {
        const double v = DistFreeTrackValue(c.position, c.exponent);
        EXPECT_NEAR(v, c.value, 1e-20) << c.position;
        EXPECT_EQ(DistFreeValueText(v, c.exponent), c.text);
    }
}

// The grid over a 200 x 150 picture of 0.01 mm with the principal point 0.5 mm right of and 0.3 mm
// above the centre: its points move only by the distortion, radially about the principal point.
TEST_F(DistortionFreeTest, GridMovesAboutThePrincipalPoint)
{
    auto image = distFreeImage(200, 150, 0.0, nullptr);
    InteriorOrientation& io = image->Orientation.Interior;
    io.Xh = 0.5;
    io.Yh = 0.3;
    ImagePointRecord principal, principalPixel, origin, originPixel;
    principal.X = io.Xh;
    principal.Y = io.Yh;
    TransformPointAffine(principal, principalPixel, image->Orientation.ImageToPixel);
    // origin is a default-constructed record, the centre the model uses when the principal point
    // term is switched off.
    TransformPointAffine(origin, originPixel, image->Orientation.ImageToPixel);
    struct Case {
        const char* name;
        std::uint16_t flags;
        double a1;
    };
    const Case cases[] = {{"principal point only", DistortionAll, 0.0},
                          {"principal point term off", DistortionRadial, 0.0},
                          {"radial about the principal point", DistortionAll, 0.05},
                          {"radial, principal point term off", DistortionRadial, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSettings.ImageCorrections = c.flags;
        io.A1 = c.a1;
        const double zoom = 2.0;
        // The points come back in pixels times zoom and are divided by it below.
        const auto lines = DistFreeGridLines(image->Orientation, 200, 150, zoom);
        // The first 8 entries are rows of 11 points, at x = 200k/10 and y = 150r/7.
        ASSERT_EQ(lines.size(), 8u + 11u);  // round(11 x 150 / 200) rows, 11 columns
        // About the principal point when its term is on, else about the origin the model then uses.
        const QPointF centre = c.flags == DistortionAll ? QPointF(principalPixel.X, principalPixel.Y)
                                                        : QPointF(originPixel.X, originPixel.Y);
        double largest = 0;
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 11; ++k) {
                const QPointF grid(200.0 * k / 10, 150.0 * r / 7);
                const QPointF shift = lines[size_t(r)][size_t(k)] / zoom - grid;
                const QPointF radius = grid - centre;
                largest = std::max(largest, std::hypot(shift.x(), shift.y()));
                if (c.a1 == 0.0) {
                    EXPECT_NEAR(shift.x(), 0.0, 1e-9) << r << "," << k;
                    EXPECT_NEAR(shift.y(), 0.0, 1e-9) << r << "," << k;
                } else {
                    // Along the radius, outwards.
                    EXPECT_NEAR(shift.x() * radius.y() - shift.y() * radius.x(), 0.0, 1e-6) << r << "," << k;
                    EXPECT_GE(shift.x() * radius.x() + shift.y() * radius.y(), 0.0) << r << "," << k;
                }
            }
        // With a1 0.05 the corners move by more than 5 pixels, so the direction checks are not
        // passing on shifts near zero.
        if (c.a1 != 0.0)
            EXPECT_GT(largest, 5.0);
    }
}

TEST_F(DistortionFreeTest, OrientationsComeBackAfterTheDialog)
{
    auto a = distFreeImage(20, 10, 0.004, {});
    a->ImageNumber = 1;
    TImageRecord* first = a.get();
    AddImageRecord(ProjectImages, std::move(a), false);
    const auto saved = SaveDistFreeOrientations(ProjectImages);
    InteriorOrientation manual = first->Orientation.Interior;
    manual.A1 = 0.5;
    struct Case {
        std::uint8_t mode;
        double a1;
    };
    // A value unlike both the saved 0.004 and the manual 0.5, so each mode's effect shows.
    first->Orientation.Interior.A1 = 0.2;
    // The manual and straight-line modes both take the manual A1; dmOriginal brings back the saved
    // 0.004.
    for (const Case& c : {Case{dmManual, 0.5}, Case{dmStraightLines, 0.5}, Case{dmOriginal, 0.004}}) {
        ApplyDistFreeMode(*first, c.mode, manual);
        EXPECT_EQ(first->Orientation.Interior.A1, c.a1) << int(c.mode);
    }
    ApplyDistFreeMode(*first, dmManual, manual);
    auto made = distFreeImage(20, 10, 0.0, {});
    made->ImageNumber = 2;
    TImageRecord* second = made.get();
    AddImageRecord(ProjectImages, std::move(made), false);
    // The second image was added after saving, so restoring has to leave its A1 of 0 untouched.
    RestoreDistFreeOrientations(ProjectImages, saved);
    EXPECT_EQ(first->Orientation.Interior.A1, 0.004);
    EXPECT_EQ(first->Orientation.Interior2.get().A1, 0.004) << "the slot keeps what it gave back";
    EXPECT_EQ(second->Orientation.Interior.A1, 0.0);
}

TEST_F(DistortionFreeTest, RowSamplingEqualsThePerPixelLoop)
{
    // Byte for byte the plain per-pixel loop: grey and colour pictures of odd sizes, one row and one
    // column, both directions, every size mode (the maximum one reaches beyond the picture), every
    // resampling and an unknown one, 1 and 3 threads. The background is not grey, so pixels mapped
    // outside the picture (its red byte in grey) differ from the fresh picture's fill (the mean).
    struct Source {
        const char* name;
        int width, height;
        TmcmImageFormat format;
    };
    const Source sources[] = {{"grey", 67, 45, IF_GREY8},
                              {"colour", 67, 45, IF_RGB24},
                              {"colour row", 41, 1, IF_RGB24},
                              {"grey column", 1, 29, IF_GREY8}};
    // A colour whose channels differ, so a wrongly chosen channel or the mean fill is caught as a
    // byte difference.
    LayoutSettings.BackgroundColor = ComposeColor(200, 30, 90);
    for (const Source& s : sources) {
        // A strong a1 of 0.15 makes the maximum area reach well beyond the picture.
        auto source = distFreeImage(s.width, s.height, 1.5e-1, nullptr);
        // The seed depends on the size, so each source gets its own random picture.
        source->Picture = resampleref::RandomPicture(s.width, s.height, s.format, unsigned(s.width * 3 + s.height));
        for (const bool inverse : {false, true})
            for (const std::uint8_t mode : {dsOriginal, dsMinimum, dsMaximum}) {
                DistFreeArea area;
                if (!ComputeDistortionFreeSize(*source, mode, false, inverse, area))
                    continue;  // a one-pixel side may shrink to nothing
                // 5 is a method number outside the known ones, checking that the renderer and the
                // reference treat it the same.
                for (const int method : {0, 1, 2, 5}) {
                    FunctionSettings.ResamplingType = method;
                    // The reference is computed once per method and compared against both thread
                    // counts.
                    const auto expected = resampleref::DistortionFreeImage(*source, area, inverse);
                    for (const int threads : {1, 3}) {
                        SetRectificationThreads(threads);
                        TImageRecord target;
                        ASSERT_EQ(RenderDistortionFreeImage(source.get(), &target, area, inverse, nullptr), 0);
                        ASSERT_TRUE(resampleref::SameBytes(*target.Picture, *expected))
                            << s.name << (inverse ? ", inverse" : "") << ", size mode " << int(mode) << ", method "
                            << method << ", " << threads << " threads";
                    }
                }
            }
    }
}

}  // namespace
