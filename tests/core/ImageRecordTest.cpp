/*
 * Tests the image record module: records made and freed in bulk, loading pictures into a record or
 * a given picture, thumbnails, unloading with window links, record copies, residual statistics,
 * point selection and range tests, projection of object points, the image list with its number
 * keys, free names for new pictures and product images, and texture bitmaps. The fixture resets
 * program state before and after each test, because the list tests work on shared state such as
 * ProjectImages, ImageClipboard, CurrentImage, CurrentProject, ReportFolder and LayoutSettings.
 * Pictures are written as files into a temporary folder, with pixel values that depend on
 * position. CountedImage and FakeWindow let tests observe which records the list frees and which
 * window calls a record makes.
 */
#include <cfenv>
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "CameraRecord.h"
#include "FakeServices.h"
#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "Transform2D.h"

#include <QDir>
#include <QFileInfo>
#include <QRect>

#include <set>

namespace {

// Counts live image records to see what the list frees.
int liveImages = 0;
// Raises liveImages while alive and lowers it when destroyed, so a test sees how many counted
// records still exist; the override shows that TImageRecord has a virtual destructor.
struct CountedImage : TImageRecord {
    CountedImage() { ++liveImages; }
    ~CountedImage() override { --liveImages; }
};

// Every record made here is a CountedImage; only number and file are set, so it has no picture
// unless the test adds one.
std::unique_ptr<TImageRecord> imageNumbered(int number, const QString& file = QString())
{
    auto image = std::make_unique<CountedImage>();
    image->ImageNumber = number;
    image->ImageFile = file;
    return image;
}

// A window that records what the record asked of it.
struct FakeWindow : TImageWindowLink {
    // closes counts CloseImageWindow calls and frees counts FreeImageWindow calls; unloading is
    // expected to close, and deleting from the list to free.
    int closes = 0;
    int frees = 0;
    TImageRecord* unloadOnClose = nullptr;  // a window that unloads its image while closing
    void CloseImageWindow() override
    {
        ++closes;
        // Calls UnloadImage on the same record from inside the close, so a test can see that the
        // record does not close twice.
        if (unloadOnClose)
            UnloadImage(*unloadOnClose);
    }
    void FreeImageWindow() override { ++frees; }
};

// A point with coordinates and residuals SX, SY; number and code come from SetImagePoint, the code
// being 0.
ImagePointRecord pointAt(int number, double x, double y, double sx = 0.0, double sy = 0.0)
{
    ImagePointRecord p;
    SetImagePoint(number, 0, p, x, y);
    p.SX = sx;
    p.SY = sy;
    return p;
}

// Writes a picture file whose pixels tell their position; returns its path.
QString writePicture(const TempFolder& folder, const QString& name, int width, int height,
                     TmcmImageFormat format = IF_GREY8)
{
    // Every pixel gets the low byte of x + y in all three channels, so the content depends on
    // position.
    TmcmImage picture(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, (uint32_t((x + y) & 0xFF)) * 0x010101u);
    const QString path = folder.file(name);
    // A failed save is reported with the name, but the path is still returned and the caller's
    // load then fails.
    EXPECT_EQ(picture.SaveToFile(path), 0) << name.toStdString();
    return path;
}

// State is reset on both sides so globals set by one test, such as ProjectImages or CurrentImage,
// cannot reach the next.
class ImageRecordTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
    // A fresh temporary folder per test for the picture files.
    TempFolder folder;
};

}  // namespace

// ---- Records --------------------------------------------------------------------------------------

// Records share large blocks: many records, freed out of order and made again across several
// blocks, must never share memory or lose what they hold.
TEST(ImageRecordBlocks, RecordsFreedAndMadeAgainKeepTheirOwnValues)
{
    // 5000 records, every third freed and made again, the vector cut to 2500 and 3000 more added,
    // so frees and new records interleave.
    std::vector<std::unique_ptr<TImageRecord>> records;
    auto make = [](int number) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = QStringLiteral("photo%1.jpg").arg(number);
        image->Orientation.Exterior.X0 = number;
        return image;
    };
    for (int i = 0; i < 5000; ++i)
        records.push_back(make(i));
    for (size_t i = 0; i < records.size(); i += 3)
        records[i].reset();
    for (size_t i = 0; i < records.size(); i += 3)
        records[i] = make(int(i) + 100000);
    records.resize(2500);
    for (int i = 0; i < 3000; ++i)
        records.push_back(make(i + 200000));

    std::set<const TImageRecord*> addresses;
    for (size_t i = 0; i < records.size(); ++i) {
        const TImageRecord& image = *records[i];
        // Slots from 2500 on hold 200000 + (i - 2500), earlier slots divisible by 3 were remade as
        // i + 100000, and the rest keep i; slot 3 expects 100003, slot 4 expects 4 and slot 2501
        // expects 200001.
        const int expected = i >= 2500 ? int(i) - 2500 + 200000 : (i % 3 == 0 ? int(i) + 100000 : int(i));
        ASSERT_EQ(image.ImageNumber, expected) << i;
        ASSERT_EQ(image.ImageFile, QStringLiteral("photo%1.jpg").arg(expected)) << i;
        ASSERT_EQ(image.Orientation.Exterior.X0, expected) << i;
        // insert returns false for an address already seen, so two slots sharing one record fail
        // here.
        ASSERT_TRUE(addresses.insert(&image).second) << i;
    }
    // Every record gone, then a new one: the blocks went with the last record and come back.
    records.clear();
    // A record made after all the others were freed must still hold what it is given.
    const auto again = make(7);
    EXPECT_EQ(again->ImageNumber, 7);
    EXPECT_EQ(again->ImageFile, QStringLiteral("photo7.jpg"));
}

// ---- Loading pictures -------------------------------------------------------------------------

TEST_F(ImageRecordTest, LoadSetsPixelCountsLargeFlagMemoryAndFolder)
{
    // The large flag turns on at 8000 pixels in either direction, and ImageMemory is width ×
    // height × bytes per pixel, 1 for grey and 3 for RGB24, e.g. 30 × 20 × 3 = 1800.
    struct Case {
        int width, height;
        TmcmImageFormat format;
        bool large;
        double memory;
    };
    const Case cases[] = {
        {7999, 100, IF_GREY8, false, 7999.0 * 100},
        {8000, 100, IF_GREY8, true, 8000.0 * 100},
        {100, 8000, IF_GREY8, true, 100.0 * 8000},
        {30, 20, IF_RGB24, false, 30.0 * 20 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TImageRecord image;
        image.ImageFile = writePicture(folder, QStringLiteral("p%1x%2.png").arg(c.width).arg(c.height), c.width,
                                       c.height, c.format);
        // Status starts at -5 so the test sees that a successful load writes 0.
        int status = -5;
        TmcmImage* picture = LoadImagePicture(image, &status);
        EXPECT_EQ(status, 0);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture, image.Picture.get());  // nil picture: the image's own one
        EXPECT_EQ(image.Orientation.Interior.Sx, c.width);
        EXPECT_EQ(image.Orientation.Interior.Sy, c.height);
        EXPECT_EQ(image.LargeImage, c.large);
        EXPECT_DOUBLE_EQ(image.ImageMemory, c.memory);
        // ImageFolder receives the folder of the loaded file.
        EXPECT_EQ(QDir(image.ImageFolder), QDir(folder.path()));
    }
}

// Loading into a picture handed in returns that picture and does not create the record's own
// Picture.
TEST_F(ImageRecordTest, LoadIntoGivenPictureLeavesOwnPictureAlone)
{
    TImageRecord image;
    image.ImageFile = writePicture(folder, QStringLiteral("a.png"), 40, 30);
    TmcmImage mine;
    EXPECT_EQ(LoadImageFile(image, &mine), &mine);
    EXPECT_EQ(mine.Width(), 40);
    EXPECT_EQ(image.Picture, nullptr);
}

