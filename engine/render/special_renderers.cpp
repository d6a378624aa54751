/*
 * Implements renderers that receive ordinary drawing calls and do something else with them. The
 * decorators change vertices and forward them to base_, the measurers fold them into a distance or
 * a box, and the last two store them or pass them to an ObjWriter. Calls that a class cannot serve
 * end in ZN_FAIL. A distance measurement starts with InitCalculation, then takes the drawing, and
 * only then is the result read. The recorder keeps its contents across Render until Clear is
 * called.
 */
#include "engine/render/special_renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"
#include "engine/math/geometry.h"
#include "engine/render/draw.h"
#include "engine/render/obj_writer.h"
#include "engine/render/renderable.h"
#include "engine/resource/mesh.h"
#include "engine/util/mathutil.h"

namespace Zarnith {

namespace {

// Being noreturn, these helpers let overrides with a return value, such as BeginFrame, end without
// a return statement.
[[noreturn]] void NotToBeCalled() { ZN_FAIL("!\"this method is not supposed to be called\""); }
[[noreturn]] void MethodNotSupported() { ZN_FAIL("!\"method is not supported\""); }
[[noreturn]] void NotSupported() { ZN_FAIL("!\"not supported\""); }

// Works for both vertex types. The vertex is taken by value, so the caller's copy stays as it was,
// and z, colour and any texture coordinates are kept.
template <class V>
V Moved(const znAffineTransform2& t, V v) {
  znVector2 p = t.Apply(znVector2(v.x, v.y));
  v.x = p.x;
  v.y = p.y;
  return v;
}

VertexC Recoloured(VertexC v, VIColor c, float lift) {
  v.color = c;
  v.z += lift;
  return v;
}

VertexCT AsParticle(const VertexC& v, VIColor c, float lift, float u, float tv) {
  return VertexCT{v.x, v.y, v.z + lift, c, u, tv};
}

// Drops the texture coordinates so that a textured vertex can go to calls that take a VertexC.
VertexC Plain(const VertexCT& v) { return VertexC{v.x, v.y, v.z, v.color}; }

}  // namespace

// ---- SpecialRenderer ------------------------------------------------------------------------

void SpecialRenderer::DebugPrint(const char*, VIColor) { NotToBeCalled(); }
void SpecialRenderer::DebugClear() { NotToBeCalled(); }
ZNBOOL SpecialRenderer::BeginFrame() { NotToBeCalled(); }
ZNBOOL SpecialRenderer::EndFrame() { NotToBeCalled(); }
ZNTexture* SpecialRenderer::LoadResource(const char*, FileSystem*) { NotToBeCalled(); }
void SpecialRenderer::Resize(uint32_t, uint32_t) { NotToBeCalled(); }
void SpecialRenderer::SetCamera(const CameraInfo&) { NotToBeCalled(); }
void SpecialRenderer::SetF32(uint32_t, float) { NotToBeCalled(); }
void SpecialRenderer::SetU32(uint32_t, uint32_t) { NotToBeCalled(); }
// HighlightRenderer sends its tint to this method of its base, so a base that does not override
// it, such as another HighlightRenderer, stops the program on the first filled triangle.
void SpecialRenderer::OverlayTriangle(const VertexC&, const VertexC&, const VertexC&) {
  ZN_FAIL("!\"unsupported method\"");
}

// ---- TransformRenderer ----------------------------------------------------------------------

TransformRenderer::TransformRenderer(Renderer* base, const znAffineTransform2& t)
    : DecoratorRenderer(base), t_(t), scale_(GetScaleFromAT(t)) {}

void TransformRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  base_->Triangle(Moved(t_, a), Moved(t_, b), Moved(t_, c));
}

void TransformRenderer::Line(const VertexC& a, const VertexC& b) { base_->Line(Moved(t_, a), Moved(t_, b)); }

void TransformRenderer::OverlayTriangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  base_->OverlayTriangle(Moved(t_, a), Moved(t_, b), Moved(t_, c));
}

void TransformRenderer::TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  base_->TriangleTex(Moved(t_, a), Moved(t_, b), Moved(t_, c));
}

