#include "engine/core/check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/core/logging.h"

namespace Zarnith {

void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

void StopOnDamagedData(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  ZN_LOG("ENGINE", "%s", line);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  // Without exit handlers: the objects still alive hold resources that the process-wide
  // manager's destructor would count as leaked.
  std::_Exit(1);
}

}  // namespace Zarnith
