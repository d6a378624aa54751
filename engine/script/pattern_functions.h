#pragma once

struct lua_State;

namespace Zarnith {

// Puts the engine's own string.find, string.match, string.gmatch and string.gsub in place of
// the string library's, in every table a script reaches them by (the global "string", the
// strings' metatable that s:find goes through, package.loaded.string). They give what Lua's
// own give, and the work of matching counts against the run's budget (ChargeScriptRun), so a
// pattern that backtracks for ever ends its run as a loop does.
void UseCountedPatterns(lua_State* L);

}  // namespace Zarnith
