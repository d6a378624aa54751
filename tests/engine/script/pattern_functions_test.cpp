
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/lua/interpreter.h"
#include "engine/script/failure_report.h"
#include "tests/engine/script/script_fixture.h"
#include "tests/support/pattern_probe.h"
#include "tests/support/reference_lua.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The engine's state, whose string functions are the counted ones, beside a state with Lua's
// own, both with the probe loaded.
class PatternFunctionsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::string error;
    ASSERT_TRUE(RunLuaText(kPatternProbeCode, "=probe", &error)) << error;
  }

  // Runs a chunk of the probe as a script run (within the budget) and answers its answer.
  std::string Counted(const std::string& chunk) {
    std::string error;
    if (!RunLuaText(chunk, "=probe", &error)) return "chunk failed: " + error;
    return ProbeAnswer(System::L);
  }
  std::string Counted(const ProbeCall& call) {
    return Counted(ProbeCallChunk(call));
  }

  ReferenceLua reference;
};

// Holds the runs to another budget while it lives.
class BudgetScope {
 public:
  explicit BudgetScope(uint64_t instructions) : before_(SetScriptInstructionBudget(instructions)) {}
  ~BudgetScope() { SetScriptInstructionBudget(before_); }

 private:
  uint64_t before_;
};

// The corners of patterns and of the four functions' arguments, each answered as Lua's own
// string library answers it.
TEST_F(PatternFunctionsTest, CornersAnswerAsLuaDoes) {
  const char* const cases[] = {
      // where a search starts
      "string.find('abc', 'b', 10)", "string.find('abc', '', 4)", "string.find('abc', '', 5)",
      "string.find('abc', 'c', -1)", "string.find('abc', '', -10)", "string.find('abc', 'b', 2^63)",
      "string.find('abc', 'b', 0/0)", "string.match('abc', '()', 5)", "string.match('abc', '.', '2')",
      "string.find('abc', 'b', 'x')",
      // plain searches: asked for, or a pattern without special characters (a ')' is none)
      "string.find('a.b', '.', 1, true)", "string.find('a)c', 'a)')", "string.match('a)c', 'a)')",
      "string.find('a.b', '', 10, true)", "string.find('a\\0b', '\\0b')",
      // classes and sets
      "string.find('a\\0b', '%z')", "string.find('aZb', '%Z+')", "string.find('aQb', '%Q')",
      "string.match('x1 y_2', '%w+%s%a%p%d')", "string.find('a*b', '*b')",
      "string.find('[a-z]', '[%a-z]+')", "string.find('a-b', '[a-]+')", "string.find(']', '[]]')",
      "string.find('x', '[^]]')", "string.find('x', '[]')", "string.match('\\233\\200', '[\\200-\\255]+')",
      // anchors, balances, frontiers, back references
      "string.find('^a', '^^a')", "string.find('a$', 'a$$')", "string.find('aaa', '$a')",
      "string.find('aaa', 'a-$')", "string.match('f(a(b)c) d', '%b()')", "string.match(\"'x'y'\", \"%b''\")",
      "string.find('THE (quick) fox', '%f[%a]%a+', 5)", "string.find('a', '%f[%z]')",
      "string.find('a', '%f[^%z]')", "string.match('abba', '(a)(b)%2%1')",
      "string.find('abb', '()a%1')",
      // captures
      "string.match('  key = value  ', '^%s*(%w+)%s*=%s*(%w+)%s*$')", "string.find('hello', '()ll()')",
      "string.match('2024-01-02', '((%d+)-(%d+))-(%d+)')",
      "string.find(('a'):rep(40), ('(a)'):rep(32))", "string.find(('a'):rep(40), ('(a)'):rep(33))",
      // malformed patterns fail where the match reaches the fault, and only then
      "string.find('abc', '%0')", "string.find('abc', '(a)%2')", "string.find('abc', '(a%1)')",
      "string.find('abc', '(a')", "string.find('abc', '(b))')", "string.find('a', '%b')",
      "string.find('a', '%bx')", "string.find('a', '%f')", "string.find('a', '%fa')",
      "string.find('a', '[a')", "string.find('a', '[%')", "string.find('a', 'a%')",
      "string.find('b', 'a%')", "string.find('b', 'a[')",
      // places a plain second character does not follow are passed over, and only those
      "string.find('aaxaxab', 'ab')", "string.find('aaab', 'aab')", "string.find('xa', 'ab')",
      "string.find('ac', 'ab[')", "string.find('ab', 'ab[')", "string.find('aab', 'a+b')",
      "string.find('acab', 'ab*')", "string.find('acab', 'ab?c')", "string.find('acb', 'ab-c')",
      "string.find('a\\0b', 'a\\0')", "string.find('ab)', 'ab)')", "string.match('kez=1,key=2', 'key=(%d)')",
      "string.find('a$a', 'a$')", "string.find('a.b', 'a.')", "string.find('a%b', 'a%%')",
      "string.gsub('abacab', 'ab', '-')", "probe_collect(string.gmatch('abxabyab', 'ab'))",
      "string.gsub('aXbaYb', 'a[XY]', '-')", "string.find('xab', 'ab', -2)",
      // how deep a pattern may go
      "string.find(('a'):rep(300), ('a?'):rep(199))", "string.find(('a'):rep(300), ('a?'):rep(200))",
      "string.find('', ('a?'):rep(300))", "string.find('a', ('a*'):rep(700))",
      "string.find('ab', ('a*'):rep(200) .. 'c')", "string.find(('a'):rep(300), ('a-'):rep(200))",
      "string.find('a', ('()'):rep(30) .. ('a-'):rep(170))",
      "string.find('a', ('('):rep(15) .. '()' .. (')'):rep(15) .. ('a-'):rep(169))",
      // gmatch: empty matches step on, and '^' is an ordinary character
      "probe_collect(string.gmatch('abc', 'a*'))", "probe_collect(string.gmatch('^a^b', '^.'))",
      "probe_collect(string.gmatch('k=v, x=y', '(%w+)=(%w+)'))",
      "probe_collect(string.gmatch('abc', '()'))", "probe_collect(string.gmatch('abc', '[a'))",
      "probe_collect(string.gmatch('abc', '(a'))", "string.gmatch('abc')",
      // gsub: replacement texts, tables, functions, the count
      "string.gsub('abcb', 'b', 'x', -1)", "string.gsub('abcb', 'b', 'x', 1.7)",
      "string.gsub('abcb', 'b', 'x', 'z')", "string.gsub('abcb', 'b', true, 'z')",
      "string.gsub('abcb', 'b', true)", "string.gsub('abcb', 'b', '%2')", "string.gsub('abcb', '(b)', '%2')",
      "string.gsub('abcb', 'b', '%x')", "string.gsub('abcb', 'b', 'x%')", "string.gsub('abcb', '()b', '%1')",
      "string.gsub('abc', '%w', '%0%0')", "string.gsub('abc', '%w', '%%')", "string.gsub('abc', '%w', '%1')",
      "string.gsub('abc', '', '-')", "string.gsub('abc', '^', '-')", "string.gsub('abc', '$', '-')",
      "string.gsub('abc', '^a*', '-')", "string.gsub('abc', 'b*', '-')", "string.gsub('abc', '(', 'x')",
      "string.gsub('abc', 'x[', 'x')", "string.gsub('abc', '%w', 'x', 0)", "string.gsub('abc', '%w', 'x', 2^64)",
      "string.gsub('hello world', '%w+', '%0 %0', 1)", "string.gsub('abc', '%w', probe_table)",
      "string.gsub('abcdef', '%w', probe_function)", "string.gsub('abc', '(%w)(%w)', probe_function)",
      "string.gsub('abc', '()(%w)', probe_function)", "string.gsub('abc', '(', probe_function)",
      "string.gsub('abc', '.', setmetatable({}, {__index = function(t, k) return k .. k end}))",
      "string.gsub('abc', '%w', 5)", "string.gsub(123, 2, 5)",
      // arguments of the wrong kind, and method calls through the strings' metatable
      "string.match()", "string.match('abc', {})", "string.find(nil, 'a')", "string.find(123, 2)",
      "string.gsub('a', 'a', {}, {})", "('abc'):find('b')", "('abc'):gsub('b', 'x')", "('abc'):match({})",
  };
  for (const char* expression : cases) {
    const std::string chunk = ProbeExpression(expression);
    EXPECT_EQ(Counted(chunk), reference.Run(chunk)) << expression;
  }
}

