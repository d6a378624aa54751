// How far a run of a script goes past its time, for each kind of long work a level's script can
// make: one scripted object makes the work again and again (its inputs made first, by its
// entry, with time to spare), and one update runs it under the real bound of one second. The
// counter "over_ms" is how long the slowest update of the repetitions lasted past the bound.
// The frame cases step a level of objects that all spin inside one ScriptStep, as a frame of
// the engine does: "over_ms" is the frame's time past the step's budget of one second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/script/script_scene.h"
#include "engine/core/system.h"
#include "engine/engine/engine.h"
#include "engine/engine/save_data.h"
#include "engine/io/filesystem.h"
#include "engine/io/memorystream.h"
#include "engine/script/computation.h"
#include "engine/script/guards.h"
#include "engine/script/script.h"
#include "engine/script/script_host.h"
#include "engine/triangulation/triangulation.h"
#include "tests/support/level_doubles.h"

using namespace Zarnith;

namespace {

// An object with a node list, as long as a level maker makes it (a polyline's).
class NodeHolder : public GameObject {
 public:
  static constexpr int kTypeId = 9400;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("nodes", &NodeHolder::nodes, false, std::vector<gePolylineNode>());
    return true;
  }
  std::vector<gePolylineNode> nodes;
};

// The engine's save game, written to a file as the engine writes it.
class SavingEngine : public FakeEngine, public IScriptHost {
 public:
  IDictionary* GetSaveVars() override { return &save.GetDict(); }
  IDictionary* GetLevelSaveVars(uint32_t) override { return nullptr; }
  void ResetSaveData() override { save.Reset(); }
  bool LoadGame() override { return false; }
  bool SaveGame() override {
    std::unique_ptr<WriteStream> file(files.WriteBinary("bench_profile.dat"));
    std::unique_ptr<SecureWriter> container(SecureWriter::Open(file.get(), Engine::kSaveTag));
    if (!container) return false;
    save.Save(container.get());
    return container->Finish();
  }
  void SetErrorState(int32_t, Level*, int32_t, const char*, const char*) override {}

  SaveData save;
  FileSystemOS files;
};

