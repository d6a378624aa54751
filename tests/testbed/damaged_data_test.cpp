// Damaged data given to the real program: each is refused with its line and exit code 1,
// never an abort, a hang or a huge allocation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "engine/io/binary.h"
#include "tests/testbed/program_run.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Far above what the program takes; a damaged count once made it take 1.8 GB.
constexpr long kMaxRssKb = 1024 * 1024;

const char* const kEndingScript = "n = (n or 0) + 1 if n == 3 then set_level_state('$self', 1) end";

// A level of one variable and one scripted object that ends the level, with no info text, so
// that the fields below sit at fixed offsets.
Json::Value EndingLevel(const std::string& script = kEndingScript) {
  Json::Value src(Json::objectValue);
  Json::Value var(Json::objectValue);
  var["name"] = "lives";
  var["vtype"] = 1;
  var["val"] = 3;
  src["variables"].append(var);
  Json::Value object(Json::objectValue);
  object["id"] = 700;
  object["fields"]["persistent_namespace"] = true;
  object["fields"]["script"] = script;
  Json::Value layer(Json::objectValue);
  layer["name"] = "main";
  layer["objects"].append(object);
  src["layers"].append(layer);
  return src;
}

// Offsets in the file of EndingLevel (u32 little-endian unless said otherwise).
constexpr size_t kTypeAt = 0, kVersionAt = 4, kLayersAt = 8;
constexpr size_t kInfoLengthAt = 50;  // after nine camera floats and two flag bytes
constexpr size_t kVariableCountAt = 71;  // after the empty info and the grid
constexpr size_t kVariableTypeAt = 84;  // after the count and the name "lives"
constexpr size_t kObjectJsonLengthAt = 108;  // after the value, the layer's scale, "main", the id

std::string EndingLevelBytes() {
  CompileLevelSource(EndingLevel(), "intact.lev");
  std::string bytes = ReadFile("intact.lev");
  EXPECT_EQ(bytes.substr(79, 5), "lives");
  EXPECT_EQ(bytes.substr(100, 4), "main");
  EXPECT_EQ(bytes[112], '{');
  return bytes;
}

void Put32(std::string& bytes, size_t at, uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  bytes.replace(at, 4, reinterpret_cast<const char*>(b), 4);
}

std::function<void(std::string&)> CutAt(size_t n) {
  return [n](std::string& b) { b.resize(std::min(n, b.size())); };
}
std::function<void(std::string&)> CutBy(size_t n) {
  return [n](std::string& b) { b.resize(b.size() - n); };
}
std::function<void(std::string&)> Set32(size_t at, uint32_t v) {
  return [at, v](std::string& b) { Put32(b, at, v); };
}

enum class Via { kDirectory, kPackage };
const char* ViaName(Via v) { return v == Via::kDirectory ? "Directory" : "Package"; }

// The program's data for a run: the build tree's files (by link) or the package, each with
// `own` files (name -> bytes) added or put in place of the game's.
void LayOut(Via via, const std::map<std::string, std::string>& own) {
  if (via == Via::kPackage) {
    std::map<std::string, std::string> paths;
    int i = 0;
    for (const auto& [name, bytes] : own) {
      std::string path = "own" + std::to_string(i++);
      WriteBytes(path, bytes);
      paths[name] = path;
    }
    PackGame(paths);
    return;
  }
  for (const auto& [name, bytes] : own) WriteBytes(name, bytes);
  // Only what the test does not bring itself comes from the build tree.
  for (const char* top : {"data", "internaldata"}) {
    if (!fs::exists(top)) {
      fs::create_directory_symlink(kBuild / top, top);
      continue;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(kBuild / top))
      if (!fs::exists(fs::path(top) / e.path().filename()))
        fs::create_symlink(e.path(), fs::path(top) / e.path().filename());
  }
}

auto BothFileSystems() { return ::testing::Values(Via::kDirectory, Via::kPackage); }

// "<damage><file system>" for a case of a table run through both file systems.
template <class Damage>
std::string DamageAndVia(const ::testing::TestParamInfo<std::tuple<Damage, Via>>& info) {
  return std::string(std::get<0>(info.param).name) + ViaName(std::get<1>(info.param));
}

