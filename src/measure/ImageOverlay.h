#pragma once
// The image window's overlay: the project's photogrammetric content drawn over the picture from the
// window state and the project data, layer by layer in a fixed order (later layers on top). Nothing
// is kept between paints and nothing is marked modified.

#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "MeasureModes.h"
#include "Settings.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

#include <vector>

class TCanvas;
class TImageRecord;

struct TOverlayState {
    double Scale = 1.0;
    QPoint Origin;                 // display origin inside the control (the canvas is already shifted)
    QRect Visible;                 // visible part in display coordinates, empty = all
    TMeasureMode Mode = TMeasureMode::Nothing;
    const ImagePointRecord* LastMeasuredPoint = nullptr;  // image coordinates; nil = none
    bool HasEpipolarLine = false;
    ImagePointRecord EpipolarStart, EpipolarEnd;  // image coordinates
    const XYcoordinates* EpipolarCurve = nullptr;   // with distortion, image coordinates; nil = none
    // The mark of the Nothing mode, image coordinates; nil until something sets it. The floating-mark
    // mode marks the floating mark's projection instead.
    const ImagePointRecord* MarkPoint = nullptr;
    // The marked point's own style: the point is drawn in it with its number in every mode.
    const PointStyleRecord* MarkStyle = nullptr;
    int FiducialIndex = -1;  // the fiducial measured next, highlighted; -1 none
    bool FloatingMark = false;  // the floating mark is drawn in any mode (it is shown there now)
};

// The image record is only read: the model layer projects with the model's orientation on a copy.
void DrawOverlay(TCanvas& canvas, const TImageRecord& image, const TOverlayState& state);

// The banner lines of an object point chosen by the BannerContent bits, each ended by a carriage
// return.
QString BannerText(const TImageRecord& image, const ObjectPointRecord& point, std::uint8_t content);

// The object raster in the plane Z = 0: for count lines per half axis, half line length value and
// axis length, the lines along Y (x = i step, i = -count .. count) then those along X; step is
// axisLength / count, the axis length itself for a count below 1.
struct TRasterSegment {
    double X1, Y1, X2, Y2;
};
std::vector<TRasterSegment> RasterSegments(int count, double value, double axisLength);

// Step through a cloud of count points so that about |limit| are drawn; every point for limit 0 and
// for a cloud not larger than the limit.
int CloudStep(int count, int limit);

// Semi-axis lengths (square roots of the eigenvalues, negative rounding clamped to 0) and rotation
// (radians) of the error ellipse of the 2x2 covariance [a c; c b].
void CovarianceEllipse(double a, double b, double c, double& semiAxis1, double& semiAxis2, double& angle);
