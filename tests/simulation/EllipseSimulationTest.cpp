/*
 * Tests for the ellipse simulation, which projects a 3D circle or sphere outline into synthetic
 * images, fits an ellipse to each projection and compares the fitted centre with the projected
 * true centre. The fixture resets the global program state around every test. It adds two
 * synthetic close-range images to ProjectImages and sets up a circle numbered 7 with 16 contour
 * points. Later tests check the centre intersection, storing points in images, batch and log files
 * written under ReportFolder, and interval stepping, using these settings and images.
 */
#include <gtest/gtest.h>

#include "EllipseSimulation.h"
#include "FakeServices.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "StringUnit.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>

#include <cmath>
#include <memory>

namespace {

// Reads a written file back as UTF-8 and splits it at CRLF. If the file cannot be opened, it
// returns an empty list. Only the one empty piece left after the final terminator is dropped, so a
// file ending in "\r\n\r\n" still keeps one empty last entry, which the output log test relies on.
QStringList ellipseSimLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

class EllipseSimulationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting from a reset state keeps images or settings left by an earlier test from
        // changing the counts and numbers checked here.
        ResetProgramState();
        // With the trailing slash, the files the code under test writes (Eccentricity.txt, the
        // logs) land in the temporary folder, where the tests read them back.
        ReportFolder = folder.path() + QLatin1Char('/');
        for (int station = 0; station < 2; ++station) {
            auto image = std::make_unique<TImageRecord>();
            image->ImageNumber = station + 1;
            image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, station);
            // The raw pointer is taken before the move: ProjectImages then owns the record, and
            // moving the unique_ptr leaves the object at the same address.
            images.push_back(image.get());
            AddImageRecord(ProjectImages, std::move(image), false);
        }
        // The tests below check against these values: the intersection must give back (0.2, -0.1,
        // 0.3), and stored and intersected points carry number 7.
        settings.Circle.Centre.PointNumber = 7;
        settings.Circle.Centre.X = 0.2;
        settings.Circle.Centre.Y = -0.1;
        settings.Circle.Centre.Z = 0.3;
        settings.Circle.Radius = 0.05;
        settings.PointCount = 16;
    }
    void TearDown() override { ResetProgramState(); }

    // An image 5 m above the XY plane looking straight down.
    TImageRecord* addNadirImage()
    {
        auto image = std::make_unique<TImageRecord>();
        // Number 9 keeps this image apart from the fixture's images 1 and 2.
        image->ImageNumber = 9;
        image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, 0);
        ExteriorOrientation& e = image->Orientation.Exterior;
        e.X0 = 0.0;
        e.Y0 = 0.0;
        e.Z0 = 5.0;
        e.Omega = e.Phi = e.Kappa = 0.0;
        // The rotation matrix is rebuilt from the zeroed angles, so it agrees with the overwritten
        // Omega, Phi and Kappa.
        RotationMatrix(e.RotationMatrix, 0, 0.0, 0.0, 0.0);
        TImageRecord* record = image.get();
        AddImageRecord(ProjectImages, std::move(image), false);
        return record;
    }

    TempFolder folder;
    std::vector<TImageRecord*> images;
    TEllipseSimulationSettings settings;
    std::vector<TEllipseRecord> records;
    XYcoordinates track;
};

TEST_F(EllipseSimulationTest, ACircleParallelToTheImagePlaneHasNoEccentricity)
{
    // The circle's angles are left unset here, and the test expects it to image as a true circle:
    // no offset between projected and fitted centre, and A equal to B.
    TImageRecord* nadir = addNadirImage();
    ASSERT_EQ(SimulateEllipses({nadir}, settings, nullptr, false, nullptr, records, track), 0);
    ASSERT_EQ(records.size(), 1u);
    const TEllipseRecord& r = records[0];
    EXPECT_EQ(r.FitStatus, 0);
    EXPECT_NEAR(r.ProjectedCentre.X - r.EllipseCentre.X, 0.0, 1e-9);
    EXPECT_NEAR(r.ProjectedCentre.Y - r.EllipseCentre.Y, 0.0, 1e-9);
    EXPECT_NEAR(r.A, r.B, 1e-9);
    // Image scale: 4.7 m to the circle over the ray of the centre.
    const double c = nadir->Orientation.Interior.Ck;
    // Ray is the image-space length of the centre's ray, sqrt(x² + y² + c²). The object distance
    // is sqrt(0.2² + 0.1² + 4.7²) = sqrt(22.14), about 4.705 m, from (0,0,5) to (0.2,-0.1,0.3).
    // Their ratio is the expected scale.
    const double ray = std::hypot(r.EllipseCentre.X, r.EllipseCentre.Y, c);
    EXPECT_NEAR(r.ImageScale, std::sqrt(0.2 * 0.2 + 0.1 * 0.1 + 4.7 * 4.7) / ray, 1e-9);
}

