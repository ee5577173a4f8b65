#pragma once
// Monte-Carlo simulation of forward intersection: image points of an object's points in the chosen
// images (projected or measured), N runs that perturb the image points and the images' orientations
// and intersect every point again, per-point statistics over each point's successful runs, summary
// values, distance errors, the protocol "MCS intersection.txt" and the result as a new object. The
// project's orientations are perturbed in place during the runs and always written back afterwards.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "ObjectPoints.h"

class TBodyRecord;
struct FunctionParameters;

inline constexpr const char* IntersectionSimulationReport = "MCS intersection.txt";

// A two-point polygon of the object whose length is checked.
struct TSimulationDistanceRow {
    QString Name;
    int PointA = 0;
    int PointB = 0;
    bool Checked = true;
};

struct TIntersectionSimulationInput {
    int Runs = 1;
    std::vector<int> Images;  // numbers of the chosen images
    const TBodyRecord* Object = nullptr;
    bool CreateImageCoordinates = true;
    bool ApplyDistortion = false;
    bool CorrectDistortion = false;
    bool LengthErrors = false;
    std::vector<TSimulationDistanceRow> Distances;
    bool KeepRuns = false;  // every run's point, for the new object's cloud
    QString ReportFile;     // written after a complete calculation when not empty
};

// One run's point of a point.
struct TSimulationRunPoint {
    double X = 0.0, Y = 0.0, Z = 0.0;
};

struct TSimulatedPoint {
    ObjectPointRecord Nominal;  // SX, SY, SZ: nominal - mean
    ObjectPointRecord Mean;     // mean X, Y, Z and covariance; SX, SY, SZ: the standard deviations
    int Successful = 0;
    int Failed = 0;
    double Spatial = 0.0;  // sqrt(sX^2 + sY^2 + sZ^2)
    std::vector<TSimulationRunPoint> Runs;  // successful runs, with KeepRuns
};

struct TSimulatedDistance {
    QString Name;
    bool Used = false;       // checked and both points present
    double Nominal = 0.0;
    double Sum = 0.0;        // of nominal - simulated
    double Largest = 0.0;    // largest nominal - simulated, from 0
    int Count = 0;           // runs with both points
    bool Valid = false;      // nominal above 0: dL and LME shown
    double MeanDeviation = 0.0;  // dL
};

struct TIntersectionSimulationResult {
    int Status = 0;  // 0 done; 1000 aborted; 2018 fewer than two images; 2019 no object points
    int RunsDone = 0;
    int ImagePoints = 0;  // simulated image points
    std::vector<TSimulatedPoint> Points;  // points with a successful run, in object order
    std::vector<int> PointsWithFailures;  // numbers of points with failed runs (also left-out ones)
    double SX = 0, SY = 0, SZ = 0, MaxSX = 0, MaxSY = 0, MaxSZ = 0;
    double MaxError = 0;
    int MaxErrorPoint = 0;
    double RmsX = 0, RmsY = 0, RmsZ = 0, MaxDX = 0, MaxDY = 0, MaxDZ = 0;
    std::vector<TSimulatedDistance> Distances;
    double MeanDeviation = 0, MaxDeviation = 0;
    int DeviationRows = 0;
    QString MaxDeviationName;
};

// After every run (done = runs finished); false stops the calculation.
using TSimulationProgress = std::function<bool(int done, int runs, qint64 elapsedMs)>;

// The whole calculation with the noise settings: every value gets Gaussian noise (truncated at
// MaxSigmaLevel) only when its own setting is active: the image points by SigmaXpic and SigmaYpic, the
// exterior orientations (with UseOrientationNoise) by NoiseX0..NoiseKappa, the interior ones (with
// UseInteriorNoise) by the settings of Ck, xh, yh and the distortion terms. Every image's orientation
// is as before when it returns, aborted or not. Returns the result's status.
int RunIntersectionSimulation(const TIntersectionSimulationInput& input, const FunctionParameters& settings,
                              TIntersectionSimulationResult& result, const TSimulationProgress& progress = {});

// "0h 0m 0,00s": the remaining time estimated from the runs so far.
QString RemainingTimeText(qint64 elapsedMs, int done, int runs);

// The protocol's lines; values in the object length unit with the program's decimal character.
QStringList IntersectionSimulationProtocol(const QString& objectName, int objectPoints, int runs,
                                           const TIntersectionSimulationResult& result);

// A new body of the evaluated points: "Sigma" stores the mean points with their standard deviations,
// "RMS" the same points with nominal - mean in place of them; with the runs kept every run's point
// goes into the body's cloud; with source polygons a copy of them. Added to the project's objects.
TBodyRecord* StoreSimulationObject(const QString& name, bool rms, bool withCloud,
                                   const TIntersectionSimulationResult& result, const TBodyRecord* polygonSource);

// The two-point polygons of a body as distance rows (checked), in polygon order.
std::vector<TSimulationDistanceRow> SimulationDistanceRows(const TBodyRecord& body);
