#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_dir.h"
#include "tests/support/level_program.h"

namespace Zarnith {
namespace {

// The level compiler takes the source without a warning, and the program loads every object
// of it, runs it and ends when its script says so.
TEST(PolylineLevel, CompilesAndRunsInTheProgram) {
  CaseDirectory dir;
  const LevelProgramRun run =
      RunLevelInProgram("tests/testbed/gopolylines/levels/polylines.json", ZN_LEVELC, ZN_PROGRAM);
  ASSERT_EQ(run.compile_code, 0) << run.compile_errors;
  EXPECT_EQ(run.compile_errors, "");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("Cannot"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("failed"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("ground mask 1, island z 0, rail width 1, mover shown 1, on its way true"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace Zarnith
