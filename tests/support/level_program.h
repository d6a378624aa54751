#pragma once
// Runs the program on a level source, as a player would: the level compiler makes the level
// file, and the program loads it from the build tree's data and runs it until it ends itself.
#include <string>

namespace Zarnith {

struct LevelProgramRun {
  int compile_code = -1;
  std::string compile_errors;  // what the level compiler said
  int code = -1;               // the program's exit status
  std::string out;
  std::string err;
};

// source: a level source under the source tree (e.g. "tests/testbed/x/levels/y.json") or an
// absolute path; levelc
// and program: the paths of the level compiler and of the program. Works in the current
// directory (use a CaseDirectory); a level that does not compile is not run.
LevelProgramRun RunLevelInProgram(const std::string& source, const std::string& levelc,
                                  const std::string& program);

}  // namespace Zarnith
