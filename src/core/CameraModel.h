#pragma once
// The camera model: collinearity between object and image points, image rays, and the lens and
// sensor distortion that turns measured image coordinates into ideal (central-perspective) ones and
// back. The terms in use are chosen by a flag word passed with every call (bit i is member i of the
// ImageCorrections setting). Image coordinates and Ck are in the camera's image unit (mm or pixels);
// the lens-map table holds field angles in degrees against image radii.
// Everything here runs per point in adjustments, rectification and drawing: nothing allocates.

#include <array>
#include <cstdint>
#include <vector>

struct ImagePointRecord;
struct ObjectPointRecord;
struct InteriorOrientation;
struct ImageParameterSet;
using XYcoordinates = std::vector<ImagePointRecord>;

// Distortion flags.
inline constexpr uint16_t DistortionNone = 0x1;            // ComputeDistortionShift: nothing
inline constexpr uint16_t DistortionPrincipalPoint = 0x2;  // Xh, Yh
inline constexpr uint16_t DistortionRadial = 0x4;          // K0, A1..A5 with R0
inline constexpr uint16_t DistortionDecentring = 0x8;      // B1, B2
inline constexpr uint16_t DistortionAffinity = 0x10;       // C1, C2
inline constexpr uint16_t DistortionAll = 0x20;            // 0x2 | 0x4 | 0x8 | 0x10
inline constexpr uint16_t DistortionCorrect = 0x40;        // ComputeDistortionShift: remove, not apply
inline constexpr uint16_t DistortionAngular = 0x80;        // A1..A7 as a polynomial in the ray angle
inline constexpr uint16_t DistortionFisheyeStereo = 0x100;      // rho = 2 f sin(theta / 2)
inline constexpr uint16_t DistortionFisheyeOrthographic = 0x200;  // rho = f sin(theta)
inline constexpr uint16_t DistortionFisheyeEquidistant = 0x400;   // rho = f theta
inline constexpr uint16_t DistortionLensMap = 0x800;       // LensMapTable with Focal

// Object point -> ideal image point relative to the principal point, without distortion. False (Q
// untouched) for an image that is not oriented or a point on the camera's vanishing plane.
bool ObjectToImage(const ObjectPointRecord& P, const ImageParameterSet& S, ImagePointRecord& Q);
// The point at scale s along the ray of the measured image point P (corrected with the flags); only
// Q's X, Y, Z are written. False (nothing written) for s = 0.
bool ImageRayToObject(const ImageParameterSet& S, const ImagePointRecord& P, ObjectPointRecord& Q, double s,
                      uint16_t flags);
// The ray of the corrected image point P at the height h: Q.Z := h, number and code from P; false
// (X, Y untouched) when the ray runs parallel to the height plane.
bool ImageRayAtHeight(const ImagePointRecord& P, const ImageParameterSet& S, ObjectPointRecord& Q, double h);
// The measured image point P corrected with the ImageCorrections setting, then taken to the height h:
// orientation types 1 and 2 by the ray, type 3 through the plane projective transformation onto the
// reference plane (h is the coordinate along the plane's normal). Other types leave Q's coordinates.
void ImageToObjectAtHeight(const ImagePointRecord& P, const ImageParameterSet& S, uint8_t orientationType, double h,
                           ObjectPointRecord& Q);

// What CorrectDistortion did, for tests and diagnostics.
struct DistortionTrace {
    enum Ending : uint8_t {
        NoIteration,  // no term that needs iterating
        Converged,    // the shift changed by less than 1e-6 between two passes
        PassLimit,    // ten passes
        Diverged,     // a coordinate left the camera's plausible range
        Failed,       // an arithmetic failure (not a finite number)
        LensMapFailed // no lens-map lookup: only the principal point was taken off
    };
    int Passes = 0;                     // fixed-point passes run, including one that stopped
    std::array<double, 10> X{}, Y{};    // the estimate after each pass
    Ending End = NoIteration;
};

// Measured -> ideal: measured = ideal + shift(ideal) (+ principal point), solved by at most ten
// fixed-point passes. A fish-eye flag sets I.Pr := I.Ck.
void CorrectDistortion(const ImagePointRecord& P, ImagePointRecord& Q, InteriorOrientation& I, uint16_t flags,
                       DistortionTrace* trace = nullptr);
// Ideal -> measured, directly. A fish-eye flag sets I.Pr := I.Ck.
void ApplyDistortion(const ImagePointRecord& P, ImagePointRecord& Q, InteriorOrientation& I, uint16_t flags);
// ApplyDistortion on the n points (xs[k], ys[k]) in place, coordinates only: bit for bit what
// ApplyDistortion gives point by point, the terms without a fish-eye, angular or lens-map step four
// points at a time.
void ApplyDistortionXY(double* xs, double* ys, int n, const InteriorOrientation& I, uint16_t flags);
// x, y := the point with the distortion applied (or removed with 0x40); dx, dy := the input minus the
// result without the principal point; d3 := 0. With 0x1 only dx, dy, d3 := 0. I is not changed.
void ComputeDistortionShift(double& x, double& y, double& dx, double& dy, double& d3, const InteriorOrientation& I,
                            uint16_t flags);

// The image radius of a field angle (degrees) by linear interpolation in the table, extrapolated from
// the end segments; 0 for a table of fewer than two entries or a segment of zero width or height
// (ApplyDistortion then applies only the principal point, as CorrectDistortion removes only it).
double LensMapForward(const XYcoordinates& table, double angle);
// The field angle (degrees) of an image radius; status 0, or -1 for an empty table and -2 for a table
// of one entry or a segment of zero height or width (result 0).
double LensMapInverse(const XYcoordinates& table, int& status, double radius);
