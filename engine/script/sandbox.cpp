#include "engine/script/sandbox.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/lua/interpreter.h"
#include "engine/script/guards.h"

namespace Zarnith {

namespace {

// Registry keys (their addresses): the read-only views (a weak table, view -> name), the
// metatable of every script environment, the view of the globals, the environment of the run
// going on, and the program's own functions (a weak set).
char kViewsKey, kEnvironmentMetaKey, kGlobalsViewKey, kRunEnvironmentKey, kProgramFunctionsKey;

// ---- read-only views ------------------------------------------------------------------------
// A view is an empty table whose metatable reads through to the program's table and refuses
// every write; the metatable itself is out of reach (__metatable). The program's table is in
// no place a script reaches: the view's metatable, and the upvalues of C closures, which the
// debug functions do not give out.

int RefuseWrite(lua_State* L) {
  return luaL_error(L, "%s.%s is read-only to scripts", lua_tostring(L, lua_upvalueindex(1)),
                    luaL_tolstring(L, 2, nullptr));
}

int RefuseRead(lua_State* L) {
  return luaL_error(L, "%s.%s is not for scripts", lua_tostring(L, lua_upvalueindex(1)),
                    luaL_tolstring(L, 2, nullptr));
}

int ViewLength(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(lua_rawlen(L, lua_upvalueindex(1))));
  return 1;
}

int ViewNext(lua_State* L) {
  lua_settop(L, 2);
  if (lua_next(L, lua_upvalueindex(1))) return 2;
  lua_pushnil(L);
  return 1;
}

// pairs(view) walks the program's table without handing it out.
int ViewPairs(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, &ViewNext, 1);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

void SetField(lua_State* L, const char* key, lua_CFunction fn, int upvalue) {
  lua_pushvalue(L, upvalue);
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, key);
}

// Pushes a view named `name` of the table at `index`; with `readable` false every read is
// refused as well (what is taken away whole: io, package).
void PushView(lua_State* L, int index, const char* name, bool readable) {
  index = lua_absindex(L, index);
  lua_pushstring(L, name);
  const int name_at = lua_gettop(L);
  lua_newtable(L);  // the view
  lua_newtable(L);  // its metatable
  if (readable) {
    lua_pushvalue(L, index);
    lua_setfield(L, -2, "__index");
    SetField(L, "__len", &ViewLength, index);
    SetField(L, "__pairs", &ViewPairs, index);
  } else {
    SetField(L, "__index", &RefuseRead, name_at);
  }
  SetField(L, "__newindex", &RefuseWrite, name_at);
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kViewsKey);  // views[view] = name
  lua_pushvalue(L, -2);
  lua_pushvalue(L, name_at);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_remove(L, name_at);
}

// Replaces field `name` of the table at the top of the stack by its view.
void ViewField(lua_State* L, const char* name, bool readable = true) {
  lua_getfield(L, -1, name);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  PushView(L, -1, name, readable);
  lua_setfield(L, -3, name);
  lua_pop(L, 1);
}

// ---- what is taken away -----------------------------------------------------------------------

int Refused(lua_State* L) {
  return luaL_error(L, "%s is not for scripts", lua_tostring(L, lua_upvalueindex(1)));
}

// Field `name` of the table at the top of the stack becomes a function that fails naming it.
void Refuse(lua_State* L, const char* table, const char* name) {
  if (table)
    lua_pushfstring(L, "%s.%s", table, name);
  else
    lua_pushstring(L, name);
  lua_pushcclosure(L, &Refused, 1);
  lua_setfield(L, -2, name);
}

// Copies field `name` from the table at `from` into the table at the top of the stack.
void Copy(lua_State* L, int from, const char* name) {
  lua_getfield(L, from, name);
  lua_setfield(L, -2, name);
}

// ---- stack and functions of the script's own run ------------------------------------------------

// The frames of `thread` that belong to the run going on (above its start), counted from level
// 0, `most` at the most. Each frame is found by a walk from the top of the stack, so going down a
// deep one takes long: the walk counts against the run (called by a script, L).
int RunFrames(lua_State* L, lua_State* thread, int most) {
  lua_Debug ar;
  int n = 0;
  while (n < most && lua_checkstack(thread, 1) && lua_getstack(thread, n, &ar)) {
    if (!ChargeScriptRun(1 + static_cast<uint64_t>(n) / kBytesPerStep)) EndScriptRun(L);
    lua_getinfo(thread, "f", &ar);
    const bool boundary = lua_tocfunction(thread, -1) == &RunBoundary;
    lua_pop(thread, 1);
    if (boundary) break;
    ++n;
  }
  return n;
}

