// Monte-Carlo intersection on four synthetic images: zero sigmas without noise or with one run,
// repeatable seeded runs, points seen once, abort, distances, the protocol and the new object; the
// orientations are as before in every case.

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <functional>
#include <memory>

#include "Bodies.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "IntersectionSimulation.h"
#include "PointCloud.h"
#include "PointConversions.h"
#include "ProgramState.h"
#include "Random.h"
#include "Settings.h"
#include "StringUnit.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

namespace {

// Every scene in this file uses this one camera kind, so the object points, the four images and
// their photographs all come from the same synthetic setup.
constexpr auto kMciKind = SyntheticCameraKind::CloseRange;

// Four oriented images, their measured points, and a body of the object points plus point 9999,
// measured in image 1 only.
struct MciScene {
    // Points into ProjectObjects. The scene itself frees nothing; its destructor's
    // ResetProgramState is the only cleanup it does.
    TBodyRecord* body = nullptr;
    // Orientation copies taken before each image is handed to the project. expectOrientationsKept
    // compares against these after every simulation.
    std::vector<ImageParameterSet> before;

    MciScene()
    {
        // The project starts empty, so images 1 to 4 become indexes 0 to 3 in ProjectImages, which
        // is what expectOrientationsKept relies on.
        ResetProgramState();
        const XYZcoordinates points = SyntheticObjectPoints(kMciKind);
        for (int station = 0; station < 4; ++station) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = station + 1;
            image->Orientation = SyntheticImage(kMciKind, CalibrationDefault, station);
            image->ImagePoints = std::make_unique<TCoordinateListXY>();
            image->ImagePoints->Points = SyntheticPhotograph(image->Orientation, points, 0);
            if (station == 0) {
                // A copy of the first measured point, renumbered 9999, gets the same image
                // coordinates but exists in image 1 only. With measured coordinates it is
                // therefore seen once.
                ImagePointRecord lonely = image->ImagePoints->Points.front();
                lonely.PointNumber = 9999;
                image->ImagePoints->Points.push_back(lonely);
            }
            // Count is a separate field, so it is set from the vector. For image 1 it includes
            // 9999.
            image->ImagePoints->Count = static_cast<int>(image->ImagePoints->Points.size());
            // Copied before the move below, after which image no longer holds the record.
            before.push_back(image->Orientation);
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        body = ProjectObjects.NewBody(QStringLiteral("Field"));
        body->Points = std::make_unique<TCoordinateListXYZ>(body);
        for (const ObjectPointRecord& p : points)
            AddPointXYZ(*body->Points, p);
        // The body gets 9999 at the first object point's coordinates. When image points are
        // projected rather than measured, it is seen wherever that point is.
        ObjectPointRecord lonely = points.front();
        lonely.PointNumber = 9999;
        AddPointXYZ(*body->Points, lonely);
    }
    // Each scene clears the project again, so the next test, or the next loop case in
    // NoiseFollowsTheActiveFlagsOfTheSettings, builds on an empty one.
    ~MciScene() { ResetProgramState(); }

