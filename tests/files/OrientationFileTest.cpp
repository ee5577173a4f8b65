/*
 * Tests reading and writing exterior orientations in three layouts: a keyword block per image, and
 * two layouts with one image per line. The fixture resets the global program state around each
 * test and supplies a temporary folder. sampleExterior builds a distinct orientation from a seed.
 * writeSeveral creates a file with the first image and appends the rest, so the read tests can
 * look up each image by its number. The damaged-file test checks the return value, the status, the
 * read notes and the fields left behind, including that the rotation matrix never ends as zeros.
 */
#include "OrientationFile.h"

#include "ImageRecord.h"
#include "Matrix33.h"
#include "Orientation.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Rotations.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Resetting the global state both before and after each test keeps one test's settings out of the
// next; dir holds every file a test writes.
class OrientationFileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
    TempFolder dir;
};

// Every field depends on seed, so each written image carries distinct values. For example, seed 5
// gives X0 1239.5, RotationOrder 0 (5 % 5) and CoordSystem 3 (1 + 5 % 3).
ExteriorOrientation sampleExterior(int seed)
{
    ExteriorOrientation e;
    e.X0 = 1234.5 + seed;
    e.Y0 = -987.654321 * seed;
    // Z0 has many significant digits, so a writer that drops precision fails the 1e-14 comparison.
    e.Z0 = 0.000123456789012345 + seed;
    e.Omega = 0.1 * seed - 0.3;
    e.Phi = -0.2 + 0.05 * seed;
    e.Kappa = 3.0 - seed;
    // RotationOrder cycles through 0..4 and CoordSystem through 1..3 as the seed grows.
    e.RotationOrder = uint8_t(seed % 5);
    e.CoordSystem = uint8_t(1 + seed % 3);
    // The matrix comes from the order and angles, so tests can rebuild the expected matrix from
    // the values that were read.
    RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
    return e;
}

std::unique_ptr<TImageRecord> imageNumbered(int number)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    return image;
}

// Integer fields must match exactly. The six reals may differ by 1e-14 times their magnitude, but
// never by less than 1e-14 in absolute terms; X0 1239.5 allows about 1.24e-11.
void expectSameExterior(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    EXPECT_EQ(a.RotationOrder, b.RotationOrder);
    EXPECT_EQ(a.CoordSystem, b.CoordSystem);
    for (auto [x, y] : {std::pair{a.X0, b.X0}, {a.Y0, b.Y0}, {a.Z0, b.Z0}, {a.Omega, b.Omega}, {a.Phi, b.Phi},
                        {a.Kappa, b.Kappa}})
        EXPECT_NEAR(x, y, 1e-14 * std::max(1.0, std::fabs(x)));
    // Matrix elements are compared with a fixed absolute tolerance, with no scaling.
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a.RotationMatrix.e[k], b.RotationMatrix.e[k], 1e-14);
}

// Writes images first..last in the layout, the first rewriting and the others appending.
void writeSeveral(const QString& file, int layout, int first, int last)
{
    for (int n = first; n <= last; ++n) {
        // status starts at -5, so a writer that never sets it fails the assertion.
        int status = -5;
        WriteOrientationFile(file, n != first, layout, n, sampleExterior(n), status);
        // ASSERT_EQ in a void helper only leaves the helper; the calling test still goes on and
        // reports the failure.
        ASSERT_EQ(status, 0);
    }
}

}  // namespace

TEST_F(OrientationFileTest, KeywordBlocksOfSeveralImagesReadBackIntoEachImage)
{
    const QString file = dir.file("eo.tvj");
    writeSeveral(file, ofKeywordBlock, 5, 8);
    for (int n = 5; n <= 8; ++n) {
        auto image = imageNumbered(n);
        int status = -5;
        // A read that finds its image returns 1 here; the streamed n names the failing image in
        // the test output.
        EXPECT_EQ(ReadOrientationFile(file, image.get(), status), 1) << n;
        EXPECT_EQ(status, 0);
        // CoordSystem follows the three other keys in the block and must still be read.
        expectSameExterior(image->Orientation.Exterior, sampleExterior(n));
    }
}