class RandomChoices : public ProbeChoices {
 public:
  explicit RandomChoices(uint32_t seed) : random_(seed) {}
  int Pick(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Bytes(size_t most) override {
    std::string bytes(static_cast<size_t>(Pick(static_cast<int>(most) + 1)), '\0');
    for (char& c : bytes) c = static_cast<char>(Pick(256));
    return bytes;
  }

 private:
  std::mt19937 random_;
};

// Random calls of every function, with every kind of pattern item and argument, answer as Lua's
// own do. A call that runs past a small budget is left out: Lua's own would take as long, and
// its end is what the runaway test checks.
TEST_F(PatternFunctionsTest, RandomCallsAnswerAsLuaDoes) {
  constexpr int kCallsPerSeed = 5000;
  BudgetScope budget(2000000);
  int compared = 0, mismatches = 0;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    RandomChoices choices(seed);
    for (int i = 0; i < kCallsPerSeed; ++i) {
      const ProbeCall call = MakeProbeCall(choices);
      const std::string counted = Counted(call);
      if (counted.find("script ran too long") != std::string::npos) continue;
      ++compared;
      const std::string expected = reference.Run(ProbeCallChunk(call));
      if (counted != expected && ++mismatches <= 10)
        ADD_FAILURE() << "seed " << seed << ", call " << i << ": " << DescribeProbeCall(call)
                      << "\n  counted: " << counted << "\n  Lua:     " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(compared, 4 * kCallsPerSeed * 99 / 100);
}

// Patterns that backtrack for ever, and searches or replacements too long for a step, end the
// run as a loop does: one line naming the object, and the next script runs.
TEST_F(PatternFunctionsTest, RunawayMatchesEndTheRun) {
  BudgetScope budget(100000);
  const char* const cases[] = {
      "string.find(('a'):rep(3000), ('a*'):rep(12) .. 'b')",
      "local s = ('a'):rep(3000) s:match(('a-'):rep(12) .. 'b')",
      "for w in string.gmatch(('a'):rep(3000), ('(a?)'):rep(12) .. 'b') do end",
      "string.gsub(('a'):rep(3000), ('a*'):rep(12) .. 'b', '')",
      "string.find(('('):rep(5000), '%b()')",
      "string.find(('ab'):rep(3000), '(.-)%1%1b')",
      "while true do pcall(string.find, ('a'):rep(3000), ('a*'):rep(12) .. 'b') end",
      "string.find(('a'):rep(5000000), 'b', 1, true)",
      "string.gsub(('x'):rep(100000), 'x', ('y'):rep(100))",
  };
  GOComputation* after = AddComputation("{\"script\": \"setvi('after', getvi('after') + 1)\"}");
  for (const char* script : cases) {
    SCOPED_TRACE(script);
    Json::Value json(Json::objectValue);
    json["script"] = script;
    GOComputation* go = AddComputation(json.toStyledString(), "runaway");
    ForgetScriptFailures();
    CaptureStderr();
    go->Update(1.0f / 60);
    const std::string told = GetCapturedStderr();
    EXPECT_THAT(told, HasSubstr("LUARUN: object \"runaway\" in a level without a file, update: "
                                "script:1: script ran too long"));
    EXPECT_EQ(told.find("LUARUN"), told.rfind("LUARUN"));
    level->SetVariable("after", 0);
    after->Update(1.0f / 60);
    EXPECT_EQ(level->GetVariableI("after"), 1);
    level->DestroyObject(go, true);
  }
}

// The case as it came: with the whole budget, the search that never returned ends its run.
TEST_F(PatternFunctionsTest, TheSearchThatNeverReturnedEndsItsRun) {
  GOComputation* go = AddComputation(
      "{\"script\": \"string.find(('a'):rep(3000), ('a*'):rep(12) .. 'b')\"}", "greedy");
  CaptureStderr();
  go->Update(1.0f / 60);
  EXPECT_THAT(GetCapturedStderr(), HasSubstr("LUARUN: object \"greedy\" in a level without a file, "
                                             "update: script:1: script ran too long"));
  EXPECT_EQ(Eval("return string.find('needle', 'e+d')"), "2");
}

// A match that stays within the budget for long still ends on the run's time, inside the
// match: the line told is the search's, not the next one (where the hook would end it only
// after the search returned, seconds later).
TEST_F(PatternFunctionsTest, LongMatchesEndOnTheTimeBound) {
  BudgetScope budget(UINT64_MAX);
  const int64_t bound_before = SetScriptTimeBound(100);
  GOComputation* go = AddComputation(
      "{\"script\": \"local r = string.find(('a'):rep(60), ('a*'):rep(6) .. 'b')\\nreturn r\"}", "slow");
  CaptureStderr();
  go->Update(1.0f / 60);
  const std::string told = GetCapturedStderr();
  SetScriptTimeBound(bound_before);
  EXPECT_THAT(told, HasSubstr("LUARUN: object \"slow\" in a level without a file, "
                              "update: script:1: script ran too long"));
}

// What a running function holds cannot be taken from under it: changing a gmatch iterator's
// upvalues or gsub's arguments from a replacement function fails cleanly, and memory for the
// result is the state's, within its limit. Scripts' debug functions refuse to change what C
// functions hold; the functions are checked with the library's own ("rawdebug") all the same.
TEST_F(PatternFunctionsTest, ChangedStateAndHugeResultsFailCleanly) {
  luaopen_debug(System::L);
  lua_setglobal(System::L, "rawdebug");
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"local it = string.gmatch('abc', '.') rawdebug.setupvalue(it, 3, -5) return it()", "nil"},
      {"local it = string.gmatch('abc', '.') rawdebug.setupvalue(it, 3, 1e300) return it()", "nil"},
      {"local it = string.gmatch('abc', '.') rawdebug.setupvalue(it, 1, {}) return it()",
       "error: test:1: gmatch: the iterator's state was changed"},
      {"local it = string.gmatch('abc', '.') debug.setupvalue(it, 1, {}) return it()",
       "error: test:1: debug.setupvalue: upvalues of C functions are not for scripts"},
      {"return (string.gsub(('x'):rep(10), 'x', function() rawdebug.setlocal(2, 1, 'abc') "
       "collectgarbage() return 'y' end))",
       "error: test:1: gsub: its subject or pattern was changed while it ran"},
      {"return (string.gsub(('x'):rep(10), 'x', function() rawdebug.setlocal(2, 3, 1) return 'y' end))",
       "error: attempt to call a number value"},
      {"return (string.gsub(('x'):rep(10), 'x', function() debug.setlocal(2, 1, 'abc') return 'y' end))",
       "error: test:1: debug.setlocal: locals of C functions are not for scripts"},
      {"return (string.gsub(('x'):rep(1000000), 'x', ('y'):rep(1000)))", "error: not enough memory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.body), c.expected) << c.body;
    EXPECT_EQ(Eval("return 40 + 2"), "42") << c.body;
  }
}

// Every C function reachable from `index` in L: through tables (keys, values, metatables),
// upvalues and userdata.
void CollectCFunctions(lua_State* L, int index, std::set<const void*>* seen,
                       std::set<lua_CFunction>* found) {
  index = lua_absindex(L, index);
  const int type = lua_type(L, index);
  if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA) return;
  if (!seen->insert(lua_topointer(L, index)).second) return;
  luaL_checkstack(L, 4, "walk");
  if (lua_getmetatable(L, index)) {
    CollectCFunctions(L, -1, seen, found);
    lua_pop(L, 1);
  }
  if (type == LUA_TTABLE) {
    lua_pushnil(L);
    while (lua_next(L, index)) {
      CollectCFunctions(L, -2, seen, found);
      CollectCFunctions(L, -1, seen, found);
      lua_pop(L, 1);
    }
  } else if (type == LUA_TFUNCTION) {
    if (lua_iscfunction(L, index)) found->insert(lua_tocfunction(L, index));
    for (int i = 1; lua_getupvalue(L, index, i); ++i) {
      CollectCFunctions(L, -1, seen, found);
      lua_pop(L, 1);
    }
  } else {
    lua_getuservalue(L, index);
    CollectCFunctions(L, -1, seen, found);
    lua_pop(L, 1);
  }
}

