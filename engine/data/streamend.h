#pragma once
#include "engine/io/memorystream.h"

namespace Zarnith {

// Whether a reader looping on a count taken from the data should stop: the stream failed, or
// (a memory stream) has no byte left.
inline bool StreamExhausted(const ReadStream* s) {
  if (s->Failure()) return true;
  const MemoryStream* memory = dynamic_cast<const MemoryStream*>(s);
  return memory && memory->EOS();
}

}  // namespace Zarnith
