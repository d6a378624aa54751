// Loads arbitrary text as the player's JSON, run-time fields included (what an editing host
// or an object library hands over), then runs it over a floor and beside a pit, draws it and
// restores it. Nothing may crash, hang or stop on an assertion.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/collision/world.h"
#include "engine/level/level.h"
#include "engine/object/notifications.h"
#include "testbed/basicgameobjects/player.h"
#include "tests/support/counting_renderer.h"

using namespace Zarnith;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GOResource::catalog = nullptr;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto* player = new GOPlayerCharacter;
  if (!player->Load(text.c_str(), true)) {
    delete player;
    return 0;
  }
  Level level(nullptr, 1, nullptr, nullptr);
  level.SetVariable("respawn_x", 0.0f);
  level.AddObject(player, 0, -1);
  level.ProcessLists();
  level.SaveObjectsState();
  // A floor under the start and a wall, nobody's.
  Physical ground(nullptr, 1, 0, znVector2(0, 0));
  CSSegment floor(&ground, {-1000, 0}, {1000, 0});
  CSSegment wall(&ground, {20, -10}, {20, 10});
  CSWrapper floor_item(&floor), wall_item(&wall);
  World* world = level.GetWorld(0);
  const World::Position f = world->Add(&floor_item), w = world->Add(&wall_item);
  CountingRenderer r;
  for (int i = 0; i < 240; ++i) {
    level.Update(1.0f / 60);
    if (i % 30 == 0) player->Render(&r);
    if (i == 60) player->ProcessNotification(nullptr, kNotifyAddCollected, 0xFFFFFFFFu);
    if (i == 90 && !player->hurted && player->dead_state == 0) player->Hurt();
    if (i == 120) player->FallDown();
  }
  player->LoadState(nullptr, 0);
  level.Update(1.0f / 60);
  world->Delete(f);
  world->Delete(w);
  return 0;
}
