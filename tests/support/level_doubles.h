#pragma once
// Doubles for running levels without the engine: an engine that creates objects from the
// factories it is given and finds objects in the levels of its collection, a probe object
// that records what happens to it, and a sound engine that records what is played.
// Header-only, so the programs that use it link zn_level themselves.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/io/stream.h"
#include "engine/level/level.h"
#include "engine/level/level_collection.h"
#include "engine/level/engine_services.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "engine/sound/sound.h"

namespace Zarnith {

class FakeEngine : public IEngineServices {
 public:
  GameObject* CreateObject(int id) override {
    for (GameObjectFactory* f : factories)
      if (GameObject* go = f->CreateObject(id)) return go;
    return nullptr;
  }
  GameObject* GetObjectByHandle(int handle) override {
    for (Level* level : levels.GetLevels())
      if (GameObject* go = level->GetObjectByHandle(handle)) return go;
    return nullptr;
  }
  Renderer* GetRenderer() override { return renderer; }
  SoundEngine* GetSoundEngine() override { return sound; }
  LevelCollection* GetLevels() override { return &levels; }
  bool IsQuiet() override { return quiet; }
  Level* GetFocusLevel() override { return focus; }
  Level* GetNamedLevel(const char* name) override {
    auto it = named.find(name);
    return it == named.end() ? nullptr : it->second;
  }

  std::vector<GameObjectFactory*> factories;  // not owned
  Renderer* renderer = nullptr;
  SoundEngine* sound = nullptr;
  bool quiet = false;
  Level* focus = nullptr;
  LevelCollection levels;
  std::map<std::string, Level*> named;  // what GetNamedLevel finds; not owned
};

// One log line per notification, event and destruction, in the order they happened.
inline std::vector<std::string>& ProbeLog() {
  static std::vector<std::string> log;
  return log;
}

// Fields: "value" (int), "z" (float), "fail" (InitStatic fails), dynamic "counter" (updates
// seen). Its run-time state is the counter; a probe made at run time (not static) destroys
// itself when a snapshot is restored, as spawned objects do.
class Probe : public GameObject {
 public:
  static constexpr int kTypeId = 9001;
  static int alive;

  Probe() { ++alive; }
  ~Probe() override {
    --alive;
    ProbeLog().push_back("destroyed " + GetName());
  }

  int GetId() override { return kTypeId; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("value", &Probe::value, false, 0);
    AddField("z", &Probe::z, false, 0.0f);
    AddField("fail", &Probe::fail, false, false);
    AddField("counter", &Probe::counter, true, 0);
    return true;
  }
  bool InitStatic() override { return GameObject::InitStatic() && !fail; }
  std::pair<float, float> GetZRange() override { return {z, z}; }
  void Update(float dt) override {
    ++counter;
    if (on_update) on_update(this, dt);
  }
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override {
    ProbeLog().push_back(GetName() + " got " + std::to_string(code) + "/" +
                         std::to_string(param) + " from " +
                         (sender ? sender->GetName() : std::string("nobody")));
    if (on_notify) on_notify(this, code);
  }
  void SaveState(WriteStream* s, uint32_t) override { s->WriteI32(counter); }
  void LoadState(ReadStream* s, uint32_t) override {
    if (!IsStatic()) {
      static_cast<Level*>(GetLevel())->DestroyObject(this, false);
      return;
    }
    counter = s->ReadI32();
  }
  Level* GetLev() { return static_cast<Level*>(GetLevel()); }

  int value = 0;
  float z = 0;
  bool fail = false;
  int counter = 0;
  std::function<void(Probe*, float)> on_update;
  std::function<void(Probe*, uint32_t)> on_notify;
};

inline int Probe::alive = 0;

class ProbeFactory : public GameObjectFactory {
 public:
  GameObject* CreateObject(int id) override {
    return id == Probe::kTypeId ? new Probe() : nullptr;
  }
  std::vector<int> GetIds() override { return {Probe::kTypeId}; }
};

class RecordingChannelGroup : public SoundChannelGroup {
 public:
  void* Play(uint32_t id, bool loop, float volume, float start_time) override {
    played.push_back({id, loop});
    volumes.push_back(volume);
    starts.push_back(start_time);
    return this;
  }
  void FadeOut(float seconds) override { fades.push_back(seconds); }
  void ResetVolume() override { ++volume_resets; }
  void SetPaused(bool p) override { paused = p; }

  std::vector<std::pair<uint32_t, bool>> played;
  // The volume and start time of each played sound.
  std::vector<float> volumes;
  std::vector<float> starts;
  std::vector<float> fades;
  int volume_resets = 0;
  bool paused = false;
};

// Hands out recording groups and keeps a view of the last one (owned by its level); keeps the
// channels it was asked to stop and the seeks.
class RecordingSoundEngine : public SoundEngineNone {
 public:
  struct SeekCall {
    void* channel;
    float seconds;
    bool absolute;
  };

  SoundChannelGroup* CreateSoundChannelGroup() override { return last = new RecordingChannelGroup; }
  void Stop(void* channel) override { stopped.push_back(channel); }
  void Seek(void* channel, float seconds, bool absolute) override {
    seeks.push_back({channel, seconds, absolute});
  }

  RecordingChannelGroup* last = nullptr;
  std::vector<void*> stopped;
  std::vector<SeekCall> seeks;
};

}  // namespace Zarnith
