#include "engine/resource/tokens.h"

#include "engine/io/stream.h"

namespace Zarnith {

bool TokenReader::CanHold(uint64_t count, uint64_t tokens_each) const {
  uint64_t left = src_.size - src_.pos;
  // The last token may end at the end of the data, without a separator.
  return count * tokens_each <= (left + 1) / 2;
}

bool ReadWholeStream(ReadStream* s, std::vector<uint8_t>& out, uint32_t max_size) {
  uint32_t size = s->GetSize();
  if (size > max_size) return false;
  out.resize(size);
  return size == 0 || s->Read(size, out.data()) == size;
}

}  // namespace Zarnith
