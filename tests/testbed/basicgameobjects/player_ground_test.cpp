// The player on polyline terrain: landing and braking, sliding down steep slopes, jumping and
// hovering, the level clear at a target, pits, and a walk through a small level.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/mathutil.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/testbed/basicgameobjects/player_test_support.h"

namespace Zarnith {
namespace {

using P = GOPlayerCharacter;

constexpr int kPolyline = 5100;
constexpr int kTarget = 50;

// A polyline through the points, sharp at every corner; solid ground runs left to right.
std::pair<int, std::string> Line(const std::vector<znVector2>& points, uint32_t mask) {
  std::string nodes;
  for (const znVector2& p : points)
    nodes += std::string(nodes.empty() ? "" : ", ") + "{\"p\": " + At(p.x, p.y) + ", \"r\": 0}";
  return {kPolyline, "{\"mask\": " + std::to_string(mask) + ", \"nodes\": [" + nodes + "]}"};
}
std::pair<int, std::string> Floor(float x0, float x1, float y = 0) { return Line({{x0, y}, {x1, y}}, 1); }
std::pair<int, std::string> Pit(float x0, float x1, float y) { return Line({{x0, y}, {x1, y}}, 4); }
std::pair<int, std::string> Target(float x, float y) {
  return {kTarget, "{\"pos\": " + At(x, y) + "}"};
}

// Standing on the floor at height 0.
constexpr float kStand = 1.5f;

class PlayerGround : public PlayerGame {
 protected:
  // Steps until the player stands (jump state grounded); false when it never does.
  bool Settle(int max_steps = 120) {
    for (int i = 0; i < max_steps; ++i) {
      if (!player->midair && player->ji.state == P::kGrounded) return true;
      fx.Step();
    }
    return false;
  }
  // Holds right and up, jumps at the edge of the gap at x = 0 with the jump held for its whole
  // lift, and steps until the level ends (or the player dies, which fails the test).
  void RunRightToTheExit(int max_steps) {
    fx.input().Press(kRight);
    fx.input().Press(kUp);
    int jumped_at = -1;
    for (int i = 0; i < max_steps && level->GetState() == 0; ++i) {
      if (jumped_at < 0 && player->cs.phys.pos.x > -1) {
        fx.input().Press(kJump);
        jumped_at = i;
      } else if (jumped_at >= 0 && i - jumped_at == 18) {
        fx.input().Release(kJump);
      }
      fx.Step();
      ASSERT_EQ(player->dead_state, 0u) << "fell at x = " << player->cs.phys.pos.x;
    }
    EXPECT_GE(jumped_at, 0);
  }
};

// A landing keeps at most 7 units/s of the speed along the ground, then brakes at 30 u/s²:
// from 7 the player stands still after 14 steps (0.23 s).
TEST_F(PlayerGround, LandingClampsTheSpeedAndBrakes) {
  const struct {
    float vx;
    int stop_steps;
  } cases[] = {{25, 14}, {-25, 14}, {3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vx);
    Start(0, 6, {Floor(-200, 200)});
    player->cs.phys.vel = znVector2(c.vx, 0);
    std::vector<float> vx, cam;
    std::vector<bool> midair;
    fx.Step(60, KeyScript(), [&](int i) {
      vx.push_back(player->cs.phys.vel.x);
      midair.push_back(player->midair);
      cam.push_back(level->GetVariableF("cam_midair"));
      // The camera is sent where the step left the body, falling, landing and braking alike.
      EXPECT_EQ(level->GetVariableF("camtgt_x"), player->cs.phys.pos.x) << "step " << i;
      EXPECT_EQ(level->GetVariableF("camtgt_y"), player->cs.phys.pos.y) << "step " << i;
    });
    size_t land = 0;
    while (land < midair.size() && midair[land]) ++land;
    ASSERT_GT(land, 0u);
    ASSERT_LT(land + 1, midair.size());
    const float before = vx[land - 1];
    const float kept = ClampF(before, -7, 7);
    EXPECT_NEAR(vx[land], kept - std::copysign(0.5f, kept), 1e-4f);
    EXPECT_EQ(cam[land], 1.0f);  // the landing step still counts as in the air
    EXPECT_EQ(cam[land + 1], -1.0f);
    if (c.stop_steps) {
      size_t stop = land;
      while (stop < vx.size() && vx[stop] != 0) ++stop;
      EXPECT_EQ(static_cast<int>(stop - land), c.stop_steps - 1);
    }
    EXPECT_EQ(Played(PlayerSounds::kLand), 1);
  }
}

// Without keys the player slides down a steep slope, facing down it, towards 15 units/s.
TEST_F(PlayerGround, SlidesDownSteepSlopes) {
  const struct {
    bool descends_right;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.descends_right);
    // Slopes of normal (±0.6, 0.8).
    const float s = c.descends_right ? 1.0f : -1.0f;
    Start(-30 * s, 27, {Line({{-60, 45 * s}, {60, -45 * s}}, 1)});
    fx.StepFor(2.5f);
    ASSERT_FALSE(player->midair);
    const znVector2 down(0.8f * s, -0.6f);
    EXPECT_NEAR(player->cs.phys.vel.Dot(down), 15, 0.5f);
    EXPECT_EQ(player->pos_dir, c.descends_right);
    EXPECT_EQ(player->anim_state, kAnimSlide);
  }
}

// Holding the jump key lifts the player higher for 0.3 s; past 0.35 s it hovers.
TEST_F(PlayerGround, HoldingJumpLiftsThenHovers) {
  const struct {
    int held;
    bool hovers;
  } cases[] = {{1, false}, {10, false}, {40, true}};
  float last_apex = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    Start(0, kStand + 0.1f, {Floor(-50, 50)});
    ASSERT_TRUE(Settle());
    float apex = 0;
    int hover_at = -1;
    fx.Step(80, KeyScript().Hold(0, c.held, kJump), [&](int i) {
      apex = std::max(apex, player->cs.phys.pos.y - kStand);
      if (hover_at < 0 && player->ji.state == P::kHover) hover_at = i;
    });
    EXPECT_GT(apex, last_apex + 1);
    last_apex = apex;
    if (c.hovers)
      EXPECT_NEAR(hover_at, 21, 1);  // 0.35 s
    else
      EXPECT_EQ(hover_at, -1);
    EXPECT_EQ(Played(PlayerSounds::kJump), 1);
  }
}

