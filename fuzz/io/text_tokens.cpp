// The text tokenizer on arbitrary bytes: the first byte picks the grammar (with or without
// comments) and the order of value kinds; every read either succeeds or names a condition, and
// every float accepted reads back bit-exactly from what the writer makes of it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/io/textcodec.h"

namespace {

struct BytesSource {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool comments;
  const char* eof_text = "eof";
  const char* open_quote_text = "quote";
  int Get() { return pos < size ? data[pos++] : -1; }
};

// What the writer makes of an accepted float must read back to the same bits.
void CheckRoundTrip(float v) {
  std::string text;
  if (!Zarnith::EncodeTextF32(v, text)) __builtin_trap();
  BytesSource src{reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0, false};
  Zarnith::TextDecoder<BytesSource> dec(src);
  float back = 0;
  if (dec.ReadF32(back) || std::memcmp(&back, &v, sizeof v) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t plan = data[0];
  BytesSource src{data + 1, size - 1, 0, (plan & 0x80) != 0};
  Zarnith::TextDecoder<BytesSource> dec(src);
  for (unsigned step = 0; src.pos < src.size; ++step) {
    uint8_t u8;
    uint32_t u32;
    int32_t i32;
    float f32;
    std::string str;
    const char* err = nullptr;
    switch ((plan + step) % 5) {
      case 0: err = dec.ReadU8(u8); break;
      case 1: err = dec.ReadU32(u32); break;
      case 2: err = dec.ReadI32(i32); break;
      case 3:
        err = dec.ReadF32(f32);
        if (!err) CheckRoundTrip(f32);
        break;
      case 4:
        err = dec.ReadStr(str);
        if (!err && str.size() > Zarnith::kTextMaxString) __builtin_trap();
        break;
    }
    if (err) break;
  }
  return 0;
}
