#include "engine/triangulation/predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Zarnith;

namespace {

int DoubleSign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The textbook formulas in doubles, which the exact predicates must beat.
int PlainOrientation(znVector2 a, znVector2 b, znVector2 c) {
  return DoubleSign((double(a.x) - c.x) * (double(b.y) - c.y) - (double(a.y) - c.y) * (double(b.x) - c.x));
}

int PlainInCircle(znVector2 a, znVector2 b, znVector2 c, znVector2 d) {
  const double adx = double(a.x) - d.x, ady = double(a.y) - d.y, bdx = double(b.x) - d.x;
  const double bdy = double(b.y) - d.y, cdx = double(c.x) - d.x, cdy = double(c.y) - d.y;
  return DoubleSign((adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                    (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                    (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady));
}

TEST(Predicates, PlainCases) {
  const znVector2 a(0, 0), b(4, 0), c(0, 4);
  EXPECT_EQ(Orientation(a, b, c), 1);
  EXPECT_EQ(Orientation(a, c, b), -1);
  EXPECT_EQ(Orientation(a, b, {8, 0}), 0);
  EXPECT_EQ(Orientation(a, a, b), 0);
  EXPECT_EQ(InCircle(a, b, c, {1, 1}), 1);
  EXPECT_EQ(InCircle(a, b, c, {4, 4}), 0);
  EXPECT_EQ(InCircle(a, b, c, {5, 5}), -1);
  EXPECT_EQ(InCircle(a, c, b, {1, 1}), -1);  // clockwise: the sign turns
  // The extremes of float: products of degree four neither overflow nor vanish.
  const float big = 3e38f, tiny = 1e-45f;
  EXPECT_EQ(Orientation({-big, -big}, {big, -big}, {-big, big}), 1);
  EXPECT_EQ(Orientation({0, 0}, {tiny, 0}, {0, tiny}), 1);
  EXPECT_EQ(InCircle({-big, 0}, {big, 0}, {0, big}, {0, -big}), 0);
  EXPECT_EQ(InCircle({-big, 0}, {big, 0}, {0, big}, {0, -big * 0.99f}), 1);
  EXPECT_EQ(InCircle({0, 0}, {2 * tiny, 0}, {0, 2 * tiny}, {2 * tiny, 2 * tiny}), 0);
  EXPECT_EQ(InCircle({0, 0}, {4 * tiny, 0}, {0, 4 * tiny}, {tiny, tiny}), 1);
}

// a, -a and a scaled far down lie exactly on one line through the origin; one step of the
// small point's y to either side decides the turn. The scaled point's fine bits make the
// differences inexact in double.
TEST(Predicates, OrientationNearALineIsExact) {
  int plain_wrong = 0, cases = 0;
  for (znVector2 a : {znVector2(0x1.917518p+9f, 0x1.37dcaep+10f), znVector2(0x1.1411p+9f, 0x1.1b8246p+10f),
                      znVector2(0x1.423796p+10f, 0x1.c1027ap+7f)}) {
    const znVector2 c = a * 0x1p-40f;
    struct Case { znVector2 c; int want; };
    const Case cases_here[] = {
        {c, 0},
        {{c.x, std::nextafter(c.y, INFINITY)}, -1},
        {{c.x, std::nextafter(c.y, -INFINITY)}, 1},
    };
    for (const Case& k : cases_here) {
      EXPECT_EQ(Orientation(a, -a, k.c), k.want) << a.x << " " << k.c.y;
      EXPECT_EQ(Orientation(-a, k.c, a), k.want);  // the same triangle turned round
      EXPECT_EQ(Orientation(a, k.c, -a), -k.want);
      plain_wrong += PlainOrientation(a, -a, k.c) != k.want;
      ++cases;
    }
  }
  EXPECT_GE(plain_wrong, cases / 2);
}

// Whole points on the circle of centre (5, 0) through the origin, and a point close to the
// origin a hair inside or outside: inside means 10 x > x^2 + y^2, and x lies a millionth off
// y^2 / 10, far more than x^2 and float rounding.
TEST(Predicates, InCircleNearACircleIsExact) {
  const znVector2 on_circle[][3] = {
      {{1, -3}, {5, -5}, {10, 0}},
      {{1, -3}, {9, -3}, {2, 4}},
      {{5, -5}, {9, -3}, {10, 0}},
      {{1, 3}, {5, -5}, {5, 5}},
  };
  int plain_wrong = 0, cases = 0;
  for (const auto& t : on_circle) {
    ASSERT_EQ(Orientation(t[0], t[1], t[2]), 1);
    for (double y : {0x1.114032p-29, -0x1.fa92e8p-19, 0x1.1485bcp-14, 0x1.0a3e46p-26}) {
      for (int side : {1, -1}) {
        const znVector2 d(float(y * y / 10 * (1 + side * 1e-6)), float(y));
        EXPECT_EQ(InCircle(t[0], t[1], t[2], d), side) << y;
        EXPECT_EQ(InCircle(t[1], t[2], t[0], d), side);
        EXPECT_EQ(InCircle(t[0], t[2], t[1], d), -side);
        plain_wrong += PlainInCircle(t[0], t[1], t[2], d) != side;
        ++cases;
      }
    }
    EXPECT_EQ(InCircle(t[0], t[1], t[2], {0, 0}), 0);
  }
  EXPECT_GE(plain_wrong, cases / 4);
}

// Two lines through a float point P, from whole numbers scaled by a power of two (so every
// point is exact), some nearly parallel: they meet at P exactly, at any scale.
TEST(Predicates, LineCrossingIsExactAtFloatPoints) {
  struct Case {
    znVector2 p, d1, d2;
  };
  const Case cases[] = {
      {{12345, -6789}, {1000, 1}, {1000, 2}},
      {{-3, 7}, {1, 0}, {0, 1}},
      {{8000001, 3}, {-5, 4000}, {-6, 4001}},
      {{0, 0}, {7, 3}, {-2, 9}},
  };
  for (float scale : {1.0f, 0x1p100f, 0x1p-140f}) {
    for (const Case& c : cases) {
      const znVector2 p = c.p * scale;
      const znVector2 a = (c.p - c.d1 * 3) * scale, b = (c.p + c.d1 * 5) * scale;
      const znVector2 d = (c.p - c.d2 * 7) * scale, e = (c.p + c.d2 * 2) * scale;
      EXPECT_EQ(LineCrossing(a, b, d, e), p) << c.p.x << " at scale " << scale;
      EXPECT_EQ(LineCrossing(e, d, b, a), p) << c.p.x << " at scale " << scale;
    }
  }
  // Elsewhere, the nearest floats.
  EXPECT_EQ(LineCrossing({0, -1}, {1, 2}, {-5, 0}, {5, 0}), znVector2(1.0f / 3, 0));
}

}  // namespace
