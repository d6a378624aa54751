// Each shipped gyro level with its hud, run by the program as the README says to play it: ten
// seconds and more of play with the wheel left alone, then Escape leaves. A frame of each is kept
// in the build tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

class GyroLevelProgram : public testing::TestWithParam<const char*> {};

TEST_P(GyroLevelProgram, RunsTenSecondsWithoutAnErrorLine) {
  const std::string name = GetParam();
  for (const char* dir : {"data", "internaldata"})
    if (!fs::exists(dir)) fs::create_directory_symlink(kBuild / dir, dir);
  const std::string shot = (kBuild / "artifacts" / ("gyro_" + name + ".png")).string();
  fs::create_directories(kBuild / "artifacts");
  fs::remove(shot);
  // Every frame shows at least one step of 1/60 s: Escape (scancode 41) from frame 660 on.
  const std::string command =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_PRELOAD='" ZN_FRAME_SHIM
      "' ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ZN_SHIM_SHOT='" + shot +
      "' ZN_SHIM_SHOT_FRAME=150 ZN_SHIM_PRESS=41@660 timeout 300 '" ZN_PROGRAM
      "' -windowed -realfs -level data/levels/gyro/" + name + ".lev 'data/levels/gyro/hud.lev|hud'"
      " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = Read("stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_EQ(ErrorLines(err), "");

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

}  // namespace
}  // namespace Zarnith
