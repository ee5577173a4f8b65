// Image coordinate files: export and import in every layout, the protocol sections of the bundle
// programs, by-image and by-line reading.
#include "ImageCoordinateFile.h"

#include "ImageRecord.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <vector>

namespace {

class ImageCoordinateFile : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    QString write(const char* name, const QByteArray& text)
    {
        folder.write(QLatin1String(name), text);
        return folder.file(QLatin1String(name));
    }
    static const XYcoordinates& points(const TImageRecord* image) { return image->ImagePoints->Points; }

    TempFolder folder;
};

ImagePointRecord makePoint(int number, int code, double x, double y, double sx, double sy)
{
    ImagePointRecord p;
    p.PointNumber = number;
    p.PointCode = code;
    p.X = x;
    p.Y = y;
    p.SX = sx;
    p.SY = sy;
    return p;
}

TCoordinateListXY samplePoints()
{
    TCoordinateListXY list;
    AddPointXY(list, makePoint(1, 0, 1.5, 2.25, 0.001, 0.002));
    AddPointXY(list, makePoint(1017, 31, -123.4567890123, 98765.4321012345, 1.25e-4, 0.5));
    AddPointXY(list, makePoint(2000000000, -7, 0.0, -0.00000000004, 0.0, 12.75));
    return list;
}

struct LayoutCase {
    int code;
    const char* separators;  // the configured column separators
    bool numbers;            // point numbers written
    bool codes;              // point codes written
    bool deviations;         // SX, SY written
};

TEST_F(ImageCoordinateFile, ExportedPointsReadBackInEveryWritableLayout)
{
    const LayoutCase cases[] = {
        {0, ";", true, true, true},       {1, " ;\t", true, true, false}, {2, " ;\t", true, true, false},
        {3, " ;\t", true, false, false},  {4, " ;\t", false, false, false}, {5, " ;\t", true, true, true},
        {8, " ;\t", true, false, false},  {9, " ;\t", true, true, true},   {9, "\t", true, true, true},
        {5, ",", true, true, true},       {2, ";", true, true, false},
    };
    const TCoordinateListXY list = samplePoints();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " separators '" << c.separators << "'");
        ResetProgramState();
        LayoutSettings.SeparatorChars = QString::fromLatin1(c.separators);
        SetDecimalSign(QLatin1Char(','));  // the files keep "."
        TImageRecord* image = AddNumberedImage(5);
        const QString name = folder.file(QStringLiteral("points.txt"));
        int status = -5;
        ExportImageCoordinates(name, false, false, c.code, 5, &list, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(ImportImageCoordinates(name, image, 5, c.code, false), 0);
        ASSERT_NE(image->ImagePoints, nullptr);
        ASSERT_EQ(points(image).size(), list.Points.size());
        for (size_t i = 0; i < list.Points.size(); ++i) {
            const ImagePointRecord& in = list.Points[i];
            const ImagePointRecord& out = points(image)[i];
            EXPECT_EQ(out.PointNumber, c.numbers ? in.PointNumber : int(i) + 1);
            if (c.codes)
                EXPECT_EQ(out.PointCode, in.PointCode);
            EXPECT_NEAR(out.X, in.X, 1e-10);
            EXPECT_NEAR(out.Y, in.Y, 1e-10);
            EXPECT_NEAR(out.SX, c.deviations ? in.SX : 0.0, 1e-10);
            EXPECT_NEAR(out.SY, c.deviations ? in.SY : 0.0, 1e-10);
        }
    }
}

