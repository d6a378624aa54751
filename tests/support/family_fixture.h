#pragma once
// Gameplay tests of the object families, headless: real levels (layers, collision worlds,
// named objects) in a real engine, stepped at 1/60 s as the game steps them, with scripted
// keys, recorded sound and a recording renderer. Resources are stand-ins, so no data package
// is needed: every texture is a 64x64 stand-in, meshes, animated meshes, wires and fonts are
// small valid ones (see MemoryFileSystem), sounds are silent. When the test has made the Lua
// state (System::Init), level scripts find the helpers of data/stdlib.lua, as in the program.
//
//   FamilyFixture fx;
//   fx.AddFactory(new GOFactoryWelmio);
//   Level* level = fx.LoadLevel(R"({"layers": [{"objects": [{"id": 5100, "fields": {...}}]}]})");
//   Level* hud = fx.LoadLevel(hud_source, "hud");   // found by objects with GetNamedLevel
//   fx.Step(60, KeyScript().Hold(0, 30, SDL_SCANCODE_RIGHT).Tap(40, SDL_SCANCODE_Z));
//   fx.Render();                                     // one frame into fx.renderer()
//
// Link zn_family_fixture (it brings the engine and the level compiler).
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine/engine.h"
#include "engine/input/input.h"
#include "engine/level/level.h"
#include "engine/object/gameobject.h"
#include "tests/support/level_doubles.h"
#include "tests/support/memory_filesystem.h"
#include "tests/support/recording_renderer.h"

namespace Zarnith {

class GameObjectFactory;
class SaveData;

// A keyboard the test holds keys on, by SDL scancode. The game samples the keyboard once per
// step: a key is pressed while it is held at the sample, just pressed when it was not held at
// the sample before. Press and Release take effect at the next step.
class ScriptedInput : public InputProcessor {
 public:
  void Press(uint8_t key) { keyboard_.insert(key); }
  void Release(uint8_t key) { keyboard_.erase(key); }
  void ReleaseAll() { keyboard_.clear(); }

  void update() override {
    before_ = now_;
    now_ = keyboard_;
  }
  bool isPressed(uint8_t key) override { return now_.count(key) != 0; }
  bool isJustPressed(uint8_t key) override {
    return now_.count(key) != 0 && before_.count(key) == 0;
  }

 private:
  std::set<uint8_t> keyboard_, now_, before_;
};

// Key changes of a run, by step number counted from the run's first step (0).
class KeyScript {
 public:
  // Held from that step on.
  KeyScript& Press(int step, uint8_t key) { return Add(step, true, key); }
  // Up from that step on.
  KeyScript& Release(int step, uint8_t key) { return Add(step, false, key); }
  // Held for `steps` steps from that step.
  KeyScript& Hold(int step, int steps, uint8_t key) {
    return Press(step, key).Release(step + steps, key);
  }
  // Held for that one step: just pressed in it.
  KeyScript& Tap(int step, uint8_t key) { return Hold(step, 1, key); }

  // Applies the changes of that step; releases come first, so a tap right after another of
  // the same key stays held.
  void Apply(int step, ScriptedInput& input) const;
  // The last step that changes a key, or -1.
  int LastStep() const;

 private:
  struct Change {
    int step;
    bool down;
    uint8_t key;
  };
  KeyScript& Add(int step, bool down, uint8_t key) {
    changes_.push_back({step, down, key});
    return *this;
  }
  std::vector<Change> changes_;
};

// The recording renderer with a viewport of 800x450 at 16:9, whose mode bits (GetU32(kRKeyFlags)) are
// `mode` (bit 0 debug view, bit 1 outline view) plus bit 2 while the camera set last is a
// perspective one.
class FamilyRenderer : public RecordingRenderer {
 public:
  FamilyRenderer();
  uint32_t GetU32(uint32_t key) override;

  uint32_t mode = 0;
};

class FamilyFixture {
 public:
  static constexpr float kStep = Engine::kStep;

  // The engine takes the save data (a plain SaveData when null).
  explicit FamilyFixture(SaveData* save_data = nullptr);
  virtual ~FamilyFixture();
  FamilyFixture(const FamilyFixture&) = delete;
  FamilyFixture& operator=(const FamilyFixture&) = delete;

