/*
 * Cuts square chips around point positions out of image pictures and either stores them in a
 * point-image list or writes them through SavePointImage. CreateObjectPointChips projects each
 * requested body point into every given image, and CreateImagePointChips maps each measured image
 * point to pixels through the image's affine orientation. Both pass the pixel position to
 * CutPointChip, which rounds it, clips the square to the picture, crops it and can draw the layout
 * symbol on it. Both then hand the chip to chipKeep, which adds kept chips and file failures to
 * one shared result.
 */
#include "PointImageChips.h"

#include "Bodies.h"
#include "CanvasDrawing.h"
#include "ImageRecord.h"
#include "PixelAccess.h"
#include "PointImages.h"
#include "Settings.h"
#include "TmcmImage.h"
#include "Transform2D.h"

#include <QImage>

#include <cmath>

namespace {

bool chipHasPicture(const TImageRecord* image)
{
    return image && image->Picture && !image->Picture->IsEmpty();
}

// The symbol goes onto a colour copy; a grey chip takes it back as grey, a palette chip keeps its
// palette and only the symbol's pixels take their nearest entries.
void chipMark(TmcmImage& chip, int x, int y, const PointStyleRecord& style)
{
    // Changed pixels are found by comparing the drawn copy with an untouched copy, so a palette
    // chip gets only the symbol's pixels. Any format other than palette or RGB24 is stored back as
    // 8-bit grey.
    const TmcmImageFormat format = chip.ImageFormat();
    const QImage before = chip.Image().convertToFormat(QImage::Format_RGB32);
    QImage drawn = before;
    {
        TCanvas canvas(&drawn);
        PointStyleRecord clear = style;
        // With a clear brush the symbol is not filled over the chip, so the pixel at the point
        // stays visible.
        clear.BrushType = bsClear;
        DrawStyleSymbol(canvas, x, y, clear);
    }
    if (format == IF_PAL8) {
        for (int row = 0; row < drawn.height(); ++row)
            for (int column = 0; column < drawn.width(); ++column) {
                const QRgb colour = drawn.pixel(column, row);
                if (colour != before.pixel(column, row))
                    chip.SetPixel(column, row, std::uint32_t(qRed(colour)) | std::uint32_t(qGreen(colour)) << 8
                                                   | std::uint32_t(qBlue(colour)) << 16);
            }
        return;
    }
    chip.FromQImage(format != IF_RGB24 ? drawn.convertToFormat(QImage::Format_Grayscale8)
                                       : drawn.convertToFormat(QImage::Format_RGB888));
}

// A null chip, from a position outside the picture, is counted nowhere. Writer status 0 counts as
// a chip; any other status counts as a failure and replaces LastError, so only the last failure is
// kept.
void chipKeep(TPointChipResult& result, TPointImageList& list, int number, std::unique_ptr<TmcmImage> chip,
              const TPointChipOptions& options, const QString& objectPart, const QString& imagePart)
{
    if (!chip)
        return;
    if (!options.ToFile) {
        AddPointImage(list, number, std::move(chip), false);
        ++result.Chips;
        return;
    }
    const TPointImageList names;
    const int status = SavePointImage(names, objectPart, QString::number(number), imagePart, chip.get(), QString());
    if (status == 0) {
        ++result.Chips;
    } else {
        ++result.FileErrors;
        result.LastError = status;
    }
}

}  // namespace

// QRect's corner constructor is inclusive. Half 3 around column 10 gives columns 7..13, a width of
// 7; around column 1 the rectangle starts at -2 and is clipped to 0..4.
QRect PointChipRect(int column, int row, int half, int width, int height)
{
    const QRect whole(0, 0, width, height);
    return QRect(QPoint(column - half, row - half), QPoint(column + half, row + half)).intersected(whole);
}

std::unique_ptr<TmcmImage> CutPointChip(const TmcmImage& picture, double column, double row, int half,
                                        const PointStyleRecord* mark)
{
    if (picture.IsEmpty() || !(column >= 0.0 && column <= picture.Width() - 1) || !(row >= 0.0 && row <= picture.Height() - 1)
        || half < 0)
        return nullptr;
    // Under the default rounding mode 10.5 becomes 10 and 11.5 becomes 12.
    const int x = int(std::nearbyint(column));
    const int y = int(std::nearbyint(row));
    const QRect rect = PointChipRect(x, y, half, picture.Width(), picture.Height());
    auto chip = std::make_unique<TmcmImage>();
    CropImage(&picture, chip.get(), rect);
    if (chip->IsEmpty())
        return nullptr;
    // The mark is placed relative to the clipped rectangle. For column 1 and half 3 the rectangle
    // starts at 0, so the symbol sits at chip x 1, not at the chip centre 3.
    if (mark)
        chipMark(*chip, x - rect.left(), y - rect.top(), *mark);
    return chip;
}

TPointChipResult CreateObjectPointChips(TBodyRecord& body, const std::vector<int>& numbers,
                                        const std::vector<TPointChipImage>& images, const TPointChipOptions& options)
{
    TPointChipResult result;
    if (!body.PointImages)
        body.PointImages = std::make_unique<TPointImageList>();
    // The list is emptied even when the body has no points, so no chip from an earlier run
    // survives.
    ClearPointImages(*body.PointImages);
    if (!body.Points)
        return result;
    const PointStyleRecord* mark = options.Mark ? &LayoutSettings.ObjectPoint : nullptr;
    for (int number : numbers) {
        ObjectPointRecord point;
        if (FindPointXYZ(*body.Points, number, point) < 0)
            continue;
        for (const TPointChipImage& entry : images) {
            if (!chipHasPicture(entry.Image))
                continue;
            ImagePointRecord imagePoint, pixel;
            // Points that do not project into this image are skipped. The cut uses the pixel
            // result, not the image coordinates.
            if (!ProjectObjectPoint(*entry.Image, point, imagePoint, true, pixel))
                continue;
            chipKeep(result, *body.PointImages, number,
                     CutPointChip(*entry.Image->Picture, pixel.X, pixel.Y, options.HalfSize, mark), options, body.Body,
                     QString::number(entry.ListPosition));
        }
    }
    return result;
}

TPointChipResult CreateImagePointChips(const std::vector<TPointChipImage>& images, const TPointChipOptions& options)
{
    TPointChipResult result;
    const PointStyleRecord* mark = options.Mark ? &LayoutSettings.ImagePoint : nullptr;
    for (const TPointChipImage& entry : images) {
        TImageRecord* image = entry.Image;
        // Images without measured points are skipped before clearing, so their existing chips
        // stay. An image that has points but no picture ends with an empty list.
        if (!image || !image->ImagePoints)
            continue;
        if (!image->PointImages)
            image->PointImages = std::make_unique<TPointImageList>();
        ClearPointImages(*image->PointImages);
        if (!chipHasPicture(image))
            continue;
        for (const ImagePointRecord& point : image->ImagePoints->Points) {
            ImagePointRecord pixel;
            // Measured coordinates are image coordinates; ImageToPixel maps them onto the pixel
            // grid that CutPointChip expects.
            TransformPointAffine(point, pixel, image->Orientation.ImageToPixel);
            chipKeep(result, *image->PointImages, point.PointNumber,
                     CutPointChip(*image->Picture, pixel.X, pixel.Y, options.HalfSize, mark), options,
                     QString::number(image->ImageNumber), QStringLiteral("1"));
        }
    }
    return result;
}
