#pragma once
// Interior orientation: the transformations pixel position -> image coordinates and back of one
// image, from its camera's nominal marks and the marks measured in the image, from the corners of
// the sensor format, or the identity for pixel coordinates; and the assignment of a camera to an image.
//
// Interior-transformation types (TransMode): 0 default, 1 digital [mm], 2 digital [pixel], 3 affine,
// 4 Helmert, 5 panoramic, 6 spherical, 7 zoom, 8 projective.
// Status: 0, -1 no image (or no camera), 2003 too few marks, 2001 singular estimate, or the error of
// a protocol that could not be written.

#include <array>
#include <cstdint>
#include <vector>

class QString;
class TCameraRecord;
class TImageRecord;
class TmcmImage;
struct ImagePointRecord;
struct InteriorOrientation;
using XYcoordinates = std::vector<ImagePointRecord>;
using TransParameterSet = std::array<double, 14>;

// Default TransMode of a camera type (its low seven bits): digital 1, fiducials, reseau, aerial and
// map 3, panorama 5, spherical 1, projective 8, any other 1.
uint8_t GetDefaultInteriorTransformation(uint8_t cameraType);

// Copies the camera's model into the image, links the camera and computes the interior orientation
// without protocol. 9 (nothing changed) when a loaded picture differs in size from the pixel counts
// of a digital, panorama, spherical or projective camera; 0 otherwise, also for a nil argument.
uint8_t AssignCameraToImage(TCameraRecord* camera, TImageRecord* image);

// The interior orientation of one image with its camera. On success the image's ImageToPixel and
// pixel scales follow the result. reportLevel 1 writes "interior <number>.txt" into the protocol
// folder, 2 and above append to it.
void ComputeInteriorOrientation(TImageRecord* image, int reportLevel, int& status);

// The camera's four corner marks (1001 upper left, 1002 upper right, 1003 lower left, 1004 lower
// right) from the image's format window (filled from pixel size and count when zero) and the image's
// four reference marks at the pixel corners. Nothing without a camera.
void SetCornerFiducials(TImageRecord& image, bool pixelOrientation);

// The estimation step: brings the common marks (same number, codes not negative) to the front of both
// lists (count := their number) and fits pixel -> image into pixelToImage and image -> pixel into
// imageToPixel by the type. Residuals stay in the SX, SY of both lists, each in its own units.
void ComputeInteriorTransformation(TImageRecord& image, XYcoordinates& marks, XYcoordinates& measured,
                                   const QString& protocolName, int reportLevel, int& status, double& sigma,
                                   TransParameterSet& pixelToImage, TransParameterSet& imageToPixel,
                                   int& numTransPar, uint8_t transMode, int& count);

// Image coordinates in pixel units with the origin at the picture centre and y upwards -> pixel
// position. With a picture, the interior's Sx, Sy take its size first.
void SetPixelTransformationFromImage(const TmcmImage* picture, InteriorOrientation& interior,
                                     TransParameterSet& block);
