#include "InterestOperators.h"

#include "AlgorithmParameters.h"
#include "PixelAccess.h"
#include "StatusCodes.h"
#include "TmcmImage.h"

#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TEVO_INTEREST_X86 1
#else
#define TEVO_INTEREST_X86 0
#endif

namespace {

// A row pair of the picture from column left on: the row and the one below it.
struct TRowPair {
    const std::uint8_t* a;
    const std::uint8_t* b;
};

inline std::int32_t Square(std::int32_t v)
{
    return v * v;
}

// Column sums of Moravec's differences move down a row: kind 0 ((g - right)², its rows y - h .. y + h)
// takes in the pair in0 and gives up out; kinds 1 ((g - down)²), 2 ((right - down)²) and 3
// ((g - diagonal)², their rows y - h .. y + h - 1) take in in1 and give up out. A pair of zero rows
// adds or removes nothing.
template <typename S>
void SlideMoravec(TRowPair in0, TRowPair in1, TRowPair out, int span, S* __restrict c0, S* __restrict c1,
                  S* __restrict c2, S* __restrict c3)
{
    for (int c = 0; c < span; ++c) {
        const std::int32_t g = in1.a[c], gr = in1.a[c + 1], gd = in1.b[c], gg = in1.b[c + 1];
        const std::int32_t o = out.a[c], orr = out.a[c + 1], od = out.b[c], og = out.b[c + 1];
        c0[c] += S(Square(std::int32_t(in0.a[c]) - in0.a[c + 1])) - S(Square(o - orr));
        c1[c] += S(Square(g - gd)) - S(Square(o - od));
        c2[c] += S(Square(gr - gd)) - S(Square(orr - od));
        c3[c] += S(Square(g - gg)) - S(Square(o - og));
    }
}

// Förstner's column sums (g - right)², (g - down)² and (g - right)(g - down) over rows y - h .. y + h.
template <typename S>
void SlideFoerstner(TRowPair in, TRowPair out, int span, S* __restrict k, S* __restrict l, S* __restrict m)
{
    for (int c = 0; c < span; ++c) {
        const std::int32_t gx = std::int32_t(in.a[c]) - in.a[c + 1], gy = std::int32_t(in.a[c]) - in.b[c];
        const std::int32_t ox = std::int32_t(out.a[c]) - out.a[c + 1], oy = std::int32_t(out.a[c]) - out.b[c];
        k[c] += S(gx * gx) - S(ox * ox);
        l[c] += S(gy * gy) - S(oy * oy);
        m[c] += S(gx * gy) - S(ox * oy);
    }
}

// Window sums along a row: out[x] = c[x] + .. + c[x + length - 1]. Short windows add whole rows of
// columns (vectorised, no chain from pixel to pixel); long ones slide, one column in, one out.
template <typename S>
void SlideRow(const S* __restrict c, int length, int count, S* __restrict out)
{
    if (length <= 16) {
        for (int x = 0; x < count; ++x)
            out[x] = c[x];
        for (int i = 1; i < length; ++i)
            for (int x = 0; x < count; ++x)
                out[x] += c[x + i];
        return;
    }
    S s = 0;
    for (int i = 0; i < length; ++i)
        s += c[i];
    out[0] = s;
    for (int x = 1; x < count; ++x) {
        s += c[x + length - 1] - c[x - 1];
        out[x] = s;
    }
}

// Halves to the even neighbour, the operators' rounding rule, for |x| < 2^63.
inline std::int64_t RoundHalfEven(double x)
{
    return std::int64_t(std::nearbyint(x));
}

// Floor of a non-negative sum divided by d. Below 2^31 the quotient in double precision is exact
// enough for its integer part, and cheaper than an integer division.
template <typename S>
inline S DivideDown(S v, int d)
{
    if constexpr (sizeof(S) == 4)
        return S(double(v) / double(d));
    else
        return v / d;
}

#if TEVO_INTEREST_X86
bool InterestAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// RoundHalfEven four at a time, for |x| < 2^31.
__attribute__((target("avx2"))) inline __m128i RoundHalfEven4(__m256d x)
{
    return _mm256_cvttpd_epi32(_mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

// The low 32 bits of each 64-bit mask lane.
__attribute__((target("avx2"))) inline __m128i NarrowMask(__m256d mask)
{
    const __m256i lanes = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    return _mm256_castsi256_si128(lanes);
}

// DivideDown of four non-negative sums below 2^31 by a multiplication: the quotient from the
// reciprocal is off by at most one, and the remainder (exact in double precision) tells which way.
__attribute__((target("avx2"))) inline __m128i DivideDown4(__m256d m, __m256d d, __m256d inverse)
{
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d q = _mm256_round_pd(_mm256_mul_pd(m, inverse), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d r = _mm256_sub_pd(m, _mm256_mul_pd(q, d));
    q = _mm256_add_pd(q, _mm256_and_pd(_mm256_cmp_pd(r, d, _CMP_GE_OQ), one));
    q = _mm256_sub_pd(q, _mm256_and_pd(_mm256_cmp_pd(r, _mm256_setzero_pd(), _CMP_LT_OQ), one));
    return _mm256_cvttpd_epi32(q);
}

__attribute__((target("avx2"))) inline __m256i DivideDown8(__m256i v, __m256d d, __m256d inverse)
{
    const __m128i lo = DivideDown4(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), d, inverse);
    const __m128i hi = DivideDown4(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), d, inverse);
    return _mm256_set_m128i(hi, lo);
}

// Moravec's v of the pixels 0 .. n - 1 (n a multiple of 8 or less is left to the caller): returns
// how many were done.
__attribute__((target("avx2"))) int MoravecAvx2(const std::int32_t* w0, const std::int32_t* w1,
                                                const std::int32_t* w2, const std::int32_t* w3, int n, int d1, int d2,
                                                std::int32_t vmin, std::int32_t* out, std::int32_t& best)
{
    const __m256d e1 = _mm256_set1_pd(d1), e2 = _mm256_set1_pd(d2), i1 = _mm256_set1_pd(1.0 / d1),
                  i2 = _mm256_set1_pd(1.0 / d2);
    const __m256i none = _mm256_set1_epi32(kNoInterestValue), floor = _mm256_set1_epi32(vmin);
    __m256i top = _mm256_set1_epi32(best);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i a = _mm256_min_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w0 + x)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + x)));
        const __m256i b = _mm256_min_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w2 + x)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w3 + x)));
        const __m256i v = _mm256_min_epi32(DivideDown8(a, e1, i1), DivideDown8(b, e2, i2));
        top = _mm256_max_epi32(top, v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_blendv_epi8(none, v, _mm256_cmpgt_epi32(v, floor)));
    }
    alignas(32) std::int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), top);
    for (std::int32_t l : lanes)
        best = std::max(best, l);
    return x;
}

