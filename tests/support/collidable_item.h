// A collidable made of loose shapes for the collision world's differential checks (test and fuzz
// target): shapes on one body or several, `active` off hides them as a switched-off platform does.
#pragma once

#include <memory>
#include <vector>

#include "engine/collision/world.h"

namespace Zarnith {

struct CollidableItem : ICollidable {
  std::vector<std::unique_ptr<Physical>> bodies;
  std::vector<std::unique_ptr<CollisionShape>> shapes;
  bool active = true;
  bool toggle_on_update = false;

  int GetShapesCount() override { return active ? int(shapes.size()) : 0; }
  CollisionShape* GetCollisionShape() override { return active && !shapes.empty() ? shapes[0].get() : nullptr; }
  CollisionShape* GetCollisionShape(int i) override { return shapes[size_t(i)].get(); }
  bool UpdateCollisionShape() override {
    if (!toggle_on_update) return false;
    active = !active;
    return true;
  }
  // Only spheres and quads may ask the world for contacts.
  bool CanAsk() const {
    for (const auto& s : shapes)
      if (s->GetType() != kShapeSphere && s->GetType() != kShapeQuad) return false;
    return true;
  }
};

}  // namespace Zarnith
