/*
 * Maps each measuring mode to its cursor, its popup menu and the yes/no rules the image windows
 * ask about. It also turns mouse modifier states into small codes and derives the half-pixel
 * shift, the cursor box size and the catch radius. Every function reads only its arguments, so
 * callers may ask at any time and in any order.
 */
#include "MeasureModes.h"

#include "AlgorithmParameters.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>

TModeCursor ModeCursor(TMeasureMode mode)
{
    // Modes that are not listed, such as Undefined, Nothing or MeasurePolygon, fall to the default
    // cursor.
    switch (mode) {
    case TMeasureMode::SelectRectangle: return TModeCursor::Cross;
    case TMeasureMode::MeasureImagePoints:
    case TMeasureMode::InteriorOrientation:
    case TMeasureMode::MeasureObjectPoints:
    case TMeasureMode::MeasureMonoPlotting:
    case TMeasureMode::RelativeOrientation:
    case TMeasureMode::MeasureImageContour:
    case TMeasureMode::MeasureGCP: return TModeCursor::Measuring;
    // The 3D mark mode uses the same cursor as panning.
    case TMeasureMode::Measure3Dmark:
    case TMeasureMode::ImagePanScroll: return TModeCursor::SizeAll;
    case TMeasureMode::ImageMagnifying: return TModeCursor::Zoom;
    case TMeasureMode::ImagePipette: return TModeCursor::Pipette;
    case TMeasureMode::ImagePencil: return TModeCursor::Pencil;
    case TMeasureMode::SelectObjectPoint:
    case TMeasureMode::SelectImagePoint: return TModeCursor::Catch;
    case TMeasureMode::MeasureEdgeAny: return TModeCursor::EdgeAll;
    case TMeasureMode::MeasureEdgeHor: return TModeCursor::EdgeHor;
    case TMeasureMode::MeasureEdgeVer: return TModeCursor::EdgeVer;
    case TMeasureMode::ObjectPointImage:
    case TMeasureMode::ImagePointImage: return TModeCursor::MultiDrag;
    default: return TModeCursor::Default;
    }
}

TModePopup ModePopup(TMeasureMode mode)
{
    // Only these two modes have a popup menu; every other mode returns None.
    if (mode == TMeasureMode::Nothing)
        return TModePopup::Child;
    if (mode == TMeasureMode::SelectRectangle)
        return TModePopup::Band;
    return TModePopup::None;
}

bool IsZoomWindowMode(TMeasureMode mode)
{
    // Nothing is included here, so an idle window also opens the zoom window.
    switch (mode) {
    case TMeasureMode::Nothing:
    case TMeasureMode::MeasureImagePoints:
    case TMeasureMode::InteriorOrientation:
    case TMeasureMode::MeasureObjectPoints:
    case TMeasureMode::RelativeOrientation:
    case TMeasureMode::MeasureImageContour:
    case TMeasureMode::ObjectPointImage:
    case TMeasureMode::ImagePointImage:
    case TMeasureMode::MeasureGCP: return true;
    default: return false;
    }
}

bool IsClosableMode(TMeasureMode mode)
{
    // Only the idle, selecting and tool modes are closable. Every measuring mode returns false,
    // which keeps the window open.
    switch (mode) {
    case TMeasureMode::Nothing:
    case TMeasureMode::SelectRectangle:
    case TMeasureMode::ImageMagnifying:
    case TMeasureMode::ImagePipette:
    case TMeasureMode::ImagePencil:
    case TMeasureMode::SelectObjectPoint:
    case TMeasureMode::SelectImagePoint: return true;
    default: return false;
    }
}

bool IsBandMode(TMeasureMode mode)
{
    return mode == TMeasureMode::SelectRectangle || mode == TMeasureMode::ImageMagnifying ||
           mode == TMeasureMode::ObjectPointImage || mode == TMeasureMode::ImagePointImage;
}

bool IsCursorBoxMode(TMeasureMode mode)
{
    return mode == TMeasureMode::MeasureImagePoints || mode == TMeasureMode::MeasureObjectPoints ||
           mode == TMeasureMode::MeasureMonoPlotting || mode == TMeasureMode::MeasureGCP;
}

