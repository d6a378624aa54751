#include "tests/support/reference_lua.h"

#include <lua5.2/lua.hpp>

// In a batch of files with one that includes our interpreter's headers, the stock ones would be
// taken for them already read (the include guards are the same), and the reference would be ours.
#if defined(LUA_METERBYTES)
#error "reference_lua.cpp is compiled with our interpreter's headers: compile it on its own"
#endif

#include <stdexcept>

#include "tests/support/pattern_probe.h"

namespace Zarnith {

namespace {

std::string Popped(lua_State* L) {
  size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  std::string out = text ? std::string(text, size) : "(error object is not a string)";
  lua_pop(L, 1);
  return out;
}

}  // namespace

ReferenceLua::ReferenceLua() : L_(luaL_newstate()) {
  if (!L_) throw std::runtime_error("no Lua state");
  luaL_openlibs(L_);
  std::string error;
  if (!Execute(kPatternProbeCode, &error)) throw std::runtime_error("the probe does not load: " + error);
}

ReferenceLua::~ReferenceLua() { lua_close(L_); }

bool ReferenceLua::Execute(const std::string& chunk, std::string* error) {
  if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), "=probe", "t") == LUA_OK &&
      lua_pcall(L_, 0, 0, 0) == LUA_OK)
    return true;
  *error = Popped(L_);
  return false;
}

std::string ReferenceLua::Run(const std::string& chunk) {
  std::string error;
  if (!Execute(chunk, &error)) return "chunk failed: " + error;
  lua_getglobal(L_, "probe_answer");
  size_t size = 0;
  const char* text = lua_tolstring(L_, -1, &size);
  std::string answer = text ? std::string(text, size) : "(no answer)";
  lua_pop(L_, 1);
  return answer;
}

bool ReferenceLua::Call(const char* name, std::string* error) {
  lua_getglobal(L_, name);
  if (lua_pcall(L_, 0, 0, 0) == LUA_OK) return true;
  *error = Popped(L_);
  return false;
}

}  // namespace Zarnith
