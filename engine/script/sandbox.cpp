#include "engine/script/sandbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/lua/interpreter.h"
#include "engine/script/guards.h"

namespace Zarnith {

namespace {

// Registry keys (their addresses): the read-only views (a weak table, view -> name), and the
// metatable of every script environment.
char kViewsKey, kEnvironmentMetaKey;

std::unordered_set<std::string> program_chunks;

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

// Whether the frame at `level` of `thread`, or one above it, is the start of the run (and so
// the frame is not the running script's).
bool BeyondRun(lua_State* thread, int level) {
  lua_Debug ar;
  if (!lua_checkstack(thread, 1)) return true;
  for (int i = 0; i <= level && lua_getstack(thread, i, &ar); ++i) {
    lua_getinfo(thread, "f", &ar);
    const bool boundary = lua_tocfunction(thread, -1) == &RunBoundary;
    lua_pop(thread, 1);
    if (boundary) return true;
  }
  return false;
}

bool IsProgramSource(const char* source) {
  return source && !program_chunks.empty() && program_chunks.count(source) != 0;
}

// Whether the function at `index` is a function of the program's own code.
bool IsProgramFunction(lua_State* L, int index) {
  lua_Debug ar;
  lua_pushvalue(L, index);
  return lua_getinfo(L, ">S", &ar) && IsProgramSource(ar.source);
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
  if (lua_isnumber(L, arg + 1) && BeyondRun(thread, static_cast<int>(lua_tointeger(L, arg + 1)))) {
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
  if (BeyondRun(thread, level) || !lua_getstack(thread, level, &ar))
    luaL_argerror(L, arg + 1, "level out of range");
  lua_getinfo(thread, "S", &ar);
  if (std::strcmp(ar.what, "C") == 0) luaL_error(L, "%s: locals of C functions are not for scripts", name);
  if (IsProgramSource(ar.source)) luaL_error(L, "%s: locals of the program's functions are not for scripts", name);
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

// ---- load -------------------------------------------------------------------------------------
// A chunk a script loads reads and writes the script's own environment unless it is given one,
// and the parser takes its text a piece at a time, each piece charged to the run: one call of
// the parser can take long (a chain of a few ten thousand 'elseif's takes seconds).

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

// Pushes the environment of the nearest function of the run that has one (the script's own),
// or a new one.
void PushCallerEnvironment(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    lua_getinfo(L, "f", &ar);
    if (lua_tocfunction(L, -1) == &RunBoundary) {
      lua_pop(L, 1);
      break;
    }
    if (!lua_iscfunction(L, -1)) {
      for (int i = 1; const char* name = lua_getupvalue(L, -1, i); ++i) {
        if (std::strcmp(name, "_ENV") == 0) {
          lua_remove(L, -2);
          return;
        }
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 1);
  }
  PushScriptEnvironment(L);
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
    PushCallerEnvironment(L);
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
  for (const char* name : {"traceback", "gethook", "upvalueid"}) Copy(L, raw, name);
  lua_getfield(L, globals, "getmetatable");
  lua_setfield(L, -2, "getmetatable");
  const luaL_Reg guarded[] = {{"getinfo", &GetInfo},       {"getlocal", &GetLocal},
                              {"setlocal", &SetLocal},     {"getupvalue", &GetUpvalue},
                              {"setupvalue", &SetUpvalue}, {"upvaluejoin", &UpvalueJoin},
                              {"setmetatable", &DebugSetMetatable}};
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

void MarkProgramChunk(const char* chunk_name) {
  if (chunk_name) program_chunks.emplace(chunk_name);
}

void SealScriptWorld(lua_State* L) {
  lua_pushglobaltable(L);
  const int globals = lua_gettop(L);

  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kViewsKey);

  lua_newtable(L);
  lua_pushvalue(L, globals);
  lua_setfield(L, -2, "__index");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kEnvironmentMetaKey);

  lua_getfield(L, globals, "setmetatable");
  raw_setmetatable = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  const luaL_Reg guarded[] = {{"setmetatable", &SetMetatable}, {"rawset", &RawSet}, {"load", &Load}};
  for (const luaL_Reg& g : guarded) {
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
