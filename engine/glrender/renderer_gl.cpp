/*
 * Collects primitives in client-side vertex batches and sends them to OpenGL in Flush. SetCamera
 * and the depth test and wireframe switches flush before they change anything, so vertices are
 * drawn under the state they were added in; a new texture draws only the textured batch, and
 * particles carry their texture per vertex. Cached OpenGL state is forgotten in InitGLES, and
 * cached texture names expire with the texture generation. BeginFrame clears drawn_, which
 * DrawScenery reads to decide whether a kept picture may stand for the drawing. Without a context
 * the state is still kept, but no OpenGL call is made.
 */
#include "engine/glrender/renderer_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cmath>
#include <cstring>

#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/core/system.h"
#include "engine/glrender/texture_gl.h"
#include "engine/render/draw.h"
#include "engine/resource/mesh.h"

namespace Zarnith {

namespace {

static_assert(sizeof(VertexC) == 16 && sizeof(VertexCT) == 24, "vertex layouts are read by OpenGL");
// 120000 divides by 2 and by 3, so a full batch is exactly 60000 lines or 40000 triangles.
static_assert(RendererAP::VB_SIZE % 6 == 0, "batches hold whole lines and triangles");

constexpr size_t kFpsFrames = 10;

// OpenGL stores these addresses and reads the vertices only at glDrawArrays, so the batch must not
// grow or be overwritten in between.
void Pointers(const VertexC* v) {
  glVertexPointer(3, GL_FLOAT, sizeof(VertexC), &v->x);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(VertexC), &v->color);
}

void Pointers(const VertexCT* v) {
  glVertexPointer(3, GL_FLOAT, sizeof(VertexCT), &v->x);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(VertexCT), &v->color);
  glTexCoordPointer(2, GL_FLOAT, sizeof(VertexCT), &v->u);
}

template <class V>
void Append(V* dst, uint32_t& write, std::initializer_list<const V*> vertices) {
  // Nothing is checked against the batch's size here: MakeRoom has to come first, also because
  // growing may move the data.
  for (const V* p : vertices) dst[write++] = *p;
}

}  // namespace

RendererAP::RendererAP(SDL_Window* window, float display_aspect)
    : window_(window), aspect_(display_aspect) {}

RendererAP* RendererAP::Create(SDL_Window* window, bool full_screen, float display_aspect, int, int,
                               bool no_vsync) {
  auto* r = new RendererAP(window, display_aspect);
  if (window) {
    r->gl_context_ = SDL_GL_CreateContext(window);
    ZN_CHECK(r->gl_context_);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    r->win_w_ = uint32_t(w > 0 ? w : 0);
    r->win_h_ = uint32_t(h > 0 ? h : 0);
    if (!no_vsync) r->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    // The refresh rate is only reported: a display may answer 0 (unknown).
    SDL_DisplayMode mode{};
    int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
    ZN_LOG("RENDERER", "Display refresh rate %d Hz, vertical sync %s", hz, r->vsync_ ? "on" : "off");
  }
  if (full_screen) SDL_ShowCursor(0);
  r->InitGLES();
  // The manager holds a pointer to a member of this renderer, so the destructor has to take it
  // back.
  ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, &r->texture_loader_);
  return r;
}

void RendererAP::RequestMultisample() {
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  // ScreenPicture refuses a multisampled window, so with this in effect scenery is drawn anew
  // every frame.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
}

RendererAP::~RendererAP() {
  ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, nullptr);
  if (gl_context_) {
    // Must precede deleting the context: picture_'s own destructor runs after this body and
    // deletes no OpenGL names.
    picture_.Release();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl_context_));
  }
}

void RendererAP::DebugPrint(const char* text, VIColor color) { debug_lines_.emplace_back(text, color); }

void RendererAP::DebugClear() { debug_lines_.clear(); }

