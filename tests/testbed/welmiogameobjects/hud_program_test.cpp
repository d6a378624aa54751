// The HUD level as the data build ships it, run by the program beside game levels that drive
// it, with keys held by the frame shim, whose clock makes one step per frame. The frames taken
// on the way are kept in the build tree (artifacts/) for a person to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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

// SDL scancodes.
constexpr int kX = 27, kRight = 79, kUp = 82;

Json::Value ReadJson(const fs::path& source) {
  std::ifstream f(source, std::ios::binary);
  Json::Value src;
  std::string err;
  EXPECT_TRUE(JsonFromText(std::string(std::istreambuf_iterator<char>(f), {}), src, &err)) << source << ": " << err;
  return src;
}

void CompileSource(const fs::path& source, const fs::path& out) {
  std::string err;
  fs::create_directories(out.parent_path());
  std::unique_ptr<WriteStreamOSBinary> s(WriteStreamOSBinary::Open(out.c_str()));
  ASSERT_TRUE(s);
  ASSERT_TRUE(CompileLevel(ReadJson(source), s.get(), err)) << err;
  ASSERT_TRUE(s->Close());
}

// Runs the program in the working directory on the build tree's data, with "S@M-N" key
// holds (scancode S from frame M to N), and keeps the listed frames as artifacts/<name>.png.
// Answers the exit code; a frame the program did not reach is not kept.
int RunProgram(const std::string& args, const std::string& keys, const std::map<long, std::string>& shots) {
  if (!fs::exists("data")) fs::create_directory_symlink(kBuild / "data", "data");
  if (!fs::exists("internaldata")) fs::create_directory_symlink(kBuild / "internaldata", "internaldata");
  std::string frames;
  for (const auto& [frame, name] : shots) {
    frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    fs::remove("frame" + std::to_string(frame) + ".png");
  }
  // Under AddressSanitizer the preloaded shim comes before the sanitizer's runtime, and the
  // GL driver keeps allocations past exit.
  const std::string command =
      "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LD_PRELOAD='" + ZN_FRAME_SHIM +
      "' ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ZN_SHIM_CLOCK=1 ZN_SHIM_DRAW=shots ZN_SHIM_SHOT=frame%ld.png"
      " ZN_SHIM_SHOT_FRAME=" + frames + " ZN_SHIM_PRESS=" + keys + " timeout --foreground 300 '" +
      (kBuild / "zarnith").string() + "' -windowed -realfs " + args + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  fs::create_directories(kBuild / "artifacts");
  for (const auto& [frame, name] : shots) {
    const fs::path shot = "frame" + std::to_string(frame) + ".png";
    if (fs::exists(shot)) fs::copy_file(shot, kBuild / "artifacts" / (name + ".png"), fs::copy_options::overwrite_existing);
  }
  std::ifstream err("stderr.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::string(std::istreambuf_iterator<char>(err), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Frame {
  explicit Frame(long number) : image(LoadFrame("frame" + std::to_string(number) + ".png")) {}
  ~Frame() {
    if (image) SDL_FreeSurface(image);
  }
  SDL_Surface* image;
};

// The exit's own marker is drawn in lines of this grey (and nothing else of these levels is).
bool MarkerGrey(int r, int g, int b) { return r == 127 && g == 127 && b == 127; }

TEST(HudLevelProgram, RunsBesideAGameLevel) {
  CompileSource(kSource / "tests/testbed/welmiogameobjects/hud_beside.json", "test/hud_beside.lev");
  RunProgram("-level 'test/hud_beside.lev|main' 'data/levels/vision1.hud.lev|hud' -gvar n_lives=3", "",
             {{45, "hud_level"}});
  Frame frame(45);
  SDL_Surface* image = frame.image;
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->w, 800);
  ASSERT_EQ(image->h, 450);
  const auto gold = [](int r, int g, int b) { return r > 200 && g > 120 && b < 120; };
  const auto cream = [](int r, int g, int b) { return r > 220 && g > 210 && b > 140 && b < 220; };
  const auto yellow = [](int r, int g, int b) { return r > 200 && g > 200 && b < 160; };
  const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  const auto red = [](int r, int g, int b) { return r > 150 && g < 90 && b < 110; };
  // Five hearts (the packaged heart picture) along the top left, nothing right of them.
  EXPECT_GT(CountPixels(image, 20, 15, 185, 45, red), 500);
  EXPECT_EQ(CountPixels(image, 195, 15, 300, 45, red), 0);
  // The count of 42 hangs from the top right corner.
  EXPECT_GT(CountPixels(image, 720, 8, 785, 40, yellow), 50);
  // The lives label, which counts the lives of the level named "main", has slid in below it.
  EXPECT_GT(CountPixels(image, 620, 55, 790, 85, white), 20);
  // The clear banner across the middle: its ribbon's gold rim and the level's name on it.
  EXPECT_GT(CountPixels(image, 150, 130, 650, 230, gold), 500);
  EXPECT_GT(CountPixels(image, 200, 150, 600, 200, cream), 1000);
}

