#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/dictionary.h"
#include "engine/io/memorystream.h"
#include "engine/level/event_queue.h"
#include "engine/level/level_format.h"
#include "engine/math/vector.h"
#include "engine/object/collection.h"
#include "engine/object/levelinterface.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace Zarnith {

class FileSystem;
class GameObject;
class GameObjectCollection;
class GraphicsCollection;
class IEngineServices;
class InputProcessor;
class ReadStream;
class SoundChannelGroup;
class SoundEngine;
class World;
class WriteStream;

// Drawing settings of a level (Level::SetParam).
enum LevelParam : uint32_t {
  kParamRenderOnlyLayer = 101,  // the one layer drawn; Level::kAllLayers for all
  kParamPhantomMode = 102,      // how the phantom layer shows marked objects: a MarkedMode
};

// One running level: layers of objects, each with its collision world and draw list; handle
// and name registries; timed events; camera; variables and state dictionaries; the object
// state snapshot. The level is itself the dictionary of its local variables.
class Level : public MapDictionary, public MapFuncDictionary, public ILevel {
 public:
  static constexpr uint32_t kCurrentLayer = 0xFFFFFFFFu;
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

  struct LayerData {
    float disp_scale = 1.0f;
    std::string name;
  };

  // The two dictionaries (either may be null) are copied into the global and local state.
  Level(IEngineServices* engine, uint32_t n_layers, IDictionary* global_state, IDictionary* local_state);
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  ~Level() override;

  // ---- level file ------------------------------------------------------------------------
  // The stream stands after the level type. Null on an unsupported type or version, or on a
  // damaged file: the reason goes to `failure`, or without one to standard error.
  static Level* Create(IEngineServices* engine, ReadStream* s, uint32_t type, IDictionary* global_state,
                       IDictionary* local_state, std::string* failure = nullptr);
  // A whole file of the newest version, level type included: the initial camera and the
  // static objects.
  void Save(WriteStream* s);
  // One object of a file of that version, loaded into the layer as Create loads each: made
  // static and queued. False when the level drops it; what the object said goes to standard
  // error, and the level's own line to `failure` when one is given.
  bool LoadObject(const LevelObjectRecord& rec, uint32_t version, uint32_t layer,
                  std::string* failure = nullptr);

  // ---- objects ---------------------------------------------------------------------------
  // Queues the object; layer kCurrentLayer is the layer being worked on (the last one outside
  // updates), handle -1 takes a new one. The level owns the object from now on.
  void AddObject(GameObject* go, uint32_t layer, int handle);
  void AddNamedObject(GameObject* go, const std::string& name, uint32_t layer);
  // Queues the object for destruction (or removes it now); its handle is released at once.
  // Static objects are refused; a second call for a queued object does nothing.
  void DestroyObject(GameObject* go, bool immediate);
  // Takes the object out of the level at once (handle, name, layer lists), so that its name
  // is free for a new object even while a pass over the layer runs; it is deleted with the
  // queued ones at the end of the step. Refused as DestroyObject refuses.
  void DetachObject(GameObject* go);
  void ProcessAddedList();
  // The objects added since the last ProcessAddedList, in their order.
  const std::vector<GameObject*>& QueuedObjects() const { return added_; }
  void ProcessDestroyedList();
  void ProcessLists();
  void SetObjectLayer(GameObject* go, uint32_t layer);
  GameObject* GetObjectByHandle(int handle) const;
  // Objects holding a handle of the level: in its layers or queued for them.
  size_t GetObjectCount() const { return handle_obj_.size(); }
  bool HasNamedObject(const char* name) const;
  GameObject* GetNamedObject(const char* name);
  std::string GetObjectName(GameObject* go) const;
  // Makes the registries follow the object's name field; false when the name is held by
  // another object (the field then goes back to the registered name, or "").
  bool SyncName(GameObject* go);
  bool SetObjectName(GameObject* go, const std::string& name);
  // Hands the name of old_holder over to new_holder.
  void ReplaceNamedObject(GameObject* new_holder, GameObject* old_holder);
  void ZSort();
  void AttachResource(uint32_t id);

