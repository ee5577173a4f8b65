#pragma once
// Builds an anaglyph picture from a left and a right picture with a colour matrix: the one builder
// of the anaglyph dialog and the stereo window. Output pixel (c, r) mixes the left sample at
// (OriginX + round(StepX c) + LeftX, OriginY + round(StepY r) + LeftY) with the right sample at the
// same place shifted by RightX, RightY instead. Samples outside their picture, or of a picture
// switched off, are black. Each picture is read in its own format: 8-bit grey g as g, g, g, 24-bit
// colour as it is; any other format is refused. Rows run on the rectification threads with
// progress every ProgressStep rows and an abort flag; the result does not depend on the thread count.

#include "StatusCodes.h"

#include <QString>

#include <atomic>
#include <memory>

class QRect;
class TevoServices;
class TmcmImage;
struct AnaglyphMatrix;

struct AnaglyphBuildSettings {
    int Width = 0;  // output pixels
    int Height = 0;
    int OriginX = 0;  // left-picture pixel of output (0, 0) before the parallaxes
    int OriginY = 0;
    double StepX = 1.0;  // picture pixels per output pixel
    double StepY = 1.0;
    int LeftX = 0;  // parallaxes in picture pixels
    int LeftY = 0;
    int RightX = 0;
    int RightY = 0;
    bool UseLeft = true;
    bool UseRight = true;
    int ProgressStep = 50;  // rows between two settings of the progress bar
};

// Status codes besides 0 and kImageRowsAborted (1000, ImageRows.h).
inline constexpr int kAnaglyphNoPicture = Status::NoImages;  // a picture is missing or empty
inline constexpr int kAnaglyphBadFormat = Status::InvalidValue;  // a picture is neither 8-bit grey nor 24-bit colour
inline constexpr int kAnaglyphTooLarge = Status::NoPicture;  // output below 1 pixel a side or above the memory limit
inline constexpr int kAnaglyphWindowOutside = Status::WindowOutsidePicture;  // a window covering no pixel of the picture

// The message of a status that stops a build ("" for 0).
QString AnaglyphStatusText(int status);

// Whether the picture's format can be read into an anaglyph (8-bit grey or 24-bit colour).
bool AnaglyphFormatSupported(const TmcmImage& picture);
// Whether a 24-bit output of that size is at least 1 pixel a side and within the memory limit.
bool AnaglyphOutputFits(int width, int height);
// Whether an output area can be made: 0, kAnaglyphWindowOutside when it holds no pixel of the
// picture (a window cut to nothing), kAnaglyphTooLarge beyond the memory limit.
int AnaglyphAreaStatus(const AnaglyphBuildSettings& area);
// The reduction n for an anaglyph of the left picture's size: 1 when a 24-bit output fits in memory,
// else round(bytes / limit) + 1.
int AnaglyphReductionFactor(int leftWidth, int leftHeight);
// The whole left picture reduced by n (n <= 1: full size): size rounded, steps picture / output size.
AnaglyphBuildSettings AnaglyphReducedArea(int leftWidth, int leftHeight, int n);
// A window of the left picture (corners inclusive) at full resolution, cut to the picture; an empty
// size when nothing of it lies inside.
AnaglyphBuildSettings AnaglyphWindowArea(int leftWidth, int leftHeight, const QRect& window);

// 0 with the new 24-bit picture in result; otherwise result is nil and the status says why.
// progress and abort may be nil.
int BuildAnaglyphImage(const TmcmImage* left, const TmcmImage* right, const AnaglyphBuildSettings& settings,
                       const AnaglyphMatrix& matrix, std::unique_ptr<TmcmImage>& result,
                       TevoServices* progress = nullptr, const std::atomic<bool>* abort = nullptr);
// The same into the caller's picture, which is kept when it already is 24-bit of the output size
// (a view rebuilt again and again saves the allocation) and made so otherwise. After an abort its
// rows are partly written; after any other failure it is unchanged.
int BuildAnaglyphInto(const TmcmImage* left, const TmcmImage* right, const AnaglyphBuildSettings& settings,
                      const AnaglyphMatrix& matrix, TmcmImage& out, TevoServices* progress = nullptr,
                      const std::atomic<bool>* abort = nullptr);
