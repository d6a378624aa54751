/*
 * Builds one new factory for each object family; RegisterFamilies registers them in the order they
 * are listed here.
 */
#include "testbed/Zarnith/gamefamilies.h"

#include "objects/hex/module.h"
#include "testbed/gyrogameobjects/factory.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/zidu/factory.h"

namespace Zarnith {

std::vector<ObjectFamily> MakeGameFamilies() {
  return {{"platformer", new GOFactoryWelmio},
          {"gyro", new GOFactoryGyro},
          {"zidu", new GOZiduFactory},
          {"hex", new GOFHex}};
}

}  // namespace Zarnith