// Pins the exact text of one block: a comment header, then key=value lines, then count keys each
// followed by their value lines, every line ending in CR LF.
TEST_F(OrientationFileTest, KeywordBlockLayoutIsTheProjectStyle)
{
    const QString file = dir.file("eo.tvj");
    ExteriorOrientation e = sampleExterior(0);
    e.X0 = 1234.5;
    e.RotationOrder = 2;
    e.CoordSystem = 1;
    int status = -5;
    WriteOrientationFile(file, false, ofKeywordBlock, 7, e, status);
    ASSERT_EQ(status, 0);
    // The split is on CR LF, so a file written with bare LF would fail the index checks below.
    const QStringList lines = QString::fromUtf8(dir.read("eo.tvj")).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 17);
    EXPECT_EQ(lines[0], QStringLiteral("#  Exterior orientation of image 7"));
    EXPECT_EQ(lines[1], QStringLiteral("ImageNumber=7"));
    EXPECT_EQ(lines[2], QStringLiteral("RotationOrder=2"));
    EXPECT_EQ(lines[3], QStringLiteral("ExteriorOrient=6"));
    // One value takes 23 characters: a blank sign position, a 16-character mantissa with 14
    // decimals, and a 6-character exponent.
    EXPECT_EQ(lines[4], QStringLiteral(" 1.23450000000000E+0003"));
    EXPECT_EQ(lines[10], QStringLiteral("RotationMatrix=9"));
    // Each of the three matrix rows holds three 23-character values plus two further characters.
    EXPECT_EQ(lines[11].size(), 3 * 23 + 2);
    EXPECT_EQ(lines[14], QStringLiteral("CoordSystem=1"));
    EXPECT_EQ(lines[15], QString());
    EXPECT_EQ(lines[16], QString());  // the text ends with the empty line's CR LF
    EXPECT_EQ(lines.size(), 17);
}

TEST_F(OrientationFileTest, ImageMissingFromTheFileStaysUnchanged)
{
    const QString file = dir.file("eo.tvj");
    writeSeveral(file, ofKeywordBlock, 7, 7);
    auto image = imageNumbered(8);
    const ExteriorOrientation before = image->Orientation.Exterior;
    int status = -5;
    // A file that holds only image 7 has no block for image 8. Not finding an image is not an
    // error: the return is 0, the status is 0 and the orientation stays untouched.
    EXPECT_EQ(ReadOrientationFile(file, image.get(), status), 0);
    EXPECT_EQ(status, 0);
    expectSameExterior(image->Orientation.Exterior, before);
}

TEST_F(OrientationFileTest, ImageNumberedZeroTakesTheFirstBlockOnly)
{
    const QString file = dir.file("eo.tvj");
    writeSeveral(file, ofKeywordBlock, 3, 4);
    auto image = imageNumbered(0);
    int status = -5;
    // Image number 0 matches neither written number, yet it receives the first block (image 3),
    // while the return is 0, as for a missing image.
    EXPECT_EQ(ReadOrientationFile(file, image.get(), status), 0);
    EXPECT_EQ(status, 0);
    expectSameExterior(image->Orientation.Exterior, sampleExterior(3));
}

