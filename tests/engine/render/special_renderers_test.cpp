/*
 * Checks renderers that take the place of a real one: some pass primitives on moved or tinted,
 * some only measure them, one stores them for later and one turns triangles into model faces. A
 * test draws into such a renderer, then reads either the calls that reached a RecordingRenderer or
 * the result it gathered. Indexes into the recorded calls follow the drawing order and count the
 * extra calls a renderer adds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/obj_writer.h"
#include "engine/render/renderable.h"
#include "engine/render/special_renderers.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {
namespace {

using Kind = RecordingRenderer::Kind;

VertexC VC(float x, float y, float z, VIColor c = ColorGreen) { return VertexC{x, y, z, c}; }
// The default u and v differ, so swapped coordinates would show.
VertexCT VCT(float x, float y, float z, float u = 0.25f, float v = 0.75f) {
  return VertexCT{x, y, z, ColorGreen, u, v};
}

void ExpectVertexAt(const VertexCT& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// Sends (x, y) to (2x + 1, 2y), so (1, 1) becomes (3, 2); depth is not part of it.
const znAffineTransform2 kDoubleAndShift(znMatrix22(2, 0, 0, 2), 1, 0);

TEST(TransformRenderer, MovesEveryPrimitiveButMeshes) {
  RecordingRenderer base;
  base.f32_values[1] = 0.5f;
  base.f32_values[4] = 60;
  TransformRenderer t(&base, kDoubleAndShift);
  t.Line(VC(0, 0, 5), VC(1, 1, 5));
  t.Triangle(VC(0, 0, 1), VC(1, 0, 1), VC(0, 1, 1));
  t.OverlayTriangle(VC(0, 0, 1), VC(1, 0, 1), VC(0, 1, 1));
  t.TriangleTex(VCT(1, 1, 2), VCT(1, 1, 2), VCT(1, 1, 2));
  t.ParticleTriangle(VCT(1, 1, 2), VCT(1, 1, 2), VCT(1, 1, 2));
  znMatrix44 m = znMatrix44::Translate({1, 2, 3});
  t.DrawMesh(nullptr, m);
  t.SetTexture(9);

  ASSERT_EQ(base.calls.size(), 7u);
  ExpectVertexAt(base.calls[0].v[0], 1, 0, 5);
  ExpectVertexAt(base.calls[0].v[1], 3, 2, 5);
  ExpectVertexAt(base.calls[1].v[2], 1, 2, 1);
  EXPECT_EQ(base.calls[2].kind, Kind::kOverlayTriangle);
  ExpectVertexAt(base.calls[2].v[1], 3, 0, 1);
  for (int i : {3, 4}) {
    ExpectVertexAt(base.calls[i].v[0], 3, 2, 2);
    EXPECT_EQ(base.calls[i].v[0].u, 0.25f);
    EXPECT_EQ(base.calls[i].v[0].v, 0.75f);
    EXPECT_EQ(base.calls[i].v[0].color, ColorGreen);
  }
  // Element 13 is the y shift of the matrix. It keeps the 2 from Translate, which the transform
  // would have doubled to 4, so mesh matrices pass unchanged.
  EXPECT_EQ(base.calls[5].matrix.m[13], 2);
  EXPECT_EQ(base.calls[6].id, 9u);
  // Lengths are doubled on their way to base, so one pixel covers half as many of the caller's
  // units: 0.5 / 2 = 0.25. The frame rate is no length and passes as it is.
  EXPECT_FLOAT_EQ(t.GetF32(kRKeyUnitsPerPixel), 0.25f);
  EXPECT_FLOAT_EQ(t.GetF32(kRKeyFps), 60);
}

TEST(HighlightRenderer, TintsWhatPassesThrough) {
  RecordingRenderer base;
  HighlightRenderer h(&base, ColorRed, 0.5f);
  h.Triangle(VC(0, 0, 1), VC(1, 0, 1), VC(0, 1, 1));
  h.TriangleTex(VCT(0, 0, 2), VCT(1, 0, 2), VCT(0, 1, 2));
  h.Line(VC(0, 0, 3), VC(1, 0, 3));
  h.ParticleTriangle(VCT(0, 0, 4), VCT(1, 0, 4), VCT(0, 1, 4));

  std::vector<Kind> kinds;
  for (const auto& c : base.calls) kinds.push_back(c.kind);
  // A filled shape is followed at once by its overlay, a line is itself recoloured, and a particle
  // is followed by three lines around it. Four draw calls thus become nine.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kTriangle, Kind::kOverlayTriangle, Kind::kTriangleTex,
                                      Kind::kOverlayTriangle, Kind::kLine, Kind::kParticleTriangle, Kind::kLine,
                                      Kind::kLine, Kind::kLine}));
  const VIColor overlay{255, 0, 0, 100};
  EXPECT_EQ(base.calls[0].v[0].color, ColorGreen);
  EXPECT_EQ(base.calls[1].v[2].color, overlay);
  // The overlay is lifted by the 0.5 given to the constructor, from depth 1 to 1.5, so it does not
  // share the depth of the shape it covers.
  ExpectVertexAt(base.calls[1].v[2], 0, 1, 1.5f);
  ExpectVertexAt(base.calls[3].v[0], 0, 0, 2.5f);
  EXPECT_EQ(base.calls[4].v[0].color, ColorRed);
  ExpectVertexAt(base.calls[4].v[1], 1, 0, 3.5f);
  // The particle outline stays at the particle's depth.
  ExpectVertexAt(base.calls[8].v[0], 0, 1, 4);
  ExpectVertexAt(base.calls[8].v[1], 0, 0, 4);
  EXPECT_EQ(base.calls[8].v[0].color, ColorRed);
}

TEST(HighlightTransformRenderer, MarksFilledShapesWithLiftedParticles) {
  RecordingRenderer base;
  base.u32_values[1] = 1;
  HighlightTransformRenderer h(&base, ColorYellow, kDoubleAndShift, 2);
  h.Triangle(VC(0, 0, 1), VC(1, 0, 1), VC(0, 1, 1));
  h.Line(VC(0, 0, 3), VC(1, 0, 3));
  h.ParticleTriangle(VCT(1, 1, 4), VCT(1, 1, 4), VCT(1, 1, 4));

  ASSERT_EQ(base.calls.size(), 4u);
  ExpectVertexAt(base.calls[0].v[1], 3, 0, 1);
  EXPECT_EQ(base.calls[1].kind, Kind::kParticleTriangle);
  const auto& mark = base.calls[1].v;
  // The corner (1, 0, 1) is moved to x = 3 and lifted by 2 to depth 3. The triangle came without
  // texture coordinates, so the mark brings its own.
  ExpectVertexAt(mark[1], 3, 0, 3);
  EXPECT_EQ(mark[0].color, ColorYellow);
  EXPECT_EQ(mark[1].u, 1);
  EXPECT_EQ(mark[1].v, 0);
  EXPECT_EQ(mark[2].u, 1);
  EXPECT_EQ(mark[2].v, 1);
  // A line is moved and recoloured but not lifted: it keeps its depth of 3.
  ExpectVertexAt(base.calls[2].v[1], 3, 0, 3);
  EXPECT_EQ(base.calls[2].v[1].color, ColorYellow);
  ExpectVertexAt(base.calls[3].v[0], 1, 1, 4);  // particles pass unchanged
  EXPECT_EQ(h.GetU32(kRKeyFlags), uint32_t(kRenderFlagDebug | kRenderFlagOutline));
  EXPECT_EQ(h.GetU32(kRKeyViewportH), 0u);
}

TEST(SpecialRendererDeathTest, RefusedCalls) {
  RecordingRenderer base;
  HighlightRenderer h(&base, ColorRed, 1);
  // Each EXPECT_DEATH makes its call in a child process, so the same renderer can be used for the
  // next one.
  EXPECT_DEATH(h.OverlayTriangle(VC(0, 0, 0), VC(1, 0, 0), VC(0, 1, 0)), "!\"unsupported method\"");
  EXPECT_DEATH(h.BeginFrame(), "this method is not supposed to be called");
  EXPECT_DEATH(h.SetU32(kRKeyFlags, 1), "this method is not supposed to be called");
  SimpleDeferredRenderer d;
  EXPECT_DEATH(d.TriangleTex(VCT(0, 0, 0), VCT(0, 0, 0), VCT(0, 0, 0)), "!\"method is not supported\"");
  EXPECT_DEATH(d.GetCamera(), "!\"not supported\"");
  ObjWriter w;
  WriteObjRenderer o(&w);
  EXPECT_DEATH(o.Line(VC(0, 0, 0), VC(1, 0, 0)), "!\"method is not supported\"");
}

TEST(CalcdistRenderer, DistanceToWhatIsDrawn) {
  CalcdistRenderer c;
  c.InitCalculation({0.25f, 0.25f}, 0);
  // With nothing drawn the distance is a huge value that a real one can undercut, and the average
  // depth is 0 instead of a division by no vertices.
  EXPECT_EQ(c.GetDistance(), 1e38f);
  EXPECT_EQ(c.GetAvgZ(), 0);
  c.Triangle(VC(0, 0, 1), VC(1, 0, 1), VC(0, 1, 1));
  // The point lies inside the triangle, which counts as 0 and not as the 0.25 to the nearest edge.
  EXPECT_EQ(c.GetDistance(), 0);
  c.Line(VC(5, 0, 4), VC(5, 1, 4));
  // The mean runs over vertices and not over shapes: 11 / 5 = 2.2, where one vote per shape would
  // give 2.5.
  EXPECT_FLOAT_EQ(c.GetAvgZ(), (3 * 1 + 2 * 4) / 5.0f);

  // A new InitCalculation forgets the 0 found before; otherwise the distance could not rise to 3.
  c.InitCalculation({0, 3}, 0);
  c.Line(VC(-1, 0, 0), VC(1, 0, 0));
  EXPECT_FLOAT_EQ(c.GetDistance(), 3);
  EXPECT_EQ(c.GetU32(kRKeyFlags), 0u);
  EXPECT_EQ(c.GetCamera().size, 20);
}

TEST(CalcdistRenderer, PerspectiveReferenceProjectsVertices) {
  RecordingRenderer ref;
  ref.camera.perspective = true;
  ref.camera.eye_dist = 10;
  ref.camera.x = 1;
  CalcdistRenderer c;
  c.SetReferenceRenderer(&ref);
  c.InitCalculation({1, 0}, 0);
  // x' = (x - 1) * 10 / (10 - 5) + 1: a line at x = 2 in depth 5 appears at x = 3.
  c.Line(VC(2, -1, 5), VC(2, 1, 5));
  EXPECT_FLOAT_EQ(c.GetDistance(), 2);

  ref.camera.perspective = false;
  // The reference stays set, so the changed camera counts from this calculation on. Without
  // perspective the line stays at x = 2, which is 1 away.
  c.InitCalculation({1, 0}, 0);
  c.Line(VC(2, -1, 5), VC(2, 1, 5));
  EXPECT_FLOAT_EQ(c.GetDistance(), 1);
}

TEST(CalcAABBRenderer, BoxOfPrimitivesOnly) {
  CalcAABBRenderer c(nullptr);
  // A mesh leaves the box empty, so its extent has to come from elsewhere.
  c.DrawMesh(nullptr, znMatrix44());
  EXPECT_TRUE(c.GetAABB().IsEmpty());
  c.Line(VC(1, 2, 3), VC(-1, 0, 5));
  c.ParticleTriangle(VCT(0, 7, -2), VCT(0, 0, 0), VCT(0, 0, 0));
  EXPECT_EQ(c.GetAABB(), AABB2({-1, 0}, {1, 7}));
  EXPECT_EQ(c.GetZRange(), std::make_pair(-2.0f, 5.0f));
  EXPECT_EQ(c.GetU32(kRKeyFlags), 1u);
  EXPECT_EQ(c.GetF32(kRKeyUnitsPerPixel), 1.0f);
}

// Notes which renderer it was drawn with. It does not own the log, which must outlive it.
struct Logged : IRenderable {
  explicit Logged(std::vector<Renderer*>* l) : log(l) {}
  void Render(Renderer* r) override { log->push_back(r); }
  void RenderParticles(Renderer*) override {}
  AABB2 GetAABB() override { return {}; }
  std::pair<float, float> GetZRange() override { return {0, 0}; }
  float GetZOrder() override { return 0; }
  std::vector<Renderer*>* log;
};

TEST(SimpleDeferredRenderer, ReplaysLinesThenTrianglesThenObjects) {
  std::vector<Renderer*> drawn_with;
  Logged obj(&drawn_with);
  SimpleDeferredRenderer d;
  d.Triangle(VC(0, 0, 0), VC(1, 0, 0), VC(0, 1, 0));
  d.DrawObject(&obj);
  d.Line(VC(5, 5, 5), VC(6, 6, 6));
  d.Triangle(VC(2, 0, 0), VC(3, 0, 0), VC(2, 1, 0));
  RecordingRenderer prims, objects;
  // Primitives go to the first renderer, while stored objects draw themselves with the second. The
  // line comes out before the triangles although it was drawn between them, and the triangles keep
  // their own order.
  d.Render(&prims, &objects);
  ASSERT_EQ(prims.calls.size(), 3u);
  EXPECT_EQ(prims.calls[0].kind, Kind::kLine);
  ExpectVertexAt(prims.calls[0].v[1], 6, 6, 6);
  ExpectVertexAt(prims.calls[1].v[0], 0, 0, 0);
  ExpectVertexAt(prims.calls[2].v[0], 2, 0, 0);
  EXPECT_EQ(drawn_with, std::vector<Renderer*>{&objects});

  d.Clear();
  RecordingRenderer again;
  d.Render(&again, &again);
  EXPECT_TRUE(again.calls.empty());
}

TEST(WriteObjRenderer, TrianglesBecomeFacesInTheFirstVertexColour) {
  ObjWriter w;
  WriteObjRenderer o(&w);
  o.Triangle(VC(0, 0, 0, ColorRed), VC(1, 0, 0, ColorBlue), VC(0, 1, 0, ColorBlue));
  o.Triangle(VC(1, 0, 0, ColorBlue), VC(1, 1, 0, ColorRed), VC(0, 1, 0, ColorRed));
  ASSERT_EQ(w.Faces().size(), 2u);
  // Six corners share four positions. (0, 1, 0) is stored once although it is blue in one triangle
  // and red in the other.
  EXPECT_EQ(w.Vertices().size(), 4u);
  // Materials are numbered from 1 in the order the faces bring them: red from the first face, then
  // blue from the first corner of the second.
  EXPECT_EQ(w.GetMatId(ColorRed), 1u);
  EXPECT_EQ(w.Faces()[1].material, 2u);
}

}  // namespace
}  // namespace Zarnith
