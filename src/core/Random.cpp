/*
 * Keeps one mt19937 in a function-local static, seeded from the steady clock's tick count on first
 * use; all three functions draw from it.
 */
#include "Random.h"

#include <chrono>

namespace {
std::mt19937& generator()
{
    static std::mt19937 gen(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return gen;
}
}  // namespace

std::mt19937& ProgramRandom()
{
    return generator();
}

void SeedProgramRandom(unsigned seed)
{
    generator().seed(seed);
}

double RandomUniform()
{
    return std::generate_canonical<double, 53>(generator());
}
