/*
 * Breaks lines, filled shapes, textured quads and shaded strokes into the renderer's line and
 * triangle calls. Full outlines and fans compute their points angle by angle through a callback,
 * while arcs first pass a range check that clamps the segment count and then fill a fixed buffer.
 * The check has to come first, since the clamp keeps the writes inside the buffer. RenderArc and
 * FillPie share one buffer and RenderPolyArc keeps two static ones, so these functions must not
 * run on several threads at once.
 */
#include "engine/render/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/check.h"
#include "engine/triangulation/arcs.h"

namespace Zarnith {

namespace {

// Also sizes the static buffers of RenderPolyArc, which hold one point more than this.
constexpr uint32_t kPolyArcMaxSegments = 64;
// A stroke is cut into pieces of 5.01 units up to this many, like an arc: past that the pieces
// grow, so one far-flung node costs no more calls than a near one.
constexpr float kPolySegmentMaxPieces = 64;
constexpr float kEdgeShade = 0.4f;

VertexC VC(const znVector2& p, float z, VIColor c) { return VertexC{p.x, p.y, z, c}; }
VertexC VC(const znVector3& p, VIColor c) { return VertexC{p.x, p.y, p.z, c}; }
VertexCT VCT(const znVector3& p, VIColor c, const znVector2& uv) { return VertexCT{p.x, p.y, p.z, c, uv.x, uv.y}; }

void Line2(Renderer* r, const znVector2& a, const znVector2& b, VIColor c, float z) {
  r->Line(VC(a, z, c), VC(b, z, c));
}

// Lines through consecutive points.
template <class Points>
void Polyline(Renderer* r, const Points& pts, size_t count, VIColor c, float z) {
  // Writing i + 1 < count, not i < count - 1, keeps a count of 0 from wrapping round to a huge
  // unsigned value.
  for (size_t i = 0; i + 1 < count; ++i) Line2(r, pts[i], pts[i + 1], c, z);
}

// NaN fails the first comparison, so it is refused along with negative and infinite radii; 0 is
// accepted.
bool DrawableRadius(float radius) { return radius >= 0 && !std::isinf(radius); }

// Shared arc checks: false when nothing is to be drawn (reversed or empty range, bad radius).
// The segment count is clamped to `max_n`, the size of the point buffer.
bool ArcRange(float radius, float a0, float a1, uint32_t& n, uint32_t max_n) {
  // The negated comparison also refuses NaN angles, which a plain a0 >= a1 would let through.
  if (!(a0 < a1) || !DrawableRadius(radius)) return false;
  n = std::min(n, max_n);
  return n > 0;
}

// As ArcRange, for callers that may not exceed a full turn: that stops the program.
bool TurnRange(float radius, float a0, float a1, uint32_t& n, uint32_t max_n) {
  if (!ArcRange(radius, a0, a1, n, max_n)) return false;
  // Reached only for a range that would be drawn, so reversed or empty ranges return quietly
  // instead of stopping. EPS leaves room for rounding in a range meant to be exactly one turn.
  ZN_CHECK_MSG(a1 < a0 + 2 * kPi + EPS, "a1 < a0 + 2 * (znScalar)3.1415926535897932384626433832795 + EPS");
  return true;
}

// n + 1 points of the arc into `out`.
template <class Buffer>
void ArcPoints(Buffer& out, const znVector2& centre, float radius, float a0, float a1, uint32_t n) {
  // Both ends are included, so `out` needs room for n + 1 points, and n must not be 0 because it
  // divides. From 0 to pi with n = 2 the angles are 0, pi/2 and pi.
  for (uint32_t i = 0; i <= n; ++i) {
    float a = a0 + (a1 - a0) * i / n;
    out[i] = centre + znVector2(std::cos(a), std::sin(a)) * radius;
  }
}

// Scratch points for RenderArc and FillPie, overwritten by each call. FillPie clamps to
// MaxPieSegments, so that constant must not grow beyond MaxArcSegments.
std::array<znVector2, MaxArcSegments + 1> arc_buffer;

// Split along the a-c diagonal, so the corners must be given in order around the outline; swapping
// two neighbours would make the triangles overlap.
void Quad(Renderer* r, const VertexC& a, const VertexC& b, const VertexC& c, const VertexC& d) {
  r->Triangle(a, b, c);
  r->Triangle(a, c, d);
}

void QuadTex(Renderer* r, const VertexCT& a, const VertexCT& b, const VertexCT& c, const VertexCT& d) {
  r->TriangleTex(a, b, c);
  r->TriangleTex(a, c, d);
}

// Closed outline of n points produced by `point(angle)`.
template <class PointFn>
void ClosedOutline(Renderer* r, uint32_t n, VIColor color, float z, PointFn point) {
  // With n = 4 the lines start at 0, pi/2, pi and 3pi/2, and the last one ends at 2pi, back at the
  // start up to rounding. n = 0 draws nothing and never reaches the division.
  for (uint32_t i = 0; i < n; ++i)
    Line2(r, point(2 * kPi * i / n), point(2 * kPi * (i + 1) / n), color, z);
}

// Fan of n triangles around the centre through `point(angle)`.
template <class PointFn>
void Fan(Renderer* r, const znVector2& centre, uint32_t n, VIColor color, float z, PointFn point) {
  for (uint32_t i = 0; i < n; ++i)
    r->Triangle(VC(centre, z, color), VC(point(2 * kPi * i / n), z, color), VC(point(2 * kPi * (i + 1) / n), z, color));
}

}  // namespace

void FillTriangle(Renderer* r, const znVector3& a, const znVector3& b, const znVector3& c, VIColor color) {
  r->Triangle(VC(a, color), VC(b, color), VC(c, color));
}

void FillTriangleTex(Renderer* r, const znVector3& p0, const znVector2& uv0, const znVector3& p1,
                     const znVector2& uv1, const znVector3& p2, const znVector2& uv2, VIColor color) {
  r->TriangleTex(VCT(p0, color, uv0), VCT(p1, color, uv1), VCT(p2, color, uv2));
}

void FillBar(Renderer* r, float x0, float y0, float x1, float y1, VIColor color, float z) {
  // Equal edges pass this test and give a quad without area.
  if (x0 > x1 || y0 > y1) return;
  Quad(r, VC({x0, y0}, z, color), VC({x1, y0}, z, color), VC({x1, y1}, z, color), VC({x0, y1}, z, color));
}

void FillCircle(Renderer* r, float x, float y, float radius, VIColor color, uint32_t n, float z) {
  znVector2 c(x, y);
  Fan(r, c, n, color, z, [&](float a) { return c + znVector2(std::cos(a), std::sin(a)) * radius; });
}

znVector2 GetEllipsePoint(const znVector2& centre, const znVector2& axis, float a, float b, float angle) {
  // The axis is normalized here, so only its direction counts and the size comes from a and b
  // alone.
  znVector2 u = axis.Normalized();
  return centre + u * (a * std::cos(angle)) + u.PerpCCW() * (b * std::sin(angle));
}

void FillEllipse(Renderer* r, VIColor color, uint32_t n, float z, const znVector2& centre, float a, float b,
                 znVector2 axis) {
  Fan(r, centre, n, color, z, [&](float t) { return GetEllipsePoint(centre, axis, a, b, t); });
}

void FillPie(Renderer* r, const znVector2& centre, float r1, float r2, float angle1, float angle2, VIColor c1,
             VIColor c2, uint32_t n, float z) {
  // TurnRange looks at one radius only, so r1 is checked separately. Neither radius has to be the
  // larger.
  if (!DrawableRadius(r1) || !TurnRange(r2, angle1, angle2, n, MaxPieSegments)) return;
  // Unit directions; each ring point is centre + dir * radius.
  ArcPoints(arc_buffer, znVector2(), 1, angle1, angle2, n);
  // The weight runs from 0 at the first edge to 1 at the last. Neighbouring quads ask for the same
  // index on their common edge, so the colour has no step there.
  auto colour = [&](uint32_t i) { return ColorLERP(c2, c1, float(i) / n); };
  for (uint32_t i = 0; i < n; ++i) {
    VIColor ca = colour(i), cb = colour(i + 1);
    const znVector2& d0 = arc_buffer[i];
    const znVector2& d1 = arc_buffer[i + 1];
    Quad(r, VC(centre + d0 * r1, z, ca), VC(centre + d0 * r2, z, ca), VC(centre + d1 * r2, z, cb),
         VC(centre + d1 * r1, z, cb));
  }
}

void RenderLine(Renderer* r, const znVector2& p1, const znVector2& p2, VIColor c1, VIColor c2, float z1,
                float z2) {
  r->Line(VC(p1, z1, c1), VC(p2, z2, c2));
}

void RenderLine(Renderer* r, const znVector3& a, const znVector3& b, VIColor ca, VIColor cb) {
  r->Line(VC(a, ca), VC(b, cb));
}

void RenderLine(Renderer* r, const VertexCT& a, const VertexCT& b) {
  r->Line(VertexC{a.x, a.y, a.z, a.color}, VertexC{b.x, b.y, b.z, b.color});
}

void RenderRect(Renderer* r, const AABB2& box, float z, VIColor color) {
  // The first corner is repeated at the end so that the open polyline closes.
  znVector2 pts[5] = {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}, box.min};
  Polyline(r, pts, 5, color, z);
}

