#include "engine/level/interlevel.h"

#include "engine/collision/collidable.h"
#include "engine/collision/physical.h"
#include "engine/collision/shapes.h"
#include "engine/level/level.h"

namespace Zarnith {

namespace {

znVector2 Invert(const znAffineTransform2& t, const znVector2& p) {
  const float* m = t.M.m;
  float det = m[0] * m[3] - m[1] * m[2];
  if (det == 0) return {0, 0};
  float x = p.x - t.tx, y = p.y - t.ty;
  return {(m[3] * x - m[1] * y) / det, (m[0] * y - m[2] * x) / det};
}

}  // namespace

znVector2 TransformInterLev(Level* a, Level* b, const znVector2& p) {
  // Ta maps view coordinates to a's world, so its inverse gives the screen position of p.
  znVector2 view = Invert(a->GetCameraInfo().GetInvTransform(), p);
  return b->GetCameraInfo().GetInvTransform().Apply(view);
}

bool IsGhost(ICollidable* c) {
  CollisionShape* shape = c ? c->GetCollisionShape() : nullptr;
  return shape && shape->body && (shape->body->mask & 4u) != 0;
}

}  // namespace Zarnith
