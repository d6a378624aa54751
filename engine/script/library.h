#pragma once
// Library functions that can work long in C for one call of a script, made to count that work
// against the run (table.concat, table.sort, string.rep) or bounded by size (string.format's
// '%q', os.date's format), so that the time bound holds whatever a script calls. Results and
// messages are those of Lua 5.2's own.
struct lua_State;

namespace Zarnith {

// Puts the functions in place of the library's, in the tables of the state's globals.
void UseBoundedLibrary(lua_State* L);

// The most bytes string.format quotes with '%q' in one call (quoting a control character takes
// long), and the longest format os.date takes.
constexpr size_t kMostQuotedBytes = size_t(1) << 20;
constexpr size_t kMostDateFormatBytes = 4096;

}  // namespace Zarnith
