#pragma once
// A smooth random texture given as a function of continuous position, so that pictures of it can be
// made under any known geometric and radiometric transformation.

#include "TmcmImage.h"

#include <functional>
#include <memory>

class SmoothTexture {
public:
    // Sum of waves of periods 7 to 16 pixels in random directions; amplitude is the largest
    // departure from the mean grey value.
    explicit SmoothTexture(unsigned seed, double mean = 128, double amplitude = 90);
    double operator()(double x, double y) const;

private:
    struct Wave {
        double kx, ky, phase, weight;
    };
    std::vector<Wave> waves_;
    double mean_;
};

// An 8-bit picture whose pixel (x, y) is the value rounded and clamped.
std::unique_ptr<TmcmImage> MakePicture(int width, int height, const std::function<double(double, double)>& value);
