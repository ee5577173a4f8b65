/*
 * Tests that the image blocks of a project file are written and read back field for field, and how
 * single keys, counts, filters and side files are read. The fixture writes every entry of the
 * global ProjectImages through WriteImageRecord into one text file, and reads a file back line by
 * line through ReadImageKeyword, which adds records to ProjectImages and gathers a status.
 * Round-trip tests compare a snapshot taken after writing with the records read back, while the
 * rule tests write hand-made lines instead. The program state is global, so it is reset around
 * each test.
 */
#include "ProjectImageBlocks.h"

#include "Contour.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "ImageCoordinateFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <numbers>

namespace {

class ProjectImageBlocksTest : public ::testing::Test {
protected:
    // Images, cameras and settings live in globals shared by all tests; resetting both before and
    // after keeps one test's records out of the next.
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Writes the blocks of all project images into a file.
    QString writeBlocks(const QString& name, bool namesOnly = false)
    {
        // Every record is written with the same project path, project.tvj in the temporary folder,
        // whether or not that file exists; namesOnly is passed through to each record.
        const QString path = folder.file(name);
        TTextFile f;
        // EXPECT rather than ASSERT, so the path is still returned and the caller's own checks
        // still run after a failed open or commit.
        EXPECT_EQ(f.Open(path, tmRewrite), 0);
        for (int i = 0; i < ProjectImages.Count(); ++i)
            WriteImageRecord(f, i, folder.file(QStringLiteral("project.tvj")), namesOnly);
        EXPECT_EQ(f.Commit(), 0);
        return path;
    }
    // Feeds every line of the file to the block reader; returns the status.
    int readBlocks(const QString& path, int filter = 0, int newNumber = 0)
    {
        TTextFile f;
        EXPECT_EQ(f.Open(path, tmRead), 0);
        TParameterReader reader(f);
        int status = 0;
        // image and status are carried from line to line, so the lines after an ImageNumber key
        // fill the record it started, and status keeps a refusal even when later lines read, as
        // ADroppedMarkLineKeepsItsStatus shows.
        TImageRecord* image = nullptr;
        QString line;
        while (reader.ReadRawLine(line))
            ReadImageKeyword(reader, line, filter, status, image, false, newNumber, folder.path());
        return status;
    }
    // Writes the lines into lines.tvj, replacing the file of any earlier call, and reads them with
    // the same filter and number.
    int readLines(const QStringList& lines, int filter = 0, int newNumber = 0)
    {
        const QString path = folder.file(QStringLiteral("lines.tvj"));
        EXPECT_TRUE(WriteLines(path, lines));
        return readBlocks(path, filter, newNumber);
    }

    // Each test gets its own folder; image files, the project name and the side files are all
    // placed there.
    TempFolder folder;
};

}  // namespace

TEST_F(ProjectImageBlocksTest, WritingThenReadingReproducesTheBlock)
{
    // The listed camera lets image 10 name a camera that must come back as the very same listed
    // object; image 20 gets none.
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = QStringLiteral("Test camera");
    TCameraRecord* listed = AddProjectCamera(std::move(camera));
    // one.jpg exists so that the image file both records name is found when the blocks are read
    // back.
    ASSERT_TRUE(WriteLines(folder.file(QStringLiteral("one.jpg")), {QStringLiteral("x")}));

    std::vector<std::unique_ptr<TImageRecord>> expected;
    FakeImageWindow window;
    for (int k = 1; k <= 2; ++k) {
        // Images numbered 10 and 20, each filled with values particular to k.
        TImageRecord* image = AddNumberedImage(10 * k);
        FillDistinctImage(*image, k);
        image->ImageFile = folder.file(QStringLiteral("one.jpg"));
        image->Camera = k == 1 ? listed : nullptr;
        image->Window = k == 1 ? &window : nullptr;
    }
    // The snapshot is taken after writing, because writing can change a record (it rewrites
    // NumTransPar), so the expected values are the ones the write left.
    const QString path = writeBlocks(QStringLiteral("blocks.tvj"));
    QStringList cameras;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        QString camera;
        expected.push_back(SnapshotImage(*ProjectImages.Object(i), camera));
        cameras << camera;
    }
    // The image with a window is snapshotted with ImageMode 2 and the one without with 0, so the
    // round trip covers both modes.
    EXPECT_EQ(expected[0]->ImageMode, 2);
    EXPECT_EQ(expected[1]->ImageMode, 0);
    // Windows are detached before the records are cleared, so no remaining record points at the
    // stack-held FakeImageWindow.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ProjectImages.Object(i)->Window = nullptr;
    ClearImageList(ProjectImages);

    EXPECT_EQ(readBlocks(path), 0);
    ASSERT_EQ(ProjectImages.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ExpectSameImageBlock(*expected[static_cast<size_t>(i)], *ProjectImages.Object(i), cameras[i]);
    }
    // Compared by address: the camera read back is resolved to the listed camera, not to a new
    // record.
    EXPECT_EQ(ProjectImages.Object(0)->Camera, listed);
}

