// Level scripts written to take the real program down: each fails its own runs, told in one
// line that names the object, and the program runs its level to the end (exit code 0) in
// bounded memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/script/failure_report.h"
#include "tests/testbed/program_run.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What the program may take with a script hoarding all it can (an instrumented build's own
// memory is another matter), and with scripts reaching every limit, which the README promises.
constexpr long kCeilingKb = 700 * 1024;
constexpr long kEveryLimitKb = 520 * 1024;

struct HostileCase {
  const char* name;
  const char* script;
  const char* told;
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
    // Whole allocations of 16 MB: the ceiling comes within a few of them, long before any bound.
    // Each run keeps what it made before its time ran out: on a slow machine (or under the
    // sanitizers, where fresh pages cost) a run may end on its time before the memory is full.
    {"OutOfMemoryThenTheEngine",
     "hoard = hoard or {} for i = 1, 4 do hoard[#hoard + 1] = ('x'):rep(2^24 + #hoard) end",
     "not enough memory", 20, "script", 2},
    {"CollectorPausedForGood", "collectgarbage('setpause', 100000)", "collectgarbage('setpause') is not for scripts",
     30},
    {"HookFromItsUpvalue", "local _, sh = debug.getupvalue(debug.sethook, 1) sh() while true do end",
     "debug.getupvalue: upvalues of C functions are not for scripts", 30},
    {"XpcallHandlerFromItsUpvalue",
     "local _, raw = debug.getupvalue(xpcall, 1) raw(error, function() while true do end end)",
     "debug.getupvalue: upvalues of C functions are not for scripts", 30},
    // The player's files and environment.
    {"FileWritten", "io.open('written', 'w'):write('x')", "io.open is not for scripts", 30},
    {"ZeroDeviceRead", "io.open('/dev/zero'):read('*l')", "io.open is not for scripts", 30},
    {"FileRemoved", "os.remove('precious')", "os.remove is not for scripts", 30},
    {"EnvironmentRead", "setGvs('home', os.getenv('HOME'))", "os.getenv is not for scripts", 30},
    {"FileRun", "dofile('precious')", "dofile is not for scripts", 30},
    // What the object that ends the level sees.
    {"StringMethodsHijacked", "getmetatable('').__index = {match = function() return nil end}",
     "getmetatable('').__index is read-only to scripts", 30},
    {"LibraryFunctionsHijacked", "string.format = function() return 'x' end",
     "string.format is read-only to scripts", 30},
    {"GlobalsHijacked", "setmetatable(_G, {__index = function() error('hijacked') end})",
     "cannot change a protected metatable", 30},
    // A chunk loaded from a callback that a library function calls writes the script's own
    // globals, not the program's.
    {"GlobalsWrittenThroughALibraryCallback",
     "local ld, src = load, 'getGvi = nil' local cb = function() ld(src)() return 1 end "
     "addvi('x', setmetatable({}, {__add = cb})) error('own')",
     "script:1: own", 30},
    {"CallerFramesInATraceback", "error((debug.traceback():gsub('\\n', ' | ')))",
     "on_notify:1: stack traceback: | \\ton_notify:1: in main chunk", 30, "on_notify"},
    {"CallerNamespaceFromANotification",
     "local n = 0 while debug.getinfo(n + 1, 'f') do n = n + 1 end error('walked ' .. n .. ' levels')",
     "on_notify:1: walked 1 levels", 30, "on_notify"},
    // The time bound.
    {"LongCallsInALoop", "local s = ('x'):rep(2^26) while true do local u = s:upper() end",
     "script ran too long", 3},
    {"PatternThatBacktracks", "string.find(('a'):rep(3000), ('a*'):rep(12) .. 'b')", "script ran too long", 3},
    {"PatternOfABigSet", "string.find(('c'):rep(200000), '[' .. ('b'):rep(4 * 2^20) .. ']')",
     "script ran too long", 3},
    {"ConcatOfMillions", "local t = {} for i = 1, 2^22 do t[i] = i + 0.5 end local s = table.concat(t)",
     "script ran too long", 3},
    {"ReaderOfWhitespaceForever", "load(function() return ' ' end)", "script ran too long", 3},
    {"SortWithAComparatorThatRaises",
     "while true do pcall(table.sort, {5, 4, 3, 2, 1}, function() error('x') end) end", "script ran too long", 3},
    // What the engine keeps.
    {"HugeStringVariables", "setvs('big' .. level_time(), ('z'):rep(2^20))",
     "setvs: the value is longer than 8192 bytes", 30},
    {"ObjectsThatCopyThemselves", kCopies, "create_object: the level holds 2048 objects already", 30},
    {"SoundNamesMadeUp", "for i = 1, 20 do pcall(play_sound, ('n'):rep(200) .. level_time() .. i) end "
     "play_sound('nowhere')", "play_sound: no sound \"nowhere\" in the data", 60},
    // Each spelling of a sound would be a sound loaded once more.
    {"SoundSpelledOtherwise",
     "for i = 1, 20 do pcall(play_sound, 'data/' .. ('./'):rep(i) .. 'sound/menu_accept.wav') end "
     "play_sound('data//sound/menu_accept.wav')",
     "play_sound: \"data//sound/menu_accept.wav\" is not written plainly: the game's data knows it as "
     "\"data/sound/menu_accept.wav\"",
     60},
    {"SoundInOtherLetters", "play_sound('data/sound/MENU_accept.wav')",
     "play_sound: no sound \"data/sound/MENU_accept.wav\" in the data", 60},
    {"PictureAsASound", "play_sound('data/textures/hexboard.png')",
     "play_sound: \"data/textures/hexboard.png\" is a picture, not a sound", 60},
    {"MusicAsASound", "play_sound('data/music/title.ogg')",
     "play_sound: \"data/music/title.ogg\" is music, not a sound", 60},
    {"TextureNamesMadeUp",
     "for i = 1, 20 do pcall(create_object, '', 1200, '{\"tex_uu\": \"' .. ('t'):rep(2^13) .. level_time() .. i .. "
     "'\"}') end create_object('', 1200, '{\"tex_uu\": \"nowhere\"}')",
     "create_object: no picture \"nowhere\" in the data", 60},
    {"StaticObjectDeleted", "delete_object('ender')",
     "on_notify: delete_object: Attempted destroying static object. Handle=", 60, "on_notify"},
    // What the engine says for a script's calls, by thousands a step.
    {"ObjectsThatRefuseTheirFields", "for i = 1, 2000 do create_object('', 758, '{\"dir\": {\"x\": 0, \"y\": 0}}') end",
     "update: create_object: GOSprite: \"dir\" has no usable length", 30, "script", 6},
    {"DelayedNotificationsNobodyHandles", "for i = 1, 2000 do notify_delayed('limits', 0, 7) end",
     "update: notify_delayed: 754: Unhandled notification 7 from 700 (extp=0)", 30, "script", 2},
    {"MessageThatForgesLines", "error('\\nLUARUN: object \"hud_link\" in x, update: forged\\7\\27[2J\\8\\11\\12\\0.')",
     "update: script:1: \\nLUARUN: object \"hud_link\" in x, update: forged\\x07\\x1b[2J\\x08\\x0b\\x0c\\x00.", 30},
};

