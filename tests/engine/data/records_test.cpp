#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/data/records.h"
#include "engine/math/vector.h"

namespace Zarnith {
namespace {

struct Quad {
  znVector2 p[4];
  template <class V>
  void _enumerate(V& v) {
    v("p", p);
  }
};

struct Mixed {
  int i = 0;
  unsigned u = 0;
  bool b = false;
  std::string s;
  float f = 0;
  std::vector<float> keys;
  template <class V>
  void _enumerate(V& v) {
    v("i", i);
    v("u", u);
    v("b", b);
    v("s", s);
    v("f", f);
    v("keys", keys);
  }
};

Json::Value ParseJson(const char* text) {
  Json::Value v;
  EXPECT_TRUE(JsonFromText(text, v)) << text;
  return v;
}

// Any float written reads back as itself, and in the seven digits it was always written in
// wherever those read back so.
TEST(Records, EveryFloatReadsBackAsItself) {
  std::vector<float> floats = {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(), -0.0f};
  auto from_bits = [](uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  };
  uint32_t bits = 12345;
  for (int i = 0; i < 50000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    if (std::isfinite(from_bits(bits))) floats.push_back(from_bits(bits));
  }
  // Runs of neighbours about 1, 2^24, the largest float and the smallest.
  for (uint32_t start : {0x3F7FFFF8u, 0x4B7FFFF8u, 0x7F7FFFF0u, 0x00000001u})
    for (uint32_t k = 0; k < 16; ++k) floats.push_back(from_bits(start + k));
  size_t in_seven = 0;
  for (float f : floats) {
    const std::string text = JsonToText(Json::Value(double(f)));
    Json::Value back;
    ASSERT_TRUE(JsonFromText(text, back)) << text;
    const float read = back.asFloat();
    ASSERT_EQ(std::memcmp(&read, &f, sizeof f), 0) << text;
    char seven[32];
    snprintf(seven, sizeof seven, "%.7g", double(f));
    if (static_cast<float>(std::strtod(seven, nullptr)) != f) continue;
    ++in_seven;
    EXPECT_EQ(text, std::string(seven) + (std::strpbrk(seven, ".e") ? "" : ".0"));
  }
  EXPECT_GT(in_seven, floats.size() / 4);
}

// The engine keeps its numbers in floats: each is written in the fewest of 7, 8 or 9 digits
// that read back as the same float, seven where they do, as every file was written before.
TEST(Records, NumbersAreWrittenInTheFewestDigitsThatKeepTheirFloat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1f, "0.1"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {3.0, "3.0"},
      {-0.0, "-0.0"},
      {1e20, "1e+20"},
      {1.0 / 3.0, "0.33333333"},          // 0.3333333 reads as the float below
      {1.0f / 3.0f, "0.33333334"},
      {123456789.0, "1.2345679e+08"},
      {16777217.0, "16777217.0"},         // reads back as the float 16777216, as it is kept
      {16777215.0, "16777215.0"},
      {3.40282355e38, "3.4028235e+38"},  // seven digits, 3.402824e+38, are beyond a float
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1.401298e-45"},
      {0.1000000015, "0.1"},
      {1.00000012, "1.0000001"},
      {1e39, "1e+39"},                    // beyond a float: as before
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonToText(serializeJson(c.value)), c.text) << c.value;
  // Integers, and digits in strings and names, stay as they are.
  EXPECT_EQ(JsonToText(ParseJson(R"({"1.25e7": "0.33333333333", "n": -12, "x": [1e-3, 7, 2.0]})")),
            R"({"1.25e7":"0.33333333333","n":-12,"x":[0.001,7,2.0]})");
  EXPECT_EQ(JsonToStyledText(ParseJson(R"({"a": 0.3333333333333333})")), "{\n   \"a\" : 0.33333333\n}");
  EXPECT_EQ(JsonToText(serializeJson("text")), "\"text\"");
}

TEST(Records, NonFiniteValuesRoundTrip) {
  std::vector<float> in = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 0.25f};
  Json::Value parsed;
  ASSERT_TRUE(JsonFromText(JsonToText(serializeJson(in)), parsed));
  std::vector<float> out;
  ASSERT_TRUE(deserializeJson(out, parsed));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(std::isnan(out[0]));
  EXPECT_EQ(out[1], in[1]);
  EXPECT_EQ(out[2], in[2]);
  EXPECT_EQ(out[3], 0.25f);
}

