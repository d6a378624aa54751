#include "testbed/gyrogameobjects/gyro_common.h"

#include <cmath>
#include <cstdio>

#include "engine/level/level.h"
#include "engine/object/gameobject.h"

namespace Zarnith {

bool AllFinite(const char* cls, std::initializer_list<NamedFloat> fields) {
  for (const NamedFloat& f : fields) {
    if (std::isfinite(f.value)) continue;
    std::fprintf(stderr, "%s: \"%s\" is not a finite number\n", cls, f.name);
    return false;
  }
  return true;
}

Level* LevelOf(GameObject* go) { return static_cast<Level*>(go->GetLevel()); }

void PlayOnce(GameObject* go, uint32_t sound) {
  if (Level* lev = LevelOf(go)) lev->Play(sound, false, -1, 0);
}

}  // namespace Zarnith
