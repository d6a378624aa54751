/*
 * Starts the built program as a child process over small sets of data and checks its exit code,
 * standard error and log file. Each row of the table at the end drives one run of the same test
 * body. The fixture enters a scratch directory before LayOut and RunProgram, which both write to
 * relative paths, so data and captured output land there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/testbed/program_run.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The test level, compiled from its source as the data build does.
void CompileTestLevel(const fs::path& out) {
  CompileLevelSource(kSource / "tests/testbed/levels/ends_itself.json", out);
}

// The ways the data can lie in the program's working directory.
enum class Data {
  kNone,           // nothing at all
  kPackage,        // data.bin: the game's data and the test level as "test/ends.lev"
  kTree,           // the build tree's data by link, the test level as "test/ends.lev"
  kBrokenScripts,  // a tree whose script library does not compile
};

void LayOut(Data data) {
  switch (data) {
    case Data::kNone:
      return;
    case Data::kPackage:
      CompileTestLevel("ends.lev");
      // The key is the name inside the package, the value the file on disk; PackGame appends a
      // name the manifest lacks and otherwise swaps in this file.
      PackGame({{"test/ends.lev", "ends.lev"}});
      return;
    case Data::kTree:
      CompileTestLevel("test/ends.lev");
      fs::create_directory_symlink(kBuild / "data", "data");
      fs::create_directory_symlink(kBuild / "internaldata", "internaldata");
      return;
    case Data::kBrokenScripts:
      // A real directory, not a link: the stdlib.lua written below must stay out of the build
      // tree.
      fs::create_directories("data");
      fs::create_symlink(kBuild / "data/resources.txt", "data/resources.txt");
      fs::create_directory_symlink(kBuild / "internaldata", "internaldata");
      // The open parameter list is a Lua syntax error. The temporary stream closes with the
      // statement, so the file is complete before the program starts.
      std::ofstream("data/stdlib.lua") << "function clamp(x\n";
      return;
  }
}

struct ProgramCase {
  const char* name;
  Data data;
  const char* args;
  int exit_code;
  const char* error;    // expected on standard error; "" for none
  const char* log;      // expected in "zarnith.log"; null when no log may be written
};

// googletest finds this by argument-dependent lookup, hence the same namespace as ProgramCase.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class Program : public ::testing::TestWithParam<ProgramCase> {
 protected:
  // Lives around the test body; for LogOption the directory is "Headless_Program.Runs_LogOption",
  // which stays on disk afterwards.
  ScratchDir scratch;
};

// Runs the built program headless in the scratch directory.
TEST_P(Program, Runs) {
  const ProgramCase& c = GetParam();
  LayOut(c.data);
  ProgramEnd end = RunProgram(c.args);
  // WEXITSTATUS means something only after a normal exit. A run cut off at 60 seconds ends with
  // timeout's own 124 and fails the comparison below.
  ASSERT_TRUE(WIFEXITED(end.status));
  const std::string& err = end.error;
  EXPECT_EQ(WEXITSTATUS(end.status), c.exit_code) << err;
  if (*c.error) {
    EXPECT_THAT(err, HasSubstr(c.error));
  }
  // The directory starts out empty, so a log found here comes from this run.
  if (c.log)
    EXPECT_THAT(ReadFile("zarnith.log"), HasSubstr(c.log));
  else
    EXPECT_FALSE(fs::exists("zarnith.log"));
}

// The two bad-width rows lay out no data yet expect the option message, so sizes must be refused
// before data is looked for.
INSTANTIATE_TEST_SUITE_P(
    Headless, Program,
    ::testing::Values(
        ProgramCase{"TreeLevelEndsItself", Data::kTree, "-windowed -realfs -level test/ends.lev",
                    0, "", nullptr},
        ProgramCase{"PackageLevelEndsItself", Data::kPackage, "-windowed -level test/ends.lev", 0,
                    "", nullptr},
        ProgramCase{"ShippedSampleRunsToItsEnd", Data::kPackage,
                    "-windowed -level data/levels/samples/pickups.lev", 0, "", nullptr},
        ProgramCase{"LogOption", Data::kPackage, "-windowed -log -level test/ends.lev", 0, "",
                    "ENGINE: Loaded level 'test/ends.lev'"},
        ProgramCase{"MissingLevel", Data::kPackage, "-windowed -level test/nope.lev", 1,
                    "Failed to load level test/nope.lev: no such file\n", nullptr},
        ProgramCase{"MissingLevelLogged", Data::kTree,
                    "-windowed -realfs -log -level test/nope.lev", 1,
                    "Failed to load level test/nope.lev: no such file\n",
                    "ENGINE: Failed to load level test/nope.lev"},
        ProgramCase{"NoPackage", Data::kNone, "-windowed -level test/ends.lev", 1,
                    "data.bin: cannot be opened (No such file or directory)\n", nullptr},
        ProgramCase{"BrokenScriptLibrary", Data::kBrokenScripts,
                    "-windowed -realfs -level test/ends.lev", 1, "stdlib.lua error: ", nullptr},
        ProgramCase{"NoScriptLibrary", Data::kNone, "-windowed -realfs -level test/ends.lev", 1,
                    "Failed to open stdlib.lua\n", nullptr},
        ProgramCase{"BadWidth", Data::kNone, "-windowed -width 12x -height 10", 1,
                    "Invalid -width '12x'", nullptr},
        ProgramCase{"NegativeWidth", Data::kNone, "-windowed -width -5 -height 10", 1,
                    "Invalid -width '-5'", nullptr},
        ProgramCase{"LvarNotANumber", Data::kPackage, "-windowed -level test/ends.lev -lvar x=abc",
                    1, "Invalid -lvar 'x=abc'", nullptr},
        ProgramCase{"GvarOutOfRange", Data::kPackage,
                    "-windowed -level test/ends.lev -gvar y=4294967296", 1,
                    "Invalid -gvar 'y=4294967296'", nullptr}),
    [](const ::testing::TestParamInfo<ProgramCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace Zarnith
