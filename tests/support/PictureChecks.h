#pragma once
// Pictures of random bytes and their comparison byte by byte, for the image processing tests; where a
// picture shows a bright target.
#include "TmcmImage.h"

#include <memory>

// A picture of the size and format whose bytes come from a generator seeded with the seed.
std::unique_ptr<TmcmImage> RandomPicture(int width, int height, TmcmImageFormat format, unsigned seed);

// True when both pictures have the same size, format and bytes.
bool SamePictureBytes(const TmcmImage& a, const TmcmImage& b);

// Centroid (cx, cy) of the grey values above the background in the square of half width `half` around
// the pixel position (pixel x spans x..x+1); false when the square leaves the picture or nothing in it is
// brighter than the background.
bool BrightCentroid(const TmcmImage& picture, double column, double row, int half, int background, double& cx,
                    double& cy);
