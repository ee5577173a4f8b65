// The file work of the import and export commands on chosen images: overwrite answers, one reading
// for many images, the entries' readers and the exports into one file.
#include "ImportCommandSteps.h"

#include "Bodies.h"
#include "FileTestHosts.h"
#include "ImageRecord.h"
#include "ObjectFile.h"
#include "ObjectPoints.h"
#include "PointCloud.h"
#include "SideFiles.h"
#include "OrientationFile.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace {

QString sample(const QString& name)
{
    return QStringLiteral(TEVO_TEST_DATA_DIR "/import/") + name;
}

// Each test starts and ends with a reset program state, so the images, objects and layout settings
// one test adds cannot change the results of the next.
class ImportCommandSteps : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Builds an image with the given number and a file name padded to four digits (7 gives
    // /photos/IMG_0007.jpg). With points above 0 it also gets a list of that many points numbered
    // from 1, all at (-1, -1). The project takes ownership; the returned pointer stays usable
    // until the next ResetProgramState.
    TImageRecord* addImage(int number, int points = 0)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->ImageFile = QStringLiteral("/photos/IMG_%1.jpg").arg(number, 4, 10, QLatin1Char('0'));
        if (points > 0) {
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            for (int p = 1; p <= points; ++p) {
                ImagePointRecord point;
                SetImagePoint(p, 0, point, -1.0, -1.0);
                AddPointXY(*image->ImagePoints, point);
            }
        }
        // The raw pointer is taken before the move, because after std::move the unique_ptr is
        // empty.
        TImageRecord* raw = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return raw;
    }
    // Gives 0 for an image without a point list, so tests can compare counts without checking for
    // a null list first.
    int pointsOf(const TImageRecord* image) const { return image->ImagePoints ? image->ImagePoints->Count : 0; }

    TempFolder folder;
};

