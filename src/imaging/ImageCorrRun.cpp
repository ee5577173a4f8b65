/*
 * Implements the parts of the image-processing dialog that do no pixel work. MoveStepBlock
 * reorders the step list in place and returns where the moved block ends up. AreaOfInterestOfFrame
 * and FrameOfAreaOfInterest convert between view pixels and image pixels with the same zoom and
 * origin, so a frame and its area map into each other. The gamma slider and the free-hand curve
 * drawing turn control positions into values. RunImageCorrection passes each active image's
 * picture through RunImagePipeline with the whole step list, then stores the result in the record
 * or writes it over the file, one image at a time.
 */
#include "ImageCorrRun.h"

#include "ImageRecord.h"
#include "PixelAccess.h"
#include "Services.h"
#include "StatusCodes.h"
#include "TmcmImage.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Halves to the even neighbour, as every rounding of the dialog.
int corrRunRound(double v)
{
    return int(std::nearbyint(v));
}

}  // namespace

std::vector<int> MoveStepBlock(TImageStepList& steps, std::vector<int> selected, int focused, bool up)
{
    const int n = int(steps.size());
    // Sorting the indices, removing duplicates and dropping those out of range lets the block be
    // taken out in list order and erased from the back; this cleaned list is also what comes back
    // when nothing moves.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    selected.erase(std::remove_if(selected.begin(), selected.end(), [n](int i) { return i < 0 || i >= n; }),
                   selected.end());
    const int target = focused + (up ? -1 : 1);
    // The focused step need not be in the selection; only its neighbouring place must lie inside
    // the original list, so up at index 0 or down at index n - 1 leaves the list as it was.
    if (selected.empty() || focused < 0 || focused >= n || target < 0 || target > n - 1)
        return selected;
    TImageStepList block;
    block.reserve(selected.size());
    for (int i : selected)
        block.push_back(std::move(steps[size_t(i)]));
    // Erasing from the highest index down keeps the lower indices that are still to be erased
    // valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        steps.erase(steps.begin() + *it);
    // The target counts in the shortened list, so it may equal that list's size, which means the
    // end. Example: five steps, selection {1, 2}, focused 2, down: the target is 3, three steps
    // remain, and the block goes to the end at indices 3 and 4.
    const int at = std::clamp(target, 0, int(steps.size()));
    steps.insert(steps.begin() + at, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    std::vector<int> moved(selected.size());
    for (size_t k = 0; k < moved.size(); ++k)
        moved[k] = at + int(k);
    return moved;
}

QRect AreaOfInterestOfFrame(const QRect& frame, double zoom, const QPointF& origin, const QSize& picture)
{
    // The negated test also rejects a NaN zoom.
    if (!(zoom > 0) || frame.isEmpty())
        return {};
    // Mends a one-pixel overrun: Left + width as the inclusive right edge reaches past the frame and the picture.
    const int left = corrRunRound((frame.x() - origin.x()) / zoom);
    const int top = corrRunRound((frame.y() - origin.y()) / zoom);
    // Example: frame (110, 60, 200, 100) at zoom 2 with origin (10, 10) gives area (50, 25, 100,
    // 50) before clipping to the picture; a frame narrower than half an image pixel still gets
    // width 1.
    const int width = std::max(1, corrRunRound(frame.width() / zoom));
    const int height = std::max(1, corrRunRound(frame.height() / zoom));
    return QRect(left, top, width, height).intersected(QRect(QPoint(0, 0), picture));
}

QRect FrameOfAreaOfInterest(const QRect& area, double zoom, const QPointF& origin)
{
    // Inverse of AreaOfInterestOfFrame: area (50, 25, 100, 50) at zoom 2 with origin (10, 10)
    // gives frame (110, 60, 200, 100).
    return QRect(corrRunRound(origin.x() + area.x() * zoom), corrRunRound(origin.y() + area.y() * zoom),
                 std::max(1, corrRunRound(area.width() * zoom)), std::max(1, corrRunRound(area.height() * zoom)));
}

