// The program's engine for the level benchmarks: an 800 x 450 window on SDL's offscreen driver
// unless SDL_VIDEODRIVER says otherwise, sound off, no vsync (frames are timed, not paced), run in
// a scratch folder of its own so that nothing the game saves lands in the build tree.
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/system.h"
#include "engine/engine/engine.h"
#include "engine/glrender/renderer_gl.h"
#include "testbed/Zarnith/shell.h"
#include "testbed/gamelogic/savedata.h"

namespace Zarnith {

[[noreturn]] inline void BenchFail(const char* bench, const char* what, const char* why) {
  fprintf(stderr, "%s: %s: %s\n", bench, what, why);
  exit(1);
}

struct BenchEngine {
  static constexpr int kWidth = 800, kHeight = 450;
  SDL_Window* window = nullptr;
  Engine* engine = nullptr;
  std::filesystem::path dir;

  // `data` is linked into the scratch folder: the package "data.bin", or the staged "data" tree
  // (then the engine reads plain files, as "zarnith -realfs" does).
  BenchEngine(const char* bench, const char* data, bool multisample = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    dir = std::filesystem::temp_directory_path() / (std::string("zn_") + bench + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path from = std::filesystem::path(ZN_BENCH_BINARY_DIR) / data;
    const bool tree = std::filesystem::is_directory(from);
    if (tree)
      std::filesystem::create_directory_symlink(from, dir / data);
    else
      std::filesystem::create_symlink(from, dir / data);
    std::filesystem::current_path(dir);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) BenchFail(bench, "SDL_Init", SDL_GetError());
    if (multisample) RendererAP::RequestMultisample();
    window = SDL_CreateWindow(bench, 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window) BenchFail(bench, "SDL_CreateWindow", SDL_GetError());
    EngineInitInfo info;
    info.window = window;
    info.use_package = !tree;
    info.no_vsync = true;
    info.no_sound = true;
    info.save_data = new WelmioSaveData;
    engine = Engine::CreateEngine(info);
    if (!engine) BenchFail(bench, "CreateEngine", "the engine could not be started on the built data");
    RegisterFamilies(engine);
  }

  ~BenchEngine() {
    delete engine;
    SDL_DestroyWindow(window);
    SDL_Quit();
    System::ShutDown();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // One frame as the program plays it, counted once it is drawn, not when it is queued.
  void Frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    engine->Process(false, true);
    glFinish();
  }
};

}  // namespace Zarnith
