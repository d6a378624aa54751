// A level of scripted objects in a fresh interpreter state, for the script benchmarks: `E` is
// the engine the objects see (a FakeEngine, or one derived from it).
#pragma once

#include <memory>

#include "engine/core/system.h"
#include "engine/script/computation.h"
#include "engine/script/script.h"
#include "tests/support/level_doubles.h"

namespace Zarnith {

template <class E>
struct ScriptScene {
  GOFactoryCore core;
  E engine;
  std::unique_ptr<Level> level;
  ScriptScene() {
    InstallLuaApi();
    System::Init(nullptr);
    engine.factories = {&core};
    GameObject::engine = &engine;
    level.reset(new Level(&engine, 1, nullptr, nullptr));
  }
};

}  // namespace Zarnith
