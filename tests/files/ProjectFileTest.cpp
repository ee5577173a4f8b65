/*
 * Tests that a project written by WriteProjectFile reopens with the same content, and how the
 * reader and writer treat damaged, foreign or interrupted files. The project lives in global lists
 * (ProjectImages, ProjectCameras, ProjectModels, ProjectObjects) and in CurrentProject. Each test
 * fills these lists, saves them, clears everything with ResetEverything, signs a user in again and
 * reopens the file with OpenProjectForTest before comparing. Between save and open, files are
 * often edited line by line to plant bad values, extra lines or other access conditions. A
 * TReadNotes made before an open is read afterwards to see what the reader named, and
 * SetProjectWriteProbe makes a save fail at a named stage.
 */
#include "ProjectFile.h"

#include "SaveGenerations.h"

#include "CameraFile.h"
#include "Contour.h"
#include "DemoProject.h"
#include "FakeServices.h"
#include "FileTestHosts.h"
#include "ParameterFile.h"
#include "ProgramState.h"
#include "ProjectAccess.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "StereoModels.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixture gives every test a temporary folder, which receives each save made through save(),
// and a FakeServices whose progress values the archive test reads.
class ProjectFileTest : public ::testing::Test {
protected:
    // The global lists outlive each test, so they are cleared first and the default user is signed
    // in before any save records an owner.
    void SetUp() override
    {
        ResetEverything();
        signIn();
    }
    // The probe is cleared before the reset, so a test that stops while a failing probe is set
    // cannot make later tests' saves fail.
    void TearDown() override
    {
        SetProjectWriteProbe(nullptr);
        ResetEverything();
    }
    // Only the registration number varies between calls: the access cases open as "4711", the
    // owner who saved, or as "9999", another user.
    static void signIn(const QString& regNumber = QStringLiteral("4711"))
    {
        CurrentUser.Name = QStringLiteral("Muster");
        CurrentUser.FirstName = QStringLiteral("Max");
        CurrentUser.RegNumber = regNumber;
    }
    // A camera file and two images with points, marks, orientations and a contour; the image files
    // in the given folder (the project's own when empty).
    void buildProject(const QString& imageFolder = QString())
    {
        // With no folder given, the image files lie beside the project. The archive test passes
        // another folder so that the files must be copied.
        const QDir images(imageFolder.isEmpty() ? folder.path() : imageFolder);
        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        camera->Camera = QStringLiteral("Test camera");
        camera->Interior.Ck = -24.5;
        camera->Interior.Sx = 6000;
        camera->Interior.Sy = 4000;
        // AddProjectCamera takes the record and returns the listed pointer. Only the first image
        // links to it; the second image's camera stays null.
        TCameraRecord* listed = AddProjectCamera(std::move(camera));
        for (int k = 1; k <= 2; ++k) {
            auto image = std::make_unique<TImageRecord>();
            // Images are numbered 101 and 102, and later tests look for these numbers in the saved
            // file: "ImageNumber=101" marks the first image block and "ImageNumber=102" the
            // second.
            image->ImageNumber = 100 + k;
            FillDistinctImage(*image, k);
            image->ImageFile = images.filePath(QStringLiteral("photo%1.jpg").arg(k));
            // Each image file holds one line, "picture 1" or "picture 2", so the archive test can
            // tell which copy is which by its content.
            EXPECT_TRUE(WriteLines(image->ImageFile, {QStringLiteral("picture %1").arg(k)}));
            image->Camera = k == 1 ? listed : nullptr;
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            for (int n = 1; n <= 5; ++n) {
                ImagePointRecord p;
                // Values differ by image and by point. For k=1 and n=1 the call gets 11, 1, 0.25
                // and -0.25; for k=2 and n=5 it gets 52, 5, 4.25 and -2.75.
                SetImagePoint(n * 10 + k, n, p, 1.25 * n - k, -0.75 * n + 0.5 * k);
                p.SX = 0.001 * n;
                p.SY = 0.002 * n;
                AddPointXY(*image->ImagePoints, p);
            }
            // Only the second image gets a contour, "rim", with one node whose Y of 20.25 the
            // round-trip test reads back.
            if (k == 2) {
                image->Contours = std::make_unique<TKeyedList<TContour>>();
                auto contour = std::make_unique<TContour>();
                contour->Name = QStringLiteral("rim");
                ImagePointRecord node;
                SetImagePoint(1, 0, node, 10.5, 20.25);
                contour->Nodes.push_back(node);
                image->Contours->Add(QStringLiteral("rim"), std::move(contour));
            }
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        // The second description line begins with spaces and has the form of a count key. The
        // round trip expects it back unchanged as description text.
        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->Description = std::make_unique<QStringList>(
            QStringList{QStringLiteral("A test project"), QStringLiteral("  Cameras=7 looks like a key")});
    }
    // Every save here must return 0. The path becomes the project's FileName, so the project in
    // memory names the file it was saved to, as after an open.
    QString save(const QString& name, bool archive = false)
    {
        const QString path = folder.file(name);
        EXPECT_EQ(WriteProjectFile(CurrentProject.get(), path, archive), 0);
        CurrentProject->FileName = path;
        return path;
    }

    TempFolder folder;
    FakeServices services;
};

}  // namespace