// Förstner's w and q of the pixels 0 .. n - 1 as the plain loop has them, four at a time: returns
// how many were done.
__attribute__((target("avx2"))) int FoerstnerAvx2(const std::int32_t* sk, const std::int32_t* sl,
                                                  const std::int32_t* sm, int n, double wmin, double qmin,
                                                  std::int32_t* out, std::int32_t* out2, double& bestW, double& bestQ)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), hundreds = _mm256_set1_pd(100.0 * 4.0);
    const __m256d wfloor = _mm256_set1_pd(wmin), qfloor = _mm256_set1_pd(qmin);
    const __m128i none = _mm_set1_epi32(kNoInterestValue);
    __m256d bw = _mm256_set1_pd(bestW), bq = _mm256_set1_pd(bestQ);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m256d K = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sk + x)));
        const __m256d L = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sl + x)));
        const __m256d M = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sm + x)));
        const __m256d det = _mm256_sub_pd(_mm256_mul_pd(K, L), _mm256_mul_pd(M, M)), tr = _mm256_add_pd(K, L);
        const __m256d some = _mm256_cmp_pd(tr, zero, _CMP_GT_OQ);
        const __m256d t = _mm256_blendv_pd(one, tr, some);
        const __m256d w = _mm256_and_pd(some, _mm256_div_pd(det, t));
        const __m256d q = _mm256_and_pd(some, _mm256_div_pd(_mm256_mul_pd(hundreds, det), _mm256_mul_pd(t, t)));
        bw = _mm256_max_pd(bw, w);
        bq = _mm256_max_pd(bq, q);
        const __m128i pass =
            NarrowMask(_mm256_and_pd(_mm256_cmp_pd(w, wfloor, _CMP_GT_OQ), _mm256_cmp_pd(q, qfloor, _CMP_GT_OQ)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_blendv_epi8(none, RoundHalfEven4(w), pass));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out2 + x), _mm_and_si128(pass, RoundHalfEven4(q)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, bw);
    for (double l : lanes)
        bestW = std::max(bestW, l);
    _mm256_store_pd(lanes, bq);
    for (double l : lanes)
        bestQ = std::max(bestQ, l);
    return x;
}
#endif

