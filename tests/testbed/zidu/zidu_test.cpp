// The zidu on the family fixture: its factory and fields, the ground it holds on, jumping and
// the climbing hover, the stones that make lives, death and the level clear, and drawing.
// Terrain is a stand-in; the hud level's objects are probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/object/field.h"
#include "testbed/basicgameobjects/walker.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/zidu/factory.h"
#include "testbed/zidu/tarvelle.h"
#include "tests/testbed/basicgameobjects/family_game.h"
#include "tests/testbed/zidu/zidu_doubles.h"

namespace Zarnith {
namespace {

using Z = GOTarvelle;
using Kind = RecordingRenderer::Kind;

class Zidu : public FamilyGame {
 protected:
  Zidu() {
    fx.AddFactory(new GOZiduFactory);
    fx.AddFactory(new GOFactoryWelmio);  // the target
    fx.AddFactory(new ZiduDoublesFactory);
    fx.AddFactory(new ProbeFactory);
  }

  // The zidu at (x, y), then the other objects; its level's global state holds n_lives.
  void Start(float x, float y, const std::vector<std::pair<int, std::string>>& more = {},
             int lives = 3) {
    std::vector<std::pair<int, std::string>> objects{{Z::kTypeId, "{\"start_pos\": " + At(x, y) + "}"}};
    objects.insert(objects.end(), more.begin(), more.end());
    level = fx.LoadObjects(objects);
    ASSERT_NE(level, nullptr);
    level->GetGlobalState().SetVariable("n_lives", lives);
    zidu = fx.Objects<Z>(level).at(0);
  }
  // Standing on level ground at the origin.
  void StartOnGround(const std::vector<std::pair<int, std::string>>& more = {}, int lives = 3) {
    std::vector<std::pair<int, std::string>> objects{{TerrainDouble::kTypeId, "{}"}};
    objects.insert(objects.end(), more.begin(), more.end());
    Start(0, 1.5f, objects, lives);
    fx.Step(5);
  }
  Z* zidu = nullptr;
};

// ---- factory and fields ---------------------------------------------------------------------

TEST(ZiduFactory, MakesTheZiduOnly) {
  GOZiduFactory factory;
  EXPECT_EQ(factory.GetIds(), std::vector<int>{40001});
  std::unique_ptr<GameObject> zidu(factory.CreateObject(40001));
  ASSERT_NE(dynamic_cast<Z*>(zidu.get()), nullptr);
  for (int id : {0, 10, 40000, 40002, -1}) {
    std::unique_ptr<GameObject> none(factory.CreateObject(id));
    EXPECT_EQ(none, nullptr) << id;
  }
}

// The player's fields without the wind bullet, the jump record without "can_hover", its own model.
TEST_F(Zidu, FieldsComeInTheirPersistedOrder) {
  Start(0, 50);
  std::vector<std::string> names;
  for (const FieldDescr& f : *GetObjectFields(Z::kTypeId)) names.push_back(f.name);
  const std::vector<std::string> want{
      "name", "style", "color", "start_pos", "cs", "old_midair", "midair", "ji", "pos_dir",
      "hurted", "hurted_time", "hp", "was_updated", "disable_controls", "dead_state", "dead_time",
      "time", "anim_state", "anim_state_old", "cur_action", "action_time", "ovr", "amesh"};
  EXPECT_EQ(names, want);
  const Json::Value saved = zidu->SaveJV(true, false);
  EXPECT_EQ(saved["amesh"].asString(), "data/zidu/tarvelle.zna");
  EXPECT_EQ(saved["ji"].getMemberNames(), (std::vector<std::string>{"disable_sounds", "state", "t"}));
}

// ---- ground ---------------------------------------------------------------------------------

struct GroundCase {
  const char* what;
  int kind;       // of the terrain double
  float radius;   // of a sphere or an arc
  float degrees;  // of the surface normal from the vertical
  bool holds;
  bool steep;
};

void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.what; }

class ZiduGround : public Zidu, public ::testing::WithParamInterface<GroundCase> {};

// The zidu starts touching the surface where its normal leans by the given angle. A steep slope
// holds it only on a segment or on an arc with a radius above 1e-6.
TEST_P(ZiduGround, HoldsOnlyOnRoundedTerrainWhenSteep) {
  const GroundCase& c = GetParam();
  const float a = c.degrees * kPi / 180;
  const znVector2 n(std::sin(a), std::cos(a)), t(n.y, -n.x);
  std::string terrain;
  if (c.kind == 0)
    terrain = "{\"kind\": 0, \"a\": " + At(-20 * t.x, -20 * t.y) + ", \"b\": " + At(20 * t.x, 20 * t.y) + "}";
  else
    terrain = "{\"kind\": " + std::to_string(c.kind) + ", \"r\": " + std::to_string(c.radius) +
              ", \"c\": " + At(-n.x * c.radius, -n.y * c.radius) + "}";
  Start(n.x * 1.5f, n.y * 1.5f, {{TerrainDouble::kTypeId, terrain}});
  auto* ground = fx.Objects<TerrainDouble>(level).at(0);
  ground->stood_on = 0;
  std::string grounded;
  fx.Step(3, KeyScript(), [&](int) { grounded += zidu->midair ? '.' : 'g'; });
  EXPECT_EQ(grounded, c.holds ? "ggg" : "...");
  EXPECT_EQ(ground->stood_on, c.holds ? 3 : 0);
  EXPECT_EQ(zidu->anim_state == kAnimSlide, c.steep);
}

INSTANTIATE_TEST_SUITE_P(
    Zidu, ZiduGround,
    ::testing::Values(GroundCase{"steep_segment", 0, 0, 50, true, true},
                      GroundCase{"steep_round_arc", 2, 1, 50, true, true},
                      GroundCase{"steep_tiny_arc", 2, 1e-6f, 50, false, false},
                      GroundCase{"steep_sharp_corner", 2, 0, 50, false, false},
                      GroundCase{"steep_sphere", 1, 1, 50, false, false},
                      GroundCase{"flat_sphere", 1, 3, 20, true, false}),
    [](const ::testing::TestParamInfo<GroundCase>& i) { return std::string(i.param.what); });

// A long fall holds the fall clip at frame 13, so the landing clip (which waits for frame 39)
// never plays.
TEST_F(Zidu, LandsWithoutTheLandingClip) {
  Start(0, 20, {{TerrainDouble::kTypeId, "{}"}});
  float longest = 0;
  fx.Step(80, KeyScript(), [&](int) {
    if (zidu->anim_state == kAnimFall) longest = std::max(longest, zidu->action_time);
  });
  EXPECT_EQ(longest, 13);
  ASSERT_FALSE(zidu->midair);
  EXPECT_FALSE(zidu->ovr.is_active);
  EXPECT_EQ(zidu->anim_state, kAnimStand);
  EXPECT_EQ(Played(PlayerSounds::kLand), 1);
}

// Walking plays the walk clip at the zidu's own 24 frames a second.
TEST_F(Zidu, WalksWithItsOwnClip) {
  StartOnGround();
  const float x0 = zidu->cs.phys.pos.x;
  fx.Step(31, KeyScript().Press(0, kRight));
  EXPECT_GT(zidu->cs.phys.pos.x, x0 + 1);
  EXPECT_EQ(zidu->anim_state, kAnimWalk);
  EXPECT_EQ(zidu->cur_action, 1);
  EXPECT_NEAR(zidu->action_time, 24 * 30 / 60.0f, 1e-3f);
}

// ---- jumping and hovering -------------------------------------------------------------------

// A held jump lifts for 0.3 s, then the zidu falls and, the key still held, hovers as soon as
// it sinks; the hover climbs for as long as the key is held.
TEST_F(Zidu, HeldJumpLiftsThenHoverClimbs) {
  StartOnGround();
  std::string states;
  std::vector<float> vy;
  fx.Step(150, KeyScript().Press(0, kJump), [&](int) {
    states += static_cast<char>('0' + zidu->ji.state);
    vy.push_back(zidu->cs.phys.vel.y);
  });
  EXPECT_EQ(Played(PlayerSounds::kJump), 1);
  const size_t airborne = states.find('2'), hover = states.find('3');
  EXPECT_EQ(states.substr(0, 18), std::string(18, '1'));  // 0.3 s of lift
  EXPECT_NEAR(airborne, 18, 1);
  ASSERT_NE(hover, std::string::npos);
  EXPECT_GE(vy[hover - 1], 0) << "no hover while still rising";
  EXPECT_LT(vy[hover], 0) << "hovers in the step it starts to sink";
  EXPECT_EQ(states.find_first_not_of('3', hover), std::string::npos);
  EXPECT_NEAR(vy.back(), 17.0f / 3, 0.01f);  // about 5.67 units/s
}

// Released, the hover drops to the airborne state; pressed again in the same flight it hovers
// again.
TEST_F(Zidu, HoverAgainInTheSameFlight) {
  Start(0, 500);
  fx.Step(30, KeyScript().Press(0, kJump));
  ASSERT_EQ(zidu->ji.state, Z::kHover);
  std::string states;
  fx.Step(20, KeyScript().Release(0, kJump).Press(10, kJump),
          [&](int) { states += static_cast<char>('0' + zidu->ji.state); });
  EXPECT_EQ(states, std::string(10, '2') + std::string(10, '3'));
}

// ---- stones and lives -----------------------------------------------------------------------

struct StonesCase {
  const char* what;
  std::vector<uint32_t> given;
  int want_lives;
  uint32_t want_stones;
  int extra_life_sounds;
};

void PrintTo(const StonesCase& c, std::ostream* os) { *os << c.what; }

class ZiduStones : public Zidu, public ::testing::WithParamInterface<StonesCase> {};

// The zidu counts its own stones; each hundred is a life in the level's global state.
TEST_P(ZiduStones, EveryHundredIsALife) {
  const StonesCase& c = GetParam();
  Start(0, 500, {}, 2);
  LoadHud();
  level->GetGlobalState().SetVariable("n_ds", 7);
  ProbeLog().clear();
  for (uint32_t n : c.given) zidu->ProcessNotification(nullptr, kNotifyAddCollected, n);
  EXPECT_EQ(zidu->Stones(), c.want_stones);
  EXPECT_EQ(level->GetGlobalState().GetVariableI("n_lives"), c.want_lives);
  EXPECT_EQ(level->GetGlobalState().GetVariableI("n_ds"), 7) << "the platformer's count stays";
  EXPECT_EQ(Played(PlayerSounds::kExtraLife), c.extra_life_sounds);
  EXPECT_EQ(ProbeLog().size(), 2u * c.extra_life_sounds);
  fx.Step();
  EXPECT_EQ(HudLevel(zidu)->GetVariableS("hud_dreamstones"), std::to_string(c.want_stones));
}

INSTANTIATE_TEST_SUITE_P(
    Zidu, ZiduStones,
    ::testing::Values(StonesCase{"a_hundred_at_once", {100}, 3, 0, 1},
                      StonesCase{"the_hundredth", {60, 39, 1}, 3, 0, 1},
                      StonesCase{"just_short", {5, 94}, 2, 99, 0},
                      StonesCase{"two_hundred_and_more", {250}, 4, 50, 1},
                      StonesCase{"the_largest_amount", {99, 4294967295u}, 42949675, 94, 1}),
    [](const ::testing::TestParamInfo<StonesCase>& i) { return std::string(i.param.what); });

// ---- death and clearing ---------------------------------------------------------------------

struct DeathCase {
  const char* what;
  bool pit;  // falls into a pit instead of taking the last hit
  bool in_air;  // with nothing below to land on
  int lives;
};

void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.what; }

