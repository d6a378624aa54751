// The character object and its strategies, each on a small hand-made world: walking physics on
// a floor or slope, the squeeze and pit flags, riding level variables, the shuttle input and
// the animated-mesh renderers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/world.h"
#include "engine/level/level.h"
#include "testbed/go_characters/enemies.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

constexpr float kDt = 1.0f / 60;

// The least a character needs to be created: an id, and a fixed depth of 4. Strategies passed in
// belong to the character from then on, so they must come from new and must not be shared between
// characters.
class TestCharacter : public GOCharacter {
 public:
  explicit TestCharacter(CharacterUpdater* u = nullptr, CharacterRenderer* r = nullptr,
                         CharacterInputGenerator* g = nullptr, float radius = 0.5f)
      : GOCharacter(radius, 4.0f, u, r, g) {}
  int GetId() override { return 9201; }
};

// Counts its own deletions into *deleted.
template <class Base>
class Counted : public Base {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  // The override makes the compiler insist on a virtual destructor in Base. The character deletes
  // its strategies through base pointers, so the count depends on it.
  ~Counted() override { ++*deleted_; }

 private:
  int* deleted_;
};
class CountedGenerator : public Counted<CIGDummy> {
 public:
  using Counted::Counted;
};
class CountedUpdater : public Counted<CharacterUpdater> {
 public:
  using Counted::Counted;
  void Update(Level*, GameObject*, float, const CharacterInput*, CharacterState*, ICollidable*) override {}
};
class CountedRenderer : public Counted<CharacterRenderer> {
 public:
  using Counted::Counted;
  void Render(Renderer*) override {}
  void Update(CharacterState*, float) override {}
};

TEST(Character, OwnsItsStrategiesAndDeletesEachOnce) {
  int deleted[3] = {0, 0, 0};
  {
    TestCharacter c(new CountedUpdater(&deleted[0]), new CountedRenderer(&deleted[1]),
                    new CountedGenerator(&deleted[2]));
    // Both renderers count into the same slot: it reads 1 once the first is replaced and 2 after
    // the character is gone.
    c.SetRenderer(new CountedRenderer(&deleted[1]));
    EXPECT_EQ(deleted[1], 1) << "a replaced strategy goes at once";
  }
  EXPECT_EQ(deleted[0], 1);
  EXPECT_EQ(deleted[1], 2);
  EXPECT_EQ(deleted[2], 1);
}

TEST(Character, BoxIsTheDepthSquareAroundTheBody) {
  TestCharacter c(nullptr, nullptr, nullptr, 0.3f);
  c.Body().pos = znVector2(10, 5);
  // Half the depth of 4 reaches 2 to each side of (10, 5), giving 8 to 12 and 3 to 7. The radius
  // of 0.3 has no part in it.
  EXPECT_EQ(c.GetAABB(), AABB2(znVector2(8, 3), znVector2(12, 7)));
  EXPECT_EQ(c.GetZRange(), std::make_pair(-2.0f, 2.0f));
}

TEST(Character, InputRecordStopsAtTheFirstMistypedMember) {
  TestCharacter c;
  c.ci.act1 = c.ci.act2 = true;
  Json::Value ci;
  // The number for act1 is the mistyped member. walk_cmd before it is already taken, act1 keeps
  // its old true, and the valid false for act2 is not reached, so a failed assignment can leave
  // the record partly changed.
  ASSERT_TRUE(JsonFromText(R"({"walk_cmd": 1, "act1": 1, "act2": false})", ci));
  EXPECT_FALSE(c.AssignField("ci", ci));
  EXPECT_EQ(c.ci.walk_cmd, 1.0f);
  EXPECT_TRUE(c.ci.act1);
  EXPECT_TRUE(c.ci.act2);
}

// A character with no strategies yet (as the enemies are before InitStatic) steps and draws
// without them.
TEST(Character, StepsAndDrawsWithoutStrategies) {
  FamilyFixture fx;
  GOWalkingMoo walker;
  ASSERT_EQ(walker.renderer, nullptr);
  ASSERT_EQ(walker.input_generator, nullptr);
  walker.Update(kDt);
  walker.Render(&fx.renderer());
  GOFlyingMoo flyer;
  flyer.Update(kDt);
  flyer.Render(&fx.renderer());
  EXPECT_TRUE(fx.renderer().calls.empty());
}

