#include "ResectionApprox.h"
#include "ResectionThreePoint.h"
#include "Resection.h"
#include "ResectionAdjust.h"
#include "ResectionFixture.h"

#include "CameraModel.h"
#include "FakeServices.h"
#include "Matrix.h"
#include "MatrixChecks.h"
#include "Random.h"
#include "Rotations.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint8_t ApproxTraRot = UnknownTranslation | UnknownRotation;

class ResectionApproxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SeedProgramRandom(12345);
    }
    QStringList Protocol() const
    {
        QFile f(folder.file(QStringLiteral("ResectApprox.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    }
    // The collinearity adjustment from the parameter set as it stands.
    int Adjust(ResectionScene& scene, ImageParameterSet& par, double* sigma0Out = nullptr,
               ObjectPointRecord* deviationsOut = nullptr)
    {
        int status = -1;
        double sigma0 = 0;
        ObjectPointRecord deviations;
        ComputeResection(nullptr, scene.image, scene.object, par, ResectionMethodCollinearity, scene.Count(), ApproxTraRot,
                         status, 0, sigma0, deviations);
        if (sigma0Out)
            *sigma0Out = sigma0;
        if (deviationsOut)
            *deviationsOut = deviations;
        return status;
    }

    ResectionTestEnvironment env;
    const TempFolder& folder = env.folder;
};

// Seeds of the oblique plane grid; TEVO_OBLIQUE_GRID_SEEDS overrides the count for a long run.
const unsigned ObliqueGridSeeds = [] {
    const QByteArray v = qgetenv("TEVO_OBLIQUE_GRID_SEEDS");
    return v.isEmpty() ? 200u : v.toUInt();
}();

// A plane grid of 10 x 7 targets, small against its distance, seen under a tilt of 30 to 70 degrees.
SceneOptions ObliqueGrid(unsigned seed)
{
    SceneOptions opt;
    opt.gridColumns = 10;
    opt.gridRows = 7;
    opt.gridSpacing = 0.06;
    opt.minTilt = 30.0 * M_PI / 180.0;
    opt.maxTilt = 70.0 * M_PI / 180.0;
    opt.seed = seed;
    return opt;
}

double ApproxCentreError(const ExteriorOrientation& a, const ExteriorOrientation& b)
{
    return std::hypot(a.X0 - b.X0, a.Y0 - b.Y0, a.Z0 - b.Z0);
}

} // namespace

TEST(ResectionThreePointTest, SolveTriangleSide)
{
    double r1 = -1, r2 = -1;
    EXPECT_TRUE(SolveTriangleSide(0.0, 5.0, 3.0, r1, r2));
    EXPECT_DOUBLE_EQ(r1, 8.0);
    EXPECT_DOUBLE_EQ(r2, -2.0);
    EXPECT_FALSE(SolveTriangleSide(M_PI / 2, 1.0, 3.0, r1, r2));
    EXPECT_EQ(r1, 0.0);
    EXPECT_EQ(r2, 0.0);
    // Both solutions satisfy the law of cosines.
    EXPECT_TRUE(SolveTriangleSide(0.4, 3.0, 4.0, r1, r2));
    for (const double r : {r1, r2})
        EXPECT_NEAR(9.0, 16.0 + r * r - 2 * 4.0 * r * std::cos(0.4), 1e-12);
}

TEST(ResectionThreePointTest, EverySignChangeBecomesACandidate)
{
    // More sign changes than the four branches of one step: the list grows.
    std::vector<SolutionRecord> candidates;
    const double w[] = {1.0, -1.0, 2.0, 0.0, -3.0, 4.0, -5.0, 6.0, -7.0};
    int recorded = 0;
    for (std::size_t i = 1; i < std::size(w); ++i)
        recorded += RecordThreePointCandidate(w[i], w[i - 1], 1, 2, 3, 0.1 * i, candidates);
    // A zero on either side never counts: 2 -> 0 and 0 -> -3 record nothing.
    EXPECT_EQ(recorded, 6);
    ASSERT_EQ(candidates.size(), 6u);
    EXPECT_DOUBLE_EQ(candidates[0].Jump, 2.0);
    EXPECT_DOUBLE_EQ(candidates[5].Jump, 13.0);
    EXPECT_DOUBLE_EQ(candidates[5].CircleAngle, 0.8);
}

TEST_F(ResectionApproxTest, ThreePointSolutionOfErrorFreePoints)
{
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        SceneOptions opt;
        opt.points = 8;
        opt.seed = seed;
        ResectionScene scene(opt);
        ImageParameterSet par = scene.truth;
        par.Exterior = ExteriorOrientation();
        double scale = 0;
        const ThreePointResult result =
            SolveThreePointResection(scene.image, scene.object, scene.Count(), 0, 1, par, scale, nullptr);
        if (result == ThreePointResult::Rejected)
            continue;
        ASSERT_EQ(result, ThreePointResult::Solved);
        EXPECT_GT(scale, 0.0);
        EXPECT_LT(ApproxCentreError(par.Exterior, scene.truth.Exterior), 1e-3 * scene.distance);
        EXPECT_LT(MaxElementDifference(par.Exterior.RotationMatrix, scene.truth.Exterior.RotationMatrix), 1e-3);
    }
}

TEST_F(ResectionApproxTest, VertexTablesListTheTripleInTheOrderABC)
{
    // The search takes the vertices sorted by the radius of their circles; the protocol's tables list
    // them as the triple was given, A, B, then the third point C, each with the distance, angle and
    // radius of the sorted vertex it became.
    int reordered = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        SceneOptions opt;
        opt.points = 8;
        opt.seed = seed;
        ResectionScene scene(opt);
        ImageParameterSet par = scene.truth;
        par.Exterior = ExteriorOrientation();
        QString text;
        QTextStream stream(&text);
        double scale = 0;
        if (SolveThreePointResection(scene.image, scene.object, scene.Count(), 0, 1, par, scale, &stream)
            == ThreePointResult::Rejected)
            continue;
        stream.flush();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        std::vector<double> firstRadius;
        for (const QString& title : {QStringLiteral("Object parameters"), QStringLiteral("Bildparameter")}) {
            const qsizetype at = lines.indexOf(title);
            ASSERT_GE(at, 0);
            ASSERT_GT(lines.size(), at + 4);
            std::vector<int> numbers;
            for (qsizetype k = at + 2; k < at + 5; ++k) {
                const QStringList fields = lines[k].simplified().split(QLatin1Char(' '));
                ASSERT_EQ(fields.size(), 7) << lines[k].toStdString();
                numbers.push_back(fields[0].toInt());
                if (title == QStringLiteral("Object parameters")) {
                    const double dist = fields[4].toDouble(), angle = fields[5].toDouble(), radius = fields[6].toDouble();
                    // Radius = Dist / (2 sin Angle), to the two decimals of Dist and Radius.
                    EXPECT_NEAR(2 * std::sin(angle) * radius, dist, 0.006 + 0.011 * std::sin(angle))
                        << lines[k].toStdString();
                    firstRadius.push_back(radius);
                }
            }
            EXPECT_EQ(numbers[0], scene.image.Points[0].PointNumber);
            EXPECT_EQ(numbers[1], scene.image.Points[1].PointNumber);
            EXPECT_NE(numbers[2], numbers[0]);
            EXPECT_NE(numbers[2], numbers[1]);
        }
        reordered += !std::is_sorted(firstRadius.begin(), firstRadius.end());
    }
    // The scenes include triples that the sort reorders.
    EXPECT_GT(reordered, 3);
}