// Round trip: every image field, every point value, the camera, the contour and the description
// come back after a save and a fresh open.
TEST_F(ProjectFileTest, SavedProjectOpensWithEveryImageFieldPointAndContour)
{
    buildProject();
    // ResetEverything destroys the records, so copies are taken before the save. The camera is
    // kept as a name because its pointer does not survive.
    std::vector<std::unique_ptr<TImageRecord>> expected;
    QStringList cameras;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        QString camera;
        expected.push_back(SnapshotImage(*ProjectImages.Object(i), camera));
        cameras << camera;
    }
    const QString path = save(QStringLiteral("project.tvj"));
    const QStringList description = *CurrentProject->Description;

    // This reset and sign-in, followed by an open, is the pattern every test uses to read only
    // from disk.
    ResetEverything();
    signIn();
    ASSERT_EQ(OpenProjectForTest(path), 0);
    ASSERT_EQ(ProjectImages.Count(), 2);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectCameras.Object(0)->Camera, QStringLiteral("Test camera"));
    EXPECT_EQ(ProjectCameras.Object(0)->Interior.Ck, -24.5);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TImageRecord& e = *expected[static_cast<size_t>(i)];
        const TImageRecord& a = *ProjectImages.Object(i);
        // The camera name from the snapshot stands in for the pointer, which now points to a newly
        // read camera.
        ExpectSameImageBlock(e, a, cameras[i]);
        ASSERT_TRUE(a.ImagePoints);
        ASSERT_EQ(a.ImagePoints->Points.size(), e.ImagePoints->Points.size());
        for (size_t n = 0; n < e.ImagePoints->Points.size(); ++n) {
            const ImagePointRecord& pe = e.ImagePoints->Points[n];
            const ImagePointRecord& pa = a.ImagePoints->Points[n];
            EXPECT_EQ(pa.PointNumber, pe.PointNumber);
            EXPECT_EQ(pa.PointCode, pe.PointCode);
            // Doubles are compared exactly, so the written text must hold every value without
            // rounding loss.
            EXPECT_EQ(pa.X, pe.X);
            EXPECT_EQ(pa.Y, pe.Y);
            EXPECT_EQ(pa.SX, pe.SX);
            EXPECT_EQ(pa.SY, pe.SY);
        }
    }
    // The contour belongs to the image at index 1, so the image order of the save is kept on
    // reading.
    ASSERT_TRUE(ProjectImages.Object(1)->Contours);
    ASSERT_EQ(ProjectImages.Object(1)->Contours->Count(), 1);
    EXPECT_EQ(ProjectImages.Object(1)->Contours->Object(0)->Nodes.at(0).Y, 20.25);
    ASSERT_TRUE(CurrentProject->Description);
    EXPECT_EQ(*CurrentProject->Description, description);
    // A project opened by the user who saved it is not write-protected, and the reader fills in
    // its access time text.
    EXPECT_FALSE(CurrentProject->WriteProtected);
    EXPECT_FALSE(CurrentProject->AccessTimeText.isEmpty());
}

// A camera with a value outside its range is taken with that value left out; an image value that does not
// read is not taken; the reader's status and its message say what was left.
TEST_F(ProjectFileTest, WhatTheReaderDidNotTakeIsNamed)
{
    // First a bad camera value, then a bad image value, then the repaired file. Each open starts
    // from a reset.
    buildProject();
    const QString path = save(QStringLiteral("project.tvj"));
    const QString cameraFile = ProjectCameras.Object(0)->CameraFile;
    ASSERT_TRUE(QFileInfo::exists(cameraFile));
    // The sound lines are kept so the camera file can be put back before the image part of the
    // test.
    const QStringList sound = FileLines(cameraFile);
    QStringList camera = sound;
    const qsizetype sx = camera.indexOf(QRegularExpression(QStringLiteral("^Sx=.*")));
    ASSERT_GE(sx, 0);
    // -4 is refused as out of range for Sx, so the camera is still read but keeps its other Sx.
    camera[sx] = QStringLiteral("Sx=-4");
    ASSERT_TRUE(WriteLines(cameraFile, camera));

    ResetEverything();
    signIn();
    EXPECT_EQ(OpenProjectForTest(path), Status::FieldUnreadable);
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_NE(ProjectCameras.Object(0)->Interior.Sx, -4);  // not taken
    EXPECT_EQ(ProjectReadMessage(), ReadNoteLine(TReadNote{cameraFile, static_cast<int>(sx + 1),
                                                           QStringLiteral("Sx=-4"), QLatin1String(NoteOutOfRange)}));

    ASSERT_TRUE(WriteLines(cameraFile, sound));
    QStringList lines = FileLines(path);
    // The search for ImageWidth starts at the second block, so the first image's width stays
    // intact and the note names image 102.
    const qsizetype second = lines.indexOf(QStringLiteral("ImageNumber=102"));
    ASSERT_GT(second, 0);
    const qsizetype width = lines.indexOf(QRegularExpression(QStringLiteral("^ImageWidth=.*")), second);
    ASSERT_GT(width, second);
    lines[width] = QStringLiteral("ImageWidth=wide");
    ASSERT_TRUE(WriteLines(path, lines));
    ResetEverything();
    signIn();
    EXPECT_EQ(OpenProjectForTest(path), Status::FieldUnreadable);
    EXPECT_EQ(ProjectCameras.Count(), 1);
    // An image value that does not parse is refused, and its note is prefixed with the image
    // number.
    EXPECT_EQ(ProjectReadMessage(),
              ReadNoteLine(TReadNote{path, static_cast<int>(width) + 1, QStringLiteral("ImageWidth=wide"),
                                     QStringLiteral("image 102, ") + QLatin1String(NoteRefused)}));

    // A whole read leaves no message.
    ASSERT_TRUE(WriteLines(path, FileLines(path).replaceInStrings(QStringLiteral("ImageWidth=wide"),
                                                                   QStringLiteral("ImageWidth=6000"))));
    ResetEverything();
    signIn();
    // Once the width reads as a number again, the open returns 0 and leaves no message.
    EXPECT_EQ(OpenProjectForTest(path), 0);
    EXPECT_TRUE(ProjectReadMessage().isEmpty());
}

