/*
 * Implements the image scale frame's arithmetic. Each entry point checks its inputs, writes the
 * distances it owns into the shared state and then calls RecomputeImageScale, which rederives m,
 * its decimals, the GSD and h from them. When an entry point returns false, the state is left
 * unchanged. The table helpers average the stored entries, compute sample deviations and turn them
 * into text.
 */
#include "ImageScaleRules.h"

#include "StringUnit.h"
#include "Units.h"

#include <algorithm>
#include <cmath>

namespace {
// Both length edits (s', S and c) must lie inside this closed range.
constexpr double kImageScaleMinLength = 0.00001;
constexpr double kImageScaleMaxLength = 1e30;

bool imageScaleLengthValid(double value)
{
    return value >= kImageScaleMinLength && value <= kImageScaleMaxLength;
}
}  // namespace

void RecomputeImageScale(TImageScaleState& state, bool hasImage, double pixelSize)
{
    // m = S / s'. An s' of zero or less gives 1 instead of a division. For example, S = 50 and s'
    // = 10 give m = 5 with 2 decimals, while s' = 100 gives 0.5 with 6 decimals.
    state.Scale = state.ImageDistance > 0.0 ? state.ObjectDistance / state.ImageDistance : 1.0;
    state.ScaleDecimals = state.Scale >= 1.0 ? 2 : 6;
    state.HasGsd = hasImage;
    state.Gsd = hasImage ? state.Scale * pixelSize : 0.0;
    // c is stored as its absolute value, so h comes out non-negative. For example, m = 5 and c =
    // 35 give h = 175.
    state.PrincipalDistance = std::fabs(state.PrincipalDistance);
    state.ImagingDistance = std::fabs(state.Scale * state.PrincipalDistance);
}

bool MetricDistanceFromPixels(TImageScaleState& state, double pixelSize)
{
    // Mends a metric distance of 0 mm (and a scale number of 1) from an image without a pixel size.
    if (!(pixelSize > 0.0))
        return false;
    // Passes hasImage as true because a positive pixel size is taken as meaning an image is
    // present.
    state.ImageDistance = state.PixelDistance * pixelSize;
    RecomputeImageScale(state, true, pixelSize);
    return true;
}

bool CalculateMetricDistance(TImageScaleState& state, double pixelDistance, bool hasImage, double pixelSize)
{
    // Mends a metric distance of 0 mm from an image without a pixel size: the typed s is not taken either.
    if (!hasImage || !(pixelSize > 0.0))
        return false;
    // s is written only after both checks pass. MetricDistanceFromPixels cannot fail here, since
    // the pixel size is already known to be positive.
    state.PixelDistance = pixelDistance;
    return MetricDistanceFromPixels(state, pixelSize);
}

bool CalculateImageScale(TImageScaleState& state, double imageDistance, double objectDistance, bool hasImage,
                         double pixelSize)
{
    if (!hasImage || !imageScaleLengthValid(imageDistance) || !imageScaleLengthValid(objectDistance))
        return false;
    state.ImageDistance = imageDistance;
    state.ObjectDistance = objectDistance;
    RecomputeImageScale(state, hasImage, pixelSize);
    return true;
}

bool CalculateImagingDistance(TImageScaleState& state, double principalDistance, bool hasImage, double pixelSize)
{
    if (!imageScaleLengthValid(principalDistance))
        return false;
    state.PrincipalDistance = principalDistance;
    RecomputeImageScale(state, hasImage, pixelSize);
    return true;
}

bool TakePickedImageDistance(TImageScaleState& state, double imageDistance, double pixelSize)
{
    // Mends s = s' / 0, an infinite pixel distance.
    if (!(pixelSize > 0.0))
        return false;
    state.ImageDistance = imageDistance;
    // Converts back to pixels. For example, s' = 2.4 mm with a pixel size of 0.006 mm gives s =
    // 400.
    state.PixelDistance = imageDistance / pixelSize;
    RecomputeImageScale(state, true, pixelSize);
    return true;
}

bool TakeImageScaleDistance(TImageScaleState& state, bool takeOver, double pixelDistance, double imageDistance,
                            bool hasImage, double pixelSize)
{
    if (!takeOver)
        return false;
    state.PixelDistance = pixelDistance;
    state.ImageDistance = imageDistance;
    RecomputeImageScale(state, hasImage, pixelSize);
    return true;
}

TImageScaleSummary SummarizeImageScaleTable(const std::vector<TImageScaleEntry>& table)
{
    TImageScaleSummary s;
    // An empty table returns all zeros, so the division by n below never sees zero.
    const auto n = static_cast<double>(table.size());
    if (table.empty())
        return s;
    for (const TImageScaleEntry& e : table) {
        s.MeanScale += e.Scale;
        s.MeanGsd += e.Gsd;
    }
    s.MeanScale /= n;
    s.MeanGsd /= n;
    // With a single entry the deviations stay 0, because dividing by n - 1 would divide by zero.
    if (table.size() < 2)
        return s;
    double sumScale = 0.0, sumGsd = 0.0;
    for (const TImageScaleEntry& e : table) {
        sumScale += (e.Scale - s.MeanScale) * (e.Scale - s.MeanScale);
        sumGsd += (e.Gsd - s.MeanGsd) * (e.Gsd - s.MeanGsd);
    }
    // Sample standard deviation. For example, scales 4 and 6 give a mean of 5, squared deviations
    // summing to 2, and sqrt(2 / 1) ≈ 1.414.
    s.DeviationScale = std::sqrt(sumScale / (n - 1.0));
    s.DeviationGsd = std::sqrt(sumGsd / (n - 1.0));
    return s;
}

QString ImageScaleText(const TImageScaleState& state, double scale)
{
    return FloatToText(0, state.ScaleDecimals, scale);
}

TImageScaleTableText ImageScaleTableTexts(const TImageScaleState& state, int objectUnit, int objectDecimals)
{
    TImageScaleTableText t;
    const int n = static_cast<int>(state.Table.size());
    // One header row plus one row per entry, but never fewer than 2, so an empty table still has
    // one body row.
    t.RowCount = std::max(2, n + 1);
    auto length = [&](double v, int decimals) { return FormatValueUnit(v, LengthFamily, objectUnit, 0, decimals, true); };
    for (const TImageScaleEntry& e : state.Table) {
        t.Scales.push_back(ImageScaleText(state, e.Scale));
        t.Gsds.push_back(length(e.Gsd, objectDecimals));
    }
    const TImageScaleSummary s = SummarizeImageScaleTable(state.Table);
    t.MeanScale = ImageScaleText(state, s.MeanScale);
    t.MeanGsd = length(s.MeanGsd, objectDecimals);
    // The deviation gets one decimal more than the scale values.
    t.DeviationScale = QStringLiteral("±") + FloatToText(0, state.ScaleDecimals + 1, s.DeviationScale);
    // Exponent forms (negative decimals) keep their own form.
    t.DeviationGsd = QStringLiteral("±") + length(s.DeviationGsd, objectDecimals < 0 ? objectDecimals : objectDecimals + 1);
    return t;
}