// ---- walking physics ------------------------------------------------------------------------

// A level of one layer with static terrain segments of nobody's, and a character with CUSimple.
class Physics : public ::testing::Test {
 protected:
  Physics() : level(nullptr, 1, nullptr, nullptr) {
    // The character owns the updater; the fixture keeps the plain pointer to read and set
    // ground_speed, and it is valid as long as the character is.
    updater = new CUSimple(GetSampleCharacterParams());
    character = std::make_unique<TestCharacter>(updater);
    level.GetWorld(0)->Add(character.get());
  }
  ~Physics() override {
    // The level is declared before the items and so outlives them. Each segment leaves the world
    // before its shape is destroyed, or the world would keep a pointer to freed memory.
    for (auto& item : items) level.GetWorld(0)->Delete(item->pos);
  }
  // A one-sided segment through `through` whose free side faces `normal`.
  void Surface(const znVector2& through, const znVector2& normal, uint32_t mask = 1,
               GameObject* owner = nullptr) {
    // The segment points at the item's body and the wrapper at its segment, so an item must not
    // move. Allocating each one separately keeps these addresses when the vector grows.
    auto item = std::make_unique<Item>();
    item->body = Physical(owner, mask, 0, znVector2(0, 0));
    // The normal turned a quarter clockwise: (0, 1) gives (1, 0), so a floor runs from x = -100 to
    // 100, and a ceiling with normal (0, -1) runs the other way. The order of the ends decides
    // which side is free.
    const znVector2 t(normal.y, -normal.x);
    item->seg = CSSegment(&item->body, through - t * 100, through + t * 100, 0.05f);
    item->wrap.shape = &item->seg;
    item->pos = level.GetWorld(0)->Add(&item->wrap);
    items.push_back(std::move(item));
  }
  void Step(float walk) {
    in.walk_cmd = walk;
    // Runs the updater alone, not the character's own Update, so no input generator or renderer
    // takes part and `in` is the only source of commands.
    updater->Update(&level, nullptr, kDt, &in, &character->cstate, character.get());
  }
  Physical& Body() { return character->Body(); }

  struct Item {
    Physical body;
    CSSegment seg;
    CSWrapper wrap;
    World::Position pos;
  };
  Level level;
  CUSimple* updater;
  std::unique_ptr<TestCharacter> character;
  std::vector<std::unique_ptr<Item>> items;
  CharacterInput in;
};

TEST_F(Physics, WalkingSettlesAboveTheLimitByOneStepOfAcceleration) {
  Surface({0, 0}, {0, 1});
  // 0.5 is the body's radius, so it starts out touching the floor instead of falling onto it.
  Body().pos = znVector2(0, 0.5f);
  for (int i = 0; i < 120; ++i) Step(1);
  EXPECT_FALSE(character->cstate.midair);
  // A step adds 20/60 = 0.333, then half of what exceeds 1.25 is taken away. The excess e settles
  // where e = (e + 0.333) / 2, which is 0.333, so the speed rests at 1.583 and not at the limit
  // itself.
  EXPECT_NEAR(updater->ground_speed, 1.25f + 20.0f / 60, 1e-4f);
  EXPECT_NEAR(character->cstate.walk_vect.x, 1.25f + 20.0f / 60, 1e-4f);
  EXPECT_EQ(character->cstate.walk_vect.y, 0);
}

TEST_F(Physics, BrakingStopsAtExactlyZero) {
  Surface({0, 0}, {0, 1});
  Body().pos = znVector2(0, 0.5f);
  Step(0);
  updater->ground_speed = 1.0f;
  Step(0);
  // Braking takes 0.5 off per step: 1.0 becomes 0.5, then 0. From there it must hold exactly,
  // without swinging over to -0.5, which is why the loop below compares without a tolerance.
  EXPECT_FLOAT_EQ(updater->ground_speed, 0.5f);
  for (int i = 0; i < 5; ++i) {
    Step(0);
    EXPECT_EQ(updater->ground_speed, 0.0f);
    EXPECT_EQ(Body().vel.x, 0.0f);
  }
}

