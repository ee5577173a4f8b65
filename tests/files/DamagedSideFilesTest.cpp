// The readers of the project's side files given one damaged line each: the line is read whole or
// named in the read notes, and no value moves into another field. One table per file kind; each case
// runs in a lambda of its own, so that one that stops does not stop the others.
#include "Bodies.h"
#include "BodyFixtures.h"
#include "CameraFile.h"
#include "Contour.h"
#include "ContourFile.h"
#include "FileTestHosts.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ModelFile.h"
#include "ObjectFile.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "SideFiles.h"
#include "StereoModels.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <string>
#include <vector>

namespace {

// Writes the bytes under the name in dir and returns the full path. It uses EXPECT, not ASSERT, so
// a failed write is reported and the case still goes on.
class DamagedSideFiles : public BodyFileTest {
protected:
    QString file(const char* name, const QByteArray& bytes)
    {
        EXPECT_TRUE(dir.write(QLatin1String(name), bytes));
        return dir.file(QLatin1String(name));
    }
};

// The text with its line ends changed: "\n" becomes the given end.
QByteArray withEnds(const char* text, const char* end)
{
    QByteArray bytes(text);
    bytes.replace("\n", end);
    return bytes;
}

// The notes joined, for the failure message.
std::string notesText(const TReadNotes& notes)
{
    return notes.Text().toStdString();
}

// Used with an explicit length of 1, since as a C string it has length zero.
const char* const NUL = "\x00";

// Puts one NUL byte in front of the first occurrence of the marker, so the damage lands in the
// line the case names. The EXPECT reports a marker that is not in the text.
QByteArray withNul(const char* text, const char* marker)
{
    QByteArray bytes(text);
    const qsizetype at = bytes.indexOf(marker);
    EXPECT_GE(at, 0) << marker;
    bytes.insert(at, QByteArray(NUL, 1));
    return bytes;
}

// ---- Triangle mesh ----------------------------------------------------------------------------------

const char* const meshText = "#\nBodyname=B\nScale=1\nCount=3\n"
                             "1 0 0\n2 0 0\n2 1 0\n"
                             "3 0 0\n4 0 0\n4 1 0\n"
                             "5 0 0\n6 0 0\n6 1 0\n";

// In meshText each triangle has three lines, (n, 0, 0), (n + 1, 0, 0) and (n + 1, 1, 0) with n =
// 1, 3, 5. Corner 1 therefore lies one to the right of corner 0 and corner 2 has Y 1. A corner
// taken from another triangle's line breaks one of these, and the last triangle starts at X 5.
TEST_F(DamagedSideFiles, MeshBlocksKeepTheirTrianglesAndNameTheDamage)
{
    struct Case {
        const char* name;
        QByteArray text;
        int triangles;
        double thirdX;  // first corner of the last triangle read
        bool named;
    };
    auto replaced = [](const char* from, const char* to) { return QByteArray(meshText).replace(from, to); };
    // The count does not decide the triangles: a damaged, missing or too small count still gives
    // all three, only with a note. A line with four columns or a NUL costs its own triangle, the
    // second, and the third is still read, so the last first corner stays 5. A doubled vertex line
    // is named, and three triangles are still read.
    const Case cases[] = {
        {"sound", meshText, 3, 5, false},
        {"CR CR LF", withEnds(meshText, "\r\r\n"), 3, 5, false},
        {"count with a letter", replaced("Count=3", "Count=O"), 3, 5, true},
        {"count beyond an integer", replaced("Count=3", "Count=2147483648"), 3, 5, true},
        {"count cut to its key", replaced("Count=3", "Count="), 3, 5, true},
        {"count line cut", replaced("Count=3", "Cou"), 3, 5, true},
        {"count too small", replaced("Count=3", "Count=1"), 3, 5, true},
        {"vertex line doubled", replaced("3 0 0\n", "3 0 0\n3 0 0\n"), 3, 5, true},
        {"blank inside a vertex number", replaced("3 0 0\n", "3 0 0 0\n"), 2, 5, true},
        {"NUL in a vertex line", withNul(meshText, "3 0 0"), 2, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            TReadNotes notes;
            auto body = std::make_unique<TBodyRecord>();
            body->Body = QStringLiteral("B");
            int status = -5;
            // The status starts at -5, so a read that never sets it fails. It must be 1004 in
            // exactly the cases with a note and 0 otherwise, and the return value is the number of
            // triangles read.
            EXPECT_EQ(ImportTriangleMesh(file("m.tin", c.text), false, false, body.get(), status, nullptr), c.triangles);
            EXPECT_EQ(status, c.named ? 1004 : 0);
            EXPECT_EQ(notes.Empty(), !c.named) << notesText(notes);
            ASSERT_EQ(int(body->Triangles.Triangles.size()), c.triangles);
            // back() is safe here because every case expects at least two triangles, which the
            // ASSERT above has checked.
            EXPECT_EQ(body->Triangles.Triangles.back().Vertices[0].X, c.thirdX);
            // No triangle takes its corners from another triangle's lines.
            for (const TriangleRecord& t : body->Triangles.Triangles) {
                EXPECT_EQ(t.Vertices[1].X, t.Vertices[0].X + 1);
                EXPECT_EQ(t.Vertices[2].Y, 1);
            }
        }();
    }
}

TEST_F(DamagedSideFiles, CloudColoursAreWholeNumbers)
{
    TReadNotes notes;
    auto body = std::make_unique<TBodyRecord>();
    Transformation3D identity;
    // The second line's colour 12.5 is not a whole number. The read returns 1004 and names that
    // one line.
    EXPECT_EQ(ImportPointCloud(file("c.dtm", "1 2 3 10 20 30\n4 5 6 12.5 20 30\n7 8 9 1 2 3\n"), body.get(), 2,
                               nullptr, identity),
              1004);
    // The damaged line alone is left out: the point after it is read.
    ASSERT_TRUE(body->PointCloud);
    ASSERT_EQ(body->PointCloud->CloudCount, 2);
    // CloudPoints[1] is the third line's point, X 7, so the point after the dropped line moves up
    // into its place.
    EXPECT_EQ(body->PointCloud->CloudPoints[1].X, 7.0);
    EXPECT_EQ(notes.Count(), 1) << notesText(notes);
}

// ---- Object file ----------------------------------------------------------------------------------------

const char* const objectText = "Body A\n"
                               "BodyActive 1\n"
                               "ReferencePoints 4\n"
                               " 1.0 0 0\n 0 1.0 0\n 0 0 1.0\n 0 0 0\n"
                               "           1  1.5E+0000  2.5E+0000  3.5E+0000  0 0 0  0\n"
                               "           2  2.0E+0000  3.0E+0000  4.0E+0000  0 0 0  0\n"
                               "           3  7.0E+0000  8.0E+0000  9.0E+0000  0 0 0  0\n"
                               "Body New points\n"
                               "          10  1.0E+0000  1.0E+0000  1.0E+0000  0 0 0  0\n";

// In objectText each point of body A has Y = X + 1 and Z = X + 2, so any column shifted or taken
// from the next line shows. The four reference lines hold 1.0 on the diagonal, and body New points
// holds point 10 alone.
TEST_F(DamagedSideFiles, ObjectFileLinesAreReadWholeOrNamed)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<int> pointsOfA;  // in file order
        bool named;
        bool references = true;  // the reference points are read (a refused key keeps them all)
        int format = ofInternal;
    };
    auto replaced = [](const char* from, const char* to) { return QByteArray(objectText).replace(from, to); };
    // A damaged X, a NUL or a line cut after Y drops that point alone. A damaged reference line
    // refuses the whole reference block, so its values read 0, while a damaged reference count
    // keeps them. Missing side files, a creation date, texture number or raster spacing that does
    // not read, an unknown key, or fewer than three deviations before a code are named without
    // costing a point.
    const Case cases[] = {
        {"sound", objectText, {1, 2, 3}, false},
        {"CR CR LF", withEnds(objectText, "\r\r\n"), {1, 2, 3}, false},
        {"X with a letter", replaced("2.0E+0000", "O.0E+0000"), {1, 3}, true},
        {"X of a word", replaced("2.0E+0000", "x"), {1, 3}, true},
        {"blank inside X", replaced("2.0E+0000", "2 0E+0000"), {1, 3}, true},
        {"unknown key", replaced("BodyActive 1", "BodyActivQ 1"), {1, 2, 3}, true},
        {"reference count with a letter", replaced("ReferencePoints 4", "ReferencePoints O"), {1, 2, 3}, true},
        {"blank inside a reference value", replaced(" 0 1.0 0\n", " 0 1 0 0\n"), {1, 2, 3}, true, false},
        {"NUL in a reference line", withNul(objectText, " 0 1.0 0"), {1, 2, 3}, true, false},
        {"NUL in a point line", withNul(objectText, "           2  2.0"), {1, 3}, true},
        {"body line doubled", replaced("Body New points\n", "Body New points\nBody New points\n"), {1, 2, 3}, true},
        {"mesh file missing", replaced("BodyActive 1\n", "BodyActive 1\nTriangles a.tin\n"), {1, 2, 3}, true},
        {"cloud file missing", replaced("BodyActive 1\n", "BodyActive 1\nPointCloud a.dtm\nPointCloudFormat 0\n"), {1, 2, 3},
         true},
        {"point-image file missing", replaced("BodyActive 1\n", "BodyActive 1\nPointImages a.pim\n"), {1, 2, 3}, true},
        {"point line cut after Y", replaced("  4.0E+0000  0 0 0  0\n", "\n"), {1, 3}, true},
        {"point line cut after Y, format 4", replaced("  4.0E+0000  0 0 0  0\n", "\n"), {1, 3}, true, true, ofPtXYZ},
        {"X of a word, format 4", replaced("2.0E+0000", "abc"), {1, 3}, true, true, ofPtXYZ},
        // Fewer than three deviations before the code: which column is missing is not known, so the point
        // is kept without them and the line is named.
        {"code alone after Z", replaced("  4.0E+0000  0 0 0  0\n", "  4.0E+0000  5\n"), {1, 2, 3}, true},
        {"two columns after Z", replaced("  4.0E+0000  0 0 0  0\n", "  4.0E+0000  0  5\n"), {1, 2, 3}, true},
        {"two columns after Z, format 7", replaced("  4.0E+0000  0 0 0  0\n", "  4.0E+0000  0  5\n"), {1, 2, 3},
         true, true, ofPtXYZSigmaCode},
        // The code alone missing, or deviations missing where nothing follows them, is no damage.
        {"code missing", replaced("  4.0E+0000  0 0 0  0\n", "  4.0E+0000  0 0 0\n"), {1, 2, 3}, false},
        {"two deviations, format 6", replaced("  4.0E+0000  0 0 0  0\n", "  4.0E+0000  0 0\n"), {1, 2, 3}, false, true,
         ofPtXYZSigma},
        {"creation date does not read", replaced("BodyActive 1\n", "BodyActive 1\nBodyCreated 3x.01.2020 10:00:00\n"),
         {1, 2, 3}, true},
        {"texture number does not read", replaced("BodyActive 1\n", "BodyActive 1\nBodyTexture x\n"), {1, 2, 3}, true},
        {"raster spacing does not read", replaced("BodyActive 1\n", "BodyActive 1\nPointcloudRasterX abc\n"), {1, 2, 3},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            ResetProgramState();
            TReadNotes notes;
            TBodyStructure bodies;
            Transformation3D identity;
            int status = -5;
            ReadObjectFile(file("o.xyz", c.text), &bodies, nullptr, c.format, status, identity, nullptr);
            EXPECT_EQ(status, c.named ? 1004 : 0);
            EXPECT_EQ(notes.Empty(), !c.named) << notesText(notes);
            // There are two bodies in every case, so a doubled Body line opens no third body.
            ASSERT_EQ(bodies.Count(), 2);
            const TBodyRecord& a = *bodies.Object(0);
            ASSERT_TRUE(a.Points);
            std::vector<int> numbers;
            for (const ObjectPointRecord& p : a.Points->Points) {
                numbers.push_back(p.PointNumber);
                // Each point keeps its own coordinates.
                EXPECT_EQ(p.Y, p.X + 1) << p.PointNumber;
                EXPECT_EQ(p.Z, p.X + 2) << p.PointNumber;
            }
            EXPECT_EQ(numbers, c.pointsOfA);
            // [0].X comes from the first reference line " 1.0 0 0" and [2].Z from the third " 0 0
            // 1.0"; both are 0.0 when the block was refused.
            EXPECT_EQ(a.ReferencePoints[0].X, c.references ? 1.0 : 0.0);
            EXPECT_EQ(a.ReferencePoints[2].Z, c.references ? 1.0 : 0.0);
            const TBodyRecord& b = *bodies.Object(1);
            ASSERT_TRUE(b.Points);
            // Body New points keeps its single point 10 in every case, so nothing of body A spills
            // into it.
            EXPECT_EQ(b.Points->Points.size(), 1u);
        }();
    }
}

