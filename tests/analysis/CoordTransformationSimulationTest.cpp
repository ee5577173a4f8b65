// Monte Carlo of the transformations: undisturbed runs repeat the single result, the protocol's
// statistics match its own run lines, failed runs stay out, inputs and methods that are refused
// leave the protocol alone, an abort changes nothing, and the 2D parameter sets of every type.

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <memory>

#include "Bodies.h"
#include "CoordTransformationSimulation.h"
#include "ProgramState.h"
#include "Random.h"
#include "Rotations.h"
#include "Settings.h"
#include "StringUnit.h"
#include "TestSupport.h"
#include "TextFiles.h"

namespace {

ObjectPointRecord simulationPoint(int number, double x, double y, double z)
{
    ObjectPointRecord p;
    SetObjectPoint(number, p, x, y, z);
    return p;
}

// Source points and their images under a known similarity (scale 1.5, small angles, a shift).
struct SimulationFixture {
    // Fills the source with seven points and the target with their images under a known similarity
    // of scale 1.5. Because the pairs fit that similarity exactly, an undisturbed 3D run must
    // recover it. The protocol goes to SimuTrans.txt in a temporary folder.
    SimulationFixture()
    {
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
        known.MeanScale = 1.5;
        known.Omega = 0.1;
        known.Phi = -0.2;
        known.Kappa = 0.3;
        // The stored matrix is built from the known angles with rotation order 0.
        RotationMatrix(known.RotationMatrix, 0, known.Omega, known.Phi, known.Kappa);
        known.X0 = 1000.0;
        known.Y0 = -500.0;
        known.Z0 = 250.0;
        const double xyz[][3] = {{0, 0, 0},    {100, 0, 10},  {0, 120, -5}, {90, 110, 40},
                                 {50, 40, 80}, {-30, 60, 20}, {70, -20, 5}};
        source = std::make_unique<TBodyRecord>();
        target = std::make_unique<TBodyRecord>();
        source->Points = std::make_unique<TCoordinateListXYZ>(source.get());
        target->Points = std::make_unique<TCoordinateListXYZ>(target.get());
        int number = 1;
        for (const auto& p : xyz) {
            const ObjectPointRecord s = simulationPoint(number++, p[0], p[1], p[2]);
            ObjectPointRecord t;
            // Each target point is the source point transformed by the known parameters.
            TransformPoint3D(known, s, t);
            AddPointXYZ(*source->Points, s);
            AddPointXYZ(*target->Points, t);
        }
        // The point lists are built only after all points are added, so they hold all seven pairs.
        sourceList.Fill(source.get());
        targetList.Fill(target.get());
        input.ReportFile = folder.file(QStringLiteral("SimuTrans.txt"));
    }
    ~SimulationFixture() { ResetProgramState(); }

    QStringList protocol() const
    {
        // The protocol ends every line with CR LF, so splitting leaves an empty last element. That
        // is the "+ 1" in the line counts.
        return QString::fromUtf8(folder.read(QStringLiteral("SimuTrans.txt"))).split(QStringLiteral("\r\n"));
    }

    TempFolder folder;
    ExteriorOrientation known;
    std::unique_ptr<TBodyRecord> source, target;
    TTransformationPointList sourceList, targetList;
    TSimulationInput input;
};

// The numbers of a protocol line after its label or run number.
std::vector<double> simulationNumbers(const QString& line, int skip)
{
    std::vector<double> values;
    const QStringList tokens = line.mid(skip).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        double v = 0.0;
        EXPECT_TRUE(TextToFloat(token, v)) << token.toStdString();
        values.push_back(v);
    }
    return values;
}

}  // namespace

