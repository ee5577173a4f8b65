#pragma once
// Large blocks come from mmap and go back to the system when freed, so a function that allocates its
// output or work buffers on every call pays the first touch of fresh pages (a page fault per 4 KiB)
// on every call: that measures this machine's memory mapping, not the work. Benchmarks that compare
// with a peer call KeepFreedPages() first: every block then comes from the heap and stays there when
// freed, so both sides reuse memory that is already touched, whichever of them allocates per call.

#include <malloc.h>

namespace benchwarm {

inline void KeepFreedPages()
{
    mallopt(M_MMAP_MAX, 0);             // no block of its own mapping
    mallopt(M_TRIM_THRESHOLD, 1 << 30);  // freed memory stays with the process
    mallopt(M_TOP_PAD, 64 << 20);
}

}  // namespace benchwarm