std::string Args(Via via, const std::string& args) {
  return std::string("-windowed -nosound ") + (via == Via::kDirectory ? "-realfs " : "") + args;
}

// Refused in the program's own words: exit code 1, the line, no check failure, little memory.
void ExpectRefusal(const ProgramEnd& end, const std::string& line) {
  ASSERT_TRUE(WIFEXITED(end.status)) << end.error;
  EXPECT_EQ(WEXITSTATUS(end.status), 1) << end.error;
  EXPECT_THAT(end.error, HasSubstr(line));
  EXPECT_THAT(end.error, Not(HasSubstr("Assertion failed")));
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  EXPECT_LT(usage.ru_maxrss, kMaxRssKb);
}

// ---- level files, read through the directory and through the package ------------------------

struct LevelDamage {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* line;
  friend void PrintTo(const LevelDamage& d, std::ostream* os) { *os << d.name; }
};

const LevelDamage kLevelDamages[] = {
    {"Empty", CutAt(0), "damaged file: the file ends before its level type\n"},
    {"CutInsideTheType", CutAt(2), "damaged file: the file ends before its level type\n"},
    {"TypeOnly", CutAt(4), "damaged file: the file ends before its layers\n"},
    {"CutInsideTheCamera", CutAt(30), "damaged file: the header is cut short (the data ends early)\n"},
    {"CutAt100", CutAt(100), "damaged file: layer 0 is cut short (a string runs past the end of the data)\n"},
    {"CutInsideTheObject", CutAt(120), "damaged file: layer 0 is cut short"},
    {"CutBeforeTheEndMarker", CutBy(4), "damaged file: layer 0 is cut short (the data ends early)\n"},
    {"VersionTooNew", Set32(kVersionAt, 11), "damaged file: version 11 (versions 6 to 10 are read)\n"},
    {"VersionHuge", Set32(kVersionAt, 0xFFFFFFFF), "damaged file: version 4294967295"},
    {"VersionTooOld", Set32(kVersionAt, 5), "version 5 is not supported (versions 6 to 10 are read)\n"},
    {"NoLayers", Set32(kLayersAt, 0), "damaged file: no layers\n"},
    {"LayersBeyondTheData", Set32(kLayersAt, 200), "damaged file: layer 1 is "},
    {"LayersBeyondALevel", Set32(kLayersAt, 0x7FFFFFFF),
     "damaged file: 2147483647 layers, more than a level holds (256)\n"},
    {"InfoLongerThanTheFile", Set32(kInfoLengthAt, 0x00FFFFFF), "damaged file: the header is cut short ("},
    {"VariableCountHuge", Set32(kVariableCountAt, 0x7FFFFFFF), "damaged file: the initial variables are damaged"},
    {"UnknownVariableType", Set32(kVariableTypeAt, 9), "damaged file: the initial variables are damaged\n"},
    {"ObjectTextLongerThanTheFile", Set32(kObjectJsonLengthAt, 0xFFFFFFF0), "damaged file: layer 0 is cut short ("},
    {"UnknownLevelType", Set32(kTypeAt, 7), "unsupported level type 7"},
    {"GarbageAfterTheCounts",
     [](std::string& b) {
       b.resize(12);
       for (int i = 0; i < 200; ++i) b += static_cast<char>((i * 157 + 11) & 0xFF);
     },
     "damaged file: "},
};

class DamagedLevel : public ::testing::TestWithParam<std::tuple<LevelDamage, Via>> {
 protected:
  ScratchDir scratch;
};

TEST_P(DamagedLevel, IsRefusedInOneLine) {
  const auto& [damage, via] = GetParam();
  std::string bytes = EndingLevelBytes();
  damage.damage(bytes);
  LayOut(via, {{"test/damaged.lev", bytes}});
  ProgramEnd end = RunProgram(Args(via, "-level test/damaged.lev"));
  ExpectRefusal(end, std::string("Failed to load level test/damaged.lev: ") + damage.line);
  EXPECT_EQ(std::count(end.error.begin(), end.error.end(), '\n'), 1) << end.error;
}

