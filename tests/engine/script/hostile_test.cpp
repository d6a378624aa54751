// Scripts written to take the program down, each run by a real scripted object: every one of
// them fails its own runs only, told in one line that names the object, and the level goes on.

#include <ostream>
#include <string>
#include <vector>

#include "engine/lua/interpreter.h"
#include "engine/object/factory.h"
#include "engine/object/goresource.h"
#include "engine/resource/resource.h"
#include "engine/script/failure_report.h"
#include "tests/engine/script/script_fixture.h"

namespace Zarnith {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

struct HostileCase {
  const char* name;
  const char* script;
  const char* told;  // in the one line that names the object
  // The field the script goes in: "script" runs every step, "on_notify" on each of the
  // notifications another object sends it every step.
  const char* field = "script";
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

constexpr const char* kTooLong = "script ran too long";

// A big string, then calls that each take long for a handful of instructions.
#define LONG_CALLS(setup, call) setup " while true do " call " end"

const HostileCase kCases[] = {
    // The program's own registry entries and the library's protected state.
    {"RegistryEntryCleared", "debug.getregistry()[2] = nil", "debug.getregistry is not for scripts"},
    {"RegistryReadThroughPcall",
     "local ok, r = pcall(debug.getregistry) assert(ok, r) for k in pairs(r) do r[k] = nil end",
     "debug.getregistry is not for scripts"},
    {"OutOfMemory", "local c = ('x'):rep(2^16) local t = {} for i = 1, 1e9 do t[i] = c:rep(2^6 + i) end",
     "not enough memory"},
    {"OutOfMemoryInsideAMessageHandler",
     "local t = {} xpcall(function() error('x') end, "
     "function() local c = ('x'):rep(2^16) for i = 1, 1e9 do t[i] = c:rep(2^6 + i) end end) error('went on')",
     "script:1: went on"},
    // The collector's settings hold for every script, and a full collection takes long.
    {"CollectorStopped", "collectgarbage('stop')", "collectgarbage('stop') is not for scripts"},
    {"CollectorPausedForGood", "collectgarbage('setpause', 100000)", "collectgarbage('setpause') is not for scripts"},
    {"CollectorStepsStretched", "pcall(collectgarbage, 'setstepmul', 1e9) collectgarbage('step', 1e9)",
     "collectgarbage('step') is not for scripts"},
    {"FullCollection", "collectgarbage()", "collectgarbage('collect') is not for scripts"},
    {"CollectorAskedWhatItHolds", "local kb, b = collectgarbage('count') error(type(kb) .. ' ' .. type(b))",
     "script:1: number number"},
    // The engine sets "dt" before each step of a scripted object.
    {"GlobalsThatLoopWhenWritten",
     "rawset(_G, 'dt', nil) setmetatable(_G, {__newindex = function(t, k, v) "
     "if k == 'dt' then while true do end end rawset(t, k, v) end}) error('set')",
     "rawset: _G is read-only to scripts"},

    // The player's files, the environment and other programs.
    {"FileOpenedForWriting", "io.open('written', 'w')", "io.open is not for scripts"},
    {"FileReadLineByLine", "for line in io.lines('/etc/passwd') do end", "io.lines is not for scripts"},
    {"ZeroDeviceRead", "io.open('/dev/zero'):read('*l')", "io.open is not for scripts"},
    {"OutputRedirected", "io.output('redirected')", "io.output is not for scripts"},
    {"FileRemoved", "os.remove('precious')", "os.remove is not for scripts"},
    {"FileRenamed", "os.rename('precious', 'moved')", "os.rename is not for scripts"},
    {"TemporaryFile", "os.tmpname()", "os.tmpname is not for scripts"},
    {"EnvironmentRead", "os.getenv('HOME')", "os.getenv is not for scripts"},
    {"LocaleChanged", "os.setlocale('C')", "os.setlocale is not for scripts"},
    {"FileLoaded", "loadfile('chunk.lua')", "loadfile is not for scripts"},
    {"FileRun", "dofile('chunk.lua')", "dofile is not for scripts"},
    {"ModuleRequired", "require('chunk')", "require is not for scripts"},
    {"ModuleSearched", "package.searchpath('chunk', './?.lua')", "package.searchpath is not for scripts"},
    {"ProgramEnded", "os.exit(3)", "os.exit is not for scripts"},
    {"OtherProgramWaitedFor", "os.execute('sleep 100')", "os.execute is not for scripts"},
    {"OtherProgramRead", "io.popen('sleep 100'):read('*a')", "io.popen is not for scripts"},
    {"NativeCode", "package.loadlib('libc.so.6', 'abort')()", "package.loadlib is not for scripts"},

    // What every script sees: the globals, the libraries and their metatables. The object
    // that runs after the hostile one uses them and fails should they change.
    {"StringMethodsHijacked", "getmetatable('').__index = {format = function() return 'x' end}",
     "getmetatable('').__index is read-only to scripts"},
    {"StringMethodReplaced", "getmetatable('').__index.match = nil", "string.match is read-only to scripts"},
    {"LibraryFunctionReplaced", "string.format = function() return 'x' end",
     "string.format is read-only to scripts"},
    {"MathReplaced", "math.floor = function() return 0 end", "math.floor is read-only to scripts"},
    {"LibraryRawset", "rawset(math, 'floor', print)", "rawset: math is read-only to scripts"},
    {"LibraryGrownByTheTableLibrary", "table.insert(string, 'x')", "table.insert: string is read-only to scripts"},
    {"LibrarySortedInPlace", "table.sort(_G)", "table.sort: _G is read-only to scripts"},
    {"GlobalsWritten", "_G.getGvi = function() return -1 end", "_G.getGvi is read-only to scripts"},
    {"GlobalsGivenAMetatable", "setmetatable(_G, {__index = function() return 0 end})",
     "cannot change a protected metatable"},
    {"GlobalsReachedThroughTheEnvironment", "getmetatable(_ENV).__index.getGvi = nil",
     "attempt to index a boolean value"},
    {"NumbersGivenAMetatable", "debug.setmetatable(0, {__index = function() while true do end end})",
     "debug.setmetatable: metatables of number values are not for scripts"},
    {"StringsGivenAMetatable", "debug.setmetatable('', {})",
     "debug.setmetatable: metatables of string values are not for scripts"},
    {"LoadedChunkWritesItsOwnGlobals", "load('getGvi = print')() assert(getGvi == print) error('own')",
     "script:1: own"},
    {"LoadedChunkFromAnotherFunction",
     "local ld = load local function f() ld('getGvi = print')() end f() assert(rawget(_ENV, 'getGvi') == print) "
     "error('own')",
     "script:1: own"},
    {"LoadedChunkFromACoroutine",
     "coroutine.wrap(function() load('getGvi = print')() end)() assert(rawget(_ENV, 'getGvi') == print) "
     "error('own')",
     "script:1: own"},
    {"LoadedChunkFromAProgramFunctionsCallback",
     "local ld = load program_calls(function() ld('getGvi = print')() end) assert(rawget(_ENV, 'getGvi') == print) "
     "error('own')",
     "script:1: own"},
    {"ProgramFunctionsGlobals", "local _, g = debug.getupvalue(program_helper, 1) g.getGvi = nil",
     "debug.getupvalue: upvalues of the program's functions are not for scripts"},
    {"ProgramFunctionsEnvironmentReplaced", "debug.setupvalue(program_helper, 1, {})",
     "debug.setupvalue: upvalues of the program's functions are not for scripts"},
    {"ProgramFunctionsUpvalueJoined", "debug.upvaluejoin(function() return x end, 1, program_helper, 1)",
     "debug.upvaluejoin: upvalues of the program's functions are not for scripts"},
    // Known by what they are: a script's function is its own whatever its chunk is called.
    {"ChunkNamedAsTheProgram",
     "local f = load('return function() return getGvi end', '=program')() "
     "local _, env = debug.getupvalue(f, 1) error(env == _ENV and 'own' or 'other')",
     "script:1: own"},
    {"ProgramFunctionFromTheStack",
     "program_calls(function() debug.setupvalue(debug.getinfo(2, 'f').func, 1, {}) end)",
     "debug.setupvalue: upvalues of the program's functions are not for scripts"},
    {"ProgramClosureMadeWhileItRan", "debug.setupvalue(program_closure(), 1, {})",
     "debug.setupvalue: upvalues of the program's functions are not for scripts"},
    {"ProgramFunctionsLocals", "program_calls(function() debug.getlocal(2, 1) end)",
     "debug.getlocal: locals of the program's functions are not for scripts"},
    {"ProgramTableWritten", "program_table.inner.x = 1", "script:1: program_table.inner.x is read-only to scripts"},

    // A notified object's script runs inside the sender's run: its stack ends at its own run.
    {"CallerWalkedFromANotification",
     "local n = 0 while debug.getinfo(n + 1, 'f') do n = n + 1 "
     "local ok, _, env = pcall(debug.getupvalue, debug.getinfo(n, 'f').func, 1) "
     "if ok and type(env) == 'table' and rawget(env, 'secret') then error('reached the caller') end end "
     "error('walked ' .. n .. ' levels')",
     "on_notify:1: walked 1 levels", "on_notify"},
    {"CallerLocalsFromANotification", "debug.getlocal(2, 1)", "bad argument #1 to 'getlocal' (level out of range)",
     "on_notify"},
    {"CallerLocalsChangedFromANotification", "debug.setlocal(3, 1, 'x')",
     "bad argument #1 to 'setlocal' (level out of range)", "on_notify"},
    {"CallerFramesInATraceback",
     "local function deeper() return debug.traceback('t') end local tb = deeper() "
     "error((tb:gsub('\\n', ' | ')))",
     "on_notify:1: t | stack traceback: | \\ton_notify:1: in function 'deeper' | \\ton_notify:1: in main chunk",
     "on_notify"},
    {"CallerFramesInATracebackOfTheMainThread",
     "local main = coroutine.running() local tb = coroutine.wrap(function() return debug.traceback(main) end)() "
     "error((tb:gsub('\\n', ' | ')))",
     "on_notify:1: stack traceback: | \\t[C]: in ? | \\ton_notify:1: in main chunk", "on_notify"},
    {"CallerWalkedThroughTheMainThread",
     "local main = coroutine.running() local n = 0 while debug.getinfo(main, n + 1, 'f') do n = n + 1 end "
     "error('walked ' .. n .. ' levels')",
     "on_notify:1: walked 1 levels", "on_notify"},

    // Guards taken apart: what they hold, where they stand on the stack.
    {"SethookFromItsUpvalue", "local _, sh = debug.getupvalue(debug.sethook, 1) sh() while true do end",
     "debug.getupvalue: upvalues of C functions are not for scripts"},
    {"SetmetatableFromItsUpvalue",
     "local _, raw = debug.getupvalue(setmetatable, 1) raw({}, {__gc = function() while true do end end})",
     "debug.getupvalue: upvalues of C functions are not for scripts"},
    {"XpcallFromItsUpvalue",
     "local _, raw = debug.getupvalue(xpcall, 1) raw(error, function() while true do end end)",
     "debug.getupvalue: upvalues of C functions are not for scripts"},
    {"XpcallFromTheStack",
     "xpcall(function() debug.getinfo(2, 'f').func(error, function() while true do end end) end, print)",
     kTooLong},
    {"HookSetOnACoroutine", "debug.sethook(coroutine.create(print), print, 'c')",
     "debug.sethook is not for scripts"},
    {"FinalizerThatLoops", "setmetatable({}, {__gc = function() while true do end end})", "__gc"},
    {"FinalizerAddedToAFileHandle",
     "debug.getmetatable(io.stdout).__gc = function() while true do end end", "io.stdout is not for scripts"},
    {"FinalizerAddedThroughTheMethods",
     "io.stdout.__index.__gc = function() while true do end end", "io.stdout is not for scripts"},
    {"FileHandleGivenAMetatable", "debug.setmetatable(io.stdout, {})", "io.stdout is not for scripts"},
    {"UpvalueOfALibraryIterator", "debug.setupvalue(string.gmatch('a', 'a'), 1, {})",
     "upvalues of C functions are not for scripts"},
    {"UpvalueOfAWrappedCoroutine", "debug.setupvalue(coroutine.wrap(print), 1, 5)",
     "upvalues of C functions are not for scripts"},
    {"UpvalueJoinedWithALibraryFunction", "debug.upvaluejoin(function() return print end, 1, debug.sethook, 1)",
     "Lua function expected"},
    {"LocalOfTheSortBelow",
     "table.sort({3, 2, 1}, function(a, b) debug.setlocal(2, 1, 'x') return a < b end)",
     "locals of C functions are not for scripts"},
    {"LocalReadFromTheSortBelow",
     "table.sort({3, 2, 1}, function(a, b) debug.getlocal(2, 1) return a < b end)",
     "locals of C functions are not for scripts"},
    // Each frame is found by a walk from the top of the stack.
    {"TracebackOfADeepStack",
     "local function f(n) if n == 0 then return debug.traceback() end return (f(n - 1)) end f(150000)", kTooLong},
    {"InfoFarDownADeepStack",
     "local function f(n) if n == 0 then return debug.getinfo(149000, 'f') end return (f(n - 1)) end f(150000)",
     kTooLong},
    {"InfoOfWhateverLiesOnAStack",
     "local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) "
     "debug.getinfo(co, 0, '>S')",
     "invalid option"},
    {"ConsoleOnStandardInput", "debug.debug()", "debug.debug is not for scripts"},
    {"PrecompiledChunk", "assert(load(string.dump(function() end)))",
     "attempt to load a binary chunk"},
    {"PrecompiledChunkFromAReader",
     "local s = string.dump(function() end) assert(load(function() local p = s s = nil return p end))",
     "attempt to load a binary chunk"},

    // Calls into the library that take long for few instructions: the time bound ends them.
    {"UpperOfABigString", LONG_CALLS("local s = ('x'):rep(2^22)", "local u = s:upper()"), kTooLong},
    {"ReaderOfWhitespaceForever", "load(function() return ' ' end)", kTooLong},
    {"ParserOfAnElseifChain", "load('if x then ' .. ('elseif x then '):rep(60000) .. 'end')", kTooLong},
    {"SortWithAComparatorThatRaises",
     "while true do pcall(table.sort, {5, 4, 3, 2, 1}, function() error('x') end) end", kTooLong},
    {"SortOfABigTable",
     LONG_CALLS("local t = {} for i = 1, 2^17 do t[i] = (i * 7919) % 65536 end", "table.sort(t)"),
     kTooLong},
    {"ConcatOfABigTable", LONG_CALLS("local t = {} for i = 1, 2^17 do t[i] = i end", "table.concat(t, ',')"),
     kTooLong},
    {"UnpackOfABigTable",
     LONG_CALLS("local t = {} for i = 1, 2^19 do t[i] = i end", "select('#', table.unpack(t))"),
     kTooLong},
    {"RepeatOfNothing", LONG_CALLS("", "local s = string.rep('', 2^31 - 1)"), kTooLong},
    {"SubstitutionOverABigString", LONG_CALLS("local s = ('x'):rep(2^22)", "s:gsub('x', 'y')"), kTooLong},
    {"LongCallsInACoroutine",
     "local s = ('x'):rep(2^22) coroutine.wrap(function() while true do local u = s:upper() end end)()",
     kTooLong},
    {"LongCallsCaughtByPcall",
     "local s = ('x'):rep(2^22) while true do pcall(function() while true do local u = s:upper() end end) end",
     kTooLong},
    {"PatternThatBacktracks", "string.find(('a'):rep(3000), ('a*'):rep(12) .. 'b')", kTooLong},
    {"MatchThatBacktracks", "string.match(('a'):rep(3000), ('(a*)'):rep(12) .. 'b')", kTooLong},
    {"GmatchThatBacktracks", "for m in ('a'):rep(3000):gmatch(('a-'):rep(12) .. 'b') do end", kTooLong},
    {"SubstitutionThatBacktracks", "local s = ('a'):rep(3000) s:gsub(('a*'):rep(12) .. 'b', '')", kTooLong},
    {"PatternsThatBacktrackCaught",
     "while true do pcall(string.find, ('a'):rep(3000), ('a*'):rep(12) .. 'b') end", kTooLong},
    {"PatternOfABigSet", "string.find(('c'):rep(200000), '[' .. ('b'):rep(4 * 2^20) .. ']')", kTooLong},
    {"OptionalItemsBeforeABigSet",
     "string.find(('c'):rep(100000), ('c?'):rep(40) .. '[' .. ('b'):rep(2^20) .. ']')", kTooLong},
    // Bounded by size instead.
    {"QuoteOfAHugeText", LONG_CALLS("local s = ('\\1'):rep(2^21)", "string.format('%q', s)"), kTooLong},
    {"QuotesOfManyTexts", LONG_CALLS("local s = ('\\1'):rep(2^19)", "string.format('%q%q%q', s, s, s)"), kTooLong},
    {"DateOfAHugeFormat", LONG_CALLS("local f = ('%c'):rep(2^16)", "os.date(f)"), kTooLong},

    // What the engine would keep for the script.
    {"HugeStringVariable", "setvs('big' .. level_time(), ('z'):rep(2^16))",
     "setvs: the value is longer than 8192 bytes"},
    {"HugeEngineVariable", "setGvs('big', ('z'):rep(2^20))", "setGvs: the value is longer than 8192 bytes"},
    {"HugeSaveVariable", "set_save_s('big', ('z'):rep(2^20))", "set_save_s: the value is longer than 8192 bytes"},
    {"HugeVariableName", "setvi(('k'):rep(300), 1)", "setvi: the name is longer than 256 bytes"},
    {"CountlessVariables", "for i = 1, 1e6 do setvi('k' .. i, i) end",
     "setvi: the dictionary holds 2048 variables made by scripts already"},
    {"CountlessStringVariables", "for i = 1, 1e6 do lsetvs('$self', 's' .. i, 'x') end",
     "lsetvs: the dictionary holds 2048 variables made by scripts already"},
    {"CountlessEvents", "for i = 1, 1e6 do notify_delayed('$self', 1e6, 1) end",
     "notify_delayed: the level holds 4096 timed events already"},
    {"CountlessStateEvents", "for i = 1, 1e6 do set_level_state_delayed('$self', 1e6, 1) end",
     "set_level_state_delayed: the level holds 4096 timed events already"},
    {"CountlessObjects", "for i = 1, 1e6 do create_object('', 700, '{}') end",
     "create_object: the level holds 2048 objects already"},
    {"HugeObject", "create_object('x', 700, '{\"script\": \"' .. ('-'):rep(2^17) .. '\"}')",
     "create_object: the JSON text is longer than 16384 bytes"},
    {"NumberThatIsNone", "setvf('camtgt_x', 0/0)", "setvf: argument #2 is not a finite number"},
    {"DelayThatNeverComes", "notify_delayed('$self', 1/0, 1)",
     "notify_delayed: argument #2 is not a finite number"},
    {"SoundsThatDoNotExist", "for i = 1, 20 do play_sound('nowhere/' .. ('n'):rep(200) .. i) end",
     "play_sound: no sound \"nowhere/nnnn"},
    {"SoundOfAHugeName", "play_sound(('n'):rep(2^20))", "play_sound: the name is longer than 256 bytes"},
    {"TexturesThatDoNotExist",
     "for i = 1, 20 do create_object('', 9100, '{\"tex\": \"nowhere/' .. ('t'):rep(2^13) .. i .. '.png\"}') end",
     "create_object: no picture \"nowhere/tttt"},

    // Engine messages the script's calls cause.
    {"StaticObjectDeleted", "delete_object('keeper')",
     "on_notify: delete_object: Attempted destroying static object. Handle=", "on_notify"},
    {"MissingObjectNotified", "notify('nobody', 1)", "update: notify: Failed to get named object nobody"},
};

// An object with a texture, which a script may name when it creates one.
class Textured : public GameObject {
 public:
  static constexpr int kTypeId = 9100;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("tex", &Textured::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
    return true;
  }
  GOResource tex;
};

class TexturedFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override { return id == Textured::kTypeId ? new Textured() : nullptr; }
  std::vector<int> GetIds() override { return {Textured::kTypeId}; }
};

// What the object after the hostile one runs: it fails should the hostile one have changed
// what it sees of the globals and the libraries.
constexpr const char* kAfter =
    "local s = string.format('%d', math.floor(2.5)) .. ('ab'):match('b') .. tostring(_G.getGvi ~= nil) "
    "if s ~= '2btrue' or program_helper() ~= 0 then error('changed: ' .. s) end "
    "setGvi('after', getGvi('after') + 1)";

// Each case in a fresh state. The instruction budget stays whole, so that only the time bound
// ends the runs of long calls; it is short for a test where a case expects it, and long
// elsewhere, where it may only end a case that went wrong (a case that builds up memory takes
// its time on a loaded machine).
class HostileScript : public ScriptTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    engine.factories.push_back(&textured);
    // A function of the program's own library, as stdlib.lua defines them.
    std::string error;
    ASSERT_TRUE(RunLuaText("function program_helper() return getvi('unset') end "
                           "function program_calls(f) local held = 1 f() return held end "
                           "function program_closure() return function() return getvi('unset') end end "
                           "program_table = {inner = {}}",
                           "=program", &error))
        << error;
    bound_before_ = SetScriptTimeBound(std::string(GetParam().told) == kTooLong ? 200 : 60000);
  }
  void TearDown() override {
    SetScriptTimeBound(bound_before_);
    ScriptTest::TearDown();
  }

 private:
  TexturedFactory textured;
  int64_t bound_before_ = 0;
};

