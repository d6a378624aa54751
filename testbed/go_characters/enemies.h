#pragma once
// The platformer family's enemy kinds: the walking and the flying inflatable enemy, the spiker
// that nothing destroys, and a sample walking character that nothing creates.
#include <string>

#include "testbed/go_characters/inflatable.h"
#include "testbed/go_characters/strategies.h"
#include "testbed/go_characters/updaters.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// The walking physics of the walking enemy and the sample character.
CharacterBasicPhysicsParams GetSampleCharacterParams();
// Their walking renderer. initial_facing is false: the walking enemy's default start direction
// is towards -x, which is the unturned mesh.
CharacterRenderBasicParams GetSampleRenderParams();

// Walks back and forth on the terrain from its base point, turning at walls.
class GOWalkingMoo : public GOInflableThrowableMoo {
 public:
  static constexpr int kTypeId = TypeId::kWalkingMoo;

  GOWalkingMoo();

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  znVector2 GetRespawnPoint(float lead_time) override;

  znVector2 base_point_;  // start and respawn point
  bool init_dir = false;  // true walks towards +x first
};

// Rides the position that level variables publish, facing the camera target.
class GOFlyingMoo : public GOInflableThrowableMoo {
 public:
  static constexpr int kTypeId = TypeId::kFlyingMoo;

  GOFlyingMoo();

  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  // The path's displacement lead_time seconds ahead, plus base_.
  znVector2 GetRespawnPoint(float lead_time) override;

  std::string pos_var;  // prefix of the variables, and name of the level function
  znVector2 base_;
};

// Harmful always, never caught, never destroyed; may ride level variables too.
class GOSpiker : public GOCharacter, public NonInflableUndestructableMoo {
 public:
  static constexpr int kTypeId = TypeId::kSpiker;

  GOSpiker();

  int GetId() override { return kTypeId; }
  bool Is(const char* what) override;
  bool Describe() override;
  bool InitStatic() override;

  znVector2 base;
  std::string var;
};

// A walking character that leaves the level when it falls into a pit or is squeezed.
class GOSampleCharacter : public GOCharacter {
 public:
  static constexpr int kTypeId = TypeId::kSampleCharacter;

  explicit GOSampleCharacter(const znVector2& pos);
  ~GOSampleCharacter() override;

  void Update(float dt) override;
  int GetId() override { return kTypeId; }

 private:
  uint32_t explode_sound_;
};

}  // namespace Zarnith