struct SlopeCase {
  const char* what;
  znVector2 normal;
  // Signed along the surface: with a normal leaning to the right, positive is downhill and
  // negative uphill.
  float start_speed;
  float walk;
  // When false, the step must leave the character in midair, and want_speed is not looked at.
  bool ground;
  float want_speed;  // the soft limit keeps half of the excess
};

class Slopes : public Physics, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(Slopes, GroundAndItsSpeedLimits) {
  const SlopeCase& c = GetParam();
  Surface({0, 0}, c.normal);
  const znVector2 n = c.normal.Normalized();
  // One radius out along the unit normal, so the body touches the slope whatever its angle. The
  // normals in the cases need not have length 1 exactly.
  Body().pos = n * 0.5f;
  updater->ground_speed = c.start_speed;
  Step(c.walk);
  EXPECT_EQ(character->cstate.midair, !c.ground);
  if (c.ground) {
    EXPECT_NEAR(updater->ground_speed, c.want_speed, 1e-3f);
    EXPECT_NEAR(character->cstate.surf_normal.x, n.x, 1e-6f);
    EXPECT_NEAR(character->cstate.surf_normal.y, n.y, 1e-6f);
  }
}

// The limit depends on the direction: 1.38 downhill, 1.005 uphill, 1.25 on the level. Downhill, 3
// + 0.333 exceeds 1.38 by 1.953 and ends at 2.357; uphill, -3.333 ends at -2.169; on the level,
// 1.333 ends at 1.292. The steep normal leans about 37 degrees from upright and is no ground,
// while the other slope leans about 17.
INSTANTIATE_TEST_SUITE_P(
    Physics, Slopes,
    ::testing::Values(SlopeCase{"too_steep", {0.6f, 0.8f}, 0, 1, false, 0},
                      SlopeCase{"downhill_limit", {0.3f, 0.954f}, 3, 1, true, 1.38f + (3 + 1 / 3.0f - 1.38f) / 2},
                      SlopeCase{"uphill_limit", {0.3f, 0.954f}, -3, -1, true, -1.005f + (-3 - 1 / 3.0f + 1.005f) / 2},
                      SlopeCase{"level_within_limits", {0, 1}, 1, 1, true, 1.25f + (1 + 1 / 3.0f - 1.25f) / 2}),
    [](const ::testing::TestParamInfo<SlopeCase>& i) { return std::string(i.param.what); });

struct SqueezeCase {
  const char* what;
  float overlap;  // of each of floor and ceiling before the step
  bool squeezed;
};

class Squeeze : public Physics, public ::testing::WithParamInterface<SqueezeCase> {};

// The floor is resolved first, which pushes the body twice as deep into the ceiling; resolving
// that leaves the floor overlapped by twice the overlap.
TEST_P(Squeeze, StillOverlappingByMoreThanAHundredthIsSqueezed) {
  const SqueezeCase& c = GetParam();
  // An overlap of 0.006 gives a gap of 0.988 for a body 1 high, centred at 0.494. The floor lifts
  // it to 0.5, the ceiling then presses it to 0.488, and 0.012 of overlap with the floor is left,
  // over the limit of 0.01. With 0.004 only 0.008 is left.
  const float height = 2 * (0.5f - c.overlap);
  Surface({0, 0}, {0, 1});
  Surface({0, height}, {0, -1});
  Body().pos = znVector2(0, height / 2);
  Step(0);
  EXPECT_EQ(character->cstate.squeezed, c.squeezed);
}

INSTANTIATE_TEST_SUITE_P(Physics, Squeeze,
                         ::testing::Values(SqueezeCase{"left_0_008_deep", 0.004f, false},
                                           SqueezeCase{"left_0_012_deep", 0.006f, true}),
                         [](const ::testing::TestParamInfo<SqueezeCase>& i) { return std::string(i.param.what); });

class Pit : public GameObject {
 public:
  explicit Pit(int id) : id_(id) {}
  int GetId() override { return id_; }

 private:
  int id_;
};

