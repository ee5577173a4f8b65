#pragma once
// Lens distortion as curves over the image radius and as a field over the image format: the flag
// sets, the curve sampling with its ranges, the curve and field exports, the table columns, the
// node grid of the map and its colour map. All lengths in mm; the window converts for display.

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct InteriorOrientation;
using TColor = std::uint32_t;

// The term check boxes and radio buttons of the distortion curves window.
struct DistortionTerms {
    bool Radial = false;
    bool Decentring = false;
    bool Affinity = false;
    bool LensMap = false;
    bool All = true;
    bool Effect = true;  // "Effect": the model inverted by iteration; "Correction": applied directly
};

// Curves: the radial term and the lens map (when its table holds two entries); the radial term
// when neither; 0x40 with withEffect and "Effect".
std::uint16_t CurveFlags(const DistortionTerms& terms, const InteriorOrientation& io, bool withEffect);
// Map: principal point, "Effect", each ticked term, "All", and angular distortion when asked.
std::uint16_t MapFlags(const DistortionTerms& terms, const InteriorOrientation& io, bool angular);
// Field export: the terms and angular distortion; neither principal point nor "Effect".
std::uint16_t FieldExportFlags(const DistortionTerms& terms, const InteriorOrientation& io, bool angular);
// The ticked term names joined by " + ".
QString DistortionTermNames(const DistortionTerms& terms);

// Largest distance from the principal point to a corner of the format window.
double CurveMaxRadius(const InteriorOrientation& io);
// Direction of the sampled radius: arctan(width / height), 0 for a window without height.
double CurveDirection(const InteriorOrientation& io);
// The radial distortion dr at radius r along the direction: positive where the model moves a
// point inwards (the sign of the diagrams).
double RadialDistortionAt(const InteriorOrientation& io, std::uint16_t flags, double r, double phi);
// The opposite sign, sqrt(x'² + y'²) - r, as the export and the table give it: without "Effect" it
// shows about what the diagrams show with "Effect".
double RadialShiftAt(const InteriorOrientation& io, std::uint16_t flags, double r, double phi);
// dr / r in percent, 0 at r = 0.
double PercentDistortion(double dr, double r);

struct CurveSamples {
    std::vector<double> R;      // mm
    std::vector<double> Value;  // dr in mm, or percent
    double Lo = 1e30;
    double Hi = -1e30;
    double Largest = 0;  // signed dr of the largest |dr|
    double LargestRadius = 0;
};
// r = 0, r + step, ... while r <= rmax; r is summed up, so the last sample may fall a rounding short of rmax
// or be left out.
CurveSamples SampleCurve(const InteriorOrientation& io, std::uint16_t flags, double rmax, double step, bool percent);

// Range state of the window (mm and percent).
struct CurveRanges {
    double DistortionMin = -0.2;
    double DistortionMax = 0.2;
    double PercentMin = -5;
    double PercentMax = 5;
    double MaxRadius = 10;
    bool AutoRange = true;
};
// The typed distortion range: equal ends give -0.1 .. 0.1 mm; reversed ends are exchanged.
void SetDistortionRange(CurveRanges& ranges, double lo, double hi);
// The typed percent range: reversed ends are exchanged, equal ends widened by 1 % each way.
void SetPercentRange(CurveRanges& ranges, double lo, double hi);
// A range found in the data that is empty (a distortion-free camera) is widened about its value,
// so that the next pass still has something to draw into.
void WidenEmptyRange(double& lo, double& hi, double margin);
// The axis of a diagram: the range with 1/20 of its span added on each side.
void CurveAxisRange(double lo, double hi, double& axisMin, double& axisMax);
// The r axis position in percent of the height: along dr = 0 when 0 lies in the axis range, else 50.
double CurveAxisPositionPercent(double axisMin, double axisMax);

// The table window's columns: 100 radii i * rmax / 100 (i = 0..99) and per image its dr values (in
// mm, or percent) as sqrt(x'² + y'²) - r.
std::vector<double> CurveTableRadii(double maxRadius);
std::vector<double> CurveTableValues(const InteriorOrientation& io, std::uint16_t flags, double maxRadius, bool absolute);

// One image's block of the curve export: the header lines and a line "r;dr;dr [%]" for r = 0, r + MaxRadius / 100,
// ... while r <= MaxRadius (101 lines when the summed r lands on MaxRadius, else 100), dr as sqrt(x'² + y'²) - r;
// numbers in the general format (15 significant digits), so a summed r shows as it is, e.g. 4.99999999999999.
QStringList CurveExportLines(const InteriorOrientation& io, std::uint16_t flags, double maxRadius, int imageNumber,
                             const QString& cameraName);
// The distortion field on a grid of the point distance over the format window: header lines and
// "x;y;dx;dy" per node; empty for a window without width or height.
QStringList FieldExportLines(const InteriorOrientation& io, std::uint16_t flags, double pointDistance,
                             const QString& cameraName, const QString& termNames);
QString CurveNumberText(double value);

// Grid spacing of the map from the format's width and height: at most 50 steps a side, rounded to
// 0.1 mm by the width. False for a window without width or height.
bool MapSpacing(double width, double height, double& pointDistance);
// A typed point distance is taken when it is positive and lies within [5 screen pixels, larger side].
bool AcceptPointDistance(double value, double width, double height, int mapWidth, int mapHeight);

struct MapNode {
    double X = 0, Y = 0;    // image mm
    double Dx = 0, Dy = 0;  // shift (input minus output)
    bool Exists = false;    // within the window's ends (the grid is centred on the origin)
};
struct MapNodeGrid {
    int Nx = 0, Ny = 0;
    std::vector<MapNode> Nodes;  // Ny rows of Nx, row by row from the lowest y
    double LongestShift = 0;
    double LongestX = 0, LongestY = 0;
};
// Nodes centred on the image coordinate origin; every row keeps Nx entries, nodes beyond x_max or
// y_max do not exist. Grid lines may only join existing nodes.
MapNodeGrid ComputeMapNodes(const InteriorOrientation& io, std::uint16_t flags, double spacing);
// Palette index of a shift length: 255 * v * factor / top, clamped; top 0 gives 255 for any shift.
int MapColorIndex(double length, double factor, double top);
// Clicks on the colour bar: the next palette, kept in 0..2 by steps of 2 (0 gives 1, 2, 1, 2, ...).
int NextColorMap(int current);

// The colour map: each pixel of a width x height picture coloured by the shift length at its image
// point (pixelToImage gives the point), E = sqrt(min² + max²). Rows run on up to `threads` threads.
using MapPixelToImage = std::function<void(double px, double py, double& x, double& y)>;
QImage ComputeColorMap(const InteriorOrientation& io, std::uint16_t flags, int width, int height,
                       const MapPixelToImage& pixelToImage, double distortionMin, double distortionMax, double factor,
                       const std::vector<TColor>& palette, int threads);
