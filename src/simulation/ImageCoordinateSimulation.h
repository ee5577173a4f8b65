#pragma once
// Simulated image coordinates: object points projected into oriented images, optionally with the
// camera's distortion, platform motion under a focal-plane shutter and a sensor transformation;
// stored as image points, appended, or exported to an image-coordinate file.

#include "ExposureModel.h"
#include "ImagePoints.h"

#include <QString>

#include <vector>

class TBodyRecord;
class TImageRecord;

enum SimulationOutput : int { SimulationOverwrite = 0, SimulationAppend = 1, SimulationExport = 2 };

struct TImageCoordinateSimulation {
    bool CheckFormat = false;    // keep only points inside the format window
    bool ApplyInterior = true;   // project with the camera's distortion
    bool Exposure = false;       // platform motion (each image's own t and shutter type)
    bool ExistingOnly = false;   // only numbers the image already has
    bool Sensor = false;         // sensor transformation
    int Code = 0;                // code of every simulated point
    int Output = SimulationOverwrite;
    ExposureSettings Motion;     // its motion block is used; t and shutter type come from each image
    SensorTransformation SensorValues;
};

// One simulated point; ImageNumber holds its image's number.
using TSimulatedPoints = XYcoordinates;

// One run over the objects (those without points are passed over) and images, in the given order.
// Each object point: a pre-test of the plain projection against the format window widened by 10 % of
// its size on every side (with CheckFormat), the projection, then the exposure point, then the sensor
// transformation (which acts on the exposure point), the existing-number test and the exact format
// test. Points that cannot be projected are skipped. Without preview "Overwrite" replaces points of
// the same number, "Append" appends, both mark the open project modified; "Export" only collects.
// points (may be nil) gets every simulated point in run order. Returns their number.
int RunImageCoordinateSimulation(const TImageCoordinateSimulation& settings,
                                 const std::vector<const TBodyRecord*>& objects,
                                 const std::vector<TImageRecord*>& images, bool preview, TSimulatedPoints* points);

// The layout of an export by the save dialog's filter (1 ".pho", 2 ".phc", 3 individual, others the
// program-wide image-coordinate output format); the file name gets the filter's extension.
int SimulationExportLayout(int filterIndex, QString& fileName);
// Writes the points (each with its own image number) in the layout, replacing the file; 0 or the
// file status. Every layout by the simulation's own rule: reals in width 12 with 6 decimals, single
// blanks whatever the configured separator, p, q and what follows them run together; layout 8 ends
// with "  0.0  0.0  1 1 1". Layouts that are only read (6, 7, 10, 11) leave an empty file.
int ExportSimulatedPoints(const QString& fileName, int layout, const TSimulatedPoints& points);

// Position of an image point in a preview of pw x ph pixels of a W x H format: the image origin at
// the centre, y up; (0, 0) for a zero W or H.
void ImageToPreview(double x, double y, double W, double H, int pw, int ph, int& px, int& py);
