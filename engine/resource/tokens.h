#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/textcodec.h"

namespace Zarnith {

class ReadStream;

// The text encoding read from bytes in memory for files that must not stop the program:
// every malformed or missing token is a false result, never a check failure.
class TokenReader {
 public:
  TokenReader(const uint8_t* data, size_t size) : src_{data, size} {}

  bool ReadI32(int32_t& out) { return decoder_.ReadI32(out) == nullptr; }
  bool ReadU32(uint32_t& out) { return decoder_.ReadU32(out) == nullptr; }
  bool ReadF32(float& out) { return decoder_.ReadF32(out) == nullptr; }
  bool ReadStr(std::string& out) { return decoder_.ReadStr(out) == nullptr; }

  // Whether `count` items of `tokens_each` tokens each could still fit in what is left:
  // a token takes at least one byte and a separator. Guards counts before allocating.
  bool CanHold(uint64_t count, uint64_t tokens_each) const;

 private:
  struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool comments = true;
    const char* eof_text = "end of data";
    const char* open_quote_text = "c == '\"'";
    int Get() { return pos < size ? data[pos++] : -1; }
  };

  Source src_;
  TextDecoder<Source> decoder_{src_};
};

// Reads the whole of a binary stream; false when it is unreadable or larger than max_size.
bool ReadWholeStream(ReadStream* s, std::vector<uint8_t>& out, uint32_t max_size);

}  // namespace Zarnith
