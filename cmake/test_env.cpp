// Linked into every test program: tests run headless wherever they are started from, find the
// source and build trees without depending on how CTest passes its environment, and each
// process works in a scratch directory of its own, so that test cases CTest runs in parallel
// never share a file ("*profile.dat", "zarnith.log", ...).
#include "cmake/test_build.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zn_test_build {
const char* SourceDir() { return ZN_TEST_BUILD_SOURCE_DIR; }
const char* BinaryDir() { return ZN_TEST_BUILD_BINARY_DIR; }
std::string InBuild(const char* relative) { return std::string(ZN_TEST_BUILD_BINARY_DIR) + "/" + relative; }
bool Sanitized() { return ZN_TEST_BUILD_SANITIZED; }
}  // namespace zn_test_build

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

struct TestEnvironment {
  std::string scratch;
  pid_t owner = getpid();

  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ZN_SOURCE_DIR", ZN_TEST_SOURCE_DIR, 0);
    setenv("ZN_BINARY_DIR", ZN_TEST_BINARY_DIR, 0);
    char name[] = "run.XXXXXX";
    if (mkdtemp(name) && chdir(name) == 0) {
      char* cwd = getcwd(nullptr, 0);
      if (cwd) scratch = cwd;
      free(cwd);
    }
  }

  ~TestEnvironment() {
    // A death test's child that ends with exit() gets here too: only the parent cleans up.
    if (scratch.empty() || getpid() != owner || chdir(scratch.substr(0, scratch.rfind('/')).c_str()) != 0) return;
    nftw(scratch.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
} const test_environment;

}  // namespace