TEST_F(ImageCoordinateFile, ExportedColumnsHaveTheirWidths)
{
    TCoordinateListXY list;
    AddPointXY(list, makePoint(7, 3, 1.5, 2.25, 0.5, 0.25));
    const QString name = folder.file(QStringLiteral("c.txt"));
    int status = -5;
    ExportImageCoordinates(name, false, false, 4, 0, &list, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(folder.read(QStringLiteral("c.txt")), QByteArray("1.5000000000 2.2500000000\r\n"));

    LayoutSettings.SeparatorChars = QStringLiteral(";");
    ExportImageCoordinates(name, false, false, 1, 12, &list, status);
    EXPECT_EQ(folder.read(QStringLiteral("c.txt")),
              QByteArray("          12;           7;1.5000000000;2.2500000000;         3\r\n"));
    // Codes 0 and 8 always separate by blanks; 8 ends with the fixed tail.
    ExportImageCoordinates(name, false, false, 8, 12, &list, status);
    EXPECT_EQ(folder.read(QStringLiteral("c.txt")),
              QByteArray("          12            7 1.5000000000 2.2500000000 0.5000000000 0.2500000000   0.0  0.0  1 "
                         "1 1\r\n"));
}

TEST_F(ImageCoordinateFile, ExportOptions)
{
    TCoordinateListXY list;
    ImagePointRecord off = makePoint(1, 0, 1, 1, 0, 0);
    off.PointOff = 1;
    off.ImageNumber = 44;
    AddPointXY(list, off);
    const QString name = folder.file(QStringLiteral("e.txt"));
    int status = -5;
    ExportImageCoordinates(name, false, true, 0, 0, &list, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(folder.read(QStringLiteral("e.txt")).isEmpty());  // only switched-off points

    // Without an image number each point's own one is written; append adds behind.
    ExportImageCoordinates(name, true, false, 1, 0, &list, status);
    ExportImageCoordinates(name, true, false, 1, 45, &list, status);
    ASSERT_EQ(status, 0);
    const QList<QByteArray> lines = folder.read(QStringLiteral("e.txt")).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].trimmed().startsWith("44"));
    EXPECT_TRUE(lines[1].trimmed().startsWith("45"));

    // Layouts that are only read leave an empty file; a nil list does nothing.
    for (int code : {6, 7, 10, 11}) {
        ExportImageCoordinates(name, false, false, code, 1, &list, status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(folder.read(QStringLiteral("e.txt")).isEmpty()) << code;
    }
    ExportImageCoordinates(folder.file(QStringLiteral("nil.txt")), false, false, 0, 1, nullptr, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("nil.txt"))));
    ExportImageCoordinates(folder.file(QStringLiteral("no/such/folder.txt")), false, false, 0, 1, &list, status);
    EXPECT_EQ(status, 3);
}

TEST_F(ImageCoordinateFile, ImportTakesOnlyTheImagesLines)
{
    TImageRecord* image5 = AddNumberedImage(5);
    TImageRecord* image7 = AddNumberedImage(7);
    const QString name = write("i.txt", "5 1 1.0 2.0 0\n7 2 3.0 4.0 0\n5 3 5.0 6.0 9\n99 4 7.0 8.0 0\n");
    EXPECT_EQ(ImportImageCoordinates(name, image5, 5, 1, false), 0);
    ASSERT_EQ(points(image5).size(), 2u);
    EXPECT_EQ(points(image5)[1].PointNumber, 3);
    EXPECT_EQ(points(image5)[1].PointCode, 9);
    EXPECT_EQ(image7->ImagePoints, nullptr);

    // By line: each line goes to the image it names; image 99 is not in the project.
    image5->ImagePoints.reset();
    EXPECT_EQ(ImportImageCoordinates(name, nullptr, 0, 1, false), 0);
    EXPECT_EQ(points(image5).size(), 2u);
    ASSERT_EQ(points(image7).size(), 1u);
    EXPECT_DOUBLE_EQ(points(image7)[0].Y, 4.0);

    EXPECT_EQ(ImportImageCoordinates(name, nullptr, 5, 1, false), ImageCoordNoImage);
}