// Rows begin .. end - 1 of a block of maps: the column sums start at begin and move down a row at a
// time; S is 32 bits where no sum can pass 2^31.
template <typename S>
class TInterestRows {
public:
    TInterestRows(const TmcmImage& image, const AlgorithmParameters& s, TInterestMaps& maps)
        : image_(image), maps_(maps), method_(s.InterestOperator), w_(std::max(s.InterestSize, 2)), h_(w_ / 2),
          vmin_(s.MoravecVmin), wmin_(s.FoerstnerWmin), qmin_(s.FoerstnerQmin),
          span_(maps.Width + 2 * h_), zero_(size_t(span_) + 1, 0)
    {
    }

    void Run(int begin, int end, TInterestMaps& local)
    {
        const int kinds = method_ == 0 ? 4 : 3;
        for (int k = 0; k < kinds; ++k) {
            columns_[k].assign(size_t(span_), 0);
            windows_[k].resize(size_t(maps_.Width));
        }
        const TRowPair none{zero_.data(), zero_.data()};
        const int h = h_;
        for (int y = begin; y < end; ++y) {
            if (method_ == 0) {
                if (y == begin) {
                    for (int yy = y - h; yy < y + h; ++yy)
                        SlideMoravec(Pair(yy), Pair(yy), none, span_, C(0), C(1), C(2), C(3));
                    SlideMoravec(Pair(y + h), none, none, span_, C(0), C(1), C(2), C(3));
                } else {
                    SlideMoravec(Pair(y + h), Pair(y + h - 1), Pair(y - h - 1), span_, C(0), C(1), C(2), C(3));
                }
                MoravecRow(y, local);
            } else {
                if (y == begin) {
                    for (int yy = y - h; yy <= y + h; ++yy)
                        SlideFoerstner(Pair(yy), none, span_, C(0), C(1), C(2));
                } else {
                    SlideFoerstner(Pair(y + h), Pair(y - h - 1), span_, C(0), C(1), C(2));
                }
                FoerstnerRow(y, local);
            }
        }
    }

private:
    S* C(int k) { return columns_[k].data(); }
    TRowPair Pair(int y) const
    {
        const int left = maps_.X0 - h_;
        return {image_.ScanLine(y) + left, image_.ScanLine(y + 1) + left};
    }

    void MoravecRow(int y, TInterestMaps& local)
    {
        const int n = maps_.Width, h = h_, d1 = (w_ - 1) * w_, d2 = (w_ - 1) * (w_ - 1);
        // Kinds 0, 2 and 3 span columns x - h .. x + h - 1, kind 1 x - h .. x + h.
        SlideRow(C(0), 2 * h, n, windows_[0].data());
        SlideRow(C(1), 2 * h + 1, n, windows_[1].data());
        SlideRow(C(2), 2 * h, n, windows_[2].data());
        SlideRow(C(3), 2 * h, n, windows_[3].data());
        const S* w0 = windows_[0].data();
        const S* w1 = windows_[1].data();
        const S* w2 = windows_[2].data();
        const S* w3 = windows_[3].data();
        std::int32_t* out = maps_.Row(maps_.Value, y);
        S best = 0;
        const S vmin = S(vmin_);
        int x = 0;
#if TEVO_INTEREST_X86
        if constexpr (sizeof(S) == 4) {
            if (InterestAvx2()) {
                std::int32_t top = 0;
                x = MoravecAvx2(w0, w1, w2, w3, n, d1, d2, std::int32_t(vmin_), out, top);
                best = top;
            }
        }
#endif
        // v = min over the kinds of sum div d: division is monotone, so the smaller sum of each divisor.
        for (; x < n; ++x) {
            const S v = std::min(DivideDown(std::min(w0[x], w1[x]), d1), DivideDown(std::min(w2[x], w3[x]), d2));
            best = std::max(best, v);
            out[x] = v > vmin ? std::int32_t(std::min<std::int64_t>(v, INT_MAX)) : kNoInterestValue;
        }
        local.MaxMoravec = std::max<std::int64_t>(local.MaxMoravec, best);
    }

