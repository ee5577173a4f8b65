/*
 * Builds a distortion-free copy of an oriented picture, or with inverse a distorted one.
 * ComputeDistortionFreeSize sets the extent in image coordinates and the pixel size from the eight
 * corrected border points. RenderDistortionFreeImage then fills each target pixel by sending its
 * image position through the camera model and the source's image-to-pixel transform, and
 * resampling there. SetDistortionFreeOrientation gives the new picture an orientation that matches
 * that extent. Other helpers cover the preview grid and slider values, and saving and restoring
 * interior orientations in the backup slot Interior2 across mode changes.
 */
#include "DistortionFree.h"

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "PixelAccess.h"
#include "ResampleRows.h"
#include "Services.h"
#include "Settings.h"
#include "Transform2D.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

void distFreePictureSize(const TImageRecord& image, int& w, int& h)
{
    if (image.Picture && !image.Picture->IsEmpty()) {
        w = image.Picture->Width();
        h = image.Picture->Height();
    } else {
        // Without a loaded picture, the sensor size from the interior orientation stands in for
        // the pixel size.
        w = image.Orientation.Interior.Sx;
        h = image.Orientation.Interior.Sy;
    }
}

// The eight border points in image coordinates, corrected (or, inverse, distorted): (0, 0), (w/2, 0),
// (w, 0), (w, h/2), (w, h), (w/2, h), (0, h), (0, h/2).
std::array<ImagePointRecord, 8> distFreeBorder(const TImageRecord& image, int w, int h, bool inverse)
{
    const double px[8] = {0, w / 2.0, double(w), double(w), double(w), w / 2.0, 0, 0};
    const double py[8] = {0, 0, 0, h / 2.0, double(h), double(h), double(h), h / 2.0};
    InteriorOrientation io = image.Orientation.Interior;
    std::array<ImagePointRecord, 8> out;
    for (int k = 0; k < 8; ++k) {
        ImagePointRecord pixel, point;
        pixel.X = px[k];
        pixel.Y = py[k];
        // Pixel positions are first taken into image coordinates, where the camera model works.
        TransformPointAffineInverse(pixel, point, image.Orientation.ImageToPixel);
        if (inverse)
            ApplyDistortion(point, out[size_t(k)], io, LayoutSettings.ImageCorrections);
        else
            CorrectDistortion(point, out[size_t(k)], io, LayoutSettings.ImageCorrections);
    }
    return out;
}

}  // namespace

bool ComputeDistortionFreeSize(const TImageRecord& image, std::uint8_t sizeMode, bool center, bool inverse,
                               DistFreeArea& area)
{
    int w = 0, h = 0;
    distFreePictureSize(image, w, h);
    const InteriorOrientation& io = image.Orientation.Interior;
    switch (sizeMode) {
    case dsOriginal:
        // The uncorrected sensor extent, centred on the origin: w pixels of size Px give
        // half-width w * Px / 2.
        area.MinX = -w * io.Px / 2.0;
        area.MinY = -h * io.Py / 2.0;
        area.MaxX = w * io.Px / 2.0;
        area.MaxY = h * io.Py / 2.0;
        break;
    case dsMinimum: {
        const auto p = distFreeBorder(image, w, h, inverse);
        // Image y runs upwards: the picture's top row has the largest y.
        area.MinX = std::max({p[6].X, p[7].X, p[0].X});
        area.MaxX = std::min({p[2].X, p[3].X, p[4].X});
        area.MinY = std::max({p[4].Y, p[5].Y, p[6].Y});
        area.MaxY = std::min({p[0].Y, p[1].Y, p[2].Y});
        break;
    }
    case dsMaximum: {
        const auto p = distFreeBorder(image, w, h, inverse);
        // Start values beyond any real coordinate, so the first border point sets all four bounds
        // of the enclosing box.
        area.MinX = area.MinY = 1.7e308;
        area.MaxX = area.MaxY = -1.7e308;
        for (const ImagePointRecord& q : p) {
            area.MinX = std::min(area.MinX, q.X);
            area.MaxX = std::max(area.MaxX, q.X);
            area.MinY = std::min(area.MinY, q.Y);
            area.MaxY = std::max(area.MaxY, q.Y);
        }
        break;
    }
    default:
        // Any other mode uses the extent already held in area.
        break;  // the manual extent stays
    }
    if (center) {
        // For example, x from -3 to 5 becomes -5..5, so the origin lies at the centre of the
        // picture.
        const double ax = std::max(std::abs(area.MinX), std::abs(area.MaxX));
        const double ay = std::max(std::abs(area.MinY), std::abs(area.MaxY));
        area.MinX = -ax;
        area.MaxX = ax;
        area.MinY = -ay;
        area.MaxY = ay;
    }
    ImagePointRecord a, b, pa, pb;
    a.X = area.MinX;
    a.Y = area.MinY;
    b.X = area.MaxX;
    b.Y = area.MaxY;
    TransformPointAffine(a, pa, image.Orientation.ImageToPixel);
    TransformPointAffine(b, pb, image.Orientation.ImageToPixel);
    // The extent's corners are taken into source pixels so that the new picture keeps about the
    // source's pixel scale.
    const double width = std::round(std::abs(pb.X - pa.X));
    const double height = std::round(std::abs(pb.Y - pa.Y));
    // Written as a negated test so that NaN sizes also fail.
    if (!(width >= 1 && width <= kDistFreeMaxSide && height >= 1 && height <= kDistFreeMaxSide))
        return false;
    area.Width = int(width);
    area.Height = int(height);
    // The image-coordinate size of one target pixel; a 10-unit extent over 1000 pixels gives 0.01.
    area.ResX = (area.MaxX - area.MinX) / area.Width;
    area.ResY = (area.MaxY - area.MinY) / area.Height;
    return true;
}