TEST_F(OrientationFileTest, EorAndEoRLinesHoldOneImagePerLine)
{
    struct Case {
        int layout;
        int fields;  // whitespace-separated fields of a line
    };
    // ofEorLine gives 11 fields (number, a second field, six values, three more fields). ofEoRLine
    // gives 16 fields (number, six values, nine matrix elements).
    for (const Case c : {Case{ofEorLine, 2 + 6 + 3}, Case{ofEoRLine, 1 + 6 + 9}}) {
        const QString file = dir.file(QStringLiteral("eo%1.txt").arg(c.layout));
        writeSeveral(file, c.layout, 1, 3);
        // Three lines, each ending in CR LF, split into four elements, the last of them empty.
        const QStringList lines = QString::fromUtf8(dir.read(QFileInfo(file).fileName())).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 4) << c.layout;
        EXPECT_TRUE(lines[3].isEmpty());
        for (int n = 1; n <= 3; ++n) {
            const QString& line = lines[n - 1];
            // The image number is right-aligned in the first 10 characters; image 3 is nine blanks
            // followed by "3".
            EXPECT_EQ(line.left(10), QStringLiteral("%1").arg(n, 10)) << line.toStdString();
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_EQ(f.size(), c.fields) << line.toStdString();
            // The values read back are the ones written, angles in radians.
            ExteriorOrientation back;
            int k = 1;
            if (c.layout == ofEorLine) {
                // In ofEorLine the second 10-character field holds -999, right-aligned, so the six
                // values begin at field index 2.
                EXPECT_EQ(line.mid(10, 10), QStringLiteral("      -999"));
                k = 2;
            }
            // The six values are read in the order X0, Y0, Z0, Omega, Phi, Kappa, starting after
            // the leading fields.
            double* targets[6] = {&back.X0, &back.Y0, &back.Z0, &back.Omega, &back.Phi, &back.Kappa};
            for (double* t : targets)
                *t = f[k++].toDouble();
            if (c.layout == ofEoRLine) {
                for (double& r : back.RotationMatrix.e)
                    r = f[k++].toDouble();
            } else {
                EXPECT_TRUE(line.endsWith(QStringLiteral("   0  0  0")));
                // ofEorLine carries no matrix, so the expected matrix is copied in.
                // expectSameExterior then compares only what the line holds.
                back.RotationMatrix = sampleExterior(n).RotationMatrix;
            }
            // Neither line layout holds the order or the coordinate system, so both are copied
            // from the expected value too.
            back.RotationOrder = sampleExterior(n).RotationOrder;
            back.CoordSystem = sampleExterior(n).CoordSystem;
            expectSameExterior(back, sampleExterior(n));
        }
    }
}