// A fresh interpreter state and a level, for one case.
struct Scene : ScriptScene<SavingEngine> {
  ~Scene() {
    level.reset();
    GameObject::engine = nullptr;
    System::ShutDown();
  }
  GOComputation* Add(const std::string& make, const std::string& script, const std::string& name = "") {
    Json::Value json(Json::objectValue);
    json["on_initgo"] = make;
    json["script"] = script;
    json["persistent_namespace"] = true;
    auto* go = new GOComputation();
    if (!go->Load(json.toStyledString().c_str(), false)) abort();
    const int64_t bound = SetScriptTimeBound(600000);
    level->AddNamedObject(go, name, 0);
    level->ProcessAddedList();
    SetScriptTimeBound(bound);
    return go;
  }
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

constexpr double kBound = kScriptTimeBoundMs / 1000.0;

void Report(benchmark::State& state, double worst) {
  state.counters["over_ms"] = std::max(0.0, worst - kBound) * 1000;
}

struct Kind {
  const char* name;
  const char* make;
  const char* call;
};

const Kind kKinds[] = {
    {"sort_of_nul_strings", "local z = ('\\0'):rep(2^23) t = {} for i = 1, 200 do t[i] = z end", "table.sort(t)"},
    {"sort_of_equal_strings", "local a = ('a'):rep(2^23) t = {} for i = 1, 2000 do t[i] = a end", "table.sort(t)"},
    {"crafted_long_keys",
     "local tail = ('k'):rep(1021) keys = {} for i = 0, 32767 do keys[i + 1] = string.char(48 + i % 64, "
     "48 + math.floor(i / 64) % 64, 48 + math.floor(i / 4096)) .. tail end",
     "local t = {} for i = 1, #keys do t[keys[i]] = i end"},
    {"compare_of_nul_strings", "z = ('\\0'):rep(2^26)", "local less = z < z"},
    {"join_to_64_mib", "", "local z = 'x' for i = 1, 26 do z = z .. z end"},
    {"upper_of_64_mib", "s = ('x'):rep(2^26)", "local u = s:upper()"},
    {"repeat_to_64_mib", "", "local s = ('x'):rep(2^26)"},
    {"insert_remove_front_4m", "t = {} for i = 1, 2^22 - 1 do t[i] = i end", "table.insert(t, 1, 0) table.remove(t, 1)"},
    {"growth_of_a_4m_table", "", "local t = {} for i = 1, 2^22 do t[i] = i end"},
    {"unpack_of_999k", "t = {} for i = 1, 999000 do t[i] = i end", "local n = select('#', table.unpack(t))"},
    {"concat_of_4m", "t = {} for i = 1, 2^22 do t[i] = i end", "local s = table.concat(t, ',')"},
    {"gsub_of_16_mib", "s = ('x'):rep(2^24)", "local r = s:gsub('x', 'yy')"},
    {"find_with_a_big_set", "s = ('c'):rep(200000) set = '[' .. ('b'):rep(2^22) .. ']'", "local r = s:find(set)"},
    {"backtracking_match", "s = ('a'):rep(3000) p = ('a*'):rep(12) .. 'b'", "local r = s:find(p)"},
    {"format_q_of_16_mib", "s = ('\\1'):rep(2^24)", "local q = string.format('%q', s)"},
    {"date_of_a_long_format", "f = ('%c'):rep(2^20)", "local d = os.date(f)"},
    {"number_of_a_long_numeral", "n = ('1'):rep(2^26)", "local x = tonumber(n)"},
    {"equality_of_long_strings", "a, b = ('x'):rep(2^25), ('x'):rep(2^25)", "local e = a == b"},
    {"lookup_by_a_long_key", "a, b = ('x'):rep(2^25), ('x'):rep(2^25) t = {[a] = 1}", "local v = t[b]"},
    {"parse_of_an_elseif_chain", "chain = 'if x then ' .. ('elseif x then '):rep(60000) .. 'end'", "load(chain)"},
    {"collection_of_a_big_heap", "t = {} for i = 1, 2^21 do t[i] = {} end", "collectgarbage()"},
    {"save_game_of_14_mb", "", "save_game()"},
    {"get_fieldf_of_200k_nodes", "", "local v = get_fieldf('nodes', 'nodes')"},
};

void BM_Overrun(benchmark::State& state, const Kind& kind) {
  Scene scene;
  const std::string name = kind.name;
  if (name == "save_game_of_14_mb")
    for (int i = 0; i < 2048; ++i)
      scene.engine.save.GetDict().SetVariable(("text" + std::to_string(i)).c_str(), std::string(7000, 't'));
  if (name == "get_fieldf_of_200k_nodes") {
    auto* holder = new NodeHolder();
    holder->nodes.resize(200000);
    scene.level->AddNamedObject(holder, "nodes", 0);
    scene.level->ProcessAddedList();
  }
  GOComputation* go = scene.Add(kind.make, std::string("while true do ") + kind.call + " end");
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    go->Update(1.0f / 60);
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  Report(state, worst);
}

// One frame of a level whose objects all spin: on instructions alone (the budget of work ends
// the step first), or on a call of the library in every turn (its time ends it).
void BM_SpinningFrame(benchmark::State& state) {
  Scene scene;
  std::vector<GOComputation*> objects;
  const char* spin = state.range(1) ? "while true do local c = os.clock() end" : "while true do end";
  for (int i = 0; i < state.range(0); ++i) objects.push_back(scene.Add("", spin));
  state.SetLabel(state.range(1) ? "calls" : "instructions");
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      ScriptStep step;
      for (GOComputation* go : objects) go->Update(1.0f / 60);
    }
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  Report(state, worst);
}
BENCHMARK(BM_SpinningFrame)
    ->ArgsProduct({{8, 2047}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const bool registered = [] {
  for (const Kind& k : kKinds)
    benchmark::RegisterBenchmark((std::string("BM_Overrun/") + k.name).c_str(), BM_Overrun, k)
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
