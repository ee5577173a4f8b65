#pragma once
// Plan-view geometry of image footprints: the plot area and its pixel mapping, axis ticks, the
// footprint of an image format on a horizontal plane, and the accuracy symbols' sizes.
#include <QPoint>
#include <QPointF>

#include <array>
#include <vector>

struct ImageParameterSet;
struct ImagePointRecord;
struct Matrix3x3;
struct ObjectPointRecord;

struct TFootprintArea {
    double Xmin = -2000.0;
    double Ymin = -2000.0;
    double Xmax = 2000.0;
    double Ymax = 2000.0;
    double Z = 0.0;  // height of the plane
};

inline constexpr int FootprintMargin = 20;

// Pixels per length unit that fit the area into the box with a margin on every side.
double FootprintScale(const TFootprintArea& area, int width, int height);
// Which extent of the area cannot be drawn in a box of that size: 0 none, 1 X, 2 Y. An extent must
// be above 0 and finite, and give a finite scale.
int FootprintAreaRefused(const TFootprintArea& area, int width, int height);
// Column and row of an object position (halves rounded to even); a position far off the box
// saturates at the ends of the integers.
QPoint FootprintPixel(const TFootprintArea& area, double scale, double x, double y);
// The spacing of ticks and grid lines: the entered one with the grid on and above 0, else a tenth
// of the X extent.
double FootprintGridSpacing(const TFootprintArea& area, bool grid, double entered);
// Tick positions from Trunc(min / g) g in steps of g up to max; none for g <= 0.
std::vector<double> FootprintTicks(double min, double max, double g);
// Decimals of the tick values: 0 when the area reaches 10 units, else those at which the minimum's
// first significant digit shows; never fewer than the spacing needs (at most three beyond its first
// significant digit), so the ticks read as they are spaced.
int FootprintTickDecimals(double min, double max, double g, double unitSize);
// The point where the ray of the (measured) image point meets the plane at height z; false when it
// runs parallel to the plane or meets it only behind the camera.
bool FootprintPointAtHeight(const ImageParameterSet& image, const ImagePointRecord& p, double z, ObjectPointRecord& q);
// The format window's corners (xmin ymin, xmin ymax, xmax ymax, xmax ymin) on the plane; false
// when a corner ray does not reach it in front of the camera.
bool FootprintCorners(const ImageParameterSet& image, double z, std::array<ObjectPointRecord, 4>& corners);
// The image points mapped into the plot by the projective transformation that takes the format
// window's corners (in FootprintCorners' order) to the footprint's corner pixels; empty when the fit
// fails. A point whose mapping divides by zero is left out.
std::vector<std::pair<int, QPointF>> FootprintImagePoints(const ImageParameterSet& image,
                                                          const std::array<QPoint, 4>& cornerPixels,
                                                          const std::vector<ImagePointRecord>& points);
// The magnification of a track-bar position: 10 to that power.
double FootprintFactor(int position);
// The F(3, 5) quantile at the probability of the confidence level 0, 1, 2 (0.68, 0.95, 0.99).
double FootprintFQuantile(int level);

// A confidence ellipse in pixels: semi-axes sqrt(l q) f s of the eigenvalues l of the upper 2 x 2
// of the covariance, rotated by Theta (radians).
struct TFootprintEllipse {
    double A = 0.0;
    double B = 0.0;
    double Theta = 0.0;
};
TFootprintEllipse FootprintConfidenceEllipse(const Matrix3x3& covariance, double q, double factor, double scale);