// Whether the frame at `level` of `thread` is not the running script's: the run began above it,
// or there is none.
bool BeyondRun(lua_State* L, lua_State* thread, int level) {
  return level >= 0 && RunFrames(L, thread, level < INT_MAX ? level + 1 : level) <= level;
}

// Whether upvalue `n` of the function at `index` is one that a function of the program's own
// code holds too (the box itself, not a copy of its value): its globals' view, its constants.
bool IsProgramUpvalue(lua_State* L, int index, int n) {
  const void* id = lua_upvalueid(L, index, n);
  if (!lua_checkstack(L, 4)) return true;
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kProgramFunctionsKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  bool shared = false;
  lua_pushnil(L);
  while (!shared && lua_next(L, -2)) {
    lua_pop(L, 1);
    for (int i = 1; !shared && lua_getupvalue(L, -1, i); ++i) {
      lua_pop(L, 1);
      shared = lua_upvalueid(L, -1, i) == id;
    }
  }
  lua_pop(L, shared ? 2 : 1);
  return shared;
}

// Whether the function at `index` is one of the program's own code: one its chunks made, or
// one that shares an upvalue with them (a closure such a function made while it ran). Known by
// what the function is, never by its name or source, which a script may choose for its own.
bool IsProgramFunction(lua_State* L, int index) {
  index = lua_absindex(L, index);
  if (!lua_isfunction(L, index) || lua_iscfunction(L, index) || !lua_checkstack(L, 4)) return false;
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kProgramFunctionsKey);
  bool program = false;
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    program = lua_toboolean(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  for (int n = 1; !program && lua_getupvalue(L, index, n); ++n) {
    lua_pop(L, 1);
    program = IsProgramUpvalue(L, index, n);
  }
  return program;
}

// The thread a debug function looks at and where its own arguments start.
lua_State* ThreadArg(lua_State* L, int* arg) {
  if (lua_type(L, 1) == LUA_TTHREAD) {
    *arg = 1;
    return lua_tothread(L, 1);
  }
  *arg = 0;
  return L;
}

lua_CFunction raw_setmetatable, raw_getinfo, raw_getlocal, raw_setlocal, raw_getupvalue,
    raw_setupvalue, raw_upvaluejoin, raw_tinsert, raw_tremove, raw_tsort;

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

// Metatables of other values than tables are shared by every script (all strings, all
// numbers); a table's goes as setmetatable goes, protected metatables included.
int DebugSetMetatable(lua_State* L) {
  if (lua_type(L, 1) != LUA_TTABLE)
    return luaL_error(L, "debug.setmetatable: metatables of %s values are not for scripts",
                      luaL_typename(L, 1));
  RefuseFinalizer(L, "debug.setmetatable");
  return raw_setmetatable(L);
}

int RawSet(lua_State* L) {
  if (const char* name = ReadOnlyName(L, 1)) return luaL_error(L, "rawset: %s is read-only to scripts", name);
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 1;
}

template <lua_CFunction* Raw>
int TableWriter(lua_State* L) {
  if (const char* name = ReadOnlyName(L, 1)) {
    lua_Debug ar;
    const char* fn = lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar) && ar.name ? ar.name : "?";
    return luaL_error(L, "table.%s: %s is read-only to scripts", fn, name);
  }
  return (*Raw)(L);
}

// '>' makes the library take whatever lies on the thread's stack for the function.
int GetInfo(lua_State* L) {
  int arg;
  lua_State* thread = ThreadArg(L, &arg);
  if (std::strchr(luaL_optstring(L, arg + 2, ""), '>')) return luaL_argerror(L, arg + 2, "invalid option");
  if (lua_isnumber(L, arg + 1) && BeyondRun(L, thread, static_cast<int>(lua_tointeger(L, arg + 1)))) {
    lua_pushnil(L);
    return 1;
  }
  return raw_getinfo(L);
}