// A refused value in a model file must not drop the model or leave CurrentModel unset.
TEST_F(ProjectFileTest, AModelValueRefusedKeepsTheFirstModelSelected)
{
    buildProject();
    auto model = std::make_unique<TModelRecord>();
    model->ModelName = QStringLiteral("Pair");
    // With one model in the list, the save writes a model file, whose name the record then holds.
    ProjectModels.Add(QStringLiteral("Pair"), std::move(model));
    const QString path = save(QStringLiteral("project.tvj"));
    const QString modelFile = ProjectModels.Object(0)->ModelFile;
    ASSERT_TRUE(QFileInfo::exists(modelFile));
    QStringList lines = FileLines(modelFile);
    // The appended line comes after all the lines the save wrote, so the only bad value in the
    // model file is this one.
    lines << QStringLiteral("Method=9");  // out of range: refused
    ASSERT_TRUE(WriteLines(modelFile, lines));

    ResetEverything();
    signIn();
    EXPECT_EQ(OpenProjectForTest(path), Status::FieldUnreadable);
    ASSERT_EQ(ProjectModels.Count(), 1);
    // The status still reports the refused field, but the first model stays the selected one.
    EXPECT_EQ(CurrentModel, ProjectModels.Object(0));
}

// A body given by an "Object" line keeps what its file gave when a line of the file was left out; a file
// that does not read at all is named, stays as it is, and every save names it again until it reads.
TEST_F(ProjectFileTest, ObjectLineBodiesKeepWhatTheirFileGaveAndSavesKeepAFileThatDidNotRead)
{
    // A project whose object section is the given lines.
    const auto projectWith = [this](const QStringList& objectLines) {
        // An empty project is saved. "ObjectFormat=0" and the two lines after it, CurrentObject
        // and ObjectFile as FileLayout shows, are swapped for the given lines.
        CurrentProject = std::make_unique<TProjectParameters>();
        const QString path = save(QStringLiteral("objects.tvj"));
        QStringList lines = FileLines(path);
        const qsizetype at = lines.indexOf(QStringLiteral("ObjectFormat=0"));
        EXPECT_GT(at, 0);
        lines.remove(at, 3);
        for (qsizetype k = 0; k < objectLines.size(); ++k)
            lines.insert(at + k, objectLines[k]);
        EXPECT_TRUE(WriteLines(path, lines));
        // The lambda resets and signs in itself, so the caller only has to open the returned path.
        ResetEverything();
        signIn();
        return path;
    };
    // Body 1 comes from a.xyz, which each case changes; body 2 comes from ok.xyz, which always
    // reads.
    const QStringList twoObjects = {QStringLiteral("Object=1"), QStringLiteral("ObjectFormat=0"),
                                    QStringLiteral("ObjectFile=a.xyz"), QStringLiteral("Object=2"),
                                    QStringLiteral("ObjectFormat=0"), QStringLiteral("ObjectFile=ok.xyz")};
    const QString a = folder.file(QStringLiteral("a.xyz"));
    // A body file begins with a "Body <name>" line followed by one line per point. Old has two
    // points.
    const QStringList old = {QStringLiteral("Body Old"), QStringLiteral("1 1 2 3"), QStringLiteral("2 4 5 6")};
    ASSERT_TRUE(
        WriteLines(folder.file(QStringLiteral("ok.xyz")), {QStringLiteral("Body Good"), QStringLiteral("7 1 1 1")}));
    // Each body with its number of points, in the project's order.
    const auto bodies = [] {
        // Each body is listed as name and point count, for example "Old:2 Good:1". A body without
        // points counts as 0.
        QStringList listed;
        for (int i = 0; i < ProjectObjects.Count(); ++i) {
            const TBodyRecord* body = ProjectObjects.Object(i);
            listed << body->Body + QLatin1Char(':') + QString::number(body->Points ? body->Points->Count : 0);
        }
        return listed.join(QLatin1Char(' ')).toStdString();
    };

    // One line left out: both bodies, Old with its two points, and the one note.
    ASSERT_TRUE(WriteLines(a, QStringList(old) << QStringLiteral("FooKey 3")));
    // The fourth line of a.xyz, "FooKey 3", is not a point line. The body keeps its two points and
    // one note names that line.
    QString path = projectWith(twoObjects);
    {
        // Each block makes its own TReadNotes before the open and reads it afterwards, so its
        // notes belong to that open alone.
        const TReadNotes notes;
        EXPECT_EQ(OpenProjectForTest(path), Status::FieldUnreadable);
        EXPECT_EQ(bodies(), "Old:2 Good:1");
        ASSERT_EQ(notes.Count(), 1) << notes.Text().toStdString();
        EXPECT_EQ(notes.Notes()[0].File, a);
        EXPECT_EQ(notes.Notes()[0].Line, 4);
        EXPECT_EQ(notes.Notes()[0].Text, QStringLiteral("FooKey 3"));
    }

    // A file that does not read at all (missing, no text, named by "ObjectCoords").
    struct Case {
        const char* name;
        const char* key;
        QByteArray bytes;  // empty: no file
    };
    // Three files that do not read: no file at all; text followed by 2 MiB of zero bytes and a
    // 0x01 byte; and no file named by an "ObjectCoords" line.
    const Case cases[] = {
        {"missing", "ObjectFile", QByteArray()},
        {"no text", "ObjectFile", QByteArray("Body Old\n1 1 2 3\n") + QByteArray(2 << 20, '\0') + "\x01\n"},
        {"missing, by coordinates", "ObjectCoords", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(a);
        // Empty bytes mean no file is written, so a.xyz stays removed.
        if (!c.bytes.isEmpty())
            ASSERT_TRUE(folder.write(QStringLiteral("a.xyz"), c.bytes));
        QStringList lines = twoObjects;
        // Index 2 is the first body's file line. Only its key changes, so the Object=1 and
        // ObjectFormat lines stay in front of it.
        lines[2] = QLatin1String(c.key) + QStringLiteral("=a.xyz");
        path = projectWith(lines);
        // Two rounds of open and save. The save after the first open must keep the entry so that
        // the second open names the same file again.
        for (int open = 1; open <= 2; ++open) {
            SCOPED_TRACE(open);
            const TReadNotes notes;
            EXPECT_NE(OpenProjectForTest(path), 0);
            EXPECT_EQ(bodies(), "Good:1");
            EXPECT_TRUE(notes.Text().contains(QDir::toNativeSeparators(a))) << notes.Text().toStdString();
            // The save names the file again, and leaves it as it is.
            ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path, false), 0);
            // The save must not create, cut or rewrite the unread file, so its bytes after the
            // save equal those of the case.
            EXPECT_EQ(folder.read(QStringLiteral("a.xyz")), c.bytes);
            const QStringList saved = FileLines(path);
            // The saved line carries the full path of a.xyz. Two lines above it stands "Object=1",
            // so the entry keeps its number and its format line.
            const qsizetype at = saved.indexOf(QLatin1String(c.key) + QLatin1Char('=') + a);
            // Requiring at least 2 keeps at - 2 a valid index.
            ASSERT_GT(at, 1);
            EXPECT_EQ(saved.value(at - 2), QStringLiteral("Object=1"));
            ResetEverything();
            signIn();
        }
        // Once it reads, the body is the project's, and the next save holds it in the project's object file.
        ASSERT_TRUE(WriteLines(a, old));
        EXPECT_EQ(OpenProjectForTest(path), 0);
        EXPECT_EQ(bodies(), "Good:1 Old:2");
        ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path, false), 0);
        // After this save no line names a.xyz, and the reopen below still finds Old with its two
        // points.
        EXPECT_FALSE(FileLines(path).join(QLatin1Char('\n')).contains(QStringLiteral("a.xyz")));
        ResetEverything();
        signIn();
        EXPECT_EQ(OpenProjectForTest(path), 0);
        EXPECT_EQ(bodies(), "Good:1 Old:2");
    }
}