    void FoerstnerRow(int y, TInterestMaps& local)
    {
        const int n = maps_.Width, length = 2 * h_ + 1;
        SlideRow(C(0), length, n, windows_[0].data());
        SlideRow(C(1), length, n, windows_[1].data());
        SlideRow(C(2), length, n, windows_[2].data());
        wv_.resize(size_t(n));
        qv_.resize(size_t(n));
        const S* sk = windows_[0].data();
        const S* sl = windows_[1].data();
        const S* sm = windows_[2].data();
        double* wv = wv_.data();
        double* qv = qv_.data();
        double bestW = 0, bestQ = 0;
        std::int32_t* out = maps_.Row(maps_.Value, y);
        std::int32_t* out2 = maps_.Row(maps_.Value2, y);
        const double wmin = double(wmin_), qmin = double(qmin_);
        int done = 0;
#if TEVO_INTEREST_X86
        if constexpr (sizeof(S) == 4) {
            if (InterestAvx2())
                done = FoerstnerAvx2(sk, sl, sm, n, wmin, qmin, out, out2, bestW, bestQ);
        }
#endif
        for (int x = done; x < n; ++x) {
            // In 64-bit floating point: K L overflows 32 bits on a strong corner.
            const double K = double(sk[x]), L = double(sl[x]), M = double(sm[x]);
            const double det = K * L - M * M, tr = K + L;
            const bool some = tr > 0;
            const double t = some ? tr : 1.0;
            const double w = det / t, q = 100.0 * 4.0 * det / (t * t);
            wv[x] = some ? w : 0.0;
            qv[x] = some ? q : 0.0;
            bestW = std::max(bestW, wv[x]);
            bestQ = std::max(bestQ, qv[x]);
        }
        // Rounding is monotone: the rounded largest value is the largest rounded one.
        local.MaxW = std::max<std::int64_t>(local.MaxW, RoundHalfEven(bestW));
        local.MaxQ = std::max<std::int64_t>(local.MaxQ, RoundHalfEven(bestQ));
        for (int x = done; x < n; ++x) {
            if (wv[x] > wmin && qv[x] > qmin) {
                out[x] = std::int32_t(std::min<std::int64_t>(RoundHalfEven(wv[x]), INT_MAX));
                out2[x] = std::int32_t(RoundHalfEven(qv[x]));
            } else {
                out[x] = kNoInterestValue;
                out2[x] = 0;
            }
        }
    }

    const TmcmImage& image_;
    TInterestMaps& maps_;
    int method_, w_, h_;
    std::int64_t vmin_, wmin_, qmin_;
    int span_;
    std::vector<std::uint8_t> zero_;
    std::vector<S> columns_[4], windows_[4];
    std::vector<double> wv_, qv_;
};

// The first index from i on below n whose value is at least bound; n when none is.
int PlainFirstAtLeast(const std::int32_t* row, int i, int n, std::int32_t bound)
{
    while (i < n && row[i] < bound)
        ++i;
    return i;
}

#if TEVO_INTEREST_X86
// The same eight values at a time: most of a full cell lies below its bound.
__attribute__((target("avx2"))) int FirstAtLeastAvx2(const std::int32_t* row, int i, int n, std::int32_t bound)
{
    const __m256i below = _mm256_set1_epi32(bound - 1);
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(v, below)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
    return PlainFirstAtLeast(row, i, n, bound);
}
#endif

using FirstAtLeastFn = int (*)(const std::int32_t*, int, int, std::int32_t);

FirstAtLeastFn ChooseFirstAtLeast()
{
#if TEVO_INTEREST_X86
    if (InterestAvx2())
        return FirstAtLeastAvx2;
#endif
    return PlainFirstAtLeast;
}

}  // namespace

