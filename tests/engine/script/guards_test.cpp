// The guards on the interpreter's meter: a run ends on its time inside whatever long call it
// makes, read from a clock the test steps; the runs of one step share one budget, and once it
// is spent the step's other runs fail at once, told in one line; the engine's long calls are
// charged.
#include <functional>
#include <string>
#include <vector>

#include "engine/script/failure_report.h"
#include "engine/script/guards.h"
#include "tests/engine/script/script_fixture.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The time the runs see: `per_read` nanoseconds more at each reading.
int64_t clock_now = 0, clock_per_read = 0;
int64_t SteppedClock() { return clock_now += clock_per_read; }

// Runs in a test's time and with a test's budget while it lives.
class Bounds {
 public:
  Bounds(int64_t ms_per_read, int64_t bound_ms, uint64_t budget = kScriptInstructionBudget)
      : clock_(SetScriptClock(&SteppedClock)),
        bound_(SetScriptTimeBound(bound_ms)),
        budget_(SetScriptInstructionBudget(budget)) {
    clock_per_read = ms_per_read * 1000000;
  }
  ~Bounds() {
    SetScriptClock(clock_);
    SetScriptTimeBound(bound_);
    SetScriptInstructionBudget(budget_);
  }

 private:
  ScriptClock clock_;
  int64_t bound_;
  uint64_t budget_;
};

// A call that takes many millions of units of work, made again and again: the meter looks at
// the clock every kScriptLookEvery units, a millisecond apart here, so a bound of 20 ms ends the
// run some 20 looks in, inside the first call.
struct LongCall {
  const char* name;
  const char* make;
  const char* call;
};

const LongCall kLongCalls[] = {
    {"ConcatOfMillionsOfNumbers", "t = {} for i = 1, 2^22 do t[i] = i + 0.5 end", "local s = table.concat(t)"},
    {"SortOfMillionsOfNumbers", "t = {} for i = 1, 2^22 do t[i] = (i * 7919) % 1000003 end", "table.sort(t)"},
    {"SortOfStrings", "t = {} for i = 1, 2^20 do t[i] = tostring((i * 7919) % 1000003) end", "table.sort(t)"},
    {"SortOfLongEqualStrings", "local s = ('x'):rep(2^24) t = {} for i = 1, 200 do t[i] = s end", "table.sort(t)"},
    {"CompareOfLongStrings", "a, b = ('\\0'):rep(2^26), ('\\0'):rep(2^26)", "local less = a < b"},
    {"ParserOfAnElseifChain", "chain = 'if x then ' .. ('elseif x then '):rep(60000) .. 'end'", "load(chain)"},
    {"PatternOfABigSet", "s = ('c'):rep(200000) set = '[' .. ('b'):rep(4 * 2^20) .. ']'", "s:find(set)"},
    {"OptionalItemsBeforeABigSet", "s = ('c'):rep(100000) p = ('c?'):rep(40) .. '[' .. ('b'):rep(2^20) .. ']'",
     "s:find(p)"},
    {"RepeatOfABigText", "", "local s = ('x'):rep(2^26)"},
    {"UpperOfABigText", "s = ('x'):rep(2^26)", "local u = s:upper()"},
    {"SubstitutionOverABigText", "s = ('x'):rep(2^24)", "local u = s:gsub('x', 'yy')"},
    {"QuotingOfABigText", "s = ('\\1'):rep(2^24)", "local q = string.format('%q', s)"},
    {"DateOfAHugeFormat", "f = ('%c'):rep(2^20)", "local d = os.date(f)"},
};

class LongLibraryCall : public ScriptTest, public ::testing::WithParamInterface<LongCall> {};

