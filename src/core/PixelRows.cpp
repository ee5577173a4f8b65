// The row form of InterpolatePixelAt. Where the processor has AVX2, four positions are sampled at
// once: every lane evaluates the scalar expressions in the same order in double precision (AVX2 alone
// has no fused multiply-add, so nothing is contracted), hence the bytes equal the per-point ones.
// Bilinear and grey cubic take eight positions at once in single precision first and keep those
// values only where they provably decide the same bytes (see below). Grey nearest has a loop of its own.

#include "PixelAccess.h"

#include <immintrin.h>

#include <limits>

namespace {

// One position inside the range, by the per-point functions, in the picture's byte layout.
template <int Channels>
inline void RowsSampleOne(const TmcmImage& image, int method, double x, double y, std::uint8_t* out)
{
    if (method == 0) {
        // The pixel whose centre is nearest, as InterpolatePixelAt takes it.
        const std::uint8_t* p = image.ScanLine(int(y + 0.5)) + Channels * int(x + 0.5);
        for (int k = 0; k < Channels; ++k) out[k] = p[k];
    } else if (method == 1) {
        if constexpr (Channels == 1)
            InterpolateGreyBilinear(image, x, y, out[0]);
        else
            InterpolateBgrBilinear(image, x, y, out);
    } else {
        double sums[Channels];
        pixel_detail::Cubic<Channels>(image, x, y, sums);
        for (int k = 0; k < Channels; ++k) out[k] = std::uint8_t(pixel_detail::ClampTruncate(sums[k]));
    }
}

template <int Channels>
void RowsScalar(const TmcmImage& image, const double* xs, const double* ys, int from, int n, int method,
                std::uint8_t* out)
{
    for (int i = from; i < n; ++i)
        if (pixel_detail::InMethodRange(image, xs[i], ys[i], method))
            RowsSampleOne<Channels>(image, method, xs[i], ys[i], out + Channels * i);
}

// ---- AVX2 ---------------------------------------------------------------------------------------

#define TEVO_ROWS_AVX2 __attribute__((target("avx2")))
#define TEVO_ROWS_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The four positions' range test as one mask (all lanes inside: 0xF).
TEVO_ROWS_AVX2_INLINE int RowsInsideMask(__m256d x, __m256d y, int method, int w, int h)
{
    // For x >= 0 the bilinear whole part truncate(x) <= w - 2 is x < w - 1: the scalar test without
    // converting. NaN fails every comparison, as there.
    __m256d lo, hiX, hiY;
    int inside;
    if (method != 1) {
        lo = _mm256_set1_pd(method == 0 ? 0.0 : 1.0);
        hiX = _mm256_set1_pd(method == 0 ? w - 1 : w - 3);
        hiY = _mm256_set1_pd(method == 0 ? h - 1 : h - 3);
        inside = _mm256_movemask_pd(
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, lo, _CMP_GE_OQ), _mm256_cmp_pd(x, hiX, _CMP_LE_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(y, lo, _CMP_GE_OQ), _mm256_cmp_pd(y, hiY, _CMP_LE_OQ))));
    } else {
        lo = _mm256_setzero_pd();
        hiX = _mm256_set1_pd(w - 1);
        hiY = _mm256_set1_pd(h - 1);
        inside = _mm256_movemask_pd(
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, lo, _CMP_GE_OQ), _mm256_cmp_pd(x, hiX, _CMP_LT_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(y, lo, _CMP_GE_OQ), _mm256_cmp_pd(y, hiY, _CMP_LT_OQ))));
    }
    return inside;
}

// The four 32-bit words at bytes + offset: plain loads, as gather instructions are slower than these on
// several processors.
TEVO_ROWS_AVX2_INLINE __m128i RowsWords(const std::uint8_t* bytes, __m128i offsets)
{
    alignas(16) int o[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(o), offsets);
    int w[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&w[k], bytes + o[k], 4);
    return _mm_setr_epi32(w[0], w[1], w[2], w[3]);
}

TEVO_ROWS_AVX2_INLINE __m256d RowsByte(__m128i words, int shift)
{
    return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(words, shift), _mm_set1_epi32(0xFF)));
}

// The bytes the mask picks, each zero-extended, as Doubles (a pixel's blue, green, red, and 0).
TEVO_ROWS_AVX2_INLINE __m256d RowsBytes(__m128i bytes, __m128i mask)
{
    return _mm256_cvtepi32_pd(_mm_shuffle_epi8(bytes, mask));
}

// Blue, green, red of the first three lanes (0..255) to out[0..2].
TEVO_ROWS_AVX2_INLINE void RowsStorePixel(__m128i v, std::uint8_t* out)
{
    const int bgr = _mm_cvtsi128_si32(
        _mm_shuffle_epi8(v, _mm_setr_epi8(0, 4, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
    std::memcpy(out, &bgr, 3);
}

// One colour pixel's bilinear value from the eight bytes at p (two bytes before the pixel, the right
// neighbour's red last) and as many one row below, with the pixel's weights in every lane.
TEVO_ROWS_AVX2_INLINE void RowsBilinearPixel(const std::uint8_t* p, int stride, std::uint8_t* out, __m256d w00,
                                             __m256d w10, __m256d w01, __m256d w11)
{
    const __m128i left = _mm_setr_epi8(2, -1, -1, -1, 3, -1, -1, -1, 4, -1, -1, -1, -1, -1, -1, -1);
    const __m128i right = _mm_setr_epi8(5, -1, -1, -1, 6, -1, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1);
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
    const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w00, RowsBytes(top, left)),
                                                                _mm256_mul_pd(w10, RowsBytes(top, right))),
                                                  _mm256_mul_pd(w01, RowsBytes(bottom, left))),
                                    _mm256_mul_pd(w11, RowsBytes(bottom, right)));
    RowsStorePixel(_mm256_cvtpd_epi32(v), out);
}

