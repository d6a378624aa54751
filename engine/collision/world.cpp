#include "engine/collision/world.h"

#include "engine/core/check.h"

namespace Zarnith {

World::Position World::Add(ICollidable* c) { return items.insert(items.end(), c); }

void World::Delete(Position pos) { items.erase(pos); }

void World::Update(float dt) {
  (void)dt;
  for (ICollidable* c : items) c->UpdateCollisionShape();
}

void World::SetTime(float t) {
  for (ICollidable* c : items) {
    CollisionShape* first = c->GetCollisionShape();
    if (!first) continue;
    Physical& body = *first->body;
    if (body.IsStatic()) body.pos = body.prev_pos + body.vel * t;
  }
}

std::vector<Collision> World::DetectCollisions(ICollidable* obj, uint32_t mask) const {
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

void ResolveCollision(Collision& c, bool force) {
  Physical& a = *c.a->body;
  Physical& b = *c.b->body;
  const znVector2 n = c.normal;
  const float d = c.Depth();
  const bool move = d < 0 || force;
  if (a.IsStatic() && b.IsStatic()) ZN_FAIL("0");
  if (a.IsStatic()) {
    if (move) b.pos -= n * d;
    float vn = c.NormVel();
    if (vn < 0) b.vel -= n * vn;
  } else if (b.IsStatic()) {
    if (move) a.pos += n * d;
    float vn = c.NormVel();
    if (vn < 0) a.vel += n * vn;
  } else {
    const float ma = 1.0f / a.inv_mass, mb = 1.0f / b.inv_mass, total = ma + mb;
    if (move) {
      b.pos -= n * (d * ma / total);
      a.pos += n * (d * mb / total);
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
