// Lua's own string.find, match, gmatch and gsub against the engine's counted ones, called from a
// script loop as level scripts call them, on short texts and on 1 KiB ones. Each case runs in
// two states that differ only in those functions: "lua/..." with Lua's own, "counted/..." with
// the engine's; the ratio of their times is the cost of counting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/lua/interpreter.h"
#include "tests/support/reference_lua.h"

namespace {

constexpr int kCallsPerLoop = 100;

// `setup` makes the locals the call uses; `call` is one use.
struct Case {
  const char* name;
  const char* setup;
  const char* call;
};

// A 1 KiB text of words, spaces and punctuation, with a number at its very end.
constexpr const char* kKiB =
    "local words = {} for i = 1, 200 do words[i] = string.char(97 + i % 26):rep(1 + i % 5) end "
    "local text = table.concat(words, ' , '):sub(1, 1016) .. ' n=42'";

const Case kCases[] = {
    {"find_plain_short", "local s = 'player_3:jump'", "string.find(s, ':')"},
    {"find_short", "local s = 'player_3:jump'", "string.find(s, '%d+')"},
    {"match_short", "local s = 'speed = 12'", "string.match(s, '(%w+)%s*=%s*(%w+)')"},
    {"gsub_short", "local s = '  a  b   c '", "string.gsub(s, '%s+', ' ')"},
    {"gmatch_short", "local s = 'one two three'", "for w in string.gmatch(s, '%a+') do end"},
    {"method_find_short", "local s = 'enemy.hp'", "s:find('.', 1, true)"},
    {"find_kib", kKiB, "string.find(text, '%d+')"},
    {"match_kib", kKiB, "string.match(text, 'n=(%d+)$')"},
    {"match_trim_kib", kKiB, "string.match(text, '^%s*(.-)%s*$')"},
    {"gsub_kib", kKiB, "string.gsub(text, '%a+', 'x')"},
    {"gsub_function_kib", kKiB, "string.gsub(text, '%w+', function(w) return #w end)"},
    {"gmatch_kib", kKiB, "for w in string.gmatch(text, '%a+') do end"},
};

std::string LoopChunk(const Case& c) {
  return std::string(c.setup) + " loop = function() for _ = 1, " + std::to_string(kCallsPerLoop) +
         " do " + c.call + " end end";
}

[[noreturn]] void Fail(const Case& c, const std::string& error) {
  fprintf(stderr, "%s: %s\n", c.name, error.c_str());
  exit(1);
}

// The stock library.
void BM_Lua(benchmark::State& state, const Case& c) {
  Zarnith::ReferenceLua lua;
  const std::string answer = lua.Run(LoopChunk(c));
  if (answer.rfind("chunk failed", 0) == 0) Fail(c, answer);
  std::string error;
  for (auto _ : state)
    if (!lua.Call("loop", &error)) Fail(c, error);
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

// Our interpreter, with its standard libraries, which count their work.
void BM_Counted(benchmark::State& state, const Case& c) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const std::string chunk = LoopChunk(c);
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) Fail(c, lua_tostring(L, -1));
  for (auto _ : state) {
    lua_getglobal(L, "loop");
    lua_call(L, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
  lua_close(L);
}

const bool registered = [] {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("lua/") + c.name).c_str(), BM_Lua, c);
    benchmark::RegisterBenchmark((std::string("counted/") + c.name).c_str(), BM_Counted, c);
  }
  return true;
}();

}  // namespace
