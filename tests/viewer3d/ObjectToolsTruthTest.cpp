// The object tools against the truth they were made from, on a copy of the facade example (its
// targets, camera and the orientations its pictures were rendered with): every geometric element
// the generator makes lies on its shape, point images are cut around the true image positions,
// deformations of two epochs give back the shift put between them, footprints lie where the format's
// corner rays meet the plane, and a coloured point cloud takes the picture's colour where each point
// projects. Each case runs the functions its dialog calls, with the dialog's options; TEVO_PRINT_TRUTH=1
// prints the table of cases with truth, result and tolerance.

#include "BestFitPlane.h"
#include "Bodies.h"
#include "CameraModel.h"
#include "ColorPointClouds.h"
#include "DemoProject.h"
#include "Deformations.h"
#include "ElementGenerator.h"
#include "ExampleOracle.h"
#include "Footprints.h"
#include "Geometry.h"
#include "ImagePoints.h"
#include "ImageRecord.h"
#include "Matrix33.h"
#include "ObjectCalculation.h"
#include "ObjectPoints.h"
#include "PointCloud.h"
#include "PointImageChips.h"
#include "PointImages.h"
#include "ProgramState.h"
#include "Rotations.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include "TmcmImage.h"
#include "Transform2D.h"
#include "UiHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kTruthPi = std::numbers::pi;
constexpr double kTruthDegree = kTruthPi / 180.0;

class ObjectToolsTruth : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        ResetParameterFile();
        project = CopyExampleProject(folder, QStringLiteral("facade"));
    }
    void TearDown() override
    {
        ResetProgramState();
        ResetParameterFile();
    }

    TempFolder folder;
    QString project;
};

TBodyRecord& truthBody(const char* name)
{
    TBodyRecord* body = nullptr;
    ProjectObjects.GetBody(QString::fromLatin1(name), body);
    EXPECT_TRUE(body && body->Points) << name;
    return *body;
}

ObjectPointRecord truthTarget(int number)
{
    const FacadeTarget* t = FindFacadeTarget(number);
    return MakeObjectPoint(number, t->X, t->Y, t->Z);
}

double truthDistance(const ObjectPointRecord& p, double x, double y, double z)
{
    return std::hypot(p.X - x, p.Y - y, p.Z - z);
}

// Elements whose count shown before creating differed from the points stored.
int truthShownMismatches = 0;

// The element as "Create" stores it: generated from the start number into the target object (points
// of the same number replaced), polygons with "Create polygon", extents renewed.
struct TruthElement {
    int Status = -1;
    XYZcoordinates Points;                 // as stored, in generation order
    std::vector<TElementPolygon> Polygons;
    int64_t Shown = -1;                    // the count the dialog shows before creating
};
TruthElement truthCreateElement(int kind, TElementParameters& p, TBodyRecord* source, TBodyRecord& target, int start)
{
    TruthElement made;
    made.Shown = ElementPointCount(kind, p);
    XYZcoordinates points;
    made.Status = GenerateElement(kind, p, source, start, points, &made.Polygons);
    for (const ObjectPointRecord& q : points)
        StoreObjectPoint(&target, q, true);
    if (!made.Polygons.empty())
        AddElementPolygons(target, made.Polygons, LayoutSettings.Polygon);
    if (target.Points) {
        UpdateBoundsXYZ(*target.Points);
        for (const ObjectPointRecord& q : points) {
            ObjectPointRecord stored;
            if (FindPointXYZ(*target.Points, q.PointNumber, stored) >= 0)
                made.Points.push_back(stored);
        }
    }
    if (made.Shown != int64_t(made.Points.size()))
        ++truthShownMismatches;
    return made;
}

// A fresh object for one element, current as the dialog's "Create new object" makes it.
TBodyRecord& truthElementObject(const QString& name)
{
    TBodyRecord* body = ProjectObjects.NewBody(name);
    CurrentObject = body;
    return *body;
}

double truthDot(const Vector3& a, const Vector3& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// Radial distance from the axis through c along the unit vector n, and the coordinate along it.
void truthAxial(const ObjectPointRecord& p, const ObjectPointRecord& c, const Vector3& n, double& along, double& radial)
{
    const Vector3 d{p.X - c.X, p.Y - c.Y, p.Z - c.Z};
    along = truthDot(d, n);
    radial = std::sqrt(std::max(0.0, truthDot(d, d) - along * along));
}

// The picture's colour at a sub-pixel position (pixel centres at whole numbers), each channel
// interpolated bilinearly; the reference the coloured cloud is compared with.
std::array<double, 3> truthBilinearRgb(const TmcmImage& picture, double x, double y)
{
    const int c = int(std::floor(x)), r = int(std::floor(y));
    const double fx = x - c, fy = y - r;
    std::array<double, 3> rgb{};
    for (int k = 0; k < 3; ++k) {
        const auto channel = [&](int cc, int rr) { return double((picture.Pixel(cc, rr) >> (8 * k)) & 0xFF); };
        const double top = channel(c, r) * (1 - fx) + channel(c + 1, r) * fx;
        const double bottom = channel(c, r + 1) * (1 - fx) + channel(c + 1, r + 1) * fx;
        rgb[size_t(k)] = top * (1 - fy) + bottom * fy;
    }
    return rgb;
}

// The pixel where the object point truly lands in the image: the collinearity of the orientation the
// picture was rendered with, the camera's distortion put on, the interior orientation's pixel grid.
bool truthPixel(const TImageRecord& image, const ObjectPointRecord& p, double& column, double& row)
{
    ImagePointRecord q, pixel;
    if (!ProjectObjectPoint(image, p, q, true, pixel))
        return false;
    column = pixel.X;
    row = pixel.Y;
    return true;
}

// Four points on the rim of each target's white disc (radius 50 mm) in the target's own plane: where
// black meets white, so that a point taken a pixel or two off its place takes a wrong colour.
std::vector<ObjectPointRecord> truthRimPoints()
{
    std::vector<ObjectPointRecord> rim;
    int number = 1;
    for (const FacadeTarget& t : FacadeTargets())
        for (int k = 0; k < 4; ++k) {
            const double a = std::cos(k * kTruthPi / 2) * 50.0, b = std::sin(k * kTruthPi / 2) * 50.0;
            if (t.Surface == 'G')
                rim.push_back(MakeObjectPoint(number++, t.X + a, t.Y + b, t.Z));
            else
                rim.push_back(MakeObjectPoint(number++, t.X + a, t.Y, t.Z + b));
        }
    return rim;
}

}  // namespace

