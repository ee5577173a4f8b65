#pragma once
// Monte Carlo of a transformation: the chosen method repeated on copies of the point pairs disturbed
// by random errors, one protocol line per run and the minimum, maximum, mean and standard deviation
// of the parameters, whose means then become the working parameters. Runs that fail are left out
// of the statistics; an abort leaves the parameters and the protocol as they were.

#include "CoordTransformation.h"
#include "Noise.h"
#include "StatusCodes.h"

#include <QString>

#include <functional>
#include <vector>

// Too few pairs, unreadable or negative inputs.
inline constexpr int SimulationStatusInput = Status::SimulationInputRefused;
inline constexpr int SimulationStatusMethod = Status::MethodNotAvailable;  // a method without simulation
inline constexpr int SimulationStatusAborted = Status::Cancelled;

// An error of standard deviation sigma. The program's draw is Gaussian, truncated at
// MaxSigmaLevel x sigma when that setting is not 0.
using SimulationDraw = std::function<double(double sigma)>;
double ProgramSimulationDraw(double sigma);

// The point with X, Y, Z (x, y) each plus a draw of the setting's sigma; an inactive setting leaves
// it unchanged. Number and all other fields are kept.
ObjectPointRecord AddNoiseToPoint3D(const ObjectPointRecord& point, const NoiseSetting& setting,
                                    const SimulationDraw& draw);
ImagePointRecord AddNoiseToPoint2D(const ImagePointRecord& point, const NoiseSetting& setting,
                                   const SimulationDraw& draw);

// Count (an integer, not negative) and the two sigmas, lengths like the coordinates they disturb: read
// in the given length unit unless the text names its own, returned in mm. False when one does not read.
bool ReadSimulationInputs(const QString& countText, const QString& sourceSigmaText, const QString& targetSigmaText,
                          int lengthUnit, int& count, double& sourceSigma, double& targetSigma);

// Parameters summarised: 3D seven (X0, Y0, Z0, omega, phi, kappa, m); 2D twice the minimum number of
// points of the type (affine 6, Helmert 4, projective 8), for the polynomial its x' and y'
// coefficients. 0 for a method without simulation.
int SimulationParameterCount(int method, int polynomialOrder);

struct TSimulationInput {
    int Count = 500;
    double SourceSigma = 0.0;   // a setting is on when its sigma is above 0
    double TargetSigma = 0.0;
    int PolynomialOrder = 1;
    QString ReportFile;         // full path of "SimuTrans.txt"
    SimulationDraw Draw;        // empty: ProgramSimulationDraw
    // Called before each run with the percentage done; false aborts.
    std::function<bool(int percent)> Progress;
};

struct TSimulationOutcome {
    int Runs = 0;       // runs made
    int Failed = 0;     // runs whose computation failed (not in the statistics)
    std::vector<double> Minimum, Maximum, Mean, StdDev;
};

// Runs the simulation of state.Method on the checked pairs (methods 0-2 in 3D, 6-9 in 2D). Statuses:
// 0; 4002 too few pairs or a negative count (nothing written); 2016 other methods (nothing written);
// 1000 aborted (protocol and state untouched); a file status. The means replace the summarised
// parameters of state.TransformParameters and state.Sigma0 becomes the spread: in 3D
// sqrt(sd(X0)² + sd(Y0)² + sd(Z0)²), in 2D the RMS of the transformed disturbed source points against
// their disturbed targets. Without a successful run (none asked for, or every one failed) the means
// are 0, in 3D the scale too, and so is the spread.
int SimulateTransformation(TTransformationState& state, const TTransformationPointList& source,
                           const TTransformationPointList& target, const TSimulationInput& input,
                           TSimulationOutcome& outcome);
