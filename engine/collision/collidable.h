#pragma once

namespace Zarnith {

class CollisionShape;

// Something that takes part in a collision world: it presents one or more shapes. Kept free
// of the object model so the world can hold probes and game objects alike.
class ICollidable {
 public:
  virtual int GetShapesCount() { return 1; }
  virtual CollisionShape* GetCollisionShape() = 0;
  // Single-shape collidables need not care about the index.
  virtual CollisionShape* GetCollisionShape(int index) {
    (void)index;
    return GetCollisionShape();
  }
  virtual ~ICollidable() = default;
  // Rebuilds shapes that follow an animation; called once per step by the world.
  virtual bool UpdateCollisionShape() = 0;
};

}  // namespace Zarnith
