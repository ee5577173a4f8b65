/*
 * Lets a user set a plane transformation of one image by hand and resamples the image under it
 * into a new plane-type record. ImageTransState holds the kind, the linear block A, the polynomial
 * rows B and C and a copy of the source's interior orientation. The setters rebuild A from a
 * rotation and scale, a quarter turn or a mirror. EffectiveImageTransBlock picks the block the
 * kind maps with. ComputeImageTransArea derives the output extent, ResampleTransformedImage fills
 * a picture over that extent, and CreateTransformedRecord or CreateTransformedStack wrap the
 * result in new records, one image or many into the same area.
 */
#include "ImageTransformation.h"

#include "CameraModel.h"
#include "ImageRecord.h"
#include "ImageRows.h"
#include "PixelAccess.h"
#include "Services.h"
#include "Rectification.h"
#include "ResampleRows.h"
#include "Settings.h"
#include "StatusCodes.h"
#include "Transform2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Writes only the four linear terms into a block; both offsets and the last two terms passed are
// zero, so the result rotates, scales or mirrors about the plane origin and never shifts it.
void imageTransSetBlock(TransParameterSet& A, double a1, double a2, double b1, double b2)
{
    SetTransform2D(A, 0.0, a1, a2, 0.0, b1, b2, 0.0, 0.0);
}

}  // namespace

// Only A changes, so B and C typed for the polynomial kind survive a reset of the plane block.
void ResetImageTransPlane(ImageTransState& state)
{
    imageTransSetBlock(state.A, 1.0, 0.0, 0.0, 1.0);
}

void ResetImageTransBlocks(ImageTransState& state)
{
    ResetImageTransPlane(state);
    // B yields column = X and C yields row = Y over the terms 1, X, Y, X², XY, Y², the polynomial
    // counterpart of an identity A.
    state.B = {0, 1, 0, 0, 0, 0};
    state.C = {0, 0, 1, 0, 0, 0};
}

// Takes a fresh copy of the source's interior orientation on every call, so edits to the copy from
// an earlier image are lost.
void PrepareImageTrans(ImageTransState& state, const TImageRecord& source)
{
    state.Distortion = source.Orientation.Interior;
    state.Rotation = 0.0;
    state.Scale = 1.0;
    ResetImageTransBlocks(state);
}

bool SetImageTransRotation(ImageTransState& state, double alpha, double s)
{
    // Both tests are negated ranges, so a NaN angle or scale also fails them; the state is then
    // left untouched.
    const double limit = 2.0 * std::numbers::pi;
    if (!(alpha >= -limit && alpha <= limit) || !(s >= 1e-30 && s <= 1000.0))
        return false;
    // The typed angle is negated before use and stored negated. For example, alpha = 30 degrees at
    // s = 2 gives a1 = b2 = cos(-30°)/2 ≈ 0.433 and a2 = -b1 = sin(-30°)/2 = -0.25.
    const double phi = -alpha;
    // All four terms carry the scale: unscaled sine terms turned an image typed as 30 degrees at scale 2 by about 49.
    imageTransSetBlock(state.A, std::cos(phi) / s, std::sin(phi) / s, -std::sin(phi) / s, std::cos(phi) / s);
    state.Rotation = phi;
    return true;
}

// Unlike SetImageTransRotation this has no scale, so a quarter turn after a scaled rotation drops
// the scale. cos(±pi/2) comes out near 1e-16 rather than exactly 0.
void SetImageTransQuarterTurn(ImageTransState& state, bool plus)
{
    const double angle = plus ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
    state.Rotation = angle;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    imageTransSetBlock(state.A, c, s, -s, c);
}

// Rows mirrored negates the Y term of the row, columns mirrored negates the X term of the column;
// any earlier rotation or scale in A is replaced.
void SetImageTransMirror(ImageTransState& state, bool rows)
{
    if (rows)
        imageTransSetBlock(state.A, 1.0, 0.0, 0.0, -1.0);
    else
        imageTransSetBlock(state.A, -1.0, 0.0, 0.0, 1.0);
}

bool ImageTransShowsDenominator(std::uint8_t kind)
{
    return kind == itProjective || kind == itBilinear;
}

bool ImageTransShowsPolynomialRows(std::uint8_t kind)
{
    return kind == itPolynomial;
}

bool ImageTransAvailable(std::uint8_t kind)
{
    // Every kind below kImageTransKinds except bilinear; any larger value is treated as having no
    // mapping.
    return kind != itBilinear && kind < kImageTransKinds;
}

// Not const: for the polynomial kind a zero scale term in B or C is replaced by 1 in the state
// itself, and A's a1 and b2 are overwritten with them. A zero scale would collapse the extent to a
// line.
TransParameterSet EffectiveImageTransBlock(ImageTransState& state)
{
    TransParameterSet block = state.A;
    switch (state.Kind) {
    case itPolynomial:
        if (state.B[1] == 0.0)
            state.B[1] = 1.0;
        if (state.C[2] == 0.0)
            state.C[2] = 1.0;
        state.A[1] = state.B[1];
        state.A[5] = state.C[2];
        // The block keeps only the two linear scale terms of the polynomial, so the extent is
        // computed from a scaling approximation, while resampling uses the full B and C.
        SetTransform2D(block, 0.0, state.B[1], 0.0, 0.0, 0.0, state.C[2], 0.0, 0.0);
        break;
    default:
        break;
    }
    return block;
}