double GammaOfSlider(int position)
{
    // The square gives fine steps at low positions: position 32 gives 1.024 and position 100 gives
    // 10.
    return double(position) * position / 1000.0;
}

int SliderOfGamma(double gamma)
{
    if (!(gamma > 0))
        return 1;
    // Truncation can land a round trip one place low: gamma 1.0 gives sqrt(1000) = 31.62, so
    // position 31, which reads back as 0.961. A gamma that is not positive, or is NaN, gives
    // position 1.
    return std::clamp(int(std::trunc(std::sqrt(1000.0 * gamma))), 1, 100);
}

void DrawFreeHandSegment(TStepTable& table, int x0, int y0, int x1, int y1)
{
    // Only x is held to the diagram; an out-of-range y is caught later, when the output value is
    // held to 0..255.
    x0 = std::clamp(x0, 0, kCurveDiagramSize - 1);
    x1 = std::clamp(x1, 0, kCurveDiagramSize - 1);
    const double v0 = 254 - 2 * y0;
    const double v1 = 254 - 2 * y1;
    const int g0 = 2 * x0;
    const int g1 = 2 * x1;
    if (g0 == g1) {
        table[size_t(g1)] = std::uint8_t(std::clamp(corrRunRound(v1), 0, 255));
    } else {
        const int step = g1 > g0 ? 1 : -1;
        // Every entry from 2 x0 to 2 x1 inclusive, odd entries too, gets a linearly interpolated
        // value, walking in whichever direction the pointer moved. Example: x0 10, y0 0, x1 12, y1
        // 127 sets entries 20..24 from 254 down to 0, with entry 22 at 127.
        for (int g = g0;; g += step) {
            const double v = v0 + (v1 - v0) * (g - g0) / double(g1 - g0);
            table[size_t(g)] = std::uint8_t(std::clamp(corrRunRound(v), 0, 255));
            if (g == g1)
                break;
        }
    }
    // g1 is at most 254, so the odd entry after the end point takes that point's value.
    if (g1 < 255)
        table[size_t(g1 + 1)] = table[size_t(g1)];
}

