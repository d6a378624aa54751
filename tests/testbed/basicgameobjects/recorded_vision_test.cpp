// The recorded players of the visions (tests/testbed/gamelogic/recordings/vision<N>.keys),
// replayed headless on the family fixture as the program plays them: each clears its vision
// without losing a life and shoots every checkpoint of it on the way. The program plays the same
// recordings from the game's first screen (recorded_clear_test.cpp); when a change to a vision
// stops the recorded player, this says where.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/level/level.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"
#include "tests/support/key_recording.h"

namespace Zarnith {
namespace {

std::string VisionSource(const std::string& path) {
  std::ifstream file(std::string(ZN_TEST_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The level sets its state 3.5 s after the exit is taken.
constexpr int kClearSteps = 230;

class RecordedVision : public testing::TestWithParam<int> {
 protected:
  RecordedVision() { System::Init(nullptr); }
  ~RecordedVision() override { System::ShutDown(); }
};

TEST_P(RecordedVision, ClearsItWithoutLosingALifeThroughEveryCheckpoint) {
  const std::string name = "vision" + std::to_string(GetParam());
  std::string error;
  const std::vector<KeyHold> holds = ReadKeyRecording(
      std::string(ZN_TEST_SOURCE_DIR) + "/tests/testbed/gamelogic/recordings/" + name + ".keys", error);
  ASSERT_TRUE(error.empty()) << error;

  FamilyFixture fx;
  fx.AddFactory(new GOFactoryWelmio);
  Level* game = fx.LoadLevel(VisionSource("data/src/levels/platformer/" + name + ".json"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(fx.LoadLevel(VisionSource("data/src/levels/platformer/hud.json"), "hud"), nullptr);
  game->GetGlobalState().SetVariable("n_lives", 3);
  auto* player = fx.Named<GOPlayerCharacter>(game, "player");
  ASSERT_NE(player, nullptr);
  const std::vector<GOCheckPoint*> checkpoints = fx.Objects<GOCheckPoint>(game);
  EXPECT_FALSE(checkpoints.empty());

  KeyScript keys;
  for (const KeyHold& h : holds)
    keys.Hold(static_cast<int>(h.from), static_cast<int>(h.to - h.from), static_cast<uint8_t>(h.scancode));
  std::string stopped;
  fx.Step(static_cast<int>(LastHeldFrame(holds)) + kClearSteps, keys, [&](int step) {
    if (stopped.empty() && (player->dead_state != 0 || player->hp < GOPlayerCharacter::kMaxHp))
      stopped = "hurt or dying at step " + std::to_string(step) + ", at x " + std::to_string(player->cs.phys.pos.x) +
                ", y " + std::to_string(player->cs.phys.pos.y);
  });
  EXPECT_EQ(stopped, "");
  EXPECT_EQ(game->GetState(), 1u) << "the player ended at x " << player->cs.phys.pos.x << ", y "
                                  << player->cs.phys.pos.y;
  for (GOCheckPoint* c : checkpoints) EXPECT_EQ(c->GetState(), GOCheckPoint::kActivated) << c->GetName();
}

INSTANTIATE_TEST_SUITE_P(Visions, RecordedVision, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Vision" + std::to_string(info.param); });

}  // namespace
}  // namespace Zarnith
