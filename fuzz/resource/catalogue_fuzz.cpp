// The resource catalogue from arbitrary bytes, read through the directory file system: it is
// read whole or refused with its reason, never a check failure, a hang or a huge allocation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/io/filesystem.h"
#include "engine/resource/resource.h"

using namespace Zarnith;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The catalogue's name is relative to the working directory: a scratch one of this process.
  static const bool in_scratch = [] {
    std::filesystem::path dir = "/tmp/fuzz_catalogue_" + std::to_string(getpid());
    std::filesystem::create_directories(dir / "data");
    std::filesystem::current_path(dir);
    return true;
  }();
  (void)in_scratch;
  FILE* f = std::fopen("data/resources.txt", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  FileSystemOS fs;
  ResourceManager::ResetInstanceForTests();
  ResourceManager& mgr = ResourceManager::GetInstance();
  const bool read = mgr.Init(&fs, nullptr);
  // Refused: nothing kept. Read: every record has its id, and the fallbacks follow them.
  if (!read && mgr.GetResCount() != 0) __builtin_trap();
  if (read && mgr.GetResCount() < kResClassCount) __builtin_trap();
  for (uint32_t id = 0; id < mgr.GetResCount(); ++id) mgr.GetResName(id);
  return 0;
}
