// The enemy kinds in levels: walking on terrain, riding variables, being caught, carried,
// thrown, bursting, respawning and falling into pits.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/collision/world.h"
#include "engine/data/dictionary.h"
#include "engine/level/level.h"
#include "tests/testbed/basicgameobjects/player_doubles.h"
#include "tests/testbed/go_characters/enemy_support.h"

namespace Zarnith {
namespace {

constexpr float kParked = GOInflableThrowableMoo::kParkedAt;
constexpr uint32_t kDestroyed = InflableThrowableMoo::STATE_DESTROYED;
constexpr uint32_t kThrown = InflableThrowableMoo::STATE_THROWN;

// A floor from x -10 to 10 between two walls.
std::pair<int, std::string> Box() { return Polyline(1, {{-10, 10}, {-10, 0}, {10, 0}, {10, 10}}); }

// Answers "moo" without being an enemy of any kind.
std::pair<int, std::string> FakeMooAt(float x, float y) {
  return {FakeMooDouble::kTypeId, "{\"pos\": " + Point(x, y) + "}"};
}

// A static ghost sphere of an enemy's size that no object owns, in the level's world while it
// lives (when wanted).
class StrayBody {
 public:
  StrayBody(Level* level, const znVector2& at, bool wanted)
      : body_(nullptr, 4, 0, at), sphere_(&body_, GOInflableThrowableMoo::kRadius), item_(&sphere_) {
    if (!wanted) return;
    world_ = level->GetWorld(0);
    at_ = world_->Add(&item_);
  }
  ~StrayBody() {
    if (world_) world_->Delete(at_);
  }
  StrayBody(const StrayBody&) = delete;
  StrayBody& operator=(const StrayBody&) = delete;