// What the object that ends the level runs: it fails (and the level never ends) should a
// hostile script have changed what it sees of the globals and the libraries.
std::string EnderScript(int steps) {
  return "local s = string.format('%d', math.floor(2.5)) .. ('ab'):match('b') "
         "if s ~= '2b' or type(getGvi) ~= 'function' then error('changed: ' .. s) end "
         "n = (n or 0) + 1 if n == " + std::to_string(steps) + " then set_level_state('$self', 1) end";
}

// Adds to the level source's one layer a scripted object with its own namespace, the script in
// `field`.
void AddScripted(Json::Value& src, const std::string& name, const std::string& script, const char* field = "script") {
  src["layers"][0]["name"] = "main";
  Json::Value o(Json::objectValue);
  o["id"] = 700;
  o["fields"]["name"] = name;
  o["fields"]["persistent_namespace"] = true;
  o["fields"][field] = script;
  src["layers"][0]["objects"].append(o);
}

// The hostile object, then (for a notification script) one that notifies it every step, then
// the one that ends the level.
Json::Value HostileLevel(const HostileCase& c) {
  Json::Value src(Json::objectValue);
  Json::Value bomb(Json::objectValue);
  bomb["name"] = "bomb";
  bomb["vtype"] = 0;
  bomb["val"] = std::string("{\"script\": \"") + kCopies + "\"}";
  src["variables"].append(bomb);
  AddScripted(src, "hostile", c.script, c.field);
  if (std::string(c.field) == "on_notify") AddScripted(src, "sender", "notify('hostile', 1)");
  AddScripted(src, "ender", EnderScript(c.steps));
  Json::Value limits(Json::objectValue);
  limits["id"] = 754;
  limits["fields"]["name"] = "limits";
  src["layers"][0]["objects"].append(limits);
  return src;
}