TEST_F(DamagedSideFiles, SideFilesThatDoNotReadAreNamedAndNamedAgainByTheSave)
{
    // 2 << 20 = 2097152 zero bytes followed by one ordinary text line.
    const QByteArray binary = QByteArray(2 << 20, '\0') + "\n4 5 6\n";
    struct Case {
        const char* name;
        std::map<QString, QByteArray> present;  // side files on disk; the others are missing
    };
    // a.tin is never on disk, so the mesh is missing in all three cases. The other side files are
    // missing, filled with zero bytes, or, for a.cov, a file of one empty line.
    const Case cases[] = {
        {"missing", {}},
        {"binary data", {{"a.dtm", binary}, {"a.pim", binary}, {"a.cov", binary}}},
        {"covariance file without a point", {{"a.cov", "\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            TempFolder folder;
            // Each case gets its own TempFolder, so files written for one case are gone in the
            // next.
            for (const auto& [name, bytes] : c.present)
                ASSERT_TRUE(folder.write(name, bytes));
            ResetProgramState();
            TReadNotes notes;
            TBodyStructure bodies;
            Transformation3D identity;
            int status = -5;
            // The four side-file keys go into body A. BodyCovariances is put before the Body line
            // of New points so that it still belongs to A.
            const QByteArray text = QByteArray(objectText)
                                        .replace("BodyActive 1\n", "BodyActive 1\nPointCloud a.dtm\nPointCloudFormat 1\n"
                                                                   "Triangles a.tin\nPointImages a.pim\n")
                                        .replace("Body New points\n", "BodyCovariances a.cov\nBody New points\n");
            ASSERT_TRUE(folder.write(QStringLiteral("o.xyz"), text));
            ReadObjectFile(folder.file(QStringLiteral("o.xyz")), &bodies, nullptr, ofInternal, status, identity, nullptr);
            // The mesh, the cloud, the point images and the covariances: each is named.
            const QString named = notes.Text();
            // One note per side file, four in all, each naming its file.
            EXPECT_EQ(notes.Count(), 4) << named.toStdString();
            for (const char* file : {"a.tin", "a.dtm", "a.pim", "a.cov"})
                EXPECT_TRUE(named.contains(QLatin1String(file))) << file;
            const QString saved = folder.file(QStringLiteral("saved.xyz"));
            EXPECT_EQ(ExportObjects(saved, false, false, false, ofInternal, &bodies, -1, 31, nullptr), 0);
            // No side file is written in place of one that is missing or did not read.
            for (const char* name : {"a.dtm", "a.tin", "a.pim", "a.cov"}) {
                const QString key = QLatin1String(name);
                EXPECT_EQ(QFileInfo::exists(folder.file(key)), c.present.count(key) == 1) << name;
                if (c.present.count(key))
                    EXPECT_EQ(folder.read(key), c.present.at(key)) << name;
            }
            // The saved object file still names each side file once under its key and keeps
            // PointCloudFormat 1, so the references survive the save although their files did not
            // read.
            const QStringList lines = FileLines(saved);
            for (const char* key : {"Triangles", "PointCloud", "PointImages", "BodyCovariances"})
                EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^%1 .*a\\.(tin|dtm|pim|cov)$").arg(QLatin1String(key)))).size(), 1)
                    << key << "\n" << lines.join('\n').toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("PointCloudFormat 1")));
        }();
    }
}

