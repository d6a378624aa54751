// The player in the air, with nothing below it: the wind bullet against stand-in enemies and
// switches, carrying and throwing, jumping off a carried enemy, the hover, the messages to the
// "hud" level, and drawing.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/testbed/basicgameobjects/player_test_support.h"

namespace Zarnith {
namespace {

using P = GOPlayerCharacter;

// High enough to fall freely through every test.
constexpr float kHigh = 500;

std::pair<int, std::string> DoubleAt(int id, float x) { return {id, "{\"pos\": " + At(x, kHigh) + "}"}; }

class PlayerAir : public PlayerGame {
 protected:
  // Started, and past the 0.1 s in which the fire key is refused.
  void Begin(const std::vector<std::pair<int, std::string>>& more = {}) {
    Start(0, kHigh, more);
    fx.Step(10);
  }
  MooDouble* Moo() { return static_cast<MooDouble*>(Double(MooDouble::kTypeId)); }
  void Fire() { fx.Step(4, KeyScript().Tap(0, kFire)); }
};

struct ThrowCase {
  const char* what;
  bool face_left;
  znVector2 want;
};

class CatchAndThrow : public PlayerAir, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(CatchAndThrow, TheThrowFollowsTheFacing) {
  const ThrowCase& c = GetParam();
  Begin({DoubleAt(MooDouble::kTypeId, 4)});
  MooDouble* moo = Moo();
  Fire();
  ASSERT_EQ(player->wbi.state, P::kCarrying);
  EXPECT_EQ(moo->hit_dirs, std::vector<znVector2>{znVector2(1, 0)});
  EXPECT_EQ(moo->owner, player);
  EXPECT_EQ(Played(PlayerSounds::kFire), 1);
  const auto pivot = player->GetPivotData(moo);
  EXPECT_EQ(pivot.first, player->cs.phys.pos + znVector2(0, 1.5f));
  EXPECT_EQ(pivot.second, player->cs.phys.pos);