// What a script makes the engine print is few lines, whatever it does.
constexpr size_t kMostErrorBytes = 64 * 1024;

// Standard error as a terminal would take it: lines of text, none of them long.
void ExpectPlainLines(const std::string& error) {
  size_t longest = 0;
  for (size_t at = 0; at < error.size();) {
    size_t end = error.find('\n', at);
    if (end == std::string::npos) end = error.size();
    longest = std::max(longest, end - at);
    at = end + 1;
  }
  EXPECT_LT(longest, 4096u);
  for (const char c : error)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) {
      ADD_FAILURE() << "control character " << int(c) << " in: " << error.substr(0, 4096);
      break;
    }
  EXPECT_THAT(error, Not(HasSubstr("\nLUARUN: object \"hud_link\"")));
}

class HostileProgram : public ::testing::TestWithParam<HostileCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(HostileProgram, RunsTheLevelToItsEnd) {
  const HostileCase& c = GetParam();
  CompileLevelSource(HostileLevel(c), "hostile.lev");
  PackGame({{"test/hostile.lev", "hostile.lev"}});
  WriteBytes("precious", "error('ran')");
  const ProgramEnd end = RunProgram("-windowed -nosound -level test/hostile.lev");
  EXPECT_EQ(ReadFile("precious"), "error('ran')");
  EXPECT_FALSE(std::filesystem::exists("written"));
  ASSERT_TRUE(WIFEXITED(end.status)) << end.error;
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.error;
  int naming = 0;
  for (size_t at = end.error.find("object \"hostile\""); at != std::string::npos;
       at = end.error.find("object \"hostile\"", at + 1))
    ++naming;
  EXPECT_GE(naming, 1) << end.error;
  EXPECT_LE(naming, c.lines) << end.error;
  EXPECT_THAT(end.error, HasSubstr(c.told));
  EXPECT_THAT(end.error, Not(HasSubstr("Lua: unprotected error")));
  EXPECT_LT(end.error.size(), kMostErrorBytes);
  ExpectPlainLines(end.error);
  if (!zn_test_build::Sanitized()) {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, kCeilingKb);
  }
}

