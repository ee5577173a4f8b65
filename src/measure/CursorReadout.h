#pragma once
// What an image window derives from the cursor without widgets: the object point under it and the
// status bar's read-out.

#include "Utilities.h"  // TColor

#include <QPoint>
#include <QString>

class TImageRecord;
struct ImagePointRecord;
struct ObjectPointRecord;

// The object point under the cursor image point. Images in object model coordinates (4) take the
// point of their body's raster cloud at the rounded pixel (zero without a cloud; unchanged without
// the body); every other image the plane projective inverse with Z 0 (unchanged when singular).
void CursorObjectPointAt(const TImageRecord& image, const ImagePointRecord& imagePoint, QPoint pixel,
                         ObjectPointRecord& point);
// "u=" u " v=" v "  x'=" x "  y'=" y "  R=" r " G=" g " B=" b: u, v with 2 decimals, x, y in the
// image unit with its decimals and name.
QString CursorStatusText(double u, double v, const ImagePointRecord& imagePoint, TColor colour, int unit,
                         int decimals);

// The image scale frame takes the distances of each read-out; it keeps only those of clicks
// (takeOver set): s in pixels, s' in image units, S in object units.
class TImageScaleDistanceView {
public:
    virtual ~TImageScaleDistanceView();
    virtual void TakeDistance(bool takeOver, int decimals, double s, double sImage, double sObject) = 0;
};
