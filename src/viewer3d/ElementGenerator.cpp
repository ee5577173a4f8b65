/*
 * Turns the dialog's element parameters into numbered object points and, on request, the polygons
 * that join them. ElementControls picks each kind's page and controls, and ElementPointCount
 * predicts how many points a kind will make without making them. GenerateElement calls
 * ElementPointCount first, so that too many points or point numbers past INT_MAX are refused
 * before anything is built; it then dispatches on the kind, and the ring, box, sphere-pole and
 * plane-frame helpers do the work. For a plane element, SetElementPlane must fill p.Plane before
 * GenerateElement reads it. AddElementPolygons then attaches the returned polygons to a body.
 */
#include "ElementGenerator.h"

#include "BestFitPlane.h"
#include "Bodies.h"
#include "Geometry.h"
#include "ImageRecord.h"
#include "Rotations.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <tuple>

// Each name sits at the index of its ElementKind value, from ekPoint at 0 to ekPlane at 15.
const std::array<const char*, ElementKindCount> ElementNames = {
    "Point",          "Perspective center", "Centroid",           "Circumscribing box",
    "Cube",           "Straight line",      "Triangle",           "3D circle",
    "Sphere",         "Cylinder",           "Cone",               "Paraboloid",
    "Point raster",   "Sinusoidal surface", "VDI scalebars",      "Plane",
};