TEST(TransformationSimulation, UndisturbedRunsRepeatTheSingleResult)
{
    // The single computation gives the reference, and five undisturbed runs must repeat it
    // exactly.
    for (int method : {tmHelmert7, tmHelmert6, tmEigen}) {
        SCOPED_TRACE(method);
        SimulationFixture fixture;
        TTransformationState single;
        single.Method = method;
        ASSERT_EQ(ComputeTransformation(single, fixture.sourceList, fixture.targetList), 0);

        TTransformationState state;
        state.Method = method;
        // Starts at 99 to show that the simulation overwrites Sigma0.
        state.Sigma0 = 99.0;
        fixture.input.Count = 5;
        TSimulationOutcome outcome;
        ASSERT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
        EXPECT_EQ(outcome.Runs, 5);
        EXPECT_EQ(outcome.Failed, 0);
        const ExteriorOrientation& p = state.TransformParameters;
        const double expected[7] = {single.TransformParameters.X0,    single.TransformParameters.Y0,
                                    single.TransformParameters.Z0,    single.TransformParameters.Omega,
                                    single.TransformParameters.Phi,   single.TransformParameters.Kappa,
                                    single.TransformParameters.MeanScale};
        const double got[7] = {p.X0, p.Y0, p.Z0, p.Omega, p.Phi, p.Kappa, p.MeanScale};
        for (int k = 0; k < 7; ++k) {
            EXPECT_NEAR(got[k], expected[k], 1e-9) << k;
            // With no disturbance, each parameter's minimum equals its maximum and its spread is
            // zero.
            EXPECT_EQ(outcome.Minimum[size_t(k)], outcome.Maximum[size_t(k)]) << k;
            EXPECT_NEAR(outcome.StdDev[size_t(k)], 0.0, 1e-12) << k;
        }
        EXPECT_NEAR(state.Sigma0, 0.0, 1e-12);
        // The matrix follows the mean angles.
        Matrix3x3 R;
        // The stored matrix is rebuilt from the mean angles in the state's own rotation order.
        RotationMatrix(R, p.RotationOrder, p.Omega, p.Phi, p.Kappa);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(p.RotationMatrix.e[k], R.e[k], 1e-12);
        const QStringList lines = fixture.protocol();
        // Five run lines plus four summary lines: Minimum, Maximum, mean and Stand.abw.
        ASSERT_EQ(lines.size(), 9 + 1);  // the last line also ends with CR LF
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("       1    ")));
        EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Minimum     ")));
        EXPECT_TRUE(lines[8].startsWith(QStringLiteral("Stand.abw.  ")));
    }
}

