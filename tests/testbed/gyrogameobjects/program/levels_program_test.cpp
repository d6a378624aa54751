// Each shipped gyro level with its hud, run by the program as the README says to play it: ten
// seconds and more of play with the wheel left alone, then Escape leaves. A frame of each is kept
// in the build tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/frame_file.h"

namespace Zarnith {
namespace {

namespace fs = std::filesystem;

const fs::path kBuild = ZN_TEST_BINARY_DIR;

std::string Read(const char* path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lines of the program's diagnostics that tell of something wrong.
std::string ErrorLines(const std::string& err) {
  std::istringstream in(err);
  std::string line, bad;
  while (std::getline(in, line))
    for (const char* word : {"rror", "ailed", "Cannot", "Unhandled", "LUA", "not a finite", "nvalid", "arning"})
      if (line.find(word) != std::string::npos) {
        bad += line + "\n";
        break;
      }
  return bad;
}

// Runs the program on a gyro level beside its hud, in the current folder, with the frame shim's
// settings `shim` (frames kept, keys pressed, its clock); it must leave cleanly with no error line.
void PlayLevel(const std::string& level, const std::string& shim) {
  for (const char* dir : {"data", "internaldata"})
    if (!fs::exists(dir)) fs::create_directory_symlink(kBuild / dir, dir);
  const std::string command =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_PRELOAD='" ZN_FRAME_SHIM
      "' ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 " + shim + " timeout --foreground 300 '" ZN_PROGRAM
      "' -windowed -realfs -level data/levels/gyro/" + level + ".lev 'data/levels/gyro/hud.lev|hud'"
      " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = Read("stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_EQ(ErrorLines(err), "");
}

class GyroLevelProgram : public testing::TestWithParam<const char*> {};

TEST_P(GyroLevelProgram, RunsTenSecondsWithoutAnErrorLine) {
  const std::string name = GetParam();
  const std::string shot = (kBuild / "artifacts" / ("gyro_" + name + ".png")).string();
  fs::create_directories(kBuild / "artifacts");
  fs::remove(shot);
  // Every frame shows at least one step of 1/60 s: Escape (scancode 41) from frame 660 on.
  PlayLevel(name, "ZN_SHIM_SHOT='" + shot + "' ZN_SHIM_SHOT_FRAME=150 ZN_SHIM_PRESS=41@660");
  if (HasFatalFailure()) return;

  SDL_Surface* image = LoadFrame(shot);
  ASSERT_NE(image, nullptr) << shot;
  EXPECT_EQ(image->w, 800);
  EXPECT_EQ(image->h, 450);
  // Not one flat colour: the backdrop, the rails and the hud are there.
  int distinct = 0;
  uint32_t last = FramePixel(image, 0, 0);
  for (int y = 0; y < 450; y += 9)
    for (int x = 0; x < 800; x += 8) {
      const uint32_t px = FramePixel(image, x, y);
      distinct += px != last;
      last = px;
    }
  EXPECT_GT(distinct, 1000);
  SDL_FreeSurface(image);
}

INSTANTIATE_TEST_SUITE_P(Shipped, GyroLevelProgram, testing::Values("level1", "level2"));

// Pixels of the frame's rectangle close to the colour, within `tol` on each channel.
int PixelsNear(const SDL_Surface* image, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, int tol) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t px = FramePixel(image, x, y);
      n += std::abs(int(px & 0xFF) - r) <= tol && std::abs(int((px >> 8) & 0xFF) - g) <= tol &&
           std::abs(int((px >> 16) & 0xFF) - b) <= tol;
    }
  return n;
}

// Level 2 played on a clock that makes every frame one step: a kick at the start rolls the wheel
// through the first sphere and over the booster's ramp and the first pit to the switch that turns
// gravity up. Frames kept for a person to see: the hud counting 1 of 5 with the next sphere
// waiting in its glow under the pit's roof (480), and 2 of 5 beside the amber switch not yet in
// force (540). The wheel never fails on the way, so the level file is opened once.
TEST(GyroPlayedProgram, ShowsTheSphereCountAndTheSwitches) {
  fs::create_directories(kBuild / "artifacts");
  const std::string shot = (kBuild / "artifacts" / "gyro_played_%ld.png").string();
  const fs::path early = kBuild / "artifacts" / "gyro_played_300.png";
  const fs::path later = kBuild / "artifacts" / "gyro_played_540.png";
  for (const char* n : {"300", "480", "540"}) fs::remove(kBuild / "artifacts" / ("gyro_played_" + std::string(n) + ".png"));
  fs::remove("trace.txt");
  // Z (scancode 29) at steps 31 and 32; Escape (41) after the last frame kept.
  PlayLevel("level2", "ZN_SHIM_CLOCK=1 ZN_SHIM_DRAW=shots ZN_SHIM_TRACE=trace.txt ZN_SHIM_SHOT='" + shot +
                          "' ZN_SHIM_SHOT_FRAME=300,480,540 ZN_SHIM_PRESS=29@30-32,41@545");
  if (HasFatalFailure()) return;
  const std::string trace = Read("trace.txt");
  EXPECT_EQ(trace.find("level2.lev"), trace.rfind("level2.lev")) << trace;

  SDL_Surface* before = LoadFrame(early.string());
  SDL_Surface* after = LoadFrame(later.string());
  ASSERT_NE(before, nullptr) << early;
  ASSERT_NE(after, nullptr) << later;
  // The spheres' plate under the spin gauge, its translucent green over the backdrop.
  for (SDL_Surface* f : {before, after}) EXPECT_GT(PixelsNear(f, 20, 76, 136, 100, 0, 128, 0, 60), 300);
  // The amber switch is in view only at the pit's far side.
  const int amber_before = PixelsNear(before, 0, 0, 800, 450, 255, 180, 60, 40);
  const int amber_after = PixelsNear(after, 0, 0, 800, 450, 255, 180, 60, 40);
  EXPECT_GT(amber_after, amber_before + 100) << amber_before << " " << amber_after;
  SDL_FreeSurface(before);
  SDL_FreeSurface(after);
}

}  // namespace
}  // namespace Zarnith