  // ---- ILevel ----------------------------------------------------------------------------
  IDictionary* GetLocalVars() override { return this; }
  IDictionary* GetGlobalVars() override;
  MapFuncDictionary* GetFuncDictionary() override { return this; }
  GameObject* GetNamedObject(const std::string& name) override {
    return GetNamedObject(name.c_str());
  }
  void UpdateNamed(GameObject* go) override { SyncName(go); }
  World* GetWorld(uint32_t layer) override;

  // ---- layers ----------------------------------------------------------------------------
  GraphicsCollection* GetGraphics(uint32_t layer);
  GameObjectCollection* GetLayerObjects(uint32_t layer);
  uint32_t GetLayerCount() const { return n_layers_; }
  LayerData& GetLayerData(uint32_t layer);

  // ---- engine services -------------------------------------------------------------------
  IEngineServices* GetEngine() const { return engine_; }
  InputProcessor* GetInput();
  SoundEngine* GetSoundEngine();
  FileSystem* GetFileSystem();
  Renderer* GetDebugRenderer();
  Level* GetNamedLevel(const char* name);
  znVector2 GetFlow(const znVector2&) const { return {0, 0}; }
  float GetTime() const { return time_; }

  // ---- update, events, sound -------------------------------------------------------------
  virtual void Update(float dt);
  // `caller`: the script's call that queues the event, when one does.
  void AddLevelStateEvent(float delay, uint32_t state, const EventCaller& caller = {});
  // Nothing is queued without a target; a target gone by then drops the event.
  void AddNotifyEvent(float delay, GameObject* sender, GameObject* target, uint32_t code,
                      uint32_t extra, const EventCaller& caller = {});
  // The target is named, found when the event falls due: the object target_name of the level
  // level_name (this level when empty), so a level loaded, replaced or gone meanwhile is met as
  // it is then; nothing is sent when either is missing.
  void AddNotifyEvent(float delay, GameObject* sender, const std::string& level_name,
                      const std::string& target_name, uint32_t code, uint32_t extra);
  void AddSoundFadeoutEvent(float delay, float fade_time, const EventCaller& caller = {});
  // Told what the engine says while an event a script's call queued runs, as a failure of that
  // call. The reporter of script failures sets it: levels know nothing of scripts.
  using CallerTeller = void (*)(Level* level, const EventCaller& caller, const char* line, size_t size);
  static CallerTeller caller_teller;
  void AddLoadStateEvent(float delay);
  size_t PendingEvents() const { return events_.Size(); }
  // Channel handle or null.
  void* Play(uint32_t sound_id, bool loop, float volume, float start_time);
  void SetSuspended(bool b);
  bool IsSuspended() const { return suspended_; }
  void AdvanceSound(float dt);

  // ---- drawing ---------------------------------------------------------------------------
  // Nothing before the first update or after Invalidate until the next update.
  virtual void Render();
  void Invalidate() { invalidated_ = true; }
  // A LevelParam: 0; unknown codes: 1.
  uint32_t SetParam(uint32_t code, uint32_t value);
  CameraInfo GetLayerCamera(uint32_t layer);
  void RenderGrid(Renderer* r);
  void ApplyAspect();
  // kind 0 lines (pairs), 1 marks, 2 triangles (triples).
  void SetPhantoms(const VertexC* v, uint32_t count, uint32_t layer, uint32_t kind);

  // ---- camera and grid -------------------------------------------------------------------
  CameraInfo GetCameraInfo() const { return camera_; }
  void SetCameraInfo(const CameraInfo& c) { camera_ = c; }
  const CameraInfo& GetInitialCamera() const { return initial_camera_; }

  LevelGrid& GetGrid() { return grid_; }

  // ---- state and snapshot ----------------------------------------------------------------
  uint32_t GetState() const { return state_; }
  void SetState(uint32_t s) { state_ = s; }
  void AssignGVars();
  void SaveObjectsState();
  // False, changing nothing, when the snapshot does not fit the objects present.
  bool LoadObjectsState();
  void Reset();
  MapDictionary& GetInitVars() { return init_vars_; }
  MapDictionary& GetLocalState() { return local_state_; }
  MapDictionary& GetGlobalState() { return global_state_; }

  // ---- misc ------------------------------------------------------------------------------
  const std::string& GetLevelInfo() const { return level_info_; }
  void SetLevelInfo(const std::string& s) { level_info_ = s; }
  const std::string& GetLevelName() const { return level_name_; }
  void SetLevelName(const std::string& s) { level_name_ = s; }
  uint32_t GetOrderNumber() const { return order_number_; }
  void SetOrderNumber(uint32_t n) { order_number_ = n; }
  const std::string& GetSource() const { return source_; }
  void SetSource(const std::string& s) { source_ = s; }
  bool WasUpdated() const { return was_updated_; }
  void SetHighlighted(GameObject* go) { highlighted_ = go; }

