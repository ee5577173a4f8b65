#pragma once
// Epipolar lines of the object point measurement: the stretch of a measured image ray between the
// depth scales D and 1.2 D, projected into the other images, clipped to the image format and drawn
// as a 200-point distorted curve when EpipolarDistortion is set.

#include "ImagePoints.h"

#include <QPoint>

#include <vector>

class TCoordinateListXYZ;
class TImageRecord;

struct TEpipolarLine {
    ImagePointRecord Start, End;   // image coordinates with distortion applied
    QPoint StartPixel, EndPixel;   // rounded pixel positions
    XYcoordinates Curve;           // 200 distorted points with EpipolarDistortion, else empty
};

// D: the distance from the measured image's projection centre to the input points' centre, else the
// mean distance to the other images' centres, divided by the principal distance; 100 when that is 0.
double EpipolarDepthScale(const TImageRecord& measured, const TCoordinateListXYZ* inputPoints,
                          const std::vector<const TImageRecord*>& others);
// The line of the measurement (image coordinates of the measured image) in the target image; false
// when either ray point does not project.
bool ComputeEpipolarLine(const TImageRecord& measured, const ImagePointRecord& measurement, double depthScale,
                         const TImageRecord& target, bool formatAndDistortion, TEpipolarLine& line);

// Every other open window of the project gets the line of the measurement (its ImageNumber names the
// measured image) and is repainted once; windows whose projection fails keep their line. Returns the
// windows that got a line.
int DrawEpipolarLines(const ImagePointRecord& measurement, const TCoordinateListXYZ* inputPoints);
// Every open window loses its line and is repainted.
void ClearEpipolarLines();
