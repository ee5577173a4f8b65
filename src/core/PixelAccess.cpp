/*
 * Makes, copies, crops, pastes, resamples, saves and samples program pictures. CreateImage checks
 * the data size against kMaxImageDataSize and asks an optional refusal hook, set by
 * SetImageCreationRefusal, before it allocates; CreateImageAs goes through it too. Palette
 * pictures get their palette copied before any fill. They are interpolated through their palette
 * colours, and OperatorPicture gives analysis code a grey copy of them instead of raw indices.
 */
#include "PixelAccess.h"

#include "ImageIO.h"

#include <QRect>

// Bytes of pixel data, counted in 64 bits so the product cannot overflow int. RGB24 takes four
// bytes a pixel: 1000 x 500 gives 2,000,000. IF_NONE and any other format give 0.
std::int64_t ImageDataSize(TmcmImageFormat format, int width, int height) {
    const std::int64_t pixels = std::int64_t(width) * std::int64_t(height);
    // A palette picture holds one byte a pixel like grey; counted as 0 it escaped every size limit.
    if (format == IF_GREY8 || format == IF_PAL8) return pixels;
    if (format == IF_RGB24) return 4 * pixels;
    return 0;
}

namespace {
// A function-local static, so the hook exists on first use; it starts empty, and then nothing is
// refused.
std::function<bool(int, int)>& imageCreationRefusal() {
    static std::function<bool(int, int)> refuse;
    return refuse;
}
}  // namespace

QString NoImageMemoryText(int width, int height) {
    return QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(width).arg(height);
}

// An empty function removes the hook again.
void SetImageCreationRefusal(std::function<bool(int width, int height)> refuse) {
    imageCreationRefusal() = std::move(refuse);
}

// nullptr when the format is IF_NONE, the size exceeds the limit, the hook refuses, or Create
// fails. A zero fill calls no Fill.
std::unique_ptr<TmcmImage> CreateImage(TmcmImageFormat format, int width, int height, TColor fill) {
    if (format == IF_NONE || double(ImageDataSize(format, width, height)) > kMaxImageDataSize) return nullptr;
    if (const auto& refuse = imageCreationRefusal(); refuse && refuse(width, height)) return nullptr;
    auto image = std::make_unique<TmcmImage>();
    if (!image->Create(width, height, format)) return nullptr;
    if (fill != 0) image->Fill(fill);
    return image;
}

// A picture of one byte a pixel is made with fill 0, so any fill comes after its palette. A PAL8
// picture is always filled, even with 0.
std::unique_ptr<TmcmImage> CreateImageAs(const TmcmImage& like, int width, int height, TColor fill) {
    const bool palette = like.BytesPerPixel() == 1;
    auto image = CreateImage(like.ImageFormat(), width, height, palette ? 0 : fill);
    if (!image || !palette) return image;
    // The palette first: filled under the grey one, the background took another entry's colour.
    image->SetPalette(like.Palette());
    if (fill != 0 || like.ImageFormat() == IF_PAL8) image->Fill(fill);
    return image;
}

// Method 0 takes the nearest pixel, 1 is bilinear over the 2 x 2 pixels from (c, r), and any other
// value is cubic over columns c-1 to c+2 and rows r-1 to r+2. For bilinear at x 2.25, y 3.5: c 2,
// r 3, fx 0.25, fy 0.5, which gives weights 0.375, 0.125, 0.375 and 0.125.
TColor InterpolatePalettePixel(const TmcmImage& image, double x, double y, int method) {
    const std::vector<std::uint32_t>& palette = image.Palette();
    const int c = int(x), r = int(y);
    // The pixel whose centre is nearest, as for grey and colour pictures.
    if (method == 0) return palette[image.ScanLine(int(y + 0.5))[int(x + 0.5)]];
    // Channel k (0 red, 1 green, 2 blue) of pixel (c + i, r + j).
    const auto channel = [&](int i, int j, int k) {
        return pixel_detail::Byte(std::uint8_t(palette[image.ScanLine(r + j)[c + i]] >> (8 * k)));
    };
    int rgb[3];
    if (method == 1) {
        const double fx = x - c, fy = y - r;
        const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
        for (int k = 0; k < 3; ++k)
            rgb[k] = pixel_detail::RoundByteMean(w00 * channel(0, 0, k) + w10 * channel(1, 0, k) +
                                                 w01 * channel(0, 1, k) + w11 * channel(1, 1, k));
    } else {
        double wx[4], wy[4];
        pixel_detail::CubicWeights(x - c, wx);
        pixel_detail::CubicWeights(y - r, wy);
        for (int k = 0; k < 3; ++k) {
            double sum = 0;
            for (int j = 0; j < 4; ++j) {
                const double row = wx[0] * channel(-1, j - 1, k) + wx[1] * channel(0, j - 1, k) +
                                   wx[2] * channel(1, j - 1, k) + wx[3] * channel(2, j - 1, k);
                sum += wy[j] * row;
            }
            rgb[k] = pixel_detail::ClampTruncate(sum);
        }
    }
    // Packed with red in the low byte, then green, then blue, as the palette entries are read.
    return TColor(rgb[0]) | (TColor(rgb[1]) << 8) | (TColor(rgb[2]) << 16);
}

