#pragma once
#include <cstdio>

namespace Zarnith {

// The process-wide diagnostic log, "zarnith.log" in the working directory. Nothing is
// written (and no file is created) while `level` is below 1.
class Logger {
 public:
  Logger() = default;
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Opens "zarnith.log" on the first call (truncating an earlier log); null when it cannot
  // be created, in which case lines are dropped.
  FILE* GetFile();

  // One line: "TAG: " + the formatted message as Printable shows it (message.h) + "\n",
  // flushed at once.
  void Write(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

  FILE* file = nullptr;
  bool opened = false;
  // Starts silent so that nothing logged during static initialisation touches the file
  // before main has decided whether logging is on.
  int level = 0;
};

extern Logger logger;

}  // namespace Zarnith

#define ZN_LOG(tag, ...) ::Zarnith::logger.Write((tag), __VA_ARGS__)
