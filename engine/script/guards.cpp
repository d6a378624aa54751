#include "engine/script/guards.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/system.h"
#include "engine/lua/interpreter.h"

namespace Zarnith {

namespace {

// The hook looks at every kHookPeriod-th instruction, and charges the meter for them.
constexpr int kHookPeriod = 1000;

constexpr const char* kTooLong = "script ran too long";
constexpr const char* kStopped = "stopped: the program is ending";

// What the meter allows when no run counts.
constexpr lua_Integer kNever = INT64_MAX / 4;
constexpr int64_t kForever = INT64_MAX;
constexpr int64_t kNotYet = INT64_MIN;  // a deadline set at the meter's first look

int run_depth = 0;
bool run_shares = false;  // the outermost run takes its budget from the open step
lua_State* run_state = nullptr;  // of the outermost run
uint64_t budget = kScriptInstructionBudget;
// The outermost run's work (as of the meter's last look), what it may do, and its times.
uint64_t run_work = 0;
uint64_t run_allowed = 0;
int64_t run_start = 0;
int64_t run_deadline = kForever;
int64_t run_time = 0;  // from the start to the deadline, in nanoseconds
uint64_t last_run_work = 0;

// The open step: what its runs did so far. A step is the engine's; nested ones are one.
int step_depth = 0;
uint64_t step_work = 0;
int64_t step_time = 0;
bool step_refused = false;
uint64_t step_round = 0;

int64_t CoarseClock() {
  timespec now;
  // Resolution of a few milliseconds, and a tenth of the cost of the fine clock: a step's runs
  // read it when they start and end, and every run at the meter's looks.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}
ScriptClock run_clock = &CoarseClock;

// Why the runs must end, once they must: from then on every instruction of every thread
// raises again, so a pcall, a message handler or a coroutine that catches the failure gets no
// further than its next instruction. Cleared when the outermost run returns.
const char* ending = nullptr;
std::string ending_text;
bool ending_placed = false;  // ending_text tells the place of `ending`

void StopEnding() {
  ending = nullptr;
  ending_placed = false;
}

// ---- the watchdog -----------------------------------------------------------------------------
// The meter looks at the clock as the interpreter works; what it does not charge (a long call
// of the C library, or of the engine) a watchdog thread sees from outside. A run it finds
// still going its whole time after it first saw it gets a signal, whose handler (on the thread
// that runs scripts) sets the hook of every running Lua thread to the next instruction and
// marks the run overdue, which the meter's next look sees too. A run pays a few stores for it.

// Ignored by default, and nothing else in the program uses it; one sent by anything but the
// watchdog is ignored again by the handler.
constexpr int kOverdueSignal = SIGURG;

std::atomic<int64_t> bound_ms{kScriptTimeBoundMs};
std::atomic<int64_t> run_time_ms{kScriptTimeBoundMs};  // the time of the run going on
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
      const int64_t time = run_time_ms.load(std::memory_order_relaxed);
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
      if (bound <= 0 || now - since < std::chrono::milliseconds(time)) continue;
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

// ---- the hook and the meter --------------------------------------------------------------------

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

// What the meter may count before it looks again.
lua_Integer NextLook() {
  const uint64_t left = run_allowed > run_work ? run_allowed - run_work : 0;
  return static_cast<lua_Integer>(std::min<uint64_t>(left, kScriptLookEvery));
}

// Whether the runs must end, without looking at the clock.
bool MustEndNow() {
  if (ending) return true;
  if (System::StopRequested()) {
    ending = kStopped;
    return true;
  }
  if (run_depth > 0 && (overdue || run_work > run_allowed)) {
    ending = kTooLong;
    return true;
  }
  return false;
}

// Whether the run is past its time. A run outside a step reads the clock first at the meter's
// first look (a short run never does), and is timed from there.
bool PastDeadline() {
  if (run_deadline == kForever) return false;
  const int64_t now = run_clock();
  if (run_deadline == kNotYet) {
    run_start = now;
    run_deadline = now + run_time;
    return false;
  }
  return now >= run_deadline;
}

bool MustEnd() {
  if (MustEndNow()) return true;
  if (run_depth > 0 && PastDeadline()) {
    ending = kTooLong;
    return true;
  }
  return false;
}

// Raises the error that ends the runs, at the script's line. The meter counts no more until
// the next run: making the message is work as well.
[[noreturn]] void EndRuns(lua_State* L) {
  if (run_depth > 0 && run_state) run_work += lua_meter(run_state, kNever);
  if (!ending) ending = kTooLong;
  if (!ending_placed) {
    ending_text = AtCurrentLine(L, ending);
    ending_placed = true;
  }
  SetPeriod(L, 1);
  lua_pushstring(L, AtCurrentLine(L, ending).c_str());
  lua_error(L);
  std::abort();  // lua_error does not return
}

// The meter's function: the run's work so far, then the clock and the flags.
void OnMeter(lua_State* L, void* state) {
  const lua_Integer spent = lua_meter(L, kNever);
  if (run_depth == 0 || state != run_state) return;
  run_work += static_cast<uint64_t>(spent);
  if (MustEnd()) EndRuns(L);
  lua_meter(L, NextLook());
}

void LimitHook(lua_State* L, lua_Debug*) {
  if (!ending) {
    // Charged to the meter, which may end the run here.
    lua_charge(L, lua_gethookcount(L));
    if (!MustEndNow()) {
      // A coroutine made while its maker was held to every instruction keeps that count.
      SetPeriod(L, kHookPeriod);
      return;
    }
  }
  EndRuns(L);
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

RunScope::RunScope(RunKind kind, lua_State* state) {
  if (run_depth++ > 0) return;
  run_state = state ? state : System::L;
  overdue = 0;
  // An object's script takes what its step left.
  const bool shares = run_shares = kind == RunKind::kScript && step_depth > 0;
  const uint64_t done = shares ? step_work : 0;
  run_allowed = budget > done ? budget - done : 0;
  run_work = 0;
  const int64_t bound_ns = bound_ms.load(std::memory_order_relaxed) * 1000000;
  const bool timed = kind != RunKind::kProgram && bound_ns > 0;
  int64_t time_ns = 0;
  // A step's runs are timed from their start, for the step's time is theirs together.
  if (shares) run_start = run_clock();
  if (timed) {
    time_ns = std::max<int64_t>(bound_ns - (shares ? step_time : 0), 0);
    run_time = time_ns;
    run_deadline = shares ? run_start + time_ns : kNotYet;
  } else {
    run_deadline = kForever;
  }
  if (run_state) {
    // The program's state has the meter's function from LimitRuns; a compiling state gets it.
    if (state) lua_setmeter(run_state, &OnMeter, run_state);
    lua_meter(run_state, NextLook());
  }
  // The watchdog keeps to the system's time: under a clock of a test's, the test's time alone.
  if (!timed || run_clock != &CoarseClock) return;
  running[0] = run_state;
  n_running = run_state ? 1 : 0;
  static bool watching = (TheWatchdog().Start(), true);
  (void)watching;
  const pthread_t self = pthread_self();
  if (!pthread_equal(runner.load(std::memory_order_relaxed), self))
    runner.store(self, std::memory_order_relaxed);
  run_time_ms.store(time_ns / 1000000, std::memory_order_relaxed);
  run_serial.store(run_serial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  run_active.store(true, std::memory_order_release);
}

RunScope::~RunScope() {
  if (--run_depth > 0) return;
  run_active.store(false, std::memory_order_relaxed);
  n_running = 0;
  overdue = 0;
  lua_State* L = run_state;
  run_state = nullptr;
  if (L) run_work += static_cast<uint64_t>(lua_meter(L, kNever));
  last_run_work = run_work;
  if (run_shares && step_depth > 0) {
    step_work += run_work;
    step_time += run_clock() - run_start;
  }
  // A stop stays asked for; the budget of the next run is whole again.
  if (ending == kTooLong) StopEnding();
  if (!L) return;
  if (!ending) SetPeriod(L, kHookPeriod);
  RestartCollector(L);
}

bool RunScope::Outermost() const { return run_depth == 1; }

uint64_t LastRunWork() { return last_run_work; }

ScriptStep::ScriptStep() {
  if (step_depth++ > 0) return;
  step_work = 0;
  step_time = 0;
  step_refused = false;
}

ScriptStep::~ScriptStep() {
  if (--step_depth > 0) return;
  if (!step_refused) ++step_round;
}

bool ScriptStepSpent() {
  if (step_depth == 0 || run_depth > 0) return false;
  const int64_t bound_ns = bound_ms.load(std::memory_order_relaxed) * 1000000;
  return step_work >= budget || (bound_ns > 0 && step_time >= bound_ns);
}

bool ScriptStepOpen() { return step_depth > 0 && run_depth == 0; }

uint64_t ScriptStepRound() { return step_round; }

bool FirstRunRefused() {
  const bool first = !step_refused;
  step_refused = true;
  return first;
}

bool RunsEnding() { return ending != nullptr; }
const std::string& EndingText() { return ending_text; }

void RestartCollector(lua_State* L) {
  if (!lua_gc(L, LUA_GCISRUNNING, 0)) lua_gc(L, LUA_GCRESTART, 0);
}

void LimitRuns(lua_State* L) {
  // Coroutines take the hook of the thread that makes them.
  lua_sethook(L, &LimitHook, LUA_MASKCOUNT, kHookPeriod);
  lua_setmeter(L, &OnMeter, L);
  run_depth = 0;
  StopEnding();
  if (System::StopRequested()) ending = kStopped;
  lua_pushcfunction(L, &InstallFn);
  if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
    // Only a state out of memory from the start fails here; it runs nothing then.
    lua_pop(L, 1);
  }
}

bool ChargeScriptRun(uint64_t units) {
  if (ending || System::StopRequested()) return false;
  if (run_depth == 0) return true;
  if (overdue) return false;
  run_work += units;
  return run_work <= run_allowed && !PastDeadline();
}

int EndScriptRun(lua_State* L) {
  if (!ending) ending = System::StopRequested() ? kStopped : kTooLong;
  EndRuns(L);
}

void ChargeScriptCall(lua_State* L, uint64_t units) {
  lua_charge(L, static_cast<lua_Integer>(std::min<uint64_t>(units, kNever)));
}

uint64_t SetScriptInstructionBudget(uint64_t units) {
  uint64_t before = budget;
  budget = units;
  return before;
}

int64_t SetScriptTimeBound(int64_t milliseconds) { return bound_ms.exchange(milliseconds); }
int64_t ScriptTimeBound() { return bound_ms.load(); }

ScriptClock SetScriptClock(ScriptClock clock) {
  ScriptClock before = run_clock;
  run_clock = clock ? clock : &CoarseClock;
  return before == &CoarseClock ? nullptr : before;
}

}  // namespace Zarnith
