#pragma once
#include <cstdint>
#include <list>
#include <vector>

#include "engine/collision/collidable.h"
#include "engine/collision/shapes.h"

namespace Zarnith {

// A collidable presenting exactly one shape; handy for probes.
class CSWrapper : public ICollidable {
 public:
  explicit CSWrapper(CollisionShape* shape_ = nullptr) : shape(shape_) {}
  CollisionShape* GetCollisionShape() override { return shape; }
  bool UpdateCollisionShape() override { return false; }

  CollisionShape* shape;
};

// The collidables of one layer. Holds no contact state between calls and owns nothing.
class World {
 public:
  using Position = std::list<ICollidable*>::iterator;

  // Keep the position: it is what Delete takes.
  Position Add(ICollidable* c);
  void Delete(Position pos);

  void Update(float dt);
  // Places static bodies that move by velocity at time t of the current step.
  void SetTime(float t);
  // Contacts of obj with every other collidable whose first body's mask meets `mask`, grouped
  // by other object in world order. In each record a is the other object's shape, b obj's.
  std::vector<Collision> DetectCollisions(ICollidable* obj, uint32_t mask) const;

  const std::list<ICollidable*>& GetCollidables() const { return items; }

 private:
  std::list<ICollidable*> items;
};

// Settles one contact. With force set, a separated pair is pulled into touching.
void ResolveCollision(Collision& c, bool force);

}  // namespace Zarnith