TEST_F(EllipseSimulationTest, EqualStartAxesAreSetApartBeforeTheFit)
{
    XYcoordinates circle;
    // Eight points on a circle of radius 2 around (1, y), 45° apart.
    for (int i = 0; i < 8; ++i) {
        ImagePointRecord p;
        p.X = 1.0 + 2.0 * std::cos(i * M_PI / 4);
        p.Y = 2.0 * std::sin(i * M_PI / 4);
        circle.push_back(p);
    }
    ImagePointRecord centre;
    centre.X = 1.0;
    double a = 0.0, b = 0.0, theta = 0.0;
    EllipseStartValues(circle, centre, a, b, theta);
    EXPECT_NEAR(a, 2.0, 1e-12);
    // When the measured axes are equal, b is lowered by 0.001, so the start ellipse has distinct
    // axes.
    EXPECT_DOUBLE_EQ(b, a - 0.001);
    // Point 2 lies at (1, 2), and moving it to (1, 3) makes the longest measured axis 3 while b
    // stays 2.
    circle[2].Y = 3.0;  // no longer a circle: the axes stay as measured
    EllipseStartValues(circle, centre, a, b, theta);
    EXPECT_DOUBLE_EQ(a, 3.0);
    EXPECT_NEAR(b, 2.0, 1e-12);
}

