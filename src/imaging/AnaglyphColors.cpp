#include "AnaglyphColors.h"

#include "PixelAccess.h"
#include "StringUnit.h"

#include <algorithm>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kAnaglyphLumaRed = 0.299;
constexpr double kAnaglyphLumaGreen = 0.587;
constexpr double kAnaglyphLumaBlue = 0.114;

// One output channel: rounded with halves to even, limited to 0..255. Limited first (without
// branches: random pictures make them unpredictable) so that huge user weights never leave the
// rounding's range; NaN gives 0.
inline std::uint8_t anaglyphChannel(double v)
{
#if defined(__SSE2__)
    // maxsd/minsd instead of branches; an unordered comparison (NaN) takes the bound.
    v = _mm_cvtsd_f64(_mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_set_sd(-1.0)), _mm_set_sd(256.0)));
#else
    v = v > -1.0 ? v : -1.0;
    v = v < 256.0 ? v : 256.0;
#endif
    const int r = RoundPixel(v);
    return std::uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
}

std::unique_ptr<TAnaglyphColors>& anaglyphColorsInstance()
{
    static std::unique_ptr<TAnaglyphColors> instance;
    return instance;
}

}  // namespace

std::array<std::array<double, 6>, 3> AnaglyphPresetWeights(int preset)
{
    using W = std::array<double, 6>;
    const W none{0, 0, 0, 0, 0, 0};
    const W leftLuma{kAnaglyphLumaRed, kAnaglyphLumaGreen, kAnaglyphLumaBlue, 0, 0, 0};
    const W rightLuma{0, 0, 0, kAnaglyphLumaRed, kAnaglyphLumaGreen, kAnaglyphLumaBlue};
    const W leftRed{1, 0, 0, 0, 0, 0};
    const W rightGreen{0, 0, 0, 0, 1, 0};
    const W rightBlue{0, 0, 0, 0, 0, 1};
    switch (preset) {
    case 0:  // Red Cyan
        return {leftLuma, rightLuma, rightLuma};
    case 1:  // Red Green
        return {leftRed, rightGreen, none};
    case 2:  // Red Blue
        return {leftLuma, none, rightLuma};
    case 3:  // Color
        return {leftRed, rightGreen, rightBlue};
    case 4:  // Half color
        return {leftLuma, rightGreen, rightBlue};
    case 5:  // Optimized
        return {W{0.45, 1.05, kAnaglyphLumaBlue, 0, 0, 0}, rightGreen, rightBlue};
    case 6:  // Dubois
        return {W{0.456, 0.5, 0.176, -0.043, -0.088, -0.002}, W{-0.04, -0.038, -0.016, 0.378, 0.734, -0.018},
                W{-0.015, -0.021, -0.005, -0.072, -0.113, 1.226}};
    default:
        return {none, none, none};
    }
}

void MixAnaglyphRow(const AnaglyphMatrix& matrix, const std::uint8_t* left, const std::uint8_t* right,
                    std::uint8_t* out, int n)
{
    // Local copies let the compiler keep the eighteen weights in registers.
    const auto& r = matrix.Rows[0].Coefficients;
    const auto& g = matrix.Rows[1].Coefficients;
    const auto& b = matrix.Rows[2].Coefficients;
    int i = 0;
#if defined(__SSE2__)
    // Two pixels at a time, one per lane: each lane does the scalar arithmetic below in the same
    // order, so the results are the same to the bit.
    struct Weights {
        __m128d w[6];
    };
    const auto weights = [](const std::array<double, 6>& w) {
        return Weights{{_mm_set1_pd(w[0]), _mm_set1_pd(w[1]), _mm_set1_pd(w[2]), _mm_set1_pd(w[3]),
                        _mm_set1_pd(w[4]), _mm_set1_pd(w[5])}};
    };
    const Weights wr = weights(r), wg = weights(g), wb = weights(b);
    const __m128d low = _mm_set1_pd(-1.0), high = _mm_set1_pd(256.0), magic = _mm_set1_pd(6755399441055744.0);
    const auto pair = [](std::uint8_t a, std::uint8_t c) { return _mm_cvtepi32_pd(_mm_setr_epi32(a, c, 0, 0)); };
    const auto mix = [&](const Weights& w, const __m128d* in, std::uint8_t* o0, std::uint8_t* o1) {
        __m128d v = _mm_mul_pd(w.w[0], in[0]);
        for (int k = 1; k < 6; ++k)
            v = _mm_add_pd(v, _mm_mul_pd(w.w[k], in[k]));
        v = _mm_add_pd(_mm_min_pd(_mm_max_pd(v, low), high), magic);
        const __m128i bits = _mm_castpd_si128(v);
        const int a = _mm_cvtsi128_si32(bits);
        const int c = _mm_cvtsi128_si32(_mm_srli_si128(bits, 8));
        *o0 = std::uint8_t(a < 0 ? 0 : (a > 255 ? 255 : a));
        *o1 = std::uint8_t(c < 0 ? 0 : (c > 255 ? 255 : c));
    };
    for (; i + 1 < n; i += 2) {
        const __m128d in[6] = {pair(left[2], left[5]),   pair(left[1], left[4]),   pair(left[0], left[3]),
                               pair(right[2], right[5]), pair(right[1], right[4]), pair(right[0], right[3])};
        mix(wr, in, out + 2, out + 5);
        mix(wg, in, out + 1, out + 4);
        mix(wb, in, out, out + 3);
        left += 6;
        right += 6;
        out += 6;
    }
#endif
    const double r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3], r4 = r[4], r5 = r[5];
    const double g0 = g[0], g1 = g[1], g2 = g[2], g3 = g[3], g4 = g[4], g5 = g[5];
    const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4], b5 = b[5];
    for (; i < n; ++i) {
        const double lb = left[0], lg = left[1], lr = left[2];
        const double rb = right[0], rg = right[1], rr = right[2];
        // Summed in the order left red, green, blue, right red, green, blue.
        out[2] = anaglyphChannel(r0 * lr + r1 * lg + r2 * lb + r3 * rr + r4 * rg + r5 * rb);
        out[1] = anaglyphChannel(g0 * lr + g1 * lg + g2 * lb + g3 * rr + g4 * rg + g5 * rb);
        out[0] = anaglyphChannel(b0 * lr + b1 * lg + b2 * lb + b3 * rr + b4 * rg + b5 * rb);
        left += 3;
        right += 3;
        out += 3;
    }
}

