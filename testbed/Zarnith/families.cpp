/*
 * Hands every factory that MakeGameFamilies builds to the engine, in list order.
 */
#include "engine/engine/engine.h"
#include "testbed/Zarnith/gamefamilies.h"
#include "testbed/Zarnith/shell.h"

namespace Zarnith {

void RegisterFamilies(Engine* engine) {
  for (const ObjectFamily& f : MakeGameFamilies()) engine->RegisterGOFactory(f.factory);
}

}  // namespace Zarnith