TEST_F(Physics, OnlyAGhostPolylineIsAPit) {
  // The two owners differ in nothing but their id, so the id alone decides whether a ghost counts
  // as a pit.
  Pit other(9202), polyline(5100);
  Surface({0, 0}, {0, 1}, 4, &other);
  Surface({0, -0.2f}, {0, 1}, 4, nullptr);
  // With a radius of 0.5 the body reaches 0.1 below the ghost at height 0. Ghosts do not push it
  // out, so it still overlaps there in the second step.
  Body().pos = znVector2(0, 0.4f);
  Step(0);
  EXPECT_FALSE(character->cstate.pitfall);
  EXPECT_TRUE(character->cstate.midair) << "ghosts are no ground";
  // Same place, normal and mask as the first ghost; the owner is the only change, and it turns the
  // flag on.
  Surface({0, 0}, {0, 1}, 4, &polyline);
  Step(0);
  EXPECT_TRUE(character->cstate.pitfall);
}

// ---- riding variables -----------------------------------------------------------------------

struct PosVarCase {
  const char* what;
  // The common start of four level variables, to which _x, _y, _vx and _vy are added; empty means
  // that no variables are followed.
  std::string var;
  float x, y, vx, vy;
  znVector2 want_pos, want_vel;
};

class PosVar : public ::testing::TestWithParam<PosVarCase> {};

