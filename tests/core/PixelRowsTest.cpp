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
            // (Nearest and cubic end on a whole number, bilinear just below one.)
            const auto end = [&](int size) {
                return method == 1 ? std::nextafter(size - high, 0.0) : double(size - 1 - high);
            };
            const double xEnd = end(image.Width()), yEnd = end(image.Height());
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

namespace {

// The value whose rounding (bilinear: halves to even) or truncation (cubic) gives the byte, as the
// per-point code forms it: the bilinear mean, or the cubic sum plus its 1e-9.
double PerPointValue(const TmcmImage& image, double x, double y, int method, int channel) {
    const int n = image.BytesPerPixel();
    if (method == 1) return pixel_detail::Bilinear(image, x, y, n).Value(channel, n);
    double sums[3];
    if (n == 1)
        pixel_detail::Cubic<1>(image, x, y, sums);
    else
        pixel_detail::Cubic<3>(image, x, y, sums);
    return sums[channel] + 1e-9;
}

// Positions where the per-point value crosses a rounding boundary (k + 0.5 bilinear, a whole number
// cubic) inside one cell, found by bisection on the Doubles along x (the row fraction fixed) or along
// y: the last Double on either side and points 1e-9 .. 1e-4 away. Returns the crossings found.
int BoundaryPositions(const TmcmImage& image, int method, int cells, std::uint32_t seed, std::vector<double>& xs,
                      std::vector<double>& ys) {
    std::uint32_t state = seed;
    const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    const int low = method == 1 ? 0 : 1, highX = image.Width() - (method == 1 ? 2 : 3),
              highY = image.Height() - (method == 1 ? 2 : 3);
    int crossings = 0;
    for (int cell = 0; cell < cells; ++cell) {
        // Half of the cells at the far end of the picture: the largest coordinates.
        const int c = cell % 2 ? highX - int(next() % 3u) : low + int(next() % unsigned(highX - low + 1));
        const int r = low + int(next() % unsigned(highY - low + 1));
        const bool alongX = next() % 2;
        const double fixed = (next() % 4096) / 4096.0;
        const int channel = int(next() % unsigned(image.BytesPerPixel()));
        const double start = alongX ? c : r;
        const auto at = [&](double t, double& x, double& y) {
            x = alongX ? t : c + fixed;
            y = alongX ? r + fixed : t;
        };
        const auto value = [&](double t) {
            double x, y;
            at(t, x, y);
            return PerPointValue(image, x, y, method, channel);
        };
        const double end = std::nextafter(start + 1, start);
        const double v0 = value(start), v1 = value(end);
        const double offset = method == 1 ? 0.5 : 0.0;
        for (int k = int(std::ceil(std::min(v0, v1) - offset)); k + offset < std::max(v0, v1); ++k) {
            if (next() % 3) continue;  // a few levels per cell
            const double level = k + offset;
            double below = v0 < v1 ? start : end, above = v0 < v1 ? end : start;  // value < level at below
            if (value(below) >= level || value(above) < level) continue;
            for (;;) {
                const double mid = below + (above - below) / 2;
                if (mid == below || mid == above) break;
                (value(mid) < level ? below : above) = mid;
            }
            ++crossings;
            for (const double t : {below, above, below - 1e-9, above + 1e-9, below - 1e-7, above + 1e-7, below - 1e-6,
                                   above + 1e-6, below - 1e-5, above + 1e-5, below - 1e-4, above + 1e-4}) {
                if (t < start || t > end) continue;
                double x, y;
                at(t, x, y);
                xs.push_back(x);
                ys.push_back(y);
            }
        }
    }
    return crossings;
}

}  // namespace

