// Orientations of other programs' files: hand-made samples under tests/data/import holding the
// first three stations of the synthetic aerial strip, applied to given images and to the project.
#include "OrientationImports.h"

#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include <cmath>
#include <functional>
#include <numbers>

#include "ImportSamples.h"

namespace {

ExteriorOrientation station(int k)
{
    return SyntheticImage(SyntheticCameraKind::Aerial, CalibrationDefault, k).Exterior;
}

TImageRecord* addImage(int number, const QString& file = QString())
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->ImageFile = file.isEmpty() ? QStringLiteral("/photos/IMG_%1.jpg").arg(number, 4, 10, QLatin1Char('0')) : file;
    TImageRecord* raw = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    return raw;
}

// Position to the file's 6 decimals, angles and matrix to its 10.
void expectOrientation(const ExteriorOrientation& e, const ExteriorOrientation& want)
{
    EXPECT_NEAR(e.X0, want.X0, 2e-6);
    EXPECT_NEAR(e.Y0, want.Y0, 2e-6);
    EXPECT_NEAR(e.Z0, want.Z0, 2e-6);
    EXPECT_NEAR(e.Omega, want.Omega, 1e-9);
    EXPECT_NEAR(e.Phi, want.Phi, 1e-9);
    EXPECT_NEAR(e.Kappa, want.Kappa, 1e-9);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(e.RotationMatrix.e[i], want.RotationMatrix.e[i], 1e-9) << "element " << i;
    EXPECT_EQ(e.RotationOrder, 0);
    EXPECT_EQ(e.CoordSystem, 2);
}

struct FormatCase {
    const char* Name;
    const char* File;
    std::function<int(const TImportText&, TImageRecord*, int&)> Import;
};

const std::vector<FormatCase>& formatCases()
{
    static const std::vector<FormatCase> cases = {
        {"AICON 3D-Studio", "aicon_radians.eor",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportAiconOrientations(t, i, s, AiconRadians, false, false); }},
        {"AICON DPA-Win", "aicon_gon.eor",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportAiconOrientations(t, i, s, AiconGon, false, false); }},
        {"Agisoft XML", "agisoft.xml",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportAgisoftXmlOrientations(t, i, s, false, false); }},
        {"Agisoft text", "agisoft_orientations.txt",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportAgisoftTextOrientations(t, i, s, false, false); }},
        {"Pix4D", "pix4d_orientations.txt",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportPix4dOrientations(t, i, s, false, false); }},
        {"LPS", "lps_orientations.dat",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportLpsOrientations(t, i, s, LpsGon); }},
        {"iWitness", "iwitness_project.txt",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportIWitnessOrientations(t, i, s, false, false); }},
        {"Ax.Ori", "axori_protocol.htm",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportAxOriOrientations(t, i, s, false); }},
        {"Bundle", "bundle_protocol.html",
         [](const TImportText& t, TImageRecord* i, int& s) { return ImportBundleOrientations(t, i, s); }},
    };
    return cases;
}

class ImportOrientations : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
    TempFolder folder;
};

TEST_F(ImportOrientations, EveryFormatGivesEachGivenImageItsSyntheticOrientation)
{
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        TImportText text;
        ASSERT_EQ(LoadImportText(ImportSample(QLatin1String(c.File)), text), 0);
        // Last image first: each record is found by its image, not by its place in the file.
        for (int k = 2; k >= 0; --k) {
            TImageRecord* image = addImage(k + 1);
            int status = -12345;
            // The XML import counts every labelled camera up to the image's own.
            const int applied = c.Import(text, image, status);
            EXPECT_EQ(applied, QLatin1String(c.Name) == QLatin1String("Agisoft XML") ? k + 1 : 1) << "image " << k + 1;
            EXPECT_EQ(status, 0);
            expectOrientation(image->Orientation.Exterior, station(k));
        }
        EXPECT_EQ(ProjectImages.Count(), 3) << "a given image adds nothing";
    }
}

