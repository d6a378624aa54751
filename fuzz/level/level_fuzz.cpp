// Reads arbitrary bytes as a level file (after its level type) through Level::Create and the
// dumper. A damaged file must be refused cleanly, never crash, and both readers must agree on
// it; a level that loads must survive a step, a snapshot restore, and a save read back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/io/memorystream.h"
#include "tests/support/level_doubles.h"
#include "tools/levelc/levelsource.h"

using namespace Zarnith;

namespace {

size_t StaticObjects(Level& level) {
  size_t n = 0;
  for (uint32_t i = 0; i < level.GetLayerCount(); ++i)
    for (GameObject* go : level.GetLayerObjects(i)->GetObjects()) n += go->IsStatic();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ProbeFactory factory;
  static FakeEngine engine;
  if (engine.factories.empty()) engine.factories.push_back(&factory);
  GameObject::engine = &engine;
  ProbeLog().clear();
  engine.Clear();

  std::unique_ptr<MemoryStream> in(MemoryStream::FromBuffer(data, uint32_t(size)));
  std::unique_ptr<Level> level(Level::Create(&engine, in.get(), 2, nullptr, nullptr));

  MemoryStream file;
  file.WriteU32(2);
  for (size_t i = 0; i < size; ++i) file.WriteU8(data[i]);
  Json::Value src;
  std::string err;
  if (DumpLevel(&file, src, err) != bool(level)) __builtin_trap();
  if (!level) return 0;
  LevelSourceText(src);

  level->Update(1.0f / 60);
  level->LoadObjectsState();
  MemoryStream saved;
  level->Save(&saved);
  saved.ResetReader();
  if (saved.ReadU32() != 2) __builtin_trap();
  std::unique_ptr<Level> back(Level::Create(&engine, &saved, 2, nullptr, nullptr));
  if (!back || StaticObjects(*back) != StaticObjects(*level)) __builtin_trap();
  return 0;
}
