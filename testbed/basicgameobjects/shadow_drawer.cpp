#include "testbed/basicgameobjects/shadow_drawer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include "engine/core/check.h"
#include "engine/level/level.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"
#include "engine/resource/resource.h"
#include "engine/triangulation/arcs.h"

namespace Zarnith {

namespace {

// Receivers narrower than this are ignored, and slivers this thin are not kept.
constexpr float kMinWidth = 1e-6f;
// Arc points go into a fixed buffer of one more than this.
constexpr uint32_t kMaxArcPieces = 64;
// The quads lie just above their surface.
constexpr float kLift = 0.01f;
// Items are kept when they meet the view at this depth, widened upwards by kViewRaise, so
// casters above the screen still shade what is on it.
constexpr float kViewDepth = -3;
constexpr float kViewRaise = 100;

template <class... F>
bool Finite(F... values) {
  return (std::isfinite(values) && ...);
}

// One item on the sweep: bottom key, x-range and, for the view test, its box.
struct Event {
  float key, x0, x1;
  const ShadowItem* item;
  AABB2 box;
};

// Items that cannot be drawn are left out: non-finite numbers, casters without width, arcs
// without radius or with angles that run backwards, round more than once or lie outside the
// range arc boxes are taken for. An arc's key and x-range wait for ArcExtent: most items lie
// out of view, and the box that tells is the whole circle's.
bool MakeEvent(const ShadowItem& it, Event& e) {
  e.item = &it;
  switch (it.type) {
    case ShadowItem::kCaster:
      if (!Finite(it.x, it.y, it.r) || !(it.r > 0)) return false;
      e = {it.y, it.x - it.r, it.x + it.r, &it,
           AABB2({it.x - it.r, it.y - it.r}, {it.x + it.r, it.y + it.r})};
      return e.x1 > e.x0;
    case ShadowItem::kSegment:
      if (!Finite(it.x, it.y, it.c, it.d)) return false;
      e.box = AABB2::From2Points({it.x, it.y}, {it.c, it.d});
      e.key = e.box.min.y;
      e.x0 = e.box.min.x;
      e.x1 = e.box.max.x;
      return true;
    case ShadowItem::kArc: {
      if (!Finite(it.x, it.y, it.c, it.d, it.r) || !(it.r > 0)) return false;
      if (!(it.c < it.d) || it.d - it.c > 2 * kPi || it.c < -2 * kPi || it.d > 4 * kPi)
        return false;
      e.box = AABB2({it.x - it.r, it.y - it.r}, {it.x + it.r, it.y + it.r});
      return true;
    }
    default:
      ZN_FAIL("!\"unknown shadow item type\"");
  }
}

void ArcExtent(Event& e) {
  const ShadowItem& it = *e.item;
  const AABB2 arc = AABB2::FromArc({it.x, it.y}, it.r, it.c, it.d);
  e.key = arc.min.y;
  e.x0 = arc.min.x;
  e.x1 = arc.max.x;
}

// Disjoint x-intervals of receivers, by start.
struct Interval {
  float x0, x1;
  const ShadowItem* item;
};
struct ByStart {
  using is_transparent = void;
  bool operator()(const Interval& a, const Interval& b) const {
    if (a.x0 != b.x0) return a.x0 < b.x0;
    return std::less<const ShadowItem*>()(a.item, b.item);
  }
  bool operator()(const Interval& a, float x) const { return a.x0 < x; }
  bool operator()(float x, const Interval& a) const { return x < a.x0; }
};
using Intervals = std::set<Interval, ByStart>;

// The first interval that reaches past x.
Intervals::iterator FirstPast(Intervals& s, float x) {
  auto it = s.upper_bound(x);
  if (it != s.begin() && std::prev(it)->x1 > x) return std::prev(it);
  return it;
}

// The receiver covers what lies under it: older (lower) receivers keep only what sticks out.
void AddReceiver(Intervals& s, const Event& e) {
  if (e.x1 <= e.x0 + kMinWidth) return;
  Interval rest[2];
  int n = 0;
  for (auto it = FirstPast(s, e.x0); it != s.end() && it->x0 < e.x1; it = s.erase(it)) {
    if (it->x0 < e.x0 - kMinWidth) {
      ZN_CHECK_MSG(n < 2, "n < 2");
      rest[n++] = {it->x0, e.x0, it->item};
    }
    if (it->x1 > e.x1 + kMinWidth) {
      ZN_CHECK_MSG(n < 2, "n < 2");
      rest[n++] = {e.x1, it->x1, it->item};
    }
  }
  for (int i = 0; i < n; ++i) s.insert(rest[i]);
  s.insert({e.x0, e.x1, e.item});
}

// The caster's shadow on the surface from (xa, ya) to (xb, yb): darkest within a unit of the
// caster's centre height, fading with the square of the distance.
void Quad(Renderer* r, const ShadowItem& caster, float xa, float ya, float xb, float yb) {
  const float cx0 = caster.x - caster.r, cx1 = caster.x + caster.r;
  auto colour = [&](float y) {
    const float dy = y - caster.y;
    return ColorSetAlpha(ColorWhite, FtoU8Clamped(16 / (dy * dy + 15)));
  };
  const VIColor ca = colour(ya), cb = colour(yb);
  const float ua = (xa - cx0) / (cx1 - cx0), ub = (xb - cx0) / (cx1 - cx0);
  const VertexCT v1{xa, ya + kLift, -caster.r, ca, ua, 0};
  const VertexCT v2{xb, yb + kLift, -caster.r, cb, ub, 0};
  const VertexCT v3{xb, yb + kLift, caster.r, cb, ub, 1};
  const VertexCT v4{xa, ya + kLift, caster.r, ca, ua, 1};
  r->TriangleTex(v1, v2, v3);
  r->TriangleTex(v1, v3, v4);
}

void ArcQuads(Renderer* r, const ShadowItem& caster, const ShadowItem& arc, float lo, float hi) {
  const uint32_t n = std::min(GetArcSegmentsCount(arc.r, arc.c, arc.d), kMaxArcPieces);
  if (n == 0) return;
  znVector2 points[kMaxArcPieces + 1];
  for (uint32_t i = 0; i <= n; ++i) {
    const float a = arc.c + (arc.d - arc.c) * float(i) / float(n);
    points[i] = znVector2(arc.x + arc.r * std::cos(a), arc.y + arc.r * std::sin(a));
  }
  for (uint32_t i = 0; i < n; ++i) {
    znVector2 p = points[i], q = points[i + 1];
    if (q.x < p.x) std::swap(p, q);
    if (!(q.x > lo && p.x < hi)) continue;
    const float xa = std::max(lo, p.x), xb = std::min(hi, q.x);
    if (xb > xa) Quad(r, caster, xa, p.y, xb, q.y);
  }
}

void DrawCaster(Renderer* r, Intervals& s, const Event& e) {
  for (auto it = FirstPast(s, e.x0); it != s.end() && it->x0 < e.x1; ++it) {
    const float lo = std::max(it->x0, e.x0), hi = std::min(it->x1, e.x1);
    const ShadowItem& surface = *it->item;
    if (surface.type == ShadowItem::kSegment)
      Quad(r, *e.item, lo, surface.gety(lo), hi, surface.gety(hi));
    else
      ArcQuads(r, *e.item, surface, lo, hi);
  }
}

}  // namespace

bool GOShadowDrawer::Describe() {
  if (!GONonVisual::Describe()) return false;
  SetName("GOShadowDrawer");
  AddField("tex_id", &GOShadowDrawer::tex_id, false, Json::Value("data/textures/shadow.png"),
           ZNRESCLASS_TEXTURE);
  return true;
}

AABB2 GOShadowDrawer::GetAABB() {
  return AABB2({-znInfinity, -znInfinity}, {znInfinity, znInfinity});
}

void GOShadowDrawer::Update(float) {
  items_.clear();
  if (holes_ > 0) {
    size_t kept = 0;
    for (IShadowy* obj : order_) {
      if (!obj) continue;
      registered_[obj] = kept;
      order_[kept++] = obj;
    }
    order_.resize(kept);
    holes_ = 0;
  }
  // An object may leave while another declares its items (its slot turns null), or join (it
  // is asked from the next step).
  const size_t asked = order_.size();
  for (size_t i = 0; i < asked; ++i)
    if (IShadowy* obj = order_[i]) obj->DeclareShadowyItems(this);
}

void GOShadowDrawer::RegisterShadowyObject(IShadowy* obj) {
  if (!obj || registered_.count(obj)) return;
  registered_[obj] = order_.size();
  order_.push_back(obj);
}

void GOShadowDrawer::UnregisterShadowyObject(IShadowy* obj) {
  auto it = registered_.find(obj);
  if (it == registered_.end()) return;
  order_[it->second] = nullptr;
  ++holes_;
  registered_.erase(it);
}

void GOShadowDrawer::AddItem(const ShadowItem& item) { items_.push_back(item); }

void GOShadowDrawer::AddItems(const ShadowItem* items, size_t count) {
  items_.insert(items_.end(), items, items + count);
}

void GOShadowDrawer::Render(Renderer* r) {
  auto* level = dynamic_cast<Level*>(GetLevel());
  if (!level || !level->GetCameraInfo().perspective) return;
  r->SetTexture(tex_id);
  AABB2 view = r->GetCamera().GetAABBPerspective(kViewDepth);
  view.max.y += kViewRaise;

  std::vector<Event> events;
  events.reserve(items_.size());
  for (const ShadowItem& item : items_) {
    Event e;
    if (!MakeEvent(item, e) || !e.box.Intersects(view)) continue;
    if (item.type == ShadowItem::kArc) ArcExtent(e);
    events.push_back(e);
  }
  // Bottom first; at one height a surface comes before the caster that sits on it.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.item->type != ShadowItem::kCaster && b.item->type == ShadowItem::kCaster;
  });

  Intervals surfaces;
  for (const Event& e : events) {
    if (e.item->type == ShadowItem::kCaster)
      DrawCaster(r, surfaces, e);
    else
      AddReceiver(surfaces, e);
  }
}

}  // namespace Zarnith