TEST_F(EllipseSimulationTest, ATiltedCircleShowsEccentricityAndTheStarCentroidIsTheFittedCentre)
{
    settings.Circle.Omega = 0.6;
    settings.Circle.Phi = 0.3;
    ASSERT_EQ(SimulateEllipses(images, settings, nullptr, false, nullptr, records, track), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(track.size(), 1u);  // one entry per run: the last image's centre
    // The single track entry equals records[1], the second and last image's fitted centre.
    EXPECT_DOUBLE_EQ(track[0].X, records[1].EllipseCentre.X);
    for (const TEllipseRecord& r : records) {
        EXPECT_EQ(r.FitStatus, 0);
        const double eccentricity = std::hypot(r.ProjectedCentre.X - r.EllipseCentre.X,
                                               r.ProjectedCentre.Y - r.EllipseCentre.Y);
        EXPECT_GT(eccentricity, 1e-6);
        EXPECT_LT(eccentricity, 0.01);  // microns in the image, not millimetres
        EXPECT_GT(r.A, r.B);
        EXPECT_LT(r.S0, 1e-8);  // the projected points lie on the fitted ellipse
        // With 8 rays, the centroid of the star operator's points matches the fitted centre to
        // 1e-12.
        const ImagePointRecord star = PointsCentroid(StarOperatorPoints(r, 8));
        EXPECT_NEAR(star.X, r.EllipseCentre.X, 1e-12);
        EXPECT_NEAR(star.Y, r.EllipseCentre.Y, 1e-12);
        // Every star point lies on the fitted ellipse.
        for (const ImagePointRecord& p : StarOperatorPoints(r, 5)) {
            const double dx = p.X - r.EllipseCentre.X, dy = p.Y - r.EllipseCentre.Y;
            // The offset is rotated by -Theta into the ellipse's own axes, with u along A and v
            // along B, so a point on the ellipse gives u²/A² + v²/B² = 1.
            const double u = std::cos(r.Theta) * dx + std::sin(r.Theta) * dy;
            const double v = -std::sin(r.Theta) * dx + std::cos(r.Theta) * dy;
            EXPECT_NEAR(u * u / (r.A * r.A) + v * v / (r.B * r.B), 1.0, 1e-9);
        }
    }
}

TEST_F(EllipseSimulationTest, IntersectionNeedsTwoImages)
{
    settings.Circle.Omega = 0.6;
    ObjectPointRecord ellipsePoint, circlePoint;
    ASSERT_EQ(SimulateEllipses({images[0]}, settings, nullptr, false, nullptr, records, track), 0);
    // One image gives no intersection, and the status is EllipseTooFewImages.
    EXPECT_EQ(IntersectEllipseCentres(records, 7, ellipsePoint, circlePoint), EllipseTooFewImages);

    ASSERT_EQ(SimulateEllipses(images, settings, nullptr, false, nullptr, records, track), 0);
    ASSERT_EQ(IntersectEllipseCentres(records, 7, ellipsePoint, circlePoint), 0);
    EXPECT_EQ(circlePoint.PointNumber, 7);
    EXPECT_EQ(ellipsePoint.PointNumber, 7);
    // The circle-based point reproduces the true centre to 1e-7. The ellipse-based point is off by
    // more than 1e-7 but less than 1e-3, which is the effect of the eccentricity in object space.
    EXPECT_NEAR(circlePoint.X, 0.2, 1e-7);
    EXPECT_NEAR(circlePoint.Y, -0.1, 1e-7);
    EXPECT_NEAR(circlePoint.Z, 0.3, 1e-7);
    EXPECT_GT(DistancePointsXYZ(ellipsePoint, circlePoint), 1e-7);
    EXPECT_LT(DistancePointsXYZ(ellipsePoint, circlePoint), 1e-3);
}

// When the fitted centres cannot be intersected, the failure is the result, not a 0 with the
// ellipse-based point left at the origin.
TEST_F(EllipseSimulationTest, AFailedEllipseIntersectionIsReported)
{
    settings.Circle.Omega = 0.6;
    ASSERT_EQ(SimulateEllipses(images, settings, nullptr, false, nullptr, records, track), 0);
    for (TEllipseRecord& r : records)
        r.EllipseCentre.X = r.EllipseCentre.Y = std::nan("");
    ObjectPointRecord ellipsePoint, circlePoint;
    const int status = IntersectEllipseCentres(records, 7, ellipsePoint, circlePoint);
    EXPECT_GT(status, 0);
    EXPECT_NEAR(circlePoint.Y, -0.1, 1e-7);  // the circle-based point is still made
}

TEST_F(EllipseSimulationTest, StoringAddsTheCentreWithItsEccentricityAndTheContourPoints)
{
    settings.ContourPoints = true;
    settings.PointCount = 6;
    // The fifth argument set to true stores the result in the image's point list.
    ASSERT_EQ(SimulateEllipses({images[0]}, settings, nullptr, true, nullptr, records, track), 0);
    const XYcoordinates& points = images[0]->ImagePoints->Points;
    // One centre entry plus the six contour points gives 7 entries.
    ASSERT_EQ(points.size(), 7u);
    EXPECT_EQ(points[0].PointNumber, 7);
    EXPECT_EQ(points[0].PointCode, EllipseCentreCode);
    // The stored centre carries the eccentricity in SX: projected minus fitted centre in x.
    EXPECT_DOUBLE_EQ(points[0].SX, records[0].ProjectedCentre.X - records[0].EllipseCentre.X);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(points[size_t(i)].PointNumber, 7);
        // Contour points keep number 7 and are told apart by their codes 1 to 6.
        EXPECT_EQ(points[size_t(i)].PointCode, i);
    }
}

TEST_F(EllipseSimulationTest, ASphereOutlineImagesAsAnEllipse)
{
    settings.Sphere = true;
    ASSERT_EQ(SimulateEllipses(images, settings, nullptr, false, nullptr, records, track), 0);
    for (const TEllipseRecord& r : records) {
        EXPECT_EQ(r.FitStatus, 0);
        // Each record keeps all 16 outline points, and the fit residual stays below 1e-6.
        EXPECT_EQ(r.Points.size(), 16u);
        EXPECT_NEAR(r.S0, 0.0, 1e-6);
    }
}

