/*
 * Rectifies Image 1 onto Image 2's geometry from points measured in both. CollectImageToImagePairs
 * builds distortion-corrected pairs, FitImageToImage turns them into a fit, and
 * SetImageToImageArea with UpdateImageToImageSize fixes the output area and picture size.
 * CreateImageToImageRecord then makes the picture, fills it through ResampleImageToImage and gives
 * it the plane block of ImageToImagePlaneBlock. The method and order handed to resampling must be
 * the ones the fit was made with, since A is used for every method but the polynomial, which uses
 * B and C. Distortion flags and background colour come from LayoutSettings, and the resampling
 * kind from FunctionSettings.
 */
#include "ImageToImage.h"

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "Orientation.h"
#include "PixelAccess.h"
#include "Services.h"
#include "Rectification.h"
#include "ResampleRows.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Trans2D.h"
#include "Transform2D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <utility>

int CollectImageToImagePairs(const TImageRecord& image1, const TImageRecord& image2,
                             const std::vector<int>& checkedIndices1, const std::vector<int>& checkedNumbers2,
                             ImageToImagePairs& pairs)
{
    // Both lists are cleared first, so without point lists the caller gets empty pairs and a count
    // of 0.
    pairs.Image1.clear();
    pairs.Image2.clear();
    if (!image1.ImagePoints || !image2.ImagePoints)
        return 0;
    InteriorOrientation io1 = image1.Orientation.Interior;
    InteriorOrientation io2 = image2.Orientation.Interior;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    const XYcoordinates& points1 = image1.ImagePoints->Points;
    // Out-of-range indices are skipped, and so are points whose number is not checked in list 2 or
    // is not found in Image 2; each point costs a linear search of checkedNumbers2.
    for (const int k : checkedIndices1) {
        if (k < 0 || size_t(k) >= points1.size())
            continue;
        const ImagePointRecord& p1 = points1[size_t(k)];
        if (std::find(checkedNumbers2.begin(), checkedNumbers2.end(), p1.PointNumber) == checkedNumbers2.end())
            continue;
        ImagePointRecord p2;
        if (FindPointXY(*image2.ImagePoints, p1.PointNumber, p2) < 0)
            continue;
        // c1 and c2 start as copies of the measured points before CorrectDistortion writes into
        // them, each with its own image's interior orientation.
        ImagePointRecord c1 = p1, c2 = p2;
        CorrectDistortion(p1, c1, io1, flags);
        CorrectDistortion(p2, c2, io2, flags);
        pairs.Image1.push_back(c1);
        pairs.Image2.push_back(c2);
    }
    // Both lists grow together, so either size is the pair count.
    return int(pairs.Image1.size());
}

bool ImageToImageMethodAvailable(std::uint8_t method)
{
    return method == rmProjective || method == rmAffine || method == rmPolynomial || method == rmSimilarity;
}

ImageToImageFit FitImageToImage(std::uint8_t method, int order, ImageToImagePairs& pairs)
{
    ImageToImageFit fit;
    if (!ImageToImageMethodAvailable(method)) {
        fit.Status = kRectificationMethodNotAvailable;
        return fit;
    }
    int n = int(pairs.Image1.size());
    // With fewer pairs than GetRectificationMinPoints asks for the method and order, nothing is
    // fitted; Sigma stays 0 and A the identity.
    if (n < GetRectificationMinPoints(method, order)) {
        fit.Status = Status::TooFewObservations;
        return fit;
    }
    // Turns the method into the type code ComputeTransformation2D takes; similarity, the only
    // available method left after the first three tests, gets 7.
    const std::uint8_t type = method == rmProjective ? 8 : method == rmAffine ? 6 : method == rmPolynomial ? 9 : 7;
    // Only copies of the two lists are handed to the computation; the caller's pairs are not
    // passed on.
    XYcoordinates a = pairs.Image1;
    XYcoordinates b = pairs.Image2;
    PolynomialCoefficients y{};
    TransParameterSet block{};
    ComputeTransformation2D(a, b, type, 1, fit.Sigma, fit.Status, n, y, block, order);
    // The polynomial's blocks go to B and C, leaving A at its identity default; every other method
    // fills A and leaves B and C zero.
    if (method == rmPolynomial) {
        fit.B = block;
        std::copy(y.begin(), y.end(), fit.C.begin());
    } else {
        fit.A = block;
    }
    return fit;
}

