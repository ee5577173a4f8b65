// The native camera file, the import dispatcher and the camera writer.
#include "CameraFile.h"

#include "ImageRecord.h"
#include "InteriorOrientation.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "StringUnit.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <numbers>

namespace {

QString cameraSample(const char* name)
{
    return QStringLiteral(TEVO_TEST_DATA_DIR "/cameras/") + QLatin1String(name);
}

class CameraFile : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Reads a file of the given text into a new record.
    const TCameraRecord& readText(const QByteArray& text)
    {
        folder.write(QStringLiteral("t.cam"), text);
        slot.Clear();
        ReadCameraFile(folder.file(QStringLiteral("t.cam")), slot, false, status);
        return *slot.Camera;
    }

    TempFolder folder;
    TCameraSlot slot;
    int status = -12345;
};

// A camera with every written field set to a value of its own.
std::unique_ptr<TCameraRecord> fullCamera(const QString& lensMap)
{
    auto camera = std::make_unique<TCameraRecord>();
    camera->Camera = QStringLiteral("Test camera 1");
    camera->Picture = QStringLiteral("camera.jpg");
    camera->CameraType = 1;
    camera->FormatName = QStringLiteral("mm");
    InteriorOrientation& io = camera->Interior;
    io.TransMode = 4;  // not the type's default 3
    io.FormatXmin = -18.123456789012345;
    io.FormatYmin = -12.5;
    io.FormatXmax = 18.25;
    io.FormatYmax = 12.0625;
    io.Px = 0.00601234567890123;
    io.Py = 0.00598765432109876;
    io.Sx = 6016;
    io.Sy = 4016;
    double v = 1.0;
    for (double* field : {&io.Xh, &io.Yh, &io.R0, &io.K0, &io.A1, &io.A2, &io.A3, &io.A4, &io.A5, &io.A6, &io.A7,
                          &io.B1, &io.B2, &io.C1, &io.C2, &io.C3, &io.Pr, &io.Ps}) {
        v *= -0.37;
        *field = v * 1.234567890123456;
    }
    io.Ck = -35.12345678901234;
    io.Model = 2;
    io.Focal = 35.0;
    io.LensMap = lensMap;
    for (int i = 0; i < 4; ++i) {
        ImagePointRecord mark;
        mark.PointNumber = 1001 + i;
        mark.X = (i % 2 ? 1 : -1) * 17.123456789;
        mark.Y = (i < 2 ? 1 : -1) * 11.987654321;
        camera->Fiducials.push_back(mark);
    }
    camera->FiducialCount = 4;
    camera->Text = std::make_shared<QStringList>(
        QStringList{QStringLiteral("first line"), QStringLiteral("  Ck=12 inside the text"), QString()});
    camera->Modified = true;
    return camera;
}

void expectNear15(double a, double b)
{
    EXPECT_NEAR(a, b, std::fabs(b) * 1e-14 + 1e-300) << a << " vs " << b;
}

