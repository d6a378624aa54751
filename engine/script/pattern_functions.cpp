// The string library's pattern functions, matched by PatternMatcher so that their work counts
// against the run's budget. Arguments, results and error messages are those of Lua 5.2's own.
#include "engine/script/pattern_functions.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "engine/lua/interpreter.h"
#include "engine/script/guards.h"
#include "engine/script/lua_patterns.h"
#include "engine/script/text_buffer.h"

namespace Zarnith {

namespace {

class RunBudget final : public PatternBudget {
 public:
  bool Spend(uint64_t steps) override { return ChargeScriptRun(steps); }
};
RunBudget run_budget;

std::string_view ArgText(lua_State* L, int arg) {
  size_t size = 0;
  const char* text = luaL_checklstring(L, arg, &size);
  return {text, size};
}

// The 1-based start of a search from a script's index: negative counts from the end, and
// anything before the first character is the first. May lie past the end.
size_t StartIndex(lua_Integer index, size_t size) {
  size_t at;
  if (index >= 0) {
    at = static_cast<size_t>(index);
  } else {
    const size_t back = 0u - static_cast<size_t>(index);
    at = back > size ? 0 : size - back + 1;
  }
  return at < 1 ? 1 : at;
}

// A pattern without these characters is a plain text, searched as such by find.
bool HasSpecials(std::string_view pattern) {
  for (char c : pattern) {
    switch (c) {
      case '^': case '$': case '*': case '+': case '?': case '.': case '(': case '[': case '%':
      case '-':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Reports what the matcher counted; a run out of budget ends here.
void Settle(lua_State* L, PatternMatcher& m) {
  if (!m.Settle()) EndScriptRun(L);
}

// Raises the failure of a match that did not end with an answer.
void Check(lua_State* L, PatternMatcher& m, PatternResult result) {
  if (result == PatternResult::kStopped) EndScriptRun(L);
  if (result == PatternResult::kError) luaL_error(L, "%s", m.error().c_str());
}

// Capture i of the last match (the whole match when the pattern has none and i is 0).
void PushCapture(lua_State* L, const PatternMatcher& m, std::string_view subject, int i) {
  if (i >= m.captures()) {
    if (i != 0) luaL_error(L, "invalid capture index");
    lua_pushlstring(L, subject.data() + m.start(), m.end() - m.start());
    return;
  }
  const PatternCapture& c = m.capture(i);
  if (c.length == kCaptureOpen) luaL_error(L, "unfinished capture");
  if (c.length == kCapturePosition)
    lua_pushinteger(L, static_cast<lua_Integer>(c.start + 1));
  else
    lua_pushlstring(L, subject.data() + c.start, static_cast<size_t>(c.length));
}

// Every capture, or the whole match when there are none and `whole` asks for it.
int PushCaptures(lua_State* L, const PatternMatcher& m, std::string_view subject, bool whole) {
  const int count = m.captures() == 0 && whole ? 1 : m.captures();
  luaL_checkstack(L, count, "too many captures");
  for (int i = 0; i < count; ++i) PushCapture(L, m, subject, i);
  return count;
}

int FindOrMatch(lua_State* L, bool find) {
  const std::string_view subject = ArgText(L, 1);
  const std::string_view pattern = ArgText(L, 2);
  const size_t init = StartIndex(luaL_optinteger(L, 3, 1), subject.size());
  if (init > subject.size() + 1) {
    lua_pushnil(L);
    return 1;
  }
  if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern))) {
    bool stopped = false;
    const size_t at = PatternMatcher::FindPlain(subject, pattern, init - 1, &run_budget, &stopped);
    if (stopped) return EndScriptRun(L);
    if (at == std::string_view::npos) {
      lua_pushnil(L);
      return 1;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(at + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(at + pattern.size()));
    return 2;
  }
  const bool anchored = !pattern.empty() && pattern[0] == '^';
  PatternMatcher m(subject, anchored ? pattern.substr(1) : pattern, &run_budget);
  const PatternResult result = m.Find(init - 1, anchored);
  Check(L, m, result);
  Settle(L, m);
  if (result == PatternResult::kNoMatch) {
    lua_pushnil(L);
    return 1;
  }
  if (!find) return PushCaptures(L, m, subject, true);
  lua_pushinteger(L, static_cast<lua_Integer>(m.start() + 1));
  lua_pushinteger(L, static_cast<lua_Integer>(m.end()));
  return 2 + PushCaptures(L, m, subject, false);
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int Match(lua_State* L) { return FindOrMatch(L, false); }

// The iterator keeps the subject, the pattern and where to go on as its upvalues. A script can
// change them (debug.setupvalue), so they are checked, not trusted.
int GmatchNext(lua_State* L) {
  size_t size = 0, pattern_size = 0;
  int is_number = 0;
  const char* text = lua_tolstring(L, lua_upvalueindex(1), &size);
  const char* pattern = lua_tolstring(L, lua_upvalueindex(2), &pattern_size);
  const lua_Number from = lua_tonumberx(L, lua_upvalueindex(3), &is_number);
  if (!text || !pattern || !is_number)
    return luaL_error(L, "gmatch: the iterator's state was changed");
  if (!(from >= 0 && from <= static_cast<lua_Number>(size))) return 0;
  const std::string_view subject(text, size);
  PatternMatcher m(subject, {pattern, pattern_size}, &run_budget);
  const PatternResult result = m.Find(static_cast<size_t>(from), false);
  Check(L, m, result);
  Settle(L, m);
  if (result == PatternResult::kNoMatch) return 0;
  // After an empty match the next search starts one further on.
  const size_t next = m.end() == m.start() ? m.end() + 1 : m.end();
  lua_pushinteger(L, static_cast<lua_Integer>(next));
  lua_replace(L, lua_upvalueindex(3));
  return PushCaptures(L, m, subject, true);
}

int Gmatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, &GmatchNext, 3);
  return 1;
}

// A replacement text: "%0" to "%9" are the match and its captures, "%%" a '%'.
void AddText(lua_State* L, TextBuffer& out, const PatternMatcher& m, std::string_view subject,
             std::string_view text) {
  size_t from = 0;
  for (;;) {
    const size_t escape = text.find('%', from);
    out.Add(text.data() + from, (escape == std::string_view::npos ? text.size() : escape) - from);
    if (escape == std::string_view::npos) return;
    const unsigned char what = escape + 1 < text.size() ? text[escape + 1] : 0;
    from = escape + 2;
    if (what == '%') {
      out.Add('%');
    } else if (!std::isdigit(what)) {
      luaL_error(L, "invalid use of '%%' in replacement string");
    } else if (what == '0') {
      out.Add(subject.data() + m.start(), m.end() - m.start());
    } else {
      PushCapture(L, m, subject, what - '1');
      size_t size = 0;
      const char* value = lua_tolstring(L, -1, &size);
      out.Add(value, size);
      lua_pop(L, 1);
    }
  }
}

int Gsub(lua_State* L) {
  const std::string_view subject = ArgText(L, 1);
  const std::string_view pattern = ArgText(L, 2);
  const int kind = lua_type(L, 3);
  const size_t most = static_cast<size_t>(luaL_optinteger(L, 4, subject.size() + 1));
  luaL_argcheck(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION ||
                       kind == LUA_TTABLE,
                3, "string/function/table expected");
  const bool anchored = !pattern.empty() && pattern[0] == '^';
  PatternMatcher m(subject, anchored ? pattern.substr(1) : pattern, &run_budget);
  TextBuffer out(L);
  size_t at = 0, count = 0;
  while (count < most) {
    const PatternResult result = m.Find(at, anchored);
    Check(L, m, result);
    if (result == PatternResult::kNoMatch) break;
    out.Add(subject.data() + at, m.start() - at);
    ++count;
    if (kind == LUA_TNUMBER || kind == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(L, 3, &size);
      AddText(L, out, m, subject, {text, size});
    } else {
      if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        lua_call(L, PushCaptures(L, m, subject, true), 1);
      } else {
        PushCapture(L, m, subject, 0);
        lua_gettable(L, 3);
      }
      // Script code ran: the texts the matcher reads must still be the ones it was given.
      if (lua_tostring(L, 1) != subject.data() || lua_tostring(L, 2) != pattern.data())
        return luaL_error(L, "gsub: its subject or pattern was changed while it ran");
      if (!lua_toboolean(L, -1)) {
        out.Add(subject.data() + m.start(), m.end() - m.start());
      } else if (!lua_isstring(L, -1)) {
        return luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
      } else {
        size_t size = 0;
        const char* value = lua_tolstring(L, -1, &size);
        out.Add(value, size);
      }
      lua_pop(L, 1);
    }
    if (m.end() > m.start()) {
      at = m.end();
    } else if (m.start() < subject.size()) {
      out.Add(subject[m.start()]);
      at = m.start() + 1;
    } else {
      at = subject.size();
      break;
    }
    if (anchored) break;
  }
  out.Add(subject.data() + at, subject.size() - at);
  // A short pattern can make a long text out of long replacements.
  m.Count(out.size() / kBytesPerStep);
  Settle(L, m);
  out.Push();
  lua_pushinteger(L, static_cast<lua_Integer>(count));
  return 2;
}

// Replaces the functions in the table on top of the stack, when it is one.
void ReplaceIn(lua_State* L) {
  if (!lua_istable(L, -1)) return;
  static const luaL_Reg kFunctions[] = {
      {"find", &Find}, {"match", &Match}, {"gmatch", &Gmatch}, {"gsub", &Gsub}};
  for (const luaL_Reg& f : kFunctions) {
    lua_pushstring(L, f.name);
    lua_pushcfunction(L, f.func);
    lua_rawset(L, -3);
  }
}

// Pushes field `name` of the table on top of the stack, read raw; nil when that is no table.
void PushField(lua_State* L, const char* name) {
  if (!lua_istable(L, -1)) {
    lua_pushnil(L);
    return;
  }
  lua_pushstring(L, name);
  lua_rawget(L, -2);
}

}  // namespace

void UseCountedPatterns(lua_State* L) {
  lua_pushliteral(L, "");
  if (!lua_getmetatable(L, -1)) lua_pushnil(L);
  PushField(L, "__index");
  ReplaceIn(L);
  lua_pop(L, 3);
  lua_pushglobaltable(L);
  PushField(L, "string");
  ReplaceIn(L);
  lua_pop(L, 1);
  PushField(L, "package");
  PushField(L, "loaded");
  PushField(L, "string");
  ReplaceIn(L);
  lua_pop(L, 4);
}

}  // namespace Zarnith
