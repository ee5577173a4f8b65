/*
 * Tests the pixel-access functions one area at a time, each test building its own pictures and
 * needing no order among them. Numbered fills a picture so that each pixel's value shows its
 * position, and At turns a position into a point record. The areas are byte sizes and creation
 * limits, images made after others, copies, crops and pastes (onto themselves too), single pixels,
 * the three interpolation methods (0 nearest, 1 bilinear, 2 cubic) with their usable ranges and
 * rounding, resizing in stages, resampling, saving, and the template record's defaults.
 */
#include <gtest/gtest.h>

#include "ImagePoints.h"
#include "PixelAccess.h"
#include "TestSupport.h"

#include <QRect>

namespace {

TColor Rgb(int r, int g, int b) { return ComposeColor(r, g, b); }

// Grey value x * 10 + y at (x, y): every pixel tells where it came from.
TmcmImage Numbered(int width, int height, TmcmImageFormat format = IF_GREY8) {
    TmcmImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // For grey, the masking keeps the value a byte; for example (3, 4) holds 34 and (9, 9)
            // holds 99, which the interpolation tests read back.
            const int v = (x * 10 + y) & 0xFF;
            // Colour pictures spread v over three channels (red v, green 255 - v, blue 3v wrapped
            // to a byte), so neighbouring pixels differ in every channel.
            image.SetPixel(x, y, format == IF_RGB24 ? Rgb(v, 255 - v, (v * 3) & 0xFF) : GreyColor(v));
        }
    return image;
}

// Only X and Y are set; the record's other fields keep their defaults.
ImagePointRecord At(double x, double y) {
    ImagePointRecord p;
    p.X = x;
    p.Y = y;
    return p;
}

}  // namespace

// Sizes are 64-bit: 50000 x 50000 colour at four bytes a pixel is 10,000,000,000 bytes, more than
// 32 bits hold.
TEST(PixelAccess, DataSizeAndCreationLimit) {
    struct Case {
        TmcmImageFormat format;
        int width, height;
        std::int64_t bytes;
    };
    // One byte a pixel for both 8-bit formats, four counted for colour.
    const Case cases[] = {
        {IF_GREY8, 20000, 15000, 300000000},
        {IF_PAL8, 20000, 15000, 300000000},
        {IF_PAL8, 7, 3, 21},
        {IF_RGB24, 8700, 8700, 4LL * 8700 * 8700},
        {IF_RGB24, 50000, 50000, 10000000000LL},  // no overflow
        {IF_PAL8, 50000, 50000, 2500000000LL},
        {IF_NONE, 100, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageDataSize(c.format, c.width, c.height), c.bytes)
            << int(c.format) << ": " << c.width << " x " << c.height;

    // 20000 x 15000 grey is 300,000,000 bytes and is accepted; one column more is refused in both
    // 8-bit formats.
    const auto largest = CreateImage(IF_GREY8, 20000, 15000, 0);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->Width(), 20000);
    EXPECT_EQ(CreateImage(IF_GREY8, 20001, 15000, 0), nullptr);
    EXPECT_EQ(CreateImage(IF_PAL8, 20001, 15000, 0), nullptr);  // not allocated beyond the limit
    // Colour counts four bytes a pixel, so 8700 x 8700 is 302,760,000 bytes, just over the largest
    // grey picture accepted, and is refused.
    EXPECT_EQ(CreateImage(IF_RGB24, 8700, 8700, 0), nullptr);
    EXPECT_EQ(CreateImage(IF_NONE, 10, 10, 0), nullptr);
    EXPECT_EQ(CreateImage(IF_GREY8, 0, 10, 0), nullptr);

    const auto filled = CreateImage(IF_RGB24, 3, 2, Rgb(1, 2, 3));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->Pixel(2, 1), Rgb(1, 2, 3));
    const auto grey = CreateImage(IF_GREY8, 3, 2, GreyColor(77));
    // A new grey picture carries the ramp palette, in which entry 255 is GreyColor(255).
    EXPECT_EQ(grey->Palette()[255], GreyColor(255));
    // The fill colour GreyColor(77) is stored as the raw byte 77.
    EXPECT_EQ(grey->ScanLine(1)[2], 77);
}

