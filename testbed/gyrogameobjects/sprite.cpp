#include "testbed/gyrogameobjects/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/object/editing.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "engine/util/finite.h"

namespace Zarnith {

namespace {
// World units per pixel of a tile, as half extents: P pixels span P / 8 units.
constexpr float kHalfUnitsPerPixel = 0.0625f;
constexpr uint32_t kDirFlags = 16;
}  // namespace

bool GOSprite::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOSprite");
  AddField("pos", &GOSprite::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("dir", &GOSprite::dir, false, znVector2(1, 0), kDirFlags);
  AddField("scale", &GOSprite::scale, false, 1.0f);
  AddField("tex", &GOSprite::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("z", &GOSprite::z, false, 0.0f);
  AddField("u_flip", &GOSprite::u_flip, false, false);
  AddField("v_flip", &GOSprite::v_flip, false, false);
  AddField("r", &GOSprite::r, false, 0u);
  AddField("c", &GOSprite::c, false, 0u);
  AddField("color", &GOSprite::color, false, ColorWhite);
  return true;
}

bool GOSprite::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOSprite", {{"pos.x", pos.x}, {"pos.y", pos.y}, {"dir.x", dir.x}, {"dir.y", dir.y},
                                    {"scale", scale}, {"z", z}}))
    return false;
  const float len = dir.Length();
  if (!(len >= 1e-6f) || !std::isfinite(len)) {
    EngineMessage("GOSprite: \"dir\" has no usable length\n");
    return false;
  }
  dir = dir / len;
  // Measured now, so that culling and snapping are right before the first draw: from the
  // texture, or from the fallback that will be drawn in its place. Only where no texture can
  // be made at all (a tool reading levels) is the fallback not asked for; then the first draw
  // measures.
  ResourceManager& resources = ResourceManager::GetInstance();
  if (resources.IsValidForQuery(tex))
    Measure(QueryTexture());
  else if (resources.CanLoad(ZNRESCLASS_TEXTURE))
    Measure(dynamic_cast<const ZNTexture*>(resources.FallBack(ZNRESCLASS_TEXTURE)));
  else
    Measure(nullptr);
  return true;
}

const ZNTexture* GOSprite::QueryTexture() const {
  return dynamic_cast<const ZNTexture*>(ResourceManager::GetInstance().Query(tex, ZNRESCLASS_TEXTURE));
}

void GOSprite::Measure(const ZNTexture* t) {
  measured_ = t != nullptr;
  // A texture that claims no tiles is one tile.
  columns_ = t ? std::max(t->x_tiles, 1u) : 1u;
  rows_ = t ? std::max(t->y_tiles, 1u) : 1u;
  const float w = t ? static_cast<float>(t->GetWidth()) : 0.0f;
  const float h = t ? static_cast<float>(t->GetHeight()) : 0.0f;
  a_ = w * scale / static_cast<float>(columns_) * kHalfUnitsPerPixel;
  b_ = h * scale / static_cast<float>(rows_) * kHalfUnitsPerPixel;
  // The corners, so that a turned sprite is not culled while part of it shows.
  znVector2 corners[4];
  Corners(corners);
  box_ = AABB2::Empty();
  for (const znVector2& p : corners) box_.Add(p);
}

void GOSprite::Corners(znVector2 out[4]) const {
  const znVector2 n(-dir.y, dir.x);
  const znVector2 along = dir * a_, across = n * b_;
  out[0] = pos + along + across;
  out[1] = pos - along + across;
  out[2] = pos - along - across;
  out[3] = pos + along - across;
}

void GOSprite::Render(Renderer* rr) {
  if (!measured_) Measure(QueryTexture());
  rr->SetTexture(tex);
  const float du = static_cast<float>(1.0 / columns_), dv = static_cast<float>(1.0 / rows_);
  float u_left = static_cast<float>(c) * du, u_right = static_cast<float>(c + 1) * du;
  float v_top = static_cast<float>(r) * dv, v_bottom = static_cast<float>(r + 1) * dv;
  if (u_flip) std::swap(u_left, u_right);
  if (v_flip) std::swap(v_top, v_bottom);
  znVector2 p[4];
  Corners(p);
  const VertexCT v0{p[0].x, p[0].y, z, color, u_right, v_top};
  const VertexCT v1{p[1].x, p[1].y, z, color, u_left, v_top};
  const VertexCT v2{p[2].x, p[2].y, z, color, u_left, v_bottom};
  const VertexCT v3{p[3].x, p[3].y, z, color, u_right, v_bottom};
  rr->TriangleTex(v0, v1, v2);
  rr->TriangleTex(v0, v2, v3);
}

void GOSprite::Snap(SnapProcessor* snap) {
  snap->Point(this, kSnapObjectPoints, pos);
  snap->Point(this, kSnapObjectPoints, box_.min);
  snap->Point(this, kSnapObjectPoints, znVector2(box_.max.x, box_.min.y));
  snap->Point(this, kSnapObjectPoints, znVector2(box_.min.x, box_.max.y));
  snap->Point(this, kSnapObjectPoints, box_.max);
}

}  // namespace Zarnith
