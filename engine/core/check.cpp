#include "engine/core/check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "engine/core/logging.h"

namespace Zarnith {

// Both stops write to the descriptor itself: standard error's stream may stand for something
// else at the moment (a script's call into the engine has what is printed told as its failure).
void CheckFailed(const char* condition, const char* file, int line) {
  std::fflush(stderr);
  dprintf(STDERR_FILENO, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
  std::abort();
}

void StopOnDamagedData(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  ZN_LOG("ENGINE", "%s", line);
  std::fflush(stderr);
  dprintf(STDERR_FILENO, "%s\n", line);
  // Without exit handlers: the objects still alive hold resources that the process-wide
  // manager's destructor would count as leaked.
  std::_Exit(1);
}

}  // namespace Zarnith
