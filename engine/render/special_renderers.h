#pragma once
// Renderers that take the ordinary drawing calls for other ends than the screen: decorators
// that move or recolour what passes through, measurers, a recorder and an OBJ exporter.
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/render/renderer.h"

namespace Zarnith {

class IRenderable;
class ObjWriter;

// Frame, camera, setting and debug calls stop the program; so do overlay triangles unless a
// subclass takes them.
class SpecialRenderer : public Renderer {
 public:
  void DebugPrint(const char* text, VIColor color) override;
  void DebugClear() override;
  ZNBOOL BeginFrame() override;
  ZNBOOL EndFrame() override;
  ZNTexture* LoadResource(const char* path, FileSystem* fs) override;
  void Resize(uint32_t width, uint32_t height) override;
  void SetCamera(const CameraInfo& cam) override;
  void SetF32(uint32_t key, float value) override;
  void SetU32(uint32_t key, uint32_t value) override;
  void OverlayTriangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
};

// Passes everything on to a wrapped renderer (not owned).
class DecoratorRenderer : public SpecialRenderer {
 public:
  explicit DecoratorRenderer(Renderer* base) : base_(base) {}
  void SetBase(Renderer* base) { base_ = base; }
  Renderer* GetBase() const { return base_; }

  CameraInfo GetCamera() override { return base_->GetCamera(); }
  void SetTexture(uint32_t id) override { base_->SetTexture(id); }
  void SetParticleTexture(uint32_t id) override { base_->SetParticleTexture(id); }
  void Flush() override { base_->Flush(); }
  uint32_t GetU32(uint32_t key) override { return base_->GetU32(key); }
  float GetF32(uint32_t key) override { return base_->GetF32(key); }
  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override { base_->Triangle(a, b, c); }
  void Line(const VertexC& a, const VertexC& b) override { base_->Line(a, b); }
  void DrawMesh(ZNMesh* mesh, const znMatrix44& m) override { base_->DrawMesh(mesh, m); }
  void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) override {
    base_->TriangleTex(a, b, c);
  }
  void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) override {
    base_->ParticleTriangle(a, b, c);
  }

 protected:
  Renderer* base_;
};

// Moves every vertex by an affine transform (x, y only); meshes pass untransformed.
class TransformRenderer : public DecoratorRenderer {
 public:
  TransformRenderer(Renderer* base, const znAffineTransform2& t);

  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void Line(const VertexC& a, const VertexC& b) override;
  void OverlayTriangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  // World units per pixel in the transformed space for key 1.
  float GetF32(uint32_t key) override;

 private:
  znAffineTransform2 t_;
  float scale_;
};

// Draws everything and tints it: filled shapes get an overlay lifted by `lift` in the colour
// at alpha 100, lines are drawn in the colour.
class HighlightRenderer : public DecoratorRenderer {
 public:
  HighlightRenderer(Renderer* base, VIColor color, float lift);

  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void Line(const VertexC& a, const VertexC& b) override;
  void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  // Through the mesh's own triangles, so they are tinted too.
  void DrawMesh(ZNMesh* mesh, const znMatrix44& m) override;

 protected:
  VIColor color_;
  float lift_;
  VIColor overlay_;
};

// Transforms and marks: filled shapes get a lifted particle triangle in the colour.
class HighlightTransformRenderer : public HighlightRenderer {
 public:
  HighlightTransformRenderer(Renderer* base, VIColor color, const znAffineTransform2& t, float lift);

  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void Line(const VertexC& a, const VertexC& b) override;
  void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  // Reports the outline view.
  uint32_t GetU32(uint32_t key) override;

 private:
  void Mark(const VertexC& a, const VertexC& b, const VertexC& c);

  znAffineTransform2 t_;
  float mark_lift_;
};

// Measures the distance from a point to whatever is drawn (for picking).
class CalcdistRenderer : public SpecialRenderer {
 public:
  CalcdistRenderer() = default;
  // The reference renderer answers settings and camera and decides the perspective correction.
  void SetReferenceRenderer(Renderer* ref) { ref_ = ref; }
  void InitCalculation(const znVector2& p, float inside_value);
  float GetDistance() const { return dist_; }
  // Mean z of the vertices drawn, 0 when none was.
  float GetAvgZ() const { return count_ == 0 ? 0 : z_sum_ / count_; }

