/*
 * Computes the correlation coefficient of an 8-bit template against each window position along one
 * image row. Assign keeps the template's values pointer together with its sum and sum of squares.
 * CorrelateRow adds up template-times-pixel products and per-column pixel sums over the template's
 * rows. It then slides a window across the columns and hands the sums to CoefficientFromSums.
 */
#include "CorrelationKernel.h"

#include <algorithm>
#include <vector>

void TCorrelationTemplate::Assign(const std::uint8_t* values, int width, int height)
{
    // Only the pointer is kept, so the values must stay valid while the template is in use.
    Values = values;
    Width = width;
    Height = height;
    Sum = 0;
    SumSquares = 0;
    for (int k = 0; k < width * height; ++k) {
        Sum += values[k];
        SumSquares += std::int64_t(values[k]) * values[k];
    }
}

namespace {

// acc[j] += pv * src[j]: the loop that carries the run time. Built for AVX2 too where the processor
// has it.
__attribute__((target_clones("avx2", "default"))) void MultiplyAdd(std::int32_t* acc, const std::uint8_t* src,
                                                                  std::int32_t pv, int count)
{
    for (int j = 0; j < count; ++j)
        acc[j] += pv * std::int32_t(src[j]);
}

}  // namespace

void CorrelateRow(const TCorrelationTemplate& t, const std::uint8_t* const* rows, int count, double* r,
                  std::int64_t* products, std::int64_t* columnSums, std::int64_t* columnSquares)
{
    const int tw = t.Width, th = t.Height;
    // rows holds th row pointers, each read for count + tw - 1 bytes; products needs count
    // entries, and each column array needs columns entries.
    const int columns = count + tw - 1;
    // 32-bit partial sums: flushed before 255 * 255 * (values summed) could pass 2^31.
    const int rowsPerFlush = std::max(1, int(2147483647LL / (255LL * 255LL * tw)));
    // Kept per thread, so repeated calls reuse its storage.
    thread_local std::vector<std::int32_t> acc;
    acc.assign(size_t(count), 0);
    std::fill(products, products + count, 0);
    std::fill(columnSums, columnSums + columns, 0);
    std::fill(columnSquares, columnSquares + columns, 0);
    for (int rr = 0; rr < th; ++rr) {
        const std::uint8_t* src = rows[rr];
        const std::uint8_t* p = t.Values + size_t(rr) * size_t(tw);
        // A zero template value adds nothing to any product, so it is skipped.
        for (int c = 0; c < tw; ++c)
            if (p[c])
                MultiplyAdd(acc.data(), src + c, p[c], count);
        for (int c = 0; c < columns; ++c) {
            columnSums[c] += src[c];
            columnSquares[c] += std::int32_t(src[c]) * src[c];
        }
        if ((rr + 1) % rowsPerFlush == 0 || rr == th - 1) {
            for (int j = 0; j < count; ++j) {
                products[j] += acc[size_t(j)];
                acc[size_t(j)] = 0;
            }
        }
    }
    // Window sums along the row: drop the first column, add the next one.
    const std::int64_t n = std::int64_t(tw) * th;
    std::int64_t sq = 0, sqq = 0;
    for (int c = 0; c < tw; ++c) {
        sq += columnSums[c];
        sqq += columnSquares[c];
    }
    // For tw = 3, j = 0 sums columns 0 to 2; j = 1 adds column 3 and drops column 0.
    for (int j = 0; j < count; ++j) {
        if (j > 0) {
            sq += columnSums[j + tw - 1] - columnSums[j - 1];
            sqq += columnSquares[j + tw - 1] - columnSquares[j - 1];
        }
        r[j] = CoefficientFromSums(n, t.Sum, t.SumSquares, sq, sqq, products[j]);
    }
}