// ---- Point images and covariances ----------------------------------------------------------------------

std::unique_ptr<TmcmImage> chip(uint8_t grey)
{
    // An 8 by 6 grey picture. The fill value repeats the grey in its three low bytes, so 40 gives
    // 0x282828.
    auto picture = std::make_unique<TmcmImage>(8, 6, IF_GREY8);
    picture->Fill(grey | (grey << 8) | (grey << 16));
    return picture;
}

TEST_F(DamagedSideFiles, PointImageBlocksKeepToTheirBodyAndNameTheDamage)
{
    auto a = std::make_unique<TBodyRecord>();
    a->Body = QStringLiteral("A");
    a->PointImages = std::make_unique<TPointImageList>();
    AddPointImage(*a->PointImages, 12, chip(40), false);
    AddPointImage(*a->PointImages, 7, chip(90), false);
    auto b = std::make_unique<TBodyRecord>();
    b->Body = QStringLiteral("B");
    b->PointImages = std::make_unique<TPointImageList>();
    AddPointImage(*b->PointImages, 5, chip(200), false);
    // The exporter writes the sound file: body A's block with chips 12 and 7, then, with true,
    // body B's block with chip 5 after it.
    const QString sound = dir.file(QStringLiteral("sound.pim"));
    ASSERT_EQ(ExportPointImages(sound, a.get(), false), 0);
    ASSERT_EQ(ExportPointImages(sound, b.get(), true), 0);
    QFile in(sound);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray pimText = in.readAll();

    struct Case {
        const char* name;
        QByteArray text;
        std::vector<std::string> chipsOfA;
        bool named;
    };
    auto replaced = [&](const char* from, const char* to) { return QByteArray(pimText).replace(from, to); };
    // Wrong counts, an unknown key or a line without a key are named but keep both chips, while an
    // entry number 1O costs chip 12 alone. In no case does B's chip 5 end up in body A.
    const Case cases[] = {
        {"sound", pimText, {"12", "7"}, false},
        {"count too large", replaced("Count=2", "Count=4"), {"12", "7"}, true},
        {"count too small", replaced("Count=2", "Count=1"), {"12", "7"}, true},
        {"count with a letter", replaced("Count=2", "Count=O"), {"12", "7"}, true},
        {"entry number with a letter", replaced("\n12 ", "\n1O "), {"7"}, true},
        {"unknown key", replaced("Bodyname=A", "Bodyname=A\r\nScale=1"), {"12", "7"}, true},
        {"line without a key", replaced("Bodyname=A", "Bodyname=A\r\nloose text"), {"12", "7"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            TReadNotes notes;
            auto body = std::make_unique<TBodyRecord>();
            body->Body = QStringLiteral("A");
            // Importing into a body named A takes only A's block from the file.
            EXPECT_EQ(ImportPointImages(file("p.pim", c.text), body.get()), 2);  // the lines of the block
            EXPECT_EQ(notes.Empty(), !c.named) << notesText(notes);
            ASSERT_TRUE(body->PointImages);
            std::vector<std::string> keys;
            for (int i = 0; i < body->PointImages->Count(); ++i)
                keys.push_back(body->PointImages->Key(i).toStdString());
            EXPECT_EQ(keys, c.chipsOfA);
        }();
    }
}

TEST_F(DamagedSideFiles, CovarianceRecordsAreReadWholeOrNamed)
{
    // Each record is a point line "n n n n" followed by three matrix rows with (n + 1)² on the
    // diagonal: 4, 9 and 16. The check SX = X + 1 matches the root of the first diagonal value, √4
    // = 2 for point 1.
    const char* const text = "1 1 1 1\n4 0 0\n0 4 0\n0 0 4\n"
                             "2 2 2 2\n9 0 0\n0 9 0\n0 0 9\n"
                             "3 3 3 3\n16 0 0\n0 16 0\n0 0 16\n";
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<int> points;
    };
    auto replaced = [&](const char* from, const char* to) { return QByteArray(text).replace(from, to); };
    // A row that is damaged, cut or missing costs point 2 alone, so point 3's line is never taken
    // as point 2's missing row. 2 MiB of zero bytes before point 3 keep points 1 and 2.
    const Case cases[] = {
        {"sound", text, {1, 2, 3}},
        {"row with a letter", replaced("0 9 0", "0 9 O"), {1, 3}},
        {"row cut short", replaced("0 9 0\n", "0 9\n"), {1, 3}},
        {"row missing", replaced("0 9 0\n", ""), {1, 3}},
        {"point line with a letter", replaced("2 2 2 2", "2 2 O 2"), {1, 3}},
        // Binary data: the points before it are kept, and the file is named as not read whole.
        {"read error after two points",
         QByteArray(text).replace("3 3 3 3\n", QByteArray(2 << 20, '\0') + "\n3 3 3 3\n"), {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            TReadNotes notes;
            auto body = std::make_unique<TBodyRecord>();
            EXPECT_EQ(ImportPointCovariances(file("c.cov", c.text), body.get(), cfCovariances), int(c.points.size()));
            // One note whenever a point is lost, and none for the sound file.
            EXPECT_EQ(notes.Count(), c.points.size() == 3 ? 0 : 1) << notesText(notes);
            ASSERT_TRUE(body->Points);
            std::vector<int> numbers;
            for (const ObjectPointRecord& p : body->Points->Points) {
                numbers.push_back(p.PointNumber);
                EXPECT_EQ(p.SX, p.X + 1) << p.PointNumber;  // each point keeps its own matrix
            }
            EXPECT_EQ(numbers, c.points);
        }();
    }
}

// ---- Image coordinate file ---------------------------------------------------------------------------

const char* const phoText = "           1          101 0.6328556530 1.6328556530 0.0 0.0          0\n"
                            "           1          102 1.5000000000 2.5000000000 0.0 0.0          0\n"
                            "           1          103 2.2500000000 3.2500000000 0.0 0.0          0\n";

// In phoText each line holds an image number, a point number, x, y, two zeros and a code, with y =
// x + 1. A damaged x must drop its line rather than let y or a later column slide into x.
TEST_F(DamagedSideFiles, ImagePointsDoNotTakeTheirNeighboursColumns)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<int> points;
        bool named;
    };
    auto replaced = [](const char* from, const char* to) { return QByteArray(phoText).replace(from, to); };
    const Case cases[] = {
        {"sound", phoText, {101, 102, 103}, false},
        {"x with a letter", replaced(" 0.6328556530", " O.6328556530"), {102, 103}, true},
        {"x with a letter in front", replaced(" 0.6328556530", " Q0.6328556530"), {102, 103}, true},
        {"x a word", replaced(" 0.6328556530", " x"), {102, 103}, true},
        {"x with two signs", replaced(" 0.6328556530", " --0.6328556530"), {102, 103}, true},
        {"image number -1", replaced("           1          102", "          -1          102"), {101, 103}, true},
        {"point number 0", replaced("          102 1.5", "            0 1.5"), {101, 103}, true},
        {"NUL in a line", withNul(phoText, "          102"), {101, 103}, true},
        {"CR CR LF", withEnds(phoText, "\r\r\n"), {101, 102, 103}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            ResetProgramState();
            TImageRecord* image = AddNumberedImage(1);
            TReadNotes notes;
            // The image is given directly, so every line goes to image 1.
            ImportImageCoordinates(file("p.pho", c.text), image, 1, 0, false);
            EXPECT_EQ(notes.Empty(), !c.named) << notesText(notes);
            std::vector<int> numbers;
            // ImagePoints may stay unset when nothing was read, and then the numbers stay empty.
            if (image->ImagePoints)
                for (const ImagePointRecord& p : image->ImagePoints->Points) {
                    numbers.push_back(p.PointNumber);
                    EXPECT_EQ(p.Y, p.X + 1) << p.PointNumber;
                }
            EXPECT_EQ(numbers, c.points);
        }();
    }

    // Read by the lines' image numbers: a point of an image the project has not is named.
    ResetProgramState();
    AddNumberedImage(1);
    TReadNotes notes;
    // With no image given, each line goes to the image its first column names. Point 103, moved to
    // image 7, which the project lacks, is named once, and image 1 keeps 101 and 102.
    ImportImageCoordinates(file("p.pho", QByteArray(phoText).replace("           1          103", "           7          103")),
                           nullptr, 0, 0, false);
    EXPECT_EQ(notes.Count(), 1) << notesText(notes);
    ASSERT_TRUE(GetImageRecord(ProjectImages, 1)->ImagePoints);
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->ImagePoints->Points.size(), 2u);
}

