/*
 * Runs short Lua scripts through the script fixture and checks what the engine's script functions
 * return, change or report. Eval gives a script's result as text, with a raised error shown as
 * "error: ..."; passing nullptr runs the script with no current level. Effects are then checked
 * from the C++ side, on the level, the other level, the engine, the save data or the probe log.
 * Creation, removal and delayed messages are partly queued, so several tests must process a list
 * or update the level before the outcome shows.
 */
#include <string>

#include "engine/script/failure_report.h"
#include "tests/engine/script/script_fixture.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// One script and the text Eval must give for it; results that are not strings are compared in
// printed form, such as "nil", "true" or "2.5".
struct EvalCase {
  const char* body;
  const char* expected;
};

// Variables of every dictionary a script reaches, as scripts see them.
TEST_F(ScriptTest, VariablesReadAndWriteTheirDictionaries) {
  level->GetLocalState().SetVariable("lives", 3);
  other->GetGlobalState().SetVariable("title", std::string("two"));
  // The scripts below read this as get_lsave_i(1, 'stars'); the number 7, for which nothing was
  // set up, gives nil.
  save.level_dict.SetVariable("stars", 5);
  level->SetSource("levels/main.lev");
  // The rows run in order on the same dictionaries, so a value set by one row is still there for
  // the next. In the key row 39040 is 40 + 39 * 1000, which checks DIK_RETURN and DIK_0 with one
  // number. A number is accepted as a variable name, as in getvi(5), because Lua turns numbers
  // into strings where a string is wanted.
  const EvalCase cases[] = {
      {"return getvi('missing')", "0"},
      {"return getvf('missing')", "0"},
      {"return getvs('missing')", ""},
      {"setvi('a', 7) return getvi('a')", "7"},
      {"setvf('f', 2.5) return getvf('f')", "2.5"},
      {"setvs('s', 'hi') return getvs('s')", "hi"},
      {"setvb('b', false) return getvi('b')", "0"},
      {"setvb('b', true) return getvi('b')", "1"},
      {"setvi('two', 2) return getvb('two')", "true"},
      {"return getvb('missing')", "false"},
      {"setGvi('g', 4) return getGvi('g')", "4"},
      {"setGvf('gf', 0.5) return getGvf('gf')", "0.5"},
      {"setGvs('gs', 'x') return getGvs('gs')", "x"},
      {"setGvb('gb', true) return getGvb('gb')", "true"},
      {"return get_lev_loc_st_i('$self', 'lives')", "3"},
      {"return get_lev_loc_st_i('main', 'lives')", "3"},
      {"return get_lev_glob_st_s('other', 'title')", "two"},
      {"return get_lev_glob_st_i('nowhere', 'x')", "nil"},
      {"return get_lev_loc_st_f('nowhere', 'x')", "nil"},
      {"lsetvi('other', 'n', 9) return getvi('n')", "0"},
      {"lsetvs('$self', 'ls', 'y') return getvs('ls')", "y"},
      {"lsetvb('nowhere', 'n', true) return getvi('n')", "0"},
      {"set_save_i('coins', 12) return get_save_i('coins')", "12"},
      {"set_save_s('who', 'me') return get_save_s('who')", "me"},
      {"set_save_b('done', true) return get_save_i('done')", "1"},
      {"return get_lsave_i(1, 'stars')", "5"},
      {"return get_lsave_i(7, 'stars')", "nil"},
      {"return get_source('$self')", "levels/main.lev"},
      {"return get_source('nowhere')", "nil"},
      {"return level_time()", "0"},
      {"return DIK_RETURN + DIK_0 * 1000", "39040"},
      {"return table.concat({DIK_F1, DIK_F12, DIK_A, DIK_Z, DIK_1, DIK_9, DIK_RCONTROL, "
       "DIK_DELETE, DIK_PGDN}, ' ')",
       "58 69 4 29 30 38 228 76 78"},
      {"return deploy", "1"},
      {"return getvi(5)", "0"},
      {"return getvi()", "error: test:1: bad argument #1 to 'getvi' (string expected, got no value)"},
      // The error unwinds the name already read (a sanitizer build sees a leak otherwise).
      {"setvi('a_name_longer_than_a_short_string', {})",
       "error: test:1: bad argument #2 to 'setvi' (number expected, got table)"},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(Eval(c.body), c.expected) << c.body;
  // Looks past the script functions to show where the values went: setGvi to the engine, lsetvi to
  // the named level, set_save_i to the save data.
  EXPECT_EQ(engine.GetVariableI("g"), 4);
  EXPECT_EQ(other->GetVariableI("n"), 9);
  EXPECT_EQ(save.GetDict().GetVariableI("coins"), 12);
}

// Level scripts call the engine by these names.
TEST_F(ScriptTest, EveryApiFunctionIsAGlobal) {
  const char* names =
      "getvi getvf getvs getGvi getGvf getGvs setvi setvf setvs setGvi setGvf setGvs "
      "get_lev_glob_st_i get_lev_glob_st_f get_lev_glob_st_s get_lev_loc_st_i get_lev_loc_st_f "
      "get_lev_loc_st_s get_save_i get_save_f get_save_s get_lsave_i get_lsave_f get_lsave_s "
      "set_save_i set_save_f set_save_s setvb getvb setGvb getGvb set_save_b lsetvi lsetvf "
      "lsetvs lsetvb just_pressed pressed play_sound notify notifyG notifyH notify_delayed "
      "set_level_state set_level_state_delayed set_suspended create_object delete_object "
      "level_time save_game load_game reset_save get_source fade_out get_fieldf cprint";
  // The script counts the names and collects those that are not functions, so a failure tells
  // which are missing.
  std::string body = std::string("local n, missing = 0, '' for name in ('") + names +
                     "'):gmatch('%S+') do n = n + 1 if type(_G[name]) ~= 'function' then "
                     "missing = missing .. name .. ' ' end end return n .. ' ' .. missing";
  // All 56 names were found; the space comes from the separator, with an empty list of missing
  // names after it. Adding a name to the list changes the number.
  EXPECT_EQ(Eval(body), "56 ");
}

TEST_F(ScriptTest, SaveGameGoesToTheEngine) {
  save.GetDict().SetVariable("coins", 3);
  EXPECT_EQ(Eval("save_game() return load_game()"), "true");
  EXPECT_EQ(Eval("reset_save() return get_save_i('coins')"), "0");
  // Checked after all three calls, so it also shows that reset_save neither saves nor loads
  // through the engine.
  EXPECT_EQ(engine.saves, 1);
  EXPECT_EQ(engine.loads, 1);
}

// A script mistake raises a Lua error that names the function instead of stopping the
// program; functions that need nothing do nothing.
TEST_F(ScriptTest, FunctionsThatNeedALevelRaiseErrorsWithoutOne) {
  const char* needs_level[] = {
      "getvi('x')",           "setGvs('x', 'y')",        "get_lev_loc_st_i('$self', 'x')",
      "lsetvi('main', 'x', 1)", "get_save_i('x')",       "get_lsave_s(1, 'x')",
      "set_save_b('x', true)", "create_object('', 700, '{}')", "level_time()",
      "save_game()",          "load_game()",             "reset_save()",
      "get_source('main')",
  };
  for (const char* call : needs_level) {
    // The text before the bracket is the function's name: "getvi('x')" gives "getvi", and the
    // rest, "('x')", is put after the local f in the second check.
    std::string name(call, std::string(call).find('('));
    EXPECT_THAT(Eval(std::string(call) + " return 1", nullptr),
                HasSubstr(name + ": no current level"))
        << call;
    // A tail call, through another name: Lua knows no name for the function then.
    EXPECT_THAT(Eval("local f = " + name + " return f" + std::string(call).substr(name.size()),
                     nullptr),
                HasSubstr(name + ": no current level"))
        << call;
  }
  const EvalCase quiet[] = {
      {"return pressed(DIK_A)", "false"},
      {"return just_pressed(DIK_A)", "false"},
      {"notify('p', 1) notifyG('main', 'p', 1) notifyH(1, 1) return 1", "1"},
      {"notify_delayed('p', 1, 1) play_sound('x.wav') delete_object('p') return 1", "1"},
      {"set_level_state('main', 1) set_level_state_delayed('main', 1, 1) return 1", "1"},
      {"set_suspended('main', true) fade_out('main', 1, 1) cprint('hi') return 1", "1"},
      {"return get_fieldf('p', 'value')", "nil"},
  };
  for (const EvalCase& c : quiet) EXPECT_EQ(Eval(c.body, nullptr), c.expected) << c.body;
  // The scripts above named the level 'main', but with no current level the call did nothing, so
  // its state is still 0.
  EXPECT_EQ(level->GetState(), 0u);
}

TEST_F(ScriptTest, SaveFunctionsRaiseErrorsWithoutSaveData) {
  // The level stays current here, so the functions get past that check and stop at the missing
  // save data.
  engine.save = nullptr;
  EXPECT_THAT(Eval("return get_save_i('x')"), HasSubstr("get_save_i: no save data"));
  EXPECT_THAT(Eval("reset_save()"), HasSubstr("reset_save: no save data"));
}

TEST_F(ScriptTest, LevelControlReachesNamedLevels) {
  EXPECT_EQ(Eval("set_level_state('other', 4) set_suspended('$self', true) return 1"), "1");
  // A level named by a script is changed at once, and '$self' stands for the level the script runs
  // in.
  EXPECT_EQ(other->GetState(), 4u);
  EXPECT_TRUE(level->IsSuspended());
  EXPECT_EQ(Eval("set_level_state_delayed('other', 0.5, 6) fade_out('other', 1, 2) return 1"),
            "1");
  // The delayed state change and the fade each leave one event waiting; no update has run, so both
  // are still there.
  EXPECT_EQ(other->PendingEvents(), 2u);
}

TEST_F(ScriptTest, CprintGoesToThePrinter) {
  // Static, because the lambda below has no captures and could not use a plain local variable.
  static std::string printed;
  System::cprinter = [](const char* text) { printed += text; };
  EXPECT_EQ(Eval("cprint('a') cprint('b') return 1", nullptr), "1");
  // Taken away again so that later tests do not print into this string.
  System::cprinter = nullptr;
  EXPECT_EQ(printed, "ab");
}

struct CreateCase {
  const char* call;
  const char* result;
  const char* message;  // on standard error
};

TEST_F(ScriptTest, CreateObjectPaths) {
  // Holds the name that the last row asks for, which makes that row fail after its object was
  // loaded.
  AddProbe("taken", level.get());
  const CreateCase cases[] = {
      {"create_object('made', 9001, '{\"value\": 3}')", "true", ""},
      {"create_object('', 9001, '{}')", "true", ""},
      {"create_object('x', 4242, '{}')", "false",
       "lua: Engine::CreateObject failed for id = 4242"},
      {"create_object('x', 9001, '{\"value\": \"no\"}')", "false",
       "lua: loading json failed for id = 9001"},
      {"create_object('x', 9001, '{', false)", "false", "lua: loading json failed for id = 9001"},
      {"create_object('x', 9001, '{}', true)", "false",
       "lua: trying to create an owned object (id = 9001) with invalid current object"},
      {"create_object('taken', 9001, '{\"value\": 8}')", "false",
       "lua: failed to set object name (taken)"},
  };
  for (const CreateCase& c : cases) {
    ForgetScriptFailures();  // each message is told, not only the first of its kind
    CaptureStderr();
    EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
    EXPECT_THAT(GetCapturedStderr(), HasSubstr(c.message)) << c.call;
  }
  // New objects wait in a list until this call, so it comes before the lookups by name. The fourth
  // live probe counted below is the one added before the loop.
  level->ProcessAddedList();
  // The two made objects and the one whose name was taken; the failed loads were deleted.
  EXPECT_EQ(Probe::alive, 4);
  auto* made = static_cast<Probe*>(level->GetNamedObject("made"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value, 3);
  EXPECT_FALSE(made->IsStatic());
  EXPECT_EQ(Eval("return get_fieldf('made', 'value')"), "3");
  EXPECT_EQ(Eval("return get_fieldf('made', 'name')"), "nil");
  // The earlier owner keeps the name: its value is still 0, not the 8 of the object that failed to
  // take it.
  EXPECT_EQ(static_cast<Probe*>(level->GetNamedObject("taken"))->value, 0);
}

TEST_F(ScriptTest, NotificationsFromScriptsReachTheirTargets) {
  AddProbe("p", level.get());
  Probe* q = AddProbe("q", other.get());
  // The script runs as the object is set up, and the plain messages arrive at once, in script
  // order. The one to 'missing' is dropped without an error, and the delayed ones wait for
  // updates.
  GOComputation* sender = AddComputation(
      "{\"on_initgo\": \"notify('p', 5) notify('p', 6, 7) notifyG('other', 'q', 8) "
      "notifyG('$self', 'p', 1) notifyH(" +
          std::to_string(q->GetHandle()) +
          ", 9, 10) notify('missing', 1) notify_delayed('$self', 0.5, 11, 12) "
          "notify_delayed('p', 0.25, 13)\"}",
      "sender");
  // The number after the slash is the optional last argument, which is 0 when left out, so
  // notify('p', 5) is logged as 5/0.
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"p got 5/0 from sender", "p got 6/7 from sender",
                                                 "q got 8/0 from sender",
                                                 "q got 9/10 from sender"}));
  ProbeLog().clear();
  // Forty steps of 1/60 make about 0.67 seconds, which is past both delays, 0.25 and 0.5. Only the
  // message to 'p' is logged, since the other goes to '$self' and not to a probe.
  for (int i = 0; i < 40; ++i) level->Update(1.0f / 60);
  EXPECT_EQ(ProbeLog(), std::vector<std::string>{"p got 13/0 from sender"});
  (void)sender;
}

