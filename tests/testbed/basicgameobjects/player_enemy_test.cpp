// The player with the family's real enemies: catching, carrying and throwing a walking enemy,
// jumping off one, being hurt by their touch, the spiker that no bullet catches, and the remains of
// a burst enemy that do not stop the bullet.
#include <string>
#include <utility>
#include <vector>

#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/go_characters/enemies.h"
#include "tests/testbed/basicgameobjects/player_test_support.h"

namespace Zarnith {
namespace {

using P = GOPlayerCharacter;

constexpr float kStandHeight = 1.5f;

std::pair<int, std::string> GroundBlock() {
  return {5100, R"({"mask": 1, "nodes": [{"p": {"x": -60, "y": 0}, "r": 0}, {"p": {"x": 60, "y": 0}, "r": 0}]})"};
}

class PlayerEnemies : public PlayerGame {
 protected:
  // The player standing at x = 0 facing right, one enemy of the kind given.
  template <class T>
  T* Begin(const std::string& enemy_fields) {
    Start(0, kStandHeight + 0.1f, {GroundBlock(), {T::kTypeId, enemy_fields}});
    if (!player) return nullptr;
    fx.Step(20);
    return fx.Objects<T>(level).at(0);
  }
  static znVector2 PosOf(GameObject* go) { return go->GetCollisionShape()->body->pos; }
};

TEST_F(PlayerEnemies, CatchesCarriesAndThrowsAWalkingEnemy) {
  auto* moo = Begin<GOWalkingMoo>(R"({"base_point_": {"x": 4, "y": 1.3}})");
  ASSERT_NE(moo, nullptr);
  ASSERT_EQ(moo->GetImmediateState(), 0u);
  fx.Step(4, KeyScript().Tap(0, kFire));
  ASSERT_EQ(player->wbi.state, P::kCarrying);
  EXPECT_EQ(moo->GetImmediateState(), 1u);
  fx.Step(30);
  // Held up above the player, where the player says.
  EXPECT_EQ(player->wbi.state, P::kCarrying);
  EXPECT_NEAR(PosOf(moo).x, PosOf(player).x, 0.5f);
  EXPECT_GT(PosOf(moo).y, PosOf(player).y + 1.5f);
  fx.Step(12, KeyScript().Tap(0, kFire));
  EXPECT_EQ(player->wbi.state, P::kIdle);
  EXPECT_EQ(moo->GetImmediateState(), 2u);
  const float x = PosOf(moo).x;
  fx.Step(10);
  EXPECT_GT(PosOf(moo).x, x + 2) << "thrown forwards";
}

TEST_F(PlayerEnemies, JumpsOffACarriedEnemy) {
  auto* moo = Begin<GOWalkingMoo>(R"({"base_point_": {"x": 4, "y": 1.3}})");
  ASSERT_NE(moo, nullptr);
  fx.Step(4, KeyScript().Tap(0, kFire));
  ASSERT_EQ(player->wbi.state, P::kCarrying);
  // Up, and a second press in the air leaves the enemy below.
  fx.Step(30, KeyScript().Tap(0, kJump).Tap(20, kJump));
  EXPECT_EQ(player->wbi.state, P::kIdle);
  EXPECT_EQ(moo->GetImmediateState(), 2u);
}

// Enemies in their normal state, and the spiker always, hurt by touch.
TEST_F(PlayerEnemies, TouchHurts) {
  for (int id : {GOWalkingMoo::kTypeId, GOSpiker::kTypeId}) {
    SCOPED_TRACE(id);
    const std::string at = id == GOSpiker::kTypeId ? R"({"base": {"x": 3, "y": 1.3}})"
                                                    : R"({"base_point_": {"x": 3, "y": 1.3}})";
    Start(-3, kStandHeight + 0.1f, {GroundBlock(), {id, at}});
    fx.Step(90, KeyScript().Press(0, kRight));
    EXPECT_LT(player->hp, 5u);
  }
}

// A switch five units ahead, and between it and the player a spiker, which cannot be caught, or
// what is left where a walking enemy burst (drawn as nothing): the bullet ends on the spiker and
// goes on through the remains to the switch.
TEST_F(PlayerEnemies, TheBulletGoesThroughWhereAnEnemyBurst) {
  struct Case {
    const char* between;
    int id;
    const char* fields;
    bool burst;
    bool thrown;
  };
  const Case cases[] = {
      {"a spiker", GOSpiker::kTypeId, R"({"base": {"x": 2.5, "y": 1.3}})", false, false},
      {"a burst walker", GOWalkingMoo::kTypeId, R"({"base_point_": {"x": 2.5, "y": 1.3}})", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    Start(0, kStandHeight + 0.1f,
          {GroundBlock(), {c.id, c.fields}, {GOSwitch::kTypeId, R"({"pos": {"x": 5, "y": 1.5}, "var_name": "opened"})"}});
    auto* sw = fx.Objects<GOSwitch>(level).at(0);
    if (c.burst) {
      auto* moo = fx.Objects<GOWalkingMoo>(level).at(0);
      moo->SetState(GOWalkingMoo::STATE_DESTROYED);
      fx.Step(1);
      ASSERT_FALSE(moo->Is("enemy"));
    }
    fx.Step(30, KeyScript().Tap(5, kFire));
    EXPECT_EQ(sw->bActivated, c.thrown);
    EXPECT_EQ(player->wbi.state, P::kIdle);
    EXPECT_EQ(player->wbi.moo, nullptr);
  }
}

}  // namespace
}  // namespace Zarnith
