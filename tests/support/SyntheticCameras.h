#pragma once
// Synthetic cameras, oriented images and object points with realistic geometry and distortion, for
// the camera-model tests and the computations built on it (resection, intersection). Deterministic.
//
// Kinds:
//   CloseRange        36 x 24 mm sensor, 6000 x 4000 pixels of 6 um, c = 24.3 mm; a test field of
//                     about 4 x 3 x 1 m on the ground, stations about 5 m away looking down at it.
//   Aerial            230 x 230 mm film camera, c = 153.12 mm, scanned at 15 um; ground of about
//                     2.4 x 1.6 km with heights 180..320 m, a strip of vertical images from 1500 m
//                     above the ground with 60 % overlap.
//   CloseRangePixels  the close-range camera measured in pixels (c = -4050 px, format +-3000 x +-2000 px).
// Object coordinates are in metres, image coordinates in the camera's unit.

#include "CameraRecord.h"
#include "ImagePoints.h"
#include "ObjectPoints.h"
#include "Orientation.h"

#include <cstdint>
#include <vector>

enum class SyntheticCameraKind { CloseRange, Aerial, CloseRangePixels };

// Calibration models in the order of their name table.
enum : uint8_t {
    CalibrationDefault = 0,
    CalibrationAngle = 1,
    CalibrationBrown = 2,
    CalibrationSpherical = 3,
    CalibrationLensMap = 4,
    CalibrationNoModel = 5,
    CalibrationMixed = 6,
};

struct SyntheticModelCase {
    const char* Name;  // for test output
    uint8_t Model;     // calibration model of the camera
    uint16_t Flags;    // distortion flags the camera is used with
};

// Every calibration model with the distortion settings it is used with (one row per setting).
const std::vector<SyntheticModelCase>& SyntheticModelCases();
const std::vector<SyntheticCameraKind>& SyntheticCameraKinds();
const char* SyntheticCameraKindName(SyntheticCameraKind kind);

// Millimetres per image unit (1 for millimetre cameras, the pixel size for cameras in pixels).
double SyntheticMillimetresPerUnit(SyntheticCameraKind kind);

// The interior orientation of the kind, with the distortion parameters of the calibration model (a
// fish-eye camera of the kind for the spherical model, a lens-map table for the lens-map and mixed models).
InteriorOrientation SyntheticInterior(SyntheticCameraKind kind, uint8_t model = CalibrationDefault);
TCameraRecord SyntheticCamera(SyntheticCameraKind kind, uint8_t model = CalibrationDefault);

// The object points of the kind, numbered from 1001.
XYZcoordinates SyntheticObjectPoints(SyntheticCameraKind kind);
// The largest side of the points' bounding box.
double SyntheticObjectExtent(const XYZcoordinates& points);

int SyntheticStationCount(SyntheticCameraKind kind);
// An oriented image (object coordinates, rotation order 0) at one of the kind's stations, with its
// image-to-pixel block.
ImageParameterSet SyntheticImage(SyntheticCameraKind kind, uint8_t model, int station);
// Adds images 1 and 2 of the close-range pair (default calibration, stations 0 and 1) to the
// project's images and hands them back.
struct TImageRecord;
void AddCloseRangePair(TImageRecord* images[2]);

// The object points that the image sees inside its format window, as measured image points: projected,
// distorted with the flags (principal point included when the flags say so) and numbered like the
// object points.
XYcoordinates SyntheticPhotograph(const ImageParameterSet& image, const XYZcoordinates& points, uint16_t flags);

// n x n points spread evenly over the format window, corners included.
XYcoordinates FormatGrid(const InteriorOrientation& io, int n);

// The 36 x 24 mm format centred on the principal point.
void SetFullFrameFormat(InteriorOrientation& io);
