// The platformer's screens, the flow between them and the save, as the program plays them with
// keys held at fixed frames (platformer_play.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/frame_file.h"
#include "tests/support/key_recording.h"
#include "tests/testbed/gamelogic/platformer_play.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

namespace fs = std::filesystem;

// Clearing the first vision opens the second and is saved: the next run of the program, which
// starts from the hub's choice of the first open vision not yet cleared, enters the second. The
// first vision is played with its recorded key sequence (recordings/vision1.keys), through its
// checkpoints; a change to it that the recorded player can no longer clear fails here. On the
// way the player passes under the rock ledge (frames kept there show it in front of the rock)
// and walks over the exit's plate holding up, which clears the level there.
TEST(PlatformerProgram, ClearedVisionIsSavedAndOpensTheNext) {
  ScratchDir scratch;
  std::string error;
  const std::vector<KeyHold> recording = VisionRecording(1, error);
  ASSERT_EQ(error, "");
  const long v = kVision;
  Keys clear = Keys::IntoVision();
  clear.Add(ShimPresses(recording, kVisionOpens))
      .Press(kEscape, v + 2246)   // hub -> title
      .Press(kEscape, v + 2366);  // title -> the program ends
  const Outcome first =
      Play(clear, {{90, "platformer_title"}, {190, "platformer_hub"}, {v + 347, "vision1_checkpoint_reached"},
                   {v + 356, "vision1_checkpoint_waking"},
                   {v + 540, "platformer_vision1_walker_penned"}, {v + 1588, "platformer_tower_left"},
                   {v + 1628, "platformer_tower_middle"}, {v + 1668, "platformer_tower_right"},
                   {v + 1863, "platformer_exit"}, {v + 1916, "platformer_vision1_clear"},
                   {v + 2186, "platformer_hub_after_clear"}});
  EXPECT_EQ(first.exit_code, 0) << first.errors;
  EXPECT_EQ(first.levels, Then(WayInto("data/levels/vision1.lev"), {kFlow, kHub, kFlow, kTitle, kFlow}));
  ASSERT_GE(first.frames.size(), 7u);
  EXPECT_EQ(first.frames[6], kVisionOpens) << "the way in took other frames than the recording counts from";
  EXPECT_TRUE(fs::exists("profile.dat"));

  // Short of the ferry's pit the view already shows the ferry and the far side.
  Keys second = Keys::IntoVision();
  second.Hold(kRight, v + 30, v + 215)
      .Press(kEscape, v + 260)  // pause
      .Press(kDown, v + 290)
      .Press(kReturn, v + 320)  // leave to the hub
      .Press(kEscape, v + 430)
      .Press(kEscape, v + 550);
  const Outcome next = Play(second, {{v + 100, "platformer_vision2"}, {v + 240, "platformer_vision2_ferry"},
                                     {v + 310, "platformer_pause"}});
  EXPECT_EQ(next.exit_code, 0) << next.errors;
  EXPECT_EQ(next.levels, Then(WayInto("data/levels/vision2.lev"), {kFlow, kHub, kFlow, kTitle, kFlow}));
}

// Walking into the first pit again and again spends the three lives and the last one: the game
// over screen, then the hub with new lives.
TEST(PlatformerProgram, LosingEveryLifeEndsOnTheGameOverScreen) {
  ScratchDir scratch;
  const long v = kVision;
  // On the hub, the second card (locked before any clear) is chosen first: it buzzes and says
  // what opens it, and the keys go back to the first.
  Keys fall = Keys().Press(kP, 30).Press(kReturn, 100).Press(kRight, 150).Press(kReturn, 165).Press(kLeft, 185).Press(kReturn, 200);
  fall.Hold(kRight, v + 30, v + 2190).Press(kReturn, v + 2360).Press(kEscape, v + 2560).Press(kEscape, v + 2680);
  const Outcome out = Play(fall, {{178, "platformer_hub_locked"}, {v + 2260, "platformer_gameover"}});
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  // The line under the cards, in its orange.
  SDL_Surface* locked = LoadFrame((kBuild / "artifacts" / "platformer_hub_locked.png").string());
  ASSERT_NE(locked, nullptr);
  const int orange = CountPixels(locked, 200, 340, 600, 380, [](int r, int g, int b) {
    return r > 220 && g > 110 && g < 180 && b > 60 && b < 130;
  });
  SDL_FreeSurface(locked);
  EXPECT_GT(orange, 500) << "nothing says why the card does not open";
  EXPECT_EQ(out.levels, Then(WayInto("data/levels/vision1.lev"), {kFlow, kGameOver, kFlow, kHub, kFlow, kTitle, kFlow}));
  // Nothing was cleared, so nothing was saved.
  EXPECT_FALSE(fs::exists("profile.dat"));
}

// The third vision, opened only by clearing the second, run on its own beside the HUD; leaving it
// through the pause menu ends the run.
TEST(PlatformerProgram, ThirdVisionRunsAndIsLeftFromThePauseMenu) {
  ScratchDir scratch;
  Keys leave;
  leave.Hold(kRight, 20, 100).Press(kEscape, 200).Press(kDown, 230).Press(kReturn, 260);
  const Outcome out = Play(leave, {{150, "platformer_vision3"}},
                           "-level 'data/levels/vision3.lev|main' 'data/levels/vision1.hud.lev|hud' -gvar n_lives=3");
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  EXPECT_EQ(out.levels, (std::vector<std::string>{"data/levels/vision3.lev", kHud}));
}

// The sample walk run on its own name beside the HUD: its counters reach the HUD (the lives
// pill after a fall shows the one life left, with the camera already at the respawn point), and
// Escape ends the run.
TEST(PlatformerProgram, SampleWalkBesideTheHudShowsItsLivesAndLeavesOnEscape) {
  ScratchDir scratch;
  Keys keys;
  keys.Hold(kRight, 30, 300).Press(kEscape, 700);
  const Outcome out = Play(keys, {{150, "level_walk"}, {560, "level_walk_respawn"}},
                           "-level data/levels/samples/walk.lev 'data/levels/vision1.hud.lev|hud' -gvar n_lives=2");
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  EXPECT_EQ(out.levels, (std::vector<std::string>{"data/levels/samples/walk.lev", kHud}));
}

// The other key of the hex screen starts the gyro levels, beside their own HUD.
TEST(PlatformerProgram, HexScreenStartsTheGyroLevels) {
  ScratchDir scratch;
  const Outcome out = Play(Keys().Press(kG, 30).Press(kEscape, 200).Press(kEscape, 400), {{150, "gyro_from_hex"}});
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  ASSERT_GE(out.levels.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(out.levels.begin(), out.levels.begin() + 3),
            (std::vector<std::string>{kHex, "data/levels/gyro/level1.lev", "data/levels/gyro/hud.lev"}));
}

}  // namespace
}  // namespace Zarnith
