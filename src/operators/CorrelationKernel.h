#pragma once
// The inner loops of the correlation: the coefficient of a template with every window position of
// consecutive lines of positions, from exact integer sums.

#include <cmath>
#include <cstdint>
#include <vector>

// Sums of the template p (th rows of tw values) for the coefficient.
struct TCorrelationTemplate {
    const std::uint8_t* Values = nullptr;  // row by row
    int Width = 0;
    int Height = 0;
    std::int64_t Sum = 0;
    std::int64_t SumSquares = 0;
    void Assign(const std::uint8_t* values, int width, int height);
};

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

// r at the positions j = 0 .. count - 1 of a line of windows whose rows are rows[0 .. th - 1], the
// window of j starting at column j; each row holds count + tw - 1 values. Lines usually follow one
// another a row apart: then only the new row is read, the others are kept from the line before.
// With the processor's vector unit (AVX2) and templates of up to 33,025 values (sums stay within
// 32 bits) the products are summed in registers; otherwise, or with simd false, by a plain loop.
// Both give r bit for bit as CoefficientFromSums does.
class TCorrelator {
public:
    TCorrelator(const TCorrelationTemplate& t, int count, bool simd = true);
    // r of the line whose rows are rows[0 .. th - 1]; next says they are those of the line before
    // moved down by one row.
    void Line(const std::uint8_t* const* rows, bool next, double* r);
    bool Vectorised() const { return fast_; }

private:
    void LineFast(const std::uint8_t* const* rows, bool next, double* r);
    void LinePlain(const std::uint8_t* const* rows, double* r);

    const TCorrelationTemplate& t_;
    int count_ = 0, columns_ = 0, padded_ = 0, pairs_ = 0, stride_ = 0, oldest_ = 0;
    bool fast_ = false, started_ = false;
    std::vector<std::uint16_t> ring_;          // fast: the th rows of the line, widened, oldest_ first
    std::vector<const std::uint16_t*> order_;  // fast: the rows of ring_ in template order
    std::vector<std::int32_t> weights_;        // fast: template pairs (p[2q], p[2q + 1]) per row
    std::vector<std::int32_t> columnSums_, columnSquares_, products_, windowSums_, windowSquares_;
    std::vector<std::int64_t> wideProducts_, wideSums_, wideSquares_;  // plain
};

// True where the processor runs the vector kernel.
bool CorrelationSimdAvailable();
