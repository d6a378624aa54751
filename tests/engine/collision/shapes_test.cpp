/*
 * Checks what the collision functions report for spheres, segments, arcs and quads: hit or miss,
 * which shape becomes the record's a, the normal and the signed depth. Table rows describe two
 * shapes as plain data; Build turns each into a live shape bound to a body of its own, and one
 * parameterised test hands the pair to CheckCollision and compares the record with the row. A
 * negative depth is an overlap, a positive one a gap that the margins still bridge. Separate tests
 * cover pairs that must abort, point tests, a segment without length and the copying of PHSphere.
 */
#include "engine/collision/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Zarnith;

namespace {

// A shape by description, with a body of its own; points meaning depends on the type:
// segment a, b; arc start dir, end dir, centre; quad the four corners (counter-clockwise).
struct ShapeSpec {
  int type;
  znVector2 pos;
  float r = 0;
  // Relative to the body's position, so moving pos moves the whole shape.
  znVector2 p[4] = {};
  bool outer = true;
  float margin = 0;
};

ShapeSpec Sphere(znVector2 pos, float r, float margin = 0) {
  return {kShapeSphere, pos, r, {}, true, margin};
}
ShapeSpec Segment(znVector2 pos, znVector2 a, znVector2 b, float margin = 0) {
  return {kShapeSegment, pos, 0, {a, b}, true, margin};
}
// The body stays at the origin and the centre travels as the third point, so a row places an arc
// by its centre alone. The arc runs counter-clockwise from start to end: east to south covers
// three quarters of the circle, not one.
ShapeSpec Arc(znVector2 centre, float r, znVector2 start, znVector2 end, bool outer) {
  return {kShapeArc, {0, 0}, r, {start, end, centre}, outer, 0};
}
// pos is the lower left corner, because the first corner coincides with the body.
ShapeSpec Square(znVector2 pos, float side) {
  return {kShapeQuad, pos, 0, {{0, 0}, {side, 0}, {side, side}, {0, side}}, true, 0};
}
ShapeSpec Diamond(znVector2 centre, float half) {
  return {kShapeQuad, centre, 0, {{0, -half}, {half, 0}, {0, half}, {-half, 0}}, true, 0};
}

// Keeps a shape together with the body it points to. The body is declared first, so the shape is
// destroyed before it.
struct Built {
  Physical body;
  std::unique_ptr<CollisionShape> shape;
};

// Returns the pair on the heap because the shape keeps the address of b->body: passing the
// unique_ptr on leaves that address unchanged, while moving a Built by value would leave the shape
// pointing into the old object.
std::unique_ptr<Built> Build(const ShapeSpec& s) {
  auto b = std::make_unique<Built>();
  b->body = Physical(nullptr, 1, 1, s.pos);
  Physical* body = &b->body;
  switch (s.type) {
    case kShapeSegment: b->shape = std::make_unique<CSSegment>(body, s.p[0], s.p[1], s.margin); break;
    case kShapeSphere: b->shape = std::make_unique<CSSphere>(body, s.r, s.margin); break;
    case kShapeArc:
      b->shape = std::make_unique<CSArc>(body, s.p[0], s.p[1], s.p[2], s.r, s.outer, s.margin);
      break;
    // Takes every type not named above, so a new kind of shape needs its own case or it is built
    // as a quad from p.
    default:
      b->shape = std::make_unique<CSQuad>(body, std::array<znVector2, 4>{s.p[0], s.p[1], s.p[2], s.p[3]},
                                          s.margin);
  }
  return b;
}

struct PairCase {
  const char* name;
  ShapeSpec first, second;
  // When this is false the test returns early and the fields below are not read.
  bool hit;
  znVector2 normal;
  float depth;
  bool a_is_first;  // whether the record's a is the first argument's shape
  // Found by GoogleTest through the argument type; without it a failing row would be printed as
  // raw bytes instead of by name.
  friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class PairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairTest, Contact) {
  const PairCase& p = GetParam();
  auto s1 = Build(p.first), s2 = Build(p.second);
  Collision c;
  // Has to be fatal: after a wrong answer the record may not have been filled in, and the lines
  // below read its pointers.
  ASSERT_EQ(CheckCollision(s1->shape.get(), s2->shape.get(), c), p.hit);
  if (!p.hit) return;
  // Compares addresses, since the pair functions may swap the arguments to put the owner of the
  // touched edge or arc first.
  EXPECT_EQ(c.a, p.a_is_first ? s1->shape.get() : s2->shape.get());
  EXPECT_EQ(c.b, p.a_is_first ? s2->shape.get() : s1->shape.get());
  EXPECT_NEAR(c.normal.x, p.normal.x, 1e-5);
  EXPECT_NEAR(c.normal.y, p.normal.y, 1e-5);
  EXPECT_NEAR(c.Depth(), p.depth, 1e-5);
}

const float kD = 2.4f / std::sqrt(2.0f);  // 45 degrees, 2.4 from the origin
const float kH = std::sqrt(0.5f);
const znVector2 kEast(1, 0), kNorth(0, 1), kWest(-1, 0), kSouth(0, -1);
const ShapeSpec kFloor = Segment({0, 0}, {-5, 0}, {5, 0});

INSTANTIATE_TEST_SUITE_P(
    Shapes, PairTest,
    ::testing::Values(
        // Sphere against sphere: the reach includes both margins.
        PairCase{"SpheresWithinMargins", Sphere({0, 0}, 1, 0.1f), Sphere({2.15f, 0}, 1, 0.1f), true, kEast, 0.15f, true},
        PairCase{"SpheresBeyondMargins", Sphere({0, 0}, 1, 0.1f), Sphere({2.25f, 0}, 1, 0.1f), false, {}, 0, true},
        PairCase{"SpheresOnOnePoint", Sphere({3, 3}, 1), Sphere({3, 3}, 0.5f), true, kEast, -1.5f, true},
        // One-sided segment: free side to the left of a→b.
        PairCase{"SphereOnFloorMargin", kFloor, Sphere({1, 1.05f}, 1, 0.1f), true, kNorth, 0.05f, true},
        PairCase{"SphereAboveFloor", kFloor, Sphere({1, 1.05f}, 1), false, {}, 0, true},
        PairCase{"SphereHalfBehind", kFloor, Sphere({1, -0.5f}, 1), true, kNorth, -1.5f, true},
        PairCase{"SphereFullyBehind", kFloor, Sphere({1, -1.1f}, 1), false, {}, 0, true},
        PairCase{"CentreOverEnd", kFloor, Sphere({5, 0.5f}, 1), false, {}, 0, true},
        PairCase{"CentrePastEnd", kFloor, Sphere({5.5f, 0.5f}, 1), false, {}, 0, true},
        PairCase{"SegmentReversed", Segment({0, 0}, {5, 0}, {-5, 0}), Sphere({1, 0.5f}, 1), true, kSouth, -1.5f, true},
        PairCase{"SegmentOnMovedBody", Segment({10, 3}, {-5, 0}, {5, 0}), Sphere({10, 3.5f}, 1), true, kNorth, -0.5f, true},
        PairCase{"SphereFirstGivesSegmentAsA", Sphere({1, 0.5f}, 1), kFloor, true, kNorth, -0.5f, false},
        // Arcs: the sector counts, then the side.
        PairCase{"OuterQuarter", Arc({0, 0}, 2, kEast, kNorth, true), Sphere({kD, kD}, 0.5f), true, {kH, kH}, -0.1f, true},
        PairCase{"OuterQuarterOppositeQuadrant", Arc({0, 0}, 2, kEast, kNorth, true), Sphere({-kD, -kD}, 0.5f), false, {}, 0, true},
        PairCase{"OuterQuarterInsideSolid", Arc({0, 0}, 2, kEast, kNorth, true), Sphere({1, 1}, 0.5f), false, {}, 0, true},
        PairCase{"OuterThreeQuartersAtHalfTurn", Arc({0, 0}, 2, kEast, kSouth, true), Sphere({-2.4f, 0}, 0.5f), true, kWest, -0.1f, true},
        PairCase{"OuterThreeQuartersGap", Arc({0, 0}, 2, kEast, kSouth, true), Sphere({kD, -kD}, 0.5f), false, {}, 0, true},
        PairCase{"InnerQuarter", Arc({1, 1}, 2, kEast, kNorth, false), Sphere({1 + 1.6f * kH, 1 + 1.6f * kH}, 0.5f), true, {-kH, -kH}, -0.1f, true},
        PairCase{"InnerSphereAsBigAsArc", Arc({0, 0}, 2, kEast, kNorth, false), Sphere({0.1f, 0.1f}, 2), false, {}, 0, true},
        PairCase{"InnerOutsideCircle", Arc({0, 0}, 2, kEast, kNorth, false), Sphere({2, 2}, 0.5f), false, {}, 0, true},
        PairCase{"SphereFirstGivesArcAsA", Sphere({kD, kD}, 0.5f), Arc({0, 0}, 2, kEast, kNorth, true), true, {kH, kH}, -0.1f, false},
        // Quads (corners counter-clockwise).
        PairCase{"QuadEdgeSphere", Sphere({1, 2.4f}, 0.5f), Square({0, 0}, 2), true, kNorth, -0.1f, false},
        PairCase{"QuadCornerSphere", Square({0, 0}, 2), Sphere({2.3f, 2.4f}, 0.6f), true, {0.6f, 0.8f}, -0.1f, true},
        PairCase{"QuadFarSphere", Square({0, 0}, 2), Sphere({5, 5}, 1), false, {}, 0, true},
        PairCase{"SegmentThroughQuad", Segment({0, 1}, {-5, 0}, {5, 0}), Square({0, 0}, 2), true, kNorth, -1, true},
        PairCase{"SegmentAboveQuad", Segment({0, 3}, {-5, 0}, {5, 0}), Square({0, 0}, 2), false, {}, 0, true},
        PairCase{"LowerArcOnQuad", Arc({1, 2.9f}, 1, kWest, kEast, true), Square({0, 0}, 2), true, kNorth, -0.1f, false},
        PairCase{"UpperArcFacesAway", Arc({1, 2.9f}, 1, kEast, kWest, true), Square({0, 0}, 2), false, {}, 0, false},
        PairCase{"InnerArcNeverTouchesQuad", Arc({1, 1}, 1.2f, kWest, kEast, false), Square({0, 0}, 2), false, {}, 0, false},
        PairCase{"QuadFirstArcSecond", Square({0, 0}, 2), Arc({1, 2.9f}, 1, kWest, kEast, true), true, kNorth, -0.1f, true},
        PairCase{"QuadCornerInQuad", Square({0, 0}, 2), Diamond({1, 2.5f}, 0.7f), true, kNorth, -0.2f, true},
        PairCase{"EdgeOwnerBecomesA", Diamond({1, 2.5f}, 0.7f), Square({0, 0}, 2), true, kNorth, -0.2f, false},
        PairCase{"QuadsApart", Square({0, 0}, 2), Square({2.5f, 0}, 2), false, {}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Segments and arcs have no pair function among themselves, in any of the four orders, and asking
// for one must abort rather than answer "no hit".
TEST(CheckCollisionDeath, TerrainPairsHaveNoTest) {
  const ShapeSpec terrain[] = {kFloor, Arc({0, 0}, 1, kEast, kNorth, true)};
  for (const auto& s1 : terrain)
    for (const auto& s2 : terrain) {
      auto a = Build(s1), b = Build(s2);
      Collision c;
      // The pattern is a regular expression, hence the escaped brackets. The shapes are built
      // before this line, so only the CheckCollision call can satisfy it.
      EXPECT_DEATH(CheckCollision(a->shape.get(), b->shape.get(), c), "pCCFunctions\\[t1\\]\\[t2\\]");
    }
}

// The sphere reaches from its centre (1, 1) by 2, so (3, 1) lies exactly on the rim and still
// counts as inside. A segment contains no point, not even one lying on it.
TEST(Shapes, PointTest) {
  auto sphere = Build(Sphere({1, 1}, 2));
  EXPECT_TRUE(sphere->shape->PointTest({3, 1}));  // on the rim
  EXPECT_FALSE(sphere->shape->PointTest({3.01f, 1}));
  EXPECT_FALSE(Build(kFloor)->shape->PointTest({0, 0}));
}

// Both ends coincide, so there is no direction to normalise and the normal must come out as zero
// rather than NaN. The sphere is centred on that very point, yet it must not be reported.
TEST(Shapes, ZeroLengthSegmentNeverCollides) {
  auto seg = Build(Segment({0, 0}, {1, 1}, {1, 1}));
  auto sphere = Build(Sphere({1, 1}, 1));
  Collision c;
  EXPECT_EQ(static_cast<CSSegment*>(seg->shape.get())->GetNormal(), znVector2(0, 0));
  EXPECT_FALSE(CheckCollision(seg->shape.get(), sphere->shape.get(), c));
}

// body points at the object's own phys. A member-by-member copy would carry over the address of
// the original's phys, and the copy would then move the original or outlive what it points to.
TEST(Shapes, PHSphereCopyKeepsItsOwnBody) {
  PHSphere original(nullptr, 4, 2, {1, 2}, 0.5f, 0.05f);
  PHSphere copy = original;
  // Default construction followed by assignment goes through operator=, which the copy above does
  // not use.
  PHSphere assigned;
  assigned = original;
  for (PHSphere* s : {&original, &copy, &assigned}) EXPECT_EQ(s->body, &s->phys);
  copy.phys.pos = {9, 9};
  EXPECT_EQ(original.phys.pos, znVector2(1, 2));
}

}  // namespace
