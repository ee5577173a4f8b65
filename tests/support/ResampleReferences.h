/*
 * Reference resamplers that compute every output pixel on its own. Each pixel (i, j) is turned
 * into an area coordinate and mapped to a source position by the area transformation, the fitted
 * projective or polynomial mapping, or the distortion model. The source's distortion is applied,
 * the image-to-pixel transform gives a source pixel, and InterpolatePixel reads the value there.
 * Pixels whose mapping fails keep the background the target was cleared to. Grey targets get the
 * low byte through SetGreyPixel, others the whole colour through SetPixel. RandomPicture and
 * SameBytes supply the inputs and the byte comparison for these references.
 */
#pragma once
// The whole-picture resamplings as plain loops, pixel by pixel through the per-point interpolation
// and on one thread: the byte-for-byte references of the row-form products in the tests and the
// benchmarks. Each fills a picture as the product does (a cleared target, or a fresh picture).

#include "CameraModel.h"
#include "DistortionFree.h"
#include "ImageRecord.h"
#include "ImageToImage.h"
#include "ImageTransformation.h"
#include "Orientation.h"
#include "PixelAccess.h"
#include "Rectification.h"
#include "Settings.h"
#include "Trans2D.h"
#include "Transform2D.h"

#include <memory>
#include <random>
#include <span>

namespace resampleref {

// A picture of random bytes (seeded); 8-bit pictures get the grey palette.
inline std::unique_ptr<TmcmImage> RandomPicture(int w, int h, TmcmImageFormat f, unsigned seed)
{
    // Only the first w * BytesPerPixel bytes of each row are filled, so any row padding is left as
    // the constructor made it.
    auto image = std::make_unique<TmcmImage>(w, h, f);
    if (f == IF_GREY8)
        image->SetGreyPalette();
    // A fixed seed gives the same byte sequence, so two calls with equal arguments make identical
    // pictures.
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * image->BytesPerPixel(); ++i)
            image->ScanLine(y)[i] = std::uint8_t(rng() & 255);
    return image;
}

// Whether two pictures have the same size, format and pixel bytes.
inline bool SameBytes(const TmcmImage& a, const TmcmImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.ImageFormat() != b.ImageFormat())
        return false;
    // Formats are compared first, so both pictures have the same bytes per pixel. Each row
    // compares only its pixel bytes, so padding beyond the last pixel never causes a mismatch.
    const size_t bytes = size_t(a.Width()) * size_t(a.BytesPerPixel());
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0)
            return false;
    return true;
}

// ResampleTransformedImage into the picture (cleared to the background first).
inline void TransformedImage(const TImageRecord& source, TmcmImage& picture, const ImageTransArea& area,
                             ImageTransState& state)
{
    const TColor background = LayoutSettings.BackgroundColor;
    // The fill must come first: every pixel the loop skips with continue keeps this background.
    picture.Fill(background);
    const TransParameterSet block = EffectiveImageTransBlock(state);
    const int w = picture.Width();
    const int h = picture.Height();
    // Pixel i sits at MinX + i * dX, so the last column lies one step short of MaxX. For example,
    // MinX 0, MaxX 10 and w 5 give dX 2 and X = 0, 2, 4, 6, 8.
    const double dX = (area.MaxX - area.MinX) / w;
    const double dY = (area.MaxY - area.MinY) / h;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    const int method = FunctionSettings.ResamplingType;
    const TmcmImage& from = *source.Picture;
    const TransParameterSet& toPixel = source.Orientation.ImageToPixel;
    const bool grey = picture.ImageFormat() == IF_GREY8;
    for (int j = 0; j < h; ++j) {
        // The distortion parameters are copied again at the start of every row, and
        // ApplyDistortion below works on this copy rather than on state.
        InteriorOrientation io = state.Distortion;
        const double Y = area.MinY + j * dY;
        for (int i = 0; i < w; ++i) {
            const double X = area.MinX + i * dX;
            ImagePointRecord p;
            // When the area position has no source position, the pixel stays background.
            if (!ImageTransSourcePosition(state, block, X, Y, p.X, p.Y))
                continue;
            ImagePointRecord image, distorted, pixel;
            // The source position is in pixels. It goes to image coordinates through the inverse
            // image-to-pixel block, is distorted there with the correction flags, and comes back
            // to pixels through the forward block. If the inverse fails, the pixel stays
            // background.
            if (!TransformPointAffineInverse(p, image, toPixel))
                continue;
            ApplyDistortion(image, distorted, io, flags);
            TransformPointAffine(distorted, pixel, toPixel);
            const TColor value = InterpolatePixel(from, pixel, method, background);
            // A grey target takes only the low byte of the interpolated colour.
            if (grey)
                SetGreyPixel(picture, i, j, std::uint8_t(value & 0xFF));
            else
                picture.SetPixel(i, j, value);
        }
    }
}

