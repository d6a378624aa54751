#pragma once
// The zidu: a second walking player with its own tuning. It walks, jumps and flies (a hover
// that climbs while the jump key is held), takes damage and collects, but has no wind bullet,
// carries nothing, casts no shadow and never respawns: its death ends the level as lost.
#include <cstdint>

#include "engine/object/gameobject.h"
#include "testbed/basicgameobjects/walker.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// The clips of the zidu's model by animation state.
extern const AnimTable kTarvelleAnimTable;

// The zidu's animation states are the player's.
using TVAnimStates = AnimStates;

class GOTarvelle : public GameObject, public Walker {
 public:
  static constexpr int kTypeId = TypeId::kTarvelle;

  using AnimationOverlay = Zarnith::AnimationOverlay;

  // Its hover is silent: the record's hover sound never plays.
  struct JumpInfo : JumpRecord {
    template <class V>
    void _enumerate(V& v) {
      v("state", state);
      v("t", t);
      v("disable_sounds", disable_sounds);
    }
  };

  GOTarvelle() = default;

  // GameObject
  void Render(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitDynamic() override;
  bool InitStatic() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  using GameObject::GetCollisionShape;
  CollisionShape* GetCollisionShape() override { return &cs; }
  void DynamicMoveTo(const znVector2& p) override;

  void ProcessJumping(float dt);
  void Hurt();
  // Touched a pit.
  void FallDown();

  // Small stones collected towards the next life.
  uint32_t Stones() const { return stones_; }

  JumpInfo ji;

 private:
  // A dying zidu is dead: the level is lost.
  void HandOverToDead();

  PlayerSoundUsers sounds_;
  uint32_t stones_ = 0;
};

}  // namespace Zarnith
