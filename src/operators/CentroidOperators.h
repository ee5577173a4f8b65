#pragma once
// Centroid operators: the centre of a bright, dark or colour target around an approximate pixel
// (cx, cy). Positions are pixel coordinates with integer values at pixel centres. All operators read
// the picture row by row in place; 0 success, 3001 no image (or window outside it), 3010 no target
// weight. x, y are written only on success.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TmcmImage;
struct AlgorithmParameters;

// Grey-value centroid over the (ws + 1) x (ws + 1) pixels from (cx - ws div 2, cy - ws div 2) of the
// pixels passing the target test. A negative threshold is estimated around the point.
int CentroidInWindow(const TmcmImage* image, const AlgorithmParameters& settings, int cx, int cy, double& x,
                     double& y);

// Centroid of the blob connected to (cx, cy) inside the ws x ws window. The mask is made when nil
// and left for the caller (the recipe frees it at its end).
int CentroidOfBlob(const TmcmImage* image, std::unique_ptr<TmcmImage>& mask, const AlgorithmParameters& settings,
                   int cx, int cy, double& x, double& y);

// Grows the 4-connected blob of target pixels (threshold t) from (cx, cy) into a width x height 8-bit
// mask whose origin is (cx - width div 2, cy - height div 2); marked pixels are 255. The mask is made
// (filled with 0) when nil. count receives the number of marked pixels. Returns the mask.
TmcmImage* ExtractBlob(const TmcmImage& image, std::unique_ptr<TmcmImage>& mask, const AlgorithmParameters& settings,
                       int cx, int cy, int width, int height, int threshold, int& count);

// Centroid of the squared grey-value differences of neighbouring pixels (green channel of colour
// pictures); a difference of pixels x and x + 1 lies at x + 0.5.
int GradientCentroid(const TmcmImage* image, const AlgorithmParameters& settings, int cx, int cy, double& x,
                     double& y);

// Threshold of the target at (cx, cy) from the edges on eight rays of n samples (and the edge filter's
// reach beyond): the mean grey value of the outer half of the radius, 10 below it for a bright target
// and 10 above for a dark one, as the contrasts of all rays together say.
int EstimateTargetThreshold(const TmcmImage& image, int cx, int cy, int n);

// The extremes of a filtered profile: the largest and smallest response and where each is first met.
struct TProfileExtremes {
    int Max = 0;
    int Min = 0;
    int MaxIndex = 0;
    int MinIndex = 0;
};
// Filters the first n samples of a profile (at most all of it) by the five weights around each
// sample into filtered (samples 2 .. n - 3; the two at each end stay 0) and searches the responses up
// to the index limit for those above start's Max and below its Min; start is returned where none is.
TProfileExtremes FilterProfileExtremes(const std::vector<int>& profile, std::vector<int>& filtered, int n,
                                       const std::array<int, 5>& weights, int indexLimit, TProfileExtremes start);

// Ramp edge on a grey profile of n samples by the filter (2, -1, -2, -1, 2): position between the
// first extremes of the response (up to the index limit), contrast positive from bright to dark.
// True when the extremes lie at most 6 samples apart with a contrast; with subPixel the position is
// refined by a parabola through the responses between them.
bool FindEdgeOnProfile(const std::vector<int>& profile, std::vector<int>& filtered, int indexLimit, int n,
                       bool subPixel, double& position, int& contrast);

// Pixel value of the settings' channel: grey value, or 1 red, 2 green, 3 blue, else (R + G + B) div 3.
int ChannelValue(const TmcmImage& image, int channels, int x, int y);
