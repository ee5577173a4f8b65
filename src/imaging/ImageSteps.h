#pragma once
// The steps of the image correction pipeline and of the batch image step: lookup tables, filters,
// colour conversions, light fall-off, text and correlation. Steps are plain values; a list of them
// is a TImageStepList. Every Apply* reads the input and writes the output, which the caller made
// with the input's size (in the format of ImageStepOutputFormat); 0 success, else a status:
// 5001 pixel format refused, 5002 bad parameter, 5003 missing image, 3004 missing structuring
// picture, 1000 aborted; a missing input or output returns 0 and writes nothing.

#include "AlgorithmParameters.h"
#include "Histograms.h"
#include "MeasureProgress.h"
#include "Orientation.h"
#include "StatusCodes.h"
#include "Utilities.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

class TmcmImage;

using TStepTable = std::array<std::uint8_t, 256>;

// Channel set of the lookup-table builder.
enum TLutChannel : std::uint8_t { lcIntensity = 1, lcRed = 2, lcGreen = 4, lcBlue = 8, lcAll = 15 };

// Codes of the step kinds (stored in the batch presets as well).
inline constexpr int kLookupMethodCount = 15;  // LookupMethodNames
inline constexpr int kFilterMethodCount = 20;  // FilterMethodNames
inline constexpr int kColorModeCount = 9;      // ColorModeNames
inline constexpr int kTextCornerCount = 5;     // 0 free position, 1..4 top left, top right, bottom left, bottom right
inline constexpr int kFilterSizeMax = 255;     // filter size edit 1..255
inline constexpr int kFilterThresholdLimit = 255;  // threshold edit -255..255
inline constexpr int kStepsMin = 2;            // Nsteps 2..256
inline constexpr int kStepsMax = 256;

// Status of a colour mode the picture's format does not take, and its message.
inline constexpr int kStepFormatRefused = Status::PixelFormatRefused;
inline constexpr int kStepBadParameter = Status::BadParameter;
inline constexpr int kStepNoStructuring = Status::NoTemplate;
extern const QString kStepFormatRefusedText;  // "Operation not allowed for this image type"

struct TImageFunction {
    QString Name;
};

struct TFuncLookupTable : TImageFunction {
    double Gain = 1;
    double Offset = 0;
    double Gamma = 1;
    int Gmin = 0;
    int Gmax = 255;
    int Nsteps = 256;
    int BackRed = 0;
    int BackGreen = 0;
    int BackBlue = 0;
    TStepTable Red{};  // identity at start
    TStepTable Green{};
    TStepTable Blue{};
    std::uint8_t LUTmethod = 0;
    TFuncLookupTable();
};

struct TFuncFilter : TImageFunction {
    std::uint8_t FilterMethod = 0;
    int FilterEffect = 0;     // 0..2
    int FilterSize = 3;
    int FilterThreshold = 0;
    double NoiseLevel = 0;    // grey values
    bool GaussianNoise = false;
};

struct TFuncColorMode : TImageFunction {
    std::uint8_t ColorMode = 0;
};

// A font by family name, point size and colour.
struct TTextFont {
    QString Name;
    int Size = 12;
    TColor Color = 0;
};

struct TFuncTextMode : TImageFunction {
    QStringList Lines;
    bool HasFont = false;  // without one the context's default font is used
    TTextFont Font;
    int TextPosX = 0;
    int TextPosY = 0;
    std::uint8_t TextCorner = 0;
    std::uint8_t BrushStyle = 1;  // 0 opaque, 1 transparent
    TColor BackColor = 0;
};

struct TFuncLightFallOff : TImageFunction {
    ImageParameterSet Parameters;  // principal distance and image-to-pixel transformation are used
};

struct TFuncCorrelation : TImageFunction {
    QString TemplateName;               // looked up in TemplateList when Template is nil
    const TmcmImage* Template = nullptr;  // not owned
    double Threshold = 0;
};

using TImageStep = std::variant<TFuncLookupTable, TFuncFilter, TFuncColorMode, TFuncLightFallOff, TFuncTextMode,
                                TFuncCorrelation>;

// One entry of a step list: the caption shown and the step.
struct TImageStepItem {
    QString Caption;
    TImageStep Step;
};
using TImageStepList = std::vector<TImageStepItem>;