void RendererAP::InitGLES() {
  // Computed even without a context, because GetU32 and GetF32 report from it.
  viewport_ = ComputeViewport(win_w_, win_h_, aspect_);
  ZN_LOG("RENDERER", "Viewport settings: x=%u, y=%u, w=%u, h=%u", viewport_.x, viewport_.y, viewport_.w,
         viewport_.h);
  if (!gl_context_) return;
  glClearColor(0, 0, 0, 1);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_BLEND);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // Fully transparent fragments are discarded, so they leave no depth behind either.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Whatever else set state in this context since, what follows sets again.
  texturing_ = -1;
  bound_.known = false;
  depth_test_ = true;
  picture_kept_ = false;
  // NAN equals nothing, itself included, so the next SetZViewPort sets the range whatever its
  // values.
  depth_near_ = depth_far_ = NAN;
  glViewport(GLint(viewport_.x), GLint(viewport_.y), GLsizei(viewport_.w), GLsizei(viewport_.h));
}

void RendererAP::SetZViewPort(float z_near, float z_far) {
  if (!gl_context_ || (z_near == depth_near_ && z_far == depth_far_)) return;
  glDepthRange(z_near, z_far);
  depth_near_ = z_near;
  depth_far_ = z_far;
}

void RendererAP::SetCamera(const CameraInfo& cam) {
  // Vertices already batched belong to the old camera and must be drawn before its matrices are
  // replaced.
  Flush();
  SetZViewPort(cam.depth_near, cam.depth_far);
  camera_ = cam;
  camera_.InitAABB();
  if (gl_context_) ApplyCameraMatrices();
}

