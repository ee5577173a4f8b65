#pragma once
// Rectifying one image (Image 1) onto the geometry of another (Image 2) through points measured in
// both under the same numbers: the pairs, the fit of the rectification method, the output area by
// the four Output choices, the resampling and the new image record.

#include "CameraRecord.h"  // TransParameterSet
#include "ImagePoints.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TImageRecord;
class TevoServices;
struct ImageParameterSet;

// Output choices.
enum ImageToImageOutput : std::uint8_t { ioSizeImage1 = 0, ioSizeImage2 = 1, ioControlPoints = 2, ioIndividually = 3 };

// In image coordinates of Image 2.
struct ImageToImageArea {
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
    double PixelX = 0.0;
    double PixelY = 0.0;
    int Width = 0;
    int Height = 0;
};

// Pairs in matching order, corrected for distortion with each image's interior orientation.
struct ImageToImagePairs {
    XYcoordinates Image1;
    XYcoordinates Image2;
};
// Every checked point of Image 1 (indices into its point list) whose number is checked in list 2 and
// held by Image 2. Returns the pair count.
int CollectImageToImagePairs(const TImageRecord& image1, const TImageRecord& image2,
                             const std::vector<int>& checkedIndices1, const std::vector<int>& checkedNumbers2,
                             ImageToImagePairs& pairs);

// Methods with a fit and a mapping: 0 projective, 1 affine, 2 polynomial, 4 similarity.
bool ImageToImageMethodAvailable(std::uint8_t method);

// Fits Image 2 -> Image 1 coordinates. Status 0; 2003 (no protocol) with fewer pairs than the method
// needs; 2016 for a method without a mapping; else the fit's. The protocol "transformation.txt" goes
// to the protocol folder. The polynomial's x coefficients go into B, its y ones into C, A stays the
// identity then.
struct ImageToImageFit {
    int Status = 0;
    double Sigma = 0.0;
    TransParameterSet A{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    TransParameterSet B{};
    TransParameterSet C{};
};
ImageToImageFit FitImageToImage(std::uint8_t method, int order, ImageToImagePairs& pairs);

// The area of an Output choice: the format of Image 1 or Image 2 with its pixel sizes and picture
// size; the bounding box of Image 1's pair points with Image 1's pixel sizes; Individually keeps the
// area. False (area kept) for Control points without pairs.
bool SetImageToImageArea(std::uint8_t output, const TImageRecord& image1, const TImageRecord& image2,
                         const ImageToImagePairs* pairs, ImageToImageArea& area);
// Width from the extent in X and the pixel size in X, height from the extent in Y and the pixel size
// in Y, each rounded.
void UpdateImageToImageSize(ImageToImageArea& area);

// The parameter set of the target: Image 1's with a default interior orientation and Image 2's
// exterior orientation and principal distance (distortion-free), else Image 2's whole set.
ImageParameterSet ImageToImageTargetOrientation(const TImageRecord& image1, const TImageRecord& image2,
                                                bool distortionFree);

// The source's picture into the target's: target pixel (i, j) shows Image 2 point (MinX + i dX,
// MinY + j dY), dX = (MaxX - MinX) / width, written to row j (flipRows: height - 1 - j). Unless
// distortion-free the point is first corrected with the target's interior orientation; then the
// method's mapping (the fit's A, or its polynomial of the order), the source's distortion and pixel
// block. 0; -1 without pictures; 2016 for a method without a mapping; 1000 aborted.
int ResampleImageToImage(const TImageRecord* source, TImageRecord* target, const ImageToImageArea& area,
                         const ImageToImageFit& fit, std::uint8_t method, int order, bool distortionFree,
                         bool flipRows, TevoServices* progress, const std::atomic<bool>* abort = nullptr);

// The plane block of the created picture as its rows were written: column = w (X - MinX) / (MaxX -
// MinX); row = h (Y - MinY) / (MaxY - MinY), or with flipRows (h - 1) - that.
TransParameterSet ImageToImagePlaneBlock(const ImageToImageArea& area, bool flipRows);

// A new plane-type record (orientation kind 3, the plane block above, identity pixel block) holding
// the resampled picture; nil with status set on failure.
std::unique_ptr<TImageRecord> CreateImageToImageRecord(const TImageRecord& image1, const TImageRecord& image2,
                                                       const ImageToImageFit& fit, const ImageToImageArea& area,
                                                       std::uint8_t method, int order, bool distortionFree,
                                                       bool flipRows, TevoServices* progress,
                                                       const std::atomic<bool>* abort, int& status);

// "Rectification from image " + n1 + " to " + n2.
QString ImageToImageName(int image1, int image2);