class ZiduDeath : public Zidu, public ::testing::WithParamInterface<DeathCase> {};

// Every death loses the level once the zidu is dead (on landing, or 2 s later in the air with
// nothing below): the shade after 1.0 s, the music fading from then, the state 2 after 3.0 s,
// whatever the lives; no respawn and no life taken.
TEST_P(ZiduDeath, LosesTheLevel) {
  const DeathCase& c = GetParam();
  if (c.in_air)
    Start(0, 500, {}, c.lives);
  else
    StartOnGround({}, c.lives);
  LoadHud();
  ProbeLog().clear();
  if (c.pit) {
    zidu->FallDown();
    EXPECT_EQ(zidu->dead_state, 1u) << "dying until it lands";
  } else {
    zidu->hp = 1;
    zidu->Hurt();
    EXPECT_EQ(Played(PlayerSounds::kDeath), 1);
  }
  EXPECT_TRUE(zidu->disable_controls);
  const int start = fx.StepsRun();
  int dead_at = -1;
  std::vector<std::pair<int, std::string>> told;
  for (int i = 0; i < 400 && level->GetState() == 0; ++i) {
    for (const auto& t : Run(1)) told.push_back({i, t.second});
    if (dead_at < 0 && zidu->dead_state == 2) dead_at = i;
  }
  ASSERT_GE(dead_at, 0);
  if (c.in_air) {
    EXPECT_NEAR(dead_at, 120, 1);
  }
  EXPECT_EQ(level->GetState(), 2u);
  EXPECT_NEAR(fx.StepsRun() - start - dead_at, 181, 1);  // the state comes in step 180 after
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].second, "shade got 20501/0 from ");
  EXPECT_NEAR(told[0].first - dead_at, 60, 1);
  EXPECT_EQ(fx.Sounds(level).fades.size(), 1u);
  EXPECT_EQ(level->GetGlobalState().GetVariableI("n_lives"), c.lives);
  EXPECT_EQ(zidu->dead_state, 2u);
}

