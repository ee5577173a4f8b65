#pragma once
// Pictures and image records of known pixels for the image tests.
#include "ImageRecord.h"
#include "TmcmImage.h"

#include <atomic>
#include <memory>

// A grey picture of the size, pixel value (x + y) mod 256.
std::unique_ptr<TmcmImage> MakeGreyPicture(int width, int height);
std::unique_ptr<TmcmImage> MakeColourPicture(int width, int height);
// A palette picture of 64 colours whose channels differ in range: index k = column mod 64, colour k
// red k, green 100 + k, blue 129 + 2k (over whole rows of 64 columns the means are 31.5, 131.5, 192).
std::unique_ptr<TmcmImage> MakePalettePicture(int width, int height);
// The grey picture as a palette picture whose indices are scrambled: index (97 g) mod 256 holds the
// grey g, so an operator that reads the indices as grey values sees another picture.
std::unique_ptr<TmcmImage> ScrambledPalettePicture(const TmcmImage& grey);

// An image record with a picture of that size and ImageToPixel the identity, not in any list.
std::unique_ptr<TImageRecord> MakeImage(int number, int width, int height);

// While it lives, CreateImage makes no picture of width x height, as when memory is short; the
// other sizes are made as usual. With only > 0, just the only-th picture of that size is refused.
class RefusedPictureSize {
public:
    RefusedPictureSize(int width, int height, int only = 0);
    ~RefusedPictureSize();
    RefusedPictureSize(const RefusedPictureSize&) = delete;
    RefusedPictureSize& operator=(const RefusedPictureSize&) = delete;
    // How many pictures were refused so far.
    int Refused() const { return *refused_; }

private:
    std::shared_ptr<std::atomic<int>> refused_ = std::make_shared<std::atomic<int>>(0);
};
