#pragma once
#include <cstdint>
#include <functional>

#include "engine/math/matrix.h"
#include "engine/render/camera.h"
#include "engine/render/color.h"

namespace Zarnith {

class FileSystem;
class ZNMesh;
class ZNTexture;

using ZNBOOL = int;

struct VertexC {
  float x = 0, y = 0, z = 0;
  VIColor color;
};

struct VertexCT {
  float x = 0, y = 0, z = 0;
  VIColor color;
  float u = 0, v = 0;
};

// Setting keys (SetU32/GetU32/SetF32/GetF32); what a key means depends on the call.
enum RendererKey : uint32_t {
  kRKeyFlags = 1,          // U32: render flags word; F32 get: world units per pixel
  kRKeyDepthTest = 2,      // U32 set
  kRKeyWireframe = 3,      // U32 set
  kRKeyViewportH = 4,      // U32 get: viewport height; F32 get: frames per second
  kRKeyViewportW = 5,      // U32 get: viewport width; F32: display aspect
  kRKeyUnitsPerPixel = 1,  // F32 get
  kRKeyFps = 4,            // F32 get
  kRKeyAspect = 5,         // F32 set and get
};

// Bits of GetU32(kRKeyFlags).
enum RenderFlag : uint32_t {
  kRenderFlagDebug = 1,        // objects draw their debug shapes
  kRenderFlagOutline = 2,      // wireframe display
  kRenderFlagPerspective = 4,  // the current camera is a perspective one
};

// Per-step debug text.
class DebugRenderer {
 public:
  virtual void DebugPrint(const char* text, VIColor color) = 0;
  virtual void DebugClear() = 0;
  virtual ~DebugRenderer() = default;

  void SetEnabled(bool enabled) { debug_enabled_ = enabled; }
  bool IsEnabled() const { return debug_enabled_; }

 protected:
  bool debug_enabled_ = false;
};

// The one drawing interface every object renders through. Texture ids are resource ids of
// the texture class.
class Renderer : public DebugRenderer {
 public:
  virtual void SetCamera(const CameraInfo& cam) = 0;
  virtual CameraInfo GetCamera() = 0;
  virtual ZNBOOL BeginFrame() = 0;
  virtual ZNBOOL EndFrame() = 0;
  virtual void Triangle(const VertexC& a, const VertexC& b, const VertexC& c) = 0;
  virtual void Line(const VertexC& a, const VertexC& b) = 0;
  virtual void DrawMesh(ZNMesh* mesh, const znMatrix44& m) = 0;
  virtual void SetTexture(uint32_t texture_id) = 0;
  virtual void TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) = 0;
  virtual void SetParticleTexture(uint32_t texture_id) = 0;
  // Drawn after the ordinary geometry of a flush, without writing depth.
  virtual void ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) = 0;
  // Drawn last in a flush, without writing depth.
  virtual void OverlayTriangle(const VertexC& a, const VertexC& b, const VertexC& c) = 0;
  virtual void Flush() = 0;
  // Scenery that looks the same frame after frame: `draw` emits it through the renderer it is
  // given, and all of it is drawn before anything that follows (the renderer flushes after it).
  // `key` must change whenever what `draw` emits would change. A renderer may, instead of
  // calling `draw`, show the picture it kept of an earlier call with the same key, camera and
  // settings, when both frames had nothing drawn before it; so what follows sets the textures
  // it uses itself.
  virtual void DrawScenery(uint64_t key, const std::function<void(Renderer*)>& draw) {
    (void)key;
    draw(this);
    Flush();
  }
  // Null when the image cannot be opened.
  virtual ZNTexture* LoadResource(const char* path, FileSystem* fs) = 0;
  virtual void Resize(uint32_t width, uint32_t height) = 0;
  virtual void SetU32(uint32_t key, uint32_t value) = 0;
  virtual void SetF32(uint32_t key, float value) = 0;
  virtual uint32_t GetU32(uint32_t key) = 0;
  virtual float GetF32(uint32_t key) = 0;
  virtual void HandleDeviceAcquired() {}
  virtual void HandleDeviceLost() {}
};

}  // namespace Zarnith
