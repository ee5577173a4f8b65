/*
 * Carries out the steps of the image-processing list, each an alternative of the TImageStep
 * variant, through ApplyImageStep, which dispatches on the variant's index to one function per
 * kind. Every Apply function takes an input and an output picture and returns 0 or a status; each
 * returns 0 without doing any work when the input is nil or empty or the output is nil. Most bring
 * the output to the input's size and format first, and some refuse to work in place. Contrast
 * steps are lookup tables built by BuildLookupTable and applied in row bands. Filters and colour
 * modes write new pixels, text is blended into a copy, light fall-off divides by a cos^4 factor,
 * and correlation looks up its template by name when none is attached.
 */
#include "ImageSteps.h"

#include "ContrastTables.h"
#include "Correlation.h"
#include "ImageFilters.h"
#include "PixelAccess.h"
#include "StandardFilters.h"
#include "StatusCodes.h"
#include "TemplateList.h"
#include "Transform2D.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <cmath>

const QString kStepFormatRefusedText = QStringLiteral("Operation not allowed for this image type");

TFuncLookupTable::TFuncLookupTable()
{
    // Identity tables: each channel maps every grey value to itself until a method is built.
    for (int i = 0; i < 256; ++i)
        Red[size_t(i)] = Green[size_t(i)] = Blue[size_t(i)] = std::uint8_t(i);
}

// ---- Names ---------------------------------------------------------------------------------

QString StepClassWord(const TImageStep& step)
{
    // The order must match the alternatives of TImageStep, the same index order ApplyImageStep
    // dispatches on: 0 is the lookup-table (contrast) step and 5 the correlation step.
    static const char* const words[] = {"Contrast", "Filter", "Color", "Light fall-off", "Text", "Correlation"};
    return QString::fromLatin1(words[step.index()]);
}

QString StepName(const TImageStep& step)
{
    // Every alternative has a Name member, which the generic lambda reads.
    return std::visit([](const auto& s) { return s.Name; }, step);
}

void SetStepName(TImageStep& step, const QString& name)
{
    std::visit([&](auto& s) { s.Name = name; }, step);
}

QString StepCaption(const TImageStep& step)
{
    // A filter step named Sharp gives "Filter (Sharp)".
    return StepClassWord(step) + QStringLiteral(" (") + StepName(step) + QLatin1Char(')');
}

QString TextStepName(const TFuncTextMode& step)
{
    return step.Lines.isEmpty() ? QString() : step.Lines.first().trimmed();  // names are read back trimmed
}

TmcmImageFormat ImageStepOutputFormat(const TImageStep& step, TmcmImageFormat input)
{
    // Modes 1, 2 and 4 to 6 (weighted grey, mean grey and the single red, green or blue channel,
    // as ApplyColorModeStep computes them) give 8-bit grey, and mode 3 expands grey to 24-bit. The
    // IHS modes 7 and 8, like any other mode, keep the input's format. A correlation step always
    // yields grey.
    if (const auto* color = std::get_if<TFuncColorMode>(&step)) {
        switch (color->ColorMode) {
        case 1: case 2: case 4: case 5: case 6:
            return IF_GREY8;
        case 3:
            return IF_RGB24;
        default:
            return input;
        }
    }
    if (std::holds_alternative<TFuncCorrelation>(step))
        return IF_GREY8;
    return input;
}

// ---- Lookup tables -------------------------------------------------------------------------

double GainOfContrast(int contrast)
{
    const int c = std::clamp(contrast, kContrastMin, kContrastMax);
    // Negative contrast gives a gain below 1 and positive contrast a gain above 1: -51 gives 204 /
    // 255 = 0.8, 0 gives 1, and 51 gives 255 / 204 = 1.25.
    return c < 0 ? (c + 255) / 255.0 : 255.0 / (255 - c);
}