bool ComputeImageTransArea(const TImageRecord& source, ImageTransState& state, ImageTransArea& area)
{
    // A missing or empty picture leaves area unchanged.
    if (!source.Picture || source.Picture->IsEmpty())
        return false;
    const TransParameterSet block = EffectiveImageTransBlock(state);
    QRect rect(0, 0, 0, 0);
    ComputeTransformedImageExtent(&source, block, rect);
    area.MinX = rect.left();
    area.MinY = rect.top();
    area.MaxX = rect.right();
    area.MaxY = rect.bottom();
    // A huge coefficient spans more than an int: its size is held at the int range, never wrapped.
    const auto side = [](int lo, int hi) {
        // Computed in 64 bits before clamping. For example, left -5 and right 10 give 16; a
        // negative span clamps to 0, which ImageTransSizeAllowed rejects.
        return int(std::clamp(qint64(hi) - qint64(lo) + 1, qint64(0), qint64(std::numeric_limits<int>::max())));
    };
    area.Width = side(rect.left(), rect.right());
    area.Height = side(rect.top(), rect.bottom());
    return true;
}

bool ImageTransSizeAllowed(const ImageTransArea& area, int format, bool checkData)
{
    // Sides must lie in 1..kImageTransMaxSide; the data-size test runs only when checkData is set.
    if (area.Width < 1 || area.Width > kImageTransMaxSide || area.Height < 1 || area.Height > kImageTransMaxSide)
        return false;
    return !checkData
           || double(ImageDataSize(TmcmImageFormat(format), area.Width, area.Height)) <= kMaxImageDataSize;
}

bool ImageTransSourcePosition(const ImageTransState& state, const TransParameterSet& block, double X, double Y,
                              double& column, double& row)
{
    switch (state.Kind) {
    case itProjective:
    case itAffine:
    case itHelmert:
        return ProjectiveTransformXY(column, row, block, X, Y);
    case itPolynomial: {
        // Terms in the same order as B and C. With the identity rows, X = 3 and Y = 4 give column
        // 3 and row 4.
        const double t[6] = {1.0, X, Y, X * X, X * Y, Y * Y};
        column = 0.0;
        row = 0.0;
        for (int k = 0; k < 6; ++k) {
            column += state.B[size_t(k)] * t[k];
            row += state.C[size_t(k)] * t[k];
        }
        return true;
    }
    default:
        return false;
    }
}

int ResampleTransformedImage(const TImageRecord* source, TImageRecord* target, const ImageTransArea& area,
                             ImageTransState& state, TevoServices* progress, const std::atomic<bool>* abort)
{
    // A kind without a mapping leaves the target cleared.
    ResampleMissed missed;
    // The target is prepared or cleared before the availability test, so an unavailable kind still
    // returns with a cleared target.
    TmcmImage* prepared = ImageTransAvailable(state.Kind) ? PreparedResampleTarget(source, target, missed)
                                                         : ClearedResampleTarget(source, target);
    if (!prepared)
        return -1;
    TmcmImage& picture = *prepared;
    const TColor background = LayoutSettings.BackgroundColor;
    if (!ImageTransAvailable(state.Kind))
        return kRectificationMethodNotAvailable;
    const TransParameterSet block = EffectiveImageTransBlock(state);
    const int w = picture.Width();
    const int h = picture.Height();
    // Each target pixel covers one step of the plane. For example, MinX 0, MaxX 100 and a width of
    // 50 give dX = 2, so column i samples X = 2i.
    const double dX = (area.MaxX - area.MinX) / w;
    const double dY = (area.MaxY - area.MinY) / h;
    const std::uint16_t flags = LayoutSettings.ImageCorrections;
    const int method = FunctionSettings.ResamplingType;
    const TmcmImage& from = *source->Picture;
    const TransParameterSet& toPixel = source->Orientation.ImageToPixel;
    const bool polynomial = state.Kind == itPolynomial;
    const InteriorOrientation& io = state.Distortion;
    // A turned or sheared mapping crosses the source's rows: the rows go in bands, chunk by chunk, as
    // the source lines a band reads along its edges are read again by the next band.
    return RunPictureRowBlocks(
        picture,
        [&](int first, int last) {
            // ImageTransSourcePosition, the image point, the distortion and the pixel, chunk by chunk.
            ResamplePictureBandChunks(from, picture, first, last, method, background,
                                      [&](int j, int c0, int n, ResampleChunk& c) {
                // Row j of the target samples plane Y = MinY + j·dY, so row 0 holds MinY, matching
                // CreatedImagePlaneBlock.
                ResampleChunkColumns(c, c0, n, area.MinX, dX, area.MinY + j * dY);
                if (polynomial)
                    ResampleChunkQuadratic(c, n, state.B, state.C);
                else
                    ResampleChunkProjective(c, n, block);
                // The mapped pixel position is taken back to image coordinates, corrected with the
                // distortion copy under the ImageCorrections flags, and turned into a source pixel
                // again.
                ResampleChunkAffineInverse(c, n, toPixel);
                ApplyDistortionXY(c.X, c.Y, n, io, flags);
                ResampleChunkAffine(c, n, toPixel);
            }, missed);
        },
        progress, abort);
}

