#pragma once
// The shipped gyro levels with their hud, run headless on the family fixture from their sources
// as the program runs them: the level first, then the hud under the name "hud". The level
// scripts need the interpreter (gyrotest::LuaSession).
#include <fstream>
#include <iterator>
#include <string>

#include "testbed/gyrogameobjects/factory.h"
#include "testbed/gyrogameobjects/wheel.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace gyrotest {

inline std::string ShippedSource(const std::string& file) {
  std::ifstream f(std::string(ZN_TEST_SOURCE_DIR) + "/data/src/levels/gyro/" + file);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A level ("level1", "level2") and the hud on a fixture of their own.
struct LevelRun {
  explicit LevelRun(const std::string& name) {
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new GOFactoryGyro);
    level = fx.LoadLevel(ShippedSource(name + ".json"));
    hud = fx.LoadLevel(ShippedSource("hud.json"), "hud");
    if (level) wheel = fx.Named<GOGyroWheel>(level, "wheel");
  }
  bool Ready() const { return level && hud && wheel; }
  // What the hud's manager made of the wheel's end: 1 failed, 2 cleared, 0 not yet.
  int End() { return fx.engine().GetVariableI("gyro_end"); }
  std::string Next() { return fx.engine().GetVariableS("NEXT_LEVEL"); }

  FamilyFixture fx;
  Level* level = nullptr;
  Level* hud = nullptr;
  GOGyroWheel* wheel = nullptr;
};

}  // namespace gyrotest
}  // namespace Zarnith
