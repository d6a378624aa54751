// What the time bound of script runs costs, against the instruction budget alone (a bound of 0
// turns the time bound off): what a run does for it on entering and leaving, a step of a
// scripted object running a shipped level's script, a step of one whose calls reach into the
// engine (variables, a notification, the libraries), a step of one that fails every time, and
// one run of a loop of some ten million instructions (whose hook looks at the bound every
// thousand).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/script/script_scene.h"
#include "engine/core/system.h"
#include "engine/script/computation.h"
#include "engine/script/guards.h"
#include "engine/script/script.h"

using namespace Zarnith;

namespace {

using Bench = ScriptScene<FakeEngine>;

Bench& Env() {
  static Bench b;
  return b;
}

GOComputation* Add(const char* json) {
  Level* level = Env().level.get();
  auto* go = new GOComputation();
  if (!go->Load(json, false)) abort();
  level->AddNamedObject(go, "", 0);
  level->ProcessAddedList();
  return go;
}

void Run(benchmark::State& state, GOComputation* go) {
  const int64_t before = SetScriptTimeBound(state.range(0) ? kScriptTimeBoundMs : 0);
  for (auto _ : state) go->Update(1.0f / 60);
  SetScriptTimeBound(before);
  state.SetLabel(state.range(0) ? "time bound" : "instruction budget alone");
}

void BM_RunBookkeeping(benchmark::State& state) {
  Env();
  for (auto _ : state) {
    RunScope run(state.range(0) ? RunKind::kScript : RunKind::kProgram);
    benchmark::DoNotOptimize(&run);
  }
  state.SetLabel(state.range(0) ? "time bound" : "instruction budget alone");
}
BENCHMARK(BM_RunBookkeeping)->Arg(0)->Arg(1);

// The exit prompt of the visions, as shipped.
void BM_ShippedScriptStep(benchmark::State& state) {
  static GOComputation* go = Add(
      "{\"script\": \"local here = math.abs(getvf('camtgt_x') - 124) <= 0.3 and "
      "math.abs(getvf('camtgt_y') - 8.6) < 0.6 and getvf('cam_midair') < 0 "
      "if here ~= getvb('at_exit') then setvb('at_exit', here) notify('exit_prompt', here and "
      "21001 or 21002) end\"}");
  Run(state, go);
}
BENCHMARK(BM_ShippedScriptStep)->Arg(0)->Arg(1);

// Calls that reach the engine, as the visions' HUD link makes them every step.
void BM_EngineCallsStep(benchmark::State& state) {
  static GOComputation* target = Add("{\"on_notify\": \"\"}");
  static GOComputation* go = [] {
    Env().level->SetObjectName(target, "target");
    return Add(
        "{\"script\": \"local x = getvf('camtgt_x') + dt setvf('camtgt_x', x) setvb('link_seen', true) "
        "setvi('frames', getvi('frames') + 1) notify('target', 21004, 1500) "
        "local s = string.format('%d', math.floor(x)) if s:match('^%d+$') then setvs('text', s) end\"}");
  }();
  Run(state, go);
}
BENCHMARK(BM_EngineCallsStep)->Arg(0)->Arg(1);

// A script that fails on every step, long after its failure was told for the last time: the
// error's way out of the interpreter and what the reporter does for a failure it tells no more.
void BM_FailingScriptStep(benchmark::State& state) {
  static GOComputation* go = [] {
    GOComputation* failing = Add("{\"script\": \"error('the door is stuck')\"}");
    Env().level->SetObjectName(failing, "shed_door_keeper");
    Env().level->SetSource("data/levels/vision1.lev");
    for (int i = 0; i < 400; ++i) failing->Update(1.0f / 60);
    return failing;
  }();
  Run(state, go);
}
BENCHMARK(BM_FailingScriptStep)->Arg(0)->Arg(1);

void BM_LongLoop(benchmark::State& state) {
  static GOComputation* go = Add("{\"script\": \"local x = 0 for i = 1, 2500000 do x = x + i % 7 end\"}");
  Run(state, go);
}
BENCHMARK(BM_LongLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
