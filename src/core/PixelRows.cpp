// The row form of InterpolatePixelAt. Where the processor has AVX2, four positions are sampled at
// once: every lane evaluates the scalar expressions in the same order in double precision (AVX2 alone
// has no fused multiply-add, so nothing is contracted), hence the bytes equal the per-point ones.

#include "PixelAccess.h"

#include <immintrin.h>

#include <limits>

namespace {

// One position inside the range, by the per-point functions, in the picture's byte layout.
template <int Channels>
inline void RowsSampleOne(const TmcmImage& image, int method, double x, double y, std::uint8_t* out)
{
    if (method == 0) {
        const std::uint8_t* p = image.ScanLine(int(y)) + Channels * int(x);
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
    // For x >= 0 the whole part truncate(x) <= w - 2 is x < w - 1 (and <= w - 3 is x < w - 2): the
    // scalar test without converting. NaN fails every comparison, as there.
    __m256d lo, hiX, hiY;
    int inside;
    if (method == 0) {
        lo = _mm256_setzero_pd();
        hiX = _mm256_set1_pd(w - 1);
        hiY = _mm256_set1_pd(h - 1);
        inside = _mm256_movemask_pd(
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, lo, _CMP_GE_OQ), _mm256_cmp_pd(x, hiX, _CMP_LE_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(y, lo, _CMP_GE_OQ), _mm256_cmp_pd(y, hiY, _CMP_LE_OQ))));
    } else {
        lo = _mm256_set1_pd(method == 1 ? 0.0 : 1.0);
        hiX = _mm256_set1_pd(method == 1 ? w - 1 : w - 2);
        hiY = _mm256_set1_pd(method == 1 ? h - 1 : h - 2);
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

template <int Channels>
TEVO_ROWS_AVX2 void RowsAvx2(const TmcmImage& image, const double* xs, const double* ys, int n, int method,
                             std::uint8_t* out)
{
    const int w = image.Width(), h = image.Height();
    const int stride = int(image.LineBytes());
    const std::uint8_t* pixels = image.ScanLine(0);
    const __m128i strideV = _mm_set1_epi32(stride);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_loadu_pd(xs + i), y = _mm256_loadu_pd(ys + i);
        std::uint8_t* o = out + Channels * i;
        if (RowsInsideMask(x, y, method, w, h) != 0xF) {
            for (int k = 0; k < 4; ++k)
                if (pixel_detail::InMethodRange(image, xs[i + k], ys[i + k], method))
                    RowsSampleOne<Channels>(image, method, xs[i + k], ys[i + k], o + Channels * k);
            continue;
        }
        const __m128i c = _mm256_cvttpd_epi32(x), r = _mm256_cvttpd_epi32(y);
        if (method == 0) {
            // A word ending with the pixel's last byte: no read past the picture's memory.
            const __m128i off =
                _mm_add_epi32(_mm_mullo_epi32(r, strideV), _mm_mullo_epi32(c, _mm_set1_epi32(Channels)));
            if (_mm_movemask_epi8(_mm_cmplt_epi32(off, _mm_set1_epi32(4 - Channels))) != 0) {
                for (int k = 0; k < 4; ++k) RowsSampleOne<Channels>(image, 0, xs[i + k], ys[i + k], o + Channels * k);
                continue;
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
                    continue;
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
                    continue;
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
                    continue;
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
        if (grey)
            RowsAvx2<1>(image, xs, ys, n, method, out);
        else
            RowsAvx2<3>(image, xs, ys, n, method, out);
    } else if (grey) {
        RowsScalar<1>(image, xs, ys, 0, n, method, out);
    } else {
        RowsScalar<3>(image, xs, ys, 0, n, method, out);
    }
}