TEST(PixelAccess, CreateImageLikeTakesSizeAndPalette) {
    TmcmImage pal(7, 5, IF_PAL8);
    pal.SetPalette({Rgb(200, 0, 0), Rgb(0, 200, 0)});
    pal.Fill(Rgb(0, 200, 0));
    // IF_NONE keeps the source's format and palette. Other formats get their own palette, which
    // for grey is the ramp.
    const auto same = CreateImageLike(&pal, IF_NONE);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->ImageFormat(), IF_PAL8);
    EXPECT_EQ(same->Width(), 7);
    EXPECT_EQ(same->Height(), 5);
    EXPECT_EQ(same->Palette(), pal.Palette());
    EXPECT_EQ(same->ScanLine(0)[0], 0);  // pixels are not copied
    const auto grey = CreateImageLike(&pal, IF_GREY8);
    EXPECT_EQ(grey->Palette()[1], GreyColor(1));
    const auto colour = CreateImageLike(&pal, IF_RGB24);
    EXPECT_EQ(colour->ImageFormat(), IF_RGB24);
    EXPECT_EQ(CreateImageLike(nullptr, IF_NONE), nullptr);

    // Another size in the same format and palette, filled through that palette.
    const auto sized = CreateImageAs(pal, 4, 3, Rgb(0, 190, 10));
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->ImageFormat(), IF_PAL8);
    EXPECT_EQ(sized->Width(), 4);
    EXPECT_EQ(sized->Palette(), pal.Palette());
    // Rgb(0, 190, 10) is not in the palette and reads back as the green entry (0, 200, 0), the
    // nearer of the two entries.
    EXPECT_EQ(sized->Pixel(3, 2), Rgb(0, 200, 0));
    const auto greySized = CreateImageAs(*grey, 2, 2, GreyColor(40));
    EXPECT_EQ(greySized->ImageFormat(), IF_GREY8);
    EXPECT_EQ(greySized->ScanLine(1)[1], 40);
}

TEST(PixelAccess, CopiesAndClonesAreDeep) {
    TmcmImage source = Numbered(6, 4, IF_RGB24);
    TmcmImage target(1, 1, IF_GREY8);
    // The target takes the source's format and size, replacing its 1 x 1 grey picture.
    CopyImage(&source, &target);
    EXPECT_EQ(target.ImageFormat(), IF_RGB24);
    EXPECT_EQ(target.Pixel(5, 3), source.Pixel(5, 3));
    // A null source or target changes nothing, so the target keeps the width of 6 from the copy
    // above.
    CopyImage(nullptr, &target);
    CopyImage(&source, nullptr);
    EXPECT_EQ(target.Width(), 6);

    const auto clone = CloneImage(&source);
    ASSERT_NE(clone, nullptr);
    // The clone is marked modified while the source is not, and writing to the clone leaves the
    // source's pixels untouched.
    EXPECT_TRUE(clone->Modified());
    EXPECT_FALSE(source.Modified());
    clone->SetPixel(0, 0, Rgb(1, 1, 1));
    EXPECT_NE(source.Pixel(0, 0), clone->Pixel(0, 0));
    EXPECT_EQ(CloneImage(nullptr), nullptr);
}

