#include "testbed/gyrogameobjects/factory.h"

// Each group of classes includes its headers and lists its creators under its own heading below.

// Wheel, goal, gravity switch, pick-up.
#include "testbed/gyrogameobjects/goal.h"
#include "testbed/gyrogameobjects/gravityswitch.h"
#include "testbed/gyrogameobjects/pickup.h"
#include "testbed/gyrogameobjects/wheel.h"

// Rails, scenery, gauges.

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{
      // Wheel, goal, gravity switch, pick-up.
      MakeObjectCreator<GOGyroWheel>(),
      MakeObjectCreator<GOGoal>(),
      MakeObjectCreator<GOPickUpItem>(),
      MakeObjectCreator<GOGravitySwitch>(),

      // Rails, scenery, gauges.

  }};
  return table;
}
}  // namespace

GOFactoryGyro::GOFactoryGyro() : TableFactory(Creators()) {}

}  // namespace Zarnith
