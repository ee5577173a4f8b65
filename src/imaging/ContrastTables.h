#pragma once
// Look-up tables of the contrast bar: brightness/contrast, gamma, threshold, positive, negative,
// histogram stretch and equalisation, false colour; each action writes only the tables of the chosen
// channel(s), so single-channel adjustments accumulate. ApplyLookupTables maps a picture (or one
// rectangle of it) through the tables in one pass over its rows, on several threads.

#include "Histograms.h"

#include <array>
#include <cstdint>

class QRect;
class QPoint;
class TmcmImage;

using LookupTable = std::array<std::uint8_t, 256>;

// Channel choice of the bar: 4 all (start), 1 red, 2 green, 3 blue.
enum ContrastChannel : std::uint8_t { ccRed = 1, ccGreen = 2, ccBlue = 3, ccAll = 4 };

struct TLookupTables {
    LookupTable R{};
    LookupTable G{};
    LookupTable B{};
    TLookupTables();  // the identity
};

// The slider positions (contrast 0..100, brightness 0..100, gamma 0..50, threshold 0..100).
struct TContrastSliders {
    int Contrast = 50;
    int Brightness = 50;
    int Gamma = 10;
    int Threshold = 50;
};

// Actions of the bar.
enum ContrastAction : int {
    caFalseColor = -1,
    caBrightnessContrast = 0,
    caGamma = 1,
    caThreshold = 2,
    caPositive = 3,
    caNegative = 4,
    caStretch = 5,
    caEqualize = 6,
};

// Slider positions to values. The contrast stops at 254 (255 has no finite gain), the gamma at 0.1.
int ContrastOfPosition(int position);    // position * 510 div 100 - 255, at most 254
int BrightnessOfPosition(int position);  // position * 510 div 100 - 255
double GammaOfPosition(int position);    // position / 10, at least 0.1
int ThresholdOfPosition(int position);   // position * 255 div 100

void IdentityLut(LookupTable& table);
// Entry i := round(i * g + b) with g = 255 / (255 - c) for c >= 0, else (c + 255) / 255.
void BrightnessContrastLut(int contrast, int brightness, LookupTable& table);
// Entry i := round(255 * (i / 255) ^ (1 / gamma)); gamma below 0.1 counts as 0.1.
void GammaLut(double gamma, LookupTable& table);
// 0 up to t, 255 above.
void ThresholdLut(int t, LookupTable& table);
void NegativeLut(LookupTable& table);
// The channel's minimum .. maximum stretched onto 0 .. 255.
void StretchLut(const HistogramChannel& channel, LookupTable& table);
// The cumulated frequencies (single precision, as the sums grow) times 255.
void EqualizeLut(const HistogramChannel& channel, LookupTable& table);

// The table into the tables of the channel(s).
void StoreLut(TLookupTables& tables, std::uint8_t channel, const LookupTable& table);

// Builds the action's tables into `tables` for the selected channel(s). Stretch and equalisation need
// the histogram of the picture in `format` (each channel's table from its own block, an 8-bit grey
// picture's from block 0); without it they change nothing and return false. False colour takes the
// palette entries of the colour map with threshold 127 and the two colours.
bool BuildLookupAction(int action, const TContrastSliders& sliders, std::uint8_t channel,
                       const HistogramRecord* histogram, TmcmImageFormat format, int colorMap, unsigned colorLeft,
                       unsigned colorRight, TLookupTables& tables);

// Maps the source's rectangle (clipped to it) through the tables into the target with its top-left
// corner at `at` (clipped to the target). 8-bit grey uses the R table; 24-bit colour the table of each
// byte's channel; an 8-bit palette picture copies its bytes and maps its palette. The formats of
// source and target must agree (false otherwise, nothing written). Source and target may be the same
// picture. threads 0 uses every core; 1 stays on the calling thread.
bool ApplyLookupTables(const TmcmImage& source, const QRect& rect, TmcmImage& target, const QPoint& at,
                       const TLookupTables& tables, int threads = 0);