// Enemies hurt by touching deeper than 0.2; after a hurt the player is safe for 0.75 s.
TEST_F(PlayerGround, EnemyTouchesHurtWithPauses) {
  Start(-6, kStand + 0.1f, {Floor(-50, 50), {MooDouble::kTypeId, "{\"pos\": " + At(0, 1.25f) + "}"}});
  static_cast<MooDouble*>(Double(MooDouble::kTypeId))->enemy = true;
  ASSERT_TRUE(Settle());
  std::vector<int> hurts;
  uint32_t hp = player->hp;
  fx.Step(240, KeyScript().Press(0, kRight), [&](int i) {
    if (player->hp < hp) hurts.push_back(i);
    hp = player->hp;
    if (player->hurted && !hurts.empty()) {
      EXPECT_EQ(player->hurted_time == 0, hurts.back() == i);
    }
  });
  ASSERT_GE(hurts.size(), 2u);
  for (size_t i = 1; i < hurts.size(); ++i) EXPECT_GT(hurts[i] - hurts[i - 1], 45) << i;
  // The last point of health goes with the death sound instead.
  const int fatal = player->hp == 0 ? 1 : 0;
  EXPECT_EQ(Played(PlayerSounds::kHurt1) + Played(PlayerSounds::kHurt2), static_cast<int>(hurts.size()) - fatal);
  EXPECT_EQ(Played(PlayerSounds::kDeath), fatal);
}

// Terrain of mask 2 holds the player up only while it carries an enemy.
TEST_F(PlayerGround, CarryingMakesMaskTwoSolid) {
  for (bool carrying : {false, true}) {
    SCOPED_TRACE(carrying);
    Start(0, 20, {Line({{-50, 0}, {50, 0}}, 2), Floor(-50, 50, -10)});
    if (carrying) {
      fx.Step(10);
      auto* moo = fx.Place<MooDouble>(level, "{\"pos\": " + At(4, player->cs.phys.pos.y) + "}");
      ASSERT_NE(moo, nullptr);
      fx.Step(4, KeyScript().Tap(0, kFire));
      ASSERT_EQ(player->wbi.state, P::kCarrying);
    }
    fx.StepFor(2);
    EXPECT_NEAR(player->cs.phys.pos.y, carrying ? kStand : kStand - 10, 0.1f);
  }
}

// A shape the player is sunk into by more than 1 is passed through until the two part.
TEST_F(PlayerGround, SunkIntoTerrainFallsThrough) {
  const struct {
    float start_y;
    float rests_at;
  } cases[] = {{1.0f, kStand}, {0.2f, kStand - 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_y);
    Start(0, c.start_y, {Floor(-50, 50), Floor(-50, 50, -10)});
    size_t most_ignored = 0;
    fx.StepFor(2, KeyScript(), [&](int) { most_ignored = std::max(most_ignored, player->coll_ignore.size()); });
    EXPECT_NEAR(player->cs.phys.pos.y, c.rests_at, 0.1f);
    EXPECT_EQ(most_ignored, c.rests_at < 0 ? 1u : 0u);
    EXPECT_TRUE(player->coll_ignore.empty());
  }
}

