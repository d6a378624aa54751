#include "engine/script/guards.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/system.h"
#include "engine/lua/interpreter.h"

namespace Zarnith {

namespace {

// The hook looks at every kHookPeriod-th instruction.
constexpr int kHookPeriod = 1000;

constexpr const char* kTooLong = "script ran too long";
constexpr const char* kStopped = "stopped: the program is ending";

int run_depth = 0;
lua_State* run_state = nullptr;  // of the outermost run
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
// hook of every running Lua thread to the next instruction and marks the run overdue, which
// the next charge of a library function's work sees too. A run pays a few stores for this.

// Ignored by default, and nothing else in the program uses it; one sent by anything but the
// watchdog is ignored again by the handler.
constexpr int kOverdueSignal = SIGURG;

std::atomic<int64_t> bound_ms{kScriptTimeBoundMs};
std::atomic<uint64_t> run_serial{0};  // counts the outermost timed runs
std::atomic<bool> run_active{false};
std::atomic<uint64_t> overdue_serial{0};  // the run the watchdog found over its time
// The thread that runs scripts; written before run_active.
std::atomic<pthread_t> runner{};
volatile sig_atomic_t overdue = 0;

// The Lua threads of the running script, outermost first: System::L, then each coroutine
// resumed on the way. The thread that runs scripts writes it; only its signal handler reads it.
constexpr int kMaxRunning = 256;
lua_State* running[kMaxRunning];
volatile sig_atomic_t n_running = 0;

void LimitHook(lua_State* L, lua_Debug*);

void OnOverdue(int, siginfo_t* info, void*) {
  // Sent to this thread by this process (pthread_kill), as the watchdog sends it.
  if (info->si_code != SI_TKILL || info->si_pid != getpid()) return;
  if (!run_active.load(std::memory_order_relaxed) ||
      overdue_serial.load(std::memory_order_relaxed) != run_serial.load(std::memory_order_relaxed) ||
      !pthread_equal(pthread_self(), runner.load(std::memory_order_relaxed)))
    return;
  overdue = 1;
  // The one thing the library allows a signal handler to do to a running state.
  for (int i = 0; i < n_running; ++i) lua_sethook(running[i], &LimitHook, LUA_MASKCOUNT, 1);
}

class Watchdog {
 public:
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Start() {
    if (started_) return;
    started_ = true;
    struct sigaction action {};
    action.sa_sigaction = &OnOverdue;
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a write that blocks is woken to end
    sigemptyset(&action.sa_mask);
    sigaction(kOverdueSignal, &action, nullptr);
    try {
      thread_ = std::thread(&Watchdog::Watch, this);
    } catch (const std::system_error&) {
      // Without the thread the runs keep their instruction budget alone.
    }
  }

 private:
  void Watch() {
    // The signal is for the thread that runs scripts only.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, kOverdueSignal);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    uint64_t seen = 0;
    auto since = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const int64_t bound = bound_ms.load(std::memory_order_relaxed);
      // A run is found over at most a tenth of the bound late.
      const auto period = std::chrono::milliseconds(std::clamp<int64_t>(bound / 20, 1, 50));
      if (wake_.wait_for(lock, period, [this] { return stop_; })) return;
      const auto now = std::chrono::steady_clock::now();
      if (!run_active.load(std::memory_order_acquire)) continue;
      const uint64_t serial = run_serial.load(std::memory_order_relaxed);
      // A stop is not kept waiting for the hook's next look, which a loop of long library
      // calls puts off: the program has its grace period to end.
      if (System::StopRequested()) {
        Signal(serial);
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
      Signal(serial);
    }
  }

  static void Signal(uint64_t serial) {
    overdue_serial.store(serial, std::memory_order_relaxed);
    pthread_kill(runner.load(std::memory_order_relaxed), kOverdueSignal);
  }

  bool started_ = false;
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

// Made on the first timed run, and stopped and joined at the program's end.
Watchdog& TheWatchdog() {
  static Watchdog watchdog;
  return watchdog;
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

void Put(lua_State* L, const char* name, lua_CFunction fn) {
  lua_pushcfunction(L, fn);
  lua_setfield(L, -2, name);
}

int InstallFn(lua_State* L) {
  lua_pushglobaltable(L);
  Put(L, "xpcall", &Xpcall);
  lua_getfield(L, -1, "coroutine");
  if (lua_istable(L, -1)) {
    Put(L, "resume", &CoroutineResume);
    Put(L, "wrap", &CoroutineWrap);
  }
  return 0;
}

}  // namespace

// ---- runs -------------------------------------------------------------------------------------

RunScope::RunScope(bool timed, lua_State* state) {
  if (run_depth++ > 0) return;
  run_state = state ? state : System::L;
  run_instructions = 0;
  overdue = 0;
  if (!timed || bound_ms.load(std::memory_order_relaxed) <= 0) return;
  running[0] = run_state;
  n_running = run_state ? 1 : 0;
  static bool watching = (TheWatchdog().Start(), true);
  (void)watching;
  const pthread_t self = pthread_self();
  if (!pthread_equal(runner.load(std::memory_order_relaxed), self))
    runner.store(self, std::memory_order_relaxed);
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
  lua_State* L = run_state;
  run_state = nullptr;
  if (!L) return;
  if (!ending) SetPeriod(L, kHookPeriod);
  RestartCollector(L);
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
  lua_pushcfunction(L, &InstallFn);
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
    // Only a state out of memory from the start fails here; it runs nothing then.
    lua_pop(L, 1);
  }
}

bool ChargeScriptRun(uint64_t steps) {
  if (ending || System::StopRequested()) return false;
  if (run_depth == 0) return true;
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

int64_t SetScriptTimeBound(int64_t milliseconds) { return bound_ms.exchange(milliseconds); }
int64_t ScriptTimeBound() { return bound_ms.load(); }

}  // namespace Zarnith
