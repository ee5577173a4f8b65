#pragma once
// The mouse coordinates frame's read-outs without widgets: when they show, their text formats, the
// pixel-value grid and the colour profile, and the values derived from the cursor position of an
// image window.

#include <QPoint>
#include <QPolygon>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "ImagePoints.h"
#include "ObjectPoints.h"

class TImageMouse;
class TImageRecord;
class TmcmImage;

// The read-outs change their labels only when the caller forces them or "continously" is ticked.
inline bool ReadoutShown(bool forceDisplay, bool continuous) { return forceDisplay || continuous; }

// "1 : " + m, without decimals from 1 up, with 6 below.
QString ScaleNumberText(double m);
// m of a distance: S / s' when s' > 0, else 1.
double DistanceScaleNumber(double imageDistance, double objectDistance);
// A value in pixels: the decimals and " px".
QString PixelText(double value, int decimals);
// Lengths and angles with the unit name (FormatValueUnit).
QString LengthText(double value, int unit, int decimals);
QString AngleText(double radians, int unit, int decimals);
// 0 -> 1 -> 2 -> 3 -> 0.
int NextCursorOption(int option);

// The grid of pixel values around (x, y): k = 3 (7 x 7) for an 8-bit grey picture, 2 (5 x 5) for any
// other. Cells outside the picture are left out.
struct TPixelCell {
    int Column = 0;  // 0 .. 2k
    int Row = 0;
    bool Grey = true;
    std::array<int, 3> Values{};  // grey in [0]; else red, green, blue
    bool Centre = false;
};
int PixelGridHalfSize(const TmcmImage& image);
std::vector<TPixelCell> PixelValueCells(const TmcmImage& image, int x, int y);
// A value right-aligned in 3 characters.
QString CellValueText(int value);

// A colour profile sample: blue, green, red.
using TProfileSample = std::array<std::uint8_t, 3>;
// n = max(|dx|, |dy|) samples from (x1, y1) towards (x2, y2), the end pixel not sampled; samples off
// the picture are black.
std::vector<TProfileSample> SampleColorProfile(const TmcmImage& image, QPoint from, QPoint to);
// The polyline of one channel (0 red, 1 green, 2 blue) in a box of height h: (i, h - v x h div 256).
QPolygon ProfilePolyline(const std::vector<TProfileSample>& samples, int channel, int height);

// What the image window hands over on a mouse move or click.
struct TCursorReadout {
    TImageRecord* Image = nullptr;
    double U = 0.0, V = 0.0;  // cursor pixel position
    QPoint Pixel;             // the whole pixel under the cursor (the one a click notes)
    ImagePointRecord ImagePoint;          // cursor image point
    ObjectPointRecord ObjectPoint;        // cursor object point
    QPoint LastClickPixel{-1, -1};
    ImagePointRecord LastClickImagePoint;
    ObjectPointRecord LastClickObjectPoint;
    bool OnClick = false;
    bool Tracking = false;
    std::uint32_t Color = 0;  // 0x00BBGGRR under the cursor
    const TmcmImage* Bitmap = nullptr;  // the displayed picture
};

// The values the read-outs show, derived from the cursor (corrections, ray angles, image scale,
// distances to the last click).
struct TReadoutValues {
    double X = 0.0, Y = 0.0;    // image coordinates
    double X0 = 0.0, Y0 = 0.0;  // principal-point offsets handed on
    double DX = 0.0, DY = 0.0;  // corrections
    double T = 0.0, A = 0.0;    // measured and corrected ray angles
    double M = 0.0;             // image scale number at the cursor
    double S = 0.0, SImage = 0.0, SObject = 0.0;
    int R = 0, G = 0, B = 0;
};
TReadoutValues ComputeReadoutValues(const TCursorReadout& cursor, std::uint16_t imageCorrections);
// The cursor and last click of an image window's mouse, as the read-outs take them.
TCursorReadout CursorReadoutOf(const TImageMouse& mouse, TImageRecord* image, const TmcmImage* bitmap, bool onClick,
                               std::uint32_t colour);
