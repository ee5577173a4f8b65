// Forward intersection on synthetic oriented images: exact and noisy rays, the start values from two
// rays, the observations that count, the covariance switch and the protocol.
#include <gtest/gtest.h>

#include "CameraModel.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Intersection.h"
#include "Matrix.h"
#include "Matrix33.h"
#include "ObjectPoints.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "SyntheticCameras.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <QFile>
#include <QStringList>

#include <cmath>
#include <map>
#include <memory>

namespace {

AdjustmentParameters& IntersectionSettings()
{
    return FunctionSettings.AdjustmentPar[IntersectionAdjustment];
}

// Fixed point as the protocols write it.
QString IntersectionF(double value, int width, int decimals)
{
    return QString::number(value, 'f', decimals).rightJustified(width);
}

class IntersectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ReportFolder = folder.path() + QLatin1Char('/');
        IntersectionSettings().PrintLevel = 0;
        IntersectionSettings().ErrorModel = 0;
    }
    void TearDown() override { ResetProgramState(); }

    // Adds the image under the number to the project.
    TImageRecord* AddImage(int number, const ImageParameterSet& orientation)
    {
        auto image = std::make_unique<TImageRecord>();
        image->ImageNumber = number;
        image->Orientation = orientation;
        TImageRecord* record = image.get();
        AddImageRecord(ProjectImages, std::move(image), true);
        return record;
    }

    // Images 1..n at the kind's stations.
    void AddStations(SyntheticCameraKind kind, int count)
    {
        for (int s = 0; s < count; ++s)
            AddImage(s + 1, SyntheticImage(kind, CalibrationDefault, s));
    }

    // The ideal image point of the object point in the image, as a measurement of that image.
    static ImagePointRecord Measure(const TImageRecord& image, const ObjectPointRecord& P)
    {
        ImagePointRecord m;
        EXPECT_TRUE(ObjectToImage(P, image.Orientation, m));
        m.PointNumber = P.PointNumber;
        m.ImageNumber = image.ImageNumber;
        return m;
    }

    TCoordinateListXY MeasureIn(const ObjectPointRecord& P, std::initializer_list<int> images)
    {
        TCoordinateListXY list;
        for (int number : images)
            AddPointXY(list, Measure(*GetImageRecord(ProjectImages, number), P));
        return list;
    }

    QStringList ProtocolLines() const
    {
        QFile file(folder.file(QStringLiteral("intersection.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }

    TempFolder folder;
};

ObjectPointRecord FieldPoint(int number, double x, double y, double z)
{
    ObjectPointRecord P;
    SetObjectPoint(number, P, x, y, z);
    return P;
}

// Start values from two exact rays already are the point: the first pass corrects nothing and leaves
// no residuals (one redundant observation, v = 0).
TEST_F(IntersectionTest, TwoMeetingRaysStopInTheFirstPassWithSigmaZero)
{
    AddStations(SyntheticCameraKind::CloseRange, 2);
    IntersectionSettings().PrintLevel = 1;
    const ObjectPointRecord P = FieldPoint(1001, 0.4, -0.3, 0.5);
    const TCoordinateListXY list = MeasureIn(P, {1, 2});
    ObjectPointRecord point;
    point.PointNumber = 1001;
    double relative = -1, spatial = -1;
    ASSERT_EQ(ForwardIntersection(&list, point, true, relative, spatial), 0);
    EXPECT_NEAR(point.X, P.X, 1e-9);
    EXPECT_NEAR(point.Y, P.Y, 1e-9);
    EXPECT_NEAR(point.Z, P.Z, 1e-9);
    EXPECT_EQ(point.PointCode, 2);
    EXPECT_LT(spatial, 1e-9);
    EXPECT_LT(relative, 1e-9);
    const QStringList lines = ProtocolLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Iteration: 1")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Iteration: 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of iterations   :          1        Sigma 0  :     0.0000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Number of observations :          4")));
}

