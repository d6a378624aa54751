// Our interpreter answers as the stock Lua 5.2 library does: random calls of the string and
// table libraries, comparisons, joins and conversions of strings, and tables keyed by long
// strings, with the same results and the same messages. (The pattern functions are held to it
// in tests/engine/script, where scripts call them.)
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/lua/interpreter.h"
#include "tests/support/pattern_probe.h"
#include "tests/support/reference_lua.h"

namespace Zarnith {
namespace {

// A plain state of our interpreter with the probe loaded.
class OurLua {
 public:
  OurLua() : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    Run(kPatternProbeCode);
  }
  ~OurLua() { lua_close(L_); }
  OurLua(const OurLua&) = delete;
  OurLua& operator=(const OurLua&) = delete;

  std::string Run(const std::string& chunk) {
    if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), "=probe", "t") != LUA_OK ||
        lua_pcall(L_, 0, 0, 0) != LUA_OK) {
      std::string error = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return "chunk failed: " + error;
    }
    return ProbeAnswer(L_);
  }

 private:
  lua_State* L_;
};

// Lua source of random values and calls, from a few characters that meet: NULs, high bytes,
// what patterns and formats give meaning to, and now and then texts longer than the blocks the
// interpreter compares and charges by.
class Expressions {
 public:
  explicit Expressions(uint32_t seed) : random_(seed) {}

  std::string Call() {
    switch (Pick(17)) {
      case 0: return "string.sub(" + Text() + ", " + Int() + (Pick(2) ? ", " + Int() : "") + ")";
      case 1: return std::string("string.") + (Pick(3) == 0 ? "upper" : Pick(2) ? "lower" : "reverse") + "(" + Text() + ")";
      case 2: return "string.rep(" + Text() + ", " + Int() + (Pick(2) ? ", " + Text() : "") + ")";
      case 3: return "string.byte(" + Text() + (Pick(2) ? ", " + Int() + (Pick(2) ? ", " + Int() : "") : "") + ")";
      case 4: return "string.char(" + Chars() + ")";
      case 5: return Format();
      case 6: return Text() + " " + kOrders[Pick(4)] + " " + Text();
      case 7: return Text() + " .. " + (Pick(4) ? Text() : Int());
      case 8: return "tonumber(" + Numeral() + (Pick(3) == 0 ? ", " + std::to_string(2 + Pick(40)) : "") + ")";
      case 9: return Numeral() + " " + "+-*/%^"[Pick(6)] + " " + Int();
      case 10: return "#" + Text();
      case 11: return TableCall();
      case 12: return LongKeys();
      case 13: return "string.len(" + Text() + ")";
      case 14: return "select('#', table.unpack(" + List() + ", " + Int() + ", " + Int() + "))";
      case 15: return Pick(2) ? "os.date('!%Y-%m-%d %H:%M', " + Int() + ")" : "os.difftime(" + Int() + ", " + Int() + ")";
      default: return "table.concat(" + List() + (Pick(2) ? ", " + Text() : "") + ")";
    }
  }

 private:
  static constexpr const char* kOrders[] = {"<", "<=", "==", "~="};

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string Int() {
    // Numbers beyond the integer types as well, whose conversion C leaves undefined.
    static const char* const kOdd[] = {"0",  "-1",   "2^31", "-2^31",  "1.5",   "-0.5",  "'3'",
                                       "nil", "'x'", "2^53", "2^63", "-2^64", "1e300", "0/0"};
    return Pick(5) == 0 ? kOdd[Pick(14)] : std::to_string(Pick(24) - 6);
  }

  std::string Short() {
    static const char kChars[] = "aabcxyzAZ09 %.-\0\n\xe9\xff";
    std::string text;
    for (int n = Pick(10); n > 0; --n) text += kChars[Pick(sizeof kChars - 1)];
    return QuoteForLua(text);
  }