int ContrastOfGain(double gain)
{
    // Infinities map to the ends of the range; NaN fails both tests and lands on kContrastMin.
    if (!std::isfinite(gain))
        return gain > 0 ? kContrastMax : kContrastMin;
    // Held before rounding: a gain far below 0 went past the integers and came back as any contrast.
    const double c = gain >= 1 ? 255 - 255 / gain : 255 * gain - 255;
    // This inverts GainOfContrast: gain 1.25 gives 255 - 204 = 51, and gain 0.8 gives 204 - 255 =
    // -51.
    return RoundPixel(std::clamp(c, double(kContrastMin), double(kContrastMax)));
}

namespace {

int imageStepClamp(double v)
{
    if (!(v > 0))  // NaN as well
        return 0;
    return v >= 255 ? 255 : RoundPixel(v);
}

void imageStepStepsTable(int n, TStepTable& t)
{
    // The table has n bands of d = 256 / n input values each, and the output rises by c =
    // round(256 / (n - 1)) per band, capped at 255. For n = 4: d = 64 and c = 85, so the bands
    // give 0, 85, 170 and 255.
    const int c = RoundPixel(256.0 / (n - 1));
    const int d = 256 / n;
    int v = -c;
    for (int i = 0; i < 256; ++i) {
        if (i % d == 0)
            v += c;
        if (v > 255)
            v = 255;
        t[size_t(i)] = std::uint8_t(v);
    }
}

}  // namespace

void BuildStepStretchTable(int low, int high, TStepTable& table)
{
    // lo is at most 254 and hi is above lo, so the divisor hi - lo is never zero; values in
    // between map linearly: with lo 50 and hi 200, the value 110 becomes 60 * 255 / 150 = 102.
    const int lo = std::min(254, low);
    const int hi = std::max(lo + 1, high);
    for (int i = 0; i < 256; ++i) {
        if (i < lo)
            table[size_t(i)] = 0;
        else if (i > hi)
            table[size_t(i)] = 255;
        else
            table[size_t(i)] = std::uint8_t(std::clamp(RoundPixel((i - lo) * 255.0 / (hi - lo)), 0, 255));
    }
}

