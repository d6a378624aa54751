// A package file of arbitrary bytes: opening must refuse a malformed index, and every entry
// of an accepted one must read within its bounds. Entries are reached by one-letter names,
// whose hash is the letter itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/package.h"

namespace {

std::string TempPath() {
  static const std::string path = "/tmp/fuzz_package_" + std::to_string(getpid()) + ".bin";
  return path;
}

void ReadEntry(Zarnith::ReadStream& s, uint32_t step) {
  const uint32_t size = s.GetSize();
  std::vector<uint8_t> buf(size + 16);
  for (uint32_t i = 0; i < size && i < 70000; ++i) s.ReadU8();
  s.Seek(step % (size + 2));
  s.Read(size + 8, buf.data());
  if (s.ReadP(step % (size + 2), step, buf.data()) > size) __builtin_trap();
  if (s.Seek(0) && size >= 4) s.ReadU32();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(TempPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::unique_ptr<Zarnith::FileSystemPackage> pkg =
      Zarnith::FileSystemPackage::TryOpen(TempPath().c_str(), Zarnith::kPackageSeed);
  if (!pkg) return 0;
  for (char c = 'a'; c <= 'd'; ++c) {
    const char name[] = {c, 0};
    std::unique_ptr<Zarnith::ReadStream> s(pkg->OpenBinary(name));
    if (s) ReadEntry(*s, uint32_t(size) * 7919u);
  }
  return 0;
}
