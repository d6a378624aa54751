// JsonFromText reads plain texts by a quick way of its own and leaves the rest to jsoncpp;
// whatever way a text takes, the answer must be jsoncpp's own (JsonFromTextPlain).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "tests/support/json_same.h"

namespace Zarnith {
namespace {

// Callers go on after a failure here: the ASSERT leaves only this helper, so a loop that should
// stop has to ask HasFailure itself.
void ExpectAsPlain(const std::string& text) {
  // Both values start as 5, not null, so a reader that clears or half fills its result on a
  // refused text shows up as a difference from one that leaves it alone.
  Json::Value quick(5), plain(5);
  std::string quick_error, plain_error;
  const char* b = text.data();
  const bool quick_ok = JsonFromText(b, b + text.size(), quick, &quick_error);
  const bool plain_ok = JsonFromTextPlain(b, b + text.size(), plain, &plain_error);
  ASSERT_EQ(quick_ok, plain_ok) << text;
  EXPECT_TRUE(SameJson(quick, plain)) << text << "\n" << quick.toStyledString() << plain.toStyledString();
  EXPECT_EQ(quick_error, plain_error) << text;
}

TEST(JsonText, ReadsAsJsoncppDoes) {
  // Seventy nested arrays go far beyond what Maker builds, since its containers stop after five
  // levels. The string has to outlive cases, which keeps only a pointer into it.
  const std::string deep = std::string(70, '[') + std::string(70, ']');
  const char* cases[] = {
      // what objects' fields look like
      R"({"name":"g0_t1","pos":{"x":12.5,"y":-3},"nodes":[{"p":{"x":1,"y":2},"r":0}],"mask":1})",
      " {\n \"a\" : [ 1 ,2\t,\r\n3 ] , \"b\" : { } , \"c\" : [ ] } \n",
      // the member names the reader keeps for good, and ones next to them
      R"({"x":1,"name":"n","nodes":[],"X":2,"names":3,"node":4,"po":5,"style":"","tex":"t","p":6})",
      R"({" ":1,"~":2,"\n":3,"\"":4,"é":5,"\/":6})",
      R"({"x":1,"name":"n","x":2})",
      R"({"name":1,"name":2})",
      R"({"script":"if x then\n  setvi(\"a\", 1) -- \\ and \/ \t\b\f\r\nend"})",
      R"([true, false, null, "", 0])",
      // integers and reals at the edges of their kinds
      "[0, -0, 7, -7, 123456789012345678, -123456789012345678]",
      "[1234567890123456789, 9223372036854775807, 9223372036854775808, -9223372036854775808]",
      "[-9223372036854775809, 18446744073709551615, 18446744073709551616, 99999999999999999999999]",
      "[0.0, -0.0, 0.1, 1.5, -2.25, 1e5, 1E5, 1e+5, 1e-5, -1.5e-3, 2.5E+10, 1234.5678e-2]",
      "[1e308, 1.7976931348623157e308, 1e309, -1e400, 2.2250738585072014e-308, 4.9e-324, 1e-400]",
      "[0.30000000000000004, 3.4028234663852886e38, 123456789012345678901234567890.5]",
      // outside what the quick way reads
      "[007, 1., .5, -, +1, 1e, 1e+, --1, 0x10, 1.5.5]",
      "[NaN, Infinity, -Infinity]",
      R"({"a":1,"a":2})",
      R"({"a":{"x":1},"a":[2]})",
      R"(["\u00e9", "\ud83d\ude00", "\u0000", "\x"])",
      "[\"tab\there\", \"nl\nhere\"]",
      "[\"caf\xC3\xA9\", \"\xFF\xFE\"]",
      "[1, 2,]",
      "{\"a\": 1,}",
      "[1] trailing",
      "[1] // a comment",
      "/* lead */ [1]",
      "[1, /* inside */ 2]",
      "\xEF\xBB\xBF[1]",
      "[1\f]",
      "5",
      "\"text\"",
      "tru",
      "truex",
      "nullnull",
      "[1 2]",
      "{\"a\" 1}",
      "{1: 2}",
      "{'a': 1}",
      "",
      "   ",
      "[",
      "{\"a\":",
      "\"open",
      deep.c_str(),
  };
  for (const char* text : cases) ExpectAsPlain(text);
}

