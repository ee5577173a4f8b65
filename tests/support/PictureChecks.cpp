#include "PictureChecks.h"

#include <cstdint>
#include <cstring>
#include <random>

std::unique_ptr<TmcmImage> RandomPicture(int width, int height, TmcmImageFormat format, unsigned seed)
{
    auto image = std::make_unique<TmcmImage>(width, height, format);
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
