/*
 * Tests the readers and writers of a body's side files: point clouds, triangle meshes, point-image
 * chips and covariance files. Each test writes a file into the fixture folder with writeText,
 * calls an import or export, and checks the body's fields and the returned status. The status
 * codes seen here are 0 for a clean read, 1004 for damaged records that were left out while the
 * rest was kept, 100 for data that is not text, 2 for a missing file, and -1 or 1000 for a missing
 * body.
 */
#include "SideFiles.h"

#include "Bodies.h"
#include "BodyFixtures.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TmcmImage.h"

#include <gtest/gtest.h>
#include <map>

#include <QDir>
#include <QFile>

#include <string_view>

namespace {

// The fixture adds nothing to BodyFileTest, which provides the dir, writeText and read helpers
// used below.
class SideFilesTest : public BodyFileTest {};

// A body with only a name, so each import starts without points, cloud, mesh or chips.
std::unique_ptr<TBodyRecord> namedBody(const char* name)
{
    auto body = std::make_unique<TBodyRecord>();
    body->Body = QLatin1String(name);
    return body;
}

// Repeats the grey byte into all three colour bytes, so grey 40 (0x28) fills with 0x282828.
std::unique_ptr<TmcmImage> chip(uint8_t grey)
{
    auto picture = std::make_unique<TmcmImage>(8, 6, IF_GREY8);
    picture->Fill(grey | (grey << 8) | (grey << 16));
    return picture;
}

}  // namespace

TEST_F(SideFilesTest, PointCloudFormatsAreReadWithTheTransformation)
{
    Transformation3D trans;
    trans.Scale = 2.0;
    trans.ShiftX = 1.0;
    trans.ShiftY = -1.0;
    trans.ShiftZ = 10.0;
    struct Case {
        int format;
        std::string_view text;
        PointCloudPoint second;  // the second point read
    };
    using namespace std::literals;
    // Format 1 reads only the first number of each line as Z. Format 2 limits each colour to 255,
    // so 300 becomes 255.
    const Case cases[] = {
        {0, "1 2 3\r\n4.5 5.5 -6\r\n\r\n"sv, {0, 11.0, 9.0, 8.0}},
        {1, "3 ignored\n-6\n"sv, {0, 2.0, -2.0, 8.0}},  // X and Y are the shifted and scaled 0
        {2, "1 2 3 10 20 30\n4.5 5.5 -6 255 0 300\n"sv, {ComposeColor(255, 0, 255), 11.0, 9.0, 8.0}},
    };
    for (const Case& c : cases) {
        writeText(QStringLiteral("cloud.dtm"), c.text);
        auto body = namedBody("B");
        ASSERT_EQ(ImportPointCloud(dir.file("cloud.dtm"), body.get(), c.format, nullptr, trans), 0) << c.format;
        ASSERT_NE(body->PointCloud, nullptr);
        const TPointCloud& cloud = *body->PointCloud;
        ASSERT_EQ(cloud.CloudCount, 2) << c.format;
        ASSERT_EQ(cloud.CloudPoints.size(), 2u);
        const PointCloudPoint& p = cloud.CloudPoints[1];
        EXPECT_EQ(p.X, c.second.X) << c.format;
        EXPECT_EQ(p.Y, c.second.Y) << c.format;
        EXPECT_EQ(p.Z, c.second.Z) << c.format;
        EXPECT_EQ(p.Color, c.second.Color) << c.format;
        EXPECT_EQ(cloud.PointCloudFormat, c.format);
        EXPECT_EQ(cloud.PointCloudTrans.Scale, 2.0);
        EXPECT_EQ(cloud.MaxPoint.Z, 26.0) << c.format;
        EXPECT_EQ(cloud.MinPoint.Z, 8.0) << c.format;
    }
}

