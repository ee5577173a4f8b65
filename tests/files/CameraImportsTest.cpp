// Cameras of other programs' files: the hand-made samples under tests/data/cameras, the numeric
// file's writer and reader, and the add step into the project's camera list.
#include "CameraImports.h"

#include "ImageRecord.h"
#include "CameraFile.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "StringUnit.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>
#include <utility>
#include <numbers>

namespace {

QString sample(const char* name)
{
    return QStringLiteral(TEVO_TEST_DATA_DIR "/cameras/") + QLatin1String(name);
}

class CameraImports : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    TempFolder folder;
    TCameraSlot slot;
    int status = -12345;
    int count = -1;
};

void expectFormat(const InteriorOrientation& io, double width, double height)
{
    EXPECT_DOUBLE_EQ(io.FormatXmin, -width / 2);
    EXPECT_DOUBLE_EQ(io.FormatXmax, width / 2);
    EXPECT_DOUBLE_EQ(io.FormatYmin, -height / 2);
    EXPECT_DOUBLE_EQ(io.FormatYmax, height / 2);
    EXPECT_DOUBLE_EQ(io.FormatWidth, width);
    EXPECT_DOUBLE_EQ(io.FormatHeight, height);
}

TEST_F(CameraImports, BlankIorReadsEveryCameraAndTakesWrappedValuesFromTheNextLine)
{
    ImportIorCameras(sample("blank.ior"), slot, 1, status, count, true);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(ProjectCameras.Count(), 2);
    const TCameraRecord* first = ProjectCameras.Find(QStringLiteral("1"));
    ASSERT_NE(first, nullptr);
    const InteriorOrientation& io = first->Interior;
    EXPECT_DOUBLE_EQ(io.Ck, -35.5);  // the sign as in the file
    EXPECT_DOUBLE_EQ(io.Xh, 0.012);
    EXPECT_DOUBLE_EQ(io.Yh, -0.034);
    EXPECT_DOUBLE_EQ(io.A1, -1.1e-4);
    EXPECT_DOUBLE_EQ(io.A2, 2.2e-7);
    EXPECT_DOUBLE_EQ(io.R0, 12.5);  // from the line after
    EXPECT_DOUBLE_EQ(io.A3, 3.3e-10);
    EXPECT_DOUBLE_EQ(io.B1, 1.1e-5);
    EXPECT_DOUBLE_EQ(io.B2, -2.2e-5);
    EXPECT_DOUBLE_EQ(io.C1, 3.0e-5);
    EXPECT_DOUBLE_EQ(io.C2, -4.0e-5);
    expectFormat(io, 36.0, 24.0);
    EXPECT_EQ(io.Sx, 6000);
    EXPECT_EQ(io.Sy, 4000);
    EXPECT_DOUBLE_EQ(io.Px, 0.006);
    EXPECT_DOUBLE_EQ(io.Py, 0.006);
    EXPECT_TRUE(first->Modified);

    // Code 1 takes A3 alone and skips the rest of the second line; counts may be reals.
    const TCameraRecord* second = ProjectCameras.Find(QStringLiteral("2"));
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(second->Interior.A3, 0.1);
    EXPECT_DOUBLE_EQ(second->Interior.A4, 0.0);
    EXPECT_EQ(second->Interior.Sx, 5616);
    EXPECT_EQ(slot.Camera, second);
    EXPECT_EQ(slot.Owned, nullptr);
    EXPECT_EQ(CurrentCamera, second);
}

TEST_F(CameraImports, FormatCodeDecidesHowManyTermsTheSecondLineHolds)
{
    ImportIorCameras(sample("zatrix.ior"), slot, 6, status, count, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(slot.Owned, nullptr);
    EXPECT_EQ(ProjectCameras.Count(), 0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.A3, 0.1);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.A4, 0.2);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.A5, 0.3);

    ImportIorCameras(sample("zatrix.ior"), slot, 1, status, count, false);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.A3, 0.1);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.A4, 0.0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.A5, 0.0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.B1, 1.0e-4);  // the skipped values did not shift the lines
}

