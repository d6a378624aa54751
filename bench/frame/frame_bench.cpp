// One frame of every level the game ships, as the program plays it: one fixed step of every
// loaded level, the drawing of all of them, and glFinish (the frame counts once it is drawn, not
// when it is queued), in an 800 x 450 window on SDL's offscreen driver unless SDL_VIDEODRIVER
// says otherwise (x11 under Xvfb shows the cost of presenting too). The "budget" counter is the
// frame's share of 1/60 s. The window is made as the program makes it; ZN_BENCH_MULTISAMPLE=1
// asks for 4x multisampling as well, to weigh what that would cost; ZN_BENCH_PLAIN=1 draws
// scenery every frame instead of putting back the renderer's kept picture of it.
//
// To add a level: add one line to kLevels below, the level's path in the package and, for a
// level played beside a HUD level, the HUD level's path (it is loaded under the name "hud" and
// drawn after the level, as the game flow plays them); "" for none. The benchmark takes its name
// from the level's path; its "step/" twin times one fixed step of the level and its HUD alone,
// with nothing drawn.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_engine.h"
#include "engine/level/level.h"

namespace Zarnith {
namespace {

struct LevelCase {
  const char* path;
  const char* hud;
};

const LevelCase kLevels[] = {
    {"data/levels/hex/main.lev", ""},
    {"data/levels/vision1.lev", "data/levels/vision1.hud.lev"},
    {"data/levels/vision2.lev", "data/levels/vision1.hud.lev"},
    {"data/levels/vision3.lev", "data/levels/vision1.hud.lev"},
    {"data/levels/gyro/level1.lev", "data/levels/gyro/hud.lev"},
    {"data/levels/gyro/level2.lev", "data/levels/gyro/hud.lev"},
};

// Each level first plays this long without drawing, so that the frames timed show it under
// way rather than just loaded.
constexpr int kWarmUpSteps = 30 * 60;
constexpr double kBudget = 1.0 / 60;

// The program's engine over the built package.
struct Game : BenchEngine {
  Game() : BenchEngine("bench_frame", "data.bin", getenv("ZN_BENCH_MULTISAMPLE") != nullptr) {
    if (getenv("ZN_BENCH_PLAIN")) static_cast<RendererAP*>(engine->GetRenderer())->KeepScenery(false);
  }

  // The levels of one case, loaded and sorted as the level chain does; the played one.
  Level* Load(const LevelCase& c) {
    // Beside a HUD the played level is "main", the name the HUD reads its counters from.
    Level* level = *c.hud ? engine->LoadLevelNamed(c.path, "main", nullptr, nullptr)
                          : engine->LoadLevel(c.path, nullptr, nullptr);
    if (!level) return nullptr;
    level->SetOrderNumber(0);
    if (*c.hud) {
      Level* hud = engine->LoadLevelNamed(c.hud, "hud", nullptr, nullptr);
      if (!hud) return nullptr;
      hud->SetOrderNumber(1);
    }
    engine->SortLevels();
    engine->SetFocusLevel(level);
    for (int i = 0; i < kWarmUpSteps && level->GetState() == 0; ++i) engine->Process(true, true);
    return level;
  }
};

Game& GetGame() {
  static Game game;
  return game;
}

// Times one frame (or, without `draw`, one fixed step with nothing drawn) of the case's levels.
void TimeLevel(benchmark::State& state, const LevelCase& c, bool draw) {
  Game& g = GetGame();
  Level* level = g.Load(c);
  if (!level) {
    state.SkipWithError("the level could not be loaded");
    g.engine->UnloadAllLevels();
    return;
  }
  if (draw)
    for (int i = 0; i < 10; ++i) g.Frame();  // the driver's first frames compile its shaders
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (draw)
      g.Frame();
    else
      g.engine->Process(true, true);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (level->GetState() != 0) {
      // The level has ended; the program would play it again from the start.
      state.PauseTiming();
      g.engine->UnloadAllLevels();
      level = g.Load(c);
      state.ResumeTiming();
      if (!level) {
        state.SkipWithError("the level could not be loaded again");
        break;
      }
    }
  }
  state.counters["budget"] = benchmark::Counter(seconds / kBudget, benchmark::Counter::kAvgIterations);
  g.engine->UnloadAllLevels();
}

void BM_LevelFrame(benchmark::State& state, LevelCase c) { TimeLevel(state, c, true); }

// One fixed step of the level and its HUD, with nothing drawn: the simulation's share of a frame.
void BM_LevelStep(benchmark::State& state, LevelCase c) { TimeLevel(state, c, false); }

const bool registered = [] {
  for (const LevelCase& c : kLevels) {
    benchmark::RegisterBenchmark(c.path, BM_LevelFrame, c)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((std::string("step/") + c.path).c_str(), BM_LevelStep, c)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
}  // namespace Zarnith
