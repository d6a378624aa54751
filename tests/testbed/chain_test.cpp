/*
 * Plays whole chains of levels through Run() and checks the order of events, the error text and
 * the variables left behind. Small scripted levels are written to disk first; each notes its
 * loading and its end in the engine variable "trace", or in EnderLog for the levels made with
 * WriteEnderLevel. A level asks for its successors by setting "NEXT_LEVEL" and "PRIMARY_ORDER"
 * before it sets its state, and state 999 ends the chain. The last tests give the levels on the
 * command line instead, where other rules for names and for unloading hold.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/io/package.h"
#include "testbed/Zarnith/shell.h"
#include "tests/engine/engine/engine_doubles.h"
#include "tests/testbed/scratch.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;

// A level of one scripted object whose script counts its steps in `n` and appends to the
// engine variable "trace" with rec().
void ScriptLevel(const std::string& path, const std::string& body) {
  // The script's globals must outlive a step, or `n` would be 1 each time and no level would reach
  // its end. A kept level goes on counting too: keepself.lev ends first at n == 3 and again at n
  // == 6.
  Json::Value fields;
  fields["persistent_namespace"] = true;
  fields["script"] =
      "local function rec(s) setGvs('trace', getGvs('trace') .. s .. ' ') end\n"
      "n = (n or 0) + 1\n" + body;
  WriteLevelFile(path, {{700, Json::FastWriter().write(fields)}});
}

// The script already runs once while its level loads, so n == 1 marks the load and n == 2 is the
// first step played. The NameClash case shows it: both loads are in the trace although the chain
// fails before a step is played.
std::string Loads(const std::string& tag) { return "if n == 1 then rec('load:" + tag + "') end\n"; }

// Runs the chain over an engine with doubles; every step is 20 ms of the test's clock.
class ChainTest : public ::testing::Test {
 protected:
  // Writes the levels before the engine is made. The paths are relative, so the files belong to
  // the working directory, which is also where an engine without a package looks for them.
  void SetUp() override {
    std::filesystem::create_directories("data/levels/hex");
    auto ends = [](const std::string& tag, int state) {
      return Loads(tag) + "if n == 3 then rec('end:" + tag + "') set_level_state('$self', " +
             std::to_string(state) + ") end\n";
    };
    // The level that is played when "NEXT_LEVEL" is undefined or empty.
    ScriptLevel("data/levels/hex/main.lev", ends("hex", 999));
    ScriptLevel("data/levels/end999.lev", ends("e", 999));
    // This level never sets a state, so a chain with it as the base would not end by itself. It
    // serves as a companion to other levels and for the closing of the window.
    ScriptLevel("data/levels/p.lev", Loads("p"));
    // Asks for itself again beside the kept p.lev, then ends the chain.
    ScriptLevel("data/levels/again.lev", Loads("again") +
                                 "if n == 3 then\n"
                                 "  local last = getGvi('LAST_STATE')\n"
                                 "  rec('end:again@' .. last)\n"
                                 "  if last == 0 then\n"
                                 "    setGvs('NEXT_LEVEL', '&data/levels/p.lev|main;data/levels/again.lev')\n"
                                 "    setGvi('PRIMARY_ORDER', 1)\n"
                                 "    set_level_state('$self', 5)\n"
                                 "  else set_level_state('$self', 999) end\n"
                                 "end\n");
    // Cycle one: x beside y; cycle two: a new z ahead of the kept x, which each record their
    // first step of that cycle in update order.
    ScriptLevel("data/levels/x.lev", "if getGvi('LAST_STATE') == 7 and not done then done = true rec('x') end\n");
    // Ends cycle one with state 7, the value x.lev waits for in "LAST_STATE". PRIMARY_ORDER 0 then
    // makes the new z.lev the base, ahead of the kept x.lev.
    ScriptLevel("data/levels/y.lev",
                "if n == 2 then setGvs('NEXT_LEVEL', 'data/levels/z.lev;&data/levels/x.lev') setGvi('PRIMARY_ORDER', 0) "
                "set_level_state('$self', 7) end\n");
    // Records at n == 2, since n == 1 passes while it loads. The kept x.lev has no load in cycle
    // two and records on its first step there, so both write in the same round and "z x " shows
    // the update order.
    ScriptLevel("data/levels/z.lev",
                "if n == 2 then rec('z') end if n == 3 then set_level_state('$self', 999) end\n");
    // Asks for itself, kept, after its first end; ends the chain after its second.
    ScriptLevel("data/levels/keepself.lev", Loads("keep") +
                                    "if n == 3 then rec('end:keep') "
                                    "setGvs('NEXT_LEVEL', '&data/levels/keepself.lev') "
                                    "set_level_state('$self', 5) end\n"
                                    "if n == 6 then rec('end:again') set_level_state('$self', 999) end\n");
    // This file and the next two really exist, so the cases naming them must fail by the rules for
    // names and not because there is no such file.
    ScriptLevel("outside.lev", Loads("outside"));
    std::ofstream("data/levels/notes.txt") << "notes";
    // Opening a pipe for reading waits for a writer, and none ever comes: a loader that opened
    // this path to look at it would hang the test.
    ASSERT_EQ(mkfifo("data/levels/pipe.lev", 0600), 0);
    ScriptLevel("data/levels/badnext.lev", Loads("bad") +
                                   "if n == 2 then setGvs('NEXT_LEVEL', 'x|y|z') "
                                   "set_level_state('$self', 1) end\n");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    System::Init(nullptr);
    // Only the program's name: without -level the chain takes its levels from the engine's
    // variables.
    System::ParseArgs(std::vector<std::string>{"zarnith"});
    UseEngine(nullptr);
    // The log is shared by all tests of the program, so entries of an earlier one have to go.
    EnderLog().clear();
  }
  // An engine over `files` (null: the working directory) in place of the one before.
  void UseEngine(FileSystem* files) {
    // The global pointer is cleared before the engine it points to is destroyed, and the old
    // engine is gone before the new one is made, so two never exist side by side.
    theEngine = nullptr;
    t.reset();
    t = std::make_unique<TestEngine>(true, files);
    t->clock.auto_step = 20;
    t->engine->RegisterGOFactory(new EnderFactory);
    // rec() appends to this variable, so it has to hold a string before the first level loads.
    t->engine->SetVariable("trace", std::string());
    theEngine = t->engine.get();
  }
  // Takes things down in the reverse order of SetUp: the engine goes while System and SDL's events
  // are still up.
  void TearDown() override {
    theEngine = nullptr;
    t.reset();
    System::ShutDown();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  // Runs with stderr captured into `err`.
  bool RunCaptured(std::string& err) {
    ::testing::internal::CaptureStderr();
    // The qualified name is needed: inside a fixture a plain Run would find the private member of
    // ::testing::Test.
    bool ok = Zarnith::Run();
    err = ::testing::internal::GetCapturedStderr();
    return ok;
  }

  ScratchDir scratch;
  std::unique_ptr<TestEngine> t;
};

// One chain and what it leaves behind. INT_MIN stands for an undefined order because -1 is itself
// tested as a value. The trace is compared whole, including the space that rec() puts after each
// entry.
struct ChainCase {
  const char* name;
  const char* next;     // null: "NEXT_LEVEL" undefined
  int primary;          // INT_MIN: "PRIMARY_ORDER" undefined
  bool ok;
  const char* trace;
  const char* error;    // expected on standard error; "" when none
  int last_state;       // -1: "LAST_STATE" never written
};

// Lets a failing case be reported by its name instead of by the bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test beside the one of ChainTest.
class ChainCycles : public ChainTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainCycles, Plays) {
  const ChainCase& c = GetParam();
  // A null next leaves the variable undefined, which is a different input from the empty string,
  // though both lead to the default level.
  if (c.next) theEngine->SetVariable("NEXT_LEVEL", std::string(c.next));
  if (c.primary != INT_MIN) theEngine->SetVariable("PRIMARY_ORDER", c.primary);
  std::string err;
  EXPECT_EQ(RunCaptured(err), c.ok);
  EXPECT_EQ(theEngine->GetVariableS("trace"), c.trace);
  if (*c.error) {
    // The added line break makes sure that the message ends where expected. Without it "Invalid
    // level identifier: |" would also match a longer identifier that begins with a bar.
    EXPECT_THAT(err, HasSubstr(std::string(c.error) + "\n"));
  } else {
    // Other output is allowed here; only the text "LUA" must not appear.
    EXPECT_THAT(err, ::testing::Not(HasSubstr("LUA")));
  }
  // The final 999 is not stored, so a chain of one cycle leaves "LAST_STATE" undefined. A chain
  // that fails in a later cycle still has the state that ended the cycle before, 1 for
  // badnext.lev.
  EXPECT_EQ(theEngine->IsDefined("LAST_STATE"), c.last_state >= 0);
  if (c.last_state >= 0) {
    EXPECT_EQ(theEngine->GetVariableI("LAST_STATE"), c.last_state);
  }
  if (c.ok) {
    EXPECT_TRUE(theEngine->GetLevels()->Empty());
  }
}

// In KeptLevelIsReusedOthersReloaded, order 1 makes again.lev the base. At its third step
// "LAST_STATE" reads 0, so it asks for the kept p.lev and for itself and ends with 5. Cycle two
// shows no second "load:p", but again.lev loads afresh, counts from 1, reads 5 and ends the chain
// with 999. In NegativePrimary the message shows -1 as an unsigned 32-bit number, 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Chain, ChainCycles,
    ::testing::Values(
        ChainCase{"DefaultLevel", nullptr, INT_MIN, true, "load:hex end:hex ", "", -1},
        ChainCase{"EmptyNextLevel", "", 0, true, "load:hex end:hex ", "", -1},
        ChainCase{"DoubleSeparator", "data/levels/p.lev;;data/levels/end999.lev", 1, true,
                  "load:p load:e end:e ", "", -1},
        ChainCase{"KeptLevelIsReusedOthersReloaded", "data/levels/p.lev|main;data/levels/again.lev", 1, true,
                  "load:p load:again end:again@0 load:again end:again@5 ", "", 5},
        // Kept as the base level, it runs again instead of ending at once on its old state.
        ChainCase{"KeptBaseLevelRunsAgain", "data/levels/keepself.lev", 0, true,
                  "load:keep end:keep end:again ", "", 5},
        ChainCase{"LevelsRunInListOrder", "data/levels/x.lev;data/levels/y.lev", 1, true, "z x ", "", 7},
        ChainCase{"ThreeFields", "data/levels/p.lev|a|b", 0, false, "",
                  "Invalid level identifier: data/levels/p.lev|a|b", -1},
        ChainCase{"OnlyABar", "data/levels/end999.lev;|", 0, false, "", "Invalid level identifier: |", -1},
        ChainCase{"PrimaryEqualToCount", "data/levels/p.lev;data/levels/end999.lev", 2, false, "",
                  "Invalid PRIMARY_ORDER (2, n_levels = 2)", -1},
        ChainCase{"NegativePrimary", "data/levels/end999.lev", -1, false, "",
                  "Invalid PRIMARY_ORDER (4294967295, n_levels = 1)", -1},
        ChainCase{"NameClash", "data/levels/p.lev|x;data/levels/end999.lev|x", 1, false, "load:p load:e ",
                  "Failed to set level name x for data/levels/end999.lev: another level is named so", -1},
        ChainCase{"LaterCycleFails", "data/levels/badnext.lev", 0, false, "load:bad ",
                  "Invalid level identifier: x|y|z", 1},
        // Scripts write "NEXT_LEVEL": it names level files of the game's data only, and none of
        // the list is loaded when one does not. Nothing is opened to find out.
        ChainCase{"MissingLevel", "data/levels/p.lev;data/levels/nope.lev", 0, false, "",
                  "Failed to load level data/levels/nope.lev: \"data/levels/nope.lev\" names no file of "
                  "the game's data",
                  -1},
        ChainCase{"Pipe", "data/levels/pipe.lev", 0, false, "",
                  "Failed to load level data/levels/pipe.lev: \"data/levels/pipe.lev\" names no file of "
                  "the game's data",
                  -1},
        ChainCase{"Folder", "data/levels", 0, false, "",
                  "Failed to load level data/levels: \"data/levels\" names no file of the game's data", -1},
        ChainCase{"Device", "/dev/stdin", 0, false, "",
                  "Failed to load level /dev/stdin: \"/dev/stdin\" is an absolute path; resources are "
                  "named by their path in the game's data",
                  -1},
        ChainCase{"PlayersFolder", "*../../../../etc/passwd", 0, false, "",
                  "Failed to load level *../../../../etc/passwd: \"*../../../../etc/passwd\" names a file "
                  "of the player's folder, not of the game's data",
                  -1},
        ChainCase{"ClimbsOut", "data/../outside.lev", 0, false, "",
                  "Failed to load level data/../outside.lev: \"data/../outside.lev\" climbs out of the "
                  "game's data (\"..\")",
                  -1},
        ChainCase{"OutsideTheData", "outside.lev", 0, false, "",
                  "Failed to load level outside.lev: \"outside.lev\" lies outside the game's data folder "
                  "(\"data/\")",
                  -1},
        ChainCase{"NotWrittenPlainly", "data/levels/./p.lev", 0, false, "",
                  "Failed to load level data/levels/./p.lev: \"data/levels/./p.lev\" is not written "
                  "plainly: the game's data knows it as \"data/levels/p.lev\"",
                  -1},
        ChainCase{"NotALevel", "data/levels/notes.txt", 0, false, "",
                  "Failed to load level data/levels/notes.txt: not a level file (\".lev\")", -1}),
    [](const ::testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.name); });

// The package finds a name whatever the case of its letters: another spelling of a level that
// the list names already is that level, not another copy of it.
TEST_F(ChainTest, SpellingsOfALevelInThePackageAreOneLevel) {
  // Packs just the two levels that this chain needs, each under the path it has on disk.
  ASSERT_EQ(WritePackage("data.bin",
                         {{"data/levels/p.lev", "data/levels/p.lev"},
                          {"data/levels/end999.lev", "data/levels/end999.lev"}},
                         kPackMultiplier, kPackageSeed),
            "");
  // Replaces the engine from SetUp, so the variables for the chain have to be set after this call.
  UseEngine(FileSystemPackage::TryOpen("data.bin", kPackageSeed).release());
  ASSERT_TRUE(theEngine->GetFileSystem());
  theEngine->SetVariable("NEXT_LEVEL", std::string("data/levels/p.lev|a;data/Levels/P.lev|b;data/levels/end999.lev"));
  // The order counts entries as the list is written. The two spellings load one level, yet
  // end999.lev is still number 2; counted by distinct levels, 2 would be out of range.
  theEngine->SetVariable("PRIMARY_ORDER", 2);
  std::string err;
  EXPECT_TRUE(RunCaptured(err)) << err;
  EXPECT_EQ(theEngine->GetVariableS("trace"), "load:p load:e end:e ");
}

// The quit event is queued before Run starts. The base level is still loaded, as "load:p" shows,
// and the chain then ends as a success, with its levels unloaded and no state stored.
TEST_F(ChainTest, ClosingTheWindowEndsTheChain) {
  theEngine->SetVariable("NEXT_LEVEL", std::string("data/levels/p.lev"));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  std::string err;
  EXPECT_TRUE(RunCaptured(err));
  EXPECT_EQ(theEngine->GetVariableS("trace"), "load:p ");
  EXPECT_TRUE(theEngine->GetLevels()->Empty());
  EXPECT_FALSE(theEngine->IsDefined("LAST_STATE"));
}

// What a level writes into the engine's initial state dictionaries while it loads is meant for
// the next level, whether that level is loaded afresh or kept from the cycle before.
TEST_F(ChainTest, InitialStateGoesToTheNextBaseLevel) {
  struct Case {
    const char* name;
    const char* next;
    int primary;
    std::vector<std::pair<const char*, Json::Value>> levels;
    std::vector<std::string> log;
  };
  // Builds the fields of one level: `after` is how long it waits before it ends with `state`,
  // `next` the list it asks for and `hand` the value it passes on.
  auto ender = [](const char* tag, int after, int state, const char* next, int hand) {
    Json::Value v;
    v["tag"] = tag;
    v["after"] = after;
    v["state"] = state;
    v["next"] = next;
    v["hand"] = hand;
    v["reset"] = true;  // what the level shows comes from its snapshot
    return v;
  };
  // In "kept", k waits for 4 and g for 2, so g ends the first cycle as its base and k is still
  // waiting when it becomes the base of the second. Its log has one "load k", yet it sees the 7
  // that g handed on.
  const Case cases[] = {
      {"fresh",
       "data/levels/giver.lev",
       0,
       {{"data/levels/giver.lev", ender("giver", 2, 1, "data/levels/taker.lev", 7)},
        {"data/levels/taker.lev", ender("taker", 2, 999, "", 0)}},
       {"load giver", "end giver local=0 global=0 last=0", "load taker",
        "end taker local=7 global=7 last=1"}},
      {"kept",
       "data/levels/k.lev;data/levels/g.lev",
       1,
       {{"data/levels/k.lev", ender("k", 4, 999, "", 0)},
        {"data/levels/g.lev", ender("g", 2, 1, "&data/levels/k.lev", 7)}},
       {"load k", "load g", "end g local=0 global=0 last=0", "end k local=7 global=7 last=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& l : c.levels) WriteEnderLevel(l.first, l.second);
    EnderLog().clear();
    // Both cases use one engine. The first leaves 1 in "LAST_STATE", while the second expects its
    // first level to see last=0.
    theEngine->Clear();
    theEngine->SetVariable("NEXT_LEVEL", std::string(c.next));
    theEngine->SetVariable("PRIMARY_ORDER", c.primary);
    EXPECT_TRUE(Zarnith::Run());
    EXPECT_EQ(EnderLog(), c.log);
    // The value has been taken out of the initial dictionary, so it cannot reach a further level,
    // and is found in the result dictionary once the chain is over.
    EXPECT_FALSE(theEngine->GetLocalStateInit()->IsDefined("handed"));
    EXPECT_EQ(theEngine->GetLocalStateRes()->GetVariableI("handed"), 7);
  }
}

// Unlike "NEXT_LEVEL", the command line may name levels outside the data folder, such as cl.lev.
// The words after -lvar and -gvar fill the local and the global state; "skipped" has no "=" and
// defines no variable.
TEST_F(ChainTest, CommandLineLevelsWithStateVariables) {
  Json::Value e;
  e["tag"] = "cl";
  e["after"] = 3;
  WriteEnderLevel("cl.lev", e);
  WriteLevelFile("side.lev", {});
  System::ParseArgs(std::vector<std::string>{"zarnith", "-level", "cl.lev|main", "side.lev", "-lvar",
                                             "handed=3", "skipped", "-gvar", "handed=-2"});
  std::string err;
  EXPECT_TRUE(RunCaptured(err)) << err;
  EXPECT_EQ(EnderLog(), (std::vector<std::string>{"load cl", "end cl local=3 global=-2 last=0"}));
  // The levels stay until the engine goes; the chain's variables are not used.
  EXPECT_EQ(theEngine->GetLevels()->GetLevels().size(), 2u);
  Level* base = theEngine->GetNamedLevel("main");
  ASSERT_NE(base, nullptr);
  // The first level given is the base and has the focus, without any "PRIMARY_ORDER".
  EXPECT_EQ(theEngine->GetFocusLevel(), base);
  EXPECT_FALSE(base->GetLocalState().IsDefined("skipped"));
  EXPECT_FALSE(theEngine->IsDefined("LAST_STATE"));
}

TEST_F(ChainTest, CommandLineFailures) {
  WriteLevelFile("side.lev", {});
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // An option word is not taken for a level, so -level followed directly by -lvar counts as having
  // none. The clash on "hud" needs the same file twice under one name.
  const Case cases[] = {
      {{"-level", "nope.lev"}, "Failed to load level nope.lev: no such file\n"},
      {{"-level", "side.lev", "nope.lev|x"}, "Failed to load level nope.lev|x: no such file\n"},
      {{"-level", "side.lev|"}, "Invalid level identifier: side.lev|\n"},
      {{"-level", "side.lev|hud", "side.lev|hud"},
       "Failed to load level side.lev|hud: name conflict: another level is named hud\n"},
      {{"-level", "-lvar", "a=1"}, "No level given with -level\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> words{"zarnith"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    System::ParseArgs(words);
    std::string err;
    EXPECT_FALSE(RunCaptured(err));
    EXPECT_THAT(err, HasSubstr(c.error));
    // The rows share an engine, and a level loaded ahead of the failing word, like side.lev in the
    // second row, could otherwise still be there in the next.
    theEngine->UnloadAllLevels();
  }
}

}  // namespace
}  // namespace Zarnith
