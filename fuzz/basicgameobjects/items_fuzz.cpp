// Loads arbitrary text as the level JSON of each collectible, checkpoint, switch, target and
// camera class, then runs, notifies, hits, edits, saves and restores what loaded, and draws the
// classes that draw no meshes. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/memorystream.h"
#include "engine/object/notifications.h"
#include "fuzz/object_pokes.h"
#include "testbed/basicgameobjects/camera.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/collectibles.h"

namespace {

using namespace Zarnith;

// Returns null when Load refuses the text, so the caller skips that class. A step of zero length
// comes before the ordinary frame, to cover updates in which no time passes.
template <class T>
std::unique_ptr<T> Loaded(const std::string& text) {
  auto go = std::make_unique<T>();
  if (!go->Load(text.c_str(), false)) return nullptr;
  go->Update(0);
  go->Update(1.0f / 60);
  return go;
}

void SaveAndRestore(GameObject* go) {
  MemoryStream s;
  go->SaveState(&s, 0);
  // Resetting the reader lets LoadState read what SaveState has just written, into the same
  // object.
  s.ResetReader();
  go->LoadState(&s, 0);
}

// The collect notification and a frame come before the save, so the state written is the one after
// collecting. Editing follows on the restored object.
template <class T>
void Collectible(const std::string& text) {
  auto go = Loaded<T>(text);
  if (!go) return;
  go->ProcessNotification(nullptr, kNotifyCollect, 0);
  go->Update(1.0f / 60);
  SaveAndRestore(go.get());
  FuzzEdit(go.get());
  go->GetAABB();
}

// Follows the order of Collectible, with a hit in place of the notification.
template <class T>
void Hittable(const std::string& text) {
  auto go = Loaded<T>(text);
  if (!go) return;
  go->Hit({1, 0}, nullptr);
  go->Update(1.0f / 60);
  SaveAndRestore(go.get());
  FuzzEdit(go.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The catalog is static and outlasts a call, so it is cleared for each input to keep runs
  // independent.
  GOResource::catalog = nullptr;
  // The input carries no terminating zero; the string supplies the one that c_str() needs.
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Every class gets the whole text, and a refusal by one does not keep the others from trying it.
  Collectible<GODreamStone>(text);
  Collectible<GODreamStoneLarge>(text);
  Collectible<GOStar>(text);
  Collectible<GOHeart>(text);
  Collectible<GOCoin>(text);
  Hittable<GOCheckPoint>(text);
  Hittable<GOSwitch>(text);
  if (auto target = Loaded<GOTarget>(text)) {
    FuzzDraw(target.get());
    FuzzEdit(target.get());
  }
  if (auto limits = Loaded<GOCameraLimits>(text)) {
    FuzzDraw(limits.get());
    FuzzEdit(limits.get());
    limits->GetAABB();
  }
  if (auto camera = Loaded<GOCameraController>(text)) {
    // One camera receives all five codes in turn, so each acts on the state the earlier ones left.
    for (uint32_t code = 1; code <= 5; ++code) camera->ProcessNotification(nullptr, code, 0);
    SaveAndRestore(camera.get());
    FuzzDraw(camera.get());
    FuzzEdit(camera.get());
  }
  return 0;
}