void BuildLookupTable(TFuncLookupTable& step, std::uint8_t channels, int method, const TmcmImage* source,
                      const HistogramRecord* histogram)
{
    // An unknown method falls back to 0 (identity) and a step count out of range to kStepsMax; the
    // method actually used is stored back in the step.
    if (method < 0 || method >= kLookupMethodCount)
        method = 0;
    if (step.Nsteps < kStepsMin || step.Nsteps > kStepsMax)
        step.Nsteps = kStepsMax;
    step.LUTmethod = std::uint8_t(method);
    // Methods 0 to 7 map each value i on its own: 1 inverts, 2 thresholds at Gmin, 3 keeps the
    // band Gmin..Gmax, 6 applies gain and offset, and 7 applies gamma as i^(1/Gamma). Methods 4
    // and 5 overwrite the filled table afterwards.
    if (method <= 7) {
        TStepTable t{};
        for (int i = 0; i < 256; ++i) {
            int v = i;
            switch (method) {
            case 1: v = 255 - i; break;
            case 2: v = i < step.Gmin ? 0 : 255; break;
            case 3: v = (i >= step.Gmin && i <= step.Gmax) ? 255 : 0; break;
            case 6: v = imageStepClamp(i * step.Gain + step.Offset); break;
            case 7: v = imageStepClamp(255.0 * std::pow(i / 255.0, 1.0 / step.Gamma)); break;
            default: break;
            }
            t[size_t(i)] = std::uint8_t(v);
        }
        if (method == 4)
            imageStepStepsTable(step.Nsteps, t);
        else if (method == 5)
            BuildStepStretchTable(step.Gmin, step.Gmax, t);
        // The one table goes to each selected channel, and lcIntensity selects all three; a
        // channel that is not selected keeps its previous table.
        if (channels & (lcRed | lcIntensity))
            step.Red = t;
        if (channels & (lcGreen | lcIntensity))
            step.Green = t;
        if (channels & (lcBlue | lcIntensity))
            step.Blue = t;
        return;
    }
    // Method 8 stretches each channel between its histogram minimum and maximum, and method 9
    // equalizes; both need the source, and without one every table stays as it was. A histogram
    // passed in spares a pass over the whole picture.
    if (method == 8 || method == 9) {
        if (!source || source->IsEmpty())
            return;
        const TmcmImageFormat format = source->ImageFormat();
        HistogramRecord own;
        if (!histogram) {
            ComputeHistograms(source, QRect(0, 0, source->Width(), source->Height()), 0, own);
            histogram = &own;
        }
        const HistogramRecord& h = *histogram;
        if (method == 8) {
            // A grey picture has block 0 only (its other blocks would give a threshold): every table from it.
            TStepTable* tables[3] = {&step.Red, &step.Green, &step.Blue};
            for (size_t c = 0; c < 3; ++c) {
                const HistogramChannel& block = h[HistogramBlock(format, c)];
                BuildStepStretchTable(block.HistMin, block.HistMax, *tables[c]);
            }
            return;
        }
        // Equalization runs only for 8-bit grey and 24-bit colour; for grey only the red table is
        // rebuilt, from block 0.
        if (format != IF_GREY8 && format != IF_RGB24)
            return;
        EqualizeLut(h[0], step.Red);
        if (!HistogramIsGrey(format)) {
            EqualizeLut(h[1], step.Green);
            EqualizeLut(h[2], step.Blue);
        }
        return;
    }
    if (method >= 10 && method <= 12) {
        // Methods 10 to 12 fill all three tables from palette number method - 10, split from the
        // packed colour that GetPaletteColor returns.
        for (int i = 0; i < 256; ++i) {
            int r = 0, g = 0, b = 0;
            SplitColorRGB(GetPaletteColor(i, method - 10, 127, 0, 0), r, g, b);
            step.Red[size_t(i)] = std::uint8_t(r);
            step.Green[size_t(i)] = std::uint8_t(g);
            step.Blue[size_t(i)] = std::uint8_t(b);
        }
        return;
    }
    if (method == 14) {
        // Method 14 fills each table with one value, a background channel clamped to a byte, so
        // every pixel takes that colour.
        step.Red.fill(std::uint8_t(std::clamp(step.BackRed, 0, 255)));
        step.Green.fill(std::uint8_t(std::clamp(step.BackGreen, 0, 255)));
        step.Blue.fill(std::uint8_t(std::clamp(step.BackBlue, 0, 255)));
    }
    // 13 free-hand: the tables stay as drawn.
}

namespace {

bool imageStepUsable(const TmcmImage* input, const TmcmImage* output)
{
    // This is the case that makes every Apply function return 0 without work.
    return input && output && !input->IsEmpty();
}

// The output takes the input's size and format when it does not have them.
bool imageStepPrepareLike(const TmcmImage& input, TmcmImage& output, TmcmImageFormat format)
{
    // An output that already matches is kept, so in-place and reused outputs are not recreated; a
    // Create failure becomes Status::NoPicture.
    if (output.Width() == input.Width() && output.Height() == input.Height() && output.ImageFormat() == format)
        return true;
    if (!output.Create(input.Width(), input.Height(), format))
        return false;
    // A palette picture takes the input's palette so its indices keep their colours.
    if (format == IF_PAL8)
        output.SetPalette(input.Palette());
    return true;
}

}  // namespace

int ApplyLookupTableStep(const TFuncLookupTable& step, const TmcmImage* input, TmcmImage* output)
{
    if (!imageStepUsable(input, output))
        return 0;
    // An in-place run skips the resize and writes the tables over the same pixels.
    if (input != output && !imageStepPrepareLike(*input, *output, input->ImageFormat()))
        return Status::NoPicture;
    TLookupTables tables;
    tables.R = step.Red;
    tables.G = step.Green;
    tables.B = step.Blue;
    const int width = input->Width();
    // A palette picture is handled in one call over the whole picture; any other format runs in
    // row bands, each band writing only its own rows.
    if (input->ImageFormat() == IF_PAL8) {
        if (!ApplyLookupTables(*input, QRect(0, 0, width, input->Height()), *output, QPoint(0, 0), tables))
            return kStepFormatRefused;
        return 0;
    }
    // Bands of rows on the filters' threads, which stay alive between steps.
    std::atomic<bool> refused{false};
    const int status = RunFilterRows(input->Height(), [&](int begin, int end) {
        if (!ApplyLookupTables(*input, QRect(0, begin, width, end - begin), *output, QPoint(0, begin), tables, 1))
            refused = true;
    });
    // refused is atomic because the bands run on several threads; a refusal by any band refuses
    // the whole step, ahead of RunFilterRows' status.
    if (refused)
        return kStepFormatRefused;
    return status;
}

