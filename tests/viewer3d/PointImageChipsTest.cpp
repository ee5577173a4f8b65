// Point-image chips: the clipped window, the mark on the point's own pixel, one chip per point and
// image in the body's list, the image points' chips, and the JPEG files in the project folder.
#include "PointImageChips.h"

#include "Bodies.h"
#include "CameraModel.h"
#include "CanvasDrawing.h"
#include "ImageRecord.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace {

constexpr int chipWidth = 600;
constexpr int chipHeight = 400;

std::unique_ptr<TmcmImage> chipGreyPicture(int width, int height, std::uint8_t value)
{
    auto picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    for (int y = 0; y < height; ++y)
        std::fill_n(picture->ScanLine(y), width, value);
    return picture;
}

std::unique_ptr<TImageRecord> chipImage(int station, int number, bool withPicture)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRangePixels, CalibrationDefault, station);
    // The format is 6000 by 4000 units over 600 by 400 pixels, ten units to a pixel, so image
    // coordinates (0, 0) fall on the picture's centre pixel (300, 200).
    SetImageToPixelTransform(chipWidth, chipHeight, image->Orientation.ImageToPixel, 6000.0 / chipWidth,
                             4000.0 / chipHeight);
    // An image built without a picture stands for an unloaded image, which can yield no chip.
    if (withPicture)
        image->Picture = chipGreyPicture(chipWidth, chipHeight, 90);
    return image;
}

// A white single-pixel mark, so the one pixel that reads 255 in a grey chip is the point's own
// pixel.
PointStyleRecord chipPixelMark()
{
    PointStyleRecord style;
    style.Type = SymbolPixel;
    style.Size = 1;
    style.Color = 0xFFFFFF;
    return style;
}

}  // namespace

TEST(PointImageChips, BorderChipsAreSmallerAndMarkedOnThePoint)
{
    const auto picture = chipGreyPicture(20, 20, 100);
    const PointStyleRecord mark = chipPixelMark();
    // With half size 3 a chip is 7 by 7 before clipping; for (1.4, 2.6) the centre rounds to (1,
    // 3), the window runs x -2..4 clipped to 0..4 (width 5, mark at x 1) and y 0..6 (height 7,
    // mark at y 3); for (18.5, 19) it runs x 15..19 and y 16..19.
    const struct {
        double Column, Row;
        int Width, Height, MarkX, MarkY;
    } rows[] = {
        {10.0, 10.0, 7, 7, 3, 3},   // inside: the full window
        {1.4, 2.6, 5, 7, 1, 3},     // clipped left and top
        {18.5, 19.0, 5, 4, 3, 3},   // 18.5 rounds to 18 (halves to even); clipped right and bottom
        {0.0, 0.0, 4, 4, 0, 0},
    };
    for (const auto& row : rows) {
        auto chip = CutPointChip(*picture, row.Column, row.Row, 3, &mark);
        ASSERT_TRUE(chip) << row.Column << " " << row.Row;
        EXPECT_EQ(chip->Width(), row.Width) << row.Column;
        EXPECT_EQ(chip->Height(), row.Height) << row.Row;
        EXPECT_EQ(chip->ImageFormat(), IF_GREY8) << "a grey chip stays grey";
        for (int y = 0; y < chip->Height(); ++y)
            for (int x = 0; x < chip->Width(); ++x)
                ASSERT_EQ(chip->ScanLine(y)[x], x == row.MarkX && y == row.MarkY ? 255 : 100)
                    << row.Column << " " << row.Row << ": pixel " << x << " " << y;
    }
    // A centre even half a pixel outside the 0..19 range gives no chip.
    EXPECT_FALSE(CutPointChip(*picture, -0.5, 3, 3, nullptr)) << "outside the picture";
    EXPECT_FALSE(CutPointChip(*picture, 3, 19.5, 3, nullptr));
    EXPECT_FALSE(CutPointChip(TmcmImage(), 3, 3, 3, nullptr)) << "no picture";
    // Half size 0 cuts the single pixel, and a null mark leaves it at the picture's value.
    auto unmarked = CutPointChip(*picture, 10, 10, 0, nullptr);
    ASSERT_TRUE(unmarked);
    EXPECT_EQ(unmarked->Width(), 1);
    EXPECT_EQ(unmarked->ScanLine(0)[0], 100);
}

TEST(PointImageChips, MarkedColourChipsKeepTheirColours)
{
    const PointStyleRecord mark = chipPixelMark();
    constexpr std::uint32_t colour = 0x00C80A32;  // 0x00BBGGRR, far from any grey
    std::vector<std::uint32_t> palette(256, 0x00000000);
    palette[200] = colour;
    palette[255] = 0x00FFFFFF;
    // The picture is converted to a palette first, so Fill must store index 200; the chip has to
    // carry the same palette for Pixel to give the colour back, and white is set at 255 so the
    // mark can be shown.
    TmcmImage paletted(20, 20, IF_GREY8);
    ASSERT_TRUE(paletted.ConvertTo(IF_PAL8));
    paletted.SetPalette(palette);
    paletted.Fill(colour);
    TmcmImage rgb(20, 20, IF_RGB24);
    rgb.Fill(colour);
    for (const TmcmImage* picture : {&paletted, &rgb}) {
        const TmcmImageFormat format = picture->ImageFormat();
        auto chip = CutPointChip(*picture, 10, 10, 3, &mark);
        ASSERT_TRUE(chip) << format;
        EXPECT_EQ(chip->ImageFormat(), format);
        for (int y = 0; y < chip->Height(); ++y)
            for (int x = 0; x < chip->Width(); ++x)
                ASSERT_EQ(chip->Pixel(x, y) & 0xFFFFFF, x == 3 && y == 3 ? 0xFFFFFFu : colour)
                    << "format " << format << ": pixel " << x << " " << y;
        if (format == IF_PAL8) {
            EXPECT_EQ(chip->Palette(), palette);
            EXPECT_EQ(chip->ScanLine(0)[0], 200);
        }
    }
}