// The start point of two skew rays is the midpoint of their shortest connection: equally far from both
// rays, at half their distance.
TEST_F(IntersectionTest, SkewRaysStartAtTheMidpointOfTheirShortestConnection)
{
    AddStations(SyntheticCameraKind::CloseRange, 2);
    const ObjectPointRecord P = FieldPoint(7, -0.2, 0.6, 0.1);
    TCoordinateListXY list = MeasureIn(P, {1, 2});
    list.Points[1].Y += 0.05;  // y-parallax: the rays miss each other
    const TImageRecord& i1 = *GetImageRecord(ProjectImages, 1);
    const TImageRecord& i2 = *GetImageRecord(ProjectImages, 2);
    ObjectPointRecord start = FieldPoint(7, 99, 99, 99);
    int status = -1;
    const double length = IntersectTwoRays(i1, i2, list.Points[0], list.Points[1], start, status);
    ASSERT_EQ(status, 0);

    Vector3 O[2], e[2];
    const TImageRecord* images[2] = {&i1, &i2};
    for (int k = 0; k < 2; ++k) {
        const ExteriorOrientation& x = images[k]->Orientation.Exterior;
        O[k] = Vector3{x.X0, x.Y0, x.Z0};
        Vector3 local{list.Points[size_t(k)].X, list.Points[size_t(k)].Y, images[k]->Orientation.Interior.Ck}, d;
        Matrix33Ax(x.RotationMatrix, local, d);
        Vector3Normalize(d, e[k]);
    }
    Vector3 n, b;
    Vector3Cross(e[0], e[1], n);
    Vector3Subtract(O[1], O[0], b);
    const double gap = std::fabs(Vector3Dot(b, n)) / Vector3Length(n);
    ASSERT_GT(gap, 1e-4);
    const Point3 M{start.X, start.Y, start.Z};
    EXPECT_NEAR(PointLineDistanceDir(M, O[0], e[0]), gap / 2, 1e-12);
    EXPECT_NEAR(PointLineDistanceDir(M, O[1], e[1]), gap / 2, 1e-12);
    // The mean distance from the centres along the rays: about the camera distance of 5 m.
    EXPECT_GT(length, 3.0);
    EXPECT_LT(length, 7.0);
}

// Rays that never meet have no start point: the intersection stops with "degenerate geometry" instead
// of going on with a point of NaNs.
TEST_F(IntersectionTest, ParallelStartRaysAreDegenerate)
{
    ImageParameterSet left = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, 0);
    ImageParameterSet right = left;
    right.Exterior.X0 += 1.0;
    AddImage(1, left);
    AddImage(2, right);
    TCoordinateListXY list;
    ImagePointRecord m;
    m.ImageNumber = 1;
    AddPointXY(list, m);
    m.ImageNumber = 2;
    AddPointXY(list, m);
    ObjectPointRecord point = FieldPoint(5, 1, 2, 3);
    double relative = -1, spatial = -1;
    EXPECT_EQ(ForwardIntersection(&list, point, true, relative, spatial), 2010);
    EXPECT_EQ(point.X, 1);
    EXPECT_EQ(point.Y, 2);
    EXPECT_EQ(point.Z, 3);
    EXPECT_EQ(relative, 0);
    EXPECT_EQ(spatial, 0);
}