// Four bytes 0..255 (one per int lane) to out[0..3].
TEVO_ROWS_AVX2_INLINE void RowsStoreGrey(__m128i v, std::uint8_t* out)
{
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(v, v), v);
    const int word = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &word, 4);
}

// Four pixels of blue, green, red (0..255 per int lane) to out[0..11].
TEVO_ROWS_AVX2_INLINE void RowsStoreBgr(__m128i b, __m128i g, __m128i r, std::uint8_t* out)
{
    const __m128i packed = _mm_or_si128(b, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(r, 16)));
    const __m128i bytes =
        _mm_shuffle_epi8(packed, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const int last = _mm_extract_epi32(bytes, 2);
    std::memcpy(out + 8, &last, 4);
}

// The per-point arithmetic of InterpolateGreyBilinear / InterpolateBgrBilinear: weights
// (1 - fx)(1 - fy), fx(1 - fy), (1 - fx)fy, fx fy, the four terms added from the left, rounded
// halves to even (the conversion's default rounding is the one RoundPixel relies on).
struct RowsBilinearWeights {
    __m256d w00, w10, w01, w11;
};

TEVO_ROWS_AVX2_INLINE RowsBilinearWeights RowsBilinear(__m256d x, __m256d y, __m128i c, __m128i r)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d fx = _mm256_sub_pd(x, _mm256_cvtepi32_pd(c)), fy = _mm256_sub_pd(y, _mm256_cvtepi32_pd(r));
    const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
    return {_mm256_mul_pd(gx, gy), _mm256_mul_pd(fx, gy), _mm256_mul_pd(gx, fy), _mm256_mul_pd(fx, fy)};
}

TEVO_ROWS_AVX2_INLINE __m128i RowsBilinearValue(const RowsBilinearWeights& w, __m256d b00, __m256d b10, __m256d b01,
                                                __m256d b11)
{
    const __m256d v = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w.w00, b00), _mm256_mul_pd(w.w10, b10)), _mm256_mul_pd(w.w01, b01)),
        _mm256_mul_pd(w.w11, b11));
    return _mm256_cvtpd_epi32(v);
}

// The inner piece a^3 - 2a^2 + 1 and the outer piece -a^3 + 5a^2 - 8a + 4 of the cubic kernel, each
// evaluated as the scalar lambdas of CubicWeights are.
TEVO_ROWS_AVX2_INLINE __m256d RowsCubicInner(__m256d a)
{
    const __m256d square = _mm256_mul_pd(a, a), twice = _mm256_mul_pd(_mm256_set1_pd(2.0), a);
    return _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(square, a), _mm256_mul_pd(twice, a)), _mm256_set1_pd(1.0));
}

TEVO_ROWS_AVX2_INLINE __m256d RowsCubicOuter(__m256d a)
{
    const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_setzero_pd(), a), a), a);
    const __m256d square5 = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(5.0), a), a);
    return _mm256_add_pd(_mm256_sub_pd(_mm256_add_pd(cube, square5), _mm256_mul_pd(_mm256_set1_pd(8.0), a)),
                         _mm256_set1_pd(4.0));
}

// CubicWeights: taps -1, 0, 1, 2 at fraction f.
TEVO_ROWS_AVX2_INLINE void RowsCubicWeights(__m256d f, __m256d* w)
{
    const __m256d one = _mm256_set1_pd(1.0);
    w[0] = RowsCubicOuter(_mm256_add_pd(one, f));
    w[1] = RowsCubicInner(f);
    w[2] = RowsCubicInner(_mm256_sub_pd(one, f));
    w[3] = RowsCubicOuter(_mm256_sub_pd(_mm256_set1_pd(2.0), f));
}

// pixel_detail::ClampTruncate.
TEVO_ROWS_AVX2_INLINE __m128i RowsClampTruncate(__m256d v)
{
    v = _mm256_add_pd(v, _mm256_set1_pd(1e-9));
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(v);
}

// wx[0] b0 + wx[1] b1 + wx[2] b2 + wx[3] b3, added from the left.
TEVO_ROWS_AVX2_INLINE __m256d RowsTaps(const __m256d* wx, __m256d b0, __m256d b1, __m256d b2, __m256d b3)
{
    return _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wx[0], b0), _mm256_mul_pd(wx[1], b1)), _mm256_mul_pd(wx[2], b2)),
        _mm256_mul_pd(wx[3], b3));
}

// sum + wy row, the first row starting from 0 as the scalar sum does (0 + v is v).
TEVO_ROWS_AVX2_INLINE __m256d RowsAccumulate(__m256d sum, __m256d wy, __m256d row)
{
    return _mm256_add_pd(sum, _mm256_mul_pd(wy, row));
}

