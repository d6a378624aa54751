// The HUD level source as the game's objects address it: by level name "hud" and by the
// instance names they send to, beside the game level.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include <SDL_scancode.h>

#include "engine/core/system.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/welmiogameobjects/healthbar.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/support/family_fixture.h"

namespace Zarnith {
namespace {

std::string ReadSource(const std::string& path) {
  std::ifstream f(std::string(ZN_TEST_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string HudSource() { return ReadSource("data/src/levels/platformer/hud.json"); }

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

// The counters slide in on screen when told to show for 2 s, their pills over the points where
// the pick-up trails end (a coin's at the lives counter, a star's at the stars counter) and
// each line centred on its pill, and slide out again.
TEST_F(HudLevel, CountersShowForTwoSecondsWhereTheTrailsEnd) {
  const struct {
    const char *line, *pill;
    znVector2 trail_end;
  } counters[] = {{"hud_lives", "hud_lives_bg", {22.4f, 10.4f}}, {"hud_stars", "hud_stars_bg", {21.1f, 7.7f}}};
  for (const auto& c : counters)
    for (const char* name : {c.line, c.pill}) {
      auto* e = fx.Named<GOHUDElement>(hud, name);
      EXPECT_FALSE(e->b_visible_) << name;
      e->ProcessNotification(nullptr, 21004, 2000);
    }
  fx.StepFor(1);
  for (const auto& c : counters) {
    SCOPED_TRACE(c.line);
    auto* line = fx.Named<GOHUDText>(hud, c.line);
    auto* pill = fx.Named<GOHUDImage>(hud, c.pill);
    ASSERT_TRUE(line && pill);
    EXPECT_TRUE(line->b_visible_ && pill->b_visible_);
    const znVector2 at = pill->cur_pos_;
    EXPECT_LT(std::abs(c.trail_end.x - at.x), pill->w_ / 2);
    EXPECT_LT(std::abs(c.trail_end.y - at.y), pill->h_ / 2);
    EXPECT_NEAR(line->cur_pos_.x, at.x, 1e-4f);
    EXPECT_NEAR(line->cur_pos_.y - line->h_ / 2, at.y, 1e-4f);
    EXPECT_TRUE(OnScreen(at - znVector2(pill->w_ / 2, 0)) && OnScreen(at + znVector2(pill->w_ / 2, 0)));
  }
  fx.StepFor(1.5f);
  for (const auto& c : counters)
    for (const char* name : {c.line, c.pill}) EXPECT_FALSE(fx.Named<GOHUDElement>(hud, name)->b_visible_) << name;
}

// The HUD's scripts at work beside a game level, with the game's script library: the counters'
// lines, the checkpoint line and the clear banner.
class HudScripts : public testing::Test {
 protected:
  HudScripts() {
    System::Init(nullptr);
    fx.AddFactory(new GOFactoryWelmio);
  }
  ~HudScripts() override { System::ShutDown(); }

  // The meadow of hud_stage.json under the name given, with its player on the ground, beside
  // the HUD.
  void StartStage(const std::string& name = "") {
    game = fx.LoadLevel(ReadSource("tests/testbed/welmiogameobjects/hud_stage.json"), name);
    hud = fx.LoadLevel(HudSource(), "hud");
    ASSERT_TRUE(game && hud);
    player = fx.Named<GOPlayerCharacter>(game, "player");
    ASSERT_NE(player, nullptr);
    game->GetGlobalState().SetVariable("n_lives", 2);
    fx.StepFor(0.5f);
  }
  GOHUDElement* Hud(const char* name) {
    auto* e = fx.Named<GOHUDElement>(hud, name);
    EXPECT_NE(e, nullptr) << name;
    return e;
  }

  FamilyFixture fx;
  Level* game = nullptr;
  Level* hud = nullptr;
  GOPlayerCharacter* player = nullptr;
};

// Whether the HUD can reach the game level by the name "main" or not, its counters read the
// level's lives and stars, up to the 99 their pills hold.
TEST_F(HudScripts, CounterLinesStopAtWhatTheirPillsHold) {
  const struct {
    int lives, found, total;
    const char *lives_line, *stars_line;
  } cases[] = {
      {3, 1, 3, "LIVES 3", "STARS 1/3"},
      {99, 12, 99, "LIVES 99", "STARS 12/99"},
      {150, 120, 150, "LIVES 99", "STARS 99/99"},
      {-4, 0, 0, "LIVES 0", "STARS 0/0"},
  };
  for (const char* name : {"main", "other"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.lives_line + " " + c.stars_line);
      game = fx.LoadObjects({{700, R"j({"name": "hud_link", "script": "hud_link()"})j"}}, name);
      hud = fx.LoadLevel(HudSource(), "hud");
      ASSERT_TRUE(game && hud);
      game->GetGlobalState().SetVariable("n_lives", c.lives);
      game->GetLocalState().SetVariable("n_stars", c.found);
      fx.engine().SetVariable("stars_count", c.total);
      fx.Step(2);
      EXPECT_EQ(hud->GetVariableS("lives_text"), c.lives_line);
      EXPECT_EQ(hud->GetVariableS("stars_text"), c.stars_line);
      fx.UnloadLevel(game);
      fx.UnloadLevel(hud);
    }
  }
}

// Hitting a checkpoint with the wind bullet slides the checkpoint line in for about a second
// and a half; the respawn there after a fall does not say it again.
TEST_F(HudScripts, ACheckpointReachedIsSaidOnce) {
  StartStage();
  auto* checkpoint = fx.Named<GOCheckPoint>(game, "checkpoint");
  ASSERT_NE(checkpoint, nullptr);
  GOHUDElement* line = Hud("checkpoint");
  GOHUDElement* pill = Hud("checkpoint_bg");
  ASSERT_TRUE(line && pill);
  EXPECT_FALSE(line->b_visible_ || pill->b_visible_);

  int reached = -1, shown = -1, hidden = -1;
  fx.Step(240, KeyScript().Tap(0, SDL_SCANCODE_X), [&](int i) {
    if (reached < 0 && checkpoint->GetImmediateState() == 1) reached = i;
    if (shown < 0 && line->b_visible_ && pill->b_visible_) shown = i;
    if (shown >= 0 && hidden < 0 && !line->b_visible_ && !pill->b_visible_) hidden = i;
    if (shown >= 0 && i == shown + 30) {
      EXPECT_EQ(line->cur_pos_, line->s_show_.b);
      EXPECT_EQ(pill->cur_pos_, pill->s_show_.b);
    }
  });
  ASSERT_GE(reached, 0) << "the wind bullet did not reach the checkpoint";
  EXPECT_LE(shown - reached, 2);
  // Shown for 1.5 s, then gone within the 0.3 s it takes to slide out.
  EXPECT_NEAR(hidden - shown, 108, 2);

  // Off the meadow's end into the pit: the player comes back at the checkpoint, unannounced.
  player->DynamicMoveTo(znVector2(40, 6));
  bool said = false;
  fx.Step(360, KeyScript(), [&](int) { said = said || line->b_showing_; });
  EXPECT_NEAR(player->cs.phys.pos.x, checkpoint->resp_pos.x, 0.5f);
  EXPECT_EQ(game->GetGlobalState().GetVariableI("n_lives"), 1);
  EXPECT_FALSE(said);
}

// The lives stay in view under the hearts all the time a game level runs beside the HUD, under
// the name "main" or another, and count the life a fall costs.
TEST_F(HudScripts, LivesStayInViewUnderTheHearts) {
  for (const char* name : {"main", "other"}) {
    SCOPED_TRACE(name);
    StartStage(name);
    auto* line = fx.Named<GOHUDText>(hud, "lives_line");
    ASSERT_TRUE(line && Hud("lives_plate") && Hud("lives_icon"));
    EXPECT_EQ(line->s_, "lives_text");
    EXPECT_FALSE(line->is_static_);
    // Off the meadow's end into the pit, and back at the start.
    player->DynamicMoveTo(znVector2(40, 6));
    int hidden = 0;
    fx.Step(360, KeyScript(), [&](int) {
      for (const char* part : {"lives_plate", "lives_icon", "lives_line"}) hidden += !Hud(part)->b_visible_;
    });
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(game->GetGlobalState().GetVariableI("n_lives"), 1);
    EXPECT_EQ(hud->GetVariableS("lives_text"), "LIVES 1");
    fx.UnloadLevel(game);
    fx.UnloadLevel(hud);
  }
}

// Up at the exit: the banner names the level and the stars found, the screen stays clear for
// 2.5 s while it is read, then fades to black, and the level ends 3.5 s after the clear as it
// always did. Escape in the meantime does not pause it.
TEST_F(HudScripts, AClearShowsTheBannerBeforeTheFade) {
  StartStage("main");
  auto* title = fx.Named<GOHUDImageEffect>(hud, "clear_title1");
  auto* shade = fx.Named<GOHUDShade>(hud, "shade");
  GOHUDElement* line = Hud("clear_line");
  GOHUDElement* stars = Hud("clear_stars");
  ASSERT_TRUE(title && shade && line && stars);
  player->DynamicMoveTo(znVector2(14, 1.6f));
  fx.StepFor(1);
  int cleared = -1, lines = -1, fade = -1, dark = -1, ended = -1;
  bool paused = false;
  fx.input().Press(SDL_SCANCODE_UP);
  for (int i = 0; i < 400 && ended < 0; ++i) {
    if (cleared >= 0 && i == cleared + 60) fx.input().Press(SDL_SCANCODE_ESCAPE);
    fx.Step();
    fx.input().Release(SDL_SCANCODE_ESCAPE);
    if (cleared < 0 && title->active) cleared = i;
    if (lines < 0 && line->b_visible_ && stars->b_visible_) lines = i;
    if (fade < 0 && shade->tgt_alpha > 0) fade = i;
    if (dark < 0 && shade->cur_alpha >= 1) dark = i;
    if (ended < 0 && game->GetState() != 0) ended = i;
    paused = paused || hud->GetVariableI("paused") != 0 || game->IsSuspended();
  }
  ASSERT_GE(cleared, 0) << "up at the exit did not clear the level";
  EXPECT_EQ(hud->GetVariableS("clear_text"), "LEVEL CLEARED");
  EXPECT_EQ(hud->GetVariableS("stars_text"), "STARS 0/1");
  EXPECT_NEAR(lines - cleared, 21, 2);
  EXPECT_NEAR(fade - cleared, 150, 1);
  EXPECT_NEAR(dark - cleared, 180, 1);
  EXPECT_NEAR(ended - cleared, 210, 1);
  EXPECT_EQ(game->GetState(), 1u);
  EXPECT_FALSE(paused);
}

}  // namespace
}  // namespace Zarnith