struct ClearCase {
  const char* what;
  float dx;
  bool up;
  bool controls_off;
  bool clears;
};

class LevelClear : public PlayerGround, public ::testing::WithParamInterface<ClearCase> {};

// Standing within 0.3 of the target's centre with the up key clears the level.
TEST_P(LevelClear, AtATarget) {
  const ClearCase& c = GetParam();
  Start(10 + c.dx, kStand + 0.1f, {Floor(-50, 50), Target(10, 0)});
  LoadHud();
  ASSERT_TRUE(Settle());
  player->disable_controls = c.controls_off;
  KeyScript keys;
  if (c.up) keys.Press(0, kUp);
  const auto told = Run(220, keys);
  if (!c.clears) {
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(level->GetState(), 0u);
    return;
  }
  EXPECT_TRUE(player->disable_controls);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], (std::pair<int, std::string>{0, "clear_title1 got 20801/0 from "}));
  EXPECT_EQ(told[1].second, "clear_title2 got 20801/0 from ");
  EXPECT_NEAR(told[1].first, 3, 1);
  EXPECT_EQ(told[2].second, "shade got 20501/0 from ");
  EXPECT_NEAR(told[2].first, 30, 1);
  EXPECT_EQ(fx.Sounds(level).fades.size(), 1u);
  EXPECT_EQ(level->GetState(), 1u);  // after 3.5 s
}

INSTANTIATE_TEST_SUITE_P(Player, LevelClear,
                         ::testing::Values(ClearCase{"centred", 0, true, false, true},
                                           ClearCase{"just_within", 0.25f, true, false, true},
                                           ClearCase{"beside", 0.5f, true, false, false},
                                           ClearCase{"without_the_up_key", 0, false, false, false},
                                           ClearCase{"controls_already_off", 0, true, true, false}),
                         [](const ::testing::TestParamInfo<ClearCase>& i) { return std::string(i.param.what); });

