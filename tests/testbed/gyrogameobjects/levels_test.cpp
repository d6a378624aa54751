// The shipped gyro levels with their hud, played headless on the family fixture from their
// sources, as the program runs them: the level first, then the hud under the name "hud".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testbed/gyrogameobjects/pickup.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/testbed/gyrogameobjects/scenery_fixture.h"
#include "tests/testbed/gyrogameobjects/shipped_levels.h"

namespace Zarnith {
namespace {

const char* const kLevel1 = "data/levels/gyro/level1.lev";
const char* const kLevel2 = "data/levels/gyro/level2.lev";
const std::string kHud = ";data/levels/gyro/hud.lev|hud";

using gyrotest::LevelRun;

// The level scripts need the interpreter.
class GyroLevels : public testing::Test {
  gyrotest::LuaSession lua;
};

// Left alone, the wheel of each level stays in play for ten seconds: nothing kills it at rest.
TEST_F(GyroLevels, EachLevelRunsTenSecondsWithTheWheelLeftAlone) {
  for (const char* name : {"level1", "level2"}) {
    SCOPED_TRACE(name);
    LevelRun run(name);
    ASSERT_TRUE(run.Ready());
    run.fx.StepFor(10);
    EXPECT_EQ(run.wheel->state, GOGyroWheel::kPlaying);
    EXPECT_EQ(run.End(), 0);
    EXPECT_TRUE(std::isfinite(run.wheel->Body().pos.x) && std::isfinite(run.wheel->Body().pos.y));
  }
}

// A player of a level who presses keys at places along the way: a kick to start, then each key
// once when the wheel first passes its x, the stray key once when it passes that key's x, and a
// kick whenever the gate is open but the wheel has stopped on the floor before it.
struct Key {
  float x;
  uint8_t key;
};
struct Player {
  std::vector<Key> keys;
  float gate_x, floor_y;  // where the gate stands and the floor before it
  Key stray{1e9f, 0};
};
struct Played {
  int steps = 0;
  size_t keys_pressed = 0;
  bool held_by_gate = false, gravity_turned = false;
};

Played Play(LevelRun& game, const Player& player) {
  FamilyFixture& run = game.fx;
  Level* lev = game.level;
  GOGyroWheel* w = game.wheel;
  Played out;
  bool stray_pressed = false;
  for (; out.steps < 60 * 40 && game.End() == 0; ++out.steps) {
    const znVector2 p = w->Body().pos;
    const bool gate_open = lev->GetVariableI("gate_v") == 0;
    if (!gate_open && p.x > player.gate_x - 2 && p.x < player.gate_x) out.held_by_gate = true;
    if (lev->GetVariableF("grav_x") != 0 || lev->GetVariableF("grav_y") != 0) out.gravity_turned = true;
    run.input().ReleaseAll();
    if (out.steps == 30) run.input().Press(GOGyroWheel::kKeyZ);
    if (out.keys_pressed < player.keys.size() && p.x > player.keys[out.keys_pressed].x)
      run.input().Press(player.keys[out.keys_pressed++].key);
    if (!stray_pressed && p.x > player.stray.x) {
      run.input().Press(player.stray.key);
      stray_pressed = true;
    }
    if (gate_open && p.x < player.gate_x && p.y < player.floor_y && std::fabs(w->Body().vel.x) < 1 && !w->midair)
      run.input().Press(GOGyroWheel::kKeyZ);
    run.Step(1);
  }
  return out;
}

const uint8_t kZ = GOGyroWheel::kKeyZ, kX = GOGyroWheel::kKeyX;
// Level 2: X flips the spin while gravity pulls the wheel up to the ceiling, Z jumps the ceiling's
// live stretch, X flips the spin again while the wheel falls back to the floor.
const Player kLevel2Player = {{{98, kX}, {123, kZ}, {145, kX}}, 168, 19.5f};

// The fuse's gate holds the wheel until the last sphere has burnt it through; the gravity
// switches turn gravity and back before the goal.
TEST_F(GyroLevels, ScriptedRunOfEachLevelReachesItsGoal) {
  struct Case {
    const char* name;
    Player player;
    int spheres;
    std::string next;
  };
  const Case cases[] = {
      // Over the pit of live energy.
      {"level1", {{{46.5f, kZ}}, 95, 5}, 3, kLevel2 + kHud},
      {"level2", kLevel2Player, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRun game(c.name);
    ASSERT_TRUE(game.Ready());
    const Played played = Play(game, c.player);
    const float time_at_goal = game.fx.engine().GetVariableF("lev_timer");
    GOGyroWheel* w = game.wheel;
    EXPECT_EQ(game.End(), 2) << "after " << played.steps << " steps, wheel at (" << w->Body().pos.x << ", "
                             << w->Body().pos.y << ")";
    EXPECT_EQ(w->state, GOGyroWheel::kFinished);
    EXPECT_EQ(played.keys_pressed, c.player.keys.size());
    EXPECT_EQ(game.level->GetVariableI("n_spheres"), c.spheres);
    // What the hud shows: the spheres taken over the goal's need.
    EXPECT_EQ(game.fx.engine().GetVariableS("gyro_spheres"),
              std::to_string(c.spheres) + " / " + std::to_string(c.spheres));
    EXPECT_TRUE(played.held_by_gate);
    EXPECT_TRUE(played.gravity_turned);
    EXPECT_EQ(game.Next(), c.next);
    // The hud says the level is cleared, and in what time, over its shade as the level ends.
    game.fx.StepFor(0.5f);
    const std::string level = std::string(c.name).substr(5);
    EXPECT_EQ(game.hud->GetVariableS("clear_text"), "LEVEL " + level + " CLEARED");
    // The time shown by the timer ("m:ss:hh") when the wheel crossed the goal, a step or so
    // before the level noticed.
    int m = -1, sec = -1, hundredths = -1;
    const std::string time = game.hud->GetVariableS("clear_time");
    ASSERT_EQ(std::sscanf(time.c_str(), "TIME %d:%d:%d", &m, &sec, &hundredths), 3) << time;
    EXPECT_NEAR(m * 60 + sec + hundredths / 100.0f, time_at_goal, 0.04f) << time;
    for (const char* line : {"clear_line", "clear_time_line"}) {
      auto* shown = game.fx.Named<GOHUDText>(game.hud, line);
      ASSERT_NE(shown, nullptr) << line;
      EXPECT_TRUE(shown->b_visible_) << line;
    }
    auto* why = game.fx.Named<GOHUDText>(game.hud, "why");
    ASSERT_NE(why, nullptr);
    EXPECT_FALSE(why->b_visible_);
  }
}

// On level 2 the booster and its ramp throw the wheel over the first pit, and an X pressed in the
// air there flips the spin, so that the wheel lands rolling back into the water: the hud warns
// against it from the booster on, until the wheel has landed and reached the switches.
TEST_F(GyroLevels, LevelTwoWarnsAgainstXOverTheFirstPit) {
  LevelRun run("level2");
  ASSERT_TRUE(run.Ready());
  auto* hint = run.fx.Named<GOHUDText>(run.hud, "hint");
  ASSERT_NE(hint, nullptr);
  int warned = 0, over = 0;
  run.fx.Step(200, KeyScript().Tap(30, GOGyroWheel::kKeyZ));
  for (int step = 0; step < 600 && run.wheel->Body().pos.x < 86; ++step) {
    run.fx.Step(1);
    const float x = run.wheel->Body().pos.x;
    if (x < 58) continue;  // from the ramp's foot on
    ++over;
    const bool told = hint->b_visible_ && run.hud->GetVariableS("hint_text") == "DON'T FLIP WITH X OVER THE PIT";
    warned += told;
    EXPECT_TRUE(told) << "untold at x " << x;
    if (!told) break;
  }
  EXPECT_GT(over, 30) << "the wheel never crossed the pit";
  EXPECT_EQ(warned, over);
}

// A new player presses keys where nothing needs them. On level 2 a stray Z anywhere from the start
// to the ceiling's booster, and a stray X anywhere on the ground before the first pit and from the
// middle of the landing on, still let the level 2 player above take the goal: a jump on the first
// booster or its ramp would fall short of the first pit, so keys do nothing there; a jump on the
// landing cannot clear both gravity switches; a spin that drives the wrong way on the ceiling or on
// the floor is righted by the ceiling's booster or by a bumper. (X while flying over the first pit
// or just after landing sends the wheel spinning back into it, and a jump closer to the live
// stretch lands on it.)
TEST_F(GyroLevels, StrayKeysBeforeTheLiveStretchDoNotLoseLevelTwo) {
  struct Stretch {
    uint8_t key;
    float from, to;
  };
  const Stretch stretches[] = {{kZ, 4, 106}, {kX, 4, 64}, {kX, 82, 106}};
  // A sweep of gameplay: the normal build tries every place.
  const float every = zn_test_build::Sanitized() ? 12 : 3;
  for (const Stretch& s : stretches)
    for (float x = s.from; x <= s.to; x += every) {
      SCOPED_TRACE(testing::Message() << (s.key == kZ ? "Z" : "X") << " at x " << x);
      LevelRun game("level2");
      ASSERT_TRUE(game.Ready());
      Player player = kLevel2Player;
      player.stray = {x, s.key};
      Play(game, player);
      EXPECT_EQ(game.End(), 2) << "wheel at (" << game.wheel->Body().pos.x << ", " << game.wheel->Body().pos.y << ")";
    }
}

// Seeded random taps of Z and X, from the start of each level and from places further on that a
// player reaches (with the spheres before them taken and the gravity in force there): no run may
// go ten seconds of game time without the wheel reaching a part of the level it had not been to
// (cells of 3 units) or taking a sphere, unless it has failed or finished. A wheel held where no
// key frees it fails this.
TEST_F(GyroLevels, RandomPressesNeverHoldTheWheelForTenSeconds) {
  constexpr uint32_t kSeeds = 6;          // runs from each place
  constexpr int kRunSteps = 60 * 30;       // each at most 30 s of game time
  constexpr int kRestSteps = 60 * 10;
  constexpr float kCell = 3;
  struct Place {
    const char* level;
    znVector2 pos;
    size_t spheres_taken;  // the level's first spheres, by x
    znVector2 grav;        // (0, 0): as the level starts
  };
  const Place places[] = {
      {"level1", {-6, 12.8f}, 0, {0, 0}},
      {"level1", {40, 4.8f}, 0, {0, 0}},       // on the booster
      {"level1", {66, 4.8f}, 2, {0, 0}},       // over the pit
      {"level1", {100, 4.8f}, 3, {0, 0}},      // through the gate
      {"level1", {104, 4.8f}, 3, {1, 0}},      // gravity turned right
      {"level1", {106, 10.5f}, 3, {1, 0}},     // and high in the corridor
      {"level1", {104, 12.2f}, 3, {1, 0}},     // or under its roof
      {"level2", {4, 20.8f}, 0, {0, 0}},
      {"level2", {50, 16.8f}, 1, {0, 0}},      // on the booster
      {"level2", {82, 18.8f}, 2, {0, 0}},      // over the first pit
      {"level2", {100, 29.2f}, 2, {0, 1}},     // on the ceiling
      {"level2", {139, 29.2f}, 4, {0, 1}},     // past its live stretch
      {"level2", {150, 18.8f}, 4, {0, -1}},    // down again
      {"level2", {170, 18.8f}, 5, {0, -1}},    // through the gate
  };
  const uint8_t keys[] = {GOGyroWheel::kKeyZ, GOGyroWheel::kKeyZ, GOGyroWheel::kKeyZ, GOGyroWheel::kKeyX};
  for (const Place& place : places) {
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
      SCOPED_TRACE(testing::Message() << place.level << " from (" << place.pos.x << ", " << place.pos.y
                                      << ") seed " << seed);
      LevelRun run(place.level);
      ASSERT_TRUE(run.Ready());
      GOGyroWheel* w = run.wheel;
      std::vector<GOPickUpItem*> items = run.fx.Objects<GOPickUpItem>(run.level);
      std::sort(items.begin(), items.end(), [](GOPickUpItem* a, GOPickUpItem* b) { return a->pos.x < b->pos.x; });
      ASSERT_LE(place.spheres_taken, items.size());
      for (size_t i = 0; i < place.spheres_taken; ++i) {
        w->DynamicMoveTo(items[i]->pos);
        run.fx.Step(1);
      }
      ASSERT_EQ(run.level->GetVariableI("n_spheres"), int(place.spheres_taken));
      if (place.grav.x != 0 || place.grav.y != 0) {
        run.level->SetVariable("grav_x", place.grav.x);
        run.level->SetVariable("grav_y", place.grav.y);
      }
      w->DynamicMoveTo(place.pos);

      std::mt19937 rng(seed);
      std::set<std::pair<int, int>> seen;
      int spheres = 0, rest = 0, next_press = 20, release = -1;
      for (int step = 0; step < kRunSteps && w->state == GOGyroWheel::kPlaying; ++step) {
        // A tap of 1 to 8 steps, Z three times as often as X, then 0.5 to 3 s until the next.
        if (step == next_press) {
          run.fx.input().Press(keys[rng() % 4]);
          release = step + 1 + int(rng() % 8);
          next_press = step + 30 + int(rng() % 150);
        }
        if (step == release) run.fx.input().ReleaseAll();
        run.fx.Step(1);
        const znVector2 p = w->Body().pos;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "step " << step;
        const bool new_cell =
            seen.insert({int(std::floor(p.x / kCell)), int(std::floor(p.y / kCell))}).second;
        const int now = run.level->GetVariableI("n_spheres");
        rest = new_cell || now != spheres ? 0 : rest + 1;
        spheres = now;
        if (rest == kRestSteps) {
          ADD_FAILURE() << "held at (" << p.x << ", " << p.y << "), gravity (" << run.level->GetVariableF("grav_x")
                        << ", " << run.level->GetVariableF("grav_y") << "), spheres " << now;
          break;
        }
      }
    }
  }
}

// The hud's manager, told code 1 (failed) or 2 (cleared) by the wheel of level i: a retry of the
// same level, the next one, or after the last the end of the run.
TEST_F(GyroLevels, ManagerTurnsTheWheelsCodesIntoTheNextLevel) {
  LevelRun run("level1");
  ASSERT_TRUE(run.Ready());
  struct Case {
    int level;
    uint32_t code;
    std::string next;
    int end;
  };
  const Case cases[] = {
      {1, 1, kLevel1 + kHud, 1},
      {1, 2, kLevel2 + kHud, 2},
      {2, 1, kLevel2 + kHud, 1},
      {2, 2, "", 2},
      {0, 1, kLevel1 + kHud, 1},  // a level index out of the list counts as the first
  };
  GameObject* manager = run.fx.Named(run.hud, "manager");
  ASSERT_NE(manager, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " code " << c.code);
    run.fx.engine().SetVariable("gyro_level", static_cast<int32_t>(c.level));
    run.fx.engine().SetVariable("gyro_end", static_cast<int32_t>(0));
    run.fx.engine().SetVariable("NEXT_LEVEL", std::string("unchanged"));
    manager->ProcessNotification(run.wheel, c.code, 0);
    EXPECT_EQ(run.Next(), c.next);
    EXPECT_EQ(run.End(), c.end);
  }
}

// A wheel that fails in the live water or by leaving the level: the hud says why over its shade
// at once, the manager asks for the same level again half a second later, and the level ends
// itself only after the cue has stood for a moment.
TEST_F(GyroLevels, AFailSaysWhyThenRetriesTheLevel) {
  struct Case {
    const char* level;
    znVector2 place;
    std::string why;
    std::string next;
  };
  const Case cases[] = {
      {"level1", {55, 0}, "SHOCKED BY THE LIVE WATER", kLevel1 + kHud},  // in the pit
      {"level2", {60, 45}, "YOU LEFT THE LEVEL", kLevel2 + kHud},        // above the camera limits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelRun run(c.level);
    ASSERT_TRUE(run.Ready());
    auto* why = run.fx.Named<GOHUDText>(run.hud, "why");
    ASSERT_NE(why, nullptr);
    run.fx.Step(1);
    EXPECT_FALSE(why->b_visible_);
    run.wheel->DynamicMoveTo(c.place);
    int step = 0;
    for (; step < 180 && run.wheel->state == GOGyroWheel::kPlaying; ++step) run.fx.Step(1);
    ASSERT_EQ(run.wheel->state, GOGyroWheel::kFailed);
    run.fx.Step(2);
    EXPECT_EQ(run.hud->GetVariableS("fail_why"), c.why);
    EXPECT_TRUE(why->b_visible_);
    EXPECT_EQ(run.End(), 0);
    run.fx.StepFor(0.5f);
    EXPECT_EQ(run.End(), 1);
    EXPECT_EQ(run.Next(), c.next);
    run.fx.StepFor(1.35f);
    EXPECT_EQ(run.level->GetState(), 0u) << "the level ended before its cue stood 1.8 s";
    EXPECT_TRUE(why->b_visible_);
    run.fx.StepFor(0.25f);
    EXPECT_NE(run.level->GetState(), 0u);
  }
}

}  // namespace
}  // namespace Zarnith