// ---- Eight positions in single precision ----------------------------------------------------------
//
// The float value decides a byte only where the double value of the per-point code cannot decide
// another one; a group of eight with any lane near a rounding boundary (or outside the range) is
// done again in double. u = 2^-24 is the float unit roundoff; bytes are at most 255.
//
// Bilinear: fx = x - c is exact in double; as a float it is off by <= u, 1 - fx in float by <= u(1+u),
// so each weight product by <= 3u + O(u^2), the four together by <= 12u. The terms w b are >= 0:
// rounding the products and adding them from the left (grey) carries <= 4u relative to sum w b <= 255,
// adding them in pairs, (w00 b00 + w01 b01) + (w10 b10 + w11 b11) (colour), <= 3u. The float value
// is within 255 (12u + 4u) < 2.5e-4 of the exact one, the double value within 255 * 16 * 2^-53. A
// float value more than 2^-11 from every k + 0.5 therefore rounds (halves to even) to the byte the
// double value rounds to.
//
// Cubic: expanded, the kernel's weights at fraction f are w(-1) = -f g^2, w(0) = g (1 + f g),
// w(1) = f (1 + f g), w(2) = -g f^2 with g = 1 - f. With f and g (formed in double) carrying <= u
// relative error as floats, every weight is off by <= 5u relative, and sum |w| = 1 + 2 f g <= 1.5.
// A row's sum (|.| <= 383) is off by <= 255 * 1.5 * (5u + 4u) = 3443u, the sum of the rows by
// <= 5u * 1.5 * 383 + 1.5 * 3443u + 4u * 1.5 * 383 < 10500u < 6.3e-4; the double value (weights
// from the unexpanded polynomials) lies within 1e-10 of the exact one. The per-point code truncates
// v + 1e-9 clamped to 0..255, so a float value more than 2^-10 from every whole number 1..255
// truncates, clamped, to the same byte.
//
// Positions on a grid of 2^-7 pixel (bilinear) or 2^-2 pixel (cubic) -- whole, half and quarter
// shifts, where many values lie on a boundary exactly -- are computed exactly by both: weights with
// 14 (cubic: 12) fraction bits times bytes, summed, fit the float's 24 bits. There the float value
// is the double value and decides even on a boundary.

struct RowsPicture {
    const std::uint8_t* pixels;
    int stride;
    // The whole parts c, r the eight-lane paths take are low .. low + spanX (spanY): bilinear 0 .. size-2,
    // cubic 1 .. size-4 (a cubic position on size-3 itself goes the four-lane way); the eight-lane paths
    // need a range that is not empty.
    int spanX, spanY;
};

RowsPicture RowsPictureOf(const TmcmImage& image, int method)
{
    const int margin = method == 1 ? 2 : 5;
    return {image.ScanLine(0), int(image.LineBytes()), image.Width() - margin, image.Height() - margin};
}

bool RowsEightLanesApply(const RowsPicture& p) { return p.spanX >= 0 && p.spanY >= 0; }

struct RowsEightPositions {
    __m256i offset;         // of pixel (c, r) from the first pixel, c and r the whole parts
    __m256 fx, fy, gx, gy;  // fractions f and 1 - f
};

// Lanes whose whole part w (the floor as an integer) lies in low .. low + span: as unsigned, w - low
// of a negative w, and of the INT_MIN that NaN and values beyond the integer range convert to, lies
// above every span. In the range the floor is the truncation of the per-point code.
template <int Low>
TEVO_ROWS_AVX2_INLINE __m256i RowsWholeInside(__m256i whole, int span)
{
    const __m256i shifted = Low == 0 ? whole : _mm256_sub_epi32(whole, _mm256_set1_epi32(Low));
    return _mm256_cmpeq_epi32(_mm256_min_epu32(shifted, _mm256_set1_epi32(span)), shifted);
}

// False when a position lies outside the method's range (or is NaN), or its pixel's offset (bytes
// per pixel Channels) is below minOffset.
template <int Low, int Channels>
TEVO_ROWS_AVX2_INLINE bool RowsLoadEight(const RowsPicture& p, const double* xs, const double* ys,
                                         bool complementsInDouble, int minOffset, RowsEightPositions& e)
{
    const __m256d x0 = _mm256_loadu_pd(xs), x1 = _mm256_loadu_pd(xs + 4);
    const __m256d y0 = _mm256_loadu_pd(ys), y1 = _mm256_loadu_pd(ys + 4);
    const __m256d floorX0 = _mm256_floor_pd(x0), floorX1 = _mm256_floor_pd(x1);
    const __m256d floorY0 = _mm256_floor_pd(y0), floorY1 = _mm256_floor_pd(y1);
    const __m256i c = _mm256_set_m128i(_mm256_cvttpd_epi32(floorX1), _mm256_cvttpd_epi32(floorX0));
    const __m256i r = _mm256_set_m128i(_mm256_cvttpd_epi32(floorY1), _mm256_cvttpd_epi32(floorY0));
    e.offset = _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(p.stride)),
                                Channels == 1 ? c : _mm256_add_epi32(_mm256_add_epi32(c, c), c));
    __m256i inside = _mm256_and_si256(RowsWholeInside<Low>(c, p.spanX), RowsWholeInside<Low>(r, p.spanY));
    if (minOffset > 0)
        inside = _mm256_and_si256(inside, _mm256_cmpgt_epi32(e.offset, _mm256_set1_epi32(minOffset - 1)));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(inside)) != 0xFF) return false;
    // x - c is exact in double.
    const __m256d fx0 = _mm256_sub_pd(x0, floorX0), fx1 = _mm256_sub_pd(x1, floorX1);
    const __m256d fy0 = _mm256_sub_pd(y0, floorY0), fy1 = _mm256_sub_pd(y1, floorY1);
    e.fx = _mm256_set_m128(_mm256_cvtpd_ps(fx1), _mm256_cvtpd_ps(fx0));
    e.fy = _mm256_set_m128(_mm256_cvtpd_ps(fy1), _mm256_cvtpd_ps(fy0));
    if (complementsInDouble) {
        const __m256d one = _mm256_set1_pd(1.0);
        e.gx = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(one, fx1)), _mm256_cvtpd_ps(_mm256_sub_pd(one, fx0)));
        e.gy = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(one, fy1)), _mm256_cvtpd_ps(_mm256_sub_pd(one, fy0)));
    } else {
        const __m256 one = _mm256_set1_ps(1.0f);
        e.gx = _mm256_sub_ps(one, e.fx);
        e.gy = _mm256_sub_ps(one, e.fy);
    }
    return true;
}