// Overwriting the last candidate once a cell is full would lose its strongest points beyond the first
// kMaxCellCandidates. A candidate is kept while it may still be among the strongest. A bound guessed from every 16th
// row lets the scan pass over what is surely weaker (a guess that leaves fewer than
// kMaxCellCandidates scans again without it). Once the cell holds 4 kMaxCellCandidates, the
// kMaxCellCandidates-th largest value becomes the bound: the weaker go, and of later values only
// greater ones are taken (a later equal one is weaker than the equals held). At the end all above the
// kMaxCellCandidates-th largest value stay, and of that value as many as there is room for, first met
// first.
void CellCandidates(const TInterestMaps& maps, int left, int top, int right, int bottom, RasterArray& cell,
                    std::vector<std::int32_t>& values)
{
    const int n = right - left + 1;
    static const FirstAtLeastFn next = ChooseFirstAtLeast();
    auto kthLargest = [&] {
        values.resize(cell.size());
        for (size_t k = 0; k < cell.size(); ++k)
            values[k] = cell[k].Value;
        const auto kth = values.begin() + (kMaxCellCandidates - 1);
        std::nth_element(values.begin(), kth, values.end(), std::greater<std::int32_t>());
        return *kth;
    };
    constexpr int kSampleStep = 16;
    std::int32_t guess = kNoInterestValue + 1;  // no value is kNoInterestValue
    if (std::int64_t(n) * (bottom - top + 1) > kMaxCellCandidates) {
        values.clear();
        int sampled = 0;
        for (int y = top; y <= bottom; y += kSampleStep, ++sampled) {
            const std::int32_t* row = maps.Row(maps.Value, y) + (left - maps.X0);
            for (int i = 0; i < n; ++i)
                if (row[i] != kNoInterestValue)
                    values.push_back(row[i]);
        }
        // About twice the room above the guess.
        const double scale = double(bottom - top + 1) / sampled;
        const size_t wanted = size_t(2.0 * kMaxCellCandidates / scale);
        if (wanted >= 1 && values.size() > wanted) {
            const auto kth = values.begin() + std::ptrdiff_t(wanted - 1);
            std::nth_element(values.begin(), kth, values.end(), std::greater<std::int32_t>());
            guess = *kth;
        }
    }
    for (;;) {
        cell.clear();
        std::int32_t accept = guess;
        size_t compactAt = 4 * size_t(kMaxCellCandidates);
        bool open = true;
        for (int y = top; y <= bottom && open; ++y) {
            const std::int32_t* row = maps.Row(maps.Value, y) + (left - maps.X0);
            for (int i = next(row, 0, n, accept); i < n; i = next(row, i + 1, n, accept)) {
                TRasterCandidate c;
                c.X = left + i;
                c.Y = y;
                c.Value = row[i];
                cell.push_back(c);
                if (cell.size() >= compactAt) {
                    const std::int32_t bound = kthLargest();
                    cell.erase(std::remove_if(cell.begin(), cell.end(),
                                              [&](const TRasterCandidate& k) { return k.Value < bound; }),
                               cell.end());
                    compactAt = std::max(compactAt, 2 * cell.size());  // many equals: grow rather than repeat
                    open = bound < INT_MAX;
                    if (!open)
                        break;
                    accept = bound + 1;
                }
            }
        }
        if (cell.size() >= size_t(kMaxCellCandidates) || guess == kNoInterestValue + 1)
            break;
        guess = kNoInterestValue + 1;  // too few above the guess: all of them
    }
    if (cell.size() > size_t(kMaxCellCandidates)) {
        const std::int32_t least = kthLargest();
        std::int64_t room = kMaxCellCandidates - std::count_if(cell.begin(), cell.end(), [&](const TRasterCandidate& k) {
                                return k.Value > least;
                            });
        size_t kept = 0;
        for (const TRasterCandidate& k : cell)
            if (k.Value > least || (k.Value == least && room-- > 0))
                cell[kept++] = k;
        cell.resize(kept);
    }
    // The second values apart: their scattered reads then overlap instead of waiting on the scan.
    if (maps.Value2)
        for (TRasterCandidate& c : cell)
            c.Value2 = maps.Row(maps.Value2, c.Y)[c.X - maps.X0];
}

