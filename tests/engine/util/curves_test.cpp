/*
 * Checks piecewise-linear functions kept as parallel key lists, through evaluation, validation and
 * their JSON and binary forms, then two spline shapes and a JSON round trip of small records. Keys
 * builds functions that no reader has vetted. Bad JSON content is reported by a false return,
 * while a malformed stream ends the process, hence the death test.
 */
#include <gtest/gtest.h>

#include "engine/data/records.h"
#include "engine/io/memorystream.h"
#include "engine/util/curves.h"
#include "engine/util/uvquad.h"

namespace Zarnith {
namespace {

ZNFunction Keys(std::vector<float> x, std::vector<float> y) {
  ZNFunction f;
  f.key_x = std::move(x);
  f.key_y = std::move(y);
  return f;
}

TEST(ZNFunction, Evaluate) {
  const struct {
    std::vector<float> x, y;
    float at, want;
  } cases[] = {
      {{0, 1, 2}, {0, 10, 0}, -1, 0},
      {{0, 1, 2}, {0, 10, 0}, 0.5f, 5},
      {{0, 1, 2}, {0, 10, 0}, 1.5f, 5},
      {{0, 1, 2}, {0, 10, 0}, 1, 10},
      {{0, 1, 2}, {0, 10, 0}, 3, 0},
      {{0, 1, 1, 2}, {0, 10, 20, 30}, 1, 20},   // a step: the later key wins at the step
      {{0, 2, 4, 6, 8}, {0, 2, 4, 6, 8}, 7, 7}, // bisection over several intervals
      {{}, {}, 1, 0},                           // no keys
      {{0, 1, 2}, {5}, 1.5f, 5},                // unequal: only the common keys are used
      {{3}, {7}, -10, 7},
  };
  // Between keys the value is interpolated: at 1.5 the keys at 1 and 2 give 10 + 0.5 * (0 - 10) =
  // 5. Outside the key range the nearest end value holds.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Keys(c.x, c.y).Evaluate(c.at), c.want) << c.at;
}

// Validate can change the function: empty lists pass and come back with one key. Equal
// neighbouring x values pass, as a step needs them.
TEST(ZNFunction, Validate) {
  const struct {
    std::vector<float> x, y;
    bool ok;
    size_t size_after;
  } cases[] = {
      {{0, 2, 1}, {0, 0, 0}, false, 3},
      {{}, {}, true, 1},
      {{0, 1}, {0}, false, 2},
      {{0, 0, 1}, {1, 2, 3}, true, 3},
  };
  for (const auto& c : cases) {
    ZNFunction f = Keys(c.x, c.y);
    EXPECT_EQ(f.Validate(), c.ok);
    EXPECT_EQ(f.key_x.size(), c.size_after);
  }
}

TEST(ZNFunction, JsonReadValidates) {
  const struct {
    const char* json;
    bool ok;
    size_t ys;
  } cases[] = {
      {R"({"key_x":[0,1],"key_y":[0,2]})", true, 2},
      {R"({"key_x":[0,1],"key_y":[0,"a"]})", false, 2},
      {R"({"key_x":[1,0],"key_y":[0,2]})", false, 2},
      {R"({"key_x":[0,1],"key_y":[0]})", false, 1},
      {R"({"key_x":[],"key_y":[]})", true, 1},
  };
  // A failed read still leaves entries in f: the list holding "a" ends with two, so the result
  // must be checked before f is used.
  for (const auto& c : cases) {
    Json::Value v;
    ASSERT_TRUE(JsonFromText(c.json, v));
    ZNFunction f;
    EXPECT_EQ(deserializeJson(f, v), c.ok) << c.json;
    EXPECT_EQ(f.key_y.size(), c.ys) << c.json;
  }
  ZNFunction f = Keys({0, 1}, {0.5f, 2});
  EXPECT_EQ(JsonToText(serializeJson(f)), R"({"key_x":[0.0,1.0],"key_y":[0.5,2.0]})");
}

// After a zero word and the count, x and y alternate: 0, 1, 2, 3 splits into x keys 0, 2 and y
// values 1, 3.
TEST(ZNFunction, StreamForm) {
  MemoryStream s;
  s.WriteU32(0);
  s.WriteU32(2);
  for (float v : {0.f, 1.f, 2.f, 3.f}) s.WriteF32(v);
  ZNFunction f(&s);
  EXPECT_EQ(f.key_x, std::vector<float>({0, 2}));
  EXPECT_EQ(f.key_y, std::vector<float>({1, 3}));
}

// 0x40000000 pairs of eight bytes make 2^33 bytes, which wraps to 0 in 32 bits, so the size check
// must not multiply in that width. In the last row 0x3F800000 is the float 1, so x falls from 1 to
// 0.
TEST(ZNFunctionDeathTest, MalformedStreamStops) {
  const struct {
    std::vector<uint32_t> words;
    const char* message;
  } cases[] = {
      {{1, 1, 0, 0}, "tmp == 0"},
      {{0, 0}, "n > 0"},
      {{0, 0x40000000}, "pair within the data"},
      {{0, 2, 0x3F800000, 0, 0, 0}, "key_x\\[i\\] >= key_x\\[i-1\\]"},
  };
  for (const auto& c : cases) {
    MemoryStream s;
    for (uint32_t w : c.words) s.WriteU32(w);
    EXPECT_DEATH(ZNFunction f(&s), c.message);
  }
}

TEST(Splines, Shapes) {
  LinearSpline l({0, 0}, {2, 4});
  EXPECT_EQ(l.At(0.5f), znVector2(1, 2));
  // The parameter is not clamped: 2 runs past b to twice (2, 4).
  EXPECT_EQ(l.At(2), znVector2(4, 8));
  CurvedSpline c({0, 0}, {2, 0}, 0.5f);
  EXPECT_NEAR(c.At(0).x, 0, 1e-6);
  EXPECT_NEAR(c.At(1).x, 2, 1e-6);
  EXPECT_NEAR(c.At(1).y, 0, 1e-6);
  // Bulge of |bend|·|b - a| = 0.5·2 sideways at the middle.
  EXPECT_NEAR((c.At(0.5f) - znVector2(1, 0)).Length(), 1, 1e-6);
}

TEST(Records, EngineRecordsRoundTrip) {
  UVQuad q;
  for (int i = 0; i < 4; ++i) q.p[i] = znVector2(i * 0.25f, 1 - i * 0.25f);
  UVQuad q2;
  ASSERT_TRUE(deserializeJson(q2, serializeJson(q)));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q2.p[i], q.p[i]);
  LinearSpline l({1, 2}, {3, 4}), l2;
  ASSERT_TRUE(deserializeJson(l2, serializeJson(l)));
  EXPECT_EQ(l2.a, l.a);
  EXPECT_EQ(l2.b, l.b);
}

}  // namespace
}  // namespace Zarnith