// Without a target LoadImageFile returns a new picture for the caller, while the record's own
// Picture, present or absent, stays the same; interior Sx still takes the loaded width 40.
TEST_F(ImageRecordTest, LoadWithoutPictureHandsBackANewOneAndLeavesOwnPictureAlone)
{
    const QString file = writePicture(folder, QStringLiteral("n.png"), 40, 30);
    for (const bool hasPicture : {false, true}) {
        SCOPED_TRACE(hasPicture ? "image has a picture" : "image has none");
        TImageRecord image;
        image.ImageFile = file;
        if (hasPicture)
            image.Picture = std::make_unique<TmcmImage>(2, 3, IF_GREY8);
        const TmcmImage* own = image.Picture.get();
        // The caller owns the returned picture and frees it here through unique_ptr.
        const std::unique_ptr<TmcmImage> loaded(LoadImageFile(image));
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(loaded.get(), image.Picture.get());
        EXPECT_EQ(loaded->Width(), 40);
        EXPECT_EQ(loaded->Height(), 30);
        EXPECT_EQ(image.Picture.get(), own);
        if (hasPicture)
            EXPECT_EQ(image.Picture->Width(), 2);
        EXPECT_EQ(image.Orientation.Interior.Sx, 40);
    }
}

// With no camera and no metric pixel size the format window comes from the loaded picture; for an
// unoriented 1000 × 400 picture it is -500..500 by -200..200, centred on the origin.
TEST_F(ImageRecordTest, LoadWithoutCameraMakesThePictureTheFormatWindow)
{
    const QString file = writePicture(folder, QStringLiteral("b.png"), 1000, 400);
    auto formatOf = [](const TImageRecord& image) {
        const InteriorOrientation& io = image.Orientation.Interior;
        return std::array<double, 4>{io.FormatXmin, io.FormatXmax, io.FormatYmin, io.FormatYmax};
    };

    // Not oriented: the pixel transformation follows the picture (centre at the origin, y up).
    TImageRecord plain;
    plain.ImageFile = file;
    plain.Orientation.Exterior.CoordSystem = 0;
    ASSERT_NE(LoadImagePicture(plain), nullptr);
    EXPECT_EQ(formatOf(plain), (std::array<double, 4>{-500, 500, -200, 200}));
    ImagePointRecord pixel;
    // Image point (100, 50) becomes pixel (600, 150): x is shifted by half the width, 500, and y
    // is flipped about half the height, 200 - 50.
    TransformPointAffine(pointAt(1, 100, 50), pixel, plain.Orientation.ImageToPixel);
    EXPECT_DOUBLE_EQ(pixel.X, 600);
    EXPECT_DOUBLE_EQ(pixel.Y, 150);

    // An oriented image keeps its pixel transformation; the window is the picture in its coordinates.
    TImageRecord oriented;
    oriented.ImageFile = file;
    // Only the first coefficient is set before loading; the kept transformation then gives the
    // window -7..993 by 0..400 for this picture.
    oriented.Orientation.ImageToPixel[0] = 7;
    ASSERT_NE(LoadImagePicture(oriented), nullptr);
    EXPECT_EQ(formatOf(oriented), (std::array<double, 4>{-7, 993, 0, 400}));
    EXPECT_EQ(oriented.Orientation.ImageToPixel[0], 7);

    // A camera's sensor, or a metric pixel size, keeps the format window.
    TCameraRecord camera;
    TImageRecord withCamera;
    withCamera.ImageFile = file;
    // With a camera assigned, the window set beforehand, FormatXmax 12, is kept.
    withCamera.Camera = &camera;
    withCamera.Orientation.Interior.FormatXmax = 12.0;
    const auto before = formatOf(withCamera);
    ASSERT_NE(LoadImagePicture(withCamera), nullptr);
    EXPECT_EQ(formatOf(withCamera), before);

    TImageRecord metric;
    metric.ImageFile = file;
    // A nonzero pixel size Px also keeps the window, which here is still all zeros.
    metric.Orientation.Interior.Px = 0.006;
    ASSERT_NE(LoadImagePicture(metric), nullptr);
    EXPECT_EQ(formatOf(metric), (std::array<double, 4>{0, 0, 0, 0}));
}