TEST_F(ProjectFileTest, FileLayout)
{
    // A project with no images, cameras, models or bodies gives the smallest file, so the line
    // positions checked here are fixed.
    CurrentProject = std::make_unique<TProjectParameters>();
    const QString path = save(QStringLiteral("plain.tvj"));
    const QStringList lines = FileLines(path);
    EXPECT_TRUE(lines.value(0).startsWith(QStringLiteral("# Tevo Student ")));
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("# Created on: ")));
    EXPECT_TRUE(lines.value(8).startsWith(QStringLiteral("Version=Tevo ")));
    EXPECT_TRUE(lines.value(9).startsWith(QStringLiteral("Country=")));
    EXPECT_EQ(lines.value(10), QStringLiteral("#"));  // no description and no separator after it
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Description=")));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("ModelFile=")));
    const qsizetype objects = lines.indexOf(QStringLiteral("ObjectFormat=0"));
    ASSERT_GT(objects, 0);
    // With no bodies, the current body is -1 and the object file takes the project's base name
    // with ".xyz".
    EXPECT_EQ(lines.value(objects + 1), QStringLiteral("CurrentObject=-1"));
    EXPECT_EQ(lines.value(objects + 2), QStringLiteral("ObjectFile=") + folder.file(QStringLiteral("plain.xyz")));
    // The file ends in three access lines, in this order.
    EXPECT_TRUE(lines.value(lines.size() - 3).startsWith(QStringLiteral("AccessTime=")));
    EXPECT_TRUE(lines.value(lines.size() - 2).startsWith(QStringLiteral("AccessInfo=")));
    EXPECT_TRUE(lines.value(lines.size() - 1).startsWith(QStringLiteral("DoNotDelete=")));
    // No models means neither a "ModelFile=" line nor a .mod file.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("plain.mod"))));
    // The extension is always ".tvj".
    EXPECT_EQ(WriteProjectFile(CurrentProject.get(), folder.file(QStringLiteral("other.txt")), false), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("other.tvj"))));
}

// A header of "## tevo sample project" makes the opened project write-protected. It may only be
// saved under another name.
TEST_F(ProjectFileTest, WriteProtectedSampleIsSavedOnlyUnderAnotherName)
{
    CurrentProject = std::make_unique<TProjectParameters>();
    const QString path = save(QStringLiteral("sample.tvj"));
    QStringList lines = FileLines(path);
    lines[0] = QStringLiteral("## tevo sample project");
    ASSERT_TRUE(WriteLines(path, lines));
    const QByteArray before = folder.read(QStringLiteral("sample.tvj"));
    ResetEverything();
    signIn();
    ASSERT_EQ(OpenProjectForTest(path), 0);
    EXPECT_TRUE(CurrentProject->WriteProtected);
    // "SAMPLE.TVJ" differs from the sample's name only in case, and the save is refused with -1.
    // The sample's bytes stay the same.
    EXPECT_EQ(WriteProjectFile(CurrentProject.get(), folder.file(QStringLiteral("SAMPLE.TVJ")), false), -1);
    EXPECT_EQ(folder.read(QStringLiteral("sample.tvj")), before);
    EXPECT_EQ(WriteProjectFile(CurrentProject.get(), folder.file(QStringLiteral("mine.tvj")), false), 0);
    // The copy under another name is written with the normal "# Tevo" header, so it no longer
    // opens as a sample.
    EXPECT_TRUE(FileLines(folder.file(QStringLiteral("mine.tvj"))).value(0).startsWith(QStringLiteral("# Tevo")));
}

