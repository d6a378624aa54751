#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/system.h"
#include "engine/level/level.h"
#include "testbed/basicgameobjects/camera.h"
#include "testbed/basicgameobjects/collectibles.h"
#include "tests/testbed/basicgameobjects/items_test_support.h"

namespace Zarnith {
namespace {

// The shipped sample: its script walks the camera target along the items, collecting each,
// and ends the level after 9 s.
class SampleLevel : public ItemsGame {
 protected:
  // The level's script needs the interpreter.
  SampleLevel() { System::Init(nullptr); }
  ~SampleLevel() override { System::ShutDown(); }
};

TEST_F(SampleLevel, PickupsCollectsEveryItemAndEnds) {
  std::ifstream file(std::string(ZN_TEST_SOURCE_DIR) + "/data/src/levels/samples/pickups.json");
  const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(source.empty());
  level = fx.LoadLevel(source);
  ASSERT_NE(level, nullptr);
  const size_t items = fx.Objects<GOCollectible>(level).size();
  EXPECT_EQ(items, 8u);
  EXPECT_EQ(fx.Objects<GOCameraLimits>(level).size(), 2u);
  const float start_x = level->GetCameraInfo().x;
  int steps = 0;
  while (level->GetState() == 0 && steps < 700) {
    fx.Step();
    ++steps;
  }
  EXPECT_EQ(level->GetState(), 1u);
  for (GOCollectible* item : fx.Objects<GOCollectible>(level))
    EXPECT_EQ(item->GetState(), GOCollectible::kCollected) << item->GetName();
  EXPECT_EQ(level->GetLocalState().GetVariableI("n_stars"), 2);
  EXPECT_GT(level->GetCameraInfo().x, start_x + 20);
}

}  // namespace
}  // namespace Zarnith