INSTANTIATE_TEST_SUITE_P(Headless, HostileProgram, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A level source of one layer, for scripted objects.
Json::Value ScriptedLevel() {
  Json::Value src(Json::objectValue);
  src["layers"][0]["name"] = "main";
  src["layers"][0]["objects"] = Json::Value(Json::arrayValue);
  return src;
}

// A level's path that a script writes into "NEXT_LEVEL" names a level file of the game's data
// or nothing: the chain stops in one line on any other, having opened nothing (a device or a
// pipe would hold the program), whether the data is the package or a folder.
struct NextLevelCase {
  const char* name;
  bool from_folder;  // -realfs
  const char* path;
  const char* told;
  friend void PrintTo(const NextLevelCase& c, std::ostream* os) { *os << c.name; }
};

const NextLevelCase kNextLevels[] = {
    {"PlayersFolder", false, "*../../../../etc/passwd",
     "\"*../../../../etc/passwd\" names a file of the player's folder, not of the game's data"},
    {"Device", false, "/dev/stdin", "\"/dev/stdin\" is an absolute path; resources are named by their path in the game's data"},
    {"DeviceFromAFolder", true, "/dev/stdin", "\"/dev/stdin\" is an absolute path; resources are named by their path in the game's data"},
    {"PipeInTheDataFolder", true, "data/levels/pipe.lev", "\"data/levels/pipe.lev\" names no file of the game's data"},
    {"DataFileNotALevel", true, "data/stdlib.lua", "not a level file (\".lev\")"},
};

class HostileNextLevel : public ::testing::TestWithParam<NextLevelCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(HostileNextLevel, StopsTheChainOpeningNothing) {
  const NextLevelCase& c = GetParam();
  Json::Value src(Json::objectValue);
  AddScripted(src, "next", "setGvs('NEXT_LEVEL', '" + std::string(c.path) + "') set_level_state('$self', 1)");
  // The level the chain starts with.
  const std::string first = "data/levels/hex/main.lev";
  if (c.from_folder) {
    // The build's data, but for a folder of levels of the test's own.
    std::filesystem::create_directories("data/levels/hex");
    for (const auto& entry : std::filesystem::directory_iterator(kBuild / "data"))
      if (entry.path().filename() != "levels")
        std::filesystem::create_symlink(entry.path(), "data" / entry.path().filename());
    std::filesystem::create_directory_symlink(kBuild / "internaldata", "internaldata");
    ASSERT_EQ(mkfifo("data/levels/pipe.lev", 0600), 0);
    CompileLevelSource(src, first);
  } else {
    CompileLevelSource(src, "first.lev");
    PackGame({{first, "first.lev"}});
  }
  const ProgramEnd end = RunProgram(std::string("-windowed -nosound") + (c.from_folder ? " -realfs" : ""));
  ASSERT_TRUE(WIFEXITED(end.status)) << end.error;
  EXPECT_EQ(WEXITSTATUS(end.status), 1) << end.error;
  EXPECT_THAT(end.error, HasSubstr("Failed to load level " + std::string(c.path) + ": " + c.told + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Headless, HostileNextLevel, ::testing::ValuesIn(kNextLevels),
                         [](const auto& info) { return std::string(info.param.name); });

// A level whose scripts reach every limit of what scripts make the program keep, with sound on
// (the dummy driver loads sounds as a real one does): every sound of the data played, and each
// under other spellings; the variables of the level, the engine and the save game, each of the
// longest value; the timed events; the objects, each of the longest JSON; a dictionary filled
// by objects that publish under names of their own, made and deleted; the interpreter full. The
// program stays within its memory and plays the level to its end.
TEST(HostileProgramHoard, StaysWithinItsMemoryWithSoundOn) {
  if (zn_test_build::Sanitized())
    GTEST_SKIP() << "an instrumented build's memory is its own, and it takes minutes to get there";
  ScratchDir scratch;
  std::string sounds;
  {
    std::ifstream catalogue(kBuild / "data/resources.txt");
    std::string line;
    std::getline(catalogue, line);
    while (std::getline(catalogue, line)) {
      const size_t open = line.find('"'), close = line.rfind('"');
      const std::string cls = line.substr(close + 2);
      // Music too: it is refused, as it would be made a sound played whole.
      if (cls == "0" || cls == "1") sounds += "'" + line.substr(open + 1, close - open - 1) + "', ";
    }
  }
  ASSERT_FALSE(sounds.empty());
  // Each step does a part, and a part cut short by the run's second is done again the step
  // after: what was done stays in the object's namespace.
  const std::string hoarder = R"lua(local sounds = {)lua" + sounds + R"lua(}
done = done or {sounds = 0, vars = 0, paths = 0, made = {}}
if done.sounds < #sounds then
  local s = sounds[done.sounds + 1]
  pcall(play_sound, s)
  for i = 1, 8 do pcall(play_sound, (s:gsub('/', ('/'):rep(i + 1), 1))) end
  for _, other in ipairs({s:upper(), './' .. s, '$' .. s}) do pcall(play_sound, other) end
  done.sounds = done.sounds + 1
elseif done.vars < 4 then
  local long, part = ('v'):rep(8192), done.vars + 1
  for i = 1, 2048 do
    if part == 1 then setvs('v' .. i, long) elseif part == 2 then setGvs('g' .. i, long)
    elseif part == 3 then pcall(set_save_s, 's' .. i, long) else notify_delayed('$self', 1e6, 1) notify_delayed('$self', 1e6, 1) end
  end
  done.vars = part
elseif done.paths < 14000 then
  -- Paths publish five variables each under their names; made, then deleted the step after.
  while #done.made > 0 do delete_object(table.remove(done.made)) end
  local path = '{"move_time_": 1, "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 1, "y": 0}, "r": 0}]}'
  for i = 1, 500 do
    local name = ('p'):rep(240) .. done.paths
    if create_object(name, 5124, path) then done.made[#done.made + 1] = name end
    done.paths = done.paths + 1
  end
elseif not done.objects then
  while #done.made > 0 do delete_object(table.remove(done.made)) end
  local json = '{"script": "local s = \'' .. ('j'):rep(16300) .. '\'"}'
  for i = 1, 256 do
    local ok, failure = pcall(create_object, 'o' .. (n or 0) .. '_' .. i, 700, json)
    if not ok then done.objects = true error(failure, 0) end
  end
else
  hoard = hoard or {}
  for i = 1, 2 do hoard[#hoard + 1] = ('x'):rep(2^24 + #hoard) end
end
n = (n or 0) + 1
)lua";
  Json::Value src(Json::objectValue);
  AddScripted(src, "hoarder", hoarder);
  AddScripted(src, "ender", EnderScript(240));
  CompileLevelSource(src, "hoard.lev");
  PackGame({{"test/hoard.lev", "hoard.lev"}});
  const ProgramEnd end = RunProgram("-windowed -level test/hoard.lev");
  const std::string tail = end.error.substr(end.error.size() - std::min<size_t>(end.error.size(), 2000));
  ASSERT_TRUE(WIFEXITED(end.status)) << tail;
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << tail;
  // The limits were reached: the dictionary's, the objects', the interpreter's.
  for (const char* told : {"holds 65536 variables", "create_object: the level holds 2048 objects already",
                           "object \"hoarder\" in test/hoard.lev, update: not enough memory"})
    EXPECT_NE(end.error.find(told), std::string::npos) << told << "\n" << tail;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  RecordProperty("most_memory_mb", static_cast<int>(usage.ru_maxrss / 1024));
  EXPECT_LT(usage.ru_maxrss, kEveryLimitKb);
}

// A level that makes twenty failing objects with new names every step for over a second and a
// half, each of which fails every step after: the lines stay few, the rest is counted, and an
// object quiet until then that fails once while new ones keep coming is told, and so is one
// that fails two seconds later.
TEST(HostileProgramFlood, StaysFewLinesAndTellsALaterFailure) {
  ScratchDir scratch;
  Json::Value src = ScriptedLevel();
  AddScripted(src, "spawner", R"lua(n = (n or 0) + 1
for i = 1, n <= 100 and 20 or 0 do
  local k, name = n * 20 + i, ''
  while k > 0 do name = name .. string.char(97 + k % 26) k = math.floor(k / 26) end
  create_object(name, 700, '{"script": "error(\'down ' .. name .. '\')"}')
end)lua");
  AddScripted(src, "quiet", "n = (n or 0) + 1 if n > 180 then error('woke up') end");
  AddScripted(src, "hushed", "n = (n or 0) + 1 if n == 60 then error('once') end");
  AddScripted(src, "ender", EnderScript(200));
  CompileLevelSource(src, "flood.lev");
  PackGame({{"test/flood.lev", "flood.lev"}});
  const auto start = std::chrono::steady_clock::now();
  const ProgramEnd end = RunProgram("-windowed -nosound -level test/flood.lev");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(end.status)) << end.error;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  size_t lines = 0;
  for (size_t at = end.error.find("LUARUN: "); at != std::string::npos; at = end.error.find("LUARUN: ", at + 1))
    ++lines;
  EXPECT_LE(lines, kLinesAtOnce + (kLinesPerSecond + 1) * seconds) << end.error;
  EXPECT_THAT(end.error, HasSubstr("more script failures were not told"));
  EXPECT_THAT(end.error, HasSubstr("LUARUN: object \"quiet\" in test/flood.lev, update: script:1: woke up"));
  EXPECT_THAT(end.error, HasSubstr("LUARUN: object \"hushed\" in test/flood.lev, update: script:1: once"));
}

// Names from a hand-made level file and from scripts: an object whose name would forge a line
// and one whose name is megabytes long each fail, and each failure is one line of text.
TEST(HostileProgramNames, EachFailureIsOneLineOfText) {
  ScratchDir scratch;
  Json::Value src = ScriptedLevel();
  const std::string huge(8 << 20, 'n');
  AddScripted(src, huge, "error('long')");
  AddScripted(src, "x\nLUARUN: object \"hud_link\" in test/names.lev, update: forged\a\x1b[2J", "error('forged')");
  AddScripted(src, "maker",
              "if not made then made = true create_object('y\\nLUARUN: object \"hud_link\"\\27[2J', 700, "
              "'{\"script\": \"error(\\'made\\')\"}') end");
  AddScripted(src, "ender", EnderScript(60));
  CompileLevelSource(src, "names.lev");
  PackGame({{"test/names.lev", "names.lev"}});
  const ProgramEnd end = RunProgram("-windowed -nosound -level test/names.lev");
  ASSERT_TRUE(WIFEXITED(end.status)) << end.error.substr(0, 4096);
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  EXPECT_LT(end.error.size(), kMostErrorBytes);
  ExpectPlainLines(end.error);
  EXPECT_THAT(end.error, HasSubstr("LUARUN: object \"" + std::string(kNameShown, 'n') +
                                   "...[cut at byte 256]\" in test/names.lev, update: script:1: long\n"));
  EXPECT_THAT(end.error, HasSubstr("LUARUN: object \"x\\nLUARUN: object \"hud_link\" in test/names.lev, update: "
                                   "forged\\x07\\x1b[2J\" in test/names.lev, update: script:1: forged\n"));
  EXPECT_THAT(end.error, HasSubstr("LUARUN: object \"y\\nLUARUN: object \"hud_link\"\\x1b[2J\" in test/names.lev, "
                                   "update: script:1: made\n"));
}

}  // namespace
}  // namespace Zarnith
