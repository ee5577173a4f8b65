#pragma once
// Least-squares estimates of plane transformations between two point lists paired by index over
// their first n entries (callers bring common points to the front): 6-parameter affine, 4-parameter
// Helmert, 8-parameter projective and polynomial. Target A holds x', y', source B holds X, Y, and
// x' = f(X, Y). Also a straight line and a polynomial y = f(x) through points, and the minimum
// point counts per transformation type and per rectification function.
//
// Status: 0 success, 2001 singular, 2003 too few points, 2004 polynomial order or degree beyond the
// coefficient arrays, 2017 polynomial order below 1, -1 n beyond the lists or (dispatcher) a type
// without an estimator.

#include <array>
#include <cstdint>
#include <vector>

class TTextFile;
struct ImagePointRecord;
using XYcoordinates = std::vector<ImagePointRecord>;
using TransParameterSet = std::array<double, 14>;

// The y' coefficients of a polynomial transformation (the x' coefficients go into the block).
using PolynomialCoefficients = std::array<double, 12>;

// Transformation types: 6 affine, 7 Helmert, 8 projective, 9 polynomial, 10 bilinear.
// 6 -> 3, 7 -> 2, 8 -> 4, 10 -> 4, 9 -> (m+1)(m+2)/2, others 0; the type's low seven bits count.
int GetTransformationMinPoints(uint8_t type, int order);
// Rectification functions: 0 projective -> 4, 1 affine -> 3, 2 polynomial -> (m+1)(m+2)/2,
// 3 bilinear -> 4, 4 Helmert -> 2, others 0; the low seven bits count.
int GetRectificationMinPoints(uint8_t function, int order);

// The estimators write their protocol part into report when reporting is set and report is given.
// Forward residuals (computed minus observed) go into A's SX, SY, backward ones into B's; R, when
// given, receives the transformed source points. sigma := the sigma of the backward residuals.
void AffineTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int n, TransParameterSet& block,
                            double& sigma, TTextFile* report, bool reporting, int& status);
// Only a0..b2 are written; a similarity stored in affine form (b1 = -a2, b2 = a1).
void HelmertTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int n, TransParameterSet& block,
                             double& sigma, TTextFile* report, bool reporting, int& status);
// The projective adjustment with source B and target A (R is not used).
void ProjectiveTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int n,
                                TransParameterSet& block, double& sigma, TTextFile* report, bool reporting,
                                int& status);
// Order m (1..3): x' coefficients into the first places of the block, y' coefficients into yCoefficients.
// Residuals (computed minus observed) go into B's SX, SY; R, when given, gets n transformed points.
void PolynomialTransformation2D(XYcoordinates& A, XYcoordinates& B, XYcoordinates* R, int order, int n,
                                TransParameterSet& block, PolynomialCoefficients& yCoefficients, double& sigma,
                                TTextFile* report, bool reporting, int& status);

// Checks the point count, writes "transformation.txt" into the protocol folder when level > 0 and
// runs the estimator of the type. The block is the identity unless an estimate replaces it.
void ComputeTransformation2D(XYcoordinates& A, XYcoordinates& B, uint8_t type, int level, double& sigma,
                             int& status, int& n, PolynomialCoefficients& yCoefficients, TransParameterSet& block,
                             int order);

// y = a + b x through the X, Y of the first n points. 0; 2003 fewer than two points; 2001 when all x
// are equal (a vertical line). rms with the divisor n - 1.
int FitStraightLine(const XYcoordinates& points, int n, double& a, double& b, double& rms);
// y = c0 + c1 x + ... + ck x^k, degree k 0..5 (2004 otherwise). 0; 2003 fewer points than
// coefficients; 2001 singular normal equations (the coefficients are then 0).
int FitPolynomial(const XYcoordinates& points, int n, int degree, double& rms, std::array<double, 6>& c);
