// The file readers given numbers that are there but do not read (out of range, infinite, NaN,
// written with a decimal comma, mistyped) and files in encodings the program does not read: each
// gives the reader's status; nothing becomes 0 or shifts. Files take "." as their decimal point.
#include "Bodies.h"
#include "CameraFile.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ObjectFile.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectImageBlocks.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

namespace {

// Resets program state around each test and notes the current folder in SetUp, so that TearDown
// can compare it. Test files go into a temporary folder that the fixture owns.
class GarbledNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        // The folder is taken after the reset, so a change made by any reader during the test
        // shows up as a mismatch in TearDown.
        startFolder = QDir::currentPath();
    }
    void TearDown() override
    {
        // No reader moves the process's current folder.
        EXPECT_EQ(QDir::currentPath(), startFolder);
        ResetProgramState();
    }
    // Writes the bytes under the given name and returns the full path. Cases reuse one name, so
    // each call overwrites the previous case's file. A failed write is only recorded as a test
    // failure; the path is still returned.
    QString file(const char* name, const QByteArray& bytes)
    {
        EXPECT_TRUE(dir.write(QLatin1String(name), bytes));
        return dir.file(QLatin1String(name));
    }

    TempFolder dir;
    QString startFolder;
};

// Builds a UTF-16 little-endian file from ASCII: the byte order mark FF FE, then each byte
// followed by a zero byte, so "1 5" becomes FF FE 31 00 20 00 35 00. The readers must refuse this
// whole rather than pick out the digits.
QByteArray utf16le(const QByteArray& ascii)
{
    QByteArray out("\xFF\xFE");
    for (const char c : ascii)
        out += QByteArray(1, c) + QByteArray(1, '\0');
    return out;
}