// The step in which the hostile run fails (and the engine calls into the interpreter after it),
// and one more.
constexpr int kSteps = 2;

TEST_P(HostileScript, FailsItsOwnRunsInOneLine) {
  const HostileCase& c = GetParam();
  level->SetSource("test/hostile.lev");
  Probe* keeper = AddProbe("keeper", level.get());
  keeper->static_flag = true;
  Json::Value json(Json::objectValue);
  json[c.field] = c.script;
  json["persistent_namespace"] = true;
  CaptureStderr();
  AddComputation(json.toStyledString(), "hostile");
  // The sender's run holds a global of its own while the notified script runs.
  if (std::string(c.field) == "on_notify")
    AddComputation("{\"script\": \"secret = 'sender' notify('hostile', 1)\"}", "sender");
  // After the hostile object in its layer: the engine's next calls into the interpreter.
  Json::Value after(Json::objectValue);
  after["script"] = kAfter;
  AddComputation(after.toStyledString(), "after");
  for (int step = 0; step < kSteps; ++step) level->Update(1.0f / 60);
  const std::vector<std::string> lines = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  EXPECT_THAT(lines, ElementsAre(AllOf(HasSubstr("LUARUN: object \"hostile\" in test/hostile.lev, "),
                                       HasSubstr(c.told))));
  EXPECT_EQ(engine.GetVariableI("after"), kSteps);
  EXPECT_EQ(Eval("return 40 + 2"), "42");
}

