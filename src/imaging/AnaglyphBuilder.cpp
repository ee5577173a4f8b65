/*
 * Turns a left and a right picture into one 24-bit anaglyph, row by row. The area helpers
 * (reduction factor, reduced area, window area) fill an AnaglyphBuildSettings. BuildAnaglyphInto
 * then samples the pictures with those settings: it works out each output column's source column
 * once, and for each row gathers the left and right samples into one buffer of six bytes per
 * pixel, which it hands to MixAnaglyphRow. BuildAnaglyphImage wraps it so that a new picture is
 * handed out only on success, and AnaglyphStatusText turns any failing status into a message.
 */
#include "AnaglyphBuilder.h"

#include "AnaglyphColors.h"
#include "ImageRows.h"
#include "PixelAccess.h"
#include "TmcmImage.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The samples of one picture row at the given columns (plus dx) as blue, green, red triples; black
// where the column or the row lies outside the picture or the picture is off.
void anaglyphGatherRow(const TmcmImage* picture, int y, const std::vector<int>& columns, bool unitStep, int dx,
                       std::uint8_t* out)
{
    const int n = int(columns.size());
    if (!picture || y < 0 || y >= picture->Height()) {
        std::memset(out, 0, size_t(3) * size_t(n));
        return;
    }
    const int w = picture->Width();
    const std::uint8_t* src = picture->ScanLine(y);
    const bool grey = picture->ImageFormat() == IF_GREY8;
    if (unitStep) {
        // Consecutive columns: black before and after the part that lies inside.
        const int x0 = columns[0] + dx;
        // Example: x0 = -3, n = 10, w = 5 gives first = 3 and last = 8, so output columns 0..2 and
        // 8..9 are black and columns 3..7 read source x 0..4.
        const int first = std::clamp(-x0, 0, n);
        // Held at or above first, so last - first is never negative; with x0 = 7 and w = 5 both
        // are 0 and the whole row is black.
        const int last = std::clamp(w - x0, first, n);  // exclusive
        std::memset(out, 0, size_t(3) * size_t(first));
        if (grey) {
            for (int c = first; c < last; ++c) {
                const std::uint8_t g = src[x0 + c];
                out[3 * c] = g;
                out[3 * c + 1] = g;
                out[3 * c + 2] = g;
            }
        } else if (last > first) {
            // A 24-bit row already holds blue, green, red triples, so the inside part is one copy,
            // while grey bytes are spread out one by one.
            std::memcpy(out + 3 * first, src + 3 * (x0 + first), size_t(3) * size_t(last - first));
        }
        std::memset(out + 3 * last, 0, size_t(3) * size_t(n - last));
        return;
    }
    // Steps other than 1 give columns that are not consecutive, so each one is tested against the
    // picture on its own.
    for (int c = 0; c < n; ++c) {
        const int x = columns[size_t(c)] + dx;
        std::uint8_t* p = out + 3 * c;
        if (x < 0 || x >= w) {
            p[0] = p[1] = p[2] = 0;
        } else if (grey) {
            p[0] = p[1] = p[2] = src[x];
        } else {
            const std::uint8_t* s = src + 3 * x;
            p[0] = s[0];
            p[1] = s[1];
            p[2] = s[2];
        }
    }
}

}  // namespace

QString AnaglyphStatusText(int status)
{
    switch (status) {
    case 0:
        return {};
    // The status RunImageRows returns when the abort flag stops the rows.
    case kImageRowsAborted:
        return QStringLiteral("Aborted");
    case kAnaglyphNoPicture:
        return QStringLiteral("No image loaded");
    case kAnaglyphBadFormat:
        return QStringLiteral("Only 8-bit grey and 24-bit colour images can be combined");
    case kAnaglyphTooLarge:
        return QStringLiteral("Output image too large");
    case kAnaglyphWindowOutside:
        return QStringLiteral("The window lies outside the picture");
    default:
        return QStringLiteral("Error ") + QString::number(status);
    }
}

bool AnaglyphFormatSupported(const TmcmImage& picture)
{
    return !picture.IsEmpty() && (picture.ImageFormat() == IF_GREY8 || picture.ImageFormat() == IF_RGB24);
}

bool AnaglyphOutputFits(int width, int height)
{
    return width >= 1 && height >= 1 && double(ImageDataSize(IF_RGB24, width, height)) <= kMaxImageDataSize;
}

int AnaglyphAreaStatus(const AnaglyphBuildSettings& area)
{
    if (area.Width < 1 || area.Height < 1)
        return kAnaglyphWindowOutside;
    return AnaglyphOutputFits(area.Width, area.Height) ? 0 : kAnaglyphTooLarge;
}

int AnaglyphReductionFactor(int leftWidth, int leftHeight)
{
    const double bytes = double(ImageDataSize(IF_RGB24, leftWidth, leftHeight));
    if (bytes <= kMaxImageDataSize)
        return 1;
    // n divides each side, so the output shrinks by about n squared; a picture needing three times
    // the limit gives 3 + 1 = 4.
    return RoundPixel(bytes / kMaxImageDataSize) + 1;
}

