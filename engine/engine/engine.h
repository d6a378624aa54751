#pragma once
#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine/engine_init_info.h"
#include "engine/engine/save_data.h"
#include "engine/level/level_collection.h"
#include "engine/level/engine_services.h"
#include "engine/script/script_host.h"

namespace Zarnith {

class FileSystem;
class GameObject;
class ReadStream;
class GameObjectFactory;
class IResourceLoader;
class InputProcessor;
class Renderer;
class SoundEngine;
class LevelFactory;

// Where the frame loop reads the time and waits; SDL's clock unless a test steps it.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual uint32_t Ticks();
  virtual void Delay(uint32_t ms);
};

// Switches of the engine (Engine::SetParam); a level's own settings are LevelParam codes.
enum EngineParam : uint32_t {
  kParamFocusOnly = 1,  // only the focus level is drawn
  kParamWireframe = 2,
  kParamDebug = 3,      // objects draw their debug shapes
  kParamQuiet = 4,      // one-shot sounds are not played and levels' sounds pause
};

// The single engine: owns the file system, renderer, input, sound, the loaded levels, the
// object and level factories, the state dictionaries, the save data and the error state. Its
// own variables are every level's global variables.
class Engine : public IEngineServices, public IScriptHost {
 public:
  static constexpr float kStep = 1.0f / 60.0f;
  static constexpr float kCatchUp = 1.0f / 120.0f;
  static constexpr float kTickScale = 0.001f;
  static constexpr int kMaxStepsPerCall = 2;
  static constexpr uint8_t kDebugKey = 59;  // F2
  static constexpr const char* kSaveFile = "*profile.dat";
  static constexpr uint32_t kSaveTag = 0;

  // The first script error, kept for a host to read.
  struct ErrorState {
    int32_t code = 0;
    int32_t obj_handle = -1;
    std::string message;
    std::string event;
    Level* level = nullptr;
    Json::Value _serialize() const;
  };

  // Builds every component; null (and a partly built engine destroyed) on any failure.
  static Engine* CreateEngine(const EngineInitInfo& info);

  // Copies the record; creates nothing.
  explicit Engine(const EngineInitInfo& info);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() override;

  // Hands over ready-made components (each non-null one is owned from now on) and completes
  // the engine without window, scripts or resource catalogue: for tests and tools.
  void Assemble(FileSystem* fs, Renderer* renderer, InputProcessor* input, SoundEngine* sound);
  bool InitInput(const EngineInitInfo* info);

  // ---- IEngineServices ---------------------------------------------------------------------------
  InputProcessor* GetInput() override { return input_; }
  FileSystem* GetFileSystem() override { return fs_; }
  Renderer* GetRenderer() override { return renderer_; }
  Renderer* GetDebugRenderer() override { return renderer_; }
  SoundEngine* GetSoundEngine() override { return sound_; }
  Level* GetNamedLevel(const char* name) override;
  LevelCollection* GetLevels() override { return levels_; }
  GameObject* CreateObject(int id) override;
  GameObject* GetObjectByHandle(int handle) override;
  bool IsQuiet() override { return quiet_; }
  Level* GetFocusLevel() override { return focus_; }
  SaveData* GetSaveData() { return save_data_; }
  IDictionary* GetSaveVars() override;
  IDictionary* GetLevelSaveVars(uint32_t level) override;
  void ResetSaveData() override;
  bool LoadGame() override;
  bool SaveGame() override;
  virtual MapDictionary* GetLocalStateInit() { return &local_state_init_; }
  virtual MapDictionary* GetLocalStateRes() { return &local_state_res_; }
  virtual MapDictionary* GetGlobalStateInit() { return &global_state_init_; }
  virtual MapDictionary* GetGlobalStateRes() { return &global_state_res_; }

  // ---- frame loop ------------------------------------------------------------------------
  // Runs the fixed steps that real time asks for (at most two); draws after any step unless
  // no_render. True when at least one step ran.
  bool Process(bool no_render, bool force_step);
  // False when no frame was drawn.
  bool ReRender();
  // An EngineParam switched on (value not 0) or off: 0; unknown codes: 1.
  uint32_t SetParam(uint32_t code, uint32_t value);
  void SkipTime();
  // Not owned; null goes back to SDL's clock.
  void SetClock(FrameClock* clock);
  float GetAccumulator() const { return accumulator_; }
  bool IsDebug() const { return debug_; }
  void SetFocusLevel(Level* level) { focus_ = level; }

