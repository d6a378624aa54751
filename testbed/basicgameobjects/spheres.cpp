/*
 * Swaps an object's collision sphere for a new one.
 */
#include "testbed/basicgameobjects/spheres.h"

#include "engine/collision/shapes.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

void ReplaceSphere(GameObject* owner, std::unique_ptr<PHSphere>& shape, uint32_t mask, float mass,
                   const znVector2& at, float radius) {
  // Must precede the assignment below, which destroys the old sphere.
  if (shape) owner->InvalidateCS(shape.get());
  shape = std::make_unique<PHSphere>(owner, mask, mass, at, radius, 0.05f);
}

}  // namespace Zarnith
