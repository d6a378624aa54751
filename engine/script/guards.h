#pragma once
// What holds every run of a script to its limits: the budget of work, the time bound and a
// stop of the program. The interpreter charges the work it does to a meter (engine/lua: an
// instruction is a unit, and so are some sixteen bytes copied, compared or hashed, a step of a
// match, an entry of a table moved); every kScriptLookEvery units, and at every count hook,
// the meter's function here looks at the work, the clock and the flags, and ends the run when
// it must. It knows nothing of who runs scripts: a runner opens a RunScope around each run,
// and the engine a ScriptStep around the fixed steps of a frame.
#include <cstdint>
#include <string>

struct lua_State;

namespace Zarnith {

// The work one run of a script may do, in the meter's units, and all the runs of one step
// together: far above what any real script needs (a shipped script takes a few thousand).
// Beyond it the run fails with the Lua error "script ran too long", as do runs of a program
// asked to end (SIGINT, SIGTERM). Nothing a script does gets past that end: it holds for every
// thread and message handler until the outermost run returns.
constexpr uint64_t kScriptInstructionBudget = 100000000;
// The budget of the runs to come (tests use a small one); answers the one before.
uint64_t SetScriptInstructionBudget(uint64_t units);

// The time one run of an object's script may take, and all the runs of one step together,
// whatever they do: a shipped script takes well under a millisecond. The meter looks at the
// clock every kScriptLookEvery units (a few hundred microseconds), so a run ends soon after its
// time; work that is not charged is ended by a watchdog thread, at most a tenth of the bound
// late.
constexpr int64_t kScriptTimeBoundMs = 1000;
// The bound of the runs to come, in milliseconds (0: none); answers the one before.
int64_t SetScriptTimeBound(int64_t milliseconds);
int64_t ScriptTimeBound();

// Units of work between two looks of the meter at the clock.
constexpr int64_t kScriptLookEvery = int64_t{1} << 16;

// The clock runs are timed by, in nanoseconds (tests install one they step); null: the
// system's monotonic clock. Answers the one before.
using ScriptClock = int64_t (*)();
ScriptClock SetScriptClock(ScriptClock clock);

// Work the engine does for a script outside the interpreter (parsing a text given to load)
// counts as `units` of the run. False once the run must end: the caller stops and returns
// EndScriptRun(L), which raises the error that ends the run.
bool ChargeScriptRun(uint64_t units);
int EndScriptRun(lua_State* L);
// Copying or reading text costs a unit for this many bytes (as the interpreter's LUA_METERBYTES).
constexpr uint64_t kBytesPerStep = 16;
// Work the engine does in a script's call (a function of the script API): charged to the
// run, and the run ends here when it must.
void ChargeScriptCall(lua_State* L, uint64_t units);

// What a run is: an object's script (its budget is what its step left), the compiling of a
// level's script (a budget and a bound of its own), or the program's own library (the budget
// alone).
enum class RunKind { kScript, kCompile, kProgram };

// One run on System::L, or on `state` (a state of its own that only compiles). Runs nest (a
// script notifying an object runs that object's script): the budget, the time bound and the
// state belong to the outermost one.
class RunScope {
 public:
  explicit RunScope(RunKind kind = RunKind::kScript, lua_State* state = nullptr);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  bool Outermost() const;
};

// The work the last outermost run did, in units (what the meter counted).
uint64_t LastRunWork();

// The fixed steps of one frame: while one is open, the runs of objects' scripts share one
// budget of work and time (kScriptInstructionBudget, kScriptTimeBoundMs). Without one, each
// outermost run has a whole budget of its own.
class ScriptStep {
 public:
  ScriptStep();
  ~ScriptStep();
  ScriptStep(const ScriptStep&) = delete;
  ScriptStep& operator=(const ScriptStep&) = delete;
};

// Whether the open step's budget is spent: the step's remaining runs fail at once.
bool ScriptStepSpent();
// True for the first run of the step that asks (the one that tells of it).
bool FirstRunRefused();

// So that an object that spends every step's budget does not starve the ones after it, a script
// whose run spent it rests: its runs in the steps to come fail at once, until a step in which
// no run failed for a spent budget (every other object has had its turn). The round changes
// then; a script rests while the round is the one it spent the budget in. Both hold for the
// runs that start in a step, not for a run that another one makes (a notified object's).
bool ScriptStepOpen();
uint64_t ScriptStepRound();

// The runs must end (budget, time or stop): every instruction of every thread raises until the
// outermost run returns. While it holds, EndingText is where the end came, which the outermost
// run reports instead of whatever the script made of its error on the way out.
bool RunsEnding();
const std::string& EndingText();

// Sets the hook and the meter of a new state, and puts in place the library functions through
// which a script could leave the hook's reach (xpcall's message handler, coroutines).
void LimitRuns(lua_State* L);

// Brings the state back to serving the next run when a script stopped the collector (a stopped
// collector gets no emergency collection either, so every later allocation would fail).
void RestartCollector(lua_State* L);

}  // namespace Zarnith
