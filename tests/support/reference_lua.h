#pragma once
// A state of the stock Lua 5.2 library (the system's liblua5.2), the reference that our
// interpreter's results and messages are held to. It lives in a file of its own, the only one
// that includes the stock headers: its functions have C names, our interpreter's C++ ones.
#include <string>

struct lua_State;

namespace Zarnith {

class ReferenceLua {
 public:
  // With the standard libraries and the probe of pattern_probe.h loaded.
  ReferenceLua();
  ~ReferenceLua();
  ReferenceLua(const ReferenceLua&) = delete;
  ReferenceLua& operator=(const ReferenceLua&) = delete;

  // Runs a chunk and answers the global probe_answer as ProbeAnswer does (or "chunk failed: "
  // and its error).
  std::string Run(const std::string& chunk);
  // Calls the global function `name` without arguments (false when it fails, `error` saying
  // why).
  bool Call(const char* name, std::string* error);

 private:
  bool Execute(const std::string& chunk, std::string* error);

  lua_State* L_;
};

}  // namespace Zarnith