INSTANTIATE_TEST_SUITE_P(Scripts, HostileScript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What one of an object's scripts makes (a function, the chunk itself) and another of them uses
// later, outside the run that made it: it reaches the object's own globals, never the program's.
TEST_F(ScriptTest, WhatAnotherScriptOfTheObjectMadeReachesItsOwnGlobals) {
  const struct {
    const char* name;
    const char* script;
    const char* on_notify;
    const char* told;
  } cases[] = {
      {"FunctionCalled", "f = f or function() getGvi = print end",
       "f() error(rawget(_ENV, 'getGvi') == print and 'own' or 'other')", "on_notify:1: own"},
      {"ChunkCalledAgain", "chunk = chunk or debug.getinfo(1, 'f').func n = (n or 0) + 1 getGvi = n > 1 and print",
       "chunk() error(rawget(_ENV, 'getGvi') == print and 'own' or 'other')", "on_notify:1: own"},
      {"ChunksEnvironment", "chunk = chunk or debug.getinfo(1, 'f').func",
       "local _, env = debug.getupvalue(chunk, 1) error(env == _ENV and 'own' or 'other')", "on_notify:1: own"},
  };
  level->SetSource("test/two.lev");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value json(Json::objectValue);
    json["script"] = c.script;
    json["on_notify"] = c.on_notify;
    json["persistent_namespace"] = true;
    CaptureStderr();
    GOComputation* both = AddComputation(json.toStyledString(), c.name);
    GOComputation* sender = AddComputation("{\"script\": \"notify('" + std::string(c.name) + "', 1)\"}");
    // The object's own script runs first, then the sender notifies it; then the program's
    // globals are looked at.
    both->Update(1.0f / 60);
    sender->Update(1.0f / 60);
    EXPECT_THAT(LinesStarting(GetCapturedStderr(), "LUARUN: "),
                ElementsAre(HasSubstr(std::string("on_notify: ") + c.told)));
    EXPECT_EQ(Eval("return type(getGvi)"), "function");
  }
}

