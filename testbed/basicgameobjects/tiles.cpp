/*
 * Places and draws a grid of textured squares. InitStatic checks the cell data and sets the
 * starting placement; after that Update recomputes position, visibility and box from level
 * variables when pos_var is set, and Render turns each filled cell into two triangles. The box and
 * the tile corners both start from position_, so they move together.
 */
#include "testbed/basicgameobjects/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/message.h"
#include "engine/object/levelinterface.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"

namespace Zarnith {

namespace {
constexpr uint32_t kDefaultSide = 10;
}  // namespace

bool GOTiles::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOTiles");
  AddField("z", &GOTiles::z, false, 0.0f);
  AddField("scale", &GOTiles::scale, false, 0.0f);
  AddField("base", &GOTiles::base, false, znVector2(0, 0), kFieldTranslatable);
  AddField("tiles_count", &GOTiles::tiles_count, false, 0u);
  AddField("col", &GOTiles::col, false, ColorWhite);
  AddField("pos_var", &GOTiles::pos_var, false, Json::Value(""), 2);
  AddField("data", &GOTiles::data, false, Json::Value(Json::arrayValue));
  AddField("tex_id", &GOTiles::tex_id, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  return true;
}

bool GOTiles::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (tiles_count == 0) tiles_count = 1;
  if (data.empty()) {
    data.assign(kDefaultSide, std::vector<uint32_t>(kDefaultSide, kEmpty));
  } else {
    // Column 0 sets the row count for the whole map, because GridBox reads only data[0]; columns
    // of other lengths would not fit the box.
    const size_t rows = data[0].size();
    if (rows == 0) {
      EngineMessage("GOTiles: \"data\" columns have no rows\n");
      return false;
    }
    for (size_t i = 1; i < data.size(); ++i) {
      if (data[i].size() == rows) continue;
      EngineMessage("GOTiles: \"data\" column %zu has %zu rows, column 0 has %zu\n", i,
                    data[i].size(), rows);
      return false;
    }
  }
  // The unmoved placement comes first: it stands when pos_var is empty, since Update then returns
  // at once.
  visible_ = true;
  position_ = base;
  box_ = GridBox();
  if (level) Update(0);
  return true;
}

void GOTiles::Update(float) {
  if (pos_var.empty() || !level) return;
  IDictionary* vars = level->GetLocalVars();
  // With pos_var "lift" the variables are lift_x, lift_y and, for visibility, lift_v. The offset
  // is added to base, not to the last position, so it does not accumulate.
  const znVector2 offset(vars->GetVariableF((pos_var + "_x").c_str()),
                         vars->GetVariableF((pos_var + "_y").c_str()));
  position_ = base + offset;
  // An integer variable read as a float may be no number at all; such a map cannot be placed.
  visible_ = vars->GetVariableI((pos_var + "_v").c_str()) != 0 && std::isfinite(position_.x) &&
             std::isfinite(position_.y);
  box_ = visible_ ? GridBox() : AABB2::Empty();
}

AABB2 GOTiles::GridBox() const {
  const float rows = data.empty() ? 0.0f : static_cast<float>(data[0].size());
  const znVector2 size(static_cast<float>(data.size()) * scale, rows * scale);
  return AABB2::From2Points(position_, position_ + size);
}

znVector3 GOTiles::GetTilePoint(int i, int j) const {
  return {position_.x + static_cast<float>(i) * scale, position_.y + static_cast<float>(j) * scale, z};
}

void GOTiles::Render(Renderer* r) {
  // Drawn before the visibility test, so the debug outline also appears for a hidden map.
  if (r->GetU32(kRKeyFlags) & kRenderFlagDebug) RenderRect(r, GridBox(), 0, ColorBlue);
  if (!visible_ || !tex_id.IsSet()) return;
  const auto* tex =
      dynamic_cast<const ZNTexture*>(ResourceManager::GetInstance().Query(tex_id, ZNRESCLASS_TEXTURE));
  // The one-texel inset divides by the atlas size.
  if (!tex || tex->GetWidth() == 0 || tex->GetHeight() == 0) return;
  // One texel is taken off each side of a cell, so that filtering at a tile's edge does not pick
  // up the neighbouring cell.
  const float du = 1.0f / static_cast<float>(tex->GetWidth());
  const float dv = 1.0f / static_cast<float>(tex->GetHeight());
  const uint32_t n = std::max(tiles_count, 1u);
  const float fn = static_cast<float>(n);
  r->SetTexture(tex_id);
  for (size_t i = 0; i < data.size(); ++i) {
    const int ci = static_cast<int>(i);
    for (size_t j = 0; j < data[i].size(); ++j) {
      const uint32_t t = data[i][j];
      if (t == kEmpty) continue;
      // Cells are numbered row by row: with n = 4, t = 6 gives cu = 2, cv = 1, so u runs from 0.5
      // + du to 0.75 - du.
      const uint64_t cu = t % n, cv = t / n;
      const float u_lo = static_cast<float>(cu) / fn + du;
      const float u_hi = static_cast<float>(cu + 1) / fn - du;
      // v_lo is the top of the cell in the image.
      const float v_lo = static_cast<float>(cv) / fn + dv;
      const float v_hi = static_cast<float>(cv + 1) / fn - dv;
      const int cj = static_cast<int>(j);
      const znVector3 p0 = GetTilePoint(ci, cj), p1 = GetTilePoint(ci + 1, cj),
                      p2 = GetTilePoint(ci + 1, cj + 1), p3 = GetTilePoint(ci, cj + 1);
      // p0 and p1 are the corners at row j and take v_hi, the bottom of the image cell, which
      // keeps tiles upright. Both triangles share the diagonal p0 to p2.
      FillTriangleTex(r, p0, {u_lo, v_hi}, p1, {u_hi, v_hi}, p2, {u_hi, v_lo}, ColorWhite);
      FillTriangleTex(r, p0, {u_lo, v_hi}, p2, {u_hi, v_lo}, p3, {u_lo, v_lo}, ColorWhite);
    }
  }
}

}  // namespace Zarnith
