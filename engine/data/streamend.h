#pragma once
#include "engine/io/memorystream.h"

namespace Zarnith {

// File streams stop the program when read past their end; a memory stream yields zeros
// instead, so readers that loop on a count taken from the data must ask it where it ends.
inline bool StreamExhausted(const ReadStream* s) {
  const MemoryStream* memory = dynamic_cast<const MemoryStream*>(s);
  return memory && memory->EOS();
}

}  // namespace Zarnith
