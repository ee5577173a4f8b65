#pragma once
// The stereo measuring window without its widgets: a floating mark (a 3D point) over a model's
// anaglyph, projected into both images and shown once at its left and once at its right position.
// Positions: a left-image pixel u maps to the anaglyph pixel (u - left x offset) * Reduction, and an
// anaglyph pixel p to the view pixel p * Zoom + Scroll (Scroll is the picture's origin in the view,
// the negated scroll-bar positions). The right image likewise with the right offsets.

#include "ObjectPoints.h"
#include "PlaneViews.h"

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <qnamespace.h>

#include <cstdint>

class TBodyRecord;
class TImageRecord;
struct ImageParameterSet;

inline constexpr double kStereoZoomMin = 0.1;
inline constexpr double kStereoZoomMax = 4.0;
inline constexpr int kStereoNoMouse = -999;
// Pictures up to this many pixels are shown in the small views as they are.
inline constexpr long long kStereoViewPixelLimit = 10000000;

struct TStereoMark {
    ObjectPointRecord Point;
    ObjectPointRecord Saved;  // the point before a height search
    bool Active = false;      // measuring
    double Step = 1.0;        // object units
    TFloatingMark Colors;
};

// Pixels added to an anaglyph position to reach the left and the right image pixel.
struct TStereoParallax {
    int LeftX = 0;
    int LeftY = 0;
    int RightX = 0;
    int RightY = 0;
};

enum class StereoAxis : std::uint8_t { None, X, Y, Z };

enum class StereoNavigation : std::uint8_t { First, Previous, Next, Last };

struct TStereoState {
    TImageRecord* Left = nullptr;  // not owned
    TImageRecord* Right = nullptr;
    TStereoMark Mark;
    TStereoParallax Parallax;
    double ExpectedParallax = 0.0;  // pixels
    double ScaleNumber = 1.0;       // object distance per image unit of the left image
    double Reduction = 1.0;         // anaglyph pixels per left-image pixel
    double Zoom = 1.0;
    QPoint Scroll;                  // the anaglyph's origin in the view (0 or negative)
    QPoint LastMouse{kStereoNoMouse, kStereoNoMouse};
    StereoAxis Axis = StereoAxis::Z;
    QSize Picture;  // the anaglyph's size, empty without one
    QSize View;     // the view's size
};

// ---- small views ---------------------------------------------------------------------------------

// A picture of at most kStereoViewPixelLimit pixels is shown as it is; a larger one as a copy.
bool StereoViewShowsAsIs(int width, int height);

// ---- loading a model -----------------------------------------------------------------------------

// |base * principal distance / object distance / pixel size| of the left image: base the distance of
// the projection centres, object distance that of their midpoint from the centroid of the points (the
// origin without points), 0 counting as 1000.
double ComputeExpectedParallax(const ImageParameterSet& left, const ImageParameterSet& right,
                               const TCoordinateListXYZ* points);
// Offsets from the two parallax spins: left x = px + round(expected / 2), right x its negation; left
// y = py, right y its negation.
TStereoParallax StereoParallaxFromSpins(double expectedParallax, int px, int py);
// Object units per left-image pixel from the first two points (1 without two points or when they
// fall on one pixel); scaleNumber := object units per image unit (1 when not computable).
double ComputeMarkStep(const TImageRecord* left, const TCoordinateListXYZ* points, double& scaleNumber);

// ---- moving the mark -------------------------------------------------------------------------------

// The step: Ctrl 100 times, else Alt 0.1, else Shift 10 times the mark's step, cut to its leading
// digit, times the wheel resolution.
double StereoStepSize(double step, Qt::KeyboardModifiers modifiers, double wheelResolution);
// The axis coordinate by sign(delta) * step; false (nothing moved) without an axis or delta.
bool WheelMoveMark(ObjectPointRecord& point, StereoAxis axis, int delta, double step);
// dx, dy the signs of the pointer move: with Z down X and Y, with X down Y and Z, with Y down Z and
// X move by dx * step and -dy * step. False when nothing moved.
bool DragMoveMark(ObjectPointRecord& point, StereoAxis axis, int dx, int dy, double step);

// ---- positions -------------------------------------------------------------------------------------

// The point's pixel positions in both images, with distortion; false when it projects into neither.
bool ProjectMark(const TStereoState& state, const ObjectPointRecord& point, QPointF& left, QPointF& right,
                 bool& leftOk, bool& rightOk);
// Both positions, rounded to whole pixels, inside their pictures (the interior's pixel counts).
bool ProjectMarkInside(const TStereoState& state, const ObjectPointRecord& point, QPointF& left, QPointF& right);
// Image pixel <-> view position of the left (or right) side.
QPointF StereoPixelToView(const TStereoState& state, QPointF pixel, bool right);
QPointF StereoViewToPixel(const TStereoState& state, QPointF view, bool right);

// The zoom with the view's centre kept; false (nothing changed) outside kStereoZoomMin..Max.
bool SetStereoZoom(TStereoState& state, double zoom);
// The scroll offsets held to the picture: 0 down to view - picture * zoom.
void ClampStereoScroll(TStereoState& state);
// Scrolls so that the left-image position (row, column), offsets already removed, is in the centre.
void ScrollAnaglyphTo(TStereoState& state, double row, double column);
// Centres the view between the point's left and right positions; false when it does not project.
bool CentreOnPoint(TStereoState& state, const ObjectPointRecord& point);

// "Image=" reduction% "    Zoom=" zoom%.
QString StereoZoomText(double reduction, double zoom);
// The exact image pixels under the pointer: "  u1=..  v1=..      u2=..  v2=..".
QString StereoPointerText(const TStereoState& state, QPoint pointer);

// ---- clicks and points -----------------------------------------------------------------------------

// The left image's ray through the view position: a point at ray parameter s.
bool StereoClickRay(const TStereoState& state, QPointF view, double s, ObjectPointRecord& point);
// Measuring: the mark on the click's ray at ScaleNumber. Otherwise the point of the list nearest to
// the ray. False (mark untouched) when nothing is found.
bool StereoClickMark(const TStereoState& state, QPointF view, bool measuring, const TCoordinateListXYZ* points,
                     ObjectPointRecord& mark);

// The index navigation goes to from the list's selection, stored as the new selection; -1 for an
// empty list.
int NavigatePoint(TCoordinateListXYZ& points, StereoNavigation where);

// "Save point  n ?" and, when the number exists, a second line "Overwrite existing point?".
QString SavePointQuestion(int number, bool exists);
QString DeletePointQuestion(int number);
// The mark with the number and code into the body (a point list made when it has none): replaces the
// point of that number or appends it.
void SaveMarkPoint(TBodyRecord& body, const ObjectPointRecord& mark, int number, int code);