// A blank picture of the same size, in the given format or else the image's own. Pixels are not
// copied. nullptr for a missing or empty image.
std::unique_ptr<TmcmImage> CreateImageLike(const TmcmImage* image, TmcmImageFormat format) {
    if (!image || image->IsEmpty()) return nullptr;
    if (format == IF_NONE) format = image->ImageFormat();
    auto like = std::make_unique<TmcmImage>();
    if (!like->Create(image->Width(), image->Height(), format)) return nullptr;
    // Create gave the grey palette; a palette picture takes the image's palette.
    if (format == IF_PAL8 && image->ImageFormat() != IF_RGB24) like->SetPalette(image->Palette());
    return like;
}

void CopyImage(const TmcmImage* source, TmcmImage* target) {
    if (!source || !target) return;
    target->Assign(*source);
}

std::unique_ptr<TmcmImage> CloneImage(const TmcmImage* image) {
    if (!image) return nullptr;
    auto clone = std::make_unique<TmcmImage>();
    if (!clone->Assign(*image)) return nullptr;
    clone->SetModified(true);
    return clone;
}

// The rectangle is clipped to the source. For an 8 x 8 source, (-5, -5) to (9, 9) becomes (0, 0)
// to (7, 7): an 8 x 8 copy.
void CropImage(const TmcmImage* source, TmcmImage* target, const QRect& rect) {
    if (!source || !target) return;
    const int left = std::max(rect.left(), 0), top = std::max(rect.top(), 0);
    const int right = std::min(rect.right(), source->Width() - 1);
    const int bottom = std::min(rect.bottom(), source->Height() - 1);
    source->CopyRegion(*target, left, top, right - left + 1, bottom - top + 1);
}

void PasteImage(const TmcmImage* source, TmcmImage* target, const QRect& rect) {
    if (!source || !target || source->IsEmpty()) return;
    // The target takes the source's format before the paste. A negative position is moved to 0.
    target->ConvertTo(source->ImageFormat());
    target->Paste(*source, std::max(rect.left(), 0), std::max(rect.top(), 0));
}

// Source pixels that fall outside the target are skipped, row by row and column by column.
void CopyPixelsAt(const TmcmImage* source, TmcmImage* target, int x0, int y0) {
    if (!source || !target) return;
    // Copied into itself, a shifted picture would read pixels it had already overwritten.
    if (source == target) {
        TmcmImage copy;
        if (copy.Assign(*source)) CopyPixelsAt(&copy, target, x0, y0);
        return;
    }
    for (int i = 0; i < source->Height(); ++i) {
        const int y = y0 + i;
        if (y < 0 || y >= target->Height()) continue;
        for (int j = 0; j < source->Width(); ++j) {
            const int x = x0 + j;
            if (x >= 0 && x < target->Width()) target->SetPixel(x, y, source->Pixel(j, i));
        }
    }
}

// Width and height count both edges, so QRect(0, 0, 100, 50) gives 100 x 50. A rectangle of a
// single column or row is refused. Going from 2000 to 150 wide (ratio 0.075), the picture first
// becomes 100 wide. If that step fails, the second resize starts from the original.
std::unique_ptr<TmcmImage> ResampleImage(const TmcmImage* image, const QRect& rect, int mode) {
    if (!image || image->IsEmpty() || rect.left() >= rect.right() || rect.top() >= rect.bottom()) return nullptr;
    const int width = rect.right() - rect.left() + 1, height = rect.bottom() - rect.top() + 1;
    TmcmImageTransform transform;
    transform.SetSourceImage(image);
    // A strong reduction in one step would skip most pixels: a twentieth first smooths them in.
    TmcmImage reduced;
    if (double(width) / image->Width() < 0.1) {
        transform.SetResultImage(&reduced);
        transform.SetResultSize(image->Width() / 20, image->Height() / 20);
        if (transform.Resize(mode) == 0) transform.SetSourceImage(&reduced);
    }
    auto result = std::make_unique<TmcmImage>();
    transform.SetResultImage(result.get());
    transform.SetResultSize(width, height);
    if (transform.Resize(mode) != 0) return nullptr;
    return result;
}

// Always mode 1.
std::unique_ptr<TmcmImage> ResizeImage(const TmcmImage* image, int width, int height) {
    return ResampleImage(image, QRect(0, 0, width, height), 1);
}

// -1 without an image; otherwise the status of WriteImageFile with the image's own file format,
// compression and quality.
int SaveImageFile(const TmcmImage* image, const QString& fileName) {
    if (!image) return -1;
    return WriteImageFile(fileName, *image, image->FileFormat(), image->Compression(), image->Quality());
}

// 0 for a point outside the picture.
int GetGreyValue(const TmcmImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return 0;
    return ColorToGrey(image.Pixel(x, y));
}

// Any picture but PAL8 is returned as it is. Otherwise grey owns the grey copy, so the caller
// keeps grey alive while it uses the result. When the copy or conversion fails, an empty picture
// is returned, not the palette one.
const TmcmImage* OperatorPicture(const TmcmImage* image, std::unique_ptr<TmcmImage>& grey) {
    if (!image || image->ImageFormat() != IF_PAL8) return image;
    // Palette indices read as grey values gave wrong centroids, ellipses and matches.
    grey = std::make_unique<TmcmImage>();
    if (!grey->Assign(*image) || !grey->ConvertTo(IF_GREY8)) grey = std::make_unique<TmcmImage>();
    return grey.get();
}