bool SetImageToImageArea(std::uint8_t output, const TImageRecord& image1, const TImageRecord& image2,
                         const ImageToImagePairs* pairs, ImageToImageArea& area)
{
    // Pixel sizes always come from the chosen image, but width and height only when it holds a
    // non-empty picture; otherwise the area's old size stays.
    const auto takeSize = [&](const TImageRecord& image) {
        area.PixelX = image.Orientation.Interior.Px;
        area.PixelY = image.Orientation.Interior.Py;
        if (image.Picture && !image.Picture->IsEmpty()) {
            area.Width = image.Picture->Width();
            area.Height = image.Picture->Height();
        }
    };
    switch (output) {
    case ioSizeImage1:
    case ioSizeImage2: {
        const TImageRecord& image = output == ioSizeImage1 ? image1 : image2;
        const InteriorOrientation& io = image.Orientation.Interior;
        area.MinX = io.FormatXmin;
        area.MaxX = io.FormatXmax;
        area.MinY = io.FormatYmin;
        area.MaxY = io.FormatYmax;
        takeSize(image);
        return true;
    }
    case ioControlPoints: {
        // Empty lists would turn the area inside out (±2147483647): every Preview says a false "Invalid input".
        if (!pairs || pairs->Image1.empty())
            return false;
        // Bounds start inverted so the first point sets both minimum and maximum.
        area.MinX = area.MinY = 2147483647.0;
        area.MaxX = area.MaxY = -2147483647.0;
        // List 2: the area is in Image 2's coordinates; the box of Image 1's points cut off control points.
        for (const ImagePointRecord& p : pairs->Image2) {
            area.MinX = std::min(area.MinX, p.X);
            area.MaxX = std::max(area.MaxX, p.X);
            area.MinY = std::min(area.MinY, p.Y);
            area.MaxY = std::max(area.MaxY, p.Y);
        }
        // Pixel sizes and picture size come from Image 1 here, though the box is taken in Image
        // 2's coordinates.
        takeSize(image1);
        return true;
    }
    // Individually (and any other code) leaves the area as it is and reports success.
    default:
        return true;
    }
}

void UpdateImageToImageSize(ImageToImageArea& area)
{
    // A count past the integers (a tiny pixel size) is held at their end, not wrapped round.
    const auto count = [](double extent, double pixel) {
        // Example: extent 10 with pixel size 0.012 gives 833.33, rounded to 833; a NaN quotient
        // gives 0.
        const double n = std::round(extent / pixel);
        if (std::isnan(n))
            return 0;
        return n >= 2147483647.0 ? INT_MAX : n <= -2147483648.0 ? INT_MIN : int(n);
    };
    // When PixelX is effectively zero, neither size is recomputed.
    if (std::abs(area.PixelX) > 1e-30) {
        area.Width = count(area.MaxX - area.MinX, area.PixelX);
        area.Height = count(area.MaxY - area.MinY, area.PixelY);
    }
}

ImageParameterSet ImageToImageTargetOrientation(const TImageRecord& image1, const TImageRecord& image2,
                                                bool distortionFree)
{
    // Whole parameter set of Image 2 unless distortion-free; then Image 1's set with a reset
    // interior, Image 2's exterior and Image 2's principal distance.
    if (!distortionFree)
        return image2.Orientation;
    ImageParameterSet set = image1.Orientation;
    InitInteriorOrientation(set.Interior);
    set.Exterior = image2.Orientation.Exterior;
    set.Interior.Ck = image2.Orientation.Interior.Ck;
    return set;
}

int ResampleImageToImage(const TImageRecord* source, TImageRecord* target, const ImageToImageArea& area,
                         const ImageToImageFit& fit, std::uint8_t method, int order, bool distortionFree,
                         bool flipRows, TevoServices* progress, const std::atomic<bool>* abort)
{
    // A method without a mapping leaves the target cleared.
    ResampleMissed missed;
    // Available methods get a prepared target that tracks missed pixels; any other method only
    // clears the target, then returns 2016 below.
    TmcmImage* prepared = ImageToImageMethodAvailable(method) ? PreparedResampleTarget(source, target, missed)
                                                              : ClearedResampleTarget(source, target);
    // -1 when no target picture could be had.
    if (!prepared)
        return -1;
    TmcmImage& picture = *prepared;
    const TColor background = LayoutSettings.BackgroundColor;
    if (!ImageToImageMethodAvailable(method))
        return kRectificationMethodNotAvailable;
    const int w = picture.Width();
    const int h = picture.Height();
    // Step per output pixel: area 0..100 over 500 columns gives dX 0.2, so column i samples X =
    // MinX + 0.2 i.
    const double dX = (area.MaxX - area.MinX) / w;
    const double dY = (area.MaxY - area.MinY) / h;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    const int resampling = FunctionSettings.ResamplingType;
    const TmcmImage& from = *source->Picture;
    ImageParameterSet mapping = source->Orientation;
    mapping.Exterior.ProjectivePar = fit.A;
    const InteriorOrientation& sourceIo = source->Orientation.Interior;
    return RunPictureRows(
        picture,
        [&](int j) {
            // Each row takes its own copy of the target's interior orientation for
            // CorrectDistortion.
            InteriorOrientation targetIo = target->Orientation.Interior;
            // Only the destination row is mirrored; the Y coordinate still comes from j, so
            // flipRows turns the picture upside down.
            const int row = flipRows ? h - 1 - j : j;
            // The target's point (corrected), the mapping, the source's distortion and its pixel.
            ResamplePictureRowChunks(from, picture, row, resampling, background, [&](int c0, int n, ResampleChunk& c) {
                ResampleChunkColumns(c, c0, n, area.MinX, dX, area.MinY + j * dY);
                // The per-point loop is needed only for distortion correction or the polynomial;
                // otherwise the chunk goes straight to the projective block.
                if (!distortionFree || method == rmPolynomial) {
                    ImagePointRecord p, corrected, mapped;
                    for (int k = 0; k < n; ++k) {
                        p.X = c.X[k];
                        p.Y = c.Y[k];
                        corrected = p;
                        if (!distortionFree)
                            CorrectDistortion(p, corrected, targetIo, flags);
                        if (method == rmPolynomial) {
                            PolynomialTransformPoint(corrected, order, std::span<const double>(fit.B),
                                                     std::span<const double>(fit.C), mapped);
                            corrected = mapped;
                        }
                        c.X[k] = corrected.X;
                        c.Y[k] = corrected.Y;
                    }
                }
                // For the non-polynomial methods the mapping is the fit's A, copied into mapping
                // at the start; a polynomial chunk has already been mapped.
                if (method != rmPolynomial)
                    ResampleChunkProjective(c, n, mapping.Exterior.ProjectivePar);
                // The source's distortion is applied in image coordinates before ImageToPixel
                // turns them into the source pixel that is sampled, so the two steps must stay in
                // this order.
                ApplyDistortionXY(c.X, c.Y, n, sourceIo, flags);
                ResampleChunkAffine(c, n, source->Orientation.ImageToPixel);
            }, missed);
        },
        progress, abort);
}

