#pragma once
// Monte Carlo of a space resection (or DLT): N runs over a working copy of one image's orientation,
// each with random errors on the reference points, the image points and optionally the camera,
// the orientation of every run kept; afterwards the mean, the scatter (about the mean or about the
// image's own orientation) and the span of X0, Y0, Z0, omega, phi, kappa. The image and the
// reference object are only read.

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
class TTextFile;
class TCoordinateListXY;

inline constexpr int ResectionSimulationAborted = Status::Cancelled;

// Scale, X0, Y0, Z0, omega, phi, kappa of one run.
using TResectionRunValues = std::array<double, 7>;

struct TResectionSimulationInput {
    const TImageRecord* Image = nullptr;            // the image simulated; its points and orientation
    const TCoordinateListXYZ* Reference = nullptr;  // the reference object's points
    std::vector<int> Numbers;                       // the checked point numbers
    int Method = 1;                  // 1 collinearity resection, 0 DLT
    bool CreateImagePoints = true;   // project the points; else the image's measured points
    bool ApplyDistortion = false;    // camera noise enters the image points through the distortion
    bool InteriorNoise = false;      // AddNoiseToInterior on the working camera each run
    NoiseSetting ObjectX, ObjectY, ObjectZ;  // Active: the group's switch
    NoiseSetting ImageX, ImageY;
    double MaxSigmaLevel = 0.0;
    std::uint16_t Corrections = 0;   // camera-model terms (ImageCorrections)
    int Count = 0;                   // N
    QString LogFile;                 // empty: no log; a bare name goes into the project folder
    // After every successful run with the runs done and N; false aborts.
    std::function<bool(int done, int count)> Progress;
};

// The reference points taking part, resolved once: object point and, without created image points,
// the measured point of the same number.
struct TResectionPointPairs {
    XYZcoordinates Object;
    XYcoordinates Measured;
};
// Checked numbers that exist in the reference and are not switched off (and, without created image
// points, are measured in the image).
TResectionPointPairs CollectResectionPairs(const TResectionSimulationInput& input);

// One run on the working set: builds the noisy point lists into the two scratch lists and resects;
// the working exterior orientation receives the result. 2003 with fewer than 4 (DLT 6) points.
int SimulateResection(const TResectionSimulationInput& input, const TResectionPointPairs& pairs,
                      ImageParameterSet& working, bool startValues, TCoordinateListXY& imagePoints,
                      TCoordinateListXYZ& objectPoints);
// The resection of simulated point lists (the resection and 6DOF simulations): the lists' counts set,
// 2003 with fewer than 4 (DLT, method 0: 6) points, start values first when asked; the status of the
// resection, whose result is the working orientation.
// The camera noise into an image point: the working camera's distortion (noisy with that noise) on,
// the image's own camera's off.
void DistortWithWorkingCamera(ImagePointRecord& q, InteriorOrientation& working, InteriorOrientation& own,
                              std::uint16_t corrections);
int ResectSimulatedPoints(const TImageRecord* image, TCoordinateListXY& imagePoints, TCoordinateListXYZ& objectPoints,
                          ImageParameterSet& working, int method, bool startValues, int verbosity);

// N runs. 0, the status of the first failing run (the log then ends with its "Fehler" line), 1000
// when aborted; results holds the runs made. The random generator is not reseeded here: the
// caller seeds it (clock or test).
int RunResectionSimulation(const TResectionSimulationInput& input, std::vector<TResectionRunValues>& results);

struct TResectionStatistics {
    std::array<double, 6> Mean{}, Sigma{}, Minimum{}, Maximum{};
    double Span(int k) const { return Maximum[std::size_t(k)] - Minimum[std::size_t(k)]; }
};
// Over all runs (divisor N): Sigma about the mean, or about the nominal orientation.
TResectionStatistics ComputeResectionStatistics(const std::vector<TResectionRunValues>& results,
                                                const ExteriorOrientation& nominal, bool aboutMean);

// The four log lines of one orientation: run, name, position, angles in degrees, then the three
// rows of the rotation matrix. Numbers with the program's decimal character.
void WriteOrientationLog(TTextFile& log, int run, const QString& name, const ExteriorOrientation& e);