TEST(PixelAccess, CropClipsTheRectangleToTheSource) {
    const TmcmImage source = Numbered(100, 100);
    TmcmImage target;
    // The rectangle's corners are inclusive: (-5, -5) to (4, 4) clips to (0, 0) to (4, 4), which
    // is 5 x 5.
    CropImage(&source, &target, QRect(QPoint(-5, -5), QPoint(4, 4)));
    ASSERT_EQ(target.Width(), 5);
    ASSERT_EQ(target.Height(), 5);
    EXPECT_EQ(target.ScanLine(4)[3], source.ScanLine(4)[3]);
    // Columns 97 to 120 clip to 97 to 99, giving 3 columns; rows 10 and 11 give 2. The target's
    // (0, 1) is the source's (97, 11).
    CropImage(&source, &target, QRect(QPoint(97, 10), QPoint(120, 11)));
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.ScanLine(1)[0], source.ScanLine(11)[97]);
    // A null source leaves the previous crop in place.
    CropImage(nullptr, &target, QRect(0, 0, 5, 5));
    EXPECT_EQ(target.Width(), 3);
}

TEST(PixelAccess, PasteTakesTheSourceFormatAndUsesTheTopLeftCorner) {
    const TmcmImage patch = Numbered(4, 3, IF_RGB24);
    TmcmImage target(10, 10, IF_GREY8);
    // The patch's (0, 0) lands at (8, 0). Only its columns 0 and 1 fit before the edge of the
    // 10-wide target, and pixels the patch does not reach stay 0.
    PasteImage(&patch, &target, QRect(QPoint(8, -3), QPoint(0, 0)));  // only the top-left corner counts
    EXPECT_EQ(target.ImageFormat(), IF_RGB24);
    EXPECT_EQ(target.Pixel(8, 0), patch.Pixel(0, 0));
    EXPECT_EQ(target.Pixel(9, 2), patch.Pixel(1, 2));
    EXPECT_EQ(target.Pixel(7, 0), 0u);
    EXPECT_EQ(target.Pixel(8, 3), 0u);
}

TEST(PixelAccess, CopyPixelsAtSkipsWhatFallsOutside) {
    const TmcmImage patch = Numbered(3, 3, IF_RGB24);
    TmcmImage grey(4, 4, IF_GREY8);
    // On a grey target each colour pixel becomes GreyColor(ColorToGrey(...)). At offset (2, 2)
    // only the patch's top-left 2 x 2 fits.
    CopyPixelsAt(&patch, &grey, 2, 2);
    EXPECT_EQ(grey.Pixel(2, 2), GreyColor(ColorToGrey(patch.Pixel(0, 0))));
    EXPECT_EQ(grey.Pixel(3, 3), GreyColor(ColorToGrey(patch.Pixel(1, 1))));
    EXPECT_EQ(grey.Pixel(1, 1), 0u);
    TmcmImage colour(4, 4, IF_RGB24);
    CopyPixelsAt(&patch, &colour, -2, -1);  // negative offsets are clipped as well
    // At offset (-2, -1), target (0, 0) takes patch (2, 1). Target column 1 would need patch
    // column 3, which does not exist, so it stays 0.
    EXPECT_EQ(colour.Pixel(0, 0), patch.Pixel(2, 1));
    EXPECT_EQ(colour.Pixel(0, 1), patch.Pixel(2, 2));
    EXPECT_EQ(colour.Pixel(1, 0), 0u);
}

