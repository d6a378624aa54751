// How failures of scripts are told: few lines whatever fails, counts for the rest, lines of
// the script's own calls only, and in bounded memory.

#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/message.h"
#include "engine/lua/interpreter.h"
#include "engine/script/failure_report.h"
#include "tests/engine/script/script_fixture.h"

namespace Zarnith {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

double fake_now = 0;
double FakeNow() { return fake_now; }

// A name without digits, so that names differ for the reporter (numbers in names are not).
std::string Letters(size_t n) {
  std::string s;
  for (; n > 0; n /= 26) s += static_cast<char>('a' + n % 26);
  return s;
}

// The fields of an object whose script makes `each_step` scripted objects with new names every
// step, for its first `steps` steps; each of them fails on every step after, in a way of its own.
std::string SpawnerFields(int each_step, int steps) {
  Json::Value spawner(Json::objectValue);
  spawner["script"] = "n = (n or 0) + 1 for i = 1, n <= " + std::to_string(steps) + " and " +
                      std::to_string(each_step) + R"lua( or 0 do
  local k, name = n * 100 + i, ''
  while k > 0 do name = name .. string.char(97 + k % 26) k = math.floor(k / 26) end
  create_object(name, 700, '{"script": "error(\'down ' .. name .. '\')"}')
end)lua";
  spawner["persistent_namespace"] = true;
  return spawner.toStyledString();
}

// The steps of a level advance the reporter's clock as they advance the program's.
class ReportTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    fake_now = 0;
    clock_before_ = SetFailureClock(&FakeNow);
  }
  void TearDown() override {
    SetFailureClock(clock_before_);
    ScriptTest::TearDown();
  }
  void Step() {
    level->Update(1.0f / 60);
    fake_now += 1.0 / 60;
  }

 private:
  FailureClock clock_before_ = nullptr;
};

// A level that makes twenty failing objects with new names every step for a while (and every
// one of them fails every step after): the lines stay within what may come, the rest counted.
// An object quiet until then fails afterwards, while the objects go on failing, and one in
// another level after it: each is told at once.
TEST_F(ReportTest, FloodHoldsBackItselfAndAQuietObjectIsStillTold) {
  level->SetSource("test/flood.lev");
  AddComputation(SpawnerFields(20, 20), "spawner");
  AddComputation("{\"script\": \"if getGvb('wake') then error('woke up') end\"}", "quiet");
  constexpr int kSeconds = 3;
  CaptureStderr();
  for (int step = 0; step < kSeconds * 60; ++step) Step();
  const std::vector<std::string> flood = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  EXPECT_LE(flood.size(), size_t(kLinesAtOnce + kLinesPerSecond * kSeconds + kSeconds));
  EXPECT_GE(flood.size(), size_t(kLinesAtOnce));
  EXPECT_THAT(flood, Contains(HasSubstr("more script failures were not told")));
  engine.SetVariable("wake", 1);
  Json::Value later(Json::objectValue);
  later["script"] = "if getGvb('wake') then error('later') end";
  auto* in_other = new GOComputation();
  ASSERT_TRUE(in_other->Load(later.toStyledString().c_str(), false));
  other->SetSource("test/later.lev");
  other->AddNamedObject(in_other, "later", 0);
  other->ProcessAddedList();
  CaptureStderr();
  Step();
  other->Update(1.0f / 60);
  const std::vector<std::string> after = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  EXPECT_THAT(after, Contains("LUARUN: object \"quiet\" in test/flood.lev, update: script:1: woke up"));
  EXPECT_THAT(after, Contains("LUARUN: object \"later\" in test/later.lev, update: script:1: later"));
}