void RenderRectCrossed(Renderer* r, const AABB2& box, float z, VIColor color) {
  RenderRect(r, box, z, color);
  Line2(r, box.min, box.max, color, z);
  Line2(r, {box.min.x, box.max.y}, {box.max.x, box.min.y}, color, z);
}

void RenderEllipse(Renderer* r, const znVector2& centre, float rx, float ry, VIColor color, uint32_t n, float z) {
  RenderEllipse(r, centre, rx, ry, znVector2(1, 0), color, n, z);
}

void RenderEllipse(Renderer* r, const znVector2& centre, float rx, float ry, const znVector2& axis,
                   VIColor color, uint32_t n, float z) {
  ClosedOutline(r, n, color, z, [&](float a) { return GetEllipsePoint(centre, axis, rx, ry, a); });
}

void RenderArc(Renderer* r, const znVector2& centre, float radius, float a0, float a1, VIColor color, uint32_t n,
               float z) {
  // Besides refusing bad input this lowers n to what arc_buffer can hold, so the calls below must
  // use the clamped n.
  if (!TurnRange(radius, a0, a1, n, MaxArcSegments)) return;
  ArcPoints(arc_buffer, centre, radius, a0, a1, n);
  Polyline(r, arc_buffer, n + 1, color, z);
}