// Save as into a folder that does not exist: path not found (3), and nothing is made there.
TEST_F(ProjectFileTest, SaveIntoAFolderThatDoesNotExistIsPathNotFound)
{
    // The writer must not create the folder; it only reports that the path was not found.
    CurrentProject = std::make_unique<TProjectParameters>();
    EXPECT_EQ(WriteProjectFile(CurrentProject.get(), folder.file(QStringLiteral("missing/p.tvj")), false),
              Status::PathNotFound);
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("missing"))));
}

// The count decides how many lines form the camera list. A list that ends before its count hands
// the line after it back, so the first image block keeps its number; lines beyond the count are
// single camera lines, and one that names a camera file read already is named and left out.
TEST_F(ProjectFileTest, CameraListReadsItsCountAndLeavesTheNextKey)
{
    // Each case gives the count line to write, the number of camera lines to leave, and the text
    // the notes must contain, or null when no note is expected.
    struct Case {
        const char* count;
        int cameraLines;
        const char* named;  // in the notes; nullptr: none
    };
    // "Cameras=3" with 2 lines ends early and names the count. "Cameras=1" with 2 lines has an
    // extra line naming a file already read. "Cameras=O" uses a letter, not a digit, and does not
    // read as a count.
    const Case cases[] = {
        {"Cameras=1", 1, nullptr},
        {"Cameras=3", 2, "Cameras=3"},
        {"Cameras=1", 2, "the camera file is read already"},
        {"Cameras=0", 1, nullptr},
        {"Cameras=O", 1, "Cameras=O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " with " + std::to_string(c.cameraLines) + " camera lines");
        buildProject();
        const QString path = save(QStringLiteral("project.tvj"));
        QStringList lines = FileLines(path);
        const qsizetype at = lines.indexOf(QStringLiteral("Cameras=1"));
        ASSERT_GT(at, 0);
        lines[at] = QLatin1String(c.count);
        // The camera lines are followed directly by the first image block's number.
        lines.remove(at + 2, lines.indexOf(QStringLiteral("ImageNumber=101")) - at - 2);
        for (int k = 1; k < c.cameraLines; ++k)
            lines.insert(at + 1, lines[at + 1]);
        ASSERT_TRUE(WriteLines(path, lines));
        ResetEverything();
        signIn();
        const TReadNotes notes;
        // An open that leaves something out returns FieldUnreadable; otherwise it returns 0.
        EXPECT_EQ(OpenProjectForTest(path, true), c.named ? Status::FieldUnreadable : 0);
        EXPECT_EQ(notes.Empty(), !c.named) << notes.Text().toStdString();
        if (c.named)
            EXPECT_TRUE(notes.Text().contains(QLatin1String(c.named))) << notes.Text().toStdString();
        EXPECT_EQ(ProjectCameras.Count(), 1);  // every line names the same camera
        ASSERT_EQ(ProjectImages.Count(), 2);
        // However the count and the lines disagree, the first block keeps number 101 and both
        // images are read.
        EXPECT_EQ(ProjectImages.Object(0)->ImageNumber, 101);
    }
}

// Only the owner opening the file under the name it was saved with is let in. Backups, other users
// and renamed copies are refused until the backup is put back under the project's name.
TEST_F(ProjectFileTest, AccessOfOwnerOtherUserCopiesAndBackups)
{
    buildProject();
    const QString path = save(QStringLiteral("project.tvj"));
    // The autosave name adds "$Backup_" in front of the project's file name.
    ASSERT_EQ(WriteProjectFile(CurrentProject.get(), AutoSaveFileName(*CurrentProject), false), 0);
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("$Backup_project.tvj"))));
    ASSERT_TRUE(QFile::copy(path, folder.file(QStringLiteral("renamed.tvj"))));
    // The backup put back under the project's name, as a user recovers it.
    TempFolder recovered;
    const QString restored = recovered.file(QStringLiteral("project.tvj"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("$Backup_project.tvj")), restored));

    struct Case {
        const char* file;
        const char* regNumber;
        bool validated;
        int status;
    };
    // The fourth case sets validated for another user, and the open is still refused.
    const Case cases[] = {
        {"project.tvj", "4711", false, 0},
        {"$Backup_project.tvj", "4711", false, AccessRefused},
        {"project.tvj", "9999", false, AccessRefused},
        {"project.tvj", "9999", true, AccessRefused},  // the final identity check
        {"renamed.tvj", "4711", false, AccessRefused},
        {"$Backup_project.tvj", "9999", false, AccessRefused},
    };
    for (const Case& c : cases) {
        ResetEverything();
        signIn(QLatin1String(c.regNumber));
        EXPECT_EQ(OpenProjectForTest(folder.file(QLatin1String(c.file)), c.validated), c.status)
            << c.file << " " << c.regNumber;
    }
    ResetEverything();
    signIn();
    // The backup, copied into another folder under the project's own name, opens for its owner
    // with both images.
    EXPECT_EQ(OpenProjectForTest(restored, false), 0);
    EXPECT_EQ(ProjectImages.Count(), 2);

    // Refused before reading: nothing in the lists.
    ResetEverything();
    signIn(QStringLiteral("9999"));
    // The status is not checked here; the test only needs the lists to stay empty, because access
    // is refused before reading.
    OpenProjectForTest(path);
    EXPECT_EQ(ProjectImages.Count(), 0);
}

