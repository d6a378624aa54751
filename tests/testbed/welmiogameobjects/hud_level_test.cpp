// The HUD level source as the game's objects address it: by level name "hud" and by the
// instance names they send to, beside the game level.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "testbed/welmiogameobjects/factory.h"
#include "testbed/welmiogameobjects/healthbar.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

std::string HudSource() {
  std::ifstream f(std::string(ZN_TEST_SOURCE_DIR) + "/data/src/levels/platformer/hud.json");
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class HudLevel : public testing::Test {
 protected:
  void SetUp() override {
    fx.AddFactory(new GOFactoryWelmio);
    game = fx.LoadObjects({});
    hud = fx.LoadLevel(HudSource(), "hud");
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(game->GetNamedLevel("hud"), hud);
  }
  // Whether the point is inside the HUD camera's view.
  bool OnScreen(const znVector2& p) {
    const CameraInfo c = hud->GetCameraInfo();
    return std::abs(p.x - c.x) < c.size * c.aspect / 2 && std::abs(p.y - c.y) < c.size / 2;
  }

  FamilyFixture fx;
  Level* game = nullptr;
  Level* hud = nullptr;
};

TEST_F(HudLevel, HoldsWhatTheGameAddressesByName) {
  EXPECT_TRUE(fx.Named<GOHUDShade>(hud, "shade"));
  EXPECT_TRUE(fx.Named<GOHUDImageEffect>(hud, "clear_title1"));
  EXPECT_TRUE(fx.Named<GOHUDImageEffect>(hud, "clear_title2"));
  for (const char* name : {"hud_lives", "hud_lives_bg", "hud_stars", "hud_stars_bg"})
    EXPECT_TRUE(fx.Named<GOHUDElement>(hud, name)) << name;
  const auto bars = fx.Objects<GOHealthBar>(hud);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0]->var, "hud_hp");
  EXPECT_TRUE(OnScreen(bars[0]->pos));
  int counts = 0;
  for (GOHUDText* t : fx.Objects<GOHUDText>(hud)) counts += !t->is_static_ && t->s_ == "hud_dreamstones";
  EXPECT_EQ(counts, 1);

  // The shade covers the whole view, over everything else of the HUD.
  auto* shade = fx.Named<GOHUDShade>(hud, "shade");
  const CameraInfo cam = hud->GetCameraInfo();
  EXPECT_GE(shade->w, cam.size * cam.aspect);
  EXPECT_GE(shade->h, cam.size);
  for (GOHUDElement* e : fx.Objects<GOHUDElement>(hud)) EXPECT_GT(shade->z, e->z_);
  shade->ProcessNotification(nullptr, 20501, 0);
  fx.StepFor(1);
  EXPECT_EQ(shade->cur_alpha, 1);
}

// The counters slide in on screen when told to show for 2 s, stay where the pick-up trails
// end (a coin's at the lives counter, a star's at the stars counter), and slide out again.
TEST_F(HudLevel, CountersShowForTwoSecondsWhereTheTrailsEnd) {
  const struct {
    const char* name;
    znVector2 at;
  } counters[] = {{"hud_lives", {22.4f, 11.3f}}, {"hud_lives_bg", {22.4f, 10.4f}},
                  {"hud_stars", {21.1f, 8.6f}}, {"hud_stars_bg", {21.1f, 7.7f}}};
  for (const auto& c : counters) {
    auto* e = fx.Named<GOHUDElement>(hud, c.name);
    EXPECT_FALSE(e->b_visible_) << c.name;
    e->ProcessNotification(nullptr, 21004, 2000);
  }
  fx.StepFor(1);
  for (const auto& c : counters) {
    auto* e = fx.Named<GOHUDElement>(hud, c.name);
    EXPECT_TRUE(e->b_visible_) << c.name;
    EXPECT_NEAR(e->cur_pos_.x, c.at.x, 1e-4f) << c.name;
    EXPECT_NEAR(e->cur_pos_.y, c.at.y, 1e-4f) << c.name;
    EXPECT_TRUE(OnScreen(e->cur_pos_)) << c.name;
  }
  fx.StepFor(1.5f);
  for (const auto& c : counters) EXPECT_FALSE(fx.Named<GOHUDElement>(hud, c.name)->b_visible_) << c.name;
}

}  // namespace
}  // namespace Zarnith
