#pragma once
// Calls of the string library's functions, made the same way in two Lua states and answered as
// text, so that our interpreter can be compared with the stock library (ReferenceLua). Each
// state runs kPatternProbeCode first; then, per call, the chunk ProbeCallChunk (or
// ProbeExpression), and ProbeAnswer reads the answer.
#include <string>
#include <vector>

struct lua_State;

namespace Zarnith {

extern const char* const kPatternProbeCode;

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

// A chunk that makes the call and answers it.
std::string ProbeCallChunk(const ProbeCall& call);
// A chunk that answers the Lua expression `expression` (for example "string.find('a', 'a')").
std::string ProbeExpression(const std::string& expression);
// The answer of the last chunk run in L, a state of our interpreter ("ok" or "error" and each
// value).
std::string ProbeAnswer(lua_State* L);
// The call as Lua source, for a message.
std::string DescribeProbeCall(const ProbeCall& call);
// A Lua string literal of `text`, whatever bytes it holds.
std::string QuoteForLua(const std::string& text);

}  // namespace Zarnith
