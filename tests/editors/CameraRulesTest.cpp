// The camera manager's and editor's rules: file-type table, names, reading the edits, tool buttons.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CameraEditRules.h"
#include "CameraFile.h"
#include "CameraManagerRules.h"
#include "CameraRecord.h"
#include "EditorTestSupport.h"

namespace {

// Adds an initialised camera with the given name and mark to the project list, which takes
// ownership, and returns the pointer kept there.
TCameraRecord* AddCamera(const QString& name, bool modified = false)
{
    auto camera = std::make_unique<TCameraRecord>();
    InitCameraRecord(*camera, 0);
    camera->Camera = name;
    camera->Modified = modified;
    return AddProjectCamera(std::move(camera));
}

// Editor input with every field visible and the texts of a valid digital camera.
TCameraEditInput DigitalInput()
{
    // Every field counts as visible, so each one is read. The format of ±4 by ±3 matches the
    // sensor: 800 × 0.01 = 8 wide and 600 × 0.01 = 6 high.
    TCameraEditInput in;
    in.Visible.fill(true);
    in.Text[FieldCk] = QStringLiteral("35");
    // Sets every field from FieldXh to FieldC3 in enum order to 0; this relies on those fields
    // being in one run.
    for (int f = FieldXh; f <= FieldC3; ++f)
        in.Text[f] = QStringLiteral("0");
    in.Text[FieldFocal] = QStringLiteral("0");
    in.Text[FieldSx] = QStringLiteral("800");
    in.Text[FieldSy] = QStringLiteral("600");
    in.Text[FieldPx] = QStringLiteral("0.01");
    in.Text[FieldPy] = QStringLiteral("0.01");
    in.Text[FieldXmin] = QStringLiteral("-4");
    in.Text[FieldXmax] = QStringLiteral("4");
    in.Text[FieldYmin] = QStringLiteral("-3");
    in.Text[FieldYmax] = QStringLiteral("3");
    in.Text[FieldFiducialCount] = QStringLiteral("0");
    // One grid row with one empty mark, while the count field says 0 marks.
    in.GridRows = 1;
    in.Fiducials.resize(1);
    return in;
}

}  // namespace

using CameraRulesTest = EditorTest;

TEST_F(CameraRulesTest, FilterEntriesMapToReaderCodesAndSaveFormats)
{
    // The filter list and CameraFilterCount must agree in length, since every rule below is looked
    // up by the index of a filter.
    ASSERT_EQ(CameraNameFilters().size(), CameraFilterCount);
    EXPECT_EQ(CameraNameFilters().at(6), QStringLiteral("Tevo (*.tvj)"));
    struct Case {
        int index, code;
        bool readable, modified, note;
        int saveCode;
    };
    // Columns: filter index, reader code, readable, load marks the camera, pixel-size note needed,
    // and save format code (-1: no save format). Only entry 1 loads unmarked; only entries 6 and 7
    // cannot be read.
    const Case cases[] = {
        {0, 0, true, true, false, -1},   {1, 0, true, false, false, 0}, {2, 1, true, true, false, 1},
        {3, 3, true, true, true, -1},    {4, 6, true, true, false, 1},  {5, 7, true, true, false, -1},
        {6, 8, false, true, false, -1},  {7, 9, false, true, false, -1}, {8, 10, true, true, false, -1},
        {9, 11, true, true, true, -1},   {10, 12, true, true, true, -1}, {11, 13, true, true, false, -1},
        {12, 0, true, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CameraImportFormatCode(c.index), c.code);
        EXPECT_EQ(CameraFilterReadable(c.index), c.readable);
        EXPECT_EQ(CameraFilterMarksModified(c.index), c.modified);
        EXPECT_EQ(CameraFilterNeedsPixelSizeNote(c.index), c.note);
        EXPECT_EQ(CameraSaveFormatCode(c.index), c.saveCode);
    }
}