    // The input uses all four images and this body. Every other field keeps its default, and the
    // tests change CreateImageCoordinates, ReportFile, Distances, LengthErrors or KeepRuns on the
    // returned copy.
    TIntersectionSimulationInput input(int runs) const
    {
        TIntersectionSimulationInput in;
        in.Runs = runs;
        in.Images = {1, 2, 3, 4};
        in.Object = body;
        return in;
    }
    // Every orientation exactly as it was.
    void expectOrientationsKept() const
    {
        // Exact equality on a sample of exterior values (X0, Kappa, one rotation element) and
        // interior values (Ck, A1). Any noise left behind in an orientation, however small, fails
        // the check, and the streamed index names the image.
        for (int i = 0; i < 4; ++i) {
            const ImageParameterSet& now = ProjectImages.Object(i)->Orientation;
            EXPECT_EQ(now.Exterior.X0, before[size_t(i)].Exterior.X0) << i;
            EXPECT_EQ(now.Exterior.Kappa, before[size_t(i)].Exterior.Kappa) << i;
            EXPECT_EQ(now.Exterior.RotationMatrix(1, 2), before[size_t(i)].Exterior.RotationMatrix(1, 2)) << i;
            EXPECT_EQ(now.Interior.Ck, before[size_t(i)].Interior.Ck) << i;
            EXPECT_EQ(now.Interior.A1, before[size_t(i)].Interior.A1) << i;
        }
    }
};

// Values are fixed; the three arguments decide only the switches and the group flags.
// PrincPtXNoise and PrincPtYNoise get flags but no value. A1Noise stays active in every result
// because the interior loop below leaves it out, so only the interior switch keeps it from adding
// noise.
FunctionParameters mciNoise(bool image, bool exterior, bool interior)
{
    FunctionParameters s;
    s.UseImageNoise = image;
    s.UseOrientationNoise = exterior;
    s.UseInteriorNoise = interior;
    s.SigmaXpic.Value = s.SigmaYpic.Value = 0.001;
    s.NoiseX0.Value = s.NoiseY0.Value = s.NoiseZ0.Value = 0.002;
    s.NoiseOmega.Value = s.NoisePhi.Value = s.NoiseKappa.Value = 1e-5;
    s.PrincDistNoise.Value = 0.001;
    s.A1Noise = {true, 1e-6};
    // The dialog's noise boxes set the active flags of their group with the switch.
    s.SigmaXpic.Active = s.SigmaYpic.Active = image;
    for (OptionalValue* v : {&s.NoiseX0, &s.NoiseY0, &s.NoiseZ0, &s.NoiseOmega, &s.NoisePhi, &s.NoiseKappa})
        v->Active = exterior;
    for (OptionalValue* v : {&s.PrincDistNoise, &s.PrincPtXNoise, &s.PrincPtYNoise})
        v->Active = interior;
    return s;
}

}  // namespace

TEST(IntersectionSimulation, NoiseOffAndSingleRunGiveZeroSigmas)
{
    MciScene scene;
    TIntersectionSimulationResult r;
    // A return of 0 means the simulation ran. Other tests expect 2018, 2019 and 1000 for the cases
    // that stop it.
    ASSERT_EQ(RunIntersectionSimulation(scene.input(5), mciNoise(false, false, false), r), 0);
    // More than ten points, so the loop below cannot pass vacuously on an empty result.
    ASSERT_GT(r.Points.size(), 10u);
    for (const TSimulatedPoint& p : r.Points) {
        EXPECT_EQ(p.Mean.SX, 0.0);
        EXPECT_EQ(p.Mean.SZ, 0.0);
        // Each of the five runs succeeded for every point.
        EXPECT_EQ(p.Successful, 5);
        EXPECT_NEAR(p.Nominal.SX, 0.0, 1e-6);  // noise-free rays meet at the nominal point
    }
    EXPECT_EQ(r.SX, 0.0);
    EXPECT_EQ(r.MaxError, 0.0);

    // One run with noise: no spread, the RMS is the deviation of that run.
    SeedProgramRandom(1);
    // With one run the mean is that run's point, so the spread is zero. Nominal.SX then holds the
    // signed deviation nominal X minus mean X of that single run.
    ASSERT_EQ(RunIntersectionSimulation(scene.input(1), mciNoise(true, true, true), r), 0);
    double squares = 0;
    for (const TSimulatedPoint& p : r.Points) {
        EXPECT_EQ(p.Mean.SX, 0.0);
        EXPECT_EQ(p.Mean.SY, 0.0);
        EXPECT_DOUBLE_EQ(p.Nominal.SX, p.Nominal.X - p.Mean.X);
        squares += p.Nominal.SX * p.Nominal.SX;
    }
    EXPECT_EQ(r.SX, 0.0);
    EXPECT_GT(r.RmsX, 0.0);
    // RmsX is the root of the mean squared deviation. For example, deviations 3 and 4 on two
    // points give sqrt(25 / 2), about 3.54.
    EXPECT_DOUBLE_EQ(r.RmsX, std::sqrt(squares / r.Points.size()));
    scene.expectOrientationsKept();
}