TEST_P(LongLibraryCall, EndsOnTheTimeBoundInsideTheCall) {
  const LongCall& c = GetParam();
  Json::Value json(Json::objectValue);
  json["on_initgo"] = c.make;
  json["script"] = std::string("while true do ") + c.call + " setvi('calls', getvi('calls') + 1) end";
  json["persistent_namespace"] = true;
  Bounds bounds(1, 60000);
  CaptureStderr();
  GOComputation* go = AddComputation(json.toStyledString(), "long");
  SetScriptTimeBound(20);
  go->Update(1.0f / 60);
  const std::string told = GetCapturedStderr();
  EXPECT_THAT(told, HasSubstr("LUARUN: object \"long\" in a level without a file, update: "));
  EXPECT_THAT(told, HasSubstr("script ran too long"));
  // It ended in the first call, some 20 looks in.
  EXPECT_EQ(level->GetVariableI("calls"), 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LongLibraryCall, ::testing::ValuesIn(kLongCalls),
                         [](const auto& info) { return std::string(info.param.name); });

class StepBudgetTest : public ScriptTest {
 protected:
  // Objects whose scripts count their runs in a level variable, `work` first.
  std::vector<GOComputation*> Counters(int n, const std::string& work) {
    std::vector<GOComputation*> objects;
    for (int i = 0; i < n; ++i) {
      Json::Value json(Json::objectValue);
      json["script"] = work + " setvi('runs', getvi('runs') + 1)";
      objects.push_back(AddComputation(json.toStyledString(), "counter" + std::to_string(i)));
    }
    return objects;
  }
  // One step: each object's update, in order, in one ScriptStep; the lines told.
  std::vector<std::string> Step(const std::vector<GOComputation*>& objects) {
    CaptureStderr();
    {
      ScriptStep step;
      for (GOComputation* go : objects) go->Update(1.0f / 60);
    }
    return LinesStarting(GetCapturedStderr(), "LUARUN: ");
  }
  int Runs() { return level->GetVariableI("runs"); }
};

// The step's runs share one budget of work: three runs of a third of it each fit, the fourth
// runs out, and the others are not made, told once for the step. The next step has it whole,
// and the script that ran out rests in it, so the budget goes on to the next ones.
TEST_F(StepBudgetTest, RunsShareTheStepsWork) {
  Bounds bounds(0, 0, 100000);
  const auto objects = Counters(8, "for i = 1, 30000 do end");
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    ForgetScriptFailures();
    level->SetVariable("runs", 0);
    const auto lines = Step(objects);
    EXPECT_EQ(Runs(), 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("object \"counter" + std::to_string(3 + step) +
                                    "\" in a level without a file, update: script:1: script ran too long"));
    EXPECT_THAT(lines[1], HasSubstr("a script in a level without a file, update: the scripts of this step "
                                    "used its whole budget; its other runs are not made"));
  }
  // Without a step, each run has the whole budget.
  level->SetVariable("runs", 0);
  for (GOComputation* go : objects) go->Update(1.0f / 60);
  EXPECT_EQ(Runs(), 8);
}

// Objects that spin before others do not starve them: each spinner takes a step's budget in
// turn, and once all have, the others run in a step of their own; every step ends on the budget.
TEST_F(StepBudgetTest, SpinnersTakeTurnsWithTheOthers) {
  Bounds bounds(0, 0, 100000);
  std::vector<GOComputation*> objects;
  for (const char* name : {"spinner0", "spinner1"})
    objects.push_back(AddComputation("{\"script\": \"while true do end\"}", name));
  for (GOComputation* go : Counters(2, "")) objects.push_back(go);
  std::vector<int> runs;
  for (int step = 0; step < 6; ++step) {
    Step(objects);
    runs.push_back(Runs());
    // The meter looks a hook's period late at most, and the ending's own line is work too.
    EXPECT_LE(LastRunWork(), 100000u + 2000);
  }
  EXPECT_THAT(runs, ::testing::ElementsAre(0, 0, 2, 2, 2, 4));
}

// The same with time: runs of a tenth of the bound each, as the clock tells.
TEST_F(StepBudgetTest, RunsShareTheStepsTime) {
  Bounds bounds(10, 100);
  const auto objects = Counters(30, "");
  ForgetScriptFailures();
  const auto lines = Step(objects);
  // Each run reads the clock when it starts and ends: ten of them spend the bound.
  EXPECT_EQ(Runs(), 10);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("the scripts of this step used its whole budget"));
}

// A level of objects that all spin: the first ends on the step's budget, and every other run of
// the step fails at once; each step is the same, one object's bound long.
TEST_F(StepBudgetTest, SpinningObjectsTakeOneBudgetAStep) {
  Bounds bounds(0, 0, 200000);
  const auto objects = Counters(50, "while getvi('runs') >= 0 do end");
  for (int step = 0; step < 3; ++step) {
    ForgetScriptFailures();
    const auto lines = Step(objects);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_LE(LastRunWork(), 200000u + 1000);
  }
  EXPECT_EQ(Runs(), 0);  // no run got past its loop
}

// Calls into the engine do work the meter does not see: each is charged, save_game and
// load_game as a look at the clock before and after each. A run that makes them again and again
// makes as many as its budget pays for.
TEST_F(ScriptTest, EngineCallsAreChargedToTheRun) {
  AddProbe("target", level.get());
  ProbeLog().clear();
  const struct {
    const char* loop;
    std::function<int()> made;
    int most;
  } cases[] = {
      {"save_game() load_game()", [this] { return engine.saves; }, 3},
      {"notify('target', 7)", [] { return static_cast<int>(ProbeLog().size()); }, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loop);
    Bounds bounds(0, 0, 10 * kScriptLookEvery);
    Json::Value json(Json::objectValue);
    json["script"] = std::string("while true do ") + c.loop + " end";
    GOComputation* go = AddComputation(json.toStyledString(), "caller");
    ForgetScriptFailures();
    CaptureStderr();
    go->Update(1.0f / 60);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("script ran too long"));
    EXPECT_GT(c.made(), 0);
    EXPECT_LE(c.made(), c.most);
    level->DestroyObject(go, true);
  }
}

}  // namespace
}  // namespace Zarnith