// Checks the level argument of getlocal and setlocal: a frame of the script's own, neither a C
// function's nor one of the program's. A function argument (parameter names) needs no frame.
void CheckFrame(lua_State* L, const char* name, bool index_first) {
  int arg;
  lua_State* thread = ThreadArg(L, &arg);
  if (index_first) luaL_checkint(L, arg + 2);
  if (index_first && lua_isfunction(L, arg + 1)) return;
  const int level = luaL_checkint(L, arg + 1);
  lua_Debug ar;
  if (BeyondRun(L, thread, level) || !lua_getstack(thread, level, &ar))
    luaL_argerror(L, arg + 1, "level out of range");
  if (!lua_checkstack(thread, 1)) luaL_error(L, "%s: stack overflow", name);
  lua_getinfo(thread, "Sf", &ar);
  const bool program = IsProgramFunction(thread, -1);
  lua_pop(thread, 1);
  if (std::strcmp(ar.what, "C") == 0) luaL_error(L, "%s: locals of C functions are not for scripts", name);
  if (program) luaL_error(L, "%s: locals of the program's functions are not for scripts", name);
}

int GetLocal(lua_State* L) {
  CheckFrame(L, "debug.getlocal", true);
  return raw_getlocal(L);
}

int SetLocal(lua_State* L) {
  CheckFrame(L, "debug.setlocal", false);
  return raw_setlocal(L);
}

// The library stands on its own functions' upvalues being what they are (and a closure of the
// engine's may hold what a script must not reach); the program's functions hold its globals.
void CheckUpvalues(lua_State* L, int arg, const char* name, bool c_too) {
  luaL_checkint(L, arg + 1);
  luaL_checktype(L, arg, LUA_TFUNCTION);
  if (c_too && lua_iscfunction(L, arg)) luaL_error(L, "%s: upvalues of C functions are not for scripts", name);
  if (IsProgramFunction(L, arg))
    luaL_error(L, "%s: upvalues of the program's functions are not for scripts", name);
}

int GetUpvalue(lua_State* L) {
  CheckUpvalues(L, 1, "debug.getupvalue", true);
  return raw_getupvalue(L);
}

int SetUpvalue(lua_State* L) {
  luaL_checkany(L, 3);
  CheckUpvalues(L, 1, "debug.setupvalue", true);
  return raw_setupvalue(L);
}

// A C function stays as the library has it: "Lua function expected".
int UpvalueJoin(lua_State* L) {
  CheckUpvalues(L, 1, "debug.upvaluejoin", false);
  CheckUpvalues(L, 3, "debug.upvaluejoin", false);
  return raw_upvaluejoin(L);
}

// ---- traceback --------------------------------------------------------------------------------
// The library's traceback, down to where the run began: the frames below are whoever started it.

// Pushes the name the function at `fn` has among the globals ("print", "string.format"), or
// pushes nothing and answers false: a C function called from C has no other name.
bool PushGlobalName(lua_State* L, int fn) {
  fn = lua_absindex(L, fn);
  if (!lua_checkstack(L, 10)) return false;
  lua_pushglobaltable(L);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      if (lua_rawequal(L, -1, fn)) {
        lua_pop(L, 1);
        lua_remove(L, -2);
        return true;
      }
      // A library's view reads through its metatable to the library's table.
      if (ReadOnlyName(L, -1) && lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__index");
        if (lua_istable(L, -1)) {
          lua_pushnil(L);
          while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, fn)) {
              lua_pushfstring(L, "%s.%s", lua_tostring(L, -6), lua_tostring(L, -2));
              lua_replace(L, -8);
              lua_pop(L, 6);
              return true;
            }
            lua_pop(L, 1);
          }
        }
        lua_pop(L, 2);
      }
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return false;
}

// Pushes what the library says of the frame's function: "function 'name'", "main chunk", ...
void PushFrameFunction(lua_State* L, lua_State* thread, lua_Debug* ar) {
  if (*ar->namewhat != '\0') {
    lua_pushfstring(L, "function '%s'", ar->name);
  } else if (*ar->what == 'm') {
    lua_pushliteral(L, "main chunk");
  } else if (*ar->what == 'C') {
    bool named = false;
    if (lua_checkstack(thread, 1) && lua_getinfo(thread, "f", ar)) {
      lua_xmove(thread, L, 1);
      named = PushGlobalName(L, -1);
      lua_remove(L, named ? -2 : -1);
    }
    if (named) {
      lua_pushfstring(L, "function '%s'", lua_tostring(L, -1));
      lua_remove(L, -2);
    } else {
      lua_pushliteral(L, "?");
    }
  } else {
    lua_pushfstring(L, "function <%s:%d>", ar->short_src, ar->linedefined);
  }
}