TEST_F(ImportOrientations, XmlOnOneLineOrReindentedReadsTheSame)
{
    QFile original(ImportSample(QStringLiteral("agisoft.xml")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray xml = original.readAll();
    QByteArray oneLine = xml;
    oneLine.replace("\r\n", "").replace("\n", "");
    QByteArray wide = xml;
    wide.replace("<transform>", "\n\t\t<transform>\n   ").replace("</transform>", "\n</transform>");
    for (const QByteArray& bytes : {oneLine, wide}) {
        ResetProgramState();
        ASSERT_TRUE(folder.write(QStringLiteral("cams.xml"), bytes));
        int status = -1;
        EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("cams.xml")), nullptr, status, true, true), 3);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(ProjectImages.Count(), 3);
        for (int k = 0; k < 3; ++k) {
            // Camera id k becomes image k + 1, named after the label.
            const TImageRecord* image = GetImageRecord(ProjectImages, k + 1);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->ImageFile, QStringLiteral("IMG_%1.jpg").arg(k + 1, 4, 10, QLatin1Char('0')));
            EXPECT_EQ(image->Orientation.Interior.CameraName, QString::number(k));
            expectOrientation(image->Orientation.Exterior, station(k));
        }
    }
}

// The examples of the formats' rules, each a one-line file.
TEST_F(ImportOrientations, UnitsAnglesAndRotationFlag)
{
    const double pi = std::numbers::pi;
    struct Case {
        const char* Name;
        const char* Text;
        std::function<int(const QString&, TImageRecord*, int&)> Import;
        double X0, Omega, Kappa;
        int Order;
    };
    const Case cases[] = {
        {"rotation flag 1 turns to order 3", "5 1 0 0 0 0 0 0 1 0 0\n",
         [](const QString& f, TImageRecord* i, int& s) { return ImportAiconOrientations(f, i, s, AiconRadians, false, false); },
         0, pi / 2, 0, 3},
        {"DPA-Win 100 gon", "5 1 1 2 3 100 0 0 0 0 0\n",
         [](const QString& f, TImageRecord* i, int& s) { return ImportAiconOrientations(f, i, s, AiconGon, false, false); },
         1, pi / 2, 0, 0},
        {"3D-Studio 100 rad", "5 1 1 2 3 100 0 0 0 0 0\n",
         [](const QString& f, TImageRecord* i, int& s) { return ImportAiconOrientations(f, i, s, AiconRadians, false, false); },
         1, 100, 0, 0},
        {"LPS metres", "header\n5 a.tif cam              x 1.5 0 0 0 0 0\n",
         [](const QString& f, TImageRecord* i, int& s) { return ImportLpsOrientations(f, i, s, LpsGon); }, 1500, 0, 0, 0},
        {"Bundle 200 gon", "Panorama Img_5\nhead\nX0 : 1 +/- 0.1\nY0 : 2\nZ0 : 3\nOmega : 0\nPhi : 0\nKappa : 200 +/- 0.01\n",
         [](const QString& f, TImageRecord* i, int& s) { return ImportBundleOrientations(f, i, s); }, 1, 0, pi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        ASSERT_TRUE(folder.write(QStringLiteral("o.txt"), c.Text));
        TImageRecord* image = addImage(5);
        int status = -1;
        EXPECT_EQ(c.Import(folder.file(QStringLiteral("o.txt")), image, status), 1);
        EXPECT_EQ(status, 0);
        const ExteriorOrientation& e = image->Orientation.Exterior;
        EXPECT_NEAR(e.X0, c.X0, 1e-12);
        EXPECT_NEAR(e.Omega, c.Omega, 1e-12);
        EXPECT_NEAR(e.Kappa, c.Kappa, 1e-12);
        EXPECT_EQ(e.RotationOrder, c.Order);
    }
}

TEST_F(ImportOrientations, AgisoftTranslationColumnAndImportUnit)
{
    const char* xml = "<document><chunk><cameras next_id=\"1\"><camera id=\"0\" label=\"IMG_0001\">"
                      "<transform>1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1</transform></camera></cameras></chunk></document>";
    ASSERT_TRUE(folder.write(QStringLiteral("a.xml"), xml));
    for (const auto& [transform, unit, scale] : {std::tuple{0, 2, 1.0}, std::tuple{1, 2, 1000.0}}) {
        ResetProgramState();
        LayoutSettings.ImportOptions.TransformUnits = std::uint8_t(transform);
        LayoutSettings.ImportOptions.ImportUnit = std::uint8_t(unit);  // m
        TImageRecord* image = addImage(1);
        int status = -1;
        EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("a.xml")), image, status, false, false), 1);
        EXPECT_EQ(image->Orientation.Exterior.X0, 1 * scale);
        EXPECT_EQ(image->Orientation.Exterior.Y0, 2 * scale);
        EXPECT_EQ(image->Orientation.Exterior.Z0, 3 * scale);
    }
}

