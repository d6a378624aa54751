#include "engine/collision/world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"

namespace Zarnith {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// From this many shapes a collidable keeps a box per shape.
constexpr int kManyShapes = 8;

size_t g_broad_phase_min = 48;
// How many entries ahead a refresh pass asks for memory.
constexpr size_t kAhead = 12;

// Bodies that ResolveCollision moved, for every world to take their boxes again at its next
// query. Worlds remember how far they have read; one that fell behind a clearing refreshes all.
struct MovedLog {
  std::vector<const Physical*> bodies;
  uint64_t cleared = 0;
  uint64_t End() const { return cleared + bodies.size(); }
};
MovedLog g_moved;
constexpr size_t kMovedLogMax = 1 << 14;

void LogMoved(const Physical* body) {
  if (g_moved.bodies.size() >= kMovedLogMax) {
    g_moved.cleared += g_moved.bodies.size();
    g_moved.bodies.clear();
  }
  g_moved.bodies.push_back(body);
}

AABB2 Aside() {
  const float nan = std::nanf("");
  return AABB2({nan, nan}, {nan, nan});
}

bool Finite(const znVector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Slack so that rounding in the shape tests never puts a contact outside the boxes.
void Pad(AABB2& box) {
  const float m = std::max(std::max(std::fabs(box.min.x), std::fabs(box.min.y)),
                           std::max(std::fabs(box.max.x), std::fabs(box.max.y)));
  box.Expand(1e-3f + m * 1e-5f);
}

// The shape's box relative to its body, margin included. Radii count by their size, so that a
// negative one still gives a box holding every contact. Kinds without a test have no box.
AABB2 LocalBox(const CollisionShape* s) {
  const float m = std::fabs(s->margin);
  AABB2 box;
  switch (s->GetType()) {
    case kShapeSphere:
      box = AABB2({0, 0}, {0, 0});
      box.Expand(std::fabs(static_cast<const CSSphere*>(s)->radius) + m);
      break;
    case kShapeSegment: {
      const auto* seg = static_cast<const CSSegment*>(s);
      // Taking a box drops a NaN end, but the shape test does not: such a shape stays aside.
      if (!Finite(seg->a) || !Finite(seg->b)) return Aside();
      box = AABB2::From2Points(seg->a, seg->b);
      box.Expand(m);
      break;
    }
    case kShapeArc: {
      const auto* arc = static_cast<const CSArc*>(s);
      if (!Finite(arc->start_dir) || !Finite(arc->end_dir)) return Aside();
      box = AABB2(arc->center, arc->center);
      box.Expand(std::fabs(arc->radius) + m);
      break;
    }
    case kShapeQuad: {
      const auto* q = static_cast<const CSQuad*>(s);
      box = AABB2::Empty();
      for (const znVector2& c : q->corners) {
        if (!Finite(c)) return Aside();
        box.Add(c);
      }
      box.Expand(m);
      break;
    }
    default:
      return Aside();
  }
  return box;
}

// Equal coordinates (a box that is not a number never is).
bool SameBox(const AABB2& a, const AABB2& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

AABB2 Shifted(AABB2 box, const znVector2& by) {
  box.min += by;
  box.max += by;
  return box;
}

AABB2 WorldBox(const CollisionShape* s) {
  AABB2 box = Shifted(LocalBox(s), s->body->pos);
  Pad(box);
  return box;
}

void CheckPairs(ICollidable* other, int i0, int i1, const std::vector<CollisionShape*>& own,
                std::vector<Collision>& out) {
  for (int i = i0; i < i1; ++i) {
    CollisionShape* theirs = other->GetCollisionShape(i);
    for (CollisionShape* mine : own) {
      Collision c;
      if (CheckCollision(theirs, mine, c)) out.push_back(c);
    }
  }
}

}  // namespace

// Boxes of the shapes of a collidable with many, relative to their one body.
struct ShapeBoxes {
  std::vector<AABB2> local;
  BoxGrid grid{1.0f};
  AABB2 bounds = AABB2::Empty();  // of the shapes that have a box
  bool any_aside = false;
};

struct World::Entry {
  ICollidable* c = nullptr;  // null: a free slot
  Position pos;
  uint32_t next_same = kNone;  // the next entry of the same collidable
  bool dirty = false, rebuild = false, in_grid = false;
  // Touched since the last Update, which need not take its box again then.
  bool touched = false;
  // Shapes on more than one body: not boxed, looked at whole by every query.
  bool whole = false;
  AABB2 box;  // as put in the grid
  // As seen at the last refresh.
  int count = 0;
  CollisionShape* first = nullptr;
  const Physical* body = nullptr;
  std::unique_ptr<ShapeBoxes> shapes;
};

struct World::Index {
  std::vector<Entry> entries;
  // Per entry, apart from it: the fields every query reads for every candidate.
  std::vector<uint64_t> orders;  // place in the world's list
  std::vector<uint32_t> stamps;  // the last query that found it
  std::vector<uint32_t> free_slots;
  uint64_t next_order = 0;
  std::unordered_map<ICollidable*, uint32_t> by_item;
  // Collidables in the world more than once; while there are none a hint names the only entry.
  size_t repeated = 0;
  std::unordered_multimap<const Physical*, uint32_t> by_body;
  BoxGrid grid;
  std::vector<uint32_t> dirty;
  bool all_dirty = false, all_rebuild = false;
  uint64_t log_read = 0;
  uint32_t stamp = 0;
  std::vector<uint32_t> found, found_shapes;

  void ForgetBody(const Physical* body, uint32_t slot) {
    auto range = by_body.equal_range(body);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == slot) {
        by_body.erase(it);
        return;
      }
  }
};

World::World() : index_(new Index) { index_->log_read = g_moved.End(); }

World::~World() = default;

void World::SetBroadPhaseMinimum(size_t n) { g_broad_phase_min = n; }

World::Position World::Add(ICollidable* c) {
  Index& x = *index_;
  Position pos = items.insert(items.end(), c);
  uint32_t slot;
  if (!x.free_slots.empty()) {
    slot = x.free_slots.back();
    x.free_slots.pop_back();
    x.entries[slot] = Entry();
  } else {
    slot = uint32_t(x.entries.size());
    x.entries.emplace_back();
    x.orders.push_back(0);
    x.stamps.push_back(0);
  }
  Entry& e = x.entries[slot];
  e.c = c;
  e.pos = pos;
  x.orders[slot] = x.next_order++;
  x.stamps[slot] = 0;
  auto it = x.by_item.find(c);
  if (it != x.by_item.end()) {
    e.next_same = it->second;
    it->second = slot;
    ++x.repeated;
  } else {
    x.by_item.emplace(c, slot);
  }
  MarkDirty(slot, true);
  return pos;
}

uint32_t World::SlotOf(Position pos) const {
  auto it = index_->by_item.find(*pos);
  ZN_CHECK_MSG(it != index_->by_item.end(), "the collidable is in the world");
  for (uint32_t s = it->second; s != kNone; s = index_->entries[s].next_same)
    if (index_->entries[s].pos == pos) return s;
  ZN_FAIL("the position is in the world");
}

void World::Delete(Position pos) {
  Index& x = *index_;
  const uint32_t slot = SlotOf(pos);
  Entry& e = x.entries[slot];
  if (e.in_grid) x.grid.Remove(slot, e.box);
  if (e.body) x.ForgetBody(e.body, slot);
  auto head = x.by_item.find(e.c);
  if (head->second != slot || e.next_same != kNone) --x.repeated;
  if (head->second == slot) {
    if (e.next_same == kNone)
      x.by_item.erase(head);
    else
      head->second = e.next_same;
  } else {
    for (uint32_t s = head->second; s != kNone; s = x.entries[s].next_same)
      if (x.entries[s].next_same == slot) {
        x.entries[s].next_same = e.next_same;
        break;
      }
  }
  e = Entry();
  x.free_slots.push_back(slot);
  items.erase(pos);
}

void World::MarkDirty(uint32_t slot, bool shapes_changed) const {
  Entry& e = index_->entries[slot];
  e.rebuild |= shapes_changed;
  if (e.dirty) return;
  e.dirty = true;
  index_->dirty.push_back(slot);
}

uint32_t World::Hint(Position pos) const { return SlotOf(pos); }

void World::Touch(ICollidable* c, bool shapes_changed, uint32_t hint) {
  Index& x = *index_;
  if (hint < x.entries.size() && x.entries[hint].c == c && x.repeated == 0) {
    MarkDirty(hint, shapes_changed);
    x.entries[hint].touched = true;
    return;
  }
  auto it = x.by_item.find(c);
  if (it == x.by_item.end()) return;
  for (uint32_t s = it->second; s != kNone; s = x.entries[s].next_same) {
    MarkDirty(s, shapes_changed);
    x.entries[s].touched = true;
  }
}

void World::TouchAll() {
  index_->all_dirty = true;
  index_->all_rebuild = true;
}

void World::Update(float dt) {
  (void)dt;
  // In slot order, asking for memory ahead; each collidable's shapes are its own business, so
  // the order they are brought up to date in does not matter.
  Index& x = *index_;
  for (uint32_t slot = 0; slot < x.entries.size(); ++slot) {
    if (slot + kAhead < x.entries.size()) __builtin_prefetch(x.entries[slot + kAhead].c);
    ICollidable* c = x.entries[slot].c;
    if (c && c->UpdateCollisionShape()) Touch(c, true, slot);
  }
  // What nobody touched during the step (probes, bodies moved by their holders) is looked at
  // again; what was touched is up to date.
  for (uint32_t slot = 0; slot < index_->entries.size(); ++slot) {
    Entry& e = index_->entries[slot];
    if (e.c && !e.touched) MarkDirty(slot, false);
    e.touched = false;
  }
}

void World::SetTime(float t) {
  Index& x = *index_;
  for (uint32_t slot = 0; slot < x.entries.size(); ++slot) {
    Entry& e = x.entries[slot];
    if (!e.c) continue;
    CollisionShape* first = e.c->GetCollisionShape();
    if (!first) continue;
    Physical& body = *first->body;
    if (!body.IsStatic()) continue;
    const znVector2 was = body.pos;
    body.pos = body.prev_pos + body.vel * t;
    if (body.pos == was) continue;
    // Every entry on this body: a second one finds it already moved.
    MarkDirty(slot, false);
    auto range = x.by_body.equal_range(&body);
    for (auto it = range.first; it != range.second; ++it) MarkDirty(it->second, false);
  }
}

void World::Refresh(uint32_t slot) const {
  Index& x = *index_;
  Entry& e = x.entries[slot];
  const bool rebuild = e.rebuild || x.all_rebuild;
  e.dirty = e.rebuild = false;
  const AABB2 old_box = e.box;
  const bool was_in_grid = e.in_grid;
  CollisionShape* first = e.c->GetCollisionShape();
  const Physical* body = first ? first->body : nullptr;
  if (body != e.body) {
    if (e.body) x.ForgetBody(e.body, slot);
    if (body) x.by_body.emplace(body, slot);
  }
  if (!first) {
    // Not looked at by queries until it has shapes again.
    if (was_in_grid) x.grid.Remove(slot, old_box);
    e.in_grid = false;
    e.shapes.reset();
    e.body = nullptr;
    e.first = nullptr;
    e.count = 0;
    return;
  }
  const int n = e.c->GetShapesCount();
  e.whole = false;
  if (n >= kManyShapes) {
    const bool same = e.shapes && !rebuild && n == e.count && first == e.first && body == e.body;
    if (!same) {
      if (!e.shapes) e.shapes.reset(new ShapeBoxes);
      ShapeBoxes& sb = *e.shapes;
      sb.grid.Clear();
      sb.local.resize(size_t(n));
      sb.bounds = AABB2::Empty();
      sb.any_aside = false;
      for (int i = 0; i < n && !e.whole; ++i) {
        const CollisionShape* s = e.c->GetCollisionShape(i);
        if (s->body != body) {
          e.whole = true;
          break;
        }
        AABB2 local = LocalBox(s);
        if (BoxGrid::Placeable(local)) Pad(local);
        sb.local[size_t(i)] = local;
        sb.grid.Insert(uint32_t(i), local);
        if (BoxGrid::Placeable(local))
          sb.bounds.Add(local);
        else
          sb.any_aside = true;
      }
      if (e.whole) e.shapes.reset();
    }
    if (!e.whole) {
      e.box = e.shapes->any_aside ? Aside() : Shifted(e.shapes->bounds, body->pos);
      Pad(e.box);
    }
  } else {
    e.shapes.reset();
    e.box = AABB2::Empty();
    for (int i = 0; i < n; ++i) {
      const CollisionShape* s = e.c->GetCollisionShape(i);
      if (s->body != body) {
        e.whole = true;
        break;
      }
      const AABB2 box = WorldBox(s);
      if (!BoxGrid::Placeable(box)) {
        e.box = Aside();
        break;
      }
      e.box.Add(box);
    }
  }
  if (e.whole || !BoxGrid::Placeable(e.box)) e.box = Aside();
  e.count = n;
  e.first = first;
  e.body = body;
  // Most refreshes find the box where it was, most of them the very same box.
  if (was_in_grid && (SameBox(old_box, e.box) || x.grid.SameCells(old_box, e.box))) return;
  if (was_in_grid) x.grid.Remove(slot, old_box);
  x.grid.Insert(slot, e.box);
  e.in_grid = true;
}

void World::Sync() const {
  Index& x = *index_;
  if (x.log_read < g_moved.cleared) {
    x.all_dirty = true;
  } else {
    for (size_t k = size_t(x.log_read - g_moved.cleared); k < g_moved.bodies.size(); ++k) {
      auto range = x.by_body.equal_range(g_moved.bodies[k]);
      for (auto it = range.first; it != range.second; ++it) MarkDirty(it->second, false);
    }
  }
  x.log_read = g_moved.End();
  if (x.all_dirty) {
    for (uint32_t slot = 0; slot < x.entries.size(); ++slot)
      if (x.entries[slot].c) Refresh(slot);
    x.all_dirty = x.all_rebuild = false;
    x.dirty.clear();
    return;
  }
  // Refreshing is mostly waiting for memory: ask a few entries ahead for the collidable and
  // the first shape and body seen last time, which are nearly always the ones it will read.
  for (size_t k = 0; k < x.dirty.size(); ++k) {
    if (k + kAhead < x.dirty.size()) {
      const Entry& ahead = x.entries[x.dirty[k + kAhead]];
      __builtin_prefetch(ahead.c);
      __builtin_prefetch(ahead.first);
      __builtin_prefetch(ahead.body);
    }
    const uint32_t slot = x.dirty[k];
    if (x.entries[slot].c && x.entries[slot].dirty) Refresh(slot);
  }
  x.dirty.clear();
}

std::vector<Collision> World::DetectCollisionsPlain(ICollidable* obj, uint32_t mask) const {
  std::vector<Collision> result;
  if (!obj->GetCollisionShape()) return result;
  const int own_count = obj->GetShapesCount();
  for (ICollidable* other : items) {
    if (other == obj) continue;
    CollisionShape* first = other->GetCollisionShape();
    if (!first || !(first->body->mask & mask)) continue;
    const int other_count = other->GetShapesCount();
    for (int i = 0; i < other_count; ++i) {
      CollisionShape* theirs = other->GetCollisionShape(i);
      for (int j = 0; j < own_count; ++j) {
        Collision c;
        if (CheckCollision(theirs, obj->GetCollisionShape(j), c)) result.push_back(c);
      }
    }
  }
  return result;
}

std::vector<Collision> World::DetectCollisions(ICollidable* obj, uint32_t mask) const {
  if (items.size() < g_broad_phase_min) {
    // A few collidables, unless one of them is a long chain.
    size_t shapes = 0;
    for (ICollidable* c : items)
      if (c->GetCollisionShape()) shapes += size_t(std::max(c->GetShapesCount(), 0));
    if (shapes < 2 * g_broad_phase_min) return DetectCollisionsPlain(obj, mask);
  }
  std::vector<Collision> result;
  if (!obj->GetCollisionShape()) return result;
  // The query's own shapes and their box. Terrain asking (whose pairs with terrain stop the
  // program) and shapes without a box take the plain way, as does a world holding only these.
  const int own_count = obj->GetShapesCount();
  std::vector<CollisionShape*> own;
  own.reserve(size_t(std::max(own_count, 0)));
  AABB2 query = AABB2::Empty();
  for (int j = 0; j < own_count; ++j) {
    CollisionShape* s = obj->GetCollisionShape(j);
    const int type = s->GetType();
    if (type != kShapeSphere && type != kShapeQuad) return DetectCollisionsPlain(obj, mask);
    const AABB2 box = WorldBox(s);
    if (!BoxGrid::Placeable(box)) return DetectCollisionsPlain(obj, mask);
    own.push_back(s);
    query.Add(box);
  }
  if (own.empty()) return result;

  Sync();
  Index& x = *index_;
  if (++x.stamp == 0) {
    // Wrapped round: a stamp left from long ago must not pass for this query's.
    std::fill(x.stamps.begin(), x.stamps.end(), 0u);
    x.stamp = 1;
  }
  const uint32_t stamp = x.stamp;
  x.found.clear();
  const bool near = x.grid.Query(query, [&](uint32_t slot) {
    if (x.stamps[slot] == stamp) return;
    x.stamps[slot] = stamp;
    x.found.push_back(slot);
  });
  if (!near) {
    x.found.clear();
    for (uint32_t slot = 0; slot < x.entries.size(); ++slot)
      if (x.entries[slot].in_grid) x.found.push_back(slot);
  }
  // Back into world order.
  std::sort(x.found.begin(), x.found.end(),
            [&](uint32_t a, uint32_t b) { return x.orders[a] < x.orders[b]; });

  for (uint32_t slot : x.found) {
    const Entry& e = x.entries[slot];
    ICollidable* other = e.c;
    if (other == obj) continue;
    // The box first: most candidates from the grid's cells lie apart, and the box is at hand.
    const bool boxed = BoxGrid::Placeable(e.box);
    if (boxed && !e.box.Intersects(query)) continue;
    CollisionShape* first = other->GetCollisionShape();
    if (!first || !(first->body->mask & mask)) continue;
    if (!boxed || !e.shapes) {
      CheckPairs(other, 0, other->GetShapesCount(), own, result);
      continue;
    }
    // A long chain: only its shapes near the query, in their order.
    const znVector2 at = first->body->pos;
    AABB2 local = Shifted(query, -at);
    local.Expand(1e-5f * (std::fabs(at.x) + std::fabs(at.y)));
    const ShapeBoxes& sb = *e.shapes;
    x.found_shapes.clear();
    if (!sb.grid.Query(local, [&](uint32_t i) { x.found_shapes.push_back(i); })) {
      for (uint32_t i = 0; i < sb.local.size(); ++i) x.found_shapes.push_back(i);
    }
    std::sort(x.found_shapes.begin(), x.found_shapes.end());
    x.found_shapes.erase(std::unique(x.found_shapes.begin(), x.found_shapes.end()), x.found_shapes.end());
    for (uint32_t i : x.found_shapes) {
      const AABB2& b = sb.local[i];
      if (BoxGrid::Placeable(b) && !b.Intersects(local)) continue;
      CheckPairs(other, int(i), int(i) + 1, own, result);
    }
  }
  return result;
}

void ResolveCollision(Collision& c, bool force) {
  Physical& a = *c.a->body;
  Physical& b = *c.b->body;
  const znVector2 n = c.normal;
  const float d = c.Depth();
  const bool move = d < 0 || force;
  if (a.IsStatic() && b.IsStatic()) ZN_FAIL("a collision of two static bodies");
  if (a.IsStatic()) {
    if (move) {
      b.pos -= n * d;
      LogMoved(&b);
    }
    float vn = c.NormVel();
    if (vn < 0) b.vel -= n * vn;
  } else if (b.IsStatic()) {
    if (move) {
      a.pos += n * d;
      LogMoved(&a);
    }
    float vn = c.NormVel();
    if (vn < 0) a.vel += n * vn;
  } else {
    const float ma = 1.0f / a.inv_mass, mb = 1.0f / b.inv_mass, total = ma + mb;
    if (move) {
      b.pos -= n * (d * ma / total);
      a.pos += n * (d * mb / total);
      LogMoved(&a);
      LogMoved(&b);
    }
    if (c.NormVel() < 0) {
      float ua = a.vel.Dot(n), ub = b.vel.Dot(n);
      float u = (ma * ua + mb * ub) / total;
      a.vel += n * (u - ua);
      b.vel += n * (u - ub);
    }
  }
}

}  // namespace Zarnith
