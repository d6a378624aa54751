// Vision 1 laid 1, 10, 100 and 1,000 times side by side (bench/tiled/tile_level.py): loading
// the level (file, objects and the first step), its first drawn frame after loading, one fixed
// step, and one frame (a step and the drawing). The "budget" counter is the share of 1/60 s.
// The levels are made on demand:
//   cmake --build build --target bench_tiled zn_bench_tiled_levels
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

constexpr double kBudget = 1.0 / 60;
const int kCounts[] = {1, 10, 100, 1000};

// ZN_TILED_LEVELS names another folder of tiled levels: two builds timed on the same files.
std::string LevelPath(int count) {
  const char* dir = getenv("ZN_TILED_LEVELS");
  return std::string(dir && *dir ? dir : ZN_TILED_DIR) + "/vision1_x" + std::to_string(count) + ".lev";
}

// The program's engine on the staged data tree (the tiled levels are not in the package).
struct Game : BenchEngine {
  Game() : BenchEngine("bench_tiled", "data") {}

  Level* Load(int count) {
    Level* level = engine->LoadLevel(LevelPath(count).c_str(), nullptr, nullptr);
    if (!level) return nullptr;
    engine->SortLevels();
    engine->SetFocusLevel(level);
    return level;
  }
};

Game& GetGame() {
  static Game game;
  static const bool warm = [] {
    // The driver compiles its shaders, and the program reads its scripts, once, not per level.
    if (game.Load(1))
      for (int i = 0; i < 10; ++i) game.Frame();
    game.engine->UnloadAllLevels();
    return true;
  }();
  (void)warm;
  return game;
}

bool Missing(benchmark::State& state, int count) {
  if (std::filesystem::exists(LevelPath(count))) return false;
  state.SkipWithError("no tiled level: build the target zn_bench_tiled_levels");
  return true;
}

void Report(benchmark::State& state, double seconds, int count) {
  state.counters["budget"] = benchmark::Counter(seconds / kBudget, benchmark::Counter::kAvgIterations);
  state.counters["tiles"] = count;
}

// From opening the file to the level ready to run (its first step included), alone or with the
// first drawn frame: what a player waits for after asking for the level.
void LoadTimed(benchmark::State& state, int count, bool draw) {
  if (Missing(state, count)) return;
  Game& g = GetGame();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Level* level = g.Load(count);
    if (level && draw) g.Frame();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!level) {
      state.SkipWithError("the level could not be loaded");
      break;
    }
    state.PauseTiming();
    g.engine->UnloadAllLevels();
    state.ResumeTiming();
  }
  Report(state, seconds, count);
}

void BM_Load(benchmark::State& state, int count) { LoadTimed(state, count, false); }
void BM_FirstFrame(benchmark::State& state, int count) { LoadTimed(state, count, true); }

// One fixed step with nothing drawn, a second into the level (the largest a few steps in).
void BM_Step(benchmark::State& state, int count) {
  if (Missing(state, count)) return;
  Game& g = GetGame();
  Level* level = g.Load(count);
  if (!level) {
    state.SkipWithError("the level could not be loaded");
    return;
  }
  for (int i = 0, n = count >= 1000 ? 5 : 60; i < n; ++i) g.engine->Process(true, true);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    g.engine->Process(true, true);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, seconds, count);
  size_t objects = 0;
  for (uint32_t i = 0; i < level->GetLayerCount(); ++i) objects += level->GetLayerObjects(i)->GetObjects().size();
  state.counters["objects"] = double(objects);
  g.engine->UnloadAllLevels();
}

// One frame as the program plays it at 60 frames a second: a fixed step, then the drawing of
// the level, a second into it.
void BM_Frame(benchmark::State& state, int count) {
  if (Missing(state, count)) return;
  Game& g = GetGame();
  Level* level = g.Load(count);
  if (!level) {
    state.SkipWithError("the level could not be loaded");
    return;
  }
  for (int i = 0, n = count >= 1000 ? 5 : 60; i < n; ++i) g.engine->Process(true, true);
  for (int i = 0; i < 3; ++i) g.Frame();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    g.Frame();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, seconds, count);
  g.engine->UnloadAllLevels();
}

const bool registered = [] {
  for (int count : kCounts) {
    const std::string n = std::to_string(count);
    auto* load = benchmark::RegisterBenchmark(("load/x" + n).c_str(), BM_Load, count);
    auto* first = benchmark::RegisterBenchmark(("first_frame/x" + n).c_str(), BM_FirstFrame, count);
    auto* step = benchmark::RegisterBenchmark(("step/x" + n).c_str(), BM_Step, count);
    auto* frame = benchmark::RegisterBenchmark(("frame/x" + n).c_str(), BM_Frame, count);
    for (auto* b : {load, first, frame}) b->Unit(benchmark::kMillisecond)->UseRealTime();
    step->Unit(benchmark::kMicrosecond)->UseRealTime();
    // The big levels take seconds each to load; a few rounds are enough. A frame or a step is
    // a few milliseconds, and ten of them were too few for a steady figure on a busy machine.
    if (count >= 1000) {
      load->Iterations(2);
      first->Iterations(2);
      step->Iterations(60);
      frame->Iterations(60);
    }
  }
  return true;
}();

}  // namespace
}  // namespace Zarnith