INSTANTIATE_TEST_SUITE_P(Headless, DamagedLevel,
                         ::testing::Combine(::testing::ValuesIn(kLevelDamages), BothFileSystems()),
                         DamageAndVia<LevelDamage>);

// The same file intact plays to its end: the refusals above come from the damage alone.
TEST(IntactLevel, PlaysThroughBothFileSystems) {
  ScratchDir scratch;
  for (Via via : {Via::kDirectory, Via::kPackage}) {
    fs::remove_all("test");
    fs::remove_all("data");
    fs::remove_all("internaldata");
    LayOut(via, {{"test/intact.lev", EndingLevelBytes()}});
    ProgramEnd end = RunProgram(Args(via, "-level test/intact.lev"));
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 0) << ViaName(via) << ": " << end.error;
  }
}

// ---- the resource catalogue ------------------------------------------------------------------

// A text file put in place of the game's own.
struct TextDamage {
  const char* name;
  std::string text;
  const char* line;
  friend void PrintTo(const TextDamage& d, std::ostream* os) { *os << d.name; }
};

const TextDamage kCatalogueDamages[] = {
    {"Empty", "", "Damaged data/resources.txt: the record count: the data ends early\n"},
    {"Garbage", "\x01\x02 garbage", "Damaged data/resources.txt: the record count: c >= '0' && c <= '9'\n"},
    {"NegativeCount", "-1", "Damaged data/resources.txt: the record count: c >= '0' && c <= '9'\n"},
    {"CountOverflow", "99999999999", "Damaged data/resources.txt: the record count: value fits in u32\n"},
    {"CountBeyondTheRecords", "3\n0 \"data/a.png\" 2\n",
     "Damaged data/resources.txt: record 1 of 3: the data ends early\n"},
    {"HugeCount", "4000000000\n0 \"data/a.png\" 2\n",
     "Damaged data/resources.txt: record 1 of 4000000000: the data ends early\n"},
    {"UnknownClass", "1\n0 \"data/a.png\" 9\n",
     "Damaged data/resources.txt: record 0 of 1 (data/a.png) has the unknown class 9\n"},
    {"WrongIndex", "2\n0 \"data/a.png\" 2\n5 \"data/b.png\" 2\n",
     "Damaged data/resources.txt: record 1 of 2 has the index 5\n"},
    {"NameWithoutQuotes", "1\n0 data/a.png 2\n", "Damaged data/resources.txt: record 0 of 1: "},
    {"CutInsideAName", "1\n0 \"data/a.pn", "Damaged data/resources.txt: record 0 of 1: the data ends early\n"},
    {"NameTooLong", "1\n0 \"" + std::string(10001, 'x') + "\" 2\n",
     "Damaged data/resources.txt: record 0 of 1: cur < 10000\n"},
};

class DamagedCatalogue : public ::testing::TestWithParam<std::tuple<TextDamage, Via>> {
 protected:
  ScratchDir scratch;
};

TEST_P(DamagedCatalogue, StopsTheProgramInOneLine) {
  const auto& [damage, via] = GetParam();
  LayOut(via, {{"data/resources.txt", damage.text}, {"test/ends.lev", EndingLevelBytes()}});
  ExpectRefusal(RunProgram(Args(via, "-level test/ends.lev")), damage.line);
}

INSTANTIATE_TEST_SUITE_P(Headless, DamagedCatalogue,
                         ::testing::Combine(::testing::ValuesIn(kCatalogueDamages), BothFileSystems()),
                         DamageAndVia<TextDamage>);

// ---- the package file and its index ----------------------------------------------------------

struct PackageDamage {
  const char* name;
  std::function<void()> make;  // leaves "data.bin" (or what stands in its place)
  const char* line;
  friend void PrintTo(const PackageDamage& d, std::ostream* os) { *os << d.name; }
};

