// The library functions that work long for a script (table.concat, table.sort, string.rep,
// string.format's '%q', os.date) answer in a script's world as the stock library does.
#include <random>
#include <string>

#include "tests/engine/script/script_fixture.h"
#include "tests/support/pattern_probe.h"
#include "tests/support/reference_lua.h"

namespace Zarnith {
namespace {

class LibraryTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::string error;
    ASSERT_TRUE(RunLuaText(kPatternProbeCode, "=probe", &error)) << error;
  }

  // The answer of the engine's state and of Lua's own to one expression.
  void ExpectSameAnswer(const std::string& expression) {
    const std::string chunk = ProbeExpression(expression);
    std::string error;
    const std::string counted =
        RunLuaText(chunk, "=probe", &error) ? ProbeAnswer(System::L) : "chunk failed: " + error;
    EXPECT_EQ(counted, reference.Run(chunk)) << expression;
  }

  ReferenceLua reference;
};

TEST_F(LibraryTest, CornersAnswerAsLuaDoes) {
  const char* const cases[] = {
      // table.concat: ranges, separators, what is not text
      "table.concat({1, 2.5, 'x'}, ', ')", "table.concat({}, 'x')", "table.concat({1, {}, 3})",
      "table.concat({1, 2, 3}, '-', 2)", "table.concat({1, 2, 3}, '-', 2, 5)",
      "table.concat({1, 2, 3}, '-', 3, 1)", "table.concat({1, 2, 3}, nil, 1, 3)", "table.concat('x')",
      "table.concat({}, {})", "table.concat({1, 2}, '', 1.5)", "table.concat({1, 2}, '', 2^32 + 1, 2^32 + 2)",
      "table.concat(setmetatable({1, 2, 3}, {__len = function() return 2 end}), '+')",
      "table.concat(setmetatable({}, {__len = function() return 'x' end}))",
      "table.concat({'a\\0b', 'c'}, '\\0')",
      // table.sort: orders, ties, failures
      "(function() local t = {5, 2, 8, 1, 9, 3} table.sort(t) return table.concat(t, ' ') end)()",
      "(function() local t = {'b', 'a', 'c', 'a'} table.sort(t, function(a, b) return a > b end) "
      "return table.concat(t, ' ') end)()",
      "(function() local t = {1, 'x', 2} table.sort(t) return table.concat(t, ' ') end)()",
      "(function() local t = {} for i = 1, 20 do t[i] = i % 4 end "
      "table.sort(t, function(a, b) return true end) return table.concat(t, ' ') end)()",
      "(function() local t = {3, 1, 2} table.sort(t, function(a, b) error('no') end) end)()",
      "(function() local t = {3, 1, 2} table.sort(t, nil) return table.concat(t, ' ') end)()",
      "table.sort({3, 1}, 5)", "table.sort('x')", "table.sort()",
      "(function() local t = setmetatable({3, 2, 1}, {__len = function() return 2 end}) table.sort(t) "
      "return table.concat(t, ' ') end)()",
      // string.rep: counts, separators, what the count turns into
      "('ab'):rep(3, ',')", "('x'):rep(0)", "('x'):rep(-1)", "(''):rep(5, '')", "(''):rep(3, 'ab')",
      "('x'):rep(2^32 + 3)", "('x'):rep(2.7)", "('x'):rep('3')", "('x'):rep({})", "string.rep()",
      "('ab'):rep(1, 'SEP')", "('a\\0'):rep(3, '\\0')", "#('xyz'):rep(1000, '--')",
      // string.format: '%q' and its neighbours
      "string.format('%q', 'a\\0b\\n\\r\"\\\\\\1z')", "string.format('%5q', 'x')", "string.format('%q', 12)",
      "string.format('%q')", "string.format('%-+ #0q', 'x')", "string.format('%------q', 'x')",
      "string.format('%123q', 'x')", "string.format('%q %s %q', 'a', 'b', 'c')",
      "string.format('%%q', 1)", "string.format('%')", "string.format('%q', {})",
      "string.format('%d %q', {}, 'x')",
      // os.date
      "os.date('%Y-%m-%d', 0)", "os.date('!%H:%M:%S', 3723)", "os.date(('%d'):rep(2048), 0)",
      "os.date('%Q', 0)", "type(os.date('*t', 0))",
  };
  for (const char* expression : cases) ExpectSameAnswer(expression);
}

// The libraries and globals scripts see are read-only views that read as the tables do.
TEST_F(ScriptTest, ReadOnlyViewsReadAsTheirTables) {
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"local n = 0 for k, v in pairs(string) do n = n + 1 end return n", "14"},
      {"local seen for k, v in pairs(math) do if k == 'floor' then seen = v end end return seen == math.floor", "true"},
      {"return string.format == ('').format and getmetatable('').__index == string", "true"},
      {"return math.floor(2.5) + #table.concat({'a', 'b'}) + select('#', table.unpack({1, 2}))", "6"},
      {"return _G.getvi == getvi and _G._G == _G", "true"},
      {"return type(getmetatable(_G)) .. type(getmetatable(string))", "booleanboolean"},
      {"return pcall(rawset, string, 'x', 1)", "false"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.body), c.expected) << c.body;
}

// Sorts of random arrays with orders that are orders, orders with ties and orders that are
// none, as the library sorts them: the same result or the same failure.
TEST_F(LibraryTest, RandomSortsAnswerAsLuaDoes) {
  const char* const orders[] = {
      "nil", "function(a, b) return a < b end", "function(a, b) return a > b end",
      "function(a, b) return a % 3 < b % 3 end", "function(a, b) return a <= b end",
      "function(a, b) return (a * 7 + b) % 5 < 2 end",
  };
  std::mt19937 random(7);
  for (int round = 0; round < 600; ++round) {
    const int n = std::uniform_int_distribution<int>(0, 40)(random);
    std::string items;
    for (int i = 0; i < n; ++i) items += std::to_string(std::uniform_int_distribution<int>(0, 9)(random)) + ",";
    const char* order = orders[round % (sizeof orders / sizeof orders[0])];
    ExpectSameAnswer("(function() local t = {" + items + "} table.sort(t, " + order +
                     ") return table.concat(t, ' ') end)()");
  }
}

}  // namespace
}  // namespace Zarnith
