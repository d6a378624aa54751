#pragma once
#include "engine/object/gameobject.h"
#include "engine/object/goresource.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// Plays one looping music track through its level's sound group, so the music fades and pauses
// with the level. It starts at the object's first update.
class GOBGMPlayer : public GONonVisual {
 public:
  static constexpr int kTypeId = TypeId::kBGMPlayer;

  ~GOBGMPlayer() override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  // Starts the music when it is not playing; asks again while the level plays nothing.
  void Update(float dt) override;
  // Stops the music.
  void CleanUp() override;
  // Seeks the music dt seconds forward.
  void AdvanceSound(float dt) override;

  void* GetChannel() const { return channel_; }

  GOResource res_id;
  float volume{};  // negative: the sound's own volume
  float offset = 0;     // start position in seconds

 private:
  void* channel_ = nullptr;
  bool reported_missing_ = false;
};

}  // namespace Zarnith