// Checks which images DecideOverwrite marks for replacing and which ones it asks about. Images
// without points are never asked: they take false unless All was given earlier. In the case {0, 2,
// 0, 2} with the answer All, the first empty image gets false, the second is asked and answers
// All, and the last two follow without a question.
TEST_F(ImportCommandSteps, OverwriteAnswersAllStopsTheQuestions)
{
    struct Case {
        const char* Name;
        std::vector<int> Points;               // of each image
        std::vector<OverwriteAnswer> Answers;  // in the order asked
        std::vector<bool> Replace;
    };
    using A = OverwriteAnswer;
    const Case cases[] = {
        {"All at the first", {2, 2, 2}, {A::All}, {true, true, true}},
        {"No to each", {2, 2, 2}, {A::No, A::No, A::No}, {false, false, false}},
        {"empty images follow the All given so far", {0, 2, 0, 2}, {A::All}, {false, true, true, true}},
        {"Yes is for one image", {2, 0, 2}, {A::Yes, A::No}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        std::vector<TImageRecord*> images;
        for (size_t i = 0; i < c.Points.size(); ++i)
            images.push_back(addImage(int(i) + 1, c.Points[i]));
        size_t asked = 0;
        // The callback hands out the answers in order. If it is asked more often than planned,
        // EXPECT_LT fails and No is returned so the run can still finish.
        const auto replace = DecideOverwrite(images, [&](TImageRecord&) {
            EXPECT_LT(asked, c.Answers.size());
            return asked < c.Answers.size() ? c.Answers[asked++] : A::No;
        });
        EXPECT_EQ(replace, c.Replace);
        // An equal count proves that every planned answer was used, so no image was skipped that
        // should have been asked.
        EXPECT_EQ(asked, c.Answers.size());
    }
}

// The file's first column is the image number, so the line for image 2 has to be ignored because
// image 2 is not in the chosen list. Image 1 gets the file's point 1 appended to its own (2
// points). Image 3 replaces its point 1 at (-1, -1) with (5, 6) and adds point 2.
TEST_F(ImportCommandSteps, OneReadingFillsOnlyTheChosenImages)
{
    ASSERT_TRUE(folder.write(QStringLiteral("p.pho"), "1 1 1.0 2.0 0 0 0\r\n2 1 3.0 4.0 0 0 0\r\n"
                                                     "3 1 5.0 6.0 0 0 0\r\n3 2 7.0 8.0 0 0 0\r\n"));
    TImageRecord* one = addImage(1, 1);
    TImageRecord* two = addImage(2);
    TImageRecord* three = addImage(3, 1);
    // Image 1 appends (No), image 3 overwrites its point 1 (Yes); image 2 was not chosen.
    EXPECT_EQ(ImportImageCoordinatesInto(folder.file(QStringLiteral("p.pho")), {one, three}, {false, true}, 0), 0);
    EXPECT_EQ(pointsOf(one), 2);
    EXPECT_EQ(pointsOf(two), 0);
    ASSERT_EQ(pointsOf(three), 2);
    EXPECT_EQ(three->ImagePoints->Points[0].X, 5.0);
}

// With the import options set to panorama format 10, the panorama reader is used even though entry
// 1 is passed, and both points of the Img_4 block are read.
TEST_F(ImportCommandSteps, PanoramaSettingReadsPanoramaPointsWhateverTheEntry)
{
    ASSERT_TRUE(folder.write(QStringLiteral("b.html"), "Panoramabild-Punkte von Img_4\r\nhead\r\nhead\r\n"
                                                      "11 1.5 2.5 0.1 0.1\r\n12 3.5 4.5 0.1 0.1\r\n---\r\n"));
    TImageRecord* image = addImage(4);
    LayoutSettings.ImportOptions.FormatsImage = 10;
    ImportImageCoordinatesInto(folder.file(QStringLiteral("b.html")), {image}, {false}, ImportCoordinateLayout(1));
    ASSERT_EQ(pointsOf(image), 2);
    EXPECT_EQ(image->ImagePoints->Points[1].PointNumber, 12);
}

// Each entry of the orientation dialog runs its own reader (the search dialog's entries once ran
// the reader of the next one).
TEST_F(ImportCommandSteps, OrientationEntriesRunTheirReaders)
{
    // Each dialog index 2 to 10 is paired with a sample file in its own format. Every sample is
    // expected to hold the same exterior orientation, so one expected value covers all entries.
    const std::pair<int, const char*> entries[] = {
        {2, "aicon_gon.eor"},     {3, "aicon_radians.eor"},        {4, "axori_protocol.htm"},
        {5, "bundle_protocol.html"}, {6, "lps_orientations.dat"}, {7, "iwitness_project.txt"},
        {8, "agisoft.xml"},       {9, "agisoft_orientations.txt"}, {10, "pix4d_orientations.txt"},
    };
    // The reference is image 1 of the synthetic aerial camera. X0 is compared within 1e-5 and Phi
    // within 1e-9, the precision the sample files are checked against.
    const ExteriorOrientation want = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 1).Exterior;
    for (const auto& [index, file] : entries) {
        SCOPED_TRACE(file);
        ResetProgramState();
        TImageRecord* image = addImage(2);
        EXPECT_EQ(ImportOrientationsInto(sample(QLatin1String(file)), index, {image}), 0);
        EXPECT_NEAR(image->Orientation.Exterior.X0, want.X0, 1e-5);
        EXPECT_NEAR(image->Orientation.Exterior.Phi, want.Phi, 1e-9);
    }
    TImageRecord* image = addImage(9);
    // A file that cannot be opened gives status 2. Index 11 has no reader and gives -1, even with
    // a readable file.
    EXPECT_EQ(ImportOrientationsInto(folder.file(QStringLiteral("missing.eor")), 2, {image}), 2);
    EXPECT_EQ(ImportOrientationsInto(sample(QStringLiteral("aicon_gon.eor")), 11, {image}), -1);
}

// Percent at which a long import is stopped; above 100 it runs to the end.
struct ImportAbortCase {
    // Names the case in the trace output.
    const char* Name;
    // The progress callback returns true while percent < AbortAt. So 0 stops at the first report,
    // 100 stops at the final report, and 101 never stops.
    int AbortAt;
};
const ImportAbortCase importAbortCases[] = {
    {"abort at 0 %", 0}, {"abort midway", 50}, {"abort at the end", 100}, {"no abort", 101}};

// Collects each point as a (number, X, Y) tuple, so whole lists can be compared with ==. An image
// without a list gives an empty vector.
std::vector<std::tuple<int, double, double>> importPointsOf(const TImageRecord* image)
{
    std::vector<std::tuple<int, double, double>> points;
    if (image->ImagePoints)
        for (const ImagePointRecord& p : image->ImagePoints->Points)
            points.emplace_back(p.PointNumber, p.X, p.Y);
    return points;
}

