// The shipped levels' art where the player meets it, stepped on the family fixture: the woken
// crystals.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/system.h"
#include "engine/level/level.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/player.h"
#include "testbed/gopolylines/gyropolyline.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string Source(const std::string& path) { return ReadFile(std::string(ZN_TEST_SOURCE_DIR) + "/" + path); }

class LevelArt : public testing::Test {
 protected:
  // The levels' scripts need the interpreter.
  LevelArt() {
    System::Init(nullptr);
    fx.AddFactory(new GOFactoryWelmio);
  }
  ~LevelArt() override { System::ShutDown(); }

  FamilyFixture fx;
};

// Where the player's feet come to rest when let go with its feet at that point: the ground.
float GroundUnder(FamilyFixture& fx, GOPlayerCharacter* player, const znVector2& at) {
  player->DynamicMoveTo(at + znVector2(0, GOPlayerCharacter::kRadius));
  fx.StepFor(0.5f);
  EXPECT_FALSE(player->midair) << "nothing to stand on at " << at.x << ", " << at.y;
  return player->cs.phys.pos.y - GOPlayerCharacter::kRadius;
}

// The lowest point of what the object draws in this step at no less than that opacity.
float LowestDrawn(FamilyFixture& fx, GameObject* go, uint8_t min_alpha) {
  fx.renderer().Clear();
  go->Render(&fx.renderer());
  float lowest = 1e9f;
  for (const RecordingRenderer::Call& c : fx.renderer().Of(RecordingRenderer::Kind::kTriangleTex))
    for (const VertexCT& v : c.v)
      if (v.color.a >= min_alpha) lowest = std::min(lowest, v.y);
  return lowest;
}

// A crystal woken by the wind bullet turns over and swells for 0.6 s while it fades. Drawn with
// the built mesh, it stands clear of the ground before, and while it is still a quarter opaque
// nothing of it reaches into the ground it stands on (a little below its edge is out of sight).
TEST_F(LevelArt, WokenCrystalsStayAboveTheirGround) {
  const std::string mesh = ReadFile(std::string(ZN_TEST_BINARY_DIR) + "/data/checkpoint.znm");
  ASSERT_FALSE(mesh.empty()) << "the built crystal";
  fx.files().Put("data/checkpoint.znm", mesh);
  for (const char* path : {"platformer/vision1", "platformer/vision2", "platformer/vision3", "samples/walk", "samples/pickups"}) {
    Level* level = fx.LoadLevel(Source(std::string("data/src/levels/") + path + ".json"));
    ASSERT_NE(level, nullptr) << path;
    level->GetGlobalState().SetVariable("n_lives", 3);
    auto* player = fx.Named<GOPlayerCharacter>(level, "player");
    for (GOCheckPoint* crystal : fx.Objects<GOCheckPoint>(level)) {
      SCOPED_TRACE(std::string(path) + " " + crystal->GetName());
      float ground = 0;
      if (player) {
        ground = GroundUnder(fx, player, crystal->resp_pos);
      } else {  // the flat meadow of the sample without a player: its ribbon's top edge
        auto* meadow = fx.Named<GOGyroPolyline>(level, "ground");
        ASSERT_NE(meadow, nullptr);
        ground = meadow->nodes[1].y + meadow->width * meadow->displacement;
      }
      EXPECT_GE(LowestDrawn(fx, crystal, 0), ground + 0.05f) << "resting in the ground";
      ASSERT_TRUE(crystal->Hit(znVector2(1, 0), player));
      float lowest = 1e9f;
      for (int i = 0; i < 40; ++i) {
        fx.Step();
        lowest = std::min(lowest, LowestDrawn(fx, crystal, 64));
      }
      EXPECT_GE(lowest, ground - 0.15f) << "swept down through the ground";
    }
    fx.UnloadLevel(level);
  }
}

}  // namespace
}  // namespace Zarnith
