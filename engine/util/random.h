#pragma once
// Random numbers, all drawn from one process-wide MT19937 generator seeded with 5489.
#include <cstdint>

#include "engine/math/mersenne_twister.h"
#include "engine/math/vector.h"

namespace Zarnith {

MersenneTwister& RandomGenerator();

// Uniform in [0, max) (for a negative max, in (max, 0]); never max itself.
float Rnd(float max);
// The value Rnd gives for one 32-bit draw.
float RndScale(uint32_t draw, float max);
// Uniform in [0, n); 0 when n is not positive.
int RndI(int n);
// Uniform in [x - j·x, x + j·x).
float RndJitt(float x, float j);
// Uniform point of the disc of radius r.
znVector2 RndCircle(float r);

}  // namespace Zarnith