  // ---- editing host ----------------------------------------------------------------------
  // JSON requests and editing commands of an editing host; null when refused.
  Json::Value QueryInfo(const Json::Value& request);
  // Hands an object made by the level (a split-off piece) to the host through
  // obj_adder_callback; without a callback, or with kMaxObjects static objects in the level
  // already, the object is destroyed and the answer is false.
  bool AddEditorObject(GameObject* go, uint32_t layer);
  // Moves the point to the nearest candidate within 15 pixels: the extra points, the origin,
  // the grid corners around it and the layer's objects' points. False when none is near.
  bool Snap(uint32_t layer, znVector2& point, uint32_t mask,
            const std::vector<znVector2>& extra_points);

  // Shared by every level of the process; the first new handle is 1.
  static int cur_handle;
  static void (*obj_adder_callback)(GameObject*);

 private:
  struct LayerParts {
    World* world;
    GraphicsCollection* graphics;
    GameObjectCollection* objects;
  };
  // The layer editing of QueryInfo.
  struct LayerEditor;

  uint32_t ResolveLayer(uint32_t layer) const;
  void LinkToLayer(GameObject* go, uint32_t layer);
  void UnlinkFromLayer(GameObject* go);
  void ForgetName(GameObject* go);
  // Frees the object's handle; false (nothing done) for a static object or one on its way out.
  bool ReleaseHandle(GameObject* go);
  // Out of its layer (or the added queue) and its name.
  void TakeOut(GameObject* go);
  void RemoveObject(GameObject* go);
  // Every object of every layer, layer by layer in collection order.
  template <class F>
  void ForEachObject(F&& f);
  void RunEvent(const LevelEvent& e);
  GameObject* FindByHandle(int handle);
  // The named target of a notification event, or null.
  GameObject* FindNamedTarget(const LevelEvent& e);
  void RenderAxes(Renderer* r, float unit);
  void RenderPhantoms(Renderer* r);
  void ReinitStatic(GameObject* go);
  // After objects were put back wholesale: every world takes its boxes again.
  void TouchAllWorlds();

  bool was_updated_ = false;
  bool invalidated_ = false;
  float time_ = 0;
  std::string level_name_;
  std::vector<GameObject*> added_;
  size_t linked_ = 0;  // how many of added_ the running ProcessAddedList has put in layers
  std::vector<GameObject*> destroyed_;
  std::vector<GameObject*> detached_;  // out of the level already, deleted with destroyed_
  // Looked up, never walked: a large level holds tens of thousands of names.
  std::unordered_map<std::string, GameObject*> named_objs_;
  std::unordered_map<GameObject*, std::string> obj_names_;
  std::map<int, GameObject*> handle_obj_;
  float first_update_real_time_ = -1.0f;
  bool suspended_ = false;
  bool destroying_ = false;
  SoundChannelGroup* sound_group_ = nullptr;
  EventQueue events_;
  IEngineServices* engine_;
  std::vector<LayerParts> layers_;
  std::vector<LayerData> layers_descr_;
  uint32_t n_layers_;
  uint32_t current_layer_;
  uint32_t render_only_layer_ = kAllLayers;
  CameraInfo camera_;
  CameraInfo initial_camera_;
  LevelGrid grid_;
  std::string level_info_;
  uint32_t order_number_ = 0;
  MapDictionary init_vars_;
  uint32_t state_ = 0;
  MapDictionary local_state_;
  MapDictionary global_state_;
  MemoryStream snapshot_;
  std::vector<VertexC> phantom_lines_, phantom_marks_, phantom_triangles_;
  uint32_t phantom_layer_ = 0;
  uint32_t phantom_mode_ = 0;
  GameObject* highlighted_ = nullptr;
  std::set<uint32_t> attached_resources_;
  std::string source_;
};

template <class F>
void Level::ForEachObject(F&& f) {
  for (LayerParts& layer : layers_)
    for (GameObject* go : layer.objects->GetObjects()) f(go);
}

}  // namespace Zarnith