// A protocol's table ends at the text after it, which is no damage; a block of a bundle protocol
// reads on past a damaged line, and its missing end line does not move the next block's points into it.
TEST_F(DamagedSideFiles, ProtocolTablesNameOnlyTheirDamage)
{
    // The protocol's point table ends at its blank line; row 44 under the next heading is not an
    // image point, so image 3 gets only 41 and 42. The panorama text has two blocks, for Img_3 and
    // Img_4, each closed by a --- line and separated by free text.
    const char* const protocol = "Ax.Ori Version 5 Protocol of bundle adjustment\n*** Image coordinates ***\n"
                                  "Point Image x y sx sy\n---\n\n41 3 1.5 2.5 0.1 0.2\n42 3 3.5 4.5 0.1 0.2\n\n"
                                  "Exterior orientation\n44 3 100.0 200.0 300.0 0.1\n";
    const char* const panorama = "Panoramabild-Punkte von Img_3\nhead\n----\n"
                                 "101 10.5 11.5 0.1 0.2\n102 20.5 21.5 0.3 0.4\n103 30.5 31.5 0.1 0.1\n---\ntext\n"
                                 "Panoramabild-Punkte von Img_4\nhead\n====\n104 40.5 41.5 0.1 0.2\n---\n";
    struct Case {
        const char* name;
        QByteArray text;
        bool isProtocol;
        std::vector<int> pointsOf3;
        std::vector<int> pointsOf4;
        int status;
        int notes;
    };
    auto inProtocol = [&](const char* from, const char* to) { return QByteArray(protocol).replace(from, to); };
    auto inPanorama = [&](const char* from, const char* to) { return QByteArray(panorama).replace(from, to); };
    // Without the end line, 104 still goes to image 4, because the next block's heading starts it.
    // A block for Img_7 loses its three points under one note, and the status stays 0.
    const Case cases[] = {
        {"sound protocol", protocol, true, {41, 42}, {}, -1, 0},
        {"protocol point with a letter", inProtocol("41 3 1.5", "41 3 1.x"), true, {42}, {}, -1, 1},
        {"sound panorama", panorama, false, {101, 102, 103}, {104}, 0, 0},
        {"panorama number with a letter", inPanorama("102 20.5", "1O2 20.5"), false, {101, 103}, {104}, -1, 1},
        {"panorama point 0", inPanorama("102 20.5", "0 20.5"), false, {101, 103}, {104}, -1, 1},
        {"panorama end line missing", inPanorama("---\ntext\n", ""), false, {101, 102, 103}, {104}, 0, 0},
        // One note names the block's points, not one per line.
        {"panorama block of an image the project has not", inPanorama("Img_3", "Img_7"), false, {}, {104}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            ResetProgramState();
            TImageRecord* three = AddNumberedImage(3);
            TImageRecord* four = AddNumberedImage(4);
            TReadNotes notes;
            const QString name = file("b.txt", c.text);
            EXPECT_EQ(c.isProtocol ? ImportImageCoordinates(name, three, 3, 7, false)
                                   : ImportPanoramaImagePoints(name, nullptr, 0),
                      c.status);
            EXPECT_EQ(notes.Count(), c.notes) << notesText(notes);
            // Checks Y = X + 1 for every point read, so no point takes its columns from another
            // line.
            auto numbers = [](const TImageRecord* image) {
                std::vector<int> n;
                if (image->ImagePoints)
                    for (const ImagePointRecord& p : image->ImagePoints->Points) {
                        n.push_back(p.PointNumber);
                        EXPECT_EQ(p.Y, p.X + 1) << p.PointNumber;
                    }
                return n;
            };
            EXPECT_EQ(numbers(three), c.pointsOf3);
            EXPECT_EQ(numbers(four), c.pointsOf4);
        }();
    }
}

