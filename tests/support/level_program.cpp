/*
 * Each stage is a shell command whose output is redirected into files in the current directory and
 * read back into the result once the command has ended. A failed compile returns before the
 * program stage, so code stays -1 and out and err stay empty.
 */
#include "tests/support/level_program.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Zarnith {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // A command ended by a signal has no exit status and gives -1. An expired time limit is an
  // ordinary exit, reported by timeout as 124.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

LevelProgramRun RunLevelInProgram(const std::string& source, const std::string& levelc,
                                  const std::string& program) {
  LevelProgramRun run;
  fs::create_directories("test");
  run.compile_code = Shell("'" + levelc + "' compile '" + (fs::path(ZN_TEST_SOURCE_DIR) / source).string() +
                           "' test/level.lev 2>levelc.txt");
  run.compile_errors = ReadFile("levelc.txt");
  if (run.compile_code != 0) return run;
  const fs::path build = ZN_TEST_BINARY_DIR;
  // This throws if the link name is already taken, so a run that gets this far needs a fresh
  // directory.
  fs::create_directory_symlink(build / "data", "data");
  fs::create_directory_symlink(build / "internaldata", "internaldata");
  run.code = Shell("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout --foreground 60 '" + program +
                   "' -windowed -realfs -level test/level.lev >stdout.txt 2>stderr.txt");
  run.out = ReadFile("stdout.txt");
  run.err = ReadFile("stderr.txt");
  return run;
}

}  // namespace Zarnith
