/*
 * Covers the global program state: ResetProgramState empties the image, clipboard and camera lists
 * and restores the module settings; the debug image record is built once and reused; replacing or
 * deleting a project camera re-points or clears each image link and CurrentCamera; and a project's
 * report folder is chosen. The fixtures reset the state around every test so that globals do not
 * leak between tests.
 */
#include <gtest/gtest.h>

#include "AlgorithmParameters.h"
#include "Matrix.h"
#include "ProgramState.h"
#include "Settings.h"
#include "StringUnit.h"

namespace {

// Goes through InitCameraRecord so every field starts defined, then sets the name used for
// matching and the Ck that the replacement test reads back.
std::unique_ptr<TCameraRecord> cameraNamed(const QString& name, double ck)
{
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = name;
    camera->Interior.Ck = ck;
    return camera;
}

std::unique_ptr<TImageRecord> imageWith(int number, TCameraRecord* camera)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->Camera = camera;
    return image;
}

class ProgramState : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};

}  // namespace

TEST_F(ProgramState, ResetFreesListsAndRestoresModuleState)
{
    // Every kind of global is changed first, so the reset is checked against each one: lists,
    // current pointers, the report folder, the debug record, the decimal sign, MatrixDebug and
    // both settings blocks.
    TCameraRecord* camera = AddProjectCamera(cameraNamed(QStringLiteral("Cam"), -20));
    AddImageRecord(ProjectImages, imageWith(1, camera), false);
    AddImageRecord(ImageClipboard, imageWith(2, camera), false);
    CurrentImage = GetImageRecord(ProjectImages, 1);
    CurrentCamera = camera;
    ReportFolder = QStringLiteral("/tmp/project/");
    ProjectImages.ImageMemoryTotal = 5;
    TImageRecord* debug = GetDebugImageRecord();
    debug->ImageDescription = QStringLiteral("used");
    SetDecimalSign(QLatin1Char(','));
    MatrixDebug = false;
    LayoutSettings.ZoomFactor = 77;
    AlgorithmSettings.CatchRadius = 999;

    ResetProgramState();
    EXPECT_EQ(ProjectImages.Count(), 0);
    EXPECT_EQ(ImageClipboard.Count(), 0);
    EXPECT_EQ(ProjectCameras.Count(), 0);
    EXPECT_EQ(ProjectImages.ImageMemoryTotal, 0.0);
    EXPECT_EQ(CurrentImage, nullptr);
    EXPECT_EQ(CurrentCamera, nullptr);
    EXPECT_TRUE(ReportFolder.isEmpty());
    EXPECT_TRUE(GetDebugImageRecord()->ImageDescription.isEmpty());
    EXPECT_EQ(DecimalSign(), QLatin1Char('.'));
    EXPECT_TRUE(MatrixDebug);
    // Defaults come from fresh Init calls rather than literal numbers, so the check follows any
    // change to them.
    LayoutParameters layout;
    InitLayoutParameters(layout);
    EXPECT_EQ(LayoutSettings.ZoomFactor, layout.ZoomFactor);
    AlgorithmParameters algorithms;
    InitAlgorithmParameters(algorithms);
    EXPECT_EQ(AlgorithmSettings.CatchRadius, algorithms.CatchRadius);
}

TEST_F(ProgramState, DebugImageRecordIsMadeOnce)
{
    TImageRecord* debug = GetDebugImageRecord();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->ImageFile, QStringLiteral("DebugImage"));
    EXPECT_EQ(debug->ImageNumber, 0);
    ASSERT_NE(debug->Picture, nullptr);
    EXPECT_TRUE(debug->Picture->IsEmpty());
    EXPECT_EQ(debug->Picture->ImageFormat(), IF_RGB24);
    // A second call returns the same pointer, so the record is made on first use and then reused.
    EXPECT_EQ(GetDebugImageRecord(), debug);
}