// ---- Filters -------------------------------------------------------------------------------

int ApplyFilterStep(const TFuncFilter& step, const TmcmImage* input, TmcmImage* output,
                    const TImageStepContext& context)
{
    if (!imageStepUsable(input, output))
        return 0;
    if (input == output)
        return kStepBadParameter;  // the neighbourhood filters need a separate output
    // The context's parameters win over the global AlgorithmSettings.
    const AlgorithmParameters& alg = context.Algorithm ? *context.Algorithm : AlgorithmSettings;
    const TProgressCallback& progress = context.Progress;
    const QRect whole(0, 0, input->Width(), input->Height());
    const int n = step.FilterSize;
    const int effect = step.FilterEffect;
    const int method = step.FilterMethod;
    // An effect outside 0..2 (only from a preset file) is a failure: run as nothing with the engine's
    // last code, often 0, it passed an unfiltered picture as filtered.
    if ((method == 1 || method == 2 || method == 4 || method == 5 || method == 6 || method == 8) &&
        (effect < 0 || effect > 2))
        return kStepBadParameter;
    // Methods 1 to 7 and 13 to 16 get an output prepared to the input's size and format; the
    // remaining methods are handed the output as it is.
    const bool ownFilter = (method >= 1 && method <= 7) || (method >= 13 && method <= 16);
    if (ownFilter && !imageStepPrepareLike(*input, *output, input->ImageFormat()))
        return Status::NoPicture;
    // The one intermediate picture of the two-pass methods.
    auto twoPasses = [&](auto first, auto second) {
        TmcmImage between(input->Width(), input->Height(), input->ImageFormat());
        if (between.IsEmpty())
            return Status::NoPicture;
        if (input->ImageFormat() == IF_PAL8)
            between.SetPalette(input->Palette());
        const int status = first(input, &between);
        // A failed first pass is the result: passed on, its blank picture came out as a success.
        return status != 0 ? status : second(&between, output);
    };
    switch (method) {
    case 0:
        output->Assign(*input);
        return 0;
    case 1: {
        // Effect 0 uses size n, effect 1 uses n + 2, and effect 2 uses two passes of n + 2: with n
        // = 3 that is 3, 5, or 5 twice.
        const int size = effect == 0 ? n : n + 2;
        if (effect < 2)
            return MeanFilter(input, output, size, progress);
        auto mean = [&](const TmcmImage* s, TmcmImage* d) { return MeanFilter(s, d, size, progress); };
        return twoPasses(mean, mean);
    }
    case 2:
        // The Gauss size grows by 2 per effect level: n = 3 gives 3, 5 or 7.
        return GaussFilter(input, output, n + 2 * effect, progress);
    case 3:
        return MedianFilter(input, output, n, progress);
    case 4:
        return SharpenFilter(input, output, effect, progress);
    case 5:
        return EdgeFilter(input, output, effect, n, progress);
    case 6:
        return EnhancedEdgeFilter(input, output, effect, n, progress);
    case 7: {
        // Held to the mask: "FilterSize" from a parameter file is unbounded and read outside the mask.
        const int h = std::clamp(alg.FilterSize, 1, 2 * AlgorithmParameters::FilterMaskHalf + 1) / 2;
        // Halving the clamped size always gives an odd kernel: FilterSize 4 gives h = 2 and a 5 x
        // 5 kernel; the mask entries are read with row and column offsets from -h to h.
        const int size = 2 * h + 1;
        std::vector<int> kernel(size_t(size) * size);
        for (int r = -h; r <= h; ++r)
            for (int c = -h; c <= h; ++c)
                kernel[size_t((h + r) * size + (h + c))] = alg.Mask(r, c);
        return KernelFilter(input, output, kernel, size, alg.FilterFactor, 0, false, progress);
    }
    case 8: {
        // The Wallis window is FilterSize for effect 0, and a fixed 15 or 25 for effects 1 and 2.
        const int window = effect == 0 ? n : (effect == 1 ? 15 : 25);
        return WallisFilter(input, output, whole, window, alg.WallisMean, alg.WallisSigma, alg.WallisB,
                            alg.WallisC, progress);
    }
    case 9:
    case 10:
    case 11:
    case 12: {
        const TmcmImage* s = context.Structuring;
        if (!s || s->IsEmpty())
            return kStepNoStructuring;
        // Method 9 dilates with the threshold raised by 255, 10 erodes, 11 erodes then dilates
        // (opening), and 12 dilates then erodes (closing), all with the context's structuring
        // picture over the whole image.
        const int t = step.FilterThreshold;
        auto dilate = [&](const TmcmImage* a, TmcmImage* b) { return GreyMorphology(a, b, s, whole, t, 0, progress); };
        auto erode = [&](const TmcmImage* a, TmcmImage* b) { return GreyMorphology(a, b, s, whole, t, 1, progress); };
        if (method == 9)
            return GreyMorphology(input, output, s, whole, t + 255, 0, progress);
        if (method == 10)
            return erode(input, output);
        return method == 11 ? twoPasses(erode, dilate) : twoPasses(dilate, erode);
    }
    case 13:
        return MinimumFilter(input, output, n, progress);
    case 14:
        return MaximumFilter(input, output, n, progress);
    case 15:
    case 16: {
        auto minimum = [&](const TmcmImage* a, TmcmImage* b) { return MinimumFilter(a, b, n, progress); };
        auto maximum = [&](const TmcmImage* a, TmcmImage* b) { return MaximumFilter(a, b, n, progress); };
        // Method 15 takes the minimum then the maximum, and method 16 the maximum then the
        // minimum, with an intermediate picture between the passes.
        return method == 15 ? twoPasses(minimum, maximum) : twoPasses(maximum, minimum);
    }
    case 17:
        // GaussianNoise chooses noise kind 0, otherwise kind 1.
        return AddGaussianNoise(input, output, whole, step.NoiseLevel, step.GaussianNoise ? 0 : 1, progress);
    case 18:
        return AdaptiveContrast(input, output, whole, n, step.FilterThreshold, progress);
    case 19:
        return BlockStretching(input, output, whole, n, step.FilterThreshold, progress);
    default:
        return kStepBadParameter;
    }
}

