// The simulations against the truth they are made from, on copies of the facade and the demo: without
// noise every Monte-Carlo run gives back the true orientation, point and pose; simulated image
// coordinates are the facade's image points; exposure points are where the moving camera's shutter
// meets the point; ellipse centres are those of the exact projected circles; designed blocks overlap as
// asked; the optics calculator gives its worked example's numbers and its inverse calculations give them
// back; a rendered image shows the targets where the other image's orientation puts them. Each case runs
// the functions its dialog calls with the dialog's options; TEVO_PRINT_TRUTH=1 prints the table of cases.

#include "Bodies.h"
#include "CameraModel.h"
#include "CameraRecord.h"
#include "DemoProject.h"
#include "EllipseSimulation.h"
#include "ExampleOracle.h"
#include "ExposureModel.h"
#include "Geometry.h"
#include "ImageConfiguration.h"
#include "ImageCoordinateSimulation.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "IntersectionSimulation.h"
#include "Matrix33.h"
#include "NoiseSimulation.h"
#include "ObjectPoints.h"
#include "Optics.h"
#include "PictureChecks.h"
#include "PointCloud.h"
#include "PointMakers.h"
#include "ProgramState.h"
#include "Random.h"
#include "ResectionSimulation.h"
#include "Rotations.h"
#include "Settings.h"
#include "SixDofSimulation.h"
#include "SyntheticRenderer.h"
#include "TestPatterns.h"
#include "TestSupport.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace simtruth {

constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180.0;

class SimulationTruth : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetParameterFile();
        SeedProgramRandom(121);
    }
    void TearDown() override
    {
        ResetProgramState();
        ResetParameterFile();
    }
    TempFolder folder;
};

TBodyRecord& body(const char* name)
{
    TBodyRecord* b = nullptr;
    ProjectObjects.GetBody(QString::fromLatin1(name), b);
    EXPECT_TRUE(b && b->Points) << name;
    return *b;
}

ObjectPointRecord target(int number)
{
    const FacadeTarget* t = FindFacadeTarget(number);
    return MakeObjectPoint(number, t->X, t->Y, t->Z);
}

// The largest deviation of a run's six values from an orientation: positions (mm) and angles (rad).
void poseDeviation(const double* values, const ExteriorOrientation& e, double& position, double& angle)
{
    position = std::max({std::fabs(values[0] - e.X0), std::fabs(values[1] - e.Y0), std::fabs(values[2] - e.Z0)});
    angle = std::max({std::fabs(values[3] - e.Omega), std::fabs(values[4] - e.Phi), std::fabs(values[5] - e.Kappa)});
}

// No noise anywhere: every switch and every sigma of the settings off.
void noNoise(FunctionParameters& f)
{
    f.UseImageNoise = f.UseOrientationNoise = f.UseInteriorNoise = f.UseObjectNoise = 0;
    for (OptionalValue* v : {&f.SigmaXpic, &f.SigmaYpic, &f.SigmaXref, &f.SigmaYref, &f.SigmaZref, &f.SigmaXloc,
                             &f.NoiseX0, &f.NoiseY0, &f.NoiseZ0, &f.NoiseOmega, &f.NoisePhi, &f.NoiseKappa,
                             &f.PrincDistNoise, &f.PrincPtXNoise, &f.PrincPtYNoise, &f.A1Noise, &f.A2Noise, &f.A3Noise,
                             &f.B1Noise, &f.B2Noise, &f.C1Noise, &f.C2Noise})
        *v = OptionalValue{false, 0.0};
}

// The 2 x 2 part, the linear and the constant terms of a conic x^T M x = 0 in image coordinates;
// its centre and semi-axes.
struct Conic {
    double CentreX = 0, CentreY = 0, A = 0, B = 0;
};

// The image of the circle (centre c, radius r, in the plane spanned by the unit vectors u and v) in
// the image: the exact ellipse of the central projection, from the circle's conic carried by the
// plane-to-image homography.
Conic projectedCircle(const ImageParameterSet& set, const Vector3& c, const Vector3& u, const Vector3& v, double r)
{
    const ExteriorOrientation& e = set.Exterior;
    const double ck = set.Interior.Ck;
    const auto camera = [&](const Vector3& d, double out[3]) {
        Vector3 q;
        Matrix33Atx(e.RotationMatrix, d, q);
        out[0] = ck * q.X;
        out[1] = ck * q.Y;
        out[2] = q.Z;
    };
    double H[3][3];
    double col[3];
    camera(u, col);
    for (int i = 0; i < 3; ++i)
        H[i][0] = col[i];
    camera(v, col);
    for (int i = 0; i < 3; ++i)
        H[i][1] = col[i];
    camera(Vector3{c.X - e.X0, c.Y - e.Y0, c.Z - e.Z0}, col);
    for (int i = 0; i < 3; ++i)
        H[i][2] = col[i];
    // G = H^-1 by the adjugate; the image conic M = G^T diag(1, 1, -r^2) G.
    double G[3][3];
    const double det = H[0][0] * (H[1][1] * H[2][2] - H[1][2] * H[2][1]) -
                       H[0][1] * (H[1][0] * H[2][2] - H[1][2] * H[2][0]) +
                       H[0][2] * (H[1][0] * H[2][1] - H[1][1] * H[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3, p = (i + 1) % 3, q = (i + 2) % 3;
            G[i][j] = (H[a][p] * H[b][q] - H[a][q] * H[b][p]) / det;
        }
    const double Q[3] = {1, 1, -r * r};
    double M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            M[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                M[i][j] += G[k][i] * Q[k] * G[k][j];
        }
    Conic conic;
    const double a = M[0][0], b = M[0][1], d = M[1][1];
    const double detA = a * d - b * b;
    conic.CentreX = (-M[0][2] * d + M[1][2] * b) / detA;
    conic.CentreY = (-M[1][2] * a + M[0][2] * b) / detA;
    const double x0 = conic.CentreX, y0 = conic.CentreY;
    const double f = a * x0 * x0 + 2 * b * x0 * y0 + d * y0 * y0 + 2 * M[0][2] * x0 + 2 * M[1][2] * y0 + M[2][2];
    const double t = std::sqrt((a - d) * (a - d) + 4 * b * b);
    const double l1 = (a + d + t) / 2, l2 = (a + d - t) / 2;
    conic.A = std::sqrt(-f / l2);
    conic.B = std::sqrt(-f / l1);
    if (conic.A < conic.B)
        std::swap(conic.A, conic.B);
    return conic;
}

// The image of a sphere's outline: the cone of rays tangent to the sphere, (d . C)^2 = |d|^2 (|C|^2 - r^2)
// for the ray directions d = (x, y, c) and the centre C in the camera's frame.
Conic projectedSphere(const ImageParameterSet& set, const Vector3& centre, double r)
{
    const ExteriorOrientation& e = set.Exterior;
    Vector3 C;
    Matrix33Atx(e.RotationMatrix, Vector3{centre.X - e.X0, centre.Y - e.Y0, centre.Z - e.Z0}, C);
    const double c[3] = {C.X, C.Y, C.Z}, k = C.X * C.X + C.Y * C.Y + C.Z * C.Z - r * r;
    const double s[3] = {1, 1, set.Interior.Ck};
    double M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = s[i] * s[j] * (c[i] * c[j] - (i == j ? k : 0.0));
    Conic conic;
    const double a = M[0][0], b = M[0][1], d = M[1][1];
    const double detA = a * d - b * b;
    conic.CentreX = (-M[0][2] * d + M[1][2] * b) / detA;
    conic.CentreY = (-M[1][2] * a + M[0][2] * b) / detA;
    return conic;
}

}  // namespace simtruth

using namespace simtruth;