TImageCorrRunResult RunImageCorrection(const std::vector<TImageRecord*>& images, TImageStepList& steps,
                                       const TImageCorrRunOptions& options)
{
    TImageCorrRunResult result;
    // An empty step list fails before the progress bar is shown, so there is no bar to hide.
    if (steps.empty()) {
        result.Status = -1;
        return result;
    }
    const int count = int(images.size());
    TevoServices* bar = options.Bar;
    if (bar)
        bar->ShowProgressBar();
    // Every early return goes through this lambda, so the bar shown above is hidden again.
    auto stop = [&](int status, TImageRecord* image, int step) {
        if (bar)
            bar->HideProgressBar();
        result.Status = status;
        result.Failed = image;
        result.FailedStep = step;
        return result;
    };
    // Each image in turn: its result is stored (and with overwrite saved and freed) before the next
    // one is made, so at most one image's pictures are held at a time.
    for (int k = 0; k < count; ++k) {
        TImageRecord* image = images[size_t(k)];
        // The abort flag is read before the null and active checks, so an abort reports the image
        // in that slot even if it would have been skipped.
        if (options.Abort && options.Abort->load())
            return stop(Status::Cancelled, image, -1);
        if (!image || !image->ImageActive)
            continue;
        const TmcmImage* picture = image->Picture.get();
        std::unique_ptr<TmcmImage> loaded;
        // A record without a picture in memory is read into a temporary owned by this iteration
        // only; the record receives a picture only when a result is stored.
        if (!picture || picture->IsEmpty()) {
            loaded = std::make_unique<TmcmImage>();
            if (!LoadImageFile(*image, loaded.get()))
                continue;  // a file that cannot be read is skipped
            picture = loaded.get();
        }
        TImagePipelineOptions run;
        run.UseAreaOfInterest = options.UseAreaOfInterest;
        run.AreaOfInterest = options.AreaOfInterest;
        // The pipeline copies this orientation into every light fall-off step, so after the run
        // the step list holds the orientation of the last image that reached those steps.
        run.CameraData = options.FromCameraData ? &image->Orientation : nullptr;
        run.Context = options.Context;
        run.Abort = options.Abort;
        TImagePipelineResult r = RunImagePipeline(steps, *picture, int(steps.size()) - 1, run);
        if (r.Status == Status::Cancelled)
            return stop(Status::Cancelled, image, r.FailedStep);
        const auto progress = [&] {
            if (!bar)
                return;
            // Example: list place 3 of 8 gives 37.5, which rounds to the even 38; the place is an
            // index, so the first list entry shows 0.
            const int place = size_t(k) < options.ListIndex.size() ? options.ListIndex[size_t(k)] : k;
            const int items = options.ListCount > 0 ? options.ListCount : count;
            bar->SetProgressPosition(corrRunRound(100.0 * place / items));
        };
        if (r.Status != 0 || !r.Image) {
            // The image keeps its picture; the others go on.
            const int status = r.Status != 0 ? r.Status : Status::NoPicture;
            // Only the first failure is kept in the result; later failures reach the caller only
            // through OnFailure.
            if (result.Status == 0) {
                result.Status = status;
                result.Failed = image;
                result.FailedStep = r.FailedStep;
            }
            if (options.OnFailure)
                options.OnFailure(*image, status, r.FailedStep);
            progress();
            continue;
        }
        TmcmImage& made = *r.Image;
        // These settings are copied while picture still points at live data; when that picture
        // came from the file, the reset below frees it.
        made.SetFileFormat(picture->FileFormat());
        made.SetCompression(picture->Compression());
        made.SetQuality(picture->Quality());
        loaded.reset();  // the file's picture is no longer needed
        bool saved = false;
        if (options.Overwrite) {
            // A file is replaced only by a complete new one.
            const int status = SaveImageFile(&made, image->ImageFile);
            // On a failed save, the assignments below replace any earlier step failure in the
            // result with the save's status.
            if (status != 0) {
                // The result stays in memory, unsaved; the run ends, the next saves would fail alike.
                result.Status = status;
                result.Failed = image;
                result.FailedStep = -1;
                result.SaveFailed = true;
            } else {
                saved = true;
                UnloadImage(*image);  // closes a window of it; the file now holds the result
                image->Picture.reset();
                image->ImageMode = 0;
                image->Modified = false;  // as after any save of the picture
                // The histogram is taken from the result itself, because the record's picture has
                // just been released.
                ComputeImageHistogram(*image, &made, QRect(0, 0, made.Width(), made.Height()));
            }
        }
        if (!saved) {
            // These settings are read before the move, because Assign consumes made; they are then
            // set again on the record's picture.
            const TmcmFileFormat format = made.FileFormat();
            const TmcmCompress compression = made.Compression();
            const int quality = made.Quality();
            if (!image->Picture)
                image->Picture = std::make_unique<TmcmImage>();
            image->Picture->Assign(std::move(made));
            image->Picture->SetFileFormat(format);
            image->Picture->SetCompression(compression);
            image->Picture->SetQuality(quality);
            image->Picture->SetModified(true);
            image->Modified = true;
            // A picture already in a non-zero mode keeps that mode; mode 0 becomes 1 now that the
            // record holds its picture in memory.
            if (image->ImageMode == 0)
                image->ImageMode = 1;
            ComputeImageMemory(*image);
            ComputeImageHistogram(*image, nullptr, QRect(0, 0, image->Picture->Width(), image->Picture->Height()));
        }
        // Frees the result, already moved into the record or written to the file, before the next
        // image is processed.
        r.Image.reset();
        UpdateImageState(*image);
        ++result.Changed;
        result.ChangedImages.push_back(image);
        progress();
        // A failed overwrite still counts the image as changed, with its result in memory, and
        // then ends the run.
        if (options.Overwrite && !saved) {
            if (bar)
                bar->HideProgressBar();
            return result;
        }
    }
    if (bar)
        bar->HideProgressBar();
    return result;
}
