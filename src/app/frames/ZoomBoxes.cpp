/*
 * Cuts small squares out of images for up to MaxZoomBoxes zoom boxes and keeps each box's picture
 * in step with the project's images. ShowPoint first calls ForgetMissingImages to blank boxes
 * whose image is gone or mismatched. It then hands the position to CutOutZoomBox for each box
 * following the reporting image. A successful cut fills CutOut and puts the same pixels into
 * Source and Display. ApplyBrightnessContrast later rebuilds Display from Source, and
 * ZoomBoxPixelText maps a mouse position on a scaled picture back to a pixel.
 */
#include "ZoomBoxes.h"

#include <QRect>

#include <cmath>

#include "ImageRecord.h"
#include "PixelAccess.h"
#include "ProgramState.h"
#include "TmcmImage.h"
#include "Utilities.h"

// Defined here, not in the header, because destroying or move-assigning the unique_ptr members
// needs TmcmImage complete, and the header only forward-declares it.
TZoomBoxState::TZoomBoxState() = default;
TZoomBoxState::~TZoomBoxState() = default;
TZoomBoxState::TZoomBoxState(TZoomBoxState&&) noexcept = default;
TZoomBoxState& TZoomBoxState::operator=(TZoomBoxState&&) noexcept = default;

int ZoomContrast(int position)
{
    // Scales the track bar range -100..100 to -255..255 with rounding: position 40 gives 102, and
    // -100 gives -255.
    return static_cast<int>(std::lround(position * 2.55));
}

namespace {
// Hides the picture but keeps CutOut and Source; ApplyBrightnessContrast skips the box anyway,
// because Visible is false.
void clearPicture(TZoomBoxState& box)
{
    box.Visible = false;
    box.ShownImage = 0;
    if (box.Display)
        box.Display->Clear();
}
}  // namespace

bool CutOutZoomBox(TZoomBoxState& box, const TmcmImage* picture, double x, double y)
{
    // The square has 2r+1 pixels per side, centred on the rounded point. With r = 10 in a
    // 100-pixel-wide picture, x0 must lie in 10..89, otherwise the box is cleared.
    const int x0 = static_cast<int>(std::nearbyint(x));
    const int y0 = static_cast<int>(std::nearbyint(y));
    const int r = box.HalfSize;
    if (!picture || picture->IsEmpty() || x0 - r < 0 || x0 + r >= picture->Width() || y0 - r < 0 ||
        y0 + r >= picture->Height()) {
        clearPicture(box);
        return false;
    }
    // The buffers are made on first use and reused by every later cut.
    if (!box.CutOut)
        box.CutOut = std::make_unique<TmcmImage>();
    CropImage(picture, box.CutOut.get(), QRect(QPoint(x0 - r, y0 - r), QPoint(x0 + r, y0 + r)));
    if (!box.Source)
        box.Source = std::make_unique<TmcmImage>();
    if (!box.Display)
        box.Display = std::make_unique<TmcmImage>();
    box.Display->Assign(*box.CutOut);
    box.Source->Assign(*box.CutOut);
    box.Visible = true;
    return true;
}

void TZoomBoxes::SetCount(int count, int windowSize)
{
    // Surviving boxes keep their half size, chosen image and picture; only the tail is freed or
    // added.
    count = std::clamp(count, 0, MaxZoomBoxes);
    while (Count() > count)
        boxes_.pop_back();
    while (Count() < count) {
        TZoomBoxState box;
        box.HalfSize = ZoomHalfSizeOnCreate(windowSize);
        boxes_.push_back(std::move(box));
    }
}

void TZoomBoxes::SetWindowSize(int windowSize)
{
    for (TZoomBoxState& box : boxes_)
        box.HalfSize = ZoomHalfSizeOnChange(windowSize);
}

bool TZoomBoxes::ForgetMissingImages()
{
    bool changed = false;
    // Visible boxes whose shown image is no longer in ProjectImages lose their picture.
    for (TZoomBoxState& box : boxes_)
        if (box.Visible && !ProjectImages.Find(QString::number(box.ShownImage))) {
            clearPicture(box);
            changed = true;
        }
    // Cleared, not kept: the box captioned with the chosen image showed another image's pixels and values.
    for (TZoomBoxState& box : boxes_)
        if (box.ImageNumber != 0 && box.Visible && box.ShownImage != box.ImageNumber) {
            clearPicture(box);
            changed = true;
        }
    return changed;
}

bool TZoomBoxes::ShowPoint(const TImageRecord* image, double x, double y)
{
    bool changed = ForgetMissingImages();
    if (!image || !image->Window)
        return changed;
    // Boxes following another image are skipped, as are boxes whose chosen image is gone: they
    // keep their number and stay empty. Every reached box counts as changed, even when the cut
    // fails and the box is cleared.
    for (TZoomBoxState& box : boxes_) {
        if (box.ImageNumber != 0 && box.ImageNumber != image->ImageNumber)
            continue;
        if (box.ImageNumber != 0 && !ProjectImages.Find(QString::number(box.ImageNumber)))
            continue;
        CutOutZoomBox(box, image->Picture.get(), x, y);
        // Set only on success; a failed cut has already reset ShownImage to 0.
        if (box.Visible)
            box.ShownImage = image->ImageNumber;
        changed = true;
    }
    return changed;
}

void TZoomBoxes::ApplyBrightnessContrast(int brightness, int contrastPosition)
{
    TmcmImageColor filter;
    for (TZoomBoxState& box : boxes_) {
        if (!box.Source || box.Source->IsEmpty() || !box.Visible)
            continue;
        filter.SetSourceImage(box.Source.get());
        // A nonzero return leaves the box's previous Display in place. Each pass starts from
        // Source, so repeated adjustments never compound.
        if (filter.BrightnessContrast(brightness, ZoomContrast(contrastPosition)) != 0)
            continue;
        if (std::unique_ptr<TmcmImage> result = filter.TakeResultImage())
            box.Display = std::move(result);
    }
}

void TZoomBoxes::ClearPictures()
{
    for (TZoomBoxState& box : boxes_)
        clearPicture(box);
}

QString ZoomBoxPixelText(const TmcmImage& picture, double x, double y, double scale)
{
    if (picture.IsEmpty() || scale <= 0.0)
        return {};
    // The position is in display pixels, and dividing by the scale and rounding finds the picture
    // pixel. With scale 4, x = 10 gives u = 2 (2.5 rounds to even) and y = 14 gives v = 4.
    const int u = static_cast<int>(std::nearbyint(x / scale));
    const int v = static_cast<int>(std::nearbyint(y / scale));
    if (u < 0 || v < 0 || u >= picture.Width() || v >= picture.Height())
        return {};
    int r = 0, g = 0, b = 0;
    SplitColorRGB(picture.Pixel(u, v), r, g, b);
    return QStringLiteral("u=%1 v=%2  R=%3 G=%4 B=%5").arg(u).arg(v).arg(r).arg(g).arg(b);
}