void TransformRenderer::ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  base_->ParticleTriangle(Moved(t_, a), Moved(t_, b), Moved(t_, c));
}

float TransformRenderer::GetF32(uint32_t key) {
  float v = base_->GetF32(key);
  // One local unit covers scale_ base units, so with 0.1 units per pixel below and a scale of 2
  // the answer is 0.05. Other keys pass unchanged.
  return key == kRKeyUnitsPerPixel ? v / scale_ : v;
}

// ---- HighlightRenderer ----------------------------------------------------------------------

HighlightRenderer::HighlightRenderer(Renderer* base, VIColor color, float lift)
    : DecoratorRenderer(base), color_(color), lift_(lift), overlay_(ColorSetAlpha(color, 100)) {}

void HighlightRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  base_->Triangle(a, b, c);
  // The shape itself keeps its colours and height; only the second copy is lifted and takes the
  // translucent colour.
  base_->OverlayTriangle(Recoloured(a, overlay_, lift_), Recoloured(b, overlay_, lift_),
                         Recoloured(c, overlay_, lift_));
}

void HighlightRenderer::TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  base_->TriangleTex(a, b, c);
  // The tint carries no texture coordinates, so it covers the whole triangle even where the
  // texture is transparent.
  base_->OverlayTriangle(Recoloured(Plain(a), overlay_, lift_), Recoloured(Plain(b), overlay_, lift_),
                         Recoloured(Plain(c), overlay_, lift_));
}

void HighlightRenderer::Line(const VertexC& a, const VertexC& b) {
  // A line is replaced rather than drawn twice, and takes the full colour, not the alpha 100 one.
  base_->Line(Recoloured(a, color_, lift_), Recoloured(b, color_, lift_));
}

void HighlightRenderer::ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  base_->ParticleTriangle(a, b, c);
  // Particles get an outline instead of a filled tint: three lines in the full colour at the
  // particle's own z.
  VertexC pa = Recoloured(Plain(a), color_, 0), pb = Recoloured(Plain(b), color_, 0),
          pc = Recoloured(Plain(c), color_, 0);
  base_->Line(pa, pb);
  base_->Line(pb, pc);
  base_->Line(pc, pa);
}

// Passing `this` instead of base_ brings the mesh's triangles back through the overrides here. In
// HighlightTransformRenderer they reach that class's overrides, so mesh vertices are also moved by
// t_, which TransformRenderer does not do.
void HighlightRenderer::DrawMesh(ZNMesh* mesh, const znMatrix44& m) { RenderMesh(this, mesh, m, ColorWhite); }

// ---- HighlightTransformRenderer -------------------------------------------------------------

HighlightTransformRenderer::HighlightTransformRenderer(Renderer* base, VIColor color, const znAffineTransform2& t,
                                                       float lift)
    : HighlightRenderer(base, color, 11.0f), t_(t), mark_lift_(lift) {}

// Expects vertices already moved by t_. The lift comes from mark_lift_, not the inherited lift_.
// No particle texture is set here, so the mark uses whichever one the base has current.
void HighlightTransformRenderer::Mark(const VertexC& a, const VertexC& b, const VertexC& c) {
  base_->ParticleTriangle(AsParticle(a, color_, mark_lift_, 0, 0), AsParticle(b, color_, mark_lift_, 1, 0),
                          AsParticle(c, color_, mark_lift_, 1, 1));
}

void HighlightTransformRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  // Moving the corners once and using them for both calls keeps the mark exactly over the shape.
  VertexC ta = Moved(t_, a), tb = Moved(t_, b), tc = Moved(t_, c);
  base_->Triangle(ta, tb, tc);
  Mark(ta, tb, tc);
}

void HighlightTransformRenderer::TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  VertexCT ta = Moved(t_, a), tb = Moved(t_, b), tc = Moved(t_, c);
  base_->TriangleTex(ta, tb, tc);
  Mark(Plain(ta), Plain(tb), Plain(tc));
}

void HighlightTransformRenderer::Line(const VertexC& a, const VertexC& b) {
  base_->Line(Recoloured(Moved(t_, a), color_, 0), Recoloured(Moved(t_, b), color_, 0));
}

