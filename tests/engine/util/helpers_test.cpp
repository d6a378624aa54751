/*
 * Pins small helpers for motion and clamping maths, random numbers, strings and stream encoding to
 * worked values. The random tests share one global generator, so the test that reseeds it puts the
 * saved state back, while rounding limits are tried on RndScale with chosen draws. The stream test
 * depends on reading in the order of writing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/io/memorystream.h"
#include "engine/util/mathutil.h"
#include "engine/util/random.h"
#include "engine/util/streamutil.h"
#include "engine/util/strings.h"

namespace Zarnith {
namespace {

// CalcPosAV(2, 4, 3) speeds up at 2 until speed 4, covering 4 in 2 units of time, then cruises 4
// more. CalcPosALT(1, 1, 2, 1.5) is braking, and 0.5 before the end it is still 0.5 * 0.5^2 =
// 0.125 short of 1.
TEST(MathUtil, Examples) {
  const struct {
    const char* what;
    float got, want;
  } cases[] = {
      {"ClampF below", ClampF(-1, 0, 2), 0},
      {"ClampF above", ClampF(3, 0, 2), 2},
      {"ClampSoftF below", ClampSoftF(-2, 0, 1, 0.5f), -1},
      {"ClampSoftF above", ClampSoftF(3, 0, 1, 0.5f), 2},
      {"ClampSoftF inside", ClampSoftF(0.5f, 0, 1, 0.5f), 0.5f},
      {"ApproachTo past target", ApproachTo(5, 3, 10), 3},
      {"ApproachTo step", ApproachTo(1, 3, 0.5f), 1.5f},
      {"ApproachTo infinite step", ApproachTo(1, 3, INFINITY), 3},
      {"DecreaseAbs negative", DecreaseAbs(-2, 0.5f), -1.5f},
      {"CalcTriangleFunc rising", CalcTriangleFunc(0.25f), 0.5f},
      {"CalcTriangleFunc falling", CalcTriangleFunc(0.75f), 0.5f},
      {"MathAuxF1 before", MathAuxF1(0.5f, 0.3f), 1},
      {"MathAuxF1 after", MathAuxF1(0.5f, 0.75f), 0.5f},
      {"CalcPosAV accelerating", CalcPosAV(2, 4, 1), 1},
      {"CalcPosAV cruising", CalcPosAV(2, 4, 3), 4 + 4},
      {"CalcPosALT pure accelerate-brake", CalcPosALT(1, 1, 2, 1), 0.5f},
      {"CalcPosALT braking half", CalcPosALT(1, 1, 2, 1.5f), 0.875f},
      {"CalcPosALT before", CalcPosALT(1, 1, 2, -1), 0},
      {"CalcPosALT after", CalcPosALT(1, 1, 2, 3), 1},
      {"CalcPosALT cruising", CalcPosALT(2, 3, 4, 2), 1.5f},
      {"GetScaleFromAT", GetScaleFromAT(znAffineTransform2(znMatrix22(2, 0, 0, 3), 5, 5)), 2},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-5) << c.what;
}

TEST(MathUtilDeathTest, CalcPosALTRejectsImpossibleMoves) {
  EXPECT_DEATH(CalcPosALT(0, 1, 1, 0), "acc > 0 && len >= 0 && time > 0");
  // Speeding up and braking at 1 within time 2 covers at most 1 * 2^2 / 4 = 1, so a length of 2 is
  // out of reach.
  EXPECT_DEATH(CalcPosALT(1, 2, 2, 0), "alpha <= 1");
}

TEST(Random, Ranges) {
  EXPECT_EQ(RndI(0), 0);
  EXPECT_EQ(RndI(-5), 0);
  for (int i = 0; i < 2000; ++i) {
    float r = Rnd(3);
    EXPECT_TRUE(r >= 0 && r < 3) << r;
    int k = RndI(7);
    EXPECT_TRUE(k >= 0 && k < 7) << k;
    float j = RndJitt(10, 0.1f);
    EXPECT_TRUE(j >= 9 && j < 11) << j;
    EXPECT_LE(RndCircle(2).Length(), 2.0001f);
  }
}

// As a float, 0xFFFFFFFF rounds up to 2^32, so plain scaling by draw / 2^32 would return max
// itself. 1e-45f is the smallest positive float, so half of it has to come out as 0.
TEST(Random, RndNeverReachesMax) {
  const struct {
    uint32_t draw;
    float max;
  } cases[] = {{0xFFFFFFFFu, 1}, {0xFFFFFFFFu, 3}, {0xFFFFFFFFu, -1}, {0xFFFFFF80u, 1e30f},
               {0x80000000u, 1e-45f}};
  for (const auto& c : cases) {
    float r = RndScale(c.draw, c.max);
    EXPECT_LT(std::fabs(r), std::fabs(c.max)) << c.draw << " " << c.max;
    EXPECT_GE(r * c.max, 0) << c.draw << " " << c.max;
  }
  EXPECT_EQ(RndScale(0, 5), 0);
  EXPECT_EQ(RndScale(0x80000000u, 5), 2.5f);
}

TEST(Random, SequenceIsTheReferenceGenerator) {
  MersenneTwister saved = RandomGenerator();
  RandomGenerator().init_genrand(5489u);
  // First outputs of the reference MT19937 seeded with 5489.
  EXPECT_EQ(RndI(2147483647), static_cast<int>(3499211612u % 2147483647u));
  // The second output comes next, so RndI used up exactly one draw and reduced it by remainder.
  EXPECT_EQ(RandomGenerator().genrand_int32(), 581869302u);
  RandomGenerator() = saved;
}

TEST(Strings, Examples) {
  EXPECT_FLOAT_EQ(StringToF32("2.5abc"), 2.5f);
  EXPECT_EQ(StringToF32("abc"), 0);
  EXPECT_EQ(StringToF32(""), 0);
  EXPECT_EQ(IntToStr(-42), "-42");
  const struct {
    std::string in;
    size_t n;
    std::string pad, trunc;
  } cases[] = {
      {"abcdef", 3, "abc", "abc\xE2\x80\xA6"},
      {"ab", 4, "ab  ", "ab"},
      {"", 0, "", ""},
      {"\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3", "\xC3\xA9\xE2\x80\xA6"},  // no split character
      {"\xE2\x82\xAC\xE2\x82\xAC", 2, "\xE2\x82", "\xE2\x80\xA6"},
  };
  // n counts bytes. StringPadCut may cut inside a character, while TruncateStr backs up to a whole
  // one. Its three-byte ellipsis comes on top of n, so abcdef cut at 3 takes 6 bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(StringPadCut(c.in, c.n), c.pad) << c.in;
    EXPECT_EQ(TruncateStr(c.in, c.n), c.trunc) << c.in;
  }
  using V = std::vector<std::string>;
  // Empty pieces are dropped, both between separators and at the ends.
  EXPECT_EQ(SplitString("a;;b;", ';'), V({"a", "b"}));
  EXPECT_EQ(SplitString(std::string(";x"), ';'), V({"x"}));
  EXPECT_EQ(SplitString("", ';'), V());
  EXPECT_EQ(SplitString(static_cast<const char*>(nullptr), ';'), V());
}

TEST(StreamUtil, RoundTrip) {
  MemoryStream s;
  WriteBool(&s, true);
  WriteBool(&s, false);
  WriteVect2(&s, {1, 2});
  WriteAABB2(&s, AABB2({-1, -2}, {3, 4}));
  s.WriteF32(5);
  s.WriteF32(6);
  s.WriteF32(7);
  s.WriteU8(2);
  EXPECT_TRUE(ReadBool(&s));
  EXPECT_FALSE(ReadBool(&s));
  EXPECT_EQ(ReadVect2(&s), znVector2(1, 2));
  EXPECT_EQ(ReadAABB2(&s), AABB2({-1, -2}, {3, 4}));
  EXPECT_EQ(ReadVect3(&s), znVector3(5, 6, 7));
  EXPECT_TRUE(ReadBool(&s));  // any non-zero byte
}

}  // namespace
}  // namespace Zarnith
