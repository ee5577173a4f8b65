#pragma once
// The program's one random generator (noise, simulations, random start values). Seeded from the
// clock at first use; tests seed it to make runs repeatable.
#include <random>

std::mt19937& ProgramRandom();
void SeedProgramRandom(unsigned seed);
// Uniform in [0, 1).
double RandomUniform();
