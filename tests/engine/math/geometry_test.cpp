/*
 * Checks plane geometry functions and the AABB2 box against values worked out by hand. Two
 * table-driven suites feed rows of inputs and expected results to one test body each, and plain
 * tests cover the rest. Many inputs sit on a boundary, such as a touching end, a point on an edge
 * or an angle just out of range, because there a changed comparison shows first. Results given
 * through an out parameter start from a marker value, so that a write on failure is noticed.
 */
#include "engine/math/geometry.h"

#include <gtest/gtest.h>

#include "engine/math/aabb.h"

using namespace Zarnith;

namespace {

// The field at is compared only when hit is true, so the rows that expect a miss leave it empty.
struct SegSegCase {
  const char* name;
  znVector2 a, b, c, d;
  bool hit;
  znVector2 at;
  // GoogleTest finds this friend by argument-dependent lookup and prints the row's name instead of
  // its raw bytes.
  friend void PrintTo(const SegSegCase& c, std::ostream* os) { *os << c.name; }
};

class SegSeg : public ::testing::TestWithParam<SegSegCase> {};

TEST_P(SegSeg, StrictIntersection) {
  const auto& p = GetParam();
  // No row produces this point, so finding it unchanged after a miss proves that out was not
  // written.
  znVector2 out(-99, -99);
  ASSERT_EQ(zngISectStrictSegSeg(p.a, p.b, p.c, p.d, out), p.hit);
  if (p.hit) {
    EXPECT_NEAR(out.x, p.at.x, 1e-5);
    EXPECT_NEAR(out.y, p.at.y, 1e-5);
  } else {
    EXPECT_EQ(out, znVector2(-99, -99));
  }
}

// OffCentre meets a quarter of the way along both segments: x = 0 + 4/4 = 1 and y = -1 + 4/4 = 0.
// Touching at an end, a T shape and a collinear overlap count as misses, which is what strict
// means here.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegSeg,
    ::testing::Values(SegSegCase{"Cross", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
                      SegSegCase{"OffCentre", {0, 0}, {4, 0}, {1, -1}, {1, 3}, true, {1, 0}},
                      SegSegCase{"TouchingEnds", {0, 0}, {1, 1}, {1, 1}, {2, 0}, false, {}},
                      SegSegCase{"TShapeTouch", {0, 0}, {2, 0}, {1, 0}, {1, 2}, false, {}},
                      SegSegCase{"CollinearOverlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},
                      SegSegCase{"Parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, {}},
                      SegSegCase{"Apart", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Geometry, DistSegPoint) {
  const znVector2 a(0, 0), b(4, 0);
  EXPECT_FLOAT_EQ(zngDistSegPoint(a, b, {2, 3}), 3);   // perpendicular
  // The projection falls outside the segment, so the distance runs to the end a: the root of 3*3 +
  // 4*4 is 5. The next check mirrors this at b.
  EXPECT_FLOAT_EQ(zngDistSegPoint(a, b, {-3, 4}), 5);  // before a
  EXPECT_FLOAT_EQ(zngDistSegPoint(a, b, {7, 4}), 5);   // after b
  // A segment shorter than 1e-3 measures to a, not to b.
  EXPECT_FLOAT_EQ(zngDistSegPoint({0, 0}, {0.0005f, 0}, {0, 2}), 2);
}

TEST(Geometry, InsideTriangle) {
  const znVector2 a(0, 0), b(4, 0), c(0, 4);
  EXPECT_TRUE(zngInsideTriangle(a, b, c, {1, 1}));
  EXPECT_TRUE(zngInsideTriangle(a, b, c, {2, 0}));  // on an edge
  EXPECT_TRUE(zngInsideTriangle(a, b, c, a));       // a corner
  // The point is within the bounding box but past the slanted edge, since 3 + 3 is more than 4.
  EXPECT_FALSE(zngInsideTriangle(a, b, c, {3, 3}));
  // Degenerate: nothing is inside, not even a point on it.
  EXPECT_FALSE(zngInsideTriangle({0, 0}, {1, 1}, {2, 2}, {1, 1}));
}

TEST(Geometry, DistTrianglePoint) {
  const znVector2 a(0, 0), b(4, 0), c(0, 4);
  EXPECT_FLOAT_EQ(zngDistTrianglePoint(a, b, c, {1, 1}, 0), 0);
  // With 0 as the last argument an inside point is at distance 0; with 10 it is measured to the
  // edges. From (1, 1) both axes are 1 away and the slanted edge about 1.41, so the answer is 1.
  EXPECT_FLOAT_EQ(zngDistTrianglePoint(a, b, c, {1, 1}, 10), 1);  // nearest edge wins
  EXPECT_FLOAT_EQ(zngDistTrianglePoint(a, b, c, {-2, 1}, 0), 2);
}

// In these calls the first number after out bounds the distance from the line, and the second is
// the margin kept clear at both ends.
TEST(Geometry, LiesOnSegmentStrict) {
  znVector2 out(-1, -1);
  EXPECT_TRUE(zngLiesOnSegmentStrict({0, 0}, {10, 0}, {5, 0.5f}, out, 1, 1));
  EXPECT_EQ(out, znVector2(5, 0));
  EXPECT_FALSE(zngLiesOnSegmentStrict({0, 0}, {10, 0}, {5, 2}, out, 1, 1));     // too far
  EXPECT_FALSE(zngLiesOnSegmentStrict({0, 0}, {10, 0}, {0.5f, 0}, out, 1, 1));  // near a
  EXPECT_FALSE(zngLiesOnSegmentStrict({0, 0}, {10, 0}, {9.5f, 0}, out, 1, 1));  // near b
  // The margin is 0 here, so the refusal comes from the projection passing b and not from the
  // margin.
  EXPECT_FALSE(zngLiesOnSegmentStrict({0, 0}, {10, 0}, {11, 0}, out, 1, 0));    // beyond b
  out = znVector2(-1, -1);
  // A segment without length has no direction to project on: the call succeeds for the point
  // itself but leaves out as it was.
  EXPECT_TRUE(zngLiesOnSegmentStrict({3, 3}, {3, 3}, {3, 3}, out, 1, 0));  // point-sized
  EXPECT_EQ(out, znVector2(-1, -1));
}

TEST(Geometry, Reflect) {
  // The second argument is the unit normal: the dot product is -1, so twice the normal is added to
  // (1, -1), giving (1, 1).
  EXPECT_EQ(zngReflect({1, -1}, {0, 1}), znVector2(1, 1));
  EXPECT_EQ(zngReflect({3, 0}, {1, 0}), znVector2(-3, 0));
}

struct ArcCase {
  const char* name;
  float a1, a2;
  AABB2 box;  // for centre (1, 2), radius 2
  friend void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }
};

class FromArc : public ::testing::TestWithParam<ArcCase> {};

TEST_P(FromArc, CoversTheArc) {
  const auto& p = GetParam();
  AABB2 box = AABB2::FromArc({1, 2}, 2, p.a1, p.a2);
  EXPECT_NEAR(box.min.x, p.box.min.x, 1e-5);
  EXPECT_NEAR(box.min.y, p.box.min.y, 1e-5);
  EXPECT_NEAR(box.max.x, p.box.max.x, 1e-5);
  EXPECT_NEAR(box.max.y, p.box.max.y, 1e-5);
}

const float kS = 1.41421356f;  // 2 * sin(pi/4)

// A box needs more than the two ends of the arc when it passes an axis direction. HighEnd passes
// 3.5 pi, the lowest point, so its min.y is 2 - 2 = 0, while it starts just after 3 pi and so
// takes its min.x from the starting end.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromArc,
    ::testing::Values(
        ArcCase{"QuarterEndsOnly", 0, kPi / 2, {{1, 2}, {3, 4}}},
        ArcCase{"SymmetricAroundZero", -kPi / 4, kPi / 4, {{1 + kS, 2 - kS}, {3, 2 + kS}}},
        ArcCase{"UpperHalf", 0, kPi, {{-1, 2}, {3, 4}}},
        ArcCase{"FullTurn", 0.1f, 0.1f + 2 * kPi, {{-1, 0}, {3, 4}}},
        ArcCase{"NegativeStart", -2 * kPi + 0.1f, -2 * kPi + kPi / 2 + 0.1f,
                {{1 + 2 * std::cos(kPi / 2 + 0.1f), 2 + 2 * std::sin(0.1f)}, {1 + 2 * std::cos(0.1f), 4}}},
        ArcCase{"HighEnd", 3 * kPi + 0.1f, 3 * kPi + kPi / 2 + 0.2f,
                {{1 + 2 * std::cos(3 * kPi + 0.1f), 0},
                 {1 + 2 * std::cos(3 * kPi + kPi / 2 + 0.2f), 2 + 2 * std::sin(3 * kPi + 0.1f)}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each angle is 0.01 outside the accepted range, and the pattern names the condition that must
// stop the program.
TEST(FromArcDeathTest, OutOfRangeAnglesStop) {
  EXPECT_DEATH(AABB2::FromArc({0, 0}, 1, -2 * kPi - 0.01f, 0), "a1 > -2\\*");
  EXPECT_DEATH(AABB2::FromArc({0, 0}, 1, 0, 4 * kPi + 0.01f), "a2 < 4\\*");
}

TEST(AABB2, PointsAndUnions) {
  // The corners may come in any order: min takes its x from the second point and its y from the
  // first.
  AABB2 box = AABB2::From2Points({3, -1}, {1, 2});
  EXPECT_EQ(box, AABB2({1, -1}, {3, 2}));
  AABB2 e = AABB2::Empty();
  EXPECT_TRUE(e.IsEmpty());
  // The first point added to an empty box becomes both corners, so the empty state must not pull
  // the box towards the origin.
  e.Add(znVector2(5, 5));
  EXPECT_EQ(e, AABB2({5, 5}, {5, 5}));
  EXPECT_EQ(AABB2::Union(box, e), AABB2({1, -1}, {5, 5}));
  EXPECT_TRUE(box.Intersects(AABB2({3, 2}, {4, 4})));  // touching corners
  EXPECT_FALSE(box.Intersects(AABB2({3.01f, 0}, {4, 4})));
}

}  // namespace
