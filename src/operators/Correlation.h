#pragma once
// Normalised cross-correlation: a reference window of one image is searched in a search window of
// another (or the same) image, optionally refined to sub-pixel, along an epipolar segment, for the
// transfer of a point into a second image, and as a correlation image of a whole picture.
// Means of the sample windows are integer means (sum div count). Positions in pixels.
// The correlation record is the correlation block of AlgorithmParameters; callers pass copies.

#include "AlgorithmParameters.h"
#include "ImagePoints.h"
#include "MeasureProgress.h"

#include <cstdint>

class TmcmImage;
struct AlgorithmParameters;

// r of the two sample vectors with the given means; 0 when the denominator is not positive.
double CorrelationCoefficient(const std::uint8_t* p, const std::uint8_t* q, int n, int meanP, int meanQ);

// The (2 (height div 2) + 1) x (2 (width div 2) + 1) window centred on (cx, cy), row by row, into
// values (sized by the caller): grey values (0 outside the picture), in colour the channel 1 red,
// 2 green, 3 blue, else the mean of the three. count and mean (sum div count) are returned.
void SampleWindowCentered(const TmcmImage* image, int channel, int cx, int cy, int width, int height, int& count,
                          int& mean, std::uint8_t* values);

// The search of the reference window (Corr_RefX/Y, Corr_RefWindowSize) in the search window
// (Corr_SearchX/Y, Corr_SearchWindowSize). Status 0 with the best position in x, y and its r when
// some position reaches Corr_Threshold; 5007 when none does, 5006 a missing image, 4030 a search
// window smaller than the reference window (x, y the search centre then). With Corr_Subpixel the
// best position is refined by the r-weighted mean of its 3 x 3 neighbours. With Protocol on,
// "correlation.txt" is written. spare is always 0.
void LeastSquaresMatching(const TmcmImage* reference, const TmcmImage* search, AlgorithmParameters& correlation,
                          double& x, double& y, double& bestR, double& spare, int& status);

// The search repeated with its centre moving along the epipolar segment (Corr_EpipolarSegment, start
// and end) from two segment lengths before the start to two beyond the end, one pixel at a time; the
// best position of all searches is kept. Status 0 when any search reached the threshold, else 5007;
// 5006 without images or without two segment points. A segment of one point is searched once.
void MatchAlongEpipolar(const TmcmImage* reference, const TmcmImage* search, AlgorithmParameters& correlation,
                        double& x, double& y, double& bestR, int& status);

// Transfer of points[0] (in its image) into the image of points[1], which holds the approximate
// position and on success takes the matched one. By FunctionSettings.StereoMatchingMode: 0 nothing
// (0), 1 correlation, 2 2016 (not available). -1 for fewer than two points, a missing image or both
// points in one image. The best coefficient goes into AlgorithmSettings.Corr_Best.
int MatchStereoPoint(XYcoordinates& points, int count);
int MatchStereoPointOnEpipolar(XYcoordinates& points, int count, TPixelPoint start, TPixelPoint end);

// Correlation image of the template over the search image into result (made 8-bit grey of the
// search image's size): the pixel under each template centre becomes max(trunc(255 r), 0) with
// threshold 0, else 255 where r >= threshold; the border stays 0. 5003 an image missing, 5001 not 8-bit
// grey, 5005 the template larger than the search image, 1000 aborted (result untouched).
int ComputeCorrelationImage(const TmcmImage* search, const TmcmImage* templ, TmcmImage* result, double threshold,
                            const TProgressCallback& progress);

// Recipe letter "C" around (cx, cy) with the current template as reference window.
int MeasureCorrelation(const TmcmImage& image, AlgorithmParameters& settings, int cx, int cy,
                       ImagePointRecord& point);
