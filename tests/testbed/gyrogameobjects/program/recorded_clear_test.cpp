// The gyro levels played by the program from the first screen with the key sequences kept in
// recordings/level<N>.keys: G starts level 1, whose goal leads to level 2, whose goal leads back
// to the first screen. A change to a level that the recorded player can no longer finish sends
// it to the level again instead, and fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/case_dir.h"
#include "tests/support/frame_file.h"
#include "tests/support/key_recording.h"
#include "tests/support/shim_program.h"

namespace Zarnith {
namespace {

constexpr int kG = 10, kEscape = 41;  // SDL scancodes
// The frames the levels open in: level 1 right after G; level 2 once the recorded player has
// taken level 1's goal and its end has faded.
constexpr long kLevel1Opens = 32, kLevel2Opens = 1168;
// The frame, counted from the one level 2 opens in, in which the recorded player crosses its goal
// (well after its last key); the end fades for a second and a half after it.
constexpr long kLevel2Goal = 1252;

std::vector<KeyHold> Recording(const std::string& name) {
  std::string error;
  std::vector<KeyHold> holds = ReadKeyRecording(
      std::string(ZN_TEST_SOURCE_DIR) + "/tests/testbed/gyrogameobjects/program/recordings/" + name + ".keys", error);
  EXPECT_EQ(error, "");
  return holds;
}

// The white title at the top of the hud over whatever passes behind it: at the goal of level 2
// a cloud does. Every column of the title's band keeps a pixel that is not near white.
void ExpectTheTitleReadable(const std::string& shot) {
  SDL_Surface* image = LoadFrame(shot);
  ASSERT_NE(image, nullptr) << shot;
  for (int x0 = 280; x0 < 520; x0 += 8) {
    bool washed_out = true;
    for (int y = 18; y < 37 && washed_out; ++y)
      for (int x = x0; x < x0 + 8 && washed_out; ++x) {
        const uint32_t px = FramePixel(image, x, y);
        washed_out = (px & 0xFF) >= 230 && ((px >> 8) & 0xFF) >= 230 && ((px >> 16) & 0xFF) >= 230;
      }
    EXPECT_FALSE(washed_out) << "the title's band is all white at x " << x0;
  }
  SDL_FreeSurface(image);
}

// Nothing passing behind a translucent plate of the hud shows through it: every pixel of the band
// (x0..x1, y0..y1) is the plate's green over black, the white lettering, a blend of the two, or the
// lettering's edge over black (the lettering keeps the plate from the pixels it touches). A cloud
// behind a see-through plate gives a pale green that is none of these.
void ExpectThePlateOpaque(const std::string& shot, const char* plate, int x0, int y0, int x1, int y1) {
  SDL_Surface* image = LoadFrame(shot);
  ASSERT_NE(image, nullptr) << shot;
  int seen_through = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t px = FramePixel(image, x, y);
      const int r = px & 0xFF, g = (px >> 8) & 0xFF, b = (px >> 16) & 0xFF;
      const bool on_plate = std::abs(g - (127 + 128 * r / 255)) <= 24, edge = std::abs(g - r) <= 16;
      seen_through += std::abs(r - b) > 16 || !(on_plate || edge);
    }
  EXPECT_EQ(seen_through, 0) << "pixels of the " << plate << " plate show what is behind it";
  SDL_FreeSurface(image);
}

// Level 1 halfway down its slope: the earth under it reaches the bottom of the screen, with no
// underside and none of the backdrop's black below it (dark pixels in the bottom rows either side
// of the keys' plate, right of the gravity dial).
void ExpectTheGroundToTheBottom(const std::string& shot) {
  SDL_Surface* image = LoadFrame(shot);
  ASSERT_NE(image, nullptr) << shot;
  const auto dark = [](int r, int g, int b) { return r < 40 && g < 40 && b < 40; };
  EXPECT_EQ(CountPixels(image, 125, 443, 175, 450, dark) + CountPixels(image, 630, 443, 800, 450, dark), 0);
  SDL_FreeSurface(image);
}

// Pixels of the frame's box close to the colour, within `tol` on each channel.
int PixelsNear(const std::string& shot, int x0, int y0, int x1, int y1, int r, int g, int b, int tol) {
  SDL_Surface* image = LoadFrame(shot);
  if (!image) return -1;
  const int n = CountPixels(image, x0, y0, x1, y1, [&](int pr, int pg, int pb) {
    return std::abs(pr - r) <= tol && std::abs(pg - g) <= tol && std::abs(pb - b) <= tol;
  });
  SDL_FreeSurface(image);
  return n;
}

TEST(GyroRecordedProgram, TheRecordedPlayerTakesBothGoalsAndComesBackToTheFirstScreen) {
  CaseDirectory dir;
  const std::vector<KeyHold> level1 = Recording("level1"), level2 = Recording("level2");
  ASSERT_FALSE(level1.empty() || level2.empty());
  ASSERT_LT(LastHeldFrame(level2), kLevel2Goal);
  const long end = kLevel2Opens + kLevel2Goal;
  ShimOptions run;
  run.program = ZN_PROGRAM;
  run.shim = ZN_FRAME_SHIM;
  // After the last goal Escape ends the program on the first screen; were the player stopped
  // in a level, the first Escape would leave it for the first screen.
  run.presses = std::to_string(kG) + "@30-35," + ShimPresses(level1, kLevel1Opens) + "," + ShimPresses(level2, kLevel2Opens) + "," +
                std::to_string(kEscape) + "@" + std::to_string(end + 300) + "-" + std::to_string(end + 305) + "," +
                std::to_string(kEscape) + "@" + std::to_string(end + 400) + "-" + std::to_string(end + 405);
  const long at_goal = end - 2, on_the_slope = kLevel1Opens + 300, level1_cleared = kLevel2Opens - 60;
  const long level2_start = kLevel2Opens + 150, over_the_pit = kLevel2Opens + 420;
  run.shot_frames = {on_the_slope, level1_cleared, level2_start, over_the_pit, at_goal};
  const ShimOutcome out = RunUnderShim(run);
  EXPECT_TRUE(KeepFrame(on_the_slope, "gyro_level1_on_the_slope"));
  ExpectTheGroundToTheBottom("frame" + std::to_string(on_the_slope) + ".png");
  // Level 1's clear, over the shade: its line in the banner's cream on the ribbon.
  EXPECT_TRUE(KeepFrame(level1_cleared, "gyro_level1_cleared"));
  EXPECT_GT(PixelsNear("frame" + std::to_string(level1_cleared) + ".png", 200, 150, 600, 200, 255, 240, 180, 30), 1500);
  // Level 2 as it opens: the booster's start at the bottom right, bright under no dial, and the
  // keys on their plate, which nothing behind shows through.
  EXPECT_TRUE(KeepFrame(level2_start, "gyro_level2_start"));
  const std::string start = "frame" + std::to_string(level2_start) + ".png";
  SDL_Surface* opening = LoadFrame(start);
  ASSERT_NE(opening, nullptr);
  EXPECT_GT(CountPixels(opening, 680, 360, 800, 380, [](int r, int g, int b) { return r > 220 && g > 140 && b < 150; }),
            300)
      << "the booster is under the dial";
  SDL_FreeSurface(opening);
  ExpectThePlateOpaque(start, "keys", 200, 427, 600, 445);
  // Over the first pit the hud warns against X in its line above the keys.
  EXPECT_TRUE(KeepFrame(over_the_pit, "gyro_level2_pit_hint"));
  EXPECT_GT(PixelsNear("frame" + std::to_string(over_the_pit) + ".png", 200, 370, 600, 400, 255, 240, 180, 30), 800);
  EXPECT_TRUE(KeepFrame(at_goal, "gyro_level2_at_the_goal"));
  const std::string shot = "frame" + std::to_string(at_goal) + ".png";
  ExpectTheTitleReadable(shot);
  // A cloud stands behind the title there.
  ExpectThePlateOpaque(shot, "title", 280, 18, 520, 37);
  ExpectThePlateOpaque(shot, "time", 662, 14, 782, 40);
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  const std::string hex = "data/levels/hex/main.lev", hud = "data/levels/gyro/hud.lev";
  const std::vector<std::string> way = {hex, "data/levels/gyro/level1.lev", hud, "data/levels/gyro/level2.lev", hud, hex};
  ASSERT_EQ(LevelPaths(out), way);
  EXPECT_EQ(out.levels[1].first, kLevel1Opens) << "the way in took other frames than the recording counts from";
  EXPECT_EQ(out.levels[3].first, kLevel2Opens) << "level 1 took other frames than level 2's recording counts from";
  // The goal ended level 2, not the Escape that follows it.
  EXPECT_EQ(out.levels[5].first, end + 93) << "level 2 ended at another frame than its goal makes it end";
}

}  // namespace
}  // namespace Zarnith
