/*
 * Keeps a chain of ever smaller copies of a picture, each level the rounded 2x2 mean of the one
 * above, and draws or resamples views from the level that suits the wanted size. Build makes the
 * levels from scratch. Update must follow every change to the picture's pixels so that the levels
 * still match it, and it recomputes only the halved rectangle on each level in turn. SourceFor,
 * ReducedPicture and RenderPictureView only read the levels. ReduceParallel may give a level's
 * rows to several threads, each writing its own band of rows.
 */
#include "ImagePyramid.h"

#include "PixelAccess.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// Level pictures are 8-bit grey for grey pictures and 24-bit colour otherwise.
TmcmImageFormat LevelFormat(const TmcmImage& source)
{
    // Every format except 8-bit grey reduces to 24-bit colour, so levels after the first are
    // always one of these two formats.
    return source.ImageFormat() == IF_GREY8 ? IF_GREY8 : IF_RGB24;
}

// Rows y0..y1-1 of the target from 2x2 blocks of the source (the last odd row or column counts once).
void ReduceRows(const TmcmImage& source, TmcmImage& target, int x0, int x1, int y0, int y1)
{
    const int sw = source.Width(), sh = source.Height();
    const TmcmImageFormat format = source.ImageFormat();
    // Whole 2x2 blocks run in a plain loop; the odd last column is done apart.
    const int full = std::min(x1, sw / 2);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* r0 = source.ScanLine(2 * y);
        // On an odd height the last target row reads the last source row twice.
        const std::uint8_t* r1 = source.ScanLine(std::min(2 * y + 1, sh - 1));
        std::uint8_t* out = target.ScanLine(y);
        int x = x0;
        // In RGB24 a target pixel starts at byte 3x and its source pair at byte 6x.
        if (format == IF_RGB24) {
            for (; x < full; ++x) {
                const std::uint8_t* a = r0 + 6 * x;
                const std::uint8_t* c = r1 + 6 * x;
                std::uint8_t* o = out + 3 * x;
                // Adding 2 before the shift rounds the mean of four to the nearest value, with
                // halves going up: a sum of 6 gives 2.
                o[0] = std::uint8_t((a[0] + a[3] + c[0] + c[3] + 2) >> 2);
                o[1] = std::uint8_t((a[1] + a[4] + c[1] + c[4] + 2) >> 2);
                o[2] = std::uint8_t((a[2] + a[5] + c[2] + c[5] + 2) >> 2);
            }
        } else if (format == IF_GREY8) {
            for (; x < full; ++x)
                out[x] = std::uint8_t((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
        }
        // For formats other than grey and RGB24 both fast loops are skipped, so every column of
        // such a source goes through Pixel here.
        for (; x < x1; ++x) {
            const int sx0 = 2 * x, sx1 = std::min(2 * x + 1, sw - 1);
            const int sy0 = 2 * y, sy1 = std::min(2 * y + 1, sh - 1);
            if (format == IF_GREY8) {
                out[x] = std::uint8_t((r0[sx0] + r0[sx1] + r1[sx0] + r1[sx1] + 2) >> 2);
                continue;
            }
            // Colour and palette pictures: the colours of the four pixels.
            const std::uint32_t p[4] = {source.Pixel(sx0, sy0), source.Pixel(sx1, sy0), source.Pixel(sx0, sy1),
                                        source.Pixel(sx1, sy1)};
            std::uint8_t* o = out + 3 * x;
            for (int k = 0; k < 3; ++k) {
                int sum = 0;
                for (std::uint32_t c : p)
                    sum += int((c >> (8 * k)) & 0xFF);
                o[2 - k] = std::uint8_t((sum + 2) >> 2);  // blue, green, red in memory
            }
        }
    }
}

// Rows are split over a few threads: the first level of a large picture is most of the work.
void ReduceParallel(const TmcmImage& source, TmcmImage& target, const QRect& area)
{
    const int rows = area.height();
    // Threads are used only above 2^20 pixels. hardware_concurrency may report 0, which the clamp
    // turns into 1.
    const int threads = rows * area.width() > (1 << 20) ? int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) : 1;
    if (threads == 1) {
        ReduceRows(source, target, area.left(), area.right() + 1, area.top(), area.bottom() + 1);
        return;
    }
    std::vector<std::thread> workers;
    // Bands are ceil(rows / threads) high: 10 rows over 4 threads give 3, 3, 3 and 1. With 5 rows,
    // step 2 yields bands 0-2, 2-4 and 4-5, and the fourth band is empty, so the loop breaks.
    const int step = (rows + threads - 1) / threads;
    for (int i = 0; i < threads; ++i) {
        const int y0 = area.top() + i * step, y1 = std::min(area.bottom() + 1, y0 + step);
        if (y0 >= y1)
            break;
        // Bands are disjoint rows of the target, so the threads need no lock. The lambda holds
        // references, which the joins below keep valid.
        workers.emplace_back([&, y0, y1] { ReduceRows(source, target, area.left(), area.right() + 1, y0, y1); });
    }
    for (std::thread& t : workers)
        t.join();
}

