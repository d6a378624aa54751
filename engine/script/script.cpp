#include "engine/script/script.h"

#include <lua5.2/lua.hpp>

#include <cstdio>
#include <string>

#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/core/system.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"
#include "engine/script/failure_report.h"
#include "engine/script/pattern_functions.h"
#include "engine/script/script_host.h"

namespace Zarnith {

namespace {

// Scripts come from data files; precompiled chunks are refused because Lua does not check
// them and a damaged one can bring the program down.
constexpr const char* kTextOnly = "t";

// The hook looks at every kHookPeriod-th instruction.
constexpr int kHookPeriod = 1000;

constexpr const char* kTooLong = "script ran too long";
constexpr const char* kStopped = "stopped: the program is ending";

// Runs nest (a script notifying an object runs that object's script); the budget belongs to
// the outermost one, so an inner run cannot renew it.
int run_depth = 0;
uint64_t run_instructions = 0;
uint64_t budget = kScriptInstructionBudget;

// Why the runs must end, once they must: from then on every instruction of every thread
// raises again, so a pcall, a message handler or a coroutine that catches the failure gets
// no further than its next instruction. Cleared when the outermost run returns.
const char* ending = nullptr;
// "<chunk>:<line>: <why>" where the end came; the outermost run reports this, not whatever
// the script made of the error on its way out.
std::string ending_text;

std::string AtCurrentLine(lua_State* L, const char* what) {
  lua_Debug ar;
  // The innermost script function: a library function working for it has no line.
  for (int level = 0; lua_getstack(L, level, &ar) && lua_getinfo(L, "Sl", &ar); ++level) {
    if (ar.what[0] == 'C') continue;
    if (ar.currentline > 0)
      return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": " + what;
    break;
  }
  return what;
}

void LimitHook(lua_State* L, lua_Debug*);

void SetPeriod(lua_State* L, int period) {
  if (lua_gethookcount(L) != period) lua_sethook(L, &LimitHook, LUA_MASKCOUNT, period);
}

void LimitHook(lua_State* L, lua_Debug*) {
  if (!ending) {
    if (System::StopRequested()) {
      ending = kStopped;
    } else if (run_depth > 0) {
      run_instructions += static_cast<uint64_t>(lua_gethookcount(L));
      if (run_instructions > budget) ending = kTooLong;
    }
    if (!ending) {
      // A coroutine made while its maker was held to every instruction keeps that count.
      SetPeriod(L, kHookPeriod);
      return;
    }
    ending_text = AtCurrentLine(L, ending);
  }
  SetPeriod(L, 1);
  lua_pushstring(L, AtCurrentLine(L, ending).c_str());
  lua_error(L);
}

// One run of a script, within the budget of the outermost run.
class RunScope {
 public:
  RunScope() {
    if (run_depth++ == 0) run_instructions = 0;
  }
  ~RunScope() {
    if (--run_depth > 0) return;
    // A stop stays asked for; the budget of the next run is whole again.
    if (ending == kTooLong) ending = nullptr;
    if (System::L && !ending) SetPeriod(System::L, kHookPeriod);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

// The error a failed run ends with: the point where the runs were ended, when they were.
void SettleEndingError(lua_State* L) {
  if (!ending) return;
  lua_pop(L, 1);
  lua_pushstring(L, ending_text.c_str());
}

// A message handler of xpcall runs while the failure that called it is still being raised,
// out of the hook's reach: once the runs must end, the handler is passed over.
int GuardedHandler(lua_State* L) {
  lua_settop(L, 1);
  if (ending) return 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

int ReturnAll(lua_State* L) { return lua_gettop(L); }

int GuardedXpcall(lua_State* L) {
  luaL_checkany(L, 2);
  lua_pushvalue(L, 2);
  lua_pushcclosure(L, &GuardedHandler, 1);
  lua_replace(L, 2);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, &ReturnAll);
  return lua_gettop(L);
}

// Finalizers run with every hook off, so a looping one would hold the program for good
// (even at its end, when the state closes): scripts get none.
int RefuseFinalizer(lua_State* L) {
  if (lua_istable(L, 2)) {
    lua_pushliteral(L, "__gc");
    lua_rawget(L, 2);
    bool has_gc = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (has_gc) return luaL_error(L, "setmetatable: a metatable with __gc is not for scripts");
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int RefuseSetHook(lua_State* L) { return luaL_error(L, "debug.sethook is not for scripts"); }

// Replaces table[name] (the table on top of the stack) by `fn` with the old value as upvalue.
void Wrap(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getfield(L, -1, name);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name);
}

const char* ErrorText(lua_State* L) {
  const char* text = lua_tostring(L, -1);
  return text ? text : "(error object is not a string)";
}

// A table whose metatable reads missing names from the globals.
void PushEnvironment(lua_State* L) {
  lua_newtable(L);
  lua_newtable(L);
  lua_pushglobaltable(L);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
}

// A stop ends every run that follows it; the first says why.
bool stop_told = false;

// `ended`: the run failed because the runs had to end; of nested runs only the outermost
// tells of it.
void ReportRunError(lua_State* L, const char* label, bool ended, bool outermost) {
  std::string text = ErrorText(L);
  lua_pop(L, 1);
  if (ended && !outermost) return;
  Level* level = System::cur_level;
  GameObject* go = System::cur_object;
  IScriptHost* host = level && go ? GetScriptHost(level) : nullptr;
  if (host) host->SetErrorState(1, level, go->GetHandle(), text.c_str(), label);
  if (ended && System::StopRequested()) {
    if (stop_told) return;
    stop_told = true;
  }
  ReportScriptFailure(level, go, label, text);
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

}  // namespace

// ---- LuaScript ----------------------------------------------------------------------------

bool LuaScript::_deserialize(const Json::Value& json) {
  if (!json.isString()) return false;
  source_ = json.asString();
  Release();
  return source_.empty() || Compile();
}

bool LuaScript::Compile() {
  lua_State* L = System::L;
  if (!L) {
    fprintf(stderr, "LUA: no interpreter state\n");
    return false;
  }
  const std::string chunk = "=" + chunk_name_;
  if (luaL_loadbufferx(L, source_.data(), source_.size(), chunk.c_str(), kTextOnly) != LUA_OK) {
    fprintf(stderr, "LUA: %s\n", ErrorText(L));
    lua_pop(L, 1);
    return false;
  }
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  generation_ = System::lua_generation;
  return true;
}

bool LuaScript::IsCurrent() const {
  return System::L && generation_ == System::lua_generation;
}

void LuaScript::Release() {
  if (ref_ != kNoLuaRef && IsCurrent()) luaL_unref(System::L, LUA_REGISTRYINDEX, ref_);
  ref_ = kNoLuaRef;
  generation_ = 0;
}

bool LuaScript::Run(const char* label, int ns) {
  if (ref_ == kNoLuaRef) return true;
  if (!IsCurrent()) {
    Release();
    if (!Compile()) return false;
  }
  lua_State* L = System::L;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  // Every run of the chunk shares its environment slot, and a run may start inside another
  // (a script notifying its own object): the outer run's environment goes back afterwards.
  const char* outer = lua_getupvalue(L, -1, 1);
  ZN_CHECK_MSG(outer, "lua_getupvalue of the chunk's environment");
  lua_pushvalue(L, -2);
  if (ns == kNoLuaRef)
    PushEnvironment(L);
  else
    lua_rawgeti(L, LUA_REGISTRYINDEX, ns);
  const char* set = lua_setupvalue(L, -2, 1);
  ZN_CHECK_MSG(set, "lua_setupvalue of the chunk's environment");
  bool ok, ended, outermost;
  {
    RunScope run;
    ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    if (!ok) SettleEndingError(L);
    ended = ending != nullptr;
    outermost = run_depth == 1;
  }
  if (!ok) ReportRunError(L, label, ended, outermost);
  lua_setupvalue(L, -2, 1);
  lua_pop(L, 1);
  return ok;
}

void LimitScriptRuns(lua_State* L) {
  // Coroutines take the hook of the thread that makes them.
  lua_sethook(L, &LimitHook, LUA_MASKCOUNT, kHookPeriod);
  run_depth = 0;
  ending = System::StopRequested() ? kStopped : nullptr;
  stop_told = false;
  ForgetScriptFailures();
  lua_pushglobaltable(L);
  Wrap(L, "xpcall", &GuardedXpcall);
  Wrap(L, "setmetatable", &RefuseFinalizer);
  lua_getfield(L, -1, "debug");
  if (lua_istable(L, -1)) {
    Wrap(L, "setmetatable", &RefuseFinalizer);
    Wrap(L, "sethook", &RefuseSetHook);
  }
  lua_pop(L, 2);
  UseCountedPatterns(L);
}

bool ChargeScriptRun(uint64_t steps) {
  if (ending || System::StopRequested()) return false;
  if (run_depth == 0) return true;
  run_instructions += steps;
  return run_instructions <= budget;
}

int EndScriptRun(lua_State* L) {
  LimitHook(L, nullptr);  // raises once the run must end, as it does between instructions
  return luaL_error(L, "%s", kTooLong);
}

uint64_t SetScriptInstructionBudget(uint64_t instructions) {
  uint64_t before = budget;
  budget = instructions;
  return before;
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
  PushEnvironment(System::L);
  return luaL_ref(System::L, LUA_REGISTRYINDEX);
}

void FreeNamespace(int ref) {
  if (ref != kNoLuaRef && System::L) luaL_unref(System::L, LUA_REGISTRYINDEX, ref);
}

namespace {
void SetNumberGlobal(const char* name, lua_Number v) {
  lua_pushnumber(System::L, v);
  lua_setglobal(System::L, name);
}
}  // namespace

void SetI32Param(const char* name, int32_t v) { SetNumberGlobal(name, v); }
void SetU32Param(const char* name, uint32_t v) { SetNumberGlobal(name, v); }
void SetF32Param(const char* name, float v) { SetNumberGlobal(name, v); }

bool RunLuaText(const std::string& text, const char* chunk_name, std::string* error) {
  lua_State* L = System::L;
  ZN_CHECK_MSG(L, "System::L");
  RunScope run;
  if (luaL_loadbufferx(L, text.data(), text.size(), chunk_name, kTextOnly) == LUA_OK &&
      lua_pcall(L, 0, 0, 0) == LUA_OK)
    return true;
  SettleEndingError(L);
  if (error) *error = ErrorText(L);
  lua_pop(L, 1);
  return false;
}

}  // namespace Zarnith
