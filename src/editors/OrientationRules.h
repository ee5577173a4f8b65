#pragma once
// Operations of the orientation pages of the image properties dialog and of the unit transformation
// of exterior orientations: inversion, resets, the rotation matrix read from a file, the transformation
// grid's actions, a camera from the image's model, and rescaling stored exterior orientations.

#include <QString>

#include <cstdint>

class TCameraRecord;
class TImageListStructure;
class TImageRecord;
struct ExteriorOrientation;
struct ImageParameterSet;
struct InteriorOrientation;

// R' = transpose of R, X0' = -R' X0, angles from R' for the record's order.
void InvertExteriorOrientation(ExteriorOrientation& eo);
// X0, Y0, Z0, omega, phi, kappa := 0; the matrix rebuilt for the order.
void ResetExteriorOrientation(ExteriorOrientation& eo);
// Every value of the two records equal: an orientation import that gave the image nothing new.
bool SameExteriorOrientation(const ExteriorOrientation& a, const ExteriorOrientation& b);
// K0, A1..A7, B1, B2, C1..C3 := 0; Ck, principal point, R0 and panorama values stay.
void ResetDistortionParameters(InteriorOrientation& io);
// Three lines of three numbers (blank lines ignored), nothing else. 0: the matrix is taken and the
// angles derived for the order; otherwise the record is unchanged: the file status, or 1004 for any
// other content.
int ReadRotationMatrixFile(const QString& fileName, ExteriorOrientation& eo);

// The grid kinds and actions of the transformations page.
enum TransformGridKind : int { GridPixel = 0, GridProjective = 1, GridProjective3D = 2 };
enum TransformGridAction : int { GridReset = 0, GridPixelToPixel = 1, GridPixelToMetric = 2 };
// Row names of the grid for a kind ("a0".."b2"; with "c1", "c2"; with "a3", "b3", "c3").
int TransformGridRowCount(int kind);
QString TransformGridRowName(int row);
// The value of a grid row: the image-to-pixel block for the pixel kind, the projective block otherwise.
double TransformGridValue(const ImageParameterSet& set, int kind, int row);
// "Execute": changes the working copy; false when the action does nothing for the kind.
bool ExecuteTransformGrid(ImageParameterSet& set, int kind, int action);

// A camera named "Camera Image <number>" with a copy of the image's interior orientation, added to the
// project's cameras (a camera of that name is replaced and its images re-pointed). The image is not
// linked to it.
TCameraRecord* NewCameraFromImage(const TImageRecord& image);

// Rescaling of stored exterior orientations whose numbers were shown in one unit but meant another:
// the value shown in the "from" unit is read as a value of the "to" unit.
struct TUnitTransform {
    int LengthFrom = 1, LengthTo = 1;  // length units
    int AngleFrom = 0, AngleTo = 0;    // angle units
    double TranslationFactor = 1.0;    // applied to X0, Y0, Z0
    double RotationFactor = 1.0;       // applied to the angles when both angle units are linear
};
// factor(to) / factor(from) of the family.
double UnitTransformFactor(int family, int from, int to);
// The angle units are converted value by value (through the units' own conversions) when one of
// them (not both) is the slope unit "mm/m", which has no factor; then the rotation factor is not used. "dms"
// has the factor of degrees.
bool IsAngleTransformLinear(int from, int to);
// The angle reinterpreted: shown in "from", read in "to".
double TransformAngleUnit(double angle, int from, int to);
// Scales one image's exterior orientation and rebuilds its rotation matrix from the new angles.
void TransformExteriorUnits(ExteriorOrientation& eo, const TUnitTransform& t);
// The same for every image of the list; returns the number of images changed.
int TransformAllExteriorUnits(TImageListStructure& list, const TUnitTransform& t);
