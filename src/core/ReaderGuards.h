#pragma once
// Guards of the file readers against what a damaged or hostile file declares: a count may size an
// allocation only as far as the file can back it, and memory running out gives a status instead of
// ending the program.

#include "StatusCodes.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>

// Status of a reader that ran out of memory.
inline constexpr int StatusOutOfMemory = Status::NoTrianglesOrMemory;

// Records to reserve for a declared count: no more than the rest of the file can hold at the least
// bytes a record takes in it, and no more than a first block; further records grow the list as
// they are actually read.
inline std::size_t ReserveForDeclared(long long declared, long long remainingBytes, long long leastRecordBytes)
{
    constexpr long long firstBlock = 1 << 16;
    if (declared <= 0 || remainingBytes <= 0 || leastRecordBytes <= 0)
        return 0;
    return static_cast<std::size_t>(std::min({declared, remainingBytes / leastRecordBytes, firstBlock}));
}

// Runs a reader's work, which returns its status; an allocation that fails becomes StatusOutOfMemory.
template <class Work>
int CatchAllocationFailure(Work&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return StatusOutOfMemory;
    } catch (const std::length_error&) {  // a size beyond what a container can hold
        return StatusOutOfMemory;
    }
}

// The same guard for a reader that leaves its status in an out-argument, as the older readers do.
template <class Work>
void GuardReader(int& status, Work&& work)
{
    status = CatchAllocationFailure([&] {
        work();
        return status;
    });
}
