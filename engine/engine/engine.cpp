/*
 * Brings the engine's services up in dependency order and takes them down again. The full start
 * opens the file system, then the renderer, input and sound, connects the resource manager, and
 * finally runs the script library; a second way in accepts ready-made services instead. Both share
 * the step that creates the level collection, registers the core object factory and publishes the
 * engine to game objects. The destructor also serves as the cleanup for a start that failed
 * halfway.
 */
#include "engine/engine/engine.h"

#include <SDL.h>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/logging.h"
#include "engine/core/system.h"
#include "engine/engine/level_factory.h"
#include "engine/glrender/renderer_gl.h"
#include "engine/input/input.h"
#include "engine/io/filesystem.h"
#include "engine/io/package.h"
#include "engine/level/level.h"
#include "engine/object/factory.h"
#include "engine/object/gameobject.h"
#include "engine/resource/resource.h"
#include "engine/script/computation.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_fmod.h"

namespace Zarnith {

namespace {
constexpr const char* kPackageFile = "data.bin";
constexpr const char* kScriptLibrary = "$data/stdlib.lua";
}  // namespace

uint32_t FrameClock::Ticks() { return SDL_GetTicks(); }
void FrameClock::Delay(uint32_t ms) { SDL_Delay(ms); }

Engine::Engine(const EngineInitInfo& info) : info_(info) {}

Engine* Engine::CreateEngine(const EngineInitInfo& info) {
  // Held in a unique_ptr so that each early return below runs the destructor, which frees whatever
  // has been created up to that point.
  std::unique_ptr<Engine> engine(new Engine(info));
  // From here on the engine owns the save data, whatever happens.
  engine->save_data_ = info.save_data;
  System::Init(info.window);
  if (!engine->OpenFileSystem()) return nullptr;
  engine->renderer_ = RendererAP::Create(info.window, info.hide_cursor, info.aspect, info.width,
                                         info.height, info.no_vsync);
  if (!engine->renderer_) return nullptr;
  if (!engine->InitInput(&info)) return nullptr;
  if (!engine->OpenSound()) return nullptr;
  engine->sound_loader_ = std::make_unique<SoundResourceLoader>(engine->sound_);
  ResourceManager& resources = ResourceManager::GetInstance();
  resources.SetLoader(ZNRESCLASS_SOUND_SAMPLE, engine->sound_loader_.get());
  resources.SetLoader(ZNRESCLASS_SOUND_STREAM, engine->sound_loader_.get());
  if (!resources.Init(engine->fs_, engine.get())) return nullptr;
  engine->StartServices();
  if (!engine->RunScriptLibrary()) return nullptr;
  if (!engine->save_data_) engine->save_data_ = new SaveData;
  // Success: ownership passes to the caller, who must delete the engine.
  return engine.release();
}

// Takes ownership of all four services, as the destructor deletes them. No sound loader is
// installed, the resource manager is not initialised and the script library is not run.
void Engine::Assemble(FileSystem* fs, Renderer* renderer, InputProcessor* input,
                      SoundEngine* sound) {
  fs_ = fs;
  renderer_ = renderer;
  input_ = input;
  sound_ = sound;
  save_data_ = info_.save_data;
  StartServices();
  if (!save_data_) save_data_ = new SaveData;
}

void Engine::StartServices() {
  levels_ = new LevelCollection;
  // First, so the engine's own scripted object is found before any family's.
  RegisterGOFactory(new GOFactoryCore);
  GameObject::engine = this;
}

bool Engine::OpenFileSystem() {
  if (!info_.use_package) {
    fs_ = new FileSystemOS;
    return true;
  }
  std::string why;
  std::unique_ptr<FileSystemPackage> package =
      FileSystemPackage::TryOpen(kPackageFile, kPackageSeed, &why);
  if (!package) {
    fprintf(stderr, "%s: %s\n", kPackageFile, why.c_str());
    return false;
  }
  fs_ = package.release();
  return true;
}

bool Engine::InitInput(const EngineInitInfo* info) {
  input_ = new InputProcessorSDL(info->window);
  if (input_->getInitError() == 0) return true;
  // Deleted and nulled here because the destructor deletes input_ again when the failed start
  // unwinds.
  delete input_;
  input_ = nullptr;
  return false;
}

bool Engine::OpenSound() {
  if (info_.no_sound) {
    sound_ = new SoundEngineNone;
    return true;
  }
  sound_ = SoundEngineFMOD::Create(fs_);
  return sound_ != nullptr;
}

bool Engine::RunScriptLibrary() {
  std::unique_ptr<ReadStream> s(fs_->OpenBinary(kScriptLibrary));
  if (!s) {
    fprintf(stderr, "Failed to open stdlib.lua\n");
    return false;
  }
  std::string text(s->GetSize(), '\0');
  // Read returns how many bytes it delivered, so a short read trims the buffer instead of leaving
  // zero bytes at the end of the script.
  text.resize(s->Read(static_cast<uint32_t>(text.size()), reinterpret_cast<uint8_t*>(&text[0])));
  // Closes the file before any script code runs.
  s.reset();
  // Named by its own text, as Lua names a chunk loaded from a string.
  std::string error;
  if (RunLuaText(text, text.c_str(), &error)) return true;
  fprintf(stderr, "stdlib.lua error: %s\n", error.c_str());
  return false;
}

Engine::~Engine() {
  // Levels go first, while the factories, resources and services below still exist. The check
  // covers a start that failed before the collection was created.
  if (levels_) UnloadAllLevels();
  for (GameObjectFactory* f : go_factories_) delete f;
  go_factories_.clear();
  for (LevelFactory* f : level_factories_) delete f;
  level_factories_.clear();
  // No library can be loaded before the level collection exists.
  if (levels_) UnloadAllLibraries();
  ResourceManager& resources = ResourceManager::GetInstance();
  resources.UnloadFallbacks();
  // The resource manager is a singleton that outlives this engine, so it must let go of the loader
  // before the loader is freed. The loader was built on sound_ and therefore goes before it. With
  // no loader of its own, the engine leaves the registered ones alone.
  if (sound_loader_) {
    resources.SetLoader(ZNRESCLASS_SOUND_SAMPLE, nullptr);
    resources.SetLoader(ZNRESCLASS_SOUND_STREAM, nullptr);
    sound_loader_.reset();
  }
  delete save_data_;
  save_data_ = nullptr;
  delete levels_;
  levels_ = nullptr;
  delete sound_;
  delete input_;
  delete renderer_;
  // Last of the services, since the sound engine and the resource manager were handed this pointer
  // at startup.
  delete fs_;
  // If another engine has been started since, the pointer belongs to that one and is left as it
  // is.
  if (GameObject::engine == this) GameObject::engine = nullptr;
}

}  // namespace Zarnith