int ComputeInterestMaps(const TmcmImage& image, const AlgorithmParameters& s, TInterestMaps& maps,
                        const TProgressCallback& progress)
{
    const int w = std::max(s.InterestSize, 2), h = w / 2;
    const int d1 = (w - 1) * w;
    const int method = s.InterestOperator, susanThreshold = d1 / 2;
    maps.MaxMoravec = maps.MaxW = maps.MaxQ = maps.MaxSusan = 0;
    maps.Allocate(method == 1);
    if (maps.Size() == 0)
        return MeasureAbortFlag ? Status::Cancelled : 0;
    // A window of (2h + 1)² differences of at most 255² stays below 2^31 up to 2h + 1 = 181.
    const bool narrow = std::int64_t(2 * h + 1) * (2 * h + 1) * 255 * 255 < 2147483647LL;
    std::mutex lock;
    const int brightness = s.SusanBrightness;
    return RunRowBlocks(maps.Y0, maps.Y0 + maps.Height, [&](int begin, int end) {
        TInterestMaps local;
        if (method == 2) {
            for (int y = begin; y < end; ++y) {
                std::int32_t* out = maps.Row(maps.Value, y);
                for (int x = maps.X0; x < maps.X0 + maps.Width; ++x) {
                    const int g = image.ScanLine(y)[x];
                    int n = 0;
                    for (int j = -h; j <= h; ++j) {
                        const std::uint8_t* row = image.ScanLine(y + j);
                        for (int i = -h; i <= h; ++i)
                            n += std::abs(row[x + i] - g) <= brightness;
                    }
                    local.MaxSusan = std::max<std::int64_t>(local.MaxSusan, n);
                    out[x - maps.X0] = n < susanThreshold ? susanThreshold - n : kNoInterestValue;
                }
            }
        } else if (narrow) {
            TInterestRows<std::int32_t>(image, s, maps).Run(begin, end, local);
        } else {
            TInterestRows<std::int64_t>(image, s, maps).Run(begin, end, local);
        }
        std::lock_guard<std::mutex> guard(lock);
        maps.MaxMoravec = std::max(maps.MaxMoravec, local.MaxMoravec);
        maps.MaxW = std::max(maps.MaxW, local.MaxW);
        maps.MaxQ = std::max(maps.MaxQ, local.MaxQ);
        maps.MaxSusan = std::max(maps.MaxSusan, local.MaxSusan);
    }, progress);
}

void SelectRasterPoints(RasterArray& candidates, int wanted, int current, int minDistance, int count, int& selected)
{
    count = std::min(count, int(candidates.size()));
    int b = current;
    for (;;) {
        if (b < 0 || b >= count)
            return;
        const TRasterCandidate& from = candidates[size_t(b)];
        int best = -1;
        for (int k = 0; k < count; ++k) {
            TRasterCandidate& c = candidates[size_t(k)];
            if (k == b || c.State != 0)
                continue;
            // hypot(dx, dy) < minDistance exactly when dx² + dy² < minDistance² (whole numbers, exact in
            // double precision).
            const double dx = double(c.X) - from.X, dy = double(c.Y) - from.Y, d2 = dx * dx + dy * dy;
            if (d2 > 0 && minDistance > 0 && d2 < double(minDistance) * minDistance) {
                c.State = 2;
            } else if (best < 0 || c.Value > candidates[size_t(best)].Value) {
                if (best >= 0)
                    candidates[size_t(best)].State = 0;
                c.State = 1;
                best = k;
            }
        }
        ++selected;
        if (selected >= wanted - 1)
            return;
        b = best;
    }
}