TEST_F(ResectionApproxTest, NearlyCollinearTripleIsRejected)
{
    SceneOptions opt;
    opt.points = 6;
    ResectionScene scene(opt);
    // Every object point within a twentieth of |P0 P1| of the line through P0 and P1.
    const ObjectPointRecord a = scene.object.Points[0], b = scene.object.Points[1];
    for (int i = 2; i < 6; ++i) {
        ObjectPointRecord& p = scene.object.Points[static_cast<std::size_t>(i)];
        const double t = 0.2 * i;
        p.X = a.X + t * (b.X - a.X) + 0.01 * (b.Y - a.Y);
        p.Y = a.Y + t * (b.Y - a.Y);
        p.Z = a.Z + t * (b.Z - a.Z);
    }
    ImageParameterSet par = scene.truth;
    const ImageParameterSet before = par;
    double scale = 0;
    EXPECT_EQ(SolveThreePointResection(scene.image, scene.object, 6, 0, 1, par, scale, nullptr),
              ThreePointResult::Rejected);
    EXPECT_EQ(par.Exterior.X0, before.Exterior.X0);
}

TEST_F(ResectionApproxTest, AerialStartValues)
{
    TCoordinateListXY image;
    TCoordinateListXYZ object;
    const double xy[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        ImagePointRecord q;
        SetImagePoint(i + 1, 0, q, xy[i][0], xy[i][1]);
        AddPointXY(image, q);
        ObjectPointRecord p;
        SetObjectPoint(i + 1, p, 1000 * xy[i][0], 1000 * xy[i][1], 100.0);
        AddPointXYZ(object, p);
    }
    ImageParameterSet par;
    par.Interior.Ck = -150.0;
    RotationMatrix(par.Exterior.RotationMatrix, 0, 0.1, 0.2, 0.3);
    int status = -1;
    ApproximateResectionAerial(image, object, par, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(par.Exterior.X0, 1000.0 / 3);
    EXPECT_DOUBLE_EQ(par.Exterior.Y0, 1000.0 / 3);
    // The camera stands the flying height above the terrain.
    EXPECT_DOUBLE_EQ(par.Exterior.Z0, 100.0 + 150000.0);
    EXPECT_EQ(MaxElementDifference(par.Exterior.RotationMatrix, Matrix3x3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}), 0.0);
    const QStringList lines = Protocol();
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 9),
              QStringList({QStringLiteral("Approximate values for space resection: Aerial case (Nadir image)"),
                           QString(), QStringLiteral("Mean image scale:   1000.00"),
                           QStringLiteral("Mean flying height: 150000.00"), QString(),
                           QStringLiteral("Approximate values"), QStringLiteral("X0= 333.33333333"),
                           QStringLiteral("Y0= 333.33333333"), QStringLiteral("Z0= 150100.00000000")}));

    // All image points at one position: no scale.
    for (ImagePointRecord& q : image.Points)
        q.X = q.Y = 2.0;
    ImageParameterSet untouched;
    ApproximateResectionAerial(image, object, untouched, status);
    EXPECT_EQ(status, 2003);
    EXPECT_EQ(untouched.Exterior.Z0, 0.0);
}