namespace {

// One full turn in radians: ring counts divide it by the step, and the sinusoidal surface uses it
// as the sine's period.
constexpr double elementTwoPi = 2.0 * std::numbers::pi;
// Polar angles built from the step carry rounding errors; pi is matched within this.
constexpr double elementAngleTolerance = 1e-9;

// Triangle, 3D circle, sphere, cylinder, cone and paraboloid (kinds 6 to 11) are the kinds built
// from a radius and a step angle.
bool elementHasRings(int kind)
{
    return kind >= ekTriangle && kind <= ekParaboloid;
}

Vector3 elementVector(const ObjectPointRecord& p)
{
    return Vector3{p.X, p.Y, p.Z};
}

// The centre switch counts only where it is shown.
bool elementWithCentre(int kind, const TElementParameters& p)
{
    // Only kinds 7 to 10 show the switch, so a CenterPoint flag left set from one of them adds
    // nothing to a paraboloid or a triangle.
    return p.CenterPoint && ElementControls(kind).CenterPoint;
}

double elementLineLength(const TElementParameters& p)
{
    return Distance3D(elementVector(p.Point1), elementVector(p.Point2));
}

// The start and the end are always made, and each whole spacing along the line adds one point:
// length 10 with spacing 3 gives trunc(3.33) = 3, so 5 points at 0, 3, 6, 9 and 10.
int64_t elementLineCount(const TElementParameters& p)
{
    if (!(p.Spacing > 0.0))
        return 2;
    const double k = std::trunc(elementLineLength(p) / p.Spacing);
    // Saturates at ElementPointLimit + 1 so that the caller's limit check still trips.
    return k > double(ElementPointLimit) ? ElementPointLimit + 1 : int64_t(k) + 2;
}

// Bars of the raster box, each from its first to its second end.
std::array<std::pair<Vector3, Vector3>, 7> elementBars(const TElementParameters& p)
{
    const double x0 = p.Xmin, y0 = p.Ymin, z0 = p.Zmin, x1 = p.Xmax, y1 = p.Ymax, z1 = p.Zmax;
    return {{{{x0, y0, z0}, {x1, y0, z0}},
             {{x0, y0, z1}, {x0, y1, z1}},
             {{x1, y1, z0}, {x1, y1, z1}},
             {{x0, y0, z0}, {x1, y1, z0}},
             {{x0, y0, z0}, {x0, y1, z1}},
             {{x1, y1, z0}, {x0, y1, z1}},
             {{x1, y0, z0}, {x0, y1, z1}}}};
}

// Sphere points from start, ending at the south pole when the limit reaches pi, also when the step
// does not divide pi: without that pole the cap stayed open, its meridians ending at a ring point of
// another longitude.
void elementSpherePoints(TElementParameters& p, int start)
{
    // CreateSpherePoints replaces p.Circle.Points; the pole is only considered when the limit
    // angle reaches pi within the tolerance.
    CreateSpherePoints(p.Circle, start);
    XYZcoordinates& points = p.Circle.Points;
    if (points.empty() || p.Circle.LimitAngle < std::numbers::pi - elementAngleTolerance)
        return;
    const ObjectPointRecord& c = p.Circle.Centre;
    const ObjectPointRecord& last = points.back();
    // The pole lies at the centre moved down by the radius; each coordinate is matched relative to
    // the centre's size, so large coordinates get a wider margin.
    const bool atPole = std::abs(last.X - c.X) < 1e-12 * (1 + std::abs(c.X))
                        && std::abs(last.Y - c.Y) < 1e-12 * (1 + std::abs(c.Y))
                        && std::abs(last.Z - (c.Z - p.Circle.Radius)) < 1e-12 * (1 + std::abs(c.Z));
    // The first point is the top that the meridians start from, so a lone point is never taken as
    // the pole; the pole gets the next number after the last point.
    if (!atPole || points.size() == 1)
        points.push_back(MakeObjectPoint(start + int(points.size()), c.X, c.Y, c.Z - p.Circle.Radius));
}

int64_t elementSphereCount(const TElementParameters& p)
{
    // The count runs the same generator on a copy, so it includes the added pole exactly as
    // GenerateElement will, and p stays untouched.
    TElementParameters copy;
    copy.Circle = p.Circle;
    elementSpherePoints(copy, 1);
    return int64_t(copy.Circle.Points.size());
}

void elementRotation(TElementParameters& p)
{
    // Fills Circle.Rotation from omega, phi and kappa; the circle and revolution generators run
    // after this.
    RotationMatrix(p.Circle.Rotation, 0, p.Circle.Omega, p.Circle.Phi, p.Circle.Kappa);
}

// A fitted element without a rotation (the fit leaves it zero: every grid point fell on one spot)
// takes the frame of its start points on the plane, as a stored plane holds it.
bool elementFillFrame(ElementAdjustedPar& element)
{
    const Matrix3x3& R = element.RotationMatrix;
    double sum = 0.0;
    // The sum of the absolute entries is zero only when every entry is zero, meaning no rotation
    // was stored.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            sum += std::abs(R(r, c));
    if (sum > 0.0)
        return true;
    return ElementFrameFromStartPoints(element);
}

// The projected point 1 and the frame of the plane into origin and R; false when it cannot be made.
bool elementPlaneFrame(const TElementParameters& p, Vector3& origin, Matrix3x3& R)
{
    const ElementAdjustedPar& e = p.Plane;
    // All-zero coefficients mean no plane, as SetElementPlane leaves it on failure; the negated
    // test also rejects NaN.
    if (!(std::abs(e.PlaneA) + std::abs(e.PlaneB) + std::abs(e.PlaneC) > 0.0))
        return false;
    std::array<Vector3, 3> q;
    const std::array<const ObjectPointRecord*, 3> source = {&p.Point1, &p.Point2, &p.Point3};
    // All three points are projected onto the plane; the projected point 1 becomes the grid
    // origin.
    for (size_t k = 0; k < 3; ++k)
        ProjectPointOnPlane(elementVector(*source[k]), q[k], e.PlaneA, e.PlaneB, e.PlaneC, e.PlaneD);
    origin = q[0];
    if (p.PlaneSource == 1) {
        // A plane typed where the object keeps none had no rotation: every grid point fell on one spot.
        ElementAdjustedPar typed = e;
        typed.StartPoints = {p.Point1, p.Point2, p.Point3};
        if (!elementFillFrame(typed))
            return false;
        R = typed.RotationMatrix;
        return true;
    }
    Vector3 x, y, z;
    // Otherwise the frame comes from the projected points; false when no orthonormal frame can be
    // built from them.
    if (!OrthonormalFrameFromPoints(q[0], q[1], q[2], x, y, z))
        return false;
    // Axes go in as columns, so R maps plane-local coordinates into object space.
    Matrix33SetColumn(R, x, 1);
    Matrix33SetColumn(R, y, 2);
    Matrix33SetColumn(R, z, 3);
    return true;
}

void elementAddPolygon(std::vector<TElementPolygon>* polygons, std::vector<int> numbers, bool closed)
{
    // A null list means the caller wants no polygons; a single number makes no polygon.
    if (polygons && numbers.size() >= 2)
        polygons->push_back(TElementPolygon{std::move(numbers), closed});
}

// Box corners 1-4 bottom, 5-8 top: the two faces and the four upright edges.
void elementBoxPolygons(std::vector<TElementPolygon>* polygons, int s)
{
    // Assumes BoxCorners numbers its corners in this order: bottom s to s+3 and top s+4 to s+7,
    // with each upright joining k to k+4.
    elementAddPolygon(polygons, {s, s + 1, s + 2, s + 3}, true);
    elementAddPolygon(polygons, {s + 4, s + 5, s + 6, s + 7}, true);
    for (int k = 0; k < 4; ++k)
        elementAddPolygon(polygons, {s + k, s + k + 4}, false);
}

// Ring r holds the m consecutive numbers starting at first + r*m; with first 10 and m 4, the rings
// are 10-13 and 14-17.
void elementRingPolygons(std::vector<TElementPolygon>* polygons, int first, int rings, int m)
{
    for (int r = 0; r < rings; ++r) {
        std::vector<int> ring;
        ring.resize(static_cast<size_t>(m));
        for (int j = 0; j < m; ++j)
            ring[size_t(j)] = first + r * m + j;
        elementAddPolygon(polygons, std::move(ring), true);
    }
}

void elementAppend(XYZcoordinates& points, const XYZcoordinates& more)
{
    points.insert(points.end(), more.begin(), more.end());
}

}  // namespace