TransParameterSet ImageToImagePlaneBlock(const ImageToImageArea& area, bool flipRows)
{
    // As the rows were written, with and without "-Y": a block with Y max at row 0 mirrored the picture.
    TransParameterSet block{};
    // Pixels per unit: Width 500 over X 0..100 gives sx 5, so X 20 lands in column 100.
    const double sx = area.Width / (area.MaxX - area.MinX);
    const double sy = area.Height / (area.MaxY - area.MinY);
    // With flipRows, Y = MinY maps to row Height - 1 and Y = MaxY to row -1, matching the rows
    // written by ResampleImageToImage.
    if (flipRows)
        SetTransform2D(block, -area.MinX * sx, sx, 0.0, area.Height - 1 + area.MinY * sy, 0.0, -sy, 0.0, 0.0);
    else
        SetTransform2D(block, -area.MinX * sx, sx, 0.0, -area.MinY * sy, 0.0, sy, 0.0, 0.0);
    return block;
}

std::unique_ptr<TImageRecord> CreateImageToImageRecord(const TImageRecord& image1, const TImageRecord& image2,
                                                       const ImageToImageFit& fit, const ImageToImageArea& area,
                                                       std::uint8_t method, int order, bool distortionFree,
                                                       bool flipRows, TevoServices* progress,
                                                       const std::atomic<bool>* abort, int& status)
{
    // -1 is kept if Image 1 has no picture, matching ResampleImageToImage's code for a missing
    // picture.
    status = -1;
    if (!image1.Picture || image1.Picture->IsEmpty())
        return nullptr;
    auto record = std::make_unique<TImageRecord>();
    record->Orientation = ImageToImageTargetOrientation(image1, image2, distortionFree);
    // The new picture has the area's size, is made like Image 1's and is filled with the
    // background colour before resampling.
    record->Picture = CreateImageAs(*image1.Picture, area.Width, area.Height, LayoutSettings.BackgroundColor);
    if (!record->Picture) {
        status = Status::NoPicture;
        return nullptr;
    }
    status = ResampleImageToImage(&image1, record.get(), area, fit, method, order, distortionFree, flipRows, progress,
                                  abort);
    // Any failure, an abort included, drops the record and returns nothing but the status.
    if (status != 0)
        return nullptr;
    record->Picture->SetModified(true);
    // Set only after a successful resampling: plane orientation kind 3, the written rows' plane
    // block and an identity pixel block.
    record->Orientation.Exterior.CoordSystem = 3;
    record->Orientation.Exterior.ProjectivePar = ImageToImagePlaneBlock(area, flipRows);
    SetTransform2D(record->Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    // Image 2's distortion, in mm, was applied to pixel coordinates: the picture keeps it, so keep Image 2's frame.
    if (!distortionFree)
        std::swap(record->Orientation.ImageToPixel, record->Orientation.Exterior.ProjectivePar);
    record->Modified = true;
    return record;
}

QString ImageToImageName(int image1, int image2)
{
    return QStringLiteral("Rectification from image ") + QString::number(image1) + QStringLiteral(" to ")
           + QString::number(image2);
}
