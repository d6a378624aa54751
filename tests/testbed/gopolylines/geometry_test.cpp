/*
 * Checks how a polyline's nodes become the arcs and segments of its outline, how corner sizes are
 * cut down to fit their edges, and how an outline is shifted sideways. Apart from the end cap
 * test, each test loads a polyline from JSON nodes of position and size, then compares what
 * loading or a later call left in it with values worked out by hand. A node's size is the length
 * its rounding takes from each adjoining edge, which equals the arc's radius only at a right
 * angle. Chains are compared piece by piece, so order matters as much as shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testbed/gopolylines/polylinebase.h"
#include "tests/testbed/gopolylines/polyline_fixture.h"

namespace Zarnith {
namespace {

// Absolute tolerance, used alike for coordinates, radii and angles in radians.
constexpr float kTol = 1e-5f;

using Base = GOPolylineBase;
using Geometry = PolylineTest;

// A piece of the chain as the tests expect it: a segment p→q, or an arc around p.
struct Piece {
  bool arc;
  znVector2 p, q;
  // Angles are in radians with a0 below a1, whichever way the chain runs through the arc.
  float radius = 0, a0 = 0, a1 = 0;
  // 0 where the chain turns left, 1 where it turns right. A right turn is passed from a1 back to
  // a0.
  int side = 0;
};
Piece Seg(znVector2 a, znVector2 b) { return {false, a, b}; }
Piece ArcP(znVector2 c, float r, float a0, float a1, int side) { return {true, c, {}, r, a0, a1, side}; }

void ExpectNear(const znVector2& got, const znVector2& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
}

void ExpectChain(const Base& pl, const std::vector<Piece>& want, const std::string& what) {
  // A failed ASSERT only leaves this helper, not the calling test, but it does keep the loop from
  // indexing past the shorter list.
  ASSERT_EQ(pl.components.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    const std::string at = what + ", piece " + std::to_string(i);
    const Base::Component* c = pl.components[i];
    // Consecutive along the chain; a radius-0 corner keeps its number but is no component.
    EXPECT_TRUE(i == 0 ? c->link == 0 : c->link > pl.components[i - 1]->link) << at;
    // Has to come before the casts below, which rely on the type being the expected one.
    ASSERT_EQ(c->type, want[i].arc ? Base::kComponentArc : Base::kComponentSegment) << at;
    if (!want[i].arc) {
      const auto* s = static_cast<const Base::Segment*>(c);
      ExpectNear(s->a, want[i].p, at);
      ExpectNear(s->b, want[i].q, at);
      continue;
    }
    const auto* a = static_cast<const Base::Arc*>(c);
    ExpectNear(a->centre, want[i].p, at);
    EXPECT_NEAR(a->radius, want[i].radius, kTol) << at;
    EXPECT_NEAR(a->a0, want[i].a0, kTol) << at;
    EXPECT_NEAR(a->a1, want[i].a1, kTol) << at;
    EXPECT_EQ(a->side, want[i].side) << at;
  }
}

TEST_F(Geometry, CornersBecomeArcsBetweenSegments) {
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    std::vector<Piece> chain;
  } cases[] = {
      {"two nodes", {{0, 0, 3}, {4, 0, 3}}, {Seg({0, 0}, {4, 0})}},
      {"left turn",
       {{0, 0, 0}, {10, 0, 2}, {10, 10, 0}},
       {Seg({0, 0}, {8, 0}), ArcP({8, 2}, 2, -kPi / 2, 0, 0), Seg({10, 2}, {10, 10})}},
      {"right turn",
       {{0, 0, 0}, {10, 0, 2}, {10, -10, 0}},
       {Seg({0, 0}, {8, 0}), ArcP({8, -2}, 2, 0, kPi / 2, 1), Seg({10, -2}, {10, -10})}},
      {"straight run", {{0, 0, 0}, {5, 0, 2}, {10, 0, 0}}, {Seg({0, 0}, {5, 0}), Seg({5, 0}, {10, 0})}},
      // The slight bend keeps a radius-0 arc in `arcs`, but not among the components.
      {"slight bend", {{0, 0, 0}, {10, 0, 2}, {20, 0.1f, 0}}, {Seg({0, 0}, {10, 0}), Seg({10, 0}, {20, 0.1f})}},
  };
  // In the left turn, size 2 takes 2 off both edges at (10, 0): the first segment stops at (8, 0),
  // the next starts at (10, 2), and the arc between them is centred on (8, 2). In the straight run
  // there is nothing to round, so the segments meet at the node itself.
  for (const Case& c : cases) {
    auto pl = Make<Base>(PolylineJson(c.nodes));
    ASSERT_TRUE(pl) << c.what;
    ExpectChain(*pl, c.chain, c.what);
    // The ends of an open chain have no corner, so a size given there is dropped: the first case
    // asks for 3 at both nodes and gets 0.
    for (const gePolylineNode& n : {pl->nodes.front(), pl->nodes.back()}) EXPECT_EQ(n.r, 0) << c.what;
  }
  auto bend = Make<Base>(PolylineJson({{0, 0, 0}, {10, 0, 2}, {20, 0.1f, 0}}));
  ASSERT_EQ(bend->arcs.size(), 1u);
  EXPECT_EQ(bend->arcs[0].radius, 0);
  EXPECT_EQ(bend->nodes[1].r, 0);
}

// The corner of the left turn above, with its edges shifted to the left.
TEST_F(Geometry, OffsetCornerRecordsCollapseInsideShortRoundings) {
  // A shift to the left is towards the inside of this turn, so the radius shrinks by the offset: 2
  // - 1 = 1 around the same centre. An offset of 3 is more than the radius, so the arc collapses
  // to the point where the shifted edges cross, (10 - 3, 3) = (7, 3). It is still recorded as an
  // arc and keeps its angles.
  auto pl = Make<Base>(PolylineJson({{0, 0, 0}, {10, 0, 2}, {10, 10, 0}}));
  ASSERT_TRUE(pl);
  struct Case {
    float offset;
    znVector2 a, b, centre;
    float radius;
  } cases[] = {
      {0, {8, 0}, {10, 2}, {8, 2}, 2},
      {1, {8, 1}, {9, 2}, {8, 2}, 1},
      {3, {7, 3}, {7, 3}, {7, 3}, 0},
  };
  for (const Case& c : cases) {
    const std::string what = "offset " + std::to_string(c.offset);
    std::vector<Base::XComp> rec = pl->GenComponents(c.offset);
    // One record per node, the ends included, though only the corner's record carries an arc.
    ASSERT_EQ(rec.size(), 3u) << what;
    ExpectNear(rec[0].a, {0, c.offset}, what + ", start");
    ExpectNear(rec[2].b, {10 - c.offset, 10}, what + ", end");
    EXPECT_FALSE(rec[0].hasArc || rec[2].hasArc) << what;
    ASSERT_TRUE(rec[1].hasArc) << what;
    ExpectNear(rec[1].a, c.a, what);
    ExpectNear(rec[1].b, c.b, what);
    ExpectNear(rec[1].arc.centre, c.centre, what);
    EXPECT_NEAR(rec[1].arc.radius, c.radius, kTol) << what;
    EXPECT_NEAR(rec[1].arc.a0, -kPi / 2, kTol) << what;
    EXPECT_NEAR(rec[1].arc.a1, 0, kTol) << what;
  }
}

TEST_F(Geometry, SizesAreFittedToTheirEdges) {
  // Edges are 10 long, and the sizes at both ends of an edge may not add up to more than that.
  // Requests of 8 and 8 become 5 and 5; with one node selected, that one keeps 8 and the other
  // gets 10 - 8 = 2.
  const std::vector<gePolylineNode> zigzag = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}};
  const std::vector<gePolylineNode> zigzag5 = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {20, 20, 0}};
  // The last node repeats the first, which closes the chain; both must end up with the same size.
  const std::vector<gePolylineNode> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    std::vector<float> requests;
    std::vector<bool> sel;  // empty: no selection
    std::vector<float> sizes;
  } cases[] = {
      {"shared edge split evenly", zigzag, {0, 8, 8, 0}, {}, {0, 5, 5, 0}},
      {"selected node keeps its request", zigzag, {0, 8, 8, 0}, {false, false, true, false}, {0, 2, 8, 0}},
      {"fitting sizes stay, however small", zigzag, {0, 5e-7f, 2, 0}, {}, {0, 5e-7f, 2, 0}},
      {"tiny requests are zeroed once fitting runs", zigzag5, {0, 5e-7f, 8, 8, 0}, {}, {0, 0, 5, 5, 0}},
      {"open ends have no corner", zigzag, {4, 1, 1, 4}, {}, {0, 1, 1, 0}},
      {"straight corner", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {0, 3, 0}, {}, {0, 0, 0}},
      {"closed: the edited duplicate wins", square, {1, 1, 1, 1, 6}, {false, false, false, false, true},
       {6, 1, 1, 1, 6}},
      {"closed: node 0 is fitted with its ring neighbours", square, {9, 9, 0, 0, 9}, {}, {5, 5, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    auto pl = Make<Base>(PolylineJson(c.nodes));
    ASSERT_TRUE(pl) << c.what;
    // Written after loading, from nodes of size 0, so the call below is the only fitting these
    // requests go through.
    for (size_t i = 0; i < c.requests.size(); ++i) pl->nodes[i].r = c.requests[i];
    pl->AdjustBasic(c.sel.empty() ? nullptr : &c.sel);
    for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_NEAR(pl->nodes[i].r, c.sizes[i], 1e-6f) << c.what << ", node " << i;
  }
}

// All sides are 10 long, so requests of 100 are cut to 5 and the roundings meet in the middle of
// each side. The radius is 5 * tan(30°) = 2.8867513, and no straight piece is left.
TEST_F(Geometry, ClosedTriangleBecomesItsInscribedCircle) {
  auto pl = Make<Base>(
      PolylineJson({{0, 0, 100}, {10, 0, 100}, {5, 8.660254f, 100}, {0, 0, 100}}));
  ASSERT_TRUE(pl);
  ASSERT_TRUE(pl->IsClosed());
  for (const gePolylineNode& n : pl->nodes) EXPECT_NEAR(n.r, 5, 1e-5f);
  const znVector2 centre(5, 2.8867513f);
  ExpectChain(*pl,
              {ArcP(centre, 2.8867513f, -kPi / 2, kPi / 6, 0), ArcP(centre, 2.8867513f, kPi / 6, 5 * kPi / 6, 0),
               ArcP(centre, 2.8867513f, 5 * kPi / 6, 3 * kPi / 2, 0)},
              "triangle");
  EXPECT_TRUE(pl->segments.empty());
  // The box fits the rounded outline, not the nodes: its top is at 5.77, while the upper node is
  // at 8.66.
  ExpectNear(pl->bbox.min, {5 - 2.8867513f, 0}, "box");
  ExpectNear(pl->bbox.max, {5 + 2.8867513f, 2 * 2.8867513f}, "box");
}

// Once around the loop: arc at node 1, segment, ..., the closing corner's arc, and last the
// segment that leaves node 0's corner.
TEST_F(Geometry, ClosedChainRunsOnceAroundFromNodeOne) {
  // Size 1 at both ends leaves 8 of each edge, such as (10, 1) to (10, 9). Angles are compared as
  // plain numbers, not modulo a full turn, so the closing corner must be given as -kPi to -kPi /
  // 2.
  auto pl = Make<Base>(PolylineJson({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}, {0, 0, 1}}));
  ASSERT_TRUE(pl);
  ExpectChain(*pl,
              {ArcP({9, 1}, 1, -kPi / 2, 0, 0), Seg({10, 1}, {10, 9}), ArcP({9, 9}, 1, 0, kPi / 2, 0),
               Seg({9, 10}, {1, 10}), ArcP({1, 9}, 1, kPi / 2, kPi, 0), Seg({0, 9}, {0, 1}),
               ArcP({1, 1}, 1, -kPi, -kPi / 2, 0), Seg({1, 0}, {9, 0})},
              "square");
}

// A band-like outline made by a subclass: its own GenComponents() still reaches the offset
// generator, and its pieces (all with link -1) keep their order in `components`.
class TwoSidedOutline : public GOPolylineBase {
 public:
  using GOPolylineBase::GenComponents;
  void GenComponents() override {
    segments.clear();
    arcs.clear();
    for (float off : {1.0f, -1.0f}) {
      std::vector<XComp> rec = GenComponents(off);
      for (size_t i = 0; i < rec.size(); ++i) {
        if (rec[i].hasArc) arcs.push_back(rec[i].arc);
        // The last record has no successor to join. Three records thus give two segments and one
        // arc per side.
        if (i + 1 == rec.size()) break;
        Segment s;
        s.a = rec[i].b;
        s.b = rec[i + 1].a;
        segments.push_back(s);
      }
    }
  }
};

TEST_F(Geometry, OverriddenOutlineFeedsComponentsInItsOwnOrder) {
  auto pl = Make<TwoSidedOutline>(PolylineJson({{0, 0, 0}, {10, 0, 2}, {10, 10, 0}}));
  ASSERT_TRUE(pl);
  ASSERT_EQ(pl->arcs.size(), 2u);
  ASSERT_EQ(pl->segments.size(), 4u);
  // Compared by address: components point into the two vectors, arcs first and then segments, so
  // growing either vector afterwards could leave them dangling.
  std::vector<const GOPolylineBase::Component*> want = {&pl->arcs[0], &pl->arcs[1]};
  for (const auto& s : pl->segments) want.push_back(&s);
  EXPECT_EQ(std::vector<const GOPolylineBase::Component*>(pl->components.begin(), pl->components.end()), want);
  // The right-hand side sets the outer limits here: its edges lie at y -1 and x 11.
  ExpectNear(pl->bbox.min, {0, -1}, "box");
  ExpectNear(pl->bbox.max, {11, 10}, "box");
}

// Facing from (0, 0) to (2, 0), left is up, so the angles run from 0 to kPi by way of (1, 1). The
// centre is the midpoint and the radius half the distance.
TEST_F(Geometry, EndCapBulgesLeftOfItsDiameter) {
  GraphicsElement e = GOPolylineBase::MakeEndCapGraphics({0, 0}, {2, 0}, ColorRed);
  EXPECT_EQ(e.kind, GraphicsElement::kArc);
  ExpectNear(e.c1, {1, 0}, "centre");
  ExpectNear(e.c2, {1, 0}, "centre");
  EXPECT_EQ(e.r1, 0);
  EXPECT_EQ(e.r2, 1);
  EXPECT_NEAR(e.a2, 0, kTol);
  EXPECT_NEAR(e.b2, kPi, kTol);
  EXPECT_EQ(e.color, ColorRed);
}

}  // namespace
}  // namespace Zarnith