TEST_F(CameraFile, WrittenCameraReadsBackWithEveryField)
{
    folder.write(QStringLiteral("lens.txt"), "0 0\n1.5 0.002\n3 0.004\n");
    const auto camera = fullCamera(folder.file(QStringLiteral("lens.txt")));
    SetDecimalSign(QLatin1Char(','));  // the file keeps "."
    const QString name = folder.file(QStringLiteral("full.cam"));
    WriteCameraFile(name, camera.get(), status);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(camera->Modified);

    ReadCameraFile(name, slot, false, status);
    ASSERT_EQ(status, 0);
    const TCameraRecord& back = *slot.Camera;
    const InteriorOrientation& a = camera->Interior;
    const InteriorOrientation& b = back.Interior;
    EXPECT_EQ(back.Camera, camera->Camera);
    EXPECT_EQ(back.Picture, camera->Picture);
    EXPECT_EQ(back.CameraType, 1);
    // The transformation is not written: it comes back as the type's own.
    EXPECT_FALSE(folder.read(QStringLiteral("full.cam")).contains("Trans="));
    EXPECT_EQ(b.TransMode, GetDefaultInteriorTransformation(1));
    EXPECT_EQ(back.FormatName, camera->FormatName);
    for (auto [x, y] : {std::pair{b.FormatXmin, a.FormatXmin}, {b.FormatYmin, a.FormatYmin},
                        {b.FormatXmax, a.FormatXmax}, {b.FormatYmax, a.FormatYmax}, {b.Px, a.Px}, {b.Py, a.Py},
                        {b.Ck, a.Ck}, {b.Xh, a.Xh}, {b.Yh, a.Yh}, {b.R0, a.R0}, {b.K0, a.K0}, {b.A1, a.A1},
                        {b.A2, a.A2}, {b.A3, a.A3}, {b.A4, a.A4}, {b.A5, a.A5}, {b.A6, a.A6}, {b.A7, a.A7},
                        {b.B1, a.B1}, {b.B2, a.B2}, {b.C1, a.C1}, {b.C2, a.C2}, {b.C3, a.C3}, {b.Pr, a.Pr},
                        {b.Ps, a.Ps}, {b.Focal, a.Focal}})
        expectNear15(x, y);
    EXPECT_NEAR(b.FormatWidth, a.FormatXmax - a.FormatXmin, 1e-13);
    EXPECT_NEAR(b.FormatHeight, a.FormatYmax - a.FormatYmin, 1e-13);
    EXPECT_EQ(b.Sx, 6016);
    EXPECT_EQ(b.Sy, 4016);
    EXPECT_EQ(b.Model, 2);
    EXPECT_EQ(b.LensMap, a.LensMap);
    ASSERT_EQ(b.LensMapTable.size(), 3u);
    EXPECT_DOUBLE_EQ(b.LensMapTable[2].Y, 0.004);
    EXPECT_EQ(back.FiducialCount, 4);
    ASSERT_EQ(back.Fiducials.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.Fiducials[i].PointNumber, camera->Fiducials[i].PointNumber);
        expectNear15(back.Fiducials[i].X, camera->Fiducials[i].X);
        expectNear15(back.Fiducials[i].Y, camera->Fiducials[i].Y);
    }
    ASSERT_NE(back.Text, nullptr);
    EXPECT_EQ(*back.Text, *camera->Text);
    EXPECT_FALSE(back.Modified);
    EXPECT_EQ(back.CameraFile, name);
}

TEST_F(CameraFile, PrincipalDistanceAndFocalSigns)
{
    const struct {
        const char* text;
        double ck;
        double focal;
        double pr;
    } cases[] = {
        {"camera=a\nck=20\nfocal=-35\n", -20.0, 35.0, 0.0},
        {"Camera=a\nCK=-20\nFocal=0\n", -20.0, 0.0, 0.0},
        // A panorama without radius: the radius from the format width, the principal distance its value.
        {"Camera=p\nType=3\nCk=-5\nPr=0\nFormat=pixel\n-100 -10 100 10\n", 200.0 / (2.0 * std::numbers::pi), 0.0,
         200.0 / (2.0 * std::numbers::pi)},
        {"Camera=p\nType=3\nCk=-5\nPr=3183.0988618379\n", 3183.0988618379, 0.0, 3183.0988618379},
    };
    for (const auto& c : cases) {
        const TCameraRecord& camera = readText(c.text);
        ASSERT_EQ(status, 0) << c.text;
        EXPECT_DOUBLE_EQ(camera.Interior.Ck, c.ck) << c.text;
        EXPECT_DOUBLE_EQ(camera.Interior.Focal, c.focal) << c.text;
        EXPECT_DOUBLE_EQ(camera.Interior.Pr, c.pr) << c.text;
    }
    EXPECT_NEAR(readText(cases[2].text).Interior.Pr, 31.83, 0.005);
}

