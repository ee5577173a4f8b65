// Orientations of other programs' files: hand-made samples under tests/data/import holding the
// first three stations of the synthetic aerial strip, applied to given images and to the project.
#include "OrientationImports.h"
#include "ProjectScan.h"
#include "ReadNotes.h"

#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StringUnit.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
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

TEST_F(ImportOrientations, AiconLinesThatDoNotReadAreNamedAndTheOthersRead)
{
    struct Case {
        const char* Name;
        const char* Text;
        bool GivenImage;
        int Applied;     // orientations applied
        double X0;       // image 5's X0 afterwards; 7 before
        int NotedLine;   // the line named as not taken
    };
    const Case cases[] = {
        {"unreadable Z0 of the given image", "5 1 1 2 x 0 0 0 0 0 0\n", true, 0, 7, 1},
        {"line cut short", "5 1 1 2 3\n", true, 0, 7, 1},
        {"a later line of the image reads", "5 1 1 2 x 0 0 0 0 0 0\n5 1 4 2 3 0 0 0 0 0 0\n", true, 1, 4, 1},
        {"without an image the other lines read", "6 1 1 2 3 0 0 0 0 0 0\n5 1 9 2 3 0 0 0 abc 0 0\n5 1 3 2 1 0 0 0 0 0 0\n",
         false, 2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        TakeImportNotes();
        ASSERT_TRUE(folder.write(QStringLiteral("o.eor"), c.Text));
        TImageRecord* image = addImage(5);
        image->Orientation.Exterior.X0 = 7;
        int status = -1;
        const TReadNotes notes;
        EXPECT_EQ(ImportAiconOrientations(folder.file(QStringLiteral("o.eor")), c.GivenImage ? image : nullptr, status,
                                          AiconRadians, false, true),
                  c.Applied);
        EXPECT_EQ(status, 0);
        EXPECT_DOUBLE_EQ(image->Orientation.Exterior.X0, c.X0);
        ASSERT_EQ(notes.Count(), 1);
        EXPECT_EQ(notes.Notes()[0].Line, c.NotedLine);
        EXPECT_EQ(notes.Notes()[0].File, folder.file(QStringLiteral("o.eor")));
        const QStringList said = TakeImportNotes();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("o.eor, line ") + QString::number(c.NotedLine))) << said[0].toStdString();
    }
}

