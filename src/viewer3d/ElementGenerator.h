#pragma once
// Geometric elements as object points: the sixteen kinds of the element generator, which page and
// controls each uses, how many points it makes, the points themselves and the polygons that join
// them. Headless: the dialog reads its edits into TElementParameters and stores what comes out.

#include "ElementPoints.h"
#include "PlaneViews.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class TBodyRecord;
class TImageRecord;
struct GraphStyle;

enum ElementKind : int {
    ekPoint = 0,
    ekPerspectiveCenter,
    ekCentroid,
    ekCircumscribingBox,
    ekCube,
    ekStraightLine,
    ekTriangle,
    ekCircle3D,
    ekSphere,
    ekCylinder,
    ekCone,
    ekParaboloid,
    ekPointRaster,
    ekSinusoidalSurface,
    ekScaleBars,
    ekPlane,
};
inline constexpr int ElementKindCount = 16;
extern const std::array<const char*, ElementKindCount> ElementNames;

// Beyond this many points an element is refused (its memory and the views would not cope).
inline constexpr int64_t ElementPointLimit = 50'000'000;
// The count shown turns red above this.
inline constexpr int64_t ElementCountWarning = 2000;

// Pages of the parameter page control.
enum ElementPage : int { epImageSelection = 0, epStraightLine, epCircleSphere, epPointRaster, epPlane };

// Which page and controls an element shows.
struct TElementControls {
    bool PageVisible = true;
    int Page = epCircleSphere;
    bool RenamePage = false;   // the page takes the element's name as its caption
    bool Orientation = false;  // omega, phi, kappa
    bool Height = false;
    bool FocalLength = false;  // the height edit's caption reads "Focal length"
    bool RadiusAndStep = false;
    bool CenterPoint = false;  // "Create center point"
    bool Period = false;
    bool BarCount = false;
    bool Deltas = false;       // deltaX, deltaY, deltaZ enabled
};
TElementControls ElementControls(int kind);

// Data of "Centroid" and "Circumscribing box".
enum ElementData : int { edObjectPoints = 0, edPointCloud, edTriangles };

// The dialog's working set (lengths in mm, angles in radians).
struct TElementParameters {
    ObjectPointRecord Point1, Point2, Point3;
    double Spacing = 0.0;
    CircleParameters Circle;  // centre, angles, radius, step angle; LimitAngle of the sphere
    double Height = 0.0;      // focal length of the paraboloid
    bool CenterPoint = false;
    // The raster box: the raster, cube, surface and scale-bar pages and the plane's X and Y extents.
    double Xmin = 0.0, Ymin = 0.0, Zmin = 0.0;
    double Xmax = 0.0, Ymax = 0.0, Zmax = 0.0;
    double DeltaX = 0.0, DeltaY = 0.0, DeltaZ = 0.0;
    double PeriodX = 1.0, PeriodY = 1.0;
    int BarPoints = 5;
    int PlaneSource = 0;      // 0 three points, 1 best-fit plane of the object's points
    ElementAdjustedPar Plane; // PlaneA .. PlaneD and the rotation of a best fit
    double Alpha = 0.0;
    int Data = edObjectPoints;
    bool NumberByImage = false;                 // "Pt.No. = Image.No."
    std::vector<const TImageRecord*> Images;    // the selected images in list order
};

// Grid count of an axis: Trunc((max - min) / delta) + 1 for delta > 0, else 1 (0 for an empty or
// invalid range).
int64_t ElementAxisCount(double min, double max, double delta);
// Ring points of the step angle: Round(2 pi / step); 0 for a step that is not positive.
int ElementRingCount(double step);

// The number of points the element will make (the centre only when its switch is shown and set);
// above ElementPointLimit it may stop counting at ElementPointLimit + 1.
int64_t ElementPointCount(int kind, const TElementParameters& p);

// A polygon over generated point numbers.
struct TElementPolygon {
    std::vector<int> Numbers;
    bool Closed = false;
};

enum ElementStatus : int {
    esDone = 0,
    esNothing = 1,       // no data of the chosen kind, no images, an invalid frame
    esTooManyPoints = 2, // above ElementPointLimit
    esNumbersPastRange = 3, // the numbers from start would pass 2147483647 (or start below INT_MIN / 2)
};

// Generates the element's points numbered from start (and, with polygons non-nil, the polygons
// joining them). object: the current object, the source of "Centroid", "Circumscribing box" and the
// best-fit plane (its cloud extent is renewed for the box).
int GenerateElement(int kind, TElementParameters& p, TBodyRecord* object, int start, XYZcoordinates& points,
                    std::vector<TElementPolygon>* polygons);

// The plane of three points, or the object's fitted plane (a plane body's stored one), into p.Plane;
// false when it cannot be made (without a fitted plane p.Plane is all zeros).
bool SetElementPlane(TElementParameters& p, const TBodyRecord* object);
// The raster box from the three points: Xmax to the distance of points 1 and 2, Ymax to point 3's
// distance from their line, Xmin, Ymin and Zmin 0.
void ElementPlaneExtents(TElementParameters& p);

// Adds the polygons to the body (its polygon list made when missing), each with the style and an
// automatic name, replacing one of the same name. A polygon with a point that the body does not hold
// is skipped. The number added.
int AddElementPolygons(TBodyRecord& body, const std::vector<TElementPolygon>& polygons, const GraphStyle& style);
