#pragma once
// Small helpers shared by the gyro family's objects.
#include <cstdint>

// Every gyro object refuses a NaN or infinite number at load with AllFinite.
#include "engine/util/finite.h"
// kGhostMask (4), the bodies that sense without pushing, is the basic family's.
#include "testbed/basicgameobjects/spheres.h"

namespace Zarnith {

class GameObject;
class Level;

// Collision mask bits of bodies as the wheel reads them.
constexpr uint32_t kSolidMask = 1;
constexpr uint32_t kSoftMask = 2;
constexpr uint32_t kBouncyMask = 8;
constexpr uint32_t kFatalMask = 16;

Level* LevelOf(GameObject* go);
// Plays a sample once through the object's level, at the sound's own volume.
void PlayOnce(GameObject* go, uint32_t sound);

}  // namespace Zarnith
