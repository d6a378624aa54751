#include "engine/script/guards.h"

#include <lua5.2/lua.hpp>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/system.h"
#include "engine/script/pattern_functions.h"
#include "engine/script/script.h"

namespace Zarnith {

namespace {

// The hook looks at every kHookPeriod-th instruction.
constexpr int kHookPeriod = 1000;

constexpr const char* kTooLong = "script ran too long";
constexpr const char* kStopped = "stopped: the program is ending";

int run_depth = 0;
uint64_t run_instructions = 0;
uint64_t budget = kScriptInstructionBudget;

// Why the runs must end, once they must: from then on every instruction of every thread
// raises again, so a pcall, a message handler or a coroutine that catches the failure gets no
// further than its next instruction. Cleared when the outermost run returns.
const char* ending = nullptr;
std::string ending_text;

// ---- the time bound ---------------------------------------------------------------------------
// A watchdog thread looks at the runs from outside. A run it finds still going a whole bound
// after it first saw it gets a signal, whose handler (on the thread that runs scripts) sets the
// hook of every running Lua thread to the next instruction; the hook then ends the run. A run
// pays two stores for this, and a library call that takes long (a loop of them in particular,
// which the instruction count hardly sees) ends at its return.

// Ignored by default, and nothing else in the program uses it.
constexpr int kOverdueSignal = SIGURG;

std::atomic<int64_t> bound_ms{kScriptTimeBoundMs};
std::atomic<uint64_t> run_serial{0};  // counts the outermost runs
std::atomic<bool> run_active{false};
std::atomic<uint64_t> overdue_serial{0};  // the run the watchdog found over its time
pthread_t runner;  // the thread that runs scripts; written before run_active
volatile sig_atomic_t overdue = 0;

// The Lua threads of the running script, outermost first: System::L, then each coroutine
// resumed on the way. The thread that runs scripts writes it; only its signal handler reads it.
constexpr int kMaxRunning = 256;
lua_State* running[kMaxRunning];
volatile sig_atomic_t n_running = 0;

void LimitHook(lua_State* L, lua_Debug*);

void OnOverdue(int) {
  if (!run_active.load(std::memory_order_relaxed) ||
      overdue_serial.load(std::memory_order_relaxed) != run_serial.load(std::memory_order_relaxed))
    return;
  overdue = 1;
  // The one thing the library allows a signal handler to do to a running state.
  for (int i = 0; i < n_running; ++i) lua_sethook(running[i], &LimitHook, LUA_MASKCOUNT, 1);
}

void Watch() {
  uint64_t seen = 0;
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    const int64_t bound = bound_ms.load(std::memory_order_relaxed);
    // A run is found over at most a quarter of the bound late.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(bound / 8, 1, 100)));
    const auto now = std::chrono::steady_clock::now();
    if (!run_active.load(std::memory_order_acquire)) continue;
    const uint64_t serial = run_serial.load(std::memory_order_relaxed);
    // A stop is not kept waiting for the hook's next look, which a loop of long library calls
    // puts off for seconds: the program has a second to end.
    if (System::StopRequested()) {
      overdue_serial.store(serial, std::memory_order_relaxed);
      pthread_kill(runner, kOverdueSignal);
      continue;
    }
    if (serial != seen) {
      seen = serial;
      since = now;
      continue;
    }
    if (bound <= 0 || now - since < std::chrono::milliseconds(bound)) continue;
    // Again at every look while the run goes on: the hook the handler set may have been set
    // back by the thread it interrupted.
    overdue_serial.store(serial, std::memory_order_relaxed);
    pthread_kill(runner, kOverdueSignal);
  }
}

void StartWatchdog() {
  static bool started = false;
  if (started) return;
  started = true;
  struct sigaction action {};
  action.sa_handler = &OnOverdue;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a script that waits on a read (standard input, a pipe) is woken to end.
  sigaction(kOverdueSignal, &action, nullptr);
  try {
    std::thread(&Watch).detach();
  } catch (const std::system_error&) {
    // Without the thread the runs keep their instruction budget alone.
  }
}

// ---- the hook ---------------------------------------------------------------------------------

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

void SetPeriod(lua_State* L, int period) {
  if (lua_gethookcount(L) != period || lua_gethook(L) != &LimitHook)
    lua_sethook(L, &LimitHook, LUA_MASKCOUNT, period);
}

void LimitHook(lua_State* L, lua_Debug*) {
  if (!ending) {
    if (System::StopRequested()) {
      ending = kStopped;
    } else if (run_depth > 0) {
      run_instructions += static_cast<uint64_t>(lua_gethookcount(L));
      if (overdue || run_instructions > budget) ending = kTooLong;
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

// ---- coroutines -------------------------------------------------------------------------------
// Resumes keep the list of running threads that the overdue signal reaches.

int Resume(lua_State* L, lua_State* co, int narg) {
  if (!lua_checkstack(co, narg)) {
    lua_pushliteral(L, "too many arguments to resume");
    return -1;
  }
  if (lua_status(co) == LUA_OK && lua_gettop(co) == 0) {
    lua_pushliteral(L, "cannot resume dead coroutine");
    return -1;
  }
  lua_xmove(L, co, narg);
  const int depth = n_running;
  const bool listed = run_depth > 0 && depth < kMaxRunning;
  if (listed) {
    running[depth] = co;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    n_running = depth + 1;
  }
  if (overdue) lua_sethook(co, &LimitHook, LUA_MASKCOUNT, 1);
  const int status = lua_resume(co, L, narg);
  if (listed) n_running = depth;
  if (status != LUA_OK && status != LUA_YIELD) {
    lua_xmove(co, L, 1);  // the error
    return -1;
  }
  const int nres = lua_gettop(co);
  if (!lua_checkstack(L, nres + 1)) {
    lua_pop(co, nres);
    lua_pushliteral(L, "too many results to resume");
    return -1;
  }
  lua_xmove(co, L, nres);
  return nres;
}

int CoroutineResume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  const int r = Resume(L, co, lua_gettop(L) - 1);
  if (r < 0) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  lua_insert(L, -(r + 1));
  return r + 1;
}

int WrappedStep(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  if (!co) return luaL_error(L, "cannot resume a coroutine that is gone");
  const int r = Resume(L, co, lua_gettop(L));
  if (r >= 0) return r;
  if (lua_isstring(L, -1)) {  // the error's position goes in front
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

int CoroutineWrap(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* co = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  lua_pushcclosure(L, &WrappedStep, 1);
  return 1;
}

// ---- xpcall -----------------------------------------------------------------------------------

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

int FinishXpcall(lua_State* L, bool ok) {
  if (!lua_checkstack(L, 1)) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "stack overflow");
    return 2;
  }
  lua_pushboolean(L, ok);
  lua_replace(L, 1);
  return lua_gettop(L);
}

int XpcallContinued(lua_State* L) { return FinishXpcall(L, lua_getctx(L, nullptr) == LUA_YIELD); }

// The function runs with the handler below it on the stack, where the results then start.
int Xpcall(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_argcheck(L, n >= 2, 2, "value expected");
  lua_pushvalue(L, 2);
  lua_pushcclosure(L, &GuardedHandler, 1);
  lua_pushvalue(L, 1);
  lua_replace(L, 2);
  lua_replace(L, 1);
  const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 1, 0, &XpcallContinued);
  return FinishXpcall(L, status == LUA_OK);
}

// ---- chunks: text only ------------------------------------------------------------------------
// Lua does not check precompiled chunks, and a damaged one can bring the program down.

std::string WithoutBinary(const char* mode) {
  std::string m(mode ? mode : "bt");
  m.erase(std::remove(m.begin(), m.end(), 'b'), m.end());
  return m;
}

// The loaded function, with env (a stack index, 0 for none) as its environment; or nil and
// the message.
int LoadResult(lua_State* L, int status, int env) {
  if (status != LUA_OK) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  if (env != 0) {
    lua_pushvalue(L, env);
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  }
  return 1;
}

// Where a reader's last piece is kept while the parser reads it.
constexpr int kPieceSlot = 5;

const char* ReadPiece(lua_State* L, void*, size_t* size) {
  luaL_checkstack(L, 2, "too many nested functions");
  lua_pushvalue(L, 1);
  lua_call(L, 0, 1);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    *size = 0;
    return nullptr;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
  lua_replace(L, kPieceSlot);
  return lua_tolstring(L, kPieceSlot, size);
}

int Load(lua_State* L) {
  const int top = lua_gettop(L);
  size_t len = 0;
  const char* text = lua_tolstring(L, 1, &len);
  const std::string mode = WithoutBinary(luaL_optstring(L, 3, "bt"));
  int status;
  if (text) {
    status = luaL_loadbufferx(L, text, len, luaL_optstring(L, 2, text), mode.c_str());
  } else {
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, kPieceSlot);
    status = lua_load(L, &ReadPiece, nullptr, name, mode.c_str());
  }
  return LoadResult(L, status, top >= 4 ? 4 : 0);
}

int LoadFile(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  const std::string mode = WithoutBinary(luaL_optstring(L, 2, "bt"));
  const int env = lua_isnone(L, 3) ? 0 : 3;
  return LoadResult(L, luaL_loadfilex(L, name, mode.c_str()), env);
}

int DoFileResults(lua_State* L) { return lua_gettop(L) - 1; }

int DoFile(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
  lua_callk(L, 0, LUA_MULTRET, 0, &DoFileResults);
  return DoFileResults(L);
}

// require's search of package.path (the package table is the upvalue).
int SearchLuaFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "searchpath");
  lua_pushvalue(L, 1);
  lua_getfield(L, lua_upvalueindex(1), "path");
  lua_call(L, 2, 2);
  if (lua_isnil(L, -2)) return 1;  // where it looked
  const char* file = lua_tostring(L, -2);
  if (!file) return luaL_error(L, "package.searchpath gave no file name for '%s'", name);
  if (luaL_loadfilex(L, file, "t") != LUA_OK)
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file,
                      lua_tostring(L, -1));
  lua_pushstring(L, file);
  return 2;
}

