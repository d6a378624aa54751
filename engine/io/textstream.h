#pragma once
// A text-encoded ReadStream over any byte source (see TextDecoder for what Src provides). A
// malformed token fails the stream with the decoder's condition.
#include <utility>

#include "engine/core/check.h"
#include "engine/io/stream.h"
#include "engine/io/textcodec.h"

namespace Zarnith {

template <class Src>
class TextReadStream : public ReadStream {
 public:
  template <class... A>
  explicit TextReadStream(A&&... args) : src_(std::forward<A>(args)...) {}

  uint8_t ReadU8() override { return Take<uint8_t>(&TextDecoder<Src>::ReadU8); }
  int32_t ReadI32() override { return Take<int32_t>(&TextDecoder<Src>::ReadI32); }
  uint32_t ReadU32() override { return Take<uint32_t>(&TextDecoder<Src>::ReadU32); }
  float ReadF32() override { return Take<float>(&TextDecoder<Src>::ReadF32); }
  std::string ReadStr() override { return Take<std::string>(&TextDecoder<Src>::ReadStr); }
  uint32_t GetSize() override { ZN_FAIL("!\"not implemented\""); }
  uint32_t Read(uint32_t, uint8_t*) override { ZN_FAIL("!\"not implemented\""); }

 protected:
  Src src_;

 private:
  template <class T>
  T Take(const char* (TextDecoder<Src>::*read)(T&)) {
    T v{};
    if (Failure()) return v;
    if (const char* err = (decoder_.*read)(v)) {
      Fail(err);
      return T{};
    }
    return v;
  }

  TextDecoder<Src> decoder_{src_};
};

}  // namespace Zarnith
