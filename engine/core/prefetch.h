#pragma once

namespace Zarnith {

// Asks for the first lines of an object a loop will reach soon: walks over tens of thousands
// of objects mostly wait for memory. Only a hint; a stale pointer is harmless here.
inline void PrefetchObject(const void* p) {
  constexpr int kLines = 4;
  const char* at = static_cast<const char*>(p);
  for (int k = 0; k < kLines; ++k) __builtin_prefetch(at + 64 * k);
}

}  // namespace Zarnith
