// The default level's frames on the screen renderer: the board kept as a picture and put back
// gives the same pixels as the board drawn every frame, while the game plays and after the red
// mode changes the board. Both frames are kept in the build tree for a person to compare.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/data/dictionary.h"
#include "engine/engine/engine.h"
#include "engine/glrender/renderer_gl.h"
#include "engine/level/level.h"
#include "engine/level/level_collection.h"
#include "objects/hex/game.h"
#include "testbed/Zarnith/shell.h"

namespace hextest {
namespace {

using Zarnith::Engine;
using Zarnith::Level;
using Zarnith::RendererAP;

constexpr int kWidth = 800, kHeight = 450;

std::string BuildDir() { return std::getenv("ZN_BINARY_DIR"); }

// Pixels as read back, bottom row first.
using Frame = std::vector<uint8_t>;

// The program's engine on the built package, in an offscreen window of the program's size.
class HexScreen : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink(BuildDir() + "/data.bin", "data.bin");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("hex frame", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    Zarnith::EngineInitInfo info;
    info.window = window_;
    info.no_vsync = true;
    info.no_sound = true;
    engine_ = Engine::CreateEngine(info);
    ASSERT_NE(engine_, nullptr);
    Zarnith::RegisterFamilies(engine_);
    renderer_ = dynamic_cast<RendererAP*>(engine_->GetRenderer());
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    delete engine_;
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    Zarnith::System::ShutDown();
  }

  void Step(int n) {
    for (int i = 0; i < n; ++i) engine_->Process(true, true);
  }

  // One frame of every level, as the engine draws it, read back before it is presented.
  Frame Draw() {
    Zarnith::Renderer* r = engine_->GetRenderer();
    r->BeginFrame();
    for (Level* level : engine_->GetLevels()->GetLevels()) level->Render();
    r->Flush();
    Frame px(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    r->EndFrame();
    return px;
  }

  static void Save(const Frame& px, const std::string& name) {
    const std::string dir = BuildDir() + "/artifacts";
    std::filesystem::create_directories(dir);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < kHeight; ++y)
      memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch,
             &px[size_t(kHeight - 1 - y) * kWidth * 4], size_t(kWidth) * 4);
    EXPECT_EQ(IMG_SavePNG(s, (dir + "/" + name).c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
  }

  // The frame with the kept picture put back, then the same frame drawn the plain way.
  void ExpectSameAsPlain(const std::string& name) {
    const uint64_t shown = renderer_->SceneryShown();
    const Frame kept = Draw();
    EXPECT_EQ(renderer_->SceneryShown(), shown + 1) << name << ": the picture was not put back";
    renderer_->KeepScenery(false);
    const Frame plain = Draw();
    renderer_->KeepScenery(true);
    Save(kept, "hex_" + name + "_kept.png");
    Save(plain, "hex_" + name + "_plain.png");
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < plain.size(); i += 4)
      if (memcmp(&plain[i], &kept[i], 3) != 0 && differing++ == 0) first = i / 4;
    EXPECT_EQ(differing, 0u) << name << ": first at x " << first % kWidth << ", y "
                             << kHeight - 1 - first / kWidth;
  }

  SDL_Window* window_ = nullptr;
  Engine* engine_ = nullptr;
  RendererAP* renderer_ = nullptr;
};

TEST_F(HexScreen, KeptBoardGivesThePlainPixels) {
  Level* level = engine_->LoadLevel("data/levels/hex/main.lev", nullptr, nullptr);
  ASSERT_NE(level, nullptr);
  engine_->SetFocusLevel(level);
  GOHexGame* game = dynamic_cast<GOHexGame*>(level->GetNamedObject("game"));
  ASSERT_NE(game, nullptr);

  // The picture is taken in one frame and put back in a later one, units having moved since.
  Step(60);
  Draw();
  Step(4 * 60);
  ASSERT_TRUE(game->active);
  ASSERT_GT(game->cur_unit, 2);  // settled units under a falling one
  ASSERT_FALSE(game->state.unit.empty());
  ExpectSameAsPlain("playing");

  // The red mode (the V key's variable) recolours the board: the picture is taken again.
  Zarnith::write_dict<int>::write(level->GetLocalVars(), "vred_v", 1);
  Step(30);
  Draw();
  Step(30);
  ExpectSameAsPlain("red");
}

}  // namespace
}  // namespace hextest
