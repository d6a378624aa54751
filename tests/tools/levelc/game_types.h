#pragma once
#include "testbed/Zarnith/gamefamilies.h"
#include "tools/levelc/levelcheck.h"

namespace Zarnith {

// Every type the game registers, as `znlevelc types` lists them; described once per program.
inline const ObjectTypes& GameTypes() {
  static const ObjectTypes* types = new ObjectTypes(GameObjectTypes());
  return *types;
}

}  // namespace Zarnith