// Each bad name is tried on a record that first loaded good.png; a missing file, an empty name or
// a folder gives status 2, and a file with unreadable or no content gives 100.
TEST_F(ImageRecordTest, MissingOrDamagedFileGivesStatusAndKeepsEverything)
{
    const QString good = writePicture(folder, QStringLiteral("good.png"), 50, 20);
    // The file exists but its content is not a readable picture.
    ASSERT_TRUE(folder.write(QStringLiteral("damaged.png"), QByteArray("\x89PNG\r\n\x1a\n not really a picture")));
    ASSERT_TRUE(folder.write(QStringLiteral("empty.jpg"), QByteArray()));
    struct Case {
        QString file;
        int status;
    };
    const Case cases[] = {
        {folder.file(QStringLiteral("missing.png")), 2},
        {QString(), 2},
        {folder.path(), 2},  // a folder is no picture file
        {folder.file(QStringLiteral("damaged.png")), 100},
        {folder.file(QStringLiteral("empty.jpg")), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TImageRecord image;
        image.ImageFile = good;
        ASSERT_NE(LoadImagePicture(image), nullptr);
        // Folder of the good load, to check that a failed reload keeps it.
        const QString folderBefore = image.ImageFolder;
        image.ImageFile = c.file;

        // The image's own picture survives a failed reload ...
        int status = 0;
        EXPECT_EQ(LoadImagePicture(image, &status), nullptr);
        EXPECT_EQ(status, c.status);
        ASSERT_NE(image.Picture, nullptr);
        EXPECT_EQ(image.Picture->Width(), 50);
        EXPECT_EQ(image.Orientation.Interior.Sx, 50);
        EXPECT_EQ(image.ImageFolder, folderBefore);
        // Still the 1000 of the 50 × 20 grey picture loaded before.
        EXPECT_DOUBLE_EQ(image.ImageMemory, 50.0 * 20);

        // ... and so does a picture handed in.
        TmcmImage given(7, 3, IF_RGB24);
        // The known fill lets the test see that a failed load wrote no pixels into the given
        // picture.
        given.Fill(0x123456);
        EXPECT_EQ(LoadImageFile(image, &given, &status), nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(given.Width(), 7);
        EXPECT_EQ(given.Pixel(6, 2), 0x123456u);
    }
}

// The longer side becomes the size given and the other is scaled by the same factor and truncated:
// 1000 × 400 gives 160 × 64, 999 × 1000 gives 159.84, kept as 159, and 20 × 1000 gives 3.2, kept
// as 3.
TEST_F(ImageRecordTest, ThumbnailKeepsAspectWith160OnTheLongerSide)
{
    struct Case {
        int width, height, thumbWidth, thumbHeight;
    };
    const Case cases[] = {
        {1000, 400, 160, 64},
        {1000, 1000, 160, 160},
        {400, 1000, 64, 160},
        {999, 1000, 159, 160},  // truncated, not rounded
        {20, 1000, 3, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TImageRecord image;
        image.ImageFile = writePicture(folder, QStringLiteral("t%1x%2.png").arg(c.width).arg(c.height), c.width,
                                       c.height);
        // Before loading there is no picture to shrink, so nullptr.
        EXPECT_EQ(CreateThumbnailImage(image, 160), nullptr);  // no picture yet
        ASSERT_NE(LoadImagePicture(image), nullptr);
        TmcmImage* thumbnail = CreateThumbnailImage(image, 160);
        ASSERT_NE(thumbnail, nullptr);
        // The thumbnail is held by the record's Thumbnail field.
        EXPECT_EQ(thumbnail, image.Thumbnail.get());
        EXPECT_EQ(thumbnail->Width(), c.thumbWidth);
        EXPECT_EQ(thumbnail->Height(), c.thumbHeight);
        EXPECT_EQ(image.Picture->Width(), c.width);  // the picture itself is untouched
    }
    // A picture with no pixels gives no thumbnail; the one made before is let go all the same.
    TImageRecord empty;
    empty.ImageFile = writePicture(folder, QStringLiteral("before.png"), 40, 20);
    ASSERT_NE(LoadImagePicture(empty), nullptr);
    ASSERT_NE(CreateThumbnailImage(empty, 160), nullptr);
    // A default picture has no pixels.
    empty.Picture = std::make_unique<TmcmImage>();
    ASSERT_TRUE(empty.Picture->IsEmpty());
    // Floating-point flags are cleared first so that an invalid operation raised while sizing the
    // empty picture shows up in the check below.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(CreateThumbnailImage(empty, 160), nullptr);
    EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << "a size of 0 / 0 was computed";
    // The thumbnail of the 40 × 20 picture made above is released, though no new one is made.
    EXPECT_EQ(empty.Thumbnail, nullptr);
}

// GetImageFileMemory gives width × height × bytes per pixel read from the file, 30 × 10 = 300 grey
// and 900 RGB, and 0 for a file that is no picture.
TEST_F(ImageRecordTest, ValidFileAndFileMemory)
{
    const QString grey = writePicture(folder, QStringLiteral("g.png"), 30, 10);
    const QString colour = writePicture(folder, QStringLiteral("c.bmp"), 30, 10, IF_RGB24);
    ASSERT_TRUE(folder.write(QStringLiteral("bad.jpg"), QByteArray("garbage")));
    EXPECT_TRUE(IsValidImageFile(grey));
    EXPECT_TRUE(IsValidImageFile(colour));
    EXPECT_FALSE(IsValidImageFile(folder.file(QStringLiteral("bad.jpg"))));
    EXPECT_FALSE(IsValidImageFile(folder.file(QStringLiteral("none.png"))));
    EXPECT_DOUBLE_EQ(GetImageFileMemory(grey), 300.0);
    EXPECT_DOUBLE_EQ(GetImageFileMemory(colour), 900.0);
    EXPECT_DOUBLE_EQ(GetImageFileMemory(folder.file(QStringLiteral("bad.jpg"))), 0.0);
}

// UnloadImage returns false when nothing is loaded; otherwise it closes the window once, clears
// Window and Picture and returns true, and a second call does nothing.
TEST_F(ImageRecordTest, UnloadClosesTheWindowOnceAndFreesThePicture)
{
    TImageRecord image;
    EXPECT_FALSE(UnloadImage(image));  // nothing loaded

    FakeWindow window;
    image.Picture = std::make_unique<TmcmImage>(4, 4, IF_GREY8);
    image.Window = &window;
    EXPECT_TRUE(UnloadImage(image));
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(image.Window, nullptr);
    EXPECT_EQ(image.Picture, nullptr);
    EXPECT_FALSE(UnloadImage(image));
    EXPECT_EQ(window.closes, 1);

    // A window that unloads its image while it closes does not close twice.
    FakeWindow reentrant;
    // The nested UnloadImage runs while the outer one is closing; closes must stay at 1 and the
    // picture must still be freed.
    reentrant.unloadOnClose = &image;
    image.Picture = std::make_unique<TmcmImage>(4, 4, IF_GREY8);
    image.Window = &reentrant;
    EXPECT_TRUE(UnloadImage(image));
    EXPECT_EQ(reentrant.closes, 1);
    EXPECT_EQ(image.Picture, nullptr);
}

// StateCode changes as the file appears, a picture is loaded, a window is attached and the picture
// is marked modified; each of these states has its own expected code.
TEST_F(ImageRecordTest, StateCodeFollowsPictureWindowAndFile)
{
    const QString file = writePicture(folder, QStringLiteral("s.png"), 5, 5);
    FakeWindow window;
    TImageRecord image;
    image.ImageFile = folder.file(QStringLiteral("gone.png"));
    UpdateImageState(image);
    EXPECT_EQ(image.StateCode, 18);
    image.ImageFile = file;
    UpdateImageState(image);
    EXPECT_EQ(image.StateCode, 7);
    ASSERT_NE(LoadImagePicture(image), nullptr);
    UpdateImageState(image);
    EXPECT_EQ(image.StateCode, 13);
    image.Window = &window;
    UpdateImageState(image);
    EXPECT_EQ(image.StateCode, 12);
    image.Picture->SetModified(true);
    UpdateImageState(image);
    EXPECT_EQ(image.StateCode, 11);
    image.Window = nullptr;
}

// ---- Copies -----------------------------------------------------------------------------------

TEST_F(ImageRecordTest, CopyImageRecordCopiesDataButNotIdentity)
{
    // The source fills fields of every kind: file and folder, numbers, orientation, points,
    // interest points, camera, optics, time stamp, picture, window, residuals and coordinates
    // file; the checks below sort them into copied and kept.
    TCameraRecord camera;
    FakeWindow window;
    TImageRecord source;
    source.ImageFile = QStringLiteral("/data/a.jpg");
    source.ImageFolder = QStringLiteral("/data");
    source.ImageNumber = 7;
    source.StationNumber = 3;
    source.Orientation.Exterior.X0 = 11.5;
    source.Orientation.Interior.Ck = -35.0;
    source.ImageDescription = QStringLiteral("north wall");
    source.ImagePoints = std::make_unique<TCoordinateListXY>();
    AddPointXY(*source.ImagePoints, pointAt(1, 2, 3));
    source.InterestPoints.push_back(InterestPointRecord{5, 1, 2, 3, 4.0, 5.0});
    source.Camera = &camera;
    source.OpticKell_Factor = 3.1;
    source.OpticShutterType = 2;
    source.TimeStampDays = 45000;
    source.Picture = std::make_unique<TmcmImage>(6, 4, IF_GREY8);
    source.Picture->Fill(0x101010);
    source.Window = &window;
    source.ResidualRMSX = 0.5;
    source.ImageCoords = QStringLiteral("a.pho");

    // A null target returns false.
    EXPECT_FALSE(CopyImageRecord(source, nullptr));

    TImageRecord target;
    target.ImageNumber = 9;
    target.ImageCoords = QStringLiteral("mine.pho");
    // An image stack on the target is emptied by the copy.
    target.ImageStack.push_back(std::make_unique<TmcmImage>(2, 2, IF_GREY8));
    ASSERT_TRUE(CopyImageRecord(source, &target));
    EXPECT_EQ(target.ImageFile, source.ImageFile);
    EXPECT_EQ(target.StationNumber, 3);
    EXPECT_EQ(target.Orientation.Exterior.X0, 11.5);
    EXPECT_EQ(target.Orientation.Interior.Ck, -35.0);
    EXPECT_EQ(target.ImageDescription, source.ImageDescription);
    ASSERT_NE(target.ImagePoints, nullptr);
    EXPECT_NE(target.ImagePoints, source.ImagePoints);
    EXPECT_EQ(target.ImagePoints->Count, 1);
    ASSERT_EQ(target.InterestPoints.size(), 1u);
    EXPECT_EQ(target.InterestPoints[0].Attribute2, 3);
    EXPECT_EQ(target.Camera, &camera);
    EXPECT_EQ(target.OpticKell_Factor, 3.1);
    EXPECT_EQ(target.OpticShutterType, 2);
    EXPECT_EQ(target.TimeStampDays, 45000);
    EXPECT_TRUE(target.ImageStack.empty());
    // Its own picture, no window, and a link back to where it came from.
    ASSERT_NE(target.Picture, nullptr);
    EXPECT_NE(target.Picture, source.Picture);
    // Filling the copy's picture with 0 leaves the source's pixel at its fill, so the two pictures
    // share no pixels.
    target.Picture->Fill(0);
    EXPECT_EQ(source.Picture->Pixel(0, 0), 0x101010u);
    EXPECT_EQ(target.Window, nullptr);
    // Source points back at the record copied from; deleting or clearing that record clears the
    // link, as the list tests below check.
    EXPECT_EQ(target.Source, &source);
    // Not copied.
    EXPECT_EQ(target.ImageNumber, 9);
    EXPECT_EQ(target.ImageFolder, QString());
    EXPECT_EQ(target.ImageCoords, QStringLiteral("mine.pho"));
    EXPECT_EQ(target.ResidualRMSX, 0.0);

    // CopyImageBase makes a new record instead of filling one, taking file, picture and the Source
    // link.
    const auto fresh = CopyImageBase(source);
    EXPECT_EQ(fresh->ImageFile, source.ImageFile);
    EXPECT_EQ(fresh->Source, &source);
    EXPECT_EQ(fresh->ImagePoints, nullptr);  // the base copy takes file and picture only
    ASSERT_NE(fresh->Picture, nullptr);
    source.Window = nullptr;
}

// ---- Point operations -------------------------------------------------------------------------

// The maxima are the largest signed residuals, starting from 0: negative residuals alone leave 0.
TEST_F(ImageRecordTest, ResidualMaximaAreTheLargestSignedValues)
{
    // RMS is sqrt(sum of squares / n) per axis; in the third case X gives (1 + 4 + 0.25) / 3 =
    // 5.25 / 3 and Y (0.25 + 36 + 4) / 3 = 40.25 / 3, while the largest X residual, -0.5, is below
    // the starting 0, so MaxX stays 0.
    struct Case {
        std::vector<std::pair<double, double>> residuals;
        double rmsX, rmsY, maxX, maxY;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, 0},
        {{{3, 4}, {-3, -4}}, 3, 4, 3, 4},
        {{{-1, 0.5}, {-2, -6}, {-0.5, 2}}, std::sqrt(5.25 / 3), std::sqrt(40.25 / 3), 0, 2},
        {{{-5, 1}, {2, -7}}, std::sqrt(29.0 / 2), std::sqrt(50.0 / 2), 2, 1},
    };
    for (const Case& c : cases) {
        TImageRecord image;
        // MaxX starts at 99 so the test shows that ComputeResidualRMS resets it, also for an empty
        // list.
        image.ResidualMaxX = 99;
        image.ImagePoints = std::make_unique<TCoordinateListXY>();
        int n = 0;
        for (const auto& [sx, sy] : c.residuals)
            AddPointXY(*image.ImagePoints, pointAt(++n, 0, 0, sx, sy));
        ComputeResidualRMS(image);
        EXPECT_DOUBLE_EQ(image.ResidualRMSX, c.rmsX);
        EXPECT_DOUBLE_EQ(image.ResidualRMSY, c.rmsY);
        EXPECT_DOUBLE_EQ(image.ResidualMaxX, c.maxX);
        EXPECT_DOUBLE_EQ(image.ResidualMaxY, c.maxY);
    }
    // A record with no point list at all also ends with RMS 0.
    TImageRecord none;
    none.ResidualRMSY = 5;
    ComputeResidualRMS(none);
    EXPECT_EQ(none.ResidualRMSY, 0.0);
}

// Points on the border count as inside: (0, 0) and (10, 10) are taken, (5, 10.001) lies just
// outside and (20, 20) far outside.
TEST_F(ImageRecordTest, SelectPointsInRectIncludesBordersAndCanAdd)
{
    TImageRecord image;
    // Without a point list no selection list is created.
    SelectPointsInRect(image, pointAt(0, 0, 0), pointAt(0, 10, 10), false);
    EXPECT_EQ(image.SelectedPoints, nullptr);  // nothing without points

    image.ImagePoints = std::make_unique<TCoordinateListXY>();
    for (const auto& p : {pointAt(1, 0, 0), pointAt(2, 10, 10), pointAt(3, 5, 10.001), pointAt(4, 20, 20)})
        AddPointXY(*image.ImagePoints, p);
    SelectPointsInRect(image, pointAt(0, 0, 0), pointAt(0, 10, 10), false);
    ASSERT_NE(image.SelectedPoints, nullptr);
    ASSERT_EQ(image.SelectedPoints->Count, 2);
    EXPECT_EQ(image.SelectedPoints->Points[1].PointNumber, 2);

    // The last argument true adds to the selection, so (20, 20) joins the two already selected.
    SelectPointsInRect(image, pointAt(0, 15, 15), pointAt(0, 25, 25), true);
    EXPECT_EQ(image.SelectedPoints->Count, 3);
    // Corners are taken as given: reversed corners select nothing.
    SelectPointsInRect(image, pointAt(0, 10, 10), pointAt(0, 0, 0), false);
    EXPECT_EQ(image.SelectedPoints->Count, 0);
}

TEST_F(ImageRecordTest, RangeTests)
{
    TImageRecord image;
    InteriorOrientation& io = image.Orientation.Interior;
    io.FormatXmin = -10;
    io.FormatXmax = 10;
    io.FormatYmin = -5;
    io.FormatYmax = 5;
    io.Sx = 100;
    io.Sy = 50;
    struct Case {
        double x, y, factor;
        bool inside;
    };
    const Case format[] = {
        {10, 5, 0, true}, {10.01, 0, 0, false}, {12, -6, 0.1, true}, {12.01, 0, 0.1, false}, {0, -6.01, 0.1, false},
    };
    for (const Case& c : format)
        EXPECT_EQ(IsInImageFormat(image, pointAt(0, c.x, c.y), c.factor), c.inside) << c.x << ", " << c.y;

    // The pixel area is 0..Sx - 1 by 0..Sy - 1, here 0..99 by 0..49 with bounds included;
    // resampling method 1 needs a margin of 1 and method 2 a margin of 2, so x 97.5 passes methods
    // 0 and 1 but not method 2, whose x range ends at 97.
    struct PixelCase {
        double x, y;
        bool method0, method1, method2;
    };
    const PixelCase pixels[] = {
        {0, 0, true, false, false},   {99, 49, true, false, false}, {99.01, 0, false, false, false},
        {1, 1, true, true, false},    {98, 48, true, true, false},  {2, 2, true, true, true},
        {97, 47, true, true, true},   {97.5, 20, true, true, false}, {-0.1, 20, false, false, false},
    };
    for (const PixelCase& c : pixels) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const ImagePointRecord p = pointAt(0, c.x, c.y);
        EXPECT_EQ(IsInPixelArea(image, p), c.method0);
        EXPECT_EQ(IsInResamplingArea(image, p, 0), c.method0);
        EXPECT_EQ(IsInResamplingArea(image, p, 1), c.method1);
        EXPECT_EQ(IsInResamplingArea(image, p, 2), c.method2);
    }
}

// FindNearestImagePoint returns the nearest point's index when it lies within the maximum
// distance, else -1; the nearest point is written out even when too far, and among equal distances
// the earlier point wins.
TEST_F(ImageRecordTest, FindNearestImagePointKeepsTheFirstOfEqualDistances)
{
    TImageRecord image;
    ImagePointRecord found = pointAt(99, 0, 0);
    // With no point list it returns -1 and does not write the output.
    EXPECT_EQ(FindNearestImagePoint(image, pointAt(0, 1, 1), found, 10), -1);
    EXPECT_EQ(found.PointNumber, 99);

    image.ImagePoints = std::make_unique<TCoordinateListXY>();
    for (const auto& p : {pointAt(1, 0, 0), pointAt(2, 4, 0), pointAt(3, 2, 2), pointAt(4, 6, 0)})
        AddPointXY(*image.ImagePoints, p);
    struct Case {
        double x, y, maximum;
        int index, number;  // number: the point handed back, also when too far
    };
    const Case cases[] = {
        {2, 0, 10, 0, 1},   // as near to 1 and 2 (and 3): the first wins
        {4, 0, 0, 1, 2},    // maximum 0: only an exact hit
        {4.1, 0, 0, -1, 2},
        {2, 2.5, 0.5, 2, 3},
        {2, 2.5, 0.49, -1, 3},
    };
    // The cases 0.5 and 0.49 show that the limit is inclusive: point 3, exactly 0.5 away, is
    // accepted.
    for (const Case& c : cases) {
        ImagePointRecord point;
        EXPECT_EQ(FindNearestImagePoint(image, pointAt(0, c.x, c.y), point, c.maximum), c.index)
            << c.x << ", " << c.y;
        EXPECT_EQ(point.PointNumber, c.number);
    }
}

// ---- Projection -------------------------------------------------------------------------------

TEST_F(ImageRecordTest, ProjectionMatchesTheCameraModelOfSyntheticImages)
{
    // For every synthetic camera kind and model case, each photographed point is projected again
    // with corrections on and must match the synthetic photograph to a relative 1e-9.
    for (const SyntheticCameraKind kind : SyntheticCameraKinds()) {
        const XYZcoordinates objectPoints = SyntheticObjectPoints(kind);
        for (const SyntheticModelCase& model : SyntheticModelCases()) {
            SCOPED_TRACE(testing::Message() << SyntheticCameraKindName(kind) << " " << model.Name);
            TImageRecord image;
            image.Orientation = SyntheticImage(kind, model.Model, 0);
            // The corrections are read from the global layout settings, so they are set to the
            // model's flags before projecting.
            LayoutSettings.ImageCorrections = model.Flags;
            const XYcoordinates photograph = SyntheticPhotograph(image.Orientation, objectPoints, model.Flags);
            ASSERT_GT(photograph.size(), 10u);
            for (const ImagePointRecord& expected : photograph) {
                const auto object = std::find_if(objectPoints.begin(), objectPoints.end(), [&](const auto& p) {
                    return p.PointNumber == expected.PointNumber;
                });
                ASSERT_NE(object, objectPoints.end());
                ObjectPointRecord P = *object;
                // PointOff 1 on the object point must reach the image point.
                P.PointOff = 1;
                ImagePointRecord q, pixel;
                ASSERT_TRUE(ProjectObjectPoint(image, P, q, true, pixel));
                EXPECT_NEAR(q.X, expected.X, 1e-9 * (1 + std::fabs(expected.X)));
                EXPECT_NEAR(q.Y, expected.Y, 1e-9 * (1 + std::fabs(expected.Y)));
                EXPECT_EQ(q.PointNumber, P.PointNumber);
                EXPECT_EQ(pixel.PointNumber, P.PointNumber);
                EXPECT_EQ(q.PointOff, 1);
                // Points inside the format land on the picture.
                const InteriorOrientation& io = image.Orientation.Interior;
                EXPECT_GE(pixel.X, -1e-6);
                EXPECT_LE(pixel.X, io.Sx + 1e-6);
                EXPECT_GE(pixel.Y, -1e-6);
                EXPECT_LE(pixel.Y, io.Sy + 1e-6);
                // Inverting the image-to-pixel transformation must give back the image X.
                ImagePointRecord back;
                ASSERT_TRUE(TransformPointAffineInverse(pixel, back, image.Orientation.ImageToPixel));
                EXPECT_NEAR(back.X, q.X, 1e-9 * (1 + std::fabs(q.X)));
            }
        }
    }
}

// Without corrections (false), projecting and then intersecting the image ray at the point's own Z
// must give back its X and Y within 1e-6.
TEST_F(ImageRecordTest, UndistortedProjectionInvertsTheImageRay)
{
    TImageRecord image;
    image.Orientation = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationBrown, 1);
    image.Orientation.Interior.Xh = 0.02;  // not added without distortion
    for (const ObjectPointRecord& P : SyntheticObjectPoints(SyntheticCameraKind::Aerial)) {
        ImagePointRecord q, pixel;
        ASSERT_TRUE(ProjectObjectPoint(image, P, q, false, pixel));
        ObjectPointRecord back;
        ASSERT_TRUE(ImageRayAtHeight(q, image.Orientation, back, P.Z));
        EXPECT_NEAR(back.X, P.X, 1e-6);
        EXPECT_NEAR(back.Y, P.Y, 1e-6);
    }
}