// Every point of the synthetic fields seen in two or more noise-free images comes back to 1e-9 of the
// field's size, whatever the camera and the number of rays.
TEST_F(IntersectionTest, NoiseFreeImagesGiveThePoints)
{
    for (SyntheticCameraKind kind : SyntheticCameraKinds()) {
        SCOPED_TRACE(SyntheticCameraKindName(kind));
        ResetProgramState();
        const int stations = SyntheticStationCount(kind);
        AddStations(kind, stations);
        const XYZcoordinates points = SyntheticObjectPoints(kind);
        const double extent = SyntheticObjectExtent(points);
        std::map<int, TCoordinateListXY> measured;
        for (int s = 1; s <= stations; ++s) {
            const TImageRecord& image = *GetImageRecord(ProjectImages, s);
            for (ImagePointRecord m : SyntheticPhotograph(image.Orientation, points, DistortionNone)) {
                m.ImageNumber = s;
                AddPointXY(measured[m.PointNumber], m);
            }
        }
        int checked = 0;
        for (const ObjectPointRecord& P : points) {
            const auto it = measured.find(P.PointNumber);
            if (it == measured.end() || it->second.Points.size() < 2)
                continue;
            ObjectPointRecord point;
            point.PointNumber = P.PointNumber;
            double relative = 0, spatial = 0;
            ASSERT_EQ(ForwardIntersection(&it->second, point, true, relative, spatial), 0) << P.PointNumber;
            EXPECT_LT(std::hypot(point.X - P.X, point.Y - P.Y, point.Z - P.Z), 1e-9 * extent) << P.PointNumber;
            EXPECT_EQ(point.PointCode, int(it->second.Points.size()));
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
}

// Noisy rays from three images, used by the tests of the results below.
TCoordinateListXY NoisyRays(const ObjectPointRecord& P)
{
    TCoordinateListXY list;
    const double noise[3][2] = {{0.004, -0.003}, {-0.002, 0.005}, {0.003, 0.001}};
    for (int k = 0; k < 3; ++k) {
        ImagePointRecord m;
        EXPECT_TRUE(ObjectToImage(P, GetImageRecord(ProjectImages, k + 1)->Orientation, m));
        m.X += noise[k][0];
        m.Y += noise[k][1];
        m.PointNumber = P.PointNumber;
        m.ImageNumber = k + 1;
        AddPointXY(list, m);
    }
    return list;
}

// The covariance matrix is stored only with error model 1 or 2; otherwise the point keeps its own.
TEST_F(IntersectionTest, CovarianceOnlyWithErrorModelOneOrTwo)
{
    AddStations(SyntheticCameraKind::CloseRange, 3);
    const ObjectPointRecord P = FieldPoint(11, 0.3, 0.2, 0.4);
    const TCoordinateListXY list = NoisyRays(P);
    for (uint8_t model : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(model));
        IntersectionSettings().ErrorModel = model;
        ObjectPointRecord point = P;
        Matrix33Fill(point.Covariance, 7.0);
        double relative = 0, spatial = 0;
        ASSERT_EQ(ForwardIntersection(&list, point, true, relative, spatial), 0);
        ASSERT_GT(point.SX, 0.0);
        EXPECT_NEAR(spatial, std::sqrt(point.SX * point.SX + point.SY * point.SY + point.SZ * point.SZ), 1e-15);
        const Matrix3x3& K = point.Covariance;
        if (model == 1 || model == 2) {
            EXPECT_NEAR(K(1, 1), point.SX * point.SX, 1e-12 * K(1, 1));
            EXPECT_NEAR(K(2, 2), point.SY * point.SY, 1e-12 * K(2, 2));
            EXPECT_NEAR(K(3, 3), point.SZ * point.SZ, 1e-12 * K(3, 3));
            EXPECT_NEAR(K(1, 2), K(2, 1), 1e-18);
            EXPECT_NE(K(1, 3), 0.0);
        } else {
            for (double e : K.e)
                EXPECT_EQ(e, 7.0);
        }
    }
}

// Measurements of a missing image or of an image that cannot take the point give no equations and do
// not count as observations: the result equals that of the usable rays alone, and rays after an
// unoriented image still count. The point code is the number of measurements, all of them.
TEST_F(IntersectionTest, OnlyTheEquationsBuiltCountAsObservations)
{
    AddStations(SyntheticCameraKind::CloseRange, 4);
    GetImageRecord(ProjectImages, 4)->Orientation.Exterior.CoordSystem = 0;  // not oriented
    const ObjectPointRecord P = FieldPoint(21, -0.5, 0.4, 0.2);
    const TCoordinateListXY usable = NoisyRays(P);

    TCoordinateListXY mixed;
    AddPointXY(mixed, usable.Points[0]);
    AddPointXY(mixed, usable.Points[1]);
    ImagePointRecord other = usable.Points[2];
    other.ImageNumber = 99;  // no such image
    AddPointXY(mixed, other);
    other.ImageNumber = 4;
    AddPointXY(mixed, other);
    AddPointXY(mixed, usable.Points[2]);

    ObjectPointRecord expected, point;
    double r1 = 0, s1 = 0, r2 = 0, s2 = 0;
    ASSERT_EQ(ForwardIntersection(&usable, expected, true, r1, s1), 0);
    ASSERT_EQ(ForwardIntersection(&mixed, point, true, r2, s2), 0);
    EXPECT_EQ(point.PointCode, 5);
    EXPECT_EQ(expected.PointCode, 3);
    EXPECT_DOUBLE_EQ(point.X, expected.X);
    EXPECT_DOUBLE_EQ(point.Y, expected.Y);
    EXPECT_DOUBLE_EQ(point.Z, expected.Z);
    EXPECT_DOUBLE_EQ(point.SX, expected.SX);
    EXPECT_DOUBLE_EQ(point.SY, expected.SY);
    EXPECT_DOUBLE_EQ(point.SZ, expected.SZ);
    EXPECT_DOUBLE_EQ(s2, s1);

    // One usable ray is not enough.
    TCoordinateListXY single;
    AddPointXY(single, usable.Points[0]);
    other.ImageNumber = 4;
    AddPointXY(single, other);
    other.ImageNumber = 99;
    AddPointXY(single, other);
    ObjectPointRecord untouched = FieldPoint(21, 0.1, 0.1, 0.1);
    EXPECT_EQ(ForwardIntersection(&single, untouched, false, r2, s2), 2003);
    EXPECT_EQ(untouched.X, 0.1);
}

TEST_F(IntersectionTest, UnusableInputGivesItsStatus)
{
    AddStations(SyntheticCameraKind::CloseRange, 2);
    const ObjectPointRecord P = FieldPoint(3, 0.1, 0.2, 0.3);
    const TCoordinateListXY two = MeasureIn(P, {1, 2});
    TCoordinateListXY one;
    AddPointXY(one, two.Points[0]);
    TCoordinateListXY firstMissing = two, secondMissing = two;
    firstMissing.Points[0].ImageNumber = 77;
    secondMissing.Points[1].ImageNumber = 77;
    const struct {
        const char* name;
        const TCoordinateListXY* list;
        int status;
    } cases[] = {
        {"nil", nullptr, 2003},
        {"one measurement", &one, 2003},
        {"first image missing", &firstMissing, 2013},
        {"second image missing", &secondMissing, 2013},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectPointRecord point = FieldPoint(3, 9, 9, 9);
        double relative = 0, spatial = 0;
        EXPECT_EQ(ForwardIntersection(c.list, point, true, relative, spatial), c.status);
        EXPECT_EQ(point.X, 9);
    }
}

// Twenty passes without reaching the limit end with the warning -2002 and the point of the last pass.
TEST_F(IntersectionTest, IterationLimitIsAWarning)
{
    // Two images 2 m apart, 5 m up, turned towards each other, with two rays that miss each other by far
    // and a start value beside the images: the linearisation leads away from the solution.
    for (int k = 0; k < 2; ++k) {
        ImageParameterSet o;
        o.Interior.Ck = -50.0;
        o.Exterior.X0 = k == 0 ? -1.0 : 1.0;
        o.Exterior.Z0 = 5.0;
        o.Exterior.CoordSystem = 2;
        RotationMatrix(o.Exterior.RotationMatrix, 0, 0.0, k == 0 ? 0.2 : -0.2, 0.0);
        AddImage(k + 1, o);
    }
    TCoordinateListXY list;
    ImagePointRecord m;
    m.ImageNumber = 1;
    SetImagePointXY(m, -7.0, -8.0);
    AddPointXY(list, m);
    m.ImageNumber = 2;
    SetImagePointXY(m, 16.0, -1.0);
    AddPointXY(list, m);
    IntersectionSettings().PrintLevel = 1;
    ObjectPointRecord point = FieldPoint(31, -4.0, 0.0, 4.0);
    double relative = 0, spatial = 0;
    EXPECT_EQ(ForwardIntersection(&list, point, false, relative, spatial), -2002);
    const QStringList lines = ProtocolLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Iteration: 20")));
    EXPECT_TRUE(lines.filter(QStringLiteral("Number of iterations   :         20")).size() == 1);
    // The point returned is the one of the twentieth pass.
    const int last = int(lines.lastIndexOf(QStringLiteral("Iteration: 20")));
    ASSERT_GT(last, 0);
    const QString pnr = lines[last + 8];
    EXPECT_EQ(pnr, QStringLiteral("Pnr=") + QString::number(31).rightJustified(12) + QStringLiteral("   X=")
                       + IntersectionF(point.X, 10, 4) + QStringLiteral("  Y=") + IntersectionF(point.Y, 10, 4) + QStringLiteral("  Z=")
                       + IntersectionF(point.Z, 10, 4));
}

// The protocol: header, title, one block per pass, the final lines with the residual of every ray.
TEST_F(IntersectionTest, ProtocolFollowsItsLayout)
{
    AddStations(SyntheticCameraKind::CloseRange, 3);
    CurrentUser.Name = QStringLiteral("Doe");
    CurrentUser.FirstName = QStringLiteral("Jane");
    CurrentUser.RegNumber = QStringLiteral("4711");
    IntersectionSettings().PrintLevel = 1;
    const ObjectPointRecord P = FieldPoint(1234, 0.3, -0.1, 0.2);
    const TCoordinateListXY list = NoisyRays(P);
    ObjectPointRecord point = P;
    double relative = 0, spatial = 0;
    ASSERT_EQ(ForwardIntersection(&list, point, true, relative, spatial), 0);
    const QStringList lines = ProtocolLines();
    ASSERT_GT(lines.size(), 30);
    EXPECT_EQ(lines[0], QStringLiteral("Name: Doe Jane"));
    EXPECT_EQ(lines[1], QStringLiteral("Reg. number: 4711"));
    const int title = int(lines.indexOf(QStringLiteral("Result of forward intersection")));
    ASSERT_EQ(title, 6);
    EXPECT_EQ(lines[7], QString(30, QLatin1Char('=')));
    EXPECT_EQ(lines[8], QStringLiteral("Point No. 1234"));
    EXPECT_EQ(lines[9], QString());
    // First pass block.
    EXPECT_EQ(lines[10], QString());
    EXPECT_EQ(lines[11], QStringLiteral("Iteration: 1"));
    EXPECT_TRUE(lines[12].startsWith(QStringLiteral("Addition : ")));
    EXPECT_EQ(lines[12].size(), 21);
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("Sigma 0  : ")));
    EXPECT_EQ(lines[14], QString());
    for (int i = 1; i <= 3; ++i) {
        const QString& l = lines[14 + i];
        EXPECT_TRUE(l.startsWith(QStringLiteral("  [%1] : ").arg(i))) << l.toStdString();
        EXPECT_EQ(l.mid(18, 6), QStringLiteral("  +/- "));
        EXPECT_EQ(l.size(), 34);
    }
    EXPECT_TRUE(lines[19].startsWith(QStringLiteral("Pnr=        1234   X=")));

    // Final lines.
    int final = -1;
    for (int i = 0; i < lines.size() && final < 0; ++i)
        if (lines[i].startsWith(QStringLiteral("Number of iterations   : ")))
            final = i;
    ASSERT_GT(final, 19);
    EXPECT_EQ(lines[final + 1], QStringLiteral("Number of observations :          6"));
    EXPECT_EQ(lines[final + 2], QString());
    EXPECT_EQ(lines[final + 3], QStringLiteral("   Image        x'       y'        vx        vy"));
    for (int g = 0; g < 3; ++g) {
        const ImagePointRecord& m = list.Points[size_t(g)];
        const QString row = lines[final + 4 + g];
        EXPECT_EQ(row.left(31), QString::number(m.ImageNumber).rightJustified(10) + QLatin1Char('|') + IntersectionF(m.X, 10, 4)
                                    + IntersectionF(m.Y, 10, 4));
        EXPECT_EQ(row.mid(31, 2), QStringLiteral(" |"));
        EXPECT_EQ(row.size(), 53);
    }
    EXPECT_EQ(lines[final + 7], QString());
    EXPECT_EQ(lines[final + 8], QStringLiteral(" X=") + IntersectionF(point.X, 10, 4) + QStringLiteral("   Y=") + IntersectionF(point.Y, 10, 4)
                                    + QStringLiteral("   Z=") + IntersectionF(point.Z, 10, 4));
    EXPECT_EQ(lines[final + 9], QStringLiteral("sX=") + IntersectionF(point.SX, 10, 4) + QStringLiteral("  sY=")
                                    + IntersectionF(point.SY, 10, 4) + QStringLiteral("  sZ=") + IntersectionF(point.SZ, 10, 4));
    EXPECT_EQ(lines[final + 10], QString());
    EXPECT_EQ(lines.size(), final + 11);
}

