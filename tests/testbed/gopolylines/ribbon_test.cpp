/*
 * Checks the geometry, drawing and shadow surfaces of a band built along a polyline. Most tests
 * load a band from JSON outside any level, compare its outline, arcs, components or graphics
 * elements with hand-computed values, or render it and inspect the recorded triangles and lines.
 * Fields such as the offset, texture range and enabled flag are changed after loading, so these
 * tests also require that drawing reads their current values. The recording renderer belongs to
 * the fixture, so loops clear it and set the view flags before drawing the next case. The last
 * test loads a complete level to follow the registration with the shadow drawer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "testbed/basicgameobjects/shadow_drawer.h"
#include "testbed/gopolylines/gyropolyline.h"
#include "testbed/welmiogameobjects/factory.h"
#include "tests/support/family_fixture.h"
#include "tests/testbed/gopolylines/polyline_fixture.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;
using Ribbon = PolylineTest;

// Two nodes of size 0 along +x, so the left side is +y. With the default width of 0.5 and
// displacement 0, the left edge lies on the node line and the right edge at y = -0.5.
const std::vector<gePolylineNode> kStraight = {{0, 0, 0}, {10, 0, 0}};
// A left turn rounded with size 1: node line (0, 0) → (1, 0), a quarter circle of radius 1
// around (1, 1), (2, 1) → (2, 2).
const std::vector<gePolylineNode> kCorner = {{0, 0, 0}, {2, 0, 1}, {2, 2, 0}};
// Closed by repeating the first node at the end. It runs counterclockwise, so the left edge is the
// inner loop. Size 1 takes 1 off both ends of a side of length 4, leaving straight pieces of
// length 2.
const std::vector<gePolylineNode> kSmallSquare = {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}};

// The tolerance is absolute, 1e-4 per coordinate, which suits the small coordinates used here but
// would be too strict for floats in the thousands.
void ExpectPointNear(const znVector2& got, const znVector2& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

// A sink that keeps shadow items in the order they are declared. Registration does nothing here,
// because the tests call DeclareShadowyItems on the band directly; registration itself is tested
// with a real drawer in a level.
class Items : public IShadowProcessor {
 public:
  void AddItem(const ShadowItem& item) override { items.push_back(item); }
  void RegisterShadowyObject(IShadowy*) override {}
  void UnregisterShadowyObject(IShadowy*) override {}
  std::vector<ShadowItem> items;
};

// ---- outline and elements -----------------------------------------------------------------

TEST_F(Ribbon, StraightBandOutlineAndCollision) {
  auto band = Make<GOGyroPolyline>(PolylineJson(kStraight, R"({"mask": 1})"));
  ASSERT_TRUE(band);
  struct Seg {
    znVector2 a, b;
    uint8_t back;
  } want[] = {
      {{0, 0}, {10, 0}, 0},        // left edge
      {{10, -0.5f}, {0, -0.5f}, 1}, // right edge, run backwards
      {{0, -0.5f}, {0, 0}, 1},     // start cap
      {{10, 0}, {10, -0.5f}, 1},   // end cap
  };
  // The order matters as well as the shapes: left edge, right edge, start cap, end cap. Only the
  // left edge has back 0, which is what later makes it the sole component of a one-sided band. The
  // size is asserted first because the loop indexes up to 3.
  ASSERT_EQ(band->segments.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    ExpectPointNear(band->segments[i].a, want[i].a, "segment " + std::to_string(i));
    ExpectPointNear(band->segments[i].b, want[i].b, "segment " + std::to_string(i));
    EXPECT_EQ(band->segments[i].back, want[i].back) << i;
  }
  // With square ends the four outline corners are still stored, as arcs of radius 0. Code that
  // walks the arcs must therefore expect points among them.
  ASSERT_EQ(band->arcs.size(), 4u);
  for (const auto& a : band->arcs) {
    EXPECT_EQ(a.radius, 0);
    EXPECT_EQ(a.back, 1);
    EXPECT_EQ(a.side, 1);
  }
  ASSERT_EQ(band->components.size(), 1u);
  // Components are pointers into the band's own vectors, so resizing segments or arcs after the
  // components are built would leave them dangling.
  EXPECT_EQ(band->components[0], &band->segments[0]);
  EXPECT_EQ(band->GetShapesCount(), 1);

  auto two_sided = Make<GOGyroPolyline>(PolylineJson(kStraight, R"({"mask": 1, "bDoubleSide": true})"));
  ASSERT_TRUE(two_sided);
  // Both sides now count, so the two edges and two caps become components. The shape count is
  // checked separately because it isn't the component count: 8 against 4.
  EXPECT_EQ(two_sided->components.size(), 4u) << "corners of size 0 are no components";
  EXPECT_EQ(two_sided->GetShapesCount(), 8);
}

TEST_F(Ribbon, RoundEndsAndElementStarts) {
  auto band = Make<GOGyroPolyline>(PolylineJson(kStraight, R"({"round_ends": true})"));
  ASSERT_TRUE(band);
  // Round ends leave two cap arcs in place of the four corner points. A cap is centred midway
  // between the edges, at y = -0.25, with half the width as its radius.
  ASSERT_EQ(band->arcs.size(), 2u);
  const auto& first = band->arcs[0];
  const auto& last = band->arcs[1];
  ExpectPointNear(first.centre, {0, -0.25f}, "start cap");
  EXPECT_FLOAT_EQ(first.radius, 0.25f);
  // Through π: it bulges towards -x.
  EXPECT_FLOAT_EQ(first.a0, kPi / 2);
  EXPECT_FLOAT_EQ(first.a1, 3 * kPi / 2);
  ExpectPointNear(last.centre, {10, -0.25f}, "end cap");
  EXPECT_FLOAT_EQ(last.a0, -kPi / 2);
  EXPECT_FLOAT_EQ(last.a1, kPi / 2);

  // Elements are listed in the order they follow along the band, and start is the length covered
  // before the element. A cap is a half circle of radius 0.25, so its length is 0.25π: the
  // straight piece starts there, and the end cap 10 further on.
  ASSERT_EQ(band->graphics.size(), 3u);
  const uint32_t kinds[] = {GraphicsElement::kArc, GraphicsElement::kSegment, GraphicsElement::kArc};
  const float starts[] = {0, kPi * 0.25f, kPi * 0.25f + 10};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(band->graphics[i].kind, kinds[i]) << i;
    EXPECT_NEAR(band->graphics[i].start, starts[i], 1e-5f) << i;
  }
}

TEST_F(Ribbon, DisplacementPlacesTheBandAcrossTheNodeLine) {
  struct Case {
    float displacement;
    float left_y, right_y;
  } cases[] = {{0, 0, -0.5f}, {0.5f, 0.25f, -0.25f}, {1, 0.5f, 0}};
  for (const Case& c : cases) {
    Json::Value j = PolylineJson(kStraight);
    j["displacement"] = c.displacement;
    auto band = Make<GOGyroPolyline>(j);
    ASSERT_TRUE(band) << c.displacement;
    EXPECT_NEAR(band->segments[0].a.y, c.left_y, 1e-6f) << c.displacement;
    EXPECT_NEAR(band->segments[1].a.y, c.right_y, 1e-6f) << c.displacement;
  }
}

// Ribs reach back from z by the rib depth, 4 unless given, and the draw order is the middle of the
// range: z 1 with depth 4 gives -3 to 1 and order -1, with depth 2 it gives -1 to 1 and order 0.
TEST_F(Ribbon, DepthRangeWithRibs) {
  struct Case {
    const char* extra;
    float zmin, zmax, order;
  } cases[] = {
      {R"({"z": 1})", 1, 1, 1},
      {R"({"z": 1, "rib_vis": true})", -3, 1, -1},
      {R"({"z": 1, "rib_vis": true, "rib_depth": 2})", -1, 1, 0},
  };
  for (const Case& c : cases) {
    auto band = Make<GOGyroPolyline>(PolylineJson(kStraight, c.extra));
    ASSERT_TRUE(band) << c.extra;
    EXPECT_EQ(band->GetZRange(), std::make_pair(c.zmin, c.zmax)) << c.extra;
    EXPECT_EQ(band->GetZOrder(), c.order) << c.extra;
  }
}

// ---- drawing ------------------------------------------------------------------------------

TEST_F(Ribbon, TextureRepeatsAlongTheBand) {
  // The length is chosen so that it isn't a whole number of repeats: 10.2 / 0.5 = 20.4. Fitting
  // whole repeats rounds this up to 21, where rounding to the nearest would give 20. A ratio of 2
  // doubles the length of a repeat and so halves the count to 10.2.
  const std::vector<gePolylineNode> long_band = {{0, 0, 0}, {10.2f, 0, 0}};
  struct Case {
    const char* what;
    const char* extra;
    float u_offset;
    float u0, u1;
  } cases[] = {
      {"one repeat per width", R"({"adjust_texscale": false})", 0, 0, 20.4f},
      {"whole repeats", R"({})", 0, 0, 21},
      {"longer repeats", R"({"adjust_texscale": false, "textureRatio": 2})", 0, 0, 10.2f},
      {"a quarter on", R"({})", 0.25f, 0.25f, 21.25f},
      {"start reduced to one repeat", R"({})", 1.25f, 0.25f, 21.25f},
  };
  for (const Case& c : cases) {
    auto band = Make<GOGyroPolyline>(PolylineJson(long_band, c.extra));
    ASSERT_TRUE(band) << c.what;
    // Set after loading, so Render has to apply it. Whole repeats are dropped from the offset,
    // 1.25 becoming 0.25, while the span of 21 stays the same.
    band->u_offset = c.u_offset;
    renderer_.Clear();
    band->Render(&renderer_);
    const auto tris = renderer_.Of(Kind::kTriangleTex);
    ASSERT_EQ(tris.size(), 2u) << c.what;
    EXPECT_NEAR(tris[0].v[0].u, c.u0, 1e-4f) << c.what;
    EXPECT_NEAR(tris[0].v[1].u, c.u1, 1e-4f) << c.what;
  }
}

// The corner band drawn with texture u 2 per unit (no stretching), v 0.25 on the left edge
// and 0.75 on the right, at depth 3 and displaced by (1, 2).
TEST_F(Ribbon, BandVerticesAndTextureCoordinates) {
  auto band = Make<GOGyroPolyline>(PolylineJson(kCorner, R"({"adjust_texscale": false, "z": 3})"));
  ASSERT_TRUE(band);
  band->offset = {1, 2};
  band->tex_v0 = 0.25f;
  band->tex_v1 = 0.75f;
  band->Render(&renderer_);
  // The texture is set once for the whole band, not once per element, although three elements are
  // drawn.
  ASSERT_EQ(renderer_.Count(Kind::kSetTexture), 1u);
  const auto tris = renderer_.Of(Kind::kTriangleTex);
  // The straight piece in, the ring sector in 5 pieces, the straight piece out.
  ASSERT_EQ(tris.size(), 2u + 10u + 2u);
  // The offset moves the turn's centre from (1, 1) to (2, 3). The inner radius is 1 and the outer
  // 1.5, and the quarter circle is cut into steps of 18 degrees. Both edges share the u measured
  // on the outer one: 1.5 · π/2 · 2 = 4.712389 at the end, a fifth of it per step. The last piece
  // would start at u 2 + 4.712389 = 6.712389, which loses its whole repeats and becomes 0.712389.
  struct Vertex {
    size_t tri, corner;
    float x, y, u, v;
  } want[] = {
      {0, 0, 1, 2, 0, 0.25f},           {0, 1, 2, 2, 2, 0.25f},
      {0, 2, 1, 1.5f, 0, 0.75f},        {1, 2, 2, 1.5f, 2, 0.75f},
      // The arc starts 1 along the band: u 0 after its whole repeats; the outer edge is the
      // right one.
      {2, 0, 2, 1.5f, 0, 0.75f},        {2, 1, 2.463525f, 1.573415f, 0.942478f, 0.75f},
      {2, 2, 2, 2, 0, 0.25f},
      {11, 0, 3.5f, 3, 4.712389f, 0.75f}, {11, 1, 3, 3, 4.712389f, 0.25f},
      {11, 2, 2.951057f, 2.690983f, 3.769911f, 0.25f},
      // The last piece starts at 1 + 3π/4.
      {12, 0, 3, 3, 0.712389f, 0.25f},  {12, 1, 3, 4, 2.712389f, 0.25f},
      {12, 2, 3.5f, 3, 0.712389f, 0.75f},
  };
  for (const Vertex& w : want) {
    const VertexCT& v = tris[w.tri].v[w.corner];
    const std::string at = std::to_string(w.tri) + "/" + std::to_string(w.corner);
    EXPECT_NEAR(v.x, w.x, 1e-4f) << at;
    EXPECT_NEAR(v.y, w.y, 1e-4f) << at;
    EXPECT_EQ(v.z, 3) << at;
    EXPECT_NEAR(v.u, w.u, 1e-4f) << at;
    EXPECT_NEAR(v.v, w.v, 1e-4f) << at;
    EXPECT_EQ(v.color, ColorWhite) << at;
  }
}

TEST_F(Ribbon, WhatIsDrawnInEachView) {
  // Rib walls need the perspective flag, while the outline and debug views draw lines in place of
  // textured triangles. A disabled band draws nothing even when both its parts are switched on.
  const uint32_t persp = kRenderFlagPerspective;
  struct Case {
    const char* what;
    bool visible, ribs, enabled;
    uint32_t flags;
    bool band, rib_walls, lines;
  } cases[] = {
      {"band", true, false, true, 0, true, false, false},
      {"no ribs without perspective", true, true, true, 0, true, false, false},
      {"band and ribs", true, true, true, persp, true, true, false},
      {"ribs only", false, true, true, persp, false, true, false},
      {"nothing to show", false, false, true, persp, false, false, false},
      {"nothing to show, debug view", false, false, true, kRenderFlagDebug, false, false, true},
      {"disabled", true, true, false, persp, false, false, false},
      {"outline view", true, true, true, kRenderFlagOutline, false, false, true},
  };
  for (const Case& c : cases) {
    // The rib colour just has to differ from white: band and rib triangles are recorded as the
    // same kind, and the count below tells them apart by the colour of their first vertex.
    Json::Value j = PolylineJson(kCorner, R"({"rib_col": 4294901760})");
    j["bVisible"] = c.visible;
    j["rib_vis"] = c.ribs;
    auto band = Make<GOGyroPolyline>(j);
    ASSERT_TRUE(band) << c.what;
    band->enabled = c.enabled;
    renderer_.Clear();
    // Written for each case, zero included, so that flags from the previous case can't carry over.
    renderer_.u32_values[kRKeyFlags] = c.flags;
    band->Render(&renderer_);
    size_t band_tris = 0, rib_tris = 0;
    for (const auto& t : renderer_.Of(Kind::kTriangleTex))
      ++(t.v[0].color == ColorWhite ? band_tris : rib_tris);
    EXPECT_EQ(band_tris > 0, c.band) << c.what;
    EXPECT_EQ(rib_tris > 0, c.rib_walls) << c.what;
    EXPECT_EQ(renderer_.Count(Kind::kLine) > 0, c.lines) << c.what;
  }
}

TEST_F(Ribbon, OutlineViewDimsTheBackAndShowsTheRibs) {
  auto band = Make<GOGyroPolyline>(PolylineJson(kStraight, R"({"rib_vis": true, "z": 1})"));
  ASSERT_TRUE(band);
  renderer_.u32_values[kRKeyFlags] = kRenderFlagOutline;
  band->Render(&renderer_);
  const VIColor dim = ColorScale(ColorWhite, 0.5f);
  auto lines = renderer_.Of(Kind::kLine);
  // The four corner arcs of radius 0 add no lines. The first line is the left edge at full colour;
  // the right edge and caps are back segments, drawn at half.
  ASSERT_EQ(lines.size(), 4u) << "four segments, no round arc";
  EXPECT_EQ(lines[0].v[0].color, ColorWhite);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(lines[i].v[0].color, dim) << i;

  renderer_.Clear();
  renderer_.u32_values[kRKeyFlags] = kRenderFlagOutline | kRenderFlagPerspective;
  band->Render(&renderer_);
  lines = renderer_.Of(Kind::kLine);
  // Front and back outline, and one edge back from each node.
  ASSERT_EQ(lines.size(), 4u + 4u + 2u);
  // The lines come in three groups: 0 to 3 the front outline, 4 to 7 the back outline, 8 and 9 the
  // edges joining them. With z 1 and the default rib depth 4, the back lies at -3.
  EXPECT_EQ(lines[4].v[0].z, -3);
  EXPECT_EQ(lines[8].v[0].z, 1);
  EXPECT_EQ(lines[8].v[1].z, -3);
}

// A closed two-sided band: the walls' texture runs on over the outline's components and starts
// again at the first one of the back loop. In component order: the four corners of the front
// loop (2π), those of the back loop (radius 1.5: 3π, from 0 again), the sides of both (16).
TEST_F(Ribbon, RibsOfAClosedBandRestartAtTheBackLoop) {
  auto band = Make<GOGyroPolyline>(PolylineJson(
      kSmallSquare, R"({"bDoubleSide": true, "rib_vis": true, "bVisible": false, "z": 2, "rib_vscale": 0.5})"));
  ASSERT_TRUE(band);
  // Needed for walls to be drawn at all. As the band itself is invisible, the recorded triangles
  // are walls and can be checked without sorting them by colour.
  renderer_.u32_values[kRKeyFlags] = kRenderFlagPerspective;
  band->Render(&renderer_);
  const auto tris = renderer_.Of(Kind::kTriangleTex);
  ASSERT_FALSE(tris.empty());
  float max_u = 0;
  // Triangles come in pairs, two to a wall piece: the first starts on the front edge at z 2, the
  // second on the back edge at z -2. At the back, v is the rib scale itself, 0.5, not multiplied
  // by the depth of 4.
  for (size_t i = 0; i < tris.size(); ++i) {
    const VertexCT* v = tris[i].v.data();
    // Front edge then back edge of the wall, v 0 in front.
    const bool first = i % 2 == 0;
    EXPECT_EQ(v[0].z, first ? 2 : -2) << i;
    EXPECT_EQ(v[2].z, -2) << i;
    EXPECT_EQ(v[2].v, 0.5f) << i;
    EXPECT_EQ(v[0].color, ColorWhite) << i;
    for (int k = 0; k < 3; ++k) max_u = std::max(max_u, v[k].u);
  }
  // The largest u shows where the restart happens. Counting from the back loop's first corner
  // gives 3π + 16, about 25.42; without a restart the front corners would add another 2π, and a
  // restart at the sides would give less.
  EXPECT_NEAR(max_u, 3 * kPi + 16, 1e-3f);
}

// Element data a subclass might build, or geometry gone wrong, must draw nothing undefined.
TEST_F(Ribbon, DegenerateElementsDrawSafely) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Builds an element through a callback, so that a case can hold a finished element inside its
  // initializer.
  auto element = [](auto build) {
    GraphicsElement e;
    build(e);
    return e;
  };
  struct Case {
    const char* what;
    GraphicsElement e;
    bool adjust;
    size_t tris;
  } cases[] = {
      {"band of no length", element([](GraphicsElement& e) { e.Segment({0, 0}, {0, 0}, {0, -1}, {0, -1}, ColorWhite); }),
       true, 2},
      {"angle not a number", element([&](GraphicsElement& e) { e.Arc({0, 0}, {0, 0}, 0.5f, 1, nan, 1, nan, 1, ColorWhite); }),
       true, 0},
      {"huge ring", element([](GraphicsElement& e) { e.Arc({0, 0}, {0, 0}, 0.5f, 1, 0, 1e4f, 0, 1e4f, ColorWhite); }),
       false, 2 * 64},
      {"huge fan", element([](GraphicsElement& e) { e.Arc({0, 0}, {0, 0}, 0, 1, 0, 1e4f, 0, 1e4f, ColorWhite); }),
       false, 64},
  };
  // The huge arcs sweep 10000 radians, and the piece count must stop at 64. A ring piece takes two
  // triangles, giving 128; with inner radius 0 a piece is a single triangle, giving 64. An angle
  // that isn't a number must yield no triangles.
  for (const Case& c : cases) {
    auto band = Make<GOGyroPolyline>(PolylineJson(kStraight));
    ASSERT_TRUE(band) << c.what;
    band->adjust_texscale = c.adjust;
    // Replaces what loading built, so Render meets the element exactly as given, with none of the
    // loader's checks in between.
    band->graphics = {c.e};
    renderer_.Clear();
    band->Render(&renderer_);
    const auto tris = renderer_.Of(Kind::kTriangleTex);
    EXPECT_EQ(tris.size(), c.tris) << c.what;
    for (const auto& t : tris)
      for (const VertexCT& v : t.v) ASSERT_TRUE(std::isfinite(v.u) && std::isfinite(v.v)) << c.what;
  }
  // A band of no width has no texture scale of its own.
  auto flat = Make<GOGyroPolyline>(PolylineJson(kStraight, R"({"width": 0, "adjust_texscale": false})"));
  ASSERT_TRUE(flat);
  renderer_.Clear();
  flat->Render(&renderer_);
  // Finite coordinates are the whole requirement: no triangle count is asserted, so a flat band
  // may also draw nothing.
  for (const auto& t : renderer_.Of(Kind::kTriangleTex))
    for (const VertexCT& v : t.v) EXPECT_TRUE(std::isfinite(v.u));
}

TEST_F(Ribbon, BoxCoversWhatIsDrawn) {
  // A hairpin whose inner edge collapses: the ring's outer edge bulges past both pieces.
  for (float displacement : {0.0f, 1.0f}) {
    // Displacements 0 and 1 put the band of width 2 entirely on one side of the node line or the
    // other, so the turn is tested with the node line as its left edge and as its right edge.
    Json::Value j = PolylineJson({{0, 0, 0}, {10, 0, 5}, {0, 1, 0}}, R"({"width": 2})");
    j["displacement"] = displacement;
    auto band = Make<GOGyroPolyline>(j);
    ASSERT_TRUE(band);
    band->offset = {3, -1};
    renderer_.Clear();
    band->Render(&renderer_);
    const AABB2 box = band->GetAABB();
    // Without this the loop below would pass for a band that drew nothing. The box is compared
    // with the displaced vertices, so it has to include the offset too; it may be larger than the
    // drawing, as tightness isn't checked.
    ASSERT_GT(renderer_.Count(Kind::kTriangleTex), 0u);
    for (const auto& t : renderer_.Of(Kind::kTriangleTex))
      for (const VertexCT& v : t.v) {
        EXPECT_GE(v.x, box.min.x - 1e-4f) << displacement;
        EXPECT_LE(v.x, box.max.x + 1e-4f) << displacement;
        EXPECT_GE(v.y, box.min.y - 1e-4f) << displacement;
        EXPECT_LE(v.y, box.max.y + 1e-4f) << displacement;
      }
  }
}

TEST_F(Ribbon, FieldsThatMakeNoBandAreRefused) {
  struct Case {
    const char* what;
    const char* field;
    float value;
    const char* line;
  } cases[] = {
      {"edges beyond any number", "displacement", 1e30f,
       "Ribbon: \"width\" 1e+30 and \"displacement\" 1e+30 put its edges out of range\n"},
  };
  for (const Case& c : cases) {
    // Both factors are valid floats, but their product, 1e60, is beyond the float maximum of about
    // 3.4e38. The refusal therefore has to come from a check on the computed edges, not on the
    // single fields.
    Json::Value j = PolylineJson(kStraight, R"({"width": 1e30})");
    if (std::string(c.field) != "displacement") j["width"] = 0.5;
    j[c.field] = c.value;
    // Google Test allows one stderr capture at a time, so each capture must be fetched before the
    // next pass starts another.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Make<GOGyroPolyline>(j), nullptr) << c.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.line), std::string::npos) << c.what << ": " << err;
  }
  // Numbers that are not finite leave their fields at the defaults, which make a band.
  for (const char* field : {"width", "rib_depth"}) {
    Json::Value j = PolylineJson(kStraight);
    // Put straight into the JSON value, since JSON text has no way to write NaN or infinity.
    // Unlike the case above this isn't fatal: the field is reported by name and the load still
    // succeeds.
    j[field] = std::string(field) == "width" ? std::nanf("") : std::numeric_limits<float>::infinity();
    testing::internal::CaptureStderr();
    EXPECT_NE(Make<GOGyroPolyline>(j), nullptr) << field;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string("GOGyroPolyline: field ") + field + " is not finite"),
              std::string::npos);
  }
}

// ---- shadows ------------------------------------------------------------------------------

TEST_F(Ribbon, ShadowSurfacesOnlyWithRibsAndShadowsOnAnEnabledBand) {
  struct Case {
    bool receives, ribs, enabled;
    size_t items;
  } cases[] = {
      {true, true, true, 3}, {false, true, true, 0}, {true, false, true, 0}, {true, true, false, 0},
  };
  // Three conditions have to hold together, and each of the last three cases switches off exactly
  // one. The corner band declares one item per component: the arc and the two straight pieces of
  // its left edge.
  for (const Case& c : cases) {
    Json::Value j = PolylineJson(kCorner);
    j["receives_shadow"] = c.receives;
    j["rib_vis"] = c.ribs;
    auto band = Make<GOGyroPolyline>(j);
    ASSERT_TRUE(band);
    band->enabled = c.enabled;
    Items sink;
    band->DeclareShadowyItems(&sink);
    EXPECT_EQ(sink.items.size(), c.items) << c.receives << c.ribs << c.enabled;
  }
}

TEST_F(Ribbon, ShadowItemsInComponentOrderAtTheOffset) {
  auto band = Make<GOGyroPolyline>(PolylineJson(kCorner, R"({"receives_shadow": true, "rib_vis": true})"));
  ASSERT_TRUE(band);
  band->offset = {1, 2};
  Items sink;
  band->DeclareShadowyItems(&sink);
  ASSERT_EQ(sink.items.size(), 3u);
  // The corner's arc first, then the two straight pieces of the left edge.
  const ShadowItem& arc = sink.items[0];
  // The item's c and d depend on its type: start and end angle for an arc, the end point for a
  // segment. The offset (1, 2) moves the arc's centre from (1, 1) to (2, 3) but leaves its angles
  // and radius alone.
  EXPECT_EQ(arc.type, ShadowItem::kArc);
  EXPECT_EQ(arc.x, 2);
  EXPECT_EQ(arc.y, 3);
  EXPECT_FLOAT_EQ(arc.c, -kPi / 2);
  EXPECT_FLOAT_EQ(arc.d, 0);
  EXPECT_FLOAT_EQ(arc.r, 1);
  EXPECT_EQ(arc.upper, 0u) << "a left turn's surface is the lower half";
  const ShadowItem& seg = sink.items[1];
  EXPECT_EQ(seg.type, ShadowItem::kSegment);
  EXPECT_EQ(znVector2(seg.x, seg.y), znVector2(1, 2));
  EXPECT_EQ(znVector2(seg.c, seg.d), znVector2(2, 2));
}

TEST(RibbonLevel, RegistersWithTheShadowDrawerWhileInTheLevel) {
  FamilyFixture fx;
  // Comes before LoadObjects, which has to create the objects from their type ids.
  fx.AddFactory(new GOFactoryWelmio);
  Level* level = fx.LoadObjects({
      {GOShadowDrawer::kTypeId, R"({"name": "shd"})"},
      {GOGyroPolyline::kTypeId, R"({"name": "rail", "receives_shadow": true, "rib_vis": true,
          "nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 10, "y": 0}, "r": 0}]})"},
  });
  ASSERT_NE(level, nullptr);
  auto* drawer = fx.Named<GOShadowDrawer>(level, "shd");
  auto* rail = fx.Named<GOGyroPolyline>(level, "rail");
  ASSERT_TRUE(drawer && rail);
  // The drawer's items are read after a step. The straight one-sided band offers a single surface,
  // its left edge, whose end x is 10.
  fx.Step();
  ASSERT_EQ(drawer->GetItems().size(), 1u);
  EXPECT_EQ(drawer->GetItems()[0].type, ShadowItem::kSegment);
  EXPECT_EQ(drawer->GetItems()[0].c, 10);
  rail->static_flag = false;
  level->DestroyObject(rail, true);
  // Checked before the next step: destroying the band has to unregister it at once, or the drawer
  // could still call an object that is gone. The item list is checked after a step, when it has to
  // come out empty.
  EXPECT_EQ(drawer->GetRegisteredCount(), 0u);
  fx.Step();
  EXPECT_TRUE(drawer->GetItems().empty());
}

}  // namespace
}  // namespace Zarnith
