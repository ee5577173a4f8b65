// Clicks image points in an image window as a user would, and gives the image coordinates a hand
// measurement of each clicked display pixel must store. Shared by the measuring and main-window tests.
#pragma once

#include "ChildForm.h"
#include "ImageCtrl.h"
#include "ImageRecord.h"
#include "TFrameObjectMeas.h"
#include "Transform2D.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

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

// An object point measured as a user does it: its number typed, each window brought forward in turn
// (Measure pressed where the frame does not measure yet) and the point's target clicked, then
// Calculate. Call it inside ASSERT_NO_FATAL_FAILURE.
inline void MeasureInBothWindows(TFrameObjectMeas& frame, TChildForm1* const* windows, TImageRecord* const* images,
                                 int number)
{
    frame.EditPoint->setText(QString::number(number));
    for (int k = 0; k < 2; ++k) {
        windows[k]->FormActivate();
        if (!frame.Measuring)
            QTest::mouseClick(frame.ButtonMeasure, Qt::LeftButton);
        ASSERT_EQ(windows[k]->Mode(), TMeasureMode::MeasureObjectPoints);
        ImagePointRecord target;
        ASSERT_GE(FindPointXY(*images[k]->ImagePoints, number, target), 0);
        ClickTargets(*windows[k], *images[k], {target});
    }
    ASSERT_TRUE(frame.ButtonCalc->isEnabled());
    QTest::mouseClick(frame.ButtonCalc, Qt::LeftButton);
}