// New images are numbered from 1 to 2147483647 whatever the camera ids are; a camera that gets no
// number is said by the status and the note, and the others are taken.
TEST_F(ImportOrientations, AgisoftCameraIdsGiveImageNumbersWithinTheRange)
{
    QByteArray xml = "<document><chunk><cameras next_id=\"9\">";
    const struct {
        const char* id;
        const char* label;
    } cameras[] = {{"-1", "A"}, {"-7", "B"}, {"-2147483648", "C"}, {"4", "D"}, {"2147483647", "E"}, {"0", "F"}};
    for (const auto& c : cameras)
        xml += QByteArray("<camera id=\"") + c.id + "\" label=\"" + c.label +
               "\"><transform>1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1</transform></camera>";
    xml += "</cameras></chunk></document>";
    ASSERT_TRUE(folder.write(QStringLiteral("ids.xml"), xml));
    int status = -5;
    EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("ids.xml")), nullptr, status, true, true), 6);
    EXPECT_EQ(status, Status::FieldUnreadable);
    ASSERT_EQ(ProjectImages.Count(), 5);
    QMap<QString, int> numbers;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        EXPECT_GE(image->ImageNumber, 1) << image->ImageFile.toStdString();
        numbers[image->ImageFile] = image->ImageNumber;
    }
    const QMap<QString, int> expected = {{QStringLiteral("A.jpg"), 1}, {QStringLiteral("B.jpg"), 2},
                                         {QStringLiteral("C.jpg"), 3}, {QStringLiteral("D.jpg"), 5},
                                         {QStringLiteral("F.jpg"), 4}};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(AgisoftOrientationNote(), QStringLiteral("Camera 2147483647 (E) was not taken: no image number is free "
                                                       "above 2147483647 (numbers end at 2147483647)"));

    // A file whose cameras all get numbers leaves no note.
    ResetProgramState();
    ASSERT_TRUE(QFile::copy(ImportSample(QStringLiteral("agisoft.xml")), folder.file(QStringLiteral("ok.xml"))));
    EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("ok.xml")), nullptr, status, true, true), 3);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(AgisoftOrientationNote().isEmpty());
}

