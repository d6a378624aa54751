#pragma once
#include <cstdint>

#include "engine/engine/save_data.h"

namespace Zarnith {

// The platformer's progress between runs: the game-wide variables ("n_lives", "n_ds",
// "levels_cleared", "was_saved", ...) and, per vision, the local state it was last cleared
// with (its collected stars). A fresh game starts with three lives.
class WelmioSaveData : public SaveData {
 public:
  static constexpr int32_t kStartLives = 3;
  static constexpr uint32_t kVisionsCount = 3;

  WelmioSaveData() { Reset(); }
  // The globals, then the three vision dictionaries, one after another.
  void Save(WriteStream* s) override;
  // Reads what Save writes. A payload of the globals alone (as saved before visions kept
  // their own state) loads with empty vision dictionaries. False on a damaged payload.
  bool Load(ReadStream* s) override;
  void Reset() override;
  // Null for an index of kVisionsCount or more.
  IDictionary* GetLevelDict(uint32_t level) override;

 private:
  MapDictionary visions_[kVisionsCount];
};

}  // namespace Zarnith
