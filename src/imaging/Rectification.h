#pragma once
// The rectification engine: turns oriented images into images of a plane or a surface of the object
// (rectified single images, mosaics, orthophotos). It works indirectly: every pixel of a prepared
// target picture is given its plane or object position, which is mapped into each source image and
// sampled there. The engine owns no windows and keeps no state between calls.
//
// Method codes (RectificationOptions::RectificationMethod), mapping of a target pixel into a source:
//   0 projective, 1 affine, 4 similarity  plane point through the image's plane transformation block
//   2 polynomial                          plane point through the image's polynomial coefficients
//   3 bilinear                            no such plane transformation exists: status 2016
//   5 exterior orientation                object point on the plane through the collinearity equations
//   6 orthophoto from a height grid       object point with its height from the grid
//   7 orthophoto from a triangle mesh     object point where the plane normal through it meets the mesh
// Planes (RectificationOptions::CoordinatePlane), plane coordinates u, v, w to object X, Y, Z:
//   0 XY (u, v, w), 1 XZ (u, w, v), 2 YZ (w, u, v), 3 the fitted plane of Element: centre + R (u, v, 0).
// Colour combinations of a mosaic: 0 first image, 1 mean, 2 maximum, 3 minimum, 4 best angle (the
// image in which the point lies nearest the principal point), 5 median.

#include "PlaneViews.h"                // PointListSettings, ElementAdjustedPar
#include "RectificationParameters.h"  // RectificationOptions
#include "StatusCodes.h"
#include "Utilities.h"                 // TColor

#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

class TImageRecord;
class TPointCloud;
struct TriangleData;
struct TriangleRecord;
class TevoServices;
using ImageArray = std::vector<TImageRecord*>;
using TriangleList = std::vector<TriangleRecord>;
using TransParameterSet = std::array<double, 14>;

enum RectificationMethodCode : std::uint8_t {
    rmProjective = 0,
    rmAffine = 1,
    rmPolynomial = 2,
    rmBilinear = 3,
    rmSimilarity = 4,
    rmExteriorOrientation = 5,
    rmOrthophotoDTM = 6,
    rmOrthophotoTIN = 7,
};

enum ColorCombinationCode : std::uint8_t {
    ccFirstImage = 0,
    ccMean = 1,
    ccMaximum = 2,
    ccMinimum = 3,
    ccBestAngle = 4,
    ccMedian = 5,
};

// Status of a method code without a mapping (code 3, or a code above 7).
inline constexpr int kRectificationMethodNotAvailable = Status::MethodNotAvailable;

// One run of RectifyImages, built fresh by the caller; the engine does not change it.
struct RectificationParameters {
    ImageArray Images;              // sources, in the order in which they are tried for each pixel
    TImageRecord* Target = nullptr; // its picture exists with the final size, 8-bit grey or 24-bit colour
    // The rectification area in plane order: SpacingX, SpacingY are the resolution in u and v (object
    // units from one column or row to the next), MinX, MinY, MaxX, MaxY the extent of u and v, MinZ the
    // plane height w of every pixel. The area's pixel width and height are the target picture's.
    PointListSettings Area;
    const TPointCloud* Dtm = nullptr;        // height grid of code 6
    const TriangleData* TinGrid = nullptr;   // mesh of code 7 with its grid index in plane coordinates
    // Code 7: receives the object point of every evaluated pixel and image (appended when the cloud
    // has no slot left). A run with it stays on one thread, so the points keep their order.
    TPointCloud* PointsOut = nullptr;
    std::uint8_t Resampling = 1;                  // 0 nearest neighbour, 1 bilinear, 2 bicubic
    std::array<std::uint8_t, 2> ResamplingOptions{};   // carried with the resampling code, not read
    std::uint8_t Combination = ccFirstImage;      // ColorCombinationCode, used in mosaic mode
    std::array<std::uint8_t, 3> CombinationOptions{};  // carried with the combination code, not read
    RectificationOptions Options;                 // mosaic switch, method code and plane are read
    int PolynomialDegree = 1;                     // code 2
    ElementAdjustedPar Element;                   // fitted plane of plane 3
    TColor FillColor = 0;                         // background and colour of uncovered pixels
    bool MirrorColumns = false;                   // write column width - 1 - j instead of j
    bool MirrorRows = false;                      // write row height - 1 - i instead of i
    QRect Window;                                 // pixels to compute, bounds included
    std::uint16_t DistortionFlags = 0;            // camera-model terms applied to mapped points
};

// Whether an orthophoto method has a mapping on the plane: the height grid (code 6) gives Z over X, Y
// and serves the XY plane only; the mesh (code 7) is met along the plane's normal, which the
// best-fit plane does not give. Every other code: true.
bool OrthophotoPlaneAvailable(int code, int plane);

// Fills the target's picture. 0 after a completed run; -1 when a precondition fails (no images, no
// target picture, no height grid for code 6 or mesh for code 7; after the background fill: an area
// without pixels or with a resolution that is not positive, or plane 3 without a usable fitted plane);
// 2016 for a method code without a mapping, also on a plane it has none on (nothing written). The
// progress bar, shown by the caller, is set every 50 rows; progress may be nil.
int RectifyImages(const RectificationParameters& parameters, TevoServices* progress);

// One source into one target; method, resampling, mirror flags and polynomial degree from
// FunctionSettings, background and distortion terms from LayoutSettings. The area's MinX..MaxX and
// MinY..MaxY span the target and MinZ is the plane height. The height grid serves code 6 only, the
// triangles code 7 only; pointsOut and progress may be nil. A point beyond the source's format widened
// by a tenth on each side keeps the background. 0, -1 for a failed precondition, 2016 for a method code
// without a mapping (nothing written). Shows and hides the progress bar itself.
int RectifySingleImage(TImageRecord* source, TImageRecord* target, const PointListSettings& area,
                       const TPointCloud* heightModel, const TriangleList* triangles, TPointCloud* pointsOut,
                       TevoServices* progress);

// The pixel bounding box (coordinates, right and bottom included) of the image's picture after
// distortion correction and the inverse of the projective transformation. Left and top are truncated,
// right and bottom rounded. Nothing changes without an image or picture.
void ComputeTransformedImageExtent(const TImageRecord* image, const TransParameterSet& transform, QRect& rect);

// Threads of RectifyImages: the rows of the target are computed in blocks on this many threads
// (results identical to one thread). 0, the start value, uses every core.
void SetRectificationThreads(int count);
int RectificationThreads();
void ResetRectificationThreads();
