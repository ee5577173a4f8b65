/*
 * Tests for the TmcmImage picture class and the classes built on it: how a picture is created, how
 * its pixels are laid out, how palettes map colours, copying and pasting, format conversion and
 * import from QImage, file round trips, the statuses of failed loads and saves, resizing, and
 * colour operations. Helper functions in the anonymous namespaces build test pictures and
 * hand-made PCX, SGI and TGA files. Most file tests follow one path: a picture is built, saved
 * with SaveToFile into a TempFolder, loaded back with LoadFromFile, and compared channel by
 * channel with MaxChannelDifference. The status numbers are the values the tests expect
 * LoadFromFile, SaveToFile and the transforms to return.
 */
#include <gtest/gtest.h>

#include "ImageIO.h"
#include "PointImages.h"
#include "TestSupport.h"
#include "TmcmImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

namespace {

// Packs red into the low byte, green into bits 8 to 15 and blue into bits 16 to 23. The tests
// compare TmcmImage::Pixel results against this layout, so Rgb(10, 20, 30) is 0x1E140A.
std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16); }

// A picture whose every pixel differs from its neighbours, so shifted or swapped data shows.
TmcmImage Pattern(int width, int height, TmcmImageFormat format) {
    // Each channel is a different linear mix of x and y, wrapped to 0..255 by the & 0xFF. A
    // one-pixel shift or a swap of two channels therefore changes the value at almost every pixel.
    TmcmImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, Rgb((x * 7 + y * 3) & 0xFF, (x * 2 + y * 11 + 40) & 0xFF, (x * 13 + y * 5 + 90) & 0xFF));
    return image;
}

// Few colours, so that GIF's 256-entry palette holds them all.
TmcmImage FewColours(int width, int height) {
    TmcmImage image(width, height, IF_RGB24);
    // Only five colours are used, and they repeat in diagonal bands of three columns. A lossless
    // palette format can then store the picture exactly.
    const std::uint32_t colours[5] = {Rgb(255, 0, 0), Rgb(0, 128, 0), Rgb(10, 20, 250), Rgb(7, 7, 7), Rgb(200, 180, 30)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetPixel(x, y, colours[(x / 3 + y) % 5]);
    return image;
}

// A smooth picture for the lossy format.
TmcmImage Smooth(int width, int height, TmcmImageFormat format) {
    // The channels change slowly from pixel to pixel, so JPEG round trips stay within a small
    // tolerance. Red runs from 0 to 250 across a 61-pixel width (60 * 255 / 61), and blue stays
    // near 128.
    TmcmImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, Rgb(x * 255 / width, y * 255 / height, 128 + (x - y) / 4));
    return image;
}

// Returns the largest per-channel difference over the low 24 bits, so any alpha byte is ignored.
// The loops run over a's size, so b must be at least as large as a; every caller passes two
// pictures of the same size.
int MaxChannelDifference(const TmcmImage& a, const TmcmImage& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const std::uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return worst;
}

}  // namespace

TEST(TmcmImage, CreateGivesZeroedPictureWithGreyPalette) {
    TmcmImage grey(5, 3, IF_GREY8);
    ASSERT_FALSE(grey.IsEmpty());
    EXPECT_EQ(grey.Width(), 5);
    EXPECT_EQ(grey.Height(), 3);
    EXPECT_EQ(grey.BitCount(), 8);
    ASSERT_EQ(grey.Palette().size(), 256u);
    EXPECT_EQ(grey.Palette()[0], 0u);
    // 65793 is 0x010101, so multiplying a grey level by it gives the same value in all three
    // channels. For 200 that is 0xC8C8C8.
    EXPECT_EQ(grey.Palette()[200], 200u * 65793u);
    EXPECT_EQ(grey.ScanLine(2)[4], 0);
    // Rows may be padded, so LineBytes is only checked against the minimum: 5 bytes for 5 grey
    // pixels, and 21 for 7 pixels at 3 bytes each.
    EXPECT_GE(grey.LineBytes(), 5);

    TmcmImage colour(7, 2, IF_RGB24);
    EXPECT_EQ(colour.BitCount(), 24);
    EXPECT_TRUE(colour.Palette().empty());
    EXPECT_GE(colour.LineBytes(), 21);
    EXPECT_EQ(colour.Pixel(6, 1), 0u);

    TmcmImage image;
    // A zero or negative size, or IF_NONE, makes Create fail, and the picture stays empty with
    // format IF_NONE.
    EXPECT_FALSE(image.Create(0, 5, IF_GREY8));
    EXPECT_FALSE(image.Create(5, -1, IF_RGB24));
    EXPECT_FALSE(image.Create(5, 5, IF_NONE));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.ImageFormat(), IF_NONE);
}