// The row form's single-precision path must decide every byte as the per-point double arithmetic
// does. Positions right at and next to the rounding boundaries, exact halves, quarters and 128ths,
// whole positions, constant pictures (whole results), 0/255 checkers (cubic results beyond the byte range)
// and pictures of neighbouring values (bilinear results on halves), and coordinates near a million.
TEST(PixelRows, SinglePrecisionDecidesAsTheDoubleArithmetic) {
    struct Picture {
        const char* name;
        int width, height;
        TmcmImageFormat format;
        int kind;  // 0 noise, 1 constant (the value), 2 checker 0/255, 3 alternating value, value + 1
        int value;
        bool crossings;  // whether the picture has rounding boundaries to find
    };
    const Picture pictures[] = {
        {"noise grey", 61, 23, IF_GREY8, 0, 0, true},
        {"noise colour", 47, 19, IF_RGB24, 0, 0, true},
        {"constant 0", 20, 9, IF_GREY8, 1, 0, false},
        {"constant 1", 20, 9, IF_RGB24, 1, 1, false},
        {"constant 128", 20, 9, IF_GREY8, 1, 128, false},
        {"constant 254", 20, 9, IF_RGB24, 1, 254, false},
        {"constant 255", 20, 9, IF_GREY8, 1, 255, false},
        {"constant 255 colour", 20, 9, IF_RGB24, 1, 255, false},
        {"checker grey", 33, 12, IF_GREY8, 2, 0, true},
        {"checker colour", 33, 12, IF_RGB24, 2, 0, true},
        {"neighbouring values grey", 29, 10, IF_GREY8, 3, 77, true},
        {"neighbouring values colour", 29, 10, IF_RGB24, 3, 200, true},
        {"wide grey", 1000003, 4, IF_GREY8, 0, 0, true},
        {"wide colour", 1000003, 4, IF_RGB24, 0, 0, true},
    };
    std::uint32_t seed = 7;
    for (const Picture& picture : pictures) {
        TmcmImage image = Noise(picture.width, picture.height, picture.format, seed++);
        for (int y = 0; y < image.Height() && picture.kind != 0; ++y) {
            std::uint8_t* p = image.ScanLine(y);
            for (int x = 0; x < image.Width() * image.BytesPerPixel(); ++x) {
                const int column = x / image.BytesPerPixel();
                if (picture.kind == 1) p[x] = std::uint8_t(picture.value);
                if (picture.kind == 2) p[x] = (column + y) % 2 ? 255 : 0;
                if (picture.kind == 3) p[x] = std::uint8_t(picture.value + (column + y + x) % 2);
            }
        }
        for (int method = 1; method <= 2; ++method) {
            SCOPED_TRACE(std::string(picture.name) + " method " + std::to_string(method));
            std::vector<double> xs, ys;
            std::uint32_t state = seed++;
            const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
            const int low = method == 1 ? 0 : 1, cellsX = image.Width() - (method == 1 ? 1 : 3),
                      cellsY = image.Height() - (method == 1 ? 1 : 3);
            // Random fractions, and exact multiples of a quarter (whole positions among them) and of
            // 1/128, where many values lie exactly on a boundary.
            for (int i = 0; i < 600; ++i) {
                const unsigned steps[] = {1000000, 4, 128};
                const double fx = (next() % steps[i % 3]) / double(steps[i % 3]);
                const double fy = (next() % steps[i % 3]) / double(steps[i % 3]);
                xs.push_back(low + int(next() % unsigned(cellsX)) + fx);
                ys.push_back(low + int(next() % unsigned(cellsY)) + fy);
            }
            const int crossings = BoundaryPositions(image, method, 150, seed++, xs, ys);
            if (picture.crossings) EXPECT_GT(crossings, 20);
            std::vector<std::uint8_t> expected(xs.size() * 3, 0x5A), actual(xs.size() * 3, 0x5A);
            ReferenceRow(image, xs, ys, method, expected);
            InterpolatePixelsAt(image, xs.data(), ys.data(), int(xs.size()), method, actual.data());
            ASSERT_EQ(actual, expected);
        }
    }
}

