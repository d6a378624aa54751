// Reads arbitrary bytes as a level source, as `znlevelc compile` does: the check against the
// game's object types, which loads every object as the engine loads a level, and the compiler
// must take any JSON without crashing. A source the compiler takes must read back through the
// dumper, and checking it twice must give the same lines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/data/records.h"
#include "engine/io/memorystream.h"
#include "tools/levelc/levelcheck.h"
#include "tools/levelc/levelsource.h"

using namespace Zarnith;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ObjectTypes* types = new ObjectTypes(GameObjectTypes());
  static LevelChecker checker(*types);
  Json::Value src;
  const char* text = reinterpret_cast<const char*>(data);
  if (!JsonFromText(text, text + size, src)) return 0;
  std::vector<std::string> problems = checker.Check(src, "fuzz.json");
  if (checker.Check(src, "fuzz.json") != problems) __builtin_trap();
  LevelSourceWarnings(src);
  MemoryStream out;
  std::string err;
  if (!CompileLevel(src, &out, err)) return 0;
  Json::Value back;
  if (!DumpLevel(&out, back, err)) __builtin_trap();
  LevelSourceText(back);
  return 0;
}
