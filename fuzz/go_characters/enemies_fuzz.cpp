// One enemy from untrusted JSON: {"kind": 0-2 (spiker, walker, flyer), "fields": {...},
// "catch": bool, "throw": {"x", "y"}, "lift": {"x", "y", "vx", "vy"}}. The fields are loaded
// run-time state included, as an editor may set them. The enemy then runs in a box with a pit
// and a reflecting wall, riding the "lift" variables; when asked it is caught by a stand-in
// carrier and thrown. It draws, and the level restores its snapshot. Nothing may crash, hang,
// stop on an assertion or draw without bound.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/collision/world.h"
#include "engine/data/records.h"
#include "engine/level/level.h"
#include "engine/resource/resource.h"
#include "fuzz/object_pokes.h"
#include "testbed/go_characters/enemies.h"
#include "testbed/type_ids.h"
#include "tests/support/counting_renderer.h"
#include "tests/support/memory_filesystem.h"

namespace {

using namespace Zarnith;

class Carrier : public IMooOwner {
 public:
  void MooLost(IMoo*) override {}
  std::pair<znVector2, znVector2> GetPivotData(IMoo*) override { return {{0, 4}, {0, 2}}; }
};

// The enemies' meshes are the file system's stand-ins; sounds stay unloaded.
bool Resources() {
  static MemoryFileSystem files;
  files.Put("data/resources.txt", "0");
  ResourceManager::GetInstance().Init(&files, nullptr);
  return true;
}

GOCharacter* Make(int kind) {
  switch (kind) {
    case 0: return new GOSpiker;
    case 1: return new GOWalkingMoo;
    default: return new GOFlyingMoo;
  }
}

float Number(const Json::Value& v, const char* key) {
  if (!v.isObject()) return 0;
  const Json::Value& m = v[key];
  return m.isNumeric() ? m.asFloat() : 0.0f;
}

// A static polyline stand-in: a segment of a body with the mask, owned by an object of the
// polyline's id.
class Terrain : public GameObject {
 public:
  Terrain(uint32_t mask, znVector2 a, znVector2 b) : body(this, mask, 0, {0, 0}), seg(&body, a, b, 0.05f) {}
  int GetId() override { return TypeId::kPolyline; }
  void ProcessNotification(GameObject*, uint32_t, uint32_t) override {}
  CollisionShape* GetCollisionShape() override { return &seg; }
  Physical body;
  CSSegment seg;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Resources();
  (void)ready;
  Json::Value doc;
  if (!FuzzDocument(data, size, doc)) return 0;
  const int kind = doc["kind"].isInt() ? doc["kind"].asInt() % 3 : 1;
  GOCharacter* go = Make(kind < 0 ? -kind : kind);
  if (!go->LoadJV(doc["fields"], true)) {
    delete go;
    return 0;
  }
  Level level(nullptr, 1, nullptr, nullptr);
  const Json::Value& lift = doc["lift"];
  level.SetVariable("lift_x", Number(lift, "x"));
  level.SetVariable("lift_y", Number(lift, "y"));
  level.SetVariable("lift_vx", Number(lift, "vx"));
  level.SetVariable("lift_vy", Number(lift, "vy"));
  level.AddObject(go, 0, -1);
  Terrain* floor = new Terrain(1, {-50, 0}, {50, 0});
  Terrain* wall = new Terrain(0x11, {20, 0}, {20, 50});
  Terrain* pit = new Terrain(4, {-60, -5}, {60, -5});
  for (GameObject* t : {static_cast<GameObject*>(floor), static_cast<GameObject*>(wall), static_cast<GameObject*>(pit)})
    level.AddObject(t, 0, -1);
  level.ProcessLists();
  level.SaveObjectsState();
  Carrier carrier;
  auto* moo = dynamic_cast<GOInflableThrowableMoo*>(go);
  const bool catch_it = doc["catch"].isBool() && doc["catch"].asBool();
  CountingRenderer r;
  for (int i = 0; i < 300; ++i) {
    if (i == 30 && catch_it) dynamic_cast<IMoo*>(go)->HitWB(&carrier, {1, 0});
    if (i == 60 && catch_it && moo && moo->GetImmediateState() != InflableThrowableMoo::STATE_DESTROYED)
      moo->Throw(znVector2(Number(doc["throw"], "x"), Number(doc["throw"], "y")));
    level.Update(1.0f / 60);
    if (i % 20 == 0) {
      r.primitives = 0;
      go->Render(&r);
      if (r.primitives > 100000) __builtin_trap();
    }
  }
  level.LoadObjectsState();
  level.Update(1.0f / 60);
  return 0;
}
