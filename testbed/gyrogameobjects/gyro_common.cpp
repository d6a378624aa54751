/*
 * Reaches an object's level by an unchecked downcast; without a level, PlayOnce does nothing.
 */
#include "testbed/gyrogameobjects/gyro_common.h"

#include "engine/level/level.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

Level* LevelOf(GameObject* go) { return static_cast<Level*>(go->GetLevel()); }

void PlayOnce(GameObject* go, uint32_t sound) {
  if (Level* lev = LevelOf(go)) lev->Play(sound, false, -1, 0);
}

}  // namespace Zarnith
