#include "testbed/gyrogameobjects/filledpolyanim.h"

#include <cmath>

#include "engine/render/renderer.h"

namespace Zarnith {

namespace {
// Marks a string field that names a level variable, as the polylines' pos_var.
constexpr uint32_t kVarNameFlags = 2;
}  // namespace

bool GOFilledPolyAnim::Describe() {
  if (!GOFilledPolyline::Describe()) return false;
  SetName("GOFilledPolyAnim");
  AddField("tex_offset_var", &GOFilledPolyAnim::tex_offset_var, false, std::string(), kVarNameFlags);
  return true;
}

void GOFilledPolyAnim::Render(Renderer* r) {
  if (!enabled || tris.triangles.empty() || tris.points.empty()) return;
  znVector2 o = level ? LVarV(tex_offset_var).Get() : znVector2(0, 0);
  if (!std::isfinite(o.x) || !std::isfinite(o.y)) o = znVector2(0, 0);
  // Whole repeats of the first point's coordinate come off, so the numbers stay small however
  // far the offset runs.
  const znVector2& q = tris.points[0];
  const float ku = std::floor(q.x * tex_scale.x + tex_disp.x + o.x) - o.x;
  const float kv = std::floor(q.y * tex_scale.y + tex_disp.y + o.y) - o.y;
  r->SetTexture(tex);
  for (const Triple& t : tris.triangles) {
    VertexCT v[3];
    for (int k = 0; k < 3; ++k) {
      const znVector2& p = tris.points[t[k]];
      v[k] = VertexCT{p.x + offset.x, p.y + offset.y, z, col, p.x * tex_scale.x + tex_disp.x - ku,
                      1 - (p.y * tex_scale.y + tex_disp.y - kv)};
    }
    r->TriangleTex(v[0], v[1], v[2]);
  }
}

}  // namespace Zarnith
