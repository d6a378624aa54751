#include "engine/script/script.h"

#include <lua5.2/lua.hpp>

#include <cstdio>

#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/core/system.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"
#include "engine/script/script_host.h"

namespace Zarnith {

namespace {

// Scripts come from data files; precompiled chunks are refused because Lua does not check
// them and a damaged one can bring the program down.
constexpr const char* kTextOnly = "t";

// The hook looks at every kHookPeriod-th instruction.
constexpr int kHookPeriod = 1000;

// Runs nest (a script notifying an object runs that object's script); the budget belongs to
// the outermost one, so an inner run cannot renew it.
int run_depth = 0;
uint64_t run_instructions = 0;

// "<chunk>:<line>: <what>" for the Lua function that is running.
void RaiseAtCurrentLine(lua_State* L, const char* what) {
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
    luaL_error(L, "%s:%d: %s", ar.short_src, ar.currentline, what);
  luaL_error(L, "%s", what);
}

void LimitHook(lua_State* L, lua_Debug*) {
  if (System::StopRequested()) RaiseAtCurrentLine(L, "stopped: the program is ending");
  if (run_depth == 0) return;
  run_instructions += kHookPeriod;
  if (run_instructions > kScriptInstructionBudget) RaiseAtCurrentLine(L, "script ran too long");
}

// One run of a script, within the budget of the outermost run.
class RunScope {
 public:
  RunScope() {
    if (run_depth++ == 0) run_instructions = 0;
  }
  ~RunScope() { --run_depth; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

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

void ReportRunError(lua_State* L, const char* label) {
  const char* text = ErrorText(L);
  fprintf(stderr, "LUARUN: %s\n", text);
  ZN_LOG("LUA", "%s", text);
  Level* level = System::cur_level;
  GameObject* go = System::cur_object;
  IScriptHost* host = level && go ? GetScriptHost(level) : nullptr;
  if (host) host->SetErrorState(1, level, go->GetHandle(), text, label);
  lua_pop(L, 1);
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
  if (luaL_loadbufferx(L, source_.data(), source_.size(), source_.c_str(), kTextOnly) != LUA_OK) {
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
  ZN_CHECK_MSG(outer, "__res");
  lua_pushvalue(L, -2);
  if (ns == kNoLuaRef)
    PushEnvironment(L);
  else
    lua_rawgeti(L, LUA_REGISTRYINDEX, ns);
  const char* set = lua_setupvalue(L, -2, 1);
  ZN_CHECK_MSG(set, "__res");
  bool ok;
  {
    RunScope run;
    ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
  }
  if (!ok) ReportRunError(L, label);
  lua_setupvalue(L, -2, 1);
  lua_pop(L, 1);
  return ok;
}

void LimitScriptRuns(lua_State* L) { lua_sethook(L, &LimitHook, LUA_MASKCOUNT, kHookPeriod); }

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
  if (error) *error = ErrorText(L);
  lua_pop(L, 1);
  return false;
}

}  // namespace Zarnith
