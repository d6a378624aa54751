/*
 * Covers what an editor needs from objects: nodes that can be moved or deleted, snapping to
 * offered points, and the bands and outlines that are drawn or exported. Objects are loaded from
 * JSON text, changed through SetObjNodes and then inspected. Drawing is checked without a screen,
 * by counting the calls a recording renderer received or the faces an ObjWriter collected.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/object/editing.h"
#include "engine/object/gameobject.h"
#include "engine/render/obj_writer.h"
#include "tests/support/recording_renderer.h"
#include "tests/engine/object/test_objects.h"

namespace Zarnith {
namespace {

using testobj::Box;
using testobj::Sample;

// Overrides nothing but the id, so node calls on it reach the behaviour it inherits.
class Bare : public GameObject {
 public:
  int GetId() override { return 9010; }
};

TEST(ObjectNodes, NonVisualHasItsPositionAsOnlyNode) {
  Box b;
  ASSERT_TRUE(b.Load(R"({"pos": {"x": 2, "y": 3}})", false));
  std::vector<ObjNode> nodes = b.GetObjNodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].x, 2);
  EXPECT_EQ(nodes[0].y, 3);
  EXPECT_EQ(b.GetObjNodesOptions(), 0u);
}

TEST(ObjectNodes, MoveTranslatesByTheFirstNodesDisplacement) {
  Sample s;
  ASSERT_TRUE(s.Load("{}", false));
  // Loading may already have run the static initialisation, so the test compares with the count
  // before the move.
  int inits = s.init_static_calls;
  std::vector<bool> sel{true};
  // The spot starts at (1, 2), so a first node at (2, 4) means a displacement of (1, 2), and the
  // object must rebuild its static state once.
  EXPECT_EQ(s.SetObjNodes({{2, 4, 0}}, sel, kNodeMove), kNodesMoved);
  EXPECT_EQ(s.spot, znVector2(2, 4));
  EXPECT_EQ(s.init_static_calls, inits + 1);
}

TEST(ObjectNodes, OperationsAnswers) {
  struct Case {
    const char* what;
    std::vector<ObjNode> nodes;
    std::vector<bool> selection;
    NodeOperation op;
    uint32_t result;
  };
  // Apart from the deletion, each row is a request that must be refused: the answer is unchanged
  // and the spot stays at (1, 2).
  const Case cases[] = {
      {"delete selected", {}, {true}, kNodeDelete, kNodesDeleteObject},
      {"delete unselected", {}, {false}, kNodeDelete, kNodesUnchanged},
      {"polyline operation", {{9, 9, 0}}, {true}, kNodeSplit, kNodesUnchanged},
      {"move without nodes", {}, {true}, kNodeMove, kNodesUnchanged},
      {"move with too many nodes", {{9, 9, 0}, {1, 1, 0}}, {true}, kNodeMove, kNodesUnchanged},
      {"selection of another length", {{9, 9, 0}}, {true, true}, kNodeMove, kNodesUnchanged},
  };
  for (const Case& c : cases) {
    // A new object for each row keeps one operation from affecting the next.
    Sample s;
    ASSERT_TRUE(s.Load("{}", false));
    std::vector<bool> sel = c.selection;
    EXPECT_EQ(s.SetObjNodes(c.nodes, sel, c.op), c.result) << c.what;
    EXPECT_EQ(s.spot, znVector2(1, 2)) << c.what;
  }
  Bare bare;
  std::vector<bool> none;
  // Deletion with no nodes and an empty selection still answers that the object is to go.
  EXPECT_EQ(bare.SetObjNodes({}, none, kNodeDelete), kNodesDeleteObject);
}

TEST(Snapping, NearestWithinRadiusFirstOfEqualsWins) {
  Sample a, b;
  struct Offer {
    GameObject* owner;
    uint32_t mask;
    znVector2 p;
  };
  struct Case {
    const char* what;
    std::vector<Offer> offers;
    bool snapped;
    GameObject* owner;
    znVector2 point;
  };
  // The search starts at the origin with mask 2 and radius 2. An offer counts when its mask shares
  // a bit with that mask and its distance is strictly below both the radius and the best so far;
  // hence a point at distance 2 is refused and the second of two points at distance 1 does not
  // replace the first.
  const Case cases[] = {
      {"exactly at the radius", {{&a, 2, {2, 0}}}, false, nullptr, {0, 0}},
      {"inside", {{&a, 2, {1, 1}}}, true, &a, {1, 1}},
      {"mask does not meet", {{&a, 1, {1, 0}}}, false, nullptr, {0, 0}},
      {"tie keeps the first", {{&a, 2, {1, 0}}, {&b, 2, {0, 1}}}, true, &a, {1, 0}},
      {"nearer replaces", {{&a, 2, {1, 0}}, {&b, 2, {0, 0.5f}}}, true, &b, {0, 0.5f}},
  };
  for (const Case& c : cases) {
    // The processor keeps its best offer between calls, so each row needs its own.
    SnapProcessor snap({0, 0}, 2, 2.0f);
    for (const Offer& o : c.offers) snap.Point(o.owner, o.mask, o.p);
    EXPECT_EQ(snap.IsSnapped(), c.snapped) << c.what;
    EXPECT_EQ(snap.GetSnapOwner(), c.owner) << c.what;
    EXPECT_EQ(snap.GetSnapPoint(), c.point) << c.what;
  }
  SnapProcessor snap({0, 0}, 2, 2.0f);
  EXPECT_DEATH(snap.Segment(&a, 2, {0, 0}, {1, 1}), "Not Implemented");
}

TEST(GraphicsElement, SegmentBand) {
  GraphicsElement e;
  e.Segment({0, 0}, {4, 0}, 1, -1, 2, ColorRed);
  EXPECT_EQ(e.kind, uint32_t{GraphicsElement::kSegment});
  // The far edge is 2 to the right of the direction of travel, and its ends are shifted along it
  // by 1 and -1: x goes from 0 to 1 and from 4 to 3.
  EXPECT_EQ(e.p3, znVector2(1, -2));
  EXPECT_EQ(e.p4, znVector2(3, -2));
  EXPECT_EQ(e.GetLength(), 4);
  EXPECT_EQ(e.GetAABB(), AABB2({0, -2}, {4, 0}));
  e.Segment({1, 1}, {1, 1}, 1, 1, 1, ColorRed);  // no direction: the far edge stays put
  EXPECT_EQ(e.p3, znVector2(1, 1));
}

TEST(GraphicsElement, ArcBandBoxCoversBothCircles) {
  GraphicsElement e;
  // Quarter ring whose inner circle is off-centre, so its points stick out of the outer one.
  e.Arc({0, 0}, {0, 0}, 1, 2, znVector2(1, 0), znVector2(0, 1), ColorRed);
  EXPECT_NEAR(e.b2 - e.a2, kPi / 2, 1e-6);
  // The length is taken on the outer circle: radius 2 times pi/2 is pi.
  EXPECT_NEAR(e.GetLength(), kPi, 1e-5);
  // Moving only the inner centre puts the inner quarter between x = -1.5 and -0.5, left of the
  // outer one, which begins at 0. The box must therefore take its left side from the inner arc and
  // its top from the outer.
  e.c1 = {-1.5f, 0};
  AABB2 box = e.GetAABB();
  EXPECT_NEAR(box.min.x, -1.5f, 1e-5);
  EXPECT_NEAR(box.max.y, 2.0f, 1e-5);
  // From the left to the lower half: the end angle is raised by a full turn.
  e.Arc({0, 0}, {0, 0}, 1, 2, znVector2(-1, 0), znVector2(0, -1), ColorRed);
  // The directions lie at pi and -pi/2; with a full turn added the end is 3*pi/2, which leaves a
  // positive sweep of a quarter.
  EXPECT_NEAR(e.b1 - e.a1, kPi / 2, 1e-5);
}

TEST(GraphicsElement, ExportsTrianglesOfTheBand) {
  struct Case {
    const char* what;
    float r1, r2, a, b;
    size_t triangles;
  };
  // A ring gives two triangles for each piece and a sector gives one, as its inner points
  // coincide. So 8 pieces make 16 or 8 triangles, and the large ring's 32 stand for 16 pieces.
  const Case cases[] = {
      {"ring quarter, eight pieces at least", 1, 2, 0, kPi / 2, 16},
      {"large radius, capped by the angle", 10, 40, 0, kPi / 2, 32},
      {"sector without inner radius", 0, 2, 0, kPi / 2, 8},
      {"outer radius zero", 0, 0, 0, kPi / 2, 0},
  };
  for (const Case& c : cases) {
    GraphicsElement e;
    e.Arc({0, 0}, {0, 0}, c.r1, c.r2, c.a, c.b, c.a, c.b, ColorBlue);
    ObjWriter w;
    e.ExportObj(&w);
    EXPECT_EQ(w.Faces().size(), c.triangles) << c.what;
  }
  GraphicsElement seg;
  seg.Segment({0, 0}, {4, 0}, 0, 0, 1, ColorBlue);
  ObjWriter w;
  seg.ExportObj(&w);
  ASSERT_EQ(w.Faces().size(), 2u);
  EXPECT_EQ(w.Vertices().size(), 4u);
  GraphicsElement bad;
  bad.Arc({0, 0}, {0, 0}, 3, 2, 0, 1, 0, 1, ColorBlue);
  // The inner radius 3 exceeds the outer 2. The death test runs the export in a child process, so
  // the writer here is not changed.
  EXPECT_DEATH(bad.ExportObj(&w), "r1 <= r2");
}

TEST(GONonVisualDrawing, OutlineOnlyInDebugMode) {
  Box b;
  ASSERT_TRUE(b.Load(R"({"pos": {"x": 2, "y": 3}})", false));
  // Only bit 0 turns the outline on; the value 2 shows that another bit does not.
  for (uint32_t flags : {0u, 2u, 1u}) {
    RecordingRenderer r;
    r.u32_values[kRKeyFlags] = flags;
    b.Render(&r);
    EXPECT_EQ(r.Count(RecordingRenderer::Kind::kLine), (flags & 1) ? 6u : 0u) << flags;
    if (!(flags & 1)) continue;
    // The last of the six lines starts half a unit left of and above the position (2, 3).
    RecordingRenderer::Call diagonal = r.Of(RecordingRenderer::Kind::kLine)[5];
    EXPECT_EQ(diagonal.v[0].x, 1.5f);
    EXPECT_EQ(diagonal.v[0].y, 3.5f);
    EXPECT_EQ(diagonal.v[0].color, ColorMagenta);
  }
}

}  // namespace
}  // namespace Zarnith
