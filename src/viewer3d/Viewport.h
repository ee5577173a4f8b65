#pragma once
// One view of the 3D scene and the rules that act on it without GL: the reset table, the matrices
// the render pass loads (so that tests can predict pixels), the mouse and wheel navigation, the
// extents box, cloud thinning, camera symbol sizes, accuracy colours and the colour-scale layout.

#include "ObjectPoints.h"
#include "Utilities.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class TBodyRecord;
class TPointCloud;
struct InteriorOrientation;
struct LayoutParameters;

class TViewport {
public:
    explicit TViewport(int kind = 0) { Reset(kind); }
    virtual ~TViewport() = default;

    // Common values, then the name, axis factors and angles of kinds 0..3; other kinds keep them.
    void Reset(int kind);

    std::uint8_t Kind = 0;  // 0 "XYZ", 1 "XY", 2 "XZ", 3 "YZ"
    bool Visible = true;
    int Left = 0, Bottom = 0, Width = 0, Height = 0;  // GL pixels, origin bottom left
    double Zoom = 1.0;
    double TransX = 0.0, TransY = 0.0, TransZ = 0.0;
    double Omega = 0.0, Phi = 0.0, Kappa = 0.0;  // degrees
    double PanX = 0.0, PanY = 0.0, PanZ = 0.0;
    double OmegaAxis = 0.0, PhiAxis = 0.0, KappaAxis = 0.0;
    ObjectPointRecord MinCorner;
    ObjectPointRecord MaxCorner;
    double ExtentX = 0.0, ExtentY = 0.0, ExtentZ = 0.0;
    QString Name;
};

// " X=..  Y=..  Z=..  o=..  p=..  k=..  m=..": six values without decimals, the zoom with ten.
QString ViewportStatusText(const TViewport& viewport);

// Column-major 4x4 matrices as GL takes them.
using TMatrix4 = std::array<double, 16>;
struct TViewMatrices {
    TMatrix4 Projection;
    TMatrix4 ModelView;
    double SymbolScale = 1.0;
};
// The render pass's projection and model-view of the viewport; the extents are renewed.
TViewMatrices ComputeViewMatrices(TViewport& viewport, bool scaleWithZoom);
// GL window coordinates (origin bottom left, pixel centres at .5) of an object point under the
// matrices; false when the point falls outside the depth range.
bool ProjectToWindow(const TViewMatrices& m, const TViewport& viewport, double x, double y, double z, double& wx,
                     double& wy);
TMatrix4 MultiplyMatrices(const TMatrix4& a, const TMatrix4& b);

// Modifier and button set of a mouse event, as the navigation table reads it.
enum ViewerShiftBits : unsigned {
    ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32
};
// One mouse move of (dx, dy) pixels with the shift set; true when the left button is down (the
// angles are then wrapped once into [0, 360] and the view wants a redraw).
bool ApplyMouseMove(TViewport& viewport, unsigned shift, double dx, double dy);
// Zoom by the wheel with Ctrl alone (no other key, no button); true when the view changed.
bool ApplyMouseWheel(TViewport& viewport, unsigned shift, int delta);

// Widens the extents box by the body's extent and by the projection centres (times objectScale)
// of every image when withCameras; restart empties the box first.
void FitExtentsTo(TViewport& viewport, const TBodyRecord* body, bool restart, bool withCameras, double objectScale);
// The smaller of Width / X span and Height / Y span of the extents box (0 for an empty span).
double FitZoom(const TViewport& viewport);
// Translation := the centre of the extents box, pan := 0, and a zoom at which the box fills the
// fraction fill of the viewport; the zoom stays when the box has no extent.
void CentreOnExtents(TViewport& viewport, double fill);
// Extents over every active object of ProjectObjects (the box stays when none has an extent);
// translation := the box centre, pan := 0. False when no object gave the box.
bool CenterOnObjects(TViewport& viewport);

// Index step of a drawn cloud: 1 for limit 0, else count div |limit|, at least 1.
int ViewerCloudStep(int count, int limit);
// The drawn points of a cloud packed for one vertex/colour array batch: positions relative to
// origin (the first point), RGB bytes per point (the point's colour or the style colour).
struct TCloudBatch {
    double OriginX = 0.0, OriginY = 0.0, OriginZ = 0.0;
    std::vector<float> Vertices;
    std::vector<std::uint8_t> Colors;
    int Count() const { return static_cast<int>(Vertices.size() / 3); }
};
void PackCloudBatch(const TPointCloud& cloud, int limit, bool pointColours, TColor styleColor, TCloudBatch& batch);

// Camera symbol sizes s1 (width), s2 (height), s3 (depth) of CameraSize, UseCameraSize and the
// image's sensor format.
std::array<double, 3> CameraBoxSizes(const LayoutParameters& layout, const InteriorOrientation& interior);
// Colour of a point's accuracy symbol from its 3D standard deviation.
TColor AccuracyColor(const ObjectPointRecord& point, const LayoutParameters& layout);
double PointSigma3D(const ObjectPointRecord& point);
// Smallest and largest 3D standard deviation over the body's points (1e30 and -1e30 to start);
// false without a body or point list.
bool PointSigmaRange(const TBodyRecord* body, double& smallest, double& largest);

// Labels of the colour scale in a box of the width, given the width of one label.
struct TColorScaleLayout {
    int Intervals = 0;            // 0 when max <= min (no labels)
    std::vector<double> Values;   // the inner values
    std::vector<int> Positions;   // their x
    int ThresholdX = 0;           // red line
};
TColorScaleLayout ColorScaleLabels(double min, double max, double limit, int boxWidth, int labelWidth);
// Palette index of strip column d in a strip of the width, and the threshold index.
int ColorStripIndex(int column, int width);
int ColorStripThreshold(double min, double max, double limit);

// Which of omega, phi, kappa the parameters dialog lets the user edit in a view kind.
std::array<bool, 3> EditableAngles(int kind);
