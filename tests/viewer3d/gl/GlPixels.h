#pragma once
// Reading a rendered view back: the pixel under a scene point as the headless projection puts it.

#include "CanvasDrawing.h"
#include "Viewport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

// The pixel of a view image (rows top-down) under the scene point; 0 (and a failure) outside it.
inline QRgb PixelUnderScenePoint(const QImage& image, const TViewMatrices& m, const TViewport& v, double x, double y,
                                 double z)
{
    double wx = 0, wy = 0;
    EXPECT_TRUE(ProjectToWindow(m, v, x, y, z, wx, wy));
    const int col = static_cast<int>(std::floor(wx));
    const int row = image.height() - 1 - static_cast<int>(std::floor(wy));
    EXPECT_TRUE(image.rect().contains(col, row)) << col << "," << row;
    return image.rect().contains(col, row) ? image.pixel(col, row) : 0;
}

inline QRgb RgbOf(TColor color)
{
    return ColorToQColor(color).rgb();
}
