/*
 * Reseeding with the same value repeats both the uniform draws and the raw generator, and uniform
 * draws stay within [0, 1).
 */
#include <gtest/gtest.h>

#include "Random.h"

TEST(ProgramRandom, SeedingRepeatsTheSequence)
{
    SeedProgramRandom(42);
    const double a = RandomUniform();
    const auto b = ProgramRandom()();
    SeedProgramRandom(42);
    EXPECT_EQ(RandomUniform(), a);
    EXPECT_EQ(ProgramRandom()(), b);
    for (int i = 0; i < 1000; ++i) {
        const double u = RandomUniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}