// For layouts 0 and 2 and for each abort point, the import first runs without a callback to get
// the expected lists. It then runs again on fresh images with the callback. An import that is
// stopped at any percent must leave every list exactly as it was before.
TEST_F(ImportCommandSteps, AbortedCoordinateImportLeavesTheListsAsTheyWere)
{
    ASSERT_TRUE(folder.write(QStringLiteral("p.pho"), "1 1 1.0 2.0 0 0 0\r\n2 1 3.0 4.0 0 0 0\r\n"
                                                     "3 1 5.0 6.0 0 0 0\r\n3 2 7.0 8.0 0 0 0\r\n"));
    const QString file = folder.file(QStringLiteral("p.pho"));
    for (const int layout : {0, 2}) {
        for (const ImportAbortCase& c : importAbortCases) {
            SCOPED_TRACE(std::string(c.Name) + " layout " + std::to_string(layout));
            // The same import without a callback gives the expected lists.
            ResetProgramState();
            TImageRecord* one = addImage(1, 1);
            TImageRecord* three = addImage(3, 1);
            const int wantStatus = ImportImageCoordinatesInto(file, {one, three}, {false, true}, layout);
            const auto wantOne = importPointsOf(one);
            const auto wantThree = importPointsOf(three);

            ResetProgramState();
            one = addImage(1, 1);
            // Image 2 is added only in the second run and is never chosen, so it must still have
            // no list whatever the abort point.
            TImageRecord* two = addImage(2);
            three = addImage(3, 1);
            const auto beforeOne = importPointsOf(one);
            const auto beforeThree = importPointsOf(three);
            std::vector<int> seen;
            const int status = ImportImageCoordinatesInto(file, {one, three}, {false, true}, layout, [&](int percent) {
                seen.push_back(percent);
                return percent < c.AbortAt;
            });
            ASSERT_FALSE(seen.empty());
            // Reporting ends at the first percent the callback refuses. With AbortAt 50 the last
            // value seen is 50; with 101 nothing is refused and the last report is 100.
            EXPECT_EQ(seen.back(), std::min(c.AbortAt, 100));
            EXPECT_EQ(two->ImagePoints, nullptr);
            if (c.AbortAt > 100) {
                EXPECT_EQ(status, wantStatus);
                EXPECT_EQ(importPointsOf(one), wantOne);
                EXPECT_EQ(importPointsOf(three), wantThree);
            } else {
                EXPECT_EQ(status, ImportStepAborted);
                EXPECT_EQ(importPointsOf(one), beforeOne);
                EXPECT_EQ(importPointsOf(three), beforeThree);
                // Image 1 still holds only its one starting point, so nothing was appended before
                // the abort.
                EXPECT_EQ(one->ImagePoints->Count, 1);
            }
        }
    }
}

// The same abort check for orientations. Images 2 and 3 get marker values, X0 = 102 and 103 and
// Phi = 0.25, which an aborted import must leave in place.
TEST_F(ImportCommandSteps, AbortedOrientationImportLeavesTheOrientationsAsTheyWere)
{
    const ExteriorOrientation want = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, 1).Exterior;
    for (const ImportAbortCase& c : importAbortCases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        std::vector<TImageRecord*> images;
        for (const int number : {2, 3}) {
            TImageRecord* image = addImage(number);
            image->Orientation.Exterior.X0 = 100.0 + number;
            image->Orientation.Exterior.Phi = 0.25;
            images.push_back(image);
        }
        std::vector<int> seen;
        const int status = ImportOrientationsInto(sample(QStringLiteral("aicon_gon.eor")), 2, images, [&](int percent) {
            seen.push_back(percent);
            return percent < c.AbortAt;
        });
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), std::min(c.AbortAt, 100));
        if (c.AbortAt > 100) {
            // Here only the status is checked to be something other than aborted; the first image
            // must hold the file's orientation.
            EXPECT_NE(status, ImportStepAborted);
            EXPECT_NEAR(images[0]->Orientation.Exterior.X0, want.X0, 1e-5);
            EXPECT_NEAR(images[0]->Orientation.Exterior.Phi, want.Phi, 1e-9);
        } else {
            EXPECT_EQ(status, ImportStepAborted);
            for (const TImageRecord* image : images) {
                EXPECT_EQ(image->Orientation.Exterior.X0, 100.0 + image->ImageNumber);
                EXPECT_EQ(image->Orientation.Exterior.Phi, 0.25);
            }
        }
    }
}

// Five images go into one .eor file, and image 3 is made inactive. The file's old line must not
// survive: the first export gives exactly five lines, each starting with its image number.
TEST_F(ImportCommandSteps, FiveOrientationsGoIntoOneEorFile)
{
    const QString file = folder.file(QStringLiteral("all.eor"));
    ASSERT_TRUE(folder.write(QStringLiteral("all.eor"), "old content\r\n"));
    std::vector<TImageRecord*> images;
    for (int k = 1; k <= 5; ++k)
        images.push_back(addImage(k));
    images[2]->ImageActive = false;
    EXPECT_EQ(ExportOrientationsOf(file, ofEorLine, images, false), 0);
    // trimmed drops the final line break, so the split gives one entry per written line and no
    // empty entry at the end.
    QList<QByteArray> lines = folder.read(QStringLiteral("all.eor")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].trimmed().startsWith('1'));
    EXPECT_TRUE(lines[4].trimmed().startsWith('5'));

    // With the last argument true, the inactive image 3 is left out, so four lines remain and none
    // of them starts with 3.
    EXPECT_EQ(ExportOrientationsOf(file, ofEorLine, images, true), 0);
    lines = folder.read(QStringLiteral("all.eor")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    for (const QByteArray& line : lines)
        EXPECT_FALSE(line.trimmed().startsWith('3'));
}