int RenderDistortionFreeImage(const TImageRecord* source, TImageRecord* target, const DistFreeArea& area,
                              bool inverse, TevoServices* progress, const std::atomic<bool>* abort)
{
    if (!source || !source->Picture || source->Picture->IsEmpty() || !target || area.Width < 1 || area.Height < 1)
        return -1;
    const TColor background = LayoutSettings.BackgroundColor;
    // A fresh picture. Every column is reached, so where the row form writes the rows every pixel is
    // written and clearing it to the background first would be a wasted pass.
    const TmcmImageFormat format = source->Picture->ImageFormat();
    const bool rowForm = format == IF_GREY8 || format == IF_RGB24;
    // Only the row-form formats skip the background fill; other formats start filled with it.
    auto picture = CreateImageAs(*source->Picture, area.Width, area.Height, rowForm ? 0 : background);
    if (!picture)
        return -1;
    const TmcmImage& from = *source->Picture;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    const int method = FunctionSettings.ResamplingType;
    TmcmImage& to = *picture;
    // The camera model sets Pr of a fish-eye camera as it corrects: each row corrects with its own copy.
    const InteriorOrientation& camera = source->Orientation.Interior;
    if (progress)
        progress->ShowProgressBar();
    const int status = RunImageRows(
        area.Height,
        [&](int r) {
            InteriorOrientation io = camera;
            // Rows run downwards from MaxY, since image y grows upwards.
            const double y = area.MaxY - r * area.ResY;
            ResamplePictureRowChunks(from, to, r, method, background, [&](int c0, int n, ResampleChunk& c) {
                ResampleChunkColumns(c, c0, n, area.MinX, area.ResX, y);
                // The target holds the corrected picture unless inverse is set. Each target
                // position is distorted to find where it lies in the source, or, for inverse,
                // corrected instead.
                if (inverse) {
                    ImagePointRecord point, moved;
                    for (int k = 0; k < n; ++k) {
                        point.X = c.X[k];
                        point.Y = c.Y[k];
                        CorrectDistortion(point, moved, io, flags);
                        c.X[k] = moved.X;
                        c.Y[k] = moved.Y;
                    }
                } else {
                    ApplyDistortionXY(c.X, c.Y, n, io, flags);
                }
                // After the model, the positions are taken into source pixel coordinates for the
                // resampler.
                ResampleChunkAffine(c, n, source->Orientation.ImageToPixel);
            });
        },
        progress, abort);
    if (progress)
        progress->HideProgressBar();
    // A failed or aborted run keeps the target's picture, and the new one is discarded.
    if (status != 0)
        return status;
    picture->SetModified(true);
    target->Picture = std::move(picture);
    return 0;
}

void SetDistortionFreeOrientation(const ImageParameterSet& source, const DistFreeArea& area, bool inverse,
                                  ImageParameterSet& out)
{
    out = source;
    out.Interior2 = TOutOfLine<InteriorOrientation>{};  // the backup slot belongs to the source
    if (inverse) {
        out.Interior = source.Interior;
    } else {
        // The corrected picture has no distortion left, so only the camera constant, pixel sizes
        // and TransMode 1 remain.
        InitInteriorOrientation(out.Interior);
        out.Interior.Ck = source.Interior.Ck;
        out.Interior.Px = source.Interior.Px;
        out.Interior.Py = source.Interior.Py;
        out.Interior.TransMode = 1;
    }
    // The new picture's format and size also with Inverse: the source's did not fit a picture of another extent.
    out.Interior.FormatXmin = area.MinX;
    out.Interior.FormatXmax = area.MaxX;
    out.Interior.FormatYmin = area.MinY;
    out.Interior.FormatYmax = area.MaxY;
    out.Interior.FormatWidth = area.MaxX - area.MinX;
    out.Interior.FormatHeight = area.MaxY - area.MinY;
    out.Interior.Sx = area.Width;
    out.Interior.Sy = area.Height;
    const double sx = area.Width / (area.MaxX - area.MinX);
    const double sy = area.Height / (area.MaxY - area.MinY);
    // The coefficients place MinX at column 0 and MaxY at row 0, with sx pixels per unit. For
    // example, an extent of -5..5 over 1000 pixels puts x = 0 at column 500.
    SetTransform2D(out.ImageToPixel, -area.MinX * sx, sx, 0.0, area.MaxY * sy, 0.0, -sy, 0.0, 0.0);
}

