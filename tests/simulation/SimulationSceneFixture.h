#pragma once
// A close-range scene for the simulation runners: an oriented image of the synthetic camera and a
// reference object of test-field points, optionally with the image's measured points.

#include "ImageRecord.h"
#include "ObjectPoints.h"
#include "SyntheticCameras.h"

#include <memory>

struct SimulationScene {
    std::unique_ptr<TImageRecord> image = std::make_unique<TImageRecord>();
    TCoordinateListXYZ reference;

    explicit SimulationScene(int station = 0, int imageNumber = 1)
    {
        image->ImageNumber = imageNumber;
        image->Orientation = SyntheticImage(SyntheticCameraKind::CloseRange, CalibrationDefault, station);
        image->ImagePoints = std::make_unique<TCoordinateListXY>();
        for (const ObjectPointRecord& p : SyntheticObjectPoints(SyntheticCameraKind::CloseRange))
            AddPointXYZ(reference, p);
    }
    // The points the image sees, measured with the distortion of the flags.
    void Photograph(uint16_t flags)
    {
        ClearPointsXY(*image->ImagePoints);
        for (const ImagePointRecord& q :
             SyntheticPhotograph(image->Orientation, reference.Points, flags))
            AddPointXY(*image->ImagePoints, q);
    }
    std::vector<int> Numbers(int count) const
    {
        std::vector<int> numbers;
        for (int i = 0; i < count && i < reference.Count; ++i)
            numbers.push_back(reference.Points[std::size_t(i)].PointNumber);
        return numbers;
    }
};