// The default transformation leaves the values as they are. Minimum and maximum are taken per axis
// over both points, so the minimum is (1, −2, −6) and the maximum is (4, 5, 3).
TEST_F(SideFilesTest, PointCloudExtentGoesIntoTheBodysPointList)
{
    Transformation3D trans;
    writeText(QStringLiteral("cloud.dtm"), "1 -2 3\n4 5 -6\n");
    auto body = namedBody("B");
    body->Points = std::make_unique<TCoordinateListXYZ>(body.get());
    body->Points->CloudMinPoint = MakeObjectPoint(0, 99, 99, 99);
    ASSERT_EQ(ImportPointCloud(dir.file("cloud.dtm"), body.get(), 0, nullptr, trans), 0);
    const TCoordinateListXYZ& list = *body->Points;
    EXPECT_EQ(list.CloudMinPoint.X, 1.0);
    EXPECT_EQ(list.CloudMinPoint.Y, -2.0);
    EXPECT_EQ(list.CloudMinPoint.Z, -6.0);
    EXPECT_EQ(list.CloudMaxPoint.X, 4.0);
    EXPECT_EQ(list.CloudMaxPoint.Y, 5.0);
    EXPECT_EQ(list.CloudMaxPoint.Z, 3.0);
    EXPECT_EQ(list.Count, 0);  // the cloud's points are no object points

    // A body without a point list gets none.
    auto bare = namedBody("C");
    ASSERT_EQ(ImportPointCloud(dir.file("cloud.dtm"), bare.get(), 0, nullptr, trans), 0);
    EXPECT_EQ(bare->Points, nullptr);
}

// A damaged line is dropped and the rest is kept. For example, "4 5" is left out while the lines
// around it give two points.
TEST_F(SideFilesTest, DamagedPointCloudLinesCostOnlyThemselves)
{
    Transformation3D trans;
    struct Case {
        const char* name;
        int format;
        std::string_view text;
        int status;
        int count;
    };
    using namespace std::literals;
    // Binary data: more than a line's worth of bytes with NULs among them.
    static const std::string binary = std::string(2 << 20, '\0') + "\x01\x02\xff\n";
    // A format out of range gives 1004 and leaves no cloud at all. The other damaged cases still
    // leave a cloud, possibly an empty one.
    const Case cases[] = {
        {"short line", 0, "1 2 3\n4 5\n7 8 9\n"sv, 1004, 2},
        {"garbage", 2, "1 2 3 4 5 6\nabc\n"sv, 1004, 1},
        {"missing colour", 2, "1 2 3 4 5\n"sv, 1004, 0},
        {"format out of range", 3, "1 2 3\n"sv, 1004, -1},
        {"binary", 0, binary, 100, 0},  // no text file
    };
    for (const Case& c : cases) {
        writeText(QStringLiteral("bad.dtm"), c.text);
        auto body = namedBody("B");
        EXPECT_EQ(ImportPointCloud(dir.file("bad.dtm"), body.get(), c.format, nullptr, trans), c.status) << c.name;
        if (c.count < 0)
            EXPECT_EQ(body->PointCloud, nullptr) << c.name;
        else
            EXPECT_EQ(body->PointCloud->CloudCount, c.count) << c.name;
    }
    auto body = namedBody("B");
    // A missing file gives 2, and a null body gives -1.
    EXPECT_EQ(ImportPointCloud(dir.file("none.dtm"), body.get(), 0, nullptr, trans), 2);
    EXPECT_EQ(ImportPointCloud(dir.file("bad.dtm"), nullptr, 0, nullptr, trans), -1);
}

