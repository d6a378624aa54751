#include "engine/core/logging.h"

#include <cstdarg>

namespace Zarnith {

Logger logger;

Logger::~Logger() {
  if (file) std::fclose(file);
}

FILE* Logger::GetFile() {
  if (!opened) {
    opened = true;
    file = std::fopen("zarnith.log", "wt");
  }
  return file;
}

void Logger::Write(const char* tag, const char* format, ...) {
  if (level < 1) return;
  FILE* f = GetFile();
  if (!f) return;
  std::fprintf(f, "%s: ", tag);
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace Zarnith