TAnaglyphColors::TAnaglyphColors()
{
    SetAnaglyphMatrix();
    UserMatrix = Matrix;
}

void TAnaglyphColors::SetAnaglyphRow(int row, const std::array<double, 6>& values)
{
    if (row < 0 || row > 2)
        return;
    double f = 1.0;
    if (AutoScale) {
        f = 0.0;
        for (double v : values)
            f += v;
        // A row whose weights add up to 0 was divided by 0: NaN in the grid, and "User" refused OK.
        if (f == 0.0)
            f = 1.0;
    }
    AnaglyphRow& target = Matrix.Rows[size_t(row)];
    double sum = 0.0;
    for (size_t k = 0; k < 6; ++k) {
        target.Coefficients[k] = values[k] / f;
        sum += target.Coefficients[k];
    }
    target.Sum = sum;
    target.Factor = f;
}

void TAnaglyphColors::SetAnaglyphMatrix()
{
    if (Preset >= kAnaglyphPresetCount)
        return;
    if (Preset == kAnaglyphUserPreset) {
        // Copied first: SetAnaglyphRow writes the active matrix, which may be the same rows.
        const AnaglyphMatrix user = UserMatrix;
        for (int row = 0; row < 3; ++row)
            SetAnaglyphRow(row, user.Rows[size_t(row)].Coefficients);
        return;
    }
    const auto weights = AnaglyphPresetWeights(Preset);
    for (int row = 0; row < 3; ++row)
        SetAnaglyphRow(row, weights[size_t(row)]);
}

void TAnaglyphColors::MixAnaglyphPixel(const std::uint8_t* left, const std::uint8_t* right, std::uint8_t* out)
{
    MixAnaglyphRow(Matrix, left, right, out, 1);
    LastColor = std::uint32_t(out[2]) + 256u * out[1] + 65536u * out[0];
}

bool TAnaglyphColors::ReadUserMatrix(const std::array<std::array<QString, 6>, 3>& texts)
{
    for (size_t row = 0; row < 3; ++row)
        for (size_t k = 0; k < 6; ++k) {
            double v = 0.0;
            if (!TypedTextToFloat(texts[row][k], v))
                return false;
            Matrix.Rows[row].Coefficients[k] = v;
        }
    // Left as they were, the next showing's "Sum" column gave the sums of the old coefficients.
    for (AnaglyphRow& row : Matrix.Rows) {
        row.Sum = 0.0;
        for (double c : row.Coefficients)
            row.Sum += c;
    }
    UserMatrix = Matrix;
    return true;
}

TAnaglyphColors& AnaglyphColors()
{
    auto& instance = anaglyphColorsInstance();
    if (!instance)
        instance = std::make_unique<TAnaglyphColors>();
    return *instance;
}

void ResetAnaglyphColors()
{
    anaglyphColorsInstance().reset();
}
