#include "engine/render/graphics_collection.h"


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
  ++changes_;
  return items_.insert(items_.end(), item);
}

void GraphicsCollection::Delete(Position pos) {
  ++changes_;
  if (cursor_ == pos) ++cursor_;
  items_.erase(pos);
}

void GraphicsCollection::ZSort() {
  ++changes_;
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
  // Culling asks every entry for its box, and a large layer has tens of thousands: the
  // particles pass takes the geometry pass's answers (entries drawing do not move), and walks
  // only the entries in view.
  in_view_.clear();
  const uint64_t changes = changes_;
  for (IRenderable* item : items_) {
    if (!Visible(item, cam)) continue;
    in_view_.push_back(item);
    if (Renderer* target = choose(item)) item->Render(target);
  }
  auto particles = [&](IRenderable* item) {
    if (Renderer* target = choose(item)) item->RenderParticles(target);
  };
  if (changes == changes_) {
    for (IRenderable* item : in_view_) particles(item);
    return;
  }
  // A list changed while drawing is culled again.
  for (IRenderable* item : items_)
    if (Visible(item, cam)) particles(item);
}

}  // namespace Zarnith
