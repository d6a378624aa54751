// The default level as the package ships it: the game it holds plays well on its own, and the
// program plays it with no level named and ends on Escape.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/package.h"
#include "objects/hex/effects.h"
#include "objects/hex/game.h"
#include "tests/objects/hex/hex_fixture.h"
#include "tests/support/frame_file.h"
#include "tools/levelc/levelsource.h"

extern char** environ;

namespace hextest {
namespace {

constexpr const char* kDefaultLevel = "$data/levels/hex/main.lev";

std::string BinaryDir() { return std::getenv("ZN_BINARY_DIR"); }

// The default level's source, read back from the package.
Json::Value PackagedDefaultLevel() {
  std::unique_ptr<Zarnith::FileSystemPackage> pkg =
      Zarnith::FileSystemPackage::TryOpen((BinaryDir() + "/data.bin").c_str(), Zarnith::kPackageSeed);
  EXPECT_TRUE(pkg);
  std::unique_ptr<Zarnith::ReadStream> s(pkg ? pkg->OpenBinary(kDefaultLevel) : nullptr);
  Json::Value src;
  std::string err;
  EXPECT_TRUE(s) << kDefaultLevel;
  if (s) {
    EXPECT_TRUE(Zarnith::DumpLevel(s.get(), src, err)) << err;
  }
  return src;
}

// The fields of the level's objects of one type id, in level order.
std::vector<Json::Value> ObjectsOf(const Json::Value& src, int id) {
  std::vector<Json::Value> out;
  for (const Json::Value& layer : src["layers"])
    for (const Json::Value& object : layer["objects"])
      if (object["id"].asInt() == id) out.push_back(object["fields"]);
  return out;
}

int FilledCells(const STATE& s) {
  int n = 0;
  for (const auto& row : s.board)
    for (int v : row) n += v != 0;
  return n;
}

using DefaultLevel = HexLevelTest;

TEST_F(DefaultLevel, GamePlaysToTheEndClearingRowsAndSpellingWords) {
  const Json::Value src = PackagedDefaultLevel();
  const std::vector<Json::Value> games = ObjectsOf(src, GOHexGame::kTypeId);
  ASSERT_EQ(games.size(), 1u);
  auto* g = Place<GOHexGame>(Zarnith::JsonToStyledText(games[0]));

  // The camera frames the whole board at 16:9.
  const Json::Value& cam = src["camera"];
  EXPECT_NEAR(cam["aspect"].asFloat(), 16.0f / 9.0f, 1e-5f);
  const Zarnith::AABB2 board = g->GetAABB();
  const float half_h = cam["size"].asFloat() / 2, half_w = half_h * cam["aspect"].asFloat();
  EXPECT_GE(board.min.x, cam["x"].asFloat() - half_w);
  EXPECT_LE(board.max.x, cam["x"].asFloat() + half_w);
  EXPECT_GE(board.min.y, cam["y"].asFloat() - half_h);
  EXPECT_LE(board.max.y, cam["y"].asFloat() + half_h);

  g->ProcessNotification(nullptr, 21003, 0);  // the level's script starts it
  const float dt = 1.0f / 60.0f;
  int clears = 0, last_filled = FilledCells(g->state), last_score = 0;
  std::set<std::string> letters;
  const int steps = static_cast<int>((g->duration + 1.0f) / dt);
  for (int i = 0; i < steps && !g->halted; ++i) {
    level_->Update(dt);
    ASSERT_GE(g->state.score, last_score);
    last_score = g->state.score;
    const int filled = FilledCells(g->state);
    clears += filled < last_filled;
    last_filled = filled;
    for (GOHexLetter* l : InLevel<GOHexLetter>()) letters.insert(l->text);
  }
  // Every unit was placed and locked by the script itself, not cut short by a full board.
  EXPECT_TRUE(g->halted);
  EXPECT_EQ(g->cur_move, static_cast<int>(g->commands.size()));
  EXPECT_EQ(g->cur_unit, static_cast<int>(g->units.size()));
  EXPECT_GE(clears, 10);
  EXPECT_GE(g->state.score, 1000);
  EXPECT_GE(letters.size(), 8u);  // letters of more than one power word
}

// Runs the program in `dir`; `env` entries replace the inherited ones of the same name. Its exit
// status, or -1 when it had to be killed after `limit`.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::filesystem::path& dir, std::chrono::seconds limit) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto overridden = [&](const char* entry) {
    for (const std::string& e : env)
      if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) envp.push_back(*e);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -2;
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// With no level named the program plays the default level from its package; Escape ends it.
// The frame taken on the way is kept in the build tree for a person to look at. The shim's clock
// steps the game once per frame and only that frame is drawn, so the run takes no wall time.
TEST(DefaultLevelProgram, PlaysWithoutALevelOptionAndQuitsOnEscape) {
  const std::filesystem::path work = std::filesystem::current_path() / "program";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  std::filesystem::create_symlink(BinaryDir() + "/data.bin", work / "data.bin");
  const std::string shot = BinaryDir() + "/artifacts/hex_default_level.png";
  std::filesystem::create_directories(BinaryDir() + "/artifacts");
  std::filesystem::remove(shot);

  // Under AddressSanitizer the preloaded shim comes before the sanitizer's runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
  const int status = RunProgram(
      {BinaryDir() + "/zarnith", "-windowed"},
      {"LD_PRELOAD=" + ZN_HEX_FRAME_SHIM, asan_options, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
       "ZN_SHIM_CLOCK=1", "ZN_SHIM_DRAW=shots", "ZN_SHIM_SHOT=" + shot, "ZN_SHIM_SHOT_FRAME=990",
       "ZN_SHIM_PRESS=41@1000"},
      work, std::chrono::seconds(120));
  EXPECT_EQ(status, 0);

  SDL_Surface* image = Zarnith::LoadFrame(shot);
  ASSERT_NE(image, nullptr) << shot;
  EXPECT_EQ(image->w, 800);
  EXPECT_EQ(image->h, 450);
  // The board fills the middle of the window: lit, and drawn in many shades.
  std::set<uint32_t> colours;
  long centre = 0;
  for (int y = 0; y < image->h; ++y)
    for (int x = 0; x < image->w; ++x) {
      const uint32_t px = Zarnith::FramePixel(image, x, y);
      colours.insert(px & 0xFFFFFF);
      if (std::abs(x - image->w / 2) < 20 && std::abs(y - image->h / 2) < 20)
        centre += (px & 0xFF) + (px >> 8 & 0xFF) + (px >> 16 & 0xFF);
    }
  SDL_FreeSurface(image);
  EXPECT_GT(centre / (40 * 40 * 3), 40);  // the board's blue-grey, not the black around it
  EXPECT_GE(colours.size(), 50u);
}

}  // namespace
}  // namespace hextest