TEST_F(ObjectToolsTruth, ElementsPointImagesDeformationsFootprintsAndColouredCloudsGiveBackTheFacade)
{
    ASSERT_EQ(OpenExampleCopy(project, true), 0);
    ASSERT_TRUE(UseTrueFacadeOrientations(project));
    TBodyRecord& control = truthBody("Control points");
    TBodyRecord& check = truthBody("Check points");
    truthShownMismatches = 0;
    TruthRows rows;
    const auto row = [&rows](const std::string& c, const std::string& q, double truth, double result, double tol) {
        rows.push_back(TruthRow{c, q, truth, result, tol});
    };

    // The oracle itself: the image points of the targets are their true projections (distortion
    // included) rounded to 0.0001 mm.
    {
        double worst = 0;
        int compared = 0;
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord& image = *ProjectImages.Object(i);
            for (const ImagePointRecord& measured : image.ImagePoints->Points) {
                ImagePointRecord q, pixel;
                if (!FindFacadeTarget(measured.PointNumber)
                    || !ProjectObjectPoint(image, truthTarget(measured.PointNumber), q, true, pixel))
                    continue;
                worst = std::max(worst, std::hypot(q.X - measured.X, q.Y - measured.Y));
                ++compared;
            }
        }
        row("Oracle: targets projected with the true orientations",
            "largest distance from facade.pho of " + std::to_string(compared) + " (mm)", 0, worst, 0.00008);
    }

    // ---- Geometric elements ----------------------------------------------------------------------
    {
        TElementParameters p;
        p.Circle.Centre = truthTarget(5);
        TBodyRecord& target = truthElementObject(QStringLiteral("Point element"));
        const TruthElement made = truthCreateElement(ekPoint, p, &target, target, 1);
        row("Element Point at control point 5", "distance from point 5 (mm)", 0,
            made.Points.size() == 1 ? truthDistance(made.Points[0], 4800, 0, 6150) : 1e9, 1e-9);
    }
    {
        // The stations of tools/make_facade.cpp (mm).
        const double stations[8][3] = {{0, -12500, 1600},     {6000, -12800, 1700}, {12000, -12500, 1600},
                                       {-1000, -12700, 5000},  {13000, -12500, 5200}, {6500, -12900, 6000},
                                       {5000, -12500, 4500},   {7000, -12500, 4500}};
        TElementParameters p;
        p.NumberByImage = true;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            p.Images.push_back(ProjectImages.Object(i));
        TBodyRecord& target = truthElementObject(QStringLiteral("Centres"));
        const TruthElement made = truthCreateElement(ekPerspectiveCenter, p, &target, target, 1);
        double worst = made.Points.size() == 8 ? 0.0 : 1e9;
        for (const ObjectPointRecord& q : made.Points) {
            const int k = std::clamp(q.PointNumber, 1, 8) - 1;
            worst = std::max(worst, truthDistance(q, stations[k][0], stations[k][1], stations[k][2]));
        }
        row("Element Perspective center, Pt.No.=Image.No.", "largest distance from the station (mm)", 0, worst, 1e-6);
    }
    {
        double x = 0, y = 0, z = 0;
        for (int n = 1; n <= 12; ++n) {
            x += truthTarget(n).X / 12;
            y += truthTarget(n).Y / 12;
            z += truthTarget(n).Z / 12;
        }
        TElementParameters p;
        p.Data = edObjectPoints;
        TBodyRecord& target = truthElementObject(QStringLiteral("Centroid"));
        const TruthElement made = truthCreateElement(ekCentroid, p, &control, target, 1);
        row("Element Centroid, Data Object points", "distance from the targets' mean (mm)", 0,
            made.Points.size() == 1 ? truthDistance(made.Points[0], x, y, z) : 1e9, 1e-6);
    }
    // A body of the target centres whose cloud holds the rims of their discs, and a mesh of a box
    // about the house: each data source of "Centroid" and "Circumscribing box" has its own truth.
    TBodyRecord* mixed = ProjectObjects.NewBody(QStringLiteral("Targets with rims"));
    mixed->Points = std::make_unique<TCoordinateListXYZ>(mixed);
    for (const FacadeTarget& t : FacadeTargets())
        AddPointXYZ(*mixed->Points, MakeObjectPoint(t.Number, t.X, t.Y, t.Z));
    mixed->PointCloud = std::make_unique<TPointCloud>();
    for (const ObjectPointRecord& q : truthRimPoints())
        mixed->PointCloud->CloudPoints.push_back(PointCloudPoint{0, q.X, q.Y, q.Z});
    mixed->PointCloud->CloudCount = int(mixed->PointCloud->CloudPoints.size());
    {
        // An octahedron about (6000, -1500, 4500) with half-diagonals 6000, 1500 and 4500.
        const Vector3 v[6] = {{0, -1500, 4500}, {12000, -1500, 4500}, {6000, -3000, 4500},
                              {6000, 0, 4500},  {6000, -1500, 0},     {6000, -1500, 9000}};
        const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                 {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
        for (const auto& f : faces)
            mixed->Triangles.Triangles.push_back(TriangleRecord{{v[f[0]], v[f[1]], v[f[2]]}, Vector3{}});
        mixed->Triangles.TriangleCount = 8;
    }
    UpdateBodyExtents(*mixed);
    UpdateTriangleNormals(mixed->Triangles);
    {
        double x = 0, y = 0, z = 0;
        for (const FacadeTarget& t : FacadeTargets()) {
            x += t.X / 22;
            y += t.Y / 22;
            z += t.Z / 22;
        }
        const struct {
            int Data;
            const char* Name;
            double X, Y, Z;
        } sources[] = {{edPointCloud, "Element Centroid, Data Point cloud (rims)", x, y, z},
                       {edTriangles, "Element Centroid, Data Triangles (octahedron)", 6000, -1500, 4500}};
        for (const auto& s : sources) {
            TElementParameters p;
            p.Data = s.Data;
            TBodyRecord& target = truthElementObject(QString::fromLatin1(s.Name));
            const TruthElement made = truthCreateElement(ekCentroid, p, mixed, target, 1);
            row(s.Name, "distance from the true centre (mm)", 0,
                made.Points.size() == 1 ? truthDistance(made.Points[0], s.X, s.Y, s.Z) : 1e9, 1e-6);
        }
    }
    {
        // The boxes: of the target centres alone, of the rims (50 mm beyond the centres), of the mesh.
        const struct {
            int Data;
            const char* Name;
            double Lo[3], Hi[3];
        } boxes[] = {{edObjectPoints, "Element Circumscribing box, Object points", {450, -3000, 0}, {11550, 0, 8650}},
                     {edPointCloud, "Element Circumscribing box, Point cloud", {400, -3050, 0}, {11600, 0, 8700}},
                     {edTriangles, "Element Circumscribing box, Triangles", {0, -3000, 0}, {12000, 0, 9000}}};
        for (const auto& b : boxes) {
            TElementParameters p;
            p.Data = b.Data;
            TBodyRecord& target = truthElementObject(QString::fromLatin1(b.Name));
            const TruthElement made = truthCreateElement(ekCircumscribingBox, p, mixed, target, 1);
            double worst = made.Points.size() == 8 ? 0.0 : 1e9;
            for (size_t k = 0; k < made.Points.size(); ++k) {
                // Bottom four then top four: (lo, lo), (hi, lo), (hi, hi), (lo, hi) in X, Y.
                const bool hx = k % 4 == 1 || k % 4 == 2, hy = k % 4 >= 2, hz = k >= 4;
                worst = std::max(worst, truthDistance(made.Points[k], hx ? b.Hi[0] : b.Lo[0], hy ? b.Hi[1] : b.Lo[1],
                                                 hz ? b.Hi[2] : b.Lo[2]));
            }
            row(b.Name, "largest corner deviation (mm)", 0, worst, 1e-6);
        }
    }
    {
        TElementParameters p;
        p.Xmin = 0, p.Ymin = -3000, p.Zmin = 0, p.Xmax = 12000, p.Ymax = 0, p.Zmax = 9000;
        TBodyRecord& target = truthElementObject(QStringLiteral("Cube"));
        const TruthElement made = truthCreateElement(ekCube, p, &target, target, 1);
        // Its four upright edges run from the bottom to the top face: 9000 mm each.
        double worst = made.Polygons.size() == 6 ? 0.0 : 1e9;
        for (int i = 0; target.Polygons && i < target.Polygons->Count(); ++i)
            if (TPolygonRecord* polygon = target.Polygons->Object(i); !polygon->Closing)
                worst = std::max(worst, std::fabs(ComputePolygonLength(*polygon) - 9000));
        row("Element Cube with polygons", "largest upright edge error (mm)", 0, worst, 1e-9);
    }
    {
        TElementParameters p;
        p.Point1 = truthTarget(1);
        p.Point2 = truthTarget(2);
        p.Spacing = 1000;
        TBodyRecord& target = truthElementObject(QStringLiteral("Line"));
        const TruthElement made = truthCreateElement(ekStraightLine, p, &target, target, 1);
        row("Element Straight line 1-2, spacing 1000", "points (2 ends + 11)", 13, double(made.Points.size()), 0);
        double worst = 0;
        for (size_t k = 0; k < made.Points.size(); ++k) {
            const double x = k + 1 < made.Points.size() ? 450.0 + 1000.0 * k : 11550.0;
            worst = std::max(worst, truthDistance(made.Points[k], x, 0, 3150));
        }
        row("Element Straight line 1-2, spacing 1000", "largest deviation from P1 + k d (mm)", 0, worst, 1e-9);
    }
    {
        TElementParameters p;
        p.Circle.Centre = MakeObjectPoint(0, 6000, 0, 4500);
        p.Circle.Radius = 1000;
        p.Circle.StepAngle = 60 * kTruthDegree;
        p.Height = 500;
        TBodyRecord& target = truthElementObject(QStringLiteral("Triangle"));
        const TruthElement made = truthCreateElement(ekTriangle, p, &target, target, 1);
        double apex = 0, raised = 0;
        if (made.Points.size() == 6) {
            const ObjectPointRecord &a = made.Points[0], &b = made.Points[1], &t = made.Points[2];
            const Vector3 u{a.X - t.X, a.Y - t.Y, a.Z - t.Z}, v{b.X - t.X, b.Y - t.Y, b.Z - t.Z};
            apex = std::acos(truthDot(u, v) / std::sqrt(truthDot(u, u) * truthDot(v, v))) / kTruthDegree;
            raised = made.Points[3].Z - made.Points[0].Z;
        }
        row("Element Triangle, apex angle 60 deg", "apex angle (deg)", 60, apex, 1e-9);
        row("Element Triangle, height 500", "second layer raised by (mm)", 500, raised, 1e-9);
    }
    {
        // A 3D circle on the wall round control point 5 with the radius of its white disc.
        TElementParameters p;
        p.Circle.Centre = truthTarget(5);
        p.Circle.Radius = 50;
        p.Circle.StepAngle = 30 * kTruthDegree;
        p.Circle.Omega = 90 * kTruthDegree;
        p.CenterPoint = true;
        TBodyRecord& target = truthElementObject(QStringLiteral("Circle"));
        const TruthElement made = truthCreateElement(ekCircle3D, p, &target, target, 1);
        row("Element 3D circle, omega 90 deg, with centre", "points (12 + centre)", 13, double(made.Points.size()), 0);
        double offPlane = made.Points.empty() ? 1e9 : 0, offRadius = offPlane, chord = offPlane;
        for (size_t k = 1; k < made.Points.size(); ++k) {
            offPlane = std::max(offPlane, std::fabs(made.Points[k].Y));
            offRadius = std::max(offRadius, std::fabs(truthDistance(made.Points[k], 4800, 0, 6150) - 50));
            const ObjectPointRecord& next = made.Points[k + 1 < made.Points.size() ? k + 1 : 1];
            const double step = DistancePointsXYZ(made.Points[k], next);
            chord = std::max(chord, std::fabs(step - 100 * std::sin(15 * kTruthDegree)));
        }
        row("Element 3D circle, omega 90 deg, with centre", "centre first (mm)", 0,
            made.Points.empty() ? 1e9 : truthDistance(made.Points[0], 4800, 0, 6150), 1e-9);
        row("Element 3D circle, omega 90 deg, with centre", "largest distance from the wall Y=0 (mm)", 0, offPlane,
            1e-9);
        row("Element 3D circle, omega 90 deg, with centre", "largest radius error (mm)", 0, offRadius, 1e-9);
        row("Element 3D circle, omega 90 deg, with centre", "largest chord error, 30 deg steps (mm)", 0, chord, 1e-9);
    }
    {
        TElementParameters p;
        p.Circle.Centre = truthTarget(5);
        p.Circle.Radius = 1000;
        p.Circle.StepAngle = 30 * kTruthDegree;
        p.Circle.LimitAngle = kTruthPi;
        TBodyRecord& target = truthElementObject(QStringLiteral("Sphere"));
        const TruthElement made = truthCreateElement(ekSphere, p, &target, target, 1);
        double worst = made.Points.empty() ? 1e9 : 0;
        for (const ObjectPointRecord& q : made.Points)
            worst = std::max(worst, std::fabs(truthDistance(q, 4800, 0, 6150) - 1000));
        row("Element Sphere, 30 deg, limit 180 deg", "points (pole + 5 rings of 12 + pole)", 62,
            double(made.Points.size()), 0);
        row("Element Sphere, 30 deg, limit 180 deg", "largest radius error (mm)", 0, worst, 1e-9);
        row("Element Sphere, 30 deg, limit 180 deg", "last point at the south pole (mm)", 0,
            made.Points.empty() ? 1e9 : truthDistance(made.Points.back(), 4800, 0, 5150), 1e-9);
    }
    {
        // Cylinder, cone and paraboloid about a horizontal axis (omega 90 deg: the axis along Y).
        const struct {
            int Kind;
            const char* Name;
            size_t Count;
        } solids[] = {{ekCylinder, "Element Cylinder, axis along Y", 24},
                      {ekCone, "Element Cone, axis along Y", 13},
                      {ekParaboloid, "Element Paraboloid, axis along Y, f 250", 12 * 10 + 1}};
        for (const auto& s : solids) {
            TElementParameters p;
            p.Circle.Centre = MakeObjectPoint(0, 6000, 0, 4500);
            p.Circle.Radius = 500;
            p.Circle.StepAngle = 30 * kTruthDegree;
            p.Circle.Omega = 90 * kTruthDegree;
            p.Height = s.Kind == ekParaboloid ? 250 : 3000;
            TBodyRecord& target = truthElementObject(QString::fromLatin1(s.Name));
            const TruthElement made = truthCreateElement(s.Kind, p, &target, target, 1);
            row(s.Name, "points", double(s.Count), double(made.Points.size()), 0);
            // Turned by omega 90 deg about X, the axis runs along Y (one way or the other).
            const Vector3 axis{0, 1, 0};
            double worst = made.Points.empty() ? 1e9 : 0;
            for (const ObjectPointRecord& q : made.Points) {
                double along = 0, radial = 0;
                truthAxial(q, p.Circle.Centre, axis, along, radial);
                along = std::fabs(along);
                double error = 0;
                if (s.Kind == ekCylinder)
                    error = std::fabs(radial - 500) + std::min(along, std::fabs(along - 3000));
                else if (s.Kind == ekCone)
                    error = along < 1500 ? std::fabs(radial - 500) + along : radial + std::fabs(along - 3000);
                else
                    error = std::fabs(along - radial * radial / (4 * 250));
                worst = std::max(worst, error);
            }
            row(s.Name,
                s.Kind == ekParaboloid ? "largest |z - rho^2/4f| (mm)" : "largest deviation from the surface (mm)",
                0, worst, 1e-9);
        }
    }
    {
        TElementParameters p;
        p.Xmin = 0, p.Xmax = 1000, p.DeltaX = 250, p.Ymin = 0, p.Ymax = 500, p.DeltaY = 250, p.Zmin = 100, p.Zmax = 100;
        TBodyRecord& target = truthElementObject(QStringLiteral("Raster"));
        const TruthElement made = truthCreateElement(ekPointRaster, p, &target, target, 1);
        row("Element Point raster 5 x 3 x 1", "points", 15, double(made.Points.size()), 0);
        double worst = made.Points.size() == 15 ? 0 : 1e9;
        for (size_t k = 0; k < made.Points.size(); ++k)
            worst = std::max(worst, truthDistance(made.Points[k], 250.0 * (k / 3), 250.0 * (k % 3), 100));
        row("Element Point raster 5 x 3 x 1", "largest grid deviation (mm)", 0, worst, 1e-9);
    }
    {
        TElementParameters p;
        p.Xmin = 0, p.Xmax = 1000, p.DeltaX = 250, p.Ymin = 0, p.Ymax = 1000, p.DeltaY = 250, p.Zmin = -100,
            p.Zmax = 100;
        TBodyRecord& target = truthElementObject(QStringLiteral("Surface"));
        const TruthElement made = truthCreateElement(ekSinusoidalSurface, p, &target, target, 1);
        const auto zAt = [&](double x, double y) {
            for (const ObjectPointRecord& q : made.Points)
                if (q.X == x && q.Y == y)
                    return q.Z;
            return 1e9;
        };
        row("Element Sinusoidal surface, periods 1", "Z at (250, 250): crest (mm)", 100, zAt(250, 250), 1e-9);
        row("Element Sinusoidal surface, periods 1", "Z at (750, 250): trough (mm)", -100, zAt(750, 250), 1e-9);
        row("Element Sinusoidal surface, periods 1", "Z at (500, 500): mid (mm)", 0, zAt(500, 500), 1e-9);
    }
    {
        TElementParameters p;
        p.Xmin = 0, p.Ymin = 0, p.Zmin = 0, p.Xmax = 1000, p.Ymax = 1000, p.Zmax = 1000;
        p.BarPoints = 5;
        TBodyRecord& target = truthElementObject(QStringLiteral("Scale bars"));
        const TruthElement made = truthCreateElement(ekScaleBars, p, &target, target, 1);
        row("Element VDI scalebars, 5 points a bar", "points (7 bars x 5)", 35, double(made.Points.size()), 0);
        // Bar 1 from (0, 0, 0) to (1000, 0, 0): intervals 1000 (1/k) / (1/2 + 1/3 + 1/4 + 1/5).
        const double H = 1.0 / 2 + 1.0 / 3 + 1.0 / 4 + 1.0 / 5;
        double worst = made.Points.size() == 35 ? 0 : 1e9;
        double along = 0;
        for (int k = 2; k <= 5 && made.Points.size() == 35; ++k) {
            along += 1000.0 / k / H;
            worst = std::max(worst, truthDistance(made.Points[size_t(k - 1)], along, 0, 0));
        }
        row("Element VDI scalebars, 5 points a bar", "largest deviation on bar 1 (mm)", 0, worst, 1e-9);
    }
    {
        // The plane of control points 1, 2, 3 (the wall), its extents from the three points: the far
        // corner of the grid falls on control point 4.
        TElementParameters p;
        p.Point1 = truthTarget(1);
        p.Point2 = truthTarget(2);
        p.Point3 = truthTarget(3);
        p.PlaneSource = 0;
        TBodyRecord& target = truthElementObject(QStringLiteral("Wall grid"));
        ASSERT_TRUE(SetElementPlane(p, &target));
        ElementPlaneExtents(p);
        p.DeltaX = 1110;
        p.DeltaY = 550;
        const TruthElement made = truthCreateElement(ekPlane, p, &target, target, 1);
        row("Element Plane, 3 points 1 2 3, extents", "points (11 x 11)", 121, double(made.Points.size()), 0);
        double off = made.Points.empty() ? 1e9 : 0;
        for (const ObjectPointRecord& q : made.Points)
            off = std::max(off, std::fabs(q.Y));
        row("Element Plane, 3 points 1 2 3, extents", "largest distance from the wall Y=0 (mm)", 0, off, 1e-6);
        row("Element Plane, 3 points 1 2 3, extents", "far corner from control point 4 (mm)", 0,
            made.Points.empty() ? 1e9 : truthDistance(made.Points.back(), 11550, 0, 8650), 1e-6);
    }
    {
        // The best-fit plane of the wall's control points, saved as a plane object by the object
        // calculations, then a grid on it from control point 1.
        XYZcoordinates wall;
        for (int n : {1, 2, 3, 4, 5, 6})
            wall.push_back(truthTarget(n));
        TObjectCalcState state;
        const TObjectCalcResult fit = RunObjectCalculation(ocPlane, wall, control.Points.get(), state);
        ASSERT_EQ(fit.Status, 0);
        bool created = false;
        TBodyRecord* plane = ResolvePlaneDestination(ProjectObjects, &control, QStringLiteral("Wall plane"), created);
        ASSERT_TRUE(plane);
        SavePlaneToObject(*plane, state, 0);
        CurrentObject = plane;
        TElementParameters p;
        p.Point1 = truthTarget(1);
        p.Point2 = truthTarget(2);
        p.Point3 = truthTarget(3);
        p.PlaneSource = 1;
        ASSERT_TRUE(SetElementPlane(p, plane));
        p.Xmin = 0, p.Xmax = 1000, p.DeltaX = 500, p.Ymin = 0, p.Ymax = 1000, p.DeltaY = 500;
        TBodyRecord& target = truthElementObject(QStringLiteral("Fitted wall grid"));
        CurrentObject = plane;
        const TruthElement made = truthCreateElement(ekPlane, p, plane, target, 1);
        row("Element Plane, best-fit plane of the wall", "points (3 x 3)", 9, double(made.Points.size()), 0);
        double off = made.Points.empty() ? 1e9 : 0, spacing = off;
        for (size_t k = 0; k < made.Points.size(); ++k) {
            off = std::max(off, std::fabs(made.Points[k].Y));
            if (k % 3 != 2)
                spacing = std::max(spacing, std::fabs(DistancePointsXYZ(made.Points[k], made.Points[k + 1]) - 500));
        }
        row("Element Plane, best-fit plane of the wall", "largest distance from the wall Y=0 (mm)", 0, off, 1e-6);
        row("Element Plane, best-fit plane of the wall", "largest spacing error (mm)", 0, spacing, 1e-6);
        row("Element Plane, best-fit plane of the wall", "first point at control point 1 (mm)", 0,
            made.Points.empty() ? 1e9 : truthDistance(made.Points[0], 450, 0, 3150), 1e-6);
    }

    row("Elements: every case above", "elements whose shown count differs from the points made", 0,
        double(truthShownMismatches), 0);

    // ---- Point images ----------------------------------------------------------------------------
    {
        // A chip is the picture around the true pixel of its point: search the offset at which the
        // chip equals the picture's crop; the truth is no offset.
        const auto offsetOf = [](const TmcmImage& chip, const TmcmImage& picture, double column, double row,
                                 int half) {
            const int c0 = int(std::nearbyint(column)) - half, r0 = int(std::nearbyint(row)) - half;
            int best = 99;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    bool same = true;
                    for (int y = 0; y < chip.Height() && same; ++y)
                        for (int x = 0; x < chip.Width() && same; ++x) {
                            const int px = c0 + dx + x, py = r0 + dy + y;
                            same = px >= 0 && py >= 0 && px < picture.Width() && py < picture.Height()
                                   && chip.Pixel(x, y) == picture.Pixel(px, py);
                        }
                    if (same)
                        best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
                }
            return best;
        };
        std::vector<TPointChipImage> images;
        for (int i = 0; i < ProjectImages.Count(); ++i)
            images.push_back(TPointChipImage{ProjectImages.Object(i), i + 1});
        TPointChipOptions options;
        options.HalfSize = 12;
        std::vector<int> numbers;
        for (const ObjectPointRecord& q : control.Points->Points)
            numbers.push_back(q.PointNumber);
        const TPointChipResult result = CreateObjectPointChips(control, numbers, images, options);
        // The chips of a number come in image order, one for each image whose picture holds the point.
        int worst = result.Chips > 0 ? 0 : 99, compared = 0;
        for (int number : numbers) {
            int k = 0;
            for (const TPointChipImage& entry : images) {
                double column = 0, row = 0;
                if (!truthPixel(*entry.Image, truthTarget(number), column, row) || column < 0 || row < 0
                    || column > entry.Image->Picture->Width() - 1 || row > entry.Image->Picture->Height() - 1)
                    continue;
                int found = 0;
                const TmcmImage* chip = nullptr;
                for (int i = 0; i < control.PointImages->Count(); ++i)
                    if (control.PointImages->Key(i) == QString::number(number) && found++ == k)
                        chip = control.PointImages->Object(i);
                ++k;
                if (!chip) {
                    worst = 99;
                    continue;
                }
                worst = std::max(worst, offsetOf(*chip, *entry.Image->Picture, column, row, 12));
                ++compared;
            }
        }
        row("Point images, Object points, control, 8 images", "largest chip offset from the true pixel (px)", 0,
            worst, 0);
        row("Point images, Object points, control, 8 images", "chips against in-picture projections", compared,
            result.Chips, 0);

        const TPointChipResult measured = CreateImagePointChips(images, options);
        int worstMeasured = measured.Chips > 0 ? 0 : 99;
        for (const TPointChipImage& entry : images) {
            const TImageRecord& image = *entry.Image;
            for (int i = 0; i < image.PointImages->Count(); ++i) {
                ImagePointRecord q, pixel;
                FindPointXY(*image.ImagePoints, image.PointImages->Key(i).toInt(), q);
                // The image point is the target's true projection, rounded to 0.0001 mm.
                TransformPointAffine(q, pixel, image.Orientation.ImageToPixel);
                worstMeasured = std::max(worstMeasured, offsetOf(*image.PointImages->Object(i), *image.Picture, pixel.X,
                                                                 pixel.Y, 12));
            }
        }
        row("Point images, Image points, 8 images", "largest chip offset from the image point (px)", 0, worstMeasured,
            0);
    }

    // ---- Deformations ----------------------------------------------------------------------------
    {
        // Epoch 2: the check points moved by (3, -2, 1.5) mm, point 105 a further 4 mm towards the
        // street. The differences are epoch 1 minus epoch 2.
        TBodyRecord* epoch2 = ProjectObjects.NewBody(QStringLiteral("Check points epoch 2"));
        epoch2->Points = std::make_unique<TCoordinateListXYZ>(epoch2);
        for (const ObjectPointRecord& q : check.Points->Points)
            AddPointXYZ(*epoch2->Points,
                        MakeObjectPoint(q.PointNumber, q.X + 3, q.Y - 2 - (q.PointNumber == 105 ? 4 : 0), q.Z + 1.5));
        TDeformationResult result;
        QStringList protocol;
        ASSERT_TRUE(ComputeDeformations(&check, epoch2, result, protocol));
        const std::string c = "Deformations, check points moved (3,-2,1.5)";
        row(c, "matched points", 10, result.Count(), 0);
        row(c, "mean dX (mm)", -3, result.Mean(0), 1e-9);
        row(c, "mean dY (mm)", 2.4, result.Mean(1), 1e-9);
        row(c, "mean dZ (mm)", -1.5, result.Mean(2), 1e-9);
        row(c, "RMS dY (mm)", std::sqrt(7.2), result.Rms(1), 1e-9);
        row(c, "maximum dY (mm)", 6, result.Axes[1].Max, 1e-9);
        row(c, "maximum dY at point", 105, result.Axes[1].MaxPoint, 0);
        TBodyRecord* stored = ProjectObjects.NewBody(QStringLiteral("Deformation vectors"));
        StoreDeformations(result, *stored);
        double worst = stored->Points && stored->Points->Count == 10 ? 0 : 1e9;
        for (const ObjectPointRecord& q : stored->Points ? stored->Points->Points : XYZcoordinates{})
            worst = std::max(worst, std::hypot(q.SX + 3, q.SY - (q.PointNumber == 105 ? 6 : 2), q.SZ + 1.5));
        row(c, "stored vectors, largest error (mm)", 0, worst, 1e-9);

        // Epoch 2 numbered anyhow (each number moved on by one): Synchronize gives every point its
        // nearest point's number back, and the differences follow.
        TBodyRecord* shuffled = ProjectObjects.NewBody(QStringLiteral("Check points renumbered"));
        shuffled->Points = std::make_unique<TCoordinateListXYZ>(shuffled);
        const XYZcoordinates& points = epoch2->Points->Points;
        for (size_t k = 0; k < points.size(); ++k) {
            ObjectPointRecord q = points[k];
            q.PointNumber = points[(k + 1) % points.size()].PointNumber;
            AddPointXYZ(*shuffled->Points, q);
        }
        const int renumbered = SynchronizePointNumbers(&check, shuffled);
        TDeformationResult after;
        ComputeDeformations(&check, shuffled, after, protocol);
        row("Deformations, Synchronize renumbered epoch 2", "points renumbered", 10, renumbered, 0);
        row("Deformations, Synchronize renumbered epoch 2", "mean dY after it (mm)", 2.4, after.Mean(1), 1e-9);
    }

    // ---- Footprints ------------------------------------------------------------------------------
    {
        // Image 1 looks along the street a little upwards: the upper corner rays never reach the
        // ground, so there is no footprint on Z = 0 (the plane is met only behind the camera).
        std::array<ObjectPointRecord, 4> corners;
        const TImageRecord* image1 = GetImageRecord(ProjectImages, 1);
        row("Footprint of image 1 on the ground Z=0", "footprint drawn (0 no)", 0,
            FootprintCorners(image1->Orientation, 0.0, corners) ? 1 : 0, 0);
        // An image looking straight down from 5 m (the "Single image" of the image configuration) with
        // the facade camera: each corner of the footprint on Z = 0 projects back onto its format corner.
        TImageRecord down;
        down.Orientation = image1->Orientation;
        ExteriorOrientation& e = down.Orientation.Exterior;
        e.X0 = 6000, e.Y0 = -3000, e.Z0 = 5000, e.Omega = e.Phi = e.Kappa = 0;
        RotationMatrix(e.RotationMatrix, e.RotationOrder, 0, 0, 0);
        const bool reached = FootprintCorners(down.Orientation, 0.0, corners);
        row("Footprint of a nadir image from 5 m on Z=0", "footprint drawn (1 yes)", 1, reached ? 1 : 0, 0);
        const InteriorOrientation& io = down.Orientation.Interior;
        const double xs[4] = {io.FormatXmin, io.FormatXmin, io.FormatXmax, io.FormatXmax};
        const double ys[4] = {io.FormatYmin, io.FormatYmax, io.FormatYmax, io.FormatYmin};
        double worst = reached ? 0 : 1e9;
        for (size_t k = 0; k < 4 && reached; ++k) {
            ImagePointRecord q, pixel;
            ProjectObjectPoint(down, corners[k], q, true, pixel);
            worst = std::max(worst, std::hypot(q.X - xs[k], q.Y - ys[k]));
        }
        // The corners are corrected for distortion by iteration to 1e-6 mm.
        row("Footprint of a nadir image from 5 m on Z=0", "corners back in the image, largest error (mm)", 0, worst,
            1e-5);
        // Accuracy symbols: a covariance of 9 and 1 mm^2 turned by 30 deg gives semi-axes 3 and 1 at
        // the quantile 1, as the axis-parallel ellipse of sX = 3, sY = 1 has them.
        Matrix3x3 turned, cov{{9, 0, 0, 0, 1, 0, 0, 0, 1}}, tmp;
        RotationMatrix(turned, 0, 0, 0, 30 * kTruthDegree);
        Matrix33Multiply(turned, cov, tmp);
        Matrix33ABt(tmp, turned, cov);
        const TFootprintEllipse ellipse = FootprintConfidenceEllipse(cov, 1.0, 1.0, 1.0);
        row("Footprint confidence ellipse, cov 9/1 at 30 deg", "semi-axis a (mm)", 3, ellipse.A, 1e-9);
        row("Footprint confidence ellipse, cov 9/1 at 30 deg", "semi-axis b (mm)", 1, ellipse.B, 1e-9);
        row("Footprint confidence ellipse, cov 9/1 at 30 deg", "direction (deg)", 30,
            std::fabs(ellipse.Theta) / kTruthDegree,
            1e-9);
        // The tables' values.
        row("Footprint F quantile, 95 %", "F(3, 5)", 5.41, FootprintFQuantile(1), 0.005);
        row("Footprint F quantile, 99 %", "F(3, 5)", 12.06, FootprintFQuantile(2), 0.005);
    }

    // ---- Coloured point clouds -------------------------------------------------------------------
    {
        // The rims of the targets' discs, each image alone and then all eight: a point takes the
        // picture's colour where it truly projects (bilinear), in the image the Part's rule chooses.
        TPointCloud cloud;
        const std::vector<ObjectPointRecord> rim = truthRimPoints();
        for (const ObjectPointRecord& q : rim)
            cloud.CloudPoints.push_back(PointCloudPoint{0, q.X, q.Y, q.Z});
        cloud.CloudCount = int(cloud.CloudPoints.size());
        const auto largestError = [&](const std::vector<const TImageRecord*>& images, int& coloured) {
            TCloudColoring coloring;
            EXPECT_TRUE(ComputeCloudColors(cloud, images, coloring));
            double worst = 0;
            coloured = 0;
            for (size_t i = 0; i < rim.size(); ++i) {
                // The image whose ideal image point lies nearest its origin, among those whose picture
                // holds the true pixel inside its border.
                const TImageRecord* chosen = nullptr;
                double best = 1e30, column = 0, row = 0;
                for (const TImageRecord* image : images) {
                    ImagePointRecord ideal;
                    double c = 0, r = 0;
                    if (!ObjectToImage(rim[i], image->Orientation, ideal) || !truthPixel(*image, rim[i], c, r)
                        || c < 1 || r < 1 || c > image->Picture->Width() - 2 || r > image->Picture->Height() - 2)
                        continue;
                    const double d = std::hypot(ideal.X, ideal.Y);
                    if (d < best) {
                        best = d;
                        chosen = image;
                        column = c;
                        row = r;
                    }
                }
                if (!chosen)
                    continue;
                ++coloured;
                if (!coloring.Found[i]) {
                    worst = 255;
                    continue;
                }
                const std::array<double, 3> truth = truthBilinearRgb(*chosen->Picture, column, row);
                const TColor got = coloring.Colors[i];
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::fabs(double((got >> (8 * k)) & 0xFF) - truth[size_t(k)]));
            }
            return worst;
        };
        std::vector<const TImageRecord*> all;
        for (int i = 0; i < ProjectImages.Count(); ++i) {
            const TImageRecord* image = ProjectImages.Object(i);
            all.push_back(image);
            int coloured = 0;
            const double worst = largestError({image}, coloured);
            row("Coloured cloud, target rims, image " + std::to_string(image->ImageNumber) + " alone",
                "largest colour error (levels) of " + std::to_string(coloured) + " points", 0, worst, 1.0);
        }
        int coloured = 0;
        const double worst = largestError(all, coloured);
        row("Coloured cloud, target rims, images 1-8",
            "largest colour error (levels) of " + std::to_string(coloured) + " points", 0, worst, 1.0);
    }

    CheckTruthTable(rows);
}
