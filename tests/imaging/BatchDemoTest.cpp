// Orientation and 3D batch steps on a copy of the demo project, read without the main window.
#include "BatchSteps.h"

#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "ProjectFile.h"
#include "ProjectScan.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Fixture for a test body: it builds a working copy of the demo project in a temporary folder and
// makes that copy the current project through the program's global state (CurrentProject,
// ProjectImages, ProjectObjects, ReportFolder), which every batch step below reads and writes. The
// destructor resets that state again, so one test's images, bodies and settings do not reach the
// next test.
struct BatchDemoProject {
    TempFolder folder;
    BatchDemoProject()
    {
        // Cleared before anything is read, so images or bodies left by an earlier test cannot mix
        // into this project.
        ResetProgramState();
        const QDir demo(QStringLiteral(TEVO_EXAMPLES_DIR "/demo"));
        for (const QString& name : demo.entryList(QDir::Files))
            QFile::copy(demo.filePath(name), folder.file(name));
        // Each copy is made readable and writable by its owner, so the steps can write into the
        // copied project even where the example files were read-only.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile(folder.file(name)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString file = folder.file(QStringLiteral("demo.tvj"));
        CurrentProject = std::make_unique<TProjectParameters>();
        CurrentProject->AccessValidated = true;
        int status = 0;
        // A positive status fails the fixture's check; zero or a negative status is accepted.
        ReadProjectFile(CurrentProject.get(), file, status, false);
        EXPECT_LE(status, 0);
        // Name and folder are set after reading and point at the copy. ReportFolder follows the
        // folder, which is why the first test finds BatchReport.txt in demo.folder.
        CurrentProject->FileName = file;
        CurrentProject->Directory = folder.path() + QLatin1Char('/');
        ReportFolder = CurrentProject->Directory;
        int flags = 0;
        // Every image of the project is loaded once, and all calls share one flags variable.
        for (int i = 0; i < ProjectImages.Count(); ++i)
            LoadProjectImage(i, false, true, flags, false);
    }
    ~BatchDemoProject() { ResetProgramState(); }
    // Image numbers in project order, used as the image list of each step.
    static std::vector<int> images()
    {
        std::vector<int> numbers;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            numbers.push_back(ProjectImages.Object(i)->ImageNumber);
        return numbers;
    }
};

// The orientation step the tests share: method 0, control points as the source object,
// approximation 1, and only position and rotation unknown, over the given image numbers. Callers
// change single fields from here.
TFuncOrientation batchDemoOrientation(const std::vector<int>& images)
{
    TFuncOrientation step;
    step.Name = QStringLiteral("Orientation (Space resection)");
    step.Method = 0;
    step.SourceObject = QStringLiteral("Control points");
    step.Approximation = 1;
    step.Unknowns = UnknownTranslation | UnknownRotation;
    step.Images = images;
    return step;
}

}  // namespace

// Orientation followed by intersection in one batch run. The intersected points 101 to 116 must
// match the project's own New points to 1e-6 in X, Y and Z, and the report file must show every
// image with error 0.
TEST(BatchDemo, OrientationAndIntersectionReproduceTheNewPoints)
{
    BatchDemoProject demo;
    const std::vector<int> images = demo.images();
    ASSERT_EQ(images.size(), 4u);
    FunctionSettings.ResectionMethod = 0;
    TBodyRecord* newPoints = nullptr;
    ProjectObjects.GetBody(QStringLiteral("New points"), newPoints);
    ASSERT_NE(newPoints, nullptr);
    // The intersection writes into Batch points, so that body must exist before the run.
    ASSERT_NE(ProjectObjects.NewBody(QStringLiteral("Batch points")), nullptr);

    TFunc3Dcoordinates intersection;
    intersection.Name = QStringLiteral("3D coordinates (Intersection)");
    intersection.Method = 0;
    intersection.TargetObject = QStringLiteral("Batch points");
    intersection.Images = images;
    TBatchStepList steps;
    steps.push_back({batchDemoOrientation(images)});
    steps.push_back({intersection});
    TBatchRunOptions options;
    std::vector<int> statuses;
    // Records every status the run would ask about and declines to abort; an empty list afterwards
    // shows that no step asked.
    options.AskAbort = [&](const QString&, int status) {
        statuses.push_back(status);
        return false;
    };
    const TBatchRunResult result = RunBatch(steps, options);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(result.LastStatus, 0);

    // The report is read as UTF-8 and split on CRLF, with empty lines dropped, so whole lines can
    // be matched.
    const QStringList report = QString::fromUtf8(demo.folder.read(QStringLiteral("BatchReport.txt")))
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int number : images)
        EXPECT_TRUE(report.contains(QStringLiteral("  Image ") + QString::number(number) + QStringLiteral("   Error 0")))
            << number;
    EXPECT_TRUE(report.contains(QStringLiteral("  4 images processed")));

    TBodyRecord* batchPoints = nullptr;
    ProjectObjects.GetBody(QStringLiteral("Batch points"), batchPoints);
    ASSERT_NE(batchPoints, nullptr);
    ASSERT_NE(batchPoints->Points, nullptr);
    for (int number = 101; number <= 116; ++number) {
        ObjectPointRecord expected, computed;
        ASSERT_GE(FindPointXYZ(*newPoints->Points, number, expected), 0) << number;
        ASSERT_GE(FindPointXYZ(*batchPoints->Points, number, computed), 0) << number;
        EXPECT_NEAR(computed.X, expected.X, 1e-6) << number;
        EXPECT_NEAR(computed.Y, expected.Y, 1e-6) << number;
        EXPECT_NEAR(computed.Z, expected.Z, 1e-6) << number;
    }
}

