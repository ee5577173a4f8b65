#pragma once
// Point number -> row of a transformation check list. Numbers that fill their range densely (the
// usual 1..n) go into a plain table, others into an open-addressing hash; either way one lookup
// touches one or two cache lines, where a node-based map of a million points would miss several.

#include <cstdint>
#include <vector>

class TTransformationNumberIndex {
public:
    // The first row of each number among the numbers of rows 0..count-1.
    void Build(const std::vector<int>& numbers);
    template <class Points>
    void BuildFrom(const Points& points)
    {
        std::vector<int> numbers(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            numbers[i] = points[i].PointNumber;
        Build(numbers);
    }
    void Clear();
    // -1 when absent.
    int Find(int number) const;
    // Adds the number at the row unless it is present.
    void Insert(int number, int row);

private:
    void rebuildHash(size_t capacity);
    void insertHash(int number, int row);

    bool dense_ = true;
    int64_t base_ = 0;
    std::vector<int> table_;                  // dense: row of base_ + i, -1 none
    std::vector<std::pair<int, int>> slots_;  // hash: (number, row), row -1 empty
    size_t used_ = 0;
};