// Point falls to the default circle/sphere page, because its position is read from Circle.Centre.
TElementControls ElementControls(int kind)
{
    TElementControls c;
    switch (kind) {
    case ekCentroid:
    case ekCircumscribingBox:
        c.PageVisible = false;
        break;
    case ekPerspectiveCenter:
        c.Page = epImageSelection;
        break;
    case ekStraightLine:
        c.Page = epStraightLine;
        break;
    case ekCube:
    case ekPointRaster:
    case ekSinusoidalSurface:
    case ekScaleBars:
        c.Page = epPointRaster;
        break;
    case ekPlane:
        c.Page = epPlane;
        break;
    default:
        c.Page = epCircleSphere;
        break;
    }
    // Every kind except perspective center and straight line captions its page with its own name.
    c.RenamePage = kind != ekPerspectiveCenter && kind != ekStraightLine;
    c.Orientation = kind == ekCircle3D || kind == ekCylinder || kind == ekCone || kind == ekParaboloid;
    c.Height = kind == ekTriangle || kind == ekSphere || kind == ekCylinder || kind == ekCone || kind == ekParaboloid;
    c.FocalLength = kind == ekParaboloid;
    c.RadiusAndStep = elementHasRings(kind);
    c.CenterPoint = kind >= ekCircle3D && kind <= ekCone;
    c.Period = kind == ekSinusoidalSurface;
    c.BarCount = kind == ekScaleBars;
    c.Deltas = kind == ekPointRaster || kind == ekSinusoidalSurface;
    return c;
}

int64_t ElementAxisCount(double min, double max, double delta)
{
    // A reversed range, or NaN in either bound, gives 0 points.
    if (!(max >= min))
        return 0;
    // A non-positive step gives a single point at min.
    if (!(delta > 0.0))
        return 1;
    // With min 0, max 10 and delta 3: trunc(3.33) = 3, so 4 grid values (0, 3, 6, 9).
    const double n = std::trunc((max - min) / delta);
    return n > double(ElementPointLimit) ? ElementPointLimit + 1 : int64_t(n) + 1;
}

int ElementRingCount(double step)
{
    if (!(step > 0.0))
        return 0;
    // Rounds 2 pi / step to the nearest whole number: a step of pi/6 gives 12 points. Very small
    // steps over 1e7 points are treated as 0, meaning nothing is made.
    const double n = std::nearbyint(elementTwoPi / step);
    return n > 1e7 ? 0 : int(n);
}