// "NumTransPar=" holds 6 lines (8 for a projective transformation, with c1 and c2): the integer 0, two
// blanks and the image-to-pixel coefficient. The image keeps the count written; the pixel-to-image
// block reads back as zeros.
TEST_F(ProjectImageBlocksTest, PixelTransformationLinesHoldZeroAndTheImageToPixelCoefficient)
{
    // Each case maps the count set before writing to the count written: 8 stays 8, while 0, 6 and
    // 12 are all written as 6.
    const struct {
        int numTransPar;
        int written;
    } cases[] = {{0, 6}, {6, 6}, {8, 8}, {12, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numTransPar);
        ClearImageList(ProjectImages);
        TImageRecord* image = AddNumberedImage(1);
        FillDistinctImage(*image, 3);
        image->Orientation.Interior.NumTransPar = c.numTransPar;
        // A copy taken before writing, to compare the written coefficients against.
        const TransParameterSet imageToPixel = image->Orientation.ImageToPixel;
        const QString path = writeBlocks(QStringLiteral("b.tvj"));
        // The write stores the count it wrote back into the record itself.
        EXPECT_EQ(image->Orientation.Interior.NumTransPar, c.written);
        const QStringList lines = FileLines(path);
        const qsizetype at = lines.indexOf(QStringLiteral("NumTransPar=") + QString::number(c.written));
        ASSERT_GE(at, 0);
        // Each written line is "0", two blanks and coefficient i in ParameterRealText form; with 8
        // written these are the lines at+1 to at+8.
        for (int i = 0; i < c.written; ++i)
            EXPECT_EQ(lines[at + 1 + i], QStringLiteral("0  ") + ParameterRealText(imageToPixel[size_t(i)]));
        // The line after the last coefficient has another form, so no extra coefficient line was
        // written.
        EXPECT_FALSE(lines[at + 1 + c.written].startsWith(QLatin1String("0  ")));

        ClearImageList(ProjectImages);
        EXPECT_EQ(readBlocks(path), 0);
        ASSERT_EQ(ProjectImages.Count(), 1);
        const TImageRecord& back = *ProjectImages.Object(0);
        EXPECT_EQ(back.Orientation.Interior.NumTransPar, c.written);
        EXPECT_EQ(back.Orientation.Interior.PixelToImagePar, TransParameterSet{});
        // All 14 slots are checked: with 6 written, slots 0 to 5 come back and slots 6 to 13 read
        // as 0.0.
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(back.Orientation.ImageToPixel[size_t(i)], i < c.written ? imageToPixel[size_t(i)] : 0.0) << i;
    }
}

