#pragma once
// The 20-megapixel grey picture the image-kernel benchmarks share: noise smoothed over 3 x 3, so that
// windows correlate and corners show as in photographs. Made once per process.

#include "TmcmImage.h"

#ifdef TEVO_BENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#endif

#include <cstdint>
#include <vector>

namespace benchpicture {

constexpr int kWidth = 5472;  // 20.0 megapixels
constexpr int kHeight = 3648;

inline const TmcmImage& Textured()
{
    static const TmcmImage picture = [] {
        std::vector<std::uint8_t> noise(size_t(kWidth) * kHeight);
        std::uint32_t state = 2024;
        for (auto& v : noise) {
            state = state * 1664525u + 1013904223u;
            v = std::uint8_t(state >> 24);
        }
        TmcmImage p(kWidth, kHeight, IF_GREY8);
        p.SetGreyPalette();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int s = 0, n = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        const int xx = x + i, yy = y + j;
                        if (xx >= 0 && yy >= 0 && xx < kWidth && yy < kHeight) {
                            s += noise[size_t(yy) * kWidth + size_t(xx)];
                            ++n;
                        }
                    }
                p.ScanLine(y)[x] = std::uint8_t(s / n);
            }
        return p;
    }();
    return picture;
}

inline TmcmImage Cut(const TmcmImage& image, int left, int top, int width, int height)
{
    TmcmImage cut;
    image.CopyRegion(cut, left, top, width, height);
    return cut;
}

#ifdef TEVO_BENCH_WITH_OPENCV
// A header over the picture's rows, no copy.
inline cv::Mat AsMat(const TmcmImage& image)
{
    return cv::Mat(image.Height(), image.Width(), CV_8UC1, const_cast<std::uint8_t*>(image.ScanLine(0)),
                   size_t(image.LineBytes()));
}
#endif

}  // namespace benchpicture
