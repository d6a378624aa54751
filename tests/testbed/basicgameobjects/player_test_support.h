#pragma once
// A game of the player on the family fixture: the platformer's factory, the stand-ins of
// player_doubles.h and probes for the "hud" level's objects.
#include <string>
#include <utility>
#include <vector>

#include "testbed/basicgameobjects/player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/testbed/basicgameobjects/family_game.h"
#include "tests/testbed/basicgameobjects/player_doubles.h"

namespace Zarnith {

class PlayerGame : public FamilyGame {
 protected:
  PlayerGame() {
    fx.AddFactory(new GOFactoryWelmio);
    fx.AddFactory(new DoublesFactory);
    fx.AddFactory(new ProbeFactory);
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
  GhostDouble* Double(int id) {
    for (GhostDouble* d : fx.Objects<GhostDouble>(level))
      if (d->GetId() == id) return d;
    return nullptr;
  }

  GOPlayerCharacter* player = nullptr;
};

}  // namespace Zarnith
