#pragma once
// What the games of the walking players on the family fixture share: the keys, positions in
// level JSON, probes for the "hud" level's objects and the sounds a level played.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/resource/resource.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {

constexpr uint8_t kLeft = SDL_SCANCODE_LEFT;
constexpr uint8_t kRight = SDL_SCANCODE_RIGHT;
constexpr uint8_t kUp = SDL_SCANCODE_UP;
constexpr uint8_t kJump = SDL_SCANCODE_Z;
constexpr uint8_t kFire = SDL_SCANCODE_X;

inline std::string At(float x, float y) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}";
}

// The derived game registers the factories; the probes' log starts empty.
class FamilyGame : public ::testing::Test {
 protected:
  FamilyGame() { ProbeLog().clear(); }

  // The "hud" level, its objects probes that log what they are told (needs ProbeFactory).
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
  // How often the level played the sound.
  int Played(const ResID& sound) {
    int n = 0;
    for (const std::string& name : fx.PlayedSounds(level)) n += name == sound.name;
    return n;
  }

  FamilyFixture fx;
  Level* level = nullptr;
};

}  // namespace Zarnith
