// The shipped levels' art where the player meets it, stepped on the family fixture: the woken
// crystals, vision 1's lift and the hub's locked cards.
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

// Vision 1's lift comes down to the path: a player standing where it lands is carried up by it,
// not passed through, and at its lowest it lies flush with the path, not sunk in it.
TEST_F(LevelArt, VisionOnesLiftCarriesAPlayerStandingWhereItLands) {
  Level* level = fx.LoadLevel(Source("data/src/levels/platformer/vision1.json"));
  ASSERT_NE(level, nullptr);
  level->GetGlobalState().SetVariable("n_lives", 3);
  auto* player = fx.Named<GOPlayerCharacter>(level, "player");
  auto* lift = fx.Named<GOGyroPolyline>(level, "lift_platform");
  ASSERT_TRUE(player && lift);
  ASSERT_EQ(lift->nodes.size(), 2u);
  const float x = (lift->nodes[0].x + lift->nodes[1].x) / 2;
  const float top = lift->nodes[0].y + lift->width * lift->displacement;  // its top edge, at rest

  // Up at its highest, the player waits on the path under it.
  for (int i = 0; i < 600 && level->GetVariableF("lift_y") < 8; ++i) fx.Step();
  const float path = GroundUnder(fx, player, znVector2(x, top + 0.2f));
  EXPECT_GT(level->GetVariableF("lift_y") + top, path + 2 * GOPlayerCharacter::kRadius)
      << "the lift came down before the player stood there";
  float lowest = 1e9f, highest = path;
  for (int i = 0; i < 480; ++i) {
    fx.Step();
    lowest = std::min(lowest, level->GetVariableF("lift_y") + top);
    highest = std::max(highest, player->cs.phys.pos.y - GOPlayerCharacter::kRadius);
  }
  EXPECT_LE(lowest, path) << "it passes through the feet of a player standing there";
  EXPECT_GE(lowest, path - 0.1f) << "sunk into the path";
  EXPECT_GT(highest, path + 8) << "the player was not carried up";
}

// On the hub before any clear, the locked cards look alike (the second and the third, plate and
// title dimmed alike), and Return on either says which vision opens it, with a buzz, while the
// hub stays.
TEST_F(LevelArt, LockedHubCardsLookAlikeAndSayWhyTheyDoNotOpen) {
  Level* hub = fx.LoadLevel(Source("data/src/levels/platformer/hub.json"));
  ASSERT_NE(hub, nullptr);
  fx.StepFor(1);
  for (const char* part : {"plate", "name"}) {
    auto* second = fx.Named<GOHUDElement>(hub, (part + std::string("1")).c_str());
    auto* third = fx.Named<GOHUDElement>(hub, (part + std::string("2")).c_str());
    ASSERT_TRUE(second && third) << part;
    EXPECT_FALSE(second->enabled_ || third->enabled_) << part;
    EXPECT_EQ(second->cur_col_.Word(), third->cur_col_.Word()) << part;
  }
  auto* message = fx.Named<GOHUDElement>(hub, "locked_msg");
  ASSERT_NE(message, nullptr);
  // Right onto the second card, then onto the third.
  for (const char* says : {"LOCKED - CLEAR VISION 1 FIRST", "LOCKED - CLEAR VISION 2 FIRST"}) {
    SCOPED_TRACE(says);
    fx.Step(10, KeyScript().Tap(0, SDL_SCANCODE_RIGHT));
    const size_t buzzes = fx.PlayedSounds(hub).size();
    fx.Step(10, KeyScript().Tap(0, SDL_SCANCODE_RETURN));
    EXPECT_TRUE(message->b_visible_);
    EXPECT_EQ(hub->GetVariableS("locked_text"), says);
    const std::vector<std::string> played = fx.PlayedSounds(hub);
    ASSERT_EQ(played.size(), buzzes + 1);
    EXPECT_EQ(played.back(), "data/sound/menu_locked.wav");
    fx.StepFor(1);
    EXPECT_EQ(hub->GetState(), 0u);
  }
}

}  // namespace
}  // namespace Zarnith
