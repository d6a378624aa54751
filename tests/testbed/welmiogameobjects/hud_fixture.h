#pragma once
// HUD objects in a level named "hud" of the family fixture, stepped and drawn one at a time.
#include <gtest/gtest.h>

#include <string>

#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace hudtest {

class HudTest : public testing::Test {
 protected:
  void SetUp() override {
    fx.AddFactory(new GOFactoryWelmio);
    level_ = fx.LoadObjects({}, "hud");
  }

  template <class T>
  T* Place(const std::string& json) {
    T* go = fx.Place<T>(level_, json);
    EXPECT_NE(go, nullptr) << json;
    return go;
  }
  void Step(int n = 1) { fx.Step(n); }
  // The object drawn alone into a fresh record.
  const RecordingRenderer& Draw(GameObject* go) {
    fx.renderer().Clear();
    go->Render(&fx.renderer());
    return fx.renderer();
  }

  FamilyFixture fx;
  Level* level_ = nullptr;
};

}  // namespace hudtest
}  // namespace Zarnith