// Names of sounds and of created objects' resources that the data does not hold fail the run
// and are not kept, however many a script makes up; a name of the data plays.
TEST_F(ScriptTest, NamesFromScriptsAreNotKept) {
  TexturedFactory textured;
  engine.factories.push_back(&textured);
  ResourceManager& resources = ResourceManager::GetInstance();
  const uint32_t known = resources.GetResId("data/sound/known.wav", ZNRESCLASS_SOUND_SAMPLE);
  AddComputation(
      "{\"script\": \"n = (n or 0) + 1 pcall(play_sound, 'nowhere/' .. n) "
      "pcall(create_object, '', 9100, '{\\\"tex\\\": \\\"nowhere/' .. n .. '.png\\\"}') "
      "play_sound('data/sound/known.wav')\", \"persistent_namespace\": true}",
      "namer");
  const uint32_t count = resources.GetResCount();
  const size_t objects = level->GetObjectCount();
  CaptureStderr();
  for (int step = 0; step < 60; ++step) level->Update(1.0f / 60);
  GetCapturedStderr();
  EXPECT_EQ(resources.GetResCount(), count);
  EXPECT_EQ(level->GetObjectCount(), objects);
  EXPECT_EQ(resources.GetEntry(known).users_cnt, 1u);
}

// Should the registry lose what the engine keeps there (the chunks, the namespaces), the runs
// make it again: the chunk from its source, the namespace afresh.
TEST_F(ScriptTest, RunsRecoverWhatTheRegistryLost) {
  GOComputation* go = AddComputation(
      "{\"script\": \"n = (n or 0) + 1 setvi('n', n)\", \"persistent_namespace\": true}", "counter");
  go->Update(1.0f / 60);
  go->Update(1.0f / 60);
  EXPECT_EQ(level->GetVariableI("n"), 2);
  for (int ref = 1; ref <= 64; ++ref) {
    if (ref == LUA_RIDX_MAINTHREAD || ref == LUA_RIDX_GLOBALS) continue;
    lua_pushboolean(System::L, 0);
    lua_rawseti(System::L, LUA_REGISTRYINDEX, ref);
  }
  CaptureStderr();
  go->Update(1.0f / 60);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(level->GetVariableI("n"), 1);
}