TEST_F(ProjectImageBlocksTest, ReadingRulesOfSingleKeys)
{
    struct Case {
        QStringList lines;
        std::function<bool(const TImageRecord&)> check;
        const char* what;
        int status = 0;
    };
    // Each case's lines follow an ImageNumber=1 line that opens the block, and status defaults to
    // 0, so a case that names no status must read cleanly.
    const std::vector<Case> cases = {
        {{QStringLiteral("ImageWidth=2000"), QStringLiteral("ImageHeight=1000"), QStringLiteral("SensorFormat=4"),
          QStringLiteral("0 0 0 0")},
         [](const TImageRecord& i) {
             const auto& io = i.Orientation.Interior;
             // 2000 pixels wide with a format of zeros gives FormatXmax 2000 - 1 = 1999 and
             // FormatWidth 1999 - 0 = 1999; 1000 high gives FormatYmax 999.
             return io.FormatXmin == 0 && io.FormatXmax == 1999 && io.FormatYmax == 999 && io.FormatWidth == 1999;
         },
         "a format of zeros is the pixel area"},
        {{QStringLiteral("PanSector=0"), QStringLiteral("PixelSizeX=0"), QStringLiteral("ImageHeight=0"),
          QStringLiteral("ImageWidth=0")},
         [](const TImageRecord& i) {
             const auto& io = i.Orientation.Interior;
             // Each zero value is replaced: PanSector by 2π, PixelSizeX by 1.0, ImageHeight by 767
             // and ImageWidth by 1024.
             return io.Ps == 2 * std::numbers::pi && io.Px == 1.0 && io.Sy == 767 && io.Sx == 1024;
         },
         "zero defaults"},
        {{QStringLiteral("RotationMatrix=9"), QStringLiteral("0 0 0"), QStringLiteral("0 0 0"), QStringLiteral("0 0 0")},
         [](const TImageRecord& i) {
             const auto& m = i.Orientation.Exterior.RotationMatrix;
             // Nine zeros cannot be a rotation, so the matrix read is the identity: ones on the
             // diagonal (e[0], e[4], e[8]) and zero off it (e[1]).
             return m.e[0] == 1 && m.e[4] == 1 && m.e[8] == 1 && m.e[1] == 0;
         },
         "a singular matrix is the identity"},
        {{QStringLiteral("TransMode=9"), QStringLiteral("CoordSystem=6"), QStringLiteral("ReferencePlane=4")},
         [](const TImageRecord& i) {
             // TransMode 9, CoordSystem 6 and ReferencePlane 4 are out of range; the checks expect
             // 0, 2 and 3, the values the fields held before these lines.
             return i.Orientation.Interior.TransMode == 0 && i.Orientation.Exterior.CoordSystem == 2 &&
                    i.Orientation.Exterior.ReferencePlane == 3;
         },
         "out of range: the field keeps its value and the line is refused", Status::FieldUnreadable},
        {{QStringLiteral("RotationOrder=7")}, [](const TImageRecord& i) { return i.Orientation.Exterior.RotationOrder == 0; },
         "a rotation order out of range is refused", Status::FieldUnreadable},
        {{QStringLiteral("CameraName=Nobody")}, [](const TImageRecord& i) { return i.Camera == nullptr; },
         "unknown camera"},
        // A value line holds its numbers: one short of them (a line break inside a number) or one over
        // (a blank inside one) is refused, and no number is taken from the line after it.
        {{QStringLiteral("PrincipalPoint=3"), QStringLiteral("-30.5 0.25"), QStringLiteral("-0.5")},
         [](const TImageRecord& i) {
             const auto& io = i.Orientation.Interior;
             // The expected values are those of a default-constructed record, so the check holds
             // whatever its defaults are.
             const auto& fresh = TImageRecord().Orientation.Interior;
             return io.Ck == fresh.Ck && io.Xh == fresh.Xh && io.Yh == fresh.Yh;
         },
         "values across lines are refused", Status::FieldUnreadable},
        {{QStringLiteral("PrincipalPoint=3"), QStringLiteral("-30.5 0.25 -0.5 7")},
         [](const TImageRecord& i) { return i.Orientation.Interior.Ck == TImageRecord().Orientation.Interior.Ck; },
         "a value too many is refused", Status::FieldUnreadable},
        {{QStringLiteral("PrincipalPoint=3"), QStringLiteral("-30.5 0 0"), QStringLiteral("FocalLength=0")},
         [](const TImageRecord& i) { return i.Orientation.Interior.Focal == 30.5; }, "focal from the principal distance"},
        {{QStringLiteral("ImageFile=C:\\\\Photos\\\\gone.jpg")}, [](const TImageRecord& i) { return i.ImageFile.endsWith(QStringLiteral("gone.jpg")); },
         "missing image file keeps its name"},
        {{QStringLiteral("ExteriorOrient=6"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
         [](const TImageRecord& i) {
             const auto& e = i.Orientation.Exterior;
             // X0 1 and Z0 3 come from the first and third values; zero angles give the identity
             // matrix, checked through e[0] and e[4].
             return e.X0 == 1 && e.Z0 == 3 && e.RotationMatrix.e[0] == 1 && e.RotationMatrix.e[4] == 1;
         },
         "exterior orientation with its matrix"},
        {{QStringLiteral("imagewidth=2000"), QStringLiteral("ımageHeight=1000"), QStringLiteral("opticaperture=2.5"),
          QStringLiteral("OpticDistance =7"), QStringLiteral("ImageWidthInPixels=5")},
         [](const TImageRecord& i) {
             const auto& io = i.Orientation.Interior;
             // imagewidth and ımageHeight set Sx and Sy, and opticaperture sets 2.5;
             // "OpticDistance =7" is no key, so OpticDistance keeps 1000.0, and
             // ImageWidthInPixels=5 is no key for ImageWidth, so Sx stays 2000.
             return io.Sx == 2000 && io.Sy == 1000 && i.OpticAperture == 2.5 && i.OpticDistance == 1000.0;
         },
         "keys in any letter case (a dotless i upper-cases to I); a blank before '=' or a longer name is no key"},
    };
    for (const Case& c : cases) {
        // Each case starts from a cleared state, so its single record is the first in
        // ProjectImages.
        ResetProgramState();
        QStringList lines = {QStringLiteral("ImageNumber=1")};
        lines << c.lines;
        EXPECT_EQ(readLines(lines), c.status) << c.what;
        // Exactly one record, also when lines are refused: a refusal drops the value, not the
        // block.
        ASSERT_EQ(ProjectImages.Count(), 1) << c.what;
        EXPECT_TRUE(c.check(*ProjectImages.Object(0))) << c.what;
    }
}

// Every block names its picture file in its place after the time stamp, an image without one with an
// empty value, which reads back as no file and is no damaged value.
TEST_F(ProjectImageBlocksTest, AnImageWithoutPictureFileKeepsItsEmptyImageFileLine)
{
    // ImageFile is cleared so the block must be written with an empty value.
    TImageRecord* image = AddNumberedImage(3);
    image->ImageFile.clear();
    const QString path = writeBlocks(QStringLiteral("blocks.tvj"));
    const QStringList lines = FileLines(path);
    // The time stamp line is found by its key alone, whatever its value.
    const qsizetype stamp = lines.indexOf(QRegularExpression(QStringLiteral("^TimeStampMsec=.*")));
    ASSERT_GE(stamp, 0);
    ASSERT_LT(stamp + 1, lines.size());
    EXPECT_EQ(lines[stamp + 1], QStringLiteral("ImageFile="));

    ClearImageList(ProjectImages);
    // notes exists throughout the read, and the test expects it to hold nothing afterwards; its
    // text is printed when it does.
    TReadNotes notes;
    EXPECT_EQ(readBlocks(path), 0);
    ASSERT_EQ(ProjectImages.Count(), 1);
    EXPECT_TRUE(ProjectImages.Object(0)->ImageFile.isEmpty());
    EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
}

TEST_F(ProjectImageBlocksTest, ImageFilesAreFoundBesideTheProject)
{
    // photo.jpg exists only beside the project; the block names it in another folder, and the read
    // finds it by its file name in the folder given to ReadImageKeyword.
    ASSERT_TRUE(WriteLines(folder.file(QStringLiteral("photo.jpg")), {QStringLiteral("x")}));
    readLines({QStringLiteral("ImageNumber=1"), QStringLiteral("ImageFile=C:\\Elsewhere\\photo.jpg"),
               QStringLiteral("CameraFile=D:\\cams\\old.cam")});
    ASSERT_EQ(ProjectImages.Count(), 1);
    EXPECT_EQ(ProjectImages.Object(0)->ImageFile, QDir(folder.path()).filePath(QStringLiteral("photo.jpg")));
    // A camera file that is not found keeps the name it was written with.
    EXPECT_TRUE(ProjectImages.Object(0)->Orientation.Interior.CameraName.endsWith(QStringLiteral("old.cam")));
}

TEST_F(ProjectImageBlocksTest, FilterTakesOneBlockUnderItsNewNumber)
{
    // Three blocks with station numbers 55, 77 and 99; with filter 7 and new number 3 only the
    // middle block is taken, renumbered 3, and keeps its station 77.
    readLines({QStringLiteral("ImageNumber=5"), QStringLiteral("StationNumber=55"), QStringLiteral("ImageNumber=7"),
               QStringLiteral("StationNumber=77"), QStringLiteral("ImageNumber=9"), QStringLiteral("StationNumber=99")},
              7, 3);
    ASSERT_EQ(ProjectImages.Count(), 1);
    EXPECT_EQ(ProjectImages.Object(0)->ImageNumber, 3);
    EXPECT_EQ(ProjectImages.Object(0)->StationNumber, 77);
}

TEST_F(ProjectImageBlocksTest, CountsOutOfRangeAreRefusedWithoutLosingKeys)
{
    struct Case {
        QStringList lines;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("NumTransPar=15"), QStringLiteral("1 2")}, "more coefficients than the block holds"},
        {{QStringLiteral("ProjectivePar=2000000000"), QStringLiteral("1 2")}, "a huge count"},
        {{QStringLiteral("PolynomialPar=-1")}, "a negative count"},
        {{QStringLiteral("NumRefPoints=-3")}, "negative marks"},
        {{QStringLiteral("NumRefPoints=3"), QStringLiteral("1 2.5 3.5 0")}, "fewer mark lines"},
        {{QStringLiteral("ExteriorOrient=6"), QStringLiteral("1"), QStringLiteral("2")}, "fewer values"},
        {{QStringLiteral("WindowPos=0"), QStringLiteral("1  2")}, "short window line"},
    };
    for (const Case& c : cases) {
        ResetProgramState();
        QStringList lines = {QStringLiteral("ImageNumber=1")};
        // StationNumber=42 follows each refused part, so the test shows the reader goes on to the
        // next key after the refusal.
        lines << c.lines << QStringLiteral("StationNumber=42");
        EXPECT_EQ(readLines(lines), ImageBlockFieldUnreadable) << c.what;
        ASSERT_EQ(ProjectImages.Count(), 1) << c.what;
        EXPECT_EQ(ProjectImages.Object(0)->StationNumber, 42) << c.what;
    }
}