// ---- Colour modes --------------------------------------------------------------------------

namespace {

constexpr double kImageStepTwoPi = 6.283185307179586;

// Intensity, hue (0..2 pi) and saturation of the usual intensity-hue-saturation model.
void imageStepIhsFromRgb(double r, double g, double b, double& i, double& h, double& s)
{
    i = (r + g + b) / 3;
    const double mn = std::min({r, g, b});
    // Black (i = 0) is given saturation 0, which also avoids dividing by zero.
    s = i > 0 ? 1 - mn / i : 0;
    const double num = 0.5 * ((r - g) + (r - b));
    const double den = std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
    // A grey pixel (r = g = b) makes den 0, and its hue is set to 0.
    if (den <= 1e-12) {
        h = 0;
        return;
    }
    // The clamp keeps rounding from pushing the ratio past ±1, where acos would give NaN.
    const double theta = std::acos(std::clamp(num / den, -1.0, 1.0));
    // Hue goes past pi when blue exceeds green: pure blue (0, 0, 255) gives num -127.5 and den
    // 255, so theta = 2 pi / 3 and h = 4 pi / 3.
    h = b <= g ? theta : kImageStepTwoPi - theta;
}

void imageStepRgbFromIhs(double i, double h, double s, double& r, double& g, double& b)
{
    const double third = kImageStepTwoPi / 3;
    // Each third of the hue circle has one channel at i(1 - s) and one from the cosine ratio; the
    // third channel makes the mean equal to i.
    auto rise = [&](double a) { return i * (1 + s * std::cos(a) / std::cos(kImageStepTwoPi / 6 - a)); };
    if (h < third) {
        b = i * (1 - s);
        r = rise(h);
        g = 3 * i - r - b;
    } else if (h < 2 * third) {
        r = i * (1 - s);
        g = rise(h - third);
        b = 3 * i - r - g;
    } else {
        g = i * (1 - s);
        b = rise(h - 2 * third);
        r = 3 * i - g - b;
    }
}

std::uint8_t imageStepByte(double v)
{
    return std::uint8_t(std::clamp(RoundPixel(v), 0, 255));
}

}  // namespace