TEST(PixelAccess, APictureCopiedIntoItselfGivesTheShiftedPicture) {
    // Copied row by row, a picture shifted onto itself would read pixels it had already overwritten.
    const struct {
        // Paste uses a 2 x 2 rectangle, but as the paste test shows, only its top-left corner
        // counts, so the whole picture is shifted.
        int kind;  // 0 CopyPixelsAt, 1 PasteImage, 2 CropImage
        TmcmImageFormat format;
        int x0, y0;
    } cases[] = {{0, IF_GREY8, 1, 1}, {0, IF_GREY8, 2, 0}, {0, IF_RGB24, 0, 2}, {0, IF_RGB24, -1, 1},
                 {1, IF_GREY8, 0, 1}, {1, IF_RGB24, 1, 1}, {2, IF_GREY8, 1, 2}, {2, IF_RGB24, 2, 1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.kind << " " << row.format << " " << row.x0 << "," << row.y0);
        TmcmImage picture = Numbered(5, 4, row.format);
        const TmcmImage before = Numbered(5, 4, row.format);
        if (row.kind == 2) {
            CropImage(&picture, &picture, QRect(row.x0, row.y0, 3, 2));
            ASSERT_EQ(picture.Width(), 3);
            ASSERT_EQ(picture.Height(), 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(picture.Pixel(x, y), before.Pixel(row.x0 + x, row.y0 + y)) << x << "," << y;
            continue;
        }
        if (row.kind == 1)
            PasteImage(&picture, &picture, QRect(row.x0, row.y0, 2, 2));
        else
            CopyPixelsAt(&picture, &picture, row.x0, row.y0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // The target pixel (x, y) should show the old (x - x0, y - y0) where that lies in
                // the picture and keep its old value elsewhere. For example, at offset (1, 1)
                // pixel (1, 1) holds the old (0, 0), while row 0 and column 0 are unchanged.
                const int sx = x - row.x0, sy = y - row.y0;
                const bool moved = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
                EXPECT_EQ(picture.Pixel(x, y), moved ? before.Pixel(sx, sy) : before.Pixel(x, y)) << x << "," << y;
            }
    }
}

TEST(PixelAccess, SinglePixels) {
    TmcmImage colour(4, 3, IF_RGB24);
    // The packed value 255 lands in blue: it reads back as Rgb(0, 0, 255), and GetRgbPixel gives
    // blue, green, red in that order.
    SetRgbPixel(colour, 1, 2, 255);
    std::uint8_t bgr[3];
    GetRgbPixel(colour, 1, 2, bgr);
    EXPECT_EQ(bgr[0], 255);  // blue
    EXPECT_EQ(bgr[1], 0);
    EXPECT_EQ(bgr[2], 0);
    EXPECT_EQ(colour.Pixel(1, 2), Rgb(0, 0, 255));
    SetRgbPixel(colour, 0, 0, 0x102030);
    EXPECT_EQ(colour.Pixel(0, 0), Rgb(0x10, 0x20, 0x30));
    // The position is truncated, not rounded: (0.9, 0.99) reads pixel (0, 0).
    EXPECT_EQ(NearestColorPixel(colour, 0.9, 0.99), Rgb(0x10, 0x20, 0x30));
    // GetGreyValue is the channel mean truncated: (16 + 32 + 48) / 3 = 32.
    EXPECT_EQ(GetGreyValue(colour, 0, 0), (0x10 + 0x20 + 0x30) / 3);
    // Outside the picture GetGreyValue gives 0, whereas GetGreyPixel below clamps the row.
    EXPECT_EQ(GetGreyValue(colour, 4, 0), 0);
    EXPECT_EQ(GetGreyValue(colour, 0, -1), 0);

    TmcmImage grey = Numbered(5, 5);
    SetGreyPixel(grey, 2, 3, 99);
    EXPECT_EQ(GetGreyPixel(grey, 2, 3), 99);
    EXPECT_EQ(GetGreyPixel(grey, 2, 7), GetGreyPixel(grey, 2, 4));  // the row is clamped
    EXPECT_EQ(GetGreyPixel(grey, 2, -1), GetGreyPixel(grey, 2, 0));
    // (2.7, 3.2) truncates to (2, 3), the pixel set to 99; rounding would give (3, 3), which holds
    // 33.
    EXPECT_EQ(NearestGreyPixel(grey, 2.7, 3.2), GreyColor(99));
    EXPECT_EQ(ClampToByte(-4), 0);
    EXPECT_EQ(ClampToByte(300), 255);
    EXPECT_EQ(ClampToByte(17), 17);
}

// The usable area of each method on a 10 x 10 picture.
TEST(PixelAccess, InterpolatePixelRanges) {
    const TmcmImage image = Numbered(10, 10);
    const TColor none = Rgb(1, 2, 3);
    struct Case {
        double x, y;
        int method;
        bool inside;
    };
    // On a 10 x 10 picture the usable ranges are 0 to 9 inclusive for nearest, [0, 9) for bilinear
    // (it reads x + 1), and whole 1 to 7 for cubic (it reads from x - 1 to x + 2). Outside these,
    // and for an unknown method, the result is the default colour.
    const Case cases[] = {
        {8.5, 8.5, 1, true},   {8.5, 9.0, 1, false}, {0.0, 0.0, 1, true},   {-0.01, 3, 1, false},
        {8.999, 3, 1, true},   {9.0, 3, 1, false},
        {0.5, 5, 2, false},    {1, 1, 2, true},      {7.0, 5, 2, true},     {7.0, 7.0, 2, true},
        {7.5, 5, 2, false},    {5, 7.5, 2, false},   {7.99, 7, 2, false},   {8.0, 5, 2, false},
        {9.0, 9.0, 0, true},   {9.5, 9.0, 0, false}, {3.7, 4.2, 0, true},   {0, -0.5, 0, false},
        {3, 3, 3, false},      {3, 3, -1, false},
    };
    for (const Case& c : cases) {
        const TColor v = InterpolatePixel(image, At(c.x, c.y), c.method, none);
        EXPECT_EQ(v != none, c.inside) << c.x << ", " << c.y << " method " << c.method;
    }
    EXPECT_EQ(InterpolatePixel(image, At(9.0, 9.0), 0, none), GreyColor(99));
    // Nearest neighbour: the pixel whose centre (a whole position) is nearest.
    EXPECT_EQ(InterpolatePixel(image, At(3.7, 4.2), 0, none), GreyColor(44));
    EXPECT_EQ(InterpolatePixel(image, At(3.4, 4.6), 0, none), GreyColor(35));
    EXPECT_EQ(InterpolatePixel(image, At(8.6, 8.5), 0, none), GreyColor(99));
    // A NaN coordinate counts as outside.
    EXPECT_EQ(InterpolatePixel(image, At(std::nan(""), 4), 1, none), none);

    // A palette picture through its palette: the entries' colours, interpolated as a colour picture's.
    TmcmImage pal(10, 10, IF_PAL8);
    pal.SetPalette({Rgb(200, 0, 10), Rgb(0, 100, 30)});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) pal.ScanLine(y)[x] = std::uint8_t(x >= 5);
    TmcmImage colour(10, 10, IF_RGB24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) colour.SetPixel(x, y, pal.Pixel(x, y));
    EXPECT_EQ(InterpolatePixel(pal, At(5.2, 3), 0, none), Rgb(0, 100, 30));
    EXPECT_EQ(InterpolatePixel(pal, At(4.6, 3), 0, none), Rgb(0, 100, 30));
    // Halfway between the two entries: (200 + 0) / 2 = 100, (0 + 100) / 2 = 50 and (10 + 30) / 2 =
    // 20.
    EXPECT_EQ(InterpolatePixel(pal, At(4.5, 3), 1, none), Rgb(100, 50, 20));
    for (const auto& [x, method] : {std::pair{4.25, 1}, {4.7, 2}, {3.3, 2}, {2.0, 0}})
        EXPECT_EQ(InterpolatePixel(pal, At(x, 3.6), method, none), InterpolatePixel(colour, At(x, 3.6), method, none))
            << x << " method " << method;
    EXPECT_EQ(InterpolatePixel(pal, At(30, 3), 1, none), none);
}

