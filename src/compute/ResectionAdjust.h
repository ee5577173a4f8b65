#pragma once
// Space resection: the least-squares core. A Gauss-Newton iteration of the collinearity equations
// (method 1) in which the rotation is improved by a small unit-quaternion increment per pass, with up
// to six groups of unknowns, or the direct linear transformation (method 0, ResectionDLT.h) in the
// same loop; an outlier test on normalised residuals; standard deviations; the pass protocol.
//
// The groups of unknowns are the bits UnknownTranslation ... UnknownAffinity of Settings.h, in this
// order of the unknown vector: TRA "X0" "Y0" "Z0", ROT "a" "b" "c", PRI "ck" "xh" "yh",
// RAD "A1" "A2", TAN "B1" "B2", AFF "C1" "C2".
//
// The working matrices are module state: one resection runs at a time.

#include <cstdint>
#include <vector>

class QString;
class QTextStream;
class TCoordinateListXY;
class TCoordinateListXYZ;
struct ImageParameterSet;
struct QuaternionRecord;

inline constexpr int ResectionMethodDLT = 0;
inline constexpr int ResectionMethodCollinearity = 1;

// Stop rules of the iteration.
inline constexpr double ResectionConvergenceLimit = 1e-7;
inline constexpr double ResectionDivergenceLimit = 1e8;

// Number of unknowns: 11 for the DLT, else the sum over the set groups.
int ResectionUnknownCount(int Method, std::uint8_t Flags);
// 1-based position of a group's first unknown in the unknown vector; 0 when the group is not set.
int ResectionGroupPosition(std::uint8_t Flags, std::uint8_t group);
// Short names of the u unknowns ("L1" ... "L11" for the DLT).
std::vector<QString> ResectionUnknownNames(int Method, std::uint8_t Flags);

// The whole adjustment. Element i of the object points belongs to element i of the image points;
// only points i < Count with PointOff 0 give observations. The object points and the projection
// centre are expected reduced to a common origin (ComputeResection does that).
// Results: the parameter set's Exterior (and the Interior fields of the estimated groups), Status
// (0, 2001 singular normal matrix, 2003 too few observations, 2010 a point at depth 0 of the camera,
// -2002 pass limit, -3005 sigma 0 above MaxError, 2012 diverged), ResectionSigma0(),
// ResectionStdDev(), PointOff := 1 of eliminated points and SX, SY := the residuals of active points.
// The Exterior's Quaternion holds the increment of the last pass. The settings come from the
// resection set of FunctionSettings. The matrices stay until FreeResectionMatrices.
void AdjustResection(TCoordinateListXY& imagePoints, TCoordinateListXYZ& objectPoints, ImageParameterSet& par,
                     int& Status, int Verbosity, int Count, int Method, std::uint8_t Flags);

// Creates A, l, x, N, h, v, vv and the DLT block for n observations and u unknowns, with the weights
// and the Qvv diagonal when the outlier test is on; all 0; L1 ... L11 := 0.
void AllocResectionMatrices(int n, int u, bool outlierTest);
// Releases everything AllocResectionMatrices made.
void FreeResectionMatrices();

// The pass step of method 1: applies the corrections x of the previous pass to the working form of
// the orientation (RotationMatrix holds R = Rext transposed, X0, Y0, Z0 the translation T), then fills
// A and l for the active points i < Count. Returns 0, or 2010 when a point lies at depth 0 of the
// camera (the rows are then incomplete). The matrices must exist for the active points.
int BuildResectionEquations(const TCoordinateListXY& imagePoints, const TCoordinateListXYZ& objectPoints,
                            ImageParameterSet& par, int Count, std::uint8_t Flags);

// Standard deviations of the angles of q (order 0) from those of its components taken as
// independent, by central differences. False when an angle conversion failed (the remaining
// derivatives are then 0). The adjustment itself propagates the full covariance of its rotation
// unknowns instead.
bool QuaternionAngleDeviations(const QuaternionRecord& q, double& sOmega, double& sPhi, double& sKappa, double sa,
                               double sb, double sc, double sd);

// Standard deviations of the unknowns of the latest run; the translation positions hold those of
// the projection centre X0, Y0, Z0 in object axes, the rotation positions those of Omega, Phi, Kappa
// (radians, in the result's rotation order), both from the full covariance blocks.
std::vector<double>& ResectionStdDev();
// Standard deviation of unit weight of the latest pass.
double ResectionSigma0();
// Observations (rows built) and outliers found in the latest run.
int ResectionObservationCount();
int ResectionOutlierCount();
// The protocol the passes write into; nullptr for none. Not owned.
void SetResectionProtocol(QTextStream* protocol);
QTextStream* ResectionProtocol();
// Releases every matrix and restores the start-up state (no protocol, sigma 0 = 0).
void ResetResectionModule();