// A deep stack is told by its first and its last frames.
constexpr int kFramesFirst = 12, kFramesLast = 10;

int Traceback(lua_State* L) {
  int arg;
  lua_State* thread = ThreadArg(L, &arg);
  const char* message = lua_tostring(L, arg + 1);
  if (!message && !lua_isnoneornil(L, arg + 1)) {
    lua_pushvalue(L, arg + 1);  // not a text: given back untouched
    return 1;
  }
  int level = luaL_optint(L, arg + 2, thread == L ? 1 : 0);
  const int frames = RunFrames(L, thread, INT_MAX);
  const int first_cut = frames > kFramesFirst + kFramesLast ? kFramesFirst : -1;
  luaL_checkstack(L, 8, "stack overflow");
  const int top = lua_gettop(L);
  if (message) lua_pushfstring(L, "%s\n", message);
  lua_pushliteral(L, "stack traceback:");
  for (level = level < 0 ? frames : level; level < frames; ++level) {
    if (level == first_cut) {
      lua_pushliteral(L, "\n\t...");
      level = frames - kFramesLast - 1;
      continue;
    }
    lua_Debug ar;
    if (!lua_getstack(thread, level, &ar) || !lua_getinfo(thread, "Slnt", &ar)) break;
    lua_pushfstring(L, "\n\t%s:", ar.short_src);
    if (ar.currentline > 0) lua_pushfstring(L, "%d:", ar.currentline);
    lua_pushliteral(L, " in ");
    PushFrameFunction(L, thread, &ar);
    if (ar.istailcall) lua_pushliteral(L, "\n\t(...tail calls...)");
    lua_concat(L, lua_gettop(L) - top);
  }
  lua_concat(L, lua_gettop(L) - top);
  return 1;
}

// ---- the collector ------------------------------------------------------------------------------
// Its settings hold for every script (a pause of 100000 lets the heap grow for good), and a
// full collection is the program's to ask for: a script may only ask how much is in use.

lua_CFunction raw_collectgarbage;

bool InRun(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kRunEnvironmentKey);
  lua_pushglobaltable(L);
  const bool in_run = !lua_isnil(L, -2) && !lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return in_run;
}

int CollectGarbage(lua_State* L) {
  const char* option = luaL_optstring(L, 1, "collect");
  if (std::strcmp(option, "count") != 0 && InRun(L)) {
    const std::string shown(option, std::min<size_t>(std::strlen(option), 32));
    return luaL_error(L, "collectgarbage('%s') is not for scripts", shown.c_str());
  }
  return raw_collectgarbage(L);
}

// ---- load -------------------------------------------------------------------------------------
// A chunk a script loads reads and writes the environment of the run unless it is given one
// (never one found on the stack, where a function of the program may stand), and the parser
// takes its text a piece at a time, each piece charged to the run: one call of the parser can
// take long (a chain of a few ten thousand 'elseif's takes seconds).

constexpr size_t kPiece = 4096;

// Where the text of a chunk comes from: a text, or the script's reader function at index 1,
// whose last piece is kept at kPieceSlot while the parser reads it.
constexpr int kPieceSlot = 5;
struct Pieces {
  const char* text = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool from_reader = false;
};

const char* NextPiece(lua_State* L, void* data, size_t* size) {
  auto* p = static_cast<Pieces*>(data);
  if (p->at == p->size && p->from_reader) {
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
    p->text = lua_tolstring(L, kPieceSlot, &p->size);
    p->at = 0;
  }
  if (p->at == p->size) {
    *size = 0;
    return nullptr;
  }
  const char* piece = p->text + p->at;
  *size = std::min(kPiece, p->size - p->at);
  if (!ChargeScriptRun(1 + *size / 16)) EndScriptRun(L);
  p->at += *size;
  return piece;
}

