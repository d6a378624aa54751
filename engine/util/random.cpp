/*
 * Scales 32-bit draws from one shared generator into the wanted ranges. Every draw advances the
 * same sequence, so adding, dropping or reordering calls changes later results. RndI with a
 * non-positive n draws nothing.
 */
#include "engine/util/random.h"

#include <cmath>

namespace Zarnith {

MersenneTwister& RandomGenerator() {
  static MersenneTwister generator(5489u);
  return generator;
}

float Rnd(float max) { return RndScale(RandomGenerator().genrand_int32(), max); }

float RndScale(uint32_t draw, float max) {
  double unit = static_cast<double>(draw) * (1.0 / 4294967296.0);
  float r = static_cast<float>(unit * max);
  // Rounding to float can land on max itself.
  if (r == max && max != 0) r = std::nextafter(max, 0.f);
  return r;
}

int RndI(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(RandomGenerator().genrand_int32() % static_cast<uint32_t>(n));
}

float RndJitt(float x, float j) { return x - j * x + Rnd(2 * j * x); }

znVector2 RndCircle(float r) {
  // Points of the square outside the unit circle are rejected, which keeps the density even; a
  // call therefore takes two draws per attempt.
  for (;;) {
    float u = Rnd(2) - 1;
    float v = Rnd(2) - 1;
    if (u * u + v * v <= 1) return znVector2(u * r, v * r);
  }
}

}  // namespace Zarnith