 private:
  Physical body_;
  CSSphere sphere_;
  CSWrapper item_;
  World* world_ = nullptr;
  World::Position at_;
};

// The scene: a walking enemy set on the floor walks right at once, is stopped by the wall,
// turns after half a second against it, walks the floor's length and turns at the other wall.
TEST_F(EnemyGame, WalkerShuttlesBetweenTheWalls) {
  Start({Box(), Walker(0, 1.25f, ", \"init_dir\": true")});
  GOWalkingMoo* moo = Nth<GOWalkingMoo>(0);
  std::vector<float> turns;  // the walk command each time it changes sign
  float min_x = 0, max_x = 0, max_dy = 0;
  fx.StepFor(20, KeyScript(), [&](int i) {
    const float cmd = moo->ci.walk_cmd;
    if (cmd != 0 && (turns.empty() || turns.back() != cmd)) turns.push_back(cmd);
    const znVector2 p = moo->Body().pos;
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    max_dy = std::max(max_dy, std::fabs(p.y - 1.25f));
    if (i == 0) {
      EXPECT_EQ(cmd, 1) << "no wait before the first walk";
    }
  });
  EXPECT_EQ(turns, (std::vector<float>{1, -1, 1}));
  // Stopped within the contact margins of the walls.
  EXPECT_NEAR(max_x, 8.65f, 0.03f);
  EXPECT_NEAR(min_x, -8.65f, 0.03f);
  EXPECT_LT(max_dy, 0.05f) << "stays on the floor";
  EXPECT_EQ(moo->GetState(), 0u);
  EXPECT_TRUE(moo->Is("enemy"));
}

TEST_F(EnemyGame, CatchingMovesTheEnemyBetweenOwners) {
  Start({Walker(0, 100)});
  GOWalkingMoo* moo = Nth<GOWalkingMoo>(0);
  OwnerDouble first, second;
  ASSERT_TRUE(moo->HitWB(&first, {1, 0}));
  EXPECT_FALSE(moo->Is("enemy")) << "harmless from the catch on";
  EXPECT_TRUE(moo->Is("moo"));
  ASSERT_TRUE(moo->HitWB(&second, {-1, 0}));
  EXPECT_EQ(first.lost, std::vector<IMoo*>{moo});
  EXPECT_EQ(moo->owner, &second);
  moo->HitThrownMoo({0, 1});
  EXPECT_EQ(second.lost, std::vector<IMoo*>{moo}) << "a destroyed enemy is lost to its owner";
  EXPECT_FALSE(moo->HitWB(&first, {1, 0}));
  EXPECT_EQ(moo->owner, nullptr);
}

// The flight ends on the step its time first exceeds the lifetime, not on the one it equals it.
TEST_F(EnemyGame, ThrownEnemyBurstsOnceItsLifetimeIsExceeded) {
  Start({Walker(0, 100)});
  GOWalkingMoo* moo = Nth<GOWalkingMoo>(0);
  float t = 0;
  for (int i = 0; i < 10; ++i) t += FamilyFixture::kStep;
  moo->lifetime = t;
  OwnerDouble owner;
  Throw(moo, owner, {1, 0});
  fx.Step(1);  // the throw takes effect; time 0
  fx.Step(10);
  EXPECT_EQ(moo->GetStateTime(), t);
  EXPECT_EQ(moo->GetImmediateState(), kThrown);
  EXPECT_EQ(Explosions(), 0u);
  fx.Step(1);
  EXPECT_EQ(moo->GetImmediateState(), kDestroyed);
  fx.Step(1);  // the level takes in the burst
  EXPECT_EQ(Explosions(), 1u);
  EXPECT_EQ(fx.PlayedSounds(level), std::vector<std::string>{"data/sound/moo_explode.wav"});
}

struct WallCase {
  const char* what;
  // Across the flight at x 5; id 0: a ghost body that no object owns.
  std::pair<int, std::string> wall;
  bool bursts;
  bool reflected;
};

class ThrownAtAWall : public EnemyGame, public ::testing::WithParamInterface<WallCase> {
 protected:
  ThrownAtAWall() { fx.AddFactory(new DoublesFactory); }
};

// A solid wall that also reflects sends the enemy back the way it came, the same step it is met.
// What only claims to be an enemy, and a body without an object, are flown through.
TEST_P(ThrownAtAWall, BouncesOffReflectingBodiesOnly) {
  const WallCase& c = GetParam();
  std::vector<std::pair<int, std::string>> objects{Walker(0, 100)};
  if (c.wall.first) objects.insert(objects.begin(), c.wall);
  Start(objects);
  StrayBody stray(level, znVector2(5, 100), c.wall.first == 0);
  GOWalkingMoo* moo = Nth<GOWalkingMoo>(0);
  OwnerDouble owner;
  Throw(moo, owner, {20, 0});
  fx.StepFor(0.5f);
  EXPECT_EQ(moo->GetImmediateState(), c.bursts ? kDestroyed : kThrown);
  if (c.reflected) {
    EXPECT_EQ(moo->throw_dir_, znVector2(-20, 0));
    EXPECT_TRUE(moo->was_reflected);
    EXPECT_LT(moo->Body().pos.x, 0);
    EXPECT_EQ(fx.PlayedSounds(level), std::vector<std::string>{"data/sound/moo_inflate.wav"});
  } else if (!c.bursts) {
    EXPECT_EQ(moo->throw_dir_, znVector2(20, 0));
    EXPECT_FALSE(moo->was_reflected);
    EXPECT_GT(moo->Body().pos.x, 8);
    EXPECT_EQ(Explosions(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Enemy, ThrownAtAWall,
    ::testing::Values(WallCase{"solid", Polyline(1, {{5, 90}, {5, 110}}), true, false},
                      WallCase{"solid_reflecting", Polyline(0x11, {{5, 90}, {5, 110}}), false, true},
                      WallCase{"reflecting", Polyline(0x10, {{5, 90}, {5, 110}}), false, true},
                      WallCase{"says_moo_but_is_none", FakeMooAt(5, 100), false, false},
                      WallCase{"body_of_no_object", {0, ""}, false, false}),
    [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.what); });

// An enemy that stays destroyed keeps its body where it burst, a "moo" but no enemy: a thrown
// enemy that runs into it bursts there, and the first stays as it was.
TEST_F(EnemyGame, DestroyedEnemyKeepsItsBodyWhereItBurst) {
  Start({Walker(0, 100), Walker(5, 100)});
  GOWalkingMoo* thrown = Nth<GOWalkingMoo>(0);
  GOWalkingMoo* burst = Nth<GOWalkingMoo>(1);
  burst->HitThrownMoo({1, 0});
  fx.Step(2);
  const znVector2 where = burst->Body().pos;
  EXPECT_EQ(burst->GetState(), kDestroyed);
  EXPECT_EQ(where.x, 5);
  EXPECT_GT(where.y, 99);
  EXPECT_TRUE(burst->Is("moo"));
  EXPECT_FALSE(burst->Is("enemy"));
  OwnerDouble owner;
  Throw(thrown, owner, {20, 0});
  fx.StepFor(0.5f);
  EXPECT_EQ(thrown->GetImmediateState(), kDestroyed);
  EXPECT_LT(thrown->Body().pos.x, 5) << "burst on the body, not past it";
  fx.StepFor(3);
  EXPECT_EQ(burst->GetState(), kDestroyed);
  EXPECT_EQ(burst->Body().pos, where);
}

struct CarriedIntoCase {
  const char* what;
  // Where the carrier holds the enemy; id 0: a ghost body that no object owns.
  std::pair<int, std::string> other;
  bool bursts;
  bool other_destroyed;
};

class CarriedInto : public EnemyGame, public ::testing::WithParamInterface<CarriedIntoCase> {
 protected:
  CarriedInto() { fx.AddFactory(new DoublesFactory); }
};

// The carrier holds its pivot over the other enemy, so the carried one is pulled onto it. What
// only claims to be an enemy, and a body without an object, are held against unharmed.
TEST_P(CarriedInto, CarriedEnemyBurstsOnAnotherMoo) {
  const CarriedIntoCase& c = GetParam();
  std::vector<std::pair<int, std::string>> objects{Box(), Walker(-5, 1.25f)};
  if (c.other.first) objects.push_back(c.other);
  Start(objects);
  StrayBody stray(level, znVector2(5, 1.25f), c.other.first == 0);
  GOWalkingMoo* carried = Nth<GOWalkingMoo>(0);
  const std::vector<GOCharacter*> characters = fx.Objects<GOCharacter>(level);
  OwnerDouble owner;
  owner.centre = znVector2(5, -10);
  owner.pivot = znVector2(5, 1.25f - 1.25f);
  ASSERT_TRUE(carried->HitWB(&owner, {1, 0}));
  fx.StepFor(0.5f);
  if (c.bursts) {
    EXPECT_EQ(carried->GetImmediateState(), kDestroyed);
    EXPECT_EQ(owner.lost, std::vector<IMoo*>{carried});
  } else {
    EXPECT_EQ(carried->GetImmediateState(), InflableThrowableMoo::STATE_INFLATED);
    EXPECT_TRUE(owner.lost.empty());
    EXPECT_EQ(Explosions(), 0u);
    EXPECT_LT((carried->Body().pos - znVector2(5, 1.25f)).Length(), 0.1f) << "held over it";
  }
  if (characters.size() > 1) {
    EXPECT_TRUE(characters[1]->Is("moo"));
    EXPECT_EQ(characters[1]->Is("enemy"), !c.other_destroyed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Enemy, CarriedInto,
    ::testing::Values(CarriedIntoCase{"walker", Walker(5, 1.25f), true, true},
                      CarriedIntoCase{"spiker", {GOSpiker::kTypeId, "{\"base\": " + Point(5, 1.25f) + "}"}, true, false},
                      CarriedIntoCase{"says_moo_but_is_none", FakeMooAt(5, 1.25f), false, false},
                      CarriedIntoCase{"body_of_no_object", {0, ""}, false, false}),
    [](const ::testing::TestParamInfo<CarriedIntoCase>& i) { return std::string(i.param.what); });

struct RespawnCase {
  const char* what;
  std::pair<int, std::string> enemy;
  znVector2 base;
};

class Respawning : public EnemyGame, public ::testing::WithParamInterface<RespawnCase> {};

TEST_P(Respawning, ComesBackAtItsBaseTwoSecondsAfterBursting) {
  const RespawnCase& c = GetParam();
  Start({c.enemy});
  auto* moo = Nth<GOInflableThrowableMoo>(0);
  moo->HitThrownMoo({0, 1});
  fx.Step(1);  // destroyed from here on
  fx.StepFor(0.9f);
  EXPECT_EQ(Explosions(), 0u);
  EXPECT_EQ(moo->Body().pos, znVector2(kParked, kParked));
  fx.StepFor(0.2f);
  ASSERT_EQ(Explosions(), 1u) << "the respawn effect at one second";
  EXPECT_EQ(fx.Objects<GOExplosion>(level)[0]->pos, c.base);
  fx.StepFor(1.0f);
  EXPECT_EQ(moo->GetState(), 0u);
  EXPECT_TRUE(moo->Is("enemy"));
  EXPECT_NEAR(moo->Body().pos.x, c.base.x, 0.5f);
  EXPECT_NEAR(moo->Body().pos.y, c.base.y, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Enemy, Respawning,
    ::testing::Values(RespawnCase{"walker", Walker(3, 50, ", \"b_respawns\": true"), {3, 50}},
                      RespawnCase{"flyer_without_path",
                                  {GOFlyingMoo::kTypeId, "{\"b_respawns\": true, \"base_\": " + Point(-2, 7) + "}"},
                                  {-2, 7}}),
    [](const ::testing::TestParamInfo<RespawnCase>& i) { return std::string(i.param.what); });

// A pit fall ends the enemy for good, respawning or not, snapshots included; the level, which
// will not destroy its own objects, is not asked to.
TEST_F(EnemyGame, PitFallRetiresTheEnemy) {
  Start({Polyline(4, {{-10, 0}, {10, 0}}), Walker(0, 3, ", \"b_respawns\": true")});
  GOWalkingMoo* moo = Nth<GOWalkingMoo>(0);
  testing::internal::CaptureStderr();
  fx.StepFor(3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("Attempted destroying"), std::string::npos) << err;
  EXPECT_TRUE(moo->retired);
  EXPECT_EQ(moo->GetState(), kDestroyed);
  EXPECT_EQ(moo->Body().pos, znVector2(kParked, kParked));
  EXPECT_EQ(Explosions(), 0u) << "it leaves silently";
  level->LoadObjectsState();
  fx.Step(1);
  EXPECT_EQ(moo->GetState(), kDestroyed);
  EXPECT_EQ(moo->Body().pos, znVector2(kParked, kParked));
}

// A snapshot restore brings back every other enemy, destroyed for good or not.
TEST_F(EnemyGame, SnapshotRestoreBringsEnemiesBack) {
  Start({Walker(3, 50)});
  GOWalkingMoo* moo = Nth<GOWalkingMoo>(0);
  OwnerDouble owner;
  ASSERT_TRUE(moo->HitWB(&owner, {1, 0}));
  fx.Step(1);
  level->LoadObjectsState();
  EXPECT_EQ(owner.lost, std::vector<IMoo*>{moo});
  EXPECT_EQ(moo->GetState(), 0u);
  EXPECT_EQ(moo->Body().pos, znVector2(3, 50));
  moo->HitThrownMoo({0, 1});
  fx.StepFor(3);
  level->LoadObjectsState();
  EXPECT_EQ(moo->GetState(), 0u);
  EXPECT_EQ(moo->Body().pos, znVector2(3, 50));
}

struct SampleCase {
  const char* what;
  std::vector<std::pair<int, std::string>> terrain;
  size_t explosions;
};

class SampleCharacter : public EnemyGame, public ::testing::WithParamInterface<SampleCase> {};

// Made by code, so the level may destroy it: squeezed it bursts, in a pit it just goes.
TEST_P(SampleCharacter, LeavesTheLevelSqueezedOrInAPit) {
  const SampleCase& c = GetParam();
  Start(c.terrain);
  level->AddObject(new GOSampleCharacter(znVector2(0, 1.2f)), 0, -1);
  fx.StepFor(0.1f);  // shorter than the shortest burst
  EXPECT_TRUE(fx.Objects<GOSampleCharacter>(level).empty());
  EXPECT_EQ(Explosions(), c.explosions);
  const std::vector<std::string> burst{"data/sound/moo_explode.wav"};
  EXPECT_EQ(fx.PlayedSounds(level), c.explosions ? burst : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Enemy, SampleCharacter,
    ::testing::Values(SampleCase{"squeezed", {Polyline(1, {{-10, 0}, {10, 0}}), Polyline(1, {{10, 2.4f}, {-10, 2.4f}})}, 1},
                      SampleCase{"pit", {Polyline(4, {{-10, 0}, {10, 0}})}, 0}),
    [](const ::testing::TestParamInfo<SampleCase>& i) { return std::string(i.param.what); });

// ---- flying ---------------------------------------------------------------------------------

class Path : public IFunction {
 public:
  znVector2 Compute(float t) override { return znVector2(10 * t, 0); }
};

TEST_F(EnemyGame, FlyerRidesItsVariablesAndRespawnsAheadOnItsPath) {
  Start({{GOFlyingMoo::kTypeId, "{\"pos_var\": \"path\", \"b_respawns\": true, \"base_\": " + Point(1, 2) + "}"}});
  auto* moo = Nth<GOFlyingMoo>(0);
  Path path;
  ASSERT_TRUE(level->RegisterFunction("path", &path));
  level->SetVariable("path_x", 4.0f);
  level->SetVariable("path_y", 5.0f);
  level->SetVariable("path_vx", 1.0f);
  level->SetVariable("path_vy", 0.0f);
  fx.Step(1);
  EXPECT_EQ(moo->Body().pos, znVector2(5, 7));
  EXPECT_EQ(moo->Body().vel, znVector2(1, 0));
  level->SetVariable("path_vx", std::numeric_limits<float>::quiet_NaN());
  fx.Step(1);
  EXPECT_EQ(moo->Body().vel, znVector2(0, 0)) << "a broken path does not reach the body";
  moo->HitThrownMoo({0, 1});
  fx.StepFor(1.2f);
  // Chosen at one second, for the second still to go.
  EXPECT_NEAR(moo->respawn_pos.x, 1 + 10 * 1.0f, 0.2f);
  EXPECT_EQ(moo->respawn_pos.y, 2);
  level->UnregisterFunction("path");
}

// On a real path mover: the point chosen one second ahead is where the path has got to when
// the enemy comes back.
TEST_F(EnemyGame, FlyerComesBackWhereItsPathHasGot) {
  Start({{5124, R"({"name": "flight", "move_time_": 2, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0},
           {"p": {"x": 10, "y": 0}, "r": 0}]})"},
         {GOFlyingMoo::kTypeId, "{\"pos_var\": \"flight\", \"b_respawns\": true, \"base_\": " + Point(0, 5) + "}"}});
  auto* moo = Nth<GOFlyingMoo>(0);
  fx.StepFor(0.5f);
  EXPECT_GT(moo->Body().pos.x, 0.1f);
  EXPECT_EQ(moo->Body().pos.y, 5);
  moo->HitThrownMoo({0, 1});
  fx.Step(1);
  int steps = 0;
  while (moo->GetState() != 0 && steps++ < 200) fx.Step(1);
  ASSERT_EQ(moo->GetState(), 0u);
  const znVector2 chosen = moo->respawn_pos;
  fx.Step(1);  // the path places it
  EXPECT_NEAR(moo->Body().pos.x, chosen.x, 0.3f);
  EXPECT_EQ(moo->Body().pos.y, 5);
}

TEST_F(EnemyGame, FlyerFacesTheCameraTargetOutsideADeadBand) {
  Start({{GOFlyingMoo::kTypeId, "{\"base_\": " + Point(0, 5) + "}"}});
  auto* moo = Nth<GOFlyingMoo>(0);
  auto* renderer = dynamic_cast<CRSimpleFlying*>(moo->renderer.get());
  ASSERT_NE(renderer, nullptr);
  const std::vector<std::pair<float, bool>> steps{{1.5f, true}, {0.5f, true}, {-0.5f, true}, {-1.5f, false},
                                                  {0.9f, false}, {1.01f, true}};
  for (const auto& [target, facing] : steps) {
    level->SetVariable("camtgt_x", target);
    fx.Step(1);
    EXPECT_EQ(renderer->dir, facing) << "target at " << target;
    EXPECT_EQ(moo->Body().pos, znVector2(0, 5)) << "no path: it stays at its base";
  }
}

// ---- spiker ---------------------------------------------------------------------------------

TEST_F(EnemyGame, SpikerIsAlwaysAnEnemyAndCannotBeCaught) {
  Start({{GOSpiker::kTypeId, "{\"base\": " + Point(2, 3) + ", \"var\": \"lift\"}"}});
  auto* spiker = Nth<GOSpiker>(0);
  level->SetVariable("lift_y", 4.0f);
  fx.Step(1);
  EXPECT_EQ(spiker->Body().pos, znVector2(2, 7));
  OwnerDouble owner;
  EXPECT_FALSE(spiker->HitWB(&owner, {1, 0}));
  spiker->HitThrownMoo({1, 0});
  EXPECT_TRUE(spiker->Is("enemy"));
  EXPECT_TRUE(spiker->Is("moo"));
  EXPECT_EQ(spiker->GetFeatures(), 8u);
}

}  // namespace
}  // namespace Zarnith
