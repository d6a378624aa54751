/*
 * Places and draws a textured triangle area that can follow three level variables. InitStatic
 * checks the indices, stores the box and resets the placement, then Update turns the variables
 * into an offset and a visible flag, which Render and GetAABB read. An area with an empty pos_var
 * skips all that: it stays at its vertices and is always drawn.
 */
#include "testbed/basicgameobjects/filled_area.h"

#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/math/matrix.h"
#include "engine/object/levelinterface.h"
#include "engine/render/renderer.h"
#include "engine/render/special_renderers.h"
#include "engine/resource/resource.h"

namespace Zarnith {

namespace {
}  // namespace

bool GOFilledArea::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOFilledArea");
  AddField("vers", &GOFilledArea::vers, false, Json::Value(Json::arrayValue), kFieldTranslatable);
  AddField("tris", &GOFilledArea::tris, false, Json::Value(Json::arrayValue));
  AddField("z", &GOFilledArea::z, false, 0.0f);
  AddField("pos_var", &GOFilledArea::pos_var, false, Json::Value(""));
  AddField("scale", &GOFilledArea::scale, false, znVector2(0, 0));
  AddField("disp", &GOFilledArea::disp, false, znVector2(0, 0));
  AddField("col", &GOFilledArea::col, false, ColorWhite);
  AddField("tex_id", &GOFilledArea::tex_id, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  return true;
}

bool GOFilledArea::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  // A triangle may only name existing vertices: with 3 vertices, index 3 fails the load.
  for (size_t t = 0; t < tris.size(); ++t)
    for (uint32_t index : tris[t].p) {
      if (index < vers.size()) continue;
      EngineMessage("GOFilledArea: triangle %zu uses vertex %u of %zu\n", t, index, vers.size());
      return false;
    }
  moving_ = !pos_var.empty();
  offset_ = znVector2(0, 0);
  // A carried area starts hidden until Update has read its variables, so without a level it stays
  // hidden.
  visible_ = !moving_;
  CalcAABB();
  if (level) Update(0);
  return true;
}

AABB2 GOFilledArea::CalcAABB() {
  // box_ is rebuilt only here, so vertices changed in place need another call before GetAABB
  // reflects them.
  box_ = AABB2::Empty();
  for (const znVector2& v : vers) box_.Add(v);
  return box_;
}

AABB2 GOFilledArea::GetAABB() {
  if (!moving_) return box_;
  return AABB2(box_.min + offset_, box_.max + offset_);
}

void GOFilledArea::Update(float) {
  if (!moving_ || !level) return;
  IDictionary* vars = level->GetLocalVars();
  offset_ = znVector2(vars->GetVariableF((pos_var + "_x").c_str()),
                      vars->GetVariableF((pos_var + "_y").c_str()));
  // An integer variable read as a float may be no number at all; such an area cannot be placed.
  const bool placed = std::isfinite(offset_.x) && std::isfinite(offset_.y);
  // A zero offset keeps GetAABB finite while the area is hidden.
  if (!placed) offset_ = znVector2(0, 0);
  visible_ = placed && vars->GetVariableI((pos_var + "_v").c_str()) != 0;
}

void GOFilledArea::Translate(const znVector2& d) {
  // With scale 0.5 and disp 0, a vertex at x = 4 has u = 2; moved by 2, disp becomes -1 and u = 6
  // * 0.5 - 1 is still 2.
  disp -= znVector2(d.x * scale.x, d.y * scale.y);
  GameObject::Translate(d);
}

VertexCT GOFilledArea::Corner(uint32_t index) const {
  const znVector2& p = vers[index];
  return VertexCT{p.x, p.y, z, col, p.x * scale.x + disp.x, p.y * scale.y + disp.y};
}

void GOFilledArea::Render(Renderer* r) {
  if (!visible_) return;
  r->SetTexture(tex_id);
  // Corner works from the unshifted vertices, so the texture travels with a carried area instead
  // of sliding across it.
  TransformRenderer moved(r, znAffineTransform2(znMatrix22(), offset_.x, offset_.y));
  Renderer* out = moving_ ? static_cast<Renderer*>(&moved) : r;
  const size_t n = vers.size();
  for (const Triangle& t : tris) {
    // Fields assigned without a reload are not checked yet.
    if (t.p[0] >= n || t.p[1] >= n || t.p[2] >= n) continue;
    out->TriangleTex(Corner(t.p[0]), Corner(t.p[1]), Corner(t.p[2]));
  }
}

}  // namespace Zarnith
