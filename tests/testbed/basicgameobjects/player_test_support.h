#pragma once
// A game of the player on the family fixture: the platformer's factory, the stand-ins of
// player_doubles.h and probes for the "hud" level's objects.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testbed/basicgameobjects/player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"
#include "tests/testbed/basicgameobjects/player_doubles.h"

namespace Zarnith {

constexpr uint8_t kLeft = SDL_SCANCODE_LEFT;
constexpr uint8_t kRight = SDL_SCANCODE_RIGHT;
constexpr uint8_t kUp = SDL_SCANCODE_UP;
constexpr uint8_t kJump = SDL_SCANCODE_Z;
constexpr uint8_t kFire = SDL_SCANCODE_X;

inline std::string At(float x, float y) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}";
}

class PlayerGame : public ::testing::Test {
 protected:
  PlayerGame() {
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new DoublesFactory);
    fx.AddFactory(new ProbeFactory);
    ProbeLog().clear();
  }

  // A level of one layer: the player starting at (x, y), then the other objects. It replaces
  // the level started before.
  void Start(float x, float y, const std::vector<std::pair<int, std::string>>& more = {}) {
    if (level) fx.UnloadLevel(level);
    std::vector<std::pair<int, std::string>> objects{
        {GOPlayerCharacter::kTypeId, "{\"start_pos\": " + At(x, y) + "}"}};
    objects.insert(objects.end(), more.begin(), more.end());
    level = fx.LoadObjects(objects);
    ASSERT_NE(level, nullptr);
    player = fx.Objects<GOPlayerCharacter>(level).at(0);
  }
  // The "hud" level, its objects probes that log what they are told.
  Level* LoadHud() {
    std::vector<std::pair<int, std::string>> probes;
    for (const char* name : {"shade", "hud_lives", "hud_lives_bg", "clear_title1", "clear_title2"})
      probes.push_back({Probe::kTypeId, std::string("{\"name\": \"") + name + "\"}"});
    return fx.LoadObjects(probes, "hud");
  }
  // What the hud's probes were told, with the step (of the runs since the last call) of each.
  std::vector<std::pair<int, std::string>> Run(int steps, const KeyScript& keys = KeyScript()) {
    std::vector<std::pair<int, std::string>> told;
    size_t seen = ProbeLog().size();
    fx.Step(steps, keys, [&](int i) {
      for (; seen < ProbeLog().size(); ++seen) told.push_back({i, ProbeLog()[seen]});
    });
    return told;
  }
  GhostDouble* Double(int id) {
    for (GhostDouble* d : fx.Objects<GhostDouble>(level))
      if (d->GetId() == id) return d;
    return nullptr;
  }
  int Played(const ResID& sound) {
    int n = 0;
    for (const std::string& name : fx.PlayedSounds(level)) n += name == sound.name;
    return n;
  }

  FamilyFixture fx;
  Level* level = nullptr;
  GOPlayerCharacter* player = nullptr;
};

}  // namespace Zarnith
