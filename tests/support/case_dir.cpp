/*
 * Enters an emptied directory named after the running test and later returns, aborting if either
 * move fails, as later file access would land in the wrong place.
 */
#include "tests/support/case_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace Zarnith {

CaseDirectory::CaseDirectory() : previous(std::filesystem::current_path()) {
  // This is null outside a running test, so construct the object within one.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("case_") + info->test_suite_name() + "_" + info->name();
  // Parameterised tests have slashes in their names, which would otherwise make nested
  // directories.
  std::replace(name.begin(), name.end(), '/', '_');
  std::filesystem::remove_all(name);
  std::filesystem::create_directories(name);
  if (chdir(name.c_str()) != 0) std::abort();
}

CaseDirectory::~CaseDirectory() {
  if (chdir(previous.c_str()) != 0) std::abort();
}

}  // namespace Zarnith
