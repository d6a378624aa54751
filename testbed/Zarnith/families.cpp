#include "engine/engine/engine.h"
#include "objects/hex/module.h"
#include "testbed/Zarnith/shell.h"
#include "testbed/gyrogameobjects/factory.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/zidu/factory.h"

namespace Zarnith {

void RegisterFamilies(Engine* engine) {
  engine->RegisterGOFactory(new GOFactoryWelmio);
  engine->RegisterGOFactory(new GOFactoryGyro);
  engine->RegisterGOFactory(new GOZiduFactory);
  engine->RegisterGOFactory(new GOFHex);
}

}  // namespace Zarnith
