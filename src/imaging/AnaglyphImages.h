#pragma once
// Rules of the anaglyph dialog: the reduced preview's size and scale, the window frame's pixel area
// and read-out, the proposed image name and the parallax ranges.

#include "AnaglyphBuilder.h"

#include <QString>

class QRect;

struct AnaglyphPreviewGeometry {
    int Width = 0;  // preview pixels
    int Height = 0;
    double Scale = 1.0;  // f: left-picture pixels per view pixel, in the preview and in a window
};

// The preview of a W x H left picture in a view of vw x vh: a portrait view takes the view's
// height, any other its width, the other side follows the picture's aspect.
AnaglyphPreviewGeometry AnaglyphPreviewSize(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight);
// The preview's build settings with the parallaxes and the two switches.
AnaglyphBuildSettings AnaglyphPreviewSettings(const AnaglyphPreviewGeometry& preview, int leftX, int leftY,
                                              int rightX, int rightY, bool useLeft, bool useRight);
// The left-picture area of a window frame given in view pixels, cut to the picture.
AnaglyphBuildSettings AnaglyphFrameArea(const QRect& frame, double scale, int pictureWidth, int pictureHeight);
// "x=.. y=.. Size=WxH" of the pixels a frame covers, as Create would use them.
QString AnaglyphFrameReadout(const QRect& frame, double scale, int pictureWidth, int pictureHeight);
// "Anaglyphs " + left number + "_" + right number.
QString AnaglyphImageName(int leftNumber, int rightNumber);