// A value gets noise only when its own setting is active: a switch with its flags off (set so in the
// options) adds nothing, and the orientation flags count only with their switch.
TEST(IntersectionSimulation, NoiseFollowsTheActiveFlagsOfTheSettings)
{
    // Each setter overwrites the whole settings object. spread says whether the run must show any
    // error, judged by MaxError above zero.
    struct Case {
        const char* name;
        std::function<void(FunctionParameters&)> set;
        bool spread;
    } cases[] = {
        {"image switch on, x and y flags off", [](FunctionParameters& s) {
             s = mciNoise(true, false, false);
             s.SigmaXpic.Active = s.SigmaYpic.Active = false;
         }, false},
        {"image flags on", [](FunctionParameters& s) { s = mciNoise(true, false, false); }, true},
        {"exterior switch on, its flags off", [](FunctionParameters& s) {
             s = mciNoise(false, true, false);
             for (OptionalValue* v : {&s.NoiseX0, &s.NoiseY0, &s.NoiseZ0, &s.NoiseOmega, &s.NoisePhi, &s.NoiseKappa})
                 v->Active = false;
         }, false},
        {"exterior flags on without the switch", [](FunctionParameters& s) {
             s = mciNoise(false, false, false);
             for (OptionalValue* v : {&s.NoiseX0, &s.NoiseY0, &s.NoiseZ0, &s.NoiseOmega, &s.NoisePhi, &s.NoiseKappa})
                 v->Active = true;
         }, false},
        {"interior switch on, c, xh, yh and A1 flags off", [](FunctionParameters& s) {
             s = mciNoise(false, false, true);
             s.PrincDistNoise.Active = s.PrincPtXNoise.Active = s.PrincPtYNoise.Active = s.A1Noise.Active = false;
         }, false},
        {"interior switch on, only c active", [](FunctionParameters& s) {
             s = mciNoise(false, false, true);
             s.PrincPtXNoise.Active = s.PrincPtYNoise.Active = s.A1Noise.Active = false;
         }, true},
    };
    // Every case builds its own scene and uses seed 3, so no case sees another's orientations or
    // draws.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MciScene scene;
        FunctionParameters settings;
        c.set(settings);
        SeedProgramRandom(3);
        TIntersectionSimulationResult r;
        ASSERT_EQ(RunIntersectionSimulation(scene.input(5), settings, r), 0);
        EXPECT_EQ(r.MaxError > 0.0, c.spread) << r.MaxError;
        scene.expectOrientationsKept();
    }
}

TEST(IntersectionSimulation, SeededRunsRepeatAndLeaveTheOrientations)
{
    MciScene scene;
    const FunctionParameters noise = mciNoise(true, true, true);
    TIntersectionSimulationResult a, b;
    // Seeding 42 before each run must give identical results. The comparisons are exact, not
    // within a tolerance.
    SeedProgramRandom(42);
    ASSERT_EQ(RunIntersectionSimulation(scene.input(30), noise, a), 0);
    // Checked between the runs, so the second run starts from the same orientations as the first.
    scene.expectOrientationsKept();
    SeedProgramRandom(42);
    ASSERT_EQ(RunIntersectionSimulation(scene.input(30), noise, b), 0);
    EXPECT_GT(a.SX, 0.0);
    EXPECT_GT(a.SZ, 0.0);
    EXPECT_EQ(a.SX, b.SX);
    EXPECT_EQ(a.RmsZ, b.RmsZ);
    EXPECT_EQ(a.MaxErrorPoint, b.MaxErrorPoint);
    ASSERT_EQ(a.Points.size(), b.Points.size());
    EXPECT_EQ(a.Points[3].Mean.Y, b.Points[3].Mean.Y);
    // Only the exterior orientation noisy: still a spread.
    ASSERT_EQ(RunIntersectionSimulation(scene.input(30), mciNoise(false, true, false), a), 0);
    EXPECT_GT(a.SX, 0.0);
    scene.expectOrientationsKept();
}

TEST(IntersectionSimulation, PointsSeenOnceAreLeftOutAndNamed)
{
    MciScene scene;
    TIntersectionSimulationInput in = scene.input(3);
    in.CreateImageCoordinates = false;  // the measured points: 9999 only in image 1
    TIntersectionSimulationResult r;
    // Three runs with image noise. 9999 has a single ray in every run.
    ASSERT_EQ(RunIntersectionSimulation(in, mciNoise(true, false, false), r), 0);
    for (const TSimulatedPoint& p : r.Points)
        EXPECT_NE(p.Mean.PointNumber, 9999);
    // 9999 appears once even though it failed in all three runs.
    ASSERT_EQ(r.PointsWithFailures, std::vector<int>{9999});
    // The arguments are the object name, the body's point count, the run count and the result. The
    // protocol's last line names the failed points.
    const QStringList lines = IntersectionSimulationProtocol(QStringLiteral("Field"), scene.body->Points->Count, 3, r);
    EXPECT_EQ(lines.last(), QStringLiteral("Points with failed runs = 9999"));
    // Projected points: 9999 lies where point 1001 lies, so it is seen by every image that sees that one.
    ASSERT_EQ(RunIntersectionSimulation(scene.input(2), mciNoise(true, false, false), r), 0);
    EXPECT_EQ(r.Points.back().Mean.PointNumber, 9999);

    // Fewer than two images, or no points: nothing runs.
    in.Images = {1};
    EXPECT_EQ(RunIntersectionSimulation(in, mciNoise(false, false, false), r), 2018);
    // A bare body has no point list, which gives 2019.
    TBodyRecord empty;
    in = scene.input(1);
    in.Object = &empty;
    EXPECT_EQ(RunIntersectionSimulation(in, mciNoise(false, false, false), r), 2019);
}