// Lanes whose coordinate times scale (a power of 2) is a whole number.
TEVO_ROWS_AVX2_INLINE __m256d RowsWhole(const double* v, __m256d scale)
{
    const __m256d a = _mm256_mul_pd(_mm256_loadu_pd(v), scale);
    return _mm256_cmp_pd(a, _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _CMP_EQ_OQ);
}

// Bit k: whether position k lies on the grid of 1/scale pixel, where the float arithmetic is exact.
TEVO_ROWS_AVX2_INLINE int RowsOnGrid(const double* xs, const double* ys, double scale)
{
    const __m256d s = _mm256_set1_pd(scale);
    return _mm256_movemask_pd(_mm256_and_pd(RowsWhole(xs, s), RowsWhole(ys, s))) |
           (_mm256_movemask_pd(_mm256_and_pd(RowsWhole(xs + 4, s), RowsWhole(ys + 4, s))) << 4);
}

// The eight 32-bit words at pixels + offsets, by plain loads (as RowsWords).
TEVO_ROWS_AVX2_INLINE __m256i RowsGather(const std::uint8_t* pixels, __m256i offsets)
{
    alignas(32) int o[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), offsets);
    int w[8];
    for (int k = 0; k < 8; ++k) std::memcpy(&w[k], pixels + o[k], 4);
    return _mm256_setr_epi32(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// Byte k (0..3) of every word as a float.
template <int K>
TEVO_ROWS_AVX2_INLINE __m256 RowsByteF(__m256i words)
{
    if constexpr (K == 3)
        return _mm256_cvtepi32_ps(_mm256_srli_epi32(words, 24));
    else
        return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, 8 * K), _mm256_set1_epi32(0xFF)));
}

// ((w00 b00 + w10 b10) + w01 b01) + w11 b11, as the per-point code adds.
TEVO_ROWS_AVX2_INLINE __m256 RowsBilinearSumF(const __m256* w, __m256 b00, __m256 b10, __m256 b01, __m256 b11)
{
    return _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w[0], b00), _mm256_mul_ps(w[1], b10)), _mm256_mul_ps(w[2], b01)),
        _mm256_mul_ps(w[3], b11));
}

// |v - k|, k the rounded value of v >= 0 (exact: at most 1/2).
TEVO_ROWS_AVX2_INLINE __m256 RowsDistance(__m256 v, __m256i k)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(v, _mm256_cvtepi32_ps(k)));
}

// The lanes whose value lies within 2^-11 of a half, k its rounded value.
TEVO_ROWS_AVX2_INLINE __m256 RowsNearHalf(__m256 v, __m256i k)
{
    return _mm256_cmp_ps(RowsDistance(v, k), _mm256_set1_ps(0.5f - 1.0f / 2048), _CMP_GE_OQ);
}

// Eight bytes 0..255 (one per int lane) to out[0..7].
TEVO_ROWS_AVX2_INLINE void RowsStoreGreyEight(__m256i v, std::uint8_t* out)
{
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// Eight pixels of blue, green, red (0..255 per int lane) to out[0..23].
TEVO_ROWS_AVX2_INLINE void RowsStoreBgrEight(__m256i b, __m256i g, __m256i r, std::uint8_t* out)
{
    const __m256i packed = _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
    const __m256i lanes = _mm256_shuffle_epi8(packed, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1,
                                                                       -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14,
                                                                       -1, -1, -1, -1));
    const __m256i bytes = _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
}

// The eight bytes at row + a and row + b in the low 128-bit lane, at row + c and row + d in the high one.
TEVO_ROWS_AVX2_INLINE __m256i RowsEightBytesOfFour(const std::uint8_t* row, std::uint32_t a, std::uint32_t b,
                                                     std::uint32_t c, std::uint32_t d)
{
    const auto two = [](const std::uint8_t* first, const std::uint8_t* second) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(first));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(second)));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(two(row + a, row + b)), two(row + c, row + d), 1);
}

// Eight colour positions, per row the eight bytes ending with the right neighbour's red (both columns
// of the row in one load, no transposition): positions 0, 1 | 4, 5 (two per 128-bit lane) in the "A"
// registers and 2, 3 | 6, 7 in the "B" ones, so that the pair weights are the plain unpacks of the
// planar ones and the final horizontal addition leaves the positions in order.
struct RowsBgrPairs {
    __m256i topA, topB, bottomA, bottomB;
    __m256 aboveA, aboveB, belowA, belowB;  // per lane (w00, w10) or (w01, w11) of two positions
};

// Channel K of the eight positions: (w00 t0 + w01 b0) + (w10 t1 + w11 b1).
template <int K>
TEVO_ROWS_AVX2_INLINE __m256 RowsBgrChannel(const RowsBgrPairs& q)
{
    // The left and right bytes of both positions of a lane: bytes 2 + K, 5 + K of each half.
    const __m256i pick = _mm256_setr_epi8(2 + K, -1, -1, -1, 5 + K, -1, -1, -1, 10 + K, -1, -1, -1, 13 + K, -1, -1, -1,
                                          2 + K, -1, -1, -1, 5 + K, -1, -1, -1, 10 + K, -1, -1, -1, 13 + K, -1, -1, -1);
    const __m256 a = _mm256_add_ps(_mm256_mul_ps(q.aboveA, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(q.topA, pick))),
                                   _mm256_mul_ps(q.belowA, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(q.bottomA, pick))));
    const __m256 b = _mm256_add_ps(_mm256_mul_ps(q.aboveB, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(q.topB, pick))),
                                   _mm256_mul_ps(q.belowB, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(q.bottomB, pick))));
    // The horizontal addition of a and b, by two shuffles and one addition (cheaper on some processors).
    return _mm256_add_ps(_mm256_shuffle_ps(a, b, 0x88), _mm256_shuffle_ps(a, b, 0xDD));
}

