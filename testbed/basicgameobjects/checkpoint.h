#pragma once
#include <memory>

#include "engine/object/gameobject.h"
#include "testbed/basicgameobjects/moo.h"
#include "testbed/basicgameobjects/stated.h"
#include "testbed/type_ids.h"

namespace Zarnith {

class PHSphere;

// Records a respawn point and snapshots the level when the player's wind bullet first hits it.
class GOCheckPoint : public GameObject, public IHittable, public Stated {
 public:
  static constexpr int kTypeId = TypeId::kCheckPoint;
  static constexpr float kFadeTime = 0.6f;
  enum : uint32_t { kWaiting = 0, kActivated = 1 };

  GOCheckPoint();
  ~GOCheckPoint() override;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  AABB2 GetAABB() override { return aabb_; }
  std::pair<float, float> GetZRange() override { return {-2.0f, 2.0f}; }
  CollisionShape* GetCollisionShape() override;
  void SaveState(WriteStream* s, uint32_t flags) override;
  void LoadState(ReadStream* s, uint32_t flags) override;
  bool Hit(const znVector2& dir, GameObject* by) override;

  znVector2 pos;
  znVector2 resp_pos;  // where the player respawns
  GOResource mesh;
  GOResource snd;
  GOResource tex;

 private:
  std::unique_ptr<PHSphere> shape_;
  AABB2 aabb_;
};

// Turned on once by a hit; mirrors its state in the level variable "var_name" every step.
class GOSwitch : public GameObject, public IHittable {
 public:
  static constexpr int kTypeId = TypeId::kSwitch;

  GOSwitch();
  ~GOSwitch() override;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Update(float dt) override;
  void Render(Renderer* r) override;
  AABB2 GetAABB() override;
  std::pair<float, float> GetZRange() override { return {z - 2, z + 2}; }
  CollisionShape* GetCollisionShape() override;
  void SaveState(WriteStream* s, uint32_t flags) override;
  void LoadState(ReadStream* s, uint32_t flags) override;
  bool Hit(const znVector2& dir, GameObject* by) override;

  bool bActivated = false;
  float state = 0;  // lever position, 0 off to 1 on
  UniqueVarName var_name;
  float z{};
  znVector2 pos;
  GOResource mesh1;  // the base
  GOResource mesh2;  // the lever
  GOResource snd;

 private:
  std::unique_ptr<PHSphere> shape_;
};

// The level exit: the player clears the level standing at it. Only a sphere and a drawing.
class GOTarget : public GameObject {
 public:
  static constexpr int kTypeId = TypeId::kTarget;

  GOTarget();
  ~GOTarget() override;

  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  void Render(Renderer* r) override;
  CollisionShape* GetCollisionShape() override;

  znVector2 pos;

 private:
  std::unique_ptr<PHSphere> shape_;
};

}  // namespace Zarnith