TEST_F(SimulationTruth, WithoutNoiseEverySimulationGivesBackTheFacadeAndTheDemo)
{
    TruthRows rows;
    const auto row = [&rows](const std::string& c, const std::string& q, double truth, double result, double tol) {
        rows.push_back(TruthRow{c, q, truth, result, tol});
    };

    // ---- The demo: the worksheet's resection simulation and the new points ------------------------
    {
        const QString demo = CopyDemoProject(folder);
        ASSERT_EQ(OpenExampleCopy(demo, false), 0);
        noNoise(FunctionSettings);
        TBodyRecord& control = body("Control points");
        TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
        ASSERT_TRUE(image2);
        // Worksheet 7, step 3: the demo as it comes, "Create" unticked, Mean values: the runs lie on
        // the true station (1000, 750, 100) + 0.8 ((3300, -1500, 3100) - (1000, 750, 100)).
        TResectionSimulationInput input;
        input.Image = image2;
        input.Reference = control.Points.get();
        for (const ObjectPointRecord& p : control.Points->Points)
            input.Numbers.push_back(p.PointNumber);
        input.CreateImagePoints = false;
        input.Corrections = LayoutSettings.ImageCorrections;
        input.Count = 3;
        std::vector<TResectionRunValues> runs;
        row("Demo resection sim., image 2, Create off", "status", 0, RunResectionSimulation(input, runs), 0);
        const TResectionStatistics s = ComputeResectionStatistics(runs, image2->Orientation.Exterior, true);
        row("Demo resection sim., image 2, Create off", "mean X0 (mm)", 2840, s.Mean[0], 0.5);
        row("Demo resection sim., image 2, Create off", "mean Y0 (mm)", -1050, s.Mean[1], 0.5);
        row("Demo resection sim., image 2, Create off", "mean Z0 (mm)", 2500, s.Mean[2], 0.5);
        row("Demo resection sim., image 2, Create off", "Sigma X0 about the mean (mm)", 0, s.Sigma[0], 1e-9);
        // With the worksheet's 0.002 mm of image noise the runs scatter about the truth: their mean
        // lies within four standard errors of it.
        input.ImageX = input.ImageY = OptionalValue{true, 0.002};
        input.Count = 400;
        RunResectionSimulation(input, runs);
        const TResectionStatistics noisy = ComputeResectionStatistics(runs, image2->Orientation.Exterior, true);
        row("Demo resection sim., image 2, 0.002 mm, N 400", "mean X0 (mm), 4 standard errors", 2840, noisy.Mean[0],
            0.5 + 4 * noisy.Sigma[0] / std::sqrt(400.0));
        // "Nominal - Measured" adds the stored orientation's offset to the scatter: m^2 = s^2 + bias^2.
        const TResectionStatistics nominal = ComputeResectionStatistics(runs, image2->Orientation.Exterior, false);
        const double bias = noisy.Mean[0] - image2->Orientation.Exterior.X0;
        row("Demo resection sim., image 2, 0.002 mm, N 400", "Nominal - Measured Sigma X0 (mm)",
            std::sqrt(noisy.Sigma[0] * noisy.Sigma[0] + bias * bias), nominal.Sigma[0], 1e-6);
        // DLT needs six points: five give 2003 before the first run completes.
        input.Method = 0;
        input.Numbers.resize(5);
        input.ImageX = input.ImageY = OptionalValue{};
        row("Demo resection sim., DLT with 5 points", "status (2003 too few)", 2003,
            RunResectionSimulation(input, runs), 0);

        // The new points intersected from the four images oriented on the control points (the
        // user's road), measured image points, no noise: the new points' true coordinates.
        for (int i = 0; i < ProjectImages.Count(); ++i)
            ResectOnControlPoints(*ProjectImages.Object(i), control);
        TIntersectionSimulationInput mc;
        mc.Runs = 2;
        mc.Images = {1, 2, 3, 4};
        mc.Object = &body("New points");
        mc.CreateImageCoordinates = false;
        mc.CorrectDistortion = true;
        TIntersectionSimulationResult r;
        row("Demo intersection sim., measured points", "status", 0,
            RunIntersectionSimulation(mc, FunctionSettings, r), 0);
        double worst = r.Points.size() == 16 ? 0 : 1e9;
        for (const TSimulatedPoint& p : r.Points)
            worst = std::max(worst, std::hypot(p.Nominal.SX, p.Nominal.SY, p.Nominal.SZ));
        row("Demo intersection sim., measured points", "largest nominal - mean of 16 points (mm)", 0, worst, 0.5);
        ResetProgramState();
    }

    // ---- The facade with the orientations its pictures were rendered with ------------------------
    const QString facade = CopyExampleProject(folder, QStringLiteral("facade"));
    ASSERT_EQ(OpenExampleCopy(facade, false), 0);
    ASSERT_TRUE(UseTrueFacadeOrientations(facade));
    noNoise(FunctionSettings);
    TBodyRecord& control = body("Control points");
    TBodyRecord& check = body("Check points");
    const uint16_t corrections = LayoutSettings.ImageCorrections;
    TImageRecord* image2 = GetImageRecord(ProjectImages, 2);
    TImageRecord* image7 = GetImageRecord(ProjectImages, 7);
    TImageRecord* image8 = GetImageRecord(ProjectImages, 8);
    ASSERT_TRUE(image2 && image7 && image8);
    const ExteriorOrientation true2 = image2->Orientation.Exterior;

    // ---- Resection simulation: every method and option, no noise ----------------------------------
    {
        // The scatter a method shows on the measured points under image noise of their rounding to
        // 0.0001 mm (standard deviation 0.0001 / sqrt 12): four of it is the tolerance of measured points.
        const auto roundingScatter = [&](int method, double& position, double& angle) {
            TResectionSimulationInput input;
            input.Image = image2;
            input.Reference = control.Points.get();
            for (const ObjectPointRecord& p : control.Points->Points)
                if (ImagePointRecord q; FindPointXY(*image2->ImagePoints, p.PointNumber, q) >= 0)
                    input.Numbers.push_back(p.PointNumber);
            input.Method = method;
            input.ImageX = input.ImageY = OptionalValue{true, 0.0001 / std::sqrt(12.0)};
            input.Count = 300;
            std::vector<TResectionRunValues> runs;
            RunResectionSimulation(input, runs);
            const TResectionStatistics s = ComputeResectionStatistics(runs, true2, true);
            position = 4 * std::max({s.Sigma[0], s.Sigma[1], s.Sigma[2]});
            angle = 4 * std::max({s.Sigma[3], s.Sigma[4], s.Sigma[5]});
        };
        double resectionPosition = 0, resectionAngle = 0, dltPosition = 0, dltAngle = 0;
        roundingScatter(1, resectionPosition, resectionAngle);
        roundingScatter(0, dltPosition, dltAngle);
        // Distortion put on and taken off again by iteration to 1e-6 mm: a few micrometres at 13 m.
        const double iterated = 0.005;
        const struct {
            const char* Name;
            int Method;
            bool Create, Distortion, Interior;
            double Position, Angle;  // tolerances (mm, rad)
        } cases[] = {
            {"Resection sim. image 2, Resection, Create", 1, true, false, false, 1e-6, 1e-9},
            {"Resection sim. image 2, DLT, Create", 0, true, false, false, 1e-6, 1e-9},
            {"Resection sim. image 2, Resection, Create, Apply distortion", 1, true, true, false, iterated, 1e-7},
            {"Resection sim. image 2, Resection, camera noise 0", 1, true, false, true, 1e-6, 1e-9},
            {"Resection sim. image 2, Resection, measured points", 1, false, false, false, resectionPosition,
             resectionAngle},
            {"Resection sim. image 2, DLT, measured points", 0, false, false, false, dltPosition, dltAngle},
        };
        for (const auto& c : cases) {
            TResectionSimulationInput input;
            input.Image = image2;
            input.Reference = control.Points.get();
            for (const ObjectPointRecord& p : control.Points->Points)
                input.Numbers.push_back(p.PointNumber);
            input.Method = c.Method;
            input.CreateImagePoints = c.Create;
            input.ApplyDistortion = c.Distortion;
            input.InteriorNoise = c.Interior;
            input.Corrections = corrections;
            input.Count = 3;
            std::vector<TResectionRunValues> runs;
            const int status = RunResectionSimulation(input, runs);
            row(c.Name, "status", 0, status, 0);
            const TResectionStatistics s = ComputeResectionStatistics(runs, true2, false);
            double position = 1e9, angle = 1e9;
            if (status == 0)
                poseDeviation(s.Mean.data(), true2, position, angle);
            row(c.Name, "mean X0 Y0 Z0, largest error (mm)", 0, position, c.Position);
            row(c.Name, "mean omega phi kappa, largest error (rad)", 0, angle, c.Angle);
            row(c.Name, "span X0 (mm)", 0, status == 0 ? s.Span(0) : 1e9, c.Create ? 1e-6 : 1e-9);
        }
    }

    // ---- Intersection simulation --------------------------------------------------------------------
    {
        const struct {
            const char* Name;
            bool Create, Apply, Correct, Exterior;
            double Tolerance;
        } cases[] = {
            {"Intersection sim. images 1-8, Create", true, false, false, false, 1e-6},
            // Distortion put on and taken off again by iteration to 1e-6 mm.
            {"Intersection sim. images 1-8, Create, Apply + Correct distortion", true, true, true, false, 0.005},
            {"Intersection sim. images 1-8, Create, orientation noise 0", true, false, false, true, 1e-6},
            {"Intersection sim. images 1-8, measured points, Correct distortion", false, false, true, false, 1.0},
        };
        for (const auto& c : cases) {
            FunctionParameters settings = FunctionSettings;
            settings.UseOrientationNoise = c.Exterior;
            TIntersectionSimulationInput input;
            input.Runs = 2;
            input.Images = {1, 2, 3, 4, 5, 6, 7, 8};
            input.Object = &check;
            input.CreateImageCoordinates = c.Create;
            input.ApplyDistortion = c.Apply;
            input.CorrectDistortion = c.Correct;
            TIntersectionSimulationResult r;
            row(c.Name, "status", 0, RunIntersectionSimulation(input, settings, r), 0);
            double worst = r.Points.size() == 10 ? 0 : 1e9;
            for (const TSimulatedPoint& p : r.Points) {
                const FacadeTarget* t = FindFacadeTarget(p.Mean.PointNumber);
                worst = std::max(worst, std::hypot(p.Mean.X - t->X, p.Mean.Y - t->Y, p.Mean.Z - t->Z));
            }
            row(c.Name, "largest distance of 10 means from the targets (mm)", 0, worst, c.Tolerance);
            row(c.Name, "sX sY sZ over the points (mm)", 0, std::max({r.SX, r.SY, r.SZ}), 1e-9);
        }
        // Length measuring errors: two-point polygons of the check points keep their lengths.
        TBodyRecord* bars = ProjectObjects.NewBody(QStringLiteral("Bars"));
        CopyBodyRecord(check, bars);
        bars->Body = QStringLiteral("Bars");
        TIntersectionSimulationInput input;
        input.Runs = 2;
        input.Images = {1, 2, 3, 4, 5, 6, 7, 8};
        input.Object = bars;
        input.LengthErrors = true;
        input.Distances = {{QStringLiteral("101-105"), 101, 105, true}, {QStringLiteral("107-110"), 107, 110, true}};
        TIntersectionSimulationResult r;
        RunIntersectionSimulation(input, FunctionSettings, r);
        const double nominal = std::hypot(7200.0 - 6000.0, 6150.0 - 8650.0);
        row("Intersection sim., length errors 101-105", "nominal length (mm)", nominal,
            r.Distances.empty() ? 0 : r.Distances[0].Nominal, 1e-9);
        row("Intersection sim., length errors 101-105", "dL (mm)", 0,
            r.Distances.empty() ? 1e9 : r.Distances[0].MeanDeviation, 1e-6);
        row("Intersection sim., length errors", "Max. Dev. (mm)", 0, r.MaxDeviation, 1e-6);
        // The result as a new object ("Sigma"): the means with their zero scatter.
        TBodyRecord* stored = StoreSimulationObject(QStringLiteral("SimuObjekt"), false, false, r, nullptr);
        double worst = stored && stored->Points && stored->Points->Count == 10 ? 0 : 1e9;
        for (const ObjectPointRecord& p : stored && stored->Points ? stored->Points->Points : XYZcoordinates{}) {
            const FacadeTarget* t = FindFacadeTarget(p.PointNumber);
            worst = std::max(worst, std::hypot(p.X - t->X, p.Y - t->Y, p.Z - t->Z) + std::hypot(p.SX, p.SY, p.SZ));
        }
        row("Intersection sim., new object SimuObjekt (Sigma)", "largest error of the stored points (mm)", 0, worst,
            1e-6);
        // "RMS" with "Alle speichern": the differences as deviations, every run's point in the cloud.
        input.KeepRuns = true;
        RunIntersectionSimulation(input, FunctionSettings, r);
        TBodyRecord* runsKept = StoreSimulationObject(QStringLiteral("SimuObjekt RMS"), true, true, r, bars);
        row("Intersection sim., new object RMS, Alle speichern", "cloud points (2 runs x 10)", 20,
            runsKept && runsKept->PointCloud ? CloudPointsInUse(*runsKept->PointCloud) : 0, 0);
        double cloudOff = runsKept && runsKept->PointCloud ? 0 : 1e9;
        for (int i = 0; runsKept && runsKept->PointCloud && i < CloudPointsInUse(*runsKept->PointCloud); ++i) {
            const PointCloudPoint& q = runsKept->PointCloud->CloudPoints[size_t(i)];
            double nearest = 1e9;
            for (const FacadeTarget& t : FacadeTargets())
                nearest = std::min(nearest, std::hypot(q.X - t.X, q.Y - t.Y, q.Z - t.Z));
            cloudOff = std::max(cloudOff, nearest);
        }
        row("Intersection sim., new object RMS, Alle speichern", "largest cloud point off its target (mm)", 0, cloudOff,
            1e-6);
    }

    // ---- Six degrees of freedom: a probe with targets (the check points) and a tip -------------------
    {
        TBodyRecord* locator = ProjectObjects.NewBody(QStringLiteral("Probe"));
        locator->Points = std::make_unique<TCoordinateListXYZ>(locator);
        for (const ObjectPointRecord& p : check.Points->Points)
            AddPointXYZ(*locator->Points, p);
        ObjectPointRecord tip = MakeObjectPoint(200, 6000, -500, 2000);
        tip.PointCode = 1;
        AddPointXYZ(*locator->Points, tip);
        const double pose[6] = {120, -80, 45, 1.5 * degree, -2 * degree, 0.8 * degree};
        const ExteriorOrientation nominal = SixDofNominalPose(pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
        ObjectPointRecord tipMoved;
        TransformObjectPoint(tip, nominal, tipMoved);
        // The tip moved by the pose by hand: T + M p.
        const Matrix3x3& M = nominal.RotationMatrix;
        const double tipTruth[3] = {pose[0] + M(1, 1) * 6000 + M(1, 2) * -500 + M(1, 3) * 2000,
                                    pose[1] + M(2, 1) * 6000 + M(2, 2) * -500 + M(2, 3) * 2000,
                                    pose[2] + M(3, 1) * 6000 + M(3, 2) * -500 + M(3, 3) * 2000};
        const struct {
            const char* Name;
            bool ResectionOnly, Distortion, Initial;
        } cases[] = {
            {"6DOF image 2, probe moved, Initial values", false, false, true},
            {"6DOF image 2, probe moved, Apply distortion", false, true, true},
            {"6DOF image 2, probe moved, no Initial values", false, false, false},
            {"6DOF image 2, Resection only, pose 0", true, false, true},
        };
        for (const auto& c : cases) {
            TImageRecord work;
            work.ImageNumber = 2;
            work.Orientation = image2->Orientation;
            work.Camera = image2->Camera;
            TSixDofInput input;
            input.Image = &work;
            input.ReferenceImage = control.Points.get();
            input.LocatorImage = c.ResectionOnly ? control.Points.get() : locator->Points.get();
            input.Nominal = c.ResectionOnly ? SixDofNominalPose(0, 0, 0, 0, 0, 0) : nominal;
            input.HasTip = !c.ResectionOnly;
            input.Tip = Vector3{tip.X, tip.Y, tip.Z};
            input.ApplyDistortion = c.Distortion;
            input.InitialValues = c.Initial;
            input.Corrections = corrections;
            input.Count = 3;
            std::vector<TSixDofRun> runs;
            const int status = CalculateSixDof(input, runs);
            row(c.Name, "status", 0, status, 0);
            const TSixDofStatistics s = ComputeSixDofStatistics(runs);
            double position = 1e9, angle = 1e9;
            if (status == 0)
                poseDeviation(s.Mean.data(), input.Nominal, position, angle);
            // With distortion it is put on and taken off again by iteration to 1e-6 mm.
            row(c.Name, "pose X0 Y0 Z0, largest error (mm)", 0, position, c.Distortion ? 0.005 : 1e-6);
            row(c.Name, "pose omega phi kappa, largest error (rad)", 0, angle, c.Distortion ? 1e-7 : 1e-9);
            if (!c.ResectionOnly)
                row(c.Name, "probing tip, distance from T + M p (mm)", 0,
                    status == 0 ? std::hypot(s.TipMean[0] - tipTruth[0], s.TipMean[1] - tipTruth[1],
                                             s.TipMean[2] - tipTruth[2])
                                : 1e9,
                    c.Distortion ? 0.005 : 1e-6);
        }
        (void)tipMoved;
        // The locator "For object coordinates" is the probe shifted by s = (10, 0, 0) in its own frame:
        // the pose takes it from there, T - M s.
        TBodyRecord* shifted = ProjectObjects.NewBody(QStringLiteral("Probe shifted"));
        shifted->Points = std::make_unique<TCoordinateListXYZ>(shifted);
        for (ObjectPointRecord p : locator->Points->Points) {
            p.X += 10;
            AddPointXYZ(*shifted->Points, p);
        }
        TImageRecord work;
        work.ImageNumber = 2;
        work.Orientation = image2->Orientation;
        work.Camera = image2->Camera;
        TSixDofInput input;
        input.Image = &work;
        input.ReferenceImage = control.Points.get();
        input.LocatorImage = locator->Points.get();
        input.LocatorObject = shifted->Points.get();
        input.Nominal = nominal;
        input.Corrections = corrections;
        input.Count = 2;
        std::vector<TSixDofRun> runs;
        const int status = CalculateSixDof(input, runs);
        const TSixDofStatistics st = ComputeSixDofStatistics(runs);
        row("6DOF, locator for object coordinates shifted 10 mm", "status", 0, status, 0);
        row("6DOF, locator for object coordinates shifted 10 mm", "pose X0 Y0 Z0 from T - M s, largest (mm)", 0,
            status == 0 ? std::max({std::fabs(st.Mean[0] - (pose[0] - 10 * M(1, 1))),
                                    std::fabs(st.Mean[1] - (pose[1] - 10 * M(2, 1))),
                                    std::fabs(st.Mean[2] - (pose[2] - 10 * M(3, 1)))})
                        : 1e9,
            1e-6);
    }

    // ---- Noise ----------------------------------------------------------------------------------------
    {
        // Sigma 0: everything stays, every element is counted; uniform errors stay within sigma;
        // Gaussian ones scatter with sigma.
        std::vector<TImageRecord*> images;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            images.push_back(ProjectImages.Object(i));
        std::vector<TCoordinateListXY> before;
        for (TImageRecord* image : images)
            before.push_back(*image->ImagePoints);
        int total = 0;
        for (TImageRecord* image : images)
            total += image->ImagePoints->Count;
        const auto largestChange = [&] {
            double largest = 0, sum = 0, squares = 0;
            int n = 0;
            for (size_t k = 0; k < images.size(); ++k)
                for (size_t j = 0; j < images[k]->ImagePoints->Points.size(); ++j)
                    for (const double d : {images[k]->ImagePoints->Points[j].X - before[k].Points[j].X,
                                           images[k]->ImagePoints->Points[j].Y - before[k].Points[j].Y}) {
                        largest = std::max(largest, std::fabs(d));
                        sum += d;
                        squares += d * d;
                        ++n;
                    }
            return std::array<double, 3>{largest, sum / n, std::sqrt(squares / n)};
        };
        FunctionParameters settings = FunctionSettings;
        TNoiseRequest request;
        request.Mode = NoiseImageCoordinates;
        settings.SigmaXpic.Value = settings.SigmaYpic.Value = 0.0;
        row("Noise, image coordinates, sigma 0", "elements processed", total,
            ApplyNoise(request, images, {}, settings), 0);
        row("Noise, image coordinates, sigma 0", "largest change (mm)", 0, largestChange()[0], 0);
        settings.SigmaXpic.Value = settings.SigmaYpic.Value = 0.001;
        request.Gaussian = false;
        ApplyNoise(request, images, {}, settings);
        row("Noise, image coordinates, uniform 0.001", "largest change (mm), at most sigma", 0.0005, largestChange()[0],
            0.0005);
        for (size_t k = 0; k < images.size(); ++k)
            *images[k]->ImagePoints = before[k];
        request.Gaussian = true;
        ApplyNoise(request, images, {}, settings);
        const std::array<double, 3> g = largestChange();
        row("Noise, image coordinates, Gaussian 0.001", "RMS of " + std::to_string(2 * total) + " errors (mm)", 0.001,
            g[2], 0.00015);
        row("Noise, image coordinates, Gaussian 0.001", "mean error (mm)", 0, g[1], 0.0002);
        for (size_t k = 0; k < images.size(); ++k)
            *images[k]->ImagePoints = before[k];
        // Exterior orientation, sigma 0: angles kept and the matrix rebuilt from them.
        request.Mode = NoiseExteriorOrientation;
        row("Noise, exterior orientation, images 7 and 8", "elements processed", 2,
            ApplyNoise(request, {image7, image8}, {}, settings), 0);
        Matrix3x3 R;
        RotationMatrix(R, 0, image7->Orientation.Exterior.Omega, image7->Orientation.Exterior.Phi,
                       image7->Orientation.Exterior.Kappa);
        double off = 0;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                off = std::max(off, std::fabs(R(i, j) - image7->Orientation.Exterior.RotationMatrix(i, j)));
        row("Noise, exterior orientation, sigma 0", "matrix of the angles, largest difference", 0, off, 1e-12);
        // Object coordinates, uniform 1 mm: every point within 1 mm, each object with points one element.
        TBodyRecord* noisy = ProjectObjects.NewBody(QStringLiteral("Noisy check points"));
        CopyBodyRecord(check, noisy);
        request.Mode = NoiseObjectCoordinates;
        request.Gaussian = false;
        settings.SigmaXref.Value = settings.SigmaYref.Value = settings.SigmaZref.Value = 1.0;
        row("Noise, object coordinates, uniform 1 mm", "elements processed", 1,
            ApplyNoise(request, {}, {noisy}, settings), 0);
        double moved = 0;
        for (const ObjectPointRecord& p : noisy->Points->Points) {
            const FacadeTarget* t = FindFacadeTarget(p.PointNumber);
            moved = std::max({moved, std::fabs(p.X - t->X), std::fabs(p.Y - t->Y), std::fabs(p.Z - t->Z)});
        }
        row("Noise, object coordinates, uniform 1 mm", "largest change (mm), at most sigma", 0.5, moved, 0.5);
        // Interior orientation without "Distortion": c moves within its sigma, A1 stays.
        request.Mode = NoiseInteriorOrientation;
        settings.PrincDistNoise.Value = 0.01;
        settings.A1Noise = OptionalValue{true, 1e-5};
        const InteriorOrientation io = image8->Orientation.Interior;
        ApplyNoise(request, {image8}, {}, settings);
        row("Noise, interior orientation, uniform c 0.01", "change of c (mm), at most sigma", 0.005,
            std::fabs(image8->Orientation.Interior.Ck - io.Ck), 0.005);
        row("Noise, interior orientation without Distortion", "change of A1", 0,
            std::fabs(image8->Orientation.Interior.A1 - io.A1), 0);
        image8->Orientation.Interior = io;
    }

    // ---- Simulated image coordinates -----------------------------------------------------------------
    std::vector<TImageRecord*> images;
    for (int i = 0; i < ProjectImages.Count(); ++i)
        images.push_back(ProjectImages.Object(i));
    {
        // With the camera's distortion the simulated points are the facade's image points; without it
        // they are those points corrected for distortion.
        for (const bool interior : {true, false}) {
            TImageCoordinateSimulation settings;
            settings.ApplyInterior = interior;
            settings.ExistingOnly = true;
            settings.CheckFormat = true;
            TSimulatedPoints points;
            const int count = RunImageCoordinateSimulation(settings, {&control, &check}, images, true, &points);
            double worst = 0;
            int total = 0;
            for (TImageRecord* image : images)
                total += image->ImagePoints->Count;
            for (const ImagePointRecord& p : points) {
                const TImageRecord* image = GetImageRecord(ProjectImages, p.ImageNumber);
                ImagePointRecord measured;
                FindPointXY(*image->ImagePoints, p.PointNumber, measured);
                const ImagePointRecord truth = interior ? measured : CorrectedImagePoint(*image, measured);
                worst = std::max(worst, std::hypot(p.X - truth.X, p.Y - truth.Y));
            }
            const std::string name = interior ? "Image coordinates, Apply interior orientation, existing"
                                              : "Image coordinates, no interior orientation, existing";
            row(name, "points (the measured ones)", total, count, 0);
            row(name, "largest distance from facade.pho (mm)", 0, worst, 0.00008);
        }
        // The sensor transformation: unity leaves the points, an offset shifts them, a turn about the
        // origin turns them, a scale scales them.
        const struct {
            const char* Name;
            double Scale, Ox, Oy, Kappa;
        } sensors[] = {{"Image coordinates, sensor transformation unity", 1, 0, 0, 0},
                       {"Image coordinates, sensor offset (0.01, -0.02)", 1, 0.01, -0.02, 0},
                       {"Image coordinates, sensor turned 1 deg", 1, 0, 0, 1 * degree},
                       {"Image coordinates, sensor scale 1.001", 1.001, 0, 0, 0}};
        for (const auto& c : sensors) {
            TImageCoordinateSimulation plain, sensor;
            plain.ApplyInterior = sensor.ApplyInterior = false;
            sensor.Sensor = true;
            sensor.SensorValues.Scale = c.Scale;
            sensor.SensorValues.Ox = c.Ox;
            sensor.SensorValues.Oy = c.Oy;
            sensor.SensorValues.Kappa = c.Kappa;
            BuildSensorRotation(sensor.SensorValues);
            TSimulatedPoints a, b;
            RunImageCoordinateSimulation(plain, {&control}, {image7}, true, &a);
            RunImageCoordinateSimulation(sensor, {&control}, {image7}, true, &b);
            double worst = a.size() == b.size() && !a.empty() ? 0 : 1e9;
            for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
                const double ck = std::cos(c.Kappa), sk = std::sin(c.Kappa);
                // In-plane rotation: the matrix of kappa alone, applied as the rotation order 0 does.
                const Matrix3x3& R = sensor.SensorValues.R;
                const double x = c.Scale * (R(1, 1) * a[k].X + R(1, 2) * a[k].Y) + c.Ox;
                const double y = c.Scale * (R(2, 1) * a[k].X + R(2, 2) * a[k].Y) + c.Oy;
                (void)ck;
                (void)sk;
                worst = std::max(worst, std::hypot(b[k].X - x, b[k].Y - y));
            }
            row(c.Name, "largest deviation (mm)", 0, worst, 1e-12);
        }
        // Platform motion under a focal-plane shutter: the point's image is where the slit passes it
        // at that moment of the exposure. The slit moves over the pixel grid as the renderer's
        // shutter does: rows from the top (vertical), columns from the left (horizontal).
        const struct {
            const char* Name;
            uint8_t Shutter;
            std::array<double, 7> Motion;
        } exposures[] = {
            {"Image coordinates, exposure without motion", 2, {0, 0, 0, 0, 0, 0, 0}},
            {"Image coordinates, vertical shutter, dX0 300 mm", 2, {0, 300, 0, 0, 0, 0, 0}},
            {"Image coordinates, vertical shutter, dZ0 -500, dkappa 2 deg", 2, {0, 0, 0, -500, 0, 0, 2 * degree}},
            {"Image coordinates, horizontal shutter, dX0 300, dphi 1 deg", 1, {0, 300, 0, 0, 0, 1 * degree, 0}},
        };
        for (const auto& c : exposures) {
            image7->OpticShutterTime = 0.01;
            image7->OpticShutterType = c.Shutter;
            TImageCoordinateSimulation settings;
            settings.Exposure = true;
            settings.Motion.Motion = c.Motion;
            TSimulatedPoints points;
            RunImageCoordinateSimulation(settings, {&control, &check}, {image7}, true, &points);
            ExposureSettings exposure;
            exposure.Motion = c.Motion;
            exposure.ExposureTime = 0.01;
            exposure.ShutterType = c.Shutter;
            const int W = image7->Orientation.Interior.Sx, H = image7->Orientation.Interior.Sy;
            double worst = points.empty() ? 1e9 : 0;
            for (const ImagePointRecord& p : points) {
                const FacadeTarget* t = FindFacadeTarget(p.PointNumber);
                const ObjectPointRecord object = MakeObjectPoint(p.PointNumber, t->X, t->Y, t->Z);
                // The share of the exposure at which the slit stands over the point's image: solved by
                // bisection on tau - (its pixel row (column) / rows (columns)).
                const auto projectAt = [&](double tau, ImagePointRecord& q, ImagePointRecord& pixel) {
                    ImageParameterSet set = image7->Orientation;
                    set.Exterior = ExposureOrientation(image7->Orientation.Exterior, exposure, tau);
                    return ProjectObjectPoint(set, object, q, true, pixel);
                };
                const auto residual = [&](double tau) {
                    ImagePointRecord q, pixel;
                    projectAt(tau, q, pixel);
                    return tau - (c.Shutter == 2 ? pixel.Y / H : pixel.X / W);
                };
                double lo = -0.5, hi = 1.5;
                for (int k = 0; k < 200; ++k) {
                    const double mid = (lo + hi) / 2;
                    (residual(lo) * residual(mid) <= 0 ? hi : lo) = mid;
                }
                ImagePointRecord truth, pixel;
                projectAt((lo + hi) / 2, truth, pixel);
                worst = std::max(worst, std::hypot(p.X - truth.X, p.Y - truth.Y));
            }
            // The slit runs over the format window, the renderer's over the pixel rows: half a pixel
            // apart, within the 0.0001 mm of the image points.
            row(c.Name, "largest distance from the slit's point (mm)", 0, worst, 0.0001);
        }
        image7->OpticShutterTime = 0;
        image7->OpticShutterType = 0;
    }

    // ---- Ellipse eccentricity ------------------------------------------------------------------------
    {
        // A disc of 0.5 m on the wall round control point 5 (omega 90 deg: the circle's plane is the
        // wall), seen by the six convergent images: the fitted ellipse is the exact image of the circle.
        for (const bool distortion : {false, true}) {
            TEllipseSimulationSettings s;
            s.Circle.Centre = target(5);
            s.Circle.Radius = 500;
            s.Circle.Omega = 90 * degree;
            s.PointCount = 8;
            s.WithDistortion = distortion;
            s.Corrections = corrections;
            std::vector<TImageRecord*> six(images.begin(), images.begin() + 6);
            std::vector<TEllipseRecord> records;
            XYcoordinates track;
            const int status = SimulateEllipses(six, s, nullptr, false, nullptr, records, track);
            const std::string name = distortion ? "Eccentricity, r 500 at point 5, images 1-6, with distortion"
                                                : "Eccentricity, r 500 at point 5, images 1-6";
            row(name, "status", 0, status, 0);
            if (!distortion) {
                double centre = records.size() == 6 ? 0 : 1e9, axes = centre;
                for (const TEllipseRecord& r : records) {
                    const ImageParameterSet& set = GetImageRecord(ProjectImages, r.ImageNumber)->Orientation;
                    const Conic truth =
                        projectedCircle(set, Vector3{4800, 0, 6150}, Vector3{1, 0, 0}, Vector3{0, 0, 1}, 500);
                    centre = std::max(centre,
                                      std::hypot(r.EllipseCentre.X - truth.CentreX, r.EllipseCentre.Y - truth.CentreY));
                    axes = std::max({axes, std::fabs(std::max(r.A, r.B) - truth.A),
                                     std::fabs(std::min(r.A, r.B) - truth.B)});
                }
                row(name, "fitted centres from the exact ellipses' (mm)", 0, centre, 1e-8);
                row(name, "semi-axes from the exact ellipses' (mm)", 0, axes, 1e-8);
            }
            ObjectPointRecord ellipsePoint, circlePoint;
            const int intersected = IntersectEllipseCentres(records, 5, ellipsePoint, circlePoint);
            row(name, "intersection status", 0, intersected, 0);
            // With distortion it is put on and taken off again by iteration to 1e-6 mm.
            row(name, "circle-based point from the circle centre (mm)", 0,
                std::hypot(circlePoint.X - 4800, circlePoint.Y, circlePoint.Z - 6150), distortion ? 0.005 : 1e-5);
        }
        // The outline of a sphere of 0.5 m round control point 5: the fitted ellipse is the image of the
        // cone of rays tangent to it.
        {
            TEllipseSimulationSettings s;
            s.Circle.Centre = target(5);
            s.Circle.Radius = 500;
            s.PointCount = 8;
            s.Sphere = true;
            std::vector<TImageRecord*> six(images.begin(), images.begin() + 6);
            std::vector<TEllipseRecord> records;
            XYcoordinates track;
            row("Eccentricity, sphere r 500 at point 5, images 1-6", "status", 0,
                SimulateEllipses(six, s, nullptr, false, nullptr, records, track), 0);
            double centre = records.size() == 6 ? 0 : 1e9;
            for (const TEllipseRecord& r : records) {
                const Conic truth = projectedSphere(GetImageRecord(ProjectImages, r.ImageNumber)->Orientation,
                                                    Vector3{4800, 0, 6150}, 500);
                centre = std::max(centre,
                                  std::hypot(r.EllipseCentre.X - truth.CentreX, r.EllipseCentre.Y - truth.CentreY));
            }
            row("Eccentricity, sphere r 500 at point 5, images 1-6", "fitted centres from the outlines' (mm)", 0,
                centre, 1e-8);
        }
        // Seen straight on by image 7, the circle stays a circle: no eccentricity.
        TEllipseSimulationSettings s;
        s.Circle.Centre = target(5);
        s.Circle.Radius = 500;
        s.Circle.Omega = 90 * degree;
        s.PointCount = 8;
        std::vector<TEllipseRecord> records;
        XYcoordinates track;
        SimulateEllipses({image7}, s, nullptr, false, nullptr, records, track);
        const double radius = 500 * 8.0 / 12500;
        row("Eccentricity, circle facing image 7", "eccentricity (mm)", 0,
            records.empty() ? 1e9
                            : std::hypot(records[0].ProjectedCentre.X - records[0].EllipseCentre.X,
                                         records[0].ProjectedCentre.Y - records[0].EllipseCentre.Y),
            1e-9);
        row("Eccentricity, circle facing image 7", "semi-axes a, b = c r / distance (mm)", radius,
            records.empty() ? 0 : std::max(std::fabs(records[0].A - radius), std::fabs(records[0].B - radius)) + radius,
            1e-9);
    }

    // ---- Image configuration --------------------------------------------------------------------------
    {
        TCameraRecord& camera = *ProjectCameras.Object(0);
        const TBlockCamera blockCamera = BlockCameraOf(camera);
        // Every station that looks at the origin sees it at its image centre.
        const struct {
            const char* Name;
            int Scheme;
            double Horizontal, Vertical;
            size_t Count;
        } rings[] = {{"Configuration Closed, 90 deg, 5 m", SchemeClosed, 90 * degree, 0, 4},
                     {"Configuration Semi sphere, 60/80 deg", SchemeSemiSphere, 60 * degree, 80 * degree, 7},
                     {"Configuration Sphere, 90/30 deg", SchemeSphere, 90 * degree, 30 * degree, 4},
                     {"Configuration All around", SchemeAllAround, 0, 0, 8},
                     {"Configuration Object points (control)", SchemeObjectPoints, 0, 0, 12}};
        for (const auto& c : rings) {
            TImageBlockParameters p;
            p.HorizontalAngle = c.Horizontal;
            p.ObliqueAngle = c.Vertical;
            const TBlockPlan plan = PlanImageBlock(c.Scheme, p, blockCamera, control.Points.get());
            row(c.Name, "images", double(c.Count), double(plan.Stations.size()), 0);
            double worst = plan.Stations.empty() ? 1e9 : 0, radius = 0;
            for (const TImageStation& station : plan.Stations) {
                ImageParameterSet set = image7->Orientation;
                ExteriorOrientation& e = set.Exterior;
                e.X0 = station.X0, e.Y0 = station.Y0, e.Z0 = station.Z0;
                e.Omega = station.Omega, e.Phi = station.Phi, e.Kappa = station.Kappa;
                RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
                ImagePointRecord q;
                const bool seen = ObjectToImage(MakeObjectPoint(1, 0, 0, 0), set, q);
                // In front: the origin lies along the viewing axis (-z of the camera).
                const double depth = e.RotationMatrix(1, 3) * -e.X0 + e.RotationMatrix(2, 3) * -e.Y0 +
                                     e.RotationMatrix(3, 3) * -e.Z0;
                worst = std::max(worst, seen && depth < 0 ? std::hypot(q.X, q.Y) : 1e9);
                if (c.Scheme == SchemeClosed || c.Scheme == SchemeSemiSphere)
                    radius = std::max(radius, std::fabs(std::hypot(e.X0, e.Y0, e.Z0) - 5000));
            }
            // The angles come from arc cosines near 1: some 1e-8 rad.
            row(c.Name, "origin from the image centre, largest (mm)", 0, worst, 1e-6);
            if (c.Scheme == SchemeClosed || c.Scheme == SchemeSemiSphere)
                row(c.Name, "stations off the radius 5 m (mm)", 0, radius, 1e-9);
        }
        // An aerial block of 60 % overlap and 20 % sidelap over 10 x 9 m from 5 m: the nadir of the
        // next image lies 40 % of the format width from the centre of this one, the next strip's 80 %
        // of the height; flown in the direction 30 deg the overlaps are the same.
        for (const double direction : {0.0, 30 * degree}) {
            TImageBlockParameters p;
            p.XFrom = 0, p.XTo = 10000, p.YFrom = 0, p.YTo = 9000, p.Direction = direction;
            const TBlockPlan plan = PlanImageBlock(SchemeAerial, p, blockCamera, nullptr);
            const std::string name = direction == 0 ? "Configuration Aerial, 60/20 %, direction 0"
                                                    : "Configuration Aerial, 60/20 %, direction 30 deg";
            // m = 5000 / 8 = 625: footprint 5000 x 3750 mm, base 2000, strips 3000 apart.
            row(name, "images (6 a strip x 4 strips)", 24, double(plan.Stations.size()), 0);
            double overlap = 0, sidelap = 0;
            if (plan.Stations.size() == 24) {
                const auto nadirIn = [&](const TImageStation& s, const TImageStation& next) {
                    ImageParameterSet set = image7->Orientation;
                    ExteriorOrientation& e = set.Exterior;
                    e.X0 = s.X0, e.Y0 = s.Y0, e.Z0 = s.Z0, e.Omega = s.Omega, e.Phi = s.Phi, e.Kappa = s.Kappa;
                    RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
                    ImagePointRecord q;
                    ObjectToImage(MakeObjectPoint(1, next.X0, next.Y0, 0), set, q);
                    return q;
                };
                const ImagePointRecord along = nadirIn(plan.Stations[0], plan.Stations[1]);
                const ImagePointRecord across = nadirIn(plan.Stations[0], plan.Stations[6 * 2 - 1]);
                overlap = 1 - std::hypot(along.X, along.Y) / blockCamera.Width;
                sidelap = 1 - std::fabs(across.Y) / blockCamera.Height;
                row(name, "next image's nadir along the image x axis (|y| mm)", 0, std::fabs(along.Y), 1e-9);
            }
            row(name, "overlap", 0.6, overlap, 1e-9);
            row(name, "sidelap", 0.2, sidelap, 1e-9);
        }
        // Oblique images: five a station, four of them tilted by the angle from the vertical.
        {
            TImageBlockParameters p;
            p.XFrom = 0, p.XTo = 10000, p.YFrom = 0, p.YTo = 9000, p.ObliqueAngle = 30 * degree;
            const TBlockPlan plan = PlanImageBlock(SchemeOblique, p, blockCamera, nullptr);
            row("Configuration Oblique images, 30 deg", "images (5 x 24 stations)", 120,
                double(plan.Stations.size()), 0);
            double worst = plan.Stations.empty() ? 1e9 : 0;
            for (size_t k = 0; k < plan.Stations.size(); ++k) {
                const TImageStation& st = plan.Stations[k];
                Matrix3x3 R;
                RotationMatrix(R, 0, st.Omega, st.Phi, st.Kappa);
                // The viewing axis -z against the nadir (0, 0, -1).
                const double tilt = std::acos(std::clamp(R(3, 3), -1.0, 1.0));
                worst = std::max(worst, std::fabs(tilt - (k % 5 == 0 ? 0.0 : 30 * degree)));
            }
            row("Configuration Oblique images, 30 deg", "largest tilt error (deg)", 0, worst / degree, 1e-9);
            const TBlockPlan single = PlanImageBlock(SchemeSingleImage, p, blockCamera, nullptr);
            row("Configuration Single image, 5 m", "station above the origin at 5 m (mm)", 0,
                single.Stations.size() == 1 ? std::hypot(single.Stations[0].X0, single.Stations[0].Y0,
                                                         single.Stations[0].Z0 - 5000)
                                            : 1e9,
                1e-9);
        }
        // The stereo model of base 1 m without convergence is a normal-case pair: no y-parallax, and
        // an x-parallax of c B / h on the ground.
        TImageBlockParameters p;
        p.BaseLength = 1000;
        const TBlockPlan plan = PlanImageBlock(SchemeStereoModel, p, blockCamera, nullptr);
        double yParallax = plan.Stations.size() == 2 ? 0 : 1e9, xParallax = 0;
        for (const FacadeTarget& t : FacadeTargets()) {
            ImagePointRecord q[2];
            for (size_t k = 0; k < 2 && plan.Stations.size() == 2; ++k) {
                ImageParameterSet set = image7->Orientation;
                ExteriorOrientation& e = set.Exterior;
                const TImageStation& s = plan.Stations[k];
                e.X0 = s.X0, e.Y0 = s.Y0, e.Z0 = s.Z0, e.Omega = s.Omega, e.Phi = s.Phi, e.Kappa = s.Kappa;
                RotationMatrix(e.RotationMatrix, e.RotationOrder, e.Omega, e.Phi, e.Kappa);
                ObjectToImage(MakeObjectPoint(1, t.X / 10, t.Y / 10, 0), set, q[k]);
            }
            yParallax = std::max(yParallax, std::fabs(q[0].Y - q[1].Y));
            xParallax = std::max(xParallax, std::fabs(q[0].X - q[1].X));
        }
        row("Configuration Stereo model, base 1 m, angle 0", "largest y-parallax (mm)", 0, yParallax, 1e-12);
        row("Configuration Stereo model, base 1 m, angle 0", "x-parallax on the ground (mm)", 8.0 * 1000 / 5000,
            xParallax, 1e-9);
    }

    // ---- Optics calculator ---------------------------------------------------------------------------
    {
        InteriorOrientation io = image7->Orientation.Interior;
        io.Focal = 50;
        OpticsValues v;
        v.Distance = 5000;
        v.Aperture = 8;
        v.CircleOfConfusion = 0.03;
        row("Optics, f 50, a 5000, k 8, u 0.03 (worked example)", "status", 0,
            CalculateFocus(FocusCalculation::DepthOfField, v, io), 0);
        row("Optics, f 50, a 5000, k 8, u 0.03 (worked example)", "closest point (mm)", 3389.4, v.MinFocus, 0.05);
        row("Optics, f 50, a 5000, k 8, u 0.03 (worked example)", "farthest point (mm)", 9527.4, v.MaxFocus, 0.05);
        // Each inverse calculation gives its quantity back from the limits.
        const OpticsValues limits = v;
        v.Aperture = 2;
        CalculateFocus(FocusCalculation::Aperture, v, io);
        row("Optics, Calculation Aperture from the limits", "k", 8, v.Aperture, 1e-9);
        v = limits;
        v.CircleOfConfusion = 0.01;
        CalculateFocus(FocusCalculation::CircleOfConfusion, v, io);
        row("Optics, Calculation Circle of confusion from the limits", "u (mm)", 0.03, v.CircleOfConfusion, 1e-12);
        v = limits;
        v.Distance = 1000;
        CalculateFocus(FocusCalculation::FocusDistance, v, io);
        row("Optics, Calculation Focus distance from the limits", "a (mm)", 5000, v.Distance, 1e-6);
        v = limits;
        io.Focal = 35;
        CalculateFocus(FocusCalculation::FocalLength, v, io);
        row("Optics, Calculation Focal length from the limits", "f (mm)", 50, io.Focal, 1e-9);
        // The facade camera (8 x 6 mm, c 8 mm) focused at the stereo pair's 12.5 m.
        InteriorOrientation facadeCamera = image7->Orientation.Interior;
        OpticsValues w;
        w.Distance = 12500;
        w.KellFactor = 2;
        w.Speed = 10;
        w.ShutterTime = 0.001;
        ApplyOpticsDefaults(w, facadeCamera);
        facadeCamera.FormatWidth = 8, facadeCamera.FormatHeight = 6;
        const OpticsDerived d = UpdateOpticsValues(w, facadeCamera);
        row("Optics, facade camera", "horizontal format angle (deg)", 2 * std::atan(4.0 / 8) / degree,
            w.HorAngle / degree, 1e-9);
        row("Optics, facade camera", "vertical format angle (deg)", 2 * std::atan(3.0 / 8) / degree,
            w.VerAngle / degree, 1e-9);
        row("Optics, facade camera", "field of view (deg)", 2 * std::atan(5.0 / 8) / degree,
            w.FieldOfView / degree, 1e-9);
        // The thin lens of f = c focused at 12.5 m puts the image 0.06 % behind c: the pinhole's
        // pixel on the wall, 0.005 mm x 12500 / 8, within that.
        row("Optics, facade camera at 12.5 m", "object pixel GSD (mm)", 0.005 * 12500 / 8, d.ObjectPixel, 0.006);
        row("Optics, facade camera, Kell 2", "image resolution (Lp/mm)", 100, w.ImageResolution, 1e-9);
        row("Optics, facade camera, 10 m/s for 1 ms", "object blur (mm)", 10, w.ObjectBlur, 1e-9);
        row("Optics, facade camera, 10 m/s for 1 ms", "image blur (mm)", 10 * w.ImageScale, w.ImageBlur, 1e-12);
    }

    // ---- Test images -------------------------------------------------------------------------------------
    {
        const auto pattern = [](int index, int width, int g1, TmcmImage& picture) {
            TestPatternSettings s;
            s.Pattern = index;
            s.Width = width;
            s.Height = 100;
            s.G1 = g1;
            s.Grey8 = true;
            s.Background = 0xFFFFFF;
            s.Color1 = 0x000000;
            s.Color2 = 0xFFFFFF;
            GenerateTestPattern(s, nullptr, nullptr, picture);
        };
        TmcmImage wedge, frequency;
        pattern(5, 500, 3, wedge);
        row("Test image Grey wedge, n 3, width 500", "width (3 bands of 166)", 498, wedge.Width(), 0);
        row("Test image Grey wedge, n 3", "grey of the bands 0, 128, 255",
            0 * 1e6 + 128 * 1e3 + 255,
            double(wedge.Pixel(0, 0) & 0xFF) * 1e6 + double(wedge.Pixel(200, 0) & 0xFF) * 1e3 +
                double(wedge.Pixel(400, 0) & 0xFF),
            0);
        pattern(8, 500, 8, frequency);
        row("Test image Frequency pattern, width 500", "width n(n+1), n 21", 462, frequency.Width(), 0);
        // Black squares of 50 on white, the top-left one black; a star of 16 sectors, the first black.
        TmcmImage chess, star;
        pattern(2, 500, 10, chess);
        row("Test image Chess board, count 10, width 500", "grey at (0,0), (50,0), (50,50), (99,99)", 255000000,
            double(chess.Pixel(0, 0) & 0xFF) * 1e9 + double(chess.Pixel(50, 0) & 0xFF) * 1e6 +
                double(chess.Pixel(50, 50) & 0xFF) * 1e3 + double(chess.Pixel(99, 99) & 0xFF),
            0);
        pattern(9, 500, 8, star);
        // The star's direction angle is that of (y - cy, x - cx): from the y axis towards x.
        const auto starGrey = [&star](double angle) {
            return double(star.Pixel(250 + int(std::lround(40 * std::sin(angle * degree))),
                                     50 + int(std::lround(40 * std::cos(angle * degree))))
                          & 0xFF);
        };
        row("Test image Siemens star, n 8", "grey at 10, 30, 55, 80 deg (sectors of 22.5 deg)", 255000255,
            starGrey(10) * 1e9 + starGrey(30) * 1e6 + starGrey(55) * 1e3 + starGrey(80), 0);
        // Targets at the projections of the control points into image 7: each disc's centre lies at the
        // point's image position.
        TestPatternSettings s;
        s.Pattern = 11;
        s.Width = 1600;
        s.Height = 1200;
        s.G1 = s.G2 = 15;
        s.Grey8 = true;
        s.Background = 0x000000;
        s.Color1 = 0xFFFFFF;
        TmcmImage targets;
        GenerateTestPattern(s, image7, &control, targets);
        double worst = 0;
        int found = 0;
        for (const ImagePointRecord& q : image7->ImagePoints->Points) {
            if (q.PointNumber > 12)
                continue;
            ImagePointRecord pixel;
            TransformPointAffine(q, pixel, image7->Orientation.ImageToPixel);
            double cx = 0, cy = 0;
            if (!BrightCentroid(targets, pixel.X, pixel.Y, 12, 128, cx, cy)) {
                worst = 1e9;
                continue;
            }
            // The centroid counts pixel x as spanning x..x+1.
            worst = std::max(worst, std::hypot(cx - 0.5 - pixel.X, cy - 0.5 - pixel.Y));
            ++found;
        }
        row("Test image Object targets, control points in image 7",
            "largest target centre off its image point of " + std::to_string(found) + " (px)", 0, worst, 0.1);
        // "Point patterns": a target on every image point of image 7.
        s.Pattern = 10;
        TmcmImage measured;
        GenerateTestPattern(s, image7, nullptr, measured);
        double worstMeasured = 0;
        for (const ImagePointRecord& q : image7->ImagePoints->Points) {
            ImagePointRecord pixel;
            TransformPointAffine(q, pixel, image7->Orientation.ImageToPixel);
            double mx = 0, my = 0;
            worstMeasured = std::max(worstMeasured, BrightCentroid(measured, pixel.X, pixel.Y, 12, 128, mx, my)
                                                        ? std::hypot(mx - 0.5 - pixel.X, my - 0.5 - pixel.Y)
                                                        : 1e9);
        }
        row("Test image Point patterns, image points of image 7", "largest target centre off its image point (px)", 0,
            worstMeasured, 0.1);
        // The point grid: targets centred on every 50th column and row.
        s.Pattern = 4;
        s.Width = s.Height = 200;
        s.G1 = s.G3 = 15;
        s.G2 = s.G4 = 50;
        TmcmImage grid;
        GenerateTestPattern(s, nullptr, nullptr, grid);
        double cx = 0, cy = 0;
        BrightCentroid(grid, 100, 50, 12, 128, cx, cy);
        row("Test image Point grid, distance 50", "target at (100, 50) off its pixel (px)", 0,
            std::hypot(cx - 0.5 - 100, cy - 0.5 - 50), 0.1);
    }

    // ---- A synthetic image: image 8 rendered from the facade mesh with image 7's picture ------------
    {
        for (TImageRecord* image : {image7, image8})
            ASSERT_TRUE(LoadImagePicture(*image));
        TRenderJob job;
        job.Target = image8->Orientation;
        job.TexturePicture = image7->Picture.get();
        job.Texture = image7->Orientation;
        job.Mesh = body("Facade model").Triangles;
        job.Width = image8->Picture->Width();
        job.Height = image8->Picture->Height();
        job.Check3D = true;
        int status = -1;
        const std::unique_ptr<TImageRecord> rendered = RenderSyntheticImage(job, nullptr, nullptr, &status);
        row("Synthetic image 8 from image 7's picture", "status", 0, status, 0);
        // Wall targets seen in both: the white disc sits at image 8's image point.
        double worst = rendered ? 0 : 1e9;
        int found = 0;
        for (const ImagePointRecord& q : image8->ImagePoints->Points) {
            const FacadeTarget* t = FindFacadeTarget(q.PointNumber);
            ImagePointRecord other;
            if (!rendered || !t || t->Surface != 'W' || FindPointXY(*image7->ImagePoints, q.PointNumber, other) < 0)
                continue;
            ImagePointRecord pixel;
            TransformPointAffine(q, pixel, image8->Orientation.ImageToPixel);
            double cx = 0, cy = 0;
            if (!BrightCentroid(*rendered->Picture, pixel.X, pixel.Y, 10, 128, cx, cy)) {
                worst = 1e9;
                continue;
            }
            worst = std::max(worst, std::hypot(cx - 0.5 - pixel.X, cy - 0.5 - pixel.Y));
            ++found;
        }
        row("Synthetic image 8 from image 7's picture",
            "largest disc centre off image 8's point of " + std::to_string(found) + " (px)", 0, worst, 0.5);

        // The same with the model's own texture ("Texture image to object"), and with the platform
        // moving 300 mm along X under a vertical shutter: the discs lie where the image-coordinate
        // simulation's exposure points put them.
        body("Facade model").BodyTexture = image7;
        TRenderJob bodies = job;
        bodies.TextureBodies = {&body("Facade model")};
        TRenderJob moving = job;
        moving.ExposureOn = true;
        moving.Exposure.Motion = {0, 300, 0, 0, 0, 0, 0};
        moving.Exposure.ExposureTime = 0.01;
        moving.Exposure.ShutterType = ShutterVertical;
        for (const bool exposure : {false, true}) {
            const std::unique_ptr<TImageRecord> made =
                RenderSyntheticImage(exposure ? moving : bodies, nullptr, nullptr, &status);
            const std::string name = exposure ? "Synthetic image 8, vertical shutter, dX0 300 mm"
                                              : "Synthetic image 8, Texture image to object";
            row(name, "status", 0, status, 0);
            double off = made ? 0 : 1e9;
            int seen = 0;
            for (const ImagePointRecord& q : image8->ImagePoints->Points) {
                const FacadeTarget* t = FindFacadeTarget(q.PointNumber);
                ImagePointRecord other;
                if (!made || !t || t->Surface != 'W' || FindPointXY(*image7->ImagePoints, q.PointNumber, other) < 0)
                    continue;
                ImagePointRecord at = q, pixel;
                if (exposure)
                    ExposurePoint(image8->Orientation, MakeObjectPoint(t->Number, t->X, t->Y, t->Z),
                                  moving.Exposure, true, at);
                TransformPointAffine(at, pixel, image8->Orientation.ImageToPixel);
                double cx = 0, cy = 0;
                if (!BrightCentroid(*made->Picture, pixel.X, pixel.Y, 10, 128, cx, cy)) {
                    off = 1e9;
                    continue;
                }
                off = std::max(off, std::hypot(cx - 0.5 - pixel.X, cy - 0.5 - pixel.Y));
                ++seen;
            }
            row(name, "largest disc centre off its point of " + std::to_string(seen) + " (px)", 0, off, 0.5);
        }
    }

    CheckTruthTable(rows);
}
