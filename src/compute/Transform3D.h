#pragma once
// 3D similarity (Helmert) transformation between two point sets: an iterative adjustment with the
// rotation carried as a unit quaternion (7 unknowns with scale, 6 without), a closed-form solution
// from the dominant eigenvector of a 4x4 matrix, and the direct solution from three point pairs.
//
// Point i of the source and point i of the target form a pair; point numbers are not compared.
// The result is an ExteriorOrientation used as a transformation: a source point p maps to
// (X0, Y0, Z0) + MeanScale * RotationMatrix * p.
//
// The adjustment keeps its matrices and counters in module state: it is not re-entrant.

#include <vector>

class QString;
struct ObjectPointRecord;
struct ExteriorOrientation;
struct Matrix3x3;
struct Vector3;
using XYZcoordinates = std::vector<ObjectPointRecord>;

// ---- Module state ---------------------------------------------------------------------------

extern int SimilarityUnknowns;      // 7 with scale, 6 without
extern int SimilarityObservations;  // 3 per point pair
extern double SimilarityScale;      // current scale
extern double SimilaritySigma0;     // sigma 0 of the last pass
// Frees the matrices and copies and sets the counters back to their start values.
void ResetSimilarityModule();

// ---- Complete computations ------------------------------------------------------------------

// Adjustment with (7) or without (6) scale. Reduces source and target to their centroids in place.
// status: 0, -2002 pass limit reached, 2010 start points badly distributed (or fewer than three),
// or a coordinate that is not finite (nothing changed), or a result that is not finite (result as it
// came in, sigma0 0), 2001 singular normal equations, -1 count outside the arrays. With printLevel > 0 the protocol is
// written to protocolName in the protocol folder. sigma0 := sigma 0 of the last pass.
void SimilarityTransformation3D(XYZcoordinates& source, XYZcoordinates& target, ExteriorOrientation& result,
                                bool withScale, int count, int& status, const QString& protocolName,
                                int printLevel, int sourceMode, double& sigma0);

// Closed-form solution; the arrays are not changed. status: 0, 2010 no usable eigenvector (all points
// coincide) or input or result not finite (result as it came in), -1 missing points. sigma0 := the protocol's "Sigma" value, only when a protocol is written.
void SimilarityTransformation3DEigen(const XYZcoordinates& source, const XYZcoordinates& target,
                                     ExteriorOrientation& result, int count, int& status,
                                     const QString& protocolName, int printLevel, int sourceMode, double& sigma0);

// R and t such that Q = t + s R P maps the frame of P1, P2, P3 onto that of Q1, Q2, Q3, with
// s = |Q1 - Q3| / |P1 - P3| used for t only. status 1001 (t, R untouched) for degenerate points.
void ThreePointTransformation(const ObjectPointRecord& Pref, const ObjectPointRecord& Qref,
                              const ObjectPointRecord& P1, const ObjectPointRecord& P2, const ObjectPointRecord& P3,
                              const ObjectPointRecord& Q1, const ObjectPointRecord& Q2, const ObjectPointRecord& Q3,
                              Vector3& t, Matrix3x3& R, int& status);

// ---- Steps of the adjustment ----------------------------------------------------------------

// Start values from the first, last and most distant middle point; creates the module matrices.
// 0, or 2010 when the three points are too close to one line (no matrices then).
int SimilarityStartValues(XYZcoordinates& source, XYZcoordinates& target, bool withScale,
                          ExteriorOrientation& result, int count, int printLevel);
// Applies the corrections of the previous pass and fills the design matrix and misclosures.
void BuildSimilarityEquations(const XYZcoordinates& source, const XYZcoordinates& target, bool withScale,
                              ExteriorOrientation& result, int count, int printLevel);
// Start values and the iteration; SimilarityUnknowns must be set first.
void AdjustSimilarity(XYZcoordinates& source, XYZcoordinates& target, bool withScale, ExteriorOrientation& result,
                      int count, int printLevel, int& status);
// The closed-form computation without protocol file (printouts go to an open protocol only).
void EigenvalueTransformation3D(const XYZcoordinates& source, const XYZcoordinates& target,
                                ExteriorOrientation& result, int count, int printLevel, int& status);
void FreeSimilarityMatrices();
