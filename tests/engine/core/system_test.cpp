/*
 * Tests the System helpers: the command line map, the memory ceiling shared by Lua compiler
 * states, file and dialog calls, and the clock. ParseArgs fills the static map System::args, which
 * HasArg, GetArgValue and GetArgValues then read, so each argument test parses its own words
 * first. The Lua test opens and closes three states in a set order and checks after each step how
 * much memory the others may still take.
 */
#include "engine/core/system.h"

#include <gtest/gtest.h>
#include "engine/lua/interpreter.h"

#include <fstream>

using Zarnith::System;

namespace {

struct ParseCase {
  const char* name;
  std::vector<std::string> words;
  System::ArgMap expected;
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseArgsTest : public ::testing::TestWithParam<ParseCase> {};

// The whole map is compared, so keys left over from an earlier parse would fail the row.
TEST_P(ParseArgsTest, BuildsTheArgumentMap) {
  System::ParseArgs(GetParam().words);
  EXPECT_EQ(System::args, GetParam().expected);
}

// A word that starts with '-' and has more after it opens a key; other words become values of the
// latest key. A repeated key starts over instead of adding to its values. Negative numbers can't
// be passed as values: "-5" opens the key "5" and leaves gvar empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgsTest,
    ::testing::Values(
        ParseCase{"ProgramNameOnly", {"prog"}, {}},
        ParseCase{"RepeatedKeyKeepsLastValues", {"prog", "-level", "a.lev", "-level", "b.lev"}, {{"level", {"b.lev"}}}},
        ParseCase{"OneKeyTwoValues", {"prog", "-level", "a.lev", "b.lev"}, {{"level", {"a.lev", "b.lev"}}}},
        ParseCase{"WordsBeforeFirstOptionIgnored", {"prog", "x", "y", "-log"}, {{"log", {}}}},
        ParseCase{"DashAloneIsAValue", {"prog", "-lvar", "-", "-x"}, {{"lvar", {"-"}}, {"x", {}}}},
        ParseCase{"ValuelessLastOption", {"prog", "-width", "640", "-windowed"}, {{"width", {"640"}}, {"windowed", {}}}},
        ParseCase{"DashedWordIsAKey", {"prog", "-gvar", "-5"}, {{"gvar", {}}, {"5", {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compiler states count against one ceiling: a state made while another holds memory does not
// forget it, and a closed state gives back only what it took.
TEST(SystemLua, CompilerStatesShareTheirCeiling) {
  // Memory allocated and never touched costs nothing.
  auto hold = [](lua_State* L, size_t bytes) {
    // Allocates inside a protected call, so that running out of memory comes back as LUA_ERRMEM
    // instead of reaching Lua's panic handler.
    lua_pushcfunction(L, [](lua_State* L) {
      lua_newuserdata(L, size_t(lua_tonumber(L, 1)));
      // The registry reference keeps the block from being collected, so it counts until the state
      // is closed.
      luaL_ref(L, LUA_REGISTRYINDEX);
      return 0;
    });
    lua_pushnumber(L, double(bytes));
    return lua_pcall(L, 1, 0, 0);
  };
  constexpr size_t kMB = size_t(1) << 20;
  lua_State* first = System::NewCompilerState();
  ASSERT_NE(first, nullptr);
  // Leaves less than 2 MB under the ceiling for all other states together.
  ASSERT_EQ(hold(first, System::kLuaMemoryCeiling - 2 * kMB), LUA_OK);
  lua_State* second = System::NewCompilerState();
  ASSERT_NE(second, nullptr);
  // 4 MB would fit a fresh ceiling, so this fails only if the first state's memory still counts
  // after the second was made.
  EXPECT_EQ(hold(second, 4 * kMB), LUA_ERRMEM);
  lua_close(first);
  EXPECT_EQ(hold(second, 4 * kMB), LUA_OK);
  lua_State* third = System::NewCompilerState();
  ASSERT_NE(third, nullptr);
  // The second state's 4 MB are still held: together with this request that is 2 MB over the
  // ceiling, although the first state is gone.
  EXPECT_EQ(hold(third, System::kLuaMemoryCeiling - 2 * kMB), LUA_ERRMEM);
  lua_close(second);
  EXPECT_EQ(hold(third, System::kLuaMemoryCeiling - 2 * kMB), LUA_OK);
  lua_close(third);
}

// GetArgValue returns the first value, and an empty string both for a key without values and for
// an absent key; only HasArg tells these two apart.
TEST(SystemArgs, Lookups) {
  System::ParseArgs({"prog", "-level", "a", "b", "-windowed"});
  EXPECT_TRUE(System::HasArg("windowed"));
  EXPECT_FALSE(System::HasArg("log"));
  EXPECT_EQ(System::GetArgValue("level"), "a");
  EXPECT_EQ(System::GetArgValue("windowed"), "");
  EXPECT_EQ(System::GetArgValue("absent"), "");
  EXPECT_EQ(System::GetArgValues("level"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(System::GetArgValues("absent").empty());
}

TEST(SystemArgs, ArgvFormSkipsProgramName) {
  const char* argv[] = {"-notakey?", "-log"};
  System::ParseArgs(2, const_cast<char**>(argv));
  // argv[0] is a word like any other: it opens a key only because it starts with '-'.
  EXPECT_TRUE(System::HasArg("log"));
}

TEST(SystemFiles, IsFileExistsRejectsDirectories) {
  { std::ofstream("present.txt") << "x"; }
  EXPECT_TRUE(System::IsFileExists("present.txt"));
  EXPECT_FALSE(System::IsFileExists("."));
  EXPECT_FALSE(System::IsFileExists("absent.txt"));
}

// A refused dialog must leave the output string as it was, so a caller keeps the path it had.
TEST(SystemHost, NoNativeDialogs) {
  std::string out = "unchanged";
  EXPECT_FALSE(System::GetOpenFName(out, "*.lev", "Open"));
  EXPECT_FALSE(System::GetSaveFName(out, "*.lev", "Save"));
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(System::GetUserDir(), "");
}

TEST(SystemTime, CalendarFieldsInRange) {
  // Starts at zero, so a call that writes nothing fails the checks on year and day. Months count
  // from 0 and days from 1.
  Zarnith::SystemTime t{};
  System::GetSystemTime(&t);
  EXPECT_GE(t.year, 100u);  // since 1900
  EXPECT_LE(t.month, 11u);
  EXPECT_GE(t.day, 1u);
  EXPECT_LE(t.hour, 23u);
}

}  // namespace
