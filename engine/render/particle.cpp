/*
 * Draws a textured quad around a point as two particle triangles, reaching a along dir and b
 * across it, both scaled by dir's length.
 */
#include "engine/render/draw.h"
#include "engine/util/uvquad.h"

namespace Zarnith {

void RenderParticle(Renderer* r, const znVector3& centre, float a, float b, const UVQuad& uv, VIColor color,
                    const znVector2& dir) {
  znVector2 da = dir * a;
  znVector2 db = dir.PerpCCW() * b;
  znVector2 c(centre.x, centre.y);
  auto corner = [&](const znVector2& p, const znVector2& t) { return VertexCT{p.x, p.y, centre.z, color, t.x, t.y}; };
  VertexCT v0 = corner(c - da + db, uv.p[0]);
  VertexCT v1 = corner(c + da + db, uv.p[1]);
  VertexCT v2 = corner(c + da - db, uv.p[2]);
  VertexCT v3 = corner(c - da - db, uv.p[3]);
  // The triangles share the v0-v2 diagonal and have the same winding.
  r->ParticleTriangle(v0, v1, v2);
  r->ParticleTriangle(v0, v2, v3);
}

}  // namespace Zarnith
