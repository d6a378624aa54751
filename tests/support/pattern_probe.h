#pragma once
// Calls of the string library's pattern functions, made the same way in two Lua states and
// answered as text, so that the engine's counted functions can be compared with Lua's own.
// Each state runs kPatternProbeCode first; then, per call, SetProbeCall (or a Lua expression)
// and the chunk kRunProbe (or ProbeExpression), and ProbeAnswer reads the answer.
#include <lua5.2/lua.hpp>

#include <string>
#include <vector>

namespace Zarnith {

extern const char* const kPatternProbeCode;
// The chunk that answers the call set by SetProbeCall.
extern const char* const kRunProbe;

struct ProbeArg {
  enum Kind { kNil, kString, kNumber, kTrue, kFalse, kTable, kFunction };
  Kind kind = kNil;
  std::string text;
  double number = 0;
};

// `function` is "find", "match", "gmatch" or "gsub"; with a ':' in front the call is made as a
// method of the first argument (s:find(...)).
struct ProbeCall {
  std::string function;
  std::vector<ProbeArg> args;
};

// Where the choices of a random call come from.
class ProbeChoices {
 public:
  virtual ~ProbeChoices() = default;
  // 0 to n - 1.
  virtual int Pick(int n) = 0;
  // Any bytes, at most `most` of them.
  virtual std::string Bytes(size_t most) = 0;
};

// A call made of pieces that meet: short subjects over a few characters, patterns of every
// kind of item (and now and then a malformed one or raw bytes), every kind of argument.
ProbeCall MakeProbeCall(ProbeChoices& choices);

void SetProbeCall(lua_State* L, const ProbeCall& call);
// A chunk that answers the Lua expression `expression` (for example "string.find('a', 'a')").
std::string ProbeExpression(const std::string& expression);
// The answer of the last call run in L ("ok" or "error" and each value).
std::string ProbeAnswer(lua_State* L);
// The call as Lua source, for a message.
std::string DescribeProbeCall(const ProbeCall& call);

// A state with Lua's own string library and the probe loaded: the reference.
class ReferenceLua {
 public:
  ReferenceLua();
  ~ReferenceLua();
  ReferenceLua(const ReferenceLua&) = delete;
  ReferenceLua& operator=(const ReferenceLua&) = delete;

  // Runs a chunk of the probe and answers ProbeAnswer (or "chunk failed: " and its error).
  std::string Run(const std::string& chunk);
  std::string Run(const ProbeCall& call);
  lua_State* state() const { return L_; }

 private:
  bool Execute(const std::string& chunk, std::string* error);

  lua_State* L_;
};

}  // namespace Zarnith
