#include "PictureMakers.h"

#include "Transform2D.h"

#include <cstdint>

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
