#pragma once
// Plan, front and side views show two of the three object axes. These helpers move points, vectors
// and extents between object space and the two axes of a view plane:
//   plane 0 XY (first axis X, second Y), 1 XZ (X, Z), 2 YZ (Y, Z),
//   plane 3 the plane of a fitted element (its centre and rotation matrix).
// A plane a helper does not know leaves the output untouched unless said otherwise.
// Also the small records several windows share: the fitted element, the floating mark's colours and
// the language-file holder.

#include "Matrix33.h"
#include "ObjectPoints.h"
#include "Utilities.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

struct ImagePointRecord;

enum ViewPlane : int {
    vpXY = 0,
    vpXZ = 1,
    vpYZ = 2,
    vpElement = 3,
};

// Result of a geometric element adjustment (the best-fit plane fills it); kept with a plane element.
// A value: copies carry their own DataVector.
struct ElementAdjustedPar {
    ObjectPointRecord Centre;                   // X, Y, Z: the element's centre
    double Sigma0 = 0.0;
    Vector3 Centroid;
    Vector3 AxisX;                              // orthonormal frame of the start triangle
    Vector3 AxisY;
    Vector3 AxisZ;
    std::array<ObjectPointRecord, 3> StartPoints{};
    Matrix3x3 RotationMatrix;                   // the element's rotation: plane -> object space
    std::vector<double> DataVector;             // per pass: sum of the absolute corrections
    double PlaneA = 0.0;                        // PlaneA X + PlaneB Y + PlaneC Z + PlaneD = 0,
    double PlaneB = 0.0;                        // (A, B, C) a unit normal
    double PlaneC = 0.0;
    double PlaneD = 0.0;
};

// PointListSettings, the settings block of an object point list: ObjectPoints.h.
PointListSettings PointListSettingsOf(const TCoordinateListXYZ& list);
// Writes the block into the list; points, owner and selection stay.
void SetPointListSettings(TCoordinateListXYZ& list, const PointListSettings& settings);

// Plane 0: (x, y, z); 1: (x, z, y); 2: (y, z, x).
void OrderAxesByPlane(const Vector3& v, int plane, Vector3& out);
// Plane 0: (u, v, 0); 1: (u, 0, v); 2: (0, u, v).
void PlanePointTo3D(const Vector2& p, int plane, Vector3& out);
// Planes 0 to 2 as OrderAxesByPlane; plane 3: element centre + R (x, y, 0).
void OrderAxesByPlaneOrElement(const Vector3& v, int plane, const ElementAdjustedPar& element, Vector3& out);
// A copy of the point with X, Y the plane's two axes and Z := value (planes 0 to 2); for any other
// plane the plain copy. Number, code and standard deviations are kept.
void ObjectPointToPlane(const ObjectPointRecord& point, int plane, ObjectPointRecord& out, double value);
// Only X and Y of the image point are set: (X, Y) for planes 0 and 3, (X, Z) for 1, (Y, Z) for 2.
void ObjectPointToPlanePoint(const ObjectPointRecord& point, int plane, ImagePointRecord& out);

// out := block with Objectborders 1 and the extent's X and Y slots holding the plane's first and
// second axis; Z slots keep their values. Any other plane: the copy with Objectborders 0.
void PointListSettingsToPlane(const PointListSettings& block, int plane, PointListSettings& out);
// The inverse: the extent's X and Y slots are written back to the plane's axes.
void PointListSettingsFromPlane(const PointListSettings& block, int plane, PointListSettings& out);

// The stereo view's floating mark: its colour scheme.
class TFloatingMark {
public:
    uint8_t MarkColorMode = 0;  // low seven bits select the scheme; the high bit is kept with it
    TColor MarkColor1 = 0;      // left mark
    TColor MarkColor2 = 0;      // right mark
};

// MarkColorMode := mode; the colours by the mode's low seven bits: 0 white, 1 black, 2 red and
// green, 3 cyan and magenta, 4 the colour of the layout's cursor symbol; other modes keep them.
void SetFloatingMarkColor(TFloatingMark& mark, uint8_t mode);

// Holder of the language file chosen for the user interface.
class TLanguage {
public:
    QString LanguageFile;
};

// Looks whether the language file exists; 0 either way (the file is not read).
int CheckLanguageFile(const TLanguage& language);
