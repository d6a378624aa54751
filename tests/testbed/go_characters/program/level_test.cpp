#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/case_dir.h"

namespace Zarnith {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Exit status of a shell command run in the current directory.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The level compiler takes the source without a warning, and the program loads every object
// of it, runs it and ends when its script says so.
TEST(EnemyLevel, CompilesAndRunsInTheProgram) {
  CaseDirectory dir;
  const fs::path build = ZN_TEST_BINARY_DIR;
  const fs::path source = fs::path(ZN_TEST_SOURCE_DIR) / "tests/testbed/go_characters/levels/enemies.json";
  fs::create_directories("test");
  ASSERT_EQ(Shell(std::string("'") + ZN_LEVELC + "' compile '" + source.string() +
                "' test/enemies.lev 2>levelc.txt"),
            0)
      << ReadFile("levelc.txt");
  EXPECT_EQ(ReadFile("levelc.txt"), "");
  fs::create_directory_symlink(build / "data", "data");
  fs::create_directory_symlink(build / "internaldata", "internaldata");
  const int code = Shell(std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '") +
                       ZN_PROGRAM + "' -windowed -realfs -level test/enemies.lev >stdout.txt 2>stderr.txt");
  const std::string err = ReadFile("stderr.txt");
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(err.find("Cannot"), std::string::npos) << err;
  EXPECT_EQ(err.find("failed"), std::string::npos) << err;
  EXPECT_NE(ReadFile("stdout.txt").find("walker state 0 scale 1, flyer state 0 scale 1"), std::string::npos)
      << ReadFile("stdout.txt");
}

}  // namespace
}  // namespace Zarnith
