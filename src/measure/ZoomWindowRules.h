#pragma once
// The zoom window without its widget: the square of the source cut around a pixel, the pick under
// the cross, the factor, brightness and contrast steps, the keys and the caption.

#include <QString>

// The part of the source the zoom window shows: 2 H pixels square from (L, T), corners inclusive,
// at the factor Z that makes 2 H pixels fill the view.
struct TZoomView {
    double Z = 4.0;
    int H = 0;
    int L = 0, T = 0, R = -1, B = -1;
};

inline constexpr double kZoomFactorMin = 1.0;
inline constexpr double kZoomFactorMax = 8.0;

// h := Trunc(width / 2z) (at least 1), z := width / 2 / h. The square is centred on (cx, cy) and
// shifted inwards at the borders; a source smaller than the square starts at 0.
TZoomView CutZoomView(int viewWidth, double z, int cx, int cy, int sourceWidth, int sourceHeight);
// The pixel the view centres on: (L + h, T + h).
int ZoomViewCentreX(const TZoomView& view);
int ZoomViewCentreY(const TZoomView& view);

// Half-pixel shift of PixelCorrection: 0 none, 1 +0.5, 2 -0.5.
double ZoomPixelShift(int pixelCorrection);
// Pixel position under view position (X, Y): (X + d) / z + L - d with d of PixelCorrection.
void ZoomPick(const TZoomView& view, double viewX, double viewY, int pixelCorrection, double& x, double& y);
// A zoom-window pick is shifted by half a pixel at most once: PixelCorrection already shifted it,
// so the window's half-pixel rule is left out.
double PickHalfPixelShift(double windowShift, bool fromZoomWindow, int pixelCorrection);

// One step of the factor (direction > 0 up) within 1 .. 8.
double StepZoomFactor(double z, int direction);
// Factor of the settings' ZoomFactor, kept within 1 .. 8.
double InitialZoomFactor(int setting);
// Brightness -255 .. 255 and contrast -254 .. 254 in steps of 2, up with Shift.
int StepZoomBrightness(int value, bool up);
int StepZoomContrast(int value, bool up);

// New centre for a move of the view by (dx, dy) in {-1, 0, 1}: dx x Round((form width div 8) / z)
// from the current centre.
void ZoomMoveCentre(const TZoomView& view, int dx, int dy, int formWidth, int formHeight, int& cx, int& cy);

// "Zoom factor " + Round(100 z) + "%  " + text.
QString ZoomCaption(double z, const QString& viewText);
// "Greyvalues 8 bit", "Color values 8 bit", "RGB 24 bit" or "unknown" for a TmcmImageFormat value.
QString ZoomFormatName(int format);

enum class TZoomKey {
    None,
    Cancel,
    Left,
    Up,
    Right,
    Down,
    Reset,       // brightness and contrast back to 0
    Brightness,
    Contrast,
    Blue,
    Green,
    Red,
    Intensity,
    Original,
    FactorUp,
    FactorDown,
};
// The action of a key code (the codes of the key table: 27 Esc, 37..40 arrows, 48 '0', letters,
// 98, 103, 105, 111, 114 like the letter beside them, 187 plus, 189 minus).
TZoomKey ZoomKeyOf(int code);
// The key table's code of a Qt key (keypad: the key came from the numeric pad); 0 for other keys.
int ZoomKeyCode(int qtKey, bool keypad);
// The colour channel of a channel key (6 blue, 5 green, 4 red, 2 intensity), 0 for other keys, and
// its view text.
int ZoomChannelOf(TZoomKey key);
QString ZoomChannelText(TZoomKey key);
