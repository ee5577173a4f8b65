/*
 * Tests the resection Monte-Carlo runner and its statistics on a synthetic close-range scene.
 * Noise-free runs must return the image's stored orientation, and too few usable points must give
 * status 2003 before any run. Noisy runs scatter yet repeat under the same seed, the log holds
 * four lines per run in the program's decimal character, and a progress callback can abort the
 * runs. The fixture resets program state around each test and points the report folder at a
 * temporary folder, from which the named log files are read back.
 */
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "ProgramState.h"
#include "Random.h"
#include "ResectionSimulation.h"
#include "Settings.h"
#include "SimulationSceneFixture.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>

namespace {

// Takes the first `points` reference point numbers (fewer if the reference holds fewer) as the
// checked points and `runs` as the run count; all other input fields keep their defaults.
TResectionSimulationInput resectSimInput(const SimulationScene& scene, int points, int runs)
{
    TResectionSimulationInput input;
    input.Image = scene.image.get();
    input.Reference = &scene.reference;
    input.Numbers = scene.Numbers(points);
    input.Count = runs;
    return input;
}

// Splits on CRLF and drops empty lines; a log that cannot be opened gives an empty list, so a
// missing file fails the line checks instead of throwing.
QStringList resectSimLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

class ResectionSimulationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
        // A fixed seed makes the noise reproducible; the noise test reseeds with the same 11 to
        // replay the identical sequence.
        SeedProgramRandom(11);
    }
    void TearDown() override { ResetProgramState(); }
    TempFolder folder;
};

struct NoiseFreeCase {
    const char* name;
    int method;
    bool create;
    bool applyDistortion;
};

TEST_F(ResectionSimulationTest, WithoutNoiseEveryRunReturnsTheImagesOrientation)
{
    // The third case switches off point creation, so the measured points photographed with every
    // distortion flag must be corrected by Corrections; the fourth applies distortion and then
    // removes it.
    const NoiseFreeCase cases[] = {
        {"resection, created points", 1, true, false},
        {"DLT, created points", 0, true, false},
        {"resection, measured points corrected for distortion", 1, false, false},
        {"resection, distortion applied and removed", 1, true, true},
    };
    for (const NoiseFreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationScene scene;
        scene.Photograph(DistortionAll);
        TResectionSimulationInput input = resectSimInput(scene, 20, 5);
        input.Method = c.method;
        input.CreateImagePoints = c.create;
        input.ApplyDistortion = c.applyDistortion;
        input.Corrections = DistortionAll;
        std::vector<TResectionRunValues> runs;
        ASSERT_EQ(RunResectionSimulation(input, runs), 0);
        ASSERT_EQ(runs.size(), 5u);
        const ExteriorOrientation& nominal = scene.image->Orientation.Exterior;
        // false takes sigma about the nominal orientation, so a noise-free result must give zero
        // sigma and zero span at the nominal values.
        const TResectionStatistics s = ComputeResectionStatistics(runs, nominal, false);
        const double expected[6] = {nominal.X0, nominal.Y0, nominal.Z0, nominal.Omega, nominal.Phi, nominal.Kappa};
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(s.Mean[size_t(k)], expected[k], 1e-6) << k;
            EXPECT_NEAR(s.Sigma[size_t(k)], 0.0, 1e-6) << k;
            EXPECT_NEAR(s.Span(k), 0.0, 1e-6) << k;
        }
    }
}

