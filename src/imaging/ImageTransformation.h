#pragma once
// A hand-set plane transformation of one image: the state kept between openings of the frame, the
// rules that build the parameter block from a rotation and scale, quarter turns and mirrors, the
// output extent, the resampling and the new plane-type image record.
//
// Block A maps plane coordinates (X, Y) of the output onto undistorted pixel positions of the
// source: column = (a0 + a1 X + a2 Y) / (1 + c1 X + c2 Y), row = (b0 + b1 X + b2 Y) / (...).
// Kind 2 uses the degree-2 polynomials B (column) and C (row) over the terms 1, X, Y, X², XY, Y².

#include "CameraRecord.h"  // InteriorOrientation, TransParameterSet

#include <QRect>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TImageRecord;
class TevoServices;

// Kinds, indices into Trans2DTypeNames.
enum ImageTransKind : std::uint8_t {
    itProjective = 0,
    itAffine = 1,
    itPolynomial = 2,
    itBilinear = 3,
    itHelmert = 4,
};
inline constexpr int kImageTransKinds = 5;
inline constexpr int kImageTransMaxSide = 20000;

struct ImageTransState {
    std::uint8_t Kind = itProjective;
    TransParameterSet A{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::array<double, 6> B{0, 1, 0, 0, 0, 0};
    std::array<double, 6> C{0, 0, 1, 0, 0, 0};
    double Rotation = 0.0;  // radians, as last set (shown again with the settings)
    double Scale = 1.0;
    InteriorOrientation Distortion;  // copy of the source's; A1 and A2 are edited
    int Exponent1 = 0;  // -20..0
    int Exponent2 = 0;
    QString NewImageName;  // the name last given at a single creation
};

// The output of a run: plane extent and pixel counts.
struct ImageTransArea {
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    int Width = 0;
    int Height = 0;
};

// A := identity (Reset; the polynomial blocks stay).
void ResetImageTransPlane(ImageTransState& state);
// A := identity, B := identity column, C := identity row.
void ResetImageTransBlocks(ImageTransState& state);
// For the source image: its interior orientation into the distortion copy, rotation 0, scale 1,
// blocks reset. Kind and new image name stay.
void PrepareImageTrans(ImageTransState& state, const TImageRecord& source);

// The rotation alpha (radians, as typed) and scale s: phi = -alpha, A := the similarity with
// a1 = b2 = cos phi / s, a2 = -b1 = sin phi / s, the rest 0; rotation value := phi. False (nothing
// changed) for alpha outside -2pi..2pi or s outside 1e-30..1000.
bool SetImageTransRotation(ImageTransState& state, double alpha, double s);
// The +90 degree (plus) or -90 degree button: rotation value := +-pi/2 and A := the quarter turn
// a1 = b2 = cos, a2 = sin, b1 = -sin of it.
void SetImageTransQuarterTurn(ImageTransState& state, bool plus);
// Mirror rows (a1 = 1, b2 = -1) or columns (a1 = -1, b2 = 1).
void SetImageTransMirror(ImageTransState& state, bool rows);

// Which parameter fields a kind shows: c1/c2 (kinds 0, 3) and the a3..b5 rows (kind 2).
bool ImageTransShowsDenominator(std::uint8_t kind);
bool ImageTransShowsPolynomialRows(std::uint8_t kind);
// Bilinear has no mapping: its preview and creation are not available.
bool ImageTransAvailable(std::uint8_t kind);

// The block the kind maps with: A (kinds 1 and 4 keep the hidden c1, c2); kind 2 (after B[1] = 0 -> 1 and
// C[2] = 0 -> 1, written into the state, and A's a1 := B[1], b2 := C[2]) its two linear scale terms
// only.
TransParameterSet EffectiveImageTransBlock(ImageTransState& state);

// The output extent of the source under the kind's block (ComputeTransformedImageExtent): plane
// rectangle Left..Right, Top..Bottom over pixel borders, width Right - Left + 1 and height Bottom - Top + 1
// (held within 0..INT_MAX, so a size beyond the limit shows as it is). False without a source picture.
bool ComputeImageTransArea(const TImageRecord& source, ImageTransState& state, ImageTransArea& area);
// Both sides 1..20000 and, when checkData, the picture data below 3e8 bytes in the format.
bool ImageTransSizeAllowed(const ImageTransArea& area, int format, bool checkData);

// The undistorted source pixel position of plane (X, Y); false for bilinear.
bool ImageTransSourcePosition(const ImageTransState& state, const TransParameterSet& block, double X, double Y,
                              double& column, double& row);

// Resamples the source's picture into the target's: target pixel (i, j) shows plane
// (MinX + i dX, MinY + j dY), dX = (MaxX - MinX) / target width, dY likewise; the position goes
// through the kind's mapping, the distortion copy (with the ImageCorrections terms) and the source's
// pixel block, and is sampled with ResamplingType; background outside. 0; -1 without source or target
// picture; 2016 for bilinear (target left at the background); 1000 when aborted.
int ResampleTransformedImage(const TImageRecord* source, TImageRecord* target, const ImageTransArea& area,
                             ImageTransState& state, TevoServices* progress,
                             const std::atomic<bool>* abort = nullptr);

// The plane block of a created picture: column = w (X - MinX) / (MaxX - MinX), row = h (Y - MinY) /
// (MaxY - MinY), the rows as they were written (row 0 holds MinY).
TransParameterSet CreatedImagePlaneBlock(const ImageTransArea& area);

// A new plane-type record (orientation kind 3, the plane block above, identity pixel block, default
// interior orientation, the frame source's parameter set otherwise) holding image's picture
// resampled; nil with status set when the picture is over the size limits in image's own format
// (-1008), cannot be made or the resampling fails or is aborted (status 5003, -1, 2016 or 1000).
std::unique_ptr<TImageRecord> CreateTransformedRecord(const TImageRecord& frameSource, const TImageRecord& image,
                                                      const ImageTransArea& area, ImageTransState& state,
                                                      TevoServices* progress, const std::atomic<bool>* abort,
                                                      int& status);

// "Transformation from image " + number.
QString TransformedImageName(int imageNumber);

// One image of a stack run and the record made from it.
struct ImageTransStackItem {
    TImageRecord* Image = nullptr;
    std::unique_ptr<TImageRecord> Record;  // nil when its picture could not be loaded or resampled
    QString Name;                          // the new image name; TransformedImageName of the image's number while empty
    int Status = 0;                        // its creation's: Status::NoPicture when its picture could not be made,
                                           // Status::VeryLargeImageData when over the size limits
};
// Every image resampled into the same area under the frame source's parameter set; a picture that is
// not loaded is loaded for its step and freed again, one that cannot be loaded is skipped. 0, or 1000
// when aborted (the records made so far are dropped, so nothing joins the project). starting, when
// given, learns of each image whose picture is there just before it is resampled.
int CreateTransformedStack(const TImageRecord& frameSource, std::vector<ImageTransStackItem>& items,
                           const ImageTransArea& area, ImageTransState& state, TevoServices* progress,
                           const std::atomic<bool>* abort,
                           const std::function<void(const TImageRecord&)>& starting = nullptr);