TEST(IntersectionSimulation, AbortLeavesProjectAndWritesNothing)
{
    MciScene scene;
    TempFolder folder;
    TIntersectionSimulationInput in = scene.input(100);
    in.ReportFile = folder.file(QString::fromLatin1(IntersectionSimulationReport));
    TIntersectionSimulationResult r;
    int calls = 0;
    // The callback receives runs done and total runs after each run. Returning false stops the
    // simulation: done 1 and 2 return true and done 3 returns false, so RunsDone is 3 and the call
    // returns 1000.
    EXPECT_EQ(RunIntersectionSimulation(in, mciNoise(true, true, true), r,
                                        [&](int done, int runs, qint64) {
                                            EXPECT_EQ(runs, 100);
                                            EXPECT_EQ(done, ++calls);
                                            return done < 3;
                                        }),
              1000);
    EXPECT_EQ(r.RunsDone, 3);
    // An aborted simulation leaves no points and no report file.
    EXPECT_TRUE(r.Points.empty());
    EXPECT_FALSE(QFile::exists(in.ReportFile));
    scene.expectOrientationsKept();
}

TEST(IntersectionSimulation, ProtocolUsesTheProgramsDecimalCharacter)
{
    MciScene scene;
    TempFolder folder;
    // A comma as decimal sign and four object decimals must show in the report, for example "sX =
    // 0," for the small spread that image noise alone gives.
    SetDecimalSign(QLatin1Char(','));
    LayoutSettings.DecimalsObject = 4;
    TIntersectionSimulationInput in = scene.input(10);
    in.ReportFile = folder.file(QString::fromLatin1(IntersectionSimulationReport));
    TIntersectionSimulationResult r;
    SeedProgramRandom(9);
    ASSERT_EQ(RunIntersectionSimulation(in, mciNoise(true, false, false), r), 0);
    // The report is read back and split on CRLF. The indexes checked below are the fixed line
    // positions of heading, object, point count, iterations, sX, worst point and RMS Z.
    const QStringList lines = QString::fromUtf8(folder.read(QString::fromLatin1(IntersectionSimulationReport)))
                                  .split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 16);
    EXPECT_EQ(lines[0], QStringLiteral("Result of Monte-Carlo simulation for Intersection"));
    EXPECT_EQ(lines[2], QStringLiteral("Object = Field"));
    EXPECT_EQ(lines[3], QStringLiteral("Number of points = ") + QString::number(scene.body->Points->Count));
    EXPECT_EQ(lines[5], QStringLiteral("Iterations = 10"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("sX = 0,"))) << lines[7].toStdString();
    EXPECT_TRUE(lines[7].contains(QStringLiteral("   Max. = 0,")));
    EXPECT_EQ(lines[11], QStringLiteral("at point no. = ") + QString::number(r.MaxErrorPoint));
    EXPECT_TRUE(lines[15].startsWith(QStringLiteral("RMS Z = ")));
    ResetDecimalSign();
}

