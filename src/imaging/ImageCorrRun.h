#pragma once
// The rules of the image-processing dialog that are not pixel work: moving a block of steps, the
// area of interest between a view's frame and image pixels, the gamma slider, the curve diagram and
// its free-hand drawing, and "Start", the run of a step list over several project images.

#include "ImagePipeline.h"

#include <QPointF>
#include <QRect>

#include <atomic>
#include <functional>
#include <vector>

class TevoServices;
class TImageRecord;

// Takes the selected steps (indices, any order) out and puts them back as one block, in their order,
// at the place one above (up) or below the focused step's former place (counted in the list without
// the block, at most its end). Nothing moves when the focused step is at that end of the list or
// there is none. Returns the block's new indices.
std::vector<int> MoveStepBlock(TImageStepList& steps, std::vector<int> selected, int focused, bool up);

// A view shows the picture at zoom with the picture's corner at origin (view pixels; panning moves
// it). The area under a frame in image pixels, corners inclusive and clipped to the picture; empty
// when it misses the picture.
QRect AreaOfInterestOfFrame(const QRect& frame, double zoom, const QPointF& origin, const QSize& picture);
// The frame over the view that covers the area, so the frame follows pan and zoom.
QRect FrameOfAreaOfInterest(const QRect& area, double zoom, const QPointF& origin);

// The gamma slider 1..100: position p gives p^2 / 1000; a gamma v puts it at Trunc(sqrt(1000 v)).
double GammaOfSlider(int position);
int SliderOfGamma(double gamma);

// The 128 x 128 curve diagram: g at x = g div 2, g' at y = 127 - g' div 2; the pointer reads back
// g = 2x and g' = 255 - 2y.
inline constexpr int kCurveDiagramSize = 128;
inline int CurveDiagramX(int g) { return g / 2; }
inline int CurveDiagramY(int gOut) { return 127 - gOut / 2; }
// Free-hand drawing from the pointer's previous diagram position to the current one: the entries of
// the input values 2 x0 .. 2 x1 follow the straight line between the outputs 254 - 2 y (rounded,
// held to 0..255), and the entry after the current one (when below 255) takes its value.
void DrawFreeHandSegment(TStepTable& table, int x0, int y0, int x1, int y1);

// "Start" over the images in order, each in turn: its result is stored before the next image is
// made, the record's picture taking it (marked modified, histogram recomputed) or, with overwrite,
// its file replaced (through a temporary file) and the picture freed (the record then unmodified).
// Inactive images are skipped, as are images whose file cannot be loaded. An image whose steps fail
// keeps its picture and file, is reported through OnFailure, and the run goes on with the next one.
// A failed save keeps that image's result in memory, unsaved, and ends the run. An abort ends the
// run between images or within one; the images done so far keep their results.
struct TImageCorrRunResult {
    int Status = 0;                 // 0, the first failing step's or the save's status, 1000 aborted
    TImageRecord* Failed = nullptr; // the first image that failed, or the one running at an abort
    int FailedStep = -1;            // its failing step, -1 when none
    bool SaveFailed = false;        // the save of Failed failed; its result stays in memory
    int Changed = 0;                // images whose picture was replaced
    std::vector<TImageRecord*> ChangedImages;
};
struct TImageCorrRunOptions {
    bool UseAreaOfInterest = false;
    QRect AreaOfInterest;
    bool FromCameraData = true;     // light fall-off steps take each image's own orientation
    bool Overwrite = false;
    TImageStepContext Context;
    TevoServices* Bar = nullptr;    // progress per image; may be nil
    // Each image's place in the dialog's image list (parallel to the images) and the list's length:
    // after an image the bar shows Round(place / length * 100). Empty or 0: the images' own order and count.
    std::vector<int> ListIndex;
    int ListCount = 0;
    const std::atomic<bool>* Abort = nullptr;
    // Called for each image whose steps fail (status, failing step), when it is met.
    std::function<void(const TImageRecord&, int, int)> OnFailure;
};
TImageCorrRunResult RunImageCorrection(const std::vector<TImageRecord*>& images, TImageStepList& steps,
                                       const TImageCorrRunOptions& options);
