/*
 * Computes the normalised correlation coefficient of one template with every window position of a
 * line of positions, from exact integer sums of values, squares and products. TCorrelationTemplate
 * holds the template's sums once. A TCorrelator built on it chooses at construction between the
 * AVX2 path and the plain path and sizes only that path's buffers; each Line call then fills r for
 * count positions. The AVX2 path keeps the template's rows in a ring and, when next is set,
 * updates its column sums by one row, so lines must come a row apart and in order. The plain path
 * recomputes all sums from every row on each call.
 */
#include "CorrelationKernel.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TEVO_CORRELATION_X86 1
#else
#define TEVO_CORRELATION_X86 0
#endif

// Only the pointer is kept, so values must stay alive and unchanged while a correlator uses the
// template; Sum and SumSquares are 64-bit over all width * height values.
void TCorrelationTemplate::Assign(const std::uint8_t* values, int width, int height)
{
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

// Positions summed together in registers.
constexpr int kCorrelationBlock = 32;
// Up to this many template values every sum of products stays below 2^31.
constexpr std::int64_t kMaxRegisterValues = 2147483647LL / (255LL * 255LL);

// acc[j] += pv * src[j]: the plain way, one template value at a time.
void MultiplyAddPlain(std::int32_t* acc, const std::uint8_t* src, std::int32_t pv, int count)
{
    for (int j = 0; j < count; ++j)
        acc[j] += pv * std::int32_t(src[j]);
}

#if TEVO_CORRELATION_X86
// The coefficient in double precision. Every value before the square root is a whole number far
// below 2^53, so each step is exact and r equals CoefficientFromSums' bit for bit.
inline double CoefficientExact(double n, double sp, double mp, double vp, double sq, double sqq, double spq)
{
    // Sums are never negative and n is positive, so the floor of the quotient matches the integer
    // division sq / n in CoefficientFromSums.
    const double mq = std::floor(sq / n);
    const double cov = spq - mq * sp - mp * sq + n * mp * mq;
    const double vq = sqq - 2 * mq * sq + n * mq * mq;
    if (vp <= 0 || vq <= 0)
        return 0.0;
    return cov / std::sqrt(vp * vq);
}

// Sums of products of the template with kCorrelationBlock positions at a time, held in registers
// over the whole template. A row is widened to 16 bits once; a 32-bit lane at position j of it holds
// the pair (x[j], x[j + 1]), so one multiply-add of two template values serves the even positions
// from row + c and the odd ones from row + c + 1, with no shuffle inside the loop.
__attribute__((target("avx2"))) void ProductsAvx2(const std::uint16_t* const* rows, const std::int32_t* weights,
                                                  int th, int pairs, int blocks, std::int32_t* out)
{
    // A block covers positions j0 .. j0 + 31: e0 and o0 take the even and odd positions of its
    // first 16, e1 and o1 those of its last 16. A madd_epi16 lane multiplies two adjacent widened
    // pixels by the packed pair (p[2q], p[2q + 1]) and adds them, and s moves two columns per
    // pair, so lane i of e0 sums the products for position j0 + 2i over the whole template. Values
    // and weights are at most 255, so the signed 16-bit multiply cannot overflow.
    for (int b = 0; b < blocks; ++b) {
        const int j0 = b * kCorrelationBlock;
        __m256i e0 = _mm256_setzero_si256(), o0 = e0, e1 = e0, o1 = e0;
        for (int k = 0; k < th; ++k) {
            const std::uint16_t* s = rows[k] + j0;
            const std::int32_t* w = weights + size_t(k) * size_t(pairs);
            for (int q = 0; q < pairs; ++q, s += 2) {
                const __m256i wv = _mm256_set1_epi32(w[q]);
                e0 = _mm256_add_epi32(e0, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), wv));
                o0 = _mm256_add_epi32(o0,
                                      _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 1)), wv));
                e1 = _mm256_add_epi32(e1,
                                      _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16)), wv));
                o1 = _mm256_add_epi32(o1,
                                      _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 17)), wv));
            }
        }
        // Even lanes hold positions 0, 2, .. 14, odd lanes 1, 3, .. 15: back into order.
        const __m256i lo0 = _mm256_unpacklo_epi32(e0, o0), hi0 = _mm256_unpackhi_epi32(e0, o0);
        const __m256i lo1 = _mm256_unpacklo_epi32(e1, o1), hi1 = _mm256_unpackhi_epi32(e1, o1);
        __m256i* o = reinterpret_cast<__m256i*>(out + j0);
        // 0x20 joins the low 128-bit halves of lo0 and hi0 (positions 0 .. 7), 0x31 their high
        // halves (positions 8 .. 15).
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(lo0, hi0, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(lo0, hi0, 0x31));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(lo1, hi1, 0x20));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(lo1, hi1, 0x31));
    }
}

