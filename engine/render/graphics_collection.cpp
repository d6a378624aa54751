#include "engine/render/graphics_collection.h"

#include <initializer_list>

#include "engine/core/check.h"
#include "engine/render/renderable.h"
#include "engine/render/special_renderers.h"

namespace Zarnith {

namespace {

constexpr float kUnboundedZ = -1e38f;
constexpr float kHighlightLift = 0.01f;

bool Visible(IRenderable* item, const CameraInfo& cam) {
  AABB2 view;
  if (cam.perspective) {
    float zmin = item->GetZRange().first;
    if (zmin == kUnboundedZ) return true;
    view = cam.GetAABBPerspective(zmin);
  } else {
    view = cam.GetAABB();
  }
  AABB2 box = item->GetAABB();
  // Touching counts as visible.
  return !(view.max.x < box.min.x || box.max.x < view.min.x || view.max.y < box.min.y || box.max.y < view.min.y);
}

}  // namespace

GraphicsCollection::Position GraphicsCollection::Add(IRenderable* item) {
  return items_.insert(items_.end(), item);
}

void GraphicsCollection::Delete(Position pos) {
  if (cursor_ == pos) ++cursor_;
  items_.erase(pos);
}

void GraphicsCollection::ZSort() {
  items_.sort([](IRenderable* a, IRenderable* b) { return ZOrderBefore(a->GetZOrder(), b->GetZOrder()); });
}

void GraphicsCollection::InitEnumerator() { cursor_ = items_.begin(); }

bool GraphicsCollection::GetNext(IRenderable** out) {
  if (cursor_ == items_.end()) return false;
  *out = *cursor_++;
  return true;
}

void GraphicsCollection::Render(Renderer* r, const CameraInfo& cam, uint32_t mode,
                                const IRenderable* highlighted) {
  HighlightRenderer marked_r(r, ColorYellow, kHighlightLift);
  HighlightRenderer highlighted_r(r, ColorRed, kHighlightLift);
  // The renderer an item draws through, or null to skip it.
  auto choose = [&](IRenderable* item) -> Renderer* {
    if (item == highlighted) return &highlighted_r;
    if (item->IsHidden()) return nullptr;
    if (!item->IsMarked()) return r;
    switch (mode) {
      case kMarkedHighlighted: return &marked_r;
      case kMarkedPlain: return r;
      case kMarkedSkipped: return nullptr;
      default: ZN_FAIL("unknown MarkedMode");
    }
  };
  for (bool particles : {false, true}) {
    for (IRenderable* item : items_) {
      if (!Visible(item, cam)) continue;
      Renderer* target = choose(item);
      if (!target) continue;
      if (particles)
        item->RenderParticles(target);
      else
        item->Render(target);
    }
  }
}

}  // namespace Zarnith
