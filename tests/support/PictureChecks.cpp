/*
 * Test helpers over TmcmImage. One fills a picture with seeded random bytes, one compares two
 * pictures row by row, and one finds the grey-weighted centroid of a square window.
 */
#include "PictureChecks.h"

#include "Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

std::unique_ptr<TmcmImage> RandomPicture(int width, int height, TmcmImageFormat format, unsigned seed)
{
    auto image = std::make_unique<TmcmImage>(width, height, format);
    // The standard Mersenne twister is deterministic, so the same seed rebuilds an identical
    // picture.
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * image->BytesPerPixel(); ++i)
            image->ScanLine(y)[i] = std::uint8_t(rng() & 255);
    return image;
}

bool SamePictureBytes(const TmcmImage& a, const TmcmImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.ImageFormat() != b.ImageFormat())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width() * a.BytesPerPixel())) != 0)
            return false;
    return true;
}

bool BrightCentroid(const TmcmImage& picture, double column, double row, int half, int background, double& cx,
                    double& cy)
{
    double sum = 0, sx = 0, sy = 0;
    // Flooring picks the pixel that holds the position. For example, column 4.7 gives c0 4, and
    // with half 2 the window spans columns 2 to 6.
    const int c0 = static_cast<int>(std::floor(column)), r0 = static_cast<int>(std::floor(row));
    for (int y = r0 - half; y <= r0 + half; ++y)
        for (int x = c0 - half; x <= c0 + half; ++x) {
            if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
                return false;
            const double w = std::max(0, ColorToGrey(picture.Pixel(x, y)) - background);
            sum += w;
            // Each pixel is weighted at its centre, so a single bright pixel at column 4 gives cx
            // 4.5.
            sx += w * (x + 0.5);
            sy += w * (y + 0.5);
        }
    if (sum <= 0)
        return false;
    cx = sx / sum;
    cy = sy / sum;
    return true;
}
