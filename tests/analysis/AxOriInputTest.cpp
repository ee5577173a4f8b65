// The bundle adjustment's input file: the whole text of a fixture against a golden file (comma
// decimals, a camera named by a number, an image of a camera outside the list, Windows-1252 and
// CR LF), the rules behind single lines, the states the dialog sets, and the start of the program.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "AxOriInput.h"
#include "Bodies.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

namespace {

// Builds the global project state that the input file is made from: three cameras, three images
// and two point bodies. The state is reset both on construction and on destruction, so no camera,
// image or body carries over between tests. The report folder points at a temporary folder, which
// is where the launch tests expect AxOri.txt.
struct AxOriFixture {
    AxOriFixture()
    {
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
        // This camera is never added to ProjectCameras. Image 3 refers to it, so its camera field
        // in the "#eor" block falls back to an unpadded "1".
        stranger.Camera = QStringLiteral("Elsewhere");
        // A camera whose name is a number is written under that number (12) rather than its
        // position. Its Ck of -50.123 appears in exponent form as -5.01230E+0001.
        addCamera(QStringLiteral("12"), -50.123, 0.01, -0.02, -1.23e-5, 4.5e-9);
        // Camera A stands at position 1, so AxOriCameraNumber gives it number 1, which image 2
        // carries in its camera field.
        addCamera(QStringLiteral("A"), -35.5, 0, 0, 0, 0);
        addCamera(QStringLiteral("B"), -20, 0, 0, 0, 0);
        // The six values are X0, Y0, Z0, Omega, Phi, Kappa, in the order addImage assigns them.
        addImage(1, ProjectCameras.Object(0), {1000.5, -200.25, 3000.0, 0.01, -0.02, 1.5707963});
        addImage(2, ProjectCameras.Object(1), {-12.125, 0.0, 1500.0, -0.5, 0.25, -3.0});
        addImage(3, &stranger, {1, 2, 3, 0, 0, 0});
        control = ProjectObjects.NewBody(QStringLiteral("Control"));
        // A new body has no point list until one is made here, owned by the body.
        control->Points = std::make_unique<TCoordinateListXYZ>(control);
        // Control points get point code 3. SetAxOriPointCodes later changes the chosen rows'
        // codes, and unchosen row 1 keeps this 3.
        addPoint(*control, 1, 3, 0, 0, 0);
        addPoint(*control, 2, 3, 2000, 0, 0);
        // The tiny negative X and the seven decimals of Y check how coordinates are rounded when
        // written, as compared against the golden file.
        addPoint(*control, 3, 3, -0.0000006, 1500.1234567, 400);
        fresh = ProjectObjects.NewBody(QStringLiteral("New"));
        fresh->Points = std::make_unique<TCoordinateListXYZ>(fresh);
        // The single new point, code 1, which ends the point block as the last line of the file.
        addPoint(*fresh, 101, 1, 123.456, -789.0125, 42);
    }
    ~AxOriFixture() { ResetProgramState(); }

    // Moves the camera into ProjectCameras, so its position in that list becomes its index for
    // Object() and for MakeAxOriCameraRecords.
    void addCamera(const QString& name, double ck, double xh, double yh, double a1, double a2)
    {
        auto camera = std::make_unique<TCameraRecord>();
        camera->Camera = name;
        camera->Interior.Ck = ck;
        camera->Interior.Xh = xh;
        camera->Interior.Yh = yh;
        camera->Interior.A1 = a1;
        camera->Interior.A2 = a2;
        ProjectCameras.AddCamera(std::move(camera));
    }
    void addImage(int number, TCameraRecord* camera, std::array<double, 6> e)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->Camera = camera;
        ExteriorOrientation& x = image->Orientation.Exterior;
        // The comma operator chains the six assignments in one statement.
        x.X0 = e[0], x.Y0 = e[1], x.Z0 = e[2], x.Omega = e[3], x.Phi = e[4], x.Kappa = e[5];
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    static void addPoint(TBodyRecord& body, int number, int code, double x, double y, double z)
    {
        ObjectPointRecord p;
        // PointCode is set after SetObjectPoint, so the code given here is the one the point
        // keeps.
        SetObjectPoint(number, p, x, y, z);
        p.PointCode = code;
        AddPointXYZ(*body.Points, p);
    }

