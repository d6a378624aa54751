// The HUD level as the data build ships it, run by the program beside a game level that drives
// it. The frame taken on the way is kept in the build tree for a person to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/data/records.h"
#include "engine/io/osstreams.h"
#include "tests/support/frame_file.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {
namespace {

namespace fs = std::filesystem;

const fs::path kBuild = ZN_TEST_BINARY_DIR;
const fs::path kSource = ZN_TEST_SOURCE_DIR;

void CompileSource(const fs::path& source, const fs::path& out) {
  std::ifstream f(source, std::ios::binary);
  Json::Value src;
  std::string err;
  ASSERT_TRUE(JsonFromText(std::string(std::istreambuf_iterator<char>(f), {}), src, &err)) << err;
  fs::create_directories(out.parent_path());
  std::unique_ptr<WriteStreamOSBinary> s(WriteStreamOSBinary::Open(out.c_str()));
  ASSERT_TRUE(s);
  ASSERT_TRUE(CompileLevel(src, s.get(), err)) << err;
  ASSERT_TRUE(s->Close());
}

// Counts the pixels of the box (in an 800x450 frame) that pass the test.
template <class F>
int CountPixels(SDL_Surface* image, int x0, int y0, int x1, int y1, F test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t px = FramePixel(image, x, y);
      n += test(int(px & 0xFF), int(px >> 8 & 0xFF), int(px >> 16 & 0xFF));
    }
  return n;
}

TEST(HudLevelProgram, RunsBesideAGameLevel) {
  CompileSource(kSource / "tests/testbed/welmiogameobjects/hud_beside.json", "test/hud_beside.lev");
  fs::create_directory_symlink(kBuild / "data", "data");
  fs::create_directory_symlink(kBuild / "internaldata", "internaldata");
  const std::string shot = (kBuild / "artifacts/hud_level.png").string();
  fs::create_directories(kBuild / "artifacts");
  fs::remove(shot);

  // Under AddressSanitizer the preloaded shim comes before the sanitizer's runtime, and the
  // GL driver keeps allocations past exit.
  const std::string command =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_PRELOAD='" ZN_FRAME_SHIM
      "' ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ZN_SHIM_SHOT='" + shot +
      "' ZN_SHIM_SHOT_FRAME=45 timeout --foreground 120 '" + (kBuild / "zarnith").string() +
      "' -windowed -realfs -level 'test/hud_beside.lev|main' 'data/levels/vision1.hud.lev|hud'"
      " -gvar n_lives=3"
      " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream err("stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << std::string(std::istreambuf_iterator<char>(err), {});

  SDL_Surface* image = LoadFrame(shot);
  ASSERT_NE(image, nullptr) << shot;
  ASSERT_EQ(image->w, 800);
  ASSERT_EQ(image->h, 450);
  const auto gold = [](int r, int g, int b) { return r > 200 && g > 120 && b < 120; };
  const auto yellow = [](int r, int g, int b) { return r > 200 && g > 200 && b < 160; };
  const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  const auto red = [](int r, int g, int b) { return r > 150 && g < 90 && b < 110; };
  // Five hearts (the packaged heart picture) along the top left, nothing right of them.
  EXPECT_GT(CountPixels(image, 20, 15, 185, 45, red), 500);
  EXPECT_EQ(CountPixels(image, 195, 15, 300, 45, red), 0);
  // The count of 42 hangs from the top right corner.
  EXPECT_GT(CountPixels(image, 720, 8, 785, 40, yellow), 50);
  // The lives label, which counts the lives of the level named "main", has slid in below it.
  EXPECT_GT(CountPixels(image, 680, 50, 790, 80, white), 20);
  // The clear title's gold letters across the middle.
  EXPECT_GT(CountPixels(image, 300, 120, 500, 220, gold), 1000);
  SDL_FreeSurface(image);
}

}  // namespace
}  // namespace Zarnith
