// One gyro rail, scenery object or gauge from untrusted level JSON: {"kind": 0-11, "fields":
// {...}, "x", "y", "v": where the level variables "m_x", "m_y", "m_v" put an object whose
// "pos_var" is "m", "gx", "gy": the level's gravity, "cx", "cy": the camera, "val": the engine
// float "spin", "move": {"x", "y"}, "code", "param"}. The fields are loaded run-time state
// included, as an editor may set them; the object is moved, notified, stepped and drawn in both
// views, then its nodes are edited. Nothing may crash, and no frame may draw without bound: a
// polyline's calls stay proportional to its nodes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/data/records.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "fuzz/object_pokes.h"
#include "testbed/gyrogameobjects/box.h"
#include "testbed/gyrogameobjects/decorations.h"
#include "testbed/gyrogameobjects/filledpolyanim.h"
#include "testbed/gyrogameobjects/gauges.h"
#include "testbed/gyrogameobjects/rails.h"
#include "testbed/gyrogameobjects/sprite.h"
#include "testbed/gopolylines/polylinebase.h"
#include "tests/support/memory_filesystem.h"

namespace {

using namespace Zarnith;

struct StandInTexture : ZNTexture {
  uint32_t GetWidth() const override { return 64; }
  uint32_t GetHeight() const override { return 32; }
};

struct StandInTextures : IResourceLoader {
  ZNResource* LoadResource(const char*, ZNResourceClass, FileSystem*) override { return new StandInTexture; }
};

// Textures and fonts from stand-ins, so that sprites measure theirs and gauges print.
void InitResources() {
  static bool done = false;
  if (done) return;
  done = true;
  static MemoryFileSystem files;
  static StandInTextures textures;
  files.Put("data/resources.txt", "0");
  ResourceManager::GetInstance().Init(&files, nullptr);
  ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, &textures);
}

GameObject* Make(int kind) {
  switch (kind) {
    case 0: return new GOAccelerator;
    case 1: return new GOAnimRail;
    case 2: return new GOBurnRail;
    case 3: return new GOBox;
    case 4: return new GOSprite;
    case 5: return new GOFilledPolyAnim;
    case 6: return new GOBGGears;
    case 7: return new GOBGStrips;
    case 8: return new GOBGFlyingThings;
    case 9: return new GOHUDSpeed;
    case 10: return new GOHUDVarText;
    default: return new GOHUDGravityPointer;
  }
}

// Far more than any of these objects draws in one frame; a polyline's drawing grows with its
// nodes alone, whatever their coordinates.
constexpr size_t kMaxCalls = 200000;
constexpr size_t kMaxCallsPerNode = 512;

size_t CallCeiling(GameObject* go) {
  auto* poly = dynamic_cast<GOPolylineBase*>(go);
  return poly ? std::min(kMaxCalls, 1024 + kMaxCallsPerNode * poly->nodes.size()) : kMaxCalls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitResources();
  Json::Value doc;
  const char* text = reinterpret_cast<const char*>(data);
  if (!JsonFromText(text, text + size, doc) || !doc.isObject()) return 0;
  const int kind = doc["kind"].isInt() ? doc["kind"].asInt() % 12 : 0;
  IEngineServices engine;
  engine.SetVariable("cam_x", FuzzNumber(doc["cx"]));
  engine.SetVariable("cam_y", FuzzNumber(doc["cy"]));
  engine.SetVariable("spin", FuzzNumber(doc["val"]));
  Level level(&engine, 1, nullptr, nullptr);
  level.SetVariable("grav_x", FuzzNumber(doc["gx"]));
  level.SetVariable("grav_y", FuzzNumber(doc["gy"]));
  GameObject* go = FuzzPlace(level, Make(kind < 0 ? -kind : kind), doc);
  if (!go) return 0;
  for (int step = 0; step < 3; ++step) level.Update(1.0f / 60);
  RecordingRenderer r;
  r.u32_values[kRKeyViewportW] = 800;
  r.u32_values[kRKeyViewportH] = 450;
  for (uint32_t mode : {0u, uint32_t(kRenderFlagDebug)}) {
    r.Clear();
    r.u32_values[kRKeyFlags] = mode;
    go->Render(&r);
    if (r.calls.size() > CallCeiling(go)) std::abort();
  }
  FuzzEdit(go);
  go->Render(&r);
  return 0;
}
