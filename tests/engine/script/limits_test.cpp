#include <lua5.2/lua.hpp>

#include <string>

#include "tests/engine/script/script_fixture.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// A runaway script fails with a Lua error that names it; the state goes on serving.
TEST_F(ScriptTest, RunawayScriptsFailWithinTheBudgetAndTheCeiling) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"while true do end", "runaway:1: script ran too long"},
      {"local n = 0\nrepeat n = n + 1 until false", "runaway:2: script ran too long"},
      {"local function f() return f() end f()", "script ran too long"},  // a tail call loops
      {"local s = 'x' while true do s = s .. s end", "not enough memory"},
      {"local t = {} for i = 1, 1e9 do t[i] = i end", "not enough memory"},
      {"return string.rep('x', 2^30)", "not enough memory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(RunLuaText(c.script, "=runaway", &error)) << c.script;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.script;
    lua_gc(System::L, LUA_GCCOLLECT, 0);
    EXPECT_LT(System::LuaMemoryInUse(), System::kLuaMemoryCeiling / 16) << c.script;
    EXPECT_EQ(Eval("return 40 + 2"), "42") << c.script;
  }
}

// The budget belongs to the outermost run: scripts it runs on the way (here a notified
// object's) do not renew it. The error takes the usual path of an object's script.
TEST_F(ScriptTest, NestedRunsShareTheBudgetOfTheFirst) {
  AddComputation("{\"on_notify\": \"n = (n or 0) + 1\"}", "echo");
  GOComputation* loop = AddComputation(
      "{\"script\": \"while true do for i = 1, 100000 do end notify('echo', 1) end\"}", "loop");
  CaptureStderr();
  loop->Update(1.0f / 60);
  EXPECT_THAT(GetCapturedStderr(), HasSubstr("LUARUN: "));
  EXPECT_THAT(engine.error_message, HasSubstr("script ran too long"));
  EXPECT_EQ(engine.error_event, "update");
}

}  // namespace
}  // namespace Zarnith
