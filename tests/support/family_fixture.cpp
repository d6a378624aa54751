#include "tests/support/family_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/data/records.h"
#include "engine/engine/engine_init_info.h"
#include "engine/io/memorystream.h"
#include "engine/level/level_collection.h"
#include "engine/object/factory.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"
#include "engine/core/system.h"
#include "engine/script/script.h"
#include "engine/sound/sound.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {

namespace {

// Time stands still: the fixture forces every step itself.
class StillClock : public FrameClock {
 public:
  uint32_t Ticks() override { return 0; }
  void Delay(uint32_t) override {}
};

struct StandInTexture : ZNTexture {
  uint32_t GetWidth() const override { return 64; }
  uint32_t GetHeight() const override { return 64; }
};

struct StandInTextureLoader : IResourceLoader {
  ZNResource* LoadResource(const char*, ZNResourceClass, FileSystem*) override {
    // The name is ignored, so no texture is ever missing; each call makes a new object.
    return new StandInTexture;
  }
};

// Level scripts call the helpers of the game's script library, which the program runs once
// its Lua state is made; a test's state gets it before its first level loads.
void RunScriptLibrary() {
  // Static, so shared by all fixtures of the program: a second fixture on the same Lua state does
  // not run the library again, while a new state does.
  static uint32_t ran_in = 0;
  const char* source_dir = std::getenv("ZN_SOURCE_DIR");
  if (!System::L || ran_in == System::lua_generation || !source_dir) return;
  // Noted before the file is read, so a library that fails is reported once per Lua state and not
  // at every level load.
  ran_in = System::lua_generation;
  std::ifstream file(std::string(source_dir) + "/data/stdlib.lua");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  std::string error;
  if (text.empty() || !RunLuaText(text, "stdlib.lua", &error)) ADD_FAILURE() << "stdlib.lua: " << error;
}

// Compares addresses only and never looks into the level, so it can be asked about one that is
// already deleted.
bool IsLoaded(Engine& engine, Level* level) {
  const std::list<Level*>& levels = engine.GetLevels()->GetLevels();
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

}  // namespace

// ---- KeyScript ------------------------------------------------------------------------------

void KeyScript::Apply(int step, ScriptedInput& input) const {
  // After Tap(4, k).Tap(5, k), step 5 holds both a release and a press of k. The press is applied
  // last, so k stays held, but it is not just pressed again because the sample of step 4 saw it
  // down.
  for (const Change& c : changes_)
    if (c.step == step && !c.down) input.Release(c.key);
  for (const Change& c : changes_)
    if (c.step == step && c.down) input.Press(c.key);
}

// Releases count too: Tap(40, k) comes up at step 41, so the result is 41 and the run needs at
// least 42 steps.
int KeyScript::LastStep() const {
  int last = -1;
  for (const Change& c : changes_) last = std::max(last, c.step);
  return last;
}

// ---- FamilyRenderer -------------------------------------------------------------------------

FamilyRenderer::FamilyRenderer() {
  u32_values[kRKeyViewportW] = 800;
  u32_values[kRKeyViewportH] = 450;
  // Stored apart from the size above, so the two must be changed together: 800 / 450 is 16 / 9.
  f32_values[kRKeyAspect] = 16.0f / 9.0f;
}

uint32_t FamilyRenderer::GetU32(uint32_t key) {
  // The flags never come from u32_values here. The perspective bit of mode is masked out and set
  // from the camera alone, so mode 3 gives 3, or 7 with a perspective camera.
  if (key != kRKeyFlags) return RecordingRenderer::GetU32(key);
  uint32_t perspective = camera.perspective ? kRenderFlagPerspective : 0u;
  return (mode & ~uint32_t(kRenderFlagPerspective)) | perspective;
}

// ---- FamilyFixture --------------------------------------------------------------------------

FamilyFixture::FamilyFixture(SaveData* save_data)
    : texture_loader_(new StandInTextureLoader), clock_(new StillClock) {
  EngineInitInfo info;
  info.use_package = false;
  info.pause_unrendered = false;
  info.save_data = save_data;
  engine_ = std::make_unique<Engine>(info);
  files_ = new MemoryFileSystem;
  renderer_ = new FamilyRenderer;
  input_ = new ScriptedInput;
  sound_ = new RecordingSoundEngine;
  // A fresh resource manager over the memory files, with stand-in textures and silent sounds;
  // so that the catalogue is found (empty), and no warning is printed.
  files_->Put("data/resources.txt", "0");
  ResourceManager::ResetInstanceForTests();
  // The engine takes over these four; the fixture keeps plain pointers to them, which are good
  // only until engine_ is reset.
  engine_->Assemble(files_, renderer_, input_, sound_);
  engine_->SetClock(clock_.get());
  sound_loader_ = std::make_unique<SoundResourceLoader>(sound_);
  // Fetched after the reset above, as a reference taken earlier would name the replaced manager.
  ResourceManager& resources = ResourceManager::GetInstance();
  resources.Init(files_, engine_.get());
  resources.SetLoader(ZNRESCLASS_TEXTURE, texture_loader_.get());
  resources.SetLoader(ZNRESCLASS_SOUND_SAMPLE, sound_loader_.get());
  resources.SetLoader(ZNRESCLASS_SOUND_STREAM, sound_loader_.get());
}

FamilyFixture::~FamilyFixture() {
  // Levels and their objects go first, while resources and the engine still exist; then the
  // manager is replaced, which checks that every resource user was given back.
  engine_.reset();
  // The loaders given to the manager are members, so they still exist here and are destroyed after
  // this body.
  ResourceManager::ResetInstanceForTests();
}

void FamilyFixture::AddFactory(GameObjectFactory* factory) { engine_->RegisterGOFactory(factory); }

Json::Value FamilyFixture::LevelSource(int layers) {
  Json::Value src(Json::objectValue);
  src["layers"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < layers; ++i) {
    Json::Value layer(Json::objectValue);
    layer["objects"] = Json::Value(Json::arrayValue);
    src["layers"].append(layer);
  }
  return src;
}

Level* FamilyFixture::LoadLevel(const Json::Value& source, const std::string& name) {
  RunScriptLibrary();
  MemoryStream compiled;
  std::string err;
  if (!CompileLevel(source, &compiled, err)) {
    ADD_FAILURE() << "level source does not compile: " << err;
    return nullptr;
  }
  // The counter gives each compiled level its own path (fixture/level1.lev, then level2.lev), so a
  // later level does not overwrite the file of an earlier one.
  std::string path = "fixture/level" + std::to_string(++levels_loaded_) + ".lev";
  files_->Put(path, compiled.Data());
  Level* level = name.empty()
                     ? engine_->LoadLevel(path.c_str(), nullptr, nullptr)
                     : engine_->LoadLevelNamed(path.c_str(), name.c_str(), nullptr, nullptr);
  if (!level) {
    ADD_FAILURE() << "level does not load: " << engine_->GetLoadFailure();
    return nullptr;
  }
  // The level's sound group is the one made last: levels make theirs as they are built.
  groups_[level] = sound_->last;
  if (!engine_->GetFocusLevel()) engine_->SetFocusLevel(level);
  return level;
}

Level* FamilyFixture::LoadLevel(const std::string& source_text, const std::string& name) {
  Json::Value source;
  std::string err;
  if (!JsonFromText(source_text, source, &err)) {
    ADD_FAILURE() << "level source is not JSON: " << err;
    return nullptr;
  }
  return LoadLevel(source, name);
}

void FamilyFixture::AddToSource(Json::Value& source, uint32_t layer, int id,
                                const Json::Value& fields) {
  Json::Value obj(Json::objectValue);
  obj["id"] = id;
  // A null value stands for an object with no fields.
  obj["fields"] = fields.isNull() ? Json::Value(Json::objectValue) : fields;
  source["layers"][layer]["objects"].append(obj);
}

Level* FamilyFixture::LoadObjects(const std::vector<std::pair<int, std::string>>& objects,
                                  const std::string& name) {
  Json::Value source = LevelSource(1);
  for (const auto& o : objects) {
    Json::Value fields;
    // Text that does not parse, or parses to something other than an object such as "5", takes the
    // path below, which lets a test see how a bad object is handled.
    if (JsonFromText(o.second, fields) && fields.isObject()) {
      AddToSource(source, 0, o.first, fields);
      continue;
    }
    // Kept as the object's text, which its loader then refuses.
    Json::Value obj(Json::objectValue);
    obj["id"] = o.first;
    obj["text"] = o.second;
    source["layers"][0]["objects"].append(obj);
  }
  return LoadLevel(source, name);
}

void FamilyFixture::UnloadLevel(Level* level) {
  // The group belongs to the level and goes with it, so its pointer is forgotten first.
  groups_.erase(level);
  engine_->UnloadLevel(level);
}

GameObject* FamilyFixture::Place(Level* level, int id, const std::string& json, uint32_t layer) {
  GameObject* go = engine_->CreateObject(id);
  if (!go) {
    ADD_FAILURE() << "no factory makes id " << id;
    return nullptr;
  }
  // Level and layer are set before Load, so that the object can reach its level while it loads.
  go->level = level;
  go->layer = static_cast<int>(layer);
  if (!go->Load(json.c_str(), false)) {
    ADD_FAILURE() << "object " << id << " does not load from " << json;
    level->SetObjectName(go, "");
    // The object has not been added to the level yet, so it is still this method's to delete.
    delete go;
    return nullptr;
  }
  go->static_flag = true;
  level->AddObject(go, layer, -1);
  // Brings the added object into the layer now instead of at a later step, so that the snapshot
  // taken next includes it.
  level->ProcessAddedList();
  level->SaveObjectsState();
  return go;
}

void FamilyFixture::Step(int n, const KeyScript& script,
                         const std::function<void(int)>& after_step) {
  // The run still takes place after this failure, but changes at step n or later are not applied.
  // Keys left down stay down in the next run, since the input outlives the script.
  if (script.LastStep() >= n)
    ADD_FAILURE() << "the key script changes a key at step " << script.LastStep()
                  << ", beyond the run of " << n << " steps";
  for (int i = 0; i < n; ++i) {
    script.Apply(i, *input_);
    engine_->Process(true, true);
    // Counted before the callback, so StepsRun() is already 1 inside after_step(0) of the first
    // run.
    ++steps_;
    if (after_step) after_step(i);
  }
}

void FamilyFixture::StepFor(float seconds, const KeyScript& script,
                            const std::function<void(int)>& after_step) {
  // Rounds because a float quotient can fall just under the whole number and would lose a step if
  // cut off. At 1/60 s a step, 0.5 s gives 30 steps and 0.005 s gives none.
  Step(static_cast<int>(std::lround(seconds / kStep)), script, after_step);
}

void FamilyFixture::Render() {
  renderer_->Clear();
  renderer_->BeginFrame();
  for (Level* level : engine_->GetLevels()->GetLevels()) level->Render();
  renderer_->EndFrame();
}

RecordingChannelGroup& FamilyFixture::Sounds(Level* level) {
  auto it = groups_.find(level);
  // Both checks are needed: a level that left the engine without UnloadLevel still has an entry
  // here, whose group pointer may be dead.
  if (it == groups_.end() || !IsLoaded(*engine_, level)) {
    ADD_FAILURE() << "the level was not loaded by the fixture, or is gone";
    return no_group_;
  }
  return *it->second;
}

std::vector<std::string> FamilyFixture::PlayedSounds(Level* level) {
  ResourceManager& resources = ResourceManager::GetInstance();
  std::vector<std::string> out;
  // For an unknown level, Sounds reports the failure and the list comes from its fallback group.
  // An id past the resource table is written out as text, such as "<bad id 7>", instead of being
  // looked up.
  for (const auto& played : Sounds(level).played)
    out.push_back(played.first < resources.GetResCount() ? resources.GetResName(played.first)
                                                         : "<bad id " +
                                                               std::to_string(played.first) + ">");
  return out;
}

}  // namespace Zarnith
