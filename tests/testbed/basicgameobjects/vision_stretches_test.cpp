// Stretches of the visions as a new player reads them, stepped headless on the family fixture:
// the walkers keep to their ground until the player comes, the stars stand clear of the HUD's
// counters, and vision 3's second step platform sets a player who walks off it on the castle's
// ground, where Z jumps at every step of the way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "testbed/basicgameobjects/collectibles.h"
#include "testbed/go_characters/enemies.h"
#include "testbed/gopolylines/gyropolyline.h"
#include "testbed/gopolylines/polypath.h"
#include "tests/testbed/basicgameobjects/vision_play.h"

namespace Zarnith {
namespace visiontest {
namespace {

class VisionStretch : public WithLua<int> {};

// With the player standing at the start for a minute, every walker of the vision walks its
// beat: none falls into a pit or off its ground, so a player who comes late still meets it.
TEST_P(VisionStretch, WalkersKeepToTheirGround) {
  VisionPlay play(GetParam());
  ASSERT_EQ(play.Trouble(), "");
  const std::vector<GOWalkingMoo*> walkers = play.Fixture().Objects<GOWalkingMoo>(play.Game());
  std::vector<float> ground;
  for (GOWalkingMoo* w : walkers) ground.push_back(w->Body().pos.y);
  std::vector<bool> told(walkers.size(), false);
  play.watch = [&](int step) {
    for (size_t i = 0; i < walkers.size(); ++i) {
      GOWalkingMoo* w = walkers[i];
      if (told[i] || (w->GetImmediateState() == GOWalkingMoo::STATE_NORMAL && w->Body().pos.y > ground[i] - 0.5f))
        continue;
      told[i] = true;
      ADD_FAILURE() << w->GetName() << " left its ground by step " << step << ", at x " << w->Body().pos.x;
    }
  };
  ASSERT_EQ(play.PlayTo(KeyScript(), 60 * 60, false), "");
}

// Where a star in view stands on the screen of 800 x 450 (0, 0 top left) that the recorded play
// shows; the HUD's counters cover its top corners: the hearts and the lives on the left, the
// stones on the right. A star that stays there for a second, as the view rests, reads as part of
// the HUD; passing through as the view moves on is the way of any star above the path.
TEST_P(VisionStretch, StarsInViewStandClearOfTheHudsCounters) {
  VisionPlay play(GetParam());
  ASSERT_EQ(play.Trouble(), "");
  const std::vector<GOStar*> stars = play.Fixture().Objects<GOStar>(play.Game());
  ASSERT_FALSE(stars.empty());
  std::vector<int> under(stars.size(), 0);
  std::vector<bool> told(stars.size(), false);
  play.watch = [&](int step) {
    const CameraInfo cam = play.Game()->GetCameraInfo();
    const AABB2 view = cam.perspective ? cam.GetAABBPerspective(0) : cam.GetAABB();
    for (size_t i = 0; i < stars.size(); ++i) {
      const float x = (stars[i]->pos.x - view.min.x) / (view.max.x - view.min.x) * 800;
      const float y = (view.max.y - stars[i]->pos.y) / (view.max.y - view.min.y) * 450;
      const bool hud = y >= 0 && y < 60 && ((x >= 0 && x < 190) || (x > 560 && x <= 800));
      under[i] = hud && stars[i]->GetImmediateState() == GOCollectible::kAvailable ? under[i] + 1 : 0;
      if (under[i] < 60 || told[i]) continue;
      told[i] = true;
      ADD_FAILURE() << stars[i]->GetName() << " has stood under the HUD's counters for a second at step " << step
                    << ", at " << x << ", " << y << " on the screen";
    }
  };
  ASSERT_EQ(play.PlayRecorded(false), "");
}

INSTANTIATE_TEST_SUITE_P(Visions, VisionStretch, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Vision" + std::to_string(info.param); });

// The recorded play of vision 3 up to the step the second step platform comes to rest at the
// castle's ground with the player on its deck; from there the player walks right. Walked on, the
// player stands on the ground within a second and a half; with Z pressed at any step of the walk
// up to the ground, a jump rises (a hover, or nothing, would show that the deck's rounded end let
// the player fall between it and the ground).
TEST_F(VisionStretch, StepPlatformTwoSetsAWalkerOnTheGroundAndZJumpsAllTheWay) {
  VisionPlay play(3);
  ASSERT_EQ(play.Trouble(), "");
  Level* game = play.Game();
  GOPlayerCharacter* player = play.Player();
  auto* path = play.Fixture().Named<GOPolyPath>(game, "step2");
  auto* deck = play.Fixture().Named<GOGyroPolyline>(game, "step2_platform");
  auto* ground = play.Fixture().Named<GOGyroPolyline>(game, "g1");
  ASSERT_TRUE(path && deck && ground);
  const float far = path->nodes.back().x;
  const float deck_from = deck->nodes.front().x + far, deck_to = deck->nodes.back().x + far;
  // The ground's top and its edge towards the platform: the corner node of its near wall.
  const float top = ground->nodes[1].y + ground->width * ground->displacement;
  const float edge = ground->nodes[1].x;

  const KeyScript recorded = Script(play.Recorded());
  const auto at_rest_aboard = [&] {
    const float x = player->cs.phys.pos.x;
    return game->GetVariableF("step2_x") >= far - 1e-3f && !player->midair && x > deck_from && x < deck_to;
  };
  while (!at_rest_aboard() && play.NextStep() < 3000) ASSERT_EQ(play.PlayTo(recorded, play.NextStep() + 1, false), "");
  ASSERT_TRUE(at_rest_aboard()) << "the recorded player never rode the platform to the ground";
  const int from = play.NextStep();

  // Frames of the walk from the deck to the ground: no place on the deck is further.
  constexpr int kWalk = 45;
  const std::string walked = InAFork([&] {
    KeyScript walk;
    walk.Hold(from, 90, kKeyRight);
    const std::string stopped = play.PlayTo(walk, from + 90, false);
    if (!stopped.empty()) return stopped;
    const znVector2 p = player->cs.phys.pos;
    if (player->midair || p.x < edge || std::fabs(p.y - (top + GOPlayerCharacter::kRadius)) > 0.05f)
      return "the player ended at x " + std::to_string(p.x) + ", y " + std::to_string(p.y);
    return std::string();
  });
  EXPECT_EQ(walked, "");
  for (int k = 0; k < kWalk; ++k) {
    const std::string jumped = InAFork([&] {
      KeyScript walk;
      walk.Hold(from, kWalk + 20, kKeyRight).Hold(from + k, 20, kKeyJump);
      const std::string stopped = play.PlayTo(walk, from + k + 2, false);
      if (!stopped.empty()) return stopped;
      return player->ji.state == GOPlayerCharacter::kRising ? std::string()
                                                             : "jump state " + std::to_string(player->ji.state);
    });
    EXPECT_EQ(jumped, "") << "Z pressed " << k << " steps into the walk";
  }
}

}  // namespace
}  // namespace visiontest
}  // namespace Zarnith
