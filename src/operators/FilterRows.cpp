#include "FilterRows.h"

#include "StatusCodes.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Helpers of this file live in their own namespace: the folder is built in unity batches.
namespace filterrows {

// Worker threads kept between calls: starting a thread costs about as much as filtering a few
// megapixels, so threads started per call ate the gain of running on several cores.
class RowPool {
public:
    ~RowPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    // Runs job on the calling thread and on up to helpers pool threads; returns when all are done.
    // False, with nothing run, when another caller has the pool (the caller then works alone).
    bool Run(int helpers, const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock())
            return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            try {
                while (int(threads_.size()) < helpers) {
                    const int index = int(threads_.size());
                    threads_.emplace_back([this, index] { Serve(index); });
                }
            } catch (...) {
                // Fewer threads than asked: the others carry the work.
            }
            job_ = &job;
            wanted_ = std::min(helpers, int(threads_.size()));
            active_ = wanted_;
            ++generation_;
        }
        wake_.notify_all();
        job();
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return active_ == 0; });
        job_ = nullptr;
        return true;
    }

private:
    void Serve(int index)
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_)
                return;
            seen = generation_;
            if (index >= wanted_)
                continue;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            if (--active_ == 0)
                finished_.notify_one();
        }
    }

    std::mutex busy_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> threads_;
    const std::function<void()>* job_ = nullptr;
    std::uint64_t generation_ = 0;
    int wanted_ = 0;
    int active_ = 0;
    bool quit_ = false;
};

RowPool& TheRowPool()
{
    static RowPool pool;
    return pool;
}

int ThreadsFor(int rows)
{
    int threads = MeasureThreads.load();
    if (threads <= 0)
        threads = QThread::idealThreadCount();  // the cores this process may use
    return std::clamp(threads, 1, std::max(1, rows / 16));
}

}  // namespace filterrows

int RunFilterRows(int rows, const std::function<void(int begin, int end)>& body, const TProgressCallback& progress)
{
    if (rows <= 0)
        return MeasureAbortFlag ? Status::Cancelled : 0;
    const int threads = filterrows::ThreadsFor(rows);
    // Blocks small enough to even out cores that other programs slow down, large enough that the
    // rows each block reads ahead stay a small share; towards the end they shrink, so the threads
    // run out of work at about the same time instead of one finishing a large last block alone.
    const int largest = std::clamp(rows / (threads * 8), 1, 64);
    const int smallest = threads == 1 ? largest : std::max(1, largest / 8);
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    const std::thread::id caller = std::this_thread::get_id();
    int lastPercent = -1;  // touched by the calling thread only
    const std::function<void()> work = [&] {
        const bool reports = progress && std::this_thread::get_id() == caller;
        for (;;) {
            if (MeasureAbortFlag)
                return;
            int begin = next.load(std::memory_order_relaxed), size = 0;
            do {
                if (begin >= rows)
                    return;
                size = std::clamp((rows - begin) / (threads * 2), smallest, largest);
            } while (!next.compare_exchange_weak(begin, begin + size, std::memory_order_relaxed));
            const int end = std::min(begin + size, rows);
            body(begin, end);
            done += end - begin;
            if (reports) {
                const int percent = int(100LL * done.load() / rows);
                if (percent != lastPercent) {
                    progress(percent);
                    lastPercent = percent;
                }
            }
        }
    };
    if (threads == 1 || !filterrows::TheRowPool().Run(threads - 1, work))
        work();
    if (MeasureAbortFlag)
        return Status::Cancelled;
    if (progress && lastPercent != 100)
        progress(100);
    return 0;
}