TEST(TmcmImage, RowsHoldBlueGreenRedWithRowZeroAtTheTop) {
    TmcmImage image(4, 3, IF_RGB24);
    image.SetPixel(1, 0, Rgb(10, 20, 30));
    const std::uint8_t* top = image.ScanLine(0);
    // Pixel x = 1 begins at byte 3 of a 24-bit row, and its bytes run blue, green, red: the
    // reverse of the Rgb packing.
    EXPECT_EQ(top[3], 30);  // blue first
    EXPECT_EQ(top[4], 20);
    EXPECT_EQ(top[5], 10);
    image.ScanLine(2)[3 * 3 + 2] = 99;  // red of (3, 2)
    EXPECT_EQ(image.Pixel(3, 2), Rgb(99, 0, 0));
    // The backing QImage sees the same rows.
    EXPECT_EQ(image.Image().pixel(1, 0), qRgb(10, 20, 30));
}

// Writing a colour into a grey picture stores the mean of its channels: (30 + 60 + 90) / 3 = 60.
// Reading it back gives that level in all three channels.
TEST(TmcmImage, EightBitPixelsGoThroughThePalette) {
    TmcmImage grey(3, 3, IF_GREY8);
    grey.SetPixel(0, 0, Rgb(30, 60, 90));  // mean 60
    EXPECT_EQ(grey.ScanLine(0)[0], 60);
    EXPECT_EQ(grey.Pixel(0, 0), 60u * 65793u);

    TmcmImage pal(3, 3, IF_PAL8);
    // The palette has three entries but is stored as 256. SetPixel and Fill store the index of the
    // closest entry: (10, 0, 240) maps to blue, index 2, and (250, 5, 5) maps to red, index 1.
    pal.SetPalette({Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 0, 255)});
    ASSERT_EQ(pal.Palette().size(), 256u);
    pal.SetPixel(1, 1, Rgb(10, 0, 240));  // nearest: blue
    EXPECT_EQ(pal.ScanLine(1)[1], 2);
    EXPECT_EQ(pal.Pixel(1, 1), Rgb(0, 0, 255));
    pal.Fill(Rgb(250, 5, 5));
    EXPECT_EQ(pal.ScanLine(2)[2], 1);
}

TEST(TmcmImage, FillSetsEveryPixel) {
    // Tested on a grey and an RGB picture. The width of 13 gives rows whose byte count is not a
    // multiple of four.
    for (TmcmImageFormat format : {IF_GREY8, IF_RGB24}) {
        TmcmImage image(13, 4, format);
        image.Fill(Rgb(90, 90, 90));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(image.Pixel(x, y), Rgb(90, 90, 90)) << format;
    }
}

TEST(TmcmImage, CopyRegionClipsAndTakesFormatAndPalette) {
    TmcmImage source = Pattern(20, 10, IF_RGB24);
    TmcmImage target(2, 2, IF_GREY8);
    // The requested region x 15..24, y -3..2 is clipped to the 20 x 10 source, which leaves
    // columns 15..19 and rows 0..2: a 5 x 3 result. The target takes on the source's format,
    // RGB24, in place of its own grey.
    ASSERT_TRUE(source.CopyRegion(target, 15, -3, 10, 6));
    EXPECT_EQ(target.ImageFormat(), IF_RGB24);
    EXPECT_EQ(target.Width(), 5);
    EXPECT_EQ(target.Height(), 3);
    EXPECT_EQ(target.Pixel(0, 0), source.Pixel(15, 0));
    EXPECT_EQ(target.Pixel(4, 2), source.Pixel(19, 2));

    TmcmImage pal(4, 4, IF_PAL8);
    pal.SetPalette({Rgb(1, 2, 3), Rgb(4, 5, 6)});
    TmcmImage part;
    ASSERT_TRUE(pal.CopyRegion(part, 1, 1, 2, 2));
    EXPECT_EQ(part.Palette(), pal.Palette());

    // Nothing inside: the target stays as it was.
    EXPECT_FALSE(source.CopyRegion(target, 30, 0, 5, 5));
    EXPECT_EQ(target.Width(), 5);
}

