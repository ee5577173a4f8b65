/*
 * Splits a row range into blocks of 16 rows that helper threads and the calling thread claim
 * through one shared atomic counter, so any thread may take any block and each block is done
 * exactly once. Only the calling thread sets the progress bar, after each of its own blocks, from
 * the count of rows done by all threads. Every thread checks the abort flag before claiming a
 * block. The per-row and picture forms all end in RunImageRowBlocks; the picture forms show and
 * hide the bar around the run and mark the picture modified only on status 0.
 */
#include "ImageRows.h"

#include "ImageRecord.h"
#include "Rectification.h"
#include "Services.h"
#include "Settings.h"
#include "TmcmImage.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Rows claimed per fetch; it also caps the thread count at rows / 16, so a picture of fewer than
// 32 rows runs on the calling thread alone.
constexpr int kImageRowsBlock = 16;

int imageRowsPosition(int done, int rows)
{
    // Percentage rounded half away from zero: 25 of 200 rows is 12.5, reported as 13.
    return int(std::lround(double(done) / double(rows) * 100.0));
}

bool imageRowsAborted(const std::atomic<bool>* abort)
{
    // A nil flag never aborts; relaxed order is enough because the flag is only polled between
    // blocks and orders no other data.
    return abort && abort->load(std::memory_order_relaxed);
}

}  // namespace

int RunImageRows(int rows, const std::function<void(int)>& row, TevoServices* progress,
                 const std::atomic<bool>* abort, int progressStep)
{
    return RunImageRowBlocks(
        rows,
        [&row](int first, int last) {
            for (int r = first; r < last; ++r)
                row(r);
        },
        progress, abort, progressStep);
}

int RunImageRowBlocks(int rows, const std::function<void(int, int)>& block, TevoServices* progress,
                      const std::atomic<bool>* abort, int progressStep)
{
    if (rows <= 0)
        return 0;
    progressStep = std::max(1, progressStep);
    // A positive RectificationThreads setting wins; otherwise Qt's count of hardware threads.
    int threads = RectificationThreads() > 0 ? RectificationThreads() : QThread::idealThreadCount();
    threads = std::clamp(threads, 1, std::max(1, rows / kImageRowsBlock));

    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stopped{false};
    const auto work = [&] {
        for (;;) {
            if (imageRowsAborted(abort)) {
                stopped = true;
                return;
            }
            // Each fetch_add claims the next 16 rows, so blocks never overlap; the counter may run
            // past rows, which only ends the loop.
            const int first = next.fetch_add(kImageRowsBlock, std::memory_order_relaxed);
            if (first >= rows)
                return;
            const int last = std::min(rows, first + kImageRowsBlock);
            block(first, last);
            done.fetch_add(last - first, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            // Each helper runs a copy of work whose captures refer to this frame's atomics, so
            // every helper must be joined before the function returns.
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the calling thread still takes every remaining row
        }
    }
    int reported = 0;
    for (;;) {
        if (imageRowsAborted(abort)) {
            stopped = true;
            break;
        }
        const int first = next.fetch_add(kImageRowsBlock, std::memory_order_relaxed);
        if (first >= rows)
            break;
        const int last = std::min(rows, first + kImageRowsBlock);
        block(first, last);
        done.fetch_add(last - first, std::memory_order_relaxed);
        // Rounded down to a multiple of the step: with step 50, 137 rows done reports 100;
        // reported keeps the bar from repeating a value or going back.
        const int reached = done.load(std::memory_order_relaxed) / progressStep * progressStep;
        if (progress && reached > reported) {
            reported = reached;
            progress->SetProgressPosition(imageRowsPosition(reached, rows));
        }
    }
    // Join before reading done, so the final count includes the helpers' last blocks.
    for (std::thread& helper : helpers)
        helper.join();
    // An abort seen only after the last block was done still counts as success, since every row
    // was computed.
    if (stopped && done.load() < rows)
        return kImageRowsAborted;
    // The final report is also rounded to the step: 230 rows at step 50 end at 200, which is 87
    // percent, not 100.
    const int reached = rows / progressStep * progressStep;
    if (progress && reached > reported)
        progress->SetProgressPosition(imageRowsPosition(reached, rows));
    return 0;
}

int RunPictureRows(TmcmImage& picture, const std::function<void(int)>& row, TevoServices* progress,
                   const std::atomic<bool>* abort)
{
    return RunPictureRowBlocks(
        picture,
        [&row](int first, int last) {
            for (int r = first; r < last; ++r)
                row(r);
        },
        progress, abort);
}

int RunPictureRowBlocks(TmcmImage& picture, const std::function<void(int, int)>& block, TevoServices* progress,
                        const std::atomic<bool>* abort)
{
    if (progress)
        progress->ShowProgressBar();
    const int status = RunImageRowBlocks(picture.Height(), block, progress, abort);
    if (progress)
        progress->HideProgressBar();
    // An aborted run leaves the modified flag as it was.
    if (status == 0)
        picture.SetModified(true);
    return status;
}

TmcmImage* ClearedResampleTarget(const TImageRecord* source, TImageRecord* target)
{
    if (!source || !source->Picture || source->Picture->IsEmpty() || !target || !target->Picture
        || target->Picture->IsEmpty())
        return nullptr;
    // The whole target is filled with the background before the resampling writes its rows.
    target->Picture->Fill(LayoutSettings.BackgroundColor);
    return target->Picture.get();
}
