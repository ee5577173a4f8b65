#include <gtest/gtest.h>

#include "PixelAccess.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Not a colour any picture holds: marks a position InterpolatePixelAt left to the default.
constexpr TColor kOutside = 0x7F000000u;

TmcmImage Noise(int width, int height, TmcmImageFormat format, std::uint32_t seed) {
    TmcmImage image(width, height, format);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image.ScanLine(y);
        for (int x = 0; x < width * image.BytesPerPixel(); ++x) {
            state = state * 1664525u + 1013904223u;
            p[x] = std::uint8_t(state >> 24);
        }
    }
    return image;
}

// The plain loop the row form replaces: InterpolatePixelAt per position, its colour written back in
// the picture's layout; positions it leaves to the default keep their bytes.
void ReferenceRow(const TmcmImage& image, const std::vector<double>& xs, const std::vector<double>& ys, int method,
                  std::vector<std::uint8_t>& out) {
    const int n = image.BytesPerPixel();
    for (size_t i = 0; i < xs.size(); ++i) {
        const TColor c = InterpolatePixelAt(image, xs[i], ys[i], method, kOutside);
        if (c == kOutside || c == clNone) continue;
        if (n == 1) {
            out[i] = std::uint8_t(c);
        } else {
            out[3 * i] = std::uint8_t(c >> 16);
            out[3 * i + 1] = std::uint8_t(c >> 8);
            out[3 * i + 2] = std::uint8_t(c);
        }
    }
}

// Positions over the picture and a margin around it, with whole numbers, the last representable
// values below the range ends, and NaN among them.
void Positions(int width, int height, int count, std::uint32_t seed, std::vector<double>& xs, std::vector<double>& ys) {
    std::uint32_t state = seed;
    const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    xs.clear();
    ys.clear();
    for (int i = 0; i < count; ++i) {
        const auto coordinate = [&](int size) {
            switch (next() % 8) {
            case 0: return double(int(next() % unsigned(size + 4)) - 2);
            case 1: return std::nextafter(double(size - 1 - int(next() % 3)), -1e9);
            case 2: return -1e-12;
            default: return -1.5 + (next() % 1000000) / 1000000.0 * (size + 2);
            }
        };
        xs.push_back(coordinate(width));
        ys.push_back(coordinate(height));
        if (next() % 97 == 0) (next() % 2 ? xs : ys).back() = std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace

// Byte for byte what the per-point loop gives, on every size class (one pixel, one row, one column,
// odd widths, widths around the four-lane steps), for both formats and all three methods, including
// positions outside the range that must keep the bytes already there.
TEST(PixelRows, RowFormEqualsThePerPointLoop) {
    const int sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {3, 5}, {4, 4}, {5, 3}, {17, 11}, {31, 9}, {64, 40}, {333, 7}};
    std::uint32_t seed = 1;
    for (const auto& size : sizes)
        for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24}) {
            const TmcmImage image = Noise(size[0], size[1], format, seed++);
            for (int method = 0; method <= 2; ++method)
                for (const int count : {1, 3, 4, 5, 8, 13, 257}) {
                    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                 (format == IF_GREY8 ? " grey" : " colour") + " method " + std::to_string(method) +
                                 " count " + std::to_string(count));
                    std::vector<double> xs, ys;
                    Positions(size[0], size[1], count, seed++, xs, ys);
                    const size_t bytes = size_t(count) * size_t(image.BytesPerPixel());
                    std::vector<std::uint8_t> expected(bytes + 4, 0xA5), actual(bytes + 4, 0xA5);
                    ReferenceRow(image, xs, ys, method, expected);
                    InterpolatePixelsAt(image, xs.data(), ys.data(), count, method, actual.data());
                    ASSERT_EQ(actual, expected);  // the guard bytes beyond the row included
                }
        }
}

// Positions inside everywhere, on a picture wider than one lane step and with padded rows: the
// vector path throughout, including the first pixel of the first row and the last of the last.
TEST(PixelRows, WholePictureGridsAndTheCorners) {
    for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24}) {
        const TmcmImage image = Noise(101, 37, format, 99);
        for (int method = 0; method <= 2; ++method) {
            SCOPED_TRACE(std::to_string(method) + (format == IF_GREY8 ? " grey" : " colour"));
            std::vector<double> xs, ys;
            const double low = method == 2 ? 1 : 0, high = method == 0 ? 0 : (method == 1 ? 1 : 2);
            for (int i = 0; i < 600; ++i) {
                xs.push_back(low + (image.Width() - 1 - high - low) * ((i * 37) % 600) / 599.0);
                ys.push_back(low + (image.Height() - 1 - high - low) * ((i * 91) % 600) / 599.0);
            }
            // The four corners of the range, last representable values included.
            const double xEnd = method == 0 ? image.Width() - 1 : std::nextafter(image.Width() - high, 0.0);
            const double yEnd = method == 0 ? image.Height() - 1 : std::nextafter(image.Height() - high, 0.0);
            for (const double x : {low, xEnd})
                for (const double y : {low, yEnd}) {
                    xs.push_back(x);
                    ys.push_back(y);
                }
            std::vector<std::uint8_t> expected(xs.size() * 3, 0), actual(xs.size() * 3, 0);
            ReferenceRow(image, xs, ys, method, expected);
            InterpolatePixelsAt(image, xs.data(), ys.data(), int(xs.size()), method, actual.data());
            EXPECT_EQ(actual, expected);
        }
    }
    // A palette picture and an unknown method write nothing.
    TmcmImage palette(8, 8, IF_PAL8);
    const TmcmImage grey = Noise(8, 8, IF_GREY8, 5);
    std::vector<double> xs(8, 3.5), ys(8, 2.25);
    std::vector<std::uint8_t> out(8, 0xA5);
    InterpolatePixelsAt(palette, xs.data(), ys.data(), 8, 1, out.data());
    InterpolatePixelsAt(grey, xs.data(), ys.data(), 8, 3, out.data());
    EXPECT_EQ(out, std::vector<std::uint8_t>(8, 0xA5));
}
