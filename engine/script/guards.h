#pragma once
// What holds every run of a script to its limits: the instruction budget, the time bound and a
// stop of the program. It knows nothing of who runs scripts: a runner opens a RunScope around
// each run, and library functions that work long for a script charge their work here.
#include <cstdint>
#include <string>

struct lua_State;

namespace Zarnith {

// Instructions one run of a script may take (a script run by a script shares the budget of
// the first): far above what any real script needs. Beyond it the run fails with the Lua
// error "script ran too long", as do runs of a program asked to end (SIGINT, SIGTERM).
// Nothing a script does gets past that end: it holds for every thread and message handler
// until the outermost run returns.
constexpr uint64_t kScriptInstructionBudget = 100000000;
// The budget of the runs to come (tests use a small one); answers the one before.
uint64_t SetScriptInstructionBudget(uint64_t instructions);

// The time one run of an object's script may take, whatever its instructions do: a shipped
// script takes well under a millisecond. A run found over it (at most a tenth of the bound
// late) ends as over the budget, at its next instruction or at the next charge of a library
// function's work.
constexpr int64_t kScriptTimeBoundMs = 1000;
// The bound of the runs to come, in milliseconds (0: none); answers the one before.
int64_t SetScriptTimeBound(int64_t milliseconds);

// Work a library function does for a script outside the interpreter (matching a pattern,
// sorting, joining texts) counts as `steps` instructions of the run, and the time bound is
// looked at. False once the run must end: the function stops and returns EndScriptRun(L),
// which raises the error that ends the run.
bool ChargeScriptRun(uint64_t steps);
// Copying or reading text costs a step for this many bytes.
constexpr uint64_t kBytesPerStep = 16;
int EndScriptRun(lua_State* L);

// One run of a script on System::L. Runs nest (a script notifying an object runs that
// object's script): the budget and the time bound belong to the outermost one. An untimed
// outermost run (the program's own script library) has the budget alone. Entering and leaving
// cost a few stores.
class RunScope {
 public:
  explicit RunScope(bool timed = true);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  bool Outermost() const;
};

// The runs must end (budget, time or stop): every instruction of every thread raises until the
// outermost run returns. While it holds, EndingText is where the end came, which the outermost
// run reports instead of whatever the script made of its error on the way out.
bool RunsEnding();
const std::string& EndingText();

// Sets the hook of a new state, and puts in place the library functions through which a script
// could leave the hook's reach (xpcall's message handler, coroutines).
void LimitRuns(lua_State* L);

// Brings the state back to serving the next run when a script stopped the collector (a stopped
// collector gets no emergency collection either, so every later allocation would fail).
void RestartCollector(lua_State* L);

}  // namespace Zarnith
