// Loading a level of simple objects from a binary level file in memory, and one fixed step of
// levels of 1,000 and 10,000 such objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/io/memorystream.h"
#include "tests/support/level_doubles.h"

using namespace Zarnith;

namespace {

// A point that drifts: two static fields and one dynamic one, as the smallest family objects.
class Drifter : public GameObject {
 public:
  static constexpr int kTypeId = 88001;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("pos", &Drifter::pos, false, znVector2(0, 0));
    AddField("vel", &Drifter::vel, false, znVector2(0, 0));
    AddField("age", &Drifter::age, true, 0.0f);
    return true;
  }
  void Update(float dt) override {
    pos += vel * dt;
    age += dt;
  }

  znVector2 pos, vel;
  float age = 0;
};

class DrifterFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override {
    return id == Drifter::kTypeId ? new Drifter() : nullptr;
  }
  std::vector<int> GetIds() override { return {Drifter::kTypeId}; }
};

struct Bench {
  DrifterFactory factory;
  FakeEngine engine;
  Bench() {
    engine.factories.push_back(&factory);
    GameObject::engine = &engine;
  }
};

Bench& Env() {
  static Bench b;
  return b;
}

// A level file (after its level type) of n drifters spread over two layers.
std::unique_ptr<MemoryStream> LevelFile(int n) {
  Level level(&Env().engine, 2, nullptr, nullptr);
  for (int i = 0; i < n; ++i) {
    Drifter* d = new Drifter();
    d->pos = znVector2(float(i % 100), float(i / 100));
    d->vel = znVector2(0.5f, float(i % 7) - 3);
    d->static_flag = true;
    level.AddObject(d, uint32_t(i % 2), -1);
  }
  level.ProcessAddedList();
  std::unique_ptr<MemoryStream> s(new MemoryStream());
  level.Save(s.get());
  s->ResetReader();
  s->ReadU32();  // the level type, read by whoever opens the file
  return s;
}

void BM_LoadLevel(benchmark::State& state) {
  const int n = int(state.range(0));
  std::unique_ptr<MemoryStream> file = LevelFile(n);
  const std::vector<uint8_t>& bytes = file->Data();
  for (auto _ : state) {
    std::unique_ptr<MemoryStream> s(MemoryStream::FromBuffer(bytes.data() + 4, uint32_t(bytes.size() - 4)));
    std::unique_ptr<Level> level(Level::Create(&Env().engine, s.get(), 2, nullptr, nullptr));
    if (!level || level->GetLayerObjects(1)->GetObjects().size() != size_t(n / 2)) {
      state.SkipWithError("level did not load");
      break;
    }
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadLevel)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UpdateStep(benchmark::State& state) {
  const int n = int(state.range(0));
  std::unique_ptr<MemoryStream> file = LevelFile(n);
  std::unique_ptr<Level> level(Level::Create(&Env().engine, file.get(), 2, nullptr, nullptr));
  if (!level) {
    state.SkipWithError("level did not load");
    return;
  }
  for (auto _ : state) level->Update(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