// What the steps read beside their own fields.
struct TImageStepContext {
    const AlgorithmParameters* Algorithm = nullptr;  // nil: AlgorithmSettings (FilterMask, FilterFactor, Wallis)
    const TmcmImage* Structuring = nullptr;          // structuring picture of the morphology filters
    TTextFont DefaultFont;                           // text steps without a font; empty name: the application font
    TProgressCallback Progress;                      // percent of the running step; may be empty
};

// The class word of the preset files and the page caption: "Contrast", "Filter", "Color",
// "Light fall-off", "Text", "Correlation".
QString StepClassWord(const TImageStep& step);
QString StepName(const TImageStep& step);
void SetStepName(TImageStep& step, const QString& name);
// Class word, " (", name, ")".
QString StepCaption(const TImageStep& step);
// A text step's name: its first line, trimmed (empty without lines).
QString TextStepName(const TFuncTextMode& step);

// Format of the output picture a step needs for an input of the format.
TmcmImageFormat ImageStepOutputFormat(const TImageStep& step, TmcmImageFormat input);

// The contrast control of the Gain/Offset method (-255..254, held there: 255 has no finite gain):
// gain (c + 255) / 255 below 0, 255 / (255 - c) from 0; and back, Round(255 - 255 / gain) for a gain
// of 1 or more, Round(255 gain - 255) below. Gains run 0..255, offsets (brightness) -255..255.
inline constexpr int kContrastMin = -255;
inline constexpr int kContrastMax = 254;
double GainOfContrast(int contrast);
int ContrastOfGain(double gain);

// Fills the step's tables by the method (above 14 acts as 0); methods 0..7 honour the channel set,
// 8 and 9 take the source's histogram (histogram nil: computed over the whole source; no source:
// tables unchanged). Nsteps below 2 or above 256 is set to 256 first.
void BuildLookupTable(TFuncLookupTable& step, std::uint8_t channels, int method, const TmcmImage* source = nullptr,
                      const HistogramRecord* histogram = nullptr);
// The stretch table of (low, high): 0 below lo = min(254, low), 255 above hi = max(lo + 1, high).
void BuildStepStretchTable(int low, int high, TStepTable& table);

// 24-bit bytes through their channel's table, 8-bit grey through the red table, a palette picture's
// palette; the output may be the input.
int ApplyLookupTableStep(const TFuncLookupTable& step, const TmcmImage* input, TmcmImage* output);
// Methods by FilterMethodNames; effect outside 0..2 (methods 1, 2, 4, 5, 6, 8) or an unknown method
// 5002, as is output == input; morphology without a structuring picture 3004.
int ApplyFilterStep(const TFuncFilter& step, const TmcmImage* input, TmcmImage* output,
                    const TImageStepContext& context = {});
// Modes 0, 3 on 8-bit grey; every mode but 3 on 24-bit; else 5001 and the output untouched.
// 7 RGB -> IHS (red = intensity, green = hue 0..255 for 0..360 degrees, blue = saturation), 8 back;
// with hue in 256 steps a round trip keeps natural colours within 2, bright saturated ones within 4.
int ApplyColorModeStep(const TFuncColorMode& step, const TmcmImage* input, TmcmImage* output);
// Divides every byte by cos^4(theta / 2); 5002 for principal distance 0, 5001 other formats.
int ApplyLightFallOff(const TFuncLightFallOff& step, const TmcmImage* input, TmcmImage* output);
// A copy of the input with the lines written from the corner (0 free at TextPosX/Y, 1..4 the picture's
// corners); a line that would start outside the picture is skipped; palette pictures 5001.
int ApplyTextStep(const TFuncTextMode& step, const TmcmImage* input, TmcmImage* output,
                  const TImageStepContext& context = {});
// The correlation image of the template (5003 when none is found by name either).
int ApplyCorrelationStep(const TFuncCorrelation& step, const TmcmImage* input, TmcmImage* output,
                         const TImageStepContext& context = {});
// Runs the step of its kind.
int ApplyImageStep(const TImageStep& step, const TmcmImage* input, TmcmImage* output,
                   const TImageStepContext& context = {});
