#pragma once
// A checkerboard on the ground plane Z = 0 photographed by oblique synthetic cameras: the pictures are
// rendered through the pixel transformation and the camera model (distortion included), so a
// rectification that gets the geometry right gives the board back.
//
// Board: squares of 0.1 m from (0, 0) to (1.2, 0.9), grey 30 and 220. Cameras: the close-range
// synthetic camera reduced to 900 x 600 pixels of 0.04 mm, with its distortion, about 2 m away.

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImagePoints.h"
#include "ObjectPoints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace scene {

inline constexpr double kSquare = 0.1;
inline constexpr int kSquaresX = 12;
inline constexpr int kSquaresY = 9;
inline constexpr int kDark = 30;
inline constexpr int kBright = 220;
inline constexpr std::uint16_t kFlags = DistortionAll;

// Grey value of the board at a ground position (outside the board: the dark value's neighbour, 120).
int BoardValue(double X, double Y);

// The ground-height function Z(X, Y) a picture is rendered over; nil means the plane Z = 0.
using Surface = std::function<double(double X, double Y)>;

// An oriented grey picture of the board from one of three stations, rendered with 4 x 4 samples
// per pixel. With a surface the board is draped over it (the ray is intersected with the surface).
std::unique_ptr<TImageRecord> PhotographBoard(int station, const Surface& surface = {});

// The board's inner corners and their ideal image coordinates in the image (no distortion, as a
// plane fit takes them): pairs by index.
void BoardControlPoints(const TImageRecord& image, XYcoordinates& imagePoints, XYcoordinates& planePoints);

// Sub-pixel position of the board's corner at plane (X, Y) in a picture whose column c and row r
// show plane (u0 + c * step, v0 + r * step): each edge through the corner is located by the
// mid-grey crossings of several profiles a little away from the corner. False when an edge is not
// found.
bool MeasureCorner(const TmcmImage& picture, double u0, double v0, double step, double X, double Y, double& column,
                   double& row);

}  // namespace scene
