#pragma once
// The standard neighbourhood filters of the image steps: mean, Gaussian, median, minimum, maximum,
// a user kernel, sharpening and edge operators. Each filters an 8-bit grey or 24-bit picture (colour
// channel by channel) into a destination of the same size and format that the caller made; the
// border is continued by repeating the edge pixels. Sizes are odd (an even size counts as the next
// odd one), 1..255. The destination may be the source itself. Rows run on MeasureThreads threads
// and poll MeasureAbortFlag.
// Statuses: 0, 5001 format refused or destination unlike the source, 5002 bad size, 5003 missing
// picture, 1000 aborted (the destination is then partly written).

#include "FilterRows.h"
#include "MeasureProgress.h"

#include <functional>
#include <vector>

class TmcmImage;

// Box mean over size x size, rounded to nearest.
int MeanFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress = {});
// Separable Gaussian over size x size with sigma 0.3 ((size - 1) / 2 - 1) + 0.8.
int GaussFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress = {});
int MedianFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress = {});
// Square minimum (erosion) and maximum (dilation).
int MinimumFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress = {});
int MaximumFilter(const TmcmImage* source, TmcmImage* destination, int size, const TProgressCallback& progress = {});
// Convolution with a size x size kernel (row by row, size * size weights), divided by divisor
// (1 when not positive) and offset by bias; with absolute the absolute value is taken first.
int KernelFilter(const TmcmImage* source, TmcmImage* destination, const std::vector<int>& kernel, int size,
                 int divisor, int bias, bool absolute, const TProgressCallback& progress = {});
// Strength 0..2: the picture plus a quarter, one or two times its 4- or 8-neighbour Laplacian.
int SharpenFilter(const TmcmImage* source, TmcmImage* destination, int strength,
                  const TProgressCallback& progress = {});
// Variant 0 simple gradient |dx| + |dy|, 1 Prewitt (|gx| + |gy|) / 3, 2 high pass g - mean(size) + 128.
int EdgeFilter(const TmcmImage* source, TmcmImage* destination, int variant, int size,
               const TProgressCallback& progress = {});
// Binary edge pictures (255 on edges): 0 Marr-Hildreth (zero crossings of the Laplacian of the
// Gaussian of size), 1 Canny (hysteresis on the suppressed gradient), 2 Shen-Castan (zero crossings
// of the exponentially smoothed band-limited Laplacian).
int EnhancedEdgeFilter(const TmcmImage* source, TmcmImage* destination, int variant, int size,
                       const TProgressCallback& progress = {});