INSTANTIATE_TEST_SUITE_P(Zidu, ZiduDeath,
                         ::testing::Values(DeathCase{"last_hit_with_lives_left", false, false, 3},
                                           DeathCase{"last_hit_without_lives", false, false, 0},
                                           DeathCase{"pit", true, false, 2},
                                           DeathCase{"pit_with_nothing_below", true, true, 2}),
                         [](const ::testing::TestParamInfo<DeathCase>& i) { return std::string(i.param.what); });

// Standing at the target with the up key: titles at once and after 0.05 s, the shade after
// 2.5 s, the music fading from 1.0 s, the level cleared after 5.0 s.
TEST_F(Zidu, ClearsTheLevelAtTheTarget) {
  StartOnGround({{50, "{\"pos\": " + At(0.2f, 0) + "}"}});
  LoadHud();
  ProbeLog().clear();
  std::vector<std::pair<int, std::string>> told;
  std::vector<size_t> fades;  // by step
  fx.input().Press(kUp);
  for (int i = 0; i < 320 && level->GetState() == 0; ++i) {
    if (i == 2) fx.input().Release(kUp);
    for (const auto& t : Run(1)) told.push_back({i, t.second});
    fades.push_back(fx.Sounds(level).fades.size());
  }
  EXPECT_EQ(level->GetState(), 1u);
  EXPECT_NEAR(static_cast<int>(fades.size()), 301, 1);  // the state comes in step 300
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], std::make_pair(0, std::string("clear_title1 got 20801/0 from ")));
  EXPECT_EQ(told[1].second, "clear_title2 got 20801/0 from ");
  EXPECT_NEAR(told[1].first, 3, 1);
  EXPECT_EQ(told[2].second, "shade got 20501/0 from ");
  EXPECT_NEAR(told[2].first, 150, 1);
  const size_t fading = std::find(fades.begin(), fades.end(), 1u) - fades.begin();
  EXPECT_NEAR(static_cast<int>(fading), 60, 1);
  EXPECT_EQ(fx.Sounds(level).fades, std::vector<float>{1.0f});
  EXPECT_TRUE(zidu->disable_controls);
}