// The meadow of hud_stage.json: the wind bullet reaches the checkpoint (the HUD says so), the
// player walks into the exit's gate, whose marker lines do not show, and clears the level with
// up: the banner stays readable for 2.5 s, the screen then fades to black and the level ends
// 3.5 s after the clear, which ends the run.
TEST(HudLevelProgram, SaysTheCheckpointAndTheClear) {
  CompileSource(kSource / "tests/testbed/welmiogameobjects/hud_stage.json", "test/hud_stage.lev");
  // Fire at frame 40; walk from 120 until the gate's notch holds the player; up from 400, which
  // clears the level within a few frames.
  const std::string keys = std::to_string(kX) + "@40-42," + std::to_string(kRight) + "@120-400," +
                           std::to_string(kUp) + "@400-500";
  RunProgram("-level 'test/hud_stage.lev|main' 'data/levels/vision1.hud.lev|hud' -gvar n_lives=3", keys,
             {{80, "hud_checkpoint_reached"}, {390, "hud_at_the_exit"}, {550, "hud_clear_banner"},
              {600, "hud_clear_faded"}, {640, "hud_after_the_end"}});
  const auto cyan = [](int r, int g, int b) { return r > 130 && r < 190 && g > 210 && b > 225; };
  const auto cream = [](int r, int g, int b) { return r > 220 && g > 210 && b > 140 && b < 220; };
  const auto lit = [](int r, int g, int b) { return r + g + b > 60; };
  {
    Frame reached(80);
    ASSERT_NE(reached.image, nullptr);
    // "CHECKPOINT" in its pill at the top of the screen.
    EXPECT_GT(CountPixels(reached.image, 300, 30, 500, 75, cyan), 200);
  }
  {
    Frame exit(390);
    ASSERT_NE(exit.image, nullptr);
    EXPECT_EQ(CountPixels(exit.image, 0, 0, 800, 450, MarkerGrey), 0);
  }
  {
    Frame banner(550);
    ASSERT_NE(banner.image, nullptr);
    EXPECT_GT(CountPixels(banner.image, 200, 140, 600, 210, cream), 1000);
    EXPECT_GT(CountPixels(banner.image, 0, 0, 800, 450, lit), 300000) << "faded while the banner should be read";
  }
  {
    Frame faded(600);
    ASSERT_NE(faded.image, nullptr);
    EXPECT_LT(CountPixels(faded.image, 0, 0, 800, 450, lit), 100);
  }
  EXPECT_FALSE(fs::exists("frame640.png")) << "the cleared level went on";
}