// Lua does not check precompiled chunks, and a damaged one can bring the program down.
std::string TextOnly(const char* mode) {
  std::string m(mode);
  m.erase(std::remove(m.begin(), m.end(), 'b'), m.end());
  return m;
}

int Load(lua_State* L) {
  Pieces pieces;
  pieces.text = lua_tolstring(L, 1, &pieces.size);
  const std::string mode = TextOnly(luaL_optstring(L, 3, "bt"));
  const bool has_env = !lua_isnone(L, 4);
  const char* name;
  if (pieces.text) {
    name = luaL_optstring(L, 2, pieces.text);
  } else {
    name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    pieces.from_reader = true;
  }
  lua_settop(L, kPieceSlot);
  if (has_env)
    lua_pushvalue(L, 4);
  else
    PushRunEnvironment(L);
  const int status = lua_load(L, &NextPiece, &pieces, name, mode.c_str());
  if (status != LUA_OK) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushvalue(L, kPieceSlot + 1);
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  return 1;
}

// ---- building the world -----------------------------------------------------------------------

// Pushes the library `name` of the globals when it is a table; false (nothing pushed) when not.
bool PushLibrary(lua_State* L, int globals, const char* name) {
  lua_getfield(L, globals, name);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// The debug functions a level maker needs for a script of their own.
void MakeDebug(lua_State* L, int globals) {
  if (!PushLibrary(L, globals, "debug")) return;
  const int raw = lua_gettop(L);
  auto take = [&](const char* name) {
    lua_getfield(L, raw, name);
    lua_CFunction f = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    return f;
  };
  raw_getinfo = take("getinfo");
  raw_getlocal = take("getlocal");
  raw_setlocal = take("setlocal");
  raw_getupvalue = take("getupvalue");
  raw_setupvalue = take("setupvalue");
  raw_upvaluejoin = take("upvaluejoin");
  lua_newtable(L);
  for (const char* name : {"gethook", "upvalueid"}) Copy(L, raw, name);
  lua_getfield(L, globals, "getmetatable");
  lua_setfield(L, -2, "getmetatable");
  const luaL_Reg guarded[] = {{"getinfo", &GetInfo},       {"getlocal", &GetLocal},
                              {"setlocal", &SetLocal},     {"getupvalue", &GetUpvalue},
                              {"setupvalue", &SetUpvalue}, {"upvaluejoin", &UpvalueJoin},
                              {"setmetatable", &DebugSetMetatable}, {"traceback", &Traceback}};
  for (const luaL_Reg& g : guarded) {
    lua_pushcfunction(L, g.func);
    lua_setfield(L, -2, g.name);
  }
  for (const char* name : {"sethook", "getregistry", "debug", "getuservalue", "setuservalue"})
    Refuse(L, "debug", name);
  lua_setfield(L, globals, "debug");
  lua_pop(L, 1);
}

// Time stays; files, the environment, other programs and the locale go.
void MakeOs(lua_State* L, int globals) {
  if (!PushLibrary(L, globals, "os")) return;
  const int raw = lua_gettop(L);
  lua_newtable(L);
  for (const char* name : {"time", "clock", "date", "difftime"}) Copy(L, raw, name);
  for (const char* name : {"remove", "rename", "tmpname", "getenv", "setlocale", "exit", "execute"})
    Refuse(L, "os", name);
  lua_setfield(L, globals, "os");
  lua_pop(L, 1);
}

void MakeTableWriters(lua_State* L, int globals) {
  if (!PushLibrary(L, globals, "table")) return;
  const struct {
    const char* name;
    lua_CFunction* raw;
    lua_CFunction guard;
  } writers[] = {{"insert", &raw_tinsert, &TableWriter<&raw_tinsert>},
                 {"remove", &raw_tremove, &TableWriter<&raw_tremove>},
                 {"sort", &raw_tsort, &TableWriter<&raw_tsort>}};
  for (const auto& w : writers) {
    lua_getfield(L, -1, w.name);
    *w.raw = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!*w.raw) continue;
    lua_pushcfunction(L, w.guard);
    lua_setfield(L, -2, w.name);
  }
  lua_pop(L, 1);
}