// The other formats likewise: a record of the given image whose values do not read leaves the image's
// orientation as it was (no mix of new and old values) and names the line.
TEST_F(ImportOrientations, RecordsThatDoNotReadAreNamedAndChangeNothing)
{
    const struct {
        const char* format;  // a name of formatCases()
        const char* line;    // the sample's line for image 2, as it stands
        const char* damaged;
    } cases[] = {
        {"Pix4D", "0.020047655727 0.999749017170 0.009999708337", "0.020047655727 0.999749O17170 0.009999708337"},
        {"LPS", "2 IMG_0002.tif Aerial camera    Frame 1.400000000 0.789671355 1.756316441 -0.6366197724 -0.3183098862 "
                "1.2732395447",
         "2 IMG_0002.tif Aerial camera    Frame 1.400000000 0.789671355 1.756316441 -0.6366197724 -0.3183098862"},
        {"iWitness", "  17 IMG_0002.jpg 1400.000000 789.671355 1756.316441",
         "  17 IMG_0002.jpg 1400.000000 789.671355 l756.316441"},
        {"Ax.Ori", "      Drehwinkel:     -0.010000000000 -0.005000000000 0.020000000000",
         "      Drehwinkel:     -0.010000000000 -0.00500000000O 0.020000000000"},
        {"Bundle", "Kappa           : 1.2732395447", "Kappa           : 1.27323954x7"},
        {"Agisoft text",
         "IMG_0002.jpg\t1400.000000\t789.671355\t1756.316441\t-0.5729577951\t-0.2864788976\t1.1459155903\t"
         "0.999787509193\t-0.019998416711\t-0.004999979167\t0.020047655727\t0.999749017170\t0.009999708337\t"
         "0.004798745923\t-0.010097821351\t0.999937501068",
         "IMG_0002.jpg\t1400.000000\t789.67l355\t1756.316441"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto format = std::find_if(formatCases().begin(), formatCases().end(),
                                         [&](const FormatCase& f) { return QLatin1String(f.Name) == QLatin1String(c.format); });
        ASSERT_NE(format, formatCases().end());
        QFile source(ImportSample(QLatin1String(format->File)));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = source.readAll().split('\n');
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].trimmed() == QByteArray(c.line).trimmed())
                at = i;
        // The Bundle sample's second block: its Kappa line after "Panorama Img_2".
        if (QLatin1String(c.format) == QLatin1String("Bundle")) {
            qsizetype block = 0;
            while (block < lines.size() && lines[block].trimmed() != "Panorama Img_2")
                ++block;
            at = -1;
            for (qsizetype i = block; i < lines.size() && at < 0; ++i)
                if (lines[i].trimmed() == QByteArray(c.line).trimmed())
                    at = i;
        }
        ASSERT_GE(at, 0);
        lines[at] = c.damaged;
        ASSERT_TRUE(folder.write(QLatin1String(format->File), lines.join('\n')));
        const QString file = folder.file(QLatin1String(format->File));
        ResetProgramState();
        TImageRecord* image = addImage(2);
        image->Orientation.Exterior.X0 = 7;
        image->Orientation.Exterior.Kappa = 0.5;
        TImportText text;
        ASSERT_EQ(LoadImportText(file, text), 0);
        int status = -1;
        const TReadNotes notes;
        EXPECT_EQ(format->Import(text, image, status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(image->Orientation.Exterior.X0, 7);
        EXPECT_EQ(image->Orientation.Exterior.Kappa, 0.5);
        ASSERT_EQ(notes.Count(), 1);
        EXPECT_EQ(notes.Notes()[0].File, file);
        EXPECT_EQ(notes.Notes()[0].Line, at + 1);
        EXPECT_EQ(notes.Notes()[0].Text, QString::fromLatin1(c.damaged).trimmed());
    }
}

// A copy of a sample under the folder with one line changed: the first line reading `line` (trimmed)
// after the first line reading `after`, when given. The changed line's index, -1 when there is none;
// `replaced` empty takes the line out.
qsizetype writeChangedSample(const TempFolder& folder, const QString& name, const char* line, const char* replaced,
                             const char* after = nullptr)
{
    QFile source(ImportSample(name));
    if (!source.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> lines = source.readAll().split('\n');
    qsizetype from = 0;
    if (after)
        while (from < lines.size() && lines[from].trimmed() != QByteArray(after))
            ++from;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (lines[i].trimmed() != QByteArray(line).trimmed())
            continue;
        if (*replaced)
            lines[i] = replaced;
        else
            lines.removeAt(i);
        return folder.write(name, lines.join('\n')) ? i : -1;
    }
    return -1;
}

// A record whose image number does not read belongs to no image: it is skipped, never taken for the
// given image or another, and named with its file and line; without an image the others read.
TEST_F(ImportOrientations, ARecordWhoseImageNumberDoesNotReadIsNamedAndSkipped)
{
    const struct {
        const char* format;  // a name of formatCases()
        const char* line;    // the sample's first line of image 2's record
        const char* damaged;
    } cases[] = {
        {"AICON DPA-Win", "2 1 1400.000000 789.671355 1756.316441 -0.6366197724 -0.3183098862 1.2732395447 0 0 0",
         "Z 1 1400.000000 789.671355 1756.316441 -0.6366197724 -0.3183098862 1.2732395447 0 0 0"},
        {"LPS", "2 IMG_0002.tif Aerial camera    Frame 1.400000000 0.789671355 1.756316441 -0.6366197724 -0.3183098862 "
                "1.2732395447",
         "Z IMG_0002.tif Aerial camera    Frame 1.400000000 0.789671355 1.756316441 -0.6366197724 -0.3183098862 "
         "1.2732395447"},
        {"Ax.Ori", "       2    4 1400.000000 789.671355 1756.316441", "       Z    4 1400.000000 789.671355 1756.316441"},
        {"Bundle", "Panorama Img_2", "Panorama Img_Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto format = std::find_if(formatCases().begin(), formatCases().end(),
                                         [&](const FormatCase& f) { return QLatin1String(f.Name) == QLatin1String(c.format); });
        ASSERT_NE(format, formatCases().end());
        const qsizetype at = writeChangedSample(folder, QLatin1String(format->File), c.line, c.damaged);
        ASSERT_GE(at, 0);
        const QString file = folder.file(QLatin1String(format->File));
        TImportText text;
        ASSERT_EQ(LoadImportText(file, text), 0);
        for (const bool given : {true, false}) {
            SCOPED_TRACE(given ? "image 2 given" : "no image");
            ResetProgramState();
            TImageRecord* image = addImage(2);
            image->Orientation.Exterior.X0 = 7;
            image->Orientation.Exterior.Kappa = 0.5;
            int status = -1;
            const TReadNotes notes;
            EXPECT_EQ(format->Import(text, given ? image : nullptr, status), given ? 0 : 2);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(image->Orientation.Exterior.X0, 7);
            EXPECT_EQ(image->Orientation.Exterior.Kappa, 0.5);
            ASSERT_EQ(notes.Count(), 1) << notes.Text().toStdString();
            EXPECT_EQ(notes.Notes()[0].File, file);
            EXPECT_EQ(notes.Notes()[0].Line, at + 1);
            EXPECT_EQ(notes.Notes()[0].Text, QString::fromLatin1(c.damaged).trimmed());
        }
    }
}

// A file that ends inside image 3's record, its last: the record is named with its file and line, a
// given image 3 keeps its orientation, and no image 3 is made without one; the count leaves it out.
TEST_F(ImportOrientations, ARecordTheFileEndsInsideIsNamedAndNotTaken)
{
    const QString cut = QStringLiteral("the file ends inside its block");
    const QString refused = QLatin1String(NoteRefused);
    const struct {
        const char* format;  // a name of formatCases()
        const char* ends;    // the sample's text the cut file ends with
        const char* record;  // the line named, as it stands in the cut file
        QString why;
        int appliedWithoutImage;  // the project holding images 1 and 2
    } cases[] = {
        {"Pix4D", "2300.000000 788.345484 1740.715335", "IMG_0003.jpg 15333 15333", cut, 0},
        {"Bundle", "Z0              : 1740.715335", "Panorama Img_3", cut, 2},
        {"Ax.Ori", "3    4 2300.000000 788.345484 1740.715335", "3    4 2300.000000 788.345484 1740.715335", cut, 2},
        // One-line records: the cut line does not read.
        {"AICON DPA-Win", "3 1 2300.000000 788.34", "3 1 2300.000000 788.34", refused, 2},
        {"LPS", "3 IMG_0003.tif Aerial camera    Frame 2.300000000 0.78",
         "3 IMG_0003.tif Aerial camera    Frame 2.300000000 0.78", refused, 2},
        {"Agisoft text", "IMG_0003.jpg\t2300.000000\t788.345484", "IMG_0003.jpg\t2300.000000\t788.345484", refused, 0},
        // The position line is there, the file ends before its angle line.
        {"iWitness", "17 IMG_0002.jpg -0.010000000000 -0.005000000000 0.020000000000",
         "17 IMG_0003.jpg 2300.000000 788.345484 1740.715335", QStringLiteral("its angles were not found"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto format = std::find_if(formatCases().begin(), formatCases().end(),
                                         [&](const FormatCase& f) { return QLatin1String(f.Name) == QLatin1String(c.format); });
        ASSERT_NE(format, formatCases().end());
        QFile source(ImportSample(QLatin1String(format->File)));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray sample = source.readAll();
        const qsizetype end = sample.indexOf(c.ends);
        ASSERT_GE(end, 0);
        const QByteArray bytes = sample.left(end + qsizetype(qstrlen(c.ends)));
        ASSERT_TRUE(folder.write(QLatin1String(format->File), bytes));
        const QString file = folder.file(QLatin1String(format->File));
        const QList<QByteArray> lines = bytes.split('\n');
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].trimmed() == QByteArray(c.record))
                at = i;
        ASSERT_GE(at, 0);
        TImportText text;
        ASSERT_EQ(LoadImportText(file, text), 0);
        for (const bool given : {true, false}) {
            SCOPED_TRACE(given ? "image 3 given" : "no image");
            ResetProgramState();
            addImage(1);
            addImage(2);
            TImageRecord* image = given ? addImage(3) : nullptr;
            if (image) {
                image->Orientation.Exterior.X0 = 7;
                image->Orientation.Exterior.Kappa = 0.5;
            }
            int status = -1;
            const TReadNotes notes;
            EXPECT_EQ(format->Import(text, image, status), given ? 0 : c.appliedWithoutImage);
            EXPECT_EQ(status, 0);
            if (image) {
                EXPECT_EQ(image->Orientation.Exterior.X0, 7);
                EXPECT_EQ(image->Orientation.Exterior.Kappa, 0.5);
            } else {
                EXPECT_EQ(GetImageRecord(ProjectImages, 3), nullptr);
            }
            ASSERT_EQ(notes.Count(), 1) << notes.Text().toStdString();
            EXPECT_EQ(notes.Notes()[0].File, file);
            EXPECT_EQ(notes.Notes()[0].Line, at + 1);
            EXPECT_EQ(notes.Notes()[0].Text.toStdString(), c.record);
            EXPECT_EQ(notes.Notes()[0].Why.toStdString(), c.why.toStdString());
        }
    }
}

// An Agisoft XML transform or a Pix4D block that does not read is named and not taken: a given image
// keeps its orientation, no image is made for it without one (the project imports), and it is not
// counted. The project holds image 1 (IMG_0001), and image 2 when it is given.
TEST_F(ImportOrientations, AnOrientationThatDoesNotReadMakesNoImageAndIsNotCounted)
{
    const char* transform =
        "<transform>0.999787509193 -0.019998416711 -0.004999979167 1400 0.020047655727 0.999749017170 "
        "0.009999708337 789.671354642 0.004798745923 -0.010097821351 0.999937501068 1756.31644148 0.000000000000 "
        "0.000000000000 0.000000000000 1</transform>";
    const char* damagedNumbers =
        "0.999787509193 -0.019998416711 -0.00499997916x 1400 0.020047655727 0.999749017170 "
        "0.009999708337 789.671354642 0.004798745923 -0.010097821351 0.999937501068 1756.31644148 0.000000000000 "
        "0.000000000000 0.000000000000 1";
    const QByteArray damagedTransform = QByteArray("        <transform>") + damagedNumbers + "</transform>";
    const char* row = "0.020047655727 0.999749017170 0.009999708337";
    const char* damagedRow = "0.020047655727 0.999749O17170 0.009999708337";
    const std::function<int(const QString&, TImageRecord*, int&)> xml = [](const QString& f, TImageRecord* i, int& s) {
        return ImportAgisoftXmlOrientations(f, i, s, true, true);
    };
    const std::function<int(const QString&, TImageRecord*, int&)> pix4d = [](const QString& f, TImageRecord* i, int& s) {
        return ImportPix4dOrientations(f, i, s, true, true);
    };
    const QString cameraNotTaken = QLatin1String(NoteRefused) + QStringLiteral("; camera 1 (IMG_0002) was not taken");
    const struct {
        const char* name;
        const char* file;
        const char* line;
        QByteArray damaged;
        std::function<int(const QString&, TImageRecord*, int&)> import;
        bool given;
        int applied;
        std::vector<int> images;  // the project's image numbers afterwards
        QString text;             // the note's text and why
        QString why;
    } cases[] = {
        // Camera 0 (IMG_0001) is counted before image 2's own camera, as every labelled camera is.
        {"Agisoft XML, image 2 given", "agisoft.xml", transform, damagedTransform, xml, true, 1, {1, 2},
         QLatin1String(damagedNumbers), cameraNotTaken},
        // IMG_0001 is the project's and counted; IMG_0003 becomes image 3.
        {"Agisoft XML, no image", "agisoft.xml", transform, damagedTransform, xml, false, 2, {1, 3},
         QLatin1String(damagedNumbers), cameraNotTaken},
        {"Pix4D, no image", "pix4d_orientations.txt", row, damagedRow, pix4d, false, 0, {1},
         QLatin1String(damagedRow), QLatin1String(NoteRefused)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype at = writeChangedSample(folder, QLatin1String(c.file), c.line, c.damaged.constData());
        ASSERT_GE(at, 0);
        const QString file = folder.file(QLatin1String(c.file));
        ResetProgramState();
        TImageRecord* first = addImage(1);
        TImageRecord* image = c.given ? addImage(2) : nullptr;
        if (image) {
            image->Orientation.Exterior.X0 = 7;
            image->Orientation.Exterior.Kappa = 0.5;
        }
        int status = -1;
        const TReadNotes notes;
        EXPECT_EQ(c.import(file, image, status), c.applied);
        EXPECT_EQ(status, 0);
        std::vector<int> numbers;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            numbers.push_back(ProjectImages.Object(i)->ImageNumber);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, c.images);
        EXPECT_EQ(first->Orientation.Exterior.X0, 0) << "the project's image keeps its orientation";
        if (image) {
            EXPECT_EQ(image->Orientation.Exterior.X0, 7);
            EXPECT_EQ(image->Orientation.Exterior.Kappa, 0.5);
        }
        if (const TImageRecord* third = GetImageRecord(ProjectImages, 3))
            expectOrientation(third->Orientation.Exterior, station(2));
        ASSERT_EQ(notes.Count(), 1) << notes.Text().toStdString();
        EXPECT_EQ(notes.Notes()[0].File, file);
        EXPECT_EQ(notes.Notes()[0].Line, at + 1);
        EXPECT_EQ(notes.Notes()[0].Text, c.text);
        EXPECT_EQ(notes.Notes()[0].Why, c.why);
    }
}

// A sound file names nothing for an image it does not hold; the Ax.Ori records end at the section's
// "***" line, so that lines of the later sections are not read as records.
TEST_F(ImportOrientations, ASoundFileNamesNothingForAnImageItDoesNotHold)
{
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        TImportText text;
        ASSERT_EQ(LoadImportText(ImportSample(QLatin1String(c.File)), text), 0);
        // 1002: a point number of the Ax.Ori sample's object point section.
        TImageRecord* image = addImage(1002, QStringLiteral("/photos/other.jpg"));
        image->Orientation.Exterior.X0 = 7;
        int status = -1;
        const TReadNotes notes;
        EXPECT_EQ(c.Import(text, image, status), QLatin1String(c.Name) == QLatin1String("Agisoft XML") ? 3 : 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(image->Orientation.Exterior.X0, 7);
        EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
    }
}

// An iWitness position is taken only with its angles: a position whose angle line is missing or does
// not read leaves the image as it was, is not counted, and the line at fault is named.
TEST_F(ImportOrientations, IWitnessTakesAPositionOnlyWithItsAngles)
{
    const char* angles = "  17 IMG_0002.jpg -0.010000000000 -0.005000000000 0.020000000000";
    const struct {
        const char* name;
        const char* replaced;  // image 2's angle line; empty: taken out
        int notedLine;         // 0: nothing named
        const char* why;
    } cases[] = {
        {"position and angles", angles, 0, ""},
        {"no angle line", "", 11, "its angles were not found"},
        {"angle line does not read", "  17 IMG_0002.jpg -0.010000000000 -0.00500000000O 0.020000000000", 16, NoteRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(writeChangedSample(folder, QStringLiteral("iwitness_project.txt"), angles, c.replaced), 0);
        const QString file = folder.file(QStringLiteral("iwitness_project.txt"));
        const bool taken = c.notedLine == 0;
        for (const bool given : {true, false}) {
            SCOPED_TRACE(given ? "image 2 given" : "no image");
            ResetProgramState();
            TImageRecord* image = addImage(2);
            image->Orientation.Exterior.X0 = 7;
            image->Orientation.Exterior.Kappa = 0.5;
            image->Orientation.Interior.CameraName = QStringLiteral("kept");
            int status = -1;
            const TReadNotes notes;
            EXPECT_EQ(ImportIWitnessOrientations(file, given ? image : nullptr, status, true, true),
                      (given ? 0 : 2) + (taken ? 1 : 0));
            EXPECT_EQ(status, 0);
            if (taken) {
                expectOrientation(image->Orientation.Exterior, station(1));
                EXPECT_EQ(image->Orientation.Interior.CameraName, QStringLiteral("17"));
                EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
            } else {
                EXPECT_EQ(image->Orientation.Exterior.X0, 7);
                EXPECT_EQ(image->Orientation.Exterior.Kappa, 0.5);
                EXPECT_EQ(image->Orientation.Interior.CameraName, QStringLiteral("kept"));
                ASSERT_EQ(notes.Count(), 1) << notes.Text().toStdString();
                EXPECT_EQ(notes.Notes()[0].File, file);
                EXPECT_EQ(notes.Notes()[0].Line, c.notedLine);
                EXPECT_EQ(notes.Notes()[0].Why, QLatin1String(c.why));
            }
            if (!given) {
                EXPECT_EQ(ProjectImages.Count(), 3);
                expectOrientation(GetImageRecord(ProjectImages, 3)->Orientation.Exterior, station(2));
            }
        }
    }
}

// iWitness images past the position table are not in the file: each of images 1..9 given in turn,
// images 4-9 stay as they were with no note, even where a later table has lines at their places.
TEST_F(ImportOrientations, IWitnessImagesPastThePositionTableAreLeftAlone)
{
    QFile sample(ImportSample(QStringLiteral("iwitness_project.txt")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray sound = sample.readAll();
    const QByteArray threeTables = sound + "\r\nCamera  Image  sX  sY  sZ\r\n  17 IMG_0001.jpg 0.1 0.2 0.3\r\n"
                                           "  17 IMG_0002.jpg 0.4 0.5 0.6\r\n  17 IMG_0003.jpg 0.7 0.8 0.9\r\n";
    for (const auto& [name, bytes] : {std::pair{"sound sample", sound}, std::pair{"third table", threeTables}}) {
        SCOPED_TRACE(name);
        ResetProgramState();
        ASSERT_TRUE(folder.write(QStringLiteral("iw.txt"), bytes));
        TImportText text;
        ASSERT_EQ(LoadImportText(folder.file(QStringLiteral("iw.txt")), text), 0);
        const TReadNotes notes;
        int applied = 0;
        for (int k = 1; k <= 9; ++k) {
            TImageRecord* image = addImage(k);
            ExteriorOrientation& e = image->Orientation.Exterior;
            e.X0 = 7;
            e.Y0 = 8;
            e.Z0 = 9;
            e.Omega = 0.25;
            e.Phi = 0.125;
            e.Kappa = 0.5;
            int status = -1;
            applied += ImportIWitnessOrientations(text, image, status, false, false);
            EXPECT_EQ(status, 0) << "image " << k;
        }
        EXPECT_EQ(applied, 3);
        EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
        for (int k = 1; k <= 9; ++k) {
            SCOPED_TRACE(k);
            const ExteriorOrientation& e = GetImageRecord(ProjectImages, k)->Orientation.Exterior;
            if (k <= 3) {
                expectOrientation(e, station(k - 1));
                continue;
            }
            EXPECT_EQ(e.X0, 7);
            EXPECT_EQ(e.Y0, 8);
            EXPECT_EQ(e.Z0, 9);
            EXPECT_EQ(e.Omega, 0.25);
            EXPECT_EQ(e.Phi, 0.125);
            EXPECT_EQ(e.Kappa, 0.5);
        }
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

// Every import that numbers images keeps numbers from 1 to 2147483647 as the file gives them. A record
// numbered 0 or below or past 2147483647 (an Agisoft camera whose id + 1 is, or whose id does not read)
// comes in under the next free number once the file's own numbers are in, and the notes name its file
// and line; an Agisoft camera repeating an earlier label is named too. Records are told apart by X0.
TEST_F(ImportOrientations, EveryImportNumbersImagesFromOneAndSaysWhatItRenumbered)
{
    const auto note = [](const char* file, int line, const QString& what) {
        return QLatin1String(file) + QStringLiteral(", line ") + QString::number(line) + QStringLiteral(": ") + what;
    };
    const auto moved = [](const QString& number, int image) {
        return QStringLiteral("image number ") + number + QStringLiteral(" lies outside 1 to 2147483647; its orientation "
                                                                          "went to new image ") +
               QString::number(image);
    };
    const QByteArray eor = "0 1 10 0 0 0 0 0 0 0 0\n-4 1 20 0 0 0 0 0 0 0 0\n3000000000 1 30 0 0 0 0 0 0 0 0\n"
                           "1 1 40 0 0 0 0 0 0 0 0\n2 1 50 0 0 0 0 0 0 0 0\n";
    const QStringList eorNotes = {note("n.eor", 1, moved(QStringLiteral("0"), 3)),
                                  note("n.eor", 2, moved(QStringLiteral("-4"), 4)),
                                  note("n.eor", 3, moved(QStringLiteral("3000000000"), 5))};
    const std::map<int, double> eorImages = {{1, 40}, {2, 50}, {3, 10}, {4, 20}, {5, 30}};
    QByteArray axOri = "Ax.Ori Version 5\n*** Äussere Orientierungen ***\n1\n2\n3\n4\n5\n";
    for (const auto& [number, x] : {std::pair{"       0", "10"}, {"      -4", "20"}, {"       1", "40"}, {"       2", "50"}})
        axOri += QByteArray(number) + "    4 " + x + " 0 0\n      Drehwinkel:     0 0 0\n   s\n   s\n";
    QByteArray bundle;
    for (const auto& [number, x] : {std::pair{"0", "10"}, {"-4", "20"}, {"3000000000", "30"}, {"1", "40"}, {"2", "50"}})
        bundle += QByteArray("Panorama Img_") + number + "\nhead\nX0 : " + x +
                  " +/- 0.1\nY0 : 0\nZ0 : 0\nOmega : 0\nPhi : 0\nKappa : 0\n";
    QByteArray xml = "<document><chunk><cameras next_id=\"9\">\n";
    for (const auto& [id, label, x] : {std::tuple{"0", "A", "10"}, {"-1", "B", "20"}, {"x", "C", "30"},
                                       {"2147483647", "D", "40"}, {"5", "a", "50"}, {"1", "E", "60"}})
        xml += QByteArray("<camera id=\"") + id + "\" label=\"" + label + "\"><transform>1 0 0 " + x +
               " 0 1 0 0 0 0 1 0 0 0 0 1</transform></camera>\n";
    xml += "</cameras></chunk></document>\n";
    QByteArray pix4d = "camera model\nx\nIMG_9.jpg 100 100\n1\n2\n3\n4\n5\n10 0 0\n1 0 0\n0 1 0\n0 0 1\n";
    QByteArray prj;
    for (const auto& [number, x] : {std::pair{"0", "10"}, {"-4", "20"}, {"3000000000", "30"}, {"1", "40"}, {"2", "50"}})
        prj += QByteArray("ImageNumber=") + number + "\nExteriorOrient=6\n" + x + "\n0\n0\n0\n0\n0\n";

    struct Case {
        const char* Name;
        const char* File;
        QByteArray Text;
        std::function<void(const QString&)> Import;
        std::map<int, double> Images;  // image number -> X0
        QStringList Notes;
    };
    const Case cases[] = {
        {"AICON 3D-Studio", "n.eor", eor,
         [](const QString& f) { int s = 0; ImportAiconOrientations(f, nullptr, s, AiconRadians, true, true); }, eorImages, eorNotes},
        {"AICON DPA-Win", "n.eor", eor,
         [](const QString& f) { int s = 0; ImportAiconOrientations(f, nullptr, s, AiconGon, true, true); }, eorImages, eorNotes},
        {"LPS", "n.dat",
         "#ID Image Camera Type X Y Z Omega Phi Kappa\n"
         "0 a.tif cam              x 0.010 0 0 0 0 0\n-4 b.tif cam              x 0.020 0 0 0 0 0\n"
         "3000000000 c.tif cam              x 0.030 0 0 0 0 0\n1 d.tif cam              x 0.040 0 0 0 0 0\n"
         "2 e.tif cam              x 0.050 0 0 0 0 0\n",
         [](const QString& f) { int s = 0; ImportLpsOrientations(f, nullptr, s, LpsGon); }, eorImages,
         {note("n.dat", 2, moved(QStringLiteral("0"), 3)), note("n.dat", 3, moved(QStringLiteral("-4"), 4)),
          note("n.dat", 4, moved(QStringLiteral("3000000000"), 5))}},
        {"Ax.Ori", "n.htm", axOri, [](const QString& f) { int s = 0; ImportAxOriOrientations(f, nullptr, s, true); },
         {{1, 40}, {2, 50}, {3, 10}, {4, 20}},
         {note("n.htm", 8, moved(QStringLiteral("0"), 3)), note("n.htm", 12, moved(QStringLiteral("-4"), 4))}},
        {"Bundle", "n.html", bundle, [](const QString& f) { int s = 0; ImportBundleOrientations(f, nullptr, s); }, eorImages,
         {note("n.html", 1, moved(QStringLiteral("0"), 3)), note("n.html", 9, moved(QStringLiteral("-4"), 4)),
          note("n.html", 17, moved(QStringLiteral("3000000000"), 5))}},
        {"Agisoft XML", "n.xml", xml, [](const QString& f) { int s = 0; ImportAgisoftXmlOrientations(f, nullptr, s, true, true); },
         {{1, 10}, {2, 60}, {3, 20}, {4, 30}, {5, 40}},
         {note("n.xml", 6, QStringLiteral("camera 5 (a) was not taken: camera 0 of line 2 has the same label")),
          note("n.xml", 3, QStringLiteral("camera -1 (B): ") + moved(QStringLiteral("0"), 3)),
          note("n.xml", 4, QStringLiteral("camera id \"x\" (C) does not read as a number; its orientation went to new image 4")),
          note("n.xml", 5, QStringLiteral("camera 2147483647 (D): ") + moved(QStringLiteral("2147483648"), 5))}},
        {"Agisoft text", "n.txt", "# Cameras\n#Label\tX\tY\tZ\tOmega\tPhi\tKappa\nA.jpg\t10\t0\t0\t0\t0\t0\nB.jpg\t20\t0\t0\t0\t0\t0\n",
         [](const QString& f) { int s = 0; ImportAgisoftTextOrientations(f, nullptr, s, true, true); }, {{1, 10}, {2, 20}}, {}},
        {"Pix4D", "n.txt", pix4d, [](const QString& f) { int s = 0; ImportPix4dOrientations(f, nullptr, s, true, true); },
         {{1, 10}}, {}},
        {"iWitness", "n.txt",
         "t\nt\nCamera Image X Y Z\n  1 a.jpg 10 0 0\n  1 b.jpg 20 0 0\n\nCamera Image Omega Phi Kappa\n  1 a.jpg 0 0 0\n  1 b.jpg 0 0 0\n",
         [](const QString& f) { int s = 0; ImportIWitnessOrientations(f, nullptr, s, true, true); }, {{1, 10}, {2, 20}}, {}},
        // The stereo program's project: its image blocks, read in turn; a block renumbered before a later
        // one names its number gives that number back and takes the next free one.
        {"stereo project", "n.prj", prj, [](const QString& f) { int s = 0; ReadProjectImages(f, 0, 0, s); },
         {{1, 40}, {2, 50}, {3, 30}, {4, 10}, {5, 20}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        TakeImportNotes();
        ASSERT_TRUE(folder.write(QLatin1String(c.File), c.Text));
        c.Import(folder.file(QLatin1String(c.File)));
        std::map<int, double> images;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            images[ProjectImages.Object(i)->ImageNumber] = std::round(ProjectImages.Object(i)->Orientation.Exterior.X0 * 1e6) / 1e6;
        EXPECT_EQ(images, c.Images);
        for (int i = 0; i < ProjectImages.Count(); ++i)
            EXPECT_EQ(GetImageRecord(ProjectImages, ProjectImages.Object(i)->ImageNumber), ProjectImages.Object(i))
                << "listed under its number";
        const QStringList notes = TakeImportNotes();
        EXPECT_EQ(notes, c.Notes) << notes.join(QLatin1Char('|')).toStdString();
    }
}

// Camera ids of any size: an id whose id + 1 lies within 1 to 2147483647 gives that number (or the
// next free one above it); the others come in after them under the next free numbers, each said.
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
    TakeImportNotes();
    int status = -5;
    EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("ids.xml")), nullptr, status, true, true), 6);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(ProjectImages.Count(), 6);
    QMap<QString, int> numbers;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        const TImageRecord* image = ProjectImages.Object(i);
        EXPECT_GE(image->ImageNumber, 1) << image->ImageFile.toStdString();
        numbers[image->ImageFile] = image->ImageNumber;
    }
    const QMap<QString, int> expected = {{QStringLiteral("A.jpg"), 2}, {QStringLiteral("B.jpg"), 3},
                                         {QStringLiteral("C.jpg"), 4}, {QStringLiteral("D.jpg"), 5},
                                         {QStringLiteral("E.jpg"), 6}, {QStringLiteral("F.jpg"), 1}};
    EXPECT_EQ(numbers, expected);
    const QStringList notes = TakeImportNotes();
    ASSERT_EQ(notes.size(), 4) << notes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(notes[3], QStringLiteral("ids.xml, line 1: camera 2147483647 (E): image number 2147483648 lies outside 1 "
                                       "to 2147483647; its orientation went to new image 6"));

    // A file whose cameras all get numbers leaves no note.
    ResetProgramState();
    ASSERT_TRUE(QFile::copy(ImportSample(QStringLiteral("agisoft.xml")), folder.file(QStringLiteral("ok.xml"))));
    EXPECT_EQ(ImportAgisoftXmlOrientations(folder.file(QStringLiteral("ok.xml")), nullptr, status, true, true), 3);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(TakeImportNotes().isEmpty());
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

// A line of the AICON image list whose number no image can have, or that does not read, is named, not
// dropped unsaid; a line of an image the project does not have is skipped, and an empty line too.
TEST_F(ImportOrientations, AiconImageListNamesTheLinesItDoesNotTake)
{
    addImage(1);
    ASSERT_TRUE(folder.write(QStringLiteral("list.pin"), "0  640  480  0 0 0 0  a.jpg\r\n"
                                                        "1  640  48O  0 0 0 0  d.jpg\r\n"
                                                        "1  640  480  0 0 0 0  b.jpg\r\n"
                                                        "4294967297  640  480  0 0 0 0  c.jpg\r\n"
                                                        "\r\n"
                                                        "9  640  4x0  0 0 0 0  e.jpg\r\n"
                                                        "1  640\r\n"));
    TakeImportNotes();
    int status = -1;
    EXPECT_EQ(ImportAiconImageList(folder.file(QStringLiteral("list.pin")), folder.path(), status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FileNameOnly(GetImageRecord(ProjectImages, 1)->ImageFile), QStringLiteral("b.jpg"));
    const QString unread = QStringLiteral("the line does not read; its image file was not taken");
    EXPECT_EQ(TakeImportNotes(),
              QStringList({QStringLiteral("list.pin, line 1: image number 0 lies outside 1 to 2147483647; its image "
                                          "file was not taken"),
                           QStringLiteral("list.pin, line 2: ") + unread,
                           QStringLiteral("list.pin, line 4: image number 4294967297 lies outside 1 to 2147483647; "
                                          "its image file was not taken"),
                           QStringLiteral("list.pin, line 7: ") + unread}));
}

// A label or image name of the file gives its orientation to the image whose file it names as a whole
// (with or without the extension), an Agisoft text line to the image whose number it holds as a whole:
// image IMG_10 never takes the record of IMG_1, image 1 never the line of IMG_0010. Records are told
// apart by X0; the images are listed as file name -> X0 afterwards.
TEST_F(ImportOrientations, ARecordGoesToTheImageItsLabelNamesWhole)
{
    const auto xml = [](std::initializer_list<std::tuple<const char*, const char*, int>> cameras) {
        QByteArray text = "<document><chunk><cameras next_id=\"9\">\n";
        for (const auto& [id, label, x] : cameras)
            text += QByteArray("<camera id=\"") + id + "\" label=\"" + label + "\"><transform>1 0 0 " +
                    QByteArray::number(x) + " 0 1 0 0 0 0 1 0 0 0 0 1</transform></camera>\n";
        return text + "</cameras></chunk></document>\n";
    };
    const auto pix4d = [](std::initializer_list<std::pair<const char*, int>> blocks) {
        QByteArray text = "camera model\nimageName imageWidth imageHeight\n";
        for (const auto& [name, x] : blocks)
            text += QByteArray(name) + " 100 100\n1\n2\n3\n4\n5\n" + QByteArray::number(x) + " 0 0\n1 0 0\n0 1 0\n0 0 1\n";
        return text;
    };
    const auto agisoftText = [](std::initializer_list<std::pair<const char*, int>> lines) {
        QByteArray text = "# Cameras\n#Label\tX\tY\tZ\tOmega\tPhi\tKappa\n";
        for (const auto& [label, x] : lines)
            text += QByteArray(label) + "\t" + QByteArray::number(x) + "\t0\t0\t0\t0\t0\n";
        return text;
    };
    using Import = std::function<int(const QString&, TImageRecord*)>;
    const Import fromXml = [](const QString& f, TImageRecord* i) {
        int s = 0;
        return ImportAgisoftXmlOrientations(f, i, s, true, true);
    };
    const Import fromPix4d = [](const QString& f, TImageRecord* i) {
        int s = 0;
        return ImportPix4dOrientations(f, i, s, true, true);
    };
    const Import fromText = [](const QString& f, TImageRecord* i) {
        int s = 0;
        return ImportAgisoftTextOrientations(f, i, s, true, true);
    };
    struct Case {
        const char* Name;
        std::vector<std::pair<int, const char*>> Project;  // number, file
        bool Given;  // the project's first image is given, else none
        QByteArray Text;
        Import Run;
        std::map<std::string, double> Images;
        int Notes = 0;  // values named as not taken
    };
    const Case cases[] = {
        {"Agisoft XML, given image", {{10, "/x/IMG_10.jpg"}}, true, xml({{"0", "IMG_1", 11}, {"1", "IMG_10", 21}}),
         fromXml, {{"IMG_10.jpg", 21}}},
        {"Agisoft XML, label with extension", {{10, "/x/IMG_10.JPG"}}, true,
         xml({{"0", "IMG_1.JPG", 11}, {"1", "img_10.jpg", 21}}), fromXml, {{"IMG_10.JPG", 21}}},
        {"Agisoft XML, no image", {{1, "/x/IMG_10.jpg"}}, false, xml({{"4", "IMG_1", 11}}), fromXml,
         {{"IMG_10.jpg", 0}, {"IMG_1.jpg", 11}}},
        // An id that does not read costs the camera name, not the orientation; the id is named.
        {"Agisoft XML, id that does not read", {{5, "/x/IMG_5.jpg"}}, true, xml({{"x", "IMG_5", 30}}), fromXml,
         {{"IMG_5.jpg", 30}}, 1},
        {"Pix4D, given image", {{10, "/x/IMG_10.jpg"}}, true, pix4d({{"IMG_1", 1}, {"IMG_10", 7}}), fromPix4d,
         {{"IMG_10.jpg", 7}}},
        {"Pix4D, no image", {{1, "/x/OLD_IMG_1.jpg"}}, false, pix4d({{"IMG_1.jpg", 3}}), fromPix4d,
         {{"OLD_IMG_1.jpg", 0}, {"IMG_1.jpg", 3}}},
        {"Agisoft text, given image", {{1, "/x/IMG_0001.jpg"}}, true,
         agisoftText({{"IMG_0010.jpg", 10}, {"IMG_0001.jpg", 1}}), fromText, {{"IMG_0001.jpg", 1}}},
        {"Agisoft text, no image", {{1, "/x/OLD_IMG_1.jpg"}}, false, agisoftText({{"IMG_1", 5}}), fromText,
         {{"OLD_IMG_1.jpg", 0}, {"IMG_1.jpg", 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetProgramState();
        for (const auto& [number, file] : c.Project)
            addImage(number, QLatin1String(file));
        TImageRecord* given = c.Given ? ProjectImages.Object(0) : nullptr;
        const QString cameraName = QStringLiteral("kept");
        if (given)
            given->Orientation.Interior.CameraName = cameraName;
        ASSERT_TRUE(folder.write(QStringLiteral("o.txt"), c.Text));
        const TReadNotes notes;
        c.Run(folder.file(QStringLiteral("o.txt")), given);
        std::map<std::string, double> images;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            images[FileNameOnly(ProjectImages.Object(i)->ImageFile).toStdString()] =
                ProjectImages.Object(i)->Orientation.Exterior.X0;
        EXPECT_EQ(images, c.Images);
        EXPECT_EQ(notes.Count(), c.Notes) << notes.Text().toStdString();
        if (c.Notes && given)
            EXPECT_EQ(given->Orientation.Interior.CameraName, cameraName);
    }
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