TEST(PixelAccess, BilinearValuesAndRounding) {
    TmcmImage grey = Numbered(10, 10);
    std::uint8_t g = 0;
    // At a whole position the bilinear result is the pixel itself, and g receives its grey value.
    EXPECT_EQ(InterpolateGreyBilinear(grey, 3, 4, g), GreyColor(34));
    EXPECT_EQ(g, 34);
    grey.ScanLine(4)[3] = 10;
    grey.ScanLine(4)[4] = 13;
    EXPECT_EQ(InterpolateGreyBilinear(grey, 3.5, 4, g), GreyColor(12));  // 11.5 to the even 12
    grey.ScanLine(4)[4] = 11;
    InterpolateGreyBilinear(grey, 3.5, 4, g);
    EXPECT_EQ(g, 10);  // 10.5 to the even 10
    grey.ScanLine(5)[3] = 30;
    grey.ScanLine(5)[4] = 31;
    InterpolateGreyBilinear(grey, 3.25, 4.5, g);  // 0.375 * 10 + 0.125 * 11 + 0.375 * 30 + 0.125 * 31
    // The weighted sum is 3.75 + 1.375 + 11.25 + 3.875 = 20.25, which rounds to 20.
    EXPECT_EQ(g, 20);

    TmcmImage colour(3, 2, IF_RGB24);
    colour.SetPixel(0, 0, Rgb(10, 100, 200));
    colour.SetPixel(1, 0, Rgb(20, 101, 0));
    EXPECT_EQ(InterpolateColorBilinear(colour, 0.5, 0, g), Rgb(15, 100, 100));  // 100.5 to 100
    EXPECT_EQ(g, 72);  // round(215 / 3)
    std::uint8_t bgr[3];
    // The bytes come out blue first: 100 for blue and 15 for red.
    InterpolateBgrBilinear(colour, 0.5, 0, bgr);
    EXPECT_EQ(bgr[0], 100);
    EXPECT_EQ(bgr[1], 100);
    EXPECT_EQ(bgr[2], 15);
}