TEST_F(GarbledNumbers, ImageCoordinateLinesReadOrAreLeftOut)
{
    // Each case gives the file text, the status ImportImageCoordinates must return, the number of
    // points stored and point 5's expected X and Y.
    struct Case {
        const char* text;
        int status;
        int points;  // stored; a line that does not read is left out, the lines after it are read
        double x, y;  // of point 5
    };
    // A decimal comma spoils the only line (status -1, nothing stored). In the third case the NaN
    // line is dropped while points 4 and 6 around it stay, giving 2 points and no point 5. In the
    // last case point 5 is kept and the overflowing line after it is dropped.
    const Case cases[] = {
        {"1 5 1,5 2,5 0,1 0,2 3\r\n", -1, 0, 0, 0},
        {"1 5 1.5 2.5 0.1 0.2 3\r\n", 0, 1, 1.5, 2.5},
        {"1 4 1 1 0 0 0\r\n1 5 nan 2.5 0.1 0.2 3\r\n1 6 1 1 0 0 0\r\n", -1, 2, 0, 0},
        {"1 5 inf 2.5 0.1 0.2 3\r\n", -1, 0, 0, 0},
        {"1 5 1e400 2.5 0.1 0.2 3\r\n", -1, 0, 0, 0},
        {"1 5 1.5 2.5 0.1 0.2 3\r\n1 6 -1e400 2.5 0.1 0.2 3\r\n", -1, 1, 1.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetProgramState();
        TImageRecord* image = AddNumberedImage(1);
        EXPECT_EQ(ImportImageCoordinates(file("p.pho", c.text), image, 1, 0, false), c.status);
        // ImagePoints can stay null when nothing was read, so its absence counts as zero points.
        const int stored = image->ImagePoints ? int(image->ImagePoints->Points.size()) : 0;
        EXPECT_EQ(stored, c.points);
        for (int i = 0; i < stored; ++i) {
            const ImagePointRecord& p = image->ImagePoints->Points[size_t(i)];
            EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
            // Point 5 is checked only when it was stored; the zero X and Y of cases without it are
            // never compared.
            if (p.PointNumber == 5) {
                EXPECT_EQ(p.X, c.x);
                EXPECT_EQ(p.Y, c.y);
            }
        }
    }
    // Image 1 from the last case is used again for the UTF-16 file.
    TImageRecord* image = GetImageRecord(ProjectImages, 1);
    EXPECT_EQ(ImportImageCoordinates(file("w.pho", utf16le("1 5 1.5 2.5 0.1 0.2 3\r\n")), image, 1, 0, false),
              tsReadError);
}

TEST_F(GarbledNumbers, CameraKeysReadAPointAndSkipTheRest)
{
    // Each case is one camera-file line and the Ck expected afterwards. Ck is -7 before reading,
    // so an expected -7 means the line was not taken.
    struct Case {
        const char* line;
        double ck;
    };
    const Case cases[] = {
        {"Ck=-35.5", -35.5},
        // Not taken: the field keeps the value it had, the rest is read.
        {"Ck=-35,5", -7},
        {"Ck=1e400", -7},
        {"Ck=nan", -7},
        {"Ck=-inf", -7},
        {"Ck=thirty", -7},
        {"Sx=1e10", -7},
        {"Px=1,5,5", -7},
        {"Fiducials=2\r\n1 1.5 2.5\r\n2 nan 2.5", -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TCameraSlot slot;
        // A refused key is told apart from a field reset to zero by the prior Ck of -7. The prior
        // type of 2 must become 1 from the Type line after the case.
        auto given = std::make_unique<TCameraRecord>();
        given->Interior.Ck = -7;
        given->CameraType = 2;
        slot.SetOwned(std::move(given));
        // Status starts at -5, so a reader that never sets it fails the check for 0.
        int status = -5;
        // Every case sits between a Camera line and a Type=1 line. Camera keys that do not read
        // are skipped without being reported, so status is expected to be 0.
        ReadCameraFile(file("c.cam", QByteArray("Camera=c\r\n") + c.line + "\r\nType=1\r\n"), slot, false,
                       status);
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(slot.Camera);
        EXPECT_EQ(slot.Camera->Interior.Ck, c.ck);
        EXPECT_EQ(slot.Camera->CameraType, 1);  // read on after the line
        EXPECT_TRUE(std::isfinite(slot.Camera->Interior.Px));
        // Sx is expected to be 0 in every case, the Sx=1e10 one included.
        EXPECT_EQ(slot.Camera->Interior.Sx, 0);
    }
    TCameraSlot slot;
    int status = -5;
    ReadCameraFile(file("w.cam", utf16le("Camera=c\r\nCk=20\r\n")), slot, false, status);
    EXPECT_EQ(status, tsReadError);
}

TEST_F(GarbledNumbers, ImageBlockKeysAndValueLinesAreRefused)
{
    // The cases follow a valid block giving focal 30, -10 on the PrincipalPoint line and X0 1. An
    // expected 30, -10 or 1 means the case's value was refused. An X0 of 5 means the first line of
    // a spoiled ExteriorOrient block still took effect.
    struct Case {
        const char* lines;
        int status;
        double focal, ck, x0;
    };
    const Case cases[] = {
        {"FocalLength=24,5", 1004, 30, -10, 1},
        {"FocalLength=1e400", 1004, 30, -10, 1},
        {"FocalLength=nan", 1004, 30, -10, 1},
        {"PrincipalPoint=3\r\n-35,5 0,25 0", 1004, 30, -10, 1},
        {"PrincipalPoint=3\r\n-35.5 1e400 0", 1004, 30, -10, 1},
        {"PrincipalPoint=3\r\n1e400 0 0", 1004, 30, -10, 1},
        // The line that does not read is left out; the lines around it are each their own value.
        {"ExteriorOrient=6\r\n5\r\n2\r\n3\r\nnan\r\n0\r\n0", 1004, 30, -10, 5},
        {"ExteriorOrient=6\r\n5\r\n2\r\n3\r\n0,5\r\n0\r\n0", 1004, 30, -10, 5},
        {"StationNumber=1e3", 1004, 30, -10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ResetProgramState();
        // Every file ends with ImageWidth=4000, which is expected in Interior.Sx.
        const QString path = file("blocks.tvj", QByteArray("ImageNumber=3\r\nFocalLength=30\r\nPrincipalPoint=3\r\n"
                                                           "-10 0 0\r\nExteriorOrient=6\r\n1\r\n2\r\n3\r\n0\r\n0\r\n0\r\n") +
                                                    c.lines + "\r\nImageWidth=4000\r\n");
        TTextFile f;
        ASSERT_EQ(f.Open(path, tmRead), 0);
        TParameterReader reader(f);
        int status = 0;
        TImageRecord* image = nullptr;
        QString line;
        // ReadImageKeyword gets the reader so it can take the counted value lines after
        // PrincipalPoint= or ExteriorOrient=. Status and the current image carry across calls.
        while (reader.ReadRawLine(line))
            ReadImageKeyword(reader, line, 0, status, image, false, 0, dir.path());
        EXPECT_EQ(status, c.status);
        // A refusal is reported in status but does not drop the image.
        ASSERT_EQ(ProjectImages.Count(), 1);
        const ImageParameterSet& o = ProjectImages.Object(0)->Orientation;
        EXPECT_EQ(o.Interior.Focal, c.focal);
        EXPECT_EQ(o.Interior.Ck, c.ck);
        EXPECT_EQ(o.Exterior.X0, c.x0);
        EXPECT_EQ(o.Interior.Sx, 4000);  // the lines after it are read
    }

    // An image number that does not read ends the image: its block goes nowhere.
    ResetProgramState();
    TTextFile f;
    ASSERT_EQ(f.Open(file("n.tvj", "ImageNumber=3\r\nFocalLength=30\r\nImageNumber=1e9\r\nFocalLength=50\r\n"), tmRead), 0);
    TParameterReader reader(f);
    int status = 0;
    TImageRecord* image = nullptr;
    QString line;
    while (reader.ReadRawLine(line))
        ReadImageKeyword(reader, line, 0, status, image, false, 0, dir.path());
    // The unreadable number sets the same status as the refused keys. The FocalLength=50 after it
    // does not reach image 3, which keeps 30.
    EXPECT_EQ(status, 1004);
    ASSERT_EQ(ProjectImages.Count(), 1);
    EXPECT_EQ(ProjectImages.Object(0)->Orientation.Interior.Focal, 30);
}

TEST_F(GarbledNumbers, ObjectFileRefusesAndCountsLinesAndKeepsTheRest)
{
    using namespace std::literals;
    // Point 2 is always the last and valid, so one stored point means only the bad line was
    // dropped.
    struct Case {
        const char* name;
        std::string_view text;
        int status;
        int points;
    };
    const Case cases[] = {
        {"decimal comma", "Body B\n1 1,5 2,5 3,5\n2 1 2 3\n"sv, 1004, 1},
        {"too large", "Body B\n1 1e400 2 3\n2 1 2 3\n"sv, 1004, 1},
        {"NaN", "Body B\n1 1 nan 3\n2 1 2 3\n"sv, 1004, 1},
        {"infinite", "Body B\n1 1 2 -inf\n2 1 2 3\n"sv, 1004, 1},
        {"mistyped deviation", "Body B\n1 1 2 3 0.1 0.1.1 0.1 0\n2 1 2 3\n"sv, 1004, 1},
        {"number beyond an integer", "Body B\n1e12 1 2 3\n2 1 2 3\n"sv, 1004, 1},
        {"unit carries out of range", "Unit km\nBody B\n1 1e305 2 3\n2 1 2 3\n"sv, 1004, 1},
        {"value line of a key", "Body B\n2 1 2 3\nBodyRotation 3\n1 0 0\n0 nan 0\n0 0 1\n"sv, 1004, 1},
        {"words are no point", "Body B\nPoint a b c\n2 1 2 3\n"sv, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBodyStructure bodies;
        Transformation3D identity;
        // As with the camera file, -5 shows whether the reader sets the status at all.
        int status = -5;
        const QString path = file("o.xyz", QByteArray(c.text.data(), qsizetype(c.text.size())));
        TBodyRecord* body = ReadObjectFile(path, &bodies, nullptr, ofInternal, status, identity, nullptr);
        EXPECT_EQ(status, c.status);
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(bodies.Count(), 1);
        ASSERT_TRUE(body->Points);
        ASSERT_EQ(int(body->Points->Points.size()), c.points);
        for (const ObjectPointRecord& p : body->Points->Points)
            EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
        EXPECT_EQ(body->Points->Points.back().PointNumber, 2);
        // A refused key leaves its field as it was (all zeros; the file's first row would give 1).
        EXPECT_EQ(body->BodyRotation(1, 1), 0.0);
    }
    TBodyStructure bodies;
    Transformation3D identity;
    int status = -5;
    // For the UTF-16 file, no body is returned, the status is tsReadError and nothing is added to
    // the structure.
    EXPECT_EQ(ReadObjectFile(file("w.xyz", utf16le("Body B\n1 1 2 3\n")), &bodies, nullptr, ofInternal, status,
                             identity, nullptr),
              nullptr);
    EXPECT_EQ(status, tsReadError);
    EXPECT_EQ(bodies.Count(), 0);
}

// A file in plain X Y Z columns of a few hundred thousand points reads in full, whatever the room
// it first sets aside for them.
TEST_F(GarbledNumbers, LargeObjectFilesReadEveryPoint)
{
    // Each line holds i, i * 0.5, 2 and 3, so the last point's X is 100000.
    QByteArray text = "Body Big\n";
    constexpr int count = 200000;
    for (int i = 1; i <= count; ++i)
        text += QByteArray::number(i) + ' ' + QByteArray::number(i * 0.5) + " 2 3\n";
    TBodyStructure bodies;
    Transformation3D identity;
    int status = -5;
    TBodyRecord* body = ReadObjectFile(file("big.xyz", text), &bodies, nullptr, ofInternal, status, identity, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(int(body->Points->Points.size()), count);
    EXPECT_EQ(body->Points->Points.back().X, count * 0.5);
    // The room set aside for the points must end up no more than twice the number actually read.
    EXPECT_LE(body->Points->Points.capacity(), size_t(count) * 2);
}

}  // namespace