void HighlightTransformRenderer::ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  base_->ParticleTriangle(a, b, c);
}

uint32_t HighlightTransformRenderer::GetU32(uint32_t key) {
  uint32_t v = base_->GetU32(key);
  // Only the flags word changes: 1 (debug) is reported as 3 (debug and outline). The base's own
  // setting is untouched.
  return key == kRKeyFlags ? v | kRenderFlagOutline : v;
}

// ---- CalcdistRenderer -----------------------------------------------------------------------

void CalcdistRenderer::InitCalculation(const znVector2& p, float inside_value) {
  // Everything from an earlier measurement is reset here, so one object can serve many picks. A
  // distance still at 1e38 afterwards means that nothing nearer was drawn.
  p_ = p;
  inside_ = inside_value;
  dist_ = 1e38f;
  count_ = 0;
  z_sum_ = 0;
  perspective_ = false;
  if (ref_) {
    // The camera is copied once per measurement, so a later camera change has no effect until the
    // next call. Without a reference renderer the projection stays flat.
    CameraInfo cam = ref_->GetCamera();
    perspective_ = cam.perspective;
    cx_ = cam.x;
    cy_ = cam.y;
    eye_ = cam.eye_dist;
  }
}

CameraInfo CalcdistRenderer::GetCamera() { return ref_ ? ref_->GetCamera() : CameraInfo(); }

znVector2 CalcdistRenderer::Project(float x, float y, float z) const {
  if (!perspective_) return znVector2(x, y);
  // Slides the point along the line from the eye to the plane z = 0, where p_ is compared. With
  // the eye at 10 and z at 5, k is 2, so a point 3 right of the camera lands 6 right. At z = 0
  // nothing moves. This relies on z being below eye_.
  float k = eye_ / (eye_ - z);
  return znVector2((x - cx_) * k + cx_, (y - cy_) * k + cy_);
}

void CalcdistRenderer::AddTriangle(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
                                   float cz) {
  // Counts vertices, not shapes, so a corner shared by two triangles weighs twice in the mean z. A
  // triangle at z 1, 2, 3 and a line at 4, 5 give 15 / 5 = 3.
  count_ += 3;
  z_sum_ += az + bz + cz;
  dist_ = std::min(dist_, zngDistTrianglePoint(Project(ax, ay, az), Project(bx, by, bz), Project(cx, cy, cz), p_,
                                               inside_));
}

void CalcdistRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  AddTriangle(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

void CalcdistRenderer::TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  AddTriangle(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

void CalcdistRenderer::ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  AddTriangle(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

void CalcdistRenderer::Line(const VertexC& a, const VertexC& b) {
  count_ += 2;
  z_sum_ += a.z + b.z;
  // The smallest distance over all shapes is kept. A segment has no interior, so inside_ plays no
  // part here.
  dist_ = std::min(dist_, zngDistSegPoint(Project(a.x, a.y, a.z), Project(b.x, b.y, b.z), p_));
}

// The mesh is drawn into this object, so its triangles are measured like any others.
void CalcdistRenderer::DrawMesh(ZNMesh* mesh, const znMatrix44& m) { RenderMesh(this, mesh, m, ColorWhite); }

// ---- CalcAABBRenderer -----------------------------------------------------------------------

CameraInfo CalcAABBRenderer::GetCamera() { return ref_ ? ref_->GetCamera() : CameraInfo(); }

void CalcAABBRenderer::Grow(float x, float y, float z) {
  // Takes x and y as given, without the perspective correction that CalcdistRenderer applies.
  box_.Add(znVector2(x, y));
  // The range starts inverted, at plus and minus infinity, so the first vertex sets both ends, and
  // it stays inverted if nothing is drawn. A NaN z leaves it unchanged, because comparisons with
  // NaN are false and the old value is the first argument.
  z_range_.first = std::min(z_range_.first, z);
  z_range_.second = std::max(z_range_.second, z);
}

void CalcAABBRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  for (const VertexC* v : {&a, &b, &c}) Grow(v->x, v->y, v->z);
}

void CalcAABBRenderer::Line(const VertexC& a, const VertexC& b) {
  for (const VertexC* v : {&a, &b}) Grow(v->x, v->y, v->z);
}

void CalcAABBRenderer::TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  for (const VertexCT* v : {&a, &b, &c}) Grow(v->x, v->y, v->z);
}

void CalcAABBRenderer::ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  TriangleTex(a, b, c);
}

