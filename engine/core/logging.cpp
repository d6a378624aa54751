#include "engine/core/logging.h"

#include <cstdarg>
#include <string>

#include "engine/core/message.h"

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
  va_list args;
  va_start(args, format);
  const std::string text = FormatText(format, args);
  va_end(args);
  // Names in it may come from a level file: one line still, and not a long one.
  std::fprintf(f, "%s: %s\n", tag, Printable(text, kLineShown).c_str());
  std::fflush(f);
}

}  // namespace Zarnith