// ResampleImageToImage into the target's picture (cleared to the background first).
inline void ImageToImage(const TImageRecord& source, TImageRecord& target, const ImageToImageArea& area,
                         const ImageToImageFit& fit, std::uint8_t method, int order, bool distortionFree,
                         bool flipRows)
{
    const TColor background = LayoutSettings.BackgroundColor;
    TmcmImage& picture = *target.Picture;
    picture.Fill(background);
    const int w = picture.Width();
    const int h = picture.Height();
    const double dX = (area.MaxX - area.MinX) / w;
    const double dY = (area.MaxY - area.MinY) / h;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    const int resampling = FunctionSettings.ResamplingType;
    const bool grey = picture.ImageFormat() == IF_GREY8;
    const TmcmImage& from = *source.Picture;
    ImageParameterSet mapping = source.Orientation;
    // A copy of the source orientation whose projective parameters are the fitted fit.A, so the
    // projective path uses the fit and leaves source untouched.
    mapping.Exterior.ProjectivePar = fit.A;
    for (int j = 0; j < h; ++j) {
        InteriorOrientation targetIo = target.Orientation.Interior;
        InteriorOrientation sourceIo = source.Orientation.Interior;
        // With flipRows, output row j is written to h - 1 - j while Y is still computed from j.
        // For example, with h 4, j 0 fills row 3.
        const int row = flipRows ? h - 1 - j : j;
        for (int i = 0; i < w; ++i) {
            ImagePointRecord p, corrected, mapped, distorted, pixel;
            p.X = area.MinX + i * dX;
            p.Y = area.MinY + j * dY;
            corrected = p;
            // For a distortion-free target, the target point is used as it is, without correction.
            if (!distortionFree)
                CorrectDistortion(p, corrected, targetIo, flags);
            // The polynomial path uses fit.B and fit.C with the given order and has no failure
            // case. The projective path skips the pixel, leaving it background, when the forward
            // projection fails.
            if (method == rmPolynomial)
                PolynomialTransformPoint(corrected, order, std::span<const double>(fit.B),
                                         std::span<const double>(fit.C), mapped);
            else if (!PlaneProjectiveForward(corrected, mapped, mapping))
                continue;
            // The mapped point is in source image coordinates. The source's distortion is applied
            // to it before the source image-to-pixel block gives the pixel to sample.
            ApplyDistortion(mapped, distorted, sourceIo, flags);
            TransformPointAffine(distorted, pixel, source.Orientation.ImageToPixel);
            const TColor value = InterpolatePixel(from, pixel, resampling, background);
            if (grey)
                SetGreyPixel(picture, i, row, std::uint8_t(value & 0xFF));
            else
                picture.SetPixel(i, row, value);
        }
    }
}

// at(r, k, pixel) for every pixel (column k, row r) of a distortion-free copy, with the source pixel
// position RenderDistortionFreeImage samples, row by row.
template <class At>
void ForEachDistortionFreePosition(const TImageRecord& source, const DistFreeArea& area, bool inverse, At&& at)
{
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    for (int r = 0; r < area.Height; ++r) {
        // A fresh copy of the interior orientation for every row, so the distortion calls work on
        // the copy and never on source.
        InteriorOrientation io = source.Orientation.Interior;
        ImagePointRecord point, moved, pixel;
        // Rows run downward from MaxY and columns rightward from MinX. For example, MaxY 10 and
        // ResY 0.5 put row 2 at Y 9.
        point.Y = area.MaxY - r * area.ResY;
        for (int k = 0; k < area.Width; ++k) {
            point.X = area.MinX + k * area.ResX;
            // inverse selects CorrectDistortion, otherwise ApplyDistortion is used. Either way the
            // moved point then goes through the source's image-to-pixel block.
            if (inverse)
                CorrectDistortion(point, moved, io, flags);
            else
                ApplyDistortion(point, moved, io, flags);
            TransformPointAffine(moved, pixel, source.Orientation.ImageToPixel);
            // The callback gets the row first and the column second.
            at(r, k, pixel);
        }
    }
}

// RenderDistortionFreeImage's picture.
inline std::unique_ptr<TmcmImage> DistortionFreeImage(const TImageRecord& source, const DistFreeArea& area,
                                                      bool inverse)
{
    const TColor background = LayoutSettings.BackgroundColor;
    // The picture is created filled with the background. The traversal visits every pixel, so no
    // separate clear is needed.
    auto picture = CreateImage(source.Picture->ImageFormat(), area.Width, area.Height, background);
    // The palette is copied only from a grey source that has one. Other formats, or a grey source
    // with an empty palette, keep CreateImage's palette.
    if (source.Picture->ImageFormat() == IF_GREY8 && !source.Picture->Palette().empty())
        picture->SetPalette(source.Picture->Palette());
    const TmcmImage& from = *source.Picture;
    const int method = FunctionSettings.ResamplingType;
    const bool grey = picture->ImageFormat() == IF_GREY8;
    TmcmImage& to = *picture;
    // The lambda captures by reference and runs inside ForEachDistortionFreePosition, before the
    // function returns the picture.
    ForEachDistortionFreePosition(source, area, inverse, [&](int r, int k, const ImagePointRecord& pixel) {
        const TColor value = InterpolatePixel(from, pixel, method, background);
        if (grey)
            SetGreyPixel(to, k, r, std::uint8_t(value & 0xFF));
        else
            to.SetPixel(k, r, value);
    });
    return picture;
}

}  // namespace resampleref
