// Whole projects of other programs: summaries, error bits and what lands in the project's lists.
#include "ProjectImports.h"

#include "Bodies.h"
#include "CameraRecord.h"
#include "ImageCoordinateFile.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <QFile>

#include "ImportSamples.h"

namespace {

class ImportProjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        before = QDir::currentPath();
    }
    void TearDown() override
    {
        EXPECT_EQ(QDir::currentPath(), before) << "an import never changes the current folder";
        ResetProgramState();
    }
    // Copies samples into the temporary folder.
    void copy(const QString& from, const QString& to)
    {
        ASSERT_TRUE(QFile::copy(ImportSample(from), folder.file(to))) << from.toStdString();
    }

    TempFolder folder;
    QString before;
    std::uint16_t bits = 0xffff;
    QString summary;
};

void expectStation(const TImageRecord* image, int k)
{
    ASSERT_NE(image, nullptr);
    const ExteriorOrientation want = SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, k).Exterior;
    EXPECT_NEAR(image->Orientation.Exterior.X0, want.X0, 2e-6);
    EXPECT_NEAR(image->Orientation.Exterior.Z0, want.Z0, 2e-6);
    EXPECT_NEAR(image->Orientation.Exterior.Kappa, want.Kappa, 1e-9);
}

TEST_F(ImportProjects, AiconReadsEveryFileOfTheSet)
{
    for (const char* ext : {".ior", ".eor", ".phc", ".obc", ".pin"})
        copy(QStringLiteral("aicon/block") + QLatin1String(ext), QStringLiteral("block") + QLatin1String(ext));
    ASSERT_TRUE(folder.write(QStringLiteral("IMG_0002.jpg"), "x"));
    ImportAiconProject(folder.file(QStringLiteral("block.eor")), false, bits, summary);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(summary, QStringLiteral("Aicon-Projekt importiert mit\r1 Kameras [0]\r3 Bildern [0]\r"
                                      "3 Bildkoordinaten [0]\r1 Objekte [0]"));
    EXPECT_EQ(ProjectCameras.Count(), 1);
    ASSERT_EQ(ProjectImages.Count(), 3);
    for (int k = 0; k < 3; ++k) {
        const TImageRecord* image = GetImageRecord(ProjectImages, k + 1);
        expectStation(image, k);
        EXPECT_EQ(image->ImageCoords, folder.file(QStringLiteral("block.phc")));
        EXPECT_EQ(image->Orientation.Interior.Sx, 15333);
        EXPECT_EQ(image->Orientation.Interior.CameraName, QStringLiteral("1"));
    }
    EXPECT_EQ(GetImageRecord(ProjectImages, 2)->ImageFile, folder.file(QStringLiteral("IMG_0002.jpg")));
    EXPECT_EQ(LayoutSettings.ImportOptions.FormatsImage, 8);
    EXPECT_EQ(FunctionSettings.PixelSystem, 1);
    ASSERT_EQ(ProjectObjects.Count(), 1);
}

TEST_F(ImportProjects, AiconWithoutImageListSetsItsBitAndKeepsTheRest)
{
    for (const char* ext : {".ior", ".eor", ".phc", ".obc"})
        copy(QStringLiteral("aicon/block") + QLatin1String(ext), QStringLiteral("block") + QLatin1String(ext));
    ImportAiconProject(folder.file(QStringLiteral("block.eor")), false, bits, summary);
    EXPECT_EQ(bits, ImportErrorImageList);
    EXPECT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectImages.Count(), 3);
    EXPECT_EQ(ProjectObjects.Count(), 1);
}

TEST_F(ImportProjects, AiconRunsEveryStepWhateverTheyGive)
{
    copy(QStringLiteral("aicon/block.pin"), QStringLiteral("block.pin"));
    ImportAiconProject(folder.file(QStringLiteral("block.pin")), true, bits, summary);
    EXPECT_EQ(bits, ImportErrorCameras | ImportErrorOrientations | ImportErrorImageCoordinates | ImportErrorObjects);
    EXPECT_EQ(summary.count(QLatin1Char('\r')), 4);
    EXPECT_EQ(ProjectImages.Count(), 0);
}

TEST_F(ImportProjects, AxOriSummaryHasFourLinesEndingWithZero)
{
    copy(QStringLiteral("axori_protocol.htm"), QStringLiteral("p.htm"));
    ImportAxOriProject(folder.file(QStringLiteral("p.htm")), bits, summary);
    EXPECT_EQ(bits, 0);
    const QStringList lines = summary.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 4) << summary.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Ax.Ori-Projekt importiert mit"));
    EXPECT_EQ(lines[1], QStringLiteral("1 Kameras [0]"));
    EXPECT_EQ(lines[2], QStringLiteral("3 Bildern [0]"));
    EXPECT_EQ(lines[3], QStringLiteral("1 Objekte [0]"));
    ASSERT_EQ(ProjectImages.Count(), 3);
    expectStation(GetImageRecord(ProjectImages, 3), 2);
    // The camera's name and the images' links meet.
    EXPECT_NE(ProjectCameras.Find(GetImageRecord(ProjectImages, 1)->Orientation.Interior.CameraName), nullptr);
    EXPECT_EQ(LayoutSettings.ImportOptions.FormatsImage, 7);
}

