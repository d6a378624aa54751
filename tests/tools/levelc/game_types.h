#pragma once
// The game's object types as the program registers them, for tests of the level compiler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/io/memorystream.h"
#include "engine/level/level.h"
#include "engine/script/computation.h"
#include "engine/script/script.h"
#include "testbed/Zarnith/gamefamilies.h"
#include "tests/support/level_doubles.h"
#include "tools/levelc/levelcheck.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {

// Every type the game registers, as `znlevelc types` lists them; described once per program.
inline const ObjectTypes& GameTypes() {
  static const ObjectTypes* types = new ObjectTypes(GameObjectTypes());
  return *types;
}

// The program's factories behind an engine double, with the Lua state scripted objects compile
// their scripts in, while it lives: levels load as the program loads them.
class ProgramObjects {
 public:
  ProgramObjects() {
    factories_.emplace_back(new GOFactoryCore);
    for (const ObjectFamily& f : MakeGameFamilies()) factories_.emplace_back(f.factory);
    for (auto& f : factories_) engine_.factories.push_back(f.get());
    GameObject::engine = &engine_;
    InstallLuaApi();
    System::Init(nullptr);
  }
  ~ProgramObjects() {
    GameObject::engine = nullptr;
    System::ShutDown();
  }
  ProgramObjects(const ProgramObjects&) = delete;
  ProgramObjects& operator=(const ProgramObjects&) = delete;

  // The source compiled, without the check, and loaded; what the load printed goes to *said.
  std::unique_ptr<Level> Load(const Json::Value& src, std::string* said) {
    MemoryStream file;
    std::string err;
    EXPECT_TRUE(CompileLevel(src, &file, err)) << err;
    const uint32_t level_type = file.ReadU32();
    testing::internal::CaptureStderr();
    std::unique_ptr<Level> level(Level::Create(&engine_, &file, level_type, nullptr, nullptr));
    *said = testing::internal::GetCapturedStderr();
    return level;
  }

 private:
  FakeEngine engine_;
  std::vector<std::unique_ptr<GameObjectFactory>> factories_;
};

}  // namespace Zarnith