bool IsImagePointMode(TMeasureMode mode)
{
    return mode == TMeasureMode::MeasureImagePoints || mode == TMeasureMode::MeasureEdgeAny ||
           mode == TMeasureMode::MeasureEdgeHor || mode == TMeasureMode::MeasureEdgeVer;
}

namespace {
// Only exact combinations count. Shift, Ctrl or Alt alone give 1, 2 or 3, and Alt+Ctrl gives 4. No
// modifier, or Shift together with any other, gives 0; for example, Ctrl+Shift gives 0, not 2.
int ModifierCode(Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (shift && !ctrl && !alt)
        return 1;
    if (ctrl && !shift && !alt)
        return 2;
    if (alt && !shift && !ctrl)
        return 3;
    if (alt && ctrl && !shift)
        return 4;
    return 0;
}
}  // namespace

int PressModifierCode(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Only the left button alone carries a code.
    if (buttons != Qt::LeftButton)
        return 0;
    return ModifierCode(modifiers);
}

int ReleaseModifierCode(Qt::KeyboardModifiers modifiers)
{
    return ModifierCode(modifiers);
}

double PixelReadingShift(const LayoutParameters& layout)
{
    return layout.PixelCenterShift ? -0.5 : 0.0;
}

double HalfPixelShift(TMeasureMode mode, int pointOperator, const LayoutParameters& layout)
{
    // The orientation and GCP modes always take the reading shift. The point modes take it only
    // with operator 0: MeasureImagePoints with operator 2 returns 0 even when the pixel-centre
    // rule is on.
    switch (mode) {
    case TMeasureMode::InteriorOrientation:
    case TMeasureMode::RelativeOrientation:
    case TMeasureMode::MeasureGCP: return PixelReadingShift(layout);
    case TMeasureMode::MeasureImagePoints:
    case TMeasureMode::MeasureObjectPoints:
    case TMeasureMode::MeasureMonoPlotting: return pointOperator == 0 ? PixelReadingShift(layout) : 0.0;
    default: return 0.0;
    }
}

TCursorBoxSize GraphicCursorHalfSize(int pointOperator, double scale, const AlgorithmParameters& settings,
                                     int templateWidth, int templateHeight)
{
    // Values are rounded to the nearest integer with a floor of 1, so a small scale never gives an
    // empty box. For example, scale 0.05 with a window of 15 gives 0.375, which rounds to 0 and
    // becomes 1.
    auto atLeastOne = [](double v) { return std::max(1, int(std::nearbyint(v))); };
    TCursorBoxSize size;
    switch (pointOperator) {
    // Operator 0 uses a fixed half size of 10, whatever the scale.
    case 0: size.HalfWidth = size.HalfHeight = 10; break;
    // The centre-of-gravity window is halved before scaling: scale 2 with a window of 15 gives a
    // half size of 15.
    case 2: size.HalfWidth = size.HalfHeight = atLeastOne(scale * settings.CoG_WindowSize / 2.0); break;
    // The ellipse window is scaled without halving, so scale 1 with a window of 8 gives a half
    // size of 8.
    case 3: size.HalfWidth = size.HalfHeight = atLeastOne(scale * settings.Ell_WindowSize); break;
    case 4:
    case 5:
        // Operators 4 and 5 without a positive template size keep the default of 1, as does any
        // other operator.
        if (templateWidth > 0 && templateHeight > 0) {
            size.HalfWidth = atLeastOne(scale * templateWidth / 2.0);
            size.HalfHeight = atLeastOne(scale * templateHeight / 2.0);
        }
        break;
    default: break;
    }
    return size;
}

double CatchSearchRadius(double catchRadiusPixels, double pixelsPerUnit)
{
    // The absolute value keeps the radius positive when the x coefficient is negative, and a zero
    // coefficient leaves the pixel radius unchanged. For example, 5 pixels at -2.5 pixels per unit
    // give 2 units.
    return pixelsPerUnit != 0.0 ? catchRadiusPixels / std::fabs(pixelsPerUnit) : catchRadiusPixels;
}