  std::string Text() {
    switch (Pick(8)) {
      case 0: return "(" + Short() + "):rep(" + std::to_string(1500 + Pick(1000)) + ")";
      case 1: return "(" + Short() + " .. " + Short() + ")";
      default: return Short();
    }
  }

  std::string Numeral() {
    static const char* const kNumerals[] = {"'12'", "' 0x1F '", "'1e3'", "'-7.5'", "'ff'", "'z9'", "'  42  '",
                                            "'1e'", "'0x'", "'inf'", "'nan'", "('9'):rep(400)", "'10'"};
    return Pick(4) == 0 ? Text() : kNumerals[Pick(13)];
  }

  std::string Chars() {
    std::string out;
    for (int n = Pick(6); n > 0; --n) {
      if (!out.empty()) out += ", ";
      out += Pick(8) == 0 ? Int() : std::to_string(Pick(258) - 1);
    }
    return out;
  }

  std::string Format() {
    static const char* const kItems[] = {"%d", "%5.2f", "%q", "%s", "%x", "%c", "%10s", "%-5d", "%%", "%i", "%o",
                                         "%e", "%g", "%5q", "%.3s", "%y", "%", "%05X", "%+.1e", "%#o", "%a", "%u"};
    std::string format = "'";
    int items = 0;
    for (int n = 1 + Pick(3); n > 0; --n) {
      if (Pick(3) == 0) format += "ab";
      const std::string item = kItems[Pick(22)];
      format += item;
      if (item != "%%") ++items;
    }
    format += "'";
    std::string call = "string.format(" + format;
    for (int i = items - Pick(2); i > 0; --i) call += ", " + (Pick(2) ? Int() : Text());
    return call + ")";
  }

  std::string List() {
    std::string list = "{";
    for (int n = Pick(9); n > 0; --n) list += (Pick(3) ? std::to_string(Pick(20)) : Short()) + ", ";
    return list + "}";
  }

  std::string TableCall() {
    const std::string list = "local t = " + List() + " ";
    const std::string show = " return table.concat(t, ','), #t";
    switch (Pick(6)) {
      case 0: return "(function() " + list + "table.insert(t, " + Int() + ")" + show + " end)()";
      case 1: return "(function() " + list + "table.insert(t, " + Int() + ", " + Int() + ")" + show + " end)()";
      case 2: return "(function() " + list + "local r = table.remove(t" + (Pick(2) ? ", " + Int() : "") + ")" +
                     " return r, table.concat(t, ',') end)()";
      case 3: return "(function() " + list + "table.sort(t" + (Pick(2) ? ", function(a, b) return a > b end" : "") +
                     ")" + show + " end)()";
      case 4: return "table.pack(" + Chars() + ").n";
      default: return "table.maxn(" + List() + ")";
    }
  }

  // Tables keyed by long strings (hashed in full by ours, sampled by the stock library).
  std::string LongKeys() {
    const std::string a = Text(), b = Text();
    return "(function() local t = {} local a, b = " + a + ", " + b + " t[a] = 1 t[b] = 2 t[a .. ''] = 3 " +
           "local n = 0 for k in pairs(t) do n = n + 1 end return n, t[a], t[b], rawget(t, b .. '') end)()";
  }

  std::mt19937 random_;
};

TEST(Differential, StringAndTableLibrariesAnswerAsTheStockLibrary) {
  constexpr int kPerSeed = 3000;
  OurLua ours;
  ReferenceLua stock;
  int mismatches = 0;
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    Expressions expressions(seed);
    for (int i = 0; i < kPerSeed; ++i) {
      const std::string expression = expressions.Call();
      const std::string chunk = ProbeExpression(expression);
      const std::string mine = ours.Run(chunk), theirs = stock.Run(chunk);
      if (mine != theirs && ++mismatches <= 10)
        ADD_FAILURE() << "seed " << seed << ", call " << i << ": " << expression << "\n  ours:  " << mine
                      << "\n  stock: " << theirs;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace Zarnith