void RenderStar(Renderer* r, VIColor color, uint32_t n, const znVector2& centre, float r0, float r1,
                float start_angle, float z) {
  ZN_CHECK_MSG(n >= 3 && n < 1000, "n >= 3 && n < 1000");
  // Two points per spike plus a repeat of the first. For n = 5 that is 11 points, 36 degrees
  // apart; index 10 is even, so it lands on r0 again and closes the star.
  std::vector<znVector2> pts(2 * n + 1);
  for (uint32_t i = 0; i <= 2 * n; ++i) {
    float a = start_angle + i * (2 * kPi) / (2 * n);
    pts[i] = centre + znVector2(std::cos(a), std::sin(a)) * (i % 2 == 0 ? r0 : r1);
  }
  Polyline(r, pts, pts.size(), color, z);
}

void RenderArrow(Renderer* r, const znVector3& tip, const znVector2& dir, float size, VIColor color, bool closed) {
  znVector2 t(tip.x, tip.y);
  // A zero vector has no direction to normalize, so it is drawn as an eight-sided outline of
  // radius `size` instead.
  if (dir.LengthSq() == 0) {
    RenderEllipse(r, t, size, size, color, 8, tip.z);
    return;
  }
  // The back corners lie `size` behind the tip and `size` to either side. A tip at (0, 0) with
  // direction (1, 0) and size 2 puts them at (-2, 2) and (-2, -2).
  znVector2 d = dir.Normalized() * size;
  znVector2 p1 = t - d + d.PerpCW();
  znVector2 p2 = t - d + d.PerpCCW();
  Line2(r, p1, t, color, tip.z);
  Line2(r, p2, t, color, tip.z);
  if (closed) Line2(r, p1, p2, color, tip.z);
}

void RenderTextureXY(Renderer* r, uint32_t texture_id, const znVector3& top_left, float w, float h,
                     VIColor color) {
  r->SetTexture(texture_id);
  float x = top_left.x, y = top_left.y, z = top_left.z;
  // Height is taken off y while v grows, so the top row of the texture is at the larger y.
  QuadTex(r, VertexCT{x, y, z, color, 0, 0}, VertexCT{x + w, y, z, color, 1, 0},
          VertexCT{x + w, y - h, z, color, 1, 1}, VertexCT{x, y - h, z, color, 0, 1});
}

