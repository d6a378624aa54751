#pragma once
#include <cstdint>
#include <utility>

#include "engine/math/vector.h"

namespace Zarnith {

class GameObject;
class IMooOwner;

// An enemy that a wind bullet can catch and a carrier can throw.
class IMoo {
 public:
  virtual ~IMoo() = default;
  // Struck by the owner's bullet travelling in dir; true when it is now caught and carried.
  virtual bool HitWB(IMooOwner* owner, const znVector2& dir) = 0;
  // The carrier lets go without throwing.
  virtual void OwnerLost() = 0;
  virtual uint32_t GetFeatures() = 0;
  virtual void Throw(const znVector2& vel) = 0;
  // Struck by another thrown enemy.
  virtual void HitThrownMoo(const znVector2& dir) = 0;
};

// The carrier of a caught enemy.
class IMooOwner {
 public:
  virtual ~IMooOwner() = default;
  // The carried enemy is gone (destroyed or taken by another owner).
  virtual void MooLost(IMoo* moo) = 0;
  // The point to hold the enemy at, and the owner's centre.
  virtual std::pair<znVector2, znVector2> GetPivotData(IMoo* moo) = 0;
};

// Something that reacts to a hit: the player, a checkpoint, a switch.
class IHittable {
 public:
  virtual ~IHittable() = default;
  // True when the hit took effect.
  virtual bool Hit(const znVector2& dir, GameObject* by) = 0;
};

}  // namespace Zarnith