// Eight-position groups decide together whether they take the vector path: one position just outside
// the range among seven inside must send the group the exact way, and groups wholly inside along the
// range's edges (the first pixel of the first row, the last column of the last row, on pictures with
// and without row padding) must read only their own pixels and give the per-point bytes.
TEST(PixelRows, EightLaneGroupsAtTheRangeEdges) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const TmcmImageFormat format : {IF_GREY8, IF_RGB24})
        for (const int size : {4, 5, 8, 20, 23}) {
            const TmcmImage image = Noise(size, size + 1, format, std::uint32_t(size) * 3u + (format == IF_GREY8));
            for (int method = 1; method <= 2; ++method) {
                SCOPED_TRACE(std::to_string(size) + (format == IF_GREY8 ? " grey" : " colour") + " method " +
                             std::to_string(method));
                const double low = method == 1 ? 0 : 1;
                const int margin = method == 1 ? 2 : 3;
                const int lastX = image.Width() - margin, lastY = image.Height() - margin;
                if (lastX < low) continue;
                // The range's last position and the first beyond it: bilinear ends just below the next
                // whole number, cubic on its last whole number.
                const double endX = method == 1 ? std::nextafter(double(lastX + 1), 0.0) : double(lastX);
                const double endY = method == 1 ? std::nextafter(double(lastY + 1), 0.0) : double(lastY);
                const double beyondX = method == 1 ? double(lastX + 1) : std::nextafter(double(lastX), 1e9);
                const double beyondY = method == 1 ? double(lastY + 1) : std::nextafter(double(lastY), 1e9);
                std::vector<double> xs, ys;
                // Seven inside positions and one tricky coordinate at every lane, in x or in y.
                const double tricky[] = {-0.0,
                                         -1e-300,
                                         std::nextafter(low, -1.0),
                                         low - 0.5,
                                         low,
                                         endX,
                                         beyondX,
                                         endY,
                                         beyondY,
                                         2147483647.0,
                                         2147483648.0,
                                         4294967296.0 + low,
                                         -2147483648.0,
                                         -4294967296.0,
                                         1e300,
                                         inf,
                                         -inf,
                                         std::numeric_limits<double>::quiet_NaN()};
                for (const double t : tricky)
                    for (int axis = 0; axis < 2; ++axis)
                        for (int lane = 0; lane < 8; ++lane)
                            for (int k = 0; k < 8; ++k) {
                                // Never the first pixel, whose group goes the exact way on its own.
                                double x = std::min(low + (lastX - low) * ((k * 3 + 1) % 8) / 7.0 + 0.37, endX);
                                double y = std::min(low + (lastY - low) * ((k * 5 + 2) % 8) / 7.0 + 0.61, endY);
                                if (k == lane) (axis == 0 ? x : y) = t;
                                xs.push_back(x);
                                ys.push_back(y);
                            }
                // Whole groups along each edge: the first row from its first pixel and from its second,
                // the first and last columns, the last row to its last pixel, and the corners of the
                // range; fractions 0, a quarter, a half and the last Double below 1.
                for (const double f : {0.0, 0.25, 0.5, std::nextafter(1.0, 0.0)})
                    for (int edge = 0; edge < 6; ++edge)
                        for (int k = 0; k < 8; ++k) {
                            const double along = std::min(low + k * (lastX - low + 1) / 8.0 + f / 8, endX);
                            const double down = std::min(low + k * (lastY - low + 1) / 8.0 + f / 8, endY);
                            const double farX = std::min(lastX + f, endX), farY = std::min(lastY + f, endY);
                            const double cornerX[] = {low, farX, low, farX}, cornerY[] = {low, low, farY, farY};
                            const double second = std::min(low + 1 + k * (lastX - low) / 8.0 + f / 8, endX);
                            const double x[] = {along, second, low + f, farX, along, cornerX[k % 4]};
                            const double y[] = {low + f, low + f, down, down, farY, cornerY[k % 4]};
                            xs.push_back(x[edge]);
                            ys.push_back(y[edge]);
                        }
                std::vector<std::uint8_t> expected(xs.size() * 3, 0xA5), actual(xs.size() * 3, 0xA5);
                ReferenceRow(image, xs, ys, method, expected);
                InterpolatePixelsAt(image, xs.data(), ys.data(), int(xs.size()), method, actual.data());
                ASSERT_EQ(actual, expected);
            }
        }
}

