// A fall into a vision's first pit, beside the HUD, with lives to spare: the player dies on the
// pit's floor, which the view stops above, and comes back at the start; all the while the HUD's
// hearts stay as they were before the fall, which costs a life, not hearts.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/engine/engine.h"
#include "engine/level/level.h"
#include "testbed/basicgameobjects/player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/welmiogameobjects/healthbar.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

std::string Source(const std::string& path) {
  std::ifstream file(std::string(ZN_TEST_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

struct Fall {
  int vision;
  int run_to;              // steps of the right arrow
  std::vector<int> jumps;  // a held jump from each of these steps
};

void PrintTo(const Fall& c, std::ostream* os) { *os << "vision " << c.vision; }

class PitFall : public testing::TestWithParam<Fall> {
 protected:
  PitFall() { System::Init(nullptr); }
  ~PitFall() override { System::ShutDown(); }
};

TEST_P(PitFall, EndsOnTheFloorInViewWithTheHeartsShownUntilTheRespawn) {
  const Fall& c = GetParam();
  FamilyFixture fx;
  fx.AddFactory(new GOFactoryWelmio);
  Level* game = fx.LoadLevel(Source("data/src/levels/platformer/vision" + std::to_string(c.vision) + ".json"));
  Level* hud = fx.LoadLevel(Source("data/src/levels/platformer/hud.json"), "hud");
  ASSERT_TRUE(game && hud);
  game->GetGlobalState().SetVariable("n_lives", 2);
  auto* player = fx.Named<GOPlayerCharacter>(game, "player");
  auto* hearts = fx.Named<GOHealthBar>(hud, "health");
  ASSERT_TRUE(player && hearts);
  KeyScript keys;
  keys.Hold(20, c.run_to - 20, SDL_SCANCODE_RIGHT);
  for (int at : c.jumps) keys.Hold(at, 26, SDL_SCANCODE_Z);

  bool fell = false, respawned = false;
  int fewest_hearts = GOPlayerCharacter::kMaxHp;
  float lowest_view = 1e9f, lowest_player = 1e9f;
  fx.Step(60 * 12, keys, [&](int) {
    if (respawned) return;
    fell = fell || player->dead_state != 0;
    if (fell && player->dead_state == 0) {
      respawned = true;
      return;
    }
    fewest_hearts = std::min(fewest_hearts, hearts->hp);
    const CameraInfo& cam = game->GetCameraInfo();
    lowest_view = std::min(lowest_view, cam.y - cam.size / 2);
    lowest_player = std::min(lowest_player, player->cs.phys.pos.y);
  });
  ASSERT_TRUE(fell);
  EXPECT_TRUE(respawned);
  EXPECT_EQ(fewest_hearts, int(GOPlayerCharacter::kMaxHp));
  EXPECT_EQ(game->GetGlobalState().GetVariableI("n_lives"), 1);
  // The fall ends on the floor (the body's centre rests above it), and the view never goes
  // further down than just below that floor.
  EXPECT_GT(lowest_player, -13.0f);
  EXPECT_GT(lowest_view, -16.5f);
  EXPECT_LT(lowest_view, lowest_player - 1.5f) << "the floor is in view";
}

// In vision 2 the first jump clears the spike ball on the way to the pit.
INSTANTIATE_TEST_SUITE_P(Visions, PitFall,
                         testing::Values(Fall{1, 250, {}}, Fall{2, 300, {135, 236}}, Fall{3, 300, {230}}),
                         [](const testing::TestParamInfo<Fall>& info) {
                           return "Vision" + std::to_string(info.param.vision);
                         });

}  // namespace
}  // namespace Zarnith