// Export functions return a nonzero status when the target folder does not exist. A good export
// writes one line per point: 3 points of image 1 plus 1 point of image 2 give 4 line breaks.
TEST_F(ImportCommandSteps, ExportsReportTheWriteStatus)
{
    TImageRecord* image = addImage(1, 3);
    const QString blocked = folder.file(QStringLiteral("no such folder/x.pho"));
    EXPECT_NE(ExportImageCoordinatesOf(blocked, 9, {image}, false), 0);
    EXPECT_NE(ExportOrientationsOf(folder.file(QStringLiteral("no such folder/x.eor")), ofEorLine, {image}, false), 0);
    EXPECT_EQ(ExportImageCoordinatesOf(folder.file(QStringLiteral("x.pho")), 9, {image, addImage(2, 1)}, false), 0);
    EXPECT_EQ(folder.read(QStringLiteral("x.pho")).count('\n'), 4);
}

}  // namespace

// ---- Point cloud, mesh and covariances into the current object ---------------------------------

TEST_F(ImportCommandSteps, CloudEntriesReadTheirFormatAndOthersHaveNoReader)
{
    // Three inputs are prepared: plain XYZ with 2 points, XYZ with colours and 3 points, and a
    // file whose second line holds "five". The bad file should stop the reader after one point.
    ASSERT_TRUE(folder.write(QStringLiteral("xyz.txt"), "1 2 3\n4 5 6\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("rgb.txt"), "1 2 3 10 20 30\n4 5 6 1 2 3\n7 8 9 0 0 0\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("bad.txt"), "1 2 3\n4 five 6\n"));
    struct Case {
        const char* Name;
        const char* File;
        int Entry;
        int Status;
        // A value of -1 means no cloud is expected. -2 marks the missing-file case, which is
        // handled on its own below.
        int Points;  // in the cloud afterwards, -1 for no cloud
    };
    const Case cases[] = {
        {"X Y Z", "xyz.txt", 1, 0, 2},
        {"X Y Z R G B", "rgb.txt", 2, 0, 3},
        {"AICON has no reader", "xyz.txt", 3, 1005, -1},
        {"STL has no reader", "xyz.txt", 4, 1005, -1},
        {"individual format has no reader", "xyz.txt", 5, 1005, -1},
        {"a bad number stops reading", "bad.txt", 1, 1004, 1},
        {"missing file", "none.txt", 1, -2, -2},  // any open status; checked below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh body for each case, with BodyModified at 0, so any time stamp set by the import
        // can be detected.
        TBodyRecord body;
        body.Body = QStringLiteral("B");
        body.BodyModified = 0.0;
        const QString file = folder.file(QLatin1String(c.File));
        const int status = ImportPointCloudEntry(file, c.Entry, &body, nullptr);
        // For a missing file only a nonzero status is required, together with no cloud or an empty
        // cloud file name.
        if (c.Status == -2) {
            EXPECT_NE(status, 0);
            EXPECT_TRUE(!body.PointCloud || body.PointCloud->PointCloud.isEmpty());
            continue;
        }
        EXPECT_EQ(status, c.Status);
        // Entries 3 to 5 have no reader: they give 1005 and must not even create a cloud.
        if (c.Points < 0) {
            EXPECT_EQ(body.PointCloud, nullptr) << "an entry without reader changes nothing";
            continue;
        }
        ASSERT_NE(body.PointCloud, nullptr);
        EXPECT_EQ(body.PointCloud->CloudCount, c.Points);
        // Only a whole reading names the file and stamps the object.
        EXPECT_EQ(body.PointCloud->PointCloud == file, status == 0);
        EXPECT_EQ(body.BodyModified > 0.0, status == 0);
        // A cloud read in part is no copy of its file: the next save writes it.
        EXPECT_EQ(body.PointCloud->CloudModified != 0, status != 0);
    }
}

