#pragma once
// Random errors for the simulations: uniform or Gaussian draws, optionally truncated at k sigma,
// added to values and to a camera's interior orientation. Draws come from the program's one
// generator (Random.h), so a seeded test repeats them.

#include "Settings.h"

struct InteriorOrientation;

// A switchable standard deviation: Active is the switch, Value the sigma.
using NoiseSetting = OptionalValue;

// Without random the error is sigma itself. Otherwise a draw: Gaussian sigma * sin(2 pi u2) *
// sqrt(-2 ln u), or uniform in [-sigma, sigma]; with k > 0 it is drawn again until |e| <= |sigma| k.
// The number of draws is bounded; should the bound be reached the last draw is clipped to the band.
double RandomError(bool random, bool gaussian, double sigma, double k);
// value + RandomError(random, gaussian, setting's sigma, k) when the setting is active, else value.
double AddNoise(const NoiseSetting& setting, bool random, bool gaussian, double value, double k);
// Gaussian noise of the program's settings (FunctionSettings) on Ck, Xh, Yh, A1-A3, B1, B2, C1, C2,
// truncated at MaxSigmaLevel.
void AddNoiseToInterior(InteriorOrientation& io);
