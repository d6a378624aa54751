/*
 * Checks how polyline objects load, follow level variables, collide and draw. Objects come from
 * JSON, either standing alone through Make or put into a level through Place, where a Step lets
 * them read the variables named after their "pos_var". Drawing goes to a recording renderer, whose
 * calls pile up until cleared and whose flags choose between the normal, outline and debug views.
 * The base polyline supplies nodes, offset and visibility; the collision polyline adds a body with
 * shapes, and the filled one adds triangles with texture coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/shapes.h"
#include "engine/object/notifications.h"
#include "engine/render/renderer.h"
#include "testbed/gopolylines/filledpolyline.h"
#include "testbed/gopolylines/polyline.h"
#include "testbed/gopolylines/polylinebase.h"
#include "tests/support/level_doubles.h"
#include "tests/testbed/gopolylines/polyline_fixture.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;
using Objects = PolylineTest;

// Runs right and then up, with the corner at (10, 0) rounded by 2. Its box is 0 to 10 both ways,
// which makes an added offset easy to read off.
const std::vector<gePolylineNode> kLeftTurn = {{0, 0, 0}, {10, 0, 2}, {10, 10, 0}};
const std::vector<gePolylineNode> kSquareLine = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}, {0, 0, 1}};

// Measures what was really drawn, independently of GetAABB, so the two can be checked against each
// other. With no line recorded the box stays empty.
AABB2 LineBox(const RecordingRenderer& r) {
  AABB2 box = AABB2::Empty();
  for (const auto& c : r.Of(Kind::kLine))
    for (const auto& v : c.v) box.Add({v.x, v.y});
  return box;
}

// ---- base object --------------------------------------------------------------------------

TEST_F(Objects, NodeListsThatMakeNoPolylineAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    // Text that must occur somewhere in stderr. A search suits it because a list with a non-finite
    // number is reported first and then fails again as the empty default list.
    const char* line;
  } cases[] = {
      {"no node", {}, "Polyline: \"nodes\" holds 0 nodes; a polyline needs 2 or more\nInitStatic failed"},
      {"one node", {{1, 2, 0}}, "Polyline: \"nodes\" holds 1 node; a polyline needs 2 or more\nInitStatic failed"},
      // The list keeps its default, which has no node.
      {"x not a number", {{0, 0, 0}, {nan, 1, 0}}, "GOPolyline: field nodes is not finite"},
      {"infinite y", {{0, inf, 0}, {1, 1, 0}}, "GOPolyline: field nodes is not finite"},
      {"infinite size", {{0, 0, 0}, {1, 0, inf}, {1, 1, 0}}, "GOPolyline: field nodes is not finite"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // An EXPECT, as leaving the loop here would leave the capture of stderr open.
    EXPECT_EQ(Make<GOPolyline>(PolylineJson(c.nodes, R"({"mask": 1})")), nullptr) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.line), std::string::npos) << c.what << ": " << err;
  }
}

// The match is on the whole word and minds the case; the filled polyline inherits the answer.
TEST_F(Objects, AnswersToPolylineOnly) {
  GOPolylineBase pl;
  EXPECT_TRUE(pl.Is("polyline"));
  EXPECT_FALSE(pl.Is("polylines"));
  EXPECT_FALSE(pl.Is("Polyline"));
  GOFilledPolyline filled;
  EXPECT_TRUE(filled.Is("polyline"));
}

// Bound to variables nobody sets, a polyline is hidden and stays where its nodes are; the
// variables then show and move it from the next update on.
TEST_F(Objects, BoundPolylineFollowsItsVariables) {
  auto* pl = Place<GOPolylineBase>(PolylineJson(kLeftTurn, R"({"pos_var": "lift"})"));
  ASSERT_TRUE(pl);
  // "lift_v" is not set yet, and an unset variable counts as hidden.
  EXPECT_FALSE(pl->enabled);
  pl->Render(&renderer_);
  EXPECT_TRUE(renderer_.calls.empty());
  // The debug view draws hidden polylines as well, which gives a way to see that the unset
  // position variables have not moved it.
  renderer_.u32_values[kRKeyFlags] = kRenderFlagDebug;
  pl->Render(&renderer_);
  EXPECT_NEAR(LineBox(renderer_).min.x, 0, 1e-5f);

  level_->SetVariable("lift_v", 1);
  level_->SetVariable("lift_x", 3.0f);
  level_->SetVariable("lift_y", 4.0f);
  // The variables are read during the update, so setting them does nothing until a step has run.
  Step();
  renderer_.Clear();
  // Back to the normal view: lines recorded from here on show that the polyline itself has become
  // visible.
  renderer_.u32_values[kRKeyFlags] = 0;
  pl->Render(&renderer_);
  const AABB2 drawn = LineBox(renderer_);
  EXPECT_NEAR(drawn.min.x, 3, 1e-5f);
  // The top node at y = 10 plus the 4 of "lift_y".
  EXPECT_NEAR(drawn.max.y, 14, 1e-5f);
  const AABB2 box = pl->GetAABB();
  EXPECT_NEAR(box.min.x, 3, 1e-5f);
  EXPECT_NEAR(box.min.y, 4, 1e-5f);
  EXPECT_NEAR(box.max.x, 13, 1e-5f);
  EXPECT_NEAR(box.max.y, 14, 1e-5f);
}

// One bad number must not reach the offset or the body, where it would spread into everything
// computed from them. Both position variables and one velocity variable are bad here, while
// "lift_v" is a proper 1, so the polyline is live when it reads them.
TEST_F(Objects, BoundVariablesThatAreNotNumbersLeaveThePolylineInPlace) {
  auto* pl = Place<GOPolyline>(PolylineJson(kLeftTurn, R"({"pos_var": "lift", "mask": 1})"));
  ASSERT_TRUE(pl);
  level_->SetVariable("lift_v", 1);
  level_->SetVariable("lift_x", std::numeric_limits<float>::quiet_NaN());
  level_->SetVariable("lift_y", std::numeric_limits<float>::infinity());
  level_->SetVariable("lift_vx", std::numeric_limits<float>::quiet_NaN());
  Step();
  EXPECT_EQ(pl->offset, znVector2(0, 0));
  EXPECT_EQ(pl->body.pos, znVector2(0, 0));
  EXPECT_EQ(pl->body.prev_pos, znVector2(0, 0));
}

// ---- collision polyline -------------------------------------------------------------------

TEST_F(Objects, ShapesFollowTheChainAndTheMask) {
  struct Case {
    const char* what;
    std::vector<gePolylineNode> nodes;
    const char* extra;
    // Segments come first, then the arcs, so for two segments the corner sits at index 2. A sharp
    // corner gets an arc as well.
    std::vector<int> types;
  } cases[] = {
      {"no mask", kLeftTurn, "{}", {}},
      {"rounded corner", kLeftTurn, R"({"mask": 1})", {kShapeSegment, kShapeSegment, kShapeArc}},
      {"sharp corner", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, R"({"mask": 4})",
       {kShapeSegment, kShapeSegment, kShapeArc}},
  };
  for (const Case& c : cases) {
    auto pl = Make<GOPolyline>(PolylineJson(c.nodes, c.extra));
    ASSERT_TRUE(pl) << c.what;
    ASSERT_EQ(pl->GetShapesCount(), int(c.types.size())) << c.what;
    // Asking without an index must give null when there is no shape, as with a polyline that has
    // no mask.
    EXPECT_EQ(pl->GetCollisionShape() == nullptr, c.types.empty()) << c.what;
    for (size_t i = 0; i < c.types.size(); ++i) {
      CollisionShape* s = pl->GetCollisionShape(int(i));
      EXPECT_EQ(s->GetType(), c.types[i]) << c.what;
      EXPECT_EQ(s->margin, 0.05f) << c.what;
      // The shapes point at the polyline's own body and not at a copy, so a change to it reaches
      // all of them.
      EXPECT_EQ(s->body, &pl->body) << c.what;
    }
    // Outlines draw whether or not there is collision.
    renderer_.Clear();
    pl->Render(&renderer_);
    EXPECT_GT(renderer_.Count(Kind::kLine), 0u) << c.what;
  }
  auto sharp = Make<GOPolyline>(PolylineJson({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, R"({"mask": 1})"));
  auto* corner = static_cast<CSArc*>(sharp->GetCollisionShape(2));
  // A sharp corner is an arc of radius 0 centred on the node itself, where a rounded one takes the
  // node's size as its radius.
  EXPECT_EQ(corner->GetRadius(), 0);
  EXPECT_EQ(corner->GetCenter(), znVector2(10, 0));
  auto rounded = Make<GOPolyline>(PolylineJson(kLeftTurn, R"({"mask": 1})"));
  auto* arc = static_cast<CSArc*>(rounded->GetCollisionShape(2));
  EXPECT_EQ(arc->GetRadius(), 2);
  // A left turn's free side is inside the bend.
  EXPECT_FALSE(arc->IsOuter());
  EXPECT_EQ(rounded->body.mask, 1u);
}

// The world switches the shapes after the layer's objects have updated, so the polyline is
// solid in the very step that reads its "_v" as 1.
TEST_F(Objects, BoundPolylineBecomesSolidInTheStepItsVariableTurnsOn) {
  auto* pl = Place<GOPolyline>(PolylineJson(kLeftTurn, R"({"pos_var": "lift", "mask": 1})"));
  ASSERT_TRUE(pl);
  Step();
  // The mask alone does not make it solid; the unset "lift_v" holds the shapes back.
  EXPECT_EQ(pl->GetShapesCount(), 0);
  EXPECT_EQ(pl->GetCollisionShape(), nullptr);
  level_->SetVariable("lift_v", 1);
  Step();
  EXPECT_EQ(pl->GetShapesCount(), 3);
  // Turning it off takes effect within one step too.
  level_->SetVariable("lift_v", 0);
  Step();
  EXPECT_EQ(pl->GetShapesCount(), 0);
}

TEST_F(Objects, MovingPlatformBodyComesFromTheStepBefore) {
  // Set before the polyline is placed, so that the update at load already finds them.
  level_->SetVariable("lift_v", 1);
  level_->SetVariable("lift_x", 5.0f);
  level_->SetVariable("lift_y", 1.0f);
  level_->SetVariable("lift_vx", 2.0f);
  level_->SetVariable("lift_vy", -3.0f);
  auto* pl = Place<GOPolyline>(PolylineJson(kLeftTurn, R"({"pos_var": "lift", "mask": 1})"));
  ASSERT_TRUE(pl);
  // The load-time update has no time to tell a velocity from.
  EXPECT_EQ(pl->body.pos, znVector2(5, 1));
  EXPECT_EQ(pl->body.prev_pos, znVector2(5, 1));
  EXPECT_EQ(pl->body.vel, znVector2(0, 0));
  Step();
  // "lift_x" and "lift_y" have not changed since loading, so this velocity can come from "lift_vx"
  // and "lift_vy" alone. The earlier position is worked back from it: 5 - 2/60 in x and 1 + 3/60
  // in y.
  EXPECT_EQ(pl->body.vel, znVector2(2, -3));
  EXPECT_NEAR(pl->body.prev_pos.x, 5 - 2.0f / 60, 1e-6f);
  EXPECT_NEAR(pl->body.prev_pos.y, 1 + 3.0f / 60, 1e-6f);
  // With no time passing, the earlier position falls back to the current one and the velocity to
  // zero, just as at load.
  pl->Update(0);
  EXPECT_EQ(pl->body.prev_pos, znVector2(5, 1));
  EXPECT_EQ(pl->body.vel, znVector2(0, 0));
}

TEST_F(Objects, StandingOnAPlatformActivatesItsMover) {
  auto* mover = new Probe;
  level_->AddNamedObject(mover, "lift", 0);
  // The added object waits in the level's lists until they are processed; the polyline looks its
  // mover up by name, so it has to be there first.
  level_->ProcessLists();
  auto* bound = Place<GOPolyline>(PolylineJson(kLeftTurn, R"({"pos_var": "lift", "mask": 1})"));
  auto* no_mover = Place<GOPolyline>(PolylineJson(kLeftTurn, R"({"pos_var": "gone", "mask": 1})"));
  auto* fixed = Place<GOPolyline>(PolylineJson(kLeftTurn, R"({"mask": 1})"));
  ASSERT_TRUE(bound && no_mover && fixed);
  // The log is shared, so anything the probe wrote while being added must go before it is compared
  // as a whole.
  ProbeLog().clear();
  testing::internal::CaptureStderr();
  bound->ProcessNotification(nullptr, kNotifyStoodOn, 0);
  no_mover->ProcessNotification(nullptr, kNotifyStoodOn, 0);
  fixed->ProcessNotification(nullptr, kNotifyStoodOn, 0);
  // A polyline bound to a name that no object has, or bound to none, takes the notification
  // silently: neither is an error.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ProbeLog(), std::vector<std::string>{"lift got 21003/0 from "});
  testing::internal::CaptureStderr();
  // Other notifications still fall through to the handler that reports them, so the silence above
  // is particular to being stood on.
  fixed->ProcessNotification(nullptr, kNotifyAddCollected, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unhandled notification 10002"), std::string::npos);
}

// ---- filled polyline ----------------------------------------------------------------------

TEST_F(Objects, FillLaysTheTextureInNodeSpace) {
  auto fill = Make<GOFilledPolyline>(
      PolylineJson(kSquareLine, R"({"tex_scale": {"x": 0.5, "y": 0.5}, "col": 4278190335})"));
  ASSERT_TRUE(fill);
  ASSERT_FALSE(fill->tris.triangles.empty());
  // The computed triangles are replaced by one with known corners, so the expected coordinates can
  // be worked out by hand.
  fill->tris.points = {{3.7f, -1.2f}, {4, 0}, {5, 0}};
  fill->tris.triangles = {Triple(0, 1, 2)};
  fill->offset = znVector2(10, 20);
  fill->Render(&renderer_);
  ASSERT_EQ(renderer_.Count(Kind::kSetTexture), 1u);
  EXPECT_EQ(renderer_.Of(Kind::kSetTexture)[0].id, kGONoResource);
  std::vector<RecordingRenderer::Call> tris = renderer_.Of(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 1u);
  const VertexCT& v = tris[0].v[1];
  // The offset (10, 20) moves the drawn point (4, 0) to (14, 20).
  EXPECT_EQ(v.x, 14);
  EXPECT_EQ(v.y, 20);
  // Taken from the node-space point: 0.5 * 4 = 2, less 3 whole repeats. In v the 0 is shifted by 1
  // whole repeat. Whole repeats leave the picture the same.
  EXPECT_FLOAT_EQ(v.u, -1);
  EXPECT_FLOAT_EQ(v.v, -1);
  EXPECT_EQ(v.color, VIColor::FromARGB(4278190335u));
}

// The table shows fill and outline as alternatives: no row has both. An open line has no fill and
// is outlined even when disabled. For a closed one, being disabled hides it in the normal view,
// while being invisible does not.
TEST_F(Objects, FillOrOutlineByViewAndState) {
  const std::vector<gePolylineNode> open = {{0, 0, 0}, {10, 0, 1}, {10, 10, 0}};
  struct Case {
    const char* what;
    bool closed;
    uint32_t flags;
    bool enabled, visible;
    bool fill, outline;
  } cases[] = {
      {"normal view", true, 0, true, true, true, false},
      {"wireframe", true, kRenderFlagOutline, true, true, false, true},
      {"invisible but enabled", true, 0, true, false, true, false},
      {"invisible, debug view", true, kRenderFlagDebug, true, false, false, true},
      {"disabled", true, 0, false, true, false, false},
      {"disabled, debug view", true, kRenderFlagDebug, false, true, false, true},
      {"open", false, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    auto fill = Make<GOFilledPolyline>(PolylineJson(c.closed ? kSquareLine : open));
    ASSERT_TRUE(fill) << c.what;
    // Set after loading, so that they replace whatever the load decided.
    fill->enabled = c.enabled;
    fill->bVisible = c.visible;
    renderer_.Clear();
    renderer_.u32_values[kRKeyFlags] = c.flags;
    fill->Render(&renderer_);
    EXPECT_EQ(renderer_.Count(Kind::kTriangleTex) > 0, c.fill) << c.what;
    EXPECT_EQ(renderer_.Count(Kind::kLine) > 0, c.outline) << c.what;
  }
}

TEST_F(Objects, OutlineSkipsSharpCornersAndDrawsRoundOnes) {
  auto fill = Make<GOFilledPolyline>(
      PolylineJson({{0, 0, 0}, {10, 0, 0}, {10, 10, 2}, {0, 10, 0}, {0, 0, 0}}, R"({"z": 2})"));
  ASSERT_TRUE(fill);
  renderer_.u32_values[kRKeyFlags] = kRenderFlagOutline;
  fill->Render(&renderer_);
  // Four segments, and one arc of 32 pieces; the three sharp corners draw nothing.
  EXPECT_EQ(renderer_.Count(Kind::kLine), 4u + 32u);
  // The lines carry the object's "z" and not a fixed depth.
  for (const auto& c : renderer_.Of(Kind::kLine)) EXPECT_EQ(c.v[0].z, 2);
}

// A line there and back, one with a repeated node and a single point doubled are all closed and
// all load, but enclose no area. They must come out with an empty triangle list, and drawing that
// list must do nothing.
TEST_F(Objects, ShapesWithoutThreeCornersHaveNoFill) {
  const std::vector<std::vector<gePolylineNode>> shapes = {
      {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}},
      {{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {0, 0, 0}},
      {{1, 1, 0}, {1, 1, 0}},
  };
  for (const auto& nodes : shapes) {
    auto fill = Make<GOFilledPolyline>(PolylineJson(nodes));
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->tris.triangles.empty());
    fill->Render(&renderer_);
    EXPECT_EQ(renderer_.Count(Kind::kTriangleTex), 0u);
  }
}

// Texture coordinates relative to the shape may change only by whole repeats.
TEST_F(Objects, MovingAFillKeepsItsTextureOnTheShape) {
  auto fill = Make<GOFilledPolyline>(PolylineJson(kSquareLine, R"({"tex_scale": {"x": 0.5, "y": 1}})"));
  ASSERT_TRUE(fill);
  fill->Translate({1, 0});
  // The displacement makes up for the move: -0.5 is the scale 0.5 times the 1 moved, negated. The
  // nodes themselves move, from 10 to 11, rather than an offset.
  EXPECT_EQ(fill->tex_disp, znVector2(-0.5f, 0));
  EXPECT_EQ(fill->nodes[1].x, 11);
  fill->Translate({1, 0});
  EXPECT_EQ(fill->tex_disp, znVector2(-1, 0));
  fill->Render(&renderer_);
  std::vector<RecordingRenderer::Call> tris = renderer_.Of(Kind::kTriangleTex);
  // Without this, the loop below would pass on an empty list.
  ASSERT_FALSE(tris.empty());
  for (const auto& t : tris)
    for (const VertexCT& v : t.v) {
      // Takes off the two moves of 1 to get back to the shape's own frame. There u should be 0.5
      // times x and v the negative of y, so what remains after removing them has to be a whole
      // number.
      const float shape_x = v.x - 2, shape_y = v.y;
      const float du = v.u - 0.5f * shape_x, dv = v.v + shape_y;
      EXPECT_NEAR(du, std::round(du), 1e-4f) << shape_x;
      EXPECT_NEAR(dv, std::round(dv), 1e-4f) << shape_y;
    }
}

}  // namespace
}  // namespace Zarnith
