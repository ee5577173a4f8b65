#pragma once
// Exposure under a moving platform and a transformed sensor: the exterior orientation at a moment of
// the exposure, the orientation of one rendered pixel under a focal-plane shutter, the image point of
// an object point that a moving camera records, and the sensor transformation of image points.

#include "Matrix33.h"

#include <array>
#include <cstdint>

struct ExteriorOrientation;
struct ImageParameterSet;
struct ImagePointRecord;
struct ObjectPointRecord;

// Shutter types (ShutterTypeNames).
enum : std::uint8_t { ShutterNone = 0, ShutterHorizontal = 1, ShutterVertical = 2 };

struct ExposureSettings {
    // Change of the exterior orientation over the whole exposure: scale (carried along, never used),
    // dX0, dY0, dZ0 (mm), domega, dphi, dkappa (rad).
    std::array<double, 7> Motion{};
    double ExposureTime = 0.0;  // s
    std::uint8_t ShutterType = ShutterNone;
};

// E0 with X0..kappa moved by tau times the motion and its matrix rebuilt in E0's rotation order.
ExteriorOrientation ExposureOrientation(const ExteriorOrientation& e0, const ExposureSettings& exposure, double tau);

// The share of the exposure at which the shutter passes pixel (column, row) of a width x height
// grid: columns for the horizontal shutter, rows for the vertical one; 0 without a shutter, for
// t <= 0 or an empty grid.
double ShutterFraction(const ExposureSettings& exposure, int column, int row, int width, int height);
// ExposureOrientation at the pixel's ShutterFraction.
ExteriorOrientation PixelExposureOrientation(const ExteriorOrientation& e0, const ExposureSettings& exposure,
                                             int column, int row, int width, int height);

// Why the exposure point could not be found.
enum ExposurePointStatus : int {
    ExposurePointOk = 0,
    ExposurePointNotProjected = 1,  // a projection failed
    ExposurePointFlat = 2,          // the derivative of the residual vanished
    ExposurePointNoConvergence = 3, // no convergence in ExposurePointPasses passes
};
inline constexpr int ExposurePointPasses = 50;

// The image point that the moving camera records of the object point: the position in the image at
// which the shutter's slit meets the point's moving image. The slit runs over the format window like
// the renderer's pixel grid: from the left (xmin) for the horizontal shutter, from the top (ymax) for
// the vertical one; without a shutter, for t <= 0 or a format of zero width or height the plain
// projection at E0. Solved by Newton steps (at most ExposurePointPasses). passes := the steps taken.
int ExposurePoint(const ImageParameterSet& image, const ObjectPointRecord& point, const ExposureSettings& exposure,
                  bool distortion, ImagePointRecord& result, int* passes = nullptr);

// Transformation of the sensor plane: scale, offset, rotation about a point, then the central
// projection back onto the image plane.
struct SensorTransformation {
    double Scale = 1.0;
    double Ox = 0.0, Oy = 0.0, Oz = 0.0;
    double Omega = 0.0, Phi = 0.0, Kappa = 0.0;
    std::uint8_t RotationOrder = 0;
    Matrix3x3 R{{1, 0, 0, 0, 1, 0, 0, 0, 1}};  // built from the angles
    double Cx = 0.0, Cy = 0.0, Cz = 0.0;                // rotation point
};
// R := the rotation matrix of the transformation's angles and order.
void BuildSensorRotation(SensorTransformation& sensor);
// (x, y, 0) rotated about C, scaled and offset, then projected with the principal distance c (as
// stored, negative) back onto the image plane; only x and y of the point change.
void ApplySensorTransformation(const SensorTransformation& sensor, double c, ImagePointRecord& point);