// The second export appends its block to the same file. The text uses CRLF line endings, a
// "Scale=1" line and 14-digit exponent notation.
TEST_F(SideFilesTest, MeshBlocksGoToTheirOwnBodies)
{
    auto first = MakeFixtureBody();
    first->Body = QStringLiteral("First");
    auto second = namedBody("Second");
    TriangleRecord t;
    t.Vertices = {Vector3{10, 0, 0}, Vector3{11, 0, 0}, Vector3{10, 1, 5}};
    second->Triangles.Triangles = {t, t, t};
    const QString file = dir.file("mesh.tin");
    ASSERT_EQ(ExportTriangleMesh(file, first.get(), false, nullptr), 0);
    ASSERT_EQ(ExportTriangleMesh(file, second.get(), true, nullptr), 0);
    const QString text = QString::fromUtf8(dir.read("mesh.tin"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("#\r\nBodyname=First\r\nScale=1\r\nCount=2\r\n"
                                               " 0.00000000000000E+0000   0.00000000000000E+0000   ")));

    auto firstBack = namedBody("first");  // names match without regard to case
    auto secondBack = namedBody("Second");
    int status = -5;
    // The third argument is false, so only the block whose name matches the body is read. The
    // return value is the number of triangles read.
    EXPECT_EQ(ImportTriangleMesh(file, false, false, firstBack.get(), status, nullptr), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ImportTriangleMesh(file, false, false, secondBack.get(), status, nullptr), 3);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(firstBack->Triangles.Triangles.size(), 2u);
    EXPECT_EQ(firstBack->Triangles.TriangleCount, 2);
    for (size_t i = 0; i < 2; ++i)
        for (size_t c = 0; c < 3; ++c)
            for (int k = 1; k <= 3; ++k)
                EXPECT_EQ(firstBack->Triangles.Triangles[i].Vertices[c](k), first->Triangles.Triangles[i].Vertices[c](k));
    // Normals and the box are computed from the vertices.
    EXPECT_EQ(firstBack->Triangles.Triangles[0].Normal.Z, 1.0);
    // The second body's triangles reach Z = 5 at their highest vertex, so both the box maximum and
    // corner 7 are at 5.
    EXPECT_EQ(secondBack->Triangles.MaxPoint.Z, 5.0);
    EXPECT_EQ(secondBack->Triangles.Corners[7].Z, 5.0);

    // With any name the last block wins.
    auto any = namedBody("Other");
    // With the third argument true the name is ignored, and the last block (Second's three
    // triangles) replaces the earlier one.
    EXPECT_EQ(ImportTriangleMesh(file, false, true, any.get(), status, nullptr), 3);
    EXPECT_EQ(any->Triangles.Triangles[0].Vertices[0].X, 10.0);
    auto none = namedBody("Other");
    EXPECT_EQ(ImportTriangleMesh(file, false, false, none.get(), status, nullptr), 0);
    EXPECT_TRUE(none->Triangles.Triangles.empty());
}

// A file that starts with a bare count, without Bodyname or Count lines, is read for whatever body
// is given.
TEST_F(SideFilesTest, BareCountReadsForTheGivenBody)
{
    writeText(QStringLiteral("bare.tin"), "2\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 1\n0 1 1\n");
    auto body = namedBody("Any");
    int status = -5;
    EXPECT_EQ(ImportTriangleMesh(dir.file("bare.tin"), false, false, body.get(), status, nullptr), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(body->Triangles.Triangles[1].Vertices[2].Z, 1.0);
    // The unit flag scales by the import unit (a "Scale=" line would replace it).
    LayoutSettings.ImportOptions.ImportUnit = 2;  // m
    EXPECT_EQ(ImportTriangleMesh(dir.file("bare.tin"), true, false, body.get(), status, nullptr), 2);
    EXPECT_EQ(body->Triangles.Triangles[1].Vertices[2].Z, 1000.0);
}

// A "Scale=" line gives the factor of the coordinates after it, in place of the import unit's; one that
// does not read, or is 0, is named and left out.
TEST_F(SideFilesTest, MeshScaleLineScalesTheVertices)
{
    struct Case {
        const char* name;
        std::string_view scale;
        bool unitFlag;
        int status;
        double x;  // of the vertex written as 1
    };
    using namespace std::literals;
    const Case cases[] = {
        {"scale 2", "Scale=2\n"sv, false, 0, 2.0},
        {"scale 1000", "Scale=1000\n"sv, false, 0, 1000.0},
        {"scale replaces the unit", "Scale=2\n"sv, true, 0, 2.0},
        {"no scale line: the unit", ""sv, true, 0, 1000.0},
        {"scale 0", "Scale=0\n"sv, false, 1004, 1.0},
        {"scale that does not read", "Scale=two\n"sv, false, 1004, 1.0},
    };
    // This global setting stays changed after the test.
    LayoutSettings.ImportOptions.ImportUnit = 2;  // m
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts its scale line between the Bodyname and Count lines. The single
        // triangle's first vertex is 1 0 0, so its X shows the factor used.
        writeText(QStringLiteral("scaled.tin"),
                  "#\nBodyname=B\n" + std::string(c.scale) + "Count=1\n1 0 0\n0 1 0\n0 0 1\n");
        auto body = namedBody("B");
        int status = -5;
        EXPECT_EQ(ImportTriangleMesh(dir.file("scaled.tin"), c.unitFlag, false, body.get(), status, nullptr), 1);
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(body->Triangles.Triangles.size(), 1u);
        EXPECT_EQ(body->Triangles.Triangles[0].Vertices[0].X, c.x);
        EXPECT_EQ(body->Triangles.MaxPoint.X, c.x);
    }

    // The program's own files ("Scale=1") read back as written, with the unit flag or without.
    auto source = namedBody("B");
    TriangleRecord t;
    t.Vertices = {Vector3{1.5, -2, 0.25}, Vector3{3, 0, 0}, Vector3{0, 4, 7}};
    source->Triangles.Triangles = {t};
    ASSERT_EQ(ExportTriangleMesh(dir.file("own.tin"), source.get(), false, nullptr), 0);
    for (const bool unitFlag : {false, true}) {
        auto back = namedBody("B");
        int status = -5;
        EXPECT_EQ(ImportTriangleMesh(dir.file("own.tin"), unitFlag, false, back.get(), status, nullptr), 1);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(back->Triangles.Triangles.size(), 1u);
        for (size_t c = 0; c < 3; ++c)
            for (int k = 1; k <= 3; ++k)
                EXPECT_EQ(back->Triangles.Triangles[0].Vertices[c](k), t.Vertices[c](k)) << unitFlag;
    }
}