TEST(BatchDemo, TooFewControlPointsFailOneImageOnly)
{
    BatchDemoProject demo;
    const std::vector<int> images = demo.images();
    FunctionSettings.ResectionMethod = 0;
    // The second image keeps three of its control points.
    TImageRecord* thin = ProjectImages.Object(1);
    for (int number = 4; number <= 8; ++number)
        DeletePointXY(*thin->ImagePoints, number);
    // Snapshots taken before the run: the failed image must keep its exterior orientation, while
    // the first image, which succeeds, must end with a changed X0.
    const ExteriorOrientation before = thin->Orientation.Exterior;
    const double x0First = ProjectImages.Object(0)->Orientation.Exterior.X0;

    TFuncOrientation step = batchDemoOrientation(images);
    TBatchContext context;
    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    // The step as a whole returns kBatchTooFewPoints although the other three images are oriented;
    // the report counts three processed and one failed.
    EXPECT_EQ(RunOrientationStep(step, context), kBatchTooFewPoints);
    EXPECT_TRUE(lines.contains(QStringLiteral("  Image ") + QString::number(thin->ImageNumber) +
                               QStringLiteral("   Error 2003")));
    int zero = 0;
    for (const QString& line : lines)
        zero += line.endsWith(QStringLiteral("   Error 0"));
    EXPECT_EQ(zero, 3);
    EXPECT_TRUE(lines.contains(QStringLiteral("  3 images processed")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  1 image failed")));
    EXPECT_EQ(thin->Orientation.Exterior.X0, before.X0);
    EXPECT_EQ(thin->Orientation.Exterior.Kappa, before.Kappa);
    EXPECT_NE(ProjectImages.Object(0)->Orientation.Exterior.X0, x0First);

    // No control object, no images.
    step.SourceObject = QStringLiteral("No such object");
    // The same context is reused: an unknown source object gives kBatchNoObject, and an empty
    // image list gives kBatchNoImages.
    EXPECT_EQ(RunOrientationStep(step, context), kBatchNoObject);
    step = batchDemoOrientation({});
    EXPECT_EQ(RunOrientationStep(step, context), kBatchNoImages);
}

TEST(BatchDemo, MeanCalibrationGoesToEveryOrientedImage)
{
    BatchDemoProject demo;
    const std::vector<int> images = demo.images();
    FunctionSettings.ResectionMethod = 0;
    // Principal distances that differ a little; the mean is what every image receives.
    double sum = 0.0;
    // Image i gets 1e-4 * i added, that is 0, 1e-4, 2e-4 and 3e-4 over the four images, so the
    // mean rises by 1.5e-4 over the loaded mean; sum holds the values after the change.
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        ProjectImages.Object(i)->Orientation.Interior.Ck += 1e-4 * i;
        sum += ProjectImages.Object(i)->Orientation.Interior.Ck;
    }
    TFuncOrientation step = batchDemoOrientation(images);
    // Calibration 2 asks for the mean: every image's Ck and the step's WorkingSet must both end at
    // sum / 4 within 1e-12.
    step.Calibration = 2;
    TBatchContext context;
    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    ASSERT_EQ(RunOrientationStep(step, context), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Mean calibration")));
    for (int i = 0; i < ProjectImages.Count(); ++i)
        EXPECT_NEAR(ProjectImages.Object(i)->Orientation.Interior.Ck, sum / 4, 1e-12) << i;
    EXPECT_NEAR(step.WorkingSet.Interior.Ck, sum / 4, 1e-12);
}

TEST(BatchDemo, IntersectionNeedsTwoImagesAndATarget)
{
    BatchDemoProject demo;
    ProjectObjects.NewBody(QStringLiteral("Batch points"));
    TFunc3Dcoordinates step;
    step.Name = QStringLiteral("3D coordinates (Intersection)");
    step.TargetObject = QStringLiteral("Batch points");
    // One image is too few for an intersection and gives kBatchNoImages; with all images but a
    // missing target the result is kBatchNoObject.
    step.Images = {demo.images().front()};
    TBatchContext context;
    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    EXPECT_EQ(Run3DCoordinatesStep(step, context), kBatchNoImages);
    step.TargetObject = QStringLiteral("Missing");
    step.Images = demo.images();
    EXPECT_EQ(Run3DCoordinatesStep(step, context), kBatchNoObject);
    // Neither failure reports a line, yet ProtocolFile is already set to intersection.txt in the
    // project folder.
    EXPECT_TRUE(lines.isEmpty()) << "a failed precondition writes nothing";
    EXPECT_EQ(context.ProtocolFile, demo.folder.file(QStringLiteral("intersection.txt")));
}

TEST(BatchDemo, TheReportLevelDecidesTheImageLines)
{
    BatchDemoProject demo;
    FunctionSettings.ResectionMethod = 0;
    struct Case {
        int level;
        int imageLines;
        int sigmaLines;
    };
    // Level 0 reports no image lines, level 1 one line per image, and levels 2 and above also one
    // Sigma line per image; the start and summary lines appear at every level.
    for (const Case c : {Case{0, 0, 0}, Case{1, 4, 0}, Case{2, 4, 4}, Case{3, 4, 4}}) {
        TFuncOrientation step = batchDemoOrientation(demo.images());
        TBatchContext context;
        context.ReportLevel = c.level;
        QStringList lines;
        context.Report = [&](const QString& line) { lines << line; };
        ASSERT_EQ(RunOrientationStep(step, context), 0) << c.level;
        EXPECT_EQ(lines.first(), QStringLiteral("Orientation (Space resection) started"));
        EXPECT_EQ(lines.last(), QStringLiteral("  4 images processed"));
        EXPECT_EQ(lines.filter(QStringLiteral("   Error 0")).size(), c.imageLines) << c.level;
        EXPECT_EQ(lines.filter(QStringLiteral("    Sigma: ")).size(), c.sigmaLines) << c.level;
        EXPECT_TRUE(lines.filter(QStringLiteral("       ck: ")).isEmpty()) << "no interior unknowns";
    }
}

// At "long" every image shows its lines, the failed one its own orientation, and the interior groups
// are those of the setting ResectionUnknowns even when the step computes none of them.
TEST(BatchDemo, LongLinesFollowTheSettingsUnknownsForEveryImage)
{
    BatchDemoProject demo;
    FunctionSettings.ResectionMethod = 0;
    // The setting asks for the principal point and radial groups, while the step itself keeps only
    // position and rotation; the long lines follow the setting.
    FunctionSettings.ResectionUnknowns = UnknownTranslation | UnknownRotation | UnknownPrincipal | UnknownRadial;
    TImageRecord* thin = ProjectImages.Object(1);
    for (int number = 4; number <= 8; ++number)
        DeletePointXY(*thin->ImagePoints, number);
    // A recognisable X0 on the image that will fail, so its long lines can be shown to print its
    // own orientation.
    thin->Orientation.Exterior.X0 = 1234.5;

    TFuncOrientation step = batchDemoOrientation(demo.images());
    ASSERT_EQ(step.Unknowns, UnknownTranslation | UnknownRotation);
    TBatchContext context;
    context.ReportLevel = 2;
    QStringList lines;
    context.Report = [&](const QString& line) { lines << line; };
    RunOrientationStep(step, context);
    struct Case {
        const char* line;
        int count;
    };
    // One ck, y0 and A3 line per image, the failed one included; no image gets B1 or C1 lines.
    for (const Case c : {Case{"    Sigma: ", 4}, Case{"       ck: ", 4}, Case{"       y0: ", 4}, Case{"       A3: ", 4},
                         Case{"       B1: ", 0}, Case{"       C1: ", 0}})
        EXPECT_EQ(lines.filter(QLatin1String(c.line)).size(), c.count) << c.line;
    const qsizetype failed = lines.indexOf(QStringLiteral("  Image ") + QString::number(thin->ImageNumber) +
                                           QStringLiteral("   Error 2003"));
    ASSERT_GE(failed, 0);
    ASSERT_LT(failed + 2, lines.size());
    // Right after the failed image's line come a zero Sigma with eight decimals and the X0 set
    // above.
    EXPECT_EQ(lines[failed + 1], QStringLiteral("    Sigma: 0.00000000"));
    EXPECT_EQ(lines[failed + 2], QStringLiteral("    X0:    1234.50000000"));
}