// Walking into a gap drops the player onto a pit: dying from the touch, dead once it lands on a
// floor below, or 2 s later in the air when there is none; back at the start 2 s after its
// death while a life is left, otherwise the level is lost after 3 s.
TEST_F(PlayerGround, APitFallEndsInARespawnOrTheLostLevel) {
  const struct {
    const char* what;
    int lives;
    bool floor_below;
    bool respawns;
  } cases[] = {{"respawn", 1, false, true}, {"last_life", 0, false, false}, {"floor_below", 1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, std::string>> scene{Floor(-50, 0), Floor(10, 50), Pit(-10, 20, -20)};
    if (c.floor_below) scene.push_back(Floor(-10, 20, -23));
    Start(-3, kStand + 0.1f, scene);
    level->GetGlobalState().SetVariable("n_lives", c.lives);
    int dying_at = -1, dead_at = -1, alive_again = -1;
    bool clip_while_dying = false;
    fx.Step(450, KeyScript().Hold(0, 30, kRight), [&](int i) {
      if (dying_at < 0 && player->dead_state == 1) dying_at = i;
      clip_while_dying |= player->dead_state == 1 && player->anim_state == kAnimDead;
      if (dead_at < 0 && player->dead_state == 2) dead_at = i;
      if (dead_at >= 0 && alive_again < 0 && player->dead_state == 0) alive_again = i;
    });
    ASSERT_GE(dying_at, 0);
    ASSERT_GE(dead_at, 0);
    EXPECT_FALSE(clip_while_dying);
    if (c.floor_below) {
      EXPECT_LT(dead_at - dying_at, 30) << "dead on landing";
    } else {
      EXPECT_NEAR(dead_at - dying_at, 120, 1) << "dead in the air";
    }
    EXPECT_EQ(Played(PlayerSounds::kFallDown), 1);
    EXPECT_EQ(level->GetGlobalState().GetVariableI("n_lives"), 0);
    if (c.respawns) {
      EXPECT_NEAR(alive_again - dead_at, 120, 1);
      // Back on the floor where it started.
      EXPECT_FALSE(player->midair);
      EXPECT_NEAR(player->cs.phys.pos.x, -3, 0.5f);
      EXPECT_NEAR(player->cs.phys.pos.y, kStand, 0.1f);
      EXPECT_EQ(level->GetState(), 0u);
    } else {
      EXPECT_EQ(alive_again, -1);
      EXPECT_EQ(level->GetState(), 2u);
    }
  }
}

// The whole way: walk right along the ground, jump a gap over a pit, and clear the level at
// the target with the up key.
TEST_F(PlayerGround, WalksJumpsAGapAndClearsTheLevel) {
  Start(-20, kStand + 0.1f,
        {Floor(-30, 0), Floor(4, 60), Pit(-10, 20, -15), Target(30, 0)});
  LoadHud();
  ASSERT_TRUE(Settle());
  RunRightToTheExit(600);
  EXPECT_EQ(level->GetState(), 1u);
  EXPECT_NEAR(player->cs.phys.pos.x, 30, 1.0f);
}

std::string ReadSource(const char* path) {
  std::ifstream file(std::string(ZN_TEST_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// With the game's own hud level: a death fades the shade out and in and slides the lives
// counter in; a clear starts the titles and fades out; the stone count reaches the hud's text.
TEST_F(PlayerGround, TellsTheGamesHud) {
  Start(-3, kStand + 0.1f, {Floor(-50, 0), Floor(10, 50), Pit(-10, 20, -20), Target(30, 0)});
  Level* hud = fx.LoadLevel(ReadSource("data/src/levels/platformer/hud.json"), "hud");
  ASSERT_NE(hud, nullptr);
  auto* shade = fx.Named<GOHUDShade>(hud, "shade");
  auto* lives = fx.Named<GOHUDElement>(hud, "hud_lives");
  auto* title1 = fx.Named<GOHUDImageEffect>(hud, "clear_title1");
  auto* title2 = fx.Named<GOHUDImageEffect>(hud, "clear_title2");
  ASSERT_TRUE(shade && lives && title1 && title2);
  level->GetGlobalState().SetVariable("n_lives", 1);
  level->GetGlobalState().SetVariable("n_ds", 7);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(hud->GetVariableS("hud_dreamstones"), "7");

  fx.input().Press(kRight);
  int dead_at = -1;
  for (int i = 0; i < 300 && dead_at < 0; ++i) {
    fx.Step();
    if (player->dead_state == 2) dead_at = i;
  }
  ASSERT_GE(dead_at, 0);
  fx.input().Release(kRight);
  fx.StepFor(1.05f);
  EXPECT_EQ(shade->tgt_alpha, 1.0f);
  EXPECT_EQ(lives->tgt_state_, 0.0f);
  fx.StepFor(1.0f);
  EXPECT_EQ(player->dead_state, 0u);
  EXPECT_EQ(shade->tgt_alpha, 0.0f);
  EXPECT_EQ(lives->tgt_state_, 1.0f);

  // Walk on to the target across the gap (back at the start, on the left floor).
  player->DynamicMoveTo(znVector2(30, kStand + 0.1f));
  ASSERT_TRUE(Settle());
  fx.Step(2, KeyScript().Press(0, kUp));
  EXPECT_TRUE(title1->active);
  EXPECT_FALSE(title2->active);
  fx.StepFor(0.1f);
  EXPECT_TRUE(title2->active);
  EXPECT_EQ(shade->tgt_alpha, 0.0f);
  fx.StepFor(0.5f);
  EXPECT_EQ(shade->tgt_alpha, 1.0f);
}

// The packaged sample levels play by the keys from the start to the exit; the guide's example
// beside the game's hud, as the guide runs it.
struct SampleWalk {
  const char* source;
  bool with_hud;
  float exit_x;
};

class PlayerSampleLevel : public PlayerGround, public ::testing::WithParamInterface<SampleWalk> {};

TEST_P(PlayerSampleLevel, PlaysToTheExit) {
  if (GetParam().with_hud) {
    ASSERT_NE(fx.LoadLevel(ReadSource("data/src/levels/platformer/hud.json"), "hud"), nullptr);
  }
  level = fx.LoadLevel(ReadSource(GetParam().source));
  ASSERT_NE(level, nullptr);
  player = fx.Named<GOPlayerCharacter>(level, "player");
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(Settle());
  RunRightToTheExit(1200);
  EXPECT_EQ(level->GetState(), 1u);
  EXPECT_NEAR(player->cs.phys.pos.x, GetParam().exit_x, 1.0f);
  EXPECT_GE(level->GetGlobalState().GetVariableI("n_ds"), 3);
}

INSTANTIATE_TEST_SUITE_P(Samples, PlayerSampleLevel,
                         ::testing::Values(SampleWalk{"data/src/levels/samples/walk.json", false, 80},
                                           SampleWalk{"data/src/levels/samples/garden.json", true, 40}));

}  // namespace
}  // namespace Zarnith