TEST_F(ImportProjects, IWitnessMakesImagesOneToThreeWithTheirFiles)
{
    copy(QStringLiteral("iwitness_project.txt"), QStringLiteral("export.txt"));
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(folder.write(QStringLiteral("IMG_000%1.jpg").arg(k), "x"));
    QString title;
    ImportIWitnessProject(folder.file(QStringLiteral("export.txt")), bits, summary, title);
    EXPECT_EQ(bits, 0);
    // No blank between the count and the word in this summary.
    EXPECT_EQ(summary, QStringLiteral("iWitness project imported with\r1Cameras [0]\r3Images [0]"));
    EXPECT_EQ(title, QStringLiteral("iWitness project export\rAerial strip"));
    ASSERT_EQ(ProjectImages.Count(), 3);
    for (int k = 0; k < 3; ++k) {
        const TImageRecord* image = GetImageRecord(ProjectImages, k + 1);
        expectStation(image, k);
        EXPECT_EQ(image->ImageFile, folder.file(QStringLiteral("IMG_000%1.jpg").arg(k + 1)));
        EXPECT_EQ(image->Orientation.Interior.CameraName, QStringLiteral("17"));
    }
}

TEST_F(ImportProjects, AgisoftAssignsTheSensorToEveryImage)
{
    copy(QStringLiteral("agisoft.xml"), QStringLiteral("chunk.xml"));
    ImportAgisoftProject(folder.file(QStringLiteral("chunk.xml")), bits, summary);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(summary, QStringLiteral("Agisoft project imported with\r1Cameras [0]\r3Images [0]"));
    ASSERT_EQ(ProjectImages.Count(), 3);
    for (int k = 0; k < 3; ++k) {
        const TImageRecord* image = GetImageRecord(ProjectImages, k + 1);
        expectStation(image, k);
        EXPECT_NE(image->Camera, nullptr);
    }
    // Converted from pixels to millimetres.
    EXPECT_NEAR(std::abs(ProjectCameras.Object(0)->Interior.Ck), 153.12, 1e-9);
}

// A failed camera or orientation step ends the import with its bit, so a half-read project is told.
TEST_F(ImportProjects, FailedCameraOrOrientationStepSetsItsBit)
{
    ASSERT_TRUE(folder.write(QStringLiteral("noversion.htm"), "no protocol here\n"));
    ImportAxOriProject(folder.file(QStringLiteral("noversion.htm")), bits, summary);
    EXPECT_EQ(bits, ImportErrorCameras);
    EXPECT_EQ(summary, QStringLiteral("Ax.Ori-Projekt importiert mit\r0 Kameras [1004]"));

    ImportBundleProject(folder.file(QStringLiteral("missing.html")), bits, summary);
    EXPECT_EQ(bits, ImportErrorCameras);
    EXPECT_EQ(summary, QStringLiteral("Bundle-Projekt importiert mit\r0 Kameras [2]"));

    // The iWitness camera line names one camera, whatever its status says.
    QString title;
    ImportIWitnessProject(folder.file(QStringLiteral("missing.txt")), bits, summary, title);
    EXPECT_EQ(bits, ImportErrorCameras);
    EXPECT_EQ(summary, QStringLiteral("iWitness project imported with\r1Cameras [2]"));
    // A pipe in the file's place brings no camera either; the status says so.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    ImportIWitnessProject(folder.file(QStringLiteral("pipe.txt")), bits, summary, title);
    EXPECT_EQ(bits, ImportErrorCameras);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("iWitness project imported with\r1Cameras ["))) << summary.toStdString();
    EXPECT_FALSE(summary.endsWith(QStringLiteral("[0]"))) << summary.toStdString();
    EXPECT_EQ(ProjectCameras.Count(), 0);

    // Sensors but no camera list: the orientation step fails.
    QFile full(ImportSample(QStringLiteral("agisoft.xml")));
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    QByteArray xml = full.readAll();
    xml.truncate(xml.indexOf("<cameras"));
    ASSERT_TRUE(folder.write(QStringLiteral("sensors.xml"), xml + "</chunk></document>"));
    ImportAgisoftProject(folder.file(QStringLiteral("sensors.xml")), bits, summary);
    EXPECT_EQ(bits, ImportErrorOrientations);
    EXPECT_TRUE(summary.endsWith(QStringLiteral("\r0Images [1004]"))) << summary.toStdString();
}

// The bundle import reads the panorama points and names no step for them: their failure sets no bit.
TEST_F(ImportProjects, BundlePanoramaPointsThatDoNotReadSetTheImageCoordinateBit)
{
    QFile sample(ImportSample(QStringLiteral("bundle_protocol.html")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray protocol = sample.readAll();
    const QByteArray points = "Panoramabild-Punkte von Img_1\nPunkt x y sx sy\n------\n101 10.5 20.5 0.1 0.2\n"
                              "# measured points\n---\n";
    protocol.insert(protocol.indexOf("<h3>"), points);
    ASSERT_TRUE(folder.write(QStringLiteral("b.html"), protocol));
    ASSERT_NE(ImportPanoramaImagePoints(folder.file(QStringLiteral("b.html")), nullptr, 0), 0);
    ResetProgramState();

    ImportBundleProject(folder.file(QStringLiteral("b.html")), bits, summary);
    EXPECT_EQ(bits & ImportErrorImageCoordinates, ImportErrorImageCoordinates);
    const QStringList lines = summary.split(QLatin1Char('\r'));
    ASSERT_GE(lines.size(), 4) << summary.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Bundle-Projekt importiert mit"));
    EXPECT_EQ(lines[1], QStringLiteral("1 Kameras [0]"));
    EXPECT_EQ(lines[2], QStringLiteral("3 Bildern [0]"));
    EXPECT_TRUE(lines[3].contains(QStringLiteral(" Objekte ["))) << summary.toStdString();
    ASSERT_EQ(ProjectImages.Count(), 3);
    ASSERT_TRUE(GetImageRecord(ProjectImages, 1)->ImagePoints);
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->ImagePoints->Count, 1);  // the point before the bad line stays
}

}  // namespace