TEST_F(ScriptTest, DeleteObject) {
  AddProbe("a", level.get());
  AddProbe("b", level.get());
  // Outside any object's run an immediate removal happens at once; a second call finds
  // nothing.
  EXPECT_EQ(Eval("delete_object('a', true) delete_object('a', true) delete_object('none') "
                 "return 1"),
            "1");
  EXPECT_FALSE(level->HasNamedObject("a"));
  // Queued, then asked again while queued.
  EXPECT_EQ(Eval("delete_object('b') delete_object('b') return 1"), "1");
  // The probe 'a' is gone, while 'b' is only queued and still counts as alive until the list is
  // processed. Queuing it twice must not destroy it twice.
  EXPECT_EQ(Probe::alive, 1);
  level->ProcessDestroyedList();
  EXPECT_EQ(Probe::alive, 0);
}

// An object's script asking for immediate removal while its layer is being updated, of an
// object after it in the layer and of itself: both wait for the end of the step.
TEST_F(ScriptTest, ImmediateDeleteDuringAnUpdateWaitsForTheQueue) {
  // Added before the victim, so its script runs while the victim is still to come in the same
  // pass.
  AddComputation("{\"script\": \"delete_object('victim', true) delete_object('self', true)\"}",
                 "self");
  Probe* victim = AddProbe("victim", level.get());
  level->Update(1.0f / 60);
  EXPECT_EQ(Probe::alive, 0);
  EXPECT_FALSE(level->HasNamedObject("self"));
  // A single entry shows that the victim was destroyed once, and only after the pass had finished
  // with the layer.
  EXPECT_EQ(ProbeLog(), std::vector<std::string>{"destroyed victim"});
  (void)victim;
}