TEST(PointImageChips, ObjectPointsGetOneChipPerImage)
{
    TBodyRecord body;
    body.Body = QStringLiteral("Target");
    body.Points = std::make_unique<TCoordinateListXYZ>(&body);
    const XYZcoordinates synthetic = SyntheticObjectPoints(SyntheticCameraKind::CloseRangePixels);
    // At most three points are taken, fewer if the synthetic set is shorter.
    for (size_t i = 0; i < 3 && i < synthetic.size(); ++i)
        AddPointXYZ(*body.Points, synthetic[i]);
    auto image1 = chipImage(0, 1, true);
    auto image2 = chipImage(1, 2, true);
    auto unloaded = chipImage(2, 3, false);
    // Each image is paired with a number; the unloaded third image must add no chip.
    const std::vector<TPointChipImage> images = {{image1.get(), 1}, {image2.get(), 2}, {unloaded.get(), 3}};
    // Which chips are due: every point seen inside a loaded picture.
    int due = 0;
    // The expected count projects each point into the two loaded images only and keeps those that
    // land on a pixel from 0 to 599 by 0 to 399.
    for (const ObjectPointRecord& p : body.Points->Points)
        for (TImageRecord* image : {image1.get(), image2.get()}) {
            ImagePointRecord xy, pixel;
            if (ProjectObjectPoint(*image, p, xy, true, pixel) && pixel.X >= 0 && pixel.X <= chipWidth - 1
                && pixel.Y >= 0 && pixel.Y <= chipHeight - 1)
                ++due;
        }
    ASSERT_GT(due, 2) << "the fixture sees points in both images";
    std::vector<int> numbers;
    for (const ObjectPointRecord& p : body.Points->Points)
        numbers.push_back(p.PointNumber);
    numbers.push_back(987654);  // no such point: nothing

    TPointChipOptions options;
    options.HalfSize = 4;
    // The second run must give the same count, which holds only if the body's list is cleared
    // rather than appended to.
    for (int run = 0; run < 2; ++run) {
        const TPointChipResult result = CreateObjectPointChips(body, numbers, images, options);
        EXPECT_EQ(result.Chips, due) << "run " << run << ": the list is emptied first";
        ASSERT_TRUE(body.PointImages);
        EXPECT_EQ(body.PointImages->Count(), due);
    }
    // The entries run point by point, each point's chips one per image under its number.
    EXPECT_EQ(body.PointImages->Key(0), QString::number(numbers[0]));
    // Half size 4 gives at most 9 pixels across, fewer when a chip is clipped at the border.
    EXPECT_LE(body.PointImages->Object(0)->Width(), 9);
}

TEST(PointImageChips, ImagePointsAndFiles)
{
    TempFolder folder;
    const QString oldReportFolder = ReportFolder;
    // Chip files are written below ReportFolder, so it points at the temporary folder until it is
    // restored at the end.
    ReportFolder = folder.path() + QLatin1Char('/');
    auto image = chipImage(0, 12, true);
    image->ImagePoints = std::make_unique<TCoordinateListXY>();
    // Pixel (300, 200) is the format centre; (-3000, -2000) mm lies on the outermost corner.
    ImagePointRecord centre, corner, outside;
    centre.PointNumber = 5;
    corner.PointNumber = 6;
    // Half a pixel (5 units) inside the left and top edges, so the corner point sits on pixel (0,
    // 0) and its chip is clipped.
    corner.X = -3000.0 + 10.0 * 0.5;
    corner.Y = 2000.0 - 10.0 * 0.5;
    outside.PointNumber = 7;
    // 4000 lies beyond the half width of 3000, so this point gets no chip and two chips remain.
    outside.X = 4000.0;
    image->ImagePoints->Points = {centre, corner, outside};
    image->ImagePoints->Count = 3;
    auto bare = chipImage(1, 13, true);  // no image points: skipped
    TPointChipOptions options;
    options.HalfSize = 2;
    // The image without image points is skipped entirely, so its PointImages is never created.
    TPointChipResult result = CreateImagePointChips({{image.get(), 1}, {bare.get(), 2}}, options);
    EXPECT_EQ(result.Chips, 2);
    ASSERT_TRUE(image->PointImages);
    ASSERT_EQ(image->PointImages->Count(), 2);
    EXPECT_EQ(image->PointImages->Object(0)->Width(), 5);
    EXPECT_LT(image->PointImages->Object(1)->Width(), 5) << "the corner chip is clipped";
    EXPECT_FALSE(bare->PointImages);

    // With ToFile set, each chip becomes a JPEG named from the image number (O=12), the point
    // number and the number paired with the image (I=1).
    options.ToFile = true;
    result = CreateImagePointChips({{image.get(), 1}}, options);
    EXPECT_EQ(result.Chips, 2);
    EXPECT_EQ(result.FileErrors, 0);
    EXPECT_EQ(image->PointImages->Count(), 0) << "files instead of the list, which is emptied";
    const QDir chips(folder.file(QStringLiteral("PointImages")));
    EXPECT_TRUE(chips.exists(QStringLiteral("O=12 P=5 I=1.jpg")));
    EXPECT_TRUE(chips.exists(QStringLiteral("O=12 P=6 I=1.jpg")));
    EXPECT_EQ(chips.entryList(QDir::Files).size(), 2);
    ReportFolder = oldReportFolder;
}