// Eight bilinear positions; false (nothing written) when the group must go the double way.
template <int Channels>
TEVO_ROWS_AVX2_INLINE bool RowsBilinearEight(const RowsPicture& p, const double* xs, const double* ys,
                                             std::uint8_t* out)
{
    // Grey: words ending with the right neighbour (bytes 2, 3 the two columns). Colour: eight bytes
    // ending with the neighbour's red (bytes 2..4 the pixel, 5..7 the neighbour). Nothing is read past
    // the picture; the first pixels of the first row would read before it and go the double way.
    const int before = 2;
    RowsEightPositions e;
    if (!RowsLoadEight<0, Channels>(p, xs, ys, false, before, e)) return false;
    const __m256i stride = _mm256_set1_epi32(p.stride);
    const __m256 w[4] = {_mm256_mul_ps(e.gx, e.gy), _mm256_mul_ps(e.fx, e.gy), _mm256_mul_ps(e.gx, e.fy),
                         _mm256_mul_ps(e.fx, e.fy)};
    const __m256i top = _mm256_sub_epi32(e.offset, _mm256_set1_epi32(before));
    if constexpr (Channels == 1) {
        const __m256i t = RowsGather(p.pixels, top), b = RowsGather(p.pixels, _mm256_add_epi32(top, stride));
        const __m256 v = RowsBilinearSumF(w, RowsByteF<2>(t), RowsByteF<3>(t), RowsByteF<2>(b), RowsByteF<3>(b));
        const __m256i k = _mm256_cvtps_epi32(v);
        const int near = _mm256_movemask_ps(RowsNearHalf(v, k));
        if (near != 0 && (near & ~RowsOnGrid(xs, ys, 128.0)) != 0) return false;
        RowsStoreGreyEight(k, out);
    } else {
        alignas(32) std::uint32_t o[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(o), top);
        // Read back by plain loads, which are cheaper than extracting the lanes.
        __asm__("" : "+m"(o));
        const std::uint8_t* const above = p.pixels;
        const std::uint8_t* const below = p.pixels + p.stride;
        const RowsBgrPairs pairs = {RowsEightBytesOfFour(above, o[0], o[1], o[4], o[5]),
                                    RowsEightBytesOfFour(above, o[2], o[3], o[6], o[7]),
                                    RowsEightBytesOfFour(below, o[0], o[1], o[4], o[5]),
                                    RowsEightBytesOfFour(below, o[2], o[3], o[6], o[7]),
                                    _mm256_unpacklo_ps(w[0], w[1]),
                                    _mm256_unpackhi_ps(w[0], w[1]),
                                    _mm256_unpacklo_ps(w[2], w[3]),
                                    _mm256_unpackhi_ps(w[2], w[3])};
        const __m256 vb = RowsBgrChannel<0>(pairs), vg = RowsBgrChannel<1>(pairs), vr = RowsBgrChannel<2>(pairs);
        const __m256i kb = _mm256_cvtps_epi32(vb), kg = _mm256_cvtps_epi32(vg), kr = _mm256_cvtps_epi32(vr);
        // One test for the three channels: the largest distance from the rounded value.
        const __m256 farthest =
            _mm256_max_ps(RowsDistance(vb, kb), _mm256_max_ps(RowsDistance(vg, kg), RowsDistance(vr, kr)));
        const int nearBits =
            _mm256_movemask_ps(_mm256_cmp_ps(farthest, _mm256_set1_ps(0.5f - 1.0f / 2048), _CMP_GE_OQ));
        if (nearBits != 0 && (nearBits & ~RowsOnGrid(xs, ys, 128.0)) != 0) return false;
        RowsStoreBgrEight(kb, kg, kr, out);
    }
    return true;
}

// The four cubic weights of taps -1, 0, 1, 2 in the factored form above.
TEVO_ROWS_AVX2_INLINE void RowsCubicWeightsF(__m256 f, __m256 g, __m256* w)
{
    const __m256 fg = _mm256_mul_ps(f, g);
    const __m256 middle = _mm256_add_ps(_mm256_set1_ps(1.0f), fg);
    const __m256 minusF = _mm256_xor_ps(f, _mm256_set1_ps(-0.0f)), minusG = _mm256_xor_ps(g, _mm256_set1_ps(-0.0f));
    w[0] = _mm256_mul_ps(_mm256_mul_ps(minusF, g), g);
    w[1] = _mm256_mul_ps(g, middle);
    w[2] = _mm256_mul_ps(f, middle);
    w[3] = _mm256_mul_ps(_mm256_mul_ps(minusG, f), f);
}