// ---- the program's own code ---------------------------------------------------------------------
// Once a chunk of the program's code has run, what it made is sealed as the libraries are: its
// functions see the globals through their read-only view, and the tables it left among the
// globals become read-only views of their own. Its functions go into a weak set, so that the
// debug functions know them by what they are.

void RememberProgramFunction(lua_State* L, int fn, int set) {
  fn = lua_absindex(L, fn);
  if (lua_type(L, fn) != LUA_TFUNCTION || lua_iscfunction(L, fn)) return;
  lua_pushvalue(L, fn);
  lua_rawget(L, set);
  const bool known = lua_toboolean(L, -1);
  lua_pop(L, 1);
  if (known) return;
  lua_pushvalue(L, fn);
  lua_pushboolean(L, 1);
  lua_rawset(L, set);
  // Helpers it calls run on its behalf: local functions it holds.
  for (int n = 1; lua_getupvalue(L, fn, n); ++n) {
    luaL_checkstack(L, 8, "too many nested functions");
    RememberProgramFunction(L, -1, set);
    lua_pop(L, 1);
  }
}

void SealContents(lua_State* L, int table, const std::string& name, int sealed, int set);

// Pushes the value at `index` as scripts are to see it: a table as its view (made once;
// `sealed` maps each table to its view), anything else as it is.
void PushSealed(lua_State* L, int index, const std::string& name, int sealed, int set) {
  index = lua_absindex(L, index);
  luaL_checkstack(L, 8, "too many nested tables");
  RememberProgramFunction(L, index, set);
  if (!lua_istable(L, index) || ReadOnlyName(L, index)) {
    lua_pushvalue(L, index);
    return;
  }
  lua_pushvalue(L, index);
  lua_rawget(L, sealed);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  PushView(L, index, name.c_str(), true);
  lua_pushvalue(L, index);
  lua_pushvalue(L, -2);
  lua_rawset(L, sealed);
  SealContents(L, index, name, sealed, set);
}

// Replaces the tables among the keys, values and metatable fields of the table at `table` by
// their views, named after `name` ("" for the globals).
void SealContents(lua_State* L, int table, const std::string& name, int sealed, int set) {
  table = lua_absindex(L, table);
  luaL_checkstack(L, 8, "too many nested tables");
  // Taken out first: a key that changes cannot be changed while the table is walked.
  lua_newtable(L);
  const int entries = lua_gettop(L);
  int n = 0;
  lua_pushnil(L);
  while (lua_next(L, table)) {
    lua_pushvalue(L, -2);
    lua_rawseti(L, entries, ++n);
    lua_rawseti(L, entries, ++n);
  }
  for (int i = 1; i < n; i += 2) {
    lua_rawgeti(L, entries, i);
    lua_rawgeti(L, entries, i + 1);
    const int key = lua_gettop(L) - 1, value = key + 1;
    const std::string field = lua_type(L, key) == LUA_TSTRING ? lua_tostring(L, key) : "?";
    const std::string inner = name.empty() ? field : name + "." + field;
    PushSealed(L, key, inner, sealed, set);
    PushSealed(L, value, inner, sealed, set);
    if (!lua_rawequal(L, key, -2)) {
      lua_pushvalue(L, key);
      lua_pushnil(L);
      lua_rawset(L, table);
      lua_rawset(L, table);
    } else if (!lua_rawequal(L, value, -1)) {
      lua_remove(L, -2);
      lua_pushvalue(L, key);
      lua_insert(L, -2);
      lua_rawset(L, table);
    } else {
      lua_pop(L, 2);
    }
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
  if (lua_getmetatable(L, table)) {
    SealContents(L, -1, name, sealed, set);
    lua_pop(L, 1);
  }
}

}  // namespace

const char* ReadOnlyName(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return nullptr;
  index = lua_absindex(L, index);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kViewsKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  // The name stays alive in the weak table's value while the view does.
  const char* name = lua_tostring(L, -1);
  lua_pop(L, 2);
  return name;
}

void PushScriptEnvironment(lua_State* L) {
  lua_newtable(L);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kEnvironmentMetaKey);
  if (lua_istable(L, -1)) {
    lua_setmetatable(L, -2);
    return;
  }
  // A state not sealed (a tool's): the globals read through all the same.
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushglobaltable(L);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
}

