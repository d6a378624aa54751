// The room a level script runs in is sealed: nothing it reaches, however it gets there, is a
// table it could write for every object. The program's own functions (stdlib.lua's) call back
// into a script's values; from there a script reaches no more than from its own code.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/engine/script/script_fixture.h"

namespace Zarnith {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// A fixture with the game's script library run in the state, as the program runs it.
class SealedTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::ifstream file(std::string(std::getenv("ZN_SOURCE_DIR")) + "/data/stdlib.lua");
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    ASSERT_FALSE(text.empty());
    std::string error;
    ASSERT_TRUE(RunLuaText(text, text.c_str(), &error)) << error;
    level->SetSource("test/sealed.lev");
  }

  // Runs the objects' scripts for a step; the lines told.
  std::vector<std::string> Step() {
    CaptureStderr();
    level->Update(1.0f / 60);
    return LinesStarting(GetCapturedStderr(), "LUARUN: ");
  }
};

// A call of a library function with `T`, a table whose every metamethod is the script's
// callback: the calls that reach a callback from each of the library's functions that can.
struct Route {
  const char* name;
  const char* call;
  friend void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }
};

const Route kRoutes[] = {
    {"ClampComparing", "clamp(T, 0, 1)"},
    {"LerpSubtracting", "lerp(T, 1, 0.5)"},
    {"AddviAdding", "addvi('x', T)"},
    {"AddGviAdding", "addGvi('x', T)"},
    {"EveryJoining", "every(T, 1)"},
    {"EveryComparing", "every('e', 1) every('e', T)"},
    {"NotifyAllIterating", "notify_all(T, 1)"},
    {"HudHintMultiplying", "hud_hint('hint', T)"},
    {"SpikeBallHintsIterating", "spike_ball_hints(T)"},
    {"SpikeBallHintsIndexingABall", "spike_ball_hints({T})"},
    {"FerryIndexing", "ferry(T)"},
};

// The callback loads a chunk that writes globals, as a chunk given no environment does, then
// looks at every function on the stack above it (the library's among them) and writes every
// table their upvalues give it but its own. All it may reach is its own environment; it counts
// its calls.
constexpr const char* kCallback = R"lua(
local ld, info, up, pc, calls, escaped, T = load, debug.getinfo, debug.getupvalue, pcall, 0, nil, nil
local function cb()
  calls = calls + 1
  ld('getGvi = nil hijacked = (hijacked or 0) + 1')()
  local fns = {}
  for level = 2, 40 do
    local i = info(level, 'f')
    if not i then break end
    fns[#fns + 1] = i.func
  end
  for _, f in ipairs(fns) do
    for n = 1, 60 do
      local ok, name, v = pc(up, f, n)
      if not ok or not name then break end
      if type(v) == 'table' and v ~= _ENV and v ~= T and pc(function() v.getGvi = nil end) then escaped = name end
    end
  end
  return 1
end
T = setmetatable({}, {__index = cb, __add = cb, __sub = cb, __mul = cb, __lt = cb, __le = cb,
                            __concat = cb, __ipairs = cb})
)lua";

class SealedRoute : public SealedTest, public ::testing::WithParamInterface<Route> {};

// Called plainly and from a coroutine, the callback writes its own environment only: the
// objects after it see the globals as they were, and the library works for them.
TEST_P(SealedRoute, ReachesTheScriptsOwnEnvironmentOnly) {
  const std::string tail =
      " if escaped then error('wrote ' .. escaped) end "
      "error('calls ' .. calls .. ', written ' .. tostring(rawget(_ENV, 'hijacked')))";
  for (const char* how : {"pcall(function() %s end)", "coroutine.wrap(function() pcall(function() %s end) end)()"}) {
    std::string call = how;
    call.replace(call.find("%s"), 2, GetParam().call);
    Json::Value json(Json::objectValue);
    json["script"] = std::string(kCallback) + call + tail;
    AddComputation(json.toStyledString(), std::string("hostile") + (how[0] == 'p' ? "" : "_wrapped"));
  }
  AddComputation(
      R"js({"script": "if type(getGvi) ~= 'function' or rawget(_G, 'hijacked') then error('changed') end )js"
      R"js(setGvi('after', addGvi('after_calls', 1))"})js",
      "after");
  // What the library's calls into the engine say (ferry() notifies objects named by what the
  // callback answered, which do not exist) is told as well; the scripts' own ends are these.
  std::vector<std::string> lines;
  for (const std::string& line : Step())
    if (line.find("update: script:") != std::string::npos) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  // At least once, and every time into the script's own environment.
  const std::regex own("update: script:[0-9]+: calls ([1-9][0-9]*), written \\1$");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_search(line, own)) << line;
  EXPECT_EQ(engine.GetVariableI("after"), 1);
}

INSTANTIATE_TEST_SUITE_P(Stdlib, SealedRoute, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks every table a script can reach from what it is given (the globals, the libraries,
// metatables, keys and values, the upvalues of functions as the debug functions give them) and
// tries to write each: none may be written but the script's own environment, which the walk
// takes as well so that it shows it can tell a table that is written.
constexpr const char* kWalk = R"lua(
local seen, queue, tables, written = {}, {}, 0, {}
local function add(v, path)
  local t = type(v)
  if (t == 'table' or t == 'function' or t == 'userdata' or t == 'thread' or t == 'string') and seen[v] == nil then
    seen[v] = path
    queue[#queue + 1] = v
  end
end
local function writes(t)
  local k = next(t)
  return pcall(function() t.sealed_probe = 1 end) or pcall(rawset, t, 'sealed_probe', 1)
      or pcall(table.insert, t, 1) or pcall(setmetatable, t, {}) or pcall(debug.setmetatable, t, {})
      or (k ~= nil and pcall(function() t[k] = t[k] end))
end
add(_ENV, '_ENV')
add(_G, '_G')
for _, name in ipairs({'string', 'table', 'math', 'bit32', 'coroutine', 'os', 'debug', 'io', 'package'}) do
  add(_G[name], name)
end
add('', "''")
add(coroutine.running(), 'thread')
local at = 1
while at <= #queue do
  local v, path = queue[at], seen[queue[at]]
  at = at + 1
  if type(v) == 'table' then
    tables = tables + 1
    if writes(v) then written[#written + 1] = path end
    for k, x in pairs(v) do
      add(k, path .. '[key]')
      add(x, path .. '.' .. tostring(k))
    end
  elseif type(v) == 'function' then
    for n = 1, 255 do
      local ok, name, x = pcall(debug.getupvalue, v, n)
      if not ok or not name then break end
      add(x, path .. '^' .. name)
    end
  end
  add(getmetatable(v), path .. '<mt>')
  add(debug.getmetatable(v), path .. '<debugmt>')
end
error(('walked %s tables, written: %s'):format(tables >= 12 and 'at least 12' or tables, table.concat(written, ' ')))
)lua";

TEST_F(SealedTest, NoTableAScriptReachesIsWrittenButItsOwn) {
  // A table the program leaves among the globals, and a function of its own that holds one.
  std::string error;
  ASSERT_TRUE(RunLuaText("program_settings = {speeds = {1, 2}} "
                         "local held = {1} function program_holder() return held[1] end",
                         "=program", &error))
      << error;
  Json::Value json(Json::objectValue);
  json["script"] = kWalk;
  AddComputation(json.toStyledString(), "walker");
  EXPECT_THAT(Step(), ElementsAre(HasSubstr(": walked at least 12 tables, written: _ENV")));
}

}  // namespace
}  // namespace Zarnith