  // The engine owns the factory; the first registered that makes an id wins.
  void AddFactory(GameObjectFactory* factory);

  // ---- levels ------------------------------------------------------------------------------
  // Loads a level from level-source JSON (the format of data/src/levels/*.json) as the game
  // loads a level file: objects are created by the factories, loaded, made static, the state
  // snapshot is taken and the level runs its first step. A name makes it findable with
  // GetNamedLevel. The first level loaded becomes the focus level. Null (and a test failure)
  // when the source does not compile or the level does not load.
  Level* LoadLevel(const Json::Value& source, const std::string& name = "");
  Level* LoadLevel(const std::string& source_text, const std::string& name = "");
  // A level of one layer holding these objects (type id, JSON fields text).
  Level* LoadObjects(const std::vector<std::pair<int, std::string>>& objects,
                     const std::string& name = "");
  // A source of that many empty layers with the default camera.
  static Json::Value LevelSource(int layers = 1);
  // Adds an object (type id, fields) to a layer of a source.
  static void AddToSource(Json::Value& source, uint32_t layer, int id, const Json::Value& fields);
  void UnloadLevel(Level* level);

  // Adds an object to a loaded level as the level loader does (in the level while it loads,
  // static), then takes the level's state snapshot again so that it fits. Null (and a test
  // failure) when no factory makes the id or the object fails to load.
  GameObject* Place(Level* level, int id, const std::string& json, uint32_t layer = 0);
  template <class T>
  T* Place(Level* level, const std::string& json, uint32_t layer = 0) {
    return dynamic_cast<T*>(Place(level, T::kTypeId, json, layer));
  }

  // ---- running ----------------------------------------------------------------------------
  // Runs n steps of the engine (input sample, sound, every level's Update(1/60), in load
  // order), with the script's key changes; after_step(i) is called after step i.
  void Step(int n = 1, const KeyScript& script = KeyScript(),
            const std::function<void(int)>& after_step = nullptr);
  // As many steps as make the time (rounded to whole steps).
  void StepFor(float seconds, const KeyScript& script = KeyScript(),
               const std::function<void(int)>& after_step = nullptr);
  int StepsRun() const { return steps_; }
  // Draws one frame of every level into the renderer, after clearing its record.
  void Render();

  // ---- looking -----------------------------------------------------------------------------
  // The level's objects of that class, layer by layer in collection order.
  template <class T>
  std::vector<T*> Objects(Level* level) {
    std::vector<T*> out;
    for (uint32_t i = 0; i < level->GetLayerCount(); ++i)
      for (GameObject* go : level->GetLayerObjects(i)->GetObjects())
        if (T* t = dynamic_cast<T*>(go)) out.push_back(t);
    return out;
  }
  // The object of that name if it is a T, else null (without the level's complaint).
  template <class T = GameObject>
  T* Named(Level* level, const char* name) {
    return level->HasNamedObject(name) ? dynamic_cast<T*>(level->GetNamedObject(name)) : nullptr;
  }

  // What the level's sound group was asked to play (resource ids, loop flags).
  RecordingChannelGroup& Sounds(Level* level);
  // The names of the played sounds, in order.
  std::vector<std::string> PlayedSounds(Level* level);

  Engine& engine() { return *engine_; }
  ScriptedInput& input() { return *input_; }
  FamilyRenderer& renderer() { return *renderer_; }
  MemoryFileSystem& files() { return *files_; }

 private:
  std::unique_ptr<IResourceLoader> texture_loader_;
  std::unique_ptr<IResourceLoader> sound_loader_;
  std::unique_ptr<FrameClock> clock_;
  std::unique_ptr<Engine> engine_;
  // Owned by the engine.
  MemoryFileSystem* files_ = nullptr;
  FamilyRenderer* renderer_ = nullptr;
  ScriptedInput* input_ = nullptr;
  RecordingSoundEngine* sound_ = nullptr;
  // Owned by their levels.
  std::map<Level*, RecordingChannelGroup*> groups_;
  RecordingChannelGroup no_group_;
  int levels_loaded_ = 0;
  int steps_ = 0;
};

}  // namespace Zarnith
