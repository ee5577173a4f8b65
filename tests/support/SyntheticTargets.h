// Synthetic pictures with known answers for the measuring-operator tests: straight blurred edges and
// coded ring targets, rendered by area (pixel (x, y) covers x - 0.5 .. x + 0.5 about its centre).
#pragma once

#include "PixelAccess.h"

#include <QString>

#include <cmath>
#include <functional>
#include <memory>

// Fraction of a unit step blurred by a Gaussian of sigma at signed distance d (positive inside).
inline double BlurredStep(double d, double sigma)
{
    return sigma > 0 ? 0.5 * std::erfc(-d / (sigma * std::sqrt(2.0))) : (d > 0 ? 1.0 : d < 0 ? 0.0 : 0.5);
}

// An 8-bit picture whose pixel value is outside + (inside - outside) times the mean of the cover
// function over sub x sub points of the pixel.
inline std::unique_ptr<TmcmImage> RenderByArea(int width, int height, int inside, int outside, int sub,
                                               const std::function<double(double, double)>& cover)
{
    auto image = CreateImage(IF_GREY8, width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            for (int j = 0; j < sub; ++j)
                for (int i = 0; i < sub; ++i)
                    sum += cover(x - 0.5 + (i + 0.5) / sub, y - 0.5 + (j + 0.5) / sub);
            const double v = outside + (inside - outside) * sum / (sub * sub);
            SetGreyPixel(*image, x, y, std::uint8_t(ClampToByte(RoundPixel(v))));
        }
    return image;
}

// A bright disc of radius r at (cx, cy) inside a ring from 2 r to 3 r of twelve segments, segment k
// from angle rotation + k 30 degrees (image axes, y down) bright where bits[k] is '1'.
inline std::unique_ptr<TmcmImage> CodedTarget(int size, double cx, double cy, double r, const QString& bits,
                                              double rotation)
{
    const int n = int(bits.size());
    return RenderByArea(size, size, 230, 30, 4, [&](double x, double y) {
        const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
        if (d <= r)
            return 1.0;
        if (d < 2 * r || d > 3 * r)
            return 0.0;
        double a = std::atan2(dy, dx) - rotation;
        a -= 2 * M_PI * std::floor(a / (2 * M_PI));
        const int k = std::min(n - 1, int(a / (2 * M_PI / n)));
        return bits[k] == QLatin1Char('1') ? 1.0 : 0.0;
    });
}
