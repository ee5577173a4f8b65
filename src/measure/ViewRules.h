#pragma once
// Rules of the image window's display that need no widget: the zoom ratio and its steps, the scale
// a zoom request reaches, fitting, centring, the caption, the rubber band, "Copy color values",
// the epipolar snap, thumbnail clicks, the overview zoom, image numbers and window placement.

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class TmcmImage;
class TImageListStructure;

// The ratio shown in the caption.
struct ZoomRatio {
    int Numerator = 1;
    int Denominator = 1;
    double Scale() const { return double(Numerator) / double(Denominator); }
    bool operator==(const ZoomRatio&) const = default;
};

// s >= 1: Round(s)/1; s < 1: 1/Round(1/s).
ZoomRatio ZoomRatioFromScale(double scale);
// The fitting ratio for the factor c = min(client / bitmap): the first whole number not below c
// when c >= 1 (an enlarged picture may exceed the window by less than one step), else the first 1/n
// not above c (a reduced picture always fits).
ZoomRatio FitZoomRatio(double factor);
// The same for a client area in pixels: when the picture fits at 1:1, the first whole ratio at which
// it reaches the client's width or height; else the first 1/n at which its shown size (truncated) fits.
ZoomRatio FitZoomRatio(int clientWidth, int clientHeight, int bitmapWidth, int bitmapHeight);
// One step in (+1), out (-1) or back to 1:1 (0) from the ratio at the current scale.
ZoomRatio StepZoomRatio(ZoomRatio ratio, int direction, double currentScale);

// The largest scale an image window shows (never reached).
inline constexpr double kMaxZoomScale = 8.0;
// The scale a zoom request reaches, or a value <= 0 when the request changes nothing: a factor <= 0,
// a target of 8 or more once rounded, or the current scale. Relative requests multiply the current scale.
// Enlargements become whole numbers under the memory limits: at most 2e8 scaled pixels and 40000
// pixels of width.
double ZoomTargetScale(bool absolute, double factor, double currentScale, int bitmapWidth, int bitmapHeight);

// Scroll positions that centre the pixel position, clamped to 0..range.
QPoint CenterScrollPosition(double x, double y, double scale, QSize client, QPoint range);

// The caption base. Without a number the text itself; with one, "Image :" + number + the text from
// its second colon on (so a path with a drive letter stays whole).
QString CaptionBase(const QString& number, const QString& text);
// base + " (" + ratio + ")" and one " *" for each modified mark.
QString WindowCaption(const QString& base, ZoomRatio ratio, bool displayModified, bool recordModified);

// The moving corner of a rubber band: a square from the first corner with Shift (code 1), a square
// centred on the press position with Ctrl (code 2); the first corner moves too with Ctrl.
void BandCorners(int modifierCode, QPoint press, QPoint mouse, QRect& band);
// The band read-out "x1/y1 [wxh]" in pixels.
QString BandReadout(const QRect& band, double scale);
// Corners ordered, clamped to the picture control (width x height, display units); the pixel
// rectangle is the band at 1 / scale.
void NormalizeBand(QRect& band, int controlWidth, int controlHeight, double scale, QRect& pixelBand);
// The magnifier's zoom for a band (display units): scale x min(client height / h, client width / w);
// <= 0 when the band is empty or the target would be 8 or more.
double MagnifierScale(const QRect& band, QSize client, double scale);

// Tab-separated colour values of the band's pixels, each row ended by a carriage return; empty when
// the band has no extent.
QString CopyColorValuesText(const TmcmImage& bitmap, const QRect& band, double scale);

// The epipolar snap: the foot of the cursor pixel on the line start-end; true (foot set) when the
// cursor is farther than the catch radius from the line, so the cursor goes back onto it.
bool EpipolarSnapFoot(QPoint cursorPixel, QPoint start, QPoint end, double catchRadius, QPoint& foot);

// A click on a reduced picture scaled to the bitmap (integer division).
QPoint ThumbnailToBitmap(QPoint click, QSize sender, QSize bitmap);

// Overview zoom: +1 at 1 and above, doubled below 1; -1 above 1, halved at 1 and below (so from 1 it
// halves instead of reaching 0).
double OverviewZoomStep(double scale, int direction);

// The number an added image gets: the wanted one when it is 1 or more and free, else the first free
// number above it (none past 2147483647).
std::optional<int> ChooseImageNumber(const TImageListStructure& list, int wanted);

// The rectangle moved, and shrunk when larger, so that it lies inside the area; an empty area leaves
// it as it is.
QRect KeptInside(QRect rect, QRect area);

// Where the next of a cascade of windows goes: one step down and right of the one before, from the
// area's top-left corner, starting again there once a window of that size would leave the area.
QPoint CascadePosition(int index, QSize window, QSize area, int step);

// The two windows of a stereo pair side by side in the image area less the frame.
void StereoPairRects(int areaWidth, int areaHeight, int frameWidth, QRect& left, QRect& right);
