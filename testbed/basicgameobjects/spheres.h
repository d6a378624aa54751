#pragma once
#include <cstdint>
#include <memory>

#include "engine/math/vector.h"

namespace Zarnith {

class GameObject;
class PHSphere;

// The collision mask of bodies that sense without pushing: pickups, checkpoints, goals.
constexpr uint32_t kGhostMask = 4;

// Gives the object a new sphere on a body of its own (mask, mass 0 for a static body),
// withdrawing and freeing the one it had. Contacts are reported 0.05 early.
void ReplaceSphere(GameObject* owner, std::unique_ptr<PHSphere>& shape, uint32_t mask, float mass,
                   const znVector2& at, float radius);

}  // namespace Zarnith