void RendererAP::ApplyCameraMatrices() {
  const CameraInfo& c = camera_;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (c.perspective) {
    gluPerspective(c.fov, c.aspect, c.z_near, c.z_far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c.x, c.y, c.eye_dist, c.x, c.y, 0, c.up_x, c.up_y, 0);
    return;
  }
  float len = std::sqrt(c.up_x * c.up_x + c.up_y * c.up_y);
  float ux = len > 0 ? c.up_x / len : 0, uy = len > 0 ? c.up_y / len : 0;
  // The size is the full visible height: size 10 with aspect 1.5 gives half extents 5 and 7.5.
  float half_h = c.size / 2, half_w = c.size * c.aspect / 2;
  glOrtho(c.x - half_w, c.x + half_w, c.y - half_h, c.y + half_h, -100, 100);
  // Turns the view about its centre so that the up direction points up the screen.
  const GLfloat turn[16] = {uy, ux, 0, 0, -ux, uy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // OpenGL applies the last call first: the centre moves to the origin, the view turns, and the
  // centre moves back. With up (1, 0), the turn maps (1, 0) to (0, 1), up the screen.
  glTranslatef(c.x, c.y, 0);
  glMultMatrixf(turn);
  glTranslatef(-c.x, -c.y, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

ZNBOOL RendererAP::BeginFrame() {
  if (gl_context_) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Vertices still waiting from before the frame are dropped here, not drawn.
  tri_.Drawn();
  ovt_.Drawn();
  lines_.Drawn();
  tex_.Drawn();
  tex_split_ = 0;
  part_.Drawn();
  drawn_ = false;
  in_frame_ = true;
  return 1;
}

ZNBOOL RendererAP::EndFrame() {
  Flush();
  in_frame_ = false;
  // Debug lines are collected for a host to show; this renderer draws no text.
  if (window_) SDL_GL_SwapWindow(window_);
  frame_stamps_.push_back(System::GetRealTime());
  if (frame_stamps_.size() > kFpsFrames) frame_stamps_.pop_front();
  fps_ = -1;
  if (frame_stamps_.size() == kFpsFrames) {
    float span = frame_stamps_.back() - frame_stamps_.front();
    // Ten stamps enclose nine frames: a span of 0.15 s gives 9 / 0.15 = 60. Until ten stamps
    // exist, the rate stays -1.
    if (span > 0) fps_ = float(kFpsFrames - 1) / span;
  }
  return 1;
}

template <class V>
void RendererAP::MakeRoom(Batch<V>& b, uint32_t n) {
  // A batch holding 120000 vertices cannot take 3 more. Flush empties all five batches, so write
  // is 0 again before Grow looks at it.
  if (!b.Fits(n)) Flush();
  b.Grow(n);
}

void RendererAP::Triangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  // Flush draws coloured triangles before textured ones, so textured triangles from before the
  // last SetTexture have to go out now to stay underneath.
  KeepTexturedFirst();
  MakeRoom(tri_, 3);
  Append(tri_.v.data(), tri_.write, {&a, &b, &c});
}

void RendererAP::Line(const VertexC& a, const VertexC& b) {
  KeepTexturedFirst();
  MakeRoom(lines_, 2);
  Append(lines_.v.data(), lines_.write, {&a, &b});
}

void RendererAP::TriangleTex(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  MakeRoom(tex_, 3);
  Append(tex_.v.data(), tex_.write, {&a, &b, &c});
}

void RendererAP::ParticleTriangle(const VertexCT& a, const VertexCT& b, const VertexCT& c) {
  MakeRoom(part_, 3);
  // Kept index for index with the vertices. This comes after MakeRoom, which may have reset write,
  // and before Append, which advances it.
  if (part_tex_.size() < part_.v.size()) part_tex_.resize(part_.v.size());
  for (uint32_t i = 0; i < 3; ++i) part_tex_[part_.write + i] = part_texture_;
  Append(part_.v.data(), part_.write, {&a, &b, &c});
}

void RendererAP::OverlayTriangle(const VertexC& a, const VertexC& b, const VertexC& c) {
  // No KeepTexturedFirst is needed, since Flush draws the overlay after all textured geometry
  // anyway.
  MakeRoom(ovt_, 3);
  Append(ovt_.v.data(), ovt_.write, {&a, &b, &c});
}

void RendererAP::DrawMesh(ZNMesh* mesh, const znMatrix44& m) {
  if (mesh) RenderMesh(this, mesh, m, ColorWhite);
}

void RendererAP::SetTexture(uint32_t texture_id) {
  if (!gl_context_) {
    FlushTextured();
    return;
  }
  // With 30 textured vertices waiting and nothing coloured, tex_split_ becomes 30: a following
  // Triangle draws those 30 first, while a following TriangleTex just extends the batch.
  if (texture_.Is(texture_id)) {
    // The same texture: the batch goes on. What it holds still goes before any coloured
    // geometry batched from now on, as if it had been drawn here.
    if (tri_.Pending() || lines_.Pending())
      FlushTextured();
    else
      tex_split_ = tex_.write;
    return;
  }
  // The waiting triangles belong to the old texture, so they are drawn before texture_ changes.
  FlushTextured();
  texture_ = LookUpTexture(texture_id);
}

// Needs no flush, because ParticleTriangle records the texture with each vertex.
void RendererAP::SetParticleTexture(uint32_t texture_id) { part_texture_ = texture_id; }

bool RendererAP::TextureName::Is(uint32_t texture_id) const {
  // Destroying a texture raises the generation, so a name cached before that is looked up again
  // rather than reused.
  return known && id == texture_id && generation == ZNTextureAP::Generation();
}

RendererAP::TextureName RendererAP::LookUpTexture(uint32_t texture_id) {
  ZNResource* res = ResourceManager::GetInstance().Query(texture_id, ZNRESCLASS_TEXTURE);
  ZN_CHECK(res->GetResourceType() == ZNRESCLASS_TEXTURE);
  auto* texture = dynamic_cast<ZNTextureAP*>(res);
  // Taken after the query, which may have loaded a fallback texture.
  return {texture_id, texture ? texture->GetGLName() : 0u, ZNTextureAP::Generation(), true};
}

void RendererAP::BindGLTexture(uint32_t gl_name) {
  // Making or deleting a texture may have changed the binding too.
  if (bound_.known && bound_.gl == gl_name && bound_.generation == ZNTextureAP::Generation()) return;
  glBindTexture(GL_TEXTURE_2D, gl_name);
  bound_ = {0, gl_name, ZNTextureAP::Generation(), true};
}

void RendererAP::SetTexturing(bool on) {
  if (texturing_ == int(on)) return;
  texturing_ = int(on);
  // Wireframe keeps texturing itself off, though the coordinate array is still enabled. The cached
  // value does not record this, so a wireframe change must reset it to -1.
  if (on && !wireframe_)
    glEnable(GL_TEXTURE_2D);
  else
    glDisable(GL_TEXTURE_2D);
  if (on)
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  else
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void RendererAP::DrawBatch(Batch<VertexC>& b, unsigned mode) {
  if (gl_context_ && b.Pending()) {
    drawn_ = true;
    SetTexturing(false);
    Pointers(&b.v[b.start]);
    glDrawArrays(mode, 0, GLsizei(b.Pending()));
  }
  b.Drawn();
}

void RendererAP::DrawTextured(uint32_t end) {
  if (gl_context_ && end > tex_.start) {
    drawn_ = true;
    SetTexturing(true);
    // Before the first SetTexture no name is known, and whatever is bound stays bound.
    if (texture_.known) BindGLTexture(texture_.gl);
    Pointers(&tex_.v[tex_.start]);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(end - tex_.start));
  }
  // Drawing up to a split keeps the rest: with 90 vertices and end 30, 60 remain pending. Space is
  // reclaimed only once start reaches write.
  tex_.start = end;
  if (tex_.start == tex_.write) {
    tex_.Drawn();
    tex_split_ = 0;
  }
}

void RendererAP::FlushParticles() {
  if (gl_context_ && part_.Pending()) {
    drawn_ = true;
    SetTexturing(true);
    Pointers(&part_.v[part_.start]);
    for (uint32_t i = part_.start, end; i < part_.write; i = end) {
      // Finds the end of a run with one texture: textures 7,7,7,9,9,9 make two draws of three
      // vertices each.
      for (end = i + 1; end < part_.write && part_tex_[end] == part_tex_[i];) ++end;
      const uint32_t id = part_tex_[i];
      if (texture_.Is(id)) {
        BindGLTexture(texture_.gl);
      } else {
        // Two cached names are tried before the resource manager is asked: the textured batch's
        // and the last particle one.
        if (!particle_name_.Is(id)) particle_name_ = LookUpTexture(id);
        BindGLTexture(particle_name_.gl);
      }
      // The pointers already begin at part_.start, so the first vertex is counted from there.
      glDrawArrays(GL_TRIANGLES, GLint(i - part_.start), GLsizei(end - i));
    }
  }
  part_.Drawn();
}

// Every batch starts over once drawn, so a batch's capacity is per flush, not per frame.
void RendererAP::Flush() {
  DrawBatch(tri_, GL_TRIANGLES);
  DrawBatch(lines_, GL_LINES);
  FlushTextured();
  // Particles and the overlay write no depth.
  const bool depth_off = gl_context_ && (part_.Pending() || ovt_.Pending());
  if (depth_off) glDepthMask(GL_FALSE);
  FlushParticles();
  DrawBatch(ovt_, GL_TRIANGLES);
  // glClear obeys the depth mask too; left off, it would keep BeginFrame from clearing depth.
  if (depth_off) glDepthMask(GL_TRUE);
}

bool RendererAP::SceneryState::operator==(const SceneryState& o) const {
  const CameraInfo &a = camera, &b = o.camera;
  // Copying the fields out keeps struct padding away from memcmp. Both arrays must list the same
  // fields in the same order.
  const float fa[] = {a.x, a.y, a.size, a.aspect, a.up_x, a.up_y, a.fov, a.z_near, a.z_far, a.depth_near,
                      a.depth_far, a.eye_dist};
  const float fb[] = {b.x, b.y, b.size, b.aspect, b.up_x, b.up_y, b.fov, b.z_near, b.z_far, b.depth_near,
                      b.depth_far, b.eye_dist};
  // Bit for bit: a camera that moved by the least float is another picture.
  return key == o.key && std::memcmp(fa, fb, sizeof fa) == 0 && a.perspective == b.perspective &&
         viewport == o.viewport && win_w == o.win_w && win_h == o.win_h && flags == o.flags &&
         wireframe == o.wireframe && depth_test == o.depth_test && textures == o.textures;
}

RendererAP::SceneryState RendererAP::CurrentScenery(uint64_t key) const {
  // The values fill SceneryState in its member order, so the two must change together.
  return {key, camera_, viewport_, win_w_, win_h_, flags_, wireframe_, depth_test_,
          ZNTextureAP::Generation()};
}

void RendererAP::KeepScenery(bool on) { keep_scenery_ = on; }

void RendererAP::DrawScenery(uint64_t key, const std::function<void(Renderer*)>& draw) {
  // Only a picture of a frame that had nothing under the scenery can stand for it.
  const bool first = gl_context_ && keep_scenery_ && in_frame_ && !drawn_ && !tri_.Pending() &&
                     !ovt_.Pending() && !lines_.Pending() && !tex_.Pending() && !part_.Pending();
  // Taken before draw runs, which may itself change the camera or settings, because the next frame
  // compares at this same point.
  const SceneryState state = first ? CurrentScenery(key) : SceneryState{};
  if (first && picture_kept_ && state == picture_state_) {
    picture_.Put();
    // Marks the window as used, so a second DrawScenery in this frame neither replaces nor reuses
    // the picture.
    drawn_ = true;
    ++scenery_shown_;
    return;
  }
  // The textures it sets do not outlast it, as they would not when its picture is put back.
  const TextureName texture = texture_;
  const uint32_t particle_texture = part_texture_;
  draw(this);
  // Has to come before the textures are restored, since the waiting triangles use the ones draw
  // set, and before Take, which copies only what has been drawn.
  Flush();
  texture_ = texture;
  part_texture_ = particle_texture;
  if (!first) return;
  // After a failed Take this is false, so the next frame draws the scenery again.
  picture_kept_ = picture_.Take(win_w_, win_h_);
  picture_state_ = state;
}

ZNTexture* RendererAP::LoadResource(const char* path, FileSystem* fs) {
  // Without a context the image is still decoded and its size known, but nothing is uploaded.
  return ZNTextureAP::Load(path, fs, gl_context_ != nullptr);
}

void RendererAP::Resize(uint32_t width, uint32_t height) {
  win_w_ = width;
  win_h_ = height;
  // Recomputes the viewport and drops the kept picture; the camera matrices stay until the next
  // SetCamera.
  InitGLES();
}

void RendererAP::SetU32(uint32_t key, uint32_t value) {
  switch (key) {
    case kRKeyFlags:
      flags_ = value;
      return;
    case kRKeyDepthTest:
      Flush();
      depth_test_ = value != 0;
      if (!gl_context_) return;
      if (value)
        glEnable(GL_DEPTH_TEST);
      else
        glDisable(GL_DEPTH_TEST);
      return;
    case kRKeyWireframe:
      Flush();
      wireframe_ = value != 0;
      // SetTexturing depends on wireframe_, so its cached answer is no longer valid.
      texturing_ = -1;
      if (gl_context_) glPolygonMode(GL_FRONT_AND_BACK, wireframe_ ? GL_LINE : GL_FILL);
      return;
    default:
      ZN_FAIL("!\"unsupported key\"");
  }
}

void RendererAP::SetF32(uint32_t key, float value) {
  if (key != kRKeyAspect) ZN_FAIL("!\"unsupported key\"");
  // A new aspect moves the viewport, which must not happen while a frame's geometry is being
  // collected.
  ZN_CHECK(!in_frame_);
  // The comparison also turns NaN into 0.
  aspect_ = value > 0 ? value : 0;
  InitGLES();
}

uint32_t RendererAP::GetU32(uint32_t key) {
  switch (key) {
    case kRKeyFlags:
      // The outline and perspective bits come from the live state, so the result can hold bits
      // that were never set through kRKeyFlags.
      return flags_ | (wireframe_ ? uint32_t(kRenderFlagOutline) : 0u) |
             (camera_.perspective ? uint32_t(kRenderFlagPerspective) : 0u);
    case kRKeyViewportH:
      return viewport_.h;
    case kRKeyViewportW:
      return viewport_.w;
    default:
      ZN_FAIL("!\"unsupported key\"");
  }
}

float RendererAP::GetF32(uint32_t key) {
  switch (key) {
    case kRKeyUnitsPerPixel:
      // World units per pixel of height: size 10 over 500 pixels gives 0.02. An empty viewport
      // gives 0 instead of dividing by zero.
      return viewport_.h ? camera_.size / float(viewport_.h) : 0;
    case kRKeyFps:
      return fps_;
    case kRKeyAspect:
      return aspect_;
    default:
      ZN_FAIL("!\"unsupported key\"");
  }
}

}  // namespace Zarnith
