#pragma once
// A contour: a chain of image points along an edge or a line in one image, with the settings
// used to follow it. The contour file creates contours only through the constructor.

#include <QPoint>
#include <QString>
#include <cstdint>

#include "ImagePoints.h"

class TmcmImage;

class TContour {
public:
    TContour();
    virtual ~TContour() = default;
    TContour(const TContour&) = default;
    TContour& operator=(const TContour&) = default;

    QString Name;                        // file key "Contour"
    std::uint8_t ContourType = 0;        // edge type: 0 ramp, 1 line
    std::uint8_t Mode = 0;               // 0 nodes, 1 start point and direction, 2 start point
    QPoint StartPoint{-1, -1};
    QPoint EndPoint{-1, -1};
    XYcoordinates Nodes;                 // PointNumber, X, Y used
    std::int32_t SelectedNode = -1;
    std::int32_t PointCounter = 0;       // number given to the next followed point
    std::int32_t StepWidth = 5;
    std::int32_t CurrentStepWidth = 5;   // halved while no edge is found, then restored
    std::int32_t ProfileLength = 30;
    std::int32_t CatchRadius = 5;
    std::int32_t MaxPoints = 10000;      // 0: no limit
    XYcoordinates Points;                // the followed points; PointNumber, X, Y used
    const TmcmImage* Image = nullptr;    // set by the caller before following; not owned
    TmcmImage* VisitMask = nullptr;      // 8-bit counts of the current run; only while following
    std::uint8_t Channels = 0;           // profile channel: 0 mean of R, G, B; 1 red, 2 green, 3 blue
};