AnaglyphBuildSettings AnaglyphReducedArea(int leftWidth, int leftHeight, int n)
{
    AnaglyphBuildSettings s;
    if (leftWidth < 1 || leftHeight < 1)
        return s;
    if (n <= 1) {
        s.Width = leftWidth;
        s.Height = leftHeight;
        return s;
    }
    // Example: 1000 x 700 with n = 3 gives 333 x 233. The steps are the exact ratios (about 3.003
    // and 3.004), not n, so the last output pixel still lands near the picture's far edge.
    s.Width = std::max(1, RoundPixel(double(leftWidth) / n));
    s.Height = std::max(1, RoundPixel(double(leftHeight) / n));
    s.StepX = double(leftWidth) / s.Width;
    s.StepY = double(leftHeight) / s.Height;
    return s;
}

AnaglyphBuildSettings AnaglyphWindowArea(int leftWidth, int leftHeight, const QRect& window)
{
    AnaglyphBuildSettings s;
    // Cut to the picture: a window from (-5, 10) to (2000, 50) on a picture 1000 wide gives x
    // 0..999, Width 1000. When nothing lies inside, Width and Height stay 0, which
    // AnaglyphAreaStatus reports as kAnaglyphWindowOutside.
    const int x0 = std::max(0, window.left());
    const int y0 = std::max(0, window.top());
    const int x1 = std::min(leftWidth - 1, window.right());
    const int y1 = std::min(leftHeight - 1, window.bottom());
    if (x1 < x0 || y1 < y0)
        return s;
    s.OriginX = x0;
    s.OriginY = y0;
    s.Width = x1 - x0 + 1;
    s.Height = y1 - y0 + 1;
    return s;
}

int BuildAnaglyphImage(const TmcmImage* left, const TmcmImage* right, const AnaglyphBuildSettings& settings,
                       const AnaglyphMatrix& matrix, std::unique_ptr<TmcmImage>& result, TevoServices* progress,
                       const std::atomic<bool>* abort)
{
    // Cleared first, so a failing build leaves the caller with nil and not an older picture.
    result.reset();
    auto out = std::make_unique<TmcmImage>();
    const int status = BuildAnaglyphInto(left, right, settings, matrix, *out, progress, abort);
    if (status != 0)
        return status;
    out->SetModified(true);
    result = std::move(out);
    return 0;
}

int BuildAnaglyphInto(const TmcmImage* left, const TmcmImage* right, const AnaglyphBuildSettings& settings,
                      const AnaglyphMatrix& matrix, TmcmImage& out, TevoServices* progress,
                      const std::atomic<bool>* abort)
{
    if (!left || !right || left->IsEmpty() || right->IsEmpty())
        return kAnaglyphNoPicture;
    if (!AnaglyphFormatSupported(*left) || !AnaglyphFormatSupported(*right))
        return kAnaglyphBadFormat;
    if (!AnaglyphOutputFits(settings.Width, settings.Height))
        return kAnaglyphTooLarge;
    // A picture already 24-bit and of the output size is reused as it is; any other is recreated.
    if (out.ImageFormat() != IF_RGB24 || out.Width() != settings.Width || out.Height() != settings.Height) {
        // A failed allocation is reported as the too-large status.
        if (!out.Create(settings.Width, settings.Height, IF_RGB24))
            return kAnaglyphTooLarge;
    }

    const int n = settings.Width;
    std::vector<int> columns(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
        columns[size_t(c)] = settings.OriginX + RoundPixel(settings.StepX * c);
    // The exact comparison picks the contiguous path only when the columns really are consecutive.
    const bool unitStep = settings.StepX == 1.0;
    // A picture switched off is passed as nil, which the gathering turns into black.
    const TmcmImage* leftUsed = settings.UseLeft ? left : nullptr;
    const TmcmImage* rightUsed = settings.UseRight ? right : nullptr;
    TmcmImage* target = &out;
    return RunImageRows(
        settings.Height,
        [&](int r) {
            // Per row so that rows can run on any thread; not zeroed, the gathering writes every byte.
            const auto samples = std::make_unique_for_overwrite<std::uint8_t[]>(size_t(6) * size_t(n));
            const int y = settings.OriginY + RoundPixel(settings.StepY * r);
            anaglyphGatherRow(leftUsed, y + settings.LeftY, columns, unitStep, settings.LeftX, samples.get());
            anaglyphGatherRow(rightUsed, y + settings.RightY, columns, unitStep, settings.RightX,
                              samples.get() + 3 * n);
            // The first 3n bytes of the buffer hold the left samples and the next 3n the right
            // ones; the mix writes the output row r directly.
            MixAnaglyphRow(matrix, samples.get(), samples.get() + 3 * n, target->ScanLine(r), n);
        },
        progress, abort, settings.ProgressStep);
}
