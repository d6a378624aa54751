#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/renderer.h"

namespace Zarnith {

// A renderer that keeps every call in order, for tests of anything that draws. Settings read
// back what was set (or what a test put into `u32_values` / `f32_values`), 0 otherwise.
class RecordingRenderer : public Renderer {
 public:
  enum class Kind {
    kTriangle, kLine, kTriangleTex, kParticleTriangle, kOverlayTriangle,
    kSetTexture, kSetParticleTexture, kDrawMesh, kSetCamera, kBeginFrame, kEndFrame, kFlush,
    kSetU32, kSetF32, kResize, kDebugPrint, kDebugClear,
  };
  struct Call {
    Kind kind = Kind::kTriangle;
    // Primitive corners; coloured vertices come with u = v = 0.
    std::vector<VertexCT> v;
    // Texture id, setting key or width.
    uint32_t id = 0;
    // Setting value or height.
    uint32_t value = 0;
    float fvalue = 0;
    ZNMesh* mesh = nullptr;
    znMatrix44 matrix;
    std::string text;
  };

  std::vector<Call> calls;
  std::map<uint32_t, uint32_t> u32_values;
  std::map<uint32_t, float> f32_values;
  CameraInfo camera;

  std::vector<Call> Of(Kind kind) const;
  size_t Count(Kind kind) const;
  void Clear() { calls.clear(); }

  void DebugPrint(const char* text, VIColor color) override;
  void DebugClear() override;
  void SetCamera(const CameraInfo& cam) override;
  CameraInfo GetCamera() override { return camera; }
  ZNBOOL BeginFrame() override;
  ZNBOOL EndFrame() override;
  void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void Line(const VertexC& a, const VertexC& b) override;
  void DrawMesh(ZNMesh* mesh, const znMatrix44& m) override;
  void SetTexture(uint32_t texture_id) override;
  void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void SetParticleTexture(uint32_t texture_id) override;
  void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) override;
  void OverlayTriangle(const VertexC& a, const VertexC& b, const VertexC& c) override;
  void Flush() override;
  ZNTexture* LoadResource(const char*, FileSystem*) override { return nullptr; }
  void Resize(uint32_t width, uint32_t height) override;
  void SetU32(uint32_t key, uint32_t value) override;
  void SetF32(uint32_t key, float value) override;
  uint32_t GetU32(uint32_t key) override;
  float GetF32(uint32_t key) override;

 private:
  Call& Add(Kind kind);
};

VertexCT ToVertexCT(const VertexC& v);

}  // namespace Zarnith
