/*
 * Checks RandomError and the noise helpers built on it. With the first flag off, RandomError
 * returns sigma unchanged. With it on, it draws a Gaussian or uniform value, and a nonzero k
 * limits the draw to a band of |k·sigma|. Each test starts from reset settings and the fixed seed
 * 12345, so the sample statistics and the seed search give the same numbers on every run. TearDown
 * resets the settings again, so a test that edits FunctionSettings cannot affect the next one.
 */
#include <gtest/gtest.h>

#include "CameraRecord.h"
#include "Noise.h"
#include "Random.h"
#include "Settings.h"

#include <cmath>
#include <limits>

namespace {
// Summary of one batch of draws; maxAbs is the largest magnitude seen, which is what the band
// checks compare against.
struct Stats {
    double mean = 0;
    double sd = 0;
    double maxAbs = 0;
};

// Draws n errors with randomness on and returns their mean, the population standard deviation
// sqrt(E[e²] − mean²) and the largest magnitude; n must be positive because both sums are divided
// by it.
Stats drawMany(int n, bool gaussian, double sigma, double k)
{
    double sum = 0, sum2 = 0, maxAbs = 0;
    for (int i = 0; i < n; ++i) {
        const double e = RandomError(true, gaussian, sigma, k);
        sum += e;
        sum2 += e * e;
        maxAbs = std::max(maxAbs, std::abs(e));
    }
    const double mean = sum / n;
    return {mean, std::sqrt(sum2 / n - mean * mean), maxAbs};
}

class NoiseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSettings();
        SeedProgramRandom(12345);
    }
    void TearDown() override { ResetSettings(); }
};
}  // namespace

TEST_F(NoiseTest, WithoutRandomTheErrorIsSigmaItself)
{
    // With the first flag off, sigma comes back exactly, whatever the distribution flag or factor,
    // a negative sigma included.
    EXPECT_EQ(RandomError(false, true, 0.25, 2), 0.25);
    EXPECT_EQ(RandomError(false, false, -0.5, 0), -0.5);
}

TEST_F(NoiseTest, DrawsFollowTheirDistributionAndTruncation)
{
    const double sigma = 2.0;
    // For 100000 draws with sigma 2, the standard error of the mean is 2/sqrt(100000) ≈ 0.0063, so
    // the 0.03 tolerance is about five standard errors.
    const Stats gauss = drawMany(100000, true, sigma, 0);
    EXPECT_NEAR(gauss.mean, 0.0, 0.03);
    EXPECT_NEAR(gauss.sd, sigma, 0.03);
    EXPECT_GT(gauss.maxAbs, 3 * sigma);  // untruncated: about 270 draws beyond 3 sigma

    // k = 2 bounds every draw by 2·2 = 4. The lower check at 3.8 shows that draws still reach
    // close to the edge of the band.
    const Stats truncated = drawMany(100000, true, sigma, 2);
    EXPECT_LE(truncated.maxAbs, 2 * sigma);
    EXPECT_GT(truncated.maxAbs, 1.9 * sigma);

    const Stats uniform = drawMany(100000, false, sigma, 0);
    EXPECT_LE(uniform.maxAbs, sigma);
    // This spread is that of a uniform draw over [−sigma, sigma]: sigma/sqrt(3) ≈ 1.155 for sigma
    // 2.
    EXPECT_NEAR(uniform.sd, sigma / std::sqrt(3.0), 0.02);
    EXPECT_NEAR(uniform.mean, 0.0, 0.02);
    // For uniform draws a factor of 0.5 narrows the band to 0.5·2 = 1.
    EXPECT_LE(drawMany(10000, false, sigma, 0.5).maxAbs, 0.5 * sigma);
}

