#include "Noise.h"

#include "CameraRecord.h"
#include "Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Far more than any sensible truncation needs (k = 0.01 takes about 100 draws on average).
constexpr int MaxDraws = 10000;

// Uniform in (0, 1): the logarithm of Box-Muller must not see 0.
double positiveUniform()
{
    double u = RandomUniform();
    while (u <= 0.0)
        u = RandomUniform();
    return u;
}

double draw(bool gaussian, double sigma)
{
    if (gaussian) {
        const double u = positiveUniform();
        const double u2 = RandomUniform();
        return sigma * std::sin(2.0 * std::numbers::pi * u2) * std::sqrt(-2.0 * std::log(u));
    }
    return sigma * 2.0 * (0.5 - RandomUniform());
}

}  // namespace

double RandomError(bool random, bool gaussian, double sigma, double k)
{
    if (!random)
        return sigma;
    double e = draw(gaussian, sigma);
    if (k == 0.0)
        return e;
    // A negative sigma or k describes the same band as its magnitude; taken literally the test
    // below could never hold.
    const double band = std::abs(sigma) * std::abs(k);
    for (int n = 1; n < MaxDraws && !(std::abs(e) <= band); ++n)
        e = draw(gaussian, sigma);
    if (!(std::abs(e) <= band) && !std::isnan(e))
        e = std::clamp(e, -band, band);
    return e;
}

double AddNoise(const NoiseSetting& setting, bool random, bool gaussian, double value, double k)
{
    if (!setting.Active)
        return value;
    return value + RandomError(random, gaussian, setting.Value, k);
}

void AddNoiseToInterior(InteriorOrientation& io)
{
    const FunctionParameters& f = FunctionSettings;
    const double k = f.MaxSigmaLevel;
    io.Ck = AddNoise(f.PrincDistNoise, true, true, io.Ck, k);
    io.Xh = AddNoise(f.PrincPtXNoise, true, true, io.Xh, k);
    io.Yh = AddNoise(f.PrincPtYNoise, true, true, io.Yh, k);
    io.A1 = AddNoise(f.A1Noise, true, true, io.A1, k);
    io.A2 = AddNoise(f.A2Noise, true, true, io.A2, k);
    io.A3 = AddNoise(f.A3Noise, true, true, io.A3, k);
    io.B1 = AddNoise(f.B1Noise, true, true, io.B1, k);
    io.B2 = AddNoise(f.B2Noise, true, true, io.B2, k);
    io.C1 = AddNoise(f.C1Noise, true, true, io.C1, k);
    io.C2 = AddNoise(f.C2Noise, true, true, io.C2, k);
}
