#pragma once
// Whole-picture filters' rows shared out to worker threads that stay alive between calls.

#include "MeasureProgress.h"

#include <functional>

// Runs body(begin, end) over the rows 0 .. rows - 1 in blocks on MeasureThreads threads (0 every core
// this process may use), the calling thread among them; the helper threads stay alive between calls.
// Progress comes from the calling thread. 1000 when MeasureAbortFlag was set (blocks already
// started finish, others are skipped), else 0.
int RunFilterRows(int rows, const std::function<void(int begin, int end)>& body,
                  const TProgressCallback& progress = {});