// Eight grey cubic positions; false (nothing written) when the group must go the double way.
TEVO_ROWS_AVX2_INLINE bool RowsCubicEightGrey(const RowsPicture& p, const double* xs, const double* ys,
                                              std::uint8_t* out)
{
    RowsEightPositions e;
    if (!RowsLoadEight<1, 1>(p, xs, ys, true, 0, e)) return false;
    __m256 wx[4], wy[4];
    RowsCubicWeightsF(e.fx, e.gx, wx);
    RowsCubicWeightsF(e.fy, e.gy, wy);
    const __m256i stride = _mm256_set1_epi32(p.stride);
    // Each row's four taps are one word, inside the picture throughout the cubic range.
    __m256i off = _mm256_sub_epi32(e.offset, _mm256_add_epi32(stride, _mm256_set1_epi32(1)));
    __m256 sum = _mm256_setzero_ps();
    __m256i words[4];
    for (int row = 0; row < 4; ++row, off = _mm256_add_epi32(off, stride)) {
        const __m256i t = words[row] = RowsGather(p.pixels, off);
        const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(wx[0], RowsByteF<0>(t)),
                                                                   _mm256_mul_ps(wx[1], RowsByteF<1>(t))),
                                                     _mm256_mul_ps(wx[2], RowsByteF<2>(t))),
                                       _mm256_mul_ps(wx[3], RowsByteF<3>(t)));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(wy[row], v));
    }
    const __m256i k = _mm256_cvtps_epi32(sum);
    const __m256 d = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(sum, _mm256_cvtepi32_ps(k)));
    const __m256i boundary = _mm256_and_si256(_mm256_cmpgt_epi32(k, _mm256_setzero_si256()),
                                              _mm256_cmpgt_epi32(_mm256_set1_epi32(256), k));
    const __m256 near =
        _mm256_and_ps(_mm256_castsi256_ps(boundary), _mm256_cmp_ps(d, _mm256_set1_ps(1.0f / 1024), _CMP_LE_OQ));
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(sum, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    __m256i bytes = _mm256_cvttps_epi32(clamped);
    int nearBits = _mm256_movemask_ps(near);
    if (nearBits != 0) nearBits &= ~RowsOnGrid(xs, ys, 4.0);
    if (nearBits != 0) {
        // Sixteen equal bytes give that byte: the weights sum to 1 exactly, the double value lies
        // within 1e-10 of it, and 1e-9 more truncates to it (flat areas would else all go the double way).
        const __m256i first = _mm256_and_si256(words[0], _mm256_set1_epi32(0xFF));
        const __m256i all = _mm256_mullo_epi32(first, _mm256_set1_epi32(0x01010101));
        const __m256i flat =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(words[0], all), _mm256_cmpeq_epi32(words[1], all)),
                             _mm256_and_si256(_mm256_cmpeq_epi32(words[2], all), _mm256_cmpeq_epi32(words[3], all)));
        if ((nearBits & ~_mm256_movemask_ps(_mm256_castsi256_ps(flat))) != 0) return false;
        bytes = _mm256_blendv_epi8(bytes, first, flat);
    }
    RowsStoreGreyEight(bytes, out);
    return true;
}

// ---- Grey nearest -------------------------------------------------------------------------------
//
// The range test of InMethodRange in double, then the pixel (truncate(x + 0.5), truncate(y + 0.5)) as
// RowsSampleOne takes it. Inside the range x + 0.5 lies in 0.5 .. width - 0.5, so its truncation is a
// column of the picture, and that of y + 0.5 one of its rows.

struct RowsNearestPicture {
    const std::uint8_t* pixels;
    int stride;
    __m256d lastX, lastY;  // width - 1, height - 1
};

// Four grey positions; false (nothing written) when one lies outside the range or is NaN.
TEVO_ROWS_AVX2_INLINE bool RowsNearestFourGrey(const RowsNearestPicture& p, const double* xs, const double* ys,
                                               std::uint8_t* out)
{
    const __m256d x = _mm256_loadu_pd(xs), y = _mm256_loadu_pd(ys);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d inside =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GE_OQ), _mm256_cmp_pd(x, p.lastX, _CMP_LE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(y, zero, _CMP_GE_OQ), _mm256_cmp_pd(y, p.lastY, _CMP_LE_OQ)));
    if (_mm256_movemask_pd(inside) != 0xF) return false;
    const __m256d half = _mm256_set1_pd(0.5);
    const __m128i c = _mm256_cvttpd_epi32(_mm256_add_pd(x, half)), r = _mm256_cvttpd_epi32(_mm256_add_pd(y, half));
    const __m128i offset = _mm_add_epi32(_mm_mullo_epi32(r, _mm_set1_epi32(p.stride)), c);
    // The offsets two at a time through general registers, not stored and loaded back: the loop waits
    // on the picture's memory, and fewer loads leave it more room.
    const std::uint64_t o01 = std::uint64_t(_mm_cvtsi128_si64(offset)), o23 = std::uint64_t(_mm_extract_epi64(offset, 1));
    // The four bytes leave in one store: a byte store may alias the picture, so after each the next
    // load would have to wait for it.
    const std::uint32_t bytes = std::uint32_t(p.pixels[std::uint32_t(o01)]) |
                                std::uint32_t(p.pixels[o01 >> 32]) << 8 |
                                std::uint32_t(p.pixels[std::uint32_t(o23)]) << 16 |
                                std::uint32_t(p.pixels[o23 >> 32]) << 24;
    std::memcpy(out, &bytes, 4);
    return true;
}