// Nearest neighbour takes the pixel whose centre is nearest, a half rounded up; the row form must take
// the very pixel the per-point code takes. Rows of every kind a caller hands in: unscaled (a shift of
// the picture), scaled and turned ones, rows of exact halves and of the Doubles either side of them,
// and rows along the range's edges (0, -0.0, size - 1, just beyond, NaN), on odd widths with row
// padding, on pictures whose first and last pixels lie in the first and last group of eight, grey and
// colour, each row also started one and five positions later (the groups of eight fall elsewhere).
TEST(PixelRows, NearestRowsTakeThePerPointPixel) {
    struct Picture {
        int width, height;
        TmcmImageFormat format;
    };
    const Picture pictures[] = {{1, 1, IF_GREY8},  {3, 2, IF_RGB24},  {7, 5, IF_GREY8},    {8, 3, IF_GREY8},
                                {8, 3, IF_RGB24},  {9, 9, IF_RGB24},  {33, 4, IF_GREY8},   {101, 13, IF_GREY8},
                                {101, 13, IF_RGB24}, {16, 1, IF_GREY8}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    enum Kind { Unscaled, Scaled, Halves, Edges };
    std::uint32_t seed = 41;
    for (const Picture& picture : pictures) {
        const TmcmImage image = Noise(picture.width, picture.height, picture.format, seed++);
        const int w = picture.width, h = picture.height;
        for (const Kind kind : {Unscaled, Scaled, Halves, Edges}) {
            // Each row as (xs, ys); several per kind.
            std::vector<std::vector<double>> rowsX, rowsY;
            const auto row = [&] {
                rowsX.emplace_back();
                rowsY.emplace_back();
            };
            const auto put = [&](double x, double y) {
                rowsX.back().push_back(x);
                rowsY.back().push_back(y);
            };
            switch (kind) {
            case Unscaled:
                // x = i + shift from before the first column to past the last, on whole rows, on halves
                // between rows, and on the last row.
                for (const double shift : {0.0, 0.5, 0.25, std::nextafter(0.5, 0.0), -0.5, 0.75})
                    for (const double y : {0.0, 0.5, 0.4, double(h - 1), h - 1.5, std::nextafter(h - 0.5, 0.0)}) {
                        row();
                        for (int i = -3; i < w + 3; ++i) put(i + shift, y);
                    }
                break;
            case Scaled:
                // Steps along x and y as a rectification makes them: enlarged (halves and quarters
                // land on centres' boundaries), reduced, turned, mirrored.
                for (const double step : {0.5, 0.25, 1.01, 2.5, 0.37})
                    for (const double turn : {0.0, 0.125, -0.035, 0.5}) {
                        row();
                        for (int i = 0; i < 4 * w + 9; ++i) put(i * step, (h - 1) * 0.5 + (i - 2 * w) * turn);
                        row();
                        for (int i = 0; i < 4 * w + 9; ++i) put(w - 1 - i * step, std::fabs(i * turn));
                    }
                break;
            case Halves:
                // Every column's and row's half, exactly and the Doubles either side.
                for (int side = -1; side <= 1; ++side) {
                    row();
                    const auto half = [side](int k) {
                        const double v = k + 0.5;
                        return side == 0 ? v : std::nextafter(v, side * 1e9);
                    };
                    for (int k = -1; k < w; ++k)
                        for (int j = -1; j < h; ++j) {
                            put(half(k), j < 0 ? 0.0 : double(j));
                            put(double(std::max(k, 0)), half(j));
                            put(half(k), half(j));
                        }
                }
                break;
            case Edges:
                // Around the border, eight at a time along each edge, and single coordinates just
                // outside (or NaN) among positions inside.
                for (const double inset : {0.0, -0.0, 1e-300, std::nextafter(0.5, 0.0)}) {
                    row();
                    for (int i = 0; i < 2 * w + 8; ++i) put(std::min(i * 0.5, w - 1.0), inset);
                    for (int i = 0; i < 2 * h + 8; ++i) put(w - 1 - inset, std::min(i * 0.5, h - 1.0));
                    for (int i = 0; i < 2 * w + 8; ++i) put(std::max(w - 1 - i * 0.5, 0.0), h - 1 - inset);
                    for (int i = 0; i < 2 * h + 8; ++i) put(inset, std::max(h - 1 - i * 0.5, 0.0));
                }
                const double beyond[][2] = {{-1e-300, -1e-300},
                                            {std::nextafter(w - 1.0, 1e9), std::nextafter(h - 1.0, 1e9)},
                                            {w - 0.5, h - 0.5},
                                            {2147483648.0, 2147483648.0},
                                            {nan, nan}};
                for (const auto& b : beyond) {
                    row();
                    for (int i = 0; i < 24; ++i) put(i % 8 == 3 ? b[0] : (i * 7) % w, (i * 3) % h);
                    row();
                    for (int i = 0; i < 24; ++i) put((i * 5) % w, i % 8 == 6 ? b[1] : (i * 3) % h);
                }
                break;
            }
            for (size_t r = 0; r < rowsX.size(); ++r)
                for (const int start : {0, 1, 5}) {
                    const int count = int(rowsX[r].size()) - start;
                    if (count <= 0) continue;
                    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) +
                                 (picture.format == IF_GREY8 ? " grey" : " colour") + " kind " +
                                 std::to_string(int(kind)) + " row " + std::to_string(r) + " from " +
                                 std::to_string(start));
                    const std::vector<double> xs(rowsX[r].begin() + start, rowsX[r].end());
                    const std::vector<double> ys(rowsY[r].begin() + start, rowsY[r].end());
                    const size_t bytes = size_t(count) * size_t(image.BytesPerPixel());
                    std::vector<std::uint8_t> expected(bytes + 4, 0xA5), actual(bytes + 4, 0xA5);
                    ReferenceRow(image, xs, ys, 0, expected);
                    InterpolatePixelsAt(image, xs.data(), ys.data(), count, 0, actual.data());
                    ASSERT_EQ(actual, expected);  // the guard bytes beyond the row included
                }
        }
    }
}
