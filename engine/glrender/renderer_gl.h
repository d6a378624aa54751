#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/glrender/picture_gl.h"
#include "engine/glrender/viewport.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_loader.h"

struct SDL_Window;

namespace Zarnith {

// The screen renderer: fixed-function OpenGL from client-side vertex arrays. Primitives are
// collected in five batches and drawn when the renderer flushes, always in the order
// coloured triangles, lines, textured triangles, particle triangles (in runs of one texture),
// overlay triangles. A batch that fills up flushes everything, so a frame may hold any amount
// of geometry. Setting the texture already set keeps the textured batch going.
//
// Scenery drawn first in a frame is kept as a picture of the window (colour and depth) and put
// back in later frames while its key, the camera and the settings stay the same, instead of
// being drawn again.
class RendererAP : public Renderer {
 public:
  static constexpr uint32_t VB_SIZE = 120000;  // vertices per batch and flush

  // Makes the renderer for an OpenGL window (or, with a null window, one without a context
  // that keeps state but draws nothing, 500 x 500 pixels). Takes over texture loading for the
  // resource manager. Width and height are not used: the window is asked.
  static RendererAP* Create(SDL_Window* window, bool full_screen, float display_aspect, int width,
                            int height, bool no_vsync);
  // Multisampling only takes effect when asked for before the window is created: call this
  // before SDL_CreateWindow when the program wants smoothed edges.
  static void RequestMultisample();

  ~RendererAP() override;
  RendererAP(const RendererAP&) = delete;
  RendererAP& operator=(const RendererAP&) = delete;

  void DebugPrint(const char* text, VIColor color) override;
  void DebugClear() override;

  void SetCamera(const CameraInfo& cam) override;
  CameraInfo GetCamera() override { return camera_; }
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
  void DrawScenery(uint64_t key, const std::function<void(Renderer*)>& draw) override;
  ZNTexture* LoadResource(const char* path, FileSystem* fs) override;
  void Resize(uint32_t width, uint32_t height) override;
  void SetU32(uint32_t key, uint32_t value) override;
  void SetF32(uint32_t key, float value) override;
  uint32_t GetU32(uint32_t key) override;
  float GetF32(uint32_t key) override;

  void SetZViewPort(float z_near, float z_far);
  // (Re)applies the whole OpenGL state and the viewport.
  void InitGLES();

  bool HasContext() const { return gl_context_ != nullptr; }
  // With false, scenery is drawn every frame like everything else: the plain way, which the
  // kept pictures must match. On by default.
  void KeepScenery(bool on);
  // Frames whose scenery was a kept picture put back.
  uint64_t SceneryShown() const { return scenery_shown_; }
  // False when the driver refused to wait for the vertical blank (or it was not asked for):
  // the frame loop's own pacing then sets the frame rate.
  bool HasVSync() const { return vsync_; }
  const std::vector<std::pair<std::string, VIColor>>& GetDebugLines() const { return debug_lines_; }

 private:
  template <class V>
  struct Batch {
    // Grows to what the busiest frame needs: a full batch is megabytes that most levels never
    // touch, and the program should not pay for them at every start.
    std::vector<V> v;
    uint32_t start = 0;  // first vertex not yet drawn
    uint32_t write = 0;  // next free vertex
    uint32_t Pending() const { return write - start; }
    bool Fits(uint32_t n) const { return write + n <= VB_SIZE; }
    void Drawn() { start = write = 0; }
    // Room for n more vertices, given that they fit.
    void Grow(uint32_t n) {
      if (write + n <= v.size()) return;
      v.resize(std::min<size_t>(VB_SIZE, std::max<size_t>({write + n, v.size() * 2, 4096})));
    }
  };

  // A texture id and the OpenGL name it was looked up as, good while the texture generation
  // it was taken at lasts.
  struct TextureName {
    uint32_t id = 0;
    uint32_t gl = 0;
    uint64_t generation = 0;
    bool known = false;
    bool Is(uint32_t texture_id) const;
  };

  RendererAP(SDL_Window* window, float display_aspect);

  // Room for n more vertices in the batch; a full batch flushes everything first.
  template <class V>
  void MakeRoom(Batch<V>& b, uint32_t n);
  // Draws the textured triangles up to vertex `end`.
  void DrawTextured(uint32_t end);
  void FlushTextured() { DrawTextured(tex_.write); }
  // Coloured triangles and lines batched from now on go after the textured triangles that a
  // SetTexture of the same texture would have drawn.
  void KeepTexturedFirst() {
    if (tex_split_ > tex_.start) DrawTextured(tex_split_);
  }
  void FlushParticles();
  // Draws what a batch of coloured vertices holds and empties it.
  void DrawBatch(Batch<VertexC>& b, unsigned mode);
  // Resource manager lookup; checks that the id is a texture.
  TextureName LookUpTexture(uint32_t texture_id);
  void BindGLTexture(uint32_t gl_name);
  void SetTexturing(bool on);
  void ApplyCameraMatrices();
  // What a kept picture of scenery was drawn with; it is put back only when all of it is the
  // same.
  struct SceneryState {
    uint64_t key = 0;
    CameraInfo camera;
    ViewportRect viewport{0, 0, 0, 0};
    uint32_t win_w = 0, win_h = 0, flags = 0;
    bool wireframe = false, depth_test = true;
    uint64_t textures = 0;
    bool operator==(const SceneryState& o) const;
  };
  SceneryState CurrentScenery(uint64_t key) const;

  SDL_Window* window_;
  void* gl_context_ = nullptr;  // SDL_GLContext
  uint32_t win_h_ = 500, win_w_ = 500;
  ViewportRect viewport_{0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t flags_ = 0;
  float aspect_;
  CameraInfo camera_;
  float fps_ = -1;
  bool in_frame_ = false;
  bool vsync_ = false;
  bool wireframe_ = false;
  std::vector<std::pair<std::string, VIColor>> debug_lines_;
  std::deque<float> frame_stamps_;

  Batch<VertexC> tri_, ovt_, lines_;
  Batch<VertexCT> tex_, part_;
  // Textured vertices before this one were batched before a SetTexture of the texture already
  // set, which keeps the batch: they still go before coloured geometry batched after that call.
  uint32_t tex_split_ = 0;
  std::vector<uint32_t> part_tex_;  // the texture of each particle vertex
  uint32_t part_texture_ = 0xFFFFFFFFu;

  TextureName texture_;        // of the textured batch
  TextureName particle_name_;  // the last particle texture looked up
  // OpenGL state as the renderer last set it, so that unchanged state is not set again;
  // InitGLES forgets it.
  TextureName bound_;  // the texture bound (its id is not kept)
  int texturing_ = -1;  // 1 on, 0 off, -1 not known
  float depth_near_ = NAN, depth_far_ = NAN;

  bool depth_test_ = true;
  // Something was drawn since BeginFrame cleared the window.
  bool drawn_ = false;
  bool keep_scenery_ = true;
  ScreenPicture picture_;
  bool picture_kept_ = false;
  uint64_t scenery_shown_ = 0;
  SceneryState picture_state_;

  RendererTextureLoader texture_loader_{this};
};

}  // namespace Zarnith