// ---- guarded library functions ----------------------------------------------------------------
// A guard checks its arguments and then calls the library's own function as a plain C call on
// its own stack frame: the library function is kept only here, out of every script's reach
// (no upvalue, no table, no stack slot a script could read).

lua_CFunction raw_setmetatable, raw_debug_setmetatable, raw_getinfo, raw_setupvalue, raw_setlocal,
    raw_rep;

// Finalizers run with every hook off, so a looping one would hold the program for good (even
// at its end, when the state closes): scripts get none.
void RefuseFinalizer(lua_State* L, const char* name) {
  if (!lua_istable(L, 2)) return;
  lua_pushliteral(L, "__gc");
  lua_rawget(L, 2);
  const bool has_gc = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (has_gc) luaL_error(L, "%s: a metatable with __gc is not for scripts", name);
}

int SetMetatable(lua_State* L) {
  RefuseFinalizer(L, "setmetatable");
  return raw_setmetatable(L);
}

// A file handle taking a metatable of the script's could be given a finalizer afterwards.
int DebugSetMetatable(lua_State* L) {
  RefuseFinalizer(L, "debug.setmetatable");
  if (lua_type(L, 1) == LUA_TUSERDATA)
    return luaL_error(L, "debug.setmetatable: metatables of userdata are not for scripts");
  return raw_debug_setmetatable(L);
}