TEST_F(CameraRulesTest, NewCameraNamesSkipNamesInUse)
{
    // Names in use are compared without regard to case, so "new camera 1" blocks number 1.
    AddCamera(QStringLiteral("new camera 1"));
    AddCamera(QStringLiteral("New camera 3"));
    int counter = 0;
    // The counter keeps the last number handed out: 2 is free, then 3 is taken, so 4 follows and
    // the counter ends at 4.
    EXPECT_EQ(NextNewCameraName(counter), QStringLiteral("New camera 2"));
    EXPECT_EQ(NextNewCameraName(counter), QStringLiteral("New camera 4"));
    EXPECT_EQ(counter, 4);
    // A camera renamed by Apply keeps its old key until it is saved: its new name is in use too.
    AddCamera(QStringLiteral("Old"))->Camera = QStringLiteral("new CAMERA 5");
    EXPECT_EQ(NextNewCameraName(counter), QStringLiteral("New camera 6"));
}

TEST_F(CameraRulesTest, ClashingLoadedNamesGetFileNameAndCounter)
{
    AddCamera(QStringLiteral("X"));
    int counter = 0;
    // "x" meets "X" without regard to case. The new name is the file's name (not its folder), the
    // name as read, and the next counter value.
    EXPECT_EQ(ClashFreeCameraName(QStringLiteral("/some/a.cam"), QStringLiteral("x"), counter),
              QStringLiteral("a.cam x 1"));
    AddCamera(QStringLiteral("a.cam X 1"));
    EXPECT_EQ(ClashFreeCameraName(QStringLiteral("/some/a.cam"), QStringLiteral("X"), counter),
              QStringLiteral("a.cam X 2"));
    // A name without a clash is returned unchanged and uses no number, so the counter stays at 2.
    EXPECT_EQ(ClashFreeCameraName(QStringLiteral("/some/a.cam"), QStringLiteral("Y"), counter), QStringLiteral("Y"));
    EXPECT_EQ(counter, 2);
}

