#include "engine/script/script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/core/system.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/lua/interpreter.h"
#include "engine/object/gameobject.h"
#include "engine/script/failure_report.h"
#include "engine/script/guards.h"
#include "engine/script/sandbox.h"
#include "engine/script/script_host.h"

namespace Zarnith {

namespace {

// Scripts come from data files; precompiled chunks are refused because Lua does not check
// them and a damaged one can bring the program down.
constexpr const char* kTextOnly = "t";

// Of a script's error message, what is kept (the line that tells it cuts it shorter still).
constexpr size_t kMessageKept = 2 * kMessageShown;

// The error value at `index` as text, without asking the state for memory: this runs when the
// state may have none left.
std::string ErrorText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING: {
      size_t len = 0;
      const char* text = lua_tolstring(L, index, &len);
      return std::string(text, std::min(len, kMessageKept));
    }
    case LUA_TNUMBER: {
      char text[64];
      std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, index));
      return text;
    }
    default:
      return "(error object is not a string)";
  }
}

template <class F>
int CallWithState(lua_State* L) {
  F* f = static_cast<F*>(lua_touserdata(L, 1));
  lua_settop(L, 0);
  (*f)(L);
  return 0;
}

// Runs f(L) on L in protected mode: whatever the state raises on the way (out of memory above
// all, or a metamethod a script set) fails this call, never the program. On failure `error`,
// when given, gets the message.
template <class F>
bool ProtectedOn(lua_State* L, F&& f, std::string* error) {
  if (!L) {
    if (error) *error = "no interpreter state";
    return false;
  }
  // The library grows the stack in protected mode; the two pushes then need no memory.
  if (!lua_checkstack(L, 2)) {
    if (error) *error = "stack overflow";
    return false;
  }
  using Fn = std::remove_reference_t<F>;
  lua_pushcfunction(L, &CallWithState<Fn>);
  lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(&f)));
  if (lua_pcall(L, 1, 0, 0) == LUA_OK) return true;
  if (error) *error = ErrorText(L, -1);
  lua_pop(L, 1);
  return false;
}

template <class F>
bool Protected(F&& f, std::string* error = nullptr) {
  const bool ok = ProtectedOn(System::L, f, error);
  if (!ok && System::L) RestartCollector(System::L);
  return ok;
}

// The environment `ns` names (kNoLuaRef: a fresh one). A namespace that is no table any more
// is made again in its place.
void PushNamespace(lua_State* L, int ns) {
  if (ns == kNoLuaRef) {
    PushScriptEnvironment(L);
    return;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, ns);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  PushScriptEnvironment(L);
  lua_pushvalue(L, -1);
  lua_rawseti(L, LUA_REGISTRYINDEX, ns);
}

// Loads a level's script on L, in a protected call, within a run's bound: the parser may be
// made to take seconds (a long chain of 'elseif's), so it reads the text a piece at a time and
// the bound is looked at between pieces. True with the chunk pushed; otherwise `error` says why
// and `too_long` whether the bound ended it.
bool LoadBounded(lua_State* L, const std::string& text, const char* chunk_name, std::string* error,
                 bool* too_long) {
  int status;
  bool ended;
  {
    RunScope run(RunKind::kCompile, L);
    status = LoadText(L, text.data(), text.size(), chunk_name, kTextOnly);
    ended = RunsEnding();
  }
  if (too_long) *too_long = status != LUA_OK && ended;
  if (status == LUA_OK) return true;
  *error = ended ? EndingText() : ErrorText(L, -1);
  return false;
}

void Unref(int ref) {
  Protected([ref](lua_State* L) { luaL_unref(L, LUA_REGISTRYINDEX, ref); });
}

// A stop ends every run that follows it; the first says why.
bool stop_told = false;

// The label of the object's run going on.
const char* run_label = nullptr;

struct RunOutcome {
  bool ok = false;
  bool chunk_gone = false;  // the reference holds no chunk any more
  bool ended = false;       // failed because the runs had to end
  bool outermost = false;
  std::string error;
};

// Notes how the run ended while it is still the run going on (also when the script's error
// unwinds it).
class RunRecord {
 public:
  RunRecord(RunOutcome& out, const RunScope& run) : out_(out), run_(run) {}
  ~RunRecord() {
    out_.ended = RunsEnding();
    out_.outermost = run_.Outermost();
  }

 private:
  RunOutcome& out_;
  const RunScope& run_;
};