  // ---- levels and objects ----------------------------------------------------------------
  // Either dictionary may be null; the first goes to the level's global state, the second to
  // its local state.
  Level* LoadLevel(const char* path, IDictionary* global_state, IDictionary* local_state);
  Level* LoadLevelNamed(const char* path, const char* name, IDictionary* global_state,
                        IDictionary* local_state);
  // Why the last of the loads above (or LoadLevelSafe) answered null, naming no file: "no such
  // file", "damaged file: ...". The caller tells it, in one line with the file.
  const std::string& GetLoadFailure() const { return load_failure_; }
  bool SetLevelName(Level* level, const char* name);
  void UnloadLevel(Level* level);
  void UnloadAllLevels();
  void SortLevels();
  void RegisterGOFactory(GameObjectFactory* factory);
  void RegisterLevelFactory(LevelFactory* factory);
  void SetStatic(GameObject* go, bool b);
  void SetHidden(GameObject* go, bool b);

  // ---- editing host ----------------------------------------------------------------------
  // Results of LoadLevelSafe.
  enum LoadError : uint32_t { kLoadOk = 0, kLoadCannotOpen = 1, kLoadWrongType = 2 };
  // Loads a level of the expected type without running it: no first update, no source path,
  // no suspension.
  Level* LoadLevelSafe(const char* path, uint32_t type, LoadError& err);
  // Object libraries exporting "GetId" and "CreateObject". 0 loaded, 1 cannot be opened, 2 a
  // symbol is missing, 3 no id, 4 an id of another library. Loading a loaded path again
  // replaces the library and re-creates its objects from their saved state.
  uint32_t LoadSO(const std::string& path);
  // Only while no level is loaded.
  void UnloadAllLibraries();
  // JSON requests of an editing host on engine-wide data; null for a malformed request.
  Json::Value QueryInfo(const Json::Value& request);

  // ---- error state -----------------------------------------------------------------------
  void SetErrorState(int32_t code, Level* level, int32_t obj_handle, const char* message,
                     const char* event) override;
  void ClearErrorState();
  const ErrorState& GetErrorState() const { return error_; }

  const EngineInitInfo& GetInitInfo() const { return info_; }

 private:
  bool OpenFileSystem();
  bool OpenSound();
  void StartServices();
  bool RunScriptLibrary();
  // A level file opened and its level type read; null when it cannot be opened.
  std::unique_ptr<ReadStream> OpenLevelFile(const char* path, uint32_t& type);
  // The level of a stream standing after its type: the built-in types are read by the level
  // itself, others by the level factories. Null, the reason in load_failure_, when the file
  // is damaged or no one reads its type.
  Level* ReadLevel(ReadStream* s, uint32_t type, IDictionary* global_state, IDictionary* local_state);
  void Step();
  void SuspendUnrendered();

  EngineInitInfo info_;

  FrameClock default_clock_;
  FrameClock* clock_ = &default_clock_;
  bool first_frame_ = true;
  uint32_t last_ticks_ = 0;
  float accumulator_ = 0;
  bool last_frame_drawn_ = true;
  // Whether the levels are suspended because nothing could be drawn.
  bool unrendered_suspension_ = false;
  bool debug_ = false;
  bool quiet_ = false;
  bool focus_only_ = false;
  bool wireframe_ = false;

  LevelCollection* levels_ = nullptr;
  std::map<Level*, LevelCollection::Position> positions_;
  Level* focus_ = nullptr;
  std::map<std::string, Level*> named_levels_;
  std::vector<GameObjectFactory*> go_factories_;
  std::vector<LevelFactory*> level_factories_;

  MapDictionary local_state_init_;
  MapDictionary global_state_init_;
  MapDictionary local_state_res_;
  MapDictionary global_state_res_;
  ErrorState error_;
  std::string load_failure_;

  InputProcessor* input_ = nullptr;
  FileSystem* fs_ = nullptr;
  Renderer* renderer_ = nullptr;
  SoundEngine* sound_ = nullptr;
  std::unique_ptr<IResourceLoader> sound_loader_;
  SaveData* save_data_ = nullptr;

  struct ObjectLibrary {
    std::string path;
    std::vector<int> ids;
    void* handle = nullptr;
    GameObject* (*create)(int) = nullptr;
  };
  // Creates the object when a loaded library provides the id (then `provided` is set).
  GameObject* CreateLibraryObject(int id, bool& provided);
  Json::Value ListObjectIds();
  Json::Value DescribeErrorState();
  std::map<std::string, ObjectLibrary> libraries_;
  std::map<int, std::string> library_ids_;
};

}  // namespace Zarnith
