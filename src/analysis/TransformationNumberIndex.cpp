/*
 * Maps point numbers to row indices, keeping the first row seen for each number. The index is a
 * dense array offset by base_ while the numbers span at most four times their count plus 1024.
 * Otherwise it is a linear-probing hash kept at most half full. Insert grows the dense array while
 * that bound holds and else moves every entry into the hash. Find reads whichever form dense_
 * selects.
 */
#include "TransformationNumberIndex.h"

#include <algorithm>

namespace {

// The number goes through uint32_t so that negative numbers hash too. mask is the table size minus
// one, a power of two.
size_t slotOf(int number, size_t mask)
{
    // Fibonacci hashing spreads runs of numbers over the table.
    return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(number)) * 0x9E3779B97F4A7C15ull) >> 20)
           & mask;
}

}  // namespace

void TTransformationNumberIndex::Clear()
{
    dense_ = true;
    base_ = 0;
    table_.clear();
    slots_.clear();
    used_ = 0;
}

void TTransformationNumberIndex::Build(const std::vector<int>& numbers)
{
    Clear();
    if (numbers.empty())
        return;
    const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
    // The span is computed in 64 bits so that INT_MIN..INT_MAX cannot overflow.
    const int64_t range = int64_t(*hi) - int64_t(*lo) + 1;
    // Example: 101 numbers, 1..100 and 5000, span 5000, above 101 * 4 + 1024 = 1428, so they go to
    // a hash of 256 slots.
    dense_ = range <= int64_t(numbers.size()) * 4 + 1024;
    if (dense_) {
        base_ = *lo;
        table_.assign(static_cast<size_t>(range), -1);
        for (size_t i = 0; i < numbers.size(); ++i) {
            int& row = table_[static_cast<size_t>(int64_t(numbers[i]) - base_)];
            // A repeated number keeps its first row.
            if (row < 0)
                row = static_cast<int>(i);
        }
        return;
    }
    size_t capacity = 64;
    while (capacity < numbers.size() * 2)
        capacity *= 2;
    slots_.assign(capacity, {0, -1});
    for (size_t i = 0; i < numbers.size(); ++i)
        insertHash(numbers[i], static_cast<int>(i));
}

int TTransformationNumberIndex::Find(int number) const
{
    if (dense_) {
        const int64_t at = int64_t(number) - base_;
        return at >= 0 && at < int64_t(table_.size()) ? table_[static_cast<size_t>(at)] : -1;
    }
    if (slots_.empty())
        return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t s = slotOf(number, mask);; s = (s + 1) & mask) {
        const auto& slot = slots_[s];
        // An empty slot ends the probe. The table is never more than half full, so an empty slot
        // is always reached.
        if (slot.second < 0)
            return -1;
        if (slot.first == number)
            return slot.second;
    }
}

void TTransformationNumberIndex::Insert(int number, int row)
{
    if (dense_) {
        if (table_.empty()) {
            // An empty index starts dense at the first number inserted.
            base_ = number;
            table_.assign(1, -1);
        }
        const int64_t at = int64_t(number) - base_;
        if (at >= 0 && at < int64_t(table_.size())) {
            int& slot = table_[static_cast<size_t>(at)];
            if (slot < 0)
                slot = row;
            return;
        }
        // Grow the table while the numbers stay dense enough, else move to the hash.
        const int64_t lo = std::min<int64_t>(base_, number);
        const int64_t hi = std::max<int64_t>(base_ + int64_t(table_.size()) - 1, number);
        // Example: a table for 10..14 that receives 3 spans 3..14, and 12 <= 5 * 4 + 1024. It
        // grows to max(12, 10) = 12 cells, with the old ones copied at offset 7.
        if (hi - lo + 1 <= int64_t(table_.size()) * 4 + 1024) {
            std::vector<int> grown(static_cast<size_t>(std::max<int64_t>(hi - lo + 1, int64_t(table_.size()) * 2)), -1);
            std::copy(table_.begin(), table_.end(), grown.begin() + (base_ - lo));
            table_.swap(grown);
            base_ = lo;
            table_[static_cast<size_t>(int64_t(number) - base_)] = row;
            return;
        }
        std::vector<std::pair<int, int>> entries;
        for (size_t i = 0; i < table_.size(); ++i)
            if (table_[i] >= 0)
                entries.emplace_back(static_cast<int>(base_ + int64_t(i)), table_[i]);
        dense_ = false;
        table_.clear();
        rebuildHash(std::max<size_t>(64, entries.size() * 4));
        for (const auto& [n, r] : entries)
            insertHash(n, r);
    }
    // The slots double when one more entry would pass half of them.
    if (slots_.empty() || (used_ + 1) * 2 > slots_.size())
        rebuildHash(std::max<size_t>(64, slots_.size() * 2));
    insertHash(number, row);
}

void TTransformationNumberIndex::rebuildHash(size_t capacity)
{
    size_t size = 64;
    // Sizes are rounded up to a power of two, at least 64, so masking can replace a modulo.
    while (size < capacity)
        size *= 2;
    std::vector<std::pair<int, int>> old;
    old.swap(slots_);
    slots_.assign(size, {0, -1});
    used_ = 0;
    for (const auto& slot : old)
        if (slot.second >= 0)
            insertHash(slot.first, slot.second);
}

void TTransformationNumberIndex::insertHash(int number, int row)
{
    const size_t mask = slots_.size() - 1;
    for (size_t s = slotOf(number, mask);; s = (s + 1) & mask) {
        auto& slot = slots_[s];
        if (slot.second < 0) {
            slot = {number, row};
            ++used_;
            return;
        }
        // A number already present keeps its first row, and used_ does not change.
        if (slot.first == number)
            return;
    }
}
