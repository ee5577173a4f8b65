#pragma once
// Image filters of the image correction pipeline and the batch steps, applied to a rectangle of a
// picture: grey-value morphology with a structuring image, the Wallis filter, added random noise,
// adaptive (window) contrast stretching and tile-wise contrast stretching.
//
// Each reads the source and writes the destination, which becomes a copy of the source first when
// it differs from it in size or format (pixels the windows do not reach keep the source's values).
// Statuses: 0 success, 5001 wrong pixel format, 5002 bad size parameter, 5003 missing image (or no
// memory for the result), 5004 image too small, 3004 missing structuring image, 1000 aborted by Esc.
// Every status is returned before anything is written; an abort leaves the destination as it was.

#include "MeasureProgress.h"

class QRect;
class TmcmImage;

// Mode 0 dilation: at each pixel the source value where g + s is largest (the first such), written
// when that sum reaches the threshold; mode 1 erosion: where g - s is smallest, written when the
// threshold reaches it. s is the structuring image's grey value; 8-bit grey sources only.
int GreyMorphology(const TmcmImage* source, TmcmImage* destination, const TmcmImage* structuring, const QRect& rect,
                   int threshold, int mode, const TProgressCallback& progress);

// The Wallis filter over a square window: r1 = c sf / (c sg + sf / c), r0 = b mf + (1 - b - r1) mg
// with the window's mean mg and standard deviation sg; value = round(r1 g + r0) clamped. c = 0 means
// 1.6, b = 0 means 0.6; r1 = 0 when both deviations are 0. 8-bit grey sources only.
int WallisFilter(const TmcmImage* source, TmcmImage* destination, const QRect& rect, int window, double mf,
                 double sf, double b, double c, const TProgressCallback& progress);

// Adds a rounded random error (RandomError: kind 0 Gaussian, else uniform, sigma) to every pixel of
// the rectangle, per channel in colour, clamped to 0..255.
int AddGaussianNoise(const TmcmImage* source, TmcmImage* destination, const QRect& rect, double sigma, int noiseKind,
                     const TProgressCallback& progress);

// Blocks of about step x step pixels every step pixels stretched from the minimum .. maximum of the
// window around the block's centre to 0..255 (per channel; unchanged where they are equal).
int AdaptiveContrast(const TmcmImage* source, TmcmImage* destination, const QRect& rect, int window, int step,
                     const TProgressCallback& progress);

// Tiles (n across the smaller side) give lower and upper grey values (histogram cut in percent);
// every pixel is stretched by the limits interpolated between the tiles.
int BlockStretching(const TmcmImage* source, TmcmImage* destination, const QRect& rect, int tiles, double cut,
                    const TProgressCallback& progress);