TEST_F(ProjectFileTest, InterruptedSaveLeavesThePreviousProject)
{
    buildProject();
    const QString path = save(QStringLiteral("project.tvj"));
    const QByteArray before = folder.read(QStringLiteral("project.tvj"));
    // The change in memory makes any save that completes differ from the saved bytes, so a partly
    // written file would show.
    ProjectImages.Object(0)->ImageDescription = QStringLiteral("changed");

    // The probe returns false at one stage in turn. Each save must fail and leave the file's bytes
    // as they were.
    for (const char* stage : {"header", "settings", "cameras", "images", "objects", "access", "side files"}) {
        SetProjectWriteProbe([stage](const char* s) { return QLatin1String(s) != QLatin1String(stage); });
        EXPECT_NE(WriteProjectFile(CurrentProject.get(), path, false), 0) << stage;
        EXPECT_EQ(folder.read(QStringLiteral("project.tvj")), before) << stage;
    }
    SetProjectWriteProbe(nullptr);
    // Hidden files are counted too: after the failures only project.tvj matches "*.tvj*".
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.tvj*")}, QDir::Files | QDir::Hidden).size() == 1);

    // A process that dies in the middle of the image blocks.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetProjectWriteProbe([](const char* s) {
            if (QLatin1String(s) == QLatin1String("images"))
                _exit(3);
            return true;
        });
        WriteProjectFile(CurrentProject.get(), path, false);
        _exit(0);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    // Exit code 3 shows the child reached the image stage, not just its final _exit(0).
    EXPECT_EQ(WEXITSTATUS(wstatus), 3);
    EXPECT_EQ(folder.read(QStringLiteral("project.tvj")), before);

    ResetEverything();
    signIn();
    ASSERT_EQ(OpenProjectForTest(path), 0);
    ASSERT_EQ(ProjectImages.Count(), 2);
    // The reopened project is the one saved first: the description changed in memory never reached
    // the file.
    EXPECT_NE(ProjectImages.Object(0)->ImageDescription, QStringLiteral("changed"));
}

TEST_F(ProjectFileTest, WithoutFolderNamesTheObjectFileListsItsSideFilesBareAndOpensElsewhere)
{
    // The body's side files as the object file lists them: key and value.
    const auto sideLines = [](const QString& objectFile) {
        QStringList listed;
        for (const QString& line : FileLines(objectFile))
            for (const char* key : {"Triangles ", "PointCloud ", "PointImages "})
                if (line.startsWith(QLatin1String(key)))
                    listed << line;
        return listed;
    };
    for (const bool namesOnly : {false, true}) {
        SCOPED_TRACE(namesOnly ? "names only" : "full paths");
        ResetEverything();
        signIn();
        TempFolder first;
        BuildGenerationProject(first.path(), 1);
        StampGeneration(1);
        // IgnorePathNames decides whether the object file lists side files by bare name or by full
        // path in the project folder.
        LayoutSettings.IgnorePathNames = namesOnly ? 1 : 0;
        ASSERT_EQ(WriteProjectFile(CurrentProject.get(), first.file(QStringLiteral("gen.tvj")), false), 0);
        const QStringList lines = sideLines(first.file(QStringLiteral("gen.xyz")));
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        for (const QString& line : lines) {
            // The value is everything after the first space, so a full path that holds spaces
            // stays whole.
            const QString value = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
            const QString file = QFileInfo(value).fileName();
            EXPECT_EQ(value, namesOnly ? file : first.file(file)) << line.toStdString();
            // In both modes every side file exists in the project folder.
            EXPECT_TRUE(QFileInfo(first.file(file)).isFile()) << line.toStdString();
        }
        if (!namesOnly)
            continue;
        // Moved to another folder with the first one gone, the project finds every side file.
        TempFolder moved;
        // Every file under the first folder is copied with its relative path, into subfolders
        // where needed.
        QDirIterator it(first.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = moved.file(QDir(first.path()).relativeFilePath(from));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
            ASSERT_TRUE(QFile::copy(from, to));
        }
        // With the first folder gone, only the bare names can lead the reader to the side files in
        // the new folder.
        ASSERT_TRUE(QDir(first.path()).removeRecursively());
        ResetEverything();
        SignInGenerationUser();
        ASSERT_EQ(OpenProjectForTest(moved.file(QStringLiteral("gen.tvj"))), 0);
        QString reason;
        // StampGeneration set generation 1 before the save, and the reopened project must report
        // 1.
        EXPECT_EQ(ProjectGeneration(reason), 1) << reason.toStdString();
    }
}

TEST_F(ProjectFileTest, CameraWithoutFileTakesItsOwnNameAndLeavesOtherCamerasFiles)
{
    BuildGenerationProject(folder.path(), 1);
    // The camera lost its file; one of its name is left from an earlier save.
    TCameraRecord* gen = ProjectCameras.Object(0);
    // The camera no longer has a file name, and a file under its own name remains from an earlier
    // save.
    gen->CameraFile.clear();
    ASSERT_TRUE(WriteLines(folder.file(QStringLiteral("Gen camera.cam")), {QStringLiteral("left from before")}));
    // Another camera's file has the name a third camera would take.
    for (const char* name : {"Other", "Third"}) {
        auto camera = std::make_unique<TCameraRecord>();
        InitCameraRecord(*camera, 0);
        camera->Camera = QLatin1String(name);
        camera->Interior.Ck = -35.0;
        AddProjectCamera(std::move(camera));
    }
    TCameraRecord* other = ProjectCameras.Find(QStringLiteral("Other"));
    TCameraRecord* third = ProjectCameras.Find(QStringLiteral("Third"));
    ASSERT_TRUE(other && third);
    // Other's file takes the name Third would get, and Modified false marks Other as unchanged
    // since read.
    other->CameraFile = folder.file(QStringLiteral("Third.cam"));
    other->Modified = false;  // as read from that file
    ASSERT_TRUE(WriteLines(other->CameraFile, {QStringLiteral("the other camera's file")}));

    // Gen takes its own name "Gen camera.cam", replacing the leftover file, not "_2". Third moves
    // to "Third_2.cam", and Other's file stays untouched.
    save(QStringLiteral("gen.tvj"));
    EXPECT_EQ(gen->CameraFile, folder.file(QStringLiteral("Gen camera.cam")));
    EXPECT_NE(FileLines(gen->CameraFile), QStringList{QStringLiteral("left from before")});
    EXPECT_EQ(third->CameraFile, folder.file(QStringLiteral("Third_2.cam")));
    EXPECT_EQ(FileLines(other->CameraFile), QStringList{QStringLiteral("the other camera's file")});
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("Gen camera_2.cam"))));
    // A second save keeps the names.
    save(QStringLiteral("gen.tvj"));
    EXPECT_EQ(gen->CameraFile, folder.file(QStringLiteral("Gen camera.cam")));
    // The second save keeps all three names, and no further .cam file appears.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.cam")}).size(), 3);
}