TEST_P(PosVar, PlacesTheBodyFromTheVariables) {
  const PosVarCase& c = GetParam();
  Level level(nullptr, 1, nullptr, nullptr);
  level.SetVariable("path_x", c.x);
  level.SetVariable("path_y", c.y);
  level.SetVariable("path_vx", c.vx);
  level.SetVariable("path_vy", c.vy);
  TestCharacter character(new CUPosVar(c.var, znVector2(0, 1)));
  // A place that neither the variables nor the offset can produce, so a position that was kept is
  // told apart from one that was set.
  character.Body().pos = znVector2(-7, -7);
  character.updater->Update(&level, &character, kDt, &character.ci, &character.cstate, &character);
  EXPECT_EQ(character.Body().pos, c.want_pos);
  EXPECT_EQ(character.Body().vel, c.want_vel);
  EXPECT_EQ(character.cstate.pos, c.want_pos);
  // Holds in each case, even when the body stands still at the offset: a character placed by
  // variables does not count as on the ground.
  EXPECT_TRUE(character.cstate.midair);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The offset (0, 1) is added to the path's place, so (3, 4) becomes (3, 5). Place and velocity are
// judged apart: an infinite x holds both coordinates at (-7, -7) while the velocity (1, 0) is
// still taken, and a velocity that is not finite becomes 0 while the place still moves.
INSTANTIATE_TEST_SUITE_P(
    Character, PosVar,
    ::testing::Values(PosVarCase{"no_name_holds_the_offset", "", 3, 4, 1, 0, {0, 1}, {0, 0}},
                      PosVarCase{"rides_the_path", "path", 3, 4, 1, 0, {3, 5}, {1, 0}},
                      PosVarCase{"non_finite_velocity_is_stopped", "path", 3, 4, kNaN, kInf, {3, 5}, {0, 0}},
                      PosVarCase{"non_finite_place_keeps_the_last", "path", kInf, 4, 1, 0, {-7, -7}, {1, 0}}),
    [](const ::testing::TestParamInfo<PosVarCase>& i) { return std::string(i.param.what); });

// ---- shuttle ------------------------------------------------------------------------------------

TEST(Shuttle, TurnsAfterHalfASecondAgainstAWall) {
  CIGShuttle shuttle(true, 0.0f, 0.5f);
  CharacterState state;
  state.midair = true;
  EXPECT_EQ(shuttle.Generate(&state, kDt).walk_cmd, 0);
  EXPECT_EQ(shuttle.timer, 0) << "airborne time does not count";
  state.midair = false;
  EXPECT_EQ(shuttle.Generate(&state, kDt).walk_cmd, 1) << "no wait";
  state.wall_collision = true;
  // At 60 steps a second the limit is 30 steps. If the sum reaches 0.5 on the 30th, that step
  // answers 0 and 29 pushes are counted; if rounding leaves it just short, there are 30. The bound
  // of 100 ends the loop should the turn fail to come.
  int pushing = 0;
  while (pushing < 100 && shuttle.Generate(&state, kDt).walk_cmd == 1) ++pushing;
  // Half a second of steps, give or take the rounding of their sum; the turning step says 0.
  EXPECT_GE(pushing, 29);
  EXPECT_LE(pushing, 30);
  EXPECT_FALSE(shuttle.dir);
  // The wall flag is still set at this point, and it must not hold back the first step away.
  EXPECT_EQ(shuttle.Generate(&state, kDt).walk_cmd, -1) << "the other way at once";
  state.wall_collision = false;
  shuttle.Generate(&state, kDt);
  EXPECT_EQ(shuttle.wall_timer, 0) << "a step off the wall starts the count again";
}

// ---- renderers ----------------------------------------------------------------------------------

struct WalkPoseCase {
  const char* what;
  // Puts one step of walking to the right before the step under test, so that going on with a walk
  // is told apart from starting one.
  bool was_walking;
  znVector2 walk_vect;
  uint32_t want_mode;
  bool want_facing;
  float want_time;
};

class WalkingPose : public ::testing::TestWithParam<WalkPoseCase> {};

TEST_P(WalkingPose, FollowsTheWalk) {
  const WalkPoseCase& c = GetParam();
  FamilyFixture fx;
  CharacterRenderBasicParams params = GetSampleRenderParams();
  // Start frames that differ from each other and from 0, so that anim_time alone tells which
  // animation was begun.
  params.walk_start_frame = 3;
  params.idle_frame = 7;
  CRSimpleWalkingAMesh r("data/moo.zna", params);
  r.facing = true;
  CharacterState state;
  if (c.was_walking) {
    state.walk_vect = znVector2(1, 0);
    r.Update(&state, kDt);
    // The step that starts the walk sets the time to the start frame and does not advance it; the
    // steps after it do.
    ASSERT_EQ(r.anim_time, 3);
  }
  state.walk_vect = c.walk_vect;
  r.Update(&state, kDt);
  EXPECT_EQ(r.mode, c.want_mode);
  EXPECT_EQ(r.facing, c.want_facing);
  EXPECT_FLOAT_EQ(r.anim_time, c.want_time);
}

// A speed of 0.005 is too small to count as walking and leaves the facing alone. Walking advances
// the time by 20 frames a second times the speed: 0.5 gives 3.167, and 3 is capped at 1.8 and
// gives 3.6. In "walks_left" the character turns round in mid-walk, which changes the facing
// without restarting the animation.
INSTANTIATE_TEST_SUITE_P(
    Character, WalkingPose,
    ::testing::Values(
        WalkPoseCase{"standing_keeps_facing", false, {0.005f, 0}, CRSimpleWalkingAMesh::kStanding, true, 7},
        WalkPoseCase{"starts_walking_left", false, {-0.5f, 0}, CRSimpleWalkingAMesh::kWalking, false, 3},
        WalkPoseCase{"walks_left", true, {-0.5f, 0}, CRSimpleWalkingAMesh::kWalking, false, 3 + kDt * 20 * 0.5f},
        WalkPoseCase{"rate_capped", true, {3, 0}, CRSimpleWalkingAMesh::kWalking, true, 3 + kDt * 20 * 1.8f}),
    [](const ::testing::TestParamInfo<WalkPoseCase>& i) { return std::string(i.param.what); });

TEST(FlyingPose, DivesFromMinusHalfAndRestartsTheAnimation) {
  FamilyFixture fx;
  CRSimpleFlying r("data/flying_moo.zna", SimpleFlyingRendererParams());
  CharacterState state;
  r.Update(&state, kDt);
  r.Update(&state, kDt);
  EXPECT_TRUE(r.flying);
  EXPECT_FLOAT_EQ(r.anim_time, 2 * kDt * 24);
  // Exactly the threshold, which already counts as a dive.
  state.vel.y = -0.5f;
  r.Update(&state, kDt);
  EXPECT_FALSE(r.flying);
  // Two steps of flight had brought the time to 0.8. The dive starts again from 0 and advances in
  // the same step, at 12 frames a second instead of 24, giving 0.2; without the restart it would
  // be 1.0.
  EXPECT_FLOAT_EQ(r.anim_time, kDt * 12);
  r.Render(&fx.renderer());
  EXPECT_GT(fx.renderer().calls.size(), 0u);
}

}  // namespace
}  // namespace Zarnith
