#pragma once
// Orientation records: the exterior orientation (also a body's 3D transformation), the complete
// orientation of an image, and the initialisers of orientation and transformation blocks.

#include "CameraRecord.h"
#include "Matrix33.h"
#include "OutOfLine.h"

#include <array>
#include <cstdint>

// Position and attitude; copied by value.
struct ExteriorOrientation {
    double MeanScale = 1.0;  // mean image scale; a body's scale factor
    double X0 = 0.0;         // projection centre (or translation)
    double Y0 = 0.0;
    double Z0 = 0.0;
    double Omega = 0.0;      // radians
    double Phi = 0.0;
    double Kappa = 0.0;
    Matrix3x3 RotationMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // image space -> object space
    uint8_t RotationOrder = 0;
    // Plane projective transformation object plane -> image; identity by default.
    TransParameterSet ProjectivePar{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    TransParameterSet ProjectivePar2{};  // a further block, carried and copied only
    uint8_t CoordSystem = 2;             // 1 model, 2 object coordinates, 3 plane projective
    uint8_t ReferencePlane = 3;          // plane of a projective orientation: 0 XY, 1 XZ, 2 YZ
    // q1, q2, q3, q0. The space resection leaves the rotation increment of its last pass here.
    std::array<double, 4> Quaternion{};
};

// Everything an image needs to map between object, image and pixels; copied by value. The members
// that most images leave at their defaults are held out of line (read as the default while empty).
struct ImageParameterSet {
    TransParameterSet ImageToPixel{};  // image coordinates -> pixel position
    TOutOfLine<TransParameterSet> PolynomialParX;  // all 0 unless a polynomial rectification set them
    TOutOfLine<TransParameterSet> PolynomialParY;
    InteriorOrientation Interior;
    ExteriorOrientation Exterior;
    TOutOfLine<InteriorOrientation> Interior2;     // spare slot: image products keep an interior orientation here
    TOutOfLine<ExteriorOrientation> SavedExterior; // Exterior as it was when the record was created
};

// A 3D transformation of coordinates (import and export options): scale, shifts, angles.
struct Transformation3D {
    double Scale = 1.0;
    double ShiftX = 0.0;
    double ShiftY = 0.0;
    double ShiftZ = 0.0;
    double Omega = 0.0;
    double Phi = 0.0;
    double Kappa = 0.0;
};

// Identity projective block, unit scale, zero position and angles, rotation order 0, object
// coordinates, plane 3, identity rotation. ProjectivePar2 and Quaternion keep their values.
void InitExteriorOrientation(ExteriorOrientation& exterior);
// All 14 coefficients 0, then a1 and b2 := the values.
void InitTransform2D(TransParameterSet& block, double a1, double b2);
// Scale 1, shifts and angles 0.
void InitTransform3D(Transformation3D& transformation);
// MeanScale 1; X0, Y0, Z0, Omega, Phi, Kappa := value; everything else untouched.
void FillTransform3D(ExteriorOrientation& exterior, double value);
