// Batch steps in preset files: the blocks as written, a round trip of every kind, and what reading
// refuses.
#include "BatchPresets.h"

#include "BatchSteps.h"
#include "Bodies.h"
#include "ImagePresets.h"
#include "ProgramState.h"
#include "ReadNotes.h"
#include "Settings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Reads a file from the folder as UTF-8 and splits it on CRLF, dropping empty lines, so a trailing
// line break adds no element.
QStringList batchPresetLines(const TempFolder& folder, const QString& name)
{
    return QString::fromUtf8(folder.read(name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Seven steps of six kinds, two of them image processing, each with non-default block fields so a
// round trip can tell them from defaults. Replace and OutputFile are set too, though no block
// carries them, to show they come back fresh. Rectification is last, so the first six loaded steps
// line up with the first six saved ones.
TBatchStepList batchPresetAllKinds()
{
    TFuncImageCoordinates coordinates;
    coordinates.Name = QStringLiteral("Image coordinates (Simulation)");
    coordinates.SourceObject = QStringLiteral("Control points");
    TFuncImageProcessing contrast;
    contrast.Name = QStringLiteral("Image processing (Contrast/Steps)");
    contrast.Method = 4;
    contrast.Nsteps = 4;
    contrast.Gain = 1.5;
    contrast.Offset = -12;
    TFuncImageProcessing filter;
    filter.Name = QStringLiteral("Image processing (Filter/Median filter)");
    filter.Kind = 1;
    filter.Method = 3;
    filter.FilterSize = 5;
    filter.FilterEffect = 2;
    filter.FilterThreshold = -8;
    filter.Replace = true;  // not part of a block
    TFuncImageMeasurement measurement;
    measurement.Name = QStringLiteral("Image measurement (Centroid)");
    measurement.Method = 2;
    measurement.NewCode = 5;
    measurement.Storing = 2;
    measurement.OutputFile = QStringLiteral("x.pho");  // not part of a block
    TFuncOrientation orientation;
    orientation.Name = QStringLiteral("Orientation (Space resection)");
    orientation.SourceObject = QStringLiteral("Control points");
    orientation.TargetObject = QStringLiteral("Oriented");
    orientation.Approximation = 1;
    orientation.Calibration = 2;
    TFunc3Dcoordinates points;
    points.Name = QStringLiteral("3D coordinates (Intersection)");
    points.TargetObject = QStringLiteral("Batch points");
    TFuncRectification rectification;
    rectification.Name = QStringLiteral("Rectification (Projective)");
    TBatchStepList steps;
    for (TBatchStep step : std::vector<TBatchStep>{coordinates, contrast, filter, measurement, orientation, points,
                                                    rectification})
        steps.push_back({step, false});
    return steps;
}

}  // namespace

TEST(BatchPresets, BlocksAreWrittenKeyByKey)
{
    TFuncImageProcessing contrast;
    contrast.Name = QStringLiteral("Steps");
    contrast.Method = 4;
    contrast.Nsteps = 4;
    // The layout: the class line, then the name and IPmethod indented two spaces, LUTmethod four
    // and its keys six. IPmethod carries Kind (0 here) and LUTmethod carries Method. Only Method
    // and Nsteps are set, so the other keys print their defaults; doubles are written with a
    // leading space, fourteen decimals and a signed four-digit exponent.
    const QStringList expected = {
        QStringLiteral("Class=Image processing"),  QStringLiteral("  IPname=Steps"),
        QStringLiteral("  IPmethod=0"),            QStringLiteral("    LUTmethod=4"),
        QStringLiteral("      Gain= 1.00000000000000E+0000"), QStringLiteral("      Offset= 0.00000000000000E+0000"),
        QStringLiteral("      Gmin=0"),            QStringLiteral("      Gmax=255"),
        QStringLiteral("      Gamma= 1.00000000000000E+0000"), QStringLiteral("      Nsteps=4")};
    EXPECT_EQ(BatchPresetBlock(contrast), expected);
    TFunc3Dcoordinates points;
    points.Name = QStringLiteral("P");
    EXPECT_EQ(BatchPresetBlock(points),
              (QStringList{QStringLiteral("Class=3D coordinates"), QStringLiteral("  3Dname=P"),
                           QStringLiteral("  3Dmethod=0")}));
    // A rectification has no block, which is why a saved rectification never comes back on
    // loading.
    EXPECT_TRUE(BatchPresetBlock(TFuncRectification{}).isEmpty());
}

TEST(BatchPresets, EveryKindButRectificationComesBackTwiceWhenLoadedTwice)
{
    ResetProgramState();
    TempFolder folder;
    ProjectObjects.NewBody(QStringLiteral("Control points"));
    // Set before loading so the loaded orientation step can be shown to take its unknowns from
    // this setting.
    FunctionSettings.ResectionUnknowns = UnknownTranslation | UnknownRotation | UnknownPrincipal;
    const TBatchStepList steps = batchPresetAllKinds();
    const QString file = folder.file(QStringLiteral("all.tvr"));
    ASSERT_EQ(SaveBatchPreset(steps, QStringLiteral("All kinds"), file), 0);
    EXPECT_EQ(batchPresetLines(folder, QStringLiteral("all.tvr")).first(), QStringLiteral("PresetName=All kinds"));

    TBatchStepList loaded;
    int status = -7;
    // The image list {3, 4} is given to every loaded step; the returned string is the PresetName
    // line.
    EXPECT_EQ(LoadBatchPreset(file, {3, 4}, loaded, status), QStringLiteral("All kinds"));
    EXPECT_EQ(status, 0);
    // Six, not seven: the rectification is dropped.
    ASSERT_EQ(loaded.size(), 6u);
    EXPECT_EQ(LoadBatchPreset(file, {3, 4}, loaded, status), QStringLiteral("All kinds"));
    ASSERT_EQ(loaded.size(), 12u) << "a second load appends again";
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(loaded[i].Step.index(), steps[i].Step.index());
        EXPECT_EQ(BatchFunctionOf(loaded[i].Step).Name, BatchFunctionOf(steps[i].Step).Name);
        EXPECT_EQ(BatchFunctionOf(loaded[i].Step).Images, (std::vector<int>{3, 4}));
        EXPECT_FALSE(loaded[i].Selected) << "a loaded step runs only once the user selects it";
        // Equal blocks show that every field a block carries survives the save and the load.
        EXPECT_EQ(BatchPresetBlock(loaded[i].Step), BatchPresetBlock(steps[i].Step)) << i;
    }
    // What a block does not carry starts fresh.
    EXPECT_FALSE(std::get<TFuncImageProcessing>(loaded[2].Step).Replace);
    const auto& measurement = std::get<TFuncImageMeasurement>(loaded[3].Step);
    EXPECT_TRUE(measurement.OutputFile.isEmpty());
    EXPECT_EQ(measurement.ReferenceMode, 0);
    EXPECT_EQ(std::get<TFuncOrientation>(loaded[4].Step).Unknowns, FunctionSettings.ResectionUnknowns);
    // Target objects named by the preset now exist.
    TBodyRecord* body = nullptr;
    // ResetProgramState left only Control points, so these bodies come from the targets named in
    // the file.
    EXPECT_GE(ProjectObjects.GetBody(QStringLiteral("Batch points"), body), 0);
    EXPECT_GE(ProjectObjects.GetBody(QStringLiteral("Oriented"), body), 0);
    ResetProgramState();
}

TEST(BatchPresets, ARectificationOnlyListWritesTheNameAlone)
{
    TempFolder folder;
    TBatchStepList steps;
    // Saving refuses an empty list and an empty file name, returning -1 for each.
    EXPECT_EQ(SaveBatchPreset(steps, QStringLiteral("Empty"), folder.file(QStringLiteral("e.tvr"))), -1);
    steps.push_back({TFuncRectification{}});
    EXPECT_EQ(SaveBatchPreset(steps, QStringLiteral("R"), QString()), -1);
    // A rectification-only list still saves: the file holds just the PresetName line, and loading
    // it returns the name with status 0 and adds no step.
    ASSERT_EQ(SaveBatchPreset(steps, QStringLiteral("R"), folder.file(QStringLiteral("r.tvr"))), 0);
    EXPECT_EQ(batchPresetLines(folder, QStringLiteral("r.tvr")), QStringList{QStringLiteral("PresetName=R")});
    TBatchStepList loaded;
    int status = -7;
    EXPECT_EQ(LoadBatchPreset(folder.file(QStringLiteral("r.tvr")), {}, loaded, status), QStringLiteral("R"));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(loaded.empty());
}

// A line that does not read, or names a code the step lacks, is ignored, not its step; other
// numbers are held to their fields; an unknown class or key is passed over.
TEST(BatchPresets, UnreadableLinesAreIgnoredNotTheirSteps)
{
    ResetProgramState();
    TempFolder folder;
    // What the test expects of each block: Nsteps=1000 is held to 256; Gain=nan and Offset=x do
    // not read and leave 1 and 0; FilterEffect=7 stays; IMstoring=9 and IMmethod=99 leave 0; the
    // unknown class is passed over; the block with IMmethod but no name line gives no step;
    // lowercase imname and immethod are read like the usual spelling.
    folder.write(QStringLiteral("bad.tvr"),
                 "PresetName=Bad\r\n"
                 "Class=Image processing\r\n  IPname=Too many steps\r\n  IPmethod=0\r\n    LUTmethod=4\r\n      Nsteps=1000\r\n"
                 "Class=Image processing\r\n  IPname=Bad gain\r\n  IPmethod=0\r\n      Gain=nan\r\n      Offset=x\r\n"
                 "Class=Image processing\r\n  IPname=Big effect\r\n  IPmethod=1\r\n      FilterEffect=7\r\n"
                 "Class=Image measurement\r\n  IMname=Bad storing\r\n  IMstoring=9\r\n  IMmethod=99\r\n"
                 "Class=Something else\r\n  XXname=skipped\r\n"
                 "Class=Image measurement\r\n  IMmethod=2\r\n"
                 "Class=Image measurement\r\n  imname=Good\r\n  immethod=3\r\n");
    TBatchStepList loaded;
    int status = -7;
    EXPECT_EQ(LoadBatchPreset(folder.file(QStringLiteral("bad.tvr")), {1}, loaded, status), QStringLiteral("Bad"));
    EXPECT_EQ(status, 0);
    QStringList names;
    for (const TBatchStepItem& item : loaded)
        names << BatchFunctionOf(item.Step).Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Too many steps"), QStringLiteral("Bad gain"),
                                  QStringLiteral("Big effect"), QStringLiteral("Bad storing"), QStringLiteral("Good")}))
        << "every named block, the unnamed one not";
    ASSERT_EQ(loaded.size(), 5u);
    const auto& steps = std::get<TFuncImageProcessing>(loaded[0].Step);
    EXPECT_EQ(steps.Method, 4);
    EXPECT_EQ(steps.Nsteps, 256);
    const auto& gain = std::get<TFuncImageProcessing>(loaded[1].Step);
    EXPECT_EQ(gain.Gain, 1.0);
    EXPECT_EQ(gain.Offset, 0.0);
    EXPECT_EQ(std::get<TFuncImageProcessing>(loaded[2].Step).FilterEffect, 7);  // the filter says what it does
    const auto& storing = std::get<TFuncImageMeasurement>(loaded[3].Step);
    EXPECT_EQ(storing.Storing, 0);
    EXPECT_EQ(storing.Method, 0);
    EXPECT_EQ(std::get<TFuncImageMeasurement>(loaded[4].Step).Method, 3);

    // A missing file returns an empty name and a non-zero status, and leaves the five steps
    // already in the list.
    EXPECT_TRUE(LoadBatchPreset(folder.file(QStringLiteral("missing.tvr")), {1}, loaded, status).isEmpty());
    EXPECT_NE(status, 0);
    EXPECT_EQ(loaded.size(), 5u);
}

