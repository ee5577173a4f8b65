#pragma once
// Six-degree-of-freedom simulation: one image sees a reference object and a locator object (a probe
// with targets and a probing tip). The camera is resected against each; the locator's pose in the
// reference system and the tip's position follow from the two orientations. N runs with random
// errors give the mean, scatter and span of the pose and the mean and scatter of the tip.
// Calculate replaces the image's measured points by simulated ones (the one change to the project),
// also when it fails; an aborted calculation puts the old points back.

#include "Noise.h"
#include "ObjectPoints.h"
#include "Orientation.h"
#include "StatusCodes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TImageRecord;
class TCoordinateListXY;
struct TResectionPointPairs;

inline constexpr int SixDofSimulationAborted = Status::Cancelled;

struct TSixDofInput {
    TImageRecord* Image = nullptr;
    // Objects for the image coordinates (they make the simulated image points) and for the object
    // coordinates (they enter the resections; nil: the same as for the image coordinates).
    const TCoordinateListXYZ* ReferenceImage = nullptr;
    const TCoordinateListXYZ* LocatorImage = nullptr;
    const TCoordinateListXYZ* ReferenceObject = nullptr;
    const TCoordinateListXYZ* LocatorObject = nullptr;
    ExteriorOrientation Nominal;      // locator -> reference; SixDofNominalPose
    bool HasTip = false;
    Vector3 Tip{0.0, 0.0, 0.0};       // probing tip in locator coordinates
    bool InteriorNoise = false;
    bool ApplyDistortion = false;
    bool InitialValues = true;        // start values for the noise-free resections
    NoiseSetting ReferenceNoise, LocatorNoise, ImageNoise;
    double MaxSigmaLevel = 0.0;
    std::uint16_t Corrections = 0;
    int Count = 0;
    QString LogFile;                  // empty: none; a bare name goes into the project folder
    std::function<bool(int done, int count)> Progress;  // false aborts
};

// Scale, X0, Y0, Z0, omega, phi, kappa of the pose and the tip's X, Y, Z in the reference system.
struct TSixDofRun {
    std::array<double, 7> Pose{};
    Vector3 Tip{0.0, 0.0, 0.0};
};

struct TSixDofStatistics {
    std::array<double, 6> Mean{}, Sigma{}, Minimum{}, Maximum{};
    std::array<double, 3> TipMean{}, TipSigma{};
    double Span(int k) const { return Maximum[std::size_t(k)] - Minimum[std::size_t(k)]; }
};

// Scale 1, rotation order 0, the rotation matrix from the angles (radians).
ExteriorOrientation SixDofNominalPose(double x0, double y0, double z0, double omega, double phi, double kappa);

// The image's measured points := the projections of the reference points and of the locator points
// moved by the nominal pose, each with its object point's number; the number of points made.
int CreateSixDofImagePoints(TImageRecord& image, const TCoordinateListXYZ& reference,
                            const TCoordinateListXYZ& locator, const ExteriorOrientation& nominal, bool distortion);

// The object's points with code 0 that are measured in the image.
TResectionPointPairs CollectSixDofPairs(const TImageRecord& image, const TCoordinateListXYZ& object);
// One collinearity resection on the working set with the noise given; 2003 below 4 points. With
// ApplyDistortion the points are corrected with the image's camera, then the working camera's
// distortion is put on and the image's own taken off again, so that camera noise reaches them. A
// verbosity above 0 writes "resection.txt".
int ResectFromObject(const TSixDofInput& input, const TResectionPointPairs& pairs, ImageParameterSet& working,
                     const NoiseSetting& imageNoise, const NoiseSetting& objectNoise, bool startValues,
                     TCoordinateListXY& imagePoints, TCoordinateListXYZ& objectPoints, int verbosity = 0);

// Pose M = Rr Rl^T, T = X0r - M X0l; tip = X0r + M (tip - X0l).
void ComputeSixDof(const ExteriorOrientation& reference, const ExteriorOrientation& locator, const Vector3& tipLocal,
                   ExteriorOrientation& pose, Vector3& tip);

// The noise-free start (its two resections append to "resection.txt") and N runs (the image's
// points must already be the simulated ones). 0, a
// resection's status (logged as "Fehler ..."), or 1000 when aborted.
int RunSixDofSimulation(const TSixDofInput& input, std::vector<TSixDofRun>& runs);
// Means, standard deviations about the mean (divisor N) and spans.
TSixDofStatistics ComputeSixDofStatistics(const std::vector<TSixDofRun>& runs);

// The whole calculation: simulated image points, then the runs. After an abort the image's points
// are put back as they were.
int CalculateSixDof(const TSixDofInput& input, std::vector<TSixDofRun>& runs);