int RunBoundary(lua_State* L) {
  lua_call(L, lua_gettop(L) - 1, 0);
  return 0;
}

int LoadText(lua_State* L, const char* text, size_t size, const char* chunk_name, const char* mode) {
  Pieces pieces;
  pieces.text = text;
  pieces.size = size;
  return lua_load(L, &NextPiece, &pieces, chunk_name, mode);
}

void PushRunEnvironment(lua_State* L) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kRunEnvironmentKey);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  lua_pushglobaltable(L);
}

void SetRunEnvironment(lua_State* L, int index) {
  lua_pushvalue(L, index);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kRunEnvironmentKey);
}

void SealProgramChunk(lua_State* L, int index) {
  index = lua_absindex(L, index);
  luaL_checkstack(L, 8, "stack overflow");
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kProgramFunctionsKey);
  const int set = lua_gettop(L);
  if (!lua_istable(L, set) || !lua_isfunction(L, index) || lua_iscfunction(L, index)) {
    lua_pop(L, 1);  // a state not sealed (a tool's)
    return;
  }
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kGlobalsViewKey);
  if (!lua_setupvalue(L, index, 1)) lua_pop(L, 1);
  RememberProgramFunction(L, index, set);
  lua_newtable(L);
  const int sealed = lua_gettop(L);
  lua_pushglobaltable(L);
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kGlobalsViewKey);
  lua_rawset(L, sealed);
  lua_pushglobaltable(L);
  SealContents(L, -1, "", sealed, set);
  lua_pop(L, 3);
}

void SealScriptWorld(lua_State* L) {
  lua_pushglobaltable(L);
  const int globals = lua_gettop(L);

  for (const char* key : {&kViewsKey, &kProgramFunctionsKey}) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
  }

  lua_pushvalue(L, globals);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kRunEnvironmentKey);

  lua_newtable(L);
  lua_pushvalue(L, globals);
  lua_setfield(L, -2, "__index");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kEnvironmentMetaKey);

  lua_getfield(L, globals, "setmetatable");
  raw_setmetatable = lua_tocfunction(L, -1);
  lua_getfield(L, globals, "collectgarbage");
  raw_collectgarbage = lua_tocfunction(L, -1);
  lua_pop(L, 2);
  const luaL_Reg guarded[] = {{"setmetatable", &SetMetatable},
                              {"rawset", &RawSet},
                              {"load", &Load},
                              {"collectgarbage", raw_collectgarbage ? &CollectGarbage : nullptr}};
  for (const luaL_Reg& g : guarded) {
    if (!g.func) continue;
    lua_pushcfunction(L, g.func);
    lua_setfield(L, globals, g.name);
  }
  lua_getfield(L, globals, "loadstring");
  const bool has_loadstring = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (has_loadstring) {
    lua_pushcfunction(L, &Load);
    lua_setfield(L, globals, "loadstring");
  }
  for (const char* name : {"loadfile", "dofile", "require", "module"}) Refuse(L, nullptr, name);

  MakeDebug(L, globals);
  MakeOs(L, globals);
  MakeTableWriters(L, globals);
  for (const char* name : {"string", "table", "math", "coroutine", "bit32", "os", "debug"})
    ViewField(L, name);
  for (const char* name : {"io", "package"}) ViewField(L, name, false);

  // The strings' metatable answers getmetatable('') with a view of what it holds.
  lua_pushliteral(L, "");
  if (lua_getmetatable(L, -1)) {
    lua_newtable(L);
    lua_getfield(L, globals, "string");
    lua_setfield(L, -2, "__index");
    PushView(L, -1, "getmetatable('')", true);
    lua_setfield(L, -3, "__metatable");
    lua_pop(L, 2);
  }
  lua_pop(L, 1);

  PushView(L, globals, "_G", true);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kGlobalsViewKey);
  lua_setfield(L, globals, "_G");

  // The loaded libraries are what scripts see, so that the library's own functions taken away
  // above are gone from the state altogether.
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  if (lua_istable(L, -1)) {
    for (const char* name : {"string", "table", "math", "coroutine", "bit32", "os", "debug", "io", "package"}) {
      lua_getfield(L, globals, name);
      lua_setfield(L, -2, name);
    }
  }
  lua_pop(L, 2);
}

}  // namespace Zarnith
