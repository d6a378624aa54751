#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/data/records.h"
#include "engine/io/osstreams.h"
#include "engine/io/package.h"
#include "tests/testbed/scratch.h"
#include "tools/levelc/levelsource.h"
#include "tools/pack/packwriter.h"

namespace Zarnith {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

const fs::path kBuild = ZN_TEST_BINARY_DIR;
const fs::path kSource = ZN_TEST_SOURCE_DIR;

// The test level, compiled from its source as the data build does.
void CompileTestLevel(const fs::path& out) {
  Json::Value src;
  std::string err;
  ASSERT_TRUE(JsonFromText(ReadFile(kSource / "tests/testbed/levels/ends_itself.json"), src, &err))
      << err;
  if (out.has_parent_path()) fs::create_directories(out.parent_path());
  std::unique_ptr<WriteStreamOSBinary> s(WriteStreamOSBinary::Open(out.c_str()));
  ASSERT_TRUE(s);
  ASSERT_TRUE(CompileLevel(src, s.get(), err)) << err;
  ASSERT_TRUE(s->Close());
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
    case Data::kPackage: {
      CompileTestLevel("ends.lev");
      std::vector<PackFile> files;
      ASSERT_EQ(ReadManifest((kBuild / "data.manifest").string(), files), "");
      files.push_back({"test/ends.lev", fs::absolute("ends.lev").string()});
      ASSERT_EQ(WritePackage("data.bin", files, kPackMultiplier, kPackageSeed), "");
      return;
    }
    case Data::kTree:
      CompileTestLevel("test/ends.lev");
      fs::create_directory_symlink(kBuild / "data", "data");
      fs::create_directory_symlink(kBuild / "internaldata", "internaldata");
      return;
    case Data::kBrokenScripts:
      fs::create_directories("data");
      fs::create_symlink(kBuild / "data/resources.txt", "data/resources.txt");
      fs::create_directory_symlink(kBuild / "internaldata", "internaldata");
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

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class Program : public ::testing::TestWithParam<ProgramCase> {
 protected:
  ScratchDir scratch;
};

// Runs the built program headless in the scratch directory.
TEST_P(Program, Runs) {
  const ProgramCase& c = GetParam();
  LayOut(c.data);
  std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" +
                        (kBuild / "zarnith").string() + "' " + c.args +
                        " >stdout.txt 2>stderr.txt";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  std::string err = ReadFile("stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << err;
  if (*c.error) {
    EXPECT_THAT(err, HasSubstr(c.error));
  }
  if (c.log)
    EXPECT_THAT(ReadFile("zarnith.log"), HasSubstr(c.log));
  else
    EXPECT_FALSE(fs::exists("zarnith.log"));
}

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
                    "Failed to load level test/nope.lev\n", nullptr},
        ProgramCase{"MissingLevelLogged", Data::kTree,
                    "-windowed -realfs -log -level test/nope.lev", 1,
                    "Failed to load level test/nope.lev\n",
                    "ENGINE: Failed to load level test/nope.lev"},
        ProgramCase{"NoPackage", Data::kNone, "-windowed -level test/ends.lev", 1,
                    "The engine could not be started\n", nullptr},
        ProgramCase{"BrokenScriptLibrary", Data::kBrokenScripts,
                    "-windowed -realfs -level test/ends.lev", 1, "stdlib.lua error: ", nullptr},
        ProgramCase{"NoScriptLibrary", Data::kNone, "-windowed -realfs -level test/ends.lev", 1,
                    "Failed to open stdlib.lua\n", nullptr},
        ProgramCase{"BadWidth", Data::kNone, "-windowed -width 12x -height 10", 1,
                    "Invalid -width '12x'", nullptr}),
    [](const ::testing::TestParamInfo<ProgramCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace Zarnith
