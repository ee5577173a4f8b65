// The file work of the import and export commands on chosen images: overwrite answers, one reading
// for many images, the entries' readers and the exports into one file.
#include "ImportCommandSteps.h"

#include "ImageRecord.h"
#include "OrientationFile.h"
#include "ProgramState.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

namespace {

QString sample(const QString& name)
{
    return QStringLiteral(TEVO_TEST_DATA_DIR "/import/") + name;
}

class ImportCommandSteps : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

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
        TImageRecord* raw = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return raw;
    }
    int pointsOf(const TImageRecord* image) const { return image->ImagePoints ? image->ImagePoints->Count : 0; }

    TempFolder folder;
};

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
        const auto replace = DecideOverwrite(images, [&](TImageRecord&) {
            EXPECT_LT(asked, c.Answers.size());
            return asked < c.Answers.size() ? c.Answers[asked++] : A::No;
        });
        EXPECT_EQ(replace, c.Replace);
        EXPECT_EQ(asked, c.Answers.size());
    }
}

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
    const std::pair<int, const char*> entries[] = {
        {2, "aicon_gon.eor"},     {3, "aicon_radians.eor"},        {4, "axori_protocol.htm"},
        {5, "bundle_protocol.html"}, {6, "lps_orientations.dat"}, {7, "iwitness_project.txt"},
        {8, "agisoft.xml"},       {9, "agisoft_orientations.txt"}, {10, "pix4d_orientations.txt"},
    };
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
    EXPECT_EQ(ImportOrientationsInto(folder.file(QStringLiteral("missing.eor")), 2, {image}), 2);
    EXPECT_EQ(ImportOrientationsInto(sample(QStringLiteral("aicon_gon.eor")), 11, {image}), -1);
}

TEST_F(ImportCommandSteps, FiveOrientationsGoIntoOneEorFile)
{
    const QString file = folder.file(QStringLiteral("all.eor"));
    ASSERT_TRUE(folder.write(QStringLiteral("all.eor"), "old content\r\n"));
    std::vector<TImageRecord*> images;
    for (int k = 1; k <= 5; ++k)
        images.push_back(addImage(k));
    images[2]->ImageActive = false;
    EXPECT_EQ(ExportOrientationsOf(file, ofEorLine, images, false), 0);
    QList<QByteArray> lines = folder.read(QStringLiteral("all.eor")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].trimmed().startsWith('1'));
    EXPECT_TRUE(lines[4].trimmed().startsWith('5'));

    EXPECT_EQ(ExportOrientationsOf(file, ofEorLine, images, true), 0);
    lines = folder.read(QStringLiteral("all.eor")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    for (const QByteArray& line : lines)
        EXPECT_FALSE(line.trimmed().startsWith('3'));
}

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
