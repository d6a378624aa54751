// The level's drawing: the grid, the axes, each layer's draw list through its camera and the
// phantoms an editing host hands in.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/check.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"
#include "engine/render/color.h"
#include "engine/render/draw.h"
#include "engine/render/graphics_collection.h"

namespace Zarnith {

namespace {

const VIColor kGridMinor(25, 25, 25, 255);
const VIColor kGridMajor(55, 55, 55, 255);
const VIColor kCameraFrame(0, 63, 0, 255);
const VIColor kAxisX(255, 0, 0, 255);
const VIColor kAxisY(0, 255, 0, 255);

// Grid lines drawn per direction at most; the pixel-spacing test keeps real grids far below.
constexpr float kMaxGridLines = 100000.0f;

VertexC V(float x, float y, float z, VIColor c) { return VertexC{x, y, z, c}; }

}  // namespace

// Returns 0 for a known code and 1 for an unknown one, which changes nothing. The stored values
// are read by Render.
uint32_t Level::SetParam(uint32_t code, uint32_t value) {
  switch (code) {
    case kParamRenderOnlyLayer:
      render_only_layer_ = value;
      return 0;
    case kParamPhantomMode:
      phantom_mode_ = value;
      return 0;
    default:
      return 1;
  }
}

// Replaces the list of one kind and leaves the other two; a count of 0 empties it. The layer is
// shared by all three kinds, so the latest call decides where all of them are drawn.
void Level::SetPhantoms(const VertexC* v, uint32_t count, uint32_t layer, uint32_t kind) {
  std::vector<VertexC>* list = nullptr;
  switch (kind) {
    case 0: list = &phantom_lines_; break;
    case 1: list = &phantom_marks_; break;
    case 2: list = &phantom_triangles_; break;
    default: ZN_FAIL("unknown phantom kind");
  }
  list->assign(v, v + count);
  phantom_layer_ = layer;
}

// ---- render -------------------------------------------------------------------------------

void Level::ApplyAspect() {
  Renderer* r = engine_ ? engine_->GetRenderer() : nullptr;
  if (!r) return;
  float aspect = r->GetF32(kRKeyAspect);
  // Only the starting camera changes here; camera_ takes the value over when Reset copies
  // initial_camera_.
  if (aspect != initial_camera_.aspect) initial_camera_.aspect = aspect;
}

CameraInfo Level::GetLayerCamera(uint32_t layer) {
  CameraInfo cam = camera_;
  // Scaling the position but not the size makes layers scroll at different speeds without zooming:
  // at scale 0.5 a camera at x 10 views this layer from x 5.
  float scale = GetLayerData(layer).disp_scale;
  cam.x *= scale;
  cam.y *= scale;
  Renderer* r = engine_ ? engine_->GetRenderer() : nullptr;
  if (cam.pixel_snap && r) {
    // World size of one pixel. A view 16 units wide on 1600 pixels gives 0.01, so x 1.234 becomes
    // 1.23. This follows the scaling because the scaled position is the one that must land on
    // whole pixels.
    float pw = cam.size * cam.aspect / static_cast<float>(r->GetU32(kRKeyViewportW));
    float ph = cam.size / static_cast<float>(r->GetU32(kRKeyViewportH));
    cam.x -= std::fmod(cam.x, pw);
    cam.y -= std::fmod(cam.y, ph);
  }
  cam.InitAABB();
  return cam;
}

namespace {

struct GridAxis {
  float lo, hi, origin, step;
};

// Calls line(i, coordinate) for each grid line across [lo, hi]; nothing for a degenerate axis.
template <class F>
void ForEachGridLine(const GridAxis& a, F&& line) {
  // Index of the first line at or after lo, counted from the origin. For lo -7, hi 8, origin 0 and
  // step 5 it is -1, and the lines fall at -5, 0 and 5.
  float first = std::ceil((a.lo - a.origin) / a.step);
  float count = (a.hi - a.lo) / a.step;
  if (!std::isfinite(first) || !std::isfinite(count) || count > kMaxGridLines) return;
  // Keeps the index within a 32-bit long, even after the lines allowed by kMaxGridLines are added.
  if (std::fabs(first) > 1e9f) return;
  // Each coordinate is computed from its index, not by adding steps, so rounding errors do not
  // pile up. A line exactly at hi is left out.
  for (long i = static_cast<long>(first); a.hi > a.origin + i * a.step; ++i)
    line(i, a.origin + i * a.step);
}

}  // namespace

void Level::RenderGrid(Renderer* r) {
  const CameraInfo& c = camera_;
  float half_w = c.size * c.aspect / 2, half_h = c.size / 2;
  float left = c.x - half_w, right = c.x + half_w, bottom = c.y - half_h, top = c.y + half_h;
  float z = c.perspective ? 0.0f : -11.0f;
  // A period of 0 means no major lines.
  auto style = [&](long i, float& lz, VIColor& col) {
    bool major = grid_.period != 0 && i % grid_.period == 0;
    lz = major ? z + 0.01f : z;
    col = major ? kGridMajor : kGridMinor;
  };
  ForEachGridLine({left, right, grid_.origin.x, grid_.step}, [&](long i, float x) {
    float lz;
    VIColor col;
    style(i, lz, col);
    r->Line(V(x, bottom, lz, col), V(x, top, lz, col));
  });
  ForEachGridLine({bottom, top, grid_.origin.y, grid_.step}, [&](long j, float y) {
    float lz;
    VIColor col;
    style(j, lz, col);
    r->Line(V(left, y, lz, col), V(right, y, lz, col));
  });
}

// p is the world size of a pixel, so each arrow is 30 pixels long at any zoom, with a head 10 long
// and 6 wide.
void Level::RenderAxes(Renderer* r, float p) {
  const float z = 0.01f;
  r->Line(V(0, 0, z, kAxisX), V(30 * p, 0, z, kAxisX));
  r->Triangle(V(30 * p, 0, z, kAxisX), V(20 * p, -3 * p, z, kAxisX), V(20 * p, 3 * p, z, kAxisX));
  r->Line(V(0, 0, z, kAxisY), V(0, 30 * p, z, kAxisY));
  r->Triangle(V(-3 * p, 20 * p, z, kAxisY), V(0, 30 * p, z, kAxisY), V(3 * p, 20 * p, z, kAxisY));
}

void Level::RenderPhantoms(Renderer* r) {
  r->SetU32(kRKeyDepthTest, 0);
  // Adding to i instead of subtracting from size() avoids unsigned wrap on an empty list; a
  // leftover vertex without a partner is not drawn.
  for (size_t i = 0; i + 1 < phantom_lines_.size(); i += 2)
    r->Line(phantom_lines_[i], phantom_lines_[i + 1]);
  // Marks are squares 8 pixels wide around their vertex, whatever the zoom.
  float half = 4 * r->GetF32(kRKeyUnitsPerPixel);
  for (const VertexC& m : phantom_marks_)
    FillBar(r, m.x - half, m.y - half, m.x + half, m.y + half, m.color, 0);
  r->SetU32(kRKeyDepthTest, 1);
  for (size_t i = 0; i + 2 < phantom_triangles_.size(); i += 3)
    r->OverlayTriangle(phantom_triangles_[i], phantom_triangles_[i + 1],
                       phantom_triangles_[i + 2]);
}

void Level::Render() {
  if (!was_updated_ || invalidated_) return;
  Renderer* r = engine_ ? engine_->GetRenderer() : nullptr;
  if (!r) return;
  float unit = camera_.size / static_cast<float>(r->GetU32(kRKeyViewportH));
  r->Flush();
  r->SetCamera(camera_);
  // The step is compared in pixels. A view 10 units high on 1000 pixels has a unit of 0.01, so
  // step 0.5 spans 50 pixels and is drawn; at 200 units high it spans 2.5 and the grid is hidden.
  if (grid_.shown && grid_.step / unit > 5) {
    RenderGrid(r);
    if (grid_.frame_shown) {
      float hh = 0.5f * initial_camera_.size, hw = hh * initial_camera_.aspect;
      RenderRect(r, AABB2({-hw, -hh}, {hw, hh}), camera_.perspective ? 0.02f : 11.0f,
                 kCameraFrame);
    }
  }
  // engine_ needs no test here, since a renderer was obtained through it above.
  if (engine_->GetFocusLevel() == this && (r->GetU32(kRKeyFlags) & kRenderFlagDebug)) RenderAxes(r, unit);
  for (uint32_t i = 0; i < n_layers_; ++i) {
    if (render_only_layer_ != kAllLayers && render_only_layer_ != i) continue;
    CameraInfo cam = GetLayerCamera(i);
    r->SetCamera(cam);
    bool phantom = i == phantom_layer_;
    // The phantom mode applies to the phantom layer alone; the others are drawn plain. Phantoms
    // follow their layer's own draw list, under the same camera, and are skipped with it when
    // another layer is shown alone.
    layers_[i].graphics->Render(r, cam, phantom ? phantom_mode_ : uint32_t(kMarkedPlain), highlighted_);
    if (phantom) RenderPhantoms(r);
  }
}

}  // namespace Zarnith