TEST_F(CameraRulesTest, LibraryNamesAreSafeNumberedAndInsideTheFolder)
{
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    camera.Interior.Ck = -24.6;
    camera.Interior.Sx = 6000;
    camera.Interior.Sy = 4000;
    struct Case {
        const char* name;
        const char* base;
    };
    // The base name is the camera name, then "c" and the principal distance (-24.6 as 25), then
    // the sensor size. Slashes and backslashes become "_", and the leading dot of "../up" becomes
    // "_" as well, while the dot in "Cam.B" stays.
    const Case cases[] = {
        {"Cam B", "Cam B c25 [6000x4000]"},
        {"Cam.B", "Cam.B c25 [6000x4000]"},
        {"../up", "_._up c25 [6000x4000]"},
        {"a/b\\c", "a_b_c c25 [6000x4000]"},
    };
    const QString folder = temp.file(QStringLiteral("lib"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        camera.Camera = QString::fromUtf8(c.name);
        EXPECT_EQ(LibraryBaseName(camera), QString::fromUtf8(c.base));
        const QString file = LibraryFileName(folder, camera);
        // Whatever the name holds, the file lands directly in the library folder.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(folder).absolutePath()) << c.name;
    }
    camera.Camera = QStringLiteral("Cam B");
    QString file;
    camera.Modified = true;
    // The first copy uses the plain base name and, since the camera has no file of its own, clears
    // the mark.
    ASSERT_EQ(CopyCameraToLibrary(&camera, folder, file), 0);
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Cam B c25 [6000x4000].cam"));
    EXPECT_FALSE(camera.Modified);
    camera.Modified = true;
    ASSERT_EQ(CopyCameraToLibrary(&camera, folder, file), 0);
    // A second copy under the same name does not overwrite the first; it gets "+" before the
    // extension. The library copy never becomes the camera's own file.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Cam B c25 [6000x4000]+.cam"));
    EXPECT_TRUE(camera.CameraFile.isEmpty());
}

TEST_F(CameraRulesTest, FailedLibraryCopyKeepsTheModifiedMark)
{
    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    // The camera's mark is not set here; the test expects it set after the failure, as the record
    // stands after InitCameraRecord.
    camera.Camera = QStringLiteral("C");
    // A file where the library folder should be.
    ASSERT_TRUE(temp.write(QStringLiteral("blocked"), "x"));
    QString file;
    // A plain file stands where the folder should be, so the copy fails with a non-zero result.
    EXPECT_NE(CopyCameraToLibrary(&camera, temp.file(QStringLiteral("blocked")), file), 0);
    EXPECT_TRUE(camera.Modified);
}

// The mark says the camera's own file is older than the camera: a library copy leaves that file as it
// was, so the mark stays; a camera without a file of its own loses it.
TEST_F(CameraRulesTest, LibraryCopyKeepsTheMarkWhileTheOwnFileStaysOld)
{
    struct Case {
        bool ownFile;
        bool modified;
        bool modifiedAfter;
    };
    // Cases: no own file and marked, so the mark goes; own file and marked, so the mark stays; own
    // file and unmarked, so it stays unmarked.
    const Case cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
    const QString own = temp.file(QStringLiteral("own.cam"));
    ASSERT_TRUE(temp.write(QStringLiteral("own.cam"), "the camera as it was saved"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own file " << c.ownFile << ", modified " << c.modified);
        TCameraRecord camera;
        InitCameraRecord(camera, 0);
        camera.Camera = QStringLiteral("Edited");
        camera.CameraFile = c.ownFile ? own : QString();
        camera.Modified = c.modified;
        QString file;
        // The "library" folder does not exist beforehand, yet the copy succeeds and the file
        // exists, so the folder is made as needed.
        ASSERT_EQ(CopyCameraToLibrary(&camera, temp.file(QStringLiteral("library")), file), 0);
        EXPECT_TRUE(QFileInfo::exists(file));
        EXPECT_EQ(camera.Modified, c.modifiedAfter);
        EXPECT_EQ(camera.CameraFile, c.ownFile ? own : QString());
        // The camera's own file is never rewritten by a library copy.
        EXPECT_EQ(temp.read(QStringLiteral("own.cam")), QByteArray("the camera as it was saved"));
    }
}

TEST_F(CameraRulesTest, LoadingRenamesClashesAndMarksForeignFormats)
{
    TCameraRecord source;
    InitCameraRecord(source, 0);
    source.Camera = QStringLiteral("X");
    int status = 0;
    WriteCameraFile(temp.file(QStringLiteral("a.cam")), &source, status);
    ASSERT_EQ(status, 0);
    // An existing "x" makes the "X" in the file clash, so the load is renamed with the file name
    // and counter. A native load through entry 1 is left unmarked.
    AddCamera(QStringLiteral("x"));
    int counter = 0;
    TCameraRecord* first = LoadCameraFile(temp.file(QStringLiteral("a.cam")), 1, counter, status);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Camera, QStringLiteral("a.cam X 1"));
    EXPECT_FALSE(first->Modified);
    TCameraRecord* second = LoadCameraFile(temp.file(QStringLiteral("a.cam")), 1, counter, status);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Camera, QStringLiteral("a.cam X 2"));
    // The count includes the "x" added first.
    EXPECT_EQ(ProjectCameras.Count(), 3);

    // Entry 7 is not readable and returns StatusFormatNotSupported; a missing file returns -1.
    // Neither adds a camera.
    EXPECT_EQ(LoadCameraFile(temp.file(QStringLiteral("a.cam")), 7, counter, status), nullptr);
    EXPECT_EQ(status, StatusFormatNotSupported);
    EXPECT_EQ(LoadCameraFile(temp.file(QStringLiteral("missing.cam")), 1, counter, status), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ProjectCameras.Count(), 3);

    // The numeric file read back through entry 2 carries the modified mark.
    QString written;
    // Entry 2 forces its own extension, so "n.txt" is written as "n.ior", and the written path is
    // returned through written.
    ASSERT_EQ(SaveCameraAs(&source, temp.file(QStringLiteral("n.txt")), 2, written), 0);
    EXPECT_EQ(QFileInfo(written).fileName(), QStringLiteral("n.ior"));
    TCameraRecord* numeric = LoadCameraFile(written, 2, counter, status);
    ASSERT_NE(numeric, nullptr) << status;
    EXPECT_TRUE(numeric->Modified);
}

