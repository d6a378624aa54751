#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/collision/boxgrid.h"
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
//
// Queries find their candidates through boxes kept per collidable (and per shape for one with
// many shapes). A box is taken again when the collidable is added, at Update, when SetTime or
// ResolveCollision moves its body, and when Touch says it changed; a collidable whose body
// moves or whose shapes change at any other time must be touched before the next query.
// Small worlds (few collidables with few shapes) are walked plainly.
class World {
 public:
  using Position = std::list<ICollidable*>::iterator;

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Keep the position: it is what Delete takes.
  Position Add(ICollidable* c);
  void Delete(Position pos);

  void Update(float dt);
  // Places static bodies that move by velocity at time t of the current step.
  void SetTime(float t);
  // Contacts of obj with every other collidable whose first body's mask meets `mask`, grouped
  // by other object in world order. In each record a is the other object's shape, b obj's.
  std::vector<Collision> DetectCollisions(ICollidable* obj, uint32_t mask) const;
  // The same by looking at every collidable: the reference the boxes must agree with.
  std::vector<Collision> DetectCollisionsPlain(ICollidable* obj, uint32_t mask) const;

  // c moved, or (with shapes_changed) rebuilt its shapes; unknown collidables are ignored.
  // `hint`, from Hint, spares the search for c.
  void Touch(ICollidable* c, bool shapes_changed = false, uint32_t hint = kNoHint);
  static constexpr uint32_t kNoHint = 0xFFFFFFFFu;
  uint32_t Hint(Position pos) const;
  // Every box is taken again before the next query.
  void TouchAll();
  // Worlds of at least this many collidables use their boxes; 0 makes every world use them.
  static void SetBroadPhaseMinimum(size_t n);

  const std::list<ICollidable*>& GetCollidables() const { return items; }

 private:
  struct Entry;
  struct Index;
  void Refresh(uint32_t slot) const;
  void Sync() const;
  void MarkDirty(uint32_t slot, bool shapes_changed) const;
  uint32_t SlotOf(Position pos) const;

  std::list<ICollidable*> items;
  std::unique_ptr<Index> index_;
};
// Settles one contact. With force set, a separated pair is pulled into touching.
void ResolveCollision(Collision& c, bool force);

}  // namespace Zarnith
