/*
 * Makes random calls of Lua's pattern functions and turns each into a chunk whose outcome is a
 * single text that two states can be compared by. MakeProbeCall takes its decisions from
 * ProbeChoices, and ProbeCallChunk writes the call as Lua source. The Lua functions run it under
 * pcall and the chunk leaves the text in the global probe_answer, where ProbeAnswer picks it up.
 * The generators mix well-formed and malformed input on purpose, since error messages are part of
 * the answer.
 */
#include "tests/support/pattern_probe.h"

#include <cstdio>

#include "engine/lua/interpreter.h"

namespace Zarnith {

// The table and the function serve as gsub replacements: some of their results are usable, some
// (false, nil) keep the match, and some (a table, true) are errors. Argument counts travel in n
// because nil arguments leave holes that the length operator cannot be relied on to count. Strings
// are shown with %q and other values with their type, so "7" and 7 give different answers. A
// gmatch call that fails outright is made a second time through probe_expression to record its
// error.
const char* const kPatternProbeCode = R"lua(
probe_table = {a = "<A>", b = false, c = 7, d = {}, ["()"] = "<paren>", [1] = "one", [2] = true,
               [3] = 2.5}
function probe_function(...)
  local first = ...
  if first == "b" then return nil end
  if first == "c" then return false end
  if first == "d" then return {} end
  if first == "e" then return 2.5 end
  if first == "f" then error("replacement failed") end
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  return "<" .. table.concat(parts, ",") .. ">"
end
local function show(out, ok, ...)
  out[#out + 1] = ok and "ok" or "error"
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    if type(v) == "string" then
      out[#out + 1] = string.format("%q", v)
    else
      out[#out + 1] = type(v) .. ":" .. tostring(v)
    end
  end
end
-- Every round of an iterator, up to a hundred.
function probe_collect(iterator)
  local out = {}
  for _ = 1, 100 do
    local round = table.pack(pcall(iterator))
    show(out, table.unpack(round, 1, round.n))
    out[#out + 1] = ";"
    if not round[1] or round[2] == nil then break end
  end
  return table.concat(out, " ")
end
function probe_expression(f)
  local out = {}
  show(out, pcall(f))
  return table.concat(out, " ")
end
function probe(args)
  local name, n = args.name, args.n
  local method = name:sub(1, 1) == ":"
  if method then name = name:sub(2) end
  local call
  if method then
    call = function() local s = args[1] return s[name](s, table.unpack(args, 2, n)) end
  else
    call = function() return string[name](table.unpack(args, 1, n)) end
  end
  if name ~= "gmatch" then return probe_expression(call) end
  local ok, iterator = pcall(call)
  if not ok then return probe_expression(call) end
  return probe_collect(iterator)
end
)lua";

// Wrapping the expression in a function lets pcall catch its errors, and return passes on all its
// values.
std::string ProbeExpression(const std::string& expression) {
  return "probe_answer = probe_expression(function() return " + expression + " end)";
}

std::string QuoteForLua(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      char code[8];
      // Lua reads up to three decimal digits after a backslash, so the code is padded: byte 1
      // followed by the character '2' becomes \0012, where \12 would be read as byte 12.
      snprintf(code, sizeof code, "\\%03u", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {

std::string DescribeArg(const ProbeArg& arg) {
  switch (arg.kind) {
    case ProbeArg::kNil: return "nil";
    case ProbeArg::kString: return QuoteForLua(arg.text);
    case ProbeArg::kNumber: {
      char number[32];
      // Seventeen significant digits are enough for Lua to read back the same double.
      snprintf(number, sizeof number, "%.17g", arg.number);
      return number;
    }
    case ProbeArg::kTrue: return "true";
    case ProbeArg::kFalse: return "false";
    // Tables and functions go by the names of globals that kPatternProbeCode defines, so each
    // state uses its own.
    case ProbeArg::kTable: return "probe_table";
    case ProbeArg::kFunction: return "probe_function";
  }
  return "?";
}

ProbeArg Text(std::string text) { return {ProbeArg::kString, std::move(text), 0}; }
ProbeArg Number(double number) { return {ProbeArg::kNumber, "", number}; }
ProbeArg Value(ProbeArg::Kind kind) { return {kind, "", 0}; }

// The arrays hold a zero byte or may gain one, so picks use sizeof less one for the terminator
// rather than a string length. Repeated letters weight the draw: 'a' fills 4 of the 23 places,
// which makes repetitions likely to match.
constexpr char kSubjectChars[] = "aaaabbbc()[]%.-^$ 1\0\n\xe9Z";
constexpr char kClassLetters[] = "adswlupcxgzADSWLUPCXGZq.%()[]-^$";
constexpr char kSetChars[] = "ab-]^%(";

char SubjectChar(ProbeChoices& c) { return kSubjectChars[c.Pick(sizeof kSubjectChars - 1)]; }

std::string Subject(ProbeChoices& c) {
  // One pick in ten leads to a length of 0 to 79, the others to 0 to 13.
  const int size = c.Pick(10) == 0 ? c.Pick(80) : c.Pick(14);
  std::string s;
  for (int i = 0; i < size; ++i) s += SubjectChar(c);
  return s;
}

// Elements are joined without regard to their meaning, so a range may run backwards and a ']' may
// end the set early. For example, ']' then "a-c" gives "[]a-c]", one set with ']' as a member,
// while "a-c" then ']' gives "[a-c]]", a set followed by a plain ']'.
std::string Set(ProbeChoices& c) {
  std::string set = "[";
  if (c.Pick(3) == 0) set += '^';
  const int elements = 1 + c.Pick(3);
  for (int i = 0; i < elements; ++i) {
    switch (c.Pick(4)) {
      case 0: set += kSetChars[c.Pick(sizeof kSetChars - 1)]; break;
      case 1: set += "a-c"; break;
      case 2: set += std::string(1, SubjectChar(c)) + "-" + SubjectChar(c); break;
      default: set += std::string("%") + kClassLetters[c.Pick(sizeof kClassLetters - 1)]; break;
    }
  }
  return set + "]";
}

std::string Single(ProbeChoices& c) {
  switch (c.Pick(6)) {
    case 0:
    // The written \0 is the eighth choice, so a zero byte can be a pattern item.
    case 1: return std::string(1, "aabc1 Z\0"[c.Pick(8)]);
    case 2: return ".";
    case 3: return std::string("%") + kClassLetters[c.Pick(sizeof kClassLetters - 1)];
    default: return Set(c);
  }
}

void Pieces(ProbeChoices& c, std::string& p, int depth);

void Piece(ProbeChoices& c, std::string& p, int depth) {
  static const char* const kBroken[] = {"(", ")", "%", "[", "[^", "%b", "%bx", "%f", "%fx",
                                        "[]", "[%", "%f[a"};
  static const char* const kPairs[] = {"()", "ab", "[]", "aa", "%-"};
  const int kind = c.Pick(20);
  // At depth 2 these kinds fall to the default case below, which ends the recursion: captures
  // built here nest two deep at most.
  if (kind < 3 && depth < 2) {
    p += '(';
    Pieces(c, p, depth + 1);
    p += ')';
    return;
  }
  switch (kind) {
    case 3: p += "()"; break;
    // Gives %0 to %3. A back reference is valid only if that capture exists and is closed by this
    // point, so many of these are errors.
    case 4: p += std::string("%") + static_cast<char>('0' + c.Pick(4)); break;
    case 5: p += std::string("%b") + kPairs[c.Pick(5)]; break;
    case 6: p += "%f" + Set(c); break;
    case 7: p += kBroken[c.Pick(sizeof kBroken / sizeof kBroken[0])]; break;
    case 8: p += c.Pick(2) ? static_cast<char>(c.Pick(256)) : "^$"[c.Pick(2)]; break;
    default:
      p += Single(c);
      if (c.Pick(2) == 0) p += "*+-?"[c.Pick(4)];
      break;
  }
}

void Pieces(ProbeChoices& c, std::string& p, int depth) {
  // Up to six pieces at the top and two inside a capture. With none, a capture becomes "()", which
  // captures a position.
  const int count = c.Pick(depth == 0 ? 7 : 3);
  for (int i = 0; i < count; ++i) Piece(c, p, depth);
}

std::string Pattern(ProbeChoices& c) {
  if (c.Pick(20) == 0) return c.Bytes(12);
  std::string p;
  if (c.Pick(5) == 0) p += '^';
  Pieces(c, p, 0);
  if (c.Pick(6) == 0) p += '$';
  return p;
}

ProbeArg Init(ProbeChoices& c) {
  switch (c.Pick(12)) {
    case 0: return Number(0);
    case 1: return Number(c.Pick(2) ? 1e12 : -1e12);
    case 2: return Number(c.Pick(2) ? 0.5 : -2.5);
    case 3: return Text(c.Pick(2) ? "3" : "x");
    case 4: return Value(ProbeArg::kNil);
    case 5: return Value(ProbeArg::kTrue);
    // Gives -8 to 24, so with the usual short subjects the start falls before, inside or past the
    // text.
    default: return Number(c.Pick(33) - 8);
  }
}

ProbeArg Replacement(ProbeChoices& c) {
  static const char* const kParts[] = {"x", "%0", "%1", "%2", "%%", "%", "%a", "<", "", "%9"};
  switch (c.Pick(10)) {
    case 0: return Value(ProbeArg::kTable);
    case 1:
    case 2: return Value(ProbeArg::kFunction);
    case 3: return Number(c.Pick(2) ? 7 : 2.5);
    case 4: return c.Pick(2) ? Value(ProbeArg::kNil) : Value(ProbeArg::kTrue);
    default: {
      std::string text;
      // Parts can change each other's meaning: "%" followed by "%1" makes "%%1", a percent sign
      // and a plain 1.
      for (int i = c.Pick(4); i > 0; --i) text += kParts[c.Pick(sizeof kParts / sizeof kParts[0])];
      return Text(text);
    }
  }
}

ProbeArg Limit(ProbeChoices& c) {
  switch (c.Pick(8)) {
    case 0: return Number(-1);
    case 1: return Number(2.7);
    case 2: return Text("1");
    case 3: return Value(ProbeArg::kNil);
    default: return Number(c.Pick(4));
  }
}

}  // namespace

ProbeCall MakeProbeCall(ProbeChoices& c) {
  static const char* const kFunctions[] = {"find", "match", "gmatch", "gsub"};
  ProbeCall call;
  call.function = kFunctions[c.Pick(4)];
  if (c.Pick(5) == 0) call.function = ":" + call.function;
  switch (c.Pick(40)) {
    // Eighths are exact in binary, so the number has one short decimal form. Called as a method, a
    // number subject is an error.
    case 0: call.args.push_back(Number(c.Pick(1000) / 8.0)); break;
    case 1: call.args.push_back(Value(ProbeArg::kNil)); break;
    default: call.args.push_back(Text(Subject(c))); break;
  }
  call.args.push_back(c.Pick(40) == 0 ? Number(c.Pick(20)) : Text(Pattern(c)));
  const std::string& f = call.function;
  // The name may start with ':', hence the searches instead of equality. "gmatch" contains "match"
  // and is ruled out in the next branch, so it gets no third argument.
  if (f.find("find") != std::string::npos) {
    const int more = c.Pick(3);
    if (more >= 1) call.args.push_back(Init(c));
    if (more >= 2) {
      // Lua counts 0 and "" as true, so only false and nil leave pattern matching on.
      static const ProbeArg kPlain[] = {Value(ProbeArg::kTrue), Value(ProbeArg::kFalse),
                                        Value(ProbeArg::kNil), Number(0), Text("")};
      call.args.push_back(kPlain[c.Pick(5)]);
    }
  } else if (f.find("match") != std::string::npos && f.find("gmatch") == std::string::npos) {
    if (c.Pick(2)) call.args.push_back(Init(c));
  } else if (f.find("gsub") != std::string::npos) {
    call.args.push_back(Replacement(c));
    if (c.Pick(2)) call.args.push_back(Limit(c));
  }
  return call;
}

std::string ProbeCallChunk(const ProbeCall& call) {
  // For find with "a" and nil this gives probe_answer = probe({name = "find", n = 2, [1] = "a",
  // [2] = nil}).
  std::string chunk = "probe_answer = probe({name = " + QuoteForLua(call.function) +
                      ", n = " + std::to_string(call.args.size());
  for (size_t i = 0; i < call.args.size(); ++i)
    chunk += ", [" + std::to_string(i + 1) + "] = " + DescribeArg(call.args[i]);
  return chunk + "})";
}

std::string ProbeAnswer(lua_State* L) {
  lua_getglobal(L, "probe_answer");
  size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  // Lua owns the text, so it is copied before the pop. Reading does not clear the global: after a
  // chunk that failed to run, the previous answer would still be here.
  std::string answer = text ? std::string(text, size) : "(no answer)";
  lua_pop(L, 1);
  return answer;
}

std::string DescribeProbeCall(const ProbeCall& call) {
  std::string out;
  size_t first = 0;
  if (call.function[0] == ':' && !call.args.empty()) {
    // Lua's grammar needs the parentheses: a literal cannot be followed directly by ':', as in
    // ("abc"):find("b").
    out = "(" + DescribeArg(call.args[0]) + ")" + call.function + "(";
    first = 1;
  } else {
    out = "string." + call.function + "(";
  }
  for (size_t i = first; i < call.args.size(); ++i)
    out += (i > first ? ", " : "") + DescribeArg(call.args[i]);
  return out + ")";
}

}  // namespace Zarnith
