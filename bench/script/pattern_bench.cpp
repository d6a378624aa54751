// Lua's own string.find, match, gmatch and gsub against the engine's counted ones, called from a
// script loop as level scripts call them, on short texts and on 1 KiB ones. Each case runs in
// two states that differ only in those functions: "lua/..." with Lua's own, "counted/..." with
// the engine's; the ratio of their times is the cost of counting.
#include <benchmark/benchmark.h>
#include <lua5.2/lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/script/pattern_functions.h"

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

// A state with the standard libraries (and the counted functions when asked) holding a loop of
// kCallsPerLoop calls of the case, as a function left on its stack.
lua_State* LoopState(const Case& c, bool counted) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (counted) Zarnith::UseCountedPatterns(L);
  const std::string chunk = std::string(c.setup) + " return function() for _ = 1, " +
                            std::to_string(kCallsPerLoop) + " do " + c.call + " end end";
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    fprintf(stderr, "%s: %s\n", c.name, lua_tostring(L, -1));
    exit(1);
  }
  return L;
}

void BM_Pattern(benchmark::State& state, const Case& c, bool counted) {
  lua_State* L = LoopState(c, counted);
  for (auto _ : state) {
    lua_pushvalue(L, -1);
    lua_call(L, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
  lua_close(L);
}

const bool registered = [] {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("lua/") + c.name).c_str(), BM_Pattern, c, false);
    benchmark::RegisterBenchmark((std::string("counted/") + c.name).c_str(), BM_Pattern, c, true);
  }
  return true;
}();

}  // namespace