TEST_F(ImageCoordinateFile, ImportNumbersAndReplaces)
{
    TImageRecord* image = AddNumberedImage(1);
    EXPECT_EQ(ImportImageCoordinates(write("xy.txt", "1.0 2.0\n3.0 4.0\n5.0 6.0\n"), image, 1, 4, false), 0);
    ASSERT_EQ(points(image).size(), 3u);
    EXPECT_EQ(points(image)[2].PointNumber, 3);

    EXPECT_EQ(ImportImageCoordinates(write("p.txt", "12 1.0 2.0\n"), image, 1, 2, false), 0);
    EXPECT_EQ(points(image).back().PointNumber, 12);
    EXPECT_EQ(points(image).back().PointCode, 0);

    EXPECT_EQ(ImportImageCoordinates(write("r.txt", "2 9.5 8.5 4\n"), image, 1, 2, true), 0);
    ASSERT_EQ(points(image).size(), 4u);
    EXPECT_DOUBLE_EQ(points(image)[1].X, 9.5);
    EXPECT_EQ(points(image)[1].PointCode, 4);
    // Point numbers of 0 and below are dropped, and named.
    EXPECT_EQ(ImportImageCoordinates(write("z.txt", "0 1 1 0\n-3 1 1 0\n"), image, 1, 2, false), -1);
    EXPECT_EQ(points(image).size(), 4u);
}