TEST_F(EllipseSimulationTest, BatchWritesXYZLinesOnlyWithTwoImages)
{
    XYZcoordinates points(2);
    points[0].PointNumber = 11;
    points[0].X = 0.1;
    points[1].PointNumber = 12;
    points[1].Y = 0.4;
    points[1].Z = 0.2;
    settings.Circle.Omega = 0.4;
    struct Case {
        const char* name;
        size_t images;
        int lines;
        int targetPoints;
    } cases[] = {{"one image", 1, 2 * 2, 0}, {"two images", 2, 2 * 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCoordinateListXYZ target;
        // The first c.images images of the fixture are used.
        const std::vector<TImageRecord*> chosen(images.begin(), images.begin() + long(c.images));
        TTextFile file;
        // The exact line counts show that each opening starts the file anew rather than appending
        // to the previous pass.
        ASSERT_EQ(OpenEllipseBatchFile(file), 0);
        ASSERT_EQ(RunEllipseBatch(file, chosen, settings, nullptr, points, false, &target, records, track), 0);
        const QStringList lines = ellipseSimLines(folder.file(QStringLiteral("Eccentricity.txt")));
        ASSERT_EQ(lines.size(), c.lines);
        // Point 11's true centre is written with eight decimals.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("3D-Circle;11;0.10000000;0.00000000;")));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ellipse;11;1;")));
        EXPECT_EQ(lines.filter(QStringLiteral("XYZ")).size(), c.images > 1 ? 4 : 0);
        ASSERT_EQ(target.Count, c.targetPoints);
        if (c.targetPoints > 0) {
            const ObjectPointRecord& q = target.Points[1];
            EXPECT_EQ(q.PointNumber, 12);
            // For target points, SY holds the true Y of point 12 (0.4) minus the intersected Y,
            // and that difference stays below 1e-3.
            EXPECT_NEAR(q.SY, 0.4 - q.Y, 1e-15);
            EXPECT_LT(std::abs(q.SY), 1e-3);
            EXPECT_TRUE(lines[3].startsWith(QStringLiteral("XYZ Circle;11;")));
            EXPECT_TRUE(lines[4].startsWith(QStringLiteral("XYZ Ellipse;11;")));
        }
    }
}

// A batch file that does not open (a read-only "Eccentricity.txt") or is not written (the disk full)
// is told with its name and reason; the previous file stays.
TEST_F(EllipseSimulationTest, ABatchFileThatIsNotWrittenIsTold)
{
    FakeServices services;
    XYZcoordinates points(1);
    points[0].PointNumber = 11;
    points[0].X = 0.1;
    const QString path = folder.file(QStringLiteral("Eccentricity.txt"));
    // The earlier content must survive either failure unchanged.
    const QByteArray previous = "3D-Circle;1;0;0;0;1;0;0;0\r\n";
    const struct {
        const char* what;
        bool readOnly;
        long long sizeLimit;  // 0: none
    } cases[] = {{"read-only", true, 0}, {"disk full", false, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services.protocolFailures.clear();
        // Write permission is given back first, because the previous read-only pass would
        // otherwise keep the rewrite from succeeding.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(folder.write(QStringLiteral("Eccentricity.txt"), previous));
        if (c.readOnly)
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        int status = 0;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit > 0) {
                // A 64-byte limit lets the open succeed, so in this case the failure only comes
                // while RunEllipseBatch writes.
                limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
                ASSERT_TRUE(limit->ok());
            }
            TTextFile file;
            status = OpenEllipseBatchFile(file);
            // Opening fails only in the read-only case.
            EXPECT_EQ(status != 0, c.readOnly);
            if (status == 0)
                status = RunEllipseBatch(file, {images.front()}, settings, nullptr, points, false, nullptr, records,
                                         track);
        }
        EXPECT_NE(status, 0);
        EXPECT_EQ(folder.read(QStringLiteral("Eccentricity.txt")), previous);
        // Exactly one failure is reported per case, and it names the file.
        EXPECT_EQ(services.protocolFailures.size(), 1);
        for (const QString& told : services.protocolFailures)
            EXPECT_TRUE(told.contains(QStringLiteral("Eccentricity.txt"))) << told.toStdString();
    }
    // The file is left writable after the last case.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(EllipseSimulationTest, IntervalsNeedAPositiveStepAndKeepTheirDecimals)
{
    struct Case {
        const char* minimum;
        const char* maximum;
        const char* delta;
        bool valid;
        std::vector<double> values;
    } cases[] = {
        {"0", "1", "0.25", true, {0, 0.25, 0.5, 0.75, 1.0}},
        {"0,5", "0,7", "0,1", true, {0.5, 0.6, 0.7}},
        {"2", "2", "1", true, {2}},
        {"0", "1", "0", false, {}},
        {"0", "1", "-0.5", false, {}},
        {"1", "0", "0.5", false, {}},
        {"a", "1", "0.5", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minimum) + " " + c.maximum + " " + c.delta);
        TSimulationInterval interval;
        ASSERT_EQ(ReadSimulationInterval(QString::fromLatin1(c.minimum), QString::fromLatin1(c.maximum),
                                         QString::fromLatin1(c.delta), interval),
                  c.valid);
        if (!c.valid)
            continue;
        // For 0 to 1 with step 0.25, both ends are included: 0, 0.25, 0.5, 0.75, 1.
        const std::vector<double> values = IntervalValues(interval);
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-12);
    }
    // Values are printed without trailing zeros, so -3.0 becomes "-3".
    EXPECT_EQ(IntervalValueText(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(IntervalValueText(-3.0), QStringLiteral("-3"));
    EXPECT_EQ(IntervalValueText(0.001), QStringLiteral("0.001"));
}

TEST_F(EllipseSimulationTest, StepWiseAnswersDecideHowManyStepsRun)
{
    const std::vector<double> values = {1, 2, 3, 4};
    struct Case {
        const char* name;
        std::vector<IntervalAnswer> answers;
        bool ask;
        int steps;
        int questions;
    } cases[] = {
        {"not step-wise", {}, false, 4, 0},
        {"yes every time, the last step too",
         {IntervalAnswer::Yes, IntervalAnswer::Yes, IntervalAnswer::Yes, IntervalAnswer::Yes}, true, 4, 4},
        {"all runs the remaining steps", {IntervalAnswer::Yes, IntervalAnswer::All}, true, 4, 2},
        {"abort ends", {IntervalAnswer::Abort}, true, 1, 1},
        {"abort after the last step", {IntervalAnswer::Yes, IntervalAnswer::Yes, IntervalAnswer::Yes,
                                       IntervalAnswer::Abort}, true, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> seen;
        size_t asked = 0;
        std::function<IntervalAnswer()> ask;
        if (c.ask)
            ask = [&] { return asked < c.answers.size() ? c.answers[asked++] : IntervalAnswer::Abort; };
        const int steps = RunIntervalSteps(values, [&](double v) { seen.push_back(v); return true; }, ask);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(int(seen.size()), c.steps);
        EXPECT_EQ(int(asked), c.questions);
    }
}

TEST_F(EllipseSimulationTest, OutputLogWritesTheChosenGroups)
{
    ASSERT_EQ(SimulateEllipses(images, settings, nullptr, false, nullptr, records, track), 0);
    ObjectPointRecord point;
    // With a comma as decimal sign, the run line reads 0,2;-0,1;0,3;0,05 for the centre and
    // radius.
    SetDecimalSign(QLatin1Char(','));
    {
        TEllipseOutputLog log;
        // Writing two runs to the same name gives one header and two data lines, 3 lines in all.
        // Leaving the scope destroys the log before the file is read.
        ASSERT_TRUE(log.WriteRun(QStringLiteral("all.txt"), settings.Circle, records, point, settings.Circle.Centre));
        ASSERT_TRUE(log.WriteRun(QStringLiteral("all.txt"), settings.Circle, records, point, settings.Circle.Centre));
    }
    QStringList lines = ellipseSimLines(folder.file(QStringLiteral("all.txt")));
    ASSERT_EQ(lines.size(), 3);
    // Each line has 7 circle fields plus 9 fields for each of the two images.
    EXPECT_EQ(lines[0].count(QLatin1Char(';')), 7 + 9 + 9);
    EXPECT_EQ(lines[1].count(QLatin1Char(';')), 7 + 9 + 9);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("0,2;-0,1;0,3;0,05;0;0;0;")));

    TEllipseOutputLog perImage;
    // With the Circle and Coordinates groups turned off, only the 9 per-image columns remain.
    perImage.Circle = perImage.Coordinates = false;
    ASSERT_TRUE(
        perImage.WriteRun(QStringLiteral("images.txt"), settings.Circle, records, point, settings.Circle.Centre));
    perImage.Close();
    lines = ellipseSimLines(folder.file(QStringLiteral("images.txt")));
    // The header, one line for each of the two images, and an empty line that closes the run.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Center x;Center y;A;B;Alpha;Ellipse x;Ellipse y;Eccentricity x;Eccentricity y;"));
    EXPECT_EQ(lines[1].count(QLatin1Char(';')), 9);
    EXPECT_EQ(lines[2].count(QLatin1Char(';')), 9);
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST_F(EllipseSimulationTest, TestObjectFacesTheCameras)
{
    settings.Circle.Radius = 0.5;
    // The mean of the two camera centres is (2, 2, 3).
    const std::vector<Vector3> centres = {{4, 0, 3}, {0, 4, 3}};
    const XYZcoordinates points = EllipseTestObjectPoints(centres, settings.Circle, 6);
    ASSERT_EQ(points.size(), 6u);
    const Vector3 axis{0.2 - 2.0, -0.1 - 2.0, 0.3 - 3.0};
    for (size_t i = 0; i < points.size(); ++i) {
        const ObjectPointRecord& p = points[i];
        EXPECT_EQ(p.PointNumber, int(i) + 1);
        EXPECT_EQ(p.PointCode, EllipseTestObjectCode);
        const double dx = p.X - 0.2, dy = p.Y + 0.1, dz = p.Z - 0.3;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5, 1e-12);
        // Each point lies 0.5 from the circle centre, in the plane perpendicular to the direction
        // from that centre to the cameras' mean (2, 2, 3).
        EXPECT_NEAR(dx * axis.X + dy * axis.Y + dz * axis.Z, 0.0, 1e-12);
    }
    // A zero minor axis gives "undefiniert"; otherwise the text is a/b with three decimals, so 3/2
    // gives "1.500".
    EXPECT_EQ(AxisRatioText(2.0, 0.0), QStringLiteral("undefiniert"));
    EXPECT_EQ(AxisRatioText(3.0, 2.0), QStringLiteral("1.500"));
}

}  // namespace