// A mesh of three identical triangles is exported under the body name "Other name", and a copy is
// cut to two thirds of its bytes (300 bytes become 200). An ASCII STL with two facets is also
// written. The reader must count triangles regardless of the stored body name.
TEST_F(ImportCommandSteps, MeshEntriesCountTrianglesAndReportDamage)
{
    TBodyRecord source;
    source.Body = QStringLiteral("Other name");
    TriangleRecord triangle;
    triangle.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 2}};
    source.Triangles.Triangles = {triangle, triangle, triangle};
    source.Triangles.TriangleCount = 3;
    ASSERT_EQ(ExportTriangleMesh(folder.file(QStringLiteral("mesh.tin")), &source, false, nullptr), 0);
    const QByteArray mesh = folder.read(QStringLiteral("mesh.tin"));
    ASSERT_TRUE(folder.write(QStringLiteral("cut.tin"), mesh.left(mesh.size() * 2 / 3)));
    ASSERT_TRUE(folder.write(QStringLiteral("two.stl"),
                             "solid two\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                             "   vertex 1 1 0\n  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n"
                             "   vertex 0 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid two\n"));
    struct Case {
        const char* Name;
        const char* File;
        int Entry;
        // With -2 any nonzero status counts as a pass.
        int Status;  // -2: any failure
        // A value of -1 means the count is not checked, as for the cut file, where the reader may
        // stop at any triangle.
        int Count;
    };
    const Case cases[] = {
        {"mesh file of another body name", "mesh.tin", 1, 0, 3},
        {"STL", "two.stl", 2, 0, 2},
        {"no third entry", "mesh.tin", 3, 1005, 0},
        {"mesh file cut inside its block", "cut.tin", 1, -2, -1},
        {"missing file", "none.tin", 1, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBodyRecord body;
        body.Body = QStringLiteral("Target");
        body.BodyModified = 0.0;
        // The count starts at -9, so a reader that never sets it fails every case that checks a
        // count.
        int count = -9;
        const int status = ImportTriangleMeshEntry(folder.file(QLatin1String(c.File)), c.Entry, &body, nullptr, count);
        if (c.Status == -2)
            EXPECT_NE(status, 0);
        else
            EXPECT_EQ(status, c.Status);
        if (c.Count >= 0)
            EXPECT_EQ(count, c.Count);
        // The body is stamped as modified only on a whole, successful reading.
        EXPECT_EQ(body.BodyModified > 0.0, status == 0);
    }
    int count = 0;
    // Without a target body the reader returns 1000, before it reads the file.
    EXPECT_EQ(ImportTriangleMeshEntry(folder.file(QStringLiteral("mesh.tin")), 1, nullptr, nullptr, count), 1000);
}

TEST_F(ImportCommandSteps, CovariancesNameTheirFileOnlyWhenPointsWereRead)
{
    // Each file holds a header line followed by a 3x3 matrix. cov.txt gives point 1 the diagonal
    // 4, 9, 16. sigma.txt, read through entry 2, has a sigma 0 line of 0.5 before its matrix.
    // bad.txt breaks off in its second row.
    ASSERT_TRUE(folder.write(QStringLiteral("cov.txt"), "1 0 0 0\n4 0 0\n0 9 0\n0 0 16\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("sigma.txt"), "2 1 1 1\n0.5\n1 0 0\n0 1 0\n0 0 1\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("bad.txt"), "1 0 0 0\n4 0\n"));
    TBodyRecord body;
    body.Body = QStringLiteral("B");
    body.BodyCovariances = QStringLiteral("old.txt");
    // An incomplete matrix gives 0 and keeps the body's old covariance file name.
    EXPECT_EQ(ImportPointCovariancesEntry(folder.file(QStringLiteral("bad.txt")), 1, &body), 0);
    EXPECT_EQ(body.BodyCovariances, QStringLiteral("old.txt"));
    // A missing file gives -1 and also keeps the old name.
    EXPECT_EQ(ImportPointCovariancesEntry(folder.file(QStringLiteral("none.txt")), 1, &body), -1);
    EXPECT_EQ(body.BodyCovariances, QStringLiteral("old.txt"));
    // One point read gives 1, and only then does the body take the file's name.
    EXPECT_EQ(ImportPointCovariancesEntry(folder.file(QStringLiteral("cov.txt")), 1, &body), 1);
    EXPECT_EQ(body.BodyCovariances, folder.file(QStringLiteral("cov.txt")));
    // The second entry reads sigma 0 before each matrix.
    EXPECT_EQ(ImportPointCovariancesEntry(folder.file(QStringLiteral("sigma.txt")), 2, &body), 1);
    ObjectPointRecord point;
    ASSERT_GE(FindPointXYZ(*body.Points, 1, point), 0);
    // 3.0 is the square root of the Y variance 9 from cov.txt. Reading sigma.txt afterwards left
    // point 1 as it was.
    EXPECT_EQ(point.SY, 3.0);
    // Without a body the reader returns -1.
    EXPECT_EQ(ImportPointCovariancesEntry(folder.file(QStringLiteral("cov.txt")), 1, nullptr), -1);
}