int64_t ElementPointCount(int kind, const TElementParameters& p)
{
    const int64_t centre = elementWithCentre(kind, p) ? 1 : 0;
    const int64_t n = ElementRingCount(p.Circle.StepAngle);
    // Products saturate above the limit so that absurd grids still compare as too many.
    const auto product = [](std::initializer_list<int64_t> factors) {
        double value = 1.0;
        for (int64_t f : factors)
            value *= double(f);
        return value > double(ElementPointLimit) ? ElementPointLimit + 1 : int64_t(value);
    };
    switch (kind) {
    case ekPoint:
    case ekCentroid:
        return 1;
    case ekPerspectiveCenter:
        return int64_t(p.Images.size());
    case ekCircumscribingBox:
    case ekCube:
        return 8;
    case ekStraightLine:
        return elementLineCount(p);
    case ekTriangle:
        // Two layers of three points.
        return 6;
    case ekCircle3D:
        return n + centre;
    case ekSphere:
        return elementSphereCount(p) + centre;
    case ekCylinder:
        return 2 * n + centre;
    case ekCone:
        // The ring plus an apex.
        return n + 1 + centre;
    case ekParaboloid:
        // The paraboloid has n-2 rings of n points plus a vertex: n = 12 gives 12*10 + 1 = 121.
        // Fewer than 3 ring points leaves only the vertex.
        return n < 3 ? 1 + centre : n * (n - 2) + 1 + centre;
    case ekPointRaster:
        return product({ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX), ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY),
                        ElementAxisCount(p.Zmin, p.Zmax, p.DeltaZ)});
    case ekSinusoidalSurface:
        return product({ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX), ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY)});
    case ekScaleBars:
        // A negative bar count counts as 0; each of the seven bars holds BarPoints points.
        return 7 * int64_t(std::max(p.BarPoints, 0));
    case ekPlane:
        return product({ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX),
                        ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY)});
    default:
        return 0;
    }
}

bool SetElementPlane(TElementParameters& p, const TBodyRecord* object)
{
    // Plane source 0 derives the plane from points 1 to 3; it succeeds only when
    // PlaneFromThreePoints returns 0.
    if (p.PlaneSource == 0)
        return PlaneFromThreePoints(p.Point1, p.Point2, p.Point3, p.Plane) == 0;
    // The plane the object's best fit left in it (a plane body: normal, frame and reference points).
    if (ElementAdjustedPar element; object && BodyFittedPlane(*object, element)) {
        // A fitted plane that has no rotation and cannot rebuild one from its start points is
        // refused.
        if (!elementFillFrame(element))
            return false;
        p.Plane = std::move(element);
        return true;
    }
    // No fitted plane in the object: the copied element is all zeros; a plane typed over it takes its
    // frame from points 1 to 3, and without them nothing is made.
    p.Plane = ElementAdjustedPar{};
    return false;
}

void ElementPlaneExtents(TElementParameters& p)
{
    // Zmax is not touched; the plane grid only uses X and Y. For example, points (0,0,0), (4,0,0)
    // and (1,3,0) give Xmax 4 and Ymax 3.
    p.Xmin = p.Ymin = p.Zmin = 0.0;
    p.Xmax = Distance3D(elementVector(p.Point1), elementVector(p.Point2));
    p.Ymax = PointLineDistance(elementVector(p.Point3), elementVector(p.Point1), elementVector(p.Point2));
}