TEST(TmcmImage, PasteClipsOnEverySideAndConvertsFormats) {
    const TmcmImage patch = Pattern(4, 4, IF_RGB24);
    TmcmImage colour(6, 6, IF_RGB24);
    colour.Paste(patch, -1, 4);  // only columns 1..3 and rows 0..1 of the patch land
    EXPECT_EQ(colour.Pixel(0, 4), patch.Pixel(1, 0));
    EXPECT_EQ(colour.Pixel(2, 5), patch.Pixel(3, 1));
    // Target (3, 4) would hold patch column 4, which does not exist, so it stays 0. Row 3 lies
    // above the pasted rows.
    EXPECT_EQ(colour.Pixel(3, 4), 0u);
    EXPECT_EQ(colour.Pixel(0, 3), 0u);

    TmcmImage grey(6, 6, IF_GREY8);
    // Pasting colour into grey converts each pixel to the channel mean, the same rule SetPixel
    // uses on grey pictures.
    grey.Paste(patch, 2, 2);
    const std::uint32_t c = patch.Pixel(0, 0);
    EXPECT_EQ(grey.ScanLine(2)[2], ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
}

TEST(TmcmImage, AssignMakesAnIndependentCopy) {
    TmcmImage source = Pattern(8, 5, IF_GREY8);
    source.SetFileFormat(FF_PNG);
    TmcmImage copy(1, 1, IF_RGB24);
    copy.SetFileFormat(FF_JPEG);
    ASSERT_TRUE(copy.Assign(source));
    EXPECT_EQ(copy.ImageFormat(), IF_GREY8);
    // Assign copies the pixels and the pixel format. The file format set on the target is kept,
    // not taken from the source.
    EXPECT_EQ(copy.FileFormat(), FF_JPEG);  // file settings are the copy's own
    EXPECT_EQ(MaxChannelDifference(copy, source), 0);
    // Changing the copy does not change the source, so Assign did not share the pixel buffer.
    copy.SetPixel(0, 0, Rgb(255, 255, 255));
    EXPECT_NE(source.Pixel(0, 0), copy.Pixel(0, 0));

    TmcmImage empty;
    ASSERT_TRUE(copy.Assign(empty));
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(TmcmImage, MovedFromPictureIsEmptyAndUsable) {
    TmcmImage a = Pattern(3, 3, IF_RGB24);
    const std::uint32_t corner = a.Pixel(2, 2);
    TmcmImage b(std::move(a));
    EXPECT_EQ(b.Pixel(2, 2), corner);
    EXPECT_TRUE(a.IsEmpty());  // NOLINT: moved-from state is specified
    EXPECT_TRUE(a.Create(2, 2, IF_GREY8));
}

TEST(TmcmImage, ConvertBetweenFormats) {
    TmcmImage image = Pattern(6, 4, IF_RGB24);
    const std::uint32_t c = image.Pixel(5, 3);
    ASSERT_TRUE(image.ConvertTo(IF_GREY8));
    EXPECT_EQ(image.ImageFormat(), IF_GREY8);
    // RGB to grey takes the integer mean of the channels. Converting back to RGB repeats that mean
    // in every channel, so colour is lost. Conversion to IF_PAL8 is refused.
    const int mean = int(((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
    EXPECT_EQ(image.ScanLine(3)[5], mean);
    ASSERT_TRUE(image.ConvertTo(IF_RGB24));
    EXPECT_EQ(image.Pixel(5, 3), std::uint32_t(mean) * 65793u);
    EXPECT_FALSE(image.ConvertTo(IF_PAL8));
}

TEST(TmcmImage, FromQImageMapsFormatsWithoutChangingColours) {
    struct Case {
        QImage::Format qt;
        TmcmImageFormat expected;
    };
    // Every 32-bit and 24-bit Qt format maps to IF_RGB24. Grey and 1-bit mono formats map to
    // IF_GREY8, including the 16-bit grey format.
    for (const Case& c : {Case{QImage::Format_RGB32, IF_RGB24}, Case{QImage::Format_ARGB32, IF_RGB24},
                          Case{QImage::Format_RGB888, IF_RGB24}, Case{QImage::Format_Grayscale8, IF_GREY8},
                          Case{QImage::Format_Grayscale16, IF_GREY8}, Case{QImage::Format_Mono, IF_GREY8}}) {
        QImage q(9, 4, c.qt);
        if (c.qt == QImage::Format_Mono) {
            // In the mono image, index 1 is set to white in the colour table. The mono pixel value
            // 1 set below therefore reads back as Rgb(255, 255, 255).
            q.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            q.fill(0);
        } else {
            q.fill(Qt::black);
        }
        q.setPixel(3, 2, c.qt == QImage::Format_Mono ? 1 : qRgb(255, 255, 255));
        if (c.qt == QImage::Format_RGB32) q.setPixel(4, 1, qRgb(10, 20, 30));
        TmcmImage image;
        ASSERT_TRUE(image.FromQImage(q)) << c.qt;
        EXPECT_EQ(image.ImageFormat(), c.expected) << c.qt;
        EXPECT_EQ(image.Pixel(3, 2), Rgb(255, 255, 255)) << c.qt;
        EXPECT_EQ(image.Pixel(0, 0), 0u) << c.qt;
        if (c.qt == QImage::Format_RGB32) EXPECT_EQ(image.Pixel(4, 1), Rgb(10, 20, 30));
    }
    // A grey palette in any order becomes grey values; a colour palette stays a palette.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    // Both palette entries are grey, so the picture becomes IF_GREY8 holding the grey levels
    // themselves (200 and 50), not the palette indices (0 and 1).
    indexed.setColorTable({qRgb(200, 200, 200), qRgb(50, 50, 50)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    TmcmImage grey;
    ASSERT_TRUE(grey.FromQImage(indexed));
    EXPECT_EQ(grey.ImageFormat(), IF_GREY8);
    EXPECT_EQ(grey.ScanLine(0)[0], 200);
    EXPECT_EQ(grey.ScanLine(0)[1], 50);
    // Once one entry is not grey, the picture is kept as IF_PAL8 and reads through its palette.
    indexed.setColor(1, qRgb(255, 0, 0));
    TmcmImage pal;
    ASSERT_TRUE(pal.FromQImage(indexed));
    EXPECT_EQ(pal.ImageFormat(), IF_PAL8);
    EXPECT_EQ(pal.Pixel(1, 0), Rgb(255, 0, 0));

    TmcmImage none;
    // A null QImage makes FromQImage fail, and the picture is left empty.
    EXPECT_FALSE(none.FromQImage(QImage()));
    EXPECT_TRUE(none.IsEmpty());
}

// Every format reads a file it wrote back to the same pixels and the same pixel format.
TEST(TmcmImageFiles, RoundTripKeepsPixels) {
    struct Case {
        const char* name;
        TmcmImageFormat format;
        TmcmFileFormat fileFormat;
        int tolerance;
        bool fewColours;
    };
    // The tolerance is 0 for every lossless format. JPEG allows a difference of 3 for grey and 12
    // for colour. Colour GIF uses the five-colour picture so that its palette can hold every
    // colour exactly.
    const Case cases[] = {
        {"grey.bmp", IF_GREY8, FF_BMP, 0, false},    {"colour.bmp", IF_RGB24, FF_BMP, 0, false},
        {"grey.png", IF_GREY8, FF_PNG, 0, false},    {"colour.png", IF_RGB24, FF_PNG, 0, false},
        {"grey.tif", IF_GREY8, FF_TIFF, 0, false},   {"colour.tiff", IF_RGB24, FF_TIFF, 0, false},
        {"grey.pgm", IF_GREY8, FF_PNM, 0, false},    {"colour.ppm", IF_RGB24, FF_PNM, 0, false},
        {"colour.ico", IF_RGB24, FF_ICO, 0, false},  {"grey.gif", IF_GREY8, FF_GIF, 0, false},
        {"colour.gif", IF_RGB24, FF_GIF, 0, true},   {"grey.pcx", IF_GREY8, FF_PCX, 0, false},
        {"colour.pcx", IF_RGB24, FF_PCX, 0, false},  {"grey.sgi", IF_GREY8, FF_SGI, 0, false},
        {"colour.rgb", IF_RGB24, FF_SGI, 0, false},  {"grey.tga", IF_GREY8, FF_TGA, 0, false},
        {"colour.tga", IF_RGB24, FF_TGA, 0, false},  {"grey.jpg", IF_GREY8, FF_JPEG, 3, false},
        {"colour.jpeg", IF_RGB24, FF_JPEG, 12, false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Odd widths exercise the padded rows.
        TmcmImage written = c.tolerance > 0 ? Smooth(61, 37, c.format)
                            : c.fewColours  ? FewColours(61, 37)
                                            : Pattern(61, 37, c.format);
        written.SetQuality(95);
        // A successful save clears the Modified flag that was set just before it.
        written.SetModified(true);
        ASSERT_EQ(written.SaveToFile(folder.file(c.name)), 0);
        EXPECT_FALSE(written.Modified());
        TmcmImage read;
        ASSERT_EQ(read.LoadFromFile(folder.file(c.name)), 0);
        EXPECT_EQ(read.FileFormat(), c.fileFormat);
        EXPECT_EQ(read.ImageFormat(), c.format);
        ASSERT_EQ(read.Width(), 61);
        ASSERT_EQ(read.Height(), 37);
        EXPECT_LE(MaxChannelDifference(read, written), c.tolerance);
    }
}

TEST(TmcmImageFiles, CompressionSettingsStillRoundTrip) {
    TempFolder folder;
    // LZW and RLE are chosen by the name's prefix. Each must round trip with no change at all.
    for (const char* name : {"lzw.tif", "rle.tga", "rle.sgi"}) {
        SCOPED_TRACE(name);
        TmcmImage written = Pattern(33, 20, IF_RGB24);
        written.SetCompression(QString(name).startsWith("lzw") ? CP_LZW : CP_RLE);
        ASSERT_EQ(written.SaveToFile(folder.file(name)), 0);
        TmcmImage read;
        ASSERT_EQ(read.LoadFromFile(folder.file(name)), 0);
        EXPECT_EQ(MaxChannelDifference(read, written), 0);
    }
}

TEST(TmcmImageFiles, FormatComesFromContentAndExtensionBeforeSetting) {
    TempFolder folder;
    TmcmImage image = Pattern(10, 10, IF_RGB24);
    // Written as PNG because of the extension, although the picture's setting says JPEG.
    image.SetFileFormat(FF_JPEG);
    ASSERT_EQ(image.SaveToFile(folder.file("a.png")), 0);
    // The file starts with the PNG signature even though the picture's setting says JPEG, so the
    // known extension wins over the setting.
    EXPECT_TRUE(folder.read("a.png").startsWith("\x89PNG"));
    // Without a known extension the setting decides; reading goes by content.
    image.SetFileFormat(FF_TGA);
    ASSERT_EQ(image.SaveToFile(folder.file("picture.dat")), 0);
    TmcmImage read;
    ASSERT_EQ(read.LoadFromFile(folder.file("picture.dat")), 0);
    EXPECT_EQ(read.FileFormat(), FF_TGA);
    EXPECT_EQ(MaxChannelDifference(read, image), 0);
    // After renaming to .pcx the content is still PNG, and loading reports FF_PNG. Loading goes by
    // content, not by extension.
    QFile::rename(folder.file("a.png"), folder.file("a.pcx"));
    ASSERT_EQ(read.LoadFromFile(folder.file("a.pcx")), 0);
    EXPECT_EQ(read.FileFormat(), FF_PNG);
}

TEST(TmcmImageFiles, StatusesOfFailedLoadsAndSaves) {
    TempFolder folder;
    TmcmImage image = Pattern(5, 5, IF_GREY8);
    // A failed load empties the picture, which held a grey pattern before, and Error() returns the
    // same status.
    EXPECT_EQ(image.LoadFromFile(folder.file("missing.png")), 2);
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.Error(), 2);
    EXPECT_EQ(image.LoadFromFile(folder.file("no/such/folder/a.png")), 3);
    ASSERT_TRUE(folder.write("text.png", "just some words, not a picture\r\n"));
    EXPECT_EQ(image.LoadFromFile(folder.file("text.png")), 100);
    // A folder path gives the same status as a text file that is not a picture.
    EXPECT_EQ(image.LoadFromFile(folder.path()), 100);

    TmcmImage empty;
    EXPECT_EQ(empty.SaveToFile(folder.file("empty.png")), -1);
    image = Pattern(5, 5, IF_GREY8);
    EXPECT_EQ(image.SaveToFile(folder.file("no/such/folder/a.png")), 3);
    // An extension that no format claims, with no format set on the picture, gives 2004.
    EXPECT_EQ(image.SaveToFile(folder.file("unknown.xyz")), 2004);
    TmcmImage big(300, 20, IF_RGB24);
    // A 300-pixel-wide picture saved as ICO gives 5002, and no file is left behind.
    EXPECT_EQ(big.SaveToFile(folder.file("big.ico")), 5002);
    EXPECT_FALSE(QFileInfo::exists(folder.file("big.ico")));
}

TEST(TmcmImageFiles, FailedSaveKeepsTheEarlierFile) {
    TempFolder folder;
    TmcmImage image = Pattern(40, 30, IF_RGB24);
    ASSERT_EQ(image.SaveToFile(folder.file("keep.jpg")), 0);
    const QByteArray before = folder.read("keep.jpg");
    // JPEG cannot hold 70000 columns: the encoder fails after the file was opened.
    TmcmImage wide(70000, 1, IF_GREY8);
    // The old content of keep.jpg is checked byte for byte, and only keep.jpg is left in the
    // folder. A failed save replaces nothing and leaves no other file behind.
    EXPECT_EQ(wide.SaveToFile(folder.file("keep.jpg")), 101);
    EXPECT_EQ(folder.read("keep.jpg"), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"keep.jpg"});
}

// A cut or damaged file gives a status and an empty picture, never a crash or padded pixels.
TEST(TmcmImageFiles, TruncatedAndDamagedFilesGiveStatus) {
    TempFolder folder;
    const char* names[] = {"a.bmp", "a.png", "a.tif", "a.ppm", "a.pgm", "a.ico", "a.gif",
                           "a.pcx", "a.sgi", "a.tga", "a.jpg", "g.jpg", "g.tif", "g.tga"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TmcmImage written = Pattern(64, 48, name[0] == 'g' ? IF_GREY8 : IF_RGB24);
        ASSERT_EQ(written.SaveToFile(folder.file(name)), 0);
        const QByteArray whole = folder.read(name);
        // Each file is cut to 90, 50 and 10 percent of its bytes. Every cut must give a nonzero
        // status and an empty picture.
        for (double part : {0.9, 0.5, 0.1}) {
            const QString cut = QString("cut_%1_%2").arg(part).arg(name);
            ASSERT_TRUE(folder.write(cut, whole.left(qsizetype(whole.size() * part))));
            TmcmImage read;
            EXPECT_NE(read.LoadFromFile(folder.file(cut)), 0) << "kept " << part;
            EXPECT_TRUE(read.IsEmpty());
        }
        // Damaged header or body: any status is fine, as long as nothing crashes and a picture read
        // in spite of it has the size it claims.
        for (int at : {2, 8, 12, 20, 100}) {
            QByteArray damaged = whole;
            // Inverts 8 bytes at each offset. The bound on damaged.size() keeps the loop inside
            // files shorter than the offset.
            for (int i = at; i < at + 8 && i < damaged.size(); ++i) damaged[i] = char(0xFF - quint8(damaged[i]));
            const QString bad = QString("bad_%1_%2").arg(at).arg(name);
            ASSERT_TRUE(folder.write(bad, damaged));
            TmcmImage read;
            if (read.LoadFromFile(folder.file(bad)) == 0) {
                EXPECT_GT(read.Width(), 0);
                // A picture that loads despite the damage must give a valid last row, so its
                // claimed height matches real rows.
                EXPECT_NE(read.ScanLine(read.Height() - 1), nullptr);
            } else {
                EXPECT_TRUE(read.IsEmpty());
            }
        }
    }
}

// A header claiming a huge picture is refused before anything is allocated.
TEST(TmcmImageFiles, OversizedHeaderIsRefused) {
    TempFolder folder;
    // Within what the format's reader takes, beyond the program's reading limit.
    QByteArray pgm("P5\n32000 32000\n255\n");
    pgm.append(64, '\0');
    ASSERT_TRUE(folder.write("huge.pgm", pgm));
    TmcmImage image;
    EXPECT_EQ(image.LoadFromFile(folder.file("huge.pgm")), 1004);

    QByteArray tga(18, '\0');
    tga[2] = 10;  // run-length coded: the data size is not known before decoding
    // Width at offset 12 and height at offset 14, both little-endian 0xFFFF. Byte 16 sets 24 bits
    // per pixel.
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);  // 65535 x 65535
    tga[16] = 24;
    tga.append(64, '\0');
    ASSERT_TRUE(folder.write("huge.tga", tga));
    EXPECT_EQ(image.LoadFromFile(folder.file("huge.tga")), 1004);
    EXPECT_TRUE(image.IsEmpty());
}

TEST(TmcmImageTransform, ResizeKeepsFormatPaletteAndConstants) {
    TmcmImage source(40, 30, IF_RGB24);
    source.Fill(Rgb(10, 100, 200));
    TmcmImage result;
    TmcmImageTransform transform;
    transform.SetSourceImage(&source);
    transform.SetResultImage(&result);
    for (int mode : {0, 1, 2}) {
        transform.SetResultSize(17, 55);
        ASSERT_EQ(transform.Resize(mode), 0);
        EXPECT_EQ(result.Width(), 17);
        EXPECT_EQ(result.Height(), 55);
        EXPECT_EQ(result.ImageFormat(), IF_RGB24);
        EXPECT_EQ(result.Pixel(16, 54), Rgb(10, 100, 200)) << mode;
        EXPECT_EQ(result.Pixel(3, 20), Rgb(10, 100, 200)) << mode;
    }
    EXPECT_EQ(transform.Resize(3), 2004);
    transform.SetResultSize(0, 5);
    EXPECT_EQ(transform.Resize(1), 2004);
    TmcmImageTransform unset;
    EXPECT_EQ(unset.Resize(1), 1001);
}

TEST(TmcmImageTransform, BilinearHalvingAveragesPairs) {
    TmcmImage source(4, 1, IF_GREY8);
    const std::uint8_t values[4] = {0, 100, 200, 250};
    std::copy(values, values + 4, source.ScanLine(0));
    TmcmImage result;
    TmcmImageTransform transform;
    transform.SetSourceImage(&source);
    transform.SetResultImage(&result);
    transform.SetResultSize(2, 1);
    ASSERT_EQ(transform.Resize(1), 0);
    EXPECT_EQ(result.ScanLine(0)[0], 50);
    EXPECT_EQ(result.ScanLine(0)[1], 225);
    ASSERT_EQ(transform.Resize(0), 0);
    EXPECT_EQ(result.ScanLine(0)[0], 100);
    EXPECT_EQ(result.ScanLine(0)[1], 250);
}

TEST(TmcmImageColor, ChannelsIntensityAndBrightnessContrast) {
    TmcmImage source(2, 1, IF_RGB24);
    source.SetPixel(0, 0, Rgb(30, 60, 120));
    source.SetPixel(1, 0, Rgb(250, 0, 5));
    TmcmImageColor color;
    color.SetSourceImage(&source);
    ASSERT_EQ(color.GetChannel(2), 0);  // red
    ASSERT_NE(color.ResultImage(), nullptr);
    EXPECT_EQ(color.ResultImage()->ImageFormat(), IF_GREY8);
    EXPECT_EQ(color.ResultImage()->ScanLine(0)[0], 30);
    EXPECT_EQ(color.ResultImage()->ScanLine(0)[1], 250);
    ASSERT_EQ(color.GetChannel(0), 0);  // blue
    EXPECT_EQ(color.ResultImage()->ScanLine(0)[0], 120);
    ASSERT_EQ(color.GetIntensity(), 0);
    EXPECT_EQ(color.ResultImage()->ScanLine(0)[0], 70);
    EXPECT_EQ(color.ResultImage()->ScanLine(0)[1], 85);

    ASSERT_EQ(color.BrightnessContrast(0, 0), 0);
    EXPECT_EQ(color.ResultImage()->Pixel(0, 0), source.Pixel(0, 0));
    ASSERT_EQ(color.BrightnessContrast(20, 0), 0);
    EXPECT_EQ(color.ResultImage()->Pixel(0, 0), Rgb(50, 80, 140));
    EXPECT_EQ(color.ResultImage()->Pixel(1, 0), Rgb(255, 20, 25));
    ASSERT_EQ(color.BrightnessContrast(0, 85), 0);  // gain 2 around 128
    EXPECT_EQ(color.ResultImage()->Pixel(0, 0), Rgb(0, 0, 112));
    std::unique_ptr<TmcmImage> taken = color.TakeResultImage();
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(color.ResultImage(), nullptr);

    TmcmImage grey(2, 2, IF_GREY8);
    color.SetSourceImage(&grey);
    EXPECT_EQ(color.GetChannel(1), 5001);
    color.SetSourceImage(nullptr);
    EXPECT_EQ(color.GetIntensity(), 5003);
}

namespace {

void PutLe16(QByteArray& bytes, int at, int value) {
    // Writes the low 16 bits of value at `at`, low byte first. The caller must make sure bytes
    // holds at + 2 bytes.
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

void PutBe16(QByteArray& bytes, int at, int value) {
    // Writes the same 16 bits high byte first, as SGI headers store them.
    bytes[at] = char((value >> 8) & 0xFF);
    bytes[at + 1] = char(value & 0xFF);
}

// Colour pictures in the formats that go through GraphicsMagick, built byte by byte: the header as
// given, the pixel data of `rows` rows (all of them for a small picture, a few for a huge one).
QByteArray PcxFile(int width, int height, int rows) {
    // A 128-byte header: version 5, run-length coding, 8 bits per plane, width - 1 and height - 1
    // at offsets 8 and 10, and three planes. The bytes per line at offset 66 are rounded up to an
    // even number: 23001 gives 23002.
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;  // run-length coded
    pcx[3] = 8;
    PutLe16(pcx, 8, width - 1);
    PutLe16(pcx, 10, height - 1);
    pcx[65] = 3;  // planes
    const int line = (width + 1) / 2 * 2;
    PutLe16(pcx, 66, line);
    pcx[68] = 1;
    for (int y = 0; y < rows; ++y)
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < line; x += 63) {
                // Each run byte is 0xC0 plus a count of at most 63, followed by the value to
                // repeat. A 40-byte line is one run per plane.
                pcx.append(char(0xC0 | std::min(63, line - x)));
                pcx.append(char(40 * plane + y));
            }
    return pcx;
}

QByteArray SgiFile(int width, int height, int rows) {
    QByteArray sgi(512, '\0');
    // A 512-byte header: magic 474, verbatim storage, 1 byte per channel, three dimensions, then
    // width, height and three channels. Only the low byte of the big-endian maximum value at
    // offsets 16..19 is set.
    PutBe16(sgi, 0, 474);
    sgi[2] = 0;  // verbatim
    sgi[3] = 1;
    PutBe16(sgi, 4, 3);
    PutBe16(sgi, 6, width);
    PutBe16(sgi, 8, height);
    PutBe16(sgi, 10, 3);
    sgi[19] = char(255);  // largest value
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < rows; ++y) sgi.append(QByteArray(width, char(40 * plane + y)));
    return sgi;
}

QByteArray TgaFile(int width, int height, int rows) {
    QByteArray tga(18, '\0');
    tga[2] = 10;  // run-length coded true colour
    PutLe16(tga, 12, width);
    PutLe16(tga, 14, height);
    tga[16] = 24;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; x += 128) {
            // Each packet is 0x80 plus (count - 1), covering at most 128 pixels, followed by one
            // 3-byte pixel. 23000 pixels take 180 packets.
            tga.append(char(0x80 | (std::min(128, width - x) - 1)));
            tga.append(QByteArray(3, char(y)));
        }
    return tga;
}

}  // namespace

// The decoder behind PCX, SGI and TGA keeps several bytes per pixel more than the picture read into
// the program: a header of 23000 x 23000 pixels (within the limit at 4 bytes a pixel) is refused
// from the header, before the decoder allocates. The same files at a small size read.
TEST(TmcmImageFiles, DecoderMemoryBeyondTheLimitIsRefusedFromTheHeader) {
    struct Case {
        const char* name;
        QByteArray (*make)(int, int, int);
    };
    // Each maker is first checked at 40 x 30 with all 30 rows, then at 23000 x 23000 with only 2
    // rows. At 23000 x 23000 the status must come before the missing rows matter.
    const Case cases[] = {{"a.pcx", PcxFile}, {"a.sgi", SgiFile}, {"a.tga", TgaFile}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.write(c.name, c.make(40, 30, 30)));
        TmcmImage image;
        ASSERT_EQ(image.LoadFromFile(folder.file(c.name)), 0);
        EXPECT_EQ(image.Width(), 40);
        EXPECT_EQ(image.Height(), 30);
        ASSERT_TRUE(folder.write(c.name, c.make(23000, 23000, 2)));
        EXPECT_EQ(image.LoadFromFile(folder.file(c.name)), 1004);
        EXPECT_TRUE(image.IsEmpty());
    }
}

// A picture a project names (a point-image chip, an image file) may be a pipe or a device: refused
// at once, like the text files, instead of blocking the opening of the project.
TEST(TmcmImageFiles, PipesAndDevicesAreRefusedWithoutBlocking) {
    TempFolder folder;
    const QString pipe = folder.file("chip.jpg");
    // mkfifo creates a named pipe that has no writer. A blocking open would hang the test, so
    // status 5 has to come without the file being opened to read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TmcmImage image;
    EXPECT_EQ(image.LoadFromFile(pipe), 5);
    EXPECT_TRUE(image.IsEmpty());
    // LoadPointImage returns nullptr for the same pipe, with an empty list and number 7.
    EXPECT_EQ(LoadPointImage(TPointImageList(), 7, pipe), nullptr);
    // Checked only where /dev/zero exists. A device gives the same status as a pipe.
    if (QFileInfo::exists("/dev/zero")) EXPECT_EQ(image.LoadFromFile("/dev/zero"), 5);
}

// Header fields are up to 32 bits each: checking them must not overflow.
TEST(TmcmImageFiles, HeadersOfExtremeSizesGiveStatus) {
    TempFolder folder;
    QByteArray bmp(43, '\0');  // a 40-byte header claiming 2^31 - 1 squared pixels of 65535 bits
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 42;
    bmp[14] = 40;
    for (int at : {18, 22}) {
        // Each 32-bit field is written as 0x7FFF above 0xFFFF, which is 2^31 - 1. Width and height
        // both hold that value.
        PutLe16(bmp, at, 0xFFFF);
        PutLe16(bmp, at + 2, 0x7FFF);
    }
    bmp[26] = 1;
    // 65535 bits per pixel. Width times height times bits is near 2^78, beyond 64 bits, so size
    // checks must not multiply these fields directly.
    PutLe16(bmp, 28, 0xFFFF);
    ASSERT_TRUE(folder.write("huge.bmp", bmp));
    TmcmImage image;
    EXPECT_EQ(image.LoadFromFile(folder.file("huge.bmp")), 100);
}