// ---- drawing --------------------------------------------------------------------------------

// The distinct points, in order of x then y.
std::vector<znVector2> Sorted(const std::vector<znVector2>& points) {
  std::vector<znVector2> out;
  for (const znVector2& p : points) {
    bool seen = false;
    for (const znVector2& q : out) seen |= (p - q).Length() < 1e-4f;
    if (!seen) out.push_back(p);
  }
  std::sort(out.begin(), out.end(), [](const znVector2& a, const znVector2& b) {
    return a.x < b.x - 1e-4f || (std::fabs(a.x - b.x) <= 1e-4f && a.y < b.y);
  });
  return out;
}

struct FacingCase {
  const char* what;
  bool pos_dir;
  uint32_t dead_state;
  float dead_time;
  float angle;  // the model's turn about the vertical
};

void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.what; }

class ZiduFacing : public Zidu, public ::testing::WithParamInterface<FacingCase> {};

// The stand-in model is a quad: its corners land where the zidu's transform puts them (the
// quad lies in the model's x-y plane, so its turn about the vertical shows in x).
TEST_P(ZiduFacing, TurnsTheModel) {
  const FacingCase& c = GetParam();
  Start(3, 4);
  zidu->pos_dir = c.pos_dir;
  zidu->dead_state = c.dead_state;
  zidu->dead_time = c.dead_time;
  fx.Render();
  std::vector<znVector2> drawn;
  for (const RecordingRenderer::Call& call : fx.renderer().Of(Kind::kTriangleTex))
    for (const VertexCT& v : call.v) drawn.push_back(znVector2(v.x, v.y));
  const znVector2 at = zidu->cs.phys.pos;
  const znMatrix44 m = znMatrix44::ModelToWorld() * znMatrix44::RotateY(c.angle) *
                       znMatrix44::Scale(znVector3(0.6f, 0.6f, 0.6f)) *
                       znMatrix44::Translate(znVector3(at.x, at.y - 0.1f, 0));
  std::vector<znVector2> want;
  for (const znVector3& corner : {znVector3(-0.5f, 0, 0), znVector3(0.5f, 0, 0), znVector3(-0.5f, 1, 0),
                                  znVector3(0.5f, 1, 0)}) {
    const znVector3 p = m.TransformPoint(corner);
    want.push_back(znVector2(p.x, p.y));
  }
  drawn = Sorted(drawn);
  want = Sorted(want);
  ASSERT_EQ(drawn.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(drawn[i].x, want[i].x, 1e-4f) << i;
    EXPECT_NEAR(drawn[i].y, want[i].y, 1e-4f) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Zidu, ZiduFacing,
    ::testing::Values(FacingCase{"right", true, 0, 0, kPi}, FacingCase{"left", false, 0, 0, 0},
                      FacingCase{"just_dead", true, 2, 0, kPi},
                      FacingCase{"turning_in_death", false, 2, 0.25f, kPi / 2 - kPi / 2 * 0.25f},
                      FacingCase{"dead", true, 2, 0.5f, kPi / 2}),
    [](const ::testing::TestParamInfo<FacingCase>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace Zarnith
