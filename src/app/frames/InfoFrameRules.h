#pragma once
// The rules of the image information, object information and residual frames without widgets:
// histogram labels, picture kind texts, the residual colour-scale modes, the residual kinds' settings
// with the factor slider as powers of ten and the Min/Max of their data, and the display styles of
// an object's element kinds read into and written from one control record.

#include "Histograms.h"
#include "Settings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class TBodyRecord;

// ---- Image information ---------------------------------------------------------------------------

// "Greyvalues 8 bit", "Color values 8 bit", "RGB 24 bit" or "unknown".
QString PictureKindText(TmcmImageFormat format);

// The red, green and blue columns' "m=" and "s=" labels of a picture in that format: an 8-bit grey
// picture shows channel 0 in all three, other pictures each column its own channel.
struct THistogramLabels {
    std::array<QString, 3> Mean;
    std::array<QString, 3> StdDev;
};
THistogramLabels HistogramLabels(const HistogramRecord& histogram, TmcmImageFormat format);
// The curve's points (round(i W / 255), H - round(H count(i) / peak)) of one channel; a flat line at
// H when the peak is 0.
std::array<std::array<int, 2>, 256> HistogramCurve(const HistogramChannel& channel, int peak, int width, int height);

// Residual colour-scale modes: 0 image, 1 object, 2 deformations.
std::uint8_t NextColorScaleMode(std::uint8_t mode);
QString ColorScaleCaption(std::uint8_t mode);

// ---- Residuals -----------------------------------------------------------------------------------

// The edited settings of one residual kind (0 image, 1 object, 2 deformations) in the layout record.
struct TResidualSettings {
    std::uint8_t* Shown = nullptr;
    double* Factor = nullptr;
    double* MinError = nullptr;
    double* MaxError = nullptr;
    int Unit = 0;      // length unit of the values
    int Decimals = 0;
};
TResidualSettings ResidualSettings(int kind, LayoutParameters& layout);

// The factor slider: positions -5 .. 10 are powers of ten.
inline constexpr int FactorSliderMin = -5;
inline constexpr int FactorSliderMax = 10;
double FactorOfSliderPosition(int position);
// round(log10(factor)) within the slider's range; none for a factor of 0 or below.
std::optional<int> SliderPositionOfFactor(double factor);
// 0 decimals from 10 up, 2 from 1 up, else 5.
int FactorDecimals(double factor);

// The smallest and largest vector length of the kind's data: the current image's points' second
// pair, the current object's points' deviations, or every active object's; false without such data.
bool ResidualLengthRange(int kind, double& smallest, double& largest);

// ---- Object information --------------------------------------------------------------------------

// Element kinds of the object frame.
enum ObjectElementKind : int { ekPoints = 0, ekPolygons = 1, ekPointCloud = 2, ekTriangles = 3 };

// What the style controls show: the points group (kinds 0 and 2) and the lines group (1 and 3).
struct TObjectStyleControls {
    int Count = 0;  // elements of the kind
    // Points group
    bool Display = false;
    bool ShowNumber = false;
    int Symbol = 0;  // 0..12
    int Size = 1;    // 1..99
    TColor Color = 0;
    // Lines group
    bool LineShow = false;
    int LineType = 0;   // pen style 0..7
    int LineWidth = 1;  // 1..99
    TColor LineColor = 0;
    int Pattern = 0;    // brush style 0..6
};

// The controls from the object (nil: count 0, the rest as given). Only the group of the kind is
// read; for polygons each polygon in turn, so the last one's style remains.
void ReadObjectStyle(const TBodyRecord* body, int kind, TObjectStyleControls& controls);
// The controls' group into every element of the kind; false (nothing written) without the object
// or, for polygons and the cloud, without them.
bool StoreObjectStyle(TBodyRecord* body, int kind, const TObjectStyleControls& controls);
// The controls into the layer defaults of the kind (triangles keep the layer's pattern).
void AcceptObjectStyle(int kind, const TObjectStyleControls& controls, LayoutParameters& layout);