TEST_F(CameraImports, TabLayoutStartsAfterTheFirstLineWithATab)
{
    ImportIorCameras(sample("tab.ior"), slot, 1, status, count, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    const InteriorOrientation& io = slot.Camera->Interior;
    EXPECT_EQ(slot.Camera->Camera, QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(io.Ck, -50.2);
    EXPECT_DOUBLE_EQ(io.R0, 15.0);
    EXPECT_DOUBLE_EQ(io.B1, 1.5e-6);
    EXPECT_DOUBLE_EQ(io.C2, -4.5e-6);
    EXPECT_DOUBLE_EQ(io.A3, 0.0);
    EXPECT_DOUBLE_EQ(io.Px, 0.012);
    expectFormat(io, 36.0, 24.0);
}

TEST_F(CameraImports, WrittenNumericFileReadsBackWithEveryWrittenField)
{
    TCameraRecord camera;
    camera.Camera = QStringLiteral("42");
    InteriorOrientation& io = camera.Interior;
    io.Ck = -35.123456789012345;
    io.Xh = 0.0123456789012345;
    io.Yh = -0.0987654321098765;
    io.A1 = -1.23456789012345e-4;
    io.A2 = 9.87654321098765e-8;
    io.A3 = -1.1e-11;
    io.R0 = 12.345;
    io.B1 = 3.3e-6;
    io.B2 = -4.4e-6;
    io.C1 = 5.5e-5;
    io.C2 = -6.6e-5;
    SetFullFrameFormat(io);
    io.Sx = 6000;
    io.Sy = 4000;
    SetDecimalSign(QLatin1Char(','));  // files keep "." whatever the program shows
    const QString name = folder.file(QStringLiteral("out.ior"));
    WriteIorCamera(name, &camera, false, status);
    ASSERT_EQ(status, 0);
    const QList<QByteArray> lines = folder.read(QStringLiteral("out.ior")).split('\n');
    EXPECT_TRUE(lines[0].startsWith("42  -999   -3.51234567890123E+0001  "));
    EXPECT_EQ(lines[4].trimmed(), QByteArray(" 3.60000000000000E+0001  2.40000000000000E+0001 6000 4000").trimmed());

    ImportIorCameras(name, slot, 1, status, count, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    const InteriorOrientation& back = slot.Camera->Interior;
    EXPECT_EQ(slot.Camera->Camera, QStringLiteral("42"));
    for (auto [a, b] : {std::pair{back.Ck, io.Ck}, {back.Xh, io.Xh}, {back.Yh, io.Yh}, {back.A1, io.A1},
                        {back.A2, io.A2}, {back.A3, io.A3}, {back.R0, io.R0}, {back.B1, io.B1},
                        {back.B2, io.B2}, {back.C1, io.C1}, {back.C2, io.C2}})
        EXPECT_NEAR(a, b, std::fabs(b) * 1e-14);
    expectFormat(back, 36.0, 24.0);
    EXPECT_EQ(back.Sx, 6000);
    EXPECT_EQ(back.Sy, 4000);

    // A positive principal distance (a panorama camera) keeps its sign.
    camera.Interior.Ck = 3183.0988618379;
    camera.Camera = QStringLiteral("panorama");  // no number: written as camera 1
    WriteIorCamera(name, &camera, true, status);
    ASSERT_EQ(status, 0);
    ImportIorCameras(name, slot, 1, status, count, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(slot.Camera->Camera, QStringLiteral("1"));
    EXPECT_NEAR(slot.Camera->Interior.Ck, 3183.0988618379, 1e-9);
}

TEST_F(CameraImports, NumericCameraWithoutPixelCountsKeepsPixelSizeZero)
{
    folder.write(QStringLiteral("z.ior"), "3 -999 -20 0 0 0 0 0\n0\n0 0\n0 0\n36 24 0 0\n");
    ImportIorCameras(folder.file(QStringLiteral("z.ior")), slot, 1, status, count, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(slot.Camera->Interior.Px, 0.0);
    EXPECT_EQ(slot.Camera->Interior.Py, 0.0);
}

TEST_F(CameraImports, InteriorOrientationFromTheFirstNumericCamera)
{
    InteriorOrientation io;
    io.A4 = io.A5 = 7.0;
    io.Pr = 99.0;  // not a field of the file: untouched
    ReadInteriorOrientationNumeric(sample("blank.ior"), io, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(io.CameraName, sample("blank.ior"));
    EXPECT_DOUBLE_EQ(io.Ck, -35.5);
    EXPECT_DOUBLE_EQ(io.Focal, 35.5);
    EXPECT_DOUBLE_EQ(io.R0, 12.5);
    EXPECT_DOUBLE_EQ(io.A4, 0.0);
    EXPECT_DOUBLE_EQ(io.A5, 0.0);
    EXPECT_DOUBLE_EQ(io.Px, 0.006);
    EXPECT_DOUBLE_EQ(io.Pr, 99.0);
    expectFormat(io, 36.0, 24.0);

    // Columns 0: the pixel size stays instead of becoming infinite.
    folder.write(QStringLiteral("z.ior"), "3 -999 -20 0 0 0 0 0\n0\n0 0\n0 0\n36 24 0 100\n");
    io.Px = 0.5;
    ReadInteriorOrientationNumeric(folder.file(QStringLiteral("z.ior")), io, status);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(io.Px, 0.5);
    EXPECT_DOUBLE_EQ(io.Py, 0.24);
}

// The one-camera reader takes columns and rows only as integers; the camera-list import rounds them.
TEST_F(CameraImports, InteriorOrientationTakesPixelCountsOnlyAsIntegers)
{
    const struct {
        const char* line5;
        bool reads;  // by the one-camera reader
        int listSx;  // columns of the camera-list import, -1: refused
    } cases[] = {
        {"36.0 24.0 4000 3000", true, 4000},      {"36.0 24.0 4000.6 3000.0", false, 4001},
        {"36.0 24.0 4000.0 3000", false, 4000},   {"36.0 24.0 4000 3000.4", false, 4000},
        {"36.0 24.0 -4000 3000", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line5);
        const QString name = folder.file(QStringLiteral("c.ior"));
        folder.write(QStringLiteral("c.ior"), QByteArray("3 -999 -20 0 0 0 0 0\n0\n0 0\n0 0\n") + c.line5 + "\n");
        InteriorOrientation io;
        io.Sx = 17;
        io.Ck = -5.0;
        status = 0;
        ReadInteriorOrientationNumeric(name, io, status);
        if (c.reads) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(io.Sx, 4000);
            EXPECT_EQ(io.Sy, 3000);
            EXPECT_DOUBLE_EQ(io.Px, 0.009);
        } else {
            EXPECT_NE(status, 0);
            EXPECT_EQ(io.Sx, 17);
            EXPECT_DOUBLE_EQ(io.Ck, -5.0);
        }
        ImportIorCameras(name, slot, 1, status, count, false);
        if (c.listSx < 0) {
            EXPECT_NE(status, 0);
        } else {
            ASSERT_EQ(status, 0);
            EXPECT_EQ(slot.Camera->Interior.Sx, c.listSx);
        }
    }
}

TEST_F(CameraImports, AxOriProtocolsInBothLanguages)
{
    // The file is named p1.htm: the cameras are "p1 cam" + their short name.
    ImportAxOriCameras(sample("p1.htm"), slot, false, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 2);  // the camera line behind "*** Ext" is not read
    EXPECT_EQ(slot.Camera->Camera, QStringLiteral("p1 cam7"));
    ImportAxOriCameras(sample("p1.htm"), slot, true, status, count);
    const TCameraRecord* cam3 = ProjectCameras.Find(QStringLiteral("p1 cam3"));
    ASSERT_NE(cam3, nullptr);
    const InteriorOrientation& io = cam3->Interior;
    EXPECT_DOUBLE_EQ(io.R0, 12.5);
    EXPECT_DOUBLE_EQ(io.Ck, -35.1234);
    EXPECT_DOUBLE_EQ(io.Focal, 35.1234);
    EXPECT_DOUBLE_EQ(io.Xh, 0.12);
    EXPECT_DOUBLE_EQ(io.Yh, -0.08);
    EXPECT_DOUBLE_EQ(io.A1, -1.234e-4);
    EXPECT_DOUBLE_EQ(io.A2, 5.6e-7);
    EXPECT_DOUBLE_EQ(io.B2, -2.0e-5);
    EXPECT_DOUBLE_EQ(io.C2, -4.0e-5);
    // Started from the preset of the first camera type.
    EXPECT_EQ(cam3->CameraType, 0);
    EXPECT_EQ(cam3->FormatName, QStringLiteral("mm"));
    EXPECT_EQ(cam3->Interior.TransMode, 1);

    ImportAxOriCameras(sample("axori_de.txt"), slot, false, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(slot.Camera->Camera, QStringLiteral("axori_de cam4"));
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Ck, -12.0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.R0, 8.0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.C2, -7.0e-5);
}

TEST_F(CameraImports, ProtocolCameraReplacesAListedOneInPlaceAndItsImagesFollow)
{
    auto other = NewPlainCamera();
    other->Camera = QStringLiteral("first");
    AddProjectCamera(std::move(other));
    auto old = NewPlainCamera();
    old->Camera = QStringLiteral("P1 CAM3");  // names compare without letter case
    TCameraRecord* oldRecord = AddProjectCamera(std::move(old));
    auto last = NewPlainCamera();
    last->Camera = QStringLiteral("last");
    AddProjectCamera(std::move(last));
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Camera = oldRecord;
    TImageRecord* imageRecord = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    CurrentCamera = oldRecord;

    ImportAxOriCameras(sample("p1.htm"), slot, true, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ProjectCameras.Count(), 4);
    EXPECT_EQ(ProjectCameras.Key(1).toLower(), QStringLiteral("p1 cam3"));
    EXPECT_DOUBLE_EQ(ProjectCameras.Object(1)->Interior.Ck, -35.1234);
    EXPECT_EQ(imageRecord->Camera, ProjectCameras.Object(1));
    EXPECT_EQ(ProjectCameras.Key(3), QStringLiteral("p1 cam7"));
    EXPECT_EQ(CurrentCamera, ProjectCameras.Object(3));
}

TEST_F(CameraImports, AxOriReaderStopsAtTheEndWithoutAVersionLine)
{
    folder.write(QStringLiteral("none.htm"), "no protocol here\nCamera: 3 (c/xh/yh/R0) 12.5\n");
    slot.SetOwned(NewPlainCamera());
    TCameraRecord* before = slot.Camera;
    ImportAxOriCameras(folder.file(QStringLiteral("none.htm")), slot, true, status, count);
    EXPECT_EQ(status, StatusFieldUnreadable);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(slot.Camera, before);
    EXPECT_EQ(ProjectCameras.Count(), 0);

    // A protocol without its section: nothing read, no error.
    folder.write(QStringLiteral("nosection.htm"), "Version 5 Protocol of bundle adjustment\nCamera: 3 (c/R0) 1\n");
    ImportAxOriCameras(folder.file(QStringLiteral("nosection.htm")), slot, true, status, count);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(CameraImports, BundlePanoramaCameras)
{
    ImportBundleCameras(sample("bundle.html"), slot, true, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    const TCameraRecord* camera = ProjectCameras.Find(QStringLiteral("Rundum 1"));
    ASSERT_NE(camera, nullptr);
    const InteriorOrientation& io = camera->Interior;
    EXPECT_EQ(camera->CameraType, 1);  // a new name in the list
    EXPECT_DOUBLE_EQ(io.Px, 0.005);
    EXPECT_DOUBLE_EQ(io.Py, 0.005);
    EXPECT_DOUBLE_EQ(io.Ck, -35.1234);  // the accuracy behind "+/-" is dropped
    EXPECT_DOUBLE_EQ(io.Focal, 35.1234);
    EXPECT_DOUBLE_EQ(io.Xh, 0.01);
    EXPECT_DOUBLE_EQ(io.Yh, -0.02);
    EXPECT_DOUBLE_EQ(io.A3, -3.5e-11);
    EXPECT_DOUBLE_EQ(io.B1, 4.5e-6);
    EXPECT_DOUBLE_EQ(io.C2, -7.5e-5);
    EXPECT_DOUBLE_EQ(io.R0, 14.0);

    // Read again: the listed camera is replaced and the new record keeps type 0.
    ImportBundleCameras(sample("bundle.html"), slot, true, status, count);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectCameras.Object(0)->CameraType, 0);
}

TEST_F(CameraImports, AgisoftCalibrationFile)
{
    ImportAgisoftCalibration(sample("agisoft_calibration.xml"), slot, false, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    const TCameraRecord& camera = *slot.Camera;
    const InteriorOrientation& io = camera.Interior;
    EXPECT_EQ(camera.Camera, QStringLiteral("Agisoft"));
    EXPECT_EQ(io.Px, 1.0);
    EXPECT_EQ(io.Py, 1.0);
    EXPECT_EQ(io.Sx, 6000);
    EXPECT_EQ(io.Sy, 4000);
    EXPECT_DOUBLE_EQ(io.Ck, 4012.5);  // positive, in pixels
    EXPECT_DOUBLE_EQ(io.Xh, 12.25);
    EXPECT_DOUBLE_EQ(io.Yh, -8.5);
    EXPECT_DOUBLE_EQ(io.A1, -0.0512);
    EXPECT_DOUBLE_EQ(io.A4, 0.0002);
    EXPECT_DOUBLE_EQ(io.B2, -0.00025);
    EXPECT_DOUBLE_EQ(io.C1, 0.5);
    EXPECT_DOUBLE_EQ(io.C2, -0.25);
    EXPECT_EQ(io.R0, 0.0);
    expectFormat(io, 6000.0, 4000.0);
    EXPECT_TRUE(camera.Modified);

    folder.write(QStringLiteral("c.xml"),
                 "<calibration>\n<sensor label=\"\">\n<sensor label=\"Named\">\n<width>10</width><height>8</height>\n"
                 "<pixel_width value>0.5<\n<k1>oops</k1>\n");
    ImportAgisoftCalibration(folder.file(QStringLiteral("c.xml")), slot, false, status, count);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(slot.Camera->Camera, QStringLiteral("Named"));
    EXPECT_EQ(slot.Camera->Interior.Sx, 10);
    EXPECT_EQ(slot.Camera->Interior.Sy, 8);  // the second tag of the line
    EXPECT_EQ(slot.Camera->Interior.Px, 0.5);
    EXPECT_EQ(slot.Camera->Interior.A1, 0.0);  // not a number: kept
    expectFormat(slot.Camera->Interior, 5.0, 8.0);
}

TEST_F(CameraImports, AgisoftSensorsFile)
{
    ImportAgisoftSensors(sample("agisoft_sensors.xml"), slot, true, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    const TCameraRecord* camera = ProjectCameras.Find(QStringLiteral("Test camera 24mm"));
    ASSERT_NE(camera, nullptr);
    const InteriorOrientation& io = camera->Interior;
    EXPECT_EQ(io.Sx, 5616);
    EXPECT_EQ(io.Sy, 3744);
    EXPECT_DOUBLE_EQ(io.Px, 0.0064);
    EXPECT_DOUBLE_EQ(io.Py, 0.0064);
    EXPECT_DOUBLE_EQ(io.Focal, 24.0);
    EXPECT_DOUBLE_EQ(io.Ck, 3790.2);
    EXPECT_DOUBLE_EQ(io.Xh, -10.5);
    EXPECT_DOUBLE_EQ(io.Yh, 6.25);
    EXPECT_DOUBLE_EQ(io.A2, 0.11);
    EXPECT_DOUBLE_EQ(io.B2, -0.0003);
    expectFormat(io, 5616 * 0.0064, 3744 * 0.0064);
    EXPECT_EQ(CurrentCamera, camera);
}

TEST_F(CameraImports, AgisoftFilesWithoutTheirStartLine)
{
    folder.write(QStringLiteral("x.xml"), "<document>\n<f>100</f>\n");
    folder.write(QStringLiteral("last.xml"), "<document>\n<calibration>");
    for (const char* name : {"x.xml", "last.xml"}) {
        ImportAgisoftCalibration(folder.file(QLatin1String(name)), slot, true, status, count);
        EXPECT_EQ(status, StatusFieldUnreadable) << name;
        EXPECT_EQ(count, 0);
    }
    ImportAgisoftSensors(folder.file(QStringLiteral("x.xml")), slot, true, status, count);
    EXPECT_EQ(status, StatusFieldUnreadable);
    EXPECT_EQ(ProjectCameras.Count(), 0);
    EXPECT_EQ(slot.Camera, nullptr);
}

// Writes a Pix4D text for a camera of known principal point, as that program describes it: the
// principal point as the pixel position it falls on.
QByteArray pix4dText(int sx, int sy, double fx, double fy, double cx, double cy)
{
    return QStringLiteral("camera model\nperspective\nIMG_1.jpg %1 %2\n%3 0 %5\n0 %4 %6\n0 0 1\n0.1 0.2 0.3\n0.4 0.5\n")
        .arg(sx)
        .arg(sy)
        .arg(fx)
        .arg(fy)
        .arg(cx)
        .arg(cy)
        .toUtf8();
}

TEST_F(CameraImports, Pix4dPrincipalPointLiesWhereTheImageSystemPutsIt)
{
    // A synthetic camera of 4000 x 3000 pixels whose principal point is 100 pixels right of and 60
    // pixels above the picture centre.
    const int sx = 4000, sy = 3000;
    const double xh = 100.0, yh = 60.0;
    TransParameterSet imageToPixel{};
    SetImageToPixelTransform(sx, sy, imageToPixel, 1.0, 1.0);
    ImagePointRecord principal, pixel;
    principal.X = xh;
    principal.Y = yh;
    AffineTransformPoint(principal, imageToPixel, pixel);
    ASSERT_DOUBLE_EQ(pixel.X, 2100.0);
    ASSERT_DOUBLE_EQ(pixel.Y, 1440.0);
    folder.write(QStringLiteral("p.txt"), pix4dText(sx, sy, 3000, 3002, pixel.X, pixel.Y));

    ImportPix4dCamera(folder.file(QStringLiteral("p.txt")), slot, false, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Xh, xh);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Yh, yh);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Ck, -3001.0);
}

TEST_F(CameraImports, Pix4dSampleFile)
{
    ImportPix4dCamera(sample("pix4d.txt"), slot, true, status, count);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, 1);
    const TCameraRecord* camera = ProjectCameras.Find(QStringLiteral("IMG_0042"));
    ASSERT_NE(camera, nullptr);
    const InteriorOrientation& io = camera->Interior;
    EXPECT_EQ(io.Sx, 4000);
    EXPECT_EQ(io.Sy, 3000);
    EXPECT_DOUBLE_EQ(io.Ck, -3001.0);
    EXPECT_DOUBLE_EQ(io.Focal, 3001.0);
    EXPECT_DOUBLE_EQ(io.Xh, 100.0);
    EXPECT_DOUBLE_EQ(io.Yh, 100.0);
    EXPECT_DOUBLE_EQ(io.A1, -0.12);
    EXPECT_DOUBLE_EQ(io.A3, -0.015);
    EXPECT_DOUBLE_EQ(io.B1, 0.0012);
    EXPECT_DOUBLE_EQ(io.B2, -0.0021);
    EXPECT_EQ(io.Px, 1.0);
    expectFormat(io, 4000.0, 3000.0);

    // A principal point at the picture centre.
    folder.write(QStringLiteral("c.txt"), pix4dText(4000, 3000, 3000, 3002, 2000, 1500));
    ImportPix4dCamera(folder.file(QStringLiteral("c.txt")), slot, false, status, count);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Ck, -3001.0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Xh, 0.0);
    EXPECT_DOUBLE_EQ(slot.Camera->Interior.Yh, 0.0);
}

TEST_F(CameraImports, Pix4dWithoutCameraModelReadsNothing)
{
    folder.write(QStringLiteral("n.txt"), "IMG_1.jpg 4000 3000\n");
    ImportPix4dCamera(folder.file(QStringLiteral("n.txt")), slot, true, status, count);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(slot.Camera, nullptr);
    // A name line without the picture size leaves the principal point undefined.
    folder.write(QStringLiteral("s.txt"), "camera model\n\nIMG_1.jpg\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n0 0\n");
    ImportPix4dCamera(folder.file(QStringLiteral("s.txt")), slot, true, status, count);
    EXPECT_EQ(status, StatusFieldUnreadable);
    EXPECT_EQ(ProjectCameras.Count(), 0);
}

TEST_F(CameraImports, PanoramaKeywordFile)
{
    ImportPanoramaCamera(sample("panorama.txt"), slot, false, status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(slot.Camera, nullptr);
    const TCameraRecord& camera = *slot.Camera;
    const InteriorOrientation& io = camera.Interior;
    EXPECT_EQ(camera.Camera, QStringLiteral("12"));
    EXPECT_EQ(camera.CameraType, 3);
    EXPECT_NEAR(io.Pr, 10000.0 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(io.Pr, 3183.1, 0.01);
    EXPECT_DOUBLE_EQ(io.Ck, io.Pr);
    EXPECT_DOUBLE_EQ(io.Focal, io.Pr);
    EXPECT_NEAR(io.Ps, 2.0 * std::numbers::pi, 1e-12);
    EXPECT_DOUBLE_EQ(io.Xh, 0.0);
    EXPECT_DOUBLE_EQ(io.Yh, 100.0);
    EXPECT_DOUBLE_EQ(io.FormatXmin, -0.5);
    EXPECT_DOUBLE_EQ(io.FormatXmax, 19999.5);
    EXPECT_DOUBLE_EQ(io.FormatYmin, -1500.0);
    EXPECT_DOUBLE_EQ(io.FormatYmax, 1500.0);
    EXPECT_DOUBLE_EQ(io.FormatWidth, 20000.0);
    EXPECT_DOUBLE_EQ(io.FormatHeight, 3000.0);
    EXPECT_EQ(io.Sx, 20000);
    EXPECT_EQ(io.Sy, 3000);
    EXPECT_EQ(io.Px, 1.0);

    // Without an angle per pixel there is no radius.
    folder.write(QStringLiteral("p.txt"), "BildNr=1\nPixel_Delta=0\n");
    ImportPanoramaCamera(folder.file(QStringLiteral("p.txt")), slot, true, status);
    EXPECT_EQ(status, StatusFieldUnreadable);
    EXPECT_EQ(ProjectCameras.Count(), 0);
}

TEST_F(CameraImports, LpsCameraText)
{
    ImportLpsCamera(sample("lps.cam"), slot, true, status);
    ASSERT_EQ(status, 0);
    const TCameraRecord* camera = ProjectCameras.Find(QStringLiteral("Survey camera 15/23"));
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->Interior.Ck, -153.456);
    EXPECT_DOUBLE_EQ(camera->Interior.Focal, 153.456);
    EXPECT_DOUBLE_EQ(camera->Interior.Xh, 0.012);
    EXPECT_DOUBLE_EQ(camera->Interior.Yh, -0.008);
    EXPECT_DOUBLE_EQ(camera->Interior.A1, -1.2e-5);
    EXPECT_DOUBLE_EQ(camera->Interior.A2, 3.4e-9);
    EXPECT_FALSE(camera->Modified);
    EXPECT_EQ(CurrentCamera, camera);
}

TEST_F(CameraImports, IWitnessCameraText)
{
    ImportIWitnessCamera(sample("iwitness.txt"), slot, false, status);
    ASSERT_EQ(status, 0);
    const TCameraRecord& camera = *slot.Camera;
    const InteriorOrientation& io = camera.Interior;
    EXPECT_EQ(camera.Camera, QStringLiteral("17"));
    EXPECT_EQ(io.Sx, 4288);
    EXPECT_EQ(io.Sy, 2848);
    EXPECT_DOUBLE_EQ(io.Px, 0.0055);
    EXPECT_DOUBLE_EQ(io.Py, 0.0055);
    expectFormat(io, 4288 * 0.0055, 2848 * 0.0055);
    EXPECT_DOUBLE_EQ(io.Ck, -20.5);
    EXPECT_DOUBLE_EQ(io.Focal, 20.5);
    EXPECT_DOUBLE_EQ(io.Xh, 0.105);
    EXPECT_DOUBLE_EQ(io.Yh, -0.073);
    // The other program's distortion terms have the opposite sign.
    EXPECT_DOUBLE_EQ(io.A1, -1.5e-4);
    EXPECT_DOUBLE_EQ(io.A2, 2.5e-7);
    EXPECT_DOUBLE_EQ(io.A3, -3.5e-10);
    EXPECT_DOUBLE_EQ(io.B1, -4.5e-6);
    EXPECT_DOUBLE_EQ(io.B2, 5.5e-6);
    EXPECT_DOUBLE_EQ(io.C1, -6.5e-5);
    EXPECT_DOUBLE_EQ(io.C2, 7.5e-5);
    EXPECT_FALSE(camera.Modified);
}

// A value of a labelled file that does not read keeps the field as it was, the rest is read, the camera is
// taken, and the line is named with its number and text.
TEST_F(CameraImports, AValueThatDoesNotReadIsNamedAndTheRestTaken)
{
    const struct {
        const char* sample;
        int code;
        const char* line;  // the sample's line, as it stands
        const char* damaged;
        double InteriorOrientation::*kept;
        double keptValue;  // the field's start value (with a sign change still applied)
        double InteriorOrientation::*read;
        double readValue;  // a value of another line
        const char* camera = nullptr;  // the camera's name afterwards, where the case says
    } cases[] = {
        {"lps.cam", 7, "Focal Length: 153.456", "Focal Length: 15x.456", &InteriorOrientation::Ck, 0.0,
         &InteriorOrientation::A1, -1.2e-5},
        {"lps.cam", 7, "  x: 0.012", "  x: 0.0l2", &InteriorOrientation::Xh, 0.0, &InteriorOrientation::Yh, -0.008},
        {"iwitness.txt", 10, "K1 = 1.5e-4", "K1 = 1.5e-4x", &InteriorOrientation::A1, 0.0, &InteriorOrientation::A2,
         2.5e-7},
        {"agisoft_calibration.xml", 12, "  <k1>-0.0512</k1>", "  <k1>-0.05l2</k1>", &InteriorOrientation::A1, 0.0,
         &InteriorOrientation::A2, 0.0123},
        // A panorama field made from a key that does not read is made from the key's start value 0.
        {"panorama.txt", 4, "BildSektor_in_Pixel=20000", "BildSektor_in_Pixel=20000.5", &InteriorOrientation::FormatWidth,
         0.0, &InteriorOrientation::Yh, 100.0},
        {"panorama.txt", 4, "Bildhoehe_in_Pixel=3000", "Bildhoehe_in_Pixel=3000.0", &InteriorOrientation::FormatHeight,
         0.0, &InteriorOrientation::FormatWidth, 20000.0},
        {"panorama.txt", 4, "ZylinderHorizont=1400", "ZylinderHorizont=14OO", &InteriorOrientation::Yh, 1500.0,
         &InteriorOrientation::FormatHeight, 3000.0},
        {"panorama.txt", 4, "BildNr=12", "BildNr=12a", nullptr, 0.0, &InteriorOrientation::FormatWidth, 20000.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        QFile source(sample(c.sample));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = source.readAll().split('\n');
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed() == QByteArray(c.line).trimmed())
                at = i;
        ASSERT_GE(at, 0);
        lines[at] = c.damaged;
        ASSERT_TRUE(folder.write(QLatin1String(c.sample), lines.join('\n')));
        const QString name = folder.file(QLatin1String(c.sample));
        const TReadNotes notes;
        TCameraSlot taken;
        EXPECT_EQ(ImportCamera(name, taken, c.code, status, false), 1);
        EXPECT_EQ(status, 0);
        ASSERT_NE(taken.Camera, nullptr);
        if (c.kept)
            EXPECT_EQ(taken.Camera->Interior.*c.kept, c.keptValue);
        EXPECT_DOUBLE_EQ(taken.Camera->Interior.*c.read, c.readValue);
        if (c.camera)
            EXPECT_EQ(taken.Camera->Camera, QLatin1String(c.camera));
        ASSERT_EQ(notes.Notes().size(), 1u);
        EXPECT_EQ(notes.Notes()[0].File, name);
        EXPECT_EQ(notes.Notes()[0].Line, at + 1);
        EXPECT_EQ(notes.Notes()[0].Text, QString::fromLatin1(c.damaged).trimmed());
        EXPECT_EQ(notes.Notes()[0].Why, QLatin1String(NoteUnreadable));
    }
    // The samples as they are name nothing.
    const TReadNotes notes;
    for (const auto& [file, code] : {std::pair{"lps.cam", 7}, {"iwitness.txt", 10}, {"agisoft_calibration.xml", 12},
                                     {"agisoft_sensors.xml", 11}, {"panorama.txt", 4}}) {
        TCameraSlot taken;
        EXPECT_EQ(ImportCamera(sample(file), taken, code, status, false), 1) << file;
    }
    EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
}

// The adjustment protocols likewise: a damaged value of one camera keeps its preset and is named; that
// camera and the others are taken.
TEST_F(CameraImports, AProtocolValueThatDoesNotReadIsNamedAndTheCameraTaken)
{
    using CountingReader = void (*)(const QString&, TCameraSlot&, bool, int&, int&);
    const struct {
        const char* sample;
        CountingReader reader;
        const char* line;
        const char* damaged;
        const char* camera;
        double InteriorOrientation::*kept;
        double InteriorOrientation::*read;
        double readValue;
        int cameras;
    } cases[] = {
        {"p1.htm", ImportAxOriCameras, "   xh    :     0.1200    0.0010", "   xh    :     0.l200    0.0010",
         "p1 cam3", &InteriorOrientation::Xh, &InteriorOrientation::Yh, -0.08, 2},
        {"p1.htm", ImportAxOriCameras, "Camera: 3 (c/xh/yh/R0) 12.5", "Camera: 3 (c/xh/yh/R0) l2.5", "p1 cam3",
         &InteriorOrientation::R0, &InteriorOrientation::Ck, -35.1234, 2},
        {"bundle.html", ImportBundleCameras, "A2              :   2.5e-07 +/- 1.0e-09",
         "A2              :   2.5e-O7 +/- 1.0e-09", "Rundum 1", &InteriorOrientation::A2, &InteriorOrientation::A3,
         -3.5e-11, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        ResetProgramState();
        QFile source(sample(c.sample));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = source.readAll().split('\n');
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i] == QByteArray(c.line))
                at = i;
        ASSERT_GE(at, 0);
        lines[at] = c.damaged;
        ASSERT_TRUE(folder.write(QLatin1String(c.sample), lines.join('\n')));
        const QString name = folder.file(QLatin1String(c.sample));
        const TReadNotes notes;
        c.reader(name, slot, true, status, count);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, c.cameras);
        const TCameraRecord* camera = ProjectCameras.Find(QLatin1String(c.camera));
        ASSERT_NE(camera, nullptr);
        // The value a camera of its kind starts with.
        auto fresh = c.reader == ImportAxOriCameras ? std::make_unique<TCameraRecord>() : NewPlainCamera();
        if (c.reader == ImportAxOriCameras)
            InitCameraRecord(*fresh, 0);
        EXPECT_EQ(camera->Interior.*c.kept, fresh->Interior.*c.kept);
        EXPECT_DOUBLE_EQ(camera->Interior.*c.read, c.readValue);
        ASSERT_EQ(notes.Notes().size(), 1u);
        EXPECT_EQ(notes.Notes()[0].Line, at + 1);
        EXPECT_EQ(notes.Notes()[0].Text, QString::fromLatin1(c.damaged).trimmed());
    }
}

// A damaged value of a Pix4D text is named; the fields made from it keep the plain camera's value and the
// camera is taken with the rest.
TEST_F(CameraImports, APix4dValueThatDoesNotReadIsNamedAndTheCameraTaken)
{
    const struct {
        const char* line;
        const char* damaged;
        std::vector<double InteriorOrientation::*> kept;
    } cases[] = {
        {"3000.0 0.0 2100.0", "3000.0x 0.0 2100.0", {&InteriorOrientation::Ck, &InteriorOrientation::Focal}},
        {"0.0 3002.0 1400.0", "0.0 3002.0 1400.O", {&InteriorOrientation::Yh}},
        {"3000.0 0.0 2100.0", "3000.0 0.0", {&InteriorOrientation::Xh}},
        {"-0.12 0.08 -0.015", "-0.12 O.08 -0.015", {&InteriorOrientation::A2}},
        {"0.0012 -0.0021", "0.0012", {&InteriorOrientation::B2}},
        {"0.0 0.0 1.0", "0.0 0.0 one", {}},  // a value no field is made of
    };
    ImportPix4dCamera(sample("pix4d.txt"), slot, false, status, count);
    ASSERT_EQ(status, 0);
    const InteriorOrientation whole = slot.Camera->Interior;
    const auto plain = NewPlainCamera();
    const std::vector<double InteriorOrientation::*> all = {
        &InteriorOrientation::Ck, &InteriorOrientation::Focal, &InteriorOrientation::Xh, &InteriorOrientation::Yh,
        &InteriorOrientation::A1, &InteriorOrientation::A2,    &InteriorOrientation::A3, &InteriorOrientation::B1,
        &InteriorOrientation::B2, &InteriorOrientation::Px,    &InteriorOrientation::FormatWidth};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        ResetProgramState();
        QFile source(sample("pix4d.txt"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = source.readAll().split('\n');
        const qsizetype at = lines.indexOf(QByteArray(c.line));
        ASSERT_GE(at, 0);
        lines[at] = c.damaged;
        ASSERT_TRUE(folder.write(QStringLiteral("pix4d.txt"), lines.join('\n')));
        const TReadNotes notes;
        ImportPix4dCamera(folder.file(QStringLiteral("pix4d.txt")), slot, true, status, count);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 1);
        const TCameraRecord* camera = ProjectCameras.Find(QStringLiteral("IMG_0042"));
        ASSERT_NE(camera, nullptr);
        for (auto field : all) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), field) != c.kept.end();
            EXPECT_EQ(camera->Interior.*field, kept ? plain->Interior.*field : whole.*field);
        }
        ASSERT_EQ(notes.Notes().size(), 1u);
        EXPECT_EQ(notes.Notes()[0].Line, at + 1);
        EXPECT_EQ(notes.Notes()[0].Text, QString::fromLatin1(c.damaged));
    }
}