TEST(IntersectionSimulation, DistanceErrorsOfTwoPointPolygons)
{
    MciScene scene;
    const XYZcoordinates& pts = scene.body->Points->Points;
    TIntersectionSimulationInput in = scene.input(20);
    in.LengthErrors = true;
    // Each entry holds a name, two point numbers and a flag. "off" has the flag cleared, and
    // "missing" names point 123456, which the body lacks. Both must end up invalid.
    in.Distances = {{QStringLiteral("d1"), pts[0].PointNumber, pts[5].PointNumber, true},
                    {QStringLiteral("off"), pts[1].PointNumber, pts[6].PointNumber, false},
                    {QStringLiteral("missing"), pts[2].PointNumber, 123456, true}};
    TIntersectionSimulationResult r;
    // Without noise, the distance between the two intersected points equals the nominal one, so
    // the mean deviation is about zero.
    ASSERT_EQ(RunIntersectionSimulation(in, mciNoise(false, false, false), r), 0);
    ASSERT_EQ(r.Distances.size(), 3u);
    EXPECT_TRUE(r.Distances[0].Valid);
    EXPECT_NEAR(r.Distances[0].MeanDeviation, 0.0, 1e-6);
    EXPECT_FALSE(r.Distances[1].Valid);
    EXPECT_FALSE(r.Distances[2].Valid);
    // Only the one valid distance counts as a row.
    EXPECT_EQ(r.DeviationRows, 1);
    SeedProgramRandom(4);
    ASSERT_EQ(RunIntersectionSimulation(in, mciNoise(true, false, false), r), 0);
    // Each of the 20 runs adds one deviation to d1.
    EXPECT_EQ(r.Distances[0].Count, 20);
    EXPECT_GT(r.Distances[0].Largest, 0.0);
    EXPECT_EQ(r.MaxDeviationName, QStringLiteral("d1"));
    // With d1 the only valid distance, the result's largest deviation, stored in MeanDeviation,
    // and its name both come from it.
    EXPECT_EQ(r.MeanDeviation, r.Distances[0].Largest);
    EXPECT_DOUBLE_EQ(r.Distances[0].MeanDeviation, r.Distances[0].Sum / 20);
}

TEST(IntersectionSimulation, NewObjectWithSigmaOrRmsAndTheRunsCloud)
{
    MciScene scene;
    TIntersectionSimulationInput in = scene.input(4);
    // KeepRuns keeps every run's points, so the cloud holds runs times points: 4 times the point
    // count.
    in.KeepRuns = true;
    TIntersectionSimulationResult r;
    SeedProgramRandom(2);
    ASSERT_EQ(RunIntersectionSimulation(in, mciNoise(true, false, false), r), 0);
    // The flags decide the stored values. Here the second argument false and the third true give
    // the mean coordinates and spreads plus the runs cloud.
    TBodyRecord* sigma = StoreSimulationObject(QStringLiteral("S"), false, true, r, nullptr);
    ASSERT_TRUE(sigma && sigma->Points && sigma->PointCloud);
    ASSERT_EQ(sigma->Points->Count, static_cast<int>(r.Points.size()));
    EXPECT_EQ(sigma->PointCloud->CloudCount, 4 * sigma->Points->Count);
    EXPECT_EQ(sigma->Points->Points[0].SX, r.Points[0].Mean.SX);
    EXPECT_EQ(sigma->Points->Points[0].X, r.Points[0].Mean.X);
    // The second argument true stores Nominal.SX, the signed nominal-minus-mean deviation, and
    // leaves out the cloud.
    TBodyRecord* rms = StoreSimulationObject(QStringLiteral("R"), true, false, r, nullptr);
    ASSERT_TRUE(rms && rms->Points);
    EXPECT_FALSE(rms->PointCloud);
    EXPECT_EQ(rms->Points->Points[0].SX, r.Points[0].Nominal.SX);  // signed nominal - mean
    // A second object named R is refused with a null pointer.
    EXPECT_EQ(StoreSimulationObject(QStringLiteral("R"), true, false, r, nullptr), nullptr);  // name taken
}