// A camera edited after it was read (the camera editor only marks it) is saved with the project and
// reopens as edited: into its own file in the project folder, or, when its file lies elsewhere (the
// library), into one of the project folder under that file's name, leaving the other file as it was.
// A failed save keeps the mark and the file name.
TEST_F(ProjectFileTest, EditedCameraIsSavedWithTheProjectAndReopensAsEdited)
{
    // A file that cannot be opened gives empty bytes, which the check at 614 rules out for the
    // camera's file.
    const auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const bool fromLibrary : {false, true}) {
        SCOPED_TRACE(fromLibrary ? "library camera" : "camera of the project folder");
        ResetEverything();
        signIn();
        const TempFolder projectFolder;
        const TempFolder library;
        const QString path = CopyDemoProject(projectFolder);
        QStringList lines = FileLines(path);
        // Turning "## Tevo" into "# Tevo" keeps the demo copy from opening write-protected, as a
        // sample would.
        lines.replaceInStrings(QStringLiteral("## Tevo"), QStringLiteral("# Tevo"));  // the user's own copy
        ASSERT_TRUE(WriteLines(path, lines));
        ASSERT_EQ(OpenProjectForTest(path), 0);
        ASSERT_EQ(ProjectCameras.Count(), 1);
        TCameraRecord* camera = ProjectCameras.Object(0);
        ASSERT_FALSE(camera->Modified);
        QString expected = projectFolder.file(QStringLiteral("DemoCamera.cam"));
        // A library camera's file lies in another folder. The save writes into the project folder
        // under the library file's name and leaves the library file as it was.
        if (fromLibrary) {
            const QString libraryFile = library.file(QStringLiteral("Lib camera.cam"));
            ASSERT_TRUE(QFile::copy(expected, libraryFile));
            camera->CameraFile = libraryFile;
            expected = projectFolder.file(QStringLiteral("Lib camera.cam"));
        }
        const QString before = camera->CameraFile;
        const QByteArray oldBytes = bytesOf(before);
        ASSERT_FALSE(oldBytes.isEmpty());
        // The edit lowers Ck by 1.25, and Modified is set by hand, as the editor does.
        const double edited = camera->Interior.Ck - 1.25;
        camera->Interior.Ck = edited;
        camera->Modified = true;

        // A failure at the side-file stage must keep the edit mark, the old file name and the old
        // file bytes.
        SetProjectWriteProbe([](const char* s) { return QLatin1String(s) != QLatin1String("side files"); });
        EXPECT_NE(WriteProjectFile(CurrentProject.get(), path, false), 0);
        SetProjectWriteProbe(nullptr);
        EXPECT_TRUE(camera->Modified);
        EXPECT_EQ(camera->CameraFile.toStdString(), before.toStdString());
        EXPECT_EQ(bytesOf(before), oldBytes);

        // Once the save succeeds, the mark is cleared and the camera names the file in the project
        // folder.
        ASSERT_EQ(WriteProjectFile(CurrentProject.get(), path, false), 0) << ProjectSaveMessage().toStdString();
        EXPECT_FALSE(camera->Modified);
        EXPECT_EQ(camera->CameraFile.toStdString(), expected.toStdString());
        if (fromLibrary)
            EXPECT_EQ(bytesOf(before), oldBytes);

        ResetEverything();
        signIn();
        ASSERT_EQ(OpenProjectForTest(path), 0);
        ASSERT_EQ(ProjectCameras.Count(), 1);
        EXPECT_DOUBLE_EQ(ProjectCameras.Object(0)->Interior.Ck, edited);
        EXPECT_EQ(QFileInfo(ProjectCameras.Object(0)->CameraFile).absoluteFilePath().toStdString(), expected.toStdString());
        // The demo project has four images, and the first links to the reread camera.
        ASSERT_EQ(ProjectImages.Count(), 4);
        EXPECT_EQ(ProjectImages.Object(0)->Camera, ProjectCameras.Object(0));
    }
}