// One protected call: the chunk gets its environment, which is the run's as well (what `load`
// gives a chunk given none), and runs through the run's boundary. Every run of the chunk shares
// its environment slot (a script notifying its own object runs it inside the first run), so the
// one before is put back afterwards, outside the call, with the run's environment before: that
// needs no memory. After the outermost run the slot keeps the object's environment: the
// functions the chunk made share the slot, and another script of the object may call them.
RunOutcome RunChunk(int chunk, int ns) {
  RunOutcome out;
  lua_State* L = System::L;
  if (!L || !lua_checkstack(L, 5)) {
    out.error = "stack overflow";
    return out;
  }
  const int base = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
  if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1) || !lua_getupvalue(L, -1, 1)) {
    lua_settop(L, base);
    out.chunk_gone = true;
    return out;
  }
  PushRunEnvironment(L);
  out.ok = Protected(
      [&](lua_State* L) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        PushNamespace(L, ns);
        SetRunEnvironment(L, -1);
        lua_setupvalue(L, 1, 1);
        lua_pushcfunction(L, &RunBoundary);
        lua_insert(L, 1);
        RunScope run;
        RunRecord record(out, run);
        // What the engine says while the script runs is the script's only within its calls.
        MessageRouteScope own_calls_only(nullptr);
        lua_call(L, 1, 0);
      },
      &out.error);
  // Where the runs were ended is told, not what the script made of that on its way out.
  if (!out.ok && out.ended) out.error = EndingText();
  SetRunEnvironment(L, base + 3);
  lua_pop(L, 1);
  if (!lua_isnil(L, base + 2)) lua_setupvalue(L, base + 1, 1);
  lua_settop(L, base);
  return out;
}

// Of nested runs that failed because the runs had to end, only the outermost tells of it.
void ReportRunError(const char* label, const RunOutcome& out) {
  if (out.ended && !out.outermost) return;
  Level* level = System::cur_level;
  GameObject* go = System::cur_object;
  IScriptHost* host = level && go ? GetScriptHost(level) : nullptr;
  if (host) host->SetErrorState(1, level, go->GetHandle(), out.error.c_str(), label);
  if (out.ended && System::StopRequested()) {
    if (stop_told) return;
    stop_told = true;
  }
  ReportScriptFailure(level, go, label, out.error);
}

// Puts the current level and object back however the run ends.
class CurrentScope {
 public:
  CurrentScope(Level* level, GameObject* go)
      : level_(System::cur_level), object_(System::cur_object) {
    System::cur_level = level;
    System::cur_object = go;
  }
  ~CurrentScope() {
    System::cur_level = level_;
    System::cur_object = object_;
  }

 private:
  Level* level_;
  GameObject* object_;
};

// ---- numbers the engine sets every step -------------------------------------------------------
// They live in the globals from the state's start, their names kept in the registry, so that
// setting one is a raw store into a slot that exists: no memory, no error, no protected call.

constexpr const char* kParamNames[] = {"dt", "sender", "param", "ext_param"};
constexpr int kParams = sizeof kParamNames / sizeof kParamNames[0];
int param_refs[kParams];
uint32_t params_generation = 0;

void SetNumberSlow(const char* name, lua_Number v) {
  Protected([&](lua_State* L) {
    lua_pushglobaltable(L);
    lua_pushstring(L, name);
    lua_pushnumber(L, v);
    lua_rawset(L, 1);
  });
}