// A Bundle camera whose pixel size does not read (or is 0) is not taken: every pixel conversion of it
// would be infinite. It is named; the other cameras of the protocol are taken.
TEST_F(CameraImports, ABundleCameraWithoutPixelSizeIsNamedAndNotTaken)
{
    QFile source(sample("bundle.html"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    const QByteArray second = text.mid(text.indexOf("Panoramakamera-Parameter"))
                                  .replace("Rundum 1", "Rundum 2")
                                  .replace("</pre></body></html>\n", "");
    text.insert(text.indexOf("</pre>"), second);
    for (const char* damaged : {"0.OO50", "0.0"}) {
        SCOPED_TRACE(damaged);
        ResetProgramState();
        QByteArray file = text;
        file.replace(file.indexOf("0.0050"), 6, damaged);  // the first camera's
        ASSERT_TRUE(folder.write(QStringLiteral("b.html"), file));
        const TReadNotes notes;
        ImportBundleCameras(folder.file(QStringLiteral("b.html")), slot, true, status, count);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(ProjectCameras.Find(QStringLiteral("Rundum 1")), nullptr);
        const TCameraRecord* taken = ProjectCameras.Find(QStringLiteral("Rundum 2"));
        ASSERT_NE(taken, nullptr);
        EXPECT_DOUBLE_EQ(taken->Interior.Px, 0.005);
        ASSERT_EQ(notes.Notes().size(), 1u);
        EXPECT_EQ(notes.Notes()[0].Line, 7);
        EXPECT_TRUE(notes.Notes()[0].Text.contains(QLatin1String(damaged)));
        EXPECT_EQ(notes.Notes()[0].Why, QLatin1String(NotePixelSize));
    }
}

// A numeric camera file stops at a value that does not read; the cameras before it stay and the user
// is told the line and what was lost.
TEST_F(CameraImports, ANumericValueThatDoesNotReadIsNamedAndEndsTheReading)
{
    const struct {
        const char* sample;
        const char* line;
        const char* damaged;
        int cameras;
    } cases[] = {
        {"blank.ior", "0.1 0.2 0.3", "O.1 0.2 0.3", 1},
        {"blank.ior", "35.9424 23.9616 5616.0 3744.0", "35.9424 23.9616 -5616.0 3744.0", 1},
        {"blank.ior", "1 -999 -35.5 0.012 -0.034 -1.1e-4 2.2e-7", "1 -999 -35.5 0.012 -0.O34 -1.1e-4 2.2e-7", 0},
        {"tab.ior", "3.5e-6\t-4.5e-6", "3.5e-6\tx", 0},
        {"tab.ior", "36\t24\t3000\t2000", "36\t24\t-3000\t2000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        ResetProgramState();
        QFile source(sample(c.sample));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = source.readAll().split('\n');
        const qsizetype at = lines.indexOf(QByteArray(c.line));
        ASSERT_GE(at, 0);
        lines[at] = c.damaged;
        ASSERT_TRUE(folder.write(QLatin1String(c.sample), lines.join('\n')));
        const TReadNotes notes;
        ImportIorCameras(folder.file(QLatin1String(c.sample)), slot, 1, status, count, true);
        EXPECT_EQ(status, StatusFieldUnreadable);
        EXPECT_EQ(count, c.cameras);
        EXPECT_EQ(ProjectCameras.Count(), c.cameras);
        ASSERT_EQ(notes.Notes().size(), 1u);
        EXPECT_EQ(notes.Notes()[0].Line, at + 1);
        EXPECT_EQ(notes.Notes()[0].Text, QString::fromLatin1(c.damaged));
        EXPECT_EQ(notes.Notes()[0].Why, QLatin1String(NoteNumericStop));
    }
}

TEST_F(CameraImports, ReadersReportAFileThatDoesNotOpen)
{
    const QString missing = folder.file(QStringLiteral("missing.txt"));
    slot.SetOwned(NewPlainCamera());
    TCameraRecord* before = slot.Camera;
    using CountingReader = void (*)(const QString&, TCameraSlot&, bool, int&, int&);
    for (CountingReader reader : {ImportAxOriCameras, ImportBundleCameras, ImportAgisoftCalibration,
                                  ImportAgisoftSensors, ImportPix4dCamera}) {
        count = 5;
        reader(missing, slot, true, status, count);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(count, 0);
    }
    using Reader = void (*)(const QString&, TCameraSlot&, bool, int&);
    for (Reader reader : {ImportPanoramaCamera, ImportLpsCamera, ImportIWitnessCamera}) {
        reader(missing, slot, true, status);
        EXPECT_EQ(status, 2);
        reader(QString(), slot, true, status);
        EXPECT_EQ(status, -1);
    }
    EXPECT_EQ(slot.Camera, before);
    ImportIorCameras(missing, slot, 1, status, count, true);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ProjectCameras.Count(), 0);
}

}  // namespace
