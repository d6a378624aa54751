#pragma once
#include "engine/engine/save_data.h"

namespace Zarnith {

// The platformer's progress between runs. A fresh game starts with three lives.
class WelmioSaveData : public SaveData {
 public:
  static constexpr int32_t kStartLives = 3;

  WelmioSaveData() { Reset(); }
  void Reset() override;
};

}  // namespace Zarnith
