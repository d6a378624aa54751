#pragma once
// Collectibles, checkpoints, switches and the camera on the family fixture, with probes that
// log what they are told: the collector and the "hud" level's elements.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/object/notifications.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {

class ItemsGame : public ::testing::Test {
 protected:
  ItemsGame() {
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new ProbeFactory);
    ProbeLog().clear();
  }

  // A level of one layer with a probe named "collector" first, then the objects.
  void Start(const std::vector<std::pair<int, std::string>>& objects) {
    std::vector<std::pair<int, std::string>> all{{Probe::kTypeId, R"({"name": "collector"})"}};
    all.insert(all.end(), objects.begin(), objects.end());
    level = fx.LoadObjects(all);
    ASSERT_NE(level, nullptr);
    collector = fx.Named<Probe>(level, "collector");
  }
  // The "hud" level with probes for the counters.
  Level* LoadHud() {
    std::vector<std::pair<int, std::string>> probes;
    for (const char* name : {"hud_lives", "hud_lives_bg", "hud_stars", "hud_stars_bg"})
      probes.push_back({Probe::kTypeId, std::string(R"({"name": ")") + name + "\"}"});
    return fx.LoadObjects(probes, "hud");
  }
  template <class T = GameObject>
  T* Named(const char* name) {
    T* go = fx.Named<T>(level, name);
    EXPECT_NE(go, nullptr) << name;
    return go;
  }
  // The collector touches the item, as a character does in each step of contact.
  void Touch(GameObject* item) { collector->SendNotification(item, kNotifyCollect, 0); }

  FamilyFixture fx;
  Level* level = nullptr;
  Probe* collector = nullptr;
};

}  // namespace Zarnith
