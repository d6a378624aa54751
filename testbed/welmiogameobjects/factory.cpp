#include "testbed/welmiogameobjects/factory.h"

// Each group of classes includes its headers and lists its creators under its own heading below.

// Polylines.
#include "testbed/basicgameobjects/shadow_drawer.h"
#include "testbed/gopolylines/filledpolyline.h"
#include "testbed/gopolylines/polyline.h"

// Path mover and ribbon.
#include "testbed/gopolylines/gyropolyline.h"
#include "testbed/gopolylines/polypath.h"

// Player.
#include "testbed/basicgameobjects/player.h"

// Characters and enemies.
#include "testbed/go_characters/enemies.h"

// Collectibles, checkpoint, switch, target, camera.
#include "testbed/basicgameobjects/camera.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/collectibles.h"

// HUD.
#include "testbed/welmiogameobjects/healthbar.h"
#include "testbed/welmiogameobjects/hudobjects.h"

// Tiles, filled area, mesh, music.
#include "testbed/basicgameobjects/bgm_player.h"
#include "testbed/basicgameobjects/filled_area.h"
#include "testbed/basicgameobjects/mesh_object.h"
#include "testbed/basicgameobjects/tiles.h"

// Game flow.
#include "testbed/gamelogic/gamemanager.h"

namespace Zarnith {

namespace {
// Every object class of the family, listed once.
const ObjectCreatorTable& Creators() {
  static const ObjectCreatorTable table{ObjectCreatorList{
      // Polylines.
      MakeObjectCreator<GOPolyline>(),
      MakeObjectCreator<GOFilledPolyline>(),
      // The shadow drawer sits with the terrain it shades.
      MakeObjectCreator<GOShadowDrawer>(),

      // Path mover and ribbon.
      MakeObjectCreator<GOPolyPath>(),
      MakeObjectCreator<GOGyroPolyline>(),

      // Player.
      MakeObjectCreator<GOPlayerCharacter>(),

      // Characters and enemies.
      // Made only by code and in no table: GOExplosion (21) and GOSampleCharacter (502).
      MakeObjectCreator<GOSpiker>(),
      MakeObjectCreator<GOWalkingMoo>(),
      MakeObjectCreator<GOFlyingMoo>(),

      // Collectibles, checkpoint, switch, target, camera.
      // Made only by code and in no table: GOSparkles (20) and GOHUDTrail (213; 214 is the
      // gyro family's GOHUDGravityPointer).
      MakeObjectCreator<GODreamStone>(),
      MakeObjectCreator<GODreamStoneLarge>(),
      MakeObjectCreator<GOStar>(),
      MakeObjectCreator<GOHeart>(),
      MakeObjectCreator<GOCoin>(),
      MakeObjectCreator<GOCheckPoint>(),
      MakeObjectCreator<GOSwitch>(),
      MakeObjectCreator<GOTarget>(),
      MakeObjectCreator<GOCameraLimits>(),
      MakeObjectCreator<GOCameraController>(),

      // HUD.
      MakeObjectCreator<GOHUDImage>(), MakeObjectCreator<GOHUDText>(), MakeObjectCreator<GOHealthBar>(),
      MakeObjectCreator<GOHUDShade>(), MakeObjectCreator<GOHUDImageEffect>(),

      // Tiles, filled area, mesh, music.
      MakeObjectCreator<GOTiles>(),
      MakeObjectCreator<GOFilledArea>(),
      MakeObjectCreator<GOMesh>(),
      MakeObjectCreator<GOBGMPlayer>(),

      // Game flow.
      MakeObjectCreator<GOGameManager>(),

  }};
  return table;
}
}  // namespace

GOFactoryWelmio::GOFactoryWelmio() : TableFactory(Creators()) {}

}  // namespace Zarnith