TEST_F(SideFilesTest, DamagedMeshFilesGiveStatuses)
{
    struct Case {
        const char* name;
        std::string_view text;
        int status;
        int result;
    };
    using namespace std::literals;
    // A truncated block keeps its complete triangle. A count with no block name yields nothing but
    // is not an error.
    const Case cases[] = {
        {"truncated block", "Bodyname=B\nCount=2\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"sv, 1004, 1},
        {"huge count", "Bodyname=B\nCount=2000000000\n0 0 0\n"sv, 1004, 0},
        {"negative count", "Bodyname=B\nCount=-4\n"sv, 1004, 0},
        {"garbage vertex", "Bodyname=B\nCount=1\n0 0 0\nx y z\n0 1 0\n"sv, 1004, 0},
        {"count before any body line", "Count=1\n0 0 0\n1 0 0\n0 1 0\n"sv, 0, 0},
        {"binary", "\xff\xfe\x00\x01=\x02"sv, 100, 0},  // read as UTF-16: no text file of ours
    };
    for (const Case& c : cases) {
        writeText(QStringLiteral("bad.tin"), c.text);
        auto body = namedBody("B");
        int status = -5;
        EXPECT_EQ(ImportTriangleMesh(dir.file("bad.tin"), false, false, body.get(), status, nullptr), c.result) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        // Whatever is left out, the stored triangle count must match the number of triangles
        // actually kept.
        EXPECT_EQ(body->Triangles.TriangleCount, int(body->Triangles.Triangles.size())) << c.name;
    }
    int status = -5;
    // A null body gives status 1000 and no triangles. A missing file gives status 2. Exporting a
    // body without triangles gives -1.
    EXPECT_EQ(ImportTriangleMesh(dir.file("bad.tin"), false, false, nullptr, status, nullptr), 0);
    EXPECT_EQ(status, 1000);
    auto body = namedBody("B");
    EXPECT_EQ(ImportTriangleMesh(dir.file("none.tin"), false, false, body.get(), status, nullptr), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ExportTriangleMesh(dir.file("x.tin"), body.get(), false, nullptr), -1);
}

