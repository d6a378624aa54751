// Helpers that draw resources: text in a font, meshes, sprite tiles.
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/check.h"
#include "engine/render/draw.h"
#include "engine/render/sprite.h"
#include "engine/resource/font.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"

namespace Zarnith {

namespace {

// Turns texture pixels into world units for sprite tiles: 32 pixels are 2 units.
constexpr float kPixelsPerUnit = 16;
// Advance of a character the font lacks, as a fraction of the text size. TextWidth and RenderText
// must both use it, or aligned text would shift.
constexpr float kMissingGlyphWidth = 0.6f;

// Width over height of a glyph; 0 for a glyph without height, which is then not drawn.
float GlyphAspect(const ZNFont::CharDescriptor& d) { return d.height > 0 ? d.width / d.height : 0; }

// Spacing counts only between characters. Three missing glyphs at size 2 and spacing 0.1 give 2 *
// 0.2 + 3 * 1.2 = 4. The length test keeps len - 1 from wrapping on empty text.
float TextWidth(const ZNFont* font, const char* text, float size, float spacing) {
  size_t len = std::strlen(text);
  float width = len > 0 ? (len - 1) * spacing * size : 0;
  for (size_t i = 0; i < len; ++i) {
    // Plain char may be signed, so codes above 127 would turn negative without this cast.
    uint8_t code = uint8_t(text[i]);
    width += font->IsAvailable(code) ? size * GlyphAspect(font->GetCharDescriptor(code)) : kMissingGlyphWidth * size;
  }
  return width;
}

void Quad(Renderer* r, bool particle, const VertexCT& a, const VertexCT& b, const VertexCT& c, const VertexCT& d) {
  if (particle) {
    r->ParticleTriangle(a, b, c);
    r->ParticleTriangle(a, c, d);
  } else {
    r->TriangleTex(a, b, c);
    r->TriangleTex(a, c, d);
  }
}

znMatrix44 MeshMatrix(const znVector3& pos, float angle, float sx, float sy) {
  // Matrix products do not commute, so the order of the factors is part of the result. Depth keeps
  // a scale of 1.
  return znMatrix44::ModelToWorld() * znMatrix44::RotateY(angle) * znMatrix44::Scale(znVector3(sx, sy, 1)) *
         znMatrix44::Translate(pos);
}

}  // namespace

void RenderText(Renderer* r, uint32_t font_id, const znVector3& pos, VIColor color, float size, uint8_t halign,
                float spacing, const char* text, uint8_t valign, bool box_only, bool particle) {
  ZNResource* res = ResourceManager::GetInstance().Query(font_id, ZNRESCLASS_FONT);
  // The static_cast below relies on this check of the type.
  ZN_CHECK(res->GetResourceType() == ZNRESCLASS_FONT);
  const ZNFont* font = static_cast<const ZNFont*>(res);
  if (particle)
    r->SetParticleTexture(font->GetTextureID());
  else
    r->SetTexture(font->GetTextureID());

  float width = TextWidth(font, text, size, spacing);
  float x = pos.x, y = pos.y;
  // pos.x stays the left edge for any other halign, and pos.y the top edge for any other valign.
  if (halign == 1) x -= 0.5f * width;
  if (halign == 2) x -= width;
  if (valign == 1) y += 0.5f * size;
  if (valign == 2) y += size;
  if (box_only) {
    RenderRect(r, AABB2({x, y - size}, {x + width, y}), pos.z, color);
    return;
  }
  for (const char* p = text; *p; ++p) {
    uint8_t code = uint8_t(*p);
    if (!font->IsAvailable(code)) {
      x += (kMissingGlyphWidth + spacing) * size;
      continue;
    }
    ZNFont::CharDescriptor d = font->GetCharDescriptor(code);
    float w = size * GlyphAspect(d);
    // A glyph without width or height draws nothing but still moves x on by the spacing.
    if (w > 0) {
      float s0 = d.x, s1 = d.x + d.width, t0 = d.y, t1 = d.y + d.height;
      // t0, the top of the glyph in the texture, goes with y, and t1 with y - size, so the text
      // hangs below y.
      Quad(r, particle, VertexCT{x, y - size, pos.z, color, s0, t1}, VertexCT{x + w, y - size, pos.z, color, s1, t1},
           VertexCT{x + w, y, pos.z, color, s1, t0}, VertexCT{x, y, pos.z, color, s0, t0});
    }
    x += w + spacing * size;
  }
}

void RenderMesh(Renderer* r, ZNMesh* mesh, const znVector3& pos, float angle, float sx, float sy) {
  r->DrawMesh(mesh, MeshMatrix(pos, angle, sx, sy));
}

void RenderMesh(Renderer* r, ZNMesh* mesh, const znVector3& pos, float sx, float sy, VIColor color) {
  RenderMesh(r, mesh, MeshMatrix(pos, 0, sx, sy), color);
}

void RenderAMesh(Renderer* r, ZNAnimMesh* mesh, uint32_t animation, float time, const znVector3& pos, float angle) {
  RenderAMesh(r, mesh, znMatrix44::ModelToWorld() * znMatrix44::RotateY(angle) * znMatrix44::Translate(pos),
              int(animation), time);
}

namespace {

// Shared by the static and animated paths, which differ only in how `placed` is computed. It must
// hold a position for every vertex index the triangles use, and the mesh needs one texture id per
// group.
void RenderPlaced(Renderer* r, const ZNMesh& mesh, const std::vector<znVector3>& placed, VIColor colour) {
  const std::vector<znVector2>& uvs = mesh.GetUVs();
  const auto& groups = mesh.GetGroups();
  for (size_t g = 0; g < groups.size(); ++g) {
    r->SetTexture(mesh.GetTextureIds()[g]);
    for (const ZNMesh::Tri& t : groups[g]) {
      VertexCT c[3];
      for (int k = 0; k < 3; ++k) {
        // Positions and uvs have separate indices, so one vertex can carry different uvs in
        // different triangles.
        const znVector3& p = placed[size_t(t.v[k])];
        const znVector2& uv = uvs[size_t(t.uv[k])];
        c[k] = VertexCT{p.x, p.y, p.z, colour, uv.x, uv.y};
      }
      r->TriangleTex(c[0], c[1], c[2]);
    }
  }
}

}  // namespace

void RenderMesh(Renderer* r, ZNMesh* mesh, const znMatrix44& m, VIColor colour) {
  RenderPlaced(r, *mesh, mesh->Place(m), colour);
}

void RenderAMesh(Renderer* r, ZNAnimMesh* mesh, const znMatrix44& m, int action, float time) {
  RenderPlaced(r, *mesh, mesh->Skin(m, action, time), ColorWhite);
}

void RenderBone(Renderer* r, const znMatrix44& m, float length) {
  const VIColor base_colour(127, 127, 255), side_colour(0, 0, 255), tip_colour(0, 0, 150);
  auto at = [&](float x, float y, float z, VIColor c) {
    // Scaling by length happens before the transform. For length 10 the four side corners lie at
    // height 2, 2 units out in x and z, and the tip at height 10.
    znVector3 p = m.TransformPoint(znVector3(x, y, z) * length);
    return VertexC{p.x, p.y, p.z, c};
  };
  const float k = 0.2f;
  const float sides[4][2] = {{k, k}, {k, -k}, {-k, -k}, {-k, k}};
  // Each side gives two lines, origin to corner and corner to tip; the corners are not joined to
  // each other.
  for (const auto& s : sides) {
    r->Line(at(0, 0, 0, base_colour), at(s[0], k, s[1], side_colour));
    r->Line(at(s[0], k, s[1], side_colour), at(0, 1, 0, tip_colour));
  }
}

void RenderWire(Renderer* r, const ZNWire* wire, const znVector3& offset, VIColor colour) {
  const std::vector<znVector3>& v = wire->GetVertices();
  for (const ZNWire::Edge& e : wire->GetEdges()) {
    // Edges hold indices into the vertex list, and the wire is only shifted, not rotated or
    // scaled.
    znVector3 a = v[e.a] + offset, b = v[e.b] + offset;
    r->Line(VertexC{a.x, a.y, a.z, colour}, VertexC{b.x, b.y, b.z, colour});
  }
}

SpriteRenderer::SpriteRenderer(uint32_t texture_id) : texture_id_(texture_id) {
  ZNResource* res = ResourceManager::GetInstance().Query(texture_id_, ZNRESCLASS_TEXTURE);
  // The cast gives null for a resource of another type, which leaves the sprite without tiles.
  const ZNTexture* tex = dynamic_cast<const ZNTexture*>(res);
  // Tile counts come from a data file; a zero would divide by zero below.
  has_tiles_ = tex && tex->x_tiles > 0 && tex->y_tiles > 0;
  // Sizes and steps are not computed in this case, so Render tests the same flag before using
  // them.
  if (!has_tiles_) return;
  ds_ = 1.0f / tex->x_tiles;
  dt_ = 1.0f / tex->y_tiles;
  tile_w_ = float(tex->GetWidth()) / tex->x_tiles / kPixelsPerUnit;
  tile_h_ = float(tex->GetHeight()) / tex->y_tiles / kPixelsPerUnit;
}

void SpriteRenderer::Render(Renderer* r, const znVector3& pos) {
  if (!has_tiles_) return;
  r->SetTexture(texture_id_);
  // With 4 tiles across, ds_ is 0.25 and column 1 covers s from 0.25 to 0.5.
  float s0 = column_ * ds_, s1 = s0 + ds_;
  float t0 = row_ * dt_, t1 = t0 + dt_;
  // Swapping the texture edges mirrors the picture while the corners stay in place.
  if (flip_u_) std::swap(s0, s1);
  if (flip_v_) std::swap(t0, t1);
  float w = tile_w_ * scale_, h = tile_h_ * scale_;
  float x = pos.x, y = pos.y, z = pos.z;
  // The quad grows from pos towards larger x and y, unlike text, which hangs below its position.
  Quad(r, false, VertexCT{x, y, z, color_, s0, t1}, VertexCT{x + w, y, z, color_, s1, t1},
       VertexCT{x + w, y + h, z, color_, s1, t0}, VertexCT{x, y + h, z, color_, s0, t0});
}

}  // namespace Zarnith
