#include "testbed/welmiogameobjects/factory.h"

// Each group of classes includes its headers and lists its creators under its own heading below.

// Polylines.
#include "testbed/basicgameobjects/shadow_drawer.h"

// Path mover and ribbon.

// Player.
#include "testbed/basicgameobjects/player.h"

// Characters and enemies.

// Collectibles, checkpoint, switch, target, camera.

// HUD.

// Tiles, filled area, mesh, music.

// Game flow.

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{
      // Polylines.
      // The shadow drawer sits with the terrain it shades.
      MakeObjectCreator<GOShadowDrawer>(),

      // Path mover and ribbon.

      // Player.
      MakeObjectCreator<GOPlayerCharacter>(),

      // Characters and enemies.

      // Collectibles, checkpoint, switch, target, camera.

      // HUD.

      // Tiles, filled area, mesh, music.

      // Game flow.

  }};
  return table;
}
}  // namespace

GOFactoryWelmio::GOFactoryWelmio() : TableFactory(Creators()) {}

}  // namespace Zarnith
