#pragma once
// A 20-megapixel grey picture holding 1,000 bright discs (radius 3..8, one per cell of a 40 x 25
// grid) and, per disc, a click up to a pixel off its centre: the target field of the measuring
// operator benchmarks.

#include "Histograms.h"
#include "PixelAccess.h"

#include <memory>
#include <random>
#include <vector>

namespace benchtargets {

constexpr int kWidth = 5472;  // 20.0 megapixels
constexpr int kHeight = 3648;
constexpr int kTargets = 1000;

struct Field {
    std::unique_ptr<TmcmImage> image;
    std::vector<ImagePointRecord> clicks;
};

inline const Field& TargetField()
{
    static const Field field = [] {
        Field f;
        f.image = CreateImage(IF_GREY8, kWidth, kHeight, GreyColor(30));
        std::mt19937 random(17);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const int cellW = kWidth / 40, cellH = kHeight / 25;
        for (int k = 0; k < kTargets; ++k) {
            const double cx = (k % 40 + 0.5) * cellW + unit(random), cy = (k / 40 + 0.5) * cellH + unit(random);
            const double r = 3 + 5 * unit(random);
            int c0 = 0, c1 = 0;
            DrawTargetPattern(f.image.get(), tpEllipse, cx, cy, r, r, 0.0, GreyColor(30), GreyColor(30),
                              GreyColor(230), c0, c1);
            ImagePointRecord click;
            click.X = cx - 0.5 + 2 * unit(random) - 1;
            click.Y = cy - 0.5 + 2 * unit(random) - 1;
            f.clicks.push_back(click);
        }
        return f;
    }();
    return field;
}

}  // namespace benchtargets
