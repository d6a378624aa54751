#pragma once
// The MT19937 generator (reference seeding and tempering). The package and save pads and the
// engine's random helpers all draw from it, so its sequence is part of our file formats.
#include <cstdint>
#include <random>

namespace Zarnith {

class MersenneTwister {
 public:
  explicit MersenneTwister(uint32_t seed = 5489u) : engine_(seed) {}

  void init_genrand(uint32_t seed) { engine_.seed(seed); }
  uint32_t genrand_int32() { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

}  // namespace Zarnith
