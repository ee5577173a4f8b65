#pragma once
// The ellipse operator: rays from an approximate centre find the edge of a circular target with
// sub-pixel accuracy, and an ellipse fitted to the edge points by least squares (with an optional
// test for blunders) gives its centre. Positions are pixel coordinates.

#include "ImagePoints.h"
#include "StatusCodes.h"

#include <vector>

class TTextFile;
class TmcmImage;
struct AlgorithmParameters;

// Status of an ellipse adjustment that diverged.
inline constexpr int kEllipseDiverged = Status::Diverged;

// Damping of the corrections in iteration k (from 1): 0.7 ((k - 1) / 3)^2 + 0.3, at most 1.
double EllipseDampingFactor(int k);
// The threshold k of the blunder test for n observations; the normalised residual is compared with its
// limit at the redundancy n - 5 (OutlierLimit).
double EllipseBlunderLimit(int n);

// Fits the ellipse u^2/a^2 + v^2/b^2 = 1 (u, v the point relative to (xm, ym) turned by phi) to the
// first count points, from the start values given. 0 success; 2003 fewer than five points; 2001 a
// semi-axis below 1e-30; 2012 divergence, or not settled within 17 iterations (the parameters are then
// not to be trusted). With the blunder test, points whose normalised residual exceeds the limit of
// EllipseBlunderLimit at the redundancy n - 5 are down-weighted to 0.01 and the fit repeated (at most
// five rounds). sx, sy: standard deviations of the centre; s0sq: the variance of unit weight. weights,
// when given, receives the final weight of each point. Protocol lines go to the file at report level
// > 0 (the residuals at level 1 only).
int AdjustEllipse(const XYcoordinates& points, int& count, double& xm, double& ym, double& a, double& b, double& phi,
                  double& sx, double& sy, double& s0sq, bool blunderTest, int reportLevel, TTextFile* protocol,
                  std::vector<double>* weights = nullptr);

// Measures the target around (x0, y0): x, y receive the centre, sx, sy its standard deviations (0
// without the adjustment). Results (ellipse, edge points with PlotResult, grey values inside and
// outside, target code) go into the settings; "ellipse.txt" is written into the protocol folder when
// Protocol is above 0. The status: -1 no image, 3001 window outside the picture, the adjustment's,
// or a code-ring error.
int MeasureEllipse(const TmcmImage* image, AlgorithmParameters& settings, double x0, double y0, double& x,
                   double& y, double& sx, double& sy);