// Objects that fail on every step, with failures of their own, far more than lines may tell;
// meanwhile two objects quiet until then fail once each, a step apart, the first in two lines
// (its call makes the engine say one): each of those lines is told, and the lines stay
// within what may come.
struct FloodCase {
  const char* name;
  int made_each_step;  // by a script, each failing every step after
  int in_level;        // from the start, each failing every step
  int steps;
  int quiet_from;  // the step the first quiet object fails
  friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

const FloodCase kFloods[] = {
    {"TwentyNewObjectsEveryStep", 20, 0, 100, 60},
    {"MoreObjectsInTheLevelThanWereOnceCounted", 0, 4100, 40, 5},
};

class FloodTest : public ReportTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodTest, EveryQuietObjectIsTold) {
  const FloodCase& c = GetParam();
  level->SetSource("test/flood.lev");
  if (c.made_each_step > 0) AddComputation(SpawnerFields(c.made_each_step, c.steps), "spawner");
  for (int i = 1; i <= c.in_level; ++i)
    AddComputation("{\"script\": \"error('down " + Letters(i) + "')\"}", Letters(i));
  const std::string told = "LUARUN: object \"quiet_";
  const std::string where = "\" in test/flood.lev, update: ";
  AddComputation("{\"script\": \"n = (n or 0) + 1 if n == " + std::to_string(c.quiet_from) +
                     " then notify('nowhere', 1) error('woke up') end\", \"persistent_namespace\": true}",
                 "quiet_a");
  AddComputation("{\"script\": \"n = (n or 0) + 1 if n == " + std::to_string(c.quiet_from + 1) +
                     " then error('woke up') end\", \"persistent_namespace\": true}",
                 "quiet_b");
  const std::string quiet[] = {told + "a" + where + "notify: Failed to get named object nowhere",
                               told + "a" + where + "script:1: woke up", told + "b" + where + "script:1: woke up"};
  CaptureStderr();
  for (int step = 0; step < c.steps; ++step) Step();
  const std::vector<std::string> lines = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  for (const std::string& line : quiet) EXPECT_THAT(lines, Contains(line));
  const double seconds = c.steps / 60.0;
  EXPECT_LE(lines.size(), kLinesAtOnce + kLinesPerSecond * seconds + seconds / 2 + 1);
  EXPECT_THAT(lines, Contains(HasSubstr("more script failures were not told")));
}

INSTANTIATE_TEST_SUITE_P(Report, FloodTest, ::testing::ValuesIn(kFloods),
                         [](const auto& info) { return std::string(info.param.name); });

// Beyond what is kept in mind, the failures seen longest ago are forgotten: told again should
// they come back, never dropped for good.
TEST_F(ReportTest, OldFailuresAreForgottenNotSilenced) {
  CaptureStderr();
  for (size_t i = 1; i <= kFailuresKept + 1; ++i) {
    fake_now += 1;  // lines may come
    ReportScriptFailure(nullptr, nullptr, "update", "boom " + Letters(i));
  }
  fake_now += 1;
  ReportScriptFailure(nullptr, nullptr, "update", "boom " + Letters(kFailuresKept + 1));
  ReportScriptFailure(nullptr, nullptr, "update", "boom " + Letters(1));
  const std::vector<std::string> lines = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  ASSERT_EQ(lines.size(), kFailuresKept + 2);
  EXPECT_EQ(lines.back(), "LUARUN: a script outside any level, update: boom b");
}

