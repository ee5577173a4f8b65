#include "MeasureProgress.h"

#include "FilterRows.h"

std::atomic<bool> MeasureAbortFlag{false};
std::atomic<int> MeasureThreads{0};

int RunRowBlocks(int first, int last, const std::function<void(int begin, int end)>& body,
                 const TProgressCallback& progress)
{
    // One row runner for every whole-picture run: its threads stay alive between calls.
    return RunFilterRows(
        last - first, [&](int begin, int end) { body(first + begin, first + end); }, progress);
}