  KeyScript keys;
  if (c.face_left) keys.Hold(0, 2, kLeft);
  keys.Tap(1, kFire).Tap(4, kFire);  // the second press falls in the throw and does nothing
  fx.Step(6, keys);
  ASSERT_EQ(player->wbi.state, P::kThrowing);
  EXPECT_EQ(Played(PlayerSounds::kThrow), 1);
  // Swinging from above the player to the front on a radius of 1.5.
  const znVector2 held = player->wbi.moo_infl_vect;
  EXPECT_NEAR(held.Length(), 1.5f, 1e-4f);
  EXPECT_GT(held.y, 0);
  EXPECT_EQ(held.x > 0, !c.face_left);
  fx.Step(3);
  EXPECT_EQ(player->wbi.state, P::kIdle);
  EXPECT_EQ(player->wbi.moo, nullptr);
  EXPECT_EQ(moo->throws, std::vector<znVector2>{c.want});
}

INSTANTIATE_TEST_SUITE_P(Player, CatchAndThrow,
                         ::testing::Values(ThrowCase{"facing_right", false, {20, 0}},
                                           ThrowCase{"facing_left", true, {-20, 0}}),
                         [](const ::testing::TestParamInfo<ThrowCase>& i) { return std::string(i.param.what); });

struct ExamineCase {
  const char* what;
  bool with_switch;
  bool switch_answer;
  bool catchable;
  bool enemy;
  size_t want_switch_hits;
  size_t want_moo_hits;
  uint32_t want_state;
};

class BulletExamination : public PlayerAir, public ::testing::WithParamInterface<ExamineCase> {};

// A switch and an enemy at the same spot, the switch first in the world.
TEST_P(BulletExamination, StopsAtTheFirstThatTakesTheHit) {
  const ExamineCase& c = GetParam();
  std::vector<std::pair<int, std::string>> more;
  if (c.with_switch) more.push_back(DoubleAt(HittableDouble::kTypeId, 3));
  more.push_back(DoubleAt(MooDouble::kTypeId, 3));
  Begin(more);
  auto* sw = static_cast<HittableDouble*>(Double(HittableDouble::kTypeId));
  if (sw) sw->answer = c.switch_answer;
  Moo()->catchable = c.catchable;
  Moo()->enemy = c.enemy;
  Fire();
  EXPECT_EQ(player->wbi.state, c.want_state);
  if (sw) {
    EXPECT_EQ(sw->hits.size(), c.want_switch_hits);
    EXPECT_EQ(sw->hit_by, player);
  }
  EXPECT_EQ(Moo()->hit_dirs.size(), c.want_moo_hits);
}

INSTANTIATE_TEST_SUITE_P(
    Player, BulletExamination,
    ::testing::Values(ExamineCase{"switch_takes_it", true, true, true, false, 1, 0, P::kIdle},
                      ExamineCase{"switch_passes_it_on", true, false, true, false, 1, 1, P::kCarrying},
                      ExamineCase{"enemy_that_cannot_be_caught", false, false, false, true, 0, 1, P::kIdle}),
    [](const ::testing::TestParamInfo<ExamineCase>& i) { return std::string(i.param.what); });

// Something that says "moo" without being an enemy, and a body nobody owns, are passed over.
TEST_F(PlayerAir, BulletPassesOverWhatItCannotCatch) {
  Begin({DoubleAt(FakeMooDouble::kTypeId, 3)});
  Physical stray_body(nullptr, 4, 0, znVector2(3, kHigh));
  CSSphere stray(&stray_body, 1);
  CSWrapper stray_item(&stray);
  World* world = level->GetWorld(0);
  const World::Position at = world->Add(&stray_item);
  auto* moo = fx.Place<MooDouble>(level, "{\"pos\": " + At(3, kHigh) + "}");
  ASSERT_NE(moo, nullptr);
  Fire();
  world->Delete(at);
  EXPECT_EQ(player->wbi.state, P::kCarrying);
  EXPECT_EQ(moo->hit_dirs.size(), 1u);
}

// The fire key works again 0.1 s after the bullet came back, not before.
TEST_F(PlayerAir, RefireWaitsForTheReturnedBullet) {
  Begin();
  fx.Step(2, KeyScript().Tap(0, kFire));
  ASSERT_EQ(player->wbi.state, P::kFlying);
  int flying = 1;
  while (player->wbi.state == P::kFlying && flying < 30) {
    fx.Step();
    ++flying;
  }
  EXPECT_GE(flying, 12);  // out and back in 0.2 s
  EXPECT_LE(flying, 13);
  std::string fired;
  fx.Step(9, KeyScript().Tap(2, kFire).Tap(4, kFire).Tap(7, kFire),
          [&](int) { fired += player->wbi.state == P::kFlying ? 'x' : '.'; });
  EXPECT_EQ(fired, ".......xx");  // refused 3 and 5 steps after the return, taken after 8
}

// Jumping off a carried enemy in a fast fall keeps 30 % of the fall before the lift of 20.
TEST_F(PlayerAir, JumpOffACarriedEnemy) {
  Begin({DoubleAt(MooDouble::kTypeId, 4)});
  Fire();
  ASSERT_EQ(player->wbi.state, P::kCarrying);
  fx.Step(30);
  ASSERT_EQ(player->ji.state, P::kAirborne);
  const float before = player->cs.phys.vel.y;
  ASSERT_LT(before, -10);
  fx.Step(1, KeyScript().Press(0, kJump));
  // This step's gravity and air damping come first.
  EXPECT_NEAR(player->cs.phys.vel.y, (before - 1) * 0.952381f * 0.3f + 20, 1e-3f);
  EXPECT_EQ(player->ji.state, P::kRising);
  EXPECT_TRUE(player->ji.can_hover);
  EXPECT_EQ(player->wbi.state, P::kIdle);
  EXPECT_EQ(Moo()->throws, std::vector<znVector2>{znVector2(0, -20)});
  EXPECT_EQ(Played(PlayerSounds::kJumpOff1) + Played(PlayerSounds::kJumpOff2), 1);
}

// Gravity, air damping and the hover's own damping settle at a slow sink; the hover lasts
// 0.75 s and only once per flight.
TEST_F(PlayerAir, HoverSinksSlowlyOncePerFlight) {
  Begin();
  ASSERT_EQ(player->ji.state, P::kAirborne);
  std::vector<float> vy;
  std::vector<uint32_t> state;
  fx.Step(50, KeyScript().Press(0, kJump), [&](int) {
    vy.push_back(player->cs.phys.vel.y);
    state.push_back(player->ji.state);
  });
  EXPECT_EQ(state[0], P::kHover);
  EXPECT_NEAR(vy[30], -4.0f / 3, 0.01f);
  EXPECT_NEAR(vy[40], -4.0f / 3, 0.01f);
  EXPECT_EQ(state[43], P::kHover);
  EXPECT_EQ(state[47], P::kAirborne);
  EXPECT_FALSE(player->ji.can_hover);
  bool looped = false;
  for (const auto& s : fx.Sounds(level).played)
    looped |= s.first == static_cast<uint32_t>(PlayerSounds::kHover) && s.second;
  EXPECT_TRUE(looped);
  fx.Step(4, KeyScript().Release(0, kJump).Tap(2, kJump));
  EXPECT_EQ(player->ji.state, P::kAirborne);
}

struct DeathCase {
  const char* what;
  int lives;
  int hud_from;  // step the hud level is loaded at (-1: before the death, -2: never)
  int hud_until;  // step it is unloaded at (-1: never)
  std::vector<std::pair<int, std::string>> told;
  bool respawns;
  uint32_t level_state;
};

class DeathMessages : public PlayerGame, public ::testing::WithParamInterface<DeathCase> {};

// The hud's shade and lives counter are told of a death by name when each message falls due.
TEST_P(DeathMessages, ReachTheHudObjectsOfTheMoment) {
  const DeathCase& c = GetParam();
  Start(0, kHigh);
  level->GetGlobalState().SetVariable("n_lives", c.lives);
  Level* hud = c.hud_from == -1 ? LoadHud() : nullptr;
  player->FallDown();
  // Nothing below: dying in the air until its time runs out, telling nobody meanwhile.
  for (int i = 0; i < 150 && player->dead_state != 2; ++i) EXPECT_TRUE(Run(1).empty());
  ASSERT_EQ(player->dead_state, 2u);
  std::vector<std::pair<int, std::string>> told;
  for (int i = 0; i < 190; ++i) {
    if (i == c.hud_from) hud = LoadHud();
    if (i == c.hud_until) {
      fx.UnloadLevel(hud);
      hud = nullptr;
    }
    for (const auto& t : Run(1)) told.push_back({i, t.second});
  }
  ASSERT_EQ(told.size(), c.told.size());
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].second, c.told[i].second);
    EXPECT_NEAR(told[i].first, c.told[i].first, 1) << told[i].second;
  }
  EXPECT_EQ(player->dead_state, c.respawns ? 0u : 2u);
  EXPECT_EQ(level->GetGlobalState().GetVariableI("n_lives"), c.lives > 0 ? c.lives - 1 : 0);
  EXPECT_EQ(level->GetState(), c.level_state);
}

