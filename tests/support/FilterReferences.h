#pragma once
// Plain loops of the standard filters' definitions, pixel by pixel with the border repeated: the
// byte-for-byte references of the fast filters in the tests and the benchmarks. The ...At functions
// give one result byte (x, y, channel c), the others a whole picture.

#include "TmcmImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace filterref {

// A picture of random bytes (seeded).
inline TmcmImage RandomPicture(int w, int h, TmcmImageFormat f, unsigned seed)
{
    TmcmImage image(w, h, f);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * image.BytesPerPixel(); ++i)
            image.ScanLine(y)[i] = std::uint8_t(rng() & 255);
    return image;
}

inline int Sample(const TmcmImage& in, int x, int y, int c)
{
    x = std::clamp(x, 0, in.Width() - 1);
    y = std::clamp(y, 0, in.Height() - 1);
    return in.ScanLine(y)[x * in.BytesPerPixel() + c];
}

// Runs value(x, y, c) into every byte of out (made like in).
template <class Value>
void Fill(const TmcmImage& in, TmcmImage& out, const Value& value)
{
    out.Create(in.Width(), in.Height(), in.ImageFormat());
    for (int y = 0; y < in.Height(); ++y)
        for (int x = 0; x < in.Width(); ++x)
            for (int c = 0; c < in.BytesPerPixel(); ++c)
                out.ScanLine(y)[x * in.BytesPerPixel() + c] = std::uint8_t(value(x, y, c));
}

// Weights of size n summing to 256 for sigma 0.3 ((n - 1) / 2 - 1) + 0.8, the rounding's rest on
// the centre.
inline std::vector<int> GaussWeights(int n)
{
    const double sigma = 0.3 * ((n - 1) * 0.5 - 1) + 0.8;
    std::vector<double> g;
    double sum = 0;
    for (int k = -(n / 2); k <= n / 2; ++k) {
        g.push_back(std::exp(-(k * k) / (2 * sigma * sigma)));
        sum += g.back();
    }
    std::vector<int> w;
    int total = 0;
    for (const double v : g) {
        w.push_back(int(std::lround(256.0 * v / sum)));
        total += w.back();
    }
    w[size_t(n / 2)] += 256 - total;
    return w;
}

// Along the row rounded to a byte, then down the column of those rounded to a byte.
inline int GaussAt(const TmcmImage& in, const std::vector<int>& w, int x, int y, int c)
{
    const int h = int(w.size()) / 2;
    int s = 0;
    for (int j = -h; j <= h; ++j) {
        int along = 0;
        for (int i = -h; i <= h; ++i)
            along += w[size_t(i + h)] * Sample(in, x + i, y + j, c);
        s += w[size_t(j + h)] * ((along + 128) >> 8);
    }
    return (s + 128) >> 8;
}

inline std::vector<int> Window(const TmcmImage& in, int x, int y, int c, int n)
{
    std::vector<int> v;
    for (int j = -(n / 2); j <= n / 2; ++j)
        for (int i = -(n / 2); i <= n / 2; ++i)
            v.push_back(Sample(in, x + i, y + j, c));
    return v;
}

inline int MedianAt(const TmcmImage& in, int n, int x, int y, int c)
{
    std::vector<int> v = Window(in, x, y, c, n);
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

inline int ExtremeAt(const TmcmImage& in, int n, bool maximum, int x, int y, int c)
{
    const std::vector<int> v = Window(in, x, y, c, n);
    return maximum ? *std::max_element(v.begin(), v.end()) : *std::min_element(v.begin(), v.end());
}

// Rounded half up (n odd: a sum never lies half-way).
inline int MeanAt(const TmcmImage& in, int n, int x, int y, int c)
{
    int s = 0;
    for (int j = -(n / 2); j <= n / 2; ++j)
        for (int i = -(n / 2); i <= n / 2; ++i)
            s += Sample(in, x + i, y + j, c);
    return (2 * s + n * n) / (2 * n * n);
}

// The weighted sum s (kernel row by row) divided by d (1 when not positive) and offset by bias:
// with d = 2^k ((s + d / 2) >> k) + bias, else s / d + bias + 0.5 in single precision cut off,
// both kept to 0..255; absolute takes |s| first.
inline int KernelAt(const TmcmImage& in, const std::vector<int>& kernel, int n, int divisor, int bias, bool absolute,
                    int x, int y, int c)
{
    const int d = divisor > 0 ? divisor : 1;
    int s = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s += kernel[size_t(j * n + i)] * Sample(in, x + i - n / 2, y + j - n / 2, c);
    if (absolute)
        s = std::abs(s);
    for (int b = 0; b < 15; ++b)
        if (d == (1 << b))
            return std::clamp(((s + (d >> 1)) >> b) + bias, 0, 255);
    const float g = float(s) * (1.0f / float(d)) + (float(bias) + 0.5f);
    return int(std::min(std::max(g, 0.0f), 255.0f));
}

inline void Gauss(const TmcmImage& in, TmcmImage& out, int n)
{
    const std::vector<int> w = GaussWeights(n);
    Fill(in, out, [&](int x, int y, int c) { return GaussAt(in, w, x, y, c); });
}

inline void Mean(const TmcmImage& in, TmcmImage& out, int n)
{
    Fill(in, out, [&](int x, int y, int c) { return MeanAt(in, n, x, y, c); });
}

inline void Median(const TmcmImage& in, TmcmImage& out, int n)
{
    Fill(in, out, [&](int x, int y, int c) { return MedianAt(in, n, x, y, c); });
}

inline void Extreme(const TmcmImage& in, TmcmImage& out, int n, bool maximum)
{
    Fill(in, out, [&](int x, int y, int c) { return ExtremeAt(in, n, maximum, x, y, c); });
}

inline void Kernel(const TmcmImage& in, TmcmImage& out, const std::vector<int>& kernel, int n, int divisor, int bias,
                   bool absolute)
{
    Fill(in, out, [&](int x, int y, int c) { return KernelAt(in, kernel, n, divisor, bias, absolute, x, y, c); });
}

}  // namespace filterref
