// Heap accounting for benchmarks: replaces the global operator new and delete so that every
// allocation is counted, with the bytes in use and their peak. Include it in exactly one .cpp of
// a benchmark executable (the replacements may not be inline, so a second copy would clash).
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace benchheap {
inline std::atomic<long> allocations{0};  // calls of operator new, never decreases
inline std::size_t now = 0;               // bytes in use
inline std::size_t peak = 0;              // highest `now` since the last StartPeak

// Starts a peak measurement from the bytes in use now; returns them as the base for PeakSince.
inline std::size_t StartPeak()
{
    peak = now;
    return now;
}

// Peak bytes above `base` since StartPeak.
inline double PeakSince(std::size_t base) { return static_cast<double>(peak - base); }

inline void* Counted(void* p)
{
    if (!p)
        throw std::bad_alloc();
    allocations.fetch_add(1, std::memory_order_relaxed);
    now += malloc_usable_size(p);
    if (now > peak)
        peak = now;
    return p;
}

inline void Uncount(void* p)
{
    if (p) {
        now -= malloc_usable_size(p);
        std::free(p);
    }
}

inline void* AlignedAlloc(std::size_t n, std::align_val_t a)
{
    const auto align = static_cast<std::size_t>(a);
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}
}  // namespace benchheap

void* operator new(std::size_t n) { return benchheap::Counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return benchheap::Counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) { return benchheap::Counted(benchheap::AlignedAlloc(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return benchheap::Counted(benchheap::AlignedAlloc(n, a)); }
void operator delete(void* p) noexcept { benchheap::Uncount(p); }
void operator delete[](void* p) noexcept { benchheap::Uncount(p); }
void operator delete(void* p, std::size_t) noexcept { benchheap::Uncount(p); }
void operator delete[](void* p, std::size_t) noexcept { benchheap::Uncount(p); }
void operator delete(void* p, std::align_val_t) noexcept { benchheap::Uncount(p); }
void operator delete[](void* p, std::align_val_t) noexcept { benchheap::Uncount(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { benchheap::Uncount(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { benchheap::Uncount(p); }