// Random documents in the forms above, some of them spoiled by one changed byte.
class Maker {
 public:
  // A fixed seed makes a failing document come back on the next run of the same build. The
  // standard leaves the distributions' algorithms open, so another library may draw other
  // documents.
  explicit Maker(uint32_t seed) : rng_(seed) {}

  std::string Document() {
    std::string text = Value(0);
    if (Chance(4)) {
      // The range includes text.size(), so an insertion can also append. Erasing and replacing
      // need an existing byte, hence their checks on i.
      std::uniform_int_distribution<size_t> at(0, text.size());
      const char bytes[] = " ,:[]{}\"\\-+.0123456789eEaNn/\t\x01\xC3";
      // sizeof counts the closing zero, so the last index drawn is sizeof bytes - 2 and a zero
      // byte is never put in.
      std::uniform_int_distribution<size_t> pick(0, sizeof bytes - 2);
      const size_t i = at(rng_);
      switch (Pick(3)) {
        case 0: text.insert(i, 1, bytes[pick(rng_)]); break;
        case 1: if (i < text.size()) text.erase(i, 1); break;
        default: if (i < text.size()) text[i] = bytes[pick(rng_)]; break;
      }
    }
    return text;
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int in) { return Pick(in) == 0; }

  std::string Space() {
    static const char* const spaces[] = {"", "", "", " ", "\n ", "\t", "\r\n", "  "};
    return spaces[Pick(8)];
  }

  std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char('0' + Pick(10));
    return s;
  }

  std::string Number() {
    std::string s = Chance(3) ? "-" : "";
    // No leading zeros: either a lone 0 or a first digit from 1 to 9. The long form adds up to 21
    // more digits, 22 in all, which passes the 20 digits of the largest unsigned 64-bit integer.
    s += Chance(5) ? "0" : std::to_string(1 + Pick(9)) + Digits(Pick(Chance(6) ? 22 : 6));
    if (Chance(2)) s += "." + Digits(1 + Pick(Chance(6) ? 25 : 6));
    if (Chance(3)) {
      s += Chance(2) ? "e" : "E";
      if (Chance(2)) s += Chance(2) ? "+" : "-";
      // One to three digits allow exponents up to 999, well past a double's range both upwards and
      // downwards.
      s += Digits(1 + Pick(3));
    }
    if (Chance(40)) return Chance(2) ? "NaN" : "-Infinity";
    return s;
  }

  std::string String() {
    static const char* const pieces[] = {"a", "Z", "x_1", " ", "-", "\\n", "\\\"", "\\\\",
                                         "\\/", "\\t", "\\r", "\\b", "\\f", "\\u0041", "\xC3\xA9"};
    std::string s = "\"";
    // Two draws in three take one of the first four pieces, which need no escape; the others
    // choose among all fifteen. Escapes are stored as backslash and letter, so the document holds
    // the escape and not the character it means.
    for (int i = Pick(8); i > 0; --i) s += pieces[Chance(3) ? Pick(15) : Pick(4)];
    return s + "\"";
  }

  std::string Value(int depth) {
    // Below depth 4 only kinds 2 to 4 remain, the scalars, which bounds the recursion.
    const int kind = depth > 4 ? 2 + Pick(3) : Pick(5);
    switch (kind) {
      case 0: {
        std::string s = "{" + Space();
        const int n = Pick(5);
        for (int i = 0; i < n; ++i) {
          if (i) s += "," + Space();
          // The extra weight on k0 makes repeated names within one object common enough to be
          // tested.
          s += (Chance(8) ? std::string("\"k0\"") : "\"k" + std::to_string(Pick(1000)) + "\"") +
               Space() + ":" + Space() + Value(depth + 1) + Space();
        }
        return s + "}";
      }
      case 1: {
        std::string s = "[" + Space();
        const int n = Pick(5);
        for (int i = 0; i < n; ++i) s += (i ? "," + Space() : "") + Value(depth + 1) + Space();
        return s + "]";
      }
      case 2: return Number();
      case 3: return String();
      default: {
        static const char* const words[] = {"true", "false", "null"};
        return words[Pick(3)];
      }
    }
  }

  std::mt19937 rng_;
};

TEST(JsonText, RandomDocumentsReadAsJsoncppDoes) {
  Maker maker(20261214);
  for (int i = 0; i < 20000; ++i) {
    ExpectAsPlain(maker.Document());
    // Stops at the first differing document, so that one fault does not print thousands of
    // reports.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace Zarnith