// s0 of the ellipse fit is a ratio (the misfit of 1 - u²/a² - v²/b²): the same shape with the same
// relative scatter gives the same s0 whether the target is a twentieth of a millimetre or five.
TEST(EllipseFit, SZeroDoesNotDependOnTheTargetsSize)
{
    std::vector<double> s0;
    for (const double a : {0.05, 5.0}) {
        SCOPED_TRACE(a);
        TEllipseRecord r;
        const double b = 0.6 * a, theta = 0.3;
        for (int i = 0; i < 16; ++i) {
            const double t = 2.0 * M_PI * i / 16.0;
            // Even points lie 0.2% outside the ellipse and odd points 0.2% inside, the same
            // relative scatter for both sizes.
            const double bend = 1.0 + (i % 2 == 0 ? 2e-3 : -2e-3);  // relative scatter
            const double u = a * bend * std::cos(t), v = b * bend * std::sin(t);
            ImagePointRecord p;
            p.X = 1.0 + std::cos(theta) * u - std::sin(theta) * v;
            p.Y = -0.5 + std::sin(theta) * u + std::cos(theta) * v;
            r.Points.push_back(p);
        }
        // The start centre is 1% of a off in x, so the fit must move it back to (1, -0.5).
        r.EllipseCentre.X = 1.0 + 0.01 * a;
        r.EllipseCentre.Y = -0.5;
        FitEllipseScaled(r);
        ASSERT_EQ(r.FitStatus, 0);
        EXPECT_NEAR(r.A, a, 1e-2 * a);
        EXPECT_NEAR(r.EllipseCentre.X, 1.0, 1e-6 * a);
        EXPECT_GT(r.S0, 1e-4);
        s0.push_back(r.S0);
    }
    // The two sizes differ by a factor of 100, yet their s0 values agree to 1e-9.
    EXPECT_NEAR(s0[0], s0[1], 1e-9);
}