TEST_F(NoiseTest, WithoutTruncationTheFirstDrawIsReturned)
{
    // Find a seed whose first Gaussian draw lies beyond 1 sigma: k = 0 must keep it, while k = 1
    // must reject it and draw again.
    for (unsigned seed = 1; seed < 100; ++seed) {
        SeedProgramRandom(seed);
        const double first = RandomError(true, true, 1.0, 0);
        if (std::abs(first) <= 1.0)
            continue;
        SeedProgramRandom(seed);
        // A factor of 1e9 makes the band too wide to reject anything, so after reseeding the first
        // draw comes back unchanged.
        EXPECT_EQ(RandomError(true, true, 1.0, 1e9), first);
        SeedProgramRandom(seed);
        const double truncated = RandomError(true, true, 1.0, 1);
        EXPECT_NE(truncated, first);
        EXPECT_LE(std::abs(truncated), 1.0);
        return;
    }
    // Reached only if none of the seeds 1 to 99 gives a first draw beyond 1.
    FAIL() << "no seed with a first draw beyond 1 sigma";
}

TEST_F(NoiseTest, OddArgumentsEndWithinTheBand)
{
    struct Case {
        bool gaussian;
        double sigma;
        double k;
    };
    // Each case's band is |sigma·k|, so a negative sigma or factor works by magnitude. A zero
    // sigma gives a band of zero that every draw must meet exactly.
    const Case cases[] = {
        {true, -0.5, 2},     // negative sigma: the band is 2 * 0.5
        {false, -0.5, 1},
        {true, 0.5, -2},     // negative factor
        {true, 0.0, 3},      // zero sigma gives zero
        {true, 1.0, 1e-12},  // a band hardly any draw hits
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 50; ++i) {
            const double e = RandomError(true, c.gaussian, c.sigma, c.k);
            // ASSERT stops at the first draw outside its band and prints that case's sigma and k.
            ASSERT_LE(std::abs(e), std::abs(c.sigma * c.k)) << c.sigma << " " << c.k;
        }
    }
    // A NaN sigma must come back as NaN.
    EXPECT_TRUE(std::isnan(RandomError(true, true, std::numeric_limits<double>::quiet_NaN(), 2)));
}

TEST_F(NoiseTest, AddNoiseOnlyWhenTheSettingIsOn)
{
    // Setting off: the value passes unchanged. Setting on with the second argument false: the
    // setting's value is added as is, 10 + 5 = 15.
    EXPECT_EQ(AddNoise(SetNoiseValue(false, 5.0), true, true, 10.0, 0), 10.0);
    EXPECT_EQ(AddNoise(SetNoiseValue(true, 5.0), false, true, 10.0, 0), 15.0);
    // With randomness on and k = 3, the value must move, but by no more than 3·0.1 = 0.3.
    const double noisy = AddNoise(SetNoiseValue(true, 0.1), true, true, 10.0, 3);
    EXPECT_NE(noisy, 10.0);
    EXPECT_LE(std::abs(noisy - 10.0), 0.3);
}

TEST_F(NoiseTest, InteriorGetsNoiseOfTheActiveSettingsOnly)
{
    // The checks below bound each shift by 3 times its sigma (0.03 for Ck, 3e-5 for B2), matching
    // this level of 3.
    FunctionSettings.MaxSigmaLevel = 3;
    FunctionSettings.PrincDistNoise = SetNoiseValue(true, 0.01);
    FunctionSettings.B2Noise = SetNoiseValue(true, 1e-5);
    FunctionSettings.A1Noise = SetNoiseValue(false, 1.0);
    InteriorOrientation io;
    io.Ck = -20;
    io.Xh = 0.1;
    io.A1 = 1e-4;
    io.B2 = 0;
    // Only PrincDistNoise and B2Noise are on. Xh has no setting here and A1's is off, so Xh, A1
    // and C1 must equal this copy afterwards.
    const InteriorOrientation before = io;
    AddNoiseToInterior(io);
    EXPECT_NE(io.Ck, before.Ck);
    EXPECT_LE(std::abs(io.Ck - before.Ck), 0.03);
    // B2 starts at zero, so a nonzero result shows that noise is added to a zero parameter too.
    EXPECT_NE(io.B2, 0.0);
    EXPECT_LE(std::abs(io.B2), 3e-5);
    EXPECT_EQ(io.Xh, before.Xh);
    EXPECT_EQ(io.A1, before.A1);
    EXPECT_EQ(io.C1, before.C1);
}