// ---- Images from another project ----------------------------------------------------------------

TEST_F(ImportCommandSteps, ImagesFromProjectKeepFreeNumbersAndRenumberClashes)
{
    // Builds a project file holding images 2, 3, 8 and 9, each with station number = number * 11
    // (22, 33, 88, 99).
    QStringList lines = {QStringLiteral("Version=Tevo 2.5")};
    for (const int number : {2, 3, 8, 9})
        lines << QStringLiteral("#") << QStringLiteral("ImageNumber=%1").arg(number)
              << QStringLiteral("ImageWidth=10") << QStringLiteral("ImageHeight=10")
              << QStringLiteral("StationNumber=%1").arg(number * 11);
    const QString file = folder.file(QStringLiteral("other.tvj"));
    ASSERT_TRUE(WriteLines(file, lines));
    // "IMG_name" matches no image number in the file; as the asked counts show, it raises no
    // question.
    const QStringList chosen = {QStringLiteral("2"), QStringLiteral("IMG_name"), QStringLiteral("3"),
                                QStringLiteral("8"), QStringLiteral("9")};
    using A = RenumberAnswer;
    struct Case {
        const char* Name;
        std::vector<A> Answers;  // in the order asked
        std::map<int, int> Stations;  // image number -> station number afterwards (own images have none)
        bool Aborted;
    };
    // The project holds 2, 3 and 4 (station 0) before each case.
    const Case cases[] = {
        {"Yes, then a free number stays", {A::Yes, A::Yes}, {{5, 22}, {6, 33}, {8, 88}, {9, 99}}, false},
        {"All renumbers later clashes unasked", {A::All}, {{5, 22}, {6, 33}, {8, 88}, {9, 99}}, false},
        {"No skips the image", {A::No, A::No}, {{8, 88}, {9, 99}}, false},
        {"Abort stops before anything", {A::Abort}, {}, true},
        {"Abort at the second keeps the first", {A::Yes, A::Abort}, {{5, 22}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        for (const int number : {2, 3, 4})
            addImage(number);
        std::vector<std::pair<int, int>> asked;
        // The callback records each (number, proposed) pair it is asked about. Once the planned
        // answers run out it returns Abort, and EXPECT_LT marks the extra question.
        const auto result = ImportImagesFromProject(file, chosen, [&](int number, int proposed) {
            const size_t i = asked.size();
            asked.emplace_back(number, proposed);
            EXPECT_LT(i, c.Answers.size());
            return i < c.Answers.size() ? c.Answers[i] : A::Abort;
        });
        EXPECT_EQ(asked.size(), c.Answers.size());
        if (!asked.empty())
            EXPECT_EQ(asked.front(), std::make_pair(2, 5)) << "the first free number above";
        EXPECT_EQ(result.Aborted, c.Aborted);
        EXPECT_EQ(result.Added, int(c.Stations.size()));
        // The project still has its own three images plus one per image added, which also proves
        // that an aborted import removes nothing already added.
        EXPECT_EQ(ProjectImages.Count(), 3 + int(c.Stations.size()));
        for (const auto& [number, station] : c.Stations) {
            // Images are looked up by number as text. The station number shows which imported
            // image ended up under that number.
            TImageRecord* image = ProjectImages.Find(QString::number(number));
            ASSERT_NE(image, nullptr) << number;
            EXPECT_EQ(image->StationNumber, station) << number;
        }
    }
}

// The file holds images 1 to 40. Every third one (1, 4, …, 40) is chosen, which makes 14 images.
TEST_F(ImportCommandSteps, ImagesFromProjectShowProgressAndAnAbortAddsNothing)
{
    QStringList lines = {QStringLiteral("Version=Tevo 2.5")};
    for (int number = 1; number <= 40; ++number)
        lines << QStringLiteral("ImageNumber=%1").arg(number) << QStringLiteral("ImageWidth=10")
              << QStringLiteral("StationNumber=%1").arg(number * 11);
    const QString file = folder.file(QStringLiteral("other.tvj"));
    ASSERT_TRUE(WriteLines(file, lines));
    QStringList chosen;
    for (int number = 1; number <= 40; number += 3)
        chosen << QString::number(number);

    // Stops when asked after the given number of progress steps (never for -1).
    struct Stopper : TevoServices {
        int stopAfter = -1;
        std::vector<int> positions;
        bool shown = false;
        bool hidden = false;
        void ShowProgressBar() override { shown = true; }
        void SetProgressPosition(int p) override { positions.push_back(p); }
        void HideProgressBar() override { hidden = true; }
        bool ProgressAborted() override { return stopAfter >= 0 && int(positions.size()) > stopAfter; }
    };
    // Any renumber question would abort the import. The project's only image is 50, outside 1 to
    // 40, so a full run also proves that no clash was raised.
    const auto never = [](int, int) { return RenumberAnswer::Abort; };
    for (const int stopAfter : {-1, 3}) {
        SCOPED_TRACE(stopAfter);
        ResetProgramState();
        addImage(50);
        Stopper progress;
        progress.stopAfter = stopAfter;
        const auto result = ImportImagesFromProject(file, chosen, never, &progress);
        // The progress bar must be hidden again, also after an abort.
        EXPECT_TRUE(progress.shown && progress.hidden);
        EXPECT_FALSE(progress.positions.empty());
        // Positions must never go backwards.
        EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
        EXPECT_EQ(result.Aborted, stopAfter >= 0);
        // A stopped import adds none of the 14 images, even those read before the stop.
        EXPECT_EQ(result.Added, stopAfter >= 0 ? 0 : int(chosen.size()));
        EXPECT_EQ(ProjectImages.Count(), 1 + result.Added);
        if (stopAfter < 0)
            EXPECT_EQ(ProjectImages.Find(QStringLiteral("40"))->StationNumber, 440);
    }
}

// ---- Export > Object elements -------------------------------------------------------------------

TEST_F(ImportCommandSteps, ObjectEntriesOfferTheirKindsAndWriteTheirFormat)
{
    // Two bodies chosen (the second inactive); the first has a triangle for STL.
    TBodyRecord first;
    // Both bodies get two points each, numbered 1 to 4, with X = n, Y = 2.5n and Z = -n. So Y is
    // 2.5 for point 1 and 7.5 for point 3, which belongs to the inactive second body.
    TBodyRecord second;
    first.Body = QStringLiteral("First");
    second.Body = QStringLiteral("Second");
    second.BodyActive = false;
    int number = 0;
    for (TBodyRecord* body : {&first, &second}) {
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (int p = 0; p < 2; ++p) {
            ObjectPointRecord point;
            point.PointNumber = ++number;
            point.X = number;
            point.Y = 2.5 * number;
            point.Z = -number;
            AddPointXYZ(*body->Points, point);
        }
    }
    TriangleRecord triangle;
    triangle.Vertices = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 2}};
    first.Triangles.Triangles = {triangle};
    first.Triangles.TriangleCount = 1;
    // Both bodies are chosen, so an export that holds 7.5 also wrote the inactive body.
    TBodyStructure chosen(TBodyStructure::ReferencesBodies);
    chosen.AddBodyReference(&first, first.Body, true);
    chosen.AddBodyReference(&second, second.Body, true);
    // The options' object format starts as ofPtXYZ. Entry 5 changes it, as the check after the
    // loop shows.
    LayoutSettings.ExportOptions.FormatsObject = ofPtXYZ;

    struct Case {
        const char* Name;
        int Entry;
        ObjectExportEntry Offer;  // the chooser's boxes
        const char* Given;
        const char* Written;  // "" for nothing written
        int Status;
        const char* Holds;  // a text of the written file
    };
    // The written name shows how each entry fixes the extension. Entry 1 turns .txt into .xyz,
    // AICON forces .obc, and entry 6 adds .csv only when there is no extension. The entries
    // without a writer return -1 and create no file.
    const Case cases[] = {
        {"native file with the kinds", 1, {true, true, true, true, false, true}, "objects.txt", "objects.xyz", 0,
         "Second"},
        {"DXF has no writer", 2, {}, "drawing.dxf", "", -1, ""},
        {"Leica has no writer", 3, {}, "survey.mp", "", -1, ""},
        {"STL of the current object, single choice", 4, {true, false, false, true, true, false}, "mesh", "mesh.stl",
         0, "facet"},
        {"AICON forces its extension", 5, {true, true, true, false, false, true}, "points.xyz", "points.obc", 0,
         "2.5"},
        {"all files: the options' format, .csv added", 6, {true, true, false, false, false, true}, "plain", "plain.csv",
         0, "7.5"},
        {"all files keeps an extension", 6, {true, true, false, false, false, true}, "plain.dat", "plain.dat", 0,
         "7.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The offer of each entry, meaning the kinds the chooser lets the user tick, is compared
        // field by field with the expected boxes.
        const ObjectExportEntry offer = ObjectExportEntryOf(c.Entry);
        EXPECT_EQ(offer.Writable, c.Offer.Writable);
        EXPECT_EQ(std::tuple(offer.Points, offer.Cloud, offer.Polygons, offer.Triangles, offer.MultiSelect),
                  std::tuple(c.Offer.Points, c.Offer.Cloud, c.Offer.Polygons, c.Offer.Triangles, c.Offer.MultiSelect));
        QString file = folder.file(QLatin1String(c.Given));
        const int kinds = c.Entry == 4 ? esTriangles : esPoints;
        // The file name is passed by reference and comes back as the name actually written, which
        // is why it is compared with Written below.
        EXPECT_EQ(ExportObjectElements(file, c.Entry, kinds, false, &chosen, &first, nullptr), c.Status);
        if (*c.Written == 0) {
            EXPECT_FALSE(QFileInfo::exists(file)) << "an entry without writer writes nothing";
            continue;
        }
        EXPECT_EQ(file, folder.file(QLatin1String(c.Written)));
        EXPECT_TRUE(folder.read(QLatin1String(c.Written)).contains(c.Holds)) << folder.read(QLatin1String(c.Written)).toStdString();
    }
    // The AICON export stores its format in the export options, and this survives the later entry
    // 6 runs.
    EXPECT_EQ(LayoutSettings.ExportOptions.FormatsObject, ofAicon) << "the AICON entry becomes the object format";

    // Write failures and a missing current object come back as statuses.
    QString blocked = folder.file(QStringLiteral("no such folder/objects"));
    // An unwritable folder gives a positive status. STL without a current object gives 1000.
    EXPECT_GT(ExportObjectElements(blocked, 1, esPoints, false, &chosen, &first, nullptr), 0);
    QString stl = folder.file(QStringLiteral("none.stl"));
    EXPECT_EQ(ExportObjectElements(stl, 4, esTriangles, false, &chosen, nullptr, nullptr), 1000);
}

// ---- Import > Object elements -------------------------------------------------------------------

TEST_F(ImportCommandSteps, ImportedObjectsAreNamedByFileAndFreeCounter)
{
    ASSERT_TRUE(folder.write(QStringLiteral("pts.txt"), "1 1.0 2.0 3.0\n2 4.0 5.0 6.0\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("other.txt"), "7 1.5 2.5 3.5\n"));
    // The body name "pts.txt 4" is taken beforehand, and the counter starts at 3.
    ProjectObjects.NewBody(QStringLiteral("pts.txt 4"));
    NewObjectCounter = 3;
    // A shift of 100 in X in the import transformation should be kept as X0 of each imported body
    // when the transformation switch is on.
    LayoutSettings.ImportOptions.Transformation.ShiftX = 100.0;

    // The reader draws a number for each new body (4 here, taken by the body above, so 5); the
    // next body draws 6, which is free.
    const ObjectImportResult read = ImportObjectFiles(
        {folder.file(QStringLiteral("pts.txt")), folder.file(QStringLiteral("other.txt"))}, 6, true, nullptr);
    // Both files are read. The counter ends at 6, because 4 was skipped as already in use.
    EXPECT_EQ(read.Status, 0);
    EXPECT_EQ(read.Added, 2);
    EXPECT_EQ(NewObjectCounter, 6);
    TBodyRecord* first = ProjectObjects.Find(QStringLiteral("pts.txt 5"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Points);
    EXPECT_EQ(first->Points->Count, 2);
    EXPECT_EQ(first->BodyFile, folder.file(QStringLiteral("pts.txt")));
    EXPECT_EQ(first->Transformation.X0, 100.0) << "the import transformation is kept with the body";
    EXPECT_EQ(read.Last, ProjectObjects.Find(QStringLiteral("other.txt 6")));
    // One pre-existing body plus two imported ones.
    EXPECT_EQ(ProjectObjects.Count(), 3);

    // Without the transformation switch; a missing last file is the result however many came before.
    const ObjectImportResult failed = ImportObjectFiles(
        {folder.file(QStringLiteral("other.txt")), folder.file(QStringLiteral("none.txt"))}, 6, false, nullptr);
    // other.txt becomes "other.txt 7", but the missing file decides the status and leaves Last
    // null.
    EXPECT_EQ(failed.Added, 1);
    EXPECT_EQ(failed.Last, nullptr);
    EXPECT_NE(failed.Status, 0);
    // The failed file drew no number, so the counter stops at 7.
    EXPECT_EQ(NewObjectCounter, 7);
    TBodyRecord* again = ProjectObjects.Find(QStringLiteral("other.txt 7"));
    ASSERT_TRUE(again);
    // With the transformation switch off, the shift of 100 is not applied.
    EXPECT_EQ(again->Transformation.X0, 0.0);
}
