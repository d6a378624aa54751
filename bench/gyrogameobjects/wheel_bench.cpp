// One update of the gyro wheel (ten physics sub-steps and the trigger pass) rolling on rails
// of 100 to 100,000 segments, against the 16.7 ms of a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "testbed/gyrogameobjects/factory.h"
#include "testbed/gyrogameobjects/wheel.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/level_doubles.h"

using namespace Zarnith;

namespace {

constexpr float kStep = 1.0f / 60;

struct Scene {
  GOFactoryWelmio welmio;
  GOFactoryGyro gyro;
  FakeEngine engine;
  std::unique_ptr<Level> level;
  GOGyroWheel* wheel = nullptr;

  explicit Scene(int segments) {
    engine.factories = {&welmio, &gyro};
    GameObject::engine = &engine;
    GOResource::catalog = nullptr;
    level = std::make_unique<Level>(&engine, 1, nullptr, nullptr);
    // A gently rolling rail, one unit per segment, the wheel in its middle.
    std::string nodes;
    for (int i = 0; i <= segments; ++i) {
      const float x = float(i - segments / 2), y = (i % 2) * 0.05f;
      nodes += std::string(i ? ", " : "") + "{\"p\": {\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
               "}, \"r\": 0}";
    }
    Add(5100, "{\"mask\": 1, \"nodes\": [" + nodes + "]}");
    const std::string half = std::to_string(segments / 2 + 100);
    Add(754, "{\"xmin\": -" + half + ", \"xmax\": " + half + ", \"ymin\": -50, \"ymax\": 50}");
    wheel = static_cast<GOGyroWheel*>(Add(GOGyroWheel::kTypeId, R"({"init_pos": {"x": 0, "y": 0.8}})"));
    level->ProcessAddedList();
  }

  GameObject* Add(int id, const std::string& json) {
    GameObject* go = engine.CreateObject(id);
    if (!go || !go->Load(json.c_str(), false)) return nullptr;
    go->static_flag = true;
    level->AddObject(go, 0, -1);
    return go;
  }
};

void BM_WheelUpdate(benchmark::State& state) {
  Scene scene(int(state.range(0)));
  if (!scene.wheel) {
    state.SkipWithError("the scene did not load");
    return;
  }
  // Settled on the rail first.
  for (int i = 0; i < 60; ++i) scene.wheel->Update(kStep);
  if (scene.wheel->midair || scene.wheel->state != GOGyroWheel::kPlaying) {
    state.SkipWithError("the wheel is not rolling on the rail");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    scene.wheel->Update(kStep);
    // Kept rolling in the middle of the rail.
    if (scene.wheel->cs.phys.pos.x > 40) scene.wheel->DynamicMoveTo(znVector2(0, 0.8f));
    scene.wheel->cs.phys.vel.x = 3;
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  // The share of a 60 Hz frame that one update takes.
  state.counters["frame_ratio"] = spent.count() / double(state.iterations()) / (1.0 / 60);
}
BENCHMARK(BM_WheelUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
