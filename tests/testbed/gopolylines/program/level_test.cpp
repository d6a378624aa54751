#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// A polyline of a hundred thousand nodes is one string of megabytes in the level file; what the
// compiler writes, the program reads.
TEST(PolylineLevel, AHundredThousandNodesLoadInTheProgram) {
  CaseDirectory dir;
  std::string source =
      R"({"layers": [{"name": "main", "scale": 1, "objects": [)"
      R"({"id": 700, "fields": {"persistent_namespace": true, "script": )"
      R"("n = (n or 0) + 1 if n == 2 then print('nodes ' .. get_fieldf('long', 'mask')) set_level_state('$self', 1) end"}},)"
      R"({"id": 5100, "fields": {"name": "long", "mask": 1, "nodes": [)";
  for (int i = 0; i < 100000; ++i) {
    if (i) source += ',';
    source += R"({"p": {"x": )" + std::to_string(i * 0.25) + R"(, "y": )" + std::to_string(i % 2) +
              R"(}, "r": 0})";
  }
  source += "]}}]}]}";
  std::ofstream("long.json") << source;
  const std::string path = std::filesystem::absolute("long.json").string();
  const LevelProgramRun run = RunLevelInProgram(path, ZN_LEVELC, ZN_PROGRAM);
  ASSERT_EQ(run.compile_code, 0) << run.compile_errors;
  EXPECT_GT(std::filesystem::file_size("test/level.lev"), 2000000u);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("Failed"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("nodes 1"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace Zarnith
