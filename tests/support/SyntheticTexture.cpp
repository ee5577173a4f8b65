/*
 * Builds a texture as the mean plus twelve sine plane waves drawn from a seeded generator, so a
 * seed always gives the same texture. MakePicture samples any such function at integer pixel
 * positions, rounding and clamping each value into a byte.
 */
#include "SyntheticTexture.h"

#include "PixelAccess.h"

#include <cmath>
#include <numbers>
#include <random>

SmoothTexture::SmoothTexture(unsigned seed, double mean, double amplitude) : mean_(mean)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const int n = 12;
    for (int k = 0; k < n; ++k) {
        const double angle = unit(random) * std::numbers::pi;
        const double period = 7 + 9 * unit(random);
        // A period of 7 to 16 pixels gives a wave number of 2π over the period. The angle is drawn
        // in [0, π), and each weight is amplitude / 12, so the weights sum to the amplitude.
        const double f = 2 * std::numbers::pi / period;
        waves_.push_back({f * std::cos(angle), f * std::sin(angle), unit(random) * 2 * std::numbers::pi,
                          amplitude / n});
    }
}

double SmoothTexture::operator()(double x, double y) const
{
    double v = mean_;
    for (const Wave& w : waves_)
        v += w.weight * std::sin(w.kx * x + w.ky * y + w.phase);
    return v;
}

std::unique_ptr<TmcmImage> MakePicture(int width, int height, const std::function<double(double, double)>& value)
{
    auto image = CreateImage(IF_GREY8, width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetGreyPixel(*image, x, y, std::uint8_t(ClampToByte(RoundPixel(value(x, y)))));
    return image;
}