// Corrections off, so only the orientation kind decides the projection.
TEST_F(ImageRecordTest, ProjectionByOrientationKind)
{
    LayoutSettings.ImageCorrections = 0;
    TImageRecord image;
    ExteriorOrientation& e = image.Orientation.Exterior;
    // Image-to-pixel for a 1000 × 800 picture with pixel size 0.01: image (10, 20) becomes pixel
    // (500 + 10 / 0.01, 400 - 20 / 0.01) = (1500, -1600).
    SetImageToPixelTransform(1000, 800, image.Orientation.ImageToPixel, 0.01, 0.01);
    ObjectPointRecord P;
    SetObjectPoint(42, P, 10, 20, 0);

    // Vertical image, c = -100, 100 above the ground.
    e.CoordSystem = 2;
    e.Z0 = 100;
    image.Orientation.Interior.Ck = -100;
    // q carries residuals, code and image number beforehand; the projection resets them, so the
    // output is a fresh point with only the object's number.
    ImagePointRecord q = pointAt(0, 0, 0, 5, 5), pixel;
    q.PointCode = 9;
    q.ImageNumber = 3;
    ASSERT_TRUE(ProjectObjectPoint(image, P, q, true, pixel));
    EXPECT_NEAR(q.X, 10, 1e-12);
    EXPECT_NEAR(q.Y, 20, 1e-12);
    EXPECT_NEAR(pixel.X, 1500, 1e-9);
    EXPECT_NEAR(pixel.Y, -1600, 1e-9);
    EXPECT_EQ(q.PointNumber, 42);
    EXPECT_EQ(q.PointCode, 0);
    EXPECT_EQ(q.ImageNumber, 0);
    EXPECT_EQ(q.SX, 0.0);

    // A point level with the projection centre has no image.
    ObjectPointRecord level;
    SetObjectPoint(43, level, 10, 20, 100);
    // Z equal to Z0 gives zero depth, so the call returns false.
    EXPECT_FALSE(ProjectObjectPoint(image, level, q, false, pixel));

    // Plane projective: the XZ plane's coordinates through the projective block.
    e.CoordSystem = 3;
    e.ReferencePlane = 1;
    SetObjectPoint(44, P, 2, 99, 3);
    InitTransform2D(e.ProjectivePar, 2.0, 3.0);
    e.ProjectivePar[6] = 0.1;  // c1
    ASSERT_TRUE(ProjectObjectPoint(image, P, q, false, pixel));
    EXPECT_NEAR(q.X, 4 / 1.2, 1e-12);
    EXPECT_NEAR(q.Y, 9 / 1.2, 1e-12);
    SetObjectPoint(45, P, -10, 99, 3);  // on the vanishing line: 1 + c1 x = 0
    EXPECT_FALSE(ProjectObjectPoint(image, P, q, false, pixel));

    // Kinds without a projection leave the outputs alone.
    for (uint8_t kind : {0, 4, 5}) {
        e.CoordSystem = kind;
        ImagePointRecord untouched = pointAt(7, 1, 2), untouchedPixel = pointAt(8, 3, 4);
        EXPECT_FALSE(ProjectObjectPoint(image, P, untouched, true, untouchedPixel));
        EXPECT_EQ(untouched.PointNumber, 7);
        EXPECT_EQ(untouched.X, 1);
        EXPECT_EQ(untouchedPixel.Y, 4);
    }
}

