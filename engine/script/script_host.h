#pragma once
#include <cstdint>

namespace Zarnith {

class IDictionary;
class Level;

// What scripts need of the engine beyond what its levels use: the save game and the error
// state. The engine implements it; scripts find it through their level's engine, and an
// engine without it has no save game for them.
class IScriptHost {
 public:
  virtual ~IScriptHost() = default;
  // The save game's dictionary; null when the engine keeps no save data, and then the two
  // below do nothing.
  virtual IDictionary* GetSaveVars() = 0;
  // The dictionary the save game keeps for a level, or null when it keeps none.
  virtual IDictionary* GetLevelSaveVars(uint32_t level) = 0;
  virtual void ResetSaveData() = 0;
  virtual bool LoadGame() = 0;
  // False when the save did not reach its file (already reported).
  virtual bool SaveGame() = 0;
  // The engine keeps the first error it is told of.
  virtual void SetErrorState(int32_t code, Level* level, int32_t obj_handle, const char* message,
                             const char* event) = 0;
};

// The script host of the level's engine, or null.
IScriptHost* GetScriptHost(Level* level);

}  // namespace Zarnith