int ApplyColorModeStep(const TFuncColorMode& step, const TmcmImage* input, TmcmImage* output)
{
    if (!imageStepUsable(input, output))
        return 0;
    const int mode = step.ColorMode;
    const TmcmImageFormat f = input->ImageFormat();
    // Grey input allows only modes 0 and 3, and colour input allows every mode below
    // kColorModeCount except 3; palette and other formats are refused.
    const bool allowed = (f == IF_GREY8 && (mode == 0 || mode == 3)) ||
                         (f == IF_RGB24 && mode != 3 && mode >= 0 && mode < kColorModeCount);
    // Refused, not 0: the untouched, blank output went on as done and Start stored it over the picture.
    if (!allowed)
        return kStepFormatRefused;
    if (mode == 0) {
        if (input != output)
            output->Assign(*input);
        return 0;
    }
    // Every mode except 0 writes a differently laid out output from the input, so in-place work is
    // refused.
    if (input == output)
        return kStepBadParameter;
    const TmcmImageFormat target = ImageStepOutputFormat(TImageStep(step), f);
    if (!imageStepPrepareLike(*input, *output, target))
        return Status::NoPicture;
    const int w = input->Width();
    for (int y = 0; y < input->Height(); ++y) {
        const std::uint8_t* s = input->ScanLine(y);
        std::uint8_t* d = output->ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Mode 3 reads its grey input through s[x] instead; p is used only by the 24-bit
            // modes.
            const std::uint8_t* p = s + 3 * x;  // for 24-bit: blue, green, red
            switch (mode) {
            case 1:
                d[x] = imageStepByte(0.2989 * p[2] + 0.5867 * p[1] + 0.1144 * p[0]);
                break;
            case 2:
                // The mean is truncated: (1 + 1 + 2) / 3 gives 1.
                d[x] = std::uint8_t((p[0] + p[1] + p[2]) / 3);
                break;
            case 3:
                d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
                break;
            case 4:
                d[x] = p[2];
                break;
            case 5:
                d[x] = p[1];
                break;
            case 6:
                d[x] = p[0];
                break;
            case 7: {
                double i = 0, h = 0, sat = 0;
                imageStepIhsFromRgb(p[2], p[1], p[0], i, h, sat);
                d[3 * x + 2] = imageStepByte(i);
                // Hue is scaled to 256 steps per turn and wraps a full turn to 0; the output holds
                // intensity in red, hue in green and saturation in blue.
                d[3 * x + 1] = std::uint8_t(RoundPixel(h / kImageStepTwoPi * 256) & 255);
                d[3 * x] = imageStepByte(sat * 255);
                break;
            }
            case 8: {
                double r = 0, g = 0, b = 0;
                // Mode 8 reads the same layout back: red as intensity, green as hue in 256ths of a
                // turn, blue as saturation in 255ths.
                imageStepRgbFromIhs(p[2], p[1] * kImageStepTwoPi / 256, p[0] / 255.0, r, g, b);
                d[3 * x + 2] = imageStepByte(r);
                d[3 * x + 1] = imageStepByte(g);
                d[3 * x] = imageStepByte(b);
                break;
            }
            default:
                break;
            }
        }
    }
    return 0;
}

// ---- Light fall-off ------------------------------------------------------------------------