// Four positions from xs[i], ys[i] in the double arithmetic of the per-point code.
template <int Channels>
TEVO_ROWS_AVX2_INLINE void RowsFour(const TmcmImage& image, const double* xs, const double* ys, int i, int method,
                                    std::uint8_t* out)
{
    const int w = image.Width(), h = image.Height();
    const int stride = int(image.LineBytes());
    const std::uint8_t* pixels = image.ScanLine(0);
    const __m128i strideV = _mm_set1_epi32(stride);
    {
        const __m256d x = _mm256_loadu_pd(xs + i), y = _mm256_loadu_pd(ys + i);
        std::uint8_t* o = out + Channels * i;
        if (RowsInsideMask(x, y, method, w, h) != 0xF) {
            for (int k = 0; k < 4; ++k)
                if (pixel_detail::InMethodRange(image, xs[i + k], ys[i + k], method))
                    RowsSampleOne<Channels>(image, method, xs[i + k], ys[i + k], o + Channels * k);
            return;
        }
        const __m128i c = _mm256_cvttpd_epi32(x), r = _mm256_cvttpd_epi32(y);
        if (method == 0) {
            // The nearest pixel's centre: the positions plus a half, truncated, as RowsSampleOne.
            const __m256d half = _mm256_set1_pd(0.5);
            const __m128i cn = _mm256_cvttpd_epi32(_mm256_add_pd(x, half));
            const __m128i rn = _mm256_cvttpd_epi32(_mm256_add_pd(y, half));
            // A word ending with the pixel's last byte: no read past the picture's memory.
            const __m128i off =
                _mm_add_epi32(_mm_mullo_epi32(rn, strideV), _mm_mullo_epi32(cn, _mm_set1_epi32(Channels)));
            if (_mm_movemask_epi8(_mm_cmplt_epi32(off, _mm_set1_epi32(4 - Channels))) != 0) {
                for (int k = 0; k < 4; ++k) RowsSampleOne<Channels>(image, 0, xs[i + k], ys[i + k], o + Channels * k);
                return;
            }
            const __m128i words = RowsWords(pixels, _mm_sub_epi32(off, _mm_set1_epi32(4 - Channels)));
            if constexpr (Channels == 1) {
                RowsStoreGrey(_mm_srli_epi32(words, 24), o);
            } else {
                const __m128i mask = _mm_set1_epi32(0xFF);
                RowsStoreBgr(_mm_and_si128(_mm_srli_epi32(words, 8), mask),
                             _mm_and_si128(_mm_srli_epi32(words, 16), mask), _mm_srli_epi32(words, 24), o);
            }
        } else if (method == 1) {
            const RowsBilinearWeights wt = RowsBilinear(x, y, c, r);
            const __m128i off0 =
                _mm_add_epi32(_mm_mullo_epi32(r, strideV), _mm_mullo_epi32(c, _mm_set1_epi32(Channels)));
            if constexpr (Channels == 1) {
                // Words ending with the pixel's right neighbour, in the row and the one below: bytes 2
                // and 3 are the two columns (nothing read past the picture).
                if (_mm_movemask_epi8(_mm_cmplt_epi32(off0, _mm_set1_epi32(2))) != 0) {
                    for (int k = 0; k < 4; ++k) RowsSampleOne<1>(image, 1, xs[i + k], ys[i + k], o + k);
                    return;
                }
                const __m128i from = _mm_sub_epi32(off0, _mm_set1_epi32(2));
                const __m128i top = RowsWords(pixels, from), bottom = RowsWords(pixels, _mm_add_epi32(from, strideV));
                RowsStoreGrey(RowsBilinearValue(wt, RowsByte(top, 16), _mm256_cvtepi32_pd(_mm_srli_epi32(top, 24)),
                                                RowsByte(bottom, 16), _mm256_cvtepi32_pd(_mm_srli_epi32(bottom, 24))),
                              o);
            } else {
                // One pixel at a time with its channels in the lanes: the eight bytes ending with the
                // right neighbour's red hold both pixels of a row (nothing read past the picture).
                if (_mm_movemask_epi8(_mm_cmplt_epi32(off0, _mm_set1_epi32(2))) != 0) {
                    for (int k = 0; k < 4; ++k) RowsSampleOne<3>(image, 1, xs[i + k], ys[i + k], o + 3 * k);
                    return;
                }
                alignas(16) int offsets[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(offsets), off0);
                RowsBilinearPixel(pixels + offsets[0] - 2, stride, o, _mm256_permute4x64_pd(wt.w00, 0x00),
                                  _mm256_permute4x64_pd(wt.w10, 0x00), _mm256_permute4x64_pd(wt.w01, 0x00),
                                  _mm256_permute4x64_pd(wt.w11, 0x00));
                RowsBilinearPixel(pixels + offsets[1] - 2, stride, o + 3, _mm256_permute4x64_pd(wt.w00, 0x55),
                                  _mm256_permute4x64_pd(wt.w10, 0x55), _mm256_permute4x64_pd(wt.w01, 0x55),
                                  _mm256_permute4x64_pd(wt.w11, 0x55));
                RowsBilinearPixel(pixels + offsets[2] - 2, stride, o + 6, _mm256_permute4x64_pd(wt.w00, 0xAA),
                                  _mm256_permute4x64_pd(wt.w10, 0xAA), _mm256_permute4x64_pd(wt.w01, 0xAA),
                                  _mm256_permute4x64_pd(wt.w11, 0xAA));
                RowsBilinearPixel(pixels + offsets[3] - 2, stride, o + 9, _mm256_permute4x64_pd(wt.w00, 0xFF),
                                  _mm256_permute4x64_pd(wt.w10, 0xFF), _mm256_permute4x64_pd(wt.w01, 0xFF),
                                  _mm256_permute4x64_pd(wt.w11, 0xFF));
            }
        } else {
            __m256d wx[4], wy[4];
            RowsCubicWeights(_mm256_sub_pd(x, _mm256_cvtepi32_pd(c)), wx);
            RowsCubicWeights(_mm256_sub_pd(y, _mm256_cvtepi32_pd(r)), wy);
            const __m128i one = _mm_set1_epi32(1);
            __m128i off = _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(r, one), strideV),
                                        _mm_mullo_epi32(_mm_sub_epi32(c, one), _mm_set1_epi32(Channels)));
            if constexpr (Channels == 1) {
                // Each row's four taps are exactly one word.
                __m256d sum = _mm256_setzero_pd();
                for (int row = 0; row < 4; ++row, off = _mm_add_epi32(off, strideV)) {
                    const __m128i t = RowsWords(pixels, off);
                    sum = RowsAccumulate(sum, wy[row],
                                         RowsTaps(wx, RowsByte(t, 0), RowsByte(t, 8), RowsByte(t, 16),
                                                  _mm256_cvtepi32_pd(_mm_srli_epi32(t, 24))));
                }
                RowsStoreGrey(RowsClampTruncate(sum), o);
            } else {
                // One pixel at a time with its channels in the lanes: sixteen bytes ending with each
                // row's last tap (nothing read past the picture); tap j is bytes 4 + 3 j to 6 + 3 j.
                if (_mm_movemask_epi8(_mm_cmplt_epi32(off, _mm_set1_epi32(4))) != 0) {
                    for (int k = 0; k < 4; ++k) RowsSampleOne<3>(image, 2, xs[i + k], ys[i + k], o + 3 * k);
                    return;
                }
                alignas(32) double wxs[4][4], wys[4][4];
                for (int j = 0; j < 4; ++j) {
                    _mm256_store_pd(wxs[j], wx[j]);
                    _mm256_store_pd(wys[j], wy[j]);
                }
                alignas(16) int offsets[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(offsets), off);
                const __m128i taps[4] = {_mm_setr_epi8(4, -1, -1, -1, 5, -1, -1, -1, 6, -1, -1, -1, -1, -1, -1, -1),
                                         _mm_setr_epi8(7, -1, -1, -1, 8, -1, -1, -1, 9, -1, -1, -1, -1, -1, -1, -1),
                                         _mm_setr_epi8(10, -1, -1, -1, 11, -1, -1, -1, 12, -1, -1, -1, -1, -1, -1, -1),
                                         _mm_setr_epi8(13, -1, -1, -1, 14, -1, -1, -1, 15, -1, -1, -1, -1, -1, -1, -1)};
                for (int k = 0; k < 4; ++k) {
                    const __m256d wx0 = _mm256_broadcast_sd(&wxs[0][k]), wx1 = _mm256_broadcast_sd(&wxs[1][k]);
                    const __m256d wx2 = _mm256_broadcast_sd(&wxs[2][k]), wx3 = _mm256_broadcast_sd(&wxs[3][k]);
                    const std::uint8_t* p = pixels + offsets[k] - 4;
                    __m256d sum = _mm256_setzero_pd();
                    for (int row = 0; row < 4; ++row, p += stride) {
                        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                        const __m256d v =
                            _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wx0, RowsBytes(bytes, taps[0])),
                                                                      _mm256_mul_pd(wx1, RowsBytes(bytes, taps[1]))),
                                                        _mm256_mul_pd(wx2, RowsBytes(bytes, taps[2]))),
                                          _mm256_mul_pd(wx3, RowsBytes(bytes, taps[3])));
                        sum = RowsAccumulate(sum, _mm256_broadcast_sd(&wys[row][k]), v);
                    }
                    RowsStorePixel(RowsClampTruncate(sum), o + 3 * k);
                }
            }
        }
    }
}