TEST(Records, RecordRoundTrip) {
  Mixed in;
  in.i = -7;
  in.u = 0xFF00FF00u;
  in.b = true;
  in.s = "h\xC3\xA9llo";
  in.f = 0.5f;
  in.keys = {1, 2, 3};
  Json::Value parsed;
  ASSERT_TRUE(JsonFromText(JsonToStyledText(serializeJson(in)), parsed));
  Mixed out;
  ASSERT_TRUE(deserializeJson(out, parsed));
  EXPECT_EQ(out.i, in.i);
  EXPECT_EQ(out.u, in.u);
  EXPECT_EQ(out.b, in.b);
  EXPECT_EQ(out.s, in.s);
  EXPECT_EQ(out.f, in.f);
  EXPECT_EQ(out.keys, in.keys);
}

// A failing member stops the record: earlier members are written, later ones untouched.
TEST(Records, PartialReads) {
  const struct {
    const char* json;
    bool ok;
    int i;
    unsigned u;
    bool b;
    std::vector<float> keys;
  } cases[] = {
      {R"({"i":1,"u":2,"b":true,"s":"","f":1,"keys":[4]})", true, 1, 2, true, {4}},
      {R"({"i":1,"u":2})", false, 1, 2, false, {9}},
      {R"({"i":1.5,"u":2,"b":true})", false, 9, 9, false, {9}},
      {R"({"i":1,"u":2,"b":1})", false, 1, 2, false, {9}},
      {R"({"i":2.0,"u":3,"b":true,"s":"x","f":"1"})", false, 2, 3, true, {9}},
      {R"({"i":1,"u":2,"b":true,"s":"","f":1,"keys":[1,"a",3]})", false, 1, 2, true, {1, 0, 0}},
      {R"({"i":1,"u":2,"b":true,"s":"","f":1,"keys":{}})", false, 1, 2, true, {9}},
      {R"({"i":1e30})", false, 9, 9, false, {9}},
      {R"([1,2])", false, 9, 9, false, {9}},
  };
  for (const auto& c : cases) {
    Mixed m;
    m.i = 9;
    m.u = 9;
    m.keys = {9};
    EXPECT_EQ(deserializeJson(m, ParseJson(c.json)), c.ok) << c.json;
    EXPECT_EQ(m.i, c.i) << c.json;
    EXPECT_EQ(m.u, c.u) << c.json;
    EXPECT_EQ(m.b, c.b) << c.json;
    EXPECT_EQ(m.keys, c.keys) << c.json;
  }
}

TEST(Records, VectorMissingMemberFails) {
  znVector2 v(5, 5);
  EXPECT_FALSE(deserializeJson(v, ParseJson(R"({"x":1})")));
  EXPECT_EQ(v, znVector2(1, 5));
  znVector3 w;
  EXPECT_TRUE(deserializeJson(w, ParseJson(R"({"x":1,"y":2,"z":3})")));
  EXPECT_EQ(w, znVector3(1, 2, 3));
}

TEST(Records, FixedArrayNeedsExactLength) {
  const struct {
    const char* json;
    bool ok;
  } cases[] = {
      {R"({"p":[{"x":1,"y":1},{"x":2,"y":2},{"x":3,"y":3},{"x":4,"y":4}]})", true},
      {R"({"p":[{"x":1,"y":1},{"x":2,"y":2},{"x":3,"y":3}]})", false},
      {R"({"p":[{"x":1,"y":1},{"x":2,"y":2},{"x":3,"y":3},{"x":4,"y":4},{"x":5,"y":5}]})", false},
      {R"({"p":{"x":1,"y":1}})", false},
  };
  for (const auto& c : cases) {
    Quad q;
    EXPECT_EQ(deserializeJson(q, ParseJson(c.json)), c.ok) << c.json;
    EXPECT_EQ(q.p[3], c.ok ? znVector2(4, 4) : znVector2()) << c.json;
  }
}

TEST(Records, DeserializerDefaultStandsInForMissingMember) {
  Json::Value src = ParseJson(R"({"a":1})");
  Deserializer d(&src);
  int a = 0, b = 0;
  d("a", a);
  d("b", b, Json::Value(7));
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 7);
}

// The reader is reused between calls: a refused text, even one the reader throws on (nesting
// too deep), must leave nothing behind for the next text.
TEST(Records, MalformedTextIsRefused) {
  const std::string too_deep(2000, '[');
  for (std::string text : {"", "{", "[1,", "{\"a\":}", "nul", "\"\\u12", too_deep.c_str()}) {
    Json::Value v(5);
    std::string err;
    EXPECT_FALSE(JsonFromText(text, v, &err)) << text;
    EXPECT_EQ(v, Json::Value(5)) << text;
    EXPECT_FALSE(err.empty()) << text;
    ASSERT_TRUE(JsonFromText("[1, NaN, -Infinity]", v, &err)) << text << ": " << err;
    EXPECT_EQ(v.size(), 3u);
    EXPECT_TRUE(std::isnan(v[1].asDouble()));
    EXPECT_EQ(v[2].asDouble(), -std::numeric_limits<double>::infinity());
  }
}

}  // namespace
}  // namespace Zarnith
