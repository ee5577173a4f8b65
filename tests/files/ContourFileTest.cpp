// Contour files: writing and reading back the contours of the project's images.
#include "ContourFile.h"

#include "Contour.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "StringUnit.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every test runs between two calls to ResetProgramState, so whatever program state one test
// leaves is not where the next one starts.
class ContourFile : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }

    // Each call stores the text under the one name c.con and returns its full path, so tests that
    // call it once per case reuse that single file name.
    QString write(const QByteArray& text)
    {
        folder.write(QStringLiteral("c.con"), text);
        return folder.file(QStringLiteral("c.con"));
    }

    TempFolder folder;
};

// Only the number and the two coordinates are set; every other field of the point keeps its
// default.
ImagePointRecord node(int number, double x, double y)
{
    ImagePointRecord p;
    p.PointNumber = number;
    p.X = x;
    p.Y = y;
    return p;
}

// Fills every field from the seed, so contours differ and a field read into the wrong place shows.
// With seed 2 the contour gets ContourType 0, Mode 2, StepWidth 5, ProfileLength 22, CatchRadius
// 11, MaxPoints 1000, two nodes and six points. Seed 0 gives a contour with no nodes, no points
// and MaxPoints 0. The keyed list is made with the image's first contour, and each contour's name
// is its key.
void addContour(TImageRecord& image, const QString& name, int seed)
{
    if (!image.Contours)
        image.Contours = std::make_unique<TKeyedList<TContour>>();
    auto contour = std::make_unique<TContour>();
    contour->Name = name;
    contour->ContourType = uint8_t(seed % 2);
    contour->Mode = uint8_t(seed % 3);
    contour->StepWidth = 3 + seed;
    contour->ProfileLength = 20 + seed;
    contour->CatchRadius = 9 + seed;
    contour->MaxPoints = 500 * seed;
    for (int i = 0; i < seed; ++i)
        contour->Nodes.push_back(node(i + 1, 10.123456789012 * i, -5.5 - i));
    for (int i = 0; i < 3 * seed; ++i)
        contour->Points.push_back(node(100 + i, 1234.000000000001 + i / 7.0, -0.000000000001 * i));
    image.Contours->Add(name, std::move(contour));
}

// Compares by index, so contours must read back in written order, each under its own name as key.
// CatchRadius is compared with the default of a fresh TContour, since the reader leaves it there.
void expectSameContours(const TImageRecord& written, const TImageRecord& read)
{
    ASSERT_NE(read.Contours, nullptr);
    ASSERT_EQ(read.Contours->Count(), written.Contours->Count());
    for (int i = 0; i < written.Contours->Count(); ++i) {
        const TContour& a = *written.Contours->Object(i);
        const TContour& b = *read.Contours->Object(i);
        EXPECT_EQ(read.Contours->Key(i), a.Name);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.ContourType, a.ContourType);
        EXPECT_EQ(b.Mode, a.Mode);
        EXPECT_EQ(b.StepWidth, a.StepWidth);
        EXPECT_EQ(b.ProfileLength, a.ProfileLength);
        EXPECT_EQ(b.CatchRadius, TContour().CatchRadius);  // written, but not read back
        EXPECT_EQ(b.MaxPoints, a.MaxPoints);
        // One loop covers both lists by pairing pointers to the written and the read vector.
        for (auto [pa, pb] : {std::pair{&a.Nodes, &b.Nodes}, std::pair{&a.Points, &b.Points}}) {
            ASSERT_EQ(pb->size(), pa->size());
            for (size_t k = 0; k < pa->size(); ++k) {
                EXPECT_EQ((*pb)[k].PointNumber, (*pa)[k].PointNumber);
                EXPECT_NEAR((*pb)[k].X, (*pa)[k].X, 1e-12);
                EXPECT_NEAR((*pb)[k].Y, (*pa)[k].Y, 1e-12);
            }
        }
    }
}

