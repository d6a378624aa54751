/*
 * Assembles and splits 32-bit values by shifts, so the stored byte order does not depend on the
 * host's.
 */
#pragma once
// Little-endian binary encoding helpers.
#include <cstdint>
#include <cstring>

namespace Zarnith {

inline uint32_t LoadU32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline void StoreU32(uint8_t* b, uint32_t v) {
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}

inline uint32_t F32ToBits(float v) {
  uint32_t u;
  // Copying the bytes keeps the exact bit pattern and avoids an aliasing pointer cast.
  std::memcpy(&u, &v, 4);
  return u;
}

inline float BitsToF32(uint32_t u) {
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

}  // namespace Zarnith
