#pragma once
// Least-squares estimate of the plane projective transformation
//   x' = (a0 + a1 X + a2 Y) / (1 + c1 X + c2 Y),  y' = (b0 + b1 X + b2 Y) / (1 + c1 X + c2 Y)
// from n >= 4 point pairs, on the linear form of the equations, with its protocol.
// Source B (X, Y) and target A (x', y') are paired by index over their first n entries.
// The working matrices are module state: one adjustment at a time.

#include <array>
#include <vector>

class TTextFile;
struct ImagePointRecord;
using XYcoordinates = std::vector<ImagePointRecord>;
using TransParameterSet = std::array<double, 14>;

// The whole estimate: block entries 0..7 := a0, a1, a2, b0, b1, b2, c1, c2 (8..13 untouched).
// status: 0; 2003 fewer than 4 points (nothing computed or written); 2001 singular normal matrix
// (block unchanged); -1 n beyond the lists. The forward residuals (x' observed minus computed) go into
// B's SX, SY; sigma := sigma of the backward residuals. With reportLevel > 0 the protocol goes to report.
void AdjustProjectiveTransformation(XYcoordinates& B, const XYcoordinates& A, int& n, double& sigma, int& status,
                                    int reportLevel, TTextFile* report, TransParameterSet& block);

// Start values and the passes (at most 10, until the corrections sum below 1e-4).
void IterateProjectiveAdjustment(const XYcoordinates& B, const XYcoordinates& A, TransParameterSet& block,
                                 int& status, TTextFile* report, int reportLevel, int n);
// Parameters 0..7 := 0 except a0 = b0 = 1; fresh working matrices for 2n observations.
void InitProjectiveAdjustment(TransParameterSet& block, int n);
// Adds the last corrections to the parameters and fills the design matrix and misclosures.
void BuildProjectiveEquations(const XYcoordinates& B, const XYcoordinates& A, TransParameterSet& block,
                              int reportLevel, int n);
// Frees the working matrices.
void ResetProjectiveModule();