TEST_F(ProjectFileTest, ArchiveCopiesFilesUnderDistinctNames)
{
    TempFolder elsewhere;
    // Subfolders a and b let two images carry the same file name, photo1.jpg, with different
    // content.
    QDir(elsewhere.path()).mkdir(QStringLiteral("a"));
    QDir(elsewhere.path()).mkdir(QStringLiteral("b"));
    buildProject(elsewhere.path() + QStringLiteral("/a"));
    // The second image has the same file name in another folder, with other content.
    TImageRecord* second = ProjectImages.Object(1);
    second->ImageFile = elsewhere.path() + QStringLiteral("/b/photo1.jpg");
    ASSERT_TRUE(WriteLines(second->ImageFile, {QStringLiteral("the other picture")}));
    // A third image already lies beside the project under the same name.
    auto third = std::make_unique<TImageRecord>();
    third->ImageNumber = 103;
    // The third image's file already lies beside the project as photo1.jpg, so that name is taken
    // before copying.
    third->ImageFile = folder.file(QStringLiteral("photo1.jpg"));
    ASSERT_TRUE(WriteLines(third->ImageFile, {QStringLiteral("the picture beside the project")}));
    AddImageRecord(ProjectImages, std::move(third), false);
    // The template file lies outside the project folder, and the archive must copy it beside the
    // project.
    FakeTemplateHost templates;
    const QString templateFile = elsewhere.file(QStringLiteral("target.png"));
    ASSERT_TRUE(WriteLines(templateFile, {QStringLiteral("template")}));
    templates.LoadTemplate(templateFile, TemplateListTemplates);
    // Earlier positions are cleared, so only those of the archive save are compared.
    services.progressPositions.clear();

    const QString path = save(QStringLiteral("archive.tvj"), true);
    // The archive turns IgnorePathNames on, so the file lists bare names and can be opened from
    // any folder.
    EXPECT_EQ(LayoutSettings.IgnorePathNames, 1);
    const QStringList lines = FileLines(path);
    EXPECT_TRUE(lines.contains(QStringLiteral("IgnorePathNames=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("TM_Templates=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("target.png")));
    QStringList imageLines;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("ImageFile=")))
            imageLines << line;
    // Lines appear in image order. The file already in place keeps photo1.jpg, while the two
    // copies become photo1_2.jpg and photo1_3.jpg.
    EXPECT_EQ(imageLines, (QStringList{QStringLiteral("ImageFile=photo1_2.jpg"), QStringLiteral("ImageFile=photo1_3.jpg"),
                                       QStringLiteral("ImageFile=photo1.jpg")}));
    EXPECT_EQ(FileLines(folder.file(QStringLiteral("photo1.jpg"))),
              QStringList{QStringLiteral("the picture beside the project")});
    EXPECT_EQ(FileLines(folder.file(QStringLiteral("photo1_2.jpg"))), QStringList{QStringLiteral("picture 1")});
    EXPECT_EQ(FileLines(folder.file(QStringLiteral("photo1_3.jpg"))), QStringList{QStringLiteral("the other picture")});
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("target.png"))));
    EXPECT_FALSE(services.progressVisible);
    // Progress moves through 33, 67 and 100 and is hidden once the archive is written.
    EXPECT_EQ(services.progressPositions, (std::vector<int>{33, 67, 100}));

    // The archive opens from another folder with every image found.
    TempFolder moved;
    // All archive files lie flat in one folder, so copying its files alone moves the whole
    // archive.
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(folder.file(name), moved.file(name)));
    ResetEverything();
    signIn();
    ASSERT_EQ(OpenProjectForTest(moved.file(QStringLiteral("archive.tvj"))), 0);
    ASSERT_EQ(ProjectImages.Count(), 3);
    // The second image's file, copied as photo1_3.jpg, is found in the new folder.
    EXPECT_EQ(ProjectImages.Object(1)->ImageFile, moved.file(QStringLiteral("photo1_3.jpg")));
    ASSERT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(ProjectImages.Object(0)->ImagePoints->Points.size(), 5u);
}

TEST_F(ProjectFileTest, DamagedValuesNeverCrashTheReader)
{
    buildProject();
    const QString path = save(QStringLiteral("project.tvj"));
    const QStringList lines = FileLines(path);
    // The project's own lines and the count lines of the settings, each value replaced by an extreme one.
    const qsizetype first = lines.indexOf(QStringLiteral("Cameras=1"));
    ASSERT_GT(first, 0);
    const QString damaged = folder.file(QStringLiteral("damaged.tvj"));
    int reads = 0;
    static const QStringList countKeys = {QStringLiteral("Description="), QStringLiteral("Style="),
                                          QStringLiteral("BannerContent="), QStringLiteral("Moves="),
                                          QStringLiteral("Rect="), QStringLiteral("ViewingPosition="),
                                          QStringLiteral("FilterMask="), QStringLiteral("AdjustmentPar=")};
    // The last three lines, the access lines shown in FileLayout, are never changed.
    for (qsizetype i = 0; i < lines.size() - 3; ++i) {
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        // A line with no '=' or starting with one has no key to damage.
        if (eq <= 0)
            continue;
        // Of the settings blocks the lines that announce further lines.
        if (i < first && std::none_of(countKeys.begin(), countKeys.end(),
                                      [&](const QString& k) { return lines[i].left(eq + 1).endsWith(k); }))
            continue;
        // Each line is tried with the lowest and highest 32-bit integers, a double near its limit,
        // and a value that is not a number.
        for (const char* value : {"-2147483648", "2147483647", "1e308", "x"}) {
            QStringList changed = lines;
            changed[i] = lines[i].left(eq + 1) + QLatin1String(value);
            ASSERT_TRUE(WriteLines(damaged, changed));
            ResetEverything();
            signIn();
            // A fresh project with AccessValidated set is read with ReadProjectFile itself, not
            // with OpenProjectForTest.
            CurrentProject = std::make_unique<TProjectParameters>();
            CurrentProject->AccessValidated = true;
            // -7 is only a start value; the test checks that the reader replaced it, whatever the
            // outcome.
            int status = -7;
            ReadProjectFile(CurrentProject.get(), damaged, status, false);
            EXPECT_NE(status, -7);
            // However a count is damaged, no more images appear than the two that were saved.
            EXPECT_LE(ProjectImages.Count(), 2) << lines[i].toStdString() << " " << value;
            ++reads;
        }
    }
    // With four values per damaged line, more than 200 reads means more than 50 lines were tried.
    EXPECT_GT(reads, 200);
}
