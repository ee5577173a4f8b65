#pragma once
// Fitting a plane transformation from object coordinates in one coordinate plane to the image
// coordinates of an image, the parameter rows shown for it, and the exterior orientation derived
// from a plane projective transformation.

#include "CameraRecord.h"  // TransParameterSet
#include "ImagePoints.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TCoordinateListXYZ;
class TImageRecord;
struct ExteriorOrientation;
struct ImageParameterSet;

// The type indices of the dialog: Trans2DTypeNames.
enum PlaneTransType : std::uint8_t {
    ptProjective = 0,
    ptAffine = 1,
    ptPolynomial = 2,
    ptBilinear = 3,
    ptHelmert = 4,
};
inline constexpr int kPlaneObjectRowLimit = 1000;

// How many object rows to list: all of them up to 1000; above, ask (once per run: a Yes is kept in
// allAsked) whether to list all, else the first 1000.
int PlaneObjectRowCount(int count, bool& allAsked, const std::function<bool()>& askLoadAll);

// The pairs: image coordinates (corrected for distortion when distortion is set) and the object
// points reduced to the plane (1 XY, 2 XZ, 3 YZ), by index.
struct PlanePointPairs {
    XYcoordinates Image;
    XYcoordinates Plane;
    std::uint8_t PlaneCode = 1;  // the plane they were reduced to
    double Level = 0.0;          // its place on the axis left out: the mean of the pairs' coordinate there
};
// Every checked image point paired with the checked object number that equals its number and that
// the object list holds. Returns the pair count.
int CollectPlanePointPairs(const ImageParameterSet& orientation, const XYcoordinates& checkedImagePoints,
                           const TCoordinateListXYZ& objectPoints, const std::vector<int>& checkedObjectNumbers,
                           std::uint8_t plane, bool distortion, PlanePointPairs& pairs);

// The fit of one type: A (projective, affine, Helmert) or the polynomial of the degree with the x'
// coefficients in A and the y' ones in yCoefficients. "transformation.txt" goes to the protocol
// folder. Status 0, 2003 too few pairs, 2016 for bilinear (nothing fitted, sigma 0), or the fit's.
struct PlaneTransResult {
    std::uint8_t Type = ptProjective;
    int Status = 0;
    double Sigma = 0.0;
    TransParameterSet A{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::array<double, 12> YCoefficients{};
};
PlaneTransResult ComputePlaneTransformation(std::uint8_t type, int degree, PlanePointPairs& pairs);

// Rows "Par." / "Value": projective and bilinear a0..c2, affine and Helmert a0..b2, polynomial the
// (n+1)(n+2)/2 x' coefficients "a0".. (second: the y' ones "b0"..). Values below 1e-4 in size in
// exponent notation (width 16), others with 10 decimals.
std::vector<std::pair<QString, QString>> PlaneParameterRows(std::uint8_t type, int degree,
                                                            const PlaneTransResult& result, bool second);

// The camera of the fit's transformation plane -> image (projective, affine or Helmert) with principal
// distance c (negative, the program's sign); with calibrate c is estimated and replaced. Position and
// angles (rotation order 0) are in object coordinates: the plane's axes turned back and its level on
// the axis left out (the pairs' mean) added; of the two mirror solutions the one that sees the pairs'
// points in front is kept. 0; the fit's status when it failed, 2003 without pairs, 2016 for a
// polynomial or bilinear fit; or the status of the conversion (camera and c unchanged).
int CameraFromPlaneProjective(const PlaneTransResult& fit, const PlanePointPairs& pairs, double& c, bool calibrate,
                              ExteriorOrientation& camera);

// Stores the working orientation with the angles as read: when an angle was edited the rotation
// matrix is rebuilt from the angles (else the calculated matrix is kept). Position, angles, matrix,
// order and scale into the exterior orientation, object coordinates, and c into the interior
// orientation.
void AssignPlaneOrientation(ImageParameterSet& target, const ExteriorOrientation& working, double X0, double Y0,
                            double Z0, double omega, double phi, double kappa, double c, bool anglesEdited);

// The principal distance as shown: in image units, or in pixels (a pixel size not above 0 is first
// set to 1).
double PlanePrincipalDistanceShown(InteriorOrientation& interior, bool pixels);