int ApplyLightFallOff(const TFuncLightFallOff& step, const TmcmImage* input, TmcmImage* output)
{
    if (!imageStepUsable(input, output))
        return 0;
    const TmcmImageFormat f = input->ImageFormat();
    // Refused, not 0: a palette or other picture left the output blank and passed it as done.
    if (f != IF_GREY8 && f != IF_RGB24)
        return kStepFormatRefused;
    const double c = std::fabs(step.Parameters.Interior.Ck);
    // Refused: with c = 0, r / c brightened every pixel fourfold (NaN at the principal point).
    if (!(c > 0) || !std::isfinite(c))
        return kStepBadParameter;
    // The pixel -> image mapping is affine: its value at (0, 0) and its two column vectors.
    ImagePointRecord p0, px, py, q0, qx, qy;
    // Mapping the origin and the two unit vectors through the inverse gives the affine columns
    // once the origin's image is subtracted.
    px.X = 1;
    py.Y = 1;
    const TransParameterSet& T = step.Parameters.ImageToPixel;
    // Refused: without an inverse the pixel positions passed as image coordinates, a meaningless pattern.
    if (!TransformPointAffineInverse(p0, q0, T) || !TransformPointAffineInverse(px, qx, T) ||
        !TransformPointAffineInverse(py, qy, T))
        return kStepBadParameter;
    if (input != output && !imageStepPrepareLike(*input, *output, f))
        return Status::NoPicture;
    // (ax, ay) is the step in image coordinates per column, and (bx, by) the step per row.
    const double ax = qx.X - q0.X, ay = qx.Y - q0.Y, bx = qy.X - q0.X, by = qy.Y - q0.Y;
    const int bpp = input->BytesPerPixel();
    const int w = input->Width();
    return RunRowBlocks(0, input->Height(), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const std::uint8_t* s = input->ScanLine(i);
            std::uint8_t* d = output->ScanLine(i);
            for (int j = 0; j < w; ++j) {
                const double x = q0.X + j * ax + i * bx;
                const double y = q0.Y + j * ay + i * by;
                // atan keeps theta below pi/2, so f4 stays above 1/4 and a pixel gains at most
                // fourfold before the 255 cap. At a radius equal to c, theta = pi/4 and f4 =
                // cos(pi/8)^4 ≈ 0.73, so the pixel brightens by about 1.37.
                const double theta = std::atan(std::hypot(x, y) / c);
                double f4 = std::pow(std::cos(theta / 2), 4);
                if (f4 == 0)
                    f4 = 1;
                for (int k = 0; k < bpp; ++k) {
                    const double v = s[j * bpp + k] / f4;
                    d[j * bpp + k] = std::uint8_t(v >= 255 ? 255 : RoundPixel(v));
                }
            }
        }
    }, {});
}

// ---- Text ----------------------------------------------------------------------------------