// Without a picture the histogram stays invalid; with a 4 × 2 picture of one grey, 0x40, bin 0x40
// of the first channel counts all 8 pixels.
TEST_F(ImageRecordTest, HistogramOfThePicture)
{
    TImageRecord image;
    ComputeImageHistogram(image, nullptr, QRect(0, 0, 3, 3));
    EXPECT_FALSE(image.HistogramValid);
    image.Picture = std::make_unique<TmcmImage>(4, 2, IF_GREY8);
    image.Picture->Fill(0x404040);
    // A QRect built from two corner points includes both, so (0, 0) to (3, 1) covers all 4 × 2
    // pixels.
    ComputeImageHistogram(image, nullptr, QRect(QPoint(0, 0), QPoint(3, 1)));
    EXPECT_TRUE(image.HistogramValid);
    ASSERT_TRUE(image.Histogram);
    EXPECT_EQ((*image.Histogram)[0].Counts[0x40], 8);
}

// ---- Image list -------------------------------------------------------------------------------

TEST_F(ImageRecordTest, AddImageRecordKeysByNumberAndReplacesAtTheEnd)
{
    // AddImageRecord keys records by ImageNumber and returns the new record's index, and 0 for a
    // null record; ImageMemoryTotal sums picture memory, here 10 × 10 = 100 from the only picture.
    TImageListStructure list;
    auto first = imageNumbered(1);
    first->Picture = std::make_unique<TmcmImage>(10, 10, IF_GREY8);
    EXPECT_EQ(AddImageRecord(list, std::move(first), false), 0);
    EXPECT_EQ(AddImageRecord(list, imageNumbered(2), false), 1);
    EXPECT_EQ(AddImageRecord(list, imageNumbered(3), false), 2);
    EXPECT_EQ(AddImageRecord(list, nullptr, false), 0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_DOUBLE_EQ(list.ImageMemoryTotal, 100.0);
    // The list holds three counted records.
    EXPECT_EQ(liveImages, 3);

    // Present without replace: nothing changes and the caller keeps the record.
    auto second = imageNumbered(1);
    second->Picture = std::make_unique<TmcmImage>(20, 10, IF_GREY8);
    // Number 1 exists and replace is false, so the call returns 0 and does not take the record:
    // the moved-from pointer still holds it.
    EXPECT_EQ(AddImageRecord(list, std::move(second), false), 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_DOUBLE_EQ(list.ImageMemoryTotal, 100.0);

    // With replace the old record is freed and the new one stands at the end.
    TImageRecord* replacement = second.get();
    // With replace the old record 1 is freed and the new one appended, so record 2 moves to index
    // 0, liveImages stays 3 and the total becomes the 20 × 10 picture's 200.
    EXPECT_EQ(AddImageRecord(list, std::move(second), true), 2);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Object(2), replacement);
    EXPECT_EQ(GetImageRecord(list, 1), replacement);
    EXPECT_EQ(list.Object(0)->ImageNumber, 2);
    EXPECT_DOUBLE_EQ(list.ImageMemoryTotal, 200.0);
    EXPECT_EQ(liveImages, 3);
    EXPECT_EQ(GetImageRecord(list, 4), nullptr);
}

// Replacing the record CurrentImage points to clears CurrentImage, so it does not keep pointing at
// the freed record; only the new record remains alive.
TEST_F(ImageRecordTest, ReplacingCurrentImageClearsTheReference)
{
    auto first = imageNumbered(5);
    CurrentImage = first.get();
    AddImageRecord(ProjectImages, std::move(first), false);
    AddImageRecord(ProjectImages, imageNumbered(5), true);
    EXPECT_EQ(CurrentImage, nullptr);
    EXPECT_EQ(liveImages, 1);
}

// Deleting by position frees the record, calls FreeImageWindow rather than CloseImageWindow,
// clears CurrentImage and the Source of clipboard copies made from it; positions -1 and 5 do
// nothing.
TEST_F(ImageRecordTest, DeleteFreesWindowRecordAndReferences)
{
    FakeWindow window;
    AddImageRecord(ProjectImages, imageNumbered(1), false);
    AddImageRecord(ProjectImages, imageNumbered(2), false);
    TImageRecord* doomed = GetImageRecord(ProjectImages, 1);
    doomed->Window = &window;
    CurrentImage = doomed;
    auto copy = CopyImageBase(*doomed);
    copy->ImageNumber = 1;
    AddImageRecord(ImageClipboard, std::move(copy), false);
    // Neither record has a picture, so the total is expected to be the same after the delete.
    const double total = ProjectImages.ImageMemoryTotal;

    DeleteImageRecord(ProjectImages, 5);  // out of range: nothing
    DeleteImageRecord(ProjectImages, -1);
    EXPECT_EQ(ProjectImages.Count(), 2);

    DeleteImageRecord(ProjectImages, 0);
    EXPECT_EQ(ProjectImages.Count(), 1);
    EXPECT_EQ(window.frees, 1);
    EXPECT_EQ(window.closes, 0);
    EXPECT_EQ(liveImages, 1);
    EXPECT_EQ(CurrentImage, nullptr);
    EXPECT_EQ(GetImageRecord(ImageClipboard, 1)->Source, nullptr);
    EXPECT_EQ(ProjectImages.ImageMemoryTotal, total);

    // Clearing frees the remaining record, bringing liveImages to 0.
    ClearImageList(ProjectImages);
    EXPECT_EQ(ProjectImages.Count(), 0);
    EXPECT_EQ(liveImages, 0);
}

// ClearImageList frees every window, clears CurrentImage and the clipboard copy's Source pointing
// into the list, and leaves the number index ready for new records.
TEST_F(ImageRecordTest, ClearingFreesEveryWindowAndForgetsReferencesIntoTheList)
{
    FakeWindow windows[2];
    for (int n = 1; n <= 3; ++n)
        AddImageRecord(ProjectImages, imageNumbered(n), false);
    ProjectImages.Object(0)->Window = &windows[0];
    ProjectImages.Object(2)->Window = &windows[1];
    ProjectImages.Object(1)->Source = ProjectImages.Object(2);
    CurrentImage = ProjectImages.Object(1);
    auto copy = CopyImageBase(*ProjectImages.Object(2));
    copy->ImageNumber = 9;
    AddImageRecord(ImageClipboard, std::move(copy), false);

    ClearImageList(ProjectImages);
    EXPECT_EQ(ProjectImages.Count(), 0);
    EXPECT_EQ(GetImageRecord(ProjectImages, 2), nullptr);
    EXPECT_EQ(windows[0].frees, 1);
    EXPECT_EQ(windows[1].frees, 1);
    EXPECT_EQ(CurrentImage, nullptr);
    EXPECT_EQ(GetImageRecord(ImageClipboard, 9)->Source, nullptr);
    EXPECT_EQ(liveImages, 0);  // the clipboard's copy is a plain record
    // The list is usable again, its index included.
    AddImageRecord(ProjectImages, imageNumbered(2), false);
    EXPECT_EQ(GetImageRecord(ProjectImages, 2), ProjectImages.Object(0));
}

// Number checks read ImageNumber on the records, while GetImageRecord goes through keys that
// change only with RekeyImageList.
TEST_F(ImageRecordTest, NumbersAreFoundOnTheRecordsNotTheKeys)
{
    TImageListStructure list;
    for (int n : {1, 2, 4})
        AddImageRecord(list, imageNumbered(n), false);
    EXPECT_EQ(NextFreeImageNumber(list, 0), 3);
    EXPECT_EQ(NextFreeImageNumber(list, 3), 5);
    // The start -7 gives -6, which is free; unlike NextFreePointNumberXY, a negative start does
    // not jump to 1.
    EXPECT_EQ(NextFreeImageNumber(list, -7), -6);
    // The numbers end at 2147483647: past it there is none, never a wrapped one.
    AddImageRecord(list, imageNumbered(INT_MAX), false);
    // INT_MAX - 1 is free; above INT_MAX - 1 only INT_MAX is left and it is taken, so nullopt.
    EXPECT_EQ(NextFreeImageNumber(list, INT_MAX - 2), INT_MAX - 1);
    EXPECT_EQ(NextFreeImageNumber(list, INT_MAX - 1), std::nullopt);
    EXPECT_EQ(NextFreeImageNumber(list, INT_MAX), std::nullopt);
    // Removes the INT_MAX record again, the last one added.
    DeleteImageRecord(list, list.Count() - 1);

    list.Object(2)->ImageNumber = 3;  // renumbered, key "4" not yet renewed
    EXPECT_TRUE(ImageNumberExists(list, 3));
    EXPECT_FALSE(ImageNumberExists(list, 4));
    // The third argument excuses a record of that number: 3 counts as free when asked for record 3
    // itself, not when asked for record 1.
    EXPECT_FALSE(IsImageNumberFree(list, 3, 1));
    EXPECT_TRUE(IsImageNumberFree(list, 3, 3));
    EXPECT_TRUE(IsImageNumberFree(list, 4, 1));
    // With 1, 2 and 3 on the records, 4 is the first free number after 0.
    EXPECT_EQ(NextFreeImageNumber(list, 0), 4);
    EXPECT_EQ(GetImageRecord(list, 3), nullptr);
    // Rebuilding the keys from the records' numbers makes 3 findable and drops 4.
    RekeyImageList(list);
    EXPECT_EQ(GetImageRecord(list, 3), list.Object(2));
    EXPECT_EQ(GetImageRecord(list, 4), nullptr);
}

// A new picture's name is one the save dialog can take without replacing anything: a file of the
// folder with that base name (any extension, any letter case) or another image of that name numbers
// it on.
TEST_F(ImageRecordTest, ANewPictureGetsANameNoFileAndNoOtherImageHas)
{
    // Each case fills a fresh folder and list and asks FreeImageName for the name; numbering puts
    // " 2", " 3" … after the base name and before any extension, so "Mosaic 1" becomes "Mosaic 1
    // 3" when "Mosaic 1.png" and an image "Mosaic 1 2" are both taken.
    struct Case {
        const char* what;
        QStringList files;   // in the folder
        QStringList images;  // other images of the list
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {"nothing in the way", {QStringLiteral("facade7.jpg")}, {QStringLiteral("/elsewhere/facade7.jpg")},
         QStringLiteral("Anaglyphs 7_8"), QStringLiteral("Anaglyphs 7_8")},
        {"a saved picture of that name", {QStringLiteral("Anaglyphs 7_8.png")}, {},
         QStringLiteral("Anaglyphs 7_8"), QStringLiteral("Anaglyphs 7_8 2")},
        {"numbered ones too", {QStringLiteral("Anaglyphs 7_8.png"), QStringLiteral("anaglyphs 7_8 2.BMP")}, {},
         QStringLiteral("Anaglyphs 7_8"), QStringLiteral("Anaglyphs 7_8 3")},
        {"an unsaved image of the project", {}, {QStringLiteral("Anaglyphs 7_8")},
         QStringLiteral("Anaglyphs 7_8"), QStringLiteral("Anaglyphs 7_8 2")},
        {"a saved image of the project elsewhere", {}, {QStringLiteral("/other/Rectification from image 1.tif")},
         QStringLiteral("Rectification from image 1"), QStringLiteral("Rectification from image 1 2")},
        {"folder and list together", {QStringLiteral("Mosaic 1.png")}, {QStringLiteral("Mosaic 1 2")},
         QStringLiteral("Mosaic 1"), QStringLiteral("Mosaic 1 3")},
        {"a name with an extension keeps it", {QStringLiteral("Normal-case image  from facade7.png")}, {},
         QStringLiteral("Normal-case image  from facade7.jpg"), QStringLiteral("Normal-case image  from facade7 2.jpg")},
        {"no name", {QStringLiteral(".png")}, {}, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case so one case's files cannot affect another.
        TempFolder here;
        for (const QString& file : c.files)
            ASSERT_TRUE(here.write(file, "x"));
        TImageListStructure list;
        int number = 0;
        for (const QString& image : c.images)
            AddImageRecord(list, imageNumbered(++number, image), false);
        EXPECT_EQ(FreeImageName(c.name, here.path(), list), c.expected);
        // Without a folder only the list counts.
        if (c.images.isEmpty())
            EXPECT_EQ(FreeImageName(c.name, QString(), list), c.name);
    }
    // The image being saved does not stand in its own way.
    TImageListStructure list;
    AddImageRecord(list, imageNumbered(1, QStringLiteral("Anaglyphs 7_8")), false);
    // The fourth argument names the record being saved; its own name is then not counted as taken.
    EXPECT_EQ(FreeImageName(QStringLiteral("Anaglyphs 7_8"), QString(), list, list.Object(0)),
              QStringLiteral("Anaglyphs 7_8"));
}

// A new image of the project keeps the name it is given beside a file of the folder under that base
// name (saving it there proposes a free name): only another image of the project with that base name,
// or a file named exactly so, which would be read as its picture, numbers it on.
TEST_F(ImageRecordTest, ANewImageKeepsItsNameBesideAFileOfTheFolder)
{
    // Unlike FreeImageName, a file of that base name with an extension does not count; only an
    // exact file name or a project image of that base name does, in any letter case, so
    // "/saved/image9.png" blocks "Image9".
    struct Case {
        const char* what;
        QStringList files;   // in the project's folder
        QStringList images;  // images of the project
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {"nothing in the way", {}, {}, QStringLiteral("Image9"), QStringLiteral("Image9")},
        {"a picture of that base name", {QStringLiteral("Image9.png")}, {}, QStringLiteral("Image9"),
         QStringLiteral("Image9")},
        {"another pattern's picture", {QStringLiteral("Grid10.bmp"), QStringLiteral("grid10 2.png")}, {},
         QStringLiteral("Grid10"), QStringLiteral("Grid10")},
        {"a file named exactly so", {QStringLiteral("Image9")}, {}, QStringLiteral("Image9"), QStringLiteral("Image9 2")},
        {"a name with its extension", {QStringLiteral("Normal-case image  from demo1.jpg")}, {},
         QStringLiteral("Normal-case image  from demo1.jpg"), QStringLiteral("Normal-case image  from demo1 2.jpg")},
        {"an image of the project", {}, {QStringLiteral("Image9")}, QStringLiteral("Image9"), QStringLiteral("Image9 2")},
        {"a saved image of the project", {QStringLiteral("Image9.png")}, {QStringLiteral("/saved/image9.png")},
         QStringLiteral("Image9"), QStringLiteral("Image9 2")},
        {"an image and an exact file", {QStringLiteral("Image9 2")}, {QStringLiteral("Image9")}, QStringLiteral("Image9"),
         QStringLiteral("Image9 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Globals are reset per case because FreeProductImageName reads CurrentProject and
        // ProjectImages.
        ResetProgramState();
        TempFolder here;
        for (const QString& file : c.files)
            ASSERT_TRUE(here.write(file, "another program's"));
        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->Directory = here.path() + QLatin1Char('/');
        int number = 0;
        for (const QString& image : c.images)
            AddImageRecord(ProjectImages, imageNumbered(++number, image), false);
        EXPECT_EQ(FreeProductImageName(c.name), c.expected);
    }
}

// Only a changed picture that no file holds counts as never written: a picture read from its file, or
// saved since, is named by that file.
TEST_F(ImageRecordTest, APictureNoFileHoldsIsNeverWritten)
{
    // A picture file that exists, for the cases that name one.
    const QString saved = writePicture(folder, QStringLiteral("saved.png"), 4, 3);
    struct Case {
        const char* what;
        QString file;
        bool picture;
        bool modified;
        bool neverWritten;
    };
    const Case cases[] = {
        {"a new product", QStringLiteral("Anaglyphs 7_8"), true, true, true},
        {"a new product without a name", QString(), true, true, true},
        {"a changed picture of its file", saved, true, true, false},
        {"its file by a name without folder", QStringLiteral("saved.png"), true, true, false},
        {"an unchanged picture whose file went away", folder.file(QStringLiteral("gone.png")), true, false, false},
        {"no picture", QStringLiteral("Anaglyphs 7_8"), false, false, false},
    };
    // PictureNeverWritten is true only for a modified picture whose file is not found, a name
    // without folder being looked up in the given folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImageRecord image;
        image.ImageFile = c.file;
        if (c.picture) {
            image.Picture = CreateImage(IF_GREY8, 4, 3, 0);
            image.Picture->SetModified(c.modified);
        }
        EXPECT_EQ(PictureNeverWritten(image, folder.path()), c.neverWritten);
    }
}

// Text found anywhere in the path, ignoring letter case, selects the first matching record, and a
// full path from another folder still finds a record by its file name; a miss or empty text gives
// -1 and nullptr.
TEST_F(ImageRecordTest, FindImageByFileName)
{
    TImageListStructure list;
    AddImageRecord(list, imageNumbered(1, QStringLiteral("/data/left/IMG_01.jpg")), false);
    AddImageRecord(list, imageNumbered(2, QStringLiteral("C:\\photos\\img_02.JPG")), false);
    AddImageRecord(list, imageNumbered(3, QStringLiteral("/data/right/IMG_01.jpg")), false);
    struct Case {
        QString text;
        int index;
    };
    const Case cases[] = {
        {QStringLiteral("img_01"), 0},                  // part of the path, any letter case
        {QStringLiteral("RIGHT/img_01"), 2},
        {QStringLiteral("/elsewhere/IMG_02.jpg"), 1},   // same file name in another folder
        {QStringLiteral("D:\\old\\img_01.JPG"), 0},
        {QStringLiteral("img_03.jpg"), -1},
        {QString(), -1},
    };
    for (const Case& c : cases) {
        // The index starts at 99 so the test sees that it is written on a miss as well.
        int index = 99;
        TImageRecord* found = FindImageByFileName(list, c.text, index);
        EXPECT_EQ(index, c.index) << c.text.toStdString();
        EXPECT_EQ(found, c.index < 0 ? nullptr : list.Object(c.index));
    }
}

// UpdateImageMemory recomputes the total from the pictures, 10 × 10 × 3 = 300 plus 10 × 5 = 50,
// and sums separately the records that have a window, here only the 300 of the RGB picture.
TEST_F(ImageRecordTest, MemoryTotalsCountWindowsSeparately)
{
    FakeWindow window;
    TImageListStructure list;
    auto a = imageNumbered(1);
    a->Picture = std::make_unique<TmcmImage>(10, 10, IF_RGB24);
    a->Window = &window;
    auto b = imageNumbered(2);
    b->Picture = std::make_unique<TmcmImage>(10, 5, IF_GREY8);
    AddImageRecord(list, std::move(a), false);
    AddImageRecord(list, std::move(b), false);
    AddImageRecord(list, imageNumbered(3), false);
    // Zeroed so the result must come from recounting, not from the running total kept by
    // AddImageRecord.
    list.ImageMemoryTotal = 0;
    EXPECT_DOUBLE_EQ(UpdateImageMemory(list), 350.0);
    EXPECT_DOUBLE_EQ(list.ImageMemoryTotal, 350.0);
    EXPECT_DOUBLE_EQ(list.WindowMemoryTotal, 300.0);
    list.Object(0)->Window = nullptr;
}

// ---- Texture files ----------------------------------------------------------------------------

TEST_F(ImageRecordTest, TextureFilesGoIntoTheProjectFolderOnce)
{
    // Textures go into ReportFolder, a folder apart from the pictures.
    TempFolder project;
    ReportFolder = project.path() + QLatin1Char('/');
    auto active = imageNumbered(1, writePicture(folder, QStringLiteral("wall.png"), 1000, 400));
    auto inactive = imageNumbered(2, writePicture(folder, QStringLiteral("roof.png"), 100, 100));
    // An inactive image gets no texture, and neither does the one whose file is missing.
    inactive->ImageActive = false;
    auto missing = imageNumbered(3, folder.file(QStringLiteral("lost.png")));
    AddImageRecord(ProjectImages, std::move(active), false);
    AddImageRecord(ProjectImages, std::move(inactive), false);
    AddImageRecord(ProjectImages, std::move(missing), false);
    // A bitmap already beside the image is taken as it is.
    const QString gableTexture = writePicture(folder, QStringLiteral("$$_gable.bmp"), 16, 8, IF_RGB24);
    AddImageRecord(ProjectImages, imageNumbered(4, writePicture(folder, QStringLiteral("gable.jpg"), 50, 50)), false);

    FakeServices services;
    // Only the wall gets a new bitmap, since gable uses the existing one, so the count returned is
    // 1.
    EXPECT_EQ(CreateTextureFiles(&services), 1);
    EXPECT_EQ(GetImageRecord(ProjectImages, 4)->TextureFile, gableTexture);
    // gable uses the bitmap beside it, which is not copied into the project folder, and no picture
    // is left loaded.
    EXPECT_EQ(GetImageRecord(ProjectImages, 4)->Picture, nullptr);
    EXPECT_FALSE(QFileInfo::exists(project.file(QStringLiteral("$$_gable.bmp"))));
    TImageRecord* wall = GetImageRecord(ProjectImages, 1);
    const QString expected = wall->TextureFile;
    EXPECT_EQ(QFileInfo(expected).dir(), QDir(project.path()));
    // The new bitmap is named with the $$_ prefix, the image number and the picture's base name.
    EXPECT_TRUE(QFileInfo(expected).fileName().startsWith(QStringLiteral("$$_1_wall")));
    EXPECT_TRUE(expected.endsWith(QStringLiteral(".bmp")));
    EXPECT_EQ(wall->Picture, nullptr);  // loaded for the bitmap only
    EXPECT_EQ(wall->Thumbnail, nullptr);
    EXPECT_TRUE(GetImageRecord(ProjectImages, 2)->TextureFile.isEmpty());
    EXPECT_TRUE(GetImageRecord(ProjectImages, 3)->TextureFile.isEmpty());
    // Positions step by 25 for four images, and 25, the inactive second image's, is absent.
    EXPECT_EQ(services.progressPositions, (std::vector<int>{0, 50, 75}));  // the inactive image is skipped
    // No texture is written beside the wall picture.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("$$_*wall*")}), QStringList());

    TmcmImage texture;
    ASSERT_EQ(texture.LoadFromFile(expected), 0);
    // The bitmap is the 160 × 64 thumbnail size of the 1000 × 400 picture, in RGB24.
    EXPECT_EQ(texture.Width(), 160);
    EXPECT_EQ(texture.Height(), 64);
    EXPECT_EQ(texture.ImageFormat(), IF_RGB24);

    // A second run finds the bitmap and writes nothing.
    wall->TextureFile.clear();
    // The path was cleared so this run must find the file again; nullptr is accepted for the
    // services, and nothing is written, so 0.
    EXPECT_EQ(CreateTextureFiles(nullptr), 0);
    EXPECT_EQ(QFileInfo(wall->TextureFile), QFileInfo(expected));
}

// The grey value of a texture bitmap's first pixel (the pictures below are of one grey each).
int textureGrey(const QString& file)
{
    // Gives -1 when the bitmap cannot be loaded, after the failed expectation has named the file.
    TmcmImage texture;
    EXPECT_EQ(texture.LoadFromFile(file), 0) << file.toStdString();
    return texture.IsEmpty() ? -1 : int(texture.Pixel(0, 0) & 0xFF);
}

QString writeGrey(const TempFolder& folder, const QString& name, int grey)
{
    // Creates subfolders such as cam1 first so the picture can be saved into them.
    QDir(folder.path()).mkpath(QFileInfo(folder.file(name)).path());
    TmcmImage picture(40, 30, IF_GREY8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.SetPixel(x, y, uint32_t(grey) * 0x010101u);
    const QString path = folder.file(name);
    EXPECT_EQ(picture.SaveToFile(path), 0) << name.toStdString();
    return path;
}

// Pictures of the same name, two cameras in two folders (and two formats in one): each image's texture
// holds its own picture. Named by the file name alone they shared one bitmap, the second image showing
// the first one's picture. A bitmap another image left behind is not taken either.
TEST_F(ImageRecordTest, EachImageHasATextureOfItsOwnPicture)
{
    // Two images share a file name in different folders and two a base name in one folder, each
    // with its own grey, so a texture showing the wrong picture has the wrong grey.
    TempFolder project;
    ReportFolder = project.path() + QLatin1Char('/');
    struct Case {
        int number;
        const char* file;
        int grey;
    };
    const Case cases[] = {
        {1, "cam1/IMG_0001.png", 30},
        {2, "cam2/IMG_0001.png", 220},
        {3, "cam3/IMG_0002.png", 90},
        {4, "cam3/IMG_0002.bmp", 160},  // the same name beside it: "$$_IMG_0002.bmp" may be either one's
    };
    // A bitmap of grey 5 beside the cam3 pictures, named like their textures, must not be taken
    // for either.
    writeGrey(folder, QStringLiteral("cam3/$$_IMG_0002.bmp"), 5);
    for (const Case& c : cases)
        AddImageRecord(ProjectImages, imageNumbered(c.number, writeGrey(folder, QString::fromLatin1(c.file), c.grey)), false);
    // All four get new bitmaps, and the set below must hold four distinct paths.
    EXPECT_EQ(CreateTextureFiles(nullptr), 4);
    std::set<QString> files;
    for (const Case& c : cases) {
        const QString texture = GetImageRecord(ProjectImages, c.number)->TextureFile;
        EXPECT_EQ(QFileInfo(texture).dir(), QDir(project.path())) << c.file;
        EXPECT_EQ(textureGrey(texture), c.grey) << c.file;
        files.insert(texture);
    }
    EXPECT_EQ(files.size(), 4u);

    // Image 2 goes; a new image 2 of the same name from a third camera gets its own picture, not the
    // bitmap image 2 left in the project folder.
    DeleteImageRecord(ProjectImages, 1);  // image 2, added second
    ASSERT_EQ(GetImageRecord(ProjectImages, 2), nullptr);
    // Same file name as image 1's picture, but grey 120.
    AddImageRecord(ProjectImages, imageNumbered(2, writeGrey(folder, QStringLiteral("cam4/IMG_0001.png"), 120)), false);
    // Only the new image 2 gets a bitmap; image 1 keeps its grey 30 texture.
    EXPECT_EQ(CreateTextureFiles(nullptr), 1);
    EXPECT_EQ(textureGrey(GetImageRecord(ProjectImages, 2)->TextureFile), 120);
    EXPECT_EQ(textureGrey(GetImageRecord(ProjectImages, 1)->TextureFile), 30);
}
