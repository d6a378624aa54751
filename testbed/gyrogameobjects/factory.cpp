#include "testbed/gyrogameobjects/factory.h"

// Each group of classes includes its headers and lists its creators under its own heading below.

// Wheel, goal, gravity switch, pick-up.
#include "testbed/gyrogameobjects/goal.h"
#include "testbed/gyrogameobjects/gravityswitch.h"
#include "testbed/gyrogameobjects/pickup.h"
#include "testbed/gyrogameobjects/wheel.h"

// Rails, scenery, gauges.
#include "testbed/gyrogameobjects/box.h"
#include "testbed/gyrogameobjects/decorations.h"
#include "testbed/gyrogameobjects/filledpolyanim.h"
#include "testbed/gyrogameobjects/gauges.h"
#include "testbed/gyrogameobjects/rails.h"
#include "testbed/gyrogameobjects/sprite.h"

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
      MakeObjectCreator<GOHUDGravityPointer>(),
      MakeObjectCreator<GOHUDSpeed>(),
      MakeObjectCreator<GOHUDVarText>(),
      MakeObjectCreator<GOAccelerator>(),
      MakeObjectCreator<GOBox>(),
      MakeObjectCreator<GOBGGears>(),
      MakeObjectCreator<GOBGStrips>(),
      MakeObjectCreator<GOBGFlyingThings>(),
      MakeObjectCreator<GOAnimRail>(),
      MakeObjectCreator<GOBurnRail>(),
      MakeObjectCreator<GOSprite>(),
      MakeObjectCreator<GOFilledPolyAnim>(),
  }};
  return table;
}
}  // namespace

GOFactoryGyro::GOFactoryGyro() : TableFactory(Creators()) {}

const UVQuad quad_all{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

}  // namespace Zarnith