// Every HUD line at the widest value it can show (lives and stars above 99, the banner of vision
// 3) lies inside its pill: the text's pixels, known by its colour, all fall inside the body of
// the pill's picture, on a black screen.
TEST(HudLevelProgram, EveryLineFitsItsPillAtItsWidest) {
  CompileSource(kSource / "tests/testbed/welmiogameobjects/hud_widest.json", "test/vision3.lev");
  RunProgram("-level 'test/vision3.lev|main' 'data/levels/vision1.hud.lev|hud' -gvar n_lives=150 -lvar n_stars=150",
             "", {{90, "hud_widest"}});
  Frame frame(90);
  ASSERT_NE(frame.image, nullptr);

  const Json::Value source = ReadJson(kSource / "data/src/levels/platformer/hud.json");
  std::map<std::string, Json::Value> hud;
  for (const Json::Value& o : source["layers"][0]["objects"]) hud[o["fields"]["name"].asString()] = o["fields"];
  const Json::Value& camera = source["camera"];
  const float scale = 450 / camera["size"].asFloat();
  const auto sx = [&](float x) { return 400 + (x - camera["x"].asFloat()) * scale; };
  const auto sy = [&](float y) { return 225 - (y - camera["y"].asFloat()) * scale; };

  // Where each picture's body lies inside its quad, rim included, in HUD units: the pill's
  // rounded ends, the ribbon's band between its tails, the stars plate's rounded ends.
  const struct {
    const char *line, *pill;
    float inset_x, inset_top, inset_bottom;
  } pairs[] = {
      {"hud_lives", "hud_lives_bg", 0.5f, 0.3f, 0.3f},   {"hud_stars", "hud_stars_bg", 0.5f, 0.3f, 0.3f},
      {"lives_line", "lives_plate", 0.5f, 0.3f, 0.3f},
      {"checkpoint", "checkpoint_bg", 0.5f, 0.3f, 0.3f}, {"clear_line", "clear_title1", 3.0f, 0.8f, 1.6f},
      {"clear_stars", "clear_title2", 1.0f, 0.55f, 0.55f},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.line);
    ASSERT_TRUE(hud.count(p.line) && hud.count(p.pill));
    const Json::Value& pill = hud[p.pill];
    float cx, cy, w, h;
    if (pill.isMember("pos")) {  // an image effect, at the size it settles to
      cx = pill["pos"]["x"].asFloat(), cy = pill["pos"]["y"].asFloat();
      const Json::Value &kx = pill["size_x"]["key_y"], &ky = pill["size_y"]["key_y"];
      w = kx[kx.size() - 1].asFloat(), h = ky[ky.size() - 1].asFloat();
    } else {
      cx = pill["s_show_"]["b"]["x"].asFloat(), cy = pill["s_show_"]["b"]["y"].asFloat();
      w = pill["w_"].asFloat(), h = pill["h_"].asFloat();
    }
    const float left = sx(cx - w / 2 + p.inset_x), right = sx(cx + w / 2 - p.inset_x);
    const float top = sy(cy + h / 2 - p.inset_top), bottom = sy(cy - h / 2 + p.inset_bottom);
    const uint32_t colour = hud[p.line]["col_"].asUInt();
    const int cr = colour >> 16 & 0xFF, cg = colour >> 8 & 0xFF, cb = colour & 0xFF;
    const auto ink = [&](int r, int g, int b) {
      return std::abs(r - cr) <= 30 && std::abs(g - cg) <= 30 && std::abs(b - cb) <= 30;
    };
    // Searched well beyond the pill, where a line that does not fit would run.
    const int x0 = int(sx(cx - w / 2 - 4)), x1 = int(sx(cx + w / 2 + 4)), y0 = int(sy(cy + h / 2 + 1)),
              y1 = int(sy(cy - h / 2 - 1));
    const int all = CountPixels(frame.image, x0, y0, x1, y1, ink);
    const int inside = CountPixels(frame.image, int(std::ceil(left)), int(std::ceil(top)), int(right) + 1,
                                   int(bottom) + 1, ink);
    EXPECT_GT(inside, 100) << "the line is not shown";
    EXPECT_EQ(all, inside) << "pixels of the line outside its pill";
  }
}

// The exit's gate close by, over the sky: nothing of the exit's own marker lines shows round it.
TEST(HudLevelProgram, TheExitGateHidesTheExitsMarker) {
  CompileSource(kSource / "tests/testbed/welmiogameobjects/hud_gate.json", "test/hud_gate.lev");
  RunProgram("-level test/hud_gate.lev", "", {{30, "exit_gate"}});
  Frame frame(30);
  ASSERT_NE(frame.image, nullptr);
  const auto stone = [](int r, int g, int b) { return r > 80 && r > b + 8 && g > b && r < 200; };
  EXPECT_GT(CountPixels(frame.image, 250, 30, 550, 360, stone), 10000) << "no gate";
  EXPECT_EQ(CountPixels(frame.image, 0, 0, 800, 450, MarkerGrey), 0);
}

}  // namespace
}  // namespace Zarnith