// A read-only QImage over the rectangle of the picture, sharing its rows.
QImage WrapRegion(const TmcmImage& picture, const QRect& r)
{
    const QImage& image = picture.Image();
    // The view points into the picture's own memory, so it is usable only while the picture stays
    // alive and unchanged.
    const uchar* first = image.constBits() + qsizetype(r.top()) * image.bytesPerLine() +
                         qsizetype(r.left()) * (image.depth() / 8);
    QImage::Format format = image.format();
    if (picture.ImageFormat() == IF_GREY8)
        format = QImage::Format_Grayscale8;  // the grey palette is the identity
    QImage part(first, r.width(), r.height(), image.bytesPerLine(), format);
    // An indexed view needs the picture's colour table to map its bytes to colours.
    if (format == QImage::Format_Indexed8)
        part.setColorTable(image.colorTable());
    return part;
}

}  // namespace

void TImagePyramid::Build(const TmcmImage& picture)
{
    // Each level is reduced from the previous level, not from the picture. For example, 1000x600
    // gives 500x300 and then 250x150, where the loop stops.
    levels_.clear();
    const TmcmImage* source = &picture;
    while (!source->IsEmpty() && std::max(source->Width(), source->Height()) > 256) {
        // Not cleared first: the reduction writes every pixel, and a cleared level would touch its
        // memory twice.
        const bool grey = LevelFormat(*source) == IF_GREY8;
        // Halving rounds up, so an odd last row or column still gets a target pixel of its own.
        QImage rows((source->Width() + 1) / 2, (source->Height() + 1) / 2,
                    grey ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
        auto level = std::make_unique<TmcmImage>();
        // Levels made so far are kept, so the pyramid may just be shorter.
        if (rows.isNull() || !level->FromQImage(std::move(rows)))
            break;  // no memory: views fall back on the picture
        ReduceParallel(*source, *level, QRect(0, 0, level->Width(), level->Height()));
        source = level.get();
        levels_.push_back(std::move(level));
    }
}

void TImagePyramid::Update(const TmcmImage& picture, const QRect& pixels)
{
    QRect area = pixels;
    const TmcmImage* source = &picture;
    for (auto& level : levels_) {
        // Both corners are halved downwards, so every target pixel whose 2x2 block touches the
        // change is redone: columns 5..8 become 2..4.
        area = QRect(QPoint(area.left() / 2, area.top() / 2), QPoint(area.right() / 2, area.bottom() / 2))
                   .intersected(QRect(0, 0, level->Width(), level->Height()));
        if (area.isEmpty())
            return;
        ReduceParallel(*source, *level, area);
        source = level.get();
    }
}

const TmcmImage* TImagePyramid::Level(int k) const
{
    // Level k is stored at index k - 1, so level 1 is the half-size copy.
    return k >= 1 && k <= int(levels_.size()) ? levels_[size_t(k - 1)].get() : nullptr;
}

double TImagePyramid::MemoryBytes() const
{
    double bytes = 0.0;
    for (const auto& level : levels_)
        bytes += double(level->LineBytes()) * level->Height();
    return bytes;
}

const TmcmImage* TImagePyramid::SourceFor(const TmcmImage& picture, int width, int height) const
{
    const TmcmImage* best = &picture;
    for (const auto& level : levels_) {
        // Levels only get smaller, so the first level too small in either side ends the search.
        if (level->Width() < width || level->Height() < height)
            break;
        best = level.get();
    }
    return best;
}

std::unique_ptr<TmcmImage> ReducedPicture(const TmcmImage& picture, const TImagePyramid* pyramid, int width,
                                          int height)
{
    // ResizeImage then resamples from the chosen source to the exact size.
    if (picture.IsEmpty() || width < 1 || height < 1)
        return nullptr;
    const TmcmImage* source = pyramid ? pyramid->SourceFor(picture, width, height) : &picture;
    return ResizeImage(source, width, height);
}

void RenderPictureView(QPainter& painter, const TmcmImage& picture, const TImagePyramid* pyramid, double scale,
                       const QRect& target)
{
    if (picture.IsEmpty() || !(scale > 0.0) || target.isEmpty())
        return;
    // The level whose reduction 2^k is the largest not above 1 / scale.
    int k = 0;
    const TmcmImage* source = &picture;
    if (pyramid && scale < 1.0) {
        // For scale 0.3, log2(3.33) = 1.74 gives level 1. For scale 0.25 the result is exactly 2,
        // and the 1e-9 keeps a rounding error such as 1.9999999 from choosing level 1. Levels
        // beyond LevelCount are not used.
        k = std::min(int(std::floor(std::log2(1.0 / scale) + 1e-9)), pyramid->LevelCount());
        if (k > 0)
            source = pyramid->Level(k);
    }
    // For example, scale 0.3 on level 1 gives r = 0.6.
    const double r = scale * double(1 << k);  // display units per source pixel
    const QRect bounds(0, 0, source->Width(), source->Height());
    // Dividing the inclusive target corners by r and flooring them gives every source pixel that
    // the target touches.
    const QRect pixels = QRect(QPoint(int(std::floor(target.left() / r)), int(std::floor(target.top() / r))),
                               QPoint(int(std::floor(target.right() / r)), int(std::floor(target.bottom() / r))))
                             .intersected(bounds);
    if (pixels.isEmpty())
        return;
    const QImage part = WrapRegion(*source, pixels);
    // Each source pixel is placed at a whole multiple of r, so partial redraws line up with a full
    // one.
    const QRectF where(pixels.left() * r, pixels.top() * r, pixels.width() * r, pixels.height() * r);
    painter.save();
    // Smoothing is applied only when shrinking, so enlarged pixels stay sharp blocks. save and
    // restore give the caller its painter settings back.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, r < 1.0);
    painter.drawImage(where, part);
    painter.restore();
}