// Gain, offset and gamma are read as the file writes them; the step's table follows them, held to
// 0..255 entry by entry: a gain of -1 with an offset of 255 is the negative.
TEST(BatchPresets, GainOffsetAndGammaStandAsWritten)
{
    ResetProgramState();
    struct Case {
        const char* lines;
        int method;
        double gain, offset, gamma;
        std::array<int, 3> table;  // entries 0, 100 and 255
    };
    // The expected entries agree with gain times entry plus offset, held to 0..255. Gain -1 with
    // offset 255 maps 0 to 255, 100 to 155 and 255 to 0. Gain 300 with offset -300 maps 100 to
    // 29700, held to 255, and 0 to -300, held to 0. Gain -1e300 drives every entry above 0 far
    // below 0. Gamma 0 keeps only the top entry at 255.
    const Case cases[] = {
        {"Gain=-1\r\n      Offset=255", 6, -1.0, 255.0, 1.0, {255, 155, 0}},
        {"Gain=300\r\n      Offset=-300", 6, 300.0, -300.0, 1.0, {0, 255, 255}},
        {"Gain=-1e300\r\n      Offset=255", 6, -1e300, 255.0, 1.0, {255, 0, 0}},
        {"Gamma=20", 7, 1.0, 0.0, 20.0, {0, 243, 255}},
        {"Gamma=0", 7, 1.0, 0.0, 0.0, {0, 0, 255}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each file writes Gain=1 and Gamma=1 before the case's own lines, so the expected values
        // also show that a later line for the same key replaces an earlier one. The file has no
        // PresetName line and still yields one step.
        const QByteArray text = "Class=Image processing\r\n  IPname=g\r\n  IPmethod=0\r\n    LUTmethod=" +
                                QByteArray::number(c.method) + "\r\n      Gain=1\r\n      Gamma=1\r\n      " + c.lines +
                                "\r\n";
        folder.write(QStringLiteral("g.tvr"), text);
        TBatchStepList loaded;
        int status = -7;
        LoadBatchPreset(folder.file(QStringLiteral("g.tvr")), {1}, loaded, status);
        ASSERT_EQ(loaded.size(), 1u);
        auto step = std::get<TFuncImageProcessing>(loaded[0].Step);
        EXPECT_EQ(step.Gain, c.gain);
        EXPECT_EQ(step.Offset, c.offset);
        EXPECT_EQ(step.Gamma, c.gamma);
        // The table is built from the loaded step, and each table in step.Tables must show the
        // case's three entries.
        ASSERT_EQ(BuildBatchLookupTable(step, nullptr), 0);
        for (const auto& table : step.Tables)
            EXPECT_EQ((std::array<int, 3>{table[0], table[100], table[255]}), c.table);
    }
}

// Key lines act on the most recent step of their kind, also after a block of another kind and
// after the step's name line.
TEST(BatchPresets, KeyLinesActOnTheMostRecentStepOfTheirKind)
{
    ResetProgramState();
    TempFolder folder;
    // P's IPmethod=1 sets its Kind. FilterMethod and FilterSize come after the Orientation block
    // and its name, yet reach P; ORCalibration reaches O. The last processing block has no name,
    // gives no step, and takes FilterMethod=9, so P keeps 3.
    folder.write(QStringLiteral("late.tvr"),
                 "PresetName=Late\r\n"
                 "Class=Image processing\r\n  IPname=P\r\n  IPmethod=1\r\n"
                 "Class=Orientation\r\n  ORname=O\r\n"
                 "    FilterMethod=3\r\n    FilterSize=7\r\n"
                 "    ORCalibration=2\r\n"
                 "Class=Image processing\r\n    FilterMethod=9\r\n");
    TBatchStepList loaded;
    int status = -7;
    LoadBatchPreset(folder.file(QStringLiteral("late.tvr")), {2}, loaded, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(loaded.size(), 2u);
    const auto& p = std::get<TFuncImageProcessing>(loaded[0].Step);
    EXPECT_EQ(p.Kind, 1);
    EXPECT_EQ(p.Method, 3) << "the later, unnamed processing block takes the last line, not P";
    EXPECT_EQ(p.FilterSize, 7);
    EXPECT_EQ(std::get<TFuncOrientation>(loaded[1].Step).Calibration, 2);
}

// A target object is made when its line is read for a step of its kind; past the steps any preset
// of use holds, the rest of the file is not read.
TEST(BatchPresets, TargetObjectsAreMadeAsReadAndTheStepsAreCapped)
{
    ResetProgramState();
    TempFolder folder;
    // A 3Dtargetobject line before any block makes nothing. Ghost is made although ORmethod=9 is
    // then ignored and leaves method 0. Unnamed is made though its block gives no step, and Taken
    // gets Made. Two steps load and the cap is not reached.
    folder.write(QStringLiteral("targets.tvr"),
                 "PresetName=Targets\r\n"
                 "3Dtargetobject=Before any block\r\n"
                 "Class=Orientation\r\n  ORname=Odd method\r\n  ORtargetobject=Ghost\r\n  ORmethod=9\r\n"
                 "Class=3D coordinates\r\n  3Dtargetobject=Unnamed\r\n"
                 "Class=3D coordinates\r\n  3Dname=Taken\r\n  3Dtargetobject=Made\r\n");
    TBatchStepList loaded;
    int status = -7;
    // Starts true so that the load must clear it.
    bool capped = true;
    LoadBatchPreset(folder.file(QStringLiteral("targets.tvr")), {1}, loaded, status, &capped);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(capped);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(std::get<TFuncOrientation>(loaded[0].Step).Method, 0);
    EXPECT_EQ(std::get<TFunc3Dcoordinates>(loaded[1].Step).TargetObject, QStringLiteral("Made"));
    TBodyRecord* body = nullptr;
    EXPECT_LT(ProjectObjects.GetBody(QStringLiteral("Before any block"), body), 0);
    for (const char* made : {"Ghost", "Unnamed", "Made"})
        EXPECT_GE(ProjectObjects.GetBody(QString::fromLatin1(made), body), 0) << made;

    // More steps than any preset of use: the first ones are taken, their targets only.
    QByteArray many = "PresetName=Many\r\n";
    // kMaxPresetSteps plus 50 blocks, each naming a target T0, T1 and so on.
    for (int i = 0; i < kMaxPresetSteps + 50; ++i)
        many += "Class=3D coordinates\r\n  3Dname=Step\r\n  3Dtargetobject=T" + QByteArray::number(i) + "\r\n";
    folder.write(QStringLiteral("many.tvr"), many);
    TBatchStepList capSteps;
    // Reset after the first file so the body checks below see only targets from this one.
    ResetProgramState();
    LoadBatchPreset(folder.file(QStringLiteral("many.tvr")), {1}, capSteps, status, &capped);
    EXPECT_TRUE(capped);
    // Passing the cap sets capped, gives status 1004 and exactly kMaxPresetSteps steps. The target
    // of the last kept step exists and that of the first dropped one does not, so reading stops
    // before that block's target line.
    EXPECT_EQ(status, 1004);
    EXPECT_EQ(capSteps.size(), size_t(kMaxPresetSteps));
    EXPECT_GE(ProjectObjects.GetBody(QStringLiteral("T%1").arg(kMaxPresetSteps - 1), body), 0);
    EXPECT_LT(ProjectObjects.GetBody(QStringLiteral("T%1").arg(kMaxPresetSteps), body), 0);
}

// A file that does not open adds nothing and gives no name; one whose reading fails (binary data: more
// than a line's worth of bytes with NULs) gives no name and keeps the steps named before the failure;
// a line holding a NUL byte is named and left out, the rest is read; each step read is listed by its
// kind and the name read.
TEST(BatchPresets, AFileThatDoesNotReadAddsNothingAndReadStepsShowTheirKind)
{
    ResetProgramState();
    TempFolder folder;
    const QByteArray good = "PresetName=Two\r\nClass=Image measurement\r\n  IMname=Image measurement (Centroid)\r\n"
                            "Class=3D coordinates\r\n  3Dname=Points\r\n";
    folder.write(QStringLiteral("good.tvr"), good);
    // nul.tvr puts one NUL inside an Orientation name key; binary.tvr puts 2 << 20 bytes (2 MiB)
    // of NULs there instead.
    folder.write(QStringLiteral("nul.tvr"), good + QByteArray("Class=Orientation\r\n  OR") + '\0' + "name=x\r\n");
    folder.write(QStringLiteral("binary.tvr"),
                 good + QByteArray("Class=Orientation\r\n  OR") + QByteArray(2 << 20, '\0') + "name=x\r\n");
    const QStringList twoSteps{QStringLiteral("Image measurement (Image measurement (Centroid))"),
                               QStringLiteral("3D coordinates (Points)")};
    struct Case {
        const char* file;
        const char* name;
        bool read;
        QStringList captions;
        int notes;
    };
    // Captions read the kind, then the name in parentheses. The NUL line is named in one note, and
    // its Orientation block, left without a name, gives no step. The binary file returns no name
    // and a non-zero status but keeps the two steps read before it. A missing file gives nothing.
    // A notes value of -1 skips the note count.
    const Case cases[] = {
        {"good.tvr", "Two", true, twoSteps, 0},
        {"nul.tvr", "Two", true, twoSteps, 1},
        {"missing.tvr", "", false, {}, 0},
        {"binary.tvr", "", false, twoSteps, -1},
    };
    for (const Case& c : cases) {
        TBatchStepList loaded;
        int status = -7;
        // Made fresh for each case, so a count is never carried over from the case before.
        TReadNotes notes;
        EXPECT_EQ(LoadBatchPreset(folder.file(QLatin1String(c.file)), {1}, loaded, status), QLatin1String(c.name))
            << c.file;
        EXPECT_EQ(status == 0, c.read) << c.file;
        QStringList captions;
        for (const TBatchStepItem& item : loaded)
            captions << BatchStepCaption(item);
        EXPECT_EQ(captions, c.captions) << c.file;
        if (c.notes >= 0)
            EXPECT_EQ(notes.Count(), c.notes) << c.file;
    }
    // Reset at the end so the bodies and settings this test touched do not reach later tests.
    ResetProgramState();
}