TEST_F(ResectionApproxTest, AerialStartLiesAboveHighTerrain)
{
    // Terrain at 1000 m, camera 1500 m above it: the start must be near 2500 m, not at 1500 - 1000.
    SceneOptions opt;
    opt.aerial = true;
    opt.terrainZ = 1000.0;
    opt.maxKappa = 0.3;
    opt.points = 15;
    ResectionScene scene(opt);
    ImageParameterSet par = scene.truth;
    par.Exterior = ExteriorOrientation();
    int status = -1;
    ApproximateResectionAerial(scene.image, scene.object, par, status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(par.Exterior.Z0, scene.truth.Exterior.Z0, 0.1 * scene.flyingHeight);
    EXPECT_EQ(Adjust(scene, par), 0);
    EXPECT_LT(ApproxCentreError(par.Exterior, scene.truth.Exterior), 1e-6 * scene.distance);
}

TEST_F(ResectionApproxTest, StartValuesLeadTheAdjustmentToConvergence)
{
    struct Case {
        const char* name;
        bool aerial;
    };
    for (const Case c : {Case{"general, convergent images", false}, Case{"nadir, vertical images", true}}) {
        int converged = 0;
        for (unsigned seed = 1; seed <= 100; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
            SceneOptions opt;
            opt.points = 12;
            opt.aerial = c.aerial;
            // The nadir case assumes no rotation: flight lines along X.
            opt.maxKappa = c.aerial ? 0.5 : M_PI;
            opt.seed = seed;
            ResectionScene scene(opt);
            std::mt19937 rng(seed);
            scene.AddNoise(c.aerial ? 0.005 : 0.001, rng);
            ImageParameterSet par = scene.truth;
            par.Exterior = ExteriorOrientation();
            int status = -1;
            if (c.aerial)
                ApproximateResectionAerial(scene.image, scene.object, par, status);
            else
                ApproximateResectionGeneral(scene.image, scene.object, par, scene.Count(), status);
            if (status != 0)
                continue;
            if (Adjust(scene, par) == 0 && ApproxCentreError(par.Exterior, scene.truth.Exterior) < 1e-2 * scene.distance
                && MaxElementDifference(par.Exterior.RotationMatrix, scene.truth.Exterior.RotationMatrix) < 1e-2)
                ++converged;
        }
        EXPECT_GE(converged, 99) << c.name;
    }
}

TEST_F(ResectionApproxTest, ObliquePlaneGridNeverLeadsToAFalseMinimum)
{
    // A plane grid of 10 x 7 targets, small against its distance, seen under a tilt of 30 to 70
    // degrees: the three-point problem has a mirror solution close to the true one, and triples
    // that take it lead the adjustment into a false minimum (status 0, sigma 0 tens of times the
    // noise). Every view must start from the true solution.
    const double sigma = 0.003;
    for (unsigned seed = 1; seed <= ObliqueGridSeeds; ++seed) {
        SCOPED_TRACE(seed);
        SeedProgramRandom(seed);
        ResectionScene scene(ObliqueGrid(seed));
        ASSERT_EQ(scene.Count(), 70);
        std::mt19937 rng(seed);
        scene.AddNoise(sigma, rng);
        ImageParameterSet par = scene.truth;
        par.Exterior = ExteriorOrientation();
        int status = -1;
        ApproximateResectionGeneral(scene.image, scene.object, par, scene.Count(), status);
        ASSERT_EQ(status, 0);
        double sigma0 = 0.0;
        ObjectPointRecord deviations;
        ASSERT_EQ(Adjust(scene, par, &sigma0, &deviations), 0);
        EXPECT_LT(sigma0, 2.0 * sigma);
        EXPECT_LT(ApproxCentreError(par.Exterior, scene.truth.Exterior),
                  6.0 * std::hypot(deviations.X, deviations.Y, deviations.Z));
    }
}

TEST_F(ResectionApproxTest, MirrorRootThatFitsAlmostAsWellIsNotTaken)
{
    // Views of the plane grid in which the control point of the corner triple picks the mirror
    // root: it maps the triple exactly and the other points within a few pixels, yet it is not the
    // orientation. Sometimes the true root lies so close that the triple's search does not even
    // separate it; the start must be the true orientation all the same.
    const double sigma = 0.003;
    int mirrored = 0;
    for (unsigned seed = 1; seed <= 300 && mirrored < 3; ++seed) {
        ResectionScene scene(ObliqueGrid(seed));
        std::mt19937 rng(seed);
        scene.AddNoise(sigma, rng);
        // The corner triple: first and last target of the first row (the third is the point
        // farthest from their line, a corner of the last row).
        ImageParameterSet chosen = scene.truth;
        chosen.Exterior = ExteriorOrientation();
        double scale = 0;
        std::vector<ExteriorOrientation> roots;
        if (SolveThreePointResection(scene.image, scene.object, scene.Count(), 0, 9, chosen, scale, nullptr, &roots)
            != ThreePointResult::Solved)
            continue;
        const double tolerance = 0.02 * scene.distance;
        if (ApproxCentreError(chosen.Exterior, scene.truth.Exterior) < tolerance)
            continue;  // the control point chose well
        SCOPED_TRACE(seed);
        ++mirrored;
        // Every root maps the triple onto its image points.
        ASSERT_FALSE(roots.empty());
        for (const ExteriorOrientation& e : roots) {
            ImageParameterSet root = scene.truth;
            root.Exterior = e;
            for (const int i : {0, 9}) {
                ImagePointRecord q;
                ASSERT_TRUE(ObjectToImage(scene.object.Points[static_cast<std::size_t>(i)], root, q));
                EXPECT_LT(std::hypot(q.X - scene.image.Points[static_cast<std::size_t>(i)].X,
                                     q.Y - scene.image.Points[static_cast<std::size_t>(i)].Y), 0.05);
            }
        }
        ImageParameterSet par = scene.truth;
        par.Exterior = ExteriorOrientation();
        int status = -1;
        ApproximateResectionGeneral(scene.image, scene.object, par, scene.Count(), status);
        ASSERT_EQ(status, 0);
        EXPECT_LT(ApproxCentreError(par.Exterior, scene.truth.Exterior), tolerance);
        double sigma0 = 0.0;
        ObjectPointRecord deviations;
        ASSERT_EQ(Adjust(scene, par, &sigma0, &deviations), 0);
        EXPECT_LT(sigma0, 2.0 * sigma);
        EXPECT_LT(ApproxCentreError(par.Exterior, scene.truth.Exterior),
                  6.0 * std::hypot(deviations.X, deviations.Y, deviations.Z));
    }
    EXPECT_GT(mirrored, 0) << "no view whose control point takes the mirror root";
}

TEST_F(ResectionApproxTest, GeneralCaseWithoutSolvableTriple)
{
    // Object points on one line: every triple is rejected.
    SceneOptions opt;
    opt.points = 8;
    ResectionScene scene(opt);
    for (int i = 0; i < 8; ++i) {
        ObjectPointRecord& p = scene.object.Points[static_cast<std::size_t>(i)];
        p.X = 100.0 + i;
        p.Y = -40.0 + 0.5 * i;
        p.Z = 15.0;
    }
    ImageParameterSet par = scene.truth;
    const ImageParameterSet before = par;
    int status = -1;
    ApproximateResectionGeneral(scene.image, scene.object, par, scene.Count(), status);
    EXPECT_EQ(status, 2011);
    EXPECT_EQ(par.Exterior.X0, before.Exterior.X0);
    EXPECT_EQ(MaxElementDifference(par.Exterior.RotationMatrix, before.Exterior.RotationMatrix), 0.0);
    EXPECT_FALSE(Protocol().join(QString()).contains(QStringLiteral("D (object)")));
}

TEST_F(ResectionApproxTest, RejectedTriplesTakeNoPartInTheGrouping)
{
    // Points on a line and one point a little off it: triples whose first two points are not
    // neighbours are rejected, the others are solved. The rejected ones must not outvote the
    // solutions.
    int mixed = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        SeedProgramRandom(seed);
        SceneOptions opt;
        opt.points = 10;
        opt.seed = 2;
        ResectionScene scene(opt);
        for (int i = 0; i < 10; ++i) {
            ObjectPointRecord& p = scene.object.Points[static_cast<std::size_t>(i)];
            // Point 9 stands 0.1 beside point 4, square to the line.
            const int k = i == 9 ? 4 : i;
            const double off = i == 9 ? 0.1 / std::sqrt(0.1) : 0.0;
            p.X = 120.0 + 0.3 * (k - 4) - 0.1 * off;
            p.Y = -40.0 + 0.1 * (k - 4) + 0.3 * off;
            p.Z = 15.0;
            ProjectPoint(scene.truth, p, scene.image.Points[static_cast<std::size_t>(i)]);
        }
        ImageParameterSet par = scene.truth;
        par.Exterior = ExteriorOrientation();
        Matrix33Fill(par.Exterior.RotationMatrix, 0.0);
        int status = -1;
        ApproximateResectionGeneral(scene.image, scene.object, par, scene.Count(), status);
        const int accepted = static_cast<int>(Protocol().filter(QStringLiteral("D (object)")).size());
        if (status != 0 || accepted == 0)
            continue;
        ++mixed;
        const double det = Matrix33Determinant(par.Exterior.RotationMatrix);
        EXPECT_NEAR(det, 1.0, 1e-9);
        EXPECT_LT(ApproxCentreError(par.Exterior, scene.truth.Exterior), 0.5 * scene.distance);
    }
    EXPECT_GT(mixed, 0);
}