TEST_F(OrientationFileTest, DamagedBlocksGiveStatusesAndNeverBadMatrices)
{
    struct Case {
        const char* name;
        std::string_view text;
        int result;
        int status;
        double x0;          // X0 afterwards; it is 99 before
        int rotationOrder;  // afterwards
        int coordSystem;    // afterwards; it is 3 before
        std::vector<int> notedLines;  // the lines named as not taken
        // why is one reason shared by every note of a case; it defaults to the out-of-range
        // reason.
        const char* why = NoteOutOfRange;
        std::vector<double> exterior = {};  // X0 .. Kappa afterwards, where the case says
    };
    using namespace std::literals;
    // Binary data: more than a line's worth of bytes with NULs among them.
    static const std::string binary = std::string(2 << 20, '\0') + "\x01\x02\xff\xfe=ImageNumber=\x80";
    const Case cases[] = {
        {"truncated after the key", "ImageNumber=4\r\nExteriorOrient=6\r\n 1.5\r\n"sv, 1, 0, 1.5, 0, 3, {}},
        {"short group followed by a key",
         "ImageNumber=4\nExteriorOrient=6\n10\n20\nRotationMatrix=9\n0 0 0\n0 0 0\n0 0 0\nRotationOrder=1\n"sv, 1, 0,
         10, 1, 3, {}},
        // A value line that does not read is named and costs only its own values.
        {"garbage value lines", "ImageNumber=4\nExteriorOrient=6\nabc\nxyz\n"sv, 1, 0, 0, 0, 3, {3, 4}, NoteUnreadable},
        {"one damaged value line", "ImageNumber=4\nExteriorOrient=6\n1.0\nabc\n3.0\n0.1\n0.2\n0.3\n"sv, 1, 0, 1, 0, 3,
         {4}, NoteUnreadable, {1, 0, 3, 0.1, 0.2, 0.3}},
        {"a number with a tail", "ImageNumber=4\nExteriorOrient=6\n1.0x\n2\n3\n0\n0\n0.5\nCoordSystem=1\n"sv, 1, 0, 0,
         0, 1, {3}, NoteUnreadable, {0, 2, 3, 0, 0, 0.5}},
        {"matrix rows with a damaged and a missing value",
         "ImageNumber=4\nRotationMatrix=9\n1 0 x\n0 1\n0 0 1\nCoordSystem=2\n"sv, 1, 0, 99, 0, 2, {3, 4},
         NoteUnreadable},
        // Values outside their range are named and left; the block's other values are read.
        {"rotation order out of range", "ImageNumber=4\nRotationOrder=77\nCoordSystem=9\n"sv, 1, 0, 99, 0, 3, {2, 3}},
        {"out of range between good values",
         "ImageNumber=4\nCoordSystem=6\nRotationOrder=2\nExteriorOrient=6\n5\n"sv, 1, 0, 5, 2, 3, {2}},
        {"non-integer values are absent keys", "ImageNumber=x\nImageNumber=4\nRotationOrder=1.5\n"sv, 1, 0, 99, 0, 3,
         {}},
        {"matrix with missing rows", "ImageNumber=4\nRotationMatrix=9\n1 0 0\n"sv, 1, 0, 99, 0, 3, {}},
        {"binary noise", binary, 0, 100, 99, 0, 3, {}},  // no text
        {"empty", ""sv, 0, 0, 99, 0, 3, {}},
    };
    for (const Case& c : cases) {
        // Constructing the byte array with an explicit size keeps the binary case's NULs; a
        // C-string constructor would stop at the first one.
        ASSERT_TRUE(dir.write(QStringLiteral("bad.tvj"), QByteArray(c.text.data(), qsizetype(c.text.size()))));
        auto image = imageNumbered(4);
        // X0 99 and CoordSystem 3 differ from any value in the files, so a field that was left
        // alone is easy to tell from one that was read.
        image->Orientation.Exterior.X0 = 99;
        image->Orientation.Exterior.CoordSystem = 3;
        int status = -5;
        // notes is created before the read and queried after it, and each case expects it to hold
        // exactly the notes of that read.
        const TReadNotes notes;
        EXPECT_EQ(ReadOrientationFile(dir.file("bad.tvj"), image.get(), status), c.result) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        std::vector<int> noted;
        for (const TReadNote& note : notes.Notes()) {
            EXPECT_EQ(note.File, dir.file("bad.tvj")) << c.name;
            EXPECT_EQ(note.Why, QLatin1String(c.why)) << c.name;
            noted.push_back(note.Line);
        }
        EXPECT_EQ(noted, c.notedLines) << c.name;
        const ExteriorOrientation& e = image->Orientation.Exterior;
        EXPECT_DOUBLE_EQ(e.X0, c.x0) << c.name;
        EXPECT_EQ(e.RotationOrder, c.rotationOrder) << c.name;
        EXPECT_EQ(e.CoordSystem, c.coordSystem) << c.name;
        if (!c.exterior.empty()) {
            const std::vector<double> values = {e.X0, e.Y0, e.Z0, e.Omega, e.Phi, e.Kappa};
            EXPECT_EQ(values, c.exterior) << c.name;
        }
        // Every other case leaves (or makes) the identity: no zero matrix survives.
        Matrix3x3 expected;
        Matrix33Identity(expected);
        // A case that lists the six values expects the matrix rebuilt from the order and angles
        // that were read; "a number with a tail" uses order 0 and Kappa 0.5.
        if (!c.exterior.empty())
            RotationMatrix(expected, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(e.RotationMatrix(i, j), expected(i, j), 1e-15) << c.name;
    }
}

TEST_F(OrientationFileTest, FailuresToOpenAreReported)
{
    auto image = imageNumbered(1);
    int status = -5;
    // A missing file gives status 2, with a return of 1.
    EXPECT_EQ(ReadOrientationFile(dir.file("missing.tvj"), image.get(), status), 1);
    EXPECT_EQ(status, 2);
    // A null image gives status -1 even though the file is missing too, so the image is checked
    // before the file is opened.
    EXPECT_EQ(ReadOrientationFile(dir.file("missing.tvj"), nullptr, status), 1);
    EXPECT_EQ(status, -1);

    WriteOrientationFile(dir.file("no/such/folder/eo.tvj"), false, ofKeywordBlock, 1, sampleExterior(1), status);
    // A folder that does not exist gives status 3 on writing.
    EXPECT_EQ(status, 3);

    // Appending to a file that is not there starts it.
    WriteOrientationFile(dir.file("new.txt"), true, ofEoRLine, 1, sampleExterior(1), status);
    EXPECT_EQ(status, 0);
    // The single CR LF belongs to the one ofEoRLine line for image 1.
    EXPECT_EQ(dir.read("new.txt").count("\r\n"), 1);
}