// A "**" line stores no point at (0, 0), but without point numbers it still uses up its number, so the
// points after it keep their place and pair with the same targets of other images.
TEST_F(ImageCoordinateFile, PlaceholderLinesStoreNoPoint)
{
    TImageRecord* image = AddNumberedImage(1);
    const struct {
        const char* text;
        int code;
        std::vector<int> numbers;  // the points stored, in order
        std::vector<double> xs;
    } cases[] = {
        {"1.0 2.0\n  ****  \n3.0 4.0\n", 4, {1, 3}, {1.0, 3.0}},
        {"**\n**\n3.0 4.0\n5.0 6.0\n", 4, {3, 4}, {3.0, 5.0}},
        {"7 1.0 2.0 0\n ** \n9 3.0 4.0 0\n", 2, {7, 9}, {1.0, 3.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        image->ImagePoints.reset();
        EXPECT_EQ(ImportImageCoordinates(write("s.txt", c.text), image, 1, c.code, false), 0);
        ASSERT_TRUE(image->ImagePoints);
        std::vector<int> numbers;
        std::vector<double> xs;
        for (const ImagePointRecord& point : points(image)) {
            numbers.push_back(point.PointNumber);
            xs.push_back(point.X);
        }
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(xs, c.xs);
    }
}

// A line that does not read costs only its point: it is named (file, line, text) and the lines after it
// are read; the status still says that a line did not read. Blank lines at the end lose nothing and are
// not named; a "---" line ends the table.
TEST_F(ImageCoordinateFile, ALineThatDoesNotReadIsLeftOutAndNamed)
{
    TImageRecord* image = AddNumberedImage(1);
    const struct {
        const char* text;
        int code;
        int status;
        std::vector<int> numbers;  // the points stored, in order
        int noteLine;              // 0: nothing noted
        const char* noteText;
    } cases[] = {
        {"1 1.0 2.0 0\n# measured points\n2 3.0 4.0 0\n", 2, -1, {1, 2}, 2, "# measured points"},
        {"1 1.0 2.0 0\n2 3.O 4.0 0\n3 5.0 6.0 0\n", 2, -1, {1, 3}, 2, "2 3.O 4.0 0"},
        {"1 1 1.0 2.0 0\n1 2 1.O 2.0 0\n\n1 3 5.0 6.0 0\n", 1, -1, {1, 3}, 2, "1 2 1.O 2.0 0"},
        // Without point numbers a line left out takes no number.
        {"1.0 2.0\nbad\n5.0 6.0\n", 4, -1, {1, 2}, 2, "bad"},
        {"1 1.0 2.0 0\n2 3.0 4.0 0\n\n   \n", 2, -1, {1, 2}, 0, nullptr},
        {"1 1.0 2.0 0\n---\n2 3.0 4.0 0\n", 2, -99, {1}, 0, nullptr},
        {"", 2, 0, {}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        image->ImagePoints.reset();
        const QString name = write("f.txt", c.text);
        const TReadNotes notes;
        EXPECT_EQ(ImportImageCoordinates(name, image, 1, c.code, false), c.status);
        std::vector<int> numbers;
        if (image->ImagePoints)
            for (const ImagePointRecord& point : points(image))
                numbers.push_back(point.PointNumber);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(notes.Text(), c.noteLine ? ReadNoteLine(TReadNote{name, c.noteLine, QLatin1String(c.noteText),
                                                                    QStringLiteral("the line does not read; its "
                                                                                   "point is left out")})
                                           : QString());
    }
    EXPECT_EQ(ImportImageCoordinates(folder.file(QStringLiteral("missing.txt")), image, 1, 2, false), 2);
}

// A line short of a coordinate column is named and left out, not stored with 0 for the coordinate.
TEST_F(ImageCoordinateFile, ALineShortOfACoordinateIsLeftOutAndNamed)
{
    TImageRecord* image = AddNumberedImage(1);
    const struct {
        int code;
        const char* text;
        const char* shortLine;
    } cases[] = {
        {1, "1 1 1.0 2.0 0\n1 2 3.0\n1 3 5.0 6.0 0\n", "1 2 3.0"},
        {2, "1 1.0 2.0 0\n2 3.0\n3 5.0 6.0 0\n", "2 3.0"},
        {3, "1 1.0 2.0\n2 3.0\n3 5.0 6.0\n", "2 3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        image->ImagePoints.reset();
        const QString name = write("f.txt", c.text);
        const TReadNotes notes;
        EXPECT_EQ(ImportImageCoordinates(name, image, 1, c.code, false), -1);
        QStringList read;
        if (image->ImagePoints)
            for (const ImagePointRecord& point : points(image))
                read << QStringLiteral("%1:%2:%3").arg(point.PointNumber).arg(point.X).arg(point.Y);
        EXPECT_EQ(read.join(QLatin1Char(' ')).toStdString(), "1:1:2 3:5:6");
        EXPECT_EQ(notes.Text(), ReadNoteLine(TReadNote{name, 2, QLatin1String(c.shortLine),
                                                       QStringLiteral("a column is missing; its point is left out")}));
    }
}

TEST_F(ImageCoordinateFile, ForeignLayouts)
{
    TImageRecord* image = AddNumberedImage(3);
    // Ax.Ima: a leading column that is skipped.
    EXPECT_EQ(ImportImageCoordinates(write("a.ima", "1 3 10 1.5 2.5 0.1 0.2 7\n"), image, 3, 6, false), 0);
    ASSERT_EQ(points(image).size(), 1u);
    EXPECT_EQ(points(image)[0].PointNumber, 10);
    EXPECT_DOUBLE_EQ(points(image)[0].SY, 0.2);
    EXPECT_EQ(points(image)[0].PointCode, 7);

    // AICON: deviations in the seventh and eighth columns, the code in the tenth.
    image->ImagePoints.reset();
    EXPECT_EQ(ImportImageCoordinates(write("a.phc", "3 11 1.5 2.5 9 9 0.3 0.4 9 5\n"), image, 3, 8, false), 0);
    EXPECT_DOUBLE_EQ(points(image)[0].SX, 0.3);
    EXPECT_EQ(points(image)[0].PointCode, 5);

    // The user's own layout of the import options.
    image->ImagePoints.reset();
    LayoutSettings.ImportOptions.ImageLayout = QStringLiteral("YXP");
    EXPECT_EQ(ImportImageCoordinates(write("u.txt", "2.5 1.5 21\n"), image, 3, 11, false), 0);
    EXPECT_EQ(points(image)[0].PointNumber, 21);
    EXPECT_DOUBLE_EQ(points(image)[0].X, 1.5);
}

TEST_F(ImageCoordinateFile, AxOriProtocolSections)
{
    TImageRecord* image = AddNumberedImage(3);
    const struct {
        const char* text;
        int status;
    } cases[] = {
        {"Ax.Ori Version 5 Protocol of bundle adjustment\n*** Image coordinates ***\nPoint Image x y sx sy\n"
         "---\n\n41 3 1.5 2.5 0.1 0.2\n42 3 3.5 4.5 0.1 0.2\n43 4 5.5 6.5 0.1 0.2\n\nExterior orientation\n"
         // The section's table ends at its first line that is no point line: the numbers after it are no points.
         "44 3 100.0 200.0 300.0 0.1\n",
         -1},
        {"Ax.Ori Version 5\n*** Bildkoordinaten ***\n1\n2\n3\n4\n5\n41 3 1.5 2.5 0.1 0.2\n42 3 3.5 4.5 0 0\n", 0},
        {"PnkNr.|BldNr.|x|y\n=====\n41 3 1.5 2.5 0.1 0.2\n42 3 3.5 4.5 0 0\n", 0},
    };
    for (const auto& c : cases) {
        image->ImagePoints.reset();
        EXPECT_EQ(ImportImageCoordinates(write("p.txt", c.text), image, 3, 7, false), c.status) << c.text;
        ASSERT_NE(image->ImagePoints, nullptr) << c.text;
        ASSERT_EQ(points(image).size(), 2u) << c.text;
        EXPECT_EQ(points(image)[0].PointNumber, 41);
        EXPECT_DOUBLE_EQ(points(image)[1].Y, 4.5);
    }
    EXPECT_EQ(ImportImageCoordinates(write("n.txt", "Version 5\n41 3 1 2 0 0\n"), image, 3, 7, false),
              ImageCoordSectionMissing);
}

const char* panoramaProtocol =
    "Bundle protocol\n"
    "Panoramabild-Punkte von Img_3\n"
    "Punkt x y sx sy\n"
    "--------------\n"
    "101 10.5 20.5 0.1 0.2\n"
    "  **\n"
    "102 11.5 21.5 0.3 0.4\n"
    "---\n"
    "text between the blocks\n"
    "Panoramabild-Punkte von Img_4\n"
    "Punkt x y sx sy\n"
    "==============\n"
    "201 30.5 40.5 0.1 0.2\n"
    "---\n";

TEST_F(ImageCoordinateFile, PanoramaBlocksOfABundleProtocol)
{
    TImageRecord* image3 = AddNumberedImage(3);
    TImageRecord* image4 = AddNumberedImage(4);
    const QString name = write("b.html", panoramaProtocol);
    EXPECT_EQ(ImportPanoramaImagePoints(name, nullptr, 0), 0);
    ASSERT_EQ(points(image3).size(), 2u);  // the placeholder line adds no copy of point 101
    EXPECT_EQ(points(image3)[1].PointNumber, 102);
    EXPECT_DOUBLE_EQ(points(image3)[1].SY, 0.4);
    ASSERT_EQ(points(image4).size(), 1u);
    EXPECT_EQ(points(image4)[0].PointNumber, 201);
    EXPECT_NEAR(image4->ResidualRMSX, 0.1, 1e-12);  // statistics of the last image read

    image3->ImagePoints.reset();
    image4->ImagePoints.reset();
    EXPECT_EQ(ImportPanoramaImagePoints(name, image4, 4), 0);
    EXPECT_EQ(image3->ImagePoints, nullptr);
    EXPECT_EQ(points(image4).size(), 1u);
    EXPECT_EQ(ImportPanoramaImagePoints(name, nullptr, 4), ImageCoordNoImage);

    // Through the column reader only the first line of each block is taken.
    image4->ImagePoints.reset();
    EXPECT_EQ(ImportImageCoordinates(name, nullptr, 0, 10, false), 0);
    ASSERT_EQ(points(image3).size(), 1u);
    EXPECT_EQ(points(image3)[0].PointNumber, 101);
    EXPECT_EQ(points(image4).size(), 1u);

    // A number met again in an image is a point of its own (the program makes such numbers): read in
    // file order without a note. Before, the second was named and left out.
    image3->ImagePoints.reset();
    const TReadNotes notes;
    EXPECT_EQ(ImportPanoramaImagePoints(write("d.html", "Panoramabild-Punkte von Img_3\nPunkt x y sx sy\n---\n"
                                                        "101 10.5 20.5 0 0\n102 1.5 2.5 0 0\n101 12.5 22.5 0 0\n---\n"),
                                        nullptr, 0),
              0);
    EXPECT_TRUE(notes.Empty()) << notes.Text().toStdString();
    ASSERT_EQ(points(image3).size(), 3u);
    EXPECT_EQ(points(image3)[2].PointNumber, 101);
    EXPECT_DOUBLE_EQ(points(image3)[2].X, 12.5);
}

}  // namespace
