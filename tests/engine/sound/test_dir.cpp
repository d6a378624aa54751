/*
 * Switches the whole process into a directory named after the running test and back again, so
 * relative paths land there.
 */
#include "tests/engine/sound/test_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace Zarnith {

TestDir::TestDir() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) previous = cwd;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized test names contain slashes, which would read as nested directories: A/B.C/0
  // becomes A_B.C_0.
  std::replace(name.begin(), name.end(), '/', '_');
  mkdir(name.c_str(), 0755);
  if (chdir(name.c_str()) != 0) std::abort();
}

TestDir::~TestDir() {
  if (!previous.empty() && chdir(previous.c_str()) != 0) std::abort();
}

}  // namespace Zarnith