// Grey nearest four positions a time, without a test of the method per group. (Eight at a time, by
// one test or two, measured slower on turned rows: the picture's rows change every few positions.)
TEVO_ROWS_AVX2 void RowsNearestGreyAvx2(const TmcmImage& image, const double* xs, const double* ys, int n,
                                        std::uint8_t* out)
{
    const RowsNearestPicture picture = {image.ScanLine(0), int(image.LineBytes()), _mm256_set1_pd(image.Width() - 1),
                                        _mm256_set1_pd(image.Height() - 1)};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        if (!RowsNearestFourGrey(picture, xs + i, ys + i, out + i)) RowsFour<1>(image, xs, ys, i, 0, out);
    RowsScalar<1>(image, xs, ys, i, n, 0, out);
}

template <int Channels>
TEVO_ROWS_AVX2 void RowsAvx2(const TmcmImage& image, const double* xs, const double* ys, int n, int method,
                             std::uint8_t* out)
{
    int i = 0;
    const RowsPicture picture = RowsPictureOf(image, method);
    if ((method == 1 || (method == 2 && Channels == 1)) && RowsEightLanesApply(picture)) {
        for (; i + 8 <= n; i += 8) {
            bool done;
            if constexpr (Channels == 1)
                done = method == 1 ? RowsBilinearEight<1>(picture, xs + i, ys + i, out + i)
                                   : RowsCubicEightGrey(picture, xs + i, ys + i, out + i);
            else
                done = RowsBilinearEight<3>(picture, xs + i, ys + i, out + 3 * i);
            if (!done) {
                RowsFour<Channels>(image, xs, ys, i, method, out);
                RowsFour<Channels>(image, xs, ys, i + 4, method, out);
            }
        }
    }
    for (; i + 4 <= n; i += 4) RowsFour<Channels>(image, xs, ys, i, method, out);
    RowsScalar<Channels>(image, xs, ys, i, n, method, out);
}

bool RowsHaveAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

} // namespace

void InterpolatePixelsAt(const TmcmImage& image, const double* xs, const double* ys, int n, int method,
                         std::uint8_t* out)
{
    const TmcmImageFormat format = image.ImageFormat();
    if (n <= 0 || method < 0 || method > 2 || image.IsEmpty() || (format != IF_GREY8 && format != IF_RGB24)) return;
    const bool grey = format == IF_GREY8;
    // Gathers address bytes by 32-bit offsets from the first row.
    const bool simd = RowsHaveAvx2() && image.LineBytes() > 0 &&
                      double(image.LineBytes()) * image.Height() < double(std::numeric_limits<int>::max() - 64);
    if (simd) {
        if (grey && method == 0)
            RowsNearestGreyAvx2(image, xs, ys, n, out);
        else if (grey)
            RowsAvx2<1>(image, xs, ys, n, method, out);
        else
            RowsAvx2<3>(image, xs, ys, n, method, out);
    } else if (grey) {
        RowsScalar<1>(image, xs, ys, 0, n, method, out);
    } else {
        RowsScalar<3>(image, xs, ys, 0, n, method, out);
    }
}
