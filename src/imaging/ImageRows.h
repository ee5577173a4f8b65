#pragma once
// Runs the rows of a resampled picture on the rectification threads (RectificationThreads) with the
// progress bar set from the calling thread every 50 rows (or the step given) and an abort flag read
// between blocks.
// Every row is computed the same way whichever thread takes it, so the result does not depend on
// the thread count.

#include "StatusCodes.h"

#include <atomic>
#include <functional>

class TevoServices;
class TmcmImage;
struct TImageRecord;

// The status of an aborted run.
inline constexpr int kImageRowsAborted = Status::Cancelled;
// Rows between two settings of the progress bar, unless a run is given its own step.
inline constexpr int kImageRowsProgressStep = 50;

// row(r) for r = 0 .. rows - 1; row must only touch what belongs to its row. 0, or 1000 when abort
// was set before every row was done (some rows are then not computed). progress and abort may be nil.
int RunImageRows(int rows, const std::function<void(int)>& row, TevoServices* progress,
                 const std::atomic<bool>* abort, int progressStep = kImageRowsProgressStep);
// The same with the rows handed out as blocks: block(first, last) does rows first .. last - 1.
int RunImageRowBlocks(int rows, const std::function<void(int, int)>& block, TevoServices* progress,
                      const std::atomic<bool>* abort, int progressStep = kImageRowsProgressStep);

// The rows of a picture that is resampled in place, with the progress bar shown for the run; the
// picture counts as modified once every row is done. The status of RunImageRows.
int RunPictureRows(TmcmImage& picture, const std::function<void(int)>& row, TevoServices* progress,
                   const std::atomic<bool>* abort);
// The same with the rows handed out as blocks (RunImageRowBlocks).
int RunPictureRowBlocks(TmcmImage& picture, const std::function<void(int, int)>& block, TevoServices* progress,
                        const std::atomic<bool>* abort);

// The target's picture cleared to the layout's background before a resampling into it; null when
// either image has no picture to work with.
TmcmImage* ClearedResampleTarget(const TImageRecord* source, TImageRecord* target);
