// A whole run, headless: the wheel rolls down a sloped rail, jumps on a key, lands, rolls on
// and crosses an active goal; the "hud" level's manager hears of it once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testbed/gyrogameobjects/goal.h"
#include "tests/testbed/gyrogameobjects/gyro_fixture.h"

namespace Zarnith {
namespace {

using GyroRun = GyroGame;

TEST_F(GyroRun, RollsJumpsAndCrossesTheGoal) {
  Start({{GOPolyline::kTypeId, R"({"name": "rail", "mask": 1, "nodes": [
             {"p": {"x": -20, "y": 12}, "r": 0}, {"p": {"x": 0, "y": 0}, "r": 3}, {"p": {"x": 40, "y": 0}, "r": 0}]})"},
         WheelAt(-19, 13.2f),
         {GOGoal::kTypeId, R"({"name": "goal", "pos": {"x": 15, "y": 0.75}, "dir": {"x": 0, "y": 1}})"}},
        Limits(-30, -10, 45, 30));
  ASSERT_TRUE(wheel);
  auto* goal = Named<GOGoal>("goal");
  const int kJump = 120;
  const uint8_t kZ = GOGyroWheel::kKeyZ;

  int airborne = 0, longest_flight = 0, landed_at = -1, finished_at = -1;
  float x_at_jump = 0, spin_at_jump = 0;
  fx.Step(900, KeyScript().Tap(kJump, kZ), [&](int i) {
    if (i == kJump - 1) {
      x_at_jump = wheel->cs.phys.pos.x;
      spin_at_jump = wheel->w;
      EXPECT_FALSE(wheel->midair) << "rolling on the rail before the jump";
    }
    airborne = wheel->midair ? airborne + 1 : 0;
    longest_flight = std::max(longest_flight, airborne);
    if (i > kJump && landed_at < 0 && !wheel->midair) landed_at = i;
    if (finished_at < 0 && wheel->state == GOGyroWheel::kFinished) finished_at = i;
  });

  // It rolled: down the rail and spinning the way it rolls.
  EXPECT_GT(x_at_jump, -17);
  EXPECT_LT(spin_at_jump, -1);
  EXPECT_GT(longest_flight, 30) << "the jump";
  ASSERT_GT(landed_at, kJump);
  ASSERT_GT(finished_at, landed_at);
  EXPECT_TRUE(wheel->suspended);
  EXPECT_NE(goal->state, GOGoal::kWaiting);
  EXPECT_EQ(Told("manager"), std::vector<std::string>{"2/0"});
  EXPECT_TRUE(Told("shade").empty());
  EXPECT_EQ(SoundsNamed("data/sound/moo_inflate.wav"), 1);
  EXPECT_EQ(SoundsNamed("data/sound/laser.mp3"), 1);
  // Frozen where it finished, the timer stopped with it.
  EXPECT_NEAR(wheel->lev_timer, (finished_at + 2) * FamilyFixture::kStep, 0.02f);
  EXPECT_NEAR(wheel->cs.phys.pos.x, 15, 1.0f);
}

}  // namespace
}  // namespace Zarnith