// ---- Model file ---------------------------------------------------------------------------------------------

const char* const modelText = "# Tevo\n#\n#Model No. 1\n#\n"
                              "ModelName=Stereo pair\n"
                              "ModelOriented=1\n"
                              "MeanYparallax= 2.50000000000000E+0000\n"
                              "LeftImageNumber=1\n"
                              "LeftOrientPar=6\n 1.0\n 2.0\n 3.0\n 0.1\n 0.2\n 0.3\n"
                              "LeftRotationMatrix=9\n 1 0 0\n 0 1 0\n 0 0 1\n"
                              "RightImageNumber=2\n";

// The left orientation group in modelText has six values, one per line, with X0 1.0 first and Z0
// 3.0 third. The rotation matrix has nine values in three lines, and RightImageNumber closes the
// text. A NUL in the second orientation line or a blank inside 3.0 leaves Z0 short of 3.0, while
// X0 stays 1.0.
TEST_F(DamagedSideFiles, ModelLinesAreReadWholeOrNamed)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* modelName;
        bool left;   // the left image is set
        double z0;   // of the left orientation
        bool named;
    };
    auto replaced = [](const char* from, const char* to) { return QByteArray(modelText).replace(from, to); };
    // A name line split in two gives the model the name Model 1 and a note. A left image number of
    // -1 leaves LeftImage unset. ModelIndex=0 before the name is read without a note.
    const Case cases[] = {
        {"sound", modelText, "Stereo pair", true, 3.0, false},
        {"CR CR LF", withEnds(modelText, "\r\r\n"), "Stereo pair", true, 3.0, false},
        {"model name split", replaced("ModelName=", "M\nodelName="), "Model 1", true, 3.0, true},
        {"unknown key", replaced("ModelOriented=1", "ModelOrientQd=1"), "Stereo pair", true, 3.0, true},
        {"left image -1", replaced("LeftImageNumber=1", "LeftImageNumber=-1"), "Stereo pair", false, 3.0, true},
        {"NUL in an orientation line", withNul(modelText, " 2.0"), "Stereo pair", true, 0.0, true},
        {"index before the name", replaced("ModelName=", "ModelIndex=0\nModelName="), "Stereo pair", true, 3.0, false},
        // A doubled name line opens no second model; a blank inside a number takes no part of it.
        {"name line doubled", replaced("ModelName=Stereo pair\n", "ModelName=Stereo pair\nModelName=Stereo pair\n"),
         "Stereo pair", true, 3.0, true},
        {"a blank inside a number of an orientation line", replaced(" 3.0\n", " 3 .0\n"), "Stereo pair", true, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            ResetProgramState();
            ResetStereoModels();
            AddNumberedImage(1);
            AddNumberedImage(2);
            TReadNotes notes;
            int error = -5;
            ReadModelFile(file("m.mod", c.text), nullptr, error);
            EXPECT_EQ(notes.Empty(), !c.named) << notesText(notes);
            // Exactly one model in every case, so a doubled name line opens no second model.
            ASSERT_EQ(ProjectModels.Count(), 1);
            const TModelRecord& m = *ProjectModels.Object(0);
            EXPECT_EQ(m.ModelName, QLatin1String(c.modelName));
            EXPECT_EQ(m.LeftImage != nullptr, c.left);
            EXPECT_EQ(m.MeanYparallax, 2.5);
            EXPECT_EQ(m.LeftExterior.X0, 1.0);
            // Only whether Z0 equals 3.0 is compared, not what it holds otherwise.
            EXPECT_EQ(m.LeftExterior.Z0 == 3.0, c.z0 == 3.0);
            // The key after a group is read as a key, not taken for a number.
            EXPECT_EQ(m.LeftExterior.RotationMatrix(2, 2), 1.0);
            ASSERT_TRUE(m.RightImage);
            EXPECT_EQ(m.RightImage->ImageNumber, 2);
        }();
    }
}

