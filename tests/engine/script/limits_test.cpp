#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <ostream>
#include <string>
#include <vector>

#include "engine/io/memorystream.h"
#include "engine/lua/interpreter.h"
#include "engine/script/failure_report.h"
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

// Holds the runs to a small budget, so that each runaway below ends in a moment.
class SmallBudgetTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    before_ = SetScriptInstructionBudget(100000);
  }
  void TearDown() override {
    SetScriptInstructionBudget(before_);
    ScriptTest::TearDown();
  }

 private:
  uint64_t before_ = 0;
};

// Every way a script might catch the end of its run and start over ends all the same, told in
// one line at the place the budget ran out; the next script runs with a whole budget again.
TEST_F(SmallBudgetTest, RunawaysThatCatchTheirEndStillEnd) {
  const struct {
    const char* name;
    const char* script;
    const char* error;
  } cases[] = {
      {"pcall", "while true do pcall(function() while true do end end) end", nullptr},
      {"pcall of pcall", "while true do pcall(pcall, function() while true do end end) end",
       nullptr},
      {"xpcall", "while true do xpcall(function() while true do end end, print) end", nullptr},
      {"xpcall with a looping handler",
       "while true do xpcall(function() while true do end end, function() while true do end end) end",
       nullptr},
      {"xpcall with a handler that raises",
       "while true do xpcall(function() while true do end end, function() error('again') end) end",
       nullptr},
      {"coroutine.wrap",
       "local f = coroutine.wrap(function() while true do pcall(function() while true do end end) end end) "
       "while true do pcall(f) end",
       nullptr},
      {"resume inside pcall",
       "while true do pcall(coroutine.resume, coroutine.create(function() while true do end end)) end",
       nullptr},
      {"coroutine made before",
       "local co = coroutine.create(function() while true do coroutine.yield() end end) "
       "while true do coroutine.resume(co) pcall(function() while true do end end) end",
       nullptr},
      {"__index metamethod",
       "local t = setmetatable({}, {__index = function() while true do end end}) "
       "while true do pcall(function() return t.x end) end",
       nullptr},
      {"string.gsub callback",
       "while true do pcall(string.gsub, 'aaa', 'a', function() while true do end end) end", nullptr},
      {"table.sort comparator",
       "while true do pcall(table.sort, {3, 2, 1}, function() while true do end end) end", nullptr},
      {"load with a reader", "while true do load(function() while true do end end) end", nullptr},
      {"hook taken away", "pcall(debug.sethook) while true do end", nullptr},
      {"finalizer", "setmetatable({}, {__gc = function() while true do end end})", "__gc"},
      {"finalizer through debug", "debug.setmetatable({}, {__gc = function() end})", "__gc"},
  };
  GOComputation* after = AddComputation("{\"script\": \"setvi('after', getvi('after') + 1)\"}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine.error_code = 0;
    Json::Value json(Json::objectValue);
    json["script"] = c.script;
    GOComputation* go = AddComputation(json.toStyledString(), "runaway");
    ForgetScriptFailures();
    CaptureStderr();
    go->Update(1.0f / 60);
    std::vector<std::string> lines = LinesStarting(GetCapturedStderr(), "LUARUN: ");
    ASSERT_EQ(lines.size(), 1u);
    std::string told = c.error ? c.error : "script:1: script ran too long";
    EXPECT_THAT(lines[0], HasSubstr("object \"runaway\" in a level without a file, update: "));
    EXPECT_THAT(lines[0], HasSubstr(told));
    EXPECT_THAT(engine.error_message, HasSubstr(told));
    level->SetVariable("after", 0);
    after->Update(1.0f / 60);
    EXPECT_EQ(level->GetVariableI("after"), 1);
    level->DestroyObject(go, true);
  }
}

// What the guards put around xpcall and setmetatable leaves their ordinary use alone.
TEST_F(SmallBudgetTest, GuardedFunctionsKeepTheirUse) {
  EXPECT_EQ(Eval("return select(2, xpcall(function() error('x', 0) end, function(m) return 'h:' .. m end))"),
            "h:x");
  EXPECT_EQ(Eval("return select('#', xpcall(function(a, b) return a, b end, print, 1, 2))"), "3");
  EXPECT_EQ(Eval("local f = coroutine.wrap(function() "
                 "return select(2, xpcall(function() coroutine.yield(1) return 5 end, print)) end) "
                 "return f() + f()"),
            "6");
  EXPECT_EQ(Eval("return setmetatable({}, {__index = {a = 3}}).a"), "3");
}

