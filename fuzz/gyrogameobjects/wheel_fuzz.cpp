// Loads arbitrary text as the level JSON of the wheel, goal, gravity switch and pick-up item
// (with and without their run-time fields, as an editor reloads them), then runs, notifies,
// edits and draws what loaded. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/object/notifications.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "fuzz/object_pokes.h"
#include "testbed/gyrogameobjects/goal.h"
#include "testbed/gyrogameobjects/gravityswitch.h"
#include "testbed/gyrogameobjects/pickup.h"
#include "testbed/gyrogameobjects/wheel.h"
#include "tests/support/memory_filesystem.h"

namespace {

using namespace Zarnith;

template <class T, class F>
void Each(const std::string& text, F&& poke) {
  for (bool with_dynamic : {false, true}) {
    auto go = std::make_unique<T>();
    if (!go->Load(text.c_str(), with_dynamic)) continue;
    go->Update(1.0f / 60);
    poke(*go);
    FuzzDraw(go.get());
    FuzzEdit(go.get());
    FuzzDraw(go.get());
    go->GetAABB();
  }
}

// Without a GL context every texture, the fallback one included, is a fixed-size stand-in;
// sounds stay unloaded.
class FixedTexture : public ZNTexture {
 public:
  uint32_t GetWidth() const override { return 64; }
  uint32_t GetHeight() const override { return 64; }
};

class TextureLoader : public IResourceLoader {
 public:
  ZNResource* LoadResource(const char*, ZNResourceClass, FileSystem*) override { return new FixedTexture; }
};

bool Resources() {
  static MemoryFileSystem files;
  static TextureLoader textures;
  files.Put("data/resources.txt", "0");
  ResourceManager::GetInstance().Init(&files, nullptr);
  ResourceManager::GetInstance().SetLoader(ZNRESCLASS_TEXTURE, &textures);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Resources();
  (void)ready;
  GOResource::catalog = nullptr;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Each<GOGyroWheel>(text, [](GOGyroWheel& w) {
    w.ProcessNotification(nullptr, 1, 0);
    // Sparks from whatever contact state the text gave.
    for (int i = 0; i < 40; ++i) w.ProcessSparks(1.0f / 60);
    GOGyroWheel::TimerText(w.lev_timer);
  });
  Each<GOGoal>(text, [](GOGoal& g) {
    g.ProcessNotification(nullptr, kNotifyTouched, 0);
    g.Update(1.0f / 60);
    g.IsActive();
    g.GetTangentVector();
  });
  Each<GOGravitySwitch>(text, [](GOGravitySwitch& s) {
    s.ProcessNotification(nullptr, 1, 0);
    s.GetDir();
  });
  Each<GOPickUpItem>(text, [](GOPickUpItem& p) {
    p.ProcessNotification(nullptr, kNotifyTouched, 0);
    p.GetItemType();
  });
  return 0;
}