TEST_F(ContourFile, WrittenContoursReadBackWithEveryField)
{
    // Image 7 gets contours of seeds 1, 2 and 0, the last with no lists at all; image 8 gets one
    // contour of seed 4.
    TImageRecord* image = AddNumberedImage(7);
    addContour(*image, QStringLiteral("edge one"), 1);
    addContour(*image, QStringLiteral("edge two"), 2);
    addContour(*image, QStringLiteral("empty"), 0);
    TImageRecord* second = AddNumberedImage(8);
    addContour(*second, QStringLiteral("other"), 4);
    // With the decimal sign set to a comma, the expected text below still has points, so writing
    // does not follow this setting.
    SetDecimalSign(QLatin1Char(','));  // the files keep "."
    const QString name = folder.file(QStringLiteral("p.con"));
    // The first call, with false, starts the file. The second, with true, puts image 8's block
    // after image 7's, which the check for "Image=8" finds.
    ASSERT_EQ(WriteContourFile(name, false, image), 0);
    ASSERT_EQ(WriteContourFile(name, true, second), 0);  // a second image block behind the first
    const QByteArray text = folder.read(QStringLiteral("p.con"));
    // Lines end in CR LF and a contour's keys are indented by two blanks. The values follow seed
    // 1: ContourType 1, Mode 1 and StepWidth 3 + 1 = 4.
    EXPECT_TRUE(text.startsWith("Image=7\r\nContour=edge one\r\n  ContourType=1\r\n  Mode=1\r\n  StepWidth=4\r\n"));
    EXPECT_TRUE(text.contains("\r\n  Nodes=1\r\n  1 0.000000000000 -5.500000000000\r\n"));
    // CatchRadius 9 + 1 = 10 is in the file, though reading leaves it at its default.
    EXPECT_TRUE(text.contains("\r\n  CatchRadius=10\r\n"));
    EXPECT_TRUE(text.contains("\r\nImage=8\r\n"));

    // Moves the contours into a separate record so the read has to fill the image's list anew.
    // CurrentContour is cleared because it pointed at a contour now owned by the copy, so its
    // later value can only come from the read.
    auto keep = [](TImageRecord* img) {
        auto copy = std::make_unique<TImageRecord>();
        copy->Contours = std::move(img->Contours);
        img->CurrentContour = nullptr;
        return copy;
    };
    const auto written = keep(image);
    const auto writtenSecond = keep(second);
    // One read fills both images, each from its own block.
    EXPECT_EQ(ReadContourFile(name), 0);
    expectSameContours(*written, *image);
    expectSameContours(*writtenSecond, *second);
    // After the read, image 7's current contour is its third one, the seed 0 contour, which was
    // read last for that image.
    EXPECT_EQ(image->CurrentContour, image->Contours->Object(2));
}

TEST_F(ContourFile, ContoursOfImagesOutsideTheProjectAreSkipped)
{
    // The file uses LF line ends and opens with a # line. Image 99 is not in the project, so
    // contour b and all its lines must be passed over without touching contour a before it or
    // contour c after it.
    TImageRecord* image = AddNumberedImage(1);
    const QString name = write("# contours\n"
                               "Image=1\nContour=a\n  StepWidth=8\n  Nodes=1\n  5 1.0 2.0\n"
                               "Image=99\nContour=b\n  StepWidth=77\n  Nodes=2\n  6 3.0 4.0\n  7 5.0 6.0\n"
                               "Image=1\nContour=c\n  DefaultStepWidth=9\n  CatchRadius=2\n  Nodes=0\n  Points=1\n"
                               "  8 7.0 8.0\n");
    EXPECT_EQ(ReadContourFile(name), 0);
    ASSERT_EQ(image->Contours->Count(), 2);
    const TContour& a = *image->Contours->Object(0);
    EXPECT_EQ(a.StepWidth, 8);  // the skipped contour's keys do not reach it
    ASSERT_EQ(a.Nodes.size(), 1u);
    EXPECT_EQ(a.Nodes[0].PointNumber, 5);
    const TContour& c = *image->Contours->Object(1);
    EXPECT_EQ(c.Name, QStringLiteral("c"));
    // DefaultStepWidth=9 sets StepWidth, while CatchRadius=2 is not taken, just as with written
    // files.
    EXPECT_EQ(c.StepWidth, 9);
    EXPECT_EQ(c.CatchRadius, TContour().CatchRadius);
    // Nodes=0 gives an empty list, and the next line is read as the Points key, whose one line
    // follows it.
    EXPECT_TRUE(c.Nodes.empty());
    ASSERT_EQ(c.Points.size(), 1u);
    EXPECT_DOUBLE_EQ(c.Points[0].Y, 8.0);
    // Contour c has no ProfileLength line, so it keeps the default.
    EXPECT_EQ(c.ProfileLength, TContour().ProfileLength);
}

