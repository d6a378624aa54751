/*
 * Fallbacks for the optional positioned operations: a stream that lacks its own fails when called.
 */
#include "engine/io/stream.h"

#include "engine/core/check.h"

namespace Zarnith {

uint32_t ReadStream::ReadP(uint32_t, uint32_t, uint8_t*) {
  ZN_FAIL("!\"unsupported method\"");
}

bool ReadStream::Seek(uint32_t) {
  ZN_FAIL("!\"unsupported method\"");
}

}  // namespace Zarnith
