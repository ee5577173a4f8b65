/*
 * Builds image and object point records from bare coordinates. It also gathers one point's
 * measurements from the global ProjectImages list, each corrected through CorrectDistortion with
 * the image's interior orientation and the LayoutSettings.ImageCorrections flags.
 */
#include "PointMakers.h"

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ProgramState.h"
#include "Settings.h"

ImagePointRecord ImagePointAt(double x, double y, int number, int code)
{
    ImagePointRecord p;
    p.X = x;
    p.Y = y;
    p.PointNumber = number;
    p.PointCode = code;
    return p;
}

ObjectPointRecord ObjectPointAt(double x, double y, double z, int number)
{
    ObjectPointRecord p;
    p.X = x;
    p.Y = y;
    p.Z = z;
    p.PointNumber = number;
    return p;
}

XYcoordinates NumberedImagePoints(const std::vector<std::array<double, 2>>& xy, int first)
{
    XYcoordinates list;
    int number = first;
    for (const auto& p : xy)
        list.push_back(ImagePointAt(p[0], p[1], number++));
    return list;
}

XYZcoordinates NumberedObjectPoints(const std::vector<std::array<double, 3>>& xyz, int first)
{
    XYZcoordinates list;
    int number = first;
    for (const auto& p : xyz)
        list.push_back(ObjectPointAt(p[0], p[1], p[2], number++));
    return list;
}

TCoordinateListXY ProjectMeasurementsOf(int pointNumber)
{
    TCoordinateListXY measurements;
    for (int i = 0; i < ProjectImages.Count(); ++i) {
        ImagePointRecord q;
        // A negative result means this image has no measurement of the point, so it is skipped.
        if (FindPointXY(*ProjectImages.Object(i)->ImagePoints, pointNumber, q) < 0)
            continue;
        // The image number is written into the found copy, so each measurement records which image
        // it came from.
        q.ImageNumber = ProjectImages.Object(i)->ImageNumber;
        AddPointXY(measurements, CorrectedImagePoint(*ProjectImages.Object(i), q));
    }
    return measurements;
}

ImagePointRecord CorrectedImagePoint(const TImageRecord& image, const ImagePointRecord& measured)
{
    InteriorOrientation interior = image.Orientation.Interior;
    // corrected starts as a copy of measured, so its number, code and image number begin equal to
    // the measured ones.
    ImagePointRecord corrected = measured;
    CorrectDistortion(measured, corrected, interior, LayoutSettings.ImageCorrections);
    return corrected;
}
