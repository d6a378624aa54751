#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include <SDL_scancode.h>

#include "engine/core/system.h"
#include "engine/level/level.h"
#include "testbed/basicgameobjects/camera.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/collectibles.h"
#include "testbed/basicgameobjects/player.h"
#include "testbed/gopolylines/filledpolyline.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/testbed/basicgameobjects/items_test_support.h"

namespace Zarnith {
namespace {

// The shipped sample: its script walks the camera target along the items, collecting each,
// and ends the level after 9 s.
class SampleLevel : public ItemsGame {
 protected:
  // The level's script needs the interpreter.
  SampleLevel() { System::Init(nullptr); }
  ~SampleLevel() override { System::ShutDown(); }
};

std::string SampleSource(const std::string& path) {
  std::ifstream file(std::string(ZN_TEST_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Whether the filled shape's triangles cover the point.
bool Covers(const GOFilledPolyline& fill, znVector2 p) {
  auto side = [](znVector2 a, znVector2 b, znVector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
  p -= fill.offset;
  for (const Triple& t : fill.tris.triangles) {
    const znVector2 a = fill.tris.points[t[0]], b = fill.tris.points[t[1]], c = fill.tris.points[t[2]];
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

// Beside the HUD, as the README runs it: the row lies over the ground, the first item goes
// within a second, the HUD's counters show what was taken, and the exit at the row's end
// stands under its gate.
TEST_F(SampleLevel, PickupsCollectsEveryItemAndEnds) {
  const std::string source = SampleSource("data/src/levels/samples/pickups.json");
  ASSERT_FALSE(source.empty());
  level = fx.LoadLevel(source);
  ASSERT_NE(level, nullptr);
  Level* hud = fx.LoadLevel(SampleSource("data/src/levels/platformer/hud.json"), "hud");
  ASSERT_NE(hud, nullptr);
  const size_t items = fx.Objects<GOCollectible>(level).size();
  EXPECT_EQ(items, 8u);
  EXPECT_EQ(fx.Objects<GOCameraLimits>(level).size(), 2u);
  for (GOCollectible* item : fx.Objects<GOCollectible>(level)) {
    bool ground = false;
    for (GOFilledPolyline* fill : fx.Objects<GOFilledPolyline>(level))
      ground = ground || (fill->GetLayer() == item->GetLayer() && Covers(*fill, item->pos - znVector2(0, 4)));
    EXPECT_TRUE(ground) << item->GetName() << " floats over nothing";
  }
  // The row ends at the exit, under its gate, which hides the exit's own marker lines.
  auto* exit = fx.Named<GOTarget>(level, "exit");
  auto* gate = fx.Named<GOHUDImage>(level, "exit_gate");
  ASSERT_TRUE(exit && gate);
  EXPECT_TRUE(gate->b_visible_);
  EXPECT_EQ(gate->s_show_.b.x, exit->pos.x);
  EXPECT_FLOAT_EQ(gate->s_show_.b.y - gate->h_ / 2, exit->pos.y - 0.25f);
  EXPECT_GT(gate->z_, -2.0f);  // before the marker lines
  const float start_x = level->GetCameraInfo().x;
  int steps = 0, first = -1;
  while (level->GetState() == 0 && steps < 700) {
    fx.Step();
    ++steps;
    for (GOCollectible* item : fx.Objects<GOCollectible>(level))
      if (first < 0 && item->GetState() == GOCollectible::kCollected) first = steps;
  }
  EXPECT_EQ(level->GetState(), 1u);
  EXPECT_GT(first, 0);
  EXPECT_LE(first, 60);
  for (GOCollectible* item : fx.Objects<GOCollectible>(level))
    EXPECT_EQ(item->GetState(), GOCollectible::kCollected) << item->GetName();
  EXPECT_EQ(level->GetLocalState().GetVariableI("n_stars"), 2);
  EXPECT_GT(level->GetCameraInfo().x, start_x + 20);
  EXPECT_EQ(hud->GetVariableS("stars_text"), "STARS 2/2");
  EXPECT_EQ(hud->GetVariableS("lives_text"), "LIVES 1");
  EXPECT_EQ(hud->GetVariableS("hud_dreamstones"), "8");
}

// A game level run beside the HUD under any name shows its lives there, and Escape leaves it
// (through the HUD's word beside it, by itself alone).
TEST_F(SampleLevel, GameLevelsShowTheirLivesInTheHudAndLeaveOnEscape) {
  for (const char* path : {"data/src/levels/samples/walk.json", "data/src/levels/platformer/vision1.json"}) {
    for (bool beside : {true, false}) {
      SCOPED_TRACE(std::string(path) + (beside ? " beside the hud" : " alone"));
      Level* game = fx.LoadLevel(SampleSource(path));
      ASSERT_NE(game, nullptr);
      Level* hud = beside ? fx.LoadLevel(SampleSource("data/src/levels/platformer/hud.json"), "hud") : nullptr;
      game->GetGlobalState().SetVariable("n_lives", 2);
      fx.StepFor(0.3f);
      if (hud) {
        EXPECT_EQ(hud->GetVariableS("lives_text"), "LIVES 2");
      }
      EXPECT_EQ(game->GetState(), 0u);
      fx.Step(3, KeyScript().Tap(0, SDL_SCANCODE_ESCAPE));
      EXPECT_EQ(game->GetState(), 4u);
      fx.UnloadLevel(game);
      if (hud) fx.UnloadLevel(hud);
    }
  }
}

// Under vision 1's rock ledge nothing filled in front of the player covers it: walked from the
// checkpoint to the ramp beyond the ledge, no step's body point lies in such a shape.
TEST_F(SampleLevel, NothingInFrontHidesThePlayerUnderVisionOnesLedge) {
  level = fx.LoadLevel(SampleSource("data/src/levels/platformer/vision1.json"));
  ASSERT_NE(level, nullptr);
  auto* player = fx.Named<GOPlayerCharacter>(level, "player");
  ASSERT_NE(player, nullptr);
  std::vector<GOFilledPolyline*> front;
  for (GOFilledPolyline* fill : fx.Objects<GOFilledPolyline>(level))
    if (fill->z > 0 && fill->GetLayer() == player->GetLayer()) front.push_back(fill);
  ASSERT_FALSE(front.empty());
  player->DynamicMoveTo(znVector2(68, 6));
  fx.input().Press(SDL_SCANCODE_RIGHT);
  int hidden = 0;
  for (int i = 0; i < 900 && player->cs.phys.pos.x < 108; ++i) {
    fx.Step();
    for (GOFilledPolyline* fill : front)
      if (Covers(*fill, player->cs.phys.pos) && hidden++ < 3)
        ADD_FAILURE() << fill->GetName() << " covers the player at " << player->cs.phys.pos.x << ", "
                      << player->cs.phys.pos.y;
  }
  EXPECT_GE(player->cs.phys.pos.x, 108.0f);
  EXPECT_EQ(hidden, 0);
}

// Every game level's exit: its gate is drawn on the target; walking in from the left and
// letting go of the keys anywhere over the gate's notch leaves the player where up clears the
// level, with the up prompt shown; up then clears it.
TEST_F(SampleLevel, ThePlayerSettlesInEachExitsGateAndClears) {
  for (const char* path : {"data/src/levels/samples/walk.json", "data/src/levels/platformer/vision1.json",
                           "data/src/levels/platformer/vision2.json", "data/src/levels/platformer/vision3.json"}) {
    for (float release : {-1.6f, -0.8f, 0.0f, 0.8f}) {
      SCOPED_TRACE(std::string(path) + ", let go at " + std::to_string(release));
      Level* game = fx.LoadLevel(SampleSource(path));
      ASSERT_NE(game, nullptr);
      auto* player = fx.Named<GOPlayerCharacter>(game, "player");
      auto* exit = fx.Named<GOTarget>(game, "exit");
      auto* gate = fx.Named<GOHUDImage>(game, "exit_gate");
      auto* prompt = fx.Named<GOHUDImage>(game, "exit_prompt");
      ASSERT_TRUE(player && exit && gate && prompt);
      EXPECT_EQ(gate->s_show_.b.x, exit->pos.x);
      player->DynamicMoveTo(znVector2(exit->pos.x - 4, exit->pos.y + 3));
      fx.StepFor(0.5f);
      fx.input().Press(SDL_SCANCODE_RIGHT);
      for (int i = 0; i < 120 && player->cs.phys.pos.x < exit->pos.x + release; ++i) fx.Step();
      fx.input().Release(SDL_SCANCODE_RIGHT);
      fx.StepFor(1.0f);
      EXPECT_NEAR(player->cs.phys.pos.x, exit->pos.x, 0.3f);
      EXPECT_TRUE(prompt->b_visible_);
      fx.Step(4, KeyScript().Hold(0, 3, SDL_SCANCODE_UP));
      EXPECT_TRUE(player->disable_controls);
      fx.StepFor(3.6f);
      EXPECT_EQ(game->GetState(), 1u);
      fx.UnloadLevel(game);
    }
  }
}

// The first pits forgive: walking right and jumping anywhere in a stretch of several units
// before the edge clears them, with a tap as with the jump held; a jump from elsewhere ends in
// the pit, never stuck on a lip.
TEST_F(SampleLevel, TheFirstPitsLeaveASeveralUnitTakeOff) {
  struct Pit {
    const char* path;
    float edge, ground;  // the near lip's x, the start side's node height
    float tap_window, held_window;
  };
  const Pit pits[] = {{"data/src/levels/samples/walk.json", 0, 2, 2.0f, 4.0f},
                      {"data/src/levels/platformer/vision1.json", 0, 2, 2.0f, 4.0f},
                      {"data/src/levels/platformer/vision1.json", 60, 4.5f, 1.5f, 4.0f}};  // the second: harder
  for (const Pit& pit : pits) {
    for (int hold : {6, 20}) {
      float first = 1e9f, last = -1e9f;
      for (float at = pit.edge - 4.5f; at <= pit.edge + 2; at += 0.5f) {
        SCOPED_TRACE(std::string(pit.path) + ": jump held " + std::to_string(hold) + " steps at " + std::to_string(at));
        Level* game = fx.LoadLevel(SampleSource(pit.path));
        ASSERT_NE(game, nullptr);
        auto* player = fx.Named<GOPlayerCharacter>(game, "player");
        player->DynamicMoveTo(znVector2(pit.edge - 10, pit.ground + 3));
        fx.StepFor(0.5f);
        fx.input().Press(SDL_SCANCODE_RIGHT);
        for (int i = 0; i < 200 && player->cs.phys.pos.x < at && player->dead_state == 0; ++i) fx.Step();
        fx.Step(hold + 1, KeyScript().Hold(0, hold, SDL_SCANCODE_Z));
        fx.StepFor(2.5f);
        const bool cleared = player->dead_state == 0 && player->cs.phys.pos.x > pit.edge + 8;
        const bool fell = player->dead_state != 0 || player->cs.phys.pos.y < pit.ground - 6;
        EXPECT_TRUE(cleared || fell) << "stuck at " << player->cs.phys.pos.x << ", " << player->cs.phys.pos.y;
        if (cleared) {
          first = std::min(first, at);
          last = std::max(last, at);
        }
        fx.UnloadLevel(game);
      }
      EXPECT_GE(last - first, hold < 10 ? pit.tap_window : pit.held_window)
          << pit.path << " at " << pit.edge << ", jump held " << hold << " steps";
    }
  }
}

}  // namespace
}  // namespace Zarnith
