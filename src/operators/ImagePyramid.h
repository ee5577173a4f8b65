#pragma once
// Reduced copies of a picture at 1/2, 1/4, ... of its size, so that a zoomed-out view, a thumbnail
// or an overview never resamples the whole picture; and the drawing of a view that touches only the
// visible part of the picture or of one reduced copy.

#include "TmcmImage.h"

#include <QRect>

#include <memory>
#include <vector>

class QPainter;
class QRectF;

class TImagePyramid {
public:
    // Levels down to the first whose longer side is at most 256 pixels.
    void Build(const TmcmImage& picture);
    // Recomputes the levels over a changed pixel rectangle of the picture.
    void Update(const TmcmImage& picture, const QRect& pixels);
    void Clear() { levels_.clear(); }
    // Level k >= 1 is reduced by 2^k; nil beyond the last level.
    const TmcmImage* Level(int k) const;
    int LevelCount() const { return int(levels_.size()); }
    double MemoryBytes() const;
    // The smallest level at least width x height (the picture itself when no level is that large).
    const TmcmImage* SourceFor(const TmcmImage& picture, int width, int height) const;

private:
    std::vector<std::unique_ptr<TmcmImage>> levels_;  // [0] = 1/2
};

// A reduced copy of the picture of width x height pixels, resampled from the pyramid level nearest
// above that size.
std::unique_ptr<TmcmImage> ReducedPicture(const TmcmImage& picture, const TImagePyramid* pyramid, int width,
                                          int height);

// Draws the part of the picture at the scale that falls into the target rectangle, given in display
// coordinates of the scaled picture (display = pixel x scale); the painter's origin is the display
// origin. Zoomed out it draws from the pyramid level at or just above the scale; zoomed in only the
// visible pixels.
void RenderPictureView(QPainter& painter, const TmcmImage& picture, const TImagePyramid* pyramid, double scale,
                       const QRect& target);
