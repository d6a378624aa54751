#pragma once
// What holds every run of a script to its limits (the instruction budget, the time bound, a
// stop of the program), and what keeps a script from leaving the interpreter's control. Used by
// the script runner; scripts see none of it.
#include <string>

struct lua_State;

namespace Zarnith {

// One run of a script on System::L. Runs nest (a script notifying an object runs that
// object's script): the budget and the time bound belong to the outermost one. An untimed
// outermost run (the program's own script library) has the budget alone.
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

// Sets the hook of a new state and puts the guarded library functions in place.
void LimitRuns(lua_State* L);

// Brings the state back to serving the next run when a script stopped the collector (a stopped
// collector gets no emergency collection either, so every later allocation would fail).
void RestartCollector(lua_State* L);

}  // namespace Zarnith
