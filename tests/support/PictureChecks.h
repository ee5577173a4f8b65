#pragma once
// Pictures of random bytes and their comparison byte by byte, for the image processing tests.
#include "TmcmImage.h"

#include <memory>

// A picture of the size and format whose bytes come from a generator seeded with the seed.
std::unique_ptr<TmcmImage> RandomPicture(int width, int height, TmcmImageFormat format, unsigned seed);

// True when both pictures have the same size, format and bytes.
bool SamePictureBytes(const TmcmImage& a, const TmcmImage& b);
