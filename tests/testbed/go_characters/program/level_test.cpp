#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_dir.h"
#include "tests/support/level_program.h"

namespace Zarnith {
namespace {

// The level compiler takes a source with the three enemy kinds without a warning, and the
// program loads them, runs them (the flyer on a path mover) and ends.
TEST(EnemyLevel, CompilesAndRunsInTheProgram) {
  CaseDirectory dir;
  const LevelProgramRun run =
      RunLevelInProgram("tests/testbed/go_characters/levels/enemies.json", ZN_LEVELC, ZN_PROGRAM);
  ASSERT_EQ(run.compile_code, 0) << run.compile_errors;
  EXPECT_EQ(run.compile_errors, "");
  EXPECT_EQ(run.code, 0) << run.err;
  for (const char* bad : {"Cannot", "failed", "Attempted", "Unhandled"})
    EXPECT_EQ(run.err.find(bad), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("walker state 0 scale 1, flyer state 0 scale 1, flyer moved true"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace Zarnith
