#pragma once
// The enemies that the player's wind bullet catches: inflated and carried by their owner,
// thrown, bouncing off reflecting bodies, bursting on what they hit, and coming back after two
// seconds when they respawn.
#include <cstdint>

#include "engine/object/goresource.h"
#include "testbed/basicgameobjects/moo.h"
#include "testbed/basicgameobjects/shadows.h"
#include "testbed/basicgameobjects/stated.h"
#include "testbed/go_characters/character.h"

namespace Zarnith {

class Level;

// The enemy's side of the catching contract. A request takes effect at the next Update.
class InflableThrowableMoo : public Stated, public IMoo {
 public:
  enum : uint32_t { STATE_NORMAL = 0, STATE_INFLATED = 1, STATE_THROWN = 2, STATE_DESTROYED = 3 };

  InflableThrowableMoo() : Stated(STATE_NORMAL) {}

  bool HitWB(IMooOwner* new_owner, const znVector2& dir) override;
  // The owner lets go without a throw: destroyed silently, respawning like an exploded one.
  void OwnerLost() override;
  uint32_t GetFeatures() override { return 15; }
  void Throw(const znVector2& velocity) override;
  void HitThrownMoo(const znVector2& dir) override;

  template <class C>
  void DescribeThrowDir(C* owner_object) {
    owner_object->AddField("throw_dir_", &InflableThrowableMoo::throw_dir_, true, znVector2(0, 0));
  }

  IMooOwner* owner = nullptr;    // carries the enemy; never null while the committed state is 1
  IMooOwner* thrower = nullptr;  // the owner at the last throw
  znVector2 throw_dir_;          // flight velocity

 protected:
  // A destroyed enemy is lost to its owner.
  void StateChangeHandler(uint32_t old_state, uint32_t new_state) override;
};

// An enemy that can be neither caught nor destroyed.
class NonInflableUndestructableMoo : public IMoo {
 public:
  bool HitWB(IMooOwner*, const znVector2&) override { return false; }
  void OwnerLost() override {}
  uint32_t GetFeatures() override { return 8; }
  // Owners must not throw what HitWB refused.
  void Throw(const znVector2&) override;
  void HitThrownMoo(const znVector2&) override {}
};

class GOInflableThrowableMoo : public GOCharacter, public InflableThrowableMoo, public IShadowy {
 public:
  static constexpr int kTypeId = -2;
  static constexpr float kRadius = 1.25f;
  static constexpr float kDepth = 4.0f;
  // Where destroyed enemies wait, out of every other object's reach.
  static constexpr float kParkedAt = -1000000.0f;

  GOInflableThrowableMoo(CharacterInputGenerator* input_generator, CharacterUpdater* updater,
                         CharacterRenderer* renderer, const char* inflated_mesh);
  ~GOInflableThrowableMoo() override;

  void Render(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  // "moo" always, "enemy" while the requested state is normal.
  bool Is(const char* what) override;
  bool Describe() override;
  bool InitStatic() override;
  // Run-time fields out of range (from an editor or a saved state) back to their start.
  bool InitDynamic() override;
  void InitGO() override;
  // The snapshot restore: back to normal at the respawn point.
  void LoadState(ReadStream* s, uint32_t mode) override;

  void DeclareShadowyItems(IShadowProcessor* processor) override;
  // Where the enemy comes back, lead_time seconds from now.
  virtual znVector2 GetRespawnPoint(float lead_time) = 0;

  void Explode();
  void ExplodeSilent();
  // Leaves the game for good without a trace (a fall into a pit).
  void Retire();
  void UpdateInflated(float dt);
  void UpdateThrown(float dt);
  void UpdateDestroyed(float dt);
  // Pulls the body back towards centre out of solid geometry.
  void Deform(const znVector2& centre);
  // Overlapping a solid body whose push is not within 60 degrees of dir.
  bool CheckStaticCollisions(const znVector2& dir);
  void Respawn(const znVector2& pos);

  GOResource infl_mesh;
  bool b_respawns = false;
  float lifetime{};  // longest flight after a throw
  znVector2 respawn_pos;
  GOResource reflect_sound;
  znVector3 infl_pos;  // where the inflated mesh is drawn
  float infl_scalex = 0;
  float infl_scaley = 0;
  bool b_created_portal = false;
  bool was_reflected = false;
  // Fallen into a pit: destroyed for good, snapshots included.
  bool retired = false;

 protected:
  void StateChangeHandler(uint32_t old_state, uint32_t new_state) override;

 private:
  Level* Lev() const;
  void AddToLevel(GameObject* go);
  void Park();
  // The inflated mesh's pose for a body held by an owner at centre q with pivot p.
  void PoseHeld(const znVector2& p, const znVector2& q);

  uint32_t explode_sound_;
};

}  // namespace Zarnith
