// Level scripts written to take the real program down: each fails its own runs, told in one
// line that names the object, and the program runs its level to the end (exit code 0) in
// bounded memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/testbed/program_run.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What the program may take with a script hoarding all it can (an instrumented build's own
// memory is another matter).
constexpr long kCeilingKb = 700 * 1024;

struct HostileCase {
  const char* name;
  const char* script;
  const char* told;  // or one of several, separated by '|'
  int steps;  // of the level before it ends itself
  const char* field = "script";
  // Lines that may name the object.
  int lines = 1;
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

// A script that makes two objects like itself every step; "bomb" is a variable of the level file (an engine variable).
constexpr const char* kCopies = "create_object('', 700, getGvs('bomb')) create_object('', 700, getGvs('bomb'))";

const HostileCase kCases[] = {
    {"RegistryEntryCleared", "debug.getregistry()[2] = nil", "debug.getregistry is not for scripts", 30},
    {"OutOfMemoryThenTheEngine",
     "local c = ('x'):rep(2^16) collectgarbage('stop') local t = {} for i = 1, 1e9 do t[i] = c:rep(2^6 + i) end",
     // On a loaded machine the run may be over its time before the memory runs out.
     "not enough memory|script ran too long", 10, "script", 2},
    {"HookFromItsUpvalue", "local _, sh = debug.getupvalue(debug.sethook, 1) sh() while true do end",
     "debug.getupvalue: upvalues of C functions are not for scripts", 30},
    {"XpcallHandlerFromItsUpvalue",
     "local _, raw = debug.getupvalue(xpcall, 1) raw(error, function() while true do end end)",
     "debug.getupvalue: upvalues of C functions are not for scripts", 30},
    {"LongCallsInALoop", "local s = ('x'):rep(2^26) while true do local u = s:upper() end",
     "script ran too long", 3},
    {"PatternThatBacktracks", "string.find(('a'):rep(3000), ('a*'):rep(12) .. 'b')", "script ran too long", 3},
    {"ReaderOfWhitespaceForever", "load(function() return ' ' end)", "script ran too long", 3},
    {"SortWithAComparatorThatRaises",
     "while true do pcall(table.sort, {5, 4, 3, 2, 1}, function() error('x') end) end", "script ran too long", 3},
    {"HugeStringVariables", "setvs('big' .. level_time(), ('z'):rep(2^20))",
     "setvs: the value is longer than 8192 bytes", 30},
    {"ObjectsThatCopyThemselves", kCopies, "create_object: the level holds 2048 objects already", 30},
    {"StaticObjectDeleted", "delete_object('ender')",
     "on_notify: delete_object: Attempted destroying static object. Handle=", 60, "on_notify"},
};

// The hostile object, then (for a notification script) one that notifies it every step, then
// the one that ends the level.
Json::Value HostileLevel(const HostileCase& c) {
  Json::Value src(Json::objectValue);
  Json::Value bomb(Json::objectValue);
  bomb["name"] = "bomb";
  bomb["vtype"] = 0;
  bomb["val"] = std::string("{\"script\": \"") + kCopies + "\"}";
  src["variables"].append(bomb);
  Json::Value& objects = src["layers"][0]["objects"];
  src["layers"][0]["name"] = "main";
  auto add = [&objects](const char* name, const char* field, const std::string& script) {
    Json::Value o(Json::objectValue);
    o["id"] = 700;
    o["fields"]["name"] = name;
    o["fields"]["persistent_namespace"] = true;
    o["fields"][field] = script;
    objects.append(o);
  };
  add("hostile", c.field, c.script);
  if (std::string(c.field) == "on_notify") add("sender", "script", "notify('hostile', 1)");
  add("ender", "script",
      "n = (n or 0) + 1 if n == " + std::to_string(c.steps) + " then set_level_state('$self', 1) end");
  return src;
}

class HostileProgram : public ::testing::TestWithParam<HostileCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(HostileProgram, RunsTheLevelToItsEnd) {
  const HostileCase& c = GetParam();
  CompileLevelSource(HostileLevel(c), "hostile.lev");
  PackGame({{"test/hostile.lev", "hostile.lev"}});
  const ProgramEnd end = RunProgram("-windowed -nosound -level test/hostile.lev");
  ASSERT_TRUE(WIFEXITED(end.status)) << end.error;
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.error;
  int naming = 0;
  for (size_t at = end.error.find("object \"hostile\""); at != std::string::npos;
       at = end.error.find("object \"hostile\"", at + 1))
    ++naming;
  EXPECT_GE(naming, 1) << end.error;
  EXPECT_LE(naming, c.lines) << end.error;
  std::vector<::testing::Matcher<const std::string&>> told;
  for (std::string rest = c.told; !rest.empty();) {
    const size_t bar = rest.find('|');
    told.push_back(HasSubstr(rest.substr(0, bar)));
    rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
  }
  EXPECT_THAT(end.error, ::testing::AnyOfArray(told));
  EXPECT_THAT(end.error, Not(HasSubstr("Lua: unprotected error")));
#ifndef __SANITIZE_ADDRESS__
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  EXPECT_LT(usage.ru_maxrss, kCeilingKb);
#endif
}

INSTANTIATE_TEST_SUITE_P(Headless, HostileProgram, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Zarnith