TEST_F(ResectionSimulationTest, TooFewUsablePointsStopBeforeTheFirstRun)
{
    struct Case {
        const char* name;
        int method;
        int points;
        int flagged;  // of the checked points, this many are switched off (flag byte set)
        int status;
    } cases[] = {
        {"DLT with five points", 0, 5, 0, 2003},
        {"DLT with six points", 0, 6, 0, 0},
        {"resection with four points", 1, 4, 0, 0},
        {"resection with three points", 1, 3, 0, 2003},
        {"switched-off points take no part", 1, 5, 2, 2003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationScene scene;
        // Switching off points reduces the usable count. In the last case, five checked points
        // minus two leaves three, one below the four that resection needs, hence 2003.
        for (int i = 0; i < c.flagged; ++i)
            scene.reference.Points[size_t(i)].PointOff = 1;
        TResectionSimulationInput input = resectSimInput(scene, c.points, 3);
        input.Method = c.method;
        input.LogFile = QStringLiteral("simuresect.txt");
        std::vector<TResectionRunValues> runs;
        EXPECT_EQ(RunResectionSimulation(input, runs), c.status);
        EXPECT_EQ(runs.size(), c.status == 0 ? 3u : 0u);
        const QStringList lines = resectSimLines(folder.file(QStringLiteral("simuresect.txt")));
        // A failed check writes only the German error line. Three successful runs write twelve
        // lines, four per run.
        if (c.status != 0)
            EXPECT_EQ(lines, QStringList{QStringLiteral("Fehler 2003 beim Rückwärtsschnitt über Referenzobjekt")});
        else
            EXPECT_EQ(lines.size(), 12);
    }
}

TEST_F(ResectionSimulationTest, WithoutCreateOnlyMeasuredPointsTakePart)
{
    SimulationScene scene;
    scene.Photograph(0);
    // Three of the four checked points are no longer measured.
    for (int number : scene.Numbers(3))
        DeletePointXY(*scene.image->ImagePoints, number);
    TResectionSimulationInput input = resectSimInput(scene, 4, 1);
    input.CreateImagePoints = false;
    // Only one of the four checked points still has a measured image point, so only one pair is
    // collected. Turning Create on regenerates image points from the orientation, and all four
    // then take part.
    EXPECT_EQ(CollectResectionPairs(input).Object.size(), 1u);
    std::vector<TResectionRunValues> runs;
    EXPECT_EQ(RunResectionSimulation(input, runs), 2003);
    input.CreateImagePoints = true;
    EXPECT_EQ(RunResectionSimulation(input, runs), 0);
}

TEST_F(ResectionSimulationTest, NoiseScattersAndNominalSigmaHoldsTheBias)
{
    SimulationScene scene;
    TResectionSimulationInput input = resectSimInput(scene, 20, 200);
    input.ImageX = input.ImageY = SetNoiseValue(true, 0.002);
    input.ObjectX = input.ObjectY = input.ObjectZ = SetNoiseValue(true, 0.001);
    std::vector<TResectionRunValues> runs, again;
    ASSERT_EQ(RunResectionSimulation(input, runs), 0);
    SeedProgramRandom(11);
    ASSERT_EQ(RunResectionSimulation(input, again), 0);
    EXPECT_EQ(runs, again);  // a seeded run repeats

    const ExteriorOrientation& nominal = scene.image->Orientation.Exterior;
    const TResectionStatistics aboutMean = ComputeResectionStatistics(runs, nominal, true);
    const TResectionStatistics aboutNominal = ComputeResectionStatistics(runs, nominal, false);
    for (int k = 0; k < 6; ++k) {
        EXPECT_GT(aboutMean.Sigma[size_t(k)], 0.0) << k;
        // Spread about the nominal is at least the spread about the mean, since its square adds
        // the squared bias of the mean.
        EXPECT_GE(aboutNominal.Sigma[size_t(k)], aboutMean.Sigma[size_t(k)]) << k;
        EXPECT_GT(aboutMean.Span(k), aboutMean.Sigma[size_t(k)]) << k;
    }
    // Millimetre noise at five metres moves the centre by millimetres, not metres.
    EXPECT_LT(aboutMean.Sigma[0], 0.05);
    EXPECT_NEAR(aboutMean.Mean[0], nominal.X0, 0.01);
}

TEST_F(ResectionSimulationTest, StatisticsDivideByTheNumberOfRuns)
{
    ExteriorOrientation nominal;  // all zero
    // Worked example: X0 values 1 and 3 give a mean of 2. Sigma about the mean is sqrt((1+1)/2) =
    // 1, sigma about the zero nominal is sqrt((1+9)/2) = sqrt 5, and the span is 3 - 1 = 2.
    std::vector<TResectionRunValues> runs = {{1, 1, 0, 0, 0, 0, 0}, {1, 3, 0, 0, 0, 0, 0}};
    const TResectionStatistics mean = ComputeResectionStatistics(runs, nominal, true);
    const TResectionStatistics nominalStats = ComputeResectionStatistics(runs, nominal, false);
    EXPECT_DOUBLE_EQ(mean.Mean[0], 2.0);
    EXPECT_DOUBLE_EQ(mean.Sigma[0], 1.0);
    EXPECT_DOUBLE_EQ(nominalStats.Sigma[0], std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(mean.Span(0), 2.0);
}

TEST_F(ResectionSimulationTest, LogHoldsFourLinesPerRunWithTheProgramsDecimalCharacter)
{
    // With a comma as the decimal sign, every number in the log must use it; the checks below
    // confirm that no point appears after the row label.
    SetDecimalSign(QLatin1Char(','));
    SimulationScene scene;
    TResectionSimulationInput input = resectSimInput(scene, 10, 2);
    input.LogFile = QStringLiteral("mylog.txt");
    std::vector<TResectionRunValues> runs;
    ASSERT_EQ(RunResectionSimulation(input, runs), 0);
    const QStringList lines = resectSimLines(folder.file(QStringLiteral("mylog.txt")));
    ASSERT_EQ(lines.size(), 8);
    const ExteriorOrientation& e = scene.image->Orientation.Exterior;
    const QString x0 = FloatToText(0, 4, e.X0);
    EXPECT_TRUE(x0.contains(QLatin1Char(',')));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("0  Referenz   ") + x0 + QStringLiteral("  "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("0  R [1,1] [1,2] [1,3]   "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("0  R [3,1] [3,2] [3,3]   ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("1  Referenz   ")));
    // The Referenz line splits on double spaces into eight fields: the run index, the label and
    // six values.
    EXPECT_EQ(lines[0].split(QStringLiteral("  ")).size(), 8);
    EXPECT_FALSE(lines[1].mid(25).contains(QLatin1Char('.')));
}

TEST_F(ResectionSimulationTest, AnAbortEndsTheRunsWith1000)
{
    SimulationScene scene;
    TResectionSimulationInput input = resectSimInput(scene, 10, 50);
    int calls = 0;
    // The first false return must end the runs, which the count of exactly three calls checks, and
    // the runner then reports the abort status.
    input.Progress = [&](int done, int count) {
        ++calls;
        EXPECT_EQ(count, 50);
        return done < 3;
    };
    std::vector<TResectionRunValues> runs;
    EXPECT_EQ(RunResectionSimulation(input, runs), ResectionSimulationAborted);
    EXPECT_EQ(calls, 3);
}

}  // namespace
