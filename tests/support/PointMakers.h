#pragma once
// Point records and numbered point lists built from bare coordinates, for the tests.

#include "ImagePoints.h"
#include "ObjectPoints.h"

class TImageRecord;

#include <array>
#include <vector>

ImagePointRecord ImagePointAt(double x, double y, int number = 0, int code = 0);
ObjectPointRecord ObjectPointAt(double x, double y, double z, int number = 0);

// One point per coordinate pair or triple, numbered upwards from `first`.
XYcoordinates NumberedImagePoints(const std::vector<std::array<double, 2>>& xy, int first = 1);
XYZcoordinates NumberedObjectPoints(const std::vector<std::array<double, 3>>& xyz, int first = 1);

// The point's measurements in every project image that has it, each with its image number and
// corrected by the image's camera model with the ImageCorrections setting: what a forward
// intersection of the point takes.
TCoordinateListXY ProjectMeasurementsOf(int pointNumber);
// The measured image point corrected as the program corrects it before an orientation or an
// intersection: by the image's camera model with the ImageCorrections setting.
ImagePointRecord CorrectedImagePoint(const TImageRecord& image, const ImagePointRecord& measured);
