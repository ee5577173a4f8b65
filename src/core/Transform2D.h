#pragma once
// Plane transformations between image coordinates, pixel positions and reference planes, held in a
// TransParameterSet (a0, a1, a2, b0, b1, b2, c1, c2, a3, b3, c3, three spare):
//   affine      x' = a0 + a1 x + a2 y,  y' = b0 + b1 x + b2 y  (also the similarity, stored in affine form)
//   projective  x' = (a0 + a1 x + a2 y) / (1 + c1 x + c2 y),  y' = (b0 + b1 x + b2 y) / (1 + c1 x + c2 y)
//   polynomial  terms by total degree, within a degree by falling power of x: 1; x, y; x², x y, y²; ...
// Image coordinates have their origin at the picture centre with y upwards; pixel rows run downwards.
// Nothing here allocates; every output may be the same record as the input.

#include "CameraRecord.h"  // TransParameterSet

#include <array>
#include <cstdint>
#include <span>

class QPoint;
struct ImagePointRecord;
struct ImageParameterSet;

// Type codes of TransformPoint2D.
inline constexpr uint8_t Trans2DAffine = 6;
inline constexpr uint8_t Trans2DAffineAlt = 7;
inline constexpr uint8_t Trans2DProjective = 8;
inline constexpr uint8_t Trans2DPolynomial = 9;
inline constexpr uint8_t Trans2DCopy = 10;

// The first 12 places := 0, then the eight values in order; places 13 and 14 keep their values.
void SetTransform2D(TransParameterSet& T, double a0, double a1, double a2, double b0, double b1, double b2,
                    double c1, double c2);
// Image coordinates -> pixel position of a W x H picture: column = W/2 + x/px, row = H/2 - y/py.
void SetImageToPixelTransform(int W, int H, TransParameterSet& T, double px, double py);

// Q := P with X, Y transformed.
void AffineTransformPoint(const ImagePointRecord& P, const TransParameterSet& T, ImagePointRecord& Q);
// Q := P with X, Y transformed back; false (Q keeps P's coordinates) when the block is singular.
bool AffineInversePoint(const ImagePointRecord& P, const TransParameterSet& T, ImagePointRecord& Q);
void TransformPointAffine(const ImagePointRecord& P, ImagePointRecord& Q, const TransParameterSet& T);
bool TransformPointAffineInverse(const ImagePointRecord& P, ImagePointRecord& Q, const TransParameterSet& T);
// The transformed point rounded to whole pixels, halves to the even integer.
void TransformPointAffineRounded(const ImagePointRecord& P, QPoint& pixel, const TransParameterSet& T);
bool TransformTPointAffineInverse(const QPoint& pixel, ImagePointRecord& Q, const TransParameterSet& T);

// False when 1 + c1 x + c2 y is zero: xOut, yOut then hold the undivided numerators.
bool ProjectiveTransformXY(double& xOut, double& yOut, const TransParameterSet& T, double x, double y);
// The inverse by Cramer's rule; false for a singular system (the undivided numerators are written).
bool ProjectiveInverseXY(double& x, double& y, const TransParameterSet& T, double xIn, double yIn);
// Object plane -> image and back with the ProjectivePar block of the exterior orientation.
// Q := P with X, Y transformed; the result of the projective step.
bool PlaneProjectiveForward(const ImagePointRecord& P, ImagePointRecord& Q, const ImageParameterSet& S);
bool PlaneProjectiveInverse(const ImagePointRecord& P, ImagePointRecord& Q, const ImageParameterSet& S);

// Q.X, Q.Y := the polynomials of degree n with coefficients A (for X) and B (for Y); other fields of Q
// are kept. Terms beyond the length of a coefficient array are left out.
void PolynomialTransformPoint(const ImagePointRecord& P, int n, std::span<const double> A,
                              std::span<const double> B, ImagePointRecord& Q);
// Q cleared, then transformed by type (6, 7 affine, taking P's other fields along; 8 projective;
// 9 polynomial of degree n with T for X and B for Y; 10 copy; others leave 0); Q keeps P's number and code.
void TransformPoint2D(const ImagePointRecord& P, uint8_t type, int n, const TransParameterSet& T,
                      const TransParameterSet& B, ImagePointRecord& Q);

// y1 + (x - x1)(y2 - y1)/(x2 - x1); no guard for x1 = x2.
double LinearInterpolation(double x, double x1, double y1, double x2, double y2);
// Sum of a[i] x^i for i = 0..n (terms beyond the array are left out).
double EvaluatePolynomial(int n, std::span<const double> a, double x);
// The real root of c2 t² + c1 t + c0 nearest to the start value in t; false (t unchanged) when c2 = 0
// or there is no real root.
bool SolveQuadraticNearest(const std::array<double, 3>& c, double& t);