// A failure that came lately is known again by its parts, without building its key: told
// exactly as when every failure is keyed afresh. A random run of failures (objects renamed,
// levels given another file, names and messages that differ only in numbers or past the part
// shown, lines of the engine's functions, more failures than are kept in mind, lines held
// back) tells the same lines both ways.
TEST_F(ReportTest, FailuresKnownByTheirPartsAreToldAsWhenKeyedAfresh) {
  const char* const names[] = {"door1", "door2", "door12", "gate", "", "a_name_longer_than_short_strings_hold"};
  const char* const sources[] = {"test/a.lev", "test/a2.lev", ""};
  const char* const labels[] = {"update", "on_notify", "initgo"};
  const char* const functions[] = {nullptr, nullptr, "notify", "delete_object"};
  std::vector<Probe*> probes;
  for (int i = 0; i < 12; ++i) probes.push_back(AddProbe("p" + std::to_string(i), i % 3 ? level.get() : other.get()));
  auto run = [&](bool by_parts) {
    ForgetScriptFailures();
    fake_now = 0;
    SetFailureClock(&FakeNow);
    KnowFailuresByParts(by_parts);
    std::mt19937 rng(5);
    auto pick = [&](const auto& options) { return options[rng() % std::size(options)]; };
    for (Probe* p : probes) p->AssignField("name", Json::Value("door1"));
    level->SetSource("test/a.lev");
    other->SetLevelName("other");
    CaptureStderr();
    for (int i = 0; i < 20000; ++i) {
      if (rng() % 8 == 0) fake_now += 0.2;
      if (rng() % 100 == 0) probes[rng() % 3]->AssignField("name", Json::Value(pick(names)));
      if (rng() % 500 == 0) level->SetSource(pick(sources));
      const size_t who = rng() % 20;
      GameObject* go = who < probes.size() ? probes[who] : nullptr;
      Level* in = go ? static_cast<Level*>(go->GetLevel()) : who % 2 ? level.get() : nullptr;
      std::string message;
      switch (rng() % 8) {
        case 0:
        case 1:
          message = "new";
          for (int k = i; k > 0; k /= 26) message += char('a' + k % 26);
          break;
        case 2: message = std::string(kMessageShown, 'x') + std::to_string(rng() % 3); break;
        case 3: message = "two\nlines"; break;
        default: message = "boom " + std::to_string(rng() % 2 * 0.5); break;
      }
      const char* label = pick(labels);
      if (rng() % 4 == 0) {  // one that fails every step
        ReportScriptFailure(level.get(), probes[1], "update", "stuck at " + std::to_string(i % 2));
        continue;
      }
      if (const char* function = pick(functions))
        EngineMessages(in, go, label, function).Take(message.data(), message.size());
      else
        ReportScriptFailure(in, go, label, message);
    }
    return GetCapturedStderr();
  };
  const std::string plain = run(false);
  const std::string by_parts = run(true);
  EXPECT_EQ(by_parts, plain);
  const std::vector<std::string> lines = LinesStarting(plain, "LUARUN: ");
  EXPECT_GT(lines.size(), kFailuresKept);
  for (const char* kind : {"times; not told again)", "more script failures were not told", "its others are not"})
    EXPECT_THAT(lines, Contains(HasSubstr(kind)));
}

// Another thread's messages during a script's call into the engine are that thread's, not the
// script's failure.
TEST_F(ReportTest, LinesOfOtherThreadsAreNotTheScripts) {
  Probe* probe = AddProbe("probe", level.get());
  probe->on_notify = [](Probe*, uint32_t) {
    std::thread([] { EngineMessage("said by another thread\n"); }).join();
    EngineMessage("said by the call\n");
  };
  AddComputation("{\"script\": \"notify('probe', 1)\"}", "caller");
  CaptureStderr();
  Step();
  const std::string told = GetCapturedStderr();
  EXPECT_THAT(LinesStarting(told, "LUARUN: "),
              testing::ElementsAre(
                  "LUARUN: object \"caller\" in a level without a file, update: notify: said by the call"));
  EXPECT_THAT(told, HasSubstr("said by another thread\n"));
}