const std::pair<int, std::string> kDark{60, "shade got 20502/255 from "};
const std::pair<int, std::string> kLight{120, "shade got 20502/0 from "};
const std::pair<int, std::string> kLives{120, "hud_lives got 21004/2000 from "};
const std::pair<int, std::string> kLivesBg{120, "hud_lives_bg got 21004/2000 from "};

// Messages due at the same time come in the order the level's event queue gives them.
INSTANTIATE_TEST_SUITE_P(
    Player, DeathMessages,
    ::testing::Values(
        DeathCase{"respawn", 1, -1, -1, {kDark, kLight, kLivesBg, kLives}, true, 0},
        DeathCase{"last_life", 0, -1, -1, {{60, "shade got 20501/0 from "}}, false, 2},
        DeathCase{"no_hud", 1, -2, -1, {}, true, 0},
        DeathCase{"hud_loaded_after_the_death", 2, 30, -1, {kDark, kLight, kLivesBg, kLives}, true, 0},
        DeathCase{"hud_gone_before_the_respawn", 1, -1, 90, {kDark}, true, 0}),
    [](const ::testing::TestParamInfo<DeathCase>& i) { return std::string(i.param.what); });

// The hundredth stone shows the lives counter at once; the counters reach the hud each step.
TEST_F(PlayerAir, CollectingTellsTheHud) {
  Start(0, kHigh);
  Level* hud = LoadHud();
  level->GetGlobalState().SetVariable("n_ds", 99);
  player->hp = 3;
  player->ProcessNotification(nullptr, kNotifyAddCollected, 1);
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"hud_lives got 21004/2000 from ",
                                                  "hud_lives_bg got 21004/2000 from "}));
  fx.Step();
  EXPECT_EQ(hud->GetVariableS("hud_dreamstones"), "0");
  EXPECT_EQ(fx.engine().GetVariableI("hud_hp"), 3);
  std::vector<std::string> debug;
  for (const auto& call : fx.renderer().Of(RecordingRenderer::Kind::kDebugPrint)) debug.push_back(call.text);
  ASSERT_GE(debug.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(debug.end() - 4, debug.end()),
            (std::vector<std::string>{"midair", "sz(coll_ignore) = 0", "hp = 3", "time = 0.03"}));
}

