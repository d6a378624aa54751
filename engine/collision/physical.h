#pragma once
#include <cstdint>

#include "engine/math/vector.h"

namespace Zarnith {

class GameObject;

// A point-mass body. Shapes hang off it with geometry relative to `pos`.
class Physical {
 public:
  Physical() = default;
  // A mass of zero or below makes a static body.
  Physical(GameObject* owner_, uint32_t mask_, float mass, const znVector2& position)
      : inv_mass(mass > 0 ? 1.0f / mass : 0.0f), pos(position), prev_pos(position), mask(mask_),
        owner(owner_) {}

  bool IsStatic() const { return inv_mass == 0; }
  void ApplyAcceleration(const znVector2& acc, float dt) { vel += acc * dt; }
  // prev_pos belongs to the owner, who sets it at the start of each step.
  void Advance(float dt) { pos += vel * dt; }

  template <class V>
  void _enumerate(V& v) {
    v("m_inv", inv_mass);
    v("v", vel);
    v("pos", pos);
    v("cmask", mask);
  }

  float inv_mass = 0;
  znVector2 vel;
  znVector2 pos;
  znVector2 prev_pos;
  uint32_t mask = 0;
  GameObject* owner = nullptr;
};

}  // namespace Zarnith
