/*
 * Runs steps 0..lastIndex over one picture: the input, or a crop of it to the area of interest,
 * goes through each step into a newly created picture, which becomes the next step's input. The
 * input is only read; with an area of interest the last working picture is pasted into a clone of
 * it. A non-zero status, a missing output or an abort returns with no picture and the index of the
 * step reached.
 */
#include "ImagePipeline.h"

#include "PixelAccess.h"
#include "StatusCodes.h"
#include "TmcmImage.h"

TImagePipelineResult RunImagePipeline(TImageStepList& steps, const TmcmImage& input, int lastIndex,
                                      const TImagePipelineOptions& options)
{
    TImagePipelineResult result;
    // Because lastIndex is at least 0, at least one step runs, so working is non-null after the
    // loop unless the run returned early.
    if (lastIndex < 0 || lastIndex >= int(steps.size()) || input.IsEmpty()) {
        result.Status = -1;
        return result;
    }
    const QRect whole(0, 0, input.Width(), input.Height());
    QRect area = whole;
    std::unique_ptr<TmcmImage> working;  // nil while the input itself is the working picture
    if (options.UseAreaOfInterest) {
        area = options.AreaOfInterest.normalized().intersected(whole);
        if (area.isEmpty()) {
            result.Status = kStepBadParameter;
            return result;
        }
        working = std::make_unique<TmcmImage>();
        CropImage(&input, working.get(), area);
        if (working->IsEmpty()) {
            result.Status = Status::NoPicture;
            return result;
        }
    }
    const int count = lastIndex + 1;
    for (int i = 0; i < count; ++i) {
        if (options.Abort && options.Abort->load()) {
            result.Status = Status::Cancelled;
            result.FailedStep = i;
            return result;
        }
        const TmcmImage* current = working ? working.get() : &input;
        TImageStep& step = steps[size_t(i)].Step;
        // The step in the caller's list is overwritten, so it keeps this camera data after the
        // run.
        if (auto* light = std::get_if<TFuncLightFallOff>(&step); light && options.CameraData)
            light->Parameters = *options.CameraData;
        std::unique_ptr<TmcmImage> output =
            CreateImageLike(current, ImageStepOutputFormat(step, current->ImageFormat()));
        if (!output) {
            result.Status = Status::NoPicture;
            result.FailedStep = i;
            return result;
        }
        const int status = ApplyImageStep(step, current, output.get(), options.Context);
        if (status != 0) {
            result.Status = status;
            result.FailedStep = i;
            return result;
        }
        working = std::move(output);  // frees the previous intermediate picture
        // The percent is an integer: three steps report 33, 66 and 100.
        if (options.Progress)
            options.Progress(100 * (i + 1) / count);
    }
    if (options.UseAreaOfInterest) {
        result.Image = CloneImage(&input);
        if (!result.Image) {
            result.Status = Status::NoPicture;
            return result;
        }
        // The processed rectangle goes back where it was cut from; outside it, the clone keeps the
        // input's pixels.
        PasteImage(working.get(), result.Image.get(), area);
    } else {
        result.Image = std::move(working);
    }
    result.Image->SetModified(true);
    return result;
}
