/*
 * Builds pictures with predictable pixels in grey, RGB and palette formats, and an image record
 * that wraps a grey picture. It also holds a scope guard that installs a size-refusal hook through
 * SetImageCreationRefusal and removes it again on destruction, counting refusals in a shared
 * atomic.
 */
#include "PictureMakers.h"

#include "PixelAccess.h"
#include "Transform2D.h"

#include <cstdint>
#include <vector>

std::unique_ptr<TmcmImage> MakeGreyPicture(int width, int height)
{
    auto picture = std::make_unique<TmcmImage>(width, height, IF_GREY8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->ScanLine(y)[x] = std::uint8_t((x + y) & 0xFF);
    return picture;
}

std::unique_ptr<TmcmImage> MakeColourPicture(int width, int height)
{
    auto picture = std::make_unique<TmcmImage>(width, height, IF_RGB24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->SetPixel(x, y, TColor(x & 0xFF) | (TColor(y & 0xFF) << 8) | (0x40u << 16));
    return picture;
}

std::unique_ptr<TmcmImage> MakePalettePicture(int width, int height)
{
    auto picture = std::make_unique<TmcmImage>(width, height, IF_PAL8);
    std::vector<std::uint32_t> colours(256, 0);
    for (std::uint32_t k = 0; k < 64; ++k)
        colours[k] = k | ((100 + k) << 8) | ((129 + 2 * k) << 16);
    picture->SetPalette(colours);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->ScanLine(y)[x] = std::uint8_t(x % 64);
    return picture;
}

std::unique_ptr<TmcmImage> ScrambledPalettePicture(const TmcmImage& grey)
{
    auto picture = std::make_unique<TmcmImage>(grey.Width(), grey.Height(), IF_PAL8);
    std::vector<std::uint32_t> colours(256);
    for (int g = 0; g < 256; ++g)
        colours[std::size_t(g * 97 % 256)] = GreyColor(g);
    picture->SetPalette(colours);
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x)
            picture->ScanLine(y)[x] = std::uint8_t(GetGreyPixel(grey, x, y) * 97 % 256);
    return picture;
}

std::unique_ptr<TImageRecord> MakeImage(int number, int width, int height)
{
    auto image = std::make_unique<TImageRecord>();
    image->ImageNumber = number;
    image->ImageFile = QStringLiteral("image%1.png").arg(number);
    image->Picture = MakeGreyPicture(width, height);
    image->Orientation.Interior.Sx = width;
    image->Orientation.Interior.Sy = height;
    SetTransform2D(image->Orientation.ImageToPixel, 0, 1, 0, 0, 0, 1, 0, 0);
    return image;
}

RefusedPictureSize::RefusedPictureSize(int width, int height, int only)
{
    // The lambda holds its own handle on the shared counter and a mutable count of matching
    // requests. A size that does not match returns false before that count changes.
    SetImageCreationRefusal([width, height, only, refused = refused_, seen = 0](int w, int h) mutable {
        if (w != width || h != height)
            return false;
        // With only 2, the first matching request raises seen to 1 and passes, the second reaches
        // 2 and is refused, and later ones pass again.
        if (only > 0 && ++seen != only)
            return false;
        ++*refused;
        return true;
    });
}

// An empty function removes the hook, so pictures created after the guard ends are made normally.
RefusedPictureSize::~RefusedPictureSize() { SetImageCreationRefusal({}); }
