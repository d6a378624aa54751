/*
 * Draws text, sprites and meshes into a RecordingRenderer and compares the recorded calls with
 * corners, texture coordinates and colours worked out by hand. The fixture starts from a fresh
 * ResourceManager, gives it a loader that makes textures from their names alone, and writes a tiny
 * font into the working directory. Tests take resources through Use, which adds a user, and
 * TearDown gives those users back before it resets the manager.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/filesystem.h"
#include "engine/render/draw.h"
#include "engine/render/special_renderers.h"
#include "engine/render/sprite.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "engine/resource/tokens.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

struct FakeTexture : ZNTexture {
  uint32_t w, h;
  FakeTexture(uint32_t w_, uint32_t h_, uint32_t xt, uint32_t yt) : w(w_), h(h_) {
    x_tiles = xt;
    y_tiles = yt;
  }
  uint32_t GetWidth() const override { return w; }
  uint32_t GetHeight() const override { return h; }
};

// Textures by name: "<w>x<h>_<xtiles>x<ytiles>.png".
struct FakeTextureLoader : IResourceLoader {
  ZNResource* LoadResource(const char* name, ZNResourceClass, FileSystem*) override {
    // Parts of the name that sscanf cannot read keep the value 1. "64x32_4x2.png" gives a 64 by 32
    // texture with 4 columns and 2 rows.
    unsigned w = 1, h = 1, xt = 1, yt = 1;
    std::sscanf(name, "%ux%u_%ux%u", &w, &h, &xt, &yt);
    return new FakeTexture(w, h, xt, yt);
  }
};

void ExpectCornerAt(const VertexCT& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

void ExpectUV(const VertexCT& v, float u, float t) {
  EXPECT_NEAR(v.u, u, 1e-6f);
  EXPECT_NEAR(v.v, t, 1e-6f);
}

class ResourceDraw : public testing::Test {
 protected:
  void SetUp() override {
    // Resetting first drops what an earlier test left in the singleton. The manager goes on using
    // loader_ after SetUp, so TearDown must reset it while the fixture's members still exist.
    ResourceManager::ResetInstanceForTests();
    mgr().Init(&fs_, nullptr);
    mgr().SetLoader(ZNRESCLASS_TEXTURE, &loader_);
    // 'A' sits at (32, 64) size 16x32 of a 256x128 atlas; 'B' has no height.
    std::ofstream("font.xml") << "<fontMetrics file=\"256x128_1x1.png\">"
                                 "<character key=\"65\"><x>32</x><y>64</y><width>16</width><height>32</height></character>"
                                 "<character key=\"66\"><x>0</x><y>0</y><width>16</width><height>0</height></character>"
                                 "</fontMetrics>";
  }
  void TearDown() override {
    // A resource taken twice is in used_ twice, so each AddUser is matched by one RemoveUser.
    for (auto it = used_.rbegin(); it != used_.rend(); ++it) mgr().RemoveUser(*it);
    ResourceManager::ResetInstanceForTests();
  }

  static ResourceManager& mgr() { return ResourceManager::GetInstance(); }
  uint32_t Use(const char* name, ZNResourceClass c) {
    uint32_t id = mgr().GetResId(name, c);
    EXPECT_TRUE(mgr().AddUser(id));
    used_.push_back(id);
    return id;
  }
  uint32_t Font() { return Use("font.xml", ZNRESCLASS_FONT); }

  FileSystemOS fs_;
  FakeTextureLoader loader_;
  std::vector<uint32_t> used_;
};

// The text's box (box only) tells its measured width and its placement.
TEST_F(ResourceDraw, TextBoxFollowsWidthAndAlignment) {
  uint32_t font = Font();
  // halign 0 starts the text at x, 1 centres it and 2 ends it there; valign 0 hangs it below y, 1
  // centres it and 2 stands it on y. Spacing is counted in text sizes and goes only between
  // glyphs: "AA\x01" is 0.25 + 0.5 + 0.25 + 0.5 + 0.6 = 2.1, which at size 10 gives 21.
  struct Case {
    const char* text;
    uint8_t halign, valign;
    float spacing;
    AABB2 box;
  } cases[] = {
      {"\x01", 0, 0, 0, AABB2({0, -10}, {6, 0})},  // missing glyph: 0.6 size
      {"A", 0, 0, 0, AABB2({0, -10}, {2.5f, 0})},  // 10 * 0.0625 / 0.25
      {"AA\x01", 0, 0, 0.5f, AABB2({0, -10}, {21, 0})},
      {"\x01", 1, 0, 0, AABB2({-3, -10}, {3, 0})},
      {"\x01", 2, 2, 0, AABB2({-6, 0}, {0, 10})},
      {"\x01", 0, 1, 0, AABB2({0, -5}, {6, 5})},
      {"B", 0, 0, 0, AABB2({0, -10}, {0, 0})},  // zero glyph height: no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingRenderer r;
    RenderText(&r, font, {0, 0, 3}, ColorWhite, 10, c.halign, c.spacing, c.text, c.valign, true, false);
    auto lines = r.Of(Kind::kLine);
    // The first line starts at the lower left corner and the second ends at the upper right, so
    // these two points settle the box.
    ASSERT_EQ(lines.size(), 4u);
    ExpectCornerAt(lines[0].v[0], c.box.min.x, c.box.min.y, 3);
    ExpectCornerAt(lines[1].v[1], c.box.max.x, c.box.max.y, 3);
  }
}

TEST_F(ResourceDraw, GlyphQuadsHangBelowTheLine) {
  uint32_t font = Font();
  for (bool particle : {false, true}) {
    RecordingRenderer r;
    // The literal is split after \x01 because a hex escape swallows all hex digits that follow,
    // and B and A are hex digits.
    RenderText(&r, font, {1, 2, 3}, ColorPink, 4, 0, 0.5f, "\x01" "BA", 0, false, particle);
    ASSERT_EQ(r.calls[0].kind, particle ? Kind::kSetParticleTexture : Kind::kSetTexture);
    EXPECT_EQ(r.calls[0].id, mgr().GetResId("256x128_1x1.png", ZNRESCLASS_TEXTURE));
    auto tris = r.Of(particle ? Kind::kParticleTriangle : Kind::kTriangleTex);
    ASSERT_EQ(tris.size(), 2u);  // only 'A' is drawn
    ASSERT_EQ(r.calls.size(), 3u);
    // x = 1 + (0.6 + 0.5) * 4 for the missing glyph, + 0.5 * 4 for the empty one.
    float x = 1 + 4.4f + 2;
    // y = 2 is the top of the line, so at size 4 the quad's bottom lies at 2 - 4 = -2. Its v is
    // 0.5 + 0.25 = 0.75, the lower edge of the glyph in the atlas.
    ExpectCornerAt(tris[0].v[0], x, -2, 3);
    ExpectUV(tris[0].v[0], 0.125f, 0.75f);
    ExpectCornerAt(tris[0].v[2], x + 1, 2, 3);
    ExpectUV(tris[0].v[2], 0.1875f, 0.5f);
    EXPECT_EQ(tris[0].v[1].color, ColorPink);
  }
}

TEST_F(ResourceDraw, TextInANonFontResourceStops) {
  uint32_t tex = Use("8x8_1x1.png", ZNRESCLASS_TEXTURE);
  RecordingRenderer r;
  // The expected message is a regular expression, so the parentheses of the assertion are escaped.
  EXPECT_DEATH(RenderText(&r, tex, {0, 0, 0}, ColorWhite, 1, 0, 0, "A", 0, false, false),
               "res->GetResourceType\\(\\) == ZNRESCLASS_FONT");
}

TEST_F(ResourceDraw, SpriteTiles) {
  // Tile (1, 1) of a 4 by 2 grid spans 1/4 to 2/4 across and 1/2 to 1 down; a flip swaps the two
  // ends of its range. At scale 2 a tile of 16 by 16 pixels is 2 by 2 units and one of 32 by 64 is
  // 4 by 8, so the size follows the tile and not the whole texture.
  struct Case {
    const char* texture;
    int column, row;
    bool flip_u, flip_v;
    float s0, s1, t0, t1;  // at A (lower-left) s0, t1; at C (upper-right) s1, t0
    float w, h;
  } cases[] = {
      {"64x32_4x2.png", 1, 1, false, false, 0.25f, 0.5f, 0.5f, 1, 2, 2},
      {"64x32_4x2.png", 0, 0, true, false, 0.25f, 0, 0, 0.5f, 2, 2},
      {"64x32_4x2.png", 3, 0, false, true, 0.75f, 1, 0.5f, 0, 2, 2},
      {"32x64_1x1.png", 0, 0, false, false, 0, 1, 0, 1, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    const uint32_t tex = Use(c.texture, ZNRESCLASS_TEXTURE);
    SpriteRenderer sprite(tex);
    sprite.SetCurTile(c.column, c.row);
    sprite.SetScale(2);
    sprite.SetFlipU(c.flip_u);
    sprite.SetFlipV(c.flip_v);
    sprite.SetColor(ColorCyan);
    RecordingRenderer r;
    sprite.Render(&r, {3, 4, 5});
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0].id, tex);
    const auto& abc = r.calls[1].v;
    ExpectCornerAt(abc[0], 3, 4, 5);
    ExpectUV(abc[0], c.s0, c.t1);
    ExpectCornerAt(abc[2], 3 + c.w, 4 + c.h, 5);
    ExpectUV(abc[2], c.s1, c.t0);
    EXPECT_EQ(abc[1].color, ColorCyan);
    ExpectCornerAt(r.calls[2].v[2], 3, 4 + c.h, 5);
  }
}

TEST_F(ResourceDraw, SpriteOfATextureWithoutTilesDrawsNothing) {
  for (const char* name : {"64x32_0x2.png", "64x32_4x0.png"}) {
    SpriteRenderer sprite(Use(name, ZNRESCLASS_TEXTURE));
    RecordingRenderer r;
    sprite.Render(&r, {0, 0, 0});
    // With no columns or no rows there is no tile to measure or show, and not even the texture is
    // set.
    EXPECT_TRUE(r.calls.empty()) << name;
  }
}

// One textured triangle on the model points (0, -1, 0), (0, 0, 1), (-1, 0, 0).
std::unique_ptr<ZNMesh> OneTriangleMesh() {
  // The text holds 3 vertices, 1 uv, then 1 texture group with 1 triangle, whose corners are pairs
  // of vertex and uv index: 0 0, 1 0 and 2 0.
  const char text[] = "3 0 -1 0 0 0 1 -1 0 0 1 0.5 0.5 1 \"8x8_1x1.png\" 1 0 0 1 0 2 0\n";
  TokenReader in(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  return std::unique_ptr<ZNMesh>(ZNMesh::Create(in));
}

TEST_F(ResourceDraw, MeshTransformsScaleThenMove) {
  std::unique_ptr<ZNMesh> mesh = OneTriangleMesh();
  ASSERT_TRUE(mesh);
  RecordingRenderer r;
  // After the position come the turn, the horizontal scale and the height scale, and the mesh goes
  // out as a DrawMesh call with a matrix. The overload with a colour takes no turn and sends
  // transformed triangles instead.
  RenderMesh(&r, mesh.get(), {5, 6, 7}, 0, 2, 3);
  RenderMesh(&r, mesh.get(), {5, 6, 7}, 2, 3, ColorRed);
  ASSERT_EQ(r.calls[0].kind, Kind::kDrawMesh);
  EXPECT_EQ(r.calls[0].mesh, mesh.get());
  // Model (0, -1, 0) is world (1, 0, 0), scaled to (2, 0, 0); (0, 0, 1) is world (0, 1, 0).
  const znMatrix44& m = r.calls[0].matrix;
  znVector3 p = m.TransformPoint({0, -1, 0});
  EXPECT_NEAR(p.x, 7, 1e-5f);
  EXPECT_NEAR(p.y, 6, 1e-5f);
  EXPECT_NEAR(p.z, 7, 1e-5f);
  p = m.TransformPoint({0, 0, 1});
  EXPECT_NEAR(p.y, 9, 1e-5f);

  auto tris = r.Of(Kind::kTriangleTex);
  ASSERT_EQ(tris.size(), 1u);
  ExpectCornerAt(tris[0].v[0], 7, 6, 7);
  ExpectCornerAt(tris[0].v[1], 5, 9, 7);
  EXPECT_EQ(tris[0].v[0].color, ColorRed);

  // A turn about y moves x into z and leaves heights alone.
  RecordingRenderer turned;
  RenderMesh(&turned, mesh.get(), {0, 0, 0}, kPi / 2, 1, 1);
  p = turned.calls[0].matrix.TransformPoint({0, -1, 0});
  EXPECT_NEAR(p.x, 0, 1e-5f);
  // Only the size of z is checked, which leaves the direction of the turn open.
  EXPECT_NEAR(std::abs(p.z), 1, 1e-5f);
}

TEST_F(ResourceDraw, MeasuringAndHighlightingRenderersSeeMeshTriangles) {
  std::unique_ptr<ZNMesh> mesh = OneTriangleMesh();
  ASSERT_TRUE(mesh);
  RecordingRenderer base;
  HighlightRenderer h(&base, ColorRed, 1);
  // An overlay has to lie on a triangle, so the highlight takes the mesh apart and sends its
  // triangle and the overlay to base.
  h.DrawMesh(mesh.get(), znMatrix44());
  EXPECT_EQ(base.Count(Kind::kTriangleTex), 1u);
  EXPECT_EQ(base.Count(Kind::kOverlayTriangle), 1u);

  CalcdistRenderer d;
  d.InitCalculation({5, 0}, 0);
  // Distance is measured in x and y. There the corners are (1, 0), (0, 1) and (0, 0), so the
  // nearest to (5, 0) is 4 away.
  d.DrawMesh(mesh.get(), znMatrix44::ModelToWorld());
  EXPECT_NEAR(d.GetDistance(), 4, 1e-5f);  // nearest corner (1, 0)
}

}  // namespace
}  // namespace Zarnith
