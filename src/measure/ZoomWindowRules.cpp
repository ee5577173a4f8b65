/*
 * Computes the zoom window's view without its widget. A requested factor and centre become a
 * square of source pixels plus the factor that makes that square fill the view, and picks, moves
 * and captions are all derived from that view. A key reaches its action through two steps: first
 * from a Qt key to a key-table code, then from that code to an action. Factor, brightness and
 * contrast steps are clamped to their ranges.
 */
#include "ZoomWindowRules.h"

#include "TmcmImage.h"

#include <Qt>

#include <algorithm>
#include <cmath>

namespace {
// Places a square of 2h pixels around c inside [0, size).
// Mends a view cut one past the picture's edge, which left its last row out of reach of a pick.
int zoomSquareStart(int c, int h, int size)
{
    // The square is moved inwards at a border: c 5 with h 10 gives start 0, and c 95 with h 10 and
    // size 100 gives 85, whose square would end at 105, so it starts at 80. A source narrower than
    // 2h gives a negative start, which is raised to 0.
    int start = c - h;
    if (start < 0)
        start = 0;
    else if (start + 2 * h > size)
        start = size - 2 * h;
    return std::max(start, 0);
}
}  // namespace

TZoomView CutZoomView(int viewWidth, double z, int cx, int cy, int sourceWidth, int sourceHeight)
{
    TZoomView view;
    z = std::clamp(z, kZoomFactorMin, kZoomFactorMax);
    // h is truncated, so Z never falls below the clamped request: width 300 at z 4 gives h 37 and
    // Z = 150 / 37, about 4.05. The floor of 1 keeps the division by h defined for narrow views.
    view.H = std::max(1, static_cast<int>(std::trunc(viewWidth / (2.0 * z))));
    view.Z = viewWidth / 2.0 / view.H;
    view.L = zoomSquareStart(cx, view.H, sourceWidth);
    view.T = zoomSquareStart(cy, view.H, sourceHeight);
    view.R = view.L + 2 * view.H - 1;
    view.B = view.T + 2 * view.H - 1;
    return view;
}

// Mends the view drifting a pixel at every zoom step: the centre of the 2h square is L + h, where
// (L + R) div 2 with R = L + 2h - 1 would fall one short, so a re-cut there would not cut the same place.
int ZoomViewCentreX(const TZoomView& view)
{
    return view.L + view.H;
}

int ZoomViewCentreY(const TZoomView& view)
{
    return view.T + view.H;
}

double ZoomPixelShift(int pixelCorrection)
{
    return pixelCorrection == 1 ? 0.5 : pixelCorrection == 2 ? -0.5 : 0.0;
}

void ZoomPick(const TZoomView& view, double viewX, double viewY, int pixelCorrection, double& x, double& y)
{
    const double d = ZoomPixelShift(pixelCorrection);
    // Example: Z 4, L 80 and view x 10 give 82.5; with correction 1 they give 10.5 / 4 + 80 - 0.5
    // = 82.125.
    x = (viewX + d) / view.Z + view.L - d;
    y = (viewY + d) / view.Z + view.T - d;
}

double PickHalfPixelShift(double windowShift, bool fromZoomWindow, int pixelCorrection)
{
    return fromZoomWindow && ZoomPixelShift(pixelCorrection) != 0.0 ? 0.0 : windowShift;
}

double StepZoomFactor(double z, int direction)
{
    // Steps are whole units from the current factor, so a fitted 4.05 steps to 5.05, and stays
    // fractional until a clamp at 1 or 8.
    return direction > 0 ? std::min(kZoomFactorMax, z + 1.0) : std::max(kZoomFactorMin, z - 1.0);
}

double InitialZoomFactor(int setting)
{
    return std::clamp(static_cast<double>(setting), kZoomFactorMin, kZoomFactorMax);
}

int StepZoomBrightness(int value, bool up)
{
    return up ? std::min(255, value + 2) : std::max(-255, value - 2);
}

int StepZoomContrast(int value, bool up)
{
    return up ? std::min(254, value + 2) : std::max(-254, value - 2);
}

void ZoomMoveCentre(const TZoomView& view, int dx, int dy, int formWidth, int formHeight, int& cx, int& cy)
{
    // The form size is divided by 8 in integers before the division by Z, then rounded: width 300
    // and Z 4.05 give 37 / 4.05, about 9.1, so one step moves 9 pixels. The centre is not clamped
    // here; CutZoomView moves a square cut there back inside.
    cx = dx * static_cast<int>(std::nearbyint((formWidth / 8) / view.Z)) + ZoomViewCentreX(view);
    cy = dy * static_cast<int>(std::nearbyint((formHeight / 8) / view.Z)) + ZoomViewCentreY(view);
}

QString ZoomCaption(double z, const QString& viewText)
{
    return QStringLiteral("Zoom factor ") + QString::number(static_cast<long long>(std::nearbyint(z * 100.0))) +
           QStringLiteral("%  ") + viewText;
}

QString ZoomFormatName(int format)
{
    switch (format) {
    case IF_GREY8: return QStringLiteral("Greyvalues 8 bit");
    case IF_PAL8: return QStringLiteral("Color values 8 bit");
    case IF_RGB24: return QStringLiteral("RGB 24 bit");
    default: return QStringLiteral("unknown");
    }
}

TZoomKey ZoomKeyOf(int code)
{
    switch (code) {
    case 27: return TZoomKey::Cancel;
    case 37: return TZoomKey::Left;
    case 38: return TZoomKey::Up;
    case 39: return TZoomKey::Right;
    case 40: return TZoomKey::Down;
    case 48: return TZoomKey::Reset;
    case 72: return TZoomKey::Brightness;
    case 75: return TZoomKey::Contrast;
    case 66:
    case 98: return TZoomKey::Blue;
    case 71:
    case 103: return TZoomKey::Green;
    case 82:
    case 114: return TZoomKey::Red;
    case 73:
    case 105: return TZoomKey::Intensity;
    case 79:
    case 111: return TZoomKey::Original;
    case 187: return TZoomKey::FactorUp;
    case 189: return TZoomKey::FactorDown;
    default: return TZoomKey::None;
    }
}

int ZoomKeyCode(int qtKey, bool keypad)
{
    if (keypad) {
        // Keypad digits get 96 .. 105, not the main row's 48 .. 57. So keypad 0 is no Reset, while
        // keypad 2, 7 and 9 give 98, 103 and 105, which ZoomKeyOf reads as Blue, Green and
        // Intensity.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 96 + (qtKey - Qt::Key_0);
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    switch (qtKey) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    // 114 is also the code ZoomKeyOf reads as Red.
    case Qt::Key_F3: return 114;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 187;  // the plus key of the main keyboard
    case Qt::Key_Minus: return 189;
    default: break;
    }
    // Qt's digit and capital-letter key values equal their ASCII codes (0 is 48, A is 65).
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;  // the same codes as the key table's digits and letters
    return 0;
}

int ZoomChannelOf(TZoomKey key)
{
    switch (key) {
    case TZoomKey::Blue: return 6;
    case TZoomKey::Green: return 5;
    case TZoomKey::Red: return 4;
    case TZoomKey::Intensity: return 2;
    default: return 0;
    }
}

QString ZoomChannelText(TZoomKey key)
{
    switch (key) {
    case TZoomKey::Blue: return QStringLiteral("Blue");
    case TZoomKey::Green: return QStringLiteral("Green");
    case TZoomKey::Red: return QStringLiteral("Red");
    case TZoomKey::Intensity: return QStringLiteral("Intensity");
    default: return {};
    }
}