void RenderTextureRotated(Renderer* r, const znVector3& centre, float a, float b, float angle, VIColor color) {
  // da and db are the rotated half axes, at right angles to each other. With angle 0, a = 2 and b
  // = 1 the first corner is (-2, 1) from the centre, with uv (0, 0).
  znVector2 da = znVector2(std::cos(angle), std::sin(angle)) * a;
  znVector2 db = znVector2(-std::sin(angle), std::cos(angle)) * b;
  auto corner = [&](float sa, float sb, float u, float v) {
    znVector2 p = znVector2(centre.x, centre.y) + da * sa + db * sb;
    return VertexCT{p.x, p.y, centre.z, color, u, v};
  };
  QuadTex(r, corner(-1, 1, 0, 0), corner(1, 1, 1, 0), corner(1, -1, 1, 1), corner(-1, -1, 0, 1));
}

void RenderSegmentPart(Renderer* r, const znVector2& a, const znVector2& b, VIColor color) {
  znVector2 ab = b - a;
  // The shaded line is pulled in by half a unit at both ends, so below length 1 its ends would
  // cross over. A NaN length also takes this branch.
  if (!(ab.Length() >= 1)) {
    Line2(r, a, b, color, 0);
    return;
  }
  znVector2 u = ab.Normalized();
  znVector2 p = u.PerpCCW();
  // For a piece from (0, 0) to (10, 0) the shaded line runs from x = 0.5 to x = 9.5, half a unit
  // to the side away from p.
  znVector2 a2 = a + u * 0.5f - p * 0.5f;
  znVector2 b2 = b - u * 0.5f - p * 0.5f;
  VIColor shade = ColorScale(color, kEdgeShade);
  Line2(r, a, b, color, 0);
  RenderLine(r, a, a2, color, shade, 0, 0);
  RenderLine(r, b, b2, color, shade, 0, 0);
  Line2(r, a2, b2, shade, 0);
}

void RenderPolySegment(Renderer* r, const znVector2& a, const znVector2& b, VIColor color) {
  // A length of 12 gives ceil(2.4) = 3 pieces of 4 units. A zero length gives 0 pieces and draws
  // nothing.
  float pieces = std::ceil((b - a).Length() / 5.01f);
  // Also refuses NaN and infinite lengths.
  if (!(pieces >= 1 && pieces <= std::numeric_limits<float>::max())) return;
  // The limit is applied while still a float, as converting a value too large for uint32_t is
  // undefined.
  uint32_t n = uint32_t(std::min(pieces, kPolySegmentMaxPieces));
  znVector2 step = (b - a) / float(n);
  // The last piece ends on b itself, not on a sum of steps, so rounding leaves no gap to the next
  // stroke.
  for (uint32_t i = 0; i < n; ++i) RenderSegmentPart(r, a + step * float(i), i + 1 == n ? b : a + step * float(i + 1), color);
}

void RenderPolyArc(Renderer* r, const znVector2& centre, float radius, float a0, float a1, bool inner,
                   VIColor color) {
  if (!(radius >= 1e-6f)) return;
  // A reversed or NaN range gets a count of 0, which ArcRange then refuses. ArcRange is used
  // instead of TurnRange, so more than a full turn is drawn and does not stop the program.
  uint32_t n = !(a0 < a1) ? 0 : GetArcSegmentsCount(radius, a0, a1);
  if (!ArcRange(radius, a0, a1, n, kPolyArcMaxSegments)) return;
  static std::array<znVector2, kPolyArcMaxSegments + 1> main_arc, edge_arc;
  ArcPoints(main_arc, centre, radius, a0, a1, n);
  Polyline(r, main_arc, n + 1, color, 0);
  float edge_radius = inner ? radius - 0.5f : radius + 0.5f;
  // An inner edge of a very tight arc would turn inside out.
  if (!(edge_radius > 0)) return;
  // The angle that covers half a unit along the edge arc, matching the inset of straight pieces.
  // An inner arc of radius 5.5 has edge radius 5 and is trimmed by 0.1 radians at each end.
  float trim = 0.5f / edge_radius;
  VIColor shade = ColorScale(color, kEdgeShade);
  ArcPoints(edge_arc, centre, edge_radius, a0 + trim, a1 - trim, n);
  Polyline(r, edge_arc, n + 1, shade, 0);
  // Short lines running from full colour to shade join the ends of both arcs, as in
  // RenderSegmentPart.
  RenderLine(r, main_arc[0], edge_arc[0], color, shade, 0, 0);
  RenderLine(r, main_arc[n], edge_arc[n], color, shade, 0, 0);
}

}  // namespace Zarnith