TEST(TransformationSimulation, StatisticsMatchTheRunLinesAndASeedRepeatsThem)
{
    SimulationFixture fixture;
    fixture.input.Count = 40;
    fixture.input.SourceSigma = 0.05;
    fixture.input.TargetSigma = 0.1;
    TTransformationState state;
    state.Method = tmHelmert7;
    TSimulationOutcome outcome;
    // Seeding the program's random source makes the 40 runs repeat, which the second simulation
    // checks byte for byte.
    SeedProgramRandom(11);
    ASSERT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
    const QByteArray first = fixture.folder.read(QStringLiteral("SimuTrans.txt"));
    const QStringList lines = fixture.protocol();
    // 40 run lines, 4 summary lines and the empty element after the last CR LF.
    ASSERT_EQ(lines.size(), 40 + 4 + 1);

    std::vector<double> sum(7, 0.0), minimum(7, 1e300), maximum(7, -1e300);
    std::vector<std::vector<double>> runs;
    for (int i = 0; i < 40; ++i) {
        runs.push_back(simulationNumbers(lines[i], 12));
        ASSERT_EQ(runs.back().size(), 7u);
        for (size_t k = 0; k < 7; ++k) {
            sum[k] += runs.back()[k];
            minimum[k] = std::min(minimum[k], runs.back()[k]);
            maximum[k] = std::max(maximum[k], runs.back()[k]);
        }
    }
    const std::vector<double> mins = simulationNumbers(lines[40], 12), maxs = simulationNumbers(lines[41], 12),
                              means = simulationNumbers(lines[42], 12), sds = simulationNumbers(lines[43], 12);
    for (size_t k = 0; k < 7; ++k) {
        const double mean = sum[k] / 40;
        double squares = 0.0;
        for (const auto& run : runs)
            squares += (run[k] - mean) * (run[k] - mean);
        // Coordinates are printed with fewer decimals than angles and scale, so columns 0 to 2
        // allow a larger difference.
        const double tolerance = k < 3 ? 2e-6 : 2e-8;  // the printed decimals
        EXPECT_NEAR(mins[k], minimum[k], tolerance) << k;
        EXPECT_NEAR(maxs[k], maximum[k], tolerance) << k;
        EXPECT_NEAR(means[k], mean, tolerance) << k;
        // The spread divides by N (40), not by N - 1.
        EXPECT_NEAR(sds[k], std::sqrt(squares / 40), tolerance) << k;  // divisor N
        EXPECT_GT(sds[k], 0.0) << k;
    }
    EXPECT_NEAR(state.TransformParameters.X0, means[0], 1e-6);
    // Sigma0 is the root of the summed squares of the X0, Y0 and Z0 spreads.
    EXPECT_NEAR(state.Sigma0, std::sqrt(sds[0] * sds[0] + sds[1] * sds[1] + sds[2] * sds[2]), 1e-5);

    // The same seed, the same runs.
    TTransformationState again;
    again.Method = tmHelmert7;
    SeedProgramRandom(11);
    ASSERT_EQ(SimulateTransformation(again, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
    EXPECT_EQ(fixture.folder.read(QStringLiteral("SimuTrans.txt")), first);
}

TEST(TransformationSimulation, OnlyTheSwitchedOnSideIsDisturbed)
{
    struct Case {
        double source, target;
        int draws;  // per run
    };
    // Draw is called once per coordinate of each disturbed side: 7 points times 3 coordinates
    // gives 21 per side per run, and 42 when both sides are disturbed. A zero sigma side draws
    // nothing.
    const Case cases[] = {{0.5, 0.0, 7 * 3}, {0.0, 0.25, 7 * 3}, {0.5, 0.25, 2 * 7 * 3}, {0.0, 0.0, 0}};
    for (const Case& c : cases) {
        SimulationFixture fixture;
        fixture.input.Count = 3;
        fixture.input.SourceSigma = c.source;
        fixture.input.TargetSigma = c.target;
        int draws = 0;
        bool otherSigma = false;
        fixture.input.Draw = [&](double sigma) {
            ++draws;
            // Each draw must receive the sigma of one of the two sides.
            otherSigma |= sigma != c.source && sigma != c.target;
            return 0.0;
        };
        TTransformationState state;
        state.Method = tmHelmert6;
        TSimulationOutcome outcome;
        ASSERT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
        EXPECT_EQ(draws, 3 * c.draws) << c.source << " " << c.target;
        EXPECT_FALSE(otherSigma);
    }
}

TEST(TransformationSimulation, FailedRunsStayOutOfTheStatistics)
{
    SimulationFixture fixture;
    fixture.input.Count = 4;
    fixture.input.SourceSigma = 1.0;
    // The third run's first source point is not a number: that computation fails.
    int draw = 0;
    // Only the source is disturbed, so each run draws 21 values. Draw 42 is therefore the first
    // draw of the third run, and it makes that run's first source X NaN.
    fixture.input.Draw = [&](double) { return draw++ == 2 * 21 ? NAN : 0.0; };
    TTransformationState state;
    state.Method = tmHelmert7;
    TSimulationOutcome outcome;
    ASSERT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
    EXPECT_EQ(outcome.Runs, 4);
    EXPECT_EQ(outcome.Failed, 1);
    const QStringList lines = fixture.protocol();
    // Three run lines for the three successful runs, then the four summary lines.
    ASSERT_EQ(lines.size(), 3 + 4 + 1);
    // The failed third run leaves no line, so the third line belongs to run 4.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("       4    ")));
    for (size_t k = 0; k < 7; ++k)
        EXPECT_NEAR(outcome.StdDev[k], 0.0, 1e-12) << k;
    // All other draws are 0, so the mean stays at the known scale and shift.
    EXPECT_NEAR(state.TransformParameters.MeanScale, 1.5, 1e-9);
    EXPECT_NEAR(state.TransformParameters.X0, 1000.0, 1e-6);
}

// Without a successful run (none asked for, or every one failed) the protocol holds only the start
// values of the statistics and the parameters become the zero means, in 3D the scale too.
TEST(TransformationSimulation, NoSuccessfulRunGivesTheZeroMeans)
{
    struct Case {
        const char* name;
        int method;
        int count;
        bool failing;  // every coordinate drawn is not a number: each run fails
    };
    const Case cases[] = {
        {"3D, no runs", tmHelmert7, 0, false},
        {"3D, every run fails", tmHelmert7, 3, true},
        {"2D, no runs", tmAffine2D, 0, false},
        {"2D, every run fails", tmAffine2D, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationFixture fixture;
        fixture.input.Count = c.count;
        // A zero sigma draws nothing, so the no-run cases never reach the NaN draw. A sigma of 1
        // makes every run draw NaN and fail.
        fixture.input.SourceSigma = c.failing ? 1.0 : 0.0;
        fixture.input.Draw = [](double) { return NAN; };
        TTransformationState state;
        state.Method = c.method;
        state.Sigma0 = 5.0;
        ExteriorOrientation& p = state.TransformParameters;
        p.MeanScale = 2.0;
        p.X0 = 7.0;
        p.Kappa = 0.5;
        p.ProjectivePar.fill(3.0);
        TSimulationOutcome outcome;
        ASSERT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
        EXPECT_EQ(outcome.Runs, c.count);
        EXPECT_EQ(outcome.Failed, c.count);
        EXPECT_EQ(state.Sigma0, 0.0);
        if (IsMethod3D(c.method)) {
            for (const double v : {p.X0, p.Y0, p.Z0, p.Omega, p.Phi, p.Kappa, p.MeanScale})
                EXPECT_EQ(v, 0.0);
            // The zero angles give the unit matrix.
            EXPECT_EQ(p.RotationMatrix(1, 1), 1.0);  // the matrix of the shown angles
            const QStringList lines = fixture.protocol();
            ASSERT_EQ(lines.size(), 4 + 1);
            // The summary rows keep their start values: Minimum 1e30, Maximum -1e30, and mean and
            // spread 0.
            const std::vector<double> expected = {1e30, -1e30, 0.0, 0.0};
            for (int i = 0; i < 4; ++i) {
                const std::vector<double> values = simulationNumbers(lines[i], 12);
                ASSERT_EQ(values.size(), 7u);
                for (double v : values)
                    EXPECT_EQ(v, expected[size_t(i)]) << lines[i].toStdString();
            }
        } else {
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(p.ProjectivePar[size_t(k)], 0.0) << k;
            // The last summary line has no line end.
            const QByteArray bytes = fixture.folder.read(QStringLiteral("SimuTrans.txt"));
            // The four summary lines are separated by only three CR LF, because the last one has
            // no line end.
            EXPECT_EQ(bytes.count("\r\n"), 3);
            EXPECT_TRUE(bytes.startsWith("Minimum     "));
            EXPECT_FALSE(bytes.endsWith('\n'));
        }
    }
}

TEST(TransformationSimulation, RefusedInputsAndMethodsLeaveTheProtocol)
{
    SimulationFixture fixture;
    ASSERT_TRUE(fixture.folder.write(QStringLiteral("SimuTrans.txt"), "earlier"));
    struct Case {
        const char* name;
        int method;
        int count;
        int pairs;
        int status;
    };
    // A negative count or too few checked pairs gives 4002, and these methods give 2016. Two pairs
    // are too few for Helmert 7 and three for the projective transformation.
    const Case cases[] = {
        {"negative count", tmHelmert7, -1, 7, 4002}, {"two pairs", tmHelmert7, 5, 2, 4002},
        {"3-2-1", tm321, 5, 7, 2016},                {"uvw", tmUvw, 5, 7, 2016},
        {"6DOF", tm6Dof, 5, 7, 2016},                {"bilinear", tmBilinear2D, 5, 7, 2016},
        {"projective of three", tmProjective2D, 5, 3, 4002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row is checked again first, and then the rows from c.pairs onward are unchecked,
        // leaving exactly c.pairs pairs.
        fixture.targetList.SetAll(1);
        for (int row = c.pairs; row < fixture.targetList.RowCount(); ++row)
            fixture.targetList.SetChecked(row, false);
        TTransformationState state;
        state.Method = c.method;
        state.TransformParameters.X0 = 3.0;
        fixture.input.Count = c.count;
        TSimulationOutcome outcome;
        EXPECT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome),
                  c.status);
        // Neither the parameters nor the earlier protocol change when a case is refused.
        EXPECT_EQ(state.TransformParameters.X0, 3.0);
        EXPECT_EQ(fixture.folder.read(QStringLiteral("SimuTrans.txt")), QByteArray("earlier"));
    }

    // The sigmas are lengths in the unit the lists show (mm 1, m 2) unless the text names its own;
    // they come back in mm like the coordinates they disturb.
    struct Text {
        const char* count;
        const char* source;
        const char* target;
        int unit;
        bool ok;
        double sourceMm, targetMm;
    };
    // In m (unit 2), "0.002" gives 2 mm and "0,5" gives 500 mm. A named unit wins, so "0.25 m"
    // gives 250 even where the list unit is mm, and "1 µm" gives 0.001.
    const Text texts[] = {{"500", "0", "0,5", 1, true, 0, 0.5},
                          {"500", "0.002", "0,5", 2, true, 2, 500},
                          {"500", "3 mm", "0.25 m", 2, true, 3, 250},
                          {"500", "1 \u00b5m", "0", 1, true, 0.001, 0},
                          {"-3", "0", "0", 1, false, 0, 0},
                          {"1.5", "0", "0", 1, false, 0, 0},
                          {"ten", "0", "0", 1, false, 0, 0},
                          {"10", "x", "0", 1, false, 0, 0},
                          {"10", "0", "", 1, false, 0, 0}};
    for (const Text& t : texts) {
        int count = -7;
        double s = -7, g = -7;
        EXPECT_EQ(ReadSimulationInputs(QString::fromLatin1(t.count), QString::fromUtf8(t.source),
                                       QString::fromUtf8(t.target), t.unit, count, s, g),
                  t.ok)
            << t.count << " " << t.source << " " << t.target;
        if (t.ok) {
            EXPECT_EQ(count, 500);
            EXPECT_DOUBLE_EQ(s, t.sourceMm) << t.source;
            EXPECT_DOUBLE_EQ(g, t.targetMm) << t.target;
        }
    }
}

TEST(TransformationSimulation, AbortLeavesParametersAndProtocol)
{
    SimulationFixture fixture;
    ASSERT_TRUE(fixture.folder.write(QStringLiteral("SimuTrans.txt"), "earlier"));
    fixture.input.Count = 100;
    fixture.input.SourceSigma = 0.1;
    std::vector<int> seen;
    // The callback gets a percentage and returns false to abort. Here it aborts at the first
    // report of 50 or more.
    fixture.input.Progress = [&](int percent) {
        seen.push_back(percent);
        return percent < 50;
    };
    TTransformationState state;
    state.Method = tmHelmert7;
    state.Sigma0 = 4.0;
    const ExteriorOrientation before = state.TransformParameters;
    TSimulationOutcome outcome;
    // An abort gives 1000, and the state and the earlier protocol stay as they were.
    EXPECT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 1000);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 50);
    EXPECT_EQ(state.TransformParameters.X0, before.X0);
    EXPECT_EQ(state.TransformParameters.MeanScale, before.MeanScale);
    EXPECT_EQ(state.Sigma0, 4.0);
    EXPECT_EQ(fixture.folder.read(QStringLiteral("SimuTrans.txt")), QByteArray("earlier"));
}