TEST(PixelAccess, CubicConvolution) {
    EXPECT_DOUBLE_EQ(CubicKernel(0), 1);
    EXPECT_DOUBLE_EQ(CubicKernel(1), 0);
    EXPECT_DOUBLE_EQ(CubicKernel(-2), 0);
    // Checked by hand, 1 - 2 * 0.25 + 0.125 = 0.625. The loop below checks that the four taps at f
    // + 1, f, f - 1 and f - 2 sum to 1, so flat areas keep their value.
    EXPECT_DOUBLE_EQ(CubicKernel(0.5), 0.625);
    EXPECT_DOUBLE_EQ(CubicKernel(-1.5), -0.125);
    for (double f : {0.0, 0.1, 0.37, 0.5, 0.99}) {
        double sum = 0;
        for (int j = -1; j <= 2; ++j) sum += CubicKernel(f - j);
        EXPECT_NEAR(sum, 1.0, 1e-12) << f;
    }

    // A constant picture stays constant, in both formats.
    TmcmImage grey(8, 8, IF_GREY8), colour(8, 8, IF_RGB24);
    grey.Fill(GreyColor(77));
    colour.Fill(Rgb(5, 140, 250));
    std::uint8_t g = 0;
    for (double x : {1.0, 2.3, 4.75}) {
        EXPECT_EQ(InterpolateGreyCubic(grey, x, 3.6, g), GreyColor(77)) << x;
        EXPECT_EQ(InterpolateColorCubic(colour, x, 3.6, g), Rgb(5, 140, 250)) << x;
        // g is the rounded channel mean: (5 + 140 + 250) / 3 = 131.67, which becomes 132.
        EXPECT_EQ(g, 132);
    }

    // Truncated, not rounded; clamped at both ends. One row (fy = 0), fx = 0.5.
    const auto row = [&](int a, int b, int c, int d) {
        std::uint8_t* p = grey.ScanLine(3);
        p[1] = std::uint8_t(a);
        p[2] = std::uint8_t(b);
        p[3] = std::uint8_t(c);
        p[4] = std::uint8_t(d);
        InterpolateGreyCubic(grey, 2.5, 3, g);
        return int(g);
    };
    // At fx = 0.5 the tap weights are -0.125, 0.625, 0.625 and -0.125, so 6.25 + 7.5 - 0.125 =
    // 13.625, truncated to 13. The next rows give 318.75, clamped to 255, and -63.75, clamped to
    // 0.
    EXPECT_EQ(row(0, 10, 12, 1), 13);  // 13.625
    EXPECT_EQ(row(0, 255, 255, 0), 255);
    EXPECT_EQ(row(255, 0, 0, 255), 0);
}

