#pragma once
// Grey-value statistics of a picture region, the stretch table built from such limits, synthetic
// measuring targets drawn with smooth edges, and the colour-channel and brightness/contrast calls.

#include "TmcmImage.h"
#include "Utilities.h"

#include <array>
#include <cstdint>

class QRect;

// One channel: 264 32-bit words, the layout stored with an image record.
struct HistogramChannel {
    std::int32_t Counts[256] = {};
    std::int32_t HistMin = 255;   // smallest value found (255 before counting)
    std::int32_t HistMax = 0;     // largest value found (0 before counting)
    std::int32_t HistPeak = 0;    // largest count of one value
    std::int32_t HistCount = 0;   // pixels of the region
    double HistMean = 0;
    double HistStdDev = 0;
};
static_assert(sizeof(HistogramChannel) == 264 * 4, "a channel block is 264 words");

// Grey pictures fill block 0; colour pictures red, green and blue in this order.
using HistogramRecord = std::array<HistogramChannel, 3>;

// Only an 8-bit grey picture has block 0 alone; a palette picture counts its colours per channel
// like a colour picture, so taking it for grey gives every channel red's values.
inline bool HistogramIsGrey(TmcmImageFormat format) { return format == IF_GREY8; }
// The block that holds channel c (0 red, 1 green, 2 blue) of a picture in this format.
inline size_t HistogramBlock(TmcmImageFormat format, size_t channel)
{
    return HistogramIsGrey(format) ? 0 : channel;
}

// Target patterns as the template dialog lists them.
enum TargetPatternType : int {
    tpEllipse = 0,
    tpCone = 1,
    tpCross = 2,
    tpChessboard = 3,
    tpTriangles = 4,
    tpRectangle = 5,
};

// Statistics of the rectangle (corners inclusive; the whole picture when a corner lies outside),
// with the limits moved inward past cut percent of the pixels when cut > 0. False only for nil.
bool ComputeHistograms(const TmcmImage* image, const QRect& rect, double cutPercent, HistogramRecord& hist);
// HistMean and HistStdDev from the counts.
void ComputeHistogramStatistics(HistogramChannel& block);
// HistMin := the value where the counts from 0 upward reach n, HistMax likewise from 255 downward
// (n = 0: -1 and 256). The walk stops at the last value when the counts never reach n.
void CutHistogram(int n, int channel, HistogramRecord& hist);
// table[i] := round((i - low) * 255 / (high - low)) clamped to 0..255; low > high gives a falling
// table; low = high a step from 0 to 255 at low.
void BuildStretchLut(int low, int high, std::array<std::uint8_t, 256>& table);

// Draws a target of the type centred at (cx, cy) (pixel (x, y) covers the square (x, y)..(x+1, y+1)),
// semi-axes or half sizes a and b, turned by angle (radians) for the types that turn. count0 gets the
// pixels of the type's background colour (colour0 for ellipse and rectangle, colour1 for the others),
// count1 the rest. oddSize gives the upright patterns (cross, chessboard, triangles, rectangle) the
// sides that centre them on a pixel (cross, triangles and rectangle odd, chessboard even); without it
// their sides are the rounded double sizes as they come. softEdge lays the cone and the upright patterns
// on the image with their partly covered edges blended into it, so a target between pixels keeps its
// centre.
// Returns -1.
int DrawTargetPattern(TmcmImage* image, int type, double cx, double cy, double a, double b, double angle,
                      TColor colour0, TColor colour1, TColor targetColour, int& count0, int& count1,
                      bool oddSize = true, bool softEdge = false);

// Colour conversion of the mode table: 2 intensity, 4 red, 5 green, 6 blue of a 24-bit picture,
// into the target (or the image itself without one). -1 when the mode does not fit the format
// (8-bit grey refuses 1, 2, 4, 5, 6; 24-bit refuses 3; other formats refuse all); accepted modes that
// convert nothing give the target a copy of the image. 0 success, else the colour object's status.
int ConvertColorChannel(TmcmImageColor* color, TmcmImage* image, TmcmImage* target, int mode);
// Brightness -255..255 and contrast -254..254 applied to the image; the result goes into viewImage
// (the picture a view shows) when given, else replaces the image. 0 success, -1 without an image.
int AdjustBrightnessContrast(TmcmImageColor* color, TmcmImage* image, TmcmImage* viewImage, int brightness,
                             int contrast);