// The game's package with the test level, then changed.
std::function<void()> Repacked(std::function<void(std::string&)> change) {
  return [change] {
    CompileLevelSource(EndingLevel(), "ends.lev");
    PackGame({{"test/ends.lev", "ends.lev"}});
    std::string bytes = ReadFile("data.bin");
    change(bytes);
    WriteBytes("data.bin", bytes);
  };
}

const PackageDamage kPackageDamages[] = {
    {"Missing", [] {}, "data.bin: cannot be opened (No such file or directory)\n"},
    {"AFolder", [] { fs::create_directory("data.bin"); }, "data.bin: is not a file\n"},
    {"Empty", [] { WriteBytes("data.bin", ""); }, "data.bin: damaged: the header is cut short\n"},
    {"HeaderCutShort", Repacked(CutAt(6)), "data.bin: damaged: the header is cut short\n"},
    {"IndexCutShort", Repacked(CutAt(30)), "data.bin: damaged: the index is cut short\n"},
    {"CountBeyondTheFile", Repacked(Set32(4, 0x40000000)), "data.bin: damaged: the index is cut short\n"},
    {"EntryPastTheEnd", Repacked([](std::string& b) { Put32(b, 12, uint32_t(b.size())); Put32(b, 16, 1); }),
     "data.bin: damaged: index entry 0 lies outside the file\n"},
    {"EntryWrapsAround", Repacked([](std::string& b) { Put32(b, 12, 0xFFFFFFF0); Put32(b, 16, 0x20); }),
     "data.bin: damaged: index entry 0 lies outside the file\n"},
    {"CutInHalf", Repacked([](std::string& b) { b.resize(b.size() / 2); }),
     "data.bin: damaged: index entry "},
};

class DamagedPackage : public ::testing::TestWithParam<PackageDamage> {
 protected:
  ScratchDir scratch;
};

