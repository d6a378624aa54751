// One scenery object or the zidu from untrusted level JSON: {"kind": 0-4, "fields": {...},
// "x", "y": offset, "v": shown, "move": {"x", "y"}, "code", "param"}. Kinds: tile map, filled
// area, mesh, music player, zidu. The fields are loaded run-time state included, as an editor
// may set them; the level variables "m_x", "m_y", "m_v" carry the object when its "pos_var" is
// "m"; it is moved in the editor, notified, stepped and drawn in both views. Nothing may crash.
#include <cstddef>
#include <cstdint>

#include "engine/data/records.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/render/special_renderers.h"
#include "fuzz/object_pokes.h"
#include "testbed/basicgameobjects/bgm_player.h"
#include "testbed/basicgameobjects/filled_area.h"
#include "testbed/basicgameobjects/mesh_object.h"
#include "testbed/basicgameobjects/tiles.h"
#include "testbed/zidu/tarvelle.h"

namespace {

using namespace Zarnith;

GameObject* Make(int kind) {
  switch (kind) {
    case 0: return new GOTiles;
    case 1: return new GOFilledArea;
    case 2: return new GOMesh;
    case 3: return new GOBGMPlayer;
    default: return new GOTarvelle;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value doc;
  if (!FuzzDocument(data, size, doc)) return 0;
  const int kind = doc["kind"].isInt() ? doc["kind"].asInt() % 5 : 0;
  IEngineServices engine;
  Level level(&engine, 1, nullptr, nullptr);
  GameObject* go = FuzzPlace(level, Make(kind < 0 ? -kind : kind), doc);
  if (!go) return 0;
  for (int step = 0; step < 3; ++step) level.Update(1.0f / 60);
  CalcAABBRenderer debug_view(nullptr);  // answers every setting with 1: the debug bit set
  go->Render(&debug_view);
  go->AdvanceSound(1);
  return 0;
}
