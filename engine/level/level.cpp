/*
 * Carries objects from queueing to deletion. AddObject gives an object its handle and puts it in
 * added_; ProcessAddedList later links it into its layer's world, draw list and collection,
 * registers its name and runs InitGO. On the way out the handle goes first, and unless removal is
 * immediate the object waits in destroyed_ or detached_ for ProcessDestroyedList. The handle map
 * and the two name maps hold plain pointers, so an object has to leave them before it is deleted.
 */
#include "engine/level/level.h"

#include <algorithm>
#include <cstdio>

#include "engine/collision/world.h"
#include "engine/core/check.h"
#include "engine/core/logging.h"
#include "engine/core/message.h"
#include "engine/core/system.h"
#include "engine/level/engine_services.h"
#include "engine/object/gameobject.h"
#include "engine/render/graphics_collection.h"
#include "engine/resource/resource.h"
#include "engine/sound/sound.h"

namespace Zarnith {

int Level::cur_handle = 0;
void (*Level::obj_adder_callback)(GameObject*) = nullptr;

// Needs at least one layer: current_layer_ starts at the last index, and n_layers 0 would wrap it
// to 0xFFFFFFFF.
Level::Level(IEngineServices* engine, uint32_t n_layers, IDictionary* global_state,
             IDictionary* local_state)
    : engine_(engine), n_layers_(n_layers), current_layer_(n_layers - 1) {
  SoundEngine* sound = GetSoundEngine();
  // Without a sound engine a SoundChannelGroupNone stands in, so the destructor has a group to
  // delete either way.
  sound_group_ = sound ? sound->CreateSoundChannelGroup() : new SoundChannelGroupNone();
  layers_.reserve(n_layers);
  for (uint32_t i = 0; i < n_layers; ++i)
    layers_.push_back({new World(), new GraphicsCollection(), new GameObjectCollection()});
  layers_descr_.resize(n_layers);
  SetVariable("0", 0);
  SetVariable("1", 1);
  if (global_state) IDictionary::Assign(global_state, &global_state_);
  if (local_state) IDictionary::Assign(local_state, &local_state_);
}

Level::~Level() {
  ZN_LOG("ENGINE", "Destroying level %p", static_cast<void*>(this));
  if (was_updated_) {
    float real = System::GetRealTime() - first_update_real_time_;
    if (real > 0)
      ZN_LOG("ENGINE", "Real time = %.3f, level time = %.3f (%.1f%%)", real, time_,
             time_ * 100 / real);
  }
  // From here ReleaseHandle answers false, so an object's destructor that calls DestroyObject or
  // DetachObject leaves the queues alone.
  destroying_ = true;
  // An object may sit in a layer, in the added queue (created just before the unload) and in
  // the destroyed queue at once; each is destroyed once.
  std::vector<GameObject*> doomed;
  std::set<GameObject*> seen;
  auto collect = [&](GameObject* go) {
    if (seen.insert(go).second) doomed.push_back(go);
  };
  for (LayerParts& layer : layers_) {
    // A copy, because UnlinkFromLayer deletes from the collection being walked.
    std::vector<GameObject*> held(layer.objects->GetObjects().begin(),
                                  layer.objects->GetObjects().end());
    for (GameObject* go : held) {
      UnlinkFromLayer(go);
      collect(go);
    }
  }
  for (GameObject* go : added_) collect(go);
  for (GameObject* go : destroyed_) collect(go);
  for (GameObject* go : detached_) collect(go);
  added_.clear();
  destroyed_.clear();
  detached_.clear();
  // Each leaves the registries before it goes, so a destructor that looks another object up
  // (to unregister from it) finds a live one or none.
  for (GameObject* go : doomed) {
    ForgetName(go);
    auto h = handle_obj_.find(go->handle);
    // An object queued for destruction gave up its handle earlier, so the entry is erased only if
    // it still points to this object.
    if (h != handle_obj_.end() && h->second == go) handle_obj_.erase(h);
    delete go;
  }
  delete sound_group_;
  for (LayerParts& layer : layers_) {
    delete layer.graphics;
    delete layer.world;
    delete layer.objects;
  }
  for (uint32_t id : attached_resources_) ResourceManager::GetInstance().RemoveUser(id);
}

// ---- layers -------------------------------------------------------------------------------

uint32_t Level::ResolveLayer(uint32_t layer) const {
  if (layer == kCurrentLayer) layer = current_layer_;
  ZN_CHECK(layer < n_layers_);
  return layer;
}

World* Level::GetWorld(uint32_t layer) { return layers_[ResolveLayer(layer)].world; }

// Takes a real index only: kCurrentLayer, which GetWorld resolves, fails the check here and in the
// two getters below.
GraphicsCollection* Level::GetGraphics(uint32_t layer) {
  ZN_CHECK(layer < n_layers_);
  return layers_[layer].graphics;
}

GameObjectCollection* Level::GetLayerObjects(uint32_t layer) {
  ZN_CHECK(layer < n_layers_);
  return layers_[layer].objects;
}

Level::LayerData& Level::GetLayerData(uint32_t layer) {
  ZN_CHECK(layer < n_layers_);
  return layers_descr_[layer];
}

// The positions stored in the object are the ones UnlinkFromLayer deletes by. The layer index is
// not checked here; callers do that.
void Level::LinkToLayer(GameObject* go, uint32_t layer) {
  LayerParts& parts = layers_[layer];
  go->collection_pos = parts.objects->Add(go);
  go->graphics_pos = parts.graphics->Add(go);
  go->world_pos = parts.world->Add(go);
  go->world_hint = parts.world->Hint(go->world_pos);
  go->layer = static_cast<int>(layer);
}

// Only for a linked object, and once per link: the stored positions are not reset afterwards.
void Level::UnlinkFromLayer(GameObject* go) {
  LayerParts& parts = layers_[static_cast<uint32_t>(go->layer)];
  parts.world->Delete(go->world_pos);
  parts.graphics->Delete(go->graphics_pos);
  parts.objects->Delete(go->collection_pos);
}

// ---- engine services ----------------------------------------------------------------------

IDictionary* Level::GetGlobalVars() { return engine_; }
InputProcessor* Level::GetInput() { return engine_ ? engine_->GetInput() : nullptr; }
SoundEngine* Level::GetSoundEngine() { return engine_ ? engine_->GetSoundEngine() : nullptr; }
FileSystem* Level::GetFileSystem() { return engine_ ? engine_->GetFileSystem() : nullptr; }
Renderer* Level::GetDebugRenderer() { return engine_ ? engine_->GetDebugRenderer() : nullptr; }
Level* Level::GetNamedLevel(const char* name) {
  return engine_ ? engine_->GetNamedLevel(name) : nullptr;
}

// ---- objects ------------------------------------------------------------------------------

void Level::AddObject(GameObject* go, uint32_t layer, int handle) {
  layer = ResolveLayer(layer);
  go->layer = static_cast<int>(layer);
  // Incremented before use, so the first handle is 1. A caller passing its own handle must pick a
  // free one; cur_handle does not move for it.
  if (handle == -1) handle = ++cur_handle;
  ZN_CHECK(handle_obj_.find(handle) == handle_obj_.end());
  handle_obj_[handle] = go;
  go->handle = handle;
  added_.push_back(go);
}

void Level::AddNamedObject(GameObject* go, const std::string& name, uint32_t layer) {
  // Looks at registered names only: a name carried by a queued, still unregistered object passes,
  // and SyncName later lets the first one keep it.
  ZN_CHECK(name.empty() || named_objs_.find(name) == named_objs_.end());
  go->AssignField("name", Json::Value(name));
  AddObject(go, layer, -1);
}

void Level::ProcessAddedList() {
  // Indexing, not iterators: InitGO may queue more objects, which join this pass, or remove
  // queued ones at once (RemoveObject keeps linked_ in step).
  for (linked_ = 0; linked_ < added_.size();) {
    // linked_ moves on before InitGO runs, so an object that destroys itself there counts as
    // linked and TakeOut unlinks it.
    GameObject* go = added_[linked_++];
    uint32_t layer = static_cast<uint32_t>(go->layer);
    ZN_CHECK(layer < n_layers_);
    LinkToLayer(go, layer);
    go->level = this;
    // Objects that InitGO adds with kCurrentLayer land in the layer of the object that made them.
    current_layer_ = layer;
    SyncName(go);
    go->InitGO();
  }
  added_.clear();
  linked_ = 0;
  current_layer_ = n_layers_ - 1;
}

bool Level::ReleaseHandle(GameObject* go) {
  if (destroying_) return false;
  auto it = handle_obj_.find(go->handle);
  // On its way out already: its handle is gone, and the queues take care of it.
  auto held = [go](const std::vector<GameObject*>& list) {
    return std::find(list.begin(), list.end(), go) != list.end();
  };
  // Repeated destruction is quiet, but an object with no handle that is in neither queue, such as
  // one never added, fails the check below.
  if (it == handle_obj_.end() && (held(destroyed_) || held(detached_))) return false;
  ZN_CHECK(it != handle_obj_.end());
  ZN_CHECK(it->second == go);
  if (go->IsStatic()) {
    EngineMessage("Attempted destroying static object. Handle=%d, ID=%d\n", go->handle,
            go->GetId());
    return false;
  }
  handle_obj_.erase(it);
  return true;
}

// A deferred object stays in its layer and keeps its name until ProcessDestroyedList, though its
// handle no longer finds it. An immediate one is deleted before the call returns.
void Level::DestroyObject(GameObject* go, bool immediate) {
  if (!ReleaseHandle(go)) return;
  if (immediate)
    RemoveObject(go);
  else
    destroyed_.push_back(go);
}

void Level::DetachObject(GameObject* go) {
  if (!ReleaseHandle(go)) return;
  TakeOut(go);
  detached_.push_back(go);
}

void Level::ForgetName(GameObject* go) {
  auto it = obj_names_.find(go);
  if (it == obj_names_.end()) return;
  // named_objs_ goes first, since the key it needs lives in the obj_names_ entry erased next.
  named_objs_.erase(it->second);
  obj_names_.erase(it);
}

void Level::TakeOut(GameObject* go) {
  // An object added and destroyed before the added list reached it is in no layer yet; one
  // the running pass has linked already is in its layer and still in the queue.
  auto queued = std::find(added_.begin(), added_.end(), go);
  size_t at = static_cast<size_t>(queued - added_.begin());
  if (queued == added_.end() || at < linked_) UnlinkFromLayer(go);
  if (queued != added_.end()) {
    added_.erase(queued);
    // With A, B, C queued and linked_ at 2, removing B (index 1) leaves A, C and linked_ at 1, so
    // the pass goes on with C. Without this step C would be skipped.
    if (at < linked_) --linked_;
  }
  ForgetName(go);
}

void Level::RemoveObject(GameObject* go) {
  TakeOut(go);
  delete go;
}

void Level::ProcessDestroyedList() {
  std::vector<GameObject*> list, detached;
  // The queues are emptied first, so objects that destructors queue wait for the next call instead
  // of changing the lists being walked.
  list.swap(destroyed_);
  detached.swap(detached_);
  // Sorting by address puts duplicates side by side for the check; a duplicate would be deleted
  // twice.
  std::sort(list.begin(), list.end());
  for (size_t i = 1; i < list.size(); ++i)
    ZN_CHECK(list[i - 1] != list[i]);
  for (GameObject* go : list) RemoveObject(go);
  // DetachObject has already taken these out of layers and names, so only the deletion is left.
  for (GameObject* go : detached) delete go;
}

// Destruction comes first, so names held by dying objects are free when SyncName registers the new
// ones.
void Level::ProcessLists() {
  ProcessDestroyedList();
  ProcessAddedList();
}

// The object must be linked already, since the move starts from the positions LinkToLayer stored.
void Level::SetObjectLayer(GameObject* go, uint32_t layer) {
  ZN_CHECK(go);
  ZN_CHECK(go->level == this);
  ZN_CHECK(layer < n_layers_);
  if (static_cast<uint32_t>(go->layer) == layer) return;
  UnlinkFromLayer(go);
  LinkToLayer(go, layer);
}

GameObject* Level::GetObjectByHandle(int handle) const {
  auto it = handle_obj_.find(handle);
  return it == handle_obj_.end() ? nullptr : it->second;
}

bool Level::HasNamedObject(const char* name) const { return named_objs_.count(name) != 0; }

// Reports a miss as an engine message; HasNamedObject asks quietly.
GameObject* Level::GetNamedObject(const char* name) {
  auto it = named_objs_.find(name);
  if (it != named_objs_.end()) return it->second;
  EngineMessage("Failed to get named object %s\n", name);
  return nullptr;
}

// Gives the registered name, which can differ from the object's own field until SyncName runs.
std::string Level::GetObjectName(GameObject* go) const {
  auto it = obj_names_.find(go);
  return it == obj_names_.end() ? std::string() : it->second;
}

bool Level::SyncName(GameObject* go) {
  std::string name = go->GetName();
  if (name.empty()) {
    ForgetName(go);
    return true;
  }
  auto registered = obj_names_.find(go);
  const bool known = registered != obj_names_.end();
  if (known && registered->second == name) return true;
  auto holder = named_objs_.find(name);
  const bool held = holder != named_objs_.end();
  if (held && holder->second != go) {
    // An object registered as "door" whose field now says "gate", held by another, gets "door"
    // back; one never registered gets an empty name.
    std::string old = known ? registered->second : std::string();
    go->AssignField("name", Json::Value(old));
    return false;
  }
  // A level's objects take their names once, as it loads: nothing to forget first.
  if (!known && !held) {
    // The name is copied into the first map before it is moved into the second; the reverse order
    // would register an empty key.
    named_objs_.emplace(name, go);
    obj_names_.emplace(go, std::move(name));
    return true;
  }
  // Frees the old name on a rename, so "door" no longer finds an object now called "gate".
  ForgetName(go);
  named_objs_[name] = go;
  obj_names_[go] = name;
  return true;
}

bool Level::SetObjectName(GameObject* go, const std::string& name) {
  go->AssignField("name", Json::Value(name));
  return SyncName(go);
}

void Level::ReplaceNamedObject(GameObject* new_holder, GameObject* old_holder) {
  std::string name = old_holder->GetName();
  ZN_CHECK(!name.empty());
  // The old holder must let go first, or SyncName would refuse the name to the new one.
  SetObjectName(old_holder, "");
  SetObjectName(new_holder, name);
}

void Level::ZSort() {
  for (LayerParts& layer : layers_) layer.graphics->ZSort();
  for (LayerParts& layer : layers_) layer.objects->ZSort();
}

void Level::AttachResource(uint32_t id) {
  // Counts one use per level however often it is called, matching the single RemoveUser in the
  // destructor.
  if (attached_resources_.insert(id).second) ResourceManager::GetInstance().AddUser(id);
}

}  // namespace Zarnith