TEST_P(DamagedPackage, IsNamedInOneLine) {
  GetParam().make();
  ExpectRefusal(RunProgram("-windowed -nosound -level test/ends.lev"), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Headless, DamagedPackage, ::testing::ValuesIn(kPackageDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the script library ----------------------------------------------------------------------

const TextDamage kLibraryDamages[] = {
    {"SyntaxError", "function clamp(x\n", "stdlib.lua error: "},
    {"CutInsideAFunction", "function clamp(x, lo, hi)\n  if x < lo then return", "stdlib.lua error: "},
    {"Binary", std::string("\x00\x01\x02\xff\xfe garbage", 12), "stdlib.lua error: "},
    {"Precompiled", "\x1bLuaR\x00\x01\x04\x08\x04\x08\x00", "attempt to load a binary chunk"},
    {"RaisesAnError", "error('boom')", "stdlib.lua error: "},
    {"RunsForever", "while true do end", "script ran too long"},
    {"TakesAllMemory", "local s = 'x' while true do s = s .. s end", "not enough memory"},
    {"RecursesForever", "local function f() return 1 + f() end f()", "stack overflow"},
};

class DamagedLibrary : public ::testing::TestWithParam<TextDamage> {
 protected:
  ScratchDir scratch;
};

TEST_P(DamagedLibrary, StopsTheStartInOneLine) {
  LayOut(Via::kPackage, {{"data/stdlib.lua", GetParam().text}, {"test/ends.lev", EndingLevelBytes()}});
  ExpectRefusal(RunProgram(Args(Via::kPackage, "-level test/ends.lev")), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Headless, DamagedLibrary, ::testing::ValuesIn(kLibraryDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- resources and their fallbacks -----------------------------------------------------------

// A level whose small hex board draws with the texture "data/textures/hexboard.png".
std::string BoardLevelBytes() {
  Json::Value src = EndingLevel();
  Json::Value board(Json::objectValue);
  board["id"] = 1200;
  board["fields"]["w"] = 3;
  board["fields"]["h"] = 3;
  board["fields"]["tex_uu"] = "data/textures/hexboard.png";
  src["layers"][0]["objects"].append(board);
  CompileLevelSource(src, "board.lev");
  return ReadFile("board.lev");
}

TEST(DamagedResource, PlaysOnItsFallback) {
  ScratchDir scratch;
  LayOut(Via::kPackage, {{"data/textures/hexboard.png", "not a png"}, {"test/board.lev", BoardLevelBytes()}});
  ProgramEnd end = RunProgram(Args(Via::kPackage, "-level test/board.lev"));
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 0) << end.error;
  EXPECT_THAT(end.error, HasSubstr("(data/textures/hexboard.png)"));
}

TEST(DamagedResource, WithADamagedFallbackStopsNamingBoth) {
  ScratchDir scratch;
  LayOut(Via::kPackage, {{"data/textures/hexboard.png", "not a png"},
                         {"internaldata/fallback/tex.png", std::string(40, '\x89')},
                         {"test/board.lev", BoardLevelBytes()}});
  ExpectRefusal(RunProgram(Args(Via::kPackage, "-level test/board.lev")),
                "Resource data/textures/hexboard.png could not be loaded, nor its fallback "
                "$internaldata/fallback/tex.png\n");
}

// ---- ending the program while a script runs --------------------------------------------------

struct StopCase {
  const char* name;
  int signal;
  const char* loop;  // the script's loop, after it has printed "looping"
  // Run first, once each step, until it leaves `ready` true: what the script builds before it
  // loops.
  const char* before = nullptr;
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

// The loops call what takes long and few instructions, so that only the signal, not the
// instruction budget, can end them soon; some catch their own failure and start over.
const StopCase kStopCases[] = {
    {"Term", SIGTERM, "while true do local s = string.rep('x', 200000) end"},
    {"Int", SIGINT, "while true do local s = string.rep('x', 200000) end"},
    {"TermCaughtByPcall", SIGTERM,
     "while true do pcall(function() while true do local s = string.rep('x', 200000) end end) end"},
    // One call that backtracks for ages: no instruction of the script comes to stop it.
    {"TermInsideALongPatternMatch", SIGTERM, "string.find(string.rep('a', 100000), '.-.-.-.-b')"},
    // Calls of some milliseconds a few instructions apart: the hook's next look is seconds away.
    {"TermInALoopOfLongCalls", SIGTERM,
     "local s = string.rep('x', 2^22) while true do local u = s:upper() end"},
    // The interpreter full of small strings, millions of them, which take a while to free one
    // by one.
    {"TermAfterALargeHeap", SIGTERM, "while true do end",
     "heap = heap or {} local n = #heap "
     "ready = not pcall(function() for i = n + 1, n + 200000 do heap[i] = tostring(i) end end)"},
};

class StopSignal : public ::testing::TestWithParam<StopCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(StopSignal, EndsTheProgramWhileAScriptLoops) {
  const std::string loop = std::string("print('looping') ") + GetParam().loop;
  const char* before = GetParam().before;
  CompileLevelSource(EndingLevel(before ? std::string("if not ready then ") + before + " else " + loop + " end" : loop),
                     "loop.lev");
  PackGame({{"test/loop.lev", "loop.lev"}});
  const std::string program = (kBuild / "zarnith").string();
  const char* argv[] = {program.c_str(), "-windowed", "-nosound", "-level", "test/loop.lev", nullptr};
  std::string video = "SDL_VIDEODRIVER=offscreen", audio = "SDL_AUDIODRIVER=dummy";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(video.data());
  env.push_back(audio.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t output;
  posix_spawn_file_actions_init(&output);
  posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &output, nullptr, const_cast<char**>(argv), env.data());
  posix_spawn_file_actions_destroy(&output);
  ASSERT_EQ(spawned, 0);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto looping = [] { return ReadFile("stdout.txt").find("looping") != std::string::npos; };
  while (!looping() && Clock::now() - start < std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!looping()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(looping());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the loop
  const Clock::time_point sent = Clock::now();
  kill(pid, GetParam().signal);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && Clock::now() - sent < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  if (seconds >= 30) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  // Ended as it ends normally, not by the grace period's exit (which an instrumented build
  // makes longer: its cleanup alone may take a second on a loaded machine).
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Within a second on an idle machine; the margin is for loaded and instrumented runs.
  EXPECT_LT(seconds, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Headless, StopSignal, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Zarnith