// The fast forms agree with the textbook sums at arbitrary positions, in both formats.
TEST(PixelAccess, InterpolationMatchesTheDefiningSums) {
    TmcmImage grey(24, 20, IF_GREY8), colour(24, 20, IF_RGB24);
    std::uint32_t state = 7;
    // A linear congruential generator; the shift drops its weakest low bits.
    const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            grey.ScanLine(y)[x] = std::uint8_t(next());
            colour.SetPixel(x, y, next() & 0xFFFFFF);
        }
    const auto channel = [](const TmcmImage& image, int x, int y, int k) {
        return image.ImageFormat() == IF_GREY8 ? image.ScanLine(y)[x] : image.ScanLine(y)[3 * x + k];
    };
    for (int n = 0; n < 2000; ++n) {
        // x stays in [1, 21.99) and y in [1, 17.99), so the cubic taps from c - 1 to c + 2 and r -
        // 1 to r + 2 stay inside the 24 x 20 picture.
        const double x = 1 + (next() % 100000) / 100000.0 * 20.99, y = 1 + (next() % 100000) / 100000.0 * 16.99;
        const int c = int(x), r = int(y);
        const double fx = x - c, fy = y - r;
        for (const TmcmImage* image : {&grey, &colour}) {
            const int channels = image->BytesPerPixel();
            int bilinear[3], cubic[3];
            for (int k = 0; k < channels; ++k) {
                const double b = (1 - fx) * (1 - fy) * channel(*image, c, r, k) + fx * (1 - fy) * channel(*image, c + 1, r, k) +
                                 (1 - fx) * fy * channel(*image, c, r + 1, k) + fx * fy * channel(*image, c + 1, r + 1, k);
                // std::nearbyint under the default rounding mode sends halves to even, as the
                // bilinear test above expects.
                bilinear[k] = ClampToByte(int(std::nearbyint(b)));
                double sum = 0;
                for (int i = -1; i <= 2; ++i)
                    for (int j = -1; j <= 2; ++j) sum += CubicKernel(fx - j) * CubicKernel(fy - i) * channel(*image, c + j, r + i, k);
                // The cubic result is truncated, with 1e-9 taken up so that sums a hair below a
                // whole number still reach it, and clamped to 0 to 255.
                cubic[k] = sum <= 0 ? 0 : sum >= 255 ? 255 : int(sum + 1e-9);
            }
            std::uint8_t g;
            if (channels == 1) {
                ASSERT_EQ(InterpolateGreyBilinear(*image, x, y, g), GreyColor(bilinear[0])) << x << ", " << y;
                ASSERT_EQ(InterpolateGreyCubic(*image, x, y, g), GreyColor(cubic[0])) << x << ", " << y;
            } else {
                // Scan lines store colour as blue, green, red, so channel 2 is red.
                ASSERT_EQ(InterpolateColorBilinear(*image, x, y, g), Rgb(bilinear[2], bilinear[1], bilinear[0]));
                // g is the rounded mean of the three already-rounded channel bytes.
                ASSERT_EQ(g, int(std::nearbyint((bilinear[0] + bilinear[1] + bilinear[2]) / 3.0)));
                ASSERT_EQ(InterpolateColorCubic(*image, x, y, g), Rgb(cubic[2], cubic[1], cubic[0])) << x << ", " << y;
            }
        }
    }
}

