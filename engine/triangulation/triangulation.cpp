#include "engine/triangulation/triangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/triangulation/arcs.h"
#include "engine/triangulation/outline.h"

namespace Zarnith {

void FillArc(const znVector2& centre, const znVector2& fan_point, float radius, float a1, float a2,
             geTriangulation& out) {
  if (radius < 1e-6f) return;
  uint32_t n = GetArcSegmentsCount(radius, a1, a2);
  // An empty span has no pieces to divide it into.
  if (n == 0) return;
  uint32_t base = uint32_t(out.points.size());
  out.points.push_back(fan_point);
  float step = (a2 - a1) / float(n);
  for (uint32_t i = 0; i <= n; ++i) {
    float a = a1 + float(i) * step;
    out.points.push_back(centre + znVector2(std::cos(a), std::sin(a)) * radius);
  }
  for (uint32_t i = 0; i < n; ++i) out.triangles.emplace_back(base, base + 1 + i, base + 2 + i);
}

namespace {

constexpr float kMinOutlineStep = 0.001f;

void AppendOutline(std::vector<znVector2>& outline, const znVector2& p) {
  if (outline.empty() || (p - outline.back()).Length() > kMinOutlineStep) outline.push_back(p);
}

float Angle(const znVector2& v) { return std::atan2(v.y, v.x); }

// Rounds corner P (edges in along d1, out along d2) by radius r: outline points go to
// `outline`, the fan that fills the rounding to `result`.
void RoundCorner(const znVector2& p, const znVector2& d1, const znVector2& d2, float r,
                 std::vector<znVector2>& outline, geTriangulation& result) {
  znVector2 a = p - d1 * r, b = p + d2 * r;
  float k = d1.Cross(d2);
  bool left_turn = k >= 0;
  if (left_turn) {
    AppendOutline(outline, p);
  } else {
    AppendOutline(outline, a);
    AppendOutline(outline, (a + b) * 0.5f);
    AppendOutline(outline, b);
  }
  // Parallel edges (or a zero-length one) leave the arc without a centre: no fan.
  if (std::fabs(k) < 1e-6f) return;
  // The centre lies on the normals of both edges through the rounding's ends.
  float ca = d1.Dot(a), cb = d2.Dot(b);
  znVector2 c((ca * d2.y - d1.y * cb) / k, (d1.x * cb - d2.x * ca) / k);
  float radius = (a - c).Length();
  float a1 = left_turn ? Angle(d1.PerpCW()) : Angle(d2.PerpCCW());
  float a2 = left_turn ? Angle(d2.PerpCW()) : Angle(d1.PerpCCW());
  if (a1 > a2) a2 += 2 * kPi;
  FillArc(c, left_turn ? p : (a + b) * 0.5f, radius, a1, a2, result);
}

void WarnCoinciding(std::vector<znVector2> sorted) {
  std::sort(sorted.begin(), sorted.end(), [](const znVector2& l, const znVector2& r) {
    return l.x < r.x || (l.x == r.x && l.y < r.y);
  });
  // Once for the outline, however many: a line each would let one outline fill the terminal.
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] == sorted[i - 1]) {
      EngineMessage("triangulation: coinciding points\n");
      return;
    }
  }
}

bool AllFinite(const gePolylineNode* nodes, int count) {
  for (int i = 0; i <= count; ++i)
    if (!std::isfinite(nodes[i].x) || !std::isfinite(nodes[i].y) || !std::isfinite(nodes[i].r))
      return false;
  return true;
}

}  // namespace

geTriangulation DecomposePolyline(const gePolylineNode* nodes, int count) {
  geTriangulation result;
  if (!nodes || count < 3 || !AllFinite(nodes, count)) return result;
  std::vector<znVector2> outline;
  for (int i = 0; i < count; ++i) {
    const gePolylineNode& prev = nodes[i == 0 ? count - 1 : i - 1];
    const gePolylineNode& next = nodes[i + 1];
    znVector2 p(nodes[i].x, nodes[i].y);
    if (nodes[i].r <= 1e-6f) {
      AppendOutline(outline, p);
      continue;
    }
    znVector2 d1 = (p - znVector2(prev.x, prev.y)).Normalized();
    znVector2 d2 = (znVector2(next.x, next.y) - p).Normalized();
    RoundCorner(p, d1, d2, nodes[i].r, outline, result);
  }
  WarnCoinciding(outline);

  std::vector<std::array<uint32_t, 3>> tris;
  if (!TriangulateOutline(outline, tris)) {
    result.clear();
    return result;
  }
  for (const auto& t : tris) {
    uint32_t base = uint32_t(result.points.size());
    for (int corner = 2; corner >= 0; --corner) result.points.push_back(outline[t[corner]]);
    result.triangles.emplace_back(base + 2, base + 1, base);
  }
  return result;
}

}  // namespace Zarnith