void SetNumberGlobal(const char* name, lua_Number v) {
  lua_State* L = System::L;
  int param = 0;
  while (param < kParams && std::strcmp(name, kParamNames[param]) != 0) ++param;
  if (!L || param == kParams || params_generation != System::lua_generation || !lua_checkstack(L, 3))
    return SetNumberSlow(name, v);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_rawgeti(L, LUA_REGISTRYINDEX, param_refs[param]);
  lua_pushvalue(L, -1);
  lua_rawget(L, -3);
  // Program code may have taken the slot away since; then it is made again, protected.
  const bool slot = lua_type(L, -1) == LUA_TNUMBER;
  lua_pop(L, 1);
  if (!slot) {
    lua_pop(L, 2);
    return SetNumberSlow(name, v);
  }
  lua_pushnumber(L, v);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace

// ---- LuaScript ----------------------------------------------------------------------------

bool LuaScript::_deserialize(const Json::Value& json) {
  if (!json.isString()) return false;
  source_ = json.asString();
  Release();
  return source_.empty() || Compile();
}

bool LuaScript::Compile() {
  if (!System::L) {
    EngineMessage("LUA: no interpreter state\n");
    return false;
  }
  const std::string chunk = "=" + chunk_name_;
  std::string error;
  int ref = kNoLuaRef;
  Protected(
      [&](lua_State* L) {
        if (!LoadBounded(L, source_, chunk.c_str(), &error, nullptr)) return;
        // The chunk has no globals but those of its runs (RunChunk): a function it made, kept
        // and called by another script of the object, never reaches the program's.
        lua_pushnil(L);
        lua_setupvalue(L, -2, 1);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
      },
      &error);
  if (ref == kNoLuaRef) {
    EngineMessage("LUA: %s\n", error.c_str());
    return false;
  }
  ref_ = ref;
  generation_ = System::lua_generation;
  return true;
}

bool LuaScript::IsCurrent() const {
  return System::L && generation_ == System::lua_generation;
}

void LuaScript::Release() {
  if (ref_ != kNoLuaRef && IsCurrent()) Unref(ref_);
  ref_ = kNoLuaRef;
  generation_ = 0;
}

bool LuaScript::Run(const char* label, int ns) {
  if (ref_ == kNoLuaRef) return true;
  const bool in_step = ScriptStepOpen();
  if (in_step && rest_round_ == ScriptStepRound()) return false;  // it rests
  if (ScriptStepSpent()) {
    // Told once for the step, by the first run refused.
    if (FirstRunRefused())
      ReportScriptFailure(System::cur_level, nullptr, label,
                          "the scripts of this step used its whole budget; its other runs are not made");
    return false;
  }
  if (!IsCurrent()) {
    Release();
    if (!Compile()) return false;
  }
  const char* outer_label = run_label;
  run_label = label;
  RunOutcome out = RunChunk(ref_, ns);
  if (out.chunk_gone) {
    // Made again from the source, should the registry have lost it.
    Release();
    if (Compile()) out = RunChunk(ref_, ns);
  }
  run_label = outer_label;
  if (in_step && !out.ok && out.ended && !System::StopRequested()) rest_round_ = ScriptStepRound();
  if (!out.ok) ReportRunError(label, out);
  TellHeldBackFailures();
  return out.ok;
}

void LimitScriptRuns(lua_State* L) {
  LimitRuns(L);
  SealScriptWorld(L);
  lua_pushglobaltable(L);
  for (int i = 0; i < kParams; ++i) {
    lua_pushstring(L, kParamNames[i]);
    lua_pushvalue(L, -1);
    lua_pushinteger(L, 0);
    lua_rawset(L, -4);
    param_refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_pop(L, 1);
  params_generation = System::lua_generation;
  stop_told = false;
  ForgetScriptFailures();
}

IScriptHost* GetScriptHost(Level* level) {
  return level ? dynamic_cast<IScriptHost*>(level->GetEngine()) : nullptr;
}

// ---- running ------------------------------------------------------------------------------

bool RunScript(GameObject* go, LuaScript& script, const char* label, int ns) {
  CurrentScope scope(go ? dynamic_cast<Level*>(go->GetLevel()) : nullptr, go);
  return script.Run(label, ns);
}

int MakeNamespace() {
  int ref = kNoLuaRef;
  Protected([&](lua_State* L) {
    PushScriptEnvironment(L);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
  });
  return ref;
}

void FreeNamespace(int ref) {
  if (ref != kNoLuaRef && System::L) Unref(ref);
}

void SetI32Param(const char* name, int32_t v) { SetNumberGlobal(name, v); }
void SetU32Param(const char* name, uint32_t v) { SetNumberGlobal(name, v); }
void SetF32Param(const char* name, float v) { SetNumberGlobal(name, v); }

bool RunLuaText(const std::string& text, const char* chunk_name, std::string* error) {
  ZN_CHECK_MSG(System::L, "System::L");
  bool ran = false;
  std::string failure;
  const bool sealed = Protected(
      [&](lua_State* L) {
        if (luaL_loadbufferx(L, text.data(), text.size(), chunk_name, kTextOnly) != LUA_OK) {
          failure = ErrorText(L, -1);
          return;
        }
        lua_pushvalue(L, 1);
        bool ended;
        {
          // The program's own library, run once at the start: its budget is its bound.
          RunScope run(RunKind::kProgram);
          ran = lua_pcall(L, 0, 0, 0) == LUA_OK;
          ended = RunsEnding();
        }
        if (!ran) failure = ended ? EndingText() : ErrorText(L, -1);
        // What it made so far is sealed, whether it ran to its end or not.
        SealProgramChunk(L, 1);
      },
      &failure);
  const bool ok = ran && sealed;
  if (!ok && error) *error = failure;
  return ok;
}

bool CompileScriptText(lua_State* L, const std::string& text, const char* chunk_name, std::string* error,
                       bool* too_long) {
  bool ok = false;
  bool ended = false;
  std::string failure;
  ProtectedOn(
      L,
      [&](lua_State* L) {
        ok = LoadBounded(L, text, chunk_name, &failure, &ended);
        if (ok) lua_pop(L, 1);
      },
      &failure);
  if (!ok && error) *error = failure;
  if (too_long) *too_long = !ok && ended;
  return ok;
}

const char* CurrentRunLabel() { return run_label; }

}  // namespace Zarnith
