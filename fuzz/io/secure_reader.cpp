// The save container reader on arbitrary bytes, and the writer-reader round trip of the
// same bytes as a payload.
#include <cstdint>
#include <memory>

#include "engine/io/memorystream.h"

using namespace Zarnith;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<MemoryStream> src(MemoryStream::FromBuffer(data, uint32_t(size)));
  std::unique_ptr<SecureReader> direct(SecureReader::Open(src.get(), 0));
  if (direct) direct->ReadStr();

  MemoryStream target;
  std::unique_ptr<SecureWriter> w(SecureWriter::Open(&target, 3));
  for (size_t i = 0; i < size; ++i) w->WriteU8(data[i]);
  if (!w->Finish()) __builtin_trap();
  std::unique_ptr<SecureReader> r(SecureReader::Open(&target, 3));
  if (!r || r->Data() != std::vector<uint8_t>(data, data + size)) __builtin_trap();
  return 0;
}