TEST(PixelAccess, StrongReductionGoesThroughATwentieth) {
    TmcmImage wide(4000, 60, IF_GREY8);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 4000; ++x) wide.ScanLine(y)[x] = std::uint8_t((x * 37 + y * 11) % 251);
    // 4000 x 60 down to 300 x 30 is more than a thirteenfold reduction in width.
    const auto resized = ResizeImage(&wide, 300, 30);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->Width(), 300);
    EXPECT_EQ(resized->Height(), 30);

    TmcmImage step, twoSteps, oneStep;
    TmcmImageTransform transform;
    transform.SetSourceImage(&wide);
    transform.SetResultImage(&step);
    // 200 x 3 is a twentieth of 4000 x 60 in each direction.
    transform.SetResultSize(200, 3);
    ASSERT_EQ(transform.Resize(1), 0);
    transform.SetSourceImage(&step);
    transform.SetResultImage(&twoSteps);
    transform.SetResultSize(300, 30);
    ASSERT_EQ(transform.Resize(1), 0);
    // The result size is still 300 x 30 from the second step, so this is the single direct step.
    transform.SetSourceImage(&wide);
    transform.SetResultImage(&oneStep);
    ASSERT_EQ(transform.Resize(1), 0);
    bool sameAsTwoSteps = true, sameAsOneStep = true;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 300; ++x) {
            sameAsTwoSteps = sameAsTwoSteps && resized->ScanLine(y)[x] == twoSteps.ScanLine(y)[x];
            sameAsOneStep = sameAsOneStep && resized->ScanLine(y)[x] == oneStep.ScanLine(y)[x];
        }
    // ResizeImage gives exactly the two-step result and not the direct one.
    EXPECT_TRUE(sameAsTwoSteps);
    EXPECT_FALSE(sameAsOneStep);

    // A mild reduction is one step.
    const auto mild = ResizeImage(&wide, 1000, 30);
    ASSERT_NE(mild, nullptr);
    EXPECT_EQ(mild->Width(), 1000);
}

TEST(PixelAccess, ResampleRefusesEmptyRectanglesAndNil) {
    const TmcmImage image = Numbered(20, 20, IF_RGB24);
    // Corners that share a column, or a bottom above the top, give nullptr.
    EXPECT_EQ(ResampleImage(&image, QRect(QPoint(5, 0), QPoint(5, 10)), 1), nullptr);
    EXPECT_EQ(ResampleImage(&image, QRect(QPoint(0, 9), QPoint(10, 3)), 1), nullptr);
    EXPECT_EQ(ResampleImage(nullptr, QRect(0, 0, 5, 5), 1), nullptr);
    // (3, 3) to (12, 7) gives 10 x 5, the inclusive width and height, in the source's format.
    const auto result = ResampleImage(&image, QRect(QPoint(3, 3), QPoint(12, 7)), 2);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Width(), 10);
    EXPECT_EQ(result->Height(), 5);
    EXPECT_EQ(result->ImageFormat(), IF_RGB24);
}

TEST(PixelAccess, SaveImageFileUsesTheImageSettingsAndKeepsTheImage) {
    TempFolder folder;
    TmcmImage image = Numbered(12, 9, IF_RGB24);
    image.SetModified(true);
    image.SetFileFormat(FF_TGA);
    image.SetCompression(CP_RLE);
    // Without an extension the file format and compression set on the image are used, and saving
    // leaves the modified flag set.
    ASSERT_EQ(SaveImageFile(&image, folder.file("chip")), 0);  // no extension: the image's format
    EXPECT_TRUE(image.Modified());
    TmcmImage read;
    ASSERT_EQ(read.LoadFromFile(folder.file("chip")), 0);
    EXPECT_EQ(read.FileFormat(), FF_TGA);
    EXPECT_EQ(read.Pixel(11, 8), image.Pixel(11, 8));
    // A null image returns -1; a folder that does not exist returns 3.
    EXPECT_EQ(SaveImageFile(nullptr, folder.file("nothing.png")), -1);
    EXPECT_EQ(SaveImageFile(&image, folder.file("missing/a.png")), 3);
}

TEST(PixelAccess, TemplateRecordStartsEmpty) {
    TTemplateRecord record;
    EXPECT_EQ(record.TemplateTag, 0);
    // An empty record has tag 0, index -1 and no image until one is assigned.
    EXPECT_EQ(record.TemplateIndex, -1);
    EXPECT_EQ(record.TemplateImage, nullptr);
    record.TemplateImage = CreateImage(IF_GREY8, 5, 5, 0);
    EXPECT_NE(record.TemplateImage, nullptr);
}