QString DistortionFreeImageName(int imageNumber)
{
    return QStringLiteral("Image ") + QString::number(imageNumber) + QStringLiteral(" Distortion-free");
}

double DistFreeTrackValue(int position, int exponent)
{
    // Position 25 with exponent -3 gives 0.0025.
    return position / 10.0 * std::pow(10.0, exponent);
}

QString DistFreeValueText(double value, int exponent)
{
    // Exponent -3 shows six decimals.
    return QString::number(value, 'f', std::abs(exponent) + 3);
}

std::vector<std::vector<QPointF>> DistFreeGridLines(const ImageParameterSet& orientation, int columns, int rows,
                                                    double zoom)
{
    std::vector<std::vector<QPointF>> lines;
    if (columns <= 1 || rows < 1)
        return lines;
    constexpr int kGridColumns = 11;
    // For example, a 1000 x 750 picture gives 11 x 0.75 = 8.25, so 8 grid rows; at least 2 rows
    // keep the division by gridRows - 1 valid.
    const int gridRows = std::max(2, int(std::lround(kGridColumns * double(rows) / double(columns))));
    InteriorOrientation io = orientation.Interior;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    // Grid points about the principal point, which the model adds back; only where its term is on,
    // since reduced without it the grid was drawn shifted by it.
    const bool principal = (flags & (DistortionPrincipalPoint | DistortionAll)) != 0;
    const double xh = principal ? io.Xh : 0.0, yh = principal ? io.Yh : 0.0;
    std::vector<std::vector<QPointF>> grid(static_cast<size_t>(gridRows), std::vector<QPointF>(kGridColumns));
    for (int r = 0; r < gridRows; ++r) {
        for (int c = 0; c < kGridColumns; ++c) {
            ImagePointRecord pixel, point, distorted, moved;
            pixel.X = double(columns) * c / (kGridColumns - 1);
            pixel.Y = double(rows) * r / (gridRows - 1);
            TransformPointAffineInverse(pixel, point, orientation.ImageToPixel);
            point.X -= xh;
            point.Y -= yh;
            // Each evenly spaced grid point is distorted and taken back to pixels, scaled by the
            // zoom, so the grid shows how straight lines bend.
            ApplyDistortion(point, distorted, io, flags);
            TransformPointAffine(distorted, moved, orientation.ImageToPixel);
            grid[size_t(r)][size_t(c)] = QPointF(moved.X * zoom, moved.Y * zoom);
        }
    }
    // The result holds gridRows horizontal polylines, then 11 vertical ones built from the same
    // points.
    for (const auto& row : grid)
        lines.push_back(row);
    for (int c = 0; c < kGridColumns; ++c) {
        std::vector<QPointF> column;
        for (const auto& row : grid)
            column.push_back(row[size_t(c)]);
        lines.push_back(std::move(column));
    }
    return lines;
}

std::vector<TImageRecord*> SaveDistFreeOrientations(TImageListStructure& images)
{
    std::vector<TImageRecord*> saved;
    for (int i = 0; i < images.Count(); ++i)
        if (TImageRecord* image = images.Object(i)) {
            // Every non-null image's current interior orientation goes into its backup slot, and
            // the image is listed for restoring.
            image->Orientation.Interior2 = image->Orientation.Interior;
            saved.push_back(image);
        }
    return saved;
}

void RestoreDistFreeOrientations(TImageListStructure& images, const std::vector<TImageRecord*>& saved)
{
    for (TImageRecord* image : saved)
        if (images.IndexOfObject(image) >= 0)
            image->Orientation.Interior = image->Orientation.Interior2.get();
}

void ApplyDistFreeMode(TImageRecord& image, std::uint8_t mode, const InteriorOrientation& manual)
{
    // Other modes leave the interior orientation as it is.
    if (mode == dmOriginal)
        image.Orientation.Interior = image.Orientation.Interior2.get();
    else if (mode == dmManual)
        image.Orientation.Interior = manual;
}