// The row leaving the window (held widened in slot) gives way to the one coming in; the column sums
// follow.
__attribute__((target("avx2"))) void SlideColumnsAvx2(std::uint16_t* slot, const std::uint8_t* in, int columns,
                                                      std::int32_t* sums, std::int32_t* squares)
{
    // After a reset the slot holds zeros, so the first call only adds the row.
    for (int c = 0; c < columns; ++c) {
        const std::int32_t old = slot[c], now = in[c];
        sums[c] += now - old;
        squares[c] += now * now - old * old;
        slot[c] = std::uint16_t(now);
    }
}

// Four positions per step, in the same order of operations as CoefficientExact, which takes the
// tail and every position when vp is not positive (returning 0). Where vq is not positive the
// quotient may be infinite or NaN; the compare mask turns those lanes into 0, as the scalar path
// gives.
__attribute__((target("avx2"))) void CoefficientsAvx2(const std::int32_t* sums, const std::int32_t* squares,
                                                      const std::int32_t* products, int count, double n, double sp,
                                                      double mp, double vp, double* r)
{
    int j = 0;
    if (vp > 0) {
        const __m256d vn = _mm256_set1_pd(n), vsp = _mm256_set1_pd(sp), vmp = _mm256_set1_pd(mp),
                      vvp = _mm256_set1_pd(vp), two = _mm256_set1_pd(2.0), nmp = _mm256_set1_pd(n * mp),
                      zero = _mm256_setzero_pd();
        for (; j + 4 <= count; j += 4) {
            const __m256d sq = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j)));
            const __m256d sqq = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(squares + j)));
            const __m256d spq = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(products + j)));
            const __m256d mq = _mm256_floor_pd(_mm256_div_pd(sq, vn));
            const __m256d cov = _mm256_add_pd(
                _mm256_sub_pd(_mm256_sub_pd(spq, _mm256_mul_pd(mq, vsp)), _mm256_mul_pd(vmp, sq)),
                _mm256_mul_pd(nmp, mq));
            const __m256d vq = _mm256_add_pd(_mm256_sub_pd(sqq, _mm256_mul_pd(_mm256_mul_pd(two, mq), sq)),
                                             _mm256_mul_pd(_mm256_mul_pd(vn, mq), mq));
            const __m256d rr = _mm256_div_pd(cov, _mm256_sqrt_pd(_mm256_mul_pd(vvp, vq)));
            _mm256_storeu_pd(r + j, _mm256_and_pd(_mm256_cmp_pd(vq, zero, _CMP_GT_OQ), rr));
        }
    }
    for (; j < count; ++j)
        r[j] = CoefficientExact(n, sp, mp, vp, sums[j], squares[j], products[j]);
}
#endif

}  // namespace

