#include "engine/script/library.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/lua/interpreter.h"
#include "engine/script/guards.h"
#include "engine/script/sandbox.h"
#include "engine/script/text_buffer.h"

namespace Zarnith {

namespace {

// Work counted up and charged to the run now and then: rarely enough to cost nothing, often
// enough that the time bound is looked at every few microseconds.
class Meter {
 public:
  explicit Meter(lua_State* L) : L_(L) {}
  void Add(uint64_t steps) {
    pending_ += steps;
    if (pending_ >= kEvery) Settle();
  }
  void Settle() {
    const uint64_t steps = pending_;
    pending_ = 0;
    if (!ChargeScriptRun(steps)) EndScriptRun(L_);
  }

 private:
  static constexpr uint64_t kEvery = 4096;
  lua_State* L_;
  uint64_t pending_ = 0;
};

void CheckWritable(lua_State* L, const char* function) {
  if (const char* name = ReadOnlyName(L, 1)) luaL_error(L, "table.%s: %s is read-only to scripts", function, name);
}

// ---- table.concat -----------------------------------------------------------------------------

void AddField(lua_State* L, TextBuffer& out, Meter& meter, int i) {
  lua_rawgeti(L, 1, i);
  if (!lua_isstring(L, -1)) luaL_error(L, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(L, -1), i);
  size_t size = 0;
  const char* text = lua_tolstring(L, -1, &size);
  out.Add(text, size);
  lua_pop(L, 1);
  meter.Add(1 + size / kBytesPerStep);
}

int Concat(lua_State* L) {
  size_t sep_size = 0;
  const char* sep = luaL_optlstring(L, 2, "", &sep_size);
  luaL_checktype(L, 1, LUA_TTABLE);
  int i = luaL_optint(L, 3, 1);
  const int last = luaL_opt(L, luaL_checkint, 4, static_cast<int>(luaL_len(L, 1)));
  TextBuffer out(L);
  Meter meter(L);
  for (; i < last; ++i) {
    AddField(L, out, meter, i);
    out.Add(sep, sep_size);
    meter.Add(sep_size / kBytesPerStep);
  }
  if (i == last) AddField(L, out, meter, i);
  meter.Settle();
  out.Push();
  return 1;
}

// ---- table.sort -------------------------------------------------------------------------------
// Lua 5.2's quicksort, step for step (so that an order function that is not one, or elements
// that compare equal, come out as they do with the library's), with each comparison counted.

struct Sorter {
  lua_State* L;
  Meter meter;

  // a < b for the values at the two stack indices.
  bool Less(int a, int b) {
    meter.Add(1);
    if (lua_isnil(L, 2)) return lua_compare(L, a, b, LUA_OPLT);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    const bool less = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return less;
  }
  // t[i] = top, t[j] = the one below.
  void Set2(int i, int j) {
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
  }

