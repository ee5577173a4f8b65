#pragma once
// The run of a step list over one picture, shared by the image-processing dialog and the batch:
// optionally only inside an area of interest, with progress and an abort flag. The run stops at the
// first step that returns a non-zero status and then gives no picture, so a failing list never
// replaces anything. Each step makes one new picture and frees the one before it.

#include "ImageSteps.h"

#include <QRect>

#include <atomic>
#include <memory>

struct TImagePipelineOptions {
    bool UseAreaOfInterest = false;
    QRect AreaOfInterest;                          // pixels, clipped to the picture
    const ImageParameterSet* CameraData = nullptr; // light fall-off steps take a copy of it when given
    TImageStepContext Context;                     // what the steps read beside their fields
    TProgressCallback Progress;                    // percent of the steps done; may be empty
    const std::atomic<bool>* Abort = nullptr;      // read before every step (1000)
};

struct TImagePipelineResult {
    std::unique_ptr<TmcmImage> Image;  // nil unless Status is 0
    int Status = 0;                    // 0, the failing step's status, 1000 aborted, -1 nothing to run
    int FailedStep = -1;               // index of the step that failed
};

// Steps 0 .. lastIndex over the input (untouched). With an area of interest the result is a copy of
// the input with the processed rectangle pasted in. Light fall-off steps in the list keep the
// camera data they were given.
TImagePipelineResult RunImagePipeline(TImageStepList& steps, const TmcmImage& input, int lastIndex,
                                      const TImagePipelineOptions& options = {});