// The processor is queried once; the answer is kept in a function-local static.
bool CorrelationSimdAvailable()
{
#if TEVO_CORRELATION_X86
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// The correlator keeps a reference to t, so the template must outlive it. A negative count counts
// as 0. The fast path needs the vector unit, at least one position, a non-empty template and at
// most 33025 template values; otherwise only the plain buffers are sized.
TCorrelator::TCorrelator(const TCorrelationTemplate& t, int count, bool simd) : t_(t), count_(std::max(count, 0))
{
    const int tw = t.Width, th = t.Height;
    columns_ = count_ + tw - 1;
    fast_ = simd && CorrelationSimdAvailable() && count_ > 0 && tw > 0 && th > 0 &&
            std::int64_t(tw) * th <= kMaxRegisterValues;
    if (!fast_) {
        wideProducts_.resize(size_t(count_));
        wideSums_.resize(size_t(std::max(columns_, 0)));
        wideSquares_.resize(size_t(std::max(columns_, 0)));
        products_.resize(size_t(count_));
        return;
    }
    // Example: count 100 rounds up to padded 128, four blocks of 32; with tw 5, pairs is 3 and
    // stride is (128 + 5 + 31) div 16 * 16 = 160 values per ring row.
    padded_ = (count_ + kCorrelationBlock - 1) / kCorrelationBlock * kCorrelationBlock;
    pairs_ = (tw + 1) / 2;
    // The last block reads up to padded_ + tw - 1; the zeros beyond the row meet zero weights or
    // belong to positions past count.
    stride_ = (padded_ + tw + 16 + 15) / 16 * 16;
    // Ring and weights start zeroed, and columns beyond columns_ are never written, so the last
    // block's over-read meets only zeros.
    ring_.assign(size_t(stride_) * size_t(th), 0);
    order_.resize(size_t(th));
    weights_.assign(size_t(pairs_) * size_t(th), 0);
    for (int k = 0; k < th; ++k)
        for (int q = 0; q < pairs_; ++q) {
            const std::uint8_t* p = t.Values + size_t(k) * size_t(tw);
            // With an odd width the last pair's high half is 0: tw 5 gives (p0, p1), (p2, p3),
            // (p4, 0), so the extra pixel that pair reads adds nothing.
            const std::uint32_t low = p[2 * q], high = 2 * q + 1 < tw ? p[2 * q + 1] : 0;
            weights_[size_t(k) * size_t(pairs_) + size_t(q)] = std::int32_t(low | (high << 16));
        }
    columnSums_.assign(size_t(columns_), 0);
    columnSquares_.assign(size_t(columns_), 0);
    products_.assign(size_t(padded_), 0);
    windowSums_.assign(size_t(count_), 0);
    windowSquares_.assign(size_t(count_), 0);
}

void TCorrelator::Line(const std::uint8_t* const* rows, bool next, double* r)
{
    // With no positions r is left untouched.
    if (count_ <= 0)
        return;
    if (fast_)
        LineFast(rows, next, r);
    else
        LinePlain(rows, r);
}

void TCorrelator::LineFast(const std::uint8_t* const* rows, bool next, double* r)
{
#if TEVO_CORRELATION_X86
    const int tw = t_.Width, th = t_.Height;
    // A reset (the first call, or next false) clears the column sums and ring slots and adds all
    // th rows again.
    if (!next || !started_) {
        std::fill(columnSums_.begin(), columnSums_.end(), 0);
        std::fill(columnSquares_.begin(), columnSquares_.end(), 0);
        oldest_ = 0;
        for (int k = 0; k < th; ++k) {
            std::uint16_t* slot = ring_.data() + size_t(k) * size_t(stride_);
            std::fill(slot, slot + columns_, 0);
            SlideColumnsAvx2(slot, rows[k], columns_, columnSums_.data(), columnSquares_.data());
        }
        started_ = true;
    } else {
        // Only rows[th - 1] is read: it replaces the top row's slot, whose values are subtracted,
        // and that slot becomes the bottom. Example with th 3: after one step oldest_ is 1 and the
        // row order is slots 1, 2, 0.
        SlideColumnsAvx2(ring_.data() + size_t(oldest_) * size_t(stride_), rows[th - 1], columns_,
                         columnSums_.data(), columnSquares_.data());
        oldest_ = (oldest_ + 1) % th;
    }
    for (int k = 0; k < th; ++k)
        order_[size_t(k)] = ring_.data() + size_t((oldest_ + k) % th) * size_t(stride_);
    ProductsAvx2(order_.data(), weights_.data(), th, pairs_, padded_ / kCorrelationBlock, products_.data());

    // Window sums along the line: drop the first column, add the next one.
    std::int32_t sq = 0, sqq = 0;
    // Position j covers columns j .. j + tw - 1: position 0 sums the first tw column sums, each
    // later one drops a column and adds one.
    for (int c = 0; c < tw; ++c) {
        sq += columnSums_[size_t(c)];
        sqq += columnSquares_[size_t(c)];
    }
    for (int j = 0; j < count_; ++j) {
        if (j > 0) {
            sq += columnSums_[size_t(j + tw - 1)] - columnSums_[size_t(j - 1)];
            sqq += columnSquares_[size_t(j + tw - 1)] - columnSquares_[size_t(j - 1)];
        }
        windowSums_[size_t(j)] = sq;
        windowSquares_[size_t(j)] = sqq;
    }
    // The integer mean mp and the variance sum vp of the template, as in CoefficientFromSums.
    const std::int64_t n = std::int64_t(tw) * th, mp = t_.Sum / n;
    const std::int64_t vp = t_.SumSquares - 2 * mp * t_.Sum + n * mp * mp;
    CoefficientsAvx2(windowSums_.data(), windowSquares_.data(), products_.data(), count_, double(n), double(t_.Sum),
                     double(mp), double(vp), r);
#else
    (void)rows;
    (void)next;
    (void)r;
#endif
}

void TCorrelator::LinePlain(const std::uint8_t* const* rows, double* r)
{
    const int tw = t_.Width, th = t_.Height, count = count_, columns = columns_;
    // 32-bit partial sums: flushed before 255 * 255 * (values summed) could pass 2^31.
    const int rowsPerFlush = std::max(1, int(2147483647LL / (255LL * 255LL * tw)));
    std::int32_t* acc = products_.data();
    std::fill(products_.begin(), products_.end(), 0);
    std::fill(wideProducts_.begin(), wideProducts_.end(), 0);
    std::fill(wideSums_.begin(), wideSums_.end(), 0);
    std::fill(wideSquares_.begin(), wideSquares_.end(), 0);
    for (int rr = 0; rr < th; ++rr) {
        const std::uint8_t* src = rows[rr];
        const std::uint8_t* p = t_.Values + size_t(rr) * size_t(tw);
        // Zero template values add nothing and are skipped.
        for (int c = 0; c < tw; ++c)
            if (p[c])
                MultiplyAddPlain(acc, src + c, p[c], count);
        for (int c = 0; c < columns; ++c) {
            wideSums_[size_t(c)] += src[c];
            wideSquares_[size_t(c)] += std::int32_t(src[c]) * src[c];
        }
        if ((rr + 1) % rowsPerFlush == 0 || rr == th - 1) {
            for (int j = 0; j < count; ++j) {
                wideProducts_[size_t(j)] += acc[j];
                acc[j] = 0;
            }
        }
    }
    const std::int64_t n = std::int64_t(tw) * th;
    std::int64_t sq = 0, sqq = 0;
    for (int c = 0; c < tw; ++c) {
        sq += wideSums_[size_t(c)];
        sqq += wideSquares_[size_t(c)];
    }
    // The same sliding window sums as in LineFast, here in 64 bits.
    for (int j = 0; j < count; ++j) {
        if (j > 0) {
            sq += wideSums_[size_t(j + tw - 1)] - wideSums_[size_t(j - 1)];
            sqq += wideSquares_[size_t(j + tw - 1)] - wideSquares_[size_t(j - 1)];
        }
        r[j] = CoefficientFromSums(n, t_.Sum, t_.SumSquares, sq, sqq, wideProducts_[size_t(j)]);
    }
}