int ApplyTextStep(const TFuncTextMode& step, const TmcmImage* input, TmcmImage* output,
                  const TImageStepContext& context)
{
    if (!imageStepUsable(input, output))
        return 0;
    const TmcmImageFormat f = input->ImageFormat();
    // Refused, not 0: other formats cannot take the text and left a blank output passed as done.
    if (f != IF_GREY8 && f != IF_RGB24)
        return kStepFormatRefused;
    if (input != output)
        output->Assign(*input);
    if (step.Lines.isEmpty())
        return 0;
    // The step's own font is used when it has one, otherwise the context's default; an empty name
    // or a size of 0 or less keeps the application font's value.
    TTextFont use = step.HasFont ? step.Font : context.DefaultFont;
    QFont font = QGuiApplication::font();
    if (!use.Name.isEmpty())
        font.setFamily(use.Name);
    if (use.Size > 0)
        font.setPointSize(use.Size);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const int W = output->Width(), H = output->Height();
    const int n = int(step.Lines.size());
    int fr = 0, fg = 0, fb = 0, br = 0, bg = 0, bb = 0;
    SplitColorRGB(use.Color, fr, fg, fb);
    SplitColorRGB(step.BackColor, br, bg, bb);
    for (int k = 0; k < n; ++k) {
        const QString& line = step.Lines[k];
        const int lw = metrics.horizontalAdvance(line);
        int x = 0, y = 0;
        switch (step.TextCorner) {
        // Corner 0 places the text at TextPosX, TextPosY with lines stacked downward; 1 is
        // top-left, 2 top-right, 3 bottom-left and any other value bottom-right. Right-aligned
        // lines end one pixel before the edge.
        case 0: x = step.TextPosX; y = step.TextPosY + k * h; break;
        case 1: x = 0; y = k * h; break;
        case 2: x = W - lw - 1; y = k * h; break;
        case 3: x = 0; y = H - (n - k) * h; break;
        default: x = W - lw - 1; y = H - (n - k) * h; break;
        }
        // A line whose start lies outside the picture is skipped whole; a line that starts inside
        // is clipped at the right and bottom edges by the loops below.
        if (x < 0 || x > W - 1 || y < 0 || y > H - 1 || lw <= 0)
            continue;
        // The line drawn as coverage into its own small picture, then blended into the pixels.
        QImage mask(lw, h, QImage::Format_Grayscale8);
        mask.fill(0);
        {
            QPainter painter(&mask);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, lw, h), Qt::AlignLeft | Qt::AlignTop, line);
        }
        for (int v = 0; v < h && y + v < H; ++v) {
            const uchar* m = mask.constScanLine(v);
            std::uint8_t* d = output->ScanLine(y + v);
            for (int u = 0; u < lw && x + u < W; ++u) {
                // The coverage a blends the foreground over the background. BrushStyle 0 uses
                // BackColor as the background, and any other style keeps the pixels underneath;
                // grey pictures use the mean of each colour.
                const double a = m[u] / 255.0;
                const bool opaque = step.BrushStyle == 0;
                if (f == IF_GREY8) {
                    const double back = opaque ? (br + bg + bb) / 3.0 : d[x + u];
                    d[x + u] = imageStepByte(back + a * ((fr + fg + fb) / 3.0 - back));
                } else {
                    std::uint8_t* p = d + 3 * (x + u);
                    // 24-bit pixels are stored blue, green, red, hence the reversed channel order.
                    const int fore[3] = {fb, fg, fr};
                    const int backs[3] = {bb, bg, br};
                    for (int ch = 0; ch < 3; ++ch) {
                        const double back = opaque ? backs[ch] : p[ch];
                        p[ch] = imageStepByte(back + a * (fore[ch] - back));
                    }
                }
            }
        }
    }
    return 0;
}

// ---- Correlation ---------------------------------------------------------------------------

int ApplyCorrelationStep(const TFuncCorrelation& step, const TmcmImage* input, TmcmImage* output,
                         const TImageStepContext& context)
{
    if (!imageStepUsable(input, output))
        return 0;
    const TmcmImage* templ = step.Template;
    // An attached template wins; otherwise list 0 is searched for TemplateName, and with no match
    // the step fails with Status::NoPicture.
    if (!templ) {
        if (TTemplateList* list = TemplateListOf(0))
            if (TTemplateRecord* record = list->Find(step.TemplateName))
                templ = record->TemplateImage.get();
    }
    if (!templ)
        return Status::NoPicture;
    return ComputeCorrelationImage(input, templ, output, step.Threshold, context.Progress);
}

int ApplyImageStep(const TImageStep& step, const TmcmImage* input, TmcmImage* output, const TImageStepContext& context)
{
    // The index order matches StepClassWord; the default case takes index 5, the correlation step.
    switch (step.index()) {
    case 0: return ApplyLookupTableStep(std::get<0>(step), input, output);
    case 1: return ApplyFilterStep(std::get<1>(step), input, output, context);
    case 2: return ApplyColorModeStep(std::get<2>(step), input, output);
    case 3: return ApplyLightFallOff(std::get<3>(step), input, output);
    case 4: return ApplyTextStep(std::get<4>(step), input, output, context);
    default: return ApplyCorrelationStep(std::get<5>(step), input, output, context);
    }
}