// A count of two thousand million runs starts without asking memory for them all, and is aborted
// like any other.
TEST(TransformationSimulation, AHugeCountRunsUntilAborted)
{
    SimulationFixture fixture;
    fixture.input.Count = 2000000000;
    fixture.input.SourceSigma = 0.1;
    int calls = 0;
    // The sixth report aborts, by which point five runs were done.
    fixture.input.Progress = [&](int) { return ++calls <= 5; };
    TTransformationState state;
    state.Method = tmHelmert7;
    TSimulationOutcome outcome;
    int status = -1;
    // Any allocation made up front for two thousand million runs would throw here.
    EXPECT_NO_THROW(status = SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome));
    EXPECT_EQ(status, SimulationStatusAborted);
    EXPECT_EQ(outcome.Runs, 5);
}

TEST(TransformationSimulation, PlaneTypesSummariseTheirOwnParameters)
{
    struct Case {
        int method;
        int order;
        int parameters;
    };
    // A polynomial has two coordinates times (order + 1)(order + 2) / 2 terms: order 2 gives 2 × 6
    // = 12, and order 3 gives 2 × 10 = 20.
    const Case cases[] = {{tmAffine2D, 1, 6}, {tmHelmert2D, 1, 4}, {tmProjective2D, 1, 8},
                          {tmPolynomial2D, 2, 12}, {tmPolynomial2D, 3, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method * 10 + c.order);
        SimulationFixture fixture;
        // A plane target: a shift, a turn and a slight stretch of the source's X, Y; eleven pairs
        // for the cubic polynomial.
        for (int k = 0; k < 4; ++k) {
            // Four extra points, numbers 20 to 23, raise the pairs to eleven.
            const ObjectPointRecord s = simulationPoint(20 + k, 37.0 * k - 40, 11.0 * k * k - 30, 0);
            AddPointXYZ(*fixture.source->Points, s);
            AddPointXYZ(*fixture.target->Points, s);
        }
        for (ObjectPointRecord& p : fixture.target->Points->Points) {
            // The pointer difference is the target point's index, so each target point takes the
            // source point at the same index.
            const ObjectPointRecord& s =
                fixture.source->Points->Points[size_t(&p - fixture.target->Points->Points.data())];
            // Only a polynomial of order 2 or more can fit the 1e-4 · X · Y term. That is why
            // Sigma0 is near zero for those and above 0.01 for the others.
            p.X = 500 + 0.8 * s.X - 0.6 * s.Y + 1e-4 * s.X * s.Y;
            p.Y = -200 + 0.6 * s.X + 0.8 * s.Y;
        }
        // The points were edited in place, so the point index has to be invalidated before the
        // lists are filled.
        fixture.target->Points->InvalidatePointIndex();
        fixture.sourceList.Fill(fixture.source.get());
        fixture.targetList.Fill(fixture.target.get());
        // The single computation takes the order from FunctionSettings, and the simulation takes
        // it from its input.
        FunctionSettings.PolynomialOrder = c.order;
        EXPECT_EQ(SimulationParameterCount(c.method, c.order), c.parameters);

        TTransformationState single;
        single.Method = c.method;
        ASSERT_EQ(ComputeTransformation(single, fixture.sourceList, fixture.targetList), 0);

        TTransformationState state;
        state.Method = c.method;
        // Every place starts at 9, so places that a method does not summarise must also come back
        // equal to the single result.
        state.TransformParameters.ProjectivePar.fill(9.0);
        fixture.input.Count = 3;
        fixture.input.PolynomialOrder = c.order;
        TSimulationOutcome outcome;
        ASSERT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
        ASSERT_EQ(outcome.Mean.size(), size_t(c.parameters));
        // Undisturbed, the means are the single result in every place, also past the summarised ones.
        for (size_t k = 0; k < 14; ++k) {
            EXPECT_NEAR(state.TransformParameters.ProjectivePar[k], single.TransformParameters.ProjectivePar[k], 1e-7)
                << k;
            if (c.method == tmPolynomial2D)
                EXPECT_NEAR(state.TransformParameters.ProjectivePar2[k], single.TransformParameters.ProjectivePar2[k],
                            1e-7)
                    << k;
        }
        // Sigma 0 compares the transformed sources with the targets: the affine family leaves the
        // product term, the others fit.
        if (c.method == tmPolynomial2D && c.order >= 2)
            EXPECT_NEAR(state.Sigma0, 0.0, 1e-4);
        else
            EXPECT_GT(state.Sigma0, 0.01);
        EXPECT_LT(state.Sigma0, 5.0);
        const QStringList lines = fixture.protocol();
        // Run lines hold the polynomial's own parameter count, and 8 numbers for the other plane
        // types.
        EXPECT_EQ(simulationNumbers(lines[0], 12).size(), size_t(c.method == tmPolynomial2D ? c.parameters : 8));
        // Twelve characters of label, then 16 characters per parameter: affine gives 12 + 6 × 16 =
        // 108.
        EXPECT_EQ(lines[3].size(), 12 + 16 * c.parameters);  // the summary: fields without separator
    }
}

// The plane runs report at the configured level, each run rewriting the transformation's own report;
// the spatial runs stay silent whatever the level.
TEST(TransformationSimulation, PlaneRunsReportAtTheConfiguredLevel)
{
    struct Case {
        const char* name;
        int method;
        int level;
        const char* report;
        bool written;
    };
    const Case cases[] = {{"plane, level 1", tmAffine2D, 1, "transformation.txt", true},
                          {"plane, level 0", tmAffine2D, 0, "transformation.txt", false},
                          {"spatial, level 2", tmHelmert7, 2, "3Dtrans.txt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationFixture fixture;
        // Plane runs write transformation.txt when the level is above 0, while the spatial runs
        // write no 3Dtrans.txt even at level 2.
        FunctionSettings.AdjustmentPar[AbsoluteAdjustment].PrintLevel = c.level;
        TTransformationState state;
        state.Method = c.method;
        fixture.input.Count = 2;
        TSimulationOutcome outcome;
        ASSERT_EQ(SimulateTransformation(state, fixture.sourceList, fixture.targetList, fixture.input, outcome), 0);
        EXPECT_EQ(QFile::exists(fixture.folder.file(QString::fromLatin1(c.report))), c.written);
    }
}