  void Sort(int lo, int up) {
    while (lo < up) {
      lua_rawgeti(L, 1, lo);
      lua_rawgeti(L, 1, up);
      if (Less(-1, -2))
        Set2(lo, up);
      else
        lua_pop(L, 2);
      if (up - lo == 1) break;
      int i = (lo + up) / 2;
      lua_rawgeti(L, 1, i);
      lua_rawgeti(L, 1, lo);
      if (Less(-2, -1)) {
        Set2(i, lo);
      } else {
        lua_pop(L, 1);
        lua_rawgeti(L, 1, up);
        if (Less(-1, -2))
          Set2(i, up);
        else
          lua_pop(L, 2);
      }
      if (up - lo == 2) break;
      lua_rawgeti(L, 1, i);  // the pivot
      lua_pushvalue(L, -1);
      lua_rawgeti(L, 1, up - 1);
      Set2(i, up - 1);
      i = lo;
      int j = up - 1;
      for (;;) {
        while (lua_rawgeti(L, 1, ++i), Less(-1, -2)) {
          if (i >= up) luaL_error(L, "invalid order function for sorting");
          lua_pop(L, 1);
        }
        while (lua_rawgeti(L, 1, --j), Less(-3, -1)) {
          if (j <= lo) luaL_error(L, "invalid order function for sorting");
          lua_pop(L, 1);
        }
        if (j < i) {
          lua_pop(L, 3);
          break;
        }
        Set2(i, j);
      }
      lua_rawgeti(L, 1, up - 1);
      lua_rawgeti(L, 1, i);
      Set2(up - 1, i);
      // The smaller part by recursion, the larger one in this loop.
      if (i - lo < up - i) {
        j = lo;
        i = i - 1;
        lo = i + 2;
      } else {
        j = i + 1;
        i = up;
        up = j - 2;
      }
      Sort(j, i);
    }
  }
};

int Sort(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const int n = static_cast<int>(luaL_len(L, 1));
  luaL_checkstack(L, 40, "");
  if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  CheckWritable(L, "sort");
  lua_settop(L, 2);
  Sorter sorter{L, Meter(L)};
  sorter.Sort(1, n);
  sorter.meter.Settle();
  return 0;
}

// ---- string.rep -------------------------------------------------------------------------------

// Beyond this the library says "resulting string too large"; before, memory runs out.
constexpr size_t kMostSize = static_cast<size_t>(-1) >> 1;

// The text is laid down once and then doubled, each copy counted; with an empty text and
// separator the library would loop over the count for nothing.
int Rep(lua_State* L) {
  size_t size = 0, sep_size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  const int n = luaL_checkint(L, 2);
  const char* sep = luaL_optlstring(L, 3, "", &sep_size);
  if (n <= 0 || size + sep_size == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  if (size + sep_size < size || size + sep_size >= kMostSize / static_cast<size_t>(n))
    return luaL_error(L, "resulting string too large");
  const size_t unit = size + sep_size;
  const size_t total = static_cast<size_t>(n) * unit - sep_size;
  TextBuffer out(L);
  Meter meter(L);
  out.Reserve(total);
  char* at = out.Tail();
  std::memcpy(at, text, size);
  if (n > 1) std::memcpy(at + size, sep, sep_size);
  size_t done = std::min(unit, total);
  while (done < total) {
    const size_t copy = std::min(done, total - done);
    std::memcpy(at + done, at, copy);
    done += copy;
    meter.Add(1 + copy / kBytesPerStep);
  }
  meter.Settle();
  out.Commit(total);
  out.Push();
  return 1;
}

// ---- string.format ----------------------------------------------------------------------------
// The library quotes a string with '%q' a character at a time, some ten times slower than it
// copies one: the texts a call quotes are bounded together. The format is read as the library
// reads it, up to where the library would stop with an error of its own.

lua_CFunction raw_format, raw_date;

int Format(lua_State* L) {
  size_t size = 0;
  const char* format = luaL_checklstring(L, 1, &size);
  const char* const end = format + size;
  const int top = lua_gettop(L);
  int arg = 1;
  size_t quoted = 0;
  for (const char* p = format; p < end; ++p) {
    if (*p != '%') continue;
    if (++p == end) break;
    if (*p == '%') continue;
    if (++arg > top) break;
    const char* flags = p;
    while (p < end && *p && std::strchr("-+ #0", *p)) ++p;
    if (p - flags >= 6) break;
    for (int digits = 0; digits < 2 && p < end && std::isdigit(static_cast<unsigned char>(*p)); ++digits) ++p;
    if (p < end && *p == '.') {
      ++p;
      for (int digits = 0; digits < 2 && p < end && std::isdigit(static_cast<unsigned char>(*p)); ++digits) ++p;
    }
    if (p == end || std::isdigit(static_cast<unsigned char>(*p))) break;
    if (*p != 'q') continue;
    size_t length = 0;
    if (lua_type(L, arg) == LUA_TSTRING) lua_tolstring(L, arg, &length);
    quoted += length;
    if (quoted > kMostQuotedBytes)
      return luaL_argerror(L, arg, "more than 1048576 bytes to quote with '%q' in one call");
  }
  return raw_format(L);
}

// Each conversion of a format is a call of the C library's strftime.
int Date(lua_State* L) {
  size_t size = 0;
  if (lua_type(L, 1) == LUA_TSTRING && (lua_tolstring(L, 1, &size), size > kMostDateFormatBytes))
    return luaL_argerror(L, 1, "format longer than 4096 bytes");
  return raw_date(L);
}

// The function named `name` of the table at the top of the stack, replaced by `fn`.
lua_CFunction Replace(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getfield(L, -1, name);
  lua_CFunction before = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  lua_pushcfunction(L, fn);
  lua_setfield(L, -2, name);
  return before;
}

template <class F>
void InLibrary(lua_State* L, const char* name, F fill) {
  lua_getfield(L, -1, name);
  if (lua_istable(L, -1)) fill();
  lua_pop(L, 1);
}

}  // namespace

void UseBoundedLibrary(lua_State* L) {
  lua_pushglobaltable(L);
  InLibrary(L, "table", [&] {
    Replace(L, "concat", &Concat);
    Replace(L, "sort", &Sort);
  });
  InLibrary(L, "string", [&] {
    Replace(L, "rep", &Rep);
    raw_format = Replace(L, "format", &Format);
  });
  InLibrary(L, "os", [&] { raw_date = Replace(L, "date", &Date); });
  lua_pop(L, 1);
}

}  // namespace Zarnith
