#pragma once
#include "engine/object/engineinterface.h"

namespace Zarnith {

class FileSystem;
class GameObject;
class InputProcessor;
class Level;
class LevelCollection;
class Renderer;
class SoundEngine;

// The engine as its levels see it: IEngine (whose variables are every level's global
// variables) and the services levels pass on to their objects. The engine implements it.
// Everything answers "none" by default so that partial engines (tools, tests) stay small.
class IEngineServices : public IEngine {
 public:
  virtual InputProcessor* GetInput() { return nullptr; }
  virtual FileSystem* GetFileSystem() { return nullptr; }
  virtual Renderer* GetRenderer() { return nullptr; }
  virtual Renderer* GetDebugRenderer() { return GetRenderer(); }
  virtual SoundEngine* GetSoundEngine() { return nullptr; }
  virtual Level* GetNamedLevel(const char*) { return nullptr; }
  virtual LevelCollection* GetLevels() { return nullptr; }
  // A new object of the type id, owned by the caller, or null.
  virtual GameObject* CreateObject(int) { return nullptr; }
  // Asks every loaded level.
  virtual GameObject* GetObjectByHandle(int) { return nullptr; }
  // Quiet mode: sounds without loop are dropped and every level's sounds stay paused.
  virtual bool IsQuiet() { return false; }
  virtual Level* GetFocusLevel() { return nullptr; }
};

}  // namespace Zarnith