// The report level decides the matrix printouts, and the switch keeps its value for later computations.
TEST_F(IntersectionTest, ReportLevelSetsTheMatrixPrintouts)
{
    AddStations(SyntheticCameraKind::CloseRange, 3);
    const ObjectPointRecord P = FieldPoint(8, 0.2, 0.2, 0.2);
    const TCoordinateListXY list = NoisyRays(P);
    IntersectionSettings().ErrorModel = 1;
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        MatrixDebug = level != 2;
        IntersectionSettings().PrintLevel = level;
        QFile::remove(folder.file(QStringLiteral("intersection.txt")));
        ObjectPointRecord point = P;
        double relative = 0, spatial = 0;
        ASSERT_EQ(ForwardIntersection(&list, point, true, relative, spatial), 0);
        EXPECT_EQ(MatrixDebug, level > 1);
        const QStringList lines = ProtocolLines();
        EXPECT_EQ(lines.isEmpty(), level == 0);
        EXPECT_EQ(lines.filter(QStringLiteral("Matrix: A")).isEmpty(), level < 2);
        EXPECT_EQ(lines.filter(QStringLiteral("Matrix: Kxx")).isEmpty(), level < 2);
    }
}

// A singular normal matrix ends the passes: status 2001, the point unchanged, the abort lines written.
TEST_F(IntersectionTest, SingularNormalEquationsAbort)
{
    AddStations(SyntheticCameraKind::CloseRange, 2);
    // Both measurements from the same image: one ray twice, depth undetermined.
    const ObjectPointRecord P = FieldPoint(4, 0.1, 0.1, 0.1);
    TCoordinateListXY list = MeasureIn(P, {1, 1});
    IntersectionSettings().PrintLevel = 1;
    ObjectPointRecord point = FieldPoint(4, 0.2, 0.1, 0.1);
    double relative = -1, spatial = -1;
    EXPECT_EQ(ForwardIntersection(&list, point, false, relative, spatial), 2001);
    EXPECT_EQ(point.X, 0.2);
    EXPECT_EQ(relative, 0);
    EXPECT_EQ(spatial, 0);
    const QStringList lines = ProtocolLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QString(41, QLatin1Char('*')));
    EXPECT_EQ(lines.last(), QStringLiteral("Calculation aborted with error 2001"));
}

}  // namespace