// The time bound answers the watchdog only: the signal it uses, sent by anything else while a
// run goes on (another process, another thread of this one), changes nothing.
TEST_F(ScriptTest, StraySignalsDoNotEndARun) {
  GOComputation* go = AddComputation(
      "{\"script\": \"local t = os.clock() while os.clock() - t < 0.3 do end setvi('done', 1)\"}");
  const pthread_t runner = pthread_self();
  std::atomic<bool> running{true};
  std::thread sender([&] {
    while (running) {
      kill(getpid(), SIGURG);
      pthread_kill(runner, SIGURG);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  CaptureStderr();
  go->Update(1.0f / 60);
  running = false;
  sender.join();
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(level->GetVariableI("done"), 1);
}

// A level's script that takes the parser long (a chain of 'elseif's, which it reads in
// quadratic time) fails to load after a run's bound, not after many seconds.
TEST_F(ScriptTest, ScriptsThatTakeTheParserLongFailToLoad) {
  std::string chain = "if x then ";
  for (int i = 0; i < 60000; ++i) chain += "elseif x then ";
  chain += "end";
  Json::Value json(Json::objectValue);
  json["script"] = chain;
  const int64_t before = SetScriptTimeBound(200);
  GOComputation go;
  CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(go.Load(json.toStyledString().c_str(), false));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  SetScriptTimeBound(before);
  EXPECT_THAT(GetCapturedStderr(), HasSubstr("LUA: script ran too long"));
  EXPECT_LT(seconds, 2.0);
}

// The level compiler's state compiles in protected mode under the program's ceiling: out of
// memory fails the text, not the compiler.
TEST(CompileScriptText, OutOfMemoryFailsTheText) {
  lua_State* L = System::NewCompilerState();
  ASSERT_NE(L, nullptr);
  std::string error;
  EXPECT_TRUE(CompileScriptText(L, "return 1 + 1", "=script", &error)) << error;
  EXPECT_FALSE(CompileScriptText(L, "return 1 +", "=script", &error));
  EXPECT_THAT(error, HasSubstr("script:1: unexpected symbol near <eof>"));
  // Nearly all of the ceiling held (memory allocated and never touched costs nothing).
  lua_pushcfunction(L, [](lua_State* L) {
    lua_newuserdata(L, System::kLuaMemoryCeiling - 4096);
    luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
  });
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
  EXPECT_FALSE(CompileScriptText(L, "local t = {" + std::string(20000, '1') + "}", "=script", &error));
  EXPECT_THAT(error, HasSubstr("not enough memory"));
  lua_close(L);
}

// A script failing on every step is told once, then once more with the count; the object and
// its level file are named, and numbers in the message do not make each failure new.
TEST_F(ScriptTest, RepeatedFailuresAreToldTwice) {
  level->SetSource("levels/broken.lev");
  GOComputation* named = AddComputation(
      "{\"script\": \"n = (n or 0) + 1 error('boom ' .. n / 3)\", \"persistent_namespace\": true}",
      "broken");
  GOComputation* unnamed = AddComputation("{\"script\": \"\\nlocal x = nil + 1\"}");
  GOComputation* once = AddComputation("{\"script\": \"error('twice?')\"}", "once");
  CaptureStderr();
  for (int step = 0; step < 2 * kRepeatsRetold; ++step) {
    named->Update(1.0f / 60);
    unnamed->Update(1.0f / 60);
  }
  once->Update(1.0f / 60);
  once->Update(1.0f / 60);
  std::vector<std::string> lines = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  const std::string retold =
      " (failed " + std::to_string(kRepeatsRetold) + " times; not told again)";
  EXPECT_THAT(lines,
              ::testing::ElementsAre(
                  "LUARUN: object \"broken\" in levels/broken.lev, update: script:1: boom 0.33333333333333",
                  "LUARUN: object of type 700 in levels/broken.lev, update: script:2: attempt to "
                  "perform arithmetic on a nil value",
                  "LUARUN: object \"broken\" in levels/broken.lev, update: script:1: boom " +
                      std::to_string(kRepeatsRetold / 3) + retold,
                  "LUARUN: object of type 700 in levels/broken.lev, update: script:2: attempt to "
                  "perform arithmetic on a nil value" + retold,
                  "LUARUN: object \"once\" in levels/broken.lev, update: script:1: twice?"));
}

// ---- variables that scripts make ---------------------------------------------------------

constexpr int kCap = static_cast<int>(kScriptMaxVariables);
// Objects publish this many into a level's dictionary and the engine's: more than scripts may
// make (a moving path publishes five, and a big level has hundreds).
constexpr int kPublished = kCap + 500;

struct VariableCapCase {
  const char* name;
  const char* setter;  // a Lua function of a name that makes the variable
  MapDictionary* (*dict)(ScriptTest&);
  int held;  // in the dictionary besides what objects publish, as if read from a file
  int made;  // how many the script makes before the refusal
  const char* refusal;
  const char* existing;  // a variable of the setter's type made by others
};

void PrintTo(const VariableCapCase& c, std::ostream* os) { *os << c.name; }

class VariableCap : public ScriptTest, public ::testing::WithParamInterface<VariableCapCase> {
 public:
  static MapDictionary* Main(ScriptTest& t) { return static_cast<VariableCap&>(t).level.get(); }
  static MapDictionary* Other(ScriptTest& t) { return static_cast<VariableCap&>(t).other.get(); }
  static MapDictionary* Engine(ScriptTest& t) { return &static_cast<VariableCap&>(t).engine; }
  static MapDictionary* Save(ScriptTest& t) { return &static_cast<VariableCap&>(t).save.GetDict(); }
};

const VariableCapCase kVariableCapCases[] = {
    {"LevelNumbers", "function(k) setvi(k, 1) end", &VariableCap::Main, 0, kCap,
     "setvi: the dictionary holds 2048 variables made by scripts already", "path0_x"},
    {"LevelStrings", "function(k) setvs(k, 'x') end", &VariableCap::Main, 0, kCap,
     "setvs: the dictionary holds 2048 variables made by scripts already", "path0_name"},
    {"EngineBooleans", "function(k) setGvb(k, true) end", &VariableCap::Engine, 0, kCap,
     "setGvb: the dictionary holds 2048 variables made by scripts already", "path0_x"},
    {"NamedLevelFloats", "function(k) lsetvf('other', k, 0.5) end", &VariableCap::Other, 0, kCap,
     "lsetvf: the dictionary holds 2048 variables made by scripts already", "path0_x"},
    // The save game outlives the session: what it holds from its file counts as well.
    {"SaveGame", "function(k) set_save_s(k, 'x') end", &VariableCap::Save, 100, kCap - 100,
     "set_save_s: the save game holds 2048 variables already", "held0"},
};

// A level whose objects publish more variables than scripts may make: its script still makes
// new ones, up to the cap of scripts, and the one past it is refused, naming the function,
// without being made. Variables there already, the objects' and the script's own, may still
// be written.
TEST_P(VariableCap, CountsWhatScriptsMake) {
  const VariableCapCase& c = GetParam();
  for (Level* in : {level.get(), other.get()})
    AddProbe("paths", in)->on_update = [this](Probe* p, float) {
      for (int i = 0; i < kPublished; ++i) {
        const std::string name = "path" + std::to_string(i);
        for (MapDictionary* d : {static_cast<MapDictionary*>(p->GetLev()), static_cast<MapDictionary*>(&engine)}) {
          d->SetVariable((name + "_x").c_str(), 1.0f);
          d->SetVariable((name + "_name").c_str(), name);
        }
      }
    };
  level->Update(1.0f / 60);
  other->Update(1.0f / 60);
  MapDictionary* dict = c.dict(*this);
  for (int i = 0; i < c.held; ++i) dict->SetVariable(("held" + std::to_string(i)).c_str(), std::string("y"));
  const size_t before = dict->VariableCount();
  const std::string set = std::string("local set = ") + c.setter + " ";
  EXPECT_EQ(Eval(set + "local n = 0 while pcall(set, 'mine' .. n) do n = n + 1 end "
                       "return n .. ' ' .. select(2, pcall(set, 'mine' .. n))"),
            std::to_string(c.made) + " test:1: " + c.refusal);
  EXPECT_EQ(dict->VariableCount(), before + c.made);
  const std::string rewrite = set + "set('mine0') set('" + c.existing + "') return 'ok'";
  EXPECT_EQ(Eval(rewrite), "ok");
  level->Update(1.0f / 60);  // the objects go on publishing
  EXPECT_EQ(level->GetVariableF("path0_x"), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Scripts, VariableCap, ::testing::ValuesIn(kVariableCapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Objects may fill a dictionary to the most it takes: a script's new variable is then refused
// by name, before the cap of scripts is reached.
TEST_F(ScriptTest, ADictionaryFullOfWhatObjectsPublishRefusesAScriptsNewVariable) {
  MapDictionary& dict = *level;
  for (size_t i = 0; dict.VariableCount() + 3 < MapDictionary::kMaxVariables; ++i)
    dict.SetVariable(("path" + std::to_string(i) + "_x").c_str(), 1.0f);
  EXPECT_EQ(Eval("local n = 0 while pcall(setvi, 'mine' .. n, 1) do n = n + 1 end "
                 "return n .. ' ' .. select(2, pcall(setvi, 'mine' .. n, 1))"),
            "3 setvi: the dictionary holds 65536 variables, the most it takes");
  EXPECT_EQ(Eval("setvi('mine0', 2) setvf('path0_x', 2) return 'ok'"), "ok");
}

// Each session a script makes all the save variables it may, the game keeps one of its own,
// and the save game is written and read again by the next: it does not grow from one session
// to the next.
TEST_F(ScriptTest, TheSaveGameStaysBoundedAcrossSessions) {
  MemoryStream file;
  std::vector<size_t> held;
  for (int session = 0; session < 3; ++session) {
    TestSaveData data;
    file.ResetReader();
    if (session > 0) {
      ASSERT_TRUE(data.Load(&file));
    }
    engine.save = &data;
    Eval("local n = 0 while pcall(set_save_i, 'session" + std::to_string(session) +
         "_' .. n, n) do n = n + 1 end");
    data.GetDict().SetVariable("levels_cleared", session);
    file.Clear();
    data.Save(&file);
    held.push_back(data.GetDict().VariableCount());
    engine.save = &save;
  }
  EXPECT_THAT(held, ::testing::ElementsAre(kCap + 1, kCap + 1, kCap + 1));
}

}  // namespace
}  // namespace Zarnith