// A file large enough on disk for any count (sparse: it takes no space) must still not reserve from
// its count: the triangles the count declares are not in it.
TEST_F(SideFilesTest, HugeCountInAHugeFileReservesNothingFromTheCount)
{
    // A byte that is no UTF-8 decides the encoding at once, so the empty rest is not scanned.
    writeText(QStringLiteral("huge.tin"), "# Ma\xdf\nBodyname=B\nCount=2000000000\n0 0 0\n1 0 0\n0 1 0\nend\n");
    // Extends the file to 40 GiB (40 << 30 bytes). The test is skipped on a file system that
    // cannot do this.
    QFile file(dir.file(QStringLiteral("huge.tin")));
    if (!file.resize(qint64(40) << 30))
        GTEST_SKIP() << "no sparse file of 40 GB here";
    auto body = namedBody("B");
    int status = -5;
    EXPECT_EQ(ImportTriangleMesh(file.fileName(), false, false, body.get(), status, nullptr), 1);
    EXPECT_EQ(status, 100);  // the second triangle does not read, and the zeros behind it are no text
}

TEST_F(SideFilesTest, PointImagesAreSavedAndReadBack)
{
    // The slash in the body name becomes an underscore in the chip file names. The names take the
    // form "O=body P=point I=index".
    auto body = namedBody("Wall/North");
    body->PointImages = std::make_unique<TPointImageList>();
    AddPointImage(*body->PointImages, 12, chip(40), false);
    AddPointImage(*body->PointImages, 7, chip(200), false);
    const QString file = dir.file("project.pim");
    ASSERT_EQ(ExportPointImages(file, body.get(), false), 0);
    const QDir chips(dir.file("PointImages"));
    const QStringList names = chips.entryList(QDir::Files, QDir::Name);
    // The body name's separator cannot reach another folder.
    EXPECT_EQ(names, (QStringList{QStringLiteral("O=Wall_North P=12 I=0.jpg"), QStringLiteral("O=Wall_North P=7 I=1.jpg")}));

    // A second export lists the chips again and writes a missing chip anew.
    QFile::remove(chips.filePath(names[1]));
    // The true flag appends a second block for the body, and any chip file that is missing is
    // written again.
    ASSERT_EQ(ExportPointImages(file, body.get(), true), 0);
    EXPECT_TRUE(QFileInfo::exists(chips.filePath(names[1])));
    const QString text = QString::fromUtf8(dir.read("project.pim"));
    // Both blocks repeat the same header, name and count, with point 12 listed first.
    EXPECT_EQ(text.count(QStringLiteral("Bodyname=Wall/North\r\nCount=2\r\n12 ")), 2);

    auto back = namedBody("wall/north");
    // Names match without regard to case. The list ends with four chips, two from each block,
    // while the call returns 2.
    EXPECT_EQ(ImportPointImages(file, back.get()), 2);
    ASSERT_NE(back->PointImages, nullptr);
    EXPECT_EQ(back->PointImages->Count(), 4);  // without a block number every block of the name adds its chips
    EXPECT_EQ(back->PointImages->FileName, file);
    const TmcmImage* seven = back->PointImages->Find(QStringLiteral("7"));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->Width(), 8);
    // JPEG may shift the grey level slightly, so a difference of up to 2 is allowed.
    EXPECT_NEAR(int(seven->Pixel(3, 3) & 0xFF), 200, 2);

    auto other = namedBody("Other");
    // A body with no matching block gets an empty list and a result of 0. A null body gives -1.
    // Exporting an empty list succeeds, but exporting a body with no list at all gives -1.
    EXPECT_EQ(ImportPointImages(file, other.get()), 0);
    EXPECT_EQ(other->PointImages->Count(), 0);
    EXPECT_EQ(ImportPointImages(file, nullptr), -1);
    EXPECT_EQ(ExportPointImages(file, other.get(), false) , 0);
    auto bare = namedBody("Bare");
    EXPECT_EQ(ExportPointImages(file, bare.get(), false), -1);
}

