// Damaged values in a project's files: each one is left (the field keeps its value, or its item is left
// out), the rest of the file is read, and a note names the file, the line and the text not taken.

#include "AlgorithmParameters.h"
#include "Bodies.h"
#include "DemoProject.h"
#include "FileTestHosts.h"
#include "ObjectFile.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "SideFiles.h"
#include "StatusCodes.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

class LenientReadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetEverything();
        CurrentUser.Name = QStringLiteral("Muster");
        CurrentUser.FirstName = QStringLiteral("Max");
        CurrentUser.RegNumber = QStringLiteral("4711");
    }
    void TearDown() override { ResetEverything(); }

    TempFolder folder;
};

// The 1-based number of the first line at or after `from` that starts with the text (trimmed), 0 when none.
int lineStartingWith(const QString& path, const QString& text, int from = 1)
{
    const QStringList lines = FileLines(path);
    for (int i = from - 1; i < lines.size(); ++i)
        if (lines[i].trimmed().startsWith(text))
            return i + 1;
    return 0;
}

// Replaces the line (1-based) of the file.
void replaceLine(const QString& path, int line, const QString& text)
{
    QStringList lines = FileLines(path);
    ASSERT_GE(line, 1);
    ASSERT_LE(line, lines.size());
    lines[line - 1] = text;
    ASSERT_TRUE(WriteLines(path, lines));
}

// Keeps the first `count` lines of the file.
void cutAfter(const QString& path, int count)
{
    ASSERT_TRUE(WriteLines(path, FileLines(path).mid(0, count)));
}

QString note(const QString& file, int line, const QString& text, const QString& why)
{
    return ReadNoteLine(TReadNote{file, line, text, why});
}

}  // namespace