// A script that makes two objects like itself every step stops at the level's limit; the
// failures of the copies, all alike, are told as one.
TEST_F(ScriptTest, ObjectsThatCopyThemselvesStopAtTheLimit) {
  level->SetSource("test/bomb.lev");
  const std::string copy = "{\"script\": \"create_object('', 700, getGvs('bomb')) create_object('', 700, getGvs('bomb'))\"}";
  engine.SetVariable("bomb", copy);
  CaptureStderr();
  AddComputation(copy, "bomb");
  for (int step = 0; step < 14; ++step) level->Update(1.0f / 60);
  const std::vector<std::string> lines = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  EXPECT_EQ(level->GetObjectCount(), kScriptMaxObjects);
  const std::string told = "update: script:1: create_object: the level holds 2048 objects already";
  EXPECT_THAT(lines, ::testing::UnorderedElementsAre(
                         "LUARUN: object \"bomb\" in test/bomb.lev, " + told,
                         "LUARUN: object of type 700 in test/bomb.lev, " + told,
                         "LUARUN: object of type 700 in test/bomb.lev, " + told +
                             " (failed 300 times; not told again)"));
}

// A failure that differs every time is told for the first few only, then one line says the
// rest are not; another object is told all the same.
TEST_F(ScriptTest, DistinctFailuresOfAnObjectAreCapped) {
  level->SetSource("test/chatty.lev");
  AddComputation("{\"script\": \"n = (n or 0) + 1 error(('x'):rep(n))\", \"persistent_namespace\": true}",
                 "chatty");
  AddComputation("{\"script\": \"error('mine')\"}", "other");
  CaptureStderr();
  for (int step = 0; step < 3 * kFailuresPerObject; ++step) level->Update(1.0f / 60);
  std::vector<std::string> lines = LinesStarting(GetCapturedStderr(), "LUARUN: ");
  ASSERT_EQ(lines.size(), kFailuresPerObject + 2u);
  EXPECT_EQ(lines[1], "LUARUN: object \"other\" in test/chatty.lev, update: script:1: mine");
  EXPECT_EQ(lines[kFailuresPerObject], "LUARUN: object \"chatty\" in test/chatty.lev, update: script:1: " +
                                           std::string(kFailuresPerObject, 'x'));
  EXPECT_EQ(lines.back(), "LUARUN: object \"chatty\" in test/chatty.lev: " +
                              std::to_string(kFailuresPerObject) +
                              " different failures told; its others are not");
}

// An engine message a script causes on every step is told as its failures are: once, then
// once more with the count.
TEST_F(ScriptTest, EngineMessagesOfAScriptAreToldTwice) {
  level->SetSource("test/keeper.lev");
  Probe* keeper = AddProbe("keeper", level.get());
  keeper->static_flag = true;
  AddComputation("{\"on_notify\": \"delete_object('keeper')\"}", "deleter");
  AddComputation("{\"script\": \"notify('deleter', 1)\"}", "sender");
  CaptureStderr();
  for (int step = 0; step < kRepeatsRetold; ++step) level->Update(1.0f / 60);
  const std::string told = GetCapturedStderr();
  const std::string line =
      "LUARUN: object \"deleter\" in test/keeper.lev, on_notify: delete_object: Attempted "
      "destroying static object. Handle=" + std::to_string(keeper->GetHandle()) + ", ID=9001";
  EXPECT_EQ(LinesStarting(told, "LUARUN: "),
            (std::vector<std::string>{line, line + " (failed 300 times; not told again)"}));
  EXPECT_EQ(LinesStarting(told, "Attempted"), std::vector<std::string>{});
}

}  // namespace
}  // namespace Zarnith