// What the engine says when an event a script's call queued runs, a step or more later, is that
// call's failure, told as seldom as the others (four hundred in a few steps: twice); when the
// calling object is gone by then, the line still names the script's level.
TEST_F(ReportTest, LinesOfATimedEventAreTheFailureOfTheCallThatQueuedIt) {
  for (const bool caller_stays : {true, false}) {
    SCOPED_TRACE(caller_stays ? "caller stays" : "caller gone");
    ForgetScriptFailures();
    level->SetSource(caller_stays ? "test/later.lev" : "test/gone.lev");
    Probe* probe = AddProbe(caller_stays ? "probe" : "probe_b", level.get());
    probe->on_notify = [](Probe*, uint32_t code) { EngineMessage("%u: Unhandled notification\n", code); };
    const std::string target = probe->GetName();
    GOComputation* caller = AddComputation("{\"script\": \"if not queued then queued = true for i = 1, 400 do "
                                           "notify_delayed('" + target + "', 0.05, 7) end end\", "
                                           "\"persistent_namespace\": true}",
                                           "caller");
    CaptureStderr();
    Step();
    if (!caller_stays) level->DestroyObject(caller, true);
    for (int step = 0; step < 10; ++step) Step();
    if (caller_stays) level->DestroyObject(caller, true);
    level->ProcessDestroyedList();
    const std::string told = GetCapturedStderr();
    const std::string line = std::string("LUARUN: ") + (caller_stays ? "object \"caller\"" : "a script") + " in " +
                             level->GetSource() + ", update: notify_delayed: 7: Unhandled notification";
    EXPECT_THAT(LinesStarting(told, "LUARUN: "),
                testing::ElementsAre(line, line + " (failed 300 times; not told again)"));
    EXPECT_THAT(told, Not(HasSubstr("\n7: Unhandled")));
  }
}

// Names and messages come from level files and scripts: each failure is one line, nothing in it
// reaches the terminal as a control, and a long name or message is cut, saying where.
struct NameCase {
  const char* name;
  std::string object;
  std::string source;
  std::string message;
  std::string told;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

const NameCase kNames[] = {
    {"NewlineForgesNoLine", "x\nLUARUN: object \"hud_link\"", "test/a.lev", "boom",
     "LUARUN: object \"x\\nLUARUN: object \"hud_link\"\" in test/a.lev, update: boom"},
    {"TerminalControls", "\x1b]0;owned\a\b\v\f", "test/a.lev", "\x1b[2J\r",
     "LUARUN: object \"\\x1b]0;owned\\x07\\x08\\x0b\\x0c\" in test/a.lev, update: \\x1b[2J\\r"},
    {"NulKeepsTheRestOfTheLine", std::string("a\0b", 3), "test/a.lev", std::string("lost\0 no more", 13),
     "LUARUN: object \"a\\x00b\" in test/a.lev, update: lost\\x00 no more"},
    {"LongNameOfAHandMadeFile", std::string(1 << 20, 'n'), "test/a.lev", "boom",
     "LUARUN: object \"" + std::string(kNameShown, 'n') + "...[cut at byte 256]\" in test/a.lev, update: boom"},
    {"LongFileName", "door", "test/" + std::string(1000, 'f') + "\n.lev", "boom",
     "LUARUN: object \"door\" in test/" + std::string(kNameShown - 5, 'f') +
         "...[cut at byte 256], update: boom"},
    {"LongMessage", "door", "test/a.lev", std::string(5000, 'm'),
     "LUARUN: object \"door\" in test/a.lev, update: " + std::string(kMessageShown, 'm') +
         "...[cut at byte 1000]"},
};

class NameTest : public ReportTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, OneFailureIsOneLine) {
  const NameCase& c = GetParam();
  Probe* probe = AddProbe("probe", level.get());
  probe->AssignField("name", Json::Value(c.object));
  level->SetSource(c.source);
  CaptureStderr();
  ReportScriptFailure(level.get(), probe, "update", c.message);
  EXPECT_EQ(GetCapturedStderr(), c.told + "\n");
}

INSTANTIATE_TEST_SUITE_P(Report, NameTest, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

// The interpreter's last words go to the descriptor itself, whatever takes the engine's
// messages at that moment.
TEST(LuaPanicDeathTest, IsToldOnStandardError) {
  EXPECT_DEATH(
      {
        EngineMessages messages(nullptr, nullptr, "update", "notify");
        lua_State* L = System::NewCompilerState();
        lua_pushliteral(L, "the last words");
        lua_error(L);
      },
      "Lua: unprotected error: the last words");
}

}  // namespace
}  // namespace Zarnith
