#pragma once
// Least-squares template matching: an affine geometric and a linear radiometric transformation of the
// current template onto the image are estimated iteratively; the template centre's position in the
// image is the measured point. Positions in pixels, column x, row y.

class QRect;
class TmcmImage;
struct AlgorithmParameters;

// The parameters of a match: x' = a0 + a1 e + a2 f, y' = b0 + b1 e + b2 f for a template pixel at
// offsets (e, f) from the template centre; its grey value is predicted as r1 g(x', y') + r0.
struct TTemplateMatchParameters {
    double a0 = 0, a1 = 1, a2 = 0, b0 = 0, b1 = 0, b2 = 1, r0 = 0, r1 = 1;
};

// Statuses: 0 success, 5003 no image, 3004 no template image, -1 no parameter to estimate (all
// TM_Coefficients off), 2001 singular normal matrix (flat template, zero weights), 3003 the
// transformed template left the image in the last iteration, -3005 precision worse than 0.1 pixel.
// rect is the search rectangle of the template's size around the approximate point; its centre is
// the start. With a mosaic (24-bit, may be nil) the template and each iteration's predicted patch are
// drawn as tiles from the settings' start tile; with TM_StoreImages each patch is also saved as
// "TM_" + n + ".bmp" in the protocol folder. The results (x, y, sum of grey differences, sx, sy) go
// into the settings' template block; x, y, sx, sy are returned only on status 0. parameters (may be
// nil) receives the last estimate.
int TemplateMatch(const TmcmImage* image, TmcmImage* mosaic, const QRect& rect, AlgorithmParameters& settings,
                  double& x, double& y, double& sx, double& sy, TTemplateMatchParameters* parameters = nullptr);

// Recipe letter "T" around (cx, cy): the match in a rectangle of the template's size; the result
// plot image of the settings, when set, becomes the iteration mosaic. -1 without a current template.
int MeasureTemplateMatch(const TmcmImage& image, AlgorithmParameters& settings, int cx, int cy, double& x,
                         double& y, double& sx, double& sy);