    // Cameras 12 and A ticked, B not; images 1 to 3; control points 1 and 3 and new point 101.
    TAxOriInputData data()
    {
        // Makes one record per project camera. Only records 0 and 1 are then given values; record
        // 2, for the unticked camera B, keeps what MakeAxOriCameraRecords made.
        records = MakeAxOriCameraRecords(ProjectCameras);
        TAxOriCameraRecord& first = records[0];
        // Only the first camera's state and flags take part in the "#ior" line, as the later test
        // checks by zeroing these flags.
        first.State = 2;
        first.Flags = {1, 1, 1, 1, 0, 0, 1, 1, 0, 0};
        first.Values = AxOriCameraValues(*ProjectCameras.Object(0));
        records[1].Values = AxOriCameraValues(*ProjectCameras.Object(1));
        TAxOriInputData d;
        // A fixed date text keeps the header equal to the golden file on any day.
        d.DateText = QStringLiteral("13.12.2026");
        d.ProjectFile = QStringLiteral("C:\\Projekte\\Demo.tvj");
        d.Cameras = &ProjectCameras;
        // Stores the address of the member records, so the returned data stays valid only as long
        // as the fixture lives. Edits made to fixture.records after this call show up in the next
        // build.
        d.CameraRecords = &records;
        // One tick per camera in ProjectCameras order: 12 and A are written, B is not.
        d.CameraTicked = {true, true, false};
        for (int i = 0; i < ProjectImages.Count(); ++i)
            d.Images.push_back(ProjectImages.Object(i));
        // Each point set is a body together with one selection per row; here rows 0 and 2 (points
        // 1 and 3) are chosen.
        d.ControlPoints = {control, {true, false, true}};
        d.NewPoints = {fresh, {true}};
        // Each point line ends with the accuracy columns. Set to 0.0, they print as 0.000000.
        d.ObjectAccuracy = 0.5;
        return d;
    }