TEST_F(CameraFile, PanoramaCameraThroughTheNativeFile)
{
    ImportPanoramaCamera(cameraSample("panorama.txt"), slot, false, status);
    ASSERT_EQ(status, 0);
    const QString name = folder.file(QStringLiteral("pano.cam"));
    WriteCameraFile(name, slot.Camera, status);
    ASSERT_EQ(status, 0);
    TCameraSlot back;
    ReadCameraFile(name, back, false, status);
    ASSERT_EQ(status, 0);
    const InteriorOrientation& io = back.Camera->Interior;
    EXPECT_EQ(back.Camera->CameraType, 3);
    EXPECT_NEAR(io.Pr, 10000.0 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(io.Ck, io.Pr, 1e-12);
    EXPECT_NEAR(io.Ps, 2.0 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(io.Yh, 100.0, 1e-12);
    EXPECT_NEAR(io.FormatXmax, 19999.5, 1e-9);
}

TEST_F(CameraFile, TransformationTypeFollowsTheLastLine)
{
    EXPECT_EQ(readText("Camera=a\nType=7\nTrans=3\n").Interior.TransMode, 3);
    EXPECT_EQ(readText("Camera=a\nType=7\n").Interior.TransMode, 8);
    EXPECT_EQ(readText("Camera=a\nTrans=3\nType=7\n").Interior.TransMode, 8);

    // A save keeps the type; the transformation read back is the type's.
    TCameraRecord camera;
    InitCameraRecord(camera, 7);
    camera.Camera = QStringLiteral("projective");
    camera.Interior.TransMode = 2;
    const QString name = folder.file(QStringLiteral("t2.cam"));
    WriteCameraFile(name, &camera, status);
    ASSERT_EQ(status, 0);
    slot.Clear();
    ReadCameraFile(name, slot, false, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(slot.Camera->CameraType, 7);
    EXPECT_EQ(slot.Camera->Interior.TransMode, 8);
}

TEST_F(CameraFile, MarkCountWithoutMarksLeavesTheTextAlone)
{
    for (uint8_t type : {uint8_t(2), uint8_t(4)}) {  // reseau and aerial presets: a count, no marks yet
        TCameraRecord camera;
        InitCameraRecord(camera, type);
        camera.Camera = QStringLiteral("preset");
        camera.Text = std::make_shared<QStringList>(QStringList{QStringLiteral("12 1.0 2.0"), QStringLiteral("note")});
        const QString name = folder.file(QStringLiteral("preset.cam"));
        WriteCameraFile(name, &camera, status);
        ASSERT_EQ(status, 0);
        slot.Clear();
        ReadCameraFile(name, slot, false, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(slot.Camera->FiducialCount, camera.FiducialCount);
        EXPECT_TRUE(slot.Camera->Fiducials.empty());
        ASSERT_NE(slot.Camera->Text, nullptr);
        EXPECT_EQ(*slot.Camera->Text, *camera.Text);
    }

    // More marks than the count: the count and as many marks are written.
    auto camera = fullCamera(QString());
    camera->FiducialCount = 2;
    const QString name = folder.file(QStringLiteral("two.cam"));
    WriteCameraFile(name, camera.get(), status);
    slot.Clear();
    ReadCameraFile(name, slot, false, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(slot.Camera->FiducialCount, 2);
    EXPECT_EQ(slot.Camera->Fiducials.size(), 2u);

    // A count above the marks there are: the marks present decide, then the keys go on.
    const TCameraRecord& short_ = readText("Camera=a\nFiducials=3\n1 -1.0 1.0\n\n2 1.0 1.0\nText=1\nline\nSx=10\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(short_.FiducialCount, 2);
    EXPECT_EQ(short_.Fiducials.size(), 2u);
    ASSERT_NE(short_.Text, nullptr);
    EXPECT_EQ(short_.Text->size(), 1);
    EXPECT_EQ(short_.Interior.Sx, 10);
}

TEST_F(CameraFile, FaultyFiles)
{
    readText("# no camera\nCk=20\n");
    EXPECT_EQ(status, -1);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Ck, 20.0);  // what was read stays, unadjusted

    EXPECT_TRUE(CameraImportMessage(0, QStringLiteral("a.cam")).isEmpty());

    // A listed camera read again from a file with a damaged value takes the rest; that field keeps its value.
    folder.write(QStringLiteral("l.cam"), "Camera=listed\nCk=30\nSx=7\n");
    slot.Clear();
    ReadCameraFile(folder.file(QStringLiteral("l.cam")), slot, true, status);
    ASSERT_EQ(status, 0);
    TCameraRecord* listed = slot.Camera;
    folder.write(QStringLiteral("l.cam"), "Camera=listed\nCk=40\nSx=-1\n");
    ReadCameraFile(folder.file(QStringLiteral("l.cam")), slot, true, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectCameras.Object(0), listed);
    EXPECT_DOUBLE_EQ(listed->Interior.Ck, -40.0);
    EXPECT_EQ(listed->Interior.Sx, 7);
    ResetProgramState();

    slot.Clear();
    ReadCameraFile(folder.file(QStringLiteral("missing.cam")), slot, true, status);
    EXPECT_EQ(status, 2);
    ASSERT_NE(slot.Camera, nullptr);  // the new record is handed back unchanged
    EXPECT_EQ(ProjectCameras.Count(), 0);
    EXPECT_TRUE(CameraImportMessage(status, QStringLiteral("m.cam")).endsWith(QStringLiteral("error 2 (File not found)")));

    // A read error half-way (binary data: more than a line's worth of bytes with NULs) takes nothing either.
    folder.write(QStringLiteral("cut.cam"), QByteArray("Camera=cut\nCk=20\n") + QByteArray(2 << 20, '\0') + "Sx=10\n");
    slot.Clear();
    ReadCameraFile(folder.file(QStringLiteral("cut.cam")), slot, true, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ProjectCameras.Count(), 0);

    // A nil camera: nothing happens.
    status = 55;
    WriteCameraFile(folder.file(QStringLiteral("x.cam")), nullptr, status);
    EXPECT_EQ(status, 55);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("x.cam"))));
}

// A value that does not read, or lies outside its range, keeps the field's previous value and the rest is
// read: the camera is taken, and each such line is named with its number and text.
TEST_F(CameraFile, DamagedValuesKeepTheFieldAndAreNamed)
{
    const QString window = QStringLiteral("the four numbers of the format window that follow do not read");
    const QString unreadable = QLatin1String(NoteUnreadable);
    const QString outOfRange = QLatin1String(NoteOutOfRange);
    const QString markLeftOut = unreadable + QStringLiteral("; the mark is left out");
    const auto metAgain = [](int first) {
        return QStringLiteral("the key stands in line %1 already; the line is left out").arg(first);
    };
    struct Note {
        int line;
        const char* text;
        QString why;
    };
    const struct {
        const char* text;
        std::vector<Note> notes;
        std::function<void(const TCameraRecord&)> check;
    } cases[] = {
        {"Camera=a\nType=8\nSx=10\n", {{2, "Type=8", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.CameraType, 2); }},
        {"Camera=a\nModel=300\nSx=10\n", {{2, "Model=300", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Interior.Model, 1); }},
        {"Camera=a\nTrans=9\nSx=10\n", {{2, "Trans=9", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Interior.TransMode, 5); }},
        {"Camera=a\nFiducials=-1\nSx=10\n", {{2, "Fiducials=-1", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.FiducialCount, 7); }},
        {"Camera=a\nText=-4\nSx=10\n", {{2, "Text=-4", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Text, nullptr); }},
        {"Camera=a\nSy=-4\nSx=10\n", {{2, "Sy=-4", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Interior.Sy, 33); }},
        // A focal length beyond 1 km (either sign) is no lens; 1 km itself is taken.
        {"Camera=a\nFocal=2147483648\nSx=10\n", {{2, "Focal=2147483648", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Interior.Focal, 50.0); }},
        {"Camera=a\nFocal=-1000000.5\nSx=10\n", {{2, "Focal=-1000000.5", outOfRange}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Interior.Focal, 50.0); }},
        {"Camera=a\nFocal=-1000000\nSx=10\n", {},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Interior.Focal, 1e6); }},
        {"Camera=a\nFormat=mm\n1 2\nSx=10\n", {{2, "Format=mm", window}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.FormatName, QStringLiteral("mm"));
             EXPECT_EQ(c.Interior.FormatXmax, 9.0);  // the window keeps its values
         }},
        {"Camera=a\nType=x\nCk=20\nCk=abc\nPx=1,5,5\nFocal=\nSx=10\n",
         {{2, "Type=x", unreadable}, {4, "Ck=abc", metAgain(3)}, {5, "Px=1,5,5", unreadable}, {6, "Focal=", unreadable}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.CameraType, 2);
             EXPECT_EQ(c.Interior.Ck, -20.0);  // the line before
             EXPECT_EQ(c.Interior.Px, 0.25);
             EXPECT_EQ(c.Interior.Focal, 50.0);
         }},
        {"Camera=a\nFiducials=3\n1 1.5 2.5\n2 nan 2.5\n3 4.5 5.5\nSx=10\n", {{4, "2 nan 2.5", markLeftOut}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.FiducialCount, 2);
             ASSERT_EQ(c.Fiducials.size(), 2u);
             EXPECT_EQ(c.Fiducials[1].PointNumber, 3);
         }},
        // A word in place of x, and a line cut after x: neither takes the next column or a zero for a coordinate.
        {"Camera=a\nFiducials=4\n1 1.5 2.5\n2 abc 3.0E+0000\n3 3.0E+0000\n4 4.5 5.5\nSx=10\n",
         {{4, "2 abc 3.0E+0000", markLeftOut}, {5, "3 3.0E+0000", markLeftOut}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.FiducialCount, 2);
             ASSERT_EQ(c.Fiducials.size(), 2u);
             EXPECT_EQ(c.Fiducials[0].PointNumber, 1);
             EXPECT_EQ(c.Fiducials[1].PointNumber, 4);
             EXPECT_EQ(c.Fiducials[1].X, 4.5);
         }},
        // A lens map that is not there keeps its name for the next write, with no table.
        {"Camera=a\nLensMap=none.map\nSx=10\n", {{2, "LensMap=none.map", QStringLiteral("the lens map file does not exist")}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.Interior.LensMap, QStringLiteral("none.map"));
             EXPECT_TRUE(c.Interior.LensMapTable.empty());
         }},
        {"Camera=a\nFiducials=4\n1 1.5 2.5\n2 4.5 5.5\nSx=10\n",
         {{2, "Fiducials=4", QStringLiteral("the file holds 2 of 4 mark lines; those are read")}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.FiducialCount, 2);
             EXPECT_EQ(c.Fiducials.size(), 2u);
             EXPECT_EQ(c.Interior.Sx, 10);
         }},
        // A key met again, with its value lines: named and left out, the first stays. Before, the
        // second value replaced the first without a word.
        {"Camera=a\nCk=20\nSx=10\nCk=7\n", {{4, "Ck=7", metAgain(2)}},
         [](const TCameraRecord& c) { EXPECT_EQ(c.Interior.Ck, -20.0); }},
        {"Camera=a\nSx=10\ncamera=b\n", {{3, "camera=b", metAgain(1)}}, [](const TCameraRecord&) {}},
        {"Camera=a\nFiducials=1\n1 1.5 2.5\nSx=10\nFiducials=2\n5 1 1\n6 2 2\n", {{5, "Fiducials=2", metAgain(2)}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.FiducialCount, 1);
             ASSERT_EQ(c.Fiducials.size(), 1u);
             EXPECT_EQ(c.Fiducials[0].PointNumber, 1);
         }},
        {"Camera=a\nText=1\nfirst\nSx=10\nText=1\nPx=9\n", {{5, "Text=1", metAgain(2)}},
         [](const TCameraRecord& c) {
             ASSERT_NE(c.Text, nullptr);
             EXPECT_EQ(*c.Text, QStringList{QStringLiteral("first")});
             EXPECT_EQ(c.Interior.Px, 0.25);  // a line of the text met again, not a key
         }},
        {"Camera=a\nFiducials=2\n1 1.5 2.5\n2 4.5 5.5\n3 6.5 7.5\nSx=10\n",
         {{2, "Fiducials=2", QStringLiteral("the file holds 3 of 2 mark lines; those are read")}},
         [](const TCameraRecord& c) {
             EXPECT_EQ(c.FiducialCount, 3);
             ASSERT_EQ(c.Fiducials.size(), 3u);
             EXPECT_EQ(c.Fiducials[2].PointNumber, 3);
             EXPECT_EQ(c.Interior.Sx, 10);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ResetProgramState();
        folder.write(QStringLiteral("t.cam"), c.text);
        const QString name = folder.file(QStringLiteral("t.cam"));
        TCameraSlot given;
        given.SetOwned(NewPlainCamera());
        TCameraRecord* record = given.Camera;
        record->Camera = QStringLiteral("given");
        record->CameraType = 2;
        record->Interior.Model = 1;
        record->Interior.TransMode = 5;
        record->Interior.Sy = 33;
        record->Interior.Px = 0.25;
        record->Interior.Focal = 50.0;
        record->Interior.FormatXmax = 9.0;
        record->FiducialCount = 7;
        const TReadNotes notes;
        ReadCameraFile(name, given, true, status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(ProjectCameras.Count(), 1);
        EXPECT_EQ(CurrentCamera, record);
        EXPECT_EQ(record->Camera, QStringLiteral("a"));
        EXPECT_EQ(record->Interior.Sx, 10);  // read on after the damaged line
        c.check(*record);
        ASSERT_EQ(notes.Notes().size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_EQ(notes.Notes()[i].File, name);
            EXPECT_EQ(notes.Notes()[i].Line, c.notes[i].line);
            EXPECT_EQ(notes.Notes()[i].Text, QLatin1String(c.notes[i].text));
            EXPECT_EQ(notes.Notes()[i].Why, c.notes[i].why);
        }

        // Through the dispatcher: one camera, no error.
        TCameraSlot imported;
        EXPECT_EQ(ImportCamera(name, imported, 0, status, true), 1);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(CameraImportMessage(status, name).isEmpty());
    }
    ResetProgramState();

    // A file without a camera names none of its values.
    const TReadNotes notes;
    readText("Ck=abc\n");
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(notes.Empty());
}

// A lens map file that is there but does not read is named; the camera keeps its name, so that the next
// write still names the map, and takes no part of its table.
TEST_F(CameraFile, ALensMapThatDoesNotReadKeepsItsNameForTheNextWrite)
{
    const struct {
        const char* name;
        QByteArray map;
        int error;
        int mapLine;  // the map's line named before the camera file's, 0 for none
    } cases[] = {
        {"a number that does not read", "0 0\n1 0.0O1\n2 0.002\n", 1004, 2},
        {"bytes that are no text", QByteArray("0 0\n") + QByteArray(2 << 20, '\0') + "\n", 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgramState();
        ASSERT_TRUE(folder.write(QStringLiteral("lens.map"), c.map));
        const QString map = folder.file(QStringLiteral("lens.map"));
        const TReadNotes notes;
        TCameraRecord camera = readText("Camera=a\nLensMap=" + map.toUtf8() + "\nSx=10\n");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(camera.Interior.LensMap, map);
        EXPECT_TRUE(camera.Interior.LensMapTable.empty());
        EXPECT_EQ(camera.Interior.Sx, 10);
        ASSERT_EQ(notes.Notes().size(), c.mapLine > 0 ? 2u : 1u) << notes.Text().toStdString();
        if (c.mapLine > 0) {
            EXPECT_EQ(notes.Notes().front().File, map);
            EXPECT_EQ(notes.Notes().front().Line, c.mapLine);
        }
        EXPECT_EQ(notes.Notes().back().File, folder.file(QStringLiteral("t.cam")));
        EXPECT_EQ(notes.Notes().back().Line, 2);
        EXPECT_TRUE(notes.Notes().back().Why.startsWith(QStringLiteral("the lens map file does not read: error ") +
                                                        QString::number(c.error)))
            << notes.Notes().back().Why.toStdString();

        const QString written = folder.file(QStringLiteral("again.cam"));
        WriteCameraFile(written, &camera, status);
        ASSERT_EQ(status, 0);
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("LensMap=" + map.toUtf8())) << "the next write names the map";
    }
}

TEST_F(CameraFile, BareFileNameIsKeptWithTheCurrentFolder)
{
    folder.write(QStringLiteral("bare.cam"), "Camera=bare\n");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    ReadCameraFile(QStringLiteral("bare.cam"), slot, false, status);
    QDir::setCurrent(previous);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(QFileInfo(slot.Camera->CameraFile).canonicalFilePath(),
              QFileInfo(folder.file(QStringLiteral("bare.cam"))).canonicalFilePath());
    EXPECT_TRUE(QDir::isAbsolutePath(slot.Camera->CameraFile));
}

TEST_F(CameraFile, ReadingIntoTheListReplacesACameraOfTheSameName)
{
    auto old = NewPlainCamera();
    old->Camera = QStringLiteral("Listed");
    TCameraRecord* oldRecord = AddProjectCamera(std::move(old));
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Camera = oldRecord;
    TImageRecord* imageRecord = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);

    folder.write(QStringLiteral("l.cam"), "Camera=listed\nCk=30\n");
    ReadCameraFile(folder.file(QStringLiteral("l.cam")), slot, true, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(slot.Owned, nullptr);
    EXPECT_EQ(slot.Camera, ProjectCameras.Object(0));
    EXPECT_EQ(CurrentCamera, slot.Camera);
    EXPECT_EQ(imageRecord->Camera, slot.Camera);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Ck, -30.0);

    // Reading again into the listed record keeps that record.
    TCameraRecord* listed = slot.Camera;
    folder.write(QStringLiteral("l.cam"), "Camera=listed\nCk=40\n");
    ReadCameraFile(folder.file(QStringLiteral("l.cam")), slot, true, status);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectCameras.Object(0), listed);
    EXPECT_DOUBLE_EQ(listed->Interior.Ck, -40.0);
}

