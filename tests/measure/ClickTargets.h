// Clicks image points in an image window as a user would, and gives the image coordinates a hand
// measurement of each clicked display pixel must store. Shared by the measuring and main-window tests.
#pragma once

#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "Transform2D.h"

#include <QTest>

#include <cmath>
#include <vector>

inline std::vector<ImagePointRecord> ClickTargets(TChildForm1& window, const TImageRecord& image,
                                                  const XYcoordinates& targets)
{
    std::vector<ImagePointRecord> expected;
    QWidget* viewport = window.ImageCtrl1->viewport();
    const double s = window.Scale();
    for (const ImagePointRecord& target : targets) {
        ImagePointRecord pixel;
        TransformPointAffine(target, pixel, image.Orientation.ImageToPixel);
        window.CenterOnPoint(pixel.X, pixel.Y);
        const QPoint display(int(std::lround(pixel.X * s)), int(std::lround(pixel.Y * s)));
        const QPoint at = window.ImageCtrl1->ToViewport(display);
        QTest::mouseMove(viewport, at);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        // The clicked display pixel: back to the bitmap, half a pixel back, into image coordinates.
        ImagePointRecord clicked, imagePoint;
        SetImagePoint(0, 0, clicked, display.x() / s - 0.5, display.y() / s - 0.5);
        TransformPointAffineInverse(clicked, imagePoint, image.Orientation.ImageToPixel);
        expected.push_back(imagePoint);
    }
    return expected;
}
