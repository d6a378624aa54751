// One HUD object from untrusted JSON: {"kind": 0-4, "fields": {...}, "hp": int, "code": u32,
// "param": u32}. The fields are loaded run-time state included, as an editor may set them; the
// object then gets the notification, steps in a level where the engine variable "hud_hp" is
// "hp", and draws in both views. Nothing may crash, and no frame may draw without bound.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/data/records.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "fuzz/object_pokes.h"
#include "testbed/welmiogameobjects/healthbar.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/support/counting_renderer.h"

namespace {

using namespace Zarnith;

// Text needs a font file, which the fuzzer has not got: text elements step but do not draw.
GameObject* Make(int kind) {
  switch (kind) {
    case 0: return new GOHealthBar;
    case 1: return new GOHUDShade;
    case 2: return new GOHUDImageEffect;
    case 3: return new GOHUDImage;
    default: return new GOHUDText;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value doc;
  if (!FuzzDocument(data, size, doc)) return 0;
  const int kind = doc["kind"].isInt() ? doc["kind"].asInt() & 7 : 0;
  IEngineServices engine;
  if (doc["hp"].isInt()) engine.SetVariable("hud_hp", static_cast<int32_t>(doc["hp"].asInt()));
  Level level(&engine, 1, nullptr, nullptr);
  GameObject* go = Make(kind);
  if (!go->LoadJV(doc["fields"], true)) {
    delete go;
    return 0;
  }
  level.AddObject(go, 0, -1);
  level.ProcessLists();
  if (doc["code"].isUInt()) go->ProcessNotification(nullptr, doc["code"].asUInt(),
                                                    doc["param"].isUInt() ? doc["param"].asUInt() : 0);
  CountingRenderer r;
  for (uint32_t mode : {0u, 1u}) {
    level.Update(1.0f / 60);
    r.u32_values[kRKeyFlags] = mode;
    r.primitives = 0;
    if (kind < 4) go->Render(&r);
    // Hearts, path marks and quads: a few hundred at the very most.
    if (r.primitives > 1000) __builtin_trap();
  }
  return 0;
}