// Without an image: which images each format takes from the project, makes or leaves alone.
TEST_F(ImportOrientations, WithoutImageEachFormatKeepsItsRuleForExistingImages)
{
    struct Case {
        const char* Name;
        const char* File;
        std::function<int(const QString&, int&)> Import;
        bool ChangesExisting;
        int Made;  // new images put into the list besides image 1
    };
    const Case cases[] = {
        {"AICON", "aicon_radians.eor", [](const QString& f, int& s) { return ImportAiconOrientations(f, nullptr, s, 0, true, true); }, true, 2},
        {"Ax.Ori", "axori_protocol.htm", [](const QString& f, int& s) { return ImportAxOriOrientations(f, nullptr, s, true); }, true, 2},
        {"Bundle", "bundle_protocol.html", [](const QString& f, int& s) { return ImportBundleOrientations(f, nullptr, s); }, true, 2},
        {"LPS", "lps_orientations.dat", [](const QString& f, int& s) { return ImportLpsOrientations(f, nullptr, s, LpsGon); }, true, 2},
        {"iWitness", "iwitness_project.txt", [](const QString& f, int& s) { return ImportIWitnessOrientations(f, nullptr, s, true, true); }, true, 2},
        {"Agisoft XML", "agisoft.xml", [](const QString& f, int& s) { return ImportAgisoftXmlOrientations(f, nullptr, s, true, true); }, false, 2},
        {"Agisoft text", "agisoft_orientations.txt", [](const QString& f, int& s) { return ImportAgisoftTextOrientations(f, nullptr, s, true, true); }, false, 2},
        // One new image per import.
        {"Pix4D", "pix4d_orientations.txt", [](const QString& f, int& s) { return ImportPix4dOrientations(f, nullptr, s, true, true); }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        TImageRecord* first = addImage(1);
        int status = -1;
        c.Import(ImportSample(QLatin1String(c.File)), status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ProjectImages.Count(), 1 + c.Made);
        EXPECT_EQ(ProjectImages.Object(0), first) << "the existing record stays in place";
        EXPECT_EQ(first->Orientation.Exterior.X0 == station(0).X0, c.ChangesExisting);
    }
}

TEST_F(ImportOrientations, AxOriNamesTheCameraAfterTheProtocol)
{
    TImageRecord* image = addImage(2);
    int status = -1;
    ImportAxOriOrientations(ImportSample(QStringLiteral("axori_protocol.htm")), image, status, false);
    EXPECT_EQ(image->Orientation.Interior.CameraName, QStringLiteral("axori_protocol cam4"));
}

TEST_F(ImportOrientations, AiconImageListResolvesNamesInTheGivenFolderOnly)
{
    addImage(1);
    addImage(2);
    ASSERT_TRUE(folder.write(QStringLiteral("IMG_0002.jpg"), "x"));
    ASSERT_TRUE(folder.write(QStringLiteral("list.pin"), "1  640  480  0 0 0 0  sub dir/IMG_0001.jpg\r\n"
                                                        "2  800  600  0 0 0 0  C:\\old\\IMG_0002.jpg\r\n"
                                                        "9  800  600  0 0 0 0  unknown.jpg\r\n"));
    const QString before = QDir::currentPath();
    int status = -1;
    EXPECT_EQ(ImportAiconImageList(folder.file(QStringLiteral("list.pin")), folder.path(), status), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(QDir::currentPath(), before);
    const TImageRecord* one = GetImageRecord(ProjectImages, 1);
    EXPECT_EQ(one->ImageFile, QDir(folder.path()).filePath(QStringLiteral("sub dir/IMG_0001.jpg")));
    EXPECT_EQ(one->Orientation.Interior.Sx, 640);
    EXPECT_EQ(one->Orientation.Interior.Sy, 480);
    // Not there as written: the bare name beside the list.
    EXPECT_EQ(GetImageRecord(ProjectImages, 2)->ImageFile, folder.file(QStringLiteral("IMG_0002.jpg")));
}

// Damaged input gives a status and never hangs; what was applied before stays.
TEST_F(ImportOrientations, DamagedFilesGiveAStatus)
{
    int status = -1;
    EXPECT_EQ(ImportAiconOrientations(folder.file(QStringLiteral("missing.eor")), nullptr, status, 0, false, true), 0);
    EXPECT_EQ(status, 2);

    ASSERT_TRUE(folder.write(QStringLiteral("none.xml"), "<document><chunk></chunk></document>"));
    EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("none.xml")), nullptr, status, true, false), 0);
    EXPECT_EQ(status, 1004) << "no camera list";

    QFile full(ImportSample(QStringLiteral("agisoft.xml")));
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray xml = full.readAll();
    const qsizetype cut = xml.indexOf("<camera id=\"2\"") + 30;
    ASSERT_TRUE(folder.write(QStringLiteral("cut.xml"), xml.left(cut)));
    EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("cut.xml")), nullptr, status, true, false), 2);
    EXPECT_EQ(status, 100) << "truncated";
    EXPECT_EQ(ProjectImages.Count(), 2);

    ResetProgramState();
    ASSERT_TRUE(folder.write(QStringLiteral("bad.eor"), "1 1 x 2 3 0 0 0 0 0 0\n2 1 1e999 2 3 0 0 0 0 0 0\n3 1 1 2 3 0 0 0 0 0 0\n"));
    EXPECT_EQ(ImportAiconOrientations(folder.file(QStringLiteral("bad.eor")), nullptr, status, 0, false, true), 1);
    EXPECT_EQ(status, 0);
    EXPECT_NE(GetImageRecord(ProjectImages, 3), nullptr);

    // Counts and fixed skips beyond the end of the file.
    ASSERT_TRUE(folder.write(QStringLiteral("pix.txt"), "camera model\nx\nIMG_1.jpg\n1\n2\n"));
    EXPECT_EQ(ImportPix4dOrientations(folder.file(QStringLiteral("pix.txt")), nullptr, status, true, false), 0);
    ASSERT_TRUE(folder.write(QStringLiteral("iw.txt"), "t\nt\nCamera Image X Y Z\n  1 a.jpg 1 2\n"));
    EXPECT_EQ(ImportIWitnessOrientations(folder.file(QStringLiteral("iw.txt")), nullptr, status, true, false), 0);
    ASSERT_TRUE(folder.write(QStringLiteral("ax.htm"), "Version\n*** Äussere Orientierungen ***\n1\n2\n3\n4\n5\n      99999999999 1\n"));
    EXPECT_EQ(ImportAxOriOrientations(folder.file(QStringLiteral("ax.htm")), nullptr, status, true), 0);
    EXPECT_EQ(ProjectImages.Count(), 1) << "only the good line of bad.eor made an image";
}

}  // namespace
