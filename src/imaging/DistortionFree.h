#pragma once
// Distortion-free (or, inverted, distorted) copies of images: the output area in image coordinates
// by four size modes, the resampling through the camera model, the new image's interior
// orientation, the hand-set radial terms and the grid that shows a distortion, and the backup of
// every image's interior orientation while the dialog switches them.

#include "CameraRecord.h"  // InteriorOrientation

#include <QPointF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class TImageRecord;
class TImageListStructure;
class TevoServices;
struct ImageParameterSet;

enum DistFreeSizeMode : std::uint8_t { dsOriginal = 0, dsMinimum = 1, dsMaximum = 2, dsManual = 3 };
enum DistFreeMode : std::uint8_t { dmOriginal = 0, dmManual = 1, dmStraightLines = 2 };
inline constexpr int kDistFreeMaxSide = 20000;

// In image coordinates: extent, resolution (image units per output pixel), pixel counts.
struct DistFreeArea {
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    double ResX = 0.0;
    double ResY = 0.0;
    int Width = 0;
    int Height = 0;
};

// The area of the image's picture (its pixel counts from the picture, else from the interior
// orientation): mode 0 the format of the pixel counts centred on 0; 1 inscribed and 2 circumscribed
// by the eight border points corrected for distortion (inverse: distorted); 3 the manual extent given
// in area. "Center image" makes each axis symmetric about 0. Width and height from the corners
// through the pixel transformation; the resolution is the pixel size. False when a side is not
// 1..20000.
bool ComputeDistortionFreeSize(const TImageRecord& image, std::uint8_t sizeMode, bool center, bool inverse,
                               DistFreeArea& area);

// The target's picture gets area.Width x area.Height pixels in the source's format filled with the
// background; pixel (k, r) shows image point (MinX + k ResX, MaxY - r ResY) of the source through the
// distortion (inverse: its correction). 0; -1 without source picture or target; 1000 when aborted.
int RenderDistortionFreeImage(const TImageRecord* source, TImageRecord* target, const DistFreeArea& area,
                              bool inverse, TevoServices* progress, const std::atomic<bool>* abort = nullptr);

// The new image's parameter set: a copy of the source's with a default interior orientation carrying
// the source's principal distance and pixel sizes, type 1, the area as format and the pixel
// transformation of the area; with inverse the source's whole interior orientation.
void SetDistortionFreeOrientation(const ImageParameterSet& source, const DistFreeArea& area, bool inverse,
                                  ImageParameterSet& out);

// "Image " + number + " Distortion-free".
QString DistortionFreeImageName(int imageNumber);

// A track bar step: position / 10 x 10^exponent, and its text with |exponent| + 3 decimals.
double DistFreeTrackValue(int position, int exponent);
QString DistFreeValueText(double value, int exponent);

// The grid lines (11 columns, 11 x rows / columns rows) over the picture, each point moved by the
// distortion of the orientation and given as a pixel position times zoom. Rows first, then columns;
// empty for a picture of one column or fewer.
std::vector<std::vector<QPointF>> DistFreeGridLines(const ImageParameterSet& orientation, int columns, int rows,
                                                    double zoom);

// Every listed image's interior orientation saved in its second slot when the dialog is shown and
// put back from that slot, which keeps it, when it closes, for the images saved that are still listed
// (images made meanwhile keep theirs).
std::vector<TImageRecord*> SaveDistFreeOrientations(TImageListStructure& images);
void RestoreDistFreeOrientations(TImageListStructure& images, const std::vector<TImageRecord*>& saved);
// The mode's interior orientation into the image: 0 the saved one, 1 the manual one, 2 unchanged.
void ApplyDistFreeMode(TImageRecord& image, std::uint8_t mode, const InteriorOrientation& manual);
