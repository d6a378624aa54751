/*
 * Feeds arbitrary bytes to the dictionary's stream reader; whatever it accepts must copy through
 * Assign, or the run traps, and is then serialized. Refused input ends the run normally.
 */
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/data/dictionary.h"
#include "engine/io/memorystream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<Zarnith::MemoryStream> s(
      Zarnith::MemoryStream::FromBuffer(data, static_cast<uint32_t>(size)));
  Zarnith::MapDictionary d;
  if (d.FromStream(s.get())) {
    // What was accepted must survive its own round trip.
    Zarnith::MapDictionary copy;
    if (!Zarnith::IDictionary::Assign(&d, &copy)) __builtin_trap();
    d.Serialize();
  }
  return 0;
}