// A value outside its range keeps the contour's value and a list that ends early keeps its lines: the read
// succeeds, the rest of the file is read, and the note names the line. A file that cannot be written gives the
// open's status.
TEST_F(ContourFile, FaultyValuesAreNamedAndTheRestIsRead)
{
    TImageRecord* image = AddNumberedImage(1);
    const QString kept = QLatin1String(NoteRefused) + QStringLiteral("; the contour keeps its value");
    const QString empty = QLatin1String(NoteRefused) + QStringLiteral("; the list stays empty");
    const struct {
        const char* text;
        size_t points;
        int line;          // of the note
        const char* what;  // the note's text
        QString why;
    } cases[] = {
        {"Image=1\nContour=a\n  Points=3\n  1 1.0 2.0\n  MaxPoints=40\n", 1, 3, "Points=3",
         QStringLiteral("the list ends after 1 of 3 lines; those are kept")},
        {"Image=1\nContour=a\n  Points=2000000000\n  1 1.0 2.0\n", 1, 3, "Points=2000000000",
         QStringLiteral("the file ends after 1 of 2000000000 lines; those are kept")},
        {"Image=1\nContour=a\n  Points=-1\n  MaxPoints=40\n", 0, 3, "Points=-1", empty},
        {"Image=1\nContour=a\n  Mode=3\n  MaxPoints=40\n", 0, 3, "Mode=3", kept},
        {"Image=1\nContour=a\n  StepWidth=x\n  MaxPoints=40\n", 0, 3, "StepWidth=x", kept},
        {"Image=1\nContour=a\n  Points=1\n  1 1.0 y\n  MaxPoints=40\n", 0, 4, "1 1.0 y",
         QLatin1String(NoteUnreadable) + QStringLiteral("; the line is left out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Dropping the contours makes each case start with none, so a Count of 1 afterwards shows
        // that the read made exactly the one contour a.
        image->Contours.reset();
        const QString file = write(c.text);
        // Made before the read and checked after it; each case expects exactly the one note that
        // ReadNoteLine builds from the case's fields.
        const TReadNotes notes;
        EXPECT_EQ(ReadContourFile(file), 0);
        ASSERT_EQ(image->Contours->Count(), 1);
        const TContour& contour = *image->Contours->Object(0);
        EXPECT_EQ(contour.Points.size(), c.points);
        // Mode is 0 in every case, so the refused Mode=3 did not replace the default.
        EXPECT_EQ(contour.Mode, 0);
        // The line that cut a list short is read as a key line.
        if (QByteArray(c.text).contains("MaxPoints"))
            EXPECT_EQ(contour.MaxPoints, 40);
        EXPECT_EQ(notes.Text(), ReadNoteLine(TReadNote{file, c.line, QLatin1String(c.what), c.why}));
    }
    // A file that is not there gives ContourFileError, writing into a folder that does not exist
    // gives Status::PathNotFound, and an empty file reads with status 0.
    EXPECT_EQ(ReadContourFile(folder.file(QStringLiteral("missing.con"))), ContourFileError);
    EXPECT_EQ(WriteContourFile(folder.file(QStringLiteral("no/folder/x.con")), false, image), Status::PathNotFound);
    EXPECT_EQ(ReadContourFile(write("")), 0);
}

// A contour met again in its image, or a key met again in its contour, next to it or further on: named
// with its line and left out with its lines; the first stays. Before, "Contour=Edge A" again made an
// empty second contour of the name, and the second value of a key was taken without a word.
TEST_F(ContourFile, AContourOrKeyMetAgainIsNamedAndLeftOut)
{
    // Both images exist, so every contour in the file has an image to go to.
    AddNumberedImage(1);
    AddNumberedImage(2);
    const QByteArray head = "Image=1\nContour=Edge A\n  StepWidth=4\n  Nodes=1\n  5 1.0 2.0\n";
    const QByteArray tail = "Image=2\nContour=Edge A\n  StepWidth=8\n";
    const struct {
        const char* what;
        QByteArray inserted;  // between the head and the tail
        const char* contours;  // image:name:step width:nodes:points
        const char* named;
    } cases[] = {
        {"a contour met again further on",
         "Contour=Edge B\n  StepWidth=5\nContour=edge a\n  StepWidth=9\n  Points=1\n  7 3.0 4.0\n",
         "1:Edge A:4:1:0 1:Edge B:5:0:0 2:Edge A:8:0:0",
         "line 8: \"Contour=edge a\" was not taken: image 1 has this contour in line 2 already; it is left out with "
         "its lines"},
        {"a key met again with another value", "  StepWidth=9\n", "1:Edge A:4:1:0 2:Edge A:8:0:0",
         "line 6: \"StepWidth=9\" was not taken: contour Edge A has this key in line 3 already; the line is left out"},
        {"a list met again with its lines", "  Nodes=2\n  6 3.0 4.0\n  7 5.0 6.0\n", "1:Edge A:4:1:0 2:Edge A:8:0:0",
         "line 6: \"Nodes=2\" was not taken: contour Edge A has this key in line 4 already; the line is left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The contours of both images are dropped before each case, so the strings below show only
        // what this case read.
        for (int n : {1, 2})
            GetImageRecord(ProjectImages, n)->Contours.reset();
        const TReadNotes notes;
        EXPECT_EQ(ReadContourFile(write(head + c.inserted + tail)), 0);
        QStringList read;
        for (int n : {1, 2})
            for (int i = 0; i < GetImageRecord(ProjectImages, n)->Contours->Count(); ++i) {
                const TContour& k = *GetImageRecord(ProjectImages, n)->Contours->Object(i);
                // Each contour is written as image:name:step width:nodes:points; the head's
                // contour, for example, gives 1:Edge A:4:1:0.
                read << QStringLiteral("%1:%2:%3:%4:%5").arg(n).arg(k.Name).arg(k.StepWidth).arg(k.Nodes.size()).arg(k.Points.size());
            }
        EXPECT_EQ(read.join(QLatin1Char(' ')).toStdString(), c.contours);
        // Exactly one note per case: only the repeat is named, not the lines left out with it.
        EXPECT_EQ(notes.Count(), 1) << notes.Text().toStdString();
        EXPECT_TRUE(notes.Text().contains(QLatin1String(c.named))) << notes.Text().toStdString();
    }
}

}  // namespace