// An immediate removal by an object's script frees the name at once (a new object may take
// it in the same run) and takes the object out of its layer, so the pass that runs skips it;
// the memory goes at the end of the step.
TEST_F(ScriptTest, ImmediateDeleteFreesTheNameAtOnce) {
  // The quotes around value pass through three languages: C++ leaves a backslash and a quote, the
  // outer JSON leaves the quote, and Lua hands it to create_object as part of the inner JSON.
  AddComputation(
      "{\"script\": \"delete_object('slot', true) "
      "setGvb('made', create_object('slot', 9001, '{\\\"value\\\": 2}')) notify('slot', 4)\"}",
      "maker");
  Probe* old = AddProbe("slot", level.get());  // after the maker in the layer
  // Would log "updated slot" if the running pass still reached the removed probe; the log below
  // must not contain it.
  old->on_update = [](Probe* p, float) { ProbeLog().push_back("updated " + p->GetName()); };
  level->Update(1.0f / 60);
  EXPECT_TRUE(engine.GetVariableI("made"));
  // Message 4 is sent by name straight after the creation and reaches the new object. The old one
  // is destroyed after that, so both were in memory for a while with only the new one holding the
  // name.
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"slot got 4/0 from maker", "destroyed slot"}));
  auto* made = static_cast<Probe*>(level->GetNamedObject("slot"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->value, 2);
  EXPECT_EQ(Probe::alive, 1);
}

}  // namespace
}  // namespace Zarnith