// Inverse of the sampling grid used in ResampleTransformedImage. For example, MinX 10, MaxX 110
// and Width 200 give sx = 2 and offset -20, so X = 10 maps to column 0 and X = 110 to column 200.
TransParameterSet CreatedImagePlaneBlock(const ImageTransArea& area)
{
    // Row 0 holds MinY, as the rows were written: a block with MaxY at row 0 mirrored every point.
    TransParameterSet block{};
    const double sx = area.Width / (area.MaxX - area.MinX);
    const double sy = area.Height / (area.MaxY - area.MinY);
    SetTransform2D(block, -area.MinX * sx, sx, 0.0, -area.MinY * sy, 0.0, sy, 0.0, 0.0);
    return block;
}

std::unique_ptr<TImageRecord> CreateTransformedRecord(const TImageRecord& frameSource, const TImageRecord& image,
                                                      const ImageTransArea& area, ImageTransState& state,
                                                      TevoServices* progress, const std::atomic<bool>* abort,
                                                      int& status)
{
    // -1 is what the caller sees when the source picture is missing or empty.
    status = -1;
    if (!image.Picture || image.Picture->IsEmpty())
        return nullptr;
    // In its own format: a colour stack image of a grey source was refused on every run as short of memory.
    if (!ImageTransSizeAllowed(area, image.Picture->ImageFormat(), true)) {
        // The size is checked before anything is allocated.
        status = Status::VeryLargeImageData;
        return nullptr;
    }
    auto record = std::make_unique<TImageRecord>();
    // The frame source's whole parameter set is copied, then its interior is reset; exterior and
    // pixel blocks are overwritten below once resampling has succeeded.
    record->Orientation = frameSource.Orientation;
    InitInteriorOrientation(record->Orientation.Interior);
    record->Picture = CreateImageAs(*image.Picture, area.Width, area.Height, LayoutSettings.BackgroundColor);
    if (!record->Picture) {
        status = Status::NoPicture;
        return nullptr;
    }
    // Any non-zero status, including an abort, drops the record, which the unique_ptr frees.
    status = ResampleTransformedImage(&image, record.get(), area, state, progress, abort);
    if (status != 0)
        return nullptr;
    record->Picture->SetModified(true);
    // Coordinate system 3 marks the record as plane type. With the identity pixel block, the plane
    // block alone maps plane coordinates to pixels.
    record->Orientation.Exterior.CoordSystem = 3;
    record->Orientation.Exterior.ProjectivePar = CreatedImagePlaneBlock(area);
    SetTransform2D(record->Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    // Its own pixel counts: the frame source's, kept by the reset, described a picture of another size.
    record->Orientation.Interior.Sx = area.Width;
    record->Orientation.Interior.Sy = area.Height;
    record->Modified = true;
    return record;
}

QString TransformedImageName(int imageNumber)
{
    return QStringLiteral("Transformation from image ") + QString::number(imageNumber);
}

int CreateTransformedStack(const TImageRecord& frameSource, std::vector<ImageTransStackItem>& items,
                           const ImageTransArea& area, ImageTransState& state, TevoServices* progress,
                           const std::atomic<bool>* abort,
                           const std::function<void(const TImageRecord&)>& starting)
{
    // Each item's earlier record and status are cleared first, so a rerun never leaves results
    // from a previous stack run.
    for (ImageTransStackItem& item : items) {
        item.Record.reset();
        item.Status = 0;
        // An item without an image keeps status 0 and no record.
        if (!item.Image)
            continue;
        item.Name = state.NewImageName;
        // Before any single creation the name is empty: the picture would have joined without a file name.
        if (item.Name.isEmpty())
            item.Name = TransformedImageName(item.Image->ImageNumber);
        // Pictures already in memory are left loaded. One that fails to load is skipped with
        // status 0 and no record, unlike a creation failure, which sets a status.
        const bool loadedHere = !item.Image->Picture;
        if (loadedHere && !LoadImagePicture(*item.Image))
            continue;
        if (starting)
            starting(*item.Image);
        int status = 0;
        item.Record = CreateTransformedRecord(frameSource, *item.Image, area, state, progress, abort, status);
        // Kept for the caller to name: a picture that could not be made dropped the image without a word.
        item.Status = status;
        if (loadedHere)
            UnloadImage(*item.Image);
        // Only an abort ends the run. It also drops the records of items already made, so the
        // caller gets none of them; other failures move on to the next item.
        if (status == kImageRowsAborted) {
            for (ImageTransStackItem& made : items)
                made.Record.reset();
            return status;
        }
    }
    return 0;
}