TEST_F(CameraFile, ImportChoosesTheReaderByFormatCode)
{
    const struct {
        int code;
        const char* file;
        int result;
        const char* camera;
    } cases[] = {
        {1, "blank.ior", 2, "2"},
        {2, "tab.ior", 1, "7"},
        {6, "zatrix.ior", 1, "5"},
        {3, "p1.htm", 2, "p1 cam7"},
        {4, "panorama.txt", 1, "12"},
        {7, "lps.cam", 1, "Survey camera 15/23"},
        {10, "iwitness.txt", 1, "17"},
        {11, "agisoft_sensors.xml", 1, "Test camera 24mm"},
        {12, "agisoft_calibration.xml", 1, "Agisoft"},
        {13, "pix4d.txt", 1, "IMG_0042"},
    };
    for (const auto& c : cases) {
        ResetProgramState();
        TCameraSlot result;
        EXPECT_EQ(ImportCamera(cameraSample(c.file), result, c.code, status, true), c.result) << c.file;
        EXPECT_EQ(status, 0) << c.file;
        ASSERT_NE(result.Camera, nullptr) << c.file;
        EXPECT_EQ(result.Camera->Camera, QLatin1String(c.camera));
        EXPECT_EQ(ProjectCameras.Count(), c.result) << c.file;
        EXPECT_EQ(CurrentCamera, result.Camera);
    }

    // Native file through the dispatcher.
    folder.write(QStringLiteral("n.cam"), "Camera=native\n");
    slot.Clear();
    EXPECT_EQ(ImportCamera(folder.file(QStringLiteral("n.cam")), slot, 0, status, false), 1);
    EXPECT_EQ(slot.Camera->Camera, QStringLiteral("native"));

    // No reader: nothing happens.
    TCameraRecord* before = slot.Camera;
    for (int code : {5, 8, 9, 14, -1}) {
        status = 77;
        EXPECT_EQ(ImportCamera(cameraSample("blank.ior"), slot, code, status, true), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(slot.Camera, before);
    }
    // A reader that found nothing, and one that failed.
    folder.write(QStringLiteral("empty.txt"), "nothing here\n");
    EXPECT_EQ(ImportCamera(folder.file(QStringLiteral("empty.txt")), slot, 13, status, true), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ImportCamera(folder.file(QStringLiteral("empty.txt")), slot, 12, status, true), 0);
    EXPECT_EQ(status, StatusFieldUnreadable);
    EXPECT_EQ(ImportCamera(folder.file(QStringLiteral("empty.txt")), slot, 0, status, true), 0);
    EXPECT_EQ(status, -1);
}

TEST_F(CameraFile, SaveWritesTheFormatOfTheCode)
{
    auto camera = fullCamera(QString());
    camera->Camera = QStringLiteral("3");
    const QString native = folder.file(QStringLiteral("s.cam"));
    SaveCamera(native, camera.get(), 0, status, false);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(folder.read(QStringLiteral("s.cam")).startsWith("Camera=3\r\nPicture=camera.jpg\r\nType=1\r\nFormat=mm\r\n"));

    const QString numeric = folder.file(QStringLiteral("s.ior"));
    SaveCamera(numeric, camera.get(), 1, status, false);
    ASSERT_EQ(status, 0);
    SaveCamera(numeric, camera.get(), 6, status, true);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ImportCamera(numeric, slot, 1, status, false), 2);
    EXPECT_NEAR(slot.Camera->Interior.Ck, camera->Interior.Ck, 1e-13);

    status = 55;
    SaveCamera(folder.file(QStringLiteral("none.txt")), camera.get(), 3, status, false);
    EXPECT_EQ(status, 55);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("none.txt"))));
}

}  // namespace
