#pragma once
// The inner loops of the correlation: sums of products of a template with every window position of a
// row of positions, and the coefficient from integer sums.

#include <cmath>
#include <cstdint>

// Sums of the template p (th rows of tw values) for the coefficient.
struct TCorrelationTemplate {
    const std::uint8_t* Values = nullptr;  // row by row
    int Width = 0;
    int Height = 0;
    std::int64_t Sum = 0;
    std::int64_t SumSquares = 0;
    void Assign(const std::uint8_t* values, int width, int height);
};

// r at positions j = 0 .. count - 1 of the window whose rows are rows[0 .. th - 1] starting at column
// j. Each row must hold count + tw - 1 values. acc and column work space of count + tw values are
// supplied by the caller.
void CorrelateRow(const TCorrelationTemplate& t, const std::uint8_t* const* rows, int count, double* r,
                  std::int64_t* products, std::int64_t* columnSums, std::int64_t* columnSquares);

// r from integer sums with integer means mp = sp div n, mq = sq div n; 0 when a variance is 0.
inline double CoefficientFromSums(std::int64_t n, std::int64_t sp, std::int64_t spp, std::int64_t sq,
                                  std::int64_t sqq, std::int64_t spq)
{
    const std::int64_t mp = sp / n, mq = sq / n;
    const std::int64_t cov = spq - mq * sp - mp * sq + n * mp * mq;
    const std::int64_t vp = spp - 2 * mp * sp + n * mp * mp;
    const std::int64_t vq = sqq - 2 * mq * sq + n * mq * mq;
    if (vp <= 0 || vq <= 0)
        return 0.0;
    return double(cov) / std::sqrt(double(vp) * double(vq));
}