// An object holds one chip per point and image: a save and reopen keeps each in its order, and a save
// after a delete or an addition lists every chip with its own picture, never an older one's file.
TEST_F(SideFilesTest, ObjectChipsOfOnePointSurviveSavesInTheirOrderWithTheirOwnPictures)
{
    auto body = namedBody("Wall");
    body->PointImages = std::make_unique<TPointImageList>();
    const QString file = dir.file("project.pim");
    struct Step {
        const char* what;
        int deleteIndex;  // -1: none
        int addGrey;      // 0: none
        std::vector<int> greys;  // the chips of point 1 read back, in order
    };
    const Step steps[] = {
        {"one chip", -1, 40, {40}},
        {"the chips of two images", -1, 200, {40, 200}},
        {"the first deleted", 0, 0, {200}},
        {"a new one after it", -1, 120, {200, 120}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.deleteIndex >= 0)
            DeletePointImage(*body->PointImages, s.deleteIndex);
        if (s.addGrey > 0)
            AddPointImage(*body->PointImages, 1, chip(uint8_t(s.addGrey)), false);
        ASSERT_EQ(ExportPointImages(file, body.get(), false), 0);
        auto back = namedBody("Wall");
        EXPECT_EQ(ImportPointImages(file, back.get(), 1), int(s.greys.size()));
        ASSERT_NE(back->PointImages, nullptr);
        ASSERT_EQ(back->PointImages->Count(), int(s.greys.size()));
        for (int i = 0; i < int(s.greys.size()); ++i) {
            EXPECT_EQ(back->PointImages->Key(i), QStringLiteral("1"));
            EXPECT_NEAR(int(back->PointImages->Object(i)->Pixel(3, 3) & 0xFF), s.greys[size_t(i)], 2) << i;
        }
    }
    // Saved again as read back, every chip file stays byte for byte: a JPEG written anew loses a little.
    const QDir chips(dir.file("PointImages"));
    // Reads every .jpg in the chips folder into a map keyed by file name, so that two calls can be
    // compared byte for byte.
    const auto bytesOfChips = [&chips] {
        std::map<QString, QByteArray> bytes;
        for (const QString& name : chips.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
            QFile f(chips.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                bytes[name] = f.readAll();
        }
        return bytes;
    };
    // A chip with detail in it, as a cut one has: a flat one comes back from JPEG unchanged anyway.
    auto detailed = namedBody("Detail");
    detailed->PointImages = std::make_unique<TPointImageList>();
    auto picture = std::make_unique<TmcmImage>(32, 32, IF_RGB24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture->SetPixel(x, y, std::uint32_t((x * 37 + y * 91) % 256 | ((x * y * 13) % 256) << 8 | ((x ^ y) * 8 % 256) << 16));
    AddPointImage(*detailed->PointImages, 5, std::move(picture), false);
    const QString detailFile = dir.file("detail.pim");
    ASSERT_EQ(ExportPointImages(detailFile, detailed.get(), false), 0);
    auto back = namedBody("Detail");
    ASSERT_EQ(ImportPointImages(detailFile, back.get(), 1), 1);
    const auto before = bytesOfChips();
    ASSERT_FALSE(before.empty());
    // Exporting the chips that were read back must leave the existing chip files untouched.
    ASSERT_EQ(ExportPointImages(detailFile, back.get(), false), 0);
    EXPECT_EQ(bytesOfChips(), before);
}

TEST_F(SideFilesTest, PointImagePathsMayBeRelativeToTheirFile)
{
    // Saving returns 3 while the folder does not exist, and 0 once it has been created.
    ASSERT_EQ(chip(90)->SaveToFile(dir.file("chips/a.jpg")), 3);  // no folder yet
    QDir(dir.path()).mkpath(QStringLiteral("chips"));
    ASSERT_EQ(chip(90)->SaveToFile(dir.file("chips/a.jpg")), 0);
    // The paths are relative to the folder of the .pim file. Of the three entries, only point 4
    // has a positive whole number, while the call still returns 3.
    writeText(QStringLiteral("rel.pim"), "Bodyname=B\nCount=3\n4 chips/a.jpg\nx chips/a.jpg\n0 chips/a.jpg\n");
    auto body = namedBody("B");
    EXPECT_EQ(ImportPointImages(dir.file("rel.pim"), body.get()), 3);
    EXPECT_EQ(body->PointImages->Count(), 1);  // numbers that are no positive integers load nothing
    EXPECT_NE(body->PointImages->Find(QStringLiteral("4")), nullptr);
}

TEST_F(SideFilesTest, CovarianceKindsAndSigmaZero)
{
    // Each record is a line with the point number and X Y Z, an optional sigma0 line, then three
    // matrix rows. Point 1 has sigma0 2 and diagonal 4, 9, 16, so SX = 2·√4 = 4, SY = 2·√9 = 6 and
    // SZ = 2·√16 = 8.
    writeText(QStringLiteral("cov2.txt"),
              "1 10 20 30\n2\n4 0 0\n0 9 0\n0 0 16\n"
              "5 1 2 3\n1\n1 0.5 0\n0.5 1 0\n0 0 1\n");
    auto body = MakeFixtureBody();
    EXPECT_EQ(ImportPointCovariances(dir.file("cov2.txt"), body.get(), cfCovariancesSigma0), 2);
    ObjectPointRecord p;
    ASSERT_GE(FindPointXYZ(*body->Points, 1, p), 0);
    EXPECT_EQ(p.X, 0.0);  // an existing point keeps its coordinates
    EXPECT_EQ(p.Covariance(1, 1), 16.0);
    EXPECT_EQ(p.SX, 4.0);
    EXPECT_EQ(p.SY, 6.0);
    EXPECT_EQ(p.SZ, 8.0);
    ASSERT_GE(FindPointXYZ(*body->Points, 5, p), 0);
    EXPECT_EQ(p.Covariance(1, 2), 0.5);

    // Detected from the layout: kinds 1, 2 and 0 read alike.
    struct Case {
        std::string_view text;
        double sx;
    };
    using namespace std::literals;
    // Detection chooses the kind from the layout. A matrix alone gives SX = √4 = 2, sigma0 3 gives
    // 3·√4 = 6, and the next point line right after gives points only with SX 0. Each import
    // creates the point list of the bare body.
    for (const Case& c : {Case{"3 1 1 1\n4 0 0\n0 1 0\n0 0 1\n"sv, 2.0}, Case{"3 1 1 1\n3\n4 0 0\n0 1 0\n0 0 1\n"sv, 6.0},
                          Case{"3 1 1 1\n4 2 2 2\n"sv, 0.0}}) {
        writeText(QStringLiteral("cov.txt"), c.text);
        auto b = namedBody("B");
        EXPECT_GE(ImportPointCovariances(dir.file("cov.txt"), b.get(), cfDetect), 1);
        ASSERT_GE(FindPointXYZ(*b->Points, 3, p), 0);
        EXPECT_EQ(p.SX, c.sx);
        EXPECT_EQ(p.X, 1.0);  // a new point takes the file's coordinates
    }
}

TEST_F(SideFilesTest, DamagedCovarianceRecordsAreLeftOut)
{
    struct Case {
        const char* name;
        int kind;
        std::string_view text;
        int result;
    };
    using namespace std::literals;
    // A record with a truncated matrix or a negative variance is dropped, as is the record its
    // lines run into. In a points-only file a garbage line costs only itself, so two points
    // remain.
    const Case cases[] = {
        {"truncated matrix", cfCovariances, "1 0 0 0\n1 0 0\n0 1 0\n2 0 0 0\n1 0 0\n"sv, 0},
        {"negative variance", cfCovariances, "1 0 0 0\n-1 0 0\n0 1 0\n0 0 1\n"sv, 0},
        {"garbage point line", cfPointsOnly, "1 0 0 0\nabc\n2 0 0 0\n"sv, 2},
        {"binary", cfDetect, "\x00\xff\x10\n\x01"sv, 0},
    };
    for (const Case& c : cases) {
        writeText(QStringLiteral("bad.txt"), c.text);
        auto body = namedBody("B");
        EXPECT_EQ(ImportPointCovariances(dir.file("bad.txt"), body.get(), c.kind), c.result) << c.name;
    }
    auto body = namedBody("B");
    // Both a missing file and a null body give -1.
    EXPECT_EQ(ImportPointCovariances(dir.file("none.txt"), body.get(), 1), -1);
    EXPECT_EQ(ImportPointCovariances(dir.file("bad.txt"), nullptr, 1), -1);
}