TEST_F(PlayerAir, DrawsTheBulletAndBlinksWhenHurt) {
  Begin();
  fx.Step(2, KeyScript().Tap(0, kFire));
  ASSERT_EQ(player->wbi.state, P::kFlying);
  const znVector2 b = player->wbi.pos;
  const struct {
    bool hurted;
    float hurted_time;
    bool model;
  } cases[] = {{false, 0, true}, {true, 0.01f, false}, {true, 0.03f, true}, {true, 0.06f, false}};
  for (const auto& c : cases) {
    player->hurted = c.hurted;
    player->hurted_time = c.hurted_time;
    fx.Render();
    const auto tris = fx.renderer().Of(RecordingRenderer::Kind::kTriangle);
    ASSERT_EQ(tris.size(), 4u) << "the diamond is drawn even while the player blinks";
    const znVector2 corners[] = {{b.x + 0.5f, b.y}, {b.x, b.y + 0.3f}, {b.x - 0.5f, b.y}, {b.x, b.y - 0.3f}};
    for (size_t i = 0; i < 4; ++i) {
      const auto& v = tris[i].v;
      EXPECT_EQ(znVector2(v[0].x, v[0].y), b);
      EXPECT_EQ(v[0].color, VIColorRGB(255, 192, 128));
      EXPECT_EQ(znVector2(v[1].x, v[1].y), corners[i]);
      EXPECT_EQ(znVector2(v[2].x, v[2].y), corners[(i + 1) % 4]);
      EXPECT_EQ(v[1].color, ColorBlack);
      EXPECT_EQ(v[2].color, ColorBlack);
      EXPECT_EQ(v[0].z, -0.2f);
    }
    // Round the diamond, a gust from the particle atlas big enough to see on screen.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& t : fx.renderer().Of(RecordingRenderer::Kind::kParticleTriangle))
      for (const VertexCT& v : t.v) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
      }
    EXPECT_NEAR((x0 + x1) / 2, b.x, 1e-4f);
    EXPECT_NEAR((y0 + y1) / 2, b.y, 1e-4f);
    EXPECT_GE(x1 - x0, 2.4f);
    EXPECT_GE(y1 - y0, 2.4f);
    EXPECT_EQ(fx.renderer().Count(RecordingRenderer::Kind::kTriangleTex) > 0, c.model)
        << c.hurted_time;
  }
}

}  // namespace
}  // namespace Zarnith