TEST_F(CameraRulesTest, RemovingUnlinksImagesByIdentity)
{
    TCameraRecord* lower = AddCamera(QStringLiteral("cam"));
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = 1;
    image->Camera = lower;
    TImageRecord* record = image.get();
    AddImageRecord(ProjectImages, std::move(image), false);
    CurrentCamera = lower;
    // A null camera is refused with -1.
    EXPECT_EQ(RemoveProjectCamera(nullptr), -1);
    // Removing the camera clears every image link to it and CurrentCamera, and takes it out of the
    // list.
    EXPECT_EQ(RemoveProjectCamera(lower), 0);
    EXPECT_EQ(record->Camera, nullptr);
    EXPECT_EQ(CurrentCamera, nullptr);
    EXPECT_EQ(ProjectCameras.Count(), 0);
}

TEST_F(CameraRulesTest, ButtonsFollowSelectionAndModifiedMarks)
{
    struct Case {
        TCameraManagerState state;
        TCameraManagerButtons expected;
    };
    // The five state flags go by position: with the first one false, only OK is on. With the fifth
    // true, Image, All and OK are off, whatever the flags between them hold.
    const Case cases[] = {
        {{false, false, true, true, false}, {false, false, false, false, false, true}},
        {{true, false, true, true, false}, {true, true, true, true, true, true}},
        {{true, true, true, true, true}, {true, true, true, false, false, false}},
        {{true, false, false, false, true}, {true, true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        const TCameraManagerButtons b = CameraManagerButtons(c.state);
        EXPECT_EQ(b.Save, c.expected.Save);
        EXPECT_EQ(b.Edit, c.expected.Edit);
        EXPECT_EQ(b.Remove, c.expected.Remove);
        EXPECT_EQ(b.Image, c.expected.Image);
        EXPECT_EQ(b.All, c.expected.All);
        EXPECT_EQ(b.OK, c.expected.OK);
    }
}

// ---- Editor rules ----------------------------------------------------------------------------------

TEST_F(CameraRulesTest, PrincipalDistanceSignFollowsCameraType)
{
    struct Case {
        uint8_t type;
        const char* text;
        double ck;
    };
    // Types 0 and 5 always store a negative Ck, whatever sign is typed; type 3 keeps the typed
    // sign. "0.035 m" is read with its unit as 35.
    const Case cases[] = {{0, "35", -35.0}, {0, "-35", -35.0}, {3, "35", 35.0}, {3, "-35", -35.0}, {5, "0.035 m", -35.0}};
    for (const Case& c : cases) {
        TCameraRecord camera;
        InitCameraRecord(camera, c.type);
        TCameraEditInput in = DigitalInput();
        in.CameraType = c.type;
        in.Text[FieldCk] = QString::fromUtf8(c.text);
        // -1 means every field was read. Focal ends at 35 in each case, even though its own field
        // holds 0.
        EXPECT_EQ(ReadCameraEditInput(in, camera), -1) << c.text;
        EXPECT_DOUBLE_EQ(camera.Interior.Ck, c.ck) << c.text;
        EXPECT_DOUBLE_EQ(camera.Interior.Focal, 35.0);
    }
}

TEST_F(CameraRulesTest, HiddenParametersKeepTheirValues)
{
    // Model 2 shows A1–A3, B and C and K0, and hides A4–A7, R0 and the lens map. Its distortion
    // labels differ from those of models 1 and 5.
    const TCameraFieldVisibility brown = CameraFieldVisibility(2);
    EXPECT_TRUE(brown.A1toA3 && brown.BandC && brown.K0);
    EXPECT_FALSE(brown.A4toA7 || brown.R0 || brown.LensMap);
    const auto labels = DistortionLabels(2);
    EXPECT_EQ(labels[0], QStringLiteral("K1"));
    EXPECT_EQ(labels[2], QStringLiteral("K3"));
    EXPECT_EQ(labels[5], QStringLiteral("P1"));
    EXPECT_EQ(labels[6], QStringLiteral("P2"));
    EXPECT_EQ(labels[7], QStringLiteral("B1"));
    EXPECT_EQ(labels[8], QStringLiteral("B2"));
    EXPECT_EQ(DistortionLabels(1)[4], QStringLiteral("F5"));
    EXPECT_EQ(DistortionLabels(5)[0], QStringLiteral("A1"));

    TCameraRecord camera;
    InitCameraRecord(camera, 0);
    camera.Interior.A4 = 4e-9;
    camera.Interior.A7 = 7e-9;
    camera.Interior.R0 = 12.0;
    TCameraEditInput in = DigitalInput();
    in.Model = 2;
    // Hidden fields are not read: the "garbage" in A4 causes no failure, and A4, A7 and R0 keep
    // their old values, while the visible K0 is stored.
    for (int f : {FieldA4, FieldA5, FieldA6, FieldA7, FieldR0})
        in.Visible[f] = false;
    in.Text[FieldA4] = QStringLiteral("garbage");
    in.Text[FieldK0] = QStringLiteral("1e-5");
    ASSERT_EQ(ReadCameraEditInput(in, camera), -1);
    EXPECT_DOUBLE_EQ(camera.Interior.A4, 4e-9);
    EXPECT_DOUBLE_EQ(camera.Interior.A7, 7e-9);
    EXPECT_DOUBLE_EQ(camera.Interior.R0, 12.0);
    EXPECT_DOUBLE_EQ(camera.Interior.K0, 1e-5);
    EXPECT_EQ(camera.Interior.Model, 2);
}

TEST_F(CameraRulesTest, ReadingStopsAtTheFirstInvalidField)
{
    struct Case {
        int field;
        const char* text;
        int failed;
    };
    // The result is the index of the first refused field, or -1 when all are read. Bounds that are
    // equal pass, as do zero pixel counts and sizes, negative focal lengths and non-numbers are
    // refused.
    const Case cases[] = {
        {FieldXmax, "-4", -1},        // equal bounds pass
        {FieldXmax, "-5", FieldXmax}, // below x_min
        {FieldSx, "0", FieldSx},
        {FieldPy, "0", FieldPy},
        {FieldA2, "x", FieldA2},
        {FieldFocal, "-1", FieldFocal},
        // The files hold a focal length up to 1 km, in whatever unit it is typed.
        {FieldFocal, "1000000", -1},
        {FieldFocal, "1000000.5", FieldFocal},
        {FieldFocal, "1 km", -1},
        {FieldFocal, "1.5 km", FieldFocal},
    };
    for (const Case& c : cases) {
        TCameraRecord camera;
        InitCameraRecord(camera, 0);
        // Ymax and Ck are given values that differ from the input, so the test can see which side
        // of the refused field each one lies on.
        camera.Interior.FormatYmax = 99.0;
        camera.Interior.Ck = -50.0;
        TCameraEditInput in = DigitalInput();
        in.Description = QStringList{QStringLiteral("typed")};
        in.Text[c.field] = QString::fromUtf8(c.text);
        EXPECT_EQ(ReadCameraEditInput(in, camera), c.failed) << c.field << " " << c.text;
        if (c.failed >= 0) {  // the fields before the refused one are stored, those after it keep their values
            // Every refused field in the table comes after Ck and before Ymax, so Ck holds the
            // typed 35 as -35 while Ymax keeps 99. The description text is stored even when a
            // field is refused.
            EXPECT_DOUBLE_EQ(camera.Interior.FormatYmax, 99.0);
            EXPECT_DOUBLE_EQ(camera.Interior.Ck, -35.0);
            ASSERT_TRUE(camera.Text);
            EXPECT_EQ(*camera.Text, QStringList{QStringLiteral("typed")});
        }
    }
}

// A refused field stores what was read before it, and the marks stay as stored: an aerial camera with
// Ck -50 and four marks, "35" typed as its principal distance and a typo in A1 (or in a mark) keeps
// -35 and its four marks.
TEST_F(CameraRulesTest, RefusedFieldKeepsTheMarks)
{
    struct Case {
        const char* name;
        int field;  // made unreadable; FieldFiducialGrid: the second mark
        int failed;
    };
    const Case cases[] = {{"A1", FieldA1, FieldA1}, {"mark", FieldFiducialGrid, FieldFiducialGrid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCameraRecord camera;
        // Type 4 with Ck -50 and four corner marks. The input asks for two marks, one of which is
        // unreadable in the second case.
        InitCameraRecord(camera, 4);
        camera.Interior.Ck = -50.0;
        camera.Fiducials = CornerFiducials(-4, 4, -3, 3, 4);
        camera.FiducialCount = 4;
        TCameraEditInput in = DigitalInput();
        in.CameraType = 4;
        in.Text[FieldFiducialCount] = QStringLiteral("2");
        in.GridRows = 2;
        in.Fiducials = {{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("0")},
                        {QStringLiteral("2"), QStringLiteral("-10"), QStringLiteral("0")}};
        if (c.field == FieldFiducialGrid)
            in.Fiducials[1].X = QStringLiteral("x");
        else
            in.Text[c.field] = QStringLiteral("x");
        EXPECT_EQ(ReadCameraEditInput(in, camera), c.failed);
        // Ck was read before the refused field and is stored as -35, but the four stored marks are
        // not replaced by the two typed ones.
        EXPECT_DOUBLE_EQ(camera.Interior.Ck, -35.0);
        EXPECT_EQ(camera.FiducialCount, 4);
        ASSERT_EQ(camera.Fiducials.size(), 4u);
        EXPECT_DOUBLE_EQ(camera.Fiducials[0].X, 4.0);
    }
}

TEST_F(CameraRulesTest, FiducialCountsAreCheckedAgainstTheGrid)
{
    TCameraRecord camera;
    InitCameraRecord(camera, 1);
    TCameraEditInput in = DigitalInput();
    in.CameraType = 1;
    in.GridRows = 2;
    in.Fiducials = {{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("0")},
                    {QStringLiteral("2"), QStringLiteral("-10"), QStringLiteral("0")}};
    // Refused counts: negative, more than the two grid rows, and a value far too large.
    for (const char* bad : {"-1", "3", "1000000000"}) {
        in.Text[FieldFiducialCount] = QString::fromUtf8(bad);
        EXPECT_EQ(ReadCameraEditInput(in, camera), FieldFiducialCount) << bad;
    }
    in.Text[FieldFiducialCount] = QStringLiteral("2");
    ASSERT_EQ(ReadCameraEditInput(in, camera), -1);
    ASSERT_EQ(camera.FiducialCount, 2);
    EXPECT_DOUBLE_EQ(camera.Fiducials[1].X, -10.0);
    // A type 1 camera takes transformation mode 3 as the default of its type when its marks are
    // read.
    EXPECT_EQ(camera.Interior.TransMode, 3);  // the default transformation of the type

    in.Fiducials[1].Y = QStringLiteral("?");
    // An unreadable mark coordinate is reported as FieldFiducialGrid, and the two marks already
    // stored stay.
    EXPECT_EQ(ReadCameraEditInput(in, camera), FieldFiducialGrid);
    EXPECT_EQ(camera.FiducialCount, 2) << "a refused mark keeps the marks";
    EXPECT_EQ(camera.Fiducials.size(), 2u);

    // A digital camera keeps its marks, but counts none.
    TCameraRecord digital;
    InitCameraRecord(digital, 0);
    digital.Fiducials.resize(3);
    digital.FiducialCount = 3;
    // For a digital camera the count becomes 0, but its mark list is neither cleared nor resized.
    ASSERT_EQ(ReadCameraEditInput(DigitalInput(), digital), -1);
    EXPECT_EQ(digital.FiducialCount, 0);
    EXPECT_EQ(digital.Fiducials.size(), 3u);
}

TEST_F(CameraRulesTest, ToolButtonsComputeFormatPixelSizesAndCounts)
{
    InteriorOrientation io;
    io.Sx = 800;
    io.Sy = 600;
    io.Px = 0.01;
    io.Py = 0.02;
    // The format is centred on zero: Xmax = 800 × 0.01 / 2 = 4, and Ymax = 600 × 0.02 / 2 = 6.
    FormatFromPixels(io);
    EXPECT_DOUBLE_EQ(io.FormatXmin, -4.0);
    EXPECT_DOUBLE_EQ(io.FormatXmax, 4.0);
    EXPECT_DOUBLE_EQ(io.FormatYmax, 6.0);
    io.Px = io.Py = 0;
    // The reverse step gives Px = 8 / 800 = 0.01 and Py = 12 / 600 = 0.02, and the pixel counts
    // come back as 8 / 0.01 = 800 and 12 / 0.02 = 600.
    ASSERT_TRUE(PixelSizesFromFormat(io));
    EXPECT_DOUBLE_EQ(io.Px, 0.01);
    EXPECT_DOUBLE_EQ(io.Py, 0.02);
    io.Sx = io.Sy = 0;
    ASSERT_TRUE(PixelCountsFromFormat(io));
    EXPECT_EQ(io.Sx, 800);
    EXPECT_EQ(io.Sy, 600);
    io.Sx = 0;
    // A zero pixel count makes the size step fail, and a zero pixel size makes the count step
    // fail; both return false.
    EXPECT_FALSE(PixelSizesFromFormat(io));
    io.Px = 0;
    EXPECT_FALSE(PixelCountsFromFormat(io));

    // A count of 5 gives four corner marks, the first with X 4 and the fourth with Y -3. A count
    // of 8 gives eight marks, numbered from 1, with the seventh at (-4, 3).
    const XYcoordinates four = CornerFiducials(-4, 4, -3, 3, 5);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_DOUBLE_EQ(four[0].X, 4.0);
    EXPECT_DOUBLE_EQ(four[3].Y, -3.0);
    const XYcoordinates eight = CornerFiducials(-4, 4, -3, 3, 8);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[7].PointNumber, 8);
    EXPECT_DOUBLE_EQ(eight[6].X, -4.0);
    EXPECT_DOUBLE_EQ(eight[6].Y, 3.0);
}

TEST_F(CameraRulesTest, ReseauGridStartsInsideTheFormatAndRefusesBadSpacing)
{
    XYcoordinates marks;
    // With spacing 10, the grid starts one step inside the format: x runs from -20 to 20 (5
    // columns) and y from -10 to 10 (3 rows), so there are 15 marks. They are laid out row by row
    // from the bottom: marks[4] ends the first row and marks[5] starts the row at y 0.
    ASSERT_EQ(CreateReseau(10, -25, 25, -15, 15, marks), 0);
    ASSERT_EQ(marks.size(), 15u);
    EXPECT_DOUBLE_EQ(marks[0].X, -20.0);
    EXPECT_DOUBLE_EQ(marks[0].Y, -10.0);
    EXPECT_DOUBLE_EQ(marks[4].X, 20.0);
    EXPECT_DOUBLE_EQ(marks[5].Y, 0.0);
    EXPECT_EQ(marks[14].PointNumber, 15);
    EXPECT_DOUBLE_EQ(marks[14].Y, 10.0);

    const XYcoordinates before = marks;
    // Zero, negative, very fine and NaN spacings are refused, as is a format starting at x 0. A
    // refused call leaves the earlier marks in place.
    for (double d : {0.0, -10.0, 1e-6, std::nan("")})
        EXPECT_NE(CreateReseau(d, -25, 25, -15, 15, marks), 0) << d;
    EXPECT_NE(CreateReseau(10, 0, 25, -15, 15, marks), 0);
    EXPECT_EQ(marks.size(), before.size());
}