int GenerateElement(int kind, TElementParameters& p, TBodyRecord* object, int start, XYZcoordinates& points,
                    std::vector<TElementPolygon>* polygons)
{
    // Both outputs are emptied first, and the count and range checks return before any point is
    // made.
    points.clear();
    if (polygons)
        polygons->clear();
    const int64_t expected = ElementPointCount(kind, p);
    if (expected > ElementPointLimit)
        return esTooManyPoints;
    // The numbers run from start to start + expected - 1; the last may be 2147483647 itself.
    if (int64_t(start) + expected - 1 > int64_t(INT_MAX) || start < INT_MIN / 2)
        return esNumbersPastRange;
    const bool centre = elementWithCentre(kind, p);
    const ObjectPointRecord& c = p.Circle.Centre;
    // s is the next free number; the kinds with a leading centre advance it past that centre.
    int s = start;
    switch (kind) {
    case ekPoint:
        points.push_back(MakeObjectPoint(s, c.X, c.Y, c.Z));
        break;
    case ekPerspectiveCenter:
        for (const TImageRecord* image : p.Images) {
            // Null entries are skipped; numbering by points.size() keeps the sequence free of
            // gaps.
            if (!image)
                continue;
            const ExteriorOrientation& e = image->Orientation.Exterior;
            // Counted from the points made, so that the number after the last is never formed.
            points.push_back(MakeObjectPoint(p.NumberByImage ? image->ImageNumber : s + int(points.size()), e.X0,
                                             e.Y0, e.Z0));
        }
        break;
    case ekCentroid: {
        if (!object)
            return esNothing;
        ObjectPointRecord m;
        // The centroid comes from object points, the point cloud in use, or the triangle mesh,
        // depending on p.Data.
        if (p.Data == edObjectPoints) {
            if (!object->Points || object->Points->Count == 0)
                return esNothing;
            ComputeCentroidXYZ(*object->Points, m);
        } else if (p.Data == edPointCloud) {
            if (!object->PointCloud || CloudPointsInUse(*object->PointCloud) == 0)
                return esNothing;
            ComputePointCloudCentroid(*object->PointCloud, m);
        } else {
            // The mean of the distinct vertices, so a vertex shared by many triangles counts once.
            std::vector<std::tuple<double, double, double>> vertices;
            for (const TriangleRecord& t : object->Triangles.Triangles)
                for (const Vector3& v : t.Vertices)
                    vertices.emplace_back(v.X, v.Y, v.Z);
            if (vertices.empty())
                return esNothing;
            // Sorting groups equal triples so unique can drop them; only exact duplicates merge.
            std::sort(vertices.begin(), vertices.end());
            vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
            double x = 0, y = 0, z = 0;
            for (const auto& [vx, vy, vz] : vertices) {
                x += vx;
                y += vy;
                z += vz;
            }
            const double k = double(vertices.size());
            m = MakeObjectPoint(0, x / k, y / k, z / k);
        }
        points.push_back(MakeObjectPoint(s, m.X, m.Y, m.Z));
        break;
    }
    case ekCircumscribingBox:
    case ekCube: {
        std::array<ObjectPointRecord, 8> corners;
        // A cube takes the raster box; a circumscribing box takes the bounds of the chosen data.
        if (kind == ekCube) {
            BoxCorners(MakeObjectPoint(0, p.Xmin, p.Ymin, p.Zmin), MakeObjectPoint(0, p.Xmax, p.Ymax, p.Zmax), corners);
        } else if (!object) {
            return esNothing;
        } else if (p.Data == edObjectPoints) {
            if (!object->Points || object->Points->Count == 0)
                return esNothing;
            // The body's box spans its cloud and mesh too: "Object points" boxed them all.
            TCoordinateListXYZ& list = *object->Points;
            // Bounds are renewed before they are read, so they reflect the current list.
            UpdateBoundsXYZ(list);
            BoxCorners(MakeObjectPoint(0, list.MinX, list.MinY, list.MinZ),
                       MakeObjectPoint(0, list.MaxX, list.MaxY, list.MaxZ), corners);
        } else if (p.Data == edPointCloud) {
            if (!object->PointCloud || CloudPointsInUse(*object->PointCloud) == 0)
                return esNothing;
            UpdatePointCloudExtent(*object->PointCloud);
            BoxCorners(object->PointCloud->MinPoint, object->PointCloud->MaxPoint, corners);
        } else {
            if (object->Triangles.Triangles.empty())
                return esNothing;
            // The mesh's stored corners are used as they are.
            corners = object->Triangles.Corners;
        }
        for (int k = 0; k < 8; ++k)
            points.push_back(MakeObjectPoint(s + k, corners[size_t(k)].X, corners[size_t(k)].Y, corners[size_t(k)].Z));
        elementBoxPolygons(polygons, s);
        break;
    }
    case ekStraightLine: {
        const ObjectPointRecord& a = p.Point1;
        const ObjectPointRecord& b = p.Point2;
        points.push_back(MakeObjectPoint(s, a.X, a.Y, a.Z));
        const double L = elementLineLength(p);
        // A zero length would divide by zero, so coincident end points give just the start and
        // end.
        if (p.Spacing > 0.0 && L > 0.0) {
            const int64_t steps = int64_t(std::trunc(L / p.Spacing));
            for (int64_t k = 1; k <= steps; ++k) {
                // t is the fraction of the line covered, k*Spacing/L, always in (0, 1].
                const double t = double(k) * p.Spacing / L;
                points.push_back(MakeObjectPoint(s + int(k), a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y),
                                              a.Z + t * (b.Z - a.Z)));
            }
        }
        // The end point is numbered after every interior point.
        points.push_back(MakeObjectPoint(s + int(points.size()), b.X, b.Y, b.Z));
        std::vector<int> all;
        all.reserve(points.size());
        for (const ObjectPointRecord& q : points)
            all.push_back(q.PointNumber);
        // The whole line forms one open polygon through all its numbers in order.
        elementAddPolygon(polygons, std::move(all), false);
        break;
    }
    case ekTriangle: {
        const double r = p.Circle.Radius;
        // The base half-width is r*tan(step/2) and the apex lies r along Y: r = 10 with step pi/2
        // gives (cx-10, cy), (cx+10, cy) and (cx, cy+10). The second layer is raised by Height.
        const double half = r * std::tan(p.Circle.StepAngle / 2.0);
        for (int i = 0; i < 2; ++i) {
            const double z = c.Z + i * p.Height;
            points.push_back(MakeObjectPoint(s + 3 * i, c.X - half, c.Y, z));
            points.push_back(MakeObjectPoint(s + 3 * i + 1, c.X + half, c.Y, z));
            points.push_back(MakeObjectPoint(s + 3 * i + 2, c.X, c.Y + r, z));
        }
        // Bottom and top triangles are closed; three open edges join the matching corners.
        elementAddPolygon(polygons, {s, s + 1, s + 2}, true);
        elementAddPolygon(polygons, {s + 3, s + 4, s + 5}, true);
        for (int m = 0; m < 3; ++m)
            elementAddPolygon(polygons, {s + m, s + m + 3}, false);
        break;
    }
    case ekCircle3D: {
        const int n = ElementRingCount(p.Circle.StepAngle);
        if (n < 1)
            return esNothing;
        if (centre) {
            points.push_back(MakeObjectPoint(s, c.X, c.Y, c.Z));
            if (expected == 1)
                return esNothing;  // the centre alone, no ring: no number is formed after it
            ++s;
        }
        // The rotation must be set before CreateCirclePoints places the ring.
        elementRotation(p);
        CreateCirclePoints(p.Circle, n, s);
        elementAppend(points, p.Circle.Points);
        elementRingPolygons(polygons, s, 1, n);
        break;
    }
    case ekSphere: {
        // Writes the sphere's points into p.Circle.Points, numbered from s, with s the top point.
        elementSpherePoints(p, s);
        const XYZcoordinates& sphere = p.Circle.Points;
        if (sphere.empty())
            return esNothing;
        elementAppend(points, sphere);
        const int m = ElementRingCount(p.Circle.StepAngle);
        // Recognises the pole the same way elementSpherePoints added it.
        const bool southPole = p.Circle.LimitAngle >= std::numbers::pi - elementAngleTolerance && sphere.size() > 1;
        const int ringPoints = int(sphere.size()) - 1 - (southPole ? 1 : 0);
        // Only whole rings count, excluding the top and the pole: 50 points with m 12 give 48 ring
        // points, so 4 rings.
        const int rings = m > 0 ? ringPoints / m : 0;
        elementRingPolygons(polygons, s + 1, rings, m);
        for (int j = 0; j < m && rings > 0; ++j) {
            // Each meridian runs from the top through the j-th point of every ring to the pole.
            std::vector<int> meridian{s};
            for (int r = 0; r < rings; ++r)
                meridian.push_back(s + 1 + r * m + j);
            if (southPole)
                meridian.push_back(s + int(sphere.size()) - 1);
            elementAddPolygon(polygons, std::move(meridian), false);
        }
        if (centre)
            points.push_back(MakeObjectPoint(s + int(sphere.size()), c.X, c.Y, c.Z));
        break;
    }
    case ekCylinder:
    case ekCone:
    case ekParaboloid: {
        if (centre) {
            points.push_back(MakeObjectPoint(s, c.X, c.Y, c.Z));
            if (expected == 1)
                return esNothing;  // the centre alone, no ring: no number is formed after it
            ++s;
        }
        elementRotation(p);
        // Relies on cylinder, cone and paraboloid being consecutive enum values, giving types 0, 1
        // and 2.
        const int type = kind - ekCylinder;
        const int made = CreateRevolutionPoints(p.Circle, s, type, p.Height);
        if (made == 0)
            return esNothing;
        elementAppend(points, p.Circle.Points);
        const int m = ElementRingCount(p.Circle.StepAngle);
        if (kind == ekCylinder) {
            // The cylinder has a bottom ring at s and a top ring at s+m; each upright joins point
            // j to point j+m.
            elementRingPolygons(polygons, s, 2, m);
            for (int j = 0; j < m; ++j)
                elementAddPolygon(polygons, {s + j, s + m + j}, false);
        } else if (kind == ekCone) {
            elementRingPolygons(polygons, s, 1, m);
            // The cone's apex is numbered s+m, right after its single ring, and every ring point
            // is joined to it.
            for (int j = 0; j < m; ++j)
                elementAddPolygon(polygons, {s + j, s + m}, false);
        } else {
            // The paraboloid's m-2 rings come first and its vertex follows them, matching the
            // count n*(n-2) + 1.
            const int rings = std::max(m - 2, 0);
            const int vertex = s + rings * m;
            elementRingPolygons(polygons, s, rings, m);
            for (int j = 0; j < m && rings > 0; ++j) {
                std::vector<int> meridian{vertex};
                for (int r = 0; r < rings; ++r)
                    meridian.push_back(s + r * m + j);
                elementAddPolygon(polygons, std::move(meridian), false);
            }
        }
        break;
    }
    case ekPointRaster: {
        // Narrowing to int is within range, because the product of the axis counts already passed
        // the limit check.
        const int nx = int(ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX));
        const int ny = int(ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY));
        const int nz = int(ElementAxisCount(p.Zmin, p.Zmax, p.DeltaZ));
        if (nx * int64_t(ny) * nz == 0)
            return esNothing;
        points.reserve(size_t(nx) * size_t(ny) * size_t(nz));
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                for (int k = 0; k < nz; ++k)
                    points.push_back(MakeObjectPoint(s + int(points.size()), p.Xmin + i * p.DeltaX,
                                                  p.Ymin + j * p.DeltaY, p.Zmin + k * p.DeltaZ));
        // Matches the fill order, with k fastest: nx 2, ny 3, nz 4 numbers (1,2,3) as s +
        // (1*3+2)*4 + 3 = s+23, the last of 24.
        const auto number = [&](int i, int j, int k) { return s + (i * ny + j) * nz + k; };
        if (polygons) {
            // Grid lines run along z, then y, then x; an axis with a single value yields no lines
            // along it.
            if (nz > 1)
                for (int i = 0; i < nx; ++i)
                    for (int j = 0; j < ny; ++j) {
                        std::vector<int> line;
                        for (int k = 0; k < nz; ++k)
                            line.push_back(number(i, j, k));
                        elementAddPolygon(polygons, std::move(line), false);
                    }
            if (ny > 1)
                for (int k = 0; k < nz; ++k)
                    for (int i = 0; i < nx; ++i) {
                        std::vector<int> line;
                        for (int j = 0; j < ny; ++j)
                            line.push_back(number(i, j, k));
                        elementAddPolygon(polygons, std::move(line), false);
                    }
            if (nx > 1)
                for (int k = 0; k < nz; ++k)
                    for (int j = 0; j < ny; ++j) {
                        std::vector<int> line;
                        for (int i = 0; i < nx; ++i)
                            line.push_back(number(i, j, k));
                        elementAddPolygon(polygons, std::move(line), false);
                    }
        }
        break;
    }
    case ekSinusoidalSurface: {
        const int nx = int(ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX));
        const int ny = int(ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY));
        if (nx * int64_t(ny) == 0)
            return esNothing;
        const double ex = p.Xmax - p.Xmin, ey = p.Ymax - p.Ymin;
        // A flat extent has no period along it: its sine factor is 0.
        const auto wave = [](double u, double extent, double period) {
            // u/extent runs from 0 to 1, so a period of 1 draws one full sine across the extent
            // and 0.5 draws two.
            return extent > 0.0 && period != 0.0 ? std::sin(elementTwoPi * u / extent / period) : 0.0;
        };
        // z swings between Zmin and Zmax about their middle; edges where either sine is 0 sit at
        // mid.
        const double mid = (p.Zmin + p.Zmax) / 2.0, amplitude = (p.Zmax - p.Zmin) / 2.0;
        points.reserve(size_t(nx) * size_t(ny));
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                const double x = p.Xmin + i * p.DeltaX, y = p.Ymin + j * p.DeltaY;
                const double z = mid + amplitude * wave(x - p.Xmin, ex, p.PeriodX) * wave(y - p.Ymin, ey, p.PeriodY);
                points.push_back(MakeObjectPoint(s + int(points.size()), x, y, z));
            }
        if (polygons) {
            if (ny > 1)
                for (int i = 0; i < nx; ++i) {
                    std::vector<int> line;
                    for (int j = 0; j < ny; ++j)
                        line.push_back(s + i * ny + j);
                    elementAddPolygon(polygons, std::move(line), false);
                }
            if (nx > 1)
                for (int j = 0; j < ny; ++j) {
                    std::vector<int> line;
                    for (int i = 0; i < nx; ++i)
                        line.push_back(s + i * ny + j);
                    elementAddPolygon(polygons, std::move(line), false);
                }
        }
        break;
    }
    case ekScaleBars: {
        const int n = p.BarPoints;
        if (n < 1)
            return esNothing;
        for (const auto& [a, b] : elementBars(p)) {
            const double L = Distance3D(a, b);
            // A flat box gives zero-length bars, and those are skipped.
            if (!(L > 0.0))
                continue;
            const int first = s + int(points.size());
            points.push_back(MakeObjectPoint(first, a.X, a.Y, a.Z));
            // Intervals proportional to 1/2 .. 1/n that add up to the bar; one point is the start alone.
            double S = 0.0;
            for (int k = 2; k <= n; ++k)
                S += L / k;
            double along = 0.0;
            for (int k = 2; k <= n; ++k) {
                along += (L / S) * L / k;
                // The last point is pinned to t = 1 so that rounding cannot move the bar's end.
                const double t = k == n ? 1.0 : along / L;
                points.push_back(MakeObjectPoint(s + int(points.size()), a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y),
                                              a.Z + t * (b.Z - a.Z)));
            }
            // Every pair of a bar's n points gets its own segment: n 5 gives 10 segments.
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j)
                    elementAddPolygon(polygons, {first + i, first + j}, false);
        }
        break;
    }
    case ekPlane: {
        Vector3 origin;
        Matrix3x3 R;
        // No plane or no frame means nothing is made; the plane element gets no polygons.
        if (!elementPlaneFrame(p, origin, R))
            return esNothing;
        const int nx = int(ElementAxisCount(p.Xmin, p.Xmax, p.DeltaX));
        const int ny = int(ElementAxisCount(p.Ymin, p.Ymax, p.DeltaY));
        points.reserve(size_t(nx) * size_t(ny));
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                // The grid point in plane coordinates, after Vector3RotateInPlane with p.Alpha, is
                // mapped through R and moved to the origin.
                const Vector3 local{p.Xmin + i * p.DeltaX, p.Ymin + j * p.DeltaY, 0.0};
                Vector3 turned, placed;
                Vector3RotateInPlane(local, 0, turned, p.Alpha);
                Matrix33Ax(R, turned, placed);
                points.push_back(MakeObjectPoint(s + int(points.size()), origin.X + placed.X, origin.Y + placed.Y,
                                              origin.Z + placed.Z));
            }
        break;
    }
    default:
        return esNothing;
    }
    // Any branch that made no point reports nothing.
    return points.empty() ? esNothing : esDone;
}

int AddElementPolygons(TBodyRecord& body, const std::vector<TElementPolygon>& polygons, const GraphStyle& style)
{
    // Without the body's point list no number can be checked, so nothing is added.
    if (!body.Points)
        return 0;
    if (!body.Polygons)
        body.Polygons = std::make_unique<TPolygonList>();
    int added = 0;
    for (const TElementPolygon& polygon : polygons) {
        // A polygon goes in only if every one of its numbers exists among the body's points.
        const bool complete = std::all_of(polygon.Numbers.begin(), polygon.Numbers.end(),
                                          [&](int n) { return ObjectPointExists(*body.Points, n); });
        if (!complete)
            continue;
        // Each record gets the body and the shared style; the polygon's points are added in order,
        // and Closing follows the polygon.
        auto record = std::make_unique<TPolygonRecord>(0, &body, style);
        for (int n : polygon.Numbers)
            AddPolygonPoint(*record, n);
        record->Closing = polygon.Closed;
        // Only the polygons that AddPolygon accepts are counted in the returned number.
        if (AddPolygon(*body.Polygons, std::move(record), true))
            ++added;
    }
    return added;
}
