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
#include <vector>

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
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_PRELOAD='" + ZN_FRAME_SHIM +
      "' ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 " + shim + " timeout --foreground 300 '" + ZN_PROGRAM +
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

// Plays the level on a clock that makes every frame one step, with the shim's key presses; keeps
// the frames as artifacts/gyro_<name>_<frame>.png for a person to see and returns them loaded
// (null where one was not saved; the caller frees them). The program opens the level file once.
std::vector<SDL_Surface*> PlayFrames(const std::string& level, const std::string& name, const std::vector<int>& frames,
                                     const std::string& presses) {
  fs::create_directories(kBuild / "artifacts");
  std::string listed;
  for (int f : frames) {
    fs::remove(kBuild / "artifacts" / ("gyro_" + name + "_" + std::to_string(f) + ".png"));
    listed += (listed.empty() ? "" : ",") + std::to_string(f);
  }
  fs::remove("trace.txt");
  const std::string shot = (kBuild / "artifacts" / ("gyro_" + name + "_%ld.png")).string();
  PlayLevel(level, "ZN_SHIM_CLOCK=1 ZN_SHIM_DRAW=shots ZN_SHIM_TRACE=trace.txt ZN_SHIM_SHOT='" + shot +
                       "' ZN_SHIM_SHOT_FRAME=" + listed + " ZN_SHIM_PRESS=" + presses);
  const std::string trace = Read("trace.txt");
  EXPECT_EQ(trace.find(level + ".lev"), trace.rfind(level + ".lev")) << trace;
  std::vector<SDL_Surface*> loaded;
  for (int f : frames) {
    const fs::path path = kBuild / "artifacts" / ("gyro_" + name + "_" + std::to_string(f) + ".png");
    loaded.push_back(LoadFrame(path.string()));
    EXPECT_NE(loaded.back(), nullptr) << path;
  }
  return loaded;
}

// Level 2: a kick at the start rolls the wheel through the first sphere and over the booster's
// ramp and the first pit to the switches that turn gravity up. The frames show the hud counting 1
// of 5 with the next sphere waiting in its glow under the pit's roof (480), and 2 of 5 beside the
// amber switches not yet in force (540).
TEST(GyroPlayedProgram, ShowsTheSphereCountAndTheSwitches) {
  // Z (scancode 29) at steps 31 and 32; Escape (41) after the last frame kept.
  const std::vector<SDL_Surface*> shots = PlayFrames("level2", "played", {300, 480, 540}, "29@30-32,41@545");
  SDL_Surface *before = shots[0], *after = shots[2];
  if (before && after) {
    // The spheres' plate under the spin gauge, its translucent green over the backdrop.
    for (SDL_Surface* f : {before, after}) EXPECT_GT(PixelsNear(f, 20, 76, 136, 100, 0, 128, 0, 60), 300);
    // The amber switch is in view only at the pit's far side.
    const int amber_before = PixelsNear(before, 0, 0, 800, 450, 255, 180, 60, 40);
    const int amber_after = PixelsNear(after, 0, 0, 800, 450, 255, 180, 60, 40);
    EXPECT_GT(amber_after, amber_before + 100) << amber_before << " " << amber_after;
  }
  for (SDL_Surface* f : shots) SDL_FreeSurface(f);
}

// Level 1 with only the kick: the wheel rolls into the pit's live water. The hud says why in amber
// over the shade, while the scene darkens (540) and on black (600); then the level ends by itself,
// and the program with it.
TEST(GyroPlayedProgram, AFailSaysWhyOverTheShade) {
  const std::vector<SDL_Surface*> shots = PlayFrames("level1", "fail_cue", {540, 600}, "29@30-31");
  for (SDL_Surface* frame : shots) {
    if (!frame) continue;
    // One line of amber lettering across the middle of the screen, and none above it.
    EXPECT_GT(PixelsNear(frame, 200, 175, 600, 215, 255, 200, 80, 40), 800);
    EXPECT_EQ(PixelsNear(frame, 0, 0, 800, 170, 255, 200, 80, 40), 0);
    SDL_FreeSurface(frame);
  }
}

}  // namespace
}  // namespace Zarnith
