// The player against the real enemies, by the keys: catching with the wind bullet, throwing
// into another enemy, and jumping off a carried enemy, which falls through the player.
#include <SDL_scancode.h>

#include <string>
#include <vector>

#include "testbed/basicgameobjects/player.h"
#include "tests/testbed/go_characters/enemy_support.h"

namespace Zarnith {
namespace {

constexpr uint8_t kJumpKey = SDL_SCANCODE_Z;
constexpr uint8_t kFireKey = SDL_SCANCODE_X;
constexpr uint32_t kMooDestroyed = InflableThrowableMoo::STATE_DESTROYED;

class PlayerAndEnemies : public EnemyGame {
 protected:
  void StartWith(uint32_t floor_mask, const std::vector<std::pair<int, std::string>>& enemies) {
    std::vector<std::pair<int, std::string>> objects{
        Polyline(floor_mask, {{-30, 0}, {30, 0}}),
        {GOPlayerCharacter::kTypeId, "{\"start_pos\": " + Point(0, 1.5f) + "}"}};
    objects.insert(objects.end(), enemies.begin(), enemies.end());
    Start(objects);
    player = fx.Objects<GOPlayerCharacter>(level).at(0);
  }
  // Fires at step 8, once the bullet may go, and holds what it catches.
  void Catch(GOWalkingMoo* moo) {
    fx.Step(20, KeyScript().Tap(8, kFireKey));
    ASSERT_EQ(player->wbi.state, GOPlayerCharacter::kCarrying);
    ASSERT_EQ(player->wbi.moo, static_cast<IMoo*>(moo));
    EXPECT_EQ(moo->GetState(), InflableThrowableMoo::STATE_INFLATED);
  }

  GOPlayerCharacter* player = nullptr;
};

TEST_F(PlayerAndEnemies, ThrownEnemyBurstsWithTheOneItHits) {
  StartWith(1, {Walker(5, 1.25f), Walker(14, 1.25f)});
  GOWalkingMoo* thrown = Nth<GOWalkingMoo>(0);
  GOWalkingMoo* hit = Nth<GOWalkingMoo>(1);
  Catch(thrown);
  fx.StepFor(1.5f, KeyScript().Tap(0, kFireKey));
  EXPECT_EQ(thrown->GetState(), kMooDestroyed);
  EXPECT_EQ(hit->GetState(), kMooDestroyed);
  EXPECT_EQ(player->wbi.moo, nullptr);
  EXPECT_EQ(player->hp, 5u);
}

struct JumpOffCase {
  const char* what;
  uint32_t floor_mask;
  uint32_t want_hp;
};

class JumpingOff : public PlayerAndEnemies, public ::testing::WithParamInterface<JumpOffCase> {};

// The enemy thrown down falls through its thrower, who is no target until it has bounced: off a
// plain floor it bursts there, off a reflecting one it comes back up and strikes the player.
TEST_P(JumpingOff, TheThrowerIsStruckOnlyAfterABounce) {
  const JumpOffCase& c = GetParam();
  StartWith(c.floor_mask, {Walker(5, 1.25f)});
  GOWalkingMoo* moo = Nth<GOWalkingMoo>(0);
  Catch(moo);
  fx.Step(40, KeyScript().Tap(0, kJumpKey).Tap(10, kJumpKey));
  EXPECT_EQ(moo->GetImmediateState(), kMooDestroyed);
  EXPECT_EQ(moo->was_reflected, c.floor_mask != 1);
  EXPECT_EQ(player->hp, c.want_hp);
}

INSTANTIATE_TEST_SUITE_P(Enemy, JumpingOff,
                         ::testing::Values(JumpOffCase{"plain_floor", 1, 5}, JumpOffCase{"reflecting_floor", 0x11, 4}),
                         [](const ::testing::TestParamInfo<JumpOffCase>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace Zarnith
