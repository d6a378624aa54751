#include "engine/render/graphics_collection.h"

#include <iterator>

#include "engine/core/check.h"
#include "engine/core/prefetch.h"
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

// How many entries ahead culling asks for memory.
constexpr size_t kCullAhead = 12;

}  // namespace

GraphicsCollection::Position GraphicsCollection::Add(IRenderable* item) {
  ++changes_;
  return items_.insert(items_.end(), item);
}

void GraphicsCollection::Delete(Position pos) {
  ++changes_;
  if (cursor_ == pos) ++cursor_;
  if (drawn_ == pos) drawn_ = pos == items_.begin() ? items_.end() : std::prev(pos);
  items_.erase(pos);
}

GraphicsCollection::Position GraphicsCollection::AfterDrawn() {
  return drawn_ == items_.end() ? items_.begin() : std::next(drawn_);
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
  auto draw = [&](IRenderable* item) {
    if (!Visible(item, cam)) return;
    in_view_.push_back(item);
    if (Renderer* target = choose(item)) item->Render(target);
  };
  if (walk_changes_ != changes_) {
    walk_.clear();
    walk_.reserve(items_.size());
    for (Position it = items_.begin(); it != items_.end(); ++it) walk_.push_back({*it, it});
    walk_changes_ = changes_;
  }
  // Culling mostly waits for memory: each entry is asked for well before its turn comes.
  // An entry that changes the list while drawing leaves the rest to a walk of the list itself,
  // as the list now is.
  for (size_t i = 0, n = walk_.size(); i < n && changes_ == changes; ++i) {
    if (i + kCullAhead < n) PrefetchObject(walk_[i + kCullAhead].item);
    drawn_ = walk_[i].pos;
    draw(walk_[i].item);
  }
  if (changes_ != changes)
    for (Position it = AfterDrawn(); it != items_.end(); it = AfterDrawn()) {
      drawn_ = it;
      draw(*it);
    }
  drawn_ = items_.end();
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