// A mark line that does not read is dropped and its status stays, also when a later line reads: a
// lost mark never reads as success.
TEST_F(ProjectImageBlocksTest, ADroppedMarkLineKeepsItsStatus)
{
    // The first and third mark lines read, the middle one does not; RefPoints keeps two marks, the
    // second being mark 3, so reading goes on past the dropped line.
    const int status = readLines({QStringLiteral("ImageNumber=1"), QStringLiteral("NumRefPoints=3"),
                                  QStringLiteral("1 2.5 3.5 0"), QStringLiteral("no mark here"),
                                  QStringLiteral("3 4.5 5.5 0"), QStringLiteral("StationNumber=42")});
    EXPECT_NE(status, 0);
    ASSERT_EQ(ProjectImages.Count(), 1);
    const TImageRecord& image = *ProjectImages.Object(0);
    ASSERT_EQ(image.Orientation.Interior.RefPoints.size(), 2u);
    EXPECT_EQ(image.Orientation.Interior.RefPoints[1].PointNumber, 3);
    EXPECT_EQ(image.StationNumber, 42);
}

TEST_F(ProjectImageBlocksTest, SideFilesHoldOnlyTheCurrentPointsAndContours)
{
    const QString base = folder.file(QStringLiteral("project.tvj"));
    // Point n lies at (n * 0.5, -n * 0.25), so point 4 is at (2, -1).
    auto points = [](std::initializer_list<int> numbers) {
        auto list = std::make_unique<TCoordinateListXY>();
        for (int n : numbers) {
            ImagePointRecord p;
            SetImagePoint(n, 0, p, n * 0.5, -n * 0.25);
            AddPointXY(*list, p);
        }
        return list;
    };
    TImageRecord* first = AddNumberedImage(1);
    TImageRecord* second = AddNumberedImage(2);
    first->ImagePoints = points({1, 2, 3});
    second->ImagePoints = points({4, 5});
    second->Contours = std::make_unique<TKeyedList<TContour>>();
    auto contour = std::make_unique<TContour>();
    contour->Name = QStringLiteral("edge");
    second->Contours->Add(QStringLiteral("edge"), std::move(contour));
    // The first save writes three points for image 1, two for image 2, and the contour "edge".
    ASSERT_EQ(WriteImageSideFiles(base), 0);

    // Points deleted in both images, the first image without any now, the contour gone.
    first->ImagePoints.reset();
    DeletePointXY(*second->ImagePoints, 4);
    second->Contours.reset();
    // The second save must replace the side files, not add to them; the import below would
    // otherwise find points 1 to 4 and the contour again.
    ASSERT_EQ(WriteImageSideFiles(base), 0);

    // The lists are dropped before importing, so every point found comes from project.pho.
    for (int i = 0; i < ProjectImages.Count(); ++i)
        ProjectImages.Object(i)->ImagePoints.reset();
    EXPECT_EQ(ImportImageCoordinates(folder.file(QStringLiteral("project.pho")), nullptr, 0, 0, false), 0);
    // Image 1 may come back with no list or with an empty one; both count as zero points.
    EXPECT_EQ(first->ImagePoints ? first->ImagePoints->Points.size() : 0u, 0u);
    ASSERT_TRUE(second->ImagePoints);
    ASSERT_EQ(second->ImagePoints->Points.size(), 1u);
    EXPECT_EQ(second->ImagePoints->Points[0].PointNumber, 5);
    // project.con is read as text, and "edge" must not occur anywhere in it.
    EXPECT_FALSE(FileLines(folder.file(QStringLiteral("project.con"))).join(QLatin1Char(' ')).contains(QStringLiteral("edge")));
}
