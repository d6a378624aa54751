#pragma once
// The world a level script sees. The globals and the libraries are the program's, and read-only
// to scripts: a script keeps what it sets in an environment of its own, so one object's script
// cannot change what another's sees. The program's own functions see the globals read-only as
// well, so that no route through them (a metamethod, an iterator, a callback, a chunk loaded
// meanwhile) reaches a table a script could write for all. What reaches files, the
// environment, other programs, the collector's settings or the interpreter's own state is taken
// away, and a call to it fails the run naming it. The debug functions see the script's own run
// only: not the functions, upvalues, locals or environment of whoever started it, nor the
// program's own functions.
#include <cstddef>

struct lua_State;

namespace Zarnith {

// Makes the script world out of a state's standard libraries, once the engine's functions and
// the guarded library functions are in place. Raises on a state out of memory.
void SealScriptWorld(lua_State* L);

// A new environment for a script: a table that keeps what the script sets and reads the globals
// through; its metatable is the program's and out of the script's reach.
void PushScriptEnvironment(lua_State* L);

// The name of the read-only view at `index` ("string", "_G"), or null when the value is none.
const char* ReadOnlyName(lua_State* L, int index);

// Each run of a script is called through this function, which calls the function at index 1:
// the debug functions see no frame below it (those belong to whoever started the run).
int RunBoundary(lua_State* L);

// luaL_loadbufferx, with the text parsed a few kilobytes at a time, each piece charged to the
// run (ChargeScriptRun): one call of the parser can take seconds (a chain of some ten
// thousand 'elseif's).
int LoadText(lua_State* L, const char* text, size_t size, const char* chunk_name, const char* mode);

// Seals what a chunk of the program's own code (its script library), at `index`, made once it
// has run: its functions see the globals through their read-only view from then on, the tables
// it left among the globals become read-only views, and its functions are known as the
// program's (by what they are, not by a name a script could give its own), whose upvalues and
// locals the debug functions refuse. Raises on a state out of memory.
void SealProgramChunk(lua_State* L, int index);

// The environment of the run going on, which `load` gives a chunk that is given none: the
// runner sets it for each run of a script and puts back the one before afterwards (runs nest).
// Outside any run it is the globals. Setting it in a sealed state needs no memory.
void PushRunEnvironment(lua_State* L);
void SetRunEnvironment(lua_State* L, int index);

}  // namespace Zarnith