int FindInterestPoints(const TmcmImage* image, AlgorithmParameters& s, const QRect& rectangle, bool append,
                       InterestPointArray& points, const TProgressCallback& progress)
{
    MeasureAbortFlag = false;
    if (!image || image->IsEmpty())
        return 0;
    // A colour picture found nothing and said nothing: it is measured by its grey values, the channel mean.
    std::unique_ptr<TmcmImage> grey;
    if (image->ImageFormat() == IF_RGB24) {
        TmcmImageColor colour;
        colour.SetSourceImage(image);
        if (colour.GetIntensity() != 0 || !(grey = colour.TakeResultImage()))
            return 0;
        image = grey.get();
    } else {
        image = OperatorPicture(image, grey);
    }
    if (image->ImageFormat() != IF_GREY8)
        return 0;
    const QRect rect = rectangle.intersected(QRect(0, 0, image->Width(), image->Height()));
    if (rect.isEmpty() || s.InterestOperator > 2)
        return 0;
    if (progress)
        progress(0);
    s.Interest_Xraster = std::max(s.Interest_Xraster, 1);
    s.Interest_Yraster = std::max(s.Interest_Yraster, 1);
    // A window below 2 pixels has no differences: Moravec's divisors (w - 1) w would be 0.
    const int w = std::max(s.InterestSize, 2);
    const int h = w / 2;
    const int d1 = (w - 1) * w;
    const int method = s.InterestOperator;
    const int susanThreshold = d1 / 2;
    if (method == 0) {
        s.MoravecMax = 0;
    } else if (method == 1) {
        s.FoerstnerWMax = 0;
        s.FoerstnerQMax = 0;
    } else {
        s.SusanThreshold = susanThreshold;
        s.SusanMax = 0;
    }

    const int cw = (rect.width() - 2 * h - 1) / s.Interest_Xraster;
    const int ch = (rect.height() - 2 * h - 1) / s.Interest_Yraster;
    if (cw < 1 || ch < 1)
        return 0;
    // Every window and its differences stay inside the picture.
    const int maxX = image->Width() - h - 2, maxY = image->Height() - h - 2;
    TInterestMaps maps;
    maps.X0 = rect.left() + h;
    maps.Y0 = rect.top() + h;
    const int x1 = std::min(maps.X0 + s.Interest_Xraster * cw - 1, maxX);
    const int y1 = std::min(maps.Y0 + s.Interest_Yraster * ch - 1, maxY);
    if (x1 < maps.X0 || y1 < maps.Y0)
        return 0;
    maps.Width = x1 - maps.X0 + 1;
    maps.Height = y1 - maps.Y0 + 1;
    const int status = ComputeInterestMaps(
        *image, s, maps, progress ? TProgressCallback([&](int p) { progress(p * 9 / 10); }) : TProgressCallback());
    if (status != 0)
        return 0;
    if (method == 0)
        s.MoravecMax = std::int32_t(std::min<std::int64_t>(maps.MaxMoravec, INT_MAX));
    else if (method == 1) {
        s.FoerstnerWMax = std::int32_t(std::min<std::int64_t>(maps.MaxW, INT_MAX));
        s.FoerstnerQMax = std::int32_t(std::min<std::int64_t>(maps.MaxQ, INT_MAX));
    } else
        s.SusanMax = std::int32_t(maps.MaxSusan);

    // Cells are independent: they run in parallel, their points are joined in the order of the cells.
    const int cells = s.Interest_Xraster * s.Interest_Yraster;
    std::vector<InterestPointArray> cellPoints(static_cast<size_t>(cells));
    const int wanted = s.Interest_RasterPoints, minDistance = s.Interest_MinDistance;
    const int cellStatus = RunRowBlocks(0, cells, [&](int begin, int end) {
        RasterArray cell;
        std::vector<std::int32_t> values;
        for (int k = begin; k < end; ++k) {
            const int cx = k % s.Interest_Xraster, cy = k / s.Interest_Xraster;
            const int left = maps.X0 + cx * cw, top = maps.Y0 + cy * ch;
            const int right = std::min(left + cw - 1, x1), bottom = std::min(top + ch - 1, y1);
            CellCandidates(maps, left, top, right, bottom, cell, values);
            if (cell.empty())
                continue;
            int strongest = 0;
            for (size_t i = 1; i < cell.size(); ++i)
                if (cell[i].Value > cell[size_t(strongest)].Value)
                    strongest = int(i);
            cell[size_t(strongest)].State = 1;
            int selected = 1;
            if (wanted > 1)
                SelectRasterPoints(cell, wanted, strongest, minDistance, int(cell.size()), selected);
            if (!append)
                continue;
            for (const TRasterCandidate& c : cell)
                if (c.State == 1) {
                    InterestPointRecord p;
                    p.PointCode = c.Value;
                    p.Attribute1 = c.Value2;
                    p.Attribute2 = c.Value3;
                    p.X = c.X;
                    p.Y = c.Y;
                    cellPoints[size_t(k)].push_back(p);
                }
        }
    }, progress ? TProgressCallback([&](int p) { progress(90 + p / 10); }) : TProgressCallback());
    if (cellStatus != 0)
        return 0;
    InterestPointArray found;
    int number = s.Interest_PointOffset;
    for (InterestPointArray& list : cellPoints)
        for (InterestPointRecord& p : list) {
            p.PointNumber = ++number;
            found.push_back(p);
        }
    if (progress)
        progress(100);
    points.insert(points.end(), found.begin(), found.end());
    return int(found.size());
}
