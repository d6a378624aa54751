#pragma once
// Platformer core (basicgameobjects): player, camera, collectibles, checkpoints, scenery, shadows.
// The platformer's player: walks on polylines, jumps and hovers, fires a short wind bullet that
// catches enemies, carries and throws them, takes damage, dies and respawns at the last
// checkpoint.
#include <utility>

#include "engine/object/gameobject.h"
#include "testbed/basicgameobjects/moo.h"
#include "testbed/basicgameobjects/shadows.h"
#include "testbed/basicgameobjects/walker.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class GOPlayerCharacter;
class Level;

// The clips of the player's model by animation state.
extern const AnimTable kPlayerAnimTable;

class GOPlayerCharacter : public GameObject,
                          public IMooOwner,
                          public IHittable,
                          public IShadowy,
                          public Walker {
 public:
  static constexpr int kTypeId = TypeId::kPlayerCharacter;

  enum BulletState : uint32_t { kIdle = 0, kFlying = 1, kCarrying = 2, kThrowing = 3 };

  struct JumpInfo : JumpRecord {
    bool can_hover = true;

    // The record's, and the hover sound on the way into the hover.
    void SetState(uint32_t s);

    template <class V>
    void _enumerate(V& v) {
      v("state", state);
      v("t", t);
      v("can_hover", can_hover);
      v("disable_sounds", disable_sounds);
    }
  };

  struct WindBulletInfo {
    uint32_t state = kIdle;
    float t = 0;
    znVector2 dir;
    znVector2 fired_from;
    znVector2 fired_to;
    znVector2 pos;
    IMoo* moo = nullptr;  // the carried enemy
    bool throw_dir = false;
    znVector2 moo_infl_vect;  // where the carried enemy is held, from the player's position

    template <class V>
    void _enumerate(V& v) {
      v("state", state);
      v("t", t);
      v("dir", dir);
      v("fired_from", fired_from);
      v("fired_to", fired_to);
      v("pos", pos);
      v("throw_dir", throw_dir);
      v("moo_infl_vect", moo_infl_vect);
    }
  };

  GOPlayerCharacter();
  ~GOPlayerCharacter() override;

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
  void InitGO() override;
  void SaveState(WriteStream* s, uint32_t mode) override;
  // The respawn reset at the level's last respawn point.
  void LoadState(ReadStream* s, uint32_t mode) override;
  void DynamicMoveTo(const znVector2& p) override;

  // IMooOwner
  void MooLost(IMoo* moo) override;
  std::pair<znVector2, znVector2> GetPivotData(IMoo* moo) override;
  // IHittable
  bool Hit(const znVector2& dir, GameObject* by) override;
  // IShadowy
  void DeclareShadowyItems(IShadowProcessor* processor) override;

  void ProcessJumping(float dt);
  void ProcessWindBullet(float dt);
  void Hurt();
  // Touched a pit.
  void FallDown();

  JumpInfo ji;
  WindBulletInfo wbi;

 private:
  Level* Lev() const;
  // Death and dying share the silence, the lost controls and the dying state.
  void StartDying(uint32_t sound);
  // A dying player is dead: the respawn or the lost level is scheduled.
  void HandOverToDead();
  void SetBullet(uint32_t state);
  void FlyBullet();
  void JumpOffCarried();
  // Drops a carried enemy without throwing it.
  void LetGoOfCarried();

  PlayerSoundUsers sounds_;
  GOResource gust_tex_;
};

}  // namespace Zarnith