    TempFolder folder;
    // Declared after folder, so it is destroyed before it. The destructor body's ResetProgramState
    // runs before any member is destroyed, which drops image 3's pointer to this camera while the
    // camera still exists.
    TCameraRecord stranger;
    // These point at bodies created by ProjectObjects.NewBody; the fixture never deletes them.
    TBodyRecord* control = nullptr;
    TBodyRecord* fresh = nullptr;
    std::vector<TAxOriCameraRecord> records;
};

// Returns an empty array when the golden file cannot be opened, which the test's isEmpty assertion
// turns into a clear failure.
QByteArray axOriGolden()
{
    QFile file(QStringLiteral(TEVO_TEST_DATA_DIR "/axori/fixture.axo"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(AxOriInput, FixtureGivesTheGoldenFileWithCommaDecimals)
{
    AxOriFixture fixture;
    // Comma decimals are set before the lines are built, so every number in the text uses the
    // comma.
    SetDecimalSign(QLatin1Char(','));
    const QByteArray golden = axOriGolden();
    ASSERT_FALSE(golden.isEmpty());
    const QStringList lines = BuildAxOriLines(fixture.data());
    // Encoding turns the lines into Windows-1252 bytes with CR LF line ends; the golden file holds
    // that exact form.
    const QByteArray bytes = EncodeAxOriText(lines);
    EXPECT_EQ(bytes, golden) << bytes.toStdString();
    // "Äußere" as two single bytes of the code page.
    EXPECT_TRUE(bytes.contains(QByteArray("// \xC4u\xDF" "ere Orientierungen\r\n")));
    // The saved file holds exactly these bytes.
    const QString name = fixture.folder.file(QStringLiteral("input.axo"));
    // Status 0 means saved. The read-back then shows that saving adds or changes no byte.
    ASSERT_EQ(SaveAxOriFile(name, bytes), 0);
    EXPECT_EQ(fixture.folder.read(QStringLiteral("input.axo")), golden);
}

TEST(AxOriInput, LinesFollowCamerasFlagsAndDecimalPoint)
{
    AxOriFixture fixture;
    TAxOriInputData data = fixture.data();
    // No decimal sign is set here, so the sign left by ResetProgramState applies, and the text
    // must hold no comma.
    const QStringList lines = BuildAxOriLines(data);
    // With the point as decimal character no comma is left.
    EXPECT_FALSE(lines.join(QString()).contains(QLatin1Char(',')));
    // The three image lines follow this header in image order, so eor + 3 is image 3. If the
    // header were missing, indexOf would return -1 and the assertion stops the test.
    const int eor = int(lines.indexOf(QStringLiteral("#eor air rad ")));
    ASSERT_GT(eor, 0);
    // Image 3's camera is not in the list: "1" unpadded.
    EXPECT_EQ(lines[eor + 3], QStringLiteral("        3 1        1  1.0000000000  2.0000000000  3.0000000000"
                                             "  0.0000000000  0.0000000000  0.0000000000"));
    // Image 2 uses camera A, whose position-based number 1 is padded to the same width as the
    // image number.
    EXPECT_TRUE(lines[eor + 2].startsWith(QStringLiteral("        2        1        1  ")));
    // A negative value in exponent form starts with its sign in place of the blank.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("       12      2 -5.01230E+0001   ")));

    // Only the first camera's flags make "#ior", ticked or not.
    data.CameraTicked = {false, true, false};
    // data.CameraRecords points at fixture.records, so clearing the first record's flags changes
    // the next build without calling data() again.
    fixture.records[0].Flags.fill(0);
    QStringList changed = BuildAxOriLines(data);
    // With all flags zero, "#ior" is followed by nothing but blanks.
    EXPECT_EQ(changed[6], QStringLiteral("#ior  "));
    // With camera 12 unticked, the first camera line now belongs to A, numbered 1.
    EXPECT_TRUE(changed[7].startsWith(QStringLiteral("        1 ")));

    // No cameras: the comment, no "#ior" and no camera lines, and an image's camera field "1".
    ProjectCameras.Clear();
    data.CameraTicked.clear();
    const QStringList bare = BuildAxOriLines(data);
    EXPECT_EQ(bare[5], QStringLiteral("// Kameradaten"));
    EXPECT_EQ(bare[6], QString());
    EXPECT_EQ(bare[7], QStringLiteral("// Äußere Orientierungen"));
    EXPECT_FALSE(bare.join(QLatin1Char('\n')).contains(QStringLiteral("#ior")));
    // With no cameras, image 1's camera field also falls back to the unpadded "1".
    EXPECT_TRUE(bare[9].startsWith(QStringLiteral("        1 1        1  ")));

    // No object chosen writes no points for it; the accuracy column follows the value.
    data.ControlPoints = {};
    data.ObjectAccuracy = 0.0;
    const QStringList points = BuildAxOriLines(data);
    EXPECT_EQ(points.last(),
              QStringLiteral("         101           1          123.456000         -789.012500           42.000000"
                             "            0.000000            0.000000            0.000000"));
    EXPECT_EQ(points[points.size() - 2], QStringLiteral("#obko"));
}

TEST(AxOriInput, CameraNumbersAndStoredParameters)
{
    struct Case {
        const char* name;
        int position;
        int number;
    };
    // A name that reads as a whole number, blanks around it allowed, gives that number (" 7 "
    // gives 7, "-2" gives -2). Any other name gives the position ("12a" at 3 gives 3).
    const Case cases[] = {{"12", 0, 12}, {"A", 1, 1},   {"A", 0, 0},  {"B", 1, 1},
                          {" 7 ", 4, 7}, {"12a", 3, 3}, {"-2", 5, -2}};
    for (const Case& c : cases) {
        TCameraRecord camera;
        camera.Camera = QString::fromLatin1(c.name);
        EXPECT_EQ(AxOriCameraNumber(camera, c.position), c.number) << c.name;
    }

    TAxOriCameraRecord record;
    std::array<QString, AxOriParameterCount> flags;
    flags.fill(QStringLiteral("0"));
    // The values as the dialog's edits read them (base units); NaN: does not read.
    std::array<double, AxOriParameterCount> values;
    values.fill(1.0);
    // The read callback reports a row as unreadable when its value is NaN.
    const auto read = [&values](int row, double& value) {
        value = values[size_t(row)];
        return !std::isnan(value);
    };
    values[0] = -50.0;
    values[4] = std::nan("");  // A2: the store ends here
    // Rows are stored in order until the first row that cannot be read. Rows 0 to 3 are stored,
    // and row 4's flag and value stay as they were.
    TAxOriStoreStop stop = StoreAxOriParameters(record, 2, flags, read);
    EXPECT_EQ(stop.Row, 4);
    EXPECT_FALSE(stop.Flag);
    // The state is stored even though the parameter rows stopped at row 4.
    EXPECT_EQ(record.State, 2);
    EXPECT_DOUBLE_EQ(record.Values[0], -50.0);
    EXPECT_EQ(record.Flags[3], 0);
    EXPECT_DOUBLE_EQ(record.Values[3], 1.0);
    EXPECT_EQ(record.Flags[4], 1);  // untouched
    EXPECT_DOUBLE_EQ(record.Values[4], 0.0);
    values[4] = 2.0;
    values[8] = HUGE_VAL;  // a value that reads but is no number ends the store as well
    // HUGE_VAL passes the callback but is not finite, so the store stops at row 8, after writing
    // row 4's value 2.0.
    EXPECT_EQ(StoreAxOriParameters(record, 1, flags, read).Row, 8);
    values[8] = 3.0;
    flags[9] = QStringLiteral("x");
    // The flag text "x" is not a number. Row 9 stops the store even though its value reads, and
    // neither its value nor its flag is written.
    stop = StoreAxOriParameters(record, 1, flags, read);
    EXPECT_EQ(stop.Row, 9);
    EXPECT_TRUE(stop.Flag) << "the flag, not the valid value, stopped the store";
    EXPECT_DOUBLE_EQ(record.Values[9], 0.0);
    values.fill(500.0);
    flags.fill(QStringLiteral(" 1 "));
    // Flag texts with surrounding blanks are accepted. With every row valid, Row is -1 and every
    // value and flag is written.
    EXPECT_EQ(StoreAxOriParameters(record, 0, flags, read).Row, -1);
    EXPECT_DOUBLE_EQ(record.Values[9], 500.0);
    EXPECT_EQ(record.Flags[9], 1);

    TCameraRecord camera;
    camera.Interior.Ck = -50.5;
    camera.Interior.A1 = 1.5e-5;
    // Ck appears in fixed notation with its unit, and A1 in exponent form with four exponent
    // digits.
    const auto texts = AxOriCameraValueTexts(camera, 1);
    EXPECT_EQ(texts[0], QStringLiteral("-50.5000 mm"));
    EXPECT_EQ(texts[3], QStringLiteral("1.50000E-0005"));
}

TEST(AxOriInput, PointStatesChangeThePointsAtOnce)
{
    AxOriFixture fixture;
    // A state on rows 0 and 2 (rows outside the list passed over): the object's points carry it at once.
    EXPECT_EQ(SetAxOriPointCodes(*fixture.control, {0, 2, 7, -1}, 0), 2);
    EXPECT_EQ(fixture.control->Points->Points[0].PointCode, 0);
    EXPECT_EQ(fixture.control->Points->Points[1].PointCode, 3);
    EXPECT_EQ(fixture.control->Points->Points[2].PointCode, 0);
    EXPECT_EQ(SetAxOriPointCodes(*fixture.fresh, {0}, 3), 1);
    EXPECT_EQ(fixture.fresh->Points->Points[0].PointCode, 3);
    TBodyRecord empty;
    // A body made without a point list changes nothing and returns 0.
    EXPECT_EQ(SetAxOriPointCodes(empty, {0}, 3), 0);
}

TEST(AxOriInput, AdjustmentProgramIsCheckedAndStartedWithTheFileAsArgument)
{
    AxOriFixture fixture;
    const QString script = fixture.folder.file(QStringLiteral("adjust.sh"));
    ASSERT_TRUE(fixture.folder.write(QStringLiteral("adjust.sh"), "#!/bin/sh\necho \"input: $1\"\n"));
    const QString plain = fixture.folder.file(QStringLiteral("plain.txt"));
    ASSERT_TRUE(fixture.folder.write(QStringLiteral("plain.txt"), "text"));
    // Only the script gets the owner's execute bit. The plain text file is therefore an existing
    // file that cannot run, which gives status 5.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    struct Case {
        QString program;
        int status;
    };
    // An empty or missing program gives 2. A folder or a file that cannot be executed gives 5. An
    // executable file gives 0.
    const Case cases[] = {{QString(), 2},
                          {fixture.folder.file(QStringLiteral("missing.exe")), 2},
                          {fixture.folder.path(), 5},
                          {plain, 5},
                          {script, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckAdjustmentProgram(c.program), c.status) << c.program.toStdString();

    // A name with blanks and a redirect sign stays one argument.
    const QString input = fixture.folder.file(QStringLiteral("my input > x.axo"));
    // The input name is passed as a single argument, not as command text. That is why the blanks
    // and the ">" stay part of the name and no x.axo is created.
    const TAdjustmentLaunch launch = MakeAdjustmentLaunch(script, input);
    EXPECT_EQ(launch.Arguments, QStringList{input});
    EXPECT_EQ(launch.OutputFile, fixture.folder.file(QStringLiteral("AxOri.txt")));
    // Before any save the program starts without an input file, its output still into "AxOri.txt".
    const TAdjustmentLaunch unsaved = MakeAdjustmentLaunch(script, QString());
    EXPECT_TRUE(unsaved.Arguments.isEmpty()) << unsaved.Arguments.size();
    EXPECT_EQ(unsaved.OutputFile, launch.OutputFile);

    // The program runs apart from the test. The loop waits up to ten seconds, reading every 20 ms,
    // until the script's echoed line has arrived in AxOri.txt.
    ASSERT_EQ(StartAdjustment(launch), 0);
    const QString output = fixture.folder.file(QStringLiteral("AxOri.txt"));
    QDeadlineTimer deadline(10000);
    QByteArray text;
    while (!deadline.hasExpired()) {
        text = fixture.folder.read(QStringLiteral("AxOri.txt"));
        if (text.endsWith('\n'))
            break;
        QThread::msleep(20);
    }
    // The script's standard output ends up in AxOri.txt, and its $1 is exactly the input name.
    EXPECT_EQ(text, QByteArray("input: ") + input.toUtf8() + '\n');
    EXPECT_FALSE(QFile::exists(fixture.folder.file(QStringLiteral("x.axo"))));

    // A replaced starter sees the launch instead.
    TAdjustmentLaunch seen;
    // While this starter is set, StartAdjustment calls it with the launch instead of running a
    // program, and true counts as started.
    SetAdjustmentStarter([&](const TAdjustmentLaunch& l) {
        seen = l;
        return true;
    });
    EXPECT_EQ(StartAdjustment(MakeAdjustmentLaunch(script, QStringLiteral("a.axo"))), 0);
    // Setting an empty starter removes the hook, so it does not stay set after this test.
    SetAdjustmentStarter({});
    EXPECT_EQ(seen.Arguments, QStringList{QStringLiteral("a.axo")});
    (void)output;
}

TEST(AxOriInput, TheProgramsOutputFileIsMadeLikeEveryWrittenFileOrTheProgramIsNotStarted)
{
    AxOriFixture fixture;
    TempFolder outside;
    const QString output = fixture.folder.file(QStringLiteral("AxOri.txt"));
    // The POSIX calls below need the name in local 8-bit encoding.
    const QByteArray outputName = QFile::encodeName(output);
    ASSERT_TRUE(outside.write(QStringLiteral("theirs.txt"), "not ours"));
    int starts = 0;
    // Decides what the starter returns. The last part of the test sets it to false to act as a
    // program that did not start.
    bool starting = true;
    SetAdjustmentStarter([&](const TAdjustmentLaunch& launch) {
        EXPECT_EQ(launch.OutputFile, output);
        ++starts;
        return starting;
    });
    struct Case {
        const char* what;
        std::function<bool()> prepare;  // puts something where AxOri.txt goes
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [&] { return QFile::link(outside.file(QStringLiteral("theirs.txt")), output); }, 5, "symbolic link"},
        {"a link to nothing", [&] { return QFile::link(outside.file(QStringLiteral("new.txt")), output); }, 5,
         "symbolic link"},
        {"a pipe", [&] { return ::mkfifo(outputName.constData(), 0666) == 0; }, 5, "device or pipe"},
        {"a folder", [&] { return QDir(fixture.folder.path()).mkdir(QStringLiteral("AxOri.txt")); }, 5, "folder"},
        {"a read-only output of an earlier run",
         [&] {
             // An output left by an earlier run and then made read-only must be refused rather
             // than written over.
             return fixture.folder.write(QStringLiteral("AxOri.txt"), "earlier") && ::chmod(outputName.constData(), 0444) == 0;
         },
         5, "read-only"},
        {"an earlier output", [&] { return fixture.folder.write(QStringLiteral("AxOri.txt"), "earlier"); }, 0, ""},
        {"nothing yet", [] { return true; }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(outputName.constData());
        ::rmdir(outputName.constData());
        ASSERT_TRUE(c.prepare());
        starts = 0;
        QString message;
        EXPECT_EQ(StartAdjustment(MakeAdjustmentLaunch(QStringLiteral("adjust"), QStringLiteral("in.axo")), &message),
                  c.status);
        // The starter runs exactly once when the output file is accepted, and never when it is
        // refused.
        EXPECT_EQ(starts, c.status == 0 ? 1 : 0);
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
        if (c.status == 0) {
            // A new empty file of its own, ready for the program's output.
            const QFileInfo made(output);
            // On success, an earlier output is replaced by a new, empty regular file.
            EXPECT_TRUE(made.isFile() && !made.isSymLink());
            EXPECT_EQ(made.size(), 0);
        }
    }
    // Neither link case touched the file outside: its target keeps its text, and the dangling link
    // did not create new.txt.
    EXPECT_EQ(outside.read(QStringLiteral("theirs.txt")), QByteArray("not ours"));
    EXPECT_FALSE(QFileInfo::exists(outside.file(QStringLiteral("new.txt"))));

    // A program that does not start leaves the previous output as it was.
    ASSERT_TRUE(fixture.folder.write(QStringLiteral("AxOri.txt"), "earlier"));
    starting = false;
    // A starter that returns false gives AdjustmentNotStarted. The earlier AxOri.txt stays as it
    // was.
    EXPECT_EQ(StartAdjustment(MakeAdjustmentLaunch(QStringLiteral("adjust"), QStringLiteral("in.axo"))),
              AdjustmentNotStarted);
    EXPECT_EQ(fixture.folder.read(QStringLiteral("AxOri.txt")), QByteArray("earlier"));
    SetAdjustmentStarter({});
    const QStringList left =
        QDir(fixture.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.filter(QStringLiteral("tevo-out")), QStringList());
}

TEST(AxOriInput, SaveFailsWithoutTouchingAnything)
{
    TempFolder folder;
    // A missing folder gives status 3.
    EXPECT_EQ(SaveAxOriFile(folder.file(QStringLiteral("no/such/folder/x.axo")), "abc"), 3);
    ASSERT_TRUE(folder.write(QStringLiteral("old.axo"), "old"));
    // An existing file is overwritten with exactly the new bytes, CR LF included.
    EXPECT_EQ(SaveAxOriFile(folder.file(QStringLiteral("old.axo")), "new\r\n"), 0);
    EXPECT_EQ(folder.read(QStringLiteral("old.axo")), QByteArray("new\r\n"));
}