TEST_F(DamagedSideFiles, ModelPointsAreTheirLines)
{
    // Each point line n has X = n, Y = n + 1 and Z = n + 2.
    const QByteArray text = QByteArray("ModelName=Stereo pair\nModelPoints=3\n"
                                       " 1  1.0  2.0  3.0\n 2  2.0  3.0  4.0\n 3  3.0  4.0  5.0\n"
                                       "RightImageNumber=2\n");
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<int> points;
        bool named;
    };
    auto replaced = [&](const char* from, const char* to) { return QByteArray(text).replace(from, to); };
    // A damaged or short line costs its own point. A count that is below, above or not a number
    // still reads all three lines with one note, and RightImageNumber after them is still a key.
    const Case cases[] = {
        {"sound", text, {1, 2, 3}, false},
        {"a damaged point line", replaced(" 2  2.0", " 2  2.O"), {1, 3}, true},
        {"a point line cut short", replaced("3.0  4.0\n", "3.0\n"), {1, 3}, true},
        {"count below its lines", replaced("ModelPoints=3", "ModelPoints=2"), {1, 2, 3}, true},
        {"count above its lines", replaced("ModelPoints=3", "ModelPoints=5"), {1, 2, 3}, true},
        {"count with a letter", replaced("ModelPoints=3", "ModelPoints=O"), {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            ResetProgramState();
            ResetStereoModels();
            AddNumberedImage(2);
            TReadNotes notes;
            int error = -5;
            ReadModelFile(file("m.mod", c.text), nullptr, error);
            EXPECT_EQ(notes.Count(), c.named ? 1 : 0) << notesText(notes);
            ASSERT_EQ(ProjectModels.Count(), 1);
            const TModelRecord& m = *ProjectModels.Object(0);
            ASSERT_TRUE(m.ModelPoints && m.ModelPoints->Points);
            std::vector<int> numbers;
            for (const ObjectPointRecord& p : m.ModelPoints->Points->Points) {
                numbers.push_back(p.PointNumber);
                EXPECT_EQ(p.X, double(p.PointNumber)) << p.PointNumber;  // each point keeps its own line
                EXPECT_EQ(p.Z, p.PointNumber + 2.0) << p.PointNumber;
            }
            EXPECT_EQ(numbers, c.points);
            // The key after the list is read as a key.
            ASSERT_TRUE(m.RightImage);
            EXPECT_EQ(m.RightImage->ImageNumber, 2);
        }();
    }
}