  CameraInfo GetCamera() override;
  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void Line(const VertexC& a, const VertexC& b) override;
  void DrawMesh(ZNMesh* mesh, const znMatrix44& m) override;
  void SetTexture(uint32_t) override {}
  void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void SetParticleTexture(uint32_t) override {}
  void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void Flush() override {}
  uint32_t GetU32(uint32_t key) override { return ref_ ? ref_->GetU32(key) : 0; }
  float GetF32(uint32_t key) override { return ref_ ? ref_->GetF32(key) : 0; }

 private:
  znVector2 Project(float x, float y, float z) const;
  void AddTriangle(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz);

  znVector2 p_;
  float inside_ = 0;
  float dist_ = 1e38f;
  int count_ = 0;
  float z_sum_ = 0;
  Renderer* ref_ = nullptr;
  bool perspective_ = false;
  float cx_ = 0, cy_ = 0, eye_ = 0;
};

// Measures the box (and z range) of whatever is drawn; meshes do not count.
class CalcAABBRenderer : public SpecialRenderer {
 public:
  explicit CalcAABBRenderer(Renderer* reference) : ref_(reference) {}
  AABB2 GetAABB() const { return box_; }
  std::pair<float, float> GetZRange() const { return z_range_; }

  CameraInfo GetCamera() override;
  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void Line(const VertexC& a, const VertexC& b) override;
  void DrawMesh(ZNMesh*, const znMatrix44&) override {}
  void SetTexture(uint32_t) override {}
  void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void SetParticleTexture(uint32_t) override {}
  void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void Flush() override {}
  uint32_t GetU32(uint32_t key) override { return ref_ ? ref_->GetU32(key) : 1; }
  float GetF32(uint32_t key) override { return ref_ ? ref_->GetF32(key) : 1.0f; }

 private:
  void Grow(float x, float y, float z);

  Renderer* ref_;
  AABB2 box_ = AABB2::Empty();
  std::pair<float, float> z_range_{znInfinity, -znInfinity};
};

// Records coloured lines, triangles and whole objects to replay them later.
class SimpleDeferredRenderer : public SpecialRenderer {
 public:
  void DrawObject(IRenderable* obj) { objects_.push_back(obj); }
  // Lines, then triangles through `prims`, then every object's Render with `objects`.
  void Render(Renderer* prims, Renderer* objects);
  void Clear();
  const znAffineTransform2& GetAffineTransform() const { return transform_; }
  void SetAffineTransform(const znAffineTransform2& t) { transform_ = t; }

  void Line(const VertexC& a, const VertexC& b) override;
  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void TriangleTex(const VertexCT&, const VertexCT&, const VertexCT&) override;
  void DrawMesh(ZNMesh*, const znMatrix44&) override;
  void Flush() override;
  uint32_t GetU32(uint32_t) override;
  float GetF32(uint32_t) override;
  void ParticleTriangle(const VertexCT&, const VertexCT&, const VertexCT&) override;
  CameraInfo GetCamera() override;
  void SetTexture(uint32_t) override;
  void SetParticleTexture(uint32_t) override;

 private:
  std::vector<VertexC> lines_;
  std::vector<VertexC> triangles_;
  std::vector<IRenderable*> objects_;
  znAffineTransform2 transform_;
};

// Turns every coloured triangle into an OBJ face; nothing else may be drawn into it.
class WriteObjRenderer : public SpecialRenderer {
 public:
  explicit WriteObjRenderer(ObjWriter* writer) : writer_(writer) {}

  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void Line(const VertexC&, const VertexC&) override;
  void TriangleTex(const VertexCT&, const VertexCT&, const VertexCT&) override;
  void DrawMesh(ZNMesh*, const znMatrix44&) override;
  void SetTexture(uint32_t) override;
  void Flush() override;
  uint32_t GetU32(uint32_t) override;
  float GetF32(uint32_t) override;
  void ParticleTriangle(const VertexCT&, const VertexCT&, const VertexCT&) override;
  CameraInfo GetCamera() override;
  void SetParticleTexture(uint32_t) override;

 private:
  ObjWriter* writer_;
};

}  // namespace Zarnith
