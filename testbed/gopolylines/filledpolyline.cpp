/*
 * Draws the inside of a closed polyline as textured triangles, or its segments and arcs as lines.
 * Adjust lets the base class do its work and then has GenTris triangulate the nodes into tris,
 * which RenderFill only reads. Since the triangles stay in node space and offset is added while
 * drawing, a moving polyline needs no new triangulation.
 */
#include "testbed/gopolylines/filledpolyline.h"

#include <cmath>

#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "testbed/gopolylines/polylinemath.h"
#include "engine/resource/resource.h"

namespace Zarnith {

namespace {

using polylinemath::kOutlineArcPieces;

}  // namespace

GOFilledPolyline::~GOFilledPolyline() = default;

bool GOFilledPolyline::Describe() {
  if (!GOPolylineBase::Describe()) return false;
  SetName("GOFilledPolyline");
  AddField("tex_scale", &GOFilledPolyline::tex_scale, false, znVector2(1, 1));
  AddField("tex_disp", &GOFilledPolyline::tex_disp, false, znVector2(0, 0));
  AddField("tex", &GOFilledPolyline::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  return true;
}

void GOFilledPolyline::Adjust() {
  GOPolylineBase::Adjust();
  GenTris();
}

void GOFilledPolyline::GenTris() {
  // Cleared first, so a polyline that is no longer closed loses its old fill. For a closed one the
  // last node is left out of the count: five nodes hand over four corners.
  tris.clear();
  // The triangulation gives nothing for fewer than three corners or an outline it cannot
  // fill; such a polyline simply has no fill.
  if (IsClosed()) tris = DecomposePolyline(nodes.data(), static_cast<int>(nodes.size()) - 1);
}

// With tex_scale.x 2, a move by 3 would raise u by 6, so tex_disp.x drops by 6.
void GOFilledPolyline::Translate(const znVector2& d) {
  GOPolylineBase::Translate(d);
  // Keeps the texture fixed to the shape.
  tex_disp -= znVector2(d.x * tex_scale.x, d.y * tex_scale.y);
}

void GOFilledPolyline::Render(Renderer* r) {
  const uint32_t flags = r->GetU32(kRKeyFlags);
  if ((flags & kRenderFlagOutline) || !IsClosed())
    RenderOutline(r);
  else if (enabled && bVisible)
    RenderFill(r);
  else if (flags & kRenderFlagDebug)
    RenderOutline(r);
  else if (enabled)
    RenderFill(r);
}

void GOFilledPolyline::RenderFill(Renderer* r) {
  // points[0] is read next, so a polyline without a fill has to leave here.
  if (tris.triangles.empty()) return;
  // Whole texture repeats taken off keep the coordinates small.
  const float fx = std::floor(tris.points[0].x), fy = std::floor(tris.points[0].y);
  r->SetTexture(tex);
  for (const Triple& t : tris.triangles) {
    VertexCT v[3];
    for (int k = 0; k < 3; ++k) {
      const znVector2& p = tris.points[t[k]];
      v[k].x = p.x + offset.x;
      v[k].y = p.y + offset.y;
      v[k].z = z;
      v[k].color = col;
      v[k].u = p.x * tex_scale.x + tex_disp.x - fx;
      // v runs against y: with scale 1 and no displacement, y 0.25 above fy gives v 0.75.
      v[k].v = 1 - (p.y * tex_scale.y + tex_disp.y - fy);
    }
    r->TriangleTex(v[0], v[1], v[2]);
  }
}

void GOFilledPolyline::RenderOutline(Renderer* r) {
  for (const Segment& s : segments) RenderLine(r, s.a + offset, s.b + offset, col, col, z, z);
  for (const Arc& a : arcs)
    if (a.radius > 1e-6f) RenderArc(r, a.centre + offset, a.radius, a.a0, a.a1, col, kOutlineArcPieces, z);
}

}  // namespace Zarnith
