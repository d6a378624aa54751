// Feeds arbitrary bytes to one geometry reader, chosen at build time: ZN_FUZZ_GEOMETRY is
// ZNMesh, ZNAnimMesh or ZNWire. A malformed file must give null, never crash or run away.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/tokens.h"

namespace {

// Draws nothing; lets a loaded resource walk all its indices once.
class NullRenderer : public Zarnith::Renderer {
 public:
  void DebugPrint(const char*, Zarnith::VIColor) override {}
  void DebugClear() override {}
  void SetCamera(const Zarnith::CameraInfo&) override {}
  Zarnith::CameraInfo GetCamera() override { return {}; }
  Zarnith::ZNBOOL BeginFrame() override { return 1; }
  Zarnith::ZNBOOL EndFrame() override { return 1; }
  void Triangle(const Zarnith::VertexC&, const Zarnith::VertexC&, const Zarnith::VertexC&) override {}
  void Line(const Zarnith::VertexC&, const Zarnith::VertexC&) override {}
  void DrawMesh(Zarnith::ZNMesh*, const Zarnith::znMatrix44&) override {}
  void SetTexture(uint32_t) override {}
  void TriangleTex(const Zarnith::VertexCT&, const Zarnith::VertexCT&, const Zarnith::VertexCT&) override {}
  void SetParticleTexture(uint32_t) override {}
  void ParticleTriangle(const Zarnith::VertexCT&, const Zarnith::VertexCT&, const Zarnith::VertexCT&) override {}
  void OverlayTriangle(const Zarnith::VertexC&, const Zarnith::VertexC&, const Zarnith::VertexC&) override {}
  void Flush() override {}
  Zarnith::ZNTexture* LoadResource(const char*, Zarnith::FileSystem*) override { return nullptr; }
  void Resize(uint32_t, uint32_t) override {}
  void SetU32(uint32_t, uint32_t) override {}
  void SetF32(uint32_t, float) override {}
  uint32_t GetU32(uint32_t) override { return 0; }
  float GetF32(uint32_t) override { return 0; }
};

[[maybe_unused]] void Draw(Zarnith::ZNMesh* m, NullRenderer& r) { Zarnith::RenderMesh(&r, m, Zarnith::znMatrix44(), Zarnith::VIColor()); }
[[maybe_unused]] void Draw(Zarnith::ZNAnimMesh* m, NullRenderer& r) { Zarnith::RenderAMesh(&r, m, Zarnith::znMatrix44(), 1, -2.5f); }
[[maybe_unused]] void Draw(Zarnith::ZNWire* m, NullRenderer& r) { Zarnith::RenderWire(&r, m, Zarnith::znVector3(), Zarnith::VIColor()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    Zarnith::TokenReader in(data, size);
    std::unique_ptr<Zarnith::ZN_FUZZ_GEOMETRY> res(Zarnith::ZN_FUZZ_GEOMETRY::Create(in));
    NullRenderer r;
    if (res) Draw(res.get(), r);
  }
  // Texture names register ids; start each input from an empty manager.
  Zarnith::ResourceManager::ResetInstanceForTests();
  return 0;
}