// ---- Contour file ---------------------------------------------------------------------------------------------

const char* const contourText = "Image=1\n"
                                "Contour=a\n  ContourType=1\n  Nodes=2\n  1 1.0 2.0\n  2 3.0 4.0\n"
                                "  Points=3\n  1 1.0 1.0\n  2 2.0 2.0\n  3 3.0 3.0\n"
                                "Contour=b\n  ContourType=0\n  Nodes=1\n  7 7.0 7.0\n  Points=0\n"
                                "Image=2\n"
                                "Contour=c\n  Nodes=1\n  8 8.0 8.0\n  Points=0\n";

// contourText gives image 1 the contours a, with ContourType 1, two nodes and three points, and b,
// with ContourType 0; image 2 gets c.
TEST_F(DamagedSideFiles, ContourLinesAreReadWholeOrNamed)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<std::string> contoursOf1;
        int pointsOfA;
        int nodesOfA;
        int contoursOf2;
        bool named;
    };
    auto replaced = [](const char* from, const char* to) { return QByteArray(contourText).replace(from, to); };
    // ContourQb is no contour line, so b is not opened, and its keys and lines do not go into a,
    // which keeps type 1 and two nodes. A damaged Image line costs c, which goes to neither image.
    // A NUL in a's second node line costs that node alone.
    const Case cases[] = {
        {"sound", contourText, {"a", "b"}, 3, 2, 1, false},
        {"CR CR LF", withEnds(contourText, "\r\r\n"), {"a", "b"}, 3, 2, 1, false},
        {"points count cut", replaced("Points=3", "Points="), {"a", "b"}, 3, 2, 1, true},
        {"points count too small", replaced("Points=3", "Points=1"), {"a", "b"}, 3, 2, 1, true},
        {"contour key damaged", replaced("Contour=b", "ContourQb"), {"a"}, 3, 2, 1, true},
        {"image number with a letter", replaced("Image=2", "Image=O"), {"a", "b"}, 3, 2, 0, true},
        {"image key cut", replaced("Image=2", "Imag"), {"a", "b"}, 3, 2, 0, true},
        {"image key misspelled", replaced("Image=2", "Iamge=2"), {"a", "b"}, 3, 2, 0, true},
        {"NUL in a node line", withNul(contourText, "  2 3.0"), {"a", "b"}, 3, 1, 1, true},
        {"a contour before any image", "Contour=z\n  Nodes=1\n  9 9.0 9.0\n  Points=0\n" + QByteArray(contourText),
         {"a", "b"}, 3, 2, 1, true},
        {"keys before any contour", replaced("Image=2\n", "Image=2\n  Mode=1\n  4 4.0 4.0\n"), {"a", "b"}, 3, 2, 1, true},
        // A doubled contour line opens no second, empty contour.
        {"contour line doubled", replaced("Contour=a\n", "Contour=a\nContour=a\n"), {"a", "b"}, 3, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            ResetProgramState();
            TImageRecord* one = AddNumberedImage(1);
            TImageRecord* two = AddNumberedImage(2);
            TReadNotes notes;
            // The status is 0 in every case; the damage shows only in the notes.
            EXPECT_EQ(ReadContourFile(file("c.con", c.text)), 0);
            EXPECT_EQ(notes.Empty(), !c.named) << notesText(notes);
            // A group left out is named once, not line by line.
            if (QByteArray(c.name).startsWith("a contour before"))
                EXPECT_EQ(notes.Count(), 1) << notesText(notes);
            ASSERT_TRUE(one->Contours);
            std::vector<std::string> names;
            for (int i = 0; i < one->Contours->Count(); ++i)
                names.push_back(one->Contours->Object(i)->Name.toStdString());
            EXPECT_EQ(names, c.contoursOf1);
            ASSERT_GT(one->Contours->Count(), 0);
            const TContour& a = *one->Contours->Object(0);
            EXPECT_EQ(int(a.Points.size()), c.pointsOfA);
            EXPECT_EQ(int(a.Nodes.size()), c.nodesOfA);
            // b's ContourType=0 follows a, so a's type 1 shows that b's keys stayed out of a.
            EXPECT_EQ(a.ContourType, 1);  // no later contour's keys go into it
            ASSERT_FALSE(a.Nodes.empty());
            EXPECT_EQ(a.Nodes[0].X, 1.0);
            // Image 2 may end with no contour list at all, which counts as zero contours.
            EXPECT_EQ(two->Contours ? two->Contours->Count() : 0, c.contoursOf2);
        }();
    }
}