TEST_F(ProgramState, ReplacedCameraLinksMoveToTheNewRecord)
{
    TCameraRecord* old = AddProjectCamera(cameraNamed(QStringLiteral("Nikon"), -20));
    TCameraRecord* other = AddProjectCamera(cameraNamed(QStringLiteral("Canon"), -35));
    AddImageRecord(ProjectImages, imageWith(1, old), false);
    AddImageRecord(ProjectImages, imageWith(2, other), false);
    AddImageRecord(ImageClipboard, imageWith(3, old), false);
    CurrentCamera = old;

    // Same name in another letter case: the list replaces (and frees) the old record.
    TCameraRecord* fresh = AddProjectCamera(cameraNamed(QStringLiteral("NIKON"), -24));
    // The count stays at two because "NIKON" matched "Nikon". Links in both image lists and
    // CurrentCamera now point at the new record, and the Ck of -24 shows that its contents are the
    // ones in use.
    EXPECT_EQ(ProjectCameras.Count(), 2);
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->Camera, fresh);
    EXPECT_EQ(GetImageRecord(ImageClipboard, 3)->Camera, fresh);
    EXPECT_EQ(CurrentCamera, fresh);
    EXPECT_EQ(GetImageRecord(ProjectImages, 2)->Camera, other);
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->Camera->Interior.Ck, -24);

    // A camera added under a new name leaves every link alone.
    AddProjectCamera(cameraNamed(QStringLiteral("Sony"), -16));
    EXPECT_EQ(CurrentCamera, fresh);
    EXPECT_EQ(AddProjectCamera(nullptr), nullptr);
}

TEST_F(ProgramState, DeletedCameraLinksAreCleared)
{
    TCameraRecord* keep = AddProjectCamera(cameraNamed(QStringLiteral("A"), -20));
    TCameraRecord* doomed = AddProjectCamera(cameraNamed(QStringLiteral("B"), -20));
    AddImageRecord(ProjectImages, imageWith(1, doomed), false);
    AddImageRecord(ProjectImages, imageWith(2, keep), false);
    AddImageRecord(ImageClipboard, imageWith(1, doomed), false);
    CurrentCamera = doomed;

    // Index 2 is past the two cameras and -1 is negative, so both calls fail and leave
    // CurrentCamera untouched.
    EXPECT_FALSE(DeleteProjectCamera(2));
    EXPECT_FALSE(DeleteProjectCamera(-1));
    EXPECT_EQ(CurrentCamera, doomed);

    // Deleting camera B sets its links in the project images, the clipboard and CurrentCamera to
    // null, while image 2 keeps camera A.
    EXPECT_TRUE(DeleteProjectCamera(ProjectCameras.IndexOfObject(doomed)));
    EXPECT_EQ(ProjectCameras.Count(), 1);
    EXPECT_EQ(GetImageRecord(ProjectImages, 1)->Camera, nullptr);
    EXPECT_EQ(GetImageRecord(ImageClipboard, 1)->Camera, nullptr);
    EXPECT_EQ(CurrentCamera, nullptr);
    EXPECT_EQ(GetImageRecord(ProjectImages, 2)->Camera, keep);

    // Cameras held elsewhere (a camera reader's record) are re-pointed through the same function.
    TCameraRecord outside;
    CurrentCamera = &outside;
    GetImageRecord(ProjectImages, 2)->Camera = &outside;
    // Every link to the first record moves to the second, here taking CurrentCamera and image 2
    // from the stack record to keep.
    RepointCameraReferences(&outside, keep);
    EXPECT_EQ(CurrentCamera, keep);
    EXPECT_EQ(GetImageRecord(ProjectImages, 2)->Camera, keep);
}

// Protocols and the viewer's temporary scene: the project's own folder while it can be written and the
// project is no sample; a sample's, or a folder that cannot be written, the user's data folder; a
// project without a folder keeps none.
TEST_F(ProgramState, AProjectWritesInItsFolderUnlessItIsASampleOrTheFolderIsReadOnly)
{
    const QString folder = QStringLiteral("/projects/site/");
    struct Case {
        const char* name;
        QString directory;
        bool sample;
        bool writable;
        QString expected;
    };
    const Case cases[] = {
        {"own writable folder", folder, false, true, folder},
        {"own read-only folder", folder, false, false, UserDataFolder()},
        {"sample in a writable folder", folder, true, true, UserDataFolder()},
        {"sample installed read-only", folder, true, false, UserDataFolder()},
        {"not saved yet", QString(), false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProjectParameters project;
        project.Directory = c.directory;
        // WriteProtected is what marks a sample here, and writable says whether the folder can be
        // written; it is passed in rather than probed.
        project.WriteProtected = c.sample;
        EXPECT_EQ(ProjectReportFolder(project, c.writable), c.expected);
    }
}