// The library stands on its own functions' stack slots and upvalues being what they set.
int SetUpvalue(lua_State* L) {
  if (lua_iscfunction(L, 1))
    return luaL_error(L, "debug.setupvalue: upvalues of C functions are not for scripts");
  return raw_setupvalue(L);
}

int SetLocal(lua_State* L) {
  const int arg = lua_type(L, 1) == LUA_TTHREAD ? 1 : 0;
  lua_State* thread = arg ? lua_tothread(L, 1) : L;
  lua_Debug ar;
  if (lua_getstack(thread, static_cast<int>(luaL_checkinteger(L, arg + 1)), &ar) &&
      lua_getinfo(thread, "S", &ar) && std::strcmp(ar.what, "C") == 0)
    return luaL_error(L, "debug.setlocal: locals of C functions are not for scripts");
  return raw_setlocal(L);
}

// '>' makes the library take whatever lies on the thread's stack for the function.
int GetInfo(lua_State* L) {
  const int options = lua_type(L, 1) == LUA_TTHREAD ? 3 : 2;
  if (std::strchr(luaL_optstring(L, options, ""), '>'))
    return luaL_argerror(L, options, "invalid option");
  return raw_getinfo(L);
}

// With an empty text and separator the library loops over the count for nothing, up to 2^31
// times in one call.
int Rep(lua_State* L) {
  size_t len = 0, sep = 0;
  luaL_checklstring(L, 1, &len);
  luaL_checkinteger(L, 2);
  luaL_optlstring(L, 3, "", &sep);
  if (len + sep == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  return raw_rep(L);
}

// A function that only says it is not for scripts; its name is its upvalue.
int Refused(lua_State* L) {
  return luaL_error(L, "%s is not for scripts", lua_tostring(L, lua_upvalueindex(1)));
}

// ---- installing -------------------------------------------------------------------------------

// On the table at the top of the stack: name = fn, and what name held before (when it was a
// C function).
lua_CFunction Put(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getfield(L, -1, name);
  lua_CFunction before = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  lua_pushcfunction(L, fn);
  lua_setfield(L, -2, name);
  return before;
}

void Refuse(lua_State* L, const char* table, const char* name) {
  lua_pushfstring(L, "%s.%s", table, name);
  lua_pushcclosure(L, &Refused, 1);
  lua_setfield(L, -2, name);
}

// Runs `fill` on the library table `name` of the globals (at the top of the stack).
template <class F>
void InLibrary(lua_State* L, const char* name, F fill) {
  lua_getfield(L, -1, name);
  if (lua_istable(L, -1)) fill();
  lua_pop(L, 1);
}

// The io library's handles share one metatable, whose finalizer closes a file. Scripts reach
// handles, not that table: its methods move to a table of their own, and getmetatable (the
// debug one too) answers false.
void HideFileMetatable(lua_State* L) {
  luaL_getmetatable(L, LUA_FILEHANDLE);
  if (lua_istable(L, -1)) {
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, -3)) {
      const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : nullptr;
      if (key && std::strncmp(key, "__", 2) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
      } else {
        lua_pop(L, 1);
      }
    }
    lua_setfield(L, -2, "__index");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
  }
  lua_pop(L, 1);
}