TEST_F(ResectionApproxTest, ThreePointsMakeTheTripleFromTheUpperCorners)
{
    // The point nearest the upper left corner of the point area is also the one nearest the upper
    // right corner: the second point is then the one nearest the lower right corner.
    TCoordinateListXY image;
    TCoordinateListXYZ object;
    const double xy[3][2] = {{0, 10}, {-10, -10}, {10, -10}};
    const double XYZ[3][3] = {{0, 0, 0}, {3, 4, 0}, {10, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        ImagePointRecord q;
        SetImagePoint(i + 1, 0, q, xy[i][0], xy[i][1]);
        AddPointXY(image, q);
        ObjectPointRecord p;
        SetObjectPoint(i + 1, p, XYZ[i][0], XYZ[i][1], XYZ[i][2]);
        AddPointXYZ(object, p);
    }
    ImageParameterSet par;
    par.Interior.Ck = -50.0;
    int status = -1;
    ApproximateResectionGeneral(image, object, par, 3, status);
    // One triple of points 1 and 3; point 2 lies 4 off their line.
    const QStringList lines = Protocol().filter(QStringLiteral("D (object)"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("D (object) = 4.000000   F (image) = "))) << lines[0].toStdString();
}

// A start-value protocol that cannot be written leaves the start values as they are written
// otherwise, and the user is told which file was not written; a writable folder tells nothing.
TEST_F(ResectionApproxTest, AProtocolThatCannotBeWrittenIsTold)
{
    FakeServices services;
    const QString writable = ReportFolder;
    SceneOptions opt;
    opt.aerial = true;
    opt.points = 8;
    ResectionScene scene(opt);
    struct Case {
        const char* what;
        bool aerial;
        const char* folderFile;  // a file where the protocol's folder should be; none: writable
    };
    const Case cases[] = {
        {"aerial, written", true, nullptr},
        {"aerial, folder is a file", true, "aerial"},
        {"general, written", false, nullptr},
        {"general, folder is a file", false, "general"},
    };
    ExteriorOrientation written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFolder = writable;
        if (c.folderFile) {
            ASSERT_TRUE(folder.write(QLatin1String(c.folderFile), "a file, not a folder"));
            ReportFolder = folder.file(QLatin1String(c.folderFile)) + QLatin1Char('/');
        }
        services.protocolFailures.clear();
        QFile::remove(folder.file(QStringLiteral("ResectApprox.txt")));
        ImageParameterSet par = scene.truth;
        par.Exterior = ExteriorOrientation();
        int status = -1;
        if (c.aerial)
            ApproximateResectionAerial(scene.image, scene.object, par, status);
        else
            ApproximateResectionGeneral(scene.image, scene.object, par, scene.Count(), status);
        EXPECT_EQ(status, 0);
        if (!c.folderFile) {
            written = par.Exterior;
            EXPECT_EQ(services.protocolFailures, QStringList());
            EXPECT_FALSE(Protocol().isEmpty());
            continue;
        }
        EXPECT_EQ(par.Exterior.X0, written.X0);
        EXPECT_EQ(par.Exterior.Z0, written.Z0);
        EXPECT_EQ(MaxElementDifference(par.Exterior.RotationMatrix, written.RotationMatrix), 0.0);
        ASSERT_EQ(services.protocolFailures.size(), 1);
        EXPECT_TRUE(services.protocolFailures[0].contains(QStringLiteral("ResectApprox.txt")))
            << services.protocolFailures[0].toStdString();
    }
    ReportFolder = writable;
}
