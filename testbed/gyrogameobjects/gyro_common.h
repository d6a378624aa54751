#pragma once
// Small helpers shared by the gyro family's objects.
#include <cstdint>
#include <initializer_list>

namespace Zarnith {

class GameObject;
class Level;

// Resource classes of GOResource fields.
constexpr uint32_t kSampleClass = 0;
constexpr uint32_t kTextureClass = 2;
// Collision mask bits of bodies as the wheel reads them.
constexpr uint32_t kSolidMask = 1;
constexpr uint32_t kSoftMask = 2;
constexpr uint32_t kGhostMask = 4;
constexpr uint32_t kBouncyMask = 8;
constexpr uint32_t kFatalMask = 16;

struct NamedFloat {
  const char* name;
  float value;
};

// Level data may hold NaN or infinities; such an object fails to load, naming the field.
bool AllFinite(const char* cls, std::initializer_list<NamedFloat> fields);

Level* LevelOf(GameObject* go);
// Plays a sample once through the object's level, at the sound's own volume.
void PlayOnce(GameObject* go, uint32_t sound);

}  // namespace Zarnith
