/*
 * Checks the immediate-mode drawing helpers by the primitives they emit rather than by pixels.
 * Tests hand a RecordingRenderer to a helper, then read back the recorded calls, either all of
 * them or those of one Kind, and compare counts, vertex positions, colours and texture
 * coordinates. Emission order matters, because many checks index straight into the recorded list.
 * GetEllipsePoint draws nothing and is compared by its return value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/draw.h"
#include "engine/util/uvquad.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares position only; colours and texture coordinates are checked separately where they
// matter.
void ExpectAt(const VertexCT& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

// Every helper call that must draw nothing at all.
TEST(Draw, DegenerateInputsDrawNothing) {
  // Wrapping the calls in std::function lets helpers with different signatures share one loop,
  // each case with a fresh recorder.
  struct Case {
    const char* what;
    std::function<void(Renderer*)> draw;
  } cases[] = {
      {"reversed bar", [](Renderer* r) { FillBar(r, 1, 0, 0, 1, ColorRed, 0); }},
      {"circle of 0 segments", [](Renderer* r) { FillCircle(r, 0, 0, 1, ColorRed, 0, 0); }},
      {"ellipse of 0 segments", [](Renderer* r) { FillEllipse(r, ColorRed, 0, 0, {0, 0}, 1, 1, {1, 0}); }},
      {"arc with equal angles", [](Renderer* r) { RenderArc(r, {0, 0}, 1, 1, 1, ColorRed, 8, 0); }},
      {"arc with reversed angles", [](Renderer* r) { RenderArc(r, {0, 0}, 1, 2, 1, ColorRed, 8, 0); }},
      {"arc with NaN radius", [](Renderer* r) { RenderArc(r, {0, 0}, kNaN, 0, 1, ColorRed, 8, 0); }},
      {"arc with negative radius", [](Renderer* r) { RenderArc(r, {0, 0}, -1, 0, 1, ColorRed, 8, 0); }},
      {"arc with NaN angle", [](Renderer* r) { RenderArc(r, {0, 0}, 1, kNaN, 1, ColorRed, 8, 0); }},
      {"pie with reversed angles", [](Renderer* r) { FillPie(r, {0, 0}, 1, 2, 1, 0, ColorRed, ColorBlue, 4, 0); }},
      {"pie with NaN radius", [](Renderer* r) { FillPie(r, {0, 0}, 1, kNaN, 0, 1, ColorRed, ColorBlue, 4, 0); }},
      {"tiny poly arc", [](Renderer* r) { RenderPolyArc(r, {0, 0}, 1e-7f, 0, 1, false, ColorRed); }},
      {"NaN poly arc", [](Renderer* r) { RenderPolyArc(r, {0, 0}, kNaN, 0, 1, false, ColorRed); }},
      {"reversed poly arc", [](Renderer* r) { RenderPolyArc(r, {0, 0}, 5, 1, 0, false, ColorRed); }},
      {"NaN poly segment", [](Renderer* r) { RenderPolySegment(r, {0, 0}, {kNaN, 1}, ColorRed); }},
  };
  for (const Case& c : cases) {
    RecordingRenderer r;
    c.draw(&r);
    // Looks at the whole call list, not just one kind, so even a lone texture change would count
    // as drawing.
    EXPECT_TRUE(r.calls.empty()) << c.what;
  }
}

// Huge segment counts must stop at a fixed limit instead of running past the buffers. An arc tops
// out at 512 lines, a pie at 512 quads of two triangles, 1024 in all, and a poly arc at 64 pieces:
// 64 base lines, 64 edge lines and 2 joins make 130.
TEST(Draw, ArcSegmentCountsAreClampedToTheBuffers) {
  struct Case {
    const char* what;
    std::function<void(Renderer*)> draw;
    Kind kind;
    size_t count;
  } cases[] = {
      {"arc of 8", [](Renderer* r) { RenderArc(r, {0, 0}, 1, 0, 1, ColorRed, 8, 0); }, Kind::kLine, 8},
      {"arc of 100000", [](Renderer* r) { RenderArc(r, {0, 0}, 1, 0, 1, ColorRed, 100000, 0); }, Kind::kLine, 512},
      {"pie of 3", [](Renderer* r) { FillPie(r, {0, 0}, 1, 2, 0, 1, ColorRed, ColorBlue, 3, 0); }, Kind::kTriangle, 6},
      {"pie of 9999", [](Renderer* r) { FillPie(r, {0, 0}, 1, 2, 0, 1, ColorRed, ColorBlue, 9999, 0); },
       Kind::kTriangle, 1024},
      // Short arc: ceil(2 * 1 * 1) = 2 pieces, drawn twice (edge) plus two joins.
      {"poly arc r=1", [](Renderer* r) { RenderPolyArc(r, {0, 0}, 1, 0, 1, false, ColorRed); }, Kind::kLine, 6},
      // Near a full turn at radius 100 wants 64 pieces; the buffers hold 64.
      {"poly arc r=100", [](Renderer* r) { RenderPolyArc(r, {0, 0}, 100, 0, 6.28f, false, ColorRed); }, Kind::kLine,
       130},
      // Many turns want 77 pieces by angle alone.
      {"poly arc of 60 rad", [](Renderer* r) { RenderPolyArc(r, {0, 0}, 1, 0, 60, false, ColorRed); }, Kind::kLine,
       130},
  };
  for (const Case& c : cases) {
    RecordingRenderer r;
    c.draw(&r);
    EXPECT_EQ(r.Count(c.kind), c.count) << c.what;
    // Equal totals prove that no call of another kind was recorded beside the expected ones.
    EXPECT_EQ(r.calls.size(), c.count) << c.what;
  }
}

// The angle limit is a hard stop, unlike reversed angles, which draw nothing: 7 radians exceeds a
// full turn of about 6.283. The expected messages are regular expressions, which is why the plus,
// star and parentheses are escaped. EXPECT_DEATH runs each call in a child process, so the
// recorder here stays usable.
TEST(DrawDeathTest, ArcBeyondAFullTurnStops) {
  RecordingRenderer r;
  EXPECT_DEATH(RenderArc(&r, {0, 0}, 1, 0, 7, ColorRed, 8, 0), "a1 < a0 \\+ 2 \\* \\(znScalar\\)");
  EXPECT_DEATH(FillPie(&r, {0, 0}, 1, 2, 0, 7, ColorRed, ColorBlue, 8, 0), "a1 < a0");
  EXPECT_DEATH(RenderStar(&r, ColorRed, 2, {0, 0}, 1, 2, 0, 0), "n >= 3 && n < 1000");
}

// A quarter turn of radius 2 around (1,2) in two segments has its middle point at 45 degrees,
// where both offsets are 2 * sqrt(0.5), or sqrt(2).
TEST(Draw, ArcPointsFollowTheCircle) {
  RecordingRenderer r;
  RenderArc(&r, {1, 2}, 2, 0, kPi / 2, ColorGreen, 2, 3);
  auto lines = r.Of(Kind::kLine);
  ASSERT_EQ(lines.size(), 2u);
  ExpectAt(lines[0].v[0], 3, 2, 3);
  ExpectAt(lines[0].v[1], 1 + std::sqrt(2.0f), 2 + std::sqrt(2.0f), 3);
  ExpectAt(lines[1].v[1], 1, 4, 3);
  EXPECT_EQ(lines[1].v[1].color, ColorGreen);
}

TEST(Draw, PieBlendsAlongTheAngle) {
  RecordingRenderer r;
  // Half a turn in two pieces gives two quads, four triangles; the shared edge sits at half the
  // angle, where 255 * 0.5 = 127.5 is cut to 127.
  FillPie(&r, {0, 0}, 1, 2, 0, kPi, ColorRed, ColorBlue, 2, 0);
  auto tris = r.Of(Kind::kTriangle);
  ASSERT_EQ(tris.size(), 4u);
  // First quad starts in red on both radii, the last ends in blue; halfway is the blend.
  ExpectAt(tris[0].v[0], 1, 0, 0);
  ExpectAt(tris[0].v[1], 2, 0, 0);
  EXPECT_EQ(tris[0].v[0].color, ColorRed);
  EXPECT_EQ(tris[0].v[1].color, ColorRed);
  EXPECT_EQ(tris[0].v[2].color, (VIColor{127, 0, 127, 255}));
  ExpectAt(tris[3].v[2], -1, 0, 0);
  EXPECT_EQ(tris[3].v[2].color, ColorBlue);
}

TEST(Draw, FilledShapes) {
  RecordingRenderer r;
  FillBar(&r, 0, 1, 2, 3, ColorRed, 4);
  FillCircle(&r, 1, 1, 2, ColorBlue, 4, 5);
  auto tris = r.Of(Kind::kTriangle);
  // The bar gives two triangles and the four-segment circle four, so the circle starts at index 2
  // and its last triangle, index 5, must return to the first rim point.
  ASSERT_EQ(tris.size(), 6u);
  ExpectAt(tris[0].v[0], 0, 1, 4);
  ExpectAt(tris[0].v[1], 2, 1, 4);
  ExpectAt(tris[0].v[2], 2, 3, 4);
  ExpectAt(tris[1].v[2], 0, 3, 4);
  // Circle fan: centre, then consecutive rim points a quarter turn apart.
  ExpectAt(tris[2].v[0], 1, 1, 5);
  ExpectAt(tris[2].v[1], 3, 1, 5);
  ExpectAt(tris[2].v[2], 1, 3, 5);
  ExpectAt(tris[5].v[2], 3, 1, 5);
}

// The axis gives direction only, so (0,2) still yields a radius of 3. The second radius lies a
// quarter turn counter-clockwise from it, which is why axis (0,1) at 90 degrees lands on (-1,0).
TEST(Draw, EllipsePointFollowsItsAxis) {
  struct Case {
    znVector2 axis;
    float angle;
    znVector2 want;
  } cases[] = {
      {{1, 0}, 0, {3, 0}},
      {{1, 0}, kPi / 2, {0, 1}},
      {{0, 2}, 0, {0, 3}},
      {{0, 1}, kPi / 2, {-1, 0}},
  };
  for (const Case& c : cases) {
    znVector2 p = GetEllipsePoint({0, 0}, c.axis, 3, 1, c.angle);
    EXPECT_NEAR(p.x, c.want.x, 1e-5f);
    EXPECT_NEAR(p.y, c.want.y, 1e-5f);
  }
}

// Four points make eight lines, each turning by 45 degrees between radius 2 and radius 1; the last
// one closes the outline at the first tip.
TEST(Draw, StarAlternatesRadii) {
  RecordingRenderer r;
  RenderStar(&r, ColorYellow, 4, {0, 0}, 2, 1, 0, 0);
  auto lines = r.Of(Kind::kLine);
  ASSERT_EQ(lines.size(), 8u);
  ExpectAt(lines[0].v[0], 2, 0, 0);
  ExpectAt(lines[0].v[1], std::cos(kPi / 4), std::sin(kPi / 4), 0);
  ExpectAt(lines[7].v[1], 2, 0, 0);
}

TEST(Draw, ArrowHead) {
  RecordingRenderer r;
  // The tip is at the given point and the barbs reach 1 back and 1 to each side; the direction's
  // length of 2 does not scale them. Closing the head adds a third line between the barbs.
  RenderArrow(&r, {0, 0, 1}, {2, 0}, 1, ColorWhite, true);
  auto lines = r.Of(Kind::kLine);
  ASSERT_EQ(lines.size(), 3u);
  ExpectAt(lines[0].v[0], -1, -1, 1);
  ExpectAt(lines[0].v[1], 0, 0, 1);
  ExpectAt(lines[1].v[0], -1, 1, 1);
  ExpectAt(lines[2].v[1], -1, 1, 1);

  RecordingRenderer open;
  RenderArrow(&open, {0, 0, 1}, {2, 0}, 1, ColorWhite, false);
  EXPECT_EQ(open.calls.size(), 2u);
  RecordingRenderer still;
  // With no direction to point in, a different shape of eight lines is drawn instead of a head.
  RenderArrow(&still, {0, 0, 1}, {0, 0}, 1, ColorWhite, true);
  EXPECT_EQ(still.Count(Kind::kLine), 8u);
}

TEST(Draw, Outlines) {
  RecordingRenderer r;
  RenderRectCrossed(&r, AABB2({0, 0}, {2, 1}), 3, ColorGray);
  auto lines = r.Of(Kind::kLine);
  // Four sides come first, so the two diagonals are at indices 4 and 5.
  ASSERT_EQ(lines.size(), 6u);
  ExpectAt(lines[4].v[0], 0, 0, 3);
  ExpectAt(lines[4].v[1], 2, 1, 3);
  ExpectAt(lines[5].v[0], 0, 1, 3);
  ExpectAt(lines[5].v[1], 2, 0, 3);

  RecordingRenderer e;
  RenderEllipse(&e, {0, 0}, 2, 1, ColorGray, 4, 0);
  auto el = e.Of(Kind::kLine);
  ASSERT_EQ(el.size(), 4u);
  ExpectAt(el[0].v[0], 2, 0, 0);
  ExpectAt(el[0].v[1], 0, 1, 0);
  ExpectAt(el[3].v[1], 2, 0, 0);
}

TEST(Draw, TexturedQuads) {
  RecordingRenderer r;
  RenderTextureXY(&r, 7, {1, 2, 3}, 4, 2, ColorWhite);
  // The texture must be bound before the two triangles that use it, so its call is expected at
  // index 0.
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(r.calls[0].kind, Kind::kSetTexture);
  EXPECT_EQ(r.calls[0].id, 7u);
  const auto& t0 = r.calls[1].v;
  ExpectAt(t0[0], 1, 2, 3);
  EXPECT_EQ(t0[0].u, 0);
  EXPECT_EQ(t0[0].v, 0);
  // The given point is the corner with texture coordinate (0,0) and the quad extends right and
  // down: y goes from 2 to 2 - 2 = 0.
  ExpectAt(t0[2], 5, 0, 3);
  EXPECT_EQ(t0[2].u, 1);
  EXPECT_EQ(t0[2].v, 1);

  RecordingRenderer rot;
  RenderTextureRotated(&rot, {0, 0, 1}, 2, 1, kPi / 2, ColorWhite);
  auto tris = rot.Of(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 2u);
  // The top-left corner (-a, +b) turned a quarter: (-1, -2).
  ExpectAt(tris[0].v[0], -1, -2, 1);
  EXPECT_EQ(tris[0].v[0].u, 0);
  EXPECT_EQ(tris[0].v[0].v, 0);
}

// The four texture corners differ from one another, so a swapped corner shows up. Corner 3, (0.1,
// 0.4), belongs to the last vertex of the second triangle.
TEST(Draw, ParticleQuadTakesTheUvCorners) {
  UVQuad uv;
  uv.p[0] = {0.1f, 0.2f};
  uv.p[1] = {0.3f, 0.2f};
  uv.p[2] = {0.3f, 0.4f};
  uv.p[3] = {0.1f, 0.4f};
  RecordingRenderer r;
  RenderParticle(&r, {1, 1, 2}, 2, 1, uv, ColorPink, {0, 1});
  auto tris = r.Of(Kind::kParticleTriangle);
  ASSERT_EQ(tris.size(), 2u);
  EXPECT_EQ(r.calls.size(), 2u);
  // Along (0, 1) by 2, across by 1 toward -x.
  ExpectAt(tris[0].v[0], 0, -1, 2);
  ExpectAt(tris[0].v[1], 0, 3, 2);
  ExpectAt(tris[0].v[2], 2, 3, 2);
  ExpectAt(tris[1].v[2], 2, -1, 2);
  EXPECT_FLOAT_EQ(tris[1].v[2].u, 0.1f);
  EXPECT_FLOAT_EQ(tris[1].v[2].v, 0.4f);
}

// A stroke is a base line, two joins and a darker edge offset by 0.5 and pulled in by 0.5 at both
// ends. A base of length 4 thus gets an edge from 0.5 to 3.5, while a length of 0.5 leaves no room
// and gives the base line alone. The shade is 255 * 0.4 = 102.
TEST(Draw, SegmentStroke) {
  RecordingRenderer shortr;
  RenderSegmentPart(&shortr, {0, 0}, {0.5f, 0}, ColorRed);
  EXPECT_EQ(shortr.calls.size(), 1u);

  RecordingRenderer r;
  RenderSegmentPart(&r, {0, 0}, {4, 0}, ColorRed);
  auto lines = r.Of(Kind::kLine);
  ASSERT_EQ(lines.size(), 4u);
  VIColor shade{102, 0, 0, 255};
  ExpectAt(lines[1].v[1], 0.5f, -0.5f, 0);
  EXPECT_EQ(lines[1].v[0].color, ColorRed);
  EXPECT_EQ(lines[1].v[1].color, shade);
  ExpectAt(lines[3].v[0], 0.5f, -0.5f, 0);
  ExpectAt(lines[3].v[1], 3.5f, -0.5f, 0);
  EXPECT_EQ(lines[3].v[0].color, shade);

  // Long segments are split into pieces of about 5 units, four lines per piece, and stop at 64
  // pieces however long the segment is. Zero and infinite lengths draw nothing.
  struct Case {
    float length;
    size_t pieces;
  } cases[] = {{5, 1}, {5.02f, 2}, {10.02f, 2}, {10.03f, 3}, {0, 0}, {320.6f, 64}, {444444, 64}, {1e18f, 64}, {INFINITY, 0}};
  for (const Case& c : cases) {
    RecordingRenderer p;
    RenderPolySegment(&p, {1, 1}, {1, 1 + c.length}, ColorRed);
    EXPECT_EQ(p.calls.size(), 4 * c.pieces) << c.length;
    // The first line of the last piece must end on the segment's end. At 444444 neighbouring
    // floats are about 0.03 apart, so the tolerance in effect demands an exact hit. Without the
    // guard, zero pieces would make the unsigned index wrap.
    if (c.pieces) ExpectAt(p.calls[4 * c.pieces - 4].v[1], 1, 1 + c.length, 0);
  }
}

TEST(Draw, PolyArcEdgeSitsOutsideOrInside) {
  for (bool inner : {false, true}) {
    RecordingRenderer r;
    RenderPolyArc(&r, {0, 0}, 2, 0, 1, inner, ColorRed);
    auto lines = r.Of(Kind::kLine);
    uint32_t n = 4;  // ceil(2 * 2 * 1)
    ASSERT_EQ(lines.size(), 2 * n + 2);
    // The n base lines come first, so index n is where the edge begins.
    const VertexCT& edge_start = lines[n].v[0];
    float er = inner ? 1.5f : 2.5f;
    // The edge starts 0.5 along its own arc, so the angle depends on its radius: 0.5 / 2.5 = 0.2
    // radians outside, 0.5 / 1.5 = 0.333 inside.
    ExpectAt(edge_start, er * std::cos(0.5f / er), er * std::sin(0.5f / er), 0);
    EXPECT_EQ(edge_start.color, (VIColor{102, 0, 0, 255}));
  }
}

}  // namespace
}  // namespace Zarnith
