#pragma once
// Whole-picture runs of the operators and filters: rows shared out to worker threads, progress
// reported from the calling thread, and the abort flag that Esc sets.

#include <atomic>
#include <functional>

// Set by Esc; whole-picture runs poll it between blocks of rows and give 1000 when it is set.
extern std::atomic<bool> MeasureAbortFlag;

// Worker threads of whole-picture runs: 0 all cores, 1 the calling thread alone.
extern std::atomic<int> MeasureThreads;

// Progress in percent (0..100), called on the calling thread only; may be empty.
using TProgressCallback = std::function<void(int percent)>;

// Runs body(begin, end) over the rows first .. last - 1 in blocks; blocks run on MeasureThreads
// threads, the calling thread among them. Progress is the share of rows done. 1000 when the abort
// flag was set (blocks already started finish, others are skipped), else 0.
int RunRowBlocks(int first, int last, const std::function<void(int begin, int end)>& body,
                 const TProgressCallback& progress);