// ---- Camera file ---------------------------------------------------------------------------------------------

const char* const cameraText = "Camera=C\nType=0\nFormat=mm\n-4 -3 4 3\nCk=-8\nFocal=8\nText=2\nfirst\nsecond\n"
                               "Sx=800\n";

TEST_F(DamagedSideFiles, CameraLinesAreReadWholeOrNamed)
{
    struct Case {
        const char* name;
        QByteArray text;
        const char* camera;
        int textLines;
        bool named;
    };
    const Case cases[] = {
        {"sound", cameraText, "C", 2, false},
        {"CR CR LF", withEnds(cameraText, "\r\r\n"), "C", 2, false},
        {"NUL in the camera line", withNul(cameraText, "Camera=C"), "cam", 2, true},
        {"NUL in a text line", withNul(cameraText, "second"), "C", 1, true},
        {"NUL in the format window", withNul(cameraText, "-4 -3"), "C", 2, true},
        {"key damaged", QByteArray(cameraText).replace("Ck=-8\n", "Ck=-8\nXh:0.12\n"), "C", 2, true},
        {"key unknown", QByteArray(cameraText).replace("Ck=-8\n", "Ck=-8\nKc=5\n"), "C", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        [&] {
            TReadNotes notes;
            TCameraSlot slot;
            int status = -5;
            // The status is 0 in every case; the damage shows only in the notes and in the fields
            // checked below.
            ReadCameraFile(file("cam.cam", c.text), slot, false, status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(notes.Empty(), !c.named) << notesText(notes);
            ASSERT_TRUE(slot.Camera);
            EXPECT_EQ(slot.Camera->Camera, QLatin1String(c.camera));
            // Ck=-8 comes before every damaged line, so it is read in all cases.
            EXPECT_EQ(slot.Camera->Interior.Ck, -8.0);
            ASSERT_TRUE(slot.Camera->Text);
            EXPECT_EQ(slot.Camera->Text->size(), c.textLines);
            EXPECT_EQ(slot.Camera->Interior.Sx, 800);  // the key after the text is read as a key
        }();
    }
}

}  // namespace
