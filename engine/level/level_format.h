#pragma once
#include <cstdint>

namespace Zarnith {

// The level file: the level type read by the engine, then the version.
constexpr uint32_t kLevelType = 2;
constexpr uint32_t kLevelVersion = 10;       // written; read back to
constexpr uint32_t kOldestLevelVersion = 6;  // the oldest one still read

}  // namespace Zarnith