// Settings values of a project file that do not read or lie outside their range keep the value they had; the
// project is read on, and the note names the project file, the line and the value.
TEST_F(LenientReadingTest, ASettingThatDoesNotReadKeepsItsValueAndIsNamed)
{
    const struct {
        const char* key;
        const char* damaged;
        const char* why;
        std::function<double()> field;
    } cases[] = {
        {"ResamplingType=", "ResamplingType=3", NoteOutOfRange, [] { return FunctionSettings.ResamplingType; }},
        {"ResamplingType=", "ResamplingType=x", NoteUnreadable, [] { return FunctionSettings.ResamplingType; }},
        {"MetricUnitsObject=", "MetricUnitsObject=9", NoteOutOfRange, [] { return LayoutSettings.MetricUnitsObject; }},
        {"PatternType=", "PatternType=6", NoteOutOfRange, [] { return AlgorithmSettings.PatternType; }},
        {"AdjustMaxError=", "AdjustMaxError=1.0E-0O03", NoteUnreadable,
         [] { return FunctionSettings.AdjustmentPar[0].MaxError; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        TempFolder copy;
        const QString path = CopyDemoProject(copy);
        ASSERT_EQ(OpenProjectForTest(path), 0);
        const double kept = c.field();
        ResetEverything();
        SetUp();

        const int line = lineStartingWith(path, QLatin1String(c.key));
        ASSERT_GT(line, 0);
        replaceLine(path, line, QLatin1String(c.damaged));
        EXPECT_EQ(OpenProjectForTest(path), Status::FieldUnreadable);
        EXPECT_EQ(c.field(), kept);
        EXPECT_EQ(ProjectReadMessage(), note(path, line, QLatin1String(c.damaged), QLatin1String(c.why)));
        // The rest of the project is there.
        EXPECT_EQ(ProjectImages.Count(), 4);
        EXPECT_EQ(ProjectObjects.Count(), 2);
        ResetEverything();
        SetUp();
    }
}

// The object file: a value outside its range keeps the field's value, a number that does not read leaves its
// point out, a file cut inside a key's lines keeps what it read; the bodies are there and the note names the
// file, the line and the value.
TEST_F(LenientReadingTest, AnObjectFileIsReadPastItsDamagedValues)
{
    const QString outOfRange = QLatin1String(NoteOutOfRange) + QStringLiteral("; the field keeps its value");
    const struct {
        const char* what;
        const char* startsWith;  // the line damaged (its first occurrence, or the second body's)
        bool secondBody;
        std::function<QString(const QString&)> change;  // nil: the file ends three lines after it
        QString noteText;                                // empty: the changed line
        QString why;
        int pointsLeftOut;  // of the first body
    } cases[] = {
        {"body type", "BodyType ", false, [](const QString&) { return QStringLiteral("BodyType 7"); }, {}, outOfRange, 0},
        {"transformation order", "Transformation ", false, [](const QString&) { return QStringLiteral("Transformation 9"); },
         {}, outOfRange, 0},
        {"reference plane", "ReferencePlane ", false, [](const QString&) { return QStringLiteral("ReferencePlane 5"); },
         {}, outOfRange, 0},
        {"letter in a number", "2  2.00000000000000E+0003", false,
         [](QString line) { return line.replace(QStringLiteral("E+0003"), QStringLiteral("E+0O03")); },
         QStringLiteral("2.00000000000000E+0O03"), QLatin1String(NoteUnreadable) + QStringLiteral("; point 2 is left out"),
         1},
        {"cut inside a key", "BodyType ", true, nullptr, QStringLiteral("BodyType 0"),
         QStringLiteral("the file ends before the lines of this key; reading ends here"), 0},
    };
    TempFolder example;
    const QString demo = QFileInfo(CopyDemoProject(example)).dir().filePath(QStringLiteral("demo.xyz"));
    int firstPoints = 0;
    {
        Transformation3D identity;
        InitTransform3D(identity);
        int status = -7;
        ReadObjectFile(demo, &ProjectObjects, nullptr, ofInternal, status, identity, nullptr);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(ProjectObjects.Count(), 2);
        firstPoints = ProjectObjects.Object(0)->Points->Count;
        ResetEverything();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.file(QStringLiteral("damaged.xyz"));
        ASSERT_TRUE(WriteLines(path, FileLines(demo)));
        const int from = c.secondBody ? lineStartingWith(path, QStringLiteral("Body New points")) : 1;
        const int line = lineStartingWith(path, QLatin1String(c.startsWith), from);
        ASSERT_GT(line, 0);
        if (c.change)
            replaceLine(path, line, c.change(FileLines(path)[line - 1]));
        else
            cutAfter(path, line + 3);
        const QString text = c.noteText.isEmpty() ? FileLines(path)[line - 1].trimmed() : c.noteText;

        Transformation3D identity;
        InitTransform3D(identity);
        int status = -7;
        const TReadNotes notes;
        const TBodyRecord* body = ReadObjectFile(path, &ProjectObjects, nullptr, ofInternal, status, identity, nullptr);
        EXPECT_EQ(status, Status::FieldUnreadable);
        EXPECT_NE(body, nullptr);
        ASSERT_EQ(ProjectObjects.Count(), 2);
        const TBodyRecord& first = *ProjectObjects.Object(0);
        ASSERT_TRUE(first.Points);
        EXPECT_EQ(first.Points->Count, firstPoints - c.pointsLeftOut);
        EXPECT_EQ(first.BodyType, 0);
        EXPECT_EQ(first.Transformation.RotationOrder, 0);
        EXPECT_EQ(first.Points->ReferencePlane, 0);
        EXPECT_EQ(notes.Text(), note(path, line, text, c.why));
        ResetEverything();
    }
}

// A cloud format outside its range keeps the cloud's format, and the cloud is read with it.
TEST_F(LenientReadingTest, ACloudFormatOutsideItsRangeKeepsTheFormatAndTheCloud)
{
    ASSERT_TRUE(folder.write(QStringLiteral("c.dtm"), "1 2 3\n4 5 6\n"));
    ASSERT_TRUE(folder.write(QStringLiteral("o.xyz"), "Body B\nPointcloud c.dtm\nPointCloudFormat 5\nPointcloudWidth -2\n"
                                                      "           1  1.0 2.0 3.0\n"));
    Transformation3D identity;
    InitTransform3D(identity);
    int status = -7;
    const TReadNotes notes;
    const TBodyRecord* body =
        ReadObjectFile(folder.file(QStringLiteral("o.xyz")), &ProjectObjects, nullptr, ofInternal, status, identity, nullptr);
    EXPECT_EQ(status, Status::FieldUnreadable);
    ASSERT_TRUE(body && body->PointCloud && body->Points);
    EXPECT_EQ(body->PointCloud->PointCloudFormat, 0);
    EXPECT_EQ(body->PointCloud->CloudCount, 2);
    EXPECT_EQ(body->PointCloud->PointCloudWidth, 0);
    EXPECT_EQ(body->Points->Count, 1);
    const QString file = folder.file(QStringLiteral("o.xyz"));
    const QString why = QLatin1String(NoteOutOfRange) + QStringLiteral("; the field keeps its value");
    EXPECT_EQ(notes.Text(), note(file, 3, QStringLiteral("PointCloudFormat 5"), why) + QLatin1Char('\n') +
                                note(file, 4, QStringLiteral("PointcloudWidth -2"), why));
}

// A mesh file cut short keeps the triangles it holds, and a triangle whose vertex does not read is left out
// while the triangles after it are read; the note names the mesh file and the line.
TEST_F(LenientReadingTest, AMeshFileKeepsTheTrianglesThatRead)
{
    TempFolder example;
    const QString facade =
        QFileInfo(CopyExampleProject(example, QStringLiteral("facade"))).dir().filePath(QStringLiteral("facade.tin"));
    const QStringList lines = FileLines(facade);
    const int countLine = lineStartingWith(facade, QStringLiteral("Count="));
    ASSERT_GT(countLine, 0);
    const int count = lines[countLine - 1].section(QLatin1Char('='), 1).toInt();
    ASSERT_GT(count, 10);
    ASSERT_EQ(lines.size(), countLine + 3 * count);
    const int vertex = countLine + 5;  // the second vertex of the second triangle
    const struct {
        const char* what;
        std::function<void(const QString&)> damage;
        int triangles;
        int noteLine;
        QString noteText;
        QString why;
    } cases[] = {
        {"without its last line", [&](const QString& p) { cutAfter(p, int(lines.size()) - 1); }, count - 1, countLine,
         lines[countLine - 1],
         QStringLiteral("the file ends after line %1 with %2 of %3 triangles; those are kept")
             .arg(lines.size() - 1)
             .arg(count - 1)
             .arg(count)},
        {"a vertex that does not read",
         [&](const QString& p) { replaceLine(p, vertex, QStringLiteral(" 5.1E+0003  x  0.0")); }, count - 1, vertex,
         QStringLiteral("5.1E+0003  x  0.0"), QStringLiteral("a vertex does not read; triangle 2 is left out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.file(QStringLiteral("facade.tin"));
        ASSERT_TRUE(WriteLines(path, lines));
        c.damage(path);
        TBodyRecord body;
        body.Body = QStringLiteral("Facade model");
        int status = -7;
        const TReadNotes notes;
        EXPECT_EQ(ImportTriangleMesh(path, false, false, &body, status, nullptr), c.triangles);
        EXPECT_EQ(status, Status::FieldUnreadable);
        EXPECT_EQ(body.Triangles.TriangleCount, c.triangles);
        EXPECT_EQ(notes.Text(), note(path, c.noteLine, c.noteText, c.why));
    }
}

// A description longer than any limit is read whole, and the project after it too.
TEST_F(LenientReadingTest, ALongDescriptionIsReadWhole)
{
    const QString path = CopyDemoProject(folder);
    QStringList lines = FileLines(path);
    const int description = lineStartingWith(path, QStringLiteral("Description="));
    ASSERT_GT(description, 0);
    const int old = lines[description - 1].section(QLatin1Char('='), 1).toInt();
    QStringList text;
    for (int i = 0; i < 150000; ++i)
        text << QStringLiteral("line %1").arg(i);
    lines = lines.mid(0, description - 1) + QStringList{QStringLiteral("Description=150000")} + text +
            lines.mid(description + old);
    ASSERT_TRUE(WriteLines(path, lines));
    EXPECT_EQ(OpenProjectForTest(path), 0);
    ASSERT_TRUE(CurrentProject->Description);
    EXPECT_EQ(CurrentProject->Description->size(), 150000);
    EXPECT_EQ(CurrentProject->Description->last(), QStringLiteral("line 149999"));
    EXPECT_EQ(ProjectImages.Count(), 4);
    EXPECT_EQ(ProjectObjects.Count(), 2);
}

// "CurrentObject=" takes effect where it is read: behind the object file it chooses among its bodies, before it
// (as a project is written) there is none to choose yet.
TEST_F(LenientReadingTest, TheCurrentObjectIsTakenWhereItsLineIsRead)
{
    const QString path = CopyDemoProject(folder);
    const QStringList lines = FileLines(path);
    const int current = lineStartingWith(path, QStringLiteral("CurrentObject="));
    const int objects = lineStartingWith(path, QStringLiteral("ObjectFile="));
    ASSERT_EQ(objects, current + 1);
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind);
        QStringList changed = lines;
        changed[current - 1] = QStringLiteral("CurrentObject=1");
        if (behind)
            changed.swapItemsAt(current - 1, objects - 1);
        ASSERT_TRUE(WriteLines(path, changed));
        CurrentProject = std::make_unique<TProjectParameters>();
        int status = -7;
        ReadProjectFile(CurrentProject.get(), path, status, false);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(ProjectObjects.Count(), 2);
        EXPECT_EQ(CurrentObject, behind ? ProjectObjects.Object(1) : nullptr);
        ResetEverything();
        SetUp();
    }
}

// A value of the model file that lies outside its range or does not read is named with its file and line.
TEST_F(LenientReadingTest, AModelFileValueNotTakenIsNamed)
{
    const struct {
        const char* startsWith;
        const char* damaged;
        const char* text;
        const char* why;
    } cases[] = {
        {"Method=", "Method=9", "Method=9", NoteOutOfRange},
        {"0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000",
         " 0.00000000000000E+0O00  0.00000000000000E+0000  0.00000000000000E+0000", "0.00000000000000E+0O00",
         NoteUnreadable},
        // A root mean square below zero; a blank inside a number of a matrix row (its values moved on).
        {"MeanYparallax=", "MeanYparallax=-1", "MeanYparallax=-1", NoteOutOfRange},
        {"1.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000",
         " 1.0000000 0000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000",
         "1.0000000 0000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000",
         "the line holds 4 numbers where 3 numbers belong; its values are left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        TempFolder copy;
        const QString path = CopyExampleProject(copy, QStringLiteral("facade"));
        const QString model = copy.file(QStringLiteral("facade.mod"));
        const int line = lineStartingWith(model, QLatin1String(c.startsWith));
        ASSERT_GT(line, 0);
        replaceLine(model, line, QLatin1String(c.damaged));
        EXPECT_EQ(OpenProjectForTest(path), Status::FieldUnreadable);
        EXPECT_EQ(ProjectReadMessage(), note(model, line, QLatin1String(c.text), QLatin1String(c.why)));
        EXPECT_EQ(ProjectImages.Count(), 8);
        ResetEverything();
        SetUp();
    }
}