// The library's functions that the engine guards or refuses are out of a script's reach: not in
// the library's tables, the strings' metatable, package.loaded, the registry or any upvalue.
TEST_F(PatternFunctionsTest, GuardedLibraryFunctionsAreOutOfReach) {
  // The library's functions, as a plain state of the interpreter has them.
  lua_State* R = luaL_newstate();
  luaL_openlibs(R);
  std::vector<lua_CFunction> originals;
  const struct {
    const char* library;  // null: a global
    const char* name;
  } guarded[] = {
      {nullptr, "xpcall"},        {nullptr, "setmetatable"},  {nullptr, "load"},
      {nullptr, "loadfile"},      {nullptr, "dofile"},        {"table", "sort"},
      {"table", "insert"},        {"table", "remove"},
      {"coroutine", "resume"},    {"coroutine", "wrap"},      {"debug", "setmetatable"},
      {"debug", "getinfo"},       {"debug", "setupvalue"},    {"debug", "setlocal"},
      {"debug", "sethook"},       {"debug", "getregistry"},   {"debug", "debug"},
      {"os", "exit"},             {"os", "execute"},          {"io", "popen"},
      {"package", "loadlib"},
  };
  for (const auto& g : guarded) {
    lua_pushglobaltable(R);
    if (g.library) lua_getfield(R, -1, g.library);
    lua_getfield(R, -1, g.name);
    originals.push_back(lua_tocfunction(R, -1));
    lua_pop(R, g.library ? 3 : 2);
  }
  lua_getglobal(R, "package");
  lua_getfield(R, -1, "searchers");
  for (int i = 2; i <= 4; ++i) {  // Lua files of any kind, and native code
    lua_rawgeti(R, -1, i);
    originals.push_back(lua_tocfunction(R, -1));
    lua_pop(R, 1);
  }
  lua_pop(R, 2);
  lua_close(R);

  lua_State* L = System::L;
  std::set<const void*> seen;
  std::set<lua_CFunction> found;
  lua_pushvalue(L, LUA_REGISTRYINDEX);
  CollectCFunctions(L, -1, &seen, &found);
  lua_pushliteral(L, "");
  ASSERT_TRUE(lua_getmetatable(L, -1));
  CollectCFunctions(L, -1, &seen, &found);
  ASSERT_EQ(RunLuaText("probe_iterator = string.gmatch('a', 'a')", "=probe", nullptr), true);
  lua_getglobal(L, "probe_iterator");
  CollectCFunctions(L, -1, &seen, &found);
  lua_getglobal(L, "string");
  lua_getfield(L, -1, "find");
  EXPECT_EQ(found.count(lua_tocfunction(L, -1)), 1u);  // the walk does reach the string table
  lua_pop(L, 6);

  for (lua_CFunction original : originals) {
    EXPECT_NE(original, nullptr);
    EXPECT_EQ(found.count(original), 0u);
  }
}

}  // namespace
}  // namespace Zarnith
