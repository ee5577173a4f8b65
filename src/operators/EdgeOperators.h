#pragma once
// Edge and line operators on grey profiles sampled along straight segments of a picture. Positions
// are pixel coordinates (column x, row y; integer values at pixel centres); sample i of a profile
// lies i pixels from its start. Contrasts are positive from bright to dark in sampling direction for
// ramps and for bright lines.

#include <vector>

class TmcmImage;
struct AlgorithmParameters;
struct ImagePointRecord;

// Bilinear value at (x, y): the grey value, or in a colour picture the channel (1 red, 2 green,
// 3 blue, else (R + G + B) div 3 of the interpolated channels). False where the four pixels are not
// all inside the picture.
bool SampleChannelBilinear(const TmcmImage& image, int channels, double x, double y, int& value);

// A line on a profile of n samples by the filter (2, 1, 0, -1, -2): between the first strict maximum
// above 0 and the first strict minimum below 0 of the response. The contrast (0: no line) is the
// later extreme's response minus the earlier one's; position is their linear zero crossing, or their
// midpoint without a line (-1 when neither extreme exists).
int FindLineOnProfile(const std::vector<int>& profile, std::vector<int>& filtered, int n, double& position);

// round(length) samples from (x1, y1) towards (x2, y2), one pixel apart, bilinear; in a colour picture
// the channel (1 red, 2 green, 3 blue, else (R + G + B) div 3). The profile ends where it leaves the
// picture. Returns the number of samples.
int SampleGreyProfile(const TmcmImage* image, double x1, double y1, double x2, double y2, int channels,
                      std::vector<int>& profile);

// The edge (type 0 ramp, 1 line) on the profile from (x1, y1) to (x2, y2). Returns its contrast, 0 when
// none was accepted. With samples, x and y take the profile's position mapped back into the picture
// (whether accepted or not); without, they stay.
int MeasureEdgeOnLine(const TmcmImage* image, int channels, int edgeType, int x1, int y1, int x2, int y2,
                      double& x, double& y);

// The strongest edge (|contrast| above 20) on the horizontal, vertical, diagonal and anti-diagonal
// profiles of half length h through (px, py), tested in that order; the first of equal ones wins.
// 0 with its position, or 3030 with x = y = 0.
int MeasureEdgeAnyDirection(const TmcmImage* image, int channels, int edgeType, int px, int py, int h, double& x,
                            double& y);

// The edge operator of the recipes: by Edge_Direction around the settings' profile end point; the
// directions 1 (horizontal) and 2 (vertical) store the profile ends back and accept contrasts of at
// least 5. The status; x, y take the measured position.
int MeasureEdgePoint(const TmcmImage& image, AlgorithmParameters& settings, double& x, double& y);

// One step along a straight edge: eight profiles across and along the square of the window size
// around the point, a straight line through the edge positions (by their contrast, strongest first),
// and the next point one window further along it. previous takes the point. Always 0.
int StepAlongEdge(const TmcmImage* image, int channels, int edgeType, ImagePointRecord& point,
                  ImagePointRecord& previous, ImagePointRecord& next, int windowSize);
