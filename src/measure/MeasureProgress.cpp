#include "MeasureProgress.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

std::atomic<bool> MeasureAbortFlag{false};
std::atomic<int> MeasureThreads{0};

int RunRowBlocks(int first, int last, const std::function<void(int begin, int end)>& body,
                 const TProgressCallback& progress)
{
    if (last <= first)
        return MeasureAbortFlag ? 1000 : 0;
    const int rows = last - first;
    int threads = MeasureThreads.load();
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Blocks small enough for an even share and a prompt abort, large enough to keep the overhead low.
    const int block = std::clamp(rows / (threads * 8), 1, 64);
    std::atomic<int> next{first};
    std::atomic<int> done{0};
    int lastPercent = -1;
    auto report = [&] {
        if (!progress)
            return;
        const int percent = int(100LL * done.load() / rows);
        if (percent != lastPercent) {
            progress(percent);
            lastPercent = percent;
        }
    };
    auto work = [&](bool caller) {
        for (;;) {
            if (MeasureAbortFlag)
                return;
            const int begin = next.fetch_add(block);
            if (begin >= last)
                return;
            const int end = std::min(begin + block, last);
            body(begin, end);
            done += end - begin;
            if (caller)
                report();
        }
    };
    std::vector<std::thread> workers;
    try {
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(work, false);
    } catch (...) {
        // Fewer threads than asked: the others carry the work.
    }
    work(true);
    // The last blocks may still run on the workers: progress goes on from here.
    while (!MeasureAbortFlag && done.load() < rows) {
        report();
        if (done.load() < rows)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& t : workers)
        t.join();
    if (!MeasureAbortFlag)
        report();
    return MeasureAbortFlag ? 1000 : 0;
}