// The new object's copies of the source polygons are its own: their points are its points, and
// deleting the source object leaves none of them pointing at it.
TEST(IntersectionSimulation, NewObjectPolygonsBelongToTheNewObject)
{
    MciScene scene;
    const XYZcoordinates& pts = scene.body->Points->Points;
    // Two polygons join points k and k + 5, for k = 0 and 1.
    scene.body->Polygons = std::make_unique<TPolygonList>();
    for (int k = 0; k < 2; ++k) {
        auto polygon = std::make_unique<TPolygonRecord>(0, scene.body, GraphStyle{});
        AddPolygonPoint(*polygon, pts[size_t(k)].PointNumber);
        AddPolygonPoint(*polygon, pts[size_t(k) + 5].PointNumber);
        AddPolygon(*scene.body->Polygons, std::move(polygon), true);
    }
    TIntersectionSimulationResult r;
    ASSERT_EQ(RunIntersectionSimulation(scene.input(1), mciNoise(false, false, false), r), 0);
    // Passing the source body copies its polygons into the new object.
    TBodyRecord* made = StoreSimulationObject(QStringLiteral("Copy"), false, false, r, scene.body);
    ASSERT_TRUE(made && made->Polygons);
    ASSERT_EQ(made->Polygons->Count(), 2);
    TBodyRecord* source = nullptr;
    // GetBody returns the body's index, which DeleteProjectObject needs.
    const int index = ProjectObjects.GetBody(QStringLiteral("Field"), source);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(DeleteProjectObject(index));
    for (int i = 0; i < made->Polygons->Count(); ++i) {
        const TPolygonRecord* polygon = made->Polygons->Object(i);
        // Owner must be the new object. The check that follows stops the loop from reading the
        // deleted one.
        EXPECT_EQ(polygon->Owner, made) << i;
        if (polygon->Owner != made)
            continue;  // the deleted body is not read
        ObjectPointRecord a, b;
        ASSERT_GE(FindPointXYZ(*made->Points, polygon->PointNumbers[0], a), 0);
        ASSERT_GE(FindPointXYZ(*made->Points, polygon->PointNumbers[1], b), 0);
        // The polygon length is compared with the distance between its two points as found in the
        // new object's own list. A polygon still reading the source's points would fail here.
        EXPECT_NEAR(ComputePolygonLength(*polygon), DistancePointsXYZ(a, b), 1e-9) << i;
    }
}

TEST(IntersectionSimulation, RemainingTime)
{
    // A point as decimal sign, so the seconds field prints as in the expected texts whatever an
    // earlier test set.
    SetDecimalSign(QLatin1Char('.'));
    struct Case {
        qint64 elapsed;
        int done, runs;
        const char* text;
    };
    // In the second case, 2000 over 2 done runs is 1000 per run, and the 60 runs left give 60000,
    // shown as one minute. The last case has no run done yet and still gives zero time.
    for (const Case c : {Case{1000, 1, 1, "0h 0m 0.00s"}, Case{2000, 2, 62, "0h 1m 0.00s"},
                         Case{1500, 1, 2402, "1h 0m 1.00s"}, Case{0, 0, 5, "0h 0m 0.00s"}})
        EXPECT_EQ(RemainingTimeText(c.elapsed, c.done, c.runs), QString::fromLatin1(c.text)) << c.text;
    ResetDecimalSign();
}

TEST(IntersectionSimulation, PointsNearTheNegativeFormatEdgeAreKept)
{
    // Clears whatever an earlier test left, so these two images are the only ones.
    ResetProgramState();
    // Two vertical images 1000 above the ground, c = 50, format +-18 x +-12: x' = (X - X0) / 20.
    for (int k = 0; k < 2; ++k) {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = k + 1;
        InteriorOrientation& io = image->Orientation.Interior;
        io.Ck = -50;
        io.FormatXmin = -18;
        io.FormatXmax = 18;
        io.FormatYmin = -12;
        io.FormatYmax = 12;
        // Image 2 at X0 -100 sees point 7 at (-340 + 100) / 20 = -12, well inside its format. Only
        // image 1 tests the negative edge.
        image->Orientation.Exterior.X0 = k == 0 ? 0.0 : -100.0;
        image->Orientation.Exterior.Z0 = 1000;
        AddImageRecord(ProjectImages, std::move(image), false);
    }
    TBodyRecord* body = ProjectObjects.NewBody(QStringLiteral("Edge"));
    body->Points = std::make_unique<TCoordinateListXYZ>(body);
    ObjectPointRecord p;
    SetObjectPoint(7, p, -340, 0, 0);  // x' = -17 in image 1: inside, though beyond 0.9 of the minimum
    AddPointXYZ(*body->Points, p);
    TIntersectionSimulationInput in;
    in.Images = {1, 2};
    in.Object = body;
    TIntersectionSimulationResult r;
    // Default settings and the default run count.
    ASSERT_EQ(RunIntersectionSimulation(in, FunctionParameters{}, r), 0);
    // Both images created an image point for point 7: a point near, but inside, the edge is not
    // dropped.
    EXPECT_EQ(r.ImagePoints, 2);
    ASSERT_EQ(r.Points.size(), 1u);
    EXPECT_NEAR(r.Points[0].Mean.X, -340.0, 1e-6);
    ResetProgramState();
}