// ---- SimpleDeferredRenderer -----------------------------------------------------------------

void SimpleDeferredRenderer::Line(const VertexC& a, const VertexC& b) { lines_.insert(lines_.end(), {a, b}); }

void SimpleDeferredRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  // Vertices are stored flat, three per triangle and two per line, and Render depends on that
  // grouping.
  triangles_.insert(triangles_.end(), {a, b, c});
}

void SimpleDeferredRenderer::Render(Renderer* prims, Renderer* objects) {
  // Adding to i, rather than subtracting from the unsigned size, keeps the bound right for an
  // empty list.
  for (size_t i = 0; i + 1 < lines_.size(); i += 2) prims->Line(lines_[i], lines_[i + 1]);
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3)
    prims->Triangle(triangles_[i], triangles_[i + 1], triangles_[i + 2]);
  // Objects were recorded as bare pointers, so each must still be alive here. transform_ is not
  // applied; a caller that wants it reads it with GetAffineTransform.
  for (IRenderable* obj : objects_) obj->Render(objects);
}

void SimpleDeferredRenderer::Clear() {
  // Forgets the objects without deleting them, and leaves transform_ as it was set.
  lines_.clear();
  triangles_.clear();
  objects_.clear();
}

void SimpleDeferredRenderer::TriangleTex(const VertexCT&, const VertexCT&, const VertexCT&) { MethodNotSupported(); }
void SimpleDeferredRenderer::DrawMesh(ZNMesh*, const znMatrix44&) { MethodNotSupported(); }
void SimpleDeferredRenderer::Flush() { MethodNotSupported(); }
// An object that asks for flags or scale while drawing cannot be recorded through its primitives;
// DrawObject defers its whole Render instead.
uint32_t SimpleDeferredRenderer::GetU32(uint32_t) { MethodNotSupported(); }
float SimpleDeferredRenderer::GetF32(uint32_t) { MethodNotSupported(); }
void SimpleDeferredRenderer::ParticleTriangle(const VertexCT&, const VertexCT&, const VertexCT&) {
  MethodNotSupported();
}
CameraInfo SimpleDeferredRenderer::GetCamera() { NotSupported(); }
void SimpleDeferredRenderer::SetTexture(uint32_t) { NotSupported(); }
void SimpleDeferredRenderer::SetParticleTexture(uint32_t) { NotSupported(); }

// ---- WriteObjRenderer -----------------------------------------------------------------------

void WriteObjRenderer::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  // A face has one material, so the first corner's colour stands for the whole triangle and those
  // of b and c are dropped. Writing the files is left to whoever calls Save on the writer.
  writer_->AddTriangle(znVector3(a.x, a.y, a.z), znVector3(b.x, b.y, b.z), znVector3(c.x, c.y, c.z), a.color);
}

void WriteObjRenderer::Line(const VertexC&, const VertexC&) { MethodNotSupported(); }
void WriteObjRenderer::TriangleTex(const VertexCT&, const VertexCT&, const VertexCT&) { MethodNotSupported(); }
void WriteObjRenderer::DrawMesh(ZNMesh*, const znMatrix44&) { MethodNotSupported(); }
void WriteObjRenderer::SetTexture(uint32_t) { MethodNotSupported(); }
void WriteObjRenderer::Flush() { MethodNotSupported(); }
// Settings have no answer here, so whatever draws into the exporter must do so without querying
// them.
uint32_t WriteObjRenderer::GetU32(uint32_t) { MethodNotSupported(); }
float WriteObjRenderer::GetF32(uint32_t) { MethodNotSupported(); }
void WriteObjRenderer::ParticleTriangle(const VertexCT&, const VertexCT&, const VertexCT&) { MethodNotSupported(); }
CameraInfo WriteObjRenderer::GetCamera() { NotSupported(); }
void WriteObjRenderer::SetParticleTexture(uint32_t) { NotSupported(); }

}  // namespace Zarnith