void InstallGuards(lua_State* L) {
  lua_pushglobaltable(L);
  Put(L, "xpcall", &Xpcall);
  raw_setmetatable = Put(L, "setmetatable", &SetMetatable);
  Put(L, "load", &Load);
  lua_getfield(L, -1, "loadstring");
  const bool has_loadstring = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (has_loadstring) Put(L, "loadstring", &Load);
  Put(L, "loadfile", &LoadFile);
  Put(L, "dofile", &DoFile);
  InLibrary(L, "string", [&] { raw_rep = Put(L, "rep", &Rep); });
  InLibrary(L, "coroutine", [&] {
    Put(L, "resume", &CoroutineResume);
    Put(L, "wrap", &CoroutineWrap);
  });
  InLibrary(L, "debug", [&] {
    raw_debug_setmetatable = Put(L, "setmetatable", &DebugSetMetatable);
    raw_getinfo = Put(L, "getinfo", &GetInfo);
    raw_setupvalue = Put(L, "setupvalue", &SetUpvalue);
    raw_setlocal = Put(L, "setlocal", &SetLocal);
    lua_getfield(L, -2, "getmetatable");
    lua_setfield(L, -2, "getmetatable");
    for (const char* name : {"sethook", "getregistry", "debug"}) Refuse(L, "debug", name);
  });
  // Ending the program, or waiting on another one, is out of any run's bounds.
  InLibrary(L, "os", [&] {
    for (const char* name : {"exit", "execute"}) Refuse(L, "os", name);
  });
  InLibrary(L, "io", [&] { Refuse(L, "io", "popen"); });
  // Native code is out of the interpreter's control altogether.
  InLibrary(L, "package", [&] {
    Refuse(L, "package", "loadlib");
    lua_getfield(L, -1, "searchers");
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, -2);
      lua_pushcclosure(L, &SearchLuaFile, 1);
      lua_rawseti(L, -2, 2);
      for (int i = lua_rawlen(L, -1); i > 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
      }
    }
    lua_pop(L, 1);
  });
  lua_pop(L, 1);
  HideFileMetatable(L);
  UseCountedPatterns(L);
}

int InstallGuardsFn(lua_State* L) {
  InstallGuards(L);
  return 0;
}

}  // namespace

// ---- runs -------------------------------------------------------------------------------------

RunScope::RunScope(bool timed) {
  if (run_depth++ > 0) return;
  run_instructions = 0;
  overdue = 0;
  if (!timed || bound_ms.load(std::memory_order_relaxed) <= 0) return;
  running[0] = System::L;
  n_running = 1;
  StartWatchdog();
  runner = pthread_self();
  run_serial.store(run_serial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  run_active.store(true, std::memory_order_release);
}

RunScope::~RunScope() {
  if (--run_depth > 0) return;
  run_active.store(false, std::memory_order_relaxed);
  n_running = 0;
  overdue = 0;
  // A stop stays asked for; the budget of the next run is whole again.
  if (ending == kTooLong) ending = nullptr;
  if (!System::L) return;
  if (!ending) SetPeriod(System::L, kHookPeriod);
  RestartCollector(System::L);
}

bool RunScope::Outermost() const { return run_depth == 1; }

bool RunsEnding() { return ending != nullptr; }
const std::string& EndingText() { return ending_text; }

void RestartCollector(lua_State* L) {
  if (!lua_gc(L, LUA_GCISRUNNING, 0)) lua_gc(L, LUA_GCRESTART, 0);
}

void LimitRuns(lua_State* L) {
  // Coroutines take the hook of the thread that makes them.
  lua_sethook(L, &LimitHook, LUA_MASKCOUNT, kHookPeriod);
  run_depth = 0;
  ending = System::StopRequested() ? kStopped : nullptr;
  lua_pushcfunction(L, &InstallGuardsFn);
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
    // Only a state out of memory from the start fails here; it runs nothing then.
    lua_pop(L, 1);
  }
}

bool ChargeScriptRun(uint64_t steps) {
  if (ending || System::StopRequested()) return false;
  if (run_depth == 0) return true;
  // A long match checks the time bound here, as the hook does between instructions.
  if (overdue) return false;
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

int64_t SetScriptTimeBound(int64_t milliseconds) {
  return bound_ms.exchange(milliseconds);
}

}  // namespace Zarnith
